// SMTP and CDO transport settings: validation, Assign between the two kinds, the sender
// port check, and the stored password (never in clear; older scrambled values still read;
// a value that does not decrypt is dropped, not the whole read).
#include "core/base/Qiv.StringUtils.Cipher.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "reports/text/Qiv.Mail.Cdo.h"
#include "tests/platform/RegistryTestFolder.h"

#include <gtest/gtest.h>

namespace {

// Checks the transport settings through their setters, validation and Assign, and then through an
// options store. The first tests each build their own settings; FilledCdo gives them a port, SSL
// flag, sender port and timeout that differ from the defaults, so that a field lost in a copy
// shows up. The StoredPassword tests share one path: an object is written under the section
// "Transport", the raw password text there is looked at or replaced, and the settings are read
// back into another object. That target often starts with other values, so that a passing check
// proves the value came from the store.
struct TServerCase
{
  const char* Address;
  int Port;
  const char* Error; // empty: valid
};

TEST(TransportSettings, SmtpValidation)
{
  // Neighbouring rows mark the limits of the check. A leading hyphen passes in a dotted name but
  // not in a one-word name, and a trailing hyphen fails in a dotted one. Ports 0 and 65535 pass,
  // while -1 and 65536 are refused.
  const TServerCase lCases[] = {
      {"", 25, "No SMTP mail server address has been set."},
      {"smtp.example.com", 25, ""},
      {"-mail.example.com", 25, ""},
      {"mail.example-", 25, "\"mail.example-\" is not a valid server address."},
      {"mailhost", 25, ""},
      {"-mailhost", 25, "\"-mailhost\" is not a valid server address."},
      {"mx", 25, "\"mx\" is not a valid server address."},
      {"127.0.0.1", 587, ""},
      {"::1", 465, ""},
      {"fe80::1:2", 25, ""},
      // The one address check of the program: a zone, the IPv4 form of the last 32 bits,
      // blanks around; no second "::".
      {"fe80::1%12", 25, ""},
      {"::ffff:192.168.0.1", 25, ""},
      {" ::1 ", 25, ""},
      {"1::2::3", 25, "\"1::2::3\" is not a valid server address."},
      {"smtp example", 25, "\"smtp example\" is not a valid server address."},
      // Either case of the ASCII letters, underscores in a one-word name; the patterns are
      // taken as written, with their case: a letter outside ASCII whose other case is an
      // ASCII one (the Kelvin sign for "k") is no letter of a server name.
      {"SMTP.Example.COM", 25, ""},
      {"Mail_Host", 25, ""},
      {"\u212Amail.example.com", 25, "\"\u212Amail.example.com\" is not a valid server address."},
      {"mail\u017Fhost", 25, "\"mail\u017Fhost\" is not a valid server address."},
      {"smtp.example.com\n", 25, "\"smtp.example.com\n\" is not a valid server address."},
      {"smtp.example.com", 0, ""},
      {"smtp.example.com", 65535, ""},
      {"smtp.example.com", 65536, "65536 is not a valid port."},
      {"smtp.example.com", -1, "-1 is not a valid port."},
  };
  for (const TServerCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << lCase.Address << ":" << lCase.Port);
    // Every row gets new settings, so no address or port of an earlier row can influence the
    // result.
    const Ref<TSmtpTransportSettings> lSettings = Make<TSmtpTransportSettings>();
    // Some rows hold letters outside ASCII, which take several bytes in the table; decoding them
    // as Latin-1 would test different characters.
    lSettings->SetServerAddress(QString::fromUtf8(lCase.Address));
    lSettings->SetServerPort(lCase.Port);
    // An empty text has its terminator as first character, so such a row must be valid. The row
    // with port 65536 has a text beginning with "6" and must be invalid.
    EXPECT_EQ(lSettings->IsValid(), *lCase.Error == 0);
    // This also covers the valid rows: their message must be empty, not left over or generic.
    EXPECT_EQ(lSettings->ErrorMessage(), QString::fromUtf8(lCase.Error));
  }
}

// One object passes through all the states below, so the order of the steps matters.
TEST(TransportSettings, CdoDefaultsAndValidation)
{
  const Ref<TCdoTransportSettings> lSettings = Make<TCdoTransportSettings>();
  EXPECT_EQ(lSettings->ServerPort(), 25);
  EXPECT_FALSE(lSettings->UseSSL());
  EXPECT_EQ(lSettings->GetSenderPort(), 2);
  EXPECT_EQ(lSettings->ConnectionTimeout(), 60);
  EXPECT_EQ(lSettings->AuthenticationType(), cdoAnonymous);
  // The missing server address is what makes fresh settings invalid: setting it alone, in the next
  // step, is enough to make them valid.
  EXPECT_FALSE(lSettings->IsValid());

  lSettings->SetServerAddress(QStringLiteral("smtp.example.com"));
  EXPECT_TRUE(lSettings->IsValid());
  lSettings->SetAuthenticationType(cdoBasic);
  // The address is still good here, so the failure comes from the missing login alone.
  EXPECT_FALSE(lSettings->IsValid());
  EXPECT_EQ(lSettings->ErrorMessage(), QStringLiteral("Username and/or password not valid."));
  lSettings->SetUsername(QStringLiteral("anna"));
  lSettings->SetPassword(QStringLiteral("pw"));
  EXPECT_TRUE(lSettings->IsValid());
  // The login text replaces an address error.
  lSettings->SetServerAddress(QString());
  // Now the address and the password are both missing while the user name "anna" stays. One
  // missing half of the login is enough to fail.
  lSettings->SetPassword(QString());
  EXPECT_FALSE(lSettings->IsValid());
  EXPECT_EQ(lSettings->ErrorMessage(), QStringLiteral("Username and/or password not valid."));
}

TEST(TransportSettings, SenderPortRange)
{
  const Ref<TCdoTransportSettings> lSettings = Make<TCdoTransportSettings>();
  lSettings->SetSenderPort(65535);
  EXPECT_EQ(lSettings->GetSenderPort(), 65535);
  // A plain try block is used because the text of the exception is checked as well as its type.
  try {
    lSettings->SetSenderPort(70000);
    FAIL() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Invalid sender port: 70000"));
  }
  // The refused 70000 must leave the earlier 65535 in place, so the setter has to check the value
  // before it stores it.
  EXPECT_EQ(lSettings->GetSenderPort(), 65535);
  EXPECT_THROW(lSettings->SetSenderPort(-1), EInvalidArgumentValue);
}

// Fills the CDO fields with values unlike the defaults, for example sender port 1 instead of 2 and
// timeout 30 instead of 60. The login flag is not set here, so a test can set it against the
// authentication type.
Ref<TCdoTransportSettings> FilledCdo(TCdoAuthenticationType pType)
{
  const Ref<TCdoTransportSettings> lCdo = Make<TCdoTransportSettings>();
  lCdo->SetServerAddress(QStringLiteral("cdo.example.com"));
  lCdo->SetServerPort(2525);
  lCdo->SetUseSSL(true);
  lCdo->SetUsername(QStringLiteral("cdo-user"));
  lCdo->SetPassword(QStringLiteral("cdo-pw"));
  lCdo->SetAuthenticationType(pType);
  lCdo->SetSenderPort(1);
  lCdo->SetConnectionTimeout(30);
  return lCdo;
}

TEST(TransportSettings, AssignBetweenSmtpAndCdo)
{
  // CDO → SMTP: the server fields, and a login exactly when CDO authenticates.
  for (TCdoAuthenticationType lType : {cdoAnonymous, cdoBasic, cdoNTLM}) {
    SCOPED_TRACE(EnumValueName(lType).toStdString());
    const Ref<TCdoTransportSettings> lCdo = FilledCdo(lType);
    // The flag is set to the opposite of what the type implies: true for cdoAnonymous, false for
    // cdoBasic and cdoNTLM. An Assign that merely copied the flag would therefore fail for each
    // type.
    lCdo->SetIsAuthenticationRequired(lType == cdoAnonymous);
    const Ref<TSmtpTransportSettings> lSmtp = Make<TSmtpTransportSettings>();
    // The cast hands over the SMTP interface, so Assign has to find out for itself that the source
    // is a CDO object.
    lSmtp->Assign(static_cast<ISmtpTransportSettings*>(lCdo.get()));
    EXPECT_EQ(lSmtp->ServerAddress(), QStringLiteral("cdo.example.com"));
    EXPECT_EQ(lSmtp->ServerPort(), 2525);
    EXPECT_TRUE(lSmtp->UseSSL());
    EXPECT_EQ(lSmtp->Username(), QStringLiteral("cdo-user"));
    EXPECT_EQ(lSmtp->Password(), QStringLiteral("cdo-pw"));
    EXPECT_EQ(lSmtp->IsAuthenticationRequired(), lType != cdoAnonymous);

    // CDO → CDO through the SMTP interface takes the CDO form.
    const Ref<TCdoTransportSettings> lCopy = Make<TCdoTransportSettings>();
    lCopy->Assign(static_cast<ISmtpTransportSettings*>(lCdo.get()));
    EXPECT_EQ(lCopy->AuthenticationType(), lType);
    EXPECT_EQ(lCopy->GetSenderPort(), 1);
    EXPECT_EQ(lCopy->ConnectionTimeout(), 30);
    // The copy gets its flag from the authentication type too, not from the contradicting flag of
    // the source.
    EXPECT_EQ(lCopy->IsAuthenticationRequired(), lType != cdoAnonymous);
  }

  // SMTP → CDO: the CDO options stay, the login flag is copied as it is.
  const Ref<TSmtpTransportSettings> lSmtp = Make<TSmtpTransportSettings>();
  lSmtp->SetServerAddress(QStringLiteral("smtp.example.com"));
  lSmtp->SetIsAuthenticationRequired(true);
  // The target starts with sender port 1, so finding 1 afterwards shows that it was kept and not
  // reset to the default 2.
  const Ref<TCdoTransportSettings> lCdo = FilledCdo(cdoAnonymous);
  lCdo->Assign(static_cast<ISmtpTransportSettings*>(lSmtp.get()));
  EXPECT_EQ(lCdo->ServerAddress(), QStringLiteral("smtp.example.com"));
  EXPECT_EQ(lCdo->AuthenticationType(), cdoAnonymous);
  // In this direction the flag and the type may disagree: the login is required although the type
  // remains cdoAnonymous, because an SMTP source has no authentication type to give.
  EXPECT_TRUE(lCdo->IsAuthenticationRequired());
  EXPECT_EQ(lCdo->GetSenderPort(), 1);
}

TEST(TransportSettings, CdoMessageSettingsAreSharedOrCopied)
{
  const Ref<TCdoTransportSettings> lShared = FilledCdo(cdoBasic);
  // The cast selects the constructor for CDO settings, which keeps the given object itself. A
  // later change to lShared is then visible in the message too.
  const Ref<TCdoMessage> lSharing = Make<TCdoMessage>(static_cast<ICdoTransportSettings*>(lShared.get()));
  EXPECT_EQ(lSharing->TransportSettings().get(), static_cast<ICdoTransportSettings*>(lShared.get()));

  const Ref<TSmtpTransportSettings> lSmtp = Make<TSmtpTransportSettings>();
  lSmtp->SetServerAddress(QStringLiteral("smtp.example.com"));
  // SMTP settings cannot be held as they are, so this constructor gives the message a CDO object
  // filled from them.
  const Ref<TCdoMessage> lCopying = Make<TCdoMessage>(static_cast<ISmtpTransportSettings*>(lSmtp.get()));
  EXPECT_EQ(lCopying->TransportSettings()->ServerAddress(), QStringLiteral("smtp.example.com"));
  // Unlike the constructor for CDO settings, the setter copies: the values arrive, but the message
  // keeps an object apart from lShared.
  lCopying->SetTransportSettings(lShared.get());
  EXPECT_NE(lCopying->TransportSettings().get(), static_cast<ICdoTransportSettings*>(lShared.get()));
  EXPECT_EQ(lCopying->TransportSettings()->AuthenticationType(), cdoBasic);
  EXPECT_EQ(TCdoCharsetHelper::ToMimeName(ccISO_8859_15), QStringLiteral("iso-8859-15"));
  EXPECT_EQ(TCdoCharsetHelper::ToMimeName(ccShift_JIS), QStringLiteral("shift-jis"));
}

// ---- The stored password ------------------------------------------------------------------

class StoredPassword : public ::testing::Test
{
protected:
  // Declared before fStore, so it is set up before the store is made and is removed after it.
  TRegistryTestFolder fRegistry;
  Ref<TXMLOptionsReaderWriter> fStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);

  // Uses cdoBasic, the type for which validation asks for a user name and a password.
  static Ref<TCdoTransportSettings> WithPassword(const QString& pPassword)
  {
    const Ref<TCdoTransportSettings> lSettings = FilledCdo(cdoBasic);
    lSettings->SetPassword(pPassword);
    return lSettings;
  }
  // Reads the text as it stands in the store, without the settings class and thus without
  // decryption. The result is empty when the section is missing as well as when the text is empty.
  QString StoredPasswordText()
  {
    QString lText;
    if (fStore->MoveToChildSection(QStringLiteral("Transport"), coNever)) {
      fStore->ReadString(QStringLiteral("Password"), lText);
      // The store keeps a current section. Each successful move down needs its move up, or the
      // next lookup of "Transport" would start inside that section.
      fStore->MoveToParentSection();
    }
    return lText;
  }
  void StorePasswordText(const QString& pText)
  {
    // ASSERT_TRUE returns from the enclosing function, which must therefore be void. On failure
    // the calling test is marked as failed but goes on.
    ASSERT_TRUE(fStore->MoveToChildSection(QStringLiteral("Transport"), coIfNotExists));
    fStore->WriteString(QStringLiteral("Password"), pText);
    fStore->MoveToParentSection();
  }
};

TEST_F(StoredPassword, NeverInClearAndReadsBack)
{
  // The password holds a letter outside ASCII and the euro sign, which is outside Latin-1 too, so
  // the round trip fails if any step narrows the text.
  const QString lPassword = QStringLiteral("S3cret-\u00E4\u20AC-pass");
  WriteObjectOptions(WithPassword(lPassword).get(), fStore.get(), QStringLiteral("Transport"));
  const QString lXml = QString::fromUtf8(fStore->GetXMLBytes());
  // Only the ASCII part is searched for, so that the way the XML writes the other characters
  // cannot hide a match.
  EXPECT_FALSE(lXml.contains(QStringLiteral("S3cret")));
  EXPECT_FALSE(lXml.contains(EncryptString(lPassword, TSmtpTransportSettings::cLegacyPasswordKey)));
  EXPECT_TRUE(StoredPasswordText().startsWith(QStringLiteral("KV1:")));
  // The user name in clear shows that the settings were really written; without it the two
  // negative checks would pass on an empty document.
  EXPECT_TRUE(lXml.contains(QStringLiteral("cdo-user")));

  // Through the file's text, as a saved file is read.
  const Ref<TXMLOptionsReaderWriter> lReader =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  lReader->Assign(lXml);
  // Fresh settings have cdoAnonymous and sender port 2, so the cdoBasic and 1 expected below can
  // only come from the text.
  const Ref<TCdoTransportSettings> lRead = Make<TCdoTransportSettings>();
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lReader.get(), QStringLiteral("Transport")));
  EXPECT_EQ(lRead->Password(), lPassword);
  EXPECT_EQ(lRead->Username(), QStringLiteral("cdo-user"));
  EXPECT_EQ(lRead->AuthenticationType(), cdoBasic);
  EXPECT_EQ(lRead->GetSenderPort(), 1);
}

// The CA file is kept only when one is set, and reaches copies of the settings.
TEST_F(StoredPassword, CAFileIsStoredOnlyWhenSetAndCopied)
{
  for (const QString& lCAFile : {QString(), QStringLiteral("/etc/ssl/company-ca.pem")}) {
    SCOPED_TRACE(lCAFile.toStdString());
    const Ref<TXMLOptionsReaderWriter> lStore =
        Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
    const Ref<TCdoTransportSettings> lSettings = FilledCdo(cdoBasic);
    lSettings->SetCAFile(lCAFile);
    WriteObjectOptions(lSettings.get(), lStore.get(), QStringLiteral("Transport"));
    const QString lXml = QString::fromUtf8(lStore->GetXMLBytes());
    // Without a CA file the name itself must be absent from the XML, not merely stand there with
    // an empty value.
    EXPECT_EQ(lXml.contains(QStringLiteral("CAFile")), !lCAFile.isEmpty()) << lXml.toStdString();
    const Ref<TXMLOptionsReaderWriter> lReader =
        Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
    lReader->Assign(lXml);
    const Ref<TCdoTransportSettings> lRead = Make<TCdoTransportSettings>();
    ASSERT_TRUE(ReadObjectOptions(lRead.get(), lReader.get(), QStringLiteral("Transport")));
    EXPECT_EQ(lRead->CAFile(), lCAFile);
    const Ref<TSmtpTransportSettings> lCopy = Make<TSmtpTransportSettings>();
    // The source is the object just read, so the path has to survive the store and then the Assign
    // to the other kind of settings.
    lCopy->Assign(static_cast<ISmtpTransportSettings*>(lRead.get()));
    EXPECT_EQ(lCopy->CAFile(), lCAFile);
  }
}

TEST_F(StoredPassword, EmptyStaysEmpty)
{
  WriteObjectOptions(WithPassword(QString()).get(), fStore.get(), QStringLiteral("Transport"));
  EXPECT_TRUE(StoredPasswordText().isEmpty());
  // The target starts with "old", so an empty result proves that reading replaces the password and
  // does not skip an empty one.
  const Ref<TCdoTransportSettings> lRead = WithPassword(QStringLiteral("old"));
  ReadObjectOptions(lRead.get(), fStore.get(), QStringLiteral("Transport"));
  EXPECT_TRUE(lRead->Password().isEmpty());
}

TEST_F(StoredPassword, OlderScrambledValueIsReadAndRewrittenProtected)
{
  // Writes a complete section first, so that the next step needs to replace only its password
  // text.
  WriteObjectOptions(WithPassword(QString()).get(), fStore.get(), QStringLiteral("Transport"));
  StorePasswordText(EncryptString(QStringLiteral("legacy-pw"), TSmtpTransportSettings::cLegacyPasswordKey));
  const Ref<TCdoTransportSettings> lRead = Make<TCdoTransportSettings>();
  ReadObjectOptions(lRead.get(), fStore.get(), QStringLiteral("Transport"));
  EXPECT_EQ(lRead->Password(), QStringLiteral("legacy-pw"));

  // The older form is converted by writing: the password read from it goes back into the same
  // section in the protected form.
  WriteObjectOptions(lRead.get(), fStore.get(), QStringLiteral("Transport"));
  EXPECT_TRUE(StoredPasswordText().startsWith(QStringLiteral("KV1:")));
}

// Keeps every message written, to check that no secret reaches the log.
class TCapturingHandler : public TAbstractMessageHandler
{
public:
  TCapturingHandler() { SetMessageLevel(mlDebug); }
  QStringList Messages;

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel, const QString&) override
  {
    // Both texts are kept, because a secret could slip into the exception's text as easily as into
    // the message.
    Messages.append(pMessage + QLatin1Char('|') + pExceptionText);
  }
};

TEST_F(StoredPassword, AnotherPassPhraseDropsOnlyThePassword)
{
  WriteObjectOptions(WithPassword(QStringLiteral("first-pw")).get(), fStore.get(), QStringLiteral("Transport"));
  const QString lStored = StoredPasswordText();
  // The pass phrase changes after the write, so the stored value no longer decrypts on the read
  // below.
  SetSettingsPassPhrase(QStringLiteral("another pass phrase"));

  const Ref<TCapturingHandler> lLog = Make<TCapturingHandler>();
  TMessageManager::Enregister(lLog);
  // The password starts filled and the address is emptied next. An empty password and a filled
  // address afterwards therefore both result from the read.
  const Ref<TCdoTransportSettings> lRead = WithPassword(QStringLiteral("in memory"));
  lRead->SetServerAddress(QString());
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), fStore.get(), QStringLiteral("Transport")));
  // The handler is removed before the checks, since a failing ASSERT leaves the test at once and
  // would skip a later removal.
  TMessageManager::Deregister(lLog);

  EXPECT_TRUE(lRead->Password().isEmpty());
  EXPECT_EQ(lRead->ServerAddress(), QStringLiteral("cdo.example.com"));
  // One dropped password gives one message. The check also guards the calls of first() below,
  // which need a list that is not empty.
  ASSERT_EQ(lLog->Messages.size(), 1);
  EXPECT_FALSE(lLog->Messages.first().contains(lStored));
  EXPECT_FALSE(lLog->Messages.first().contains(QStringLiteral("first-pw")));
}

} // namespace
