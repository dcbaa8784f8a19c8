// The kinds of condition the expression builder and the search box offer ("Name", "Size",
// "File Content", "And", ...): what condition class each creates, its caption, its
// operators with a default, its proposed values with a default, and how the kinds sort in
// the builder's list; the operator objects of the builder's operator list; and the
// per-panel configuration of which kinds a builder panel offers and which one a new row
// selects. No widgets here. Everything runs on the main thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"
#include "core/containers/Qiv.Interfaces.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <typeindex>
#include <unordered_map>

// ---- Contracts ------------------------------------------------------------------------

// One entry of an operator list; operators are compared by their captions.
class IOperator : public virtual IInterface
{
public:
  virtual QString ToString() = 0;
};

using TOperatorList = QList<Ref<IOperator>>;

class IExpressionType : public virtual IInterface
{
public:
  virtual QString DisplayName() = 0;
  virtual TOperatorList Operators() = 0;
  // May be nil.
  virtual Ref<IOperator> DefaultOperator() = 0;
  virtual QString DefaultValue() = 0;
  // The proposed values; may be empty.
  virtual QStringList Values() = 0;
  // The condition class this kind creates; nil for entries that create nothing.
  virtual const QMetaObject* ExpressionClass() = 0;
  virtual bool Equals(IExpressionType* pExpressionType) = 0;
};

// A kind that tests one column.
class IMetaDataExpressionType : public virtual IExpressionType
{
public:
  virtual TShellColumnId MetaData() = 0;
};

using TExpressionTypeList = IConcurrentList<Ref<IExpressionType>>;

class IExpressionPanelConfiguration : public virtual IInterface
{
public:
  virtual TNotifyEvent GetOnChange() const = 0;
  virtual void SetOnChange(const TNotifyEvent& pValue) = 0;
  virtual int GetDefaultExpressionTypeIndex() const = 0;
  virtual void SetDefaultExpressionTypeIndex(int pValue) = 0;
  // The live list: every change to it rebuilds the display names at once.
  virtual Ref<TExpressionTypeList> SupportedExpressionTypes() = 0;
  // The display names in list order, as of the last change of the list.
  virtual QStringList GetSupportedExpressionTypesDisplayNames() const = 0;
};

// ---- Operator objects -----------------------------------------------------------------

template <class T>
class TGenericOperatorWrapper : public TInterfacedObject, public virtual IOperator
{
public:
  explicit TGenericOperatorWrapper(T pOperator)
      : fValue(pOperator)
  {
  }
  T GetValue() const { return fValue; }

protected:
  T fValue;
};

// "<", "<=", "=", ">", ">=", "!=".
class TOperatorWrapper : public TGenericOperatorWrapper<TOperator>
{
public:
  using TGenericOperatorWrapper::TGenericOperatorWrapper;
  QString ToString() override;
};

// The translated caption ("equals", "contains", ...).
class TStringOperatorWrapper : public TGenericOperatorWrapper<TStringOperator>
{
public:
  using TGenericOperatorWrapper::TGenericOperatorWrapper;
  QString ToString() override;
};

// "Is", "Is not".
class TBinaryOperatorWrapper : public TGenericOperatorWrapper<TBinaryOperator>
{
public:
  using TGenericOperatorWrapper::TGenericOperatorWrapper;
  QString ToString() override;
};

// "Set", "Not set".
class TAttributesOperatorWrapper : public TGenericOperatorWrapper<TAttributesOperator>
{
public:
  using TGenericOperatorWrapper::TGenericOperatorWrapper;
  QString ToString() override;
};

// The access captions.
class TAccessOperatorWrapper : public TGenericOperatorWrapper<TAccessOperator>
{
public:
  using TGenericOperatorWrapper::TGenericOperatorWrapper;
  QString ToString() override;
};

// Two operators are equal when their captions are (case-sensitive). The hash is that of
// the object, so the comparer serves linear searches only.
class TOperatorEqualityComparer : public TInterfacedObject, public virtual IEqualityComparer<Ref<IOperator>>
{
public:
  bool Equals(const Ref<IOperator>& Left, const Ref<IOperator>& Right) override;
  size_t GetHashCode(const Ref<IOperator>& Value) override;
  // One shared comparer, made on first use.
  static Ref<IEqualityComparer<Ref<IOperator>>> Instance();
};

// ---- Expression types -----------------------------------------------------------------

class TExpressionType : public TInterfacedObject, public virtual IExpressionType
{
public:
  TExpressionType(const QMetaObject* pExpressionClass, const QString& pDisplayName, const TOperatorList& pOperators,
                  const QStringList& pValues, const Ref<IOperator>& pDefaultOperator, const QString& pDefaultValue);

  QString DisplayName() override { return fDisplayName; }
  TOperatorList Operators() override { return fOperators; }
  Ref<IOperator> DefaultOperator() override { return fDefaultOperator; }
  QString DefaultValue() override { return fDefaultValue; }
  QStringList Values() override { return fValues; }
  const QMetaObject* ExpressionClass() override { return fExpressionClass; }
  // Same condition class, and display names equal ignoring case.
  bool Equals(IExpressionType* pExpressionType) override;

  // The kind a new builder row starts with: one that tests the name column.
  static bool IsDefault(IExpressionType* pExpressionType);

protected:
  QString fDisplayName;
  TOperatorList fOperators;
  Ref<IOperator> fDefaultOperator;
  QString fDefaultValue;
  QStringList fValues;
  const QMetaObject* fExpressionClass = nullptr;
};

// A kind that tests one column; its display name is the column's caption.
class TExpressionTypeMetaData : public TExpressionType, public virtual IMetaDataExpressionType
{
public:
  TExpressionTypeMetaData(const QMetaObject* pExpressionClass, const TShellColumnId& pMetaData,
                          const TOperatorList& pOperators, const QStringList& pValues,
                          const Ref<IOperator>& pDefaultOperator, const QString& pDefaultValue);

  TShellColumnId MetaData() override { return fMetaData; }

protected:
  TShellColumnId fMetaData;
};

// Text conditions on a column (TStringExpression).
class TExpressionTypeMetaDataString : public TExpressionTypeMetaData, public virtual IRefreshable
{
public:
  TExpressionTypeMetaDataString(const TShellColumnId& pMetaData, const Ref<IOperator>& pDefaultOperator);

  // The twelve text operators, new objects, in list order.
  static TOperatorList GetStringOperators();
  // New operator objects (captions may have changed with the language).
  void Refresh(bool pRecursive = false) override;
};

// The name of the parent folder, or of any ancestor (TParentFolderNameExpression).
class TExpressionTypeParentFolderName : public TExpressionTypeMetaData
{
public:
  explicit TExpressionTypeParentFolderName(bool pAnyParent);
};

// The file content (TFileContentExpression).
class TExpressionTypeFileContent : public TExpressionTypeMetaData
{
public:
  TExpressionTypeFileContent();
};

// Membership in a file type group (TFileTypeGroupExpression); the values are the captions
// of the groups in force.
class TExpressionTypeFileGroup : public TExpressionTypeMetaData, public virtual IRefreshable
{
public:
  TExpressionTypeFileGroup();

  // Reloads the values and the default value from the groups in force.
  void Refresh(bool pRecursive = false) override;
};

// Numeric conditions on a column (TNumericExpression).
class TExpressionTypeMetaDataNumber : public TExpressionTypeMetaData
{
public:
  TExpressionTypeMetaDataNumber(const TShellColumnId& pMetaData, const Ref<IOperator>& pDefaultOperator,
                                const QString& pDefaultValue);
  // The six numeric operators, new objects, in list order.
  static TOperatorList GetNumericOperators();

protected:
  TExpressionTypeMetaDataNumber(const QMetaObject* pExpressionClass, const TShellColumnId& pMetaData,
                                const Ref<IOperator>& pDefaultOperator, const QString& pDefaultValue);
};

// Sizes (TSizeExpression): larger than 50 MiB by default.
class TExpressionTypeMetaDataSize : public TExpressionTypeMetaDataNumber
{
public:
  explicit TExpressionTypeMetaDataSize(const TShellColumnId& pMetaData);
};

// Folder depth (TRecursionLevelExpression): at most 1 by default.
class TExpressionTypeMetaDataRecursionLevel : public TExpressionTypeMetaDataNumber
{
public:
  explicit TExpressionTypeMetaDataRecursionLevel(const TShellColumnId& pMetaData);
};

// Date ranges (TTimespanExpression).
class TExpressionTypeMetaDataTimespan : public TExpressionTypeMetaData
{
public:
  explicit TExpressionTypeMetaDataTimespan(const TShellColumnId& pMetaData);
};

// Attribute bits (TAttributeExpression); the values are the attribute captions.
class TExpressionTypeAttributes : public TExpressionTypeMetaData
{
public:
  TExpressionTypeAttributes();
};

// Permissions (TPermissionExpression).
class TExpressionTypePermissions : public TExpressionTypeMetaData
{
public:
  TExpressionTypePermissions();
};

// Kinds whose rows have neither operator nor value (the invalid-shortcut condition,
// And/Or, "More filter types...").
class TExpressionTypeStatic : public TExpressionType
{
public:
  using TExpressionType::TExpressionType;
};

// "More filter types...": creates nothing.
class TExpressionTypeOther : public TExpressionTypeStatic
{
public:
  TExpressionTypeOther();
};

// A line in the builder's list: creates nothing.
class TExpressionTypeDummy : public TExpressionType
{
public:
  TExpressionTypeDummy();
};

class TExpressionTypeSeparator1 : public TExpressionTypeDummy
{
public:
  using TExpressionTypeDummy::TExpressionTypeDummy;
};

class TExpressionTypeSeparator2 : public TExpressionTypeDummy
{
public:
  using TExpressionTypeDummy::TExpressionTypeDummy;
};

// And, Or: the compound class and the caption come from the builder.
class TExpressionTypeAndOr : public TExpressionTypeStatic
{
public:
  using TExpressionTypeStatic::TExpressionTypeStatic;
};

// The order of the builder's list: ordinary kinds by display name, then the first
// separator, "More filter types...", the second separator, then And/Or by display name.
class TExpressionTypeComparer : public TInterfacedObject, public virtual IComparer<Ref<IExpressionType>>
{
public:
  TExpressionTypeComparer();
  int Compare(const Ref<IExpressionType>& pLeft, const Ref<IExpressionType>& pRight) override;

private:
  int Rank(IExpressionType* pType) const;

  std::unordered_map<std::type_index, int> fTypeOrder;
};

// ---- Panel configuration --------------------------------------------------------------

class TExpressionPanelConfiguration : public TInterfacedObject, public virtual IExpressionPanelConfiguration
{
public:
  explicit TExpressionPanelConfiguration(const QList<Ref<IExpressionType>>& pSupportedExpressionTypes = {});
  ~TExpressionPanelConfiguration() override;

  TNotifyEvent GetOnChange() const override { return fOnChange; }
  void SetOnChange(const TNotifyEvent& pValue) override { fOnChange = pValue; }
  int GetDefaultExpressionTypeIndex() const override { return fDefaultExpressionTypeIndex; }
  void SetDefaultExpressionTypeIndex(int pValue) override { fDefaultExpressionTypeIndex = pValue; }
  Ref<TExpressionTypeList> SupportedExpressionTypes() override { return fSupportedExpressionTypes; }
  QStringList GetSupportedExpressionTypesDisplayNames() const override { return fExpressionTypeDisplayNames; }

private:
  // The display names again, and the index of the last kind that tests the name column.
  void Rebuild();

  std::shared_ptr<TExpressionPanelConfiguration*> fSubscriber;
  Ref<TExpressionTypeList> fSupportedExpressionTypes;
  QStringList fExpressionTypeDisplayNames;
  int fDefaultExpressionTypeIndex = 0;
  TNotifyEvent fOnChange;
};
