// The files a scan keeps for a run that exports every file: the fill of a folder's file
// nodes takes them instead of reading the folder again and makes the nodes a read makes;
// a refresh, a followed change, a rescanned branch and the next scan let them go, so that
// every fill after them sees the folders as they are; a scan of a run that asked for no
// files keeps none.
#include "model/Qiv.MetaData.Cache.h"
#include "scanning/Korvalin.Root.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "tests/core/ShellChangeNotifierTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;
using ScanTest::TScanRoot;

namespace {

// Whether scans keep their files, for one test.
class TKeepFilesOfScansScope
{
public:
  explicit TKeepFilesOfScansScope(bool pKeep) { TKeptFileLists::KeepFilesOfScans(pKeep); }
  ~TKeepFilesOfScansScope() { TKeptFileLists::KeepFilesOfScans(false); }
};

// A folder with a/x.bin (100 bytes), b/y.bin (50), z.txt (10), a name that is no valid
// UTF-8 and a link to z.txt, and a root over it.
struct TKeptFilesTree
{
  TNotifierTestFolder Folder;
  Ref<TScanRoot> Root;

  TKeptFilesTree()
  {
    ::mkdir(EncodeFileName(Folder / u"a"_s), 0755);
    ::mkdir(EncodeFileName(Folder / u"b"_s), 0755);
    WriteFile(Folder / u"a/x.bin"_s, QByteArray(100, 'x'));
    WriteFile(Folder / u"b/y.bin"_s, QByteArray(50, 'y'));
    WriteFile(Folder / u"z.txt"_s, QByteArray(10, 'z'));
    WriteFile(DecodeFileName(EncodeFileName(Folder.Path()) + "/bad\xff.dat"), QByteArray(3, 'b'));
    ::symlink("z.txt", EncodeFileName(Folder / u"link"_s).constData());
    Root = TScanRoot::Create(Folder.Path());
  }
  ~TKeptFilesTree() { Root->Dispose(); }
  Ref<IHierarchicalElement> Node(const QString& pRelative)
  {
    return pRelative.isEmpty() ? Root->GetRootFolder()
                               : Root->GetElementByPath(Folder / pRelative, false, {htFolder}, nullptr);
  }
  int64_t SizeOf(const QString& pRelative)
  {
    const Ref<IHierarchicalElement> lNode = Node(pRelative);
    return lNode ? lNode->GetPlainValue(Own(vt_Size)) : -1;
  }
  // The file nodes of a folder by name, filled on demand.
  QHash<QString, Ref<IHierarchicalElement>> FilesOf(const QString& pRelative)
  {
    QHash<QString, Ref<IHierarchicalElement>> lFiles;
    const Ref<IHierarchicalElement> lFolder = Node(pRelative);
    if (!lFolder)
      return lFiles;
    const TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFile}, nullptr);
    const Ref<IHierarchicalElementEnumerator> lChildren = lFolder->GetEnumeratorFiltered(lLevel)->GetValue();
    while (lChildren->MoveNext())
      if (lChildren->GetCurrent()->GetHierarchicalObjectType() == htFile)
        lFiles.insert(lChildren->GetCurrent()->GetObjectName(), lChildren->GetCurrent());
    return lFiles;
  }
  QStringList FileNamesOf(const QString& pRelative)
  {
    QStringList lNames = FilesOf(pRelative).keys();
    lNames.sort();
    return lNames;
  }
  size_t Kept() { return Root->KeptFiles().Count(); }
};

} // namespace

// The fill takes what the scan read: the nodes answer every column as the nodes of a fill
// that reads the folder (sizes, dates, attributes, owners, names that are no valid UTF-8,
// links), and a file removed after the scan, of which no one told the root, is still
// listed as the scan counted it.
TEST(RootKeptFiles, AFillTakesTheFilesTheScanKeptAndMakesTheNodesAReadMakes)
{
  // Answered on this thread, as an export reads them.
  TMetaDataCache::BeginNoAsync();
  const auto lAsync = qScopeGuard([] { TMetaDataCache::EndNoAsync(); });
  TKeptFilesTree lKept;
  {
    const TKeepFilesOfScansScope lKeep(true);
    ASSERT_TRUE(lKept.Root->ScanAndWait());
  }
  const Ref<TScanRoot> lRead = TScanRoot::Create(lKept.Folder.Path());
  const auto lDispose = qScopeGuard([&] { lRead->Dispose(); });
  ASSERT_TRUE(lRead->ScanAndWait());
  EXPECT_EQ(lRead->KeptFiles().Count(), 0u);
  // The root folder, a and b hold files.
  ASSERT_EQ(lKept.Kept(), 3u);

  const TViewType cColumns[] = {vt_Name,         vt_Size,       vt_Allocated,  vt_LastChange, vt_LastAccess,
                                vt_CreationDate, vt_Owner,      vt_OwnerSID,   vt_Attributes, vt_Extension,
                                vt_FullPath,     vt_LinkTarget, vt_Permissions};
  for (const QString& lFolder : {QString(), u"a"_s}) {
    const QHash<QString, Ref<IHierarchicalElement>> lFromKept = lKept.FilesOf(lFolder);
    const QHash<QString, Ref<IHierarchicalElement>> lFromRead = [&] {
      QHash<QString, Ref<IHierarchicalElement>> lFiles;
      const Ref<IHierarchicalElement> lNode =
          lFolder.isEmpty() ? lRead->GetRootFolder()
                            : lRead->GetElementByPath(lKept.Folder / lFolder, false, {htFolder}, nullptr);
      const TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_Size), 0, false, {htFolder, htFile}, nullptr);
      const Ref<IHierarchicalElementEnumerator> lChildren = lNode->GetEnumeratorFiltered(lLevel)->GetValue();
      while (lChildren->MoveNext())
        if (lChildren->GetCurrent()->GetHierarchicalObjectType() == htFile)
          lFiles.insert(lChildren->GetCurrent()->GetObjectName(), lChildren->GetCurrent());
      return lFiles;
    }();
    ASSERT_EQ(lFromKept.size(), lFromRead.size()) << qPrintable(lFolder);
    ASSERT_FALSE(lFromKept.isEmpty());
    for (auto lFile = lFromRead.cbegin(); lFile != lFromRead.cend(); ++lFile) {
      const Ref<IHierarchicalElement> lKeptNode = lFromKept.value(lFile.key());
      ASSERT_TRUE(lKeptNode) << qPrintable(lFile.key());
      for (TViewType lColumn : cColumns) {
        SCOPED_TRACE(qPrintable(lFile.key() + u' ' + QString::number(int(lColumn))));
        EXPECT_EQ(lKeptNode->GetFormattedString(Own(lColumn)), lFile.value()->GetFormattedString(Own(lColumn)));
        EXPECT_EQ(lKeptNode->GetPlainValue(Own(lColumn)), lFile.value()->GetPlainValue(Own(lColumn)));
      }
      EXPECT_EQ(lKeptNode->GetFolderState().Contains(fsContainsLongPaths),
                lFile.value()->GetFolderState().Contains(fsContainsLongPaths));
    }
  }
  EXPECT_EQ(lKept.Kept(), 1u); // b's, not filled yet

  ASSERT_EQ(::unlink(EncodeFileName(lKept.Folder / u"b/y.bin"_s)), 0);
  const QHash<QString, Ref<IHierarchicalElement>> lB = lKept.FilesOf(u"b"_s);
  ASSERT_EQ(lB.keys(), QStringList{u"y.bin"_s});
  EXPECT_EQ(lB.value(u"y.bin"_s)->GetPlainValue(Own(vt_Size)), 50);
  EXPECT_EQ(lKept.Kept(), 0u);
}

// After the scan b loses y.bin and gains v.bin, and a gains new.bin; then something tells
// the root of a change (to a, not to b): from then on b's fill reads b again.
TEST(RootKeptFiles, ARefreshAFollowedChangeARescanAndTheNextScanLetTheKeptFilesGo)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TKeptFilesTree&)> Change;
  } const cCases[] = {
      {"a refresh of another folder",
       [](TKeptFilesTree& pTree) {
         std::thread([&] { pTree.Root->RefreshPath(pTree.Folder / u"a"_s, tvoChanged, htFolder); }).join();
       }},
      {"a followed change in another folder",
       [](TKeptFilesTree& pTree) { pTree.Root->PathChanged(neFileCreate, pTree.Folder / u"a/new.bin"_s, QString()); }},
      {"a rescan of another branch",
       [](TKeptFilesTree& pTree) { pTree.Root->RefreshElement(pTree.Node(u"a"_s), true); }},
      {"the next scan",
       [](TKeptFilesTree& pTree) {
         const TKeepFilesOfScansScope lStill(true);
         ASSERT_TRUE(pTree.Root->ScanAndWait());
       }},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TKeptFilesTree lTree;
    {
      const TKeepFilesOfScansScope lKeep(true);
      ASSERT_TRUE(lTree.Root->ScanAndWait());
    }
    ASSERT_EQ(lTree.Kept(), 3u);
    ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"b/y.bin"_s)), 0);
    ASSERT_TRUE(WriteFile(lTree.Folder / u"b/v.bin"_s, QByteArray(70, 'v')));
    ASSERT_TRUE(WriteFile(lTree.Folder / u"a/new.bin"_s, QByteArray(5, 'n')));

    lCase.Change(lTree);
    EXPECT_TRUE(RunEventsUntil([&] { return lTree.SizeOf(u"a"_s) == 105; }));
    EXPECT_EQ(lTree.FileNamesOf(u"b"_s), QStringList{u"v.bin"_s});
    EXPECT_EQ(lTree.FileNamesOf(u"a"_s), (QStringList{u"new.bin"_s, u"x.bin"_s}));
  }
}

// The drive watcher tells of every change of the drive's free space, whoever wrote where:
// the kept files stay, and the fill still takes them; a change of an item lets them go.
TEST(RootKeptFiles, AChangeOfTheDrivesFreeSpaceKeepsTheKeptFiles)
{
  TKeptFilesTree lTree;
  {
    const TKeepFilesOfScansScope lKeep(true);
    ASSERT_TRUE(lTree.Root->ScanAndWait());
  }
  ASSERT_EQ(lTree.Kept(), 3u);
  lTree.Root->PathChanged(neDriveSpaceChange, u"/"_s, QString());
  lTree.Root->PathChanged(neDriveSpaceChange, lTree.Folder.Path(), QString());
  EXPECT_EQ(lTree.Kept(), 3u);
  EXPECT_TRUE(lTree.Root->KeptFiles().IsKeeping());
  // b/y.bin is gone from the disk but not from the scan's picture, which the fill takes.
  ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"b/y.bin"_s)), 0);
  EXPECT_EQ(lTree.FileNamesOf(u"b"_s), QStringList{u"y.bin"_s});
  EXPECT_EQ(lTree.Kept(), 2u);
  lTree.Root->PathChanged(neFileChange, lTree.Folder / u"a/x.bin"_s, QString());
  EXPECT_EQ(lTree.Kept(), 0u);
  EXPECT_FALSE(lTree.Root->KeptFiles().IsKeeping());
}

// A run that asked for no files: its scan keeps nothing, and each fill reads its folder.
TEST(RootKeptFiles, AScanOfARunWithoutFileExportsKeepsNothing)
{
  TKeptFilesTree lTree;
  ASSERT_FALSE(TKeptFileLists::KeepsFilesOfScans());
  ASSERT_TRUE(lTree.Root->ScanAndWait());
  EXPECT_EQ(lTree.Kept(), 0u);
  EXPECT_FALSE(lTree.Root->KeptFiles().IsKeeping());
  ASSERT_EQ(::unlink(EncodeFileName(lTree.Folder / u"b/y.bin"_s)), 0);
  EXPECT_TRUE(lTree.FileNamesOf(u"b"_s).isEmpty());
}
