// The switch loop of the main module's command line, in the test process: what each
// switch gathers (post-scan actions with their media and files, paths to scan, settings),
// file names as output files, and the failures that an unattended run reports with a
// non-zero exit code.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "platform/Platform.Snapshots.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class TCommandLineHandlerEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RegisterCryptProvider();
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
    RegisterScanRoots();
    RegisterRootClasses();
    RegisterTextExporters();
    RegisterSQLiteExporter();
    RegisterScanFileExporters();
    RegisterPostScanActions();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::Build();
    TCommandLineHandler::RegisterSwitches();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCommandLineHandlerEnvironment);

// A view that shows nothing, for a presenter manager of the test.
class THiddenView : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return false; }
  void ActivateViewState(const TPresenterID&) override {}
};

// A directory tree that records its expansions (element path and level value).
class TRecordingTree : public TDirectoryTreePresenter
{
public:
  using TDirectoryTreePresenter::TDirectoryTreePresenter;
  void ExpandToLevel(const Ref<IHierarchicalElement>& pStart, const TRecursionLevel& pLevel) override
  {
    Expansions.append({pStart ? pStart->GetFullPath() : QString(), pLevel.Value, IsMainThread()});
  }
  struct TExpansion
  {
    QString Path;
    double Level;
    bool OnMainThread;
  };
  QList<TExpansion> Expansions;
};

// One action as the test reads it.
struct TActionSeen
{
  TMediaType Medium;
  QString File;
  int Order;
};

class CommandLineHandler : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    TGlobalOptions::SetCommandLineSource([] { return QStringList{S("korvalin")}; });
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    SetMainSettings(fSettings.get());
    TCommandLineGlobalOptions::Install();
    TCommandLineHandler::Reset();
    TRunMode::SetExitCode(0);
    TRunMode::SetUnattended(true);
    fWork = fTemp.path() + S("/work");
    ASSERT_TRUE(QDir().mkpath(fWork));
    fWindow.Roots = TQivGlobalContainer::Resolve<IScanRoots>();
  }
  void TearDown() override
  {
    // A run that ended hands its termination to the main thread: it runs here, within
    // this test, and is then taken back.
    ProcessMainThreadQueue();
    TApplicationHelperTestSeam::ClearTermination();
    TCommandLineHandler::Reset();
    if (const Ref<IDisposable> lRoots = Supports<IDisposable>(fWindow.Roots))
      lRoots->Dispose();
    fWindow = {};
    TCommandLineGlobalOptions::Uninstall();
    TQivCommandLineParser::GetInstance()->SetParams({S("korvalin")});
    SetMainSettings(nullptr);
    fSettings = nullptr;
    TGlobalOptions::SetCommandLineSource(nullptr);
    TRunMode::SetExitCode(0);
    TRunMode::SetUnattended(false);
    QLocale::setDefault(QLocale::c());
    TSettingsTestBase::TearDown();
  }

  // Runs the loop over pArguments (without the program).
  void Handle(const QStringList& pArguments)
  {
    fHandler = TQivGlobalContainer::Resolve<IParentAction>();
    TCommandLineHandler::HandleCommandLineSwitches(QStringList{S("korvalin")} + pArguments, fWindow);
  }

  // The same with the parser reading pArguments too, so that the commands it carries out
  // at tmCreate (USECOLUMNS, EMPTYRECYCLEBIN) see them.
  void HandleWithParser(const QStringList& pArguments)
  {
    TQivCommandLineParser::GetInstance()->SetParams(QStringList{S("korvalin")} + pArguments);
    Handle(pArguments);
  }

  // The columns a medium shows, in their order.
  QList<TShellColumnId> VisibleColumns(TMediaType pMedium) const
  {
    QList<TShellColumnId> lResult;
    const Ref<IEnumerator<Ref<IColumn>>> lVisible = fSettings->Columns()->GetVisibleEnumerator(pMedium);
    while (lVisible->MoveNext())
      lResult.append(lVisible->GetCurrent()->GetMetaData());
    return lResult;
  }

  QList<TActionSeen> Actions() const
  {
    QList<TActionSeen> lResult;
    for (const Ref<IPostScanAction>& lAction : fHandler->PostScanActions())
      lResult.append({lAction->GetMediaType(), lAction->GetFileName(), lAction->GetExecutionOrder()});
    return lResult;
  }

  QString InWork(const char* pName) const { return fWork + u'/' + S(pName); }
  QString Messages() const { return fHost->Messages.join(u'\n'); }

  Ref<TGlobalOptions> fSettings;
  TCommandLineHandler::TWindow fWindow;
  Ref<IParentAction> fHandler;
  QString fWork;
};

TEST_F(CommandLineHandler, ExportSwitchesAddOneActionEachWithTheMediumOfTheirFile)
{
  struct TCase
  {
    QStringList Arguments;
    TMediaType Medium;
    const char* File;
  };
  const QString lZip = InWork("scan.zip");
  const TCase cCases[] = {
      {{S("/CSV"), InWork("a.csv")}, cmCSV, "a.csv"},
      {{S("/TEXT"), InWork("d.txt")}, cmText, "d.txt"},
      {{S("/TEXT"), InWork("d.csv")}, cmCSV, "d.csv"}, // /TEXT with a CSV file writes CSV
      {{S("/SAVE"), InWork("s.txt")}, cmText, "s.txt"},
      {{S("/XML"), InWork("b.xml")}, cmXML, "b.xml"},
      {{S("/SQLITE"), InWork("c.sqlite")}, cmSQLite, "c.sqlite"},
      {{S("/SQLITE"), InWork("e.xml")}, cmXML, "e.xml"}, // the file's type decides
      {{S("/XML"), lZip}, cmXML, "scan.xml.zip"},        // a ZIP name is a zipped scan file
      {{S("/XML"), InWork("f.db")}, cmSQLite, "f.db"},   // any other type: a snapshot
      {{S("/INDEXFILE"), InWork("g.xml.zip")}, cmXML, "g.xml.zip"},
      {{S("-csv"), InWork("h.csv")}, cmCSV, "h.csv"}, // switches are read in any case
  };
  for (const TCase& lCase : cCases) {
    TCommandLineHandler::Reset();
    Handle(lCase.Arguments);
    const QList<TActionSeen> lActions = Actions();
    ASSERT_EQ(lActions.size(), 1) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_EQ(lActions[0].Medium, lCase.Medium) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_EQ(lActions[0].File, InWork(lCase.File));
    EXPECT_TRUE(TCommandLineHandler::ExportMediaTypes().Contains(lCase.Medium));
    EXPECT_TRUE(TQIVCommonGlobalOptions::SilentMode());
  }
}

TEST_F(CommandLineHandler, TheTitleCommandGathersItsPathAndFourExportsInOrder)
{
  const QString lFolder = InWork("tree");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  Handle({S("/SCAN"), lFolder, S("/NOGUI"), S("/NOUNITS"), S("/CSV"), InWork("a.csv"), S("/XML"), InWork("b.xml"),
          S("/SQLITE"), InWork("c.sqlite"), S("/TEXT"), InWork("d.txt")});
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lFolder});
  const QList<TActionSeen> lActions = Actions();
  ASSERT_EQ(lActions.size(), 4);
  EXPECT_EQ(lActions[0].Medium, cmCSV);
  EXPECT_EQ(lActions[1].Medium, cmXML);
  EXPECT_EQ(lActions[2].Medium, cmSQLite);
  EXPECT_EQ(lActions[3].Medium, cmText);
  for (TMediaType lMedium : {cmCSV, cmText, cmXML, cmSQLite, cmHTML})
    EXPECT_FALSE(fSettings->Media()->GetItem(lMedium)->IncludeUnits()) << lMedium;
  EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();
  EXPECT_EQ(TRunMode::ExitCode(), 0);
}

TEST_F(CommandLineHandler, ActionsRunByKindCompareFirstThenViewsThenFiles)
{
  Handle({S("/CSV"), InWork("a.csv"), S("/TOPFILESLIST"), InWork("top.csv"), S("/COMPARE"), InWork("old.xml"),
          S("/TEXT"), InWork("t.txt")});
  const QList<TActionSeen> lActions = Actions();
  ASSERT_EQ(lActions.size(), 4);
  // Command-line order is kept in the list; the handler runs them by their order key.
  EXPECT_EQ(lActions[0].Order, 3);
  EXPECT_EQ(lActions[1].Order, 2);
  EXPECT_EQ(lActions[2].Order, 1);
  EXPECT_EQ(lActions[2].File, InWork("old.xml"));
  EXPECT_EQ(lActions[3].Order, 3);
  EXPECT_TRUE(fSettings->CompareAdjustView().Contains(cacGrowthInTree));
}

TEST_F(CommandLineHandler, OutputFileNamesAreExpandedAndTheirFoldersMade)
{
  const TScopedEnvironmentVariable lVariable("KRV_REPORTS", fWork.toUtf8());
  Handle({S("/CSV"), S("%KRV_REPORTS%/new/deeper/%DATE%.csv")});
  const QList<TActionSeen> lActions = Actions();
  ASSERT_EQ(lActions.size(), 1);
  const QString lExpected = InWork("new/deeper/") + QDate::currentDate().toString(S("yyyy-MM-dd")) + S(".csv");
  EXPECT_EQ(lActions[0].File, lExpected);
  EXPECT_TRUE(QFileInfo(InWork("new/deeper")).isDir());
}

TEST_F(CommandLineHandler, DateAnywhereStampsEveryOutputFileName)
{
  Handle({S("/CSV"), InWork("r.csv"), S("/DATE"), S("/XML"), InWork("s.xml.zip")});
  const QList<TActionSeen> lActions = Actions();
  ASSERT_EQ(lActions.size(), 2);
  const QString lStamp = S("_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}");
  EXPECT_TRUE(QRegularExpression(S("^") + QRegularExpression::escape(InWork("r")) + lStamp + S("\\.csv$"))
                  .match(lActions[0].File)
                  .hasMatch())
      << lActions[0].File.toStdString();
  EXPECT_TRUE(QRegularExpression(S("^") + QRegularExpression::escape(InWork("s")) + lStamp + S("\\.xml\\.zip$"))
                  .match(lActions[1].File)
                  .hasMatch())
      << lActions[1].File.toStdString();
}

TEST_F(CommandLineHandler, AnArgumentIsAFileNameUnlessItIsASwitchAFolderOrEndsWithASlash)
{
  struct TCase
  {
    QString Argument;
    bool IsFile;
  };
  const QString lFolder = InWork("existing");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const TCase cCases[] = {
      {InWork("out.csv"), true}, // an absolute path is no switch
      {S("/SCAN"), false},       // a switch of the loop
      {S("-anything"), false},   // "-" always begins a switch
      {lFolder, false},          // an existing folder
      {InWork("new-folder/"), false},
      {QString(), false},
  };
  for (const TCase& lCase : cCases) {
    QStringList lParams{S("korvalin"), S("/CSV")};
    if (!lCase.Argument.isNull())
      lParams.append(lCase.Argument);
    int lIndex = 2;
    fHost->Messages.clear();
    const QString lFile = TCommandLineHandler::CheckFileName(lParams, lIndex, true);
    EXPECT_EQ(!lFile.isEmpty(), lCase.IsFile) << lCase.Argument.toStdString();
    EXPECT_EQ(lIndex, lCase.IsFile ? 3 : 2) << lCase.Argument.toStdString();
    if (!lCase.IsFile && !lCase.Argument.isEmpty()) {
      EXPECT_TRUE(Messages().contains(S("A file path was expected after the command line parameter /CSV, but found: ") +
                                      lCase.Argument))
          << Messages().toStdString();
    }
  }
}

TEST_F(CommandLineHandler, AFolderThatCannotBeMadeIsNamedInTheMessage)
{
  QFile lBlocker(InWork("plain-file"));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  const QString lTarget = InWork("plain-file/sub/out.csv");
  QStringList lParams{S("korvalin"), S("/CSV"), lTarget};
  int lIndex = 2;
  EXPECT_EQ(TCommandLineHandler::CheckFileName(lParams, lIndex, true), lTarget); // the export then fails
  EXPECT_TRUE(Messages().contains(lTarget)) << Messages().toStdString();
}

TEST_F(CommandLineHandler, ExpandTakesItsValueUnlessTheLevelIsFull)
{
  struct TCase
  {
    QStringList Arguments;
    double Level;
    QStringList Paths;
  };
  const QString lFolder = InWork("drive");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const TCase cCases[] = {
      {{S("/EXPAND"), S("3"), lFolder}, 3, {lFolder}},
      {{S("/EXPAND"), lFolder}, 2147483647, {lFolder}}, // not a level: a full expand, the path stays
      // a full level: 200 is a path of its own (in the working folder)
      {{S("/EXPAND"), S("200")}, 200, {QDir::current().absoluteFilePath(S("200"))}},
  };
  for (const TCase& lCase : cCases) {
    TCommandLineHandler::Reset();
    Handle(lCase.Arguments);
    EXPECT_EQ(fHandler->Recursionlevel().Value, lCase.Level) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_TRUE(fHandler->UseRecursionlevel());
    EXPECT_EQ(TCommandLineHandler::PathsToScan(), lCase.Paths) << lCase.Arguments.join(u' ').toStdString();
  }
}

TEST_F(CommandLineHandler, SwitchesTakeTheirValuesAsTheTableSays)
{
  const QString lFolder = InWork("scanme");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  // A switch as the value of CLOSEAFTEREXPORT is its value, not an export.
  Handle({S("/CLOSEAFTEREXPORT"), S("/EXCEL"), lFolder});
  EXPECT_TRUE(fSettings->CloseAfterExport());
  EXPECT_TRUE(Actions().isEmpty());
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lFolder});

  // "true" in small letters is not the value of EXPANDABLEREPORT: a path to scan (in the
  // working folder).
  TCommandLineHandler::Reset();
  Handle({S("/EXPANDABLEREPORT"), S("true")});
  EXPECT_TRUE(fSettings->Media()->GetItem(cmExcel)->ExpandableReport());
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{QDir::current().absoluteFilePath(S("true"))});
  TCommandLineHandler::Reset();
  Handle({S("/EXPANDABLEREPORT"), S("False")});
  EXPECT_FALSE(fSettings->Media()->GetItem(cmExcel)->ExpandableReport());
  EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty());

  // An unknown column is reported and the loop goes on.
  TCommandLineHandler::Reset();
  fHost->Messages.clear();
  Handle({S("/SORTBY"), S("NoSuchColumn"), S("/TITLE"), S("Weekly %ROOTPATH%")});
  EXPECT_TRUE(Messages().contains(S("Unknown Column \"NoSuchColumn\"."))) << Messages().toStdString();
  EXPECT_EQ(TCommandLineHandler::ReportTitle(), S("Weekly %ROOTPATH%"));

  // A "/TEXT" right after the mail address is the mail's format: the file name after it is
  // a free argument.
  TCommandLineHandler::Reset();
  Handle({S("/EMAIL"), S("me@example.org"), S("/TEXT"), lFolder});
  ASSERT_EQ(Actions().size(), 1); // the mail, and no text export
  EXPECT_EQ(Actions()[0].Medium, cmMail);
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lFolder});

  // A path after SCAN that begins with "/" is a path; every path up to the next switch.
  TCommandLineHandler::Reset();
  Handle({S("/SCAN"), lFolder, S("\"") + fWork + S("\""), S("-NOGUI")});
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), (QStringList{lFolder, fWork}));
}

TEST_F(CommandLineHandler, UseColumnsShowsExactlyTheListedColumnsInListOrder)
{
  // A column the set does not hold yet is added (the first of these names that parses).
  QString lMissingName;
  TShellColumnId lMissing;
  for (const char* lName : {"System.Author", "System.Title", "System.Company", "System.Comment"}) {
    TShellColumnId lColumn;
    Ref<IColumn> lPresent;
    if (TMetaDataHelper::TryParse(S(lName), lColumn) && !fSettings->Columns()->TryGetValue(lColumn, lPresent)) {
      lMissingName = S(lName);
      lMissing = lColumn;
      break;
    }
  }
  ASSERT_FALSE(lMissingName.isEmpty());
  struct TCase
  {
    QString Value;
    QList<TShellColumnId> Expected;
  };
  const TCase cCases[] = {
      {S("Size,Name"), {TViewTypeHelper::ToMetaData(vt_Size), TViewTypeHelper::ToMetaData(vt_Name)}},
      {S("\"Name\", Files ,,Folders"),
       {TViewTypeHelper::ToMetaData(vt_Name), TViewTypeHelper::ToMetaData(vt_Files),
        TViewTypeHelper::ToMetaData(vt_Folders)}},
      {S("Name,Size,Name"),
       {TViewTypeHelper::ToMetaData(vt_Name), TViewTypeHelper::ToMetaData(vt_Size)}}, // a name given twice counts once
      {S("Name,") + lMissingName, {TViewTypeHelper::ToMetaData(vt_Name), lMissing}},
  };
  for (const TCase& lCase : cCases) {
    TCommandLineHandler::Reset();
    HandleWithParser({S("/USECOLUMNS"), lCase.Value});
    EXPECT_EQ(VisibleColumns(cmScreen), lCase.Expected) << lCase.Value.toStdString();
    EXPECT_FALSE(VisibleColumns(cmText).contains(lMissing)) << lCase.Value.toStdString(); // only on screen
    EXPECT_TRUE(TCommandLineHandler::UseColumns());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();
  }
}

TEST_F(CommandLineHandler, AnUnknownColumnInUseColumnsIsNamedAndNoColumnChanges)
{
  const QList<TShellColumnId> lBefore = VisibleColumns(cmScreen);
  ASSERT_FALSE(lBefore.isEmpty());
  HandleWithParser({S("/USECOLUMNS"), S("Size,NoSuchColumn,Name")});
  EXPECT_TRUE(Messages().contains(S("Unknown Column \"NoSuchColumn\"."))) << Messages().toStdString();
  EXPECT_EQ(VisibleColumns(cmScreen), lBefore);
}

TEST_F(CommandLineHandler, TheRequestedMediaExportTheColumnsOfUseColumns)
{
  const QList<TShellColumnId> lTextBefore = VisibleColumns(cmText);
  HandleWithParser({S("/USECOLUMNS"), S("Size,Name"), S("/CSV"), InWork("a.csv")});
  TCommandLineHandler::ProcessCommandlineTasks(fWindow.Roots);
  const QList<TShellColumnId> lExpected{TViewTypeHelper::ToMetaData(vt_Size), TViewTypeHelper::ToMetaData(vt_Name)};
  EXPECT_EQ(VisibleColumns(cmCSV), lExpected);
  EXPECT_FALSE(fSettings->Media()->GetItem(cmCSV)->UseDetailsViewColumns());
  // A medium not asked for keeps its columns and the details view's.
  EXPECT_EQ(VisibleColumns(cmText), lTextBefore);
  EXPECT_TRUE(fSettings->Media()->GetItem(cmText)->UseDetailsViewColumns());
}

TEST_F(CommandLineHandler, EmptyRecycleBinEmptiesTheHomeTrashAndTheVolumesTrash)
{
  // The trash folders of this test only: the home trash below a temporary data home, and
  // one volume whose top folder is in the work folder.
  const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", QFile::encodeName(InWork("data")));
  const QString lHomeTrash = InWork("data/Trash");
  const QString lVolumeTrash = InWork("volume/.Trash-") + QString::number(::getuid());
  const QString lOutside = InWork("outside");
  for (const QString& lFolder :
       {lHomeTrash + S("/files/old"), lHomeTrash + S("/info"), lVolumeTrash + S("/files"), lOutside})
    ASSERT_TRUE(QDir().mkpath(lFolder));
  for (const QString& lFile : {lHomeTrash + S("/files/old/a.txt"), lHomeTrash + S("/info/old.trashinfo"),
                               lVolumeTrash + S("/files/b.txt"), lOutside + S("/keep.txt")}) {
    QFile lWrite(lFile);
    ASSERT_TRUE(lWrite.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(lOutside, lHomeTrash + S("/files/link")));
  TMountEntry lVolume;
  lVolume.MountPoint = InWork("volume");
  lVolume.FileSystemType = S("ext4");
  TCommandLineHandler::SetTrashMounts([lVolume] { return QList<TMountEntry>{lVolume}; });
  HandleWithParser({S("/EMPTYRECYCLEBIN"), S("/NOGUI")});
  TCommandLineHandler::SetTrashMounts(nullptr);
  EXPECT_TRUE(QDir(lHomeTrash + S("/files")).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QDir(lHomeTrash + S("/info")).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QDir(lVolumeTrash + S("/files")).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
  EXPECT_TRUE(QFileInfo::exists(lOutside + S("/keep.txt")));
  EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty()); // the switch is no path
  EXPECT_TRUE(Messages().isEmpty()) << Messages().toStdString();
  EXPECT_EQ(TRunMode::ExitCode(), 0);
}

// The window's presenter manager and a recording directory tree, for the tests of what a
// scan file opened on the command line shows.
class CommandLineHandlerWithTree : public CommandLineHandler
{
protected:
  void SetUp() override
  {
    CommandLineHandler::SetUp();
    fView = Make<THiddenView>();
    fWindow.PresenterManager = Make<TVizoZorerEvorizizuzPresenterManager>(fView.get());
    fTree = Make<TRecordingTree>(fWindow.Roots, fWindow.PresenterManager, PresenterIDScantree);
    fWindow.DirectoryTreePresenter = fTree;
  }
  void TearDown() override
  {
    if (fTree)
      fTree->Dispose();
    fTree = nullptr;
    if (const Ref<IDisposable> lManager = Supports<IDisposable>(fWindow.PresenterManager))
      lManager->Dispose();
    CommandLineHandler::TearDown();
    fView = nullptr;
  }
  // A scan file of the fixtures, copied into the work folder with its root moved there (a
  // folder that exists, so that its root can be made).
  QString ScanFile(const char* pName) const
  {
    QFile lFixture(FixturePath(S("scanfiles/") + S(pName)));
    EXPECT_TRUE(lFixture.open(QIODevice::ReadOnly));
    QByteArray lText = lFixture.readAll();
    lText.replace("/scanfile-test", QFile::encodeName(fWork));
    EXPECT_TRUE(QDir().mkpath(fWork + S("/a & b")));
    const QString lCopy = fWork + u'/' + S(pName);
    QFile lFile(lCopy);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lText);
    return lCopy;
  }
  // Pumps the main thread's events until pDone holds (at most ten seconds).
  static bool PumpUntil(const std::function<bool()>& pDone)
  {
    QElapsedTimer lTimer;
    lTimer.start();
    while (!pDone() && lTimer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return pDone();
  }

  Ref<THiddenView> fView;
  Ref<TRecordingTree> fTree;
};

TEST_F(CommandLineHandlerWithTree, AScanFileAloneIsReadInTheBackgroundThenShownAndExpanded)
{
  Handle({S("/OPEN"), ScanFile("full.xml")});
  // The call comes back before the file is read; the root appears later.
  EXPECT_FALSE(TCommandLineHandler::OpenedRoot());
  EXPECT_TRUE(TCommandLineHandler::ScanFileOpened());
  ASSERT_TRUE(PumpUntil([this] { return !fTree->Expansions.isEmpty(); })) << Messages().toStdString();
  ASSERT_EQ(fWindow.Roots->GetCount(), 1);
  const Ref<IHierarchicalElement> lTop = fWindow.Roots->GetOldestRoot()->GetRootFolder();
  EXPECT_EQ(fWindow.PresenterManager->GetCurrentHierarchicalObject(), lTop);
  ASSERT_EQ(fTree->Expansions.size(), 1);
  EXPECT_EQ(fTree->Expansions[0].Path, lTop->GetFullPath());
  EXPECT_EQ(fTree->Expansions[0].Level, 0);
  EXPECT_TRUE(fTree->Expansions[0].OnMainThread);
}

TEST_F(CommandLineHandlerWithTree, AScanFileAmongOtherSwitchesIsReadAtOnceAndExpandedToTheLevel)
{
  Handle({S("/OPEN"), ScanFile("full.xml"), S("/EXPAND"), S("2"), S("/NOGUI")});
  const Ref<IHierarchicalRoot> lRoot = TCommandLineHandler::OpenedRoot();
  ASSERT_TRUE(lRoot) << Messages().toStdString();
  EXPECT_EQ(fWindow.PresenterManager->GetCurrentHierarchicalObject(), lRoot->GetRootFolder());
  ASSERT_EQ(fTree->Expansions.size(), 1);
  EXPECT_EQ(fTree->Expansions[0].Level, 2);
  // A comparison on the opened file expands the tree again, to the handler's level.
  Handle({S("/OPEN"), ScanFile("full.xml"), S("/EXPAND"), S("3"), S("/COMPARE"), ScanFile("old.xml"), S("/NOGUI")});
  ASSERT_EQ(fTree->Expansions.size(), 3);
  EXPECT_EQ(fTree->Expansions[1].Level, 3);
  EXPECT_EQ(fTree->Expansions[2].Level, 3);
}

// A path to scan takes one way, wherever the command line names it (after /SCAN, as a free
// argument, as a line of a path list): its quotes go, its variables are expanded and a
// relative path is taken against the working folder.
TEST_F(CommandLineHandler, APathToScanIsTakenTheSameWayWhereverItIsNamed)
{
  const TScopedEnvironmentVariable lRoot("KORVALIN_SCAN_ROOT", QFile::encodeName(fWork));
  const struct
  {
    QString Given;
    QString Gathered;
  } cCases[] = {
      {S("\"sub dir\""), QDir::current().absoluteFilePath(S("sub dir"))},
      {S("\"%KORVALIN_SCAN_ROOT%/a b\""), InWork("a b")},
      {S("%KORVALIN_SCAN_ROOT%/c"), InWork("c")},
      {S("rel/x"), QDir::current().absoluteFilePath(S("rel/x"))},
      // A mailbox file's address names its file as a path does; the mail program's does not.
      {S("outlook:mail/a.pst"), S("outlook:") + QDir::current().absoluteFilePath(S("mail/a.pst"))},
      {S("outlook:%KORVALIN_SCAN_ROOT%/b.pst"), S("outlook:") + InWork("b.pst")},
      {S("outlook://*"), S("outlook://*")},
      // So does a virtual disk's.
      {S("vdisk:disks/a.vhdx"), S("vdisk:") + QDir::current().absoluteFilePath(S("disks/a.vhdx"))},
      {S("vdisk:%KORVALIN_SCAN_ROOT%/b.vhd"), S("vdisk:") + InWork("b.vhd")},
  };
  const QString lList = InWork("paths.txt");
  for (const auto& lCase : cCases) {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(lCase.Given.toUtf8() + "\n");
    lFile.close();
    const QList<QStringList> lForms{{S("/SCAN"), lCase.Given}, {lCase.Given}, {S("/SCAN"), lList}};
    for (const QStringList& lForm : lForms) {
      TCommandLineHandler::Reset();
      Handle(lForm);
      EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lCase.Gathered}) << lForm.join(u' ').toStdString();
    }
  }
}

TEST_F(CommandLineHandler, PathsThatAreNotThereAreNamedOnceAndSkipped)
{
  const QString lMissing = InWork("no-such-folder");
  const QString lBlank = InWork("no such, folder");
  Handle({S("/SCAN"), lMissing, lBlank, S("/NOGUI"), S("/CSV"), InWork("a.csv")});
  TCommandLineHandler::ProcessCommandlineTasks(fWindow.Roots);
  EXPECT_EQ(fWindow.Roots->GetCount(), 0);
  EXPECT_TRUE(Messages().contains(S("The path(s) could not be accessed and will be skipped.")))
      << Messages().toStdString();
  EXPECT_EQ(TRunMode::ExitCode(), 3); // path not found
  EXPECT_FALSE(TCommandLineHandler::ShowPathsNotFoundError({}));
}

// The scans of a run keep the files they read only where an export of the run lists every
// file: /ExportFiles with an export medium, not either alone. (The path is not there: the
// run decides before it scans.)
TEST_F(CommandLineHandler, TheScansOfARunKeepTheirFilesOnlyForAnExportOfEveryFile)
{
  const auto lReset = qScopeGuard([] { TKeptFileLists::KeepFilesOfScans(false); });
  struct TCase
  {
    QStringList Arguments;
    bool Keeps;
  };
  // In this order: /ExportFiles stays in the media's settings for the cases after it.
  const TCase cCases[] = {
      {{S("/CSV"), InWork("a.csv")}, false},
      {{S("/ExportFiles")}, false},
      {{S("/ExportFiles"), S("/CSV"), InWork("b.csv")}, true},
  };
  for (const TCase& lCase : cCases) {
    TCommandLineHandler::Reset();
    TRunMode::SetExitCode(0); // the missing path of the case before failed its run
    TKeptFileLists::KeepFilesOfScans(!lCase.Keeps);
    Handle(QStringList{S("/SCAN"), InWork("no-such-folder"), S("/NOGUI")} + lCase.Arguments);
    TCommandLineHandler::ProcessCommandlineTasks(fWindow.Roots);
    EXPECT_EQ(TKeptFileLists::KeepsFilesOfScans(), lCase.Keeps) << lCase.Arguments.join(u' ').toStdString();
  }
}

TEST_F(CommandLineHandler, AnExportSwitchWithoutAFileShowsTheErrorAndTheNextSwitchIsRead)
{
  const QString lFolder = InWork("x");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  Handle({S("/CSV"), S("/SCAN"), lFolder});
  EXPECT_TRUE(Actions().isEmpty());
  EXPECT_TRUE(
      Messages().contains(S("A file path was expected after the command line parameter /CSV, but found: /SCAN")))
      << Messages().toStdString();
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lFolder});
}

TEST_F(CommandLineHandler, MediaWithoutAnExporterFailClearly)
{
  struct TCase
  {
    QStringList Arguments;
    const char* Message;
  };
  const TCase cCases[] = {
      {{S("/EXCEL"), InWork("r.xlsx")}, "this version has no exporter for"},
      {{S("/PDF"), InWork("r.pdf")}, "this version has no exporter for"},
      {{S("/PRINT")}, "this version has no exporter for"},
      {{S("-html"), InWork("h.html")}, "this version has no exporter for"},
  };
  for (const TCase& lCase : cCases) {
    TCommandLineHandler::Reset();
    TRunMode::SetExitCode(0);
    fHost->Messages.clear();
    Handle(lCase.Arguments);
    EXPECT_TRUE(Actions().isEmpty()) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_TRUE(Messages().contains(S(lCase.Message))) << Messages().toStdString();
    EXPECT_EQ(TRunMode::ExitCode(), 1) << lCase.Arguments.join(u' ').toStdString();
  }
}

// /EMAIL mails the report after the scan: one e-mail action with the addresses and the
// subject of /SUBJECT (given before or after it); a directly following /TEXT is the mail's
// format, not a text export; a second /EMAIL is refused and changes nothing.
TEST_F(CommandLineHandler, TheEmailSwitchAddsOneMailOfTheReport)
{
  Handle({S("/EMAIL"), S("a@example.test;b@example.test"), S("/TEXT"), S("/SUBJECT"), S("Disk %DATE%"), S("/EMAIL"),
          S("c@example.test"), S("/HTML")});
  const TPostScanActions lActions = fHandler->PostScanActions();
  ASSERT_EQ(lActions.size(), 1);
  const Ref<TEmailPostScanAction> lMail =
      Ref<TEmailPostScanAction>(dynamic_cast<TEmailPostScanAction*>(lActions[0].get()));
  ASSERT_TRUE(lMail);
  EXPECT_EQ(lMail->GetMailTo(), S("a@example.test;b@example.test"));
  EXPECT_EQ(lMail->GetSubject(), S("Disk %DATE%"));
  EXPECT_EQ(lMail->GetMediaType(), cmMail);
  EXPECT_TRUE(lMail->GetFileName().endsWith(S(".txt"))) << lMail->GetFileName().toStdString();
  EXPECT_EQ(fSettings->Mail()->Format(), mfText);
  EXPECT_TRUE(Messages().contains(S("The command line option /EMAIL is allowed only once.")))
      << Messages().toStdString();
  EXPECT_EQ(TRunMode::ExitCode(), 1);
  EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty());
}

TEST_F(CommandLineHandler, ASnapshotOfAFolderOffBtrfsIsRefusedWithItsReason)
{
  bool lOnBtrfs = false;
  ASSERT_EQ(IsOnBtrfs(fWork, lOnBtrfs), 0);
  if (lOnBtrfs)
    GTEST_SKIP() << "the temporary folder is on btrfs, where the snapshot would be made";
  // As a free argument, and as a folder the run scans.
  for (const QStringList& lArguments :
       {QStringList{S("/CREATESNAPSHOT"), fWork}, QStringList{S("/SCAN"), fWork, S("/CREATESNAPSHOT")}}) {
    SCOPED_TRACE(lArguments.join(QLatin1Char(' ')).toStdString());
    TRunMode::SetExitCode(0);
    fHost->Messages.clear();
    Handle(lArguments);
    EXPECT_TRUE(Messages().contains(fWork + S(": Snapshots are only supported on btrfs volumes, and ") + fWork +
                                    S(" lies on ")))
        << Messages().toStdString();
    EXPECT_EQ(TRunMode::ExitCode(), 1);
  }
  // The scan of /SCAN goes on; a lone free argument is no scan.
  EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{fWork});
}

TEST_F(CommandLineHandler, PublishedSettingsAreSwitchesAndAnUnknownOneIsNoPath)
{
  Handle({S("-NumberOfTopFiles"), S("42"), S("-NoSuchSettingXyz"), S("/GroupScans")});
  EXPECT_EQ(fSettings->property("NumberOfTopFiles").toInt(), 42);
  EXPECT_TRUE(fSettings->GroupScans());
  EXPECT_EQ(TRunMode::ExitCode(), 1);
  EXPECT_TRUE(Messages().contains(S("NoSuchSettingXyz"))) << Messages().toStdString();
  EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty());
}

TEST_F(CommandLineHandler, AnUnreadablePatternFileEndsTheLoop)
{
  const QString lFolder = InWork("after");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const QString lPatterns = InWork("patterns.txt");
  QFile lFile(lPatterns);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write("<Patterns><broken");
  lFile.close();
  Handle({S("/IMPORTPATTERNS"), lPatterns, lFolder});
  if (Messages().contains(S("Could not parse content of file")))
    EXPECT_TRUE(TCommandLineHandler::PathsToScan().isEmpty()); // the arguments after it are not read
  else
    EXPECT_EQ(TCommandLineHandler::PathsToScan(), QStringList{lFolder}) << Messages().toStdString();
}

TEST_F(CommandLineHandler, TwoScansToXmlAndSqliteEndTheRunWithAnErrorAndScanNothing)
{
  const QString lOne = InWork("one");
  const QString lTwo = InWork("two");
  ASSERT_TRUE(QDir().mkpath(lOne));
  ASSERT_TRUE(QDir().mkpath(lTwo));
  Handle({S("/SCAN"), lOne, lTwo, S("/XML"), InWork("b.xml"), S("/SQLITE"), InWork("c.sqlite")});
  TCommandLineHandler::ProcessCommandlineTasks(fWindow.Roots);
  EXPECT_TRUE(Messages().contains(S("Exporting multiple scans to XML and SQLite at once is not supported.")))
      << Messages().toStdString();
  EXPECT_EQ(fWindow.Roots->GetCount(), 0);
  EXPECT_EQ(TRunMode::ExitCode(), 1);
}

TEST_F(CommandLineHandler, ASearchSwitchIsRefusedByTheMainModule)
{
  EXPECT_THROW(Handle({S("-SEARCH")}), Exception);
}

} // namespace
