#include "expressions/Qiv.Expressions.Special.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/threading/Qiv.SysUtils.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "platform/Platform.FileSystem.h"

QIV_REGISTER_CLASS(TInvalidShortcutExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TSkipOfflineFilesExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

constexpr TAttributes OfflineAttribute = 0x1000;   // bit 12
constexpr TAttributes ReparsePointAttribute = 0x400; // bit 10

QString InvalidTargetText()
{
  return ResStr("Link with invalid target");
}

} // namespace

// ---- TInvalidShortcutExpression -----------------------------------------------------------

TInvalidShortcutExpression::~TInvalidShortcutExpression()
{
  ReleaseSlot(fMatchResult);
}

Ref<IExpression> TInvalidShortcutExpression::Clone()
{
  Ref<TInvalidShortcutExpression> lClone = Make<TInvalidShortcutExpression>();
  lClone->SetNegated(GetNegated());
  lClone->SetActive(GetActive());
  return lClone;
}

bool TInvalidShortcutExpression::HasInvalidTarget(const QString& pPath, TAttributes pAttributes)
{
  if (pPath.isEmpty())
    return false;
  QString lTarget;
  bool lIsShortcut = pPath.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive);
  if (lIsShortcut)
    lTarget = TSystem::ExpandEnvironmentStrings(TQivPathList::GetShortcutTarget(pPath));
  else {
    if (pAttributes != AttributesUnknown && (pAttributes & ReparsePointAttribute) == 0)
      return false;
    lTarget = TFile::ResolveLinkTarget(pPath, false, false);
  }
  if (lTarget.isEmpty() || lTarget.contains(QStringLiteral("://"), Qt::CaseInsensitive) ||
      lTarget.contains(QLatin1Char('%')))
    return false;
  // A link's target as stored may be relative to the folder holding the link: it is judged
  // from there, never from the working folder of the process.
  if (!lIsShortcut && !lTarget.startsWith(QLatin1Char('/')) && !TQivPathList::IsUNCPath(lTarget)) {
    const QString lFolder = TPath::GetParentFolder(pPath);
    lTarget = (lFolder.endsWith(QLatin1Char('/')) ? lFolder : lFolder + QLatin1Char('/')) + lTarget;
  }
  if (TRecentlyUsedPaths::IsNetworkPath(lTarget))
    return false;
  // A link is followed to its end (a chain of links included).
  return !PathExists(lIsShortcut ? lTarget : pPath, TItemKind::Any, TFollowLinks::Yes);
}

Ref<IMatchResult> TInvalidShortcutExpression::Matches(IMetaDataFormatter* pItem)
{
  const bool lInvalid = HasInvalidTarget(pItem->GetFormattedString(Own(vt_FullPath)), GetItemAttributes(pItem));
  if (lInvalid == GetNegated())
    return TMatchResult::NoMatch();
  if (IMatchResult* lResult = fMatchResult.load(std::memory_order_acquire))
    return Ref<IMatchResult>(lResult);
  const QString lReason =
      GetNegated() ? ResStr("Is not") + QStringLiteral(": ") + InvalidTargetText() : InvalidTargetText();
  return PublishOnce<IMatchResult>(fMatchResult, Make<TMatchResult>(lReason));
}

QString TInvalidShortcutExpression::ToString()
{
  return InvalidTargetText();
}

QString TInvalidShortcutExpression::GetStringRepresentation()
{
  return QStringLiteral("Link with invalid target");
}

QString TInvalidShortcutExpression::ToSharePointQuery()
{
  throw EInvalidOperation(ResStr("There is no suitable query to check if a shortcut is invalid on SharePoint."));
}

QString TInvalidShortcutExpression::ToJSONFilter()
{
  throw EInvalidOperation(ResStr("There is no suitable query to check if a shortcut is invalid."));
}

// ---- TSkipOfflineFilesExpression ----------------------------------------------------------

TSkipOfflineFilesExpression::TSkipOfflineFilesExpression()
    : TAttributeExpression(OfflineAttribute, true)
{
}

Ref<IExpression> TSkipOfflineFilesExpression::Clone()
{
  Ref<TSkipOfflineFilesExpression> lClone = Make<TSkipOfflineFilesExpression>();
  lClone->SetActive(GetActive());
  return lClone;
}

bool TSkipOfflineFilesExpression::Negate()
{
  throw EInvalidOperation(ResStr("This type of expression is negated by default must not be negated again."));
}

QString TSkipOfflineFilesExpression::GetDisplayText()
{
  return ResStr("Skip offline files");
}
