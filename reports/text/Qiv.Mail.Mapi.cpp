/*
 * Hands a mail to the desktop's mail program by building an argument list for xdg-email and
 * waiting for that process to end. Checks come first, then the body is passed inline or written to
 * a temporary file, then attachments and recipients are added. Each failure leaves Send as an
 * EMailException, and the local objects clean up the folder and the process.
 */
#include "reports/text/Qiv.Mail.Mapi.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The recipients of a ";" list as one mailto: URI, each address percent-encoded.
QString MailToUri(const QString& pMailTo)
{
  // Blank entries are dropped, so "a; ;b" gives "mailto:a,b" and an empty list gives a bare
  // "mailto:". Encoding keeps "@" but turns "?" and "&" into %3F and %26, so an address cannot add
  // fields to the URI.
  QStringList lEncoded;
  for (const QString& lPart : TMail::SplitList(pMailTo, QLatin1Char(';')))
    if (!lPart.trimmed().isEmpty())
      lEncoded.append(QString::fromLatin1(QUrl::toPercentEncoding(lPart.trimmed(), "@")));
  return QStringLiteral("mailto:") + lEncoded.join(QLatin1Char(','));
}

// Writes pData as a new file pPath (never an existing one, never through a link).
void WriteNewBodyFile(const QString& pPath, const QByteArray& pData)
{
  QFile lFile(pPath);
  // NewOnly makes open fail if the path exists. Writes are buffered, so a full disk may show only
  // at the flush.
  if (!lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) || lFile.write(pData) != pData.size() || !lFile.flush())
    throw EMailException(
        ::Format(ResStr("The mail body could not be written to \"%s\": %s"), {pPath, lFile.errorString()}));
}

} // namespace

void TMapiMessage::Send()
{
  if (!MailTo().trimmed().isEmpty() && !IsValidAddress(MailTo(), true, true))
    throw EMailException(::Format(ResStr("No valid email address was specified for \"%s\"."), {ResStr("Mail To")}));
  const QString lProgram = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (lProgram.isEmpty())
    throw EMailException(ResStr("No mail program can be reached: xdg-email (package xdg-utils) was not found."));

  QStringList lArguments{QStringLiteral("--utf8")};
  if (!Subject().isEmpty())
    lArguments << QStringLiteral("--subject") << Subject();
  QStringList lFiles;
  QTemporaryDir lBodyFolder; // lives until xdg-email has returned
  const QByteArray lBody = Body().toUtf8();
  // The limit counts UTF-8 bytes, not characters: 102400 bytes still go inline, 102401 go as a
  // file. Linux refuses a single argument of 128 KiB or more.
  if (Format() == mfHtml || lBody.size() > cMaxInlineBody) {
    if (!lBodyFolder.isValid())
      throw EMailException(::Format(ResStr("The mail body could not be written to \"%s\": %s"),
                                    {lBodyFolder.path(), lBodyFolder.errorString()}));
    const QString lPath =
        lBodyFolder.filePath(Format() == mfHtml ? QStringLiteral("Report.html") : QStringLiteral("Report.txt"));
    WriteNewBodyFile(lPath, lBody);
    lFiles.append(lPath);
  } else if (!Body().isEmpty()) {
    lArguments << QStringLiteral("--body") << Body();
  }
  for (const QString& lPath : Attachments()) {
    if (!QFileInfo(lPath).isFile())
      throw EMailException(::Format(ResStr("The attachment \"%s\" was not found."), {lPath}));
    // Made absolute because the mail program may run in another working directory.
    lFiles.append(QFileInfo(lPath).absoluteFilePath());
  }
  for (const QString& lPath : lFiles)
    lArguments << QStringLiteral("--attach") << lPath;
  lArguments << MailToUri(MailTo());

  QProcess lProcess;
  // Error output is merged in so that readAll below can quote it in the refusal message.
  lProcess.setProcessChannelMode(QProcess::MergedChannels);
  // A program that tries to prompt reads end of file instead of waiting for input.
  lProcess.setStandardInputFile(QProcess::nullDevice());
  lProcess.start(lProgram, lArguments);
  if (!lProcess.waitForStarted(30000))
    throw EMailException(::Format(ResStr("The mail program could not be started: %s"), {lProcess.errorString()}));
  if (!lProcess.waitForFinished(int(std::chrono::milliseconds(cHandOffTimeout).count()))) {
    lProcess.kill();
    // Gives the killed process time to end before the throw removes lBodyFolder.
    lProcess.waitForFinished(30000);
    throw EMailException(ResStr("The mail program did not take the mail in time."));
  }
  if (lProcess.exitStatus() != QProcess::NormalExit || lProcess.exitCode() != 0)
    throw EMailException(
        ::Format(ResStr("The mail program refused the mail (exit code %d): %s"),
                 {QString::number(lProcess.exitCode()), QString::fromLocal8Bit(lProcess.readAll()).trimmed()}));
}
