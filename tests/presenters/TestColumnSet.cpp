/*
 * Checks column sets, the per-presenter dictionary of such sets and the columns mapper, first in
 * memory and then through an XML options store. Most set tests use a small subclass with a fixed
 * list of default columns, and helpers that read or write the orders of one medium in the sequence
 * of GetColumnIds. The persistence tests write one object under a section name, sometimes alter
 * the store, and read it into a second object that has its own starting content. What the second
 * object held before the read matters, because stored columns are merged with its defaults. The
 * store keeps a current position, so tests that descend into a section move back to the first
 * level before the next read or write.
 */
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Version.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "tests/support/OptionsStoreSupport.h"

#include <gtest/gtest.h>

namespace {

// In the stored list cases A to D are the reader's defaults, while E and X stand for columns it
// does not know yet.
const TShellColumnId A = Own(vt_Name);
const TShellColumnId B = Own(vt_Size);
const TShellColumnId C = Own(vt_Allocated);
const TShellColumnId D = Own(vt_Files);
const TShellColumnId E = Own(vt_Owner);
const TShellColumnId X = Own(vt_Attributes);

// A column set whose default columns are the given ids (visible everywhere, in order).
class TTestColumns : public TViewTypeColumns
{
public:
  // The defaults are copied before the body runs, so Initialize already has its list. The
  // qualified call names this class's version explicitly, as a virtual call made during
  // construction would not reach a further subclass anyway.
  TTestColumns(TMediaTypes pMediaTypes, const TMetaDataArray& pDefaults)
      : TViewTypeColumns(pMediaTypes)
      , fDefaults(pDefaults)
  {
    TTestColumns::Initialize(false);
  }
  // Without force a filled set is left as it is, including changes made by the user of the set.
  // With force the columns are cleared first, since adding an id that is already present throws.
  void Initialize(bool pForce) override
  {
    if (GetCount() > 0) {
      if (!pForce)
        return;
      Clear();
    }
    // The loop never advances this counter itself. The expected default orders 0, 1, 2, 3 depend
    // on AddColumn moving it on with each column.
    int lIndex = 0;
    // The empty third argument hides the column in no medium. The final false marks it as not
    // droppable, so Sanitize keeps a default column even when it is hidden, unlike one added with
    // the two-argument AddColumn.
    for (const TShellColumnId& lId : std::as_const(fDefaults))
      AddColumn(lId, lIndex, TMediaTypes(), fMediaTypes, false);
  }
  using TViewTypeColumns::NormalizeOrders;
  using TViewTypeColumns::RemoveColumns;

private:
  TMetaDataArray fDefaults;
};

Ref<TTestColumns> Columns(const TMetaDataArray& pIds, TMediaTypes pMedia = TMediaTypes())
{
  return Make<TTestColumns>(pMedia, pIds);
}

// The result follows the sequence of GetColumnIds, not the display order: {1, 0, 2} means that the
// column held first is displayed second.
QList<int32_t> Orders(IViewTypeColumns* pSet, TMediaType pMedia)
{
  QList<int32_t> lOrders;
  for (const TShellColumnId& lId : pSet->GetColumnIds())
    lOrders.append(pSet->GetColumn(lId)->GetMedia()->GetItem(pMedia)->GetOrder());
  return lOrders;
}

// pOrders needs at least one entry per column, in the sequence of GetColumnIds. The values are set
// directly on the column settings, collisions and negative numbers included, and nothing here
// normalises them or invalidates the cached visible order.
void SetOrders(IViewTypeColumns* pSet, TMediaType pMedia, const QList<int32_t>& pOrders)
{
  const TMetaDataArray lIds = pSet->GetColumnIds();
  for (qsizetype i = 0; i < lIds.size(); ++i)
    pSet->GetColumn(lIds.at(i))->GetMedia()->GetItem(pMedia)->SetOrder(pOrders.at(i));
}

// Goes through the set's own enumerator, so the result reflects the cached visible order and can
// lag behind changes made directly on the settings.
TMetaDataArray VisibleIds(IViewTypeColumns* pSet, TMediaType pMedia)
{
  TMetaDataArray lIds;
  const Ref<IEnumerator<Ref<IColumn>>> lVisible = pSet->GetVisibleEnumerator(pMedia);
  while (lVisible->MoveNext())
    lIds.append(lVisible->GetCurrent()->GetMetaData());
  return lIds;
}

// ---- Construction, adding, lookups ---------------------------------------------------------

TEST(ViewTypeColumns, AddColumnKeepsAllMediaAndRefusesDuplicates)
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>();
  EXPECT_TRUE(lSet->GetMediaTypes().IsEmpty());
  // The media passed here are those in which the column starts hidden. Settings for all other
  // media are created as well, and are visible.
  lSet->AddColumn(B, TMediaTypes{cmExcel});
  const Ref<IColumn> lColumn = lSet->GetColumn(B);
  EXPECT_EQ(lColumn->GetMedia()->GetCount(), MediaTypeCount);
  EXPECT_TRUE(lColumn->GetSanitizeWhenHidden());
  EXPECT_FALSE(lColumn->GetMedia()->GetItem(cmExcel)->GetVisible());
  EXPECT_TRUE(lColumn->GetMedia()->GetItem(cmScreen)->GetVisible());
  // Default widths per medium: plain, touch x1.6, text and CSV /8, printer plain too.
  const int lWidth = TViewTypeHelper::GetDefaultWidth(vt_Size);
  EXPECT_EQ(lColumn->GetMedia()->GetItem(cmScreen)->GetWidth(), lWidth);
  EXPECT_EQ(lColumn->GetMedia()->GetItem(cmPrinter)->GetWidth(), lWidth);
  EXPECT_EQ(lColumn->GetMedia()->GetItem(cmText)->GetWidth(), lWidth / 8);
  EXPECT_EQ(lColumn->GetMedia()->GetItem(cmCSV)->GetWidth(), lWidth / 8);
  EXPECT_EQ(lColumn->GetMedia()->GetItem(cmTouchUI)->GetWidth(), qRound(lWidth * 1.6));

  // A refused duplicate must leave the set as it was, hence the checks of count and ids that
  // follow.
  EXPECT_THROW(lSet->AddColumn(B, TMediaTypes()), EListError);
  EXPECT_EQ(lSet->GetCount(), 1);
  EXPECT_EQ(lSet->GetColumnIds(), TMetaDataArray{B});
  // Looking up a missing column throws with GetColumn but merely returns false with TryGetValue.
  EXPECT_THROW(lSet->GetColumn(C), EInvalidArgumentValue);
  Ref<IColumn> lMissing;
  EXPECT_FALSE(lSet->TryGetValue(C, lMissing));
}

TEST(ViewTypeColumns, NormalizeOrdersRepairsCollisionsOnly)
{
  struct TCase
  {
    // Orders of A, B, C and D. In {0, 1, 1, 5} the second 1 moves to 2 and the 5 closes up to 3.
    // In {0, 0, 0, 0} A takes slot 0, then B, C and D are each put directly behind it, giving the
    // sequence A, D, C, B and so {0, 3, 2, 1}. A negative order sends its column to the end.
    QList<int32_t> Before, After;
  } lCases[] = {
      {{0, 1, 1, 5}, {0, 1, 2, 3}},  {{2, 0, 1, 3}, {2, 0, 1, 3}},
      {{0, 0, 0, 0}, {0, 3, 2, 1}}, // each later one goes right after the slot it wanted
      {{-1, 0, 1, 2}, {3, 0, 1, 2}}, {{3, 3, 0, 1}, {2, 3, 0, 1}},
  };
  for (const TCase& lCase : lCases) {
    // Two media are set up but just the screen orders are disturbed, so the second one shows that
    // repairing one medium does not leak into another.
    const Ref<TTestColumns> lSet = Columns({A, B, C, D}, TMediaTypes{cmScreen, cmExcel});
    SetOrders(lSet.get(), cmScreen, lCase.Before);
    lSet->NormalizeOrders();
    EXPECT_EQ(Orders(lSet.get(), cmScreen), lCase.After);
    EXPECT_EQ(Orders(lSet.get(), cmExcel), (QList<int32_t>{0, 1, 2, 3})); // untouched medium
  }
}

TEST(ViewTypeColumns, RemoveColumnsClosesTheGap)
{
  const Ref<TTestColumns> lSet = Columns({A, B, C, D}, TMediaTypes{cmScreen});
  // The display sequence is C, B, A, D. Without B, A drops from 2 to 1 and D from 3 to 2 while C
  // stays at 0, which gives {1, 0, 2} for the remaining ids A, C, D.
  SetOrders(lSet.get(), cmScreen, {2, 1, 0, 3});
  lSet->RemoveColumns({B});
  EXPECT_EQ(lSet->GetColumnIds(), (TMetaDataArray{A, C, D}));
  EXPECT_EQ(Orders(lSet.get(), cmScreen), (QList<int32_t>{1, 0, 2}));
  EXPECT_EQ(VisibleIds(lSet.get(), cmScreen), (TMetaDataArray{C, A, D}));
}

TEST(ViewTypeColumns, VisibleOrderIsCachedUntilInvalidated)
{
  const Ref<TTestColumns> lSet = Columns({A, B, C}, TMediaTypes{cmScreen, cmHTML});
  SetOrders(lSet.get(), cmScreen, {2, 0, 1});
  // SetOrders changes the settings behind the set's back, so the cached order has to be dropped
  // before it is read.
  lSet->InvalidateVisibleOrder();
  EXPECT_EQ(VisibleIds(lSet.get(), cmScreen), (TMetaDataArray{B, C, A}));
  // Index 0 is a position in the visible order, hence B and not A. The settings returned are the
  // very object that the column holds.
  EXPECT_EQ(lSet->GetVisibleColumnSettings(cmScreen, 0), lSet->GetColumn(B)->GetMedia()->GetItem(cmScreen));

  // Hiding C directly does not touch the cache: the count stays at 3 until the set is invalidated,
  // and then becomes 2.
  lSet->GetColumn(C)->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  EXPECT_EQ(lSet->GetVisibleCount(cmScreen), 3); // cached
  lSet->InvalidateVisibleOrder();
  EXPECT_EQ(lSet->GetVisibleCount(cmScreen), 2);
  EXPECT_EQ(VisibleIds(lSet.get(), cmHTML), (TMetaDataArray{A, B, C})); // another medium rebuilds
  // Coming back from HTML must give the screen order again, not the one just built for HTML: B has
  // order 0, A has order 2 and C is hidden.
  EXPECT_EQ(VisibleIds(lSet.get(), cmScreen), (TMetaDataArray{B, A}));
}

TEST(ViewTypeColumns, SanitizeDropsHiddenDroppableAndInvalidColumns)
{
  // A provider that validates the columns of one family: pid 1 is invalid.
  class TValidatingProvider : public TInterfacedObject,
                              public virtual IColumnInfoProvider,
                              public virtual IValueValidator<TShellColumnId>
  {
  public:
    TColumnInfo GetColumnInfo(const TShellColumnId&) override { return TColumnInfo(); }
    // Sanitize has to decide by IsValid alone; if it asked for the message, the exception would
    // end the test.
    QString ErrorMessage() override { throw ENotImplemented(); }
    // The verdict concerns the id last passed to SetValue, so SetValue has to come first.
    bool IsValid() override { return fValue.Column.pid != 1; }
    void SetValue(const TShellColumnId& pValue) override { fValue = pValue; }
    TShellColumnId GetValue() override { return fValue; }

  private:
    TShellColumnId fValue;
  };
  // The provider is registered under the format id of its column family, which is how the set
  // finds a validator for an id. Registration has to precede Build.
  TQivGlobalContainer::RegisterType<IColumnInfoProvider, TValidatingProvider>(FileTypeGroupColumnsFormatId.ToString());
  TQivGlobalContainer::Build();

  const TShellColumnId lGoodGroup(FileTypeGroupColumnsFormatId, 0);
  const TShellColumnId lGoneGroup(FileTypeGroupColumnsFormatId, 1);
  const TShellColumnId lProperty(TShellColumns::Fmt_Volume, 3); // no provider: stays
  const Ref<TTestColumns> lSet = Columns({A, B, C}, TMediaTypes{cmScreen, cmExcel});
  for (const TShellColumnId& lId : {lGoodGroup, lGoneGroup, lProperty})
    lSet->AddColumn(lId, TMediaTypes());
  // Hidden means hidden in all media of the set, here screen and Excel. B qualifies but survives,
  // because default columns are added as not droppable.
  lSet->GetColumn(B)->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lSet->GetColumn(B)->GetMedia()->GetItem(cmExcel)->SetVisible(false); // hidden, but may not be dropped
  lSet->GetColumn(lProperty)->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lSet->GetColumn(lProperty)->GetMedia()->GetItem(cmExcel)->SetVisible(false);
  // Columns added with the two-argument AddColumn are droppable, so this one needs the flag
  // cleared to survive while hidden in both media.
  lSet->GetColumn(lProperty)->SetSanitizeWhenHidden(false);
  lSet->GetColumn(C)->SetSanitizeWhenHidden(true); // droppable, but visible
  // Still visible during the first Sanitize and valid with pid 0, so it stays. It is hidden
  // afterwards to show that the same column then goes.
  const Ref<IColumn> lHiddenDroppable = lSet->GetColumn(lGoodGroup);
  lSet->Sanitize();
  // Only lGoneGroup is missing: its pid 1 fails validation, and being visible does not save it.
  EXPECT_EQ(lSet->GetColumnIds(), (TMetaDataArray{A, B, C, lGoodGroup, lProperty}));

  lHiddenDroppable->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lHiddenDroppable->GetMedia()->GetItem(cmExcel)->SetVisible(false);
  lSet->Sanitize();
  EXPECT_EQ(lSet->GetColumnIds(), (TMetaDataArray{A, B, C, lProperty}));
  // Two of the six columns are gone, at orders 3 and 4, and lProperty has moved up from 5 to 3.
  EXPECT_EQ(Orders(lSet.get(), cmScreen), (QList<int32_t>{0, 1, 2, 3}));
  // A failed EXPECT does not leave the test, so the container is still torn down and the
  // registered provider does not reach later tests.
  TQivGlobalContainer::Finalize();
}

TEST(ViewTypeColumns, ShowSizeChangeColumns)
{
  const TShellColumnId lChange = Own(vt_SizeChange), lPercent = Own(vt_SizeChangePercent);
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmExcel, cmHTML});
  // Both columns start hidden in all three media of the set; the percentage is then shown in Excel
  // to give that medium a different starting point.
  lSet->AddColumn(lChange, TMediaTypes{cmScreen, cmExcel, cmHTML});
  lSet->AddColumn(lPercent, TMediaTypes{cmScreen, cmExcel, cmHTML});
  lSet->GetColumn(lPercent)->GetMedia()->GetItem(cmExcel)->SetVisible(true);
  EXPECT_EQ(lSet->GetVisibleCount(cmScreen), 0);
  // The pair is shown in a requested medium if neither column is visible there. The screen goes
  // from 0 to 2, while Excel already shows the percentage and stays unchanged.
  lSet->ShowSizeChangeColumns(TMediaTypes{cmScreen, cmExcel});
  EXPECT_EQ(lSet->GetVisibleCount(cmScreen), 2);
  EXPECT_FALSE(lSet->GetColumn(lChange)->GetMedia()->GetItem(cmExcel)->GetVisible()); // one was visible already
  EXPECT_EQ(lSet->GetVisibleCount(cmHTML), 0);                                        // not asked for

  // Both columns must be present: with the percentage missing, the call throws.
  const Ref<TViewTypeColumns> lWithout = Make<TViewTypeColumns>();
  lWithout->AddColumn(lChange, TMediaTypes());
  EXPECT_THROW(lWithout->ShowSizeChangeColumns(TMediaTypes()), EListError);
}

TEST(ViewTypeColumns, CopyAssignAndMerge)
{
  const Ref<TTestColumns> lSource = Columns({A, B}, TMediaTypes{cmScreen});
  lSource->SetSortOptions(cmScreen, TColumnSortOptions::Create(B));
  lSource->SetHiddenAtStartup({B});
  lSource->GetColumn(B)->GetMedia()->GetItem(cmScreen)->SetWidth(11);

  const Ref<TViewTypeColumns> lCopy = Make<TViewTypeColumns>(Ref<IViewTypeColumns>(lSource));
  EXPECT_EQ(lCopy->GetColumnIds(), (TMetaDataArray{A, B}));
  // The copy constructor leaves the sort options at their defaults, although it takes over the
  // columns and the list hidden at startup. Merge below does carry the sort options across.
  EXPECT_EQ(lCopy->GetSortOptions(cmScreen), TColumnSortOptions::Default());
  EXPECT_EQ(lCopy->GetHiddenAtStartup(), TMetaDataArray{B});
  EXPECT_NE(lCopy->GetColumn(B), lSource->GetColumn(B)); // deep copy
  EXPECT_EQ(lCopy->GetColumn(B)->GetMedia()->GetItem(cmScreen)->GetWidth(), 11);

  const Ref<TTestColumns> lTarget = Columns({B, C}, TMediaTypes{cmScreen});
  const Ref<IColumn> lTargetB = lTarget->GetColumn(B);
  // B is in both sets and receives the source's values, such as width 11. C exists in the target
  // alone and stays, and A is new and goes to the end, giving {B, C, A}.
  lTarget->Merge(lSource);
  EXPECT_EQ(lTarget->GetColumnIds(), (TMetaDataArray{B, C, A}));
  EXPECT_EQ(lTarget->GetColumn(B), lTargetB); // assigned in place
  EXPECT_EQ(lTargetB->GetMedia()->GetItem(cmScreen)->GetWidth(), 11);
  EXPECT_EQ(lTarget->GetSortOptions(cmScreen), TColumnSortOptions::Create(B));
}

TEST(ColumnSortOptions, DefaultsAndDirections)
{
  EXPECT_EQ(TColumnSortOptions::GetDefaultDirection(Own(vt_Size)), sdDescending);
  EXPECT_EQ(TColumnSortOptions::GetDefaultDirection(Own(vt_Cost)), sdDescending);
  EXPECT_EQ(TColumnSortOptions::GetDefaultDirection(Own(vt_Name)), sdAscending);
  // A column that is not one of the program's own view types falls back to ascending.
  EXPECT_EQ(TColumnSortOptions::GetDefaultDirection(TShellColumnId(TShellColumns::Fmt_Volume, 2)), sdAscending);
  EXPECT_FALSE(TColumnSortOptions::Default().HasSortColumn());
  EXPECT_TRUE(TColumnSortOptions::Create(B).HasSortColumn());
  // A sort column alone is not enough: setting NoSorting overrules it while the column remains
  // stored.
  TColumnSortOptions lOff = TColumnSortOptions::Create(B);
  lOff.NoSorting = true;
  EXPECT_FALSE(lOff.HasSortColumn());
  EXPECT_TRUE(TColumnSortOptions::NoSort().NoSorting);
}

// ---- List column sets ------------------------------------------------------------------------

TEST(ViewTypeListColumns, DefaultVisibleColumns)
{
  // The overload without a presenter returns the full list of 11. A default-constructed presenter
  // id is not the same thing and gives the 9 common columns.
  const TMetaDataArray lAll = TViewTypeListColumns::GetDefaultVisibleColumns();
  ASSERT_EQ(lAll.size(), 11);
  EXPECT_EQ(lAll.first(), A);
  EXPECT_EQ(lAll.last(), Own(vt_MatchReason));
  struct TCase
  {
    TPresenterID Presenter;
    bool Allocated, MatchReason;
  } lCases[] = {
      {PresenterIDTopFilesList, true, false},
      {PresenterIDBiggestSearch, true, false},
      {PresenterIDTemporarySearch, false, true},
      {PresenterIDOldestSearch, false, false},
      {TPresenterID(), false, false},
  };
  for (const TCase& lCase : lCases) {
    const TMetaDataArray lList = TViewTypeListColumns::GetDefaultVisibleColumns(lCase.Presenter);
    EXPECT_EQ(lList.contains(Own(vt_Allocated)), lCase.Allocated);
    EXPECT_EQ(lList.contains(Own(vt_MatchReason)), lCase.MatchReason);
    // Nine columns are common to all presenters, and each of the two optional ones adds one: the
    // top files list has 9 + 1 = 10.
    EXPECT_EQ(lList.size(), 9 + int(lCase.Allocated) + int(lCase.MatchReason));
  }
}

TEST(ViewTypeListColumns, ThreeIdsShowAllFourShowDefaults)
{
  const Ref<TViewTypeListColumns> lThree = Make<TViewTypeListColumns>(TMetaDataArray{B, D, X});
  EXPECT_EQ(VisibleIds(lThree.get(), cmScreen), (TMetaDataArray{B, D, X}));
  EXPECT_EQ(lThree->GetMediaTypes(), TMediaTypes{cmScreen});
  EXPECT_FALSE(lThree->GetColumn(B)->GetSanitizeWhenHidden());

  // Five entries are passed, but the repeated D and the invalid id are removed before counting.
  // Three remain, so the rule for short lists applies and all are shown.
  const Ref<TViewTypeListColumns> lFour = Make<TViewTypeListColumns>(TMetaDataArray{B, D, X, D, TShellColumnId()});
  EXPECT_EQ(lFour->GetColumnIds(), (TMetaDataArray{B, D, X})); // valid ids once; three left: all shown
  // With four distinct ids the default visibility decides: B and X are shown, D and the hardlinks
  // column are hidden. Hidden columns still take up an order, hence 0 to 3.
  const Ref<TViewTypeListColumns> lFive = Make<TViewTypeListColumns>(TMetaDataArray{B, D, X, Own(vt_Hardlinks)});
  EXPECT_EQ(VisibleIds(lFive.get(), cmScreen), (TMetaDataArray{B, X}));
  EXPECT_EQ(Orders(lFive.get(), cmScreen), (QList<int32_t>{0, 1, 2, 3}));

  lFive->Initialize(false);
  EXPECT_EQ(lFive->GetCount(), 4);
  lFive->GetColumn(D)->GetMedia()->GetItem(cmScreen)->SetVisible(true);
  // A forced call rebuilds from the ids given at construction and restores the default visibility,
  // so the change to D is lost. The unforced call before it left the filled set alone.
  lFive->Initialize(true);
  EXPECT_FALSE(lFive->GetColumn(D)->GetMedia()->GetItem(cmScreen)->GetVisible());
}

// ---- Persistence -------------------------------------------------------------------------------

TEST(ColumnSetPersistence, RoundTripKeepsEverything)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TTestColumns> lWritten = Columns({A, B, C});
  // This fourth column is not among the reader's defaults, so it can only reach the reader through
  // the store. SetOrders on the next line needs four values because of it.
  lWritten->AddColumn(TShellColumnId(UserColumnsFormatId, 3), TMediaTypes{cmPDF});
  SetOrders(lWritten.get(), cmExcel, {3, 2, 1, 0});
  lWritten->GetColumn(B)->GetMedia()->GetItem(cmText)->SetWidth(17);
  lWritten->GetColumn(C)->GetMedia()->GetItem(cmMail)->SetVisible(false);
  lWritten->GetColumn(C)->GetMedia()->GetItem(cmSQLite)->SetFixed(true);
  lWritten->GetColumn(C)->SetAlignment(taCenter);
  TColumnSortOptions lSort = TColumnSortOptions::Create(B);
  // Replaces the direction chosen by Create, and must come back from the store as the same number.
  lSort.SortDirection = 255;
  lWritten->SetSortOptions(cmHTML, lSort);
  lWritten->SetSortOptions(cmScreen, TColumnSortOptions::NoSort());
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Columns"));
  // Writing has to leave the store at the position where it started, otherwise the next section
  // name would be looked up in the wrong place.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));

  const Ref<TTestColumns> lRead = Columns({A, B, C});
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
  ASSERT_EQ(lRead->GetColumnIds(), lWritten->GetColumnIds());
  for (const TShellColumnId& lId : lWritten->GetColumnIds()) {
    const Ref<IColumn> lWrittenColumn = lWritten->GetColumn(lId), lReadColumn = lRead->GetColumn(lId);
    EXPECT_EQ(lReadColumn->GetAlignment(), lWrittenColumn->GetAlignment());
    EXPECT_EQ(lReadColumn->GetSanitizeWhenHidden(), lWrittenColumn->GetSanitizeWhenHidden());
    // Compares every medium, not just the ones altered above, so a value written to the wrong
    // medium is noticed too.
    for (int i = 0; i < MediaTypeCount; ++i) {
      const auto lMedia = static_cast<TMediaType>(i);
      const Ref<IColumnSettings> lW = lWrittenColumn->GetMedia()->GetItem(lMedia);
      const Ref<IColumnSettings> lR = lReadColumn->GetMedia()->GetItem(lMedia);
      EXPECT_EQ(lR->GetVisible(), lW->GetVisible());
      EXPECT_EQ(lR->GetWidth(), lW->GetWidth());
      EXPECT_EQ(lR->GetOrder(), lW->GetOrder());
      EXPECT_EQ(lR->GetFixed(), lW->GetFixed());
    }
  }
  for (int i = 0; i < MediaTypeCount; ++i)
    EXPECT_EQ(lRead->GetSortOptions(static_cast<TMediaType>(i)), lWritten->GetSortOptions(static_cast<TMediaType>(i)));

  // Writing again replaces the old content (a removed column disappears).
  const Ref<TTestColumns> lFewer = Columns({A});
  lFewer->WriteProperties(lStore.get(), QStringLiteral("Columns"));
  // This set has no defaults that could hide a leftover: any old column still in the section would
  // show up in its ids.
  const Ref<TViewTypeColumns> lEmpty = Make<TViewTypeColumns>();
  EXPECT_TRUE(lEmpty->ReadProperties(lStore.get(), QStringLiteral("Columns")));
  EXPECT_EQ(lEmpty->GetColumnIds(), TMetaDataArray{A});
}

TEST(ColumnSetPersistence, StoredListsAgainstDefaults)
{
  // Each case stores one list and reads it into a set with the defaults A, B, C, D. Stored
  // positions below the default count of 4 can update known columns but not add unknown ones;
  // later positions can add them.
  struct TCase
  {
    const char* Name;
    TMetaDataArray Stored;
    TMetaDataArray Expected;
    // Listed in the sequence of Expected. For {A, X, B, C} the stored orders are 0, 1, 2, 3: X is
    // skipped, B takes 2 and C takes 3, and D still has its default 3, giving {0, 2, 3, 3}. In the
    // last case the dropped column had order 4, so X keeps 5 and a gap remains.
    QList<int32_t> ExpectedOrders; // on every medium
  } lCases[] = {
      {"shorter list: defaults after it", {B, A}, {A, B, C, D}, {1, 0, 2, 3}},
      {"longer list: extra column appended", {A, B, C, D, E}, {A, B, C, D, E}, {0, 1, 2, 3, 4}},
      // The list reached the end of the index: D keeps its default order until the orders
      // are normalised.
      {"unknown id inside the index is skipped", {A, X, B, C}, {A, B, C, D}, {0, 2, 3, 3}},
      {"unknown id after the index is added", {A, B, C, D, X}, {A, B, C, D, X}, {0, 1, 2, 3, 4}},
      // An own column of a type this program lacks (a later version's file) is no column here.
      {"own column of an unknown type is dropped",
       {A, B, C, D, Own(static_cast<TViewType>(ViewTypeCount + 5)), X},
       {A, B, C, D, X},
       {0, 1, 2, 3, 5}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    const Ref<TTestColumns> lWritten = Columns(lCase.Stored, TMediaTypes{cmScreen, cmHTML});
    // Width 7 marks the columns that were stored. After reading, a column must have it exactly
    // when it was in the stored list, which works as long as no default HTML width is 7.
    for (const TShellColumnId& lId : lCase.Stored)
      lWritten->GetColumn(lId)->GetMedia()->GetItem(cmHTML)->SetWidth(7);
    lWritten->WriteProperties(lStore.get(), QStringLiteral("S"));

    const Ref<TTestColumns> lRead = Columns({A, B, C, D}, TMediaTypes{cmScreen, cmHTML});
    const Ref<IColumn> lHeldA = lRead->GetColumn(A);
    EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("S")));
    EXPECT_EQ(lRead->GetColumnIds(), lCase.Expected);
    EXPECT_EQ(lRead->GetColumn(A), lHeldA); // merged in place
    EXPECT_EQ(Orders(lRead.get(), cmScreen), lCase.ExpectedOrders);
    EXPECT_EQ(Orders(lRead.get(), cmHTML), lCase.ExpectedOrders);
    for (const TShellColumnId& lId : lCase.Expected)
      EXPECT_EQ(lRead->GetColumn(lId)->GetMedia()->GetItem(cmHTML)->GetWidth() == 7, lCase.Stored.contains(lId));
  }
}

TEST(ColumnSetPersistence, FreeSpaceColumnOfRootsBecomesTheVolumeProperty)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TTestColumns> lWritten = Columns({A});
  // Both columns belong to the same family and differ in their pid. Just pid 2 comes back as the
  // volume property, and pid 3 keeps its format id.
  lWritten->AddColumn(TShellColumnId(RootColumnsFormatId, 2), TMediaTypes());
  lWritten->AddColumn(TShellColumnId(RootColumnsFormatId, 3), TMediaTypes());
  lWritten->WriteProperties(lStore.get(), QStringLiteral("S"));
  const Ref<TTestColumns> lRead = Columns({A});
  lRead->ReadProperties(lStore.get(), QStringLiteral("S"));
  EXPECT_EQ(lRead->GetColumnIds(),
            (TMetaDataArray{A, TShellColumnId(TShellColumns::Fmt_Volume, 2), TShellColumnId(RootColumnsFormatId, 3)}));
}

TEST(ColumnSetPersistence, VersionGate)
{
  const int lRunning = TVersion::ProductVersion().fMajor;
  struct TCase
  {
    // Zero leaves the version the store already carries. With a running major version of 20, for
    // example, 19.1 and 20 are accepted and 18.95 is refused, so the previous major version is the
    // oldest one read and the fraction is not rounded up.
    double Version;
    bool Read;
  } lCases[] = {{0, true}, {lRunning - 1 + 0.1, true}, {double(lRunning), true}, {lRunning - 2 + 0.95, false}};
  for (const TCase& lCase : lCases) {
    // For a running major version below 2 the computed older versions can be negative, and such a
    // case is skipped.
    if (lCase.Version < 0)
      continue;
    const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    const Ref<TTestColumns> lWritten = Columns({A, B});
    lWritten->GetColumn(B)->GetMedia()->GetItem(cmScreen)->SetWidth(3);
    lWritten->WriteProperties(lStore.get(), QStringLiteral("S"));
    if (lCase.Version > 0)
      SetWriterVersion(lStore.get(), lCase.Version);
    const Ref<TTestColumns> lRead = Columns({A, B});
    EXPECT_EQ(lRead->ReadProperties(lStore.get(), QStringLiteral("S")), lCase.Read) << lCase.Version;
    // A refused read must not change the set either, so the stored width 3 appears only if the
    // return value was true.
    EXPECT_EQ(lRead->GetColumn(B)->GetMedia()->GetItem(cmScreen)->GetWidth() == 3, lCase.Read) << lCase.Version;
  }
}

TEST(ColumnSetPersistence, IncompleteSortOptionsLeaveThatMediumAlone)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TTestColumns> lWritten = Columns({A, B});
  lWritten->SetSortOptions(cmScreen, TColumnSortOptions::Create(B));
  lWritten->SetSortOptions(cmExcel, TColumnSortOptions::Create(B));
  lWritten->WriteProperties(lStore.get(), QStringLiteral("S"));
  // The backslashes separate nested sections, with one section per medium below SortOptions.
  // coNever makes a missing section fail the assertion instead of creating it.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("S\\SortOptions\\cmExcel"), coNever));
  lStore->DeleteOption(QStringLiteral("SortNoSorting"));
  lStore->MoveToFirstLevelSection();

  const Ref<TTestColumns> lRead = Columns({A, B});
  // NoSort differs both from the stored options and from the defaults, so finding it afterwards
  // proves that the incomplete entry was neither applied in part nor reset.
  lRead->SetSortOptions(cmExcel, TColumnSortOptions::NoSort());
  lRead->ReadProperties(lStore.get(), QStringLiteral("S"));
  EXPECT_EQ(lRead->GetSortOptions(cmScreen), TColumnSortOptions::Create(B));
  EXPECT_EQ(lRead->GetSortOptions(cmExcel), TColumnSortOptions::NoSort());
}

TEST(ColumnSetPersistence, MissingOrEmptySectionReadsNothing)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TTestColumns> lRead = Columns({A, B});
  EXPECT_FALSE(lRead->ReadProperties(lStore.get(), QStringLiteral("S")));
  // Creates the section without content, so the second read finds it but has nothing to take. It
  // must return false just as for a missing section.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("S"), coIfNotExists));
  lStore->MoveToFirstLevelSection();
  EXPECT_FALSE(lRead->ReadProperties(lStore.get(), QStringLiteral("S")));
  EXPECT_EQ(lRead->GetColumnIds(), (TMetaDataArray{A, B}));
  // The failed reads must also leave the store at the position where they began.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
}

// ---- Per-presenter column sets and the columns mapper -----------------------------------------

TEST(PresenterColumnsDictionary, RoundTripDuplicatesAndOldFiles)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TPresenterColumnsDictionary> lWritten = Make<TPresenterColumnsDictionary>(true);
  const Ref<TViewTypeListColumns> lTop = Make<TViewTypeListColumns>(TMetaDataArray{A, C, X});
  // Three ids would all be visible by default, so hiding X lets the check after reading tell
  // stored visibility from default visibility.
  lTop->GetColumn(X)->GetMedia()->GetItem(cmScreen)->SetVisible(false);
  lWritten->Add(PresenterIDTopFilesList, lTop);
  lWritten->Add(PresenterIDOldestSearch, Make<TViewTypeListColumns>(TMetaDataArray{B}));
  lWritten->WriteProperties(lStore.get(), QStringLiteral("ListPresenterColumns"));
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("ListPresenterColumns"), coNever));
  EXPECT_EQ(lStore->ReadObjectType(), QStringLiteral("TPresenterColumnsDictionary"));
  lStore->MoveToFirstLevelSection();

  const Ref<TPresenterColumnsDictionary> lRead = Make<TPresenterColumnsDictionary>(true);
  // This entry is not in the store. The count of 2 after reading shows that the old content is
  // replaced, not merged as in a single column set.
  lRead->Add(PresenterIDResults, Make<TViewTypeListColumns>(TMetaDataArray{A}));
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("ListPresenterColumns")));
  EXPECT_EQ(lRead->GetCount(), 2);
  const Ref<IViewTypeColumns> lReadTop = lRead->GetItem(PresenterIDTopFilesList);
  EXPECT_EQ(lReadTop->GetColumnIds(), (TMetaDataArray{A, C, X}));
  EXPECT_EQ(VisibleIds(lReadTop.get(), cmScreen), (TMetaDataArray{A, C}));

  // Two items with the same presenter: the later one wins.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("ListPresenterColumns"), coNever));
  ASSERT_TRUE(lStore->MoveToFirstChild());
  ASSERT_TRUE(lStore->MoveToNextSibling());
  // The second item, which holds {B}, gets the key of the first. Reading then leaves a single
  // entry for that presenter with B as its column.
  lStore->WriteString(QStringLiteral("Key"), TSerializableGUIDIntegerDictionary::GUIDToString(PresenterIDTopFilesList));
  lStore->MoveToFirstLevelSection();
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("ListPresenterColumns")));
  EXPECT_EQ(lRead->GetCount(), 1);
  EXPECT_EQ(lRead->GetItem(PresenterIDTopFilesList)->GetColumnIds(), TMetaDataArray{B});

  // Settings of a much older program are not taken over.
  SetWriterVersion(lStore.get(), TVersion::ProductVersion().fMajor - 3);
  const Ref<TPresenterColumnsDictionary> lOld = Make<TPresenterColumnsDictionary>(false);
  EXPECT_FALSE(lOld->ReadProperties(lStore.get(), QStringLiteral("ListPresenterColumns")));
  EXPECT_EQ(lOld->GetCount(), 0);
}

TEST(ColumnsMapper, KeysByFirstRequestCaseInsensitive)
{
  const Ref<TColumnsMapper> lMapper = Make<TColumnsMapper>();
  EXPECT_EQ(lMapper->GetIndex(QStringLiteral("txt")), 0);
  EXPECT_EQ(lMapper->GetIndex(QStringLiteral("Documents")), 1);
  // A name gets the next free index on its first request, and later requests return it. This one
  // differs from "txt" in case alone and therefore gets 0 again.
  EXPECT_EQ(lMapper->GetIndex(QStringLiteral("TXT")), 0);
  EXPECT_EQ(lMapper->GetIndex(QString::fromUtf8("\xC3\xA4")), 2); // "ä"
  EXPECT_EQ(lMapper->GetIndex(QString::fromUtf8("\xC3\x84")), 3); // "Ä": only A-Z ignore case
  EXPECT_EQ(lMapper->GetName(1), QStringLiteral("Documents"));
  // Four names are registered under 0 to 3, so 9 is out of range and throws.
  EXPECT_THROW(lMapper->GetName(9), EListError);

  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lMapper->WriteProperties(lStore.get(), QStringLiteral("CustomColumnsMapper"));
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("CustomColumnsMapper"), coNever));
  EXPECT_EQ(lStore->ReadObjectType(), QStringLiteral("TColumnsMapper"));
  lStore->MoveToFirstLevelSection();
  const Ref<TColumnsMapper> lRead = Make<TColumnsMapper>();
  // Must be gone after reading: the count is 4, not 5, and index 0 belongs to the first stored
  // name again.
  lRead->GetIndex(QStringLiteral("stale"));
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("CustomColumnsMapper")));
  EXPECT_EQ(lRead->GetCount(), 4);
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(lRead->GetName(i), lMapper->GetName(i));
  // Numbering continues behind the names that were read, so a new name cannot take an index
  // already in use.
  EXPECT_EQ(lRead->GetIndex(QStringLiteral("new")), 4);
}

} // namespace
