// The ZIP target's root operations on a root of the process's list of roots: deletes and
// copies out run through the file-operation engine, renames, new folders and uploads
// through the operations and the service; every change is read back with Info-ZIP's unzip.
// The questions of an ".exe" entry and the refusals of bad input.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "targets/zip/Korvalin.Zip.h"
#include "targets/zip/Qiv.Enumerators.ZipFiles.h"
#include "targets/zip/Qiv.RootOperations.Zip.h"
#include "targets/zip/Qiv.ZipFile.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The end of one engine run.
struct TZipOperationEnd
{
  // Guards Done and Failed, which the finished event writes and the waiting test reads.
  std::mutex Lock;
  std::condition_variable Ended;
  bool Done = false;
  QStringList Failed;

  // The closure holds a bare pointer to this object, so the object has to stay alive until the
  // event has run. RunEngineWith keeps it on its stack and waits before it returns.
  TOnOperationFinishedEvent Event()
  {
    return
        [this](const TFileOperationOptions&, const THierarchicalObjects&, const THierarchicalObjects& pFailed, bool) {
          std::lock_guard lGuard(Lock);
          for (const Ref<IHierarchicalObject>& lObject : pFailed)
            Failed.append(lObject->GetFullPath());
          // Set under the same lock after Failed is filled, so a waiter that sees Done also sees
          // the complete list.
          Done = true;
          Ended.notify_all();
        };
  }
  // Returns false when 60 seconds pass without the event. The predicate covers both a run that
  // ended before the wait began, whose notification nobody heard, and a wake-up without a cause.
  bool Wait()
  {
    std::unique_lock lLock(Lock);
    return Ended.wait_for(lLock, std::chrono::seconds(60), [this] { return Done; });
  }
};

// An archive made with Info-ZIP from docs/a.txt, docs/sub/b.txt and top.txt, and its root.
class ZipOperations : public ::testing::Test
{
protected:
  // Prepares the container, then the archive, then the root, in that order, since resolving
  // IScanRoots needs a built container and the root needs the file. A skip or a failed assertion
  // here leaves out the test body, but googletest still calls TearDown.
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    // Asks both tools for their version, merely to find out whether they can be started; without
    // them the test is skipped rather than failed.
    if (RunTool(fDir.path(), S("zip"), {S("-v")}) != 0 || RunTool(fDir.path(), S("unzip"), {S("-v")}) != 0)
      GTEST_SKIP() << "Info-ZIP's zip and unzip are not installed";
    // A function-local static, so the enumerators are registered once per process, however many
    // tests of the fixture run. The container's registrations can't be kept like that, because
    // TearDown finalizes the container.
    static const bool sEnumerators = [] {
      TNTApiEnumerator::Register();
      TFileSystemEnumerator::Register();
      RegisterZipTarget(); // the enumerator is process-wide; the registrations below are remade
      return true;
    }();
    (void)sEnumerators;
    RegisterScanRoots();
    RegisterRootClasses();
    RegisterRootOperations();
    RegisterZipFile();
    // Registered under the enumerator's protocol prefix as its name, which tells this
    // IHierarchicalRoot from other implementations of the interface. Like the registrations around
    // it, it has to come before Build.
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TZipRoot>(TZipEnumerator::ProtocolPrefix());
    RegisterZipOperations();
    TQivGlobalContainer::Build();

    for (const auto& [lName, lContent] :
         {std::pair{"docs/a.txt", "alpha"}, {"docs/sub/b.txt", "beta"}, {"top.txt", "top"}}) {
      // section with 0 and -2 drops the last part of the path: ".../src/docs/sub/b.txt" gives
      // ".../src/docs/sub", and mkpath makes the missing parents too.
      QDir().mkpath(In(S("src/") + S(lName)).section(u'/', 0, -2));
      QFile lFile(In(S("src/") + S(lName)));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(lContent);
    }
    fZip = In(S("archive.zip"));
    // Run inside src, so the entries are named relative to it. The recursion also stores the
    // folders as entries of their own, "docs/" and "docs/sub/", which is why the lists the tests
    // expect hold five names for three files.
    ASSERT_EQ(RunTool(In(S("src")), S("zip"), {S("-q"), S("-r"), fZip, S("docs"), S("top.txt")}), 0);
    fRoot = TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(fZip, true);
    ASSERT_TRUE(fRoot);
  }
  void TearDown() override
  {
    // The fixture's own reference goes first, then the list of roots is disposed, then the
    // container is finalized. TryResolve, not Resolve, because TearDown also runs when SetUp
    // stopped before the container was built.
    fRoot = nullptr;
    Ref<IScanRoots> lRoots;
    if (TQivGlobalContainer::TryResolve<IScanRoots>(lRoots))
      if (const Ref<IDisposable> lList = Supports<IDisposable>(lRoots))
        lList->Dispose();
    TQivGlobalContainer::Finalize();
  }

  QString In(const QString& pRelative) const { return fDir.path() + u'/' + pRelative; }

  // Builds an object from its path alone, such as ".../archive.zip/docs/a.txt", without looking
  // into the archive, so a test can also name an entry that doesn't exist. pFolder has to match
  // the kind of the entry, as the attributes are set from it.
  Ref<IHierarchicalObject> Item(const QString& pInside, bool pFolder = false) const
  {
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(fRoot);
    lItem->SetFullPath(fZip + u'/' + pInside);
    lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0x20));
    return lItem;
  }
  // Goes from the root to its operations interface and on to the concrete class. A failed cast is
  // recorded as a non-fatal failure and gives null, so tests that use the result assert it first.
  Ref<TZipOperations> Operations() const
  {
    const Ref<TZipOperations> lOperations = Supports<TZipOperations>(Supports<IRootOperations>(fRoot));
    EXPECT_TRUE(lOperations);
    return lOperations;
  }

  // The names unzip -Z1 lists, sorted.
  QStringList Names() const
  {
    QByteArray lOutput;
    EXPECT_EQ(RunTool(fDir.path(), S("unzip"), {S("-Z1"), fZip}, &lOutput), 0);
    QStringList lNames = QString::fromUtf8(lOutput).split(u'\n', Qt::SkipEmptyParts);
    // Sorted so that the comparisons don't depend on the order in which entries were written; a
    // folder such as "docs/" comes directly before what it holds.
    lNames.sort();
    return lNames;
  }
  // Reads the content through unzip -p, which writes the bare bytes to its output. unzip takes the
  // name as a pattern, so a test name with *, ? or [ in it could match other entries.
  QByteArray Entry(const QString& pName) const
  {
    QByteArray lOutput;
    EXPECT_EQ(RunTool(fDir.path(), S("unzip"), {S("-p"), fZip, pName}, &lOutput), 0);
    return lOutput;
  }
  // A file that can't be opened reads as empty, the same as an empty file. Expected contents
  // should therefore be non-empty, so that a missing file shows up as a difference.
  static QByteArray ReadFile(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  // pDestinationRoot: the root the destination lies in (nil: a local folder). The items
  // that failed.
  QStringList RunEngineWith(const THierarchicalObjects& pItems, TFileOperationType pType, const QString& pDestination,
                            const Ref<IHierarchicalRoot>& pDestinationRoot, TFileCollisionBehavior pRule)
  {
    // Collects the end of this one run. Failed is appended to and Done isn't reset, so a second
    // run needs a new object.
    TZipOperationEnd lEnd;
    TFileOperationOptions lOptions = TFileOperationOptions::Create(pDestination, pType, {}, pRule, -1);
    lOptions.DestinationRoot = pDestinationRoot;
    TFileOperation::Execute(pItems, lOptions, lEnd.Event());
    EXPECT_TRUE(lEnd.Wait());
    std::lock_guard lGuard(lEnd.Lock);
    return lEnd.Failed;
  }
  // For runs in which no item may fail. The rule is KeepExisting, so a name already at the target
  // stays as it is, and such a skipped item must not be reported as failed either.
  void RunEngine(const THierarchicalObjects& pItems, TFileOperationType pType, const QString& pDestination,
                 const Ref<IHierarchicalRoot>& pDestinationRoot = nullptr)
  {
    EXPECT_EQ(RunEngineWith(pItems, pType, pDestination, pDestinationRoot, KeepExisting), QStringList());
  }

  // Removed with its contents when the fixture is destroyed, so the tests leave their files where
  // they are.
  QTemporaryDir fDir;
  QString fZip;
  Ref<IHierarchicalRoot> fRoot;
};

TEST_F(ZipOperations, DeletesAndCopiesOutRunThroughTheEngine)
{
  ASSERT_TRUE(Operations());
  // The destination is a folder, and the items arrive in it under their last name alone:
  // docs/a.txt becomes out/a.txt, not out/docs/a.txt. Nothing has made "out" before, so the run
  // has to.
  RunEngine({Item(S("docs/a.txt")), Item(S("top.txt"))}, CopyOperation, In(S("out")));
  EXPECT_EQ(ReadFile(In(S("out/a.txt"))), "alpha");
  EXPECT_EQ(ReadFile(In(S("out/top.txt"))), "top");
  EXPECT_EQ(Names(), (QStringList{S("docs/"), S("docs/a.txt"), S("docs/sub/"), S("docs/sub/b.txt"), S("top.txt")}));

  // Deleting the folder takes its own entry and its content along: docs/sub/, docs/sub/b.txt and
  // top.txt go, and two of the five names remain.
  RunEngine({Item(S("docs/sub"), true), Item(S("top.txt"))}, DeleteNoUndoOperation, QString());
  EXPECT_EQ(Names(), (QStringList{S("docs/"), S("docs/a.txt")}));
  EXPECT_FALSE(Operations()->CheckIfValid(Item(S("top.txt"))));
  EXPECT_TRUE(Operations()->CheckIfValid(Item(S("docs/a.txt"))));
  EXPECT_EQ(ListFolder(In(S("out"))), (QStringList{S("a.txt"), S("top.txt")}));
}

// Files moved out of the archive are files at their targets, their entries gone; the change
// that takes the last entry out keeps the archive, as an archive without entries (libzip
// would remove the file), and reports success.
TEST_F(ZipOperations, MovingTheLastEntriesOutLeavesAnEmptyArchive)
{
  ASSERT_TRUE(Operations());
  RunEngine({Item(S("docs/a.txt")), Item(S("docs/sub/b.txt"))}, MoveOperation, In(S("out")));
  EXPECT_EQ(ReadFile(In(S("out/a.txt"))), "alpha");
  EXPECT_EQ(ReadFile(In(S("out/b.txt"))), "beta");
  // Moving files out doesn't take their folders along: docs/sub/ is empty now and keeps its entry.
  EXPECT_EQ(Names(), (QStringList{S("docs/"), S("docs/sub/"), S("top.txt")}));
  // Clears docs/ and docs/sub/ first, so that top.txt is the last entry and the move after this is
  // the change that empties the archive.
  RunEngine({Item(S("docs"), true)}, DeleteNoUndoOperation, QString());
  RunEngine({Item(S("top.txt"))}, MoveOperation, In(S("out")));
  EXPECT_EQ(ReadFile(In(S("out/top.txt"))), "top");
  ASSERT_TRUE(QFileInfo(fZip).isFile());
  EXPECT_TRUE(IsValidZipFile(fZip));
  EXPECT_EQ(ZipEntryNames(fZip), QStringList());
  EXPECT_FALSE(Operations()->CheckIfValid(Item(S("top.txt"))));
}

TEST_F(ZipOperations, RenamesNewFoldersAndUploadsAreWrittenToTheArchive)
{
  const Ref<TZipOperations> lOperations = Operations();
  ASSERT_TRUE(lOperations);
  // The parameter of saRename is a bare name, not a path; the entry stays in its folder, so this
  // gives docs/renamed.txt.
  lOperations->InvokeOperation(Item(S("docs/a.txt")), TShellCommand::Create(saRename, S("renamed.txt")));
  // Renaming a folder has to rename what lies below it as well: docs/sub/b.txt becomes
  // docs/inner/b.txt, which the list and the content check further down confirm.
  lOperations->InvokeOperation(Item(S("docs/sub"), true), TShellCommand::Create(saRename, S("inner")));
  lOperations->InvokeOperation(Item(S("docs"), true), TShellCommand::Create(saCreateNewFolder, S("new")));
  QFile lLocal(In(S("upload.txt")));
  ASSERT_TRUE(lLocal.open(QIODevice::WriteOnly));
  lLocal.write("uploaded");
  // Closed before the upload, as bytes still in QFile's buffer would be missing from the file the
  // service reads.
  lLocal.close();
  lOperations->GetZipStorageService()->Upload(In(S("upload.txt")), Item(S("docs/new"), true), false);
  EXPECT_EQ(Names(), (QStringList{S("docs/"), S("docs/inner/"), S("docs/inner/b.txt"), S("docs/new/"),
                                  S("docs/new/upload.txt"), S("docs/renamed.txt"), S("top.txt")}));
  EXPECT_EQ(Entry(S("docs/renamed.txt")), "alpha");
  EXPECT_EQ(Entry(S("docs/inner/b.txt")), "beta");
  EXPECT_EQ(Entry(S("docs/new/upload.txt")), "uploaded");
  const Ref<IStream> lStream = lOperations->GetStream(Item(S("docs/renamed.txt")), TStreamRetrieval::Always);
  ASSERT_TRUE(lStream);
  char lBuffer[16] = {};
  // The buffer has room for 16 bytes and the entry holds 5, so Read has to return the count it
  // delivered, not the count asked for.
  EXPECT_EQ(lStream->Read(lBuffer, sizeof lBuffer), 5);
  EXPECT_EQ(QByteArray(lBuffer, 5), "alpha");
}

TEST_F(ZipOperations, CopiesGoWithinTheArchiveIntoAnotherOneOrOut)
{
  const Ref<IZipStorageService> lService = Operations()->GetZipStorageService();
  // Neither the folder "made" nor this archive exists yet; the copy into it has to create both.
  const QString lOther = In(S("made/other.zip"));
  struct TCase
  {
    const char* Label;
    QString Source;
    QString Destination;
    QString Archive; // where the copy is read back; empty: a local file
    QString Entry;   // its name there
    QByteArray Content;
  };
  const QList<TCase> lCases{
      {"within", fZip + S("/top.txt"), fZip + S("/docs/top-copy.txt"), fZip, S("docs/top-copy.txt"), "top"},
      {"into another archive", fZip + S("/docs/a.txt"), lOther + S("/in/a.txt"), lOther, S("in/a.txt"), "alpha"},
      {"out", fZip + S("/docs/sub/b.txt"), In(S("local/deep/b.txt")), QString(), QString(), "beta"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    // Both arguments are complete paths including the file name, unlike the engine's destination,
    // which is a folder. The same call serves the three cases, so the service has to tell from the
    // paths which side lies in an archive.
    lService->CopyFile(lCase.Source, lCase.Destination);
    if (lCase.Archive.isEmpty()) {
      EXPECT_EQ(ReadFile(lCase.Destination), lCase.Content);
      continue;
    }
    QByteArray lOutput;
    EXPECT_EQ(RunTool(fDir.path(), S("unzip"), {S("-p"), lCase.Archive, lCase.Entry}, &lOutput), 0);
    EXPECT_EQ(lOutput, lCase.Content);
  }
  // The source archive lost nothing.
  EXPECT_EQ(Names(), (QStringList{S("docs/"), S("docs/a.txt"), S("docs/sub/"), S("docs/sub/b.txt"),
                                  S("docs/top-copy.txt"), S("top.txt")}));
}

TEST_F(ZipOperations, BadRequestsAreRefusedAndTheArchiveStaysAsItWas)
{
  const Ref<TZipOperations> lOperations = Operations();
  ASSERT_TRUE(lOperations);
  const QByteArray lBefore = ReadFile(fZip);
  struct TCase
  {
    const char* Label;
    Ref<IHierarchicalObject> Object;
    TShellCommand Command;
    // A part of the text the error has to contain, not the complete message.
    const char* Message;
  };
  // "docs" collides with the folder of that name at the top of the archive, although top.txt is a
  // file: files and folders share one set of names. "../up.txt" would leave the folder, and a
  // rename takes a name without a path.
  const QList<TCase> lCases{
      {"folder in a file", Item(S("top.txt")), TShellCommand::Create(saCreateNewFolder, S("x")),
       "Creating a subfolder of a file is not possible."},
      {"folder without a name", Item(S("docs"), true), TShellCommand::Create(saCreateNewFolder, QString()),
       "A folder needs a name."},
      {"rename onto a sibling", Item(S("top.txt")), TShellCommand::Create(saRename, S("docs")), ""},
      {"rename with a delimiter", Item(S("top.txt")), TShellCommand::Create(saRename, S("../up.txt")), ""},
      {"rename of a missing entry", Item(S("gone.txt")), TShellCommand::Create(saRename, S("x.txt")), "gone.txt"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    try {
      lOperations->InvokeOperation(lCase.Object, lCase.Command);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& lError) {
      EXPECT_TRUE(lError.Message().contains(S(lCase.Message))) << lError.Message().toStdString();
    }
    // Compares the bytes of the file rather than its list of names, so a refused request that
    // still rewrote the archive with the same entries would be noticed.
    EXPECT_EQ(ReadFile(fZip), lBefore);
  }
}

// A window's dialog host: answers the task dialog with Answer and records what it was asked
// and what it opened.
class TZipOpenHost : public TInterfacedObject,
                     public virtual IQivDialogHost,
                     public virtual IQivTaskDialogHost,
                     public virtual IQivWebPageHost
{
public:
  explicit TZipOpenHost(int pAnswer)
      : Answer(pAnswer)
  {
  }
  void ShowErrorDialog(const QString&, const QString&) override {}
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Asked.append(pProperties.Caption);
    return Answer;
  }
  // Stores the local path instead of the address, since the test goes on to read the opened file
  // and list its folder. An address that isn't a local file would be stored as an empty string.
  void OpenWebPage(const QString& pUrl) override { Opened.append(QUrl(pUrl).toLocalFile()); }

  int Answer;
  QStringList Asked;
  QStringList Opened;
};

TEST_F(ZipOperations, OpeningAnEntryExtractsItOnlyWhenAskedAndAWindowCanShowIt)
{
  const QString lSource = In(S("programs"));
  QDir().mkpath(lSource);
  QFile lProgram(lSource + S("/setup.exe"));
  ASSERT_TRUE(lProgram.open(QIODevice::WriteOnly));
  lProgram.write("MZ");
  lProgram.close();
  // Adds to the existing archive. Run inside "programs", it stores the file at the top level as
  // "setup.exe", beside docs and top.txt.
  ASSERT_EQ(RunTool(lSource, S("zip"), {S("-q"), fZip, S("setup.exe")}), 0);
  const int lCancel = TDialog::ModalResultOf(drCancel);
  struct TCase
  {
    const char* Label;
    const char* Entry;
    int Answer; // -1: no window (the headless host)
    bool Asked;
    // The file opened, relative to its new folder, and what that folder holds; empty:
    // nothing is opened or extracted.
    QString Opened;
    QStringList Extracted;
  };
  // Running anyway extracts the program alone, while extracting its files brings the complete
  // archive: docs, setup.exe and top.txt. The 7 of the document case isn't used as an answer,
  // because no question is expected there.
  const QList<TCase> lCases{
      {"program without a window", "setup.exe", -1, false, {}, {}},
      {"program, cancelled", "setup.exe", lCancel, true, {}, {}},
      {"program run anyway", "setup.exe", TZipOperations::cRunAnywayAnswer, true, S("setup.exe"), {S("setup.exe")}},
      {"program with its files",
       "setup.exe",
       TZipOperations::cExtractFilesAnswer,
       true,
       S("setup.exe"),
       {S("docs"), S("setup.exe"), S("top.txt")}},
      {"document", "docs/a.txt", 7, false, S("a.txt"), {S("a.txt")}},
      {"document without a window", "docs/a.txt", -1, false, {}, {}},
  };
  // Kept to be put back after each command, so that a case without a window really meets the
  // headless host and later tests don't inherit a recording one.
  const Ref<IQivDialogHost> lHeadless = TDialog::Host();
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const Ref<TZipOpenHost> lHost = lCase.Answer < 0 ? nullptr : Make<TZipOpenHost>(lCase.Answer);
    if (lHost)
      TDialog::SetHost(lHost);
    // The list of temporary items to remove at exit. Comparing it before and after the command
    // shows whether a folder was extracted, even when nothing was opened.
    const QStringList lTemporaryBefore = TTemporaryFiles::ExitList();
    Operations()->InvokeOperation(Item(S(lCase.Entry)), TShellCommand(saOpen));
    TDialog::SetHost(lHeadless);
    if (lHost) {
      EXPECT_EQ(lHost->Asked, lCase.Asked ? QStringList{S("ZIP-compressed folder")} : QStringList());
      EXPECT_EQ(lHost->Opened.size(), lCase.Opened.isEmpty() ? 0 : 1);
    }
    if (lCase.Opened.isEmpty()) {
      EXPECT_EQ(TTemporaryFiles::ExitList(), lTemporaryBefore);
      continue;
    }
    ASSERT_TRUE(lHost && lHost->Opened.size() == 1);
    const QString lOpened = lHost->Opened.first();
    // Cuts off the name and the slash before it: for ".../folder/setup.exe" these are 9 + 1
    // characters, which leaves ".../folder".
    const QString lFolder = lOpened.left(lOpened.size() - lCase.Opened.size() - 1);
    EXPECT_TRUE(lOpened.endsWith(u'/' + lCase.Opened)) << lOpened.toStdString();
    EXPECT_EQ(ListFolder(lFolder), lCase.Extracted);
    // Entry is a char pointer; the QByteArrayView makes this a comparison of text, not of
    // addresses.
    EXPECT_EQ(ReadFile(lOpened), QByteArray(lCase.Entry == QByteArrayView("setup.exe") ? "MZ" : "alpha"));
    if (lCase.Answer != TZipOperations::cExtractFilesAnswer) {
      EXPECT_EQ(QFile::permissions(lOpened) & QFileDevice::WriteOwner, 0) << "read-only";
    }
    EXPECT_NE(TTemporaryFiles::ExitList(), lTemporaryBefore) << "the folder goes when the program ends";
  }
  EXPECT_FALSE(Operations()->SupportsCommand(TShellCommand(saPaste), nullptr));
}

TEST_F(ZipOperations, LocalFilesAndFoldersCopyIntoAnArchiveFolderThroughTheEngine)
{
  ASSERT_TRUE(Operations());
  const QStringList lStored = Names();
  for (const auto& [lName, lContent] :
       {std::pair{"local/up/one.txt", "one"}, {"local/up/deep/two.txt", "two"}, {"local/loose.txt", "loose"}}) {
    QDir().mkpath(In(S(lName)).section(u'/', 0, -2));
    QFile lFile(In(S(lName)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lContent);
  }
  // A folder without files has no file whose path could imply it, so it arrives only if the copy
  // writes an entry for the folder itself.
  QDir().mkpath(In(S("local/up/empty")));
  const Ref<IHierarchicalRoot> lLocal =
      TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(In(S("local")), true);
  ASSERT_TRUE(lLocal);
  // The counterpart of Item for local files: the object belongs to the local root, so the engine
  // sees a source and a destination on different roots.
  auto lLocalItem = [&](const QString& pPath, bool pFolder) {
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lLocal);
    lItem->SetFullPath(In(pPath));
    lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0x20));
    return Ref<IHierarchicalObject>(lItem);
  };

  // The folder arrives under its own name with its tree kept: local/up/deep/two.txt becomes
  // docs/sub/up/deep/two.txt.
  RunEngine({lLocalItem(S("local/up"), true), lLocalItem(S("local/loose.txt"), false)}, CopyOperation,
            fZip + S("/docs/sub"), fRoot);
  QStringList lExpected =
      lStored + QStringList{S("docs/sub/loose.txt"),       S("docs/sub/up/"),       S("docs/sub/up/deep/"),
                            S("docs/sub/up/deep/two.txt"), S("docs/sub/up/empty/"), S("docs/sub/up/one.txt")};
  lExpected.sort();
  EXPECT_EQ(Names(), lExpected);
  EXPECT_EQ(Entry(S("docs/sub/up/one.txt")), "one");
  EXPECT_EQ(Entry(S("docs/sub/up/deep/two.txt")), "two");
  EXPECT_EQ(Entry(S("docs/sub/loose.txt")), "loose");
  EXPECT_EQ(ReadFile(In(S("local/loose.txt"))), "loose") << "a copy keeps its source";

  // A name that is there already is kept (the collision rule of the run).
  QFile lLoose(In(S("local/loose.txt")));
  // The local file now differs from the stored entry, so the content read back tells a kept entry
  // from a replaced one.
  ASSERT_TRUE(lLoose.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lLoose.write("changed");
  lLoose.close();
  RunEngine({lLocalItem(S("local/loose.txt"), false)}, CopyOperation, fZip + S("/docs/sub"), fRoot);
  EXPECT_EQ(Entry(S("docs/sub/loose.txt")), "loose");
  EXPECT_EQ(Names(), lExpected);

  // A move takes the local file away once it is in the archive.
  RunEngine({lLocalItem(S("local/loose.txt"), false)}, MoveOperation, fZip, fRoot);
  // The destination was the archive itself, so the file lands at the top level and doesn't meet
  // docs/sub/loose.txt, which still holds the old content.
  EXPECT_EQ(Entry(S("loose.txt")), "changed");
  EXPECT_FALSE(QFile::exists(In(S("local/loose.txt"))));
}

// Two files of one name in two folders, flattened into one target by one operation: the
// later never replaces what the earlier wrote, whatever the rule. Out of the archive and
// within it the later goes under the unique name beside the first; an upload into the
// archive keeps the local name, so the later fails instead, and says why.
TEST_F(ZipOperations, TwoFilesOfOneNameFlattenedIntoOneTargetNeverReplaceEachOther)
{
  const Ref<TZipOperations> lOperations = Operations();
  ASSERT_TRUE(lOperations);
  for (const auto& [lFolder, lContent] : {std::pair{"p", "one"}, {"q", "two"}}) {
    QDir().mkpath(In(S("local/") + S(lFolder)));
    QFile lFile(In(S("local/") + S(lFolder) + S("/x.txt")));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lContent);
  }
  lOperations->GetZipStorageService()->Upload(In(S("local/p/x.txt")), Item(S("docs"), true), false);
  lOperations->GetZipStorageService()->Upload(In(S("local/q/x.txt")), Item(S("docs/sub"), true), false);
  const THierarchicalObjects lEntries{Item(S("docs/x.txt")), Item(S("docs/sub/x.txt"))};
  const QStringList cBoth{S("one"), S("two")};
  // Which of the two files gets the plain name isn't fixed, so the contents are compared as a
  // sorted pair: "one" and "two" must both be there, in either place.
  const auto lSorted = [](QStringList pList) {
    pList.sort();
    return pList;
  };

  for (const TFileCollisionBehavior lRule : {ReplaceExisting, RenameExisting, ReplaceOlderExisting}) {
    SCOPED_TRACE(EnumValueName(lRule).toStdString());
    // The number of the rule gives each round folders of its own, outside and inside the archive;
    // leftovers of an earlier round would otherwise cause collisions that aren't under test.
    const QString lSuffix = QString::number(int(lRule));
    // Out of the archive into a local folder.
    const QString lOut = In(S("out") + lSuffix);
    EXPECT_EQ(RunEngineWith(lEntries, CopyOperation, lOut, nullptr, lRule), QStringList());
    EXPECT_EQ(ListFolder(lOut), (QStringList{S("x - Copy.txt"), S("x.txt")}));
    EXPECT_EQ(lSorted({QString::fromUtf8(ReadFile(lOut + S("/x.txt"))),
                       QString::fromUtf8(ReadFile(lOut + S("/x - Copy.txt")))}),
              cBoth);
    // Within the archive, into a folder of its own.
    const QString lFlat = S("flat") + lSuffix;
    lOperations->InvokeOperation(Item(S("docs"), true), TShellCommand::Create(saCreateNewFolder, lFlat));
    EXPECT_EQ(RunEngineWith(lEntries, CopyOperation, fZip + S("/docs/") + lFlat, fRoot, lRule), QStringList());
    const QString lInside = S("docs/") + lFlat + u'/';
    EXPECT_TRUE(Names().contains(lInside + S("x - Copy.txt"))) << qPrintable(Names().join(u' '));
    EXPECT_EQ(lSorted({QString::fromUtf8(Entry(lInside + S("x.txt"))),
                       QString::fromUtf8(Entry(lInside + S("x - Copy.txt")))}),
              cBoth);
  }

  // Local files uploaded into the archive.
  const Ref<IHierarchicalRoot> lLocal =
      TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(In(S("local")), true);
  ASSERT_TRUE(lLocal);
  THierarchicalObjects lFiles;
  for (const char* lPath : {"local/p/x.txt", "local/q/x.txt"}) {
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lLocal);
    lItem->SetFullPath(In(S(lPath)));
    lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x20));
    lFiles.append(lItem);
  }
  lOperations->InvokeOperation(Item(S("docs"), true), TShellCommand::Create(saCreateNewFolder, S("up")));
  const QStringList lFailed = RunEngineWith(lFiles, CopyOperation, fZip + S("/docs/up"), fRoot, ReplaceExisting);
  ASSERT_EQ(lFailed.size(), 1);
  const QByteArray lArrived = Entry(S("docs/up/x.txt"));
  // Accepts either order: if p/x.txt failed, the file from q arrived and the entry reads "two";
  // otherwise it reads "one".
  EXPECT_EQ(lArrived, lFailed.first().endsWith(S("p/x.txt")) ? "two" : "one");
}

// The clipboard's source for one test: set while the object lives.
struct TZipTestClipboard
{
  explicit TZipTestClipboard(TRemoteClipboardContent pContent)
  {
    // Captured by value, so the source answers from its own copy of the content.
    SetRemoteClipboardSource([pContent] { return pContent; });
  }
  // Clears the source instead of restoring an earlier one, so two of these objects must not
  // overlap: the end of the inner one would leave the outer without its content.
  ~TZipTestClipboard() { SetRemoteClipboardSource(nullptr); }
};

TEST_F(ZipOperations, PastingTheClipboardsFilesUploadsThemAndForeignContentIsRefused)
{
  const Ref<TZipOperations> lOperations = Operations();
  ASSERT_TRUE(lOperations);
  const QStringList lStored{S("docs/"), S("docs/a.txt"), S("docs/sub/"), S("docs/sub/b.txt"), S("top.txt")};
  const QString lOne = In(S("one.txt"));
  // The space, the umlaut and above all the # have to survive the way through a file address,
  // where a bare # would start the fragment and cut the name short.
  const QString lTwo = In(S("zwei ä #1.txt"));
  for (const QString& lPath : {lOne, lTwo}) {
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    // Each file contains its own name, so reading an entry back shows which file was stored under
    // it.
    lFile.write(TPath::ExtractFileName(lPath).toUtf8());
  }
  const Ref<IHierarchicalObject> lFolder = Item(S("docs/sub"), true);
  EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(saPaste), lFolder)) << "no window: an empty clipboard";

  struct TRefused
  {
    const char* Label;
    TRemoteClipboardContent Content;
  };
  const QString lFileUri = QUrl::fromLocalFile(lOne).toString(QUrl::FullyEncoded);
  // Two of these cases hold a valid file address next to the reason for the refusal, the web
  // address or the long text: the content is accepted or refused as a whole, and the good file
  // isn't uploaded on its own.
  const QList<TRefused> lRefused{
      {"a web address", {{lFileUri, S("https://example.org/x.txt")}, {}}},
      {"a file of another host", {{S("file://elsewhere/etc/passwd")}, {}}},
      {"a relative file", {{S("file:one.txt")}, {}}},
      {"too many files", {QStringList(int(cMaxClipboardEntries) + 1, lFileUri), {}}},
      {"too much text", {{lFileUri}, QString(int(cMaxClipboardBytes), u'x')}},
  };
  for (const TRefused& lCase : lRefused) {
    SCOPED_TRACE(lCase.Label);
    const TZipTestClipboard lClipboard(lCase.Content);
    EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(saPaste), lFolder));
    try {
      // Invoked although SupportsCommand has just said no, because the operation has to check the
      // clipboard itself; a caller may not have asked first, and the content can change in
      // between.
      lOperations->InvokeOperation(lFolder, TShellCommand(saPaste));
      ADD_FAILURE() << "pasted";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_PARAMETER)) << lError.Message().toStdString();
    }
    EXPECT_EQ(Names(), lStored) << "nothing pasted in part";
  }

  // Created after the loop, when the last refused clipboard is gone. The text beside the two
  // addresses doesn't hinder the paste and leaves no entry of its own.
  const TZipTestClipboard lClipboard(
      {{lFileUri, QUrl::fromLocalFile(lTwo).toString(QUrl::FullyEncoded)}, S("some text")});
  EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(saPaste), lFolder));
  EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(saPaste), Item(S("top.txt")))) << "into a folder only";
  lOperations->InvokeOperation(lFolder, TShellCommand(saPaste));
  QStringList lExpected = lStored + QStringList{S("docs/sub/one.txt"), S("docs/sub/zwei ä #1.txt")};
  lExpected.sort();
  EXPECT_EQ(Names(), lExpected);
  EXPECT_EQ(Entry(S("docs/sub/one.txt")), "one.txt");
  EXPECT_EQ(Entry(S("docs/sub/zwei ä #1.txt")), "zwei ä #1.txt");
}

} // namespace
