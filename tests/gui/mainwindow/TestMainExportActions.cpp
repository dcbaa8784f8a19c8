// The main window's exports, prints, e-mail and clipboard copies offscreen, over a real scan of
// a small folder: which actions restricted mode, the scan and a missing mail exporter switch
// off; the branch written in the medium of each action through the save dialog (the kinds it
// offers, its customize button); the list of the page shown, with the customize button on the
// details page only; the chart shown as a picture, an existing picture replaced only when the
// user says so; the drive list; prints on the printer set to write a PDF file, with and
// without the print dialog, the views of each page; the report of every scan without the
// grouped-scans root; the clipboard copies of the branch (what the tree shows expanded), of
// the files of all levels and of the selected paths; the copy of the view shown against the
// CSV report of its list; the titles; the mail refused for its settings.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/printpreview/Qiv.UI.PrintPreview.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PrinterToFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace ExportActionsTest {

constexpr int cGuardMs = 60000;

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// Records errors, task dialogs and input queries, and answers them as queued (task dialogs
// without an answer: their default button; input queries without one: Cancel).
class TAnsweringDialogs : public TInterfacedObject,
                          public virtual IQivDialogHost,
                          public virtual IQivTaskDialogHost,
                          public virtual IQivInputQueryHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    TTaskDialogProperties lShown = pProperties;
    lShown.VerificationChecked = nullptr;
    TaskDialogs.append(lShown);
    return TaskAnswers.isEmpty() ? pProperties.DefaultButton : TaskAnswers.takeFirst();
  }
  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    Queries.append(pRequest);
    if (QueryAnswers.isEmpty())
      return false;
    pRequest.Text = QueryAnswers.takeFirst();
    return true;
  }

  QStringList Errors;
  QList<TTaskDialogProperties> TaskDialogs;
  QList<int> TaskAnswers;
  QList<TInputQueryRequest> Queries;
  QStringList QueryAnswers;
};

// The print dialog of the user interface, counted and confirmed.
std::atomic<int> gPrintDialogs{0};
class TCountingPrintDialog : public TInterfacedObject, public virtual IQivPrintDialog
{
public:
  bool Execute(QPrinter&, int, int, bool) override
  {
    ++gPrintDialogs;
    return true;
  }
};

// Answers the next save dialog: pInspect sees it first, then pName is typed into its name
// field and Enter pressed (Esc when pName is empty).
std::unique_ptr<TModalWindowAnswerer> AnswerSaveDialog(const QString& pName,
                                                       std::function<void(QWidget*)> pInspect = {})
{
  return AnswerNextModalWindow({{pName.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}}, [=](QWidget* pWindow) {
    if (pInspect)
      pInspect(pWindow);
    if (auto* lName = pWindow->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      lName->setFocus();
      lName->setText(pName);
    }
  });
}

// What a save dialog showed: its file types and whether it had the customize button.
struct TShownDialog
{
  QStringList Types;
  bool CustomizeButton = false;
  bool Seen = false;
};

// Chooses the file type whose filter text holds pText.
void ChooseType(QWidget* pWindow, const QString& pText)
{
  auto* lTypes = pWindow->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(lTypes, nullptr);
  const int lIndex = lTypes->findText(pText, Qt::MatchContains);
  ASSERT_GE(lIndex, 0) << qPrintable(pText);
  lTypes->setCurrentIndex(lIndex);
  Q_EMIT lTypes->activated(lIndex);
}

std::function<void(QWidget*)> Inspect(TShownDialog& pShown)
{
  return [&pShown](QWidget* pWindow) {
    pShown.Seen = true;
    if (const auto* lTypes = pWindow->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      for (int i = 0; i < lTypes->count(); ++i)
        pShown.Types.append(lTypes->itemText(i));
    pShown.CustomizeButton = pWindow->findChild<QPushButton*>(QStringLiteral("Action2000")) != nullptr;
  };
}

QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// The text of a PDF file (pdftotext); empty when the tool is missing.
QString PdfText(const QString& pPath)
{
  if (QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
    return QString();
  QProcess lProcess;
  lProcess.start(S("pdftotext"), {S("-layout"), pPath, S("-")});
  lProcess.waitForFinished(cGuardMs);
  return QString::fromUtf8(lProcess.readAllStandardOutput());
}

void WriteFile(const QString& pPath, int pSize)
{
  QDir().mkpath(QFileInfo(pPath).path());
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(QByteArray(pSize, 'k'));
}

class MainExportActions : public TMainWindowTestBase
{
protected:
  void Register() override
  {
    RegisterTextExporters();
    RegisterCanvasExporters();
    RegisterExcelExporter();
    RegisterHTMLExporter();
    if (WithMail())
      RegisterEmailExporters();
    TQivGlobalContainer::RegisterType<IQivPrintDialog, TCountingPrintDialog>();
  }
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    ASSERT_TRUE(fFolder.isValid());
    fSettings->SetOpenSavedFiles(false);
    fDialogs = Make<TAnsweringDialogs>();
    TDialog::SetHost(fDialogs);
    TQivExportHelper::SetOpenFileProcedure([this](const QString& pFile) { fOpened.append(pFile); });
    gPrintDialogs = 0;

    // The scanned folder: two sub-folders (one with a folder of its own) and two files.
    fTree = fFolder.filePath(S("tree"));
    WriteFile(fTree + S("/alpha/one.txt"), 3000);
    WriteFile(fTree + S("/alpha/deep/two.dat"), 5000);
    WriteFile(fTree + S("/beta/three.bin"), 700);
    WriteFile(fTree + S("/four.log"), 900);
    WriteFile(fTree + S("/five.log"), 400);
  }
  void TearDown() override
  {
    fForm.reset();
    TQivExportHelper::SetOpenFileProcedure({});
    TMainWindowTestBase::TearDown();
  }
  virtual bool WithMail() const { return true; }

  TMainForm& Open() { return OpenWindow(true); }

  // Scans pPath through the window and waits until its top folder is the current node.
  Ref<IHierarchicalRoot> Scan(const QString& pPath)
  {
    fForm->ScanPath(pPath);
    Ref<IHierarchicalRoot> lRoot;
    const auto lDone = [&] {
      const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fForm->Roots()->GetEnumerator();
      while (lRoots->MoveNext())
        if (lRoots->GetCurrent() && QDir::cleanPath(lRoots->GetCurrent()->GetPath()) == QDir::cleanPath(pPath))
          lRoot = lRoots->GetCurrent();
      return lRoot && (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished &&
             fForm->CurrentRoot() == lRoot;
    };
    const bool lFinished = QTest::qWaitFor(lDone, cGuardMs);
    EXPECT_TRUE(lFinished) << qPrintable(pPath) << " root " << bool(lRoot) << " state "
                           << (lRoot ? lRoot->GetState() : 0) << " current "
                           << qPrintable(fForm->CurrentRoot() ? fForm->CurrentRoot()->GetPath() : QString())
                           << " roots " << fForm->Roots()->GetCount();
    fForm->RefreshViews(ualFull);
    fForm->UpdateActions();
    // The reports of the tree (printed, copied) take what the tree shows: its top folder
    // expanded, with a row for each of its folders. The tree hears of the scan's end queued,
    // so wait for that too. (Grouped scans sit under the group's row, which the tree does
    // not expand for them.)
    if (fSettings->GroupScans())
      return lRoot;
    const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*fForm);
    const auto lShown = [&] {
      const Ref<IHierarchicalElement> lTop = lRoot ? lRoot->GetRootFolder() : nullptr;
      if (!lTree || !lTop || !lTree->GetStateInView(lTop, vsExpanded))
        return false;
      const QDir lFolder(pPath);
      for (const QString& lName : lFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const Ref<IHierarchicalElement> lChild =
            lRoot->GetElementByPath(lFolder.filePath(lName), false, {htFolder}, nullptr);
        if (!lChild || !lTree->GetStateInView(lChild, vsInitialized))
          return false;
      }
      return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(lShown, cGuardMs)) << "the tree shows the top folder of " << qPrintable(pPath);
    return lRoot;
  }
  bool Enabled(const char* pName) const
  {
    TQivCustomAction* lAction = Action(pName);
    if (!lAction)
      return false;
    lAction->Update();
    return lAction->isEnabled();
  }
  void Show(const char* pPageAction)
  {
    Action(pPageAction)->Execute();
    fForm->RefreshViews(ualFull);
    QTest::qWait(0);
    fForm->UpdateActions();
  }
  QString Out(const char* pName) const { return fFolder.filePath(S(pName)); }
  // The export work items have ended and pFile holds something.
  static bool Written(const QString& pFile)
  {
    const Ref<IWorkerThreadPool> lPool = TWorkerPool::GlobalInstance();
    return QTest::qWaitFor(
        [&] { return !(lPool && lPool->ContainsWorkItem<INonInterruptable>()) && QFileInfo(pFile).size() > 0; },
        cGuardMs);
  }

  QTemporaryDir fFolder;
  QString fTree;
  Ref<TAnsweringDialogs> fDialogs;
  QStringList fOpened;
};

class MainExportActionsWithoutMail : public MainExportActions
{
protected:
  bool WithMail() const override { return false; }
};

// The window's own print dialog, as the program registers it.
class MainExportActionsWithThePrintDialog : public MainExportActions
{
protected:
  void Register() override
  {
    MainExportActions::Register();
    RegisterPrintDialog();
  }
};

// The print preview's window, as the program registers it.
class MainExportActionsWithThePreview : public MainExportActions
{
protected:
  void Register() override
  {
    MainExportActions::Register();
    RegisterPrintPreviewWindow();
  }
};

const char* const cRestricted[] = {
    "ExportSaveAsTextAction", "ExportSaveAsCsvAction", "ExportSaveAsHtmlAction", "ExportExcelAction",
    "ExportSavePdfAction",    "ExportSaveAsAction",    "ExportClipboardAction",  "ExportEmailAction",
    "CopyListOfFilesAction",  "CopyBranchDataAction",  "SaveListDefaultAction",  "SaveListCsvAction",
    "SaveListExcelAction",    "SaveListHtmlAction",    "SaveListPdfAction",      "SaveListTextAction",
};

TEST_F(MainExportActions, RestrictedModeAndAMissingScanSwitchTheExportsOff)
{
  Open();
  fForm->UpdateActions();
  for (const char* lName : {"ExportSaveAsCsvAction", "ExportClipboardAction", "ExportEmailAction", "PrintAction",
                            "PrintActionToolbar", "SetTitleAction", "CopyListOfFilesAction", "CmdRightPanePrint"})
    EXPECT_FALSE(Enabled(lName)) << lName << " without a scan";
  Scan(fTree);
  Show("ShowDetailsAction");
  for (const char* lName : cRestricted)
    EXPECT_TRUE(Enabled(lName)) << lName << " with a scan";
  EXPECT_TRUE(Enabled("PrintAction"));
  EXPECT_FALSE(Enabled("PrintReportForAllAction")) << "one scan";
  fSettings->SetRestrictedMode(true);
  for (const char* lName : cRestricted)
    EXPECT_FALSE(Enabled(lName)) << lName << " in restricted mode";
  EXPECT_TRUE(Enabled("PrintAction")) << "printing is no export";

  // What the program has no window for stays off and says why.
  for (const char* lName : {"CustomizeExportAction", "PrintCustomizeAction", "PageSetupAction", "PrintSetupAction"}) {
    EXPECT_FALSE(Enabled(lName)) << lName;
    EXPECT_FALSE(Action(lName)->toolTip().isEmpty()) << lName;
  }
  EXPECT_EQ(Action("CustomizeExportAction")->text(), QStringLiteral("\u2699 Custo&mize Export"));
  EXPECT_EQ(Action("ExportSaveAsTextAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
  EXPECT_EQ(Action("ExportSaveAsTextAction")->toolTip(),
            S("Export directory tree (left pane) to a text file with a user-friendly formatting."));
}

TEST_F(MainExportActionsWithoutMail, WithoutAMailExporterEmailIsOffWithAHint)
{
  Open();
  Scan(fTree);
  EXPECT_FALSE(Enabled("ExportEmailAction"));
  EXPECT_TRUE(Action("ExportEmailAction")->toolTip().contains(S("no mail exporter")));
}

TEST_F(MainExportActions, EmailWithUnusableSettingsOffersTheSettingsPage)
{
  Open();
  Scan(fTree);
  ASSERT_TRUE(Enabled("ExportEmailAction"));
  // Mail through a server that is not set up.
  fSettings->SetEmailTransportType(ettSmtp);
  fSettings->Changed(ualConfigChanged);
  fDialogs->TaskAnswers = {101};
  Action("ExportEmailAction")->Execute();
  ASSERT_EQ(fDialogs->TaskDialogs.size(), 1) << qPrintable(fDialogs->Errors.join(u'\n'));
  const TTaskDialogProperties lShown = fDialogs->TaskDialogs.constFirst();
  EXPECT_EQ(lShown.Title, S("Invalid email settings"));
  EXPECT_FALSE(lShown.Text.isEmpty());
  ASSERT_EQ(lShown.CommandButtons.size(), 2);
  EXPECT_EQ(lShown.CommandButtons[0].Id, 100);
  EXPECT_EQ(lShown.CommandButtons[0].Caption, S("Review settings"));
  EXPECT_EQ(lShown.DefaultButton, 100);
  EXPECT_EQ(Action("CustomizeExportAction")->property("Tag").toInt(), 0) << "the page is reset";
}

// The branch in the medium of each action: the kinds the dialog offers and the file.
TEST_F(MainExportActions, BranchExportsWriteTheMediumOfTheirAction)
{
  Open();
  Scan(fTree);
  struct TCase
  {
    const char* Action;
    const char* File;
    qsizetype Kinds;
    const char* Starts; // the file's first bytes, or what it contains
  };
  const TCase cCases[] = {
      {"ExportSaveAsCsvAction", "branch.csv", 1, "alpha"}, {"ExportSaveAsTextAction", "branch.txt", 1, "alpha"},
      {"ExportSaveAsHtmlAction", "branch.html", 1, "<"},   {"ExportSavePdfAction", "branch.pdf", 1, "%PDF"},
      {"ExportExcelAction", "branch.xlsx", 1, "PK"},       {"ExportSaveAsAction", "any.xlsx", 5, "PK"},
  };
  for (const TCase& lCase : cCases) {
    TShownDialog lShown;
    const QString lFile = Out(lCase.File);
    {
      const auto lAnswer = AnswerSaveDialog(lFile, Inspect(lShown));
      Action(lCase.Action)->Execute();
    }
    ASSERT_TRUE(lShown.Seen) << lCase.Action;
    EXPECT_EQ(lShown.Types.size(), lCase.Kinds) << lCase.Action << ": " << qPrintable(lShown.Types.join(u'|'));
    EXPECT_TRUE(lShown.CustomizeButton) << lCase.Action;
    ASSERT_TRUE(Written(lFile)) << lCase.Action;
    QByteArray lData = ReadAll(lFile);
    if (lData.startsWith("\xEF\xBB\xBF"))
      lData.remove(0, 3); // the byte-order mark of a text file
    if (QByteArray(lCase.Starts) == "alpha")
      EXPECT_TRUE(lData.contains("alpha") && lData.contains("beta")) << lCase.Action;
    else
      EXPECT_TRUE(lData.startsWith(lCase.Starts)) << lCase.Action << ": " << lData.left(200).toHex().constData();
  }
  EXPECT_EQ(fSettings->LastReportType(), ffExcelSave);
  // Cancelled: nothing is written.
  {
    const auto lAnswer = AnswerSaveDialog(QString());
    Action("ExportSaveAsCsvAction")->Execute();
  }
  EXPECT_EQ(QDir(fFolder.path()).entryList({S("*.csv")}, QDir::Files).size(), 1);
}

// The export dialogs start in the user's home folder, then in the folder of the last file
// exported; a cancelled dialog leaves that folder as it was.
TEST_F(MainExportActions, ExportDialogsStartInTheLastExportFolderElseAtHome)
{
  Open();
  Scan(fTree);
  Show("ShowDetailsAction");
  ASSERT_NE(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(QDir::homePath()));
  for (const char* lFolder : {"reports", "lists", "charts"})
    ASSERT_TRUE(QDir(fFolder.path()).mkpath(S(lFolder)));
  struct TCase
  {
    const char* Action;
    QString ExpectedStart;
    const char* Chosen; // nullptr: cancelled
  };
  const TCase cCases[] = {
      {"ExportSaveAsCsvAction", QDir::homePath(), "reports/branch.csv"},
      {"SaveListCsvAction", Out("reports"), "lists/details.csv"},
      {"ExportSaveAsTextAction", Out("lists"), nullptr},
      {"ExportSaveAsHtmlAction", Out("lists"), "charts/branch.html"},
      {"ExportSaveAsCsvAction", Out("charts"), nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Action);
    QString lStart;
    const QString lChosen = lCase.Chosen ? Out(lCase.Chosen) : QString();
    {
      const auto lAnswer = AnswerSaveDialog(lChosen, [&](QWidget* pWindow) {
        if (const auto* lDialog = qobject_cast<QFileDialog*>(pWindow))
          lStart = lDialog->directory().absolutePath();
      });
      Action(lCase.Action)->Execute();
    }
    EXPECT_EQ(QDir::cleanPath(lStart), QDir::cleanPath(lCase.ExpectedStart));
    if (!lChosen.isEmpty()) {
      EXPECT_TRUE(Written(lChosen));
    }
  }
}

// After an export the written file goes to the desktop's opener (xdg-open, here a script of
// the test's own first on PATH); an opener that cannot be started or ends with an error is
// reported, naming the file.
TEST_F(MainExportActions, AnOpenerThatFailsAfterAnExportIsReported)
{
  Open();
  Scan(fTree);
  TQivExportHelper::SetOpenFileProcedure({});
  fSettings->SetOpenSavedFiles(true);
  const QString lBin = Out("bin");
  ASSERT_TRUE(QDir().mkpath(lBin));
  const QString lOpener = lBin + S("/xdg-open");
  const QString lOpened = Out("opened.txt");
  struct TPathGuard
  {
    QByteArray Former = qgetenv("PATH");
    ~TPathGuard() { qputenv("PATH", Former); }
  } lPathGuard;
  qputenv("PATH", QFile::encodeName(lBin));
  struct TCase
  {
    const char* Name;
    QByteArray Script; // empty: no opener on PATH
    const char* File;
    const char* Reported; // nullptr: nothing is reported, the opener has the file
  };
  const TCase cCases[] = {
      {"an opener without a viewer", "#!/bin/sh\nexit 3\n", "no-viewer.csv", "exited with error code 3"},
      {"no opener", QByteArray(), "no-opener.csv", "could not be started"},
      {"an opener that shows the file", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + QFile::encodeName(lOpened) + "\"\n",
       "shown.csv", nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(lOpener);
    if (!lCase.Script.isEmpty()) {
      QFile lScript(lOpener);
      ASSERT_TRUE(lScript.open(QIODevice::WriteOnly));
      lScript.write(lCase.Script);
      lScript.close();
      ASSERT_TRUE(lScript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString lFile = Out(lCase.File);
    const qsizetype lErrors = fDialogs->Errors.size();
    {
      const auto lAnswer = AnswerSaveDialog(lFile);
      Action("ExportSaveAsCsvAction")->Execute();
    }
    ASSERT_TRUE(Written(lFile));
    if (!lCase.Reported) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(lOpened).size() > 0; }, cGuardMs));
      EXPECT_EQ(QString::fromUtf8(ReadAll(lOpened)), lFile);
      continue;
    }
    const auto lReported = [&] {
      for (qsizetype i = lErrors; i < fDialogs->Errors.size(); ++i)
        if (fDialogs->Errors.at(i).contains(lFile) && fDialogs->Errors.at(i).contains(S("\"xdg-open\"")) &&
            fDialogs->Errors.at(i).contains(S(lCase.Reported)))
          return true;
      return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(lReported, cGuardMs)) << qPrintable(fDialogs->Errors.join(u'\n'));
  }
}

// The list of the page shown: on the details page with the customize button, elsewhere
// without; one kind for a kind's action, five for the default one, which names the list.
TEST_F(MainExportActions, ListExportsWriteTheListOfThePageShown)
{
  Open();
  Scan(fTree);
  Show("ShowDetailsAction");
  ASSERT_TRUE(Enabled("SaveListCsvAction"));
  TShownDialog lDetails;
  const QString lDetailsFile = Out("details.csv");
  {
    const auto lAnswer = AnswerSaveDialog(lDetailsFile, Inspect(lDetails));
    Action("SaveListCsvAction")->Execute();
  }
  EXPECT_TRUE(lDetails.CustomizeButton);
  EXPECT_EQ(lDetails.Types.size(), 1);
  ASSERT_TRUE(Written(lDetailsFile));
  const QByteArray lDetailsData = ReadAll(lDetailsFile);
  for (const char* lName : {"alpha", "beta"})
    EXPECT_TRUE(lDetailsData.contains(lName)) << lName << "\n" << lDetailsData.constData();
  EXPECT_FALSE(lDetailsData.contains("two.dat")) << "the list shows one level";

  Show("ShowTopFilesAction");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Enabled("SaveListDefaultAction"); }, cGuardMs));
  EXPECT_TRUE(Action("SaveListDefaultAction")->text().startsWith(S("Export ")));
  EXPECT_NE(Action("SaveListDefaultAction")->text(), S("Export "));
  TShownDialog lTopFiles;
  const QString lTopFilesFile = Out("topfiles.csv");
  {
    const auto lAnswer = AnswerSaveDialog(lTopFilesFile, [&](QWidget* pWindow) {
      Inspect(lTopFiles)(pWindow);
      ChooseType(pWindow, S("CSV"));
    });
    Action("SaveListDefaultAction")->Execute();
  }
  EXPECT_FALSE(lTopFiles.CustomizeButton);
  EXPECT_EQ(lTopFiles.Types.size(), 5);
  ASSERT_TRUE(Written(lTopFilesFile));
  const QByteArray lTopFilesData = ReadAll(lTopFilesFile);
  EXPECT_TRUE(lTopFilesData.contains("Top files")) << lTopFilesData.constData();

  // The extensions list too: what its export meets is written or shown, never thrown out
  // of the action.
  Show("ShowExtensionsListAction");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Enabled("SaveListCsvAction"); }, cGuardMs));
  const QString lStatistics = Out("statistics.csv");
  const qsizetype lErrors = fDialogs->Errors.size();
  {
    const auto lAnswer = AnswerSaveDialog(lStatistics);
    EXPECT_NO_THROW(Action("SaveListCsvAction")->Execute());
  }
  EXPECT_TRUE(QFileInfo(lStatistics).size() > 0 || fDialogs->Errors.size() > lErrors);
}

// Prints go to the process-wide printer, here writing PDF files: the report action shows
// the print dialog, the tool bar's does not.
TEST_F(MainExportActions, PrintReportsShowThePrintDialogOnlyFromTheMenu)
{
  Open();
  Scan(fTree);
  const QString lToolbar = Out("toolbar.pdf");
  {
    const TPrinterToFile lPrinter(lToolbar);
    Action("PrintActionToolbar")->Execute();
  }
  EXPECT_EQ(gPrintDialogs, 0);
  ASSERT_TRUE(ReadAll(lToolbar).startsWith("%PDF"));
  const QString lText = PdfText(lToolbar);
  if (!lText.isEmpty()) {
    EXPECT_TRUE(lText.contains(S("alpha"))) << qPrintable(lText);
  }

  const QString lMenu = Out("menu.pdf");
  {
    const TPrinterToFile lPrinter(lMenu);
    Action("PrintAction")->Execute();
  }
  EXPECT_EQ(gPrintDialogs, 1);
  EXPECT_TRUE(ReadAll(lMenu).startsWith("%PDF"));
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
}

// The preview of the current node's report: the preview window opens with its pages, and
// its print (no print dialog registered: all pages) writes the report and closes it. Without
// a scan the command is off.
TEST_F(MainExportActionsWithThePreview, ThePreviewShowsTheReportAndPrintsIt)
{
  Open();
  fForm->UpdateActions();
  EXPECT_FALSE(Enabled("PrintPreviewAction")) << "no scan";
  Scan(fTree);
  ASSERT_TRUE(Enabled("PrintPreviewAction"));
  const QString lFile = Out("preview.pdf");
  int lPages = -1;
  QString lTitle;
  {
    const TPrinterToFile lPrinter(lFile);
    // The window runs modally: it is driven from inside its own event loop.
    QTimer::singleShot(0, [&] {
      auto* lWindow = qobject_cast<TQIVPrintPreview*>(QApplication::activeModalWidget());
      if (!lWindow)
        return;
      lTitle = lWindow->windowTitle();
      lPages = lWindow->ThumbnailPreview()->count();
      lWindow->Action(QStringLiteral("PrintAction"))->trigger();
    });
    Action("PrintPreviewAction")->Execute();
  }
  EXPECT_EQ(lTitle, QStringLiteral("Print Preview"));
  EXPECT_GE(lPages, 1);
  const QString lText = PdfText(lFile);
  if (lText.isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the print";
  EXPECT_EQ(lText.count(QLatin1Char('\f')), lPages) << "pdftotext ends each page with a form feed";
  EXPECT_TRUE(lText.contains(S("alpha"))) << qPrintable(lText);
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(u'\n'));
}

// Without a printer (the printer's state on a machine without one: a PDF file not named
// yet) both print actions show Qt's print dialog, which offers printing to a file: the
// report goes to the file chosen there; rejecting the dialog prints nothing and says
// nothing.
TEST_F(MainExportActionsWithThePrintDialog, WithoutAPrinterThePrintDialogOffersAFile)
{
  Open();
  Scan(fTree);
  struct TCase
  {
    const char* Name;
    const char* Action;
    const char* ChosenFile; // nullptr: the dialog is rejected
  };
  const TCase cCases[] = {
      {"menu, rejected", "PrintAction", nullptr},
      {"menu, to a file", "PrintAction", "menu-chosen.pdf"},
      {"tool bar, to a file", "PrintActionToolbar", "toolbar-chosen.pdf"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const TPrinterToFile lNoPrinter{QString()};
    ASSERT_FALSE(TPrinterHelper::IsPrinterAvailable(false));
    const QString lChosen = lCase.ChosenFile ? Out(lCase.ChosenFile) : QString();
    bool lPrintDialog = false;
    QString lProposed;
    const auto lAnswerer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
      auto* lDialog = qobject_cast<QPrintDialog*>(pWindow);
      lPrintDialog = lDialog && QApplication::topLevelWidgets().contains(pWindow);
      if (!lDialog) {
        pWindow->close();
        return;
      }
      auto* lFileName = lDialog->findChild<QLineEdit*>(S("filename"));
      ASSERT_NE(lFileName, nullptr);
      lProposed = lFileName->text();
      if (lChosen.isEmpty()) {
        lDialog->reject();
        return;
      }
      lFileName->setText(lChosen);
      lDialog->accept();
    });
    const qsizetype lErrors = fDialogs->Errors.size();
    Action(lCase.Action)->Execute();
    EXPECT_TRUE(lPrintDialog);
    EXPECT_EQ(fDialogs->Errors.size(), lErrors) << qPrintable(fDialogs->Errors.join(u'\n'));
    // The file proposed is one in the home folder named after the report, not a path.
    EXPECT_EQ(QFileInfo(lProposed).path(), QDir::homePath()) << qPrintable(lProposed);
    EXPECT_TRUE(lProposed.endsWith(S(".pdf")) && !QFileInfo(lProposed).fileName().contains(u'('))
        << qPrintable(lProposed);
    if (lChosen.isEmpty()) {
      EXPECT_TRUE(QDir(fFolder.path()).entryList({S("*.pdf")}, QDir::Files).isEmpty());
      EXPECT_FALSE(TPrinterHelper::IsPrinterAvailable(false));
      continue;
    }
    EXPECT_TRUE(ReadAll(lChosen).startsWith("%PDF"));
    const QString lText = PdfText(lChosen);
    if (!lText.isEmpty()) {
      EXPECT_TRUE(lText.contains(S("alpha"))) << qPrintable(lText);
    }
  }
}

// A silent run shows no print dialog: without a printer the print ends with the printer
// error, which such a run writes instead of showing.
TEST_F(MainExportActionsWithThePrintDialog, ASilentRunPrintsWithoutAsking)
{
  Open();
  Scan(fTree);
  const TPrinterToFile lNoPrinter{QString()};
  TRunMode::SetUnattended(true);
  const auto lAttended = qScopeGuard([] { TRunMode::SetUnattended(false); });
  bool lShown = false;
  const auto lAnswerer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
    lShown = true;
    pWindow->close();
  });
  const qsizetype lErrors = fDialogs->Errors.size();
  Action("PrintAction")->Execute();
  EXPECT_FALSE(lShown);
  ASSERT_EQ(fDialogs->Errors.size(), lErrors + 1);
  EXPECT_TRUE(fDialogs->Errors.last().contains(S("Printer Error"))) << qPrintable(fDialogs->Errors.last());
}

// The views of a page print: the list action prints the lists shown, the chart action the
// charts, the right pane both; with no such view shown nothing is printed.
TEST_F(MainExportActions, ViewPrintsTakeTheViewsOfThePageShown)
{
  Open();
  Scan(fTree);
  struct TCase
  {
    const char* Page;
    bool HasList;
    bool HasChart;
  };
  const TCase cCases[] = {
      {"ShowDetailsAction", true, false},
      {"ShowTopFilesAction", true, false},
      {"ShowPieChartAction", false, true},
      {"ShowAgeOfFilesAction", false, true},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    Show(lCase.Page);
    for (const auto& [lAction, lPrints] :
         {std::pair{"PrintCurrentListAction", lCase.HasList}, std::pair{"PrintChartAction", lCase.HasChart},
          std::pair{"CmdRightPanePrint", lCase.HasList || lCase.HasChart}}) {
      const QString lFile = Out(qPrintable(QStringLiteral("view%1.pdf").arg(++lNumber)));
      const int lDialogsBefore = gPrintDialogs;
      {
        const TPrinterToFile lPrinter(lFile);
        Action(lAction)->Execute();
      }
      EXPECT_EQ(QFileInfo::exists(lFile), lPrints) << lCase.Page << " " << lAction;
      EXPECT_EQ(gPrintDialogs - lDialogsBefore, lPrints ? 1 : 0) << lCase.Page << " " << lAction;
    }
  }
  Show("ShowTopFilesAction");
  EXPECT_TRUE(Enabled("CmdRightPanePrint"));
}

// One report per scan, the grouped-scans root left out, printed on a worker.
TEST_F(MainExportActions, TheReportForAllPrintsEveryScanButTheGroupedRoot)
{
  fSettings->SetGroupScans(true);
  Open();
  const QString lSecond = fFolder.filePath(S("second"));
  WriteFile(lSecond + S("/gamma/six.txt"), 1200);
  Scan(fTree);
  Scan(lSecond);
  QList<Ref<IHierarchicalRoot>> lRoots;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = fForm->Roots()->GetEnumerator();
  int lGrouped = 0;
  while (lEnumerator->MoveNext()) {
    lRoots.append(lEnumerator->GetCurrent());
    if ((lEnumerator->GetCurrent()->GetState() & rsVirtual) != 0)
      ++lGrouped;
  }
  ASSERT_TRUE(Enabled("PrintReportForAllAction"));
  const QString lFile = Out("all.pdf");
  {
    const TPrinterToFile lPrinter(lFile);
    Action("PrintReportForAllAction")->Execute();
    // The job ends when the worker lets the printer export go.
    ASSERT_TRUE(Written(lFile));
  }
  EXPECT_EQ(gPrintDialogs, 1);
  const QString lText = PdfText(lFile);
  if (lText.isEmpty())
    GTEST_SKIP() << "pdftotext is needed to read the printed reports (" << lRoots.size() << " roots, " << lGrouped
                 << " grouped)";
  // Both scans have their report; the grouped root, which holds them, has none of its own.
  EXPECT_TRUE(lText.contains(fTree + u'/')) << qPrintable(lText);
  EXPECT_TRUE(lText.contains(lSecond + u'/')) << qPrintable(lText);
  ASSERT_EQ(lGrouped, 1);
  for (const Ref<IHierarchicalRoot>& lRoot : lRoots) {
    if ((lRoot->GetState() & rsVirtual) == 0)
      continue;
    const QString lTitle = lRoot->GetFormattedString(Own(vt_Title));
    ASSERT_FALSE(lTitle.isEmpty());
    EXPECT_FALSE(lText.contains(lTitle)) << qPrintable(lTitle);
  }
}

// Clipboard copies: the branch as the tree shows it, the files of every level of a folder,
// the top folder's report. Their text is plain text as a Linux program pastes it (no
// left-to-right mark before the cells, LF line ends), their HTML a document of its own.
TEST_F(MainExportActions, ClipboardCopiesFollowTheTreeAndTheFilesOfAllLevels)
{
  Open();
  Scan(fTree);
  QClipboard* lClipboard = QGuiApplication::clipboard();
  const auto lExpectLinuxForms = [lClipboard](const char* pCopy) {
    const QMimeData* lData = lClipboard->mimeData();
    ASSERT_NE(lData, nullptr) << pCopy;
    const QString lText = lData->text();
    EXPECT_TRUE(lText.contains(u'\n')) << pCopy;
    EXPECT_FALSE(lText.contains(QChar(0x200E))) << pCopy;
    EXPECT_FALSE(lText.contains(u'\r')) << pCopy;
    if (lData->hasHtml()) {
      EXPECT_TRUE(lData->html().startsWith(u'<')) << pCopy << "\n" << qPrintable(lData->html().left(200));
      EXPECT_FALSE(lData->html().contains(S("StartHTML"))) << pCopy;
    }
  };

  ASSERT_TRUE(Enabled("CopyListOfFilesAction"));
  lClipboard->clear();
  Action("CopyListOfFilesAction")->Execute();
  const QString lFiles = lClipboard->text();
  for (const char* lName : {"one.txt", "two.dat", "three.bin", "four.log", "five.log"})
    EXPECT_TRUE(lFiles.contains(S(lName))) << lName << "\n" << qPrintable(lFiles);
  for (const QString& lLine : lFiles.split(QRegularExpression(S("[\r\n]+")), Qt::SkipEmptyParts))
    for (const char* lFolder : {"/alpha", "/deep", "/beta"})
      EXPECT_FALSE(lLine.trimmed().endsWith(S(lFolder)) || lLine.trimmed().endsWith(S(lFolder) + u'/'))
          << "a folder line: " << qPrintable(lLine);
  EXPECT_TRUE(lClipboard->mimeData()->hasFormat(S("text/csv")));
  EXPECT_TRUE(lClipboard->mimeData()->hasHtml());
  lExpectLinuxForms("CopyListOfFilesAction");

  lClipboard->clear();
  Action("ExportClipboardAction")->Execute();
  EXPECT_TRUE(lClipboard->text().contains(S("alpha"))) << qPrintable(lClipboard->text());
  lExpectLinuxForms("ExportClipboardAction");

  // The branch follows what the tree shows expanded.
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(fForm->DirectoryTree()->model());
  ASSERT_NE(lModel, nullptr);
  const QModelIndex lTop = lModel->IndexOf(fForm->CurrentRoot()->GetRootFolder());
  ASSERT_TRUE(lTop.isValid());
  fForm->DirectoryTree()->expand(lTop);
  QModelIndex lAlpha;
  for (int lRow = 0; lRow < lModel->rowCount(lTop); ++lRow) {
    const Ref<IHierarchicalElement> lElement = lModel->ElementOf(lModel->index(lRow, 0, lTop));
    if (lElement && lElement->GetObjectName() == S("alpha"))
      lAlpha = lModel->index(lRow, 0, lTop);
  }
  ASSERT_TRUE(lAlpha.isValid());
  fForm->DirectoryTree()->collapse(lAlpha);
  Action("CopyBranchDataAction")->Execute();
  const QString lCollapsed = lClipboard->text();
  fForm->DirectoryTree()->expand(lAlpha);
  Action("CopyBranchDataAction")->Execute();
  const QString lExpanded = lClipboard->text();
  EXPECT_TRUE(lCollapsed.contains(S("alpha"))) << qPrintable(lCollapsed);
  EXPECT_FALSE(lCollapsed.contains(S("deep"))) << qPrintable(lCollapsed);
  EXPECT_TRUE(lExpanded.contains(S("deep"))) << qPrintable(lExpanded);
}

// The rows of CSV text (quoted fields may hold separators, doubled quotes and line breaks);
// blank lines give no row.
QList<QStringList> CsvRows(const QString& pText, QChar pSeparator)
{
  QList<QStringList> lRows;
  QStringList lRow;
  QString lField;
  bool lQuoted = false;
  bool lAny = false;
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar c = pText.at(i);
    if (lQuoted) {
      if (c == u'"' && i + 1 < pText.size() && pText.at(i + 1) == u'"') {
        lField += c;
        ++i;
      } else if (c == u'"')
        lQuoted = false;
      else
        lField += c;
    } else if (c == u'"')
      lQuoted = lAny = true;
    else if (c == pSeparator) {
      lRow.append(lField);
      lField.clear();
      lAny = true;
    } else if (c == u'\n' || c == u'\r') {
      if (c == u'\r' && i + 1 < pText.size() && pText.at(i + 1) == u'\n')
        ++i;
      if (lAny || !lField.isEmpty()) {
        lRow.append(lField);
        lRows.append(lRow);
      }
      lRow.clear();
      lField.clear();
      lAny = false;
    } else {
      lField += c;
      lAny = true;
    }
  }
  if (lAny || !lField.isEmpty()) {
    lRow.append(lField);
    lRows.append(lRow);
  }
  return lRows;
}

// The copy of the view shown: the details list's rows as the list shows them, in its column
// order, are the rows of the CSV report of the same list, and its text and HTML hold the same
// cells; from the focused tree its rows as expanded, nested rows indented. Off while no view
// shows rows.
TEST_F(MainExportActions, TheShownViewIsCopiedAsTheViewShowsIt)
{
  Open();
  EXPECT_FALSE(Enabled("ViewCopyToClipboardAction"));
  Scan(fTree);
  Show("ShowDetailsAction");
  auto* lList = fForm->findChild<QAbstractItemView*>(S("DetailsList"));
  ASSERT_NE(lList, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lList->model()->rowCount() >= 4; }, cGuardMs));
  // The focus on the list: the focused tree would be copied instead (the scan's end may give
  // the tree the focus).
  lList->setFocus();
  ASSERT_EQ(fForm->focusWidget(), lList);
  ASSERT_TRUE(Enabled("ViewCopyToClipboardAction"));
  EXPECT_EQ(Action("ViewCopyToClipboardAction")->toolTip(), S("Copy the content to the clipboard"));
  QClipboard* lClipboard = QGuiApplication::clipboard();
  lClipboard->clear();
  Action("ViewCopyToClipboardAction")->Execute();
  const QMimeData* lData = lClipboard->mimeData();
  ASSERT_NE(lData, nullptr);
  const QString lCsv = QString::fromUtf8(lData->data(S("text/csv")));
  const QList<QStringList> lViewRows = CsvRows(lCsv, u';');
  ASSERT_EQ(lViewRows.size(), lList->model()->rowCount() + 1) << qPrintable(lCsv);

  // The CSV report of the same list, through the list's own export.
  const QString lReport = Out("details.csv");
  {
    const auto lAnswer = AnswerSaveDialog(lReport);
    Action("SaveListCsvAction")->Execute();
  }
  ASSERT_TRUE(Written(lReport));
  QString lReportText = QString::fromUtf8(ReadAll(lReport));
  if (lReportText.startsWith(QChar(0xFEFF)))
    lReportText.remove(0, 1);
  const QString lSeparator = TListSeparatorTypeHelper::RegionalListSeparator();
  const QList<QStringList> lReportRows = CsvRows(lReportText, lSeparator.front());
  // The report names its items by path where the list shows names; every other column of
  // the header and of each folder row the list shows equals the report's.
  const auto lTail = [](const QStringList& pRow) { return pRow.mid(1); };
  qsizetype lHeader = -1;
  for (qsizetype i = 0; i < lReportRows.size() && lHeader < 0; ++i)
    if (lTail(lReportRows.at(i)) == lTail(lViewRows.front()))
      lHeader = i;
  ASSERT_GE(lHeader, 0) << qPrintable(lCsv) << "\n" << qPrintable(lReportText);
  int lFolders = 0;
  for (const QStringList& lRow : lViewRows.mid(1)) {
    const QString lPath = u'/' + lRow.front() + u'/';
    for (const QStringList& lReportRow : lReportRows.mid(lHeader + 1))
      if (lReportRow.front().endsWith(lPath) && lReportRow.front() == fTree + lPath) {
        EXPECT_EQ(lTail(lReportRow), lTail(lRow)) << qPrintable(lRow.front());
        ++lFolders;
      }
  }
  EXPECT_EQ(lFolders, 2) << "alpha and beta\n" << qPrintable(lCsv) << "\n" << qPrintable(lReportText);

  // The text and the HTML table hold the same rows.
  const QStringList lLines = lData->text().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lLines.size(), lViewRows.size()) << qPrintable(lData->text());
  EXPECT_EQ(lLines.front().split(u'\t'), lViewRows.front());
  EXPECT_FALSE(lData->text().contains(u'\r')) << qPrintable(lData->text().replace(u'\r', S("<CR>")));
  ASSERT_TRUE(lData->hasHtml());
  for (const QString& lCell : lViewRows.at(1))
    EXPECT_TRUE(lData->html().contains(S("<td>") + lCell.toHtmlEscaped() + S("</td>"))) << qPrintable(lCell);

  // The focused tree: its rows as expanded, a level deeper two blanks further in.
  QTreeView* lTree = fForm->DirectoryTree();
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(lTree->model());
  ASSERT_NE(lModel, nullptr);
  const QModelIndex lTop = lModel->IndexOf(fForm->CurrentRoot()->GetRootFolder());
  ASSERT_TRUE(lTop.isValid());
  lTree->expand(lTop);
  QModelIndex lAlpha;
  for (int lRow = 0; lRow < lModel->rowCount(lTop); ++lRow)
    if (const Ref<IHierarchicalElement> lElement = lModel->ElementOf(lModel->index(lRow, 0, lTop)))
      if (lElement->GetObjectName() == S("alpha"))
        lAlpha = lModel->index(lRow, 0, lTop);
  ASSERT_TRUE(lAlpha.isValid());
  lTree->collapse(lAlpha);
  lTree->setFocus();
  ASSERT_EQ(fForm->focusWidget(), lTree);
  const auto lTreeText = [&] {
    Action("ViewCopyToClipboardAction")->Execute();
    return lClipboard->text();
  };
  const QString lCollapsed = lTreeText();
  const QString lAlphaText = lModel->data(lAlpha).toString();
  EXPECT_TRUE(lCollapsed.contains(S("\n  ") + lAlphaText)) << qPrintable(lCollapsed);
  EXPECT_FALSE(lCollapsed.contains(S("deep"))) << qPrintable(lCollapsed);
  lTree->expand(lAlpha);
  const QString lExpanded = lTreeText();
  QModelIndex lDeep;
  for (int lRow = 0; lRow < lModel->rowCount(lAlpha); ++lRow)
    if (const Ref<IHierarchicalElement> lElement = lModel->ElementOf(lModel->index(lRow, 0, lAlpha)))
      if (lElement->GetObjectName() == S("deep"))
        lDeep = lModel->index(lRow, 0, lAlpha);
  ASSERT_TRUE(lDeep.isValid());
  EXPECT_TRUE(lExpanded.contains(S("\n    ") + lModel->data(lDeep).toString() + u'\n')) << qPrintable(lExpanded);
}

// The export of the view shown to a file: the details list's rows in a CSV and a text file are
// the rows of the CSV report of the same list (names where the report has paths), and the
// CSV file holds the copy's CSV; an existing file is appended to (no second byte-order mark)
// or replaced as the user answers. Off while no view shows rows.
TEST_F(MainExportActions, TheShownViewIsExportedToAFileAsTheViewShowsIt)
{
  Open();
  EXPECT_FALSE(Enabled("ViewExportToFileAction"));
  Scan(fTree);
  Show("ShowDetailsAction");
  auto* lList = fForm->findChild<QAbstractItemView*>(S("DetailsList"));
  ASSERT_NE(lList, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lList->model()->rowCount() >= 4; }, cGuardMs));
  lList->setFocus();
  ASSERT_TRUE(Enabled("ViewExportToFileAction"));
  EXPECT_EQ(Action("ViewExportToFileAction")->toolTip(), S("Export the content to a file as it is shown"));
  const QByteArray cBom("\xEF\xBB\xBF");
  // Exports the list to pFile with its type chosen in the dialog; the focus is on the list (the
  // focused tree would be exported instead).
  const auto lExport = [&](const QString& pFile) {
    lList->setFocus();
    EXPECT_EQ(fForm->focusWidget(), lList);
    TShownDialog lShown;
    {
      const auto lAnswer = AnswerSaveDialog(pFile, [&](QWidget* pWindow) {
        Inspect(lShown)(pWindow);
        ChooseType(pWindow, S("*.") + QFileInfo(pFile).suffix());
      });
      Action("ViewExportToFileAction")->Execute();
    }
    EXPECT_TRUE(lShown.Seen);
    EXPECT_EQ(lShown.Types.size(), 4) << qPrintable(lShown.Types.join(u'|'));
    // Written at once, not on a worker.
    EXPECT_GT(QFileInfo(pFile).size(), 0) << qPrintable(pFile) << qPrintable(fDialogs->Errors.join(u'\n'));
    return ReadAll(pFile);
  };
  const QByteArray lCsvFile = lExport(Out("view.csv"));
  ASSERT_TRUE(lCsvFile.startsWith(cBom));
  const QString lCsv = QString::fromUtf8(lCsvFile.mid(cBom.size()));
  const QList<QStringList> lViewRows = CsvRows(lCsv, u';');
  ASSERT_EQ(lViewRows.size(), lList->model()->rowCount() + 1) << qPrintable(lCsv);
  const QByteArray lTextFile = lExport(Out("view.txt"));
  ASSERT_TRUE(lTextFile.startsWith(cBom));
  const QStringList lLines = QString::fromUtf8(lTextFile.mid(cBom.size())).split(S("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lLines.size(), lViewRows.size());
  for (qsizetype i = 0; i < lLines.size(); ++i)
    EXPECT_EQ(lLines.at(i).split(u'\t'), lViewRows.at(i)) << i;

  // The copy of the same view (the focus back on the list: the save dialog's close may have
  // left it on the tree).
  lList->setFocus();
  Action("ViewCopyToClipboardAction")->Execute();
  const QMimeData* lData = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(lData, nullptr);
  EXPECT_EQ(QString::fromUtf8(lData->data(S("text/csv"))), lCsv);

  // The CSV report of the same list, through the list's own export.
  const QString lReport = Out("details.csv");
  {
    const auto lAnswer = AnswerSaveDialog(lReport);
    Action("SaveListCsvAction")->Execute();
  }
  ASSERT_TRUE(Written(lReport));
  QString lReportText = QString::fromUtf8(ReadAll(lReport));
  if (lReportText.startsWith(QChar(0xFEFF)))
    lReportText.remove(0, 1);
  const QList<QStringList> lReportRows =
      CsvRows(lReportText, TListSeparatorTypeHelper::RegionalListSeparator().front());
  const auto lTail = [](const QStringList& pRow) { return pRow.mid(1); };
  qsizetype lHeader = -1;
  for (qsizetype i = 0; i < lReportRows.size() && lHeader < 0; ++i)
    if (lTail(lReportRows.at(i)) == lTail(lViewRows.front()))
      lHeader = i;
  ASSERT_GE(lHeader, 0) << qPrintable(lCsv) << "\n" << qPrintable(lReportText);
  int lRows = 0;
  for (const QStringList& lRow : lViewRows.mid(1))
    for (const QStringList& lReportRow : lReportRows.mid(lHeader + 1))
      if (lReportRow.front() == fTree + u'/' + lRow.front() ||
          lReportRow.front() == fTree + u'/' + lRow.front() + u'/') {
        EXPECT_EQ(lTail(lReportRow), lTail(lRow)) << qPrintable(lRow.front());
        ++lRows;
      }
  EXPECT_GE(lRows, 2) << "alpha and beta\n" << qPrintable(lCsv) << "\n" << qPrintable(lReportText);

  // Exported again onto the CSV file: appended when so answered, then replaced.
  fDialogs->TaskAnswers = {200};
  EXPECT_EQ(lExport(Out("view.csv")), lCsvFile + lCsv.toUtf8());
  fDialogs->TaskAnswers = {201};
  EXPECT_EQ(lExport(Out("view.csv")), lCsvFile);
  fDialogs->TaskAnswers = {202};
  EXPECT_EQ(lExport(Out("view.csv")), lCsvFile) << "closed: left alone";
}

// The selected paths of the focused list, one a line, without a line break at the end; not
// from the folder combo.
TEST_F(MainExportActions, CopyPathCopiesTheSelectedPathsOfTheFocusedList)
{
  Open();
  Scan(fTree);
  Show("ShowDetailsAction");
  auto* lList = fForm->findChild<QAbstractItemView*>(S("DetailsList"));
  ASSERT_NE(lList, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lList->model()->rowCount() >= 3; }, cGuardMs));
  lList->setFocus();
  ASSERT_TRUE(Enabled("CopyPathAction")) << qPrintable(fForm->focusWidget() ? fForm->focusWidget()->objectName()
                                                                            : QString());
  QItemSelectionModel* lSelection = lList->selectionModel();
  lSelection->clearSelection();
  QStringList lExpected;
  for (int lRow = 0; lRow < 3; ++lRow) {
    lSelection->select(lList->model()->index(lRow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    lExpected.append(lList->model()->index(lRow, 0).data().toString());
  }
  Action("CopyPathAction")->Execute();
  const QString lText = QGuiApplication::clipboard()->text();
  const QStringList lLines = lText.split(S("\r\n"));
  ASSERT_EQ(lLines.size(), 3) << qPrintable(lText);
  EXPECT_FALSE(lText.endsWith(u'\n'));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lLines[i].startsWith(fTree + u'/')) << qPrintable(lLines[i]);
    EXPECT_TRUE(QDir::cleanPath(lLines[i]).endsWith(u'/' + lExpected[i]))
        << qPrintable(lLines[i]) << " / " << qPrintable(lExpected[i]);
  }

  fForm->FolderCombo()->setFocus();
  EXPECT_FALSE(Enabled("CopyPathAction"));
  EXPECT_THROW(Action("CopyPathAction")->Execute(), EInvalidOperation);
}

// The chart as a picture; an existing picture is replaced only when the user says so.
TEST_F(MainExportActions, TheChartIsSavedAsAPictureReplacingOnlyWhenAsked)
{
  Open();
  Scan(fTree);
  Show("ShowPieChartAction");
  ASSERT_TRUE(Enabled("SaveChartAction"));
  const QString lFile = Out("chart.png");
  TShownDialog lShown;
  {
    const auto lAnswer = AnswerSaveDialog(lFile, Inspect(lShown));
    Action("SaveChartAction")->Execute();
  }
  EXPECT_GE(lShown.Types.size(), 5) << qPrintable(lShown.Types.join(u'|'));
  ASSERT_TRUE(QFileInfo::exists(lFile));
  const QImage lPicture(lFile);
  EXPECT_FALSE(lPicture.isNull());
  EXPECT_TRUE(fOpened.isEmpty());

  // Asked again: the default answer keeps the file; replacing writes it anew.
  QFile::resize(lFile, 0);
  {
    const auto lAnswer = AnswerSaveDialog(lFile);
    Action("SaveChartAction")->Execute();
  }
  ASSERT_EQ(fDialogs->TaskDialogs.size(), 1);
  EXPECT_EQ(QFileInfo(lFile).size(), 0) << "kept";
  fDialogs->TaskAnswers = {201};
  {
    const auto lAnswer = AnswerSaveDialog(lFile);
    Action("SaveChartAction")->Execute();
  }
  EXPECT_GT(QFileInfo(lFile).size(), 0) << "replaced";
  EXPECT_FALSE(QImage(lFile).isNull());
}

TEST_F(MainExportActions, TheDriveListIsWrittenToTheFileChosen)
{
  Open();
  const QString lFile = Out("drives.csv");
  TShownDialog lShown;
  {
    const auto lAnswer = AnswerSaveDialog(lFile, Inspect(lShown));
    Action("ExportDriveListToCsvAction")->Execute();
  }
  ASSERT_TRUE(lShown.Seen);
  EXPECT_GE(lShown.Types.size(), 4) << qPrintable(lShown.Types.join(u'|'));
  ASSERT_TRUE(QFileInfo::exists(lFile)) << qPrintable(fDialogs->Errors.join(u'\n'));
  EXPECT_TRUE(ReadAll(lFile).contains("/"));
  // Cancelled: nothing.
  const QString lNone = Out("none.txt");
  {
    const auto lAnswer = AnswerSaveDialog(QString());
    Action("DriveListSaveAction")->Execute();
  }
  EXPECT_FALSE(QFileInfo::exists(lNone));
}

TEST_F(MainExportActions, TitlesAreAskedForAndKept)
{
  Open();
  const Ref<IHierarchicalRoot> lRoot = Scan(fTree);
  ASSERT_TRUE(lRoot);
  fDialogs->QueryAnswers = {S("Quarterly report")};
  Action("SetExportTitleAction")->Execute();
  ASSERT_EQ(fDialogs->Queries.size(), 1);
  EXPECT_EQ(fDialogs->Queries[0].Caption, S("Enter Title"));
  EXPECT_EQ(fDialogs->Queries[0].Prompt, S("Please enter a title to include with the header of an export:"));
  EXPECT_EQ(fSettings->ExportTitle(), S("Quarterly report"));
  // Cancel keeps the title.
  Action("SetExportTitleAction")->Execute();
  EXPECT_EQ(fSettings->ExportTitle(), S("Quarterly report"));

  // The scan's title, with the tree's node selected.
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(fForm->DirectoryTree()->model());
  ASSERT_NE(lModel, nullptr);
  fForm->DirectoryTree()->setCurrentIndex(lModel->IndexOf(lRoot->GetRootFolder()));
  fDialogs->QueryAnswers = {S("Holiday photos")};
  Action("SetTitleAction")->Execute();
  ASSERT_EQ(fDialogs->Queries.size(), 3);
  EXPECT_EQ(fDialogs->Queries[2].Prompt, S("Please enter a new title for this scan:"));
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_Title)), S("Holiday photos"));
}

} // namespace ExportActionsTest
