// The factory's dispatch of an address: the working path each class is asked with, the
// registry order, wildcard parts, and the errors (with credentials masked in them). The
// fake classes live in registries of the tests, never in the program's one.
#include "core/base/Qiv.StringUtils.h"
#include "enumerators/Qiv.Enumerators.Nested.h"
#include "tests/enumerators/EnumeratorTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// What the fake classes saw, per test.
struct TDispatchLog
{
  QStringList Asked; // "<class>:<working path>"
  QString AcceptPrefix;
};
TDispatchLog gLog;

template <int N>
struct TRecordingClass
{
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
  {
    gLog.Asked.append(QString::number(N) + QLatin1Char(':') + pPath);
    if (N == 0)
      pPath = pPath.trimmed(); // a rewrite the classes after it see
    if (N == 0 || gLog.AcceptPrefix.isEmpty() || !pPath.startsWith(gLog.AcceptPrefix))
      return nullptr;
    return Make<TFakeEnumerator>(
        pPath, QList<TFakeItem>{FakeFile(QStringLiteral("a.tmp")), FakeFile(QStringLiteral("b.txt"))}, pOptions);
  }
};

class EnumeratorFactoryDispatch : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gLog = {};
    gLog.AcceptPrefix = QStringLiteral("/");
    fRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRecordingClass<1>>(), false);
    fRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRecordingClass<2>>(), false);
    fRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRecordingClass<0>>(), true);
  }

  Ref<IHierarchicalEnumerator> Create(const QString& pPath, bool pHandleWildcards = true)
  {
    return fRegistry.CreateForPath(pPath, THierarchicalEnumeratorOptions::Create({heoNoCaching}), pHandleWildcards);
  }

  THierarchicalEnumeratorRegistry fRegistry;
};

TEST_F(EnumeratorFactoryDispatch, TheFirstClassThatAnswersWinsAndSeesEarlierRewrites)
{
  const Ref<IHierarchicalEnumerator> lEnumerator = Create(QStringLiteral(" /data "));
  const QStringList lExpected = {QStringLiteral("0: /data "), QStringLiteral("1:/data")};
  EXPECT_EQ(gLog.Asked, lExpected);
  auto* lFake = dynamic_cast<TFakeEnumerator*>(lEnumerator.get());
  ASSERT_NE(lFake, nullptr);
  EXPECT_EQ(lFake->GetEnumeratedPath(), QStringLiteral("/data"));
  EXPECT_EQ(lFake->GetFlags(), THierarchicalEnumeratorFlags{heoNoCaching});
}

TEST_F(EnumeratorFactoryDispatch, AnEmptyPathIsRejected)
{
  try {
    Create(QString());
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("pPath"))) << qPrintable(lError.Message());
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("Path may not be empty"))) << qPrintable(lError.Message());
  }
  EXPECT_TRUE(gLog.Asked.isEmpty());
}

TEST_F(EnumeratorFactoryDispatch, WorkingPathsOfAddresses)
{
  gLog.AcceptPrefix.clear(); // nobody answers: only the working paths are of interest
  struct TCase
  {
    const char* Path;
    const char* WorkingPath;
  };
  const TCase cCases[] = {
      // Class-C ranges and single addresses are handed on unchanged.
      {"192.168.1.*", "192.168.1.*"},
      {"\\\\192.168.1.1?\\", "\\\\192.168.1.1?\\"},
      {"10.0.0.2", "10.0.0.2"},
      {"192.168.1.*\n", "192.168.1.*\n"}, // "$" of the address pattern takes a final line break
      // Other paths lose their wildcard part.
      {"/data/*.tmp", "/data/"},
      {"/data/*", "/data/"},
      {"/data/sub", "/data/sub"},
      {"C:\\Data\\*.tmp", "C:\\Data\\"},
  };
  for (const TCase& lCase : cCases) {
    gLog.Asked.clear();
    EXPECT_THROW(Create(QString::fromUtf8(lCase.Path)), ENotSupportedException) << lCase.Path;
    ASSERT_FALSE(gLog.Asked.isEmpty());
    EXPECT_EQ(gLog.Asked.first(), QStringLiteral("0:") + QString::fromUtf8(lCase.WorkingPath)) << lCase.Path;
  }
}

QStringList Names(const Ref<IHierarchicalEnumerator>& pEnumerator)
{
  QStringList lNames;
  while (pEnumerator->Next())
    lNames.append(pEnumerator->GetObjectName());
  return lNames;
}

TEST_F(EnumeratorFactoryDispatch, AWildcardPartFiltersTheItemsUnlessItIsAStarAlone)
{
  struct TCase
  {
    const char* Path;
    bool HandleWildcards;
    bool Filtered;
    QStringList Names;
  };
  const TCase cCases[] = {
      {"/data/*.tmp", true, true, {QStringLiteral("a.tmp")}},
      {"/data/?.txt", true, true, {QStringLiteral("b.txt")}},
      {"/data/*", true, false, {QStringLiteral("a.tmp"), QStringLiteral("b.txt")}},
      {"/data/*.tmp", false, false, {QStringLiteral("a.tmp"), QStringLiteral("b.txt")}},
      {"/data", true, false, {QStringLiteral("a.tmp"), QStringLiteral("b.txt")}},
  };
  for (const TCase& lCase : cCases) {
    const Ref<IHierarchicalEnumerator> lEnumerator = Create(QString::fromUtf8(lCase.Path), lCase.HandleWildcards);
    EXPECT_EQ(dynamic_cast<TFileFilterEnumerator*>(lEnumerator.get()) != nullptr, lCase.Filtered) << lCase.Path;
    EXPECT_EQ(dynamic_cast<TFakeEnumerator*>(lEnumerator.get()) != nullptr, !lCase.Filtered) << lCase.Path;
    EXPECT_EQ(Names(lEnumerator), lCase.Names) << lCase.Path;
  }
}

TEST_F(EnumeratorFactoryDispatch, AddressesAreSplitAsAddresses)
{
  gLog.AcceptPrefix = QStringLiteral("ssh://");
  const Ref<IHierarchicalEnumerator> lEnumerator = Create(QStringLiteral("ssh://bob@host:2222/dir/*.tmp"));
  EXPECT_EQ(gLog.Asked.first(), QStringLiteral("0:ssh://bob@host:2222/dir/"));
  EXPECT_NE(dynamic_cast<TFileFilterEnumerator*>(lEnumerator.get()), nullptr);
  EXPECT_EQ(Names(lEnumerator), QStringList{QStringLiteral("a.tmp")});

  // Google Drive addresses are handed on whole.
  gLog.Asked.clear();
  EXPECT_THROW(Create(QStringLiteral("https://drive.google.com/drive/*.tmp")), ENotSupportedException);
  ASSERT_FALSE(gLog.Asked.isEmpty());
  EXPECT_EQ(gLog.Asked.first(), QStringLiteral("0:https://drive.google.com/drive/*.tmp"));
}

TEST_F(EnumeratorFactoryDispatch, AnAddressThatDoesNotParseIsNotSupported)
{
  try {
    Create(QStringLiteral("ssh://bob:secret%FF@host/x/*.tmp"));
    ADD_FAILURE() << "no exception";
  } catch (const ENotSupportedException& lError) {
    EXPECT_FALSE(lError.Message().isEmpty());
    EXPECT_FALSE(lError.Message().contains(QStringLiteral("secret"))) << qPrintable(lError.Message());
  }
  EXPECT_TRUE(gLog.Asked.isEmpty());
}

TEST(EnumeratorBasePrefixes, PrefixOfAWebAddress)
{
  struct TCase
  {
    const char* Address;
    const char* Prefix;
  };
  const TCase cCases[] = {
      {"ssh://host/dir", "ssh"},
      {"https://acct.BLOB.core.windows.net/c", "azureblob:"},
      {"https://corp.SharePoint.com/sites/x", "sharepoint:"},
      {"https://Drive.Google.com/drive/my", "gdrive:"},
      {"http://nas:8080/dav", "webdav:"},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TBaseHierarchicalEnumerator::GetPrefixFromUrl(TURL::Create(QString::fromUtf8(lCase.Address))),
              QString::fromUtf8(lCase.Prefix))
        << lCase.Address;
}

TEST_F(EnumeratorFactoryDispatch, AnUnsupportedPathIsNamedWithItsCredentialsMasked)
{
  gLog.AcceptPrefix.clear();
  struct TCase
  {
    const char* Path;
    const char* Shown;
  };
  const TCase cCases[] = {
      {"/nowhere", "/nowhere"},
      {"ftp://bob:hunter22@nas/share", "ftp://bob:*****@nas/share"},
      // Text that does not parse as an address loses what stands between "//" and "@".
      {"//bob:hunter22@nas/share", "//bob:*****@nas/share"},
      {"we bdav://bob:hunter22@nas/x", "we bdav://bob:*****@nas/x"},
      {"ssh://bob@nas/x", "ssh://bob@nas/x"},
  };
  for (const TCase& lCase : cCases) {
    try {
      Create(QString::fromUtf8(lCase.Path));
      ADD_FAILURE() << "no exception for " << lCase.Path;
    } catch (const ENotSupportedException& lError) {
      EXPECT_EQ(lError.Message(), QStringLiteral("This path type is not supported: ") + QString::fromUtf8(lCase.Shown));
      EXPECT_FALSE(lError.Message().contains(QStringLiteral("hunter22")));
    }
  }
}

} // namespace
