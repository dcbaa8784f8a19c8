/*
 * Shows a rendered document page by page and lets the user zoom, delete pages, go to a page and
 * print. The dialog's commands go to a presenter, which works on TPreviewPaper through the
 * IPrintPreviewView interface; the paper keeps each page as a recorded picture and replays it on
 * the large preview and on the thumbnails. Page moves come back through PageChanged, which
 * rewrites the page edit and the count and enables or disables the actions. Showing the dialog
 * renders the pages, so the preview handler has to be set before that. The window reaches its
 * users as an IQivPrintPreviewWindow from the global container.
 */
#include "gui/printpreview/Qiv.UI.PrintPreview.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "reports/drawn/Qiv.PrintUtils.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPicture>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The paper of the window: the pages as pictures, replayed on QPrintPreviewWidget's printer
// and drawn small into the thumbnail list. Pages count from 1.
class TPreviewPaper : public TInterfacedObject, public virtual IPrintPreviewView
{
public:
  // The three pointers are borrowed. pPrinter has to be the printer pPaper was made with, because
  // page sizes are read from it while the widget lays out its preview by it.
  TPreviewPaper(QPrintPreviewWidget* pPaper, QPrinter* pPrinter, QListWidget* pThumbnails)
      : fPaper(pPaper)
      , fPrinter(pPrinter)
      , fThumbnails(pThumbnails)
  {
    // updatePreview raises this signal, so each Refresh ends up in Replay. Replay draws from
    // fPages as they are at that moment.
    QObject::connect(fPaper, &QPrintPreviewWidget::paintRequested, fPaper,
                     [this](QPrinter* pTarget) { Replay(*pTarget); });
  }

  int PageCount() override { return static_cast<int>(fPages.size()); }
  // The empty case comes first because std::clamp needs its lower bound not to exceed the upper
  // one, which 1 and a count of 0 would break. A result of 0 therefore means that there are no
  // pages.
  int CurrentPage() override { return fPages.empty() ? 0 : std::clamp(fPaper->currentPage(), 1, PageCount()); }
  void SetCurrentPage(int pPage) override
  {
    // The paper moves before the list. Selecting the row raises currentRowChanged at once, and its
    // handler compares the row with CurrentPage; with the paper already there, it does not
    // navigate a second time.
    fPaper->setCurrentPage(pPage);
    if (fThumbnails->currentRow() != pPage - 1)
      fThumbnails->setCurrentRow(pPage - 1);
    Changed();
  }
  int Zoom() override { return static_cast<int>(std::lround(fPaper->zoomFactor() * 100)); }
  void SetZoom(int pPercent) override
  {
    // Percent becomes a factor after clamping: with the initial limits 1 and 1000, a request for
    // 1003 gives 1000 and the factor 10.0.
    fPaper->setZoomFactor(std::clamp(pPercent, fMinZoom, fMaxZoom) / 100.0);
    Changed();
  }
  void ZoomToFitPage() override
  {
    fPaper->fitInView();
    Changed();
  }
  void SetZoomLimits(int pMinimum, int pMaximum) override
  {
    fMinZoom = pMinimum;
    fMaxZoom = pMaximum;
  }
  int MinZoom() override { return fMinZoom; }
  int MaxZoom() override { return fMaxZoom; }
  // Between BeginDoc and EndDoc Clear leaves the widgets alone, so a new rendering shows up once,
  // at EndDoc, and not first as an empty document.
  void BeginDoc() override { fDrawing = true; }
  void EndDoc() override
  {
    // Destroying the painter ends the recording of the last page. This has to come before Refresh,
    // which plays the pictures back.
    fPainter.reset();
    fDrawing = false;
    Refresh(1);
  }
  void Clear() override
  {
    // The painter goes before the pictures, since it still draws on the last of them and a paint
    // device must outlive its active painter.
    fPainter.reset();
    fPages.clear();
    if (!fDrawing)
      Refresh(1);
  }
  // Starts the next page and returns the painter recording it. The painter belongs to the paper
  // and is valid only until the next NewPage, Clear or EndDoc, so callers must not keep or delete
  // it.
  QPainter* NewPage() override
  {
    fPainter.reset();
    fPages.push_back(std::make_unique<QPicture>());
    fPainter = std::make_unique<QPainter>(fPages.back().get());
    return fPainter.get();
  }
  // Null while no page is being recorded, that is before the first NewPage and after Clear or
  // EndDoc.
  QPainter* Canvas() override { return fPainter.get(); }
  // Pages count from 1 here and -1 stands for the current page. Any other index out of range is
  // ignored, and so is -1 without pages, as CurrentPage is then 0.
  void DeletePage(int pIndex) override
  {
    const int lPage = pIndex == -1 ? CurrentPage() : pIndex;
    if (lPage < 1 || lPage > PageCount())
      return;
    fPages.erase(fPages.begin() + (lPage - 1));
    // The page that moved up takes the place of the deleted one. Deleting page 3 of 3 shows page
    // 2; deleting the only page gives 0, for which Refresh selects nothing.
    Refresh(std::min(lPage, PageCount()));
  }
  void RepaintPaper() override { fPaper->update(); }
  // The preview's paper is the process-wide printer's (a missing printer leaves its
  // default paper, which is what a print to a PDF file gets).
  void UsePrinterPaperSettings() override { fPrinter->setPageLayout(TPrinterHelper::Printer().pageLayout()); }
  // The size of the whole paper, margins included, in hundredths of a millimetre: A4 upright, 210
  // x 297 mm, gives 21000 x 29700.
  QSize PageExtent() override
  {
    const QSizeF lSize = fPrinter->pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSize(static_cast<int>(std::lround(lSize.width() * 100)),
                 static_cast<int>(std::lround(lSize.height() * 100)));
  }
  bool ThumbnailsVisible() override { return fThumbnailsShown; }
  void SetThumbnailsVisible(bool pValue) override
  {
    fThumbnailsShown = pValue;
    fThumbnails->setVisible(pValue);
  }
  void SetChangeHandler(std::function<void()> pHandler) override { fChanged = std::move(pHandler); }

private:
  void Changed()
  {
    if (fChanged)
      fChanged();
  }
  // The picture of a page on pPainter's device, the paper's corner at the origin.
  void Play(QPainter& pPainter, const QPicture& pPage, double pDpiX, double pDpiY) const
  {
    // Replay uses one painter for all pages, so the scale has to be undone after each; otherwise
    // it would multiply from page to page.
    pPainter.save();
    // The picture's coordinates are in its own dots per inch. A picture recorded at 96 dpi and
    // played at 192 dpi is scaled by 2, which keeps its size on paper.
    pPainter.scale(pDpiX / pPage.logicalDpiX(), pDpiY / pPage.logicalDpiY());
    pPainter.drawPicture(0, 0, pPage);
    pPainter.restore();
  }
  void Replay(QPrinter& pTarget)
  {
    // Puts the origin at the corner of the paper instead of the printable area, matching pictures
    // that are laid out for the whole sheet.
    pTarget.setFullPage(true);
    QPainter lPainter(&pTarget);
    for (size_t i = 0; i < fPages.size(); ++i) {
      // Starting the painter has already opened the first page, so three pictures need only two
      // newPage calls.
      if (i > 0)
        pTarget.newPage();
      Play(lPainter, *fPages[i], pTarget.logicalDpiX(), pTarget.logicalDpiY());
    }
  }
  // The paper and the thumbnails shown again, at pPage.
  void Refresh(int pPage)
  {
    // The widget has to rebuild its pages first: it ignores setCurrentPage for a page number it
    // does not have yet.
    fPaper->updatePreview();
    const QSizeF lPaper = fPrinter->pageLayout().fullRect(QPageLayout::Inch).size();
    // The width is fixed and the height follows the paper's proportions: Letter, 8.5 x 11 inches,
    // gives 96 x 124 pixels.
    const QSize lThumb(cThumbnailWidth, static_cast<int>(cThumbnailWidth * lPaper.height() / lPaper.width()));
    fThumbnails->clear();
    for (size_t i = 0; i < fPages.size(); ++i) {
      QImage lImage(lThumb, QImage::Format_RGB32);
      // A new QImage has undefined content, and the pictures need not paint a background of their
      // own.
      lImage.fill(Qt::white);
      {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter lPainter(&lImage);
        lPainter.setRenderHint(QPainter::Antialiasing);
        // Pixels per inch of paper serve as the resolution here. For Letter that is 96 / 8.5,
        // about 11.3, so a picture recorded at 96 dpi shrinks to about 0.12 of its size.
        Play(lPainter, *fPages[i], lThumb.width() / lPaper.width(), lThumb.height() / lPaper.height());
      }
      auto* lItem = new QListWidgetItem(QIcon(QPixmap::fromImage(lImage)), QString::number(i + 1));
      lItem->setData(Qt::AccessibleTextRole, ResStr("Page %1").arg(i + 1));
      fThumbnails->addItem(lItem);
    }
    // Skipped for an empty document. Otherwise the paper again moves before the list, for the same
    // reason as in SetCurrentPage.
    if (pPage >= 1 && pPage <= PageCount()) {
      fPaper->setCurrentPage(pPage);
      fThumbnails->setCurrentRow(pPage - 1);
    }
    Changed();
  }

  static constexpr int cThumbnailWidth = 96;

  QPrintPreviewWidget* fPaper;
  QPrinter* fPrinter;
  QListWidget* fThumbnails;
  // Held by pointer so that a picture keeps its address when the vector grows; fPainter refers to
  // the last one while it records.
  std::vector<std::unique_ptr<QPicture>> fPages;
  // Declared after fPages so that it is destroyed before them, while the picture it draws on still
  // exists.
  std::unique_ptr<QPainter> fPainter;
  std::function<void()> fChanged;
  int fMinZoom = 1;
  int fMaxZoom = 1000;
  bool fDrawing = false;
  bool fThumbnailsShown = true;
};

namespace {

// The thumbnail list: Delete deletes the current page.
class TThumbnailList : public QListWidget
{
public:
  using QListWidget::QListWidget;
  // Called instead of the list's own handling of the Delete key. While it is empty, the key goes
  // to QListWidget like the others.
  std::function<void()> OnDelete;

protected:
  void keyPressEvent(QKeyEvent* pEvent) override
  {
    if (pEvent->key() == Qt::Key_Delete && OnDelete) {
      OnDelete();
      return;
    }
    QListWidget::keyPressEvent(pEvent);
  }
};

} // namespace

TQIVPrintPreview::TQIVPrintPreview(QWidget* pParent)
    : QDialog(pParent)
{
  setObjectName(QStringLiteral("QIVPrintPreview"));
  setWindowTitle(ResStr("Print Preview"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);

  fToolBar = new QToolBar(this);
  fToolBar->setObjectName(QStringLiteral("ToolBar1"));
  fToolBar->setAccessibleName(ResStr("Print preview commands"));
  fToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lLayout->addWidget(fToolBar);
  // AddAction puts its action on whatever bar fToolBar points to. The member is switched to the
  // navigation bar further down, and this constant brings it back afterwards.
  QToolBar* const lCommands = fToolBar;

  auto* lSplitter = new QSplitter(Qt::Horizontal, this);
  lSplitter->setObjectName(QStringLiteral("Splitter"));
  auto* lThumbnails = new TThumbnailList(lSplitter);
  fThumbnails = lThumbnails;
  fThumbnails->setObjectName(QStringLiteral("ThumbnailPreview"));
  fThumbnails->setAccessibleName(ResStr("Thumbnails"));
  fThumbnails->setViewMode(QListView::IconMode);
  fThumbnails->setFlow(QListView::TopToBottom);
  fThumbnails->setWrapping(false);
  fThumbnails->setMovement(QListView::Static);
  fThumbnails->setIconSize(QSize(96, 136));
  fThumbnails->setFixedWidth(140);
  auto* lPrinter = new QPrinter(QPrinter::ScreenResolution);
  fPaper = new QPrintPreviewWidget(lPrinter, lSplitter);
  // The widget does not own the printer it is given.
  connect(fPaper, &QObject::destroyed, fPaper, [lPrinter] { delete lPrinter; });
  fPaper->setObjectName(QStringLiteral("PrintPreview"));
  fPaper->setAccessibleName(ResStr("Page"));
  fPaper->setViewMode(QPrintPreviewWidget::SinglePageView);
  lSplitter->addWidget(fThumbnails);
  lSplitter->addWidget(fPaper);
  // Index 1 is the paper, which takes the extra width when the window grows.
  lSplitter->setStretchFactor(1, 1);
  lLayout->addWidget(lSplitter, 1);

  fStatusBar = new QStatusBar(this);
  fStatusBar->setObjectName(QStringLiteral("StatusBar1"));
  fStatusBar->setAccessibleName(ResStr("Status"));
  lLayout->addWidget(fStatusBar);

  AddAction("PrintAction", ResStr("Print document"), ResStr("Print the document"), QKeySequence::Print,
            &TQIVPrintPreview::PrintDocument);
  AddAction("PageSetupAction", ResStr("Page Setup"), ResStr("Opens the page setup"), {}, &TQIVPrintPreview::PageSetup);
  fToolBar->addSeparator();
  AddAction("ZoomInAction", ResStr("Zoom In"), ResStr("Zoom in"), QKeySequence::ZoomIn, &TQIVPrintPreview::ZoomIn);
  AddAction("ZoomOutAction", ResStr("Zoom Out"), ResStr("Zoom out"), QKeySequence::ZoomOut, &TQIVPrintPreview::ZoomOut);
  AddAction("Zoom100Action", ResStr("Zoom to 100%"), ResStr("Zoom page to 100%"), {}, &TQIVPrintPreview::Zoom100);
  AddAction("ShowThumbnailsAction", ResStr("Show Thumbnails"), ResStr("Display a panel with thumbnails"), {},
            &TQIVPrintPreview::ShowThumbnails)
      ->setCheckable(true);
  // setChecked raises toggled but not triggered, so ShowThumbnails does not run here, where fView
  // does not exist yet.
  Action(QStringLiteral("ShowThumbnailsAction"))->setChecked(true);
  // The caller's command (SetCustomAction) after its separator; both hidden until there is one.
  fSeparatorAction = fToolBar->addSeparator();
  fSeparatorAction->setObjectName(QStringLiteral("SeparatorAction"));
  fSeparatorAction->setVisible(false);
  fCustomAction = new QAction(this);
  fCustomAction->setObjectName(QStringLiteral("CustomAction"));
  fCustomAction->setVisible(false);
  connect(fCustomAction, &QAction::triggered, this, [this] {
    if (fCustomHandler)
      fCustomHandler();
  });
  connect(fCustomAction, &QAction::hovered, this, [this] { fStatusBar->showMessage(fCustomAction->statusTip()); });
  fToolBar->addAction(fCustomAction);
  addAction(fCustomAction);
  // These two are not made by AddAction, so they are entered by hand for Action to find them by
  // name.
  fActions << fSeparatorAction << fCustomAction;
  fCustomButton = fToolBar->widgetForAction(fCustomAction);
  if (fCustomButton) {
    fCustomButton->setObjectName(QStringLiteral("CustomToolButton"));
    // Named also while hidden: assistive programs list hidden buttons too.
    fCustomButton->setAccessibleName(ResStr("Custom command"));
  }
  fToolBar->addSeparator();
  AddAction("RemovePageAction", ResStr("Delete this page"), ResStr("Delete the current page"), {},
            &TQIVPrintPreview::RemovePage);
  AddAction("ResetAction", ResStr("Reset Preview"),
            ResStr("Reset preview. This restores all pages that have been deleted"), {}, &TQIVPrintPreview::Reset);

  // The navigation below the commands: previous page, the page edit with the count, next page.
  auto* lNavigationBar = new QToolBar(this);
  lNavigationBar->setObjectName(QStringLiteral("NavigationBar"));
  lNavigationBar->setAccessibleName(ResStr("Page navigation"));
  lNavigationBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lLayout->insertWidget(1, lNavigationBar);
  // From here to the reset below, AddAction fills the navigation bar.
  fToolBar = lNavigationBar;
  AddAction("PreviousPageAction", ResStr("P&revious Page"), ResStr("Show previous page"), QKeySequence(Qt::Key_PageUp),
            &TQIVPrintPreview::PreviousPage);
  auto* lNavigation = new QWidget(fToolBar);
  lNavigation->setObjectName(QStringLiteral("NavigationPanel"));
  auto* lNavigationLayout = new QHBoxLayout(lNavigation);
  lNavigationLayout->setContentsMargins(6, 0, 6, 0);
  lNavigation->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  auto* lPageLabel = new QLabel(ResStr("Pa&ge:"), lNavigation);
  fPageEdit = new QLineEdit(lNavigation);
  fPageEdit->setObjectName(QStringLiteral("CurrentPageEdit"));
  fPageEdit->setAccessibleName(ResStr("Current page"));
  // Room for about six digits; this limits the width on screen, not what can be typed.
  fPageEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  lPageLabel->setBuddy(fPageEdit);
  fTotalLabel = new QLabel(lNavigation);
  fTotalLabel->setObjectName(QStringLiteral("TotalPagesLabel"));
  fTotalLabel->setAccessibleName(ResStr("Page count"));
  lNavigationLayout->addWidget(lPageLabel);
  lNavigationLayout->addWidget(fPageEdit);
  lNavigationLayout->addWidget(fTotalLabel);
  fToolBar->addWidget(lNavigation);
  AddAction("NextPageAction", ResStr("&Next page"), ResStr("Show next page"), QKeySequence(Qt::Key_PageDown),
            &TQIVPrintPreview::NextPage);
  fToolBar = lCommands;
  // A bar's overflow button shows only an arrow: screen readers get its name from here.
  for (QToolBar* lBar : {lCommands, lNavigationBar})
    if (auto* lMore = lBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      lMore->setAccessibleName(ResStr("More commands"));
  connect(fPageEdit, &QLineEdit::returnPressed, this, &TQIVPrintPreview::GoToTypedPage);

  // The paper needs the finished widgets and the presenter needs the paper. UpdateActions asks
  // both, which is why it is called only at the end.
  fView = Make<TPreviewPaper>(fPaper, lPrinter, fThumbnails);
  fPresenter = Make<TPrintPreviewPresenter>(Ref<IPrintPreviewView>(fView),
                                            [this](const TPageInfo& pInfo) { PageChanged(pInfo); });
  lThumbnails->OnDelete = [this] { RemovePage(); };
  // Row -1 means no current row, as when Refresh empties the list, and is ignored. Row 2 is page
  // 3; if the paper already shows that page, the change came from the paper and must not navigate
  // again.
  connect(fThumbnails, &QListWidget::currentRowChanged, this, [this](int pRow) {
    if (pRow >= 0 && pRow + 1 != fView->CurrentPage())
      fPresenter->Navigate(pRow + 1);
  });
  // Scrolling the paper moves its current page.
  connect(fPaper, &QPrintPreviewWidget::previewChanged, this, [this] {
    PageChanged(TPageInfo{fView->CurrentPage(), fView->PageCount()});
  });
  setTabOrder(fThumbnails, fPaper);
  resize(900, 700);
  UpdateActions();
}

TQIVPrintPreview::~TQIVPrintPreview()
{
  // The presenter and the paper may outlive the widgets through their references.
  fPresenter->SetPreviewCallBack(nullptr);
  fPresenter->SetPrintCallBack(nullptr);
  fView->SetChangeHandler(nullptr);
}

// Makes a command, places it on the current fToolBar and enters it in fActions, where Action finds
// it by pName. An empty pKeys leaves it without a shortcut.
QAction* TQIVPrintPreview::AddAction(const char* pName, const QString& pCaption, const QString& pHint,
                                     QKeySequence pKeys, void (TQIVPrintPreview::*pExecute)())
{
  auto* lAction = new QAction(pCaption, this);
  lAction->setObjectName(QString::fromLatin1(pName));
  lAction->setToolTip(pHint);
  lAction->setStatusTip(pHint);
  if (!pKeys.isEmpty())
    lAction->setShortcut(pKeys);
  connect(lAction, &QAction::triggered, this, pExecute);
  // The hint of the command under the mouse goes to the status bar.
  connect(lAction, &QAction::hovered, this, [this, lAction] { fStatusBar->showMessage(lAction->statusTip()); });
  fToolBar->addAction(lAction);
  // The window holds the action too, so its shortcut does not depend on the bar being visible.
  addAction(lAction);
  fActions.append(lAction);
  return lAction;
}

// Shows the caller's command, or hides it together with its separator when pHandler is empty; the
// caption and hint are then cleared whatever was passed.
void TQIVPrintPreview::SetCustomAction(const QString& pCaption, const QString& pHint, std::function<void()> pHandler)
{
  fCustomHandler = std::move(pHandler);
  const bool lShown = bool(fCustomHandler);
  fCustomAction->setText(lShown ? pCaption : QString());
  fCustomAction->setToolTip(lShown ? pHint : QString());
  fCustomAction->setStatusTip(lShown ? pHint : QString());
  fCustomAction->setVisible(lShown);
  fSeparatorAction->setVisible(lShown);
  // The accessible name is the caption without its mnemonic marks, so "&Export" is announced as
  // "Export". A hidden button gets its neutral name back.
  if (fCustomButton)
    fCustomButton->setAccessibleName(lShown ? fCustomAction->text().remove(u'&') : ResStr("Custom command"));
}

void TQIVPrintPreview::SetPageSetupHandler(std::function<void()> pHandler)
{
  fPageSetupHandler = std::move(pHandler);
  // The page setup command is enabled by the presence of this handler, among other things, so its
  // state is worked out again.
  UpdateActions();
}

// Finds an action by object name, or returns nullptr. The callers here use the result unchecked,
// so an action's name must be changed at its creation and at each lookup together.
QAction* TQIVPrintPreview::Action(const QString& pName) const
{
  for (QAction* lAction : fActions)
    if (lAction->objectName() == pName)
      return lAction;
  return nullptr;
}

void TQIVPrintPreview::SetPreviewHandler(TPreviewCallBack pHandler)
{
  fPresenter->SetPreviewCallBack(std::move(pHandler));
}

void TQIVPrintPreview::SetPrintHandler(TPreviewCallBack pHandler)
{
  fPresenter->SetPrintCallBack(std::move(pHandler));
}

void TQIVPrintPreview::SetMapMode(int pMapMode)
{
  fPresenter->SetMapMode(pMapMode);
}

// Renders the document anew through the presenter. An Exception ends in an error dialog and does
// not reach the caller, and the actions are brought up to date in both cases.
void TQIVPrintPreview::UpdatePages()
{
  try {
    fPresenter->Update();
  } catch (const Exception& E) {
    TDialog::ShowError(E, QString(), false);
  }
  UpdateActions();
}

void TQIVPrintPreview::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored. Rendering on those would bring back pages the user has deleted.
  if (!pEvent->spontaneous())
    UpdatePages();
}

void TQIVPrintPreview::PageChanged(const TPageInfo& pInfo)
{
  // setText does not raise returnPressed, so writing the page number here does not lead back into
  // GoToTypedPage.
  fPageEdit->setText(QString::number(pInfo.Current));
  fTotalLabel->setText(QStringLiteral("/ %1").arg(pInfo.Total));
  UpdateActions();
}

void TQIVPrintPreview::UpdateActions()
{
  const int lZoom = fPresenter->GetZoom();
  const bool lPages = fView->PageCount() > 0;
  Action(QStringLiteral("NextPageAction"))->setEnabled(fPresenter->HasNext());
  Action(QStringLiteral("PreviousPageAction"))->setEnabled(fPresenter->HasPrevious());
  Action(QStringLiteral("ZoomInAction"))->setEnabled(lZoom < fPresenter->GetMaxZoom());
  // The comparisons are strict, so each zoom command goes off exactly at its limit.
  Action(QStringLiteral("ZoomOutAction"))->setEnabled(fPresenter->GetMinZoom() < lZoom);
  Action(QStringLiteral("RemovePageAction"))->setEnabled(lPages);
  Action(QStringLiteral("PrintAction"))->setEnabled(lPages);
  Action(QStringLiteral("PageSetupAction"))
      ->setEnabled(fPageSetupHandler || TQivGlobalContainer::IsRegistered<IOptionsUIProvider>());
  // Takes the check mark from the paper's state. As setChecked does not raise triggered, this does
  // not call ShowThumbnails again.
  Action(QStringLiteral("ShowThumbnailsAction"))->setChecked(fView->ThumbnailsVisible());
}

void TQIVPrintPreview::NextPage()
{
  fPresenter->Next();
}

void TQIVPrintPreview::PreviousPage()
{
  fPresenter->Previous();
}

void TQIVPrintPreview::RemovePage()
{
  // The Delete key in the thumbnail list calls this directly, past the enabled state of the
  // action, so the page count is tested here as well.
  if (fView->PageCount() > 0)
    fPresenter->DeletePage(-1);
}

void TQIVPrintPreview::PrintDocument()
{
  // Stays false when Print throws, so the dialog closes only after a print that reported success;
  // after a cancel or an error the preview remains open.
  bool lPrinted = false;
  try {
    lPrinted = fPresenter->Print(true);
  } catch (const EAbort&) {
    // cancelled, or no printer (the user has been told)
  } catch (const Exception& E) {
    TDialog::ShowError(E, QString(), false);
  }
  if (lPrinted)
    accept();
}

void TQIVPrintPreview::PageSetup()
{
  // The caller's handler replaces the options dialog entirely. The pages are not rendered again on
  // this path.
  if (fPageSetupHandler) {
    fPageSetupHandler();
    return;
  }
  // The enabled state of the action is only as recent as the last UpdateActions, so the provider
  // is resolved and tested again here.
  Ref<IOptionsUIProvider> lProvider;
  if (!TQivGlobalContainer::TryResolve(lProvider) || !lProvider)
    return;
  if (const Ref<IOptionsUI> lOptions = lProvider->GetOptionsUI()) {
    lOptions->ShowModal(IOptionsUI::cPrintingPage);
    UpdatePages(); // the margins and the orientation may have changed
  }
}

void TQIVPrintPreview::ZoomIn()
{
  // A step is five percentage points, not a factor: 100 goes to 105, then 110.
  fPresenter->SetZoom(fPresenter->GetZoom() + 5);
}

void TQIVPrintPreview::ZoomOut()
{
  fPresenter->SetZoom(fPresenter->GetZoom() - 5);
}

void TQIVPrintPreview::Zoom100()
{
  fPresenter->SetZoom(-1);
}

void TQIVPrintPreview::ShowThumbnails()
{
  // Qt flips a checkable action before it raises triggered, so isChecked is already the wanted
  // state.
  fView->SetThumbnailsVisible(Action(QStringLiteral("ShowThumbnailsAction"))->isChecked());
}

void TQIVPrintPreview::Reset()
{
  // Deleted pages return because the whole document is rendered again; no deleted page is kept
  // aside.
  UpdatePages();
}

void TQIVPrintPreview::GoToTypedPage()
{
  bool lNumber = false;
  const int lPage = fPageEdit->text().trimmed().toInt(&lNumber);
  // Blanks around the number are dropped. Text that is empty, not a number or too large for an int
  // goes to page 1; a number such as 7 is passed to the presenter even if there are only 3 pages.
  fPresenter->Navigate(lNumber ? lPage : 1);
  // Selects the text so that the next number typed replaces it.
  fPageEdit->selectAll();
}

namespace {

// The window as the preview export drives it, made when the export asks for it.
class TPrintPreviewWindow : public TInterfacedObject, public virtual IQivPrintPreviewWindow
{
public:
  TPrintPreviewWindow()
      : fWindow(std::make_unique<TQIVPrintPreview>(QApplication::activeWindow()))
  {
  }
  void SetPreviewHandler(TPreviewCallBack pHandler) override { fWindow->SetPreviewHandler(std::move(pHandler)); }
  void SetPrintHandler(TPreviewCallBack pHandler) override { fWindow->SetPrintHandler(std::move(pHandler)); }
  void SetMapMode(int pMapMode) override { fWindow->SetMapMode(pMapMode); }
  void SetCustomAction(const QString& pCaption, const QString& pHint, std::function<void()> pHandler) override
  {
    fWindow->SetCustomAction(pCaption, pHint, std::move(pHandler));
  }
  void SetPageSetupHandler(std::function<void()> pHandler) override
  {
    fWindow->SetPageSetupHandler(std::move(pHandler));
  }
  void UpdatePages() override { fWindow->UpdatePages(); }
  // Blocks until the dialog closes. exec shows the window, which renders the pages, so the
  // handlers and the map mode have to be set first. The dialog's result is dropped, and the window
  // itself lives on until this object goes.
  void ShowModal() override { fWindow->exec(); }

private:
  std::unique_ptr<TQIVPrintPreview> fWindow;
};

} // namespace

void RegisterPrintPreviewWindow()
{
  // Has to run before the preview export asks the container for a window.
  TQivGlobalContainer::RegisterType<IQivPrintPreviewWindow, TPrintPreviewWindow>();
}
