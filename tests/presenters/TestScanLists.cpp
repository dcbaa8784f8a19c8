// The main window's lists over a scanned tree built by make-tree: the top-files list shows
// the root's largest files and an exporter given the list writes its rows in the list's
// order; over a small tree of sparse files the top-files list ranks by the size kind the
// view shows, follows a change of it and says why it is empty; the extensions list shows the folder's extension
// statistics; the users list explains why it stays empty when the scan gathered no owners; the registration puts the
// three lists into a window's presenter manager.
#include "model/Korvalin.Scan.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "presenters/viewmodels/Qiv.ViewModels.TopFiles.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "tests/presenters/ListPresenterTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Publishes a copy of the current settings changed by pChange while it lives.
class TChangedSettings
{
public:
  template <class TChange>
  explicit TChangedSettings(TChange pChange)
      : fFormer(TModelSettings::Current())
  {
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    pChange(*lSettings);
    TModelSettings::SetCurrent(lSettings);
  }
  ~TChangedSettings() { TModelSettings::SetCurrent(fFormer); }
  TChangedSettings(const TChangedSettings&) = delete;
  TChangedSettings& operator=(const TChangedSettings&) = delete;

private:
  const std::shared_ptr<const TModelSettings> fFormer;
};

class TCountingTopFiles : public TKRVTopFilesListPresenter
{
public:
  using TKRVTopFilesListPresenter::TKRVTopFilesListPresenter;
  void FillList() override
  {
    ++Fills;
    TKRVTopFilesListPresenter::FillList();
  }
  int Fills = 0;
};

// The number of a size cell in bytes ("123 Bytes").
int64_t Bytes(const QString& pCell)
{
  return pCell.section(QLatin1Char(' '), 0, 0).toLongLong();
}

// A scan of a generated tree, shared by the tests of this file.
class TScannedLists : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The generated files are sparse (no blocks): the largest files are measured by size.
    const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
    auto lBySize = std::make_shared<TModelSettings>(*lFormer);
    lBySize->UseSizeOnStorageforCompare = false;
    TModelSettings::SetCurrent(lBySize);
    ScanTest::ScanSharedTree({QStringLiteral("--files"), QStringLiteral("150"), QStringLiteral("--dirs"),
                              QStringLiteral("12"), QStringLiteral("--seed"), QStringLiteral("11")},
                             sTree, sRoot);
    TModelSettings::SetCurrent(lFormer);
  }
  static void TearDownTestSuite() { ScanTest::FreeSharedTree(sTree, sRoot); }
  void SetUp() override
  {
    ASSERT_FIXTURE(ScanTest::SharedTreeOutcome(sTree, sRoot));
    // The window shows the sparse files' sizes: View > Size.
    fViewOnSize.emplace([](TModelSettings& pSettings) { pSettings.ViewMode = Own(vt_Size); });
  }
  void TearDown() override { fViewOnSize.reset(); }
  static Ref<IHierarchicalElement> RootFolder() { return sRoot->GetRootFolder(); }
  static Ref<IConcurrentList<Ref<IHierarchicalObject>>> TopFiles()
  {
    return Supports<IConcurrentList<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(Ref<IInterface>(sRoot)));
  }
  static QStringList RowPaths(TListTree* pView)
  {
    QStringList lPaths;
    for (int i = 0; i < pView->RootNodeCount(); ++i)
      lPaths.append(Supports<IHierarchicalObject>(pView->RootNode(i)->Data)->GetFullPath());
    return lPaths;
  }
  static Ref<TCountingTopFiles> NewTopFiles()
  {
    const Ref<TCountingTopFiles> lList = Make<TCountingTopFiles>(
        nullptr, nullptr,
        Ref<IViewModelProvider<IHierarchicalElement>>(Make<TTopFilesViewModelProvider>(QStringLiteral("Top files"))),
        PresenterIDTopFilesList, nullptr);
    lList->SetNoSortDelay(true);
    return lList;
  }

  static ScanTest::TTree* sTree;
  static ScanTest::TScanRoot* sRoot;
  std::optional<TChangedSettings> fViewOnSize;
};

ScanTest::TTree* TScannedLists::sTree = nullptr;
ScanTest::TScanRoot* TScannedLists::sRoot = nullptr;

} // namespace

TEST_F(TScannedLists, TopFilesFollowTheRootOfTheShownElement)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lTop = TopFiles();
  ASSERT_TRUE(lTop);
  ASSERT_GT(lTop->GetCount(), 0);
  const Ref<TCountingTopFiles> lList = NewTopFiles();
  EXPECT_EQ(lList->GetColumns()->GetColumnIds().size(), lList->GetDefaultAvailableMetaData().size());
  EXPECT_EQ(lList->GetDefaultVisibleMetaData(), (TMetaDataArray{Own(vt_Name), Own(vt_DisplayPathWithoutName),
                                                                Own(vt_Size), Own(vt_LastChange), Own(vt_Allocated)}));
  lList->Update(RootFolder(), ualFull);
  QStringList lExpected;
  for (const Ref<IHierarchicalObject>& lFile : lTop->ToArray())
    lExpected.append(lFile->GetFullPath());
  EXPECT_EQ(RowPaths(lList->GetView()), lExpected);
  EXPECT_FALSE(lList->GetCurrentHierarchicalObject()); // it shows a list, not an object
  const int lFills = lList->Fills;

  // Another folder of the same scan keeps the list.
  const Ref<IHierarchicalElementEnumerator> lFolders =
      RootFolder()
          ->GetEnumeratorFiltered(
              TRecursionLevel::Create(Own(vt_DirLevel), 1.0, false, THierarchicalObjectTypes{htFolder}, nullptr))
          ->GetValue();
  ASSERT_TRUE(lFolders && lFolders->MoveNext());
  const Ref<IHierarchicalElement> lFolder = lFolders->GetCurrent();
  lList->Update(lFolder, ualFull);
  lList->Update(nullptr, ualFull);
  EXPECT_EQ(lList->Fills, lFills);
  EXPECT_EQ(lList->GetView()->RootNodeCount(), lExpected.size());

  // An element of a root without a top-size list empties it.
  const Ref<PresenterTest::TTestRoot> lOther = Make<PresenterTest::TTestRoot>(QStringLiteral("/other"));
  lList->Update(Ref<IHierarchicalElement>(lOther->Folder().get()), ualFull);
  EXPECT_TRUE(lList->IsEmpty());
  lList->Dispose();
}

TEST_F(TScannedLists, FilesAddedToOrRemovedFromTheShownListReachTheRows)
{
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lTop = TopFiles();
  ASSERT_GE(lTop->GetCount(), 2);
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList =
      TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lList->Add(lTop->GetItem(0));
  const Ref<TCountingTopFiles> lPresenter = NewTopFiles();
  lPresenter->SetResultList(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList));
  TListTree* lView = lPresenter->GetView();
  ASSERT_EQ(lView->RootNodeCount(), 1);
  // The largest files are copies of the scanned entries, not tree elements.
  ASSERT_FALSE(Supports<IHierarchicalElement>(lTop->GetItem(1)));
  lList->Add(lTop->GetItem(1));
  ASSERT_TRUE(ListTest::WaitFor([&] { return lView->RootNodeCount() == 2; }));
  lList->Remove(lTop->GetItem(0));
  ASSERT_TRUE(ListTest::WaitFor([&] { return lView->RootNodeCount() == 1; }));
  EXPECT_EQ(Supports<IHierarchicalObject>(lView->RootNode(0)->Data)->GetFullPath(), lTop->GetItem(1)->GetFullPath());
  lPresenter->Dispose();
}

TEST_F(TScannedLists, TopFilesSortByOtherColumnsMeansBySize)
{
  const Ref<TCountingTopFiles> lList = NewTopFiles();
  lList->Update(RootFolder(), ualFull);
  TListTree* lView = lList->GetView();
  const Ref<IUIListViewTypeColumnsMapper> lMapper = lList->GetColumns()->GetUIListMapper();
  for (bool lOnStorage : {true, false}) {
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
    lSettings->UseSizeOnStorageforCompare = lOnStorage;
    TModelSettings::SetCurrent(lSettings);
    lView->SetSortColumn(-1);
    lList->SortBy(Own(vt_LastChange));
    EXPECT_EQ(lView->SortColumn(), lMapper->IndexOfColumn(Own(lOnStorage ? vt_Allocated : vt_Size), false));
    EXPECT_EQ(lView->SortDirection(), sdDescending);
    TModelSettings::SetCurrent(lFormer);
  }
  // By name: ascending, in the natural order of the names.
  lList->SortBy(Own(vt_Name));
  EXPECT_EQ(lView->SortDirection(), sdAscending);
  for (int i = 1; i < lView->RootNodeCount(); ++i)
    EXPECT_LE(CompareTextLogical(lView->RootNode(i - 1)->Data->GetFormattedString(Own(vt_Name)),
                                 lView->RootNode(i)->Data->GetFormattedString(Own(vt_Name))),
              0);
  // A header click takes any column, the date too.
  lList->HeaderClick(lMapper->IndexOfColumn(Own(vt_LastChange), false));
  EXPECT_EQ(lList->GetColumnId(lView->SortColumn()), Own(vt_LastChange));
  lList->Dispose();
}

TEST_F(TScannedLists, AnExporterWritesTheTopFilesInTheListsOrder)
{
  const Ref<TCountingTopFiles> lList = NewTopFiles();
  lList->Update(RootFolder(), ualFull);
  lList->SortBy(Own(vt_Size));
  ExportTest::TPublishedExportSettings lPublished;
  TMediaSettings& lCsv = lPublished.Medium(cmCSV);
  lCsv.SetUseDetailsViewColumns(false);
  lCsv.SetHeaderSettings(THeaderSettings{ColumnHeaders});
  lCsv.SetListSeparator(QStringLiteral(","));
  lCsv.SetSizeUnit(suByte);
  lCsv.SetAppendtoFiles(false);
  lPublished.Publish(ExportTest::CustomColumns());
  const QString lFile = sTree->Scratch() + QStringLiteral("/top.csv");
  TExportSettings lSettings;
  lSettings.RecursionLevel = ExportTest::FoldersAndFiles();
  lSettings.RootFolder = RootFolder();
  lSettings.Presenter = {Ref<IInterface>(lList)};
  lSettings.Progress = Make<TDummyProgressControl>();
  ExportTest::RunExport(Make<TCSVExport>(lFile), lSettings);
  bool lOk = false;
  const QList<QStringList> lRows = ExportTest::ReadCsv(
      QString::fromUtf8(ExportTest::ReadBytes(lFile).mid(ExportTest::Bom().size())), QLatin1Char(','), lOk);
  ASSERT_TRUE(lOk);
  ASSERT_EQ(lRows.size(), lList->GetView()->RootNodeCount() + 1);
  TListTree* lView = lList->GetView();
  for (int i = 0; i < lView->RootNodeCount(); ++i) {
    const Ref<IMetaDataFormatter> lRow = lView->RootNode(i)->Data;
    EXPECT_EQ(lRows.at(i + 1).at(0), lRow->GetFormattedString(Own(vt_Name))) << i;
    EXPECT_EQ(Bytes(lRows.at(i + 1).at(1)), lRow->GetPlainValue(Own(vt_Size))) << i;
    if (i > 0) {
      EXPECT_GE(Bytes(lRows.at(i).at(1)), Bytes(lRows.at(i + 1).at(1))) << i;
    }
  }
  QFile::remove(lFile);
  lList->Dispose();
}

TEST_F(TScannedLists, ExtensionsListShowsTheFoldersExtensionStatistics)
{
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  lSettings->GroupExtensionsByFileType = false;
  TModelSettings::SetCurrent(lSettings);
  const Ref<TKRVExtensionsListPresenter> lList = Make<TKRVExtensionsListPresenter>(
      nullptr, nullptr,
      Ref<IViewModelProvider<IHierarchicalElement>>(Make<TExtensionsViewModelProvider>(QStringLiteral("Extensions"))),
      PresenterIDExtensionsList, nullptr);
  lList->SetNoSortDelay(true);
  lList->Update(RootFolder(), ualFull);
  const Ref<ICustomAssocSizeArray> lArray = lList->GetSizeArray(false);
  ASSERT_TRUE(lArray);
  TListTree* lView = lList->GetView();
  EXPECT_EQ(lView->RootNodeCount(), lArray->GetCount(true)) << lView->EmptyListMessage().toStdString();
  int64_t lFiles = 0;
  for (int i = 0; i < lView->RootNodeCount(); ++i)
    lFiles += lView->RootNode(i)->Data->GetPlainValue(Own(vt_Files));
  EXPECT_EQ(lFiles, RootFolder()->GetPlainValue(Own(vt_Files)));
  EXPECT_EQ(lList->GetDefaultVisibleMetaData().size(), 6);
  // Sorted by size: largest first.
  lList->SortBy(Own(vt_Size));
  for (int i = 1; i < lView->RootNodeCount(); ++i)
    EXPECT_GE(lView->RootNode(i - 1)->Data->GetPlainValue(Own(vt_Size)),
              lView->RootNode(i)->Data->GetPlainValue(Own(vt_Size)));
  // The selection: a selected row stands for itself.
  lView->SetSelected(lView->RootNode(0), true);
  ASSERT_EQ(lList->GetSelectedItems().size(), 1);
  EXPECT_EQ(lList->GetLimitToCriteriaCaption(false), QStringLiteral("&Filter by this extension"));
  EXPECT_TRUE(lList->GetStateInView(lView->RootNode(0)->Data, vsVisible));
  EXPECT_FALSE(lList->GetStateInView(lView->RootNode(0)->Data, vsChecked));
  // Not compared: no difference array.
  EXPECT_FALSE(lList->GetSizeArray(true));
  // Nothing shown: the tree empties.
  lList->Update(nullptr, ualFull);
  EXPECT_EQ(lView->TotalCount(), 0);
  lList->Dispose();
  TModelSettings::SetCurrent(lFormer);
}

TEST_F(TScannedLists, UsersListNamesWhyItStaysEmpty)
{
  if (Supports<IKorvalinRoot>(Ref<IInterface>(sRoot))->GetDoUsersStatistics())
    GTEST_SKIP() << "this scan gathered owners";
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  const std::pair<bool, QString> cCases[] = {
      {false, QStringLiteral("The option to create this statistics is currently not activated.\r\nYou can activate "
                             "this option in the options dialog at \"Scan > General\"")},
      {true, QStringLiteral("A rescan must be performed to gather this information.")}};
  for (const auto& [lGroupUsers, lMessage] : cCases) {
    auto lSettings = std::make_shared<TModelSettings>(*lFormer);
    lSettings->GroupUsers = lGroupUsers;
    TModelSettings::SetCurrent(lSettings);
    const Ref<TKRVUsersListPresenter> lList = Make<TKRVUsersListPresenter>(
        nullptr, nullptr,
        Ref<IViewModelProvider<IHierarchicalElement>>(Make<TUsersViewModelProvider>(QStringLiteral("Users"))),
        PresenterIDUsersList, nullptr);
    lList->Update(RootFolder(), ualFull);
    EXPECT_EQ(lList->GetView()->TotalCount(), 0);
    EXPECT_EQ(lList->GetView()->EmptyListMessage(), lMessage);
    lList->Dispose();
  }
  TModelSettings::SetCurrent(lFormer);
}

namespace {

// A scan of a small tree made in the test's folder: sparse files of several sizes (no
// blocks on the storage), an empty file and, when pWithData, one small file with data (its
// blocks are its only allocated space).
class TSparseTree
{
public:
  explicit TSparseTree(bool pWithData)
  {
    const QString lPath = fFolder.path() + QStringLiteral("/sparse");
    if (!fFolder.isValid() || !QDir().mkpath(lPath + QStringLiteral("/sub"))) {
      fFailure = "the test's folder could not be made";
      return;
    }
    const std::pair<const char*, qint64> cFiles[] = {
        {"big.img", 6 << 20}, {"sub/mid.img", 2 << 20}, {"small.img", 40 << 10}, {"empty.txt", 0}};
    for (const auto& [lName, lSize] : cFiles) {
      QFile lFile(lPath + QLatin1Char('/') + QLatin1String(lName));
      if (!lFile.open(QIODevice::WriteOnly) || !lFile.resize(lSize)) {
        fFailure = "the sparse files could not be made";
        return;
      }
    }
    struct stat lStat
    {
    };
    if (::lstat(QFile::encodeName(lPath + QStringLiteral("/big.img")).constData(), &lStat) != 0) {
      fFailure = "the sparse file could not be read back";
      return;
    }
    if (lStat.st_blocks != 0) {
      fWhyNot = "the test's file system gives a truncated file blocks";
      return;
    }
    if (pWithData) {
      QFile lData(lPath + QStringLiteral("/data.txt"));
      if (!lData.open(QIODevice::WriteOnly) || lData.write("abc", 3) != 3) {
        fFailure = "the file with data could not be written";
        return;
      }
    }
    fRoot = ScanTest::TScanRoot::Create(lPath);
    if (!fRoot->ScanAndWait())
      fFailure = "the tree could not be scanned";
  }
  ~TSparseTree()
  {
    if (fRoot)
      fRoot->Dispose();
  }
  // A fixture that could not be made fails its test; a file system without sparse files
  // cannot run it.
  const std::string& Failure() const { return fFailure; }
  const std::string& WhyNot() const { return fWhyNot; }
  Ref<IHierarchicalElement> RootFolder() const { return fRoot->GetRootFolder(); }
  Ref<ScanTest::TScanRoot> Root() const { return fRoot; }

private:
  QTemporaryDir fFolder;
  std::string fFailure;
  std::string fWhyNot;
  Ref<ScanTest::TScanRoot> fRoot;
};

Ref<TKRVTopFilesListPresenter> NewTopFilesList()
{
  const Ref<TKRVTopFilesListPresenter> lList = Make<TKRVTopFilesListPresenter>(
      nullptr, nullptr,
      Ref<IViewModelProvider<IHierarchicalElement>>(Make<TTopFilesViewModelProvider>(QStringLiteral("Top files"))),
      PresenterIDTopFilesList, nullptr);
  lList->SetNoSortDelay(true);
  return lList;
}

// The names of the rows, top to bottom.
QStringList RowNames(TListTree* pView)
{
  QStringList lNames;
  for (int i = 0; i < pView->RootNodeCount(); ++i)
    lNames.append(pView->RootNode(i)->Data->GetFormattedString(Own(vt_Name)));
  return lNames;
}

} // namespace

TEST(TopFilesOfSparseFiles, RankByTheViewsSizeKindAndFollowItsChange)
{
  TSparseTree lTree(true);
  ASSERT_TRUE(lTree.Failure().empty()) << lTree.Failure();
  if (!lTree.WhyNot().empty())
    GTEST_SKIP() << lTree.WhyNot();
  // Sizes are compared by allocated space, as by default.
  TChangedSettings lCompare([](TModelSettings& pSettings) { pSettings.UseSizeOnStorageforCompare = true; });
  const Ref<TKRVTopFilesListPresenter> lList = NewTopFilesList();
  TListTree* lView = lList->GetView();
  struct TCase
  {
    TViewType Kind;
    QStringList Rows; // top to bottom
  };
  const TCase cCases[] = {
      // Sparse files take no space but have their sizes; the empty file has neither.
      {vt_Size,
       {QStringLiteral("big.img"), QStringLiteral("mid.img"), QStringLiteral("small.img"), QStringLiteral("data.txt")}},
      {vt_Allocated, {QStringLiteral("data.txt")}},
      // Files and percent: the measure sizes are compared by.
      {vt_Files, {QStringLiteral("data.txt")}},
      // And back: the change is followed both ways on the same list.
      {vt_Size,
       {QStringLiteral("big.img"), QStringLiteral("mid.img"), QStringLiteral("small.img"), QStringLiteral("data.txt")}},
  };
  for (const TCase& lCase : cCases) {
    TChangedSettings lKind([&](TModelSettings& pSettings) { pSettings.ViewMode = Own(lCase.Kind); });
    lList->Update(lTree.RootFolder(), ualConfigChanged);
    EXPECT_EQ(RowNames(lView).join(u',').toStdString(), lCase.Rows.join(u',').toStdString())
        << "view kind " << int(lCase.Kind);
  }
  // The scan's own list, which the scan files and exports write, still ranks by allocated
  // space.
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lStored =
      Supports<IConcurrentList<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(Ref<IInterface>(lTree.Root())));
  ASSERT_TRUE(lStored);
  QStringList lStoredNames;
  for (const Ref<IHierarchicalObject>& lFile : lStored->ToArray())
    lStoredNames.append(lFile->GetFormattedString(Own(vt_Name)));
  EXPECT_EQ(lStoredNames, QStringList{QStringLiteral("data.txt")});
  lList->Dispose();
}

TEST(TopFilesOfSparseFiles, AnEmptyListSaysWhy)
{
  TSparseTree lTree(false);
  ASSERT_TRUE(lTree.Failure().empty()) << lTree.Failure();
  if (!lTree.WhyNot().empty())
    GTEST_SKIP() << lTree.WhyNot();
  const Ref<TKRVTopFilesListPresenter> lList = NewTopFilesList();
  TListTree* lView = lList->GetView();
  {
    TChangedSettings lOnAllocated([](TModelSettings& pSettings) { pSettings.ViewMode = Own(vt_Allocated); });
    lList->Update(lTree.RootFolder(), ualConfigChanged);
    EXPECT_EQ(lView->RootNodeCount(), 0);
    EXPECT_EQ(lView->EmptyListMessage(),
              QStringLiteral("No file of this scan takes space on its storage (empty and sparse files take none). "
                             "View > Size lists the files by their size."));
  }
  {
    TChangedSettings lOnSize([](TModelSettings& pSettings) { pSettings.ViewMode = Own(vt_Size); });
    lList->Update(lTree.RootFolder(), ualConfigChanged);
    EXPECT_EQ(RowNames(lView).join(u',').toStdString(), "big.img,mid.img,small.img");
  }
  // A root that keeps no list of largest files.
  const Ref<PresenterTest::TTestRoot> lOther = Make<PresenterTest::TTestRoot>(QStringLiteral("/other"));
  lList->Update(Ref<IHierarchicalElement>(lOther->Folder().get()), ualFull);
  EXPECT_EQ(lView->RootNodeCount(), 0);
  EXPECT_EQ(lView->EmptyListMessage(), QStringLiteral("A rescan must be performed to gather this information."));
  lList->Dispose();
}

TEST(ListRegistration, PutsTheThreeListsIntoTheWindowsManager)
{
  const Ref<TPresenterManager<IHierarchicalElement>> lManager = Make<TPresenterManager<IHierarchicalElement>>(nullptr);
  const Ref<IPresenterManager<IHierarchicalElement>> lAsManager(lManager);
  RegisterListPresenters(lAsManager);
  for (const TPresenterID& lId : {PresenterIDTopFilesList, PresenterIDUsersList, PresenterIDExtensionsList}) {
    Ref<IPresenter<IHierarchicalElement>> lPresenter;
    ASSERT_TRUE(lManager->TryGetPresenter(lId, lPresenter));
    EXPECT_TRUE(Supports<IListPresenterItems>(lPresenter));
    EXPECT_EQ(Supports<IHasTitle>(lPresenter)->GetTitle(), TPresenterIDHelper::ToDisplayName(lId));
  }
  EXPECT_TRUE(Supports<IResultListPresenter>(lManager->GetPresenter(PresenterIDTopFilesList)));
  EXPECT_ANY_THROW(RegisterListPresenters(lAsManager));
  lManager->Dispose();
}
