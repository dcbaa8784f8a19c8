/*
 * Creates the window's chart, treemap, sorting, size-unit and filter commands, and completes page
 * actions that the window already has. An action typically gets two handlers: one that runs the
 * command by writing a setting or calling a presenter, and one that reads the current state back
 * into the action's check, text, visibility or enabled flag. The global options are the state they
 * share, so two actions over one setting agree after their next update. Many handlers keep a
 * reference to the window context, which must therefore outlive the actions.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ChartActions.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "model/Korvalin.Interfaces.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"
#include "presenters/charts/Qiv.Presenter.Charts.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "settings/Korvalin.Options.h"

#include <QActionGroup>
#include <QFrame>
#include <QMenu>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>

// The helpers sit in a namespace of their own: the library is built as one unit with its
// neighbours.
namespace ChartActionsImpl {
namespace {

using THandler = std::function<void(TQivCustomAction*)>;

// Added to or taken from the current zoom, which is in percent: one step in from 100 gives 110.
constexpr int cZoomStep = 10;
constexpr int cOtherSliceMaximum = 99;
// Goes into the text of the dialog for the "Other" slice. Changing it here changes that sentence
// and nothing else.
constexpr int cOtherSliceElements = 12;
// The slider's upper end. A larger stored value is shown as this one: a setting of 75 puts the
// slider at 60.
constexpr int cLevelOfDetailMaximum = 60;
constexpr int cLevelOfDetailStep = 5;
// The highest option number the treemap toggles accept from an action's data before they cast it
// to the enumeration.
constexpr int cLastAdditionalOption = 15;
// The option set of a treemap as first installed.
constexpr uint64_t cDefaultTreeMapOptions = 4590;
// Holds an action's hint without additions, so that text such as the zoom percentage can be
// appended anew each time.
const char* const cBaseHintProperty = "BaseHint";
// The slider and its popup are found again by these two object names, not through stored pointers.
const char* const cTrackBarName = "TreemapLevelOfDetailsTrackBar";
const char* const cTrackBarPopupName = "TreemapLevelOfDetailsPopup";
const char* const cColorProperty = "PickedColor";
// Set on the actions whose click toggles them before their execute handler runs.
const char* const cAutoCheckProperty = "AutoCheck";

// The result may be nullptr, so callers test it. Handlers ask for it when they run and do not keep
// the pointer.
TGlobalOptions* Settings()
{
  return MainSettings();
}

// Keeps the plain text beside the shown one. If ZoomActionHint extended the shown hint instead,
// the percentages would pile up, as in "Zoom in: 100%: 110%".
void SetHint(QAction* pAction, const char* pHint)
{
  const QString lHint = ResStr(pHint);
  pAction->setProperty(cBaseHintProperty, lHint);
  SetActionHint(pAction, lHint);
}

QString BaseHint(const QAction* pAction)
{
  return pAction->property(cBaseHintProperty).toString();
}

// The common way to register an action here. With a null hint neither the hint nor the base hint
// is set. The action is checkable unless told otherwise but carries no auto-check mark, so RunAs
// executes it without toggling it, and its handler has to work out the new state itself.
TQivCustomAction* Add(IMainWindowContext& pForm, const char* pName, const char* pCaption, const char* pHint,
                      THandler pExecute, THandler pUpdate = {}, bool pCheckable = true)
{
  TQivCustomAction* lAction = pForm.AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption),
                                              std::move(pExecute), std::move(pUpdate));
  lAction->setCheckable(pCheckable);
  if (pHint)
    SetHint(lAction, pHint);
  return lAction;
}

// True as soon as one of the presenters is visible; an empty list gives false.
bool Visible(const IMainWindowContext& pForm, std::initializer_list<TPresenterID> pIds)
{
  return std::any_of(pIds.begin(), pIds.end(),
                     [&pForm](const TPresenterID& pId) { return pForm.IsPresenterVisible(pId); });
}

// The visible presenters that answer all of the interfaces.
QList<Ref<IPresenter<IHierarchicalElement>>> VisiblePresenters(const IMainWindowContext& pForm,
                                                               const std::vector<TInterfaceQuery>& pInterfaces,
                                                               bool pVisibleOnly = true)
{
  // No manager gives an empty list, so callers can loop over the result without a test of their
  // own.
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  if (!lManager)
    return {};
  return lManager->GetPresenters(pInterfaces, pVisibleOnly, {});
}

// The chart whose zoom the zoom actions change: the first visible zoomable chart.
Ref<IZoomable> ZoomTarget(const IMainWindowContext& pForm)
{
  // Both interfaces are required, so a zoomable view that is not a chart is passed over. The
  // target is looked up for each call because the visible chart can change between two clicks.
  for (const auto& lPresenter :
       VisiblePresenters(pForm, {InterfaceQueryOf<IZoomable>(), InterfaceQueryOf<IChartPresenter>()}))
    if (Ref<IZoomable> lZoomable = Supports<IZoomable>(lPresenter))
      return lZoomable;
  return nullptr;
}

// A chart with something in it shows: a chart view is visible and there is an element for
// it to show.
bool IsChartAvailableForAction(const IMainWindowContext& pForm)
{
  return pForm.CurrentNode() && !VisiblePresenters(pForm, {InterfaceQueryOf<IChartPresenter>()}).isEmpty();
}

bool CurrentNodeIsRoot(const IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  return lNode && lNode->GetFolderState().Contains(fsIsRoot);
}

bool CurrentRootCoversDrive(const IMainWindowContext& pForm)
{
  // The state is a set of bits, so the drive flag is masked out whatever other bits are set.
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  return lRoot && (lRoot->GetState() & rsDriveRoot) != 0;
}

TViewType CurrentViewType()
{
  // Without settings the size view is assumed, so callers need no separate case for it.
  const TGlobalOptions* lSettings = Settings();
  return lSettings ? lSettings->ViewType() : vt_Size;
}

// Runs another action as its button would: an auto-check action is toggled first.
void RunAs(IMainWindowContext& pForm, const char* pName)
{
  TQivCustomAction* lTarget = pForm.Action(QString::fromLatin1(pName));
  if (!lTarget)
    return;
  // Handlers of auto-check actions store the check they find, so it must change before Execute.
  // With free space off, the action is first checked and its handler then stores true. Without the
  // toggle the old value would be written back and nothing would change.
  if (lTarget->isCheckable() && lTarget->property(cAutoCheckProperty).toBool())
    lTarget->setChecked(!lTarget->isChecked());
  lTarget->Execute();
}

// pAction takes over the state that the update of another action gives it.
void MirrorUpdate(IMainWindowContext& pForm, const char* pName, TQivCustomAction* pAction)
{
  TQivCustomAction* lTarget = pForm.Action(QString::fromLatin1(pName));
  // A missing target disables the action and leaves its text, check and visibility as they were.
  if (!lTarget) {
    pAction->setEnabled(false);
    return;
  }
  // The target is updated first, because its own flags may date from before the last change of
  // chart or setting. Checkable is copied before checked, since a check has a meaning just for a
  // checkable action. The text is copied last, and a caller that wants another caption sets it
  // after this call.
  lTarget->Update();
  pAction->setEnabled(lTarget->isEnabled());
  pAction->setVisible(lTarget->isVisible());
  pAction->setCheckable(lTarget->isCheckable());
  pAction->setChecked(lTarget->isChecked());
  pAction->setText(lTarget->text());
}

// ---- zoom -----------------------------------------------------------------------------------

void CreateZoomActions(IMainWindowContext& pForm)
{
  TQivCustomAction* lIn = Add(
      pForm, "ZoomInAction", "Zoom &in", "Zoom in",
      [&pForm](TQivCustomAction*) {
        if (const Ref<IZoomable> lTarget = ZoomTarget(pForm))
          lTarget->SetZoom(lTarget->GetZoom() + cZoomStep);
      },
      [&pForm](TQivCustomAction* pSender) {
        const Ref<IZoomable> lTarget = ZoomTarget(pForm);
        // Without a target, or at the chart's maximum, the command is disabled. Zooming out
        // mirrors this with the minimum.
        pSender->setEnabled(lTarget && lTarget->GetZoom() < lTarget->GetMaxZoom());
      },
      false);
  lIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
  TQivCustomAction* lOut = Add(
      pForm, "ZoomOutAction", "Zoom &out", "Zoom out",
      [&pForm](TQivCustomAction*) {
        if (const Ref<IZoomable> lTarget = ZoomTarget(pForm))
          lTarget->SetZoom(lTarget->GetZoom() - cZoomStep);
      },
      [&pForm](TQivCustomAction* pSender) {
        const Ref<IZoomable> lTarget = ZoomTarget(pForm);
        pSender->setEnabled(lTarget && lTarget->GetZoom() > lTarget->GetMinZoom());
      },
      false);
  lOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  // Hovering refreshes the hint, so it shows the zoom of that moment. The window is the
  // connection's context, which ends the connection when the window goes.
  for (TQivCustomAction* lAction : {lIn, lOut})
    QObject::connect(lAction, &QAction::hovered, pForm.Window(), [&pForm, lAction] { ZoomActionHint(pForm, lAction); });
  Add(
      pForm, "Zoom100PercentAction", "Zoom &100%", nullptr,
      [&pForm](TQivCustomAction*) {
        if (const Ref<IZoomable> lTarget = ZoomTarget(pForm))
          lTarget->SetZoom(100);
      },
      [&pForm](TQivCustomAction* pSender) {
        const Ref<IZoomable> lTarget = ZoomTarget(pForm);
        // Disabled at exactly 100, where the command would have no effect.
        pSender->setEnabled(lTarget && lTarget->GetZoom() != 100);
      },
      false);
}

// ---- the level-of-detail slider of the treemap ---------------------------------------------

QWidget* TrackBarPopup(const IMainWindowContext& pForm)
{
  // Searches direct children alone, so the popup has to stay a direct child of the window for the
  // slider to be found.
  return pForm.Window()->findChild<QWidget*>(QString::fromLatin1(cTrackBarPopupName), Qt::FindDirectChildrenOnly);
}

void CreateLevelOfDetail(IMainWindowContext& pForm)
{
  // The window is the parent for two reasons: it owns the popup, and TrackBarPopup looks among its
  // children. The Popup flag makes Qt close the frame on a click outside it.
  auto* lPopup = new QFrame(pForm.Window(), Qt::Popup);
  lPopup->setObjectName(QString::fromLatin1(cTrackBarPopupName));
  lPopup->setFrameShape(QFrame::StyledPanel);
  auto* lLayout = new QVBoxLayout(lPopup);
  auto* lSlider = new QSlider(Qt::Horizontal, lPopup);
  lSlider->setObjectName(QString::fromLatin1(cTrackBarName));
  lSlider->setRange(0, cLevelOfDetailMaximum);
  lSlider->setPageStep(cLevelOfDetailStep);
  lSlider->setSingleStep(1);
  lSlider->setTickInterval(cLevelOfDetailStep);
  lSlider->setTickPosition(QSlider::TicksBelow);
  lSlider->setMinimumWidth(160);
  // The first value is set before valueChanged is connected, so building the popup cannot write to
  // the settings.
  if (const TGlobalOptions* lSettings = Settings())
    lSlider->setValue(std::clamp(lSettings->TreeMap2DMinimumSize(), 0, cLevelOfDetailMaximum));
  lLayout->addWidget(lSlider);
  QObject::connect(lSlider, &QSlider::valueChanged, pForm.Window(),
                   [&pForm](int) { LevelOfDetailTrackBarChange(pForm); });
  // Made a child of the popup, so the trigger is deleted with it. The execute handler below relies
  // on both living as long as the action is used.
  auto* lTrigger = new TQivRibbonPopupTrigger(lPopup);
  lTrigger->setParent(lPopup);

  Add(
      pForm, "TreemapLevelOfDetailRibbonPopupAction", "&Level of detail", nullptr,
      [lTrigger, lSlider](TQivCustomAction* pSender) {
        // The action does not exist yet when this handler is built, so the trigger learns its
        // command on the first run, from the sender.
        if (!lTrigger->RibbonCommand())
          lTrigger->SetRibbonCommand(pSender);
        // The setting may have changed since the popup was last open, so the slider is set again
        // each time. Its signals are blocked meanwhile, because loading a value is not a change by
        // the user and must not run the change handler.
        if (const TGlobalOptions* lSettings = Settings()) {
          const QSignalBlocker lQuiet(lSlider);
          lSlider->setValue(std::clamp(lSettings->TreeMap2DMinimumSize(), 0, cLevelOfDetailMaximum));
        }
        lTrigger->ShowPopup();
      },
      [&pForm](TQivCustomAction* pSender) {
        // The slider sets the minimum size for the flat treemap, so the command is off in 3D. It
        // also needs the treemap's panel and the chart card. The test isVisibleTo asks about the
        // panel relative to the window, so it does not depend on whether the window itself is on
        // screen.
        const QWidget* lPanel = pForm.ChartPanel(PresenterIDTreemap);
        const TGlobalOptions* lSettings = Settings();
        pSender->setEnabled(lPanel && lPanel->isVisibleTo(pForm.Window()) &&
                            pForm.ActiveCard() == IMainWindowContext::ciChart && lSettings &&
                            !lSettings->ChartTreemap3D());
      },
      false);
}

// ---- chart options --------------------------------------------------------------------------

// An auto-check action: the click toggles it before its execute handler runs.
TQivCustomAction* AddAutoCheck(IMainWindowContext& pForm, const char* pName, const char* pCaption, const char* pHint,
                               THandler pExecute, THandler pUpdate)
{
  TQivCustomAction* lAction = Add(pForm, pName, pCaption, pHint, std::move(pExecute), std::move(pUpdate));
  // The mark is what RunAs looks at. An action whose execute handler stores isChecked needs it,
  // while one that flips its setting itself must not have it.
  lAction->setProperty(cAutoCheckProperty, true);
  return lAction;
}

// An auto-check action that stores its state in one Boolean setting.
TQivCustomAction* AddSettingToggle(IMainWindowContext& pForm, const char* pName, const char* pCaption,
                                   const char* pHint, bool (TGlobalOptions::*pGet)() const,
                                   void (TGlobalOptions::*pSet)(bool), THandler pMoreUpdate = {})
{
  // The getter and setter arrive as member pointers and have to belong to the same setting,
  // otherwise the check would not follow the click. ChartVerticalGrid and SetChartVerticalGrid are
  // such a pair.
  return AddAutoCheck(
      pForm, pName, pCaption, pHint,
      [pSet](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings())
          (lSettings->*pSet)(pSender->isChecked());
      },
      [pGet, pMoreUpdate](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && (lSettings->*pGet)());
        // Runs after the check is set, so the extra handler can adjust enabled state and
        // visibility, or even override the check.
        if (pMoreUpdate)
          pMoreUpdate(pSender);
      });
}

void CreateChartOptionActions(IMainWindowContext& pForm)
{
  // One command serves two settings: the treemap has its own 3D flag, and the other charts share
  // one. Execute and update choose by the same test, so with the treemap visible a click changes
  // ChartTreemap3D and leaves Chart3D alone.
  AddAutoCheck(
      pForm, "Chart3DAction", "Show chart in 3&D", "View chart in 3D or 2D.",
      [&pForm](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings()) {
          if (pForm.IsPresenterVisible(PresenterIDTreemap))
            lSettings->SetChartTreemap3D(pSender->isChecked());
          else
            lSettings->SetChart3D(pSender->isChecked());
        }
      },
      [&pForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && (pForm.IsPresenterVisible(PresenterIDTreemap) ? lSettings->ChartTreemap3D()
                                                                                       : lSettings->Chart3D()));
      });
  // Over a bar chart this command means labels, elsewhere the legend. The caption, the check and
  // the stored setting depend on the same test for the bar chart; a new case has to go into both
  // handlers.
  AddAutoCheck(
      pForm, "ChartLegendOrLabelAction", "Show lege&nd", "Show or hide legend for this chart.",
      [&pForm](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings()) {
          if (pForm.IsPresenterVisible(PresenterIDBarChart))
            lSettings->SetChartShowLabels(pSender->isChecked());
          else
            lSettings->SetChartShowLegend(pSender->isChecked());
        }
      },
      [&pForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        const bool lBar = pForm.IsPresenterVisible(PresenterIDBarChart);
        pSender->setText(ResStr(lBar ? "Show &labels" : "Show &legend"));
        pSender->setChecked(lSettings && (lBar ? lSettings->ChartShowLabels() : lSettings->ChartShowLegend()));
      });
  // Shared by the vertical and horizontal grid commands, so both are available for the same three
  // charts.
  const auto lGridEnabled = [&pForm](TQivCustomAction* pSender) {
    pSender->setEnabled(Visible(pForm, {PresenterIDBarChart, PresenterIDHistoryChart, PresenterIDAgeOfFilesChart}));
  };
  AddSettingToggle(pForm, "ChartVerticalGridAction", "Show &vertical grid",
                   "Show or hide vertical grid lines for this chart.", &TGlobalOptions::ChartVerticalGrid,
                   &TGlobalOptions::SetChartVerticalGrid, lGridEnabled);
  AddSettingToggle(pForm, "ChartHorizontalGridAction", "Show &horizontal grid",
                   "Show or hide horizontal grid lines for this chart.", &TGlobalOptions::ChartHorizontalGrid,
                   &TGlobalOptions::SetChartHorizontalGrid, lGridEnabled);
  AddAutoCheck(
      pForm, "ChartGridAction", "Show &grid", nullptr,
      [](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings()) {
          // The common switch also overwrites both single directions. With the vertical grid on
          // and the horizontal off, turning this on shows both. The reverse does not hold:
          // changing one direction leaves ChartShowGrid as it is, and the check here follows that
          // setting alone.
          lSettings->SetChartShowGrid(pSender->isChecked());
          lSettings->SetChartHorizontalGrid(lSettings->ChartShowGrid());
          lSettings->SetChartVerticalGrid(lSettings->ChartShowGrid());
        }
      },
      [&pForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setEnabled(true);
        pSender->setChecked(lSettings && lSettings->ChartShowGrid());
        pSender->setVisible(Visible(pForm, {PresenterIDBarChart, PresenterIDAgeOfFilesChart, PresenterIDHistoryChart}));
      });
  AddSettingToggle(pForm, "ChartGradientAction", "Color gradient as &background",
                   "Toggle the gradient in the background of the chart.", &TGlobalOptions::ChartShowGradient,
                   &TGlobalOptions::SetChartShowGradient, [&pForm](TQivCustomAction* pSender) {
                     pSender->setEnabled(!pForm.IsPresenterVisible(PresenterIDTreemap));
                   });
  AddSettingToggle(pForm, "ChartShowFreeSpaceAction", "Show &free space", "Include free space in the chart view.",
                   &TGlobalOptions::ChartShowFreeSpace, &TGlobalOptions::SetChartShowFreeSpace,
                   [&pForm](TQivCustomAction* pSender) {
                     // Free space belongs to a drive, not to a folder in it. The command is
                     // therefore visible just for a root node, a size-like measure and a pie chart
                     // or treemap. It is enabled if the root also covers a whole drive and no size
                     // changes are shown. A scanned subfolder as root, for example, shows the
                     // command disabled, while the file count view hides it.
                     const bool lRoot = CurrentNodeIsRoot(pForm);
                     const TViewType lType = CurrentViewType();
                     pSender->setVisible(lRoot && (lType == vt_Size || lType == vt_Allocated || lType == vt_Percent) &&
                                         Visible(pForm, {PresenterIDPieChart, PresenterIDTreemap}));
                     pSender->setEnabled(!pForm.ShowSizeChanges() && lRoot && CurrentRootCoversDrive(pForm));
                   });
  AddSettingToggle(pForm, "ChartShowCostsAction", "Show cos&ts", "Show the costs for each segment along with its size.",
                   &TGlobalOptions::ChartShowCosts, &TGlobalOptions::SetChartShowCosts);
  // Registered without the auto-check mark, so the handler flips the setting itself and then
  // copies the result into the check. Storing isChecked here would depend on a toggle that RunAs
  // does not make for this action.
  Add(
      pForm, "ChartShowLongToolTip", "Show long tooltips", nullptr,
      [](TQivCustomAction* pSender) {
        // Read when a tooltip is made: no change announcement.
        if (TGlobalOptions* lSettings = Settings()) {
          lSettings->SetChartShowLongTooltips(!lSettings->ChartShowLongTooltips());
          pSender->setChecked(lSettings->ChartShowLongTooltips());
        }
      },
      [&pForm](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        // The extension and user pies have no use for this command, so it is both disabled and
        // hidden while one of them is visible.
        const bool lEnabled = !Visible(pForm, {PresenterIDExtensionsPieChart, PresenterIDUsersPieChart});
        pSender->setEnabled(lEnabled);
        pSender->setVisible(lEnabled);
        pSender->setChecked(lSettings && lSettings->ChartShowLongTooltips());
      });
  Add(
      pForm, "ChartInterpolationAction", "E&qualize Chart", nullptr,
      [](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings()) {
          // The new state comes from the setting and not from the action's check, so a stale check
          // cannot turn the command round.
          lSettings->SetChartHistoryEqualizeSeries(!lSettings->ChartHistoryEqualizeSeries());
          pSender->setChecked(lSettings->ChartHistoryEqualizeSeries());
        }
      },
      [](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && lSettings->ChartHistoryEqualizeSeries());
      });
  AddSettingToggle(pForm, "ChartHistoryShowTotalDiskSpaceAction", "Show total dis&k space",
                   "Displays the total disk space of current drive", &TGlobalOptions::HistoryShowTotalDiskSpace,
                   &TGlobalOptions::SetHistoryShowTotalDiskSpace, [&pForm](TQivCustomAction* pSender) {
                     // Total disk space needs a root that covers a drive, and it cannot be set
                     // beside a number of files, so the file count view hides the command.
                     const bool lEnabled = CurrentRootCoversDrive(pForm) && CurrentViewType() != vt_Files;
                     pSender->setEnabled(lEnabled);
                     pSender->setVisible(lEnabled);
                   });
  // The second series of the history: the allocated space beside the size, else the size.
  const auto lSecondSeries = [] { return CurrentViewType() == vt_Size ? st_alloc : st_size; };
  // The series toggled depends on the view: in the size view it is st_alloc, in the others
  // st_size. The helper is called when a handler runs, so the same action switches another series
  // after the view type changes.
  Add(
      pForm, "ShowSecondSeriesAction", "Show second series", nullptr,
      [lSecondSeries](TQivCustomAction* pSender) {
        TGlobalOptions* lSettings = Settings();
        if (!lSettings)
          return;
        // The set is copied, changed in one member and stored whole, so the other series in it
        // keep their state.
        THistoryShowTypes lTypes = lSettings->HistoryShowTypes();
        const THistoryShowType lSeries = lSecondSeries();
        const bool lShow = !lTypes.Contains(lSeries);
        if (lShow)
          lTypes.Include(lSeries);
        else
          lTypes.Exclude(lSeries);
        lSettings->SetHistoryShowTypes(lTypes);
        pSender->setChecked(lShow);
      },
      [lSecondSeries](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        const TViewType lType = CurrentViewType();
        pSender->setEnabled(lType != vt_Files);
        pSender->setChecked(lSettings && lSettings->HistoryShowTypes().Contains(lSecondSeries()));
        // The caption must name the series that lSecondSeries picks. The size view gives the
        // allocated column here and st_alloc there; the other views give the size column and
        // st_size. A change to one of the two choices has to be made in the other.
        const QString lColumn =
            TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(lType == vt_Size ? vt_Allocated : vt_Size));
        pSender->setText(Format(ResStr("S&how \"%s\" series"), {lColumn}));
      });
  AddSettingToggle(pForm, "AgeOfFilesGradientAction", "Co&lorize bars", nullptr, &TGlobalOptions::ChartSegmentGradient,
                   &TGlobalOptions::SetChartSegmentGradient);
  Add(
      pForm, "ShowMarksAction", "Show &labels", nullptr,
      [](TQivCustomAction* pSender) {
        if (TGlobalOptions* lSettings = Settings()) {
          lSettings->SetChartHistoryShowMarks(!lSettings->ChartHistoryShowMarks());
          pSender->setChecked(lSettings->ChartHistoryShowMarks());
        }
      },
      [](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && lSettings->ChartHistoryShowMarks());
      });

  TQivCustomAction* lOtherSlice = Add(
      pForm, "SetOtherSliceValueAction", "Set value for \"Other\" slice...", nullptr,
      [](TQivCustomAction*) {
        TGlobalOptions* lSettings = Settings();
        if (!lSettings)
          return;
        // Passed in as the starting value and overwritten with the answer. A cancelled dialog
        // returns false and leaves the setting untouched.
        int64_t lValue = lSettings->ChartOtherSliceValue();
        if (!TInputQuery::QueryInteger(
                ResStr("Other Slice Value"),
                Format(ResStr("Please enter a threshold value in percent for items to be merged in the \"Other\" "
                              "slice in case there are %d or more elements."),
                       {QString::number(cOtherSliceElements)}),
                lValue, 0, cOtherSliceMaximum, 1))
          return;
        // The dialog's answer is held to the range offered.
        lSettings->SetChartOtherSliceValue(int(std::clamp<int64_t>(lValue, 0, cOtherSliceMaximum)));
      },
      {}, false);
  // Starts hidden and has no update handler. ChartPopupMenuPopup decides on its visibility each
  // time the menu opens.
  lOtherSlice->setVisible(false);

  // Saved and mailed through the window's chart e-mail command.
  Add(
      pForm, "AgeofFilesEmailAction", "E&mail ", nullptr,
      [&pForm](TQivCustomAction*) {
        // Looked up when run, so the mail action may be registered after this one or be absent.
        if (TQivCustomAction* lMail = pForm.Action(QStringLiteral("SendChartByMailAction")))
          lMail->Execute();
      },
      [&pForm](TQivCustomAction* pSender) {
        const TQivCustomAction* lMail = pForm.Action(QStringLiteral("SendChartByMailAction"));
        const TGlobalOptions* lSettings = Settings();
        // Needs a mail action that has something to execute, a mode that is not restricted, and a
        // chart with an element to show. Without settings the mode counts as not restricted.
        pSender->setEnabled(lMail && lMail->HasExecuteHandler() && !(lSettings && lSettings->RestrictedMode()) &&
                            IsChartAvailableForAction(pForm));
      },
      false);
}

// ---- size unit, sort order, hidden folders, filter -----------------------------------------

void CreateViewOptionActions(IMainWindowContext& pForm)
{
  // The group is exclusive by Qt's default, so checking one unit clears the previous one.
  auto* lUnits = new QActionGroup(pForm.Window());
  const struct
  {
    const char* Name;
    const char* Caption;
    Qt::Key Key;
  } cUnits[] = {
      {"UnitBytesAction", "Values in &Bytes", Qt::Key_B}, {"UnitKBAction", "Values in &KB", Qt::Key_K},
      {"UnitMBAction", "Values in &MB", Qt::Key_M},       {"UnitGBAction", "Values in &GB", Qt::Key_G},
      {"UnitTBAction", "Values in &TB", Qt::Key_T},       {"UnitMixedAction", "Aut&o", Qt::Key_I},
  };
  // The position in the table is the unit: the third entry, UnitMBAction, has index 2 and stores
  // TSizeUnit(2). Reordering or inserting rows without the same change to the enumeration would
  // attach captions to the wrong units.
  for (int lTag = 0; lTag < int(std::size(cUnits)); ++lTag) {
    const TSizeUnit lUnit = TSizeUnit(lTag);
    TQivCustomAction* lAction = Add(
        pForm, cUnits[lTag].Name, cUnits[lTag].Caption, nullptr,
        [lUnit](TQivCustomAction*) {
          if (TGlobalOptions* lSettings = Settings()) {
            // The cursor object lives until the end of this block, so the wait cursor covers the
            // setter and whatever it sets off.
            const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
            lSettings->SetSizeUnit(lUnit);
          }
        },
        [lUnit](TQivCustomAction* pSender) {
          const TGlobalOptions* lSettings = Settings();
          pSender->setChecked(lSettings && lSettings->SizeUnit() == lUnit);
        });
    lAction->setShortcut(QKeySequence(Qt::CTRL | cUnits[lTag].Key));
    lAction->setData(lTag);
    lUnits->addAction(lAction);
  }

  // The sort commands carry the column they sort by (the size one: the column of the view
  // mode, whatever measure it shows).
  auto* lSort = new QActionGroup(pForm.Window());
  const TShellColumnId lName = TViewTypeHelper::ToMetaData(vt_Name);
  // Builds the action by hand because Add returns a type without the view value that the sort
  // commands carry. It therefore has to do itself what Add does elsewhere: object name, caption,
  // handlers, hint and joining the window's actions.
  const auto lSortAction = [&pForm, lSort](const char* pName, const char* pCaption, const char* pHint, TViewType pValue,
                                           THandler pExecute, THandler pUpdate) {
    auto* lAction = new TQivViewTypeAction(pForm.Window());
    lAction->setObjectName(QString::fromLatin1(pName));
    lAction->setText(ResStr(pCaption));
    lAction->setCheckable(true);
    lAction->SetValue(pValue);
    lAction->SetOnExecute(std::move(pExecute));
    lAction->SetOnUpdate(std::move(pUpdate));
    SetHint(lAction, pHint);
    pForm.Window()->addAction(lAction);
    lSort->addAction(lAction);
  };
  lSortAction(
      "SortByNameAction", "Sort by &name", "Sort items in alphabetical order.", vt_Name,
      [&pForm](TQivCustomAction* pSender) {
        // The column comes from the value on the action. A sender of another type is ignored.
        if (const auto* lAction = qobject_cast<TQivViewTypeAction*>(pSender))
          pForm.SwitchSortType(TViewTypeHelper::ToMetaData(lAction->Value()));
      },
      [lName](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && lSettings->SortBy() == lName);
      });
  lSortAction(
      "SortBySizeAction", "Sort by s&ize", "Sort items by size (descending order).", vt_Size,
      [&pForm](TQivCustomAction*) {
        // The view mode is read at the click, so the command sorts by the column shown then, for
        // example the allocated space, and not by a fixed size column.
        if (const TGlobalOptions* lSettings = Settings())
          pForm.SwitchSortType(lSettings->ViewMode());
      },
      [lName](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        // Any order other than by name counts as sorting by size, so while there are settings
        // exactly one of the two sort commands is checked.
        pSender->setChecked(lSettings && lSettings->SortBy() != lName);
      });

  AddSettingToggle(pForm, "HideEmptyFoldersAction", "Hide &empty folders",
                   "If this option is enabled, all folders that contain no files (using the current filter settings) "
                   "will be hidden.",
                   &TGlobalOptions::HideEmptyFolders, &TGlobalOptions::SetHideEmptyFolders);
  // Used by the menu and the ribbon form of the command. Both also read HideSmallFolders back in
  // their updates, so a click on one shows on the other.
  const auto lHideSmall = [](TQivCustomAction* pSender) {
    if (TGlobalOptions* lSettings = Settings())
      lSettings->SetHideSmallFolders(pSender->isChecked());
  };
  AddAutoCheck(pForm, "HideSmallFoldersAction", "Hide elements &smaller than:  %s", nullptr, lHideSmall,
               [&pForm](TQivCustomAction* pSender) {
                 const TGlobalOptions* lSettings = Settings();
                 pSender->setEnabled(bool(pForm.CurrentNode()));
                 // Rebuilt at each update so that the caption follows the size limit. It replaces
                 // the caption with the placeholder that the action is created with.
                 pSender->setText(ResStr("Hide folders &smaller than:") + QStringLiteral("  ") +
                                  (lSettings ? lSettings->FinalExpandLevel().ToString() : QString()));
                 pSender->setChecked(lSettings && lSettings->HideSmallFolders());
               });
  AddAutoCheck(pForm, "HideSmallFoldersRibbonAction", "Hide e&lements smaller than:",
               "Hide those elements from the view which are smaller than a certain size. The size value can be "
               "specified below.",
               lHideSmall,
               [&pForm](TQivCustomAction* pSender) {
                 const TGlobalOptions* lSettings = Settings();
                 pSender->setEnabled(bool(pForm.CurrentNode()));
                 pSender->setChecked(lSettings && lSettings->HideSmallFolders());
               })
      ->SetCategory(ResStr("Expand"));

  // Two names for one command. A default-made column id stands for no filter: execute stores it,
  // and update then finds it invalid and disables the command.
  for (const char* lClear : {"ShowAllExtensionsAction", "ShowAllUsersAction"})
    Add(
        pForm, lClear, "Clear filte&r",
        "Remove the filter and show the complete file and folder information of the currently selected branch.",
        [](TQivCustomAction*) {
          if (TGlobalOptions* lSettings = Settings())
            lSettings->SetFilteredViewType(TShellColumnId());
        },
        [](TQivCustomAction* pSender) {
          const TGlobalOptions* lSettings = Settings();
          pSender->setEnabled(lSettings && lSettings->FilteredViewType().IsValid());
        },
        false);
}

// ---- the window's page and chart-kind actions ----------------------------------------------

void ExtendPageActions(IMainWindowContext& pForm)
{
  // Uses isHidden and not isVisible, so a panel that has not been hidden itself still counts as
  // shown while its page or the window is out of sight. The chart-kind checks thus survive a
  // change of page.
  const auto lPanelShown = [&pForm](const TPresenterID& pId) {
    const QWidget* lPanel = pForm.ChartPanel(pId);
    return lPanel && !lPanel->isHidden();
  };
  // From here on actions are looked up, not created. One that the window does not have is skipped,
  // and one that it has keeps its execute handler.
  if (TQivCustomAction* lTreemap = pForm.Action(QStringLiteral("ShowTreeMapAction"))) {
    lTreemap->setText(ResStr("&Treemap Chart"));
    SetHint(lTreemap, "Switches to hierarchical treemap chart.");
    lTreemap->SetOnUpdate(
        [lPanelShown](TQivCustomAction* pSender) { pSender->setChecked(lPanelShown(PresenterIDTreemap)); });
  }
  // Its click toggles it before it stores its state (the "Chart" button runs it so too).
  if (TQivCustomAction* lGroup = pForm.Action(QStringLiteral("GroupFileTypesAction")))
    lGroup->setProperty(cAutoCheckProperty, true);
  // The pie button stands for three panels and is checked when at least one of them is shown.
  if (TQivCustomAction* lPie = pForm.Action(QStringLiteral("ShowPieChartAction")))
    lPie->SetOnUpdate([lPanelShown](TQivCustomAction* pSender) {
      pSender->setChecked(lPanelShown(PresenterIDPieChart) || lPanelShown(PresenterIDExtensionsPieChart) ||
                          lPanelShown(PresenterIDUsersPieChart));
    });
  if (TQivCustomAction* lBar = pForm.Action(QStringLiteral("ShowBarChartAction")))
    lBar->SetOnUpdate(
        [lPanelShown](TQivCustomAction* pSender) { pSender->setChecked(lPanelShown(PresenterIDBarChart)); });
  const struct
  {
    const char* Name;
    const char* Caption;
    const char* Hint;
  } cPages[] = {
      {"ShowUsersListAction", "&Users", "Show the results grouped by user."},
      {"ShowExtensionsListAction", "E&xtensions", "Show the result grouped by file extension."},
      {"ShowAgeOfFilesAction", "Age of &Files", "Show the distribution of file age."},
  };
  for (const auto& lPage : cPages)
    if (TQivCustomAction* lAction = pForm.Action(QString::fromLatin1(lPage.Name))) {
      lAction->setText(ResStr(lPage.Caption));
      SetHint(lAction, lPage.Hint);
    }

  // The pie kinds of the chart page.
  const struct
  {
    const char* Name;
    const char* Caption;
    const char* Hint;
    TPresenterID Kind;
  } cPies[] = {
      {"ShowExtensionsPieChartAction", "Show &extension statistics", "Show extension statistics in pie chart.",
       PresenterIDExtensionsPieChart},
      {"ShowUsersPieChartAction", "Show &user statistics", "Show user statistics in pie chart.",
       PresenterIDUsersPieChart},
  };
  for (const auto& lPie : cPies)
    if (TQivCustomAction* lAction = pForm.Action(QString::fromLatin1(lPie.Name))) {
      lAction->setText(ResStr(lPie.Caption));
      SetHint(lAction, lPie.Hint);
      lAction->SetCategory(ResStr("Chart"));
      // Copied by value for the handler. The table is local to this function, and a captured
      // reference into it would dangle once the function returns.
      const TPresenterID lKind = lPie.Kind;
      lAction->SetOnUpdate([&pForm, lKind](TQivCustomAction* pSender) {
        pSender->setChecked(pForm.IsPresenterVisible(lKind));
        // Statistics need a scan to draw on, so the command is off until there is a current root.
        pSender->setEnabled(bool(pForm.CurrentRoot()));
      });
    }
  Add(
      pForm, "PieShowFoldersAction", "Show &subfolder statistics", "Show subfolder statistics in the pie chart.",
      [&pForm](TQivCustomAction*) {
        // The kind is stored before the panels are shown, so ShowPieChartPanels runs with the
        // folder pie already chosen.
        if (TGlobalOptions* lSettings = Settings())
          lSettings->SetChartTypeOnChartPageID(PresenterIDPieChart);
        pForm.ShowPieChartPanels();
      },
      [&pForm](TQivCustomAction* pSender) { pSender->setChecked(pForm.IsPresenterVisible(PresenterIDPieChart)); })
      ->SetCategory(ResStr("Chart"));
}

// ---- treemap options ------------------------------------------------------------------------

TTreeMapAdditionalOptions TreemapOptions()
{
  // Without settings the result is an empty set, which makes the toggles appear unchecked.
  const TGlobalOptions* lSettings = Settings();
  return lSettings ? lSettings->TreeMapAdditionalOptions() : TTreeMapAdditionalOptions();
}

void SetTreemapOptions(TTreeMapAdditionalOptions pOptions)
{
  if (TGlobalOptions* lSettings = Settings())
    lSettings->SetTreeMapAdditionalOptions(pOptions);
}

bool ExtensionStatisticsAvailable(const IMainWindowContext& pForm)
{
  const Ref<IHierarchicalRoot> lRoot = pForm.CurrentRoot();
  // With no scan there is nothing to object to, so the options stay available. A root that does
  // not offer IKorvalinRoot counts as having no statistics.
  if (!lRoot)
    return true;
  const Ref<IKorvalinRoot> lOwn = Supports<IKorvalinRoot>(lRoot);
  return lOwn && lOwn->GetDoExtensionsStatistics();
}

bool FilteredByUser()
{
  const TGlobalOptions* lSettings = Settings();
  // Compares the format id alone, so a filter on whichever column of the user set counts, not just
  // one particular column.
  return lSettings && lSettings->FilteredViewType().Column.fmtid == UserColumnsFormatId;
}

void CreateTreemapActions(IMainWindowContext& pForm)
{
  const auto lChart = [](TQivCustomAction* pAction) {
    pAction->SetCategory(ResStr("Chart"));
    return pAction;
  };
  // Goes by the chart kind stored for the chart page and not by visibility, so these commands stay
  // usable while another page is in front.
  const auto lTreemapOnChartPage = [](TQivCustomAction* pSender) {
    const TGlobalOptions* lSettings = Settings();
    pSender->setEnabled(lSettings && lSettings->ChartTypeOnChartPageID() == PresenterIDTreemap);
  };
  lChart(Add(
      pForm, "TreemapShowHierarchyAction", "Show hierarchy",
      "Activate this option to show complete hierarchy. Deactivate to show the deepest layers only.",
      [](TQivCustomAction* pSender) {
        TGlobalOptions* lSettings = Settings();
        if (!lSettings)
          return;
        TTreeMapAdditionalOptions lOptions = lSettings->TreeMapAdditionalOptions();
        // The border width is the state of this command: below 1 the hierarchy is off and the
        // click turns it on. Starting from width 0 with tile labels shown, the result is width 1,
        // padding 3 and captions on the inner levels too. The next click sets both numbers to 0
        // and removes those inner captions, but keeps the tile labels.
        const bool lOn = lSettings->TreeMapBorderWidth() < 1;
        // The border, padding and options belong together, so they are written inside one update
        // bracket. BeginUpdate must be matched by EndUpdate, so do not add a return between the
        // two.
        lSettings->BeginUpdate();
        if (lOn) {
          lSettings->SetTreeMapBorderWidth(1);
          lSettings->SetTreeMapCellPadding(3);
          if (lOptions.Contains(tmoShowLeafCaptions))
            lOptions.Include(tmoShowNonLeafCaptions);
        } else {
          lSettings->SetTreeMapBorderWidth(0);
          lSettings->SetTreeMapCellPadding(0);
          lOptions.Exclude(tmoShowNonLeafCaptions);
        }
        lSettings->SetTreeMapAdditionalOptions(lOptions);
        lSettings->EndUpdate();
        pSender->setChecked(lOn);
      },
      [lTreemapOnChartPage](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        pSender->setChecked(lSettings && lSettings->TreeMapBorderWidth() > 0);
        lTreemapOnChartPage(pSender);
      }));
  // Has no execute handler: it is the head of a dropdown, and its update just enables or disables
  // it.
  lChart(Add(pForm, "TreemapAdditionalElementsDropdownAction", "Included Elements", nullptr, {}, lTreemapOnChartPage,
             false));

  const struct
  {
    const char* Name;
    const char* Caption;
    const char* Hint;
    TTreeMapAdditionalOption Option;
  } cToggles[] = {
      {"TreemapShowSingleFilesAction", "Show single &files", "Show files as individual tiles.", tmoShowSingleFiles},
      {"TreemapShowExtensionsAction", "Show e&xtensions", nullptr, tmoShowExtensions},
      {"TreemapShowExtensionGroupsAction", "Show file &type groups", nullptr, tmoShowExtensionGroups},
  };
  for (const auto& lToggle : cToggles) {
    // The option's number travels in the action's data, so the handlers below work for the whole
    // table without capturing a row.
    const int lTag = int(lToggle.Option);
    TQivCustomAction* lAction = lChart(Add(
        pForm, lToggle.Name, lToggle.Caption, lToggle.Hint,
        [](TQivCustomAction* pSender) {
          // The number is checked against 0 to 15 before the cast, so other data does not become
          // an option that the set has no place for.
          const int lOption = pSender->data().toInt();
          if (lOption < 0 || lOption > cLastAdditionalOption)
            return;
          TTreeMapAdditionalOptions lOptions = TreemapOptions();
          const auto lMember = TTreeMapAdditionalOption(lOption);
          if (lOptions.Contains(lMember))
            lOptions.Exclude(lMember);
          else
            lOptions.Include(lMember);
          SetTreemapOptions(lOptions);
          pSender->setChecked(lOptions.Contains(lMember));
        },
        [&pForm](TQivCustomAction* pSender) {
          const int lOption = pSender->data().toInt();
          TTreeMapAdditionalOptions lOptions = TreemapOptions();
          // Global filters always apply to the window's treemaps.
          if (lOptions.Contains(tmoIgnoreGlobalFilters)) {
            // This update handler writes to the settings. The test before it matters: once the
            // option is gone, later updates find nothing to remove and do not store the set again.
            lOptions.Exclude(tmoIgnoreGlobalFilters);
            SetTreemapOptions(lOptions);
          }
          pSender->setChecked(lOption >= 0 && lOption <= cLastAdditionalOption &&
                              lOptions.Contains(TTreeMapAdditionalOption(lOption)));
          // Single files need no statistics, so their toggle is finished here. The rest concerns
          // extensions and groups, which depend on data that a scan may not have collected.
          if (lOption != tmoShowExtensionGroups && lOption != tmoShowExtensions)
            return;
          const bool lByUser = FilteredByUser();
          const bool lEnabled = ExtensionStatisticsAvailable(pForm) && !lByUser;
          pSender->setEnabled(lEnabled);
          // Built from the plain sentence at each update, so the reason in brackets is not added
          // twice and disappears when the option becomes available again. If both reasons apply,
          // the user filter is the one named.
          QString lHint = ResStr(lOption == tmoShowExtensions ? "Show tiles for individual extensions."
                                                              : "Show tiles for individual file groups.");
          if (!lEnabled)
            lHint += QStringLiteral(" (") +
                     ResStr(lByUser ? "Option is not available while the view is being filtered by a user."
                                    : "Option requires the file extension statistics to be activated.") +
                     QStringLiteral(")");
          SetActionHint(pSender, lHint);
        }));
    lAction->setData(lTag);
  }

  lChart(Add(
      pForm, "TreemapShowLabels", "Show l&abels", "Show labels for the individual tiles.",
      [](TQivCustomAction* pSender) {
        const TGlobalOptions* lSettings = Settings();
        if (!lSettings)
          return;
        TTreeMapAdditionalOptions lOptions = lSettings->TreeMapAdditionalOptions();
        // Tile labels are the state of this command, and captions of the inner levels depend on
        // it. Switching off removes both. Switching on adds the inner ones just when there is a
        // border: at width 0 the hierarchy is not drawn, so there is no frame to carry them.
        if (lOptions.Contains(tmoShowLeafCaptions)) {
          lOptions.Exclude(tmoShowLeafCaptions);
          lOptions.Exclude(tmoShowNonLeafCaptions);
        } else {
          lOptions.Include(tmoShowLeafCaptions);
          if (lSettings->TreeMapBorderWidth() > 0)
            lOptions.Include(tmoShowNonLeafCaptions);
        }
        SetTreemapOptions(lOptions);
        pSender->setChecked(lOptions.Contains(tmoShowLeafCaptions));
      },
      [](TQivCustomAction* pSender) { pSender->setChecked(TreemapOptions().Contains(tmoShowLeafCaptions)); }));

  // Static, so the handlers can use the table without capturing it and after this function has
  // returned.
  static constexpr TTreeMapAdditionalOption cColorize[] = {tmoColorizeExtensionGroups, tmoColorizeExtensions,
                                                           tmoColorizeSingleFiles};
  const auto lAnyColorized = [](TTreeMapAdditionalOptions pOptions) {
    return std::any_of(std::begin(cColorize), std::end(cColorize),
                       [pOptions](TTreeMapAdditionalOption pOption) { return pOptions.Contains(pOption); });
  };
  lChart(Add(
      pForm, "TreemapColorizeByType", "C&olorize by type",
      "Activate this option to colorize elements by their type. Deactivate to colorize by level only.",
      [lAnyColorized](TQivCustomAction* pSender) {
        TTreeMapAdditionalOptions lOptions = TreemapOptions();
        // One active colour option is enough to count as on. If just tmoColorizeExtensions is set,
        // the first click clears all three and the second sets all three, so a mixed choice is not
        // restored.
        const bool lOff = lAnyColorized(lOptions);
        for (TTreeMapAdditionalOption lOption : cColorize)
          if (lOff)
            lOptions.Exclude(lOption);
          else
            lOptions.Include(lOption);
        SetTreemapOptions(lOptions);
        pSender->setChecked(!lOff);
      },
      [lAnyColorized](TQivCustomAction* pSender) { pSender->setChecked(lAnyColorized(TreemapOptions())); }));

  lChart(Add(
      pForm, "TreemapRestoreSettingsAction", "&Restore default settings",
      "Restore the default settings for the treemap chart.",
      [](TQivCustomAction*) {
        TGlobalOptions* lSettings = Settings();
        if (!lSettings)
          return;
        // Bracketed so that the four values change together. The option set is replaced as a
        // whole, so options added by the user are dropped. Border 1 and padding 3 are the values
        // that TreemapShowHierarchyAction sets when it turns the hierarchy on.
        lSettings->BeginUpdate();
        lSettings->SetTreeMapAdditionalOptions(TTreeMapAdditionalOptions::FromMask(cDefaultTreeMapOptions));
        lSettings->SetTreeMapCellPadding(3);
        lSettings->SetTreeMapBorderWidth(1);
        lSettings->SetChartTreemap3D(false);
        lSettings->EndUpdate();
      },
      {}, false));
}

// ---- commands across chart kinds ------------------------------------------------------------

// The colours the colour picker of the chart offers.
const TColor cPickerColors[] = {0x0000FF, 0x00A5FF, 0x00FFFF, 0x00FF00, 0x808000, 0xFF0000, 0x800080, 0x808080};

void CreateChartCommands(IMainWindowContext& pForm)
{
  const auto lChart = [](TQivCustomAction* pAction) {
    pAction->SetCategory(ResStr("Chart"));
    return pAction;
  };
  lChart(Add(
      pForm, "ChartCustomAction", "Chart", nullptr,
      [&pForm](TQivCustomAction*) {
        // The button stands in for another command that suits the visible chart. The tests run in
        // the same order here and in the update below. If they differed, the button could show the
        // state of one command and run another.
        if (Visible(pForm, {PresenterIDPieChart, PresenterIDUsersPieChart, PresenterIDTreemap}))
          RunAs(pForm, "ChartShowFreeSpaceAction");
        else if (pForm.IsPresenterVisible(PresenterIDExtensionsPieChart))
          RunAs(pForm, "GroupFileTypesAction");
        else
          RunAs(pForm, "ChartGridAction");
      },
      [&pForm](TQivCustomAction* pSender) {
        if (Visible(pForm, {PresenterIDPieChart, PresenterIDUsersPieChart, PresenterIDTreemap})) {
          MirrorUpdate(pForm, "ChartShowFreeSpaceAction", pSender);
          // Set after MirrorUpdate, which has just copied the target's own text.
          pSender->setText(ResStr("Show &free space"));
        } else if (pForm.IsPresenterVisible(PresenterIDExtensionsPieChart)) {
          MirrorUpdate(pForm, "GroupFileTypesAction", pSender);
        } else {
          MirrorUpdate(pForm, "ChartGridAction", pSender);
          pSender->setText(ResStr("Show &grid"));
        }
      }));

  // The colour picker: the colour last chosen in the action's menu goes to the next bar or
  // slice clicked.
  TQivCustomAction* lPick = lChart(Add(
      pForm, "PickColorAction", "Colo&r",
      "Use the color picker to choose a color for the chart below. After the color was chosen, please click on "
      "that portion of the pie, the color should be applied to.",
      [&pForm](TQivCustomAction* pSender) {
        pForm.SetStatusText(ResStr("Click on a bar or pie slice to assign the selected color"));
        // The colour is read from the action's property and stored for the next click on the
        // chart. Nothing is recoloured at this point.
        if (TGlobalOptions* lSettings = Settings())
          lSettings->SetChartColorizeColor(TColor(pSender->property(cColorProperty).toUInt()));
      },
      [&pForm](TQivCustomAction* pSender) { pSender->setEnabled(pForm.ActiveCard() == IMainWindowContext::ciChart); },
      false));
  // Gives the action a valid colour before the user has opened the menu, so running it directly
  // works as well.
  lPick->setProperty(cColorProperty, uint(cPickerColors[0]));
  auto* lColors = new QMenu(pForm.Window());
  for (TColor lColor : cPickerColors) {
    QPixmap lSwatch(16, 16);
    lSwatch.fill(ToQColor(lColor));
    QAction* lItem = lColors->addAction(QIcon(lSwatch), ToQColor(lColor).name());
    // The property is written before Execute, because the execute handler reads the colour from
    // there. The action is the connection's context, so the menu item cannot call into a deleted
    // one.
    QObject::connect(lItem, &QAction::triggered, lPick, [lPick, lColor] {
      lPick->setProperty(cColorProperty, uint(lColor));
      lPick->Execute();
    });
  }
  lPick->setMenu(lColors);

  lChart(Add(
      pForm, "ResetChartColorsAction", "&Reset chart colors",
      "Reset the colors used in the chart to their default values.",
      [&pForm](TQivCustomAction*) {
        TGlobalOptions* lSettings = Settings();
        // The settings bracket is opened and closed under the same test, since the charts are
        // reset even when there are no settings.
        if (lSettings)
          lSettings->BeginUpdate();
        try {
          // Hidden charts are included, so they do not come back in the old colours. ResetColors
          // is reached through the base class, so a chart presenter that does not derive from it
          // is passed over.
          for (const auto& lPresenter : VisiblePresenters(pForm, {InterfaceQueryOf<IChartPresenter>()}, false))
            if (auto* lChartPresenter = dynamic_cast<TChartBasePresenter*>(lPresenter.get()))
              lChartPresenter->ResetColors();
        } catch (...) {
          // The bracket must be closed on failure too, or the settings would stay in their update
          // state. The exception then goes on to the caller.
          if (lSettings)
            lSettings->EndUpdate();
          throw;
        }
        if (lSettings)
          lSettings->EndUpdate();
      },
      {}, false));
  lChart(Add(
      pForm, "CopyChartAction", "Copy Chart to &Clipboard",
      "Copy the current chart to the clipboard, to paste it into other applications.",
      [&pForm](TQivCustomAction*) {
        // Presenters must be visible and support both interfaces, so a list that can copy itself
        // is not taken for a chart.
        for (const auto& lPresenter :
             VisiblePresenters(pForm, {InterfaceQueryOf<IToClipboardCopyable>(), InterfaceQueryOf<IChartPresenter>()}))
          if (const Ref<IToClipboardCopyable> lCopyable = Supports<IToClipboardCopyable>(lPresenter))
            lCopyable->CopyToClipboard(ctmAuto);
      },
      [&pForm](TQivCustomAction* pSender) { pSender->setEnabled(IsChartAvailableForAction(pForm)); }, false));
}

} // namespace
} // namespace ChartActionsImpl

// Call it after the window has registered its page actions, because ExtendPageActions completes
// those it finds and skips the rest. One call per window is meant: a second would add the same
// names and another slider popup.
void CreateChartActions(IMainWindowContext& pForm)
{
  ChartActionsImpl::CreateZoomActions(pForm);
  ChartActionsImpl::CreateLevelOfDetail(pForm);
  ChartActionsImpl::CreateChartOptionActions(pForm);
  ChartActionsImpl::CreateViewOptionActions(pForm);
  ChartActionsImpl::ExtendPageActions(pForm);
  ChartActionsImpl::CreateTreemapActions(pForm);
  ChartActionsImpl::CreateChartCommands(pForm);
}

// Starts from the stored base hint and appends the current zoom, giving for example "Zoom in:
// 110%". With no zoomable chart visible the plain hint is used. The text goes to the action and
// the status bar, and is returned as well.
QString ZoomActionHint(IMainWindowContext& pForm, TQivCustomAction* pAction)
{
  QString lHint = ChartActionsImpl::BaseHint(pAction);
  if (const Ref<IZoomable> lTarget = ChartActionsImpl::ZoomTarget(pForm))
    lHint += QStringLiteral(": ") + QString::number(lTarget->GetZoom()) + QStringLiteral("%");
  SetActionHint(pAction, lHint);
  pForm.SetStatusText(lHint);
  return lHint;
}

// Meant to run just before the chart's context menu appears. The free space action is brought up
// to date through its own handler, while the "Other" slice command has none and gets its
// visibility here: shown for the three pie charts.
void ChartPopupMenuPopup(IMainWindowContext& pForm)
{
  if (TQivCustomAction* lFreeSpace = pForm.Action(QStringLiteral("ChartShowFreeSpaceAction")))
    lFreeSpace->Update();
  if (TQivCustomAction* lOther = pForm.Action(QStringLiteral("SetOtherSliceValueAction")))
    lOther->setVisible(ChartActionsImpl::Visible(
        pForm, {PresenterIDPieChart, PresenterIDExtensionsPieChart, PresenterIDUsersPieChart}));
}

// Looks for the popup first and then for the slider in it, and returns nullptr if
// CreateLevelOfDetail has not run for this window.
QSlider* TreemapLevelOfDetailTrackBar(const IMainWindowContext& pForm)
{
  QWidget* lPopup = ChartActionsImpl::TrackBarPopup(pForm);
  return lPopup ? lPopup->findChild<QSlider*>(QString::fromLatin1(ChartActionsImpl::cTrackBarName)) : nullptr;
}

void LevelOfDetailTrackBarChange(IMainWindowContext& pForm)
{
  const QSlider* lSlider = TreemapLevelOfDetailTrackBar(pForm);
  TGlobalOptions* lSettings = ChartActionsImpl::Settings();
  // A slider that is not on screen cannot have been moved by the user, so a value set from code is
  // not stored as a choice.
  if (!lSlider || !lSlider->isVisible() || !lSettings)
    return;
  // Stored before the repaint is requested, so that the treemap is drawn with the new minimum. A
  // repaint is asked for the current element alone, and just when the treemap is visible;
  // otherwise storing the value is enough.
  lSettings->SetTreeMap2DMinimumSize(lSlider->value());
  const Ref<IElementPresenterManager> lManager = pForm.PresenterManager();
  if (lManager && pForm.IsPresenterVisible(PresenterIDTreemap))
    lManager->UpdatePresenter(PresenterIDTreemap, lManager->GetCurrentHierarchicalObject(), ualRepaint);
}

void StatusBarFilterClick(IMainWindowContext& pForm)
{
  (void)pForm;
  TGlobalOptions* lSettings = ChartActionsImpl::Settings();
  // Without a valid filter column there is nothing to remove, and the click asks no question.
  if (!lSettings || !lSettings->FilteredViewType().IsValid())
    return;
  const QString lText = Format(ResStr("The view is currently limited to: %s"),
                               {TMetaDataHelper::GetCaption(lSettings->FilteredViewType())});
  // The filter goes away on an explicit yes; other results leave it in place. Storing a
  // default-made column id is the same step as in the "Clear filter" commands.
  if (TDialog::Show(lText, ResStr("Do you want to remove this filter?"), dtConfirmation, {dbYes, dbNo}, drNo) == drYes)
    lSettings->SetFilteredViewType(TShellColumnId());
}
