// The duplicates list without its control: groups with their files as rows below them, the
// marking rules, the byte-by-byte verification of groups, what a deduplication would
// remove and the deduplication itself, over real files in a temporary folder.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "expressions/Qiv.Expressions.h"
#include "platform/Platform.FileNames.h"
#include "search/engine/Search.Results.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenter.Duplicates.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"
#include "windows/search/Search.UI.Main.RowLocks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace SearchRunTest;

namespace {

// Stands in for the search window: each presenter ID is answered as visible, so the duplicates
// list never counts as hidden, and activating a view state does nothing because there is no window
// to switch.
class TDuplicatesListShown : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return true; }
  void ActivateViewState(const TPresenterID&) override {}
};

// A file of a group: its name, content and age in seconds.
struct TGroupFile
{
  const char* Name;
  QByteArray Content;
  // Subtracted from the clock reading in Group, so a larger number is an older file: 300 lies
  // before 100.
  int Age;
};

// Gives each test one presenter registered with a manager of its own. A test builds its groups
// with Group, hands them over with Show, sets marks with SetChecked and compares the outcome as
// text through Shown.
class DuplicateSearchPresenter : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fList = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    fPresenter = Make<TDuplicateSearchPresenter>(
        TSearchPresenterCreationParams::Create(S("Duplicates"), PresenterIDDuplicatesSearch, fManager));
    // Registered under the same ID it was created with, which is the ID the manager knows the list
    // by.
    fManager->RegisterPresenter(PresenterIDDuplicatesSearch, fPresenter, true);
  }
  // Runs after a failed assertion in the test body too, so a test that turned the silent mode on
  // cannot leave it on for the next one.
  void TearDown() override
  {
    TQIVCommonGlobalOptions::SetSilentMode(false);
    fManager->Dispose();
    // A group and its members hold each other.
    DissolveResultGroups(fGroups);
    // Both lists are needed: fGroups still has the groups a test removed from the result list,
    // while fList also has the groups a verification made, which Group never saw.
    DissolveResultGroups(fList->ToArray());
  }

  QString In(const QString& pName) const { return fTemp.path() + u'/' + pName; }

  // A group of pFiles, written to disk, as the grouping publishes it.
  Ref<TDuplicatesGroup> Group(const QList<TGroupFile>& pFiles)
  {
    // The group is named after its first file, so a group row and its first file share a name: the
    // files f1 and f2 show as "f1: f1 f2".
    const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QString::fromUtf8(pFiles.first().Name));
    // One clock reading for the whole group: files of one age must not differ by a second
    // that ticked between them.
    const time_t lNow = time(nullptr);
    // The order of the steps matters: the file is closed before its time is set, since writing
    // would move the time back to now, and its information is read after that, so that the row
    // carries the backdated time the newest and oldest rules compare.
    for (const TGroupFile& lFile : pFiles) {
      const QString lPath = In(QString::fromUtf8(lFile.Name));
      QFile lOut(lPath);
      EXPECT_TRUE(lOut.open(QIODevice::WriteOnly));
      lOut.write(lFile.Content);
      lOut.close();
      const time_t lTime = lNow - lFile.Age;
      const struct utimbuf lTimes
      {
        lTime, lTime
      };
      // Sets the access and the modification time to the same second. With an age of 300 the file
      // looks five minutes old without the test having to wait.
      EXPECT_EQ(::utime(EncodeFileName(lPath).constData(), &lTimes), 0);
      TByHandleFileInformation lInformation;
      TFile::GetFileInformation(lPath, lInformation);
      const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(Ref<IHierarchicalRoot>());
      lItem->SetFullPath(lPath);
      lItem->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(lInformation.FileSize));
      lItem->SetValue(Own(vt_LastChange), QVariant::fromValue<qint64>(int64_t(lInformation.LastWriteTime.Date)));
      // The new object is not kept here. Creating it ties the item to the group, and that tie
      // keeps the item alive once lItem goes out of scope at the end of the round.
      Make<TSearchResultData>(lItem, Ref<IHierarchicalObject>(lGroup), nullptr);
    }
    // The presenter takes groups out of fList while it works; the second reference in fGroups
    // keeps them reachable for TearDown.
    fList->Add(Ref<IHierarchicalObject>(lGroup));
    fGroups.append(Ref<IHierarchicalObject>(lGroup));
    return lGroup;
  }
  // Shows the groups made so far.
  void Show() { fPresenter->SetResultList(fList); }

  // A group row gives its own name, a file row the last part of its path, so the expected texts do
  // not depend on the temporary folder.
  static QString Name(PVirtualNode pNode)
  {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pNode->Data);
    return Supports<IFileGroup>(lObject) ? lObject->GetFormattedString(Own(vt_Name))
                                         : QFileInfo(lObject->GetFullPath()).fileName();
  }
  // A mixed state does not count as checked. Shown asks this for file rows alone; tests read the
  // state of a group row directly.
  static bool Checked(PVirtualNode pNode) { return pNode->CheckState == csCheckedNormal; }
  // Each group as "name: file file ...", checked files with a "+".
  QStringList Shown() const
  {
    QStringList lGroups;
    for (PVirtualNode lGroup : fPresenter->GroupNodes()) {
      QString lText = Name(lGroup) + u':';
      for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
        lText += u' ' + Name(lFile) + (Checked(lFile) ? S("+") : QString());
      lGroups.append(lText);
    }
    return lGroups;
  }
  // Sets the mark of each file row, not just of the named ones: a file missing from pNames is
  // unchecked, so a case starts from a known state and an empty list clears all marks. The names
  // must differ between groups, as a name is looked for in all of them.
  void SetChecked(const QStringList& pNames)
  {
    for (PVirtualNode lGroup : fPresenter->GroupNodes())
      for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
        fPresenter->GetView()->SetCheckState(lFile, pNames.contains(Name(lFile)) ? csCheckedNormal : csUncheckedNormal);
  }
  // lstat does not follow a symbolic link, so two paths with the same number are hard links to one
  // file and not a link pointing to the other. The numbers are comparable because the files lie in
  // one folder. A path that cannot be read gives 0.
  static uint64_t Inode(const QString& pPath)
  {
    struct stat lStat;
    return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 ? lStat.st_ino : 0;
  }

  QTemporaryDir fTemp;
  TSearchSettingsScope fSettings;
  Ref<TDuplicatesListShown> fView = Make<TDuplicatesListShown>();
  // Built from the raw pointer of fView, so fView has to be declared before it: members are
  // initialised in the order of their declaration.
  Ref<TFileSearchPresenterManager> fManager = Make<TFileSearchPresenterManager>(fView.get());
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> fList;
  QList<Ref<IHierarchicalObject>> fGroups; // every group made, dissolved at the end
  Ref<TDuplicateSearchPresenter> fPresenter;
};

TEST_F(DuplicateSearchPresenter, TheMarkingRulesSetTheReferenceFileAndTheOthersOfEachGroup)
{
  // f2 is the newest, f1 the oldest; the second group's files are all of one age.
  Group({{"f1", "a", 300}, {"f2", "a", 100}, {"f3", "a", 200}});
  // The equal ages make a tie for newest and oldest. The expected texts settle it for the first
  // file: "all but the newest" leaves g1 unchecked and checks g2.
  Group({{"g1", "b", 100}, {"g2", "b", 100}});
  Show();
  struct TCase
  {
    const char* Name;
    QStringList CheckedBefore;
    TCheckAmount Amount;
    TCheckSpecification Specification;
    TMarkState MarkState;
    QStringList Expected;
  };
  // The last case shows what the mark state narrows. Over all files f2 (age 100) would be the
  // newest, but among the checked f1 (300) and f3 (200) it is f3, so f3 loses its mark and f1
  // keeps it.
  const QList<TCase> lCases = {
      {"all but the newest", {}, allBut, newest, ms_All, {S("f1: f1+ f2 f3+"), S("g1: g1 g2+")}},
      {"uncheck the oldest, the others keep their marks",
       {S("f1"), S("f2"), S("g2")},
       uncheck,
       oldest,
       ms_All,
       {S("f1: f1 f2+ f3"), S("g1: g1 g2+")}},
      {"only the first", {S("f2"), S("f3"), S("g2")}, only, first, ms_All, {S("f1: f1+ f2 f3"), S("g1: g1+ g2")}},
      {"all but the last", {}, allBut, last, ms_All, {S("f1: f1+ f2+ f3"), S("g1: g1+ g2")}},
      {"uncheck the newest of the checked ones",
       {S("f1"), S("f3"), S("g1"), S("g2")},
       uncheck,
       newest,
       ms_Checked,
       {S("f1: f1+ f2 f3"), S("g1: g1 g2+")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    SetChecked(lCase.CheckedBefore);
    fPresenter->Check(lCase.Amount, lCase.Specification, lCase.MarkState);
    EXPECT_EQ(Shown(), lCase.Expected);
  }
  // The group row follows its files.
  SetChecked({S("f1"), S("f2"), S("f3")});
  // f1 is the oldest and loses its mark while f2 and f3 keep theirs, which makes the group row
  // mixed.
  fPresenter->Check(uncheck, oldest, ms_All);
  EXPECT_EQ(int(fPresenter->GroupNodes().first()->CheckState), int(csMixedNormal));
  // The rule first clears the marks in its range, here f2 and f3, and then marks all but the
  // newest of that range. As the range is the checked files, the first step has emptied it, and
  // the group ends with no mark at all.
  fPresenter->Check(allBut, newest, ms_Checked); // nothing left of ms_Checked after step one
  EXPECT_EQ(int(fPresenter->GroupNodes().first()->CheckState), int(csUncheckedNormal));
}

TEST_F(DuplicateSearchPresenter, OneFileOfAGroupStaysUnchecked)
{
  Group({{"f1", "a", 300}, {"f2", "a", 100}, {"f3", "a", 200}});
  Group({{"g1", "b", 100}, {"g2", "b", 100}});
  Show();
  // With this setting, checking the last unchecked file of a group gives up the mark of another
  // one. The cases expect the next file to lose it, and after the last file the first: checking f2
  // unchecks f3, checking f3 unchecks f1.
  fSettings->EnsureOneUncheckedDuplicate = true;
  struct TCase
  {
    const char* Name;
    QStringList CheckedBefore;
    const char* Checking;
    QStringList Expected;
  };
  const QList<TCase> lCases = {
      {"the last unchecked file unchecks its successor",
       {S("f1"), S("f3")},
       "f2",
       {S("f1: f1+ f2+ f3"), S("g1: g1 g2")}},
      {"the last file unchecks the first", {S("f1"), S("f2")}, "f3", {S("f1: f1 f2+ f3+"), S("g1: g1 g2")}},
      {"another file is still unchecked", {S("f1")}, "f2", {S("f1: f1+ f2+ f3"), S("g1: g1 g2")}},
      {"a group of two: the first is unchecked", {S("g1")}, "g2", {S("f1: f1 f2 f3"), S("g1: g1 g2+")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    SetChecked(lCase.CheckedBefore);
    for (PVirtualNode lGroup : fPresenter->GroupNodes())
      for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
        if (Name(lFile) == QString::fromUtf8(lCase.Checking))
          fPresenter->SetFileChecked(lFile, true);
    EXPECT_EQ(Shown(), lCase.Expected);
  }
  // Every file checked: each group's first file becomes unchecked.
  SetChecked({S("f1"), S("f2"), S("f3"), S("g1"), S("g2")});
  // Here no single file was clicked whose successor could give way, so it is the first file of
  // each group that loses its mark.
  fPresenter->EnsureOneUncheckedDuplicate();
  EXPECT_EQ(Shown(), (QStringList{S("f1: f1 f2+ f3+"), S("g1: g1 g2+")}));
}

TEST_F(DuplicateSearchPresenter, TheVerificationKeepsEqualFilesTogetherAndTakesTheOthersOut)
{
  const QByteArray lA(70000, 'a');
  QByteArray lB = lA;
  // The two contents have the same size and differ in the last of 70000 bytes. A comparison that
  // stopped after the first 65536 bytes would take them for equal.
  lB[lB.size() - 1] = 'b';
  struct TCase
  {
    const char* Name;
    QList<TGroupFile> Files;
    int Removed;
    QStringList Expected;
  };
  // Removed counts the files left without an equal partner. A second pair becomes a group and
  // counts 0, a single odd file counts 1, and two files that differ from each other count 2, as
  // neither can form a group. When the first file goes, the remaining group is named after the
  // next one: e1 instead of e0.
  const QList<TCase> lCases = {
      {"two pairs: the second one forms a group of its own",
       {{"a1", lA, 1}, {"b1", lB, 1}, {"a2", lA, 1}, {"b2", lB, 1}},
       0,
       {S("a1: a1 a2"), S("b1: b1 b2")}},
      {"one file differs", {{"c1", lA, 1}, {"x", lB, 1}, {"c2", lA, 1}}, 1, {S("c1: c1 c2")}},
      {"two different files: no group is left", {{"d1", lA, 1}, {"d2", lB, 1}}, 2, {}},
      {"the first file differs from the others", {{"e0", lB, 1}, {"e1", lA, 1}, {"e2", lA, 1}}, 1, {S("e1: e1 e2")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Has to come before Clear: the groups a verification made are in no other list of the test,
    // and once out of this one they could not be dissolved any more.
    DissolveResultGroups(fList->ToArray()); // the groups the last case's verification made
    fList->Clear();
    Group(lCase.Files);
    // Show hands over the same list object in each case, so the presenter is first given none and
    // then takes up the new content.
    fPresenter->SetResultList(nullptr);
    Show();
    // The comparison works on the selection, so the group row has to be selected first.
    fPresenter->GetView()->SetSelected(fPresenter->GroupNodes().first(), true);
    EXPECT_EQ(fPresenter->CompareSelectedDupGroupBytewise(), lCase.Removed);
    EXPECT_EQ(Shown(), lCase.Expected);
    // The result list holds the same groups.
    QStringList lListed;
    for (const Ref<IHierarchicalObject>& lRow : fList->ToArray())
      lListed.append(lRow->GetFormattedString(Own(vt_Name)));
    // The part before the colon is the group's name: "a1: a1 a2" gives "a1". Comparing it with
    // fList catches a verification that changes the rows but not the result list.
    QStringList lShownGroups;
    for (const QString& lGroup : Shown())
      lShownGroups.append(lGroup.section(u':', 0, 0));
    EXPECT_EQ(lListed, lShownGroups);
  }
}

TEST_F(DuplicateSearchPresenter, TheSummaryTellsWhatADeduplicationRemovesAndRowsCarryTheirGroupNumber)
{
  Group({{"f1", QByteArray(100, 'a'), 300}, {"f2", QByteArray(100, 'a'), 100}, {"f3", QByteArray(100, 'a'), 200}});
  Group({{"g1", QByteArray(10, 'b'), 100}, {"g2", QByteArray(10, 'b'), 100}});
  Show();
  SetChecked({S("f1"), S("f2"), S("f3"), S("g1")});
  const Ref<ISearchResultSummary> lSummary = fPresenter->GetDeduplicationInformation();
  // All files: one of each group stays. Checked: every file of the first group, one stays.
  EXPECT_EQ(lSummary->NumberOfItems(ms_All), 3);
  // Two of the three files of 100 bytes and one of the two files of 10 bytes: 2 * 100 + 10 = 210.
  EXPECT_EQ(lSummary->SizeOfItems(ms_All), 210);
  EXPECT_EQ(lSummary->NumberOfItems(ms_Checked), 3);
  // The same sum for another reason: f1, f2 and f3 are all checked, so one of them has to stay,
  // while g1 can go because the unchecked g2 remains.
  EXPECT_EQ(lSummary->SizeOfItems(ms_Checked), 210);
  EXPECT_EQ(lSummary->NumberOfItems(ms_Selected), 0);
  const Ref<IViewModelProvider<IHierarchicalObject>> lViewModel = fPresenter->GetViewModelProvider();
  EXPECT_TRUE(lViewModel->GetTitle(ms_Checked).endsWith(S(" - Deduplication will remove 3 duplicates (210 Bytes)")))
      << lViewModel->GetTitle(ms_Checked).toStdString();
  EXPECT_FALSE(lViewModel->GetTitle(ms_UnSpecified).contains(S("Deduplication")));
  QStringList lNumbers;
  for (PVirtualNode lGroup : fPresenter->GroupNodes()) {
    lNumbers.append(lViewModel->GetText(lGroup->Data, Own(vt_GroupID), nullptr, TSizeFormat::Default()));
    for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
      lNumbers.append(lViewModel->GetText(lFile->Data, Own(vt_GroupID), nullptr, TSizeFormat::Default()));
  }
  // The numbers count from 0, and a group row has the same number as its files: four rows of the
  // first group, three of the second.
  EXPECT_EQ(lNumbers, (QStringList{S("0"), S("0"), S("0"), S("0"), S("1"), S("1"), S("1")}));
}

TEST_F(DuplicateSearchPresenter, AnUnattendedDeduplicationLinksTheCheckedFilesAndDissolvesTheGroups)
{
  // In silent mode the run needs no consent and is over when DeduplicateFiles returns, which is
  // why the results are read below without waiting.
  TQIVCommonGlobalOptions::SetSilentMode(true);
  fSettings->DeduplicateLogFile = In(S("dedup.log"));
  const QByteArray lSame(5000, 's');
  Group({{"k", lSame, 300}, {"d1", lSame, 100}, {"d2", lSame, 200}});
  // m2 is put into the group although its content differs, as if it had changed since the search.
  // The run has to notice this and leave the file alone.
  Group({{"m1", lSame, 100}, {"m2", "other", 100}, {"m3", lSame, 300}});
  Show();
  SetChecked({S("d1"), S("d2"), S("m1"), S("m2")});
  fPresenter->DeduplicateFiles(ms_Checked);
  // The unchecked k is kept for d1 and d2; m3 for m1, while m2 differs and stays.
  EXPECT_EQ(Inode(In(S("d1"))), Inode(In(S("k"))));
  EXPECT_EQ(Inode(In(S("d2"))), Inode(In(S("k"))));
  EXPECT_EQ(Inode(In(S("m1"))), Inode(In(S("m3"))));
  EXPECT_NE(Inode(In(S("m2"))), Inode(In(S("m3"))));
  // d1, d2 and m1 were replaced. m2 is not among them but is the one error.
  EXPECT_EQ(fPresenter->LastDeduplicated().size(), 3);
  ASSERT_EQ(fPresenter->LastDeduplicationErrors().size(), 1);
  EXPECT_EQ(QFileInfo(fPresenter->LastDeduplicationErrors().first()->GetFullPath()).fileName(), S("m2"));
  // The replaced files left the list: the first group is dissolved, the second keeps the
  // file that could not be replaced with its kept file.
  EXPECT_EQ(Shown(), (QStringList{S("m1: m2+ m3")}));
  EXPECT_EQ(fPresenter->LogFileName(), In(S("dedup.log")));
  EXPECT_FALSE(fPresenter->DeduplicationRunning());
}

TEST_F(DuplicateSearchPresenter, ARunWithAUserDeduplicatesOnlyWithConsentOnAPoolOfItsOwn)
{
  const QByteArray lSame(100, 's');
  Group({{"k", lSame, 300}, {"d1", lSame, 100}});
  Show();
  SetChecked({S("d1")});
  fPresenter->DeduplicateFiles(ms_Checked);
  // Outside silent mode and with no confirmation set, the call leaves the files as they were: d1
  // is still a file of its own.
  EXPECT_NE(Inode(In(S("d1"))), Inode(In(S("k"))));
  // The confirmation receives the mark state of the run, and agrees to the checked files alone.
  fPresenter->SetDeduplicationConfirmation([](TMarkState pState) { return pState == ms_Checked; });
  fSettings->DeduplicateLogFile = In(S("dedup.log"));
  // With consent the run goes to its own pool and ends on the main thread.
  fPresenter->DeduplicateFiles(ms_Checked);
  // One deadline for all rounds of the loop, on a clock that does not jump when the system time is
  // set.
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    TMainThreadWait lWait;
    // The run ends with a call queued for the main thread, which is this one. Without working
    // through the queue here, the loop would wait until the deadline for an end that cannot
    // arrive.
    ProcessMainThreadQueue();
    if (!fPresenter->DeduplicationRunning() || !lWait.Wait(lDeadline))
      break;
  }
  ProcessMainThreadQueue();
  // Stops the test if the run is still going, since the checks below read files and lists it would
  // be changing.
  ASSERT_FALSE(fPresenter->DeduplicationRunning());
  EXPECT_EQ(Inode(In(S("d1"))), Inode(In(S("k"))));
  EXPECT_EQ(fPresenter->LastDeduplicated().size(), 1);
  // Only k was left in the group, and a single file is no duplicate, so the group is gone from the
  // list.
  EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(DuplicateSearchPresenter, ACsvExportStartsWithTheGroupNumberOtherMediaDoNot)
{
  // Asks for the columns anew on each call and lists them in their order, so that two calls can
  // show whether the first one left something behind.
  const auto lVisible = [this](TMediaType pMedia) {
    TMetaDataArray lIds;
    const Ref<IEnumerator<Ref<IColumn>>> lColumns =
        fPresenter->GetColumnsForMedia(pMedia)->GetVisibleEnumerator(pMedia);
    while (lColumns->MoveNext())
      lIds.append(lColumns->GetCurrent()->GetMetaData());
    return lIds;
  };
  const TMetaDataArray lScreen = lVisible(cmScreen);
  ASSERT_FALSE(lScreen.isEmpty());
  EXPECT_FALSE(lScreen.contains(Own(vt_GroupID)));
  const TMetaDataArray lCsv = lVisible(cmCSV);
  ASSERT_FALSE(lCsv.isEmpty());
  EXPECT_EQ(lCsv.first(), Own(vt_GroupID));
  // Together with the second request below, this would reveal a group number being inserted again
  // each time the columns are asked for.
  EXPECT_EQ(lCsv.count(Own(vt_GroupID)), 1);
  EXPECT_EQ(lCsv.mid(1), lVisible(cmCSV).mid(1)); // asked again: the same columns
  // Asked after the CSV columns on purpose: the group number added for them must not turn up in
  // another medium.
  EXPECT_FALSE(lVisible(cmText).contains(Own(vt_GroupID)));
}

TEST_F(DuplicateSearchPresenter, SelectingAGroupSelectsItsFilesUnlessTheListIsUpdating)
{
  Group({{"f1", "a", 1}, {"f2", "a", 1}});
  Group({{"g1", "b", 1}, {"g2", "b", 1}});
  Show();
  const QList<PVirtualNode> lGroups = fPresenter->GroupNodes();
  ASSERT_EQ(lGroups.size(), 2);
  const auto lSelected = [this] {
    QStringList lNames;
    for (PVirtualNode lNode = fPresenter->GetView()->GetFirstSelected(); lNode;
         lNode = fPresenter->GetView()->GetNextSelected(lNode))
      lNames.append(Name(lNode));
    return lNames;
  };
  fPresenter->GetView()->SetSelected(lGroups[0], true);
  // The first f1 is the group row, the second the file of that name.
  EXPECT_EQ(lSelected(), (QStringList{S("f1"), S("f1"), S("f2")}));
  fPresenter->GetView()->BeginUpdate();
  fPresenter->GetView()->SetSelected(lGroups[1], true);
  fPresenter->GetView()->EndUpdate();
  // During the update just the group row g1 joined the selection, without its files; the earlier
  // selection stays.
  EXPECT_EQ(lSelected(), (QStringList{S("f1"), S("f1"), S("f2"), S("g1")}));
}

} // namespace

TEST_F(DuplicateSearchPresenter, TheWindowsCommandsOnGroupsActOnFileRowsOnly)
{
  Group({{"f1", "a", 300}, {"f2", "a", 100}, {"f3", "a", 200}});
  Group({{"g1", "b", 100}, {"g2", "b", 100}});
  Show();
  // Replaces the selection and looks at file rows alone, so "f1" does not select the group row of
  // the same name.
  const auto Select = [this](const QStringList& pNames) {
    fPresenter->GetView()->ClearSelection();
    for (PVirtualNode lGroup : fPresenter->GroupNodes())
      for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
        if (pNames.contains(Name(lFile)))
          fPresenter->GetView()->SetSelected(lFile, true);
  };
  // All but the selected ones, in the groups with a selection only.
  SetChecked({S("g2")});
  Select({S("f1"), S("f3")});
  TSearchResultCommands::CheckAllButSelected(*fPresenter);
  EXPECT_EQ(Shown(), QStringList({S("f1: f1 f2+ f3"), S("g1: g1 g2+")}));
  EXPECT_EQ(fPresenter->GroupNodes().first()->CheckState, csMixedNormal);
  // "All but first" from the popup on a selection of two rows works among them only.
  SetChecked({});
  Select({S("f2"), S("f3")});
  // With two rows selected the rule's range is f2 and f3: f2 is the first of them and stays
  // unchecked, f3 is checked, and f1 is not touched.
  fPresenter->Check(allBut, first, TSearchResultCommands::ContextMarkState(true, 2));
  EXPECT_EQ(Shown(), QStringList({S("f1: f1 f2 f3+"), S("g1: g1 g2")}));
  // Inverting changes the file rows; a group row follows its files.
  TSearchResultCommands::InvertCheckstates(*fPresenter);
  EXPECT_EQ(Shown(), QStringList({S("f1: f1+ f2+ f3"), S("g1: g1+ g2+")}));
  EXPECT_EQ(fPresenter->GroupNodes().last()->CheckState, csCheckedNormal);
  // Removing a file of a pair takes the group with it; the checked files of the other
  // group are what a file operation gets.
  Select({S("g1"), S("f3")});
  // The answer counts the two selected files, g1 and f3. g2 disappears as well, because its group
  // is left with one file, but it is not counted.
  EXPECT_EQ(TSearchResultCommands::ExcludeFromSearchResults(*fPresenter, TSearchResultCommands::MatchAllForRemoval(),
                                                            ms_Selected),
            2);
  EXPECT_EQ(Shown(), QStringList({S("f1: f1+ f2+")}));
  EXPECT_EQ(fList->GetCount(), 1);
}

// A locked file of a group: unchecked, passed by the marking rules, a click and the
// duplicates-in-a-folder check; the group row counts it as unchecked.
TEST_F(DuplicateSearchPresenter, ALockedFileKeepsItsEmptyMarkWhateverRuleOrClickComes)
{
  Group({{"f1", "a", 300}, {"f2", "a", 100}, {"f3", "a", 200}});
  Group({{"g1", "b", 100}, {"g2", "b", 100}});
  Show();
  SetChecked({S("f1"), S("f3"), S("g2")});
  // f3 and g2 locked: through the lock command of the window's rows.
  const Ref<IExpression> lThird = Make<TStringExpression>(TStringExpressionParameters::Create(
      S("3"), TStringOperator::EndsWith, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
  // f3 is the one file whose name ends in 3. Locking also takes its mark away, as the texts below
  // show.
  EXPECT_EQ(TSearchRowLocks::LockAllMatching(*fPresenter, lThird, ms_All, true), 1);
  for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(fPresenter->GroupNodes().at(1)))
    if (Name(lFile) == S("g2"))
      fPresenter->SetFileLocked(lFile, true);
  EXPECT_EQ(Shown(), (QStringList{S("f1: f1+ f2 f3"), S("g1: g1 g2")}));
  EXPECT_EQ(int(fPresenter->GroupNodes().at(0)->CheckState), int(csMixedNormal));
  EXPECT_EQ(int(fPresenter->GroupNodes().at(1)->CheckState), int(csUncheckedNormal));
  const struct
  {
    TCheckAmount Amount;
    TCheckSpecification Specification;
    QStringList Expected;
  } cRules[] = {{allBut, newest, {S("f1: f1+ f2 f3"), S("g1: g1 g2")}},
                {only, oldest, {S("f1: f1+ f2 f3"), S("g1: g1+ g2")}},
                {allBut, first, {S("f1: f1 f2+ f3"), S("g1: g1 g2")}}};
  // The rules run one after the other without resetting the marks, since each covers all files and
  // so replaces what the last one set. With "all but the newest", g1 wins the tie and stays
  // unchecked while g2 is locked, so that group ends without a mark.
  for (const auto& lRule : cRules) {
    fPresenter->Check(lRule.Amount, lRule.Specification, ms_All);
    EXPECT_EQ(Shown(), lRule.Expected);
  }
  for (PVirtualNode lGroup : fPresenter->GroupNodes())
    for (PVirtualNode lFile : TDuplicateSearchPresenter::FileNodes(lGroup))
      fPresenter->SetFileChecked(lFile, true);
  EXPECT_EQ(Shown(), (QStringList{S("f1: f1+ f2+ f3"), S("g1: g1+ g2")}));
  // Shown prints a locked file like any unchecked one, so the lock is asked for separately; index
  // 2 is f3.
  EXPECT_TRUE(TSearchRowLocks::IsLocked(TDuplicateSearchPresenter::FileNodes(fPresenter->GroupNodes().at(0)).at(2)));
  // Unlocked, the rules reach them again.
  EXPECT_EQ(TSearchRowLocks::LockAllMatching(*fPresenter, TSearchResultCommands::MatchAllForRemoval(), ms_All, false),
            2);
  fPresenter->Check(allBut, first, ms_All);
  EXPECT_EQ(Shown(), (QStringList{S("f1: f1 f2+ f3+"), S("g1: g1 g2+")}));
}
