// Numeric conditions: the comparison table with unit conversion and pruning of sizes and
// folder depths, negation through the flag and through Negate, the renderings (display,
// canonical, keyword query, JSON), cloning, the files/folders switch, the interfaces of
// the date and attribute conditions, and a round trip through the settings store.
#include "ExpressionTestSupport.h"
#include "expressions/Qiv.Expressions.Numeric.h"

#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Builds conditions from a column, operator, value and negation flag, then checks two things: how
// they answer for items with known values, and how they turn into text, JSON, clones and XML. The
// match tests are tables whose rows pair one condition with one item. The other tests compare a
// condition with a second one built or changed another way. Folder rows matter most, because a
// size or depth condition may rule out a folder's whole content, while a plain number may not.
// Negation occurs in two forms, a stored flag and a changed operator, and both must lead to the
// same effective operator.
enum class TKind { Numeric, Size, Level };

// One row of the match table: the inputs of the condition, the item it meets and the expected
// answer. The condition and the item use the same Column.
struct TNumericCase
{
  const char* Name;
  TKind Kind;
  TShellColumnId Column;
  TOperator Operator;
  // Given in the unit the condition is written in, which can differ from that of ItemValue: 60
  // here goes with 600000000 there for a duration.
  int64_t Value;
  // Passed on as the flag, so Operator stays as written: Larger with true has to act as
  // SmallerOrEqual.
  bool Negated;
  int64_t ItemValue; // NoPlainValue: the item has no value
  bool ItemIsFolder;
  TMatchResultValue Expected;
};

// Returns the base type but keeps the concrete class behind it. The class decides about pruning,
// so the same column and operator can give different answers for different kinds.
Ref<TNumericExpression> MakeCondition(TKind pKind, const TShellColumnId& pColumn, TOperator pOperator, int64_t pValue,
                                      bool pNegated)
{
  switch (pKind) {
  case TKind::Size: return Make<TSizeExpression>(pColumn, pOperator, pValue, pNegated);
  case TKind::Level: return Make<TRecursionLevelExpression>(pColumn, pOperator, pValue, pNegated);
  // Leaves the switch for the return below, so each path yields a condition. Without a default
  // label, a compiler that checks enum switches can report a new kind that has no case.
  case TKind::Numeric: break;
  }
  return Make<TNumericExpression>(pColumn, pOperator, pValue, pNegated);
}

Ref<TTestItem> ItemWith(const TShellColumnId& pColumn, int64_t pValue, bool pIsFolder)
{
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("item"), pIsFolder);
  // The marker means that nothing is stored at all. Storing it as a value would test a different
  // situation from an item that lacks the column.
  if (pValue != NoPlainValue)
    lItem->SetPlain(pColumn, pValue);
  return lItem;
}

// 64 bits wide like the table's value fields, so 100 * MB - 1 is computed exactly and needs no
// narrowing inside the braces.
constexpr int64_t MB = 1024 * 1024;

const TShellColumnId cSize = Own(vt_Size);
const TShellColumnId cLevel = Own(vt_DirLevel);
const TShellColumnId cFiles = Own(vt_Files);

} // namespace

// A folder may be pruned only when nothing below it can match. That holds for a lower bound on
// size, since the content is no larger than the folder, and for an upper bound on depth, since the
// content lies deeper. The opposite bounds and equality must let the search go on.
TEST(NumericCondition, MatchTable)
{
  using enum TOperator;
  using enum TKind;
  // Duration and frame rate are converted before the comparison, page count is not: 60 s *
  // 10000000 = 600000000 units and 25 * 1000 = 25000 thousandths. The page count row uses the same
  // 25 and 25000 to show that conversion depends on the column.
  const TShellColumnId lDuration = TShellColumnId::FromString(u"System.Media.Duration");
  const TShellColumnId lFrameRate = TShellColumnId::FromString(u"System.Video.FrameRate");
  const TShellColumnId lPageCount = TShellColumnId::FromString(u"System.Document.PageCount");
  // The rows sit on the boundaries: with >= 100 MB a folder of exactly 100 MB matches, and one
  // byte less prunes. The negated rows show that pruning follows the effective operator. Larger
  // with the flag acts as <=, so a folder of 200 MB fails but is still searched.
  const TNumericCase cCases[] = {
      {"size > 100 MB, folder of 50 MB prunes", Size, cSize, Larger, 100 * MB, false, 50 * MB, true, X},
      {"size > 100 MB, file of 50 MB", Size, cSize, Larger, 100 * MB, false, 50 * MB, false, N},
      {"size > 100 MB, folder of 200 MB", Size, cSize, Larger, 100 * MB, false, 200 * MB, true, M},
      {"size >= 100 MB, folder of exactly 100 MB", Size, cSize, LargerOrEqual, 100 * MB, false, 100 * MB, true, M},
      {"size >= 100 MB, folder of 1 byte less prunes", Size, cSize, LargerOrEqual, 100 * MB, false, 100 * MB - 1, true,
       X},
      {"size > 100 MB negated acts as <=, too large folder kept", Size, cSize, Larger, 100 * MB, true, 200 * MB, true,
       N},
      {"size <= 100 MB negated acts as >, small folder prunes", Size, cSize, SmallerOrEqual, 100 * MB, true, 50 * MB,
       true, X},
      {"size < 1 MB, large folder may hold small files", Size, cSize, Smaller, MB, false, 50 * MB, true, N},
      {"size = 5, folder of 6 never prunes", Size, cSize, Equal, 5, false, 6, true, N},
      {"depth < 3, folder at depth 3 prunes", Level, cLevel, Smaller, 3, false, 3, true, X},
      {"depth < 3, file at depth 3", Level, cLevel, Smaller, 3, false, 3, false, N},
      {"depth < 3, folder at depth 2", Level, cLevel, Smaller, 3, false, 2, true, M},
      {"depth <= 3, folder at depth 4 prunes", Level, cLevel, SmallerOrEqual, 3, false, 4, true, X},
      {"depth > 3, folder at depth 2 goes on", Level, cLevel, Larger, 3, false, 2, true, N},
      {"depth >= 3 negated acts as <, folder at depth 5 prunes", Level, cLevel, LargerOrEqual, 3, true, 5, true, X},
      {"plain number never prunes", Numeric, cFiles, Larger, 10, false, 2, true, N},
      {"files = 10", Numeric, cFiles, Equal, 10, false, 10, false, M},
      {"files != 10", Numeric, cFiles, NotEqual, 10, false, 10, false, N},
      {"files != 10 negated acts as =", Numeric, cFiles, NotEqual, 10, true, 10, false, M},
      {"files < 0 on an item without the value (the marker is a number)", Numeric, cFiles, Smaller, 0, false,
       NoPlainValue, false, M},
      {"files > 0 on an item without the value", Numeric, cFiles, Larger, 0, false, NoPlainValue, false, N},
      {"duration >= 60 s, 60 s in 100 ns units", Numeric, lDuration, LargerOrEqual, 60, false, 600000000, false, M},
      {"duration >= 60 s, just below 60 s", Numeric, lDuration, LargerOrEqual, 60, false, 599999999, false, N},
      {"frame rate = 25 from thousandths", Numeric, lFrameRate, Equal, 25, false, 25000, false, M},
      {"page count is compared as stored", Numeric, lPageCount, Equal, 25, false, 25000, false, N},
  };
  for (const TNumericCase& lCase : cCases) {
    // All rows share one expectation, so the trace is what tells which row failed. The loop goes
    // on after a failure.
    SCOPED_TRACE(lCase.Name);
    Ref<TNumericExpression> lCondition =
        MakeCondition(lCase.Kind, lCase.Column, lCase.Operator, lCase.Value, lCase.Negated);
    Ref<TTestItem> lItem = ItemWith(lCase.Column, lCase.ItemValue, lCase.ItemIsFolder);
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), lCase.Expected);
  }
}

// Negate changes the condition in place: > becomes <= on the first call and > again on the second,
// while the flag stays false throughout.
TEST(NumericCondition, NegateChangesTheOperatorAndTwiceGivesTheOriginal)
{
  Ref<TSizeExpression> lCondition = Make<TSizeExpression>(cSize, TOperator::Larger, 100 * MB, false);
  // Keeps Larger as its stored operator and reaches <= only through the flag, which makes it the
  // counterpart for the negated condition.
  Ref<TSizeExpression> lFlagged = Make<TSizeExpression>(cSize, TOperator::Larger, 100 * MB, true);
  // The copy has to be taken before Negate, because afterwards lCondition no longer holds the
  // original operator.
  Ref<IExpression> lOriginal = lCondition->Clone();

  // The returned false is the state of the flag, not a sign of failure: the operator has changed
  // by then.
  EXPECT_FALSE(lCondition->Negate()) << "Negated stays as it was";
  EXPECT_EQ(lCondition->GetOperator(), TOperator::SmallerOrEqual);
  EXPECT_FALSE(lCondition->GetNegated());
  // Negating the operator and setting the flag mean the same condition.
  EXPECT_EQ(lCondition->EffectiveOperator(), lFlagged->EffectiveOperator());
  EXPECT_EQ(lCondition->GetStringRepresentation(), lFlagged->GetStringRepresentation());
  EXPECT_EQ(lCondition->ToSharePointQuery(), lFlagged->ToSharePointQuery());
  EXPECT_EQ(lCondition->ToJSONFilter(), lFlagged->ToJSONFilter());
  // The operator now differs from the clone's, so the two are unequal until the second Negate
  // restores it.
  EXPECT_FALSE(lCondition->IsEqualTo(lOriginal.get()));

  lCondition->Negate();
  EXPECT_EQ(lCondition->GetOperator(), TOperator::Larger);
  EXPECT_TRUE(lCondition->IsEqualTo(lOriginal.get()));
}

TEST(NumericCondition, Renderings)
{
  // Looked up instead of written out, so the expected queries follow the metadata. An empty name
  // would leave them without a property, hence the assertion that ends the test.
  const QString lSizeProperty = TMetaDataHelper::GetSearchPropertyName(cSize);
  ASSERT_FALSE(lSizeProperty.isEmpty());
  Ref<TSizeExpression> lAtLeast = Make<TSizeExpression>(cSize, TOperator::LargerOrEqual, 1000, false);
  // The operator stands between the colon and the quoted value; for equality, as below, the value
  // follows the colon directly.
  EXPECT_EQ(lAtLeast->ToSharePointQuery(), lSizeProperty + QStringLiteral(":>=\"1000\""));
  Ref<TSizeExpression> lNotFive = Make<TSizeExpression>(cSize, TOperator::NotEqual, 5, false);
  // Inequality is written as a negated equality, the whole term in parentheses after NOT.
  EXPECT_EQ(lNotFive->ToSharePointQuery(), QStringLiteral("NOT (") + lSizeProperty + QStringLiteral(":\"5\")"));
  // The query is built from the effective operator, so Equal with the flag must give the same text
  // as NotEqual without it.
  Ref<TSizeExpression> lNegatedEqual = Make<TSizeExpression>(cSize, TOperator::Equal, 5, true);
  EXPECT_EQ(lNegatedEqual->ToSharePointQuery(), lNotFive->ToSharePointQuery());

  // Sizes are written with the default size format, other numbers in decimal.
  const QString lSizeText = TSizeFormat::Default().Format(100 * MB);
  Ref<TSizeExpression> lLarge = Make<TSizeExpression>(cSize, TOperator::Larger, 100 * MB, false);
  // Display and canonical text share the pattern of name, operator and value. They differ in the
  // name: the caption here, the canonical name below.
  EXPECT_EQ(lLarge->GetDisplayText(), TMetaDataHelper::GetCaption(cSize) + QStringLiteral(" > ") + lSizeText);
  EXPECT_EQ(lLarge->ToString(), lLarge->GetDisplayText());
  EXPECT_EQ(lLarge->GetStringRepresentation(),
            TMetaDataHelper::GetCanonicalName(cSize) + QStringLiteral(" > ") + lSizeText);
  // Four digits show that the value is written without a thousands separator. The text uses the ≠
  // sign, not the != symbol.
  Ref<TRecursionLevelExpression> lLevel = Make<TRecursionLevelExpression>(cLevel, TOperator::NotEqual, 1234, false);
  EXPECT_EQ(lLevel->GetStringRepresentation(),
            TMetaDataHelper::GetCanonicalName(cLevel) + QStringLiteral(" \u2260 1234"));

  // JSON: the canonical name, the operator name of the effective operator, the value.
  const struct
  {
    TOperator Operator;
    bool Negated;
    const char* Name;
  } cJson[] = {{TOperator::Smaller, false, "LessThan"},
               {TOperator::Smaller, true, "GreaterThanOrEqual"},
               {TOperator::SmallerOrEqual, false, "LessThanOrEqual"},
               {TOperator::Larger, true, "LessThanOrEqual"},
               {TOperator::Equal, false, "Equal"},
               {TOperator::NotEqual, false, "NotEqual"},
               {TOperator::LargerOrEqual, false, "GreaterThanOrEqual"},
               {TOperator::Larger, false, "GreaterThan"}};
  // The value -42 also covers the minus sign. Rows with the flag must name the opposite operator,
  // so Smaller with true gives GreaterThanOrEqual.
  for (const auto& lCase : cJson) {
    SCOPED_TRACE(lCase.Name);
    Ref<TNumericExpression> lCondition = Make<TNumericExpression>(cFiles, lCase.Operator, -42, lCase.Negated);
    QJsonParseError lError;
    // Parsing the text keeps the test independent of key order and white space.
    const QJsonDocument lDocument = QJsonDocument::fromJson(lCondition->ToJSONFilter().toUtf8(), &lError);
    ASSERT_EQ(lError.error, QJsonParseError::NoError) << lCondition->ToJSONFilter().toStdString();
    const QJsonObject lObject = lDocument.object();
    EXPECT_EQ(lObject.value(QStringLiteral("property")).toString(), TMetaDataHelper::GetCanonicalName(cFiles));
    EXPECT_EQ(lObject.value(QStringLiteral("operator")).toString(), QString::fromUtf8(lCase.Name));
    // The value has to be a JSON string: toString() gives an empty text for a JSON number, and the
    // comparison would fail.
    EXPECT_EQ(lObject.value(QStringLiteral("value")).toString(), QStringLiteral("-42"));
  }
  // OperatorCount is one past the last operator. Construction accepts it, and the exception comes
  // only when the name is needed for the JSON.
  Ref<TNumericExpression> lBroken = Make<TNumericExpression>(cFiles, static_cast<TOperator>(OperatorCount), 1, false);
  EXPECT_THROW(lBroken->ToJSONFilter(), EUnknownEnumException);
}

TEST(NumericCondition, CloneEqualityAndCosts)
{
  Ref<TRecursionLevelExpression> lLevel = Make<TRecursionLevelExpression>(cLevel, TOperator::Smaller, 3, true);
  // A state set after construction, which shows that Clone copies more than the constructor's
  // arguments.
  lLevel->SetActive(false);
  Ref<IExpression> lClone = lLevel->Clone();
  // The clone must keep the concrete class. As a plain numeric condition it would no longer prune
  // folders by depth.
  EXPECT_TRUE(dynamic_cast<TRecursionLevelExpression*>(lClone.get()));
  EXPECT_TRUE(lClone->IsEqualTo(lLevel.get()));
  EXPECT_FALSE(lClone->GetActive());
  EXPECT_TRUE(dynamic_cast<TSizeExpression*>(Make<TSizeExpression>(cSize, TOperator::Equal, 1, false)->Clone().get()));

  // Another class, value, operator, column or flag is another condition.
  Ref<IExpression> lSame = Make<TRecursionLevelExpression>(cLevel, TOperator::Smaller, 3, true);
  // Brings the active state in line with lLevel, here and in the loop below, so that it cannot be
  // the cause of a difference.
  lSame->SetActive(false);
  EXPECT_TRUE(lSame->IsEqualTo(lLevel.get()));
  // Each entry departs from lLevel in exactly one respect: class, value 4 instead of 3, operator,
  // column, flag.
  const Ref<IExpression> cOthers[] = {
      Make<TNumericExpression>(cLevel, TOperator::Smaller, 3, true),
      Make<TRecursionLevelExpression>(cLevel, TOperator::Smaller, 4, true),
      Make<TRecursionLevelExpression>(cLevel, TOperator::SmallerOrEqual, 3, true),
      Make<TRecursionLevelExpression>(cFiles, TOperator::Smaller, 3, true),
      Make<TRecursionLevelExpression>(cLevel, TOperator::Smaller, 3, false),
  };
  for (const Ref<IExpression>& lOther : cOthers) {
    lOther->SetActive(false);
    EXPECT_FALSE(lOther->IsEqualTo(lLevel.get())) << lOther->GetStringRepresentation().toStdString();
  }

  EXPECT_EQ(Make<TNumericExpression>(cFiles, TOperator::Equal, 1, false)->GetCost(), 8);
  EXPECT_EQ(Make<TSizeExpression>(cSize, TOperator::Equal, 1, false)->GetCost(), 8);
  // Depth is expected to cost least with 4, then the files/folders switch with 6, then numbers and
  // sizes with 8.
  EXPECT_EQ(lLevel->GetCost(), 4);
  EXPECT_EQ(Make<TFilesAndFoldersExpression>(ffFilesOnly)->GetCost(), 6);
  // Zero is a real value to compare with, not a sign of a condition that was never filled in.
  EXPECT_FALSE(Make<TSizeExpression>(cSize, TOperator::Equal, 0, false)->IsEmpty());

  // Starts from IInterface, so the number interface is found by a query at run time and not
  // through the static type.
  Ref<INumberExpression> lNumber = Supports<INumberExpression>(static_cast<IInterface*>(lLevel.get()));
  ASSERT_TRUE(lNumber);
  EXPECT_EQ(lNumber->GetValue(), 3);
  // The interface gives the stored operator. The flag is set on lLevel, so its effective operator
  // would be LargerOrEqual.
  EXPECT_EQ(lNumber->GetOperator(), TOperator::Smaller);
}

// The condition is expressed as a test of the attributes, so both items get an attribute value
// besides the folder flag passed on construction.
TEST(FilesAndFoldersCondition, ChoicesAgainstFilesAndFolders)
{
  Ref<TTestItem> lFile = Make<TTestItem>(QStringLiteral("a.txt"));
  lFile->SetPlain(vt_Attributes, 0x20);
  Ref<TTestItem> lFolder = Make<TTestItem>(QStringLiteral("dir"), true);
  lFolder->SetPlain(vt_Attributes, 0x10);
  const struct
  {
    TFilesFolders Choice;
    TMatchResultValue File;
    TMatchResultValue Folder;
    // When true, the File and Folder entries of the row are not checked.
    bool Empty;
    bool FilesOnly;
    const char* Display;
  } cCases[] = {
      {ffFilesOnly, M, N, false, true, "Include files only"},
      {ffFoldersOnly, N, M, false, false, "Include folders only"},
      {ffFilesAndFolders, N, N, true, false, "Include files and folders"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Display);
    Ref<TFilesAndFoldersExpression> lCondition = Make<TFilesAndFoldersExpression>(lCase.Choice);
    EXPECT_EQ(lCondition->IsEmpty(), lCase.Empty);
    EXPECT_EQ(lCondition->MatchesFilesOnly(), lCase.FilesOnly);
    EXPECT_EQ(lCondition->GetDisplayText(), QString::fromUtf8(lCase.Display));
    if (!lCase.Empty) {
      EXPECT_EQ(lCondition->Matches(lFile.get())->Value(), lCase.File);
      EXPECT_EQ(lCondition->Matches(lFolder.get())->Value(), lCase.Folder);
    }
    // The canonical text is the attribute test's.
    EXPECT_EQ(lCondition->GetStringRepresentation(),
              lCase.Choice == ffFilesOnly     ? QStringLiteral("Attributes [D] not set")
              : lCase.Choice == ffFoldersOnly ? QStringLiteral("Attributes [D] set")
                                              : QStringLiteral("Attributes [] set"));
    Ref<IExpression> lClone = lCondition->Clone();
    EXPECT_TRUE(lClone->IsEqualTo(lCondition.get()));
    EXPECT_EQ(dynamic_cast<TFilesAndFoldersExpression*>(lClone.get())->GetFilesAndFolders(), lCase.Choice);
  }

  // Both: empty, so an And skips it; files only makes the And match files only.
  Ref<IMultiExpression> lAnd =
      TMultiExpression::Combine<TExpressionAnd>({Make<TFilesAndFoldersExpression>(ffFilesAndFolders),
                                                 NameCondition(QStringLiteral("dir"), TStringOperator::Equals)});
  EXPECT_EQ(lAnd->Matches(lFolder.get())->Value(), M);
  EXPECT_FALSE(Supports<IExpressionMetaInformation>(lAnd)->MatchesFilesOnly());
  // Added after the And has already answered, so the new child must count at once: the same folder
  // no longer matches.
  lAnd->Add(Make<TFilesAndFoldersExpression>(ffFilesOnly));
  EXPECT_TRUE(Supports<IExpressionMetaInformation>(lAnd)->MatchesFilesOnly());
  EXPECT_EQ(lAnd->Matches(lFolder.get())->Value(), N);

  // Negate toggles the attribute test only.
  Ref<TFilesAndFoldersExpression> lFilesOnly = Make<TFilesAndFoldersExpression>(ffFilesOnly);
  EXPECT_FALSE(lFilesOnly->Negate());
  // The test is now reversed and lets the folder through, while the stored choice, the display
  // text and MatchesFilesOnly below still say files only.
  EXPECT_EQ(lFilesOnly->Matches(lFolder.get())->Value(), M);
  EXPECT_TRUE(lFilesOnly->MatchesFilesOnly());
  EXPECT_EQ(lFilesOnly->GetDisplayText(), QStringLiteral("Include files only"));
}

TEST(DateAndAttributeConditions, ValueInterfaces)
{
  // 0x6 has bits 1 and 2 set (2 + 4), and the captions expected below are those of these two bit
  // positions, in ascending order.
  Ref<TAttributeExpression> lAttributes = Make<TAttributeExpression>(TAttributes(0x6), true);
  Ref<IValueListExpression> lList = Supports<IValueListExpression>(static_cast<IInterface*>(lAttributes.get()));
  ASSERT_TRUE(lList);
  EXPECT_TRUE(lList->GetNegated());
  EXPECT_EQ(lList->GetValueCaptions(),
            TAttributeHelper::GetCaption(1) + QStringLiteral(", ") + TAttributeHelper::GetCaption(2));
  // The letters replace the old value instead of adding to it: the result is 0x21, with neither
  // bit of 0x6 left.
  lList->SetValueFromLetters(QStringLiteral("RA"));
  EXPECT_EQ(lAttributes->GetValue(), TAttributes(0x21));
  // A repeated letter is refused with an exception, not merged into one.
  EXPECT_THROW(lList->SetValueFromLetters(QStringLiteral("RR")), EConvertError);
  EXPECT_EQ(Make<TAttributeExpression>(TAttributes(0), false)->GetValueCaptions(), QString());

  // The fractions .25 and .5 are exact in binary, so the comparison at the end does not depend on
  // rounding.
  const TTimespan lSpan = TTimespan::Create(45000.25, 45010.5);
  Ref<TTimespanExpression> lDate = Make<TTimespanExpression>(lSpan, Own(vt_LastChange), true);
  Ref<ITimespanExpression> lTimespan = Supports<ITimespanExpression>(static_cast<IInterface*>(lDate.get()));
  ASSERT_TRUE(lTimespan);
  EXPECT_TRUE(lTimespan->GetNegated());
  EXPECT_TRUE(lTimespan->GetValue().Equals(lSpan));
}

TEST(NumericCondition, RoundTripThroughTheSettingsStore)
{
  // Larger than 32 bits can hold (at most 4294967295), so a value cut short on the way would show.
  Ref<IExpression> lSize = Make<TSizeExpression>(cSize, TOperator::LargerOrEqual, 5000000000ll, false);
  Ref<IExpression> lLevel = Make<TRecursionLevelExpression>(cLevel, TOperator::Smaller, 3, true);
  // Covers a negative value, a column with unit conversion and, through the next statement, an
  // inactive condition.
  Ref<IExpression> lNumber =
      Make<TNumericExpression>(TShellColumnId::FromString(u"System.Media.Duration"), TOperator::NotEqual, -7, false);
  lNumber->SetActive(false);
  Ref<IExpression> lFilesOnly = Make<TFilesAndFoldersExpression>(ffFilesOnly);
  Ref<IExpression> lFoldersOnly = Make<TFilesAndFoldersExpression>(ffFoldersOnly);
  Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // The order of adding matters: the XML check expects the size condition as the first item, and
  // the last check finds files only at index 3.
  for (const Ref<IExpression>& lExpression : {lSize, lLevel, lNumber, lFilesOnly, lFoldersOnly})
    lContainer->Add(lExpression);

  const QString lXml = lContainer->ToXMLString();
  // One element per published property: the 64-bit value in decimal, the operator's ordinal.
  QDomDocument lDocument;
  // The explicit cast suits both a plain bool and a result object that converts to bool, since the
  // return type of setContent depends on the Qt version.
  ASSERT_TRUE(static_cast<bool>(lDocument.setContent(lXml)));
  const QDomElement lSizeElement = lDocument.documentElement().firstChildElement(QStringLiteral("Item"));
  EXPECT_EQ(lSizeElement.attribute(QStringLiteral("Type")), QStringLiteral("TSizeExpression"));
  // Collects the tag names in document order, so the sequence of the properties is tested as well
  // as their presence.
  QStringList lOrder;
  for (QDomElement e = lSizeElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    lOrder.append(e.tagName());
  EXPECT_EQ(lOrder, (QStringList{QStringLiteral("Value"), QStringLiteral("Operator"), QStringLiteral("MetaData"),
                                 QStringLiteral("Negated"), QStringLiteral("Active")}));
  EXPECT_EQ(lSizeElement.firstChildElement(QStringLiteral("Value")).text(), QStringLiteral("5000000000"));
  // LargerOrEqual is the fifth operator counted from 0. Reordering the enumeration would change
  // the meaning of settings already stored.
  EXPECT_EQ(lSizeElement.firstChildElement(QStringLiteral("Operator")).text(), QStringLiteral("4"));

  Ref<TContainerExpression> lBack = TContainerExpression::CreateFromXML(lXml);
  // The loop reads both containers at the same index, so different counts must end the test here.
  ASSERT_EQ(lBack->Count(), lContainer->Count()) << lXml.toStdString();
  for (int i = 0; i < lBack->Count(); ++i) {
    const Ref<IExpression> lRead = lBack->GetSubExpressions()[i];
    const Ref<IExpression> lWritten = lContainer->GetSubExpressions()[i];
    EXPECT_TRUE(lRead->IsEqualTo(lWritten.get())) << i << " " << lXml.toStdString();
    EXPECT_EQ(lRead->ToString(), lWritten->ToString()) << i;
  }
  EXPECT_TRUE(Supports<IExpressionMetaInformation>(lBack->GetSubExpressions()[3])->MatchesFilesOnly());
}
