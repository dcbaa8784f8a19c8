// Expressions in the settings store: the element layout, a round trip of every condition
// kind through an XML settings file, a settings property holding a container, and the
// reader's tolerance of unknown, lower-case and empty items.
#include "ExpressionTestSupport.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/time/Qiv.FileTime.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A settings object with an expression property, as the settings classes hold one.
class TExpressionHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(IExpression* PersistedExpression READ PersistedExpression WRITE SetPersistedExpression)

public:
  // Q_INVOKABLE lets the constructor be called through the meta-object. Starting with an empty
  // container means the getter has an object to hand out at once, and the round trip adds its tree
  // straight into it.
  Q_INVOKABLE TExpressionHolder()
      : fPersistedExpression(Make<TContainerExpression>())
  {
  }
  // Hands out a plain pointer while the holder keeps its reference, so callers must not use it
  // after the holder is gone or the setter has replaced the expression.
  IExpression* PersistedExpression() const { return fPersistedExpression.get(); }
  void SetPersistedExpression(IExpression* pValue) { fPersistedExpression = Ref<IExpression>(pValue); }

private:
  Ref<IExpression> fPersistedExpression;
};

// The reader test below names this class as an item type, to show that a class which is no
// expression is skipped as well.
QIV_REGISTER_CLASS(TExpressionHolder, "Tests.Expressions");

namespace {

// Builds one tree with the different condition kinds, a nested group and several flags set. The
// round-trip test picks members by position, 1 for the attributes and 3 for the fixed span, so new
// conditions belong at the end.
Ref<IExpression> SampleTree()
{
  Ref<IExpression> lName = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral("~snapshot"), TStringOperator::NotEquals, Own(vt_Name), false, true, false));
  // The top bit is set, so the value is 2147487744, more than a signed 32-bit integer can hold.
  // Storing it as signed would show up in the round trip.
  Ref<IExpression> lOffline = Make<TAttributeExpression>(TAttributes(0x80001000u), true);
  lOffline->SetActive(false);
  Ref<IExpression> lCreated =
      Make<TTimespanExpression>(TTimespan::Create(0, 30, dvDays, false), Own(vt_CreationDate), false);
  // This span is given by two fixed bounds instead of a count of days. The fractions .25 and .5
  // are exact in binary, so the test values themselves add no rounding.
  Ref<IExpression> lFixedSpan =
      Make<TTimespanExpression>(TTimespan::Create(45000.25, 45010.5), Own(vt_LastChange), true);
  Ref<IExpression> lGroup = Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::NotEquals, true);
  Ref<IExpression> lInactive = Make<TStringExpression>(TStringExpressionParameters::Create(
      QStringLiteral("C:\\Temp\\"), TStringOperator::StartsWith, Own(vt_FullPath), true, false, true));
  lInactive->SetActive(false);
  Ref<IMultiExpression> lOr = TMultiExpression::Combine<TExpressionOr>({lGroup, lInactive});
  return TMultiExpression::Combine<TExpressionAnd>({lName, lOffline, lCreated, lFixedSpan, lOr});
}

QDomElement ParseElement(const QString& pXml)
{
  QDomDocument lDocument;
  // ASSERT cannot be used in a function that returns a value, so a parse failure is recorded here
  // and the caller carries on with whatever root there is. The cast accepts both a bool and a
  // result object from setContent.
  EXPECT_TRUE(static_cast<bool>(lDocument.setContent(pXml))) << pXml.toStdString();
  return lDocument.documentElement();
}

// A missing child gives an empty text, just like an empty one. Where absence itself matters, test
// the element with isNull, as is done for Active below.
QString ChildText(const QDomElement& pElement, const QString& pName)
{
  return pElement.firstChildElement(pName).text();
}

} // namespace

TEST(ExpressionPersistence, ElementLayoutOfAnAnd)
{
  Ref<IExpression> lName = NameCondition(QStringLiteral("part"), TStringOperator::Contains);
  Ref<IExpression> lAttributes = Make<TAttributeExpression>(TAttributes(0x20), false);
  Ref<IMultiExpression> lAnd = lName->AndWith(lAttributes);

  const QDomElement lRoot = ParseElement(lAnd->ToXMLString());
  EXPECT_EQ(lRoot.tagName(), QStringLiteral("TExpressionAnd"));
  EXPECT_EQ(lRoot.attribute(QStringLiteral("Type")), QStringLiteral("TExpressionAnd"));
  // A group writes no Active element of its own, which is why a switched-off group is read back as
  // active further down.
  EXPECT_TRUE(lRoot.firstChildElement(QStringLiteral("Active")).isNull());

  const QDomElement lFirst = lRoot.firstChildElement(QStringLiteral("Item"));
  const QDomElement lSecond = lFirst.nextSiblingElement(QStringLiteral("Item"));
  EXPECT_EQ(lFirst.attribute(QStringLiteral("Type")), QStringLiteral("TStringExpression"));
  EXPECT_EQ(ChildText(lFirst, QStringLiteral("Value")), QStringLiteral("part"));
  // Operators are stored by ordinal, here 2 for Contains. Reordering the enumeration would
  // silently change the meaning of settings already saved.
  EXPECT_EQ(ChildText(lFirst, QStringLiteral("Operator")), QStringLiteral("2"));
  EXPECT_EQ(ChildText(lFirst, QStringLiteral("Negated")), QStringLiteral("False"));
  EXPECT_EQ(ChildText(lFirst, QStringLiteral("Active")), QStringLiteral("True"));
  const QDomElement lColumn =
      lFirst.firstChildElement(QStringLiteral("MetaData")).firstChildElement(QStringLiteral("Column"));
  EXPECT_EQ(ChildText(lColumn, QStringLiteral("fmtid")), QStringLiteral("{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}"));
  EXPECT_EQ(ChildText(lColumn, QStringLiteral("pid")), QStringLiteral("0"));

  // Collects the tag names in document order, because looking children up by name would not notice
  // a changed sequence.
  QStringList lOrder;
  for (QDomElement e = lFirst.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    lOrder.append(e.tagName());
  EXPECT_EQ(lOrder, (QStringList{QStringLiteral("Value"), QStringLiteral("Operator"), QStringLiteral("WholeWordOnly"),
                                 QStringLiteral("CaseSensitive"), QStringLiteral("MetaData"), QStringLiteral("Negated"),
                                 QStringLiteral("Active")}));

  EXPECT_EQ(lSecond.attribute(QStringLiteral("Type")), QStringLiteral("TAttributeExpression"));
  // Attributes are written in decimal: 0x20 becomes 32.
  EXPECT_EQ(ChildText(lSecond, QStringLiteral("Value")), QStringLiteral("32"));
}

TEST(ExpressionPersistence, SettingsPropertyRoundTripThroughAFile)
{
  QTemporaryDir lDir;
  const QString lFile = lDir.filePath(QStringLiteral("GlobalOptions.xml"));
  Ref<IExpression> lTree = SampleTree();
  {
    Ref<TExpressionHolder> lHolder = Make<TExpressionHolder>();
    // The tree is added to the container the holder already owns, so it is stored one level down
    // and comes back as the container's single child.
    Supports<IMultiExpression>(static_cast<IInterface*>(lHolder->PersistedExpression()))->Add(lTree);
    auto lStore = Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("Settings"), false, true, 0, true);
    WritePublishedProperties(lHolder.get(), lStore.get(), QStringLiteral("Options"));
    // Writes the settings out to disk. The block then ends and releases the first store, so what
    // is read below comes from the file and not from a document still in memory.
    lStore->EnsureWriteSettings(false);
  }
  auto lStore = Make<TXMLOptionsReaderWriter>(lFile, QStringLiteral("Settings"), false, true, 0, true);
  Ref<TExpressionHolder> lRead = Make<TExpressionHolder>();
  // The section name "Options" has to be the one used for writing. ASSERT stops here because the
  // lines below would otherwise look at an empty container.
  ASSERT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), QStringLiteral("Options")));

  Ref<IMultiExpression> lContainer = Supports<IMultiExpression>(static_cast<IInterface*>(lRead->PersistedExpression()));
  ASSERT_TRUE(lContainer);
  ASSERT_EQ(lContainer->Count(), 1);
  Ref<IExpression> lBack = lContainer->GetSubExpressions()[0];
  // Compares structure and values; on failure the stored XML is printed, which shows whether
  // writing or reading lost something.
  EXPECT_TRUE(lBack->IsEqualTo(lTree.get())) << lStore->GetXMLString(true, QString()).toStdString();
  EXPECT_EQ(lBack->GetStringRepresentation().toStdString(), lTree->GetStringRepresentation().toStdString());

  // The relative span keeps its definition; the fixed one its bounds.
  const TExpressions lItems = Supports<IMultiExpression>(lBack)->GetSubExpressions();
  // Index 3 is the fixed span from SampleTree. The cast gives null if the class was not restored,
  // so it is checked before use.
  auto lFixed = dynamic_cast<TTimespanExpression*>(lItems[3].get());
  ASSERT_TRUE(lFixed);
  EXPECT_DOUBLE_EQ(lFixed->GetValue().fDateFrom, 45000.25);
  EXPECT_DOUBLE_EQ(lFixed->GetValue().fDateTo, 45010.5);
  auto lOffline = dynamic_cast<TAttributeExpression*>(lItems[1].get());
  ASSERT_TRUE(lOffline);
  EXPECT_EQ(lOffline->GetValue(), 0x80001000u);
  EXPECT_FALSE(lOffline->GetActive());
}

TEST(ExpressionPersistence, ContainerDocumentRoundTripAndForeignDocuments)
{
  Ref<IExpression> lAnd = NameCondition(QStringLiteral("a"), TStringOperator::Contains)
                              ->AndWith(Make<TAttributeExpression>(TAttributes(0x20), false));
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  lContainer->Add(lAnd);

  Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lContainer->ToXMLString());
  ASSERT_EQ(lBack->Count(), 1);
  EXPECT_TRUE(lBack->GetSubExpressions()[0]->IsEqualTo(lAnd.get()));

  // The root here is the And itself, not a container, so the result is an empty container instead
  // of one wrapping the group.
  EXPECT_EQ(TContainerExpression::CreateFromXML(lAnd->ToXMLString())->Count(), 0);

  // A switched-off group comes back active; its members keep their own (inactive) state.
  lAnd->SetActive(false);
  // lContainer still refers to the same group object, so switching lAnd off changes what is
  // written now.
  lBack = TContainerExpression::CreateFromXML(lContainer->ToXMLString());
  ASSERT_EQ(lBack->Count(), 1);
  Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(lBack->GetSubExpressions()[0]);
  EXPECT_TRUE(lGroup->GetActive());
  EXPECT_EQ(lGroup->Count(), 2);
  // Both members are inactive although only the group was switched off, so SetActive on a group
  // reaches its members, and their stored state is all that survives.
  EXPECT_EQ(lGroup->ActiveCount(), 0);
  // Text cut off in the middle of a tag and empty text both give a usable empty container, not an
  // exception.
  EXPECT_EQ(TContainerExpression::CreateFromXML(QStringLiteral("<TContainerExpression><Item"))->Count(), 0);
  EXPECT_EQ(TContainerExpression::CreateFromXML(QString())->Count(), 0);
}

TEST(ExpressionPersistence, ReaderSkipsUnknownClassesAndEmptyGroupsAndIgnoresCase)
{
  const QString lXml = QStringLiteral(
      "<TContainerExpression Type=\"TContainerExpression\">"
      "<Item Type=\"TExpressionOr\"/>"
      "<Item Type=\"tstringexpression\"><Value>first</Value><Operator>1</Operator></Item>"
      "<Item Type=\"TNoSuchExpression\"><Value>x</Value></Item>"
      "<Item Type=\"TExpressionHolder\"><Value>x</Value></Item>"
      "<Other Type=\"TStringExpression\"><Value>not an item</Value></Other>"
      "<Item2 Type=\"TStringExpression\"><Value>second</Value><Operator>99</Operator><Active>False</Active></Item2>"
      "</TContainerExpression>");
  Ref<TContainerExpression> lContainer = TContainerExpression::CreateFromXML(lXml);
  // Two items survive. The lower-case class name is accepted, and so is the tag Item2, while a
  // valid class under the tag Other is passed over. The empty Or, the unknown class and the holder
  // leave no placeholder, so the order of the rest is kept.
  ASSERT_EQ(lContainer->Count(), 2);
  auto lFirst = dynamic_cast<TStringExpression*>(lContainer->GetSubExpressions()[0].get());
  auto lSecond = dynamic_cast<TStringExpression*>(lContainer->GetSubExpressions()[1].get());
  ASSERT_TRUE(lFirst && lSecond);
  EXPECT_EQ(lFirst->GetValue(), QStringLiteral("first"));
  EXPECT_EQ(lFirst->GetOperator(), TStringOperator::StartsWith);
  // The first item has no Active element, so this also pins the default for a missing one: active.
  EXPECT_TRUE(lFirst->GetActive());
  EXPECT_EQ(lSecond->GetValue(), QStringLiteral("second"));
  EXPECT_EQ(lSecond->GetOperator(), TStringOperator::Equals) << "an ordinal outside the enumeration is refused";
  EXPECT_FALSE(lSecond->GetActive());
}

TEST(ExpressionPersistence, ReadingPreparesTheTextCondition)
{
  // The extension is stored without its dot, and the column's pid is filled in from Own, so the
  // document follows the column definition.
  const QString lXml =
      QStringLiteral(
          "<TContainerExpression Type=\"TContainerExpression\">"
          "<Item Type=\"TStringExpression\"><Value>jpg</Value><Operator>0</Operator>"
          "<MetaData><Column><fmtid>{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}</fmtid><pid>%1</pid></Column></MetaData>"
          "</Item></TContainerExpression>")
          .arg(Own(vt_Extension).Column.pid);
  Ref<TContainerExpression> lContainer = TContainerExpression::CreateFromXML(lXml);
  ASSERT_EQ(lContainer->Count(), 1);
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("photo.jpg"));
  // The item's extension is ".jpg", so a plain comparison with the stored "jpg" would fail. The
  // match shows that reading runs the same preparation that adds the dot for conditions built in
  // code.
  EXPECT_EQ(lContainer->GetSubExpressions()[0]->Matches(lItem.get())->Value(), TMatchResultValue::Match);
}

TEST(ExpressionPersistence, RelativeSpanReadBackIsRelativeToToday)
{
  TTimespan lLastWeek = TTimespan::Create(0, 7, dvDays, true);
  // Bounds cached long ago, as a file written then would hold them.
  lLastWeek.fTimespanStart = TQivFileTime(uint64_t(130000000000000000));
  lLastWeek.fTimespanEnd = TQivFileTime(uint64_t(130006000000000000));
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  lContainer->Add(Make<TTimespanExpression>(lLastWeek, Own(vt_LastChange), false));
  const QString lXml = lContainer->ToXMLString();
  // Makes sure the old bounds really are in the document. Without them the match at the end would
  // prove nothing.
  ASSERT_TRUE(lXml.contains(QStringLiteral("<Date>130000000000000000</Date>"))) << lXml.toStdString();

  Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lXml);
  ASSERT_EQ(lBack->Count(), 1);
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("new.txt"));
  // The item is dated now, long after the stored end, so it can match only if the bounds are
  // worked out afresh from the seven-day definition.
  lItem->SetPlain(vt_LastChange, static_cast<int64_t>(TQivFileTime::Now().Date));
  EXPECT_EQ(lBack->GetSubExpressions()[0]->Matches(lItem.get())->Value(), TMatchResultValue::Match);
}

#include "TestExpressionPersistence.moc"
