// Folder operations against find(1), getfacl(1) and plain system calls: listings of a
// generated tree with hostile names, existence and content questions, folders created
// beyond PATH_MAX with a template's access control list, owner and times, and trees removed
// without following links (the folder a link inside pointed to keeps its content), with the
// error codes of missing paths, files in the way and denied access.
#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The NUL-separated fields find prints for pArguments.
QList<QByteArray> RunFind(const QStringList& pArguments)
{
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::seconds(600);
  QList<QByteArray> lFields = RunProgram(QStringLiteral("find"), pArguments, lOptions).Output.split('\0');
  if (!lFields.isEmpty() && lFields.last().isEmpty())
    lFields.removeLast();
  return lFields;
}

QStringList Sorted(QStringList pList)
{
  std::sort(pList.begin(), pList.end());
  return pList;
}

// Builds a generated tree with hostile names at pRoot.
TGeneratedTree MakeHostileTree(const QString& pRoot)
{
  return BuildGeneratedTree(pRoot, {QStringLiteral("--files"), QStringLiteral("2000"), QStringLiteral("--dirs"),
                                    QStringLiteral("200"), QStringLiteral("--hostile")});
}

uint32_t CodeOf(const std::function<void()>& pCall)
{
  try {
    pCall();
    return 0;
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
}

// Opens the folder at pPath component by component (any depth); -1 on failure.
int OpenDeep(const QString& pPath)
{
  int lFolder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const QByteArray& lPart : EncodeFileName(pPath).split('/')) {
    if (lPart.isEmpty() || lFolder < 0)
      continue;
    const int lChild = ::openat(lFolder, lPart.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(lFolder);
    lFolder = lChild;
  }
  return lFolder;
}

// What getfacl prints of the folder open as pFolder (header left out).
QByteArray AclText(int pFolder)
{
  // The program inherits no descriptor: the path names the folder in this process.
  const TProgramRun lRun =
      RunProgram(QStringLiteral("getfacl"),
                 {QStringLiteral("--omit-header"), QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(pFolder)});
  return lRun.Succeeded() ? lRun.Output : QByteArray("getfacl failed");
}

bool SetAcl(const QString& pPath, const QStringList& pArguments)
{
  return RunProgram(QStringLiteral("setfacl"), pArguments + QStringList{pPath}).Succeeded();
}

// The local enumerator classes in the process-wide factory, as the composition root
// registers them.
class TLocalEnumeratorsEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
  }
};

[[maybe_unused]] ::testing::Environment* const gLocalEnumerators =
    ::testing::AddGlobalTestEnvironment(new TLocalEnumeratorsEnvironment);

class TIndicator : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  bool IsCancellationRequested() override { return fCancelled; }
  bool fCancelled = false;
};

} // namespace

// ---- Listings of a hostile tree against find ------------------------------------------------

class DirectoryTree : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sFolder = new QTemporaryDir();
    if (!sFolder->isValid()) {
      sOutcome.Failure = "no temporary folder for the tree";
      return;
    }
    sRoot = sFolder->path() + QStringLiteral("/tree");
    const TGeneratedTree lTree = MakeHostileTree(sRoot);
    if (!lTree.Built) {
      sOutcome = lTree.Outcome();
      sRoot.clear();
      return;
    }
    // A link out of the tree and a broken one: listed, never entered.
    ::symlink("/usr/share", EncodeFileName(sRoot + QStringLiteral("/link-out")).constData());
    ::symlink("missing-target", EncodeFileName(sRoot + QStringLiteral("/link-broken")).constData());
  }
  static void TearDownTestSuite()
  {
    if (sFolder)
      RemoveTreeAt(EncodeFileName(sFolder->path()));
    delete sFolder;
    sFolder = nullptr;
  }
  void SetUp() override
  {
    ASSERT_FIXTURE(sOutcome);
    ASSERT_FALSE(sRoot.isEmpty());
  }

  static QTemporaryDir* sFolder;
  static QString sRoot;
  static inline TFixtureOutcome sOutcome; // why sRoot is empty
};

QTemporaryDir* DirectoryTree::sFolder = nullptr;
QString DirectoryTree::sRoot;

TEST_F(DirectoryTree, EachLevelListsWhatFindListsAtDepthOne)
{
  // Every folder of the tree: its sub-folders (links to folders among them) and its files.
  const QList<QByteArray> lFolders = RunFind(
      {sRoot, QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("-printf"), QStringLiteral("%p\\0")});
  ASSERT_GT(lFolders.size(), 100);
  for (const QByteArray& lFolderBytes : lFolders) {
    const QString lFolder = DecodeFileName(lFolderBytes);
    SCOPED_TRACE(lFolderBytes.toHex().constData());
    const QList<QByteArray> lEntries =
        RunFind({lFolder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                 QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%Y\\0%f\\0")});
    QStringList lSubFolders, lSubFolderPaths, lFiles;
    for (qsizetype lIndex = 0; lIndex + 1 < lEntries.size(); lIndex += 2) {
      const QString lName = DecodeFileName(lEntries[lIndex + 1]);
      if (lEntries[lIndex] == "d") {
        lSubFolders.append(lName);
        lSubFolderPaths.append(lFolder + u'/' + lName + u'/');
      } else {
        lFiles.append(lName);
      }
    }
    EXPECT_EQ(Sorted(GetSubDirectories(lFolder, false)), Sorted(lSubFolders));
    EXPECT_EQ(Sorted(GetSubDirectories(lFolder, true)), Sorted(lSubFolderPaths));
    EXPECT_EQ(Sorted(GetFileList(lFolder, false, false, false)), Sorted(lFiles));
    EXPECT_EQ(Sorted(GetFileList(lFolder, false, false, true)), Sorted(lFiles + lSubFolders));
  }
}

TEST_F(DirectoryTree, RecursiveListIsWhatFindFindsWithoutEnteringLinks)
{
  const QList<QByteArray> lEntries = RunFind({sRoot, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                              QStringLiteral("-printf"), QStringLiteral("%Y\\0%p\\0")});
  QStringList lFiles, lAll;
  for (qsizetype lIndex = 0; lIndex + 1 < lEntries.size(); lIndex += 2) {
    const QString lPath = DecodeFileName(lEntries[lIndex + 1]);
    if (lEntries[lIndex] == "d") {
      lAll.append(lPath + u'/');
    } else {
      lFiles.append(lPath);
      lAll.append(lPath);
    }
  }
  ASSERT_GT(lFiles.size(), 2000);
  EXPECT_EQ(Sorted(GetFileList(sRoot, true, true, false)), Sorted(lFiles));
  EXPECT_EQ(Sorted(GetFileList(sRoot, true, true, true)), Sorted(lAll));
}

TEST_F(DirectoryTree, ExistenceAndContentOfTheTreesItems)
{
  const QString lFile = sRoot + QStringLiteral("/with space.txt");
  const QString lFolder = sRoot + QStringLiteral("/d00000");
  const QString lLinkToFolder = sRoot + QStringLiteral("/link-to-dir");
  const QString lBroken = sRoot + QStringLiteral("/link-broken");
  const QString lMissing = sRoot + QStringLiteral("/no such folder");
  struct TCase
  {
    QString Path;
    bool Exists;
  };
  for (const TCase& lCase :
       {TCase{sRoot, true}, TCase{lFolder, true}, TCase{lLinkToFolder, true}, TCase{lFile, false},
        TCase{lBroken, false}, TCase{lMissing, false}, TCase{lMissing + QStringLiteral("/below"), false},
        TCase{lFile + QStringLiteral("/below"), false}, TCase{lLinkToFolder + QStringLiteral("/no such folder"), false},
        TCase{lFolder + QStringLiteral("/../d00000"), true}, TCase{QString(), false}}) {
    SCOPED_TRACE(lCase.Path.toStdString());
    EXPECT_EQ(DirectoryExistsNT(lCase.Path), lCase.Exists);
    EXPECT_EQ(DirectoryExistsLong(lCase.Path), lCase.Exists);
  }
  EXPECT_EQ(GetDirectoryContentState(sRoot, false), cDirectoryHasItems);
  EXPECT_EQ(GetDirectoryContentState(sRoot, true), cDirectoryHasItems);
  EXPECT_EQ(GetDirectoryContentState(lMissing, false), cDirectoryStateUnknown);
  EXPECT_EQ(GetDirectoryContentState(QString(), false), cDirectoryStateUnknown);
  EXPECT_EQ(GetFolderAccessError(sRoot), 0u);
  EXPECT_EQ(GetFolderAccessError(lMissing), uint32_t(ERROR_PATH_NOT_FOUND));
}

// ---- Small fixtures -------------------------------------------------------------------------

class Directory : public TFileTestFolder
{
protected:
  static void MakeFolders(const QString& pBase, const QStringList& pFolders)
  {
    for (const QString& lFolder : pFolders)
      MakeFolder(pBase + u'/' + lFolder);
  }
};

TEST_F(Directory, ContentStateCountsSubFoldersOnlyWithoutFilesOnly)
{
  MakeFolders(PathOf({}), {QStringLiteral("empty"), QStringLiteral("folders"), QStringLiteral("folders/sub"),
                           QStringLiteral("files")});
  WriteFile(PathOf(QStringLiteral("files/a")), "a");
  struct TCase
  {
    const char* Name;
    int All, FilesOnly;
  };
  for (const TCase& lCase :
       {TCase{"empty", cDirectoryEmpty, cDirectoryEmpty}, TCase{"folders", cDirectoryHasItems, cDirectoryEmpty},
        TCase{"files", cDirectoryHasItems, cDirectoryHasItems}}) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(GetDirectoryContentState(PathOf(QString::fromLatin1(lCase.Name)), false), lCase.All);
    EXPECT_EQ(GetDirectoryContentState(PathOf(QString::fromLatin1(lCase.Name)), true), lCase.FilesOnly);
  }
}

TEST_F(Directory, MaskedRecursionEntersOnlyFoldersTheMaskLetsThrough)
{
  MakeFolders(PathOf({}), {QStringLiteral("logs"), QStringLiteral("logs/old.log"), QStringLiteral("logs/old.log/deep"),
                           QStringLiteral("logs/plain")});
  for (const char* lName : {"logs/top.log", "logs/top.txt", "logs/old.log/in.log", "logs/old.log/in.txt",
                            "logs/old.log/deep/d.log", "logs/plain/p.log"})
    WriteFile(PathOf(QString::fromLatin1(lName)), "x");
  EXPECT_EQ(Sorted(GetFileList(PathOf(QStringLiteral("logs/*.log")), false, true, false)),
            Sorted({QStringLiteral("top.log"), QStringLiteral("in.log")}));
  EXPECT_EQ(Sorted(GetFileList(PathOf(QStringLiteral("logs/*.log")), true, true, true)),
            Sorted({PathOf(QStringLiteral("logs/top.log")), PathOf(QStringLiteral("logs/old.log/")),
                    PathOf(QStringLiteral("logs/old.log/in.log"))}));
}

TEST_F(Directory, ForceDirectoriesCreatesTheMissingPartsAndRefusesWhatCannotBeAFolder)
{
  MakeFolder(PathOf(QStringLiteral("a")));
  WriteFile(PathOf(QStringLiteral("file")), "x");
  const QString lExisting = PathOf(QStringLiteral("a"));
  struct stat lBefore, lAfter;
  ASSERT_TRUE(LStat(lExisting, lBefore));
  ForceDirectories(lExisting); // nothing to do
  ASSERT_TRUE(LStat(lExisting, lAfter));
  EXPECT_EQ(lAfter.st_mtim.tv_nsec, lBefore.st_mtim.tv_nsec);
  EXPECT_EQ(lAfter.st_mtim.tv_sec, lBefore.st_mtim.tv_sec);

  // The folders made are named from the top down, the ones that were there are not.
  QStringList lMade;
  ForceDirectoriesEx(PathOf(QStringLiteral("a/b/c/")), QString(), 0, &lMade);
  EXPECT_TRUE(DirectoryExistsLong(PathOf(QStringLiteral("a/b"))));
  EXPECT_TRUE(DirectoryExistsLong(PathOf(QStringLiteral("a/b/c"))));
  EXPECT_EQ(lMade, (QStringList{PathOf(QStringLiteral("a/b")), PathOf(QStringLiteral("a/b/c"))}));
  lMade.clear();
  ForceDirectoriesEx(PathOf(QStringLiteral("a/b/c/d")), QString(), 0, &lMade);
  EXPECT_EQ(lMade, QStringList{PathOf(QStringLiteral("a/b/c/d"))});

  struct TCase
  {
    QString Path;
    uint32_t Code;
  };
  for (const TCase& lCase :
       {TCase{QString(), ERROR_INVALID_PARAMETER}, TCase{QStringLiteral("/"), ERROR_INVALID_DRIVE},
        TCase{QStringLiteral("//"), ERROR_INVALID_DRIVE}, TCase{PathOf(QStringLiteral("file")), ERROR_PATH_NOT_FOUND},
        TCase{PathOf(QStringLiteral("file/x/y")), ERROR_PATH_NOT_FOUND}}) {
    SCOPED_TRACE(lCase.Path.toStdString());
    EXPECT_EQ(CodeOf([&] { ForceDirectories(lCase.Path); }), lCase.Code);
  }
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("file/x"))));
}

TEST_F(Directory, ForceDirectoriesBeyondPathMaxCopiesTheTemplatesAclOwnerAndTimes)
{
  if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("getfacl")).isEmpty())
    GTEST_SKIP() << "setfacl/getfacl are missing";
  constexpr int cLevels = 30;
  // The template: one short folder per level; the deepest carries a named entry, a mask
  // and a default list, and old times.
  QString lTemplate = PathOf(QStringLiteral("tmpl"));
  MakeFolder(lTemplate);
  for (int lLevel = 1; lLevel < cLevels; ++lLevel) {
    lTemplate += QStringLiteral("/t");
    MakeFolder(lTemplate);
  }
  ASSERT_EQ(::chmod(EncodeFileName(lTemplate).constData(), 0750), 0);
  ASSERT_TRUE(SetAcl(lTemplate, {QStringLiteral("-m"), QStringLiteral("u:nobody:rx,g:nogroup:r,d:u:nobody:rwx")}));
  const struct timespec lOld[2] = {{1000000000, 123456700}, {1100000000, 765432100}};
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lTemplate).constData(), lOld, 0), 0);
  // The target: a new branch under an existing folder whose times must stay.
  const QString lBase = PathOf(QStringLiteral("base"));
  MakeFolder(lBase);
  const struct timespec lBaseTimes[2] = {{900000000, 0}, {950000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(lBase).constData(), lBaseTimes, 0), 0);
  QString lTarget = lBase;
  for (int lLevel = 0; lLevel < cLevels; ++lLevel)
    lTarget += u'/' + QString(200, QChar(u'a' + lLevel % 26));
  ASSERT_GT(EncodeFileName(lTarget).size(), PATH_MAX);

  ForceDirectoriesEx(lTarget, lTemplate, cForceDirCopySecurity | cForceDirCopyTimeStamps);

  const int lNew = OpenDeep(lTarget);
  ASSERT_GE(lNew, 0);
  const int lModel = ::open(EncodeFileName(lTemplate).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lModel, 0);
  const QByteArray lExpectedAcl = AclText(lModel);
  EXPECT_TRUE(lExpectedAcl.contains("user:nobody:r-x")) << lExpectedAcl.constData();
  EXPECT_EQ(AclText(lNew), lExpectedAcl);
  struct stat lNewStat, lModelStat, lBaseStat;
  ASSERT_EQ(::fstat(lNew, &lNewStat), 0);
  ASSERT_EQ(::fstat(lModel, &lModelStat), 0);
  EXPECT_EQ(lNewStat.st_uid, lModelStat.st_uid);
  EXPECT_EQ(lNewStat.st_mode & 07777, lModelStat.st_mode & 07777);
  EXPECT_EQ(lNewStat.st_mtim.tv_sec, lOld[1].tv_sec);
  EXPECT_EQ(lNewStat.st_mtim.tv_nsec, lOld[1].tv_nsec);
  EXPECT_EQ(lNewStat.st_atim.tv_sec, lOld[0].tv_sec);
  ::close(lNew);
  ::close(lModel);
  ASSERT_TRUE(LStat(lBase, lBaseStat));
  EXPECT_EQ(lBaseStat.st_mtim.tv_sec, lBaseTimes[1].tv_sec);
  // A level above took the template's folder of its own level (mode 0755 by umask 022 or
  // what the test's umask gave it), not the deepest one's list.
  const int lUpper = OpenDeep(lBase + u'/' + QString(200, QChar(u'a')));
  ASSERT_GE(lUpper, 0);
  EXPECT_FALSE(AclText(lUpper).contains("nobody"));
  ::close(lUpper);
}

TEST_F(Directory, ForceDirectoriesOfAnOwnerTheProcessMayNotGiveFails)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "needs root for a template owned by another user than the child's";
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  const QString lPlay = PathOf(QStringLiteral("play"));
  MakeFolder(lPlay);
  ASSERT_EQ(::chmod(EncodeFileName(lPlay).constData(), 0777), 0);
  // As nobody: the template's owner (root here) cannot be given to the new folder.
  const int lResult = RunUnprivileged([&] {
    try {
      ForceDirectoriesEx(lPlay + QStringLiteral("/new"), PathOf({}), cForceDirCopySecurity);
      return 1;
    } catch (const EOSError& lError) {
      return lError.Message().startsWith(QStringLiteral("File owner could not be set.")) &&
                     lError.ErrorCode == ERROR_ACCESS_DENIED
                 ? 0
                 : 2;
    }
  });
  EXPECT_EQ(lResult, 0);
}

// ---- Removal --------------------------------------------------------------------------------

TEST_F(Directory, DeletingAHostileTreeLeavesWhatItsLinksPointTo)
{
  const QString lTree = PathOf(QStringLiteral("tree"));
  ASSERT_FIXTURE(MakeHostileTree(lTree).Outcome());
  // Outside the tree: a folder with content, and a file; links to both inside the tree.
  const QString lOutside = PathOf(QStringLiteral("outside"));
  MakeFolder(lOutside);
  MakeFolder(lOutside + QStringLiteral("/inner"));
  WriteFile(lOutside + QStringLiteral("/inner/keep.txt"), "keep");
  WriteFile(PathOf(QStringLiteral("outside.txt")), "keep too");
  ::symlink(EncodeFileName(lOutside).constData(),
            EncodeFileName(lTree + QStringLiteral("/d00000/to-outside")).constData());
  ::symlink(EncodeFileName(PathOf(QStringLiteral("outside.txt"))).constData(),
            EncodeFileName(lTree + QStringLiteral("/to-outside.txt")).constData());
  // A branch deeper than PATH_MAX, and a folder nobody may write to.
  QString lDeep = lTree + QStringLiteral("/deep");
  MakeFolder(lDeep);
  const int lDeepFd = ::open(EncodeFileName(lDeep).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lDeepFd, 0);
  int lFolder = lDeepFd;
  const QByteArray lLong(200, 'z');
  for (int lLevel = 0; lLevel < 25; ++lLevel) {
    ASSERT_EQ(::mkdirat(lFolder, lLong.constData(), 0755), 0);
    const int lChild = ::openat(lFolder, lLong.constData(), O_RDONLY | O_DIRECTORY);
    ::close(lFolder);
    lFolder = lChild;
    ASSERT_GE(lFolder, 0);
  }
  ::close(::openat(lFolder, "bottom.txt", O_WRONLY | O_CREAT, 0644));
  ::close(lFolder);
  MakeFolder(lTree + QStringLiteral("/read-only"));
  WriteFile(lTree + QStringLiteral("/read-only/f"), "x");
  ASSERT_EQ(::chmod(EncodeFileName(lTree + QStringLiteral("/read-only")).constData(), 0555), 0);
  const qsizetype lFolders =
      RunFind({lTree, QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("-printf"), QStringLiteral("x\\0")})
          .size();
  ASSERT_GT(lFolders, 200);

  int lRemoved = -1;
  // Only the owner may change the read-only folder without force: as root that is no
  // obstacle, otherwise force is needed.
  DeleteDirectoryTree(lTree, !IsRunningAsRoot(), false, lRemoved, nullptr);
  EXPECT_FALSE(ExistsRaw(lTree));
  EXPECT_EQ(lRemoved, lFolders);
  EXPECT_EQ(ReadFile(lOutside + QStringLiteral("/inner/keep.txt")), QByteArray("keep"));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("outside.txt"))), QByteArray("keep too"));
}

TEST_F(Directory, ALinkGivenAsTheTreeIsRemovedAsALink)
{
  MakeFolder(PathOf(QStringLiteral("target")));
  WriteFile(PathOf(QStringLiteral("target/keep")), "keep");
  WriteFile(PathOf(QStringLiteral("file")), "f");
  ASSERT_EQ(::symlink("target", EncodeFileName(PathOf(QStringLiteral("link"))).constData()), 0);
  ASSERT_EQ(::symlink("file", EncodeFileName(PathOf(QStringLiteral("file-link"))).constData()), 0);
  EXPECT_EQ(DeleteDirectoryTreeGetErrorCode(PathOf(QStringLiteral("link/")), false), 0u);
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("link"))));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("target/keep"))), QByteArray("keep"));
  // A link to a file is no folder: it stays, and so does its target.
  EXPECT_EQ(DeleteDirectoryTreeGetErrorCode(PathOf(QStringLiteral("file-link")), false), uint32_t(ERROR_DIRECTORY));
  EXPECT_TRUE(ExistsRaw(PathOf(QStringLiteral("file-link"))));
}

TEST_F(Directory, DeletingReportsMissingPathsFilesAndCancellation)
{
  WriteFile(PathOf(QStringLiteral("file")), "f");
  MakeFolder(PathOf(QStringLiteral("tree")));
  MakeFolder(PathOf(QStringLiteral("tree/sub")));
  WriteFile(PathOf(QStringLiteral("tree/sub/a")), "a");
  struct TCase
  {
    QString Path;
    uint32_t Code;
  };
  for (const TCase& lCase :
       {TCase{PathOf(QStringLiteral("missing")), ERROR_PATH_NOT_FOUND},
        TCase{PathOf(QStringLiteral("missing/below")), ERROR_PATH_NOT_FOUND},
        TCase{PathOf(QStringLiteral("file")), ERROR_DIRECTORY}, TCase{QString(), ERROR_INVALID_PARAMETER}}) {
    SCOPED_TRACE(lCase.Path.toStdString());
    EXPECT_EQ(DeleteDirectoryTreeGetErrorCode(lCase.Path, true), lCase.Code);
  }
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("file"))), QByteArray("f"));

  const Ref<TIndicator> lCancel = Make<TIndicator>();
  lCancel->fCancelled = true;
  int lRemoved = -1;
  try {
    DeleteDirectoryTree(PathOf(QStringLiteral("tree")), false, false, lRemoved, lCancel.get());
    ADD_FAILURE() << "no EOSError";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_CANCELLED));
  }
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("tree/sub/a"))), QByteArray("a"));
  // With the parents: the tree goes, then the folders that became empty above it.
  MakeFolders(PathOf({}), {QStringLiteral("p"), QStringLiteral("p/q")});
  WriteFile(PathOf(QStringLiteral("keep")), "k");
  ASSERT_EQ(::rename(EncodeFileName(PathOf(QStringLiteral("tree"))).constData(),
                     EncodeFileName(PathOf(QStringLiteral("p/q/tree"))).constData()),
            0);
  DeleteDirectoryTree(PathOf(QStringLiteral("p/q/tree")), false, true, lRemoved, nullptr);
  EXPECT_EQ(lRemoved, 4); // tree, sub, q, p
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("p"))));
  EXPECT_TRUE(ExistsRaw(PathOf(QStringLiteral("keep"))));
}

TEST_F(Directory, RemoveDirectoryTakesEmptyFoldersAndLinksToFoldersOnly)
{
  MakeFolders(PathOf({}), {QStringLiteral("empty"), QStringLiteral("full"), QStringLiteral("target"),
                           QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c")});
  WriteFile(PathOf(QStringLiteral("full/x")), "x");
  WriteFile(PathOf(QStringLiteral("file")), "f");
  ASSERT_EQ(::symlink("target", EncodeFileName(PathOf(QStringLiteral("link"))).constData()), 0);
  struct TCase
  {
    const char* Name;
    uint32_t Code;
    bool Gone;
  };
  for (const TCase& lCase :
       {TCase{"empty", 0, true}, TCase{"missing", 0, true}, TCase{"full", ERROR_DIR_NOT_EMPTY, false},
        TCase{"file", ERROR_DIRECTORY, false}, TCase{"link", 0, true}}) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(RemoveDirectoryRetry(PathOf(QString::fromLatin1(lCase.Name)), true), lCase.Code);
    EXPECT_EQ(!ExistsRaw(PathOf(QString::fromLatin1(lCase.Name))), lCase.Gone);
  }
  EXPECT_TRUE(ExistsRaw(PathOf(QStringLiteral("target"))));
  int lRemoved = -1;
  EXPECT_EQ(RemoveDirectoryGetErrorCode(PathOf(QStringLiteral("full")), false, lRemoved),
            uint32_t(ERROR_DIR_NOT_EMPTY));
  EXPECT_EQ(lRemoved, 0);
  // The test folder holds more: removal of empty parents stops there.
  EXPECT_EQ(RemoveDirectoryCounted(PathOf(QStringLiteral("a/b/c")), true), 3);
  EXPECT_TRUE(ExistsRaw(PathOf({})));
}

TEST_F(Directory, DeniedAccessIsReportedAndForceOpensWhatTheUserOwns)
{
  // The test folder is made passable for the unprivileged child, which works in "play".
  ASSERT_EQ(::chmod(EncodeFileName(fFolder.path()).constData(), 0755), 0);
  const QString lPlay = PathOf(QStringLiteral("play"));
  MakeFolder(lPlay);
  ASSERT_EQ(::chmod(EncodeFileName(lPlay).constData(), 0777), 0);
  // Root's folder, which nobody may change even with force.
  const QString lRootOwned = lPlay + QStringLiteral("/root-owned");
  MakeFolder(lRootOwned);
  WriteFile(lRootOwned + QStringLiteral("/f"), "f");
  const int lResult = RunUnprivileged([&] {
    if (::geteuid() == 0)
      return 10;
    // A tree of this user with a folder it may not change: denied, then forced.
    const QString lMine = lPlay + QStringLiteral("/mine");
    if (::mkdir(EncodeFileName(lMine).constData(), 0755) != 0 ||
        ::mkdir(EncodeFileName(lMine + QStringLiteral("/locked")).constData(), 0755) != 0)
      return 11;
    ::close(::creat(EncodeFileName(lMine + QStringLiteral("/locked/f")).constData(), 0644));
    if (::chmod(EncodeFileName(lMine + QStringLiteral("/locked")).constData(), 0500) != 0)
      return 12;
    if (DeleteDirectoryTreeGetErrorCode(lMine, false) != ERROR_ACCESS_DENIED)
      return 13;
    if (!ExistsRaw(lMine + QStringLiteral("/locked/f")))
      return 14;
    if (DeleteDirectoryTreeGetErrorCode(lMine, true) != 0 || ExistsRaw(lMine))
      return 15;
    // Another user's folder stays, forced or not.
    if (DeleteDirectoryTreeGetErrorCode(lRootOwned, true) != ERROR_ACCESS_DENIED)
      return 16;
    if (!ExistsRaw(lRootOwned + QStringLiteral("/f")))
      return 17;
    // No folder can be made in it: access denied for it, the parent that refused.
    try {
      ForceDirectories(lRootOwned + QStringLiteral("/new/deeper"));
      return 18;
    } catch (const EOSError& lError) {
      if (lError.ErrorCode != ERROR_ACCESS_DENIED || !lError.Message().contains(lRootOwned))
        return 19;
    }
    return 0;
  });
  if (lResult == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  if (lResult == 10)
    GTEST_SKIP() << "the child still runs as root";
  EXPECT_EQ(lResult, 0);
  // Asked here, not in the child: the content state is read through the enumerators, which ask
  // the process's worker pool, and a forked child has none of the pool's threads (it waited
  // out the pool's 30 s time-out for an answer).
  EXPECT_EQ(GetDirectoryContentState(lRootOwned, false), cDirectoryHasItems);
}

TEST(DirectoryPaths, LocalPathsAndOpticalDrives)
{
  EXPECT_TRUE(IsLocalPath(QStringLiteral("/tmp")));
  EXPECT_TRUE(IsLocalPath(QStringLiteral("\\\\localhost\\c$\\x")));
  EXPECT_TRUE(IsLocalPath(QStringLiteral("\\\\LocalHost\\share")));
  EXPECT_FALSE(IsLocalPath(QStringLiteral("\\\\some-other-server\\share\\x")));
  EXPECT_FALSE(IsOnCdRomDrive(QStringLiteral("D:\\file.txt")));
  EXPECT_FALSE(IsOnCdRomDrive(QStringLiteral("/tmp/file.txt")));
}

TEST_F(Directory, AMountIsNeverEnteredAndTheWorkingFolderDoesNotMatter)
{
  // /proc is a mount of its own: refused as busy, nothing inside is touched (as nobody, so
  // that nothing could go even if it were entered).
  const int lMount = RunUnprivileged(
      [] { return DeleteDirectoryTreeGetErrorCode(QStringLiteral("/proc"), false) == ERROR_BUSY ? 0 : 1; });
  if (lMount == 125)
    GTEST_SKIP() << "privileges could not be dropped";
  EXPECT_EQ(lMount, 0);
  // A tree on another file system than the working folder is removed all the same.
  MakeFolder(PathOf(QStringLiteral("tree")));
  MakeFolder(PathOf(QStringLiteral("tree/sub")));
  const QString lTree = PathOf(QStringLiteral("tree"));
  EXPECT_EQ(RunInChild([&] {
              if (::chdir("/proc") != 0)
                return 2;
              return DeleteDirectoryTreeGetErrorCode(lTree, false) == 0 ? 0 : 1;
            }),
            0);
  EXPECT_FALSE(ExistsRaw(lTree));
}
