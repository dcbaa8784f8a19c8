/*
 * Carries one shell item from being chosen to being shown. SetPath, SetAbsoluteItemIdList and
 * FileChanged store the item and call UpdatePreview, which lets OnLoadPreview alter the arguments
 * and then installs a custom preview, a thumbnail, or calls StartLoad. StartLoad runs
 * LoadOnWorker, usually on the pool, and LoadDone turns its result into a handler or a message.
 * fGeneration ties a result to the load that asked for it, and a mismatch drops it.
 * fPreviewHandler changes only through SetPreviewHandler, and fDisplayMessage is painted where no
 * preview covers the panel.
 */
#include "gui/shell/preview/QivFilePreview.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMimeDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>
#include <chrono>

namespace {

// The steady clock does not jump when the system time is set, so the 2 s rule in HandleShellChange
// can subtract two readings without going below zero.
uint64_t TickCount()
{
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The preview the name alone gives (no file is read).
TPreviewKind PreviewKindByName(const QString& pPath)
{
  const QMimeDatabase lDatabase;
  // Only the part after the last slash is passed. Without a slash lastIndexOf gives -1, so mid(0)
  // keeps the whole string.
  const QMimeType lType =
      lDatabase.mimeTypeForFile(pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1), QMimeDatabase::MatchExtension);
  TPreviewKind lKind = BuiltInPreviewForType(lType);
  // A type without a built-in preview of its own takes the one of its first ancestor that has one.
  // If no ancestor has one, the kind stays None.
  for (const QString& lAncestor : lType.allAncestors()) {
    if (lKind != TPreviewKind::None)
      break;
    lKind = BuiltInPreviewForType(lDatabase.mimeTypeForName(lAncestor));
  }
  return lKind;
}

bool HasPdfExtension(const QString& pPath)
{
  return pPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

} // namespace

// ---- event arguments --------------------------------------------------------------------

TQivFilePreviewLoadPreviewEventArgs::TQivFilePreviewLoadPreviewEventArgs(QString pPath)
    : fPath(std::move(pPath))
{
  // This kind is a hint for OnLoadPreview. Unless SetPreviewKind is called, LoadOnWorker ignores
  // it and looks the type up again from the path.
  fPreviewKind = PreviewKindByName(fPath);
}

void TQivFilePreviewLoadPreviewEventArgs::SetLoadThumbnail(bool pValue)
{
  // True also goes through SetPreviewKind(None), which marks the arguments as overridden, so
  // UpdatePreview skips the worker and shows the thumbnail at once. False only switches the
  // thumbnail fallback off and leaves the kind alone. Calling SetPreviewKind afterwards brings a
  // built-in preview back, with the thumbnail as its fallback.
  fLoadThumbnail = pValue;
  if (pValue)
    SetPreviewKind(TPreviewKind::None);
}

void TQivFilePreviewLoadPreviewEventArgs::SetPreviewKind(TPreviewKind pValue)
{
  fOriginalPreviewKind = fPreviewKind;
  fPreviewKind = pValue;
  // Set even when the value equals the old one: choosing Text for a file already guessed as Text
  // still skips the worker's own lookup.
  fOverridePreview = true;
}

// ---- the result of a load's worker ------------------------------------------------------

struct TQivFilePreview::TLoadResult
{
  TPreviewKind Kind = TPreviewKind::None; // what was made; None: nothing
  bool ErrorState = false;                // a preview was due but failed
  TPreviewPicture Picture;
  TPreviewText Text;
  TPreviewPdf Pdf;
  QString Error;
};

namespace {

// The whole load of one file, on a worker (or the main thread when forced).
void LoadOnWorker(const QString& pPath, TPreviewKind pChosen, bool pOverridden, bool pPdfFallback, const QSize& pBox,
                  const Ref<ICancellationIndicator>& pToken, void* pResultPointer)
{
  // The cast is unchecked, so callers must pass a TLoadResult that outlives the call. It starts
  // with Kind None and no error, and every early return leaves the fields not yet reached at those
  // defaults.
  auto& lResult = *static_cast<TQivFilePreview::TLoadResult*>(pResultPointer);
  const TPreviewKind lKind = pOverridden ? pChosen : BuiltInPreviewFor(pPath);
  // The one place where this function looks at the token: after the type lookup, before the costly
  // decoding. A cancel that comes later does not stop the work here; the result is then dropped by
  // its generation in LoadDone.
  if (pToken && pToken->IsCancellationRequested())
    return;
  switch (lKind) {
  case TPreviewKind::Image:
  case TPreviewKind::Svg:
    lResult.Picture = lKind == TPreviewKind::Image ? DecodePreviewImage(pPath, pBox) : RenderPreviewSvg(pPath, pBox);
    lResult.Kind = lResult.Picture.Kind;
    lResult.Error = lResult.Picture.Error;
    // The decoder may answer with another kind than the one asked for. Asked for Image and given
    // Refused, the result has Kind Refused and ErrorState true, and LoadDone tests for Refused
    // before it looks at ErrorState.
    lResult.ErrorState = lResult.Kind != lKind;
    return;
  case TPreviewKind::Pdf: lResult.Pdf = OpenPreviewPdf(pPath); break;
  case TPreviewKind::Text: break;
  default:
    // The fallbacks: a PDF by its extension, then any file that reads as text.
    if (pPdfFallback && HasPdfExtension(pPath))
      lResult.Pdf = OpenPreviewPdf(pPath);
    // Three outcomes go on from here: an opened document is shown, a PDF error ends the load, and
    // a file never tried as PDF has neither and goes on to the text check.
    break;
  }
  if (lResult.Pdf.Document) {
    // moveToThread can only push an object away from the thread it lives in, so this must happen
    // on the worker, before the result is handed over. The worker must not touch the document
    // afterwards.
    lResult.Kind = TPreviewKind::Pdf;
    // The view on the main thread takes the document over.
    if (QCoreApplication* lApplication = QCoreApplication::instance())
      lResult.Pdf.Document->moveToThread(lApplication->thread());
    return;
  }
  // A PDF that failed to open is not tried as text, whether it was asked for as Pdf or only tried
  // for its extension.
  if (lKind == TPreviewKind::Pdf || !lResult.Pdf.Error.isEmpty()) {
    lResult.ErrorState = true;
    lResult.Error = lResult.Pdf.Error;
    return;
  }
  // A file known as Text is read without the check; any other kind must pass PreviewTextCanLoad
  // first. If it does not, the result stays at None without an error, which lets LoadDone fall
  // back to the thumbnail.
  if (lKind == TPreviewKind::Text || PreviewTextCanLoad(pPath)) {
    lResult.Text = ReadPreviewText(pPath);
    lResult.Kind = lResult.Text.Ok ? TPreviewKind::Text : TPreviewKind::None;
    lResult.ErrorState = !lResult.Text.Ok;
    lResult.Error = lResult.Text.Error;
  }
}

} // namespace

// ---- TQivFilePreview --------------------------------------------------------------------

TQivFilePreview::TQivFilePreview(TQivItemIdListFactory pFactory, QWidget* pParent)
    : QFrame(pParent)
    , fFactory(std::move(pFactory))
{
  setFrameShape(QFrame::NoFrame);
  setAccessibleName(ResStr("File preview"));
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  fDisplayMessage = SelectFileMessage();
  TickSource = TickCount;
  fShellChangeNotifier = std::make_unique<TQivShellChangeNotifier>();
  fShellChangeNotifier->SetRecursive(false);
  fShellChangeNotifier->SetEventFilter(TNotificationEvents{neFileChange, neFileDelete});
  fShellChangeNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath,
                                          const QString&) { HandleShellChange(pEvent, pPath); };
  // Nothing is watched yet; UpdatePreview adds the path and switches the notifier on by
  // fAutomaticRefresh.
  fShellChangeNotifier->SetEnabled(false);
}

void TQivFilePreview::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  // Without an item only the option is stored, and the next UpdatePreview applies it.
  fShellChangeNotifier->SetEnabled(pValue && fItemIdList);
}

void TQivFilePreview::HandleShellChange(TNotificationEvent pEvent, const QString& pPath)
{
  // Only a change of the file shown, and not one its own load may have caused.
  if (pEvent != neFileChange || !fItemIdList || pPath != fItemIdList->DisplayPath())
    return;
  // With the last load started at 10000, a change at 12000 is skipped and one at 12001 reloads. A
  // skipped change is not made up for later, but it is still reported, with False.
  const bool lReload = TickSource() - fLastUpdate > 2000;
  if (lReload)
    RefreshPreview(rfFull);
  Q_EMIT FileChangeReported(lReload);
}

TQivFilePreview::~TQivFilePreview()
{
  // The callback captures this, so it is cut before anything else is taken down. The preview is
  // then unloaded while the panel's members still exist.
  fShellChangeNotifier->OnChange = nullptr;
  fCancellationToken.Cancel();
  SetPreviewHandler(nullptr);
  SetShellLink(nullptr);
}

QString TQivFilePreview::SelectFileMessage() const
{
  return fSelectFileMessage.isEmpty() ? ResStr("Select a file to preview.") : fSelectFileMessage;
}

QString TQivFilePreview::PreviewNotAvailableMessage() const
{
  return fPreviewNotAvailableMessage.isEmpty() ? ResStr("No preview available.") : fPreviewNotAvailableMessage;
}

QString TQivFilePreview::PreviewNotPossibleMessage() const
{
  return fPreviewNotPossibleMessage.isEmpty() ? ResStr("This file can't be previewed.") : fPreviewNotPossibleMessage;
}

QString TQivFilePreview::Path() const
{
  return fItemIdList ? fItemIdList->DisplayPath() : QString();
}

void TQivFilePreview::SetPath(const QString& pValue)
{
  // A trailing delimiter makes no difference: "/a/b/" while "/a/b" is shown does nothing. Without
  // an item the comparison is skipped, so an empty path still reaches ClearPreview.
  if (fItemIdList && WithoutTrailingDelimiter(pValue) == WithoutTrailingDelimiter(Path()))
    return;
  SetItemIdList(pValue.isEmpty() || !fFactory ? nullptr : fFactory(pValue));
  if (!fItemIdList || fItemIdList->IsInvalid())
    ClearPreview();
  else
    UpdatePreview();
}

void TQivFilePreview::SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue)
{
  // An item of depth 0 or 1 counts as nothing to preview. Unlike SetPath there is no test for the
  // same item, so setting it again loads it again.
  if (pValue && !pValue->IsInvalid() && pValue->Depth() > 1) {
    SetItemIdList(pValue);
    UpdatePreview();
  } else {
    ClearPreview();
  }
}

void TQivFilePreview::SetItemIdList(const Ref<IItemIdList>& pValue)
{
  // Only stores the item. The caller has to follow with UpdatePreview or ClearPreview, or the
  // panel goes on showing the old one.
  fItemIdList = pValue;
}

TQivFilePreviewStatus TQivFilePreview::Status() const
{
  if (!fPreviewHandler)
    return previewStatus_Empty;
  // Goes by the handler alone: a thumbnail counts as shown even before its picture arrives, where
  // ShownKind still answers None. A custom preview, whose kind is None, counts as PreviewShown.
  return fPreviewHandler->Kind() == TPreviewKind::Thumbnail ? previewStatus_ThumbnailShown : previewStatus_PreviewShown;
}

TPreviewKind TQivFilePreview::ShownKind() const
{
  // A refused file leaves no handler behind, so the refusal is remembered in fLoadedKind.
  if (!fPreviewHandler)
    return fLoadedKind == TPreviewKind::Refused ? TPreviewKind::Refused : TPreviewKind::None;
  if (auto* lThumbnail = dynamic_cast<TImagePreviewHandler*>(fPreviewHandler.get()))
    return lThumbnail->Thumbnail() && !lThumbnail->Thumbnail()->IsEmpty() ? TPreviewKind::Thumbnail
                                                                          : TPreviewKind::None;
  return fPreviewHandler->Kind();
}

void TQivFilePreview::SetDisplayMessage(const QString& pMessage)
{
  fDisplayMessage = pMessage;
  update();
}

void TQivFilePreview::UpdatePreview()
{
  // A hidden or disabled panel loads nothing but keeps the item; showEvent and changeEvent call
  // again once it can be seen or used.
  if (!isEnabled() || !isVisible())
    return;
  if (!fItemIdList || fItemIdList->IsInvalid()) {
    ClearPreview();
    return;
  }
  if (fItemIdList->IsFolder()) {
    ClearPreview();
    SetDisplayMessage(PreviewNotAvailableMessage());
    return;
  }
  // Taken at the start of the load, so a slow load uses up part of the 2 s itself.
  fLastUpdate = TickSource();
  // The shown file is watched from now on; a file watched already keeps its watch, so that
  // no change is missed while a new one is put in place.
  const QString lWatched = fItemIdList->DisplayPath();
  if (lWatched != fWatchedPath) {
    fShellChangeNotifier->Clear();
    fShellChangeNotifier->AddPath(lWatched, false, fShellChangeNotifier->EventFilter());
    fWatchedPath = lWatched;
  }
  fShellChangeNotifier->SetEnabled(fAutomaticRefresh);
  fShowAsThumbnail = true;
  fLastError.clear();
  fShownSize = QSizeF();
  fLoadedKind = TPreviewKind::None;
  TQivFilePreviewLoadPreviewEventArgs lArgs(fItemIdList->DisplayPath());
  if (OnLoadPreview)
    OnLoadPreview(this, lArgs);
  fShowAsThumbnail = lArgs.LoadThumbnail();
  if (lArgs.CustomPreviewHandler) {
    // The old preview goes first, because the custom one builds its view on the panel during Load.
    // The adapter is kept even if Load answers False; only the LoadedPreview arguments tell.
    SetPreviewHandler(nullptr);
    auto lAdapter = std::make_unique<TCustomPreviewHandlerAdapter>(this, lArgs.CustomPreviewHandler);
    const bool lLoaded = lAdapter->Load(fItemIdList);
    SetPreviewHandler(std::move(lAdapter));
    SetDisplayMessage(QString());
    DoLoadedPreview(lLoaded, QString());
    return;
  }
  // Both conditions count. None without an override only means that the name gave no kind, and
  // such a file still goes to the worker for a lookup and the fallbacks.
  if (lArgs.Overridden() && lArgs.PreviewKind() == TPreviewKind::None) {
    SetPreviewHandler(nullptr);
    if (fShowAsThumbnail)
      PreviewAsImage();
    return;
  }
  StartLoad(lArgs);
}

void TQivFilePreview::StartLoad(const TQivFilePreviewLoadPreviewEventArgs& pArgs)
{
  // The older load's worker stops and its result is dropped.
  fCancellationToken.Reset();
  // The lambdas below hold copies, so the worker never reads the panel, which may move on to
  // another item meanwhile. The caller must have made sure that fItemIdList is set.
  const uint64_t lGeneration = ++fGeneration;
  const Ref<ICancellationToken> lToken = fCancellationToken.Token();
  const QString lPath = fItemIdList->DisplayPath();
  const TPreviewKind lChosen = pArgs.PreviewKind();
  const bool lOverridden = pArgs.Overridden();
  const bool lPdfFallback = FallbackPdfHandlerActive;
  // A collapsed panel still gives a usable box: 0 x 300 becomes 1 x 300.
  const QSize lBox = contentsRect().size().expandedTo(QSize(1, 1));
  // Shared by the work and the completion lambdas, so it lives until the last of them is gone,
  // even if the panel is destroyed first; lSelf is then null and the result is ignored.
  auto lResult = std::make_shared<TLoadResult>();
  QPointer<TQivFilePreview> lSelf(this);
  if (pArgs.ForceGUIThread) {
    // Forced loads finish before StartLoad returns and do not emit LoadStarted.
    LoadOnWorker(lPath, lChosen, lOverridden, lPdfFallback, lBox, lToken, lResult.get());
    LoadDone(lGeneration, *lResult);
    return;
  }
  TWorkerPool::GlobalInstance()->AddWorkItem(Make<TAsyncProcedure>(
      [lPath, lChosen, lOverridden, lPdfFallback, lBox, lToken, lResult] {
        LoadOnWorker(lPath, lChosen, lOverridden, lPdfFallback, lBox, lToken, lResult.get());
      },
      lToken,
      [lSelf, lGeneration, lResult] {
        if (lSelf)
          lSelf->LoadDone(lGeneration, *lResult);
      }));
  Q_EMIT LoadStarted();
}

void TQivFilePreview::LoadDone(uint64_t pGeneration, const TLoadResult& pResult)
{
  // If load 4 ends after load 5 has started, 4 differs from 5 and its result is dropped.
  // ClearPreview and hideEvent raise the number without starting a load, so that nothing arrives
  // late in an emptied or hidden panel.
  if (pGeneration != fGeneration || !fItemIdList)
    return;
  fLastError = pResult.Error;
  fLoadedKind = pResult.Kind;
  switch (pResult.Kind) {
  case TPreviewKind::Image:
  case TPreviewKind::Svg: {
    // The same preview asked again at a new size keeps its view.
    auto* lCurrent = dynamic_cast<TPicturePreviewHandler*>(fPreviewHandler.get());
    std::unique_ptr<TPicturePreviewHandler> lOwned;
    if (!lCurrent || lCurrent->Kind() != pResult.Kind || lCurrent->ItemIdList() != fItemIdList) {
      lOwned = std::make_unique<TPicturePreviewHandler>(this, pResult.Kind);
      lCurrent = lOwned.get();
    }
    // A new handler is filled before SetPreviewHandler unloads the old one, so the previous
    // preview stays up until its successor has content. lOwned stays empty when the current view
    // is reused.
    lCurrent->LoadPicture(fItemIdList, pResult.Picture);
    if (lOwned)
      SetPreviewHandler(std::move(lOwned));
    fShownSize = QSizeF(pResult.Picture.OwnSize);
    break;
  }
  case TPreviewKind::Pdf: {
    auto lHandler = std::make_unique<TPdfPreviewHandler>(this);
    lHandler->LoadDocument(fItemIdList, pResult.Pdf);
    SetPreviewHandler(std::move(lHandler));
    fShownSize = pResult.Pdf.FirstPageSize;
    break;
  }
  case TPreviewKind::Text: {
    auto lHandler = std::make_unique<TTextPreviewHandler>(this);
    lHandler->LoadText(fItemIdList, pResult.Text);
    SetPreviewHandler(std::move(lHandler));
    break;
  }
  default:
    // The handler must go before a message is set, because paintEvent draws no message under a
    // preview other than the thumbnail.
    SetPreviewHandler(nullptr);
    if (pResult.Kind == TPreviewKind::Refused) {
      // What the limits turned away is not handed to any other decoder.
      fShownSize = QSizeF(pResult.Picture.OwnSize);
      SetDisplayMessage(PreviewNotPossibleMessage());
      DoLoadedPreview(false, pResult.Error);
      return;
    }
    ShowFallback(pResult.ErrorState);
    return;
  }
  SetDisplayMessage(QString());
  DoLoadedPreview(true, QString());
}

bool TQivFilePreview::ShowFallback(bool pErrorState)
{
  // The message is set before the thumbnail is asked for and stays until a picture arrives. A
  // broken picture file (error state) gets only the message; a file of an unknown type gets the
  // message and then its thumbnail.
  SetDisplayMessage(pErrorState ? PreviewNotPossibleMessage() : PreviewNotAvailableMessage());
  if (fShowAsThumbnail && !pErrorState)
    return PreviewAsImage();
  DoLoadedPreview(false, fLastError);
  return false;
}

bool TQivFilePreview::PreviewAsImage()
{
  auto lHandler = std::make_unique<TImagePreviewHandler>(this);
  TImagePreviewHandler* lThumbnail = lHandler.get();
  // Installed before Load, because HandleThumbnailProgress ignores reports while the current
  // handler is not a thumbnail. The raw pointer stays valid as long as fPreviewHandler holds the
  // object.
  SetPreviewHandler(std::move(lHandler));
  return lThumbnail->Load(fItemIdList);
}

void TQivFilePreview::HandleThumbnailProgress(bool pHasImage)
{
  // A report that comes after another kind of preview took over is ignored.
  auto* lThumbnail = dynamic_cast<TImagePreviewHandler*>(fPreviewHandler.get());
  if (!lThumbnail)
    return;
  if (!pHasImage) {
    if (lThumbnail->Thumbnail()) {
      // The empty thumbnail widget would cover the panel's message, so it is hidden. The handler
      // itself stays.
      lThumbnail->Thumbnail()->hide();
      lThumbnail->Thumbnail()->setEnabled(false);
    }
    if (fDisplayMessage.isEmpty())
      SetDisplayMessage(PreviewNotAvailableMessage());
    DoLoadedPreview(false, ResStr("No image available"));
    return;
  }
  SetDisplayMessage(QString());
  DoLoadedPreview(true, QString());
}

void TQivFilePreview::RequestPictureAt(TPicturePreviewHandler* pHandler)
{
  if (pHandler != fPreviewHandler.get() || !fItemIdList || !isVisible())
    return;
  TQivFilePreviewLoadPreviewEventArgs lArgs(fItemIdList->DisplayPath());
  // Overriding with the present kind spares the type lookup. OnLoadPreview is not called again,
  // and neither the watch nor fLastUpdate changes. Since each request outdates the one before, a
  // series of resizes ends with the picture for the last size.
  lArgs.SetPreviewKind(pHandler->Kind());
  StartLoad(lArgs);
}

void TQivFilePreview::DoLoadedPreview(bool pSuccess, const QString& pErrorMessage)
{
  update();
  TQivFilePreviewLoadedEventArgs lArgs;
  lArgs.Path = Path();
  lArgs.Success = pSuccess;
  lArgs.ErrorMessage = pErrorMessage;
  Q_EMIT LoadedPreview(lArgs);
}

void TQivFilePreview::ClearPreview()
{
  fShellChangeNotifier->SetEnabled(false);
  fShellChangeNotifier->Clear();
  fWatchedPath.clear();
  fCancellationToken.Reset();
  // With the token reset as well, a running load is asked to stop and its result no longer fits.
  // The item is not touched here; SetPath and FileChanged replace it before they call this.
  ++fGeneration;
  fHasOldCaption = false;
  SetPreviewHandler(nullptr);
  fShownSize = QSizeF();
  fLoadedKind = TPreviewKind::None;
  // UpdatePreview overwrites this message for a folder, so its own message has to be set after
  // this call.
  SetDisplayMessage(SelectFileMessage());
}

void TQivFilePreview::SetPreviewHandler(std::unique_ptr<TBasePreviewHandler> pHandler)
{
  if (pHandler.get() != fPreviewHandler.get()) {
    // Unload runs while the old handler is still whole; the assignment then destroys it. Passing
    // null while there is none only repaints.
    if (fPreviewHandler)
      fPreviewHandler->Unload();
    fPreviewHandler = std::move(pHandler);
  }
  update();
}

int TQivFilePreview::SelectString(const QString& pString, const TSelectionOptions& pOptions)
{
  // Highlightable() lets the adapter pass on the custom preview's own interface, which a cast of
  // the handler itself would not find.
  IPreviewHighlightable* lHighlightable = fPreviewHandler ? fPreviewHandler->Highlightable() : nullptr;
  return lHighlightable ? lHighlightable->SelectString(pString, pOptions) : -1;
}

void TQivFilePreview::UnselectAll()
{
  if (auto* lHighlightable = dynamic_cast<IPreviewHighlightable*>(fPreviewHandler.get()))
    lHighlightable->UnselectAll();
}

void TQivFilePreview::ScrollTo(int pCharPos)
{
  if (auto* lHighlightable = dynamic_cast<IPreviewHighlightable*>(fPreviewHandler.get()))
    lHighlightable->ScrollTo(pCharPos);
}

void TQivFilePreview::ShowAsLoading(bool pActivate)
{
  if (pActivate) {
    // The font is saved only once, so a second activation does not store the 40 point font as the
    // old one.
    if (!fOldFont)
      fOldFont = font();
    // "-" stands for an empty caption and is turned back into an empty one on the way out.
    fOldCaption = fDisplayMessage.isEmpty() ? QStringLiteral("-") : fDisplayMessage;
    fHasOldCaption = true;
    QFont lFont = font();
    lFont.setPointSize(40);
    setFont(lFont);
    SetDisplayMessage(QString(QChar(0x231B)));
    return;
  }
  if (fHasOldCaption) {
    if (fOldFont)
      setFont(*fOldFont);
    fOldFont.reset();
    SetDisplayMessage(fOldCaption == QLatin1String("-") ? QString() : fOldCaption);
    fHasOldCaption = false;
  }
}

void TQivFilePreview::RefreshPreview(TRefreshLevel pRefreshLevel)
{
  // The counter stops calls that re-enter from within UpdatePreview, such as one made by
  // OnLoadPreview. It is back at 0 once the worker is queued, so a refresh during a background
  // load starts a new load that replaces it.
  if (pRefreshLevel != rfFull || fIsUpdating >= 1)
    return;
  ++fIsUpdating;
  UpdatePreview();
  --fIsUpdating;
}

void TQivFilePreview::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, fShellLink, pShellLink);
}

void TQivFilePreview::FileChanged(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile)
{
  if (fIsUpdating >= 1)
    return;
  ++fIsUpdating;
  // A file without a folder is taken as a complete item. ChangePath passes null for both, so a
  // change of folder clears the panel.
  const Ref<IItemIdList> lItem = pFolder && pFile ? pFolder->Concat(pFile) : pFile;
  if (!lItem || lItem->IsInvalid()) {
    SetItemIdList(nullptr);
    // Being told of the item already shown does not load it again.
    ClearPreview();
  } else if (!fItemIdList || !lItem->Equals(fItemIdList, ilcDisplay)) {
    SetItemIdList(lItem);
    UpdatePreview();
  }
  --fIsUpdating;
}

void TQivFilePreview::paintEvent(QPaintEvent* pEvent)
{
  QFrame::paintEvent(pEvent);
  // The panel's own caption shows only while no preview covers it (or the thumbnail does,
  // which may leave it uncovered).
  if (fDisplayMessage.isEmpty() || (fPreviewHandler && Status() != previewStatus_ThumbnailShown))
    return;
  QPainter lPainter(this);
  lPainter.setPen(palette().color(QPalette::PlaceholderText));
  lPainter.drawText(contentsRect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, fDisplayMessage);
}

void TQivFilePreview::resizeEvent(QResizeEvent* pEvent)
{
  QFrame::resizeEvent(pEvent);
  // A picture preview can answer by asking for its picture at the new size through
  // RequestPictureAt.
  if (fPreviewHandler)
    fPreviewHandler->Resize();
}

void TQivFilePreview::showEvent(QShowEvent* pEvent)
{
  QFrame::showEvent(pEvent);
  // Makes up for the load that UpdatePreview skipped while the panel was hidden, and rebuilds the
  // preview that hideEvent dropped.
  RefreshPreview(rfFull);
}

void TQivFilePreview::hideEvent(QHideEvent* pEvent)
{
  QFrame::hideEvent(pEvent);
  // The item and its watch stay, so showing the panel again is enough to bring the preview back.
  fCancellationToken.Reset();
  ++fGeneration;
  SetPreviewHandler(nullptr);
}

void TQivFilePreview::changeEvent(QEvent* pEvent)
{
  QFrame::changeEvent(pEvent);
  // Qt also sends this event when a parent widget is enabled or disabled, so the preview follows
  // the whole window's state.
  if (pEvent->type() == QEvent::EnabledChange) {
    if (isEnabled())
      UpdatePreview();
    else
      SetPreviewHandler(nullptr);
  }
}
