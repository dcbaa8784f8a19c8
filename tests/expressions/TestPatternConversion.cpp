// Pattern lists as expressions, and the file-type-group condition over the standard groups.
#include "ExpressionTestSupport.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for the search column that stands for a pattern target, used both to build patterns
// and to name the column a condition should test.
TShellColumnId Target(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// Each call makes a new list, so the patterns of one case cannot leak into the next.
Ref<IPatterns> NewList()
{
  return Make<TPatternList>(false, ptyInclude, false);
}

// Gives null when the expression is empty or of another type, so callers can assert on the result.
// A derived class passes too: As<TStringExpression> also accepts a TFileTypeGroupExpression. The
// pointer is borrowed and is valid only as long as the Ref it was taken from.
template <class T>
T* As(const Ref<IExpression>& pExpression)
{
  return dynamic_cast<T*>(pExpression.get());
}

} // namespace

TEST(PatternConversion, EachPatternBecomesItsCondition)
{
  // ExpectedColumn is not always the column of the target. Object name and folder name patterns
  // are expected on the plain name column, Own(vt_Name), while the others keep the column they
  // were added with.
  struct TCase
  {
    TPatternTarget Target;
    TPatternClass Class;
    TPatternType Type;
    const char* ExpectedClass;
    TStringOperator ExpectedOperator;
    TShellColumnId ExpectedColumn;
  };
  // An include gives the positive operator of its class and an exclude the negative one: pcRegEx
  // with ptyExclude becomes NotMatchesRegEx, pcExact with ptyExclude becomes NotEquals. The target
  // can override the class, as for file content, where an excluded wildcard becomes NotContains.
  const TCase cCases[] = {
      {ptaFileName, pcWildcard, ptyInclude, "TStringExpression", TStringOperator::Matches, Target(ptaFileName)},
      {ptaFullPath, pcRegEx, ptyExclude, "TStringExpression", TStringOperator::NotMatchesRegEx, Target(ptaFullPath)},
      {ptaObjectName, pcExact, ptyExclude, "TStringExpression", TStringOperator::NotEquals, Own(vt_Name)},
      {ptaFolderName, pcWildcard, ptyInclude, "TStringExpression", TStringOperator::Matches, Own(vt_Name)},
      {ptaFileType, pcWildcard, ptyExclude, "TFileTypeGroupExpression", TStringOperator::NotEquals,
       Target(ptaFileType)},
      {ptaAnyParentFolderName, pcWildcard, ptyInclude, "TParentFolderNameExpression", TStringOperator::Matches,
       Target(ptaAnyParentFolderName)},
      {ptaFileContent, pcWildcard, ptyExclude, "TFileContentExpression", TStringOperator::NotContains,
       Target(ptaFileContent)},
  };
  for (const TCase& lCase : cCases) {
    Ref<IPatterns> lList = NewList();
    lList->Add(QStringLiteral("Images"), Target(lCase.Target), lCase.Type, lCase.Class);
    Ref<IEnumerator<Ref<IPattern>>> lPatterns = lList->GetEnumerator();
    // The enumerator starts before the first pattern, so it has to be advanced once before
    // GetCurrent has anything to give.
    ASSERT_TRUE(lPatterns->MoveNext());
    Ref<IExpression> lExpression = PatternToExpression(lPatterns->GetCurrent());
    auto lCondition = As<TStringExpression>(lExpression);
    ASSERT_TRUE(lCondition) << EnumValueName(lCase.Target).toStdString();
    // The cast above also succeeds for classes derived from TStringExpression, so the exact class
    // is compared by its meta-object name. Without this line a plain string condition on the file
    // type column would pass for a group condition.
    EXPECT_STREQ(lCondition->metaObject()->className(), lCase.ExpectedClass);
    EXPECT_EQ(lCondition->GetOperator(), lCase.ExpectedOperator) << EnumValueName(lCase.Target).toStdString();
    EXPECT_EQ(lCondition->GetMetaData(), lCase.ExpectedColumn) << EnumValueName(lCase.Target).toStdString();
    // An exclusion lives in the operator alone. The negated flag has to stay off for excludes too,
    // since the flag and a negative operator are two separate ways to invert a condition.
    EXPECT_FALSE(lCondition->GetNegated());
    EXPECT_EQ(lCondition->GetValue(), QStringLiteral("Images"));
  }
}

TEST(PatternConversion, IncludesOfAGroupAreOredExcludesAndGroupsAnded)
{
  Ref<IPatterns> lList = NewList();
  lList->Add(QStringLiteral("*.jpg"), Target(ptaFileName), ptyInclude, pcWildcard);
  lList->Add(QStringLiteral("*.png"), Target(ptaFullPath), ptyInclude, pcWildcard);
  Ref<IExpression> lOnlyIncludes = PatternsToExpression(lList.get());
  auto lOr = As<TExpressionOr>(lOnlyIncludes);
  ASSERT_TRUE(lOr) << "two name-like includes are one group";
  // The two patterns have different targets, file name and full path, yet they end up as two
  // alternatives of a single Or.
  EXPECT_EQ(lOr->Count(), 2);

  lList->Add(QStringLiteral("tmp"), Target(ptaFileName), ptyExclude, pcExact);
  lList->Add(QStringLiteral("bob"), Target(ptaOwner), ptyInclude, pcExact);
  // The inactive pattern is a third name-like include. If the conversion did not skip it, the Or
  // checked below would hold 3 items instead of 2.
  auto lInactive = Make<TWildcardPattern>(QStringLiteral("*.gif"), Target(ptaFileName), ptyInclude);
  lInactive->SetActive(false);
  lList->Add(lInactive);
  Ref<IExpression> lAll = PatternsToExpression(lList.get());
  auto lAnd = As<TExpressionAnd>(lAll);
  ASSERT_TRUE(lAnd);
  // The order is part of the expectation: the exclusion of "tmp" comes first although it was added
  // third, then the Or of the two name masks, then the owner. The size is asserted first so that
  // the indexes below exist.
  const TExpressions lItems = lAnd->GetSubExpressions();
  ASSERT_EQ(lItems.size(), 3);
  EXPECT_EQ(As<TStringExpression>(lItems[0])->GetOperator(), TStringOperator::NotEquals);
  ASSERT_TRUE(As<TExpressionOr>(lItems[1]));
  EXPECT_EQ(As<TExpressionOr>(lItems[1])->Count(), 2);
  EXPECT_EQ(As<TStringExpression>(lItems[2])->GetMetaData(), Target(ptaOwner));

  Ref<TTestItem> lPhoto = Make<TTestItem>(QStringLiteral("a.jpg"));
  // The item passes all three parts: its name is not "tmp", it fits *.jpg, and the owner is bob.
  // Changing nothing but the owner to eve below must then turn the result, which shows that the
  // groups are joined by And and not by Or.
  lPhoto->SetText(Target(ptaFileName), QStringLiteral("a.jpg")).SetText(vt_Owner, QStringLiteral("bob"));
  EXPECT_EQ(lAll->Matches(lPhoto.get())->Value(), TMatchResultValue::Match);
  lPhoto->SetText(vt_Owner, QStringLiteral("eve"));
  EXPECT_EQ(lAll->Matches(lPhoto.get())->Value(), TMatchResultValue::NoMatch);
}

TEST(PatternConversion, OneIncludeAndOneExcludeGiveAnAnd)
{
  // Both patterns have the same target. The exclude must still not become an alternative of the
  // include, or "old.log" would pass through *.log.
  Ref<IPatterns> lList = NewList();
  lList->Add(QStringLiteral("*.log"), Target(ptaFileName), ptyInclude, pcWildcard);
  lList->Add(QStringLiteral("old*"), Target(ptaFileName), ptyExclude, pcWildcard);
  Ref<IExpression> lResult = PatternsToExpression(lList.get());
  ASSERT_TRUE(As<TExpressionAnd>(lResult));
  EXPECT_EQ(As<TExpressionAnd>(lResult)->Count(), 2);

  // An empty list gives an And without items rather than a null reference, so a caller can use the
  // result without a null check. The temporary list lives until the end of the statement, long
  // enough for the raw pointer passed here.
  Ref<IExpression> lEmpty = PatternsToExpression(NewList().get());
  ASSERT_TRUE(As<TExpressionAnd>(lEmpty));
  EXPECT_EQ(As<TExpressionAnd>(lEmpty)->Count(), 0);
  Ref<IExpression> lNil = PatternsToExpression(nullptr);
  EXPECT_TRUE(As<TExpressionAnd>(lNil));
}

// The lists of the command line's /FILTER and /EXCLUDE: a mask that includes filters files
// and lets every folder pass; one that excludes leaves out files and folders of its name.
TEST(PatternConversion, AMaskFiltersFilesAndAnExclusionAlsoFolders)
{
  struct TCase
  {
    const char* Include;
    const char* Exclude;
    const char* Name;
    bool IsFolder;
    TMatchResultValue Expected;
  };
  // With include "*.txt" and exclude "tmp", a folder "tmp" fails by the exclusion although the
  // mask lets folders pass, "sub" passes both, and "b.log" survives the exclusion but fails the
  // mask. In "*.txt;*.log" the semicolon separates alternatives, so either mask is enough for a
  // file.
  const TCase cCases[] = {
      {"*.txt", "", "a.txt", false, TMatchResultValue::Match},
      {"*.txt", "", "b.log", false, TMatchResultValue::NoMatch},
      {"*.txt", "", "sub", true, TMatchResultValue::Match},
      {"*.txt;*.log", "", "sub", true, TMatchResultValue::Match},
      {"*.txt;*.log", "", "b.log", false, TMatchResultValue::Match},
      {"*.txt;*.log", "", "c.bin", false, TMatchResultValue::NoMatch},
      {"", "tmp", "tmp", true, TMatchResultValue::NoMatch},
      {"", "tmp", "tmp", false, TMatchResultValue::NoMatch},
      {"", "tmp", "sub", true, TMatchResultValue::Match},
      {"*.txt", "tmp", "tmp", true, TMatchResultValue::NoMatch},
      {"*.txt", "tmp", "sub", true, TMatchResultValue::Match},
      {"*.txt", "tmp", "a.txt", false, TMatchResultValue::Match},
      {"*.txt", "tmp", "b.log", false, TMatchResultValue::NoMatch},
  };
  for (const TCase& lCase : cCases) {
    // The pattern list is a temporary that this statement creates, while the filter is used
    // further down. The expression therefore must not rely on the raw pointer it was built from.
    const Ref<IExpression> lFilter = PatternsToExpression(
        TPatternList::CreateFor(QString::fromUtf8(lCase.Include), QString::fromUtf8(lCase.Exclude)).get());
    Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(lCase.Name), lCase.IsFolder);
    // The attributes have to agree with the folder flag given to the constructor, 0x10 for a
    // folder and 0x20 for a file, so that a condition gets the same answer whichever of the two it
    // reads.
    lItem->SetPlain(vt_Attributes, lCase.IsFolder ? 0x10 : 0x20);
    EXPECT_EQ(lFilter->Matches(lItem.get())->Value(), lCase.Expected)
        << "include " << lCase.Include << ", exclude " << lCase.Exclude << ": " << lCase.Name;
  }
}

TEST(FileTypeGroupCondition, MembershipOverTheStandardGroups)
{
  struct TCase
  {
    const char* Group;
    TStringOperator Operator;
    bool Negated;
    const char* Name;
    TMatchResultValue Expected;
  };
  // NotEquals and the negated flag each invert membership, so notes.txt matches "Images" through
  // either one. The capitals in "photo.JPG" make no difference. "Miscellaneous Files" takes an
  // extension like zzq but refuses jpg, which belongs to Images.
  const TCase cCases[] = {
      {"Images", TStringOperator::Equals, false, "photo.JPG", TMatchResultValue::Match},
      {"images", TStringOperator::Equals, false, "notes.txt", TMatchResultValue::NoMatch},
      {"Images", TStringOperator::NotEquals, false, "notes.txt", TMatchResultValue::Match},
      {"Images", TStringOperator::Equals, true, "notes.txt", TMatchResultValue::Match},
      {"Miscellaneous Files", TStringOperator::Equals, false, "data.zzq", TMatchResultValue::Match},
      {"Miscellaneous Files", TStringOperator::Equals, false, "photo.jpg", TMatchResultValue::NoMatch},
      {"*.abc", TStringOperator::Equals, false, "x.abc", TMatchResultValue::Match}, // no such group: the text as masks
  };
  for (const TCase& lCase : cCases) {
    Ref<TFileTypeGroupExpression> lCondition =
        Make<TFileTypeGroupExpression>(QString::fromUtf8(lCase.Group), lCase.Operator, lCase.Negated);
    Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(lCase.Name));
    EXPECT_EQ(lCondition->Matches(lItem.get())->Value(), lCase.Expected) << lCase.Group << " " << lCase.Name;
  }
  Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("a.jpg"));
  // The operator must be one the group condition supports, and Contains is not. Construction and
  // matching stand in one statement, so the test holds whichever of the two steps raises the
  // error.
  EXPECT_THROW(
      Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::Contains, false)->Matches(lItem.get()),
      EInvalidArgumentValue);
}

TEST(FileTypeGroupCondition, QueriesListTheGroupMasks)
{
  const QString lProperty = TMetaDataHelper::GetSearchPropertyName(PatternColumn(56));
  // Traced mask by mask: "*.abc" loses its "*." and becomes "abc", "*.d?f" becomes "d*f" because
  // "?" is written as "*", and the lone "*" adds no term. NotEquals then wraps the OR list in NOT
  // ( ).
  Ref<TFileTypeGroupExpression> lUnknown =
      Make<TFileTypeGroupExpression>(QStringLiteral("*.abc;*.d?f;*"), TStringOperator::NotEquals, false);
  EXPECT_EQ(lUnknown->ToSharePointQuery(), QStringLiteral("NOT ((%1:\"abc\" OR %1:\"d*f\"))").arg(lProperty));

  Ref<TFileTypeGroupExpression> lImages =
      Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::Equals, false);
  // The checks cover just the opening of the "or" list and one member, so masks can be added to
  // the group or reordered without breaking the test.
  const QString lJson = lImages->ToJSONFilter();
  EXPECT_TRUE(lJson.startsWith(QStringLiteral("{ \"or\": [ "))) << lJson.toStdString();
  EXPECT_TRUE(lJson.contains(QStringLiteral("\"operator\": \"Equal\", \"value\": \"jpg\" }"))) << lJson.toStdString();

  // "Nothing" is neither a group nor a mask list, so it stays one value and needs no "or" around
  // it. The negation shows up as the operator NotEqual instead of a wrapper around the filter.
  Ref<TFileTypeGroupExpression> lNegated =
      Make<TFileTypeGroupExpression>(QStringLiteral("Nothing"), TStringOperator::Equals, true);
  EXPECT_EQ(lNegated->ToJSONFilter(), QStringLiteral("{ \"property\": \"%1\", \"operator\": \"NotEqual\", \"value\": "
                                                     "\"Nothing\" }")
                                          .arg(TMetaDataHelper::GetCanonicalName(PatternColumn(56))));
}
