// The list view of a list presenter: the selection mirrored both ways between the view's
// selection model and the tree's nodes, a header click sorting through the presenter,
// the column set written into the header and read back (its widths bounded by the view),
// columns chosen from the header's menu kept per presenter id through a restart, Ctrl+V
// after a click on the details list's empty area pasting into the folder it shows, a new
// empty text of a list without rows repainted, the button below an empty text that names
// a page of the options dialog, and the accessibility walk.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"
#include "gui/foundation/Qiv.UI.ListHeader.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/ListSample.h"
#include "tests/gui/foundation/ListViewTestSupport.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/OptionsUIRecorder.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

// A list of four rows, shown in a view with the model tester attached.
struct TShownList : TNamedListFixture
{
  TShownList()
  {
    A = Add(QStringLiteral("a"), 30);
    B = Add(QStringLiteral("b"), 10);
    C = Add(QStringLiteral("c"), 20);
    D = Add(QStringLiteral("d"), 40);
    Presenter->SetNoSortDelay(true);
    Show();
    View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
    Tester = std::make_unique<QAbstractItemModelTester>(View->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    View->resize(640, 300);
  }
  bool RowSelected(const Ref<TListItem>& pItem) const
  {
    return View->selectionModel()->isRowSelected(static_cast<int>(NodeOf(pItem)->Index), QModelIndex());
  }

  Ref<TListItem> A, B, C, D;
  std::unique_ptr<TListPresenterView> View;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

// The captions of the sections a view shows, in their order on screen.
QStringList ShownCaptions(const TListPresenterView& pView)
{
  QStringList lCaptions;
  const QHeaderView* lHeader = pView.header();
  for (int lVisual = 0; lVisual < lHeader->count(); ++lVisual) {
    const int lSection = lHeader->logicalIndex(lVisual);
    if (!lHeader->isSectionHidden(lSection))
      lCaptions.append(pView.model()->headerData(lSection, Qt::Horizontal).toString());
  }
  return lCaptions;
}

// A presenter of id pID shown in a view, over the lists' column sets the settings hold.
struct TStoredList : TListFixture
{
  explicit TStoredList(const TPresenterID& pID)
      : TListFixture(pID)
  {
    Show();
    View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
  }
  std::unique_ptr<TListPresenterView> View;
};

// The lists' column sets published in the settings, with the column families the chooser
// offers.
class ListColumnChooser : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fFormer = TModelSettings::Current();
    PublishColumnSets(Make<TPresenterColumnsDictionary>(false));
    RegisterColumnInfoProviders();
    TQivGlobalContainer::Build();
  }
  void TearDown() override
  {
    TQivGlobalContainer::Finalize();
    TModelSettings::SetCurrent(fFormer);
  }
  void PublishColumnSets(const Ref<TPresenterColumnsDictionary>& pSets)
  {
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->CustomColumnsMapper = Make<TColumnsMapper>();
    lSettings->ListPresenterColumns = Ref<IInterface>(pSets);
    TModelSettings::SetCurrent(lSettings);
    fSets = pSets;
  }
  // The settings file as a new start finds it.
  static Ref<TXMLOptionsReaderWriter> SettingsFile(const QString& pFileName)
  {
    return Make<TXMLOptionsReaderWriter>(pFileName, QStringLiteral("Settings"), false, true, 0, false);
  }

  std::shared_ptr<const TModelSettings> fFormer;
  Ref<TPresenterColumnsDictionary> fSets;
};

} // namespace

TEST_F(ListColumnChooser, ChosenColumnsSurviveARestartPerPresenterId)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFileName = lDir.filePath(QStringLiteral("settings.xml"));
  const TPresenterID lChosenID = ListTest::NewPresenterID();
  const TPresenterID lOtherID = ListTest::NewPresenterID();
  QStringList lChosen;
  QStringList lOthers;
  QString lAdded;
  {
    TStoredList lList(lChosenID);
    const TStoredList lOther(lOtherID);
    lOthers = ShownCaptions(*lOther.View);
    ASSERT_TRUE(lOthers.contains(QStringLiteral("Owner")));
    // One of the additional columns, as the chooser titles it.
    const Ref<TColumnManager> lManager = Make<TColumnManager>(
        nullptr, lList.Presenter->GetChoosableColumns(), lList.Presenter->GetColumns(), cmScreen, QList<TFormatId>{});
    for (const TCanonicalColumnInfo& lInfo : lManager->GetColumns(TColumnManager::OwnColumnType()))
      if (lInfo.ColumnID == Own(vt_MD5))
        lAdded = lInfo.Caption;
    ASSERT_FALSE(lAdded.isEmpty());
    ASSERT_FALSE(lOthers.contains(lAdded));

    // The header's menu runs the chooser: Owner is unticked, the new column ticked.
    QMenu* lMenu = lList.View->HeaderMenu();
    ASSERT_EQ(lMenu->actions().size(), 1);
    EXPECT_EQ(lMenu->actions().front()->text(), QStringLiteral("Select visible columns..."));
    const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
      auto* lForm = qobject_cast<TQivActionSearcherResultsForm*>(pWindow);
      ASSERT_TRUE(lForm);
      for (const QString& lCaption : {QStringLiteral("Owner"), lAdded}) {
        lForm->SearchInputEdit()->clear();
        QTest::keyClicks(lForm->SearchInputEdit(), lCaption);
        QTest::keyClick(lForm->SearchInputEdit(), Qt::Key_Down);
        ASSERT_EQ(lForm->ResultList()->currentIndex().data().toString(), lCaption);
        QTest::keyClick(lForm->ResultList(), Qt::Key_Space);
      }
      lForm->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    lMenu->actions().front()->trigger();
    lChosen = ShownCaptions(*lList.View);
    EXPECT_FALSE(lChosen.contains(QStringLiteral("Owner")));
    EXPECT_TRUE(lChosen.contains(lAdded)) << qPrintable(lChosen.join(QLatin1Char(',')));
    EXPECT_EQ(ShownCaptions(*lOther.View).join(QStringLiteral(", ")), lOthers.join(QStringLiteral(", ")));

    const Ref<TXMLOptionsReaderWriter> lStore = SettingsFile(lFileName);
    fSets->WriteProperties(lStore.get(), QStringLiteral("ListPresenterColumns"));
    lStore->EnsureWriteSettings(false);
  }

  // A new start: the column sets read from the file, new presenters and views.
  const Ref<TPresenterColumnsDictionary> lRead = Make<TPresenterColumnsDictionary>(false);
  ASSERT_TRUE(lRead->ReadProperties(SettingsFile(lFileName).get(), QStringLiteral("ListPresenterColumns")));
  PublishColumnSets(lRead);
  const TStoredList lAgain(lChosenID);
  EXPECT_EQ(ShownCaptions(*lAgain.View).join(QStringLiteral(", ")), lChosen.join(QStringLiteral(", ")));
  const TStoredList lOtherAgain(lOtherID);
  EXPECT_EQ(ShownCaptions(*lOtherAgain.View).join(QStringLiteral(", ")), lOthers.join(QStringLiteral(", ")));
}

TEST(ListPresenterView, SelectionIsMirroredBothWays)
{
  TShownList lList;
  TListTree* lTree = lList.Presenter->GetView();
  const int64_t lAge = lList.Presenter->GetSelectionAge();

  // The view's selection reaches the nodes, as one change of the presenter's selection.
  lList.View->selectionModel()->select(lList.View->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_TRUE(lList.NodeOf(lList.B)->Selected);
  EXPECT_EQ(lList.Presenter->GetSelectedCount(), 1);
  EXPECT_EQ(lList.Presenter->GetSelectionAge(), lAge + 1);

  // The presenter's selection reaches the view: removing the selected row selects its
  // next sibling.
  lList.Presenter->ItemRemoved(Ref<IMetaDataFormatter>(lList.B));
  EXPECT_TRUE(lList.NodeOf(lList.C)->Selected);
  EXPECT_TRUE(lList.RowSelected(lList.C));
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 1);

  // A whole-tree change in one bracket (select all) is taken over too.
  lTree->SelectAll();
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 3);
  lTree->ClearSelection();
  EXPECT_FALSE(lList.View->selectionModel()->hasSelection());

  // The selection follows its rows through a sort.
  lTree->SetSelected(lList.NodeOf(lList.A), true);
  lList.Presenter->SortBy(Own(vt_Size));
  EXPECT_EQ(lList.NodeOf(lList.A)->Index, 1u);
  EXPECT_TRUE(lList.RowSelected(lList.A));
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 1);
}

// Counts the paints of the object it filters.
class TPaintCounter : public QObject
{
public:
  int Paints = 0;
  bool eventFilter(QObject* pObject, QEvent* pEvent) override
  {
    if (pEvent->type() == QEvent::Paint)
      ++Paints;
    return QObject::eventFilter(pObject, pEvent);
  }
};

// A root that is its own file operations and writes down what it was asked to run.
class TRecordingRoot : public PresenterTest::TTestRoot, public virtual IRootOperations
{
public:
  using TTestRoot::TTestRoot;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    return pQuery.Is<IRootOperations>() ? TDisposableObject::QueryInterface(pQuery) : TTestRoot::QueryInterface(pQuery);
  }
  bool CheckIfValid(const Ref<IHierarchicalObject>&) override { return true; }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override
  {
    for (const Ref<IHierarchicalObject>& lObject : pObjects)
      Invoked.append(pOperation.ToString(true) + u' ' + lObject->GetObjectName());
  }
  QStringList Invoked;
};

TEST(ListPresenterView, CtrlVOnTheDetailsListsEmptyAreaPastesIntoTheFolderShown)
{
  const Ref<TRecordingRoot> lRoot = Make<TRecordingRoot>(QStringLiteral("/shown"));
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lRows =
      TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lRows->Add(Ref<IHierarchicalObject>(lRoot->Folder()->Add(QStringLiteral("sub")).get()));
  lRows->Add(Ref<IHierarchicalObject>(lRoot->Folder()->Add(QStringLiteral("file"), htFile).get()));
  const Ref<TQivDetailsListPresenter> lDetails =
      Make<TQivDetailsListPresenter>(nullptr, nullptr,
                                     Ref<IViewModelProvider<IHierarchicalElement>>(Make<ListTest::TValueViewModel>(
                                         Ref<ISimpleList<Ref<IHierarchicalObject>>>(lRows))),
                                     PresenterIDDetailsList, nullptr);
  lDetails->SetNoSortDelay(true);
  lDetails->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
  ProcessMainThreadQueue();
  {
    TListPresenterView lView{Ref<IListPresenterCells>(lDetails)};
    const QAbstractItemModelTester lTester(lView.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    lView.resize(640, 300);
    lView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
    ASSERT_EQ(lView.model()->rowCount(), 2);
    // The file's row selected, then a click below the rows: nothing is selected.
    QTest::mouseClick(lView.viewport(), Qt::LeftButton, Qt::NoModifier,
                      lView.visualRect(lView.model()->index(1, 0)).center());
    ASSERT_EQ(lDetails->GetSelectedCount(), 1);
    const QPoint lEmpty(10, lView.viewport()->height() - 5);
    ASSERT_FALSE(lView.indexAt(lEmpty).isValid());
    QTest::mouseClick(lView.viewport(), Qt::LeftButton, Qt::NoModifier, lEmpty);
    EXPECT_EQ(lDetails->GetSelectedCount(), 0);
    QTest::keyClick(&lView, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lRoot->Invoked, QStringList{TShellCommand(saPaste).ToString(true) + QStringLiteral(" /shown")});
  }
  lDetails->Dispose();
}

TEST(ListPresenterView, ANewEmptyTextOfAListWithoutRowsRepaintsIt)
{
  TNamedListFixture lList;
  lList.Presenter->SetNoSortDelay(true);
  lList.Show();
  TListPresenterView lView{Ref<IListPresenterCells>(lList.Presenter)};
  const QAbstractItemModelTester lTester(lView.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lView.resize(640, 300);
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  ASSERT_EQ(lView.model()->rowCount(), 0);
  QApplication::processEvents();
  // The paints of the list's area from here on.
  TPaintCounter lCounter;
  lView.viewport()->installEventFilter(&lCounter);
  TListTree* lTree = lList.Presenter->GetView();
  lTree->SetEmptyListMessage(QStringLiteral("Nothing to list here"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lCounter.Paints > 0; }));
  lView.viewport()->removeEventFilter(&lCounter);
}

// The accessible element of pWidget in the accessible tree below pRoot; nil when the tree
// does not hold it.
QAccessibleInterface* AccessibleBelow(QAccessibleInterface* pRoot, const QWidget* pWidget)
{
  if (!pRoot)
    return nullptr;
  if (pRoot->object() == pWidget)
    return pRoot;
  for (int i = 0; i < pRoot->childCount(); ++i)
    if (QAccessibleInterface* lFound = AccessibleBelow(pRoot->child(i), pWidget))
      return lFound;
  return nullptr;
}

TEST(ListPresenterView, AnEmptyTextThatNamesAnOptionsPageOffersAButtonThatOpensIt)
{
  const TRecordingOptionsDialogScope lDialog;
  TNamedListFixture lList;
  lList.Presenter->SetNoSortDelay(true);
  lList.Show();
  QWidget lWindow;
  auto* lView = new TListPresenterView(Ref<IListPresenterCells>(lList.Presenter), &lWindow);
  lView->setObjectName(QStringLiteral("UsersList"));
  lView->setAccessibleName(QStringLiteral("Users"));
  auto* lAfter = new QPushButton(QStringLiteral("After"), &lWindow);
  lAfter->move(0, 310);
  const QAbstractItemModelTester lTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lView->resize(640, 300);
  lWindow.resize(640, 360);
  lWindow.show();
  lWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lWindow));
  TListTree* lTree = lList.Presenter->GetView();
  const auto lButtonShown = [&] { return lView->OptionsHintButton() && lView->OptionsHintButton()->isVisible(); };

  lTree->SetEmptyListMessage(
      QStringLiteral("The option to create this statistics is currently not activated.\r\n"
                     "You can activate this option in the options dialog at \"Scan > General\""));
  ASSERT_TRUE(QTest::qWaitFor(lButtonShown));
  QPushButton* lButton = lView->OptionsHintButton();
  EXPECT_EQ(lButton->text(), QStringLiteral("Open Options > Scan > General"));
  QAccessibleInterface* lAccessible = AccessibleBelow(QAccessible::queryAccessibleInterface(&lWindow), lButton);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->role(), QAccessible::PushButton);
  EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("Open Options > Scan > General"));
  EXPECT_TRUE(WalkAccessibleWindow(&lWindow).Faults.isEmpty());
  // Below the text, inside the list.
  EXPECT_TRUE(lView->viewport()->rect().contains(lButton->geometry()));
  EXPECT_GT(lButton->y(), lView->fontMetrics().height());

  // The keyboard reaches it right after the list, and Space opens the page.
  lView->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lView->hasFocus(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lButton->hasFocus(); }));
  QTest::keyClick(lButton, Qt::Key_Space);
  EXPECT_EQ(TRecordingOptionsDialog::Pages(), QList<int>{IOptionsUI::cScanGeneralPage});
  QTest::keyClick(lButton, Qt::Key_Tab);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lAfter->hasFocus(); }));

  // A text without a hint takes the button away; a hint of another list brings it back.
  lTree->SetEmptyListMessage(QStringLiteral("This folder is empty"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !lButton->isVisible(); }));
  lTree->SetEmptyListMessage(
      QStringLiteral("This folder is a symbolic link. For links to external targets, you can enable the option to "
                     "follow these links in the Options dialog.\r\nLink target: /srv/data"));
  ASSERT_TRUE(QTest::qWaitFor(lButtonShown));
  QTest::mouseClick(lButton, Qt::LeftButton);
  EXPECT_EQ(TRecordingOptionsDialog::Pages(), (QList<int>{IOptionsUI::cScanGeneralPage, IOptionsUI::cScanGeneralPage}));

  // Rows take the place of the text, and the button goes with it.
  lList.Add(QStringLiteral("a"), 10);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lView->model()->rowCount() == 1; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !lButton->isVisible(); }));
}

TEST(ListPresenterView, AnOptionsHintOffersNoButtonWithoutAnOptionsDialog)
{
  TNamedListFixture lList;
  lList.Presenter->SetNoSortDelay(true);
  lList.Show();
  TListPresenterView lView{Ref<IListPresenterCells>(lList.Presenter)};
  lView.resize(640, 300);
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  TPaintCounter lCounter;
  lView.viewport()->installEventFilter(&lCounter);
  lList.Presenter->GetView()->SetEmptyListMessage(
      QStringLiteral("You can activate this option in the options dialog at \"Scan > General\""));
  ASSERT_TRUE(QTest::qWaitFor([&] { return lCounter.Paints > 0; }));
  lView.viewport()->removeEventFilter(&lCounter);
  EXPECT_TRUE(lView.OptionsHintButton() == nullptr || !lView.OptionsHintButton()->isVisible());
}

TEST(ListPresenterView, HeaderClickSortsThroughThePresenter)
{
  TShownList lList;
  lList.View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  const int lSize = lList.ColumnOf(vt_Size);
  const int lName = lList.ColumnOf(vt_Name);
  QHeaderView* lHeader = lList.View->header();
  auto lClick = [&](int pSection) {
    const QPoint lPoint(lHeader->sectionViewportPosition(pSection) + lHeader->sectionSize(pSection) / 2,
                        lHeader->height() / 2);
    QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, Qt::NoModifier, lPoint);
  };
  struct TStep
  {
    int Section;
    QStringList Names;
    Qt::SortOrder Order;
  };
  // Size sorts largest first, a second click turns it; Name sorts ascending first.
  const TStep cSteps[] = {
      {lSize,
       {QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")},
       Qt::DescendingOrder},
      {lSize, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}, Qt::AscendingOrder},
  };
  for (const TStep& lStep : cSteps) {
    lClick(lStep.Section);
    EXPECT_EQ(ShownTexts(*lList.View->model(), lName), lStep.Names);
    EXPECT_EQ(lList.Names(), lStep.Names);
    EXPECT_EQ(lHeader->sortIndicatorSection(), lStep.Section);
    EXPECT_EQ(lHeader->sortIndicatorOrder(), lStep.Order);
  }
  // The sort is kept with the column set.
  const TColumnSortOptions lSort = lList.Presenter->GetColumns()->GetSortOptions(cmScreen);
  EXPECT_EQ(lSort.SortColumn, Own(vt_Size));
  EXPECT_EQ(lSort.SortDirection, sdAscending);
}

TEST(ListPresenterView, ColumnSetRoundTripsThroughTheHeader)
{
  TShownList lList;
  QHeaderView* lHeader = lList.View->header();
  const int lSize = lList.ColumnOf(vt_Size);
  const int lName = lList.ColumnOf(vt_Name);
  // The user makes Size wider, moves it first and hides the last column.
  const int lLast = lHeader->count() - 1;
  lHeader->resizeSection(lSize, 217);
  lHeader->moveSection(lHeader->visualIndex(lSize), 0);
  lHeader->setSectionHidden(lLast, true);
  lList.View->TakeOverColumns();

  const Ref<IViewTypeColumns> lColumns = lList.Presenter->GetColumns();
  const Ref<IColumnSettings> lSizeSettings = lColumns->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen);
  EXPECT_EQ(lSizeSettings->GetOrder(), 0);
  EXPECT_EQ(lSizeSettings->GetScaledWidth(lHeader->logicalDpiX()), 217);
  EXPECT_FALSE(lColumns->GetColumn(lColumns->GetColumnIds().at(lLast))->GetMedia()->GetItem(cmScreen)->GetVisible());

  // A second view of the same presenter shows what was taken over.
  TListPresenterView lOther{Ref<IListPresenterCells>(lList.Presenter)};
  EXPECT_EQ(lOther.header()->visualIndex(lSize), 0);
  EXPECT_EQ(lOther.header()->sectionSize(lSize), 217);
  EXPECT_TRUE(lOther.header()->isSectionHidden(lLast));
  EXPECT_FALSE(lOther.header()->isSectionHidden(lName));

  // A header with fewer sections than the set is refused after taking the others over.
  QStandardItemModel lFewerColumns(0, lColumns->GetCount() - 1);
  QHeaderView lShort(Qt::Horizontal);
  lShort.setModel(&lFewerColumns);
  EXPECT_THROW(ExtractColumnSettings(lColumns, &lShort, nullptr, cmScreen), ERangeError);
}

TEST(ListPresenterView, WidthsReadFromTheSettingsAreBoundedByTheView)
{
  TShownList lList;
  const int lSize = lList.ColumnOf(vt_Size);
  const Ref<IColumnSettings> lStored =
      lList.Presenter->GetColumns()->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen);
  struct TCase
  {
    const char* What;
    int32_t Stored;
    int Expected; // -1: the widest the view allows; -2: the header's default width
  };
  const TCase cCases[] = {
      {"in range", 217, 217},
      {"wider than any screen", 900000, -1},
      {"the largest stored value", INT32_MAX, -1},
      {"negative", -40, -2},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    lStored->SetWidth(lCase.Stored);
    TListPresenterView lView{Ref<IListPresenterCells>(lList.Presenter)};
    const QHeaderView* lHeader = lView.header();
    ASSERT_EQ(lHeader->logicalDpiX(), 96) << "the offscreen screen keeps widths unscaled";
    const int lWidest = std::max(lHeader->width(), lView.screen()->availableVirtualGeometry().width());
    const int lExpected = lCase.Expected == -1   ? lWidest
                          : lCase.Expected == -2 ? lHeader->defaultSectionSize()
                                                 : lCase.Expected;
    EXPECT_EQ(lHeader->sectionSize(lSize), lExpected);
    EXPECT_LT(lHeader->sectionSize(lSize), 100000);
  }
}

TEST(ListPresenterView, EveryCellAndSectionHasANameForAssistiveTechnology)
{
  TShownList lList;
  lList.View->setObjectName(QStringLiteral("extensionsList"));
  lList.View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lList.View.get());
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lList.View->accessibleName(), QStringLiteral("Test list"));
}

TEST(ListPresenterView, TheSampleWindowPassesTheAccessibilityWalk)
{
  const std::unique_ptr<QDialog> lWindow = SampleListPresenterWindow();
  lWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lWindow.get()));
  const auto* lView = lWindow->findChild<TListPresenterView*>();
  ASSERT_NE(lView, nullptr);
  EXPECT_EQ(lView->model()->rowCount(), 6);
  EXPECT_EQ(lView->selectionModel()->selectedRows().size(), 1);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow.get());
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
}
