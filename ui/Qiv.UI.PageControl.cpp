/*
 * Tabs and cards in two forms: a tab widget whose tab row can show single captions in bold, and a
 * bordered stack of cards switched by separate buttons. The page control passes highlight calls to
 * its tab row, which keeps the flag in the tab's data and reads it again when measuring and
 * painting. In the card panel a button click changes the current card; the stack's change signal
 * then updates the check marks, repaints the border and reports the old and new card.
 */
#include "ui/Qiv.UI.PageControl.h"

#include "ui/Qiv.UI.Controls.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>

TQivTabBar::TQivTabBar(QWidget* pParent)
    : QTabBar(pParent)
{
}

bool TQivTabBar::IsTabHighlighted(int pIndex) const
{
  return tabData(pIndex).toBool();
}

void TQivTabBar::SetTabHighlighted(int pIndex, bool pHighlighted)
{
  // The flag takes the tab's data slot, so storing anything else there would change the highlight.
  // A tab without data reads as not highlighted.
  setTabData(pIndex, pHighlighted);
  // The bold caption needs its width: the tab row lays itself out again.
  setElideMode(elideMode());
  updateGeometry();
  update();
}

QFont TQivTabBar::CaptionFont(int pIndex) const
{
  QFont lFont = font();
  lFont.setBold(IsTabHighlighted(pIndex));
  return lFont;
}

QSize TQivTabBar::tabSizeHint(int pIndex) const
{
  // The base class measures with the normal font, so only the extra width of the bold caption is
  // added: 60 pixels normal and 66 bold widen the tab by 6.
  QSize lSize = QTabBar::tabSizeHint(pIndex);
  if (IsTabHighlighted(pIndex)) {
    const QString lText = tabText(pIndex);
    lSize.rwidth() +=
        QFontMetrics(CaptionFont(pIndex)).horizontalAdvance(lText) - fontMetrics().horizontalAdvance(lText);
  }
  return lSize;
}

void TQivTabBar::paintEvent(QPaintEvent*)
{
  QStylePainter lPainter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab lOption;
    initStyleOption(&lOption, i);
    lPainter.drawControl(QStyle::CE_TabBarTabShape, lOption);
    // Set for each tab, highlighted or not, because the painter keeps its last font and would
    // carry bold over to the next caption.
    lPainter.setFont(CaptionFont(i));
    lOption.fontMetrics = QFontMetrics(CaptionFont(i));
    lPainter.drawControl(QStyle::CE_TabBarTabLabel, lOption);
  }
}

TQivPageControl::TQivPageControl(QWidget* pParent)
    : QTabWidget(pParent)
    , fTabBar(new TQivTabBar(this))
{
  setTabBar(fTabBar);
  connect(this, &QTabWidget::currentChanged, this, &TQivPageControl::Changed);
}

void TQivPageControl::SetTextOrientation(TTextDirection pOrientation)
{
  fTextOrientation = pOrientation;
  update();
}

bool TQivPageControl::IsPageHighlighted(int pIndex) const
{
  return fTabBar->IsTabHighlighted(pIndex);
}

void TQivPageControl::SetPageHighlighted(int pIndex, bool pHighlighted)
{
  fTabBar->SetTabHighlighted(pIndex, pHighlighted);
}

QPixmap TQivPageControl::GetTabAsBitmap(int pWidth, int pHeight, bool pActive) const
{
  QPixmap lPixmap(pWidth, pHeight);
  lPixmap.fill(palette().color(QPalette::Window));
  QPainter lPainter(&lPixmap);
  QStyleOptionTab lOption;
  lOption.initFrom(this);
  lOption.rect = QRect(0, 0, pWidth, pHeight);
  lOption.shape = QTabBar::RoundedNorth;
  lOption.position = QStyleOptionTab::OnlyOneTab;
  lOption.state = pActive ? (lOption.state | QStyle::State_Selected) : (lOption.state & ~QStyle::State_Selected);
  style()->drawControl(QStyle::CE_TabBarTabShape, &lOption, &lPainter, this);
  return lPixmap;
}

TQivCardPanel::TQivCardPanel(QWidget* pParent)
    : QStackedWidget(pParent)
{
  setFrameShape(QFrame::NoFrame); // the panel draws its own border
  setContentsMargins(1, 1, 1, 1);
  connect(this, &QStackedWidget::currentChanged, this, &TQivCardPanel::OnCurrentChanged);
}

void TQivCardPanel::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  update();
}

void TQivCardPanel::AddTab(QAbstractButton* pTab, QWidget* pCard)
{
  pTab->setCheckable(true);
  pTab->setChecked(currentWidget() == pCard);
  fTabs.append({pTab, pCard});
  // The guarded pointer makes a click do nothing once the card is deleted.
  connect(pTab, &QAbstractButton::clicked, this, [this, lCard = QPointer<QWidget>(pCard)] {
    if (lCard)
      setCurrentWidget(lCard);
  });
}

QAbstractButton* TQivCardPanel::SelectedTab() const
{
  for (const auto& lTab : fTabs)
    if (lTab.first && lTab.first->isChecked())
      return lTab.first;
  return nullptr;
}

void TQivCardPanel::OnCurrentChanged(int pIndex)
{
  // The signal carries only the new index, so the card shown before comes from fShownCard, which
  // is replaced before CardChanged goes out. When the last card is removed the index is -1 and
  // lNext is nullptr.
  QWidget* lPrevious = fShownCard;
  QWidget* lNext = widget(pIndex);
  fShownCard = lNext;
  for (const auto& lTab : fTabs)
    if (lTab.first)
      lTab.first->setChecked(lTab.second == lNext);
  update();
  Q_EMIT CardChanged(lPrevious, lNext);
}

void TQivCardPanel::paintEvent(QPaintEvent* pEvent)
{
  QStackedWidget::paintEvent(pEvent);
  QPainter lPainter(this);
  lPainter.setPen(palette().color(QPalette::Mid));
  lPainter.setBrush(Qt::NoBrush);
  const QRect lBorder = rect().adjusted(0, 0, -1, -1);
  if (fStyle == TPanelStyle::Rounded) {
    lPainter.setRenderHint(QPainter::Antialiasing);
    const qreal lRadius = ScaleValue(this, 6) / 2.0;
    lPainter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), lRadius, lRadius);
    lPainter.setRenderHint(QPainter::Antialiasing, false);
  } else
    lPainter.drawRect(lBorder);
  // The selected tab opens into the card: no border line under it.
  if (const QAbstractButton* lTab = SelectedTab(); lTab && lTab->isVisible()) {
    // The button may have another parent, hence the way through global coordinates. The line's end
    // is inclusive: a tab 80 wide at x 10 clears 10 to 89.
    const QPoint lLeft = mapFromGlobal(lTab->mapToGlobal(QPoint(0, 0)));
    lPainter.setPen(palette().color(backgroundRole()));
    lPainter.drawLine(lLeft.x(), 0, lLeft.x() + lTab->width() - 1, 0);
  }
}
