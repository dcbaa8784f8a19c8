/*
 * Turns an address into an enumerator and gives that enumerator default answers for its columns.
 * The registry cuts the wildcard part off the address, offers the rest to the registered classes
 * in order and may wrap the first answer in a file filter. From then on the caller moves the
 * cursor with Next and reads the current item through GetPlainValue and GetFormattedString, which
 * draw on the virtual getters a subclass overrides. Enumerators of one scan share a root, which
 * they ask for its depth. The registry's list is shared between threads and guarded by its lock;
 * the factory functions forward to one registry instance.
 */
#include "enumerators/Qiv.Enumerators.Base.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "enumerators/Qiv.Enumerators.Nested.h"
#include "enumerators/Qiv.Security.Sid.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

QString AzureBlobHostSuffix()
{
  return TNetSettings::Current()->AzureBlobHostSuffix;
}
QString SharepointOnlineHostSuffix()
{
  return TNetSettings::Current()->SharePointOnlineHostSuffix;
}

namespace {

QString GoogleDriveWebHost()
{
  return QStringLiteral("drive.google.com");
}

} // namespace

// ---- THierarchicalEnumeratorAddress ---------------------------------------------------------

bool THierarchicalEnumeratorAddress::IsServiceRoot() const
{
  return Protocol && Protocol->BarePrefixIsServiceRoot && Address.size() == Protocol->Prefix.size();
}

QString THierarchicalEnumeratorAddress::RootKey() const
{
  return IsServiceRoot() ? Address + QLatin1Char('*') : Address;
}

// ---- THierarchicalEnumeratorClass -----------------------------------------------------------

THierarchicalEnumeratorClass::THierarchicalEnumeratorClass(const QString& pClassName, TProtocolPrefix pProtocolPrefix,
                                                           TCreateForPath pCreateForPath,
                                                           QList<THierarchicalEnumeratorProtocol> pAddressProtocols)
    : fClassName(pClassName)
    , fProtocolPrefix(pProtocolPrefix)
    , fCreateForPath(pCreateForPath)
    , fAddressProtocols(std::move(pAddressProtocols))
{
}

QString THierarchicalEnumeratorClass::ProtocolPrefix() const
{
  // Of leaves the pointer null when the class has no static ProtocolPrefix.
  // GetKnownEnumeratorsProtocols asks the registered classes in turn, so one class without a
  // prefix makes the whole listing raise.
  if (!fProtocolPrefix)
    throw ENotImplemented(QStringLiteral("Base Enumerator implementation has no protocol specific prefix. Please "
                                         "override class function ProtocolPrefix in class ") +
                          fClassName);
  return fProtocolPrefix();
}

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorClass::CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions) const
{
  // Raising is not the same as answering nil: nil lets the registry go on to the next class, while
  // this exception leaves its loop, and the classes behind this one are not asked.
  if (!fCreateForPath)
    throw ENotImplemented(fClassName +
                          QStringLiteral(" does not have an implementation for the factory method CreateForPath()."));
  return fCreateForPath(pPath, pOptions);
}

// ---- THierarchicalEnumeratorRegistry --------------------------------------------------------

void THierarchicalEnumeratorRegistry::RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass,
                                                         bool pPriorityHigh)
{
  std::lock_guard lGuard(fLock);
  // Among classes registered with high priority the latest comes first: A, then B, both high, are
  // asked as B, A. Registration order therefore decides which of two classes that accept the same
  // address gets it.
  if (pPriorityHigh)
    fClasses.prepend(pEnumeratorClass);
  else
    fClasses.append(pEnumeratorClass);
}

QList<THierarchicalEnumeratorClass> THierarchicalEnumeratorRegistry::Classes() const
{
  // An unshared copy: a copy sharing the list's buffer would be detached by a non-const
  // use in the caller's thread while a registration copies the same buffer here.
  std::lock_guard lGuard(fLock);
  QList<THierarchicalEnumeratorClass> lResult;
  lResult.reserve(fClasses.size());
  for (const THierarchicalEnumeratorClass& lClass : std::as_const(fClasses))
    lResult.append(lClass);
  return lResult;
}

void THierarchicalEnumeratorRegistry::GetKnownEnumeratorsProtocols(QStringList& pProtocols) const
{
  // Emptied before the first class is asked, so if a class raises, the caller's old content is
  // gone and the list holds the prefixes found up to then.
  pProtocols.clear();
  // Works on a copy so that the lock is free while the classes' own functions run. The mutex is
  // not recursive: a class function that came back to the registry under the lock would block
  // itself.
  const QList<THierarchicalEnumeratorClass> lClasses = Classes();
  for (const THierarchicalEnumeratorClass& lClass : lClasses) {
    const QString lPrefix = lClass.ProtocolPrefix();
    if (!pProtocols.contains(lPrefix))
      pProtocols.append(lPrefix);
  }
}

QStringList THierarchicalEnumeratorRegistry::GetKnownEnumeratorsProtocols() const
{
  QStringList lResult;
  GetKnownEnumeratorsProtocols(lResult);
  return lResult;
}

THierarchicalEnumeratorAddress THierarchicalEnumeratorRegistry::ParseAddress(const QString& pAddress) const
{
  const QList<THierarchicalEnumeratorClass> lClasses = Classes();
  // The first match in list order wins, not the longest. If one class declared "a:" and a later
  // one "a:b", the address "a:bc" would get "a:". Empty prefixes are skipped because every address
  // starts with the empty text and would match them.
  for (const THierarchicalEnumeratorClass& lClass : lClasses)
    for (const THierarchicalEnumeratorProtocol& lProtocol : lClass.AddressProtocols())
      if (!lProtocol.Prefix.isEmpty() && pAddress.startsWith(lProtocol.Prefix, Qt::CaseInsensitive))
        return {pAddress, lProtocol};
  return {pAddress, std::nullopt};
}

namespace {

// An IPv4 address whose last number may hold "?" and "*" (a class-C range).
bool IsIPv4Pattern(const QString& pPath)
{
  thread_local const QRegularExpression sPattern(
      QStringLiteral(R"(^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3})"
                     R"((?:25[0-5\?\*]|2[0-4\?][0-9\?\*]|[01\?]?[0-9\?][0-9\?\*]|[012]\*|\*?|\?)$)"),
      QRegularExpression::CaseInsensitiveOption);
  qsizetype lStart = 0;
  qsizetype lEnd = pPath.size();
  while (lStart < lEnd && pPath[lStart] == QLatin1Char('\\'))
    ++lStart;
  while (lEnd > lStart && pPath[lEnd - 1] == QLatin1Char('\\'))
    --lEnd;
  // Only digits, dots and the two wildcards can match (and a line break at the very end,
  // where "$" matches too): a folder's path is told without the expression.
  const qsizetype lLast = lEnd > lStart && pPath[lEnd - 1] == QLatin1Char('\n') ? lEnd - 1 : lEnd;
  for (qsizetype i = lStart; i < lLast; ++i) {
    const char16_t lChar = pPath[i].unicode();
    if ((lChar < u'0' || lChar > u'9') && lChar != u'.' && lChar != u'?' && lChar != u'*')
      return false;
  }
  return sPattern.match(pPath.mid(lStart, lEnd - lStart)).hasMatch();
}

// A Google Drive address, which is handed on whole.
bool IsGoogleDriveAddress(const QString& pPath)
{
  TURL lUrl;
  if (!TURL::TryParse(pPath, lUrl))
    return false;
  // Either the host is the Drive web host, or the protocol is gdrive and the path is exactly "//".
  // A gdrive address with a longer path and another host does not count and is split like other
  // URLs.
  return lUrl.Host.compare(GoogleDriveWebHost(), Qt::CaseInsensitive) == 0 ||
         (lUrl.Path == QStringLiteral("//") &&
          lUrl.Protocol.compare(QStringLiteral("gdrive"), Qt::CaseInsensitive) == 0);
}

// The working path and the wildcard part of an address. A literal address has no wildcard
// part: "*" and "?" in it are characters of its names.
QString SplitWorkingPath(const QString& pPath, bool pLiteral, QString& pWildcardPart)
{
  // Cleared first because several returns below do not set it; on those the caller must see an
  // empty wildcard part and add no filter.
  pWildcardPart.clear();
  // This test has to come before any splitting: in "192.168.1.*" the "*" belongs to the range, and
  // a split would take it for a file mask and lose it from the working path.
  if (!pLiteral && IsIPv4Pattern(pPath))
    return pPath;
  if (TURL::IsURL(pPath)) {
    if (IsGoogleDriveAddress(pPath))
      return pPath;
    // Just EConvertError is translated, so callers see the same exception type for an address that
    // cannot be parsed as for one no class accepts. Literal addresses pass through the parser as
    // well and can fail here too.
    try {
      if (pLiteral)
        return TURL::CreateWithWildcards(pPath).AsUrl();
      return TURL::SplitPathWithWildCards(pPath, pWildcardPart);
    } catch (const EConvertError& lError) {
      // The parser's message quotes the address with its credentials masked.
      throw ENotSupportedException(lError.Message());
    }
  }
  return pLiteral ? pPath : TPath::SplitPathWithWildcards(pPath, pWildcardPart);
}

// A wildcard part that filters: it holds "*" or "?" and is not "*" alone.
bool IsFilteringWildcard(const QString& pWildcardPart)
{
  // "*.txt" and "?" filter; an empty part and "*" do not, as they would let every item through and
  // the wrapper would add nothing. The comparison is exact, so "**" still counts as a filter.
  return (pWildcardPart.contains(QLatin1Char('*')) || pWildcardPart.contains(QLatin1Char('?'))) &&
         pWildcardPart != QStringLiteral("*");
}

QString ObjectClassName(IHierarchicalEnumerator* pEnumerator)
{
  // An enumerator need not derive from TObject, so the cast may give null; the type name of the
  // actual object is used then. pEnumerator must not be null, since typeid would raise on it;
  // Create calls this after checking its result.
  if (const TObject* lObject = dynamic_cast<const TObject*>(pEnumerator))
    return lObject->ClassName();
  return DeclaredTypeName(typeid(*pEnumerator));
}

} // namespace

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorRegistry::CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                               bool pHandleWildcards) const
{
  // Passing false does not keep the wildcards in the address: they are cut off all the same and
  // not reported back. A caller that wants to apply the mask itself has to take it from its own
  // copy of pPath.
  return Create(pPath, pOptions, pHandleWildcards ? TWildcards::Filter : TWildcards::Split);
}

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorRegistry::CreateForLiteralPath(const QString& pPath,
                                                      const THierarchicalEnumeratorOptions& pOptions) const
{
  return Create(pPath, pOptions, TWildcards::Literal);
}

Ref<IHierarchicalEnumerator> THierarchicalEnumeratorRegistry::Create(const QString& pPath,
                                                                     const THierarchicalEnumeratorOptions& pOptions,
                                                                     TWildcards pWildcards) const
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("pPath"), QString(), QStringLiteral("Path may not be empty"));
  QString lWildcardPart;
  // Not const, because the classes get it by reference. What a class writes into it stays there
  // even when that class answers nil, so the position of a rewriting class in the list affects the
  // ones behind it.
  QString lWorkingPath = SplitWorkingPath(pPath, pWildcards == TWildcards::Literal, lWildcardPart);
  // The classes are told whether the address is literal: a folder a scan found may be
  // named with "*" or "?", and a class that took those for a pattern refused to read it
  // again (its files were then missing from a report that filled it once more).
  THierarchicalEnumeratorOptions lOptions = pOptions;
  // Set in both directions, so a LiteralPath flag the caller's options still carry from another
  // call cannot contradict the way this address was split.
  lOptions.LiteralPath = pWildcards == TWildcards::Literal;
  Ref<IHierarchicalEnumerator> lResult;
  // The loop runs over a copy that lives until the loop ends, with the registry's lock released;
  // creating an enumerator may therefore use the registry again. An exception from a class ends
  // the search.
  for (const THierarchicalEnumeratorClass& lClass : Classes()) {
    lResult = lClass.CreateForPath(lWorkingPath, lOptions);
    if (lResult) {
      if (TDebug::Active())
        TDebug::Log(QStringLiteral("Matching Enumerator for path: ") + lClass.ClassName() + QStringLiteral(" (") +
                    ObjectClassName(lResult.get()) + QLatin1Char(')'));
      break;
    }
  }
  // The address enters log and message with its credentials masked.
  if (!lResult) {
    // Built from pPath and not from the working path, so the message shows the address the caller
    // passed in, with its wildcards and without any rewriting by the classes.
    const QString lShownPath = TLogRedaction::RedactAddress(pPath);
    if (TDebug::Active())
      TDebug::Log(QStringLiteral("No enumerator found for given path: ") + lShownPath);
    throw ENotSupportedException(
        ResStr("This path type is not supported: {0}").replace(QStringLiteral("{0}"), lShownPath));
  }
  // The classes have not seen the mask; the filter is laid over whatever enumerator they gave.
  // With Split a part such as "*.txt" can be present here too, and the mode check keeps it from
  // being applied.
  if (pWildcards == TWildcards::Filter && IsFilteringWildcard(lWildcardPart))
    lResult = Make<TFileFilterEnumerator>(lResult, TPatternList::CreateFor(lWildcardPart, QString()));
  return lResult;
}

// ---- THierarchicalEnumeratorFactory ---------------------------------------------------------

THierarchicalEnumeratorRegistry& THierarchicalEnumeratorFactory::Registry()
{
  // A local static is initialised once even when threads arrive together, and on first call, so
  // registering does not depend on the order in which globals are constructed.
  static THierarchicalEnumeratorRegistry sRegistry;
  return sRegistry;
}

void THierarchicalEnumeratorFactory::RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass,
                                                        bool pPriorityHigh)
{
  Registry().RegisterEnumerator(pEnumeratorClass, pPriorityHigh);
}

void THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols(QStringList& pProtocols)
{
  Registry().GetKnownEnumeratorsProtocols(pProtocols);
}

QStringList THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols()
{
  return Registry().GetKnownEnumeratorsProtocols();
}

THierarchicalEnumeratorAddress THierarchicalEnumeratorFactory::ParseAddress(const QString& pAddress)
{
  return Registry().ParseAddress(pAddress);
}

// ---- TBaseHierarchicalEnumerator ------------------------------------------------------------

namespace {

bool IsCompressed(TAttributes pAttributes)
{
  return (pAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0;
}

TCompressionStates CompressionStatesOf(TAttributes pAttributes)
{
  return IsCompressed(pAttributes) ? TCompressionStates{compr_yes} : TCompressionStates{compr_no};
}

inline constexpr TShellColumnId cScanTimeColumn{RootColumnsFormatId, 5};

} // namespace

TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator()
    : TBaseHierarchicalEnumerator(THierarchicalEnumeratorOptions::Empty())
{
}

// Whether this is the root is settled here for good: Reset and SetFlags change the flags alone and
// leave the root reference as it is.
TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator(const THierarchicalEnumeratorOptions& pOptions)
    : fOptions(pOptions)
    , fRootIsSelf(!pOptions.RootEnumerator)
{
}

// The pointer does not keep its target alive. For another root, fOptions holds the counted
// reference, so the pointer is good for as long as this enumerator exists.
IHierarchicalEnumerator* TBaseHierarchicalEnumerator::GetRootEnumerator() const noexcept
{
  if (fRootIsSelf)
    return const_cast<TBaseHierarchicalEnumerator*>(this);
  return fOptions.RootEnumerator.get();
}

THierarchicalEnumeratorOptions TBaseHierarchicalEnumerator::GetOptions() const
{
  // Options kept by a child hold the root by count, so the root outlives the children that may
  // still ask it for its depth. Storing this result in the root itself would close a reference
  // cycle.
  return THierarchicalEnumeratorOptions::Create(fOptions.Flags, Ref<IHierarchicalEnumerator>(GetRootEnumerator()));
}

QChar TBaseHierarchicalEnumerator::GetPathDelimiter() const
{
  return QLatin1Char('\\');
}

TEnumeratorCapabilities TBaseHierarchicalEnumerator::GetCapabilities() const
{
  return {};
}

QString TBaseHierarchicalEnumerator::GetProtocolPrefix() const
{
  // A subclass that does not override this raises not just here but also from the
  // vt_ProtocolPrefix column, GetRemoteStorageService and IsFileSystemProtocol, which all come to
  // this method.
  throw ENotImplemented(QStringLiteral("Base Enumerator implementation has no protocol specific prefix. Please "
                                       "override class function ProtocolPrefix in class ") +
                        ClassName());
}

void TBaseHierarchicalEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  // The whole set is compared: {heoDefault} alone keeps the present flags, while heoDefault
  // together with another flag is stored as given.
  if (pFlags != THierarchicalEnumeratorFlags{heoDefault})
    fOptions.Flags = pFlags;
}

QString TBaseHierarchicalEnumerator::GetFullPath()
{
  // Needs a current item, so it is meant for use after Next has answered true. "\\srv\share" and
  // "a.txt" give "\\srv\share\a.txt"; a folder path already ending in the delimiter gets no second
  // one.
  return IncludeTrailingPathDelimiter(GetEnumeratedPath()) + GetObjectName();
}

bool TBaseHierarchicalEnumerator::IsFolder()
{
  return (GetAttributes() & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t TBaseHierarchicalEnumerator::GetSize()
{
  return 0;
}

int64_t TBaseHierarchicalEnumerator::GetAllocated()
{
  // A subclass that overrides GetSize alone reports equal sizes, and GetCompressionRatio then has
  // nothing to show: a ratio of 1 gives NoPlainValue.
  return GetSize();
}

TQivFileTime TBaseHierarchicalEnumerator::GetLastAccessDate()
{
  return TQivFileTime();
}

TQivFileTime TBaseHierarchicalEnumerator::GetLastChangeDate()
{
  return TQivFileTime();
}

TQivFileTime TBaseHierarchicalEnumerator::GetCreationDate() const
{
  return TQivFileTime();
}

QString TBaseHierarchicalEnumerator::GetOwner() const
{
  return {};
}

Ref<IHierarchicalEnumerator> TBaseHierarchicalEnumerator::CreateFindFirstEnumerator()
{
  return nullptr;
}

TMetaDataArray TBaseHierarchicalEnumerator::GetAdditionalMetaData()
{
  return {};
}

QString TBaseHierarchicalEnumerator::IncludeTrailingPathDelimiter(const QString& pText) const
{
  // Where "/" delimits, "\" is a character of names: only the own delimiter counts then.
  const QChar lDelimiter = GetPathDelimiter();
  const bool lEndsWithDelimiter =
      lDelimiter == QLatin1Char('\\') ? TPath::EndsWithPathDelimiter(pText) : pText.endsWith(lDelimiter);
  return lEndsWithDelimiter ? pText : pText + lDelimiter;
}

int64_t TBaseHierarchicalEnumerator::GetCompressionRatio()
{
  const double lAllocated = static_cast<double>(GetAllocated());
  const double lSize = static_cast<double>(GetSize());
  if (lAllocated <= 0)
    return NoPlainValue;
  const double lRatio = lAllocated / lSize; // size 0 gives +inf
  // Written as a negation so that a NaN would be turned away as well as a ratio of 1 or more, the
  // infinity of size 0 included.
  if (!(lRatio < 1.0))
    return NoPlainValue;
  // Size 1000 with 250 allocated gives the ratio 0.25 and the result 1,000,000 - 250,000 =
  // 750,000, shown as 75 percent. A ratio just below 1, such as 0.9999999, rounds to 1,000,000 and
  // yields 0.
  return PartsPerMillion - Round(lRatio * static_cast<double>(PartsPerMillion));
}

int64_t TBaseHierarchicalEnumerator::GetAbsoluteDepth()
{
  // Relaxed order is enough because the number is all that passes between the threads. As the
  // value is kept, the enumerated path must not change once the depth has been asked for.
  int64_t lDepth = fParentPathDepth.load(std::memory_order_relaxed);
  if (lDepth < 0) {
    // Threads that compute it at once store the same number.
    lDepth =
        TPath::GetDepth(GetFormattedString(TViewTypeHelper::ToMetaData(vt_DisplayPathWithoutName)), GetPathDelimiter());
    fParentPathDepth.store(lDepth, std::memory_order_relaxed);
  }
  return lDepth;
}

int64_t TBaseHierarchicalEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  // These columns are compared by id before the view-type switch. Compression and capabilities are
  // returned as set bits, the form in which CalculateFileSize writes the compression column too.
  if (pViewType == CompressionStatesColumn)
    return CompressionStatesOf(GetAttributes()).Bits();
  if (pViewType == EnumeratorCapabilitiesColumn)
    return static_cast<int64_t>(GetCapabilities().Bits());
  // The clock is read on each call, so asking twice for the same item can give two different
  // values.
  if (pViewType == cScanTimeColumn)
    return static_cast<int64_t>(TQivFileTime::Now().Date);
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size: return GetSize();
    case vt_Allocated: return GetAllocated();
    // A file counts as 1 file and 0 folders. A folder has no value in either column, since its
    // contents are not read here.
    case vt_Files: return IsFolder() ? NoPlainValue : 1;
    case vt_Folders: return IsFolder() ? NoPlainValue : 0;
    case vt_LastChange: return static_cast<int64_t>(GetLastChangeDate().Date);
    case vt_LastAccess: {
      // An access stamp older than the last change is not believed: the change was an access.
      const uint64_t lAccess = GetLastAccessDate().Date;
      const uint64_t lChange = GetLastChangeDate().Date;
      // Access 100 with change 150 gives 150; access 200 with change 150 stays 200. A missing
      // access stamp (0) stays 0 and is not replaced by the change date.
      return static_cast<int64_t>(lAccess > 0 && lAccess < lChange ? lChange : lAccess);
    }
    case vt_CreationDate: return static_cast<int64_t>(GetCreationDate().Date);
    case vt_Attributes: return static_cast<int64_t>(TAttributesHelper::ToCardinal(GetAttributes()));
    case vt_CompressionRate: return GetCompressionRatio();
    case vt_DirLevel: {
      // Levels count from the root's own items, which are level 1. With the root folder at depth 2
      // its items have absolute level 3; items of a folder at depth 3 have level 4, so 4 - 3 + 1 =
      // 2. The root may be in use by another thread, and this column reads just its cached depth
      // once that is set.
      const int64_t lOwn = GetPlainValue(TViewTypeHelper::ToMetaData(vt_DirLevelAbsolute));
      IHierarchicalEnumerator* lRoot = GetRootEnumerator();
      const int64_t lRootLevel =
          lRoot == this ? lOwn : lRoot->GetPlainValue(TViewTypeHelper::ToMetaData(vt_DirLevelAbsolute));
      if (lOwn == NoPlainValue || lRootLevel == NoPlainValue)
        return NoPlainValue;
      return lOwn - lRootLevel + 1;
    }
    case vt_Hardlinks:
    case vt_VersionCount: return 1;
    // Lengths are counted in UTF-16 units, as QString stores them; a character outside the basic
    // plane counts as two.
    case vt_PathLength: return GetFullPath().size();
    // GetAbsoluteDepth measures the enumerated folder, and the current item lies one level below
    // it.
    case vt_DirLevelAbsolute: return GetAbsoluteDepth() + 1;
    case vt_NameLength: return GetObjectName().size();
    default: break;
    }
  }
  const QVariant lValue = GetVariantValue(pViewType);
  if (VarIsNullOrEmpty(lValue))
    return NoPlainValue;
  return VarToInt64Def(lValue, NoPlainValue);
}

QString TBaseHierarchicalEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  // Columns that are not view types have no text here, whereas GetPlainValue still passes them to
  // GetVariantValue.
  if (!TMetaDataHelper::IsViewType(pViewType))
    return {};
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Name: return GetObjectName();
  case vt_DisplayPath:
  case vt_FullPath: return GetFullPath();
  case vt_LastChange: return GetLastChangeDate().ToString(dfDate);
  // As stored: the correction of the plain value is not shown.
  case vt_LastAccess: return GetLastAccessDate().ToString(dfDate);
  case vt_CreationDate: return GetCreationDate().ToString(dfDate);
  case vt_Owner: return GetOwner();
  case vt_Attributes: return TAttributesHelper::ToLetters(GetAttributes());
  case vt_FileType:
    // The type names of extensions are not available on this system yet.
    return IsFolder() ? ResStr("Folder") : QString();
  case vt_Extension: return TPath::FileExtensionOf(GetObjectName());
  case vt_DisplayPathWithoutName:
  case vt_PathWithoutName: return GetEnumeratedPath();
  case vt_CompressionRate: {
    const int64_t lRate = GetPlainValue(pViewType);
    if (lRate == NoPlainValue)
      return {};
    // The rate is made a double before dividing, since whole-number division of millionths would
    // give 0 for anything under 100 percent. 750,000 becomes 0.75, then 75.0 with one decimal.
    return FormatFloatWithSeparators(static_cast<double>(lRate) / PartsPerMillion * 100.0, 1) + QStringLiteral(" %");
  }
  case vt_DirLevel: return QString::number(GetPlainValue(pViewType));
  case vt_PathLength: return QString::number(GetFullPath().size());
  case vt_OwnerSID: {
    const QString lOwner = GetOwner();
    // Without an owner the name lookup is skipped and the column stays empty.
    return lOwner.isEmpty() ? QString() : TSID2Username::GetSidAsStringFromUsername(lOwner);
  }
  case vt_NameWithoutExtension: return TPath::RemoveFileExtension(GetObjectName());
  case vt_ProtocolPrefix: return GetProtocolPrefix();
  case vt_PathDelimiter: return QString(GetPathDelimiter());
  default: return TBaseVariantMetaDataProvider::GetFormattedString(pViewType);
  }
}

Ref<IRemoteStorageService> TBaseHierarchicalEnumerator::GetRemoteStorageService()
{
  // Outside the try block on purpose of the flow below: a class without a prefix raises
  // ENotImplemented here and does not get nil.
  const QString lKey = GetProtocolPrefix();
  // Local folders have no service: not asked for one, since a failed resolve raises.
  if (!TQivGlobalContainer::IsRegistered<IRemoteStorageService>(lKey))
    return nullptr;
  try {
    // Being registered does not guarantee success, so a failed resolve also ends in nil.
    // Exceptions of other types pass through to the caller.
    return TQivGlobalContainer::Resolve<IRemoteStorageService>(lKey, {QVariant(GetEnumeratedPath())});
  } catch (const EResolveException&) {
    return nullptr; // no service registered for this kind of target
  }
}

Ref<IEnumerator<QString>> TBaseHierarchicalEnumerator::GetEnumerator()
{
  // The cursor counts a reference to this enumerator and shares its position: it starts wherever
  // the enumerator stands, and two cursors, or a cursor and direct calls of Next, take items away
  // from each other.
  return Make<TStringsHierarchicalObjectEnumerator>(Ref<IHierarchicalEnumerator>(this));
}

QString TBaseHierarchicalEnumerator::GetPrefixFromUrl(const TURL& pUrl)
{
  if (!pUrl.Protocol.startsWith(QStringLiteral("http"), Qt::CaseInsensitive))
    return pUrl.Protocol;
  // The known hosts are tested before the WebDAV guess, which looks at the whole address and could
  // otherwise claim them. Both suffixes must be non-empty, because endsWith answers true for an
  // empty text.
  if (pUrl.Host.endsWith(AzureBlobHostSuffix(), Qt::CaseInsensitive))
    return QStringLiteral("azureblob:");
  if (pUrl.Host.endsWith(SharepointOnlineHostSuffix(), Qt::CaseInsensitive))
    return QStringLiteral("sharepoint:");
  if (pUrl.Host.compare(GoogleDriveWebHost(), Qt::CaseInsensitive) == 0)
    return QStringLiteral("gdrive:");
  if (TURL::LooksLikeWebDavOrHTTP(pUrl.AsUrl()))
    return QStringLiteral("webdav:");
  return QStringLiteral("sharepoint:");
}

void TBaseHierarchicalEnumerator::CalculateFileSize(const Ref<IHierarchicalBase>& pEnumerator,
                                                    const Ref<ISizeData>& pFileSize)
{
  // The item is taken for a file without a check; a folder passed in would be counted as one file
  // and no folder.
  pFileSize->SetSize(pEnumerator->GetSize());
  pFileSize->SetAllocated(pEnumerator->GetAllocated());
  pFileSize->SetFiles(1);
  pFileSize->SetFolders(0);
  pFileSize->SetCompression(CompressionStatesOf(pEnumerator->GetAttributes()));
}

void TBaseHierarchicalEnumerator::CalculateFileSize(const Ref<IHierarchicalBase>& pEnumerator,
                                                    const Ref<IViewTypeSetter>& pAssignTo)
{
  pAssignTo->SetValue(TViewTypeHelper::ToMetaData(vt_Size), QVariant::fromValue<qint64>(pEnumerator->GetSize()));
  pAssignTo->SetValue(TViewTypeHelper::ToMetaData(vt_Allocated),
                      QVariant::fromValue<qint64>(pEnumerator->GetAllocated()));
  // The type is spelled out so that the variant holds a 64-bit number like the sizes above; a
  // plain 1 would be stored as an int.
  pAssignTo->SetValue(TViewTypeHelper::ToMetaData(vt_Files), QVariant::fromValue<qint64>(1));
  pAssignTo->SetValue(TViewTypeHelper::ToMetaData(vt_Folders), QVariant::fromValue<qint64>(0));
  pAssignTo->SetValue(CompressionStatesColumn,
                      QVariant::fromValue<qint64>(CompressionStatesOf(pEnumerator->GetAttributes()).Bits()));
}

namespace {

// A column of pObject from the supplier; Null when it has none.
QVariant SuppliedValue(const Ref<IMetaDataSupplier>& pSupplier, const Ref<IMetaDataFormatter>& pObject,
                       TViewType pViewType)
{
  QVariant lValue;
  // GetMetaData requires this argument, but its answer is not used here. lValue starts out null
  // and stays so if the supplier does not set it.
  bool lCacheable = true;
  pSupplier->GetMetaData(lValue, pObject, TViewTypeHelper::ToMetaData(pViewType), lCacheable);
  return lValue;
}

// A supplied value as a number; pDefault when it is missing or not a number.
int64_t SuppliedNumber(const Ref<IMetaDataSupplier>& pSupplier, const Ref<IMetaDataFormatter>& pObject,
                       TViewType pViewType, int64_t pDefault)
{
  const QVariant lValue = SuppliedValue(pSupplier, pObject, pViewType);
  if (VarIsNullOrEmpty(lValue))
    return pDefault;
  return VarToInt64Def(lValue, pDefault);
}

} // namespace

void TBaseHierarchicalEnumerator::CalculateFileSize(const Ref<IMetaDataSupplier>& pMetaDataSupplier,
                                                    const Ref<IMetaDataFormatter>& pObject,
                                                    const Ref<ISizeData>& pFileSize, bool pIncludeHardlinksAndADS)
{
  pFileSize->SetSize(SuppliedNumber(pMetaDataSupplier, pObject, vt_Size, pFileSize->GetSize()));
  int64_t lAllocated = SuppliedNumber(pMetaDataSupplier, pObject, vt_Allocated, pFileSize->GetAllocated());
  if (pIncludeHardlinksAndADS) {
    // The streams are added before the division, so they are shared among the links too: 8192 +
    // 4096 with 3 links gives 12288 / 3 = 4096. The division drops any remainder, and the test for
    // more than 1 also keeps a supplied count of 0 from dividing. When the supplier has no
    // allocated size, the value already in pFileSize goes through the same steps, so a repeated
    // call would change it again.
    lAllocated += SuppliedNumber(pMetaDataSupplier, pObject, vt_ADS, 0);
    const int64_t lHardlinks = SuppliedNumber(pMetaDataSupplier, pObject, vt_Hardlinks, 1);
    if (lHardlinks > 1)
      lAllocated /= lHardlinks;
  }
  pFileSize->SetAllocated(lAllocated);
  pFileSize->SetFiles(1);
  pFileSize->SetFolders(0);
  const QVariant lAttributes = SuppliedValue(pMetaDataSupplier, pObject, vt_Attributes);
  // Without attributes the compression states already in pFileSize stay. Attributes that are
  // present but not numeric are read as 0, meaning not compressed.
  if (!VarIsNullOrEmpty(lAttributes))
    pFileSize->SetCompression(CompressionStatesOf(static_cast<TAttributes>(VarToInt64Def(lAttributes, 0))));
}

bool TBaseHierarchicalEnumerator::IsFileSystemProtocol(const Ref<IMetaDataFormatter>& pObject)
{
  if (!pObject)
    return false;
  const QString lPrefix = pObject->GetFormattedString(TViewTypeHelper::ToMetaData(vt_ProtocolPrefix));
  return SameText(lPrefix, u"file:") || SameText(lPrefix, u"webdav:") || SameText(lPrefix, u"vdisk:");
}

// ---- TBaseHierarchicalEnumeratorUnix --------------------------------------------------------

QString TBaseHierarchicalEnumeratorUnix::GetFormattedString(const TShellColumnId& pViewType)
{
  // "/a%20b" is shown as "/a b", while vt_FullPath stays encoded. vt_DisplayPathWithoutName is not
  // decoded either, so an encoded "/" inside a name does not become a delimiter in the text
  // GetAbsoluteDepth measures.
  if (TMetaDataHelper::IsViewType(pViewType, vt_DisplayPath))
    return QUrl::fromPercentEncoding(GetFullPath().toUtf8());
  return TBaseHierarchicalEnumerator::GetFormattedString(pViewType);
}

QChar TBaseHierarchicalEnumeratorUnix::GetPathDelimiter() const
{
  return QLatin1Char('/');
}

TEnumeratorCapabilities TBaseHierarchicalEnumeratorUnix::GetCapabilities() const
{
  return TBaseHierarchicalEnumerator::GetCapabilities() + TEnumeratorCapabilities{ecUnixStyle};
}

QString TBaseHierarchicalEnumeratorUnix::IncludeTrailingPathDelimiter(const QString& pText) const
{
  // The delimiter is fixed here and not taken from GetPathDelimiter, so a subclass that changes
  // one has to override the other as well.
  if (pText.endsWith(QLatin1Char('/')))
    return pText;
  return pText + QLatin1Char('/');
}

// ---- TBaseVisualHierarchicalEnumerator ------------------------------------------------------

TImageIndex TBaseVisualHierarchicalEnumerator::GetImageIndex()
{
  return -1;
}

Ref<IInterface> TBaseVisualHierarchicalEnumerator::GetImageList()
{
  return nullptr;
}

void TBaseVisualHierarchicalEnumerator::GetImage(TImageKind pImageKind, int /*pLongestEdge*/, TImageIndex& pImageIndex,
                                                 Ref<IInterface>& pImageList)
{
  pImageList = GetImageList();
  // The list is set for all kinds of image, so a caller must check the index for -1 before using
  // it.
  pImageIndex = pImageKind == ikNormal || pImageKind == ikSelected ? GetImageIndex() : -1;
}

// ---- TPathNotFoundEnumerator ----------------------------------------------------------------

TPathNotFoundEnumerator::TPathNotFoundEnumerator(const QString& pPath, uint32_t pErrorCode)
    : fEnumeratedPath(pPath)
    , fErrorCode(pErrorCode)
{
}

bool TPathNotFoundEnumerator::Next()
{
  // Raises on each call and does not answer false, so a loop over Next ends by the exception, and
  // trying again after catching it meets the same error. The path is masked because it becomes
  // part of the message.
  throw EOSError::CreateFromCodeWithInfo(fErrorCode, TLogRedaction::RedactAddress(fEnumeratedPath));
}

// ---- TStringsHierarchicalObjectEnumerator ---------------------------------------------------

TStringsHierarchicalObjectEnumerator::TStringsHierarchicalObjectEnumerator(
    Ref<IHierarchicalEnumerator> pHierarchicalEnumerator)
    : fHierarchicalEnumerator(std::move(pHierarchicalEnumerator))
{
}

void TStringsHierarchicalObjectEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fHierarchicalEnumerator->Reset(pFlags);
}

QString TStringsHierarchicalObjectEnumerator::DoGetCurrent()
{
  // Put together anew on each call from the enumerator's present item, so the text follows the
  // enumerator if someone else moves it between MoveNext and this call.
  return fHierarchicalEnumerator->GetFullPath();
}

bool TStringsHierarchicalObjectEnumerator::DoMoveNext()
{
  return fHierarchicalEnumerator->Next();
}

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorFactory::CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                              bool pHandleWildcards)
{
  return Registry().CreateForPath(pPath, pOptions, pHandleWildcards);
}

Ref<IHierarchicalEnumerator>
THierarchicalEnumeratorFactory::CreateForLiteralPath(const QString& pPath,
                                                     const THierarchicalEnumeratorOptions& pOptions)
{
  return Registry().CreateForLiteralPath(pPath, pOptions);
}
