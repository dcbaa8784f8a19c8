// The column manager of the disk-space lists. Besides the shell and own types of the base
// manager it offers the statistic types (file type groups, extensions, users, file ages),
// discovered from the settings and from the statistics the scans collected, and it applies
// the user's choice to a list's column set for one medium.
//
// Holds the column set (may be nil: nothing is visible and nothing can be applied), the
// medium, one root or none (then every root of the container's IScanRoots), and the types
// to offer (empty: all). Nothing is cached: every call reads the current settings
// (TModelSettings: the columns mapper), roots and statistics. Main thread only.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"
#include "presenters/columns/Qiv.ColumnManager.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

class TColumnManager : public TBaseColumnManager
{
public:
  // Own columns of pViewTypeColumns that pZORColumns lacks are offered too, appended in
  // the set's order.
  TColumnManager(const Ref<IHierarchicalRoot>& pRoot, const TMetaDataArray& pZORColumns,
                 const Ref<IViewTypeColumns>& pViewTypeColumns, TMediaType pMediaType,
                 const QList<TFormatId>& pSupportedColumnTypes);

  // Shell; own (when there are own columns); file type groups; then extensions, users and
  // file ages each when a root has those statistics or the set shows such a column. Only
  // the supported types.
  TColumnTypes GetColumnTypes() override;
  TColumnInfoArray GetColumns(const TColumnType& pColumnType) override;
  // Without a column set raises EInvalidOperation. A shell column of an own column
  // changes the own column. Showing a column the set lacks adds it, hidden on every other
  // medium (a name-based column new to the mapper gets its pid first); hiding a column the
  // set lacks changes nothing.
  bool ApplyChange(const TCanonicalColumnInfo& pColumn, bool pVisible) override;

  static TColumnType OwnColumnType();
  static TColumnType FileTypeGroupColumnType();
  static TColumnType ExtensionColumnType();
  static TColumnType UserColumnType();
  static TColumnType FileAgeColumnType();

protected:
  bool IsColumnVisible(const TShellColumnId& pColumn) override;
  // The file system's root, then each root's path.
  QStringList GetShellColumnFolders() override;

private:
  bool IsSupported(const TFormatId& pType) const;
  QList<Ref<IHierarchicalRoot>> GetRoots() const;
  // The first pid under which the mapper holds pName (A-Z case ignored); -1 when none.
  // Never adds a name.
  static int GetPidForName(const QString& pName);
  // Not one of the program's families (statistics, own, permissions).
  static bool IsShellColumn(const TShellColumnId& pColumn);
  // The columns of pType the set shows on the medium, in display order.
  TMetaDataArray GetVisibleColumnsOfType(const TFormatId& pType);
  // Visible as the statistic lists count it: a pid, held by the set, visible there.
  bool IsStatisticColumnVisible(const TShellColumnId& pColumn, bool pCheckPid);
  bool AnyRootHasStatistics(const TFormatId& pType) const;
  TColumnInfoArray GetFileTypeGroupColumns();
  // Extensions and users: the keys of the roots' statistics, then the shown columns the
  // statistics no longer hold.
  TColumnInfoArray GetKeyStatisticColumns(const TFormatId& pType);
  TColumnInfoArray GetFileAgeColumns();
  // The shown columns of pType that pResult lacks, titled by the family's provider.
  void AppendShownColumns(const TFormatId& pType, const QString& pPrefix, TColumnInfoArray& pResult);

  Ref<IViewTypeColumns> fViewTypeColumns;
  TMediaType fMediaType;
  Ref<IHierarchicalRoot> fRoot;
  QList<TFormatId> fSupportedColumnTypes;
};
