// Conditions with a fixed meaning that look past the item's column values: a link whose
// target is gone, and the skipping of cloud placeholders (offline files).
#pragma once

#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Permissions.Interfaces.h"

#include <shared_mutex>

// A symbolic link (or a ".lnk" shortcut) whose target does not exist. Targets that
// cannot be judged here (addresses with "://", texts with an unexpanded "%" variable,
// network paths) never count as invalid.
class TInvalidShortcutExpression : public TNegatableExpression, public virtual IStaticExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TInvalidShortcutExpression() = default;
  ~TInvalidShortcutExpression() override;

  Ref<IExpression> Clone() override;
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  int GetCost() override { return 34; }
  QString ToString() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

  // The test itself, without negation: the link or shortcut at pPath points nowhere.
  // pAttributes may be AttributesUnknown (the file system is asked then).
  static bool HasInvalidTarget(const QString& pPath, TAttributes pAttributes);

private:
  std::atomic<IMatchResult*> fMatchResult{nullptr}; // counted; released by the destructor
};

// Items without the offline attribute: the attribute condition on bit 12, negated for good.
class TSkipOfflineFilesExpression : public TAttributeExpression, public virtual IStaticExpression
{
  Q_OBJECT

public:
  Q_INVOKABLE TSkipOfflineFilesExpression();

  Ref<IExpression> Clone() override;
  // Raises EInvalidOperation: the condition is a negation already.
  bool Negate() override;
  QString GetDisplayText() override;
};

// Which entries a permission condition looks for (bits of TPermissionAccessTypes).
using TPermissionAccessTypes = uint8_t;
inline constexpr TPermissionAccessTypes patAccessAllowed = 1;     // allow entries
inline constexpr TPermissionAccessTypes patAccessDenied = 2;      // deny entries
inline constexpr TPermissionAccessTypes patNoEffectiveAccess = 4; // no allow entry at all

// The permissions of the item for an account (and, when asked, the groups it belongs to),
// read through the IPermissionsReader of the service container. The first entry that names
// the account, has the chosen inheritance and type and grants every chosen right decides.
class TPermissionExpression : public TBaseExpression, public virtual ICloneable<IExpression>
{
  Q_OBJECT
  Q_PROPERTY(QString Username READ GetUsername WRITE SetUsername)
  Q_PROPERTY(int Inheritance READ GetInheritance WRITE SetInheritance)
  Q_PROPERTY(qint32 AccessRights READ GetStoredAccessRights WRITE SetStoredAccessRights)
  Q_PROPERTY(int AccessTypes READ GetAccessTypes WRITE SetAccessTypes)
  Q_PROPERTY(bool IncludeParentGroups READ GetIncludeParentGroups WRITE SetIncludeParentGroups)

public:
  Q_INVOKABLE TPermissionExpression() = default;
  // pInheritance: 0 inherited and own entries, 1 inherited only, 2 own only.
  TPermissionExpression(const QString& pUsername, int pInheritance, uint32_t pAccessRights,
                        TPermissionAccessTypes pAccessTypes, bool pIncludeParentGroups);

  QString GetUsername() const { return fUsername; }
  void SetUsername(const QString& pValue) { fUsername = pValue; }
  int GetInheritance() const { return fInheritance; }
  void SetInheritance(int pValue) { fInheritance = pValue; }
  qint32 GetStoredAccessRights() const { return static_cast<qint32>(fAccessRights); }
  void SetStoredAccessRights(qint32 pValue) { fAccessRights = static_cast<uint32_t>(pValue); }
  int GetAccessTypes() const { return fAccessTypes; }
  void SetAccessTypes(int pValue) { fAccessTypes = static_cast<TPermissionAccessTypes>(pValue); }
  bool GetIncludeParentGroups() const { return fIncludeParentGroups; }
  void SetIncludeParentGroups(bool pValue) { fIncludeParentGroups = pValue; }

  Ref<IExpression> Clone() override;
  Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) override;
  int GetCost() override { return 30; }
  bool IsEqualTo(IExpression* Other) override;
  QString ToString() override;
  QString GetStringRepresentation() override;
  QString ToSharePointQuery() override;
  QString ToJSONFilter() override;

  // The specific rights the entries are tested for: bits 0 to 27 as they are, the generic
  // rights (bits 28 to 31) as the specific right each stands for.
  static uint32_t RightsForMatching(uint32_t pAccessRights);

private:
  static Ref<IPermissionsReader> Reader();
  // The groups of the account, resolved once per condition.
  QStringList ParentGroups(IPermissionsReader* pReader);
  bool NamesAccount(const QString& pTrustee, const QStringList& pGroups) const;

  QString fUsername;
  int fInheritance = 0;
  uint32_t fAccessRights = 0;
  TPermissionAccessTypes fAccessTypes = 0;
  bool fIncludeParentGroups = false;
  std::shared_mutex fInitializationLock;
  bool fInitialized = false;
  QStringList fParentGroups;
};
