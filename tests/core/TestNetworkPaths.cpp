// Network paths: local paths on SMB and NFS mounts to their share forms and back, over a
// mount table of the test's own, and the one-hour share cache on a clock of the test's own.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.PathUtils.Network.h"
#include "core/threading/Qiv.SysUtils.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Mounts: the root, SMB (cifs, smb3, a name with a blank), NFS (nfs, nfs4), a local ext4,
// an NFS share mounted inside an SMB one, a subfolder of a share bound elsewhere, a second
// mount stacked on one point, sshfs, and a mount point that only starts like a share's.
const QByteArray cMountInfo = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "30 20 0:40 / /mnt/share rw - cifs //srv/share rw\n"
                              "31 20 0:41 / /mnt/smb3 rw - smb3 //Srv2/Data rw\n"
                              "32 20 0:42 / /net/nfs rw - nfs nas.local:/export rw\n"
                              "33 20 0:43 / /net/nfs4 rw - nfs4 10.0.0.5:/vol/home rw\n"
                              "34 20 0:44 / /mnt/my\\040share rw - cifs //srv/my\\040share rw\n"
                              "35 30 0:45 / /mnt/share/inner rw - nfs4 inner.host:/deep rw\n"
                              "36 20 0:40 /sub /mnt/bound rw - cifs //srv/share rw\n"
                              "37 20 8:2 / /data rw - ext4 /dev/sdb1 rw\n"
                              "38 20 0:46 / /mnt/sshfs rw - fuse.sshfs user@host:/home rw\n"
                              "39 20 0:47 / /mnt/stack rw - cifs //old/gone rw\n"
                              "40 20 0:48 / /mnt/stack rw - cifs //new/top rw\n"
                              "41 20 0:49 / /net/root rw - nfs4 rootsrv:/ rw\n";

struct TManualClock
{
  std::atomic<uint64_t> Now{1000};
};

class NetworkPaths : public ::testing::Test
{
protected:
  void SetUp() override { Install(); }
  void TearDown() override { TPath::ReplaceLocalToUNCPathCache(fPrevious); }

  // A fresh process-wide cache over the test's mount table, shares and clock.
  void Install()
  {
    auto lTable = fTable;
    auto lShares = fShares;
    auto lClock = fClock;
    auto lShareCalls = fShareCalls;
    Ref<TPath::TLocalToUNCPathCache> lCache =
        TPath::TLocalToUNCPathCache::Create([lTable] { return ParseMountInfo(*lTable); },
                                            [lShares, lShareCalls] {
                                              ++*lShareCalls;
                                              if (lShares->isEmpty())
                                                throw EOSError(QStringLiteral("no share service"), 1722);
                                              return *lShares;
                                            },
                                            [lClock] { return lClock->Now.load(); });
    Ref<TPath::TLocalToUNCPathCache> lPrevious = TPath::ReplaceLocalToUNCPathCache(lCache);
    if (!fInstalled)
      fPrevious = lPrevious;
    fInstalled = true;
  }

  std::shared_ptr<QByteArray> fTable = std::make_shared<QByteArray>(cMountInfo);
  std::shared_ptr<QList<TLocalShare>> fShares = std::make_shared<QList<TLocalShare>>();
  std::shared_ptr<TManualClock> fClock = std::make_shared<TManualClock>();
  std::shared_ptr<std::atomic<int>> fShareCalls = std::make_shared<std::atomic<int>>(0);
  Ref<TPath::TLocalToUNCPathCache> fPrevious;
  bool fInstalled = false;
};

struct TConversionCase
{
  const char* Local;
  const char* Unc; // nullptr: no share holds the path
};

// Both directions: every local path on a share gives its UNC form, and that form gives the
// local path back.
const TConversionCase cConversions[] = {
    {"/mnt/share/dir", "//srv/share/dir"},
    {"/mnt/share", "//srv/share"},
    {"/mnt/share/", "//srv/share/"},
    {"/mnt/share/a b/c.txt", "//srv/share/a b/c.txt"},
    {"/mnt/smb3/x/y", "//Srv2/Data/x/y"},
    {"/net/nfs/x", "nas.local:/export/x"},
    {"/net/nfs4", "10.0.0.5:/vol/home"},
    {"/mnt/my share/f", "//srv/my share/f"},
    {"/mnt/share/inner/z", "inner.host:/deep/z"}, // the deepest mount point wins
    {"/mnt/bound/q", "//srv/share/sub/q"},        // a bound subfolder
    {"/mnt/stack/f", "//new/top/f"},              // the mount on top
    {"/net/root/etc/x", "rootsrv:/etc/x"},        // an export root
    {"/net/root", "rootsrv:/"},
    {"/mnt/shared/x", nullptr}, // starts like /mnt/share, is no part of it
    {"/data/x", nullptr},
    {"/", nullptr},
    {"/mnt/sshfs/x", nullptr}, // sshfs is an SSH target, not a share
    {"/Mnt/share/x", nullptr}, // local paths are exact
    {"/mnt/SHARE/x", nullptr},
};

TEST_F(NetworkPaths, ToUNCAndToLocalConvertBothWays)
{
  for (const TConversionCase& lCase : cConversions) {
    SCOPED_TRACE(lCase.Local);
    const QString lLocal = QString::fromUtf8(lCase.Local);
    if (!lCase.Unc) {
      EXPECT_EQ(TPath::ToUNC(lLocal), lLocal);
      EXPECT_EQ(TPath::ToUNC(lLocal, true), QString());
      EXPECT_EQ(TPath::MappedDriveToUNC(lLocal, false, false), QString());
      EXPECT_EQ(TPath::MappedDriveToUNC(lLocal, true, true), lLocal);
      continue;
    }
    const QString lUnc = QString::fromUtf8(lCase.Unc);
    EXPECT_EQ(TPath::ToUNC(lLocal, true), lUnc);
    EXPECT_EQ(TPath::MappedDriveToUNC(lLocal, false, false), lUnc);
    EXPECT_EQ(TPath::ToUNCCanonic(lLocal, QString()), lUnc);
    // "/mnt/bound" holds a subfolder of //srv/share, which is also mounted at /mnt/share:
    // the deeper share root answers, so it comes back to /mnt/bound.
    EXPECT_EQ(TPath::ToLocal(lUnc, true), lLocal);
  }
}

struct TToLocalCase
{
  const char* Unc;
  const char* Local; // nullptr: fails
};

TEST_F(NetworkPaths, ToLocalMatchesSharesByTheirRules)
{
  const TToLocalCase cCases[] = {
      {"//SRV/Share/dir", "/mnt/share/dir"},                  // SMB ignores case
      {"\\\\srv\\share\\dir\\f.txt", "/mnt/share/dir/f.txt"}, // the "\\" form of SMB
      {"\\\\srv\\share\\", "/mnt/share/"},
      {"NAS.Local:/export/x", "/net/nfs/x"},               // NFS hosts ignore case
      {"nas.local:/EXPORT/x", nullptr},                    // NFS paths do not
      {"//srv/other/x", nullptr},                          // not mounted
      {"//srv/sharex/y", nullptr},                         // only starts like a mounted share
      {"//old/gone/x", nullptr},                           // covered by the mount on top
      {"//localhost/c$/dir", nullptr},                     // no administrative shares
      {"//srv/share/@GMT-2024.01.01-10.00.00/x", nullptr}, // shadow copies stay
      {"/mnt/share/x", nullptr},                           // already local
      {"user@host:/home/x", nullptr},
      {"http://srv/share/x", nullptr},
  };
  for (const TToLocalCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Unc);
    const QString lUnc = QString::fromUtf8(lCase.Unc);
    if (lCase.Local) {
      EXPECT_EQ(TPath::ToLocal(lUnc), QString::fromUtf8(lCase.Local));
    } else {
      EXPECT_EQ(TPath::ToLocal(lUnc), lUnc);
      EXPECT_EQ(TPath::ToLocal(lUnc, true, true), QString());
    }
  }
}

TEST_F(NetworkPaths, TextsThatNeedNoConversionStayAsTheyAre)
{
  for (const char* lText :
       {"", "//srv/share/x", "\\\\srv\\share\\x", "\\\\", "nas:/export", "ssh://host/x", "relative/dir"}) {
    SCOPED_TRACE(lText);
    EXPECT_EQ(TPath::ToUNC(QString::fromUtf8(lText), true), QString::fromUtf8(lText));
  }
  // A drive letter names no mapped drive here.
  EXPECT_EQ(TPath::ToUNC(QStringLiteral("X:\\dir")), QStringLiteral("X:\\dir"));
  EXPECT_EQ(TPath::ToUNC(QStringLiteral("X:\\dir"), true), QString());
  EXPECT_EQ(TPath::ToUNCCanonic(QStringLiteral("C:\\dir"), QString()), QString());
  EXPECT_EQ(TPath::ToUNCCanonic(QStringLiteral("/data/x"), QStringLiteral("host")), QString());
  EXPECT_EQ(TPath::ToUNCCanonic(QStringLiteral("https://srv/x"), QString()), QStringLiteral("https://srv/x"));
}

TEST_F(NetworkPaths, UNCToMappedDriveFindsTheMountPointOfAShareRoot)
{
  const TToLocalCase cCases[] = {
      {"//srv/share", "/mnt/share/"},     {"//SRV/SHARE/", "/mnt/share/"},
      {"nas.local:/export", "/net/nfs/"}, {"rootsrv:/", "/net/root/"},
      {"//srv/share/sub", "/mnt/bound/"}, {"//srv/share/dir", nullptr}, // below a share root
      {"//srv/other", nullptr},           {"/mnt/share", nullptr},
  };
  for (const TToLocalCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Unc);
    const QString lUnc = QString::fromUtf8(lCase.Unc);
    EXPECT_EQ(TPath::UNCToMappedDrive(lUnc, true), lCase.Local ? QString::fromUtf8(lCase.Local) : QString());
    if (!lCase.Local) {
      EXPECT_EQ(TPath::UNCToMappedDrive(lUnc, false), lUnc);
    }
  }
}

TEST_F(NetworkPaths, ServerNamesComeFromTheShareOrThisComputer)
{
  const QString lThisHost = TSystem::GetComputerName(ComputerNameDnsHostname);
  EXPECT_EQ(TPath::GetServerName(QString()), QString());
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("//srv/share/x")), QStringLiteral("srv"));
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("\\\\Srv\\share")), QStringLiteral("Srv"));
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("nas.local:/export/x")), QStringLiteral("nas.local"));
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("/mnt/smb3/x")), QStringLiteral("Srv2"));
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("/net/nfs4/x")), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(TPath::GetServerName(QStringLiteral("/data/x")), lThisHost);

  EXPECT_TRUE(TPath::ServerEquals(QStringLiteral("/mnt/share/a"), QStringLiteral("\\\\SRV\\other")));
  EXPECT_TRUE(TPath::ServerEquals(QStringLiteral("/mnt/bound"), QStringLiteral("/mnt/my share/f")));
  EXPECT_FALSE(TPath::ServerEquals(QStringLiteral("/mnt/share/a"), QStringLiteral("/mnt/smb3/a")));
  EXPECT_FALSE(TPath::ServerEquals(QStringLiteral("/mnt/share/a"), QStringLiteral("/net/nfs/a")));
}

TEST_F(NetworkPaths, SharesOfThisComputerMapToTheirFolders)
{
  *fShares = {{QStringLiteral("/srv/data"), QStringLiteral("//thishost/data")},
              {QStringLiteral("/srv/Pub/"), QStringLiteral("\\\\thishost\\pub")}};
  Install();
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//thishost/data/f.txt")), QStringLiteral("/srv/data/f.txt"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//THISHOST/DATA")), QStringLiteral("/srv/data"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("\\\\thishost\\pub\\x")), QStringLiteral("/srv/Pub/x"));
  EXPECT_EQ(TPath::NetShareToLocalPath(QStringLiteral("//thishost/data/")), QStringLiteral("/srv/data"));
  EXPECT_EQ(TPath::NetShareToLocalPath(QStringLiteral("//thishost/none")), QString());
  EXPECT_EQ(TPath::NetShareToLocalPath(QStringLiteral("//thishost/data/sub")), QString());
}

TEST_F(NetworkPaths, AFailingShareListEndsTheFillingQuietly)
{
  // fShares is empty: the source raises EOSError on every call.
  EXPECT_GE(fShareCalls->load(), 1);
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//srv/share/x")), QStringLiteral("/mnt/share/x"));
  EXPECT_EQ(TPath::NetShareToLocalPath(QStringLiteral("//thishost/data")), QString());
}

// A share mounted anew on the same mount point: the cache keeps the first answer for one
// hour (3,600,000 ms) unless a refresh is asked for.
TEST_F(NetworkPaths, TheCacheAnswersTheSameForOneHour)
{
  const QString lPath = QStringLiteral("/mnt/share/dir");
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//srv/share/dir"));
  fTable->replace("cifs //srv/share", "cifs //other/vol");
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//srv/share/dir"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//srv/share/dir")), lPath);
  fClock->Now += TPath::TLocalToUNCPathCache::cDefaultTimeToLive - 1;
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//srv/share/dir"));
  fClock->Now += 1;
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//other/vol/dir"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//other/vol/dir")), lPath);
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//srv/share/dir"), true), QString());
}

// The first lookup after the hour meets expired entries: it refills the cache and still
// finds the share (here the first key it reads is the very entry that answers).
TEST_F(NetworkPaths, WhenTheHourIsUpAMountedShareIsStillFound)
{
  fClock->Now += TPath::TLocalToUNCPathCache::cDefaultTimeToLive;
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//srv/share/sub/q")), QStringLiteral("/mnt/bound/q"));
  fClock->Now += TPath::TLocalToUNCPathCache::cDefaultTimeToLive;
  EXPECT_EQ(TPath::Equals(QStringLiteral("/mnt/bound"), QStringLiteral("//srv/share/sub"), false, true), true);
}

TEST_F(NetworkPaths, ARefreshReadsTheMountTableAtOnce)
{
  const QString lPath = QStringLiteral("/mnt/share/dir");
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//srv/share/dir"));
  fTable->replace("cifs //srv/share", "cifs //other/vol");
  EXPECT_EQ(TPath::ToUNC(lPath, false, true), QStringLiteral("//other/vol/dir"));
  EXPECT_EQ(TPath::ToUNC(lPath), QStringLiteral("//other/vol/dir"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//other/vol/dir")), lPath);
}

// A share mounted after the cache was filled is found by ToUNC (the mount point is new);
// once ToUNC has seen it, ToLocal knows it too; an unmounted share is forgotten at the
// next filling.
TEST_F(NetworkPaths, MountsAfterTheFillingAreFoundOnDemand)
{
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//late/share/x"), true), QString());
  fTable->append("50 20 0:60 / /mnt/late rw - smb3 //late/share rw\n");
  EXPECT_EQ(TPath::ToUNC(QStringLiteral("/mnt/late/x")), QStringLiteral("//late/share/x"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//late/share/x")), QStringLiteral("/mnt/late/x"));
  EXPECT_EQ(TPath::MappedDriveToUNC(QStringLiteral("/mnt/late"), false, false), QStringLiteral("//late/share"));

  fTable->replace("50 20 0:60 / /mnt/late rw - smb3 //late/share rw\n", "");
  EXPECT_EQ(TPath::MappedDriveToUNC(QStringLiteral("/mnt/late/x"), false, false), QString());
  EXPECT_EQ(TPath::ToUNC(QStringLiteral("/mnt/late/x"), true), QString()); // now on "/"
  fClock->Now += TPath::TLocalToUNCPathCache::cDefaultTimeToLive;
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//late/share/x"), true), QString());
  // That expiry refilled the cache and dropped the stale entries: no further refills.
  const int lShareCalls = fShareCalls->load();
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//srv/share/x")), QStringLiteral("/mnt/share/x"));
  EXPECT_EQ(TPath::ToLocal(QStringLiteral("//late/share/x"), true), QString());
  EXPECT_EQ(fShareCalls->load(), lShareCalls);
}

struct TSamePlaceCase
{
  const char* Path1;
  const char* Path2;
  bool Equal; // with pCheckAllPathConventions
};

TEST_F(NetworkPaths, ComparisonsRecogniseBothFormsOfOnePlace)
{
  const TSamePlaceCase cCases[] = {
      {"/mnt/share/dir", "//srv/share/dir", true},
      {"//SRV/share/dir/", "/mnt/share/dir", true},
      {"\\\\srv\\share\\dir", "//srv/share/dir", true},
      {"/net/nfs/x", "NAS.local:/export/x", true},
      {"/mnt/bound/q", "/mnt/share/sub/q", true}, // one folder through two mounts
      {"//srv/other/x", "//SRV/OTHER/x/", true},  // both forms of an unmounted share
      {"nas.local:/export/x", "nas.local:/Export/x", false},
      {"/mnt/share/dir", "//srv/share/dir2", false},
      {"/data/x", "/data/X", false},
      {"/data/x", "/data/x/", true},
  };
  for (const TSamePlaceCase& lCase : cCases) {
    SCOPED_TRACE(std::string(lCase.Path1) + " | " + lCase.Path2);
    const QString lPath1 = QString::fromUtf8(lCase.Path1);
    const QString lPath2 = QString::fromUtf8(lCase.Path2);
    EXPECT_EQ(TPath::Equals(lPath1, lPath2, false, true), lCase.Equal);
    EXPECT_EQ(TPath::Equals(lPath2, lPath1, false, true), lCase.Equal);
  }
  // Without the option the texts are compared as they are.
  EXPECT_FALSE(TPath::Equals(QStringLiteral("/mnt/share/dir"), QStringLiteral("//srv/share/dir")));
  EXPECT_TRUE(TPath::IsContainedIn({QStringLiteral("/x"), QStringLiteral("//srv/share")}, QStringLiteral("/mnt/share/"),
                                   false, true));
}

TEST_F(NetworkPaths, ContainmentSeesThroughTheShareForms)
{
  const QStringList lList{QStringLiteral("/data"), QStringLiteral("//SRV/share/dir")};
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, QStringLiteral("/mnt/share/dir")));
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, QStringLiteral("/mnt/share/dir/sub/f")));
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, QStringLiteral("//srv/SHARE/dir/x")));
  EXPECT_FALSE(TPath::ContainsRelatedPath(&lList, QStringLiteral("/mnt/share"))); // above, not below
  EXPECT_FALSE(TPath::ContainsRelatedPath(&lList, QStringLiteral("/mnt/share/dir2")));
  EXPECT_FALSE(TPath::ContainsRelatedPath(&lList, QStringLiteral("/mnt/smb3/dir")));

  EXPECT_TRUE(TPath::IsSubPathOf(QStringLiteral("//srv/share"), QStringLiteral("/mnt/share/x"), true));
  EXPECT_TRUE(TPath::IsSubPathOf(QStringLiteral("/net/nfs"), QStringLiteral("nas.local:/export/a/b"), true));
  EXPECT_FALSE(TPath::IsSubPathOf(QStringLiteral("//srv/share"), QStringLiteral("/mnt/share/x"), false));
  EXPECT_FALSE(TPath::IsSubPathOf(QStringLiteral("//srv/share/x"), QStringLiteral("/mnt/share"), true));
}

TEST(NetworkPathsCache, OneProcessWideCacheIsCreatedOnFirstUse)
{
  const Ref<TPath::TLocalToUNCPathCache> lSaved = TPath::ReplaceLocalToUNCPathCache(nullptr);
  const Ref<TPath::TLocalToUNCPathCache> lFirst = TPath::LocalToUNCPathCache();
  ASSERT_TRUE(lFirst);
  EXPECT_EQ(TPath::LocalToUNCPathCache().get(), lFirst.get());
  TPath::ReplaceLocalToUNCPathCache(lSaved);
}

} // namespace
