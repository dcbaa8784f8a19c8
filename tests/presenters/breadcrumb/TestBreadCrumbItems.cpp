// The crumbs of the breadcrumb bar: the layout at a width (shown crumbs, the overflow chevron,
// trimmed captions, bounds), the coupled zone states, hover and press, and what the items
// tell their bar.
#include "core/base/Qiv.Exceptions.h"
#include "presenters/breadcrumb/QivShellBreadCrumbBar.Items.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using Zone = TBreadCrumbZoneState;

// A bar that records what the items tell it.
class TRecordingBar : public IBreadCrumbBar
{
public:
  struct TClick
  {
    TBreadCrumbItem* Item;
    bool Button;
    bool Clicked;
  };

  void ItemClicked(TBreadCrumbItem* pItem, bool pButton, bool pClicked) override
  {
    Clicks.push_back({pItem, pButton, pClicked});
  }
  void ItemsChanged() override { ++ItemsChangedCount; }
  void RequestLayout() override { ++LayoutRequests; }
  void InvalidateRect(const QRect& pRect) override { Invalidated.push_back(pRect); }
  bool HasComboButton() const override { return ComboButton; }
  int32_t ReservedSpace() const override { return 16; }
  int32_t OverflowMinItemCount() const override { return 2; }
  int32_t OverflowMinItemWidth() const override { return 40; }
  bool ComboButtonInsideBorder() const override { return InsideBorder; }
  void SetComboRect(const QRect& pRect) override { ComboRect = pRect; }
  void SetOverflowCount(int32_t pCount) override { OverflowCount = pCount; }
  void SetNeedMetrics(bool pValue) override { NeedMetrics = pValue; }

  bool ComboButton = true;
  bool InsideBorder = false;
  QRect ComboRect;
  int32_t OverflowCount = -1;
  bool NeedMetrics = true;
  std::vector<TClick> Clicks;
  int32_t ItemsChangedCount = 0;
  int32_t LayoutRequests = 0;
  std::vector<QRect> Invalidated;
};

// Measures as the classic painter does, with 7 pixels per character (a surrogate pair is one
// character): the caption zone is the text plus twice a margin of 6 plus 2, an arrow 16, the
// combo button 16. A hidden zone counts nothing.
class TFixedMeasure : public IBreadCrumbMeasure
{
public:
  static constexpr int32_t kArrow = 16;
  static int32_t TextZone(const QString& pCaption)
  {
    return 7 * static_cast<int32_t>(pCaption.toUcs4().size()) + 2 * 6 + 2;
  }
  void MeasureComboButton(int32_t& pButtonWidth) const override { pButtonWidth = 16; }
  void MeasureItem(const TBreadCrumbItem& pItem, int32_t& pTextZoneWidth, int32_t& pButtonZoneWidth) const override
  {
    pTextZoneWidth = 0;
    pButtonZoneWidth = 0;
    if (pItem.CaptionState() != Zone::zsHidden && !pItem.Caption().isEmpty())
      pTextZoneWidth = TextZone(pItem.Caption());
    if (pItem.ButtonState() != Zone::zsHidden && pItem.HasButton())
      pButtonZoneWidth = kArrow;
  }
};

// One root crumb without caption, then one crumb per segment of a "/" path, as a bar makes
// them from its path.
void FillFromPath(TBreadCrumbItems& pItems, const QString& pPath)
{
  pItems.Add();
  for (const QString& lSegment : pPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    pItems.Add()->SetCaption(lSegment);
}

QStringList ShownCaptions(const TBreadCrumbItems& pItems)
{
  QStringList lShown;
  for (int32_t i = 0; i < pItems.Count(); ++i)
    if (pItems.GetButton(i)->State() == TBreadCrumbItemState::isNormal)
      lShown.append(pItems.GetButton(i)->Caption());
  return lShown;
}

// What every layout keeps: the chevron and the shown items side by side from the content's
// left edge, each as wide as its zones plus one pixel; items before the chevron hidden, without
// width and never hit; no trimmed caption narrower than 40 pixels; the last two never taken.
void ExpectLayoutInvariants(const TBreadCrumbItems& pItems, const TRecordingBar& pBar, int32_t pContentLeft)
{
  const int32_t lCount = pItems.Count();
  ASSERT_GE(pBar.OverflowCount, 0);
  ASSERT_LE(pBar.OverflowCount, std::max(lCount - 2, 0));
  EXPECT_FALSE(pBar.NeedMetrics);
  int32_t lLeft = pContentLeft;
  for (int32_t i = 0; i < lCount; ++i) {
    const TBreadCrumbItem* lItem = pItems.GetButton(i);
    SCOPED_TRACE(i);
    if (i < pBar.OverflowCount - 1) {
      EXPECT_EQ(lItem->State(), TBreadCrumbItemState::isHidden);
      EXPECT_EQ(lItem->CaptionWidth() + lItem->ButtonWidth(), 0);
      EXPECT_EQ(lItem->CaptionState(), Zone::zsHidden);
      EXPECT_EQ(lItem->ButtonState(), Zone::zsHidden);
      EXPECT_FALSE(lItem->Visible());
      continue;
    }
    EXPECT_EQ(lItem->State(),
              i == pBar.OverflowCount - 1 ? TBreadCrumbItemState::isOverflow : TBreadCrumbItemState::isNormal);
    const QRect lBounds = lItem->GetBoundsRect();
    EXPECT_EQ(lBounds.x(), lLeft);
    EXPECT_EQ(lBounds.width(), lItem->CaptionWidth() + lItem->ButtonWidth() + 1);
    if (lItem->CaptionTrimmed()) {
      EXPECT_GE(lItem->CaptionWidth(), 40);
    }
    if (lBounds.width() > 0) {
      EXPECT_EQ(pItems.GetItemAtPos(lBounds.x(), lBounds.center().y()), lItem);
    }
    lLeft += lBounds.width();
  }
}

struct TLayoutCase
{
  const char* Name;
  QString Path;
  int32_t Width;
  QStringList Shown; // captions of the crumbs shown after the chevron
  bool Overflow;
  QString Chevron; // caption of the item shown as the chevron
  QStringList Trimmed;
};

// A failing case is reported by its name.
void PrintTo(const TLayoutCase& pCase, std::ostream* pStream)
{
  *pStream << pCase.Name;
}

const QString kDeepPath =
    QStringLiteral("/home/user/projects/korvalin/src/shell/breadcrumb/items/layout/tests/data/deep");
const QString kLongName = QString(100, QLatin1Char('x'));
const QString kOtherLongName = QString(80, QLatin1Char('y'));
// Names as the file system may hold them: blanks only, a tab, a backslash, right-to-left
// script, a combining accent, a character beyond the basic plane, a byte kept by the file-name
// codec, a zero-width space.
const QStringList kOddNames = {QStringLiteral("   "),
                               QStringLiteral("tab\there"),
                               QStringLiteral("back\\slash"),
                               QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),
                               QString::fromUtf8("e\xcc\x81t\xc3\xa9"),
                               QString::fromUtf8("\xf0\x9f\x93\x81 files"),
                               QString(QChar(0xEF00 + 0x80)) + QStringLiteral("raw"),
                               QString::fromUtf8("zero\xe2\x80\x8bwidth")};

std::vector<TLayoutCase> LayoutCases()
{
  const QStringList lDeep = kDeepPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return {
      // wide: every crumb, no chevron
      {"deep_2000", kDeepPath, 2000, QStringList{QString()} + lDeep, false, {}, {}},
      // 600: the leading crumbs go; "src" goes too although the rest would fit without a
      // chevron's spare width
      {"deep_600", kDeepPath, 600, lDeep.mid(5), true, QStringLiteral("src"), {}},
      // 200: all but the last two go
      {"deep_200", kDeepPath, 200, lDeep.mid(10), true, QStringLiteral("tests"), {}},
      // an empty path: the root crumb alone, only its arrow
      {"empty_path", QString(), 200, {QString()}, false, {}, {}},
      // two items never overflow: the long caption is trimmed instead
      {"one_wide_crumb", QStringLiteral("/") + kLongName, 200, {QString(), kLongName}, false, {}, {kLongName}},
      // the root goes into the chevron, the short "usr" is passed over, the long one trimmed
      {"wide_last_crumb",
       QStringLiteral("/usr/") + kLongName,
       200,
       {QStringLiteral("usr"), kLongName},
       true,
       QString(),
       {kLongName}},
      // two long captions left after the chevron: the first is cut to the narrowest width,
      // the last keeps the room that remains
      {"two_wide_crumbs",
       QStringLiteral("/") + kLongName + QStringLiteral("/") + kOtherLongName,
       200,
       {kLongName, kOtherLongName},
       true,
       QString(),
       {kLongName, kOtherLongName}},
      // too narrow even for the trimmed caption: it keeps 40 pixels and reaches past the edge
      {"too_narrow", QStringLiteral("/") + kLongName, 60, {QString(), kLongName}, false, {}, {kLongName}},
      {"odd_names_wide",
       QStringLiteral("/") + kOddNames.join(QLatin1Char('/')),
       2000,
       QStringList{QString()} + kOddNames,
       false,
       {},
       {}},
      {"odd_names_narrow",
       QStringLiteral("/") + kOddNames.join(QLatin1Char('/')),
       250,
       kOddNames.mid(6),
       true,
       kOddNames.at(5),
       {}},
  };
}

class BreadCrumbLayout : public ::testing::TestWithParam<TLayoutCase>
{
};

TEST_P(BreadCrumbLayout, ShowsTheLastCrumbsAndTakesTheRestIntoTheChevron)
{
  const TLayoutCase& lCase = GetParam();
  TRecordingBar lBar;
  TFixedMeasure lMeasure;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  FillFromPath(*lItems, lCase.Path);

  QRect lContent(3, 2, lCase.Width, 24);
  const int32_t lContentRight = lContent.x() + lContent.width();
  lItems->CalcLayout(lContent, lMeasure);

  EXPECT_EQ(lBar.ComboRect, QRect(lContentRight - 17, 2, 17, 24));
  EXPECT_EQ(ShownCaptions(*lItems), lCase.Shown);
  EXPECT_EQ(lBar.OverflowCount > 0, lCase.Overflow);
  if (lCase.Overflow) {
    const TBreadCrumbItem* lChevron = lItems->GetButton(lBar.OverflowCount - 1);
    EXPECT_EQ(lChevron->Caption(), lCase.Chevron);
    EXPECT_EQ(lChevron->CaptionState(), Zone::zsHidden);
    EXPECT_EQ(lChevron->GetBoundsRect().width(), TFixedMeasure::kArrow + 1);
  }
  QStringList lTrimmed;
  const TBreadCrumbItem* lLastTrimmed = nullptr;
  for (int32_t i = 0; i < lItems->Count(); ++i) {
    const TBreadCrumbItem* lItem = lItems->GetButton(i);
    if (lItem->CaptionTrimmed()) {
      lTrimmed.append(lItem->Caption());
      lLastTrimmed = lItem;
    } else if (lItem->State() == TBreadCrumbItemState::isNormal) {
      EXPECT_EQ(lItem->CaptionWidth(), lItem->Caption().isEmpty() ? 0 : TFixedMeasure::TextZone(lItem->Caption()));
    }
    // captions are shown as they are: the layout never alters them
    if (i > 0) {
      EXPECT_FALSE(lItem->Caption().isEmpty());
    }
  }
  EXPECT_EQ(lTrimmed, lCase.Trimmed);
  ExpectLayoutInvariants(*lItems, lBar, 3);
  // the rectangle's left edge has moved past the last item, its right edge to the combo
  const TBreadCrumbItem* lLast = lItems->GetButton(lItems->Count() - 1);
  EXPECT_EQ(lContent.x(), lLast->GetBoundsRect().x() + lLast->GetBoundsRect().width());
  EXPECT_EQ(lContent.x() + lContent.width(), lContentRight - 17);
  // the crumbs fit in the content less the reserved space; a caption trimmed above the
  // narrowest width fills that room exactly, one cut to the narrowest may reach past it
  const int32_t lRoomRight = lContentRight - 17 - 16 + 1;
  if (!lLastTrimmed) {
    EXPECT_LE(lContent.x(), lRoomRight);
  } else if (lLastTrimmed->CaptionWidth() > 40) {
    EXPECT_EQ(lContent.x(), lRoomRight);
  } else {
    EXPECT_EQ(lLastTrimmed->CaptionWidth(), 40);
    EXPECT_GT(lContent.x(), lRoomRight);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BreadCrumbLayout, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<TLayoutCase>& pInfo) { return pInfo.param.Name; });

TEST(BreadCrumbLayoutPasses, ALaterPassAtAnotherWidthBringsCrumbsBackAndTellsNothing)
{
  TRecordingBar lBar;
  TFixedMeasure lMeasure;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  FillFromPath(*lItems, kDeepPath);
  const int32_t lRequestsBefore = lBar.LayoutRequests;
  const size_t lInvalidatedBefore = lBar.Invalidated.size();

  QRect lNarrow(0, 0, 200, 24);
  lItems->CalcLayout(lNarrow, lMeasure);
  ASSERT_EQ(lBar.OverflowCount, 11);
  // hidden crumbs are never hit and do not lay the bar out when their caption changes
  EXPECT_EQ(lItems->GetItemAtPos(0, 10), lItems->GetButton(10));
  lItems->GetButton(3)->SetCaption(QStringLiteral("renamed"));
  EXPECT_EQ(lBar.LayoutRequests, lRequestsBefore);

  lBar.NeedMetrics = true;
  QRect lWide(0, 0, 2000, 24);
  lItems->CalcLayout(lWide, lMeasure);
  EXPECT_EQ(lBar.OverflowCount, 0);
  EXPECT_EQ(ShownCaptions(*lItems).size(), lItems->Count());
  EXPECT_EQ(lItems->GetButton(3)->Caption(), QStringLiteral("renamed"));
  EXPECT_EQ(lItems->GetButton(3)->CaptionWidth(), TFixedMeasure::TextZone(QStringLiteral("renamed")));
  ExpectLayoutInvariants(*lItems, lBar, 0);
  // the layout itself neither repaints nor asks for another layout
  EXPECT_EQ(lBar.LayoutRequests, lRequestsBefore);
  EXPECT_EQ(lBar.Invalidated.size(), lInvalidatedBefore);
  // a visible crumb's new caption does
  lItems->GetButton(3)->SetCaption(QStringLiteral("again"));
  EXPECT_EQ(lBar.LayoutRequests, lRequestsBefore + 1);
}

TEST(BreadCrumbLayoutPasses, ComboButtonInsideAStyledBorderAndNoComboButton)
{
  TRecordingBar lBar;
  TFixedMeasure lMeasure;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  FillFromPath(*lItems, QStringLiteral("/a"));
  lBar.InsideBorder = true;
  QRect lContent(0, 0, 300, 24);
  lItems->CalcLayout(lContent, lMeasure);
  EXPECT_EQ(lBar.ComboRect, QRect(300 - 16 - 2, 2, 16, 20));
  EXPECT_EQ(lContent.x() + lContent.width(), 300 - 16 - 2);

  lBar.ComboButton = false;
  lBar.ComboRect = QRect();
  QRect lWithout(0, 0, 300, 24);
  lItems->CalcLayout(lWithout, lMeasure);
  EXPECT_TRUE(lBar.ComboRect.isNull());
  EXPECT_EQ(lWithout.x() + lWithout.width(), 300);
}

TEST(BreadCrumbLayoutPasses, NoItemsLayOutToNothing)
{
  TRecordingBar lBar;
  TFixedMeasure lMeasure;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  QRect lContent(5, 0, 100, 24);
  lItems->CalcLayout(lContent, lMeasure);
  EXPECT_EQ(lBar.OverflowCount, 0);
  EXPECT_FALSE(lBar.NeedMetrics);
  EXPECT_EQ(lContent.x(), 5);
  EXPECT_EQ(lItems->GetItemAtPos(10, 10), nullptr);
}

// ---- zones ------------------------------------------------------------------------------

struct TCouplingCase
{
  Zone Set;
  Zone Other;
};

TEST(BreadCrumbZones, TheOtherZoneFollowsAsCoupled)
{
  const TCouplingCase lCaptionCases[] = {{Zone::zsNormal, Zone::zsNormal},
                                         {Zone::zsActive, Zone::zsHot},
                                         {Zone::zsHot, Zone::zsHot},
                                         {Zone::zsDown, Zone::zsDown}};
  const TCouplingCase lButtonCases[] = {{Zone::zsNormal, Zone::zsNormal},
                                        {Zone::zsActive, Zone::zsActive},
                                        {Zone::zsHot, Zone::zsActive},
                                        {Zone::zsDown, Zone::zsDown}};
  TRecordingBar lBar;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  TBreadCrumbItem* lItem = lItems->Add();
  lItem->SetCaption(QStringLiteral("a"));
  for (const TCouplingCase& lCase : lCaptionCases) {
    SCOPED_TRACE(static_cast<int>(lCase.Set));
    lItem->ResetZoneStates();
    lItem->SetCaptionState(lCase.Set);
    EXPECT_EQ(lItem->CaptionState(), lCase.Set);
    EXPECT_EQ(lItem->ButtonState(), lCase.Other);
    EXPECT_EQ(lItem->Down(), lCase.Set == Zone::zsDown);
  }
  for (const TCouplingCase& lCase : lButtonCases) {
    SCOPED_TRACE(static_cast<int>(lCase.Set));
    lItem->ResetZoneStates();
    lItem->SetButtonState(lCase.Set);
    EXPECT_EQ(lItem->ButtonState(), lCase.Set);
    EXPECT_EQ(lItem->CaptionState(), lCase.Other);
    EXPECT_EQ(lItem->Down(), lCase.Set == Zone::zsDown);
  }
  // hiding one zone leaves the other as it is
  lItem->ResetZoneStates();
  lItem->SetButtonState(Zone::zsHot);
  lItem->SetCaptionState(Zone::zsHidden);
  EXPECT_EQ(lItem->ButtonState(), Zone::zsHot);
  lItem->SetButtonState(Zone::zsHidden);
  EXPECT_EQ(lItem->CaptionState(), Zone::zsHidden);
  // a zone that went down clicked once each: caption, then arrow
  ASSERT_EQ(lBar.Clicks.size(), 2u);
  EXPECT_FALSE(lBar.Clicks[0].Button);
  EXPECT_TRUE(lBar.Clicks[1].Button);
}

// A laid-out bar of three crumbs: root (arrow only), "alpha", "beta" without an arrow.
class BreadCrumbHover : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FItems = Make<TBreadCrumbItems>(&FBar);
    FillFromPath(*FItems, QStringLiteral("/alpha/beta"));
    FItems->GetButton(2)->SetHasButton(false);
    QRect lContent(0, 0, 400, 24);
    FItems->CalcLayout(lContent, FMeasure);
    FBar.Clicks.clear();
  }
  TBreadCrumbItem* Item(int32_t pIndex) const { return FItems->GetButton(pIndex); }
  // the point over the middle of an item's caption or arrow zone
  QPoint OnCaption(int32_t pIndex) const
  {
    const QRect lBounds = Item(pIndex)->GetBoundsRect();
    return {lBounds.x() + Item(pIndex)->CaptionWidth() / 2, lBounds.center().y()};
  }
  QPoint OnArrow(int32_t pIndex) const
  {
    const QRect lBounds = Item(pIndex)->GetBoundsRect();
    return {lBounds.x() + Item(pIndex)->CaptionWidth() + Item(pIndex)->ButtonWidth() / 2, lBounds.center().y()};
  }
  // as the bar does: every shown item, last first; pressed only up to the first hit
  void Track(QPoint pPoint, bool pPressed, bool pMenuOpen)
  {
    for (int32_t i = FItems->Count() - 1; i >= std::max(FBar.OverflowCount - 1, 0); --i)
      if (Item(i)->UpdateState(pPressed, pPoint.x(), pPoint.y(), pMenuOpen))
        pPressed = false;
  }

  TRecordingBar FBar;
  TFixedMeasure FMeasure;
  Ref<TBreadCrumbItems> FItems;
};

TEST_F(BreadCrumbHover, HoverPressAndMenuTracking)
{
  // the caption makes both zones hot, the arrow part makes the arrow hot and the caption active
  Track(OnCaption(1), false, false);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsHot);
  EXPECT_EQ(Item(1)->ButtonState(), Zone::zsHot);
  Track(OnArrow(1), false, false);
  EXPECT_EQ(Item(1)->ButtonState(), Zone::zsHot);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsActive);
  EXPECT_TRUE(Item(1)->Focused());
  // the first pixel after the caption zone belongs to the arrow
  const QRect lBounds = Item(1)->GetBoundsRect();
  Track({lBounds.x() + Item(1)->CaptionWidth() - 1, 5}, false, false);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsHot);
  Track({lBounds.x() + Item(1)->CaptionWidth(), 5}, false, false);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsActive);
  EXPECT_TRUE(FBar.Clicks.empty());

  // a press on a caption clicks it; on an arrow it opens the drop-down
  Track(OnCaption(1), true, false);
  ASSERT_EQ(FBar.Clicks.size(), 1u);
  EXPECT_EQ(FBar.Clicks[0].Item, Item(1));
  EXPECT_FALSE(FBar.Clicks[0].Button);
  EXPECT_TRUE(FBar.Clicks[0].Clicked);
  Track(OnArrow(0), true, false);
  ASSERT_EQ(FBar.Clicks.size(), 2u);
  EXPECT_EQ(FBar.Clicks[1].Item, Item(0));
  EXPECT_TRUE(FBar.Clicks[1].Button);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsNormal);

  // with the drop-down open: moving onto another arrow opens that one's, once
  Track(OnArrow(1), false, true);
  ASSERT_EQ(FBar.Clicks.size(), 3u);
  EXPECT_EQ(FBar.Clicks[2].Item, Item(1));
  EXPECT_TRUE(FBar.Clicks[2].Button);
  Track(OnArrow(1), false, true);
  EXPECT_EQ(FBar.Clicks.size(), 3u);
  // pressing the arrow whose drop-down is open only makes it hot
  Track(OnArrow(1), true, true);
  EXPECT_EQ(FBar.Clicks.size(), 3u);
  EXPECT_EQ(Item(1)->ButtonState(), Zone::zsHot);
  // moving onto a caption without arrow clicks it, not as a press
  Track(OnCaption(2), false, true);
  ASSERT_EQ(FBar.Clicks.size(), 4u);
  EXPECT_EQ(FBar.Clicks[3].Item, Item(2));
  EXPECT_FALSE(FBar.Clicks[3].Button);
  EXPECT_FALSE(FBar.Clicks[3].Clicked);
  // the root has no caption zone: its whole width is the arrow
  Track({Item(0)->GetBoundsRect().x(), 5}, false, false);
  EXPECT_EQ(Item(0)->ButtonState(), Zone::zsHot);
  EXPECT_EQ(Item(0)->CaptionState(), Zone::zsHidden);
  // outside every item all zones go back to normal
  Track({399, 5}, false, false);
  for (int32_t i = 0; i < FItems->Count(); ++i)
    EXPECT_NE(Item(i)->ButtonState(), Zone::zsHot);
}

TEST_F(BreadCrumbHover, ItemEventsFireBeforeTheBar)
{
  std::vector<bool> lOrder;
  Item(1)->OnClickCaption = [&](TBreadCrumbItem* pItem, bool pClicked) {
    EXPECT_EQ(pItem, Item(1));
    EXPECT_TRUE(pClicked);
    lOrder.push_back(FBar.Clicks.empty());
  };
  Item(1)->OnClickButton = [&](TBreadCrumbItem*, bool) { lOrder.push_back(FBar.Clicks.size() == 1); };
  Item(1)->SetCaptionState(Zone::zsDown);
  Item(1)->SetButtonState(Zone::zsHot);
  Item(1)->SetButtonState(Zone::zsDown);
  EXPECT_EQ(lOrder, (std::vector<bool>{true, true}));
  EXPECT_EQ(FBar.Clicks.size(), 2u);
  // Down and Focused change zones without clicking
  Item(1)->SetDown(false);
  Item(1)->SetDown(true);
  EXPECT_EQ(Item(1)->CaptionState(), Zone::zsDown);
  Item(1)->SetFocused(true);
  EXPECT_EQ(Item(1)->ButtonState(), Zone::zsHot);
  EXPECT_EQ(FBar.Clicks.size(), 2u);
}

// ---- the collection and its bar ---------------------------------------------------------

TEST(BreadCrumbItemsCollection, TellsTheBarAboutItemsAndChanges)
{
  TRecordingBar lBar;
  TFixedMeasure lMeasure;
  auto lItems = Make<TBreadCrumbItems>(&lBar);
  FillFromPath(*lItems, QStringLiteral("/a/b"));
  EXPECT_EQ(lBar.ItemsChangedCount, 3);
  EXPECT_EQ(lItems->GetButton(0)->Parent(), nullptr);
  EXPECT_EQ(lItems->GetButton(2)->Parent(), lItems->GetButton(1));
  QRect lContent(0, 0, 300, 24);
  lItems->CalcLayout(lContent, lMeasure);

  // a zone change repaints that item's bounds only
  lBar.Invalidated.clear();
  const int32_t lRequests = lBar.LayoutRequests;
  lItems->GetButton(1)->SetCaptionState(Zone::zsHot);
  ASSERT_EQ(lBar.Invalidated.size(), 1u);
  EXPECT_EQ(lBar.Invalidated[0], lItems->GetButton(1)->GetBoundsRect());
  // image, arrow and states that hide lay the bar out again
  lItems->GetButton(1)->SetImageIndex(4);
  lItems->GetButton(1)->SetHasButton(false);
  EXPECT_EQ(lItems->GetButton(1)->ButtonState(), Zone::zsHidden);
  lItems->GetButton(1)->SetState(TBreadCrumbItemState::isHidden);
  EXPECT_EQ(lBar.LayoutRequests, lRequests + 3);
  // a hidden item changes without telling
  lItems->GetButton(1)->SetImageIndex(5);
  EXPECT_EQ(lBar.LayoutRequests, lRequests + 3);

  // removing tells the bar, and so does clearing, once more as a whole
  lItems->Delete(2);
  EXPECT_EQ(lBar.ItemsChangedCount, 4);
  lItems->Clear();
  EXPECT_EQ(lBar.ItemsChangedCount, 6);
  EXPECT_EQ(lBar.LayoutRequests, lRequests + 5);
  // a collection without its bar tells nobody
  lItems->Add();
  lItems->DetachControl();
  lItems->Clear();
  EXPECT_EQ(lBar.ItemsChangedCount, 7);
}

class TDerivedCrumb : public TBreadCrumbItem
{
  Q_OBJECT

public:
  Q_INVOKABLE TDerivedCrumb() = default;
};

TEST(BreadCrumbItemsCollection, MakesItemsOfADerivedClass)
{
  auto lItems = Make<TBreadCrumbItems>(nullptr, &TDerivedCrumb::staticMetaObject);
  EXPECT_NE(qobject_cast<TDerivedCrumb*>(lItems->Add()), nullptr);
  EXPECT_THROW(Make<TBreadCrumbItems>(nullptr, &TCollectionItem::staticMetaObject), EInvalidArgumentValue);
  // the defaults of a new crumb
  const TBreadCrumbItem* lItem = lItems->GetButton(0);
  EXPECT_EQ(lItem->State(), TBreadCrumbItemState::isNormal);
  EXPECT_EQ(lItem->CaptionState(), Zone::zsNormal);
  EXPECT_EQ(lItem->ButtonState(), Zone::zsNormal);
  EXPECT_TRUE(lItem->HasButton());
  EXPECT_EQ(lItem->ImageIndex(), -1);
  EXPECT_TRUE(lItem->Caption().isEmpty());
}

} // namespace

#include "TestBreadCrumbItems.moc"
