#include "classification/Qiv.PatternMatchingEx.h"

#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>

QIV_REGISTER_CLASS(TWildcardPattern, "Qiv.PatternMatchingEx");
QIV_REGISTER_CLASS(TRegExPattern, "Qiv.PatternMatchingEx");
QIV_REGISTER_CLASS(TExactPattern, "Qiv.PatternMatchingEx");
QIV_REGISTER_INTERFACE_TYPE(IPatterns);

namespace {

std::mutex& ContentSearchLock()
{
  static std::mutex sLock;
  return sLock;
}

TPatternContentSearch& ContentSearchValue()
{
  static TPatternContentSearch sSearch;
  return sSearch;
}

TPatternContentSearch CurrentContentSearch()
{
  std::lock_guard lGuard(ContentSearchLock());
  return ContentSearchValue();
}

constexpr TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

constexpr TShellColumnId Target(TPatternTarget pTarget)
{
  constexpr uint32_t cPids[PatternTargetCount] = {54, 0, 0, 57, 58, 55, 61, 59, 60, 56};
  if (pTarget == ptaFullPath)
    return Own(vt_DisplayPath);
  if (pTarget == ptaOwner)
    return Own(vt_Owner);
  return PatternColumn(cPids[pTarget]);
}

// The pattern target of a column; false for a column that is no target.
bool TargetOf(const TShellColumnId& pColumn, TPatternTarget& pTarget)
{
  for (int i = 0; i < PatternTargetCount; ++i)
    if (Target(static_cast<TPatternTarget>(i)) == pColumn) {
      pTarget = static_cast<TPatternTarget>(i);
      return true;
    }
  if (pColumn == Own(vt_Name)) {
    pTarget = ptaObjectName;
    return true;
  }
  return false;
}

bool IsDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('/') || pChar == QLatin1Char('\\');
}

bool EndsWithDelimiter(const QString& pText)
{
  return !pText.isEmpty() && IsDelimiter(pText.back());
}

// The last path component after removing one trailing delimiter.
QString NameOf(const QString& pPath)
{
  QString lPath = pPath;
  if (lPath.size() > 1 && EndsWithDelimiter(lPath))
    lPath.chop(1);
  qsizetype i = lPath.size() - 1;
  while (i >= 0 && !IsDelimiter(lPath[i]))
    --i;
  return lPath.mid(i + 1);
}

// The extension of the last component, dot included; empty when it has no dot.
QString ExtensionOf(const QString& pPath)
{
  const QString lName = NameOf(pPath);
  const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
  return lDot < 0 ? QString() : lName.mid(lDot);
}

QString ParentFolderNameOf(const QString& pPath)
{
  QString lPath = pPath;
  if (lPath.size() > 1 && EndsWithDelimiter(lPath))
    lPath.chop(1);
  qsizetype i = lPath.size() - 1;
  while (i >= 0 && !IsDelimiter(lPath[i]))
    --i;
  if (i <= 0)
    return QString();
  return NameOf(lPath.left(i));
}

QStringList AllParentFolderNamesOf(const QString& pPath)
{
  QStringList lNames = pPath.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
  if (!lNames.isEmpty())
    lNames.removeLast(); // the item itself
  return lNames;
}

bool IsRootedPath(const QString& pPath)
{
  return pPath.startsWith(QLatin1Char('/')) || pPath.startsWith(QLatin1String("\\\\")) ||
         (pPath.size() >= 2 && pPath[1] == QLatin1Char(':') && pPath[0].isLetter());
}

bool IsFolderItem(IMetaDataFormatter* pItem)
{
  const Ref<IHierarchicalBase> lBase = Supports<IHierarchicalBase>(static_cast<IInterface*>(pItem));
  return lBase && lBase->IsFolder();
}

QString TextOf(IMetaDataFormatter* pItem, TViewType pViewType)
{
  return pItem->GetFormattedString(Own(pViewType));
}

// Security identifiers in their text form ("S-1-5-21-...").
bool IsSID(const QString& pText)
{
  static const QRegularExpression cSid(QStringLiteral("^S-1(-\\d+)+$"), QRegularExpression::CaseInsensitiveOption);
  return cSid.match(pText).hasMatch();
}

QString BoolToXml(bool pValue)
{
  return pValue ? QStringLiteral("-1") : QStringLiteral("0");
}

bool XmlToBool(const QString& pText)
{
  const QString lText = pText.trimmed();
  if (lText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
    return true;
  if (lText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return false;
  bool lOk = false;
  const qlonglong lNumber = lText.toLongLong(&lOk);
  if (!lOk)
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(pText));
  return lNumber != 0;
}

QString RequiredAttribute(const QXmlStreamAttributes& pAttributes, const QString& pName)
{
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

void SetPatternContentSearch(TPatternContentSearch pSearch)
{
  std::lock_guard lGuard(ContentSearchLock());
  ContentSearchValue() = std::move(pSearch);
}

// ---- TCustomPattern -----------------------------------------------------------------------

TCustomPattern::TCustomPattern()
  : fPatternTarget(Target(ptaObjectName))
  , fCancellationToken(TCancellationToken::Construct())
{
}

void TCustomPattern::Construct(const QString& pPattern, const TShellColumnId& pPatternTarget,
                               TPatternType pPatternType)
{
  InitDefaults();
  Initialize(pPattern, pPatternTarget, pPatternType);
}

void TCustomPattern::InitDefaults()
{
  fPattern.clear();
  fPatternTarget = Target(ptaObjectName);
  fPatternType = ptyInclude;
  fActive = true;
  fCancellationToken = TCancellationToken::Construct();
}

void TCustomPattern::Initialize(const QString& pPattern, const TShellColumnId& pPatternTarget,
                                TPatternType pPatternType)
{
  fPatternTarget = pPatternTarget;
  fPatternType = pPatternType;
  SetPattern(pPattern);
}

void TCustomPattern::StorePattern(const QString& pString, bool pAllowEmpty)
{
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
  UpdateMembers();
}

void TCustomPattern::SetPatternType(TPatternType pValue)
{
  fPatternType = pValue;
  UpdateMembers();
}

bool TCustomPattern::Equals(const Ref<IPattern>& pPattern, bool pConsiderActive)
{
  if (!pPattern || pPattern->ClassType() != ClassType())
    return false;
  return pPattern->GetPattern().compare(fPattern, Qt::CaseInsensitive) == 0 &&
         pPattern->GetPatternType() == fPatternType && pPattern->GetTarget() == fPatternTarget &&
         (!pConsiderActive || pPattern->GetActive() == fActive);
}

void TCustomPattern::Assign(const Ref<IPattern>& pSource)
{
  if (!pSource || pSource.get() == static_cast<IPattern*>(this))
    return;
  fActive = pSource->GetActive();
  Initialize(pSource->GetPattern(), pSource->GetTarget(), pSource->GetPatternType());
}

bool TCustomPattern::MatchesAll()
{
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
  const bool lIsPath = pPattern.contains(QLatin1Char('\\')) || pPattern.contains(QLatin1Char('/'));
  return Target(lIsPath ? ptaFullPath : ptaObjectName);
}

bool TCustomPattern::AnyParentFolderMatches(const QString& pPath)
{
  for (const QString& lName : AllParentFolderNamesOf(pPath))
    if (!lName.contains(QLatin1Char(':')) && MatchesString(lName))
      return true;
  return false;
}

QStringList TCustomPattern::SplitSearchTexts(const QString& pText)
{
  if (pText.startsWith(QLatin1Char('{')) && pText.endsWith(QLatin1Char('}')) && pText.contains(QLatin1Char(';')))
    return pText.mid(1, pText.size() - 2).split(QLatin1Char(';'));
  return QStringList{pText};
}

bool TCustomPattern::ContentMatches(const QString& pFileName)
{
  const TPatternContentSearch lSearch = CurrentContentSearch();
  if (!lSearch)
    throw ENotImplemented(QStringLiteral("No content search is installed"));
  TPatternTarget lTarget = ptaFileContent;
  TargetOf(fPatternTarget, lTarget);
  return lSearch(pFileName, SplitSearchTexts(fPattern), lTarget == ptaFileContentCaseInsensitive,
                 fCancellationToken.get());
}

bool TCustomPattern::ContentMatches(IMetaDataFormatter* pEnumerator)
{
  if (IsFolderItem(pEnumerator))
    return false;
  const QString lPrefix = TextOf(pEnumerator, vt_ProtocolPrefix);
  static const char* const cFileSystemPrefixes[] = {"file:", "webdav:", "vdisk:"};
  for (const char* lFileSystemPrefix : cFileSystemPrefixes)
    if (lPrefix.compare(QLatin1String(lFileSystemPrefix), Qt::CaseInsensitive) == 0)
      return ContentMatches(TextOf(pEnumerator, vt_FullPath));
  // Items without a local file (streams, temporary copies) are not searched yet.
  throw EOSError(ResStr("This scan target is not supported by the content search."));
}

bool TCustomPattern::Matches(const QString& pPath, bool pConsiderPatternType)
{
  bool lResult = false;
  if (!pPath.isEmpty()) {
    TPatternTarget lTarget;
    if (!TargetOf(fPatternTarget, lTarget))
      throw EUnknownEnumException::CreateForValue(fPatternTarget);
    switch (lTarget) {
    case ptaObjectName:
      lResult = MatchesString(NameOf(pPath));
      break;
    case ptaFileName:
      lResult = MatchesString(NameOf(pPath)) && !TFile::DirectoryExists(pPath);
      break;
    case ptaFolderName:
      lResult = MatchesString(NameOf(pPath)) && TFile::DirectoryExists(pPath);
      break;
    case ptaFullPath:
      lResult = MatchesString(pPath);
      break;
    case ptaOwner:
      lResult = (TFile::Exists(pPath) || TFile::DirectoryExists(pPath)) && MatchesString(TFile::GetOwnerText(pPath));
      break;
    case ptaParentFolderName:
      lResult = MatchesString(ParentFolderNameOf(pPath));
      break;
    case ptaAnyParentFolderName:
      lResult = AnyParentFolderMatches(pPath);
      break;
    case ptaFileContent:
    case ptaFileContentCaseInsensitive:
      lResult = ContentMatches(pPath);
      break;
    case ptaFileType:
      lResult = MatchesString(ExtensionOf(pPath));
      break;
    }
  }
  return pConsiderPatternType && fPatternType == ptyExclude ? !lResult : lResult;
}

bool TCustomPattern::Matches(IMetaDataFormatter* pEnumerator, bool pConsiderPatternType)
{
  bool lResult = false;
  TPatternTarget lTarget;
  if (!TargetOf(fPatternTarget, lTarget) || lTarget == ptaFullPath) {
    lResult = MatchesString(pEnumerator->GetFormattedString(fPatternTarget));
  } else {
    switch (lTarget) {
    case ptaObjectName:
      lResult = MatchesString(TextOf(pEnumerator, vt_Name));
      break;
    case ptaFileName:
      lResult = !IsFolderItem(pEnumerator) && MatchesString(TextOf(pEnumerator, vt_Name));
      break;
    case ptaFolderName:
      lResult = IsFolderItem(pEnumerator) && MatchesString(TextOf(pEnumerator, vt_Name));
      break;
    case ptaOwner:
      lResult = MatchesString(TextOf(pEnumerator, IsSID(fPattern) ? vt_OwnerSID : vt_Owner));
      break;
    case ptaParentFolderName:
      lResult = MatchesString(ParentFolderNameOf(TextOf(pEnumerator, vt_FullPath)));
      break;
    case ptaAnyParentFolderName:
      lResult = AnyParentFolderMatches(TextOf(pEnumerator, vt_FullPath));
      break;
    case ptaFileContent:
    case ptaFileContentCaseInsensitive:
      lResult = ContentMatches(pEnumerator);
      break;
    case ptaFileType:
      lResult = MatchesString(TextOf(pEnumerator, vt_Extension));
      break;
    case ptaFullPath:
      break;
    }
  }
  return pConsiderPatternType && fPatternType == ptyExclude ? !lResult : lResult;
}

bool TCustomPattern::FullPathCanBeReached(const QString& pFullPath)
{
  const QString p = GetEffectivePattern();
  if (!IsRootedPath(p))
    return true;
  if (TPath::IsSubPathOf(pFullPath, p))
    return true;
  const qsizetype lStar = p.indexOf(QLatin1Char('*'));
  const QString a = lStar < 0 ? p : p.left(lStar);
  if (pFullPath.startsWith(a, Qt::CaseInsensitive))
    return true;
  qsizetype lWild = lStar;
  const qsizetype lQuestion = p.indexOf(QLatin1Char('?'));
  if (lQuestion >= 0 && (lWild < 0 || lQuestion < lWild))
    lWild = lQuestion;
  const QString b = lWild < 0 ? p : p.left(lWild);
  if (pFullPath.startsWith(b, Qt::CaseInsensitive) && MatchesSpec(NameOf(pFullPath), NameOf(a)))
    return true;
  QString s = pFullPath;
  if (s.size() > 1 && EndsWithDelimiter(s))
    s.chop(1);
  const qsizetype n = std::count_if(s.cbegin(), s.cend(), IsDelimiter);
  qsizetype lSeen = 0, lCut = p.size();
  for (qsizetype i = 0; i < p.size(); ++i)
    if (IsDelimiter(p[i]) && ++lSeen == n + 1) {
      lCut = i;
      break;
    }
  return MatchesSpec(s, p.left(lCut));
}

void* TCustomPattern::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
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
  lAttributes.AddAttribute(QStringLiteral("Class"), QString::fromLatin1(metaObject()->className()));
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
  if (lType != ptyInclude && lType != ptyExclude)
    throw EUnknownEnumException::CreateForValue(static_cast<TPatternType>(lType));
  Initialize(lText, lTarget, static_cast<TPatternType>(lType));
  fActive = XmlToBool(RequiredAttribute(pAttributes, QStringLiteral("Active")));
}

Ref<TCustomPattern> TCustomPattern::CreateByClassName(const QString& pClassName)
{
  const QMetaObject* lClass = TRTTI::FindClass(pClassName);
  if (!lClass || !lClass->inherits(&TCustomPattern::staticMetaObject))
    return nullptr;
  Ref<TPublishedObject> lObject;
  try {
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
  if (!lResult)
    throw EUnknownValueException(QStringLiteral("Class \"%1\" is no knonw class derived by TCustomPattern.").arg(lClassName));
  lResult->ReadFromXML(pAttributes);
  return lResult;
}

QString TCustomPattern::PatternClassToString(TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard:
    return ResStr("Wildcard");
  case pcRegEx:
    return ResStr("Regular Expr.");
  case pcExact:
    return ResStr("Exact Match");
  }
  throw EUnknownEnumException::CreateForValue(pPatternClass);
}

QString TCustomPattern::PatternTypeToString(TPatternType pPatternType)
{
  switch (pPatternType) {
  case ptyInclude:
    return ResStr("Include");
  case ptyExclude:
    return ResStr("Exclude");
  }
  throw EUnknownEnumException::CreateForValue(pPatternType);
}

// ---- TWildcardPattern ---------------------------------------------------------------------

TWildcardPattern::TWildcardPattern()
{
  InitDefaults();
}

TWildcardPattern::TWildcardPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TWildcardPattern::TWildcardPattern(const QString& pPattern, const TShellColumnId& pPatternTarget,
                                   TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

void TWildcardPattern::SetPattern(const QString& pString)
{
  TCustomPattern::SetPattern(pString);
  if (fConvertedPattern.endsWith(QLatin1String("*.*"), Qt::CaseInsensitive))
    fConvertedPattern += QLatin1String(".*");
}

void TWildcardPattern::UpdateMembers()
{
  const auto lMask = [this](const QString& s) { return MatchesSpecMultiple(s, fConvertedPattern, true); };
  fMatchesString = lMask;
  fEndsWithNoExtensionPattern = fPattern.endsWith(QLatin1String("*."));
  if (fEndsWithNoExtensionPattern) {
    fConvertedPattern = fPattern;
    return;
  }
  if (fPattern.size() >= 3 && fPattern.startsWith(QLatin1Char('"')) && fPattern.endsWith(QLatin1Char('"'))) {
    fConvertedPattern = fPattern.mid(1, fPattern.size() - 2);
    return;
  }
  if (fPattern.trimmed().isEmpty())
    fPattern = QLatin1Char('*') + fPattern + QLatin1Char('*');
  const auto lHasWildcard = [](const QString& s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); };
  TPatternTarget lTarget = ptaObjectName;
  const bool lKnownTarget = TargetOf(fPatternTarget, lTarget);
  QString c;
  if (lKnownTarget && lTarget == ptaFullPath) {
    c = TSystem::ExpandEnvironmentStrings(fPattern);
    if (!c.startsWith(QLatin1Char('*')) && !c.startsWith(QLatin1Char('?'))) {
      const bool lRooted = IsRootedPath(c);
      if (!c.endsWith(QLatin1Char(';')) && !lHasWildcard(c))
        c += QLatin1Char('*');
      if (!lRooted && !c.startsWith(QLatin1Char(';')))
        c = QLatin1Char('*') + c;
    }
  } else if (lKnownTarget && lTarget == ptaFileType) {
    fConvertedPattern = fPattern;
    return;
  } else {
    c = TSystem::ExpandEnvironmentStrings(fPattern);
    if (!lHasWildcard(fPattern)) {
      if (!fPattern.startsWith(QLatin1Char(';')))
        c = QLatin1Char('*') + c;
      if (!fPattern.endsWith(QLatin1Char(';')))
        c += QLatin1Char('*');
    }
  }
  fConvertedPattern = c;
  if (c.contains(QLatin1Char(';')))
    return;
  QString s = c;
  const bool lLeading = s.startsWith(QLatin1Char('*'));
  if (lLeading)
    s.remove(0, 1);
  const bool lTrailing = !s.isEmpty() && s.endsWith(QLatin1Char('*'));
  if (lTrailing)
    s.chop(1);
  if (s.isEmpty() || lHasWildcard(s))
    return;
  fConvertedPattern = s;
  if (lLeading && lTrailing)
    fMatchesString = [s](const QString& pString) { return pString.contains(s, Qt::CaseInsensitive); };
  else if (lLeading)
    fMatchesString = [s](const QString& pString) { return pString.endsWith(s, Qt::CaseInsensitive); };
  else if (lTrailing)
    fMatchesString = [s](const QString& pString) { return pString.startsWith(s, Qt::CaseInsensitive); };
}

bool TWildcardPattern::MatchesString(const QString& pString)
{
  if (fEndsWithNoExtensionPattern) {
    const QString m = fConvertedPattern.chopped(1);
    if (!pString.contains(QLatin1Char('.')))
      return MatchesSpec(pString, m);
    if (!std::any_of(pString.cbegin(), pString.cend(), IsDelimiter))
      return false;
    const QString lLast = NameOf(pString);
    if (lLast.isEmpty() || lLast.contains(QLatin1Char('.')))
      return false;
    return fPatternTarget != Target(ptaFullPath) || MatchesSpec(pString, m);
  }
  if (fMatchesString(pString))
    return true;
  return IsPathColumn(fPatternTarget) && EndsWithDelimiter(pString) && fMatchesString(pString.chopped(1));
}

bool TWildcardPattern::MatchesAll()
{
  return TCustomPattern::MatchesAll() || (fPatternType == ptyInclude && fPattern == QLatin1String("*"));
}

QString TWildcardPattern::ToString()
{
  if (fPattern.contains(QLatin1Char('*')))
    return fPattern;
  if (fPatternTarget == Target(ptaFullPath) && IsRootedPath(fPattern))
    return fPattern + QLatin1Char('*');
  return QLatin1Char('*') + fPattern + QLatin1Char('*');
}

// ---- TRegExPattern ------------------------------------------------------------------------

TRegExPattern::TRegExPattern()
{
  InitDefaults();
}

TRegExPattern::TRegExPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TRegExPattern::TRegExPattern(const QString& pPattern, TPatternType pPatternType, bool pIgnoreCase)
  : TRegExPattern(pPattern, pPatternType)
{
  SetCaseSensitive(!pIgnoreCase);
}

TRegExPattern::TRegExPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

TRegExPattern::~TRegExPattern()
{
  FreeCompiled();
}

void TRegExPattern::FreeCompiled()
{
  pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(fMatchData));
  pcre2_code_free_16(static_cast<pcre2_code_16*>(fRegEx));
  fMatchData = nullptr;
  fRegEx = nullptr;
}

TShellColumnId TRegExPattern::GuessTarget(const QString& pPattern)
{
  // An escaped backslash or a slash (which needs no escape) names a path.
  const bool lIsPath = pPattern.contains(QLatin1String("\\\\")) || pPattern.contains(QLatin1Char('/'));
  return Target(lIsPath ? ptaFullPath : ptaObjectName);
}

void TRegExPattern::InitDefaults()
{
  TCustomPattern::InitDefaults();
  std::lock_guard lGuard(fLock);
  fLastValidationErrorMessage.clear();
  fIgnoreCase = true;
}

void TRegExPattern::UpdateMembers()
{
  std::lock_guard lGuard(fLock);
  fIsValid = TValidity::Undetermined;
}

void TRegExPattern::SetCaseSensitive(bool pValue)
{
  std::lock_guard lGuard(fLock);
  if (fIgnoreCase == !pValue)
    return;
  fIgnoreCase = !pValue;
  fIsValid = TValidity::Undetermined; // the options changed: compile again
}

bool TRegExPattern::IsValid()
{
  std::lock_guard lGuard(fLock);
  return IsValidLocked();
}

QString TRegExPattern::ErrorMessage()
{
  std::lock_guard lGuard(fLock);
  return fLastValidationErrorMessage;
}

namespace {
QString PcreErrorText(int pErrorCode)
{
  PCRE2_UCHAR16 lBuffer[256];
  const int lLength = pcre2_get_error_message_16(pErrorCode, lBuffer, 256);
  return lLength < 0 ? QStringLiteral("Regular expression error %1").arg(pErrorCode)
                     : QString::fromUtf16(reinterpret_cast<const char16_t*>(lBuffer), lLength);
}
} // namespace

// Called with fLock held.
bool TRegExPattern::IsValidLocked()
{
  if (fIsValid != TValidity::Undetermined)
    return fIsValid == TValidity::Valid;
  fLastValidationErrorMessage.clear();
  FreeCompiled();
  int lErrorCode = 0;
  PCRE2_SIZE lErrorOffset = 0;
  const uint32_t lOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (fIgnoreCase ? PCRE2_CASELESS : 0u);
  pcre2_code_16* lCode = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(fPattern.utf16()), fPattern.size(), lOptions,
                                          &lErrorCode, &lErrorOffset, nullptr);
  if (!lCode) {
    fLastValidationErrorMessage = PcreErrorText(lErrorCode) + QStringLiteral(" at offset %1").arg(lErrorOffset);
    fIsValid = TValidity::Invalid;
    return false;
  }
  pcre2_jit_compile_16(lCode, PCRE2_JIT_COMPLETE); // the plain interpreter serves when JIT is unavailable
  fRegEx = lCode;
  fMatchData = pcre2_match_data_create_from_pattern_16(lCode, nullptr);
  static const QString cProbe = QStringLiteral("test");
  const int lProbe = pcre2_match_16(lCode, reinterpret_cast<PCRE2_SPTR16>(cProbe.utf16()), cProbe.size(), 0, 0,
                                    static_cast<pcre2_match_data_16*>(fMatchData), nullptr);
  if (lProbe < PCRE2_ERROR_NOMATCH) {
    fLastValidationErrorMessage = PcreErrorText(lProbe);
    fIsValid = TValidity::Invalid;
    return false;
  }
  fIsValid = TValidity::Valid;
  return true;
}

bool TRegExPattern::MatchesString(const QString& pString)
{
  std::lock_guard lGuard(fLock);
  if (!IsValidLocked())
    return false;
  const int lResult = pcre2_match_16(static_cast<pcre2_code_16*>(fRegEx), reinterpret_cast<PCRE2_SPTR16>(pString.utf16()),
                                     pString.size(), 0, 0, static_cast<pcre2_match_data_16*>(fMatchData), nullptr);
  return lResult >= 0; // an error during the match counts as no match
}

bool TRegExPattern::MatchesAll()
{
  return TCustomPattern::MatchesAll() || fPattern == QLatin1String(".*") || fPattern == QLatin1String(".*?");
}

QString TRegExPattern::ToString()
{
  return QLatin1Char('/') + fPattern + QLatin1Char('/') + (GetCaseSensitive() ? QString() : QStringLiteral("i"));
}

void TRegExPattern::Assign(const Ref<IPattern>& pSource)
{
  TCustomPattern::Assign(pSource);
  if (auto lSource = dynamic_cast<TRegExPattern*>(pSource.get()); lSource && lSource != this)
    SetCaseSensitive(lSource->GetCaseSensitive());
  std::lock_guard lGuard(fLock);
  fIsValid = TValidity::Undetermined;
}

// ---- TExactPattern ------------------------------------------------------------------------

TExactPattern::TExactPattern()
{
  InitDefaults();
}

TExactPattern::TExactPattern(const QString& pPattern, TPatternType pPatternType)
{
  Construct(pPattern, GuessTarget(pPattern), pPatternType);
}

TExactPattern::TExactPattern(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType)
{
  Construct(pPattern, pPatternTarget, pPatternType);
}

void TExactPattern::SetPattern(const QString& pString)
{
  StorePattern(pString, true);
}

void TExactPattern::UpdateMembers()
{
  const bool lContent =
    fPatternTarget == Target(ptaFileContent) || fPatternTarget == Target(ptaFileContentCaseInsensitive);
  fConvertedPattern = lContent ? fPattern : TSystem::ExpandEnvironmentStrings(fPattern);
}

bool TExactPattern::MatchesString(const QString& pString)
{
  if (fConvertedPattern.compare(pString, Qt::CaseInsensitive) == 0)
    return true;
  return IsPathColumn(fPatternTarget) && EndsWithDelimiter(pString) &&
         fConvertedPattern.compare(pString.chopped(1), Qt::CaseInsensitive) == 0;
}

bool TExactPattern::AnyParentFolderMatches(const QString& pPath)
{
  qsizetype lLast = pPath.size() - 1;
  while (lLast >= 0 && !IsDelimiter(pPath[lLast]))
    --lLast;
  const QString lFolder = pPath.left(lLast + 1);
  if (!lFolder.contains(fConvertedPattern, Qt::CaseInsensitive))
    return false;
  return lFolder.contains(QLatin1Char('\\') + fConvertedPattern + QLatin1Char('\\'), Qt::CaseInsensitive) ||
         lFolder.contains(QLatin1Char('/') + fConvertedPattern + QLatin1Char('/'), Qt::CaseInsensitive);
}

QString TExactPattern::ToString()
{
  if (fPattern.size() >= 3 && fPattern.startsWith(QLatin1Char('"')) && fPattern.endsWith(QLatin1Char('"')))
    return fPattern;
  return QLatin1Char('"') + fPattern + QLatin1Char('"');
}

// ---- TPatternComparer ---------------------------------------------------------------------

int TPatternComparer::GetPatternTargetCost(const TShellColumnId& pTarget)
{
  if (pTarget == Own(vt_Attributes))
    return 10;
  if (pTarget == Own(vt_Name) || pTarget == Target(ptaFileName) || pTarget == Target(ptaFolderName) ||
      pTarget == Target(ptaObjectName) || pTarget == Target(ptaFileType))
    return 12;
  if (pTarget == Target(ptaParentFolderName) || pTarget == Target(ptaAnyParentFolderName))
    return 14;
  if (TCustomPattern::IsPathColumn(pTarget))
    return 16;
  if (pTarget == Target(ptaOwner))
    return 30;
  if (pTarget == Target(ptaFileContent))
    return 46;
  if (pTarget == Target(ptaFileContentCaseInsensitive))
    return 50;
  return 36;
}

int TPatternComparer::GetPatternClassCost(TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard:
    return 4;
  case pcRegEx:
    return 6;
  case pcExact:
    return 2;
  }
  return 0;
}

int TPatternComparer::GetPatternTypeCost(TPatternType pPatternType)
{
  return pPatternType == ptyInclude ? 2 : 6;
}

int TPatternComparer::Compare(const Ref<IPattern>& Left, const Ref<IPattern>& Right)
{
  const auto lCost = [](const Ref<IPattern>& p) {
    return GetPatternTargetCost(p->GetTarget()) + GetPatternClassCost(p->PatternClass()) +
           GetPatternTypeCost(p->GetPatternType());
  };
  return lCost(Left) - lCost(Right);
}

// ---- TPatternList -------------------------------------------------------------------------

namespace {

// The name-like targets form one group, keyed by the file-name column; every other column
// is a group of its own.
TShellColumnId GroupKeyOf(const TShellColumnId& pTarget)
{
  TPatternTarget lTarget;
  if (TargetOf(pTarget, lTarget) && pTarget != Own(vt_Name)) {
    switch (lTarget) {
    case ptaFileName:
    case ptaFullPath:
    case ptaParentFolderName:
    case ptaAnyParentFolderName:
    case ptaFolderName:
    case ptaObjectName:
      return Target(ptaFileName);
    default:
      break;
    }
  }
  return pTarget;
}

struct TGroupState
{
  TShellColumnId Key;
  bool HasIncludes = false;
  bool Matched = false;
};

using TGroupStates = QVarLengthArray<TGroupState, 8>;

TGroupState& StateOf(TGroupStates& pStates, const TShellColumnId& pKey)
{
  for (TGroupState& lState : pStates)
    if (lState.Key == pKey)
      return lState;
  pStates.append(TGroupState{pKey});
  return pStates.last();
}

bool AllIncludeGroupsMatched(const TGroupStates& pStates)
{
  return std::all_of(pStates.cbegin(), pStates.cend(),
                     [](const TGroupState& lState) { return !lState.HasIncludes || lState.Matched; });
}

// Whether a matching exclude pattern on this target rejects the item.
bool ExcludeRejects(const TShellColumnId& pTarget, bool pIsFolder)
{
  TPatternTarget lTarget;
  if (TargetOf(pTarget, lTarget)) {
    switch (lTarget) {
    case ptaObjectName:
    case ptaFullPath:
    case ptaOwner:
    case ptaParentFolderName:
    case ptaAnyParentFolderName:
      return true;
    case ptaFolderName:
      return pIsFolder;
    default:
      break;
    }
  }
  return !pIsFolder;
}

QList<Ref<IPattern>> PatternsOf(const Ref<IPatternEnumerable>& pSource)
{
  QList<Ref<IPattern>> lResult;
  if (!pSource)
    return lResult;
  const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pSource->GetEnumerator();
  while (lEnumerator->MoveNext())
    lResult.append(lEnumerator->GetCurrent());
  return lResult;
}

class TReadGuard
{
public:
  explicit TReadGuard(TSlimReaderWriterLock& pLock)
    : fLock(pLock)
  {
    fLock.BeginRead();
  }
  ~TReadGuard() { fLock.EndRead(); }

private:
  TSlimReaderWriterLock& fLock;
};

class TWriteGuard
{
public:
  explicit TWriteGuard(TSlimReaderWriterLock& pLock)
    : fLock(pLock)
  {
    fLock.BeginWrite();
  }
  ~TWriteGuard() { fLock.EndWrite(); }

private:
  TSlimReaderWriterLock& fLock;
};

const QString cUncheckedMark = QStringLiteral("<||");

} // namespace

TPatternsToStringRepresentationOptions TPatternsToStringRepresentationOptions::Create(
  bool pActivePatternsOnly, TPatternTypes pIncludedPatternTypes, const TMetaDataArray& pIncludedPatternTargets,
  const QString& pDelimiter, bool pAddUncheckedPrefixForInactivePatterns)
{
  TPatternsToStringRepresentationOptions lResult;
  lResult.fActivePatternsOnly = pActivePatternsOnly;
  lResult.fIncludedPatternTypes = pIncludedPatternTypes;
  lResult.fIncludedPatternTargets = pIncludedPatternTargets;
  lResult.fAddUncheckedPrefixForInactivePatterns = pAddUncheckedPrefixForInactivePatterns;
  lResult.fDelimiter = pDelimiter;
  return lResult;
}

TPatternsToStringRepresentationOptions TPatternsToStringRepresentationOptions::Default()
{
  return TPatternsToStringRepresentationOptions();
}

TPatternList::TPatternList(bool pEmptyPatternListMatchesAll, TPatternType pDefaultPatternType, bool pAutoSort)
  : fMatchesAll(pEmptyPatternListMatchesAll)
  , fEmptyPatternListMatchesAll(pEmptyPatternListMatchesAll)
  , fDefaultPatternType(pDefaultPatternType)
  , fAutoSort(pAutoSort)
{
}

TPatternList::TPatternList(const Ref<IPatterns>& pPatterns, bool pActiveOnly)
  : TPatternList(false, ptyInclude, false)
{
  Assign(Ref<IPatternEnumerable>(pPatterns), pActiveOnly);
}

TPatternList::TPatternList(const QStringList& pStrings, TPatternType pDefaultPatternType)
  : TPatternList(false, pDefaultPatternType, false)
{
  Assign(pStrings);
}

Ref<IPatterns> TPatternList::CreateFor(const QStringList& pIncludeFilter, const QStringList& pExcludeFilter)
{
  auto lResult = Make<TPatternList>(false, ptyInclude, false);
  lResult->AddStrings(pIncludeFilter, ptyInclude);
  lResult->AddStrings(pExcludeFilter, ptyExclude);
  return lResult;
}

Ref<IPatterns> TPatternList::CreateFor(const QString& pIncludePattern, const QString& pExcludePattern)
{
  auto lResult = Make<TPatternList>(false, ptyInclude, false);
  lResult->AddStrings(pIncludePattern, ptyInclude);
  lResult->AddStrings(pExcludePattern, ptyExclude);
  return lResult;
}

QList<Ref<IPattern>> TPatternList::Snapshot()
{
  TReadGuard lGuard(fLock);
  // Element by element: sharing the list's buffer would make the next reader's or
  // writer's access detach it while others walk it.
  return QList<Ref<IPattern>>(fList.cbegin(), fList.cend());
}

Ref<IEnumerator<Ref<IPattern>>> TPatternList::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<Ref<IPattern>>>(Snapshot());
}

bool TPatternList::Matches(const QString& pPath)
{
  if (MatchesAll())
    return true;
  TReadGuard lGuard(fLock);
  TGroupStates lStates;
  bool lAnyActive = false;
  for (const Ref<IPattern>& lPattern : std::as_const(fList)) {
    if (!lPattern->GetActive())
      continue;
    lAnyActive = true;
    TGroupState& lState = StateOf(lStates, GroupKeyOf(lPattern->GetTarget()));
    if (lPattern->GetPatternType() == ptyExclude) {
      if (lPattern->Matches(pPath, false))
        return false;
    } else if (!lState.Matched) {
      lState.HasIncludes = true;
      lState.Matched = lPattern->Matches(pPath, false);
    }
  }
  if (!lAnyActive)
    return fEmptyPatternListMatchesAll;
  return AllIncludeGroupsMatched(lStates);
}

bool TPatternList::Matches(IHierarchicalBase* pEnumerator, bool pTraversingFullHierarchy)
{
  if (MatchesAll())
    return true;
  if (Count(true) == 0)
    return fEmptyPatternListMatchesAll;
  const bool lIsFolder = pEnumerator->IsFolder();
  if (lIsFolder && pTraversingFullHierarchy)
    return !StopTraversing(pEnumerator);
  TReadGuard lGuard(fLock);
  TGroupStates lStates;
  for (const Ref<IPattern>& lPattern : std::as_const(fList)) {
    if (!lPattern->GetActive())
      continue;
    TGroupState& lState = StateOf(lStates, GroupKeyOf(lPattern->GetTarget()));
    if (lPattern->GetPatternType() == ptyExclude) {
      if (ExcludeRejects(lPattern->GetTarget(), lIsFolder) && lPattern->Matches(pEnumerator, false))
        return false;
    } else if (!lState.Matched) {
      lState.HasIncludes = true;
      lState.Matched = lPattern->Matches(pEnumerator, false);
    }
  }
  return AllIncludeGroupsMatched(lStates);
}

bool TPatternList::StopTraversing(IHierarchicalBase* pEnumerator)
{
  if (!pEnumerator->IsFolder())
    return true;
  const QString lFullPath = pEnumerator->GetFullPath();
  const TShellColumnId lFullPathTarget = Target(ptaFullPath);
  bool lHasPathInclude = false;
  bool lReachable = false;
  TReadGuard lGuard(fLock);
  for (const Ref<IPattern>& lPattern : std::as_const(fList)) {
    if (!lPattern->GetActive())
      continue;
    if (lPattern->GetPatternType() == ptyExclude) {
      if (lPattern->Matches(pEnumerator, false))
        return true;
    } else if (lPattern->GetTarget() == lFullPathTarget) {
      lHasPathInclude = true;
      if (!lReachable && lPattern->FullPathCanBeReached(lFullPath))
        lReachable = true;
    }
  }
  return lHasPathInclude && !lReachable;
}

Ref<IPattern> TPatternList::GetMatchingPattern(IHierarchicalBase* pEnumerator)
{
  TReadGuard lGuard(fLock);
  for (const Ref<IPattern>& lPattern : std::as_const(fList))
    if (lPattern->GetActive() && lPattern->Matches(pEnumerator, false))
      return lPattern;
  return nullptr;
}

void TPatternList::Add(const Ref<IPattern>& pPattern)
{
  if (!pPattern)
    return;
  for (const Ref<IPattern>& lHeld : Snapshot())
    if (lHeld->Equals(pPattern, false)) {
      if (pPattern->GetActive() && !lHeld->GetActive()) {
        lHeld->SetActive(true);
        UpdateMatchesAll();
      }
      return;
    }
  {
    TWriteGuard lGuard(fLock);
    fList.append(pPattern);
    if (fAutoSort)
      SortLocked();
  }
  UpdateMatchesAll();
}

void TPatternList::Add(const QString& pPattern, const TShellColumnId& pPatternTarget, TPatternType pPatternType,
                       TPatternClass pPatternClass)
{
  switch (pPatternClass) {
  case pcWildcard:
    Add(Ref<IPattern>(Make<TWildcardPattern>(pPattern, pPatternTarget, pPatternType)));
    return;
  case pcRegEx:
    Add(Ref<IPattern>(Make<TRegExPattern>(pPattern, pPatternTarget, pPatternType)));
    return;
  case pcExact:
    Add(Ref<IPattern>(Make<TExactPattern>(pPattern, pPatternTarget, pPatternType)));
    return;
  }
  throw EUnknownEnumException::CreateForValue(pPatternClass);
}

void TPatternList::Add(const QString& pPattern, TPatternType pPatternType)
{
  if (pPattern.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pPattern"), QString(), QString());
  QString lText = pPattern.trimmed();
  bool lActive = true;
  TPatternType lType = pPatternType;
  if (lText.startsWith(cUncheckedMark, Qt::CaseInsensitive)) {
    lText.remove(0, cUncheckedMark.size());
    lActive = false;
  }
  if (lText.startsWith(QLatin1String("(+)"))) {
    lText.remove(0, 3);
    lType = ptyInclude;
  } else if (lText.startsWith(QLatin1String("(-)"))) {
    lText.remove(0, 3);
    lType = ptyExclude;
  }
  Ref<IPattern> lPattern;
  const bool lEndsCaseless = lText.endsWith(QLatin1String("/i"), Qt::CaseInsensitive);
  if (lText.startsWith(QLatin1Char('/')) && (lText.endsWith(QLatin1Char('/')) || lEndsCaseless)) {
    lText.remove(0, 1);
    if (lText.endsWith(QLatin1String("/i"), Qt::CaseInsensitive))
      lText.chop(2);
    if (lText.endsWith(QLatin1Char('/')))
      lText.chop(1);
    lPattern = Make<TRegExPattern>(lText, lType, lEndsCaseless);
  } else if (lText.size() >= 3 && lText.startsWith(QLatin1Char('"')) && lText.endsWith(QLatin1Char('"'))) {
    lPattern = Make<TExactPattern>(lText.mid(1, lText.size() - 2), lType);
  } else {
    lPattern = Make<TWildcardPattern>(lText, lType);
  }
  lPattern->SetActive(lActive);
  Add(lPattern);
}

void TPatternList::AddStrings(const QStringList& pStrings, TPatternType pPatternType)
{
  BeginUpdate();
  try {
    for (const QString& lString : pStrings)
      // Blank entries (a trailing "; " of a typed text) are skipped rather than refused.
      if (!lString.trimmed().isEmpty())
        Add(lString, pPatternType);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TPatternList::AddStrings(const QString& pStrings, TPatternType pPatternType)
{
  AddStrings(pStrings.split(QLatin1Char(';')), pPatternType);
}

void TPatternList::Assign(const QStringList& pStrings, TPatternType pPatternType)
{
  BeginUpdate();
  Clear();
  EndUpdate();
  AddStrings(pStrings, pPatternType);
}

void TPatternList::Assign(const QStringList& pStrings)
{
  Assign(pStrings, fDefaultPatternType);
}

void TPatternList::Assign(const QString& pString)
{
  Assign(pString.split(QLatin1Char(';')), fDefaultPatternType);
}

void TPatternList::Assign(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly)
{
  if (ObjectIdentity(pSource.get()) == ObjectIdentity(static_cast<IPatterns*>(this)))
    return;
  const QList<Ref<IPattern>> lPatterns = PatternsOf(pSource);
  BeginUpdate();
  Clear();
  if (auto lSourceList = dynamic_cast<TPatternList*>(pSource.get())) {
    fEmptyPatternListMatchesAll = lSourceList->GetEmptyPatternListMatchesAll();
    SetAutoSort(lSourceList->GetAutoSort());
  }
  EndUpdate();
  AddRange(Ref<IPatternEnumerable>(Make<TDeletionSafeEnumerator<Ref<IPattern>>>(lPatterns)), pActiveOnly);
  Sanitize();
}

void TPatternList::AddRange(const Ref<IPatternEnumerable>& pSource, bool pActiveOnly)
{
  const QList<Ref<IPattern>> lPatterns = PatternsOf(pSource);
  BeginUpdate();
  {
    TWriteGuard lGuard(fLock);
    for (const Ref<IPattern>& lPattern : lPatterns)
      if (lPattern && (!pActiveOnly || lPattern->GetActive()))
        fList.append(lPattern);
    if (fAutoSort)
      SortLocked();
  }
  EndUpdate();
}

void TPatternList::Clear()
{
  {
    TWriteGuard lGuard(fLock);
    fList.clear();
  }
  UpdateMatchesAll();
}

bool TPatternList::Remove(const Ref<IPattern>& pPattern)
{
  bool lRemoved = false;
  {
    TWriteGuard lGuard(fLock);
    for (qsizetype i = 0; i < fList.size(); ++i)
      if (fList[i]->Equals(pPattern, false)) {
        fList.removeAt(i);
        lRemoved = true;
        break;
      }
  }
  if (lRemoved)
    UpdateMatchesAll();
  return lRemoved;
}

void TPatternList::Activate(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes, bool pActivate)
{
  bool lTouched = false;
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (pPatternTargets.contains(lPattern->GetTarget()) && pPatternTypes.Contains(lPattern->GetPatternType())) {
      lPattern->SetActive(pActivate);
      lTouched = true;
    }
  if (lTouched)
    UpdateMatchesAll();
}

bool TPatternList::ContainsPattern(const Ref<IPattern>& pPattern, bool pConsiderActive)
{
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (lPattern->Equals(pPattern, pConsiderActive))
      return true;
  return false;
}

int TPatternList::IndexOf(const QString& pPattern)
{
  TReadGuard lGuard(fLock);
  for (qsizetype i = 0; i < fList.size(); ++i)
    if (fList.at(i)->GetPattern().compare(pPattern, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

Ref<IPattern> TPatternList::GetItem(int pIndex)
{
  TReadGuard lGuard(fLock);
  if (pIndex < 0 || pIndex >= fList.size())
    throw EArgumentOutOfRangeException();
  return fList.at(pIndex);
}

bool TPatternList::Equal(const Ref<IPatterns>& pPatterns, bool pActiveOnly)
{
  if (!pPatterns)
    return false;
  if (pPatterns->Count(pActiveOnly) != Count(pActiveOnly))
    return false;
  for (const Ref<IPattern>& lPattern : PatternsOf(Ref<IPatternEnumerable>(pPatterns)))
    if ((!pActiveOnly || lPattern->GetActive()) && !ContainsPattern(lPattern, true))
      return false;
  return true;
}

bool TPatternList::Contains(const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes)
{
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (lPattern->GetActive() && (pPatternTargets.isEmpty() || pPatternTargets.contains(lPattern->GetTarget())) &&
        (pPatternTypes.IsEmpty() || pPatternTypes.Contains(lPattern->GetPatternType())))
      return true;
  return false;
}

int TPatternList::Count(bool pActiveOnly)
{
  TReadGuard lGuard(fLock);
  if (!pActiveOnly)
    return static_cast<int>(fList.size());
  return static_cast<int>(
    std::count_if(fList.cbegin(), fList.cend(), [](const Ref<IPattern>& lPattern) { return lPattern->GetActive(); }));
}

QString TPatternList::ToString(const TPatternsToStringRepresentationOptions& pOptions)
{
  const TPatternTypes lTypes = pOptions.IncludedPatternTypes();
  const bool lNoTypeMarks = lTypes.ToMask() == TPatternTypes{ptyInclude}.ToMask() ||
                            lTypes.ToMask() == TPatternTypes{ptyExclude}.ToMask();
  QString lResult;
  for (const Ref<IPattern>& lPattern : Snapshot()) {
    if (pOptions.ActivePatternsOnly() && !lPattern->GetActive())
      continue;
    if (!pOptions.IncludedPatternTargets().isEmpty() && !pOptions.IncludedPatternTargets().contains(lPattern->GetTarget()))
      continue;
    if (!lTypes.IsEmpty() && !lTypes.Contains(lPattern->GetPatternType()))
      continue;
    if (pOptions.AddUncheckedPrefixForInactivePatterns() && !lPattern->GetActive())
      lResult += cUncheckedMark;
    if (!lNoTypeMarks)
      lResult += lPattern->GetPatternType() == ptyExclude ? QStringLiteral("(-)") : QStringLiteral("(+)");
    lResult += lPattern->ToString() + pOptions.Delimiter();
  }
  if (!pOptions.Delimiter().isEmpty() && lResult.endsWith(pOptions.Delimiter()))
    lResult.chop(pOptions.Delimiter().size());
  return lResult;
}

QString TPatternList::ToString(const QString& pDelimiter)
{
  return ToString(TPatternsToStringRepresentationOptions::Create(true, {}, {}, pDelimiter, false));
}

QString TPatternList::ToString(bool pActiveOnly, const TMetaDataArray& pPatternTargets, TPatternTypes pPatternTypes,
                               const QString& pDelimiter, bool pAddUncheckedPrefix)
{
  return ToString(TPatternsToStringRepresentationOptions::Create(pActiveOnly, pPatternTypes, pPatternTargets,
                                                                 pDelimiter, pAddUncheckedPrefix));
}

void TPatternList::SetEmptyPatternListMatchesAll(bool pValue)
{
  fEmptyPatternListMatchesAll = pValue;
  if (Count(false) == 0)
    fMatchesAll.store(pValue, std::memory_order_release);
}

bool TPatternList::GetAutoSort()
{
  TReadGuard lGuard(fLock);
  return fAutoSort;
}

void TPatternList::SetAutoSort(bool pValue)
{
  TWriteGuard lGuard(fLock);
  const bool lWasOff = !fAutoSort;
  fAutoSort = pValue;
  if (pValue && lWasOff)
    SortLocked();
}

// Called with fLock held exclusively.
void TPatternList::SortLocked()
{
  std::stable_sort(fList.begin(), fList.end(), [](const Ref<IPattern>& a, const Ref<IPattern>& b) {
    static const Ref<TPatternComparer> cComparer = Make<TPatternComparer>();
    return cComparer->Compare(a, b) < 0;
  });
}

void TPatternList::UpdateMatchesAll()
{
  if (IsUpdating())
    return;
  const QList<Ref<IPattern>> lPatterns = Snapshot();
  const bool lAnyActiveExclude = std::any_of(lPatterns.cbegin(), lPatterns.cend(), [](const Ref<IPattern>& p) {
    return p->GetActive() && p->GetPatternType() == ptyExclude;
  });
  bool lResult = fEmptyPatternListMatchesAll;
  for (const Ref<IPattern>& lPattern : lPatterns) {
    if (!lPattern->GetActive())
      continue;
    if (lPattern->MatchesAll()) {
      lResult = !lAnyActiveExclude;
      break;
    }
    lResult = false;
  }
  fMatchesAll.store(lResult, std::memory_order_release);
}

Ref<IPatterns> TPatternList::Clone()
{
  return Make<TPatternList>(Ref<IPatterns>(this), false);
}

void TPatternList::Sanitize()
{
  bool lChanged = false;
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (const Ref<IValidate> lValidate = Supports<IValidate>(static_cast<IInterface*>(lPattern.get()));
        lValidate && !lValidate->IsValid() && lPattern->GetActive()) {
      lPattern->SetActive(false);
      lChanged = true;
    }
  if (lChanged)
    UpdateMatchesAll();
}

void TPatternList::BeginUpdate()
{
  fUpdateCount.fetch_add(1, std::memory_order_acq_rel);
}

void TPatternList::EndUpdate()
{
  if (fUpdateCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    UpdateMatchesAll();
}

bool TPatternList::IsUpdating()
{
  return fUpdateCount.load(std::memory_order_acquire) > 0;
}

void TPatternList::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  if (!pPrefix.isEmpty())
    pWriter->MoveToChildSection(pPrefix, coIfNotExists);
  pWriter->EraseCurrentSection();
  pWriter->WriteObjectType(QStringLiteral("TPatternList"));
  for (const Ref<IPattern>& lPattern : Snapshot()) {
    auto lObject = dynamic_cast<QObject*>(lPattern.get());
    if (!lObject)
      continue;
    pWriter->MoveToChildSection(QStringLiteral("Item"), coAlways);
    WritePublishedProperties(lObject, pWriter, QString());
    pWriter->MoveToParentSection();
  }
  if (!pPrefix.isEmpty())
    pWriter->MoveToParentSection();
}

bool TPatternList::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  if (!pPrefix.isEmpty() && !pReader->MoveToChildSection(pPrefix, coNever))
    return false;
  bool lResult = false;
  BeginUpdate();
  try {
    Clear();
    const QString lType = pReader->ReadObjectType();
    const auto lIs = [&lType](const char* pName) { return lType.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0; };
    if (lIs("TPatterns") || lIs("TPathPatterns") || lIs("TStringList")) {
      QStringList lStrings;
      lResult = pReader->ReadStrings(lStrings);
      lStrings.removeIf([](const QString& lEntry) {
        const QString lName = lEntry.section(QLatin1Char('='), 0, 0).trimmed();
        return lName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0 ||
               lName.compare(QLatin1String("EmptyPatternsMatchAll"), Qt::CaseInsensitive) == 0;
      });
      AddStrings(lStrings, fDefaultPatternType);
    } else if (pReader->MoveToFirstChild()) {
      do {
        if (!pReader->ReadCurrentName().startsWith(QLatin1String("Item")))
          continue;
        const Ref<TCustomPattern> lPattern = TCustomPattern::CreateByClassName(pReader->ReadObjectType());
        if (!lPattern)
          continue;
        try {
          ReadPublishedProperties(lPattern.get(), pReader, QString());
        } catch (const EInvalidArgumentValue&) {
          continue; // a damaged entry (an empty text) is dropped; the others still read
        }
        Add(Ref<IPattern>(lPattern));
        lResult = true;
      } while (pReader->MoveToNextSibling());
      pReader->MoveToParentSection();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (!pPrefix.isEmpty())
    pReader->MoveToParentSection();
  return lResult;
}

void TPatternList::ReadFromXML(const QXmlStreamAttributes&)
{
  throw ENotImplemented(QStringLiteral("IXMLSerializable.ReadFromXML() not implement on TPatternList (shuld not be "
                                       "needed, everthing is done in SAX parser!)"));
}

void TPatternList::WriteToXML(TXMLFileStream& pXMLStream, const QString& pName)
{
  const QString lName = pName.isEmpty() ? QStringLiteral("TPatternList") : pName;
  TXMLAttributes lAttributes;
  lAttributes.AddAttribute(QStringLiteral("EmptyPatternListMatchesAll"), BoolToXml(fEmptyPatternListMatchesAll));
  pXMLStream.StartElement(lName, &lAttributes);
  for (const Ref<IPattern>& lPattern : Snapshot())
    if (const Ref<IXMLSerializable> lSerializable = Supports<IXMLSerializable>(static_cast<IInterface*>(lPattern.get())))
      lSerializable->WriteToXML(pXMLStream, QStringLiteral("Pattern"));
  pXMLStream.EndElement(lName);
}
