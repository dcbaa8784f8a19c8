// The columns of a folder: which columns a folder of the shell namespace has (as property
// keys) and how each is described (title, width, alignment, shown by default).
//
// A folder's own column list (IQivShellFolderColumns) depends on its kind: the Computer
// folder lists drives (name, type of storage, total size, free space, file system), every
// other folder lists files (name, date modified, type, size, and further columns hidden by
// default).
// Keys that are not among a folder's columns are described from the property catalogue
// (Qiv.Shell.Types.Catalog.h), which stands where the property system would answer.
//
// Stateless apart from the column tables, which are constant; any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QString>
#include <cstdint>

// Column-state flags of a folder's column.
enum : std::uint32_t {
  SHCOLSTATE_TYPE_STR = 0x1,
  SHCOLSTATE_TYPE_INT = 0x2,
  SHCOLSTATE_TYPE_DATE = 0x3,
  SHCOLSTATE_ONBYDEFAULT = 0x10,
  SHCOLSTATE_SLOW = 0x20,
  SHCOLSTATE_HIDDEN = 0x100,
};

// The details of one of a folder's columns: alignment, width in characters, title.
struct TShellDetails
{
  TAlignment fmt = taLeftJustify;
  int cxChar = 0;
  QString str;
};

// A folder's own column list, by index from 0.
class IQivShellFolderColumns : public virtual IInterface
{
public:
  // False for an index beyond the last column.
  virtual bool MapColumnToSCID(int pColumn, TShellColumnId& pKey) const = 0;
  virtual bool GetDetailsOf(int pColumn, TShellDetails& pDetails) const = 0;
  virtual bool GetDefaultColumnState(int pColumn, std::uint32_t& pState) const = 0;
};

class IQivShellColumnProvider : public virtual IInterface
{
public:
  // The keys of the folder's columns: all, or only those shown by default.
  virtual TShellColumnIdArray GetColumns(const Ref<IItemIdList>& pFolder, bool pAll) = 0;
  virtual TColumnInfo GetColumnInfo(const Ref<IItemIdList>& pFolder, const TShellColumnId& pShellColumnId) = 0;
};

class TQivShellColumnProvider : public TInterfacedObject, public virtual IQivShellColumnProvider
{
public:
  TShellColumnIdArray GetColumns(const Ref<IItemIdList>& pFolder, bool pAll) override;
  // = ReadColumnInfo.
  TColumnInfo GetColumnInfo(const Ref<IItemIdList>& pFolder, const TShellColumnId& pShellColumnId) override;

  // The column list of the folder; ENavloraError "IShellFolder2 not supported" for a folder
  // that has none (no folder, an invalid item, an item without a file-system path).
  static Ref<IQivShellFolderColumns> GetShellFolder2(const Ref<IItemIdList>& pFolder);
  // The folder's description of the column, else the catalogue's.
  static TColumnInfo ReadColumnInfo(const Ref<IItemIdList>& pFolder, const TShellColumnId& pShellColumnId);
  // The catalogue's description; a key it does not know is titled "{GUID},pid".
  static TColumnInfo GetColumnInfoFromPropertySystem(const TShellColumnId& pShellColumn);
  // Every key the catalogue describes, in its order.
  static TShellColumnIdArray GetProperties();
  // The keys of columns 0, 1, ... shown by default and not hidden.
  static TShellColumnIdArray GetDefaultColumns(const IQivShellFolderColumns& pFolder);
};
