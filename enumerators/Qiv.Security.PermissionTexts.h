// The texts of access control lists: the short texts of the three permission columns (all
// entries, inherited entries only, own entries only) and the per-account consolidation they are
// built from. The captions of access rights, entry types and inheritance choices and the
// permission setting are values of model/Qiv.Permissions.Types.h.
//
// A permission text lists per account what it may or may not do after merging all of its
// entries, accounts sorted ignoring case and separated by " | ":
//   "alice: full | bob: -w+r+x | Everyone: +r"
// Rights are written in the process-wide format (CurrentAclStringFormat()): letters r, w and
// x (UnixEnhanced) or 32 binary digits, bit 31 first (BitVector).
//
// Everything here is a plain value or works on a list held by one thread; any thread may
// build texts at the same time.
#pragma once

#include "enumerators/Qiv.Security.AccessControl.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// What one account is allowed and denied, all of its entries joined.
struct TConsolidatedAccessControlRight
{
  TAccessRights AccessAllowedRights = 0;
  TAccessRights AccessDeniedRights = 0;

  // An allowed element gives (its rights, none), a denied one (none, its rights); any other
  // type raises EUnknownEnumException.
  static TConsolidatedAccessControlRight FromElement(const TAccessControlElement& pSource);

  // Allowed = (allowed + pOther's allowed) without pOther's denied; denied = denied +
  // pOther's denied.
  void Combine(const TConsolidatedAccessControlRight& pOther);
  friend TConsolidatedAccessControlRight operator+(TConsolidatedAccessControlRight A,
                                                   const TConsolidatedAccessControlRight& B)
  {
    A.Combine(B);
    return A;
  }
  friend bool operator==(const TConsolidatedAccessControlRight&, const TConsolidatedAccessControlRight&) = default;

  // aetAccessDenied when nothing is allowed, aetAccessAllowed when something is allowed and
  // nothing denied; both sets non-empty raises EInvalidOperation.
  TAccessElementType AccessElementType() const;
  // "full" for full access (not in BitVector), else the denied rights with "-" followed by
  // the effective allowed ones with "+" ("-w+r+x"); empty when neither has a letter.
  QString ToString() const;
};

// The consolidated rights per account text. Keys are case-sensitive: two accounts whose
// names differ only in case stay two entries.
class TConsolidatedAccessControlList
{
public:
  TConsolidatedAccessControlList() = default;
  // The elements of pAccessControlList that pInheritanceType selects, each combined into
  // the entry of its account text (LogonName); elements without account text are skipped,
  // and so are no-effective-access elements, which neither allow nor deny anything.
  TConsolidatedAccessControlList(const TAccessControlList& pAccessControlList, TAclInheritance pInheritanceType);

  // Combines pRight into the entry of pAccount, or makes it the entry.
  void Add(const QString& pAccount, const TConsolidatedAccessControlRight& pRight);
  bool Contains(const QString& pAccount) const { return fItems.contains(pAccount); }
  // The entry of pAccount; empty rights when there is none.
  TConsolidatedAccessControlRight Value(const QString& pAccount) const { return fItems.value(pAccount); }
  int Count() const { return int(fItems.size()); }
  // The account texts sorted ignoring case (accounts equal but for case next to each other,
  // in case-sensitive order).
  QStringList SortedKeys() const;
  // "account: text" for every account with a non-empty text, in SortedKeys order, joined by
  // pSeparator, or " | " when pSeparator is empty.
  QString ToString(const QString& pSeparator = {}) const;

private:
  QMap<QString, TConsolidatedAccessControlRight> fItems;
};

// The letters of pRights in the process-wide format, each with pPrefix before it.
QString AccessRightsText(TAccessRights pRights, QChar pPrefix);
// True for full access: all bits of 0x1F01FF, or exactly generic all.
bool IsFullAccess(TAccessRights pRights);

// The text of a list: "Everyone: full" when it is not present (no list grants everyone
// everything), "Everyone: -r-w-x" when it is present but empty, else the consolidated text
// of the elements pShow selects.
QString AccessControlListToString(const TAccessControlList& pList, TAclInheritance pShow = aiAll,
                                  const QString& pSeparator = {});
// The text of pObject's list; when reading fails, the error's message without its path.
QString ObjectWithSecurityToString(TObjectWithSecurity& pObject, TAclInheritance pInheritance = aiAll,
                                   const QString& pSeparator = {});
// The text of the list of the item at pFullPath (read on this call, nothing kept). The
// permission columns use no separator: aiAll for vt_Permissions, aiInheritedOnly for
// vt_InheritPermissions, aiNonInheritedOnly for vt_OwnPermissions.
QString GetPermissions(const QString& pFullPath, TAclInheritance pInheritance, const QString& pSeparator = {});
