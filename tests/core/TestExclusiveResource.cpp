/*
 * Checks the table of reserved names in two ways: TryReserve and Release by hand, and TryAcquire,
 * whose resource object gives the name back when its last reference goes. Every test fetches the
 * same Instance(), so a name left reserved would still be taken when the test is repeated in the
 * same process; each test therefore ends with its names free.
 */
#include "core/threading/Qiv.ExclusiveResource.h"

#include <gtest/gtest.h>

namespace {

// Every test uses names of its own: the table is process-wide.
struct TReserveCase
{
  // Becomes part of the test's name, for which gtest takes only letters, digits and underscores.
  const char* Name;
  QString First;
  QString Second;
  bool SecondReserved;
};

class ExclusiveResourcesReserve : public testing::TestWithParam<TReserveCase>
{
};

TEST_P(ExclusiveResourcesReserve, AnswersByExactName)
{
  const TReserveCase& lCase = GetParam();
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  ASSERT_TRUE(lResources->TryReserve(lCase.First));
  EXPECT_EQ(lResources->TryReserve(lCase.Second), lCase.SecondReserved);
  lResources->Release(lCase.First);
  // A refused second reservation must not be released: in SameName the one release above has
  // already freed the name.
  if (lCase.SecondReserved)
    lResources->Release(lCase.Second);
  // Both free again.
  EXPECT_TRUE(lResources->TryReserve(lCase.First));
  lResources->Release(lCase.First);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExclusiveResourcesReserve,
    testing::Values(TReserveCase{"SameName", QStringLiteral("/r/a.xlsx"), QStringLiteral("/r/a.xlsx"), false},
                    TReserveCase{"OtherCase", QStringLiteral("/r/b.xlsx"), QStringLiteral("/r/B.xlsx"), true},
                    TReserveCase{"OtherName", QStringLiteral("Excel"), QStringLiteral("PDF"), true},
                    TReserveCase{"EmptyAlwaysFree", QString(), QString(), true}),
    [](const testing::TestParamInfo<TReserveCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(ExclusiveResources, ReleasingANameThatIsNotHeldChangesNothing)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  ASSERT_TRUE(lResources->TryReserve(QStringLiteral("held-1")));
  lResources->Release(QStringLiteral("never-held-1"));
  // Names differ by case, so releasing HELD-1 leaves held-1 reserved.
  lResources->Release(QStringLiteral("HELD-1"));
  EXPECT_FALSE(lResources->TryReserve(QStringLiteral("held-1")));
  lResources->Release(QStringLiteral("held-1"));
  EXPECT_TRUE(lResources->TryReserve(QStringLiteral("held-1")));
  lResources->Release(QStringLiteral("held-1"));
}

TEST(ExclusiveResources, AResourceHoldsItsNameUntilItsLastReferenceGoes)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  Ref<IExclusiveResource> lResource = lResources->TryAcquire(QStringLiteral("acquired-1"));
  ASSERT_TRUE(lResource);
  EXPECT_EQ(lResource->GetID(), QStringLiteral("acquired-1"));
  EXPECT_FALSE(lResources->TryAcquire(QStringLiteral("acquired-1")));
  Ref<IExclusiveResource> lCopy = lResource;
  // Dropping one of two references keeps the name taken; only the end of the copy frees it.
  lResource = nullptr;
  EXPECT_FALSE(lResources->TryAcquire(QStringLiteral("acquired-1")));
  lCopy = nullptr;
  EXPECT_TRUE(lResources->TryAcquire(QStringLiteral("acquired-1")));
}

TEST(ExclusiveResources, AnEmptyNameGivesAResourceThatReleasesNothing)
{
  const Ref<IExclusiveResources> lResources = TExclusiveResources::Instance();
  // The empty name excludes nobody: the second acquire succeeds while the first resource still
  // lives.
  Ref<IExclusiveResource> lFirst = lResources->TryAcquire(QString());
  Ref<IExclusiveResource> lSecond = lResources->TryAcquire(QString());
  EXPECT_TRUE(lFirst);
  EXPECT_TRUE(lSecond);
}

} // namespace
