// Conditions with a fixed meaning that look past the item's column values: a link whose
// target is gone, the skipping of cloud placeholders (offline files), and the permissions
// of an item for an account.
#pragma once

#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Permissions.Interfaces.h"
#include "model/Qiv.Permissions.Types.h"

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

// A permission condition: its permission setting and the access types it looks for.
class IPermissionsExpression : public virtual IInterface
{
public:
  virtual TPermissionSetting Value() = 0;
  virtual TAccessElementTypes AccessTypes() = 0;
};

// The permissions of the item for an account (and, when asked, the groups it belongs to),
// read through the IPermissionsReader of the service container. The first entry that names
// the account, has the chosen inheritance and type and grants every chosen right decides.
class TPermissionExpression : public TBaseExpression,
                              public virtual ICloneable<IExpression>,
                              public virtual IPermissionsExpression
{
  Q_OBJECT
  Q_PROPERTY(TPermissionSetting Value READ GetValue WRITE SetValue)
  Q_PROPERTY(TAccessElementTypes AccessTypes READ GetAccessTypes WRITE SetAccessTypes)
  Q_PROPERTY(bool IncludeParentGroups READ GetIncludeParentGroups WRITE SetIncludeParentGroups)

public:
  Q_INVOKABLE TPermissionExpression() = default;
  TPermissionExpression(const TPermissionSetting& pValue, TAccessElementTypes pAccessTypes, bool pIncludeParentGroups);

  TPermissionSetting GetValue() const { return fValue; }
  // An inheritance choice outside the enumeration (a damaged filter document) keeps the
  // one held.
  void SetValue(const TPermissionSetting& pValue);
  TAccessElementTypes GetAccessTypes() const { return fAccessTypes; }
  void SetAccessTypes(TAccessElementTypes pValue) { fAccessTypes = pValue; }
  bool GetIncludeParentGroups() const { return fIncludeParentGroups; }
  void SetIncludeParentGroups(bool pValue) { fIncludeParentGroups = pValue; }

  // IPermissionsExpression
  TPermissionSetting Value() override { return fValue; }
  TAccessElementTypes AccessTypes() override { return fAccessTypes; }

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
  static TAccessRights RightsForMatching(TAccessRights pAccessRights);

private:
  static Ref<IPermissionsReader> Reader();
  // The groups of the account, resolved once per condition.
  QStringList ParentGroups(IPermissionsReader* pReader);
  bool NamesAccount(const QString& pTrustee, const QStringList& pGroups) const;

  TPermissionSetting fValue;
  TAccessElementTypes fAccessTypes;
  bool fIncludeParentGroups = false;
  std::shared_mutex fInitializationLock;
  bool fInitialized = false;
  QStringList fParentGroups;
};
