/*
 * Holds what the pattern kinds share: it picks the text that belongs to the target column, from a
 * path or from an item, passes it to the kind's MatchesString and inverts the answer for exclude
 * patterns on request. Text, target and type are changed through Initialize or the setters, which
 * end in UpdateMembers so that the kind can rebuild its derived state. Content targets bypass
 * MatchesString and search the file or the item's text under the pattern's cancellation token.
 * Stored patterns come back through CreateForXML, which creates the object by class name and then
 * fills it with ReadFromXML.
 */
#include "classification/Qiv.PatternMatchingEx.h"

#include "classification/Qiv.PatternMatching.h"
#include "classification/Qiv.PatternMatchingEx.Detail.h"
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Qiv.Enumerators.ContentText.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <algorithm>

using namespace QivDetail::PatternMatchingEx;

namespace {

bool IsFolderItem(IMetaDataFormatter* pItem)
{
  // An item without IHierarchicalBase counts as no folder.
  const Ref<IHierarchicalBase> lBase = Supports<IHierarchicalBase>(static_cast<IInterface*>(pItem));
  return lBase && lBase->IsFolder();
}

QString TextOf(IMetaDataFormatter* pItem, TViewType pViewType)
{
  return pItem->GetFormattedString(Own(pViewType));
}

// The delimiters of a path taken from an item: its target's delimiter (vt_PathDelimiter),
// else the form of the path.
TPathDelimiters DelimitersOfItem(IMetaDataFormatter* pItem, const QString& pPath)
{
  TPathDelimiters lResult = TPathDelimiters::OfPath(pPath);
  const QString lDelimiter = TextOf(pItem, vt_PathDelimiter);
  // Only a single character is accepted; an empty or longer text keeps the delimiter of the path's
  // form. WindowsForm is left alone, so such a path is still split at both slashes.
  if (lDelimiter.size() == 1)
    lResult.Delimiter = lDelimiter.front();
  return lResult;
}

// Security identifiers in their text form ("S-1-5-21-..."): "S-1" and one or more
// "-" + digits, letter case ignored.
bool IsSID(QStringView pText)
{
  // Five characters are the least: "S-1-" and one digit.
  if (pText.size() < 5 || !pText.startsWith(u"S-1-", Qt::CaseInsensitive))
    return false;
  bool lDigitSeen = false;
  for (QChar lChar : pText.mid(4)) {
    if (lChar == u'-') {
      // Each group needs a digit before the next "-": S-1-5-21 passes, S-1--5 fails here, and
      // S-1-5- fails at the end because the last "-" cleared the flag.
      if (!lDigitSeen)
        return false;
      lDigitSeen = false;
    } else if (lChar >= u'0' && lChar <= u'9')
      lDigitSeen = true;
    else
      return false;
  }
  return lDigitSeen;
}

bool XmlToBool(const QString& pText)
{
  const QString lText = pText.trimmed();
  if (lText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (lText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  bool lOk = false;
  // Other texts must be integers: 0 is false, while 1 and -1 are true. Anything else, including an
  // empty text, raises.
  const qlonglong lNumber = lText.toLongLong(&lOk);
  if (!lOk)
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(pText));
  return lNumber != 0;
}

QString RequiredAttribute(const QXmlStreamAttributes& pAttributes, const QString& pName)
{
  // Only a missing attribute raises here. One that is present but empty is passed on, and the
  // caller decides whether that is acceptable.
  if (!pAttributes.hasAttribute(pName))
    throw EConvertError(QStringLiteral("Attribute \"%1\" not found").arg(pName));
  return TXMLFileStream::DecodeText(pAttributes.value(pName).toString());
}

int IntegerAttribute(const QXmlStreamAttributes& pAttributes, const QString& pName)
{
  const QString lText = RequiredAttribute(pAttributes, pName);
  bool lOk = false;
  const int lValue = lText.trimmed().toInt(&lOk);
  if (!lOk)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(lText));
  return lValue;
}

} // namespace
TPathDelimiters TPathDelimiters::OfPath(const QString& pPath)
{
  TPathDelimiters lResult;
  lResult.WindowsForm = TPath::IsWindowsForm(pPath);
  // Is() accepts both slashes in a Windows form anyway. Without that form "\" stays part of a
  // name, so a local file a\b is one component.
  if (lResult.WindowsForm)
    lResult.Delimiter = u'\\';
  return lResult;
}

// ---- TCustomPattern -----------------------------------------------------------------------

TCustomPattern::TCustomPattern()
    : fPatternTarget(Target(ptaObjectName))
    , fCancellationToken(TCancellationToken::Construct())
{
}

void TCustomPattern::Construct(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType)
{
  // These are virtual calls that end in the pure virtual UpdateMembers, so Construct belongs in
  // the constructor body of the concrete kind, never in the base constructor.
  InitDefaults();
  Initialize(pPattern, pPatternTarget, pPatternType);
}

void TCustomPattern::InitDefaults()
{
  // Sets the fields directly without UpdateMembers, so the kind's derived state is not rebuilt
  // here.
  fPattern.clear();
  fPatternTarget = Target(ptaObjectName);
  fPatternType = ptyInclude;
  fActive = true;
  // A new token replaces the old one; cancelling a token fetched earlier no longer affects this
  // pattern's searches.
  fCancellationToken = TCancellationToken::Construct();
}

void TCustomPattern::Initialize(const QString& pPattern, const TShellColumnId& pPatternTarget,
                                TPatternType pPatternType)
{
  // Target and type come before the text because SetPattern triggers the rebuild, and a mask is
  // completed differently for a path than for a name. If the text is refused, target and type have
  // already changed. The active flag is not touched.
  fPatternTarget = pPatternTarget;
  fPatternType = pPatternType;
  SetPattern(pPattern);
}

void TCustomPattern::StorePattern(const QString& pString, bool pAllowEmpty)
{
  // Checked before the assignment, so a refused text leaves the previous one in place.
  if (!pAllowEmpty && pString.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pString"), pString, ResStr("Empty patterns are not allowed!"));
  fPattern = pString;
  UpdateMembers();
}

void TCustomPattern::SetPattern(const QString& pString)
{
  StorePattern(pString, false);
}

void TCustomPattern::SetTarget(const TShellColumnId& pValue)
{
  fPatternTarget = pValue;
  // The converted text depends on the target: the mask txt gets stars around it for names but none
  // for ptaFileType.
  UpdateMembers();
}

void TCustomPattern::SetPatternType(TPatternType pValue)
{
  fPatternType = pValue;
  UpdateMembers();
}

bool TCustomPattern::Equals(const Ref<IPattern>& pPattern, bool pConsiderActive)
{
  // Patterns of different classes are never equal, even with the same text. Within a class letter
  // case is ignored, so *.TXT equals *.txt.
  if (!pPattern || pPattern->ClassType() != ClassType())
    return false;
  return pPattern->GetPattern().compare(fPattern, Qt::CaseInsensitive) == 0 &&
         pPattern->GetPatternType() == fPatternType && pPattern->GetTarget() == fPatternTarget &&
         (!pConsiderActive || pPattern->GetActive() == fActive);
}

void TCustomPattern::Assign(const Ref<IPattern>& pSource)
{
  // A null source or the pattern itself changes nothing. The source may be of another kind: only
  // its text, target, type and active flag are taken, and the text is rebuilt by this kind's
  // rules.
  if (!pSource || pSource.get() == static_cast<IPattern*>(this))
    return;
  fActive = pSource->GetActive();
  Initialize(pSource->GetPattern(), pSource->GetTarget(), pSource->GetPatternType());
}

bool TCustomPattern::MatchesAll()
{
  // A switched-off pattern restricts nothing. Kinds add their own cases, such as the include mask
  // *.
  return !fActive;
}

QString TCustomPattern::ToString()
{
  return fPattern;
}

bool TCustomPattern::IsPathColumn(const TShellColumnId& pColumn)
{
  return pColumn == Own(vt_DisplayPath) || pColumn == Own(vt_DisplayPathWithoutName) || pColumn == Own(vt_FullPath) ||
         pColumn == Own(vt_PathWithoutName);
}

TShellColumnId TCustomPattern::GuessTarget(const QString& pPattern)
{
  return Target(ContainsDelimiter(pPattern, TPathDelimiters::OfPath(pPattern)) ? ptaFullPath : ptaObjectName);
}

bool TCustomPattern::AnyParentFolderMatches(QStringView pPath, const TPathDelimiters& pDelimiters)
{
  return AnyParentFolderName(pPath, pDelimiters, [this, &pDelimiters](QStringView pName) {
    // Names with a colon are skipped, so a drive such as C: does not count as a parent folder that
    // the mask *c* could hit.
    return !pName.contains(u':') && MatchesString(pName, pDelimiters);
  });
}

QStringList TCustomPattern::SplitSearchTexts(const QString& pText)
{
  // Braces without a semicolon are ordinary text: {a} is searched as typed. Empty parts are kept,
  // so {a;} gives a and an empty text.
  if (pText.startsWith(QLatin1Char('{')) && pText.endsWith(QLatin1Char('}')) && pText.contains(QLatin1Char(';')))
    return pText.mid(1, pText.size() - 2).split(QLatin1Char(';'));
  return QStringList{pText};
}

bool TCustomPattern::IsFileSystemItem(IMetaDataFormatter* pItem)
{
  const QString lPrefix = TextOf(pItem, vt_ProtocolPrefix);
  static const char* const cFileSystemPrefixes[] = {"file:", "webdav:", "vdisk:"};
  for (const char* lFileSystemPrefix : cFileSystemPrefixes)
    if (lPrefix.compare(QLatin1String(lFileSystemPrefix), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool TCustomPattern::ContentMatches(const QString& pFileName)
{
  TPatternTarget lTarget = ptaFileContent;
  TargetOf(fPatternTarget, lTarget);
  // The token is the one QueryInterface hands out, so whoever holds it can cancel a running
  // search.
  return TFileContentSearch::FileContains(pFileName, SplitSearchTexts(fPattern),
                                          lTarget == ptaFileContentCaseInsensitive, false, fCancellationToken);
}

bool TCustomPattern::ContentMatches(IMetaDataFormatter* pEnumerator)
{
  // The order matters: folders have no content, items reachable by path are read from their file,
  // and only the remaining ones are asked for their text.
  if (IsFolderItem(pEnumerator))
    return false;
  if (IsFileSystemItem(pEnumerator))
    return ContentMatches(TextOf(pEnumerator, vt_FullPath));
  if (const Ref<IItemContentText> lSource = Supports<IItemContentText>(pEnumerator)) {
    QString lText;
    // An item that cannot deliver its text falls through to the exception. Returning false instead
    // would look like a searched item without a hit, which an exclude pattern turns into a match.
    if (lSource->GetContentText(lText)) {
      TPatternTarget lTarget = ptaFileContent;
      TargetOf(fPatternTarget, lTarget);
      return TFileContentSearch::TextContains(lText, SplitSearchTexts(fPattern),
                                              lTarget == ptaFileContentCaseInsensitive, false, fCancellationToken);
    }
  }
  // Items without a local file (streams, temporary copies) are not searched yet.
  throw EOSError(ResStr("This scan target is not supported by the content search."));
}

bool TCustomPattern::Matches(const QString& pPath, bool pConsiderPatternType)
{
  bool lResult = false;
  // An empty path is no hit, but the inversion at the end still applies: an exclude pattern then
  // answers true.
  if (!pPath.isEmpty()) {
    TPatternTarget lTarget;
    // A path offers no other columns to read, so an unknown target raises. The item overload asks
    // the item for the column instead.
    if (!TargetOf(fPatternTarget, lTarget))
      throw EUnknownEnumException::CreateForValue(fPatternTarget);
    const TPathDelimiters d = TPathDelimiters::OfPath(pPath);
    switch (lTarget) {
    case ptaObjectName: lResult = MatchesString(NameOf(pPath, d), d); break;
    // The name is tested first, so the disk is only asked about hits. A path that does not exist
    // passes as a file here, but never as a folder below.
    case ptaFileName: lResult = MatchesString(NameOf(pPath, d), d) && !TFile::DirectoryExists(pPath); break;
    case ptaFolderName: lResult = MatchesString(NameOf(pPath, d), d) && TFile::DirectoryExists(pPath); break;
    case ptaFullPath: lResult = MatchesString(pPath, d); break;
    case ptaOwner:
      // The path must exist before its owner is read; otherwise this is no hit.
      lResult = (TFile::Exists(pPath) || TFile::DirectoryExists(pPath)) && MatchesString(TFile::GetOwnerText(pPath), d);
      break;
    case ptaParentFolderName: lResult = MatchesString(ParentFolderNameOf(pPath, d), d); break;
    case ptaAnyParentFolderName: lResult = AnyParentFolderMatches(pPath, d); break;
    case ptaFileContent:
    case ptaFileContentCaseInsensitive: lResult = ContentMatches(pPath); break;
    case ptaFileType: lResult = MatchesString(ExtensionOf(pPath, d), d); break;
    }
  }
  // The condition groups as (asked for and exclude): a hit of an exclude pattern gives false, a
  // miss true.
  return pConsiderPatternType && fPatternType == ptyExclude ? !lResult : lResult;
}

bool TCustomPattern::Matches(IMetaDataFormatter* pEnumerator, bool pConsiderPatternType)
{
  // Names and other single texts hold no delimiter of their own.
  const TPathDelimiters cNames;
  const auto lMatchesPath = [this, pEnumerator](const QString& pPath) {
    return MatchesString(pPath, DelimitersOfItem(pEnumerator, pPath));
  };
  bool lResult = false;
  TPatternTarget lTarget;
  // Columns without a pattern target are matched like paths, with the item's own text for that
  // column. The switch below therefore sees known targets only.
  if (!TargetOf(fPatternTarget, lTarget) || lTarget == ptaFullPath) {
    lResult = lMatchesPath(pEnumerator->GetFormattedString(fPatternTarget));
  } else {
    switch (lTarget) {
    case ptaObjectName: lResult = MatchesString(TextOf(pEnumerator, vt_Name), cNames); break;
    case ptaFileName:
      lResult = !IsFolderItem(pEnumerator) && MatchesString(TextOf(pEnumerator, vt_Name), cNames);
      break;
    case ptaFolderName:
      lResult = IsFolderItem(pEnumerator) && MatchesString(TextOf(pEnumerator, vt_Name), cNames);
      break;
    case ptaOwner:
      // A pattern such as S-1-5-18 is compared with the identifier column. S-1-5-* is no complete
      // identifier because of the star, so it is compared with the owner's name.
      lResult = MatchesString(TextOf(pEnumerator, IsSID(fPattern) ? vt_OwnerSID : vt_Owner), cNames);
      break;
    case ptaParentFolderName: {
      const QString lPath = TextOf(pEnumerator, vt_FullPath);
      const TPathDelimiters d = DelimitersOfItem(pEnumerator, lPath);
      lResult = MatchesString(ParentFolderNameOf(lPath, d), d);
      break;
    }
    case ptaAnyParentFolderName: {
      const QString lPath = TextOf(pEnumerator, vt_FullPath);
      lResult = AnyParentFolderMatches(lPath, DelimitersOfItem(pEnumerator, lPath));
      break;
    }
    case ptaFileContent:
    case ptaFileContentCaseInsensitive: lResult = ContentMatches(pEnumerator); break;
    case ptaFileType: lResult = MatchesString(TextOf(pEnumerator, vt_Extension), cNames); break;
    // Handled before the switch; listed so that every target has a case.
    case ptaFullPath: break;
    }
  }
  return pConsiderPatternType && fPatternType == ptyExclude ? !lResult : lResult;
}

bool TCustomPattern::FullPathCanBeReached(const QString& pFullPath)
{
  // Tells whether a match at or below the folder is still possible. The tests run from simple to
  // costly, and the first that cannot rule it out answers true. The effective pattern is used
  // because its variables are already expanded.
  const QString p = GetEffectivePattern();
  // A pattern without a root may match at any depth, so no folder can be ruled out.
  if (!IsRootedPath(p))
    return true;
  if (TPath::IsSubPathOf(pFullPath, p))
    return true;
  // Path and pattern may have different forms, so each is split by its own delimiters.
  const TPathDelimiters lPathDelimiters = TPathDelimiters::OfPath(pFullPath);
  const TPathDelimiters lPatternDelimiters = TPathDelimiters::OfPath(p);
  const qsizetype lStar = p.indexOf(QLatin1Char('*'));
  // The part before the first star, or the whole pattern without one. A folder that starts with it
  // already lies in the pattern's reach.
  const QStringView a = lStar < 0 ? QStringView(p) : QStringView(p).left(lStar);
  if (QStringView(pFullPath).startsWith(a, Qt::CaseInsensitive))
    return true;
  qsizetype lWild = lStar;
  const qsizetype lQuestion = p.indexOf(QLatin1Char('?'));
  if (lQuestion >= 0 && (lWild < 0 || lQuestion < lWild))
    lWild = lQuestion;
  // The part before the first wildcard of either sort. For /srv/v?/x* it is /srv/v, while a is
  // /srv/v?/x; the folder /srv/v1/x starts with the former and its name equals the last name of
  // the latter.
  const QStringView b = lWild < 0 ? QStringView(p) : QStringView(p).left(lWild);
  if (QStringView(pFullPath).startsWith(b, Qt::CaseInsensitive) &&
      WildcardMatches(NameOf(pFullPath, lPathDelimiters), NameOf(a, lPatternDelimiters), cShellMaskRules))
    return true;
  const QStringView s = WithoutTrailingDelimiter(pFullPath, lPathDelimiters);
  const qsizetype n = std::count_if(s.cbegin(), s.cend(), [&](QChar c) { return lPathDelimiters.Is(c); });
  qsizetype lSeen = 0, lCut = p.size();
  for (qsizetype i = 0; i < p.size(); ++i)
    if (lPatternDelimiters.Is(p[i]) && ++lSeen == n + 1) {
      lCut = i;
      break;
    }
  return WildcardMatches(s, QStringView(p).left(lCut), cShellMaskRules);
}

void* TCustomPattern::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // The interface comes from the token object, not from the pattern. Other queries go to the base
  // class.
  if ((pQuery.Is<ICancellationToken>() || pQuery.Is<ICancellationIndicator>()) && fCancellationToken)
    return fCancellationToken->QueryInterface(pQuery);
  return TPublishedObject::QueryInterface(pQuery);
}

void TCustomPattern::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  WritePublishedProperties(this, pWriter, pPrefix);
}

bool TCustomPattern::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  return ReadPublishedProperties(this, pReader, pPrefix);
}

void TCustomPattern::WriteToXML(TXMLFileStream& pXMLStream, const QString& pName)
{
  TXMLAttributes lAttributes;
  // The class of the actual object, which CreateForXML needs to create the same kind again.
  lAttributes.AddAttribute(QStringLiteral("Class"), QString::fromLatin1(metaObject()->className()));
  // The typed text, not the effective one, so dates and variables are expanded anew after reading.
  lAttributes.AddAttribute(QStringLiteral("Text"), fPattern);
  lAttributes.AddAttribute(QStringLiteral("Active"), BoolToXml(fActive));
  lAttributes.AddAttribute(QStringLiteral("Target_fmtid"), fPatternTarget.Column.fmtid.ToString());
  lAttributes.AddAttribute(QStringLiteral("Target_pid"), QString::number(fPatternTarget.Column.pid));
  lAttributes.AddAttribute(QStringLiteral("PatternType"), QString::number(static_cast<int>(fPatternType)));
  pXMLStream.AddElement(pName, &lAttributes);
}

void TCustomPattern::ReadFromXML(const QXmlStreamAttributes& pAttributes)
{
  const QString lText = RequiredAttribute(pAttributes, QStringLiteral("Text"));
  TShellColumnId lTarget;
  const QString cFmtid = QStringLiteral("Target_fmtid");
  const QString cPid = QStringLiteral("Target_pid");
  // Both halves of the column id are needed; if either is missing, the target is read from the
  // ordinal PatternTarget, which WriteToXML does not write.
  if (pAttributes.hasAttribute(cFmtid) && pAttributes.hasAttribute(cPid)) {
    const std::optional<TFormatId> lFormat = TFormatId::FromString(RequiredAttribute(pAttributes, cFmtid));
    if (!lFormat)
      throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(RequiredAttribute(pAttributes, cFmtid)));
    lTarget = TShellColumnId(*lFormat, static_cast<uint32_t>(IntegerAttribute(pAttributes, cPid)));
  } else {
    const int lOrdinal = IntegerAttribute(pAttributes, QStringLiteral("PatternTarget"));
    lTarget = TPatternTargetHelper::ToMetaData(static_cast<TPatternTarget>(lOrdinal));
  }
  const int lType = IntegerAttribute(pAttributes, QStringLiteral("PatternType"));
  // The number is checked before it is used as a type, since a cast alone would accept any value.
  if (lType != ptyInclude && lType != ptyExclude)
    throw EUnknownEnumException::CreateForValue(static_cast<TPatternType>(lType));
  // Text, target and type are parsed before the pattern is touched, so an error in one of them
  // leaves it unchanged. Active follows separately because Initialize does not set it.
  Initialize(lText, lTarget, static_cast<TPatternType>(lType));
  fActive = XmlToBool(RequiredAttribute(pAttributes, QStringLiteral("Active")));
}

Ref<TCustomPattern> TCustomPattern::CreateByClassName(const QString& pClassName)
{
  const QMetaObject* lClass = TRTTI::FindClass(pClassName);
  // TCustomPattern itself passes this test too, as inherits() includes the class it is called on.
  if (!lClass || !lClass->inherits(&TCustomPattern::staticMetaObject))
    return nullptr;
  Ref<TPublishedObject> lObject;
  try {
    // Only this exception is turned into a null result; others reach the caller.
    lObject = TRTTI::CreateInstance(lClass);
  } catch (const EInvalidArgumentValue&) {
    return nullptr;
  }
  return Ref<TCustomPattern>(qobject_cast<TCustomPattern*>(lObject.get()));
}

Ref<TCustomPattern> TCustomPattern::CreateForXML(const QXmlStreamAttributes& pAttributes)
{
  const QString lClassName = RequiredAttribute(pAttributes, QStringLiteral("Class"));
  Ref<TCustomPattern> lResult = CreateByClassName(lClassName);
  // Unlike CreateByClassName, an unusable name raises here, so the caller never receives null.
  if (!lResult)
    throw EUnknownValueException(
        QStringLiteral("Class \"%1\" is no knonw class derived by TCustomPattern.").arg(lClassName));
  // The new object is in its default state until this call gives it text, target and type. If
  // reading raises, the object is released and the error propagates.
  lResult->ReadFromXML(pAttributes);
  return lResult;
}

QString TCustomPattern::PatternClassToString(TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard: return ResStr("Wildcard");
  case pcRegEx: return ResStr("Regular Expr.");
  case pcExact: return ResStr("Exact Match");
  }
  // Reached only by values outside the enumeration. Without a default label the compiler can warn
  // when a new class has no text.
  throw EUnknownEnumException::CreateForValue(pPatternClass);
}

QString TCustomPattern::PatternTypeToString(TPatternType pPatternType)
{
  switch (pPatternType) {
  case ptyInclude: return ResStr("Include");
  case ptyExclude: return ResStr("Exclude");
  }
  throw EUnknownEnumException::CreateForValue(pPatternType);
}
