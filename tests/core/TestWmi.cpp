// The query facade for system facts: volumes from the mount table with their space, the
// snapshots of a provider, the query texts it takes and refuses, and everything it does not
// support.
#include "core/base/Qiv.Exceptions.h"
#include "core/system/Qiv.Net.Wmi.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "tests/core/ShadowCopyTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace {

// Two snapshots of the volume mounted at pMountPoint, none of any other; or an error.
class TFakeProvider : public TInterfacedObject, public virtual IShadowCopyProvider
{
public:
  // With pFails set, each request raises an error, whatever path is asked for.
  TFakeProvider(QString pMountPoint, bool pFails = false)
      : fMountPoint(std::move(pMountPoint))
      , fFails(pFails)
  {
  }
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString& pPath) override
  {
    // Noted before the failure and the path check, so requests that fail or find nothing are
    // counted too.
    Asked.append(pPath);
    if (fFails)
      throw EInvalidOperation(QStringLiteral("snapshot service unreachable"));
    // The comparison is exact: the facade has to pass the mount point as the mount table gives it,
    // without the slash that volume names end in.
    if (pPath != fMountPoint)
      return {};
    return {Make<TTestShadowCopy>(45000.5, QStringLiteral("/snap/one")),
            Make<TTestShadowCopy>(45001.25, QStringLiteral("/snap/two"))};
  }
  QStringList Asked;

private:
  QString fMountPoint;
  bool fFails;
};

// Returns one text per object in result order, so comparing the list also checks the number of
// objects. A property without a value gives an empty text instead of dropping out.
QStringList Values(const QList<Ref<ISWbemObject>>& pObjects, const char* pProperty)
{
  QStringList lValues;
  for (const Ref<ISWbemObject>& lObject : pObjects)
    lValues.append(lObject->GetProperty(QString::fromUtf8(pProperty)).toString());
  return lValues;
}

// What pCall raises: the error's code and message; code 0 when it raised nothing.
template <class TCall>
std::pair<int32_t, QString> ErrorOf(TCall pCall)
{
  // Catches EWmiError alone; an error of another type passes through and fails the calling test,
  // so errors from below must have been converted by then.
  try {
    pCall();
  } catch (const EWmiError& lError) {
    return {lError.ErrorCode, QString::fromUtf8(lError.what())};
  }
  return {0, QString()};
}

// Volume names end in a slash: "/home" becomes "/home/". The root already is one and would
// otherwise turn into "//".
QString ExpectedName(const TMountEntry& pMount)
{
  return pMount.MountPoint == QStringLiteral("/") ? pMount.MountPoint : pMount.MountPoint + u'/';
}

} // namespace

TEST(WmiQuery, VolumesAreTheDrivesWithTheirSpace)
{
  // The test reads the mount table itself and compares entry by entry, so the facade has to keep
  // the table's order, and the mounts must not change between the two readings.
  const QList<TMountEntry> lDrives = ListDrives();
  ASSERT_FALSE(lDrives.isEmpty());
  TWmiQuery lQuery;
  lQuery.Execute(QStringLiteral("SELECT * FROM Win32_Volume"));
  const QList<Ref<ISWbemObject>>& lResult = lQuery.ResultList();
  // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(lResult.size(), lDrives.size());
  for (qsizetype i = 0; i < lDrives.size(); ++i) {
    const Ref<ISWbemObject>& lObject = lResult[i];
    EXPECT_EQ(lObject->GetClassName(), QStringLiteral("Win32_Volume"));
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("Name")).toString(), ExpectedName(lDrives[i]));
    // Asked for in lower case on purpose: GetProperty ignores the case of a property name. The
    // caption has the same value as the name.
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("caption")).toString(), ExpectedName(lDrives[i]));
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("DeviceID")).toString(), lDrives[i].Source);
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("FileSystem")).toString(), lDrives[i].FileSystemType);
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("DriveType")).toInt(), int(GetVolumeKind(lDrives[i])));
    struct statvfs lSpace;
    // statvfs can fail for a mount that this user may not reach; its sizes are then left
    // unchecked, while the other properties are still compared.
    if (::statvfs(EncodeFileName(lDrives[i].MountPoint).constData(), &lSpace) == 0) {
      // f_blocks counts units of f_frsize, not of f_bsize. Both factors are widened before
      // multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, more than 32 bits
      // hold.
      EXPECT_EQ(lObject->GetProperty(QStringLiteral("Capacity")).toLongLong(),
                qint64(lSpace.f_blocks) * qint64(lSpace.f_frsize))
          << lDrives[i].MountPoint.toStdString();
      EXPECT_EQ(lObject->GetProperty(QStringLiteral("BlockSize")).toLongLong(), qint64(lSpace.f_frsize));
    }
    // Asking an object for an unknown property gives an invalid value; naming one in a query text
    // is an error instead.
    EXPECT_FALSE(lObject->GetProperty(QStringLiteral("NoSuchProperty")).isValid());
  }
}

TEST(WmiQuery, SelectsPropertiesAndFiltersByConditions)
{
  const QList<TMountEntry> lDrives = ListDrives();
  ASSERT_FALSE(lDrives.isEmpty());
  const TMountEntry& lDrive = lDrives.last();
  const QString lName = ExpectedName(lDrive);
  // Keywords, class and property names ignore letter case; so do string values.
  const QList<Ref<ISWbemObject>> lResult = TWmiQuery::Query(
      QStringLiteral("select FileSystem ,name from WIN32_VOLUME where NAME = '%1' and FileSystem = \"%2\"")
          .arg(lName, lDrive.FileSystemType.toUpper()));
  // At least one and not exactly one, because a mount point can appear more than once in the mount
  // table when something is mounted over it.
  ASSERT_GE(lResult.size(), 1);
  for (const Ref<ISWbemObject>& lObject : lResult) {
    // The query wrote "name", the object answers "Name": selected properties come back in the
    // spelling of the class, and nothing that was not selected is listed.
    EXPECT_EQ(lObject->GetPropertyNames(), (QStringList{S("FileSystem"), S("Name")}));
    EXPECT_EQ(lObject->GetProperty(QStringLiteral("Name")).toString(), lName);
  }
  // Used without quotes in the condition, which covers numbers beside the quoted strings. The
  // query joins both conditions with AND, so the drive has to meet both to be found.
  const QString lKind = QString::number(int(GetVolumeKind(lDrive)));
  EXPECT_TRUE(Values(TWmiQuery::Query(QStringLiteral("SELECT Name FROM Win32_Volume WHERE DriveType = %1 AND "
                                                     "Name = '%2'")
                                          .arg(lKind, lName)),
                     "Name")
                  .contains(lName));
  // A well-formed condition that matches nothing gives an empty result, not an error; the same
  // holds for the number below.
  EXPECT_TRUE(TWmiQuery::Query(QStringLiteral("SELECT * FROM Win32_Volume WHERE Name = 'no such volume'")).isEmpty());
  EXPECT_TRUE(TWmiQuery::Query(QStringLiteral("SELECT * FROM Win32_Volume WHERE DriveType = 99")).isEmpty());
}

TEST(WmiQuery, ShadowCopiesComeFromTheProvider)
{
  const QList<TMountEntry> lDrives = ListDrives();
  ASSERT_FALSE(lDrives.isEmpty());
  const QString lMountPoint = lDrives.first().MountPoint;
  const auto lProvider = Make<TFakeProvider>(lMountPoint);
  TWmiQuery lQuery;
  // Set before Execute, which asks the provider while it runs.
  lQuery.SetShadowCopyProvider(lProvider);
  lQuery.Execute(QStringLiteral("SELECT * FROM Win32_ShadowCopy"));
  // The provider is asked about each drive, although only the first one has snapshots here.
  EXPECT_EQ(lProvider->Asked.size(), lDrives.size());
  ASSERT_EQ(lQuery.ResultList().size(), 2);
  EXPECT_EQ(Values(lQuery.ResultList(), "DeviceObject"), (QStringList{S("/snap/one"), S("/snap/two")}));
  // The provider was asked with the plain mount point, but the objects carry the volume name with
  // its closing slash, as Win32_Volume gives it, so the two classes can be matched by name.
  EXPECT_EQ(Values(lQuery.ResultList(), "VolumeName"), QStringList(2, ExpectedName(lDrives.first())));
  EXPECT_DOUBLE_EQ(lQuery.ResultList()[1]->GetProperty(QStringLiteral("InstallDate")).toDouble(), 45001.25);

  // The same query object runs again with its provider kept. One result afterwards, not three,
  // shows that Execute replaces the earlier list. The ID used to find the snapshot is its device
  // path.
  lQuery.Execute(QStringLiteral("SELECT ID FROM Win32_ShadowCopy WHERE ID = '/snap/two'"));
  ASSERT_EQ(lQuery.ResultList().size(), 1);
  EXPECT_EQ(lQuery.ResultList()[0]->GetPropertyNames(), QStringList{S("ID")});

  // Without a provider of its own or in the container, no volume has snapshots.
  TWmiQuery lWithout;
  lWithout.Execute(QStringLiteral("SELECT * FROM Win32_ShadowCopy"));
  EXPECT_TRUE(lWithout.ResultList().isEmpty());
  EXPECT_TRUE(Make<TNoShadowCopyProvider>()->GetShadowCopies(lMountPoint).isEmpty());

  TWmiQuery lFailing;
  lFailing.SetShadowCopyProvider(Make<TFakeProvider>(lMountPoint, true));
  // The fake raises EInvalidOperation, which ErrorOf would not catch. It arrives as an EWmiError
  // with the general failure code and the provider's own message.
  const auto [lCode, lMessage] = ErrorOf([&] { lFailing.Execute(QStringLiteral("SELECT * FROM Win32_ShadowCopy")); });
  EXPECT_EQ(lCode, cWmiGeneralFailure);
  EXPECT_EQ(lMessage, QStringLiteral("snapshot service unreachable"));
}

TEST(WmiQuery, EveryOtherClassAndConnectionIsNotSupported)
{
  // These texts are well formed, so the refusal concerns the class alone and has a different code
  // from the one for malformed queries.
  for (const char* lClass : {"Win32_Process", "Win32_OperatingSystem", "Win32_LogicalDisk", "MSFT_Volume"}) {
    const auto [lCode, lMessage] =
        ErrorOf([&] { TWmiQuery::Query(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(lClass)); });
    EXPECT_EQ(lCode, cWmiNotSupported) << lClass;
    EXPECT_EQ(lMessage, QStringLiteral("not supported")) << lClass;
  }
  const QString lVolumes = QStringLiteral("SELECT * FROM Win32_Volume");
  struct TConnection
  {
    const char* Namespace;
    const char* Host;
    const char* User;
  };
  // Each case departs from an accepted connection in one place: the namespace, the host by name,
  // the host by address, or the user. A single difference is enough for the refusal.
  for (const TConnection& lCase :
       {TConnection{"root\\default", ".", ""}, TConnection{"root\\CIMV2", "server", ""},
        TConnection{"root\\CIMV2", "10.0.0.1", ""}, TConnection{"root\\CIMV2", ".", "admin"}}) {
    const auto [lCode, lMessage] =
        ErrorOf([&] { TWmiQuery::Query(lVolumes, S(lCase.Namespace), S(lCase.Host), S(lCase.User), S("secret")); });
    EXPECT_EQ(lCode, cWmiNotSupported) << lCase.Namespace << " " << lCase.Host << " " << lCase.User;
  }
  // This computer by any of its names, the namespace in any letter case.
  for (const char* lHost : {".", "", "localhost", "LocalHost"})
    EXPECT_EQ(ErrorOf([&] { TWmiQuery::Query(lVolumes, S("ROOT\\cimv2"), S(lHost)); }).first, 0) << lHost;
}

TEST(WmiQuery, MalformedQueriesAreRefusedAndLeaveNoResults)
{
  TWmiQuery lQuery;
  // Fills the list first, so that the empty list after the first refused text means results were
  // dropped and not that there were none.
  lQuery.Execute(QStringLiteral("SELECT * FROM Win32_Volume"));
  ASSERT_FALSE(lQuery.ResultList().isEmpty());
  // The texts cover missing parts, an open quote, a second statement, a doubled comma and unknown
  // property names. OR and LIKE are refused as well: conditions are comparisons with "=", joined
  // by AND.
  for (const char* lText :
       {"", "SELECT", "SELECT * FROM", "SELECT FROM Win32_Volume", "DELETE FROM Win32_Volume",
        "SELECT * FROM Win32_Volume WHERE", "SELECT * FROM Win32_Volume WHERE Name =",
        "SELECT * FROM Win32_Volume WHERE Name = 'x", "SELECT * FROM Win32_Volume WHERE Name = 'a' OR Name = 'b'",
        "SELECT * FROM Win32_Volume WHERE Name = 'a' AND", "SELECT * FROM Win32_Volume WHERE Name LIKE '%'",
        "SELECT * FROM Win32_Volume; SELECT * FROM Win32_Process", "SELECT Nope FROM Win32_Volume",
        "SELECT * FROM Win32_Volume WHERE Nope = 1", "SELECT Name,, FROM Win32_Volume"}) {
    const auto [lCode, lMessage] = ErrorOf([&] { lQuery.Execute(QString::fromUtf8(lText)); });
    // An unknown property counts as an invalid query, although the text around it is well formed.
    EXPECT_EQ(lCode, cWmiInvalidQuery) << lText;
    EXPECT_TRUE(lQuery.ResultList().isEmpty()) << lText;
  }
}

TEST(WmiCall, EveryMethodIsNotSupported)
{
  TWmiCall lCall;
  // Input parameters are accepted without complaint; they do not change the answer of Execute.
  lCall.InputParameters().append({QStringLiteral("Volume"), QStringLiteral("/")});
  // The made-up class gets the same answer as the real names, so callers cannot learn from it
  // whether a class exists. The first entry spells out the pair type because the list's element
  // type is deduced from it; bare braces give none.
  for (const auto& [lClass, lMethod] : {std::pair<const char*, const char*>{"Win32_ShadowCopy", "Create"},
                                        {"Win32_Process", "Create"},
                                        {"Win32_Nonexistent", "Anything"}}) {
    const auto [lCode, lMessage] = ErrorOf([&] { lCall.Execute(S(lClass), S(lMethod)); });
    EXPECT_EQ(lCode, cWmiNotSupported) << lClass;
    EXPECT_EQ(lMessage, QStringLiteral("not supported"));
    // Two codes are in play: the exception says "not supported", while the return value left in
    // the object reads as a general failure, so code that looks only at the return value does not
    // take the call for a success.
    EXPECT_EQ(lCall.ReturnValue(), cWmiGeneralFailure);
    // The call object is used again for each case, so this also shows that no output builds up
    // from one failed call to the next.
    EXPECT_TRUE(lCall.OutputParameters().isEmpty());
  }
}
