// The main window's drive-list actions: removing an entry for good (a local drive is
// remembered as removed, a share only leaves the added paths), also by the Delete key; a
// path removed before and added again is no longer removed; the share dialog's rules (its
// preset left unchanged does nothing, a bare name gets "\\", an invalid server is named);
// the selected entry scanned; the panel and drive-name switches; the list printed once the
// print dialog was confirmed, and copied to the clipboard.
#include "gui/mainwindow/Korvalin.UI.Main.DriveListActions.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "tests/gui/mainwindow/MainWindowActionsTestSupport.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/support/PrinterToFile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An upper limit in milliseconds, not a delay: qWaitFor returns as soon as its condition holds, so
// the full 30 seconds pass only when a scan hangs.
constexpr int cScanGuardMs = 30000;
const QString cShare = QStringLiteral("//srv/share");

// FilledList opens the window and puts fake drives behind its list, Select picks a row by path,
// and TearDown releases the model tester first. The settings and the window come from the base
// fixture.
class MainDriveListActions : public MainWindowActionsTest
{
protected:
  // The window's list over fake drives: two local ones and a share the user added.
  TQivDriveList& FilledList()
  {
    Open();
    TQivDriveList& lList = *fForm->DriveList();
    // All three paths get their sizes before the list is filled. Tests may set further paths in
    // fDrives before calling FilledList.
    for (const QString& lPath : {QStringLiteral("/"), QStringLiteral("/mnt/data"), cShare})
      fDrives->Set(lPath, 100 * DriveListTest::cGiB, 40 * DriveListTest::cGiB);
    // Only the two local paths are handed over here. The share is known to the fake drives but
    // gets its row from the Add below, which makes three rows in all.
    fTester = DriveListTest::Attach(lList, fDrives, {QStringLiteral("/"), QStringLiteral("/mnt/data")});
    lList.setEnabled(true);
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void and
    // this one returns the list.
    EXPECT_TRUE(DriveListTest::FillAndWait(lList));
    lList.Add(cShare, false);
    return lList;
  }
  // A failed ASSERT in here leaves this helper only; the calling test goes on with whatever was
  // selected before.
  void Select(TQivDriveList& pList, const QString& pPath)
  {
    const int lRow = pList.Model()->RowOf(pPath);
    ASSERT_GE(lRow, 0) << qPrintable(pPath);
    // ClearAndSelect drops any earlier selection, so the actions under test see exactly one entry.
    pList.selectionModel()->select(pList.Model()->index(lRow, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  void TearDown() override
  {
    // The tester watches the model of a list that belongs to the window, so it has to go while the
    // window still exists.
    fTester.reset();
    MainWindowActionsTest::TearDown();
  }

  // Created with the fixture and not in FilledList, so that a test can add drives before the
  // window is opened.
  std::shared_ptr<DriveListTest::TFakeDrives> fDrives = std::make_shared<DriveListTest::TFakeDrives>();
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(MainDriveListActions, RemovingHidesALocalDriveForGoodAndTakesAShareOffTheAddedPaths)
{
  const struct
  {
    const char* Path;
    bool ByDeleteKey;
    bool Remembered;
  } cCases[] = {
      {"/mnt/data", false, true},
      {"//srv/share", false, false},
      {"/mnt/data", true, true},
  };
  for (const auto& lCase : cCases) {
    const QString lPath = QString::fromUtf8(lCase.Path);
    // Each round starts with both paths added and nothing excluded. That is why the size check
    // below can expect exactly one excluded path or none, and why the local drive must also vanish
    // from the added paths.
    fSettings->SetAdditionalDrivesForDriveList({cShare, QStringLiteral("/mnt/data")});
    fSettings->SetDriveListExcludesPaths({});
    TQivDriveList& lList = FilledList();
    EXPECT_FALSE(Updated("RemoveFromDriveListAction")->isEnabled()) << "nothing selected";
    Select(lList, lPath);
    EXPECT_TRUE(Updated("RemoveFromDriveListAction")->isEnabled());
    // The key event goes to the list widget itself, so this branch covers the list's key handling
    // as well as the removal.
    if (lCase.ByDeleteKey)
      QTest::keyClick(&lList, Qt::Key_Delete);
    else
      Action("RemoveFromDriveListAction")->Execute();
    EXPECT_LT(lList.Model()->RowOf(lPath), 0) << lCase.Path;
    EXPECT_FALSE(fSettings->AdditionalDrivesForDriveList().contains(lPath)) << lCase.Path;
    // For "/mnt/data" the excluded paths must hold that path and have size 1; for "//srv/share"
    // they must lack it and have size 0.
    EXPECT_EQ(fSettings->DriveListExcludesPaths().contains(lPath), lCase.Remembered) << lCase.Path;
    EXPECT_EQ(fSettings->DriveListExcludesPaths().size(), lCase.Remembered ? 1 : 0) << lCase.Path;
    // The other entries stay.
    EXPECT_GE(lList.Model()->RowOf(QStringLiteral("/")), 0) << lCase.Path;
    // The same order as in TearDown: tester, then window. The next round opens a new window on the
    // settings it has just reset.
    fTester.reset();
    fForm.reset();
  }
}

TEST_F(MainDriveListActions, APathRemovedBeforeAndAddedAgainIsNoLongerRemoved)
{
  fSettings->SetDriveListExcludesPaths({QStringLiteral("/mnt/data")});
  TQivDriveList& lList = FilledList();
  // The exclusion is set in the list as well as in the settings, and the row is deleted. Without
  // the deletion, the row from the fill could satisfy the last check even if AddPath added
  // nothing.
  lList.SetExcludeList({QStringLiteral("/mnt/data")});
  lList.DeleteItem(QStringLiteral("/mnt/data"));
  DriveListActions::AddPath(*fForm, QStringLiteral("/mnt/data"));
  EXPECT_FALSE(fSettings->DriveListExcludesPaths().contains(QStringLiteral("/mnt/data")));
  EXPECT_TRUE(fSettings->AdditionalDrivesForDriveList().contains(QStringLiteral("/mnt/data")));
  EXPECT_GE(lList.Model()->RowOf(QStringLiteral("/mnt/data")), 0);
}

TEST_F(MainDriveListActions, TheShareDialogsRules)
{
  Open();
  const QStringList lBefore = fSettings->AdditionalDrivesForDriveList();
  // Asked with the preset, and Cancel or the preset unchanged do nothing.
  Action("AddAllSharesServerAction")->Execute();
  ASSERT_EQ(fDialogs->Queries.size(), 1);
  EXPECT_EQ(fDialogs->Queries[0].Caption, QStringLiteral("Add all shares of a Server"));
  EXPECT_EQ(fDialogs->Queries[0].Prompt, QStringLiteral("Please enter a valid server name:"));
  EXPECT_EQ(fDialogs->Queries[0].Text, QStringLiteral("\\\\Server"));
  // The answer confirms the dialog without touching the request, so the preset text comes back
  // unchanged.
  fDialogs->QueryAnswers.append([](TInputQueryRequest&) { return true; });
  Action("AddAllSharesServerAction")->Execute();
  EXPECT_TRUE(fDialogs->Texts().isEmpty()) << qPrintable(fDialogs->Texts().join(u'\n'));
  EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), lBefore);

  const struct
  {
    const char* Typed;
    const char* Named; // in the message shown
    bool Invalid;
  } cCases[] = {
      {"fileserver", "\\\\fileserver", false},
      {"\\\\srv\\share\\folder", "\\\\srv\\share\\folder", true},
  };
  for (const auto& lCase : cCases) {
    // The recorded texts are emptied for each case, or the message of an earlier server could
    // satisfy the checks of the next.
    fDialogs->Shown.clear();
    fDialogs->Errors.clear();
    DriveListActions::AddAllSharesOfServer(*fForm, QString::fromUtf8(lCase.Typed));
    const QString lShown = fDialogs->Texts().join(u'\n');
    const QString lInvalid = QStringLiteral("\"%1\" is not a valid server path.").arg(QString::fromUtf8(lCase.Named));
    // Compared in both directions: the message must appear for the path with a share and folder,
    // and must be absent for the bare name.
    EXPECT_EQ(lShown.contains(lInvalid), lCase.Invalid) << qPrintable(lShown);
    // A server no enumerator of this system lists is reported by its name.
    EXPECT_TRUE(lShown.contains(QString::fromUtf8(lCase.Named))) << qPrintable(lShown);
    EXPECT_EQ(fSettings->AdditionalDrivesForDriveList(), lBefore);
  }
}

TEST_F(MainDriveListActions, TheSelectedEntryIsScanned)
{
  // A real folder, since the scan reads the disk even though the drive list runs on fake drives.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  fDrives->Set(lFolder.path(), 100 * DriveListTest::cGiB, 40 * DriveListTest::cGiB);
  TQivDriveList& lList = FilledList();
  EXPECT_FALSE(Updated("ScanSelectedDriveAction")->isEnabled());
  ASSERT_GE(lList.Add(lFolder.path(), false), 0);
  Select(lList, lFolder.path());
  EXPECT_TRUE(Updated("ScanSelectedDriveAction")->isEnabled());
  Action("ScanSelectedDriveAction")->Execute();
  ASSERT_TRUE(QTest::qWaitFor([this] { return fForm->Roots()->GetCount() == 1; }, cScanGuardMs));
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fForm->Roots()->GetEnumerator();
  // The enumerator stands before the first root, so MoveNext has to succeed before GetCurrent is
  // used.
  ASSERT_TRUE(lRoots->MoveNext());
  EXPECT_EQ(QDir::cleanPath(lRoots->GetCurrent()->GetPath()), QDir::cleanPath(lFolder.path()));
  // Waits until neither state bit is set, because the temporary folder is deleted when the test
  // body ends and the scan must not still be reading it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (lRoots->GetCurrent()->GetState() & (rsInitializing | rsScanning)) == 0; },
                              cScanGuardMs));
}

TEST_F(MainDriveListActions, ThePanelAndDriveNameSwitchesFollowTheSettings)
{
  Open();
  for (const char* lName : {"ShowDrivesPanelAction", "ShowDrivesPanelContextMenuAction"}) {
    // Set anew for each action, as both switch the same setting; each is then triggered on and off
    // again.
    fSettings->SetShowDrivesPanel(false);
    TQivCustomAction* lShow = Updated(lName);
    EXPECT_FALSE(lShow->isChecked()) << lName;
    lShow->trigger();
    EXPECT_TRUE(fSettings->ShowDrivesPanel()) << lName;
    EXPECT_TRUE(Updated(lName)->isChecked()) << lName;
    lShow->trigger();
    EXPECT_FALSE(fSettings->ShowDrivesPanel()) << lName;
  }
  const bool lNames = fSettings->DriveListShowShellObjectNames();
  Action("DriveListShowShellObjectNames")->Execute();
  EXPECT_EQ(fSettings->DriveListShowShellObjectNames(), !lNames);
  EXPECT_EQ(Updated("DriveListShowShellObjectNames")->isChecked(), !lNames);
}

// The list's copy puts its headings and rows on the clipboard as tab-separated lines.
TEST_F(MainDriveListActions, CopyPutsTheListsRowsOnTheClipboard)
{
  TQivDriveList& lList = FilledList();
  QGuiApplication::clipboard()->clear();
  TQivCustomAction* lCopy = Updated("ListViewCopyAction");
  ASSERT_TRUE(lCopy->isEnabled());
  ASSERT_TRUE(lCopy->Execute());
  const QStringList lLines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  const QAbstractItemModel* lModel = lList.model();
  // One heading line plus one line per row: the three entries of FilledList give four lines.
  ASSERT_EQ(lLines.size(), 1 + lModel->rowCount());
  const QStringList lHeadings = lLines.constFirst().split(QLatin1Char('\t'));
  for (int lColumn = 0; lColumn < lModel->columnCount(); ++lColumn) {
    // A heading must be copied exactly when its column is visible and at least 3 wide; a column of
    // width 2 must be missing.
    EXPECT_EQ(lHeadings.contains(lModel->headerData(lColumn, Qt::Horizontal).toString()),
              !lList.header()->isSectionHidden(lColumn) && lList.header()->sectionSize(lColumn) >= 3)
        << lColumn;
  }
  for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
    EXPECT_EQ(lLines.at(1 + lRow).split(QLatin1Char('\t')).constFirst(), lModel->index(lRow, 0).data().toString());
}

class MainDriveListPrint : public MainDriveListActions
{
protected:
  void Register() override
  {
    MainDriveListActions::Register();
    TQivGlobalContainer::RegisterType<IQivPrintDialog, TAnsweringPrintDialog>();
  }
};

// Printing asks the print dialog first: cancelled, nothing is printed; confirmed, the list's
// headings and every row are printed under the program's name.
TEST_F(MainDriveListPrint, PrintingTheListAsksThePrintDialogFirst)
{
  TQivDriveList& lList = FilledList();
  TQivCustomAction* lPrint = Updated("PrintDriveListAction");
  EXPECT_TRUE(lPrint->isEnabled());
  EXPECT_EQ(lPrint->text(), QStringLiteral("Prin&t"));
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFile = lDir.filePath(QStringLiteral("drives.pdf"));
  // Cancel comes first: once the confirmed round has written the file, its absence could no longer
  // be checked.
  for (const bool lAnswer : {false, true}) {
    SCOPED_TRACE(lAnswer);
    // The answer and the counter are static and outlive a round, so both are set each time.
    TAnsweringPrintDialog::Answer = lAnswer;
    TAnsweringPrintDialog::Shown = 0;
    {
      const TPrinterToFile lPrinter(lFile);
      lPrint->Execute();
    }
    EXPECT_EQ(TAnsweringPrintDialog::Shown, 1);
    EXPECT_EQ(QFileInfo::exists(lFile), lAnswer);
  }
  const QString lPdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (lPdfToText.isEmpty())
    GTEST_SKIP() << "pdftotext is not installed: the printed text cannot be read back";
  QProcess lProcess;
  // The final "-" makes pdftotext write to standard output, where the text is read from below.
  lProcess.start(lPdfToText, {QStringLiteral("-layout"), lFile, QStringLiteral("-")});
  ASSERT_TRUE(lProcess.waitForFinished(30000));
  const QString lText = QString::fromUtf8(lProcess.readAllStandardOutput());
  EXPECT_TRUE(lText.contains(QCoreApplication::applicationName())) << qPrintable(lText);
  const QAbstractItemModel* lModel = lList.model();
  for (int lColumn = 0; lColumn < lModel->columnCount(); ++lColumn) {
    // Only visible columns wider than 5 must have their heading in print; nothing is checked for
    // narrower ones.
    if (!lList.header()->isSectionHidden(lColumn) && lList.header()->sectionSize(lColumn) > 5) {
      EXPECT_TRUE(lText.contains(lModel->headerData(lColumn, Qt::Horizontal).toString())) << lColumn;
    }
  }
  ASSERT_EQ(lModel->rowCount(), 3);
  for (int lRow = 0; lRow < lModel->rowCount(); ++lRow) {
    const QString lName = lModel->index(lRow, 0).data().toString();
    // Any text contains the empty string, so an empty name would make the next check pass without
    // proving anything.
    ASSERT_FALSE(lName.isEmpty());
    EXPECT_TRUE(lText.contains(lName)) << qPrintable(lName) << "\n" << qPrintable(lText);
  }
}

} // namespace
