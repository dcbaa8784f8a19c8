/*
 * Draws tabs with a bold caption where they are highlighted, and ties a stack of cards to tab
 * buttons that live in another widget. The highlight is kept in the tab bar's tab data, from which
 * both the size and the painting of a tab take their font. In the card panel a click only switches
 * the stack; the stack's currentChanged then sets the checked buttons, repaints the border and
 * emits CardChanged, so a switch made by code takes the same path. Accessible interfaces for the
 * buttons and their row come from a factory that their constructors register.
 */
#include "gui/foundation/Qiv.UI.PageControl.h"

#include "gui/foundation/Qiv.UI.Controls.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <mutex>

TQivTabBar::TQivTabBar(QWidget* pParent)
    : QTabBar(pParent)
{
}

// The flag occupies the tab's data, so that slot is not free for other uses. A tab without data,
// or an index out of range, gives false.
bool TQivTabBar::IsTabHighlighted(int pIndex) const
{
  return tabData(pIndex).toBool();
}

void TQivTabBar::SetTabHighlighted(int pIndex, bool pHighlighted)
{
  setTabData(pIndex, pHighlighted);
  // The bold caption needs its width: the tab row lays itself out again.
  setElideMode(elideMode());
  updateGeometry();
  update();
}

// Measuring and painting both take the font from here; if they differed, bold captions would be
// cut off or shortened.
QFont TQivTabBar::CaptionFont(int pIndex) const
{
  QFont lFont = font();
  lFont.setBold(IsTabHighlighted(pIndex));
  return lFont;
}

QSize TQivTabBar::tabSizeHint(int pIndex) const
{
  // The base class measures with the normal font, so only the extra width of bold is added: a
  // caption of 60 that is 66 wide in bold widens the tab by 6.
  QSize lSize = QTabBar::tabSizeHint(pIndex);
  if (IsTabHighlighted(pIndex)) {
    const QString lText = tabText(pIndex);
    lSize.rwidth() +=
        QFontMetrics(CaptionFont(pIndex)).horizontalAdvance(lText) - fontMetrics().horizontalAdvance(lText);
  }
  return lSize;
}

// Replaces QTabBar's own painting, which uses one font for all tabs.
void TQivTabBar::paintEvent(QPaintEvent*)
{
  QStylePainter lPainter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab lOption;
    initStyleOption(&lOption, i);
    lPainter.drawControl(QStyle::CE_TabBarTabShape, lOption);
    lPainter.setFont(CaptionFont(i));
    // The style draws with the painter's font but may measure with the option's metrics, so both
    // are set.
    lOption.fontMetrics = QFontMetrics(CaptionFont(i));
    lPainter.drawControl(QStyle::CE_TabBarTabLabel, lOption);
  }
}

TQivPageControl::TQivPageControl(QWidget* pParent)
    : QTabWidget(pParent)
    , fTabBar(new TQivTabBar(this))
{
  // Has to happen before the first page is added, as QTabWidget requires.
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
  // A new pixmap has undefined content, and the tab shape need not cover its corners.
  lPixmap.fill(palette().color(QPalette::Window));
  QPainter lPainter(&lPixmap);
  QStyleOptionTab lOption;
  lOption.initFrom(this);
  lOption.rect = QRect(0, 0, pWidth, pHeight);
  lOption.shape = QTabBar::RoundedNorth;
  lOption.position = QStyleOptionTab::OnlyOneTab;
  // The selected flag is set or cleared explicitly, so the picture depends on pActive alone. Only
  // the shape is drawn, no caption.
  lOption.state = pActive ? (lOption.state | QStyle::State_Selected) : (lOption.state & ~QStyle::State_Selected);
  style()->drawControl(QStyle::CE_TabBarTabShape, &lOption, &lPainter, this);
  return lPixmap;
}

namespace {

// A card's tab: named by its caption without the mnemonic mark, selected while checked.
class TCardTabAccessible : public QAccessibleWidget
{
public:
  explicit TCardTabAccessible(TQivCardTabButton* pButton)
      : QAccessibleWidget(pButton, QAccessible::PageTab)
  {
    // Objects connected to this signal are reported as controlled by the button.
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }

  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }

  QString text(QAccessible::Text pText) const override
  {
    const QString lText = QAccessibleWidget::text(pText);
    // An accessible name set on the button wins; the caption is the fallback for an empty name.
    if (pText != QAccessible::Name || !lText.isEmpty())
      return lText;
    // Drops a mark and keeps the character after it: "&Files" becomes "Files" and "A && B" becomes
    // "A & B".
    static const QRegularExpression sMnemonic(QStringLiteral("&(.)"));
    return Button()->text().replace(sMnemonic, QStringLiteral("\\1"));
  }
  QAccessible::State state() const override
  {
    QAccessible::State lState = QAccessibleWidget::state();
    lState.selectable = true;
    lState.selected = Button()->isChecked();
    return lState;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& pAction) override
  {
    // A real click, so the clicked signal that AddTab listens to is sent.
    if (pAction == pressAction())
      Button()->click();
    else
      QAccessibleWidget::doAction(pAction);
  }
};

QAccessibleInterface* CardTabAccessibleFactory(const QString&, QObject* pObject)
{
  if (auto* lButton = qobject_cast<TQivCardTabButton*>(pObject))
    return new TCardTabAccessible(lButton);
  if (auto* lRow = qobject_cast<TQivCardTabRow*>(pObject))
    return new QAccessibleWidget(lRow, QAccessible::PageTabList);
  // Null leaves the object to the other factories.
  return nullptr;
}

void InstallCardTabAccessibleFactory()
{
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&CardTabAccessibleFactory); });
}

} // namespace

TQivCardTabRow::TQivCardTabRow(QWidget* pParent)
    : QWidget(pParent)
{
  InstallCardTabAccessibleFactory();
}

TQivCardTabButton::TQivCardTabButton(QWidget* pParent)
    : QToolButton(pParent)
{
  InstallCardTabAccessibleFactory();
  setFocusPolicy(Qt::TabFocus);
}

TQivCardPanel::TQivCardPanel(QWidget* pParent)
    : QStackedWidget(pParent)
{
  setFrameShape(QFrame::NoFrame); // the panel draws its own border
  // Keeps the cards one pixel away from the edge; they would cover the border otherwise.
  setContentsMargins(1, 1, 1, 1);
  connect(this, &QStackedWidget::currentChanged, this, &TQivCardPanel::OnCurrentChanged);
}

void TQivCardPanel::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  update();
}

// The card should be a page of this stack, since a click makes it the current widget. The
// connection uses clicked and not toggled, so the setChecked calls in OnCurrentChanged do not
// switch cards again.
void TQivCardPanel::AddTab(QAbstractButton* pTab, QWidget* pCard)
{
  pTab->setCheckable(true);
  pTab->setChecked(currentWidget() == pCard);
  fTabs.append({pTab, pCard});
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
  // Null for the first card and for one that has been destroyed. fShownCard is updated before the
  // signal, so a receiver that switches cards again gets the right previous card.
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
  // A one pixel pen draws past the width and height of the rectangle, so a panel 100 wide needs 99
  // to keep its right line inside.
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
    // The button has another parent, so its place is found through global coordinates. Only x
    // matters, as the gap is in the top line: a tab 80 wide starting at 10 clears the pixels 10 to
    // 89.
    const QPoint lLeft = mapFromGlobal(lTab->mapToGlobal(QPoint(0, 0)));
    lPainter.setPen(palette().color(backgroundRole()));
    lPainter.drawLine(lLeft.x(), 0, lLeft.x() + lTab->width() - 1, 0);
  }
}
