// The scan-file writer with its pool: a tree of hostile names gives the same bytes with one
// thread and with several (with and without the files' own elements), and a failure while
// the nodes' text is made is reported as one thread reports it (the first failing node in
// the file's order) and leaves no file.
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "settings/Korvalin.Options.Columns.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/scanfiles/ScanFileTestSupport.h"
#include "tests/scanfiles/ScanFileWriterTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using ExportTest::ReadBytes;
using ExportTest::WriteBytes;
using namespace ScanFileWriterTest;

namespace {

class ScanFileWriterConcurrency : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterScanFileExporters();
    TQivGlobalContainer::Build();
  }

  // The default columns with owner statistics and at most pThreads threads.
  void Publish(int pThreads)
  {
    fPublished.Publish(Ref<IViewTypeColumns>(Make<TColumns>()), [pThreads](TModelSettings& pSettings) {
      pSettings.GroupUsers = true;
      pSettings.MaximumThreads = pThreads;
    });
  }

  ScanFileTest::TRegistrations fRegistrations;
  ExportTest::TPublishedExportSettings fPublished;
};

TExportSettings Settings(const Ref<IHierarchicalElement>& pRootFolder, bool pWithFiles)
{
  TExportSettings lSettings = ScanFileSettings(pRootFolder, nullptr);
  if (pWithFiles) {
    THierarchicalObjectTypes lTypes{htFolder, htFileCollection, htFile};
    lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, lTypes, nullptr);
  }
  return lSettings;
}

QByteArray Written(const Ref<IHierarchicalElement>& pRootFolder, const QString& pTarget, bool pWithFiles)
{
  const Ref<TCustomXMLExport> lExporter = Make<TCustomXMLExport>(pTarget);
  lExporter->PerformExport(Settings(pRootFolder, pWithFiles));
  lExporter->Dispose();
  return ReadBytes(pTarget);
}

// Fails for every "[Files]" node's statistics, each with its own path in the message.
class TFailingExport : public TCustomXMLExport
{
public:
  using TCustomXMLExport::TCustomXMLExport;

protected:
  TNodeSizeData GetNodeSizeData(const Ref<IHierarchicalElement>& pNode, bool pWithStatistics) override
  {
    if (pWithStatistics && pNode->GetHierarchicalObjectType() == htFileCollection)
      throw EInvalidOperation(QStringLiteral("no statistics for ") + pNode->GetFullPath());
    return TCustomXMLExport::GetNodeSizeData(pNode, pWithStatistics);
  }
};

// The message of the failure, empty when none was raised.
QString FailureOf(const Ref<IHierarchicalElement>& pRootFolder, const QString& pTarget)
{
  const Ref<TFailingExport> lExporter = Make<TFailingExport>(pTarget);
  QString lMessage;
  try {
    lExporter->PerformExport(Settings(pRootFolder, false));
  } catch (const EInvalidOperation& lError) {
    lMessage = lError.Message();
  }
  lExporter->Dispose();
  return lMessage;
}

} // namespace

TEST_F(ScanFileWriterConcurrency, SeveralThreadsWriteTheBytesOfOne)
{
  ScanTest::TTree lTree({QStringLiteral("--files"), QStringLiteral("3000"), QStringLiteral("--dirs"),
                         QStringLiteral("300"), QStringLiteral("--seed"), QStringLiteral("5"),
                         QStringLiteral("--hostile")});
  ASSERT_FIXTURE(lTree.Outcome());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lTree.Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  for (const bool lWithFiles : {false, true}) {
    SCOPED_TRACE(lWithFiles ? "with files" : "folders");
    Publish(1);
    const QByteArray lOne = Written(lRoot->GetRootFolder(), lTree.Scratch() + QStringLiteral("/one.xml"), lWithFiles);
    ASSERT_GT(lOne.size(), 3000);
    Publish(8);
    for (int lRun = 0; lRun < 3; ++lRun) {
      const QByteArray lSeveral =
          Written(lRoot->GetRootFolder(), lTree.Scratch() + QStringLiteral("/several.xml"), lWithFiles);
      ASSERT_EQ(lSeveral.size(), lOne.size());
      EXPECT_TRUE(lSeveral == lOne) << "run " << lRun;
    }
  }
}

TEST_F(ScanFileWriterConcurrency, AFailureWhileTheTextIsMadeIsReportedAsOnOneThread)
{
  ScanTest::TTree lTree({QStringLiteral("--files"), QStringLiteral("2000"), QStringLiteral("--dirs"),
                         QStringLiteral("200"), QStringLiteral("--seed"), QStringLiteral("9"),
                         QStringLiteral("--hostile")});
  ASSERT_FIXTURE(lTree.Outcome());
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lTree.Path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  const QString lReports = lTree.Scratch() + QStringLiteral("/reports");
  ASSERT_TRUE(QDir().mkpath(lReports));
  const QString lTarget = lReports + QStringLiteral("/scan.xml");
  ASSERT_TRUE(WriteBytes(lTarget, "former"));
  Publish(1);
  const QString lOne = FailureOf(lRoot->GetRootFolder(), lTarget);
  ASSERT_TRUE(lOne.startsWith(QStringLiteral("no statistics for "))) << lOne.toStdString();
  Publish(8);
  for (int lRun = 0; lRun < 5; ++lRun) {
    EXPECT_EQ(FailureOf(lRoot->GetRootFolder(), lTarget).toStdString(), lOne.toStdString()) << "run " << lRun;
    // The former file stays, and nothing else is left beside it.
    EXPECT_EQ(ReadBytes(lTarget), QByteArray("former"));
    EXPECT_EQ(FolderEntries(lReports).join(QLatin1Char('|')).toStdString(), "scan.xml");
  }
}
