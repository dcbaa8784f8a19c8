// An SMTP peer for mail tests: tests/fixtures/mail/smtp-sink.py (aiosmtpd) under Debian's
// /usr/bin/python3, on 127.0.0.1 with a port the peer chooses when it starts, writing what it
// receives into a folder of the test. A certificate for 127.0.0.1 is made with openssl.
#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

inline const QString cSinkPython = QStringLiteral("/usr/bin/python3");

// Why the peer cannot run here; empty when it can.
inline std::string SmtpSinkUnavailableReason()
{
  QProcess lProbe;
  lProbe.start(cSinkPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
  if (!lProbe.waitForFinished(60000) || lProbe.exitStatus() != QProcess::NormalExit || lProbe.exitCode() != 0)
    return "aiosmtpd cannot be imported by /usr/bin/python3 (package python3-aiosmtpd)";
  return {};
}

// Makes cert.pem and key.pem for 127.0.0.1 in pFolder: Missing without openssl, a Failure
// when it failed (ASSERT_FIXTURE).
inline TFixtureOutcome MakeLoopbackCertificate(const QString& pFolder)
{
  if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
    return {"openssl is not installed (package openssl)", {}};
  QProcess lOpenSsl;
  lOpenSsl.setWorkingDirectory(pFolder);
  lOpenSsl.start(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("key.pem"),
                  QStringLiteral("-out"), QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=IP:127.0.0.1")});
  if (!lOpenSsl.waitForFinished(120000) || lOpenSsl.exitStatus() != QProcess::NormalExit || lOpenSsl.exitCode() != 0)
    return {{}, "openssl could not make a certificate: " + lOpenSsl.readAllStandardError().toStdString()};
  return {};
}

// One running peer; stopped by its process id when the object goes.
class TSmtpSink
{
public:
  // pOptions: the peer's switches (--tls starttls, --user, --password, --hide-auth); the
  // certificate of pCertFolder is passed when it has one.
  TSmtpSink(const QString& pFolder, const QString& pCertFolder, const QStringList& pOptions)
      : fFolder(pFolder)
  {
    QStringList lArguments{FixturePath(QStringLiteral("mail/smtp-sink.py")), QStringLiteral("--dir"), pFolder};
    if (!pCertFolder.isEmpty())
      lArguments << QStringLiteral("--cert") << pCertFolder + QStringLiteral("/cert.pem") << QStringLiteral("--key")
                 << pCertFolder + QStringLiteral("/key.pem");
    lArguments << pOptions;
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.start(cSinkPython, lArguments);
    // Wakes on the peer's first line (or its end); the time-out is only a guard.
    while (!fProcess.canReadLine() && fProcess.waitForReadyRead(60000)) {
    }
    const QByteArray lLine = fProcess.readLine().trimmed();
    if (lLine.startsWith("ready "))
      fPort = lLine.mid(6).toInt();
  }
  ~TSmtpSink()
  {
    if (fProcess.state() != QProcess::NotRunning) {
      fProcess.terminate();
      if (!fProcess.waitForFinished(30000))
        fProcess.kill();
      fProcess.waitForFinished(30000);
    }
  }
  TSmtpSink(const TSmtpSink&) = delete;
  TSmtpSink& operator=(const TSmtpSink&) = delete;

  int Port() const { return fPort; }
  // The messages received, in order.
  QStringList Messages() const
  {
    QStringList lResult;
    for (const QString& lName : QDir(fFolder).entryList({QStringLiteral("message-*.eml")}, QDir::Files, QDir::Name))
      lResult.append(fFolder + QLatin1Char('/') + lName);
    return lResult;
  }
  // The lines of one of the peer's logs ("mail-from.log", "auth.log"); none when absent.
  QStringList Log(const QString& pName) const
  {
    QFile lFile(fFolder + QLatin1Char('/') + pName);
    if (!lFile.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(lFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

private:
  QString fFolder;
  QProcess fProcess;
  int fPort = 0;
};

// A received message read with Python's email module: "subject", "body" (the text part) and
// for each attachment its file name, a tab and its bytes in hexadecimal, one line each.
inline QStringList ReadMailWithPython(const QString& pMessageFile)
{
  static const char* const cScript = R"py(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
print("subject\t" + m["subject"].encode("unicode_escape").decode())
print("body\t" + m.get_body(("plain", "html")).get_content().encode("unicode_escape").decode())
for part in m.iter_attachments():
    print("attachment\t" + part.get_filename() + "\t" + part.get_content().hex())
)py";
  QProcess lPython;
  lPython.start(cSinkPython, {QStringLiteral("-c"), QString::fromUtf8(cScript), pMessageFile});
  if (!lPython.waitForFinished(60000))
    return {};
  return QString::fromUtf8(lPython.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A test with SMTP peers: a folder of its own with a loopback certificate in "cert", and
// each peer writing its messages into a subfolder. Skips when the peer cannot run.
class TSmtpSinkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string lReason = SmtpSinkUnavailableReason();
    if (!lReason.empty())
      GTEST_SKIP() << lReason;
    ASSERT_TRUE(fFolder.isValid());
    ASSERT_TRUE(QDir().mkpath(Sub(QStringLiteral("cert"))));
    ASSERT_FIXTURE(MakeLoopbackCertificate(Sub(QStringLiteral("cert"))));
  }

  QString Sub(const QString& pName) const { return fFolder.path() + QLatin1Char('/') + pName; }

  std::unique_ptr<TSmtpSink> StartSink(const QString& pName, const QStringList& pOptions)
  {
    QDir().mkpath(Sub(pName));
    auto lSink = std::make_unique<TSmtpSink>(Sub(pName), Sub(QStringLiteral("cert")), pOptions);
    EXPECT_GT(lSink->Port(), 0) << "the SMTP peer did not start";
    return lSink;
  }

  QTemporaryDir fFolder;
};
