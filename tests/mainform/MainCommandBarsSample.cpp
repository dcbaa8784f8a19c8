#include "tests/mainform/MainCommandBarsSample.h"

#include "mainform/Korvalin.Ribbon.Markup.h"
#include "mainform/Korvalin.UI.Main.CommandBars.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "ui/Qiv.UI.Actions.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>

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

// "StartScanningAction" as "Start Scanning", "HomeTab" as "Home".
QString CaptionOfName(QString pName)
{
  // The search takes the leftmost match, so a name ending in "ConTab" loses all of it, even though
  // "Tab" stands earlier in the alternatives.
  static const QRegularExpression cEnding(QStringLiteral("(Action|Tab|ConTab)$"));
  // Matches the empty place between a small letter or digit and a capital, so the space goes in
  // and no letter is lost. Capitals in a row stay together: "LoadXMLAction" becomes "LoadXML" and
  // then "Load XML".
  static const QRegularExpression cWordStart(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])"));
  pName.remove(cEnding);
  pName.remove(QRegularExpression(QStringLiteral("^(Cmd|Grp|ConTab)")));
  return pName.replace(cWordStart, QStringLiteral(" "));
}

} // namespace

// The caller owns the window, and the window owns the actions and the label as their parent, so
// nothing else has to be freed. pTabbed goes unchanged to BuildMainCommandBars.
std::unique_ptr<QMainWindow> SampleMainCommandBarsWindow(bool pTabbed)
{
  auto lWindow = std::make_unique<QMainWindow>();
  lWindow->setObjectName(QStringLiteral("MainForm"));
  lWindow->setWindowTitle(QStringLiteral("Korvalin"));
  const TRibbonMarkupElementList& lTable = RegisterMainRibbonTable();
  // Actions not named here stay without an icon and show their text only. The pictures come from
  // the application's style, so they change with it.
  const std::pair<const char*, QStyle::StandardPixmap> cIcons[] = {
      {"LoadXMLAction", QStyle::SP_DialogOpenButton},
      {"SaveXMLAction", QStyle::SP_DialogSaveButton},
      {"ExitAction", QStyle::SP_DialogCloseButton},
      {"SelectDirectoryAction", QStyle::SP_DirOpenIcon},
      {"StartScanningAction", QStyle::SP_MediaPlay},
      {"StopScanAction", QStyle::SP_MediaStop},
      {"PauseResumeScanAction", QStyle::SP_MediaPause},
      {"UpdateAction", QStyle::SP_BrowserReload},
      {"AboutAction", QStyle::SP_MessageBoxInformation},
      {"HelpContentsAction", QStyle::SP_DialogHelpButton},
      {"ShowDetailsAction", QStyle::SP_FileDialogDetailedView},
      {"ShowOptionsAction", QStyle::SP_FileDialogInfoView},
  };
  for (const TRibbonMarkupElement& lElement : lTable.Elements()) {
    if (std::find_if(std::begin(cMarkupOnly), std::end(cMarkupOnly), [&lElement](const char* pName) {
          return lElement.Name == QLatin1String(pName);
        }) != std::end(cMarkupOnly))
      continue;
    // The window is the parent and the object name is the table's name, which lets an action be
    // looked up from the window by that name.
    auto* lAction = new TQivCustomAction(lWindow.get());
    lAction->setObjectName(lElement.Name);
    lAction->setText(CaptionOfName(lElement.Name));
    lAction->setToolTip(lAction->text());
    for (const auto& [lName, lIcon] : cIcons)
      if (lElement.Name == QLatin1String(lName))
        lAction->setIcon(QApplication::style()->standardIcon(lIcon));
  }
  TRibbonCommandBarSet* lSet = BuildMainCommandBars(lWindow.get(), pTabbed);
  // The new modes are worked out from those the set has now, so this has to follow the building of
  // the bars.
  lSet->SetApplicationModes(
      MainRibbonApplicationModes(lSet->ApplicationModes(), TUILevelHelper::OptionSet(TUILevel::Normal), true, false));
  lSet->SetContextAvailability(190, TRibbonContextAvailability::Available);
  auto* lPlaceholder = new QLabel(QStringLiteral("The views of the main window"), lWindow.get());
  lPlaceholder->setAlignment(Qt::AlignCenter);
  lWindow->setCentralWidget(lPlaceholder);
  lWindow->resize(1100, 320);
  return lWindow;
}
