// Objects to and from XML nodes by their published properties: kinds, stored flags, prefixes,
// string lists and collections.
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLUtils.h"

#include <QDomElement>
#include <QStringList>

#include <gtest/gtest.h>

enum TXmlTestMode : int { xmOff, xmQuick, xmFull };
enum TXmlTestDay : int { xdMon, xdTue, xdWed, xdThu, xdFri };
using TXmlTestDays = TEnumSet<TXmlTestDay, 5>;
QIV_REGISTER_SET_TYPE(TXmlTestDays);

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

class TXmlTestItems : public TCollection
{
  Q_OBJECT

public:
  Q_INVOKABLE TXmlTestItems()
    : TCollection(&TXmlTestItem::staticMetaObject)
  {
  }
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

public:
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
  void SetFixedValue(int pValue) { fFixed = pValue; }
  QChar Letter() const { return fLetter; }
  void SetLetter(QChar pValue) { fLetter = pValue; }
  QString Conditional() const { return fConditional; }
  void SetConditional(const QString& pValue) { fConditional = pValue; }

  // "Conditional" is stored only while it is not empty.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override
  {
    if (qstrcmp(pProperty.name(), "Conditional") == 0)
      return !fConditional.isEmpty();
    return TPublishedObject::IsPropertyStored(pProperty);
  }

private:
  int fCount = 0;
  bool fEnabled = false;
  double fRatio = 0;
  QString fTitle;
  qint64 fBig = 0;
  quint64 fHuge = 0;
  TXmlTestMode fMode = xmOff;
  TXmlTestDays fDays;
  QStringList fLines;
  Ref<TXmlTestItems> fItems;
  Ref<TXmlTestChild> fChild;
  QString fHidden;
  int fFixed = 0;
  QChar fLetter;
  QString fConditional;
};

QIV_REGISTER_CLASS(TXmlTestItem, "Qiv.Tests.XmlObjects");
QIV_REGISTER_CLASS(TXmlTestSpecialItem, "Qiv.Tests.XmlObjects");

namespace {

using X = TQIVXMLDomElement;

class XmlObjects : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fDocument = X::GetXMLDocumentByXMLString(QStringLiteral("<Root/>"));
    fRoot = fDocument.documentElement();
  }

  // Settings with every kind filled in.
  static Ref<TXmlTestSettings> FilledSettings()
  {
    auto lSettings = Make<TXmlTestSettings>();
    lSettings->SetCount(-17);
    lSettings->SetEnabled(true);
    lSettings->SetRatio(1.5);
    lSettings->SetTitle(QStringLiteral("Disk <report> & more"));
    lSettings->SetBig(-(int64_t(1) << 40));
    lSettings->SetHuge(uint64_t(1) << 50);
    lSettings->SetMode(xmFull);
    lSettings->SetDays(TXmlTestDays{xdTue, xdFri});
    lSettings->SetLines({QStringLiteral("first"), QString(), QStringLiteral("third")});
    lSettings->SetHidden(QStringLiteral("not written"));
    lSettings->SetFixedValue(99);
    lSettings->SetLetter(QLatin1Char('Q'));
    lSettings->Child()->SetNote(QStringLiteral("child note"));
    auto* lFirst = static_cast<TXmlTestItem*>(lSettings->Items()->Add());
    lFirst->SetCaption(QStringLiteral("one"));
    lFirst->SetWeight(1);
    auto* lSecond = static_cast<TXmlTestSpecialItem*>(lSettings->Items()->Add(&TXmlTestSpecialItem::staticMetaObject));
    lSecond->SetCaption(QStringLiteral("two"));
    lSecond->SetWeight(2);
    lSecond->SetExtra(0.25);
    return lSettings;
  }

  QString ChildText(const QString& pPath) const
  {
    QDomNode lNode = fRoot;
    for (const QString& lName : pPath.split(QLatin1Char('/')))
      lNode = lNode.firstChildElement(lName);
    return lNode.isNull() ? QStringLiteral("<missing>") : lNode.toElement().text();
  }

  QDomDocument fDocument;
  QDomNode fRoot;
};

TEST_F(XmlObjects, RoundTripOfEveryWrittenKind)
{
  Ref<TXmlTestSettings> lWritten = FilledSettings();
  X::WriteObject(lWritten.get(), fRoot, fDocument, QStringLiteral("Settings"));

  // Reparse the text, so that nothing but the XML carries the values.
  QDomDocument lDocument = X::GetXMLDocumentByXMLString(fDocument.toString());
  auto lRead = Make<TXmlTestSettings>();
  X::ReadObject(lRead.get(), lDocument.documentElement(), lDocument, QStringLiteral("Settings"), true);

  EXPECT_EQ(lRead->Count(), lWritten->Count());
  EXPECT_EQ(lRead->Enabled(), lWritten->Enabled());
  EXPECT_EQ(lRead->Ratio(), lWritten->Ratio());
  EXPECT_EQ(lRead->Title(), lWritten->Title());
  EXPECT_EQ(lRead->Big(), lWritten->Big());
  EXPECT_EQ(lRead->Huge(), lWritten->Huge());
  EXPECT_EQ(lRead->Mode(), lWritten->Mode());
  EXPECT_EQ(lRead->Days(), lWritten->Days());
  EXPECT_EQ(lRead->Lines(), lWritten->Lines());
  EXPECT_EQ(lRead->Child()->Note(), lWritten->Child()->Note());
  ASSERT_EQ(lRead->Items()->Count(), 2);
  auto* lFirst = qobject_cast<TXmlTestItem*>(lRead->Items()->Items(0));
  auto* lSecond = qobject_cast<TXmlTestSpecialItem*>(lRead->Items()->Items(1));
  ASSERT_NE(lFirst, nullptr);
  ASSERT_NE(lSecond, nullptr);
  EXPECT_STREQ(lFirst->metaObject()->className(), "TXmlTestItem");
  EXPECT_EQ(lFirst->Caption(), QStringLiteral("one"));
  EXPECT_EQ(lSecond->Weight(), 2);
  EXPECT_EQ(lSecond->Extra(), 0.25);
  // Not stored, read-only or of a kind that is not written: left alone.
  EXPECT_TRUE(lRead->Hidden().isEmpty());
  EXPECT_EQ(lRead->Fixed(), 0);
  EXPECT_TRUE(lRead->Letter().isNull());
}

TEST_F(XmlObjects, WrittenLayout)
{
  Ref<TXmlTestSettings> lSettings = FilledSettings();
  X::WriteObject(lSettings.get(), fRoot, fDocument, QStringLiteral("Outer\\Settings"));

  const QDomElement lNode = fRoot.firstChildElement(QStringLiteral("Outer")).firstChildElement(QStringLiteral("Settings"));
  ASSERT_FALSE(lNode.isNull());
  EXPECT_EQ(lNode.attribute(QStringLiteral("Type")), QStringLiteral("TXmlTestSettings"));
  struct TCase
  {
    QString Path;
    QString Text;
  };
  const TCase lCases[] = {
    {QStringLiteral("Outer/Settings/Count"), QStringLiteral("-17")},
    {QStringLiteral("Outer/Settings/Enabled"), QStringLiteral("True")},
    {QStringLiteral("Outer/Settings/Ratio"), QStringLiteral("1.5")},
    {QStringLiteral("Outer/Settings/Big"), QStringLiteral("-1099511627776")},
    {QStringLiteral("Outer/Settings/Huge"), QStringLiteral("1125899906842624")},
    {QStringLiteral("Outer/Settings/Mode"), QStringLiteral("2")},
    {QStringLiteral("Outer/Settings/Days"), QStringLiteral("18")},
    {QStringLiteral("Outer/Settings/Lines/String2"), QStringLiteral("third")},
    {QStringLiteral("Outer/Settings/Child/Note"), QStringLiteral("child note")},
    {QStringLiteral("Outer/Settings/Items/CollectionItem1/Caption"), QStringLiteral("two")},
    {QStringLiteral("Outer/Settings/Hidden"), QStringLiteral("<missing>")},
    {QStringLiteral("Outer/Settings/Letter"), QStringLiteral("<missing>")},
    {QStringLiteral("Outer/Settings/Conditional"), QStringLiteral("<missing>")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(ChildText(lCase.Path), lCase.Text) << lCase.Path.toStdString();
  EXPECT_EQ(lNode.firstChildElement(QStringLiteral("Lines")).attribute(QStringLiteral("Type")),
            QStringLiteral("TStringList"));
  EXPECT_EQ(lNode.firstChildElement(QStringLiteral("Items"))
              .firstChildElement(QStringLiteral("CollectionItem1"))
              .attribute(QStringLiteral("Type")),
            QStringLiteral("TXmlTestSpecialItem"));

  // The class's own stored rule decides.
  lSettings->SetConditional(QStringLiteral("now stored"));
  X::WriteObject(lSettings.get(), fRoot, fDocument, QStringLiteral("Outer\\Settings"));
  EXPECT_EQ(ChildText(QStringLiteral("Outer/Settings/Conditional")), QStringLiteral("now stored"));
}

TEST_F(XmlObjects, CollectionsAreClearedOnlyWhenAskedAndOnlyAtTheTop)
{
  Ref<TXmlTestSettings> lWritten = FilledSettings();
  X::WriteObject(lWritten.get(), fRoot, fDocument);

  struct TCase
  {
    bool Clear;
    int32_t ExpectedCount;
  };
  // The collection inside the settings object is never cleared: two read items update the
  // first two of three existing ones.
  for (const TCase& lCase : {TCase{false, 3}, TCase{true, 3}}) {
    auto lRead = Make<TXmlTestSettings>();
    for (int i = 0; i < 3; ++i)
      static_cast<TXmlTestItem*>(lRead->Items()->Add())->SetCaption(QStringLiteral("old"));
    X::ReadObject(lRead.get(), fRoot, fDocument, QString(), lCase.Clear);
    ASSERT_EQ(lRead->Items()->Count(), lCase.ExpectedCount);
    EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(0))->Caption(), QStringLiteral("one"));
    // An existing item keeps its class; its values are read.
    EXPECT_STREQ(lRead->Items()->Items(1)->metaObject()->className(), "TXmlTestItem");
    EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(1))->Caption(), QStringLiteral("two"));
    EXPECT_EQ(static_cast<TXmlTestItem*>(lRead->Items()->Items(2))->Caption(), QStringLiteral("old"));
  }

  // A collection that is itself the object read is cleared when asked.
  QDomNode lItemsNode = fRoot.firstChildElement(QStringLiteral("Items"));
  for (const TCase& lCase : {TCase{false, 4}, TCase{true, 2}}) {
    auto lItems = Make<TXmlTestItems>();
    for (int i = 0; i < 4; ++i)
      lItems->Add();
    X::ReadObject(lItems.get(), lItemsNode, fDocument, QString(), lCase.Clear);
    EXPECT_EQ(lItems->Count(), lCase.ExpectedCount);
  }
}

TEST_F(XmlObjects, StoredItemClassMustBeKnownAndFitTheCollection)
{
  struct TCase
  {
    QString Type; // empty: no Type attribute
    const char* ExpectedClass; // nullptr: no item is made
  };
  const TCase lCases[] = {
    {QString(), "TXmlTestItem"},
    {QStringLiteral("TXmlTestSpecialItem"), "TXmlTestSpecialItem"},
    {QStringLiteral("TXmlTestItems"), nullptr},       // registered nowhere
    {QStringLiteral("TComponent"), nullptr},          // registered, but no item class
    {QStringLiteral("TCollectionItem"), nullptr},     // an ancestor of the item class
    {QStringLiteral("txmltestspecialitem"), nullptr}, // names are exact
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Type.toStdString());
    QString lXml = QStringLiteral("<Items><CollectionItem0");
    if (!lCase.Type.isEmpty())
      lXml += QStringLiteral(" Type=\"") + lCase.Type + QLatin1Char('"');
    lXml += QStringLiteral("><Caption>c</Caption></CollectionItem0><CollectionItem1 Type=\"TXmlTestItem\">"
                           "<Caption>last</Caption></CollectionItem1></Items>");
    QDomDocument lDocument = X::GetXMLDocumentByXMLString(lXml);
    auto lItems = Make<TXmlTestItems>();
    X::ReadObject(lItems.get(), lDocument.documentElement(), lDocument);
    const int32_t lExpected = lCase.ExpectedClass ? 2 : 1;
    ASSERT_EQ(lItems->Count(), lExpected);
    if (lCase.ExpectedClass) {
      EXPECT_STREQ(lItems->Items(0)->metaObject()->className(), lCase.ExpectedClass);
    }
    EXPECT_EQ(static_cast<TXmlTestItem*>(lItems->Items(lExpected - 1))->Caption(), QStringLiteral("last"));
  }
}

TEST_F(XmlObjects, ItemsOfTheUnregisteredItemClassAreReadBack)
{
  ASSERT_EQ(TRTTI::FindClass(QStringLiteral("TXmlTestPlainItem")), nullptr);
  auto lWritten = Make<TCollection>(&TXmlTestPlainItem::staticMetaObject);
  for (int i = 0; i < 3; ++i)
    static_cast<TXmlTestPlainItem*>(lWritten->Add())->SetNumber(10 + i);
  X::WriteObject(lWritten.get(), fRoot, fDocument);

  auto lRead = Make<TCollection>(&TXmlTestPlainItem::staticMetaObject);
  X::ReadObject(lRead.get(), fRoot, fDocument);
  ASSERT_EQ(lRead->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<TXmlTestPlainItem*>(lRead->Items(i))->Number(), 10 + i);
}

TEST_F(XmlObjects, StringLists)
{
  const QStringList lLines = {QStringLiteral("a"), QStringLiteral("b;c")};
  X::WriteObject(lLines, fRoot, fDocument, QStringLiteral("List"));
  QStringList lRead{QStringLiteral("stale")};
  EXPECT_TRUE(X::ReadObject(lRead, fRoot, fDocument, QStringLiteral("List")));
  EXPECT_EQ(lRead, lLines);

  // A list stored under its old node name.
  QDomDocument lDocument = X::GetXMLDocumentByXMLString(
    QStringLiteral("<Root><TTntStringList><String0>x</String0><String1>y</String1></TTntStringList></Root>"));
  QStringList lOld;
  EXPECT_TRUE(X::ReadObject(lOld, lDocument.documentElement(), lDocument, QStringLiteral("Lines")));
  EXPECT_EQ(lOld, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
  EXPECT_FALSE(X::ReadObject(lOld, fRoot, fDocument, QStringLiteral("Missing")));
}

TEST_F(XmlObjects, MissingNodesChangeNothingAndBadTextRaises)
{
  auto lSettings = Make<TXmlTestSettings>();
  lSettings->SetCount(5);
  X::ReadObject(lSettings.get(), fRoot, fDocument, QStringLiteral("NotThere\\Deeper"));
  EXPECT_EQ(lSettings->Count(), 5);
  EXPECT_TRUE(fRoot.firstChild().isNull()); // reading creates nothing
  X::ReadObject(nullptr, fRoot, fDocument);
  X::WriteObject(static_cast<QObject*>(nullptr), fRoot, fDocument, QStringLiteral("Nothing"));
  EXPECT_TRUE(fRoot.firstChild().isNull());

  QDomDocument lDocument = X::GetXMLDocumentByXMLString(QStringLiteral("<Root><Count>12a</Count></Root>"));
  EXPECT_THROW(X::ReadObject(lSettings.get(), lDocument.documentElement(), lDocument), EConvertError);
}

} // namespace

#include "TestXmlObjects.moc"
