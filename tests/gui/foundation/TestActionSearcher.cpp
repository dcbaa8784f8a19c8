// The action searcher: which actions and controls of a window it registers, and which of
// them a typed text finds, in which order (a table of queries over one sample window).
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "gui/foundation/Qiv.UI.ActionSearcher.h"
#include "gui/foundation/Qiv.UI.Actions.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An options window: two tab pages (the second not shown), a group box, labels with and
// without a buddy, a hidden panel, and actions of several categories.
class TSearcherSampleWindow
{
public:
  // The order in which actions and controls are made here is the order cAllVisibleItems expects,
  // so a child added in the middle shifts that list and the split at its seventh entry.
  TSearcherSampleWindow()
  {
    Window = std::make_unique<QWidget>();
    // The title becomes the first part of the category of each control, as in "Options > General >
    // Scanning".
    Window->setWindowTitle(QStringLiteral("Options"));
    auto* lTabs = new QTabWidget(Window.get());
    // The pages are made without a parent because addTab gives them one, so the window deletes
    // them in the end.
    auto* lGeneral = new QWidget;
    auto* lAdvanced = new QWidget;
    lTabs->addTab(lGeneral, QStringLiteral("&General"));
    lTabs->addTab(lAdvanced, QStringLiteral("Advanced"));
    auto* lScanning = new QGroupBox(QStringLiteral("Scanning"), lGeneral);
    FollowLinks = new QCheckBox(QStringLiteral("&Follow links"), lScanning);
    FollowLinks->setToolTip(QStringLiteral("Follow symbolic links when walking folders"));
    CacheLabel = new QLabel(QStringLiteral("Cache &size:"), lScanning);
    CacheEdit = new QLineEdit(lScanning);
    // The line edit has no text of its own, so the label supplies the caption and the buddy is the
    // control to go to.
    CacheLabel->setBuddy(CacheEdit);
    // This label must not appear in any result: without a buddy there is nothing to navigate to.
    new QLabel(QStringLiteral("Note without buddy"), lScanning);
    // Two colons show that just one is cut off: the item is expected as "Ratio:".
    auto* lRatioLabel = new QLabel(QStringLiteral("Ratio::"), lScanning);
    lRatioLabel->setBuddy(new QLineEdit(lScanning));
    auto* lHiddenPanel = new QFrame(lGeneral);
    new QCheckBox(QStringLiteral("Inside hidden panel"), lHiddenPanel);
    // The check box inside is not hidden itself, so leaving it out depends on the state of its
    // parent; the box below covers the direct case.
    lHiddenPanel->hide();
    auto* lHiddenBox = new QCheckBox(QStringLiteral("Hidden box"), lGeneral);
    lHiddenBox->hide();
    // The tab widget keeps this page hidden while "General" is current, yet the item is expected
    // to be found, unlike those in the panel hidden by hand.
    new QRadioButton(QStringLiteral("Use &fast mode"), lAdvanced);
    new QPushButton(QStringLiteral("Apply"), lAdvanced);
    auto* lLayout = new QVBoxLayout(Window.get());
    lLayout->addWidget(lTabs);

    Save = AddAction(QStringLiteral("&Save"), QStringLiteral("File"));
    // The shortcut becomes part of the item's caption, "Save (Ctrl+S)", which lets the query
    // "ctrl+s" find it.
    Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    AddAction(QStringLiteral("&More Columns..."), QStringLiteral("View"));
    AddAction(QStringLiteral("Export to CSV"), QStringLiteral("Reports"));
    AddAction(QStringLiteral("Export to PDF"), QStringLiteral("Reports"));
    AddAction(QStringLiteral("Export to XLSX"), QStringLiteral("Reports"));
    TQivCustomAction* lPrint = AddAction(QStringLiteral("Print"), QStringLiteral("Reports"));
    // This hint contains "export" and "to p" on purpose: the first must stay unfound while three
    // captions match, the second must be found.
    lPrint->setToolTip(QStringLiteral("Print or export the report to paper"));
    AddAction(QStringLiteral("Secret"), QStringLiteral("File"))->setVisible(false);
    TQivCustomAction* lRefresh = AddAction(QStringLiteral("Refresh"), QStringLiteral("View"));
    // The handler keeps the address of this object, so a sample window must not be moved after
    // construction.
    lRefresh->SetOnUpdate([this](TQivCustomAction* pSender) {
      ++RefreshUpdates;
      pSender->setVisible(false);
    });
    // With no handler this action gets disabled and is missing from the expected items; its twin
    // below differs just in having one.
    AddAction(QStringLiteral("Without handler"), QStringLiteral("File"))->SetDisableIfNoHandler(true);
    TQivCustomAction* lWithHandler = AddAction(QStringLiteral("With handler"), QStringLiteral("File"));
    lWithHandler->SetDisableIfNoHandler(true);
    // An empty body is enough, since it is the presence of a handler that counts.
    lWithHandler->SetOnExecute([](TQivCustomAction*) {});
  }

  // The window is the parent and deletes the action, so the returned pointer is good only as long
  // as Window lives.
  TQivCustomAction* AddAction(const QString& pCaption, const QString& pCategory)
  {
    auto* lAction = new TQivCustomAction(Window.get());
    lAction->setText(pCaption);
    lAction->SetCategory(pCategory);
    return lAction;
  }

  // Owns the widgets and actions that the raw pointers below refer to.
  std::unique_ptr<QWidget> Window;
  QCheckBox* FollowLinks = nullptr;
  QLabel* CacheLabel = nullptr;
  QLineEdit* CacheEdit = nullptr;
  TQivCustomAction* Save = nullptr;
  // Counts the runs of Refresh's update handler, which shows whether a query touched that item.
  int RefreshUpdates = 0;
};

// The captions of the items, one text to compare and print: "a | b".
std::string SearcherCaptions(const TActionSearcherItems& pItems)
{
  QStringList lCaptions;
  for (const Ref<IActionSearcherItem>& lItem : pItems)
    lCaptions.append(lItem->GetCaption());
  return lCaptions.join(QStringLiteral(" | ")).toStdString();
}

// Puts the expected captions into the same form, so that a failure prints both lists whole and a
// query without results compares as two empty texts.
std::string SearcherCaptions(const QStringList& pCaptions)
{
  return pCaptions.join(QStringLiteral(" | ")).toStdString();
}

// Seven actions come first, then six controls; the test of the window not shown cuts the list at
// that point.
const QStringList cAllVisibleItems = {
    QStringLiteral("Save (Ctrl+S)"), QStringLiteral("More Columns"),   QStringLiteral("Export to CSV"),
    QStringLiteral("Export to PDF"), QStringLiteral("Export to XLSX"), QStringLiteral("Print"),
    QStringLiteral("With handler"),  QStringLiteral("General"),        QStringLiteral("Follow links"),
    QStringLiteral("Cache size"),    QStringLiteral("Ratio:"),         QStringLiteral("Advanced"),
    QStringLiteral("Use fast mode")};

} // namespace

TEST(ActionSearcherTest, CleanCaptionRemovesAmpersandsUnderscoresAndTrailingDots)
{
  // Dots go in groups of three at the end: six vanish, two stay. A blank before them is kept, and
  // an underscore turns into a blank.
  const std::pair<QString, QString> lCases[] = {
      {QStringLiteral("&More Columns..."), QStringLiteral("More Columns")},
      {QStringLiteral("Wait ..."), QStringLiteral("Wait ")},
      {QStringLiteral("Six......"), QStringLiteral("Six")},
      {QStringLiteral("Two..dots.."), QStringLiteral("Two..dots..")},
      {QStringLiteral("File_name &&more"), QStringLiteral("File name more")},
  };
  for (const auto& [lCaption, lClean] : lCases)
    EXPECT_EQ(CleanCaption(lCaption), lClean) << lCaption.toStdString();
}

TEST(ActionSearcherTest, QueriesFindCaptionsCategoriesAndHintsByTheRules)
{
  TSearcherSampleWindow lSample;
  // Shown before registering, because a window not showing contributes no actions.
  lSample.Window->show();
  TActionSearcher lSearcher;
  lSearcher.RegisterActions(lSample.Window.get(), {});

  struct TCase
  {
    const char* What;
    QString Query;
    QStringList Found;
  };
  // With "export" three captions match, so Print stays out although its hint has the word. With
  // "pdf" there is one caption match, so the hints are searched as well.
  const TCase lCases[] = {
      {"empty query: every visible item, in registration order", QString(), cAllVisibleItems},
      {"a shortcut's text, lower case", QStringLiteral("ctrl+s"), {QStringLiteral("Save (Ctrl+S)")}},
      {"case is ignored", QStringLiteral("SAVE"), {QStringLiteral("Save (Ctrl+S)")}},
      {"cleaned caption", QStringLiteral("more columns"), {QStringLiteral("More Columns")}},
      {"ampersand in the query", QStringLiteral("sa&ve"), {}},
      {"inner blanks are not ignored", QStringLiteral("more  columns"), {}},
      {"the query is not trimmed", QStringLiteral(" save"), {}},
      {"category of an action", QStringLiteral("view"), {QStringLiteral("More Columns")}},
      {"category path of a control",
       QStringLiteral("options > general > scanning"),
       {QStringLiteral("Follow links"), QStringLiteral("Cache size"), QStringLiteral("Ratio:")}},
      {"three caption matches: hints are not searched",
       QStringLiteral("export"),
       {QStringLiteral("Export to CSV"), QStringLiteral("Export to PDF"), QStringLiteral("Export to XLSX")}},
      {"fewer than three: hints are searched too", QStringLiteral("pdf"), {QStringLiteral("Export to PDF")}},
      {"a hint alone", QStringLiteral("paper"), {QStringLiteral("Print")}},
      {"a control's hint", QStringLiteral("symbolic"), {QStringLiteral("Follow links")}},
      {"two caption matches and a hint",
       QStringLiteral("to p"),
       {QStringLiteral("Export to PDF"), QStringLiteral("Print")}},
      {"a control on a page not shown", QStringLiteral("fast"), {QStringLiteral("Use fast mode")}},
      {"hidden and unregistered items", QStringLiteral("hidden"), {}},
      {"an action its update hides", QStringLiteral("refresh"), {}},
      {"pattern characters mean nothing", QStringLiteral("*"), {}},
  };
  // One searcher serves all the queries, so state carries over: the first, empty query already
  // runs the update that hides Refresh.
  for (const TCase& lCase : lCases)
    EXPECT_EQ(SearcherCaptions(lSearcher.GetMatchingItems(lCase.Query)), SearcherCaptions(lCase.Found)) << lCase.What;
}

TEST(ActionSearcherTest, OnlyMatchingItemsAreUpdated)
{
  TSearcherSampleWindow lSample;
  lSample.Window->show();
  TActionSearcher lSearcher;
  lSearcher.RegisterActions(lSample.Window.get(), {});
  lSearcher.GetMatchingItems(QStringLiteral("save"));
  // Zero also shows that registering the window does not run the update handlers.
  EXPECT_EQ(lSample.RefreshUpdates, 0);
  // "fresh" lies inside "Refresh", so a match need not start at the beginning of the caption. How
  // often one query updates an item is left open.
  lSearcher.GetMatchingItems(QStringLiteral("fresh"));
  EXPECT_GT(lSample.RefreshUpdates, 0);
}

TEST(ActionSearcherTest, FormNotShowingContributesItsControlsButNoActions)
{
  TSearcherSampleWindow lSample;
  TActionSearcher lSearcher;
  lSearcher.RegisterActions(lSample.Window.get(), {});
  // Dropping the first seven entries leaves the controls. They count even though nothing is on
  // screen, while the ones hidden explicitly still stay out.
  EXPECT_EQ(SearcherCaptions(lSearcher.GetMatchingItems(QString())), SearcherCaptions(cAllVisibleItems.mid(7)));
}

TEST(ActionSearcherTest, ControlItemsKnowTheirCategoryAndNavigateToTheBuddy)
{
  TSearcherSampleWindow lSample;
  QWidget* lNavigatedTo = nullptr;
  TActionSearcher lSearcher;
  // The callback writes to a local variable, which is declared before the searcher and so outlives
  // it.
  lSearcher.RegisterActions(lSample.Window.get(), [&lNavigatedTo](QWidget* pControl) { lNavigatedTo = pControl; });
  const TActionSearcherItems lItems = lSearcher.GetMatchingItems(QStringLiteral("cache"));
  ASSERT_EQ(lItems.size(), 1);
  // The path runs from the window inwards through tab and group box, with the ampersand of
  // "&General" removed.
  EXPECT_EQ(lItems[0]->GetCategory(), QStringLiteral("Options > General > Scanning"));
  lItems[0]->Execute();
  EXPECT_EQ(lNavigatedTo, lSample.CacheEdit);

  const TActionSearcherItems lFollow = lSearcher.GetMatchingItems(QStringLiteral("follow"));
  ASSERT_EQ(lFollow.size(), 1);
  lFollow[0]->Execute();
  // A check box has its own caption, so it is itself the target.
  EXPECT_EQ(lNavigatedTo, lSample.FollowLinks);

  // Without any captioned ancestor the category is empty.
  QWidget lPlain;
  auto* lBox = new QCheckBox(QStringLiteral("Alone"), new QFrame(&lPlain));
  EXPECT_EQ(TControlItem(lBox, {}).GetCategory(), QString());
  // Both widgets already belong to lPlain when the constructor throws, so they are still deleted.
  EXPECT_THROW(TControlItem(new QPushButton(&lPlain), {}), ENotImplemented);
  EXPECT_THROW(TControlItem(new QLabel(QStringLiteral("No buddy"), &lPlain), {}), ENotImplemented);
}

TEST(ActionSearcherTest, ExecutingAnActionItemTriggersItAndCheckedStateReachesTheAction)
{
  TSearcherSampleWindow lSample;
  lSample.Window->show();
  int lSaves = 0;
  lSample.Save->SetOnExecute([&lSaves](TQivCustomAction*) { ++lSaves; });
  // QAction ignores setChecked unless it is checkable. Triggering also toggles it, so Save is
  // checked after Execute and SetChecked(false) makes a real change.
  lSample.Save->setCheckable(true);
  TActionSearcher lSearcher;
  lSearcher.RegisterActions(lSample.Window.get(), {});
  const TActionSearcherItems lItems = lSearcher.GetMatchingItems(QStringLiteral("save"));
  ASSERT_EQ(lItems.size(), 1);
  EXPECT_EQ(lItems[0]->GetCategory(), QStringLiteral("File"));
  EXPECT_EQ(lItems[0]->GetShortCut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  lItems[0]->Execute();
  EXPECT_EQ(lSaves, 1);
  lItems[0]->SetChecked(false);
  EXPECT_FALSE(lSample.Save->isChecked());
  lItems[0]->SetChecked(true);
  EXPECT_TRUE(lSample.Save->isChecked());
  EXPECT_TRUE(lItems[0]->GetChecked());
}
