// The mail settings of a built korvalin run against the SMTP peer of SmtpSinkTestSupport.h:
// the switches that name the sender and the peer, and a password stored in the run's
// settings file in the form the settings read (no switch sets a password).
#pragma once

#include "core/base/Qiv.StringUtils.Cipher.h"
#include "reports/text/Qiv.Mail.Smtp.h"
#include "tests/app/KorvalinRunSupport.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace KorvalinRun {

// The switches of the sender and the server at pPort on 127.0.0.1.
inline QStringList MailServerSwitches(int pPort)
{
  return {QStringLiteral("-Mail\\MailFrom"),
          QStringLiteral("korvalin@example.test"),
          QStringLiteral("-MailTransportSettings\\ServerAddress"),
          QStringLiteral("127.0.0.1"),
          QStringLiteral("-MailTransportSettings\\ServerPort"),
          QString::number(pPort)};
}

// The settings file of runs with the home pHome keeps pUser and pPassword for the mail
// server: a run saves its settings (with those pSwitches set), then the password goes into
// the file (ASSERTs).
inline void StoreMailPassword(const QString& pHome, const QString& pUser, const QString& pPassword,
                              const QStringList& pSwitches = {})
{
  const TRun lSave = Run(QStringList{QStringLiteral("-NOGUI"), QStringLiteral("-SaveSettings"),
                                     QStringLiteral("-MailTransportSettings\\Username"), pUser} +
                             pSwitches,
                         Options(pHome));
  ASSERT_EQ(lSave.ExitCode, 0) << lSave.ErrorText().toStdString();
  QString lFile;
  for (QDirIterator lFiles(pHome, {QStringLiteral("GlobalOptions.xml")}, QDir::Files, QDirIterator::Subdirectories);
       lFiles.hasNext();)
    lFile = lFiles.next();
  ASSERT_FALSE(lFile.isEmpty());
  QFile lIn(lFile);
  ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
  QByteArray lSettings = lIn.readAll();
  lIn.close();
  const QByteArray lStored = EncryptString(pPassword, TSmtpTransportSettings::cLegacyPasswordKey).toUtf8();
  const qsizetype lSection = lSettings.indexOf("<MailTransportSettings");
  ASSERT_GE(lSection, 0);
  const qsizetype lEnd = lSettings.indexOf("</MailTransportSettings>", lSection);
  const qsizetype lAt = lSettings.indexOf("<Password", lSection);
  ASSERT_TRUE(lAt > lSection && lAt < lEnd);
  const qsizetype lClose = lSettings.indexOf('>', lAt);
  const qsizetype lStop = lSettings.at(lClose - 1) == '/' ? lClose + 1 : lSettings.indexOf("</Password>", lAt) + 11;
  lSettings.replace(lAt, lStop - lAt, "<Password>" + lStored + "</Password>");
  QFile lOut(lFile);
  ASSERT_TRUE(lOut.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(lOut.write(lSettings), lSettings.size());
}

} // namespace KorvalinRun
