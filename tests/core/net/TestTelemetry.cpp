// Usage statistics: nothing recorded or sent while the switch is off (the default) or in an
// installation run; when on, the first event sends the installation's record and the event
// at once, later ones wait for 50 or a flush; every body is JSON with its keys in order,
// escaped as the service reads it, and carries no home folder, user name or host name.
#include "core/net/Qiv.Telemetry.h"
#include "platform/Platform.Accounts.h"
#include "tests/core/net/TelemetryTestPeer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSysInfo>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class TelemetryTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!TScriptedHttpPeer::Available())
      GTEST_SKIP() << "no /usr/bin/python3 (package python3)";
    TTelemetry::Reset();
    std::string lWhyNot;
    ASSERT_TRUE(fPeer.Start(false, lWhyNot)) << lWhyNot;
    auto lSettings = std::make_shared<TNetSettings>();
    lSettings->TelemetryBaseUrl = fPeer.BaseUrl() + QLatin1Char('/');
    TNetSettings::SetCurrent(lSettings);
  }
  void TearDown() override
  {
    TTelemetry::SetSendAnonymousUserStatistics(false);
    TTelemetry::Reset();
    TNetSettings::SetCurrent(nullptr);
  }

  // The body as a JSON object; fails the test when it is none.
  static QJsonObject ObjectOf(const QByteArray& pBody)
  {
    QJsonParseError lError;
    const QJsonDocument lDocument = QJsonDocument::fromJson(pBody, &lError);
    EXPECT_EQ(lError.error, QJsonParseError::NoError) << pBody.toStdString();
    EXPECT_TRUE(lDocument.isObject()) << pBody.toStdString();
    return lDocument.object();
  }

  // The keys of pBody's top level appear in pKeys' order.
  static void ExpectKeysInOrder(const QByteArray& pBody, const QList<QByteArray>& pKeys)
  {
    qsizetype lAt = 0;
    for (const QByteArray& lKey : pKeys) {
      const qsizetype lFound = pBody.indexOf('"' + lKey + "\":", lAt);
      EXPECT_GE(lFound, lAt) << lKey.toStdString() << " in " << pBody.toStdString();
      lAt = lFound < 0 ? lAt : lFound;
    }
  }

  TTelemetryTestPeer fPeer;
};

TEST_F(TelemetryTest, OffByDefaultNothingIsRecordedOrSentThenTheFirstEventSendsAtOnce)
{
  EXPECT_FALSE(TTelemetry::SendAnonymousUserStatistics());
  for (const char* lName : {"WhileOff_1", "WhileOff_2", "WhileOff_3"})
    TTelemetry::TrackEvent(QString::fromLatin1(lName));
  TTelemetry::FlushEvents(true);
  EXPECT_EQ(TTelemetry::PendingEventCount(), 0);
  EXPECT_EQ(TTelemetry::UserIDState(), TUserIDState::Unassigned);

  // Switched on, a fresh installation sends its record and the first event at once. Had
  // anything gone out while off, it would be among the bodies before these two.
  TTelemetry::SetSendAnonymousUserStatistics(true);
  TTelemetry::TrackEvent(QStringLiteral("AppStart_Main"));
  fPeer.Get(QStringLiteral("/wait/2"));
  const auto lBodies = fPeer.Bodies();
  ASSERT_EQ(lBodies.size(), 2);
  const QString lID =
      TTelemetry::GetUserID().remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
  QSet<QString> lPaths;
  for (const auto& [lPath, lBody] : lBodies) {
    lPaths.insert(lPath);
    const QJsonObject lObject = ObjectOf(lBody);
    EXPECT_EQ(lObject.value(QStringLiteral("ID")).toString(), lID);
    EXPECT_FALSE(lObject.value(QStringLiteral("Product")).toString().isEmpty());
    if (lPath == QLatin1String("/metadata/")) {
      ExpectKeysInOrder(lBody, {"ID", "Product", "IsPartOfDomain", "IsWindowsServer", "TimeZone"});
      EXPECT_TRUE(lObject.value(QStringLiteral("IsPartOfDomain")).isDouble());
      EXPECT_EQ(lObject.value(QStringLiteral("IsWindowsServer")).toInt(-1), 0);
    } else {
      ExpectKeysInOrder(lBody, {"ID", "Product", "Version", "Events"});
      const QJsonArray lEvents = lObject.value(QStringLiteral("Events")).toArray();
      ASSERT_EQ(lEvents.size(), 1) << lBody.toStdString();
      const QJsonObject lEvent = lEvents[0].toObject();
      ExpectKeysInOrder(lEvents.size() ? lBody.mid(lBody.indexOf("[{")) : lBody, {"Time", "EventName", "Value"});
      EXPECT_EQ(lEvent.value(QStringLiteral("EventName")).toString(), QStringLiteral("AppStart_Main"));
      EXPECT_EQ(lEvent.value(QStringLiteral("Value")).toInt(), 1);
      EXPECT_TRUE(QDateTime::fromString(lEvent.value(QStringLiteral("Time")).toString(), Qt::ISODate).isValid())
          << lBody.toStdString();
    }
  }
  EXPECT_EQ(lPaths, (QSet<QString>{QStringLiteral("/metadata/"), QStringLiteral("/events/")}));
  EXPECT_EQ(lID.size(), 32);
  EXPECT_EQ(lID, lID.toUpper());
}

TEST_F(TelemetryTest, NoBodyCarriesTheHomeFolderTheUserNameOrTheHostName)
{
  const QString lHome = qEnvironmentVariable("HOME", QDir::homePath());
  const QString lUser = UserNameOf(getuid());
  const QString lHost = QSysInfo::machineHostName();
  ASSERT_FALSE(lHome.isEmpty());
  ASSERT_FALSE(lUser.isEmpty());
  // Names a careless caller could make: a scan of a home folder, a user's or a host's
  // name in the event, a path of a file.
  const QStringList lNames = {QStringLiteral("ScanType_") + lHome,
                              QStringLiteral("Scan_") + lHome + QStringLiteral("/Documents/report.pdf"),
                              QStringLiteral("User_") + lUser + QStringLiteral("_Opened"),
                              QStringLiteral("Host_") + lHost.toUpper(),
                              QStringLiteral("Join_") + lUser.left(1) + lHost + lUser.mid(1),
                              QStringLiteral("Mail_") + lUser + QLatin1Char('@') + lHost,
                              QStringLiteral("Share_//") + lHost + QStringLiteral("/") + lUser};
  TTelemetry::SetSendAnonymousUserStatistics(true);
  for (const QString& lName : lNames)
    TTelemetry::TrackEvent(lName, 7);
  TTelemetry::FlushEvents(false);
  fPeer.Get(QStringLiteral("/events/%1").arg(lNames.size()));

  const auto lBodies = fPeer.Bodies();
  ASSERT_GE(lBodies.size(), 2); // the record and at least one body of events
  QStringList lSent;
  for (const auto& [lPath, lBody] : lBodies) {
    const QJsonObject lObject = ObjectOf(lBody);
    const QString lText = QString::fromUtf8(lBody);
    for (const QString& lPrivate : {lHome, lUser, lHost}) {
      if (!lPrivate.isEmpty()) {
        EXPECT_FALSE(lText.contains(lPrivate)) << lPrivate.toStdString() << " in " << lBody.toStdString();
      }
    }
    for (const QJsonValue& lEvent : lObject.value(QStringLiteral("Events")).toArray())
      lSent.append(lEvent.toObject().value(QStringLiteral("EventName")).toString());
  }
  // Every event went out, reduced, not dropped: what the caller meant stays readable.
  // The bodies may arrive in any order (two workers send them).
  ASSERT_EQ(lSent.size(), lNames.size());
  QStringList lSentKinds;
  QStringList lKinds;
  for (qsizetype i = 0; i < lNames.size(); ++i) {
    lSentKinds.append(lSent[i].section(QLatin1Char('_'), 0, 0));
    lKinds.append(lNames[i].section(QLatin1Char('_'), 0, 0));
  }
  lSentKinds.sort();
  lKinds.sort();
  EXPECT_EQ(lSentKinds, lKinds) << lSent.join(QLatin1Char(' ')).toStdString();
}

TEST_F(TelemetryTest, TheFiftiethEventSendsAllFiftyOnceTheRecordIsConfirmed)
{
  TTelemetry::SetSendAnonymousUserStatistics(true);
  TTelemetry::GetUserID(); // an installation the service has confirmed
  TTelemetry::SetUserIDState(TUserIDState::Completed);
  for (int i = 1; i < TTelemetry::cFlushCount; ++i)
    TTelemetry::TrackEvent(QStringLiteral("Event_%1").arg(i), i);
  EXPECT_EQ(TTelemetry::PendingEventCount(), TTelemetry::cFlushCount - 1);
  TTelemetry::TrackEvent(QStringLiteral("Event_%1").arg(TTelemetry::cFlushCount), TTelemetry::cFlushCount);
  EXPECT_EQ(TTelemetry::PendingEventCount(), 0);
  fPeer.Get(QStringLiteral("/events/%1").arg(TTelemetry::cFlushCount));

  const auto lBodies = fPeer.Bodies();
  ASSERT_EQ(lBodies.size(), 1); // no record: the service has confirmed it
  EXPECT_EQ(lBodies[0].first, QStringLiteral("/events/"));
  const QJsonArray lEvents = ObjectOf(lBodies[0].second).value(QStringLiteral("Events")).toArray();
  ASSERT_EQ(lEvents.size(), TTelemetry::cFlushCount);
  for (int i = 0; i < TTelemetry::cFlushCount; ++i) {
    EXPECT_EQ(lEvents[i].toObject().value(QStringLiteral("EventName")).toString(),
              QStringLiteral("Event_%1").arg(i + 1));
    EXPECT_EQ(lEvents[i].toObject().value(QStringLiteral("Value")).toInt(), i + 1);
  }
}

TEST_F(TelemetryTest, InstallationRunsRecordNothing)
{
  const struct
  {
    QStringList CommandLine;
    bool Suppressed;
  } cCases[] = {
      {{QStringLiteral("korvalin"), QStringLiteral("/UNINSTALL")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("-install")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("/REGISTERPACKAGE")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("/UNREGISTERPACKAGE")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("/REMOVECONTEXTMENU")}, true},
      {{QStringLiteral("korvalin"), QStringLiteral("/NOGUI"), QStringLiteral("/tmp/x")}, false},
      {{QStringLiteral("korvalin")}, false},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TTelemetry::SuppressedByCommandLine(lCase.CommandLine), lCase.Suppressed)
        << lCase.CommandLine.join(QLatin1Char(' ')).toStdString();

  TTelemetry::SetSendAnonymousUserStatistics(true);
  TTelemetry::SetSuppressed(true);
  TTelemetry::TrackEvent(QStringLiteral("AppStart_Main"));
  EXPECT_EQ(TTelemetry::PendingEventCount(), 0);
  EXPECT_EQ(TTelemetry::UserIDState(), TUserIDState::Unassigned);
}

TEST(Telemetry, TextsAreEscapedAndNamesReducedAsTheServiceReadsThem)
{
  const struct
  {
    QString Text;
    QByteArray Json;
  } cStrings[] = {
      {QStringLiteral("AppStart_Search"), "\"AppStart_Search\""},
      {QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                         "e"),
       "\"Gr\\u00f6\\u00dfe\""},
      {QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
      {QStringLiteral("tab\there\nline"), "\"tab\\u0009here\\u000aline\""},
      {QString::fromUtf8("\xe2\x82\xac"), "\"\\u20ac\""},
  };
  for (const auto& lCase : cStrings) {
    EXPECT_EQ(TTelemetry::JSONString(lCase.Text), lCase.Json) << lCase.Text.toStdString();
    const QJsonDocument lBack = QJsonDocument::fromJson("[" + TTelemetry::JSONString(lCase.Text) + "]");
    EXPECT_EQ(lBack.array().at(0).toString(), lCase.Text);
  }

  const struct
  {
    QString Name;
    QString Sent;
  } cNames[] = {
      {QStringLiteral("ScanType_Local"), QStringLiteral("ScanType_Local")},
      {QStringLiteral("ME_Freeze_Masked"), QStringLiteral("ME_Freeze_Masked")},
      {QStringLiteral("Scan /mnt/data/x.y"), QStringLiteral("Scanmntdatax.y")},
      {QStringLiteral("a\\b:c d"), QStringLiteral("abcd")},
      {QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                         "e"),
       QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                         "e")},
      {QStringLiteral("//"), QString()},
      {QString(100, QLatin1Char('x')), QString(TTelemetry::cMaxEventNameLength, QLatin1Char('x'))},
  };
  for (const auto& lCase : cNames)
    EXPECT_EQ(TTelemetry::ScrubbedEventName(lCase.Name), lCase.Sent) << lCase.Name.toStdString();

  // A name with letters beyond ASCII reaches the body as escapes.
  const QByteArray lBody = TTelemetry::EventsBody({TTelemetryEvent{QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                                                                                     "e"),
                                                                   3, 0}});
  EXPECT_TRUE(lBody.contains("\"EventName\":\"Gr\\u00f6\\u00dfe\",\"Value\":3}")) << lBody.toStdString();
  for (const char lByte : lBody)
    EXPECT_TRUE(lByte >= 32 && static_cast<unsigned char>(lByte) < 128);
  TTelemetry::Reset();
}

TEST(Telemetry, BodiesGoOverHttpsOrPlainHttpTo127001Only)
{
  const struct
  {
    const char* Address;
    bool Allowed;
  } cCases[] = {
      {"https://telemetry.korvalin.example", true},
      {"HTTPS://telemetry.korvalin.example:8443/base/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1", true},
      {"http://localhost:8080", false},
      {"http://[::1]:8080", false},
      {"http://127.0.0.2:8080", false},
      {"http://telemetry.korvalin.example", false},
      {"ftp://127.0.0.1", false},
      {"https://user:secret@telemetry.korvalin.example", false},
      {"file:///tmp/x", false},
      {"", false},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TTelemetry::IsAllowedServiceAddress(QString::fromLatin1(lCase.Address)), lCase.Allowed) << lCase.Address;
}

TEST(Telemetry, AnIdentifierThatIsNoGuidIsReplacedOnNextUse)
{
  TTelemetry::Reset();
  TTelemetry::SetUserID(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}"));
  TTelemetry::SetUserIDState(TUserIDState::Created);
  EXPECT_EQ(TTelemetry::GetUserID(), QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
  TTelemetry::SetUserID(QStringLiteral("not a guid"));
  const QString lNew = TTelemetry::GetUserID();
  EXPECT_FALSE(QUuid::fromString(lNew).isNull());
  EXPECT_NE(lNew, QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
  EXPECT_EQ(TTelemetry::GetUserID(), lNew);
  TTelemetry::Reset();
}

} // namespace
