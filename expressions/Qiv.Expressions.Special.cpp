/*
 * Decides whether an item is a broken link, passes the offline-file test or carries certain
 * permissions, and gives the reason for a match as text. The link and permission conditions take
 * the item's path from the formatter and then ask the file system or a permissions reader, while
 * the offline condition leaves its matching to its attribute base class. Two things are kept
 * between matches and may be reached by several threads: the link condition's ready-made result,
 * held in an atomic slot, and the account's group list, guarded by a shared mutex. Clones start
 * without either and build their own.
 */
#include "expressions/Qiv.Expressions.Special.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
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

constexpr TAttributes OfflineAttribute = 0x1000;     // bit 12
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

// Shortcut files and file system links take different routes to a target text, then share the
// tests that rule out targets that cannot be judged. An empty path or target gives false, so doubt
// never reports a broken link.
bool TInvalidShortcutExpression::HasInvalidTarget(const QString& pPath, TAttributes pAttributes)
{
  if (pPath.isEmpty())
    return false;
  QString lTarget;
  bool lIsShortcut = pPath.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive);
  // Variables are expanded first, so a "%" still present at the test below means the target could
  // not be fully resolved.
  if (lIsShortcut)
    lTarget = TSystem::ExpandEnvironmentStrings(TQivPathList::GetShortcutTarget(pPath));
  else {
    // Known attributes without the reparse bit prove that this is no link, which saves a file
    // system call. Unknown attributes must go on, because their bits say nothing.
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
    // A link /a/b holding "c/d" is judged as /a/c/d. The delimiter is added only when the folder
    // lacks one, so a link directly under "/" does not yield "//c/d", which could look like a
    // network path.
    const QString lFolder = TPath::GetParentFolder(pPath);
    lTarget = (lFolder.endsWith(QLatin1Char('/')) ? lFolder : lFolder + QLatin1Char('/')) + lTarget;
  }
  // This must come before the existence test, so that a target recognised as a network path is not
  // probed.
  if (TRecentlyUsedPaths::IsNetworkPath(lTarget))
    return false;
  // A link is followed to its end (a chain of links included).
  return !PathExists(lIsShortcut ? lTarget : pPath, TItemKind::Any, TFollowLinks::Yes);
}

Ref<IMatchResult> TInvalidShortcutExpression::Matches(IMetaDataFormatter* pItem)
{
  const bool lInvalid = HasInvalidTarget(pItem->GetFormattedString(Own(vt_FullPath)), GetItemAttributes(pItem));
  // Equal flags mean no match: a valid target in a plain condition (false, false) or a broken one
  // in a negated condition (true, true).
  if (lInvalid == GetNegated())
    return TMatchResult::NoMatch();
  // The reason does not depend on the item, so one result serves all matches and the text is not
  // built again.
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
  // Negation is not copied because the constructor has already set it; calling Negate on the clone
  // would throw.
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

// ---- TPermissionExpression ----------------------------------------------------------------

QIV_REGISTER_CLASS(TPermissionExpression, "Qiv.Expressions");

namespace {

QString AnyoneText()
{
  return ResStr("Anyone");
}

} // namespace

TPermissionExpression::TPermissionExpression(const TPermissionSetting& pValue, TAccessElementTypes pAccessTypes,
                                             bool pIncludeParentGroups)
    : fValue(pValue)
    , fAccessTypes(pAccessTypes)
    , fIncludeParentGroups(pIncludeParentGroups)
{
}

void TPermissionExpression::SetValue(const TPermissionSetting& pValue)
{
  // Saved before the assignment, which replaces the whole setting including the inheritance that
  // may have to be put back.
  const TAclInheritance lInheritance = fValue.Inheritance;
  fValue = pValue;
  if (pValue.Inheritance > aiNonInheritedOnly)
    fValue.Inheritance = lInheritance;
}

Ref<IExpression> TPermissionExpression::Clone()
{
  Ref<TPermissionExpression> lClone = Make<TPermissionExpression>(fValue, fAccessTypes, fIncludeParentGroups);
  lClone->SetActive(GetActive());
  return lClone;
}

bool TPermissionExpression::IsEqualTo(IExpression* Other)
{
  if (!TBaseExpression::IsEqualTo(Other))
    return false;
  auto* lOther = dynamic_cast<TPermissionExpression*>(Other);
  return lOther && lOther->fValue == fValue && lOther->fAccessTypes == fAccessTypes &&
         lOther->fIncludeParentGroups == fIncludeParentGroups;
}

// Generic bits are cut off and replaced, so 0x80000002 becomes 0x2 | 0x1 = 0x3. An input of 0
// stays 0, and the rights test in Matches then accepts any entry.
TAccessRights TPermissionExpression::RightsForMatching(TAccessRights pAccessRights)
{
  TAccessRights lResult = pAccessRights & 0x0FFFFFFFu;
  if (pAccessRights & 0x80000000u) // generic read
    lResult |= 0x1;
  if (pAccessRights & 0x40000000u) // generic write
    lResult |= 0x2;
  if (pAccessRights & 0x20000000u) // generic execute
    lResult |= 0x20;
  if (pAccessRights & 0x10000000u) // generic all
    lResult |= 0x80000;
  return lResult;
}

Ref<IPermissionsReader> TPermissionExpression::Reader()
{
  Ref<IPermissionsReader> lReader;
  if (TQivGlobalContainer::TryResolve(lReader) && lReader)
    return lReader;
  return nullptr;
}

QStringList TPermissionExpression::ParentGroups(IPermissionsReader* pReader)
{
  {
    // The shared lock lives in its own block because it must be released before the exclusive lock
    // is taken; a thread holding both would block itself.
    std::shared_lock lLock(fInitializationLock);
    if (fInitialized)
      return fParentGroups;
  }
  std::unique_lock lLock(fInitializationLock);
  // Checked again because another thread may have filled the list between the two locks. The flag
  // is set last, so a lookup that throws leaves the list unresolved and the next call tries again.
  if (!fInitialized) {
    fParentGroups = pReader->GetParentGroups(fValue.Username);
    fInitialized = true;
  }
  return fParentGroups;
}

bool TPermissionExpression::NamesAccount(const QString& pTrustee, const QStringList& pGroups) const
{
  // The account is compared with the translated word and the trustee with the fixed English one;
  // either makes the entry apply, whatever the group setting.
  if (fValue.Username.compare(AnyoneText(), Qt::CaseInsensitive) == 0 ||
      pTrustee.compare(QStringLiteral("Anyone"), Qt::CaseInsensitive) == 0 ||
      pTrustee.compare(fValue.Username, Qt::CaseInsensitive) == 0)
    return true;
  return fIncludeParentGroups && pGroups.contains(pTrustee, Qt::CaseInsensitive);
}

Ref<IMatchResult> TPermissionExpression::Matches(IMetaDataFormatter* pItem)
{
  const TAccessRights lRights = RightsForMatching(fValue.AccessRights);
  const QString lPath = pItem->GetFormattedString(Own(vt_FullPath));
  QList<TPermissionEntry> lEntries;
  QStringList lGroups;
  try {
    Ref<IPermissionsReader> lReader = Reader();
    // Raised inside the try block, so a missing reader is handled like a failed read.
    if (!lReader)
      throw EOSError(ResStr("The permissions cannot be read."), 50);
    if (fIncludeParentGroups)
      lGroups = ParentGroups(lReader.get());
    lEntries = lReader->ReadEntries(lPath);
  } catch (const EOSError&) {
    const QString lPrefix = pItem->GetFormattedString(Own(vt_ProtocolPrefix));
    // Without a prefix, or with "file:" or "ssh:", the failure goes on to the caller. Items of
    // other protocols simply do not match.
    if (lPrefix.isEmpty() || lPrefix == QStringLiteral("file:") || lPrefix == QStringLiteral("ssh:"))
      throw;
    return TMatchResult::NoMatch();
  }
  const bool lNoEffectiveAccess = fAccessTypes == TAccessElementTypes{aetNoEffectiveAccess};
  // With a set such as {aetAccessDenied} this is false and allowing entries are skipped below. For
  // the no-effective-access test both kinds must get through, since either can settle it.
  const bool lAnyType = fAccessTypes.IsEmpty() ||
                        fAccessTypes == TAccessElementTypes{aetAccessAllowed, aetAccessDenied} || lNoEffectiveAccess;
  for (const TPermissionEntry& lEntry : lEntries) {
    if (!NamesAccount(lEntry.Trustee, lGroups))
      continue;
    if ((!lEntry.Inherited && fValue.Inheritance == aiInheritedOnly) ||
        (lEntry.Inherited && fValue.Inheritance == aiNonInheritedOnly))
      continue;
    if (!lAnyType && !fAccessTypes.Contains(lEntry.Denies ? aetAccessDenied : aetAccessAllowed))
      continue;
    // One entry must hold all wanted rights: for 0x3, an entry with 0x1 and another with 0x2 do
    // not add up.
    if ((lEntry.AccessRights & lRights) != lRights)
      continue;
    // The first entry to pass the filters settles the question, so the order from the reader
    // matters: an allowing entry means there is access and no match, a denying one is a match.
    if (lNoEffectiveAccess) {
      if (!lEntry.Denies)
        return TMatchResult::NoMatch();
      return Make<TMatchResult>(ResStr("Access explicitly denied for this user or any parent group"));
    }
    QString lReason = ToString();
    if (fIncludeParentGroups && lEntry.Trustee.compare(fValue.Username, Qt::CaseInsensitive) != 0)
      lReason += QLatin1Char(' ') + Substitute(ResStr("(as member of group: \"{0}\")"), {lEntry.Trustee});
    return Make<TMatchResult>(lReason);
  }
  // No entry passed the filters, so nothing grants the rights; an empty entry list therefore
  // matches here too.
  if (lNoEffectiveAccess)
    return Make<TMatchResult>(ResStr("No \"Access allowed\" permission found for this user or any parent group"));
  return TMatchResult::NoMatch();
}

QString TPermissionExpression::ToString()
{
  QString lText = ResStr("Permission set");
  // A caption replaces the general text only when the set holds exactly that one type; an empty or
  // mixed set keeps "Permission set".
  for (TAccessElementType lType : {aetAccessAllowed, aetAccessDenied, aetNoEffectiveAccess})
    if (fAccessTypes == TAccessElementTypes{lType})
      lText = TAccessElementTypeHelper::GetCaption(lType);
  return lText + QStringLiteral(" | ") + fValue.ToString();
}

QString TPermissionExpression::GetStringRepresentation()
{
  QString lText = ToString();
  if (fIncludeParentGroups)
    lText += QStringLiteral(" | ") + ResStr("Include parent groups");
  return lText;
}

QString TPermissionExpression::ToSharePointQuery()
{
  throw EInvalidOperation(ResStr("There is no suitable query to get the permissions."));
}

QString TPermissionExpression::ToJSONFilter()
{
  throw EInvalidOperation(ResStr("There is no suitable query to get the permissions."));
}
