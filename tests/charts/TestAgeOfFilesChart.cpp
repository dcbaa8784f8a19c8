// The age-of-files chart over the scan of a generated tree whose files the test dated into
// every interval: the bars against the files on disk and against the scan's file-age
// distribution, the measure of each view, the text form, the marked bar and the popup
// menu's search and details-column actions, the titles without statistics, and the bars'
// names for a screen reader.
#include "charts/Korvalin.Presenter.Charts.h"
#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.Exceptions.h"
#include "gui/charts/Qiv.UI.Charting.AgeOfFilesMenu.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/AgeOfFilesTestSupport.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/charts/ChartSamples.h"
#include "tests/charts/DatedTree.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMenu>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

using DatedTree::cIntervals;

// Adds the window side to the dated tree: a panel, and a chart presenter with real views on it. A
// test calls Scan() first and Chart() second, since Chart() reads the scanned root.
class AgeOfFilesChartTest : public AgeOfFilesTest::TDatedTreeTest
{
protected:
  void SetUp() override
  {
    TDatedTreeTest::SetUp();
    fPanel = std::make_unique<QWidget>();
    new QVBoxLayout(fPanel.get());
    fPanel->resize(640, 440);
  }
  void TearDown() override
  {
    // The chart goes before the base class tears down the objects it was made with. A test that
    // disposes its chart itself sets fChart to null, so that it is not disposed twice here.
    if (fChart) {
      fChart->ReleaseChartControl();
      fChart->Dispose();
    }
    TDatedTreeTest::TearDown();
  }
  // Makes the presenter, binds its menu handlers, registers it as visible and updates it for the
  // root folder, so the bars are there on return. A test that calls this again must first dispose
  // the old chart and unregister its ID.
  Ref<TKRVAgeOfFilesChartPresenter> Chart(QMenu* pMenu = nullptr)
  {
    const Ref<TQivChartViews> lViews = Make<TQivChartViews>(fPanel.get(), pMenu, nullptr);
    fChart = Make<TKRVAgeOfFilesChartPresenter>(lViews, fManager, fSearch, PresenterIDAgeOfFilesChart);
    BindAgeOfFilesChartMenu(*lViews, *fChart);
    fManager->RegisterPresenter(PresenterIDAgeOfFilesChart, fChart, true);
    fView->SetVisible(PresenterIDAgeOfFilesChart, true);
    fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
    fChart->Update(fRoot->GetRootFolder(), ualFull);
    return fChart;
  }
  QList<TQivChartPoint> Bars() const
  {
    // The concrete series is needed because the interface has no access to the points. A series of
    // another type gives an empty list.
    const auto* lSeries = dynamic_cast<TQivChartSeries*>(ChartHostOf(fChart)->GetSeries().get());
    return lSeries ? lSeries->Points() : QList<TQivChartPoint>();
  }
  void Click(int32_t pSegment, int32_t pButton, bool pDoubleClick = false)
  {
    // Emits the host's own signal, so the click takes the same way through the views to the
    // presenter as one from the mouse.
    Q_EMIT ChartHostOf(fChart)->Click(ChartTest::MouseEvent(pSegment, pButton, pDoubleClick));
  }

  std::unique_ptr<QWidget> fPanel;
  Ref<TKRVAgeOfFilesChartPresenter> fChart;
};

// Every file node below pFolder, its files nodes opened.
QList<Ref<IHierarchicalElement>> FilesBelow(const Ref<IHierarchicalElement>& pFolder)
{
  // Walks with a list of pending nodes instead of recursion. Folders and file collections go back
  // into that list, files into the result. The result has no meaningful order.
  QList<Ref<IHierarchicalElement>> lFiles;
  QSet<Ref<IHierarchicalElement>> lSeen;
  QList<Ref<IHierarchicalElement>> lPending{pFolder};
  while (!lPending.isEmpty()) {
    const Ref<IHierarchicalElement> lNode = lPending.takeLast();
    for (const Ref<IHierarchicalElement>& lChild :
         FolderChartChildren(lNode, THierarchicalObjectTypes{htFolder, htFileCollection, htFile})) {
      // A node reachable by more than one way is taken once, which keeps the file count exact and
      // the walk finite.
      if (lSeen.contains(lChild))
        continue;
      lSeen.insert(lChild);
      (lChild->GetHierarchicalObjectType() == htFile ? lFiles : lPending).append(lChild);
    }
  }
  return lFiles;
}

} // namespace

// Compares each bar twice: with the distribution the scan gathered, and with the counts and sizes
// noted when the files were dated. A new presenter is made for every view.
TEST_F(AgeOfFilesChartTest, TheBarsAreTheFilesOfEachIntervalAsOnDiskAndInTheScansDistribution)
{
  ASSERT_TRUE(Scan());
  struct TCase
  {
    TShellColumnId View;
    TShellColumnId Measured;
  };
  // A percent view measures allocated space.
  const TCase lCases[] = {{Own(vt_Size), Own(vt_Size)},
                          {Own(vt_Files), Own(vt_Files)},
                          {Own(vt_Allocated), Own(vt_Allocated)},
                          {Own(vt_Percent), Own(vt_Allocated)}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(TMetaDataHelper::GetCaption(lCase.View).toStdString());
    // Set before Chart(), so that the new presenter reads the view's measure from the published
    // settings.
    fSettings->SetViewMode(lCase.View);
    const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
    const Ref<IFileAgeDistribution> lDistribution = lChart->GetFileAgeDistribution();
    ASSERT_TRUE(lDistribution);
    const QList<TQivChartPoint> lBars = Bars();
    // Stops the test here if the number is wrong, because the loop below indexes the bars by
    // interval.
    ASSERT_EQ(lBars.size(), cIntervals);
    const Ref<IFileAges> lAges = lDistribution->GetFileAges();
    for (int i = 0; i < cIntervals; ++i) {
      const TQivChartPoint& lBar = lBars.at(i);
      const Ref<IBasicSizeData> lItem = lDistribution->GetItem(i);
      EXPECT_EQ(lBar.Legend, lAges->GetLabel(i));
      EXPECT_EQ(lBar.Value, static_cast<double>(lItem->GetPlainValue(lCase.Measured))) << i;
      // The scan put exactly the files dated into the interval there.
      EXPECT_EQ(lItem->GetFiles(), sExpected.Files[i]) << i;
      EXPECT_EQ(lItem->GetSize(), sExpected.Size[i]) << i;
      // The tree's own figures cover file counts and sizes only. For allocated space the bar is
      // compared with the distribution and, below, with the folder's total.
      if (TMetaDataHelper::IsViewType(lCase.Measured, vt_Files)) {
        EXPECT_EQ(lBar.Value, static_cast<double>(sExpected.Files[i])) << i;
      } else if (TMetaDataHelper::IsViewType(lCase.Measured, vt_Size)) {
        EXPECT_EQ(lBar.Value, static_cast<double>(sExpected.Size[i])) << i;
      }
    }
    // The bars add up to the folder.
    double lSum = 0;
    for (const TQivChartPoint& lBar : lBars)
      lSum += lBar.Value;
    // Exact comparison of doubles is fine here: the bars are whole numbers, and a double holds and
    // adds those exactly up to 2^53.
    EXPECT_EQ(lSum, static_cast<double>(fRoot->GetRootFolder()->GetPlainValue(lCase.Measured)));
    // Frees the presenter ID for the next round's Chart(), and the null fChart tells TearDown that
    // nothing is left to dispose.
    lChart->ReleaseChartControl();
    lChart->Dispose();
    fManager->UnregisterPresenter(PresenterIDAgeOfFilesChart);
    fChart = nullptr;
  }
}

// Every interval's name stands whole under its bar, wrapped at its words where the bar is
// narrower, and no text of the chart leaves it or covers another: at the test panel's
// size, at the main window's page and on a narrow panel, where only the title (the scanned
// folder's temporary path) may have to be shortened; so may it at any size where a long
// temporary folder leaves it no room.
TEST_F(AgeOfFilesChartTest, EveryIntervalNameStandsWholeUnderItsBar)
{
  // For each size the test first collects the layout's text faults, then drops those the title may
  // have, and finally compares the axis names with the bars' legends.
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  // The chart fills the panel, so that it has each size.
  fPanel->layout()->setContentsMargins(0, 0, 0, 0);
  fPanel->show();
  const struct
  {
    QSize Size;
    bool TitleMayBeShortened;
  } lCases[] = {{QSize(640, 440), false}, {QSize(606, 478), false}, {QSize(500, 360), true}};
  for (const auto& [lSize, lTitleMayBeShortened] : lCases) {
    SCOPED_TRACE(testing::Message() << lSize.width() << 'x' << lSize.height());
    fPanel->resize(lSize);
    // Lays the panel out at once instead of waiting for the event loop, so the host already has
    // the new size when it is checked.
    fPanel->layout()->activate();
    TQivBaseChart* lHost = ChartHostOf(lChart);
    ASSERT_EQ(lHost->size(), lSize);
    QStringList lFaults = ChartTextFaults(*lHost);
    bool lTitleTooWide = false;
    // Measures the full title in the title's own font against the width the layout gave it. This
    // finds a long temporary path at sizes where no shortening was planned for.
    for (const TQivChartText& lText : lHost->CurrentLayout().Texts)
      if (lText.Kind == TQivChartText::Title)
        lTitleTooWide = QFontMetricsF(ChartTitleFont(*lHost)).horizontalAdvance(lHost->GetTitle()) > lText.Rect.width();
    // Removes only the fault of a shortened title. A title that covers another text or leaves the
    // chart is still reported, and so is any shortened axis name.
    if (lTitleMayBeShortened || lTitleTooWide)
      lFaults.removeIf([](const QString& pFault) {
        return pFault.contains(QStringLiteral("(kind 0)")) && pFault.endsWith(QStringLiteral(" shortened"));
      });
    EXPECT_TRUE(lFaults.isEmpty()) << qPrintable(lFaults.join(QLatin1Char('\n')));
    QStringList lNames;
    for (const TQivChartText& lText : lHost->CurrentLayout().Texts)
      if (lText.Kind == TQivChartText::AxisX)
        lNames.append(lText.Text);
    QStringList lWanted;
    for (const TQivChartPoint& lBar : Bars())
      lWanted.append(lBar.Legend);
    // Compares whole lists, so a missing, shortened or misplaced name fails as well as an extra
    // one.
    EXPECT_EQ(lNames, lWanted);
  }
}

TEST_F(AgeOfFilesChartTest, TheTextFormKeepsTabsForFormatTwoAndCopiesToTheClipboard)
{
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  const QStringList lLines = lChart->GetTextualRepresentation(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // The title's lines, then one line per interval: label, value, percentage.
  ASSERT_GE(lLines.size(), cIntervals);
  const Ref<IFileAges> lAges = lChart->GetFileAgeDistribution()->GetFileAges();
  // The title may take any number of lines, so the rows are counted from the end: of nine lines,
  // the seven from index 2 on are rows. The check above keeps the start index from going below 0.
  const QStringList lRows = lLines.mid(lLines.size() - cIntervals);
  for (int i = 0; i < cIntervals; ++i) {
    const QStringList lFields = lRows.at(i).split(u'\t');
    // Each row ends in a tab, and the split turns that into a fourth, empty field after label,
    // value and percentage.
    ASSERT_EQ(lFields.size(), 4) << lRows.at(i).toStdString();
    EXPECT_EQ(lFields.at(0), lAges->GetLabel(i));
    EXPECT_TRUE(lFields.at(2).endsWith(QLatin1String(" %"))) << lFields.at(2).toStdString();
    EXPECT_TRUE(lFields.at(3).isEmpty());
  }
  const QString lOther = lChart->GetTextualRepresentation(1);
  EXPECT_FALSE(lOther.contains(u'\t'));
  // Format 1 puts the list separator where format 2 has a tab. Separators already in the text
  // count on both sides: seven rows with three tabs give 21, and two separators in the title would
  // make 23.
  EXPECT_EQ(lOther.count(TQivChartBasePresenter::TextListSeparator()),
            lChart->GetTextualRepresentation(2).count(u'\t') +
                lChart->GetTextualRepresentation(2).count(TQivChartBasePresenter::TextListSeparator()));
  ASSERT_TRUE(lChart->CopyToClipboard(ctmText));
  EXPECT_EQ(QApplication::clipboard()->text(), lChart->GetTextualRepresentation(2));
}

TEST_F(AgeOfFilesChartTest, AMarkedBarDrivesThePopupMenusSearchAndItsDetailsColumn)
{
  // Follows one marked bar through the whole menu: no bar, a marked bar, the search it starts, the
  // column it adds and removes, the mark taken back, and the actions after the presenter is gone.
  ASSERT_TRUE(Scan());
  QMenu lMenu;
  // The menu is the parent of the three actions and deletes them, so the plain pointers stay valid
  // for the whole test.
  auto* lShowFiles = new TChartShowFilesOfFileAgeAction(&lMenu);
  auto* lCopy = new TChartCopyPlainTextAction(&lMenu);
  auto* lColumn = new TAddDetailsColumnAction(&lMenu);
  lMenu.addActions({lShowFiles, lCopy, lColumn});
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart(&lMenu);
  const Ref<IFileAges> lAges = lChart->GetFileAgeDistribution()->GetFileAges();

  // Beside the bars: nothing marked, the search and the column need a bar.
  Click(-1, 1);
  // Clicks with button 1 are followed by hide() throughout, so that no popup stays open between
  // the steps.
  lMenu.hide();
  EXPECT_EQ(lChart->GetLastClickedIndex(), -1);
  EXPECT_FALSE(lShowFiles->isEnabled());
  // Copying takes the whole chart as text and needs no marked bar, unlike the other two actions.
  EXPECT_TRUE(lCopy->isEnabled());
  // The column action's state is brought up to date by Update(), so it is called before each look
  // at its text or whether it is enabled.
  lColumn->Update();
  EXPECT_FALSE(lColumn->isEnabled());
  EXPECT_FALSE(lChart->CanExtractSearchExpression());

  const int lBar = 2;
  Click(lBar, 1);
  lMenu.hide();
  EXPECT_EQ(lChart->GetLastClickedIndex(), lBar);
  EXPECT_TRUE(lShowFiles->isEnabled());
  // The marked bar is drawn in the chart colour from the settings, reduced by 0.12 and fully
  // opaque.
  EXPECT_EQ(Bars().at(lBar).Color,
            TColorHelper::ToARGB(TColorHelper::GetReducedColor(fSettings->UniChartColor(), 0.12), 255));
  ASSERT_TRUE(lChart->CanExtractSearchExpression());
  lShowFiles->trigger();
  // The fixture's search only notes what it was asked to do, so the test can inspect the options
  // and run the expression itself.
  ASSERT_EQ(fSearch->Starts, 1);
  EXPECT_EQ(fSearch->Element, fRoot->GetRootFolder());
  EXPECT_TRUE(fSearch->Run);
  ASSERT_TRUE(fSearch->Options);
  EXPECT_EQ(fSearch->Options->Title, lAges->GetLabel(lBar));
  // The search finds the files of that interval and no others.
  const Ref<IExpression> lExpression = fSearch->Options->ExpressionTree;
  ASSERT_TRUE(lExpression);
  int lMatched = 0;
  const QList<Ref<IHierarchicalElement>> lAll = FilesBelow(fRoot->GetRootFolder());
  int64_t lTotal = 0;
  for (const int64_t lFilesOfInterval : sExpected.Files)
    lTotal += lFilesOfInterval;
  // Makes sure the walk found every dated file. Otherwise the number of matches below would say
  // nothing about the whole tree.
  ASSERT_EQ(lAll.size(), lTotal);
  for (const Ref<IHierarchicalElement>& lFile : lAll)
    if (lExpression->Matches(lFile.get())->Value() == TMatchResultValue::Match)
      ++lMatched;
  // The expression was tried on files of all intervals, so a range that is too wide or too narrow
  // shows as a different count.
  EXPECT_EQ(lMatched, sExpected.Files[lBar]);

  // The interval's column: added, then hidden on the screen again.
  lColumn->Update();
  EXPECT_TRUE(lColumn->isEnabled());
  EXPECT_EQ(lColumn->text(), QStringLiteral("Add column for this interval to the &Details list"));
  // The same action works both ways: it adds the column when it is not shown and removes it when
  // it is. Its text names the step that comes next.
  lColumn->trigger();
  EXPECT_TRUE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(lAges, lBar));
  lColumn->Update();
  EXPECT_EQ(lColumn->text(), QStringLiteral("Remove column for this interval from the &Details list"));
  lColumn->trigger();
  EXPECT_FALSE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(lAges, lBar));

  // Clicking beside the bars gives the marked bar its colour back.
  Click(-1, 0);
  // An unmarked bar carries no colour of its own, so this is the state from before the first
  // click.
  EXPECT_EQ(Bars().at(lBar).Color, cChartNoColor);
  EXPECT_EQ(lChart->GetLastClickedIndex(), -1);
  // A presenter let go of leaves the menu's actions without its handlers.
  Click(lBar, 1);
  lMenu.hide();
  lChart->ReleaseChartControl();
  lChart->Dispose();
  // Triggering the actions now must do nothing: the number of searches stays at the one started
  // above, and neither action has a handler left.
  lShowFiles->trigger();
  lColumn->trigger();
  EXPECT_EQ(fSearch->Starts, 1);
  EXPECT_FALSE(lShowFiles->HasExecuteHandler());
  EXPECT_FALSE(lColumn->HasExecuteHandler());
  fManager->UnregisterPresenter(PresenterIDAgeOfFilesChart);
  // Already disposed above, so TearDown must not do it again.
  fChart = nullptr;
}

// Needs no scan, because the functions tested are static and take the file ages as an argument.
TEST_F(AgeOfFilesChartTest, DatesTheScanDoesNotMeasureGiveNoSearch)
{
  const Ref<IFileAges> lAges = Make<TFileAges>(true);
  EXPECT_TRUE(TAgeOfFilesBaseChartPresenter::GetExpressionForIntervalIndex(lAges, dtLastChange, 1));
  try {
    TAgeOfFilesBaseChartPresenter::GetExpressionForIntervalIndex(lAges, dtLastSave, 1);
    // Reached only when the call above did not throw.
    ADD_FAILURE() << "no error for the last-save date";
  } catch (const ERangeError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Unknown Date type 3"));
  }
  // Indexes outside the intervals name no column.
  EXPECT_FALSE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(lAges, -1));
  // GetCount() is the first index past the last interval, -1 the one before the first. Both, like
  // missing file ages, must give false and not an error.
  EXPECT_FALSE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(lAges, lAges->GetCount()));
  EXPECT_FALSE(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(nullptr, 0));
}

TEST_F(AgeOfFilesChartTest, WithoutStatisticsTheTitleSaysWhetherTheyAreOffOrNeedARescan)
{
  // Switched off before the scan, so the scanned tree has no distribution. Setting the view mode
  // afterwards publishes the change.
  fSettings->SetFileAgeStatistics(false);
  fSettings->SetViewMode(Own(vt_Allocated)); // publishes the snapshot
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  EXPECT_FALSE(lChart->GetFileAgeDistribution());
  EXPECT_EQ(ChartHostOf(lChart)->GetTitle(),
            QStringLiteral("The option to create this statistics is currently not activated."));
  EXPECT_TRUE(Bars().isEmpty());
  // Statistics are now on, but the tree is still the one scanned without them. The same missing
  // distribution must therefore lead to the other title.
  fSettings->SetFileAgeStatistics(true);
  fSettings->SetViewMode(Own(vt_Size));
  lChart->Update(fRoot->GetRootFolder(), ualFull);
  EXPECT_EQ(ChartHostOf(lChart)->GetTitle(), QStringLiteral("A rescan must be performed to gather this information."));
}

TEST_F(AgeOfFilesChartTest, AScreenReaderFindsTheBarsByTheirIntervals)
{
  ASSERT_TRUE(Scan());
  const Ref<TKRVAgeOfFilesChartPresenter> lChart = Chart();
  fPanel->show();
  // Qt keeps this interface in its own cache and owns it, so the test does not delete it.
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(ChartHostOf(lChart));
  ASSERT_TRUE(lAccessible);
  const Ref<IFileAges> lAges = lChart->GetFileAgeDistribution()->GetFileAges();
  // The chart offers one child per bar, in the order of the intervals, which lets the loop compare
  // names by index.
  ASSERT_EQ(lAccessible->childCount(), cIntervals);
  for (int i = 0; i < cIntervals; ++i)
    EXPECT_EQ(lAccessible->child(i)->text(QAccessible::Name), lAges->GetLabel(i));
  // Goes through the whole panel, so faults of the chart's surroundings are found along with those
  // of the bars.
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fPanel.get());
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
}
