/*
 * Builds two unshown dialogs whose widgets display real scan results instead of canned text. Each
 * dialog owns a data object that writes a sample folder to disk, scans it to the end and installs
 * the column settings, all in its constructor, so the presenters created afterwards can be filled
 * at once. The presenters are handed to that object, which disposes them when the dialog is
 * destroyed.
 */
#include "tests/gui/foundation/StatusSample.h"

#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.UI.StatusBarView.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "tests/gui/foundation/FolderPreviewSample.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>

namespace {

// What a sample window keeps alive: the sample folder, its scan and the presenters, freed
// with the window.
class TStatusSampleData : public QObject
{
public:
  explicit TStatusSampleData(QObject* pOwner)
      : QObject(pOwner)
  {
    // The temporary directory gets a random name, so the scan starts at a subfolder whose name is
    // the same on each run.
    const QString lFolder = fFolder.filePath(QStringLiteral("Home"));
    QDir().mkpath(lFolder);
    WriteSampleFolder(lFolder);
    fRoot = ScanTest::TScanRoot::Create(lFolder);
    // After a failed scan the root stays null, Shown() returns null and the presenters are updated
    // with that.
    if (!fRoot->ScanAndWait())
      fRoot = nullptr;
    fColumns = Make<TViewTypeColumns>();
    for (TViewType lType : {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastChange})
      fColumns->AddColumn(Own(lType), TMediaTypes());
    // Works on a copy, so the other current settings carry over and just the columns are replaced.
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    lSettings->Columns = Ref<IInterface>(fColumns);
    TModelSettings::SetCurrent(std::move(lSettings));
  }
  ~TStatusSampleData() override
  {
    // Presenters go before the scan root because they were given its root folder to show.
    for (const Ref<IDisposable>& lPresenter : fPresenters)
      lPresenter->Dispose();
    if (fRoot)
      fRoot->Dispose();
  }
  Ref<IHierarchicalElement> Shown() const { return fRoot ? fRoot->GetRootFolder() : nullptr; }
  void Keep(const Ref<IDisposable>& pPresenter) { fPresenters.append(pPresenter); }

  // An overview panel of the sample with its presenter.
  TQivOverviewPanel* AddOverviewPanel(QWidget* pParent, bool pWrap)
  {
    auto* lPanel = new TQivOverviewPanel(pParent);
    lPanel->SetAutoWrap(pWrap);
    const Ref<TOverviewPanelPresenter> lPresenter = Make<TOverviewPanelPresenter>(
        Ref<IOverviewPanelView>(Make<TQivOverviewPanelView>(lPanel)), nullptr, PresenterIDOverviewPanel, nullptr);
    lPresenter->Update(Shown(), ualFull);
    // The local reference ends with this method; the kept one holds the presenter until the window
    // goes.
    Keep(Ref<IDisposable>(lPresenter));
    return lPanel;
  }

private:
  // Declared first and so destroyed last: the directory is removed from disk after the references
  // to the scan are released.
  QTemporaryDir fFolder;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<TViewTypeColumns> fColumns;
  QList<Ref<IDisposable>> fPresenters;
};

} // namespace

std::unique_ptr<QDialog> SampleOverviewPanels()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Overview"));
  // Created before the widgets, so it precedes them among the dialog's children and is deleted
  // first, while the presenters' widgets still exist.
  auto* lData = new TStatusSampleData(lDialog.get());
  auto* lLayout = new QVBoxLayout(lDialog.get());
  lLayout->addWidget(new QLabel(QStringLiteral("All pairs fit:"), lDialog.get()));
  lLayout->addWidget(lData->AddOverviewPanel(lDialog.get(), false));
  auto* lNarrow = new QWidget(lDialog.get());
  auto* lNarrowLayout = new QVBoxLayout(lNarrow);
  lNarrowLayout->setContentsMargins(0, 0, 0, 0);
  lNarrowLayout->addWidget(new QLabel(QStringLiteral("Too narrow:"), lNarrow));
  lNarrowLayout->addWidget(lData->AddOverviewPanel(lNarrow, false));
  lNarrowLayout->addWidget(new QLabel(QStringLiteral("Too narrow, wrapped:"), lNarrow));
  lNarrowLayout->addWidget(lData->AddOverviewPanel(lNarrow, true));
  // With zero margins both panels inside get the full 380 pixels, half the dialog's initial 760.
  lNarrow->setFixedWidth(380);
  lLayout->addWidget(lNarrow);
  lLayout->addStretch();
  lDialog->resize(760, 240);
  return lDialog;
}

std::unique_ptr<QDialog> SampleStatusBar()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Status"));
  auto* lData = new TStatusSampleData(lDialog.get());
  auto* lLayout = new QVBoxLayout(lDialog.get());
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->addWidget(lData->AddOverviewPanel(lDialog.get(), false));
  auto* lViews = new QLabel(QStringLiteral("(the views)"), lDialog.get());
  lViews->setAlignment(Qt::AlignCenter);
  lViews->setEnabled(false);
  // Stretch 1 gives the placeholder the spare height, which keeps the bar at the bottom edge.
  lLayout->addWidget(lViews, 1);
  auto* lBar = new TQivStatusBar(lDialog.get());
  const int cWidths[] = {260, 140, 130, 220};
  for (int lWidth : cWidths)
    lBar->AddPanel()->SetWidth(lWidth);
  // Index 3 is the fourth panel, so the loop must have run. The widths add up to 750 in a dialog
  // 760 wide.
  lBar->Panel(3)->SetAutoSize(true);
  lLayout->addWidget(lBar);
  const Ref<TStatusBarPresenter> lPresenter =
      Make<TStatusBarPresenter>(Ref<IStatusBarView>(Make<TQivStatusBarView>(lBar)), nullptr, PresenterIDStatusBar,
                                nullptr, std::function<void()>([] {}), nullptr);
  lPresenter->Update(lData->Shown(), ualFull);
  lData->Keep(Ref<IDisposable>(lPresenter));
  lDialog->resize(760, 220);
  return lDialog;
}
