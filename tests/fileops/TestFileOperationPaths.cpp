// The placing of sources: target paths over the preserve-directory levels (local paths
// without a volume part, Windows forms with their drive, UNC paths, ZIP and address
// destinations), the level of the selected object, and the expansion of real folders of
// the test's own folder into files, empty folders and links that are not entered.
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.FileOperations.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "tests/fileops/RootOperationsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace RootOperationsTest;

namespace {

struct TCombineCase
{
  const char* Source;
  const char* Destination;
  int Level;
  const char* Expected;
};

// The items' paths relative to pTop, folders marked with a trailing "/", sorted.
QStringList RelativePaths(const THierarchicalObjects& pItems, const QString& pTop)
{
  QStringList lResult;
  for (const Ref<IHierarchicalObject>& lItem : pItems) {
    QString lPath = lItem->GetFullPath().mid(pTop.size() + 1);
    if (lItem->IsFolder() && !TFileOperation::IsLink(lItem))
      lPath += QLatin1Char('/');
    lResult.append(lPath);
  }
  lResult.sort();
  return lResult;
}

} // namespace

TEST(FileOperationPaths, CombinePathKeepsTheLevelsAsked)
{
  const TCombineCase cCases[] = {
      // Local paths: the volume is no part, so level 0 keeps the whole path.
      {"/srv/a/b.txt", "/dest", -1, "/dest/b.txt"},
      {"/srv/a/b.txt", "/dest", 0, "/dest/srv/a/b.txt"},
      {"/srv/a/b.txt", "/dest", 1, "/dest/a/b.txt"},
      {"/srv/a/b.txt", "/dest", 2, "/dest/b.txt"},
      {"/srv/a/b.txt", "/dest", 7, "/dest/b.txt"},
      {"/srv/a/b.txt", "/dest/", 1, "/dest/a/b.txt"},
      // A folder named with its trailing delimiter keeps its own name.
      {"/srv/a/d/", "/dest", -1, "/dest/d"},
      {"/srv/a/d/", "/dest", 1, "/dest/a/d"},
      // Windows forms keep the drive as a part without its colon.
      {"C:\\Data\\Photos\\2020\\a.jpg", "D:\\Backup", 1, "D:\\Backup\\Data\\Photos\\2020\\a.jpg"},
      {"C:\\Data\\Photos\\2020\\a.jpg", "D:\\Backup", 2, "D:\\Backup\\Photos\\2020\\a.jpg"},
      {"C:\\Data\\Photos\\2020\\a.jpg", "D:\\Backup", -1, "D:\\Backup\\a.jpg"},
      {"C:\\A\\b.txt", "D:\\Dest", 0, "D:\\Dest\\C\\A\\b.txt"},
      // A UNC server stays only for level 0.
      {"\\\\Server\\Share\\Dir\\f.txt", "D:\\Dest", 1, "D:\\Dest\\Dir\\f.txt"},
      {"\\\\Server\\Share\\Dir\\f.txt", "D:\\Dest", 0, "D:\\Dest\\Server\\Share\\Dir\\f.txt"},
      // A ZIP destination gives the name inside the archive.
      {"/srv/a/b.txt", "/dest/out.zip", 1, "a/b.txt"},
      {"/srv/a/b.txt", "/dest/OUT.ZIP", -1, "b.txt"},
  };
  for (const TCombineCase& lCase : cCases)
    EXPECT_EQ(
        TFileOperation::CombinePath(QString::fromUtf8(lCase.Source), QString::fromUtf8(lCase.Destination), lCase.Level),
        QString::fromUtf8(lCase.Expected))
        << lCase.Source << " " << lCase.Destination << " " << lCase.Level;
  EXPECT_EQ(TFileOperation::GetPathTail(QString(), 1, QStringLiteral("/")), QString());
}

TEST(FileOperationPaths, ItemsArePlacedRelativeToTheSelectedObject)
{
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(QStringLiteral("/srv"));
  struct TCase
  {
    const char* Selected;
    bool Folder;
    const char* Item;
    int Level;
    const char* Expected;
  };
  const TCase cCases[] = {
      {"/srv/a/sel", true, "/srv/a/sel/x/y.txt", -1, "/dest/sel/x/y.txt"},
      {"/srv/a/f.txt", false, "/srv/a/f.txt", -1, "/dest/f.txt"},
      {"/f.txt", false, "/f.txt", -1, "/dest/f.txt"},
      {"/srv/a/sel", true, "/srv/a/sel/x/y.txt", 0, "/dest/srv/a/sel/x/y.txt"},
      {"/srv/a/sel", true, "/srv/a/sel/x/y.txt", 2, "/dest/sel/x/y.txt"},
      {"/srv/a/sel/", true, "/srv/a/sel/x/y.txt", -1, "/dest/sel/x/y.txt"},
  };
  for (const TCase& lCase : cCases) {
    TOperationWorkItemSettings lSettings;
    lSettings.SetSource(ItemAt(lRoot, QString::fromUtf8(lCase.Selected), lCase.Folder));
    lSettings.FileOperationOptions =
        TFileOperationOptions::Create(QStringLiteral("/dest"), CopyOperation, {}, KeepExisting, lCase.Level);
    EXPECT_EQ(TFileOperation::CombinePath(ItemAt(lRoot, QString::fromUtf8(lCase.Item)), lSettings),
              QString::fromUtf8(lCase.Expected))
        << lCase.Selected << " " << lCase.Level;
  }
}

TEST(FileOperationPaths, ObjectsForPathsStandAlone)
{
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(QStringLiteral("/srv"));
  const Ref<IHierarchicalObject> lFolder =
      TFileOperation::CreateParentFolderObject(QStringLiteral("/elsewhere/d/f.txt"), lRoot);
  EXPECT_EQ(lFolder->GetFullPath(), QStringLiteral("/elsewhere/d"));
  EXPECT_TRUE(lFolder->IsFolder());
  const Ref<IHierarchicalObject> lFile = TFileOperation::CreateFileSystemObject(QStringLiteral("/x/out.zip"), nullptr);
  EXPECT_EQ(lFile->GetFullPath(), QStringLiteral("/x/out.zip"));
  EXPECT_FALSE(lFile->IsFolder());
  EXPECT_EQ(lFile->GetFormattedString(Own(vt_ProtocolPrefix)), QStringLiteral("file:"));
  const Ref<IHierarchicalObject> lAddress =
      TFileOperation::CreateObjectForPath(QStringLiteral("https://user:secret@host/dir/f"), nullptr, false);
  EXPECT_FALSE(lAddress->GetFullPath().contains(QStringLiteral("secret")));
}

TEST(FileOperationPaths, ExpansionKeepsEmptyFoldersAndDoesNotEnterLinks)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTop = lDir.path() + QStringLiteral("/sel");
  ASSERT_TRUE(QDir().mkpath(lTop + QStringLiteral("/sub/deeper/empty")));
  ASSERT_TRUE(QDir().mkpath(lTop + QStringLiteral("/empty")));
  ASSERT_TRUE(QDir().mkpath(lDir.path() + QStringLiteral("/outside")));
  for (const char* lName : {"/f1.txt", "/sub/f2.txt", "/sub/deeper/f3.txt"}) {
    QFile lFile(lTop + QString::fromUtf8(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("x");
  }
  {
    QFile lOutside(lDir.path() + QStringLiteral("/outside/never.txt"));
    ASSERT_TRUE(lOutside.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::symlink("../outside", (lTop + QStringLiteral("/linkdir")).toUtf8().constData()), 0);
  ASSERT_EQ(::symlink("f1.txt", (lTop + QStringLiteral("/linkfile")).toUtf8().constData()), 0);
  ASSERT_TRUE(QDir().mkpath(lDir.path() + QStringLiteral("/lonely")));

  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lDir.path());
  struct TCase
  {
    const char* Selected;
    bool Folder;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {"/sel",
       true,
       {QStringLiteral("sel/empty/"), QStringLiteral("sel/f1.txt"), QStringLiteral("sel/linkdir"),
        QStringLiteral("sel/linkfile"), QStringLiteral("sel/sub/deeper/empty/"),
        QStringLiteral("sel/sub/deeper/f3.txt"), QStringLiteral("sel/sub/f2.txt")}},
      // An empty folder selected expands to itself, a file to itself.
      {"/lonely", true, {QStringLiteral("lonely/")}},
      {"/sel/f1.txt", false, {QStringLiteral("sel/f1.txt")}},
  };
  for (const TCase& lCase : cCases) {
    const THierarchicalObjects lItems = TFileOperation::ExpandFolders(
        ItemAt(lRoot, lDir.path() + QString::fromUtf8(lCase.Selected), lCase.Folder), nullptr);
    EXPECT_EQ(RelativePaths(lItems, lDir.path()), lCase.Expected) << lCase.Selected;
  }
}

// The sources of an operation in path order (digits by value, letter case ignored), each
// once: an object inside a selected folder, or equal to one before it, goes; a name that
// only begins like a folder's stays.
TEST(FileOperationPaths, NestedAndRepeatedSourcesGoAndTheRestIsInPathOrder)
{
  const QString lBase = QStringLiteral("/srv/data");
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lBase);
  struct TCase
  {
    const char* Name;
    QStringList Selected; // relative to the base; a trailing "/" marks a folder
    QStringList Expected;
  };
  const QList<TCase> cCases{
      {"nothing", {}, {}},
      {"a folder with its own content",
       {QStringLiteral("a/b/2.txt"), QStringLiteral("a/"), QStringLiteral("a/1.txt"), QStringLiteral("a/b/")},
       {QStringLiteral("a")}},
      {"a source twice", {QStringLiteral("c.txt"), QStringLiteral("c.txt")}, {QStringLiteral("c.txt")}},
      {"names that begin like a folder",
       {QStringLiteral("ab.txt"), QStringLiteral("a/"), QStringLiteral("a b/x"), QStringLiteral("a/x")},
       {QStringLiteral("a b/x"), QStringLiteral("a"), QStringLiteral("ab.txt")}},
      {"digits by value and case ignored",
       {QStringLiteral("f10"), QStringLiteral("F2"), QStringLiteral("f1"), QStringLiteral("d10/"),
        QStringLiteral("d9/"), QStringLiteral("d10/x")},
       {QStringLiteral("d9"), QStringLiteral("d10"), QStringLiteral("f1"), QStringLiteral("F2"),
        QStringLiteral("f10")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    THierarchicalObjects lList;
    for (const QString& lSelected : lCase.Selected) {
      const bool lFolder = lSelected.endsWith(u'/');
      lList.append(ItemAt(lRoot, lBase + u'/' + (lFolder ? lSelected.chopped(1) : lSelected), lFolder));
    }
    TFileOperationWorkItem::RemoveNestedSources(lList, nullptr);
    QStringList lPaths;
    for (const Ref<IHierarchicalObject>& lObject : lList)
      lPaths.append(lObject->GetFullPath().mid(lBase.size() + 1));
    EXPECT_EQ(lPaths, lCase.Expected);
  }
}

// Many sources (as a search's found files are given) come in the order the subfolder
// comparer gives them one pair at a time, ties in the order of the selection: names that
// differ in numbers, in letter case only, in accents, in punctuation, and in folders of
// their own.
TEST(FileOperationPaths, ManySourcesComeInTheComparersOrder)
{
  const QString lBase = QStringLiteral("/srv/data");
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lBase);
  const QStringList cNames{QStringLiteral("f10.txt"),
                           QStringLiteral("f9.txt"),
                           QStringLiteral("f010.txt"),
                           QStringLiteral("F9.txt"),
                           QStringLiteral("f0009.txt"),
                           QStringLiteral("é.txt"),
                           QStringLiteral("e.txt"),
                           QStringLiteral("E.txt"),
                           QStringLiteral("z.txt"),
                           QStringLiteral("a b.txt"),
                           QStringLiteral("a-b.txt"),
                           QStringLiteral("ab.txt"),
                           QStringLiteral("Ä2.txt"),
                           QStringLiteral("a10.txt"),
                           QStringLiteral("_x.txt"),
                           QStringLiteral("ß.txt"),
                           QStringLiteral("f1 0.txt"),
                           QStringLiteral("f12345678901234567890.txt"),
                           QStringLiteral("f12345678901234567891.txt")};
  const QStringList cFolders{QStringLiteral("d10/"), QStringLiteral("d9/"), QStringLiteral("D9/s/"),
                             QStringLiteral("d09/"), QStringLiteral("")};
  THierarchicalObjects lList;
  for (const QString& lFolder : cFolders)
    for (const QString& lName : cNames)
      lList.append(ItemAt(lRoot, lBase + u'/' + lFolder + lName, false));
  ASSERT_GT(lList.size(), 64);
  THierarchicalObjects lExpected = lList;
  const Ref<TSubfolderComparer> lComparer = Make<TSubfolderComparer>(nullptr);
  std::stable_sort(lExpected.begin(), lExpected.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return lComparer->Compare(pLeft, pRight) < 0;
                   });
  TFileOperationWorkItem::RemoveNestedSources(lList, nullptr);
  QStringList lPaths, lExpectedPaths;
  for (const Ref<IHierarchicalObject>& lObject : lList)
    lPaths.append(lObject->GetFullPath());
  for (const Ref<IHierarchicalObject>& lObject : lExpected)
    lExpectedPaths.append(lObject->GetFullPath());
  EXPECT_EQ(lPaths, lExpectedPaths);
}

// The folders one walk opened by name serve the walks of other threads through the
// operation's shared table: each is checked at its path before it is held, so a folder
// moved away with a link put in its place is not taken from the table, and one let go
// from the table stays open for the walk that holds it.
TEST(FileOperationPaths, AFolderSharedBetweenWalksIsCheckedAtItsPathBeforeItIsHeld)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFolder = lDir.path() + QStringLiteral("/a");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  TFolderDescriptors lShared;
  TFileOperation::TWalkedFolder lFirst, lSecond;
  lFirst.ShareThrough(&lShared);
  lSecond.ShareThrough(&lShared);
  ASSERT_TRUE(lFirst.OpenNamedAsItIs(lFolder));
  ASSERT_TRUE(lSecond.OpenNamedAsItIs(lFolder));
  EXPECT_GE(lFirst.HeldFor(lFolder), 0);
  EXPECT_EQ(lSecond.HeldFor(lFolder), lFirst.HeldFor(lFolder)); // one open serves both

  // More folders than the table keeps: the first goes from it, still open where held.
  for (int lIndex = 0; lIndex < 300; ++lIndex) {
    const QString lOther = lDir.path() + QStringLiteral("/n") + QString::number(lIndex);
    ASSERT_TRUE(QDir().mkpath(lOther));
    TFileOperation::TWalkedFolder lWalk;
    lWalk.ShareThrough(&lShared);
    ASSERT_TRUE(lWalk.OpenNamedAsItIs(lOther));
  }
  EXPECT_EQ(lShared.Find(lFolder), nullptr);
  EXPECT_NE(::fcntl(lFirst.HeldFor(lFolder), F_GETFD), -1);

  // Moved away, a link in its place: no walk takes it, from the table or by name.
  TFileOperation::TWalkedFolder lThird;
  lThird.ShareThrough(&lShared);
  ASSERT_TRUE(lThird.OpenNamedAsItIs(lFolder));
  ASSERT_NE(lShared.Find(lFolder), nullptr);
  ASSERT_EQ(::rename(qPrintable(lFolder), qPrintable(lDir.path() + QStringLiteral("/moved"))), 0);
  ASSERT_EQ(::symlink("moved", qPrintable(lFolder)), 0);
  TFileOperation::TWalkedFolder lFourth;
  lFourth.ShareThrough(&lShared);
  EXPECT_FALSE(lFourth.OpenNamedAsItIs(lFolder));
  EXPECT_EQ(lFourth.HeldFor(lFolder), -1);
  EXPECT_FALSE(lThird.StillAt(lFolder));
}
