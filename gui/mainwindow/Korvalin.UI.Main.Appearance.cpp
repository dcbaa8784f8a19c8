/*
 * Brings the parts of a main window that do not follow the palette by themselves in line with the
 * light or dark scheme. ApplyMainWindowStyle attaches one object per window and initialises it.
 * Later, appearance notifications and the window's show event lead to Apply, changes of the
 * desktop source to RecolorPanels, and screen changes to ScaleForPPI. The link between these calls
 * is fCurrentScheme, the scheme last put on the window, against which Apply decides whether there
 * is work to do.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Appearance.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"
#include "treemap/Qiv.Treemap.Types.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

namespace {

// The system colour that high contrast gives the panels: the desktop's.
constexpr uint8_t cHighContrastPanelColorIndex = 1;
constexpr int cActionImageSize = 16;

// These are object names looked up at run time. A name that matches no widget is skipped without
// notice, so renaming a panel means changing it here too.
const char* const cPanelNames[] = {"OverViewPanel", "NavigationPanel", "RibbonNavigationContainer", "LeftPanel",
                                   "MainPanel"};

void SetBackground(QWidget* pWidget, const QColor& pColor, bool pContrastText)
{
  // Working on a copy of the widget's own palette keeps its other roles as they are.
  QPalette lPalette = pWidget->palette();
  lPalette.setColor(QPalette::Window, pColor);
  // The text must stay readable on a colour that the palette did not choose: black or white,
  // whichever has the larger contrast with it.
  lPalette.setColor(QPalette::WindowText, !pContrastText
                                              ? QApplication::palette().color(QPalette::WindowText)
                                              : ToQColor(TColorHelper::ReadableTextColor(FromQColor(pColor))));
  pWidget->setPalette(lPalette);
  // Without this a child widget would not paint the Window colour set above, and its parent's
  // background would show through.
  pWidget->setAutoFillBackground(true);
}

} // namespace

TMainFormAppearance::TMainFormAppearance(QMainWindow* pForm, Ref<IElementPresenterManager> pPresenters,
                                         IDesktopColorSchemeSource* pDesktop)
    : QObject(pForm)
    , fForm(pForm)
    , fPresenters(std::move(pPresenters))
    , fDesktop(pDesktop)
{
  setObjectName(QStringLiteral("MainFormAppearance"));
  // The object is a child of the window it filters, so both go together and the filter needs no
  // removal.
  pForm->installEventFilter(this);
  connect(&TUIAppearanceNotifier::Instance(), &TUIAppearanceNotifier::Applied, this, &TMainFormAppearance::Apply);
  if (pDesktop)
    connect(pDesktop, &IDesktopColorSchemeSource::Changed, this, &TMainFormAppearance::RecolorPanels);
}

TMainFormAppearance* TMainFormAppearance::Of(const QMainWindow* pForm)
{
  return pForm->findChild<TMainFormAppearance*>(QString(), Qt::FindDirectChildrenOnly);
}

TColorScheme TMainFormAppearance::ApplicationScheme() const
{
  return TUIAppearance::IsDark(QApplication::palette()) ? TColorScheme::Dark : TColorScheme::Light;
}

void TMainFormAppearance::Initialize()
{
  // Apply cannot do this job: fCurrentScheme starts as Light, so under a light application Apply
  // would return early and leave the panels uncoloured.
  fCurrentScheme = ApplicationScheme();
  SwitchTreemaps(fCurrentScheme);
  RecolorPanels();
  ScaleForPPI();
}

void TMainFormAppearance::Apply()
{
  const TColorScheme lScheme = ApplicationScheme();
  // A hidden window returns before fCurrentScheme changes. The difference therefore remains, and
  // the show event that calls Apply later finds it and catches up.
  if (!fForm || lScheme == fCurrentScheme || !fForm->isVisible())
    return;
  fCurrentScheme = lScheme;
  // Controls are released and treemaps switched before the full refresh, so that the refresh
  // already draws in the new scheme.
  ReleaseChartControls();
  SwitchTreemaps(lScheme);
  RecolorPanels();
  if (fPresenters)
    fPresenters->Refresh(ualFull);
}

void TMainFormAppearance::ReleaseChartControls()
{
  if (!fPresenters)
    return;
  // The false asks for hidden presenters as well, since a chart that is out of sight would
  // otherwise keep a control in the old look.
  for (const Ref<IPresenter<IHierarchicalElement>>& lPresenter :
       fPresenters->GetPresenters({InterfaceQueryOf<IOleControlHost>()}, false, {}))
    if (const Ref<IOleControlHost> lHost = Supports<IOleControlHost>(lPresenter))
      lHost->ReleaseChartControl();
}

void TMainFormAppearance::SwitchTreemaps(TColorScheme pScheme)
{
  if (!fPresenters)
    return;
  // Only the default scheme has a dark counterpart; a scheme the user chose stays.
  const TTreemapColorScheme lFrom =
      pScheme == TColorScheme::Dark ? TTreemapColorScheme::Default : TTreemapColorScheme::TouchUI;
  const TTreemapColorScheme lTo =
      pScheme == TColorScheme::Dark ? TTreemapColorScheme::TouchUI : TTreemapColorScheme::Default;
  for (const Ref<IPresenter<IHierarchicalElement>>& lPresenter :
       fPresenters->GetPresenters({InterfaceQueryOf<ITreemapSchemeable>()}, false, {}))
    if (const Ref<ITreemapSchemeable> lMap = Supports<ITreemapSchemeable>(lPresenter);
        lMap && lMap->IsSchemeActive(lFrom))
      lMap->SetColorScheme(lTo);
}

QColor TMainFormAppearance::PanelColor(const QPalette& pPalette, bool pHighContrast)
{
  if (pHighContrast)
    return ToQColor(PaletteSystemColor(pPalette, cHighContrastPanelColorIndex));
  return pPalette.color(QPalette::Active, QPalette::Button);
}

void TMainFormAppearance::RecolorPanels()
{
  if (!fForm)
    return;
  const QPalette lPalette = QApplication::palette();
  // The guarded pointer is null when no source was given or it has been destroyed. Both count as
  // normal contrast.
  const bool lHighContrast = fDesktop && fDesktop->HighContrast();
  const QColor lPanel = PanelColor(lPalette, lHighContrast);
  SetBackground(fForm, lPanel, lHighContrast);
  for (const char* lName : cPanelNames)
    if (QWidget* lWidget = fForm->findChild<QWidget*>(QLatin1String(lName)))
      SetBackground(lWidget, lPanel, lHighContrast);
  for (QWidget* lWidget : fForm->findChildren<QWidget*>())
    if (lWidget->objectName().endsWith(QLatin1String("TabButton")))
      SetBackground(lWidget, lPanel, lHighContrast);
  const QColor lWindow = lPalette.color(QPalette::Active, QPalette::Base);
  if (QWidget* lPages = fForm->findChild<QWidget*>(QStringLiteral("PageControl"))) {
    // The pages must be coloured first, because the preview panel reads its colour back from their
    // palette.
    SetBackground(lPages, lWindow, false);
    if (QWidget* lPreview = fForm->findChild<QWidget*>(QStringLiteral("PreviewPanel")))
      SetBackground(lPreview, lPages->palette().color(QPalette::Window), false);
  }
}

int TMainFormAppearance::ActionImageWidth(const QWidget* pForm)
{
  return ScaleValue(pForm, cActionImageSize);
}

void TMainFormAppearance::ScaleForPPI()
{
  if (!fForm)
    return;
  TQivColorQuadImageList& lSquares = TQivColorQuadImageList::Instance();
  const int lWidth = ActionImageWidth(fForm);
  // The image list is one shared instance, so the comparison spares a resize when the width
  // already fits.
  if (lSquares.Width() != lWidth)
    lSquares.ChangeSize(lWidth);
}

bool TMainFormAppearance::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The event's type first: the window's own destructor sends it events (a child removed)
  // when it is no longer a main window, and a guarded pointer to one must not be read then.
  const QEvent::Type lType = pEvent->type();
  if ((lType == QEvent::Show || lType == QEvent::ScreenChangeInternal) && pWatched == fForm) {
    if (lType == QEvent::Show)
      Apply();
    else
      ScaleForPPI();
  }
  // The event is passed on and not consumed, so the window still handles it itself.
  return QObject::eventFilter(pWatched, pEvent);
}

TMainFormAppearance* ApplyMainWindowStyle(QMainWindow* pForm, Ref<IElementPresenterManager> pPresenters,
                                          IDesktopColorSchemeSource* pDesktop)
{
  // Returning the attached object keeps a second call from installing another filter and a second
  // set of connections.
  if (TMainFormAppearance* lAttached = TMainFormAppearance::Of(pForm))
    return lAttached;
  auto* lAppearance = new TMainFormAppearance(pForm, std::move(pPresenters), pDesktop);
  lAppearance->Initialize();
  return lAppearance;
}
