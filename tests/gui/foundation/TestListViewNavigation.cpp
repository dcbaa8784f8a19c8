// The page navigation list, offscreen: filled from a page control's pages under one
// heading, entries that select their page (and tell the dialog), hidden entries left out
// with indexes that follow the visible ones, one entry kept selected, captions stored with
// a leading blank, the fitted width, the heading's line, and names for a screen reader.
#include "core/base/Qiv.Exceptions.h"
#include "gui/foundation/Qiv.UI.ListViewNavigation.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts from a shown window with the list beside a page control of three pages, already
// filled through Loaded, and with every selection report collected in fSelections. The tests
// change MenuItems or MenuGroups, call Update, and then read the model's rows, the selected index
// and the page control's current page. Rows and entries count differently: row 0 is the heading,
// so entry 0 sits at row 1. Reselections come one event loop turn late, so tests that expect one
// run processEvents first.
class NavigationList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fWindow = std::make_unique<QWidget>();
    auto* lLayout = new QHBoxLayout(fWindow.get());
    fList = new TListViewNavigation(fWindow.get());
    fPages = new TQivPageControl(fWindow.get());
    for (const char* lName : {"General", "Scan", "Export"}) {
      auto* lPage = new QLabel(QString::fromLatin1(lName));
      // The object name, not the tab's text, is what an entry keeps to find its page: "Scan"
      // becomes "PageScan".
      lPage->setObjectName(QStringLiteral("Page") + QString::fromLatin1(lName));
      fPages->addTab(lPage, QString::fromLatin1(lName));
    }
    lLayout->addWidget(fList);
    lLayout->addWidget(fPages, 1);
    // Attached before the list is filled, so the inserts made while loading are checked too. Fatal
    // ends the whole run at the first broken model rule.
    fTester = std::make_unique<QAbstractItemModelTester>(fList->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fList->SetPageControl(fPages);
    // Set before Loaded, so reports made during loading land in fSelections as well. Captions
    // carry their leading blank: choosing the third entry records " Export+".
    fList->OnSelectMenuItem = [this](TListViewNavigation*, TNavigationItem* pItem, bool pSelected) {
      fSelections.append(pItem->Caption() + (pSelected ? QStringLiteral("+") : QStringLiteral("-")));
    };
    fList->Loaded();
    fWindow->resize(500, 300);
    fWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
  }
  void TearDown() override
  {
    // The tester goes first, while the list whose model it watches still exists.
    fTester.reset();
    // Deletes the list and the pages as children of the window; fList and fPages dangle from here
    // on.
    fWindow.reset();
  }

  // The texts of the rows, headings in brackets.
  QStringList RowTexts() const
  {
    QStringList lTexts;
    for (const TNavigationListModel::TRow& lRow : fList->Model()->Rows())
      lTexts.append(lRow.Heading ? QStringLiteral("[") + lRow.Text + QStringLiteral("]") : lRow.Text);
    return lTexts;
  }
  // Takes an index among the visible entries and lets the model turn it into a row, since headings
  // take rows too: entry 2 is row 3 here. The rectangle is in viewport coordinates, so clicks must
  // go to the viewport.
  QRect RectOfEntry(int pVisibleItem) const
  {
    return fList->visualRect(fList->Model()->index(fList->Model()->RowOfItem(pVisibleItem)));
  }

  std::unique_ptr<QWidget> fWindow;
  TListViewNavigation* fList = nullptr;
  TQivPageControl* fPages = nullptr;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  QStringList fSelections;
};

TEST_F(NavigationList, ThreePagesGiveThreeEntriesUnderOneHeadingWithoutCaption)
{
  EXPECT_EQ(RowTexts(), QStringList({QStringLiteral("[]"), QStringLiteral(" General"), QStringLiteral(" Scan"),
                                     QStringLiteral(" Export")}));
  ASSERT_EQ(fList->MenuItems().size(), 3);
  EXPECT_EQ(fList->MenuItems().at(1).FocusControlName(), QStringLiteral("PageScan"));
  EXPECT_EQ(fList->MenuItems()[1].FocusControl(fPages), fPages->widget(1));
  EXPECT_EQ(fList->MenuGroups().size(), 1);
  // Loading again adds no entry for a page that has one.
  fList->Loaded();
  EXPECT_EQ(fList->MenuItems().size(), 3);
  EXPECT_EQ(fList->MenuGroups().size(), 1);
}

TEST_F(NavigationList, ClickingAnEntrySelectsItsPageAndTellsTheDialog)
{
  QTest::mouseClick(fList->viewport(), Qt::LeftButton, {}, RectOfEntry(2).center());
  EXPECT_EQ(fList->SelectedItemIndex(), 2);
  EXPECT_EQ(fPages->currentIndex(), 2);
  ASSERT_FALSE(fSelections.isEmpty());
  // Only the last report counts here; loading or leaving another entry may have added earlier
  // ones.
  EXPECT_EQ(fSelections.last(), QStringLiteral(" Export+"));
  // A heading cannot be selected: the entry of the active page comes back.
  QTest::mouseClick(fList->viewport(), Qt::LeftButton, {}, fList->visualRect(fList->Model()->index(0)).center());
  QCoreApplication::processEvents(); // the reselection runs on the next turn of the loop
  EXPECT_EQ(fList->SelectedItemIndex(), 2);
  EXPECT_FALSE(fList->selectionModel()->isSelected(fList->Model()->index(0)));
}

TEST_F(NavigationList, HiddenEntriesAreLeftOutAndIndexesFollowTheVisibleOnes)
{
  fList->MenuItems()[1].Visible = false;
  fList->Update();
  EXPECT_EQ(RowTexts(), QStringList({QStringLiteral("[]"), QStringLiteral(" General"), QStringLiteral(" Export")}));
  // With "Scan" hidden, visible index 0 is General and 1 is Export, so 2 is past the end and gives
  // null.
  EXPECT_EQ(fList->MenuItems().GetVisibleItem(1)->Caption(), QStringLiteral(" Export"));
  EXPECT_EQ(fList->MenuItems().GetVisibleItem(2), nullptr);
  // The setter counts all items, the getter only the visible ones: 2 goes in, 1 comes out, and the
  // page is still 2.
  fList->SetSelectedItemIndex(2);
  EXPECT_EQ(fList->SelectedItemIndex(), 1) << "the third item is the second visible entry";
  EXPECT_EQ(fPages->currentIndex(), 2);
  // Caught by hand rather than with EXPECT_THROW, because the message is compared as well.
  try {
    fList->SetSelectedItemIndex(3);
    ADD_FAILURE() << "an index beyond the items is refused";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("Not a valid item index. Ensure the specified item exists and is visible."));
  }
  EXPECT_EQ(fList->SelectedItemIndex(), 1) << "a refused index changes nothing";
}

TEST_F(NavigationList, AChangeKeepsTheSelectionByIndexAndADeselectionReselectsTheActivePage)
{
  // Entry 1 rather than 0, so that a selection reset to the first entry by Update would be
  // noticed.
  fList->SetSelectedItemIndex(1);
  fList->MenuGroups()[0].Caption = QStringLiteral("Options");
  fList->Update();
  EXPECT_EQ(RowTexts().first(), QStringLiteral("[Options]"));
  EXPECT_EQ(fList->SelectedItemIndex(), 1);
  fList->selectionModel()->clearSelection();
  // Right after clearing there is no selection, reported as -1; the active page's entry returns
  // only when events run.
  EXPECT_EQ(fList->SelectedItemIndex(), -1);
  QCoreApplication::processEvents(); // the reselection runs on the next turn of the loop
  EXPECT_EQ(fList->SelectedItemIndex(), 1);
  EXPECT_EQ(fPages->currentIndex(), 1);
}

TEST_F(NavigationList, CaptionsAreStoredWithOneLeadingBlank)
{
  // Blanks at both ends are dropped before the single one is put in front, and an empty caption
  // still becomes one blank.
  const std::pair<const char*, const char*> lCases[] = {
      {"General", " General"}, {"  Spaced out  ", " Spaced out"}, {"", " "}};
  for (const auto& [lGiven, lStored] : lCases) {
    TNavigationItem lItem;
    lItem.SetCaption(QString::fromLatin1(lGiven));
    EXPECT_EQ(lItem.Caption(), QString::fromLatin1(lStored));
  }
}

TEST_F(NavigationList, TheFittedWidthFollowsTheLongestCaption)
{
  fList->SetAutoWidth(true);
  fList->Update();
  const int lNarrow = fList->width();
  const QFontMetrics lMetrics(fList->font());
  EXPECT_GT(lNarrow, lMetrics.horizontalAdvance(QStringLiteral(" Export")) +
                         fList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fList));
  fList->MenuItems()[2].SetCaption(QStringLiteral("Export and reports"));
  fList->Update();
  // Everything but the text is the same in both widths and cancels out. What remains is the new
  // longest caption less the old one, which was " General".
  EXPECT_EQ(fList->width() - lNarrow, lMetrics.horizontalAdvance(QStringLiteral(" Export and reports")) -
                                          lMetrics.horizontalAdvance(QStringLiteral(" General")));
}

TEST_F(NavigationList, AHeadingIsDrawnWithALineToTheRightEdge)
{
  fList->MenuGroups()[0].Caption = QStringLiteral("Options");
  fList->Update();
  const QRect lHeading = fList->visualRect(fList->Model()->index(0));
  const QImage lPicture = fList->viewport()->grab().toImage();
  // The background is sampled near the heading's top right corner, then a column 12 pixels in from
  // the right is scanned downwards. A pixel that differs from the background belongs to the line.
  const QColor lBase = lPicture.pixelColor(lHeading.right() - 2, lHeading.top() + 1);
  int lLinePixels = 0;
  for (int lY = lHeading.top(); lY <= lHeading.bottom(); ++lY)
    if (lPicture.pixelColor(lHeading.right() - 12, lY) != lBase)
      ++lLinePixels;
  EXPECT_GE(lLinePixels, 1) << "the line crosses the heading's right part";
}

TEST_F(NavigationList, TheListAndItsEntriesHaveNames)
{
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fList);
  EXPECT_GE(lWalk.Interactive, 1);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  // Row 1 is the first entry. Its stored " General" is read out without the layout blank.
  EXPECT_EQ(fList->Model()->index(1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("General"));
}

} // namespace
