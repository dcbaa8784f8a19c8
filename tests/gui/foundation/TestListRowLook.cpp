// How a list presenter's view draws its rows beyond the view model's styles: odd rows
// tinted with row colours on (right of the last column and below the last row too), group
// rows bold on the group background with a line along their top, a compressed item in the
// compression colour unless the view model colours it, and a disabled unchecked row faded;
// a selected row keeps the selection's text colour; every text colour stands out from its
// row by 4.5:1. In the light and the dark palette. The sample windows of the grouped list and
// of the report list pass the accessibility walk, and a grouped list is read through its tree
// form.
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "expressions/Qiv.Expressions.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListRowLook.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/ListSample.h"
#include "tests/gui/foundation/ListViewTestSupport.h"
#include "tests/support/InkContrast.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

constexpr TColor cTestCompressedColor = 0x000000C0;

// A file with the compressed attribute.
class TCompressedListItem : public ListTest::TListItem
{
public:
  using TListItem::TListItem;
  TAttributes GetAttributes() override { return FILE_ATTRIBUTE_COMPRESSED; }
};

// The delegate's cell options as it paints them.
class TOpenCellDelegate : public TListCellDelegate
{
public:
  using TListCellDelegate::TListCellDelegate;
  QStyleOptionViewItem OptionOf(const QWidget* pView, const QModelIndex& pIndex, bool pSelected) const
  {
    QStyleOptionViewItem lOption;
    lOption.initFrom(pView);
    if (pSelected)
      lOption.state |= QStyle::State_Selected;
    initStyleOption(&lOption, pIndex);
    return lOption;
  }
};

// The settings snapshot with the test's colours; the former one comes back.
class TRowLookSettings
{
public:
  explicit TRowLookSettings(bool pColorForCompressed = true)
      : fFormer(TModelSettings::Current())
  {
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->ColorForCompressed = pColorForCompressed;
    lSettings->ColorFullCompressed = cTestCompressedColor;
    TModelSettings::SetCurrent(lSettings);
  }
  ~TRowLookSettings() { TModelSettings::SetCurrent(fFormer); }

private:
  std::shared_ptr<const TModelSettings> fFormer;
};

// The application's palette and system colours are those of a scheme, as the program
// applies them; the former ones come back.
class TAppliedPalette
{
public:
  explicit TAppliedPalette(const QPalette& pPalette)
      : fFormer(QApplication::palette())
  {
    QApplication::setPalette(pPalette);
    InstallPaletteSystemColors(pPalette);
  }
  ~TAppliedPalette()
  {
    QApplication::setPalette(fFormer);
    SetSystemColorResolver(nullptr);
  }

private:
  QPalette fFormer;
};

// A list of pRows rows shown in a view of pPalette, the model tester attached.
struct TLookList : TNamedListFixture
{
  explicit TLookList(int pRows)
  {
    for (int i = 0; i < pRows; ++i)
      Items.append(Add(QString(QChar(u'a' + i)), 10 * (i + 1)));
  }
  void ShowView(const QPalette& pPalette)
  {
    Show();
    View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
    Tester = std::make_unique<QAbstractItemModelTester>(View->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    View->setPalette(pPalette);
    View->resize(500, 300);
    for (int i = 0; i < View->header()->count(); ++i)
      View->header()->resizeSection(i, 80);
  }
  // The form that shows the rows: the table, or the tree form once rows have members.
  QAbstractItemView* Shown() const
  {
    if (QAbstractItemView* lTreeForm = View->TreeForm())
      return lTreeForm;
    return View.get();
  }
  QImage Grab() const { return Shown()->viewport()->grab().toImage(); }

  QList<Ref<TListItem>> Items;
  std::unique_ptr<TListPresenterView> View;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

struct TPaletteCase
{
  const char* Name;
  TColorScheme Scheme;
};
const TPaletteCase cPalettes[] = {{"light", TColorScheme::Light}, {"dark", TColorScheme::Dark}};

} // namespace

TEST(ListRowLook, OddRowsAreTintedAlsoRightOfTheColumnsAndBelowTheLastRow)
{
  for (const TPaletteCase& lCase : cPalettes) {
    SCOPED_TRACE(lCase.Name);
    const QPalette lPalette = TUIAppearance::Palette(lCase.Scheme);
    const QColor lBase = lPalette.color(QPalette::Base);
    const QColor lOdd = ListRowColor(1, lPalette);
    ASSERT_NE(lOdd.rgb(), lBase.rgb()) << "odd rows are tinted";
    EXPECT_EQ(ListRowColor(3, lPalette), lOdd);
    EXPECT_EQ(ListRowColor(2, lPalette), lBase);

    TLookList lList(3);
    lList.Presenter->SetEnableRowColors(true);
    lList.ShowView(lPalette);
    const QImage lImage = lList.Grab();
    const int lRowHeight = lList.View->visualRect(lList.View->model()->index(0, 0)).height();
    ASSERT_GT(lRowHeight, 0);
    const int lCellX = 70;   // inside the first column, right of the short name
    const int lRightX = 450; // right of the last column (4 x 80)
    auto lPixel = [&](int pX, int pRow) { return lImage.pixelColor(pX, pRow * lRowHeight + lRowHeight / 2).rgb(); };
    for (int lRow = 0; lRow < 3; ++lRow) {
      const QColor lExpected = lRow % 2 ? lOdd : lBase;
      EXPECT_EQ(lPixel(lCellX, lRow), lExpected.rgb()) << "cell of row " << lRow;
      EXPECT_EQ(lPixel(lRightX, lRow), lExpected.rgb()) << "right of the columns, row " << lRow;
    }
    // Below the last row the stripes go on across the whole width.
    EXPECT_EQ(lPixel(lCellX, 3), lOdd.rgb());
    EXPECT_EQ(lPixel(lCellX, 4), lBase.rgb());
    EXPECT_EQ(lPixel(lRightX, 5), lOdd.rgb());

    // Without row colours every row and the space below are the list's colour.
    lList.Presenter->SetEnableRowColors(false);
    const QImage lPlain = lList.Grab();
    EXPECT_EQ(lPlain.pixelColor(lCellX, lRowHeight + lRowHeight / 2).rgb(), lBase.rgb());
    EXPECT_EQ(lPlain.pixelColor(lRightX, 5 * lRowHeight + lRowHeight / 2).rgb(), lBase.rgb());
  }
}

// The rows of text in pCell of pImage that hold ink: pixels far from the cell's colour at
// its left edge. Invalid when the cell is blank.
QRect InkRows(const QImage& pImage, const QRect& pCell)
{
  const QRect lCell = pCell.intersected(pImage.rect());
  const QColor lBack = pImage.pixelColor(lCell.left(), lCell.center().y());
  int lTop = -1;
  int lBottom = -1;
  for (int y = lCell.top(); y <= lCell.bottom(); ++y)
    for (int x = lCell.left(); x <= lCell.right(); ++x) {
      const QColor lColor = pImage.pixelColor(x, y);
      if (std::abs(lColor.lightness() - lBack.lightness()) > 90) {
        lTop = lTop < 0 ? y : lTop;
        lBottom = y;
        break;
      }
    }
  return lTop < 0 ? QRect() : QRect(lCell.left(), lTop, lCell.width(), lBottom - lTop + 1);
}

TEST(ListRowLook, TheFirstRowShowsWholeBelowTheHeaderAndItsTextCentred)
{
  TLookList lList(3);
  lList.ShowView(TUIAppearance::Palette(TColorScheme::Light));
  TListPresenterView& lView = *lList.View;
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  const int lName = lList.ColumnOf(vt_Name);
  const int lSize = lList.ColumnOf(vt_Size);
  ASSERT_GE(lName, 0);
  ASSERT_GE(lSize, 0);

  // Rows as tall as the touch setting makes them (the header with them), and a header
  // whose font grows after the list was first laid out.
  struct TCase
  {
    const char* Name;
    std::function<void()> Change;
  };
  const int lTall = 3 * lView.fontMetrics().height();
  const TCase lCases[] = {
      {"as shown", [] {}},
      {"tall rows",
       [&] {
         lView.CellDelegate()->SetRowHeight(lTall);
         lView.header()->setMinimumHeight(lTall + 1);
         // A font change lays the rows out again at the delegate's height.
         QFont lFont = lView.font();
         lFont.setPointSizeF(lFont.pointSizeF() + 0.5);
         lView.setFont(lFont);
       }},
      {"larger header font",
       [&] {
         QFont lFont = lView.header()->font();
         lFont.setPointSizeF(lFont.pointSizeF() * 3);
         lView.header()->setFont(lFont);
       }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lCase.Change();
    QApplication::sendPostedEvents();
    lView.viewport()->repaint();
    EXPECT_FALSE(lView.verticalScrollBar()->isVisible());
    EXPECT_GE(lView.viewport()->geometry().top(), lView.header()->geometry().bottom() + 1);
    const QRect lFirst = lView.visualRect(lView.model()->index(0, lName));
    EXPECT_GE(lFirst.top(), 0);
    // The text of either alignment sits in the middle of its row, as the header's caption
    // does, not at the top where the row meets the header.
    const QImage lImage = lList.Grab();
    for (const int lColumn : {lName, lSize}) {
      const QRect lCell = lView.visualRect(lView.model()->index(0, lColumn));
      const QRect lInk = InkRows(lImage, lCell);
      ASSERT_TRUE(lInk.isValid()) << "column " << lColumn;
      EXPECT_LE(std::abs(lInk.center().y() - lCell.center().y()), std::max(2, lCell.height() / 6))
          << "column " << lColumn << ": text rows " << lInk.top() << "-" << lInk.bottom() << " in the row "
          << lCell.top() << "-" << lCell.bottom();
    }
  }
}

TEST(ListRowLook, FirstLevelParentRowsAreGroupRows)
{
  const TRowLookSettings lSettings;
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  TLookList lList(3);
  lList.Presenter->SetHighlightFirstLevelNodes(true);
  lList.ShowView(lPalette);
  TListTree* lTree = lList.Presenter->GetView();
  // Row 1 gets a member: it is a group row; its member and the other rows are not.
  const PVirtualNode lGroup = lList.NodeOf(lList.Items.at(1));
  const PVirtualNode lMember = lTree->AddChild(lGroup, Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("m"), 1)));
  lTree->SetExpanded(lGroup, true);
  ASSERT_NE(lList.View->TreeForm(), nullptr);
  lList.View->TreeForm()->expandAll();
  TOpenCellDelegate lDelegate;
  const TListTreeModel* lModel = lList.View->ListModel();
  const QModelIndex lGroupIndex = lModel->IndexOf(lGroup);
  struct TRowCase
  {
    const char* Name;
    QModelIndex Index;
    bool Group;
  };
  const TRowCase cRows[] = {{"leaf at the top level", lModel->IndexOf(lList.NodeOf(lList.Items.at(0))), false},
                            {"parent at the top level", lGroupIndex, true},
                            {"member of the group", lModel->IndexOf(lMember), false}};
  for (const TRowCase& lRow : cRows) {
    SCOPED_TRACE(lRow.Name);
    ASSERT_TRUE(lRow.Index.isValid());
    const QStyleOptionViewItem lOption = lDelegate.OptionOf(lList.View.get(), lRow.Index, false);
    EXPECT_EQ(lOption.font.bold(), lRow.Group);
    EXPECT_EQ(lOption.backgroundBrush.color() == ListGroupRowColor(lPalette), lRow.Group);
  }
  // On screen: the group background, and the line along the row's top.
  const QRect lRect = lList.Shown()->visualRect(lGroupIndex);
  const QImage lImage = lList.Grab();
  EXPECT_EQ(lImage.pixelColor(70, lRect.center().y()).rgb(), ListGroupRowColor(lPalette).rgb());
  EXPECT_EQ(lImage.pixelColor(70, lRect.top()).rgb(), lPalette.color(QPalette::Shadow).rgb());

  // A list that does not highlight first-level nodes draws the same row plainly.
  // With row colours, a member's indentation takes its row's colour too.
  const PVirtualNode lSecondMember =
      lTree->AddChild(lGroup, Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("n"), 1)));
  lList.Presenter->SetEnableRowColors(true);
  const QRect lMemberRect = lList.Shown()->visualRect(lModel->IndexOf(lSecondMember));
  ASSERT_GT(lMemberRect.left(), 2);
  EXPECT_EQ(lList.Grab().pixelColor(1, lMemberRect.center().y()).rgb(), ListRowColor(1, lPalette).rgb());

  lList.Presenter->SetHighlightFirstLevelNodes(false);
  const QStyleOptionViewItem lPlain = lDelegate.OptionOf(lList.View.get(), lGroupIndex, false);
  EXPECT_FALSE(lPlain.font.bold());
  EXPECT_NE(lPlain.backgroundBrush.color(), ListGroupRowColor(lPalette));
}

TEST(ListRowLook, CompressedAndDisabledRowsChangeTheTextColour)
{
  for (const TPaletteCase& lPaletteCase : cPalettes) {
    SCOPED_TRACE(lPaletteCase.Name);
    const QPalette lPalette = TUIAppearance::Palette(lPaletteCase.Scheme);
    const TAppliedPalette lApplied(lPalette);
    const QColor lText = lPalette.color(QPalette::Text);
    // Each channel of a disabled row's colour moves 178 away from its darkness.
    auto lFaded = [](const QColor& pColor) {
      const bool lDark = pColor.lightness() < 128;
      auto lMove = [lDark](int pChannel) { return std::clamp(pChannel + (lDark ? 178 : -178), 0, 255); };
      return QColor(lMove(pColor.red()), lMove(pColor.green()), lMove(pColor.blue()));
    };
    struct TCase
    {
      const char* Name;
      bool Compressed;
      bool ColorForCompressed;
      bool StyledByViewModel; // the view model gives a colour of its own
      bool Disabled;
      bool Selected;
      QColor Expected; // the colour wanted, drawn as ReadableTextColor makes it on the row
    };
    const QColor lCompressed = ToQColor(cTestCompressedColor);
    const TCase cCases[] = {
        {"plain", false, true, false, false, false, lText},
        {"compressed", true, true, false, false, false, lCompressed},
        {"compressed, colouring off", true, false, false, false, false, lText},
        {"compressed, styled by the view model", true, true, true, false, false, ToQColor(cLargeRowColor)},
        {"disabled", false, true, false, true, false, lFaded(lText)},
        {"disabled and compressed", true, true, false, true, false, lFaded(lCompressed)},
        {"disabled and selected", false, true, false, true, true, lText},
    };
    for (const TCase& lCase : cCases) {
      SCOPED_TRACE(lCase.Name);
      const TRowLookSettings lSettings(lCase.ColorForCompressed);
      TNamedListFixture lList;
      const Ref<ListTest::TListItem> lItem =
          lCase.Compressed ? Ref<ListTest::TListItem>(Make<TCompressedListItem>(lList.Root.get(), QStringLiteral("x"),
                                                                                lCase.StyledByViewModel ? 5000 : 5))
                           : lList.Add(QStringLiteral("x"), lCase.StyledByViewModel ? 5000 : 5);
      lItem->SetText(Own(vt_Title), QStringLiteral("x"));
      if (lCase.Compressed)
        lList.List->Add(Ref<IHierarchicalObject>(lItem));
      lList.Presenter->Dispose();
      lList.ViewModel = Make<TStyledViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList.List));
      lList.Presenter = Make<ListTest::TCountingListPresenter>(
          nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lList.ViewModel), ListTest::NewPresenterID(),
          nullptr);
      lList.Show();
      TListPresenterView lView(Ref<IListPresenterCells>(lList.Presenter));
      lView.setPalette(lPalette);
      if (lCase.Disabled)
        lList.Presenter->GetView()->SetCheckState(lList.NodeOf(lItem), csUncheckedDisabled);
      TOpenCellDelegate lDelegate;
      const QStyleOptionViewItem lOption = lDelegate.OptionOf(&lView, lView.model()->index(0, 0), lCase.Selected);
      const QColor lWanted =
          lCase.Selected ? lCase.Expected : ReadableTextColor(lPalette.color(QPalette::Base), lCase.Expected, lPalette);
      EXPECT_EQ(lOption.palette.color(QPalette::Text).rgb(), lWanted.rgb());
      if (lCase.Disabled && !lCase.Selected) {
        EXPECT_NE(lOption.palette.color(QPalette::Text).rgb(), lText.rgb()) << "still faded";
      }
      if (lCase.Selected) {
        EXPECT_EQ(lOption.palette.color(QPalette::HighlightedText), lPalette.color(QPalette::HighlightedText));
      }
    }
  }
}

namespace {

// The colours the program draws rows of its lists in: a text colour, and the background the
// view model gives with it (clWindow: none of its own).
struct TRowColour
{
  const char* Name;
  TColor Text;
  TColor Background;
};
const TRowColour cRowColours[] = {
    {"fully compressed", TModelSettings().ColorFullCompressed, clWindow},
    {"partly compressed", TModelSettings().ColorPartialCompressed, clWindow},
    {"fully compressed, dark mode", 0x00FFDD99, clWindow},
    {"partly compressed, dark mode", 0x00FFBB99, clWindow},
    {"long paths", ColorLongPaths, clWindow},
    {"size increase", ColorSizeIncrease, clWindow},
    {"size increase, dark mode", ColorSizeIncreaseDark, clWindow},
    {"size decrease", ColorSizeDecrease, clWindow},
    {"large row", cLargeRowColor, clWindow},
    {"text on the light group colour", clWindowText, 0x00D1C2AB},
    {"text on the dark group colour", clWindowText, 0x00695D4C},
};

// Row i of the size i takes cRowColours[i]; a larger size no colour.
class TColouredRowsViewModel : public ListTest::TValueViewModel
{
public:
  using TValueViewModel::TValueViewModel;
  void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId&, const Ref<IHierarchicalElement>&,
                        TCustomStyleSettings& pStyles) override
  {
    const int64_t lIndex = pObject->GetPlainValue(Own(vt_Size));
    if (lIndex < 0 || lIndex >= int64_t(std::size(cRowColours)))
      return;
    pStyles.FontColor = cRowColours[lIndex].Text;
    pStyles.BackGroundColor = cRowColours[lIndex].Background;
  }
};

} // namespace

// Every text colour a list row is drawn in, whatever chose it (the view model, the
// compression colour, a group row, a disabled row, row colours), stands out from what it is
// drawn on by at least 4.5:1 (WCAG's contrast of relative luminances), in the light and the
// dark palette, with the compression colours of either mode.
TEST(ListRowLook, EveryTextColourStandsOutFromItsBackground)
{
  for (const TPaletteCase& lPaletteCase : cPalettes) {
    SCOPED_TRACE(lPaletteCase.Name);
    const QPalette lPalette = TUIAppearance::Palette(lPaletteCase.Scheme);
    const TAppliedPalette lApplied(lPalette);
    for (const TColor lCompressed : {cRowColours[0].Text, cRowColours[2].Text}) {
      SCOPED_TRACE(testing::Message() << "compression colour " << std::hex << lCompressed);
      const TRowLookSettings lSettings;
      auto lWithCompression = std::make_shared<TModelSettings>(*TModelSettings::Current());
      lWithCompression->ColorFullCompressed = lCompressed;
      TModelSettings::SetCurrent(lWithCompression);

      TNamedListFixture lList;
      lList.Presenter->Dispose();
      lList.ViewModel = Make<TColouredRowsViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList.List));
      lList.Presenter = Make<ListTest::TCountingListPresenter>(
          nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lList.ViewModel), ListTest::NewPresenterID(),
          nullptr);
      QList<Ref<ListTest::TListItem>> lItems;
      for (int i = 0; i < int(std::size(cRowColours)); ++i)
        lItems.append(lList.Add(QString::fromLatin1(cRowColours[i].Name), i));
      const auto lPlainCompressed = Make<TCompressedListItem>(lList.Root.get(), QStringLiteral("sparse"), 1000);
      lPlainCompressed->SetText(Own(vt_Title), QStringLiteral("sparse"));
      lList.List->Add(Ref<IHierarchicalObject>(lPlainCompressed));
      const Ref<ListTest::TListItem> lPlain = lList.Add(QStringLiteral("plain"), 1001);
      lList.Presenter->SetHighlightFirstLevelNodes(true);
      lList.Presenter->SetEnableRowColors(true);
      lList.Show();
      TListTree* lTree = lList.Presenter->GetView();
      // Group rows: the plain row, the compressed one and a coloured one get members of
      // every kind; one member is disabled.
      for (const Ref<ListTest::TListItem>& lGroupItem :
           {lPlain, Ref<ListTest::TListItem>(lPlainCompressed), lItems.at(0)}) {
        const PVirtualNode lGroup = lList.NodeOf(lGroupItem);
        ASSERT_NE(lGroup, nullptr);
        for (int i = 0; i < int(std::size(cRowColours)); ++i)
          lTree->AddChild(lGroup, Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("member"), i)));
        lTree->AddChild(lGroup, Ref<IMetaDataFormatter>(
                                    Make<TCompressedListItem>(lList.Root.get(), QStringLiteral("member"), 1000)));
        lTree->SetExpanded(lGroup, true);
      }
      lTree->SetCheckState(lList.NodeOf(lItems.at(1)), csUncheckedDisabled);
      TListPresenterView lView(Ref<IListPresenterCells>(lList.Presenter));
      const QAbstractItemModelTester lTester(lView.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
      lView.setPalette(lPalette);
      const QAbstractItemModel* lModel = lView.model();
      TOpenCellDelegate lDelegate;
      int lPairs = 0;
      int lGroupCells = 0;
      const auto lCheckRows = [&](const QModelIndex& pParent, const auto& pSelf) -> void {
        for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow)
          for (int lColumn = 0; lColumn < lModel->columnCount(pParent); ++lColumn) {
            const QModelIndex lIndex = lModel->index(lRow, lColumn, pParent);
            const QStyleOptionViewItem lOption = lDelegate.OptionOf(&lView, lIndex, false);
            const QColor lBackground = lOption.backgroundBrush.style() == Qt::SolidPattern
                                           ? lOption.backgroundBrush.color()
                                           : lOption.palette.color(QPalette::Base);
            const QColor lText = lOption.palette.color(QPalette::Text);
            const double lRatio = TColorHelper::ContrastRatio(FromQColor(lText), FromQColor(lBackground));
            EXPECT_GE(lRatio, TColorHelper::cMinTextContrast)
                << lIndex.siblingAtColumn(0).data().toString().toStdString() << " (row " << lRow << ", column "
                << lColumn << "): " << lText.name().toStdString() << " on " << lBackground.name().toStdString();
            ++lPairs;
            lGroupCells += lOption.font.bold() ? 1 : 0;
            if (lColumn == 0)
              pSelf(lIndex, pSelf);
          }
      };
      lCheckRows(QModelIndex(), lCheckRows);
      EXPECT_GT(lPairs, int(3 * std::size(cRowColours)));
      EXPECT_GT(lGroupCells, 0) << "the group rows were among them";
    }
  }
}

// The matches of the view's highlight expression get boxes behind the name's text; a row
// without a match is drawn as before, and so is every row once highlighting is off.
TEST(ListRowLook, MatchesOfTheFilterExpressionGetBoxesBehindTheName)
{
  TNamedListFixture lList;
  lList.Add(QStringLiteral("zzabc"), 10);
  lList.Add(QStringLiteral("zzzzz"), 20);
  lList.Show();
  TListPresenterView lView{Ref<IListPresenterCells>(lList.Presenter)};
  QAbstractItemModelTester lTester(lView.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lView.setPalette(TUIAppearance::Palette(TColorScheme::Light));
  lView.resize(500, 300);
  for (int i = 0; i < lView.header()->count(); ++i)
    lView.header()->resizeSection(i, 120);
  const int lNameColumn = lList.ColumnOf(vt_Name);
  ASSERT_GE(lNameColumn, 0);
  const Ref<IHighLightable> lHighlightable = Supports<IHighLightable>(static_cast<IInterface*>(&lView));
  ASSERT_TRUE(lHighlightable);
  EXPECT_EQ(lHighlightable->GetHighlighting(), hlDefault);
  lView.SetHighlightExpression(Make<TStringExpression>(
      TStringExpressionParameters::Create(QStringLiteral("abc"), TStringOperator::Contains,
                                          lList.Presenter->GetColumnId(lNameColumn), false, false, false)));
  auto lCell = [&](int pRow) { return lView.visualRect(lView.model()->index(pRow, lNameColumn)); };
  const QImage lMarked = lView.viewport()->grab().toImage();
  EXPECT_GT(MatchBoxPixels(lMarked, lCell(0)), 0) << "the run of abc";
  EXPECT_EQ(MatchBoxPixels(lMarked, lCell(1)), 0) << "no match";

  lHighlightable->SetHighlighting(hlNone);
  EXPECT_EQ(lHighlightable->GetHighlighting(), hlNone);
  EXPECT_EQ(MatchBoxPixels(lView.viewport()->grab().toImage(), lCell(0)), 0) << "highlighting off";
}

TEST(ListRowLook, TheSampleWindowsPassTheAccessibilityWalk)
{
  struct TWindowCase
  {
    const char* Name;
    std::unique_ptr<QDialog> (*Make)();
  };
  const TWindowCase cWindows[] = {{"list-groups", &SampleGroupedListWindow}, {"report-list", &SampleReportListWindow}};
  for (const TWindowCase& lCase : cWindows) {
    SCOPED_TRACE(lCase.Name);
    const std::unique_ptr<QDialog> lWindow = lCase.Make();
    lWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lWindow.get()));
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow.get());
    EXPECT_GT(lWalk.Interactive, 0);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  }
  // The column menu names each column.
  const std::unique_ptr<QDialog> lReport = SampleReportListWindow();
  auto* lMenu = qobject_cast<QMenu*>(OpenSampleColumnMenu(lReport.get()));
  ASSERT_NE(lMenu, nullptr);
  QStringList lEntries;
  for (const QAction* lAction : lMenu->actions())
    lEntries.append(lAction->text());
  EXPECT_EQ(lEntries, (QStringList{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                                   QStringLiteral("Last change")}));
  lMenu->close();
}

// Assistive programs read a plain list as a table; once its rows have members, the tree form
// that shows them is the list's one child, with its rows, and passes the walk.
TEST(ListRowLook, AGroupedListIsReadThroughItsTreeForm)
{
  TLookList lList(3);
  lList.Presenter->SetHighlightFirstLevelNodes(true);
  lList.ShowView(TUIAppearance::Palette(TColorScheme::Light));
  lList.View->setAccessibleName(QStringLiteral("Extensions"));
  lList.View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  ASSERT_EQ(lList.View->TreeForm(), nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(lList.View.get())->role(), QAccessible::Table);
  TListTree* lTree = lList.Presenter->GetView();
  const PVirtualNode lGroup = lList.NodeOf(lList.Items.at(1));
  lTree->AddChild(lGroup, Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("m"), 1)));
  lTree->SetExpanded(lGroup, true);
  ASSERT_NE(lList.View->TreeForm(), nullptr);
  QAccessibleInterface* lGrouped = QAccessible::queryAccessibleInterface(lList.View.get());
  ASSERT_NE(lGrouped, nullptr);
  EXPECT_EQ(lGrouped->role(), QAccessible::Grouping);
  EXPECT_EQ(lGrouped->text(QAccessible::Name), QStringLiteral("Extensions"));
  ASSERT_EQ(lGrouped->childCount(), 1);
  QAccessibleInterface* lForm = lGrouped->child(0);
  ASSERT_NE(lForm, nullptr);
  EXPECT_EQ(lForm->object(), lList.View->TreeForm());
  EXPECT_EQ(lForm->role(), QAccessible::Tree);
  EXPECT_EQ(lGrouped->indexOfChild(lForm), 0);
  EXPECT_GT(lForm->childCount(), 0);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lList.View.get());
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
}

// The Details list's share bars ("% of Parent") draw their text over the bar in both
// shipped styles, in the pen and on the brush the cell delegate gives them (the palette's
// text and base): every pixel the text changes reads by 4.5:1 at least on the same pixel of
// the bar drawn without text, over the background, the fill and the fill's edge. The font
// is unsmoothed, so that each such pixel holds the text's colour.
TEST(ListRowLook, ShareBarTextsReadOnTheBarInBothStyles)
{
  const double cFractions[] = {0.0, 0.1, 0.35, 0.5, 0.8, 1.0};
  const QString cTexts[] = {QStringLiteral("45.3 %"), QStringLiteral("100.0 %"), QStringLiteral("0 %")};
  QFont lFont(QStringLiteral("DejaVu Sans"));
  lFont.setPixelSize(12);
  lFont.setStyleStrategy(QFont::NoAntialias);
  const QRect lBar(0, 0, 96, 18);
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    const auto lDraw = [&](double pFraction, const QString& pText) {
      QImage lImage(lBar.size(), QImage::Format_RGB32);
      lImage.fill(lPalette.color(QPalette::Base));
      QPainter lPainter(&lImage);
      lPainter.setBrush(lPalette.color(QPalette::Base));
      lPainter.setPen(lPalette.color(QPalette::Text));
      lPainter.setFont(lFont);
      DrawPercentBar(lPainter, lBar, pFraction, pText);
      return lImage;
    };
    for (const double lFraction : cFractions) {
      const QImage lWithout = lDraw(lFraction, QString());
      for (const QString& lText : cTexts) {
        SCOPED_TRACE(testing::Message() << (lScheme == TColorScheme::Dark ? "dark" : "light") << ", share " << lFraction
                                        << ", \"" << lText.toStdString() << '"');
        const TInkContrast lContrast = WeakestInkContrast(lDraw(lFraction, lText), lWithout);
        ASSERT_GT(lContrast.Ink, 0) << "the text was drawn";
        EXPECT_TRUE(lContrast.Readable()) << lContrast.WorstPair;
      }
    }
  }
}
