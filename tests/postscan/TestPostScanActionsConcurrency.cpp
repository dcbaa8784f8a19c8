#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/threading/Qiv.GlobalResource.h"
#include "model/Qiv.ModelSettings.h"
#include "postscan/Qiv.PostScanActions.h"
#include "tests/model/HierarchicalTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The exporter under "IExportMaster" + "csv": writes one line into its file, or fails with
// an OS error when its file name says so; counts what it is asked to do.
std::atomic<int> gExports{0};
std::atomic<int> gDisposes{0};
std::atomic<bool> gOnWorker{false};

class TLineExporter : public TInterfacedObject, public virtual IExportMaster
{
public:
  explicit TLineExporter(QString pFileName = {})
      : fFileName(std::move(pFileName))
  {
  }
  void PerformExport(const TExportSettings&) override
  {
    gOnWorker.store(!IsMainThread());
    gExports.fetch_add(1);
    if (fFileName.contains(QStringLiteral("fail")))
      throw EOSError(QStringLiteral("The disk is full."), 112);
    QFile lFile(fFileName);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("row\r\n");
  }
  void Dispose() override { gDisposes.fetch_add(1); }

private:
  const QString fFileName;
};

class PostScanExportsConcurrency : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gExports = 0;
    gDisposes = 0;
    fUnattended = TRunMode::Unattended();
    fExitCode = TRunMode::ExitCode();
    TQivGlobalContainer::Finalize();
    RegisterPostScanActions();
    TQivGlobalContainer::RegisterType<IExportMaster, TLineExporter>(QStringLiteral("csv"))
        .DelegateTo([](const QVariantList& pArguments) {
          return Ref<IInterface>(Make<TLineExporter>(pArguments.value(0).toString()));
        });
    TQivGlobalContainer::Build();
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->NOGUI = false;
    lSettings->CloseAfterExport = false;
    TModelSettings::SetCurrent(lSettings);
    TGlobalResourceReferences::Instance()->EndRegistration();
  }
  void TearDown() override
  {
    TModelSettings::SetCurrent(nullptr);
    TRunMode::SetUnattended(fUnattended);
    TRunMode::SetExitCode(fExitCode);
    TQivGlobalContainer::Finalize();
  }

  // Runs one export action to pFileName through the handler and waits until its writer and
  // "%AFTERWRITE%" references are back to where they were.
  void RunExport(const QString& pFileName)
  {
    const Ref<TFileExportPostScanAction> lExport =
        Make<TFileExportPostScanAction>(cmCSV, pFileName, nullptr, QList<QUuid>{}, QString());
    const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
    lExport->AddResourceReferences();
    lReferences->EndRegistration();
    const Ref<IParentAction> lHandler = TQivGlobalContainer::Resolve<IParentAction>();
    lHandler->SetPostScanActions({lExport});
    lHandler->PerformPostProcessActions(Make<TTestRoot>(QStringLiteral("/data")), nullptr);
    ASSERT_TRUE(WaitUntil([&] {
      return lReferences->GetReferenceCount(pFileName + QStringLiteral("%AFTERWRITE%")) == 0 && gDisposes.load() > 0;
    }));
    // The item may still be leaving the pool.
    ASSERT_TRUE(WaitUntil([] { return !TWorkerPool::GlobalInstance()->ContainsWorkItem<INonInterruptable>(); }));
    EXPECT_EQ(lReferences->GetReferenceCount(pFileName), 0);
  }

  bool fUnattended = false;
  int fExitCode = 0;
};

TEST_F(PostScanExportsConcurrency, AFileExportRunsOnTheQueueAndGivesItsReferencesBack)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("report.csv"));
  RunExport(lFile);
  EXPECT_EQ(gExports.load(), 1);
  EXPECT_EQ(gDisposes.load(), 1);
  EXPECT_TRUE(gOnWorker.load());
  EXPECT_TRUE(QFile::exists(lFile));
}

TEST_F(PostScanExportsConcurrency, AFailedExportOfAnUnattendedRunEndsWithItsCode)
{
  TRunMode::SetUnattended(true);
  TRunMode::SetExitCode(0);
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("fail.csv"));
  RunExport(lFile);
  EXPECT_EQ(gExports.load(), 1);
  // The exporter is still closed, and the references given back (RunExport waits for it).
  EXPECT_EQ(gDisposes.load(), 1);
  EXPECT_EQ(TRunMode::ExitCode(), 112);
  EXPECT_FALSE(QFile::exists(lFile));
}

} // namespace
