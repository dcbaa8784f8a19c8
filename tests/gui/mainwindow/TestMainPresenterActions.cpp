// The main window's presenter actions offscreen: the sort commands carry their columns and
// sort by them (the size one by the view mode's), one checked at a time; the history
// chart's relocation and purge are of their chart classes, and its menu shows them as the
// user-interface level allows while the menu bar keeps them.
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.PopupMenus.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/support/TestSupport.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {

class MainPresenterActions : public TMainWindowTestBase
{
};

// The items of pMenu that stand for pAction (the action itself or an item of its own).
QAction* ItemOf(const QMenu* pMenu, const QString& pAction)
{
  for (QAction* lItem : pMenu->actions())
    if (lItem->objectName() == pAction || lItem->objectName() == pAction + QStringLiteral("Item"))
      return lItem;
  return nullptr;
}

TEST_F(MainPresenterActions, TheSortCommandsCarryTheirColumnsAndSortByThem)
{
  OpenWindow(true);
  auto* lByName = qobject_cast<TQivViewTypeAction*>(fForm->Action(S("SortByNameAction")));
  auto* lBySize = qobject_cast<TQivViewTypeAction*>(fForm->Action(S("SortBySizeAction")));
  ASSERT_NE(lByName, nullptr);
  ASSERT_NE(lBySize, nullptr);
  EXPECT_EQ(lByName->Value(), vt_Name);
  EXPECT_EQ(lBySize->Value(), vt_Size);
  EXPECT_EQ(lByName->text(), S("Sort by &name"));
  EXPECT_EQ(lBySize->text(), S("Sort by s&ize"));
  // The size command sorts by the column the view mode shows, whichever it is.
  for (const TViewType lMode : {vt_Allocated, vt_Size}) {
    SCOPED_TRACE(int(lMode));
    fSettings->SetViewMode(TViewTypeHelper::ToMetaData(lMode));
    lByName->trigger();
    EXPECT_EQ(fSettings->SortBy(), TViewTypeHelper::ToMetaData(vt_Name));
    fForm->UpdateActions();
    EXPECT_TRUE(lByName->isChecked());
    EXPECT_FALSE(lBySize->isChecked());
    lBySize->trigger();
    EXPECT_EQ(fSettings->SortBy(), TViewTypeHelper::ToMetaData(lMode));
    fForm->UpdateActions();
    EXPECT_FALSE(lByName->isChecked());
    EXPECT_TRUE(lBySize->isChecked());
  }
}

TEST_F(MainPresenterActions, TheHistoryMenuShowsRelocationAndPurgeAsTheLevelAllows)
{
  OpenWindow(true);
  auto* lLocation = qobject_cast<TChartHistorySelectLocationAction*>(fForm->Action(S("HistoryFileLocationAction")));
  auto* lPurge = qobject_cast<TChartPurgeHistoryAction*>(fForm->Action(S("HistoryPurgeOldDataAction")));
  ASSERT_NE(lLocation, nullptr);
  ASSERT_NE(lPurge, nullptr);
  EXPECT_EQ(lLocation->text(), S("&Change storage location..."));
  EXPECT_EQ(lPurge->text(), S("&Purge data..."));
  EXPECT_EQ(lLocation->Category(), S("History"));
  QMenu* lMenu = MainPopupMenu(*fForm, S("HistoryChartPopup"));
  ASSERT_NE(lMenu, nullptr);
  QAction* lLocationItem = ItemOf(lMenu, S("HistoryFileLocationAction"));
  QAction* lPurgeItem = ItemOf(lMenu, S("HistoryPurgeOldDataAction"));
  ASSERT_NE(lLocationItem, nullptr);
  ASSERT_NE(lPurgeItem, nullptr);
  // The relocation right before the purge, after the export.
  const QList<QAction*> lItems = lMenu->actions();
  const qsizetype lAt = lItems.indexOf(lLocationItem);
  ASSERT_GT(lAt, 0);
  EXPECT_EQ(lItems.value(lAt + 1), lPurgeItem);
  EXPECT_EQ(lItems.value(lAt - 1)->objectName(), S("ExportHistoryDataAction"));
  EXPECT_EQ(lLocationItem->text(), lLocation->text());

  IUIOptions* lOptions = fSettings->UILevelOptions();
  ASSERT_NE(lOptions, nullptr);
  struct TCase
  {
    bool Relocate, Clear;
  };
  for (const TCase lCase : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
    SCOPED_TRACE(testing::Message() << "relocate " << lCase.Relocate << ", clear " << lCase.Clear);
    for (const auto& [lOption, lOn] : {std::pair{TUIOption::AllowRelocateHistory, lCase.Relocate},
                                       std::pair{TUIOption::AllowClearHistory, lCase.Clear}})
      if (lOn)
        lOptions->Add(lOption);
      else
        lOptions->Remove(lOption);
    ASSERT_EQ(fSettings->AllowRelocateHistory(), lCase.Relocate) << "the level's switch decides";
    ASSERT_EQ(fSettings->AllowClearHistory(), lCase.Clear);
    Q_EMIT lMenu->aboutToShow();
    EXPECT_EQ(lLocationItem->isVisible(), lCase.Relocate);
    EXPECT_EQ(lPurgeItem->isVisible(), lCase.Clear);
    // The menu bar's commands stay.
    EXPECT_TRUE(lLocation->isVisible());
    EXPECT_TRUE(lPurge->isVisible());
  }
}

} // namespace
