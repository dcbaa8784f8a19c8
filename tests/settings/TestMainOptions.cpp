// The main window's settings: defaults, the repairs of older files, the scan filter and its
// deprecated sources, the rescan decision, the tree filter, the statistics question, the
// ZIP export and import (hostile archives included), copies, the settings file a new
// object writes, compared with tests/fixtures/settings/GlobalOptions.xml, and the snapshot
// the libraries below the settings read (TModelSettings).
#include "classification/Qiv.FileAge.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "expressions/Qiv.Expressions.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "reports/text/Qiv.DoNotAskAgain.Interfaces.h"
#include "reports/text/Qiv.Mail.Cdo.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "scanning/Korvalin.Root.Refresh.h"
#include "scanning/Korvalin.Root.h"
#include "settings/Korvalin.Options.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Records error dialogs and task dialogs; answers task dialogs with Answer.
class TTaskDialogCapture : public TCapturingDialogHost, public virtual IQivTaskDialogHost
{
public:
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    TaskDialogs.append(pProperties);
    return Answer;
  }
  QList<TTaskDialogProperties> TaskDialogs;
  // The value is the id of a button. 102 is the third button of the statistics question, the
  // refusal, so a test that sets no answer declines and changes no setting.
  int Answer = 102;
};

// A scan root with switchable statistics; answers IFileAgeProvider.
class TTestRoot : public TInterfacedObject, public virtual IKorvalinRoot, public virtual IFileAgeProvider
{
public:
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return S("/data"); }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return State; }
  void SetState(TRootStates pValue) override { State = pValue; }
  QString GetRootTypeName() override { return S("TTestRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override {}
  // Counts requests to rescan the whole root, which arrive as a null element together with
  // pRescan. A refresh of a single element, or one without a rescan, adds 0.
  void RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan) override
  {
    Rescans += pElement == nullptr && pRescan ? 1 : 0;
  }
  // What the scan behind this root collected, independent of what the settings ask for. The
  // statistics question compares the two, so tests set this flag apart from GroupUsers.
  bool GetDoUsersStatistics() override { return Users; }
  bool GetDoExtensionsStatistics() override { return Extensions; }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags, const Ref<IHierarchicalBase>&) override
  {
    return nullptr;
  }
  TQivFileTime GetLatestPlausibleItemDate() override { return TQivFileTime(); }
  // Null until a test or the code under test sets it, which stands for a scan without file-age
  // statistics.
  Ref<IFileAges> GetFileAges() override { return Ages; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { Ages = pFileAges; }

  // A bit set. Tests assign raw bits to it to choose how the tree filter and the statistics
  // question treat the root.
  TRootStates State = 0;
  bool Users = false;
  bool Extensions = false;
  Ref<IFileAges> Ages;
  int Rescans = 0;
};

// A node of a scanned tree with the values the tree filter reads.
class TTestNode : public TInterfacedObject, public virtual IHierarchicalElement
{
public:
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Name))
      return Name;
    return QString();
  }
  // Answers the two numbers the tree filter asks for, the file count and the error code. Any other
  // column reports NoPlainValue, so a filter that starts to read a further value needs it added
  // here.
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Files))
      return Files;
    if (pColumn == TViewTypeHelper::ToMetaData(vt_ErrorCode))
      return ErrorCode;
    return NoPlainValue;
  }
  QString GetObjectName() override { return Name; }
  QString GetFullPath() override { return S("/data/") + Name; }
  TAttributes GetAttributes() override { return 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(); }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  // Derived from Type, so a test that changes the type cannot leave the two answers contradicting
  // each other.
  bool IsFolder() override { return Type != htFile; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return Type; }
  Ref<IHierarchicalRoot> GetRoot() override { return Root; }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return Parent; }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    return nullptr;
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return States; }
  bool ChangeFolderStatesInterlocked(TFolderStates, TFolderStates) override { return false; }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

  QString Name = S("item");
  THierarchicalObjectType Type = htFolder;
  TFolderStates States;
  // One file by default, so that a node counts as empty only where a test sets the count to 0 on
  // purpose.
  int64_t Files = 1;
  int64_t ErrorCode = 0;
  // Parent and Root are owning references that point upwards. Neither of them refers back to the
  // node, so no reference cycle keeps the nodes alive after a test.
  Ref<IHierarchicalElement> Parent;
  Ref<IHierarchicalRoot> Root;
};

// A history document that records the files it is asked to import and the backup copies
// it is asked to make.
class THistoryDocument : public TInterfacedObject, public virtual IHistoryDocument
{
public:
  // Keeps the bare file name, because the folder is a temporary one whose name differs from run to
  // run. Error decides the outcome: while it is empty the import succeeds and pErrorText is
  // cleared, otherwise the text is handed out and the import fails.
  bool ImportFromFile(const QString& pFileName, QString& pErrorText) override
  {
    Imported.append(QFileInfo(pFileName).fileName());
    pErrorText = Error;
    return Error.isEmpty();
  }
  // Records the full target path and creates no file, so tests can tell which copy was requested
  // without needing a real database.
  void BackupDatabase(const QString& pFileName) override { Backups.append(pFileName); }
  QStringList Imported;
  QStringList Backups;
  QString Error;

  void BeginWrite() override {}
  void EndWrite() override {}
  Ref<IHistoryDataList> GetRootHistoryList(const Ref<IHierarchicalRoot>&, bool& pCreated) override
  {
    // An output parameter: it is set even though no list is returned, so the caller does not read
    // an uninitialized value.
    pCreated = false;
    return nullptr;
  }
  QString HistoryDatabase() override { return {}; }
  void BeginRead() override {}
  void EndRead() override {}
  void DeleteHistoryPoint(int, const Ref<IHierarchicalRoot>&) override {}
  Ref<IHistoryData> GetHistoryData(int, const Ref<IHierarchicalRoot>&) override { return nullptr; }
  int GetHistoryCount(const Ref<IHierarchicalRoot>&) override { return 0; }
  void AddToHistory(const Ref<IHierarchicalRoot>&, const Ref<IMetaDataFormatter>&) override {}
  void AddToHistory(const Ref<IHierarchicalRoot>&, const Ref<IMetaDataFormatter>&, TDateTime) override {}
  void DeleteHistoryBefore(TDateTime, const Ref<IHierarchicalRoot>&) override {}
  bool ExportToFile(const QString&, bool, QString&) override { return false; }
  void InvalidateHistory(const Ref<IHierarchicalRoot>&) override {}
  bool CanAddToHistory(const Ref<IHierarchicalRoot>&, QString&) override { return false; }
  Ref<IHistoryData> GetLatestHistoryData(const Ref<IHierarchicalRoot>&) override { return nullptr; }
  bool ContainsDate(const Ref<IHierarchicalRoot>&, TDateTime) override { return false; }
  QList<QPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>> GetRootHistoryDictionary() override { return {}; }
};

// Replaces the sources a settings object reads from its surroundings (command line, domain
// membership, processor count, random numbers, dialogs) with fixed or switchable ones. These
// sources are static, so what SetUp installs and what a test adds has to be taken back in
// TearDown, or it reaches the next test in the same process.
class MainOptionsTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fTasks = Make<TTaskDialogCapture>();
    TDialog::SetHost(fTasks);
    // The function reads the member when it is called, so a test can change fCommandLine after
    // SetUp and before it creates the settings. It captures this fixture and must therefore be
    // removed before the fixture goes away.
    TGlobalOptions::SetCommandLineSource([this] { return fCommandLine; });
    TGlobalOptions::SetDomainMemberTest([this] { return fDomainMember; });
    TGlobalOptions::SetProcessorCountSource([] { return 4; });
    // Returns the largest value below the bound, which makes an identifier drawn at random
    // predictable: the test of the defaults expects 999999.
    TGlobalOptions::SetRandomSource([](uint32_t pBound) { return pBound - 1; });
    TQIVCommonGlobalOptions::SetSilentMode(false);
  }
  // Undoes the static state first and lets the base class clean up last, the reverse of SetUp. The
  // filtered-value function is not installed by SetUp but is cleared as well, because a test
  // installs one that refers to its own local variables. Clearing the main settings and the
  // snapshot makes the next test start without either.
  void TearDown() override
  {
    TGlobalOptions::SetCommandLineSource(nullptr);
    TGlobalOptions::SetDomainMemberTest(nullptr);
    TGlobalOptions::SetProcessorCountSource(nullptr);
    TGlobalOptions::SetRandomSource(nullptr);
    TGlobalOptions::SetFilteredValueFunction(nullptr);
    TQIVCommonGlobalOptions::SetSilentMode(false);
    SetMainSettings(nullptr);
    TModelSettings::SetCurrent(nullptr);
    TSettingsTestBase::TearDown();
  }

  // A main settings object that does not write itself when it goes (each test reads only
  // the files it wrote on purpose).
  static Ref<TGlobalOptions> Create(TGlobalOptions* pValue = nullptr)
  {
    // A null argument gives an ordinary settings object, which reads an existing settings file.
    // Another object as argument gives a copy of that object.
    const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>(pValue);
    lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
    return lOptions;
  }
  // The path ends with a separator, so file names are appended to it directly. The second argument
  // selects the shared folder, which the test of the history paths uses with true.
  QString SettingsFolder() const { return TPath::GetAppDataPath(QString(), false, false); }
  QString InTemp(const char* pName) const { return fTemp.path() + u'/' + S(pName); }
  // Creates missing parent folders and replaces an existing file. A failing ASSERT_TRUE returns
  // from this helper but not from the calling test, which runs on with the failure recorded.
  static void WriteFile(const QString& pPath, const QByteArray& pContent)
  {
    QDir().mkpath(QFileInfo(pPath).path());
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
  }
  // A missing or unreadable file gives an empty array, the same as an empty file. Tests that go on
  // to use the content assert first that it is not empty.
  static QByteArray ReadFile(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  // The file names of the entries of a ZIP file.
  QStringList EntriesOf(const QString& pZip) const
  {
    // The folder is named after the archive, so two archives in one test need different base
    // names. settings.zip and full.zip go to unzipped-settings and unzipped-full; with equal names
    // the entries of both would be listed together.
    const QString lFolder = fTemp.path() + S("/unzipped-") + QFileInfo(pZip).baseName();
    UnzipFile(pZip, lFolder, true);
    QStringList lNames;
    QDirIterator lFiles(lFolder, QDir::Files, QDirIterator::Subdirectories);
    while (lFiles.hasNext())
      lNames.append(QDir(lFolder).relativeFilePath(lFiles.next()));
    // The directory iterator promises no order, so the names are sorted before they are compared.
    // Capitals sort before small letters, which puts GlobalOptions.xml before scanhistory.xml in
    // the expected lists.
    lNames.sort();
    return lNames;
  }
  // Rewrites the settings file's "AppVersion" attribute (removed for an empty text).
  void SetFileAppVersion(const QString& pFile, const QString& pVersion) const
  {
    QString lText = QString::fromUtf8(ReadFile(pFile));
    // The blank before the attribute is part of the match. It is put back together with a new
    // version, and it disappears with the attribute when the version is empty, so the element
    // stays well formed in both cases.
    const QRegularExpression lAttribute(S(R"( AppVersion="[^"]*")"));
    // Without this check a renamed attribute would leave the file as it is, and the tests of older
    // versions would run against the current version.
    ASSERT_TRUE(lText.contains(lAttribute));
    lText.replace(lAttribute, pVersion.isEmpty() ? QString() : S(" AppVersion=\"") + pVersion + u'"');
    WriteFile(pFile, lText.toUtf8());
  }
  static QString OfflineConditionsOf(TGlobalOptions& pOptions)
  {
    QStringList lTexts;
    const Ref<IMultiExpression> lAnd = Supports<IMultiExpression>(pOptions.Expression());
    if (lAnd)
      for (const Ref<IExpression>& lItem : lAnd->GetSubExpressions())
        lTexts.append(lItem->GetStringRepresentation());
    return lTexts.join(u'|');
  }

  Ref<TTaskDialogCapture> fTasks;
  // The first element stands for the program name. Tests that set switches keep it and append
  // their arguments behind it.
  QStringList fCommandLine{S("korvalin")};
  bool fDomainMember = false;
};

} // namespace

// --- Defaults --------------------------------------------------------------------------------------

TEST(MainOptionsThreads, DefaultThreadCountIsTheProcessorCountBetween2And24)
{
  // The pairs sit on both sides of the two limits: 0 and 1 are raised to 2, 3 and 23 pass through,
  // 24 is the last value kept and 32 is cut to 24. The function is static and takes the count as
  // an argument, so no fixture is needed.
  const std::pair<int, int> lCases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {5, 5}, {23, 23}, {24, 24}, {32, 24}};
  for (const auto& [lProcessors, lExpected] : lCases)
    EXPECT_EQ(TGlobalOptions::DefaultMaxThreadCountFor(lProcessors), lExpected) << lProcessors;
}

TEST_F(MainOptionsTest, NewObjectHoldsTheDefaultsOfTheMainWindow)
{
  const Ref<TGlobalOptions> lOptions = Create();
  EXPECT_EQ(lOptions->XMLFileName(), SettingsFolder() + S("GlobalOptions.xml"));
  EXPECT_EQ(lOptions->NumberOfBackupFiles(), 1);
  // Follows from the random source of the fixture, as the 4 threads below follow from its
  // processor count.
  EXPECT_EQ(lOptions->RandomID(), 999999u);
  EXPECT_EQ(lOptions->GetMaximumThreads(), 4);
  EXPECT_EQ(lOptions->GetThreadPriority(), tpLower);
  EXPECT_TRUE(lOptions->GroupExtensions());
  EXPECT_FALSE(lOptions->GroupUsers());
  EXPECT_EQ(lOptions->FileAgesDateType(), dtLastChange);
  EXPECT_FALSE(lOptions->FilesInTree());
  EXPECT_TRUE(lOptions->PrefetchFiles());
  EXPECT_TRUE(lOptions->UnloadFiles());
  EXPECT_FALSE(lOptions->RestrictedMode());
  EXPECT_EQ(lOptions->LongPathLength(), 260);
  EXPECT_EQ(lOptions->MRUMaximum(), 16u);
  // The two questions below are answered from this set. ShowSizeChangesIfCompared goes with
  // cacGrowthInTree, and AskForVisibleChangesAfterCompare is true while cacDoNotAskAgain is
  // absent. Other tests store sets without the first or with the second and see the answers turn
  // false.
  EXPECT_EQ(lOptions->CompareAdjustView(), (TVisibleChangesAfterCompare{cacGrowthInTree, cacGrowthColumns}));
  EXPECT_TRUE(lOptions->ShowSizeChangesIfCompared());
  EXPECT_TRUE(lOptions->AskForVisibleChangesAfterCompare());
  EXPECT_FALSE(lOptions->DriveListExcludes().CheckIfExists);
  EXPECT_EQ(lOptions->InternalUILevelOptions()->GetUILevel(), TUILevel::Normal);
  EXPECT_TRUE(lOptions->ShowUILevelDialog());
  EXPECT_TRUE(lOptions->ShowFirstRunWizard());
  EXPECT_FALSE(lOptions->DisableRightsElevation());
  EXPECT_TRUE(lOptions->DynamicHtmlExport());
  ASSERT_NE(lOptions->Columns(), nullptr);
  EXPECT_EQ(lOptions->Columns()->GetCount(), 30);
}

TEST_F(MainOptionsTest, SwitchesOfTheCommandLineSetRestrictedModeAndUnattendedRuns)
{
  struct TCase
  {
    QStringList Arguments;
    bool Restricted;
    bool Unattended;
  };
  // The third row passes the switch and its value as two separate arguments. The word False behind
  // /RESTRICTED turns the mode off again, although the switch itself is present.
  const TCase lCases[] = {
      {{}, false, false},          {{S("/RESTRICTED")}, true, false}, {{S("/RESTRICTED"), S("False")}, false, false},
      {{S("/SAVE")}, false, true}, {{S("/HTML")}, false, true},       {{S("/NOGUI")}, false, true},
  };
  for (const TCase& lCase : lCases) {
    // Assigned before the object is created, because the new object is what takes the switches
    // over. The program name stays in front so that the arguments keep their positions.
    fCommandLine = QStringList{S("korvalin")} + lCase.Arguments;
    const Ref<TGlobalOptions> lOptions = Create();
    EXPECT_EQ(lOptions->RestrictedMode(), lCase.Restricted) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_EQ(lOptions->IsUnattendedRun(), lCase.Unattended) << lCase.Arguments.join(u' ').toStdString();
    // Silent mode is process-wide rather than a value of the object, and creating the settings for
    // an unattended run switches it on. TearDown switches it off for the tests that follow.
    EXPECT_EQ(TQIVCommonGlobalOptions::SilentMode(), lCase.Unattended);
  }
}

TEST_F(MainOptionsTest, OnADomainMemberSnapshotFoldersAreExcludedElsewhereTheFilterIsEmpty)
{
  for (const bool lMember : {false, true}) {
    fDomainMember = lMember;
    // The default filter is chosen when the object is made, so the loop needs a new object for
    // each answer to the membership question.
    const Ref<TGlobalOptions> lOptions = Create();
    const Ref<IMultiExpression> lAnd = Supports<IMultiExpression>(lOptions->Expression());
    ASSERT_TRUE(lAnd);
    // The filter must be an And group even when it holds no conditions. Code that adds a condition
    // can then append to it without first asking whether a filter exists.
    EXPECT_NE(dynamic_cast<TExpressionAnd*>(lAnd.get()), nullptr);
    const TExpressions lItems = lAnd->GetSubExpressions();
    ASSERT_EQ(lItems.size(), lMember ? 1 : 0);
    if (lMember) {
      const Ref<IStringExpression> lSnapshot = Supports<IStringExpression>(lItems.first());
      ASSERT_TRUE(lSnapshot);
      EXPECT_EQ(lSnapshot->GetValue(), S("~snapshot"));
      // The exclusion is stored as a condition for what stays: an item passes when the compared
      // text differs from ~snapshot.
      EXPECT_EQ(lSnapshot->GetOperator(), TStringOperator::NotEquals);
    }
  }
}

TEST_F(MainOptionsTest, ALevelPresetInTheRegistryWinsAndNeedsNoDialog)
{
  struct TCase
  {
    const char* UserValue;
    const char* MachineValue;
    TUILevel Expected;
    bool Dialog;
  };
  // The rows give the order of precedence. A user value wins over a machine value, an empty text
  // counts as no preset, and a name that does not match leaves the Normal level and keeps the
  // dialog.
  const TCase lCases[] = {
      {"Expert", "", TUILevel::Expert, false},
      {"", "Simple", TUILevel::Simple, false},
      {"Simple", "Expert", TUILevel::Simple, false},
      {"expert", "", TUILevel::Normal, true}, // names are matched with their letter case
  };
  const QString lPath = TQivGlobalOptions::DefaultRegPath() + S("\\UILevel");
  for (const TCase& lCase : lCases) {
    // Both keys are written in each round, also with empty texts, because the registry outlives
    // the settings object. The second row, for example, has to clear the user value Expert left by
    // the first one.
    TRegUtils::SetKeyString(lPath, S(lCase.UserValue), HKEY_CURRENT_USER);
    TRegUtils::SetKeyString(lPath, S(lCase.MachineValue), HKEY_LOCAL_MACHINE);
    const Ref<TGlobalOptions> lOptions = Create();
    EXPECT_EQ(lOptions->InternalUILevelOptions()->GetUILevel(), lCase.Expected) << lCase.UserValue;
    EXPECT_EQ(lOptions->ShowUILevelDialog(), lCase.Dialog) << lCase.UserValue;
  }
}

TEST_F(MainOptionsTest, FirstRunQuestionsStopAfterTheFirstStarts)
{
  // Runs one round past the limit on purpose: starts 0 to cFirstRunStarts - 1 show the questions,
  // and the start numbered cFirstRunStarts is the first without them.
  for (int lStart = 0; lStart <= TGlobalOptions::cFirstRunStarts; ++lStart) {
    EXPECT_EQ(TGlobalOptions::ProgramStarts(), lStart);
    const Ref<TGlobalOptions> lOptions = Create();
    EXPECT_EQ(lOptions->ShowFirstRunWizard(), lStart < TGlobalOptions::cFirstRunStarts) << lStart;
    EXPECT_EQ(lOptions->ShowUILevelDialog(), lStart < TGlobalOptions::cFirstRunStarts) << lStart;
    // Counted after the checks, so that the object of a round sees the number of starts before its
    // own. The counter is static and carries over from one object to the next.
    TGlobalOptions::CountProgramStart();
  }
}

// --- Levels, permissions and notifications -------------------------------------------------------

TEST_F(MainOptionsTest, PermissionsFollowTheLevelAndRestrictedModeUsesTheRestrictedLevel)
{
  const Ref<TGlobalOptions> lOptions = Create();
  struct TCase
  {
    TUILevel Level;
    bool Restricted;
    bool Simple;
    bool Expert;
    bool ClearHistory;
    bool Renaming;
    bool DragDrop;
  };
  // The last row combines the Expert level with restricted mode and expects simple mode with the
  // listed permissions off. The restricted level therefore replaces the chosen one instead of
  // being merged with it. The Simple row shows that level by itself: renaming stays allowed, while
  // drag and drop and clearing the history do not.
  const TCase lCases[] = {
      {TUILevel::Normal, false, false, false, true, true, true},
      {TUILevel::Expert, false, false, true, true, true, true},
      {TUILevel::Simple, false, true, false, false, true, false},
      {TUILevel::Expert, true, true, false, false, false, false},
  };
  for (const TCase& lCase : lCases) {
    // One settings object serves all the rows, so level and restricted mode are both set in each
    // round and no row inherits a value from the one before.
    lOptions->SetInternalUILevelOptions(TUILevelHelper::UIOptions(lCase.Level).get());
    lOptions->SetRestrictedMode(lCase.Restricted);
    EXPECT_EQ(lOptions->IsSimpleMode(), lCase.Simple);
    EXPECT_EQ(lOptions->IsExpertMode(), lCase.Expert);
    EXPECT_EQ(lOptions->AllowClearHistory(), lCase.ClearHistory);
    EXPECT_EQ(lOptions->AllowDeleteHistoryPoints(), lCase.ClearHistory);
    EXPECT_EQ(lOptions->AllowRelocateHistory(), lCase.ClearHistory);
    EXPECT_EQ(lOptions->AllowRenaming(), lCase.Renaming);
    EXPECT_EQ(lOptions->PerformDefaultActionsOnFiles(), lCase.Renaming);
    EXPECT_EQ(lOptions->AllowDragDrop(), lCase.DragDrop);
    EXPECT_EQ(lOptions->ShowExplorerContextMenuInCharts(), lCase.DragDrop);
    // The views read the permissions from the snapshot, also after a change of the level.
    EXPECT_EQ(TModelSettings::Current()->AllowRenaming, lCase.Renaming);
    // Checked besides the settings because the snapshot stores the computed permissions. A level
    // change that did not publish would leave readers with the permissions of the previous level.
    EXPECT_EQ(TModelSettings::Current()->PerformDefaultActionsOnFiles, lCase.Renaming);
    EXPECT_EQ(TModelSettings::Current()->AllowDragDrop, lCase.DragDrop);
  }
  lOptions->SetRestrictedMode(false);
  lOptions->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
  // The level allows drag and drop at this point, so the result shows that the permission needs
  // both the level and the user's own switch.
  lOptions->SetEnableDragDrop(false);
  EXPECT_FALSE(lOptions->AllowDragDrop());
}

TEST_F(MainOptionsTest, SettersNotifyWithTheirLevelOnlyWhenTheValueChanges)
{
  const Ref<TGlobalOptions> lOptions = Create();
  QList<TUpdateLevel> lLevels;
  // Records the level of each notification. The handler refers to a local list, which is declared
  // after the settings object and filled while the test changes it.
  lOptions->OnChange().Add([&](TObject*, TUpdateLevel pLevel) { lLevels.append(pLevel); });
  struct TCase
  {
    const char* Name;
    std::function<void()> Change;
    QList<TUpdateLevel> Expected;
  };
  // The rows run in order on one object and build on each other. The last row can expect silence
  // only because the row before it has already stored the same history path.
  const TCase lCases[] = {
      {"same compare view", [&] { lOptions->SetCompareAdjustView(lOptions->CompareAdjustView()); }, {}},
      {"other compare view",
       [&] { lOptions->SetCompareAdjustView(TVisibleChangesAfterCompare{cacDoNotAskAgain}); },
       {ualConfigChanged}},
      {"same drives panel", [&] { lOptions->SetShowDrivesPanel(lOptions->ShowDrivesPanel()); }, {}},
      {"other drives panel", [&] { lOptions->SetShowDrivesPanel(!lOptions->ShowDrivesPanel()); }, {ualConfigChanged}},
      {"chart colours reset", [&] { lOptions->ResetChartColors(); }, {ualConfigChanged}},
      {"history file", [&] { lOptions->SetScanHistoryFile(S("/data/h.xml")); }, {ualConfigChanged}},
      {"same history file", [&] { lOptions->SetScanHistoryFile(S("/data/h.xml")); }, {}},
  };
  for (const TCase& lCase : lCases) {
    // Cleared before the change, so that an expected empty list means this change was silent.
    lLevels.clear();
    lCase.Change();
    EXPECT_EQ(lLevels, lCase.Expected) << lCase.Name;
  }
  // Left over from the second row, which stored a set holding nothing but cacDoNotAskAgain: the
  // question is off, and so are the size changes.
  EXPECT_FALSE(lOptions->AskForVisibleChangesAfterCompare());
  EXPECT_FALSE(lOptions->ShowSizeChangesIfCompared());
}

TEST_F(MainOptionsTest, ChoosingTheNameColumnSwitchesThePrecedingValuesOff)
{
  const Ref<TGlobalOptions> lOptions = Create();
  ASSERT_TRUE(lOptions->ShowPrecedingValuesInNameColumn());
  // Kept for comparison because the name column is not a real view mode. Choosing it changes the
  // flag for the preceding values and leaves the mode as it was.
  const TShellColumnId lBefore = lOptions->ViewMode();
  lOptions->SetViewMode(TViewTypeHelper::ToMetaData(vt_Name));
  EXPECT_FALSE(lOptions->ShowPrecedingValuesInNameColumn());
  EXPECT_EQ(lOptions->ViewMode(), lBefore);
}

TEST_F(MainOptionsTest, EnumeratorFlagViewsSetAndClearTheirFlags)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetTrackHardLinksAndADS(true);
  lOptions->SetUseLegacyEnumerator(true);
  lOptions->SetDisableRightsElevation(true);
  // A copy of the flags at this moment, which is why it is fetched again after the next changes.
  // The rights switch works inverted: disabling the elevation removes heoUseBackupPrivilege, and
  // enabling it puts the flag back.
  THierarchicalEnumeratorFlags lFlags = lOptions->HierarchicalEnumeratorOptions();
  EXPECT_TRUE(lFlags.Contains(heoTrackHardLinksAndADS));
  EXPECT_TRUE(lFlags.Contains(heoLegacy));
  EXPECT_FALSE(lFlags.Contains(heoUseBackupPrivilege));
  lOptions->SetTrackHardLinksAndADS(false);
  lOptions->SetDisableRightsElevation(false);
  lFlags = lOptions->HierarchicalEnumeratorOptions();
  EXPECT_FALSE(lFlags.Contains(heoTrackHardLinksAndADS));
  EXPECT_TRUE(lFlags.Contains(heoUseBackupPrivilege));
  // The legacy flag was not touched in the second round and must still be set, which shows that
  // the setters change their own bit and leave the rest of the set alone.
  EXPECT_TRUE(lOptions->UseLegacyEnumerator());
}

// --- Rescan decision ---------------------------------------------------------------------------

TEST_F(MainOptionsTest, ARescanIsNeededForScanRelevantChangesAndForSwitchingAStatisticOn)
{
  const Ref<TGlobalOptions> lCurrent = Create();
  struct TCase
  {
    const char* Name;
    // Receives the settings in force first and the edited ones second. Most rows change the edited
    // ones; a row that needs another starting point can change both.
    std::function<void(TGlobalOptions&, TGlobalOptions&)> Change;
    bool Expected;
  };
  // The direction matters for the statistics. Switching one off needs no rescan, because the scan
  // already holds more than is asked for; switching one on needs data that was not collected. The
  // row "users off" first turns the statistic on in the settings in force, since it is off by
  // default.
  const TCase lCases[] = {
      {"nothing", [](TGlobalOptions&, TGlobalOptions&) {}, false},
      {"users off", [](TGlobalOptions& c, TGlobalOptions& n) { c.SetGroupUsers(true), n.SetGroupUsers(false); }, false},
      {"users on", [](TGlobalOptions&, TGlobalOptions& n) { n.SetGroupUsers(true); }, true},
      {"extensions off", [](TGlobalOptions&, TGlobalOptions& n) { n.SetGroupExtensions(false); }, false},
      {"file ages off", [](TGlobalOptions&, TGlobalOptions& n) { n.SetFileAgeStatistics(false); }, false},
      {"links", [](TGlobalOptions&, TGlobalOptions& n) { n.SetFollowReparsePoints(true); }, true},
      {"hard links", [](TGlobalOptions&, TGlobalOptions& n) { n.SetTrackHardLinksAndADS(true); }, true},
      {"date type", [](TGlobalOptions&, TGlobalOptions& n) { n.SetFileAgesDateType(dtCreation); }, true},
      {"user names", [](TGlobalOptions&, TGlobalOptions& n) { n.SetUsernameFormat(unfFullName); }, true},
      {"top files", [](TGlobalOptions&, TGlobalOptions& n) { n.SetNumberOfTopFiles(7); }, true},
      {"path length", [](TGlobalOptions&, TGlobalOptions& n) { n.SetLongPathLength(200); }, true},
      {"file ages", [](TGlobalOptions&, TGlobalOptions& n) { n.FileAges()->SetAsString(S("1;2")); }, true},
      {"filter",
       [](TGlobalOptions&, TGlobalOptions& n) {
         n.SetExpression(Make<TAttributeExpression>(TAttributes(0x20), false));
       },
       true},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TGlobalOptions> lBase = Create();
    // A copy, so the two objects differ by the change of the row and by nothing else. The row
    // "file ages" edits the intervals in place and expects a difference, which works because the
    // copy has an interval object of its own.
    const Ref<TGlobalOptions> lNew = Create(lBase.get());
    lCase.Change(*lBase, *lNew);
    EXPECT_EQ(lBase->IsRescanRequired(lNew.get()), lCase.Expected) << lCase.Name;
  }
  // The row with the user names changes a format that is kept outside the settings objects. It is
  // put back here so that later tests do not see full names.
  SetCurrentUsernameFormat(unfUsernameOnly);
}

// --- Older files ---------------------------------------------------------------------------------

TEST_F(MainOptionsTest, FilesOfVersionsBefore92GetTheChartRepairsOthersKeepTheirValues)
{
  struct TCase
  {
    const char* AppVersion;
    bool Repaired;
  };
  // The two rows below 9.2 are repaired, and 9.2 itself is the first version that is not. The row
  // with 10 fails if versions are compared as text, where 10 sorts before 9.2. The empty text
  // removes the attribute, and a file without a version keeps its values.
  const TCase lCases[] = {{"9.1", true}, {"8.99", true}, {"9.2", false}, {"10", false}, {"", false}};
  for (const TCase& lCase : lCases) {
    QString lFile;
    {
      const Ref<TGlobalOptions> lWriter = Create();
      // The stored values are the opposites of what the repair sets, so a repaired and an
      // untouched file differ in each of the checked settings.
      lWriter->SetChart3D(true);
      lWriter->SetChartShowGradient(true);
      lWriter->SetChartShowGrid(true);
      lWriter->SetShowSmallChartLabels(false);
      lWriter->SetFollowLinkIfParentIsLink(false);
      lWriter->SetUniChartColor(0x123456);
      lWriter->WriteOptions();
      lFile = lWriter->XMLFileName();
    }
    SetFileAppVersion(lFile, S(lCase.AppVersion));
    const Ref<TGlobalOptions> lReader = Create();
    EXPECT_EQ(lReader->Chart3D(), !lCase.Repaired) << lCase.AppVersion;
    EXPECT_EQ(lReader->ChartShowGradient(), !lCase.Repaired) << lCase.AppVersion;
    EXPECT_EQ(lReader->ChartShowGrid(), !lCase.Repaired) << lCase.AppVersion;
    EXPECT_EQ(lReader->ShowSmallChartLabels(), lCase.Repaired) << lCase.AppVersion;
    EXPECT_EQ(lReader->FollowLinkIfParentIsLink(), lCase.Repaired) << lCase.AppVersion;
    EXPECT_EQ(lReader->UniChartColor() != 0x123456u, lCase.Repaired) << lCase.AppVersion;
    // Creating the next writer would otherwise read this file and start from its values instead of
    // the defaults.
    QFile::remove(lFile);
  }
}

TEST_F(MainOptionsTest, DeprecatedFilterSettingsOfOldFilesBecomeConditionsAndLeaveTheFile)
{
  QString lFile;
  {
    const Ref<TGlobalOptions> lWriter = Create();
    lWriter->WriteOptions();
    lFile = lWriter->XMLFileName();
  }
  // The current program no longer writes these elements, so an old file is imitated by inserting
  // them into the text of a new one.
  QString lText = QString::fromUtf8(ReadFile(lFile));
  const int lEnd = lText.lastIndexOf(S("</GlobalOptions>"));
  // lastIndexOf gives -1 when the closing tag is missing, and the insertion needs a real position.
  ASSERT_GT(lEnd, 0);
  lText.insert(lEnd, S("<ExcludeOfflineFiles>True</ExcludeOfflineFiles><ArchiveBitFilesOnly>False</ArchiveBitFilesOnly>"
                       "<OverviewPanelVisible>False</OverviewPanelVisible>"));
  WriteFile(lFile, lText.toUtf8());

  const Ref<TGlobalOptions> lReader = Create();
  EXPECT_TRUE(lReader->ExcludeOfflineFiles());
  // The old yes/no value is translated on reading: False becomes the state Disabled of the setting
  // that replaced it.
  EXPECT_EQ(lReader->ShowOverViewPanel(), TUserSelectionState::Disabled);
  const Ref<IMultiExpression> lAnd = Supports<IMultiExpression>(lReader->Expression());
  ASSERT_TRUE(lAnd);
  const TExpressions lItems = lAnd->GetSubExpressions();
  ASSERT_EQ(lItems.size(), 1); // a False value adds nothing
  auto lOffline = dynamic_cast<TAttributeExpression*>(lItems.first().get());
  ASSERT_NE(lOffline, nullptr);
  // Together with the negation checked below, the condition keeps the files that lack the bit
  // 0x1000, which is how the old exclusion is expressed in the filter.
  EXPECT_EQ(lOffline->GetValue(), TAttributes(0x1000));
  const Ref<INegatable> lNegatable = Supports<INegatable>(lItems.first());
  ASSERT_TRUE(lNegatable);
  EXPECT_TRUE(lNegatable->GetNegated());

  // Writing completes the migration. The filter now carries the condition as a
  // TAttributeExpression, and the old element names have to be gone, or the next read would apply
  // them a second time.
  lReader->WriteOptions();
  const QString lWritten = QString::fromUtf8(ReadFile(lFile));
  for (const char* lGone :
       {"ExcludeOfflineFiles", "ArchiveBitFilesOnly", "OverviewPanelVisible", "PrintMarginLeft", "HTMLHyperLinks"})
    EXPECT_FALSE(lWritten.contains(S(lGone))) << lGone;
  EXPECT_TRUE(lWritten.contains(S("TAttributeExpression")));
}

TEST_F(MainOptionsTest, DeprecatedValuesAreOnlySet)
{
  const Ref<TGlobalOptions> lOptions = Create();
  try {
    (void)lOptions->OverviewPanelVisible();
    // Reached when the getter returns normally, so a missing exception is reported as a failure
    // instead of passing unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), S("Property OverviewPanelVisible is deprecated and should not be read, but only being "
                                  "set when reading old GlobalOptions"));
  }
  // The translation is not symmetric: true gives UseDefault, not a forced display, while false
  // gives Disabled.
  lOptions->SetOverviewPanelVisible(true);
  EXPECT_EQ(lOptions->ShowOverViewPanel(), TUserSelectionState::UseDefault);
  lOptions->SetOverviewPanelVisible(false);
  EXPECT_EQ(lOptions->ShowOverViewPanel(), TUserSelectionState::Disabled);

  lOptions->SetCreatedPastDaysOnly(30);
  lOptions->SetArchiveBitFilesOnly(true);
  lOptions->SetArchiveBitFilesOnly(true); // unchanged: no second condition
  lOptions->SetCreatedPastDaysOnly(0);    // switching off keeps the filter as it is
  const Ref<IMultiExpression> lAnd = Supports<IMultiExpression>(lOptions->Expression());
  ASSERT_TRUE(lAnd);
  const TExpressions lItems = lAnd->GetSubExpressions();
  // Four calls leave two conditions, in the order in which the setters added them: the time span
  // first, the attribute second.
  ASSERT_EQ(lItems.size(), 2);
  EXPECT_NE(dynamic_cast<TTimespanExpression*>(lItems[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TAttributeExpression*>(lItems[1].get()), nullptr);

  // These old setters keep no value of their own. They pass it on to the settings of the medium,
  // where it is read back below.
  lOptions->SetExcelHyperLinks(hetNotClickable);
  lOptions->SetHTMLHyperLinks(hetClickableAndColorized);
  EXPECT_EQ(lOptions->Media()->GetItem(cmExcel)->UseHyperLinks(), hetNotClickable);
  EXPECT_EQ(lOptions->Media()->GetItem(cmHTML)->UseHyperLinks(), hetClickableAndColorized);
}

// --- Scan-history files ----------------------------------------------------------------------------

TEST_F(MainOptionsTest, HistoryPathsDefaultToTheApplicationDataFolderAndAreStoredOnlyWhenTheyDiffer)
{
  QString lFile;
  {
    const Ref<TGlobalOptions> lOptions = Create();
    EXPECT_EQ(lOptions->GetDefaultScanHistoryFile(), SettingsFolder() + S("scanhistory.xml"));
    EXPECT_EQ(lOptions->GetDefaultScanHistoryDatabase(), SettingsFolder() + S("scanhistory.sqlite"));
    lOptions->SetShareHistoryDatabase(true);
    // Sharing moves the default database to the shared application data folder and keeps the file
    // name. It is switched off again so that the comparison with the default and the stored file
    // refer to the user's folder.
    EXPECT_EQ(lOptions->GetDefaultScanHistoryDatabase(),
              TPath::GetAppDataPath(QString(), true, false) + S("scanhistory.sqlite"));
    lOptions->SetShareHistoryDatabase(false);
    EXPECT_EQ(lOptions->ScanHistoryFile(), lOptions->GetDefaultScanHistoryFile());
    lOptions->SetScanHistoryDatabase(S("/data/history.sqlite"));
    lOptions->WriteOptions();
    lFile = lOptions->XMLFileName();
  }
  const QString lText = QString::fromUtf8(ReadFile(lFile));
  // A path equal to the default is left out of the file, so a later reader computes it from its
  // own application data folder. The database path differs from its default and is therefore
  // stored.
  EXPECT_FALSE(lText.contains(S("<ScanHistoryFile>")));
  EXPECT_TRUE(lText.contains(S("<ScanHistoryDatabase>/data/history.sqlite</ScanHistoryDatabase>")));
  const Ref<TGlobalOptions> lReader = Create();
  EXPECT_EQ(lReader->ScanHistoryDatabase(), S("/data/history.sqlite"));
  lReader->ResetScanHistoryDatabase();
  EXPECT_EQ(lReader->ScanHistoryDatabase(), lReader->GetDefaultScanHistoryDatabase());
}

// The backup copy of the history database is the history's online backup, never a file
// copy of a database another process may be writing; without a history there is none.
TEST_F(MainOptionsTest, WritingBacksTheHistoryDatabaseUpThroughTheHistory)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lDatabase = InTemp("history.sqlite");
  // Plain text is enough, because the settings only need the file to exist; the recording history
  // document never opens it.
  WriteFile(lDatabase, "database");
  lOptions->SetScanHistoryDatabase(lDatabase);
  lOptions->WriteOptions();
  QStringList lFiles = QDir(fTemp.path()).entryList({S("history*")}, QDir::Files);
  // Without a registered history the database stands alone: no copy was made next to it.
  EXPECT_EQ(lFiles, QStringList{S("history.sqlite")});

  // The container has to be taken down before another type is registered, and built again before
  // it can resolve that type.
  TQivGlobalContainer::Finalize();
  TQivGlobalContainer::RegisterType<IHistoryDocument, THistoryDocument>().AsSingleton();
  TQivGlobalContainer::Build();
  // Registration as a singleton is what makes this work: the object resolved here is the one the
  // settings resolve when they write, so its records can be read afterwards.
  const Ref<THistoryDocument> lHistory =
      Ref<THistoryDocument>(dynamic_cast<THistoryDocument*>(TQivGlobalContainer::Resolve<IHistoryDocument>().get()));
  ASSERT_TRUE(lHistory);
  lOptions->WriteOptions();
  lOptions->WriteOptions();
  // Both writes ask for the same name. One backup is kept by default, so the number in the name
  // stays 0 and the second copy takes the place of the first.
  EXPECT_EQ(lHistory->Backups, (QStringList{InTemp("history.bak0.sqlite"), InTemp("history.bak0.sqlite")}));
  lOptions->SetScanHistoryDatabase(InTemp("missing/none.sqlite"));
  EXPECT_NO_THROW(lOptions->WriteOptions());
  // The configured database does not exist now, so the write must pass without an exception and
  // without a third request.
  EXPECT_EQ(lHistory->Backups.size(), 2);
  // Removes the recording history again, so that tests running later do not resolve it.
  TQivGlobalContainer::Finalize();
}

// --- Tree filter ---------------------------------------------------------------------------------

TEST_F(MainOptionsTest, TheTreeFilterDecidesInItsOrder)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const Ref<TTestRoot> lRoot = Make<TTestRoot>();
  const Ref<TTestNode> lParent = Make<TTestNode>();
  // The columns HasParent to RootState are inputs, Expected is the answer of the filter. Rows that
  // combine several reasons show which of them is looked at first.
  struct TCase
  {
    const char* Name;
    TFolderStates States;
    bool HasParent;
    int64_t Files;
    int64_t ErrorCode;
    bool HideEmpty;
    bool Restricted;
    TUILevel Level;
    TRootStates RootState;
    bool Expected;
  };
  // The first row would fail by its empty count, its error and restricted mode, yet the root is
  // shown, so the root test comes before all of these. Scanning protects an empty folder, since
  // its files may still be found. A comparison dummy is visible only with the root bit 0x80.
  // Errors 5, 1326 and 1920 hide a node where the level does not show such folders, while error 2
  // does not.
  const TCase lCases[] = {
      {"root without parent", {fsIsRoot}, false, 0, 5, true, true, TUILevel::Simple, 0, true},
      {"no parent", {}, false, 1, 0, false, false, TUILevel::Normal, 0, false},
      {"plain", {}, true, 1, 0, false, false, TUILevel::Normal, 0, true},
      {"empty hidden", {}, true, 0, 0, true, false, TUILevel::Normal, 0, false},
      {"empty while scanning", {fsScanning}, true, 0, 0, true, false, TUILevel::Normal, 0, true},
      {"empty shown", {}, true, 0, 0, false, false, TUILevel::Normal, 0, true},
      {"dummy", {fsIsDummyForComparison}, true, 1, 0, false, false, TUILevel::Normal, 0, false},
      {"dummy compared", {fsIsDummyForComparison}, true, 1, 0, false, false, TUILevel::Normal, 0x80, true},
      {"denied, level shows", {}, true, 1, 5, false, false, TUILevel::Normal, 0, true},
      {"denied, restricted", {}, true, 1, 5, false, true, TUILevel::Normal, 0, false},
      {"logon failure, simple", {}, true, 1, 1326, false, false, TUILevel::Simple, 0, false},
      {"file cannot be accessed", {}, true, 1, 1920, false, false, TUILevel::Simple, 0, false},
      {"other error, simple", {}, true, 1, 2, false, false, TUILevel::Simple, 0, true},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TTestNode> lNode = Make<TTestNode>();
    lNode->States = lCase.States;
    // One parent object serves all the rows, because the filter is tested for whether a parent
    // exists and not for what it holds.
    lNode->Parent = lCase.HasParent ? lParent : nullptr;
    lNode->Files = lCase.Files;
    lNode->ErrorCode = lCase.ErrorCode;
    lNode->Root = lRoot;
    // The root is shared by the rows too, so its state is written in each round, also when it is
    // 0.
    lRoot->State = lCase.RootState;
    lOptions->SetHideEmptyFolders(lCase.HideEmpty);
    lOptions->SetRestrictedMode(lCase.Restricted);
    lOptions->SetInternalUILevelOptions(TUILevelHelper::UIOptions(lCase.Level).get());
    EXPECT_EQ(lOptions->IHierarchicalElement_IsVisible(lNode.get()), lCase.Expected) << lCase.Name;
  }
}

TEST_F(MainOptionsTest, EmptyFoldersAreJudgedByTheFilteredFileCount)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetHideEmptyFolders(true);
  const Ref<TTestNode> lNode = Make<TTestNode>();
  lNode->Parent = Make<TTestNode>();
  // A count of 10 alone would keep the folder visible. The function installed below answers 0, so
  // the folder disappears only if the filtered count replaces the plain one.
  lNode->Files = 10;
  TShellColumnId lAskedColumn;
  // The function refers to a local variable of this test and is therefore valid no longer than the
  // test; TearDown removes it from the static place where it is stored.
  TGlobalOptions::SetFilteredValueFunction(
      [&](IHierarchicalElement*, const TShellColumnId& pColumn, const TShellColumnId&) {
        lAskedColumn = pColumn;
        return int64_t(0);
      });
  EXPECT_FALSE(lOptions->IHierarchicalElement_IsVisible(lNode.get()));
  EXPECT_EQ(lAskedColumn, TViewTypeHelper::ToMetaData(vt_Files));
}

// --- Statistics question -----------------------------------------------------------------------

TEST_F(MainOptionsTest, AMissingStatisticIsAskedForOncePerRunAndSwitchedOnByTheFirstTwoButtons)
{
  struct TCase
  {
    TKorvalinOptionalStatistic Statistic;
    int Answer;
    bool Expected;
    int Rescans;
  };
  // The answers are the ids of the three buttons. 100 switches the statistic on for future scans,
  // 101 switches it on and also rescans the root, and 102 leaves everything as it is.
  const TCase lCases[] = {
      {TKorvalinOptionalStatistic::UserStats, 100, true, 0},
      {TKorvalinOptionalStatistic::ExtensionStats, 101, true, 1},
      {TKorvalinOptionalStatistic::AgeOfFilesStats, 102, false, 0},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TGlobalOptions> lOptions = Create();
    // Extension statistics are on by default and would not count as missing, so they are switched
    // off here. User statistics are off from the start.
    lOptions->SetGroupExtensions(false);
    lOptions->SetFileAgeStatistics(false);
    const Ref<TTestRoot> lRoot = Make<TTestRoot>();
    fTasks->TaskDialogs.clear();
    fTasks->Answer = lCase.Answer;
    EXPECT_EQ(lOptions->AskForStatistic(lCase.Statistic, lRoot.get()), lCase.Expected);
    EXPECT_EQ(lRoot->Rescans, lCase.Rescans);
    ASSERT_EQ(fTasks->TaskDialogs.size(), 1);
    EXPECT_EQ(lOptions->GroupUsers(), lCase.Expected && lCase.Statistic == TKorvalinOptionalStatistic::UserStats);
    EXPECT_EQ(lOptions->GroupExtensions(),
              lCase.Expected && lCase.Statistic == TKorvalinOptionalStatistic::ExtensionStats);
    // Holds in all the rows: two of them ask for other statistics, and the one that asks for file
    // ages is declined.
    EXPECT_FALSE(lOptions->FileAgeStatistics());
    EXPECT_TRUE(lOptions->AskedForStatistics().Contains(lCase.Statistic));
    // The second call gives false although the statistic may have been switched on by the first.
    // The result says whether this question switched it on, not whether it is active.
    EXPECT_FALSE(lOptions->AskForStatistic(lCase.Statistic, lRoot.get()));
    EXPECT_EQ(fTasks->TaskDialogs.size(), 1); // asked once per run
  }
}

TEST_F(MainOptionsTest, AHostWithoutTaskDialogsAnswersTheDefaultButton)
{
  // This host shows plain messages but does not implement IQivTaskDialogHost. The default button
  // 100 is then taken, which means statistics for future scans and no rescan.
  TDialog::SetHost(Make<TCapturingDialogHost>());
  const Ref<TGlobalOptions> lOptions = Create();
  const Ref<TTestRoot> lRoot = Make<TTestRoot>();
  EXPECT_TRUE(lOptions->AskForStatistic(TKorvalinOptionalStatistic::UserStats, lRoot.get()));
  EXPECT_TRUE(lOptions->GroupUsers());
  EXPECT_EQ(lRoot->Rescans, 0);
}

TEST_F(MainOptionsTest, TheStatisticsQuestionNamesTheStatisticAndOffersThreeButtons)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const Ref<TTestRoot> lRoot = Make<TTestRoot>();
  lOptions->AskForStatistic(TKorvalinOptionalStatistic::UserStats, lRoot.get());
  ASSERT_EQ(fTasks->TaskDialogs.size(), 1);
  const TTaskDialogProperties& lDialog = fTasks->TaskDialogs.first();
  // The texts contain the application title, which is fetched here so that the expectations do not
  // depend on its wording.
  const QString lTitle = TPath::ApplicationTitle();
  EXPECT_EQ(lDialog.Title, S("Activate file owner statistics?"));
  EXPECT_EQ(lDialog.Caption, S("Question"));
  EXPECT_EQ(lDialog.Text, lTitle + S(" does not provide statistics on file owner at the moment."));
  EXPECT_EQ(lDialog.IconType, 3);
  EXPECT_EQ(lDialog.DefaultButton, 100);
  // Must stop the test on a mismatch, because the buttons are read by index below.
  ASSERT_EQ(lDialog.CommandButtons.size(), 3);
  EXPECT_EQ(lDialog.CommandButtons[0].Caption, S("Activate file owner statistics (for future scans only)"));
  EXPECT_EQ(lDialog.CommandButtons[0].Id, 100);
  EXPECT_EQ(lDialog.CommandButtons[1].Caption, S("Activate file owner statistics and trigger a rescan now"));
  EXPECT_EQ(lDialog.CommandButtons[1].Note,
            S("Activate the file owner statistics and run the current scan again now."));
  EXPECT_EQ(lDialog.CommandButtons[2].Caption, S("Do not activate file owner statistics"));
  EXPECT_EQ(lDialog.CommandButtons[2].Note, lTitle + S(" will not show the statistics. No rescan will be performed."));
}

TEST_F(MainOptionsTest, NothingIsAskedWhenSilentModalSuppressedOrPresent)
{
  struct TCase
  {
    const char* Name;
    bool Silent;
    bool Modal;
    TRootStates State;
    bool RootCollects;
  };
  // Each row holds one reason not to ask, while the others are absent. In the row where the root
  // collects the data, the settings lack the statistic but there is nothing missing to ask for.
  // The last row concerns file owners, which cannot be determined without security information.
  const TCase lCases[] = {
      {"silent", true, false, 0, false},
      {"modal window open", false, true, 0, false},
      {"root suppresses", false, false, 0x20 | 0x10000, false},
      {"root collects", false, false, 0, true},
      {"no security information", false, false, 0x800, false},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TGlobalOptions> lOptions = Create();
    const Ref<TTestRoot> lRoot = Make<TTestRoot>();
    lRoot->State = lCase.State;
    lRoot->Users = lCase.RootCollects;
    TQIVCommonGlobalOptions::SetSilentMode(lCase.Silent);
    // Begin and end have to be paired within the round, because the modal state belongs to TDialog
    // and would silence the question in the rows that follow.
    if (lCase.Modal)
      TDialog::BeginModal();
    fTasks->TaskDialogs.clear();
    // Set to the button that switches the statistic on. If the question were asked after all,
    // GroupUsers would turn true and the check below would notice it as well.
    fTasks->Answer = 100;
    EXPECT_FALSE(lOptions->AskForStatistic(TKorvalinOptionalStatistic::UserStats, lRoot.get())) << lCase.Name;
    EXPECT_TRUE(fTasks->TaskDialogs.isEmpty()) << lCase.Name;
    EXPECT_FALSE(lOptions->GroupUsers()) << lCase.Name;
    if (lCase.Modal)
      TDialog::EndModal();
    TQIVCommonGlobalOptions::SetSilentMode(false);
  }
}

// --- Copies ------------------------------------------------------------------------------------------

TEST_F(MainOptionsTest, ACopyHoldsTheSettingsSharesTheFilterAndNeverWritesItself)
{
  const Ref<TGlobalOptions> lMain = Create();
  lMain->SetGroupUsers(true);
  lMain->SetLongPathLength(300);
  lMain->SetRestartAsAdminDialogShown(true);
  lMain->StartupPaths().Add(S("/data"));
  lMain->RecentlyScannedPaths()->Add(S("/srv"));
  lMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
  const QString lFile = lMain->XMLFileName();
  {
    // Made directly and not through Create, which would set sbdNever itself and hide whether the
    // copy constructor does so.
    const Ref<TGlobalOptions> lCopy = Make<TGlobalOptions>(lMain.get());
    EXPECT_EQ(lCopy->SaveOptionsBeforeDestroy(), sbdNever);
    EXPECT_TRUE(lCopy->GroupUsers());
    EXPECT_EQ(lCopy->LongPathLength(), 300);
    EXPECT_TRUE(lCopy->RestartAsAdminDialogShown());
    EXPECT_EQ(lCopy->StartupPathsPaths(), QStringList{S("/data")});
    EXPECT_EQ(lCopy->RecentlyScannedPaths()->GetNewest(), S("/srv"));
    // The list must be a different object with the same content, or editing the copy would change
    // the list of the original. The filter and the level options below are compared the other way
    // round: there both objects refer to the same instance.
    EXPECT_NE(lCopy->RecentlyScannedPaths(), lMain->RecentlyScannedPaths());
    EXPECT_EQ(lCopy->PersistedExpression(), lMain->PersistedExpression());
    EXPECT_EQ(lCopy->InternalUILevelOptions(), lMain->InternalUILevelOptions());
    // Making a copy must not replace the process-wide settings object.
    EXPECT_EQ(TQivGlobalOptions::Instance(), lMain.get());
    lCopy->SetGroupUsers(false);
  }
  // Checked after the copy is gone. The original does not write itself either, so a file at this
  // place could only come from the copy.
  EXPECT_FALSE(QFile::exists(lFile));
  EXPECT_TRUE(lMain->GroupUsers());
}

// --- ZIP export and import -------------------------------------------------------------------------

TEST_F(MainOptionsTest, ExportWithoutHistoryHoldsTheFileSearchSettingsAndTheSettingsFile)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lSearchOptions = SettingsFolder() + S("FileSearchOptions.xml");
  WriteFile(lSearchOptions, "<search/>");
  const QString lZip = InTemp("settings.zip");
  lOptions->ExportToZip(lZip);
  // The settings file is in the archive although the test never wrote it, so the export stores the
  // current settings first.
  EXPECT_EQ(EntriesOf(lZip), (QStringList{S("FileSearchOptions.xml"), S("GlobalOptions.xml")}));

  // The history files lie at their default paths, where the settings look for them. Once they
  // exist, the export takes them along without being asked.
  WriteFile(SettingsFolder() + S("scanhistory.xml"), "<history/>");
  WriteFile(SettingsFolder() + S("scanhistory.sqlite"), "db");
  const QString lFull = InTemp("full.zip");
  lOptions->ExportToZip(lFull);
  EXPECT_EQ(EntriesOf(lFull), (QStringList{S("FileSearchOptions.xml"), S("GlobalOptions.xml"), S("scanhistory.sqlite"),
                                           S("scanhistory.xml")}));
}

TEST_F(MainOptionsTest, ImportRestoresTheSettingsAndCopiesFileSearchSettingsOnlyWhenAsked)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lSearchOptions = SettingsFolder() + S("FileSearchOptions.xml");
  WriteFile(lSearchOptions, "<exported/>");
  lOptions->SetLongPathLength(123);
  const QString lZip = InTemp("archive/settings.zip");
  QDir().mkpath(InTemp("archive"));
  lOptions->ExportToZip(lZip);

  // Changes the setting and the search file after the export, so that the values in force (99 and
  // local) can be told from the archived ones (123 and exported).
  lOptions->SetLongPathLength(99);
  WriteFile(lSearchOptions, "<local/>");
  // The last argument decides about the file-search settings. With false the settings are restored
  // and the local search file stays; the second import passes true and replaces it.
  EXPECT_TRUE(lOptions->ImportFromZip(lZip, nullptr, true, false));
  EXPECT_EQ(lOptions->LongPathLength(), 123);
  EXPECT_EQ(ReadFile(lSearchOptions), QByteArray("<local/>"));
  // The folder of the archive is remembered with a separator at its end.
  EXPECT_EQ(lOptions->ImportExportSettingsPath(), InTemp("archive/"));

  EXPECT_TRUE(lOptions->ImportFromZip(lZip, nullptr, true, true));
  EXPECT_EQ(ReadFile(lSearchOptions), QByteArray("<exported/>"));
}

TEST_F(MainOptionsTest, AHistoryFileIsImportedByTheHistoryDocumentAndAFailureIsShown)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lZip = InTemp("history.zip");
  // The archive holds nothing but the history file, so the result of the import depends on the
  // history document alone.
  WriteFile(lZip, BuildRawZip({{"scanhistory.xml", "<history/>"}}));
  const Ref<THistoryDocument> lDocument = Make<THistoryDocument>();
  // With false as the third argument the history file is left alone. Since the archive has nothing
  // else to offer, the import reports that it did nothing.
  EXPECT_FALSE(lOptions->ImportFromZip(lZip, lDocument.get(), false, false));
  EXPECT_TRUE(lDocument->Imported.isEmpty());
  EXPECT_TRUE(lOptions->ImportFromZip(lZip, lDocument.get(), true, false));
  EXPECT_EQ(lDocument->Imported, QStringList{S("scanhistory.xml")});

  // The document now refuses the file. The import passes the failure on as its result and puts the
  // document's text behind its own message, separated by an empty line.
  lDocument->Error = S("damaged");
  EXPECT_FALSE(lOptions->ImportFromZip(lZip, lDocument.get(), true, false));
  ASSERT_EQ(fTasks->Messages.size(), 1);
  EXPECT_EQ(fTasks->Messages.first(), S("History file could not be imported.\r\n\r\ndamaged"));
}

TEST_F(MainOptionsTest, AnArchiveWithOnlyTheHistoryDatabaseImportsNothing)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetLongPathLength(77);
  const QString lZip = InTemp("db.zip");
  WriteFile(lZip, BuildRawZip({{"scanhistory.sqlite", "db"}}));
  // The temporary history document lives until the end of the full expression, so the plain
  // pointer stays valid during the call. Even with a document and both switches on, a lone
  // database is not taken over.
  EXPECT_FALSE(lOptions->ImportFromZip(lZip, Make<THistoryDocument>().get(), true, true));
  EXPECT_EQ(lOptions->LongPathLength(), 77);
  EXPECT_FALSE(QFile::exists(SettingsFolder() + S("scanhistory.sqlite")));
}

TEST_F(MainOptionsTest, AHostileArchiveIsRefusedBeforeAnythingIsWritten)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lOutside = InTemp("outside");
  QDir().mkpath(lOutside);
  struct TCase
  {
    const char* Name;
    QList<TRawZipEntry> Entries;
  };
  // The three ways out of the target folder are parent steps, an absolute path and a link. Octal
  // 0120777 is the Unix mode of a symbolic link, whose content is its target; the entry
  // l/FileSearchOptions.xml would be written through it into lOutside. The first two archives
  // begin with an ordinary settings entry, so they are not refused for lack of one.
  const TCase lCases[] = {
      {"dot-dot", {{"GlobalOptions.xml", "<GlobalOptions/>"}, {"../../../../../../../../../../../tmp/evil.xml", "x"}}},
      {"rooted", {{"GlobalOptions.xml", "<GlobalOptions/>"}, {"/tmp/evil.xml", "x"}}},
      {"link out", {{"l", lOutside.toUtf8(), 3, 0120777}, {"l/FileSearchOptions.xml", "x"}}},
  };
  for (const TCase& lCase : lCases) {
    const QString lZip = InTemp(lCase.Name) + S(".zip");
    WriteFile(lZip, BuildRawZip(lCase.Entries));
    EXPECT_THROW(lOptions->ImportFromZip(lZip, nullptr, true, true), EZipException) << lCase.Name;
  }
  // One check for each place a refused entry could have reached: the absolute path, the target of
  // the link and the settings folder.
  EXPECT_FALSE(QFile::exists(S("/tmp/evil.xml")));
  EXPECT_TRUE(QDir(lOutside).isEmpty());
  EXPECT_FALSE(QFile::exists(SettingsFolder() + S("FileSearchOptions.xml")));
}

// Points TMPDIR at a folder (made from raw bytes below pParent) while it lives; then
// removes the folder and restores TMPDIR.
class TTempFolderOverride
{
public:
  // Saves the old value before changing it, then creates the two folders from the outside in,
  // because mkdir makes one level at a time. The environment belongs to the whole process, so
  // objects of this class may be nested but must not overlap in another order.
  TTempFolderOverride(const QString& pParent, const QByteArray& pName)
      : fParent(pParent + S("/tmpdir"))
      , fOld(qgetenv("TMPDIR"))
      , fHad(qEnvironmentVariableIsSet("TMPDIR"))
  {
    // Built from bytes, because a name that is not valid UTF-8 may not survive the way through a
    // QString.
    const QByteArray lPath = EncodeFileName(fParent) + '/' + pName;
    ::mkdir(EncodeFileName(fParent).constData(), 0700);
    ::mkdir(lPath.constData(), 0700);
    qputenv("TMPDIR", lPath);
    Path = DecodeFileName(lPath);
  }
  ~TTempFolderOverride()
  {
    // An unset variable is removed again rather than set to an empty text, since programs may
    // treat the two differently.
    if (fHad)
      qputenv("TMPDIR", fOld);
    else
      qunsetenv("TMPDIR");
    // QTemporaryDir removes no names that are not valid UTF-8.
    RunTool(S("/"), S("rm"), {S("-rf"), fParent});
  }
  // Not copyable: a second object would restore the variable and delete the folder while the first
  // still relies on them.
  TTempFolderOverride(const TTempFolderOverride&) = delete;
  TTempFolderOverride& operator=(const TTempFolderOverride&) = delete;

  // The decoded form of the folder, which tests compare with paths the program reports as QString.
  QString Path;

private:
  QString fParent;
  QByteArray fOld;
  // Needed besides fOld, because qgetenv gives an empty array both for an unset and for an empty
  // variable.
  bool fHad;
};

// The regular files below pFolder, relative to it.
QStringList FilesBelow(const QString& pFolder)
{
  QStringList lNames;
  // Hidden files are included, so a leftover whose name starts with a dot is found too. Empty
  // folders are not listed and do not count as leftovers.
  QDirIterator lFiles(pFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (lFiles.hasNext())
    lNames.append(QDir(pFolder).relativeFilePath(lFiles.next()));
  return lNames;
}

TEST_F(MainOptionsTest, ASettingsArchiveHoldingALinkIsRefused)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetLongPathLength(123);
  const QString lExported = InTemp("exported.zip");
  lOptions->ExportToZip(lExported);
  QString lUnzipped = InTemp("unzipped");
  UnzipFile(lExported, lUnzipped, true);
  // Real exported settings with the length 123. If the link were followed, the import would
  // succeed and the value would change from 99 to 123, which the check at the end would show.
  const QByteArray lSettings = ReadFile(lUnzipped + S("/GlobalOptions.xml"));
  ASSERT_FALSE(lSettings.isEmpty());

  lOptions->SetLongPathLength(99);
  const QString lZip = InTemp("link.zip");
  // The settings file is a link to a neighbour inside the same archive. It does not lead out of
  // the folder, and the archive has to be refused nevertheless.
  WriteFile(lZip, BuildRawZip({{"real.xml", lSettings}, {"GlobalOptions.xml", "real.xml", 3, 0120777}}));
  // Installed after the preparations, so the folder can contain nothing but what the import itself
  // creates. The last check expects it to hold no files after the exception.
  const TTempFolderOverride lTemp(fTemp.path(), "tmp");
  EXPECT_THROW(lOptions->ImportFromZip(lZip, nullptr, true, true), EZipException);
  EXPECT_EQ(lOptions->LongPathLength(), 99);
  EXPECT_EQ(FilesBelow(lTemp.Path), QStringList());
}

TEST_F(MainOptionsTest, ADamagedSettingsArchiveReportsFailure)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetLongPathLength(123);
  const QString lExported = InTemp("exported.zip");
  lOptions->ExportToZip(lExported);
  UnzipFile(lExported, InTemp("unzipped"), true);
  const QByteArray lSettings = ReadFile(InTemp("unzipped/GlobalOptions.xml"));
  ASSERT_FALSE(lSettings.isEmpty());
  lOptions->SetLongPathLength(99);
  const TTempFolderOverride lTemp(fTemp.path(), "tmp");

  // Not XML at all: nothing is imported.
  const QString lNoXml = InTemp("noxml.zip");
  WriteFile(lNoXml, BuildRawZip({{"GlobalOptions.xml", "this is no XML <<<"}}));
  // Starts as true, so the test passes only if the import returns false or throws; both are
  // accepted as a report of failure.
  bool lImported = true;
  try {
    lImported = lOptions->ImportFromZip(lNoXml, nullptr, true, true);
  } catch (const Exception&) {
    lImported = false;
  }
  EXPECT_FALSE(lImported);
  EXPECT_EQ(lOptions->LongPathLength(), 99);

  // A checksum that does not match: the archive is refused, and no file is copied.
  const QString lSearchOptions = SettingsFolder() + S("FileSearchOptions.xml");
  WriteFile(lSearchOptions, "<local/>");
  const QString lBadCrc = InTemp("crc.zip");
  // Both entries are ordinary files (octal mode 0100644) with usable names, which leaves the
  // checksum as the reason for the refusal. The search file comes first, so an import that copied
  // entry by entry would already have replaced the local one.
  WriteFile(lBadCrc, BuildRawZip({{"FileSearchOptions.xml", "<damaged/>", 3, 0100644, -1, true},
                                  {"GlobalOptions.xml", lSettings, 3, 0100644, -1, true}}));
  EXPECT_THROW(lOptions->ImportFromZip(lBadCrc, nullptr, true, true), EZipException);
  EXPECT_EQ(lOptions->LongPathLength(), 99);
  EXPECT_EQ(ReadFile(lSearchOptions), QByteArray("<local/>"));
}

TEST_F(MainOptionsTest, ASettingsArchiveBeyondTheImportLimitIsRefusedBeforeAnythingIsWritten)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const QString lZip = InTemp("big.zip");
  // One stored entry of 256 MiB and one byte of zeros (a hole: no disk space).
  ASSERT_TRUE(WriteSparseZip(lZip, "scanhistory.sqlite", (uint32_t(256) << 20) + 1));
  const TTempFolderOverride lTemp(fTemp.path(), "tmp");
  // The size is 256 * 1048576 + 1 = 268435457 bytes, one above the limit. The entry is a history
  // database, which an import would not take over anyway; its size counts all the same, and no
  // partly unpacked file may remain.
  EXPECT_THROW(lOptions->ImportFromZip(lZip, nullptr, true, true), EZipException);
  EXPECT_EQ(FilesBelow(lTemp.Path), QStringList());
}

TEST_F(MainOptionsTest, TheImportFindsItsFilesInATemporaryFolderOfAnyName)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetLongPathLength(123);
  const QString lZip = InTemp("settings.zip");
  lOptions->ExportToZip(lZip);
  // The export is finished before the temporary folder changes, so the unusual folder name affects
  // nothing but the import.
  lOptions->SetLongPathLength(99);
  // A temporary folder whose name is not valid UTF-8.
  const TTempFolderOverride lTemp(fTemp.path(), "tmp\xe9");
  QString lUserTemp;
  // A failure to determine the folder leaves lUserTemp empty. The test below then skips, because
  // an empty text does not start with the path of the folder.
  try {
    lUserTemp = TTemporaryFiles::GetUserTempPath();
  } catch (const EOSError&) {
  }
  if (!lUserTemp.startsWith(lTemp.Path))
    GTEST_SKIP() << "the temporary folder named by TMPDIR is not decoded losslessly";
  EXPECT_TRUE(lOptions->ImportFromZip(lZip, nullptr, true, true));
  EXPECT_EQ(lOptions->LongPathLength(), 123);
}

// --- Older installations -------------------------------------------------------------------------

TEST_F(MainOptionsTest, AnOlderSettingsFolderIsTakenOverOnlyWhileTheProgramHasNone)
{
  // Takes the last folder of the list, so the search has to go through the earlier candidates,
  // which do not exist here.
  const QString lOlder = TPath::GetAppDataPath(TGlobalOptions::OlderSettingsFolders().last(), false, false);
  WriteFile(lOlder + S("GlobalOptions.xml"), "<old/>");
  TGlobalOptions::RenameOldSettings();
  EXPECT_EQ(ReadFile(SettingsFolder() + S("GlobalOptions.xml")), QByteArray("<old/>"));
  // The older folder is gone after the call: it was moved, not copied.
  EXPECT_FALSE(QDir(lOlder).exists());

  // WriteFile creates the older folder anew. The program has its own folder by now, so the second
  // call must leave both of them untouched.
  WriteFile(lOlder + S("GlobalOptions.xml"), "<older/>");
  TGlobalOptions::RenameOldSettings();
  EXPECT_EQ(ReadFile(SettingsFolder() + S("GlobalOptions.xml")), QByteArray("<old/>"));
  EXPECT_TRUE(QDir(lOlder).exists());
}

// --- The settings file of a new object -------------------------------------------------------------

TEST_F(MainOptionsTest, ANewObjectWritesTheFixtureFileAndReadsItBackUnchanged)
{
  const QLocale lLocale;
  // The written values depend on the default locale, so it is fixed to match the fixture. The
  // previous one is kept in lLocale and put back at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString lFixture = FixturePath(S("settings/GlobalOptions.xml"));
  QByteArray lWritten;
  {
    const Ref<TGlobalOptions> lOptions = Create();
    // the usage identifier is process-wide: pinned like the other sources
    lOptions->SetUserGUID(S("{00000000-0000-0000-0000-000000000001}"));
    // (an identifier still Unassigned is replaced when read: the state pins it too)
    lOptions->SetUserState(TUserIDState::Created);
    lOptions->SetUserIDExtendedContext(QString());
    lOptions->SetSendAnonymousUserStatistics(true);
    lOptions->WriteOptions();
    // Read while the object is alive and compared as std::string, which lets a failing comparison
    // print readable text.
    lWritten = ReadFile(lOptions->XMLFileName());
  }
  EXPECT_EQ(lWritten.toStdString(), ReadFile(lFixture).toStdString());

  const Ref<TGlobalOptions> lReader = Create();
  // The reader took its values from the file written above. Writing them out again shows whether a
  // value is lost or altered on the way in or out.
  lReader->WriteOptions();
  // Read by the process-wide object, the undecided (empty) set of folder-menu entries
  // becomes both entries, Main and FileSearch; everything else comes back as it was.
  const QByteArray lUndecided = "<ContextMenuEntries>0</ContextMenuEntries>";
  // A replacement that finds nothing does nothing, so the presence of the text is checked before
  // the expected content is derived from it.
  ASSERT_TRUE(lWritten.contains(lUndecided));
  EXPECT_EQ(ReadFile(lReader->XMLFileName()).toStdString(),
            QByteArray(lWritten).replace(lUndecided, "<ContextMenuEntries>6</ContextMenuEntries>").toStdString());
  // Reading has changed state that outlives the object. It is reset here so that later tests start
  // from the same point.
  lReader->SetContextMenuEntries({TContextMenuEntry::None});
  lReader->SetSendAnonymousUserStatistics(false); // the process's default again
  QLocale::setDefault(lLocale);
}

// --- The snapshot of the libraries below the settings ---------------------------------------------

namespace {

// One value of the snapshot: its name, how the settings change it away from the default,
// whether a snapshot holds the changed value, and whether Assign copies it (only the
// published properties and the filter column are copied).
struct TSnapshotCase
{
  const char* Name;
  std::function<void(TGlobalOptions&)> Change;
  // Must be false for a default snapshot and true after Change. The tests check both sides, so a
  // row whose change equals the default would fail.
  std::function<bool(const TModelSettings&)> Holds;
  bool Copied = true;
};

// The list is built on the first call and shared by the tests that use it. Its functions capture
// nothing and act on the object they are given. One test applies all the rows to a single object
// in turn, so a row must not fulfil the condition of a row behind it.
const QList<TSnapshotCase>& SnapshotCases()
{
  static const QList<TSnapshotCase> sCases{
      {"ViewMode", [](TGlobalOptions& o) { o.SetViewMode(Own(vt_Files)); },
       [](const TModelSettings& m) {
         // One setter feeds two values of the snapshot: the percentages follow the view mode, so
         // both have to change together.
         return m.ViewMode == Own(vt_Files) && m.DefaultViewTypeForPercent == Own(vt_Files);
       }},
      {"SortBy", [](TGlobalOptions& o) { o.SetSortBy(Own(vt_Name)); },
       [](const TModelSettings& m) { return m.SortBy == Own(vt_Name); }},
      {"FilteredViewType", [](TGlobalOptions& o) { o.SetFilteredViewType(Own(vt_Size)); },
       [](const TModelSettings& m) { return m.FilteredViewType == Own(vt_Size); }},
      {"FilesInTree", [](TGlobalOptions& o) { o.SetFilesInTree(true); },
       [](const TModelSettings& m) { return m.FilesInTree; }},
      {"GroupUsers", [](TGlobalOptions& o) { o.SetGroupUsers(true); },
       [](const TModelSettings& m) { return m.GroupUsers; }},
      {"GroupExtensions", [](TGlobalOptions& o) { o.SetGroupExtensions(false); },
       [](const TModelSettings& m) { return !m.GroupExtensions; }},
      {"GroupExtensionsByFileType", [](TGlobalOptions& o) { o.SetGroupExtensionsByFileType(false); },
       [](const TModelSettings& m) { return !m.GroupExtensionsByFileType; }},
      {"DateTimeFormat", [](TGlobalOptions& o) { o.SetDateTimeFormat(dfDateISO); },
       [](const TModelSettings& m) { return m.DateTimeFormat == dfDateISO; }},
      {"CompareAdjustView",
       [](TGlobalOptions& o) { o.SetCompareAdjustView(TVisibleChangesAfterCompare{cacGrowthColumns}); },
       [](const TModelSettings& m) { return !m.ShowSizeChangesIfCompared; }},
      {"FollowReparsePoints", [](TGlobalOptions& o) { o.SetFollowReparsePoints(true); },
       [](const TModelSettings& m) { return m.HierarchicalEnumeratorOptions.Contains(heoFollowLinks); }},
      {"FolderDateBasedOnFilesOnly", [](TGlobalOptions& o) { o.SetFolderDateBasedOnFilesOnly(true); },
       [](const TModelSettings& m) { return m.FolderDateBasedOnFilesOnly; }},
      {"LongPathLength", [](TGlobalOptions& o) { o.SetLongPathLength(300); },
       [](const TModelSettings& m) { return m.LongPathLength == 300; }},
      {"FileAgesDateType", [](TGlobalOptions& o) { o.SetFileAgesDateType(dtCreation); },
       [](const TModelSettings& m) { return m.FileAgesDateType == dtCreation; }},
      {"NumberOfTopFiles", [](TGlobalOptions& o) { o.SetNumberOfTopFiles(7); },
       [](const TModelSettings& m) { return m.NumberOfTopFiles == 7; }},
      {"UseSizeOnStorageforCompare", [](TGlobalOptions& o) { o.SetUseSizeOnStorageforCompare(false); },
       [](const TModelSettings& m) { return !m.UseSizeOnStorageforCompare; }},
      {"UnloadFiles", [](TGlobalOptions& o) { o.SetUnloadFiles(false); },
       [](const TModelSettings& m) { return !m.UnloadFiles; }},
      {"MatchNormalizedText", [](TGlobalOptions& o) { o.SetMatchNormalizedText(true); },
       [](const TModelSettings& m) { return m.MatchNormalizedText; }, false},
      {"CostViewType", [](TGlobalOptions& o) { o.SetCostViewType(Own(vt_Size)); },
       [](const TModelSettings& m) { return m.CostViewType == Own(vt_Size); }},
      {"DefaultCostPerGB", [](TGlobalOptions& o) { o.SetDefaultCostPerGB(2.5); },
       [](const TModelSettings& m) { return m.DefaultCostPerGB == 2.5; }},
      {"DefaultCostUnit", [](TGlobalOptions& o) { o.SetDefaultCostUnit(S("EUR/month")); },
       [](const TModelSettings& m) { return m.DefaultCostUnit == S("EUR/month"); }},
      {"ExportFontSize", [](TGlobalOptions& o) { o.SetExportFontSize(40); },
       [](const TModelSettings& m) { return m.ExportFontSize == 40; }},
      {"PDFEmbedFonts", [](TGlobalOptions& o) { o.SetPDFEmbedFonts(true); },
       [](const TModelSettings& m) { return m.PDFEmbedFonts; }},
      {"OrientationLandscape", [](TGlobalOptions& o) { o.SetOrientationLandscape(true); },
       [](const TModelSettings& m) { return m.OrientationLandscape; }},
      {"CloseAfterExport", [](TGlobalOptions& o) { o.SetCloseAfterExport(false); },
       [](const TModelSettings& m) { return !m.CloseAfterExport; }},
      {"ExportGroupsExpanded", [](TGlobalOptions& o) { o.SetExportGroupsExpanded(true); },
       [](const TModelSettings& m) { return m.ExportGroupsExpanded; }},
      {"DefaultExcelExportFileW", [](TGlobalOptions& o) { o.SetDefaultExcelExportFileW(S("/data/sizes.xlsx")); },
       [](const TModelSettings& m) { return m.DefaultExcelExportFileW == S("/data/sizes.xlsx"); }},
      {"DefaultExcelExportSheetName", [](TGlobalOptions& o) { o.SetDefaultExcelExportSheetName(S("Sizes")); },
       [](const TModelSettings& m) { return m.DefaultExcelExportSheetName == S("Sizes"); }, false},
      {"DefaultScreenMediaType", [](TGlobalOptions& o) { o.SetDefaultScreenMediaType(cmTouchUI); },
       // The touch display is chosen at run time and not stored or copied.
       [](const TModelSettings& m) { return m.DefaultScreenMediaType == cmTouchUI; }, false},
      {"Mail",
       [](TGlobalOptions& o) {
         // The settings hold a whole mail object, whereas the snapshot reduces it to the one
         // question of whether the text is plain.
         const Ref<TCdoMessage> lMail = Make<TCdoMessage>();
         lMail->SetFormat(mfText);
         o.SetMail(lMail.get());
       },
       [](const TModelSettings& m) { return m.MailAsPlainText; }},
  };
  return sCases;
}

} // namespace

// Until it changes, the snapshot of a new main settings object is the snapshot's own
// defaults: no value differs between what the settings hold and what a lower library
// reads before any settings exist.
TEST_F(MainOptionsTest, ANewObjectPublishesTheDefaultsOfTheSnapshot)
{
  const TModelSettings lDefaults;
  const Ref<TGlobalOptions> lOptions = Create();
  const std::shared_ptr<const TModelSettings> lPublished = TModelSettings::Current();
  for (const TSnapshotCase& lCase : SnapshotCases())
    EXPECT_EQ(lCase.Holds(*lPublished), lCase.Holds(lDefaults)) << lCase.Name;
  // The conditions above give yes or no, so two different values that both miss the changed one
  // would look equal. These values are therefore compared directly as well.
  EXPECT_EQ(lPublished->ViewMode, lDefaults.ViewMode);
  EXPECT_EQ(lPublished->SortBy, lDefaults.SortBy);
  EXPECT_EQ(lPublished->FilteredViewType, lDefaults.FilteredViewType);
  EXPECT_EQ(lPublished->HierarchicalEnumeratorOptions, lDefaults.HierarchicalEnumeratorOptions);
  EXPECT_EQ(lPublished->CostViewType, lDefaults.CostViewType);
  EXPECT_EQ(lPublished->DefaultCostUnit, lDefaults.DefaultCostUnit);
  EXPECT_EQ(lPublished->SizeFormat, lDefaults.SizeFormat);
  EXPECT_EQ(lPublished->DefaultViewTypeForPercent, lDefaults.DefaultViewTypeForPercent);
  EXPECT_EQ(lPublished->ChartColors, lDefaults.ChartColors);
}

// Every setter of a value the snapshot holds publishes it: a reader below the settings sees
// the changed value at once, and a snapshot taken before keeps the old one.
TEST_F(MainOptionsTest, ALowerLayerReadsEachChangedSettingFromTheSnapshot)
{
  const Ref<TGlobalOptions> lOptions = Create();
  for (const TSnapshotCase& lCase : SnapshotCases()) {
    // Holds the snapshot across the change. A change publishes a new object in place of the old
    // one, so a reader that took this one keeps consistent values for as long as it needs them.
    const std::shared_ptr<const TModelSettings> lBefore = TModelSettings::Current();
    // The changes of the earlier rows are still in effect here. The check proves that none of them
    // has already produced the value of this row.
    ASSERT_FALSE(lCase.Holds(*lBefore)) << lCase.Name;
    lCase.Change(*lOptions);
    EXPECT_TRUE(lCase.Holds(*TModelSettings::Current())) << lCase.Name;
    EXPECT_FALSE(lCase.Holds(*lBefore)) << lCase.Name;
  }
}

// The snapshot shares the settings' own columns mapper (filter columns are resolved
// through it below the settings), also after the mapper is exchanged.
TEST_F(MainOptionsTest, TheSnapshotSharesTheColumnsMapper)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetSortBy(Own(vt_Files)); // publishes
  EXPECT_EQ(TModelSettings::Current()->CustomColumnsMapper.get(), lOptions->CustomColumnsMapper());
  // The index is requested through the settings after the snapshot was published. The snapshot can
  // translate it back only because it refers to the same mapper and not to a copy.
  const int32_t lKey = lOptions->CustomColumnsMapper()->GetIndex(S(".iso"));
  EXPECT_EQ(TModelSettings::Current()->CustomColumnsMapper->GetName(lKey), S(".iso"));
  const Ref<IColumnsMapper> lOther = Make<TColumnsMapper>();
  // The setter publishes by itself, so no further change is needed before the snapshot shows the
  // new mapper.
  lOptions->SetCustomColumnsMapper(lOther.get());
  EXPECT_EQ(TModelSettings::Current()->CustomColumnsMapper, lOther);
}

// The snapshot shares the settings' file-age intervals (the captions of file-age columns
// come from them), also after they are exchanged.
TEST_F(MainOptionsTest, TheSnapshotSharesTheFileAges)
{
  const Ref<TGlobalOptions> lOptions = Create();
  lOptions->SetSortBy(Own(vt_Files)); // publishes
  ASSERT_TRUE(lOptions->FileAges());
  EXPECT_EQ(TModelSettings::Current()->FileAges.get(), lOptions->FileAges());
  const Ref<IFileAges> lOther = Make<TFileAges>(false);
  lOther->SetAsString(S("2;5"));
  lOptions->SetFileAges(lOther.get());
  // Compares the reference first and the text afterwards: the snapshot has to share the new
  // object, not just hold equal intervals.
  EXPECT_EQ(TModelSettings::Current()->FileAges, lOther);
  EXPECT_EQ(TModelSettings::Current()->FileAges->GetAsString(), S("2;5"));
}

// A copy (the options dialog's) publishes nothing while it is edited; assigning it to the
// settings in force publishes the values it copies at once.
TEST_F(MainOptionsTest, ACopyPublishesOnlyWhenAssignedToTheSettingsInForce)
{
  const Ref<TGlobalOptions> lOptions = Create();
  const Ref<TGlobalOptions> lCopy = Make<TGlobalOptions>(lOptions.get());
  lCopy->SetSaveOptionsBeforeDestroy(sbdNever);
  for (const TSnapshotCase& lCase : SnapshotCases())
    lCase.Change(*lCopy);
  // A separate loop after all the changes, so a value published by any of them would be found, not
  // just one published by its own row.
  for (const TSnapshotCase& lCase : SnapshotCases())
    EXPECT_FALSE(lCase.Holds(*TModelSettings::Current())) << lCase.Name;
  lOptions->Assign(lCopy.get());
  // The three rows marked as not copied (MatchNormalizedText, DefaultExcelExportSheetName and
  // DefaultScreenMediaType) must still show their defaults here, although the copy holds changed
  // values.
  for (const TSnapshotCase& lCase : SnapshotCases())
    EXPECT_EQ(lCase.Holds(*TModelSettings::Current()), lCase.Copied) << lCase.Name;
}

// A root's exclusion from every later scan reaches the main settings through the service
// the settings register: the filter is theirs, and a new one is published to the scans.
TEST_F(MainOptionsTest, TheScanFilterServiceIsTheMainSettingsFilter)
{
  // Registered here too: a test before this one in the same process may have rebuilt the
  // container without them.
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IScanFilterSettings> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  // Without main settings there is no filter, and a change goes nowhere.
  EXPECT_EQ(lService->GetScanFilter(), nullptr);
  // Must not fail and must not be remembered: the settings created below start with their own
  // filter.
  lService->SetScanFilter(Make<TExpressionAnd>());

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  ASSERT_NE(lService->GetScanFilter(), nullptr);
  EXPECT_FALSE(TModelSettings::Current()->FilterExpressionXml.contains(S("/data/old")));
  const Ref<IExpression> lExcluded = Make<TStringExpression>(TStringExpressionParameters::Create(
      S("/data/old"), TStringOperator::NotEquals, Own(vt_DisplayPath), false, false, false));
  // Setting a filter replaces the whole one, so the old filter is combined with the new condition
  // under an And. Passing the condition alone would drop what the user had configured.
  lService->SetScanFilter(TMultiExpression::Combine<TExpressionAnd>({lService->GetScanFilter(), lExcluded}));
  EXPECT_TRUE(lOptions->Expression()->ToXMLString().contains(S("/data/old")));
  // The snapshot carries the filter as XML text. The changed text shows that the service went
  // through the setter that publishes.
  EXPECT_TRUE(TModelSettings::Current()->FilterExpressionXml.contains(S("/data/old")));
  EXPECT_TRUE(lService->GetScanFilter()->ToXMLString().contains(S("/data/old")));
}

// The engine's serial setting is the main settings' value, read as it is when asked;
// without main settings it is off.
TEST_F(MainOptionsTest, TheFileOperationEngineReadsTheSerialSettingOfTheMainSettings)
{
  // Registered here too: a test before this one in the same process may have rebuilt the
  // container without them.
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IFileOperationEngineSettings> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  EXPECT_FALSE(lService->GetSingleThreadedFileOperations());

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  EXPECT_FALSE(lService->GetSingleThreadedFileOperations());
  // The service was resolved before the settings existed and is not resolved again. It has to ask
  // for the value on each call, which is why both directions are checked.
  lOptions->SetSingleThreadedFileOperations(true);
  EXPECT_TRUE(lService->GetSingleThreadedFileOperations());
  lOptions->SetSingleThreadedFileOperations(false);
  EXPECT_FALSE(lService->GetSingleThreadedFileOperations());
}

// A scanned path reaches the main settings' list on the main thread, also when a scan
// thread hands it over.
TEST_F(MainOptionsTest, TheRecentlyScannedPathsServiceFillsTheMainSettingsList)
{
  // Registered here too: a test before this one in the same process may have rebuilt the
  // container without them.
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IRecentlyScannedPaths> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  // The list keeps paths that exist.
  const QString lData = InTemp("data");
  const QString lOther = InTemp("other");
  ASSERT_TRUE(QDir().mkpath(lData) && QDir().mkpath(lOther));
  // The path is added again once the settings exist. The final count of 2 therefore stands for the
  // two paths lData and lOther.
  lService->Add(lData); // no main settings: goes nowhere

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  lService->Add(lData);
  EXPECT_EQ(lOptions->RecentlyScannedPaths()->GetNewest(), lData);

  // Captures the service and the path by value, so the thread owns what it uses. After the join
  // the newest path is still lData, because the call only queued the change.
  std::thread lWorker([lService, lOther] { lService->Add(lOther); });
  lWorker.join();
  EXPECT_EQ(lOptions->RecentlyScannedPaths()->GetNewest(), lData);
  // Runs the queued calls on this thread, the main thread of the test. Until then the list is
  // unchanged, which keeps it free of access from other threads.
  ProcessMainThreadQueue();
  EXPECT_EQ(lOptions->RecentlyScannedPaths()->GetNewest(), lOther);
  EXPECT_EQ(lOptions->RecentlyScannedPaths()->Count(), 2);
}

// A scan file of grouped scans switches grouping on in the main settings, on the main
// thread, also when the file is read on another thread.
TEST_F(MainOptionsTest, TheScanGroupingServiceSwitchesTheMainSettingsGrouping)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IScanGroupingSettings> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  lService->SetGroupScans(true); // no main settings: goes nowhere

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  ASSERT_FALSE(lOptions->GroupScans());
  std::thread lWorker([lService] { lService->SetGroupScans(true); });
  lWorker.join();
  // The worker has finished, yet the setting is unchanged: it waits in the queue until the main
  // thread processes it. The call with false further down comes from the main thread and takes
  // effect at once.
  EXPECT_FALSE(lOptions->GroupScans());
  ProcessMainThreadQueue();
  EXPECT_TRUE(lOptions->GroupScans());
  EXPECT_TRUE(TModelSettings::Current()->GroupScans);
  lService->SetGroupScans(false);
  EXPECT_FALSE(lOptions->GroupScans());
}

// The question after a comparison reads and stores CompareAdjustView in the main settings and
// switches on the size-change columns of the details and of the extension and user lists.
TEST_F(MainOptionsTest, TheCompareViewChoiceLivesInTheMainSettings)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<ICompareViewSettings> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  lService->ShowSizeChangeColumns(); // no main settings: nothing to change

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  EXPECT_TRUE(lService->GetCompareAdjustView() == lOptions->CompareAdjustView());
  // The set lacks cacGrowthInTree and holds cacDoNotAskAgain, so both derived answers below turn
  // false.
  lService->SetCompareAdjustView(TVisibleChangesAfterCompare{cacGrowthColumns, cacDoNotAskAgain});
  EXPECT_FALSE(lOptions->AskForVisibleChangesAfterCompare());
  EXPECT_FALSE(lOptions->ShowSizeChangesIfCompared());

  // A column or a screen setting that is missing counts as not visible, so the checks need no
  // separate test for null.
  const auto lVisible = [](IViewTypeColumns* pColumns, TViewType pViewType) {
    Ref<IColumn> lColumn;
    Ref<IColumnSettings> lScreen;
    return pColumns->TryGetValue(TViewTypeHelper::ToMetaData(pViewType), lColumn) && lColumn &&
           lColumn->GetMedia()->TryGetValue(cmScreen, lScreen) && lScreen && lScreen->GetVisible();
  };
  ASSERT_FALSE(lVisible(lOptions->Columns(), vt_SizeChange));
  // A list of its own, built from the columns of the details. It is registered under the id of the
  // extensions list below, because the service finds the further lists through
  // ListPresenterColumns.
  const Ref<IViewTypeColumns> lExtensions = Make<TViewTypeColumns>(Ref<IViewTypeColumns>(lOptions->Columns()));
  for (TViewType lViewType : {vt_SizeChange, vt_SizeChangePercent})
    ASSERT_FALSE(lVisible(lExtensions.get(), lViewType));
  lOptions->ListPresenterColumns()->AddOrSetValue(PresenterIDExtensionsList, lExtensions);
  QList<TUpdateLevel> lLevels;
  lOptions->OnChange().Add([&](TObject*, TUpdateLevel pLevel) { lLevels.append(pLevel); });
  lService->ShowSizeChangeColumns();
  for (TViewType lViewType : {vt_SizeChange, vt_SizeChangePercent}) {
    EXPECT_TRUE(lVisible(lOptions->Columns(), lViewType));
    EXPECT_TRUE(lVisible(lExtensions.get(), lViewType));
  }
  // Asks whether the notification arrived and not how often, since several column sets change in
  // one call.
  EXPECT_TRUE(lLevels.contains(ualConfigChanged));
}

// Scan files being opened reach the main settings' recently used file paths, also from a
// worker (queued to the main thread).
TEST_F(MainOptionsTest, OpenedScanFilesAreRecentlyUsedFilePaths)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IRecentlyUsedFilePaths> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  // The list keeps only paths that exist.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  // The names contain a blank and a double extension, and both must be kept as they are. The files
  // are created empty, as existence is all the list asks for.
  const QString lFirst = lFolder.filePath(QStringLiteral("scan one.xml"));
  const QString lSecond = lFolder.filePath(QStringLiteral("two.xml.zip"));
  for (const QString& lName : {lFirst, lSecond}) {
    QFile lFile(lName);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  lService->Add(lFirst);
  std::thread lWorker([lService, lSecond] { lService->Add(lSecond); });
  lWorker.join();
  ProcessMainThreadQueue();
  EXPECT_EQ(lOptions->RecentlyUsedFilePaths()->GetNewest(), lSecond);
  EXPECT_EQ(lOptions->RecentlyUsedFilePaths()->Count(), 2);
  // Removing the newest path makes the one before it the newest again. The call comes from the
  // main thread, so the result can be checked without processing the queue.
  lService->Delete(lSecond);
  EXPECT_EQ(lOptions->RecentlyUsedFilePaths()->GetNewest(), lFirst);
  EXPECT_EQ(lOptions->RecentlyUsedFilePaths()->Count(), 1);
}

// The item counts of complete scans are kept in the main settings' EstimatedItemCount, under
// the path exactly as given.
TEST_F(MainOptionsTest, ItemCountEstimatesLiveInTheMainSettings)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IItemCountEstimates> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  TItemCount lCount;
  lService->SetItemCount(QStringLiteral("/mnt/a/"), {7, 3}); // no main settings: kept nowhere
  EXPECT_FALSE(lService->TryGetItemCount(QStringLiteral("/mnt/a/"), lCount));

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  // The key is stored with its final separator and its letter case. The lookup with a capital A
  // must therefore fail, as two such paths can be different folders.
  lService->SetItemCount(QStringLiteral("/mnt/a/"), {1200, 80});
  ASSERT_TRUE(lOptions->EstimatedItemCount()->TryGetValue(QStringLiteral("/mnt/a/"), lCount));
  EXPECT_EQ(lCount.Files, 1200);
  EXPECT_EQ(lCount.Folders, 80);
  EXPECT_FALSE(lService->TryGetItemCount(QStringLiteral("/mnt/A/"), lCount));
  ASSERT_TRUE(lService->TryGetItemCount(QStringLiteral("/mnt/a/"), lCount));
  EXPECT_EQ(lCount.Folders, 80);
}

// The directory tree asks the main settings' tree filter through the container.
TEST_F(MainOptionsTest, TheTreeFilterServiceAnswersWithTheMainSettings)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IHierarchicalElementVisibility> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  const Ref<TTestNode> lNode = Make<TTestNode>();
  // The node needs a parent, because the filter hides a node that has none and is not a root. With
  // one file count of 0, the outcome then depends on HideEmptyFolders alone.
  lNode->Parent = Make<TTestNode>();
  lNode->Files = 0;
  // Without main settings there is nothing to filter by, so the node is shown although it is
  // empty.
  EXPECT_TRUE(lService->IsVisible(Ref<IHierarchicalElement>(lNode.get()))); // no main settings

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  lOptions->SetHideEmptyFolders(true);
  EXPECT_FALSE(lService->IsVisible(Ref<IHierarchicalElement>(lNode.get())));
  lOptions->SetHideEmptyFolders(false);
  EXPECT_TRUE(lService->IsVisible(Ref<IHierarchicalElement>(lNode.get())));
}

// The exporters' questions find the answers remembered in the main settings.
TEST_F(MainOptionsTest, RememberedAnswersComeFromTheDoNotAskAgainList)
{
  RegisterMainOptionsServices();
  TQivGlobalContainer::Build();
  Ref<IDoNotAskAgainList> lService;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve(lService) && lService);
  const QString lKey = QStringLiteral("{A0B9CDBA-11F4-42EE-85B5-A22C0A3F1085}");
  int32_t lAnswer = -1;
  EXPECT_FALSE(lService->TryGetAnswer(lKey, lAnswer)); // no main settings

  const Ref<TGlobalOptions> lOptions = Create();
  SetMainSettings(lOptions.get());
  EXPECT_FALSE(lService->TryGetAnswer(lKey, lAnswer));
  // The list maps the identifier of a question to the chosen answer. The service was resolved
  // before this entry existed and has to find it without being resolved again.
  lOptions->DoNotAskAgainList()->AddOrSetValue(lKey, 2);
  ASSERT_TRUE(lService->TryGetAnswer(lKey, lAnswer));
  EXPECT_EQ(lAnswer, 2);
  // A question without an entry is reported as unanswered even though the list is no longer empty,
  // so the caller knows it still has to ask.
  EXPECT_FALSE(lService->TryGetAnswer(QStringLiteral("{173FAEF1-0EFF-40E3-915A-F4BE281BDC8F}"), lAnswer));
}
