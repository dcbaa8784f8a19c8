// The main window's look over a window with the panels of the main form and a presenter
// manager with treemap and chart presenters: the treemaps in the default scheme switch to
// TouchUI on dark and back (other schemes stay), chart controls are let go and the visible
// views refreshed in full once per change, a hidden window takes the change when shown, the
// panel colours (high contrast from the desktop source), and the colour squares sized for the
// window's pixel density.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/mainwindow/Korvalin.UI.Main.Appearance.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "treemap/Qiv.Treemap.Types.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// Stands in for a treemap and a chart in one: the appearance code reaches it through the two
// interfaces, and the tests then read back Scheme, Releases and the update records kept by the
// base class.
class TSchemedPresenter : public TRecordingPresenter, public virtual ITreemapSchemeable, public virtual IOleControlHost
{
public:
  TSchemedPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager, const TPresenterID& pID,
                    const Ref<IPresenterDelayQueue>& pQueue, TTreemapColorScheme pScheme)
      : TRecordingPresenter(pManager, pID, pQueue)
      , Scheme(pScheme)
  {
  }
  void SetColorScheme(TTreemapColorScheme pScheme) override { Scheme = pScheme; }
  bool IsSchemeActive(TTreemapColorScheme pScheme) override { return Scheme == pScheme; }
  // Counted, not just flagged, so that a second release for the same change shows up as a wrong
  // number.
  void ReleaseChartControl() override { ++Releases; }

  TTreemapColorScheme Scheme;
  int Releases = 0;
};

// Reports no colour scheme of its own, so only the contrast flag can come from here; the scheme is
// set through TUIAppearance::Apply.
class TFakeDesktop : public IDesktopColorSchemeSource
{
public:
  std::optional<TColorScheme> ColorScheme() const override { return std::nullopt; }
  bool HighContrast() const override { return High; }
  // The flag is stored before the signal goes out, because a slot that asks HighContrast() must
  // get the new value. Changed is emitted even when the value stays the same, so SetHigh(false) on
  // a fresh object still notifies.
  void SetHigh(bool pHigh)
  {
    High = pHigh;
    Q_EMIT Changed();
  }
  bool High = false;
};

// The main form's panels by their component names.
class TPanelledWindow : public QMainWindow
{
public:
  TPanelledWindow()
  {
    auto* lCentral = new QWidget(this);
    setCentralWidget(lCentral);
    for (const char* lName : {"RibbonNavigationContainer", "NavigationPanel", "OverViewPanel", "LeftPanel", "MainPanel",
                              "ChartTabButton", "DetailsTabButton", "PageControl", "PreviewPanel", "DirectoryTree"}) {
      // Each panel is owned by the central widget, which the window owns in turn. findChild
      // searches the whole tree, so Panel() finds them at this depth; for a name not in the list
      // it returns null, and the tests use the result unchecked.
      auto* lPanel = new QWidget(lCentral);
      lPanel->setObjectName(QString::fromLatin1(lName));
    }
  }
  QWidget* Panel(const char* pName) const { return findChild<QWidget*>(QString::fromLatin1(pName)); }
};

class MainAppearanceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The look belongs to the application, not to one window, so it would carry over between
    // tests. Each test starts from Light, and TearDown goes back to it.
    TUIAppearance::Apply(App(), TColorScheme::Light);
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fQueue = Make<TManualDelayQueue>();
    // The three maps separate the cases: a visible one in the default scheme, one whose scheme
    // must stay, and one in the default scheme that is not visible, to show that the switch does
    // not depend on visibility.
    fMap = Add(PresenterIDTreemap, TTreemapColorScheme::Default, true);
    fGrayMap = Add(PresenterIDExtensionsMap, TTreemapColorScheme::GrayTones, false);
    fHiddenMap = Add(PresenterIDUsersMap, TTreemapColorScheme::Default, false);
  }
  void TearDown() override
  {
    // The test's window is a local of the test body, so it is already gone when the manager is
    // disposed of here.
    fManager->Dispose();
    TUIAppearance::Apply(App(), TColorScheme::Light);
  }
  static QApplication& App() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }
  Ref<TSchemedPresenter> Add(const TPresenterID& pID, TTreemapColorScheme pScheme, bool pVisible)
  {
    Ref<TSchemedPresenter> lPresenter = Make<TSchemedPresenter>(fManager, pID, fQueue, pScheme);
    fManager->RegisterPresenter(pID, lPresenter, true);
    fView->SetVisible(pID, pVisible);
    return lPresenter;
  }
  // Counts only the records of level ualFull; lighter updates may occur without failing a test.
  static int FullUpdates(const Ref<TSchemedPresenter>& pPresenter)
  {
    int lCount = 0;
    for (const TUpdateRecord& lRecord : pPresenter->Updates())
      lCount += lRecord.Level == ualFull ? 1 : 0;
    return lCount;
  }

  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TManualDelayQueue> fQueue;
  Ref<TSchemedPresenter> fMap, fGrayMap, fHiddenMap;
};

} // namespace

TEST_F(MainAppearanceTest, DarkTurnsDefaultTreemapsToTouchUIAndBack)
{
  TPanelledWindow lWindow;
  TMainFormAppearance* lAppearance = ApplyMainWindowStyle(&lWindow, fManager);
  // A second call for the same window must hand back the existing object. A second one would react
  // to each change as well and could double the releases and refreshes counted below.
  EXPECT_EQ(ApplyMainWindowStyle(&lWindow, fManager), lAppearance);
  EXPECT_EQ(lAppearance->CurrentScheme(), TColorScheme::Light);
  lWindow.show();
  // Drops the updates caused by setting up and showing the window, so the count below starts at
  // zero. Releases is not part of the records and is not reset: the 1 expected in the first step
  // also proves that nothing was released up to here.
  fMap->ClearRecords();

  struct TStep
  {
    TColorScheme Scheme;
    TTreemapColorScheme Map, GrayMap, HiddenMap;
    // A running total, not a number per step: Light to Dark gives 1, Dark again stays at 1, back
    // to Light gives 2. The same number is compared with the full updates.
    int Releases;
  };
  const TStep cSteps[] = {
      {TColorScheme::Dark, TTreemapColorScheme::TouchUI, TTreemapColorScheme::GrayTones, TTreemapColorScheme::TouchUI,
       1},
      // the same scheme again changes nothing
      {TColorScheme::Dark, TTreemapColorScheme::TouchUI, TTreemapColorScheme::GrayTones, TTreemapColorScheme::TouchUI,
       1},
      {TColorScheme::Light, TTreemapColorScheme::Default, TTreemapColorScheme::GrayTones, TTreemapColorScheme::Default,
       2},
  };
  for (const TStep& lStep : cSteps) {
    SCOPED_TRACE(lStep.Releases);
    // No events are processed between this call and the checks, so the change must have taken
    // effect by the time Apply returns.
    TUIAppearance::Apply(App(), lStep.Scheme);
    EXPECT_EQ(lAppearance->CurrentScheme(), lStep.Scheme);
    EXPECT_EQ(fMap->Scheme, lStep.Map);
    EXPECT_EQ(fGrayMap->Scheme, lStep.GrayMap);
    EXPECT_EQ(fHiddenMap->Scheme, lStep.HiddenMap);
    EXPECT_EQ(fMap->Releases, lStep.Releases);
    // This map keeps its scheme and is not visible, yet its control is let go too: the release
    // does not hang on a scheme switch.
    EXPECT_EQ(fGrayMap->Releases, lStep.Releases);
    // The views refreshed in full, once per change.
    EXPECT_EQ(FullUpdates(fMap), lStep.Releases);
  }
}

TEST_F(MainAppearanceTest, HiddenWindowTakesTheSchemeWhenShown)
{
  TUIAppearance::Apply(App(), TColorScheme::Dark);
  TPanelledWindow lWindow;
  // Made while dark: the window starts dark, before it is shown.
  TMainFormAppearance* lAppearance = ApplyMainWindowStyle(&lWindow, fManager);
  EXPECT_EQ(lAppearance->CurrentScheme(), TColorScheme::Dark);
  EXPECT_EQ(fMap->Scheme, TTreemapColorScheme::TouchUI);

  TUIAppearance::Apply(App(), TColorScheme::Light);
  EXPECT_EQ(lAppearance->CurrentScheme(), TColorScheme::Dark);
  EXPECT_EQ(fMap->Scheme, TTreemapColorScheme::TouchUI);
  // Neither starting dark nor the change missed while hidden has released anything; the one
  // release comes with show().
  EXPECT_EQ(fMap->Releases, 0);
  lWindow.show();
  EXPECT_EQ(lAppearance->CurrentScheme(), TColorScheme::Light);
  EXPECT_EQ(fMap->Scheme, TTreemapColorScheme::Default);
  EXPECT_EQ(fMap->Releases, 1);
}

TEST_F(MainAppearanceTest, PanelsTakeThePanelColourAndThePagesTheWindowColour)
{
  // Declared before the window so that it is destroyed after it; the appearance is given a plain
  // pointer to it.
  TFakeDesktop lDesktop;
  TPanelledWindow lWindow;
  // Without a presenter manager only the colours are at work.
  ApplyMainWindowStyle(&lWindow, nullptr, &lDesktop);
  lWindow.show();
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light}) {
    for (const bool lHigh : {false, true}) {
      SCOPED_TRACE(testing::Message() << int(lScheme) << ' ' << lHigh);
      // On the second pass of the outer loop the scheme changes while high contrast is still on
      // from the pass before; SetHigh(false) then has to bring the normal panel colour back.
      TUIAppearance::Apply(App(), lScheme);
      lDesktop.SetHigh(lHigh);
      const QPalette lPalette = TUIAppearance::Palette(lScheme);
      const QColor lPanel = lHigh ? ToQColor(PaletteSystemColor(lPalette, 1)) : lPalette.color(QPalette::Button);
      EXPECT_EQ(TMainFormAppearance::PanelColor(lPalette, lHigh), lPanel);
      for (const char* lName : {"RibbonNavigationContainer", "NavigationPanel", "OverViewPanel", "LeftPanel",
                                "MainPanel", "ChartTabButton", "DetailsTabButton"}) {
        SCOPED_TRACE(lName);
        const QPalette lShown = lWindow.Panel(lName)->palette();
        EXPECT_EQ(lShown.color(QPalette::Window), lPanel);
        // Text stays readable on a colour the palette did not choose.
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lShown.color(QPalette::WindowText)),
                                              FromQColor(lShown.color(QPalette::Window))),
                  TColorHelper::cMinTextContrast)
            << lShown.color(QPalette::WindowText).name().toStdString() << " on "
            << lShown.color(QPalette::Window).name().toStdString();
      }
      EXPECT_EQ(lWindow.palette().color(QPalette::Window), lPanel);
      // The pages keep the palette's Base colour with high contrast on or off, unlike the panels
      // around them.
      EXPECT_EQ(lWindow.Panel("PageControl")->palette().color(QPalette::Window), lPalette.color(QPalette::Base));
      EXPECT_EQ(lWindow.Panel("PreviewPanel")->palette().color(QPalette::Window), lPalette.color(QPalette::Base));
    }
  }
}

// Under high contrast the panels take the desktop's colour, which no palette of ours chose:
// their text (the status bar's and the panels' own) is black or white, whichever reads on
// it, also on mid colours where a darkness threshold picks the weaker one.
TEST_F(MainAppearanceTest, PanelTextReadsOnEveryHighContrastDesktopColour)
{
  TFakeDesktop lDesktop;
  TPanelledWindow lWindow;
  ApplyMainWindowStyle(&lWindow, nullptr, &lDesktop);
  lWindow.show();
  // Mid colours are the hard cases. By the usual WCAG formula, black on 808080 has a ratio of
  // about 5.3 and white only 3.9, while on 2475C4 white wins narrowly with about 4.8 against 4.4.
  const QColor cDesktopColours[] = {QColor(0x80, 0x80, 0x80), QColor(0x00, 0xA0, 0x00), QColor(0xFF, 0x00, 0x00),
                                    QColor(0x00, 0x00, 0x00), QColor(0xFF, 0xFF, 0xFF), QColor(0x24, 0x75, 0xC4)};
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light})
    for (const QColor& lDesktopColour : cDesktopColours) {
      SCOPED_TRACE(testing::Message() << int(lScheme) << ' ' << lDesktopColour.name().toStdString());
      TUIAppearance::Apply(App(), lScheme);
      QPalette lPalette = App().palette();
      // The Shadow role of the active group is where the panel colour is read from under high
      // contrast, so setting it plays the desktop's colour. It has to follow Apply, which brings
      // in the scheme's own palette, and precede SetHigh(true), whose signal makes the panels take
      // the colour.
      lPalette.setColor(QPalette::Active, QPalette::Shadow, lDesktopColour);
      App().setPalette(lPalette);
      lDesktop.SetHigh(true);
      for (const char* lName : {"RibbonNavigationContainer", "NavigationPanel", "OverViewPanel", "LeftPanel",
                                "MainPanel", "ChartTabButton"}) {
        SCOPED_TRACE(lName);
        const QPalette lShown = lWindow.Panel(lName)->palette();
        EXPECT_EQ(lShown.color(QPalette::Window), lDesktopColour);
        EXPECT_GE(TColorHelper::ContrastRatio(FromQColor(lShown.color(QPalette::WindowText)),
                                              FromQColor(lShown.color(QPalette::Window))),
                  TColorHelper::cMinTextContrast)
            << lShown.color(QPalette::WindowText).name().toStdString();
      }
      // Switched off again so that the next colour is put in place under normal contrast and
      // SetHigh(true) is a real change each time.
      lDesktop.SetHigh(false);
    }
}

TEST_F(MainAppearanceTest, ColourSquaresFollowTheActionImageWidth)
{
  TQivColorQuadImageList& lSquares = TQivColorQuadImageList::Instance();
  // The image list is one instance for the whole process and may already have the right size from
  // an earlier window. An odd width set first means the check passes only if the call below
  // resizes it.
  lSquares.ChangeSize(7);
  TPanelledWindow lWindow;
  TMainFormAppearance* lAppearance = ApplyMainWindowStyle(&lWindow, nullptr);
  EXPECT_EQ(lSquares.Width(), TMainFormAppearance::ActionImageWidth(&lWindow));
  // Spoilt once more to show that ScaleForPPI alone restores the width, without styling the window
  // again.
  lSquares.ChangeSize(7);
  lAppearance->ScaleForPPI();
  EXPECT_EQ(lSquares.Width(), TMainFormAppearance::ActionImageWidth(&lWindow));
  // With no widget to take a pixel density from, the width falls back to 16.
  EXPECT_EQ(TMainFormAppearance::ActionImageWidth(nullptr), 16);
}
