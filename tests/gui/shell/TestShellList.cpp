// The folder list offscreen: its own model under the model tester (fatal) while it fills and
// while it watches; entries created, renamed and deleted by another process reach the rows;
// in-place rename through the model and the renames it refuses, the editor's selection of
// the name part and its reopening after a refused name; check boxes through a
// selection list; the parent-folder row first in both directions; Computer with the
// mounted file systems as rows.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/shell/Qiv.Shell.Controls.DragScroll.h"
#include "gui/shell/Qiv.Shell.Controls.ItemColors.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "gui/shell/QivControls.FileList.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/ShellLink.h"
#include "tests/gui/shell/ShellListTestSupport.h"

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TEST(ShellList, FillsFoldersFirstWithParentRowFirstInBothDirections)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"b10.txt"_s), "0123456789");
  MakeFile(lDir.filePath(u"b9.txt"_s), "012");
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"zeta"_s));
  MakeFile(lDir.filePath(u".hidden"_s));
  TFilledList lList(lDir.path(), true);
  // Names sort logically (9 before 10), folders before files, the parent row first.
  EXPECT_EQ(lList.Captions(), QStringList({u" .. "_s, u"zeta"_s, u".hidden"_s, u"b9.txt"_s, u"b10.txt"_s}));
  EXPECT_EQ(lList.List.GetItemSelectionState(0), ssDisabled);
  lList.List.Model()->sort(0, Qt::DescendingOrder);
  EXPECT_EQ(lList.Captions(), QStringList({u" .. "_s, u"b10.txt"_s, u"b9.txt"_s, u".hidden"_s, u"zeta"_s}));
  // By size: the values arrived from the work items.
  const int lSize = lList.List.Model()->ColumnOf(TShellColumns::Size());
  ASSERT_GE(lSize, 0);
  lList.List.Model()->sort(lSize, Qt::AscendingOrder);
  EXPECT_EQ(lList.Captions(), QStringList({u" .. "_s, u"zeta"_s, u".hidden"_s, u"b9.txt"_s, u"b10.txt"_s}));
  EXPECT_EQ(lList.List.Model()->Item(lList.Row("b10.txt")).StatSize, 10);
  // Hidden entries go when they are not to be shown.
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SetShowHidden(false);
  ASSERT_TRUE(lFilled.wait(cListGuardMs));
  EXPECT_EQ(lList.Row(".hidden"), -1);
  EXPECT_EQ(lList.List.accessibleName(), QStringLiteral("Folder contents"));
}

TEST(ShellList, ComputerListsTheMountedFileSystemsAsRows)
{
  TFilledList lList;
  EXPECT_EQ(lList.List.SpecialFolder(), SF_DRIVES) << "a list without folder is at its default";
  QSet<QString> lDrives;
  for (const TMountEntry& lDrive : ListDrives())
    lDrives.insert(lDrive.MountPoint);
  if (lDrives.isEmpty())
    GTEST_SKIP() << "this machine lists no drives";
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SetSpecialFolder(SF_DRIVES);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
  EXPECT_EQ(lList.List.SpecialFolder(), SF_DRIVES);
  EXPECT_TRUE(lList.List.Path().isEmpty());
  // A row per drive, named and found by its mount point, a folder.
  QSet<QString> lRows;
  for (int lRow = 0; lRow < lList.List.Model()->Count(); ++lRow) {
    const TQivShellListItem& lItem = lList.List.Model()->Item(lRow);
    lRows.insert(lItem.Path());
    EXPECT_EQ(lItem.Caption(), lItem.Path());
    EXPECT_TRUE(lItem.IsFolder) << qPrintable(lItem.Path());
  }
  // Other programs (the other tests among them) may mount or unmount meanwhile: the rows are
  // the mount table as it was before the list read it or as it is after.
  QSet<QString> lDrivesAfter;
  for (const TMountEntry& lDrive : ListDrives())
    lDrivesAfter.insert(lDrive.MountPoint);
  EXPECT_TRUE(lRows == lDrives || lRows == lDrivesAfter)
      << qPrintable(QStringList(lRows.begin(), lRows.end()).join(u' '));

  // A drive is opened, not deleted, cut or renamed.
  const QString lFirst = lDrives.contains(u"/"_s) ? u"/"_s : *lDrives.begin();
  const int lRow = lList.List.Model()->RowOfName(EncodeFileName(lFirst));
  ASSERT_GE(lRow, 0);
  lList.List.selectionModel()->setCurrentIndex(lList.List.Model()->index(lRow, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (const TShellAction lAction : {saDelete, saDeleteNoUndo, saCut, saRename}) {
    EXPECT_FALSE(lList.List.InvokeCommandOnSelected(TShellCommand(lAction))) << int(lAction);
  }
  QTest::keyClick(&lList.List, Qt::Key_F2);
  EXPECT_FALSE(lList.List.IsEditing());
  EXPECT_TRUE(QFileInfo::exists(lFirst));
  ASSERT_TRUE(lList.List.InvokeCommandOnSelected(TShellCommand(saDefault)));
  EXPECT_EQ(lList.List.Path(), lFirst);
  EXPECT_NE(lList.List.SpecialFolder(), SF_DRIVES);

  // The kinds that name no special folder change nothing.
  for (const TQivShellFolder lIgnored : {SF_FILESYSTEMFOLDER, SF_UNKNOWN, SF_INVALID}) {
    lList.List.SetSpecialFolder(lIgnored);
    EXPECT_EQ(lList.List.Path(), lFirst);
  }
}

TEST(ShellList, ComputerFollowsTheDrivesWhenReadAgain)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lStays = lDir.filePath(u"stays"_s);
  const QString lGoes = lDir.filePath(u"goes"_s);
  ASSERT_TRUE(QDir().mkpath(lStays));
  ASSERT_TRUE(QDir().mkpath(lGoes));
  TFakeMounts lDrives({lStays, lGoes});
  TFilledList lList;
  lDrives.ServeTo(lList.List);
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SetSpecialFolder(SF_DRIVES);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
  QStringList lCaptions = lList.Captions();
  lCaptions.sort();
  EXPECT_EQ(lCaptions, QStringList({lGoes, lStays}));

  // Unmounted: its mount point is still a folder, but it is no drive any more.
  lDrives.Unmount(lGoes);
  QSignalSpy lRemoved(&lList.List, &TQivShellList::ItemRemoved);
  lList.List.SmartRefresh();
  ASSERT_TRUE(lRemoved.count() > 0 || lRemoved.wait(cListGuardMs));
  EXPECT_EQ(lList.Captions(), QStringList{lStays});
  EXPECT_TRUE(QFileInfo(lGoes).isDir());
}

// Computer hears of mounts from the mount table: a drive that comes gets its row, one that
// goes loses it at once.
TEST(ShellList, ComputerAddsAndRemovesTheRowsOfMountsAsTheyComeAndGo)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lStays = lDir.filePath(u"stays"_s);
  const QString lComes = lDir.filePath(u"comes"_s);
  ASSERT_TRUE(QDir().mkpath(lStays));
  ASSERT_TRUE(QDir().mkpath(lComes));
  TFakeMounts lDrives({lStays});
  TFilledList lList(lDir.path());
  lDrives.ServeTo(lList.List);
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SetSpecialFolder(SF_DRIVES);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
  EXPECT_EQ(lList.Captions(), QStringList{lStays});
  EXPECT_TRUE(lList.List.Notifier().IsRegistered(QString()));

  lDrives.Mount(lComes);
  QSignalSpy lAdded(&lList.List, &TQivShellList::ItemAdded);
  lList.List.ShellNotification(neDriveAdd, lComes, QString());
  ASSERT_TRUE(lAdded.count() > 0 || lAdded.wait(cListGuardMs));
  EXPECT_EQ(lAdded.first().at(0).toByteArray(), EncodeFileName(lComes));
  QStringList lCaptions = lList.Captions();
  lCaptions.sort();
  EXPECT_EQ(lCaptions, QStringList({lComes, lStays}));

  // The unmount takes the row away without reading the mount table again.
  QSignalSpy lRemoved(&lList.List, &TQivShellList::ItemRemoved);
  lList.List.ShellNotification(neDriveRemove, lComes + u'/', QString());
  ASSERT_EQ(lRemoved.count(), 1);
  EXPECT_EQ(lRemoved.first().at(0).toByteArray(), EncodeFileName(lComes));
  EXPECT_EQ(lList.Captions(), QStringList{lStays});
}

// Computer's rows have the drives' columns: the type of storage by the kind of mount, total
// size and free space as the drive answers them, the file system once its column is shown.
TEST(ShellList, ComputerShowsTheDrivesColumnsWithTheirSpaceAndTypeOfStorage)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  struct TCase
  {
    const char* Name;
    QString FileSystem;
    int64_t Total;
    int64_t Free;
    QString Type;
  };
  const TCase lCases[] = {
      {"disk", u"ext4"_s, 500 * cDriveGiB, 120 * cDriveGiB, u"Local Disk"_s},
      {"share", u"nfs4"_s, 2048 * cDriveGiB, 1 * cDriveGiB, u"Network Drive"_s},
      {"dvd", u"iso9660"_s, 4700 * cDriveMiB, 0, u"Optical Drive"_s},
      {"ram", u"tmpfs"_s, 8 * cDriveGiB, 8 * cDriveGiB - 4096, u"RAM Disk"_s},
      {"cloud", u"fuse.rclone"_s, 1024 * cDriveGiB, 1000 * cDriveGiB, u"Cloud Storage"_s},
  };
  TFakeMounts lDrives{QStringList()};
  for (const TCase& lCase : lCases) {
    const QString lPoint = lDir.filePath(QString::fromLatin1(lCase.Name));
    ASSERT_TRUE(QDir().mkpath(lPoint));
    lDrives.Mount(lPoint, lCase.FileSystem);
    lDrives.SetSpace(lPoint, lCase.Total, lCase.Free);
  }
  TFilledList lList;
  lDrives.ServeTo(lList.List);
  lList.List.SetSpecialFolder(SF_DRIVES);
  ASSERT_TRUE(WaitUntilEveryRowIsFilled(lList.List));
  ASSERT_EQ(lList.List.Model()->Count(), int(std::size(lCases)));

  // The drives' columns by their titles; the file system hidden until asked for.
  const TQivBaseShellListModel& lModel = *lList.List.Model();
  QStringList lTitles;
  for (int i = 0; i < lModel.columnCount(); ++i)
    lTitles.push_back(lModel.headerData(i, Qt::Horizontal).toString());
  EXPECT_EQ(lTitles, QStringList({u"Name"_s, u"Type"_s, u"Total size"_s, u"Free space"_s}));
  EXPECT_EQ(lModel.ColumnOf(TShellColumns::FileSystem()), -1);

  const TSizeFormat lFormat = TSizeFormat::Default();
  for (const TCase& lCase : lCases) {
    const QString lPoint = lDir.filePath(QString::fromLatin1(lCase.Name));
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(DriveRowText(lList.List, lPoint, TShellColumns::StorageType()), lCase.Type);
    EXPECT_EQ(DriveRowValue(lList.List, lPoint, TShellColumns::FullCapacity()).toLongLong(), lCase.Total);
    EXPECT_EQ(DriveRowValue(lList.List, lPoint, TShellColumns::FreeSize()).toLongLong(), lCase.Free);
    EXPECT_EQ(DriveRowText(lList.List, lPoint, TShellColumns::FullCapacity()), lFormat.Format(lCase.Total));
    EXPECT_EQ(DriveRowText(lList.List, lPoint, TShellColumns::FreeSize()), lFormat.Format(lCase.Free));
  }

  // The file system column shown: every drive's comes with its row's values again.
  lList.List.SetColumnVisibility(TShellColumns::FileSystem(), true);
  ASSERT_GE(lModel.ColumnOf(TShellColumns::FileSystem()), 0);
  ASSERT_TRUE(WaitUntilEveryRowIsFilled(lList.List));
  for (const TCase& lCase : lCases) {
    const QString lPoint = lDir.filePath(QString::fromLatin1(lCase.Name));
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(DriveRowText(lList.List, lPoint, TShellColumns::FileSystem()), lCase.FileSystem);
    EXPECT_EQ(DriveRowValue(lList.List, lPoint, TShellColumns::FullCapacity()).toLongLong(), lCase.Total);
  }
}

// The sizes sort by their bytes, not by their texts ("900 MB" after "2 GB" by text).
TEST(ShellList, ComputerSortsTheDrivesBySizeInBytes)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lSmall = lDir.filePath(u"small"_s);
  const QString lMiddle = lDir.filePath(u"middle"_s);
  const QString lLarge = lDir.filePath(u"large"_s);
  TFakeMounts lDrives{QStringList()};
  for (const QString& lPoint : {lSmall, lMiddle, lLarge}) {
    ASSERT_TRUE(QDir().mkpath(lPoint));
    lDrives.Mount(lPoint);
  }
  lDrives.SetSpace(lSmall, 900 * cDriveMiB, 800 * cDriveMiB);
  lDrives.SetSpace(lMiddle, 2 * cDriveGiB, 10 * cDriveMiB);
  lDrives.SetSpace(lLarge, 1536 * cDriveGiB, 2 * cDriveGiB);
  TFilledList lList;
  lDrives.ServeTo(lList.List);
  lList.List.SetSpecialFolder(SF_DRIVES);
  ASSERT_TRUE(WaitUntilEveryRowIsFilled(lList.List));
  struct TCase
  {
    TShellColumnId Column;
    Qt::SortOrder Order;
    QStringList Rows;
  };
  const TCase lCases[] = {
      {TShellColumns::FullCapacity(), Qt::AscendingOrder, {lSmall, lMiddle, lLarge}},
      {TShellColumns::FullCapacity(), Qt::DescendingOrder, {lLarge, lMiddle, lSmall}},
      {TShellColumns::FreeSize(), Qt::AscendingOrder, {lMiddle, lSmall, lLarge}},
      {TShellColumns::FreeSize(), Qt::DescendingOrder, {lLarge, lSmall, lMiddle}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(qPrintable(lCase.Column.DisplayName() + u' ' + QString::number(int(lCase.Order))));
    const int lColumn = lList.List.Model()->ColumnOf(lCase.Column);
    ASSERT_GE(lColumn, 0);
    lList.List.Model()->sort(lColumn, lCase.Order);
    EXPECT_EQ(lList.Captions(), lCase.Rows);
  }
}

// A drive that does not answer keeps its row, with its type of storage but without space:
// the list counts it filled once the time limit passed, reads the other drives again and
// starts no second reading of it; its values arrive when it answers.
TEST(ShellList, AComputerDriveThatDoesNotAnswerShowsItsRowWithoutValues)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lGood = lDir.filePath(u"good"_s);
  const QString lHung = lDir.filePath(u"hung"_s);
  ASSERT_TRUE(QDir().mkpath(lGood));
  ASSERT_TRUE(QDir().mkpath(lHung));
  TFakeMounts lDrives({lGood});
  lDrives.Mount(lHung, u"nfs4"_s);
  lDrives.SetSpace(lGood, 100 * cDriveGiB, 40 * cDriveGiB);
  lDrives.SetSpace(lHung, 300 * cDriveGiB, 30 * cDriveGiB);
  lDrives.Hang(lHung);
  TFilledList lList;
  lDrives.ServeTo(lList.List);
  lList.List.SpaceTimeLimit = 50; // the time limit is the list's timer: no test waits on it
  lList.List.SetSpecialFolder(SF_DRIVES);
  const auto lGoodFilled = [&] {
    return !lList.List.IsFilling() && DriveRowValue(lList.List, lGood, TShellColumns::FullCapacity()).isValid();
  };
  ASSERT_TRUE(WaitUntilFilled(lList.List, lGoodFilled));
  EXPECT_EQ(lDrives.Readings(lHung), 1);
  EXPECT_EQ(lList.Captions().size(), 2);
  EXPECT_EQ(DriveRowText(lList.List, lHung, TShellColumns::StorageType()), u"Network Drive"_s);
  EXPECT_TRUE(DriveRowText(lList.List, lHung, TShellColumns::FullCapacity()).isEmpty());
  EXPECT_TRUE(DriveRowText(lList.List, lHung, TShellColumns::FreeSize()).isEmpty());
  EXPECT_FALSE(DriveRowValue(lList.List, lHung, TShellColumns::FullCapacity()).isValid());
  // Sorting goes on; the drive without a value sorts first.
  lList.List.Model()->sort(lList.List.Model()->ColumnOf(TShellColumns::FullCapacity()), Qt::AscendingOrder);
  EXPECT_EQ(lList.Captions(), QStringList({lHung, lGood}));

  // Read again: the drive that answers is read anew, the hung one is left to its reading.
  // (The first fill may already have read the good drive twice, when its row was asked for
  // again while its reading ran.)
  const int lGoodReadings = lDrives.Readings(lGood);
  lList.List.SmartRefresh();
  ASSERT_TRUE(WaitUntilFilled(lList.List, [&] {
    return !lList.List.IsPopulating() && !lList.List.IsFilling() && lDrives.Readings(lGood) > lGoodReadings;
  }));
  EXPECT_EQ(lDrives.Readings(lHung), 1);

  // It answers: its values come, and it is read once more for the refresh it missed.
  lDrives.Release();
  ASSERT_TRUE(WaitUntilFilled(lList.List, [&] {
    return !lList.List.IsFilling() && DriveRowValue(lList.List, lHung, TShellColumns::FullCapacity()).isValid();
  }));
  EXPECT_EQ(DriveRowValue(lList.List, lHung, TShellColumns::FullCapacity()).toLongLong(), 300 * cDriveGiB);
  EXPECT_EQ(DriveRowValue(lList.List, lHung, TShellColumns::FreeSize()).toLongLong(), 30 * cDriveGiB);
  EXPECT_EQ(lList.Captions(), QStringList({lGood, lHung}));
}

TEST(ShellList, TheTypeOfStorageIsAWordPerKindOfMount)
{
  struct TCase
  {
    TVolumeKind Kind;
    QString FileSystem;
    QString Text;
  };
  const TCase lCases[] = {
      {TVolumeKind::Fixed, u"ext4"_s, u"Local Disk"_s},
      {TVolumeKind::Removable, u"vfat"_s, u"Removable Disk"_s},
      {TVolumeKind::Remote, u"cifs"_s, u"Network Drive"_s},
      {TVolumeKind::CdRom, u"udf"_s, u"Optical Drive"_s},
      {TVolumeKind::RamDisk, u"ramfs"_s, u"RAM Disk"_s},
      {TVolumeKind::Remote, u"fuse.s3fs"_s, u"Cloud Storage"_s},
      {TVolumeKind::Fixed, u"fuse.jmtpfs"_s, u"Portable Device"_s},
      {TVolumeKind::Unknown, u"ext4"_s, u"Unknown"_s},
      {TVolumeKind::NoRootDir, QString(), u"Unknown"_s},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(qPrintable(lCase.FileSystem));
    EXPECT_EQ(StorageTypeText(lCase.Kind, lCase.FileSystem), lCase.Text);
  }
}

// The drive of the shown folder going takes the list to Computer, whether its mount point
// is the folder or above it; another drive going leaves the folder and its rows alone.
TEST(ShellList, TheDriveOfTheFolderGoingTakesTheListToComputer)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lShown = lDir.filePath(u"drive/photos"_s);
  ASSERT_TRUE(QDir().mkpath(lShown));
  ASSERT_TRUE(QDir().mkpath(lDir.filePath(u"other"_s)));
  MakeFile(lShown + u"/a.jpg"_s);
  struct TCase
  {
    TNotificationEvent Event;
    QString Mount;
    bool ToComputer;
  };
  const TCase lCases[] = {
      {neDriveRemove, lShown, true},
      {neDriveRemove, lDir.filePath(u"drive"_s), true},
      {neMediaRemove, lDir.filePath(u"drive"_s) + u'/', true},
      {neDriveRemove, lDir.filePath(u"other"_s), false},
      {neDriveRemove, lShown + u"-backup"_s, false}, // a name that begins like the folder's
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(qPrintable(lCase.Mount));
    TFilledList lList(lShown);
    lList.List.SetDriveSource([] { return QList<TMountEntry>(); });
    // Every unmount reaches a folder list, not only those inside its folder.
    EXPECT_TRUE(lList.List.Notifier().IsRegistered(QString()));
    QSignalSpy lPath(&lList.List, &TQivShellList::PathChanged);
    lList.List.ShellNotification(lCase.Event, lCase.Mount, QString());
    if (lCase.ToComputer) {
      EXPECT_EQ(lList.List.SpecialFolder(), SF_DRIVES);
      EXPECT_TRUE(lList.List.Path().isEmpty());
      EXPECT_EQ(lPath.count(), 1);
    } else {
      EXPECT_EQ(lList.List.Path(), lShown);
      EXPECT_EQ(lPath.count(), 0);
      EXPECT_EQ(lList.Captions(), QStringList{u"a.jpg"_s});
    }
  }
}

// A folder that went without word of it is noticed when the update delay runs out: the
// list shows Computer; on a shell link it stays and its rows are reconciled (they go).
TEST(ShellList, AFolderGoneUnnoticedShowsComputerUnlessALinkIsAssigned)
{
  for (const bool lLinked : {false, true}) {
    SCOPED_TRACE(lLinked ? "linked" : "alone");
    QTemporaryDir lDir;
    ASSERT_TRUE(lDir.isValid());
    const QString lShown = lDir.filePath(u"shown"_s);
    ASSERT_TRUE(QDir().mkpath(lShown));
    MakeFile(lShown + u"/a.txt"_s);
    TQivShellLink lLink(CreateShellHistory());
    TFilledList lList(lShown);
    lList.List.SetDriveSource([] { return QList<TMountEntry>(); });
    if (lLinked)
      lList.List.SetShellLink(&lLink);
    lList.List.SetAutomaticRefresh(false); // its going is not seen as it happens
    ASSERT_TRUE(QDir(lShown).removeRecursively());
    QSignalSpy lPath(&lList.List, &TQivShellList::PathChanged);
    QSignalSpy lRemoved(&lList.List, &TQivShellList::ItemRemoved);
    // A change the list cannot apply to a row waits for the update delay.
    lList.List.ShellNotification(neFolderUpdate, lShown, QString());
    if (lLinked) {
      ASSERT_TRUE(lRemoved.wait(cListGuardMs));
      EXPECT_EQ(lList.List.Path(), lShown);
      EXPECT_EQ(lPath.count(), 0);
      EXPECT_TRUE(lList.Captions().isEmpty());
      lList.List.SetShellLink(nullptr);
    } else {
      ASSERT_TRUE(lPath.wait(cListGuardMs));
      EXPECT_EQ(lList.List.SpecialFolder(), SF_DRIVES);
      EXPECT_TRUE(lList.List.Path().isEmpty());
    }
  }
}

// An unsorted list keeps its rows in the order they came: asking the model to sort again
// changes nothing until a column is sorted by.
TEST(ShellList, AnUnsortedListKeepsTheOrderOfItsRows)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"b.txt"_s));
  MakeFile(lDir.filePath(u"c.txt"_s));
  TFilledList lList(lDir.path());
  lList.List.SetIsSorted(false);
  MakeFile(lDir.filePath(u"a.txt"_s));
  QSignalSpy lAdded(&lList.List, &TQivShellList::ItemAdded);
  lList.List.ShellNotification(neFileCreate, lDir.filePath(u"a.txt"_s), QString());
  ASSERT_TRUE(lAdded.count() > 0 || lAdded.wait(cListGuardMs));
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
  const QStringList lCame({u"b.txt"_s, u"c.txt"_s, u"a.txt"_s});
  EXPECT_EQ(lList.Captions(), lCame);
  QSignalSpy lSorted(lList.List.Model(), &TQivBaseShellListModel::Sort);
  lList.List.Model()->DoSort();
  EXPECT_EQ(lList.Captions(), lCame);
  EXPECT_EQ(lSorted.count(), 0);
  EXPECT_FALSE(lList.List.IsSorted());

  // Sorting by a column sorts, and the list stays sorted.
  lList.List.Model()->sort(0, Qt::AscendingOrder);
  EXPECT_TRUE(lList.List.IsSorted());
  EXPECT_EQ(lList.Captions(), QStringList({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
}

TEST(ShellList, SeesEntriesCreatedRenamedAndDeletedByAnotherProcess)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"present"_s));
  TFilledList lList(lDir.path());
  QSignalSpy lAdded(&lList.List, &TQivShellList::ItemAdded);
  QSignalSpy lRenamed(&lList.List, &TQivShellList::ItemRenamed);
  QSignalSpy lRemoved(&lList.List, &TQivShellList::ItemRemoved);
  const QByteArray lFolder = EncodeFileName(lDir.path());
  // A name that is not valid UTF-8 stays the same bytes all the way.
  const QByteArray lOdd = "odd-\xff\xfe";

  const QByteArray lNewFile = lFolder + "/new file";
  const QByteArray lOddPath = lFolder + '/' + lOdd;
  InAnotherProcess([&] {
    const int lFd = ::open(lNewFile.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    return lFd >= 0 && ::close(lFd) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(lAdded.wait(cListGuardMs));
  EXPECT_EQ(lAdded.takeFirst().at(0).toByteArray(), QByteArray("new file"));
  EXPECT_GE(lList.Row("new file"), 0);

  InAnotherProcess([&] { return ::rename(lNewFile.constData(), lOddPath.constData()); });
  ASSERT_TRUE(lRenamed.wait(cListGuardMs));
  EXPECT_EQ(lRenamed.first().at(0).toByteArray(), QByteArray("new file"));
  EXPECT_EQ(lRenamed.first().at(1).toByteArray(), lOdd);
  EXPECT_EQ(lList.Row("new file"), -1);
  EXPECT_GE(lList.List.Model()->RowOfName(lOdd), 0);

  InAnotherProcess([&] { return ::unlink(lOddPath.constData()); });
  ASSERT_TRUE(lRemoved.wait(cListGuardMs));
  EXPECT_EQ(lRemoved.first().at(0).toByteArray(), lOdd);
  EXPECT_EQ(lList.List.Model()->RowOfName(lOdd), -1);
  EXPECT_EQ(lList.Captions(), QStringList({u"present"_s}));
}

// OnShellNotification is asked first with the items of the event's paths; what it handles
// the list leaves alone, the rest it handles itself.
TEST(ShellList, TheShellNotificationHandlerIsAskedFirstAndMayTakeTheEvent)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"kept"_s));
  MakeFile(lDir.filePath(u"gone"_s));
  TFilledList lList(lDir.path());
  struct TSeen
  {
    TNotificationEvent Event;
    QString Path1, Path2;
    QObject* Sender;
  };
  QList<TSeen> lSeen;
  const QString lKept = lDir.filePath(u"kept"_s);
  lList.List.OnShellNotification = [&](QObject* Sender, TNotificationEvent pEvent, const Ref<IItemIdList>& pItem1,
                                       const Ref<IItemIdList>& pItem2, bool& pHandled) {
    EXPECT_FALSE(pHandled);
    lSeen.append({pEvent, pItem1 ? pItem1->Path() : u"(nil)"_s, pItem2 ? pItem2->Path() : u"(nil)"_s, Sender});
    pHandled = pItem1 && pItem1->Path() == lKept;
  };
  // A reading of the folder after the deletion would take the handled row away.
  lList.WaitUntilWatchedAndCaughtUp();
  QSignalSpy lRenamed(&lList.List, &TQivShellList::ItemRenamed);
  const QByteArray lFolder = EncodeFileName(lDir.path());
  const QByteArray lKeptPath = lFolder + "/kept";
  const QByteArray lGonePath = lFolder + "/gone";
  const QByteArray lMovedPath = lFolder + "/moved";
  InAnotherProcess([&] {
    return ::unlink(lKeptPath.constData()) == 0 && ::rename(lGonePath.constData(), lMovedPath.constData()) == 0 ? 0 : 1;
  });
  ASSERT_TRUE(lRenamed.wait(cListGuardMs));
  // the handled deletion left its row; the rename the handler let pass was the list's
  EXPECT_GE(lList.Row("kept"), 0);
  EXPECT_EQ(lList.Row("gone"), -1);
  EXPECT_GE(lList.Row("moved"), 0);
  ASSERT_GE(lSeen.size(), 2);
  const auto lDelete =
      std::find_if(lSeen.begin(), lSeen.end(), [](const TSeen& pSeen) { return pSeen.Event == neFileDelete; });
  ASSERT_NE(lDelete, lSeen.end());
  EXPECT_EQ(lDelete->Path1, lKept);
  EXPECT_EQ(lDelete->Path2, u"(nil)"_s);
  EXPECT_EQ(lDelete->Sender, &lList.List);
  const auto lRename =
      std::find_if(lSeen.begin(), lSeen.end(), [](const TSeen& pSeen) { return pSeen.Event == neFileRename; });
  ASSERT_NE(lRename, lSeen.end());
  EXPECT_EQ(lRename->Path1, lDir.filePath(u"gone"_s));
  EXPECT_EQ(lRename->Path2, lDir.filePath(u"moved"_s));
}

TEST(ShellList, LostEventsReconcileTheRowsWithTheFolder)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"kept"_s));
  MakeFile(lDir.filePath(u"gone"_s));
  TFilledList lList(lDir.path());
  lList.List.SetAutomaticRefresh(false); // the changes below are not seen as they happen
  ASSERT_TRUE(QFile::remove(lDir.filePath(u"gone"_s)));
  MakeFile(lDir.filePath(u"came"_s), "12345");
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SmartRefresh();
  // A reading that began before the changes (the catch-up once the watch was in place) may
  // still run: the refresh then reads again after it, and the list fills twice.
  const QStringList lExpected({u"came"_s, u"kept"_s});
  while (lList.Captions() != lExpected && lFilled.wait(cListGuardMs)) {
  }
  ASSERT_EQ(lList.Captions(), lExpected);
  EXPECT_EQ(lList.List.Model()->Item(lList.Row("came")).StatSize, 5);
}

TEST(ShellList, RenamesInPlaceAndRefusedRenamesLeaveBothNames)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"old.txt"_s), "old");
  MakeFile(lDir.filePath(u"other.txt"_s), "other");
  TFilledList lList(lDir.path());
  TQivBaseShellListModel* lModel = lList.List.Model();
  QSignalSpy lFailed(&lList.List, &TQivShellList::RenameFailed);

  // Through the model, as the in-place editor commits.
  ASSERT_TRUE(lModel->flags(lModel->index(lList.Row("old.txt"), 0)) & Qt::ItemIsEditable);
  ASSERT_TRUE(lModel->setData(lModel->index(lList.Row("old.txt"), 0), QStringLiteral("new.txt"), Qt::EditRole));
  EXPECT_FALSE(QFile::exists(lDir.filePath(u"old.txt"_s)));
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"new.txt"_s)));
  EXPECT_EQ(lList.Row("old.txt"), -1);
  ASSERT_GE(lList.Row("new.txt"), 0);
  EXPECT_EQ(lModel->Item(lList.Row("new.txt")).Path(), lDir.filePath(u"new.txt"_s));
  EXPECT_EQ(lFailed.count(), 0);

  // Refused: a taken name (never replaced), names with "/" or NUL, "." and "..".
  const QString lRefused[] = {QStringLiteral("other.txt"), QStringLiteral("a/b"), QStringLiteral("nul") + QChar(0),
                              QStringLiteral("."), QStringLiteral("..")};
  for (const QString& lName : lRefused) {
    SCOPED_TRACE(lName.toStdString());
    lFailed.clear();
    EXPECT_FALSE(lList.List.RenameItem(lList.Row("new.txt"), lName));
    ASSERT_EQ(lFailed.count(), 1);
    EXPECT_FALSE(lFailed.first().at(2).toString().isEmpty());
    EXPECT_TRUE(QFile::exists(lDir.filePath(u"new.txt"_s)));
    EXPECT_GE(lList.Row("new.txt"), 0);
    QFile lOther(lDir.filePath(u"other.txt"_s));
    ASSERT_TRUE(lOther.open(QIODevice::ReadOnly));
    EXPECT_EQ(lOther.readAll(), QByteArray("other"));
  }
  EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"new.txt"_s, u"other.txt"_s}));
}

TEST(ShellList, TheNameFormatDecidesExtensionsShownAndKeptByRenames)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a.txt"_s));
  MakeFile(lDir.filePath(u"plain"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"docs.d"_s));
  TFilledList lList(lDir.path());
  // Per format and shell names: the captions of a.txt, docs.d and plain.
  const struct
  {
    const char* Name;
    TQivFileNameFormat Format;
    bool ShellNames;
    QStringList Captions;
  } cCases[] = {
      {"extensions hidden", TQivFileNameFormat::ExcludeExtensions, true, {u"docs.d"_s, u"a"_s, u"plain"_s}},
      {"extensions shown", TQivFileNameFormat::IncludeExtensions, true, {u"docs.d"_s, u"a.txt"_s, u"plain"_s}},
      {"own names", TQivFileNameFormat::ExcludeExtensions, false, {u"docs.d"_s, u"a.txt"_s, u"plain"_s}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
    lList.List.SetShowShellNames(lCase.ShellNames);
    lList.List.SetFileNameFormat(lCase.Format);
    ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
    EXPECT_EQ(lList.Captions(), lCase.Captions);
  }
  // Hidden extensions: a typed name without one keeps the old extension, and the row shows
  // the new name without it; a typed extension is taken as it is.
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.SetShowShellNames(true);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cListGuardMs));
  ASSERT_TRUE(lList.List.RenameItem(lList.Row("a.txt"), u"b"_s));
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"b.txt"_s)));
  EXPECT_FALSE(QFile::exists(lDir.filePath(u"b"_s)));
  ASSERT_GE(lList.Row("b.txt"), 0);
  EXPECT_EQ(lList.List.Model()->Item(lList.Row("b.txt")).Caption(), u"b"_s);
  ASSERT_TRUE(lList.List.RenameItem(lList.Row("b.txt"), u"c.md"_s));
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"c.md"_s)));
  // Shown extensions: the typed name is the new name. A reading started before the rename
  // may still end first: the wait is for the row that shows the new format.
  lList.List.SetFileNameFormat(TQivFileNameFormat::IncludeExtensions);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const int lRow = lList.Row("c.md");
        return lRow >= 0 && lList.List.Model()->Item(lRow).Caption() == u"c.md"_s;
      },
      cListGuardMs));
  ASSERT_TRUE(lList.List.RenameItem(lList.Row("c.md"), u"d"_s));
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"d"_s)));
}

TEST(ShellList, TheEditorSelectsTheNameWithoutItsExtension)
{
  // Per name: what the editor starts with selected.
  const struct
  {
    const char* Name;
    const char* Selected;
  } cCases[] = {{"report.final.docx", "report.final"},
                {"a.b", "a"},
                {".profile", ".profile"},
                {"README", "README"},
                {"trailing.", "trailing"},
                {"..two", "."}};
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const auto& lCase : cCases)
    MakeFile(lDir.filePath(QString::fromUtf8(lCase.Name)));
  TFilledList lList(lDir.path());
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    lList.List.SetSelectedFiles({QString::fromUtf8(lCase.Name)});
    lList.List.EditSelected();
    auto* lEditor = qobject_cast<QLineEdit*>(lList.List.indexWidget(lList.List.currentIndex()));
    ASSERT_NE(lEditor, nullptr);
    EXPECT_EQ(lEditor->text(), QString::fromUtf8(lCase.Name));
    EXPECT_EQ(lEditor->selectedText(), QString::fromUtf8(lCase.Selected));
    QTest::keyClick(lEditor, Qt::Key_Escape);
    ASSERT_FALSE(lList.List.IsEditing());
  }
}

namespace {
// The messages of the exceptions that reach the crash reporter.
class TRecordingCrashReporter : public TInterfacedObject, public virtual ICrashReporter
{
public:
  void ReportHandledException(std::exception_ptr pException) override { Record(pException); }
  void ReportUnhandledException(std::exception_ptr pException, const QString&) override { Record(pException); }
  void StopFreezeDetection() override {}
  void PauseFreezeDetection() override {}
  QStringList Reported;

private:
  void Record(std::exception_ptr pException)
  {
    try {
      std::rethrow_exception(pException);
    } catch (const ENavloraError& lError) {
      Reported.append(lError.Message());
    } catch (...) {
      Reported.append(u"?"_s);
    }
  }
};
} // namespace

TEST(ShellList, CtrlAltShiftEHandsATestExceptionToTheCrashReporter)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a.txt"_s));
  TFilledList lList(lDir.path());
  const auto lReporter = Make<TRecordingCrashReporter>();
  TExceptionLogUtils::SetCrashReporter(lReporter);
  const struct
  {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    bool Editing;
    bool Reported;
  } cCases[] = {
      {"all three", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false, true},
      {"Ctrl+Alt only", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, false, false},
      {"Ctrl+Shift only", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, false, false},
      {"another key", Qt::Key_D, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false, false},
      {"while editing", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true, false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    lReporter->Reported.clear();
    if (lCase.Editing) {
      lList.List.SetSelectedFiles({u"a.txt"_s});
      lList.List.EditSelected();
      ASSERT_TRUE(lList.List.IsEditing());
    }
    QKeyEvent lRelease(QEvent::KeyRelease, lCase.Key, lCase.Modifiers);
    QApplication::sendEvent(&lList.List, &lRelease);
    EXPECT_EQ(lReporter->Reported, lCase.Reported ? QStringList{u"Test exception"_s} : QStringList());
    if (lCase.Editing) {
      auto* lEditor = qobject_cast<QLineEdit*>(lList.List.indexWidget(lList.List.currentIndex()));
      ASSERT_NE(lEditor, nullptr);
      QTest::keyClick(lEditor, Qt::Key_Escape);
    }
  }
  TExceptionLogUtils::SetCrashReporter(nullptr);
}

TEST(ShellList, ARefusedNameFromTheEditorOpensTheEditorAgain)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"old.txt"_s));
  MakeFile(lDir.filePath(u"taken.txt"_s));
  TFilledList lList(lDir.path());
  lList.List.SetSelectedFiles({u"old.txt"_s});
  lList.List.EditSelected();
  auto* lEditor = qobject_cast<QLineEdit*>(lList.List.indexWidget(lList.List.currentIndex()));
  ASSERT_NE(lEditor, nullptr);
  QSignalSpy lFailed(&lList.List, &TQivBaseShellListView::RenameFailed);
  lEditor->setText(u"taken.txt"_s);
  QTest::keyClick(lEditor, Qt::Key_Return); // the editor commits queued
  ASSERT_TRUE(lFailed.wait(cListGuardMs));
  ASSERT_EQ(lFailed.count(), 1);
  EXPECT_FALSE(lList.List.IsEditing());
  // The editor opens again on the row, with its name, once the delay passed.
  QDeadlineTimer lGuard(cListGuardMs);
  while (!lList.List.IsEditing() && !lGuard.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_TRUE(lList.List.IsEditing());
  lEditor = qobject_cast<QLineEdit*>(lList.List.indexWidget(lList.List.currentIndex()));
  ASSERT_NE(lEditor, nullptr);
  EXPECT_EQ(lEditor->text(), u"old.txt"_s);
  EXPECT_EQ(lEditor->selectedText(), u"old"_s);
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"old.txt"_s)));
  QTest::keyClick(lEditor, Qt::Key_Escape);
}

TEST(ShellList, AllowedEffectsAreStoredNormalised)
{
  // Held, set, stored: deNone and deDefault newly set stand alone; held already, they give
  // way to what comes with them.
  const struct
  {
    TQivDropEffects Held, Set, Stored;
  } cCases[] = {
      {DropEffectsOf({deDefault}), DropEffectsOf({deDefault, deCopy}), DropEffectsOf({deCopy})},
      {DropEffectsOf({deDefault}), DropEffectsOf({deDefault}), DropEffectsOf({deDefault})},
      {DropEffectsOf({deCopy}), DropEffectsOf({deCopy, deMove}), DropEffectsOf({deCopy, deMove})},
      {DropEffectsOf({deCopy}), DropEffectsOf({deCopy, deNone}), DropEffectsOf({deNone})},
      {DropEffectsOf({deNone}), DropEffectsOf({deNone, deLink}), DropEffectsOf({deLink})},
      {DropEffectsOf({deCopy, deMove}), DropEffectsOf({deMove, deDefault}), DropEffectsOf({deDefault})},
      {DropEffectsOf({deCopy}), DropEffectsOf({deMove}), DropEffectsOf({deMove})},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << int(lCase.Held) << " + " << int(lCase.Set));
    TQivDropEffects lSet = lCase.Held;
    NormalizeDropEffects(lSet, lCase.Set);
    EXPECT_EQ(lSet, lCase.Stored);
    // The list's setters store the same, and leave the copy mode at deDefault.
    TQivShellList lList;
    lList.SetAllowedDragEffects(lCase.Held);
    lList.SetAllowedDropEffects(lCase.Held);
    ASSERT_EQ(lList.AllowedDragEffects(), lCase.Held);
    lList.SetCopyMode(deMove);
    lList.SetAllowedDragEffects(lCase.Set);
    EXPECT_EQ(lList.AllowedDragEffects(), lCase.Stored);
    EXPECT_EQ(lList.CopyMode(), deDefault);
    lList.SetAllowedDropEffects(lCase.Set);
    EXPECT_EQ(lList.AllowedDropEffects(), lCase.Stored);
  }
}

TEST(ShellList, RowTipsAreTheItemsInfoTipAndThePathForTheParentRow)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"note.txt"_s), "12345");
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"folder"_s));
  TFilledList lList(lDir.path(), true);
  const TQivBaseShellListModel* lModel = lList.List.Model();
  ASSERT_TRUE(lModel->Item(0).IsParentFolderItem);
  // Per row: the tip is the path (" .. ") or the info tip, whose first line is the type.
  const struct
  {
    int Row;
    bool Path;
  } cRows[] = {{0, true}, {lList.Row("note.txt"), false}, {lList.Row("folder"), false}};
  const int lTypeColumn = lModel->ColumnOf(TShellColumns::ElementType());
  for (const auto& lCase : cRows) {
    SCOPED_TRACE(lCase.Row);
    ASSERT_GE(lCase.Row, 0);
    const QString lTip = lList.List.ToolTipText(lCase.Row);
    if (lCase.Path) {
      EXPECT_EQ(lTip, QFileInfo(lDir.path()).absolutePath());
      continue;
    }
    EXPECT_NE(lTip, lModel->Item(lCase.Row).Path());
    const QStringList lLines = lTip.split(u"\r\n"_s);
    ASSERT_GE(lLines.size(), 2) << qPrintable(lTip);
    if (lTypeColumn >= 0) {
      EXPECT_EQ(lLines.front(), lModel->data(lModel->index(lCase.Row, lTypeColumn)).toString());
    }
  }
  // A help event over a row shows its tip.
  const int lNote = lList.Row("note.txt");
  const QPoint lAt = lList.List.visualRect(lModel->index(lNote, 0)).center();
  QHelpEvent lHelp(QEvent::ToolTip, lAt, lList.List.viewport()->mapToGlobal(lAt));
  QCoreApplication::sendEvent(lList.List.viewport(), &lHelp);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), lList.List.ToolTipText(lNote));
  QToolTip::hideText();
}

TEST(ShellList, SortsByAKeyWhoseColumnIsNotShown)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // Names in the opposite order of the sizes.
  MakeFile(lDir.filePath(u"a-large"_s), QByteArray(300, 'x'));
  MakeFile(lDir.filePath(u"b-medium"_s), QByteArray(200, 'x'));
  MakeFile(lDir.filePath(u"c-small"_s), QByteArray(100, 'x'));
  TFilledList lList(lDir.path());
  lList.List.HideColumn(TShellColumns::Size());
  ASSERT_FALSE(lList.List.IsColumnVisible(TShellColumns::Size()));
  // Per direction: the order of the rows once their values are in.
  const struct
  {
    int Direction;
    QStringList Order;
  } cCases[] = {{1, {u"c-small"_s, u"b-medium"_s, u"a-large"_s}}, {-1, {u"a-large"_s, u"b-medium"_s, u"c-small"_s}}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Direction);
    QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
    QSignalSpy lSorted(lList.List.Model(), &TQivBaseShellListModel::Sort);
    lList.List.Sort(TShellColumns::Size(), lCase.Direction);
    EXPECT_EQ(lList.List.SortedBy(), TShellColumns::Size());
    EXPECT_EQ(lList.List.SortColumn(), -1); // no column shows it
    while (lList.List.IsFilling())
      ASSERT_TRUE(lFilled.wait(cListGuardMs));
    // The sort that follows the values runs once the main thread is free.
    while (lList.Captions() != lCase.Order)
      ASSERT_TRUE(lSorted.wait(cListGuardMs)) << qPrintable(lList.Captions().join(u' '));
    EXPECT_FALSE(lList.List.IsColumnVisible(TShellColumns::Size()));
  }
  // Sorting by a shown column ends it.
  lList.List.Sort(TShellColumns::Name(), 1);
  EXPECT_EQ(lList.Captions(), QStringList({u"a-large"_s, u"b-medium"_s, u"c-small"_s}));
}

TEST(ShellList, CheckBoxesFollowTheSelectionList)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  MakeFile(lDir.filePath(u"b"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  MakeFile(lDir.filePath(u"sub/inner"_s));
  MakeFile(lDir.filePath(u"sub/inner2"_s));
  TFilledList lList(lDir.path(), true);
  TQivSelectionList lSelection;
  TQivBaseShellListModel* lModel = lList.List.Model();
  lModel->SetSelectionList(&lSelection);
  lList.List.SetCheckboxes(true);
  const auto lState = [&](const char* pName) {
    return lModel->data(lModel->index(lList.Row(pName), 0), Qt::CheckStateRole).toInt();
  };
  EXPECT_FALSE(lModel->data(lModel->index(0, 0), Qt::CheckStateRole).isValid()); // the " .. " row
  EXPECT_FALSE(lModel->flags(lModel->index(0, 0)) & Qt::ItemIsUserCheckable);

  // Checking a row enters its path.
  ASSERT_TRUE(lModel->setData(lModel->index(lList.Row("a"), 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(lSelection.Paths(), QStringList({lDir.filePath(u"a"_s)}));
  EXPECT_EQ(lState("a"), Qt::Checked);
  EXPECT_EQ(lState("b"), Qt::Unchecked);

  // Entered elsewhere: the folder itself checks every row; something below a folder grays it.
  lSelection.AddPathToSelection(lDir.filePath(u"sub/inner"_s));
  lModel->RefreshCheckBoxes(lDir.filePath(u"sub/inner"_s));
  EXPECT_EQ(lState("sub"), Qt::PartiallyChecked);
  lSelection.SetPaths({lDir.path()});
  lModel->RefreshCheckBoxes(QString());
  EXPECT_EQ(lState("a"), Qt::Checked);
  EXPECT_EQ(lState("b"), Qt::Checked);
  EXPECT_EQ(lState("sub"), Qt::Checked);

  // Unchecking one row below a checked folder leaves the others checked.
  ASSERT_TRUE(lModel->setData(lModel->index(lList.Row("b"), 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(lState("a"), Qt::Checked);
  EXPECT_EQ(lState("b"), Qt::Unchecked);
  EXPECT_EQ(lState("sub"), Qt::Checked);
  EXPECT_EQ(lSelection.IsPathSelected(lDir.filePath(u"b"_s)), ssUnChecked);
}

TEST(ShellList, ASelectionBurstGivesOneNotificationAfterTheChangeDelay)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lName : {"a", "b", "c"})
    MakeFile(lDir.filePath(QString::fromUtf8(lName)));
  TFilledList lList(lDir.path());
  QSignalSpy lChanged(&lList.List, &TQivBaseShellListView::SelectionChanged);
  lList.List.SetSelectedFiles({u"a"_s});
  lList.List.SetSelectedFiles({u"b"_s});
  lList.List.SetSelectedFiles({u"c"_s, u"a"_s, u"unknown"_s});
  EXPECT_EQ(lChanged.count(), 0);
  ASSERT_TRUE(lChanged.wait(cListGuardMs));
  EXPECT_EQ(lChanged.count(), 1);
  EXPECT_EQ(lList.List.SelectedFiles(), QStringList({u"a"_s, u"c"_s}));
  // Nothing selected: nil, at once with no delay.
  lList.List.SetChangeDelay(0);
  lChanged.clear();
  lList.List.SetSelectedFiles({});
  ASSERT_EQ(lChanged.count(), 1);
  EXPECT_TRUE(lList.List.GetSelectedElements().isEmpty());
}

TEST(ShellListSelectionByNames, TheLastNameFoundBecomesTheCurrentRow)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lName : {"a", "b", "c"})
    MakeFile(lDir.filePath(QString::fromUtf8(lName)));
  TFilledList lList(lDir.path());
  lList.List.SetSelectedFiles({u"c"_s, u"missing"_s, u"a"_s});
  EXPECT_EQ(lList.List.SelectedFiles(), QStringList({u"a"_s, u"c"_s}));
  EXPECT_EQ(lList.List.currentIndex().row(), lList.Row("a"));
}

TEST(ShellListSelectionByNames, ASavedSelectionComesBackAfterAFullRefresh)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (int i = 0; i < 20; ++i)
    MakeFile(lDir.filePath(u"f%1"_s.arg(i, 2, 10, QChar(u'0'))));
  TFilledList lList(lDir.path());
  QStringList lChosen;
  for (int i = 0; i < 20; i += 2)
    lChosen.push_back(u"f%1"_s.arg(i, 2, 10, QChar(u'0')));
  lList.List.SetSelectedFiles(lChosen);
  lList.List.SaveState();

  // While the folder is read again the rows are matched as they arrive.
  QSignalSpy lFilled(&lList.List, &TQivShellList::ItemsFilled);
  lList.List.FullRefresh();
  ASSERT_TRUE(lList.List.IsPopulating());
  lList.List.RestoreState();
  EXPECT_TRUE(lList.List.SelectedFiles().isEmpty());
  ASSERT_TRUE(lFilled.wait(cListGuardMs));
  EXPECT_EQ(lList.List.SelectedFiles(), lChosen);

  // The names were used up: a later fill selects nothing of its own.
  lList.List.clearSelection();
  lFilled.clear();
  lList.List.FullRefresh();
  ASSERT_TRUE(lFilled.wait(cListGuardMs));
  EXPECT_TRUE(lList.List.SelectedFiles().isEmpty());

  // With the rows listed they are selected at once, the current row among them.
  lList.List.SetSelectedFiles(lChosen.mid(0, 3));
  lList.List.SaveState();
  lList.List.SetSelectedFiles({u"f19"_s});
  lList.List.RestoreState();
  EXPECT_EQ(lList.List.SelectedFiles(), lChosen.mid(0, 3));
  EXPECT_TRUE(lList.List.selectionModel()->isSelected(lList.List.currentIndex()));
}

TEST(ShellListSelectionByNames, RestoringSelectsAllOrNothingAboveTheWorkLimit)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  constexpr int cRows = 2000;
  QStringList lAll;
  for (int i = 0; i < cRows; ++i) {
    lAll.push_back(u"n%1"_s.arg(i, 4, 10, QChar(u'0')));
    MakeFile(lDir.filePath(lAll.back()));
  }
  TFilledList lList(lDir.path());
  ASSERT_EQ(lList.List.Model()->Count(), cRows);
  struct TCase
  {
    int Saved;
    int Selected;
  };
  // 1500 x 2000 is the limit itself; 1600 x 2000 is above it; every row named selects all.
  for (const TCase& lCase : {TCase{1500, 1500}, TCase{1600, 0}, TCase{cRows, cRows}}) {
    SCOPED_TRACE(lCase.Saved);
    lList.List.SetSelectedFiles(lAll.mid(0, lCase.Saved));
    lList.List.SaveState();
    lList.List.SetSelectedFiles({lAll.back()});
    lList.List.SetSelectedItems();
    EXPECT_EQ(lList.List.selectionModel()->selectedRows().size(), lCase.Selected);
    // The names are forgotten in every case.
    lList.List.SetSelectedFiles({lAll.back()});
    lList.List.SetSelectedItems();
    EXPECT_TRUE(lList.List.selectionModel()->selectedRows().isEmpty());
  }
}

TEST(ShellListUpdates, BeginAndEndUpdateNestAndHoldTheLinksSelectionList)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  TFilledList lList(lDir.path());
  auto lSelection = std::make_shared<TQivSelectionList>();
  TQivShellLink lLink(CreateShellHistory(), lSelection);
  lList.List.SetShellLink(&lLink);
  // The refreshes of check boxes the selection list asks for, passed on to the link.
  int lChanges = 0;
  lSelection->OnRefreshCheckBoxes = [&, lLinks = lSelection->OnRefreshCheckBoxes](const QString& pPath) {
    ++lChanges;
    if (lLinks)
      lLinks(pPath);
  };

  lList.List.BeginUpdate();
  lList.List.BeginUpdate();
  EXPECT_TRUE(lList.List.IsUpdating());
  EXPECT_FALSE(lList.List.viewport()->updatesEnabled());
  lSelection->AddPIDLToSelection(TQivItemIdList::Parse(lDir.filePath(u"a"_s)));
  lList.List.EndUpdate();
  // Still inside the outer update: nothing told, nothing painted.
  EXPECT_TRUE(lList.List.IsUpdating());
  EXPECT_EQ(lChanges, 0);
  EXPECT_FALSE(lList.List.viewport()->updatesEnabled());
  lList.List.EndUpdate();
  EXPECT_FALSE(lList.List.IsUpdating());
  EXPECT_GT(lChanges, 0);
  EXPECT_TRUE(lList.List.viewport()->updatesEnabled());
  // An unbalanced EndUpdate changes nothing.
  lList.List.EndUpdate();
  EXPECT_FALSE(lList.List.IsUpdating());

  // The link taken away during an update releases its selection list.
  lList.List.BeginUpdate();
  lList.List.SetShellLink(nullptr);
  lChanges = 0;
  lSelection->RemovePIDLFromSelection(TQivItemIdList::Parse(lDir.filePath(u"a"_s)));
  EXPECT_GT(lChanges, 0);
  lList.List.EndUpdate();
  EXPECT_TRUE(lList.List.viewport()->updatesEnabled());
}

TEST(ShellListUpdates, TheHistoryIsTheLinksOrAFreshOneOfTheList)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  TFilledList lList(lDir.path());
  ASSERT_TRUE(lList.Open(lDir.filePath(u"sub"_s)));
  IQivShellHistory* const lOwn = lList.List.History();
  ASSERT_NE(lOwn, nullptr);
  EXPECT_EQ(lOwn->Count(), 2);
  TQivShellLink lLink(CreateShellHistory(), std::make_shared<TQivSelectionList>());
  lList.List.SetShellLink(&lLink);
  EXPECT_EQ(lList.List.History(), static_cast<IQivShellHistory*>(&lLink));
  lList.List.SetShellLink(nullptr);
  ASSERT_NE(lList.List.History(), nullptr);
  EXPECT_EQ(lList.List.History()->Count(), 0);
  // The lists of paths have the same history.
  TQivFileList lFiles;
  ASSERT_NE(lFiles.History(), nullptr);
  lFiles.SetShellLink(&lLink);
  EXPECT_EQ(lFiles.History(), static_cast<IQivShellHistory*>(&lLink));
}

TEST(ShellListUpdates, TheListStyleColumnsTakeTheDefaultWidth)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (int i = 0; i < 200; ++i)
    MakeFile(lDir.filePath(u"n%1"_s.arg(i, 3, 10, QChar(u'0'))));
  TFilledList lList(lDir.path());
  EXPECT_EQ(lList.List.DefaultColumnWidth(), -1);
  lList.List.SetViewStyle(vsList);
  QAbstractItemView* const lView = lList.List.RowsView();
  ASSERT_NE(lView, &lList.List);
  // The first row of the second column lies one column width right of row 0.
  const auto lSecondColumnX = [&] {
    const int lX0 = lView->visualRect(lList.List.Model()->index(0, 0)).x();
    for (int i = 1; i < lList.List.Model()->Count(); ++i) {
      const QRect lRect = lView->visualRect(lList.List.Model()->index(i, 0));
      if (lRect.x() != lX0)
        return lRect.x() - lX0;
    }
    return -1;
  };
  for (int lWidth : {150, 90}) {
    SCOPED_TRACE(lWidth);
    lList.List.SetDefaultColumnWidth(lWidth);
    EXPECT_EQ(lList.List.DefaultColumnWidth(), lWidth);
    EXPECT_EQ(lSecondColumnX(), lWidth);
  }
  // Fitted to the widest name, within the limits.
  int lWidest = 0;
  for (const QString& lCaption : lList.Captions())
    lWidest = std::max(lWidest, lList.List.fontMetrics().horizontalAdvance(lCaption));
  lList.List.AutoAdjustColumnWidths(0, 1000);
  EXPECT_EQ(lList.List.DefaultColumnWidth(), lWidest + 20);
  lList.List.AutoAdjustColumnWidths(0, 10);
  EXPECT_EQ(lList.List.DefaultColumnWidth(), 10);
}

TEST(ShellListRows, RowsAreAskedByIndexAndFoundByItem)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  MakeFile(lDir.filePath(u"a"_s), "0123456789");
  MakeFile(lDir.filePath(u"b"_s), "01234");
  TFilledList lList(lDir.path(), true);
  const int lA = lList.Row("a");
  const int lSub = lList.Row("sub");
  EXPECT_TRUE(lList.List.IsFolder(lSub));
  EXPECT_FALSE(lList.List.IsFolder(lA));
  for (int lNoRow : {-1, lList.List.Model()->Count()}) {
    EXPECT_FALSE(lList.List.IsFolder(lNoRow));
    EXPECT_EQ(lList.List.IsSpecialObject(lNoRow), SF_INVALID);
  }
  EXPECT_EQ(lList.List.IsSpecialObject(lSub), SF_FILESYSTEMFOLDER);

  // Folders and the parent-folder row add nothing to the size of the selection.
  lList.List.SetSelectedFiles({u"a"_s, u"b"_s, u"sub"_s});
  lList.List.selectionModel()->select(lList.List.Model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(lList.List.Model()->Item(0).IsParentFolderItem);
  EXPECT_EQ(lList.List.SelectedFilesSize(), 15);
  lList.List.clearSelection();
  EXPECT_EQ(lList.List.SelectedFilesSize(), 0);

  EXPECT_EQ(lList.List.FindItem(TQivItemIdList::Parse(lDir.filePath(u"b"_s))), lList.Row("b"));
  EXPECT_EQ(lList.List.FindItem(TQivItemIdList::Parse(lDir.filePath(u"sub"_s))), lSub);
  EXPECT_EQ(lList.List.FindItem(TQivItemIdList::Parse(lDir.filePath(u"missing"_s))), -1);
  EXPECT_EQ(lList.List.FindItem(nullptr), -1);
}

TEST(ShellListRows, OnAddItemRefusesAndCaptionsRowsAlsoOnesThatComeLater)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  for (const char* lName : {"a", "b", "x1"})
    MakeFile(lDir.filePath(QString::fromUtf8(lName)));
  TFilledList lList;
  int lRefreshes = 0;
  lList.List.OnBeforeFullRefresh = [&](QObject* Sender) {
    EXPECT_EQ(Sender, &lList.List);
    ++lRefreshes;
  };
  lList.List.OnAddItem = [](TQivShellListItem& Item, bool& CanAdd) {
    EXPECT_EQ(Item.CustomCaption, DecodeFileName(Item.NameBytes));
    if (Item.NameBytes.startsWith('x'))
      CanAdd = false;
    else if (Item.NameBytes == "a")
      Item.CustomCaption = u"Alpha"_s;
    else if (Item.NameBytes == "b")
      Item.CustomCaption = u"B"_s;
  };
  ASSERT_TRUE(lList.Open(lDir.path()));
  EXPECT_GT(lRefreshes, 0);
  EXPECT_EQ(lList.Row("x1"), -1);
  EXPECT_EQ(lList.List.Model()->Item(lList.Row("a")).Caption(), u"Alpha"_s);
  // Only case changed: the name stays the caption.
  EXPECT_TRUE(lList.List.Model()->Item(lList.Row("b")).CustomCaption.isEmpty());

  // Entries made later pass the same hook.
  QSignalSpy lAdded(&lList.List, &TQivShellList::ItemAdded);
  MakeFile(lDir.filePath(u"x2"_s));
  MakeFile(lDir.filePath(u"c"_s));
  ASSERT_TRUE(lAdded.wait(cListGuardMs));
  EXPECT_EQ(lAdded.takeFirst().at(0).toByteArray(), QByteArray("c"));
  EXPECT_EQ(lList.Row("x2"), -1);

  // The rows of a full refresh are in once the folder was read again (an ItemsFilled of
  // the values "c" was still getting may come before that).
  lRefreshes = 0;
  QSignalSpy lPopulated(&lList.List, &TQivShellList::Populated);
  lList.List.FullRefresh();
  EXPECT_EQ(lRefreshes, 1);
  ASSERT_TRUE(lPopulated.count() > 0 || lPopulated.wait(cListGuardMs));
  EXPECT_EQ(lList.Captions(), (QStringList{u"Alpha"_s, u"b"_s, u"c"_s}));
}

TEST(ShellViewDragScroll, ScrollsOneLineAtTheMarginsOnly)
{
  // A view that scrolls both ways, its bars in the middle.
  QTableWidget lView(200, 40);
  lView.resize(300, 200);
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  const QSize lClient = lView.viewport()->size();
  struct TCase
  {
    QPoint Point;
    bool InMargin;
    int Horizontal; // -1 left, 0 none, 1 right
    int Vertical;
  };
  const TCase lCases[] = {
      {{5, 5}, true, -1, -1}, // the top-left corner: both bars, towards their starts
      {{24, lClient.height() / 2}, true, -1, 0},
      {{25, lClient.height() / 2}, false, 0, 0}, // exactly on the margin: nothing
      {{lClient.width() - 25, lClient.height() / 2}, false, 0, 0},
      {{lClient.width() - 24, lClient.height() / 2}, true, 1, 0},
      {{lClient.width() / 2, lClient.height() - 19}, true, 0, 1},
      {{lClient.width() / 2, lClient.height() / 2}, false, 0, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << lCase.Point.x() << "," << lCase.Point.y());
    lView.horizontalScrollBar()->setValue(lView.horizontalScrollBar()->maximum() / 2);
    lView.verticalScrollBar()->setValue(lView.verticalScrollBar()->maximum() / 2);
    const int lH = lView.horizontalScrollBar()->value();
    const int lV = lView.verticalScrollBar()->value();
    EXPECT_EQ(AutoScrollAtEdges(&lView, lCase.Point), lCase.InMargin);
    const auto lSign = [](int pDelta) { return (pDelta > 0) - (pDelta < 0); };
    EXPECT_EQ(lSign(lView.horizontalScrollBar()->value() - lH), lCase.Horizontal);
    EXPECT_EQ(lSign(lView.verticalScrollBar()->value() - lV), lCase.Vertical);
  }
  // A view that cannot scroll still reports the margin, and nothing moves.
  QTableWidget lSmall(1, 1);
  lSmall.resize(300, 200);
  lSmall.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lSmall));
  EXPECT_TRUE(AutoScrollAtEdges(&lSmall, QPoint(lSmall.viewport()->width() / 2, 5)));
  EXPECT_EQ(lSmall.verticalScrollBar()->value(), 0);
}

// The kind colours of compressed and encrypted entries read on the list colour of the light
// and the dark palette (at least 4.5:1), and the two kinds stay apart.
TEST(ShellItemKindColors, ReadOnTheListColourOfEitherPalette)
{
  const QPalette lFormer = QApplication::palette();
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Light ? "light" : "dark");
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    QApplication::setPalette(lPalette);
    const QColor lCompressed = ShellItemKindColor(false, false, true, true);
    const QColor lEncrypted = ShellItemKindColor(true, true, false, false);
    for (const QColor& lColor : {lCompressed, lEncrypted}) {
      ASSERT_TRUE(lColor.isValid());
      EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lColor), FromQColor(lPalette.color(QPalette::Base))),
                TColorHelper::cMinTextContrast)
          << lColor.name().toStdString();
    }
    EXPECT_GT(lCompressed.blue(), lCompressed.green()) << "compressed stays blue";
    EXPECT_GT(lEncrypted.green(), lEncrypted.blue()) << "encrypted stays green";
    EXPECT_FALSE(ShellItemKindColor(false, true, false, true).isValid()) << "both switches off";
  }
  QApplication::setPalette(lFormer);
}
