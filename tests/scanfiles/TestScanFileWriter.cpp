// The scan-file writer: a scanned fixture tree against a golden file, the file checked by
// xmllint, the zipped form listed by unzip, files read back with the reader and compared
// with the live scan (also for a tree of hostile names), and the file rules: a failed
// write and a cancelled export leave the former file and no new or temporary file.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.ZipUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "scanning/Qiv.Roots.Virtual.h"
#include "settings/Korvalin.Options.Columns.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/scanfiles/ScanFileTestSupport.h"
#include "tests/scanfiles/ScanFileWriterTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ExportTest::ReadBytes;
using ExportTest::WriteBytes;
using namespace ScanFileWriterTest;

namespace {

// The written file with what depends on the machine and the moment replaced: the tree's
// folder, the owner's name, the scan date, the program's version, the volume's file
// system, cluster size, capacity and free space, and the creation times (which no program
// can set).
QString Normalized(const QByteArray& pBytes, const QString& pTreePath, const QString& pOwner)
{
  QString lText = QString::fromUtf8(pBytes);
  // The header's path and title (encoded, then escaped), attributes, texts.
  lText.replace(TXMLFileStream::EscapeText(TCustomXMLExport::HTMLEncode(pTreePath)), QStringLiteral("<TREE>"));
  lText.replace(TXMLFileStream::EscapeAttributeValue(pTreePath), QStringLiteral("<TREE>"));
  lText.replace(TXMLFileStream::EscapeText(pTreePath), QStringLiteral("<TREE>"));
  if (!pOwner.isEmpty()) {
    lText.replace(QStringLiteral(">") + pOwner + QStringLiteral("<"), QStringLiteral("><OWNER><"));
    lText.replace(QStringLiteral("name=\"") + pOwner + QLatin1Char('"'), QStringLiteral("name=\"<OWNER>\""));
  }
  static const QRegularExpression cVolatile(
      QStringLiteral("<(DateISO|Version|Filesystem|BytesPerCluster|TotalBytesOnDrive|FreeBytesOnDrive)>[^<]*</\\1>"));
  lText.replace(cVolatile, QStringLiteral("<\\1>*</\\1>"));
  static const QRegularExpression cCreation(QStringLiteral("<CreationDate Low=\"\\d+\" High=\"\\d+\"/>"));
  lText.replace(cCreation, QStringLiteral("<CreationDate Low=\"*\" High=\"*\"/>"));
  static const QRegularExpression cTopCreation(QStringLiteral(" CreationDate=\"-?\\d+\""));
  lText.replace(cTopCreation, QStringLiteral(" CreationDate=\"*\""));
  return lText;
}

// The largest-files list keeps files of equal size in the order the scan's threads met
// them: within each run of equal sizes the lines are put in text order.
QString TopFileTiesInTextOrder(const QString& pText)
{
  static const QRegularExpression cTopFileSize(QStringLiteral("^<TopFile .*? Size=\"(\\d+)\""));
  QStringList lLines = pText.split(QStringLiteral("\r\n"));
  for (qsizetype i = 0; i < lLines.size();) {
    const QString lSize = cTopFileSize.match(lLines[i]).captured(1);
    qsizetype lEnd = i + 1;
    while (!lSize.isEmpty() && lEnd < lLines.size() && cTopFileSize.match(lLines[lEnd]).captured(1) == lSize)
      ++lEnd;
    std::sort(lLines.begin() + i, lLines.begin() + lEnd);
    i = lEnd;
  }
  return lLines.join(QStringLiteral("\r\n"));
}

// The owner of the tree's files (they have one): the key of the owner statistics.
QString OwnerOf(const Ref<IHierarchicalElement>& pNode)
{
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pNode);
  const Ref<ICustomAssocSizeArray> lUsers = lFolder ? lFolder->GetUserSizeArray() : nullptr;
  return lUsers ? lUsers->GetKeys(true).value(0) : QString();
}

class ScanFileWriter : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterScanFileExporters();
    TQivGlobalContainer::Build();
  }

  ScanFileTest::TRegistrations fRegistrations;
  TDefaultColumns fColumns;
};

// ---- the file ----------------------------------------------------------------------------------

TEST_F(ScanFileWriter, TheFixtureTreeGivesTheGoldenFile)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lTarget = lTree.Scratch() + QStringLiteral("/scan.xml");
  WriteScanFile(lTree.RootFolder(), lTarget);
  const QByteArray lBytes = ReadBytes(lTarget);
  ASSERT_TRUE(lBytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"));
  // "&" "<" ">" and the quotation mark of a path: escaped once in attributes, and in the
  // header's path encoded and then escaped (the entities' ampersands escaped again).
  const QString lText0 = QString::fromUtf8(lBytes);
  EXPECT_TRUE(lText0.contains(QStringLiteral("fullpath=\"") + TXMLFileStream::EscapeAttributeValue(lTree.Path()) +
                              QStringLiteral("/empty &lt;&quot;q&quot;&gt;/\"")));
  EXPECT_TRUE(
      lText0.contains(QStringLiteral("<Path>") + lTree.Scratch() + QStringLiteral("/tree &amp;amp; more/</Path>")));
  if (!lTree.BlocksAsSizes())
    GTEST_SKIP() << "the files here take more or less space than their size: the golden file's space values do not "
                    "apply";
  const QString lText = Normalized(lBytes, lTree.Path(), OwnerOf(lTree.RootFolder()));
  const QString lExpected = QString::fromUtf8(ReadBytes(FixturePath(QStringLiteral("scanfiles/writer-golden.xml"))));
  EXPECT_FALSE(lExpected.isEmpty());
  // KORVALIN_GOLDEN_OUT names a file that receives what was written, to renew the golden file.
  if (lText != lExpected && qEnvironmentVariableIsSet("KORVALIN_GOLDEN_OUT"))
    WriteBytes(qEnvironmentVariable("KORVALIN_GOLDEN_OUT"), lText.toUtf8());
  EXPECT_EQ(TopFileTiesInTextOrder(lText).toStdString(), TopFileTiesInTextOrder(lExpected).toStdString());
}

TEST_F(ScanFileWriter, TheFileIsWellFormedXml)
{
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
    GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lTarget = lTree.Scratch() + QStringLiteral("/scan.xml");
  WriteScanFile(lTree.RootFolder(), lTarget);
  const TProgramRun lLint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), lTarget});
  EXPECT_TRUE(lLint.Succeeded()) << lLint.Output.toStdString() << lLint.Errors.toStdString();
}

TEST_F(ScanFileWriter, AZippedTargetHoldsThePlainFileAsItsOnlyEntry)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lPlain = lTree.Scratch() + QStringLiteral("/scan.xml");
  const QString lZipped = lTree.Scratch() + QStringLiteral("/scan.xml.zip");
  WriteScanFile(lTree.RootFolder(), lPlain);
  WriteScanFile(lTree.RootFolder(), lZipped, nullptr, QStringLiteral("xml.zip"));
  // Only the archive appears beside the plain file: no XML or temporary file of its own.
  EXPECT_EQ(FolderEntries(lTree.Scratch()).join(QLatin1Char('|')).toStdString(),
            "scan.xml|scan.xml.zip|" + QFileInfo(lTree.Path()).fileName().toStdString());
  const std::unique_ptr<QIODevice> lEntry = OpenFirstZipEntryStream(lZipped);
  ASSERT_TRUE(lEntry);
  const QString lOwner = OwnerOf(lTree.RootFolder());
  EXPECT_EQ(Normalized(lEntry->readAll(), lTree.Path(), lOwner).toStdString(),
            Normalized(ReadBytes(lPlain), lTree.Path(), lOwner).toStdString());
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
    GTEST_SKIP() << "unzip is not installed (package unzip)";
  const TProgramRun lList = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-Z1"), lZipped});
  ASSERT_TRUE(lList.Succeeded()) << lList.Errors.toStdString();
  EXPECT_EQ(lList.Output, "scan.xml\n");
}

// The entry is named after the archive: its name without ".zip", with ".xml" where it has none.
TEST_F(ScanFileWriter, TheEntryOfAZippedTargetIsNamedAfterIt)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const struct
  {
    const char* Target;
    const char* Entry;
  } cCases[] = {
      {"scan.xml.zip", "scan.xml"},
      {"Weekly Report.XML.ZIP", "Weekly Report.XML"},
      {"archive.zip", "archive.xml"},
      {"twice.zip.zip", "twice.zip.xml"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Target);
    const QString lZipped = lTree.Scratch() + u'/' + S(lCase.Target);
    WriteScanFile(lTree.RootFolder(), lZipped, nullptr, QStringLiteral("xml.zip"));
    EXPECT_EQ(ZipEntryNames(lZipped), QStringList{S(lCase.Entry)});
  }
}

// ---- read back ---------------------------------------------------------------------------------

// Per node (by its path of names below the root): kind, totals, dates, owner, and the
// statistics summed at it.
QStringList Describe(const Ref<IHierarchicalRoot>& pRoot)
{
  QStringList lLines;
  auto lEntries = [](const Ref<ICustomAssocSizeArray>& pArray) {
    QStringList lList;
    if (pArray)
      for (const QString& lKey : pArray->GetKeys(true))
        lList.append(lKey + QLatin1Char('=') + QString::number(pArray->GetValue(lKey, Own(vt_Size), nullptr)) +
                     QLatin1Char('/') + QString::number(pArray->GetValue(lKey, Own(vt_Files), nullptr)));
    lList.sort();
    return lList.join(QLatin1Char(','));
  };
  std::function<void(const Ref<IFolderData>&, const QString&)> lWalk = [&](const Ref<IFolderData>& pNode,
                                                                           const QString& pPath) {
    // A "[Files]" node names the owners of its statistics; a folder's own owner is read from
    // the file system and is no part of a scan file with the default columns.
    const QString lOwner =
        pNode->GetHierarchicalObjectType() == htFileCollection ? pNode->GetFormattedString(Own(vt_Owner)) : QString();
    QStringList lValues{pNode->GetHierarchicalObjectType() == htFileCollection
                            ? pPath.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/<files>")
                            : pPath,
                        QString::number(int(pNode->GetHierarchicalObjectType())),
                        QString::number(pNode->GetSize()),
                        QString::number(pNode->GetAllocated()),
                        QString::number(pNode->GetPlainValue(Own(vt_Files))),
                        QString::number(pNode->GetPlainValue(Own(vt_Folders))),
                        QString::number(pNode->GetPlainValue(Own(vt_LastChange))),
                        QString::number(pNode->GetPlainValue(Own(vt_LastAccess))),
                        lOwner,
                        lEntries(pNode->GetExtensionSizeArray()),
                        lEntries(pNode->GetUserSizeArray())};
    if (const Ref<IFileAgeDistribution> lAges = pNode->GetFileAgeDistribution(nullptr, dtNone))
      for (const Ref<IBasicSizeData>& lItem : lAges->GetItems())
        lValues.append(QString::number(lItem->GetFiles()) + QLatin1Char(':') + QString::number(lItem->GetSize()));
    lLines.append(lValues.join(QLatin1Char('|')));
    if (const Ref<IFolderDataList> lChildren = pNode->GetSubFolders()) {
      const Ref<IEnumerator<Ref<IFolderData>>> lEnumerator = lChildren->GetEnumerator();
      while (lEnumerator->MoveNext())
        lWalk(lEnumerator->GetCurrent(), pPath + QLatin1Char('/') + lEnumerator->GetCurrent()->GetObjectName());
    }
  };
  lWalk(Supports<IFolderData>(pRoot->GetRootFolder()), QString());
  lLines.sort();
  return lLines;
}

QStringList TopFilesOf(const Ref<IHierarchicalRoot>& pRoot)
{
  QStringList lFiles;
  const Ref<IEnumerable<Ref<IHierarchicalObject>>> lList =
      Supports<IEnumerable<Ref<IHierarchicalObject>>>(Supports<ITopSizeList>(pRoot));
  if (!lList)
    return lFiles;
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lEnumerator = lList->GetEnumerator();
  while (lEnumerator->MoveNext()) {
    const Ref<IHierarchicalObject> lFile = lEnumerator->GetCurrent();
    lFiles.append(lFile->GetFormattedString(Own(vt_FullPath)) + QLatin1Char('|') +
                  QString::number(lFile->GetPlainValue(Own(vt_Size))) + QLatin1Char('|') +
                  QString::number(lFile->GetPlainValue(Own(vt_Allocated))) + QLatin1Char('|') +
                  QString::number(lFile->GetPlainValue(Own(vt_LastChange))));
  }
  // Files of one size may stand in any order.
  lFiles.sort();
  return lFiles;
}

void ExpectReadBackEqualsLiveScan(const Ref<IHierarchicalRoot>& pLive, const QString& pFile)
{
  ScanFileTest::TRead lRead(pFile);
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_TRUE(lRead.Reader->ReportIsFullExport());
  EXPECT_EQ(lRead.Root->GetPath(), pLive->GetPath());
  const QStringList lLive = Describe(pLive);
  const QStringList lBack = Describe(lRead.Root);
  EXPECT_EQ(lBack.size(), lLive.size());
  for (qsizetype i = 0; i < std::min(lLive.size(), lBack.size()); ++i)
    EXPECT_EQ(lBack.at(i).toStdString(), lLive.at(i).toStdString());
  EXPECT_FALSE(TopFilesOf(pLive).isEmpty());
  EXPECT_EQ(TopFilesOf(lRead.Root).join(QLatin1Char('\n')).toStdString(),
            TopFilesOf(pLive).join(QLatin1Char('\n')).toStdString());
  EXPECT_EQ(lRead.Root->GetPlainValue(RootFileAgesDateTypeColumn), pLive->GetPlainValue(RootFileAgesDateTypeColumn));
  // The live roots keep their filter as an expression, no pattern list: none is written,
  // and the root read back has no filter either.
  EXPECT_EQ(lRead.Root->GetFormattedString(RootExpressionXmlColumn),
            pLive->GetFormattedString(RootExpressionXmlColumn));
}

TEST_F(ScanFileWriter, AFileReadBackEqualsTheLiveScan)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  for (const char* lName : {"scan.xml", "scan.xml.zip"}) {
    SCOPED_TRACE(lName);
    const QString lTarget = lTree.Scratch() + QLatin1Char('/') + QString::fromLatin1(lName);
    WriteScanFile(lTree.RootFolder(), lTarget);
    ExpectReadBackEqualsLiveScan(lTree.Root(), lTarget);
  }
}

TEST_F(ScanFileWriter, ATreeOfHostileNamesReadBackEqualsTheLiveScan)
{
  ScanTest::TTree lTree({QStringLiteral("--files"), QStringLiteral("400"), QStringLiteral("--dirs"),
                         QStringLiteral("40"), QStringLiteral("--seed"), QStringLiteral("11"),
                         QStringLiteral("--hostile")});
  ASSERT_FIXTURE(lTree.Outcome());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lTree.Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  const QString lTarget = lTree.Scratch() + QStringLiteral("/hostile.xml");
  WriteScanFile(lRoot->GetRootFolder(), lTarget);
  ExpectReadBackEqualsLiveScan(Ref<IHierarchicalRoot>(lRoot.get()), lTarget);
  if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
    const TProgramRun lLint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), lTarget});
    EXPECT_TRUE(lLint.Succeeded()) << lLint.Errors.toStdString();
  }
}

// A chain of pDepth folders named "d" added in memory below pFolder.
void AddChain(const Ref<IHierarchicalRoot>& pRoot, Ref<IHierarchicalElement> pFolder, int pDepth)
{
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot);
  for (int i = 0; i < pDepth; ++i) {
    const Ref<IHierarchicalElement> lChild =
        Supports<IHierarchicalElement>(TCustomFolderData::CreateChild(pFolder, lRoot.get(), htFolder, nullptr));
    ASSERT_TRUE(lChild);
    Supports<IViewTypeSetter>(lChild)->SetValue(Own(vt_Name), QStringLiteral("d"));
    pFolder = lChild;
  }
}

// The number of nodes of pRoot's tree and its deepest level (the root's folder is 1).
std::pair<int, int> NodesAndDepth(const Ref<IHierarchicalRoot>& pRoot)
{
  int lNodes = 0;
  int lDepth = 0;
  std::vector<std::pair<Ref<IFolderData>, int>> lToVisit{{Supports<IFolderData>(pRoot->GetRootFolder()), 1}};
  while (!lToVisit.empty()) {
    auto [lNode, lLevel] = std::move(lToVisit.back());
    lToVisit.pop_back();
    ++lNodes;
    lDepth = std::max(lDepth, lLevel);
    if (const Ref<IFolderDataList> lChildren = lNode->GetSubFolders()) {
      const Ref<IEnumerator<Ref<IFolderData>>> lEnumerator = lChildren->GetEnumerator();
      while (lEnumerator->MoveNext())
        lToVisit.emplace_back(lEnumerator->GetCurrent(), lLevel + 1);
    }
  }
  return {lNodes, lDepth};
}

// A folder chain is scanned through folder descriptors, however deep: its scan file (deeper
// than the nesting other XML may have) reads back with every level; a tree deeper than a
// scan file holds is refused before anything is written.
TEST_F(ScanFileWriter, ADeepChainReadsBackWithItsDepthAndAnyDeeperIsRefused)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const Ref<IHierarchicalElement> lSub = Child(lTree.RootFolder(), QStringLiteral("sub"));
  ASSERT_TRUE(lSub);
  AddChain(lTree.Root(), lSub, TxmlParserMS::cMaxDepth + 100);
  const auto [lNodes, lDepth] = NodesAndDepth(lTree.Root());
  EXPECT_GT(lDepth, TxmlParserMS::cMaxDepth + 100);
  const QString lTarget = lTree.Scratch() + QStringLiteral("/deep.xml");
  WriteScanFile(lTree.RootFolder(), lTarget);
  {
    ScanFileTest::TRead lRead(lTarget);
    ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
    EXPECT_EQ(NodesAndDepth(lRead.Root), std::make_pair(lNodes, lDepth));
  }

  const Ref<IHierarchicalElement> lEmpty = Child(lTree.RootFolder(), QStringLiteral("empty <\"q\">"));
  ASSERT_TRUE(lEmpty);
  // With the root's folder and "empty", one level more than a scan file holds.
  AddChain(lTree.Root(), lEmpty, TKVXMLReader::cMaxScanFileFolders - 1);
  const QString lTooDeep = lTree.Scratch() + QStringLiteral("/too-deep.xml");
  try {
    WriteScanFile(lTree.RootFolder(), lTooDeep);
    ADD_FAILURE() << "a tree deeper than a scan file holds was written";
  } catch (const Exception& E) {
    EXPECT_TRUE(
        E.Message().contains(QStringLiteral("nested deeper than %1 levels").arg(TKVXMLReader::cMaxScanFileFolders)))
        << qPrintable(E.Message());
  }
  EXPECT_FALSE(QFileInfo::exists(lTooDeep));
  EXPECT_EQ(FolderEntries(lTree.Scratch()), QStringList({QStringLiteral("deep.xml"), QStringLiteral("tree & more")}));
}

// "ALL SCANS" writes one "Root" per member and no folder of its own; read back, the file
// gives each member again, with its totals and largest files, and switches grouping on.
TEST_F(ScanFileWriter, GroupedScansWriteOneRootPerMemberAndReadBackAsGroup)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  QList<Ref<ScanTest::TScanRoot>> lMembers;
  for (const QString& lName : {QStringLiteral("one"), QStringLiteral("two")}) {
    const QString lTop = lFolder.filePath(lName);
    ASSERT_TRUE(QDir().mkpath(lTop + QStringLiteral("/sub")));
    ASSERT_TRUE(WriteBytes(lTop + QStringLiteral("/") + lName + QStringLiteral(".bin"),
                           QByteArray(lName == QStringLiteral("one") ? 12000 : 3000, 'g')));
    ASSERT_TRUE(WriteBytes(lTop + QStringLiteral("/sub/inner.txt"), QByteArray(700, 'i')));
    lMembers.append(ScanTest::TScanRoot::Create(lTop));
    ASSERT_TRUE(lMembers.last()->ScanAndWait());
  }
  const Ref<TVirtualRoot> lAll = Make<TVirtualRoot>(Ref<IScanRoots>());
  for (const Ref<ScanTest::TScanRoot>& lMember : lMembers)
    lAll->AddChildRoot(lMember);
  const QString lTarget = lFolder.filePath(QStringLiteral("grouped.xml"));
  WriteScanFile(lAll->GetRootFolder(), lTarget);
  // The aggregate disposes its members with it: only once the comparison is done.
  struct TDisposeAtEnd
  {
    Ref<TVirtualRoot> Root;
    ~TDisposeAtEnd() { Root->Dispose(); }
  } lDisposeAtEnd{lAll};

  QFile lFile(lTarget);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lFile.readAll();
  EXPECT_EQ(lBytes.count("<Root "), 3) << "the aggregate and its two members";
  EXPECT_EQ(lBytes.count("<Folder "), 6)
      << "each member's root folder, sub-folder and files node, no folder of its own";

  ScanFileTest::TRead lRead(lTarget);
  ASSERT_TRUE(lRead.Root) << qPrintable(lRead.Error);
  EXPECT_TRUE(lRead.Reader->VirtualRootDetected());
  EXPECT_EQ(ScanFileTest::GroupingSwitchedOn().load(), 1);
  const QList<Ref<IHierarchicalRoot>> lBack = lRead.ListedRoots();
  ASSERT_EQ(lBack.size(), lMembers.size());
  for (qsizetype i = 0; i < lMembers.size(); ++i) {
    SCOPED_TRACE(lMembers.at(i)->GetPath().toStdString());
    EXPECT_EQ(lBack.at(i)->GetPath(), lMembers.at(i)->GetPath());
    EXPECT_EQ(Describe(lBack.at(i)), Describe(Ref<IHierarchicalRoot>(lMembers.at(i).get())));
    EXPECT_EQ(TopFilesOf(lBack.at(i)), TopFilesOf(Ref<IHierarchicalRoot>(lMembers.at(i).get())));
  }
}

// A member of grouped scans without sub-folders or files (an empty folder) has no level
// that ends it: its elements are closed with it, wherever it stands among the members, and
// the file reads back with every member.
TEST_F(ScanFileWriter, AnEmptyMemberOfGroupedScansIsClosedWhereverItStands)
{
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
    GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
  // The file holds the members in the order of their names.
  struct TCase
  {
    const char* Name;
    QStringList Members; // a name with "empty" stays empty, the others hold a sub-folder and a file
  };
  const TCase cCases[] = {
      {"the empty member last", {QStringLiteral("a-full"), QStringLiteral("b-empty")}},
      {"the empty member first", {QStringLiteral("a-empty"), QStringLiteral("b-full")}},
      {"the empty member alone", {QStringLiteral("a-empty")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    QList<Ref<ScanTest::TScanRoot>> lMembers;
    for (const QString& lName : lCase.Members) {
      const QString lTop = lFolder.filePath(lName);
      ASSERT_TRUE(QDir().mkpath(lTop));
      if (!lName.contains(QStringLiteral("empty"))) {
        ASSERT_TRUE(QDir().mkpath(lTop + QStringLiteral("/sub")));
        ASSERT_TRUE(WriteBytes(lTop + QStringLiteral("/sub/inner.txt"), QByteArray(700, 'i')));
      }
      lMembers.append(ScanTest::TScanRoot::Create(lTop));
      ASSERT_TRUE(lMembers.last()->ScanAndWait());
    }
    const Ref<TVirtualRoot> lAll = Make<TVirtualRoot>(Ref<IScanRoots>());
    for (const Ref<ScanTest::TScanRoot>& lMember : lMembers)
      lAll->AddChildRoot(lMember);
    struct TDisposeAtEnd
    {
      Ref<TVirtualRoot> Root;
      ~TDisposeAtEnd() { Root->Dispose(); }
    } lDisposeAtEnd{lAll};
    const QString lTarget = lFolder.filePath(QStringLiteral("grouped.xml"));
    WriteScanFile(lAll->GetRootFolder(), lTarget);

    const QByteArray lBytes = ReadBytes(lTarget);
    EXPECT_EQ(lBytes.count("<Root "), lMembers.size() + 1) << "the aggregate and its members";
    EXPECT_EQ(lBytes.count("</Root>"), lMembers.size() + 1);
    const TProgramRun lLint = RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), lTarget});
    EXPECT_TRUE(lLint.Succeeded()) << lLint.Errors.toStdString();
    ScanFileTest::TRead lRead(lTarget);
    EXPECT_TRUE(lRead.Root) << qPrintable(lRead.Error);
    QStringList lPaths;
    for (const Ref<IHierarchicalRoot>& lRoot : lRead.ListedRoots())
      lPaths.append(lRoot->GetPath());
    QStringList lExpected;
    for (const Ref<ScanTest::TScanRoot>& lMember : lMembers)
      lExpected.append(lMember->GetPath());
    EXPECT_EQ(lPaths, lExpected);
  }
}

// ---- the file rules ----------------------------------------------------------------------------

// Asks for cancellation after pSteps steps of the walk.
class TCancelAfter : public TDummyProgressControl
{
public:
  explicit TCancelAfter(int pSteps)
      : fLeft(pSteps)
  {
  }
  void StepIt(int32_t pDelta, const QString& pText, const QString& pHint) override
  {
    TDummyProgressControl::StepIt(pDelta, pText, pHint);
    if (--fLeft <= 0)
      Cancel();
  }

private:
  int fLeft;
};

TEST_F(ScanFileWriter, AFailedWriteReportsTheErrorAndKeepsTheFormerFile)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QByteArray lFormer("the former scan file");
  for (const char* lName : {"scan.xml", "scan.xml.zip"}) {
    SCOPED_TRACE(lName);
    const QString lReports = lTree.Scratch() + QStringLiteral("/reports");
    QDir().mkpath(lReports);
    const QString lTarget = lReports + QLatin1Char('/') + QString::fromLatin1(lName);
    ASSERT_TRUE(WriteBytes(lTarget, lFormer));
    bool lRaised = false;
    {
      // Less room than the file needs (the buffer reaches the file in pieces of 4096 bytes).
      const TFileSizeLimit lLimit(2048);
      ASSERT_TRUE(lLimit.Applied());
      try {
        WriteScanFile(lTree.RootFolder(), lTarget);
      } catch (const std::exception&) {
        lRaised = true;
      }
    }
    EXPECT_TRUE(lRaised);
    EXPECT_EQ(ReadBytes(lTarget), lFormer);
    EXPECT_EQ(FolderEntries(lReports).join(QLatin1Char('|')).toStdString(), lName);
    // The archive's XML went to the temporary folder: nothing of it is left there.
    for (const QString& lLeft : TTemporaryFiles::ExitList())
      EXPECT_FALSE(QFileInfo::exists(lLeft) && lLeft.endsWith(QStringLiteral(".xml"))) << lLeft.toStdString();
    QDir(lReports).removeRecursively();
  }
}

TEST_F(ScanFileWriter, ACancelledExportLeavesNoNewFileAndTheFormerOne)
{
  TFixtureTree lTree;
  ASSERT_TRUE(lTree.Valid());
  const QString lNew = lTree.Scratch() + QStringLiteral("/new.xml");
  const QString lFormer = lTree.Scratch() + QStringLiteral("/former.xml.zip");
  ASSERT_TRUE(WriteBytes(lFormer, "former"));
  WriteScanFile(lTree.RootFolder(), lNew, Make<TCancelAfter>(2));
  WriteScanFile(lTree.RootFolder(), lFormer, Make<TCancelAfter>(2), QStringLiteral("xml.zip"));
  EXPECT_FALSE(QFileInfo::exists(lNew));
  EXPECT_EQ(ReadBytes(lFormer), QByteArray("former"));
  EXPECT_EQ(FolderEntries(lTree.Scratch()).join(QLatin1Char('|')).toStdString(),
            "former.xml.zip|" + QFileInfo(lTree.Path()).fileName().toStdString());
}

TEST_F(ScanFileWriter, ALimitedExportIsMarkedAsNoFullExport)
{
  TRecursionLevel lLevel = FullTree();
  EXPECT_TRUE(TCustomXMLExport::IsFullExport(lLevel));
  lLevel.Value = 2;
  EXPECT_FALSE(TCustomXMLExport::IsFullExport(lLevel));
  lLevel = FullTree();
  lLevel.IncludeExpandedOnly = true;
  EXPECT_FALSE(TCustomXMLExport::IsFullExport(lLevel));
  lLevel = FullTree();
  lLevel.HierarchicalObjectTypes = {htFolder};
  EXPECT_FALSE(TCustomXMLExport::IsFullExport(lLevel));
}

} // namespace
