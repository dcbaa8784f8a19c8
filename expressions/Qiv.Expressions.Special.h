// Conditions with a fixed meaning that look past the item's column values: a link whose
// target is gone, and the skipping of cloud placeholders (offline files).
#pragma once

#include "expressions/Qiv.Expressions.h"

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
