// The main window's scan entry actions over real scans of small folders: a path typed into
// the folder combo box and started (a blank box disables the start), typed key by key with
// the completion list open and started by one Enter, a choice from the box's
// list that the tree shows already selected there instead of scanned again; the scan-target
// browser opened with the typed text, the mail and SharePoint targets disabled with their
// reason; path-list files imported through the open dialog; the recently scanned paths
// scanned from the action's menu and emptied by its last entry; the mark that scans a scan
// at every start; the clipboard's folders imported into the drive list and its settings.
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanEntryActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"
#include "tests/gui/mainwindow/RecordingScanTargetBrowser.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int cEntryGuardMs = 60000;

// The scan-target browser, recording what it is opened with.
class MainScanEntryActions : public MainWindowActionsTest
{
protected:
  void Register() override { TQivGlobalContainer::RegisterType<IScanTargetBrowser, TRecordingScanTargetBrowser>(); }
  void SetUp() override
  {
    ASSERT_TRUE(fWork.isValid());
    // The desktop's list of recent files goes into the test's folder.
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME",
                                                             QFile::encodeName(fWork.filePath(QStringLiteral("data"))));
    MainWindowActionsTest::SetUp();
    TRecordingScanTargetBrowser::Opened().clear();
  }
  void TearDown() override
  {
    SetRemoteClipboardSource(nullptr);
    fTester.reset();
    MainWindowActionsTest::TearDown();
    if (fDrives)
      fDrives->Release();
    fDataHome.reset();
  }

  // A folder of the test with pFiles files of pBytes bytes each.
  QString Folder(const QString& pName, int pFiles = 0, int pBytes = 0) const
  {
    const QString lPath = fWork.filePath(pName);
    EXPECT_TRUE(QDir().mkpath(lPath));
    for (int i = 0; i < pFiles; ++i) {
      QFile lFile(lPath + QStringLiteral("/file%1.bin").arg(i));
      EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(QByteArray(pBytes, 'k'));
    }
    return QDir(lPath).absolutePath();
  }
  // A root's path names its folder with a trailing delimiter.
  static QString FolderPath(const QString& pPath)
  {
    return pPath.size() > 1 && pPath.endsWith(u'/') ? pPath.chopped(1) : pPath;
  }
  QStringList RootPaths() const
  {
    QStringList lPaths;
    for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fForm->Roots()->GetEnumerator(); lRoots->MoveNext();)
      lPaths.append(FolderPath(lRoots->GetCurrent()->GetPath()));
    return lPaths;
  }
  Ref<IHierarchicalRoot> RootOf(const QString& pPath) const
  {
    for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fForm->Roots()->GetEnumerator(); lRoots->MoveNext();)
      if (FolderPath(lRoots->GetCurrent()->GetPath()) == pPath)
        return lRoots->GetCurrent();
    return nullptr;
  }
  // Waits until the scan of pPath has ended; its root.
  Ref<IHierarchicalRoot> ScannedRoot(const QString& pPath) const
  {
    Ref<IHierarchicalRoot> lRoot;
    const bool lDone = QTest::qWaitFor(
        [&] {
          lRoot = RootOf(pPath);
          return lRoot && (lRoot->GetState() & (rsInitializing | rsScanning | rsScanFinished)) == rsScanFinished;
        },
        cEntryGuardMs);
    EXPECT_TRUE(lDone) << qPrintable(pPath) << " among " << qPrintable(RootPaths().join(u' '));
    return lDone ? lRoot : nullptr;
  }
  static int64_t Files(const Ref<IHierarchicalRoot>& pRoot)
  {
    return pRoot->GetRootFolder()->GetPlainValue(TViewTypeHelper::ToMetaData(vt_Files));
  }
  // The user types pText into the folder combo box (none of its entries chosen).
  void Type(const QString& pText)
  {
    TQivFolderCombo* lCombo = fForm->FolderCombo();
    ASSERT_NE(lCombo->lineEdit(), nullptr);
    lCombo->setCurrentIndex(-1);
    lCombo->lineEdit()->clear();
    if (!pText.isEmpty())
      QTest::keyClicks(lCombo, pText);
    ASSERT_EQ(lCombo->EditText(), pText);
  }
  // Answers the next file dialog with pText typed as the file name; pSeen gets it first.
  static std::unique_ptr<TModalWindowAnswerer> AnswerFileDialog(const QString& pText,
                                                                std::function<void(QFileDialog*)> pSeen = {})
  {
    return AnswerNextModalWindow({{Qt::Key_Return}}, [=](QWidget* pWindow) {
      if (pSeen)
        pSeen(qobject_cast<QFileDialog*>(pWindow));
      if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        lName->setFocus();
        lName->setText(pText);
      }
    });
  }
  // The window shown and active, its drive list over fake drives.
  TQivDriveList& ShownDriveList()
  {
    fSettings->SetShowDrivesPanel(true);
    Open(true);
    fForm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
    TQivDriveList& lList = *fForm->DriveList();
    fDrives = std::make_shared<DriveListTest::TFakeDrives>();
    fDrives->Set(QStringLiteral("/"), 100 * DriveListTest::cGiB, 40 * DriveListTest::cGiB);
    fTester = DriveListTest::Attach(lList, fDrives, {QStringLiteral("/")});
    lList.setEnabled(true);
    EXPECT_TRUE(DriveListTest::FillAndWait(lList));
    return lList;
  }

  QTemporaryDir fWork;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
  std::shared_ptr<DriveListTest::TFakeDrives> fDrives;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(MainScanEntryActions, ATypedPathIsScannedByStartAndABlankBoxDisablesIt)
{
  const QString lFolder = Folder(QStringLiteral("typed"), 3, 1000);
  Open(true);
  Type(QString());
  EXPECT_FALSE(Updated("StartScanningAction")->isEnabled());
  // Blanks around the path and enclosing quotes are not part of it.
  Type(QStringLiteral("  \"") + lFolder + QStringLiteral("\"\u00A0"));
  TQivCustomAction* lStart = Updated("StartScanningAction");
  ASSERT_TRUE(lStart->isEnabled());
  EXPECT_EQ(lStart->text(), QStringLiteral("&Start"));
  EXPECT_EQ(lStart->toolTip(), QStringLiteral("Scan selected path (e.g. folder or network path)."));
  EXPECT_EQ(lStart->Category(), QStringLiteral("Scan"));
  lStart->trigger();
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(lFolder);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(RootPaths(), QStringList{lFolder});
  EXPECT_EQ(Files(lRoot), 3);
  EXPECT_EQ(lRoot->GetRootFolder()->GetSize(), 3000);
  // The new scan is the one the window shows.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentRoot() == lRoot; }, cEntryGuardMs));

  // Enter in the box runs the same action: a second path joins the scans.
  const QString lOther = Folder(QStringLiteral("entered"), 1, 10);
  Type(lOther);
  QTest::keyClick(fForm->FolderCombo()->lineEdit(), Qt::Key_Return);
  const Ref<IHierarchicalRoot> lEntered = ScannedRoot(lOther);
  ASSERT_TRUE(lEntered);
  EXPECT_EQ(Files(lEntered), 1);
  EXPECT_EQ(fForm->Roots()->GetCount(), 2);
}

// One Enter in the folder combo box starts one scan, although the box hands the key on to
// its edit, which reports Return again.
TEST_F(MainScanEntryActions, OneEnterInTheBoxStartsTheScanOnce)
{
  const QString lFolder = Folder(QStringLiteral("once"), 1, 10);
  Open(true);
  int lStarts = 0;
  Action("StartScanningAction")->SetOnExecute([&lStarts](TQivCustomAction*) { ++lStarts; });
  Type(lFolder);
  QTest::keyClick(fForm->FolderCombo()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(lStarts, 1);
}

// A user types a path key by key into the folder combo box, waiting for the completion list
// of each folder typed: the box keeps every key, and one Enter with the list open starts the
// scan of the typed path.
TEST_F(MainScanEntryActions, APathTypedWithTheCompletionListOpenIsScannedByOneEnter)
{
  const QString lFolder = Folder(QStringLiteral("keys/deeper"), 2, 100);
  Folder(QStringLiteral("keys/deepest"));
  Open(true);
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  TQivFolderCombo* lCombo = fForm->FolderCombo();
  QCompleter* lCompleter = lCombo->lineEdit()->completer();
  ASSERT_NE(lCompleter, nullptr);
  auto* lModel = qobject_cast<TQivPathCompletionModel*>(lCompleter->model());
  ASSERT_NE(lModel, nullptr);
  lCombo->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasFocusWithin(lCombo); }, cEntryGuardMs));
  // The user replaces what the box shows (its chosen entry, if any).
  lCombo->lineEdit()->selectAll();
  // The keys go to the list while it is open (it holds the keyboard), otherwise to the box.
  const auto lTarget = [lCombo]() -> QWidget* {
    QWidget* lPopup = QApplication::activePopupWidget();
    return lPopup ? lPopup : lCombo;
  };
  int lOpen = 0;
  for (qsizetype lStart = 0; lStart < lFolder.size();) {
    const qsizetype lSlash = lFolder.indexOf(u'/', lStart);
    const qsizetype lEnd = lSlash < 0 ? lFolder.size() : lSlash + 1;
    if (lCompleter->popup()->isVisible())
      ++lOpen;
    QSignalSpy lFinished(lModel, &TQivPathCompletionModel::ListingFinished);
    QTest::keyClicks(lTarget(), lFolder.mid(lStart, lEnd - lStart));
    ASSERT_EQ(lCombo->lineEdit()->text(), lFolder.left(lEnd));
    if (lSlash >= 0) {
      ASSERT_TRUE(lFinished.wait(cEntryGuardMs)) << qPrintable(lFolder.left(lEnd));
      QCoreApplication::processEvents();
    }
    lStart = lEnd;
  }
  EXPECT_GE(lOpen, 2);
  ASSERT_TRUE(lCompleter->popup()->isVisible());
  EXPECT_EQ(lCombo->EditText(), lFolder);

  QTest::keyClick(lTarget(), Qt::Key_Return);
  EXPECT_FALSE(lCompleter->popup()->isVisible());
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(lFolder);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(Files(lRoot), 2);
  EXPECT_EQ(RootPaths(), QStringList{lFolder});
}

TEST_F(MainScanEntryActions, CtrlAIsTheFolderCombosWhileItHasTheFocus)
{
  Open(true);
  fForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
  TQivCustomAction* lSelectAll = Action("SelectAllAction");
  fForm->FolderCombo()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasFocusWithin(fForm->FolderCombo()); }, cEntryGuardMs));
  Action("StartScanningAction")->Update();
  EXPECT_TRUE(lSelectAll->shortcut().isEmpty());
  fForm->DirectoryTree()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->DirectoryTree()->hasFocus(); }, cEntryGuardMs));
  Action("StartScanningAction")->Update();
  EXPECT_EQ(lSelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
}

TEST_F(MainScanEntryActions, AChoiceFromTheBoxThatTheTreeShowsIsSelectedThereOtherwiseScanned)
{
  const QString lFolder = Folder(QStringLiteral("chosen"), 2, 100);
  const QString lSub = Folder(QStringLiteral("chosen/inner"), 1, 10);
  Open(true);
  TQivFolderCombo* lCombo = fForm->FolderCombo();
  QSignalSpy lResolved(lCombo, &TQivFolderCombo::FolderResolved);
  const auto lChoose = [&](const QString& pPath) {
    if (lCombo->IndexOfPath(pPath) < 0) {
      lResolved.clear();
      lCombo->AddFolder(pPath, 0, false);
      ASSERT_TRUE(QTest::qWaitFor([&] { return lCombo->IndexOfPath(pPath) >= 0; }, cEntryGuardMs)) << qPrintable(pPath);
    }
    const int lIndex = lCombo->IndexOfPath(pPath);
    lCombo->setCurrentIndex(lIndex);
    Q_EMIT lCombo->activated(lIndex);
  };
  lChoose(lFolder);
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(lFolder);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(Files(lRoot), 3);
  // The scan shows the inner folder: chosen, it becomes the current node, nothing is scanned.
  const int64_t lScanTime = lRoot->GetPlainValue(RootScanTimeColumn);
  lChoose(lSub);
  const auto lCurrentPath = [&] {
    return fForm->CurrentNode() ? FolderPath(fForm->CurrentNode()->GetFullPath()) : QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return lCurrentPath() == lSub; }, cEntryGuardMs))
      << qPrintable(lCurrentPath()) << " in " << qPrintable(RootPaths().join(u' ')) << " chosen "
      << qPrintable(lCombo->EditText());
  EXPECT_EQ(RootPaths(), QStringList{lFolder});
  EXPECT_EQ(lRoot->GetPlainValue(RootScanTimeColumn), lScanTime);
  EXPECT_EQ(lRoot->GetState() & rsScanning, 0u);
}

TEST_F(MainScanEntryActions, TheBrowserOpensAtTheTypedTextOrForSharePoint)
{
  Open(true);
  Type(QStringLiteral("  \"/data/some folder\"  "));
  TQivCustomAction* lSelect = Updated("SelectDirectoryAction");
  EXPECT_TRUE(lSelect->isEnabled());
  EXPECT_EQ(lSelect->text(), QStringLiteral("Select scan &target"));
  EXPECT_EQ(lSelect->Category(), QStringLiteral("File"));
  lSelect->trigger();
  EXPECT_EQ(TRecordingScanTargetBrowser::Opened(), QStringList{QStringLiteral("/data/some folder")});

  // SharePoint: the browser opens at the SharePoint start address.
  TQivCustomAction* lSharepoint = Updated("SelectSharepointAction");
  EXPECT_TRUE(lSharepoint->isEnabled());
  EXPECT_EQ(lSharepoint->text(), QStringLiteral("Scan a Sharepoint"));
  EXPECT_EQ(lSharepoint->Category(), QStringLiteral("File"));
  EXPECT_EQ(lSharepoint->toolTip(), QStringLiteral("Select a sharepoint location as target for a scan"));
  lSharepoint->trigger();
  EXPECT_EQ(TRecordingScanTargetBrowser::Opened(),
            (QStringList{QStringLiteral("/data/some folder"), TMainScanStart::SharepointRootAddress()}));
  // System restore has nothing to configure here.
  TQivCustomAction* lRestore = Updated("WindowsSytemRestoreAction");
  EXPECT_FALSE(lRestore->isEnabled());
  EXPECT_FALSE(lRestore->isVisible());
}

// The mail action asks for a mailbox file and scans it read-only under "outlook:".
class MainScanEntryActionsMailbox : public MainScanEntryActions
{
protected:
  void Register() override
  {
    MainScanEntryActions::Register();
    RegisterOutlookTarget();
  }
};

TEST_F(MainScanEntryActionsMailbox, TheMailActionScansTheChosenMailboxFile)
{
  const QString lFile = fWork.filePath(QStringLiteral("mail.pst"));
  const TProgramRun lWrite =
      RunProgram(QStringLiteral("/usr/bin/python3"),
                 {ProjectPath(QStringLiteral("tests/fixtures/outlook/make-pst")), lFile, QStringLiteral("--small")});
  ASSERT_TRUE(lWrite.Succeeded()) << lWrite.Errors.toStdString();
  Open(true);
  TQivCustomAction* lMail = Updated("SelectOutlookAction");
  EXPECT_TRUE(lMail->isEnabled());
  EXPECT_EQ(lMail->text(), QStringLiteral("Scan Outlook mailbox"));
  EXPECT_EQ(lMail->toolTip(), ScanEntryActions::OutlookFileHint());
  QString lTitle;
  const auto lAnswer = AnswerFileDialog(lFile, [&](QFileDialog* pDialog) {
    ASSERT_NE(pDialog, nullptr);
    lTitle = pDialog->windowTitle();
  });
  lMail->trigger();
  EXPECT_EQ(lTitle, QStringLiteral("Open File"));
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(TMainScanStart::MailboxFileAddress(lFile));
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(Files(lRoot), 7);
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_TRUE(TRecordingScanTargetBrowser::Opened().isEmpty());
}

TEST_F(MainScanEntryActions, PathListFilesAreImportedThroughTheOpenDialog)
{
  const QString lFirst = Folder(QStringLiteral("listed one"), 2, 10);
  const QString lSecond = Folder(QStringLiteral("listed two"), 1, 10);
  const QString lList = fWork.filePath(QStringLiteral("paths.txt"));
  {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lSecond.toUtf8() + "\n\n  " + lFirst.toUtf8() + "  \n\n");
  }
  Open(true);
  TQivCustomAction* lImport = Updated("ImportScanPathsFromFile");
  EXPECT_TRUE(lImport->isEnabled());
  EXPECT_EQ(lImport->property("ImageName").toString(), QStringLiteral("Import"));
  QString lTitle;
  const auto lAnswer = AnswerFileDialog(lList, [&](QFileDialog* pDialog) {
    ASSERT_NE(pDialog, nullptr);
    lTitle = pDialog->windowTitle();
  });
  lImport->trigger();
  EXPECT_EQ(lTitle, QStringLiteral("Open File"));
  const Ref<IHierarchicalRoot> lOne = ScannedRoot(lFirst);
  const Ref<IHierarchicalRoot> lTwo = ScannedRoot(lSecond);
  ASSERT_TRUE(lOne && lTwo);
  EXPECT_EQ(Files(lOne), 2);
  EXPECT_EQ(Files(lTwo), 1);
  EXPECT_EQ(fForm->Roots()->GetCount(), 2);
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
}

TEST_F(MainScanEntryActions, TheRecentlyScannedMenuScansAnEntryAndItsLastEntryClearsTheList)
{
  const QString lOlder = Folder(QStringLiteral("older"), 1, 10);
  const QString lNewer = Folder(QStringLiteral("newer"), 2, 10);
  Open(true);
  TQivCustomAction* lRecent = Updated("RecentlyScannedAction");
  ASSERT_NE(lRecent->menu(), nullptr);
  EXPECT_EQ(lRecent->text(), QStringLiteral("Recently scanned"));
  EXPECT_FALSE(lRecent->isEnabled());
  EXPECT_TRUE(lRecent->menu()->actions().isEmpty());

  fSettings->RecentlyScannedPaths()->Add(lOlder);
  fSettings->RecentlyScannedPaths()->Add(lNewer);
  lRecent = Updated("RecentlyScannedAction");
  EXPECT_TRUE(lRecent->isEnabled());
  QStringList lShown;
  for (const QAction* lItem : lRecent->menu()->actions())
    lShown.append(lItem->text());
  EXPECT_EQ(lShown, (QStringList{lNewer, lOlder, QStringLiteral("*** Clear list ***")}));
  // The menu bar offers the list as a menu of its own.
  bool lInMenuBar = false;
  for (const QAction* lTop : fForm->menuBar()->actions())
    if (lTop->menu() && lTop->menu()->actions().contains(lRecent))
      lInMenuBar = true;
  EXPECT_TRUE(lInMenuBar);

  lRecent->menu()->actions().at(1)->trigger();
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(lOlder);
  ASSERT_TRUE(lRoot);
  EXPECT_EQ(Files(lRoot), 1);
  EXPECT_EQ(RootPaths(), QStringList{lOlder});
  // The action by itself, without a chosen entry, scans nothing more.
  lRecent->trigger();
  EXPECT_EQ(RootPaths(), QStringList{lOlder});

  lRecent = Updated("RecentlyScannedAction");
  ASSERT_FALSE(lRecent->menu()->actions().isEmpty());
  lRecent->menu()->actions().last()->trigger();
  EXPECT_EQ(fSettings->RecentlyScannedPaths()->Count(), 0);
  lRecent = Updated("RecentlyScannedAction");
  EXPECT_FALSE(lRecent->isEnabled());
  EXPECT_TRUE(lRecent->menu()->actions().isEmpty());
  EXPECT_EQ(RootPaths(), QStringList{lOlder});
}

TEST_F(MainScanEntryActions, ScanAlwaysOnStartupChecksAndUnchecksTheCurrentScansPath)
{
  const QString lFolder = Folder(QStringLiteral("every start"), 1, 10);
  Open(true);
  TQivCustomAction* lAlways = Updated("ScanAlwaysOnStartupAction");
  EXPECT_FALSE(lAlways->isEnabled()) << "no scan yet";
  EXPECT_TRUE(lAlways->isCheckable());
  EXPECT_EQ(lAlways->text(), QStringLiteral("Alwa&ys scan on startup"));

  fSettings->SetStartupBehaviour(sbLastPaths);
  fForm->ScanPath(lFolder);
  const Ref<IHierarchicalRoot> lRoot = ScannedRoot(lFolder);
  ASSERT_TRUE(lRoot);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fForm->CurrentRoot() == lRoot; }, cEntryGuardMs));
  lAlways = Updated("ScanAlwaysOnStartupAction");
  ASSERT_TRUE(lAlways->isEnabled());
  EXPECT_FALSE(lAlways->isChecked());

  lAlways->trigger();
  EXPECT_TRUE(fSettings->StartupPaths().ContainsPath(lRoot->GetPath()));
  EXPECT_EQ(fSettings->StartupBehaviour(), sbSpecifiedPaths);
  EXPECT_TRUE(Updated("ScanAlwaysOnStartupAction")->isChecked());

  lAlways->trigger();
  EXPECT_FALSE(fSettings->StartupPaths().ContainsPath(lRoot->GetPath()));
  EXPECT_FALSE(Updated("ScanAlwaysOnStartupAction")->isChecked());
}

TEST_F(MainScanEntryActions, TheClipboardsFolderJoinsTheDriveListAndItsSettingAFileDoesNot)
{
  const QString lFolder = Folder(QStringLiteral("pasted folder"));
  const QString lFile = fWork.filePath(QStringLiteral("pasted.txt"));
  {
    QFile lWrite(lFile);
    ASSERT_TRUE(lWrite.open(QIODevice::WriteOnly));
    lWrite.write("not a folder");
  }
  TQivDriveList& lList = ShownDriveList();
  fSettings->SetAdditionalDrivesForDriveList({});
  SetRemoteClipboardSource([lFolder, lFile] { return TRemoteClipboardContent{{}, lFile + u'\n' + lFolder}; });

  // Ctrl+V belongs to the drive list only while it has the focus.
  fForm->FolderCombo()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return HasFocusWithin(fForm->FolderCombo()); }, cEntryGuardMs));
  TQivCustomAction* lImport = Updated("ImportPathsFromClipboard");
  EXPECT_FALSE(lImport->isEnabled());
  EXPECT_EQ(lImport->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
  lList.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lList.hasFocus(); }, cEntryGuardMs));
  // The change of focus brings the action up to date by itself.
  EXPECT_TRUE(lImport->isEnabled());

  QTest::keyClick(&lList, Qt::Key_V, Qt::ControlModifier);
  EXPECT_GE(lList.Model()->RowOf(lFolder), 0);
  EXPECT_LT(lList.Model()->RowOf(lFile), 0);
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), QStringList{lFolder});
  ASSERT_EQ(fDialogs->Shown.size(), 1) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_TRUE(fDialogs->Shown[0].Text.contains(QStringLiteral("1 path(s)")) ||
              fDialogs->Shown[0].Title.contains(QStringLiteral("1 path(s)")))
      << qPrintable(fDialogs->Texts().join(u'\n'));

  // Imported again, the listed folder is added neither to the list nor to the setting.
  lImport->trigger();
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), QStringList{lFolder});
}

TEST_F(MainScanEntryActions, OpenInTheFileManagerRunsOnTheDriveListsSelection)
{
  TQivDriveList& lList = ShownDriveList();
  TQivCustomAction* lOpen = Updated("OpenDriveInExplorerAction");
  EXPECT_EQ(lOpen->text(), QStringLiteral("&Open in File Manager"));
  EXPECT_FALSE(lOpen->isEnabled());
  const int lRow = lList.Model()->RowOf(QStringLiteral("/"));
  ASSERT_GE(lRow, 0);
  lList.selectionModel()->select(lList.Model()->index(lRow, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_TRUE(Updated("OpenDriveInExplorerAction")->isEnabled());
  // The list runs the command on its selection (the hook stops the start of a program).
  QString lVerb;
  QStringList lPaths;
  lList.OnBeforeShellCommand() = [&](QObject*, const QString& pVerb, const Ref<IItemIdListCollection>& pItems,
                                     bool& pAllow) {
    lVerb = pVerb;
    for (const Ref<IItemIdList>& lItem : pItems->Items())
      lPaths.append(lItem->Path());
    pAllow = false;
  };
  Action("OpenDriveInExplorerAction")->trigger();
  lList.OnBeforeShellCommand() = nullptr;
  EXPECT_EQ(lVerb.toUpper(), QStringLiteral("EXPLORE"));
  EXPECT_EQ(lPaths, QStringList{QStringLiteral("/")});
}

} // namespace
