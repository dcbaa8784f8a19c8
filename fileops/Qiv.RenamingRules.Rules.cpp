/*
 * Renames by a chain of rules: ApplyRules hands a name to each active rule in list order, and each
 * works on the result of the one before. A rule's Apply cuts out the part its scope covers
 * (ExtractRenamePart), changes it and joins the name again (RestoreFullName); the part left out
 * waits in the rule object between the two calls. Rules convert to and from
 * TRenamingConfiguration, which CreateRule, Assign and GetConfiguration must read and write alike.
 * A list with a sequence rule has to be applied while a TRenamingPass exists, because that rule
 * refuses to run outside an update.
 */
#include "fileops/Qiv.RenamingRules.Rules.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/Qiv.SysUtils.h"

#include <QLocale>
#include <algorithm>

namespace {

// Blanks and control characters, as a trim removes them.
bool IsBlankOrControl(QChar pChar)
{
  // Compares with the code of the space, so a no-break space (U+00A0) is kept, unlike with
  // QString::trimmed.
  return pChar.unicode() <= u' ';
}

QString TrimBlanks(QStringView pText)
{
  qsizetype lFirst = 0, lLast = pText.size();
  while (lFirst < lLast && IsBlankOrControl(pText[lFirst]))
    ++lFirst;
  while (lLast > lFirst && IsBlankOrControl(pText[lLast - 1]))
    --lLast;
  return pText.mid(lFirst, lLast - lFirst).toString();
}

QString Reversed(const QString& pText)
{
  QString lResult = pText;
  std::reverse(lResult.begin(), lResult.end());
  return lResult;
}

// Every occurrence of pFind in pText (letter case ignored) replaced by pReplacement, left to
// right without overlaps.
QString ReplaceIgnoringCase(const QString& pText, const QString& pFind, const QString& pReplacement)
{
  // An empty search text is found at every position without moving lFrom on, so the loop below
  // would never end.
  if (pFind.isEmpty())
    return pText;
  QString lResult;
  qsizetype lFrom = 0;
  for (;;) {
    const qsizetype lAt = pText.indexOf(pFind, lFrom, Qt::CaseInsensitive);
    if (lAt < 0)
      break;
    lResult += QStringView(pText).mid(lFrom, lAt - lFrom);
    lResult += pReplacement;
    // Goes on behind the match in the original text, so inserted text is never searched: "aa"
    // replaced by "a" in "aaa" gives "aa", not "a".
    lFrom = lAt + pFind.size();
  }
  // pFind is not empty, so lFrom is still 0 only when nothing was found.
  if (lFrom == 0)
    return pText;
  lResult += QStringView(pText).mid(lFrom);
  return lResult;
}

QString WithoutLeadingDot(const QString& pText)
{
  return pText.startsWith(u'.') ? pText.mid(1) : pText;
}

// The replace and the delete rule both compile here, so that they share the same options.
std::unique_ptr<TCompiledRegEx> CompileRuleExpression(const QString& pPattern)
{
  TCompiledRegEx::TOptions lOptions;
  lOptions.NotEmpty = true;
  return std::make_unique<TCompiledRegEx>(pPattern, lOptions);
}

// pPart with every match of pRegEx replaced by pReplacement; an expression that cannot be
// applied leaves pPart as it is and writes pFailure with the library's message.
QString ReplaceByExpression(const TCompiledRegEx& pRegEx, const QString& pPart, const QString& pReplacement,
                            const char* pFailure)
{
  QString lResult, lError;
  if (pRegEx.ReplaceAll(pPart, pReplacement, lResult, lError))
    return lResult;
  // The failure is logged rather than raised, so the name passes on unchanged and the remaining
  // rules still run. pFailure is a resource text and is translated only here.
  TDebug::Log(ResStr(pFailure) + lError);
  return pPart;
}

QString CaseOf(const QString& pText, bool pUpper)
{
  // The default locale decides, so special letters such as the Turkish "i" may convert differently
  // from one system to another.
  const QLocale lLocale;
  return pUpper ? lLocale.toUpper(pText) : lLocale.toLower(pText);
}

// Splits at spaces and joins the words with one space each, so runs of blanks shrink and trailing
// ones vanish: "my  old file " becomes "My Old File". Only the first letter of a word is touched;
// "mcDonald" becomes "McDonald".
QString FirstLettersUpper(const QString& pPart)
{
  QStringList lWords;
  QString lRest = pPart;
  for (;;) {
    const qsizetype lSpace = lRest.indexOf(u' ');
    if (lSpace < 0)
      break;
    lWords.append(TrimBlanks(QStringView(lRest).left(lSpace)));
    // Trimming the rest skips further blanks, so only blanks at the very start of the text can
    // yield an empty word. The join turns that word into a single leading space.
    lRest = TrimBlanks(QStringView(lRest).mid(lSpace + 1));
  }
  if (!lRest.isEmpty())
    lWords.append(TrimBlanks(lRest));
  for (QString& lWord : lWords)
    if (!lWord.isEmpty())
      lWord = CaseOf(lWord.left(1), true) + lWord.mid(1);
  return lWords.join(u' ');
}

// Returns the untranslated resource text; the caller passes it through ResStr and fills {0} with
// the scope.
const char* CaseDescription(TCaseMode pMode)
{
  switch (pMode) {
  case ToUpper: return "Convert to Uppercase ({0})";
  case ToLower: return "Convert to Lowercase ({0})";
  case FirstLetterToUpper: return "Convert first letters to uppercase ({0})";
  }
  return "Convert to Uppercase ({0})";
}

} // namespace

// ---- TBaseRenamingRule ----------------------------------------------------------------------

TBaseRenamingRule::TBaseRenamingRule(TRenamingScope pScope)
    : fScope(pScope)
{
}

// Takes over what all rules share. The derived classes call this first and then read their own
// fields from the configuration, so the source may be any kind of rule.
void TBaseRenamingRule::Assign(const Ref<IRenamingRule>& pSource)
{
  const TRenamingConfiguration lSource = pSource->GetConfiguration();
  fActive = lSource.Active;
  fScope = lSource.Scope;
}

QString TBaseRenamingRule::ScopeToString(TRenamingScope pScope)
{
  switch (pScope) {
  case FileNameOnly: return ResStr("Filename/Foldername only");
  case FileNameAndExtension: return ResStr("Full name");
  case ExtensionOnly: return ResStr("Extension only");
  }
  throw EUnknownEnumException::CreateForValue(pScope);
}

QString TBaseRenamingRule::PositionToString(int pPosition, bool pFromLeft)
{
  // Matches InsertAt, which treats positions of 1 and below as the very start, or the very end
  // when counting from the right.
  if (pPosition <= 1)
    return pFromLeft ? ResStr("as prefix") : ResStr("as suffix");
  return FormatText(pFromLeft ? ResStr("at position {0}") : ResStr("at position {0} from the right"),
                    QString::number(pPosition));
}

// Returns the part of pName that the scope lets a rule change and keeps the other part in a member
// for RestoreFullName. The two calls belong together, on the same object and for the same name;
// with a scope that splits the name, one rule must not be applied by two threads at once.
QString TBaseRenamingRule::ExtractRenamePart(const QString& pName)
{
  const QString lExtension = WithoutLeadingDot(TPath::FileExtensionOf(pName));
  // A name that ends in its dot has no extension: the dot stays part of the name.
  const bool lHasExtension = !lExtension.isEmpty();
  switch (fScope) {
  case FileNameOnly:
    // Set even when empty, so that the extension of the name handled before cannot end up on this
    // one.
    fExtensionToRestore = lHasExtension ? lExtension : QString();
    // The extra 1 is the dot: "photo.jpg" has 9 characters, 9 - 3 - 1 leaves the 5 of "photo".
    return lHasExtension ? pName.left(pName.size() - lExtension.size() - 1) : pName;
  case FileNameAndExtension: return pName;
  case ExtensionOnly:
    // A name without an extension is kept whole and the part is empty, so an insert rule can give
    // it one: "readme" with "txt" inserted becomes "readme.txt".
    fFileNameToRestore = lHasExtension ? pName.left(pName.size() - lExtension.size() - 1) : pName;
    return lHasExtension ? lExtension : QString();
  }
  throw EUnknownEnumException::CreateForValue(fScope);
}

QString TBaseRenamingRule::RestoreFullName(const QString& pPart) const
{
  switch (fScope) {
  case FileNameOnly: return fExtensionToRestore.isEmpty() ? pPart : pPart + u'.' + fExtensionToRestore;
  case FileNameAndExtension: return pPart;
  case ExtensionOnly:
    // An extension that was deleted takes its dot along: "photo.jpg" becomes "photo", not
    // "photo.".
    if (pPart.isEmpty())
      return fFileNameToRestore;
    // Adds the dot only where the changed part does not bring its own, so "txt" and ".txt" give
    // the same name.
    return fFileNameToRestore + (pPart.startsWith(u'.') ? pPart : u'.' + pPart);
  }
  throw EUnknownEnumException::CreateForValue(fScope);
}

// ---- TReplaceRule ---------------------------------------------------------------------------

TReplaceRule::TReplaceRule(const QString& pReplaceSource, const QString& pReplaceDest, TRenamingScope pScope)
    : TBaseRenamingRule(pScope)
    , fReplaceSource(pScope == ExtensionOnly ? WithoutLeadingDot(pReplaceSource) : pReplaceSource)
    , fReplaceDest(pScope == ExtensionOnly ? WithoutLeadingDot(pReplaceDest) : pReplaceDest)
{
}

void TReplaceRule::Assign(const Ref<IRenamingRule>& pSource)
{
  TBaseRenamingRule::Assign(pSource);
  const TRenamingConfiguration lSource = pSource->GetConfiguration();
  // In a replace configuration RemoveString is the text searched for and InsertString its
  // replacement, as CreateRule reads them too.
  fReplaceSource = lSource.RemoveString;
  fReplaceDest = lSource.InsertString;
}

QString TReplaceRule::Apply(const QString& pSource)
{
  const QString lPart = ExtractRenamePart(pSource);
  // Environment variables are expanded at each call and not stored, so ToString and
  // GetConfiguration still show the replacement as it was entered.
  return RestoreFullName(ReplaceIgnoringCase(lPart, fReplaceSource, TSystem::ExpandEnvironmentStrings(fReplaceDest)));
}

QString TReplaceRule::ToString()
{
  return FormatText(ResStr("Replace \"{0}\" with \"{1}\""), fReplaceSource, fReplaceDest) + QStringLiteral(" (") +
         ScopeToString(fScope) + u')';
}

TRenamingConfiguration TReplaceRule::GetConfiguration()
{
  // The "false" stands for a plain text search; TReplaceRuleRegEx passes "true", and by this flag
  // CreateRule picks the class again.
  return TRenamingConfiguration::CreateReplaceRuleConfiguration(fReplaceSource, fReplaceDest, fScope, false,
                                                                IsActive());
}

// ---- TReplaceRuleRegEx ----------------------------------------------------------------------

TReplaceRuleRegEx::TReplaceRuleRegEx(const QString& pReplaceSource, const QString& pReplaceDest, TRenamingScope pScope)
    : TReplaceRule(pReplaceSource, pReplaceDest, pScope)
    , fRegEx(CompileRuleExpression(fReplaceSource))
{
}

// Defined in this file because destroying the compiled expression needs the complete type
// TCompiledRegEx.
TReplaceRuleRegEx::~TReplaceRuleRegEx() = default;

void TReplaceRuleRegEx::Assign(const Ref<IRenamingRule>& pSource)
{
  TReplaceRule::Assign(pSource);
  // The compiled expression must follow fReplaceSource, which the base call has just changed;
  // without this, Apply would go on using the old pattern.
  fRegEx = CompileRuleExpression(fReplaceSource);
}

QString TReplaceRuleRegEx::Apply(const QString& pSource)
{
  const QString lPart = ExtractRenamePart(pSource);
  return RestoreFullName(ReplaceByExpression(*fRegEx, lPart, TSystem::ExpandEnvironmentStrings(fReplaceDest),
                                             "Cannot apply RegEx replace Rule. Error: "));
}

QString TReplaceRuleRegEx::ToString()
{
  return FormatText(ResStr("Replace Regular Expression \"{0}\" with \"{1}\""), fReplaceSource, fReplaceDest) +
         QStringLiteral(" (") + ScopeToString(fScope) + u')';
}

TRenamingConfiguration TReplaceRuleRegEx::GetConfiguration()
{
  return TRenamingConfiguration::CreateReplaceRuleConfiguration(fReplaceSource, fReplaceDest, fScope, true, IsActive());
}

// ---- TInsertRule ----------------------------------------------------------------------------

TInsertRule::TInsertRule(const QString& pInsertText, int pAtPosition, bool pInsertFromLeft, TRenamingScope pScope)
    : TBaseRenamingRule(pScope)
    , fInsertText(pInsertText)
    , fInsertFromLeft(pInsertFromLeft)
    , fAtPosition(pAtPosition)
{
}

void TInsertRule::Assign(const Ref<IRenamingRule>& pSource)
{
  TBaseRenamingRule::Assign(pSource);
  const TRenamingConfiguration lSource = pSource->GetConfiguration();
  fInsertText = lSource.InsertString;
  fInsertFromLeft = lSource.UsePositionFromLeft;
  fAtPosition = lSource.Position;
}

// Positions count from 1. "X" at position 2 of "abcd" gives "aXbcd" from the left and "abcXd" from
// the right.
QString TInsertRule::InsertAt(const QString& pPart, const QString& pText, int pPosition, bool pFromLeft)
{
  // Counting from the right is done on reversed text: "abcd" turns into "dcba", the insert gives
  // "dXcba", and reversing again "abcXd". pText is reversed as well, so that it reads forwards in
  // the end.
  if (!pFromLeft)
    return Reversed(InsertAt(Reversed(pPart), Reversed(pText), pPosition, true));
  // A position of 0 or below inserts at the start, one beyond the end appends. Widening before the
  // subtraction keeps even the smallest int from overflowing.
  const qsizetype lAt = std::clamp<qsizetype>(qsizetype(pPosition) - 1, 0, pPart.size());
  QString lResult = pPart;
  return lResult.insert(lAt, pText);
}

// Kept apart from Apply so that TSequencerRule can insert its number without the expansion of
// environment variables.
QString TInsertRule::ApplyInsert(const QString& pSource, const QString& pText)
{
  const QString lPart = ExtractRenamePart(pSource);
  return RestoreFullName(InsertAt(lPart, pText, fAtPosition, fInsertFromLeft));
}

QString TInsertRule::Apply(const QString& pSource)
{
  return ApplyInsert(pSource, TSystem::ExpandEnvironmentStrings(fInsertText));
}

QString TInsertRule::ToString()
{
  return FormatText(ResStr("Insert \"{0}\" {1}"), fInsertText, PositionToString(fAtPosition, fInsertFromLeft)) +
         QStringLiteral(" (") + ScopeToString(fScope) + u')';
}

TRenamingConfiguration TInsertRule::GetConfiguration()
{
  return TRenamingConfiguration::CreateInsertRuleConfiguration(fInsertText, fAtPosition, fInsertFromLeft, fScope,
                                                               IsActive());
}

// ---- TSequencerRule -------------------------------------------------------------------------

TSequencerRule::TSequencerRule(int pStartValue, int pAtPosition, int pPadLength, bool pInsertFromLeft,
                               TRenamingScope pScope)
    : TInsertRule(QString(), pAtPosition, pInsertFromLeft, pScope)
    , fStartValue(pStartValue)
    , fPadLength(pPadLength)
{
}

void TSequencerRule::Assign(const Ref<IRenamingRule>& pSource)
{
  TInsertRule::Assign(pSource);
  const TRenamingConfiguration lSource = pSource->GetConfiguration();
  bool lOk = false;
  // A sequence configuration carries its start value as text in InsertString. Blanks around it are
  // allowed; empty text, other characters or a value beyond int raise EConvertError, as in
  // CreateRule.
  const int lStart = lSource.InsertString.trimmed().toInt(&lOk);
  if (!lOk)
    throw EConvertError(FormatText(ResStr("\"{0}\" is not a valid integer value"), lSource.InsertString));
  fStartValue = lStart;
  fPadLength = lSource.Length;
}

// Inserts start value plus counter and then counts on, so every call uses up a number, and calling
// it just for a preview shifts those that follow. ApplyRules does not call inactive rules, so they
// use up none.
QString TSequencerRule::Apply(const QString& pSource)
{
  if (!IsUpdating())
    throw EInvalidOpException(ResStr("TSequencerRules have to be marked via \"BeginUpdate/EndUpdate\", so that the "
                                     "start and the end of the sequencing can be determined."));
  // Added in 64 bits, so a start value near the int limit does not wrap around.
  QString lNumber = QString::number(qint64(fStartValue) + fCurrentCounter);
  // Start value 5, counter 2 and pad length 3 give "7" with two zeros before it, "007". A number
  // already longer than the pad length is never cut.
  if (fPadLength > lNumber.size())
    lNumber = QString(fPadLength - lNumber.size(), u'0') + lNumber;
  fInsertText = lNumber;
  const QString lResult = ApplyInsert(pSource, lNumber);
  // Counted only after the insert worked; a name whose insert raises leaves its number to the next
  // one.
  ++fCurrentCounter;
  return lResult;
}

QString TSequencerRule::ToString()
{
  QString lText = FormatText(ResStr("Insert consecutive number {0}, starting with {1}"),
                             PositionToString(fAtPosition, fInsertFromLeft), QString::number(fStartValue));
  if (fPadLength > 0)
    lText += QStringLiteral(". ") + FormatText(ResStr("Pad to length {0}"), QString::number(fPadLength));
  return lText + QStringLiteral(" (") + ScopeToString(fScope) + u')';
}

TRenamingConfiguration TSequencerRule::GetConfiguration()
{
  return TRenamingConfiguration::CreateSequenceRuleConfiguration(fStartValue, fAtPosition, fPadLength, fInsertFromLeft,
                                                                 fScope, IsActive());
}

// ---- TDeleteRule ----------------------------------------------------------------------------

TDeleteRule::TDeleteRule(const QString& pRemoveText, bool pUseRegEx, TRenamingScope pScope)
    : TBaseRenamingRule(pScope)
    , fUseRegEx(pUseRegEx)
    , fRemoveText(pRemoveText)
{
  Compile();
}

// Leaves fRemoveText empty, and that is how Apply, ToString and CreateRule tell a deletion by
// position from one by text.
TDeleteRule::TDeleteRule(int pStartPosition, int pDeleteLength, bool pDeleteFromLeft, TRenamingScope pScope)
    : TBaseRenamingRule(pScope)
    , fStartPosition(pStartPosition)
    , fDeleteLength(pDeleteLength)
    , fDeleteFromLeft(pDeleteFromLeft)
{
}

TDeleteRule::~TDeleteRule() = default;

// Sets fRegEx exactly when there is a text and it is an expression. Apply dereferences it under
// the same two conditions, so whoever changes fRemoveText or fUseRegEx has to call this
// afterwards.
void TDeleteRule::Compile()
{
  fRegEx.reset();
  if (fUseRegEx && !fRemoveText.isEmpty())
    fRegEx = CompileRuleExpression(fRemoveText);
}

void TDeleteRule::Assign(const Ref<IRenamingRule>& pSource)
{
  TBaseRenamingRule::Assign(pSource);
  const TRenamingConfiguration lSource = pSource->GetConfiguration();
  fRemoveText = lSource.RemoveString;
  fStartPosition = lSource.Position;
  fDeleteLength = lSource.Length;
  fDeleteFromLeft = lSource.UsePositionFromLeft;
  fUseRegEx = lSource.UseRegex;
  // Must come last, as it reads the text and the flag assigned above.
  Compile();
}

// Splits at ";", where an item may be quoted to hold one: a;"b;c";d gives the items a, b;c and d.
// The result has at least one item, and empty ones do no harm because ReplaceIgnoringCase skips
// them.
QStringList TDeleteRule::SplitRemoveText(const QString& pText)
{
  QStringList lItems;
  QString lItem;
  qsizetype i = 0;
  const qsizetype lSize = pText.size();
  for (;;) {
    lItem.clear();
    // A quote counts only as the first character of an item; further on it is ordinary text, so
    // a"b stays as it is.
    if (i < lSize && pText[i] == u'"') {
      ++i;
      while (i < lSize) {
        if (pText[i] == u'"') {
          // A doubled quote inside quotes stands for one: "say ""hi""" gives say "hi". A quote
          // that is never closed takes in everything up to the end, semicolons included.
          if (i + 1 < lSize && pText[i + 1] == u'"') {
            lItem += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lItem += pText[i++];
      }
    }
    // Reads an unquoted item, and also whatever follows a closing quote: "a"b gives ab.
    while (i < lSize && pText[i] != u';')
      lItem += pText[i++];
    lItems.append(lItem);
    if (i >= lSize)
      break;
    ++i; // the ";"; one at the end adds an empty item
  }
  return lItems;
}

// Deletes by expression, by list of texts or by position, in that order of precedence; the
// position counts only when there is no text. With no text and a length of 0 or less the name
// stays the same.
QString TDeleteRule::Apply(const QString& pSource)
{
  QString lPart = ExtractRenamePart(pSource);
  if (!fRemoveText.isEmpty() && fUseRegEx)
    lPart = ReplaceByExpression(*fRegEx, lPart, QString(), "Cannot apply RegEx delete Rule. Error: ");
  else if (!fRemoveText.isEmpty()) {
    // Each item is removed from what the one before left over, so the order matters: "b;ac"
    // empties "abc", while "ac;b" leaves "ac".
    for (const QString& lItem : SplitRemoveText(fRemoveText))
      lPart = ReplaceIgnoringCase(lPart, lItem, QString());
  } else if (fDeleteLength > 0) {
    // As in InsertAt, the right side is handled on reversed text. Position 2 and length 3 turn
    // "abcdef" into "aef" from the left and into "abf" from the right.
    const QString lText = fDeleteFromLeft ? lPart : Reversed(lPart);
    // Positions count from 1; 0 and below mean the first character.
    const qsizetype lStart = std::max<qsizetype>(qsizetype(fStartPosition) - 1, 0);
    QString lCut = lText;
    // A start beyond the end deletes nothing, and a length that reaches past the end deletes just
    // up to it.
    if (lStart < lText.size())
      lCut.remove(lStart, fDeleteLength);
    lPart = fDeleteFromLeft ? lCut : Reversed(lCut);
  }
  return RestoreFullName(lPart);
}

QString TDeleteRule::ToString()
{
  const QString lScope = ScopeToString(fScope);
  if (!fRemoveText.isEmpty())
    return FormatText(fUseRegEx ? ResStr("Delete Regular Expression \"{0}\" ({1})")
                                : ResStr("Delete text \"{0}\" ({1})"),
                      fRemoveText, lScope);
  return FormatText(fDeleteFromLeft ? ResStr("Delete {0} characters, starting from position {1} ({2})")
                                    : ResStr("Delete {0} characters, starting from position {1} from the right ({2})"),
                    QString::number(fDeleteLength), QString::number(fStartPosition), lScope);
}

TRenamingConfiguration TDeleteRule::GetConfiguration()
{
  // Passes text and position together; CreateRule looks at the position only if the text is empty.
  return TRenamingConfiguration::CreateDeletionRuleConfiguration(fRemoveText, fStartPosition, fDeleteLength,
                                                                 fDeleteFromLeft, fScope, fUseRegEx, IsActive());
}

// ---- TUpperLowercaseRule --------------------------------------------------------------------

TUpperLowercaseRule::TUpperLowercaseRule(TCaseMode pMode, TRenamingScope pScope)
    : TBaseRenamingRule(pScope)
    , fMode(pMode)
{
}

void TUpperLowercaseRule::Assign(const Ref<IRenamingRule>& pSource)
{
  TBaseRenamingRule::Assign(pSource);
  fMode = TCaseMode(pSource->GetConfiguration().Mode);
}

QString TUpperLowercaseRule::Apply(const QString& pSource)
{
  const QString lPart = ExtractRenamePart(pSource);
  switch (fMode) {
  case ToUpper: return RestoreFullName(CaseOf(lPart, true));
  case ToLower: return RestoreFullName(CaseOf(lPart, false));
  case FirstLetterToUpper: return RestoreFullName(FirstLettersUpper(lPart));
  }
  // A mode that is none of the three cases leaves the name unchanged.
  return RestoreFullName(lPart);
}

QString TUpperLowercaseRule::ToString()
{
  return FormatText(ResStr(CaseDescription(fMode)), ScopeToString(fScope));
}

TRenamingConfiguration TUpperLowercaseRule::GetConfiguration()
{
  return TRenamingConfiguration::CreateUpperLowercaseRuleConfiguration(fMode, fScope, IsActive());
}

// ---- Lists of rules ---------------------------------------------------------------------------

Ref<IRenamingRule> CreateRule(const TRenamingConfiguration& pConfiguration)
{
  const TRenamingConfiguration& c = pConfiguration;
  Ref<IRenamingRule> lRule;
  switch (c.RenamingType) {
  case ReplaceRule:
    if (c.UseRegex)
      lRule = Make<TReplaceRuleRegEx>(c.RemoveString, c.InsertString, c.Scope);
    else
      lRule = Make<TReplaceRule>(c.RemoveString, c.InsertString, c.Scope);
    break;
  case InsertRule: lRule = Make<TInsertRule>(c.InsertString, c.Position, c.UsePositionFromLeft, c.Scope); break;
  case SequenceRule: {
    bool lOk = false;
    // The start value comes as text and is parsed by the same rules as in TSequencerRule::Assign;
    // keep the two in step.
    const int lStart = c.InsertString.trimmed().toInt(&lOk);
    if (!lOk)
      throw EConvertError(FormatText(ResStr("\"{0}\" is not a valid integer value"), c.InsertString));
    lRule = Make<TSequencerRule>(lStart, c.Position, c.Length, c.UsePositionFromLeft, c.Scope);
    break;
  }
  case DeleteRule:
    // Chooses the constructor by whether there is a text, the same test that TDeleteRule::Apply
    // uses.
    if (!c.RemoveString.isEmpty())
      lRule = Make<TDeleteRule>(c.RemoveString, c.UseRegex, c.Scope);
    else
      lRule = Make<TDeleteRule>(c.Position, c.Length, c.UsePositionFromLeft, c.Scope);
    break;
  case UpperLowerCaseRule: lRule = Make<TUpperLowercaseRule>(TCaseMode(c.Mode), c.Scope); break;
  default: throw EUnknownEnumException::CreateForValue(c.RenamingType);
  }
  // No constructor called here takes the active flag, so it is set afterwards for every kind of
  // rule.
  lRule->SetActive(c.Active);
  return lRule;
}

// Keeps the order, on which the result of ApplyRules depends. A configuration that CreateRule
// refuses raises out of here, so no partial list is returned.
TRenamingRules CreateRules(const TRenamingConfigurations& pConfigurations)
{
  TRenamingRules lRules;
  lRules.reserve(pConfigurations.size());
  for (const TRenamingConfiguration& lConfiguration : pConfigurations)
    lRules.append(CreateRule(lConfiguration));
  return lRules;
}

TRenamingConfigurations RuleConfigurations(const TRenamingRules& pRules)
{
  TRenamingConfigurations lResult;
  lResult.reserve(pRules.size());
  for (const Ref<IRenamingRule>& lRule : pRules)
    lResult.append(lRule->GetConfiguration());
  return lResult;
}

// Returns pName unchanged when the list is empty or no rule is active. With an active sequence
// rule the caller must hold a TRenamingPass over the same rules, and one pass for all names, as
// the numbers are to run on from name to name.
QString ApplyRules(const TRenamingRules& pRules, const QString& pName)
{
  QString lName = pName;
  for (const Ref<IRenamingRule>& lRule : pRules)
    if (lRule->IsActive())
      lName = lRule->Apply(lName);
  return lName;
}

TRenamingPass::TRenamingPass(const TRenamingRules& pRules)
{
  // Inactive rules are started too, so one switched on during the pass can be applied. Rules
  // without IUpdatable give a null reference and are passed over.
  for (const Ref<IRenamingRule>& lRule : pRules)
    if (Ref<IUpdatable> lCounting = Supports<IUpdatable>(lRule)) {
      lCounting->BeginUpdate();
      // Remembered here, so that the destructor ends exactly the updates begun, even if the
      // caller's list has changed by then.
      fCounting.append(lCounting);
    }
}

// Ends the updates when the pass leaves its scope, also when a rule raised in between; from then
// on sequence rules refuse Apply, unless another update is still open.
TRenamingPass::~TRenamingPass()
{
  for (const Ref<IUpdatable>& lCounting : fCounting)
    lCounting->EndUpdate();
}
