// The path controls offscreen: completion lists the folder typed into on a worker and gives
// every name of a hostile folder byte-exact; the folder combo box's own model under the
// model tester while it fills, resolves added folders and drops gone ones; the folder
// drop-down presenter's preselection and recent folders; drops of files of this machine
// only, and of dragged contents as bounded copies with clean names in a private folder; the
// drop-effect conversions, the path edit's filter check, its keys, mouse and focus
// arriving as its own, its colour and font, and the accessible names.
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "gui/shell/QivControls.DropTarget.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "gui/shell/QivShellBreadCrumbBar.Editor.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/QivControls.DropFiles.h"
#include "presenters/shell/Korvalin.Presenter.FolderDropDown.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Generous upper bound for background work to arrive; never a measure of speed.
constexpr int cGuardMs = 30000;

// The names in pFolder as find(1) gives them (bytes, decoded through the file-name codec).
QStringList NamesByFind(const QString& pFolder, bool pFoldersOnly)
{
  QProcess lFind;
  QStringList lArguments;
  if (pFoldersOnly)
    lArguments << QStringLiteral("-L");
  lArguments << pFolder << QStringLiteral("-mindepth") << QStringLiteral("1") << QStringLiteral("-maxdepth")
             << QStringLiteral("1");
  if (pFoldersOnly)
    lArguments << QStringLiteral("-type") << QStringLiteral("d");
  lArguments << QStringLiteral("-printf") << QStringLiteral("%f\\0");
  lFind.start(QStringLiteral("find"), lArguments);
  EXPECT_TRUE(lFind.waitForFinished(cGuardMs));
  QStringList lNames;
  for (const QByteArray& lName : lFind.readAllStandardOutput().split('\0'))
    if (!lName.isEmpty())
      lNames.append(DecodeFileName(lName));
  lNames.sort();
  return lNames;
}

QStringList ModelNames(const TQivPathCompletionModel& pModel, const QString& pFolder)
{
  QStringList lNames;
  for (int lRow = 0; lRow < pModel.rowCount(); ++lRow) {
    const QString lPath = pModel.index(lRow).data().toString();
    EXPECT_TRUE(lPath.startsWith(pFolder)) << lPath.toStdString();
    lNames.append(lPath.mid(pFolder.size()));
  }
  return lNames;
}

class PathCompletion : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fFolder = fTemp.path() + QStringLiteral("/hostile");
    const TGeneratedTree lTree = BuildGeneratedTree(
        fFolder, {QStringLiteral("--files"), QStringLiteral("60"), QStringLiteral("--dirs"), QStringLiteral("12"),
                  QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--hostile")});
    ASSERT_FIXTURE(lTree.Outcome());
  }

  void TearDown() override { RemoveTreeAt(EncodeFileName(fFolder)); }

  QTemporaryDir fTemp;
  QString fFolder;
};

TEST_F(PathCompletion, ListsEveryHostileNameOfTheTypedFolderOffTheMainThread)
{
  for (const bool lFoldersOnly : {false, true}) {
    SCOPED_TRACE(lFoldersOnly ? "folders only" : "all entries");
    TQivPathCompletionModel lModel;
    QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    lModel.SetFolderOnly(lFoldersOnly);
    QSignalSpy lFinished(&lModel, &TQivPathCompletionModel::ListingFinished);
    const QString lTyped = fFolder + QStringLiteral("/partial");
    lModel.SetTypedText(lTyped);
    // The listing runs on the pool: nothing is there before the main thread gets it back.
    EXPECT_EQ(lModel.rowCount(), 0);
    ASSERT_TRUE(lFinished.wait(cGuardMs));
    EXPECT_EQ(lFinished.first().first().toString(), fFolder + QLatin1Char('/'));
    const QStringList lExpected = NamesByFind(fFolder, lFoldersOnly);
    ASSERT_FALSE(lExpected.isEmpty());
    EXPECT_EQ(ModelNames(lModel, fFolder + QLatin1Char('/')), lExpected);
    // More typing in the same folder lists nothing again.
    lModel.SetTypedText(lTyped + QStringLiteral("x"));
    EXPECT_FALSE(lFinished.wait(200));
    // Every completion names an entry that exists under exactly these bytes.
    for (int lRow = 0; lRow < lModel.rowCount(); ++lRow)
      EXPECT_TRUE(PathExists(lModel.index(lRow).data().toString(), TItemKind::Any, TFollowLinks::No));
  }
}

TEST_F(PathCompletion, AnEditCompletesThroughItsCompleter)
{
  QLineEdit lEdit;
  QCompleter* lCompleter = EnableAutoComplete(&lEdit, {acoFileSystem, acoFolderOnly});
  ASSERT_NE(lCompleter, nullptr);
  auto* lModel = qobject_cast<TQivPathCompletionModel*>(lCompleter->model());
  ASSERT_NE(lModel, nullptr);
  EXPECT_TRUE(lModel->FolderOnly());
  QSignalSpy lFinished(lModel, &TQivPathCompletionModel::ListingFinished);
  lEdit.show();
  lEdit.setFocus();
  QTest::keyClicks(&lEdit, fFolder + QStringLiteral("/"));
  ASSERT_TRUE(lFinished.wait(cGuardMs));
  EXPECT_EQ(ModelNames(*lModel, fFolder + QLatin1Char('/')), NamesByFind(fFolder, true));
}

// ---- typing into the path boxes with the completion list open ------------------------------

// Counts the presses of one key that reach the object it watches.
class TKeyCounter : public QObject
{
public:
  TKeyCounter(int pKey, int& pCount)
      : fKey(pKey)
      , fCount(pCount)
  {
  }
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(pEvent)->key() == fKey)
      ++fCount;
    return QObject::eventFilter(pWatched, pEvent);
  }

private:
  int fKey;
  int& fCount;
};

// A tree of the test's own whose folders each have a sibling of the same start, so that the
// completion list has rows to show at every level.
class TypedPathCompletion : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fRoot = QDir(fTemp.path()).canonicalPath();
    for (const char* lFolder : {"/alpha/beta/gamma", "/alpha/betamax", "/alpine", "/alpha/beta/gammon"})
      ASSERT_TRUE(QDir().mkpath(fRoot + QLatin1String(lFolder)));
  }

  // Where the user's keys go: the completion list while it is open (it holds the keyboard),
  // otherwise the box.
  static QWidget* KeyTarget(QWidget* pBox)
  {
    QWidget* lPopup = QApplication::activePopupWidget();
    return lPopup ? lPopup : pBox;
  }

  // Types pPath into pBox key by key, as a user who waits for the list of each folder typed:
  // after every "/" the listing of that folder arrives and, where rows match, the list opens.
  // Returns how many times the list was open when the next keys came.
  static int TypeWithTheListOpen(QComboBox* pBox, QCompleter* pCompleter, const QString& pPath)
  {
    auto* lModel = qobject_cast<TQivPathCompletionModel*>(pCompleter->model());
    EXPECT_NE(lModel, nullptr);
    int lOpen = 0;
    qsizetype lStart = 0;
    while (lStart < pPath.size()) {
      const qsizetype lSlash = pPath.indexOf(QLatin1Char('/'), lStart);
      const qsizetype lEnd = lSlash < 0 ? pPath.size() : lSlash + 1;
      const QString lPart = pPath.mid(lStart, lEnd - lStart);
      if (pCompleter->popup()->isVisible())
        ++lOpen;
      QSignalSpy lFinished(lModel, &TQivPathCompletionModel::ListingFinished);
      QTest::keyClicks(KeyTarget(pBox), lPart);
      EXPECT_EQ(pBox->lineEdit()->text(), pPath.left(lEnd)) << "after typing " << qPrintable(lPart);
      if (lPart.endsWith(QLatin1Char('/'))) {
        EXPECT_TRUE(lFinished.wait(cGuardMs)) << "no listing of " << qPrintable(pPath.left(lEnd));
        // The rows arrived: the list opens on them (or stays shut when none match).
        QCoreApplication::processEvents();
      }
      lStart = lEnd;
    }
    return lOpen;
  }

  QTemporaryDir fTemp;
  QString fRoot;
};

// Both path boxes, the main window's folder box and the address box of the breadcrumb bar
// (the scan-target picker's path box), keep every key typed while the list is open; Tab
// still takes the highlighted suggestion, and one Return closes the list and confirms.
TEST_F(TypedPathCompletion, TheBoxesKeepEveryKeyTypedWithTheListOpen)
{
  struct TBox
  {
    const char* Name;
    std::function<std::shared_ptr<TQivCustomFolderCombo>()> Make;
  };
  const TBox cBoxes[] = {
      {"folder box",
       [] {
         auto lCombo =
             std::make_unique<TQivFolderCombo>([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
         // The root file system is listed and chosen, as in the main window.
         lCombo->SetDriveSource([] {
           TMountEntry lRoot;
           lRoot.MountPoint = QStringLiteral("/");
           lRoot.FileSystemType = QStringLiteral("ext4");
           lRoot.Source = QStringLiteral("/dev/nonexistent");
           return QList<TMountEntry>{lRoot};
         });
         lCombo->SetIncludeDrives(true);
         lCombo->SetEditable(true);
         return std::shared_ptr<TQivCustomFolderCombo>(std::move(lCombo));
       }},
      {"address box", [] { return std::shared_ptr<TQivCustomFolderCombo>(TBreadCrumbComboBox::Create(nullptr)); }},
  };
  for (const TBox& lCase : cBoxes) {
    SCOPED_TRACE(lCase.Name);
    const std::shared_ptr<TQivCustomFolderCombo> lBox = lCase.Make();
    // A folder on the way was typed before: it is among the box's entries.
    const QString lTypedBefore = fRoot + QStringLiteral("/alpha");
    lBox->InsertItem(0, 0, Make<TTestItemIdList>(lTypedBefore), {}, lTypedBefore);
    QCompleter* lCompleter = lBox->lineEdit()->completer();
    ASSERT_NE(lCompleter, nullptr);
    ASSERT_NE(qobject_cast<TQivPathCompletionModel*>(lCompleter->model()), nullptr);
    lBox->show();
    lBox->activateWindow();
    lBox->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lBox->hasFocus(); }, cGuardMs));
    // The folder box shows its chosen drive; the user replaces what the box shows.
    if (auto* lFolderBox = qobject_cast<TQivFolderCombo*>(lBox.get())) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return lFolderBox->currentText() == QStringLiteral("/"); }, cGuardMs));
    }
    lBox->lineEdit()->selectAll();

    const QString lPath = fRoot + QStringLiteral("/alpha/beta/gamm");
    const int lOpen = TypeWithTheListOpen(lBox.get(), lCompleter, lPath);
    // The list was open for the keys of the test's own folders at least.
    EXPECT_GE(lOpen, 3);
    EXPECT_EQ(lBox->lineEdit()->text(), lPath);

    // Down highlights a suggestion, Tab takes it.
    ASSERT_TRUE(lCompleter->popup()->isVisible());
    QTest::keyClick(lCompleter->popup(), Qt::Key_Down);
    QTest::keyClick(lCompleter->popup(), Qt::Key_Down);
    EXPECT_EQ(lBox->lineEdit()->text(), lPath + QStringLiteral("on"));
    QTest::keyClick(lCompleter->popup(), Qt::Key_Tab);
    EXPECT_FALSE(lCompleter->popup()->isVisible());
    EXPECT_EQ(lBox->lineEdit()->text(), lPath + QStringLiteral("on"));

    // One Return with the list open closes it and reaches the box once, as with the list shut.
    int lReturns = 0;
    TKeyCounter lCounter(Qt::Key_Return, lReturns);
    lBox->installEventFilter(&lCounter);
    lBox->lineEdit()->selectAll();
    const QString lOther = fRoot + QStringLiteral("/alpha/bet");
    TypeWithTheListOpen(lBox.get(), lCompleter, lOther);
    ASSERT_TRUE(lCompleter->popup()->isVisible());
    QTest::keyClick(KeyTarget(lBox.get()), Qt::Key_Return);
    EXPECT_FALSE(lCompleter->popup()->isVisible());
    EXPECT_EQ(lReturns, 1);
    EXPECT_EQ(lBox->lineEdit()->text(), lOther);
    lBox->removeEventFilter(&lCounter);
    lBox->hide();
  }
}

// ---- folder combo box -------------------------------------------------------------------

TMountEntry Mount(const QString& pMountPoint)
{
  TMountEntry lEntry;
  lEntry.MountPoint = pMountPoint;
  lEntry.FileSystemType = QStringLiteral("ext4");
  lEntry.Source = QStringLiteral("/dev/nonexistent");
  return lEntry;
}

class FolderCombo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fCombo = std::make_unique<TQivFolderCombo>([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
    fTester = std::make_unique<QAbstractItemModelTester>(fCombo->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fCombo->SetDriveSource([this] { return fDrives; });
  }

  // Adds pPath and waits until its resolution arrived.
  void AddAndWait(const QString& pPath, bool pSelect)
  {
    QSignalSpy lResolved(fCombo.get(), &TQivFolderCombo::FolderResolved);
    fCombo->AddFolder(pPath, 0, pSelect);
    ASSERT_TRUE(lResolved.wait(cGuardMs));
  }

  QStringList Captions() const
  {
    QStringList lCaptions;
    for (int lRow = 0; lRow < fCombo->count(); ++lRow)
      lCaptions.append(fCombo->itemText(lRow));
    return lCaptions;
  }

  QTemporaryDir fTemp;
  QList<TMountEntry> fDrives{Mount(QStringLiteral("/srv")), Mount(QStringLiteral("/"))};
  std::unique_ptr<TQivFolderCombo> fCombo;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(FolderCombo, FillsWithDrivesThenTakesResolvedFoldersAndRefusesMissingOnes)
{
  fCombo->SetIncludeDrives(true);
  fCombo->show();
  // Drives first, ordered by path; the root file system is preselected.
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv")}));
  EXPECT_EQ(fCombo->currentText(), QStringLiteral("/"));
  EXPECT_EQ(fCombo->Version(), QStringLiteral("TQivFolderCombo V12.3.0.931"));

  const QString lFolder = fTemp.path() + QStringLiteral("/a b");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  AddAndWait(lFolder, true);
  EXPECT_EQ(fCombo->currentText(), lFolder);
  EXPECT_EQ(fCombo->IndexOfPath(lFolder + QLatin1Char('/')), fCombo->currentIndex());
  // Local paths are exact: another letter case is another folder.
  EXPECT_EQ(fCombo->IndexOfPath(fTemp.path() + QStringLiteral("/A B")), -1);

  AddAndWait(fTemp.path() + QStringLiteral("/missing"), true);
  EXPECT_EQ(fCombo->IndexOfPath(fTemp.path() + QStringLiteral("/missing")), -1);
  EXPECT_EQ(fCombo->count(), 3);

  // A refresh keeps the drives first; an added folder that went away is dropped after the
  // background check.
  ASSERT_TRUE(QDir(lFolder).removeRecursively());
  QSignalSpy lRemoved(fCombo->Model(), &QAbstractItemModel::rowsRemoved);
  fCombo->FullRefresh();
  ASSERT_TRUE(lRemoved.wait(cGuardMs));
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv")}));

  // Switching the drives off clears them.
  fCombo->SetIncludeDrives(false);
  EXPECT_EQ(fCombo->count(), 0);
}

TEST_F(FolderCombo, ArrivingDrivesShowAtOnceAndGoneOnesLeaveAfterTheRefresh)
{
  fCombo->SetIncludeDrives(true);
  fCombo->show();
  const QString lDrive = fTemp.path() + QStringLiteral("/stick");
  ASSERT_TRUE(QDir().mkpath(lDrive));
  fDrives.append(Mount(lDrive));
  fCombo->ChangeNotification(neDriveAdd, lDrive);
  EXPECT_NE(fCombo->IndexOfCaption(lDrive), -1);
  // Drives stay ahead of added folders and ordered by path.
  EXPECT_EQ(fCombo->itemText(0), QStringLiteral("/"));
  // A folder update of another folder changes nothing; the drive that went away leaves
  // with the refresh that its removal schedules, once its path check failed.
  fCombo->ChangeNotification(neFolderUpdate, fTemp.path());
  EXPECT_EQ(fCombo->count(), 3);
  fDrives.removeLast();
  ASSERT_TRUE(QDir(lDrive).removeRecursively());
  QSignalSpy lRemoved(fCombo->Model(), &QAbstractItemModel::rowsRemoved);
  fCombo->ChangeNotification(neDriveRemove, lDrive);
  EXPECT_EQ(fCombo->count(), 3); // not before the current event is done
  ASSERT_TRUE(lRemoved.wait(cGuardMs));
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv")}));
}

TMountEntry Mount(const QString& pMountPoint, const QString& pType)
{
  TMountEntry lEntry = Mount(pMountPoint);
  lEntry.FileSystemType = pType;
  return lEntry;
}

// Which mounts the switches list: a cloud client's mount with the clouds (and as a network
// drive with the drives), a phone only with the mobile devices, an optical disc only with
// the removable drives; each once.
TEST_F(FolderCombo, SwitchesChooseDrivesCloudsAndDevicesByFileSystemType)
{
  fDrives = {Mount(QStringLiteral("/")), Mount(QStringLiteral("/srv")),
             Mount(QStringLiteral("/mnt/cloud"), QStringLiteral("fuse.rclone")),
             Mount(QStringLiteral("/run/user/1000/phone"), QStringLiteral("fuse.jmtpfs")),
             Mount(QStringLiteral("/media/cd"), QStringLiteral("iso9660"))};
  struct TCase
  {
    const char* Name;
    bool Drives, Removable, Clouds, Mobile;
    std::vector<const char*> Expected;
  };
  const TCase cCases[] = {
      {"drives", true, false, false, false, {"/", "/srv", "/mnt/cloud"}},
      {"drives and removable", true, true, false, false, {"/", "/media/cd", "/srv", "/mnt/cloud"}},
      {"clouds", false, false, true, false, {"/mnt/cloud"}},
      {"drives and clouds", true, false, true, false, {"/", "/srv", "/mnt/cloud"}},
      {"mobile devices", false, false, false, true, {"/run/user/1000/phone"}},
      {"nothing", false, true, false, false, {}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fCombo = std::make_unique<TQivFolderCombo>([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
    fTester = std::make_unique<QAbstractItemModelTester>(fCombo->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fCombo->SetDriveSource([this] { return fDrives; });
    fCombo->show();
    fCombo->SetIncludeDrives(lCase.Drives);
    fCombo->SetIncludeRemovableDrives(lCase.Removable);
    fCombo->SetIncludeClouds(lCase.Clouds);
    fCombo->SetIncludeMobileDevices(lCase.Mobile);
    QStringList lExpected;
    for (const char* lCaption : lCase.Expected)
      lExpected.append(QString::fromUtf8(lCaption));
    EXPECT_EQ(Captions(), lExpected);
  }
  // Clouds off again: the cloud mount stays as the network drive it is, once.
  fCombo = std::make_unique<TQivFolderCombo>([](const QString& pPath) { return Make<TTestItemIdList>(pPath); });
  fCombo->SetDriveSource([this] { return fDrives; });
  fCombo->show();
  fCombo->SetIncludeClouds(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("/mnt/cloud")});
  fCombo->SetIncludeDrives(true);
  fCombo->SetIncludeClouds(false);
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv"), QStringLiteral("/mnt/cloud")}));
  // A cloud mount that arrives shows at once.
  fCombo->SetIncludeDrives(false);
  fCombo->SetIncludeClouds(true);
  fDrives.append(Mount(QStringLiteral("/mnt/bucket"), QStringLiteral("fuse.s3fs")));
  fCombo->ChangeNotification(neDriveAdd, QStringLiteral("/mnt/bucket"));
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/mnt/bucket"), QStringLiteral("/mnt/cloud")}));
}

// A disabled box is filled afresh when enabled again, and the default entry selected; a
// sorted box that was unsorted is ordered at once.
TEST_F(FolderCombo, EnablingAgainRefillsAndSortingOrdersAtOnce)
{
  fCombo->SetIncludeDrives(true);
  fCombo->show();
  fCombo->setEnabled(false);
  fDrives.append(Mount(QStringLiteral("/data")));
  fCombo->FullRefresh(); // disabled: nothing happens
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/srv")}));
  fCombo->setCurrentIndex(-1);
  fCombo->setEnabled(true);
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("/"), QStringLiteral("/data"), QStringLiteral("/srv")}));
  EXPECT_EQ(fCombo->currentText(), QStringLiteral("/"));

  fCombo->SetSorted(false);
  fCombo->InsertItem(-1, 0, Make<TTestItemIdList>(QStringLiteral("/a")), {}, {});
  EXPECT_EQ(fCombo->itemText(fCombo->count() - 1), QStringLiteral("/a"));
  fCombo->SetSorted(true);
  // Persistent drives first, then the added folder.
  EXPECT_EQ(Captions(),
            (QStringList{QStringLiteral("/"), QStringLiteral("/data"), QStringLiteral("/srv"), QStringLiteral("/a")}));
}

TEST_F(FolderCombo, PresenterPreselectsTheRootAndOffersRecentFoldersButNoDriveLetters)
{
  const QString lRecent = fTemp.path();
  TShellComboPresenter lPresenter(fCombo.get(), [lRecent] {
    return QStringList{QStringLiteral("D:"), QStringLiteral("C:\\"), lRecent};
  });
  QSignalSpy lResolved(fCombo.get(), &TQivFolderCombo::FolderResolved);
  fCombo->show(); // fills, fires OnPopulated
  EXPECT_TRUE(fCombo->IncludeDrives());
  EXPECT_TRUE(fCombo->IncludeMyDocuments());
  EXPECT_EQ(fCombo->currentText(), QStringLiteral("/"));
  ASSERT_TRUE(lResolved.wait(cGuardMs));
  EXPECT_NE(fCombo->IndexOfPath(lRecent), -1);
  EXPECT_EQ(fCombo->IndexOfCaption(QStringLiteral("D:")), -1);
  EXPECT_EQ(fCombo->IndexOfCaption(QStringLiteral("C:\\")), -1);
  lPresenter.Dispose();
  EXPECT_EQ(lPresenter.View(), nullptr);
}

TEST_F(FolderCombo, PresenterFollowsTheShownRootUnlessItIsVirtual)
{
  TModelSettingsScope lSettings;
  TShellComboPresenter lPresenter(fCombo.get(), {});
  fCombo->show();
  const QString lScanned = fTemp.path() + QStringLiteral("/scanned");
  ASSERT_TRUE(QDir().mkpath(lScanned));
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(lScanned);
  QSignalSpy lResolved(fCombo.get(), &TQivFolderCombo::FolderResolved);
  lPresenter.Update(Ref<IHierarchicalElement>(Make<TTestElement>(lRoot, nullptr)), ualFull);
  ASSERT_TRUE(lResolved.wait(cGuardMs));
  EXPECT_EQ(fCombo->currentText(), lScanned);
  // Another element of the same root selects the root again.
  fCombo->setCurrentIndex(0);
  lPresenter.Update(Ref<IHierarchicalElement>(Make<TTestElement>(lRoot, nullptr)), ualFull);
  EXPECT_EQ(fCombo->currentText(), lScanned);
  // An element of a virtual root leaves the box as it is.
  fCombo->setCurrentIndex(0);
  const Ref<TTestRoot> lVirtual = Make<TTestRoot>(lScanned, RootStateValid | rsVirtual);
  lPresenter.Update(Ref<IHierarchicalElement>(Make<TTestElement>(lVirtual, nullptr)), ualFull);
  EXPECT_EQ(fCombo->currentIndex(), 0);
  lPresenter.Dispose();
}

TEST_F(FolderCombo, CarriesAccessibleNames)
{
  fCombo->SetEditable(true);
  fCombo->show();
  QAccessibleInterface* lCombo = QAccessible::queryAccessibleInterface(fCombo.get());
  ASSERT_NE(lCombo, nullptr);
  EXPECT_EQ(lCombo->text(QAccessible::Name), QStringLiteral("Folder"));
  TQivPathEdit lEdit;
  lEdit.show();
  QAccessibleInterface* lEditPart = QAccessible::queryAccessibleInterface(lEdit.Edit());
  QAccessibleInterface* lButton = QAccessible::queryAccessibleInterface(lEdit.Button());
  ASSERT_NE(lEditPart, nullptr);
  ASSERT_NE(lButton, nullptr);
  EXPECT_EQ(lEditPart->text(QAccessible::Name), QStringLiteral("Path"));
  EXPECT_EQ(lButton->text(QAccessible::Name), QStringLiteral("Browse"));
}

// ---- path edit ---------------------------------------------------------------------------

TEST(PathEdit, CheckFilterFollowsMasksAndFolderMode)
{
  struct TCase
  {
    const char* Path;
    const char* Filter;
    bool FolderMode;
    bool Expected;
  };
  const TCase cCases[] = {
      {"", "", false, false},
      {"/data/", "", false, false},
      {"/data/", "", true, true},
      {"/data/any.bin", "", false, true},
      {"/data/a.log", "Text files|*.txt;*.log", false, true},
      {"/data/b.xyz", "Text files|*.txt;*.log", false, false},
      {"/data/r.CSV", "*.csv", false, true},
      {"/data/r.txt", "*.csv", false, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    TQivPathEdit lEdit;
    lEdit.SetFolderMode(lCase.FolderMode);
    lEdit.SetFileFilter(QString::fromUtf8(lCase.Filter));
    lEdit.SetPath(QString::fromUtf8(lCase.Path));
    EXPECT_EQ(lEdit.CheckFilter(), lCase.Expected);
  }
}

// Local paths are exact: the same path again changes nothing, the same letters in another
// case are another file and are taken.
TEST(PathEdit, SamePathChangesNothingAndOtherCaseIsAnotherPath)
{
  TQivPathEdit lEdit;
  lEdit.SetPath(QStringLiteral("/Data/Log.txt"));
  QSignalSpy lChanged(&lEdit, &TQivPathEdit::Changed);
  lEdit.SetPath(QStringLiteral("/Data/Log.txt"));
  EXPECT_EQ(lChanged.count(), 0);
  lEdit.SetPath(QStringLiteral("/data/log.TXT"));
  EXPECT_EQ(lChanged.count(), 1);
  EXPECT_EQ(lEdit.Path(), QStringLiteral("/data/log.TXT"));
  bool lAsked = false;
  lEdit.OnButtonClick = [&lAsked](TQivPathEdit*, bool& pAllowOpen) {
    lAsked = true;
    pAllowOpen = false;
  };
  QSignalSpy lClicked(&lEdit, &TQivPathEdit::Clicked);
  lEdit.Button()->click(); // no dialog opens: the handler refused
  EXPECT_TRUE(lAsked);
  EXPECT_EQ(lClicked.count(), 1);
}

// The owner's menus: the edit box's, the button's, and the edit box's for the button while
// it has none of its own. Each opened menu is recorded and closed at once.
TEST(PathEdit, ShowsTheOwnersMenusOfTheEditBoxAndTheButton)
{
  TQivPathEdit lEdit;
  lEdit.resize(300, 24);
  lEdit.show();
  QMenu lEditMenu, lButtonMenu;
  lEditMenu.addAction(QStringLiteral("Clear"));
  lButtonMenu.addAction(QStringLiteral("Recent"));
  QStringList lShown;
  for (QMenu* lMenu : {&lEditMenu, &lButtonMenu})
    QObject::connect(lMenu, &QMenu::aboutToShow, lMenu, [lMenu, &lShown] {
      lShown.append(lMenu->actions().first()->text());
      QTimer::singleShot(0, lMenu, &QMenu::close);
    });
  const auto lRequest = [](QWidget* pWidget) { Q_EMIT pWidget->customContextMenuRequested(QPoint(2, 2)); };
  lEdit.SetPopupMenu(&lEditMenu);
  lRequest(lEdit.Button()); // the button has none: the edit box's
  lRequest(lEdit.Edit());
  lEdit.SetPopupMenuButton(&lButtonMenu);
  lRequest(lEdit.Button());
  EXPECT_EQ(lShown, (QStringList{QStringLiteral("Clear"), QStringLiteral("Clear"), QStringLiteral("Recent")}));
}

// The keys of the edit box and the button arrive as the path edit's, with it as sender; a
// handler can swallow a key or type another character instead.
TEST(PathEdit, ForwardsTheInnerControlsKeysAndLetsHandlersChangeThem)
{
  TQivPathEdit lEdit;
  lEdit.resize(300, 24);
  lEdit.show();
  QStringList lSeen;
  lEdit.OnKeyDown = [&](TQivPathEdit* pSender, int& pKey, Qt::KeyboardModifiers) {
    EXPECT_EQ(pSender, &lEdit);
    lSeen.append(QStringLiteral("down ") + QString::number(pKey, 16));
    if (pKey == Qt::Key_X)
      pKey = 0;
  };
  lEdit.OnKeyPress = [&](TQivPathEdit* pSender, QChar& pKey) {
    EXPECT_EQ(pSender, &lEdit);
    lSeen.append(QStringLiteral("press ") + pKey);
    if (pKey == QLatin1Char('b'))
      pKey = QLatin1Char('B');
    else if (pKey == QLatin1Char('c'))
      pKey = QChar();
  };
  lEdit.OnKeyUp = [&](TQivPathEdit*, int& pKey, Qt::KeyboardModifiers) {
    lSeen.append(QStringLiteral("up ") + QString::number(pKey, 16));
  };
  QTest::keyClicks(lEdit.Edit(), QStringLiteral("abcx"));
  EXPECT_EQ(lEdit.Path(), QStringLiteral("aB"));
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("down 41"), QStringLiteral("press a"), QStringLiteral("up 41"),
                                QStringLiteral("down 42"), QStringLiteral("press b"), QStringLiteral("up 42"),
                                QStringLiteral("down 43"), QStringLiteral("press c"), QStringLiteral("up 43"),
                                QStringLiteral("down 58"), QStringLiteral("up 58")}));
  lSeen.clear();
  QTest::keyClick(lEdit.Button(), Qt::Key_F4);
  EXPECT_EQ(lSeen, (QStringList{QStringLiteral("down 1000033"), QStringLiteral("up 1000033")}));
}

// Clicks and the mouse of the edit box arrive as the path edit's, points relative to the
// edit box; focus coming in is told for the path edit and for each inner control, leaving
// once.
TEST(PathEdit, ForwardsClicksMouseAndFocus)
{
  QWidget lWindow;
  auto* lEdit = new TQivPathEdit(&lWindow);
  auto* lOther = new QLineEdit(&lWindow);
  lEdit->setGeometry(0, 0, 300, 24);
  lOther->setGeometry(0, 40, 300, 24);
  lWindow.show();
  lWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lWindow));
  lOther->setFocus();
  QSignalSpy lClicked(lEdit, &TQivPathEdit::Clicked);
  QSignalSpy lDoubleClicked(lEdit, &TQivPathEdit::DoubleClicked);
  QSignalSpy lDown(lEdit, &TQivPathEdit::MouseDown);
  QSignalSpy lUp(lEdit, &TQivPathEdit::MouseUp);
  QSignalSpy lEntered(lEdit, &TQivPathEdit::Entered);
  QSignalSpy lExited(lEdit, &TQivPathEdit::Exited);
  QTest::mouseClick(lEdit->Edit(), Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 5));
  EXPECT_EQ(lClicked.count(), 1);
  ASSERT_EQ(lDown.count(), 1);
  EXPECT_EQ(lDown.first().at(0).value<Qt::MouseButton>(), Qt::LeftButton);
  EXPECT_EQ(lDown.first().at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
  EXPECT_EQ(lDown.first().at(2).toPoint(), QPoint(7, 5));
  EXPECT_EQ(lUp.count(), 1);
  QTest::mouseDClick(lEdit->Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(7, 5));
  EXPECT_EQ(lDoubleClicked.count(), 1);

  lOther->setFocus();
  lEntered.clear();
  lExited.clear();
  lEdit->Edit()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(lEntered.count(), 2); // the path edit's own, then the edit box's
  lEdit->Button()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(lEntered.count(), 3);
  EXPECT_EQ(lExited.count(), 0);
  lOther->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(lExited.count(), 1);
}

// The colour is the edit box's background and the panel's; a system colour follows the
// palette; clWindow leaves the style's look alone. The font: the parent's, the desktop's
// with UseSystemFont, the parent's again with ParentFont.
TEST(PathEdit, ColorAndFontFollowTheirSources)
{
  QWidget lParent;
  QFont lParentFont = lParent.font();
  lParentFont.setPointSize(lParentFont.pointSize() + 5);
  lParent.setFont(lParentFont);
  auto* lEdit = new TQivPathEdit(&lParent);
  EXPECT_EQ(lEdit->Color(), clWindow);
  EXPECT_FALSE(lEdit->Edit()->testAttribute(Qt::WA_SetPalette));

  lEdit->SetColor(0x0000FF); // $00BBGGRR: red
  EXPECT_EQ(lEdit->Edit()->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(lEdit->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_TRUE(lEdit->autoFillBackground());

  const QPalette lOld = QApplication::palette();
  lEdit->SetColor(clBtnFace);
  EXPECT_EQ(lEdit->Edit()->palette().color(QPalette::Base), lOld.color(QPalette::Button));
  QPalette lChanged = lOld;
  lChanged.setColor(QPalette::Button, QColor(1, 2, 3));
  QApplication::setPalette(lChanged);
  QCoreApplication::sendPostedEvents(); // a palette change reaches the widgets queued
  EXPECT_EQ(lEdit->Edit()->palette().color(QPalette::Base), QColor(1, 2, 3));
  QApplication::setPalette(lOld);
  QCoreApplication::sendPostedEvents();
  lEdit->SetColor(clWindow);
  EXPECT_EQ(lEdit->Edit()->palette().color(QPalette::Base), lOld.color(QPalette::Base));
  EXPECT_FALSE(lEdit->autoFillBackground());

  EXPECT_TRUE(lEdit->ParentFont());
  EXPECT_FALSE(lEdit->UseSystemFont());
  EXPECT_EQ(lEdit->Edit()->font().pointSize(), lParentFont.pointSize());
  lEdit->SetUseSystemFont(true);
  EXPECT_EQ(lEdit->font(), QApplication::font(lEdit));
  EXPECT_NE(lEdit->Edit()->font().pointSize(), lParentFont.pointSize());
  lEdit->SetParentFont(true);
  EXPECT_FALSE(lEdit->UseSystemFont());
  EXPECT_EQ(lEdit->Edit()->font().pointSize(), lParentFont.pointSize());
  // Off, the font of the moment stays when the parent's changes.
  lEdit->SetParentFont(false);
  EXPECT_FALSE(lEdit->ParentFont());
  QFont lLarger = lParentFont;
  lLarger.setPointSize(lParentFont.pointSize() + 3);
  lParent.setFont(lLarger);
  EXPECT_EQ(lEdit->Edit()->font().pointSize(), lParentFont.pointSize());
}

// ---- drops -------------------------------------------------------------------------------

TEST(DropEffects, ModesAndAllowedSets)
{
  EXPECT_EQ(DropEffectFromCopyMode(deDefault, DropEffectsOf({deCopy, deMove})), 3);
  EXPECT_EQ(DropEffectFromCopyMode(deMove, DropEffectsOf({deCopy, deMove})), 2);
  EXPECT_EQ(DropEffectFromCopyMode(deLink, 0), 4);
  EXPECT_EQ(DropEffectFromCopyMode(deNone, DropEffectsOf({deDefault})), 0);
  EXPECT_EQ(DropEffectFromCopyMode(deDefault, DropEffectsOf({deDefault})), 7);
  EXPECT_EQ(DropEffectFromCopyMode(deDefault, DropEffectsOf({deNone, deCopy})), 0);
  EXPECT_EQ(CopyModeFromDropEffect(3), deDefault);
  EXPECT_EQ(CopyModeFromDropEffect(7), deDefault);
  EXPECT_EQ(CopyModeFromDropEffect(0), deNone);
}

// Drag data as another program's drag hands it over: the bytes as sent (QMimeData's own
// store would parse and re-encode a URI list).
class TRawDragData : public QMimeData
{
public:
  explicit TRawDragData(QByteArray pUriList)
      : fUriList(std::move(pUriList))
  {
  }
  QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
  QVariant retrieveData(const QString& pMimeType, QMetaType) const override
  {
    return pMimeType == QLatin1String("text/uri-list") ? QVariant(fUriList) : QVariant();
  }

private:
  const QByteArray fUriList;
};

class ControlDrop : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fDropFiles = Make<TQivDropFiles>();
    fTarget = new TQivControlDropTarget(&fControl, fDropFiles);
    fDropFiles->OnDragEnter = [this](TQivDropFiles*, int, const QPoint&, TQivDropEffect& pEffect) {
      ++fEnters;
      pEffect = deCopy;
    };
    // The owner says what the drop does: here a copy.
    fDropFiles->OnDrop = [this](TQivDropFiles* pSender, int, const QPoint&, TQivDropEffect& pEffect) {
      fDropped = pSender->DroppedFiles();
      pEffect = deCopy;
    };
    fControl.resize(100, 100);
    fControl.show();
  }

  // Drags pUriList over the control and drops it; answers whether the drop was taken.
  bool DragAndDrop(const QByteArray& pUriList)
  {
    TRawDragData lData(pUriList);
    QDragEnterEvent lEnter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fControl, &lEnter);
    if (!lEnter.isAccepted())
      return false;
    QDropEvent lDrop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fControl, &lDrop);
    return lDrop.isAccepted();
  }

  QWidget fControl;
  Ref<TQivDropFiles> fDropFiles;
  TQivControlDropTarget* fTarget = nullptr; // owned by fControl
  int fEnters = 0;
  QStringList fDropped;
};

TEST_F(ControlDrop, TakesFilesOfThisMachineByteExact)
{
  struct TCase
  {
    QByteArray UriList;
    QStringList Expected;
  };
  const TCase cCases[] = {
      {"file:///tmp/a%20b\r\n", {QStringLiteral("/tmp/a b")}},
      {"file://localhost/srv/caf%C3%A9\r\n", {QStringLiteral("/srv/caf\u00e9")}},
      // A byte that is no UTF-8 keeps its place in the codec's private block.
      {"file:///tmp/%FF", {QStringLiteral("/tmp/") + QChar(0xEFFF)}},
      {"# a comment\r\nfile:///a\r\nfile:///b\r\n", {QStringLiteral("/a"), QStringLiteral("/b")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.UriList.toStdString());
    fEnters = 0;
    fDropped.clear();
    ASSERT_TRUE(DragAndDrop(lCase.UriList));
    EXPECT_EQ(fEnters, 1);
    EXPECT_EQ(fDropped, lCase.Expected);
  }
  // Files of their own need no copies: no temporary folder was made.
  EXPECT_TRUE(fDropFiles->TempRootFolder().isEmpty());
  EXPECT_TRUE(fDropFiles->TempFiles().isEmpty());
}

TEST_F(ControlDrop, RefusesADragWithAFileOfAnotherHostOrBeyondTheLimit)
{
  const QByteArray lTooLarge =
      QByteArray("file:///tmp/a\r\n") + QByteArray(int(cMaxDropBytes), '#') + QByteArray("\r\n");
  for (const QByteArray& lList :
       {QByteArray("file:///tmp/a\r\nfile://otherhost/tmp/b\r\n"), QByteArray("https://example.org/x\r\n"),
        QByteArray("file:///tmp/a%00b\r\n"), QByteArray("file:///tmp/\xC3\xA9\r\n"), lTooLarge}) {
    SCOPED_TRACE(lList.left(60).toStdString());
    fDropped.clear();
    fEnters = 0;
    EXPECT_FALSE(DragAndDrop(lList));
    EXPECT_EQ(fEnters, 0);
    EXPECT_TRUE(fDropped.isEmpty());
  }
}

// ---- virtual items -----------------------------------------------------------------------

// Drag data as another program offers it: formats in its order, bytes as sent.
class TOfferedData : public QMimeData
{
public:
  explicit TOfferedData(QList<std::pair<QString, QByteArray>> pOffers)
      : fOffers(std::move(pOffers))
  {
  }
  QStringList formats() const override
  {
    QStringList lFormats;
    for (const auto& lOffer : fOffers)
      lFormats.append(lOffer.first);
    return lFormats;
  }
  bool hasFormat(const QString& pFormat) const override { return formats().contains(pFormat); }

protected:
  QVariant retrieveData(const QString& pMimeType, QMetaType) const override
  {
    for (const auto& lOffer : fOffers)
      if (lOffer.first == pMimeType)
        return QVariant(lOffer.second);
    return {};
  }

private:
  const QList<std::pair<QString, QByteArray>> fOffers;
};

// Names and contents as a test gives them; an empty contents entry has none to give.
class TVirtualTestData : public TInterfacedObject,
                         public virtual IFileNamesDataObject,
                         public virtual IFileContentsDataObject
{
public:
  TVirtualTestData(QStringList pNames, QList<QByteArray> pContents)
      : fNames(std::move(pNames))
      , fContents(std::move(pContents))
  {
  }
  QStringList GetFileNames() override { return fNames; }
  bool GetFileContents(int pIndex, int64_t pMaxBytes, QByteArray& pContents) override
  {
    if (pIndex < 0 || pIndex >= fContents.size())
      return false;
    pContents = fContents.at(pIndex);
    return int64_t(pContents.size()) <= pMaxBytes;
  }

private:
  const QStringList fNames;
  const QList<QByteArray> fContents;
};

QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<unreadable>");
}

// The regular files below pFolder (links not followed), sorted.
QStringList FilesBelow(const QString& pFolder)
{
  QStringList lFiles;
  QDirIterator lWalk(pFolder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
  while (lWalk.hasNext())
    lFiles.append(lWalk.next());
  lFiles.sort();
  return lFiles;
}

class VirtualDrop : public ControlDrop
{
protected:
  // Drags pOffers over the control and drops them; whether the drop was taken.
  bool DragAndDropOffers(const QList<std::pair<QString, QByteArray>>& pOffers)
  {
    TOfferedData lData(pOffers);
    QDragEnterEvent lEnter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fControl, &lEnter);
    if (!lEnter.isAccepted())
      return false;
    QDropEvent lDrop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&fControl, &lDrop);
    return lDrop.isAccepted();
  }
};

// Contents without a file of their own arrive as copies in the instance's folder below the
// user's private temporary folder, named as the source suggests (cleaned) or after the URI,
// with the type's extension when the name has none.
TEST_F(VirtualDrop, CopiesContentsIntoTheInstancesTemporaryFolder)
{
  const QByteArray lPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1000, '\x7f');
  struct TCase
  {
    const char* Name;
    QList<std::pair<QString, QByteArray>> Offers;
    QString Expected; // the copy's name
    QByteArray Contents;
  };
  const TCase cCases[] = {
      {"a browser's picture",
       {{QStringLiteral("text/uri-list"), "https://example.org/pics/cat.jpg?size=2\r\n"},
        {QStringLiteral("text/x-moz-url"), "x"},
        {QStringLiteral("application/x-qt-image"), "x"},
        {QStringLiteral("text/html"), "<img src=cat.jpg>"},
        {QStringLiteral("image/png"), lPicture}},
       QStringLiteral("cat.jpg"),
       lPicture},
      {"a named text that tries to climb out",
       {{QStringLiteral("application/x-kde-suggestedfilename"), "../../etc/passwd"},
        {QStringLiteral("text/plain"), "hello"}},
       QStringLiteral(".._.._etc_passwd"),
       "hello"},
      {"a picture without a name",
       {{QStringLiteral("image/png"), lPicture}},
       TQivDropFiles::cDefaultFileName + QStringLiteral(".png"),
       lPicture},
  };
  QStringList lAllCopies;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fDropped.clear();
    ASSERT_TRUE(DragAndDropOffers(lCase.Offers));
    ASSERT_EQ(fDropped.size(), 1);
    const QString lCopy = fDropped.first();
    EXPECT_EQ(lCopy.section(QLatin1Char('/'), -1), lCase.Expected);
    // root/<drag>/<name>, the root below the private temporary folder
    EXPECT_EQ(lCopy.section(QLatin1Char('/'), 0, -3), fDropFiles->TempRootFolder());
    EXPECT_TRUE(fDropFiles->TempRootFolder().startsWith(TTemporaryFiles::GetUserTempPath()));
    EXPECT_TRUE(PathExists(lCopy, TItemKind::RegularFile, TFollowLinks::No));
    EXPECT_EQ(ReadAll(lCopy), lCase.Contents);
    lAllCopies.append(lCopy);
  }
  EXPECT_EQ(fDropFiles->TempFiles(), lAllCopies);
  // The root goes with the instance, copies and all.
  const QString lRoot = fDropFiles->TempRootFolder();
  ASSERT_TRUE(PathExists(lRoot, TItemKind::Folder));
  fControl.removeEventFilter(fTarget);
  delete fTarget;
  fTarget = nullptr;
  fDropFiles = nullptr;
  EXPECT_FALSE(PathExists(lRoot, TItemKind::Any, TFollowLinks::No));
}

// Refused as a whole, with nothing written: text that may be a selection, private formats
// only, contents beyond the limit, virtual items with the temporary files off.
TEST_F(VirtualDrop, RefusesWhatIsNoFileOrTooLargeAndWritesNothing)
{
  const QList<QList<std::pair<QString, QByteArray>>> cRefused = {
      {{QStringLiteral("text/plain"), "a selection"}, {QStringLiteral("text/html"), "<b>a selection</b>"}},
      {{QStringLiteral("application/x-qt-image"), "x"}, {QStringLiteral("x-special/whatever"), "x"}},
      {{QStringLiteral("text/uri-list"), "https://example.org/x\r\n"}},
      {{QStringLiteral("image/png"), QByteArray(int(cMaxDropBytes) + 1, 'p')}},
  };
  for (const auto& lOffers : cRefused) {
    SCOPED_TRACE(lOffers.first().first.toStdString());
    fDropped.clear();
    EXPECT_FALSE(DragAndDropOffers(lOffers));
    EXPECT_TRUE(fDropped.isEmpty());
  }
  EXPECT_TRUE(fDropFiles->TempFiles().isEmpty());
  if (!fDropFiles->TempRootFolder().isEmpty()) {
    EXPECT_EQ(FilesBelow(fDropFiles->TempRootFolder()), QStringList());
  }
  fDropFiles->SetUseTemporaryFiles(false);
  EXPECT_FALSE(DragAndDropOffers({{QStringLiteral("image/png"), "x"}}));
}

// The drop-files component on its own: paths stay as they are beside the copies, equal names
// become "name (2)", a count or a total beyond the limits is refused, and a copy never goes
// through a link someone put in its place.
TEST(DropFilesCopies, NamesLimitsAndLinks)
{
  QTemporaryDir lOutside;
  ASSERT_TRUE(lOutside.isValid());
  const Ref<TQivDropFiles> lFiles = Make<TQivDropFiles>();
  int lEffect = 0;
  const Ref<IDataObject> lMixed =
      Make<TVirtualTestData>(QStringList{QStringLiteral("/srv/real"), QStringLiteral("a.txt"), QStringLiteral("a.txt"),
                                         QStringLiteral("a.txt")},
                             QList<QByteArray>{{}, "1", "2", "3"});
  EXPECT_EQ(TQivDropFiles::Version(), QStringLiteral("TQivDropFiles V12.3.0.931"));
  ASSERT_TRUE(lFiles->DragEnter(lMixed, 0, {}, lEffect));
  EXPECT_EQ(lFiles->DataObject(), lMixed); // held while the drag lasts
  ASSERT_TRUE(lFiles->Drop(lMixed, 0, {}, lEffect));
  EXPECT_EQ(lFiles->DataObject(), nullptr);
  const QStringList lDropped = lFiles->DroppedFiles();
  ASSERT_EQ(lDropped.size(), 4);
  EXPECT_EQ(lDropped.at(0), QStringLiteral("/srv/real"));
  QStringList lNames;
  QByteArray lContents;
  for (const QString& lPath : lDropped.mid(1)) {
    lNames.append(lPath.section(QLatin1Char('/'), -1));
    lContents += ReadAll(lPath);
  }
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("a.txt"), QStringLiteral("a (2).txt"), QStringLiteral("a (3).txt")}));
  EXPECT_EQ(lContents, QByteArray("123"));

  // One item more than a drop takes: refused at the enter already.
  QStringList lMany;
  QList<QByteArray> lManyContents;
  for (int i = 0; i <= TQivDropFiles::cMaxVirtualItems; ++i) {
    lMany.append(QStringLiteral("f%1").arg(i));
    lManyContents.append("x");
  }
  EXPECT_FALSE(lFiles->DragEnter(Make<TVirtualTestData>(lMany, lManyContents), 0, {}, lEffect));
  // Two items that are each within the limit but not together: nothing is written.
  const QStringList lBefore = FilesBelow(lFiles->TempRootFolder());
  const QByteArray lHalf(int(cMaxDropBytes / 2) + 1, 'h');
  const Ref<IDataObject> lLarge =
      Make<TVirtualTestData>(QStringList{QStringLiteral("x"), QStringLiteral("y")}, QList<QByteArray>{lHalf, lHalf});
  ASSERT_TRUE(lFiles->DragEnter(lLarge, 0, {}, lEffect));
  EXPECT_FALSE(lFiles->Drop(lLarge, 0, {}, lEffect));
  EXPECT_EQ(FilesBelow(lFiles->TempRootFolder()), lBefore);

  // A link put where the copy goes, between the enter and the drop: the drop is refused and
  // the link's target keeps its contents.
  const QString lTarget = lOutside.path() + QStringLiteral("/target");
  QFile lTargetFile(lTarget);
  ASSERT_TRUE(lTargetFile.open(QIODevice::WriteOnly));
  lTargetFile.write("kept");
  lTargetFile.close();
  const Ref<IDataObject> lOne = Make<TVirtualTestData>(QStringList{QStringLiteral("b")}, QList<QByteArray>{"new"});
  ASSERT_TRUE(lFiles->DragEnter(lOne, 0, {}, lEffect));
  ASSERT_EQ(lFiles->DroppedFiles().size(), 1);
  ASSERT_TRUE(QFile::link(lTarget, lFiles->DroppedFiles().first()));
  EXPECT_FALSE(lFiles->Drop(lOne, 0, {}, lEffect));
  EXPECT_EQ(ReadAll(lTarget), QByteArray("kept"));
}

TEST(DropFilesCopies, CleansNamesSoNoneLeavesTheFolder)
{
  const QString lLong = QString(300, QChar(0x00E9)) + QStringLiteral(".txt");
  struct TCase
  {
    QString Name;
    QString Expected;
  };
  const TCase cCases[] = {
      {QStringLiteral("a/b"), QStringLiteral("a_b")},
      {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
      {QStringLiteral(".."), TQivDropFiles::cDefaultFileName},
      {QStringLiteral("."), TQivDropFiles::cDefaultFileName},
      {QStringLiteral("  "), TQivDropFiles::cDefaultFileName},
      {QStringLiteral(" x.txt "), QStringLiteral("x.txt")},
      {QStringLiteral("a") + QChar(0) + QStringLiteral("b\nc"), QStringLiteral("a_b_c")},
      {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TQivDropFiles::CleanFileName(lCase.Name), lCase.Expected) << lCase.Name.toStdString();
  // Shortened to a file name's 255 bytes before its extension, whole characters only.
  const QString lShort = TQivDropFiles::CleanFileName(lLong);
  EXPECT_LE(EncodeFileName(lShort).size(), 255);
  EXPECT_GT(EncodeFileName(lShort).size(), 250);
  EXPECT_TRUE(lShort.endsWith(QStringLiteral(".txt")));
  EXPECT_EQ(DecodeFileName(EncodeFileName(lShort)), lShort);
  // Equal long names in one drop: each copy its own name, still within the length.
  const Ref<TQivDropFiles> lFiles = Make<TQivDropFiles>();
  const Ref<IDataObject> lSame =
      Make<TVirtualTestData>(QStringList{lLong, lLong, lLong}, QList<QByteArray>{"1", "2", "3"});
  int lEffect = 0;
  ASSERT_TRUE(lFiles->DragEnter(lSame, 0, {}, lEffect));
  ASSERT_TRUE(lFiles->Drop(lSame, 0, {}, lEffect));
  QStringList lNames;
  for (const QString& lPath : lFiles->DroppedFiles()) {
    const QString lName = lPath.section(QLatin1Char('/'), -1);
    EXPECT_LE(EncodeFileName(lName).size(), 255) << lName.toStdString();
    EXPECT_TRUE(PathExists(lPath, TItemKind::RegularFile, TFollowLinks::No)) << lName.toStdString();
    lNames.append(lName);
  }
  EXPECT_EQ(lNames.size(), 3);
  EXPECT_EQ(lNames.at(0), lShort);
  EXPECT_TRUE(lNames.at(1).endsWith(QStringLiteral(" (2).txt")));
  EXPECT_TRUE(lNames.at(2).endsWith(QStringLiteral(" (3).txt")));
}

} // namespace
