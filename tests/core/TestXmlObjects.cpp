// Objects to and from XML by their published properties, through the settings store and its
// walkers (the one way objects are persisted): kinds, stored flags, prefixes, string lists
// and collections.
#include "core/base/Qiv.Exceptions.h"
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.h"

#include <QDomElement>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

// Fills a settings object that publishes many kinds of property, writes it to XML, reads it back
// and compares. Two routes are taken: text made and parsed by the helpers behind X, and the
// walkers WriteObjectOptions and ReadObjectOptions on an in-memory store. FilledSettings supplies
// the values, and ElementAt and TextAt look into the written document. Item classes registered by
// name can be made again from a Type attribute, while an unregistered one leans on the item class
// of its collection. Sample objects start from defaults that differ from most written values, so a
// property that is not read shows up as a mismatch.
enum TXmlTestMode : int { xmOff, xmQuick, xmFull };
// The numeric values are bit positions in the set: xdTue is 1 and xdFri is 4, so a set of these
// two is written as 2 + 16 = 18.
enum TXmlTestDay : int { xdMon, xdTue, xdWed, xdThu, xdFri };
using TXmlTestDays = TEnumSet<TXmlTestDay, 5>;
QIV_REGISTER_SET_TYPE(TXmlTestDays);

// The item class of TXmlTestItems. It is registered by name further down, so a Type attribute
// naming it can be resolved.
class TXmlTestItem : public TCollectionItem
{
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Weight READ Weight WRITE SetWeight)

public:
  Q_INVOKABLE TXmlTestItem() = default;
  QString Caption() const { return fCaption; }
  void SetCaption(const QString& pValue) { fCaption = pValue; }
  int Weight() const { return fWeight; }
  void SetWeight(int pValue) { fWeight = pValue; }

private:
  QString fCaption;
  int fWeight = 0;
};

// Adds one property to the item class, so a test can tell whether a read item was made as this
// class or as the plain one: Extra has no place in TXmlTestItem.
class TXmlTestSpecialItem : public TXmlTestItem
{
  Q_OBJECT
  Q_PROPERTY(double Extra READ Extra WRITE SetExtra)

public:
  Q_INVOKABLE TXmlTestSpecialItem() = default;
  double Extra() const { return fExtra; }
  void SetExtra(double pValue) { fExtra = pValue; }

private:
  double fExtra = 0;
};

// Makes new items of the class a file names (when it is registered and fits).
class TXmlTestItems : public TCollection
{
  Q_OBJECT

public:
  // The meta-object given here is the item class: Add() without an argument makes a TXmlTestItem,
  // and items whose stored class cannot be used fall back to it.
  Q_INVOKABLE TXmlTestItems()
      : TCollection(&TXmlTestItem::staticMetaObject)
  {
  }
  // Declaring this overload hides the other Add overloads of the base class, so the using
  // declaration below is needed for calls of Add() without an argument.
  Q_INVOKABLE TCollectionItem* Add(const QMetaObject* pItemClass) override { return TCollection::Add(pItemClass); }
  using TCollection::Add;
};

// An item class nobody registered: its items are still read back into a collection of it.
class TXmlTestPlainItem : public TCollectionItem
{
  Q_OBJECT
  Q_PROPERTY(int Number READ Number WRITE SetNumber)

public:
  Q_INVOKABLE TXmlTestPlainItem() = default;
  int Number() const { return fNumber; }
  void SetNumber(int pValue) { fNumber = pValue; }

private:
  int fNumber = 0;
};

// A value type with properties but without object identity. It is written as a nested element with
// one child per member, such as Bounds/Width.
struct TXmlTestBounds
{
  // Q_GADGET gives the struct a meta-object without deriving from QObject. The macro leaves the
  // access at private, so the public label below is required for the members and for brace
  // initialization.
  Q_GADGET
  Q_PROPERTY(int Width MEMBER Width)
  Q_PROPERTY(QString Caption MEMBER Caption)

public:
  int Width = 0;
  QString Caption;
  // Lets the round-trip test compare two bounds with EXPECT_EQ, member by member.
  bool operator==(const TXmlTestBounds&) const = default;
};
// Makes the struct known to QVariant, which carries property values of custom types.
Q_DECLARE_METATYPE(TXmlTestBounds)

class TXmlTestChild : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(QString Note READ Note WRITE SetNote)

public:
  Q_INVOKABLE TXmlTestChild() = default;
  QString Note() const { return fNote; }
  void SetNote(const QString& pValue) { fNote = pValue; }

private:
  QString fNote;
};

// Publishes one property for each kind under test. Items and Fixed have no WRITE function, so
// reading can fill the existing collection but cannot replace it, and cannot change Fixed. Hidden
// is declared as not stored, and Conditional is decided by IsPropertyStored.
class TXmlTestSettings : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Count READ Count WRITE SetCount)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)
  Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
  Q_PROPERTY(quint64 Huge READ Huge WRITE SetHuge)
  Q_PROPERTY(TXmlTestMode Mode READ Mode WRITE SetMode)
  Q_PROPERTY(TXmlTestDays Days READ Days WRITE SetDays)
  Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
  Q_PROPERTY(TXmlTestItems* Items READ Items)
  Q_PROPERTY(TXmlTestChild* Child READ Child WRITE SetChild)
  Q_PROPERTY(QString Hidden READ Hidden WRITE SetHidden STORED false)
  Q_PROPERTY(int Fixed READ Fixed)
  Q_PROPERTY(QChar Letter READ Letter WRITE SetLetter)
  Q_PROPERTY(QString Conditional READ Conditional WRITE SetConditional)
  Q_PROPERTY(QUuid Id READ Id WRITE SetId)
  Q_PROPERTY(TXmlTestBounds Bounds READ Bounds WRITE SetBounds)
  Q_PROPERTY(QList<int> Numbers READ Numbers WRITE SetNumbers)

public:
  // Both nested objects exist from the start. Items must, because it has no setter through which a
  // reader could supply a collection.
  Q_INVOKABLE TXmlTestSettings()
      : fItems(Make<TXmlTestItems>())
      , fChild(Make<TXmlTestChild>())
  {
  }
  int Count() const { return fCount; }
  void SetCount(int pValue) { fCount = pValue; }
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool pValue) { fEnabled = pValue; }
  double Ratio() const { return fRatio; }
  void SetRatio(double pValue) { fRatio = pValue; }
  QString Title() const { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }
  qint64 Big() const { return fBig; }
  void SetBig(qint64 pValue) { fBig = pValue; }
  quint64 Huge() const { return fHuge; }
  void SetHuge(quint64 pValue) { fHuge = pValue; }
  TXmlTestMode Mode() const { return fMode; }
  void SetMode(TXmlTestMode pValue) { fMode = pValue; }
  TXmlTestDays Days() const { return fDays; }
  void SetDays(TXmlTestDays pValue) { fDays = pValue; }
  QStringList Lines() const { return fLines; }
  void SetLines(const QStringList& pValue) { fLines = pValue; }
  TXmlTestItems* Items() const { return fItems.get(); }
  TXmlTestChild* Child() const { return fChild.get(); }
  void SetChild(TXmlTestChild* pValue) { fChild = pValue; }
  QString Hidden() const { return fHidden; }
  void SetHidden(const QString& pValue) { fHidden = pValue; }
  int Fixed() const { return fFixed; }
  // Not named as a WRITE function of the property, so Fixed stays read-only for the meta-object
  // while a test can still give it a value to be written.
  void SetFixedValue(int pValue) { fFixed = pValue; }
  QChar Letter() const { return fLetter; }
  void SetLetter(QChar pValue) { fLetter = pValue; }
  QString Conditional() const { return fConditional; }
  void SetConditional(const QString& pValue) { fConditional = pValue; }
  QUuid Id() const { return fId; }
  void SetId(const QUuid& pValue) { fId = pValue; }
  TXmlTestBounds Bounds() const { return fBounds; }
  void SetBounds(const TXmlTestBounds& pValue) { fBounds = pValue; }
  QList<int> Numbers() const { return fNumbers; }
  void SetNumbers(const QList<int>& pValue) { fNumbers = pValue; }

  // "Conditional" is stored only while it is not empty.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override
  {
    // qstrcmp returns 0 for equal names. An empty Conditional therefore gets no element at all,
    // rather than an empty one.
    if (qstrcmp(pProperty.name(), "Conditional") == 0)
      return !fConditional.isEmpty();
    // The other properties keep the inherited rule, which is what leaves Hidden out of the text.
    return TPublishedObject::IsPropertyStored(pProperty);
  }

private:
  int fCount = 0;
  bool fEnabled = false;
  double fRatio = 0;
  QString fTitle;
  qint64 fBig = 0;
  quint64 fHuge = 0;
  // Starts at 0, while FilledSettings uses xmFull (2), so a mode that was not read is noticed.
  TXmlTestMode fMode = xmOff;
  TXmlTestDays fDays;
  QStringList fLines;
  // The settings object holds a reference to its collection and child. The getters hand out plain
  // pointers, which are good while the settings object lives and, for the child, until SetChild
  // replaces it.
  Ref<TXmlTestItems> fItems;
  Ref<TXmlTestChild> fChild;
  QString fHidden;
  int fFixed = 0;
  QChar fLetter;
  QString fConditional;
  QUuid fId;
  TXmlTestBounds fBounds;
  QList<int> fNumbers;
};

QIV_REGISTER_CLASS(TXmlTestItem, "Qiv.Tests.XmlObjects");
QIV_REGISTER_CLASS(TXmlTestSpecialItem, "Qiv.Tests.XmlObjects");

namespace {

using X = TQIVXMLDomElement;

// Given in lower case on purpose: the written form is expected in upper case with braces, so the
// layout test sees the conversion.
const QUuid cTestId = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));

// An in-memory settings store whose document element is "Root"; conversion errors are
// collected in pReported (by value name) when it is given.
Ref<TXMLOptionsReaderWriter> RootStore(const QString& pXML = {}, QStringList* pReported = nullptr)
{
  // The arguments after the root name are: no exclusive use, no raising on file errors, no
  // backups, and indented text.
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  if (!pXML.isEmpty())
    lStore->Assign(pXML);
  // The handler must be set after Assign, because Assign puts the default handler back. The lambda
  // keeps the bare pointer, so the caller's list has to outlive the store.
  if (pReported)
    lStore->SetOnConvertException(
        [pReported](TObject*, const QString& pName, const EConvertError&) { pReported->append(pName); });
  return lStore;
}

// Settings with every kind filled in.
Ref<TXmlTestSettings> FilledSettings()
{
  auto lSettings = Make<TXmlTestSettings>();
  lSettings->SetCount(-17);
  lSettings->SetEnabled(true);
  lSettings->SetRatio(1.5);
  lSettings->SetTitle(QStringLiteral("Disk <report> & more"));
  // -(2^40) is -1099511627776, which does not fit 32 bits: a value cut to int on the way would not
  // compare equal.
  lSettings->SetBig(-(int64_t(1) << 40));
  // 2^50 is 1125899906842624, again beyond 32 bits, this time for the unsigned kind.
  lSettings->SetHuge(uint64_t(1) << 50);
  lSettings->SetMode(xmFull);
  // Bits 1 and 4 are set, which gives the stored number 18.
  lSettings->SetDays(TXmlTestDays{xdTue, xdFri});
  // The empty middle line must keep its place: "third" is expected at index 2, not 1.
  lSettings->SetLines({QStringLiteral("first"), QString(), QStringLiteral("third")});
  // Hidden is given a value so that its absence from the text comes from the stored flag and not
  // from being empty.
  lSettings->SetHidden(QStringLiteral("not written"));
  lSettings->SetFixedValue(99);
  // A character is written as its code, and Q has code 81.
  lSettings->SetLetter(QLatin1Char('Q'));
  lSettings->SetId(cTestId);
  lSettings->SetBounds({640, QStringLiteral("Main")});
  lSettings->SetNumbers({3, 1, 2});
  lSettings->Child()->SetNote(QStringLiteral("child note"));
  // Without a class argument the collection makes its own item class, which is what makes this
  // cast valid.
  auto* lFirst = static_cast<TXmlTestItem*>(lSettings->Items()->Add());
  lFirst->SetCaption(QStringLiteral("one"));
  lFirst->SetWeight(1);
  // The class is passed explicitly, so the collection now holds two different classes and the
  // second needs its Type attribute to be made again.
  auto* lSecond = static_cast<TXmlTestSpecialItem*>(lSettings->Items()->Add(&TXmlTestSpecialItem::staticMetaObject));
  lSecond->SetCaption(QStringLiteral("two"));
  lSecond->SetWeight(2);
  // 0.25, like the 1.5 above, is exact in binary, so the tests can compare with plain equality.
  lSecond->SetExtra(0.25);
  return lSettings;
}

// The element a path of names leads to from pNode ("Items/Item[1]/Caption": the second
// "Item"); a null element when one is missing.
QDomElement ElementAt(const QDomNode& pNode, const QString& pPath)
{
  // A node that is no element gives a null element here, and the walk then ends with a null
  // element too.
  QDomElement lElement = pNode.toElement();
  for (const QString& lStep : pPath.split(QLatin1Char('/'))) {
    // For "Item[1]" the bracket is at 4, the name is "Item", and the text after the bracket, "1]",
    // loses its last character and gives index 1. A step without a bracket means index 0.
    const qsizetype lBracket = lStep.indexOf(QLatin1Char('['));
    const QString lName = lBracket < 0 ? lStep : lStep.left(lBracket);
    int lIndex = lBracket < 0 ? 0 : lStep.mid(lBracket + 1).chopped(1).toInt();
    // Asking a null element for a child gives a null element again, so a missing step needs no
    // check of its own and carries through to the result.
    lElement = lElement.firstChildElement(lName);
    // Counts only siblings with the same name. It stops early when they run out, leaving the null
    // element that marks a missing path.
    while (lIndex-- > 0 && !lElement.isNull())
      lElement = lElement.nextSiblingElement(lName);
  }
  return lElement;
}

// Gives a marker for a missing element, because an element that exists but is empty has the text
// "" and the layout test must tell the two apart.
QString TextAt(const QDomNode& pNode, const QString& pPath)
{
  const QDomElement lElement = ElementAt(pNode, pPath);
  return lElement.isNull() ? QStringLiteral("<missing>") : lElement.text();
}

// Writes the filled object to text, reads the text into a fresh object and compares property by
// property, then checks that the properties that must not be read kept their defaults.
TEST(XmlObjects, RoundTripOfEveryWrittenKind)
{
  Ref<TXmlTestSettings> lWritten = FilledSettings();
  // Only the text carries the values.
  const QString lText = X::GetXMLStringByObject(lWritten.get(), QStringLiteral("Settings"), true, false);
  // A new object holds only defaults, so equality below can come only from the text.
  auto lRead = Make<TXmlTestSettings>();
  X::GetObjectByXMLString(lRead.get(), lText);

  EXPECT_EQ(lRead->Count(), lWritten->Count());
  EXPECT_EQ(lRead->Enabled(), lWritten->Enabled());
  EXPECT_EQ(lRead->Ratio(), lWritten->Ratio());
  EXPECT_EQ(lRead->Title(), lWritten->Title());
  EXPECT_EQ(lRead->Big(), lWritten->Big());
  EXPECT_EQ(lRead->Huge(), lWritten->Huge());
  EXPECT_EQ(lRead->Mode(), lWritten->Mode());
  EXPECT_EQ(lRead->Days(), lWritten->Days());
  EXPECT_EQ(lRead->Lines(), lWritten->Lines());
  EXPECT_EQ(lRead->Letter(), lWritten->Letter());
  EXPECT_EQ(lRead->Id(), lWritten->Id());
  EXPECT_EQ(lRead->Bounds(), lWritten->Bounds());
  EXPECT_EQ(lRead->Numbers(), lWritten->Numbers());
  EXPECT_EQ(lRead->Child()->Note(), lWritten->Child()->Note());
  // Asserted, not just expected: the item accesses below need two items.
  ASSERT_EQ(lRead->Items()->Count(), 2);
  // qobject_cast gives null for an item of the wrong class, which the assertions catch before the
  // pointers are used.
  auto* lFirst = qobject_cast<TXmlTestItem*>(lRead->Items()->Items(0));
  auto* lSecond = qobject_cast<TXmlTestSpecialItem*>(lRead->Items()->Items(1));
  ASSERT_NE(lFirst, nullptr);
  ASSERT_NE(lSecond, nullptr);
  // The cast alone would also accept the derived class, so the exact class name is compared.
  EXPECT_STREQ(lFirst->metaObject()->className(), "TXmlTestItem");
  EXPECT_EQ(lFirst->Caption(), QStringLiteral("one"));
  EXPECT_EQ(lSecond->Weight(), 2);
  EXPECT_EQ(lSecond->Extra(), 0.25);
  // Not stored, or read-only: left alone.
  EXPECT_TRUE(lRead->Hidden().isEmpty());
  // The text does hold 99 for Fixed, as the layout test shows, but without a WRITE function the
  // reader leaves the 0 in place.
  EXPECT_EQ(lRead->Fixed(), 0);
}

// Pins the stored form itself, which a round trip cannot do: if writer and reader changed
// together, values would still come back while existing files would no longer match.
TEST(XmlObjects, WrittenLayout)
{
  Ref<TXmlTestSettings> lSettings = FilledSettings();
  // The text is the first child of the document element: the prefix's outer section.
  QDomDocument lDocument = X::GetXMLDocumentByXMLString(
      X::GetXMLStringByObject(lSettings.get(), QStringLiteral("Outer\\Settings"), true, false));
  const QDomElement lOuter = lDocument.documentElement();
  ASSERT_EQ(lOuter.nodeName(), QStringLiteral("Outer"));
  // The backslash in the prefix separates sections, so Settings is a child of Outer and the
  // object's properties lie one level deeper.
  const QDomElement lNode = ElementAt(lOuter, QStringLiteral("Settings"));
  ASSERT_FALSE(lNode.isNull());
  EXPECT_EQ(lNode.attribute(QStringLiteral("Type")), QStringLiteral("TXmlTestSettings"));
  struct TCase
  {
    QString Path;
    QString Text;
  };
  // Each path is looked up below the Settings element. Indexes count from 0, so Items/Item[1] is
  // the second item, and "<missing>" is the marker from TextAt for an element that must not exist.
  const TCase lCases[] = {
      {QStringLiteral("Count"), QStringLiteral("-17")},
      {QStringLiteral("Enabled"), QStringLiteral("True")},
      {QStringLiteral("Ratio"), QStringLiteral("1.5")},
      {QStringLiteral("Big"), QStringLiteral("-1099511627776")},
      {QStringLiteral("Huge"), QStringLiteral("1125899906842624")},
      {QStringLiteral("Mode"), QStringLiteral("2")},
      {QStringLiteral("Days"), QStringLiteral("18")},
      {QStringLiteral("Lines/Item[2]"), QStringLiteral("third")},
      {QStringLiteral("Child/Note"), QStringLiteral("child note")},
      {QStringLiteral("Items/Item[1]/Caption"), QStringLiteral("two")},
      {QStringLiteral("Fixed"), QStringLiteral("99")},
      {QStringLiteral("Letter"), QStringLiteral("81")},
      {QStringLiteral("Id"), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
      {QStringLiteral("Bounds/Width"), QStringLiteral("640")},
      {QStringLiteral("Bounds/Caption"), QStringLiteral("Main")},
      {QStringLiteral("Numbers/Item[0]"), QStringLiteral("3")},
      {QStringLiteral("Numbers/Item[2]"), QStringLiteral("2")},
      {QStringLiteral("Hidden"), QStringLiteral("<missing>")},
      {QStringLiteral("Conditional"), QStringLiteral("<missing>")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TextAt(lNode, lCase.Path), lCase.Text) << lCase.Path.toStdString();
  EXPECT_EQ(ElementAt(lNode, QStringLiteral("Lines")).attribute(QStringLiteral("Type")), QStringLiteral("TStringList"));
  EXPECT_EQ(ElementAt(lNode, QStringLiteral("Items")).attribute(QStringLiteral("Type")),
            QStringLiteral("TXmlTestItems"));
  EXPECT_EQ(ElementAt(lNode, QStringLiteral("Items/Item[1]")).attribute(QStringLiteral("Type")),
            QStringLiteral("TXmlTestSpecialItem"));

  // The class's own stored rule decides.
  lSettings->SetConditional(QStringLiteral("now stored"));
  lDocument = X::GetXMLDocumentByXMLString(
      X::GetXMLStringByObject(lSettings.get(), QStringLiteral("Outer\\Settings"), true, false));
  EXPECT_EQ(TextAt(lDocument.documentElement(), QStringLiteral("Settings/Conditional")), QStringLiteral("now stored"));
}

// Reads the same stored two-item collection into objects that already hold items, once with the
// clearing flag off and once with it on, first as a nested property and then as the object being
// read.
TEST(XmlObjects, CollectionsAreClearedWhenTheStoreAsks)
{
  const auto lStore = RootStore();
  // The empty path writes the properties directly below the document element. The temporary
  // settings object lives until the end of this statement, which covers the whole write.
  WriteObjectOptions(FilledSettings().get(), lStore.get(), QString());

  struct TCase
  {
    bool Clear;
    int32_t ExpectedCount;
  };
  // The collection inside the settings object: without clearing, two read items update the
  // first two of three existing ones; with it, the two read items are all.
  for (const TCase& lCase : {TCase{false, 3}, TCase{true, 2}}) {
    SCOPED_TRACE(lCase.Clear);
    // The store is shared by the cases, so the flag is set in each pass and nothing is left over
    // from the pass before.
    lStore->SetClearCollectionsOnReading(lCase.Clear);
    auto lRead = Make<TXmlTestSettings>();
    for (int i = 0; i < 3; ++i)
      static_cast<TXmlTestItem*>(lRead->Items()->Add())->SetCaption(QStringLiteral("old"));
    EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QString()));
    // Three old items and two stored ones give 3 without clearing, as items 0 and 1 are updated in
    // place, and 2 with clearing.
    ASSERT_EQ(lRead->Items()->Count(), lCase.ExpectedCount);
    EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(0))->Caption(), QStringLiteral("one"));
    // An existing item keeps its class; a new one gets the stored class.
    EXPECT_STREQ(lRead->Items()->Items(1)->metaObject()->className(),
                 lCase.Clear ? "TXmlTestSpecialItem" : "TXmlTestItem");
    // Caption is read in both cases, even where the old item keeps its plain class although the
    // stored Type names the special one.
    EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(1))->Caption(), QStringLiteral("two"));
    // The third item has no stored counterpart, so it must come through with its old caption.
    if (!lCase.Clear) {
      EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(2))->Caption(), QStringLiteral("old"));
    }
  }

  // A collection that is itself the object read, likewise.
  for (const TCase& lCase : {TCase{false, 4}, TCase{true, 2}}) {
    SCOPED_TRACE(lCase.Clear);
    lStore->SetClearCollectionsOnReading(lCase.Clear);
    auto lItems = Make<TXmlTestItems>();
    for (int i = 0; i < 4; ++i)
      lItems->Add();
    // The settings were written at the root, so the collection itself is found in the section
    // "Items".
    EXPECT_TRUE(ReadObjectOptions(lItems.get(), lStore.get(), QStringLiteral("Items")));
    EXPECT_EQ(lItems->Count(), lCase.ExpectedCount);
  }
}

// Feeds hand-written XML with different Type attributes for the first item and checks which class
// the collection makes. Two conditions must both hold: the name is registered, and the class is
// the item class or derived from it.
TEST(XmlObjects, StoredItemClassIsMadeOnlyWhenRegisteredAndFitting)
{
  struct TCase
  {
    QString Type; // empty: no Type attribute
    const char* ExpectedClass;
  };
  // A class that is not registered, or does not fit, gives an item of the item class.
  const TCase lCases[] = {
      {QString(), "TXmlTestItem"},
      {QStringLiteral("TXmlTestSpecialItem"), "TXmlTestSpecialItem"},
      {QStringLiteral("TXmlTestItems"), "TXmlTestItem"},       // registered nowhere
      {QStringLiteral("TComponent"), "TXmlTestItem"},          // registered, but no item class
      {QStringLiteral("TCollectionItem"), "TXmlTestItem"},     // an ancestor of the item class
      {QStringLiteral("txmltestspecialitem"), "TXmlTestItem"}, // names are exact
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Type.toStdString());
    // For TComponent the first item starts as <Item Type="TComponent">. For the empty case the
    // attribute is left out entirely, which is not the same as an empty attribute.
    QString lXml = QStringLiteral("<Items><Item");
    if (!lCase.Type.isEmpty())
      lXml += QStringLiteral(" Type=\"") + lCase.Type + QLatin1Char('"');
    lXml += QStringLiteral("><Caption>c</Caption></Item><Item Type=\"TXmlTestItem\">"
                           "<Caption>last</Caption></Item></Items>");
    auto lItems = Make<TXmlTestItems>();
    X::GetObjectByXMLString(lItems.get(), lXml);
    // The second, ordinary item shows that an unusable class for the first neither drops an item
    // nor stops the reading.
    ASSERT_EQ(lItems->Count(), 2);
    EXPECT_STREQ(lItems->Items(0)->metaObject()->className(), lCase.ExpectedClass);
    EXPECT_EQ(static_cast<TXmlTestItem*>(lItems->Items(0))->Caption(), QStringLiteral("c"));
    EXPECT_EQ(static_cast<TXmlTestItem*>(lItems->Items(1))->Caption(), QStringLiteral("last"));
  }
}

TEST(XmlObjects, ItemsOfTheUnregisteredItemClassAreReadBack)
{
  // The precondition of this test: if the class were registered, the items could be made by name
  // and the fallback to the collection's item class would go unused.
  ASSERT_EQ(TRTTI::FindClass(QStringLiteral("TXmlTestPlainItem")), nullptr);
  // A plain TCollection that knows its item class only through this argument. The reading side
  // below has to be given the same one.
  auto lWritten = Make<TCollection>(&TXmlTestPlainItem::staticMetaObject);
  for (int i = 0; i < 3; ++i)
    static_cast<TXmlTestPlainItem*>(lWritten->Add())->SetNumber(10 + i);
  const QString lText = X::GetXMLStringByObject(lWritten.get(), QStringLiteral("Items"), false, false);

  auto lRead = Make<TCollection>(&TXmlTestPlainItem::staticMetaObject);
  X::GetObjectByXMLString(lRead.get(), lText);
  ASSERT_EQ(lRead->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<TXmlTestPlainItem*>(lRead->Items(i))->Number(), 10 + i);
}

TEST(XmlObjects, StringLists)
{
  // The semicolon shows that a line is stored as an element of its own and is not split or joined
  // at a separator.
  const QStringList lLines = {QStringLiteral("a"), QStringLiteral("b;c")};
  const auto lStore = RootStore();
  WriteRttiValue(lStore.get(), {}, {}, QVariant(lLines), nullptr, QStringLiteral("List"));
  // Starts with an old line, which must be replaced and not added to. The variant's own type also
  // tells the reader which kind to expect.
  QVariant lRead = QVariant(QStringList{QStringLiteral("stale")});
  EXPECT_TRUE(ReadRttiValue(lStore.get(), lRead.metaType(), {}, lRead, nullptr, QStringLiteral("List")));
  EXPECT_EQ(lRead.toStringList(), lLines);

  // A list stored in the older form, one "String" element per line.
  const auto lOld = RootStore(QStringLiteral("<Root><Lines><String0>x</String0><String1>y</String1></Lines></Root>"));
  // Empty, but still a variant of string-list type, so metaType() below names the right kind.
  QVariant lOldLines = QVariant(QStringList());
  EXPECT_TRUE(ReadRttiValue(lOld.get(), lOldLines.metaType(), {}, lOldLines, nullptr, QStringLiteral("Lines")));
  EXPECT_EQ(lOldLines.toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
  // A missing section returns false and leaves the variant as it was, so the two lines read before
  // are still there.
  EXPECT_FALSE(ReadRttiValue(lStore.get(), lOldLines.metaType(), {}, lOldLines, nullptr, QStringLiteral("Missing")));
  EXPECT_EQ(lOldLines.toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(XmlObjects, MissingSectionsChangeNothingAndBadTextIsReported)
{
  const auto lStore = RootStore();
  auto lSettings = Make<TXmlTestSettings>();
  lSettings->SetCount(5);
  // Neither part of this path exists. Reading must not create the sections on its way, which the
  // check for a first child below would reveal.
  EXPECT_FALSE(ReadObjectOptions(lSettings.get(), lStore.get(), QStringLiteral("NotThere\\Deeper")));
  EXPECT_EQ(lSettings->Count(), 5);
  EXPECT_FALSE(ReadObjectOptions(nullptr, lStore.get(), QString()));
  WriteObjectOptions(nullptr, lStore.get(), QStringLiteral("Nothing"));
  EXPECT_FALSE(lStore->MoveToFirstChild()); // reading and writing nothing created nothing

  // A number that does not convert is reported and counts as not found; reading goes on.
  QStringList lReported;
  const auto lBadNumber = RootStore(QStringLiteral("<Root><Count>12a</Count><Title>kept</Title></Root>"), &lReported);
  // Still true, because Title was read. One bad value does not make the whole object count as not
  // found.
  EXPECT_TRUE(ReadObjectOptions(lSettings.get(), lBadNumber.get(), QString()));
  // The object keeps 5 and is not set to 0: a value that failed to convert never reaches the
  // setter.
  EXPECT_EQ(lSettings->Count(), 5);
  EXPECT_EQ(lSettings->Title(), QStringLiteral("kept"));
  EXPECT_EQ(lReported, QStringList{QStringLiteral("Count")});

  // A GUID that does not convert raises, and the store is back where the read began.
  const auto lBadGuid = RootStore(QStringLiteral("<Root><Settings><Id>not a GUID</Id></Settings></Root>"));
  // Unlike a bad number, this leaves ReadObjectOptions as an exception after the cursor has
  // entered Settings, so the way back to Root has to work while the exception passes through.
  EXPECT_THROW(ReadObjectOptions(lSettings.get(), lBadGuid.get(), QStringLiteral("Settings")), EConvertError);
  EXPECT_EQ(lBadGuid->ReadCurrentName(), QStringLiteral("Root"));
}

} // namespace

#include "TestXmlObjects.moc"
