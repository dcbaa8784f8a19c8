// The rows of the result lists: the reason a row matched, its place among the child rows
// of its parent as it moves and is disposed; the row of a group of duplicates, its values
// from its members, and how the path-list exporter writes it.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "search/engine/Search.Results.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/search/SearchRowsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

Ref<TSearchResultData> ResultRow(const QString& pPath, const Ref<IHierarchicalObject>& pParent,
                                 const Ref<IMatchReason>& pReason = nullptr)
{
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(htFolder, pPath, nullptr);
  lNode->SetFullPath(pPath);
  return Make<TSearchResultData>(lNode, pParent, pReason);
}

QStringList ChildPaths(const Ref<TSearchResultData>& pRow)
{
  QStringList lResult;
  for (const Ref<IHierarchicalObject>& lChild : pRow->GetChildList()->ToArray())
    lResult.append(lChild->GetFullPath());
  return lResult;
}

} // namespace

TEST(SearchResults, ARowMovesBetweenParentsAndLeavesOnDispose)
{
  const Ref<TSearchResultData> lFirst = ResultRow(QStringLiteral("/first"), nullptr);
  const Ref<TSearchResultData> lSecond = ResultRow(QStringLiteral("/second"), nullptr);
  const Ref<TSearchResultData> lRow = ResultRow(QStringLiteral("/first/row"), lFirst);
  const Ref<TSearchResultData> lOther = ResultRow(QStringLiteral("/first/other"), lFirst);
  EXPECT_EQ(ChildPaths(lFirst), (QStringList{QStringLiteral("/first/row"), QStringLiteral("/first/other")}));

  lRow->SetParent(lSecond);
  EXPECT_EQ(lRow->GetParent().get(), static_cast<IHierarchicalObject*>(lSecond.get()));
  EXPECT_EQ(ChildPaths(lFirst), QStringList{QStringLiteral("/first/other")});
  EXPECT_EQ(ChildPaths(lSecond), QStringList{QStringLiteral("/first/row")});

  lOther->Dispose();
  EXPECT_FALSE(lOther->GetParent());
  EXPECT_TRUE(ChildPaths(lFirst).isEmpty());
  // The child list is made once.
  EXPECT_EQ(lSecond->GetChildList().get(), lSecond->GetChildList().get());
  lRow->Dispose();
}

TEST(SearchResults, TheMatchReasonColumnIsTheReasonsTextAndTheRestTheItems)
{
  const Ref<IMatchReason> lReason = Make<TChildMatchReason>(QStringLiteral("Name starts with tmp"));
  const Ref<TSearchResultData> lWithReason = ResultRow(QStringLiteral("/tmp"), nullptr, lReason);
  const Ref<TSearchResultData> lWithout = ResultRow(QStringLiteral("/data"), nullptr);
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_MatchReason)), lReason->ToString());
  EXPECT_FALSE(lWithReason->GetFormattedString(Own(vt_MatchReason)).isEmpty());
  EXPECT_EQ(lWithout->GetFormattedString(Own(vt_MatchReason)), QString());
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_Name)), QStringLiteral("/tmp"));
  EXPECT_EQ(lWithReason->GetFullPath(), QStringLiteral("/tmp"));
}

TEST(SearchResults, AGroupIsNamedAndSumsTheSizesItsMembersHave)
{
  const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), NoPlainValue);
  const Ref<TSearchResultData> lFirst = ResultRow(QStringLiteral("/a/same.bin"), lGroup);
  const Ref<TSearchResultData> lSecond = ResultRow(QStringLiteral("/b/same.bin"), lGroup);
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), NoPlainValue); // no member has a size yet
  Supports<RootsTest::TNode>(lFirst->DecoratedObject())->SetValue(Own(vt_Size), 300);
  Supports<RootsTest::TNode>(lSecond->DecoratedObject())->SetValue(Own(vt_Size), NoPlainValue);
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), 300);
  Supports<RootsTest::TNode>(lSecond->DecoratedObject())->SetValue(Own(vt_Size), 300);
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), 600);
  EXPECT_EQ(lGroup->GetHierarchicalObjectType(), htFileCollection);
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Name)), QStringLiteral("same.bin"));
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Title)), QStringLiteral("same.bin"));
  EXPECT_EQ(lGroup->GetFullPath(), QString());
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_FullPath)), QString());
  EXPECT_TRUE(Supports<IFileGroup>(Ref<IHierarchicalObject>(lGroup)));
  lFirst->Dispose();
  lSecond->Dispose();
}

TEST(SearchResults, ThePathListWritesAGroupAsItsNameAndItsMembersIndented)
{
  SearchRunTest::RegisterSearchServices();
  const QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TSearchResults> lList = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
  lList->Add(lGroup);
  // Members that wrap tree elements (which have no parent of their own) and plain items.
  const Ref<RootsTest::TNode> lFile = Make<RootsTest::TNode>(htFile, QStringLiteral("same.bin"), nullptr);
  lFile->SetFullPath(QStringLiteral("/a/same.bin"));
  const Ref<TSearchResultData> lElementMember = Make<TSearchResultData>(lFile, lGroup, nullptr);
  const Ref<IHierarchicalObject> lItemMember = SearchRowsTest::RowOf(QStringLiteral("/b/same.bin"));
  Supports<IHasParent<Ref<IHierarchicalObject>>>(lItemMember)->SetParent(lGroup);
  lList->Add(SearchRowsTest::RowOf(QStringLiteral("/c/other.bin")));
  const QString lPaths = lFolder.path() + QStringLiteral("/paths.txt");
  EXPECT_EQ(SearchRowsTest::ExportPathList(lList, lPaths), 0);
  QFile lRead(lPaths);
  ASSERT_TRUE(lRead.open(QIODevice::ReadOnly));
  QString lText = QString::fromUtf8(lRead.readAll());
  lText.remove(QChar(0xFEFF));
  EXPECT_EQ(lText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("same.bin"), QStringLiteral("   /a/same.bin"), QStringLiteral("   /b/same.bin"),
                         QStringLiteral("/c/other.bin")}));
  lElementMember->Dispose();
  DetachChildRows(lGroup);
  TSearchContainer::DisposeInstance();
}
