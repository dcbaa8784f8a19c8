/*
 * Draws and runs the search fields through which a user finds an option of a window by name and is
 * taken to it. TSearchBoxHelper holds what the two painted boxes share: the results popup, the
 * shortcut action, the drawing and the jump to a found control. TActionSearchBox and
 * TTitleSearchBox only paint a field; the typing happens in the popup's own edit, which is laid
 * over the box when it opens. Both register the window's actions late, on first use, and then emit
 * OnInitialize. TActionSearcherComboBox does without the helper: it opens its own popup below
 * itself and shows the caption of the selected item.
 */
#include "gui/foundation/Qiv.UI.ActionSearchBox.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The system colour clWindowFrame, as the installed resolver answers it.
constexpr TColor cSearchBoxWindowFrame = 0xFF000006;

// Rounds to the nearest pixel: 17 at a scale of 1.25 is 21.25 and gives 21.
int ScaledSearchBoxPixels(int pPixels, double pScale)
{
  return qRound(pPixels * pScale);
}

} // namespace

// The shortcut action is added to pPopupOwner, so that widget's window decides where the keys
// work. pOnShortcutTriggered may be empty; the keys then do nothing.
TSearchBoxHelper::TSearchBoxHelper(QWidget* pPopupOwner, std::function<void()> pOnShortcutTriggered)
{
  fPopupForm = new TQivActionSearcherResultsForm(pPopupOwner);
  auto* lAction = new TQivCustomAction(pPopupOwner);
  lAction->setText(ResStr("Find option"));
  lAction->SetCategory(ResStr("Find"));
  // The first key is the one shortcut() returns, so the hint text names F6; Ctrl+Q works without
  // being shown.
  lAction->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Q)});
  lAction->setShortcutContext(Qt::WindowShortcut);
  lAction->SetOnExecute([lOnShortcut = std::move(pOnShortcutTriggered)](TQivCustomAction*) {
    if (lOnShortcut)
      lOnShortcut();
  });
  pPopupOwner->addAction(lAction);
  // Must be set before the placeholder is made: GetActionSearchHint reads the shortcut from
  // fShortcutAction.
  fShortcutAction = lAction;
  fPopupForm->SearchInputEdit()->setPlaceholderText(GetActionSearchHint());
}

QString TSearchBoxHelper::GetActionSearchHint() const
{
  return ResStr("Find option") + QStringLiteral(" (") + fShortcutAction->shortcut().toString(QKeySequence::NativeText) +
         QLatin1Char(')');
}

QString TSearchBoxHelper::NoMatchMessage()
{
  return ResStr("No option was found that matches your search");
}

// Also serves as the text colour on pFillColor. A dark fill gets white, pure white gets the window
// frame colour, and any other light fill, #F0F0F0 for instance, gets black.
QColor TSearchBoxHelper::GetAppropriateBorderColor(const QColor& pFillColor)
{
  const TColor lFill = FromQColor(pFillColor);
  if (TColorHelper::IsDark(lFill))
    return QColor(255, 255, 255);
  if (lFill == 0x00FFFFFF)
    return ToQColor(ColorToRGB(cSearchBoxWindowFrame));
  return QColor(0, 0, 0);
}

// pBounds must be one pixel smaller than the widget in both directions, since a one pixel pen
// draws the right and bottom edges just outside the rectangle. A box of 159 x 19 passes 158 x 18,
// and the frame then covers columns 0 to 158.
void TSearchBoxHelper::DrawSearchBox(QPainter& pPainter, const QRect& pBounds, const QColor& pFillColor,
                                     double pScale) const
{
  const QColor lBorder = GetAppropriateBorderColor(pFillColor);
  const auto S = [pScale](int pPixels) { return ScaledSearchBoxPixels(pPixels, pScale); };
  pPainter.save();
  // Off for the frame, so that its lines stay one sharp pixel; on again for the slanted handle and
  // the round glass.
  pPainter.setRenderHint(QPainter::Antialiasing, false);
  pPainter.fillRect(pBounds, pFillColor);
  pPainter.setPen(QPen(lBorder, 1));
  pPainter.setBrush(Qt::NoBrush);
  pPainter.drawRect(pBounds);
  // The magnifier glass at the right end.
  pPainter.setRenderHint(QPainter::Antialiasing, true);
  QPen lGlass(lBorder, 1);
  lGlass.setCapStyle(Qt::RoundCap);
  pPainter.setPen(lGlass);
  const int lRight = pBounds.right();
  const int lTop = pBounds.top();
  // The glass is placed from the right edge, so it stays there at any width. At scale 1 with
  // right() at 157, the handle runs from x 145 to 140 and the circle starts at x 144.
  pPainter.drawLine(QPoint(lRight - S(12), lTop + S(11)), QPoint(lRight - S(17), lTop + S(16)));
  pPainter.drawEllipse(QRect(lRight - S(13), lTop + S(4), S(8), S(8)));
  pPainter.setRenderHint(QPainter::TextAntialiasing, true);
  // The width leaves out the S(17) pixels at the right that the magnifier takes.
  pPainter.drawText(QRect(pBounds.left() + 3, lTop + 1, pBounds.width() - 3 - S(17), pBounds.height() - 1),
                    Qt::AlignLeft | Qt::AlignVCenter, GetActionSearchHint());
  pPainter.restore();
}

// Brings pControl into view, focuses it where it can take the focus, and highlights it in any
// case. A null control is ignored.
void TSearchBoxHelper::SwitchToControl(QWidget* pControl)
{
  if (!pControl)
    return;
  // Climbs from the control to its window and turns every stack on the way to the page that holds
  // the control, so nested tabs and stacks are all opened, the innermost first.
  for (QWidget* lChild = pControl; lChild && !lChild->isWindow(); lChild = lChild->parentWidget()) {
    auto* lStack = qobject_cast<QStackedWidget*>(lChild->parentWidget());
    if (!lStack)
      continue;
    // A QTabWidget keeps its pages in a QStackedWidget of its own. The switch goes through the tab
    // widget, so that the tab bar follows the page.
    if (auto* lTabs = qobject_cast<QTabWidget*>(lStack->parentWidget()); lTabs && lTabs->indexOf(lChild) >= 0)
      lTabs->setCurrentWidget(lChild);
    else
      lStack->setCurrentWidget(lChild);
  }
  // isHidden() tells of the control's own hidden state, not of a hidden ancestor; the ancestors'
  // pages were dealt with above.
  if (pControl->isHidden())
    pControl->show();
  if (pControl->isEnabled() && pControl->focusPolicy() != Qt::NoFocus)
    pControl->setFocus(Qt::OtherFocusReason);
  TControlHighlighter::HighlightControl(pControl, cFoundControlHighlightMs);
}

TActionSearchBox::TActionSearchBox(QWidget* pParent)
    : QWidget(pParent)
{
  setObjectName(QStringLiteral("ActionSearchBox"));
  // The helper comes before the accessible name, which is taken from its hint.
  fSearchBoxHelper = std::make_unique<TSearchBoxHelper>(this, [this] { ShowPopup(); });
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(fSearchBoxHelper->GetActionSearchHint());
  resize(159, 19);
}

TActionSearchBox::~TActionSearchBox() = default;

TActionSearcher* TActionSearchBox::ActionSearcher() const
{
  return fSearchBoxHelper->PopupForm()->ActionSearcher();
}

QSize TActionSearchBox::sizeHint() const
{
  return {159, 19};
}

// Called by the first ShowPopup. A box that is itself the top-level window has no form to search,
// so it registers nothing and relies on what OnInitialize handlers add.
void TActionSearchBox::Initialize()
{
  if (QWidget* lForm = window(); lForm && lForm != this)
    ActionSearcher()->RegisterActions(lForm, &TSearchBoxHelper::SwitchToControl);
  Q_EMIT OnInitialize();
  fIsInitialized = true;
  fSearchBoxHelper->PopupForm()->ResultList()->SetEmptyListMessage(TSearchBoxHelper::NoMatchMessage());
}

// Lays the popup over the box, its top left corner on the box's own and its edit as wide as the
// box, so the user seems to type into the box itself. Each opening starts with an empty search.
void TActionSearchBox::ShowPopup()
{
  if (!fIsInitialized)
    Initialize();
  TQivActionSearcherResultsForm* lPopup = fSearchBoxHelper->PopupForm();
  QLineEdit* lEdit = lPopup->SearchInputEdit();
  const QColor lFill = palette().color(QPalette::Base);
  lEdit->clear();
  lPopup->move(mapToGlobal(QPoint(0, 0)));
  lPopup->SearchboxPanel()->setFixedHeight(height());
  lEdit->setFixedWidth(width());
  QPalette lPalette = lEdit->palette();
  lPalette.setColor(QPalette::Base, lFill);
  // Chosen by the same rule as the painted hint, so the typed text is readable on the same fill.
  lPalette.setColor(QPalette::Text, TSearchBoxHelper::GetAppropriateBorderColor(lFill));
  lEdit->setPalette(lPalette);
  lPopup->show();
  lEdit->setFocus(Qt::PopupFocusReason);
}

void TActionSearchBox::paintEvent(QPaintEvent* /*pEvent*/)
{
  QPainter lPainter(this);
  fSearchBoxHelper->DrawSearchBox(lPainter, QRect(0, 0, width() - 1, height() - 1), palette().color(QPalette::Base),
                                  logicalDpiY() / 96.0);
}

void TActionSearchBox::focusInEvent(QFocusEvent* pEvent)
{
  QWidget::focusInEvent(pEvent);
  // Focus that comes back when the popup or another window closes does not open it again.
  const Qt::FocusReason lReason = pEvent->reason();
  if (lReason == Qt::PopupFocusReason || lReason == Qt::ActiveWindowFocusReason)
    return;
  if (!fSearchBoxHelper->PopupForm()->isVisible())
    ShowPopup();
}

void TActionSearchBox::mousePressEvent(QMouseEvent* pEvent)
{
  QWidget::mousePressEvent(pEvent);
  // A click on an unfocused box first gives it the focus, and focusInEvent has then opened the
  // popup already. This covers the click on a box that has the focus.
  if (!fSearchBoxHelper->PopupForm()->isVisible())
    ShowPopup();
}

// The helper gets the form, not the box, as its owner: the shortcut belongs to the form and does
// not depend on the box being shown.
TTitleSearchBox::TTitleSearchBox(QWidget* pForm, QToolBar* pToolBar)
    : QWidget(pToolBar)
    , fForm(pForm)
{
  setObjectName(QStringLiteral("TitleSearchBox"));
  fSearchBoxHelper = std::make_unique<TSearchBoxHelper>(pForm, [this] { StartEdit(); });
  setAccessibleName(fSearchBoxHelper->GetActionSearchHint());
  setCursor(Qt::IBeamCursor);
  // The expanding spacer takes the free width of the tool bar and pushes the box to its end.
  auto* lSpacer = new QWidget(pToolBar);
  lSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  pToolBar->addWidget(lSpacer);
  fBoxAction = pToolBar->addWidget(this);
  setFixedSize(sizeHint());
  // Comes last, as a resize of the form leads to UpdateBoxShown, which needs fBoxAction.
  pForm->installEventFilter(this);
}

TTitleSearchBox::~TTitleSearchBox()
{
  if (fForm)
    fForm->removeEventFilter(this);
}

TActionSearcher* TTitleSearchBox::ActionSearcher() const
{
  return fSearchBoxHelper->PopupForm()->ActionSearcher();
}

double TTitleSearchBox::Scale() const
{
  return logicalDpiY() / 96.0;
}

QSize TTitleSearchBox::sizeHint() const
{
  return {ScaledSearchBoxPixels(cBoxWidth, Scale()), ScaledSearchBoxPixels(cBoxHeight, Scale())};
}

void TTitleSearchBox::SetFormMinWidth(int pWidth)
{
  fFormMinWidth = pWidth;
  UpdateBoxShown();
}

// A minimum below 1 means no limit. With a minimum of 600, a form 600 wide shows the box and one
// 599 wide hides it.
bool TTitleSearchBox::IsBoxShown() const
{
  return fForm && (fFormMinWidth < 1 || fForm->width() >= fFormMinWidth);
}

void TTitleSearchBox::UpdateBoxShown()
{
  // A widget in a QToolBar is shown and hidden through its action; the tool bar's layout does not
  // follow the widget's own setVisible.
  fBoxAction->setVisible(IsBoxShown());
}

bool TTitleSearchBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Only watches: the resize still reaches the form.
  if (pWatched == fForm && pEvent->type() == QEvent::Resize)
    UpdateBoxShown();
  return QWidget::eventFilter(pWatched, pEvent);
}

// Shows the popup first and leaves the registering of actions to a timer, so that the field opens
// without waiting for it.
void TTitleSearchBox::StartEdit()
{
  TQivActionSearcherResultsForm* lPopup = fSearchBoxHelper->PopupForm();
  lPopup->SearchInputEdit()->clear();
  lPopup->move(mapToGlobal(QPoint(0, 0)));
  lPopup->SearchboxPanel()->setFixedHeight(height() + 1);
  lPopup->SearchInputEdit()->setFixedWidth(width() + 1);
  lPopup->show();
  lPopup->SearchInputEdit()->setFocus(Qt::PopupFocusReason);
  lPopup->update();
  if (!fIsInitialized)
    QTimer::singleShot(cInitializeDelayMs, this, [this] {
      // Asked again because StartEdit can run twice before the first timer fires; the second timer
      // then finds the work done. With this as context, no timer fires after the box is destroyed.
      if (!fIsInitialized)
        Initialize();
    });
}

void TTitleSearchBox::Initialize()
{
  TQivActionSearcherResultsForm* lPopup = fSearchBoxHelper->PopupForm();
  if (fForm)
    ActionSearcher()->RegisterActions(fForm, &TSearchBoxHelper::SwitchToControl);
  Q_EMIT OnInitialize();
  fIsInitialized = true;
  // The popup is already open here, so its list is filled at once with the matches of an empty
  // search. It follows OnInitialize so that items added by its handlers are included.
  lPopup->ApplyItems(ActionSearcher()->GetMatchingItems(QString()));
  lPopup->ResultList()->SetEmptyListMessage(TSearchBoxHelper::NoMatchMessage());
}

void TTitleSearchBox::paintEvent(QPaintEvent* /*pEvent*/)
{
  QPainter lPainter(this);
  // Takes the tool bar's background, so the box blends in with it.
  const QColor lFill =
      parentWidget() ? parentWidget()->palette().color(QPalette::Window) : palette().color(QPalette::Window);
  fSearchBoxHelper->DrawSearchBox(lPainter, QRect(0, 0, width() - 1, height() - 1), lFill, Scale());
}

void TTitleSearchBox::mousePressEvent(QMouseEvent* pEvent)
{
  QWidget::mousePressEvent(pEvent);
  if (pEvent->button() == Qt::LeftButton && IsBoxShown())
    StartEdit();
}

TActionSearcherComboBox::TActionSearcherComboBox(QWidget* pParent)
    : QWidget(pParent)
{
  setObjectName(QStringLiteral("ActionSearcherComboBox"));
  fEdit = new QLineEdit(this);
  fEdit->setObjectName(QStringLiteral("ActionSearcherComboBoxText"));
  fEdit->setReadOnly(true);
  fEdit->setAccessibleName(ResStr("Selected option"));
  auto* lButton = new QToolButton(this);
  lButton->setObjectName(QStringLiteral("ActionSearcherComboBoxButton"));
  lButton->setArrowType(Qt::DownArrow);
  lButton->setAccessibleName(ResStr("Show options"));
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  lLayout->addWidget(fEdit, 1);
  lLayout->addWidget(lButton);
  fPopup = new TQivActionSearcherResultsForm(this);
  fPopup->SetMode(TActionSearcherMode::SearchBox);
  // The searcher is given the parent widget, or the combo box itself when it has none. No actions
  // are registered here.
  fPopup->SetActionSearcher(new TActionSearcher(pParent ? static_cast<QObject*>(pParent) : this));
  connect(lButton, &QToolButton::clicked, this, &TActionSearcherComboBox::DropDown);
  // Bound to the selection model the list has now; giving the list another model would replace it
  // and end this connection. Only newly selected indexes are passed on, so clearing the selection
  // leaves the text as it was.
  connect(fPopup->ResultList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& pSelected) {
            for (const QModelIndex& lIndex : pSelected.indexes())
              ItemSelected(lIndex);
          });
}

QString TActionSearcherComboBox::Text() const
{
  return fEdit->text();
}

void TActionSearcherComboBox::SetText(const QString& pText)
{
  fEdit->setText(pText);
}

void TActionSearcherComboBox::DropDown()
{
  fPopup->move(mapToGlobal(QPoint(0, height())));
  fPopup->show();
  fPopup->SearchInputEdit()->setFocus(Qt::PopupFocusReason);
}

// An index without an item changes nothing. The text is set before the callback runs, so the
// callback already reads the new caption from Text(). SetText alone does not call it.
void TActionSearcherComboBox::ItemSelected(const QModelIndex& pIndex)
{
  const Ref<IActionSearcherItem> lItem = fPopup->ResultsModel()->ItemAt(pIndex);
  if (!lItem)
    return;
  SetText(lItem->GetCaption());
  if (fOnItemSelected)
    fOnItemSelected(lItem);
}
