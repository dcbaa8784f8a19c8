// The plain report list's items and looks:
// - Add reusing a listed caption unless duplicates are allowed, the check boxes of all
//   items, the rectangle of a column of an item;
// - the tooltip of a text that does not fit its cell;
// - the reports of a column dragged wider on the header;
// - the font that follows the inherited one, rows that let the list's background show
//   through;
// - the remembered state read when the list is first shown.
#include "gui/foundation/Qiv.UI.ListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown list of three columns (a long name, a short size, a date) under a name of its own.
std::unique_ptr<TListViewEx> ShownReportList()
{
  // The first caption is far wider than its 80 pixels while the sizes fit in 120, which the
  // tooltip test needs. The second row has no text for its third column.
  auto lList = std::make_unique<TListViewEx>();
  lList->setObjectName(QStringLiteral("items") + QUuid::createUuid().toString(QUuid::Id128));
  lList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
  lList->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("a-rather-long-file-name-for-its-column.txt"),
                                                         QStringLiteral("12 KB"), QStringLiteral("x")}));
  lList->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("b"), QStringLiteral("4 MB")}));
  lList->resize(500, 200);
  lList->header()->resizeSection(0, 80);
  lList->header()->resizeSection(1, 120);
  lList->header()->resizeSection(2, 90);
  lList->show();
  // An ASSERT would need a function returning void, so a list that never appears is reported here
  // without stopping the caller.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(lList.get()));
  return lList;
}

// Gives the items as "a- b+" in row order. An item that never got a check state counts as
// unchecked, and a blank at the end of a caption stays visible, as in "a -".
QString ListCaptions(const TListViewEx& pList)
{
  QStringList lCaptions;
  for (int i = 0; i < pList.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* lItem = pList.topLevelItem(i);
    lCaptions.append(lItem->text(0) +
                     (lItem->checkState(0) == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-")));
  }
  return lCaptions.join(QLatin1Char(' '));
}

// The event goes to the viewport, which is where a header receives its mouse input, and is handled
// before the call returns. A release names the left button as the one that changed but no longer
// lists it as held.
void SendHeaderMouse(QHeaderView* pHeader, QEvent::Type pType, int pX)
{
  const QPoint lPos(pX, pHeader->height() / 2);
  const Qt::MouseButtons lButtons = pType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent lEvent(pType, lPos, pHeader->viewport()->mapToGlobal(lPos), Qt::LeftButton, lButtons, Qt::NoModifier);
  QApplication::sendEvent(pHeader->viewport(), &lEvent);
}

} // namespace

TEST(ListViewItems, AddReusesAListedCaptionUnlessDuplicatesAreAllowed)
{
  struct TCase
  {
    const char* What;
    bool AllowDuplicates;
    const char* Captions; // added in this order, split at "|"
    bool Checked;
    const char* Expected; // "caption+" checked, "caption-" not
  };
  // Each case starts from "a- b- c+". Adding "b" and "d" checked without duplicates checks the
  // listed b and appends d, giving "a- b+ c+ d+"; with duplicates allowed the listed items stay
  // untouched. Case and trailing blanks count in the comparison, so "B" and "a " are new captions.
  const TCase cCases[] = {
      {"a listed caption is reused", false, "b|d", true, "a- b+ c+ d+"},
      {"duplicates allowed", true, "b|a", true, "a- b- c+ b+ a+"},
      {"the caption must match exactly", false, "B|a ", false, "a- b- c+ B- a -"},
      {"unchecking a listed caption", false, "c", false, "a- b- c-"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    TListViewEx lList;
    lList.setHeaderLabels({QStringLiteral("Name")});
    lList.Add(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // One item is checked beforehand, so that a change to items not named in the call would show.
    lList.topLevelItem(2)->setCheckState(0, Qt::Checked);
    lList.SetAllowDuplicates(lCase.AllowDuplicates);
    lList.Add(QString::fromLatin1(lCase.Captions).split(QLatin1Char('|')), lCase.Checked);
    EXPECT_EQ(ListCaptions(lList), QString::fromLatin1(lCase.Expected));
  }
  TListViewEx lList;
  // Both calls must give the same result, whichever of them runs first: one adds "x", the other
  // finds it. The list therefore holds a single "x" afterwards.
  EXPECT_EQ(lList.Add(QStringLiteral("x")), lList.Add(QStringLiteral("x"), true));
  lList.Add(QStringLiteral("y"));
  lList.CheckAll();
  EXPECT_EQ(ListCaptions(lList), QStringLiteral("x+ y+"));
  lList.UncheckAll();
  EXPECT_EQ(ListCaptions(lList), QStringLiteral("x- y-"));
}

TEST(ListViewItems, SubItemRectIsTheColumnOfTheRowShrunkByTheBorder)
{
  const auto lList = ShownReportList();
  // The expected rectangles are in viewport coordinates, so the view is put at its left edge
  // first.
  lList->horizontalScrollBar()->setValue(0);
  struct TCase
  {
    int Row;
    int SubItem;
    int Border;
  };
  // A border of 3 moves each side inwards by 3, making the cell 6 pixels narrower and lower. A
  // negative border such as -4 is ignored and does not enlarge it. Row 1 has no text in column 2,
  // yet its cell still has a rectangle.
  const TCase cCases[] = {{0, 0, 0}, {1, 0, 2}, {0, 1, 0}, {1, 2, 0}, {0, 2, 3}, {1, 2, -4}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << "row " << lCase.Row << " sub-item " << lCase.SubItem << " border "
                                    << lCase.Border);
    const QTreeWidgetItem* lItem = lList->topLevelItem(lCase.Row);
    // The view's own rectangle of the cell (the whole row for the caption).
    QRect lExpected = lCase.SubItem == 0 ? lList->visualItemRect(lItem)
                                         : lList->visualRect(lList->model()->index(lCase.Row, lCase.SubItem));
    if (lCase.Border > 0)
      lExpected.adjust(lCase.Border, lCase.Border, -lCase.Border, -lCase.Border);
    EXPECT_EQ(lList->GetSubItemRect(lItem, lCase.SubItem, lCase.Border), lExpected);
  }
  EXPECT_EQ(lList->GetTextWidth(QStringLiteral("Name")),
            lList->fontMetrics().horizontalAdvance(QStringLiteral("Name")));
}

TEST(ListViewItems, TooltipShowsTheTextThatDoesNotFitItsCell)
{
  const auto lList = ShownReportList();
  // This text, "4 MB", fits its column, so a tip shown there can only be the item's own.
  lList->topLevelItem(1)->setToolTip(1, QStringLiteral("its own tip"));
  const QString cNoTip = QStringLiteral("(no tip)");
  struct TCase
  {
    const char* What;
    int Row;
    int Column;
    bool ShowLongLineToolTip;
    QString Expected; // empty: no tooltip
  };
  const TCase cCases[] = {
      {"truncated", 0, 0, true, QStringLiteral("a-rather-long-file-name-for-its-column.txt")},
      {"fits", 0, 1, true, QString()},
      {"truncated, tooltips off", 0, 0, false, QString()},
      {"a tip of its own", 1, 1, true, QStringLiteral("its own tip")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    // The switch is set for each case because the cases share one list.
    lList->SetShowLongLineToolTip(lCase.ShowLongLineToolTip);
    const QPoint lPos = lList->visualRect(lList->model()->index(lCase.Row, lCase.Column)).center();
    const QPoint lGlobal = lList->viewport()->mapToGlobal(lPos);
    // A tip shown before: a cell without a tooltip leaves its text as it is.
    QToolTip::showText(lGlobal, cNoTip, lList->viewport());
    // The help event is sent directly, with no wait for the mouse to rest over the cell.
    QHelpEvent lEvent(QEvent::ToolTip, lPos, lGlobal);
    QApplication::sendEvent(lList->viewport(), &lEvent);
    // When no tip is expected, the text put up just before must still be there; this tells
    // "nothing shown" from "an empty tip shown".
    EXPECT_EQ(QToolTip::text(), lCase.Expected.isEmpty() ? cNoTip : lCase.Expected);
  }
  QToolTip::hideText();
}

TEST(ListViewItems, ColumnDraggedOnTheHeaderReportsItsResizing)
{
  const auto lList = ShownReportList();
  QStringList lReports;
  // Makes a handler that notes its kind, the column and the width, as in "resize 1 130". The three
  // handlers write to one list, so their order relative to each other is checked as well.
  auto lReporter = [&lReports](const char* pKind) {
    return [&lReports, pKind](TListViewEx*, int pColumn, int pWidth) {
      lReports.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(pKind)).arg(pColumn).arg(pWidth));
    };
  };
  lList->SetOnBeginColumnResize(lReporter("begin"));
  lList->SetOnColumnResize(lReporter("resize"));
  lList->SetOnEndColumnResize(lReporter("end"));
  // The handlers are already set at this point, so a report caused by this call would turn up in
  // the comparison below.
  lList->header()->resizeSection(2, 70); // by code: nothing reported

  QHeaderView* lHeader = lList->header();
  // The last pixel of column 1 lies on the grip of its right edge; a press further inside the
  // section would not start a resize.
  const int lDivider = lHeader->sectionViewportPosition(1) + lHeader->sectionSize(1) - 1;
  SendHeaderMouse(lHeader, QEvent::MouseButtonPress, lDivider);
  SendHeaderMouse(lHeader, QEvent::MouseMove, lDivider + 10);
  SendHeaderMouse(lHeader, QEvent::MouseMove, lDivider + 30);
  SendHeaderMouse(lHeader, QEvent::MouseButtonRelease, lDivider + 30);
  // Widths follow the distance from the point of the press: 120 + 10 = 130, then 120 + 30 = 150,
  // not 160. The release at the same place adds no further "resize", only the "end" with the final
  // width.
  EXPECT_EQ(lReports, (QStringList{QStringLiteral("begin 1 120"), QStringLiteral("resize 1 130"),
                                   QStringLiteral("resize 1 150"), QStringLiteral("end 1 150")}));
  EXPECT_EQ(lHeader->sectionSize(1), 150);
}

TEST(ListViewItems, ExplorerFontSettingsFollowTheInheritedFont)
{
  QWidget lParent;
  QFont lParentFont = lParent.font();
  lParentFont.setPointSize(lParentFont.pointSize() + 7);
  lParent.setFont(lParentFont);
  // The parent owns the list and deletes it when the test ends.
  auto* lList = new TListViewEx(&lParent);
  EXPECT_TRUE(lList->UseExplorerFontSettings());
  lList->SetUseExplorerFontSettings(false);
  EXPECT_FALSE(lList->UseExplorerFontSettings());
  // The parent's font changes a second time while the list does not follow it; only this makes a
  // kept font differ from an inherited one.
  lParentFont.setPointSize(lParentFont.pointSize() + 3);
  lParent.setFont(lParentFont);
  EXPECT_NE(lList->font().pointSize(), lParentFont.pointSize()); // its own font stays
  lList->SetUseExplorerFontSettings(true);
  EXPECT_TRUE(lList->UseExplorerFontSettings());
  // Switching back must take up the parent's present font at once, including the change made in
  // the meantime.
  EXPECT_EQ(lList->font().pointSize(), lParentFont.pointSize());
}

TEST(ListViewItems, TransparentItemsShowTheBackgroundBehindTheList)
{
  QWidget lBehind;
  QPalette lPalette = lBehind.palette();
  // An unusual colour, so that a match in the picture points to the parent's background and not to
  // a colour of the list.
  const QColor cBehind(200, 40, 160);
  lPalette.setColor(QPalette::Window, cBehind);
  lBehind.setPalette(lPalette);
  lBehind.setAutoFillBackground(true);
  lBehind.resize(400, 200);
  auto* lList = new TListViewEx(&lBehind);
  lList->setHeaderLabels({QStringLiteral("Name")});
  lList->Add(QStringList{QStringLiteral("a"), QStringLiteral("b")});
  lList->setGeometry(0, 0, 400, 200);
  lBehind.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBehind));
  // A point of the second row beside its text (the first is the current one and shows as
  // such), and one below the rows.
  const QRect lRow = lList->visualItemRect(lList->topLevelItem(1));
  // The two points cover separate painting: the background of a row, and the empty area of the
  // viewport below the rows.
  const QPoint cPoints[] = {lRow.center(), QPoint(lRow.center().x(), lRow.bottom() + 40)};
  // The last pass returns to opaque after transparent, which shows that the setting can be undone.
  for (const bool lTransparent : {false, true, false}) {
    SCOPED_TRACE(lTransparent ? "transparent" : "opaque");
    lList->SetTransparentItems(lTransparent);
    EXPECT_EQ(lList->TransparentItems(), lTransparent);
    // The picture is taken of the parent, so it holds the list drawn over the parent's background.
    const QImage lImage = lBehind.grab().toImage();
    for (const QPoint& lPoint : cPoints) {
      // The point is moved from the viewport to the parent and then scaled, since the picture is
      // in device pixels: at a ratio of 2, the point (50, 30) is the pixel (100, 60).
      const QRgb lPixel = lImage.pixel(lList->viewport()->mapTo(&lBehind, lPoint) * lImage.devicePixelRatio());
      // Comparing two truth values covers both directions: the colour must match when transparent
      // and must not when opaque.
      EXPECT_EQ(lPixel == cBehind.rgb(), lTransparent)
          << std::hex << lPixel << " at " << lPoint.x() << "," << lPoint.y();
    }
  }
}

TEST(ListViewItems, RememberedStateIsReadWhenTheListIsFirstShown)
{
  // The name outlives the first list, so that the later ones can find its stored state.
  QString lName;
  {
    const auto lList = ShownReportList();
    lName = lList->objectName();
    lList->SetAutoSaveSettings(true);
    lList->header()->resizeSection(1, 100);
    lList->SetSortDirection(TListViewSortDirection::Descending);
    lList->SetSortColumn(1);
  }
  for (const bool lAutoSave : {true, false}) {
    SCOPED_TRACE(lAutoSave ? "remembered" : "not remembered");
    TListViewEx lList;
    lList.setObjectName(lName);
    lList.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
    // A width of 60 differs from the stored 100, so the size after showing tells which of the two
    // won.
    lList.header()->resizeSection(1, 60);
    // This has to come before show(), because showing is the moment at which the stored state is
    // read.
    lList.SetAutoSaveSettings(lAutoSave);
    lList.resize(500, 200);
    lList.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
    EXPECT_EQ(lList.header()->sectionSize(1), lAutoSave ? 100 : 60);
    // Without remembering, the list stays unsorted, which the sort column reports as -1, although
    // a state is stored under its name.
    EXPECT_EQ(lList.SortColumn(), lAutoSave ? 1 : -1);
    lList.SetAutoSaveSettings(false); // leaves the stored state as it is
  }
}
