// The quota columns of the users list over a quota reader of the test's own (what each user
// has, how often the system was asked) and a clock it moves: the texts of a file system
// without quotas, of unknown users, of missing rights, without a limit and with one; the
// five minutes an entry found is kept, and a change of file system dropping it.
#include "model/Qiv.Quota.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int64_t cMiB = 1024 * 1024;

class QuotaTexts : public ::testing::Test
{
protected:
  TQuota Quota()
  {
    return TQuota(
        [this](const QString& pPath, uid_t pUser, TUserDiskQuota& pQuota) {
          ++fReads;
          fPaths.append(pPath);
          if (fStatus != TQuotaStatus::Ok)
            return TQuotaAnswer{fStatus, 0};
          if (fDenied.contains(pUser))
            return TQuotaAnswer{TQuotaStatus::AccessDenied, EPERM};
          pQuota = fQuotas.value(pUser);
          return TQuotaAnswer{TQuotaStatus::Ok, 0};
        },
        [this] { return fNow; });
  }
  static uid_t IdOf(const char* pName)
  {
    const passwd* lEntry = ::getpwnam(pName);
    return lEntry ? lEntry->pw_uid : uid_t(-1);
  }

  QTemporaryDir fFolder;
  TQuotaStatus fStatus = TQuotaStatus::Ok;
  QMap<uid_t, TUserDiskQuota> fQuotas;
  QList<uid_t> fDenied;
  int fReads = 0;
  QStringList fPaths;
  uint64_t fNow = 1000;
  const TSizeFormat fFormat = TSizeFormat::Default();
};

TEST_F(QuotaTexts, EachCaseGivesItsText)
{
  ASSERT_NE(IdOf("root"), uid_t(-1));
  ASSERT_NE(IdOf("nobody"), uid_t(-1));
  fQuotas[IdOf("root")] = {512 * cMiB, 900 * cMiB, 1024 * cMiB, 3, 0, 0};
  fQuotas[IdOf("nobody")] = {5 * cMiB, 0, 0, 1, 0, 0};
  struct TCase
  {
    const char* User;
    TQuotaViewType View;
    QString Expected;
  };
  const TCase lCases[] = {
      {"root", qvUsageRelative, fFormat.Format(512 * cMiB) + S("  (50%)")},
      {"root", qvLimit, fFormat.Format(1024 * cMiB)},
      {"root", qvThreshold, fFormat.Format(900 * cMiB)},
      {"root", qvUsage, fFormat.Format(512 * cMiB)},
      {"root", qvRelative, S("50%")},
      {"nobody", qvLimit, S("unlimited")},
      {"nobody", qvThreshold, S("unlimited")},
      {"nobody", qvUsageRelative, fFormat.Format(5 * cMiB) + S("  (0%)")},
      {"no-such-user-korvalin", qvUsageRelative, S("unknown")},
  };
  TQuota lQuota = Quota();
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lQuota.CellText(S(lCase.User), fFolder.path(), lCase.View, fFormat), lCase.Expected) << lCase.User;
  // another user's entry the caller may not read
  fDenied = {IdOf("nobody")};
  TQuota lDenied = Quota();
  EXPECT_EQ(lDenied.CellText(S("nobody"), fFolder.path(), qvLimit, fFormat), S("access denied"));
  EXPECT_EQ(lDenied.CellText(S("root"), fFolder.path(), qvRelative, fFormat), S("50%"));
}

TEST_F(QuotaTexts, AFileSystemWithoutQuotasIsNotAvailableForEveryUser)
{
  for (const TQuotaStatus lStatus : {TQuotaStatus::NotSupported, TQuotaStatus::Failed}) {
    fStatus = lStatus;
    TQuota lQuota = Quota();
    for (const char* lUser : {"root", "nobody", "no-such-user-korvalin"})
      for (const TQuotaViewType lView : {qvUsageRelative, qvLimit})
        EXPECT_EQ(lQuota.CellText(S(lUser), fFolder.path(), lView, fFormat), S("not available")) << lUser;
  }
}

TEST_F(QuotaTexts, AnEntryIsKeptFiveMinutesAndAnotherFileSystemDropsIt)
{
  fQuotas[IdOf("root")] = {cMiB, 0, 4 * cMiB, 1, 0, 0};
  TQuota lQuota = Quota();
  const QString lText = lQuota.CellText(S("root"), fFolder.path(), qvUsageRelative, fFormat);
  EXPECT_EQ(lText, fFormat.Format(cMiB) + S("  (25%)"));
  const int lFirstReads = fReads; // the file system's check and the user's entry
  EXPECT_EQ(lFirstReads, 2);
  // other users between them, the same user again: no new question for root
  lQuota.CellText(S("nobody"), fFolder.path(), qvLimit, fFormat);
  const int lWithNobody = fReads;
  fNow += TQuota::cCacheTimeToLive - 1;
  fQuotas[IdOf("root")].UsedBytes = 2 * cMiB;
  EXPECT_EQ(lQuota.CellText(S("root"), fFolder.path(), qvUsageRelative, fFormat), lText);
  EXPECT_EQ(fReads, lWithNobody);
  // five minutes later the system is asked again, for each user
  fNow += 2;
  lQuota.CellText(S("nobody"), fFolder.path(), qvLimit, fFormat);
  EXPECT_EQ(lQuota.CellText(S("root"), fFolder.path(), qvUsageRelative, fFormat),
            fFormat.Format(2 * cMiB) + S("  (50%)"));
  EXPECT_EQ(fReads, lWithNobody + 2); // both entries had expired
  // another file system: its own check, and the user asked anew
  fPaths.clear();
  lQuota.CellText(S("root"), S("/proc"), qvUsageRelative, fFormat);
  EXPECT_EQ(fPaths, (QStringList{S("/proc"), S("/proc")}));
}

TEST_F(QuotaTexts, PercentagesRoundHalfToEven)
{
  EXPECT_EQ(TQuota::Percentage(0, 100), 0);
  EXPECT_EQ(TQuota::Percentage(5, 0), 0);
  EXPECT_EQ(TQuota::Percentage(1, 200), 0); // 0.5
  EXPECT_EQ(TQuota::Percentage(3, 200), 2); // 1.5
  EXPECT_EQ(TQuota::Percentage(150, 100), 150);
}

// The real reader on the test's own folder: a file system without quotas on this machine
// answers "not available", one with them a size; never an empty cell.
TEST(Quota, TheSystemsAnswerForTheTestFolderIsAText)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TUserDiskQuota lProbe;
  const TQuotaStatus lStatus = ReadUserDiskQuota(lFolder.path(), ::geteuid(), lProbe).Status;
  const QString lText = TQuota::GetUserQuota(S("root"), lFolder.path(), qvUsageRelative, TSizeFormat::Default());
  if (lStatus == TQuotaStatus::NotSupported)
    EXPECT_EQ(lText, S("not available"));
  else
    EXPECT_TRUE(lText.contains(S("%)"))) << lText.toStdString();
}

} // namespace
