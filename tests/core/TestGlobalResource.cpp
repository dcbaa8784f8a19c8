#include "core/threading/Qiv.GlobalResource.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

enum TStep { stAdd, stRelease, stEnd };

struct TOperation
{
  TStep Step;
  QString Name;
};

TEST(GlobalResourceReferences, CountsPerNameAfterRegistration)
{
  const QString lReport = QStringLiteral("report.csv");
  const QString lReportUpper = QStringLiteral("Report.csv");
  const QString lAfterWrite = QStringLiteral("report.csv%AFTERWRITE%");
  struct TCase
  {
    const char* Title;
    std::vector<TOperation> Operations;
    std::vector<std::pair<QString, int32_t>> Expected;
  };
  const TCase lCases[] = {
      {"a name never added counts 0", {{stEnd, {}}}, {{lReport, 0}}},
      {"one release of two adds leaves 1",
       {{stAdd, lReport}, {stAdd, lReport}, {stEnd, {}}, {stRelease, lReport}},
       {{lReport, 1}}},
      {"counts may become negative",
       {{stAdd, lReport},
        {stAdd, lReport},
        {stEnd, {}},
        {stRelease, lReport},
        {stRelease, lReport},
        {stRelease, lReport}},
       {{lReport, -1}}},
      {"names differing in case count apart",
       {{stAdd, lReport}, {stAdd, lReportUpper}, {stAdd, lReportUpper}, {stEnd, {}}},
       {{lReport, 1}, {lReportUpper, 2}}},
      {"the name after writing is a name of its own",
       {{stAdd, lReport}, {stAdd, lAfterWrite}, {stEnd, {}}, {stRelease, lReport}},
       {{lReport, 0}, {lAfterWrite, 1}}},
      {"a release without registration goes on at once", {{stRelease, lReport}}, {{lReport, -1}, {lReportUpper, 0}}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Title);
    const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
    for (const TOperation& lOperation : lCase.Operations) {
      switch (lOperation.Step) {
      case stAdd: lReferences->AddReference(lOperation.Name); break;
      case stRelease: lReferences->ReleaseReference(lOperation.Name); break;
      case stEnd: lReferences->EndRegistration(); break;
      }
    }
    for (const auto& [lName, lCount] : lCase.Expected)
      EXPECT_EQ(lReferences->GetReferenceCount(lName), lCount) << lName.toStdString();
  }
}

// The main thread's wait keeps the queue of main-thread procedures moving, so the end of
// registration can come from a procedure queued there; the waiting call returns only after
// it ran.
TEST(GlobalResourceReferences, TheMainThreadWaitsForTheEndOfRegistrationWhileHandlingItsQueue)
{
  struct TCase
  {
    const char* Title;
    bool Release;
    int32_t Expected; // the count after the call
  };
  const TCase lCases[] = {{"GetReferenceCount", false, 2}, {"ReleaseReference", true, 1}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Title);
    const QString lName = QStringLiteral("attachment.pdf");
    const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
    lReferences->AddReference(lName);
    const auto lEnded = std::make_shared<bool>(false);
    QueueOnMainThread([lReferences, lEnded, lName] {
      // Still registering: a writer registered now is counted by the waiting call.
      lReferences->AddReference(lName);
      *lEnded = true;
      lReferences->EndRegistration();
    });
    int32_t lCount = 0;
    if (lCase.Release) {
      lReferences->ReleaseReference(lName);
      EXPECT_TRUE(*lEnded);
      lCount = lReferences->GetReferenceCount(lName);
    } else {
      lCount = lReferences->GetReferenceCount(lName);
      EXPECT_TRUE(*lEnded);
    }
    EXPECT_EQ(lCount, lCase.Expected);
  }
}

TEST(GlobalResourceReferences, WithoutRegistrationNothingWaits)
{
  const Ref<IGlobalResourceReferences> lReferences = Make<TGlobalResourceReferences>();
  const auto lRan = std::make_shared<bool>(false);
  QueueOnMainThread([lRan] { *lRan = true; });
  // Nothing registered: the calls go on at once, without a turn of the main thread's queue.
  EXPECT_EQ(lReferences->GetReferenceCount(QStringLiteral("x")), 0);
  lReferences->ReleaseReference(QStringLiteral("x"));
  EXPECT_FALSE(*lRan);
  // After the end a new AddReference opens registration again.
  lReferences->AddReference(QStringLiteral("x"));
  QueueOnMainThread([lReferences] { lReferences->EndRegistration(); });
  EXPECT_EQ(lReferences->GetReferenceCount(QStringLiteral("x")), 0);
  EXPECT_TRUE(*lRan);
  ProcessMainThreadQueue();
}

TEST(GlobalResourceReferences, OneTableServesTheProcess)
{
  const Ref<IGlobalResourceReferences> lFirst = TGlobalResourceReferences::Instance();
  ASSERT_TRUE(lFirst);
  EXPECT_EQ(TGlobalResourceReferences::Instance().get(), lFirst.get());
  // What one user counts there, another sees.
  const QString lName = QStringLiteral("OneTableServesTheProcess.txt");
  lFirst->AddReference(lName);
  lFirst->EndRegistration();
  EXPECT_EQ(TGlobalResourceReferences::Instance()->GetReferenceCount(lName), 1);
  TGlobalResourceReferences::Instance()->ReleaseReference(lName);
  EXPECT_EQ(lFirst->GetReferenceCount(lName), 0);
  // A table of its own shares nothing with it.
  const Ref<IGlobalResourceReferences> lOwn = Make<TGlobalResourceReferences>();
  EXPECT_NE(lOwn.get(), lFirst.get());
  lOwn->AddReference(lName);
  lOwn->EndRegistration();
  EXPECT_EQ(lFirst->GetReferenceCount(lName), 0);
}

} // namespace
