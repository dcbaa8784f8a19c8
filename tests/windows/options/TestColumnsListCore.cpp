// The column chooser's core: what it lists for a medium (fixed and never-listed columns),
// how clicks, the space key and moves change it, the refusal to hide the last column, and
// what it writes back.
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "settings/Korvalin.Options.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Korvalin.UI.ColumnsListView.Core.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <gtest/gtest.h>

namespace {

// The main settings' Details columns, on every medium, as a new settings object has them.
class ColumnsListCore : public TSettingsTestBase
{
protected:
  // With sbdNever a settings object does not write itself to the file when it goes away, so the
  // file changes only where a test calls WriteOptions or saves the dialog's core.
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  }
  void TearDown() override
  {
    // The settings go before the base class tears down, the reverse of the order in SetUp, so the
    // fixture holds none while the base cleans up.
    fSettings.Reset();
    TSettingsTestBase::TearDown();
  }
  // Makes a new TViewTypeColumns from the settings' columns on each call. The medium is ignored:
  // the argument only shows at the call which medium the test then reads.
  Ref<IViewTypeColumns> DefaultColumns(TMediaType /*pMedia*/) const
  {
    // The Ref returned by Make lives until the end of the full expression, so the object is still
    // held while the interface Ref takes it over from the raw pointer.
    return Ref<IViewTypeColumns>(Make<TViewTypeColumns>(Ref<IViewTypeColumns>(fSettings->Columns())).get());
  }
  Ref<TGlobalOptions> fSettings;
};

// Gives the column's present position, or -1 when the list does not hold it. A move makes the
// index stale.
int IndexOf(const TColumnsListCore& pList, TViewType pViewType)
{
  for (int lIndex = 0; lIndex < pList.Items().size(); ++lIndex)
    if (pList.Items()[lIndex].Column == Own(pViewType))
      return lIndex;
  return -1;
}

// The result is empty when the column has no settings for the medium. The column itself must exist
// in pColumns, because what GetColumn returns is used at once.
Ref<IColumnSettings> SettingsOf(IViewTypeColumns* pColumns, const TShellColumnId& pColumn, TMediaType pMedia)
{
  Ref<IColumnSettings> lSettings;
  pColumns->GetColumn(pColumn)->GetMedia()->TryGetValue(pMedia, lSettings);
  return lSettings;
}

TEST_F(ColumnsListCore, ListsTheColumnsInTheirOrderWithTheirVisibility)
{
  const Ref<IViewTypeColumns> lColumns = DefaultColumns(cmScreen);
  TColumnsListCore lList;
  lList.ApplyFromViewTypeColumns(lColumns.get(), cmScreen);
  ASSERT_FALSE(lList.Items().isEmpty());
  // Starting at -1 lets an order of 0 pass as the first. The comparison is strict, so two listed
  // columns may not share an order, but gaps between orders are allowed.
  int lLastOrder = -1;
  for (const TColumnListItem& lItem : lList.Items()) {
    const Ref<IColumnSettings> lSettings = SettingsOf(lColumns.get(), lItem.Column, cmScreen);
    ASSERT_TRUE(lSettings);
    EXPECT_GT(lSettings->GetOrder(), lLastOrder);
    lLastOrder = lSettings->GetOrder();
    EXPECT_EQ(lItem.State, lSettings->GetVisible() ? ssChecked : ssUnChecked) << lItem.Caption.toStdString();
    EXPECT_EQ(lItem.Caption, TMetaDataHelper::GetCaption(lItem.Column));
  }
  // Unchanged, nothing is written; a disabled list shows grey states.
  EXPECT_FALSE(lList.ApplyToViewTypeColumns(lColumns.get(), cmScreen));
  lList.ApplyFromViewTypeColumns(lColumns.get(), cmScreen, false);
  for (const TColumnListItem& lItem : lList.Items())
    EXPECT_TRUE(lItem.State == ssGrayed || lItem.State == ssDisabled);
}

TEST_F(ColumnsListCore, XmlAndSqliteListTheirFixedColumnsGreyChecked)
{
  const Ref<IViewTypeColumns> lXmlColumns = DefaultColumns(cmXML);
  TColumnsListCore lXml;
  lXml.ApplyFromViewTypeColumns(lXmlColumns.get(), cmXML);
  const int lName = IndexOf(lXml, vt_Name);
  ASSERT_GE(lName, 0);
  EXPECT_EQ(lXml.Items()[lName].State, ssGrayed);
  // The click on a fixed column returns true although its state stays grey: false is kept for a
  // refused change, not for one without effect.
  EXPECT_TRUE(lXml.ToggleItem(lName));
  EXPECT_EQ(lXml.Items()[lName].State, ssGrayed);
  // A column that the medium never lists is absent altogether, unlike a fixed one, which is listed
  // in grey.
  EXPECT_EQ(IndexOf(lXml, vt_MD5), -1);
  for (const TColumnListItem& lItem : lXml.Items())
    EXPECT_TRUE(TMetaDataHelper::IsViewType(lItem.Column));

  const Ref<IViewTypeColumns> lSqliteColumns = DefaultColumns(cmSQLite);
  TColumnsListCore lSqlite;
  lSqlite.ApplyFromViewTypeColumns(lSqliteColumns.get(), cmSQLite);
  for (const TColumnListItem& lItem : lSqlite.Items()) {
    const bool lFixed = TMetaDataHelper::IsInViewTypes(
        lItem.Column, TViewTypes{vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_CreationDate, vt_LastAccess,
                                 vt_LastChange, vt_Attributes, vt_Extension, vt_DisplayPath});
    // Tested in both directions: a column of the set must be grey, and a grey column must belong
    // to the set.
    EXPECT_EQ(lItem.State == ssGrayed, lFixed) << lItem.Caption.toStdString();
    if (!lFixed) {
      // lItem is a reference into the list's contiguous storage, so its distance from the first
      // element is its index.
      const int lIndex = static_cast<int>(&lItem - lSqlite.Items().constData());
      // Copied before the click, since lItem may refer to the very item that ToggleItem changes.
      const TQivSelectionState lBefore = lItem.State;
      EXPECT_TRUE(lSqlite.ToggleItem(lIndex));
      EXPECT_NE(lSqlite.Items()[lIndex].State, lBefore);
      // The loop must end here: ToggleItem has changed the items it is walking over, so its
      // iterators and lItem may no longer be valid.
      break;
    }
  }
}

TEST_F(ColumnsListCore, ClicksAndSpaceToggleTheSelectionAndTheLastColumnStays)
{
  const Ref<IViewTypeColumns> lColumns = DefaultColumns(cmScreen);
  TColumnsListCore lList;
  lList.ApplyFromViewTypeColumns(lColumns.get(), cmScreen);
  // Items 0 and 1 form the selection, and item 2 is the one clicked outside it.
  ASSERT_GE(lList.Items().size(), 3);
  // Every item visible first.
  for (int lIndex = 0; lIndex < lList.Items().size(); ++lIndex)
    if (lList.Items()[lIndex].State == ssUnChecked)
      lList.ToggleItem(lIndex);
  // A click on a selected item toggles the selection, on another item that item alone.
  lList.SetSelection({0, 1});
  // Item 1 belongs to the selection {0, 1}, so one click unchecks both items.
  EXPECT_TRUE(lList.ToggleItem(1));
  EXPECT_EQ(lList.Items()[0].State, ssUnChecked);
  EXPECT_EQ(lList.Items()[1].State, ssUnChecked);
  // Item 2 lies outside the selection and changes alone. The click leaves the selection at {0, 1},
  // which the space key below relies on.
  EXPECT_TRUE(lList.ToggleItem(2));
  EXPECT_EQ(lList.Items()[2].State, ssUnChecked);
  EXPECT_EQ(lList.Items()[0].State, ssUnChecked);
  EXPECT_TRUE(lList.SpaceKey()); // the first selected is unchecked: all selected become checked
  EXPECT_EQ(lList.Items()[0].State, ssChecked);
  EXPECT_EQ(lList.Items()[1].State, ssChecked);
  // Unchecking every item: the last one changed is checked again, and the change refused.
  QList<int> lAll;
  for (int lIndex = 0; lIndex < lList.Items().size(); ++lIndex)
    lAll.append(lIndex);
  lList.SetSelection(lAll);
  // With everything selected, a click on the checked item 0 would uncheck the whole list. Item 0
  // stays checked and the result is false, yet the other items do lose their check marks.
  EXPECT_FALSE(lList.ToggleItem(0));
  EXPECT_EQ(lList.Items()[0].State, ssChecked);
  for (int lIndex = 1; lIndex < lList.Items().size(); ++lIndex)
    EXPECT_EQ(lList.Items()[lIndex].State, ssUnChecked);
  // The first selected item decides the direction. Item 0 is checked, so the space key would
  // uncheck all, and it is refused in the same way.
  EXPECT_FALSE(lList.SpaceKey());
  EXPECT_EQ(lList.Items()[0].State, ssChecked);
  EXPECT_EQ(TColumnsListCore::AtLeastOneColumnText(), QStringLiteral("At least one column must be selected!"));
}

TEST_F(ColumnsListCore, MovesKeepTheSelectionTogetherAndTheOrderIsWrittenBack)
{
  const Ref<IViewTypeColumns> lColumns = DefaultColumns(cmScreen);
  TColumnsListCore lList;
  lList.ApplyFromViewTypeColumns(lColumns.get(), cmScreen);
  // With four columns the last one, moved to the top further down, is none of the three that
  // change places first.
  ASSERT_GE(lList.Items().size(), 4);
  // Without a selection there is no column to return, and neither direction of move is offered.
  EXPECT_THROW(lList.GetSelectedMetaData(), EInvalidArgumentValue);
  EXPECT_FALSE(lList.CanMoveUp());
  EXPECT_FALSE(lList.CanMoveDown());
  lList.SetSelection({0});
  EXPECT_FALSE(lList.CanMoveUp());
  EXPECT_TRUE(lList.CanMoveDown());
  const TShellColumnId lFirst = lList.Items()[0].Column;
  const TShellColumnId lSecond = lList.Items()[1].Column;
  const TShellColumnId lThird = lList.Items()[2].Column;
  lList.SetSelection({0, 1});
  // The selected block moves by one place and keeps its inner order: first, second, third becomes
  // third, first, second.
  lList.MoveDown();
  EXPECT_EQ(lList.Items()[0].Column, lThird);
  EXPECT_EQ(lList.Items()[1].Column, lFirst);
  EXPECT_EQ(lList.Items()[2].Column, lSecond);
  EXPECT_TRUE(lList.Items()[1].Selected && lList.Items()[2].Selected && !lList.Items()[0].Selected);
  // With several columns selected, the topmost one is returned, here the one now at index 1.
  EXPECT_EQ(lList.GetSelectedMetaData(), lFirst);
  lList.SetSelection({int(lList.Items().size()) - 1});
  EXPECT_FALSE(lList.CanMoveDown());
  const TShellColumnId lLast = lList.Items().constLast().Column;
  // One step fewer than there are items brings the last column to the top: with five items, four
  // moves take it from index 4 to 0.
  for (int lStep = 1; lStep < lList.Items().size(); ++lStep)
    lList.MoveUp();
  EXPECT_EQ(lList.Items()[0].Column, lLast);
  EXPECT_FALSE(lList.CanMoveUp());
  // The return value is true because the order differs from the one loaded. Writing back numbers
  // the listed columns by position, from 0.
  ASSERT_TRUE(lList.ApplyToViewTypeColumns(lColumns.get(), cmScreen));
  for (int lIndex = 0; lIndex < lList.Items().size(); ++lIndex)
    EXPECT_EQ(SettingsOf(lColumns.get(), lList.Items()[lIndex].Column, cmScreen)->GetOrder(), lIndex);
  // A second list filled from the same columns shows that the new order is stored in them and not
  // just held by lList.
  TColumnsListCore lReread;
  lReread.ApplyFromViewTypeColumns(lColumns.get(), cmScreen);
  ASSERT_EQ(lReread.Items().size(), lList.Items().size());
  EXPECT_EQ(lReread.Items()[0].Column, lLast);
}

} // namespace

namespace {

// The Top Files page: the list shows the top-files list's screen columns, OK writes the
// changed visibility into the file, Cancel nothing.
TEST_F(ColumnsListCore, TheTopFilesPageWritesTheTopFilesListsScreenColumns)
{
  // The set the top-files list made when it was first shown.
  fSettings->ListPresenterColumns()->AddOrSetValue(
      PresenterIDTopFilesList,
      Ref<IViewTypeColumns>(Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_LastChange)},
                                                       TMetaDataArray{Own(vt_Name), Own(vt_Size)})
                                .get()));
  // The set must be in the file before the dialog's core is used, because VisibleInFile expects to
  // find it there even after Cancel.
  fSettings->WriteOptions();
  TOptionsDialogCore lCore(fSettings.get());
  lCore.Load();
  TColumnsListCore& lList = lCore.TopFilesColumns();
  ASSERT_GE(lList.Items().size(), 2);
  int lChanged = -1;
  // Stops at the first item that a click can change; grey items are passed over because toggling
  // them has no effect.
  for (int lIndex = 0; lIndex < lList.Items().size() && lChanged < 0; ++lIndex)
    if (lList.Items()[lIndex].State == ssUnChecked || lList.Items()[lIndex].State == ssChecked)
      lChanged = lIndex;
  ASSERT_GE(lChanged, 0);
  // Column and visibility are noted before the click, as the state to compare the file with after
  // Cancel and after Save.
  const TShellColumnId lColumn = lList.Items()[lChanged].Column;
  const bool lWasVisible = lList.Items()[lChanged].State == ssChecked;
  ASSERT_TRUE(lList.ToggleItem(lChanged));
  lCore.Cancel();
  // Each call reads the file through a new settings object, so it sees what was saved and not what
  // fSettings holds in memory. If the set is missing, the expectation fails and the result is
  // false.
  const auto VisibleInFile = [&lColumn] {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    Ref<IViewTypeColumns> lColumns;
    EXPECT_TRUE(lRead->ListPresenterColumns()->TryGetValue(PresenterIDTopFilesList, lColumns));
    return lColumns && SettingsOf(lColumns.get(), lColumn, cmScreen)->GetVisible();
  };
  EXPECT_EQ(VisibleInFile(), lWasVisible);
  // Loading again drops the cancelled click, so the same index is toggled from its stored state
  // once more. Without this the second click would undo the first.
  lCore.Load();
  ASSERT_TRUE(lCore.TopFilesColumns().ToggleItem(lChanged));
  ASSERT_TRUE(lCore.Save());
  EXPECT_EQ(VisibleInFile(), !lWasVisible);
}

// Settings whose top-files list was never shown: the page lists the list's default columns.
TEST_F(ColumnsListCore, WithoutAStoredSetThePageListsTheListsDefaultColumns)
{
  TOptionsDialogCore lCore(fSettings.get());
  lCore.Load();
  QList<TShellColumnId> lVisible;
  for (const TColumnListItem& lItem : lCore.TopFilesColumns().Items())
    if (lItem.State == ssChecked)
      lVisible.append(lItem.Column);
  const TMetaDataArray lDefaults = TopFilesListDefaultVisibleColumns();
  // Equal sizes together with the containment check below make the two sets the same, whatever
  // their order.
  EXPECT_EQ(lVisible.size(), lDefaults.size());
  for (const TShellColumnId& lColumn : lDefaults)
    EXPECT_TRUE(lVisible.contains(lColumn)) << TMetaDataHelper::GetCaption(lColumn).toStdString();
  // The page also lists columns that are not visible by default, so that a user can switch them
  // on.
  EXPECT_GT(lCore.TopFilesColumns().Items().size(), lDefaults.size());
}

} // namespace
