// TQivFilePreview: the preview of one shell item, in a panel of its own. Per item it picks a
// preview: one its owner supplies (OnLoadPreview), else the built-in preview of the file's
// MIME type (a picture, a drawing, a PDF document, text; TPreviewKind), else the fallbacks
// (a PDF by its extension, any file that reads as text, the shell thumbnail of the file
// views). When nothing can be shown it shows one of three messages centred in the panel.
//
// Loading: the item's type is found and its content decoded on a worker of the global pool;
// the result (QImages, the text, the opened PDF document) comes back queued to the main
// thread, where the preview's widget is made. Each load outdates the one before: its
// worker is cancelled and its result, if it still arrives, dropped. Hostile files (a
// picture whose header claims more than the allocation limit, a decompression bomb, a
// drawing that refers to other files, a PDF that does not open) end in a message, never in
// unbounded memory.
//
// Registered with a shell link, the panel shows the file chosen in the linked views.
//
// Threads: main thread only.
#pragma once

#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"
#include "gui/shell/preview/Qiv.Shell.PreviewHandlers.h"
#include "shellitems/ShellLink.h"

#include <QFont>
#include <QFrame>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum TQivFilePreviewStatus : uint8_t { previewStatus_Empty, previewStatus_PreviewShown, previewStatus_ThumbnailShown };

// Handed to OnLoadPreview once per load; the panel owns it and frees it after the load.
class TQivFilePreviewLoadPreviewEventArgs
{
public:
  explicit TQivFilePreviewLoadPreviewEventArgs(QString pPath);
  const QString& Path() const { return fPath; }
  // Show the shell thumbnail when no other preview is shown. Setting it to True also forgets
  // a preview chosen (PreviewKind becomes None).
  bool LoadThumbnail() const { return fLoadThumbnail; }
  void SetLoadThumbnail(bool pValue);
  // Decode on the main thread instead of a worker.
  bool ForceGUIThread = false;
  // The built-in preview to use; at first the one the file's name gives. Setting it
  // overrides the lookup (None: no built-in preview).
  TPreviewKind PreviewKind() const { return fPreviewKind; }
  void SetPreviewKind(TPreviewKind pValue);
  bool Overridden() const { return fOverridePreview; }
  // A preview to use instead of any built-in one.
  std::shared_ptr<ICustomPreviewHandler> CustomPreviewHandler;
  bool fErrorState = false;

private:
  QString fPath;
  bool fLoadThumbnail = true;
  TPreviewKind fPreviewKind = TPreviewKind::None;
  TPreviewKind fOriginalPreviewKind = TPreviewKind::None;
  bool fOverridePreview = false;
};

struct TQivFilePreviewLoadedEventArgs
{
  QString Path;
  bool Success = false;
  QString ErrorMessage;
};

class TQivFilePreview : public QFrame, public virtual IQivShellControl
{
  Q_OBJECT
public:
  explicit TQivFilePreview(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TQivFilePreview() override;

  // ---- what is shown
  QString Path() const;
  // The same path again does nothing; a path that names no item clears the panel.
  void SetPath(const QString& pValue);
  const Ref<IItemIdList>& AbsoluteItemIdList() const { return fItemIdList; }
  void SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue);
  TQivFilePreviewStatus Status() const;
  TBasePreviewHandler* CurrentPreview() const { return fPreviewHandler.get(); }
  // The kind of what is shown now: None while a message is shown, Refused while the message
  // says that the limits turned the file away.
  TPreviewKind ShownKind() const;
  // The message shown while no preview is (empty while one is).
  const QString& DisplayMessage() const { return fDisplayMessage; }
  // Why the last load showed nothing (the decoder's or the preview's text).
  const QString& LastError() const { return fLastError; }
  // The size the file gives of what is shown (a picture's header, a drawing's own size, a
  // PDF's first page in points); invalid when none.
  QSizeF ShownSize() const { return fShownSize; }

  // ---- options
  // Reload the shown file when it changes on disk (not within 2 s of the last load).
  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);
  // The clock of that rule, in ms (the steady clock; replaceable for tests).
  std::function<uint64_t()> TickSource;
  // Watches the shown file.
  const TQivShellChangeNotifier& ShellChangeNotifier() const { return *fShellChangeNotifier; }
  bool FallbackPdfHandlerActive = true;
  bool CenterVertically = true;
  bool ShowIcons = false;
  // The three messages; empty means the default text.
  QString SelectFileMessage() const;
  QString PreviewNotAvailableMessage() const;
  QString PreviewNotPossibleMessage() const;
  void SetSelectFileMessage(const QString& pValue) { fSelectFileMessage = pValue; }
  void SetPreviewNotAvailableMessage(const QString& pValue) { fPreviewNotAvailableMessage = pValue; }
  void SetPreviewNotPossibleMessage(const QString& pValue) { fPreviewNotPossibleMessage = pValue; }

  // Called with each load's arguments before the preview is chosen; may change them.
  std::function<void(TQivFilePreview* pSender, TQivFilePreviewLoadPreviewEventArgs& pArgs)> OnLoadPreview;

  // ---- search-term highlighting in the current preview
  // -1 without a preview or one that cannot highlight; a custom preview is asked itself.
  int SelectString(const QString& pString, const TSelectionOptions& pOptions);
  void UnselectAll();
  void ScrollTo(int pCharPos);

  // The big hourglass while the owner prepares something, and back.
  void ShowAsLoading(bool pActivate);
  // Loads the current item again (rfFull only, and not while a load runs).
  void RefreshPreview(TRefreshLevel pRefreshLevel);

  // ---- IQivShellControl
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  void ChangePath(const Ref<IItemIdList>&) override { FileChanged(nullptr, nullptr); }
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override
  {
    FileChanged(FolderPIDL, FilePIDL);
  }
  void SelectAll() override {}
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>&) override { RefreshPreview(pRefreshLevel); }
  bool GoUp() override { return false; }
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

  // ---- used by the previews it holds
  void DoLoadedPreview(bool pSuccess, const QString& pErrorMessage);
  // The thumbnail preview's picture arrived (or did not).
  void HandleThumbnailProgress(bool pHasImage);
  // A picture preview wants its picture again at the panel's new size.
  void RequestPictureAt(TPicturePreviewHandler* pHandler);

  // What a load's worker made (QivFilePreview.cpp).
  struct TLoadResult;

Q_SIGNALS:
  // A load ended: with a preview shown, or with a message.
  void LoadedPreview(const TQivFilePreviewLoadedEventArgs& pArgs);
  // The worker of a load is queued (for tests and the benchmark).
  void LoadStarted();
  // A change of the shown file was reported; pReloaded: it was loaded again.
  void FileChangeReported(bool pReloaded);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  void hideEvent(QHideEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void SetItemIdList(const Ref<IItemIdList>& pValue);
  void UpdatePreview();
  void StartLoad(const TQivFilePreviewLoadPreviewEventArgs& pArgs);
  void LoadDone(uint64_t pGeneration, const TLoadResult& pResult);
  bool ShowFallback(bool pErrorState);
  bool PreviewAsImage();
  void ClearPreview();
  void SetPreviewHandler(std::unique_ptr<TBasePreviewHandler> pHandler);
  void SetDisplayMessage(const QString& pMessage);
  void FileChanged(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile);
  void HandleShellChange(TNotificationEvent pEvent, const QString& pPath);

  const TQivItemIdListFactory fFactory;
  Ref<IItemIdList> fItemIdList;
  TQivShellLink* fShellLink = nullptr; // not owned; the link clears it when it goes
  std::unique_ptr<TBasePreviewHandler> fPreviewHandler;
  int fIsUpdating = 0; // main thread only
  uint64_t fLastUpdate = 0;
  bool fShowAsThumbnail = true;
  QString fSelectFileMessage, fPreviewNotAvailableMessage, fPreviewNotPossibleMessage;
  QString fDisplayMessage;
  QString fLastError;
  QSizeF fShownSize;
  TPreviewKind fLoadedKind = TPreviewKind::None; // what the last load made, Refused included
  std::optional<QFont> fOldFont;
  QString fOldCaption;
  bool fHasOldCaption = false;
  // Each load's number; results of older loads are dropped.
  uint64_t fGeneration = 0;
  CancellationToken fCancellationToken;
  std::unique_ptr<TQivShellChangeNotifier> fShellChangeNotifier;
  QString fWatchedPath; // the path the notifier watches; empty while none
  bool fAutomaticRefresh = true;
};
