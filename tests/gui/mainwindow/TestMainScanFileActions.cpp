// The main window's scan-file actions: saved scans loaded from the open dialog (several at
// once) and the folder the next dialog starts in; a scan saved and loaded back; a comparison with another path refused
// while the scan runs, one with a saved scan still offered; saving enabled by the root and
// the restricted mode; the snapshot actions disabled with their reason.
#include "gui/mainwindow/Korvalin.UI.Main.ScanFileActions.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int cGuardMs = 30000;

class MainScanFileActions : public MainWindowActionsTest
{
protected:
  void Register() override { RegisterScanFileExporters(); }
  // A scan root of the test shown as the window's current one.
  Ref<TKindedTestRoot> ShowTestRoot(TRootStates pStates)
  {
    const Ref<TKindedTestRoot> lRoot = Make<TKindedTestRoot>(fFolder.path(), QStringLiteral("file:"));
    lRoot->SetRootStates(pStates, 0);
    // The tree's elements do not hold their root: the fixture does.
    fRoot = lRoot;
    fForm->PresenterManager()->SetCurrentHierarchicalObject(lRoot->GetRootFolder());
    EXPECT_EQ(fForm->CurrentRoot(), Ref<IHierarchicalRoot>(lRoot));
    return lRoot;
  }
  // Answers the next file dialog: pSeen gets it first, then pText is typed as the file name
  // and Return pressed (Escape when pText is empty).
  static std::unique_ptr<TModalWindowAnswerer> AnswerFileDialog(const QString& pText,
                                                                std::function<void(QFileDialog*)> pSeen)
  {
    return AnswerNextModalWindow({{pText.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}}, [=](QWidget* pWindow) {
      if (pSeen)
        pSeen(qobject_cast<QFileDialog*>(pWindow));
      if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        lName->setFocus();
        lName->setText(pText);
      }
    });
  }
  int RootCount() const { return fForm->Roots()->GetCount(); }

  void TearDown() override
  {
    fForm.reset();
    fRoot = nullptr;
    MainWindowActionsTest::TearDown();
  }

  QTemporaryDir fFolder;
  Ref<TKindedTestRoot> fRoot;
};

TEST_F(MainScanFileActions, TwoScanFilesLoadAtOnceAndTheNextDialogStartsInTheirFolder)
{
  QTemporaryDir lFiles;
  QTemporaryDir lElsewhere;
  ASSERT_TRUE(lFiles.isValid() && lElsewhere.isValid());
  for (const char* lName : {"one.xml", "two b.xml"})
    ASSERT_TRUE(
        QFile::copy(FixturePath(QStringLiteral("scanfiles/full.xml")), lFiles.filePath(QString::fromLatin1(lName))));
  Open();
  fSettings->SetDefaultPathForXMLReport(lElsewhere.path());

  QString lStartFolder;
  QString lTitle;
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return RootCount() == 2; }, cGuardMs)) << RootCount();
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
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
  lFile.close();
  QTemporaryDir lOut;
  ASSERT_TRUE(lOut.isValid());
  TMainForm& lForm = Open(true);
  lForm.ScanPath(lTree);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const Ref<IHierarchicalRoot> lRoot = lForm.CurrentRoot();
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
    const int lIndex = lTypes->findText(QStringLiteral("*.xml.zip"), Qt::MatchContains);
    ASSERT_GE(lIndex, 0);
    lTypes->setCurrentIndex(lIndex);
    Q_EMIT lTypes->activated(lIndex);
  });
  Action("SaveXMLAction")->Execute();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lSaved); }, cGuardMs))
      << qPrintable(QDir(lOut.path()).entryList(QDir::Files).join(u' ')) << qPrintable(fDialogs->Texts().join(u'\n'));

  ScanFileActions::LoadScanFiles(lForm, lSaved);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RootCount() == 2; }, cGuardMs)) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
}

TEST_F(MainScanFileActions, WhileTheScanRunsOnlyTheComparisonWithASavedScanIsOffered)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  ShowTestRoot(rsScanning);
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
  const Ref<TKindedTestRoot> lRoot = ShowTestRoot(0);
  EXPECT_TRUE(Updated("SaveXMLAction")->isEnabled());
  EXPECT_TRUE(Updated("CompareIndexFileAction")->isEnabled());
  EXPECT_TRUE(Updated("CompareWithPathAction")->isEnabled());
  fSettings->SetRestrictedMode(true);
  EXPECT_FALSE(Updated("SaveXMLAction")->isEnabled()) << "restricted";
  fSettings->SetRestrictedMode(false);
  lRoot->SetRootStates(rsVirtual, 0);
  EXPECT_FALSE(Updated("SaveXMLAction")->isEnabled()) << "the grouped scans";
  EXPECT_EQ(Action("SaveXMLAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(Action("LoadXMLAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(MainScanFileActions, WithoutASnapshotProviderTheSnapshotActionsSayWhy)
{
  ASSERT_TRUE(fFolder.isValid());
  Open();
  ShowTestRoot(rsModifiable);
  for (const char* lName : {"CompareSnapshotAction", "CreateSnapshotAction"}) {
    TQivCustomAction* lAction = Updated(lName);
    EXPECT_FALSE(lAction->isEnabled()) << lName;
    EXPECT_FALSE(lAction->statusTip().isEmpty()) << lName;
  }
  // Asked for from "Show size changes", the comparison with a snapshot does nothing.
  Action("CompareSnapshotAction")->Execute();
  EXPECT_TRUE(fDialogs->Texts().isEmpty());
}

TEST(MainScanFileNames, TheFolderOfTheFirstChosenFileIsRemembered)
{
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
