// Text routines of the whole program: numbered-placeholder formatting, splitting and
// joining, quoting, prefixes and suffixes, searching and counting, replacing, regular
// expressions (QRegularExpression, PCRE2), the character table for XML-safe text, the
// Windows-1252 conversions and the Delphi text semantics the program relies on (Round,
// CompareText, AnsiCompareText). Their neighbours by concern, each in the folder of what
// it needs: the cipher for stored secrets (Qiv.StringUtils.Cipher.h, here), number and
// date recognition (core/time/Qiv.StringUtils.Numbers.h), the shared case-insensitive
// string comparer (core/containers/Qiv.StringUtils.Comparer.h) and the conversions of
// variants (QVariant) to numbers and texts (core/columns/Qiv.StringUtils.Variants.h).
//
// Every routine is reentrant, keeps no state and may run on any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <bitset>
#include <cstdint>

// The line break of the program's log files and console output.
inline const QString cCrLf = QStringLiteral("\r\n");

// A set of characters up to U+00FF (Delphi's "set of AnsiChar").
using TSysCharSet = std::bitset<256>;
TSysCharSet CharSet(QStringView pChars);

class ENotSupportedException : public Exception
{
  using Exception::Exception;
};

// ---- Delphi text semantics --------------------------------------------------------------

// Rounds to the nearest integer, halves to the even neighbour (Round(2.5) = 2).
int64_t Round(double pValue) noexcept;
// Ordinal comparison with only the ASCII letters folded (a-z = A-Z); <0, 0 or >0.
int CompareText(QStringView pA, QStringView pB) noexcept;
bool SameText(QStringView pA, QStringView pB) noexcept;
// True when every character of pText is ASCII (below U+0080).
inline bool IsAscii(QStringView pText) noexcept
{
  for (const QChar lChar : pText)
    if (lChar.unicode() >= 0x80)
      return false;
  return true;
}
// pText with only the letters a to z upper-cased.
inline QString AsciiUpper(const QString& pText)
{
  QString lResult = pText;
  for (QChar& lChar : lResult)
    if (lChar >= u'a' && lChar <= u'z')
      lChar = QChar(lChar.unicode() - 32);
  return lResult;
}
// Locale-aware comparison (the collation of QLocale()) of the case-folded texts.
int AnsiCompareText(const QString& pA, const QString& pB);

// ---- Formatting with numbered placeholders ------------------------------------------------
// "{0}" to "{8}" take the arguments in order of their index. Before that, the escapes
// backslash t, r, n (any letter case) become tab, CR and LF and a doubled backslash one
// backslash; a "%" in the text stays as written.
QString FormatText(const QString& pText, const QString& pArg0);
QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1);
QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1, const QString& pArg2);
QString FormatText(const QString& pText, const QString& pArg0, const QString& pArg1, const QString& pArg2,
                   const QString& pArg3);
QString FormatText(const QString& pText, int64_t pArg0);
QString FormatText(const QString& pText, int64_t pArg0, int64_t pArg1);
// pText holds "{0}" for pArg0 and "{1:d}" for pArg1 (decimal).
QString FormatTextIntArg(const QString& pText, const QString& pArg0, int64_t pArg1);
// pText with its escapes applied (\t, \r, \n, \\) and "{0}" to "{8}" filled from pArgs.
QString FormatNumbered(const QString& pText, const QStringList& pArgs);
// pTemplate with every "{0}" replaced by p0 and then every "{1}" by p1; no escapes.
inline QString FillPlaceholders(QString pTemplate, const QString& p0, const QString& p1 = QString())
{
  return pTemplate.replace(QStringLiteral("{0}"), p0).replace(QStringLiteral("{1}"), p1);
}

// ---- Splitting and joining ------------------------------------------------------------------
enum : int {
  SPLIT_KEEP_QUOTES = 1, // quoted fields keep their quote characters
  SPLIT_TRIM = 2,        // blanks trimmed from each field (then quotes removed, without flag 1)
  SPLIT_SKIP_EMPTY = 4   // empty fields left out
};
QStringList SplitText(const QString& pText, QChar pDelimiter, QChar pQuoteChar, int pFlags = 0);
void SplitToStrings(const QString& pText, QStringList& pStrings, QChar pDelimiter, QChar pQuoteChar, int pFlags = 0);
QStringList SplitByText(const QString& pText, const QString& pSeparator, bool pSkipEmpty);
QString JoinStrings(const QStringList& pStrings, const QString& pSeparator);
QString JoinQuotedStrings(const QStringList& pStrings, const QString& pSeparator, const QString& pQuote);
QString CombineText(const QString& pText, const QString& pAddition, const QString& pSeparator);

// ---- Quoting, prefixes and suffixes (letter case ignored unless stated) ---------------------
bool IsQuoted(const QString& pText, QChar pQuote = QLatin1Char('"'));
QString Quote(const QString& pText, QChar pQuote = QLatin1Char('"'));
QString Unquote(const QString& pText, QChar pQuote = QLatin1Char('"'));
QString EnsureLeadingChar(const QString& pText, QChar pChar);
QString RemoveLeadingChar(const QString& pText, QChar pChar);
QString EnsureTrailingChar(const QString& pText, QChar pChar);
QString RemoveTrailingChar(const QString& pText, QChar pChar);
QString EnsureLeadingText(const QString& pText, const QString& pPrefix);
QString EnsureTrailingText(const QString& pText, const QString& pSuffix);
QString RemovePrefix(const QString& pText, const QString& pAffix);
QString RemoveSuffix(const QString& pText, const QString& pAffix);
QString RemoveLeadingText(const QString& pText, const QString& pPrefix);
// Exact comparison.
QString RemoveTrailingText(const QString& pText, const QString& pSuffix);
// A caption as it is searched and listed: every "&" removed, every "_" a blank, then a
// trailing "..." removed as long as there is one ("&More Columns..." is "More Columns").
QString CleanCaption(const QString& pCaption);
QString TrimChars(const QString& pText, const TSysCharSet& pChars);
QString TrimCharsOf(const QString& pText, const QString& pChars, bool pLeft = true, bool pRight = true,
                    bool pInvert = false);
QString PadText(const QString& pText, int pWidth, bool pLeft, QChar pChar = QLatin1Char(' '));
QString TruncateText(const QString& pText, int pMaxLength, bool pKeepEnd = false, QChar pMarkChar = QChar(0x2026));

// ---- Searching and counting ----------------------------------------------------------------
bool IsSeparatorChar(QChar pChar, bool pExtended = false) noexcept;
bool ContainsChar(const QString& pText, QChar pChar);
bool ContainsAnyChar(const QString& pText, const QString& pChars);
bool IsWildcardChar(QChar pChar) noexcept;
bool ContainsWildcard(const QString& pText);
bool ContainsText(const QString& pText, const QString& pSubText, bool pIgnoreCase = true);
bool ContainsEscapedSlash(const QString& pText);
bool ContainsFormatSpecifier(const QString& pText);
int CountChar(const QString& pText, QChar pChar);
int CountText(const QString& pText, const QString& pSubText);
// 1-based positions, 0 when none.
int LastPos(const QString& pText, const QString& pSubText);
int PosText(const QString& pSubText, const QString& pText, int pOffset = 1);
QString TextAfterLast(const QString& pText, const QString& pSubText);
QString TextBeforeNth(const QString& pText, const QString& pSubText, int pN);
QString TextBeforeWildcard(const QString& pText);
int64_t FirstIntegerInText(const QString& pText);
bool SameString(const QString& pA, const QString& pB, bool pIgnoreCase);
enum : int { COMPARE_IGNORE_CASE = 1, COMPARE_UNQUOTE = 2 };
bool CompareStrings(const QString& pA, const QString& pB, int pFlags);
bool WideEquals(const QString& pWide, const QString& pText);
bool WideStartsWith(const QString& pWide, const QString& pText);

// ---- Replacing ------------------------------------------------------------------------------
void ReplaceTextIgnoreCase(QString& pText, const QString& pOld, const QString& pNew);
QString ReplaceAllPairs(const QString& pText, const QStringList& pFrom, const QStringList& pTo);
QString ReplaceAllOf(const QString& pText, const QStringList& pValues, const QString& pReplacement);
QString ReplaceChars(const QString& pText, const QString& pChars, QChar pReplacement);
QString RemoveChars(const QString& pText, const QString& pChars);
// The platform's replace flags: rfReplaceAll and rfIgnoreCase.
enum : int { rfReplaceAll = 1, rfIgnoreCase = 2 };
QString RemoveText(const QString& pText, const QString& pSubText, int pFlags = rfReplaceAll);
QString DoubleChar(const QString& pText, QChar pChar);
QString ReplaceLineBreaks(const QString& pText, QChar pChar);
// The 39 characters that XML settings files cannot carry safely.
QString ReplaceUnsafeXMLChars(const QString& pText, const QString& pReplacement);
QString CaptionToText(const QString& pCaption);

// ---- Regular expressions (PCRE2 through QRegularExpression) ------------------------------
// An invalid pattern matches nothing.
bool RegExIsMatch(const QString& pText, const QString& pPattern);
// 0-based position of the first match and its length; -1 and -1 without a match.
int RegExPos(const QString& pPattern, const QString& pText, int& pLength);
QString RegExGroup(const QString& pPattern, const QString& pText, int pGroupIndex);
QString RegExReplace(const QString& pText, const QString& pPattern, const QString& pReplacement,
                     bool pSingleLine = false, bool pCaseSensitive = false);
QString WildcardToRegEx(const QString& pMask);
QString CharSetToText(const TSysCharSet& pChars);

// The "ANSI" code page is Windows-1252; characters it lacks become "?".
QByteArray TextToAnsi(const QString& pText);
QString AnsiToText(const QByteArray& pBytes);
bool IsAnsiCompatible(const QString& pText);

// The whole text as a signed integer of pBits (32 or 64) bits, as the platform's
// text-to-integer conversion reads it: leading blanks, a sign, "$", "x" or "0x" for
// hexadecimal (whose digits fill the bits as two's complement), nothing after the digits.
// False when the text is not such a number or does not fit.
bool TryTextToInteger(const QString& pText, int pBits, int64_t& pValue);

// The value of a hexadecimal digit (either case), or -1.
constexpr int HexDigitValue(char16_t pChar) noexcept
{
  if (pChar >= u'0' && pChar <= u'9')
    return pChar - u'0';
  if (pChar >= u'A' && pChar <= u'F')
    return pChar - u'A' + 10;
  if (pChar >= u'a' && pChar <= u'f')
    return pChar - u'a' + 10;
  return -1;
}
