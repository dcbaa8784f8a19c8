#include "scanning/Qiv.Roots.FileSystem.h"

#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "enumerators/Qiv.Net.URL.h"

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

bool IsUncForm(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\")) || pPath.startsWith(QStringLiteral("//"));
}

} // namespace

TFileSystemRoot::TFileSystemRoot(const TRootArguments& pArguments)
    : TCustomRoot(pArguments)
{
  // Local paths are "/"-delimited; their names are not percent-encoded (that is what
  // rsUnixPaths means for the roots of remote stores), and they compare exactly (see
  // GetPathComparer of the base).
  const QString lPath = GetPath();
  if (lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath)) {
    SetPathDelimiter(QLatin1Char('/'));
    if (lPath == QStringLiteral("/"))
      IncludeStates(rsDriveRoot);
  }
}

void TFileSystemRoot::SetState(TRootStates pState)
{
  TCustomRoot::SetState(pState);
  // Only local paths have a change notifier; web addresses are not followed.
  const QString lPath = GetPath();
  const bool lFollow = (pState & rsAutoUpdate) != 0 && (pState & (rsDisposed | rsPreviousState)) == 0 &&
                       lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath);
  if (lFollow != FollowsChanges())
    FollowChanges(lFollow);
}

bool TFileSystemRoot::IsNetworkPath(const QString& pPath)
{
  return TRecentlyUsedPaths::IsNetworkPath(pPath);
}

QString TFileSystemRoot::NetworkPathToUNC(const QString& pPath)
{
  return TPath::MappedDriveToUNC(pPath, false, false);
}

QString TFileSystemRoot::GetDefaultTitle()
{
  if (HasState(rsInitializing))
    return QString();
  const QString lTitle = TCustomRoot::GetDefaultTitle();
  if (HasState(rsDisposed))
    return lTitle;
  const QString lPath = GetPath();
  if (!IsUncForm(lPath) && !TURL::IsURL(lPath) && IsNetworkPath(lPath)) {
    QString lUnc = NetworkPathToUNC(lPath);
    if (lUnc.isEmpty())
      lUnc = lPath;
    return QStringLiteral("%1   (%2)").arg(lTitle, lUnc);
  }
  const QString lVolume = VarToDisplayText(CachedRootValue(RootVolumeNameColumn, false));
  if (!lVolume.isEmpty())
    return QStringLiteral("%1 %2 [%3]").arg(lTitle, QStringLiteral(" on "), lVolume);
  return lTitle;
}

Ref<IHierarchicalElement> TFileSystemRoot::GetElementByPath(const QString& pPath, bool pFill,
                                                            THierarchicalObjectTypes pObjectTypes,
                                                            const Ref<IHierarchicalElement>& pStartElement)
{
  QString lPath = pPath;
  if (lPath.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) {
    TURL lUrl;
    if (!TURL::TryParse(lPath, lUrl))
      return nullptr;
    lPath = lUrl.AsUnc();
  } else if (TPath::IsRooted(lPath)) {
    // The top of the local file system ("/") is a path of its own; short drive forms are not.
    if (lPath.size() <= 2 && !lPath.startsWith(QLatin1Char('/')))
      return nullptr;
    lPath = TPath::MakeCanonic(lPath);
  }
  return TBaseRoot::GetElementByPath(lPath, pFill, pObjectTypes, pStartElement);
}
