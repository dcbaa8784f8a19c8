// Comparing a live scan with a scan file: the file's root with the live root's path (or,
// failing that, its first root) becomes the earlier state, and the tree shows the size
// changes; limited exports, files of comparisons and busy roots are refused.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "model/Korvalin.Interfaces.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "tests/scanfiles/ScanFileTestSupport.h"
#include "tests/scanfiles/ScanFileWriterTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ScanFileWriterTest;

namespace {

// Exports a fixture tree to a scan file, scans the folder again, often after changing it, compares
// the new scan with the file, and then checks the root's state flags and the size changes of its
// nodes. SizeChange gives NoPlainValue for a nil node, so a child that is not found fails a check
// instead of crashing the test. The later tests need no scan: they cover the matching of paths and
// the question where changes are to be shown. For that question a fake dialog host supplies the
// answer and a fake settings object records what is stored, both reached through process-wide
// state that is reset between tests.
int64_t SizeChange(const Ref<IHierarchicalElement>& pNode)
{
  return pNode ? pNode->GetPlainValue(Own(vt_SizeChange)) : NoPlainValue;
}

class ScanFileCompare : public ::testing::Test
{
protected:
  // The member fRegistrations has already built the container by now, so it is built once more
  // after the exporters are added. WriteScanFile resolves its exporter from there.
  void SetUp() override
  {
    RegisterScanFileExporters();
    TQivGlobalContainer::Build();
    fRoots = Make<TDSMCustomRoots>();
  }
  // The list is disposed here, while the container still exists; fRegistrations finalizes it only
  // when the members are destroyed.
  void TearDown() override { fRoots->Dispose(); }

  // A new scan of pPath.
  Ref<ScanTest::TScanRoot> Scan(const QString& pPath)
  {
    const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(pPath);
    // A failed scan gives nil, so callers check the result before they use it.
    return lRoot->ScanAndWait() ? lRoot : nullptr;
  }
  bool Compare(const Ref<ScanTest::TScanRoot>& pRoot, const QString& pFile, QString& pError)
  {
    return TKVXMLCompareReader::CompareWithXMLFile(pFile, Ref<IScanRoots>(fRoots.get()),
                                                   Ref<IHierarchicalRoot>(pRoot.get()), &pError);
  }

  // The order of these members matters: the registrations come first and, as members are destroyed
  // in reverse, go last, after the columns and the list of roots.
  ScanFileTest::TRegistrations fRegistrations;
  TDefaultColumns fColumns;
  Ref<TDSMCustomRoots> fRoots;
};

TEST_F(ScanFileCompare, AChangedTreeShowsItsSizeChangesAgainstTheFile)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  // The file lies in the scratch folder above the tree, not inside it, so the second scan does not
  // count it as a change.
  const QString lFile = lTree.Scratch() + QStringLiteral("/before.xml.zip");
  WriteScanFile(lTree.RootFolder(), lFile);
  // A file of 4096 bytes more in "sub", "readme" (8192 bytes) gone.
  ASSERT_TRUE(WriteBytes(lTree.Path() + QStringLiteral("/sub/new.bin"), QByteArray(4096, 'n')));
  ASSERT_TRUE(QFile::remove(lTree.Path() + QStringLiteral("/readme")));
  const Ref<ScanTest::TScanRoot> lLive = Scan(lTree.Path());
  ASSERT_TRUE(lLive);
  QString lError;
  ASSERT_TRUE(Compare(lLive, lFile, lError)) << qPrintable(lError);
  EXPECT_TRUE(lError.isEmpty());
  // A finished comparison leaves rsCompared set and rsComparing cleared; the second flag must not
  // outlast the work.
  EXPECT_NE(lLive->GetState() & rsCompared, 0u);
  EXPECT_EQ(lLive->GetState() & rsComparing, 0u);
  EXPECT_EQ(lLive->GetCompareData().CompareType, sctXML);
  // The hidden root of the file is no root of the list.
  EXPECT_EQ(fRoots->GetCount(), 0);
  const Ref<IHierarchicalElement> lRootFolder = lLive->GetRootFolder();
  // The root sums up both changes: 4096 bytes gained in "sub" and 8192 lost with "readme" give
  // -4096.
  EXPECT_EQ(SizeChange(lRootFolder), 4096 - 8192);
  EXPECT_EQ(SizeChange(Child(lRootFolder, QStringLiteral("sub"))), 4096);
  // The new file lies in "sub" itself, so the folder below it has a change of 0. Untouched folders
  // carry this 0 as a real value, not NoPlainValue.
  EXPECT_EQ(SizeChange(Child(Child(lRootFolder, QStringLiteral("sub")), QStringLiteral("deeper"))), 0);
  EXPECT_EQ(SizeChange(Child(lRootFolder, QStringLiteral("empty <\"q\">"))), 0);
}

TEST_F(ScanFileCompare, AFileOfAComparisonHoldsItsDifferencesAndIsRefusedForAnother)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lBefore = lTree.Scratch() + QStringLiteral("/before.xml");
  WriteScanFile(lTree.RootFolder(), lBefore);
  ASSERT_TRUE(QFile::remove(lTree.Path() + QStringLiteral("/readme")));
  const Ref<ScanTest::TScanRoot> lLive = Scan(lTree.Path());
  ASSERT_TRUE(lLive);
  QString lError;
  ASSERT_TRUE(Compare(lLive, lBefore, lError)) << qPrintable(lError);
  const QString lCompared = lTree.Scratch() + QStringLiteral("/compared.xml");
  // The live root now carries a comparison, so this export writes differences where the first one
  // wrote sizes.
  WriteScanFile(lLive->GetRootFolder(), lCompared);
  const QByteArray lText = ExportTest::ReadBytes(lCompared);
  EXPECT_TRUE(lText.contains("<IsCompared>-1</IsCompared>"));
  // The root's totals are written as the change: 8192 bytes and one file less.
  EXPECT_TRUE(lText.contains("<SizeData Size=\"-8192\" Allocated=\"-8192\" Files=\"-1\"")) << lText.toStdString();

  // A new scan is used because lLive already holds a comparison; the refusal must come from the
  // file, not from the root's state.
  const Ref<ScanTest::TScanRoot> lOther = Scan(lTree.Path());
  ASSERT_TRUE(lOther);
  EXPECT_FALSE(Compare(lOther, lCompared, lError));
  EXPECT_EQ(lError, QStringLiteral("The XML file \"%1\" contains data of a previous comparison.\n\nExports containing "
                                   "comparison data cannot be used for a second comparison.")
                        .arg(lCompared));
  // A refused file leaves the root as if no comparison had been started: neither flag may remain.
  EXPECT_EQ(lOther->GetState() & (rsCompared | rsComparing), 0u);
}

TEST_F(ScanFileCompare, ALimitedExportIsRefused)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lFile = lTree.Scratch() + QStringLiteral("/limited.xml");
  // WriteScanFile exports the full tree, so the settings are built here and the level is cut from
  // 2147483647 to 1.
  TExportSettings lSettings = ScanFileSettings(lTree.RootFolder(), nullptr);
  lSettings.RecursionLevel.Value = 1;
  const Ref<IExportMaster> lExporter = TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("xml"), {lFile});
  lExporter->PerformExport(lSettings);
  lExporter->Dispose();
  const Ref<ScanTest::TScanRoot> lLive = Scan(lTree.Path());
  ASSERT_TRUE(lLive);
  QString lError;
  EXPECT_FALSE(Compare(lLive, lFile, lError));
  EXPECT_EQ(lError, QStringLiteral("The XML file \"%1\" includes information for directories limited to a certain "
                                   "directory level.\n\nOnly exports of the full directory tree can be used for "
                                   "comparison. To get a full export, activate the option \"Tools > Options > Export "
                                   "> XML > Full directory tree\".")
                        .arg(lFile));
  EXPECT_EQ(lLive->GetState() & (rsCompared | rsComparing), 0u);
  // Besides the flags, no root of the refused file may stay attached to the live one.
  EXPECT_FALSE(lLive->GetCompareData().CompareRoot);
}

TEST_F(ScanFileCompare, AFileOfAnotherPathIsTakenByItsFirstRoot)
{
  TFixtureTree lTree;
  // Both trees hold the same files with the same sizes, but each lies in a temporary folder of its
  // own, so their paths differ.
  TFixtureTree lOtherTree;
  ASSERT_TRUE(lTree.Valid() && lOtherTree.Valid());
  const QString lFile = lTree.Scratch() + QStringLiteral("/other.xml");
  WriteScanFile(lOtherTree.RootFolder(), lFile);
  const Ref<ScanTest::TScanRoot> lLive = Scan(lTree.Path());
  ASSERT_TRUE(lLive);
  QString lError;
  EXPECT_TRUE(Compare(lLive, lFile, lError)) << qPrintable(lError);
  EXPECT_NE(lLive->GetState() & rsCompared, 0u);
  // The change is 0 because the contents are equal; rsCompared above shows that the comparison did
  // take place.
  EXPECT_EQ(SizeChange(lLive->GetRootFolder()), 0);
}

TEST_F(ScanFileCompare, TheStoredPathIsDecodedBeforeItIsMatched)
{
  // The tree's name holds "&", which the file's header stores encoded.
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  // Guards the premise: without the ampersand in the fixture's path, the test would pass without
  // any decoding.
  ASSERT_TRUE(lTree.Path().contains(QLatin1Char('&')));
  const QString lFile = lTree.Scratch() + QStringLiteral("/scan.xml");
  WriteScanFile(lTree.RootFolder(), lFile);
  const Ref<ScanTest::TScanRoot> lLive = Scan(lTree.Path());
  ASSERT_TRUE(lLive);
  // Without first-root matching: only the path can match.
  const Ref<TKVXMLCompareReader> lReader =
      Make<TKVXMLCompareReader>(Ref<IScanRoots>(fRoots.get()), Ref<IHierarchicalRoot>(lLive.get()), false);
  // The reader is run directly, because CompareWithXMLFile would fall back to the first root and
  // so hide a path that failed to match.
  lReader->Parse(lFile);
  EXPECT_TRUE(lReader->LastErrorMessage().isEmpty()) << qPrintable(lReader->LastErrorMessage());
  // The live root is reported only if its path was found in the file. The cast makes both sides
  // pointers to the same interface, which a comparison of identity needs.
  EXPECT_EQ(lReader->GetCurrentCompareRoot().get(), static_cast<IHierarchicalRoot*>(lLive.get()));
}

TEST_F(ScanFileCompare, ARootThatIsBusyIsNotCompared)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lFile = lTree.Scratch() + QStringLiteral("/scan.xml");
  WriteScanFile(lTree.RootFolder(), lFile);
  const Ref<IHierarchicalRoot> lRoot = lTree.Root();
  // No scan is running; the flag alone makes the root look busy. Adding it with "|" keeps the
  // other state bits.
  lRoot->SetState(lRoot->GetState() | rsScanning);
  const Ref<TKVXMLCompareReader> lReader = Make<TKVXMLCompareReader>(Ref<IScanRoots>(fRoots.get()), lRoot, false);
  EXPECT_FALSE(lReader->Parse(lFile));
  EXPECT_TRUE(
      lReader->LastErrorMessage().startsWith(QStringLiteral("This operation is not allowed during an active scan.")))
      << qPrintable(lReader->LastErrorMessage());
  // The refusal must be told apart from a cancellation by the user, and no root may have been
  // taken up for comparison.
  EXPECT_FALSE(lReader->CanceledByUser());
  EXPECT_FALSE(lReader->GetCurrentCompareRoot());
  // Takes away just the flag set above, so that the fixture's root does not end its life marked as
  // scanning.
  lRoot->SetState(lRoot->GetState() & ~rsScanning);
}

TEST(ScanFileComparePaths, TheLiveRootsPathMatchesExactlyOneTrailingSlashAside)
{
  struct TCase
  {
    const char* Root;
    const char* File;
    bool Same;
  };
  // One trailing slash on either side is ignored, but "/srv/data//" has two and does not match
  // "/srv/data". Letter case counts, a mere prefix is not enough, and a trailing backslash is not
  // treated as a slash.
  const TCase cCases[] = {{"/srv/data", "/srv/data", true},  {"/srv/data/", "/srv/data", true},
                          {"/srv/data", "/srv/data/", true}, {"/", "/", true},
                          {"/srv/Data", "/srv/data", false}, {"/srv/data", "/srv/data//", false},
                          {"/srv/data", "/srv/dat", false},  {"/srv/data\\", "/srv/data", false}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TKVXMLCompareReader::SamePath(QString::fromUtf8(lCase.Root), QString::fromUtf8(lCase.File)), lCase.Same)
        << lCase.Root << " / " << lCase.File;
}

TEST(ScanFileComparePaths, AnEmptyFileNameIsRefused)
{
  // The name is checked before either root is needed, so nil roots still lead to this exception.
  EXPECT_THROW(TKVXMLCompareReader::CompareWithXMLFile(QString(), nullptr, nullptr), EArgumentException);
}

// The settings' side of the question after a comparison, recorded.
class TFakeCompareView : public TInterfacedObject, public virtual ICompareViewSettings
{
public:
  // The container creates the object, so the tests have no pointer to it. Static members let them
  // set the view and read the results, but the values outlive a test and must be reset.
  static inline TVisibleChangesAfterCompare View;
  static inline int ColumnsShown = 0;
  TVisibleChangesAfterCompare GetCompareAdjustView() override { return View; }
  void SetCompareAdjustView(TVisibleChangesAfterCompare pValue) override { View = pValue; }
  void ShowSizeChangeColumns() override { ++ColumnsShown; }
};

// Answers every task dialog with one button and one state of the check box.
class TAnsweringHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  TAnsweringHost(int pAnswer, bool pTick)
      : fAnswer(pAnswer)
      , fTick(pTick)
  {
  }
  void ShowErrorDialog(const QString&, const QString&) override {}
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    // A copy is kept, since the tests look at the properties after the dialog call has returned.
    Asked.append(pProperties);
    // The state of the check box goes back through a pointer of the caller, which may be null for
    // a dialog without one.
    if (pProperties.VerificationChecked)
      *pProperties.VerificationChecked = fTick;
    return fAnswer;
  }
  QList<TTaskDialogProperties> Asked;

private:
  int fAnswer;
  bool fTick;
};

class SizeChangesQuestion : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TQivGlobalContainer::RegisterType<ICompareViewSettings, TFakeCompareView>();
    TQivGlobalContainer::Build();
    TFakeCompareView::ColumnsShown = 0;
  }
  void TearDown() override
  {
    // The dialog host and the unattended flag belong to the whole process; left set, they would
    // change how later tests behave.
    TDialog::SetHost(nullptr);
    TRunMode::SetUnattended(false);
  }
};

TEST_F(SizeChangesQuestion, TheAnswerDecidesWhereChangesShowAndWhetherColumnsAreSwitchedOn)
{
  using V = TVisibleChangesAfterCompare;
  struct TCase
  {
    V Before;
    int Answer;
    bool Tick;
    int DefaultButton;
    V After;
  };
  // Answer 100 stands for the tree, 101 for the columns and 102 for both; the default button
  // follows the same numbering from the view stored before. In the third row, columns alone
  // preselect 101, and answer 102 with the box ticked stores both places plus cacDoNotAskAgain.
  const TCase cCases[] = {
      {V{cacGrowthInTree, cacGrowthColumns}, 100, false, 102, V{cacGrowthInTree}},
      {V{cacGrowthInTree}, 101, false, 100, V{cacGrowthColumns}},
      {V{cacGrowthColumns}, 102, true, 101, V{cacGrowthInTree, cacGrowthColumns, cacDoNotAskAgain}},
      {V{}, 100, true, 100, V{cacGrowthInTree, cacDoNotAskAgain}},
      // The dialog closed without a choice.
      {V{cacGrowthInTree, cacGrowthColumns}, 2, false, 102, V{}},
  };
  for (const TCase& lCase : cCases) {
    const Ref<TAnsweringHost> lHost = Make<TAnsweringHost>(lCase.Answer, lCase.Tick);
    TDialog::SetHost(lHost);
    TFakeCompareView::View = lCase.Before;
    TFakeCompareView::ColumnsShown = 0;
    // The result tells that the question was asked, not that a choice was made: it is true even in
    // the last row, where the dialog is closed.
    EXPECT_TRUE(TKVXMLCompareReader::ShowSizeChangesAfterCompare()) << lCase.Answer;
    // This has to stop the test on failure, as first() below needs an entry.
    ASSERT_EQ(lHost->Asked.size(), 1);
    const TTaskDialogProperties& lAsked = lHost->Asked.first();
    EXPECT_EQ(lAsked.DefaultButton, lCase.DefaultButton) << lCase.Answer;
    EXPECT_EQ(lAsked.CommandButtons.size(), 3);
    EXPECT_EQ(lAsked.Caption, QStringLiteral("Question"));
    EXPECT_TRUE(lAsked.Title.startsWith(QStringLiteral("How shall "))) << qPrintable(lAsked.Title);
    EXPECT_EQ(lAsked.VerificationText, QStringLiteral("&Do not show again"));
    EXPECT_EQ(lAsked.CommandButtons.at(1).Note,
              QStringLiteral("Activate columns to show size changes in \"Details\", \"Extensions\", and \"Users\"."));
    EXPECT_TRUE(TFakeCompareView::View == lCase.After) << lCase.Answer;
    // The columns are switched on by the new answer, not by the old view: the first row had them
    // before, but answer 100 leaves the count at 0.
    EXPECT_EQ(TFakeCompareView::ColumnsShown, lCase.After.Contains(cacGrowthColumns) ? 1 : 0) << lCase.Answer;
  }
}

TEST_F(SizeChangesQuestion, UnattendedRunsAndRememberedChoicesAskNothingButStillSwitchOnColumns)
{
  const Ref<TAnsweringHost> lHost = Make<TAnsweringHost>(100, false);
  TDialog::SetHost(lHost);
  TRunMode::SetUnattended(true);
  // The view lacks cacDoNotAskAgain, so only the unattended mode can suppress the question here.
  TFakeCompareView::View = TVisibleChangesAfterCompare{cacGrowthColumns};
  EXPECT_FALSE(TKVXMLCompareReader::ShowSizeChangesAfterCompare());
  EXPECT_EQ(TFakeCompareView::ColumnsShown, 1);
  TRunMode::SetUnattended(false);
  // Now the run is attended and the remembered choice alone suppresses the question. The view has
  // no columns, so the count must stay at 1.
  TFakeCompareView::View = TVisibleChangesAfterCompare{cacGrowthInTree, cacDoNotAskAgain};
  EXPECT_FALSE(TKVXMLCompareReader::ShowSizeChangesAfterCompare());
  EXPECT_EQ(TFakeCompareView::ColumnsShown, 1);
  EXPECT_TRUE(lHost->Asked.isEmpty());
  // Skipping the question must not rewrite the stored choice.
  EXPECT_TRUE(TFakeCompareView::View == (TVisibleChangesAfterCompare{cacGrowthInTree, cacDoNotAskAgain}));
}

} // namespace
