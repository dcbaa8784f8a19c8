// The folder tree's Computer node when a drive is mounted or unmounted anywhere on the
// machine: the drives still there keep what is listed, open and selected below them; a new
// drive is added at its place; a drive that goes with the current node on it leaves
// Computer current.
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QPersistentModelIndex>

namespace {

class ShellTreeDrivesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    for (const char* lFolder : {"one/deep/inner", "one/deep/other", "two/x", "three/y"})
      MakeFolder(fTemp.filePath(QLatin1String(lFolder)));
    fMounted = {Drive("one"), Drive("two")};
    fTree = std::make_unique<TQivShellTree>();
    fTester = std::make_unique<QAbstractItemModelTester>(fTree->ShellModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fTree->ShellModel()->SetDriveSource([this] {
      QList<TMountEntry> lDrives;
      for (const QString& lPath : fMounted) {
        TMountEntry lDrive;
        lDrive.MountPoint = lPath;
        lDrives.append(lDrive);
      }
      return lDrives;
    });
    fTree->SetRoots(
        {{QStringLiteral("Computer"), TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false), SF_DRIVES}});
    fTree->resize(300, 400);
    fTree->show();
  }
  void TearDown() override
  {
    fTester.reset();
    fTree.reset();
  }

  QString Drive(const char* pName) const { return fTemp.filePath(QLatin1String(pName)); }
  TQivShellTreeModel& Model() { return *fTree->ShellModel(); }
  QModelIndex Computer() { return Model().index(0, 0); }

  QTemporaryDir fTemp;
  QStringList fMounted;
  std::unique_ptr<TQivShellTree> fTree;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(ShellTreeDrivesTest, AnotherDriveComingOrGoingLeavesTheOpenFolderOpenAndSelected)
{
  const QString lInnerPath = Drive("one") + QStringLiteral("/deep/inner");
  ASSERT_TRUE(fTree->GotoFolder(lInnerPath));
  const QPersistentModelIndex lInner = fTree->currentIndex();
  const QPersistentModelIndex lDeep = lInner.parent();
  const QPersistentModelIndex lOne = lDeep.parent();
  ASSERT_EQ(lOne.parent(), Computer());
  fTree->expand(lInner);
  ASSERT_TRUE(Model().NodeOf(lInner)->Listed);

  struct TStep
  {
    const char* Name;
    TNotificationEvent Event;
    const char* Drive;
    bool Mounted;
    QStringList Drives;
  };
  for (const TStep& lStep :
       {TStep{"three mounted", neDriveAdd, "three", true, {Drive("one"), Drive("three"), Drive("two")}},
        TStep{"two unmounted", neDriveRemove, "two", false, {Drive("one"), Drive("three")}},
        TStep{"one mounted again over itself", neDriveAdd, "one", true, {Drive("one"), Drive("three")}}}) {
    SCOPED_TRACE(lStep.Name);
    if (lStep.Mounted && !fMounted.contains(Drive(lStep.Drive)))
      fMounted.append(Drive(lStep.Drive));
    if (!lStep.Mounted)
      fMounted.removeAll(Drive(lStep.Drive));
    fTree->HandleChange(lStep.Event, Drive(lStep.Drive), QString());
    EXPECT_EQ(Captions(Model(), Computer()), lStep.Drives);
    ASSERT_TRUE(lInner.isValid());
    EXPECT_EQ(fTree->currentIndex(), QModelIndex(lInner));
    EXPECT_EQ(fTree->SelectedFolder(), lInnerPath);
    EXPECT_TRUE(fTree->isExpanded(lOne));
    EXPECT_TRUE(fTree->isExpanded(lDeep));
    EXPECT_TRUE(fTree->isExpanded(lInner));
    EXPECT_EQ(Captions(Model(), lDeep), (QStringList{QStringLiteral("inner"), QStringLiteral("other")}));
  }
  // A new drive is listed like the others when it is opened.
  const QModelIndex lThree = ChildNamed(Model(), Computer(), Drive("three"));
  Model().FillNow(Model().NodeOf(lThree));
  EXPECT_EQ(Captions(Model(), lThree), QStringList{QStringLiteral("y")});
}

TEST_F(ShellTreeDrivesTest, TheDriveOfTheSelectionGoingLeavesComputerSelected)
{
  QStringList lAnnounced;
  fTree->OnSelectionChanged = [&](QObject*, const Ref<IItemIdList>& pItem) {
    lAnnounced.append(pItem ? pItem->Path() : QStringLiteral("nil"));
  };
  ASSERT_TRUE(fTree->GotoFolder(Drive("one") + QStringLiteral("/deep/inner")));
  const QPersistentModelIndex lTwo = ChildNamed(Model(), Computer(), Drive("two"));
  fTree->expand(lTwo);
  lAnnounced.clear();
  fMounted.removeAll(Drive("one"));
  fTree->HandleChange(neDriveRemove, Drive("one"), QString());
  EXPECT_EQ(Captions(Model(), Computer()), QStringList{Drive("two")});
  EXPECT_EQ(fTree->currentIndex(), Computer());
  EXPECT_EQ(fTree->SelectedFolder(), QString());
  EXPECT_TRUE(fTree->isExpanded(lTwo)); // the other drive stays open
  QCoreApplication::processEvents();
  // Computer is announced; no other drive was current on the way.
  EXPECT_FALSE(lAnnounced.contains(Drive("two")));
  // Every drive gone, then one back: Computer stays current, and lists it.
  fMounted.clear();
  fTree->HandleChange(neDriveRemove, Drive("two"), QString());
  EXPECT_EQ(Model().rowCount(Computer()), 0);
  fMounted = {Drive("three")};
  fTree->HandleChange(neDriveAdd, Drive("three"), QString());
  EXPECT_EQ(Captions(Model(), Computer()), QStringList{Drive("three")});
  EXPECT_EQ(fTree->currentIndex(), Computer());
}

} // namespace
