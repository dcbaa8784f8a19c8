// The first-run wizard over a window: a panel in the window's lower right corner that walks
// through the cards of the wizard's core (windows/wizard/Korvalin.Wizard.h) with a row of step
// circles, and a frame drawn over the window around the control or command a step is about.
// The frame lets every click through, so the user works in the window while the panel guides.
//
// A step's target is found by object name: a control (a visible widget of the window), or a
// command (the tool bar button of the action of that name, else the menu bar entry of the menu
// that holds it; a command that is a menu of its own, by the menu's name, its entry). A target that is not shown gives
// an empty rectangle: "Show me where" then shows a note instead of the frame.
//
// Process-wide there is at most one wizard at a time; it is the window's child and goes with
// it, or when closed. Main thread only.
#pragma once

#include "windows/wizard/Korvalin.Wizard.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TWizardHighlight;
class TWizardStepIndicator;

// What the wizard asks of the window it runs over.
struct TWizardHost
{
  QMainWindow* Window = nullptr;
  TWizardModule Module = TWizardModule::Main;
  TUILevel Level = TUILevel::Normal;
  // Whether a scan (main window) or a search (search window) runs now; none: never.
  std::function<bool()> ScanRunning;
  std::function<bool()> SearchRunning;
  // Runs the window's action of that name (the steps' "on showing" work); none: nothing.
  std::function<void(const QString&)> ExecuteAction;
  // The settings' ShowFirstRunWizard: read and stored.
  std::function<bool()> ShowAtStart;
  std::function<void(bool)> SetShowAtStart;
  // The owners are counted from the next scan on (a plain store).
  std::function<void()> CountOwners;
  // Starts the program in the other window with pArguments; true when it started. None:
  // this program's executable, detached.
  std::function<bool(const QStringList&)> StartOtherMode;
};

class TWizardPanel : public QFrame
{
  Q_OBJECT

public:
  TWizardPanel(TWizardHost pHost, QList<TWizardElementRef> pScenarios, int pSeparatorAt);
  ~TWizardPanel() override;

  TWizardCore& Core() { return fCore; }
  // The rectangle (window coordinates) that the frame marks now; empty when none.
  QRect HighlightedRect() const;
  // Frames the current step's target; false when it is not shown (the note appears).
  bool ShowMeWhere();
  // The choice buttons of the current card, in order.
  QList<QPushButton*> ChoiceButtons() const { return fChoiceButtons; }
  // Asks whether the current step's work runs; shows the spinner text while it does and
  // moves to the next card once it ended (after having run). Called by the progress timer.
  void CheckProgress();

  // The rectangle of pStep's target in pWindow's coordinates; empty when it is not shown.
  static QRect Locate(QWidget* pWindow, const TWizardElement& pStep);
  // The panel over pWindow, if one is open.
  static TWizardPanel* Of(QWidget* pWindow);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void CardShown(const TWizardElementRef& pElement);
  void RebuildCard();
  void PlaceInWindow();
  void RunOnShow(const TWizardElement& pElement);
  bool ProgressRunning(TWizardProgress pProgress) const;

  TWizardHost fHost;
  TWizardCore fCore;
  int fSeparatorAt;
  // The frame is the window's child too: the window may delete it first when it goes.
  QPointer<TWizardHighlight> fHighlight;
  QLabel* fHeaderTitle;
  QLabel* fHeaderDescription;
  QScrollArea* fStepsScroll;
  TWizardStepIndicator* fIndicator;
  QWidget* fCardContent;
  QVBoxLayout* fCardLayout;
  QLabel* fNote = nullptr;
  QLabel* fProgressLabel = nullptr;
  QList<QPushButton*> fChoiceButtons;
  QPushButton* fClose;
  QCheckBox* fShowAtStart;
  QPushButton* fPrevious;
  QPushButton* fNext;
  QTimer fProgressTimer;
  bool fProgressShown = false;
};

namespace WizardHelper {

// Opens the wizard over pHost's window, or brings the open one forward (pScenarioTitle is
// then not used). A non-empty pScenarioTitle chooses the scenario of that title.
TWizardPanel* ShowWizard(const TWizardHost& pHost, const QString& pScenarioTitle);

// At the end of showing the window: the wizard opens when Wizard::OpensAtStart says so. A
// wizard opened by the setting clears it (the tour shows once; its check box brings it back).
// pWithWindow is false for runs that show nothing (NOGUI, offscreen).
TWizardPanel* CheckShowWizard(const TWizardHost& pHost, const QStringList& pArguments, bool pWithWindow);

} // namespace WizardHelper
