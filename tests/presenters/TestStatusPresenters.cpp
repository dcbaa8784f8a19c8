// The status bar presenter over a tree written in the test's folder and scanned: the panels
// of the shown folder, their changes with the shown folder, with multi-selections of the
// views (visible or hidden, folders nested in each other, percentages) and at the end of
// the shown object's scan; the application hint in panel 3.
#include "core/containers/Qiv.Generics.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/status/Qiv.Presenter.OverviewPanel.h"
#include "presenters/status/Qiv.Presenter.Status.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using PresenterTest::TSettingsScope;
using PresenterTest::TTestView;

// A view whose selection the test sets: its selected folders, told to its observers.
class TSelectionView : public TInterfacedObject,
                       public virtual IPresenter<IHierarchicalElement>,
                       public virtual ISelectable<IBasicSizeData>,
                       public virtual IFolderSelectable
{
public:
  // A query for ISelectionObservable is answered by fObservers, so whoever subscribes through this
  // view lands in the very list that Select notifies. Other interfaces are looked up in the base
  // class as usual.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<ISelectionObservable>())
      return fObservers->QueryInterface(pQuery);
    return TInterfacedObject::QueryInterface(pQuery);
  }
  void Dispose() override { fObservers->Dispose(); }
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override {}
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override { return nullptr; }
  // Wraps each selected object in a new TSizeData with an empty metadata array. The wrappers are
  // made again at every call, so callers cannot compare them by identity.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override
  {
    QList<Ref<IBasicSizeData>> lItems;
    for (const Ref<IHierarchicalObject>& lObject : fSelection)
      lItems.append(Ref<IBasicSizeData>(Make<TSizeData>(Ref<IMetaDataFormatter>(lObject), TMetaDataArray())));
    return lItems;
  }
  THierarchicalObjects GetSelectedObjects() override { return fSelection; }
  int GetSelectedCount() override { return int(fSelection.size()); }

  // Replaces the selection completely before the observers are told, because they may read
  // GetSelectedObjects or GetSelectedCount back from inside Notify. An empty list clears the
  // selection and is notified like any other.
  void Select(const QList<Ref<IHierarchicalElement>>& pElements)
  {
    fSelection.clear();
    for (const Ref<IHierarchicalElement>& lElement : pElements)
      fSelection.append(Ref<IHierarchicalObject>(lElement));
    fObservers->Notify(Ref<ISelectable<IBasicSizeData>>(this), tvoChanged);
  }

private:
  // Created with the view itself, so that QueryInterface can hand it out and Select can notify it
  // from the start, even with no subscriber yet.
  Ref<TObservable<Ref<ISelectable<IBasicSizeData>>>> fObservers = Make<TObservable<Ref<ISelectable<IBasicSizeData>>>>();
  THierarchicalObjects fSelection;
};

// Creates a file of exactly pBytes bytes. NewOnly makes the open fail if the file already exists.
// A failed ASSERT_TRUE leaves just this helper, not its caller, but the failure stays recorded for
// the test. The data is on disk when the helper returns, since the QFile destructor closes the
// file.
void WriteStatusTestFile(const QString& pPath, int pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
  lFile.write(QByteArray(pBytes, 'x'));
}

// Random identities, made once per run of the program and shared by its tests. They only need to
// differ from each other and from PresenterIDStatusBar.
const TPresenterID cListA = QUuid::createUuid();
const TPresenterID cListB = QUuid::createUuid();

// root/a: two files, a/sub and a/sub2 with one each; root/b: two files. Scanned per test.
class TStatusBarTest : public ::testing::Test
{
protected:
  // Builds from the disk upwards: files, scan, manager with two list views, then the status bar
  // presenter. The file lengths add up to 7500 bytes for a (1000 + 2000 + 4000 + 500) and 24000
  // for b, so 31500 for the tree, and the file counts are 4 and 2.
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    const QDir lTop(fFolder.path());
    ASSERT_TRUE(lTop.mkpath(QStringLiteral("tree/a/sub")) && lTop.mkpath(QStringLiteral("tree/a/sub2")) &&
                lTop.mkpath(QStringLiteral("tree/b")));
    const QString lTree = fFolder.filePath(QStringLiteral("tree"));
    WriteStatusTestFile(lTree + QStringLiteral("/a/1"), 1000);
    WriteStatusTestFile(lTree + QStringLiteral("/a/2"), 2000);
    WriteStatusTestFile(lTree + QStringLiteral("/a/sub/3"), 4000);
    WriteStatusTestFile(lTree + QStringLiteral("/a/sub2/6"), 500);
    WriteStatusTestFile(lTree + QStringLiteral("/b/4"), 8000);
    WriteStatusTestFile(lTree + QStringLiteral("/b/5"), 16000);
    fRoot = ScanTest::TScanRoot::Create(lTree);
    // The scan has to be finished before the sub-folders are fetched below, because they are
    // looked up in the scanned tree and not on disk.
    ASSERT_TRUE(fRoot->ScanAndWait());
    fTop = fRoot->GetRootFolder();
    fA = fTop->GetSubFolder(QStringLiteral("a"), false, {htFolder});
    fB = fTop->GetSubFolder(QStringLiteral("b"), false, {htFolder});
    // A failed assertion ends SetUp here with the view, the manager and the presenter still null,
    // which is why TearDown tests its members before use.
    ASSERT_TRUE(fA && fB);
    fSub = fA->GetSubFolder(QStringLiteral("sub"), false, {htFolder});
    fSub2 = fA->GetSubFolder(QStringLiteral("sub2"), false, {htFolder});
    ASSERT_TRUE(fSub && fSub2);

    fView = Make<TTestView>();
    // The manager is given a plain pointer. fView is declared before fManager, so the fixture's
    // reference to the view is released after the one to the manager.
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fListA = Make<TSelectionView>();
    fListB = Make<TSelectionView>();
    fManager->RegisterPresenter(cListA, Ref<IPresenter<IHierarchicalElement>>(fListA), true);
    fManager->RegisterPresenter(cListB, Ref<IPresenter<IHierarchicalElement>>(fListB), true);
    // Both lists start out visible; a test that needs a hidden view hides one itself.
    fView->SetVisible(cListA, true);
    fView->SetVisible(cListB, true);
    // Four panels, numbered 0 to 3 in the calls below.
    fBar = Make<THeadlessStatusBarView>(4);
    fPresenter = Make<TStatusBarPresenter>(
        Ref<IStatusBarView>(fBar), fManager, PresenterIDStatusBar, nullptr, [this] { ++fExcludeClicks; }, nullptr);
    fManager->RegisterPresenter(PresenterIDStatusBar, Ref<IPresenter<IHierarchicalElement>>(fPresenter), true);
  }
  // Googletest calls TearDown even after a fatal failure in SetUp, so members may still be null.
  // The presenter goes first, while the manager and the tree it was working with still exist, then
  // the manager and last the scan root.
  void TearDown() override
  {
    if (fPresenter)
      fPresenter->Dispose();
    if (fManager)
      fManager->Dispose();
    if (fRoot)
      fRoot->Dispose();
  }
  QString Text(int pPanel) { return fBar->GetPanelText(pPanel); }
  // Formats the allocated size with the current settings, so that an expected text follows the
  // cluster size of the disk and the size format in use instead of being written out by hand.
  static QString Size(const Ref<IHierarchicalElement>& pElement)
  {
    QString lText;
    TMetaDataHelper::FormatValue(Own(vt_Allocated), lText, pElement.get(), TModelSettings::Current()->SizeFormat);
    return lText;
  }

  // Declared first and therefore destroyed last: QTemporaryDir deletes the folder on disk only
  // after the members that refer to its tree are gone.
  QTemporaryDir fFolder;
  Ref<ScanTest::TScanRoot> fRoot;
  Ref<IHierarchicalElement> fTop, fA, fB, fSub, fSub2;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TSelectionView> fListA, fListB;
  Ref<THeadlessStatusBarView> fBar;
  Ref<TStatusBarPresenter> fPresenter;
  // Counts the calls of the handler given to the presenter, which panel 2 triggers through its
  // OnClick.
  int fExcludeClicks = 0;
};

} // namespace

// The 6 files of the root are the two directly in a, one in each of its sub-folders and two in b,
// so the panel counts through all levels. Showing a instead leaves 4.
TEST_F(TStatusBarTest, PanelsShowTheShownFolderAndFollowIt)
{
  fPresenter->Update(fTop, ualFull);
  EXPECT_EQ(Text(1), QStringLiteral("6 Files"));
  EXPECT_EQ(Text(2), QStringLiteral("0 Excluded"));
  EXPECT_FALSE(fBar->Panel(2).Link); // nothing excluded: no link
  // The click handler is set although the panel is not drawn as a link, so Link and OnClick have
  // to be looked at separately.
  ASSERT_TRUE(fBar->Panel(2).OnClick);
  fBar->Panel(2).OnClick();
  EXPECT_EQ(fExcludeClicks, 1);
  EXPECT_TRUE(Text(3).contains(QStringLiteral(" Bytes per Block"))) << Text(3).toStdString();
  // The bound lies slightly above 1, so that a full bar with a rounding error in its fraction
  // still passes.
  EXPECT_LT(fBar->Panel(1).Progress, 1.0000001);

  fPresenter->Update(fA, ualFull);
  EXPECT_EQ(Text(1), QStringLiteral("4 Files"));

  // Nothing shown: a full update empties every panel.
  fPresenter->Update(nullptr, ualFull);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Text(i).isEmpty()) << i;
}

// Guards against counting nested folders twice: a holds 4 files, one of them in sub, and b holds
// 2, so selecting a, sub and b must give 6 and not 7. With sub and b alone the sum is 1 + 2 = 3.
TEST_F(TStatusBarTest, MultiSelectionsOfVisibleViewsAreSummedOnce)
{
  fPresenter->Update(fTop, ualFull);
  struct TCase
  {
    const char* Name;
    QList<Ref<IHierarchicalElement>> Selection;
    QString Files;
    // Null where no single element has the size of the selection; the size comparison is then left
    // out.
    Ref<IHierarchicalElement> Sum; // the element whose size the sum equals
  };
  const TCase lCases[] = {
      {"two folders", {fA, fB}, QStringLiteral("6 Files"), fTop},
      {"a folder with its own sub-folder", {fA, fSub, fB}, QStringLiteral("6 Files"), fTop},
      {"a sub-folder alone with another", {fSub, fB}, QStringLiteral("3 Files"), nullptr},
  };
  for (const TCase& lCase : lCases) {
    fListA->Select(lCase.Selection);
    EXPECT_EQ(Text(1), lCase.Files) << lCase.Name;
    ASSERT_TRUE(fPresenter->GetSelectionSum()) << lCase.Name;
    if (lCase.Sum) {
      EXPECT_EQ(Text(2), Size(lCase.Sum)) << lCase.Name;
    }
    // While a sum is shown, panel 2 holds a size instead of the excluded count, so its click
    // handler must be gone too.
    EXPECT_FALSE(fBar->Panel(2).OnClick) << lCase.Name;
  }

  // A single selection in the other visible view leaves the bar while this one holds
  // several items.
  fListB->Select({fA});
  // The last case of the table is still selected in the first list: sub with one file and b with
  // two.
  EXPECT_EQ(Text(1), QStringLiteral("3 Files"));
  // One item here: back to the shown folder's own values.
  fListA->Select({fA});
  // Now both visible lists hold one item each. No list has several, so the sum is dropped and the
  // values of the shown root folder return.
  EXPECT_FALSE(fPresenter->GetSelectionSum());
  EXPECT_EQ(Text(1), QStringLiteral("6 Files"));
  EXPECT_EQ(Text(2), QStringLiteral("0 Excluded"));

  // A hidden view's multi-selection does not touch the bar.
  fView->SetVisible(cListB, false);
  fListB->Select({fA, fB});
  // The files of a and b together are also 6, the number shown for the root, so the text below
  // could not tell a sum from the folder's own value. The absent sum does.
  EXPECT_FALSE(fPresenter->GetSelectionSum());
  EXPECT_EQ(Text(1), QStringLiteral("6 Files"));
}

TEST_F(TStatusBarTest, PercentagesReferToTheRootFolderWhenTheSelectionLeavesTheShownFolder)
{
  // Held in a named variable so that the changed settings stay in force for the whole test; a
  // temporary would be destroyed at the end of this statement.
  const TSettingsScope lSettings([](TModelSettings& pSettings) {
    pSettings.ViewMode = Own(vt_Percent);
    pSettings.DefaultViewTypeForPercent = Own(vt_Size);
  });
  const int64_t lTop = fTop->GetPlainValue(Own(vt_Size));
  const int64_t lA = fA->GetPlainValue(Own(vt_Size));
  const int64_t lSub = fSub->GetPlainValue(Own(vt_Size));
  const int64_t lSub2 = fSub2->GetPlainValue(Own(vt_Size));
  const int64_t lB = fB->GetPlainValue(Own(vt_Size));
  // vt_Size adds up file lengths and not disk blocks, so the total is exact on any file system.
  // All percentages below build on it.
  ASSERT_EQ(lTop, 31500);
  struct TCase
  {
    const char* Name;
    Ref<IHierarchicalElement> Shown;
    QList<Ref<IHierarchicalElement>> Selection;
    double Percent;
    Ref<IHierarchicalElement> Base;
  };
  // The base is the shown folder as long as the whole selection lies within it, otherwise the root
  // folder. With the sizes above the cases give 31500 / 31500 = 100 %, 4500 / 7500 = 60 % and
  // 28000 / 31500 = about 88.89 %. The factor 100.0 comes first so that the integer sizes are
  // divided as floating point numbers.
  const TCase lCases[] = {
      {"direct children of the shown folder", fTop, {fA, fB}, 100.0 * (lA + lB) / lTop, fTop},
      {"inside the shown folder", fA, {fSub, fSub2}, 100.0 * (lSub + lSub2) / lA, fA},
      {"partly outside", fA, {fSub, fB}, 100.0 * (lSub + lB) / lTop, fTop},
  };
  for (const TCase& lCase : lCases) {
    // Clears the previous case's selection before another folder is shown, so that the update does
    // not meet a selection that belongs to the former folder.
    fListA->Select({});
    fPresenter->Update(lCase.Shown, ualFull);
    fListA->Select(lCase.Selection);
    const QString lText =
        FormatFloatWithSeparators(lCase.Percent, TModelSettings::Current()->SizeFormat.Decimals) + QStringLiteral(" %");
    EXPECT_EQ(Text(2), lText) << lCase.Name;
    EXPECT_EQ(fBar->GetPanelHint(2), lText + QStringLiteral(" of ") + lCase.Base->GetFormattedString(Own(vt_Name)))
        << lCase.Name;
  }
}

TEST_F(TStatusBarTest, ApplicationHintIsShownOnOneLineUnlessChartsAreColourised)
{
  fPresenter->Update(fTop, ualFull);
  // The panel's own text, kept to check that it comes back once there is no hint.
  const QString lVolume = Text(3);
  struct TCase
  {
    QString Hint;
    QString Shown;
  };
  // A carriage return with line feed becomes one blank, and so does either character alone. Blanks
  // at both ends are cut off. An empty hint gives the panel back to its own text.
  const TCase lCases[] = {
      {QStringLiteral("Scan\r\nthe folder"), QStringLiteral("Scan the folder")},
      {QStringLiteral("one\rtwo\nthree"), QStringLiteral("one two three")},
      {QStringLiteral(" a   b "), QStringLiteral("a  b")}, // one pass: three blanks become two
      {QString(), lVolume},
  };
  for (const TCase& lCase : lCases) {
    fPresenter->ApplicationHintChanged(lCase.Hint);
    EXPECT_EQ(Text(3), lCase.Shown) << lCase.Hint.toStdString();
  }
  // The cases above end with the empty hint, so panel 3 shows its own text at this point and a
  // hint that got through would be noticed.
  fPresenter->SetChartColorizeColor(0x0000FF);
  fPresenter->ApplicationHintChanged(QStringLiteral("not shown"));
  EXPECT_EQ(Text(3), lVolume);
}

// Works without a presenter manager and without a scan: the values are set on test elements and
// the end of the scan is reported by calling UpdateElement directly.
TEST(StatusPresenterTest, TheEndOfTheShownObjectsScanRefreshesTheBar)
{
  const Ref<PresenterTest::TTestRoot> lRoot = Make<PresenterTest::TTestRoot>(QStringLiteral("/status"));
  const Ref<PresenterTest::TTestElement> lFolder = lRoot->Folder();
  lFolder->SetValue(Own(vt_Files), 1234);
  lFolder->SetValue(TShellColumns::FullCapacity(), 0);
  const Ref<THeadlessStatusBarView> lBar = Make<THeadlessStatusBarView>(4);
  const Ref<TStatusBarPresenter> lPresenter =
      Make<TStatusBarPresenter>(Ref<IStatusBarView>(lBar), nullptr, PresenterIDStatusBar, nullptr, nullptr, nullptr);
  lPresenter->Update(Ref<IHierarchicalElement>(lFolder), ualFull);
  EXPECT_EQ(lBar->GetPanelText(1), FormatFloatWithSeparators(1234, 0) + QStringLiteral(" Files"));
  EXPECT_TRUE(lBar->GetPanelText(0).isEmpty()); // no capacity: no free space

  // Changing the value tells nobody. The bar keeps the old count until an event for the shown
  // object arrives, which makes the refresh visible.
  lFolder->SetValue(Own(vt_Files), 99);
  // Another element's end changes nothing; the shown object's end refreshes.
  const Ref<PresenterTest::TTestElement> lOther = lFolder->Add(QStringLiteral("other"));
  // The finished element is a child of the shown folder, so being somewhere below the shown object
  // is not enough to refresh the bar.
  lPresenter->UpdateElement(Ref<IHierarchicalObject>(lOther), tvoFinished);
  EXPECT_EQ(lBar->GetPanelText(1), FormatFloatWithSeparators(1234, 0) + QStringLiteral(" Files"));
  lPresenter->UpdateElement(Ref<IHierarchicalObject>(lFolder), tvoFinished);
  EXPECT_EQ(lBar->GetPanelText(1), QStringLiteral("99 Files"));
  lPresenter->Dispose();
}

namespace {

// The status bar's tree with a column set of own and other columns in the settings.
class TOverviewPanelTest : public TStatusBarTest
{
protected:
  void SetUp() override
  {
    TStatusBarTest::SetUp();
    // A failed assertion in the base SetUp returns from that method only. Without this check the
    // code below would go on with a null manager.
    if (HasFatalFailure())
      return;
    fColumns = Make<TViewTypeColumns>();
    for (const TShellColumnId& lColumn :
         {Own(vt_Name), Own(vt_Size), TShellColumns::FullCapacity(), Own(vt_Files), Own(vt_Allocated)})
      fColumns->AddColumn(lColumn, TMediaTypes());
    // The optional lets the settings scope open here, once the column set exists, and close at a
    // chosen point in TearDown.
    fSettings.emplace([this](TModelSettings& pSettings) { pSettings.Columns = Ref<IInterface>(fColumns); });
    fPanel = Make<THeadlessOverviewPanelView>();
    fOverview =
        Make<TOverviewPanelPresenter>(Ref<IOverviewPanelView>(fPanel), fManager, PresenterIDOverviewPanel, nullptr);
  }
  // Undoes SetUp in reverse: the overview presenter first, then the changed settings, then the
  // base fixture with the manager and the tree. Resetting an empty optional does nothing, so an
  // early end of SetUp is covered.
  void TearDown() override
  {
    if (fOverview)
      fOverview->Dispose();
    fSettings.reset();
    TStatusBarTest::TearDown();
  }
  QStringList Captions() const
  {
    QStringList lCaptions;
    for (const TOverviewPair& lPair : fPanel->Pairs)
      lCaptions.append(lPair.Caption);
    return lCaptions;
  }
  // Gives an empty string if no pair has the column, which the tests use as the sign that the
  // column is not shown.
  QString Value(TViewType pType) const
  {
    for (const TOverviewPair& lPair : fPanel->Pairs)
      if (lPair.Column == Own(pType))
        return lPair.Value;
    return QString();
  }
  // A negative pOrder leaves the column's position alone. The changes are made on the column's
  // screen item directly, so the column set must be told afterwards to work out its visible order
  // again.
  void SetScreenSettings(TViewType pType, bool pVisible, int pOrder)
  {
    const Ref<IColumnSettings> lScreen = fColumns->GetColumn(Own(pType))->GetMedia()->GetItem(cmScreen);
    lScreen->SetVisible(pVisible);
    if (pOrder >= 0)
      lScreen->SetOrder(pOrder);
    fColumns->InvalidateVisibleOrder();
  }

  Ref<TViewTypeColumns> fColumns;
  std::optional<TSettingsScope> fSettings;
  Ref<THeadlessOverviewPanelView> fPanel;
  Ref<TOverviewPanelPresenter> fOverview;
};

} // namespace

TEST_F(TOverviewPanelTest, PairsShowTheWholeRootForTheVisibleOwnColumns)
{
  fOverview->Update(fSub, ualFull);
  const QString lSize = TMetaDataHelper::GetCaption(Own(vt_Size)) + QLatin1Char(':');
  const QString lFiles = TMetaDataHelper::GetCaption(Own(vt_Files)) + QLatin1Char(':');
  const QString lAllocated = TMetaDataHelper::GetCaption(Own(vt_Allocated)) + QLatin1Char(':');
  // The extra parentheses keep the commas of the braced list from being read as separators between
  // macro arguments.
  EXPECT_EQ(Captions(), (QStringList{lSize, lFiles, lAllocated})); // no name, no property column
  // The values are the root's, whatever is shown, with four blanks after each.
  const TShellColumnId lFilter = TModelSettings::Current()->FilteredViewType;
  EXPECT_EQ(Value(vt_Files),
            TStatusPresenter::GetFilteredFormattedString(Ref<IMetaDataFormatter>(fTop), Own(vt_Files), lFilter) +
                QStringLiteral("    "));
  // The shown folder sub has a single file; the leading 6 proves that the value was taken from the
  // root.
  EXPECT_TRUE(Value(vt_Files).startsWith(QStringLiteral("6"))) << Value(vt_Files).toStdString();
  // Each line of the hint is a caption, four blanks and the value, joined by line breaks. The
  // values end in four blanks of their own, so these appear in the hint as well.
  EXPECT_EQ(fPanel->Hint, lSize + QStringLiteral("    ") + Value(vt_Size) + QStringLiteral("\r\n") + lFiles +
                              QStringLiteral("    ") + Value(vt_Files) + QStringLiteral("\r\n") + lAllocated +
                              QStringLiteral("    ") + Value(vt_Allocated));
  EXPECT_TRUE(TGenerics::IsSameObject(fPanel->ImageOf, fTop));
  EXPECT_EQ(fPanel->Rebuilds, 2); // cleared, then built

  // Showing nothing clears the panel.
  fOverview->Update(nullptr, ualFull);
  EXPECT_TRUE(fPanel->Pairs.isEmpty());
  EXPECT_TRUE(fPanel->Hint.isEmpty());
  EXPECT_FALSE(fPanel->ImageOf);
}

TEST_F(TOverviewPanelTest, ValueAndVisibilityChangesKeepThePairsANewOrderRebuildsThem)
{
  fOverview->Update(fTop, ualFull);
  // The count after the first build; later expectations compare with it, not with a fixed number.
  const int lBuilt = fPanel->Rebuilds;
  fOverview->Update(fTop, ualFull);
  fOverview->Update(fTop, ualQuick);
  EXPECT_EQ(fPanel->Rebuilds, lBuilt);

  // A hidden column goes at the next refresh, without a rebuild.
  SetScreenSettings(vt_Files, false, -1);
  fOverview->Update(fTop, ualFull);
  EXPECT_EQ(fPanel->Rebuilds, lBuilt);
  EXPECT_TRUE(Value(vt_Files).isEmpty());
  EXPECT_EQ(fPanel->Pairs.size(), 2);

  // Allocated before Size: the pairs are out of order and built anew.
  SetScreenSettings(vt_Allocated, true, 0);
  SetScreenSettings(vt_Size, true, 5);
  fOverview->Update(fTop, ualFull);
  // Asks for more rebuilds and not for exactly one more, because clearing the pairs before
  // building them counts as well.
  EXPECT_GT(fPanel->Rebuilds, lBuilt);
  // Files was hidden above and stays hidden, so two of the three pairs remain.
  ASSERT_EQ(fPanel->Pairs.size(), 2);
  EXPECT_EQ(fPanel->Pairs[0].Column, Own(vt_Allocated));
  EXPECT_EQ(fPanel->Pairs[1].Column, Own(vt_Size));

  // The shown object's removal clears it.
  fOverview->UpdateElement(Ref<IHierarchicalObject>(fTop), tvoRemove);
  EXPECT_TRUE(fPanel->Pairs.isEmpty());
}

TEST(OverviewPanelColumns, OnlyOwnColumnsThatDescribeAWholeRoot)
{
  const Ref<PresenterTest::TTestRoot> lLocal = Make<PresenterTest::TTestRoot>(QStringLiteral("/data"));
  // This root name stands for the list of servers, where owner and permissions do not apply to the
  // root as a whole, while a size still does.
  const Ref<PresenterTest::TTestRoot> lServers = Make<PresenterTest::TTestRoot>(QStringLiteral("\\"));
  struct TCase
  {
    TShellColumnId Column;
    bool Local;
    bool Servers;
  };
  // The last four rows are refused for both roots: a name, a checksum and a link target do not
  // describe a whole root, and the capacity is not one of the own columns.
  const TCase lCases[] = {
      {Own(vt_Size), true, true},
      {Own(vt_Owner), true, false},
      {Own(vt_Permissions), true, false},
      {Own(vt_Name), false, false},
      {Own(vt_MD5), false, false},
      {Own(vt_LinkTarget), false, false},
      {TShellColumns::FullCapacity(), false, false},
  };
  for (const TCase& lCase : lCases) {
    const std::string lName = TMetaDataHelper::GetCanonicalName(lCase.Column).toStdString();
    EXPECT_EQ(TOverviewPanelPresenter::IsOverviewColumn(lCase.Column, Ref<IHierarchicalRoot>(lLocal)), lCase.Local)
        << lName;
    EXPECT_EQ(TOverviewPanelPresenter::IsOverviewColumn(lCase.Column, Ref<IHierarchicalRoot>(lServers)), lCase.Servers)
        << lName;
  }
}
