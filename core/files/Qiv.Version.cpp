/*
 * Holds a four-number version value with optional extra text and obtains version details of files.
 * A query by path first consults a process-wide cache keyed by path and requested field; on a miss
 * the details come from build constants for the running program, or from the PE version resource
 * for other files. The chosen field is then formatted as text and cached. Version values and the
 * numeric form are parsed back out of that text, so both share the cached file version string.
 * Lookups can put the file's last-access time back after reading.
 */
#include "core/files/Qiv.Version.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/containers/Qiv.Generics.Cache.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Version.Resource.h"
#include "core/threading/Qiv.SysUtils.h"

#include <QStringList>
#include <atomic>
#include <cmath>

#ifndef KORVALIN_VERSION_MAJOR
#error "The product version comes from CMake (KORVALIN_VERSION_MAJOR/MINOR/PATCH)."
#endif
// The major number is tested on its own first, so that 10.0 passes although its minor number is
// below 2.
static_assert(KORVALIN_VERSION_MAJOR > 9 || (KORVALIN_VERSION_MAJOR == 9 && KORVALIN_VERSION_MINOR >= 2),
              "Settings and scan files are read as current only by version 9.2 and later.");

namespace {

using TVersionCache = TConcurrentCache<TVersion::TVersionCacheKey, QString>;

// A decimal number; a missing part or a text that is not a number gives 0.
int32_t PartToInt(QStringView pPart)
{
  // A number too large for 32 bits also fails the conversion and gives 0, for example
  // "3000000000".
  bool lOk = false;
  const int32_t lValue = pPart.toInt(&lOk, 10);
  return lOk ? lValue : 0;
}

// The process-wide version cache, made on first use. Two threads may both make one; the
// one published first is kept and the other released.
std::atomic<TVersionCache*> gProductVersionCache{nullptr};

struct TVersionCacheRelease
{
  // Exchanging the pointer for null takes the cache out of the global before its release, so the
  // global's reference is given up once.
  ~TVersionCacheRelease()
  {
    if (TVersionCache* lCache = gProductVersionCache.exchange(nullptr))
      lCache->Release();
  }
} gVersionCacheRelease;

// Safe publication relies on the pairing of acquire and release: a thread that sees the pointer
// also sees the finished cache behind it.
TVersionCache& GetProductVersionCache()
{
  TVersionCache* lCache = gProductVersionCache.load(std::memory_order_acquire);
  if (lCache)
    return *lCache;
  Ref<TVersionCache> lNew =
      Make<TVersionCache>(Make<TVersion::TVersionCacheKeyComparer>(), 0, TVersionCache::cNeverExpires);
  TVersionCache* lExpected = nullptr;
  // The winner detaches its reference, which from then on belongs to the global pointer. On
  // failure the exchange writes the other thread's pointer into lExpected, and lNew drops its own
  // cache on return.
  if (gProductVersionCache.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel))
    return *lNew.Detach();
  return *lExpected;
}

QString BoolText(bool pValue)
{
  return pValue ? QStringLiteral("-1") : QStringLiteral("0");
}

// Gives 19 lines of the form "Name= value", separated by CR LF with none after the last. Empty
// fields keep their line, so the position of a line doesn't depend on the file.
QString FormatAll(const TVersion::TFileVersionInfo& pInfo)
{
  const QStringList lLines{
      QStringLiteral("CompanyName= ") + pInfo.CompanyName,
      QStringLiteral("FileDescription= ") + pInfo.FileDescription,
      QStringLiteral("FileVersion= ") + pInfo.FileVersion,
      QStringLiteral("InternalName= ") + pInfo.InternalName,
      QStringLiteral("LegalCopyRight= ") + pInfo.LegalCopyRight,
      QStringLiteral("LegalTradeMarks= ") + pInfo.LegalTradeMarks,
      QStringLiteral("OriginalFileName= ") + pInfo.OriginalFileName,
      QStringLiteral("ProductName= ") + pInfo.ProductName,
      QStringLiteral("ProductVersion= ") + pInfo.ProductVersion,
      QStringLiteral("Comments= ") + pInfo.Comments,
      QStringLiteral("SpecialBuildStr= ") + pInfo.SpecialBuildStr,
      QStringLiteral("PrivateBuildStr= ") + pInfo.PrivateBuildStr,
      QStringLiteral("FileFunction= ") + pInfo.FileFunction,
      QStringLiteral("DebugBuild= ") + BoolText(pInfo.DebugBuild),
      QStringLiteral("PreRelease= ") + BoolText(pInfo.PreRelease),
      QStringLiteral("SpecialBuild= ") + BoolText(pInfo.SpecialBuild),
      QStringLiteral("PrivateBuild= ") + BoolText(pInfo.PrivateBuild),
      QStringLiteral("Patched= ") + BoolText(pInfo.Patched),
      QStringLiteral("InfoInferred= ") + BoolText(pInfo.InfoInferred),
  };
  return lLines.join(QStringLiteral("\r\n"));
}

QString FormatInfo(TFileInfoKey pKeyInfo, const TVersion::TFileVersionInfo& pInfo)
{
  switch (pKeyInfo) {
  case fiAll: return FormatAll(pInfo);
  // Without version details both parts are empty and the result is " ()", not an empty string.
  case fiVersionAll: return pInfo.ProductVersion + QStringLiteral(" (") + pInfo.FileVersion + QStringLiteral(")");
  case fiFileVersion: return pInfo.FileVersion.trimmed();
  case fiProductVersion: return pInfo.ProductVersion.trimmed();
  case fiInternalName: return pInfo.InternalName;
  case fiProductName: return pInfo.ProductName;
  }
  // Reached only by a value outside the cases above. Leaving out a default case lets the compiler
  // warn when an enumerator is added but not handled.
  throw EUnknownEnumException::CreateForValue(pKeyInfo);
}

// The last-access time of the file, or an invalid time when it cannot be read.
TQivFileTime TryGetLastAccess(const QString& pPath)
{
  try {
    return TFile::GetTimeStamps(pPath).LastAccess;
  } catch (const EOSError&) {
    return TQivFileTime();
  }
}

// An invalid time means there was nothing to restore. The current time is compared first, so the
// file's time stamps are not written when reading left them unchanged; a failure to write is
// ignored and the lookup still succeeds.
void RestoreLastAccess(const QString& pPath, TQivFileTime pLastAccess)
{
  if (!pLastAccess.IsValid() || TryGetLastAccess(pPath) == pLastAccess)
    return;
  try {
    TFile::SetTimeStamp(pPath, pLastAccess, 1, false);
  } catch (const EOSError&) {
  }
}

bool IsExecutingFile(const QString& pPath)
{
  // The comparison is an exact string match: another spelling of the program's path, such as a
  // relative one, is handled as an ordinary file.
  return pPath.isEmpty() || pPath == TSystem::GetExecutingFile();
}

} // namespace

// ---- Cache keys ---------------------------------------------------------------------------

bool TVersion::TVersionCacheKeyComparer::Equals(const TVersionCacheKey& Left, const TVersionCacheKey& Right)
{
  return Left.FileInfoKey == Right.FileInfoKey && Left.Path == Right.Path;
}

size_t TVersion::TVersionCacheKeyComparer::GetHashCode(const TVersionCacheKey& Value)
{
  // Uses the same two fields as Equals, so equal keys hash alike. A field added to one must be
  // added to the other.
  return qHash(Value.Path + QString::number(static_cast<int>(Value.FileInfoKey)));
}

// ---- The value type ---------------------------------------------------------------------

TVersion::TVersion(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix)
    : fMajor(pMajor)
    , fMinor(pMinor)
    , fRevision(pRevision)
    , fBugfix(pBugfix)
{
}

// Parse and FromFloat must not build their results through these converting constructors, which
// delegate to them and would recurse.
TVersion::TVersion(const QString& pVersionStr)
    : TVersion(Parse(pVersionStr))
{
}

TVersion::TVersion(double pVersionNumber)
    : TVersion(FromFloat(pVersionNumber))
{
}

TVersion TVersion::Create(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix)
{
  return TVersion(pMajor, pMinor, pRevision, pBugfix);
}

// Sets the four numbers only; fExtraInfo keeps its text, whereas the overload below copies it too.
void TVersion::Assign(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix)
{
  fMajor = pMajor;
  fMinor = pMinor;
  fRevision = pRevision;
  fBugfix = pBugfix;
}

void TVersion::Assign(const TVersion& pVersion)
{
  *this = pVersion;
}

TVersion TVersion::Parse(const QString& pVersionStr)
{
  TVersion lResult;
  // Trimming first matters: a leading blank would otherwise end the numbers at once.
  const QString lText = pVersionStr.trimmed();
  int32_t* const lNumbers[] = {&lResult.fMajor, &lResult.fMinor, &lResult.fRevision, &lResult.fBugfix};
  qsizetype lStart = 0;
  for (int lIndex = 0; lStart < lText.size(); ++lIndex) {
    qsizetype lEnd = lText.indexOf(QLatin1Char('.'), lStart);
    if (lEnd < 0)
      lEnd = lText.size();
    const qsizetype lBlank = lText.indexOf(QLatin1Char(' '), lStart);
    const bool lEndsAtBlank = lBlank >= 0 && lBlank < lEnd;
    if (lEndsAtBlank)
      lEnd = lBlank;
    // Further numbers are skipped but still walked over, so in "9.2.1.5.7 beta" the extra text is
    // found.
    if (lIndex < 4)
      *lNumbers[lIndex] = PartToInt(QStringView(lText).mid(lStart, lEnd - lStart));
    if (lEndsAtBlank) {
      lResult.fExtraInfo = lText.mid(lBlank + 1);
      break;
    }
    lStart = lEnd + 1;
  }
  return lResult;
}

QString TVersion::ToString() const
{
  QString lResult = QString::number(fMajor) + QLatin1Char('.') + QString::number(fMinor);
  if (fBugfix != 0)
    lResult += QLatin1Char('.') + QString::number(fRevision) + QLatin1Char('.') + QString::number(fBugfix);
  else if (fRevision != 0)
    lResult += QLatin1Char('.') + QString::number(fRevision);
  if (!fExtraInfo.isEmpty())
    lResult += QLatin1Char(' ') + fExtraInfo;
  return lResult;
}

double TVersion::ToFloat() const
{
  // Minor and revision take one decimal place each, so 9.2.1 becomes 9.21. Bugfix and extra text
  // are not represented.
  return fMajor + fMinor / 10.0 + fRevision / 100.0;
}

TVersion TVersion::FromFloat(double pVersionNumber)
{
  const double lMajor = std::trunc(pVersionNumber);
  const double lTenths = (pVersionNumber - lMajor) * 10.0;
  int32_t lMinor = static_cast<int32_t>(std::trunc(lTenths));
  int32_t lRevision = static_cast<int32_t>(Round((lTenths - lMinor) * 10.0));
  // Binary fractions can fall just short. For 9.2 the tenths come out slightly below 2, so the
  // minor is cut to 1 and the remainder rounds to 10; the carry turns this into 9.2.0.
  if (lRevision == 10) {
    ++lMinor;
    lRevision = 0;
  }
  return TVersion(static_cast<int32_t>(lMajor), lMinor, lRevision, 0);
}

int TVersion::CompareTo(const TVersion& pVersion, bool pIgnoreBugfix) const
{
  const auto lCompare = [](int32_t pLeft, int32_t pRight) { return pLeft > pRight ? 1 : -1; };
  if (fMajor != pVersion.fMajor)
    return lCompare(fMajor, pVersion.fMajor);
  if (fMinor != pVersion.fMinor)
    return lCompare(fMinor, pVersion.fMinor);
  if (fRevision != pVersion.fRevision)
    return lCompare(fRevision, pVersion.fRevision);
  if (!pIgnoreBugfix && fBugfix != pVersion.fBugfix) {
    if (fBugfix == 0 || pVersion.fBugfix == 0)
      return 0;
    return lCompare(fBugfix, pVersion.fBugfix);
  }
  // Reached when the numbers agree or the bugfix is ignored; the extra text then decides.
  return CompareText(fExtraInfo, pVersion.fExtraInfo);
}

bool TVersion::Equal(const TVersion& pVersion, bool pIgnoreBugfix) const
{
  return CompareTo(pVersion, pIgnoreBugfix) == 0;
}

TVersion TVersion::Invalid()
{
  return TVersion(-1, 0, 0, 0);
}

// ---- The program's own version ------------------------------------------------------------

TVersion TVersion::ProductVersion()
{
  // The patch number goes into the revision, and the bugfix stays 0.
  return TVersion(KORVALIN_VERSION_MAJOR, KORVALIN_VERSION_MINOR, KORVALIN_VERSION_PATCH, 0);
}

TVersion::TFileVersionInfo TVersion::ProductVersionInfo()
{
  const TVersion lVersion = ProductVersion();
  TFileVersionInfo lInfo;
  lInfo.CompanyName = QStringLiteral("QIV Software");
  const QString lProductName = QString::fromUtf8(TProductInfo::cProductName);
  lInfo.FileDescription = lProductName + QStringLiteral(" disk space manager");
  lInfo.FileVersion = QStringLiteral("%1.%2.%3.%4")
                          .arg(lVersion.fMajor)
                          .arg(lVersion.fMinor)
                          .arg(lVersion.fRevision)
                          .arg(lVersion.fBugfix);
  lInfo.InternalName = lProductName.toLower();
  lInfo.OriginalFileName = lProductName.toLower();
  lInfo.ProductName = lProductName;
  lInfo.ProductVersion = lVersion.ToString();
  lInfo.FileFunction = QStringLiteral("Application");
  return lInfo;
}

// ---- Version information of files ---------------------------------------------------------

TVersion::TFileVersionInfo TVersion::ReadFileVersionInfo(const QString& pPath)
{
  if (IsExecutingFile(pPath))
    return ProductVersionInfo();
  return ReadPEFileVersionInfo(pPath);
}

QString TVersion::GetFileInfo(TFileInfoKey pKeyInfo, const QString& pPath, bool pKeepLastAccessTime, bool pUseCache)
{
  // Resolving the empty path before the key is built lets both ways of naming the program share
  // one cache entry.
  const QString lPath = pPath.isEmpty() ? TSystem::GetExecutingFile() : pPath;
  const TVersionCacheKey lKey{pKeyInfo, lPath};
  QString lResult;
  if (pUseCache && GetProductVersionCache().TryGetValue(lKey, lResult))
    return lResult;
  // Has to be taken before the file is opened, since reading may change it. A cache hit returns
  // earlier and never touches the file.
  const TQivFileTime lLastAccess = pKeepLastAccessTime ? TryGetLastAccess(lPath) : TQivFileTime();
  lResult = FormatInfo(pKeyInfo, ReadFileVersionInfo(lPath));
  if (pUseCache)
    GetProductVersionCache().Add(lKey, lResult, 0);
  if (pKeepLastAccessTime)
    RestoreLastAccess(lPath, lLastAccess);
  return lResult;
}

TVersion TVersion::GetFileVersion(const QString& pPath, bool pKeepLastAccessTime)
{
  return Parse(GetFileInfo(fiFileVersion, pPath, pKeepLastAccessTime, true));
}

double TVersion::GetFileVersionFloat(const QString& pFileName, bool pKeepLastAccessTime)
{
  const QStringList lParts = GetFileInfo(fiFileVersion, pFileName, pKeepLastAccessTime, true).split(QLatin1Char('.'));
  QString lText = lParts.value(0);
  if (lParts.size() > 1)
    lText += QLatin1Char('.') + lParts.value(1);
  lText += lParts.value(2);
  bool lOk = false;
  const double lResult = lText.toDouble(&lOk);
  return lOk ? lResult : -1.0;
}

bool TVersion::ResFileEqualsAppFileVersion(const QString& pResFileExtension)
{
  const QString lExecutable = TSystem::GetExecutingFile();
  QString lResFile = lExecutable;
  if (lResFile.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
    lResFile.chop(4);
  lResFile += QLatin1Char('.') + pResFileExtension;
  // The program's own bugfix is 0, so a differing bugfix in the resource file does not make the
  // two unequal.
  return GetFileVersion(lResFile).Equal(GetFileVersion(lExecutable));
}
