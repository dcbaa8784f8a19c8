// The details list and the folder content preview's list: over a scanned generated tree
// they list the shown folder's sub-folders and files and step into a folder and back out
// through the window's presenter manager; over test elements they take only the
// notifications of the rows they show while a scan runs, empty when the shown folder goes,
// and answer what a view draws (the tooltip's lines, the percentage bar, the export's
// level, the selection as size snapshots).
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"
#include "tests/presenters/ListPresenterTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <gtest/gtest.h>

namespace DetailsListTest {

using PresenterTest::TSettingsScope;
using PresenterTest::TTestElement;
using PresenterTest::TTestRoot;

// Runs the updates queued to the main thread (the details list's update bodies).
void RunQueuedUpdates()
{
  ProcessMainThreadQueue();
}

// A details list whose queued notifications the test takes itself.
class TProbedDetails : public TQivDetailsListPresenter
{
public:
  using TQivDetailsListPresenter::DoUpdateElement;
  using TQivDetailsListPresenter::TQivDetailsListPresenter;
  // The notifications queued since the last call, of pOperation.
  int TakeQueued(TElementOperation pOperation) { return UpdateQueue()->TakeAll().value(pOperation).size(); }
};

Ref<TProbedDetails> NewDetails(const Ref<IViewModelProvider<IHierarchicalElement>>& pViewModel,
                               const Ref<IPresenterManager<IHierarchicalElement>>& pManager = nullptr,
                               const TPresenterID& pID = PresenterIDDetailsList)
{
  const Ref<TProbedDetails> lList = Make<TProbedDetails>(nullptr, pManager, pViewModel, pID, nullptr);
  lList->SetNoSortDelay(true);
  return lList;
}

Ref<IViewModelProvider<IHierarchicalElement>> DetailsViewModel()
{
  return Ref<IViewModelProvider<IHierarchicalElement>>(Make<TDetailsViewModelProvider>(QStringLiteral("Details")));
}

QStringList RowPaths(TListTree* pView)
{
  QStringList lPaths;
  for (int i = 0; i < pView->RootNodeCount(); ++i) {
    QString lPath = Supports<IHierarchicalObject>(pView->RootNode(i)->Data)->GetFullPath();
    if (lPath.endsWith(QLatin1Char('/')))
      lPath.chop(1); // a folder's path ends with the delimiter
    lPaths.append(lPath);
  }
  lPaths.sort();
  return lPaths;
}

// A scan of a generated tree, shared by the tests of this suite.
class TScannedDetails : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    ScanTest::ScanSharedTree({QStringLiteral("--files"), QStringLiteral("120"), QStringLiteral("--dirs"),
                              QStringLiteral("10"), QStringLiteral("--seed"), QStringLiteral("5")},
                             sTree, sRoot);
  }
  static void TearDownTestSuite() { ScanTest::FreeSharedTree(sTree, sRoot); }
  void SetUp() override { ASSERT_FIXTURE(ScanTest::SharedTreeOutcome(sTree, sRoot)); }
  static Ref<IHierarchicalElement> RootFolder() { return sRoot->GetRootFolder(); }
  // The direct sub-folders and files of pFolder, by their paths on disk.
  static QStringList EntriesOnDisk(const Ref<IHierarchicalElement>& pFolder)
  {
    QStringList lPaths;
    const QDir lDir(pFolder->GetFullPath());
    for (const QString& lName : lDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      lPaths.append(lDir.filePath(lName));
    lPaths.sort();
    return lPaths;
  }
  static Ref<IHierarchicalElement> FirstSubFolder(TListTree* pView)
  {
    for (int i = 0; i < pView->RootNodeCount(); ++i)
      if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pView->RootNode(i)->Data))
        if (lElement->GetHierarchicalObjectType() == htFolder)
          return lElement;
    return nullptr;
  }

  static ScanTest::TTree* sTree;
  static ScanTest::TScanRoot* sRoot;
};

ScanTest::TTree* TScannedDetails::sTree = nullptr;
ScanTest::TScanRoot* TScannedDetails::sRoot = nullptr;

} // namespace DetailsListTest

using namespace DetailsListTest;

TEST_F(TScannedDetails, ListsTheShownFoldersSubFoldersAndFilesAfterTheCallersEvent)
{
  const Ref<TProbedDetails> lList = NewDetails(DetailsViewModel());
  TListTree* lView = lList->GetView();
  lList->Update(RootFolder(), ualFull);
  // The update waits for the main thread; the object to come is known meanwhile.
  EXPECT_EQ(lView->RootNodeCount(), 0);
  EXPECT_EQ(lList->GetUpcomingNode().get(), RootFolder().get());
  RunQueuedUpdates();
  EXPECT_FALSE(lList->GetUpcomingNode());
  // Rows the folder had not enumerated yet come with the refill its files node's
  // appearance asks for.
  const QStringList lOnDisk = EntriesOnDisk(RootFolder());
  EXPECT_TRUE(ListTest::WaitFor([&] { return RowPaths(lView) == lOnDisk; }))
      << RowPaths(lView).join(u' ').toStdString();

  // A sub-folder: its own entries, nothing of the level above.
  const Ref<IHierarchicalElement> lFolder = FirstSubFolder(lView);
  ASSERT_TRUE(lFolder);
  lList->Update(lFolder, ualFull);
  const QStringList lInFolder = EntriesOnDisk(lFolder);
  EXPECT_TRUE(ListTest::WaitFor([&] { return RowPaths(lView) == lInFolder; }))
      << RowPaths(lView).join(u' ').toStdString();

  // Without settings the list keeps a column set of its own with the details columns.
  EXPECT_EQ(lList->GetColumns()->GetColumnIds(), TQivDetailsListPresenter::DetailsAvailableColumns());
  EXPECT_EQ(lList->GetDefaultAvailableMetaData().size(), 35);
  EXPECT_EQ(lList->GetAdditionallyAvailableMetaData().size(), 21);
  lList->Dispose();
}

TEST_F(TScannedDetails, StepsIntoAFolderAndBackOutThroughTheWindow)
{
  const Ref<TPresenterManager<IHierarchicalElement>> lManager = Make<TPresenterManager<IHierarchicalElement>>(nullptr);
  const Ref<IPresenterManager<IHierarchicalElement>> lAsManager(lManager);
  const Ref<TProbedDetails> lList = NewDetails(DetailsViewModel(), lAsManager);
  lManager->SetCurrentHierarchicalObject(RootFolder());
  lList->Update(RootFolder(), ualFull);
  RunQueuedUpdates();
  TListTree* lView = lList->GetView();
  const Ref<IHierarchicalElement> lFolder = FirstSubFolder(lView);
  ASSERT_TRUE(lFolder);
  for (int i = 0; i < lView->RootNodeCount(); ++i)
    if (lView->RootNode(i)->Data.get() == Ref<IMetaDataFormatter>(lFolder).get())
      lView->SetSelected(lView->RootNode(i), true);
  ASSERT_EQ(lView->SelectedCount(), 1);

  // The default command (double click, Return) on one folder moves the window into it.
  EXPECT_TRUE(lList->InvokeCommandOnSelected(TShellCommand(saDefault)));
  EXPECT_EQ(lManager->GetCurrentHierarchicalObject().get(), lFolder.get());
  // Backspace moves it back up, and is consumed; at the root it changes nothing.
  EXPECT_TRUE(lList->KeyDown(cListKeyBackspace));
  EXPECT_EQ(lManager->GetCurrentHierarchicalObject().get(), RootFolder().get());
  EXPECT_TRUE(lList->KeyDown(cListKeyBackspace));
  EXPECT_EQ(lManager->GetCurrentHierarchicalObject().get(), RootFolder().get());
  EXPECT_FALSE(lList->KeyDown(cListKeyReturn));
  lList->Dispose();
  lManager->Dispose();
}

TEST_F(TScannedDetails, ThePreviewsListKeepsItsOwnColumnsAndListsTheFolder)
{
  const Ref<TFolderContentPreviewPresenter> lPreview = Make<TFolderContentPreviewPresenter>(
      nullptr, nullptr, DetailsViewModel(), PresenterIDFolderContentPreview,
      Ref<IViewTypeColumns>(
          Make<TViewTypeListColumns>(OwnColumns({vt_Name, vt_Allocated}), OwnColumns({vt_Name, vt_Allocated}))));
  lPreview->Update(RootFolder(), ualFull);
  const QStringList lOnDisk = EntriesOnDisk(RootFolder());
  EXPECT_TRUE(ListTest::WaitFor([&] { return RowPaths(lPreview->GetView()) == lOnDisk; }));
  EXPECT_EQ(lPreview->GetColumns()->GetColumnIds(), OwnColumns({vt_Name, vt_Allocated}));
  lPreview->Dispose();
}

TEST(ListRegistration, PutsTheDetailsListIntoTheWindowsManager)
{
  const Ref<TPresenterManager<IHierarchicalElement>> lManager = Make<TPresenterManager<IHierarchicalElement>>(nullptr);
  RegisterListPresenters(Ref<IPresenterManager<IHierarchicalElement>>(lManager));
  Ref<IPresenter<IHierarchicalElement>> lDetails;
  ASSERT_TRUE(lManager->TryGetPresenter(PresenterIDDetailsList, lDetails));
  EXPECT_TRUE(Supports<IUICommandInvokable>(lDetails));
  EXPECT_TRUE(Supports<ICanNavigateUp>(lDetails));
  EXPECT_EQ(Supports<IHasTitle>(lDetails)->GetTitle(), TPresenterIDHelper::ToDisplayName(PresenterIDDetailsList));
  lManager->Dispose();
}

// ---- notifications over test elements -------------------------------------------------------

namespace DetailsListTest {

// A shown folder with a sub-folder (with a child of its own) and a file, rows of a value
// view model.
struct TShownFolder
{
  TShownFolder()
      : Root(Make<TTestRoot>(QStringLiteral("/shown")))
  {
    Folder = Root->Folder()->Add(QStringLiteral("sub"));
    Deeper = Folder->Add(QStringLiteral("deeper"));
    File = Root->Folder()->Add(QStringLiteral("file"), htFile);
    Rows = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    Rows->Add(Ref<IHierarchicalObject>(Folder.get()));
    Rows->Add(Ref<IHierarchicalObject>(File.get()));
    List = NewDetails(Ref<IViewModelProvider<IHierarchicalElement>>(
        Make<ListTest::TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(Rows))));
    List->Update(Ref<IHierarchicalElement>(Root->Folder().get()), ualFull);
    RunQueuedUpdates();
  }
  ~TShownFolder() { List->Dispose(); }
  Ref<TTestRoot> Root;
  Ref<TTestElement> Folder, Deeper, File;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Rows;
  Ref<TProbedDetails> List;
};

} // namespace DetailsListTest

TEST(DetailsListNotifications, TakesOnlyWhatConcernsTheShownRowsWhileTheRootScans)
{
  TShownFolder lShown;
  ASSERT_EQ(lShown.List->GetView()->RootNodeCount(), 2);
  struct TCase
  {
    const char* What;
    bool Scanning;
    Ref<TTestElement> TShownFolder::*Element;
    int Queued;
  };
  const TCase cCases[] = {
      {"a folder's change during a scan", true, &TShownFolder::Folder, 0},
      {"a file's change during a scan", true, &TShownFolder::File, 1},
      {"a folder's change without a scan", false, &TShownFolder::Folder, 1},
      {"a change two levels down", false, &TShownFolder::Deeper, 0},
  };
  for (const TCase& lCase : cCases) {
    if (lCase.Scanning)
      lShown.Root->IncludeStates(rsScanning);
    else
      lShown.Root->ExcludeStates(rsScanning);
    lShown.List->DoUpdateElement(Ref<IHierarchicalElement>((lShown.*lCase.Element).get()), tvoChanged);
    EXPECT_EQ(lShown.List->TakeQueued(tvoChanged), lCase.Queued) << lCase.What;
  }
}

TEST(DetailsListNotifications, RemovingTheShownFolderEmptiesTheListUnlessAnotherComes)
{
  TShownFolder lShown;
  const Ref<IHierarchicalElement> lShownFolder(lShown.Root->Folder().get());
  // Another object is upcoming: the removal of the shown one leaves that update alone.
  lShown.List->Update(Ref<IHierarchicalElement>(lShown.Folder.get()), ualFull);
  lShown.List->DoUpdateElement(lShownFolder, tvoRemove);
  RunQueuedUpdates();
  EXPECT_EQ(lShown.List->GetCurrentHierarchicalObject().get(), lShown.Folder.get());

  lShown.List->Update(lShownFolder, ualFull);
  RunQueuedUpdates();
  ASSERT_EQ(lShown.List->GetView()->RootNodeCount(), 2);
  lShown.List->DoUpdateElement(lShownFolder, tvoRemove);
  RunQueuedUpdates();
  EXPECT_FALSE(lShown.List->GetCurrentHierarchicalObject());
  EXPECT_EQ(lShown.List->GetView()->RootNodeCount(), 0);
}

TEST(DetailsListNotifications, ANewScanRootIsShownWhenNothingIs)
{
  const Ref<TTestRoot> lNew = Make<TTestRoot>(QStringLiteral("/new"));
  TShownFolder lShown;
  lShown.List->Update(nullptr, ualFull);
  RunQueuedUpdates();
  ASSERT_FALSE(lShown.List->GetCurrentHierarchicalObject());
  lShown.List->DoUpdateElement(Ref<IHierarchicalElement>(lNew->Folder().get()), tvoAdd);
  RunQueuedUpdates();
  EXPECT_EQ(lShown.List->GetCurrentHierarchicalObject().get(), lNew->Folder().get());
}

// ---- commands on the shown folder ----------------------------------------------------------

namespace DetailsListTest {

// A root that is its own file operations and writes down what it was asked to run.
class TRecordingRoot : public TTestRoot, public virtual IRootOperations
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

// A file list without a target of its own for its empty area (no IBackgroundDroppable),
// filled with the view model's rows.
class TPlainFileList : public TQivDiskSpaceListPresenter
{
public:
  using TQivDiskSpaceListPresenter::TQivDiskSpaceListPresenter;
  void FillList() override
  {
    const Ref<IViewModelRows> lRows =
        GetView() ? fViewModelProvider->ComputeViewModel(GetCurrentHierarchicalObject()) : nullptr;
    if (!lRows)
      return;
    const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
    while (lWalk->MoveNext())
      AddToView(lWalk->GetCurrent(), nullptr);
  }
};

// A list presenter of the kind T showing the folder /shown with the rows sub, other and file.
template <class T>
struct TPasteList
{
  TPasteList()
      : Root(Make<TRecordingRoot>(QStringLiteral("/shown")))
  {
    const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lRows =
        TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    for (const auto& [lName, lType] : {std::pair{"sub", htFolder}, {"other", htFolder}, {"file", htFile}})
      lRows->Add(Ref<IHierarchicalObject>(Root->Folder()->Add(QString::fromLatin1(lName), lType).get()));
    List = Make<T>(nullptr, nullptr,
                   Ref<IViewModelProvider<IHierarchicalElement>>(
                       Make<ListTest::TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lRows))),
                   PresenterIDDetailsList, nullptr);
    List->SetNoSortDelay(true);
    List->Update(Ref<IHierarchicalElement>(Root->Folder().get()), ualFull);
    RunQueuedUpdates();
    if (List->GetView()->RootNodeCount() == 0)
      List->FillList(); // the plain list fills when asked
  }
  ~TPasteList() { List->Dispose(); }
  // Selects exactly the rows named.
  void Select(const QStringList& pNames)
  {
    TListTree* lView = List->GetView();
    for (int i = 0; i < lView->RootNodeCount(); ++i)
      lView->SetSelected(lView->RootNode(i),
                         pNames.contains(Supports<IHierarchicalObject>(lView->RootNode(i)->Data)->GetObjectName()));
  }
  Ref<TRecordingRoot> Root;
  Ref<T> List;
};

} // namespace DetailsListTest

TEST(DetailsListCommands, APasteGoesIntoTheShownFolderWhereTheListTakesDropsOnItsEmptyArea)
{
  struct TCase
  {
    const char* Name;
    QStringList Selected;
    bool DetailsTaken; // the details list (IBackgroundDroppable): always into the folder shown
    bool PlainTaken;   // a list without a background target: only into one selected folder
    QString PlainTarget;
  };
  const TCase cCases[] = {
      {"nothing selected", {}, true, false, {}},
      {"one folder", {QStringLiteral("sub")}, true, true, QStringLiteral("sub")},
      {"one file", {QStringLiteral("file")}, true, false, {}},
      {"two folders", {QStringLiteral("sub"), QStringLiteral("other")}, true, false, {}},
  };
  const QString lPaste = TShellCommand(saPaste).ToString(true) + u' ';
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TPasteList<TQivDetailsListPresenter> lDetails;
    ASSERT_EQ(lDetails.List->GetView()->RootNodeCount(), 3);
    lDetails.Select(lCase.Selected);
    EXPECT_EQ(lDetails.List->InvokeCommandOnSelected(TShellCommand(saPaste)), lCase.DetailsTaken);
    EXPECT_EQ(lDetails.Root->Invoked, QStringList{lPaste + QStringLiteral("/shown")}) << "the folder shown";

    TPasteList<TPlainFileList> lPlain;
    ASSERT_EQ(lPlain.List->GetView()->RootNodeCount(), 3);
    lPlain.Select(lCase.Selected);
    ASSERT_EQ(lPlain.List->GetSelectedObjects().size(), lCase.Selected.size());
    EXPECT_EQ(lPlain.List->InvokeCommandOnSelected(TShellCommand(saPaste)), lCase.PlainTaken);
    EXPECT_EQ(lPlain.Root->Invoked, lCase.PlainTaken ? QStringList{lPaste + lCase.PlainTarget} : QStringList{});
  }
  // Other commands still act on the selection.
  TPasteList<TQivDetailsListPresenter> lDetails;
  lDetails.Select({QStringLiteral("file")});
  EXPECT_TRUE(lDetails.List->InvokeCommandOnSelected(TShellCommand(saCopy)));
  EXPECT_EQ(lDetails.Root->Invoked, QStringList{TShellCommand(saCopy).ToString(true) + QStringLiteral(" file")});
}

// A file's default action (double click, Return) runs through the root's operations only
// while the settings let the lists perform default actions on files; otherwise the command
// is taken and nothing runs.
TEST(DetailsListCommands, TheDefaultCommandOnAFileFollowsTheSettings)
{
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  struct TRestore
  {
    std::shared_ptr<const TModelSettings> Former;
    ~TRestore() { TModelSettings::SetCurrent(Former); }
  } lRestore{lFormer};
  const QString lDefault = TShellCommand(saDefault).ToString(true) + u' ';
  for (const bool lAllowed : {true, false}) {
    SCOPED_TRACE(lAllowed);
    auto lSettings = std::make_shared<TModelSettings>(*lFormer);
    lSettings->PerformDefaultActionsOnFiles = lAllowed;
    TModelSettings::SetCurrent(lSettings);
    TPasteList<TQivDetailsListPresenter> lDetails;
    lDetails.Select({QStringLiteral("file")});
    EXPECT_TRUE(lDetails.List->InvokeCommandOnSelected(TShellCommand(saDefault)));
    EXPECT_EQ(lDetails.Root->Invoked, lAllowed ? QStringList{lDefault + QStringLiteral("file")} : QStringList{});
    // The same rule for a list of files without the details list's folder steps.
    TPasteList<TPlainFileList> lPlain;
    lPlain.Select({QStringLiteral("file")});
    EXPECT_TRUE(lPlain.List->InvokeCommandOnSelected(TShellCommand(saDefault)));
    EXPECT_EQ(lPlain.Root->Invoked, lAllowed ? QStringList{lDefault + QStringLiteral("file")} : QStringList{});
    // Other commands do not depend on it.
    EXPECT_TRUE(lPlain.List->InvokeCommandOnSelected(TShellCommand(saCopy)));
  }
}

// ---- what a view draws ----------------------------------------------------------------------

TEST(DetailsListDrawing, ATooltipShowsAValuesPartsOneALine)
{
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/hint"));
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lRows =
      TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const std::tuple<QString, QString, bool> cCases[] = {
      {QStringLiteral("Read | Write |  Execute"), QStringLiteral("Read\r\nWrite\r\nExecute"), true},
      {QStringLiteral("A | B"), QStringLiteral("A\r\nB"), true},
      {QStringLiteral("plain|text"), QStringLiteral("plain|text"), false},
  };
  QList<Ref<ListTest::TListItem>> lItems;
  for (const auto& [lText, lExpected, lMulti] : cCases) {
    lItems.append(Make<ListTest::TListItem>(lRoot.get(), QStringLiteral("x"), 1));
    lItems.last()->SetText(Own(vt_Permissions), lText);
    lRows->Add(Ref<IHierarchicalObject>(lItems.last().get()));
  }
  const Ref<TProbedDetails> lList = NewDetails(Ref<IViewModelProvider<IHierarchicalElement>>(
      Make<ListTest::TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lRows))));
  lList->SetColumns(
      Make<TViewTypeListColumns>(OwnColumns({vt_Name, vt_Permissions}), OwnColumns({vt_Name, vt_Permissions})));
  lList->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
  RunQueuedUpdates();
  TListTree* lView = lList->GetView();
  ASSERT_EQ(lView->RootNodeCount(), 3);
  for (int i = 0; i < 3; ++i) {
    PVirtualNode lNode = lView->RootNode(i);
    const auto& [lText, lExpected, lMulti] =
        *std::find_if(std::begin(cCases), std::end(cCases), [&](const auto& pCase) {
          return std::get<0>(pCase) == lNode->Data->GetFormattedString(Own(vt_Permissions));
        });
    bool lMultiLine = false;
    EXPECT_EQ(lList->GetHintText(lNode, 1, lMultiLine), lExpected) << lText.toStdString();
    EXPECT_EQ(lMultiLine, lMulti) << lText.toStdString();
  }
  lList->Dispose();
}

TEST(DetailsListDrawing, ThePercentageBarIsTheShareOfTheParentAndNoneWhileScanning)
{
  TSettingsScope lSettings([](TModelSettings& pSettings) {
    pSettings.DefaultViewTypeForPercent = Own(vt_Size);
    pSettings.FilteredViewType = TShellColumns::Invalid();
  });
  TShownFolder lShown;
  lShown.Root->Folder()->SetValue(Own(vt_Size), 4);
  TListTree* lView = lShown.List->GetView();
  PVirtualNode lFolderNode = nullptr;
  for (int i = 0; i < lView->RootNodeCount(); ++i)
    if (lView->RootNode(i)->Data.get() == Ref<IMetaDataFormatter>(lShown.Folder.get()).get())
      lFolderNode = lView->RootNode(i);
  ASSERT_TRUE(lFolderNode);
  const std::pair<int64_t, std::optional<double>> cCases[] = {{1, 0.25}, {4, 1.0}, {6, 1.0}, {-2, std::nullopt}};
  for (const auto& [lSize, lBar] : cCases) {
    lShown.Folder->SetValue(Own(vt_Size), lSize);
    EXPECT_EQ(lShown.List->GetPercentBar(lFolderNode), lBar) << lSize;
  }
  lShown.Folder->SetValue(Own(vt_Size), 1);
  lShown.Root->Folder()->ChangeFolderStatesInterlocked(TFolderStates{fsScanning}, TFolderStates{});
  EXPECT_EQ(lShown.List->GetPercentBar(lFolderNode), std::nullopt);
}

TEST(DetailsListDrawing, AnExportOfAFolderTakesTheItemsOneLevelBelowIt)
{
  TShownFolder lShown;
  lShown.Folder->SetValue(Own(vt_DirLevel), 3);
  TExportSettings lSettings;
  const TRecursionLevel lLevel =
      lShown.List->GetRecursionLevel(Ref<IMetaDataFormatter>(lShown.Folder.get()), lSettings);
  EXPECT_EQ(lLevel.MetaData, Own(vt_DirLevel));
  EXPECT_EQ(lLevel.Value, 4.0);
  EXPECT_FALSE(lLevel.IncludeExpandedOnly);
  EXPECT_EQ(lLevel.HierarchicalObjectTypes, (THierarchicalObjectTypes{htFolder, htFile}));
  EXPECT_TRUE(lLevel.QueryablePresenter);
}

TEST_F(TScannedDetails, TheSelectionIsASnapshotOfTheRowsSizes)
{
  const Ref<TProbedDetails> lList = NewDetails(DetailsViewModel());
  lList->Update(RootFolder(), ualFull);
  TListTree* lView = lList->GetView();
  ASSERT_TRUE(ListTest::WaitFor([&] { return lView->RootNodeCount() >= 2; }));
  for (int i = 0; i < 2; ++i)
    lView->SetSelected(lView->RootNode(i), true);
  const QList<Ref<IBasicSizeData>> lSelected = lList->GetSelectedItems();
  ASSERT_EQ(lSelected.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const Ref<IMetaDataFormatter> lRow = lView->RootNode(i)->Data;
    ASSERT_TRUE(lSelected.at(i));
    EXPECT_NE(ObjectIdentity(lSelected.at(i).get()), ObjectIdentity(lRow.get())) << "a copy, not the row";
    EXPECT_EQ(lSelected.at(i)->GetSize(), lRow->GetPlainValue(Own(vt_Size)));
    EXPECT_EQ(lSelected.at(i)->GetFiles(), lRow->GetPlainValue(Own(vt_Files)));
  }
  // vsSelected changes a row's selection; no other state may be changed from outside.
  lList->SetStateInView(lView->RootNode(0)->Data, vsSelected, false);
  EXPECT_EQ(lView->SelectedCount(), 1);
  EXPECT_THROW(lList->SetStateInView(lView->RootNode(0)->Data, vsExpanded, true), ENotImplemented);
  lList->Dispose();
}

// The shown folder filled again (its scan ended, a refresh) keeps the user's selection and
// focus, so that a command given right after acts on the rows still selected; another
// folder starts without any.
TEST_F(TScannedDetails, ARefillOfTheShownFolderKeepsTheSelectionAndTheFocus)
{
  const Ref<TProbedDetails> lList = NewDetails(DetailsViewModel());
  TListTree* lView = lList->GetView();
  lList->Update(RootFolder(), ualFull);
  RunQueuedUpdates();
  ASSERT_TRUE(ListTest::WaitFor([&] { return lView->RootNodeCount() >= 3; }));
  const auto lSelectedRows = [&] {
    QList<IInterface*> lRows;
    for (PVirtualNode lNode = lView->GetFirstSelected(); lNode; lNode = lView->GetNextSelected(lNode))
      lRows.append(ObjectIdentity(lNode->Data.get()));
    std::sort(lRows.begin(), lRows.end());
    return lRows;
  };
  lView->SetSelected(lView->RootNode(0), true);
  lView->SetSelected(lView->RootNode(2), true);
  lView->SetFocusedNode(lView->RootNode(2));
  const QList<IInterface*> lBefore = lSelectedRows();
  IInterface* const lFocused = ObjectIdentity(lView->FocusedNode()->Data.get());
  lList->Update(RootFolder(), ualFull);
  RunQueuedUpdates();
  EXPECT_EQ(lSelectedRows(), lBefore);
  ASSERT_TRUE(lView->FocusedNode());
  EXPECT_EQ(ObjectIdentity(lView->FocusedNode()->Data.get()), lFocused);
  EXPECT_EQ(lList->GetSelectedItems().size(), 2);

  const Ref<IHierarchicalElement> lFolder = FirstSubFolder(lView);
  ASSERT_TRUE(lFolder);
  lList->Update(lFolder, ualFull);
  RunQueuedUpdates();
  EXPECT_EQ(lView->SelectedCount(), 0);
  lList->Dispose();
}

TEST(DetailsListColumns, AChangedHeaderRefreshesEveryViewUnlessOnlyResized)
{
  const Ref<TPresenterManager<IHierarchicalElement>> lManager = Make<TPresenterManager<IHierarchicalElement>>(nullptr);
  const Ref<IPresenterManager<IHierarchicalElement>> lAsManager(lManager);
  const Ref<PresenterTest::TRecordingPresenter> lTree = Make<PresenterTest::TRecordingPresenter>(
      lAsManager, PresenterIDScantree, Ref<IPresenterDelayQueue>(Make<PresenterTest::TManualDelayQueue>()));
  lManager->RegisterPresenter(PresenterIDScantree, Ref<IPresenter<IHierarchicalElement>>(lTree), true);
  TShownFolder lShown;
  const Ref<TProbedDetails> lList =
      NewDetails(Ref<IViewModelProvider<IHierarchicalElement>>(
                     Make<ListTest::TValueViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lShown.Rows))),
                 lAsManager);
  lList->Update(Ref<IHierarchicalElement>(lShown.Root->Folder().get()), ualFull);
  RunQueuedUpdates();
  lTree->ClearRecords();
  lList->HeaderColumnsChanged(false);
  EXPECT_TRUE(lTree->Updates().isEmpty()) << "a resized column changes no other view";
  lList->HeaderColumnsChanged(true);
  ASSERT_EQ(lTree->Updates().size(), 1);
  EXPECT_EQ(lTree->Updates().first().Level, ualFull);
  lList->Dispose();
  lManager->Dispose();
}
