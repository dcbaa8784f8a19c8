#include "scanning/Korvalin.ComparePaths.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "enumerators/Qiv.Net.URL.h"

namespace {

QString RootText(IHierarchicalRoot& pRoot, TViewType pViewType)
{
  return pRoot.GetFormattedString(TViewTypeHelper::ToMetaData(pViewType));
}

} // namespace

QString TranslatePathToCompareRoot(const QString& pPath, const Ref<IHierarchicalRoot>& pSourceRoot,
                                   const Ref<IHierarchicalRoot>& pTargetRoot)
{
  if (!pSourceRoot || !pTargetRoot)
    throw EInvalidArgumentValue(pSourceRoot ? QStringLiteral("pTargetRoot") : QStringLiteral("pSourceRoot"), QString(),
                                QString());
  const QString lSource = TPath::ExcludeTrailingPathDelimiter(RootText(*pSourceRoot, vt_FullPath));
  const QString lTarget = TPath::ExcludeTrailingPathDelimiter(RootText(*pTargetRoot, vt_FullPath));
  const QString lSourceDelimiter = RootText(*pSourceRoot, vt_PathDelimiter);
  const QString lTargetDelimiter = RootText(*pTargetRoot, vt_PathDelimiter);

  // A root that keeps its delimiter (the file-system root "/") is matched without it, so
  // that the rest of a path always begins with a delimiter.
  const auto lBase = [](const QString& pRoot, const QString& pDelimiter) {
    return !pDelimiter.isEmpty() && pRoot.endsWith(pDelimiter) ? pRoot.chopped(pDelimiter.size()) : pRoot;
  };
  const QString lSourceBase = lBase(lSource, lSourceDelimiter);
  const QString lTargetBase = lBase(lTarget, lTargetDelimiter);

  // The source must end where a component of pPath ends: "/data" is no leading part of
  // "/database".
  const bool lRelated =
      pPath.startsWith(lSourceBase) &&
      (pPath.size() == lSourceBase.size() ||
       (!lSourceDelimiter.isEmpty() && QStringView(pPath).mid(lSourceBase.size()).startsWith(lSourceDelimiter)));
  if (!lRelated) {
    if (lSource == lTarget)
      return pPath;
    throw EInvalidOperation(
        FormatText(ResStr("The given path {0} has to relate to the source root {1}"), pPath, lSource));
  }

  QString lRest = pPath.mid(lSourceBase.size());
  const bool lSourceUnix = (pSourceRoot->GetState() & rsUnixPaths) != 0;
  const bool lTargetUnix = (pTargetRoot->GetState() & rsUnixPaths) != 0;
  const bool lDecode = lSourceUnix && !lTargetUnix && !lRest.isEmpty();
  const bool lEncode = !lSourceUnix && lTargetUnix && !lRest.isEmpty();
  if (lDecode)
    lRest = TURL::IsFileNameAddress(lSource) ? TURL::DecodeFileNamePath(lRest) : TURL::Decode(lRest);
  // Delimiters change before encoding, which would escape a "\" delimiter.
  if (!lSourceDelimiter.isEmpty() && lSourceDelimiter != lTargetDelimiter)
    lRest.replace(lSourceDelimiter, lTargetDelimiter);
  if (lEncode)
    lRest = TURL::IsFileNameAddress(lTarget) ? TURL::EncodeFileNamePath(lRest) : TURL::EncodePath(lRest);
  if (!lRest.isEmpty() && !lTargetDelimiter.isEmpty() && !lRest.startsWith(lTargetDelimiter))
    lRest.prepend(lTargetDelimiter);
  const QString lResult = lTargetBase + lRest;
  return lResult.isEmpty() ? lTarget : lResult;
}
