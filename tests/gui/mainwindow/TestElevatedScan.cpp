/*
 * Checks scanning in a separate elevated child, from the argument list given to the process runner
 * to the loading of the scan file the child leaves behind. In most tests a fake runner notes how
 * it was started, plays the child's output and posts its end to the event loop, where the
 * fixture's callback stores the outcome and stops the waiting loop. Further tests cover the
 * restart offered after folder errors, the errors that local roots pass on, and the real process
 * runner. When the program itself is built, it is also run as a real child process, with its
 * environment pointed at folders of the test.
 */
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "gui/mainwindow/Korvalin.UI.Main.Elevation.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/support/EventLoopGuard.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The child as a test plays it: what it was started with, and what it leaves at the scan
// file before it "ends" with its exit code.
class TFakeChild : public TInterfacedObject, public virtual IElevatedProcessRunner
{
public:
  // Everything but the callback happens before Start returns. The folder is examined before Leave
  // runs, because a file left there would make the check for an empty folder fail.
  void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) override
  {
    Program = pProgram;
    Arguments = pArguments;
    // The scan file is the argument after /XML: in {"/opt/k", "/SCAN", "/a/", "/XML",
    // "/tmp/x/scan.xml"} the switch is at 3 and the file at 4. Without the switch, or with nothing
    // after it, the path is empty.
    const qsizetype lXml = pArguments.indexOf(QStringLiteral("/XML"));
    ScanFile = lXml >= 0 && lXml + 1 < pArguments.size() ? pArguments.at(lXml + 1) : QString();
    const QString lFolder = ScanFile.left(ScanFile.lastIndexOf(u'/'));
    struct stat lStat;
    // lstat does not follow links, so a link to a directory fails S_ISDIR. The mask 0777 compares
    // the permission bits alone, and the Hidden and System filters make dot files and broken links
    // count as content.
    FolderIsPrivate = ::lstat(EncodeFileName(lFolder).constData(), &lStat) == 0 && S_ISDIR(lStat.st_mode) &&
                      (lStat.st_mode & 0777) == 0700 && lStat.st_uid == ::geteuid() &&
                      QDir(lFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The file must be in place before the end is reported, since the callback may read it at
    // once.
    if (Leave)
      Leave(ScanFile);
    // The callback runs later, so it gets copies: a test may change the fields meanwhile, and the
    // lambda does not depend on this object still being alive.
    const int lExitCode = ExitCode;
    const QString lError = Error;
    // Queued, so that the end never arrives inside Start but only once the event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pFinished, lExitCode, lError] { pFinished(lExitCode, lError); },
        Qt::QueuedConnection);
  }

  // Gets the path of the scan file and puts there what the test wants found; an empty function
  // leaves nothing.
  std::function<void(const QString& pScanFile)> Leave;
  int ExitCode = 0;
  // Passed on with whatever exit code is set, not just with a failed start.
  QString Error;
  QString Program;
  QStringList Arguments;
  QString ScanFile;
  // The state of the folder at the start, before Leave has touched it.
  bool FolderIsPrivate = false;
};

// Holds a root list, a fake child and the scan that joins them. Tests set up fChild first, then
// call ScanAndWait and read fLoaded, fError and the recorded dialogs.
class ElevatedScanTest : public MainFormRootsTest
{
protected:
  void Register() override { MainFormRootsTest::Register(); }
  void SetUp() override
  {
    MainFormRootsTest::SetUp();
    fRoots = Make<TDSMCustomRoots>();
    fChild = Make<TFakeChild>();
    // The scan and fChild refer to the same fake, so what a test sets on fChild later applies to
    // the next start.
    fScan = Make<TElevatedScan>(Ref<IScanRoots>(fRoots.get()), Ref<IElevatedProcessRunner>(fChild.get()));
    // The fake runs nothing, so this path need not exist; it only has to turn up as the first
    // argument.
    fScan->SetProgram(QStringLiteral("/opt/korvalin/bin/korvalin"));
    // Counts the calls as well as storing the outcome, so that a second report of one scan is
    // noticed. fLoop is null when nobody is waiting.
    fScan->OnFinished = [this](const Ref<IHierarchicalRoot>& pRoot, const QString& pError) {
      fLoaded = pRoot;
      fError = pError;
      ++fFinished;
      if (fLoop)
        fLoop->quit();
    };
  }
  void TearDown() override
  {
    // The scan and the loaded root are let go before the list they work with is disposed of, and
    // the base fixture is taken down last.
    fScan = nullptr;
    fLoaded = nullptr;
    if (fRoots)
      fRoots->Dispose();
    fRoots = nullptr;
    MainFormRootsTest::TearDown();
  }

  // Scans pPaths and waits for the outcome.
  void ScanAndWait(const QStringList& pPaths)
  {
    // A failed ASSERT leaves this helper only; the calling test carries on with its own checks.
    ASSERT_TRUE(fScan->Scan(pPaths));
    QEventLoop lLoop;
    fLoop = &lLoop;
    TEventLoopGuard lGuard;
    // If the end was already reported during Scan, the loop must not be entered: a quit before
    // exec has no effect, and the loop would wait for a second end.
    if (fFinished == 0)
      lLoop.exec();
    // lLoop lives on this stack frame, so the pointer is cleared before the asserts below can
    // return; a late callback would otherwise use a dead loop.
    fLoop = nullptr;
    ASSERT_FALSE(lGuard.Fired());
    // The count is not reset here. A test that scans more than once sets it to 0 before each scan.
    ASSERT_EQ(fFinished, 1);
  }
  bool FolderGone() const
  {
    // For "/tmp/x/scan.xml" the folder is "/tmp/x". An empty path counts as not gone, so the check
    // cannot pass when no child was started, and a link left in the folder's place counts as still
    // there.
    const QString lFolder = fChild->ScanFile.left(fChild->ScanFile.lastIndexOf(u'/'));
    return !lFolder.isEmpty() && !PathExists(lFolder, TItemKind::Any, TFollowLinks::No);
  }

  Ref<TDSMCustomRoots> fRoots;
  Ref<TFakeChild> fChild;
  Ref<TElevatedScan> fScan;
  // Stays null when the scan failed.
  Ref<IHierarchicalRoot> fLoaded;
  QString fError;
  int fFinished = 0;
  // Set only while ScanAndWait is waiting; not owned.
  QEventLoop* fLoop = nullptr;
};

QStringList RootPaths(const Ref<TDSMCustomRoots>& pRoots)
{
  QStringList lPaths;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = pRoots->GetEnumerator();
  // The enumerator starts before the first root, so MoveNext comes before each GetCurrent. An
  // empty list gives an empty result.
  while (lRoots->MoveNext())
    lPaths.append(lRoots->GetCurrent()->GetPath());
  return lPaths;
}

// The child's argument list, each path one argument, blanks and all.
TEST_F(ElevatedScanTest, ChildIsStartedThroughTheElevatorWithAnArgumentList)
{
  // A failing child needs no scan file, and it shows that the folder is removed after a failure
  // too.
  fChild->ExitCode = 1;
  ScanAndWait({QStringLiteral("/srv/a b"), QStringLiteral(" "), QStringLiteral("/srv/$(reboot);x"),
               QStringLiteral("/EXCEL"), QStringLiteral("/data/")});
  EXPECT_EQ(fChild->Program, QStringLiteral("pkexec"));
  ASSERT_FALSE(fChild->ScanFile.isEmpty());
  // Five paths go in and four come out: the blank one is dropped. The others end in exactly one
  // slash, so "/EXCEL" becomes "/EXCEL/" and "/data/" stays as it is, while the shell characters
  // remain plain text within one argument.
  EXPECT_EQ(fChild->Arguments,
            QStringList({QStringLiteral("/opt/korvalin/bin/korvalin"), QStringLiteral("/SCAN"),
                         QStringLiteral("/srv/a b/"), QStringLiteral("/srv/$(reboot);x/"), QStringLiteral("/EXCEL/"),
                         QStringLiteral("/data/"), QStringLiteral("/XML"), fChild->ScanFile, QStringLiteral("/NOGUI"),
                         QStringLiteral("/ForgetSettings"), QStringLiteral("/NOHISTORY")}));
  EXPECT_TRUE(fChild->ScanFile.endsWith(QStringLiteral("/scan.xml")));
  EXPECT_TRUE(fChild->ScanFile.startsWith(TTemporaryFiles::GetUserTempPath()));
  EXPECT_TRUE(fChild->FolderIsPrivate); // fresh, empty, 0700, ours
  EXPECT_TRUE(FolderGone());
  // Nothing to scan starts nothing.
  EXPECT_FALSE(fScan->Scan({QString(), QStringLiteral("  ")}));
}

// A child that ends with 0 leaves a scan file: it is read into the window's roots as a loaded
// scan, then file and folder are removed.
TEST_F(ElevatedScanTest, ScanFileOfASuccessfulChildIsOpenedAndRemoved)
{
  // QFile::copy does not overwrite, so this relies on nothing being at the path yet.
  fChild->Leave = [](const QString& pScanFile) {
    QFile::copy(FixturePath(QStringLiteral("scanfiles/full.xml")), pScanFile);
  };
  ScanAndWait({QStringLiteral("/scanfile-test/a & b")});
  EXPECT_TRUE(fError.isEmpty()) << fError.toStdString();
  ASSERT_TRUE(fLoaded);
  // This state bit tells a root loaded from a file from one that was scanned here.
  EXPECT_NE(fLoaded->GetState() & rsPreviousState, 0u);
  EXPECT_TRUE(RootPaths(fRoots).contains(fLoaded->GetPath()));
  EXPECT_TRUE(fLoaded->GetRootFolder());
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
  EXPECT_TRUE(FolderGone());
}

// Failures: each shows one clear error, loads nothing, and leaves no folder behind; a link
// planted at the scan file is not followed.
TEST_F(ElevatedScanTest, FailedChildrenAndForeignScanFilesLoadNothing)
{
  // The link's target lies outside the scan folder, so it can still be checked after that folder
  // has been removed.
  QTemporaryDir lElsewhere;
  ASSERT_TRUE(lElsewhere.isValid());
  const QString lTarget = lElsewhere.filePath(QStringLiteral("full.xml"));
  ASSERT_TRUE(QFile::copy(FixturePath(QStringLiteral("scanfiles/full.xml")), lTarget));
  const auto Copy = [](const QString& pScanFile) {
    QFile::copy(FixturePath(QStringLiteral("scanfiles/full.xml")), pScanFile);
  };
  struct TCase
  {
    const char* Name;
    int ExitCode;
    std::function<void(const QString&)> Leave;
    QString Expected; // part of the error
  };
  // The first four cases fail by how the child ended; the first of them leaves a good file, which
  // must not be loaded all the same. The last four end with 0 and fail because of what is at the
  // scan file's path. pkexec itself returns 126 when the dialog is dismissed and 127 when
  // authorization is not obtained, and both give the same message.
  const TCase cCases[] = {
      {"exit code 1 with a file", 1, Copy, QStringLiteral("exit code 1")},
      {"permission refused", 126, nullptr, QStringLiteral("permission was not given")},
      {"not authorized", 127, nullptr, QStringLiteral("permission was not given")},
      {"not started", IElevatedProcessRunner::cNotStarted, nullptr, QStringLiteral("\"pkexec\" could not be started")},
      {"no scan file", 0, nullptr, QStringLiteral("was not written")},
      {"a link planted", 0, [lTarget](const QString& pScanFile) { QFile::link(lTarget, pScanFile); },
       QStringLiteral("is not a regular file")},
      {"a folder there", 0, [](const QString& pScanFile) { QDir().mkdir(pScanFile); },
       QStringLiteral("is not a regular file")},
      {"no scan file inside", 0,
       [](const QString& pScanFile) {
         // Well-formed XML in a regular file, so it gets past the file checks and fails only for
         // lack of a report.
         QFile lFile(pScanFile);
         if (lFile.open(QIODevice::WriteOnly))
           lFile.write("<?xml version=\"1.0\"?>\n<Other/>\n");
       },
       QStringLiteral("No report information")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // Left at 1 by the case before, the count would make ScanAndWait skip its loop, and the checks
    // would read the previous outcome.
    fFinished = 0;
    fDialogs->Shown.clear();
    fDialogs->Errors.clear();
    fChild->ExitCode = lCase.ExitCode;
    fChild->Error = QStringLiteral("\"pkexec\" could not be started: not found");
    // A nullptr from the table becomes an empty function, which the fake skips.
    fChild->Leave = lCase.Leave;
    ScanAndWait({QStringLiteral("/scanfile-test/a & b")});
    EXPECT_FALSE(fLoaded);
    EXPECT_TRUE(fError.contains(lCase.Expected)) << fError.toStdString();
    // The message may be recorded as an error or as the text of a dialog, so both places are
    // searched.
    const QString lShown =
        fDialogs->Errors.join(u'\n') + (fDialogs->Shown.isEmpty() ? QString() : fDialogs->Shown.first().Text);
    EXPECT_TRUE(lShown.contains(lCase.Expected)) << lShown.toStdString();
    // Not even a partly read root may remain in the list.
    EXPECT_EQ(fRoots->GetCount(), 0);
    EXPECT_TRUE(FolderGone());
  }
  // The link's target was neither read into a root nor removed.
  EXPECT_TRUE(QFile::exists(lTarget));
}

// The roots whose scans go elevated: local ones, once each, no stored or aggregate root.
TEST_F(ElevatedScanTest, LocalRootPathsAreTakenOnceInOrder)
{
  QTemporaryDir lData;
  ASSERT_TRUE(lData.isValid());
  ASSERT_TRUE(QDir(lData.path()).mkpath(QStringLiteral("one")));
  ASSERT_TRUE(QDir(lData.path()).mkpath(QStringLiteral("two")));
  const QString lOne = lData.filePath(QStringLiteral("one"));
  const QString lTwo = lData.filePath(QStringLiteral("two"));
  // "two" is added before "one" and then once more: the result must follow the order of insertion,
  // not the alphabet, and hold "two" once.
  fRoots->CreateRootIfNotExists(lTwo, true);
  fRoots->CreateRootIfNotExists(lOne, true);
  fRoots->CreateRootIfNotExists(lTwo, true);
  // Puts a stored root into the same list, which the result below must leave out.
  const Ref<IHierarchicalRoot> lStored = TKVXMLReader::ReadRootFromXMLFile(
      Ref<IScanRoots>(fRoots.get()), FixturePath(QStringLiteral("scanfiles/full.xml")));
  ASSERT_TRUE(lStored);
  EXPECT_EQ(TElevatedScan::LocalRootPaths(Ref<IScanRoots>(fRoots.get())),
            QStringList({lTwo + u'/', lOne + u'/'})); // as the roots keep them
  EXPECT_TRUE(TElevatedScan::LocalRootPaths(nullptr).isEmpty());
}

// Folder errors of a scan, from its threads: the question once, on the main thread; its
// restart scans the list's local roots in one child.
TEST_F(ElevatedScanTest, FolderErrorsAskOnceAndRestartTheLocalRoots)
{
  QTemporaryDir lData;
  ASSERT_TRUE(lData.isValid());
  ASSERT_TRUE(QDir(lData.path()).mkpath(QStringLiteral("one")));
  ASSERT_TRUE(QDir(lData.path()).mkpath(QStringLiteral("two")));
  fRoots->CreateRootIfNotExists(lData.filePath(QStringLiteral("one")), true);
  fRoots->CreateRootIfNotExists(lData.filePath(QStringLiteral("two")), true);
  SetMainSettings(fSettings.get());
  // The main settings are global while fSettings belongs to the fixture, so they are reset on
  // every way out, a failed ASSERT included.
  const auto lResetMain = qScopeGuard([] { SetMainSettings(nullptr); });
  const auto lOffer = Make<TScanErrorRestartOffer>(Ref<IElevatedProcessRunner>(fChild.get()));
  // Supplies a fixed situation, so the answer does not depend on the user or session the test runs
  // under.
  lOffer->Situation = [] {
    TScanDialogSituation lSituation;
    lSituation.Now = TQivFileTime::Now();
    return lSituation; // a user without rights, interactive
  };
  // The restarted scan ends as refused, so no scan file is needed; only its start is of interest.
  fChild->ExitCode = 126;
  fDialogs->Answers = {{TKorvalinDialog::cRestartAsAdministrator, false}};
  const Ref<IScanRoots> lRoots(fRoots.get());
  // Fifty errors come from a thread other than the main one. They may only queue the question, as
  // the dialog has to be shown on the main thread.
  std::thread lScanThread([&] {
    for (int i = 0; i < 50; ++i)
      lOffer->FolderError(lRoots, 5, QStringLiteral("/root/locked%1").arg(i));
  });
  lScanThread.join();
  // Delivers the calls queued for the application object, and the question is shown here. The
  // thread has been joined, so all fifty errors are in by now.
  QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  EXPECT_TRUE(fDialogs->Shown.first().Text.contains(QStringLiteral("/root/locked0")));
  // Argument 0 is the program, so the three from 1 on are the switch and both roots, which shows
  // that one child scans them together.
  EXPECT_EQ(fChild->Arguments.mid(1, 3), QStringList({QStringLiteral("/SCAN"), lData.filePath(QStringLiteral("one/")),
                                                      lData.filePath(QStringLiteral("two/"))}));
  // Asked once: later errors queue nothing.
  lOffer->FolderError(lRoots, 5, QStringLiteral("/root/later"));
  QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
  EXPECT_EQ(fDialogs->Shown.size(), 1);
  // That the question was shown is also noted in the settings, not just in the offer.
  EXPECT_TRUE(fSettings->RestartAsAdminDialogShown());
}

// What the local roots told of their folder errors.
class TRecordingFeedback : public TInterfacedObject, public virtual IScanErrorFeedback
{
public:
  struct TError
  {
    // Kept only to compare identity; it does not hold the list alive.
    IScanRoots* Roots;
    uint32_t Code;
    QString Path;
  };
  // Static because the container creates the feedback object, and the test has no reference to it.
  // The list outlives a test, so each fixture start has to clear it.
  static QList<TError>& Errors()
  {
    static QList<TError> sErrors;
    return sErrors;
  }
  void FolderError(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath) override
  {
    Errors().append({pRoots.get(), pErrorCode, pPath});
  }
};

class ScanErrorFeedbackTest : public ElevatedScanTest
{
protected:
  void Register() override
  {
    ElevatedScanTest::Register();
    // Extends the base registrations, so the roots report to the recorder.
    TQivGlobalContainer::RegisterType<IScanErrorFeedback, TRecordingFeedback>().AsSingleton();
    TRecordingFeedback::Errors().clear();
  }
};

// A folder error of a local root reaches the feedback with its code, its path and the root's
// list; an item without a code does not.
TEST_F(ScanErrorFeedbackTest, LocalRootsTellTheirFolderErrors)
{
  QTemporaryDir lData;
  ASSERT_TRUE(lData.isValid());
  const Ref<IHierarchicalRoot> lRoot = fRoots->CreateRootIfNotExists(lData.path(), true);
  ASSERT_TRUE(lRoot);
  const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
  const Ref<IScanConfiguration> lConfiguration = Supports<IScanConfiguration>(lRoot);
  ASSERT_TRUE(lFolder && lConfiguration);
  // The folder has no error code yet, so this report must not reach the feedback.
  lConfiguration->ReportError(Ref<IHierarchicalObject>(lFolder));
  EXPECT_TRUE(TRecordingFeedback::Errors().isEmpty());
  const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lFolder);
  ASSERT_TRUE(lSetter);
  // The folder tells its root of the error it is given.
  lSetter->SetValue(TViewTypeHelper::ToMetaData(vt_ErrorCode), QVariant(int32_t(5)));
  ASSERT_EQ(TRecordingFeedback::Errors().size(), 1);
  // The cast gives the address of the interface part, which is what the recorder stored; the
  // address of the whole object may differ from it.
  EXPECT_EQ(TRecordingFeedback::Errors().first().Roots, static_cast<IScanRoots*>(fRoots.get()));
  EXPECT_EQ(TRecordingFeedback::Errors().first().Code, 5u);
  EXPECT_EQ(TRecordingFeedback::Errors().first().Path,
            lFolder->GetFormattedString(TViewTypeHelper::ToMetaData(vt_DisplayPath)));
  // Without this, two empty paths would satisfy the comparison above.
  EXPECT_FALSE(TRecordingFeedback::Errors().first().Path.isEmpty());
}

// The real runner: the child's exit code arrives through the event loop; a program that is
// not there is reported as not started.
TEST(ProcessRunner, ReportsExitCodesAndFailedStarts)
{
  struct TCase
  {
    QString Program;
    QStringList Arguments;
    int Expected;
  };
  const TCase cCases[] = {
      {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}, 7},
      {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, 0},
      {QStringLiteral("/nonexistent/korvalin-runner-test"), {}, IElevatedProcessRunner::cNotStarted},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Program.toStdString());
    const Ref<TProcessRunner> lRunner = Make<TProcessRunner>();
    int lExitCode = -2;
    QString lError;
    QEventLoop lLoop;
    TEventLoopGuard lGuard;
    // The lambda refers to locals of this pass, which stay valid because the loop below runs in
    // the same scope.
    lRunner->Start(lCase.Program, lCase.Arguments, [&](int pExitCode, const QString& pError) {
      lExitCode = pExitCode;
      lError = pError;
      lLoop.quit();
    });
    // Entered without looking for an earlier end: the runner has to report through the event loop
    // even when the start fails, or the quit would be lost.
    lLoop.exec();
    ASSERT_FALSE(lGuard.Fired());
    EXPECT_EQ(lExitCode, lCase.Expected);
    // An exit code of 7 is a result and comes without error text; only a failed start brings one.
    EXPECT_EQ(lError.isEmpty(), lCase.Expected != IElevatedProcessRunner::cNotStarted);
  }
}

#ifdef KORVALIN_EXECUTABLE_BUILT
// The child as it really runs (without the elevator, as this user, in a home of the test's
// own): its scan file is all it writes, and the window opens it.
class TDirectRunner : public TInterfacedObject, public virtual IElevatedProcessRunner
{
public:
  explicit TDirectRunner(QString pHome)
      : fHome(std::move(pHome))
  {
  }
  // Runs the child to its end before returning, then queues the callback as the fake does. The
  // elevator is noted but not run.
  void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) override
  {
    Elevator = pProgram;
    TProgramOptions lOptions;
    // Each variable points to a folder of its own name, such as HOME to fHome/HOME, so files
    // written to any of these places turn up under one root.
    for (const char* lName : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR",
                              "KORVALIN_REGISTRY_ROOT"})
      lOptions.Environment.emplace_back(QByteArray(lName), EncodeFileName(fHome + u'/' + QString::fromLatin1(lName)));
    // The first argument is the real program, the one the elevator would have started; the rest
    // are its own arguments.
    Run = RunProgram(pArguments.first(), pArguments.mid(1), lOptions);
    const int lExitCode = Run.Started ? Run.ExitCode : cNotStarted;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pFinished, lExitCode] { pFinished(lExitCode, QString()); },
        Qt::QueuedConnection);
  }
  QString Elevator;
  TProgramRun Run;

private:
  const QString fHome;
};

TEST_F(ElevatedScanTest, RealChildWritesOnlyItsScanFile)
{
  QTemporaryDir lHome;
  QTemporaryDir lData;
  ASSERT_TRUE(lHome.isValid() && lData.isValid());
  // Made before the first listing, so that only what the child adds counts as a difference.
  for (const char* lName : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR",
                            "KORVALIN_REGISTRY_ROOT"})
    ASSERT_TRUE(QDir(lHome.path()).mkpath(QString::fromLatin1(lName)));
  ASSERT_TRUE(QDir(lData.path()).mkpath(QStringLiteral("tree/sub")));
  QFile lFile(lData.filePath(QStringLiteral("tree/sub/file.bin")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(QByteArray(5000, 'x'));
  lFile.close();
  // Collects the paths of all files and folders below pFolder, hidden ones included. Contents are
  // not compared.
  const auto Listing = [](const QString& pFolder) {
    QSet<QString> lEntries;
    QDirIterator lWalk(pFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (lWalk.hasNext())
      lEntries.insert(lWalk.next());
    return lEntries;
  };
  const QSet<QString> lHomeBefore = Listing(lHome.path());

  const auto lRunner = Make<TDirectRunner>(lHome.path());
  // Takes the place of the fixture's scan over the same roots. The callback belongs to the scan
  // object, so it has to be set again for ScanAndWait to work.
  fScan = Make<TElevatedScan>(Ref<IScanRoots>(fRoots.get()), Ref<IElevatedProcessRunner>(lRunner.get()));
  fScan->SetProgram(KorvalinExecutable());
  fScan->OnFinished = [this](const Ref<IHierarchicalRoot>& pRoot, const QString& pError) {
    fLoaded = pRoot;
    fError = pError;
    ++fFinished;
    if (fLoop)
      fLoop->quit();
  };
  const QString lTree = lData.filePath(QStringLiteral("tree"));
  ScanAndWait({lTree});
  EXPECT_TRUE(lRunner->Run.Succeeded()) << lRunner->Run.Errors.toStdString();
  EXPECT_EQ(lRunner->Elevator, QStringLiteral("pkexec"));
  EXPECT_TRUE(fError.isEmpty()) << fError.toStdString();
  ASSERT_TRUE(fLoaded);
  // The single file of 5000 bytes lies one folder down, so the top folder's size shows that
  // sub-folders were scanned and added up.
  EXPECT_EQ(fLoaded->GetRootFolder()->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Size)), 5000);
  EXPECT_EQ(Listing(lHome.path()), lHomeBefore) << "the child wrote beside its scan file";
  // The three entries are tree, tree/sub and tree/sub/file.bin.
  EXPECT_EQ(Listing(lData.path()).size(), 3); // the tree as it was
}

// "Always start as administrator" restarts a run without windows through pkexec, never a run
// with windows (its window sends its scans to the elevated child instead). A pkexec of the
// test's own, first on PATH, notes each start.
TEST(AlwaysStartAsAdministrator, OnlyARunWithoutWindowsRestartsElevated)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "an administrator is never restarted elevated";
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lBin = lHome.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(lBin));
  QFile lFake(lBin + QStringLiteral("/pkexec"));
  ASSERT_TRUE(lFake.open(QIODevice::WriteOnly));
  // Adds a line to the marker file and ends; it does not run the program it is given, so a restart
  // stops here.
  lFake.write("#!/bin/sh\necho started >> \"$KORVALIN_TEST_MARKER\"\nexit 0\n");
  // Closed before use so that the script is fully written; Linux also refuses to execute a file
  // that is open for writing.
  lFake.close();
  ASSERT_TRUE(lFake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  struct TCase
  {
    QStringList Arguments;
    bool Restarted;
  };
  // Both runs switch the option on and differ only in /NOGUI, so that switch alone decides.
  const TCase cCases[] = {
      {{QStringLiteral("/AlwaysStartAsAdministrator"), QStringLiteral("1")}, false},
      {{QStringLiteral("/AlwaysStartAsAdministrator"), QStringLiteral("1"), QStringLiteral("/NOGUI")}, true},
  };
  int lRun = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    // Each run has its own marker, marker1 and marker2, so a start noted in one cannot count for
    // the other.
    const QString lMarker = lHome.filePath(QStringLiteral("marker%1").arg(++lRun));
    TProgramOptions lOptions;
    // The settings folders lie in the test's home, and lBin comes first in PATH so that its pkexec
    // is found before the system's.
    lOptions.Environment = {{"HOME", EncodeFileName(lHome.path())},
                            {"XDG_CONFIG_HOME", EncodeFileName(lHome.filePath(QStringLiteral("config")))},
                            {"KORVALIN_REGISTRY_ROOT", EncodeFileName(lHome.filePath(QStringLiteral("registry")))},
                            {"QT_QPA_PLATFORM", QByteArray("offscreen")},
                            {"KORVALIN_TEST_MARKER", EncodeFileName(lMarker)},
                            {"PATH", EncodeFileName(lBin) + ":/usr/bin:/bin"}};
    const TProgramRun lResult = RunProgram(KorvalinExecutable(), lCase.Arguments, lOptions);
    EXPECT_TRUE(lResult.Started);
    EXPECT_FALSE(lResult.TimedOut);
    EXPECT_EQ(QFile::exists(lMarker), lCase.Restarted) << lResult.Errors.toStdString();
  }
}
#endif

} // namespace
