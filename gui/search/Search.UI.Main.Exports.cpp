// The search window's exports of its results (a report file of a chosen type, a path list),
// written as a run of the command line writes them, and its clipboard reports: the text
// report of the checked or selected rows, one column of the selected rows.
#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.SaveDialogProperties.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/search/Search.UI.Main.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Clipboard.h"
#include "settings/Korvalin.Options.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

namespace {

// The file types of a path list and of a full report.
TFileFilters OfferedFileTypes(bool pPathsOnly)
{
  // A full report is offered all six kinds, a path list only all files, text and CSV.
  TFileFilters lTypes;
  lTypes.Include(ffAllFiles);
  lTypes.Include(ffText);
  if (!pPathsOnly)
    lTypes.Include(ffHtml);
  lTypes.Include(ffCsv);
  if (!pPathsOnly) {
    lTypes.Include(ffPdf);
    lTypes.Include(ffExcelSave);
  }
  return lTypes;
}

// The folder the dialog starts in: the folder of the last export while it exists, else the
// user's home folder.
QString ExportStartFolder()
{
  const TGlobalOptions* lSettings = MainSettings();
  const QString lLast = lSettings ? lSettings->LastExportPath() : QString();
  // A remembered folder that has since been deleted, or whose path is now a file, fails isDir and
  // gives the home folder, as does a missing settings object.
  return !lLast.isEmpty() && QFileInfo(lLast).isDir() ? lLast : QDir::homePath();
}

} // namespace

// Makes the actions from two tables and connects each to one of three methods. They start disabled
// until UpdateExportCommands finds rows for them. That method looks them up by the names given
// here, so a name has to be changed in both places.
void TSearchForm::CreateExportCommands()
{
  const auto lAction = [this](const char* pName, const QString& pCaption, const QString& pHint) {
    QAction* lNew = AddCommand(pName, pCaption, pHint);
    lNew->setEnabled(false);
    return lNew;
  };
  // The columns are name, caption, hint, file type and paths only. The type is just the dialog's
  // preselection: ShowExportDialog goes by what the dialog gives back.
  const std::tuple<const char*, QString, QString, TFileFilter, bool> cExports[] = {
      {"SaveResultsAction", ResStr("&Export..."), ResStr("Save the results to a file"), ffUndefined, false},
      {"ExportSaveAsExcelAction", ResStr("&Excel file"), ResStr("Save the results as an Excel file"), ffExcelSave,
       false},
      {"ExportSaveAsCsvAction", ResStr("&CSV file"), ResStr("Save the results as a CSV file"), ffCsv, false},
      {"ExportSaveAsHtmlAction", ResStr("&HTML file"), ResStr("Save the results as an HTML file"), ffHtml, false},
      {"ExportSaveAsPDFAction", ResStr("&PDF file"), ResStr("Save the results as a PDF file"), ffPdf, false},
      {"ExportSaveAsTextAction", ResStr("Plain &text"), ResStr("Save the results as a text file"), ffText, false},
      {"ExportPathsAction", ResStr("&Export path list..."), ResStr("Save the paths of the results, one a line"), ffText,
       true}};
  // The handler captures the type and the flag by value, since the table is local and gone when
  // the action is triggered.
  for (const auto& [lName, lCaption, lHint, lType, lPathsOnly] : cExports)
    connect(lAction(lName, lCaption, lHint), &QAction::triggered, this,
            [this, lType, lPathsOnly] { ShowExportDialog(lType, lPathsOnly); });
  connect(lAction("CopyCheckedItemsAction", ResStr("&Copy checked items to Clipboard"),
                  ResStr("Copy a report of the checked rows to the clipboard")),
          &QAction::triggered, this, [this] { CopyReportToClipboard(ms_Checked); });
  connect(lAction("CopySelectedItemsAction", ResStr("Full &report"),
                  ResStr("Copy a report of the selected rows to the clipboard")),
          &QAction::triggered, this, [this] { CopyReportToClipboard(ms_Selected); });
  const std::tuple<const char*, QString, QString, TViewType> cColumns[] = {
      {"CopySelectedFullPathsToClipboardAction", ResStr("&Path"),
       ResStr("Copy the full paths of the selected rows to the clipboard"), vt_DisplayPath},
      {"CopySelectedNamesAction", ResStr("&Name"), ResStr("Copy the names of the selected rows to the clipboard"),
       vt_Name},
      {"CopySelectedPathsAction", ResStr("&Containing path"),
       ResStr("Copy the containing folders of the selected rows to the clipboard"), vt_DisplayPathWithoutName}};
  for (const auto& [lName, lCaption, lHint, lColumn] : cColumns)
    connect(lAction(lName, lCaption, lHint), &QAction::triggered, this,
            [this, lColumn] { CopySelectedMetaDataToClipboard(Own(lColumn)); });
}

void TSearchForm::UpdateExportCommands()
{
  // The first export action stands for the whole set: while it is missing, CreateExportCommands
  // has not run and the lookups below would find nothing to enable.
  if (!Action("SaveResultsAction"))
    return;
  bool lResults = false;
  bool lChecked = false;
  // One list with rows is enough for the exports, whichever search it belongs to. Lists without a
  // presenter or without rows are passed over, and after disposal no presenter is asked for.
  if (!fDisposed)
    for (auto lList = fLists.cbegin(); lList != fLists.cend(); ++lList)
      if (const Ref<TFileSearchPresenter> lPresenter = Presenter(lList.key());
          lPresenter && TSearchResultCommands::HasRows(*lPresenter)) {
        lResults = true;
        // Once a checked row is found, the remaining lists are no longer searched for one.
        lChecked = lChecked || TSearchResultCommands::HasChecked(*lPresenter);
      }
  for (const char* lName :
       {"SaveResultsAction", "ExportSaveAsExcelAction", "ExportSaveAsCsvAction", "ExportSaveAsHtmlAction",
        "ExportSaveAsPDFAction", "ExportSaveAsTextAction", "ExportPathsAction"})
    Action(lName)->setEnabled(lResults);
  UpdateMailAndImportCommands(lResults);
  Action("CopyCheckedItemsAction")->setEnabled(lChecked);
  // The selection commands depend on the list shown: rows selected in another search's list do not
  // enable them.
  const Ref<TFileSearchPresenter> lCurrent = fDisposed ? nullptr : Presenter(GetCurrentSearchType());
  const bool lSelected =
      lCurrent && TSearchResultCommands::HasRows(*lCurrent) && TSearchResultCommands::HasSelection(*lCurrent);
  for (const char* lName : {"CopySelectedItemsAction", "CopySelectedFullPathsToClipboardAction",
                            "CopySelectedNamesAction", "CopySelectedPathsAction"})
    Action(lName)->setEnabled(lSelected);
}

// Asks for a file, remembers its folder and writes the results. False means that no file was
// chosen; true says only that one was, not that the writing succeeded.
bool TSearchForm::ShowExportDialog(TFileFilter pSelected, bool pPathsOnly)
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(TPath::ApplicationTitle() + QLatin1Char(' ') + ResStr("Export"), OfferedFileTypes(pPathsOnly),
                     pSelected);
  lProperties.ShowFileTypeExtensions = true;
  lProperties.DefaultFolder = ExportStartFolder();
  // fExportDialog, when set, takes the place of the real dialog. It gets the same properties and
  // has to leave the file name and the chosen type in them.
  const bool lChosen = fExportDialog ? fExportDialog(lProperties)
                                     : TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(this, lProperties, nullptr);
  if (!lChosen || lProperties.FileName.isEmpty())
    return false;
  const QString lFileName = lProperties.FileName;
  // Stored before anything is written, so the next dialog starts in this folder even when the
  // export fails.
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetLastExportPath(QFileInfo(lFileName).absolutePath());
  TFileFilter lType = lProperties.FileFilterSelected;
  // No definite type was chosen, so the file name decides. The result can still be ffUndefined,
  // which the export call below turns into text.
  if (lType == ffUndefined || lType == ffAllFiles)
    lType = TFileFilterHelper::GetFileType(lFileName);
  ShowingErrors([&] {
    // The file type plays no part in a path list: only the name is handed on.
    if (pPathsOnly) {
      fCore->WritePathListFile(lFileName);
      return;
    }
    // A name of no report type is written as text. The exporter has shown its errors.
    (void)fCore->ExportResults(lFileName, lType == ffUndefined ? cmText : TFileFilterHelper::ToMediaType(lType));
  });
  return true;
}

// Gathers the marked rows of the list shown, has them written as reports and puts these on the
// clipboard as one object. Without a presenter the clipboard stays as it is.
void TSearchForm::CopyReportToClipboard(TMarkState pMarkState)
{
  const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType());
  if (!lList)
    return;
  // The list's rows with the mark, as the reports of a command-line run walk them.
  const Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lRows = TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
  for (const Ref<IHierarchicalObject>& lItem : lList->GetAsArray(pMarkState))
    lRows->Add(lItem);
  TRecursionLevel lLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  lLevel.FlatListOnly = true;
  TExportSettings lSettings = TExportSettings::Create(nullptr, lLevel, {}, false, QString());
  // The settings are created without a root; the gathered rows take its place here, which has to
  // happen before GetReports reads the settings.
  lSettings.RootFolder = lRows;
  lSettings.UseBoldTextAndColors = true;
  ShowingErrors([&] {
    // The unique_ptr frees the object if making the reports throws, and the clipboard then keeps
    // its old content.
    auto lData = std::make_unique<QMimeData>();
    // The reports carry Windows clipboard format names, which are mapped to Qt's text, HTML and
    // text/csv. A format of another name is dropped. With all of them in one object, the program
    // that pastes can take the one it prefers.
    for (const TClipboardTextExport::TClipboardFormat& lFormat : TClipboardTextExport::GetReports(lSettings, {}))
      if (lFormat.Name == QLatin1String("CF_Text"))
        lData->setText(lFormat.Text);
      else if (lFormat.Name == QLatin1String("HTML Format"))
        lData->setHtml(lFormat.Text);
      else if (lFormat.Name == QLatin1String("CSV"))
        lData->setData(QStringLiteral("text/csv"), lFormat.Text.toUtf8());
    // The clipboard takes ownership of the object, hence the release.
    QGuiApplication::clipboard()->setMimeData(lData.release());
  });
}

void TSearchForm::CopySelectedMetaDataToClipboard(const TShellColumnId& pColumn)
{
  // Each selected row gives its value and a CR LF, and the end is trimmed afterwards: rows "a" and
  // "b" give "a", CR LF, "b". Items without a formatter give no line. An empty value in the middle
  // keeps its blank line, one at the end loses it.
  const Ref<TFileSearchPresenter> lList = Presenter(GetCurrentSearchType());
  QString lText;
  if (lList)
    for (const Ref<IHierarchicalObject>& lItem : lList->GetAsArray(ms_Selected))
      if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(lItem))
        lText += lFormatter->GetFormattedString(pColumn) + QStringLiteral("\r\n");
  // No blank, line break or other control character at the end.
  while (!lText.isEmpty() && lText.back().unicode() < 33)
    lText.chop(1);
  // Also runs with no list or no selected row, and then replaces the clipboard's content with an
  // empty text.
  QGuiApplication::clipboard()->setText(lText);
}
