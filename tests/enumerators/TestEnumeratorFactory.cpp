// The enumerator class registry: the order in which registrations put the classes, the
// list of known protocols, and the texts of classes that lack a class-level operation.
#include "enumerators/Qiv.Enumerators.Base.h"

#include <gtest/gtest.h>

namespace {

// The program's enumerator classes as the registry sees them: a name and a prefix.
struct TRegisteredClass
{
  const char* Name;
  const char* Prefix;
};

const TRegisteredClass cClasses[] = {
    {"TNTApiEnumerator", "file:"},
    {"TShellEnumerator", "shell"},
    {"TFileSystemEnumerator", "file:"},
    {"TDriveEnumerator", "file:"},
    {"TWebDavEnumerator", "webdav:"},
    {"TIpV4ClassCNetEnumerator", "file:"},
    {"TNetworkComputerEnumerator", "file:"},
    {"TShareEnumerator", "file:"},
    {"TVirtualDiskEnumerator", "vdisk:"},
    {"TWPDEnumerator", "mtp"},
    {"TMixedFileSystemEnumerator", "file:"},
    {"TRDOStoreEnumerator", "outlook:"},
    {"TS3CompatibleFolderEnumerator", "s3c:"},
    {"TAmazonS3FolderEnumerator", "s3:"},
    {"TAzureBlobEnumerator", "azureblob:"},
    {"TFileSystemEnumeratorUnix", "ssh:"},
    {"TSharepointEnumerator", "sharepoint:"},
    {"TZipEnumerator", "zip:"},
    {"TSQLiteEnumerator", "sqlite:"},
};
constexpr int cClassCount = int(std::size(cClasses));

template <int N>
struct TFakeEnumerator
{
  static QString ProtocolPrefix() { return QString::fromUtf8(cClasses[N].Prefix); }
};

template <int... N>
QList<THierarchicalEnumeratorClass> MakeClasses(std::integer_sequence<int, N...>)
{
  QList<THierarchicalEnumeratorClass> lResult;
  (lResult.append(
       THierarchicalEnumeratorClass(QString::fromUtf8(cClasses[N].Name), &TFakeEnumerator<N>::ProtocolPrefix, nullptr)),
   ...);
  return lResult;
}

// The registrations as the program runs them at start-up.
void RegisterAsTheProgramDoes(THierarchicalEnumeratorRegistry& pRegistry)
{
  const QList<THierarchicalEnumeratorClass> lClasses = MakeClasses(std::make_integer_sequence<int, cClassCount>());
  const bool cLow[] = {false, false, true,  true,  false, false, false, true,  false, false,
                       false, false, false, false, false, true,  false, false, false};
  static_assert(std::size(cLow) == std::size(cClasses));
  for (int i = 0; i < cClassCount; ++i)
    pRegistry.RegisterEnumerator(lClasses[i], !cLow[i]);
}

TEST(EnumeratorFactory, StartUpRegistrationsGiveTheFactoryOrder)
{
  THierarchicalEnumeratorRegistry lRegistry;
  RegisterAsTheProgramDoes(lRegistry);
  QStringList lNames;
  for (const THierarchicalEnumeratorClass& lClass : lRegistry.Classes())
    lNames.append(lClass.ClassName());
  const QStringList lExpected = {QStringLiteral("TSQLiteEnumerator"),
                                 QStringLiteral("TZipEnumerator"),
                                 QStringLiteral("TSharepointEnumerator"),
                                 QStringLiteral("TAzureBlobEnumerator"),
                                 QStringLiteral("TAmazonS3FolderEnumerator"),
                                 QStringLiteral("TS3CompatibleFolderEnumerator"),
                                 QStringLiteral("TRDOStoreEnumerator"),
                                 QStringLiteral("TMixedFileSystemEnumerator"),
                                 QStringLiteral("TWPDEnumerator"),
                                 QStringLiteral("TVirtualDiskEnumerator"),
                                 QStringLiteral("TNetworkComputerEnumerator"),
                                 QStringLiteral("TIpV4ClassCNetEnumerator"),
                                 QStringLiteral("TWebDavEnumerator"),
                                 QStringLiteral("TShellEnumerator"),
                                 QStringLiteral("TNTApiEnumerator"),
                                 QStringLiteral("TFileSystemEnumerator"),
                                 QStringLiteral("TDriveEnumerator"),
                                 QStringLiteral("TShareEnumerator"),
                                 QStringLiteral("TFileSystemEnumeratorUnix")};
  EXPECT_EQ(lNames, lExpected);
}

TEST(EnumeratorFactory, KnownProtocolsListEachPrefixOnceInRegistryOrder)
{
  THierarchicalEnumeratorRegistry lRegistry;
  RegisterAsTheProgramDoes(lRegistry);
  const QStringList lExpected = {QStringLiteral("sqlite:"),    QStringLiteral("zip:"),    QStringLiteral("sharepoint:"),
                                 QStringLiteral("azureblob:"), QStringLiteral("s3:"),     QStringLiteral("s3c:"),
                                 QStringLiteral("outlook:"),   QStringLiteral("file:"),   QStringLiteral("mtp"),
                                 QStringLiteral("vdisk:"),     QStringLiteral("webdav:"), QStringLiteral("shell"),
                                 QStringLiteral("ssh:")};
  EXPECT_EQ(lRegistry.GetKnownEnumeratorsProtocols(), lExpected);

  // The list form starts from an empty list.
  QStringList lProtocols = {QStringLiteral("stale:"), QStringLiteral("zip:")};
  lRegistry.GetKnownEnumeratorsProtocols(lProtocols);
  EXPECT_EQ(lProtocols, lExpected);
}

struct TWithoutOperations
{
};

struct TRewritingEnumerator
{
  static QString ProtocolPrefix() { return QStringLiteral("test:"); }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions&)
  {
    pPath = pPath.toUpper();
    return nullptr;
  }
};

TEST(EnumeratorFactory, ClassWithoutOperationsRaisesWithItsName)
{
  const THierarchicalEnumeratorClass lClass = THierarchicalEnumeratorClass::Of<TWithoutOperations>();
  EXPECT_TRUE(lClass.ClassName().endsWith(QStringLiteral("TWithoutOperations"))) << qPrintable(lClass.ClassName());
  try {
    lClass.ProtocolPrefix();
    ADD_FAILURE() << "no exception";
  } catch (const ENotImplemented& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Base Enumerator implementation has no protocol specific prefix. "
                                               "Please override class function ProtocolPrefix in class ") +
                                    lClass.ClassName());
  }
  QString lPath = QStringLiteral("/data");
  try {
    lClass.CreateForPath(lPath, THierarchicalEnumeratorOptions::Empty());
    ADD_FAILURE() << "no exception";
  } catch (const ENotImplemented& lError) {
    EXPECT_EQ(lError.Message(),
              lClass.ClassName() +
                  QStringLiteral(" does not have an implementation for the factory method CreateForPath()."));
  }

  // A registry holding such a class cannot list its protocols either.
  THierarchicalEnumeratorRegistry lRegistry;
  lRegistry.RegisterEnumerator(lClass, false);
  EXPECT_THROW(lRegistry.GetKnownEnumeratorsProtocols(), ENotImplemented);
}

TEST(EnumeratorFactory, ClassOperationsAreCalledThroughTheReference)
{
  const THierarchicalEnumeratorClass lClass = THierarchicalEnumeratorClass::Of<TRewritingEnumerator>();
  EXPECT_EQ(lClass.ProtocolPrefix(), QStringLiteral("test:"));
  QString lPath = QStringLiteral("abc");
  EXPECT_EQ(lClass.CreateForPath(lPath, THierarchicalEnumeratorOptions::Empty()), nullptr);
  EXPECT_EQ(lPath, QStringLiteral("ABC")); // the caller's working copy sees the rewrite
}

TEST(EnumeratorFactory, ProgramRegistryListsWhatWasRegisteredWithIt)
{
  const QStringList lBefore = THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols();
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRewritingEnumerator>(), true);
  const QStringList lAfter = THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols();
  EXPECT_FALSE(lBefore.contains(QStringLiteral("test:")));
  ASSERT_FALSE(lAfter.isEmpty());
  EXPECT_EQ(lAfter.first(), QStringLiteral("test:"));
  EXPECT_EQ(lAfter.size(), lBefore.size() + 1);
}

// Classes as the registry sees them with the address protocols they declare.
struct TBucketStore
{
  static QString ProtocolPrefix() { return QStringLiteral("s3:"); }
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols() { return {{QStringLiteral("s3://"), true}}; }
};

struct TNetworkAndSnapshots
{
  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols()
  {
    return {{QStringLiteral("\\\\"), true}, {QStringLiteral("sqlite:"), false}};
  }
};

// Asked before the store: the same prefix in other letters, no whole service.
struct TShadowingStore
{
  static QString ProtocolPrefix() { return QStringLiteral("s3c:"); }
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols() { return {{QStringLiteral("S3://"), false}}; }
};

TEST(EnumeratorFactory, AnAddressIsParsedByTheProtocolsTheClassesDeclare)
{
  THierarchicalEnumeratorRegistry lRegistry;
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRewritingEnumerator>(), false);
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TBucketStore>(), false);
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TNetworkAndSnapshots>(), false);
  const struct
  {
    const char* Address;
    const char* Prefix; // the protocol found; nullptr: none
    const char* Key;
  } cCases[] = {
      {"s3://", "s3://", "s3://*"},
      {"S3://", "s3://", "S3://*"}, // the address keeps its letters
      {"s3://bucket/key", "s3://", "s3://bucket/key"},
      {"\\\\", "\\\\", "\\\\*"},
      {"\\\\server\\share", "\\\\", "\\\\server\\share"},
      {"sqlite:", "sqlite:", "sqlite:"}, // no whole service behind the bare prefix
      {"SQLITE:/home/a.sqlite", "sqlite:", "SQLITE:/home/a.sqlite"},
      {"s3:/bucket", nullptr, "s3:/bucket"},
      {"/home/s3://", nullptr, "/home/s3://"},
      {"", nullptr, ""},
  };
  for (const auto& lCase : cCases) {
    const THierarchicalEnumeratorAddress lAddress = lRegistry.ParseAddress(QString::fromUtf8(lCase.Address));
    EXPECT_EQ(lAddress.Address, QString::fromUtf8(lCase.Address));
    EXPECT_EQ(lAddress.Protocol ? lAddress.Protocol->Prefix : QStringLiteral("none"),
              lCase.Prefix ? QString::fromUtf8(lCase.Prefix) : QStringLiteral("none"))
        << lCase.Address;
    EXPECT_EQ(lAddress.RootKey(), QString::fromUtf8(lCase.Key)) << lCase.Address;
  }

  // A class asked earlier declares the prefix first.
  lRegistry.RegisterEnumerator(THierarchicalEnumeratorClass::Of<TShadowingStore>(), true);
  const THierarchicalEnumeratorAddress lShadowed = lRegistry.ParseAddress(QStringLiteral("s3://"));
  ASSERT_TRUE(lShadowed.Protocol);
  EXPECT_EQ(lShadowed.Protocol->Prefix, QStringLiteral("S3://"));
  EXPECT_FALSE(lShadowed.IsServiceRoot());
  EXPECT_EQ(lShadowed.RootKey(), QStringLiteral("s3://"));
}

} // namespace
