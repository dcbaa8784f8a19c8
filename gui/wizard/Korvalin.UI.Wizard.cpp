/*
 * Builds the wizard panel, the frame it draws over the window and the row of step circles, and
 * keeps them in step with fCore, which decides the current card. Buttons only tell fCore to move;
 * it answers through OnCardShown, and CardShown then rebuilds the card, runs the step's own work,
 * frames its target and places the panel. A timer polls steps that wait for a scan or search and
 * moves on when the work has ended. WizardHelper is the way in and reuses a panel that is already
 * open.
 */
#include "gui/wizard/Korvalin.UI.Wizard.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one wizard of the process.
QPointer<TWizardPanel>& OpenWizard()
{
  // The guarded pointer empties itself when the panel is deleted, so closing the wizard needs no
  // further step before a new one can open.
  static QPointer<TWizardPanel> sPanel;
  return sPanel;
}

constexpr int cCellWidth = 115;
constexpr int cHighlightMilliseconds = 3000;
constexpr int cProgressMilliseconds = 500;
constexpr int cRestartMilliseconds = 2000;

// pWindow has to be an ancestor of pWidget, as mapTo requires; Locate finds its widgets among the
// window's children.
QRect InWindow(QWidget* pWindow, QWidget* pWidget, const QRect& pRect)
{
  return QRect(pWidget->mapTo(pWindow, pRect.topLeft()), pRect.size());
}

// Accepts null, so callers can pass a lookup's result straight in. A widget squeezed to zero width
// or height counts as not shown, since there would be nothing to frame.
bool Shown(const QWidget* pWidget)
{
  return pWidget && pWidget->isVisible() && pWidget->width() > 0 && pWidget->height() > 0;
}

// Searches submenus to any depth. A hidden entry hides what lies below it: an action inside an
// invisible submenu is not found.
bool MenuHolds(const QMenu* pMenu, const QAction* pAction)
{
  for (QAction* lEntry : pMenu->actions()) {
    if (lEntry == pAction && lEntry->isVisible())
      return true;
    if (lEntry->menu() && lEntry->isVisible() && MenuHolds(lEntry->menu(), pAction))
      return true;
  }
  return false;
}

QLabel* WrappedLabel(const QString& pText, const QString& pName, QWidget* pParent)
{
  auto* lLabel = new QLabel(pText, pParent);
  lLabel->setObjectName(pName);
  lLabel->setWordWrap(true);
  // Plain text keeps characters such as < in a title or description from being read as markup.
  lLabel->setTextFormat(Qt::PlainText);
  return lLabel;
}

QPushButton* Button(const QString& pCaption, const QString& pName, QWidget* pParent)
{
  auto* lButton = new QPushButton(pCaption, pParent);
  lButton->setObjectName(pName);
  // The accessible name drops the mnemonic mark: "&Next" is read out as "Next".
  lButton->setAccessibleName(QString(pCaption).remove(u'&'));
  return lButton;
}

} // namespace

// ---- The frame around a step's target ---------------------------------------------------------

class TWizardHighlight : public QWidget
{
public:
  explicit TWizardHighlight(QWidget* pWindow)
      : QWidget(pWindow)
  {
    setObjectName(QStringLiteral("WizardHighlight"));
    // The overlay covers the whole window, so it must let the mouse through and, with the next
    // lines, neither fill its background nor take the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    fClear.setSingleShot(true);
    // The frame goes away by itself: the timeout marks an empty rectangle, which hides the
    // overlay.
    connect(&fClear, &QTimer::timeout, this, [this] { Mark(QRect()); });
    hide();
  }

  QRect Marked() const { return fRect; }

  // An empty rectangle hides the frame. Any other raises it above its siblings, the panel
  // included, and starts the three seconds afresh, even when a frame was already showing.
  void Mark(const QRect& pRect)
  {
    fRect = pRect;
    setVisible(!pRect.isEmpty());
    if (!pRect.isEmpty()) {
      raise();
      fClear.start(cHighlightMilliseconds);
    }
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    if (fRect.isEmpty())
      return;
    QPainter lPainter(this);
    lPainter.setRenderHint(QPainter::Antialiasing);
    QPen lPen(palette().color(QPalette::Highlight), 3);
    lPainter.setPen(lPen);
    // Drawn 3 pixels outside the target so that the line does not cover it: a target from x = 100
    // with a width of 50 gets a frame from 97 to 153.
    lPainter.drawRoundedRect(QRectF(fRect).adjusted(-3, -3, 3, 3), 4, 4);
  }

private:
  QRect fRect;
  QTimer fClear;
};

// ---- The row of step circles ------------------------------------------------------------------

class TWizardStepIndicator : public QWidget
{
public:
  explicit TWizardStepIndicator(QWidget* pParent)
      : QWidget(pParent)
  {
    setObjectName(QStringLiteral("WizardStepIndicator"));
    setAccessibleName(ResStr("Wizard steps"));
    setFixedHeight(85);
  }

  // pActive is the index of the current step; with -1 no circle is highlighted or checked.
  void SetSteps(const QList<TWizardElementRef>& pSteps, int pActive)
  {
    fSteps = pSteps;
    fActive = pActive;
    // The fixed width is what makes the scroll area scroll: five steps take 575 pixels, more than
    // the panel's 440. Without steps the width is 1, not 0.
    setFixedWidth(std::max<int>(1, static_cast<int>(fSteps.size()) * cCellWidth));
    // The circles are only painted, so this text carries the row for screen readers, for example
    // "Step 1: A (current); Step 2: B".
    QStringList lDescription;
    for (qsizetype i = 0; i < fSteps.size(); ++i)
      lDescription << ResStr("Step {0}:").replace(QStringLiteral("{0}"), QString::number(i + 1)) + u' ' +
                          fSteps[i]->Title +
                          (i == fActive ? QStringLiteral(" (") + ResStr("current") + u')' : QString());
    setAccessibleDescription(lDescription.join(QStringLiteral("; ")));
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter lPainter(this);
    lPainter.setRenderHint(QPainter::Antialiasing);
    const QPalette& lPalette = palette();
    QFont lFont = font();
    lFont.setPixelSize(11);
    for (int i = 0; i < fSteps.size(); ++i) {
      const bool lActive = i == fActive;
      // The other steps' circles: the text colour, faint (seen on light and dark windows).
      QColor lCircle = lPalette.color(QPalette::WindowText);
      lCircle.setAlpha(70);
      if (lActive)
        lCircle = lPalette.color(QPalette::Highlight);
      const int lCell = i * cCellWidth;
      // A circle is 40 wide and starts 38 into its cell. Each connector is drawn in two halves
      // that meet at the cell border: for step 0 the right half runs from 78 to 116, for step 1
      // the left half from 115 to 156, just under its circle.
      const int lLeft = lCell + 38;
      lPainter.setPen(QPen(lCircle, 4, Qt::SolidLine, Qt::FlatCap));
      if (i > 0)
        lPainter.drawLine(lCell, 20, lLeft + 3, 20);
      if (i < fSteps.size() - 1)
        lPainter.drawLine(lLeft + 40, 20, lLeft + 78, 20);
      lPainter.setPen(Qt::NoPen);
      lPainter.setBrush(lCircle);
      lPainter.drawEllipse(lLeft, 0, 40, 40);
      if (i < fActive) {
        // A completed step: a check mark in the text colour.
        lPainter.setPen(QPen(lPalette.color(QPalette::WindowText), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        lPainter.setBrush(Qt::NoBrush);
        const QPointF lMark[] = {{lLeft + 10.0, 20.0}, {lLeft + 20.0, 30.0}, {lLeft + 30.0, 10.0}};
        lPainter.drawPolyline(lMark, 3);
      }
      // The title is bold for the current step only; the copy keeps lFont unchanged for the next
      // round.
      QFont lTitleFont = lFont;
      lTitleFont.setBold(lActive);
      lPainter.setFont(lTitleFont);
      lPainter.setPen(lPalette.color(QPalette::WindowText));
      // The text box reaches 5 pixels into both neighbouring cells and fills the 42 pixels left
      // below the circles; longer titles wrap inside it.
      lPainter.drawText(QRect(lCell - 5, 43, cCellWidth + 10, height() - 43),
                        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, fSteps[i]->Title);
    }
  }

private:
  QList<TWizardElementRef> fSteps;
  int fActive = -1;
};

// ---- TWizardPanel -----------------------------------------------------------------------------

TWizardPanel::TWizardPanel(TWizardHost pHost, QList<TWizardElementRef> pScenarios, int pSeparatorAt)
    : QFrame(pHost.Window)
    , fHost(std::move(pHost))
    , fCore(std::move(pScenarios))
    , fSeparatorAt(pSeparatorAt)
    , fHighlight(new TWizardHighlight(fHost.Window))
{
  // The header, step row, card area and buttons are made once here and live as long as the panel;
  // only the contents of the card area are replaced from card to card.
  setObjectName(QStringLiteral("WizardPanel"));
  setAccessibleName(ResStr("Korvalin - First steps"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFixedWidth(440);

  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(12, 12, 12, 12);
  auto* lHeader = new QWidget(this);
  lHeader->setObjectName(QStringLiteral("HeaderFrame"));
  auto* lHeaderLayout = new QVBoxLayout(lHeader);
  lHeaderLayout->setContentsMargins(0, 0, 0, 0);
  fHeaderTitle = WrappedLabel(QString(), QStringLiteral("HeaderTitleLabel"), lHeader);
  QFont lTitleFont = fHeaderTitle->font();
  lTitleFont.setBold(true);
  lTitleFont.setPointSizeF(lTitleFont.pointSizeF() * 1.25);
  fHeaderTitle->setFont(lTitleFont);
  fHeaderDescription = WrappedLabel(QString(), QStringLiteral("HeaderDescriptionLabel"), lHeader);
  lHeaderLayout->addWidget(fHeaderTitle);
  lHeaderLayout->addWidget(fHeaderDescription);
  lLayout->addWidget(lHeader);

  fStepsScroll = new QScrollArea(this);
  fStepsScroll->setObjectName(QStringLiteral("WizardStepScrollBox"));
  fStepsScroll->setAccessibleName(ResStr("Wizard steps"));
  fStepsScroll->setFrameShape(QFrame::NoFrame);
  fStepsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the indicator's 85 pixels plus the horizontal scroll bar, so the bar does not cut off
  // the titles when it appears; vertical scrolling is off.
  fStepsScroll->setFixedHeight(85 + fStepsScroll->horizontalScrollBar()->sizeHint().height());
  fIndicator = new TWizardStepIndicator(fStepsScroll);
  fStepsScroll->setWidget(fIndicator);
  lLayout->addWidget(fStepsScroll);

  fCardContent = new QWidget(this);
  fCardContent->setObjectName(QStringLiteral("CardPanel"));
  fCardLayout = new QVBoxLayout(fCardContent);
  fCardLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->addWidget(fCardContent);

  auto* lBottom = new QWidget(this);
  lBottom->setObjectName(QStringLiteral("BottomPanel"));
  auto* lBottomLayout = new QHBoxLayout(lBottom);
  lBottomLayout->setContentsMargins(0, 8, 0, 0);
  fClose = Button(ResStr("Close"), QStringLiteral("CloseButton"), lBottom);
  fShowAtStart = new QCheckBox(ResStr("Show at application start"), lBottom);
  fShowAtStart->setObjectName(QStringLiteral("ShowAtStartCheckbox"));
  fShowAtStart->setAccessibleName(fShowAtStart->text());
  fPrevious = Button(ResStr("&Previous"), QStringLiteral("PreviousButton"), lBottom);
  fNext = Button(ResStr("&Next"), QStringLiteral("NextButton"), lBottom);
  lBottomLayout->addWidget(fClose);
  lBottomLayout->addWidget(fShowAtStart);
  lBottomLayout->addStretch();
  lBottomLayout->addWidget(fPrevious);
  lBottomLayout->addWidget(fNext);
  lLayout->addWidget(lBottom);

  // Set before the signal is connected, so that showing the stored value does not write it back.
  fShowAtStart->setChecked(fHost.ShowAtStart && fHost.ShowAtStart());
  connect(fShowAtStart, &QCheckBox::toggled, this, [this](bool pChecked) {
    if (fHost.SetShowAtStart)
      fHost.SetShowAtStart(pChecked);
  });
  connect(fClose, &QPushButton::clicked, this, &QWidget::close);
  connect(fNext, &QPushButton::clicked, this, [this] { fCore.Next(); });
  connect(fPrevious, &QPushButton::clicked, this, [this] { fCore.Previous(); });
  fProgressTimer.setInterval(cProgressMilliseconds);
  connect(&fProgressTimer, &QTimer::timeout, this, &TWizardPanel::CheckProgress);

  // Close therefore deletes the panel, and with it the frame.
  setAttribute(Qt::WA_DeleteOnClose);
  fCore.OnCardShown = [this](const TWizardElementRef& pElement) { CardShown(pElement); };
  // Watches the window for resizes, to keep the panel in its corner.
  fHost.Window->installEventFilter(this);
  // Shows the first card directly; later cards come through OnCardShown. All child widgets must
  // exist by now, because CardShown fills them.
  CardShown(fCore.Current());
  OpenWizard() = this;
}

TWizardPanel::~TWizardPanel()
{
  // The callback captures this panel, so it is cut before the members go.
  fCore.OnCardShown = nullptr;
  if (fHost.Window)
    fHost.Window->removeEventFilter(this);
  // The guarded pointer is null if the window has deleted the frame already, and deleting null
  // does nothing.
  delete fHighlight;
}

TWizardPanel* TWizardPanel::Of(QWidget* pWindow)
{
  // A wizard open over a different window gives null here, although it is the one of the process.
  TWizardPanel* lPanel = OpenWizard();
  return lPanel && lPanel->parentWidget() == pWindow ? lPanel : nullptr;
}

QRect TWizardPanel::HighlightedRect() const
{
  return fHighlight ? fHighlight->Marked() : QRect();
}

QRect TWizardPanel::Locate(QWidget* pWindow, const TWizardElement& pStep)
{
  // A null window or a step without a target gives the same empty rectangle as a target that is
  // not shown.
  if (!pWindow || !pStep.HasTarget())
    return {};
  // Several widgets may share the name; the first one shown wins. The window test leaves out
  // children that are windows of their own, such as dialogs.
  if (pStep.TargetKind == TWizardTargetKind::Control) {
    for (QWidget* lWidget : pWindow->findChildren<QWidget*>(pStep.TargetName))
      if (Shown(lWidget) && lWidget->window() == pWindow)
        return InWindow(pWindow, lWidget, lWidget->rect());
    return {};
  }
  QAction* lAction = pWindow->findChild<QAction*>(pStep.TargetName);
  // A command that is a menu of its own (a drop-down of the command bars): the menu's entry.
  if (!lAction)
    if (auto* lMenu = pWindow->findChild<QMenu*>(pStep.TargetName))
      lAction = lMenu->menuAction();
  if (!lAction || !lAction->isVisible())
    return {};
  // The places are tried in the order of how directly the user can click them: a tool bar button,
  // then any other tool button with this default action, then the menu bar. widgetForAction gives
  // null for a bar without the action, which Shown turns down.
  for (QToolBar* lBar : pWindow->findChildren<QToolBar*>())
    if (QWidget* lButton = lBar->widgetForAction(lAction); Shown(lButton) && Shown(lBar))
      return InWindow(pWindow, lButton, lButton->rect());
  for (QToolButton* lButton : pWindow->findChildren<QToolButton*>())
    if (lButton->defaultAction() == lAction && Shown(lButton) && lButton->window() == pWindow)
      return InWindow(pWindow, lButton, lButton->rect());
  // Only in a menu: the menu bar's entry of the menu that holds it.
  if (auto* lMain = qobject_cast<QMainWindow*>(pWindow); lMain && Shown(lMain->menuBar()))
    for (QAction* lEntry : lMain->menuBar()->actions())
      if (lEntry->isVisible() && (lEntry == lAction || (lEntry->menu() && MenuHolds(lEntry->menu(), lAction))))
        return InWindow(pWindow, lMain->menuBar(), lMain->menuBar()->actionGeometry(lEntry));
  return {};
}

bool TWizardPanel::ShowMeWhere()
{
  const TWizardElementRef lElement = fCore.Current();
  const QRect lRect = lElement ? Locate(fHost.Window, *lElement) : QRect();
  // The overlay gets the window's rectangle, so the window coordinates from Locate are its own
  // coordinates too.
  fHighlight->setGeometry(fHost.Window->rect());
  fHighlight->Mark(lRect);
  // Mark has just raised the frame; the panel goes back above it so that the overlay is not drawn
  // over the guide.
  raise();
  return !lRect.isEmpty();
}

// A callback that is not set counts as not running. Restarting always counts as running, so
// CheckProgress does not move on from such a step.
bool TWizardPanel::ProgressRunning(TWizardProgress pProgress) const
{
  switch (pProgress) {
  case TWizardProgress::ScanRunning: return fHost.ScanRunning && fHost.ScanRunning();
  case TWizardProgress::SearchRunning: return fHost.SearchRunning && fHost.SearchRunning();
  case TWizardProgress::Restarting: return true;
  case TWizardProgress::None: break;
  }
  return false;
}

// Works as a latch: a poll that sees the work running sets fProgressShown, and only a later poll
// that finds it stopped moves on. A card opened before the user starts the scan therefore stays,
// since "not running" alone does not mean "finished".
void TWizardPanel::CheckProgress()
{
  const TWizardElementRef lElement = fCore.Current();
  const bool lRunning = lElement && ProgressRunning(lElement->Progress);
  if (fProgressLabel) {
    fProgressLabel->setText(lElement ? Wizard::ProgressText(lElement->Progress) : QString());
    fProgressLabel->setVisible(lRunning);
  }
  if (lRunning) {
    fProgressShown = true;
    return;
  }
  if (fProgressShown) {
    // Cleared before Next: showing the next card may run CheckProgress again and set the flag for
    // that card, and clearing it afterwards would lose that.
    fProgressShown = false;
    if (fNext->isEnabled())
      fCore.Next();
  }
}

void TWizardPanel::RunOnShow(const TWizardElement& pElement)
{
  switch (pElement.OnShow) {
  case TWizardOnShow::ShowDrivesPanel: {
    auto* lPanel = fHost.Window->findChild<QWidget*>(QStringLiteral("DriveListPanel"));
    // The action runs only if the panel exists and is hidden, so an open drive list is left as it
    // is.
    if (fHost.ExecuteAction && lPanel && !lPanel->isVisible())
      fHost.ExecuteAction(QStringLiteral("ShowDrivesPanelAction"));
    break;
  }
  case TWizardOnShow::CountOwners:
    if (fHost.CountOwners)
      fHost.CountOwners();
    break;
  case TWizardOnShow::RestartOtherMode: {
    // The active scenario's title goes into the arguments for the program being started; without a
    // scenario it is empty.
    const TWizardElementRef lScenario = fCore.ActiveScenario();
    const QStringList lArguments = Wizard::RestartArguments(fHost.Module, lScenario ? lScenario->Title : QString());
    const bool lStarted = fHost.StartOtherMode
                              ? fHost.StartOtherMode(lArguments)
                              : QProcess::startDetached(QCoreApplication::applicationFilePath(), lArguments);
    // This window closes two seconds after a successful start; if the start fails it stays open.
    // The timer hangs on the window and not on the panel, so closing the wizard in the meantime
    // does not cancel it.
    if (lStarted)
      QTimer::singleShot(cRestartMilliseconds, fHost.Window, [lWindow = QPointer<QMainWindow>(fHost.Window)] {
        if (lWindow)
          lWindow->close();
      });
    break;
  }
  case TWizardOnShow::Nothing: break;
  }
}

// The order matters. The old frame goes first, the card is rebuilt before anything uses its
// labels, the step's work runs before its target is looked up, because it may bring that target on
// screen, and the panel is placed last, when its contents decide the height.
void TWizardPanel::CardShown(const TWizardElementRef& pElement)
{
  fHighlight->Mark(QRect());
  RebuildCard();
  fHeaderTitle->setText(fCore.HeaderTitle());
  fHeaderDescription->setText(fCore.HeaderDescription());
  fHeaderDescription->setVisible(!fCore.HeaderDescription().isEmpty());
  // The first card, where a scenario is chosen, has no step row.
  fStepsScroll->setVisible(fCore.CurrentCard() > 0);
  fIndicator->SetSteps(fCore.IndicatorSteps(), fCore.ActiveStepIndex());
  // Scrolls to the middle of the active cell with one cell of margin on both sides, so the
  // neighbouring steps are seen too. Step 4 gives x = 4 * 115 + 57 = 517; an index of -1 is
  // treated as 0.
  fStepsScroll->ensureVisible(std::max(0, fCore.ActiveStepIndex()) * cCellWidth + cCellWidth / 2, 20, cCellWidth, 0);
  fShowAtStart->setVisible(fCore.ShowAtStartVisible());
  fPrevious->setVisible(fCore.PreviousVisible());
  fNext->setVisible(fCore.NextVisible());
  fNext->setEnabled(fCore.NextEnabled());
  // A run seen on the card just left must not move this one on.
  fProgressShown = false;
  if (pElement) {
    RunOnShow(*pElement);
    // The result is not used here: the note stays hidden until the user asks with the button and
    // the target is not found.
    if (pElement->HasTarget())
      ShowMeWhere();
  }
  if (pElement && pElement->Progress != TWizardProgress::None) {
    // The immediate check shows the progress text without waiting for the first tick half a second
    // later.
    fProgressTimer.start();
    CheckProgress();
  } else {
    fProgressTimer.stop();
  }
  PlaceInWindow();
}

void TWizardPanel::RebuildCard()
{
  // These point to widgets of the old card that are about to be deleted. They stay null on cards
  // without such a label, which is why their users test them.
  fNote = nullptr;
  fProgressLabel = nullptr;
  fChoiceButtons.clear();
  while (QLayoutItem* lItem = fCardLayout->takeAt(0)) {
    // Later: the button that rebuilds the card may be among them. Nameless and hidden until then.
    if (QWidget* lWidget = lItem->widget()) {
      lWidget->hide();
      // Without its name, an old widget waiting for deletion is not found by a lookup meant for
      // its successor on the new card.
      lWidget->setObjectName(QString());
      lWidget->deleteLater();
    }
    // takeAt hands over the layout item but not the widget in it, so the two are deleted
    // separately.
    delete lItem;
  }
  const int lIndex = fCore.CurrentCard();
  const TWizardElementRef lElement = fCore.Current();
  QList<TWizardElementRef> lChoices;
  // The last card is tested before the index, and it leaves lChoices empty. The first card offers
  // the scenarios, and a step offers its sub-elements, if it has some.
  if (fCore.IsLastCard()) {
    auto* lDone = WrappedLabel(ResStr("All Done!"), QStringLiteral("AllDoneLabel"), fCardContent);
    QFont lFont = lDone->font();
    lFont.setPointSize(12);
    lDone->setFont(lFont);
    fCardLayout->addWidget(lDone);
    QPushButton* lBack = Button(ResStr("Go Back to the start"), QStringLiteral("BackToStartButton"), fCardContent);
    connect(lBack, &QPushButton::clicked, this, [this] { fCore.BackToStart(); });
    fCardLayout->addWidget(lBack, 0, Qt::AlignLeft);
  } else if (lIndex == 0) {
    lChoices = fCore.Scenarios();
  } else if (lElement) {
    auto* lStepLabel = WrappedLabel(fCore.StepLabel(lIndex), QStringLiteral("StepLabel"), fCardContent);
    QFont lFont = lStepLabel->font();
    lFont.setPixelSize(18);
    lStepLabel->setFont(lFont);
    fCardLayout->addWidget(lStepLabel);
    // The line ends are changed in a copy; the element's own text stays as it is.
    if (!lElement->Description.isEmpty())
      fCardLayout->addWidget(
          WrappedLabel(QString(lElement->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                       QStringLiteral("StepDescriptionLabel"), fCardContent));
    fProgressLabel = WrappedLabel(QString(), QStringLiteral("ProgressLabel"), fCardContent);
    // Starts hidden and empty; CheckProgress fills it in and shows it while the work runs.
    fProgressLabel->hide();
    fCardLayout->addWidget(fProgressLabel);
    if (lElement->HasTarget()) {
      QPushButton* lShow = Button(ResStr("Show me where"), QStringLiteral("ShowMeWhereButton"), fCardContent);
      fCardLayout->addWidget(lShow, 0, Qt::AlignLeft);
      fNote = WrappedLabel(ResStr("NOTE: The element is currently not visible. Make sure that you have completed all "
                                  "of the previous steps."),
                           QStringLiteral("NotFoundNote"), fCardContent);
      fNote->hide();
      fCardLayout->addWidget(fNote);
      connect(lShow, &QPushButton::clicked, this, [this] {
        const bool lFound = ShowMeWhere();
        if (fNote)
          fNote->setVisible(!lFound);
      });
    }
    lChoices = lElement->SubElements;
  }
  for (qsizetype i = 0; i < lChoices.size(); ++i) {
    // fSeparatorAt is the index of the first scenario below the line: 3 puts it between the third
    // and fourth buttons. With 0, or an index past the list, there is no line.
    if (lIndex == 0 && i == fSeparatorAt && i > 0) {
      auto* lLine = new QFrame(fCardContent);
      lLine->setObjectName(QStringLiteral("ScenarioSeparator"));
      lLine->setFrameShape(QFrame::HLine);
      fCardLayout->addWidget(lLine);
    }
    const TWizardElementRef lChoice = lChoices[i];
    QPushButton* lButton = Button(lChoice->Title, QStringLiteral("ScenarioButton"), fCardContent);
    lButton->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
    // The element is captured by value, since lChoices is gone by the time of the click.
    connect(lButton, &QPushButton::clicked, this, [this, lChoice] { fCore.Choose(lChoice); });
    fCardLayout->addWidget(lButton);
    fChoiceButtons.append(lButton);
  }
  // Shown now, not when the layout gets round to it: the panel's height is measured next.
  for (int i = 0; i < fCardLayout->count(); ++i)
    if (QWidget* lWidget = fCardLayout->itemAt(i)->widget(); lWidget && lWidget != fNote && lWidget != fProgressLabel)
      lWidget->show();
}

// Called after each card change and each resize of the window, as both can change the height or
// the corner.
void TWizardPanel::PlaceInWindow()
{
  if (!fHost.Window)
    return;
  const QRect lArea = fHost.Window->rect();
  // The height the wrapped texts take at the panel's width.
  layout()->activate();
  const int lWanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
  // Leaves 12 pixels free above and below. In a window of 800 x 600, a card that wants 700 gets
  // 576 and sits at x = 799 - 440 - 12 = 347 and y = 599 - 576 - 12 = 11. In a very small window
  // the height stays at 100 and the position stops at 0, so the top left corner remains in view.
  const int lHeight = std::min(lWanted, lArea.height() - 24);
  resize(width(), std::max(lHeight, 100));
  move(std::max(0, lArea.right() - width() - 12), std::max(0, lArea.bottom() - height() - 12));
  // The overlay has to follow the window's size, or a target in the added area would lie outside
  // it.
  fHighlight->setGeometry(lArea);
  raise();
}

bool TWizardPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Only listens: the event is passed on, so the window handles its resize as usual.
  if (pWatched == fHost.Window && pEvent->type() == QEvent::Resize)
    PlaceInWindow();
  return QFrame::eventFilter(pWatched, pEvent);
}

// ---- WizardHelper -----------------------------------------------------------------------------

TWizardPanel* WizardHelper::ShowWizard(const TWizardHost& pHost, const QString& pScenarioTitle)
{
  // An open wizard wins even if it stands over a window other than pHost.Window; the caller then
  // gets that panel.
  if (TWizardPanel* lOpen = OpenWizard()) {
    lOpen->show();
    lOpen->raise();
    return lOpen;
  }
  if (!pHost.Window)
    return nullptr;
  int lSeparator = 0;
  QList<TWizardElementRef> lScenarios = Wizard::Scenarios(pHost.Module, pHost.Level, &lSeparator);
  auto* lPanel = new TWizardPanel(pHost, std::move(lScenarios), lSeparator);
  // Chosen before the panel is shown, so it comes up directly on the scenario's card.
  lPanel->Core().ChooseByTitle(pScenarioTitle);
  lPanel->show();
  lPanel->raise();
  return lPanel;
}

TWizardPanel* WizardHelper::CheckShowWizard(const TWizardHost& pHost, const QStringList& pArguments, bool pWithWindow)
{
  QString lScenario;
  // Read once, before the setting is cleared below, because both the decision and the clearing
  // depend on the value at the start.
  const bool lBySetting = pHost.ShowAtStart && pHost.ShowAtStart();
  if (!Wizard::OpensAtStart(pWithWindow, lBySetting, pArguments, &lScenario))
    return nullptr;
  // The tour shows once by itself; "Show at application start" asks for it again.
  if (lBySetting && pHost.SetShowAtStart)
    pHost.SetShowAtStart(false);
  return ShowWizard(pHost, lScenario);
}
