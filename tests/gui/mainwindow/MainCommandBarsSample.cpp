#include "tests/gui/mainwindow/MainCommandBarsSample.h"

#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "settings/Korvalin.Options.UITypes.h"

#include <QLabel>

namespace {

// The names of the table that have no action in the main window.
const char* const cMarkupOnly[] = {"CmdExportMore",
                                   "CmdCompareWithXmlMore",
                                   "CmdCompareWithSnapshotMore",
                                   "CmdCompare",
                                   "FileSearchAllTypesAction",
                                   "CmdExplorerOpen",
                                   "CmdScanRefreshMore",
                                   "CmdSizeModeMore",
                                   "CmdChartClipboardMore",
                                   "GrpColor",
                                   "DummyAppMenu",
                                   "DummySplitButton",
                                   "QuickAccessToolBar",
                                   "CmdRefreshMore",
                                   "CmdUnitAutoMore",
                                   "CmdScheduleTaskMore",
                                   "CmdPieChartMore",
                                   "HideSmallFoldersSizeSpinnerAction",
                                   "HideSmallFoldersSizeComboBoxAction",
                                   "ExpandLargelFoldersAction",
                                   "CmdStopMore"};

} // namespace

std::unique_ptr<QMainWindow> SampleMainCommandBarsWindow(bool pTabbed)
{
  auto lWindow = std::make_unique<QMainWindow>();
  lWindow->setObjectName(QStringLiteral("MainForm"));
  lWindow->setWindowTitle(QStringLiteral("Korvalin"));
  const TRibbonMarkupElementList& lTable = RegisterMainRibbonTable();
  // The labels, hints, keys and icons are those of the main window's own actions.
  // Which of them show, and which are checked, is as in a window without a scan once its
  // update handlers ran; all are enabled, so that every label reads.
  TMainForm lForm;
  lForm.UpdateActions();
  for (const TRibbonMarkupElement& lElement : lTable.Elements()) {
    if (std::find_if(std::begin(cMarkupOnly), std::end(cMarkupOnly), [&lElement](const char* pName) {
          return lElement.Name == QLatin1String(pName);
        }) != std::end(cMarkupOnly))
      continue;
    // A tab, group or command the window has no action for is left to the bars, as there.
    const TQivCustomAction* lShipped = lForm.Action(lElement.Name);
    if (!lShipped)
      continue;
    auto* lAction = new TQivCustomAction(lWindow.get());
    lAction->setObjectName(lElement.Name);
    lAction->setText(lShipped->text());
    lAction->setToolTip(lShipped->toolTip());
    lAction->setStatusTip(lShipped->statusTip());
    lAction->setIcon(lShipped->icon());
    lAction->setShortcuts(lShipped->shortcuts());
    lAction->setCheckable(lShipped->isCheckable());
    lAction->setChecked(lShipped->isChecked());
    lAction->setVisible(lShipped->isVisible());
  }
  TRibbonCommandBarSet* lSet = BuildMainCommandBars(lWindow.get(), pTabbed);
  lSet->SetApplicationModes(
      MainRibbonApplicationModes(lSet->ApplicationModes(), TUILevelHelper::OptionSet(TUILevel::Normal), true, false));
  lSet->SetContextAvailability(190, TRibbonContextAvailability::Available);
  auto* lPlaceholder = new QLabel(QStringLiteral("The views of the main window"), lWindow.get());
  lPlaceholder->setAlignment(Qt::AlignCenter);
  lWindow->setCentralWidget(lPlaceholder);
  lWindow->resize(1100, 320);
  return lWindow;
}
