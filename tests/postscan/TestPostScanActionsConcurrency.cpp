#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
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
#include <mutex>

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

// The dialogs of the run, recorded.
class TRecordingDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    const std::lock_guard<std::mutex> lGuard(fLock);
    fErrors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  QStringList Errors() const
  {
    const std::lock_guard<std::mutex> lGuard(fLock);
    return fErrors;
  }

private:
  mutable std::mutex fLock;
  QStringList fErrors;
};

// A mail whose attachment is never written does not wait for ever: when its time is up it
// fails with the attachment named, an unattended run ends with a failure code, and the
// attachments stay for a later mail.
TEST_F(PostScanExportsConcurrency, AMailWhoseAttachmentIsNotWrittenInTimeFails)
{
  TQivGlobalContainer::RegisterType<IExportMaster, TLineExporter>(QStringLiteral("EMAILHTML"))
      .DelegateTo([](const QVariantList& pArguments) {
        return Ref<IInterface>(Make<TLineExporter>(pArguments.value(0).toString()));
      });
  TQivGlobalContainer::Build();
  TRunMode::SetUnattended(true);
  TRunMode::SetExitCode(0);
  const auto lHost = Make<TRecordingDialogHost>();
  TDialog::SetHost(lHost);
  const std::chrono::milliseconds lFormerTimeout = TEmailPostScanAction::AttachmentsTimeout();
  TEmailPostScanAction::SetAttachmentsTimeout(std::chrono::milliseconds(300));
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lWorkbook = lFolder.filePath(QStringLiteral("never written.xlsx"));
  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  lReferences->AddReference(lWorkbook + QStringLiteral("%AFTERWRITE%")); // a writer that never ends
  const Ref<IParentAction> lHandler = TQivGlobalContainer::Resolve<IParentAction>();
  lHandler->SetAttachments({lWorkbook});
  const Ref<TEmailPostScanAction> lMail =
      Make<TEmailPostScanAction>(QStringLiteral("b@example.test"), nullptr, QList<QUuid>{}, QStringLiteral("s"));
  lMail->AddResourceReferences();
  lReferences->EndRegistration();

  lMail->Execute(nullptr, true, false);

  EXPECT_EQ(gExports.load(), 1); // the body was written
  EXPECT_EQ(lReferences->GetReferenceCount(lMail->GetFileName() + QStringLiteral("%AFTERWRITE%")), 0);
  const QStringList lErrors = lHost->Errors();
  ASSERT_EQ(lErrors.size(), 1) << lErrors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lErrors[0].contains(QStringLiteral("b@example.test was not sent")) &&
              lErrors[0].contains(QStringLiteral("never written.xlsx")))
      << lErrors[0].toStdString();
  EXPECT_EQ(TRunMode::ExitCode(), 1);
  EXPECT_EQ(lHandler->Attachments(), QStringList{lWorkbook});

  lReferences->ReleaseReference(lWorkbook + QStringLiteral("%AFTERWRITE%"));
  lHandler->SetAttachments({});
  TEmailPostScanAction::SetAttachmentsTimeout(lFormerTimeout);
  TDialog::SetHost(nullptr);
}

} // namespace
