/*
 * Sends one mail through libcurl, trying a second TLS form when UseSSL is set and the first
 * attempt fails. Send validates everything it can locally, then runs an attempt that builds a
 * fresh handle, headers and MIME tree and returns an error text, empty on success. During the
 * transfer libcurl calls back into a TSmtpDialogue: the watcher notes logins and replies, and the
 * body reader uses those notes to stop a mail whose required login did not happen. The same record
 * then supplies the details for the error text.
 */
#include "reports/text/Qiv.Mail.Smtp.Sender.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/net/Qiv.Net.Curl.h"

#include <QDateTime>
#include <QFileInfo>
#include <memory>

namespace {

// The process's libcurl, loaded and initialised by the first send (see Send).
const TCurlLibrary& Curl()
{
  // Dereferences without a check, so it may be used only after Send has tested CurlLibrary(). The
  // deleters below depend on this too.
  return *CurlLibrary();
}

struct TCurlEasyDeleter
{
  void operator()(CURL* pHandle) const { Curl().EasyCleanup(pHandle); }
};
struct TCurlMimeDeleter
{
  void operator()(curl_mime* pMime) const { Curl().MimeFree(pMime); }
};
struct TCurlListDeleter
{
  void operator()(curl_slist* pList) const { Curl().SListFreeAll(pList); }
};

// What one attempt learns from the dialogue; filled by the debug callback, which sees every
// command and reply but writes nothing anywhere.
struct TSmtpDialogue
{
  QByteArray Body;
  // Offset of the next byte to hand to libcurl, between 0 and Body.size().
  qsizetype BodyPos = 0;
  bool LoginRequired = false;
  bool LoginSent = false;
  // Set by the body reader when it aborts, so that the attempt can tell this abort from other
  // failures.
  bool LoginMissing = false;
  QByteArray LastReply;
};

// Records that an AUTH command went out and keeps the latest non-empty server line. It sees only
// that a login was tried; a rejected login is reported by libcurl itself. Returning 0 lets the
// transfer go on.
int SmtpDialogueWatcher(CURL*, curl_infotype pType, char* pData, size_t pSize, void* pUser)
{
  auto* lDialogue = static_cast<TSmtpDialogue*>(pUser);
  const QByteArray lLine = QByteArray(pData, qsizetype(pSize)).trimmed();
  if (pType == CURLINFO_HEADER_OUT && lLine.startsWith("AUTH "))
    lDialogue->LoginSent = true;
  else if (pType == CURLINFO_HEADER_IN && !lLine.isEmpty())
    lDialogue->LastReply = lLine;
  return 0;
}

// The text body; asked for only after the envelope was accepted, which is the last moment at
// which a login that did not happen can still stop the message.
size_t SmtpBodyReader(char* pBuffer, size_t pSize, size_t pCount, void* pUser)
{
  auto* lDialogue = static_cast<TSmtpDialogue*>(pUser);
  if (lDialogue->LoginRequired && !lDialogue->LoginSent) {
    lDialogue->LoginMissing = true;
    return CURL_READFUNC_ABORT;
  }
  // Copies at most what the buffer holds. With 10 bytes left and a larger buffer it returns 10,
  // and the next call returns 0, which libcurl takes as the end of the data.
  const qsizetype lCount = qMin(qsizetype(pSize * pCount), lDialogue->Body.size() - lDialogue->BodyPos);
  memcpy(pBuffer, lDialogue->Body.constData() + lDialogue->BodyPos, size_t(lCount));
  lDialogue->BodyPos += lCount;
  return size_t(lCount);
}

// Lets libcurl rewind the body if it has to read it again. Only absolute offsets are taken; one
// equal to the body size is valid and means the end.
int SmtpBodySeeker(void* pUser, curl_off_t pOffset, int pOrigin)
{
  auto* lDialogue = static_cast<TSmtpDialogue*>(pUser);
  if (pOrigin != SEEK_SET || pOffset < 0 || pOffset > lDialogue->Body.size())
    return CURL_SEEKFUNC_CANTSEEK;
  lDialogue->BodyPos = qsizetype(pOffset);
  return CURL_SEEKFUNC_OK;
}

bool HasLineBreak(const QString& pText)
{
  return pText.contains(QLatin1Char('\r')) || pText.contains(QLatin1Char('\n'));
}

// A header value in plain ASCII as it is, otherwise as RFC 2047 encoded words, each of whole
// UTF-8 characters.
QByteArray EncodedHeaderValue(const QString& pValue)
{
  bool lIsPlain = true;
  for (const QChar lChar : pValue)
    if (lChar.unicode() < 0x20 || lChar.unicode() > 0x7E)
      lIsPlain = false;
  if (lIsPlain)
    return pValue.toLatin1();
  const QByteArray lUtf8 = pValue.toUtf8();
  QByteArray lResult;
  qsizetype lStart = 0;
  while (lStart < lUtf8.size()) {
    // 45 bytes become 60 base64 characters, and with the 12 characters of framing a word has 72,
    // within the 75 that RFC 2047 allows.
    qsizetype lEnd = qMin(lStart + 45, lUtf8.size());
    // Bytes of the form 10xxxxxx continue a character. If the cut at 45 falls on the third byte of
    // a character that starts at 43, lEnd moves back to 43 and the whole character goes into the
    // next word. A character has at most four bytes, so lEnd stays above lStart.
    while (lEnd < lUtf8.size() && (uchar(lUtf8[lEnd]) & 0xC0) == 0x80)
      --lEnd;
    if (!lResult.isEmpty())
      lResult += ' ';
    lResult += "=?UTF-8?B?" + lUtf8.mid(lStart, lEnd - lStart).toBase64() + "?=";
    lStart = lEnd;
  }
  return lResult;
}

// Trims each entry and drops blank ones, so "a; ;b" gives a and b. The result feeds both the
// envelope and the To header.
QStringList RecipientList(const QString& pMailTo)
{
  QStringList lResult;
  for (const QString& lPart : pMailTo.split(QLatin1Char(';')))
    if (!lPart.trimmed().isEmpty())
      lResult.append(lPart.trimmed());
  return lResult;
}

QString MaskedSecret(QString pText, const QString& pSecret)
{
  // Replacing an empty string would insert the stars around every character.
  if (!pSecret.isEmpty())
    pText.replace(pSecret, QStringLiteral("***"));
  return pText;
}

} // namespace

TSmtpMetaMail::TSmtpMetaMail(const Ref<ISmtpTransportSettings>& pTransportSettings)
    : fTransportSettings(pTransportSettings)
{
}

void TSmtpMetaMail::Send()
{
  if (!fTransportSettings)
    throw EMailException(ResStr("No SMTP mail server address has been set."));
  // IsValid must run before ErrorMessage is read, because it fills that text.
  if (!fTransportSettings->IsValid())
    throw EMailException(fTransportSettings->ErrorMessage());
  if (!IsValid())
    throw EMailException(ErrorMessage());
  if (HasLineBreak(Subject()))
    throw EMailException(ResStr("The subject of the mail must not contain a line break."));
  const QStringList lAttachments = Attachments();
  for (const QString& lPath : lAttachments) {
    if (HasLineBreak(lPath))
      throw EMailException(::Format(ResStr("The attachment name \"%s\" contains a line break."), {lPath}));
    if (!QFileInfo(lPath).isFile())
      throw EMailException(::Format(ResStr("The attachment \"%s\" was not found."), {lPath}));
  }
  // Loads libcurl before anything calls Curl(), and turns a failed load into a readable error.
  if (QString lError; !CurlLibrary(&lError))
    throw EMailException(ResStr("The mail transfer could not be started.") + QLatin1Char(' ') + lError);

  const QString lPassword = fTransportSettings->Password();
  const QString lUsername = fTransportSettings->Username();
  const bool lLoginRequired = fTransportSettings->IsAuthenticationRequired();
  const bool lUseSSL = fTransportSettings->UseSSL();
  const int lPort = fTransportSettings->ServerPort();
  if (lLoginRequired && lUsername.isEmpty())
    throw EMailException(ResStr("The SMTP server requires a login, but no user name has been set."));
  // The address check allows blanks around an IPv6 address; the address itself goes out.
  QString lHost = fTransportSettings->ServerAddress().trimmed();
  // Only an IPv6 address contains a colon here. The URL needs brackets to tell its colons from the
  // port separator: "::1" becomes "[::1]".
  if (lHost.contains(QLatin1Char(':')))
    lHost = QLatin1Char('[') + lHost + QLatin1Char(']');
  const QStringList lRecipients = RecipientList(MailTo());

  // One attempt with implicit TLS (true) or with plain SMTP upgraded by STARTTLS where
  // required; the error text of a failure, empty on success.
  const auto lAttempt = [&](bool pImplicitTls) -> QString {
    std::unique_ptr<CURL, TCurlEasyDeleter> lCurl(Curl().EasyInit());
    if (!lCurl)
      return ResStr("The mail transfer could not be started.");
    CURL* lHandle = lCurl.get();
    TSmtpDialogue lDialogue;
    // A password alone also counts as a required login, which in turn forces TLS below.
    lDialogue.LoginRequired = lLoginRequired || !lPassword.isEmpty();
    QByteArray lBody = Body().toUtf8();
    // Two steps, so that existing CRLF pairs are not doubled: "a\r\nb\nc" becomes "a\nb\nc" and
    // then "a\r\nb\r\nc". Replacing "\n" directly would give "\r\r\n".
    lBody.replace("\r\n", "\n");
    lBody.replace('\n', "\r\n");
    lDialogue.Body = lBody;

    const QByteArray lUrl = QStringLiteral("%1://%2:%3")
                                .arg(pImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), lHost)
                                .arg(lPort)
                                .toUtf8();
    Curl().EasySetOpt(lHandle, CURLOPT_URL, lUrl.constData());
    // Keeps libcurl from using signals for time-outs, which is not safe when Send runs on a worker
    // thread.
    Curl().EasySetOpt(lHandle, CURLOPT_NOSIGNAL, 1L);
    Curl().EasySetOpt(lHandle, CURLOPT_CONNECTTIMEOUT, 30L);
    // Together with the next line this gives up when less than one byte per second moves for 120
    // seconds. No total time limit is set, so a large mail that keeps moving is not cut off.
    Curl().EasySetOpt(lHandle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().EasySetOpt(lHandle, CURLOPT_LOW_SPEED_TIME, 120L);
    // On an smtp URL this demands STARTTLS and fails the attempt if the server does not offer it.
    // If neither condition holds, the session stays plain.
    if (lUseSSL || lDialogue.LoginRequired)
      Curl().EasySetOpt(lHandle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    Curl().EasySetOpt(lHandle, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().EasySetOpt(lHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray lCAFile = fTransportSettings->CAFile().toUtf8();
    // Without a CA file libcurl keeps its default certificate store.
    if (!lCAFile.isEmpty())
      Curl().EasySetOpt(lHandle, CURLOPT_CAINFO, lCAFile.constData());
    const QByteArray lUser = lUsername.toUtf8();
    QByteArray lSecret = lPassword.toUtf8();
    if (!lUser.isEmpty()) {
      Curl().EasySetOpt(lHandle, CURLOPT_USERNAME, lUser.constData());
      Curl().EasySetOpt(lHandle, CURLOPT_PASSWORD, lSecret.constData());
    }
    // The watcher needs the dialogue; nothing of it is printed.
    Curl().EasySetOpt(lHandle, CURLOPT_DEBUGFUNCTION, SmtpDialogueWatcher);
    Curl().EasySetOpt(lHandle, CURLOPT_DEBUGDATA, &lDialogue);
    // libcurl calls the debug function only in verbose mode, so the login check depends on this
    // line.
    Curl().EasySetOpt(lHandle, CURLOPT_VERBOSE, 1L);

    const QByteArray lFrom = MailFrom().trimmed().toUtf8();
    Curl().EasySetOpt(lHandle, CURLOPT_MAIL_FROM, lFrom.constData());
    std::unique_ptr<curl_slist, TCurlListDeleter> lRcpt;
    // Appending returns the list's head, which for a non-empty list is the pointer passed in.
    // Without release(), reset would free the list just extended.
    for (const QString& lRecipient : lRecipients)
      lRcpt.reset(Curl().SListAppend(lRcpt.release(), lRecipient.toUtf8().constData()));
    Curl().EasySetOpt(lHandle, CURLOPT_MAIL_RCPT, lRcpt.get());

    std::unique_ptr<curl_slist, TCurlListDeleter> lHeaders;
    const auto lAddHeader = [&lHeaders](const QByteArray& pHeader) {
      lHeaders.reset(Curl().SListAppend(lHeaders.release(), pHeader.constData()));
    };
    lAddHeader("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    lAddHeader("From: <" + lFrom + ">");
    QByteArray lTo;
    for (const QString& lRecipient : lRecipients)
      lTo += (lTo.isEmpty() ? "<" : ", <") + lRecipient.toUtf8() + ">";
    lAddHeader("To: " + lTo);
    lAddHeader("Subject: " + EncodedHeaderValue(Subject()));
    Curl().EasySetOpt(lHandle, CURLOPT_HTTPHEADER, lHeaders.get());

    std::unique_ptr<curl_mime, TCurlMimeDeleter> lMime(Curl().MimeInit(lHandle));
    curl_mimepart* lBodyPart = Curl().MimeAddPart(lMime.get());
    // The size is that of the unencoded body. No free function is passed, because lDialogue owns
    // the bytes.
    Curl().MimeDataCallbacks(lBodyPart, curl_off_t(lBody.size()), SmtpBodyReader, SmtpBodySeeker, nullptr, &lDialogue);
    Curl().MimeType(lBodyPart, Format() == mfHtml ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8");
    // Keeps the encoded text in short ASCII lines, whatever the body contains.
    Curl().MimeEncoder(lBodyPart, "quoted-printable");
    for (const QString& lPath : lAttachments) {
      curl_mimepart* lPart = Curl().MimeAddPart(lMime.get());
      // Send has checked the file already, but it may have gone or become unreadable since.
      if (Curl().MimeFileData(lPart, QFile::encodeName(lPath).constData()) != CURLE_OK)
        return ::Format(ResStr("The attachment \"%s\" was not found."), {lPath});
      // Only the last path component is sent, so the local folder does not appear in the mail.
      Curl().MimeFileName(lPart, QFileInfo(lPath).fileName().toUtf8().constData());
      Curl().MimeType(lPart, "application/octet-stream");
      Curl().MimeEncoder(lPart, "base64");
    }
    Curl().EasySetOpt(lHandle, CURLOPT_MIMEPOST, lMime.get());

    char lErrorBuffer[CURL_ERROR_SIZE] = {};
    Curl().EasySetOpt(lHandle, CURLOPT_ERRORBUFFER, lErrorBuffer);
    const CURLcode lResult = Curl().EasyPerform(lHandle);
    lSecret.fill('\0');
    if (lResult == CURLE_OK)
      return QString();
    // Tested first, because the reader's abort would otherwise show up as a general libcurl error.
    if (lDialogue.LoginMissing)
      return ResStr("The SMTP server offers no login, but the settings require one; the mail was not sent.");
    QString lText = QString::fromUtf8(lErrorBuffer[0] ? lErrorBuffer : Curl().EasyStrError(lResult));
    // After a failed certificate check the last reply belongs to an earlier command, such as the
    // go-ahead for STARTTLS, and would mislead.
    if (!lDialogue.LastReply.isEmpty() && lResult != CURLE_PEER_FAILED_VERIFICATION)
      lText += QStringLiteral(" (") + QString::fromUtf8(lDialogue.LastReply) + QLatin1Char(')');
    return MaskedSecret(lText, lPassword);
  };

  // With UseSSL, port 465 tries implicit TLS and then STARTTLS, while port 587 tries them the
  // other way round. Both attempts use the same port. Without UseSSL there is a single attempt
  // over an smtp URL.
  const bool lFirstImplicit = lUseSSL && lPort == 465;
  const QString lFirstError = lAttempt(lFirstImplicit);
  if (lFirstError.isEmpty())
    return;
  if (!lUseSSL)
    throw EMailException(lFirstError);
  // The other TLS form, never plain text.
  const QString lSecondError = lAttempt(!lFirstImplicit);
  if (lSecondError.isEmpty())
    return;
  const QString lCrLf = QStringLiteral("\r\n");
  // Sorts the errors by TLS form instead of by attempt, to match the labels below: on port 587 the
  // first error is the STARTTLS one.
  const QString lImplicitError = lFirstImplicit ? lFirstError : lSecondError;
  const QString lStartTlsError = lFirstImplicit ? lSecondError : lFirstError;
  throw EMailException(ResStr("Email connection failed. Please find further details below:") + lCrLf + lCrLf +
                       ResStr("Using encryption SSL/TLS returned error message:") + lCrLf +
                       (lImplicitError.isEmpty() ? QStringLiteral("-") : lImplicitError) + lCrLf + lCrLf +
                       ResStr("Fallback with STARTTLS returned error message:") + lCrLf +
                       (lStartTlsError.isEmpty() ? QStringLiteral("-") : lStartTlsError));
}
