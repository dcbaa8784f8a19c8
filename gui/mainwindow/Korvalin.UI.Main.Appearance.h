// The main window's share of its look. The application's palette (TUIStyleFollower) gives
// every widget its light or dark colours; on top of that, the window shows the scheme in what
// is not drawn with the palette alone: treemaps in the default colour scheme become TouchUI on
// dark and back, chart views let go of their chart control (the next update makes one in the
// new look), the panels take the panel colour, and the views are refreshed in full. After a
// change of the screen's pixel density the colour squares follow the size of the action
// images. Main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QColor>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

class TMainFormAppearance : public QObject
{
  Q_OBJECT

public:
  // A child of pForm that watches it. pPresenters (may be nil) holds the window's
  // presenters; pDesktop (not owned; may be nullptr) tells whether the desktop asks for high
  // contrast. The window starts out showing the light scheme until Initialize.
  TMainFormAppearance(QMainWindow* pForm, Ref<IElementPresenterManager> pPresenters,
                      IDesktopColorSchemeSource* pDesktop = nullptr);

  // The attached appearance of pForm; nullptr when there is none.
  static TMainFormAppearance* Of(const QMainWindow* pForm);

  // The scheme the window shows.
  TColorScheme CurrentScheme() const { return fCurrentScheme; }
  // At creation: takes the application's scheme at once (the window need not be visible
  // yet), switches the treemaps for it and colours the panels.
  void Initialize();
  // After a change of the application's scheme: nothing unless the scheme differs from the
  // one shown and the window is visible; then the chart controls are let go, the treemaps
  // switched, the panels coloured and the visible views refreshed in full. A window that
  // was hidden at the change takes the scheme when it is shown.
  void Apply();
  // The panels (the window, "OverViewPanel", "NavigationPanel", "RibbonNavigationContainer",
  // "LeftPanel", "MainPanel" and every "...TabButton") get the panel colour, "PageControl"
  // the palette's window colour and "PreviewPanel" the colour of "PageControl".
  void RecolorPanels();
  // The panel colour: with high contrast the system colour 1 (the desktop's), else the
  // palette's button face.
  static QColor PanelColor(const QPalette& pPalette, bool pHighContrast);
  // Sizes the shared colour squares to the width of the action images at the window's
  // pixel density.
  void ScaleForPPI();
  // The width of the action images at pForm's pixel density: 16 px at 96 dpi.
  static int ActionImageWidth(const QWidget* pForm);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  TColorScheme ApplicationScheme() const;
  void SwitchTreemaps(TColorScheme pScheme);
  void ReleaseChartControls();

  QPointer<QMainWindow> fForm;
  Ref<IElementPresenterManager> fPresenters;
  QPointer<IDesktopColorSchemeSource> fDesktop;
  TColorScheme fCurrentScheme = TColorScheme::Light;
};

// The entry point of the main window's look: attaches a TMainFormAppearance to pForm (once;
// a second call returns the first) and initialises it.
TMainFormAppearance* ApplyMainWindowStyle(QMainWindow* pForm, Ref<IElementPresenterManager> pPresenters,
                                          IDesktopColorSchemeSource* pDesktop = nullptr);
