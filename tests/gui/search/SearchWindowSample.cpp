#include "tests/gui/search/SearchWindowSample.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Search.Parser.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/search/Search.UI.Main.Wizard.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "windows/search/Search.Presenters.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace {

// A small project: documents, sources, pictures and their backup copies (equal sizes are
// equal contents).
void MakeProject(const QString& pFolder)
{
  const std::pair<const char*, int> cFiles[] = {{"docs/report.txt", 4200},
                                                {"docs/notes.txt", 830},
                                                {"docs/old/minutes-2023.txt", 1900},
                                                {"src/main.cpp", 5600},
                                                {"src/search.cpp", 12800},
                                                {"src/search.h", 2100},
                                                {"pictures/harbour.jpg", 254000},
                                                {"pictures/garden.jpg", 198000},
                                                {"backup/harbour.jpg", 254000},
                                                {"backup/2024/garden.jpg", 198000},
                                                {"backup/2024/report.txt", 4200},
                                                {"build/search.o", 96000},
                                                {"build/main.o", 48000}};
  for (const auto& [lName, lSize] : cFiles) {
    const QString lPath = pFolder + u'/' + QString::fromUtf8(lName);
    QDir().mkpath(lPath.left(lPath.lastIndexOf(u'/')));
    QFile lFile(lPath);
    if (lFile.open(QIODevice::WriteOnly))
      lFile.write(QByteArray(lSize, 'k'));
  }
}

} // namespace

int ShowSearchWindow(QApplication& pApplication, const QString& pFolder, const QString& pKind,
                     const std::function<void(QWidget* pWindow)>& pReport)
{
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  RegisterRootClasses();
  RegisterFileSearch();
  TQivGlobalContainer::Build();
  MakeProject(pFolder);
  SetGlobalSearchOptions(Make<TGlobalSearchOptions>());
  TGlobalOptions::SetCommandLineSource([] {
    return QStringList{QStringLiteral("korvalin"), QStringLiteral("/SEARCH")};
  });
  auto* lForm = new TSearchForm();
  lForm->setAttribute(Qt::WA_DeleteOnClose);
  lForm->FormCreate();
  lForm->FormShow();
  lForm->resize(1100, 640);
  // "duplicates-checked": the duplicates with all but the newest file of each group checked.
  const bool lCheck = pKind == QLatin1String("duplicates-checked");
  // "duplicates-check-filter": the filter dialog of the check by a filter over the
  // duplicates, a filter applied.
  const bool lFilter = pKind == QLatin1String("duplicates-check-filter");
  // "basic-popup": the basic search's result list with its rows checked, two of them
  // selected and the popup menu open on them.
  const bool lPopup = pKind == QLatin1String("basic-popup");
  // "basic-locks": the basic search's rows checked, two of them locked (faded, unchecked),
  // with the popup menu open.
  const bool lLocks = pKind == QLatin1String("basic-locks");
  // "basic-written-filter": the question for a filter written as in the query box, asked
  // again after a text that does not parse, with the parser's message.
  const bool lWritten = pKind == QLatin1String("basic-written-filter");
  // "basic-export": the export dialog of the basic search's results.
  const bool lExport = pKind == QLatin1String("basic-export");
  // "basic-import": the open dialog of the path-list import.
  const bool lImport = pKind == QLatin1String("basic-import");
  // "wizard": the first-run wizard's first card over the window; "wizard-step": its card that
  // marks the files, with the frame around the Check menu.
  // "basic-view-menu": the basic search's results as large thumbnails, the View menu open.
  const bool lViewMenu = pKind == QLatin1String("basic-view-menu");
  // "basic-sort-menu": the basic search's results sorted by size, the "Sort by" gallery open.
  const bool lSortMenu = pKind == QLatin1String("basic-sort-menu");
  const bool lWizard = pKind.startsWith(QLatin1String("wizard"));
  const bool lWizardStep = pKind == QLatin1String("wizard-step");
  const TPresenterID lID = pKind == QLatin1String("duplicates") || lCheck || lFilter ? PresenterIDDuplicatesSearch
                           : pKind == QLatin1String("advanced")                      ? PresenterIDCustomSearch
                                                                                     : PresenterIDBasicSearch;
  lForm->ShowPresenter(lID);
  lForm->DriveListPanel()->Clear();
  lForm->DriveListPanel()->AddPath(pFolder, true);
  if (lID == PresenterIDBasicSearch)
    lForm->BasicSearchEdit()->SetText(QStringLiteral("name:*.txt"));
  else
    lForm->FilterEditor(lID)->SetExpressionTree(Make<TSizeExpression>(
        Own(vt_Size), TOperator::LargerOrEqual, int64_t(lID == PresenterIDCustomSearch ? 10000 : 1000), false));
  QObject::connect(
      lForm, &TSearchForm::SearchesFinished, lForm,
      [lForm, pReport, lCheck, lFilter, lPopup, lLocks, lWritten, lExport, lImport, lWizard, lWizardStep, lViewMenu,
       lSortMenu] {
        if (lExport || lImport) {
          QTimer::singleShot(0, lForm, [pReport] {
            if (QWidget* lDialog = QApplication::activeModalWidget())
              pReport(lDialog);
          });
          lForm->UpdateExportCommands();
          lForm->Action(lImport ? "ImportPathsAction" : "SaveResultsAction")->trigger();
          return;
        }
        if (lWizard) {
          TWizardPanel* lPanel = WizardHelper::ShowWizard(
              SearchWizardHost(*lForm), lWizardStep ? QStringLiteral("Find and delete temporary files") : QString());
          for (int i = 1; lWizardStep && i < 4; ++i)
            lPanel->Core().Next();
        }
        if (lLocks) {
          TListPresenterView* lList = lForm->ResultList(PresenterIDBasicSearch);
          lForm->Action("VirtualStringTreeCheckAllAction")->trigger();
          for (int lRow : {1, 2})
            lList->selectionModel()->select(lList->model()->index(lRow, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
          lForm->Action("LockSelectedAction")->trigger();
          lList->selectionModel()->clearSelection();
          lList->selectionModel()->select(lList->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
          lForm->UpdateFileCommands();
          const QRect lFirst = lList->visualRect(lList->model()->index(0, 0));
          lForm->ResultListPopup()->popup(lList->viewport()->mapToGlobal(lFirst.center()));
        }
        if (lWritten) {
          // The first question gets a text that does not parse; the second one is shown.
          QTimer::singleShot(0, lForm, [pReport] {
            auto* lDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!lDialog)
              return;
            lDialog->findChild<QLineEdit*>()->setText(QStringLiteral("name:*.txt size:>10XB"));
            lDialog->accept();
            QTimer::singleShot(0, [pReport] {
              if (QWidget* lAgain = QApplication::activeModalWidget())
                pReport(lAgain);
            });
          });
          lForm->RemoveByWrittenFilter();
          return;
        }
        if (lPopup) {
          TListPresenterView* lList = lForm->ResultList(PresenterIDBasicSearch);
          for (int lRow : {0, 1})
            lList->selectionModel()->select(lList->model()->index(lRow, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
          lForm->Action("VirtualStringTreeCheckAllAction")->trigger();
          lForm->UpdateFileCommands();
          const QRect lSecond = lList->visualRect(lList->model()->index(1, 0));
          lForm->ResultListPopup()->popup(lList->viewport()->mapToGlobal(lSecond.center()));
        }
        if (lFilter) {
          lForm->Action("CheckAllMatchingAction")->trigger();
          QDialog* lDialog = TExpressionDialog::CurrentDialog();
          lDialog->findChild<TExpressionBuilder*>()->SetExpressionTree(
              Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(QStringLiteral("name:*.jpg")));
          for (QPushButton* lButton : lDialog->findChildren<QPushButton*>())
            if (lButton->isDefault())
              lButton->click();
          pReport(lDialog);
          return;
        }
        if (lViewMenu) {
          lForm->Action("ShowThumbnailsActionLarge")->trigger();
          for (QAction* lItem : lForm->menuBar()->actions())
            if (lItem->text() == QLatin1String("&View"))
              lForm->menuBar()->setActiveAction(lItem);
        }
        if (lSortMenu)
          if (QMenu* lGallery = lForm->Action("SortColumnCollectionAction")->menu()) {
            // Sorted at once rather than after the list's re-sort delay.
            lForm->Presenter(PresenterIDBasicSearch)->SetNoSortDelay(true);
            Q_EMIT lGallery->aboutToShow();
            for (QAction* lItem : lGallery->actions())
              if (lItem->text() == QLatin1String("&Size"))
                lItem->trigger();
            lGallery->popup(lForm->mapToGlobal(QPoint(140, 30)));
          }
        if (lCheck) {
          lForm->Action("DuplicatesCheckAllButNewestAction")->trigger();
          if (TDirectoryTreeControl* lTree = lForm->ResultList(PresenterIDDuplicatesSearch)->TreeForm())
            lTree->expandAll();
        }
        pReport(lForm);
      });
  lForm->StartSearches();
  return pApplication.exec();
}
