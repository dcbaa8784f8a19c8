// The certificate stores below a CA folder of the test's own, with an update command that
// records its calls. Certificates, keys and PFX files are made by the openssl tool, and
// what the stores hold is compared with what the tool reads from the same files.
#include "core/crypto/Qiv.Security.Certificates.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "platform/Platform.Acl.h"
#include "tests/core/FileTestSupport.h"
#include "tests/support/RecordingLog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <pwd.h>

namespace {

// A fresh object and test folder serve each TEST_F, so SetUp makes new keys and certificates for
// every test, and no store folder exists until the tested code makes one. The settings and the
// message manager are shared by the whole process, which is why TearDown has to put both back.
class Certificates : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so the tool must be
    // looked for before the first certificate is made.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
      GTEST_SKIP() << "the openssl tool is not installed (Debian package openssl)";
    // Only the parent folder is made here. The stores below it are left to the tested code, and
    // several tests use a store folder that is still absent as proof that nothing was written.
    ASSERT_EQ(::mkdir(EncodeFileName(PathOf(QStringLiteral("ca"))).constData(), 0755), 0);
    // The script appends one line for each run to its own path plus ".calls", which is the file
    // UpdateCalls reads. Run with the settings below it writes "called --fresh".
    WriteFile(PathOf(QStringLiteral("update")), "#!/bin/sh\necho \"called $*\" >> \"$0.calls\"\n");
    ASSERT_EQ(::chmod(EncodeFileName(PathOf(QStringLiteral("update"))).constData(), 0755), 0);
    // The old settings must be saved before SetCurrent replaces them, or TearDown would have
    // nothing to restore.
    fPrevious = TCertificateSettings::Current();
    TCertificateSettings lSettings;
    lSettings.CAFolder = PathOf(QStringLiteral("ca"));
    lSettings.UpdateCommand = {PathOf(QStringLiteral("update")), QStringLiteral("--fresh")};
    TCertificateSettings::SetCurrent(lSettings);
    fLog = Make<TRecordingLog>();
    TMessageManager::Enregister(fLog);

    // A root, a server certificate it signs, and a certificate whose subject has no CN.
    OpenSSL({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out", "root.pem", "-days", "30",
             "-subj", "/C=DE/O=Test Org/CN=Test Root"});
    // The serial number is given outright when the root signs the request, so the tool needs no
    // serial file beside root.pem. Nothing but a CN is in the subject, and the certificate carries
    // no alternative names.
    OpenSSL({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr", "-subj",
             "/CN=files.example"});
    OpenSSL({"x509", "-req", "-in", "leaf.csr", "-CA", "root.pem", "-CAkey", "root.key", "-set_serial", "7", "-days",
             "10", "-out", "leaf.pem"});
    // The three alternative names cover a wildcard, an IPv4 and an IPv6 address; "IP:::1" is the
    // prefix "IP:" followed by the address ::1.
    OpenSSL({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", "nocn.key",
             "-out", "nocn.pem", "-days", "5", "-subj", "/O=Only Org", "-addext",
             "subjectAltName=DNS:*.files.example,IP:127.0.0.1,IP:::1"});
    // The same root in binary form. Its fingerprint equals that of root.pem, because the hash is
    // taken over the DER bytes and not over the PEM text.
    OpenSSL({"x509", "-in", "root.pem", "-outform", "DER", "-out", "root.der"});
  }
  void TearDown() override
  {
    // TearDown also runs after SetUp was skipped or stopped by a failed assertion, and then no log
    // was registered.
    if (fLog)
      TMessageManager::Deregister(fLog);
    TCertificateSettings::SetCurrent(fPrevious);
  }

  // Runs openssl in the test folder; its standard output.
  QString OpenSSL(std::initializer_list<const char*> pArguments)
  {
    QStringList lArguments;
    for (const char* lArgument : pArguments)
      lArguments.append(QString::fromUtf8(lArgument));
    TProgramOptions lOptions;
    // Running in the test folder lets the tests pass bare file names such as "root.pem", both for
    // input and for output.
    lOptions.WorkingDirectory = PathOf(QString());
    const TProgramRun lRun = RunProgram(QStringLiteral("openssl"), lArguments, lOptions);
    // An ASSERT needs a function that returns void, so a failing command is only recorded here and
    // the test goes on with whatever was printed.
    EXPECT_TRUE(lRun.Succeeded()) << lArguments.join(u' ').toStdString() << ": " << lRun.Errors.toStdString();
    return QString::fromUtf8(lRun.Output);
  }
  // The SHA-1 fingerprint as the tool shows it, in the form of TBasicCertInfo.
  QString ToolFingerPrint(const char* pFile)
  {
    // The tool prints a label, an equals sign and byte pairs split by colons. Cutting after the
    // sign makes the label's spelling irrelevant, and removing the colons turns "AB:CD" into
    // "ABCD".
    QString lLine = OpenSSL({"x509", "-in", pFile, "-noout", "-fingerprint", "-sha1"}).trimmed();
    return lLine.mid(lLine.indexOf(u'=') + 1).remove(u':');
  }
  // Reads the expiry the tool prints and converts it to the file time that TBasicCertInfo holds,
  // so both can be compared to the second.
  TQivFileTime ToolEndDate(const char* pFile)
  {
    // "notAfter=Feb  1 04:40:00 2027 GMT"
    const QString lText = OpenSSL({"x509", "-in", pFile, "-noout", "-enddate"}).trimmed().mid(9).simplified();
    // The C locale keeps the English month names readable whatever the user's language. mid(9)
    // above has cut "notAfter=", and simplified() has joined the two spaces before a one-digit
    // day, which the pattern "MMM d" needs.
    QDateTime lEnd = QLocale::c().toDateTime(lText, QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
    // The pattern treats GMT as plain text, so the parsed value counts as local time. Setting the
    // zone keeps the clock reading and changes only its meaning, 04:40 local to 04:40 UTC.
    lEnd.setTimeZone(QTimeZone::utc());
    EXPECT_TRUE(lEnd.isValid()) << lText.toStdString();
    return TQivFileTime::FromUnixTime(lEnd.toSecsSinceEpoch(), 0);
  }
  // The tests look for "Root" and "CA" entries under the extension .crt, and for
  // "TrustedPublisher" and "MY" entries under .pem. A private key lies beside its certificate
  // under the same fingerprint with .key.
  QString StoreFile(const char* pStore, const QString& pName)
  {
    return PathOf(QStringLiteral("ca/%1/%2").arg(QString::fromLatin1(pStore), pName));
  }
  // One entry for each run of the update command. The calls file appears with the first run, so
  // tests that expect no run rely on ReadFile giving no bytes for a missing file.
  QStringList UpdateCalls()
  {
    return QString::fromUtf8(ReadFile(PathOf(QStringLiteral("update.calls")))).split(u'\n', Qt::SkipEmptyParts);
  }
  // The PEM blocks of a text, each from its begin line to its end line.
  static QStringList PemBlocks(const QString& pText)
  {
    QStringList lBlocks;
    // The back reference makes the end line carry the same label as the begin line. Base64 has no
    // hyphen, so the body cannot run on into the next block, and the attribute lines the tool
    // prints between blocks are passed over.
    static const QRegularExpression cBlock(QStringLiteral("-----BEGIN ([A-Z ]+)-----\n[^-]+-----END \\1-----\n"));
    for (auto lMatch = cBlock.globalMatch(pText); lMatch.hasNext();)
      lBlocks.append(lMatch.next().captured(0));
    return lBlocks;
  }
  // An unknown resource gives an empty array instead of a failure, so the caller has to check for
  // it.
  static QByteArray Resource(const char* pName)
  {
    QFile lFile(QStringLiteral(":/certificates/") + QString::fromLatin1(pName));
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  static mode_t ModeOf(const QString& pPath)
  {
    // A link is examined itself and not followed. The mask drops the file type and keeps the
    // permission bits: 0100600 becomes 0600. After a failed call the zeroed structure yields mode
    // 0.
    struct stat lStat = {};
    EXPECT_TRUE(LStat(pPath, lStat)) << pPath.toStdString();
    return lStat.st_mode & 07777;
  }

  TCertificateSettings fPrevious;
  Ref<TRecordingLog> fLog;
};

TEST_F(Certificates, PemAndDerFilesInstallWithTheToolsFingerprintAndNames)
{
  const QString lRootPrint = ToolFingerPrint("root.pem");
  // SHA-1 has 20 bytes, so 40 hexadecimal digits. Stopping here keeps an empty fingerprint from
  // being used for the file names and comparisons below.
  ASSERT_EQ(lRootPrint.size(), 40);
  // The DER file is installed but compared with the fingerprint of the PEM file, which shows that
  // both encodings lead to the same certificate.
  const TBasicCertInfo lRoot = TCertificate::InstallCertFromFile(PathOf(QStringLiteral("root.der")),
                                                                 csTrustedRootCertificationAuthorities, false);
  EXPECT_EQ(lRoot.FingerPrint, lRootPrint);
  // The parts come in the reverse of the order given to the tool: /C=DE/O=Test Org/CN=Test Root is
  // shown with the CN first.
  EXPECT_EQ(lRoot.Subject, QStringLiteral("CN=Test Root, O=Test Org, C=DE"));
  EXPECT_EQ(lRoot.Issuer, lRoot.Subject);
  EXPECT_EQ(lRoot.CommonName, QStringLiteral("Test Root"));
  EXPECT_EQ(lRoot.AltNames, QString());
  EXPECT_EQ(lRoot.ExpirationDate, ToolEndDate("root.pem"));
  // The store's file is the PEM form the tool writes, readable by all, and the update ran.
  const QString lRootFile = StoreFile("Root", lRootPrint + QStringLiteral(".crt"));
  EXPECT_EQ(ReadFile(lRootFile), ReadFile(PathOf(QStringLiteral("root.pem"))));
  EXPECT_EQ(ModeOf(lRootFile), mode_t(0644));
  EXPECT_EQ(UpdateCalls(), QStringList{QStringLiteral("called --fresh")});

  // A relative name is found in the current folder; the file goes when asked.
  const QString lLeafPrint = ToolFingerPrint("leaf.pem");
  // The current folder belongs to the whole process, so it is saved here and set back right after
  // the install, before anything is checked.
  const QString lSaved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(PathOf(QString())));
  const TBasicCertInfo lLeaf =
      TCertificate::InstallCertFromFile(QStringLiteral("leaf.pem"), csIntermediateCertificationAuthorities, true);
  QDir::setCurrent(lSaved);
  EXPECT_EQ(lLeaf.FingerPrint, lLeafPrint);
  EXPECT_EQ(lLeaf.Issuer, QStringLiteral("CN=Test Root, O=Test Org, C=DE"));
  EXPECT_EQ(lLeaf.CommonName, QStringLiteral("files.example"));
  // The last argument of the install was true, so the source is gone while the copy in the store
  // stays.
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("leaf.pem"))));
  EXPECT_TRUE(ExistsRaw(StoreFile("CA", lLeafPrint + QStringLiteral(".crt"))));
  // The intermediate store runs the update as well, which adds a second call to the one for the
  // root.
  EXPECT_EQ(UpdateCalls().size(), 2);

  // A missing file gives an empty info; a store that does not trust for the system runs
  // no update.
  EXPECT_TRUE(TCertificate::InstallCertFromFile(PathOf(QStringLiteral("none.pem")), csTrustedPublisher, false)
                  .FingerPrint.isEmpty());
  EXPECT_EQ(
      TCertificate::InstallCertFromFile(PathOf(QStringLiteral("nocn.pem")), csTrustedPublisher, false).FingerPrint,
      ToolFingerPrint("nocn.pem"));
  EXPECT_TRUE(ExistsRaw(StoreFile("TrustedPublisher", ToolFingerPrint("nocn.pem") + QStringLiteral(".pem"))));
  EXPECT_EQ(UpdateCalls().size(), 2);
}

TEST_F(Certificates, ASecondInstallOfTheSameCertificateIsLoggedAndEmpty)
{
  const QString lRoot = PathOf(QStringLiteral("root.pem"));
  ASSERT_FALSE(
      TCertificate::InstallCertFromFile(lRoot, csTrustedRootCertificationAuthorities, false).FingerPrint.isEmpty());
  // Unlike the first install this one returns an empty info and raises nothing. A caller can tell
  // the two apart only by the fingerprint and the logged line.
  const TBasicCertInfo lAgain = TCertificate::InstallCertFromFile(lRoot, csTrustedRootCertificationAuthorities, false);
  EXPECT_TRUE(lAgain.FingerPrint.isEmpty());
  EXPECT_TRUE(fLog->Lines.contains(QStringLiteral("AddCertificateFile: The file exists")))
      << fLog->Lines.join(u'|').toStdString();
  // The refused second install must not run the update again.
  EXPECT_EQ(UpdateCalls().size(), 1);
  // The resource form answers through the same path: bad data and a missing resource.
  EXPECT_TRUE(TCertificate::InstallCertFromBytes("-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----\n",
                                                 csTrustedRootCertificationAuthorities)
                  .FingerPrint.isEmpty());
  // A resource that does not exist raises, whereas unreadable certificate data, as in the call
  // before, only gives an empty info.
  EXPECT_THROW(TCertificate::InstallCertFromRessource(QStringLiteral("CERT_NONE"), csTrustedPublisher),
               EInvalidOperation);
}

TEST_F(Certificates, ListingAndLookupsFindWhatWasInstalled)
{
  // All three go into one store whatever their role, so the lookups below have to pick the right
  // one among several.
  for (const char* lName : {"root.pem", "leaf.pem", "nocn.pem"})
    ASSERT_FALSE(TCertificate::InstallCertFromFile(PathOf(QString::fromLatin1(lName)), csTrustedPublisher, false)
                     .FingerPrint.isEmpty());
  QStringList lListed;
  for (const TBasicCertInfo& lInfo : TCertificate::ListAllCertificatesInStore(csTrustedPublisher))
    lListed.append(lInfo.FingerPrint);
  QStringList lExpected{ToolFingerPrint("root.pem"), ToolFingerPrint("leaf.pem"), ToolFingerPrint("nocn.pem")};
  // Only the expected list is sorted. The listing is compared as it came, so its ascending order
  // by fingerprint is part of what is tested.
  lExpected.sort();
  EXPECT_EQ(lListed, lExpected);

  // The tool's fingerprint is in capitals and is passed in small letters here, so the lookup has
  // to ignore case. The subject lookup that follows does so too.
  EXPECT_EQ(
      TCertificate::GetCertInfoByFingerprint(ToolFingerPrint("leaf.pem").toLower(), csTrustedPublisher).CommonName,
      QStringLiteral("files.example"));
  EXPECT_EQ(TCertificate::GetCertInfoBySubject(QStringLiteral("files.EXAMPLE"), csTrustedPublisher).FingerPrint,
            ToolFingerPrint("leaf.pem"));
  // Forty zeros have the length of a fingerprint but belong to no certificate. A failed lookup
  // raises; it does not return an empty info as a failed install may.
  EXPECT_THROW(TCertificate::GetCertInfoByFingerprint(QString(40, u'0'), csTrustedPublisher), EInvalidOperation);
  EXPECT_THROW(TCertificate::GetCertInfoBySubject(QStringLiteral("CN=nobody"), csTrustedPublisher), EInvalidOperation);
  // A store that was never made cannot be opened.
  EXPECT_THROW(TCertificate::ListAllCertificatesInStore(csOwnCertification), EInvalidOperation);
}

TEST_F(Certificates, ASubjectWithoutCommonNameUsesTheAlternativeNames)
{
  const TBasicCertInfo lInfo =
      TCertificate::InstallCertFromFile(PathOf(QStringLiteral("nocn.pem")), csTrustedPublisher, false);
  EXPECT_EQ(lInfo.Subject, QStringLiteral("O=Only Org"));
  // Without a CN the whole subject text stands in for the common name.
  EXPECT_EQ(lInfo.CommonName, QStringLiteral("O=Only Org"));
  // The names are joined by a semicolon and a space. The IPv4 address is written with dots, the
  // IPv6 address ::1 as 32 hexadecimal digits without colons.
  EXPECT_EQ(lInfo.AltNames, QStringLiteral("*.files.example; 127.0.0.1; 00000000000000000000000000000001"));

  TBasicCertInfo lFound;
  // The DER bytes are the result, and the info of the found certificate comes back through the
  // last parameter.
  const QByteArray lDER = TCertificate::CertFromFingerPrint(lInfo.FingerPrint, csTrustedPublisher, lFound);
  ASSERT_FALSE(lDER.isEmpty());
  EXPECT_EQ(lFound.FingerPrint, lInfo.FingerPrint);
  struct TCase
  {
    const char* Host;
    const char* Subject;
    bool Matches;
  };
  // The certificate's *.files.example covers a.b.files.example, so the wildcard may stand for more
  // than one label, but not for none: files.example fails. The other.example and third.example
  // hosts are not among the certificate's names, so their results come from the subject text, a
  // list split by semicolons in which one fitting entry is enough.
  for (const TCase& lCase : {TCase{"a.b.files.example", "", true}, TCase{"files.example", "", false},
                             TCase{"127.0.0.1", "", true}, TCase{"www.other.example", "*.other.example", true},
                             TCase{"www.other.example", "x.example;www.other.example", true},
                             TCase{"www.third.example", "*.other.example", false}})
    EXPECT_EQ(TCertificate::MatchesHost(QString::fromLatin1(lCase.Host), QString::fromLatin1(lCase.Subject), lDER),
              lCase.Matches)
        << lCase.Host << " / " << lCase.Subject;
}

TEST_F(Certificates, APfxImportEqualsWhatTheToolReadsFromIt)
{
  // The file carries the server certificate with its key and, through -certfile, the root without
  // one. The password contains a space, which must survive on its way into the import.
  OpenSSL({"pkcs12", "-export", "-in", "leaf.pem", "-inkey", "leaf.key", "-certfile", "root.pem", "-passout",
           "pass:s3cret word", "-out", "leaf.pfx"});
  const QString lPfx = PathOf(QStringLiteral("leaf.pfx"));
  const TBasicCertInfo lFirst =
      TCertificate::InstallPFXCertificate(lPfx, csOwnCertification, QStringLiteral("s3cret word"));
  const QString lLeafPrint = ToolFingerPrint("leaf.pem");
  // Two certificates are imported, and the info returned is that of the one that owns the key.
  EXPECT_EQ(lFirst.FingerPrint, lLeafPrint);

  // The certificates and the key the tool reads from the file, block for block.
  const QStringList lToolCertificates =
      PemBlocks(OpenSSL({"pkcs12", "-in", "leaf.pfx", "-passin", "pass:s3cret word", "-nokeys"}));
  const QStringList lToolKeys =
      PemBlocks(OpenSSL({"pkcs12", "-in", "leaf.pfx", "-passin", "pass:s3cret word", "-nocerts", "-nodes"}));
  // These counts are asserted because first() is called on the key list below, which needs at
  // least one entry.
  ASSERT_EQ(lToolCertificates.size(), 2);
  ASSERT_EQ(lToolKeys.size(), 1);
  const QString lRootPrint = ToolFingerPrint("root.pem");
  QStringList lStored{QString::fromUtf8(ReadFile(StoreFile("MY", lLeafPrint + QStringLiteral(".pem")))),
                      QString::fromUtf8(ReadFile(StoreFile("MY", lRootPrint + QStringLiteral(".pem"))))};
  // The order of the blocks in the PFX file need not be the order in which the store files are
  // read here, so both lists are sorted before they are compared.
  QStringList lSortedTool = lToolCertificates;
  lSortedTool.sort();
  lStored.sort();
  EXPECT_EQ(lStored, lSortedTool);
  const QString lKeyFile = StoreFile("MY", lLeafPrint + QStringLiteral(".key"));
  // With -nodes the tool prints the key without encryption, and the stored key file must equal
  // that text exactly.
  EXPECT_EQ(QString::fromUtf8(ReadFile(lKeyFile)), lToolKeys.first());
  EXPECT_EQ(ModeOf(lKeyFile), mode_t(0600));
  // The file holds no key for the root, so no key file may appear for it.
  EXPECT_FALSE(ExistsRaw(StoreFile("MY", lRootPrint + QStringLiteral(".key"))));
  // The key never reaches the log.
  const QString lKeyBody = lToolKeys.first().section(u'\n', 1, 1);
  for (const QString& lLine : fLog->Lines)
    EXPECT_FALSE(lLine.contains(lKeyBody));

  // Imported again, every certificate is a further entry.
  EXPECT_EQ(TCertificate::InstallPFXCertificate(lPfx, csOwnCertification, QStringLiteral("s3cret word")).FingerPrint,
            lLeafPrint);
  // Two imports of two certificates make four entries. This differs from InstallCertFromFile,
  // which refuses a certificate the store already has.
  EXPECT_EQ(TCertificate::ListAllCertificatesInStore(csOwnCertification).size(), 4);
  EXPECT_TRUE(UpdateCalls().isEmpty());
}

TEST_F(Certificates, AWrongPfxPasswordIsRefusedNamingTheFile)
{
  // No -certfile is given this time, so the PFX holds a single certificate, which the last check
  // of the test counts.
  OpenSSL({"pkcs12", "-export", "-in", "leaf.pem", "-inkey", "leaf.key", "-passout", "pass:right", "-out", "leaf.pfx"});
  const QString lPfx = PathOf(QStringLiteral("leaf.pfx"));
  try {
    TCertificate::InstallPFXCertificate(lPfx, csOwnCertification, QStringLiteral("wrong"));
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 86u);
    EXPECT_EQ(lError.Message(), QStringLiteral("The given password seems to be wrong for this PFX file. Please check "
                                               "your input and try again.\n\nFile: ") +
                                    lPfx);
  }
  // The password is refused before anything is written, so not even the store's folder was made.
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("ca/MY"))));
  // The same file opens with the right password, which shows that the password alone caused the
  // refusal.
  EXPECT_EQ(TCertificate::OpenPFXStoreFromFile(lPfx, QStringLiteral("right")).Certificates.size(), 1);
}

TEST_F(Certificates, BadFilesAreRefusedNamingTheFile)
{
  WriteFile(PathOf(QStringLiteral("empty.crt")), QByteArray());
  // The bytes are those of a readable DER certificate, but under the extension .pem they are
  // refused: the name decides which form is expected.
  ASSERT_TRUE(QFile::copy(PathOf(QStringLiteral("root.der")), PathOf(QStringLiteral("der.pem"))));
  // One byte over the limit, the rest of it PEM.
  QByteArray lLarge = ReadFile(PathOf(QStringLiteral("root.pem")));
  // Newlines fill the array to exactly cMaxCertificateFileSize + 1 bytes. The text still begins
  // with a complete certificate, so nothing but the size can be the reason for the refusal.
  lLarge.append(QByteArray(int(TCertificate::cMaxCertificateFileSize) + 1 - lLarge.size(), '\n'));
  WriteFile(PathOf(QStringLiteral("large.pem")), lLarge);
  WriteFile(PathOf(QStringLiteral("large.pfx")), lLarge);
  WriteFile(PathOf(QStringLiteral("empty.pfx")), QByteArray());

  // Pfx selects which of the two functions gets the file, and Reason is the part of the message
  // that must appear beside the path.
  struct TCase
  {
    const char* Name;
    bool Pfx;
    const char* Reason;
  };
  for (const TCase& lCase :
       {TCase{"empty.crt", false, "The file is empty."},
        TCase{"der.pem", false, "The file holds no certificate in PEM form."},
        TCase{"large.pem", false, "The file is larger than 10 MB."}, TCase{"empty.pfx", true, "The file is empty."},
        TCase{"large.pfx", true, "The file is larger than 10 MB."},
        TCase{"root.pem", true, "File could not be validated as a PFX file."}}) {
    const QString lPath = PathOf(QString::fromLatin1(lCase.Name));
    try {
      if (lCase.Pfx)
        TCertificate::OpenPFXStoreFromFile(lPath, QStringLiteral("x"));
      else
        TCertificate::InstallCertFromFile(lPath, csTrustedRootCertificationAuthorities, true);
      ADD_FAILURE() << lCase.Name << ": no error";
    } catch (const EInvalidArgumentValue& lError) {
      EXPECT_TRUE(lError.Message().contains(lPath)) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(QString::fromLatin1(lCase.Reason))) << lError.Message().toStdString();
    }
    // The certificate cases ask for the source to be deleted after the install. A refused file
    // must stay where it is.
    EXPECT_TRUE(ExistsRaw(lPath)) << lCase.Name;
  }
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("ca/Root"))));
  EXPECT_TRUE(UpdateCalls().isEmpty());
}

TEST_F(Certificates, ASelfSignedCertificateIsWhatTheToolVerifies)
{
  // The first part has no type and becomes the CN; the parts after it must name theirs, as O=
  // does.
  const TBasicCertInfo lInfo =
      TCertificate::InstallSelfSignedCertificate(QStringLiteral("Build Host, O=Test Org"), csOwnCertification, 30);
  const QString lCert = StoreFile("MY", lInfo.FingerPrint + QStringLiteral(".pem"));
  const QString lKey = StoreFile("MY", lInfo.FingerPrint + QStringLiteral(".key"));
  const QByteArray lCertName = lCert.toUtf8();
  const QByteArray lKeyName = lKey.toUtf8();
  EXPECT_EQ(lInfo.FingerPrint, ToolFingerPrint(lCertName.constData()));
  EXPECT_EQ(lInfo.Subject, QStringLiteral("CN=Build Host, O=Test Org"));
  EXPECT_EQ(lInfo.Issuer, lInfo.Subject);
  EXPECT_EQ(ModeOf(lKey), mode_t(0600));
  // The folder that holds private keys is open to its owner alone, in addition to the 0600 of the
  // key file.
  EXPECT_EQ(ModeOf(PathOf(QStringLiteral("ca/MY"))), mode_t(0700));
  // Signed by its own key with SHA-256, the key the one kept beside it, valid 30 days.
  EXPECT_TRUE(
      OpenSSL({"verify", "-CAfile", lCertName.constData(), lCertName.constData()}).contains(QStringLiteral(": OK")));
  EXPECT_TRUE(OpenSSL({"x509", "-in", lCertName.constData(), "-noout", "-text"})
                  .contains(QStringLiteral("sha256WithRSAEncryption")));
  // The public half derived from the stored key must be the one inside the certificate, otherwise
  // the two files would not belong together.
  EXPECT_EQ(OpenSSL({"pkey", "-in", lKeyName.constData(), "-pubout"}),
            OpenSSL({"x509", "-in", lCertName.constData(), "-noout", "-pubkey"}));
  // The division by 3600 makes lDays a number of hours, 720 for 30 days. Two seconds after the
  // signing, 2591998 / 3600 is cut to 719, which the tolerance of 1 allows.
  const int64_t lDays = (int64_t(lInfo.ExpirationDate.ToUnixTime().tv_sec) - QDateTime::currentSecsSinceEpoch()) / 3600;
  EXPECT_NEAR(double(lDays), 30.0 * 24, 1.0);

  // "broken" has no equals sign. Only the first part may leave out its type, so the name is
  // refused.
  EXPECT_THROW(TCertificate::InstallSelfSignedCertificate(QStringLiteral("Host, broken"), csOwnCertification, 1),
               EInvalidArgumentValue);
}

TEST_F(Certificates, TheCarriedChainGoesIntoItsStoresOnceAndTwiceIsHarmless)
{
  // The publisher's resource is Base64 without the begin and end lines; the tool reads it
  // with them.
  WriteFile(PathOf(QStringLiteral("publisher.pem")),
            "-----BEGIN CERTIFICATE-----\n" + Resource("CERT_PUBLISHER") + "-----END CERTIFICATE-----\n");
  // These two resources are complete PEM texts and are written as they are.
  WriteFile(PathOf(QStringLiteral("carried-root.pem")), Resource("CERT_CA_ROOT"));
  WriteFile(PathOf(QStringLiteral("carried-ca.pem")), Resource("CERT_CA_INTERMEDIATE"));
  ASSERT_FALSE(ReadFile(PathOf(QStringLiteral("carried-root.pem"))).isEmpty()) << "the test resources are missing";

  TCertificate::InstallDefaultCertificates();
  EXPECT_TRUE(ExistsRaw(StoreFile("Root", ToolFingerPrint("carried-root.pem") + QStringLiteral(".crt"))));
  EXPECT_TRUE(ExistsRaw(StoreFile("CA", ToolFingerPrint("carried-ca.pem") + QStringLiteral(".crt"))));
  EXPECT_TRUE(ExistsRaw(StoreFile("TrustedPublisher", ToolFingerPrint("publisher.pem") + QStringLiteral(".pem"))));
  // One update each for the root and the intermediate store; the publisher store runs none.
  EXPECT_EQ(UpdateCalls().size(), 2);
  // The chain the stores hold verifies with the tool.
  const QByteArray lRoot = StoreFile("Root", ToolFingerPrint("carried-root.pem") + QStringLiteral(".crt")).toUtf8();
  const QByteArray lCA = StoreFile("CA", ToolFingerPrint("carried-ca.pem") + QStringLiteral(".crt")).toUtf8();
  EXPECT_TRUE(OpenSSL({"verify", "-CAfile", lRoot.constData(), "-untrusted", lCA.constData(), "publisher.pem"})
                  .contains(QStringLiteral(": OK")));

  // Cleared so that the count below covers the second run alone, which must log one line for each
  // of the three certificates.
  fLog->Lines.clear();
  TCertificate::InstallDefaultCertificates();
  EXPECT_EQ(fLog->Lines.count(QStringLiteral("AddCertificateFile: The file exists")), 3);
  EXPECT_EQ(UpdateCalls().size(), 2);
  EXPECT_EQ(TCertificate::ListAllCertificatesInStore(csTrustedRootCertificationAuthorities).size(), 1);
}

TEST_F(Certificates, ReadAccessToAPrivateKeyIsGrantedByItsAccessList)
{
  const TBasicCertInfo lInfo =
      TCertificate::InstallSelfSignedCertificate(QStringLiteral("key.example"), csOwnCertification, 3);
  const QString lKey = StoreFile("MY", lInfo.FingerPrint + QStringLiteral(".key"));
  // The fingerprint is passed in small letters although the key file is named in capitals.
  TCertificate::SetPrivateKeyPermissions(lInfo.FingerPrint.toLower(), QStringLiteral("nobody"), csOwnCertification);
  TPathSecurity lSecurity;
  ASSERT_EQ(ReadPathSecurity(lKey, TFollowLinks::No, lSecurity), 0);
  // The result points to storage of the C library that a later lookup may overwrite, so it is used
  // at once.
  const struct passwd* lNobody = ::getpwnam("nobody");
  ASSERT_NE(lNobody, nullptr);
  EXPECT_NE(std::find(lSecurity.Access.begin(), lSecurity.Access.end(),
                      TAclEntry{TAclTag::User, uint32_t(lNobody->pw_uid), cAclRead}),
            lSecurity.Access.end());
  // The mask limits what named users really get. Without read in it, the entry for nobody would be
  // there but have no effect.
  EXPECT_NE(std::find(lSecurity.Access.begin(), lSecurity.Access.end(), TAclEntry{TAclTag::Mask, 0, cAclRead}),
            lSecurity.Access.end());
  // The owner keeps read and write, others still get nothing.
  EXPECT_NE(
      std::find(lSecurity.Access.begin(), lSecurity.Access.end(), TAclEntry{TAclTag::UserObj, 0, cAclRead | cAclWrite}),
      lSecurity.Access.end());
  EXPECT_NE(std::find(lSecurity.Access.begin(), lSecurity.Access.end(), TAclEntry{TAclTag::Other, 0, 0}),
            lSecurity.Access.end());

  // An unknown account is an error of the system, whereas an unknown fingerprint, tested next, is
  // an invalid operation.
  EXPECT_THROW(TCertificate::SetPrivateKeyPermissions(lInfo.FingerPrint, QStringLiteral("no-such-user-here"),
                                                      csOwnCertification),
               EOSError);
  EXPECT_THROW(TCertificate::SetPrivateKeyPermissions(QString(40, u'A'), QString(), csOwnCertification),
               EInvalidOperation);
  // A certificate installed without a key.
  const TBasicCertInfo lKeyless =
      TCertificate::InstallCertFromFile(PathOf(QStringLiteral("root.pem")), csOwnCertification, false);
  // Caught by hand because the text matters: the certificate is found this time, and the message
  // must say that its key is missing.
  try {
    TCertificate::SetPrivateKeyPermissions(lKeyless.FingerPrint, QString(), csOwnCertification);
    ADD_FAILURE() << "no error";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("No private key exists for certificate with the given fingerprint \"%1\"")
                  .arg(lKeyless.FingerPrint));
  }
}

TEST_F(Certificates, ServerCertificatesAreValidatedAgainstTheTrustedStores)
{
  // Each call overwrites validated.der, which does no harm because the bytes are read before the
  // next call.
  const auto DER = [this](const char* pFile) {
    OpenSSL({"x509", "-in", pFile, "-outform", "DER", "-out", "validated.der"});
    return ReadFile(PathOf(QStringLiteral("validated.der")));
  };
  const QByteArray lRoot = DER("root.pem");
  const QByteArray lLeaf = DER("leaf.pem");
  // Turns the outcome of Validate into a value: the detail of the failure, or None if nothing was
  // raised. The message is set only on failure, so after a valid certificate the caller's text is
  // still the earlier one.
  const auto Detail = [](const QByteArray& pCertificate, QString* pMessage = nullptr) {
    try {
      TCertificate::Validate(pCertificate);
    } catch (const ECertValidationException& lError) {
      EXPECT_EQ(lError.FingerPrint(), TCertificate::CertInfoFromDER(pCertificate).FingerPrint);
      if (pMessage)
        *pMessage = lError.Message();
      // Carried to another thread and raised there, it is the same failure.
      try {
        lError.ToExceptionInfo().RaiseException();
        ADD_FAILURE() << "not raised again";
      } catch (const ECertValidationException& lAgain) {
        EXPECT_EQ(lAgain.Message(), lError.Message());
        EXPECT_EQ(lAgain.Detail(), lError.Detail());
      }
      return lError.Detail();
    }
    return TCertValidationErrorDetail::None;
  };
  QString lMessage;
  // Both certificates fail with the same detail while the Root store lacks the root. Only the
  // message separates a self-signed certificate from one whose issuer is not found.
  EXPECT_EQ(Detail(lRoot, &lMessage), TCertValidationErrorDetail::ChainBroken);
  EXPECT_TRUE(lMessage.startsWith(QStringLiteral("The server uses a self-signed certificate")))
      << lMessage.toStdString();
  EXPECT_EQ(Detail(lLeaf, &lMessage), TCertValidationErrorDetail::ChainBroken);
  EXPECT_TRUE(lMessage.startsWith(QStringLiteral("The chain of trust"))) << lMessage.toStdString();

  // With its root in the Root store the server's certificate is valid.
  ASSERT_FALSE(TCertificate::InstallCertFromBytes(lRoot, csTrustedRootCertificationAuthorities).FingerPrint.isEmpty());
  EXPECT_EQ(Detail(lLeaf), TCertValidationErrorDetail::None);
  EXPECT_EQ(Detail(lRoot), TCertValidationErrorDetail::None);

  // Expired a day ago.
  const TBasicCertInfo lOld =
      TCertificate::InstallSelfSignedCertificate(QStringLiteral("old.example"), csOwnCertification, -1);
  TBasicCertInfo lFound;
  // This certificate is self-signed and not in the Root store either, yet the date is what gets
  // reported: an expired certificate must not show up as a broken chain.
  EXPECT_EQ(Detail(TCertificate::CertFromFingerPrint(lOld.FingerPrint, csOwnCertification, lFound), &lMessage),
            TCertValidationErrorDetail::NotAfter);
  EXPECT_TRUE(lMessage.contains(QStringLiteral("has expired"))) << lMessage.toStdString();
  TCertValidationExceptionInfo{}.RaiseException(); // None raises nothing

  // Valid only from tomorrow (the tool cannot date a certificate ahead, the library can).
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> lKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> lEarly(X509_new(), X509_free);
  ASSERT_TRUE(lKey && lEarly);
  // The name belongs to the certificate, so it is filled in place and not freed here.
  X509_NAME* lName = X509_get_subject_name(lEarly.get());
  X509_NAME_add_entry_by_txt(lName, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("early.example"), -1, -1,
                             0);
  // Issuer and subject are the same name, which makes the certificate self-signed once its own key
  // signs it.
  ASSERT_EQ(X509_set_issuer_name(lEarly.get(), lName), 1);
  // The offsets are seconds counted from now: valid from 24 hours ahead until 48 hours ahead.
  ASSERT_TRUE(X509_gmtime_adj(X509_getm_notBefore(lEarly.get()), 24 * 3600));
  ASSERT_TRUE(X509_gmtime_adj(X509_getm_notAfter(lEarly.get()), 48 * 3600));
  ASSERT_EQ(X509_set_pubkey(lEarly.get(), lKey.get()), 1);
  // Signing comes last because the signature covers the names, dates and public key set above; a
  // later change would make it invalid.
  ASSERT_GT(X509_sign(lEarly.get(), lKey.get(), EVP_sha256()), 0);
  // With a null pointer i2d_X509 allocates the buffer itself. The QByteArray takes a copy, so the
  // buffer can be freed right after.
  unsigned char* lBytes = nullptr;
  const int lLength = i2d_X509(lEarly.get(), &lBytes);
  ASSERT_GT(lLength, 0);
  const QByteArray lEarlyDER(reinterpret_cast<const char*>(lBytes), lLength);
  OPENSSL_free(lBytes);
  EXPECT_EQ(Detail(lEarlyDER, &lMessage), TCertValidationErrorDetail::NotBefore);
  EXPECT_TRUE(lMessage.contains(QStringLiteral("not yet valid"))) << lMessage.toStdString();
}

} // namespace
