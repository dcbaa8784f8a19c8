// What a folder view remembers per folder: column order and widths, sort column and
// direction, grouping, icon size and view mode. The shell list picks the kind by its
// persistence setting: TNoPersistViewSettings (nothing but the sort column, for the life of
// the object), TPerSpecialFolderViewSettings (in memory, per kind of special folder) and
// TQivViewSettingsPropertyBag (in the per-folder view-state bags of
// platform/Platform.ViewStateBags.h; with PerSpecialFolder all plain folders share one bag).
//
// A settings object belongs to its view and is used on the view's thread (the main thread).
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TViewStatePropertyBag;

enum TQivFolderViewMode : std::uint8_t {
  fvmLargeIcons,
  fvmSmallIcons,
  fvmList,
  fvmDetails,
  fvmThumbnails,
  fvmTiles,
  fvmContent,
  fvmDefault
};
QIV_ENUM_NAMES(TQivFolderViewMode, "fvmLargeIcons", "fvmSmallIcons", "fvmList", "fvmDetails", "fvmThumbnails",
               "fvmTiles", "fvmContent", "fvmDefault");

// The sort column: a key and the direction (-1 descending, 1 ascending). Stored as 24 bytes:
// the format GUID, the property id and the direction, little-endian.
struct SORTCOLUMN
{
  TShellColumnId propkey;
  std::int32_t direction = 0;

  friend bool operator==(const SORTCOLUMN&, const SORTCOLUMN&) = default;
};

using TColumnInfoArray = QList<TColumnInfo>;

class IQivViewSettings : public virtual IInterface
{
public:
  virtual std::int32_t GetFolderFlags() const = 0;
  virtual TShellColumnId GetGroupBy() const = 0;
  virtual bool GetGroupByDirection() const = 0;
  virtual bool GetGroupView() const = 0;
  virtual std::int32_t GetIconSize() const = 0;
  virtual SORTCOLUMN GetSortColumn() const = 0;
  virtual TQivFolderViewMode GetViewMode() const = 0;
  virtual void SetFolderFlags(std::int32_t pValue) = 0;
  virtual void SetGroupBy(const TShellColumnId& pValue) = 0;
  virtual void SetGroupByDirection(bool pValue) = 0;
  virtual void SetGroupView(bool pValue) = 0;
  virtual void SetIconSize(std::int32_t pValue) = 0;
  virtual void SetSortColumn(const SORTCOLUMN& pValue) = 0;
  virtual TShellColumnId GetSortColumnId() const = 0;
  virtual void SetSortColumnId(const TShellColumnId& pValue) = 0;
  virtual int GetSortDirection() const = 0;
  virtual void SetSortDirection(int pValue) = 0;
  virtual void SetViewMode(TQivFolderViewMode pValue) = 0;
  virtual bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) = 0;
  virtual TColumnInfoArray ReadColumnInfo() = 0;
  virtual void WriteColumnInfo(const TColumnInfoArray& pColumnViewStates) = 0;
};

// The item's path has the extension ".zip" (any letter case).
bool IsZipItem(const Ref<IItemIdList>& pItem);

// When the first column is not the folder's column 0 but a later one is, that one moves to
// the front; otherwise the order stays.
void MoveLeadingColumnToFront(TColumnInfoArray& pColumns);

// The defaults: nothing stored, the folder's visible columns, sorted by nothing.
class TQivBaseViewSettings : public TInterfacedObject, public virtual IQivViewSettings
{
public:
  TQivBaseViewSettings();

  std::int32_t GetFolderFlags() const override { return 0; }
  TShellColumnId GetGroupBy() const override;
  bool GetGroupByDirection() const override { return false; }
  bool GetGroupView() const override { return false; }
  std::int32_t GetIconSize() const override { return 0; }
  SORTCOLUMN GetSortColumn() const override { return SORTCOLUMN(); }
  TQivFolderViewMode GetViewMode() const override { return fvmDefault; }
  void SetFolderFlags(std::int32_t) override {}
  void SetGroupBy(const TShellColumnId&) override {}
  void SetGroupByDirection(bool) override {}
  void SetGroupView(bool) override {}
  void SetIconSize(std::int32_t) override {}
  void SetSortColumn(const SORTCOLUMN&) override {}
  void SetViewMode(TQivFolderViewMode) override {}
  bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) override;
  TColumnInfoArray ReadColumnInfo() override;
  void WriteColumnInfo(const TColumnInfoArray&) override {}

  // Built on GetSortColumn and SetSortColumn.
  TShellColumnId GetSortColumnId() const final;
  void SetSortColumnId(const TShellColumnId& pValue) final;
  // -1 when the stored direction is -1, else 1.
  int GetSortDirection() const final;
  // Only -1 and 1; EArgumentException "Unsupported sort order" otherwise.
  void SetSortDirection(int pValue) final;

  Ref<IItemIdList> FolderIdList() const { return fFolderIdList; }

protected:
  // The folder's path has the extension ".zip" (any letter case).
  bool IsZipFolder() const;
  // Sorted by name, ascending, when no valid sort column is stored.
  void EnsureSortColumn();

  Ref<IQivShellColumnProvider> fColumnProvider;
  Ref<IItemIdList> fFolderIdList;
};

class TNoPersistViewSettings : public TQivBaseViewSettings
{
public:
  SORTCOLUMN GetSortColumn() const override { return fSortColumn; }
  void SetSortColumn(const SORTCOLUMN& pValue) override { fSortColumn = pValue; }
  bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) override;

private:
  SORTCOLUMN fSortColumn;
};

class TPerSpecialFolderViewSettings : public TQivBaseViewSettings
{
public:
  TPerSpecialFolderViewSettings();

  SORTCOLUMN GetSortColumn() const override;
  void SetSortColumn(const SORTCOLUMN& pValue) override;
  bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) override;
  TColumnInfoArray ReadColumnInfo() override;
  void WriteColumnInfo(const TColumnInfoArray& pColumnViewStates) override;

private:
  static constexpr int cShellFolderCount = SF_INVALID + 1;
  bool UsesStoredColumns() const;

  TQivShellFolder fSpecialFolder = SF_UNKNOWN;
  std::array<SORTCOLUMN, cShellFolderCount> fSortColumns{};
  std::array<TColumnInfoArray, cShellFolderCount> fColumns;
  SORTCOLUMN fZipSortOrder;
};

enum class TQivPropertyBagViewTemplate : std::uint8_t { Generic, Documents, Pictures, Music, Videos };
enum class TQivPropertyBagLocation : std::uint8_t { UserDefaults, SystemDefaults };

// The template's name ("Generic", ...) and its folder type id.
QString ViewTemplateName(TQivPropertyBagViewTemplate pTemplate);
QUuid ViewTemplateFolderTypeId(TQivPropertyBagViewTemplate pTemplate);

class TQivCustomViewStatePropertyBag : public TQivBaseViewSettings
{
public:
  TQivCustomViewStatePropertyBag();
  ~TQivCustomViewStatePropertyBag() override;

  bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) override;
  // The bag for all folders of the user or of all users.
  bool Open(TQivPropertyBagLocation pLocation, const QString& pName);

  TQivPropertyBagViewTemplate ViewTemplate() const { return fViewTemplate; }
  QString Name() const { return fName; }
  bool IsOpen() const { return static_cast<bool>(fPropertyBag); }

protected:
  // Each answers the default when no bag is open or the value is missing.
  bool ReadBool(const QString& pName, bool pDefault) const;
  std::int32_t ReadInteger(const QString& pName, std::int32_t pDefault) const;
  QUuid ReadGUID(const QString& pName, const QUuid& pDefault) const;
  std::optional<QByteArray> ReadStream(const QString& pName) const;
  // "FolderType", else "SniffedFolderType".
  QString ReadFolderType(const QString& pDefault) const;
  // The open bag for a write; EInvalidOperation "Cannot write settings: No property bag was
  // opened yet" without one.
  TViewStatePropertyBag& BagForWriting() const;

private:
  TQivPropertyBagViewTemplate fViewTemplate = TQivPropertyBagViewTemplate::Generic;
  QString fName;
  std::unique_ptr<TViewStatePropertyBag> fPropertyBag;
};

class TQivViewSettingsPropertyBag : public TQivCustomViewStatePropertyBag
{
public:
  // The item for a path: with pPerSpecialFolder, plain folders are replaced by the item of the
  // temporary-files folder, made through pMakeItem.
  using TItemFactory = std::function<Ref<IItemIdList>(const QString& pPath)>;
  explicit TQivViewSettingsPropertyBag(bool pPerSpecialFolder, TItemFactory pMakeItem = {});

  std::int32_t GetFolderFlags() const override;
  TShellColumnId GetGroupBy() const override;
  bool GetGroupByDirection() const override;
  bool GetGroupView() const override;
  std::int32_t GetIconSize() const override;
  SORTCOLUMN GetSortColumn() const override;
  TQivFolderViewMode GetViewMode() const override;
  void SetFolderFlags(std::int32_t pValue) override;
  void SetGroupBy(const TShellColumnId& pValue) override;
  void SetGroupByDirection(bool pValue) override;
  void SetGroupView(bool pValue) override;
  void SetIconSize(std::int32_t pValue) override;
  void SetSortColumn(const SORTCOLUMN& pValue) override;
  void SetViewMode(TQivFolderViewMode pValue) override;
  bool Open(const Ref<IItemIdList>& pFolderIdList, const QString& pName) override;
  using TQivCustomViewStatePropertyBag::Open;
  TColumnInfoArray ReadColumnInfo() override;
  void WriteColumnInfo(const TColumnInfoArray& pColumnViewStates) override;

  bool PerSpecialFolder() const { return fPerSpecialFolder; }

  // The "ColInfo" stream of the columns, and the columns' keys and widths read back (at most
  // cMaxStoredColumns); nothing for a stream that is not one.
  static QByteArray ColumnInfoStream(const TColumnInfoArray& pColumns);
  static constexpr int cMaxStoredColumns = 1024;

private:
  const bool fPerSpecialFolder;
  const TItemFactory fMakeItem;
};
