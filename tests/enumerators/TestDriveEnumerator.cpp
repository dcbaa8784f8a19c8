// The drives folder over the real mount table: which volumes it lists, the filter by drive
// type, the columns of an item and the enumerator a drive leads into.
#include "core/base/Qiv.FileAttributes.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "enumerators/Qiv.Enumerators.Drive.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "platform/Platform.Volumes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The folder enumerators in the program's factory, once per process, as the program's
// start-up registers them.
void RegisterFolderEnumerators()
{
  // Two tests below call this. The flag makes the second call do nothing, so the tests can run in
  // any order, or alone, without registering a class twice.
  static std::once_flag sOnce;
  std::call_once(sOnce, [] {
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
    TDriveEnumerator::Register();
  });
}

// Reads from the current position to the end of the pass, so the list is complete only for an
// enumerator that stands before its first item. The last, failing Next puts a drive enumerator
// back there, which is why a second call can list the same names again.
QStringList ListNames(IHierarchicalEnumerator& pEnumerator)
{
  QStringList lNames;
  while (pEnumerator.Next())
    lNames.append(pEnumerator.GetObjectName());
  return lNames;
}

// The mount points the drives folder is expected to list for a filter, counted
// independently from the mount table.
QStringList ExpectedDrives(TDriveTypes pFilter)
{
  QStringList lResult;
  for (const TMountEntry& lMount : ListDrives()) {
    // The drive type is asked for a path that ends with a delimiter: "/home" becomes "/home/",
    // while "/" stays as it is and does not become "//". The list itself keeps the mount point
    // unchanged.
    const QString lPath = lMount.MountPoint.endsWith(u'/') ? lMount.MountPoint : lMount.MountPoint + u'/';
    const TDriveType lType = GetVolumeDriveType(lPath);
    // An empty filter lets every type through except dtNoRootDir, which is dropped even when the
    // filter names it.
    if (lType != dtNoRootDir && (pFilter.IsEmpty() || pFilter.Contains(lType)))
      lResult.append(lMount.MountPoint);
  }
  return lResult;
}

TEST(DriveEnumeratorTest, ListsTheMountedVolumesByFilter)
{
  // The type of the root volume depends on the machine, so it is read at run time and put into the
  // filters instead of a fixed type.
  const TDriveType lRootType = GetVolumeDriveType(QStringLiteral("/"));
  const struct
  {
    const char* Name;
    TDriveTypes Filter;
    bool ListsRoot;
  } cCases[] = {
      {"no filter", {}, true},
      {"the root's type", {lRootType}, true},
      {"the root's type among others", {dtRemote, lRootType, dtCdRom}, true},
      // Drives without a root folder are never listed, so this filter matches nothing.
      {"no root folder only", {dtNoRootDir}, false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TDriveEnumerator lEnumerator(lCase.Filter);
    const QStringList lNames = ListNames(lEnumerator);
    // The lists are compared with their order, so the enumerator must keep the order of
    // ListDrives().
    EXPECT_EQ(lNames, ExpectedDrives(lCase.Filter));
    EXPECT_EQ(lNames.contains(QStringLiteral("/")), lCase.ListsRoot);
    // removeDuplicates changes the list, so it works on a copy. It returns how many names it
    // removed, and 0 means that no volume is listed twice.
    EXPECT_EQ(QStringList(lNames).removeDuplicates(), 0);
    // The expected names come from ListDrives() and would share its mistakes. This check looks
    // each name up in the table from ReadMountTable() instead.
    for (const QString& lName : lNames)
      EXPECT_FALSE(IsPseudoFileSystemType(FindMountForPath(ReadMountTable(), lName)->FileSystemType))
          << lName.toStdString();
  }
  EXPECT_TRUE(ListNames(*Make<TDriveEnumerator>(TDriveTypes{dtNoRootDir})).isEmpty());
}

TEST(DriveEnumeratorTest, TheItemOfTheRootVolume)
{
  TDriveEnumerator lEnumerator;
  EXPECT_EQ(lEnumerator.GetObjectName(), QString()) << "no drive before the first Next";
  EXPECT_EQ(lEnumerator.GetChildHierarchicalEnumerator(), nullptr);
  bool lFound = false;
  // The flag is tested before Next, so the loop stops with the enumerator still on the root
  // volume. Its place in the list is not assumed.
  while (!lFound && lEnumerator.Next())
    lFound = lEnumerator.GetObjectName() == QStringLiteral("/");
  ASSERT_TRUE(lFound);
  EXPECT_EQ(lEnumerator.GetFullPath(), QStringLiteral("/"));
  // The drives folder has no path of its own, so the enumerated path is empty even while the item
  // has a full path.
  EXPECT_EQ(lEnumerator.GetEnumeratedPath(), QString());
  EXPECT_EQ(lEnumerator.GetAttributes(), TAttributes(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(lEnumerator.IsFolder());
  EXPECT_EQ(lEnumerator.GetFormattedString(TViewTypeHelper::ToMetaData(vt_Name)), QStringLiteral("/"));
  EXPECT_EQ(lEnumerator.GetFormattedString(TShellColumnId(RootColumnsFormatId, 53)),
            TVolumeInformationCache::GetDriveInformation(QStringLiteral("/"))->VolumeName());
  EXPECT_EQ(lEnumerator.GetProtocolPrefix(), QStringLiteral("file:"));
}

TEST(DriveEnumeratorTest, OtherVolumesEndWithADelimiter)
{
  TDriveEnumerator lEnumerator;
  while (lEnumerator.Next()) {
    const QString lName = lEnumerator.GetObjectName();
    // The root is skipped because its name is already the delimiter: the rule below would expect
    // "//" for it.
    if (lName == QStringLiteral("/"))
      continue;
    EXPECT_FALSE(lName.endsWith(u'/')) << lName.toStdString();
    EXPECT_EQ(lEnumerator.GetFullPath(), lName + u'/');
  }
}

TEST(DriveEnumeratorTest, APassEndsBeforeTheFirstDriveAgain)
{
  // A flag other than the default is given, so the check after the pass can tell kept flags from
  // reset ones.
  TDriveEnumerator lEnumerator(THierarchicalEnumeratorOptions::Create({heoNoCaching}));
  const QStringList lFirst = ListNames(lEnumerator);
  ASSERT_FALSE(lFirst.isEmpty());
  EXPECT_EQ(lEnumerator.GetObjectName(), QString());
  EXPECT_EQ(lEnumerator.GetFlags(), THierarchicalEnumeratorFlags({heoNoCaching})) << "flags kept";
  EXPECT_EQ(ListNames(lEnumerator), lFirst);
  // Moves onto a drive first, so the Reset below is tested in the middle of a pass and not only at
  // its end.
  ASSERT_TRUE(lEnumerator.Next());
  lEnumerator.Reset({heoDefault});
  EXPECT_EQ(lEnumerator.GetObjectName(), QString());
  EXPECT_EQ(ListNames(lEnumerator), lFirst);
}

TEST(DriveEnumeratorTest, TheFactoryGivesTheDrivesFolderForItsName)
{
  RegisterFolderEnumerators();
  const struct
  {
    const char* Path;
    bool IsDrives;
  } cCases[] = {
      {"This PC", true},   {"this pc", true},       {"THIS PC", true},
      {"This PC/", false}, {"This PC/home", false}, {"This", false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    QString lPath = QString::fromUtf8(lCase.Path);
    // The name must match as a whole, but in any case: "this pc" gives an enumerator, while "This"
    // and "This PC/" give null.
    const Ref<IHierarchicalEnumerator> lOwn = TDriveEnumerator::CreateForPath(lPath, {});
    EXPECT_EQ(lOwn != nullptr, lCase.IsDrives);
    if (lCase.IsDrives) {
      // The factory gets a new string, so its answer does not depend on what the call above leaves
      // in lPath.
      const Ref<IHierarchicalEnumerator> lEnumerator =
          THierarchicalEnumeratorFactory::CreateForPath(QString::fromUtf8(lCase.Path), {});
      // A dynamic_cast of null gives null, so this also fails when the factory returns nothing.
      EXPECT_NE(dynamic_cast<TDriveEnumerator*>(lEnumerator.get()), nullptr);
    }
  }
  // A folder path is the folder enumerators' (they are asked first).
  const Ref<IHierarchicalEnumerator> lRoot = THierarchicalEnumeratorFactory::CreateForPath(QStringLiteral("/"), {});
  EXPECT_EQ(dynamic_cast<TDriveEnumerator*>(lRoot.get()), nullptr);
}

TEST(DriveEnumeratorTest, TheRootVolumeLeadsIntoTheNativeEnumerator)
{
  RegisterFolderEnumerators();
  // Held by a Ref, unlike the stack objects above, because a child is requested here and children
  // can hold a counted reference to their root enumerator.
  const Ref<TDriveEnumerator> lEnumerator = Make<TDriveEnumerator>(THierarchicalEnumeratorOptions::Empty());
  bool lFound = false;
  while (!lFound && lEnumerator->Next())
    lFound = lEnumerator->GetObjectName() == QStringLiteral("/");
  ASSERT_TRUE(lFound);
  const Ref<IHierarchicalEnumerator> lChild = lEnumerator->GetChildHierarchicalEnumerator();
  ASSERT_TRUE(lChild);
  const auto* lNative = dynamic_cast<TNTApiEnumerator*>(lChild.get());
  ASSERT_NE(lNative, nullptr);
  EXPECT_EQ(lNative->GetEnumeratedPath(), QStringLiteral("/"));
  EXPECT_TRUE(lChild->Next()) << "the root folder is never empty";
}

} // namespace
