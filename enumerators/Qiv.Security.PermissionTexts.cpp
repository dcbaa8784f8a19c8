/*
 * Turns an access list into one line of text, such as "anna: +r+w | Everyone: -w+r".
 * GetPermissions and ObjectWithSecurityToString fetch the list, which may read the disk, and
 * AccessControlListToString settles the missing and the empty list itself. Other lists are reduced
 * to one pair of allowed and denied masks per account text, then sorted and printed. The
 * process-wide format decides between letters and bit digits.
 */
#include "enumerators/Qiv.Security.PermissionTexts.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <algorithm>

namespace {

// The owner entry "rwx" joins to exactly this mask and so reads as full; "rwx" of another entry
// gives 0x1201FF, without the owner's rights, and reads "+r+w+x".
constexpr TAccessRights cFullFileAccess = 0x1F01FF;
constexpr TAccessRights cGenericAllRight = 0x10000000;

// The rights shown as letters in the UnixEnhanced format.
constexpr TAccessRights cReadLetterRight = 0x1;
constexpr TAccessRights cWriteLetterRight = 0x2;
constexpr TAccessRights cExecuteLetterRight = 0x20;

QString NameSeparator()
{
  return QStringLiteral(": ");
}

QString EveryoneText()
{
  return ResStr("Everyone");
}

QString FullText()
{
  return ResStr("full");
}

// Only the inherited flag (0x10) counts. Elements of a folder's default list carry 0x0B, so they
// pass as non-inherited.
bool Selected(const TAccessControlElement& pElement, TAclInheritance pInheritanceType)
{
  switch (pInheritanceType) {
  case aiAll: return true;
  case aiInheritedOnly: return pElement.IsInherited();
  case aiNonInheritedOnly: return !pElement.IsInherited();
  }
  throw EUnknownEnumException::CreateForValue(pInheritanceType);
}

} // namespace

// ---- TConsolidatedAccessControlRight ------------------------------------------------------

TConsolidatedAccessControlRight TConsolidatedAccessControlRight::FromElement(const TAccessControlElement& pSource)
{
  // Types other than allowed and denied raise, so the list constructor must drop
  // aetNoEffectiveAccess before it calls this.
  switch (pSource.AccessElementType()) {
  case aetAccessAllowed: return {pSource.AccessRights(), 0};
  case aetAccessDenied: return {0, pSource.AccessRights()};
  default: throw EUnknownEnumException::CreateForValue(pSource.AccessElementType());
  }
}

void TConsolidatedAccessControlRight::Combine(const TConsolidatedAccessControlRight& pOther)
{
  // A later denial takes away rights allowed before. A later allowance does not clear an earlier
  // denial: denied 0x2 joined with allowed 0x3 leaves both masks holding 0x2, which ToString
  // resolves in favour of the denial.
  AccessAllowedRights = (AccessAllowedRights | pOther.AccessAllowedRights) & ~pOther.AccessDeniedRights;
  AccessDeniedRights |= pOther.AccessDeniedRights;
}

TAccessElementType TConsolidatedAccessControlRight::AccessElementType() const
{
  // With both masks zero the answer is aetAccessDenied.
  if (AccessAllowedRights == 0)
    return aetAccessDenied;
  if (AccessDeniedRights == 0)
    return aetAccessAllowed;
  throw EInvalidOperation(
      QStringLiteral("TConsolidatedAccessControlRight.AccessElementType can only return a valid value if either "
                     "AccessAllowedRights or AccessDeniedRights, but not if both are set."));
}

QString TConsolidatedAccessControlRight::ToString() const
{
  // Full access is judged after the denials: allowed 0x1F01FF with denied 0x2 prints "-w+r+x".
  const TAccessRights lEffective = AccessAllowedRights & ~AccessDeniedRights;
  if (IsFullAccess(lEffective) && CurrentAclStringFormat() != BitVector)
    return FullText();
  return AccessRightsText(AccessDeniedRights, u'-') + AccessRightsText(lEffective, u'+');
}

// ---- TConsolidatedAccessControlList -------------------------------------------------------

TConsolidatedAccessControlList::TConsolidatedAccessControlList(const TAccessControlList& pAccessControlList,
                                                               TAclInheritance pInheritanceType)
{
  for (const auto& lElement : pAccessControlList) {
    if (!Selected(*lElement, pInheritanceType))
      continue;
    // Rights cut away by a POSIX mask: they are neither allowed nor denied.
    if (lElement->AccessElementType() == aetNoEffectiveAccess)
      continue;
    // The account text is the key, so elements with equal text are merged in list order, access
    // and default entries of a folder alike.
    const QString lKey = lElement->LogonName().ToString();
    if (lKey.isEmpty())
      continue;
    Add(lKey, TConsolidatedAccessControlRight::FromElement(*lElement));
  }
}

void TConsolidatedAccessControlList::Add(const QString& pAccount, const TConsolidatedAccessControlRight& pRight)
{
  auto lEntry = fItems.find(pAccount);
  if (lEntry == fItems.end())
    fItems.insert(pAccount, pRight);
  else
    lEntry->Combine(pRight);
}

QStringList TConsolidatedAccessControlList::SortedKeys() const
{
  QStringList lKeys = fItems.keys(); // case-sensitive order
  // The stable sort keeps the order of keys() for names that differ only in case, so "Anna" stays
  // before "anna".
  std::stable_sort(lKeys.begin(), lKeys.end(),
                   [](const QString& A, const QString& B) { return QString::compare(A, B, Qt::CaseInsensitive) < 0; });
  return lKeys;
}

QString TConsolidatedAccessControlList::ToString(const QString& pSeparator) const
{
  QStringList lParts;
  for (const QString& lKey : SortedKeys()) {
    const QString lText = fItems.value(lKey).ToString();
    // Accounts whose rights show no letter, for example read attributes alone, are left out.
    if (!lText.isEmpty())
      lParts.append(lKey + NameSeparator() + lText);
  }
  return lParts.join(pSeparator.isEmpty() ? QStringLiteral(" | ") : pSeparator);
}

// ---- Texts --------------------------------------------------------------------------------

bool IsFullAccess(TAccessRights pRights)
{
  return (pRights & cFullFileAccess) == cFullFileAccess || pRights == cGenericAllRight;
}

QString AccessRightsText(TAccessRights pRights, QChar pPrefix)
{
  // Read once, because another thread may change the format meanwhile.
  const TAclStringFormat lFormat = CurrentAclStringFormat();
  switch (lFormat) {
  case UnixEnhanced: {
    QString lText;
    if (pRights & cReadLetterRight)
      lText += pPrefix + QLatin1Char('r');
    if (pRights & cWriteLetterRight)
      lText += pPrefix + QLatin1Char('w');
    if (pRights & cExecuteLetterRight)
      lText += pPrefix + QLatin1Char('x');
    return lText;
  }
  case BitVector: {
    if (pRights == 0)
      return {};
    // The prefix, then bit 31 at index 1 down to bit 0 at index 32.
    QString lText(33, u'0');
    lText[0] = pPrefix;
    for (int lBit = 31; lBit >= 0; --lBit)
      if (pRights & (TAccessRights(1) << lBit))
        lText[32 - lBit] = u'1';
    return lText;
  }
  }
  throw EUnknownEnumException::CreateForValue(lFormat);
}

QString AccessControlListToString(const TAccessControlList& pList, TAclInheritance pShow, const QString& pSeparator)
{
  // Must come before the count: a list never marked present is empty too, yet means full access.
  if (!pList.Present())
    return EveryoneText() + NameSeparator() + FullText();
  // Tests the unfiltered list; if pShow filters out every element, the text is empty instead.
  if (pList.Count() == 0)
    return EveryoneText() + NameSeparator() + QStringLiteral("-r-w-x");
  return TConsolidatedAccessControlList(pList, pShow).ToString(pSeparator);
}

QString ObjectWithSecurityToString(TObjectWithSecurity& pObject, TAclInheritance pInheritance,
                                   const QString& pSeparator)
{
  try {
    return AccessControlListToString(pObject.AccessControlList(), pInheritance, pSeparator);
  } catch (EOSError& lError) {
    // The error message takes the place of the permissions; only EOSError is handled so.
    return lError.MessageWithoutPath();
  }
}

QString GetPermissions(const QString& pFullPath, TAclInheritance pInheritance, const QString& pSeparator)
{
  TFileSecurity lSecurity(pFullPath);
  return ObjectWithSecurityToString(lSecurity, pInheritance, pSeparator);
}
