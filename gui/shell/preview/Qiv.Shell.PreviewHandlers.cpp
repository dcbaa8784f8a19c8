/*
 * Shows the previews inside the file preview panel, each handler placing one widget over the
 * panel. Text, pictures and PDFs arrive already decoded through LoadText, LoadPicture and
 * LoadDocument; the thumbnail handler starts its own loading, and the adapter passes the calls on
 * to a custom handler. The built-in handlers delete their widget in Unload, which their
 * destructors call as well. When the pane's size no longer suits a picture, its handler asks the
 * panel for a new one. As everything here works on widgets, it belongs on the main thread.
 */
#include "gui/shell/preview/Qiv.Shell.PreviewHandlers.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "gui/shell/preview/QivFilePreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Puts pWidget over the whole panel.
void FillHost(QWidget* pHost, QWidget* pWidget)
{
  // The layout is made on first use and kept for later handlers. Deleting a widget takes it out of
  // the layout, so Unload has nothing to undo here; a widget still present would share the space
  // with the new one.
  auto* lLayout = qobject_cast<QVBoxLayout*>(pHost->layout());
  if (!lLayout) {
    lLayout = new QVBoxLayout(pHost);
    lLayout->setContentsMargins(0, 0, 0, 0);
  }
  lLayout->addWidget(pWidget);
}

} // namespace

bool TBasePreviewHandler::Load(const Ref<IItemIdList>& pItemIdList)
{
  fItemIdList = pItemIdList;
  return true;
}

// ---- THighlightableTextEdit -------------------------------------------------------------

THighlightableTextEdit::THighlightableTextEdit(QWidget* pParent)
    : QPlainTextEdit(pParent)
{
  setReadOnly(true);
  // Lines wrap at the widget's width, so no text is out of reach although the horizontal scroll
  // bar is off.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setAccessibleName(ResStr("Text preview"));
}

// Probes a point just inside the lower left corner of the viewport. The answer is a zero-based
// text block, not a wrapped row: a long paragraph counts once.
int THighlightableTextEdit::LastVisibleLine() const
{
  const QTextCursor lCursor = cursorForPosition(QPoint(2, viewport()->height() - 2));
  return lCursor.blockNumber();
}

// Colours the hits and returns the position of the first, or -1 when there is none. Colours from
// an earlier call stay until UnselectAll, as SelectPos only adds.
int THighlightableTextEdit::SelectString(const QString& pTerm, const TSelectionOptions& pOptions)
{
  const int lLastVisibleLine = LastVisibleLine();
  const QList<std::pair<int, int>> lHits = FindPreviewHits(toPlainText(), pTerm, pOptions, &fFoundCount);
  if (lHits.isEmpty())
    return -1;
  for (int lIndex = 0; lIndex < lHits.size(); ++lIndex) {
    // The first hits, up to index MaxHitsToHighlight, are coloured wherever they lie; later ones
    // only down to the last visible line. Hits come in text order, so the first one below that
    // line ends the loop.
    if (lIndex > MaxHitsToHighlight && document()->findBlock(lHits.at(lIndex).first).blockNumber() > lLastVisibleLine)
      break;
    SelectPos(lHits.at(lIndex).first, lHits.at(lIndex).second, pOptions.BackColor, pOptions.FontColor);
  }
  return lHits.first().first;
}

void THighlightableTextEdit::SelectPos(int pStart, int pCount, QRgb pBackColor, QRgb pFontColor)
{
  QTextEdit::ExtraSelection lSelection;
  lSelection.cursor = QTextCursor(document());
  lSelection.cursor.setPosition(pStart);
  lSelection.cursor.setPosition(pStart + pCount, QTextCursor::KeepAnchor);
  lSelection.format.setBackground(QColor::fromRgba(pBackColor));
  lSelection.format.setForeground(QColor::fromRgba(pFontColor));
  // setExtraSelections replaces the whole list, so the existing entries are fetched and the new
  // one appended. The document and the user's own selection are not changed.
  QList<QTextEdit::ExtraSelection> lSelections = extraSelections();
  lSelections.append(lSelection);
  setExtraSelections(lSelections);
}

void THighlightableTextEdit::UnselectAll()
{
  setExtraSelections({});
  fFoundCount = 0;
}

void THighlightableTextEdit::ScrollTo(int pPos)
{
  setUpdatesEnabled(false);
  QTextCursor lCursor(document());
  // characterCount includes the final paragraph end, so the last valid position is one less: "abc"
  // counts 4 and allows 0 to 3. The -1 that SelectString returns for no hit becomes 0.
  lCursor.setPosition(std::clamp(pPos, 0, std::max(0, document()->characterCount() - 1)));
  setTextCursor(lCursor);
  ensureCursorVisible();
  // A hit on the last lines gets some of what follows it into view too.
  if (lCursor.blockNumber() >= LastVisibleLine() - 1)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 5);
  setUpdatesEnabled(true);
  viewport()->update();
}

// ---- TTextPreviewHandler ----------------------------------------------------------------

TTextPreviewHandler::~TTextPreviewHandler()
{
  Unload();
}

// Makes a new box on each call and overwrites fTextBox, so a box from an earlier load must be gone
// through Unload first. With a failed pText the box is still shown, empty and disabled.
bool TTextPreviewHandler::LoadText(const Ref<IItemIdList>& pItemIdList, const TPreviewText& pText)
{
  TBasePreviewHandler::Load(pItemIdList);
  fTextBox = new THighlightableTextEdit(static_cast<QWidget*>(fHostControl));
  fTextBox->setFont(static_cast<QWidget*>(fHostControl)->font());
  fTextBox->setEnabled(false);
  FillHost(static_cast<QWidget*>(fHostControl), fTextBox);
  if (pText.Ok)
    fTextBox->setPlainText(pText.Text);
  fTextBox->setEnabled(pText.Ok);
  fTextBox->show();
  return pText.Ok;
}

void TTextPreviewHandler::Unload()
{
  // Deleting the box clears the guarded pointer, so a second Unload, as from the destructor, does
  // nothing.
  if (fTextBox) {
    fTextBox->clear();
    fTextBox->hide();
    delete fTextBox.data();
  }
}

int TTextPreviewHandler::SelectString(const QString& pTerm, const TSelectionOptions& pOptions)
{
  return fTextBox ? fTextBox->SelectString(pTerm, pOptions) : -1;
}

void TTextPreviewHandler::UnselectAll()
{
  if (fTextBox)
    fTextBox->UnselectAll();
}

void TTextPreviewHandler::ScrollTo(int pPos)
{
  if (fTextBox)
    fTextBox->ScrollTo(pPos);
}

// ---- TPreviewPictureView ----------------------------------------------------------------

TPreviewPictureView::TPreviewPictureView(QWidget* pParent)
    : QWidget(pParent)
{
  setAutoFillBackground(false);
  setAccessibleName(ResStr("Picture preview"));
}

void TPreviewPictureView::SetPicture(const QImage& pPicture)
{
  fPicture = pPicture;
  update();
}

void TPreviewPictureView::paintEvent(QPaintEvent*)
{
  if (fPicture.isNull())
    return;
  QPainter lPainter(this);
  const QRect lClient = rect();
  QSize lSize = fPicture.size();
  // The picture is shrunk to fit but not enlarged. In a client area of 400 x 300, one of 800 x 400
  // is drawn as 400 x 200 at (0, 50), and one of 200 x 100 keeps its size at (100, 100).
  if (lSize.width() > lClient.width() || lSize.height() > lClient.height())
    lSize.scale(lClient.size(), Qt::KeepAspectRatio);
  const QRect lTarget(QPoint(lClient.x() + (lClient.width() - lSize.width()) / 2,
                             lClient.y() + (lClient.height() - lSize.height()) / 2),
                      lSize);
  lPainter.setRenderHint(QPainter::SmoothPixmapTransform, lSize != fPicture.size());
  lPainter.drawImage(lTarget, fPicture);
  // The painter is ended before the signal, so directly connected slots run with no painter active
  // on this widget. Painted is not emitted while there is no picture.
  lPainter.end();
  Q_EMIT Painted();
}

// ---- TPicturePreviewHandler -------------------------------------------------------------

TPicturePreviewHandler::TPicturePreviewHandler(TQivFilePreview* pHost, TPreviewKind pKind)
    : TBasePreviewHandler(pHost)
    , fKind(pKind)
{
}

TPicturePreviewHandler::~TPicturePreviewHandler()
{
  Unload();
}

bool TPicturePreviewHandler::LoadPicture(const Ref<IItemIdList>& pItemIdList, const TPreviewPicture& pPicture)
{
  TBasePreviewHandler::Load(pItemIdList);
  fOwnSize = pPicture.OwnSize;
  // The view is reused when a picture is made again at another size; only its image changes.
  if (!fView) {
    fView = new TPreviewPictureView(static_cast<QWidget*>(fHostControl));
    FillHost(static_cast<QWidget*>(fHostControl), fView);
  }
  fView->SetPicture(pPicture.Picture);
  fView->show();
  return !pPicture.Picture.isNull();
}

void TPicturePreviewHandler::Unload()
{
  if (fView) {
    fView->hide();
    delete fView.data();
  }
}

void TPicturePreviewHandler::Resize()
{
  if (!fView)
    return;
  // A drawing is made at the pane's size; a picture only while it is shown smaller than
  // it is.
  const QSize lBox = fView->size();
  const QSize lShown = fView->Picture().size();
  // With an own size of 4000 x 3000 shown at 800 x 600, a box of 1000 x 700 asks for a larger
  // decode. A 200 x 100 picture already shown at its own size has nothing to gain and asks for
  // none.
  const bool lGrewPastPicture = (lBox.width() > lShown.width() && lShown.width() < fOwnSize.width()) ||
                                (lBox.height() > lShown.height() && lShown.height() < fOwnSize.height());
  const bool lShrank = lBox.width() < lShown.width() || lBox.height() < lShown.height();
  // A drawing is asked for again whenever fitting it to the box would give another size, larger or
  // smaller. The whole "or" belongs to the other kinds.
  if (fKind == TPreviewKind::Svg ? lShown.scaled(lBox, Qt::KeepAspectRatio) != lShown : lGrewPastPicture || lShrank)
    fHostControl->RequestPictureAt(this);
}

// ---- TPdfPreviewHandler -----------------------------------------------------------------

TPdfPreviewHandler::~TPdfPreviewHandler()
{
  Unload();
}

bool TPdfPreviewHandler::LoadDocument(const Ref<IItemIdList>& pItemIdList, const TPreviewPdf& pPdf)
{
  TBasePreviewHandler::Load(pItemIdList);
  if (!pPdf.Document)
    return false;
  // The handler shares ownership, so the document lives at least as long as the view that shows
  // it.
  fPdfDoc = pPdf.Document;
  auto* lHost = static_cast<QWidget*>(fHostControl);
  fPdfView = new QPdfView(lHost);
  fPdfView->hide();
  fPdfView->setAccessibleName(ResStr("PDF preview"));
  fPdfView->setPageMode(QPdfView::PageMode::SinglePage);
  fPdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
  fPdfView->setDocument(fPdfDoc.get());
  FillHost(lHost, fPdfView);
  fPdfView->show();
  return true;
}

void TPdfPreviewHandler::Unload()
{
  if (fPdfView) {
    // The view lets go of the document and is deleted before fPdfDoc is released, so it does not
    // refer to a document that is gone.
    fPdfView->setDocument(nullptr);
    delete fPdfView.data();
  }
  fPdfDoc.reset();
}

int TPdfPreviewHandler::Pages() const
{
  return fPdfDoc ? fPdfDoc->pageCount() : 0;
}

// ---- TImagePreviewHandler ---------------------------------------------------------------

TImagePreviewHandler::~TImagePreviewHandler()
{
  Unload();
}

// Returning true only means that loading was started. The outcome reaches the panel through
// HandleThumbnailProgress, with false when the thumbnail ended up empty.
bool TImagePreviewHandler::Load(const Ref<IItemIdList>& pItemIdList)
{
  TBasePreviewHandler::Load(pItemIdList);
  auto* lHost = static_cast<QWidget*>(fHostControl);
  fThumbnail = new TQivThumbnailImage([](const QString&) { return Ref<IItemIdList>(); }, lHost);
  fThumbnail->setEnabled(false);
  fThumbnail->hide();
  fThumbnail->SetIconInstead(fHostControl->ShowIcons);
  fThumbnail->SetCenterVertically(fHostControl->CenterVertically);
  TQivFilePreview* lHostPanel = fHostControl;
  QPointer<TQivThumbnailImage> lThumbnail = fThumbnail;
  // The thumbnail is also the context object, so the connection ends with it. It is made before
  // ChangeFile, so that no progress is missed.
  QObject::connect(fThumbnail.data(), &TQivThumbnailImage::Progress, fThumbnail.data(),
                   [lHostPanel, lThumbnail](TQivThumbnailImage::TStage pStage, int) {
                     if (pStage == TQivThumbnailImage::psEnding && lThumbnail)
                       lHostPanel->HandleThumbnailProgress(!lThumbnail->IsEmpty());
                   });
  FillHost(lHost, fThumbnail);
  fThumbnail->setEnabled(true);
  fThumbnail->show();
  fThumbnail->ChangeFile(nullptr, pItemIdList);
  return true;
}

void TImagePreviewHandler::Unload()
{
  if (fThumbnail) {
    fThumbnail->Clear();
    fThumbnail->hide();
    delete fThumbnail.data();
  }
}

// ---- TCustomPreviewHandlerAdapter -------------------------------------------------------

bool TCustomPreviewHandlerAdapter::Load(const Ref<IItemIdList>& pItemIdList)
{
  // Without a custom handler this answers false; without an item the handler gets an empty path.
  // The base Load is not called, so fItemIdList is not set here.
  return fCustomPreviewHandler && fCustomPreviewHandler->Load(static_cast<QWidget*>(fHostControl),
                                                              pItemIdList ? pItemIdList->DisplayPath() : QString());
}

void TCustomPreviewHandlerAdapter::Unload()
{
  if (fCustomPreviewHandler)
    fCustomPreviewHandler->Unload();
}

void TCustomPreviewHandlerAdapter::Resize()
{
  if (fCustomPreviewHandler)
    fCustomPreviewHandler->Resize();
}
