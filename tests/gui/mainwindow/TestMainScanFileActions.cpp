// The main window's scan-file actions: saved scans loaded from the open dialog (several at
// once) and the folder the next dialog starts in; a scan saved and loaded back; a comparison with another path refused
// while the scan runs, one with a saved scan still offered; saving enabled by the root and
// the restricted mode; the snapshot actions: their refusals and the snapshot chosen in its window
// compared with the scan.
#include "core/system/Qiv.ShadowCopy.h"
#include "core/time/Qiv.FileTime.h"
#include "gui/foundation/Qiv.UI.ShadowCopyListView.h"
#include "gui/mainwindow/Korvalin.ShadowCopy.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.Elevation.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanFileActions.h"
#include "model/Korvalin.Interfaces.h"
#include "platform/Platform.Snapshots.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Upper limit in milliseconds for the waits on background work. qWaitFor returns as soon as its
// condition holds, so only a failing wait takes the full 30 seconds.
constexpr int cGuardMs = 30000;

// A snapshot provider the factory tries first, for the folder of the test that activates it
// only; it answers the snapshots the test gives.
class TTestSnapshotProvider : public TInterfacedObject, public virtual IShadowCopyProvider
{
public:
  // Scope guard that switches the provider on for one folder. Folder and copies are static, so
  // only one may live at a time: a second would overwrite the first, and whichever ends first
  // clears both.
  class TActive
  {
  public:
    TActive(const QString& pFolder, QList<Ref<IShadowCopy>> pCopies)
    {
      // The registration stays for the rest of the process. Between two guards the empty folder
      // makes the provider decline.
      Register();
      Folder() = pFolder;
      Copies() = std::move(pCopies);
    }
    ~TActive()
    {
      // The empty folder is what turns the provider off. Clearing the copies also drops references
      // that the static list would otherwise keep until the process ends.
      Folder().clear();
      Copies().clear();
    }
    // A copy's destructor would clear the shared folder and list while the original is still in
    // scope.
    TActive(const TActive&) = delete;
    TActive& operator=(const TActive&) = delete;
  };
  // The path can be ignored because the creator below has already matched it. The list is read at
  // call time, so an instance that outlives its guard answers an empty list.
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString&) override { return Copies(); }

private:
  static QString& Folder()
  {
    static QString sFolder;
    return sFolder;
  }
  static QList<Ref<IShadowCopy>>& Copies()
  {
    static QList<Ref<IShadowCopy>> sCopies;
    return sCopies;
  }
  static void Register()
  {
    // The initializer of a local static runs once per process, so several guards in a row register
    // the class a single time.
    static const bool sRegistered = [] {
      TShadowCopyProviderFactory::RegisterClass(
          TShadowCopyProviderClass{QStringLiteral("TTestSnapshotProvider"),
                                   {TShadowCopyInterface::Provider},
                                   [](const QString& pPath, Ref<IShadowCopyProvider>& pInstance, QString& pReason) {
                                     // The empty check comes first because an empty path would
                                     // otherwise equal the cleared folder. The match is by exact
                                     // text: a path with an added trailing slash is declined.
                                     if (Folder().isEmpty() || pPath != Folder()) {
                                       pReason = QStringLiteral("not the test's folder");
                                       return false;
                                     }
                                     pInstance = Make<TTestSnapshotProvider>();
                                     return true;
                                   }},
          100);
      return true;
    }();
    (void)sRegistered;
  }
};

// A root of the test that keeps the comparisons asked of it.
class TComparingTestRoot : public TKindedTestRoot, public virtual IKorvalinRoot
{
public:
  struct TComparison
  {
    QString Path;
    TScanCompareType Type;
    TQivFileTime Date;
  };
  explicit TComparingTestRoot(const QString& pPath)
      : TKindedTestRoot(pPath, QStringLiteral("file:"))
  {
  }
  // This and the next three overrides answer neutral values; the comparison is the one call that
  // is recorded.
  void RefreshElement(const Ref<IHierarchicalElement>&, bool) override {}
  bool GetDoUsersStatistics() override { return false; }
  bool GetDoExtensionsStatistics() override { return false; }
  TQivFileTime GetLatestPlausibleItemDate() override { return {}; }
  void CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate) override
  {
    // Nothing is compared here. The entry keeps the arguments as the window passed them, in the
    // member order path, type, date.
    Compared.append({pPath, pCompareType, pDate});
  }
  // In the order of the calls, so its size also tells how often a comparison was started.
  QList<TComparison> Compared;
};

class MainScanFileActions : public MainWindowActionsTest
{
protected:
  void Register() override { RegisterScanFileExporters(); }
  // A scan root of the test shown as the window's current one.
  Ref<TKindedTestRoot> ShowTestRoot(TRootStates pStates)
  {
    // The root only claims the states it is given and no scan is started, so a state such as
    // rsScanning lasts as long as the test needs it.
    const Ref<TKindedTestRoot> lRoot = Make<TKindedTestRoot>(fFolder.path(), QStringLiteral("file:"));
    // The first argument holds the states to set, the second those to clear: (0, rsModifiable)
    // takes rsModifiable away again.
    lRoot->SetRootStates(pStates, 0);
    // The tree's elements do not hold their root: the fixture does.
    fRoot = lRoot;
    // The window is handed the root's folder element, not the root itself; the check after it
    // proves that the window finds the root from there.
    fForm->PresenterManager()->SetCurrentHierarchicalObject(lRoot->GetRootFolder());
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(fForm->CurrentRoot(), Ref<IHierarchicalRoot>(lRoot));
    return lRoot;
  }
  // Answers the next file dialog: pSeen gets it first, then pText is typed as the file name
  // and Return pressed (Escape when pText is empty).
  static std::unique_ptr<TModalWindowAnswerer> AnswerFileDialog(const QString& pText,
                                                                std::function<void(QFileDialog*)> pSeen)
  {
    // Call this before the action is executed and keep the result in a local, because Execute
    // comes back only after the dialog has closed. The callback captures by value since it runs
    // after this function has returned; what pSeen itself refers to must still be alive then.
    return AnswerNextModalWindow({{pText.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}}, [=](QWidget* pWindow) {
      // The cast gives null for any other kind of window, so the callbacks check the pointer
      // first.
      if (pSeen)
        pSeen(qobject_cast<QFileDialog*>(pWindow));
      // The object name of the name field in Qt's own file dialog. Where no such child exists
      // nothing is typed and only the key is sent.
      if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        lName->setFocus();
        lName->setText(pText);
      }
    });
  }
  int RootCount() const { return fForm->Roots()->GetCount(); }

  void TearDown() override
  {
    // The window goes first: its tree elements do not hold their root, so releasing fRoot earlier
    // would leave the window with elements whose root is gone.
    fForm.reset();
    fRoot = nullptr;
    MainWindowActionsTest::TearDown();
  }

  QTemporaryDir fFolder;
  // Keeps the shown root alive after the locals of the test body are destroyed, until TearDown has
  // closed the window.
  Ref<TKindedTestRoot> fRoot;
};

TEST_F(MainScanFileActions, TwoScanFilesLoadAtOnceAndTheNextDialogStartsInTheirFolder)
{
  // Two different folders, so that the configured start folder and the one remembered after
  // loading cannot be mistaken for each other.
  QTemporaryDir lFiles;
  QTemporaryDir lElsewhere;
  ASSERT_TRUE(lFiles.isValid() && lElsewhere.isValid());
  // The space in the second name checks that the quoted names are split correctly. Both files have
  // the same content and must still give two roots.
  for (const char* lName : {"one.xml", "two b.xml"})
    ASSERT_TRUE(
        QFile::copy(FixturePath(QStringLiteral("scanfiles/full.xml")), lFiles.filePath(QString::fromLatin1(lName))));
  Open();
  fSettings->SetDefaultPathForXMLReport(lElsewhere.path());

  QString lStartFolder;
  QString lTitle;
  // The typed text has the form "/x/one.xml" "/x/two b.xml", which Qt's dialog reads as two files.
  const auto lLoad = AnswerFileDialog(
      QStringLiteral("\"%1\" \"%2\"")
          .arg(lFiles.filePath(QStringLiteral("one.xml")), lFiles.filePath(QStringLiteral("two b.xml"))),
      [&](QFileDialog* pDialog) {
        ASSERT_NE(pDialog, nullptr);
        lStartFolder = pDialog->directory().absolutePath();
        lTitle = pDialog->windowTitle();
      });
  Action("LoadXMLAction")->Execute();
  EXPECT_EQ(lTitle, QStringLiteral("Open File"));
  EXPECT_EQ(lStartFolder, QDir(lElsewhere.path()).absolutePath());
  // Loading goes on after Execute has returned, so the roots are waited for. An ASSERT, as the
  // check at the end counts from exactly two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return RootCount() == 2; }, cGuardMs)) << RootCount();
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
  // Both sides pass through QDir so that a different spelling, such as a trailing slash, does not
  // matter.
  EXPECT_EQ(QDir(fSettings->DefaultPathForXMLReport()).absolutePath(), QDir(lFiles.path()).absolutePath());

  // The next dialog opens where the files were; Cancel loads nothing.
  const auto lCancel = AnswerFileDialog(QString(), [&](QFileDialog* pDialog) {
    ASSERT_NE(pDialog, nullptr);
    lStartFolder = pDialog->directory().absolutePath();
  });
  Action("LoadXMLAction")->Execute();
  EXPECT_EQ(lStartFolder, QDir(lFiles.path()).absolutePath());
  // A load would come from the pool as a new root: the wait ends as soon as one came.
  EXPECT_FALSE(QTest::qWaitFor([&] { return RootCount() != 2; }, 50)) << RootCount();
}

TEST_F(MainScanFileActions, ASavedScanLoadsBackAsAScanOfItsOwn)
{
  ASSERT_TRUE(fFolder.isValid());
  const QString lTree = fFolder.filePath(QStringLiteral("tree"));
  ASSERT_TRUE(QDir().mkpath(lTree + QStringLiteral("/sub")));
  QFile lFile(lTree + QStringLiteral("/sub/data.bin"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(QByteArray(5000, 'x'));
  // Closing writes the buffered 5000 bytes to disk before the scan reads the file.
  lFile.close();
  // Outside the scanned tree, so the saved file cannot become part of the scan.
  QTemporaryDir lOut;
  ASSERT_TRUE(lOut.isValid());
  TMainForm& lForm = Open(true);
  lForm.ScanPath(lTree);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const Ref<IHierarchicalRoot> lRoot = lForm.CurrentRoot();
        // Of the three states only the finished one may be set; finished together with scanning
        // does not end the wait. Before there is a current root the condition is false.
        return lRoot && (lRoot->GetState() & (rsInitializing | rsScanning | rsScanFinished)) == rsScanFinished;
      },
      cGuardMs));
  ASSERT_TRUE(Updated("SaveXMLAction")->isEnabled());

  // The scan file type of the save dialog is the zipped one.
  const QString lSaved = lOut.filePath(QStringLiteral("saved.xml.zip"));
  const auto lSave = AnswerFileDialog(lSaved, [](QFileDialog* pDialog) {
    ASSERT_NE(pDialog, nullptr);
    auto* lTypes = pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(lTypes, nullptr);
    // The pattern is looked up as part of the entry's text. A missing entry gives -1, which the
    // next check catches.
    const int lIndex = lTypes->findText(QStringLiteral("*.xml.zip"), Qt::MatchContains);
    ASSERT_GE(lIndex, 0);
    lTypes->setCurrentIndex(lIndex);
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice and the dialog
    // listens to. The file name is typed after this callback, so the change of type cannot alter
    // it.
    Q_EMIT lTypes->activated(lIndex);
  });
  Action("SaveXMLAction")->Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lSaved); }, cGuardMs))
      << qPrintable(QDir(lOut.path()).entryList(QDir::Files).join(u' ')) << qPrintable(fDialogs->Texts().join(u'\n'));

  // Loads by path without the open dialog. Two roots afterwards mean that the loaded scan stands
  // beside the first and has not replaced it.
  ScanFileActions::LoadScanFiles(lForm, lSaved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RootCount() == 2; }, cGuardMs)) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
}

TEST_F(MainScanFileActions, WhileTheScanRunsOnlyTheComparisonWithASavedScanIsOffered)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  ShowTestRoot(rsScanning);
  // Title, reason and path must all occur in one and the same text; parts spread over several
  // messages do not count.
  const auto lBusyShown = [this] {
    for (const QString& lText : fDialogs->Texts())
      if (lText.contains(QStringLiteral("Not allowed while scanning or exporting")) &&
          lText.contains(QStringLiteral("This operation is not allowed during an active scan.")) &&
          lText.contains(QStringLiteral("\"%1\" currently scanning.").arg(fFolder.path())))
        return true;
    return false;
  };

  // Another path: refused with the reason, no dialog for a target.
  Action("CompareWithPathAction")->Execute();
  EXPECT_TRUE(lBusyShown()) << qPrintable(fDialogs->Texts().join(u'\n'));

  // A saved scan: the open dialog comes, no refusal.
  fDialogs->Shown.clear();
  // Without emptying the records lBusyShown would find the first refusal again.
  fDialogs->Errors.clear();
  bool lDialogShown = false;
  const auto lCancel = AnswerFileDialog(QString(), [&](QFileDialog* pDialog) { lDialogShown = pDialog != nullptr; });
  Action("CompareIndexFileAction")->Execute();
  EXPECT_TRUE(lDialogShown);
  EXPECT_FALSE(lBusyShown());
  // Cancelled: nothing compared, so no question how to show the changes.
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
}

TEST_F(MainScanFileActions, SavingNeedsARealScanOutsideTheRestrictedMode)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  EXPECT_FALSE(Updated("SaveXMLAction")->isEnabled()) << "no scan";
  EXPECT_TRUE(Updated("LoadXMLAction")->isEnabled());
  EXPECT_FALSE(Updated("CompareIndexFileAction")->isEnabled());
  EXPECT_FALSE(Updated("CompareWithPathAction")->isEnabled());
  // No state is set: an idle root that is neither scanning nor virtual.
  const Ref<TKindedTestRoot> lRoot = ShowTestRoot(0);
  EXPECT_TRUE(Updated("SaveXMLAction")->isEnabled());
  EXPECT_TRUE(Updated("CompareIndexFileAction")->isEnabled());
  EXPECT_TRUE(Updated("CompareWithPathAction")->isEnabled());
  fSettings->SetRestrictedMode(true);
  EXPECT_FALSE(Updated("SaveXMLAction")->isEnabled()) << "restricted";
  // Lifted again first, so that the next refusal can only come from rsVirtual.
  fSettings->SetRestrictedMode(false);
  lRoot->SetRootStates(rsVirtual, 0);
  EXPECT_FALSE(Updated("SaveXMLAction")->isEnabled()) << "the grouped scans";
  EXPECT_EQ(Action("SaveXMLAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(Action("LoadXMLAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(MainScanFileActions, TheSnapshotActionsFollowTheRootAndRefuseWithTheirReasons)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  EXPECT_FALSE(Updated("CompareSnapshotAction")->isEnabled()) << "no scan";
  // Enabled even without a scan: the action explains in a message what is needed.
  EXPECT_TRUE(Updated("CreateSnapshotAction")->isEnabled());
  Action("CreateSnapshotAction")->Execute();
  EXPECT_TRUE(fDialogs->Texts().join(u'\n').contains(
      QStringLiteral("To create a snapshot, please first select a scan in the directory tree.")))
      << qPrintable(fDialogs->Texts().join(u'\n'));

  const Ref<TKindedTestRoot> lRoot = ShowTestRoot(0);
  lRoot->SetRootStates(0, rsModifiable);
  EXPECT_FALSE(Updated("CompareSnapshotAction")->isEnabled()) << "a root whose files cannot change";
  lRoot->SetRootStates(rsModifiable, 0);
  EXPECT_TRUE(Updated("CompareSnapshotAction")->isEnabled());
  bool lOnBtrfs = true;
  // Zero means that the file system could be determined; only then does lOnBtrfs count.
  ASSERT_EQ(IsOnBtrfs(fFolder.path(), lOnBtrfs), 0);
  // Both messages depend on the volume, so they are checked only where the temporary folder is not
  // on btrfs.
  if (!lOnBtrfs) {
    fDialogs->Errors.clear();
    fDialogs->Shown.clear();
    Action("CreateSnapshotAction")->Execute();
    EXPECT_TRUE(
        fDialogs->Texts().join(u'\n').contains(QStringLiteral("Snapshots can only be retrieved for btrfs volumes.")))
        << qPrintable(fDialogs->Texts().join(u'\n'));
    // No provider takes the folder: the comparison says why, with the provider's reason.
    fDialogs->Errors.clear();
    // No TActive is in scope here, so the test's provider declines the folder too.
    Action("CompareSnapshotAction")->Execute();
    const QString lTexts = fDialogs->Texts().join(u'\n');
    EXPECT_TRUE(lTexts.contains(QStringLiteral("Cannot query snapshots for \"%1\".").arg(fFolder.path())) &&
                lTexts.contains(QStringLiteral("Snapshots are only supported on btrfs volumes")))
        << qPrintable(lTexts);
  }
}

TEST_F(MainScanFileActions, ASnapshotOfARemoteScanIsRefused)
{
  Open();
  // ShowTestRoot would build a root for the local folder, so the remote one is set up by hand and
  // held in fRoot the same way.
  const Ref<TKindedTestRoot> lRemote =
      Make<TKindedTestRoot>(QStringLiteral("sftp://host.test/srv"), QStringLiteral("sftp:"));
  fRoot = lRemote;
  fForm->PresenterManager()->SetCurrentHierarchicalObject(lRemote->GetRootFolder());
  Action("CreateSnapshotAction")->Execute();
  EXPECT_TRUE(fDialogs->Texts().join(u'\n').contains(
      QStringLiteral("Creation of snapshots for remote paths is not supported.")))
      << qPrintable(fDialogs->Texts().join(u'\n'));
}

TEST_F(MainScanFileActions, TheSnapshotChosenInItsWindowIsComparedWithTheScan)
{
  ASSERT_TRUE(fFolder.isValid());
  for (const char* lName : {"older", "newer"})
    ASSERT_TRUE(QDir(fFolder.path()).mkpath(QString::fromLatin1(lName)));
  // Has to stay in scope for both openings of the snapshot window, the second one being cancelled.
  const TTestSnapshotProvider::TActive lActive(
      fFolder.path(),
      {Ref<IShadowCopy>(Make<TShadowCopy>(fFolder.path(), 45000.5, fFolder.filePath(QStringLiteral("older")))),
       Ref<IShadowCopy>(Make<TShadowCopy>(fFolder.path(), 46000.25, fFolder.filePath(QStringLiteral("newer"))))});
  Open();
  const Ref<TComparingTestRoot> lRoot = Make<TComparingTestRoot>(fFolder.path());
  // The comparison with a snapshot is enabled only for a modifiable root.
  lRoot->SetRootStates(rsModifiable, 0);
  fRoot = lRoot;
  fForm->PresenterManager()->SetCurrentHierarchicalObject(lRoot->GetRootFolder());

  QString lShownPath;
  bool lDisabledAtFirst = false;
  bool lEnabledOnceSelected = false;
  // No keys are given: the callback ends the window itself with the click on its button. What it
  // sees goes into locals that are checked after Execute.
  const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
    auto* lWindow = qobject_cast<TShadowCopyForm*>(pWindow);
    ASSERT_NE(lWindow, nullptr);
    lShownPath = lWindow->findChild<QLabel*>(QStringLiteral("PathLabel"))->text();
    TShadowCopyListView* lList = lWindow->ShadowCopyListView();
    // The rows may arrive after the window is shown; waiting here keeps the event loop running so
    // that they can.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lList->Nodes()->rowCount() == 2; }, cGuardMs));
    // Checks the model during the selection below and ends the test program on an inconsistency.
    QAbstractItemModelTester lTester(lList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    lDisabledAtFirst = !lWindow->CompareButton()->isEnabled();
    // Row 1 holds the newer copy. A choice other than the first row shows that the selection is
    // what gets compared.
    lList->setCurrentIndex(lList->model()->index(1, 0));
    lEnabledOnceSelected = lWindow->CompareButton()->isEnabled();
    lWindow->CompareButton()->click();
  });
  Action("CompareSnapshotAction")->Execute();
  EXPECT_EQ(lShownPath, fFolder.path());
  EXPECT_TRUE(lDisabledAtFirst);
  EXPECT_TRUE(lEnabledOnceSelected);
  // Has to be an ASSERT, since first() on an empty list is not allowed.
  ASSERT_EQ(lRoot->Compared.size(), 1) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_EQ(lRoot->Compared.first().Path, fFolder.filePath(QStringLiteral("newer")));
  EXPECT_EQ(lRoot->Compared.first().Type, sctSnapshot);
  EXPECT_EQ(lRoot->Compared.first().Date, TQivFileTime::FromLocalDateTime(46000.25));

  // Cancelled: nothing compared, and no question how to show the changes.
  fDialogs->Shown.clear();
  const auto lCancel = AnswerNextModalWindow({{Qt::Key_Escape}});
  Action("CompareSnapshotAction")->Execute();
  // Still the one comparison from the first opening.
  EXPECT_EQ(lRoot->Compared.size(), 1);
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
}

TEST(MainSnapshotElevation, TheChildMakesTheSnapshotHeadlessWithAPathThatIsNoSwitch)
{
  // "/EXCEL" as a path would read like a switch, so it is passed on as "/EXCEL/"; the slash at the
  // end still names the same folder.
  EXPECT_EQ(
      TElevatedSnapshot::ChildArguments(QStringLiteral("/opt/k/korvalin"), QStringLiteral("/EXCEL")),
      (QStringList{QStringLiteral("/opt/k/korvalin"), QStringLiteral("/CREATESNAPSHOT"), QStringLiteral("/EXCEL/"),
                   QStringLiteral("/NOGUI"), QStringLiteral("/ForgetSettings"), QStringLiteral("/NOHISTORY")}));
}

TEST(MainScanFileNames, TheFolderOfTheFirstChosenFileIsRemembered)
{
  // Only the first file counts: the second case has files in two folders and gives "/srv/my
  // scans". A semicolon inside quotes belongs to the path, so the third gives "/srv/a;b". Empty
  // text gives an empty folder.
  const struct
  {
    const char* Chosen;
    const char* Folder;
  } cCases[] = {
      {"/srv/scans/a.xml", "/srv/scans"},
      {"\"/srv/my scans/a b.xml\";\"/other/c.xml\"", "/srv/my scans"},
      {"\"/srv/a;b/c.xml\"", "/srv/a;b"},
      {"", ""},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(ScanFileActions::FolderOfChosenFiles(QString::fromUtf8(lCase.Chosen)), QString::fromUtf8(lCase.Folder))
        << lCase.Chosen;
}

} // namespace
