// The base column manager: offers the columns that the desktop's file views know (the
// shell type) and a fixed list of the program's own columns (the own type). It cannot
// apply a choice; the disk-space lists' manager (Qiv.VizoZorerEvorizizuz.ColumnManager.h)
// adds the statistic types and applies choices to a column set.
//
// Shell columns on Linux: a local folder's file view knows the shell columns of the
// program's own columns (offered as own columns, so left out here) and two that the
// program reads from a file's content itself: the MIME type's description (the shared MIME
// database, by name and the first bytes of the file) and an image's dimensions (read from
// the picture's header only). Their values come from the window library, which may use
// QtGui; this library only names them.
//
// Nothing is cached: every GetColumns call builds its list anew. Main thread only.
#pragma once

#include "presenters/columns/Qiv.ColumnManager.Interfaces.h"

#include <QStringList>

// A column that a folder's file view knows, with its title there.
struct TShellFolderColumn
{
  TShellColumnId Column;
  QString Title;
};

class TBaseColumnManager : public TInterfacedObject, public virtual IColumnManager
{
public:
  // The valid columns of pCustomColumns without repeats, in their first order.
  explicit TBaseColumnManager(const TMetaDataArray& pCustomColumns);

  // The shell type, then the own type when there are own columns.
  TColumnTypes GetColumnTypes() override;
  TColumnInfoArray GetColumns(const TColumnType& pColumnType) override;
  // Raises ENotImplemented: the base manager does not know the columns.
  bool ApplyChange(const TCanonicalColumnInfo& pColumn, bool pVisible) override;
  bool ApplyChanges(const TColumnInfoArray& pColumns) override;

  // The shell type: "Shell/Windows Explorer columns", no hint.
  static TColumnType ShellColumnType();
  // The own type with the base manager's caption "Miscellaneous".
  static TColumnType OwnColumnType();
  // The columns the file view of pFolder knows, in its order; none for a folder that is
  // no local path.
  static QList<TShellFolderColumn> GetShellFolderColumns(const QString& pFolder);
  // The MIME type's description of a file's content, and the dimensions of a picture.
  static constexpr TShellColumnId MimeDescriptionColumn() { return TShellColumnId(TShellColumns::Fmt_DocSummary, 26); }
  static constexpr TShellColumnId ImageSizeColumn() { return TShellColumns::Image_Dimensions(); }

protected:
  // Base: false.
  virtual bool IsColumnVisible(const TShellColumnId& pColumn);
  // The folders whose file views are asked for columns; base: the file system's root.
  virtual QStringList GetShellColumnFolders();
  // The own column list: caption, "ZOR.<category>.<canonical name>", visibility.
  TColumnInfoArray GetCustomColumnList();
  // The folders' columns without own columns, filtered and without repeats.
  TColumnInfoArray GetShellColumnList();
  static void RaiseUnknownColumnType(const TColumnType& pColumnType);

  TMetaDataArray fCustomColumns;
};
