// Run-time type helpers: the published-property walk, property attributes, the class and
// type registries, object creation by class name, and the collection classes.
#include "core/base/Qiv.Exceptions.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

// ---- Test classes (global scope: their names are what files and lookups see) -----------------

enum TRttiTestColour : int { rcRed, rcGreen, rcBlue, rcWhite };
using TRttiTestColours = TEnumSet<TRttiTestColour, 4>;
QIV_REGISTER_SET_TYPE(TRttiTestColours);

class IRttiTestThing : public virtual IInterface
{
public:
  virtual int Answer() = 0;
};
QIV_REGISTER_INTERFACE_TYPE(IRttiTestThing);

class TRttiTestThing : public TInterfacedObject, public virtual IRttiTestThing
{
public:
  int Answer() override { return 42; }
};

class TRttiTestOther : public TInterfacedObject
{
};

struct TRttiTestRecord
{
  Q_GADGET
  Q_PROPERTY(int Width MEMBER Width)

public:
  int Width = 0;
  bool operator==(const TRttiTestRecord&) const = default;
};
Q_DECLARE_METATYPE(TRttiTestRecord)

using TAttributes = uint32_t;

class TRttiTestBase : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int BaseA READ BaseA WRITE SetBaseA)
  Q_PROPERTY(QString BaseB READ BaseB WRITE SetBaseB)

public:
  Q_INVOKABLE TRttiTestBase() = default;
  int BaseA() const { return fBaseA; }
  void SetBaseA(int pValue) { fBaseA = pValue; }
  QString BaseB() const { return fBaseB; }
  void SetBaseB(const QString& pValue) { fBaseB = pValue; }

private:
  int fBaseA = 7;
  QString fBaseB;
};

class TRttiTestMiddle : public TRttiTestBase
{
  Q_OBJECT
  Q_PROPERTY(bool MiddleA READ MiddleA WRITE SetMiddleA)

public:
  Q_INVOKABLE TRttiTestMiddle() = default;
  bool MiddleA() const { return fMiddleA; }
  void SetMiddleA(bool pValue) { fMiddleA = pValue; }

private:
  bool fMiddleA = true;
};

class TRttiTestLeaf : public TRttiTestMiddle
{
  Q_OBJECT
  Q_PROPERTY(QString LeafPath READ LeafPath WRITE SetLeafPath)
  Q_PROPERTY(QString LeafSecret READ LeafSecret WRITE SetLeafSecret)
  Q_PROPERTY(TRttiTestColour LeafColour READ LeafColour WRITE SetLeafColour)
  Q_PROPERTY(TAttributes LeafAttributes READ LeafAttributes WRITE SetLeafAttributes)

public:
  Q_INVOKABLE TRttiTestLeaf() { ++sConstructed; }
  QString LeafPath() const { return {}; }
  void SetLeafPath(const QString&) {}
  QString LeafSecret() const { return {}; }
  void SetLeafSecret(const QString&) {}
  TRttiTestColour LeafColour() const { return rcBlue; }
  void SetLeafColour(TRttiTestColour) {}
  TAttributes LeafAttributes() const { return 3; }
  void SetLeafAttributes(TAttributes) {}

  static inline int sConstructed = 0;
};

// Only a constructor with a parameter is invokable.
class TRttiTestNoDefault : public TPublishedObject
{
  Q_OBJECT

public:
  Q_INVOKABLE explicit TRttiTestNoDefault(int pValue)
      : fValue(pValue)
  {
  }

private:
  int fValue;
};

class TRttiTestItem : public TCollectionItem
{
  Q_OBJECT

public:
  Q_INVOKABLE TRttiTestItem() = default;
};

// An item that reports its own changes, and a collection that records what it is told.
class TRttiChangingItem : public TCollectionItem
{
  Q_OBJECT

public:
  Q_INVOKABLE TRttiChangingItem() = default;
  void Touch(bool pAllItems) { Changed(pAllItems); }
};

class TRttiRecordingCollection : public TCollection
{
  Q_OBJECT

public:
  TRttiRecordingCollection()
      : TCollection(&TRttiChangingItem::staticMetaObject)
  {
  }
  // "+" added, "-" extracting, "x" deleting (with the item's index), "u" an item's update, "*"
  // an update of the whole collection
  QStringList Told;

protected:
  void Update(TCollectionItem* pItem) override
  {
    Told.append(pItem ? QStringLiteral("u%1").arg(pItem->Index()) : QStringLiteral("*"));
  }
  void Notify(TCollectionItem* pItem, TCollectionItemNotification pAction) override
  {
    const char* lKind = pAction == TCollectionItemNotification::cnAdded        ? "+"
                        : pAction == TCollectionItemNotification::cnExtracting ? "-"
                                                                               : "x";
    Told.append(QString::fromLatin1(lKind) + QString::number(pItem->Index()));
  }
};

QIV_REGISTER_CLASS(TRttiTestBase, "Qiv.Tests.Rtti");
QIV_REGISTER_CLASS(TRttiTestMiddle, "Qiv.Tests.Rtti");
QIV_REGISTER_CLASS(TRttiTestLeaf, "Qiv.Tests.Rtti");
QIV_REGISTER_CLASS(TRttiTestNoDefault, "Qiv.Tests.Rtti");
QIV_REGISTER_CLASS(TRttiTestItem, "Qiv.Tests.Rtti");

QIV_PROPERTY_ATTRIBUTES(TRttiTestBase, "BaseB", TQIVPathReadOnlyAttribute());
QIV_PROPERTY_ATTRIBUTES(TRttiTestLeaf, "LeafPath", TQIVPathAttribute());
QIV_PROPERTY_ATTRIBUTES(TRttiTestLeaf, "LeafSecret", TQIVDeprecatedAttribute(), TQIVEncryptAttribute(0x12345678u));

namespace {

QStringList Names(const QList<QMetaProperty>& pProperties)
{
  QStringList lNames;
  for (const QMetaProperty& lProperty : pProperties)
    lNames.append(QString::fromUtf8(lProperty.name()));
  return lNames;
}

QString InvalidArgumentMessage(const std::function<void()>& pAction)
{
  try {
    pAction();
  } catch (const EInvalidArgumentValue& e) {
    return e.Message();
  }
  return QStringLiteral("<no EInvalidArgumentValue>");
}

} // namespace

// ---- Property walk -----------------------------------------------------------------------

TEST(Rtti, PublishedPropertiesMostDerivedFirstWithoutQObject)
{
  const QStringList lExpected = {QStringLiteral("LeafPath"),   QStringLiteral("LeafSecret"),
                                 QStringLiteral("LeafColour"), QStringLiteral("LeafAttributes"),
                                 QStringLiteral("MiddleA"),    QStringLiteral("BaseA"),
                                 QStringLiteral("BaseB")};
  EXPECT_EQ(Names(TRTTI::GetPublishedProperties(&TRttiTestLeaf::staticMetaObject)), lExpected);
  // The cached answer is the same.
  EXPECT_EQ(Names(TRTTI::GetPublishedProperties(&TRttiTestLeaf::staticMetaObject)), lExpected);
  EXPECT_EQ(Names(TRTTI::GetPublishedProperties(&TRttiTestMiddle::staticMetaObject)),
            (QStringList{QStringLiteral("MiddleA"), QStringLiteral("BaseA"), QStringLiteral("BaseB")}));
  EXPECT_TRUE(TRTTI::GetPublishedProperties(&TPublishedObject::staticMetaObject).isEmpty());
  EXPECT_TRUE(TRTTI::GetPublishedProperties(nullptr).isEmpty());
}

TEST(Rtti, IsPropertyStoredDefaultsToTheStoredFlag)
{
  auto lComponent = Make<TComponent>();
  const QMetaObject* lClass = lComponent->metaObject();
  EXPECT_FALSE(lComponent->IsPropertyStored(lClass->property(lClass->indexOfProperty("Name"))));
  EXPECT_TRUE(lComponent->IsPropertyStored(lClass->property(lClass->indexOfProperty("Tag"))));
}

// ---- Attributes --------------------------------------------------------------------------

TEST(Rtti, AttributesMatchTheExactClass)
{
  struct TCase
  {
    const char* Property;
    bool PathReadOnly, Path, Encrypt, Deprecated, ValueCarrier;
    uint16_t EncryptValue, CarrierValue;
  };
  const TCase lCases[] = {
      {"LeafPath", false, true, false, false, false, 0, 0},
      {"BaseB", true, false, false, false, false, 0, 0},
      {"LeafSecret", false, false, true, true, false, 0x5678, 0x5678},
      {"MiddleA", false, false, false, false, false, 0, 0},
      {"NoSuchProperty", false, false, false, false, false, 0, 0},
  };
  auto lObject = Make<TRttiTestLeaf>();
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Property);
    const QString lName = QString::fromUtf8(lCase.Property);
    EXPECT_EQ(TRTTI::HasAttribute<TQIVPathReadOnlyAttribute>(lObject.get(), lName), lCase.PathReadOnly);
    EXPECT_EQ(TRTTI::HasAttribute<TQIVPathAttribute>(lObject.get(), lName), lCase.Path);
    EXPECT_EQ(TRTTI::HasAttribute<TQIVEncryptAttribute>(lObject.get(), lName), lCase.Encrypt);
    EXPECT_EQ(TRTTI::HasAttribute<TQIVDeprecatedAttribute>(lObject.get(), lName), lCase.Deprecated);
    EXPECT_EQ(TRTTI::HasAttribute<TQIVValueAttribute<uint32_t>>(lObject.get(), lName), lCase.ValueCarrier);
    EXPECT_EQ(TRTTI::GetAttributeValue<TQIVEncryptAttribute>(lObject.get(), lName), lCase.EncryptValue);
    // Only GetAttributeValue counts derived attribute classes.
    EXPECT_EQ(TRTTI::GetAttributeValue<TQIVValueAttribute<uint32_t>>(lObject.get(), lName), lCase.CarrierValue);
  }
}

TEST(Rtti, AttributesInDeclarationOrderAndByProperty)
{
  auto lObject = Make<TRttiTestLeaf>();
  const QList<const TCustomAttribute*> lAttributes = TRTTI::GetAttributes(lObject.get(), QStringLiteral("LeafSecret"));
  ASSERT_EQ(lAttributes.size(), 2);
  EXPECT_EQ(lAttributes[0]->ClassName(), QStringLiteral("TQIVDeprecatedAttribute"));
  EXPECT_EQ(lAttributes[1]->ClassName(), QStringLiteral("TQIVEncryptAttribute"));

  const QMetaObject* lClass = lObject->metaObject();
  const QMetaProperty lSecret = lClass->property(lClass->indexOfProperty("LeafSecret"));
  const TQIVEncryptAttribute* lEncrypt = TRTTI::GetAttribute<TQIVEncryptAttribute>(lSecret);
  ASSERT_NE(lEncrypt, nullptr);
  EXPECT_EQ(lEncrypt->Value(), 0x12345678u);
  EXPECT_EQ(TRTTI::GetAttribute<TQIVEncryptAttribute>(nullptr, QStringLiteral("LeafSecret")), nullptr);
}

// ---- Registries --------------------------------------------------------------------------

TEST(Rtti, FindClassByExactPlainNameAndFullName)
{
  EXPECT_EQ(TRTTI::FindClass(QStringLiteral("TRttiTestLeaf")), &TRttiTestLeaf::staticMetaObject);
  EXPECT_EQ(TRTTI::FindClass(QStringLiteral("TCollection")), &TCollection::staticMetaObject);
  EXPECT_EQ(TRTTI::FindClass(QStringLiteral("trttitestleaf")), nullptr);
  EXPECT_EQ(TRTTI::FindClass(QStringLiteral("Qiv.Tests.Rtti.TRttiTestLeaf")), nullptr);
  EXPECT_EQ(TRTTI::FindClassByFullName(QStringLiteral("Qiv.Tests.Rtti.TRttiTestLeaf")),
            &TRttiTestLeaf::staticMetaObject);
  EXPECT_EQ(TRTTI::FindClassByFullName(QStringLiteral("TRttiTestLeaf")), nullptr);
}

TEST(Rtti, EnumSetMasks)
{
  const TRttiTestColours lSet{rcGreen, rcWhite};
  EXPECT_EQ(lSet.ToMask(), 0b1010u);
  EXPECT_EQ(TRttiTestColours::FromMask(0b1010u), lSet);
  // Bits beyond the set's range are dropped.
  EXPECT_EQ(TRttiTestColours::FromMask(0xFFFFFFF0u), TRttiTestColours());
  EXPECT_EQ((TEnumSet<int, 64>::FromMask(~uint64_t(0)).ToMask()), ~uint64_t(0));

  const QMetaType lType = QMetaType::fromType<TRttiTestColours>();
  ASSERT_TRUE(TRTTI::IsSetType(lType));
  EXPECT_EQ(TRTTI::SetToMask(QVariant::fromValue(lSet)), 0b1010u);
  const QVariant lBack = TRTTI::SetFromMask(lType, 0b0101u);
  ASSERT_EQ(lBack.metaType(), lType);
  EXPECT_EQ(lBack.value<TRttiTestColours>(), (TRttiTestColours{rcRed, rcBlue}));

  EXPECT_FALSE(TRTTI::IsSetType(QMetaType::fromType<TDateFormats>()));
  EXPECT_FALSE(TRTTI::SetFromMask(QMetaType::fromType<TDateFormats>(), 1).isValid());
  EXPECT_EQ(TRTTI::SetToMask(QVariant::fromValue(TDateFormats{dfDate})), 0u);
}

TEST(Rtti, InterfaceTypes)
{
  const QMetaType lType = QMetaType::fromType<IRttiTestThing*>();
  EXPECT_TRUE(TRTTI::IsInterfaceType(lType));
  EXPECT_FALSE(TRTTI::IsInterfaceType(QMetaType::fromType<IInterface*>()));

  Ref<IRttiTestThing> lThing = Make<TRttiTestThing>();
  const QVariant lValue = TRTTI::InterfaceToVariant(lType, lThing.get());
  ASSERT_EQ(lValue.metaType(), lType);
  EXPECT_EQ(lValue.value<IRttiTestThing*>(), lThing.get());
  EXPECT_EQ(TRTTI::InterfaceOf(lValue), static_cast<IInterface*>(lThing.get()));
  EXPECT_EQ(lThing->Answer(), 42);

  // An object that does not answer the interface gives a null pointer of the type.
  Ref<TRttiTestOther> lOther = Make<TRttiTestOther>();
  const QVariant lNone = TRTTI::InterfaceToVariant(lType, lOther.get());
  EXPECT_EQ(lNone.metaType(), lType);
  EXPECT_EQ(TRTTI::InterfaceOf(lNone), nullptr);
  EXPECT_EQ(TRTTI::InterfaceOf(QVariant(5)), nullptr);
}

TEST(Rtti, TypeKinds)
{
  struct TCase
  {
    QMetaType Type;
    bool Object, Record, Array;
  };
  const TCase lCases[] = {
      {QMetaType::fromType<TRttiTestLeaf*>(), true, false, false},
      {QMetaType::fromType<TCollection*>(), true, false, false},
      {QMetaType::fromType<QObject*>(), false, false, false},
      {QMetaType::fromType<TRttiTestRecord>(), false, true, false},
      {QMetaType::fromType<QList<int>>(), false, false, true},
      {QMetaType::fromType<QList<TRttiTestRecord>>(), false, false, true},
      {QMetaType::fromType<QStringList>(), false, false, false},
      {QMetaType::fromType<QString>(), false, false, false},
      {QMetaType::fromType<int>(), false, false, false},
      {QMetaType(), false, false, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Type.isValid() ? lCase.Type.name() : "invalid");
    EXPECT_EQ(TRTTI::IsObjectType(lCase.Type), lCase.Object);
    EXPECT_EQ(TRTTI::IsRecordType(lCase.Type), lCase.Record);
    EXPECT_EQ(TRTTI::IsArrayType(lCase.Type), lCase.Array);
  }
  auto lLeaf = Make<TRttiTestLeaf>();
  EXPECT_EQ(TRTTI::ObjectOf(QVariant::fromValue(lLeaf.get())), lLeaf.get());
  EXPECT_EQ(TRTTI::ObjectOf(QVariant::fromValue(static_cast<TRttiTestLeaf*>(nullptr))), nullptr);
  EXPECT_EQ(TRTTI::ObjectOf(QVariant(3)), nullptr);
}

// ---- Creation ----------------------------------------------------------------------------

TEST(Rtti, CreateInstanceByFullNameUsesTheClassesOwnConstructor)
{
  const int lBefore = TRttiTestLeaf::sConstructed;
  Ref<TPublishedObject> lObject = TRTTI::CreateInstance(QStringLiteral("Qiv.Tests.Rtti.TRttiTestLeaf"));
  ASSERT_TRUE(lObject);
  EXPECT_EQ(TRttiTestLeaf::sConstructed, lBefore + 1);
  EXPECT_STREQ(lObject->metaObject()->className(), "TRttiTestLeaf");
  // The caller holds the only reference and construction has finished.
  EXPECT_EQ(lObject->RefCount(), 1);
  EXPECT_EQ(lObject->property("BaseA").toInt(), 7);

  Ref<TPublishedObject> lMiddle = TRTTI::CreateInstance(&TRttiTestMiddle::staticMetaObject);
  EXPECT_STREQ(lMiddle->metaObject()->className(), "TRttiTestMiddle");
  EXPECT_EQ(TRttiTestLeaf::sConstructed, lBefore + 1);
}

TEST(Rtti, CreateInstanceErrors)
{
  struct TCase
  {
    std::function<void()> Action;
    QString Message;
  };
  const TCase lCases[] = {
      {[] { TRTTI::CreateInstance(&TRttiTestNoDefault::staticMetaObject); },
       QStringLiteral("RTTI type \"TRttiTestNoDefault\" does not offer parameterless constructor.")},
      {[] { TRTTI::CreateInstance(QStringLiteral("Qiv.Tests.Rtti.TRttiTestNoDefault")); },
       QStringLiteral("RTTI type \"TRttiTestNoDefault\" does not offer parameterless constructor.")},
      {[] { TRTTI::CreateInstance(&TPublishedObject::staticMetaObject); },
       QStringLiteral("RTTI type \"TPublishedObject\" does not offer parameterless constructor.")},
      {[] { TRTTI::CreateInstance(QStringLiteral("TRttiTestLeaf")); },
       QStringLiteral("The parameter pFullClassName was invalid: \"TRttiTestLeaf\"     (Could not find class type "
                      "with the given name. Note: Unit name has to be included!)")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(InvalidArgumentMessage(lCase.Action), lCase.Message);
}

// ---- Values ------------------------------------------------------------------------------

TEST(Rtti, PropertyValuesAndTheirTexts)
{
  auto lLeaf = Make<TRttiTestLeaf>();
  lLeaf->setObjectName(QStringLiteral("hidden"));
  EXPECT_EQ(TRTTI::GetPropertyValue(lLeaf.get(), QStringLiteral("BaseA")), QVariant(7));
  for (const QString& lMissing : {QStringLiteral("NoSuchProperty"), QStringLiteral("objectName"), QString()}) {
    const QVariant lValue = TRTTI::GetPropertyValue(lLeaf.get(), lMissing);
    EXPECT_FALSE(lValue.isValid()) << lMissing.toStdString();
    EXPECT_EQ(TRTTI::GetStringFromValue(lValue), QString());
  }

  const TQivFileTime lTime = TQivFileTime::FromUnixTime(1700000000, 0);
  // An alias of an integer type: Qt knows the property only as "uint", so the caller names
  // the type.
  const QMetaObject* lClass = lLeaf->metaObject();
  const QMetaProperty lAttributes = lClass->property(lClass->indexOfProperty("LeafAttributes"));
  struct TCase
  {
    QVariant Value;
    QByteArray DeclaredType;
    QString Text;
  };
  const TCase lCases[] = {
      {QVariant(true), {}, QStringLiteral("True")},
      {QVariant(false), {}, QStringLiteral("False")},
      {QVariant(-12), {}, QStringLiteral("-12")},
      {QVariant(QStringLiteral("abc")), {}, QStringLiteral("abc")},
      {QVariant::fromValue(lTime), {}, lTime.ToString(true)},
      {QVariant::fromValue(TRttiTestRecord{5}), {}, QStringLiteral("TRttiTestRecord")},
      {lAttributes.read(lLeaf.get()), QByteArrayLiteral("TAttributes"), QStringLiteral("RH")},
      {lAttributes.read(lLeaf.get()), {}, QStringLiteral("3")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TRTTI::GetStringFromValue(lCase.Value, lCase.DeclaredType), lCase.Text) << lCase.Text.toStdString();
  EXPECT_FALSE(lTime.ToString(true).isEmpty());
  EXPECT_THROW(TRTTI::GetStringFromValue(QVariant(QStringLiteral("x")), "TAttributes"), EInvalidCast);
}

TEST(Rtti, PropertyIsBooleanOnlyForBooleans)
{
  const QMetaObject* lClass = &TRttiTestLeaf::staticMetaObject;
  struct TCase
  {
    const char* Property;
    bool Boolean;
  };
  const TCase lCases[] = {{"MiddleA", true}, {"BaseA", false}, {"LeafColour", false}, {"LeafPath", false}};
  for (const TCase& lCase : lCases) {
    const QMetaProperty lProperty = lClass->property(lClass->indexOfProperty(lCase.Property));
    EXPECT_EQ(TRTTI::PropertyIsBoolean(lProperty), lCase.Boolean) << lCase.Property;
    EXPECT_EQ(TRTTI::PropertyIsBoolean(lProperty.metaType()), lCase.Boolean) << lCase.Property;
  }
  EXPECT_FALSE(TRTTI::PropertyIsBoolean(QMetaProperty()));
  EXPECT_FALSE(TRTTI::PropertyIsBoolean(QMetaType()));
}

// ---- Collections -------------------------------------------------------------------------

TEST(Classes, CollectionOwnsOrderedItems)
{
  auto lCollection = Make<TCollection>(&TRttiTestItem::staticMetaObject);
  TCollectionItem* lFirst = lCollection->Add();
  TCollectionItem* lSecond = lCollection->Add();
  TCollectionItem* lThird = lCollection->Add(&TRttiTestItem::staticMetaObject);
  ASSERT_EQ(lCollection->Count(), 3);
  EXPECT_STREQ(lFirst->metaObject()->className(), "TRttiTestItem");
  EXPECT_EQ(lCollection->Items(1), lSecond);
  EXPECT_EQ(lThird->Index(), 2);
  EXPECT_EQ(lThird->Collection(), lCollection.get());

  Ref<TCollectionItem> lKept(lFirst);
  lCollection->Delete(0);
  EXPECT_EQ(lCollection->Count(), 2);
  EXPECT_EQ(lKept->Collection(), nullptr);
  EXPECT_EQ(lKept->Index(), -1);
  EXPECT_EQ(lThird->Index(), 1);
  EXPECT_THROW(lCollection->Delete(2), EListError);
  EXPECT_THROW(lCollection->Items(-1), EListError);

  Ref<TCollectionItem> lKeptSecond(lSecond);
  lCollection->Clear();
  EXPECT_EQ(lCollection->Count(), 0);
  EXPECT_EQ(lKeptSecond->Collection(), nullptr);
}

TEST(Classes, CollectionRefusesForeignItemClasses)
{
  auto lCollection = Make<TCollection>(&TRttiTestItem::staticMetaObject);
  // The base item class is not derived from the collection's item class.
  EXPECT_THROW(lCollection->Add(&TCollectionItem::staticMetaObject), EInvalidArgumentValue);
  EXPECT_THROW(lCollection->Add(&TComponent::staticMetaObject), EInvalidArgumentValue);
  EXPECT_EQ(lCollection->Count(), 0);
  EXPECT_THROW(Make<TCollection>(&TComponent::staticMetaObject), EInvalidArgumentValue);

  auto lPlain = Make<TCollection>();
  EXPECT_EQ(lPlain->ItemClass(), &TCollectionItem::staticMetaObject);
  EXPECT_STREQ(lPlain->Add(&TRttiTestItem::staticMetaObject)->metaObject()->className(), "TRttiTestItem");
}

TEST(Classes, CollectionTellsItsChangesOnceOutsideAnUpdate)
{
  auto lCollection = Make<TRttiRecordingCollection>();
  auto* lFirst = static_cast<TRttiChangingItem*>(lCollection->Add());
  lCollection->Add();
  lFirst->Touch(false);
  lFirst->Touch(true);
  EXPECT_EQ(lCollection->Told.join(QLatin1Char(',')), QStringLiteral("+0,*,+1,*,u0,*"));

  // inside nested brackets nothing but additions and removals is told, then one change
  lCollection->Told.clear();
  lCollection->BeginUpdate();
  lCollection->BeginUpdate();
  lCollection->Add();
  lFirst->Touch(false);
  lCollection->EndUpdate();
  EXPECT_EQ(lCollection->UpdateCount(), 1);
  lCollection->Delete(1);
  lCollection->EndUpdate();
  EXPECT_EQ(lCollection->Told.join(QLatin1Char(',')), QStringLiteral("+2,x1,*"));
  // an unbalanced EndUpdate changes nothing
  lCollection->EndUpdate();
  EXPECT_EQ(lCollection->UpdateCount(), 0);

  // clearing tells each item, last first, while it is still in the list; then one change
  lCollection->Told.clear();
  lCollection->Clear();
  EXPECT_EQ(lCollection->Told.join(QLatin1Char(',')), QStringLiteral("-1,-0,*"));
  lCollection->Clear();
  EXPECT_EQ(lCollection->Told.size(), 3);
  // an item out of its collection tells nobody
  Ref<TCollectionItem> lKept(lCollection->Add());
  lCollection->Delete(0);
  lCollection->Told.clear();
  static_cast<TRttiChangingItem*>(lKept.get())->Touch(true);
  EXPECT_TRUE(lCollection->Told.isEmpty());
}

TEST(Classes, ComponentProperties)
{
  Ref<TPublishedObject> lObject = TRTTI::CreateInstance(QStringLiteral("Qiv.Classes.TComponent"));
  auto* lComponent = qobject_cast<TComponent*>(lObject.get());
  ASSERT_NE(lComponent, nullptr);
  lComponent->SetName(QStringLiteral("Main"));
  lComponent->SetTag(-5);
  EXPECT_EQ(TRTTI::GetPropertyValue(lComponent, QStringLiteral("Name")), QVariant(QStringLiteral("Main")));
  EXPECT_EQ(TRTTI::GetPropertyValue(lComponent, QStringLiteral("Tag")).toLongLong(), -5);
}

#include "TestRtti.moc"
