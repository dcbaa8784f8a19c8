// Filter documents: the text written for a tree matches the golden files (and reads back
// into the same text), and damaged documents keep their valid items.
#include "ExpressionTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds expression trees in code and compares the XML they write with golden files, then feeds
// whole and damaged XML to TContainerExpression::CreateFromXML and checks what comes back. The
// write test and the read-back test take their expected tree from the same SampleContainer, so
// that tree and container-document.xml must change together. The reader tests do not use files:
// they assemble their documents as strings from NameItem and Container and compare the values or
// canonical texts of the items read.
QString ReadGolden(const QString& pName)
{
  QFile lFile(FixturePath(QStringLiteral("expressions/") + pName));
  // An expectation rather than an assertion, because a fatal assertion cannot be used in a
  // function that returns a value. After a failed open the text is empty.
  EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << pName.toStdString();
  QString lText = QString::fromUtf8(lFile.readAll());
  // The file ends with a line break; the document text does not.
  while (lText.endsWith(QLatin1Char('\n')))
    lText.chop(1);
  return lText;
}

// Of the three flags passed on, callers can set only the negation; the other two stay false.
Ref<IExpression> Text(TViewType pColumn, const QString& pValue, TStringOperator pOperator, bool pNegate = false)
{
  return Make<TStringExpression>(
      TStringExpressionParameters::Create(pValue, pOperator, Own(pColumn), pNegate, false, false));
}

// And(name contains "part", Hidden set) as a single document.
Ref<IExpression> NameAndAttribute()
{
  return Text(vt_Name, QStringLiteral("part"), TStringOperator::Contains)
      ->AndWith(Make<TAttributeExpression>(TAttributes(0x2), false));
}

// A container with every persisted shape: nested compounds, an inactive condition and
// group, a negated one, text needing escapes, a file group, a parent folder name and a
// fixed date range.
Ref<TContainerExpression> SampleContainer()
{
  // Negated as well as inactive, so both states have to survive writing and reading on one
  // condition.
  Ref<IExpression> lInactive = Text(vt_FullPath, QStringLiteral("/data/old/"), TStringOperator::StartsWith, true);
  lInactive->SetActive(false);
  Ref<IMultiExpression> lOr = TMultiExpression::Combine<TExpressionOr>(
      {Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::NotEquals, false),
       Make<TParentFolderNameExpression>(QStringLiteral("cache"), TStringOperator::Equals, true, false), lInactive});
  // Called once the three members are in the group, because switching the group off switches them
  // off too. That is why the read test expects an ActiveCount of 0.
  lOr->SetActive(false);
  // The fractions .25 and .5 are exact in binary floating point, so the bounds carry no rounding
  // error into the written text.
  Ref<IExpression> lSpan = Make<TTimespanExpression>(TTimespan::Create(45000.25, 45010.5), Own(vt_LastChange), true);
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // The order of these calls is part of the test data: the golden file lists the items in this
  // order, and the read test addresses them by index, with the Or group at 2.
  lContainer->Add(NameAndAttribute());
  lContainer->Add(Text(vt_Name, QStringLiteral("a <b> & \"c\""), TStringOperator::MatchesRegEx));
  lContainer->Add(lOr);
  lContainer->Add(lSpan);
  return lContainer;
}

TEST(FilterDocuments, WrittenTextMatchesTheGoldenFiles)
{
  struct TCase
  {
    const char* File;
    Ref<IExpression> Expression;
  };
  const TCase lCases[] = {
      {"and-document.xml", NameAndAttribute()},
      {"container-document.xml", SampleContainer()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.File);
    // Compares the complete text, so a change in element order or escaping fails here even if the
    // result would still read back correctly.
    EXPECT_EQ(lCase.Expression->ToXMLString(), ReadGolden(QString::fromLatin1(lCase.File)));
  }
}

TEST(FilterDocuments, GoldenContainerReadsBackIntoTheSameTree)
{
  const QString lGolden = ReadGolden(QStringLiteral("container-document.xml"));
  Ref<TContainerExpression> lRead = TContainerExpression::CreateFromXML(lGolden);
  Ref<TContainerExpression> lExpected = SampleContainer();
  // Fatal, because the indexes used below are valid only if all items were read.
  ASSERT_EQ(lRead->Count(), lExpected->Count());
  // Index 2 is left out because that group comes back active while the expected one is switched
  // off; it is checked member by member below.
  for (int i : {0, 1, 3})
    EXPECT_TRUE(lRead->GetSubExpressions()[i]->IsEqualTo(lExpected->GetSubExpressions()[i].get())) << i;
  // The switched-off Or (which switched off its members) comes back active; its members
  // keep their own stored state.
  Ref<IMultiExpression> lOr = Supports<IMultiExpression>(lRead->GetSubExpressions()[2]);
  ASSERT_TRUE(lOr);
  EXPECT_TRUE(lOr->GetActive());
  EXPECT_EQ(lOr->Count(), 3);
  EXPECT_EQ(lOr->ActiveCount(), 0);
  // These members were switched off together with their group, so they are the right counterpart
  // for the inactive members read from the file.
  const TExpressions lExpectedMembers =
      Supports<IMultiExpression>(lExpected->GetSubExpressions()[2])->GetSubExpressions();
  for (int i = 0; i < lOr->Count(); ++i)
    EXPECT_TRUE(lOr->GetSubExpressions()[i]->IsEqualTo(lExpectedMembers[i].get())) << i;
  // The Or is active here but switched off in the write test, and both give the golden text. The
  // group's own state therefore cannot be recovered from a document; only its members' states can.
  EXPECT_EQ(lRead->ToXMLString(), lGolden);
}

} // namespace

namespace {

// A valid name condition as an "Item" element.
QString NameItem(const QString& pValue)
{
  // The value is inserted without escaping, so callers must pass text free of XML markup. Operator
  // 2 reads back as Contains, and the column is the one for vt_Name, as the tests below confirm.
  return QStringLiteral("<Item Type=\"TStringExpression\"><Value>%1</Value><Operator>2</Operator>"
                        "<MetaData><Column><fmtid>{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}</fmtid><pid>0</pid>"
                        "</Column></MetaData></Item>")
      .arg(pValue);
}

QString Container(const QString& pItems)
{
  // Takes the items as raw XML, which lets the tests place damaged elements or loose text between
  // valid ones.
  return QStringLiteral("<TContainerExpression Type=\"TContainerExpression\">") + pItems +
         QStringLiteral("</TContainerExpression>");
}

// The canonical texts of the container's items, in order.
QStringList ItemTexts(const Ref<TContainerExpression>& pContainer)
{
  QStringList lTexts;
  for (const Ref<IExpression>& lExpression : pContainer->GetSubExpressions())
    lTexts.append(lExpression->GetStringRepresentation());
  return lTexts;
}

TEST(FilterDocuments, DamagedDocumentsKeepTheirValidItems)
{
  const QString lFirst = NameItem(QStringLiteral("first"));
  const QString lLast = NameItem(QStringLiteral("last"));
  // The undamaged document supplies the expected texts. The size check that follows keeps two
  // empty lists from passing as equal.
  const QStringList lBoth = ItemTexts(TContainerExpression::CreateFromXML(Container(lFirst + lLast)));
  ASSERT_EQ(lBoth.size(), 2);
  struct TCase
  {
    const char* Case;
    QString Damaged; // placed between the two valid items
  };
  // The two group rows name known classes but yield no usable member; such a group must vanish as
  // a whole rather than appear as an empty third item.
  const TCase lCases[] = {
      {"unknown class", QStringLiteral("<Item Type=\"TNoSuchExpression\"><Value>x</Value></Item>")},
      {"no class", QStringLiteral("<Item><Value>x</Value></Item>")},
      {"empty class", QStringLiteral("<Item Type=\"\"><Value>x</Value></Item>")},
      {"class that is no expression", QStringLiteral("<Item Type=\"TObject\"/>")},
      {"group without items", QStringLiteral("<Item Type=\"TExpressionAnd\"><Other/></Item>")},
      {"group of unknown items", QStringLiteral("<Item Type=\"TExpressionOr\"><Item Type=\"TNo\"/></Item>")},
      {"text between items", QStringLiteral("some text")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Case);
    // With the damage in the middle, the first item shows that what was already read is kept, and
    // the last shows that reading goes on afterwards.
    EXPECT_EQ(ItemTexts(TContainerExpression::CreateFromXML(Container(lFirst + lCase.Damaged + lLast))), lBoth);
  }
}

TEST(FilterDocuments, ValueThatDoesNotConvertCostsNeitherItsItemNorTheOthers)
{
  const QString lMetaData = QStringLiteral(
      "<MetaData><Column><fmtid>{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}</fmtid><pid>0</pid></Column></MetaData>");
  // A word in place of a number, a word in place of a truth value, and a number of twenty nines,
  // which is too large even for an unsigned 64-bit integer.
  const QString lDamaged[] = {
      QStringLiteral("<Value>v</Value><Operator>two</Operator>"),
      QStringLiteral("<Value>v</Value><Operator>2</Operator><Negated>maybe</Negated>"),
      QStringLiteral("<Value>v</Value><Operator>99999999999999999999</Operator>"),
  };
  for (const QString& lItem : lDamaged) {
    SCOPED_TRACE(lItem.toStdString());
    // The metadata follows the damaged option, so finding the right column below shows that the
    // rest of the same item is still read.
    Ref<TContainerExpression> lRead = TContainerExpression::CreateFromXML(
        Container(QStringLiteral("<Item Type=\"TStringExpression\">") + lItem + lMetaData + QStringLiteral("</Item>") +
                  NameItem(QStringLiteral("last"))));
    ASSERT_EQ(lRead->Count(), 2);
    auto* lCondition = dynamic_cast<TStringExpression*>(lRead->GetSubExpressions()[0].get());
    ASSERT_TRUE(lCondition);
    EXPECT_EQ(lCondition->GetValue(), QStringLiteral("v"));
    EXPECT_EQ(lCondition->GetMetaData(), Own(vt_Name));
    // For the row with "maybe" this shows that a text that does not convert leaves the condition
    // not negated.
    EXPECT_FALSE(lCondition->GetNegated());
    EXPECT_EQ(lRead->GetSubExpressions()[1]->GetStringRepresentation(),
              NameCondition(QStringLiteral("last"), TStringOperator::Contains)->GetStringRepresentation());
  }
}

TEST(FilterDocuments, DocumentsThatAreNotFiltersGiveAnEmptyContainer)
{
  // In the third row the last ten characters are cut off, so the document ends in "</TContainerE".
  // Its item is complete, yet nothing is kept: broken XML costs the whole document, unlike a bad
  // item in well-formed XML. The last row is well-formed but has a group instead of a container as
  // its document element.
  const QString lCases[] = {
      QString(),
      QStringLiteral("not XML at all"),
      Container(NameItem(QStringLiteral("cut"))).chopped(10),
      QStringLiteral("<TExpressionAnd Type=\"TExpressionAnd\">") + NameItem(QStringLiteral("x")) +
          QStringLiteral("</TExpressionAnd>"),
  };
  for (const QString& lXml : lCases) {
    SCOPED_TRACE(lXml.toStdString());
    EXPECT_EQ(TContainerExpression::CreateFromXML(lXml)->Count(), 0);
  }
}

} // namespace

namespace {

TEST(FilterDocuments, ReaderRulesForElementNames)
{
  const QString lItem = NameItem(QStringLiteral("one"));
  struct TCase
  {
    const char* Case;
    QString Xml;
    QStringList Values; // the values of the items read, in order
  };
  // Some rows give an item nothing but a value, so an operator and a column are not needed for it
  // to be read. The row with the lower-case item puts a valid one after it, which shows that the
  // rejected element is skipped without ending the reading.
  const TCase lCases[] = {
      {"container as a child of the document element",
       QStringLiteral("<Filters>") + Container(lItem) + QStringLiteral("</Filters>"),
       {QStringLiteral("one")}},
      {"container element in another letter case",
       QStringLiteral("<tcontainerexpression>") + lItem + QStringLiteral("</tcontainerexpression>"),
       {QStringLiteral("one")}},
      {"option names in another letter case, the first of two wins",
       Container(QStringLiteral("<Item Type=\"TStringExpression\"><VALUE>upper</VALUE><value>second</value></Item>")),
       {QStringLiteral("upper")}},
      {"the item prefix is case-sensitive",
       Container(QStringLiteral("<item Type=\"TStringExpression\"><Value>lower</Value></item>") + lItem),
       {QStringLiteral("one")}},
      {"children whose names begin with Item are items",
       Container(QStringLiteral("<Items Type=\"TStringExpression\"><Value>plural</Value></Items>") + lItem),
       {QStringLiteral("plural"), QStringLiteral("one")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Case);
    QStringList lValues;
    for (const Ref<IExpression>& lExpression : TContainerExpression::CreateFromXML(lCase.Xml)->GetSubExpressions()) {
      auto* lCondition = dynamic_cast<TStringExpression*>(lExpression.get());
      ASSERT_TRUE(lCondition);
      lValues.append(lCondition->GetValue());
    }
    // Comparing the whole list checks the number and order of the items along with their values.
    EXPECT_EQ(lValues, lCase.Values);
  }
}

} // namespace
