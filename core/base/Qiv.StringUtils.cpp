#include "core/base/Qiv.StringUtils.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.Wildcards.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

TSysCharSet CharSet(QStringView pChars)
{
  TSysCharSet lResult;
  for (QChar lChar : pChars)
    if (lChar.unicode() < 256)
      lResult.set(lChar.unicode());
  return lResult;
}

// ---- Delphi text semantics --------------------------------------------------------------

int64_t Round(double pValue) noexcept
{
  return static_cast<int64_t>(std::nearbyint(pValue));
}

namespace {
char16_t AsciiUpper(char16_t pChar) noexcept
{
  return (pChar >= u'a' && pChar <= u'z') ? static_cast<char16_t>(pChar - 0x20) : pChar;
}
} // namespace

int CompareText(QStringView pA, QStringView pB) noexcept
{
  const qsizetype lCount = std::min(pA.size(), pB.size());
  for (qsizetype i = 0; i < lCount; ++i) {
    const int lDiff = int(AsciiUpper(pA[i].unicode())) - int(AsciiUpper(pB[i].unicode()));
    if (lDiff != 0)
      return lDiff;
  }
  return static_cast<int>(pA.size() - pB.size());
}

bool SameText(QStringView pA, QStringView pB) noexcept
{
  return pA.size() == pB.size() && CompareText(pA, pB) == 0;
}

int AnsiCompareText(const QString& pA, const QString& pB)
{
  return QString::localeAwareCompare(pA.toCaseFolded(), pB.toCaseFolded());
}

// ---- Formatting with numbered placeholders ------------------------------------------------

namespace {
QString ApplyFormatEscapes(const QString& pText)
{
  QString lResult = pText;
  lResult.replace(QStringLiteral("\\t"), QStringLiteral("\t"), Qt::CaseInsensitive);
  lResult.replace(QStringLiteral("\\r"), QStringLiteral("\r"), Qt::CaseInsensitive);
  lResult.replace(QStringLiteral("\\n"), QStringLiteral("\n"), Qt::CaseInsensitive);
  lResult.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  lResult.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return lResult;
}
} // namespace

// Escapes applied, "{i}" turned into "%i:s" for i = 0..8, then formatted.
QString FormatNumbered(const QString& pText, const QStringList& pArgs)
{
  QString lFormat = ApplyFormatEscapes(pText);
  for (int i = 0; i <= 8; ++i)
    lFormat.replace(QStringLiteral("{%1}").arg(i), QStringLiteral("%%1:s").arg(i));
  return Format(lFormat, pArgs);
}

QString FormatText(const QString& pText, const QString& pArg0)
{
  return FormatNumbered(pText, {pArg0});
}

QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1)
{
  return FormatNumbered(pText, {pArg0, pArg1});
}

QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1, const QString& pArg2)
{
  return FormatNumbered(pText, {pArg0, pArg1, pArg2});
}

QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1, const QString& pArg2,
                   const QString& pArg3)
{
  return FormatNumbered(pText, {pArg0, pArg1, pArg2, pArg3});
}

QString FormatText(const QString& pText, int64_t pArg0)
{
  return FormatNumbered(pText, {QString::number(pArg0)});
}

QString FormatText(const QString& pText, int64_t pArg0, int64_t pArg1)
{
  return FormatNumbered(pText, {QString::number(pArg0), QString::number(pArg1)});
}

QString FormatTextIntArg(const QString& pText, const QString& pArg0, int64_t pArg1)
{
  QString lText = pText;
  lText.replace(QStringLiteral("{1:d}"), QStringLiteral("{1}"));
  return FormatNumbered(lText, {pArg0, QString::number(pArg1)});
}

// ---- Splitting and joining ------------------------------------------------------------------

namespace {
void AddField(QStringList& pFields, QString pField, bool pQuoted, QChar pQuoteChar, int pFlags)
{
  if (pFlags & SPLIT_TRIM) {
    pField = pField.trimmed();
    if (!pQuoted && !(pFlags & SPLIT_KEEP_QUOTES) && pField.size() >= 2 && pField.front() == pQuoteChar &&
        pField.back() == pQuoteChar)
      pField = pField.mid(1, pField.size() - 2);
  }
  if (pQuoted && (pFlags & SPLIT_KEEP_QUOTES))
    pField = pQuoteChar + pField + pQuoteChar;
  if (pField.isEmpty() && (pFlags & SPLIT_SKIP_EMPTY))
    return;
  pFields << pField;
}
} // namespace

QStringList SplitText(const QString& pText, QChar pDelimiter, QChar pQuoteChar, int pFlags)
{
  QStringList lFields;
  if (pText.isEmpty())
    return lFields;
  const qsizetype lLength = pText.size();
  qsizetype i = 0;
  while (true) {
    QString lField;
    bool lQuoted = false;
    if (i < lLength && pText.at(i) == pQuoteChar) {
      // A quoted field: doubled quote characters stand for one.
      lQuoted = true;
      ++i;
      while (i < lLength) {
        if (pText.at(i) == pQuoteChar) {
          if (i + 1 < lLength && pText.at(i + 1) == pQuoteChar) {
            lField += pQuoteChar;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lField += pText.at(i++);
      }
    }
    // The rest up to the delimiter; a quote character starts a run that may hold it.
    bool lInRun = false;
    while (i < lLength && (lInRun || pText.at(i) != pDelimiter)) {
      if (pText.at(i) == pQuoteChar)
        lInRun = !lInRun;
      lField += pText.at(i++);
    }
    AddField(lFields, lField, lQuoted, pQuoteChar, pFlags);
    if (i >= lLength)
      break;
    ++i; // the delimiter
    if (i >= lLength) {
      AddField(lFields, QString(), false, pQuoteChar, pFlags);
      break;
    }
  }
  return lFields;
}

void SplitToStrings(const QString& pText, QStringList& pStrings, QChar pDelimiter, QChar pQuoteChar, int pFlags)
{
  pStrings << SplitText(pText, pDelimiter, pQuoteChar, pFlags);
}

QStringList SplitByText(const QString& pText, const QString& pSeparator, bool pSkipEmpty)
{
  QStringList lResult;
  const QStringList lPieces = pSeparator.isEmpty() ? QStringList{pText} : pText.split(pSeparator);
  for (qsizetype i = 0; i < lPieces.size(); ++i) {
    const QString lPiece = lPieces.at(i).trimmed();
    const bool lLast = i == lPieces.size() - 1;
    if (lPiece.isEmpty() && (pSkipEmpty || lLast))
      continue;
    lResult << lPiece;
  }
  return lResult;
}

QString JoinStrings(const QStringList& pStrings, const QString& pSeparator)
{
  return pStrings.join(pSeparator);
}

QString JoinQuotedStrings(const QStringList& pStrings, const QString& pSeparator, const QString& pQuote)
{
  QStringList lQuoted;
  lQuoted.reserve(pStrings.size());
  for (const QString& lItem : pStrings)
    lQuoted << pQuote + lItem + pQuote;
  return lQuoted.join(pSeparator);
}

QString CombineText(const QString& pText, const QString& pAddition, const QString& pSeparator)
{
  if (pAddition.isEmpty())
    return pText;
  if (pText.isEmpty())
    return pAddition;
  if (pSeparator.isEmpty() || pText.endsWith(pSeparator) || pAddition.startsWith(pSeparator, Qt::CaseInsensitive))
    return pText + pAddition;
  return pText + pSeparator + pAddition;
}

// ---- Quoting, prefixes and suffixes ---------------------------------------------------------

bool IsQuoted(const QString& pText, QChar pQuote)
{
  return pText.size() >= 3 && pText.front() == pQuote && pText.back() == pQuote;
}

QString Quote(const QString& pText, QChar pQuote)
{
  if (pText.isEmpty() || IsQuoted(pText, pQuote))
    return pText;
  return pQuote + pText + pQuote;
}

QString Unquote(const QString& pText, QChar pQuote)
{
  return IsQuoted(pText, pQuote) ? pText.mid(1, pText.size() - 2) : pText;
}

QString EnsureLeadingChar(const QString& pText, QChar pChar)
{
  return (pText.isEmpty() || pText.front() == pChar) ? pText : pChar + pText;
}

QString RemoveLeadingChar(const QString& pText, QChar pChar)
{
  return (!pText.isEmpty() && pText.front() == pChar) ? pText.mid(1) : pText;
}

QString EnsureTrailingChar(const QString& pText, QChar pChar)
{
  return (pText.isEmpty() || pText.back() == pChar) ? pText : pText + pChar;
}

QString RemoveTrailingChar(const QString& pText, QChar pChar)
{
  return (!pText.isEmpty() && pText.back() == pChar) ? pText.chopped(1) : pText;
}

QString EnsureLeadingText(const QString& pText, const QString& pPrefix)
{
  return (pText.isEmpty() || pText.startsWith(pPrefix, Qt::CaseInsensitive)) ? pText : pPrefix + pText;
}

QString EnsureTrailingText(const QString& pText, const QString& pSuffix)
{
  return (pText.isEmpty() || pText.endsWith(pSuffix, Qt::CaseInsensitive)) ? pText : pText + pSuffix;
}

QString RemovePrefix(const QString& pText, const QString& pAffix)
{
  return (!pAffix.isEmpty() && pText.startsWith(pAffix, Qt::CaseInsensitive)) ? pText.mid(pAffix.size()) : pText;
}

QString RemoveSuffix(const QString& pText, const QString& pAffix)
{
  return (!pAffix.isEmpty() && pText.endsWith(pAffix, Qt::CaseInsensitive)) ? pText.chopped(pAffix.size()) : pText;
}

QString RemoveLeadingText(const QString& pText, const QString& pPrefix)
{
  if (pPrefix.isEmpty())
    return pText;
  QStringView lRest(pText);
  while (lRest.startsWith(pPrefix, Qt::CaseInsensitive))
    lRest = lRest.mid(pPrefix.size());
  return lRest.toString();
}

QString RemoveTrailingText(const QString& pText, const QString& pSuffix)
{
  if (pSuffix.isEmpty())
    return pText;
  QStringView lRest(pText);
  while (lRest.endsWith(pSuffix))
    lRest.chop(pSuffix.size());
  return lRest.toString();
}

QString CleanCaption(const QString& pCaption)
{
  QString lCaption = pCaption;
  lCaption.remove(QLatin1Char('&')).replace(QLatin1Char('_'), QLatin1Char(' '));
  return RemoveTrailingText(lCaption, QStringLiteral("..."));
}

namespace {
QString TrimBy(const QString& pText, bool pLeft, bool pRight, const std::function<bool(QChar)>& pRemove)
{
  qsizetype lStart = 0;
  qsizetype lEnd = pText.size();
  if (pLeft)
    while (lStart < lEnd && pRemove(pText.at(lStart)))
      ++lStart;
  if (pRight)
    while (lEnd > lStart && pRemove(pText.at(lEnd - 1)))
      --lEnd;
  return pText.mid(lStart, lEnd - lStart);
}
} // namespace

QString TrimChars(const QString& pText, const TSysCharSet& pChars)
{
  return TrimBy(pText, true, true, [&](QChar c) { return c.unicode() < 256 && pChars.test(c.unicode()); });
}

QString TrimCharsOf(const QString& pText, const QString& pChars, bool pLeft, bool pRight, bool pInvert)
{
  return TrimBy(pText, pLeft, pRight, [&](QChar c) { return pChars.contains(c) != pInvert; });
}

QString PadText(const QString& pText, int pWidth, bool pLeft, QChar pChar)
{
  if (pText.size() >= pWidth)
    return pText;
  const QString lPadding(pWidth - pText.size(), pChar);
  return pLeft ? lPadding + pText : pText + lPadding;
}

QString TruncateText(const QString& pText, int pMaxLength, bool pKeepEnd, QChar pMarkChar)
{
  if (pMaxLength <= 0)
    return QString();
  if (pText.size() <= pMaxLength)
    return pText;
  if (pKeepEnd)
    return pMarkChar + pText.right(pMaxLength - 1);
  return pText.left(pMaxLength - 1) + pMarkChar;
}

// ---- Searching and counting ----------------------------------------------------------------

bool IsSeparatorChar(QChar pChar, bool pExtended) noexcept
{
  const char16_t c = pChar.unicode();
  if (c == 0 || c == u'\t' || c == u'\n' || c == u'\r' || c == u' ')
    return true;
  if (!pExtended || c > 0x7E)
    return false;
  return (c >= 0x21 && c <= 0x2A) || (c >= 0x2C && c <= 0x2F) || (c >= 0x3A && c <= 0x3C) || (c >= 0x3E && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool ContainsChar(const QString& pText, QChar pChar)
{
  return pText.contains(pChar);
}

bool ContainsAnyChar(const QString& pText, const QString& pChars)
{
  for (QChar lChar : pChars)
    if (pText.contains(lChar))
      return true;
  return false;
}

bool IsWildcardChar(QChar pChar) noexcept
{
  return pChar == QLatin1Char('*') || pChar == QLatin1Char('?');
}

bool ContainsWildcard(const QString& pText)
{
  return std::any_of(pText.begin(), pText.end(), IsWildcardChar);
}

bool ContainsText(const QString& pText, const QString& pSubText, bool pIgnoreCase)
{
  return pText.contains(pSubText, pIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool ContainsEscapedSlash(const QString& pText)
{
  return pText.contains(QStringLiteral("\\/")) || pText.contains(QStringLiteral("\\\\"));
}

bool ContainsFormatSpecifier(const QString& pText)
{
  for (const char* lForm : {"%s ", "%d ", "\"%s\"", "\"%d\""})
    if (pText.contains(QLatin1StringView(lForm), Qt::CaseInsensitive))
      return true;
  return false;
}

int CountChar(const QString& pText, QChar pChar)
{
  return static_cast<int>(pText.count(pChar));
}

int CountText(const QString& pText, const QString& pSubText)
{
  if (pSubText.isEmpty())
    return 0;
  int lCount = 0;
  for (qsizetype lPos = pText.indexOf(pSubText); lPos >= 0; lPos = pText.indexOf(pSubText, lPos + pSubText.size()))
    ++lCount;
  return lCount;
}

int LastPos(const QString& pText, const QString& pSubText)
{
  if (pSubText.isEmpty())
    return 0;
  return static_cast<int>(pText.lastIndexOf(pSubText) + 1);
}

int PosText(const QString& pSubText, const QString& pText, int pOffset)
{
  if (pSubText.isEmpty() || pOffset < 1)
    return 0;
  const qsizetype lLast = pText.size() - pSubText.size();
  for (qsizetype i = pOffset - 1; i <= lLast; ++i)
    if (SameText(QStringView(pText).mid(i, pSubText.size()), pSubText))
      return static_cast<int>(i + 1);
  return 0;
}

QString TextAfterLast(const QString& pText, const QString& pSubText)
{
  const qsizetype lPos = pSubText.isEmpty() ? -1 : pText.lastIndexOf(pSubText);
  return lPos < 0 ? pText : pText.mid(lPos + pSubText.size());
}

QString TextBeforeNth(const QString& pText, const QString& pSubText, int pN)
{
  if (pSubText.isEmpty() || pN < 1)
    return pText;
  qsizetype lPos = -1;
  for (int i = 0; i < pN; ++i) {
    lPos = pText.indexOf(pSubText, lPos + 1);
    if (lPos < 0)
      return pText;
  }
  return pText.left(lPos);
}

QString TextBeforeWildcard(const QString& pText)
{
  const auto lPos = std::find_if(pText.begin(), pText.end(), IsWildcardChar);
  return pText.left(lPos - pText.begin());
}

int64_t FirstIntegerInText(const QString& pText)
{
  for (const QString& lToken : pText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool lOk = false;
    const qlonglong lValue = lToken.toLongLong(&lOk);
    if (lOk && lValue != 0)
      return lValue;
  }
  return 0;
}

bool SameString(const QString& pA, const QString& pB, bool pIgnoreCase)
{
  return QString::compare(pA, pB, pIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool CompareStrings(const QString& pA, const QString& pB, int pFlags)
{
  if (pFlags & COMPARE_UNQUOTE)
    return SameString(Unquote(pA), Unquote(pB), pFlags & COMPARE_IGNORE_CASE);
  return SameString(pA, pB, pFlags & COMPARE_IGNORE_CASE);
}

bool WideEquals(const QString& pWide, const QString& pText)
{
  return pWide == pText;
}

bool WideStartsWith(const QString& pWide, const QString& pText)
{
  return pWide.startsWith(pText);
}

// ---- Replacing ------------------------------------------------------------------------------

void ReplaceTextIgnoreCase(QString& pText, const QString& pOld, const QString& pNew)
{
  if (!pOld.isEmpty())
    pText.replace(pOld, pNew, Qt::CaseInsensitive);
}

QString ReplaceAllPairs(const QString& pText, const QStringList& pFrom, const QStringList& pTo)
{
  QString lResult = pText;
  for (qsizetype i = 0; i < pFrom.size() && i < pTo.size(); ++i)
    ReplaceTextIgnoreCase(lResult, pFrom.at(i), pTo.at(i));
  return lResult;
}

QString ReplaceAllOf(const QString& pText, const QStringList& pValues, const QString& pReplacement)
{
  QString lResult = pText;
  for (const QString& lValue : pValues)
    ReplaceTextIgnoreCase(lResult, lValue, pReplacement);
  return lResult;
}

QString ReplaceChars(const QString& pText, const QString& pChars, QChar pReplacement)
{
  QString lResult = pText;
  for (QChar& lChar : lResult)
    if (pChars.contains(lChar))
      lChar = pReplacement;
  return lResult;
}

QString RemoveChars(const QString& pText, const QString& pChars)
{
  QString lResult;
  lResult.reserve(pText.size());
  for (QChar lChar : pText)
    if (!pChars.contains(lChar))
      lResult += lChar;
  return lResult;
}

QString RemoveText(const QString& pText, const QString& pSubText, int pFlags)
{
  if (pSubText.isEmpty())
    return pText;
  const Qt::CaseSensitivity lCase = (pFlags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  QString lResult = pText;
  if (pFlags & rfReplaceAll)
    return lResult.remove(pSubText, lCase);
  const qsizetype lPos = lResult.indexOf(pSubText, 0, lCase);
  return lPos < 0 ? lResult : lResult.remove(lPos, pSubText.size());
}

QString DoubleChar(const QString& pText, QChar pChar)
{
  QString lResult = pText;
  return lResult.replace(pChar, QString(2, pChar));
}

QString ReplaceLineBreaks(const QString& pText, QChar pChar)
{
  const QString lMark(pChar);
  QString lResult = pText;
  lResult.replace(QStringLiteral("\r\n"), lMark).replace(QLatin1Char('\r'), lMark).replace(QLatin1Char('\n'), lMark);
  if (pChar != QChar(0))
    lResult.replace(QString(2, pChar), lMark);
  return lResult;
}

namespace {
bool IsUnsafeXMLChar(char16_t c) noexcept
{
  return c == 0x200E || c == 0x200F || c == 0x202A || c == 0x202C || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE ||
         c == 0xFFFF || c == 0x0005;
}
} // namespace

QString ReplaceUnsafeXMLChars(const QString& pText, const QString& pReplacement)
{
  if (std::none_of(pText.begin(), pText.end(), [](QChar c) { return IsUnsafeXMLChar(c.unicode()); }))
    return pText;
  QString lResult;
  lResult.reserve(pText.size());
  for (QChar lChar : pText)
    if (IsUnsafeXMLChar(lChar.unicode()))
      lResult += pReplacement;
    else
      lResult += lChar;
  return lResult;
}

QString CaptionToText(const QString& pCaption)
{
  QString lResult = pCaption;
  lResult.remove(QLatin1Char('&')).replace(QLatin1Char('_'), QLatin1Char(' '));
  if (lResult.endsWith(QStringLiteral("...")))
    lResult.chop(3);
  return lResult;
}

// ---- Regular expressions ----------------------------------------------------------------------

namespace {
QRegularExpression MakeRegEx(const QString& pPattern, bool pCaseSensitive, bool pSingleLine = false,
                             bool pMultiLine = false)
{
  QRegularExpression::PatternOptions lOptions = QRegularExpression::NoPatternOption;
  if (!pCaseSensitive)
    lOptions |= QRegularExpression::CaseInsensitiveOption;
  if (pSingleLine)
    lOptions |= QRegularExpression::DotMatchesEverythingOption;
  if (pMultiLine)
    lOptions |= QRegularExpression::MultilineOption;
  return QRegularExpression(pPattern, lOptions);
}
} // namespace

bool RegExIsMatch(const QString& pText, const QString& pPattern)
{
  const QRegularExpression lRegEx = MakeRegEx(pPattern, false);
  return lRegEx.isValid() && lRegEx.match(pText).hasMatch();
}

int RegExPos(const QString& pPattern, const QString& pText, int& pLength)
{
  pLength = -1;
  const QRegularExpression lRegEx = MakeRegEx(pPattern, false);
  if (!lRegEx.isValid())
    return -1;
  const QRegularExpressionMatch lMatch = lRegEx.match(pText);
  if (!lMatch.hasMatch())
    return -1;
  pLength = static_cast<int>(lMatch.capturedLength());
  return static_cast<int>(lMatch.capturedStart());
}

QString RegExGroup(const QString& pPattern, const QString& pText, int pGroupIndex)
{
  const QRegularExpression lRegEx = MakeRegEx(pPattern, false);
  if (!lRegEx.isValid() || pGroupIndex < 0)
    return QString();
  const QRegularExpressionMatch lMatch = lRegEx.match(pText);
  if (!lMatch.hasMatch() || pGroupIndex > lMatch.lastCapturedIndex())
    return QString();
  return lMatch.captured(pGroupIndex);
}

QString RegExReplace(const QString& pText, const QString& pPattern, const QString& pReplacement, bool pSingleLine,
                     bool pCaseSensitive)
{
  const QRegularExpression lRegEx = MakeRegEx(pPattern, pCaseSensitive, pSingleLine, true);
  if (!lRegEx.isValid())
    return pText;
  QString lResult = pText;
  return lResult.replace(lRegEx, pReplacement);
}

// The regular-expression form of the wildcard engine's token table; literal runs escaped
// here (CR LF as its escape text, the characters below with a backslash).
QString WildcardToRegEx(const QString& pMask)
{
  return WildcardToRegExForm(pMask, [](QStringView pRun) {
    static const QString cSpecial = QStringLiteral("\\^$.|+()[]{}/");
    QString lRun = pRun.toString();
    lRun.replace(QStringLiteral("\r\n"), QStringLiteral("\x01"));
    QString lResult;
    for (QChar lChar : lRun) {
      if (lChar == QLatin1Char('\x01'))
        lResult += QStringLiteral("\\r\\n");
      else if (cSpecial.contains(lChar))
        lResult += QLatin1Char('\\') + lChar;
      else
        lResult += lChar;
    }
    return lResult;
  });
}

QString CharSetToText(const TSysCharSet& pChars)
{
  // "^" and "-" are escaped too, so that a member never reads as negation or range.
  static const QString cEscaped = QStringLiteral("/[\\]^-");
  QString lResult = QStringLiteral("[");
  for (int c = 1; c < 256; ++c) {
    if (!pChars.test(c))
      continue;
    const QChar lChar(static_cast<char16_t>(c));
    if (c == '\r')
      lResult += QStringLiteral("\\r");
    else if (c == '\n')
      lResult += QStringLiteral("\\n");
    else if (c == '\t')
      lResult += QStringLiteral("\\t");
    else if (cEscaped.contains(lChar))
      lResult += QLatin1Char('\\') + lChar;
    else
      lResult += lChar;
  }
  return lResult + QLatin1Char(']');
}

namespace {
// Windows-1252 characters of the bytes 0x80 to 0x9F (0 where the code page has none).
constexpr std::array<char16_t, 32> cAnsiHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char AnsiByteOf(char16_t pChar) noexcept
{
  if (pChar < 0x80 || (pChar >= 0xA0 && pChar <= 0xFF))
    return static_cast<char>(pChar);
  for (size_t i = 0; i < cAnsiHigh.size(); ++i)
    if (cAnsiHigh[i] == pChar && pChar != 0)
      return static_cast<char>(0x80 + i);
  return '?';
}
} // namespace

QByteArray TextToAnsi(const QString& pText)
{
  QByteArray lResult;
  lResult.reserve(pText.size());
  for (QChar lChar : pText)
    lResult += AnsiByteOf(lChar.unicode());
  return lResult;
}

QString AnsiToText(const QByteArray& pBytes)
{
  QString lResult;
  lResult.reserve(pBytes.size());
  for (char lByte : pBytes) {
    const auto b = static_cast<unsigned char>(lByte);
    // Undefined bytes map to the C1 control of the same value, as Windows does.
    const char16_t lChar = (b >= 0x80 && b <= 0x9F && cAnsiHigh[b - 0x80] != 0) ? cAnsiHigh[b - 0x80] : b;
    lResult += QChar(lChar);
  }
  return lResult;
}

bool IsAnsiCompatible(const QString& pText)
{
  return AnsiToText(TextToAnsi(pText)) == pText;
}

// The whole text as a signed integer of pBits (32 or 64) bits, read as the platform's
// text-to-integer conversion reads it: leading blanks, a sign, "$", "x" or "0x" for
// hexadecimal (whose digits fill the bits as two's complement), nothing after the digits.
bool TryTextToInteger(const QString& pText, int pBits, int64_t& pValue)
{
  qsizetype lPos = 0;
  while (lPos < pText.size() && (pText.at(lPos) == QLatin1Char(' ') || pText.at(lPos) == QLatin1Char('\t')))
    ++lPos;
  bool lNegative = false;
  if (lPos < pText.size() && (pText.at(lPos) == QLatin1Char('-') || pText.at(lPos) == QLatin1Char('+')))
    lNegative = pText.at(lPos++) == QLatin1Char('-');
  uint64_t lBase = 10;
  const QStringView lRest = QStringView(pText).mid(lPos);
  if (lRest.startsWith(QLatin1Char('$')) || lRest.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
    lBase = 16;
    lPos += 1;
  } else if (lRest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    lBase = 16;
    lPos += 2;
  }
  if (lPos >= pText.size())
    return false;
  const uint64_t lHighBit = uint64_t(1) << (pBits - 1);
  const uint64_t lLimit = lBase == 16 ? lHighBit + (lHighBit - 1) : lHighBit - (lNegative ? 0 : 1);
  uint64_t lMagnitude = 0;
  for (; lPos < pText.size(); ++lPos) {
    const char16_t lChar = pText.at(lPos).unicode();
    uint64_t lDigit = lBase;
    if (lChar >= u'0' && lChar <= u'9')
      lDigit = lChar - u'0';
    else if (lChar >= u'a' && lChar <= u'f')
      lDigit = lChar - u'a' + 10;
    else if (lChar >= u'A' && lChar <= u'F')
      lDigit = lChar - u'A' + 10;
    if (lDigit >= lBase || lMagnitude > (lLimit - lDigit) / lBase)
      return false;
    lMagnitude = lMagnitude * lBase + lDigit;
  }
  const uint64_t lBits = lNegative ? uint64_t(0) - lMagnitude : lMagnitude;
  pValue = pBits == 32 ? int64_t(int32_t(uint32_t(lBits))) : int64_t(lBits);
  return true;
}
