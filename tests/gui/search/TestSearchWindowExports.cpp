// The search window's exports and clipboard reports offscreen: each export command offers
// its file types with its type preselected and writes the file korvalin writes for the same
// search without a window; the commands follow the results, the checked and the selected
// rows; the clipboard gets the report of the checked or selected rows and single columns of
// the selection.
#include "classification/Qiv.SaveDialogProperties.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "model/Qiv.ModelSettings.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "settings/Korvalin.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTableView>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The settings a report reads in a process of its own (columns, media), as korvalin
// publishes them from its settings.
class TPublishedSettings : public TGlobalOptions
{
public:
  void Publish()
  {
    InitializeDefaults();
    // No written report is opened with the desktop's opener.
    SetOpenSavedFiles(false);
    auto lSettings = std::make_shared<TModelSettings>();
    FillModelSettings(*lSettings);
    TModelSettings::SetCurrent(std::move(lSettings));
  }
};

class SearchWindowExports : public TSearchWindowCommandsTest
{
protected:
  void SetUp() override
  {
    // The report writers the program registers at its start, once per process.
    static const bool lRegistered = [] {
      RegisterTextExporters();
      RegisterCanvasExporters();
      RegisterExcelExporter();
      RegisterHTMLExporter();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    TSearchWindowCommandsTest::SetUp();
    TPublishedSettings().Publish();
  }
  void TearDown() override
  {
    TSearchWindowCommandsTest::TearDown();
    TModelSettings::SetCurrent(nullptr);
  }

  // Triggers the command once its state follows the lists.
  void Trigger(const char* pName)
  {
    fForm->UpdateExportCommands();
    fForm->Action(pName)->trigger();
  }

  Ref<TFileSearchPresenter> List() const { return fForm->Presenter(PresenterIDBasicSearch); }

  // The file korvalin writes without a window with the window's settings and pSwitch.
  QByteArray HeadlessExport(const QString& pSwitch, const QString& pFileName)
  {
    const QString lSettings = InHome(S("window-settings.xml"));
    fForm->ApplyFormToSearchOptions();
    EXPECT_TRUE(fForm->Core()->WriteSearchOptionsToXML(lSettings, false));
    EXPECT_EQ(::chmod(EncodeFileName(lSettings).constData(), 0600), 0);
    const QString lFile = InHome(pFileName);
    QFile::remove(lFile);
    EXPECT_TRUE(QDir().mkpath(InHome(S("run"))));
    const KorvalinRun::TRun lRun = KorvalinRun::Run(
        {S("/SEARCH"), S("/NOGUI"), S("/OPTIONS"), lSettings, pSwitch, lFile}, KorvalinRun::Options(InHome(S("run"))));
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    return Contents(lFile);
  }

  static QByteArray Contents(const QString& pFile)
  {
    QFile lFile(pFile);
    if (!lFile.open(QIODevice::ReadOnly))
      return {};
    return lFile.readAll();
  }

  std::string States(std::initializer_list<const char*> pNames)
  {
    fForm->UpdateExportCommands();
    std::string lStates;
    for (const char* lName : pNames) {
      QAction* lAction = fForm->Action(lName);
      lStates += !lAction ? '?' : lAction->isEnabled() ? 'E' : 'D';
    }
    return lStates;
  }

  // Selects the rows of the current list whose first column is one of pNames.
  void SelectRows(const QStringList& pNames)
  {
    QTableView* lView = fForm->ResultList(PresenterIDBasicSearch);
    lView->clearSelection();
    lView->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int lRow = 0; lRow < lView->model()->rowCount(); ++lRow)
      if (pNames.contains(lView->model()->index(lRow, 0).data().toString()))
        lView->selectRow(lRow);
    ASSERT_EQ(List()->GetAsArray(ms_Selected).size(), pNames.size());
  }
};

#ifdef KORVALIN_EXECUTABLE_BUILT

// Every export command: the dialog offers the command's file types with its type chosen;
// the file it writes is the one the same search writes without a window.
TEST_F(SearchWindowExports, EveryExportWritesWhatTheSearchWithoutAWindowWrites)
{
  ASSERT_TRUE(SearchTextFiles());
  struct TCase
  {
    const char* Action;
    TFileFilter Preselected;
    bool PathsOnly;
    TFileFilter Answer; // the type the user picks
    const char* File;
    const char* Switch;
  };
  const TCase cCases[] = {
      {"SaveResultsAction", ffUndefined, false, ffUndefined, "report.txt", "/TEXT"},
      {"ExportSaveAsTextAction", ffText, false, ffText, "plain.txt", "/TEXT"},
      {"ExportSaveAsCsvAction", ffCsv, false, ffCsv, "results.csv", "/CSV"},
      {"ExportSaveAsHtmlAction", ffHtml, false, ffHtml, "results.html", "/HTML"},
      {"ExportSaveAsExcelAction", ffExcelSave, false, ffExcelSave, "results.xlsx", "/EXCEL"},
      {"ExportSaveAsPDFAction", ffPdf, false, ffPdf, "results.pdf", "/PDF"},
      {"ExportPathsAction", ffText, true, ffText, "paths.txt", "/EXPORTPATHSLIST"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Action);
    const QString lWindowFile = InHome(S("window-") + QString::fromLatin1(lCase.File));
    int lAsked = 0;
    fForm->SetExportDialog([&](TQivSaveDialogProperties& pProperties) {
      ++lAsked;
      EXPECT_EQ(pProperties.FileFilterSelected, lCase.Preselected);
      for (const TFileFilter lType : {ffAllFiles, ffText, ffCsv})
        EXPECT_TRUE(pProperties.FileFilters.Contains(lType)) << int(lType);
      for (const TFileFilter lType : {ffHtml, ffPdf, ffExcelSave})
        EXPECT_EQ(pProperties.FileFilters.Contains(lType), !lCase.PathsOnly) << int(lType);
      pProperties.FileName = lWindowFile;
      pProperties.FileFilterSelected = lCase.Answer;
      return true;
    });
    ASSERT_TRUE(fForm->Action(lCase.Action)->isEnabled());
    Trigger(lCase.Action);
    EXPECT_EQ(lAsked, 1);
    const QByteArray lWritten = Contents(lWindowFile);
    ASSERT_FALSE(lWritten.isEmpty());
    const QByteArray lHeadless = HeadlessExport(QString::fromLatin1(lCase.Switch), QString::fromLatin1(lCase.File));
    if (lCase.Answer == ffPdf || lCase.Answer == ffExcelSave) {
      // These carry the moment they were made: the same kind of file, of about the size.
      EXPECT_EQ(lWritten.left(4), lHeadless.left(4));
      EXPECT_NEAR(double(lWritten.size()), double(lHeadless.size()), 0.2 * double(lHeadless.size()));
    } else {
      // A report's title carries the minute it was written.
      const auto lBody = [](const QByteArray& pFile) {
        static const QRegularExpression cWritten(S("\\d{1,2} \\w{3} \\d{4}  \\d{2}:\\d{2}(:\\d{2})?"));
        return QString::fromUtf8(pFile).replace(cWritten, S("(written)"));
      };
      EXPECT_EQ(lBody(lWritten), lBody(lHeadless)) << lWritten.toStdString() << "\n-----\n" << lHeadless.toStdString();
    }
    if (lCase.Answer != ffPdf && lCase.Answer != ffExcelSave) {
      for (const char* lName : {"a.txt", "b.txt", "c.txt"})
        EXPECT_TRUE(lWritten.contains(lName)) << lName;
    }
    EXPECT_FALSE(lWritten.contains("d.log"));
  }
  // Cancelled: nothing is written.
  fForm->SetExportDialog([](TQivSaveDialogProperties&) { return false; });
  EXPECT_FALSE(fForm->ShowExportDialog(ffText, false));
}

// The duplicates list holds groups with their files below them: the groups' lines and each
// file once, as the search without a window writes them.
TEST_F(SearchWindowExports, TheDuplicatesListIsWrittenAsTheSearchWithoutAWindowWritesIt)
{
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("t/a/copy1.bin=2000"), S("t/b/copy2.bin=2000"), S("t/c/copy3.bin=2000"),
                                             S("t/a/pair1.dat=5000"), S("t/b/pair2.dat=5000")}));
  fForm->ShowPresenter(PresenterIDDuplicatesSearch);
  fForm->DriveListPanel()->Clear();
  fForm->DriveListPanel()->AddPath(InHome(S("t")), true);
  fForm->FilterEditor(PresenterIDDuplicatesSearch)
      ->SetExpressionTree(Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(1000), false));
  ASSERT_TRUE(RunSearch());
  for (const auto& [lAction, lType, lFile, lSwitch] :
       {std::tuple{"ExportPathsAction", ffText, "dupes-paths.txt", "/EXPORTPATHSLIST"},
        std::tuple{"ExportSaveAsCsvAction", ffCsv, "dupes.csv", "/CSV"}}) {
    SCOPED_TRACE(lAction);
    const QString lWindowFile = InHome(S("window-") + QString::fromLatin1(lFile));
    fForm->SetExportDialog([&, lType = lType](TQivSaveDialogProperties& pProperties) {
      pProperties.FileName = lWindowFile;
      pProperties.FileFilterSelected = lType;
      return true;
    });
    Trigger(lAction);
    const QByteArray lWritten = Contents(lWindowFile);
    ASSERT_FALSE(lWritten.isEmpty());
    // Each file once: by its path, since a group's line may carry the name of any of its files.
    EXPECT_EQ(lWritten.count(InHome(S("t/a/copy1.bin")).toUtf8()), 1) << lWritten.toStdString();
    const QByteArray lHeadless = HeadlessExport(QString::fromLatin1(lSwitch), QString::fromLatin1(lFile));
    // The rows come in the window's order, a group is named after one of its files, and its
    // own values (on its line) may still be computed: the files' lines and the number of
    // group lines. A path list indents the files below their group's line; a report names
    // a group "[multiple]".
    const auto lRows = [lText = lType == ffText](const QByteArray& pFile) {
      QStringList lFiles;
      int lGroups = 0;
      for (QString lLine : QString::fromUtf8(pFile).split(u'\n')) {
        lLine.remove(QChar(0xFEFF));
        if (lLine.trimmed().isEmpty())
          continue;
        const bool lFile =
            lText ? lLine.startsWith(u' ') : lLine.startsWith(u'"') && !lLine.startsWith(S("\"[multiple]\""));
        const bool lGroup = lText ? !lFile : lLine.startsWith(S("\"[multiple]\""));
        if (lFile)
          lFiles.append(lLine.trimmed());
        lGroups += lGroup ? 1 : 0;
      }
      lFiles.sort();
      return std::pair{lGroups, lFiles};
    };
    EXPECT_EQ(lRows(lWritten), lRows(lHeadless)) << lWritten.toStdString() << "\n-----\n" << lHeadless.toStdString();
    EXPECT_EQ(lRows(lWritten).first, 2);
  }
}

#endif

// The commands follow the lists: the exports while some list has rows, the checked report
// while a row is checked, the copies of the selection while the current list has one.
TEST_F(SearchWindowExports, TheCommandsFollowTheResultsTheCheckedAndTheSelectedRows)
{
  const std::initializer_list<const char*> cCommands{
      "SaveResultsAction",       "ExportSaveAsExcelAction",
      "ExportSaveAsCsvAction",   "ExportSaveAsHtmlAction",
      "ExportSaveAsPDFAction",   "ExportSaveAsTextAction",
      "ExportPathsAction",       "CopyCheckedItemsAction",
      "CopySelectedItemsAction", "CopySelectedFullPathsToClipboardAction",
      "CopySelectedNamesAction", "CopySelectedPathsAction"};
  struct TCase
  {
    const char* What;
    bool Checked;
    bool Selected;
    const char* States;
  };
  EXPECT_EQ(States(cCommands), "DDDDDDDDDDDD");
  ASSERT_TRUE(SearchTextFiles());
  const TCase cCases[] = {{"results", false, false, "EEEEEEEDDDDD"},
                          {"checked", true, false, "EEEEEEEEDDDD"},
                          {"selected", false, true, "EEEEEEEDEEEE"},
                          {"both", true, true, "EEEEEEEEEEEE"}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    TSearchResultCommands::CheckMatching(*List(), TSearchResultCommands::CreateMatchAllExpression(), ms_All,
                                         lCase.Checked);
    if (lCase.Selected)
      SelectRows({S("a.txt")});
    else
      fForm->ResultList(PresenterIDBasicSearch)->clearSelection();
    EXPECT_EQ(States(cCommands), lCase.States);
  }
  fForm->ClearResults({});
  EXPECT_EQ(States(cCommands), "DDDDDDDDDDDD");
}

// The clipboard: one column of the selection, a line each and no line break at the end;
// the reports of the selected and of the checked rows hold those rows only.
TEST_F(SearchWindowExports, TheClipboardGetsTheColumnsAndReportsOfTheMarkedRows)
{
  ASSERT_TRUE(SearchTextFiles());
  QClipboard* lClipboard = QGuiApplication::clipboard();
  SelectRows({S("a.txt"), S("b.txt"), S("c.txt")});
  QStringList lNames, lPaths, lFolders;
  for (const Ref<IHierarchicalObject>& lItem : List()->GetAsArray(ms_Selected)) {
    lNames.append(QFileInfo(lItem->GetFullPath()).fileName());
    lPaths.append(lItem->GetFullPath());
    lFolders.append(QFileInfo(lItem->GetFullPath()).path() + u'/');
  }
  const std::pair<const char*, QStringList> cColumns[] = {{"CopySelectedNamesAction", lNames},
                                                          {"CopySelectedFullPathsToClipboardAction", lPaths},
                                                          {"CopySelectedPathsAction", lFolders}};
  for (const auto& [lAction, lExpected] : cColumns) {
    SCOPED_TRACE(lAction);
    lClipboard->clear();
    Trigger(lAction);
    EXPECT_EQ(lClipboard->text(), lExpected.join(S("\r\n")));
  }
  EXPECT_EQ(lNames.size(), 3);
  EXPECT_TRUE(lFolders.contains(InHome(S("T/sub/"))));

  // The report of the selection: one file selected, the others not in it.
  SelectRows({S("b.txt")});
  lClipboard->clear();
  Trigger("CopySelectedItemsAction");
  QString lReport = lClipboard->text();
  EXPECT_TRUE(lReport.contains(S("b.txt"))) << lReport.toStdString();
  EXPECT_FALSE(lReport.contains(S("a.txt"))) << lReport.toStdString();
  EXPECT_FALSE(lReport.contains(S("c.txt"))) << lReport.toStdString();

  // The report of the checked rows: c.txt checked alone.
  TSearchResultCommands::CheckMatching(*List(), TSearchResultCommands::CreateMatchAllExpression(), ms_All, false);
  SelectRows({S("c.txt")});
  TSearchResultCommands::CheckMatching(*List(), TSearchResultCommands::CreateMatchAllExpression(), ms_Selected, true);
  SelectRows({S("a.txt")});
  ASSERT_EQ(List()->GetAsArray(ms_Checked).size(), 1);
  lClipboard->clear();
  Trigger("CopyCheckedItemsAction");
  lReport = lClipboard->text();
  EXPECT_TRUE(lReport.contains(S("c.txt"))) << lReport.toStdString();
  EXPECT_FALSE(lReport.contains(S("a.txt"))) << lReport.toStdString();
  EXPECT_FALSE(lReport.contains(S("b.txt"))) << lReport.toStdString();
}

} // namespace
