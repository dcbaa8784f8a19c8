/*
 * Validates mail addresses, carries the fields of a message and sends it on a pool thread. IsValid
 * passes the sender and then the recipients to IsValidAddress, which cuts a list with SplitList
 * and checks its parts one by one against one of two shared patterns. The outcome stays in
 * fErrorMessage until the next check. TMailSendWorkerItem holds a reference to the message, and
 * its DoWork turns two kinds of exception into a text to be read once the item is done.
 */
#include "reports/text/Qiv.Mail.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"

#include <QRegularExpression>

QIV_REGISTER_INTERFACE_TYPE(IMail);

namespace {

// Compiled once; QRegularExpression matches from any thread at the same time.
const QRegularExpression& SimpleAddressPattern()
{
  static const QRegularExpression sPattern(
      QStringLiteral(R"re(^[_a-zA-Z0-9-]+(\.[_a-zA-Z0-9-]+)*@([a-zA-Z0-9-]+\.)+[a-zA-Z0-9]+$)re"),
      QRegularExpression::CaseInsensitiveOption);
  return sPattern;
}

// RFC 5322 addresses with a dot-atom or quoted-string local part.
const QRegularExpression& ExtendedAddressPattern()
{
  static const QRegularExpression sPattern(
      QStringLiteral(
          R"re(^((([a-zA-Z0-9!#$%&*\+/=\?^_`{|}~-]+(\.[a-zA-Z0-9!#$%&*\+/=\?^_`{|}~-]+)*)|("([\x01-\x08\x0B\x0C\x0E-\x1F\x21\x23-\x5B\x5D-\x7F]|(\\[\x01-\x0B\x0E-\x7F]))+"))@([a-zA-Z0-9-]+\.)+[a-zA-Z0-9]+)$)re"),
      QRegularExpression::CaseInsensitiveOption);
  return sPattern;
}

// The whole text must match: "$" alone would also accept a line break at the end, which
// would let a recipient carry a line of its own into the message header.
bool MatchesWhole(const QRegularExpression& pPattern, const QString& pText)
{
  const QRegularExpressionMatch lMatch = pPattern.match(pText);
  return lMatch.hasMatch() && lMatch.capturedLength(0) == pText.length();
}

QString NoValidAddressText(const char* pFieldName)
{
  return Format(ResStr("No valid email address was specified for \"%s\"."), {ResStr(pFieldName)});
}

} // namespace

QString TMailFormatHelper::ToString(TMailFormat pValue)
{
  switch (pValue) {
  case mfHtml: return QStringLiteral("HTML");
  case mfText: return QStringLiteral("TEXT");
  }
  throw EUnknownEnumException::CreateForValue(pValue);
}

TMail::TMail()
    : fSubject(DefaultSubject())
{
}

QString TMail::DefaultSubject()
{
  return ::Format(ResStr("%s Report"), {TPath::ApplicationTitle()});
}

void TMail::Assign(IMail* pValue)
{
  // A null source leaves this message as it is. The error text is not taken over, so IsValid has
  // to run again on the copy.
  if (!pValue)
    return;
  SetMailFrom(pValue->MailFrom());
  SetMailTo(pValue->MailTo());
  SetBody(pValue->Body());
  SetSubject(pValue->Subject());
  SetFormat(pValue->Format());
  SetAttachments(pValue->Attachments());
}

bool TMail::IsValid()
{
  // The sender is checked first and the checks end at the first failure: when both fields are bad,
  // the text names "Mail From".
  fErrorMessage.clear();
  if (!IsValidAddress(MailFrom(), true, false))
    fErrorMessage = NoValidAddressText("Mail From");
  else if (!IsValidAddress(MailTo(), true, true))
    fErrorMessage = NoValidAddressText("Mail To");
  return fErrorMessage.isEmpty();
}

bool TMail::IsPropertyStored(const QMetaProperty& pProperty) const
{
  if (QByteArrayView(pProperty.name()) == "Subject")
    return Subject() != DefaultSubject();
  return TPublishedObject::IsPropertyStored(pProperty);
}

bool TMail::IsValidAddress(const QString& pAddressString, bool pUseExtended, bool pAllowMultipleAddresses)
{
  const bool lHasSemicolon = pAddressString.contains(QLatin1Char(';'));
  bool lIsList = false;
  if (pUseExtended && pAllowMultipleAddresses)
    lIsList = lHasSemicolon;
  else if (pAllowMultipleAddresses)
    lIsList = lHasSemicolon || pAddressString.contains(QLatin1Char(','));
  if (lIsList) {
    const QChar lSeparator = pUseExtended || lHasSemicolon ? QLatin1Char(';') : QLatin1Char(',');
    for (const QString& lPart : SplitList(pAddressString, lSeparator))
      if (!IsValidAddress(lPart.trimmed(), pUseExtended, false))
        return false;
    return true;
  }
  return MatchesWhole(pUseExtended ? ExtendedAddressPattern() : SimpleAddressPattern(), pAddressString);
}

// Splitting a;"b;c"; at ";" gives three parts: a, then b;c without its quotes, then an empty one.
// An empty text gives an empty list.
QStringList TMail::SplitList(const QString& pText, QChar pSeparator)
{
  const QChar lQuote = QLatin1Char('"');
  QStringList lResult;
  const qsizetype lLength = pText.length();
  qsizetype lPos = 0;
  while (lPos < lLength) {
    QString lPart;
    if (pText[lPos] == lQuote) {
      ++lPos;
      while (lPos < lLength) {
        if (pText[lPos] == lQuote) {
          // A doubled quote stands for one quote character and does not end the part.
          if (lPos + 1 < lLength && pText[lPos + 1] == lQuote) {
            lPart += lQuote;
            lPos += 2;
            continue;
          }
          ++lPos; // past the closing quote
          break;
        }
        lPart += pText[lPos++];
      }
    } else {
      const qsizetype lStart = lPos;
      // A quote inside an unquoted part shields separators up to the next quote; here the quotes
      // stay in the result.
      bool lInQuotes = false;
      while (lPos < lLength && (lInQuotes || pText[lPos] != pSeparator)) {
        if (pText[lPos] == lQuote)
          lInQuotes = !lInQuotes;
        ++lPos;
      }
      lPart = pText.mid(lStart, lPos - lStart);
    }
    lResult.append(lPart);
    if (lPos < lLength && pText[lPos] == pSeparator) {
      ++lPos;
      // Without this the loop would end at the separator and the empty last part would be lost.
      if (lPos == lLength)
        lResult.append(QString());
    }
  }
  return lResult;
}

TMailSendWorkerItem::TMailSendWorkerItem(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                                         Ref<ICancellationIndicator> pCancellationToken)
    : TBasicWorkItem(std::move(pCancellationToken), std::move(pOnWorkDone))
    , fMail(pMail)
{
}

Ref<TMailSendWorkerItem> TMailSendWorkerItem::CreateNoAdd(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                                                          Ref<ICancellationIndicator> pCancellationToken)
{
  return Make<TMailSendWorkerItem>(pMail, std::move(pOnWorkDone), std::move(pCancellationToken));
}

Ref<IWorkItem> TMailSendWorkerItem::CreateAndQueue(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                                                   Ref<ICancellationIndicator> pCancellationToken)
{
  Ref<IWorkItem> lItem = CreateNoAdd(pMail, std::move(pOnWorkDone), std::move(pCancellationToken));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  return lItem;
}

void TMailSendWorkerItem::DoWork()
{
  // Cleared first, so that a text from an earlier run is not taken for a failure of this one.
  fErrorMessage.clear();
  try {
    fMail->Send();
  } catch (const EMailException& lError) {
    fErrorMessage = lError.Message();
  } catch (const EOSError&) {
    fErrorMessage = ResStr("Error sending mail. Please make sure that your email client is installed correctly.");
  }
}
