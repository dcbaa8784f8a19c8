// TDetailsPane: the side pane of the main and search windows beside their result lists: a
// picture of the current object on top, an optional text snippet under it, a splitter, and
// a scrollable table of the object's details below (a header with icon and name, then one
// caption/value row per column that has a text).
//
// The object is a shell item (IItemIdList), a tree node or search result (IMetaDataFormatter),
// or nil. A shell item's values need its status: they are read on the global worker pool by
// the folder list's routine (ReadShellListItemData), and a volume's space on a thread of its
// own with a time limit (StartVolumeReading), so the main thread reads no file status. Other
// formatters answer from memory and are read at once. Each reload outdates the answers of the
// one before; only the newest reaches the table.
//
// Threads: main thread only; Reload asked from another thread is queued to the main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"
#include "shellitems/ShellLink.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QTextEdit;
class QScrollArea;
class QSplitter;
class TQivPathLabel;
class TQivFilePreview;
class TQivThumbnailImage;

// What the pane shows above the details: nothing, the item's thumbnail, or its preview (the
// file preview panel).
enum class TShowPreview : uint8_t { None, Thumbnail, Preview };

// Renames the caption of a row: called with the row's column and its caption, which it may
// replace.
using TMetaDataDisplayName = std::function<void(const TShellColumnId& pColumn, QString& pCaption)>;

// One row of the details table as shown.
struct TDetailsPaneRow
{
  TShellColumnId Column;
  QString Caption;
  QString Value;
  bool IsPath = false; // shown as a path label that opens the path on double-click
};

class TDetailsPane : public QWidget, public virtual IQivShellControl
{
  Q_OBJECT

public:
  // pFactory makes the shell items of paths (Path, the header and the path rows).
  explicit TDetailsPane(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TDetailsPane() override;

  // The object shown; the same object again does nothing. Otherwise Reload(rfFull) while the
  // pane is enabled and visible (else when it is shown).
  void SetCurrentObject(const Ref<IInterface>& pObject);
  const Ref<IInterface>& CurrentObject() const { return fCurrentObject; }
  // The path of the object shown. Setting a path that is not the current one (exact, a
  // trailing "/" ignored) shows the item of that path.
  QString Path() const { return fCurrentPath; }
  void SetPath(const QString& pValue);

  // The column whose text names the header (default TShellColumns::Path()).
  TShellColumnId HeaderMetaData() const { return fHeaderMetaData; }
  void SetHeaderMetaData(const TShellColumnId& pValue) { fHeaderMetaData = pValue; }
  // The columns of the rows; an empty list gives the default columns.
  const TShellColumnIdArray& MetaData() const { return fMetaData; }
  void SetMetaData(const TShellColumnIdArray& pValue);
  // The default columns: In Folder, Size, Type, Date modified, Date created, Authors,
  // File description, Tags, File version.
  static TShellColumnIdArray DefaultMetaData();
  // The columns of a volume's root, shown instead of MetaData: Name, Total Size, Free
  // Space, File System.
  static TShellColumnIdArray DriveMetaData();
  void SetOnMetaDataDisplayName(TMetaDataDisplayName pValue) { fOnMetaDataDisplayName = std::move(pValue); }

  TShowPreview ShowPreview() const { return fShowPreview; }
  void SetShowPreview(TShowPreview pValue);

  // rfFull rebuilds everything (the picture and the snippet box too); rfSmart only the table.
  void Reload(TRefreshLevel pRefreshLevel);
  // Shows a snippet under the picture (empty: hides the box), its hits of
  // pSearchExpression marked (ignoring case unless pCaseSensitive).
  void AddSnippet(const QString& pSnippet, const QString& pSearchExpression, bool pCaseSensitive = false);

  // The drives of this machine (a root of one shows the volume's rows), and the reading of a
  // volume's space; replaceable for tests.
  using TDriveSource = std::function<QList<TMountEntry>()>;
  void SetDriveSource(TDriveSource pSource) { fDriveSource = std::move(pSource); }
  using TSpaceReader = std::function<int(const QString& pPath, TVolumeSpace& pSpace)>;
  void SetSpaceReader(TSpaceReader pReader) { fSpaceReader = std::move(pReader); }
  // How long the pane waits for a volume's space before it shows the rows without it.
  int SpaceTimeLimit = cVolumeReadingTimeLimitMs;

  // ---- what is shown (queries)
  // The header's text: the object's path, or the formatter's text of HeaderMetaData.
  QString HeaderText() const;
  const QList<TDetailsPaneRow>& Rows() const { return fRows; }
  bool DetailsVisible() const;
  TQivThumbnailImage* Preview() const { return fPreview; }
  // The file's preview, shown instead of the thumbnail with TShowPreview::Preview.
  TQivFilePreview* FilePreview() const { return fFilePreview; }
  QTextEdit* Snippet() const { return fSnippet; }
  QSplitter* Splitter() const { return fSplitter; }

  // ---- IQivShellControl: the pane shows the file chosen in the linked views.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // Another folder: nothing is shown.
  void ChangePath(const Ref<IItemIdList>&) override { SetCurrentObject(nullptr); }
  // The folder's item joined with the file, the file alone, or nothing.
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override;
  void SelectAll() override {}
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>&) override { Reload(pRefreshLevel); }
  bool GoUp() override { return false; }
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // The table of a reload was built (after the values of a shell item arrived).
  void DetailsShown();

protected:
  void showEvent(QShowEvent* pEvent) override;
  // The first size places the splitter: the details take 30 % of the height.
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  // The values a reading made for the rows of one reload.
  struct TReading
  {
    uint64_t Generation = 0;
    QStringList Texts; // by column of Columns
    TShellColumnIdArray Columns;
  };

  void CreateChildControls();
  void ClearTable();
  // The columns the object's rows show: the volume's for a root of a drive, else MetaData.
  TShellColumnIdArray RowColumns(const QString& pPath, std::optional<TMountEntry>* pDrive) const;
  void ReadItemRows(const Ref<IItemIdList>& pItem);
  void ReadingDone(const TReading& pReading);
  void BuildTable(QString pHeader, const TShellColumnIdArray& pColumns, const QStringList& pTexts);
  void AddHeader(const QString& pHeader);
  void AddMetaDataRow(const TShellColumnId& pColumn, const QString& pText);

  const TQivItemIdListFactory fFactory;
  QString fCurrentPath;
  Ref<IInterface> fCurrentObject;
  TShellColumnId fHeaderMetaData;
  TShellColumnIdArray fMetaData;
  TMetaDataDisplayName fOnMetaDataDisplayName;
  TShowPreview fShowPreview = TShowPreview::Preview;
  TQivShellLink* fShellLink = nullptr; // not owned; the link clears it when it goes
  TDriveSource fDriveSource;
  TSpaceReader fSpaceReader;
  bool fReloadWhenShown = false;
  bool fSplitterPlaced = false;

  QSplitter* fSplitter = nullptr;
  QWidget* fPreviewPanel = nullptr;
  TQivThumbnailImage* fPreview = nullptr;
  TQivFilePreview* fFilePreview = nullptr;
  QTextEdit* fSnippet = nullptr;
  QScrollArea* fScrollBox = nullptr;
  QWidget* fGrid = nullptr;
  QGridLayout* fGridLayout = nullptr;
  QList<TDetailsPaneRow> fRows;
  QString fHeaderText;

  // Readings of an older reload are dropped by their generation.
  uint64_t fGeneration = 0;
  uint64_t fShownGeneration = 0; // the reload whose table is shown
  std::shared_ptr<TListReplies<TDetailsPane>> fReplies;
};
