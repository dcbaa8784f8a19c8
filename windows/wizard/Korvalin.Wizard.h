// The first-run wizard without widgets: the guided tour as a tree of elements (scenarios, the
// steps of a scenario, and choices below a step), the product's scenarios of the main window
// and of the file search window, the walk through one scenario as a row of cards, and the rule
// of when the tour opens by itself.
//
// Each step names what it points at by object name: a control of the running window, or a
// command (the action behind a tool bar button or menu entry). The window's overlay
// (gui/wizard/Korvalin.UI.Wizard.h) finds and frames it; this part never sees a widget.
//
// Cards: card 0 chooses a scenario, one card per step of the chosen scenario follows (a
// choice inserts its own steps after its card), and the "All Done!" card is always last.
//
// Ownership: elements are shared (std::shared_ptr) between the scenario tree and the cards.
// Threads: main thread.
#pragma once

#include "settings/Korvalin.Options.UITypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The windows that run a tour (one process runs one of them).
enum class TWizardModule : uint8_t { Main, Search };

// What a step points at.
enum class TWizardTargetKind : uint8_t { None, Control, Command };

// The work a step waits for: while it runs, the card shows a spinner and the text; when it
// ends, the wizard moves on by itself.
enum class TWizardProgress : uint8_t { None, ScanRunning, SearchRunning, Restarting };

// What a step does when its card is shown.
enum class TWizardOnShow : uint8_t {
  Nothing,
  ShowDrivesPanel,  // the drive list panel is shown when it is hidden
  CountOwners,      // the owners are counted from the next scan on (GroupUsers)
  RestartOtherMode, // the program starts in the other window with the scenario chosen
};

struct TWizardElement;
using TWizardElementRef = std::shared_ptr<TWizardElement>;

struct TWizardElement
{
  QString Title;
  QString Description;
  // The image of a scenario in the program's image collection (scenarios and choices).
  QString Image;
  bool IsScenario = false;
  TWizardTargetKind TargetKind = TWizardTargetKind::None;
  QString TargetName; // the object name of the control or of the command's action
  TWizardProgress Progress = TWizardProgress::None;
  TWizardOnShow OnShow = TWizardOnShow::Nothing;
  QList<TWizardElementRef> SubElements;

  bool HasTarget() const { return TargetKind != TWizardTargetKind::None && !TargetName.isEmpty(); }
};

namespace Wizard {

// The texts of the progress checks.
QString ProgressText(TWizardProgress pProgress);

// The scenarios a window offers, in order: its own (with their steps) and then those of the
// other window, each with the two steps that switch to it. pLevel decides the cloud choice
// (offered above Simple). pSeparatorAt receives the position of the line between the two
// groups.
QList<TWizardElementRef> Scenarios(TWizardModule pRunning, TUILevel pLevel, int* pSeparatorAt = nullptr);

// Every step below pScenarios (choices and their steps included), depth first, each once.
QList<TWizardElementRef> AllSteps(const QList<TWizardElementRef>& pScenarios);

// Whether the tour opens when the window shows: with a window only, when the setting
// ShowFirstRunWizard is on or the command line holds /SHOWWIZARD. pScenario receives the text
// after the switch (a scenario's title; empty when none). pArguments start with the program.
bool OpensAtStart(bool pWithWindow, bool pShowFirstRunWizard, const QStringList& pArguments, QString* pScenario);

// The arguments of the restart in the other window with pScenarioTitle chosen there.
QStringList RestartArguments(TWizardModule pRunning, const QString& pScenarioTitle);

} // namespace Wizard

// The walk through the cards. Starts on card 0 with no scenario chosen.
class TWizardCore
{
public:
  explicit TWizardCore(QList<TWizardElementRef> pScenarios);

  const QList<TWizardElementRef>& Scenarios() const { return fScenarios; }
  // The element of card 0 ("What would you like to do?", the scenarios as its choices).
  TWizardElementRef Root() const { return fRoot; }

  int CardCount() const { return static_cast<int>(fCards.size()); }
  int CurrentCard() const { return fCurrent; }
  TWizardElementRef Card(int pIndex) const;
  TWizardElementRef Current() const { return Card(fCurrent); }
  bool IsLastCard() const { return fCurrent == CardCount() - 1; }
  TWizardElementRef ActiveScenario() const { return fActiveScenario; }

  // "Step {0}: " with the card's index and the element's title.
  QString StepLabel(int pIndex) const;
  // The header of the current card (title and description).
  QString HeaderTitle() const { return fHeaderTitle; }
  QString HeaderDescription() const { return fHeaderDescription; }
  // The steps of the indicator row and which of them is active (-1 on card 0).
  QList<TWizardElementRef> IndicatorSteps() const;
  int ActiveStepIndex() const { return fCurrent > 0 ? fCurrent - 1 : -1; }

  bool NextVisible() const { return fCurrent > 0; }
  bool NextEnabled() const { return fCurrent > 0 && !IsLastCard() && fNextEnabled; }
  bool PreviousVisible() const { return fCurrent > 0; }
  bool ShowAtStartVisible() const { return fCurrent == 0; }

  // Makes pScenario (a choice of the current card) the active scenario: its steps become the
  // cards after the current one, and the first of them is shown.
  void Choose(const TWizardElementRef& pScenario);
  // The scenario whose title equals pTitle (ignoring case) chosen from card 0; false when none.
  bool ChooseByTitle(const QString& pTitle);
  void Next();
  void Previous();
  // Back to card 0: every scenario card is removed and no scenario is active.
  void BackToStart();

  // Called with the card's element each time a card is shown (after the state is updated).
  std::function<void(const TWizardElementRef&)> OnCardShown;

private:
  void ShowCard(int pIndex);
  void RemoveFollowingCardsOfActiveScenario();
  TWizardElementRef ParentOf(const TWizardElementRef& pElement) const;

  QList<TWizardElementRef> fScenarios;
  TWizardElementRef fRoot;
  TWizardElementRef fAllDone;
  QList<TWizardElementRef> fCards;
  int fCurrent = 0;
  TWizardElementRef fActiveScenario;
  QString fHeaderTitle;
  QString fHeaderDescription;
  bool fNextEnabled = true;
};
