// The shell browser object on real folders of the test's own: a hostile tree listed name
// for name as find lists it, sizes as lstat gives them; the filter, names that are not
// there, an empty folder, Computer's drives, an unreadable folder, and the errors of the binding operations.
#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/QivItemIdList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

// The names in pFolder as find gives them (bytes), sorted.
std::vector<QByteArray> NamesByFind(const QString& pFolder)
{
  // The names are asked for with a NUL after each one, because a hostile name may hold a newline
  // and NUL is a byte that no file name can contain. The doubled backslash hands find the two
  // characters \0, which find itself turns into the byte.
  QProcess lFind;
  lFind.start(S("find"), {pFolder, S("-mindepth"), S("1"), S("-maxdepth"), S("1"), S("-printf"), S("%f\\0")});
  EXPECT_TRUE(lFind.waitForFinished(60000));
  std::vector<QByteArray> lResult;
  // Splitting at NUL leaves an empty piece behind the last terminator, which is no name and is
  // skipped.
  for (const QByteArray& lName : lFind.readAllStandardOutput().split('\0'))
    if (!lName.isEmpty())
      lResult.push_back(lName);
  std::sort(lResult.begin(), lResult.end());
  return lResult;
}

// Needs a current object: once Next has returned false, ItemIdList is null and there is nothing to
// take a path from. The bytes come back undecoded, so names that are no valid text still compare
// exactly.
QByteArray NameBytes(const TNavlora& pBrowser)
{
  return Supports<TQivItemIdList>(pBrowser.ItemIdList())->PathBytes();
}

void WriteTestFile(const QString& pPath, const QByteArray& pContent)
{
  // An ASSERT leaves just this helper, not the test that called it. The content reaches the disk
  // when lFile is destroyed on return.
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

} // namespace

TEST(Navlora, ListsAHostileFolderAsFindDoesWithLstatSizes)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTree = lDir.filePath(S("tree"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--hostile"), S("--files"), S("300"), S("--dirs"), S("20")});
  ASSERT_FIXTURE(lBuilt.Outcome());

  TNavlora lBrowser;
  lBrowser.SetFolder(lTree);
  std::vector<QByteArray> lListed;
  int lFilesCompared = 0;
  while (lBrowser.Next()) {
    const QByteArray lName = NameBytes(lBrowser);
    lListed.push_back(lName);
    struct stat lStat
    {
    };
    // lstat describes a link itself and not its target. Links and other special entries are
    // neither regular files nor folders here, so they are compared by name alone.
    ASSERT_EQ(::lstat((EncodeFileName(lTree) + '/' + lName).constData(), &lStat), 0) << lName.constData();
    if (S_ISREG(lStat.st_mode)) {
      EXPECT_EQ(lBrowser.GetFileSize(), int64_t(lStat.st_size)) << lName.constData();
      EXPECT_FALSE(lBrowser.IsFolder());
      ++lFilesCompared;
    } else if (S_ISDIR(lStat.st_mode)) {
      EXPECT_TRUE(lBrowser.IsFolder()) << lName.constData();
    }
  }
  // Neither side promises an order, so both lists are sorted by bytes. Comparing whole lists also
  // catches a name that is listed twice.
  std::sort(lListed.begin(), lListed.end());
  EXPECT_EQ(lListed, NamesByFind(lTree));
  // Without this, a listing that held no regular file would pass with no size compared.
  EXPECT_GT(lFilesCompared, 0);
  EXPECT_EQ(lBrowser.ItemIdList(), nullptr); // the end drops the current object
  // The tree is removed by its bytes before lDir goes out of scope, so the temporary folder is
  // empty by then.
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lTree)));
}

TEST(Navlora, FilterKeepsMatchingFilesAndEveryFolder)
{
  QTemporaryDir lDir;
  for (const char* lName : {"a.txt", "b.log", "c.TXT", "d.csv"})
    WriteTestFile(lDir.filePath(S(lName)), "x");
  QDir(lDir.path()).mkdir(S("sub.bin"));

  struct TCase
  {
    const char* Filter;
    // What Filter() gives back after setting: an empty filter becomes "*", and the closing
    // semicolon of "*.log;" is dropped.
    const char* ReadBack;
    QStringList Listed;
  };
  const TCase lCases[] = {
      {"", "*", {S("a.txt"), S("b.log"), S("c.TXT"), S("d.csv"), S("sub.bin")}},
      {"*", "*", {S("a.txt"), S("b.log"), S("c.TXT"), S("d.csv"), S("sub.bin")}},
      {"*.txt;*.csv", "*.txt;*.csv", {S("a.txt"), S("c.TXT"), S("d.csv"), S("sub.bin")}},
      {"*.log;", "*.log", {S("b.log"), S("sub.bin")}},
  };
  // For "*.txt;*.csv" the listing keeps c.TXT, so patterns ignore case, and sub.bin, which matches
  // neither pattern but is a folder. b.log is left out.
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Filter);
    TNavlora lBrowser;
    lBrowser.SetFilter(S(lCase.Filter));
    EXPECT_EQ(lBrowser.Filter(), S(lCase.ReadBack));
    lBrowser.SetFolder(lDir.path());
    QStringList lListed;
    while (lBrowser.Next())
      lListed.append(lBrowser.ObjectName());
    lListed.sort();
    EXPECT_EQ(lListed, lCase.Listed);
  }
}

TEST(Navlora, BindsObjectsByNameAndPathAndRefusesWhatIsNotThere)
{
  QTemporaryDir lDir;
  WriteTestFile(lDir.filePath(S("Report.txt")), "12345");
  QDir(lDir.path()).mkdir(S("empty"));
  QDir(lDir.path()).mkdir(S("archive.zip"));

  TNavlora lBrowser;
  lBrowser.SetFolder(lDir.path());
  // The folder reads back with a closing slash although it was set without one; the error text
  // expected below has the same slash.
  EXPECT_EQ(lBrowser.Folder(), lDir.path() + u'/');

  lBrowser.SetObjectName(S("Report.txt"));
  EXPECT_EQ(lBrowser.FullPath(), lDir.filePath(S("Report.txt")));
  EXPECT_EQ(lBrowser.GetFileSize(), 5);
  // Not there by its exact name: found ignoring case, as the folder lists it.
  lBrowser.SetObjectName(S("report.TXT"));
  EXPECT_EQ(lBrowser.ObjectName(), S("Report.txt"));

  // The lookup has failed both by exact name and ignoring case when this error comes, and its
  // message names the object and the folder.
  try {
    lBrowser.SetObjectName(S("missing.txt"));
    FAIL() << "no error";
  } catch (const ENavloraError& lError) {
    EXPECT_EQ(lError.Message(), S("Error: Cannot find Object \"missing.txt\" in Folder \"%1/\"").arg(lDir.path()));
  }
  EXPECT_THROW(lBrowser.SetObjectName(QString()), ENavloraError);
  EXPECT_THROW(lBrowser.SetAbsoluteItemIdList(nullptr), EArgumentException);
  // Parse accepts a path that does not exist; the error comes from binding it as the folder.
  EXPECT_THROW(lBrowser.SetFolderIdList(TQivItemIdList::Parse(lDir.filePath(S("gone")))), ENavloraError);

  // A full path binds its folder and object.
  lBrowser.SetObjectName(lDir.filePath(S("archive.zip")));
  EXPECT_EQ(lBrowser.Folder(), lDir.path() + u'/');
  EXPECT_TRUE(lBrowser.IsFolder());
  // archive.zip is an empty directory with an archive's name. Limited to the file system it has no
  // subfolders; without that limit the name alone makes the answer true.
  lBrowser.SetFileSystemOnly(true);
  lBrowser.SetItemIdList(lBrowser.ItemIdList()); // the cached answer goes with the object
  EXPECT_FALSE(lBrowser.HasSubFolders());
  lBrowser.SetFileSystemOnly(false);
  lBrowser.SetItemIdList(lBrowser.ItemIdList());
  EXPECT_TRUE(lBrowser.HasSubFolders());

  // Browsing turns the bound object into the browser's folder, and the next listing starts inside
  // it.
  ASSERT_TRUE(lBrowser.BrowseObject());
  EXPECT_EQ(lBrowser.Folder(), lDir.filePath(S("archive.zip")) + u'/');
  EXPECT_FALSE(lBrowser.Next()); // an empty folder: no object
  EXPECT_EQ(lBrowser.ItemIdList(), nullptr);
  EXPECT_THROW(lBrowser.GetShellObjectName(true), EInvalidOperation);
}

TEST(Navlora, ComputerListsTheDrives)
{
  TNavlora lBrowser;
  lBrowser.SetSpecialFolder(SF_DRIVES);
  QStringList lListed;
  while (lBrowser.Next())
    lListed.append(lBrowser.ObjectName());
  QStringList lDrives;
  for (const TMountEntry& lDrive : ListDrives())
    lDrives.append(lDrive.MountPoint);
  // Nothing is sorted here: the browser has to give the mount points in the same order as
  // ListDrives.
  EXPECT_EQ(lListed, lDrives);
}

TEST(Navlora, AnUnreadableFolderRaisesWithItsCode)
{
  // Permission bits do not keep root from reading, so no error could be provoked.
  if (IsRunningAsRoot())
    GTEST_SKIP() << "root reads every folder";
  QTemporaryDir lDir;
  const QString lLocked = lDir.filePath(S("locked"));
  ASSERT_TRUE(QDir().mkdir(lLocked));
  ASSERT_EQ(::chmod(EncodeFileName(lLocked).constData(), 0), 0);
  TNavlora lLockedBrowser;
  // Setting the folder succeeds even though it cannot be read; the error is expected from the
  // first Next.
  lLockedBrowser.SetFolder(lLocked);
  try {
    lLockedBrowser.Next();
    // ADD_FAILURE lets the test run on, where FAIL would return at once and skip the chmod below
    // that gives the folder its access rights back.
    ADD_FAILURE() << "no error";
  } catch (const ENavloraError& lError) {
    EXPECT_EQ(lError.ErrorCode, 5u);
  }
  ::chmod(EncodeFileName(lLocked).constData(), 0700);
}
