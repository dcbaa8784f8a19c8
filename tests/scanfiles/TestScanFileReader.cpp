// The scan-file reader: whole files of the current and the older forms read back into
// roots (values, tree, statistics, largest files, patterns), grouped files, and damaged or
// hostile files, which end with an error and leave no root behind.
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/scanfiles/ScanFileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

using namespace ScanFileTest;

namespace {

// The root folder's date and the largest file's date are both compared with this one value, so a
// change of the date in full.xml has to be made here as well.
constexpr uint64_t cChangeTime = 133486560000000000ull; // written in the fixture's halves

QString Fixture(const char* pName)
{
  return FixturePath(QStringLiteral("scanfiles/") + QString::fromLatin1(pName));
}

// A file that cannot be opened gives an empty array instead of a failure, so a missing fixture
// shows only in the caller: through its checks for the bytes it is about to replace, or through
// the read that follows.
QByteArray FixtureBytes(const char* pName)
{
  QFile lFile(Fixture(pName));
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// The root's path without the trailing delimiter the root keeps.
QString PathOf(const Ref<IHierarchicalRoot>& pRoot)
{
  QString lPath = pRoot->GetPath();
  // The size check keeps the path "/" whole. "/scanfile-group/two/" becomes "/scanfile-group/two",
  // and a path without a trailing delimiter comes back as it is.
  if (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  return lPath;
}

Ref<IFolderData> Folder(const Ref<IHierarchicalRoot>& pRoot)
{
  return Supports<IFolderData>(pRoot->GetRootFolder());
}

// Looks at the direct sub-folders only and compares names exactly, case included. Without a match
// the result is null, which is why callers assert it before use. pFolder itself is dereferenced
// and must not be null.
Ref<IFolderData> Child(const Ref<IFolderData>& pFolder, const QString& pName)
{
  Ref<IEnumerator<Ref<IFolderData>>> lChildren = pFolder->GetSubFolders()->GetEnumerator();
  // The enumerator stands before the first element until MoveNext is called, so GetCurrent is read
  // only after MoveNext returned true.
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == pName)
      return lChildren->GetCurrent();
  return nullptr;
}

// "key=size" of each non-empty entry, sorted.
QStringList Entries(const Ref<ICustomAssocSizeArray>& pArray)
{
  QStringList lEntries;
  // A folder without such an array gives the same empty list as an array without entries; a test
  // that has to tell the two apart must check the pointer itself.
  if (!pArray)
    return lEntries;
  for (const QString& lKey : pArray->GetKeys(true))
    lEntries.append(lKey + QLatin1Char('=') + QString::number(pArray->GetValue(lKey, Own(vt_Size), nullptr)));
  // Sorting makes the comparison independent of the order in which the array hands out its keys.
  // It is a text sort of the whole entry, so the expected lists must be written in that order:
  // "doc=400", "iso=5000", "txt=600".
  lEntries.sort();
  return lEntries;
}

// The members of the root's list of largest files.
QList<Ref<IHierarchicalObject>> TopFiles(const Ref<IHierarchicalRoot>& pRoot)
{
  QList<Ref<IHierarchicalObject>> lFiles;
  // The list is reached in two steps: the root is asked for its ITopSizeList, and that for its
  // enumerable form. If this ends in null, the result is an empty list, which the size checks of
  // the tests report.
  const Ref<IEnumerable<Ref<IHierarchicalObject>>> lList =
      Supports<IEnumerable<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(pRoot));
  if (!lList)
    return lFiles;
  Ref<IEnumerator<Ref<IHierarchicalObject>>> lEnumerator = lList->GetEnumerator();
  while (lEnumerator->MoveNext())
    lFiles.append(lEnumerator->GetCurrent());
  return lFiles;
}

// GoogleTest builds a new object of this class for each test, so fRegistrations is constructed
// before the test body runs and destroyed after it, and no test works with the object of another
// one.
class ScanFileReader : public ::testing::Test
{
protected:
  TRegistrations fRegistrations;
};

// ---- whole files -------------------------------------------------------------------------------

TEST_F(ScanFileReader, AFileBecomesAFinishedPreviousStateRootWithItsHeaderValues)
{
  // The read is over once TRead is constructed: Root, Error and Reader can be examined straight
  // away. Root is asserted first because the checks below dereference it, and the reader's message
  // is printed if there is none.
  TRead lRead(Fixture("full.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_TRUE(lRead.Error.isEmpty());
  // The returned root must also be the only one in the list, so a plain file may not leave a
  // second, helper or half-built root there.
  EXPECT_EQ(lRead.ListedRoots(), QList<Ref<IHierarchicalRoot>>{lRead.Root});
  // A file of version 9.2 stores the path HTML-encoded: it is decoded once more.
  EXPECT_EQ(PathOf(lRead.Root), QStringLiteral("/scanfile-test/a & b"));
  const TRootStates lState = lRead.Root->GetState();
  EXPECT_NE(lState & rsPreviousState, 0u);
  EXPECT_NE(lState & rsScanFinished, 0u);
  EXPECT_EQ(lState & (rsScanning | rsInitializing | rsDisposed), 0u);
  // The stored path does not exist here: the root is not modifiable.
  EXPECT_EQ(lState & rsModifiable, 0u);
  // The title is read from the implementing class, so the interface pointer is cast down first; a
  // root of another class ends the test here instead of crashing in the next check.
  auto* lBase = dynamic_cast<TBaseRoot*>(lRead.Root.get());
  ASSERT_TRUE(lBase);
  EXPECT_EQ(lBase->GetTitle(), QStringLiteral("Backup & more"));
  EXPECT_EQ(lRead.Root->GetPlainValue(RootExcludedObjectsColumn), 7);
  const qint64 lScanMs =
      QDateTime::fromString(QStringLiteral("2024-05-06T05:08:09.250Z"), Qt::ISODateWithMs).toMSecsSinceEpoch();
  // Milliseconds since 1970 become 100-nanosecond steps since 1601: times 10000, plus the distance
  // between the two epochs. 05:08:09.250 on that day is 1714972089250 ms, which gives
  // 17149720892500000 steps and, with the offset, 133594456892500000. The quarter second shows
  // that the fraction of the stored time survives.
  EXPECT_EQ(lRead.Root->GetPlainValue(RootScanTimeColumn), lScanMs * 10000 + 116444736000000000LL);
  EXPECT_EQ(lRead.Root->GetPlainValue(RootFileAgesDateTypeColumn), int64_t(dtLastChange));
  // The fixture writes its flag as -1, which has to be read as true; the test of the limited
  // export replaces it with 0.
  EXPECT_TRUE(lRead.Reader->ReportIsFullExport());
  EXPECT_FALSE(lRead.Reader->VirtualRootDetected());
  // The root's pattern list joins its filter.
  EXPECT_TRUE(lRead.Root->GetFormattedString(RootExpressionXmlColumn).contains(QStringLiteral("*.tmp")));
}

TEST_F(ScanFileReader, TheTreeHoldsTheFilesSizesDatesAndColumnTexts)
{
  TRead lRead(Fixture("full.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  const Ref<IFolderData> lTop = Folder(lRead.Root);
  ASSERT_TRUE(lTop);
  const Ref<IFolderData> lFiles = lTop->GetFilesNode();
  const Ref<IFolderData> lSub = Child(lTop, QStringLiteral("sub"));
  ASSERT_TRUE(lFiles);
  ASSERT_TRUE(lSub);
  // The rows belong together: the root folder is the sum of its two children, 1000 + 5000 = 6000
  // bytes, 8192 + 8192 = 16384 allocated and 2 + 1 = 3 files. Whoever changes a size in the
  // fixture has to change the root folder's row too.
  const struct
  {
    const char* Name;
    Ref<IFolderData> Node;
    int64_t Size, Allocated, Files;
  } cCases[] = {
      {"root folder", lTop, 6000, 16384, 3},
      {"[Files]", lFiles, 1000, 8192, 2},
      {"sub", lSub, 5000, 8192, 1},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(lCase.Node->GetPlainValue(Own(vt_Size)), lCase.Size);
    EXPECT_EQ(lCase.Node->GetPlainValue(Own(vt_Allocated)), lCase.Allocated);
    EXPECT_EQ(lCase.Node->GetPlainValue(Own(vt_Files)), lCase.Files);
    // The expected value is itself a comparison: false for the root folder and true for the two
    // nodes below it, so the import mark is checked both where it must be and where it must not
    // be.
    EXPECT_EQ(lCase.Node->GetFolderState().Contains(fsIsXMLImport), lCase.Node != lTop);
    EXPECT_FALSE(lCase.Node->GetFolderState().Contains(fsScanning));
  }
  EXPECT_EQ(lFiles->GetHierarchicalObjectType(), htFileCollection);
  EXPECT_EQ(lSub->GetHierarchicalObjectType(), htFolder);
  EXPECT_EQ(lSub->GetFullPath(), QStringLiteral("/scanfile-test/a & b/sub"));
  EXPECT_EQ(lTop->GetLastChangeDate(), TQivFileTime(cChangeTime));
  EXPECT_EQ(lTop->GetFormattedString(Own(vt_Owner)), QStringLiteral("alice"));
  EXPECT_EQ(lSub->GetFormattedString(Own(vt_Owner)), QStringLiteral("bob"));
  EXPECT_EQ(lSub->GetFormattedString(Own(vt_Error)), QStringLiteral("Access is denied"));
  // A folder keeps its directory bit; the long-path bit of the state word is taken.
  EXPECT_EQ(lSub->GetAttributes(), TAttributes(0x11));
  EXPECT_TRUE(lSub->GetFolderState().Contains(fsContainsLongPaths));
}

TEST_F(ScanFileReader, StatisticsWrittenAtTheLeavesAreSummedAtEveryAncestor)
{
  TRead lRead(Fixture("full.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  const Ref<IFolderData> lTop = Folder(lRead.Root);
  const Ref<IFolderData> lSub = Child(lTop, QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  // The entries add up to the size of the tree: 400 + 5000 + 600 by extension and 1000 + 5000 by
  // user are both 6000. An ancestor that counted a leaf twice, or missed one, would break that
  // sum.
  EXPECT_EQ(Entries(lTop->GetExtensionSizeArray()),
            (QStringList{QStringLiteral("doc=400"), QStringLiteral("iso=5000"), QStringLiteral("txt=600")}));
  EXPECT_EQ(Entries(lTop->GetUserSizeArray()), (QStringList{QStringLiteral("alice=1000"), QStringLiteral("bob=5000")}));
  // An item without a name is skipped.
  EXPECT_EQ(Entries(lSub->GetExtensionSizeArray()), QStringList{QStringLiteral("iso=5000")});

  // The file's age intervals become the root's; every folder counts in them.
  const Ref<IFileAgeDistribution> lAges = lTop->GetFileAgeDistribution(nullptr, dtNone);
  ASSERT_TRUE(lAges);
  const QList<Ref<IBasicSizeData>> lItems = lAges->GetItems();
  ASSERT_EQ(lItems.size(), 3);
  // One row for each age interval, as files and bytes, in the order of GetItems. Together they
  // hold the 3 files and 6000 bytes of the root folder.
  const int64_t cExpected[3][2] = {{1, 600}, {1, 400}, {1, 5000}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lItems[i]->GetFiles(), cExpected[i][0]) << i;
    EXPECT_EQ(lItems[i]->GetSize(), cExpected[i][1]) << i;
  }
  const Ref<IFileAgeDistribution> lSubAges = lSub->GetFileAgeDistribution(nullptr, dtNone);
  ASSERT_TRUE(lSubAges);
  // The sub-folder counts in the same intervals as the root: its 5000 bytes are at index 2, as
  // they are there, and index 0 exists with no files instead of being left out, which would shift
  // the others.
  EXPECT_EQ(lSubAges->GetItem(2)->GetSize(), 5000);
  EXPECT_EQ(lSubAges->GetItem(0)->GetFiles(), 0);
}

TEST_F(ScanFileReader, TheLargestFilesAreRestoredWithoutEmptyEntries)
{
  TRead lRead(Fixture("full.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  const QList<Ref<IHierarchicalObject>> lFiles = TopFiles(lRead.Root);
  // An assertion, since first() below needs at least one element. The exact count also shows that
  // an empty entry was dropped and not turned into a nameless file.
  ASSERT_EQ(lFiles.size(), 1);
  const Ref<IHierarchicalObject>& lFile = lFiles.first();
  EXPECT_EQ(lFile->GetObjectName(), QStringLiteral("big.iso"));
  EXPECT_EQ(lFile->GetFullPath(), QStringLiteral("/scanfile-test/a & b/sub/big.iso"));
  EXPECT_EQ(lFile->GetSize(), 5000);
  EXPECT_EQ(lFile->GetAllocated(), 8192);
  EXPECT_EQ(lFile->GetLastChangeDate(), TQivFileTime(cChangeTime));
  EXPECT_EQ(lFile->GetAttributes(), TAttributes(32));
}

TEST_F(ScanFileReader, OlderFilesAreReadInTheirOwnForms)
{
  TRead lRead(Fixture("old.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  // Before 9.0.2 the path was stored plain: its entity text stays.
  EXPECT_EQ(PathOf(lRead.Root), QStringLiteral("/scanfile-old/x &amp; y"));
  EXPECT_NE(lRead.Root->GetState() & rsScanFinished, 0u);
  // The exclude patterns of the old form join the filter.
  const QString lFilter = lRead.Root->GetFormattedString(RootExpressionXmlColumn);
  EXPECT_TRUE(lFilter.contains(QStringLiteral("*.bak"))) << qPrintable(lFilter);
  EXPECT_TRUE(lFilter.contains(QStringLiteral("*.old"))) << qPrintable(lFilter);
  // Sizes of the largest files in two halves; the size stands in for the allocated space;
  // -1 as attributes means unknown.
  const QList<Ref<IHierarchicalObject>> lFiles = TopFiles(lRead.Root);
  ASSERT_EQ(lFiles.size(), 1);
  // The upper half 1 and the lower half 5 make 1 * 4294967296 + 5 = 4294967301. The value does not
  // fit into 32 bits, so a reader that lost the upper half would give 5.
  EXPECT_EQ(lFiles.first()->GetSize(), int64_t(4294967296LL + 5));
  EXPECT_EQ(lFiles.first()->GetAllocated(), int64_t(4294967296LL + 5));
  EXPECT_EQ(lFiles.first()->GetAttributes(), TAttributes(0x80000000u));
  // A single file written as a folder comes back as a folder, with the directory bit.
  const Ref<IFolderData> lFile = Child(Folder(lRead.Root), QStringLiteral("file.bin"));
  ASSERT_TRUE(lFile);
  EXPECT_EQ(lFile->GetHierarchicalObjectType(), htFolder);
  // 0x30 is 0x20 together with the directory bit 0x10, so the folder's other attribute is kept
  // beside it.
  EXPECT_EQ(lFile->GetAttributes(), TAttributes(0x30));
  EXPECT_EQ(lFile->GetPlainValue(Own(vt_Size)), int64_t(4294967301LL));
}

// A reader whose root is cancelled (as the user stops it) at the end of its n-th folder.
class TCancellingReader : public TKVXMLReader
{
public:
  // pAtFolderEnd counts from 1: with 1 the root is cancelled at the first closing "Folder" tag.
  // Tags are counted in the order they close, so inner folders come before the ones around them.
  TCancellingReader(const Ref<IScanRoots>& pRoots, int pAtFolderEnd)
      : TKVXMLReader(pRoots)
      , fAtFolderEnd(pAtFolderEnd)
  {
  }

protected:
  void HandleEndElement(const QString& pName) override
  {
    // The base class goes first, so the folder is completely handled before the cancellation
    // arrives, as if the user had stopped the read between two elements. The counter equals zero
    // only once; later folder ends take it below zero and do not call Terminate again.
    TKVXMLReader::HandleEndElement(pName);
    if (pName == QLatin1String("Folder") && --fAtFolderEnd == 0)
      if (auto* lRoot = dynamic_cast<TBaseRoot*>(fCurrentObject.get()))
        lRoot->Terminate();
  }

private:
  // Folder ends still to come before the cancellation; changed only in HandleEndElement.
  int fAtFolderEnd;
};

TEST_F(ScanFileReader, ARootCancelledWhileItIsReadIsNoResult)
{
  const QByteArray lFile = FixtureBytes("full.xml");
  // The closing tags are counted in the fixture itself, so the second run keeps hitting the last
  // folder when folders are added to the file. More than two are demanded so that the early and
  // the late cancellation are really different places.
  const int lFolders = int(lFile.count("</Folder>"));
  ASSERT_GT(lFolders, 2);
  // Early on, and after the last folder, where only end tags follow.
  for (const int lAt : {1, lFolders}) {
    SCOPED_TRACE(lAt);
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    {
      // The reader lives in a block of its own and is released before the list is disposed, so it
      // holds nothing of the list's roots any more at that point.
      const Ref<TCancellingReader> lReader = Make<TCancellingReader>(Ref<IScanRoots>(lRoots.get()), lAt);
      EXPECT_FALSE(lReader->Parse(Fixture("full.xml")));
      // Parse also returns false for damaged files. This flag is what tells a cancelled read from
      // a failed one.
      EXPECT_TRUE(lReader->CanceledByUser());
    }
    lRoots->Dispose();
  }
}

TEST_F(ScanFileReader, AGroupedFileGivesOneRootPerScanAndSwitchesGroupingOn)
{
  TRead lRead(Fixture("grouped.xml"));
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_TRUE(lRead.Reader->VirtualRootDetected());
  // The file holds two scans, but grouping is switched on once for the file and not once for each
  // root.
  EXPECT_EQ(GroupingSwitchedOn().load(), 1);
  QStringList lPaths;
  for (const Ref<IHierarchicalRoot>& lRoot : lRead.ListedRoots()) {
    lPaths.append(PathOf(lRoot));
    EXPECT_NE(lRoot->GetState() & rsScanFinished, 0u) << qPrintable(lRoot->GetPath());
  }
  EXPECT_EQ(lPaths, (QStringList{QStringLiteral("/scanfile-group/one"), QStringLiteral("/scanfile-group/two")}));
  // The root made last is the answer.
  EXPECT_EQ(PathOf(lRead.Root), QStringLiteral("/scanfile-group/two"));
  // The folder of the second root holds its own 200 bytes, so the reader started a new tree for it
  // instead of going on with the one before.
  EXPECT_EQ(Folder(lRead.Root)->GetPlainValue(Own(vt_Size)), 200);
}

TEST_F(ScanFileReader, AZippedFileIsReadFromItsEntry)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  // The XML is copied into the temporary folder first so that the archive is built from a file
  // under a known name. The folder is deleted with lFolder at the end of the test, which therefore
  // has to outlive the read.
  const QString lXml = lFolder.filePath(QStringLiteral("scan.xml"));
  ASSERT_TRUE(QFile::copy(Fixture("full.xml"), lXml));
  const QString lZip = lFolder.filePath(QStringLiteral("scan.xml.zip"));
  ASSERT_TRUE(ZipSingleFile(lXml, lZip));
  // Only the archive's name is passed on; the reader has to find out by itself that it must
  // unpack. The path and the size then equal those of the plain file.
  TRead lRead(lZip);
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_EQ(PathOf(lRead.Root), QStringLiteral("/scanfile-test/a & b"));
  EXPECT_EQ(Folder(lRead.Root)->GetPlainValue(Own(vt_Size)), 6000);
}

// The file is well-formed XML, so this is no parse error: the message is the one for a file
// without content of interest, not the "Could not parse" text with a line that damaged files get.
TEST_F(ScanFileReader, AFileWithoutRootReportsThatNothingWasFound)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("other.xml"));
  ASSERT_TRUE(
      ExportTest::WriteBytes(lName, QByteArray("<?xml version=\"1.0\"?>\r\n<Other><Path>/x</Path></Other>\r\n")));
  TRead lRead(lName);
  EXPECT_FALSE(lRead.Root);
  EXPECT_EQ(lRead.Error, QStringLiteral("No report information found in the XML file \"%1\".").arg(lName));
  EXPECT_TRUE(lRead.ListedRoots().isEmpty());
}

// A root whose file gives it no folder is read to its end all the same: finished, and no
// longer initializing (an unattended run waits for no such root).
TEST_F(ScanFileReader, ARootWithoutAFolderIsAFinishedRootAfterItsEnd)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("no-folder.xml"));
  ASSERT_TRUE(ExportTest::WriteBytes(
      lName,
      QByteArray(
          "<?xml version=\"1.0\"?>\r\n<Root Type=\"TFileSystemRoot\"><Path>/scanfile-test/empty</Path></Root>\r\n")));
  TRead lRead(lName);
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_EQ(PathOf(lRead.Root), QStringLiteral("/scanfile-test/empty"));
  const TRootStates lState = lRead.Root->GetState();
  EXPECT_NE(lState & rsScanFinished, 0u);
  EXPECT_EQ(lState & (rsScanning | rsInitializing), 0u);
  // The flags above are checked singly, and this call checks the verdict formed from them, which
  // is what decides whether a root still counts as being at work.
  EXPECT_FALSE(IsActiveRootState(lState));
}

TEST_F(ScanFileReader, EveryFolderHasTheFullPathItsFileStores)
{
  // Paths that follow from the tree, one of the root's tree that does not, and a name that
  // differs from its path's and comes after a sub-folder: the folder is renamed (its path
  // is its new place's), the sub-folder keeps the path it was stored with.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("paths.xml"));
  QByteArray lBytes = FixtureBytes("full.xml");
  // The first end tag closes "sub", the second the root folder. Text put before this sequence
  // therefore becomes children of "sub", and the closing "</Root>" makes the place unique, so
  // replace() inserts it only once.
  const QByteArray lEnd = "</Folder>\r\n</Folder>\r\n</Root>";
  ASSERT_TRUE(lBytes.contains(lEnd));
  lBytes.replace(lEnd, "<Folder fullpath=\"/scanfile-test/a &amp; b/sub/deep/\" IsFilesNode=\"0\"><Name>deep</Name>"
                       "<Folder fullpath=\"/scanfile-test/a &amp; b/sub/deep/deeper/\" IsFilesNode=\"0\">"
                       "<Name>deeper</Name></Folder></Folder>"
                       "<Folder fullpath=\"/scanfile-test/a &amp; b/elsewhere/odd/\" IsFilesNode=\"0\"><Name>odd</Name>"
                       "<Folder fullpath=\"/scanfile-test/a &amp; b/elsewhere/odd/child/\" IsFilesNode=\"0\">"
                       "<Name>child</Name></Folder>"
                       "</Folder>"
                       "<Folder fullpath=\"/scanfile-test/a &amp; b/sub/late/\" IsFilesNode=\"0\">"
                       "<Folder fullpath=\"/scanfile-test/a &amp; b/sub/late/inner/\" IsFilesNode=\"0\">"
                       "<Name>inner</Name></Folder><Name>renamed</Name></Folder>" +
                           lEnd);
  ASSERT_TRUE(ExportTest::WriteBytes(lName, lBytes));
  TRead lRead(lName);
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  const Ref<IFolderData> lSub = Child(Folder(lRead.Root), QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  const Ref<IFolderData> lDeep = Child(lSub, QStringLiteral("deep"));
  const Ref<IFolderData> lOdd = Child(lSub, QStringLiteral("odd"));
  // Looked up under the name from its Name element, not under "late" from its stored path: the
  // element comes later in the file and wins.
  const Ref<IFolderData> lLate = Child(lSub, QStringLiteral("renamed"));
  ASSERT_TRUE(lDeep && lOdd && lLate);
  // The ends of the paths matter. "sub" is stored without a trailing delimiter and is returned
  // that way, while the inserted folders are stored with one and keep it. The renamed folder gets
  // the path of its parent, its new name and a delimiter; "inner" still says "late", because it
  // took its path before the rename.
  const struct
  {
    Ref<IFolderData> Node;
    const char* Path;
  } cCases[] = {
      {lSub, "/scanfile-test/a & b/sub"},
      {lDeep, "/scanfile-test/a & b/sub/deep/"},
      {Child(lDeep, QStringLiteral("deeper")), "/scanfile-test/a & b/sub/deep/deeper/"},
      {lOdd, "/scanfile-test/a & b/elsewhere/odd/"},
      {Child(lOdd, QStringLiteral("child")), "/scanfile-test/a & b/elsewhere/odd/child/"},
      {lLate, "/scanfile-test/a & b/sub/renamed/"},
      {Child(lLate, QStringLiteral("inner")), "/scanfile-test/a & b/sub/late/inner/"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    // Two of the nodes come straight from Child in the table, so a folder that was not found shows
    // up here as null.
    ASSERT_TRUE(lCase.Node);
    EXPECT_EQ(lCase.Node->GetFullPath(), QString::fromUtf8(lCase.Path));
  }
}

TEST_F(ScanFileReader, ALimitedExportIsReadWithAWarning)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("limited.xml"));
  QByteArray lBytes = FixtureBytes("full.xml");
  // Nothing is replaced if the fixture words this element differently; the read then gives no such
  // warning and the check on lWarning below fails.
  lBytes.replace("<IsFullExport>-1</IsFullExport>", "<IsFullExport>0</IsFullExport>");
  ASSERT_TRUE(ExportTest::WriteBytes(lName, lBytes));
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  QString lError;
  QString lWarning;
  // The reader's static function is called directly because the warning comes back through its
  // last parameter. A warning goes with a usable root: the root is set and lError stays empty.
  const Ref<IHierarchicalRoot> lRoot =
      TKVXMLReader::ReadRootFromXMLFile(Ref<IScanRoots>(lRoots.get()), lName, &lError, &lWarning);
  EXPECT_TRUE(lRoot);
  EXPECT_TRUE(lError.isEmpty());
  EXPECT_TRUE(lWarning.contains(QStringLiteral("limited to a certain directory level"))) << qPrintable(lWarning);
  lRoots->Dispose();
}

// Paths of a file that lie outside its root's tree name nothing: a folder keeps the path of
// its place, a largest file elsewhere (or of a name no file can have) is left out, and the
// warning says how many elements were.
TEST_F(ScanFileReader, PathsOutsideTheRootsTreeAreLeftOutAndSaidSo)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("outside.xml"));
  QByteArray lBytes = FixtureBytes("full.xml");
  const QByteArray lBig = "<TopFile name=\"big.iso\"";
  ASSERT_TRUE(lBytes.contains(lBig));
  // The second replacement needs this exact text. The new folder goes between the age statistics
  // of "sub" and its end tag, which makes it a child of "sub".
  ASSERT_TRUE(lBytes.contains("Allocated_3650=\"8192\"/>\r\n</Folder>\r\n</Folder>"));
  // Four ways to be outside: a directory elsewhere, a path that starts inside but climbs to
  // "/scanfile-test/" through "..", a file named "..", and "a & bc", which merely begins with the
  // letters of the root "a & b". The last one fails if paths are compared as text without regard
  // to the delimiter.
  lBytes.replace(lBig, "<TopFile name=\"passwd\" Path=\"/etc/\" Size=\"4000\"/>"
                       "<TopFile name=\"x\" Path=\"/scanfile-test/a &amp; b/sub/../../\" Size=\"3000\"/>"
                       "<TopFile name=\"..\" Path=\"/scanfile-test/a &amp; b/sub/\" Size=\"2000\"/>"
                       "<TopFile name=\"y\" Path=\"/scanfile-test/a &amp; bc/\" Size=\"1000\"/>" +
                           lBig);
  lBytes.replace("Allocated_3650=\"8192\"/>\r\n</Folder>\r\n</Folder>",
                 "Allocated_3650=\"8192\"/>\r\n<Folder fullpath=\"/elsewhere/odd/\" IsFilesNode=\"0\"><Name>odd</Name>"
                 "</Folder></Folder>\r\n</Folder>");
  ASSERT_TRUE(ExportTest::WriteBytes(lName, lBytes));
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  QString lError;
  QString lWarning;
  const Ref<IHierarchicalRoot> lRoot =
      TKVXMLReader::ReadRootFromXMLFile(Ref<IScanRoots>(lRoots.get()), lName, &lError, &lWarning);
  ASSERT_TRUE(lRoot) << qPrintable(lError);
  QStringList lTopFiles;
  for (const Ref<IHierarchicalObject>& lTop : TopFiles(lRoot))
    lTopFiles.append(lTop->GetFullPath());
  EXPECT_EQ(lTopFiles, QStringList{QStringLiteral("/scanfile-test/a & b/sub/big.iso")});
  const Ref<IFolderData> lOdd = Child(Child(Folder(lRoot), QStringLiteral("sub")), QStringLiteral("odd"));
  ASSERT_TRUE(lOdd);
  // The folder is kept, but its stored "/elsewhere/odd/" is not: the path is put together from its
  // parent and its name.
  EXPECT_EQ(lOdd->GetFullPath(), QStringLiteral("/scanfile-test/a & b/sub/odd/"));
  // Four of the largest files and the path of one folder make 5, so the folder counts although it
  // stays in the tree.
  EXPECT_TRUE(lWarning.contains(QStringLiteral("5 elements of the XML file \"%1\" were left out").arg(lName)))
      << qPrintable(lWarning);
  lRoots->Dispose();
}

// Counts the error dialogs shown.
class TCountingDialogs : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  // Only counts and returns, so a load that reports an error is not held up by a window. The
  // counter is atomic because files may be opened, and errors shown, on pool threads.
  void ShowErrorDialog(const QString&, const QString&) override { ++fCount; }
  int Count() const { return fCount.load(); }

private:
  std::atomic<int> fCount{0};
};

// The recently used file paths as the reader changes them, in order.
class TRecordingRecentFiles : public TInterfacedObject, public virtual IRecentlyUsedFilePaths
{
public:
  // The container creates the object from its registered type, so the test has no pointer to it; a
  // static log can be read without one. It outlives the objects and the runs, and so has to be
  // cleared before each run.
  static QStringList& Log()
  {
    static QStringList sLog;
    return sLog;
  }
  // Guards Log(): Add and Delete take it because they may run on a pool thread while the test
  // looks at the list from its own.
  static std::mutex& Lock()
  {
    static std::mutex sLock;
    return sLock;
  }
  // Additions get a "+" and deletions a "-" in the same list, so that one comparison checks the
  // names, the kind of change and their order.
  void Add(const QString& pPath) override
  {
    std::lock_guard lGuard(Lock());
    Log().append(QStringLiteral("+") + pPath);
  }
  void Delete(const QString& pPath) override
  {
    std::lock_guard lGuard(Lock());
    Log().append(QStringLiteral("-") + pPath);
  }
};

// Several names open one after the other; a name that gave no root leaves the recently used
// paths again. On the main thread the call returns at once and the files open on the pool.
TEST_F(ScanFileReader, LoadingNamesOpensEachAndKeepsOnlyTheReadableOnesAsRecentlyUsed)
{
  // Registered and built before the first load, so that the reader finds this recorder when it
  // asks for the recently used paths.
  TQivGlobalContainer::RegisterType<IRecentlyUsedFilePaths, TRecordingRecentFiles>();
  TQivGlobalContainer::Build();
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lWithSemicolon = lFolder.filePath(QStringLiteral("one;two.xml"));
  ASSERT_TRUE(QFile::copy(Fixture("full.xml"), lWithSemicolon));
  const QString lMissing = lFolder.filePath(QStringLiteral("missing.xml"));
  // The quotes keep the semicolon inside the first name from being taken as a separator; the other
  // two names stand without quotes, so both spellings are covered in one call. The three texts are
  // filled in by a single arg() call, which does not look for place markers in text already
  // inserted.
  const QString lNames = QStringLiteral("\"%1\";%2;%3").arg(lWithSemicolon, lMissing, Fixture("grouped.xml"));
  // Each name is added before its file is opened, and the missing one is removed again before the
  // next name is added. This order holds only if the names are worked through one after the other.
  const QStringList cExpected{QStringLiteral("+") + lWithSemicolon, QStringLiteral("+") + lMissing,
                              QStringLiteral("-") + lMissing, QStringLiteral("+") + Fixture("grouped.xml")};
  const Ref<TCountingDialogs> lErrors = Make<TCountingDialogs>();
  TDialog::SetHost(lErrors);
  for (bool lOnMainThread : {false, true}) {
    TRecordingRecentFiles::Log().clear();
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    if (lOnMainThread) {
      TKVXMLReader::LoadFromFile(lNames, Ref<IScanRoots>(lRoots.get()));
    } else {
      // The lambda refers to local variables, which is sound because the thread is joined within
      // their scope.
      std::thread lWorker([&] { TKVXMLReader::LoadFromFile(lNames, Ref<IScanRoots>(lRoots.get())); });
      lWorker.join();
    }
    // Waits for the number of entries and compares the contents afterwards, so a wrong entry is
    // shown as a difference and not as a mere timeout. The lock is taken anew for each look, which
    // lets the loading thread write in between. The last entry is written before its file is read,
    // so the roots need a wait of their own further down.
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard lGuard(TRecordingRecentFiles::Lock());
      return TRecordingRecentFiles::Log().size() == cExpected.size();
    }));
    {
      std::lock_guard lGuard(TRecordingRecentFiles::Lock());
      EXPECT_EQ(TRecordingRecentFiles::Log(), cExpected) << lOnMainThread;
    }
    // The full file's root and both roots of the grouped file.
    EXPECT_TRUE(WaitUntil([&] { return lRoots->GetCount() == 3; })) << lOnMainThread;
    lRoots->Dispose();
  }
  // The host is taken out before the count is checked, so that dialogs of later tests do not go to
  // this test's counter.
  TDialog::SetHost(nullptr);
  EXPECT_EQ(lErrors->Count(), 2); // the missing file, once per run
}

// ---- damaged and hostile files -------------------------------------------------------------------

class DamagedScanFile : public ScanFileReader
{
protected:
  // Reads pBytes from a file of the temporary folder.
  std::unique_ptr<TRead> ReadBytes(const QByteArray& pBytes)
  {
    // The same file is overwritten on each call. Its name is kept in a member because the tests
    // need it for the expected message.
    fName = fFolder.filePath(QStringLiteral("damaged.xml"));
    QFile lFile(fName);
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(pBytes);
    // Closing writes out what QFile still buffers. Without it the reader could find a shorter file
    // and report a truncation the test did not intend.
    lFile.close();
    return std::make_unique<TRead>(fName);
  }

  QTemporaryDir fFolder;
  QString fName;
};

// Folders nested pDepth deep, without stored paths (each of which an open level would keep).
QByteArray Nested(int pDepth)
{
  // A depth of 2 gives two start tags followed by two end tags, so the text is balanced and can be
  // put into any place where a folder may stand; 0 gives an empty text.
  QByteArray lBytes;
  for (int i = 0; i < pDepth; ++i)
    lBytes += "<Folder IsFilesNode=\"0\">";
  for (int i = 0; i < pDepth; ++i)
    lBytes += "</Folder>";
  return lBytes;
}

TEST_F(DamagedScanFile, EndsTheReadWithAPositionedErrorAndLeavesNoRoot)
{
  // The cases below edit copies of this array, since replace() changes the array it is called on.
  // A replacement that finds nothing leaves the file intact; it then gives a root, and the case
  // fails instead of passing unnoticed.
  const QByteArray lFull = FixtureBytes("full.xml");
  ASSERT_FALSE(lFull.isEmpty());
  // The end of the root folder and of the root. Text put between the two tags comes after the
  // finished tree; text put before both becomes one more child of the root folder, as the second
  // "sub" does.
  const QByteArray cTreeEnd = "</Folder>\r\n</Root>";
  // Includes the Name element on purpose. The case of the path ending in ".." replaces both, so
  // the name can come only from the path, and the message speaks of the element "Folder" and not
  // of "Name".
  const QByteArray cSubStart =
      "<Folder fullpath=\"/scanfile-test/a &amp; b/sub\" IsFilesNode=\"0\">\r\n<Name>sub</Name>";
  ASSERT_TRUE(lFull.contains(cSubStart));
  // Sizes are chosen close to their bounds: the nested folders alone reach the permitted depth and
  // exceed it with the levels already open around them, and 9223372036854775808 is one more than a
  // signed 64-bit number holds. The U+0000 name is written as two literals because a hexadecimal
  // escape would otherwise swallow the digits after it.
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    const char* Expected; // part of the message
  } cCases[] = {
      {"truncated in the tree", lFull.left(lFull.indexOf("<Folder fullpath=\"/scanfile-test/a &amp; b/sub\"")),
       "ends before it is complete"},
      {"truncated in a tag", lFull.left(lFull.indexOf("IsFilesNode=\"-1\"") + 5), "ends before it is complete"},
      {"malformed", QByteArray(lFull).replace("<Owner>bob</Owner>", "<Owner>bob</Ownr>"), "mismatch"},
      {"statistics after the tree",
       QByteArray(lFull).replace(cTreeEnd, "</Folder>\r\n<TUserSizeArray><Item name=\"x\" Size=\"1\"/></TUserSizeArray>"
                                           "\r\n</Root>"),
       "Folder not Assigned at begin of 'TUserSizeArray' Node"},
      {"second tree", QByteArray(lFull).replace(cTreeEnd, "</Folder>\r\n<Folder fullpath=\"/x\"></Folder>\r\n</Root>"),
       "Folder not Assigned at begin of 'Folder' Node"},
      {"unknown pattern class", QByteArray(lFull).replace("TWildcardPattern", "TNoSuchPattern"), "TNoSuchPattern"},
      {"nested too deep",
       QByteArray(lFull).replace("<Name>sub</Name>", "<Name>sub</Name>" + Nested(TKVXMLReader::cMaxScanFileDepth)),
       "nested deeper than"},
      {"huge attribute",
       QByteArray(lFull).replace("<Name>sub</Name>", "<Name x=\"" +
                                                         QByteArray(TxmlParserMS::cMaxTokenBytes + (1 << 20), 'a') +
                                                         "\">sub</Name>"),
       "longer than"},
      {"huge text",
       QByteArray(lFull).replace("<Owner>bob</Owner>",
                                 "<Owner>" + QByteArray(TKVXMLReader::cMaxTextLength + 10, 'b') + "</Owner>"),
       "longer than"},
      // Names no folder can have, and two folders of one path.
      {"folder named ..", QByteArray(lFull).replace("<Name>sub</Name>", "<Name>..</Name>"),
       "The element \"Name\" gives a folder the name \"..\", which no folder can have"},
      {"folder named .", QByteArray(lFull).replace("<Name>sub</Name>", "<Name>.</Name>"), "the name \".\""},
      {"empty folder name", QByteArray(lFull).replace("<Name>sub</Name>", "<Name></Name>"), "the name \"\""},
      {"name with a slash", QByteArray(lFull).replace("<Name>sub</Name>", "<Name>a/b</Name>"), "the name \"a/b\""},
      {"absolute name", QByteArray(lFull).replace("<Name>sub</Name>", "<Name>/etc</Name>"), "the name \"/etc\""},
      {"name with U+0000",
       QByteArray(lFull).replace("<Name>sub</Name>", "<Name>a\xEE\x80\x80"
                                                     "0000b</Name>"),
       "which no folder can have"},
      {"path ending in ..",
       QByteArray(lFull).replace(cSubStart, "<Folder fullpath=\"/scanfile-test/a &amp; b/..\" IsFilesNode=\"0\">"),
       "The element \"Folder\" gives a folder the name \"..\""},
      {"two folders of one name", QByteArray(lFull).replace(cTreeEnd, cSubStart + "\r\n</Folder>\r\n" + cTreeEnd),
       "gives a second folder of one parent the name \"sub\""},
      // Sizes and counts that are negative or do not fit.
      {"negative size", QByteArray(lFull).replace("<SizeData Size=\"5000\"", "<SizeData Size=\"-5000\""),
       "The attribute \"Size\" of the element \"SizeData\" holds \"-5000\", which is no size or count"},
      {"allocated above 2^63",
       QByteArray(lFull).replace("Size=\"6000\" Allocated=\"16384\"",
                                 "Size=\"6000\" Allocated=\"9223372036854775808\""),
       "\"Allocated\" of the element \"SizeData\" holds \"9223372036854775808\""},
      {"negative file count", QByteArray(lFull).replace("Files=\"3\" Folders=\"1\"", "Files=\"-3\" Folders=\"1\""),
       "\"Files\" of the element \"SizeData\" holds \"-3\""},
      {"negative item size",
       QByteArray(lFull).replace("<Item name=\"txt\" Size=\"600\"", "<Item name=\"txt\" Size=\"-600\""),
       "\"Size\" of the element \"Item\" holds \"-600\""},
      {"largest file's allocated space beyond 64 bits",
       QByteArray(lFull).replace("Size=\"5000\" Allocated=\"8192\" FileAttributes",
                                 "Size=\"5000\" Allocated=\"18446744073709551616\" FileAttributes"),
       "\"Allocated\" of the element \"TopFile\""},
      {"negative age interval", QByteArray(lFull).replace("Size_3650=\"5000\"", "Size_3650=\"-5000\""),
       "\"Size_3650\" of the element \"FileAgeDistribution\" holds \"-5000\""},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const std::unique_ptr<TRead> lRead = ReadBytes(lCase.Bytes);
    EXPECT_FALSE(lRead->Root);
    EXPECT_TRUE(lRead->Error.startsWith(QStringLiteral("Could not parse XML file \"%1\"").arg(fName)))
        << qPrintable(lRead->Error);
    EXPECT_TRUE(lRead->Error.contains(QString::fromLatin1(lCase.Expected))) << qPrintable(lRead->Error);
    // The position belongs to the message in each of these cases, also where the XML is
    // well-formed and the reader itself refuses the content.
    EXPECT_TRUE(lRead->Error.contains(QStringLiteral("\nLine: "))) << qPrintable(lRead->Error);
    EXPECT_TRUE(lRead->ListedRoots().isEmpty()) << "the half-built root is disposed";
  }
}

// A file of the differences of a comparison holds negative sizes: they are taken, while a
// number beyond 64 bits is refused there too.
TEST_F(DamagedScanFile, AFileOfDifferencesTakesNegativeSizesButNoNumberBeyond64Bits)
{
  QByteArray lDifferences = FixtureBytes("full.xml");
  ASSERT_TRUE(lDifferences.contains("<IsCompared>0</IsCompared>"));
  lDifferences.replace("<IsCompared>0</IsCompared>", "<IsCompared>-1</IsCompared>");
  // The same replacement is the "negative size" case of the test before, where it ends the read;
  // here the comparison mark alone makes the difference.
  lDifferences.replace("<SizeData Size=\"5000\"", "<SizeData Size=\"-5000\"");
  {
    // The block releases this result before ReadBytes writes the next file under the same name.
    const std::unique_ptr<TRead> lRead = ReadBytes(lDifferences);
    ASSERT_TRUE(lRead->Root) << qPrintable(lRead->Error);
    const Ref<IFolderData> lSub = Child(Folder(lRead->Root), QStringLiteral("sub"));
    ASSERT_TRUE(lSub);
    EXPECT_EQ(lSub->GetPlainValue(Own(vt_Size)), -5000);
  }
  // Comes on top of the earlier changes, so the file is still marked as a comparison and still
  // holds the negative size. Only the number beyond the range can be the reason for the refusal.
  lDifferences.replace("Size=\"6000\" Allocated=\"16384\"", "Size=\"6000\" Allocated=\"9223372036854775808\"");
  const std::unique_ptr<TRead> lRead = ReadBytes(lDifferences);
  EXPECT_FALSE(lRead->Root);
  EXPECT_TRUE(lRead->Error.contains(QStringLiteral("\"Allocated\" of the element \"SizeData\"")))
      << qPrintable(lRead->Error);
  EXPECT_TRUE(lRead->ListedRoots().isEmpty());
}

TEST_F(DamagedScanFile, MutatedFilesGiveACompleteRootOrAnErrorNeverAPartialOne)
{
  const QByteArray lFull = FixtureBytes("full.xml");
  ASSERT_FALSE(lFull.isEmpty());
  // A fixed seed makes the engine give the same numbers in each run, so a failing round can be
  // repeated. A further call of lPick, or one left out, changes the mutations of the rounds after
  // it.
  std::mt19937 lRandom(20261218);
  // Gives an index from 0 to pCount - 1, so pCount has to be at least 1: lPick(6) gives 0 to 5.
  auto lPick = [&lRandom](qsizetype pCount) {
    return qsizetype(std::uniform_int_distribution<qsizetype>(0, pCount - 1)(lRandom));
  };
  // Cheap mutations in most rounds; nesting at the depth bound and tokens at the size bound
  // (slow to build and parse) in a few.
  for (int lRound = 0; lRound < 160; ++lRound) {
    QByteArray lBytes = lFull;
    // True for rounds 10 and 90, as the next condition is for 30 and 110. These four would
    // otherwise be rounds of case 2, so 156 rounds are left for the cheap mutations.
    if (lRound % 80 == 10) {
      // Adds between three levels fewer and two levels more than the bound, inside folders that
      // are already open, so the total depth falls around the limit and both outcomes are
      // acceptable.
      lBytes.insert(lBytes.indexOf("</Folder>"), Nested(TKVXMLReader::cMaxScanFileDepth - 3 + int(lPick(6))));
    } else if (lRound % 80 == 30) {
      // The attribute's length runs from 1 MiB below the token bound to just under 1 MiB above it,
      // so it may be accepted or refused.
      lBytes.insert(lBytes.indexOf("<SizeData"),
                    "<Annotation z=\"" + QByteArray(TxmlParserMS::cMaxTokenBytes - (1 << 20) + lPick(2 << 20), 'z') +
                        "\"/>");
    } else {
      switch (lRound % 4) {
      // The new length is at least one byte short of the full file and may be 0, which makes the
      // empty file one of the possible inputs.
      case 0: lBytes.truncate(lPick(lBytes.size())); break;
      case 1:
        for (int i = 0; i < 4; ++i)
          lBytes[lPick(lBytes.size())] = char(std::uniform_int_distribution<int>(0, 255)(lRandom));
        break;
      // Takes out 0 to 63 bytes, fewer where the file ends first. With 0 the file is unchanged and
      // simply has to be read as a root.
      case 2: lBytes.remove(lPick(lBytes.size()), lPick(64)); break;
      case 3: {
        // A slice of the file copied elsewhere: elements out of place.
        const qsizetype lFrom = lPick(lBytes.size());
        // A copy of up to 199 bytes, taken before the insertion, so the array can grow and move
        // without touching it.
        const QByteArray lSlice = lBytes.mid(lFrom, lPick(200));
        lBytes.insert(lPick(lBytes.size()), lSlice);
        break;
      }
      }
    }
    // Names the round in a failure message; with the fixed seed that is enough to find the
    // mutation again.
    SCOPED_TRACE(lRound);
    const std::unique_ptr<TRead> lRead = ReadBytes(lBytes);
    // Which of the two outcomes a mutation has is left open, as some damage does no harm. What is
    // checked is that they do not mix: a root comes finished and without an error, and no root
    // comes with a message.
    if (lRead->Root) {
      EXPECT_TRUE(lRead->Error.isEmpty());
      EXPECT_NE(lRead->Root->GetState() & rsScanFinished, 0u);
    } else {
      EXPECT_FALSE(lRead->Error.isEmpty());
      // Weaker than the empty list demanded elsewhere: a root that was already finished when the
      // error came may stay listed, an unfinished one may not.
      for (const Ref<IHierarchicalRoot>& lRoot : lRead->ListedRoots())
        EXPECT_NE(lRoot->GetState() & rsScanFinished, 0u) << "no unfinished root stays listed";
    }
  }
}

} // namespace
