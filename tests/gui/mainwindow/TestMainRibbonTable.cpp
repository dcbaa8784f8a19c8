// The main window's command table "MAIN": registered once, found in any letter case, its
// numbers and names in order, and how a number binds to the window's action of that name
// (or to none); the markup over it: tabs, contextual tab groups, and every number it uses in
// the table.
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"

#include <QAction>
#include <QMainWindow>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString NameOf(const TRibbonMarkupElementList& pTable, int32_t pID)
{
  TRibbonMarkupElement lElement;
  return pTable.TryGetItem(pID, lElement) ? lElement.Name : QString();
}

} // namespace

TEST(MainRibbonTableTest, RegisteredOnceWithAllItsElementsInOrder)
{
  TRibbonMarkupElementList& lTable = RegisterMainRibbonTable();
  EXPECT_EQ(&RegisterMainRibbonTable(), &lTable);
  for (const char* lName : {"MAIN", "main", "Main"})
    EXPECT_EQ(TRibbonMarkupElementList::LookupListByResourceName(QString::fromLatin1(lName)), &lTable) << lName;
  EXPECT_EQ(lTable.ResourceName(), QStringLiteral("MAIN"));
  ASSERT_EQ(lTable.Elements().size(), 321);
  QSet<QString> lNames;
  int32_t lPrevious = 0;
  for (const TRibbonMarkupElement& lElement : lTable.Elements()) {
    SCOPED_TRACE(lElement.Name.toStdString());
    EXPECT_GT(lElement.ID, lPrevious);
    lPrevious = lElement.ID;
    EXPECT_FALSE(lElement.Name.isEmpty());
    EXPECT_FALSE(lNames.contains(lElement.Name));
    lNames.insert(lElement.Name);
    EXPECT_EQ(lElement.LabelTitleResourceID, -1);
    EXPECT_EQ(lElement.LabelDescriptionResourceID, -1);
    EXPECT_EQ(lElement.TooltipTitleResourceID, -1);
    EXPECT_EQ(lElement.TooltipDescriptionResourceID, -1);
  }
  EXPECT_EQ(lTable.Elements().first().ID, 2);
  EXPECT_EQ(lTable.Elements().last().ID, 334);
}

TEST(MainRibbonTableTest, NumbersBindToTheActionOfTheirName)
{
  const TRibbonMarkupElementList& lTable = RegisterMainRibbonTable();
  QMainWindow lWindow;
  for (const char* lName : {"ExitAction", "ShowOptionsAction", "ShowSizeChangesAction", "importscanpathsfromfile",
                            "HomeTab", "ConTabGroupDetails", "OldesFilesSearchAction", "UpdateBranchAction"}) {
    auto* lAction = new QAction(&lWindow);
    lAction->setObjectName(QString::fromLatin1(lName));
  }
  struct TCase
  {
    int32_t ID;
    const char* Element; // nullptr: no element
    const char* Action;  // nullptr: no action
  };
  const TCase cCases[] = {
      {2, "ExitAction", "ExitAction"},
      {55, "ShowOptionsAction", "ShowOptionsAction"},
      {253, "ShowSizeChangesAction", "ShowSizeChangesAction"},
      // the action's name in another case still binds
      {334, "ImportScanPathsFromFile", "importscanpathsfromfile"},
      {30, "HomeTab", "HomeTab"},
      {190, "ConTabGroupDetails", "ConTabGroupDetails"},
      // numbers given after a gap
      {46, "OldesFilesSearchAction", "OldesFilesSearchAction"},
      {310, "UpdateBranchAction", "UpdateBranchAction"},
      // gaps and the ends
      {6, nullptr, nullptr},
      {1, nullptr, nullptr},
      {335, nullptr, nullptr},
      {45, nullptr, nullptr},
      // markup-only elements: no action, no failure
      {11, "CmdExportMore", nullptr},
      {283, "HideSmallFoldersSizeSpinnerAction", nullptr},
      {249, "DummyAppMenu", nullptr},
      // an element whose action the window does not have (yet)
      {35, "StartScanningAction", nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.ID);
    EXPECT_EQ(NameOf(lTable, lCase.ID), lCase.Element ? QString::fromLatin1(lCase.Element) : QString());
    const QAction* lAction = TRibbonCommandBarBuilder::CommandAction(&lWindow, lTable, lCase.ID);
    EXPECT_EQ(lAction ? lAction->objectName() : QString(),
              lCase.Action ? QString::fromLatin1(lCase.Action) : QString());
  }
}

TEST(MainRibbonTableTest, MarkupUsesTheTableAndNamesItsContextualGroups)
{
  const TRibbonMarkupElementList& lTable = RegisterMainRibbonTable();
  const TRibbonMarkup& lMarkup = MainRibbonMarkup();
  QStringList lOrdinaryTabs;
  QSet<QString> lContextGroups;
  QSet<int32_t> lOrdinaryCommands;
  for (const TRibbonMarkupTab& lTab : lMarkup) {
    const QString lTabName = NameOf(lTable, lTab.ID);
    SCOPED_TRACE(lTabName.toStdString());
    ASSERT_FALSE(lTabName.isEmpty());
    if (lTab.ContextGroupID == 0)
      lOrdinaryTabs.append(lTabName);
    else {
      const QString lGroupName = NameOf(lTable, lTab.ContextGroupID);
      EXPECT_TRUE(lGroupName.startsWith(QLatin1String("ConTabGroup"))) << lGroupName.toStdString();
      lContextGroups.insert(lGroupName);
    }
    EXPECT_FALSE(lTab.Groups.isEmpty());
    // Every tab has a title of its own, never its element's name.
    EXPECT_FALSE(lTab.Caption.isEmpty());
    EXPECT_NE(lTab.Caption, lTabName);
    for (const TRibbonMarkupGroup& lGroup : lTab.Groups) {
      EXPECT_FALSE(NameOf(lTable, lGroup.ID).isEmpty());
      EXPECT_FALSE(lGroup.Commands.isEmpty());
      for (const int32_t lID : lGroup.Commands) {
        EXPECT_FALSE(NameOf(lTable, lID).isEmpty()) << lID;
        if (lTab.ContextGroupID == 0) {
          // Ordinary tabs share the one tool bar: each command once.
          EXPECT_FALSE(lOrdinaryCommands.contains(lID)) << NameOf(lTable, lID).toStdString();
          lOrdinaryCommands.insert(lID);
        }
      }
    }
  }
  EXPECT_EQ(lOrdinaryTabs,
            (QStringList{QStringLiteral("DummyAppMenu"), QStringLiteral("HomeTab"), QStringLiteral("ViewTab"),
                         QStringLiteral("ScanTab"), QStringLiteral("ToolsTab"), QStringLiteral("HelpTab")}));
  const QSet<QString> lExpectedGroups{QStringLiteral("ConTabGroupDriveList"),
                                      QStringLiteral("ConTabGroupChart"),
                                      QStringLiteral("ConTabGroupDetails"),
                                      QStringLiteral("ConTabGroupExtensions"),
                                      QStringLiteral("ConTabGroupUsers"),
                                      QStringLiteral("ConTabGroupAgeOfFiles"),
                                      QStringLiteral("ConTabGroupTop100"),
                                      QStringLiteral("ConTabGroupHistory"),
                                      QStringLiteral("ConTabGroupDetailsSimple"),
                                      QStringLiteral("ConTabGroupHistorySimple"),
                                      QStringLiteral("ConTabGroupAgeOfFilesSimple"),
                                      QStringLiteral("ConTabGroupExtensionsSimple")};
  EXPECT_EQ(lContextGroups, lExpectedGroups);
  // The markup is built once.
  EXPECT_EQ(&MainRibbonMarkup(), &lMarkup);
}
