/*
 * Builds the wizard's guides as trees of shared elements and walks the user through them as a flat
 * row of cards. A scenario is a pick with steps beneath it, and a step with scenarios beneath it
 * is a choice card. The free functions build new trees on each call; Wizard joins those of the
 * running window with those of the other one and carries a scenario's title across a restart on
 * the command line. TWizardCore keeps the row in fCards between a fixed first and last card:
 * Choose splices steps in after fCurrent, and ShowCard settles the active scenario, header and
 * Next state before it calls OnCardShown.
 */
#include "windows/wizard/Korvalin.Wizard.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.CommandLineParser.h"

#include <QSet>

namespace {

const QString cParagraph = QStringLiteral("\r\n\r\n");

QString T(const char* pText)
{
  return ResStr(pText);
}

// The placeholder is filled after the lookup, so the looked-up text decides where the value
// stands. Every "{0}" in it is replaced.
QString With(const char* pText, const QString& pValue)
{
  return ResStr(pText).replace(QStringLiteral("{0}"), pValue);
}

// ---- The texts of the steps -----------------------------------------------------------------

QString D1()
{
  return T("Change the values of the current filter configuration, add new filters, or remove existing ones.");
}
QString D2()
{
  return T("Only files that match these filters will be considered a candidate for the duplicate search. You can "
           "speed up a duplicates search significantly, by limiting the amount of files that Korvalin has to compare "
           "with each other.");
}
QString D8()
{
  return T("Checkmark all files from the result list that you want to process.");
}
QString D9()
{
  return T("You can either browse the list manually, or use one of the functions in the highlighted menu, to "
           "automatically select a specific group of files, according to one of the available criteria.");
}
QString D10()
{
  return T("If, for instance, you want to process all but the newest file for each of your duplicate groups, you can "
           "select \"Check > All but newest\" from the highlighted menu.");
}
// The caption goes through T as well, so the sentence names the button by its looked-up text.
// D13("Move") asks for the text of "Move" first and then puts it between the quotes.
QString D13(const char* pCaption)
{
  return With("Click \"{0}\" in the \"Operations\" tab to open the file operations dialog.", T(pCaption));
}
QString D14()
{
  return T("You can select from a variety of different options, including a setting to create a log file of the "
           "operation.");
}
QString D15(const char* pTemplate)
{
  return With("Click the highlighted button and choose \"{0}\" from the list of available templates.", T(pTemplate));
}
QString D17()
{
  return T("NOTE: If you click \"Next\", the current application window will be closed.");
}
QString D25(const char* pMenu)
{
  return With("Open the menu under \"{0}\" and select one of the available export formats.", T(pMenu));
}
QString D26()
{
  return T("Select a destination for your report and click \"Save\" to export your scan results.");
}
QString D30()
{
  return T("Click \"Home > Scan > Select directory to scan\", to open the scan dialog.");
}
QString D35()
{
  return T("Once the scan has started, wait until it completes and continue with the next step. You can see the "
           "current progress in the status bar.");
}

// ---- Building elements ----------------------------------------------------------------------

TWizardElementRef Scenario(const char* pTitle, const char* pImage)
{
  // Title goes through the resource lookup, while the image name is an identifier and is taken as
  // it stands. IsScenario is what makes CollectSteps leave the element out of the step list and
  // still descend into its children.
  auto lElement = std::make_shared<TWizardElement>();
  lElement->Title = T(pTitle);
  lElement->Image = QString::fromLatin1(pImage);
  lElement->IsScenario = true;
  return lElement;
}

// The base of all steps. Without a target kind and name the card points at nothing in the window,
// as the choice cards do. Target names are identifiers and must not go through T, or a looked-up
// text would replace the name.
TWizardElementRef Step(const char* pTitle, const QString& pDescription,
                       TWizardTargetKind pKind = TWizardTargetKind::None, const char* pTarget = "",
                       TWizardProgress pProgress = TWizardProgress::None)
{
  auto lElement = std::make_shared<TWizardElement>();
  lElement->Title = T(pTitle);
  lElement->Description = pDescription;
  lElement->TargetKind = pKind;
  lElement->TargetName = QString::fromLatin1(pTarget);
  lElement->Progress = pProgress;
  return lElement;
}

TWizardElementRef Control(const char* pTitle, const QString& pDescription, const char* pControl,
                          TWizardProgress pProgress = TWizardProgress::None)
{
  return Step(pTitle, pDescription, TWizardTargetKind::Control, pControl, pProgress);
}

TWizardElementRef Command(const char* pTitle, const QString& pDescription, const char* pAction,
                          TWizardProgress pProgress = TWizardProgress::None)
{
  return Step(pTitle, pDescription, TWizardTargetKind::Command, pAction, pProgress);
}

// Changes the parent in place through the shared pointer and returns that same element, so a
// scenario can be filled while it is being passed to append. Calling it twice on one parent adds
// to the steps already there.
TWizardElementRef Add(const TWizardElementRef& pParent, QList<TWizardElementRef> pChildren)
{
  pParent->SubElements.append(pChildren);
  return pParent;
}

// ---- The main window's steps ----------------------------------------------------------------

TWizardElementRef SelectScanTarget(TUILevel pLevel)
{
  // A choice card: its children are scenarios, not steps, so ShowCard turns Next off until one is
  // picked. Every call makes a new tree, which gives each main scenario its own copy and lets
  // ParentOf find exactly one parent for it.
  TWizardElementRef lStep = Step("Select scan target", T("What kind of location would you like to scan?"));
  TWizardElementRef lDrive =
      Control("Start scan",
              T("Choose one of the available drives from the list and double click the one that you want to scan.") +
                  cParagraph + D35(),
              "DriveList", TWizardProgress::ScanRunning);
  lDrive->OnShow = TWizardOnShow::ShowDrivesPanel;
  lStep->SubElements.append(Add(Scenario("A drive on my computer", "Harddisk"), {lDrive}));
  lStep->SubElements.append(
      Add(Scenario("A single directory on my hard drive", "DirectorySelect"),
          {Command("Start scan",
                   D30() + u' ' +
                       T("Enter the path of the folder that you want to scan, or browse to select it. After that, "
                         "click \"Scan now\" to start the scan.") +
                       cParagraph + D35(),
                   "SelectDirectoryAction", TWizardProgress::ScanRunning)}));
  // Restricted and Simple get two locations to choose from; the other levels get this third one
  // too.
  if (pLevel != TUILevel::Restricted && pLevel != TUILevel::Simple)
    lStep->SubElements.append(
        Add(Scenario("Files that are located on a cloud storage, or UNIX system", "Cloud"),
            {Command("Start scan",
                     D30() + u' ' +
                         T("If you want to scan an S3 storage, select \"Amazon S3\". For a Linux drive, select "
                           "\"SSH\". After that, enter the required values and click \"Scan now\" to start the "
                           "scan.") +
                         cParagraph + D35(),
                     "SelectDirectoryAction", TWizardProgress::ScanRunning)}));
  return lStep;
}

// Without steps the bare scenarios come back, for CrossModuleScenarios to fill with its own two
// steps. The Add calls below address scenarios by index, so reordering the list means reordering
// them as well.
QList<TWizardElementRef> MainScenarios(bool pWithSteps, TUILevel pLevel)
{
  QList<TWizardElementRef> lScenarios{Scenario("Analyze the disk space and export a report", "DirectorySelect"),
                                      Scenario("Show the top 100 largest files", "TopFiles"),
                                      Scenario("Show statistics about file types", "FileExtension"),
                                      Scenario("Show statistics about file owners", "Users")};
  if (!pWithSteps)
    return lScenarios;
  const QString lSaveReport =
      D26() + u' ' + T("If you want to customize your report, you can click \"Customize Export\", before saving.");
  Add(lScenarios[0],
      {SelectScanTarget(pLevel),
       Command("Export results", D25("Home > Scan Result > Export") + cParagraph + lSaveReport, "ExportSaveAsAction")});
  Add(lScenarios[1],
      {SelectScanTarget(pLevel),
       Control("Show Top 100 files",
               T("Click the \"Top files\" tab on the right side. Korvalin will show a list of the largest files that "
                 "were identified during the scan."),
               "TopFilesTabButton"),
       Command("Delete files",
               T("If you want to free up disk space, you can check the result list and look for files that are no "
                 "longer needed. Select them and click \"Delete\" to delete the selected files."),
               "Top100DeleteAction")});
  Add(lScenarios[2],
      {SelectScanTarget(pLevel),
       Control("Show extension statistics",
               T("Click the \"Extensions\" tab on the right side. Korvalin will show a list of file extensions, "
                 "grouped by the type of data they represent. The list will show the amount of disk space that is "
                 "used up by each of the file groups."),
               "ExtensionsTabButton"),
       Command("Export results", D25("Extensions > Export > Export Extensions") + cParagraph + D26(),
               "SaveListDefaultAction")});
  TWizardElementRef lOwnersTarget = SelectScanTarget(pLevel);
  // Set on this scenario's own copy of the card, so the other three scenarios do not start
  // counting owners when they show theirs.
  lOwnersTarget->OnShow = TWizardOnShow::CountOwners;
  Add(lScenarios[3],
      {lOwnersTarget,
       Control("Show user statistics",
               T("Click the \"Users\" tab on the right side. Korvalin will show a list of the different users, and "
                 "the amount of disk space that is used up by the files that they own."),
               "UsersTabButton"),
       Command("Export results", D25("Users > Export > Export Users") + cParagraph + D26(), "SaveListDefaultAction")});
  return lScenarios;
}

// ---- The file search window's steps ---------------------------------------------------------

TWizardElementRef SelectSearchLocation()
{
  return Control("Select search location",
                 T("One of the first steps is to select a location that you want to search. You can search whole "
                   "drives, or specific folders. Click the panel at the top of the window, to open a list of the "
                   "available drives.") +
                     cParagraph +
                     T("Check any location that you want to search and uncheck the ones that you don't want to "
                       "search. By clicking the \"+\" button, you can also browse for other locations that you want "
                       "to search."),
                 "DriveListPanel");
}

TWizardElementRef CustomizeFilters(bool pDuplicates)
{
  // The filters are the expression builder on the search's own card.
  return Control("Customize filters", pDuplicates ? D1() + cParagraph + D2() : D1(), "CardPanel");
}

TWizardElementRef StartSearch()
{
  return Command("Start search", T("Press the \"Start\" button to start your search and wait until it has finished."),
                 "StartSearchAction", TWizardProgress::SearchRunning);
}

// Shared by the guides that work on checked files. The hint about keeping the newest file of a
// group is added for the duplicate search alone, as other results have no duplicate groups.
TWizardElementRef MarkFiles(bool pDuplicates)
{
  return Command("Mark files", D8() + cParagraph + D9() + (pDuplicates ? cParagraph + D10() : QString()),
                 "DropdownActionCheck");
}

TWizardElementRef DeleteSearchResults()
{
  return Command("Delete files", D13("Delete") + cParagraph + D14(), "DeleteCheckedFilesAction");
}

TWizardElementRef ProcessSearchResults(bool pDuplicates)
{
  // The last step of the duplicate, old file and large file guides, and a choice card like the
  // scan target. The steps of the pick land between this card and the closing one, so picking the
  // deletion adds "Mark files" and "Delete files" there.
  TWizardElementRef lStep = Step("Process search results",
                                 T("After the search has finished, you can now process the results of you search.") +
                                     QStringLiteral("\r\n") + T("What would you like to do?"));
  lStep->SubElements.append(
      Add(Scenario("Export results", "Item25"),
          {Command("Export results", D25("Operations > Export > Export") + cParagraph + D26(), "SaveResultsAction")}));
  lStep->SubElements.append(
      Add(Scenario("Delete files from the result list", "Delete"), {MarkFiles(pDuplicates), DeleteSearchResults()}));
  lStep->SubElements.append(
      Add(Scenario("Move files to another location", "Item138"),
          {MarkFiles(pDuplicates), Command("Move files", D13("Move") + cParagraph + D14(), "MoveCheckedAction")}));
  return lStep;
}

TWizardElementRef SelectTemplate(const char* pTemplate)
{
  return Control("Select template", D15(pTemplate), "AddCustomSearchButton");
}

// As with MainScenarios, the bare list serves the other window and the indexes below depend on its
// order. The temporary files and rename guides have no choice card: their steps run straight
// through.
QList<TWizardElementRef> SearchScenarios(bool pWithSteps)
{
  QList<TWizardElementRef> lScenarios{
      Scenario("Find duplicate files or folders", "SearchDuplicates"),
      Scenario("Find very old files", "SearchOldFiles"), Scenario("Find very large files", "SearchBigFiles"),
      Scenario("Find and delete temporary files", "SearchTemporaryFiles"), Scenario("Rename many files", "Rename")};
  if (!pWithSteps)
    return lScenarios;
  Add(lScenarios[0], {SelectSearchLocation(),
                      Control("Select duplicates search",
                              T("Select the duplicates search from the list of available search types on the left "
                                "hand side. Click the highlighted button to activate the duplicates search.") +
                                  cParagraph +
                                  T("After that, you can customize the search filters, select a different comparison "
                                    "method, or change the mode between duplicate files or folders."),
                              "DuplicateFiles"),
                      CustomizeFilters(true), StartSearch(), ProcessSearchResults(true)});
  Add(lScenarios[1], {SelectSearchLocation(), SelectTemplate("Modified long time ago"), CustomizeFilters(false),
                      StartSearch(), ProcessSearchResults(false)});
  Add(lScenarios[2], {SelectSearchLocation(), SelectTemplate("Large files"), CustomizeFilters(false), StartSearch(),
                      ProcessSearchResults(false)});
  Add(lScenarios[3], {SelectSearchLocation(), SelectTemplate("Temporary Files"), StartSearch(), MarkFiles(false),
                      DeleteSearchResults()});
  Add(lScenarios[4],
      {SelectSearchLocation(),
       Control("Select basic search",
               T("The \"Basic Search\" is the easiest way to find specific files. Click the highlighted button to "
                 "switch to the basic search."),
               "BasicSearch"),
       Control("Enter search filter",
               T("In this step, you can specify what files you want to search for.") + cParagraph +
                   T("In the basic search, you can search for files by their name, or path. Type your search filter "
                     "into the search bar, or enter \"*\", to list all files in the currently selected search "
                     "location."),
               "BasicSearchEdit"),
       StartSearch(), MarkFiles(false),
       Command("Open renamer dialog",
               T("In this step, we want to open the bulk renaming dialog and perform the renaming operation.") +
                   cParagraph +
                   T("Click the highlighted button to open the renamer dialog and add all files that were "
                     "previously checkmarked. You can also drag and drop files into the dialog."),
               "RenameItemsAction")});
  return lScenarios;
}

// The scenarios of the other window, each with the steps that switch there.
QList<TWizardElementRef> CrossModuleScenarios(TWizardModule pRunning, TUILevel pLevel)
{
  // The list is that of the window that is not running, built without steps, because its controls
  // and actions cannot be pointed at from here.
  QList<TWizardElementRef> lScenarios =
      pRunning == TWizardModule::Main ? SearchScenarios(false) : MainScenarios(false, pLevel);
  for (const TWizardElementRef& lScenario : lScenarios) {
    TWizardElementRef lContinue;
    if (pRunning == TWizardModule::Main) {
      lScenario->SubElements.append(
          Command("Switch to file search",
                  T("This action is part of the Korvalin file search module. You can click the highlighted button "
                    "under \"Home > Tools > Open Korvalin File Search\" to start the Korvalin file search. Click "
                    "\"Next\" to automatically restart in file search mode.") +
                      cParagraph + D17(),
                  "FileSearchAction"));
      lContinue = Step("Continue in File Search mode", QString());
    } else {
      lScenario->SubElements.append(
          Step("Switch to main module", T("This action is part of the Korvalin main module. Click \"Next\" to restart "
                                          "in \"main module\" mode.") +
                                            cParagraph + D17()));
      lContinue = Step("Continue in Main mode", QString());
    }
    // Showing this card is what asks for the restart, so it has to come after the card that warns
    // about the window closing. Appended first, it would restart before the user had read the
    // note.
    lContinue->OnShow = TWizardOnShow::RestartOtherMode;
    lContinue->Progress = TWizardProgress::Restarting;
    lScenario->SubElements.append(lContinue);
  }
  return lScenarios;
}

// Walks depth first, parents before children, and appends to pSteps in that order. pSeen is keyed
// by address, so an element reachable by two paths is listed once and a loop in the tree would
// end. Steps with equal titles, such as the "Start scan" of each location, remain separate
// entries.
void CollectSteps(const QList<TWizardElementRef>& pElements, QList<TWizardElementRef>& pSteps,
                  QSet<const TWizardElement*>& pSeen)
{
  for (const TWizardElementRef& lElement : pElements) {
    if (!lElement || pSeen.contains(lElement.get()))
      continue;
    pSeen.insert(lElement.get());
    if (!lElement->IsScenario)
      pSteps.append(lElement);
    CollectSteps(lElement->SubElements, pSteps, pSeen);
  }
}

// Looks at the descendants of pTree and not at pTree itself, comparing pointers. Unlike
// CollectSteps it does not skip null children, so the tree must have none.
bool Contains(const TWizardElementRef& pTree, const TWizardElementRef& pElement)
{
  for (const TWizardElementRef& lChild : pTree->SubElements)
    if (lChild == pElement || Contains(lChild, pElement))
      return true;
  return false;
}

} // namespace

// ---- Wizard -----------------------------------------------------------------------------------

QString Wizard::ProgressText(TWizardProgress pProgress)
{
  // A step without progress gives an empty text.
  switch (pProgress) {
  case TWizardProgress::ScanRunning: return ResStr("A scan is currently running. Please wait...");
  case TWizardProgress::SearchRunning: return ResStr("Search is running. Please wait...");
  case TWizardProgress::Restarting: return ResStr("Restarting. Please wait...");
  case TWizardProgress::None: break;
  }
  return QString();
}

QList<TWizardElementRef> Wizard::Scenarios(TWizardModule pRunning, TUILevel pLevel, int* pSeparatorAt)
{
  QList<TWizardElementRef> lScenarios =
      pRunning == TWizardModule::Main ? MainScenarios(true, pLevel) : SearchScenarios(true);
  // Taken before the other window's scenarios are appended, so it is the index of the first of
  // them: 4 when the main window runs, 5 when the search window does.
  if (pSeparatorAt)
    *pSeparatorAt = static_cast<int>(lScenarios.size());
  lScenarios.append(CrossModuleScenarios(pRunning, pLevel));
  return lScenarios;
}

QList<TWizardElementRef> Wizard::AllSteps(const QList<TWizardElementRef>& pScenarios)
{
  QList<TWizardElementRef> lSteps;
  // One set for the whole walk, so an element shared between two scenarios would still appear
  // once.
  QSet<const TWizardElement*> lSeen;
  CollectSteps(pScenarios, lSteps, lSeen);
  return lSteps;
}

bool Wizard::OpensAtStart(bool pWithWindow, bool pShowFirstRunWizard, const QStringList& pArguments, QString* pScenario)
{
  // Cleared before any return, so the caller never reads a title left from before.
  if (pScenario)
    pScenario->clear();
  if (!pWithWindow)
    return false;
  // The switch opens the wizard even when the first-run setting is off. "/SHOWWIZARD /NOSPLASH"
  // opens it with an empty pScenario, as the word after the switch is itself a switch, and the
  // user starts on the first card.
  const bool lSwitch = TQivCommandLineParser::FindSwitch(QStringLiteral("SHOWWIZARD"), pArguments);
  if (lSwitch && pScenario) {
    const QString lTitle =
        TQivCommandLineParser::FindParameterAfterSwitch(QStringLiteral("SHOWWIZARD"), pArguments, 1, true);
    // The next switch is no title (no scenario's title starts like one).
    if (!lTitle.startsWith(u'/') && !lTitle.startsWith(u'-'))
      *pScenario = lTitle;
  }
  return lSwitch || pShowFirstRunWizard;
}

// The counterpart of OpensAtStart. The title must directly follow /SHOWWIZARD, since it is read as
// that switch's parameter, and it stays one list entry although it contains blanks. From the main
// window, "Rename many files" gives /SEARCH, /NOSPLASH, /SHOWWIZARD, Rename many files; from the
// search window /SEARCH is left out.
QStringList Wizard::RestartArguments(TWizardModule pRunning, const QString& pScenarioTitle)
{
  QStringList lArguments;
  if (pRunning == TWizardModule::Main)
    lArguments << QStringLiteral("/SEARCH");
  lArguments << QStringLiteral("/NOSPLASH") << QStringLiteral("/SHOWWIZARD") << pScenarioTitle;
  return lArguments;
}

// ---- TWizardCore ------------------------------------------------------------------------------

TWizardCore::TWizardCore(QList<TWizardElementRef> pScenarios)
    : fScenarios(std::move(pScenarios))
    , fRoot(std::make_shared<TWizardElement>())
    , fAllDone(std::make_shared<TWizardElement>())
{
  fRoot->Title = ResStr("What would you like to do?");
  // Hanging the scenarios under the root gives ParentOf a single tree to search.
  fRoot->SubElements = fScenarios;
  fAllDone->Title = ResStr("All Done!");
  fCards = {fRoot, fAllDone};
  // A handler assigned to OnCardShown after construction hears nothing of this first card.
  ShowCard(0);
}

// Null for an index outside the row; callers such as StepLabel have to allow for that.
TWizardElementRef TWizardCore::Card(int pIndex) const
{
  return pIndex >= 0 && pIndex < fCards.size() ? fCards[pIndex] : nullptr;
}

// The number is the card's position, and the first card is 0, so the first step of a guide reads
// "Step 1:". An index without a card gives the number with no title.
QString TWizardCore::StepLabel(int pIndex) const
{
  const TWizardElementRef lElement = Card(pIndex);
  return ResStr("Step {0}:").replace(QStringLiteral("{0}"), QString::number(pIndex)) + u' ' +
         (lElement ? lElement->Title : QString());
}

QList<TWizardElementRef> TWizardCore::IndicatorSteps() const
{
  // Leaves out the first and the closing card. With no scenario chosen the row has two cards, the
  // length is 0 and the list is empty.
  return fCards.mid(1, fCards.size() - 2);
}

void TWizardCore::Choose(const TWizardElementRef& pScenario)
{
  // A second click on the scenario already active must not insert its steps twice.
  if (!pScenario || pScenario == fActiveScenario)
    return;
  fActiveScenario = pScenario;
  // The steps go directly behind the current card, in order, and the rest of the outer scenario
  // moves back. With the cards root, Select scan target, Export results, All Done and fCurrent 1,
  // picking the drive inserts "Start scan" at 2 and moves "Export results" to 3.
  for (qsizetype i = 0; i < pScenario->SubElements.size(); ++i)
    fCards.insert(fCurrent + 1 + i, pScenario->SubElements[i]);
  ShowCard(fCurrent + 1);
}

// Searches the top-level scenarios, not the picks inside a choice card, and ignores case. Answers
// false and leaves the cards as they are when the title is empty or unknown.
bool TWizardCore::ChooseByTitle(const QString& pTitle)
{
  if (pTitle.isEmpty())
    return false;
  for (const TWizardElementRef& lScenario : fScenarios)
    if (lScenario->Title.compare(pTitle, Qt::CaseInsensitive) == 0) {
      // Must come before Choose, which inserts behind fCurrent and ignores the scenario already
      // active. With the reset, naming the active scenario starts it over. OnCardShown is called
      // twice on this path, for the first card and then for the scenario's first step.
      BackToStart();
      Choose(lScenario);
      return true;
    }
  return false;
}

// Moves by position and does not look at fNextEnabled; on the last card it does nothing.
void TWizardCore::Next()
{
  if (fCurrent + 1 < fCards.size())
    ShowCard(fCurrent + 1);
}

// Going back to card 0 gives up the chosen scenario, because ShowCard then resets the row.
void TWizardCore::Previous()
{
  if (fCurrent > 0)
    ShowCard(fCurrent - 1);
}

void TWizardCore::BackToStart()
{
  fCards = {fRoot, fAllDone};
  fActiveScenario.reset();
  ShowCard(0);
}

// Answers the element directly above pElement: for a choice card the scenario that offers it, for
// a top-level scenario the root. Null for the root itself and for an element outside the tree.
TWizardElementRef TWizardCore::ParentOf(const TWizardElementRef& pElement) const
{
  std::function<TWizardElementRef(const TWizardElementRef&)> lSearch =
      [&](const TWizardElementRef& pTree) -> TWizardElementRef {
    for (const TWizardElementRef& lChild : pTree->SubElements) {
      if (lChild == pElement)
        return pTree;
      if (TWizardElementRef lFound = lSearch(lChild))
        return lFound;
    }
    return nullptr;
  };
  return pElement == fRoot ? nullptr : lSearch(fRoot);
}

void TWizardCore::RemoveFollowingCardsOfActiveScenario()
{
  if (!fActiveScenario)
    return;
  // Starts at size - 2 to spare the closing card and runs backwards so that a removal does not
  // shift cards still to be visited. Cards up to fCurrent and those of the outer scenario stay.
  // After the drive was picked, going back to card 1 removes "Start scan" at 2 and keeps "Export
  // results".
  for (qsizetype i = fCards.size() - 2; i > fCurrent; --i)
    if (fActiveScenario->SubElements.contains(fCards[i]))
      fCards.removeAt(i);
  fNextEnabled = false;
}

void TWizardCore::ShowCard(int pIndex)
{
  // Set first, because RemoveFollowingCardsOfActiveScenario below counts from fCurrent.
  fCurrent = pIndex;
  fNextEnabled = true;
  // Held by value, so the element outlives the changes to fCards below.
  const TWizardElementRef lElement = Current();
  if (pIndex == 0) {
    // Back on the first card: no scenario is active and none of its cards stays.
    fCards = {fRoot, fAllDone};
    fActiveScenario.reset();
  } else if (fActiveScenario && !lElement->SubElements.isEmpty()) {
    // A choice card: the user picks. Shown again from a pick's cards, the pick's cards go
    // and the scenario that offers the choice is the active one again.
    fNextEnabled = false;
    if (!Contains(fActiveScenario, lElement)) {
      // Must run while the pick is still the active scenario, since its steps are the ones to
      // remove. Only then does the parent take over, which also lets the user choose the same pick
      // again.
      RemoveFollowingCardsOfActiveScenario();
      fActiveScenario = ParentOf(lElement);
    }
  }
  // Comes after the block above, so a choice card shown again at index 1 gets the title of its
  // outer scenario and not that of the dropped pick.
  if (pIndex == 0) {
    fHeaderTitle = lElement->Title;
    fHeaderDescription = lElement->Description;
  } else if (pIndex == 1 && fActiveScenario) {
    fHeaderTitle = fActiveScenario->Title;
    fHeaderDescription = fActiveScenario->Description;
  } else if (pIndex > 1) {
    // From card 2 on, the title set at card 1 stays and the description names the pick when it
    // differs: "Analyze the disk space and export a report" over "A drive on my computer". Without
    // a nested pick both titles are equal and the description is empty.
    fHeaderDescription = fActiveScenario && fActiveScenario->Title.compare(fHeaderTitle, Qt::CaseInsensitive) != 0
                             ? fActiveScenario->Title
                             : QString();
  }
  // Last, so that the handler finds cards, header and Next state already settled.
  if (OnCardShown)
    OnCardShown(lElement);
}
