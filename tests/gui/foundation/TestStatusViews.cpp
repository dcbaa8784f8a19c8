// The status presenters in their window, offscreen, over a folder written in the test's
// folder and scanned: the overview panel's labels (kept on value changes, hidden behind
// "..." when the panel is too narrow, wrapped into rows when wrapping is on) and the status
// bar's panels with their links; the accessible tree of both.
#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.UI.StatusBarView.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Gives each test a small scanned folder tree and a shown window with the overview panel at the
// top and the status bar at the bottom. SetUp builds the data first, then the widgets, then the
// presenter; TearDown takes the presenter down first and the scan last. The window owns both
// widgets, so fPanel and fBar dangle once fWindow is reset.
class StatusViews : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    const QString lTree = fFolder.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(lTree + QStringLiteral("/docs")));
    const std::pair<const char*, int> cFiles[] = {{"/docs/a", 3000}, {"/docs/b", 5000}, {"/c", 7000}};
    for (const auto& [lName, lSize] : cFiles) {
      // The file is closed when lFile goes out of scope at the end of each pass, so all the bytes
      // are written before the scan starts.
      QFile lFile(lTree + QString::fromLatin1(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
      lFile.write(QByteArray(lSize, 'x'));
    }
    fRoot = ScanTest::TScanRoot::Create(lTree);
    ASSERT_TRUE(fRoot->ScanAndWait());
    fColumns = Make<TViewTypeColumns>();
    // Six columns, of which the panel leaves out the name: that makes the five pairs the first
    // test counts.
    for (TViewType lType : {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastChange})
      fColumns->AddColumn(Own(lType), TMediaTypes());
    // Held in an optional because it needs the finished columns, and so that TearDown can end it
    // between the window and the scan.
    fSettings.emplace([this](TModelSettings& pSettings) { pSettings.Columns = Ref<IInterface>(fColumns); });

    fWindow = std::make_unique<QWidget>();
    auto* lLayout = new QVBoxLayout(fWindow.get());
    fPanel = new TQivOverviewPanel(fWindow.get());
    fBar = new TQivStatusBar(fWindow.get());
    // The status bar test reads panels 1 to 3, so fewer than four would not do.
    for (int i = 0; i < 4; ++i)
      fBar->AddPanel()->SetWidth(150);
    lLayout->addWidget(fPanel);
    lLayout->addStretch();
    lLayout->addWidget(fBar);
    fWindow->resize(900, 200);
    fWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    fOverview = Make<TOverviewPanelPresenter>(Ref<IOverviewPanelView>(Make<TQivOverviewPanelView>(fPanel)), nullptr,
                                              PresenterIDOverviewPanel, nullptr);
  }
  void TearDown() override
  {
    // An assertion that fails in SetUp leaves it early and TearDown still runs, so the presenter
    // and the scan may be null here.
    if (fOverview)
      fOverview->Dispose();
    fWindow.reset();
    fSettings.reset();
    if (fRoot)
      fRoot->Dispose();
  }
  // The pair labels on screen.
  int ShownLabels() const
  {
    int lShown = 0;
    // A pair is two labels, caption and value. The picture and the ellipsis are labels of the
    // panel too and must not be counted.
    for (const QLabel* lLabel : fPanel->findChildren<QLabel*>())
      if (lLabel != fPanel->Image() && lLabel != fPanel->Ellipsis() && lLabel->isVisible())
        ++lShown;
    return lShown;
  }

  QTemporaryDir fFolder;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<TViewTypeColumns> fColumns;
  std::optional<PresenterTest::TSettingsScope> fSettings;
  std::unique_ptr<QWidget> fWindow;
  TQivOverviewPanel* fPanel = nullptr;
  TQivStatusBar* fBar = nullptr;
  Ref<TOverviewPanelPresenter> fOverview;
};

} // namespace

TEST_F(StatusViews, OverviewPanelHidesWhatDoesNotFitBehindAnEllipsisOrWrapsIt)
{
  fOverview->Update(fRoot->GetRootFolder(), ualFull);
  ASSERT_EQ(fPanel->PairCount(), 5); // every visible column but the name
  // Kept to the end of the test, where it is compared with the label found after a refresh.
  QLabel* lSizeValue = fPanel->ValueLabel(Own(vt_Size));
  ASSERT_TRUE(lSizeValue);
  EXPECT_EQ(fPanel->CaptionLabel(Own(vt_Size))->text(), TMetaDataHelper::GetCaption(Own(vt_Size)) + QLatin1Char(':'));
  EXPECT_TRUE(fPanel->CaptionLabel(Own(vt_Size))->font().bold());
  EXPECT_FALSE(lSizeValue->font().bold());
  EXPECT_TRUE(fPanel->Image()->isVisible());
  // Five pairs on a line each have four line breaks between them.
  EXPECT_EQ(fPanel->toolTip().count(QStringLiteral("\r\n")), 4);

  struct TCase
  {
    const char* Name;
    int Width;
    bool Wrap;
    bool Ellipsis;
    bool AllShown;
    bool SeveralRows;
  };
  // The cases run in this order on one panel: the last one shows that the ellipsis and the extra
  // rows go away again once there is room.
  const TCase lCases[] = {
      {"wide", 1400, false, false, true, false},
      {"narrow", 260, false, true, false, false},
      {"narrow, wrapped", 260, true, false, true, true},
      {"wide again", 1400, false, false, true, false},
  };
  // The height at 1400 pixels, where everything fits in one row, is what SeveralRows is measured
  // against. It is taken before a case turns wrapping on.
  const int lOneRow = [&] {
    fWindow->resize(1400, 200);
    fPanel->ArrangeControls();
    return fPanel->height();
  }();
  for (const TCase& lCase : lCases) {
    fPanel->SetAutoWrap(lCase.Wrap);
    fWindow->resize(lCase.Width, 200);
    // Lets waiting layout events reach the panel, so that it is arranged for the width of this
    // case.
    QCoreApplication::processEvents();
    fPanel->ArrangeControls();
    EXPECT_EQ(fPanel->Ellipsis() != nullptr, lCase.Ellipsis) << lCase.Name;
    // All shown means 5 pairs of 2 labels, thus 10.
    EXPECT_EQ(ShownLabels() == 10, lCase.AllShown) << lCase.Name << " " << ShownLabels();
    EXPECT_EQ(fPanel->height() > lOneRow, lCase.SeveralRows) << lCase.Name;
    if (fPanel->Ellipsis()) {
      EXPECT_LE(fPanel->Ellipsis()->geometry().right(), fPanel->width()) << lCase.Name;
    }
  }

  // A refresh of the values keeps the labels.
  fOverview->Update(fRoot->GetRootFolder(), ualQuick);
  // Compares the pointers: the label must be the same object, not a new one with the same text.
  EXPECT_EQ(fPanel->ValueLabel(Own(vt_Size)), lSizeValue);
  // Nothing shown: no pairs and no height.
  fOverview->Update(nullptr, ualFull);
  EXPECT_EQ(fPanel->PairCount(), 0);
  EXPECT_EQ(fPanel->height(), 0);
}

TEST_F(StatusViews, StatusBarPanelsComeFromThePresenterAndClickAsLinks)
{
  const Ref<PresenterTest::TTestView> lView = Make<PresenterTest::TTestView>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  // Declared before the presenter, whose callback holds a reference to it.
  int lExcludeClicks = 0;
  const Ref<TStatusBarPresenter> lPresenter = Make<TStatusBarPresenter>(
      Ref<IStatusBarView>(Make<TQivStatusBarView>(fBar)), lManager, PresenterIDStatusBar, nullptr,
      [&lExcludeClicks] { ++lExcludeClicks; }, nullptr);
  lPresenter->Update(fRoot->GetRootFolder(), ualFull);
  EXPECT_EQ(fBar->Panel(1)->Text(), QStringLiteral("3 Files"));
  EXPECT_EQ(fBar->Panel(2)->Text(), QStringLiteral("0 Excluded"));
  // With nothing excluded the panel does not look like a link, yet it keeps its handler, so the
  // click below still counts.
  EXPECT_FALSE(fBar->Panel(2)->IsLink());
  EXPECT_TRUE(fBar->Panel(2)->HasClickHandler());
  QTest::mouseClick(fBar, Qt::LeftButton, {}, fBar->PanelRect(2).center());
  EXPECT_EQ(lExcludeClicks, 1);
  // The line break has to become a blank in the panel.
  lPresenter->ApplicationHintChanged(QStringLiteral("Two\nlines"));
  EXPECT_EQ(fBar->Panel(3)->Text(), QStringLiteral("Two lines"));
  // The presenter goes before the manager it was given, and both before TearDown deletes the bar.
  lPresenter->Dispose();
  lManager->Dispose();
}

TEST_F(StatusViews, OverviewPanelAndStatusBarPassTheAccessibilityWalk)
{
  fOverview->Update(fRoot->GetRootFolder(), ualFull);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fWindow.get());
  // On failure the faults are printed one to a line.
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(fPanel->accessibleName(), QStringLiteral("Overview"));
  EXPECT_FALSE(fBar->accessibleName().isEmpty());
}
