/*
 * Keeps a row of caption and value labels in step with a list of column pairs and places them by
 * hand, without a QLayout. ShowPairs matches labels to pairs by column, reuses or creates them and
 * then calls ArrangeControls, which also runs after a resize, a change of wrapping or a new root
 * image. ArrangeControls reads size hints and the image's hidden flag, so texts and visibility
 * must be set before it runs. The view class passes calls on for as long as the panel exists.
 */
#include "gui/foundation/Qiv.UI.OverviewPanel.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QStyle>

namespace {

// Room around and between the panel's labels.
constexpr int cOverviewMargin = 4;
constexpr int cOverviewSpacing = 4;

} // namespace

TQivOverviewPanel::TQivOverviewPanel(QWidget* pParent)
    : QWidget(pParent)
{
  setAccessibleName(ResStr("Overview"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  fImage = new QLabel(this);
  fImage->setAccessibleName(ResStr("Scan root"));
  fImage->hide();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TQivOverviewPanel::SetAutoWrap(bool pValue)
{
  if (fAutoWrap == pValue)
    return;
  fAutoWrap = pValue;
  ArrangeControls();
}

QLabel* TQivOverviewPanel::CreateText(const QString& pText, bool pBold)
{
  auto* lLabel = new QLabel(pText, this);
  QFont lFont = font();
  lFont.setBold(pBold);
  lLabel->setFont(lFont);
  // Texts appear letter for letter, so a value such as "<b>" is not taken for markup.
  lLabel->setTextFormat(Qt::PlainText);
  lLabel->setForegroundRole(QPalette::WindowText);
  // A child created after its parent was shown stays hidden until it is shown itself.
  lLabel->show();
  return lLabel;
}

void TQivOverviewPanel::ClearPairs()
{
  for (const TPairLabels& lPair : std::as_const(fPairs)) {
    delete lPair.Caption;
    delete lPair.Value;
  }
  fPairs.clear();
}

// Lookups go to the old fPairs while the new list grows in lKept, so fPairs must stay as it is
// until the unused labels are deleted. A rebuild empties fPairs first, so no lookup succeeds and
// all labels are made anew. Labels are found by column alone, so a column is expected once in
// pPairs.
void TQivOverviewPanel::ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild)
{
  if (pRebuild)
    ClearPairs();
  QList<TPairLabels> lKept;
  for (const TOverviewPair& lPair : pPairs) {
    TPairLabels lLabels{lPair.Column, CaptionLabel(lPair.Column), ValueLabel(lPair.Column)};
    if (lLabels.Caption) {
      lLabels.Caption->setText(lPair.Caption);
      lLabels.Value->setText(lPair.Value);
    } else {
      lLabels.Caption = CreateText(lPair.Caption, true);
      lLabels.Value = CreateText(lPair.Value, false);
    }
    lKept.append(lLabels);
  }
  // Pairs of columns no longer shown go.
  for (const TPairLabels& lOld : std::as_const(fPairs)) {
    // A reused pair carries its label pointers over, so comparing the captions tells whether the
    // old labels are still in use.
    const bool lStays = std::any_of(lKept.cbegin(), lKept.cend(),
                                    [&lOld](const TPairLabels& lNew) { return lNew.Caption == lOld.Caption; });
    if (!lStays) {
      delete lOld.Caption;
      delete lOld.Value;
    }
  }
  fPairs = lKept;
  // Must come before the arranging, which gives the image a place only if it is not hidden.
  fImage->setVisible(!fPairs.isEmpty() && !fImage->pixmap().isNull());
  ArrangeControls();
}

void TQivOverviewPanel::ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder)
{
  if (!pTopFolder) {
    fImage->clear();
    fImage->hide();
    return;
  }
  // The icon is as high as a line of text, to fit beside the labels.
  const int lSize = fontMetrics().height();
  fImage->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(lSize, lSize));
  fImage->setToolTip(pTopFolder->GetFullPath());
  fImage->setVisible(!fPairs.isEmpty());
  ArrangeControls();
}

QLabel* TQivOverviewPanel::CaptionLabel(const TShellColumnId& pColumn) const
{
  for (const TPairLabels& lPair : fPairs)
    if (lPair.Column == pColumn)
      return lPair.Caption;
  return nullptr;
}

QLabel* TQivOverviewPanel::ValueLabel(const TShellColumnId& pColumn) const
{
  for (const TPairLabels& lPair : fPairs)
    if (lPair.Column == pColumn)
      return lPair.Value;
  return nullptr;
}

void TQivOverviewPanel::ArrangeControls()
{
  // Setting the fixed height below can cause a resize event that leads back here; the nested call
  // returns at once.
  if (fResizing)
    return;
  fResizing = true;
  QList<QLabel*> lControls;
  if (!fImage->isHidden())
    lControls.append(fImage);
  for (const TPairLabels& lPair : std::as_const(fPairs))
    lControls << lPair.Caption << lPair.Value;
  // The sum agrees with the test in the placing loop: labels of 40 and 60 need 4 + 44 + 64 = 112,
  // so both fit from a width of 112 on.
  int lTotal = cOverviewMargin;
  for (QLabel* lControl : std::as_const(lControls))
    lTotal += lControl->sizeHint().width() + cOverviewSpacing;
  const bool lAllFit = fAutoWrap || lTotal <= width();
  if (lAllFit) {
    delete fEllipsis;
    fEllipsis = nullptr;
  } else if (!fEllipsis)
    fEllipsis = CreateText(QStringLiteral("..."), false);
  // Room that each placed label must leave free. With "..." 10 wide the reserve is 14: in a panel
  // of 100, a label of 40 ends at 44 and 44 + 14 is within 96, but a next one of 60 would end at
  // 108 and is hidden, so "..." goes to x 48.
  const int lReserve = fEllipsis ? fEllipsis->sizeHint().width() + cOverviewSpacing : 0;

  int lX = cOverviewMargin;
  int lY = cOverviewMargin;
  int lRowHeight = 0;
  bool lFull = false;
  for (QLabel* lControl : std::as_const(lControls)) {
    const QSize lSize = lControl->sizeHint();
    // A label at the start of a row stays there even when it is wider than the panel; moving it
    // down would only leave an empty row.
    if (fAutoWrap && lX > cOverviewMargin && lX + lSize.width() > width() - cOverviewMargin) {
      lX = cOverviewMargin;
      lY += lRowHeight + cOverviewSpacing;
      lRowHeight = 0;
    }
    // The image is exempt because its hidden flag decides whether it takes part at all: hidden
    // here, it would be left out of later layouts. Pair labels come from fPairs and are tried
    // again each time. lFull keeps a narrow label from slipping in after a wider one was hidden.
    if (!fAutoWrap && (lFull || lX + lSize.width() + lReserve > width() - cOverviewMargin) && lControl != fImage) {
      lFull = true; // the rest stays behind the ellipsis
      lControl->hide();
      continue;
    }
    lControl->setGeometry(lX, lY, lSize.width(), lSize.height());
    lControl->show();
    lX += lSize.width() + cOverviewSpacing;
    lRowHeight = std::max(lRowHeight, lSize.height());
  }
  if (fEllipsis) {
    const QSize lSize = fEllipsis->sizeHint();
    fEllipsis->setGeometry(lX, lY, lSize.width(), lSize.height());
    fEllipsis->show();
    lRowHeight = std::max(lRowHeight, lSize.height());
  }
  const int lHeight = fPairs.isEmpty() ? 0 : lY + lRowHeight + cOverviewMargin;
  if (lHeight != fHeight) {
    fHeight = lHeight;
    setFixedHeight(lHeight);
  }
  fResizing = false;
}

QSize TQivOverviewPanel::sizeHint() const
{
  return QSize(QWidget::sizeHint().width(), fHeight);
}

void TQivOverviewPanel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  ArrangeControls();
}

// ---- TQivOverviewPanelView --------------------------------------------------------------------

TQivOverviewPanelView::TQivOverviewPanelView(TQivOverviewPanel* pPanel)
    : fPanel(pPanel)
{
}

// Reads the panel's own hidden flag, so a panel inside a window that is not on screen yet still
// counts as visible.
bool TQivOverviewPanelView::IsPanelVisible()
{
  return fPanel && !fPanel->isHidden();
}

void TQivOverviewPanelView::ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild)
{
  if (fPanel)
    fPanel->ShowPairs(pPairs, pRebuild);
}

void TQivOverviewPanelView::SetHint(const QString& pHint)
{
  if (fPanel)
    fPanel->setToolTip(pHint);
}

void TQivOverviewPanelView::ShowRootImage(const Ref<IHierarchicalElement>& pTopFolder)
{
  if (fPanel)
    fPanel->ShowRootImage(pTopFolder);
}
