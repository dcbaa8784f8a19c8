// The expression type catalogue: sorting of the builder's type list, equality of types,
// proposed operators and values, the default row of a panel configuration, the file-group
// values from the groups in force, and the operator comparer.
#include "ExpressionTestSupport.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Types.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each call makes a new object. Tests that compare two of them therefore check equality by
// content, and those that need identity have to keep the returned Ref.
Ref<IExpressionType> NameType()
{
  return Make<TExpressionTypeMetaDataString>(Own(vt_Name), Make<TStringOperatorWrapper>(TStringOperator::Contains));
}

// A compound type carries no operators, values or default operator, so these arguments stay empty.
// The meta object names the expression class the type stands for.
Ref<IExpressionType> AndType()
{
  return Make<TExpressionTypeAndOr>(&TExpressionAnd::staticMetaObject, QStringLiteral("And"), TOperatorList(),
                                    QStringList(), nullptr, QString());
}

QStringList Texts(std::initializer_list<const char*> pTexts)
{
  QStringList lResult;
  for (const char* lText : pTexts)
    lResult.append(QString::fromUtf8(lText));
  return lResult;
}

// Operators are compared through their captions because two lists hold different wrapper objects
// even when they mean the same. The order is kept and is thus part of each comparison.
QStringList Captions(const TOperatorList& pOperators)
{
  QStringList lResult;
  for (const Ref<IOperator>& lOperator : pOperators)
    lResult.append(lOperator->ToString());
  return lResult;
}

// Groups registered by a test; an empty list when gEmpty.
class TTestGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  // Static because the container is given the class and not an instance, so a test has no object
  // on which to set it. The value outlives a test, which is why the fixture resets it in SetUp.
  static inline bool gEmpty = false;

  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    // The list is built anew on each call, so a change of gEmpty takes effect with the next
    // request. "Docs" is added first, which makes it the expected default value.
    Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
    if (!gEmpty) {
      lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Docs"), QStringLiteral("*.txt"), QString(), QString()));
      lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Pictures"), QStringLiteral("*.jpg"), QString(), QString()));
    }
    return lGroups;
  }
};

} // namespace

TEST(ExpressionTypes, ComparerSortsOrdinaryTypesFirstThenSeparatorsThenCompounds)
{
  Ref<IExpressionType> lAnd = AndType();
  Ref<IExpressionType> lName = NameType();
  Ref<IExpressionType> lOther = Make<TExpressionTypeOther>();
  Ref<IExpressionType> lSeparator2 = Make<TExpressionTypeSeparator2>();
  Ref<IExpressionType> lSize = Make<TExpressionTypeMetaDataSize>(Own(vt_Size));
  Ref<IExpressionType> lSeparator1 = Make<TExpressionTypeSeparator1>();
  Ref<IExpressionType> lAttributes = Make<TExpressionTypeAttributes>();
  // The starting order is mixed on purpose, with the compound in front, so that the sort has to
  // move entries.
  QList<Ref<IExpressionType>> lTypes{lAnd, lName, lOther, lSeparator2, lSize, lSeparator1, lAttributes};

  Ref<IComparer<Ref<IExpressionType>>> lComparer = Make<TExpressionTypeComparer>();
  // std::sort needs a strict order, hence "< 0": equal types must not count as smaller. It is also
  // not stable, so two types that compared equal could end up in either order and the expected
  // list would not be reliable.
  std::sort(lTypes.begin(), lTypes.end(), [&](const Ref<IExpressionType>& pLeft, const Ref<IExpressionType>& pRight) {
    return lComparer->Compare(pLeft, pRight) < 0;
  });

  QList<Ref<IExpressionType>> lExpected{lAttributes, lName, lSize, lSeparator1, lOther, lSeparator2, lAnd};
  // Guards the loop below, which uses one index for both lists.
  ASSERT_EQ(lTypes.size(), lExpected.size());
  for (int lIndex = 0; lIndex < lTypes.size(); ++lIndex)
    EXPECT_EQ(lTypes[lIndex].get(), lExpected[lIndex].get())
        << lIndex << " " << lTypes[lIndex]->DisplayName().toStdString();
  // The two separators look alike but rank apart; a type equals itself.
  EXPECT_EQ(lSeparator1->DisplayName(), lSeparator2->DisplayName());
  // The caption is thirteen em dashes for both separators, so the caption alone could not place
  // one before "More filter types..." and the other after it.
  EXPECT_EQ(lSeparator1->DisplayName(), QString(13, QChar(0x2014)));
  EXPECT_EQ(lComparer->Compare(lName, lName), 0);
  EXPECT_EQ(lOther->DisplayName(), QStringLiteral("More filter types..."));
}

TEST(ExpressionTypes, EqualityNeedsSameClassAndCaption)
{
  Ref<IExpressionType> lFirst = NameType();
  // Differs from the first type in the default operator, Equals instead of Contains, which must
  // not affect equality. Both directions are tested because equality has to be symmetric.
  Ref<IExpressionType> lLater =
      Make<TExpressionTypeMetaDataString>(Own(vt_Name), Make<TStringOperatorWrapper>(TStringOperator::Equals));
  EXPECT_TRUE(lFirst->Equals(lLater.get()));
  EXPECT_TRUE(lLater->Equals(lFirst.get()));

  // Same caption, other condition class.
  Ref<IExpressionType> lParent = Make<TExpressionTypeParentFolderName>(false);
  Ref<IExpressionType> lSameCaption = Make<TExpressionTypeMetaDataString>(PatternColumn(57), nullptr);
  // Makes sure the captions really agree. Otherwise the inequality below could come from the
  // caption and would say nothing about the class.
  ASSERT_EQ(lParent->DisplayName(), lSameCaption->DisplayName());
  EXPECT_FALSE(lParent->Equals(lSameCaption.get()));
  EXPECT_FALSE(lSameCaption->Equals(lParent.get()));
  // Same class, other caption.
  EXPECT_FALSE(lFirst->Equals(Make<TExpressionTypeMetaDataString>(Own(vt_Extension), nullptr).get()));
}

TEST(ExpressionTypes, ProposedOperatorsAndValues)
{
  // One type with what it should offer. Operators are held as captions in display order, and a
  // missing default operator is written as an empty text.
  struct TCase
  {
    const char* Name;
    Ref<IExpressionType> Type;
    const QMetaObject* Class;
    QStringList Operators;
    QString DefaultOperator; // empty: none
    QString DefaultValue;
  };
  const QStringList lNumeric = Texts({"<", "<=", "=", ">", ">=", "!="});
  // The size default 52428800 equals 50 * 1024 * 1024. The plain number type gets its operator and
  // value from the constructor, so the "=" and "7" passed in must come back unchanged, while the
  // size and folder depth types supply their own.
  const TCase cCases[] = {
      {"size", Make<TExpressionTypeMetaDataSize>(Own(vt_Size)), &TSizeExpression::staticMetaObject, lNumeric,
       QStringLiteral(">"), QStringLiteral("52428800")},
      {"folder depth", Make<TExpressionTypeMetaDataRecursionLevel>(Own(vt_DirLevel)),
       &TRecursionLevelExpression::staticMetaObject, lNumeric, QStringLiteral("<="), QStringLiteral("1")},
      {"number",
       Make<TExpressionTypeMetaDataNumber>(Own(vt_Size), Make<TOperatorWrapper>(TOperator::Equal), QStringLiteral("7")),
       &TNumericExpression::staticMetaObject, lNumeric, QStringLiteral("="), QStringLiteral("7")},
      {"content", Make<TExpressionTypeFileContent>(), &TFileContentExpression::staticMetaObject,
       Captions({Make<TStringOperatorWrapper>(TStringOperator::Contains),
                 Make<TStringOperatorWrapper>(TStringOperator::NotContains),
                 Make<TStringOperatorWrapper>(TStringOperator::MatchesRegEx),
                 Make<TStringOperatorWrapper>(TStringOperator::NotMatchesRegEx)}),
       QString(), QString()},
      {"parent folder", Make<TExpressionTypeParentFolderName>(true), &TParentFolderNameExpression::staticMetaObject,
       Captions(TExpressionTypeMetaDataString::GetStringOperators()),
       TStringOperatorHelper::GetCaption(TStringOperator::Equals), QString()},
      {"date", Make<TExpressionTypeMetaDataTimespan>(Own(vt_LastChange)), &TTimespanExpression::staticMetaObject,
       Texts({"Is", "Is not"}), QString(), QString()},
      {"attributes", Make<TExpressionTypeAttributes>(), &TAttributeExpression::staticMetaObject,
       Texts({"Set", "Not set"}), QString(), QString()},
  };
  for (const TCase& lCase : cCases) {
    // Adds the row's name to the failures inside this loop pass, as the checks themselves do not
    // say which type they belong to.
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(lCase.Type->ExpressionClass(), lCase.Class);
    EXPECT_EQ(Captions(lCase.Type->Operators()), lCase.Operators);
    Ref<IOperator> lDefault = lCase.Type->DefaultOperator();
    // Some types have no default operator, so the null pointer is turned into an empty text before
    // it is compared.
    EXPECT_EQ(lDefault ? lDefault->ToString() : QString(), lCase.DefaultOperator);
    EXPECT_EQ(lCase.Type->DefaultValue(), lCase.DefaultValue);
  }
}

TEST(ExpressionTypes, StringTypeListsTwelveOperatorsAndRenewsThemOnRefresh)
{
  Ref<IExpressionType> lName = NameType();
  QStringList lExpected;
  using enum TStringOperator;
  // The operators are written out instead of counted up, because their order in the list is part
  // of what is tested: the positive forms first, then the negated ones.
  for (TStringOperator lOperator : {StartsWith, Contains, EndsWith, Equals, Matches, MatchesRegEx, NotEquals,
                                    NotStartsWith, NotContains, NotEndsWith, NotMatches, NotMatchesRegEx})
    lExpected.append(TStringOperatorHelper::GetCaption(lOperator));
  EXPECT_EQ(Captions(lName->Operators()), lExpected);
  EXPECT_EQ(lName->DefaultOperator()->ToString(), TStringOperatorHelper::GetCaption(Contains));

  // Holding a Ref keeps the old operator alive across the refresh. Without it the memory could be
  // reused and a new operator might get the same address, which would make the pointer comparison
  // below fail by chance.
  const Ref<IOperator> lBefore = lName->Operators().first();
  Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lName);
  ASSERT_TRUE(lRefreshable);
  lRefreshable->Refresh(false);
  // New objects with the same captions: after a refresh, an operator pointer kept from before no
  // longer belongs to the list.
  EXPECT_NE(lName->Operators().first().get(), lBefore.get());
  EXPECT_EQ(Captions(lName->Operators()), lExpected);
}

TEST(ExpressionTypes, AttributeValuesSkipTheDirectoryBit)
{
  const QStringList lValues = Make<TExpressionTypeAttributes>()->Values();
  // Among the Windows file attributes the directory bit lies between System and Archive, so these
  // two being neighbours shows that it was left out. The values follow in a fixed order, which is
  // compared as well.
  const QStringList lExpected =
      Texts({"Readonly", "Hidden", "System", "Archive", "Temporary", "Sparse File", "Mount Point / Symbolic Link",
             "Compressed", "Offline", "Content not Indexed", "Encrypted", "Alternate Data Streams", "Virtual",
             "Recall on open", "Pinned", "Unpinned", "Recall on data access"});
  EXPECT_EQ(lValues, lExpected);
}

TEST(ExpressionTypes, DefaultRowIsTheLastNameColumnType)
{
  Ref<IExpressionType> lSize = Make<TExpressionTypeMetaDataSize>(Own(vt_Size));
  Ref<IExpressionType> lExtension = Make<TExpressionTypeMetaDataString>(Own(vt_Extension), nullptr);
  Ref<IExpressionPanelConfiguration> lConfiguration =
      Make<TExpressionPanelConfiguration>(QList<Ref<IExpressionType>>{lSize, NameType(), lExtension});
  // The list is size, name, extension, so the name type sits at index 1.
  EXPECT_EQ(lConfiguration->GetDefaultExpressionTypeIndex(), 1);
  EXPECT_EQ(lConfiguration->GetSupportedExpressionTypesDisplayNames(),
            (QStringList{lSize->DisplayName(), NameType()->DisplayName(), lExtension->DisplayName()}));

  // The live list: a change rebuilds at once.
  lConfiguration->SupportedExpressionTypes()->Add(NameType());
  // The added name type is at index 3 and takes over from the one at 1: with several candidates
  // the last one wins.
  EXPECT_EQ(lConfiguration->GetDefaultExpressionTypeIndex(), 3);
  EXPECT_EQ(lConfiguration->GetSupportedExpressionTypesDisplayNames().size(), 4);
  // Removing the size type shifts the rest down by one, leaving name, extension, name. The default
  // therefore moves from 3 to 2 and still points to the last name type.
  lConfiguration->SupportedExpressionTypes()->Delete(0);
  EXPECT_EQ(lConfiguration->GetSupportedExpressionTypesDisplayNames().first(), NameType()->DisplayName());
  EXPECT_EQ(lConfiguration->GetDefaultExpressionTypeIndex(), 2);

  // Without a name type the index keeps its value.
  Ref<IExpressionPanelConfiguration> lNoName =
      Make<TExpressionPanelConfiguration>(QList<Ref<IExpressionType>>{lSize, lExtension});
  EXPECT_EQ(lNoName->GetDefaultExpressionTypeIndex(), 0);
  // An index set by hand must survive the rebuild that the following Add causes, since there is no
  // name type to replace it.
  lNoName->SetDefaultExpressionTypeIndex(1);
  lNoName->SupportedExpressionTypes()->Add(Make<TExpressionTypeOther>());
  EXPECT_EQ(lNoName->GetDefaultExpressionTypeIndex(), 1);
}

TEST(ExpressionTypes, ListOutlivesItsConfiguration)
{
  // Declared outside the block so that it is still held when the configuration's Ref goes away at
  // the closing brace.
  Ref<TExpressionTypeList> lList;
  {
    Ref<IExpressionPanelConfiguration> lConfiguration =
        Make<TExpressionPanelConfiguration>(QList<Ref<IExpressionType>>{NameType()});
    lList = lConfiguration->SupportedExpressionTypes();
  }
  // A change to the list normally makes the configuration rebuild. Here its last Ref in the test
  // is gone, so the Add must work without it.
  lList->Add(NameType());
  EXPECT_EQ(lList->ToArray().size(), 2);
}

// Puts the test provider into the global container for one test at a time. The container is shared
// by the whole process, so tests that expect no provider depend on TearDown clearing it.
class ExpressionTypesWithGroups : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TTestGroupsProvider::gEmpty = false;
    // Registration has to come before Build, and both before the type under test asks for its
    // groups.
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TTestGroupsProvider>();
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

TEST_F(ExpressionTypesWithGroups, FileGroupValuesComeFromTheGroupsInForce)
{
  Ref<IExpressionType> lGroups = Make<TExpressionTypeFileGroup>();
  EXPECT_EQ(lGroups->ExpressionClass(), &TFileTypeGroupExpression::staticMetaObject);
  EXPECT_EQ(lGroups->Values(), Texts({"Docs", "Pictures"}));
  EXPECT_EQ(lGroups->DefaultValue(), QStringLiteral("Docs"));
  EXPECT_EQ(Captions(lGroups->Operators()),
            (QStringList{TStringOperatorHelper::GetCaption(TStringOperator::Equals),
                         TStringOperatorHelper::GetCaption(TStringOperator::NotEquals)}));
  // "Is" is none of the operators: the builder falls back to the first.
  EXPECT_EQ(lGroups->DefaultOperator()->ToString(), QStringLiteral("Is"));
  // The default is not taken from the offered list, so code that looks it up there must be ready
  // to find nothing.
  EXPECT_FALSE(lGroups->Operators().contains(lGroups->DefaultOperator()));

  TTestGroupsProvider::gEmpty = true;
  // The type exists already when the groups vanish, and the refresh is what makes it take up the
  // new state. An empty list must then give an empty default value rather than a read of a first
  // entry that is not there.
  Supports<IRefreshable>(lGroups)->Refresh(false);
  EXPECT_TRUE(lGroups->Values().isEmpty());
  EXPECT_EQ(lGroups->DefaultValue(), QString());
}

TEST(ExpressionTypes, FileGroupFallsBackToStandardGroups)
{
  // This test uses no fixture and registers no provider, which is the condition for the fallback.
  Ref<IExpressionType> lGroups = Make<TExpressionTypeFileGroup>();
  Ref<IFileTypeGroups> lStandard = Make<TStandardFileTypes>();
  // Guards the GetItem(0) below and keeps the size comparison from passing with two empty lists.
  ASSERT_GT(lStandard->GetCount(), 0);
  EXPECT_EQ(lGroups->Values().size(), lStandard->GetCount());
  EXPECT_EQ(lGroups->DefaultValue(), lStandard->GetItem(0)->GetCaption());
}

TEST(ExpressionTypes, OperatorComparerComparesCaptions)
{
  Ref<IEqualityComparer<Ref<IOperator>>> lComparer = TOperatorEqualityComparer::Instance();
  // Instance must hand out one shared object, so the pointers are compared and not just the
  // behaviour.
  EXPECT_EQ(lComparer.get(), TOperatorEqualityComparer::Instance().get());
  // Two separate wrapper objects with the same caption count as equal, unlike in a comparison of
  // pointers. A null operand on the right must give false and not crash.
  EXPECT_TRUE(lComparer->Equals(Make<TStringOperatorWrapper>(TStringOperator::Contains),
                                Make<TStringOperatorWrapper>(TStringOperator::Contains)));
  EXPECT_FALSE(lComparer->Equals(Make<TBinaryOperatorWrapper>(TBinaryOperator::IsYes),
                                 Make<TStringOperatorWrapper>(TStringOperator::Equals)));
  EXPECT_FALSE(lComparer->Equals(Make<TOperatorWrapper>(TOperator::Smaller), nullptr));
  EXPECT_EQ(Make<TAccessOperatorWrapper>(TAccessOperator::AllowedOrDenied)->ToString(),
            QStringLiteral("Access allowed or denied"));
}

TEST(ExpressionTypes, PermissionTypeOffersTheAccessOperators)
{
  Ref<IExpressionType> lPermissions = Make<TExpressionTypePermissions>();
  QStringList lExpected;
  // Walks the access operators by number, relying on values from 0 to AccessOperatorCount - 1. A
  // missing operator or a changed order in the type's list makes the comparison fail.
  for (int lOrdinal = 0; lOrdinal < AccessOperatorCount; ++lOrdinal)
    lExpected.append(TAccessOperatorHelper::GetCaption(static_cast<TAccessOperator>(lOrdinal)));
  EXPECT_EQ(Captions(lPermissions->Operators()), lExpected);
  EXPECT_EQ(lPermissions->DefaultOperator(), nullptr);
  EXPECT_TRUE(lPermissions->Values().isEmpty());
  Ref<IMetaDataExpressionType> lMetaData = Supports<IMetaDataExpressionType>(lPermissions);
  // The metadata is read through this pointer next, so a type without the interface must end the
  // test here.
  ASSERT_TRUE(lMetaData);
  EXPECT_EQ(lMetaData->MetaData(), TViewTypeHelper::ToMetaData(vt_Permissions));
  EXPECT_FALSE(TExpressionType::IsDefault(lPermissions.get()));
}
