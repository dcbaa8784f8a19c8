// The rows of the result lists: the reason a row matched, its place among the child rows
// of its parent as it moves and is disposed; the row of a group of duplicates, its values
// from its members, and how the path-list exporter writes it.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "search/engine/Search.Results.h"
#include "tests/scanning/RootsTestSupport.h"
#include "tests/search/SearchRowsTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The path serves as name and as full path of the node. The node itself has no parent; pParent is
// the parent of the row, which thereby joins that row's children.
Ref<TSearchResultData> ResultRow(const QString& pPath, const Ref<IHierarchicalObject>& pParent,
                                 const Ref<IMatchReason>& pReason = nullptr)
{
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(htFolder, pPath, nullptr);
  lNode->SetFullPath(pPath);
  return Make<TSearchResultData>(lNode, pParent, pReason);
}

// The paths come in the order of the child list, so comparing them also checks the order in which
// rows joined.
QStringList ChildPaths(const Ref<TSearchResultData>& pRow)
{
  QStringList lResult;
  for (const Ref<IHierarchicalObject>& lChild : pRow->GetChildList()->ToArray())
    lResult.append(lChild->GetFullPath());
  return lResult;
}

// A found file whose change time is its plain vt_LastChange value.
class TChangeDatedNode : public RootsTest::TNode
{
public:
  using RootsTest::TNode::TNode;
  // Without this override the date set by a test as a plain value would not be what callers of
  // GetLastChangeDate see.
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(GetPlainValue(Own(vt_LastChange))); }
};

// One member of a group: its plain value or its text of one column.
struct TMemberValue
{
  // NoPlainValue means that nothing is set and differs from 0: the cases with dates of 0 do set a
  // value.
  int64_t Plain = NoPlainValue;
  const char* Text = nullptr; // nullptr: none set
};

// Callers may drop the returned row, as the loops over the cases do; it is already among the
// group's children then.
Ref<TSearchResultData> GroupMember(const Ref<IHierarchicalObject>& pGroup, const TShellColumnId& pColumn,
                                   const TMemberValue& pValue)
{
  Ref<TChangeDatedNode> lNode = Make<TChangeDatedNode>(htFile, QStringLiteral("same.bin"), nullptr);
  if (pValue.Plain != NoPlainValue)
    lNode->SetValue(pColumn, pValue.Plain);
  // An empty text is still set on the node; only nullptr leaves the column alone. The cases with
  // an empty owner depend on this difference.
  if (pValue.Text)
    lNode->SetText(pColumn, QString::fromUtf8(pValue.Text));
  return Make<TSearchResultData>(lNode, pGroup, nullptr);
}

// Changes the node behind the row and not the row, so no member comes or goes and the group keeps
// what it has worked out.
void SetMemberText(const Ref<TSearchResultData>& pMember, const TShellColumnId& pColumn, const QString& pText)
{
  Supports<RootsTest::TNode>(pMember->DecoratedObject())->SetText(pColumn, pText);
}

// 2026-06-01 12:00:00 UTC at the start of a block of 2^24 ticks.
constexpr int64_t cGroupTime = 134249040000000000LL & ~int64_t(0xFFFFFF);
// A tick is 100 ns. A block of 2^24 ticks lasts about 1.68 s, so from the start of a block one
// second more stays inside it and two seconds more reach the next.
constexpr int64_t cSecond = 10000000;

} // namespace

TEST(SearchResults, AGroupsValuesComeFromItsMembers)
{
  // Uses the format of the current model settings, so the expected text does not depend on a fixed
  // date format.
  const auto lDate = [](int64_t pTicks) {
    return TQivFileTime(pTicks).ToString(TModelSettings::Current()->DateTimeFormat);
  };
  struct TCase
  {
    const char* Name;
    TViewType Column;
    QList<TMemberValue> Members;
    int64_t Plain;
    // QString() is null and skips the check, while QStringLiteral("") is empty but not null, so
    // the case without dates does check for an empty text.
    QString Formatted; // null: not checked
  };
  const QString lMultiple = QStringLiteral("[multiple]");
  // Dates are compared with the previous member and not with the first: at 0, 1.5 and 3 s each
  // step is 1.5 s, so the last date stands although the ends are 3 s apart. Once two members
  // differ the result stays [multiple], even if later ones agree. For texts an empty value before
  // "alice" is passed over, but one after it counts as a difference.
  const QList<TCase> lCases{
      {"sizes skip the marker", vt_Size, {{100}, {NoPlainValue}, {250}}, 350, QString()},
      {"no member has a size", vt_Allocated, {{NoPlainValue}, {NoPlainValue}}, NoPlainValue, QString()},
      {"a count is summed", vt_Wasted, {{4}, {5}}, 9, QStringLiteral("9")},
      {"equal dates", vt_LastChange, {{cGroupTime}, {cGroupTime}}, cGroupTime, lDate(cGroupTime)},
      {"dates 1 s apart: the last",
       vt_LastChange,
       {{cGroupTime}, {cGroupTime + cSecond}},
       cGroupTime + cSecond,
       lDate(cGroupTime + cSecond)},
      {"each within 2 s of the previous",
       vt_CreationDate,
       {{cGroupTime}, {cGroupTime + 3 * cSecond / 2}, {cGroupTime + 3 * cSecond}},
       cGroupTime + 3 * cSecond,
       lDate(cGroupTime + 3 * cSecond)},
      {"dates 3 s apart", vt_LastAccess, {{cGroupTime}, {cGroupTime + 3 * cSecond}}, 0, lMultiple},
      {"dates that differ, then equal ones",
       vt_LastChange,
       {{cGroupTime}, {cGroupTime + 3 * cSecond}, {cGroupTime + 3 * cSecond}},
       0,
       lMultiple},
      {"no dates", vt_LastChange, {{0}, {0}}, 0, QStringLiteral("")},
      {"texts equal but for case: the last",
       vt_Owner,
       {{NoPlainValue, "alice"}, {NoPlainValue, "ALICE"}},
       0,
       QStringLiteral("ALICE")},
      {"differing texts", vt_Owner, {{NoPlainValue, "alice"}, {NoPlainValue, "bob"}}, 0, lMultiple},
      {"empty after non-empty", vt_Owner, {{NoPlainValue, "alice"}, {NoPlainValue, ""}}, 0, lMultiple},
      {"non-empty after empty", vt_Owner, {{NoPlainValue, ""}, {NoPlainValue, "alice"}}, 0, QStringLiteral("alice")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
    for (const TMemberValue& lValue : lCase.Members)
      GroupMember(lGroup, Own(lCase.Column), lValue);
    EXPECT_EQ(lGroup->GetPlainValue(Own(lCase.Column)), lCase.Plain);
    if (!lCase.Formatted.isNull()) {
      EXPECT_EQ(lGroup->GetFormattedString(Own(lCase.Column)), lCase.Formatted);
    }
    // Members refer to the group as their parent and the group lists them, so this tie is cut
    // before the case ends.
    DetachChildRows(lGroup);
  }
}

TEST(SearchResults, AGroupsAverageSizeRoundsHalvesToEven)
{
  struct TCase
  {
    QList<TMemberValue> Sizes;
    int64_t Average;
  };
  // The sum is divided by the number of all members, also those without a size: 5 and none give 5
  // / 2 = 2.5, rounded to 2. The halves 1.5, 2.5 and 3.5 together rule out cutting off (1 for the
  // first) and rounding up (3 for the second). With no size at all the marker comes back instead
  // of 0.
  const QList<TCase> lCases{
      {{{1}, {2}}, 2},            // 1.5
      {{{1}, {4}}, 2},            // 2.5
      {{{3}, {4}}, 4},            // 3.5
      {{{1}, {1}, {2}}, 1},       // 1.33
      {{{1}, {2}, {2}}, 2},       // 1.67
      {{{5}, {NoPlainValue}}, 2}, // 5 / 2 members
      {{{NoPlainValue}, {NoPlainValue}}, NoPlainValue},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Average);
    const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
    for (const TMemberValue& lValue : lCase.Sizes)
      GroupMember(lGroup, Own(vt_Size), lValue);
    EXPECT_EQ(lGroup->GetPlainValue(Own(vt_AverageFileSize)), lCase.Average);
    DetachChildRows(lGroup);
  }
}

TEST(SearchResults, AGroupKeepsItsValuesUntilAMemberComesOrGoes)
{
  const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
  const auto lMember = [&lGroup](const char* pOwner, int64_t pChanged) {
    const Ref<TSearchResultData> lRow = GroupMember(lGroup, Own(vt_Owner), {NoPlainValue, pOwner});
    // The time is set after the row has joined, so it is in place only because the group is not
    // asked for its date before lMember returns.
    Supports<RootsTest::TNode>(lRow->DecoratedObject())->SetValue(Own(vt_LastChange), pChanged);
    return lRow;
  };
  const Ref<TSearchResultData> lFirst = lMember("alice", cGroupTime);
  const Ref<TSearchResultData> lSecond = lMember("alice", cGroupTime);
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("alice"));
  EXPECT_EQ(lGroup->GetLastChangeDate(), TQivFileTime(cGroupTime));
  // From here on the members hold alice and bob, but no member has come or gone, so the group has
  // no cause to look again.
  SetMemberText(lSecond, Own(vt_Owner), QStringLiteral("bob"));
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("alice")); // kept

  // A member comes: both values are worked out again.
  const Ref<TSearchResultData> lThird = lMember("alice", cGroupTime + 3 * cSecond);
  // The change to bob shows only now: alice, bob, alice are worked out anew as differing.
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("[multiple]"));
  // The third date lies 3 s after the others, beyond the 2 s that still count as equal, and a
  // group with differing dates returns an empty time.
  EXPECT_EQ(lGroup->GetLastChangeDate(), TQivFileTime());

  // Members go.
  lSecond->Dispose();
  lThird->Dispose();
  // Only the first member is left, so both values are again its own; leaving drops the kept values
  // just as joining does.
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("alice"));
  EXPECT_EQ(lGroup->GetLastChangeDate(), TQivFileTime(cGroupTime));
  SetMemberText(lFirst, Own(vt_Owner), QStringLiteral("carol"));
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("alice")); // kept
  // The parent stays the same, yet the call has to count as a change of members; otherwise the
  // group would go on showing alice.
  lFirst->SetParent(lGroup);                                                     // leaves and joins again
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Owner)), QStringLiteral("carol"));
  EXPECT_EQ(lGroup->GetAdditionalMetaData(), TDuplicatesGroup::GroupMetaData());
  DetachChildRows(lGroup);
}

TEST(SearchResults, DuplicateEntriesCompareByTheirColumnsInTurn)
{
  struct TEntry
  {
    int64_t Changed;
    int64_t Size;
    const char* Hash = ""; // empty: none
  };
  struct TCase
  {
    const char* Name;
    TMetaDataArray Columns; // empty: the default comparer
    TEntry Left;
    TEntry Right;
    // Only the sign is compared, since a comparer may return any positive or negative number.
    int Sign;
  };
  // Two seconds are 20,000,000 ticks, more than the 16,777,216 of a block, so those times differ,
  // while one second leaves them equal and the next column decides: 300 against 200 gives 1. An
  // earlier column wins over a later one: size 100 against 200 gives -1 although its time is
  // later, and hash 02 against 01 gives 1 although its size is smaller.
  const QList<TCase> lCases{
      {"by size by default", {}, {cGroupTime, 100}, {cGroupTime, 200}, -1},
      {"change times 1 s apart in one block", {Own(vt_LastChange)}, {cGroupTime, 1}, {cGroupTime + cSecond, 2}, 0},
      {"change times in different blocks", {Own(vt_LastChange)}, {cGroupTime + 2 * cSecond, 1}, {cGroupTime, 1}, 1},
      {"equal times, then the size",
       {Own(vt_LastChange), Own(vt_Size)},
       {cGroupTime, 300},
       {cGroupTime + cSecond, 200},
       1},
      {"the first column decides",
       {Own(vt_Size), Own(vt_LastChange)},
       {cGroupTime + 2 * cSecond, 100},
       {cGroupTime, 200},
       -1},
      {"equal in every column", {Own(vt_Size), Own(vt_LastChange)}, {cGroupTime, 100}, {cGroupTime, 100}, 0},
      {"equal hashes", {Own(vt_MD5), Own(vt_Size)}, {cGroupTime, 1, "00ff"}, {cGroupTime, 2, "00ff"}, -1},
      {"hashes differ", {Own(vt_MD5), Own(vt_Size)}, {cGroupTime, 1, "02"}, {cGroupTime, 2, "01"}, 1},
  };
  const auto lEntry = [](const TEntry& pEntry) {
    Ref<TChangeDatedNode> lNode = Make<TChangeDatedNode>(htFile, QStringLiteral("same.bin"), nullptr);
    lNode->SetValue(Own(vt_LastChange), pEntry.Changed);
    lNode->SetValue(Own(vt_Size), pEntry.Size);
    const Ref<TSearchResultData> lRow = Make<TSearchResultData>(lNode, nullptr, nullptr);
    if (*pEntry.Hash) {
      TMD5Hash lHash;
      lHash.Assign(QString::fromUtf8(pEntry.Hash));
      // The digest is set on the row, not on the wrapped node, so the comparer has to ask the row
      // for it.
      lRow->SetMD5Hash(lHash);
    }
    return Ref<IHierarchicalObject>(lRow);
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<IComparer<Ref<IHierarchicalObject>>> lComparer =
        lCase.Columns.isEmpty() ? Make<TDuplicateFileListEntryComparer>()
                                : Make<TDuplicateFileListEntryComparer>(lCase.Columns);
    const int lResult = lComparer->Compare(lEntry(lCase.Left), lEntry(lCase.Right));
    // Turns the result into -1, 0 or 1: for 5 it is 1 - 0, for -5 it is 0 - 1.
    EXPECT_EQ((lResult > 0) - (lResult < 0), lCase.Sign);
  }
}

TEST(SearchResults, ARowMovesBetweenParentsAndLeavesOnDispose)
{
  const Ref<TSearchResultData> lFirst = ResultRow(QStringLiteral("/first"), nullptr);
  const Ref<TSearchResultData> lSecond = ResultRow(QStringLiteral("/second"), nullptr);
  const Ref<TSearchResultData> lRow = ResultRow(QStringLiteral("/first/row"), lFirst);
  const Ref<TSearchResultData> lOther = ResultRow(QStringLiteral("/first/other"), lFirst);
  EXPECT_EQ(ChildPaths(lFirst), (QStringList{QStringLiteral("/first/row"), QStringLiteral("/first/other")}));

  // One call does both halves of the move: the row leaves the children of the first parent and
  // joins those of the second.
  lRow->SetParent(lSecond);
  EXPECT_EQ(lRow->GetParent().get(), static_cast<IHierarchicalObject*>(lSecond.get()));
  EXPECT_EQ(ChildPaths(lFirst), QStringList{QStringLiteral("/first/other")});
  EXPECT_EQ(ChildPaths(lSecond), QStringList{QStringLiteral("/first/row")});

  // Dispose clears the parent and takes the row out of the parent's list, although lOther still
  // holds the object.
  lOther->Dispose();
  EXPECT_FALSE(lOther->GetParent());
  EXPECT_TRUE(ChildPaths(lFirst).isEmpty());
  // The child list is made once.
  EXPECT_EQ(lSecond->GetChildList().get(), lSecond->GetChildList().get());
  lRow->Dispose();
}

TEST(SearchResults, TheMatchReasonColumnIsTheReasonsTextAndTheRestTheItems)
{
  // The expected text is taken from the reason's own ToString, so the test does not fix how a
  // child reason words itself.
  const Ref<IMatchReason> lReason = Make<TChildMatchReason>(QStringLiteral("Name starts with tmp"));
  const Ref<TSearchResultData> lWithReason = ResultRow(QStringLiteral("/tmp"), nullptr, lReason);
  const Ref<TSearchResultData> lWithout = ResultRow(QStringLiteral("/data"), nullptr);
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_MatchReason)), lReason->ToString());
  // Without this check the comparison above would also pass if both texts were empty.
  EXPECT_FALSE(lWithReason->GetFormattedString(Own(vt_MatchReason)).isEmpty());
  EXPECT_EQ(lWithout->GetFormattedString(Own(vt_MatchReason)), QString());
  // Any other column is answered by the wrapped node, whose name is the whole path because
  // ResultRow uses it for both.
  EXPECT_EQ(lWithReason->GetFormattedString(Own(vt_Name)), QStringLiteral("/tmp"));
  EXPECT_EQ(lWithReason->GetFullPath(), QStringLiteral("/tmp"));
}

TEST(SearchResults, TheHintAndTheHashColumnsOfARow)
{
  const QString lMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString lSha = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
  // "Matching Criteria: " padded to 30 characters.
  const QString lCriteriaLine = QStringLiteral("\r\nMatching Criteria:            ");
  struct TCase
  {
    const char* Name;
    THierarchicalObjectType Type;
    bool WithReason;
    // Says whether the row shows the hashes of its node. It is true for files only, although each
    // node gets both texts.
    bool HasHashes;
    const char* RowHash = nullptr; // the row's own digest; nullptr: none
  };
  // A digest set on the row goes before the one of the node and is shown for a folder too. It is
  // an MD5 digest, so the SHA256 column does not change with it.
  const QList<TCase> lCases{
      {"a file with a reason", htFile, true, true},
      {"a file without a reason", htFile, false, true},
      {"a folder", htFolder, true, false},
      {"a file with a digest of its own", htFile, false, true, "00112233445566778899aabbccddeeff"},
      {"a folder with a digest", htFolder, false, false, "00112233445566778899aabbccddeeff"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(lCase.Type, QStringLiteral("tmp"), nullptr);
    lNode->SetText(Own(vt_LongHintText), QStringLiteral("tmp"));
    // Set for folders as well, so an empty hash column there comes from the row holding the text
    // back and not from a node without one.
    lNode->SetText(Own(vt_MD5), lMd5);
    lNode->SetText(Own(vt_SHA256), lSha);
    // The cast to Ref<IMatchReason> gives both branches a common type; the concrete reference and
    // nullptr would leave the variable's type out of the choice.
    const Ref<IMatchReason> lReason =
        lCase.WithReason ? Ref<IMatchReason>(Make<TChildMatchReason>(QStringLiteral("Name starts with tmp"))) : nullptr;
    const Ref<TSearchResultData> lRow = Make<TSearchResultData>(lNode, nullptr, lReason);
    // The reason is asked for its text only in the branch where it exists; it is null in the other
    // cases.
    EXPECT_EQ(lRow->GetFormattedString(Own(vt_LongHintText)),
              lCase.WithReason ? QStringLiteral("tmp") + lCriteriaLine + lReason->ToString() : QStringLiteral("tmp"));
    if (lCase.RowHash) {
      TMD5Hash lHash;
      lHash.Assign(QString::fromUtf8(lCase.RowHash));
      lRow->SetMD5Hash(lHash);
    }
    EXPECT_EQ(lRow->GetFormattedString(Own(vt_MD5)),
              lCase.RowHash ? QString::fromUtf8(lCase.RowHash) : (lCase.HasHashes ? lMd5 : QString()));
    EXPECT_EQ(lRow->GetFormattedString(Own(vt_SHA256)), lCase.HasHashes ? lSha : QString());
  }
}

TEST(SearchResults, AGroupIsNamedAndSumsTheSizesItsMembersHave)
{
  const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
  // A group without members has no size, which is not the same as a size of 0.
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), NoPlainValue);
  const Ref<TSearchResultData> lFirst = ResultRow(QStringLiteral("/a/same.bin"), lGroup);
  const Ref<TSearchResultData> lSecond = ResultRow(QStringLiteral("/b/same.bin"), lGroup);
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), NoPlainValue); // no member has a size yet
  Supports<RootsTest::TNode>(lFirst->DecoratedObject())->SetValue(Own(vt_Size), 300);
  Supports<RootsTest::TNode>(lSecond->DecoratedObject())->SetValue(Own(vt_Size), NoPlainValue);
  // The member without a size adds nothing: the marker is skipped and not summed as a number.
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), 300);
  Supports<RootsTest::TNode>(lSecond->DecoratedObject())->SetValue(Own(vt_Size), 300);
  // The sum goes from 300 to 600 though no member came or went. Unlike the owner text and the
  // change date, the size is worked out at each request.
  EXPECT_EQ(lGroup->GetPlainValue(Own(vt_Size)), 600);
  EXPECT_EQ(lGroup->GetHierarchicalObjectType(), htFileCollection);
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Name)), QStringLiteral("same.bin"));
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_Title)), QStringLiteral("same.bin"));
  // The members lie in different folders, so the group itself has no path, and the full path
  // column is empty as well.
  EXPECT_EQ(lGroup->GetFullPath(), QString());
  EXPECT_EQ(lGroup->GetFormattedString(Own(vt_FullPath)), QString());
  EXPECT_TRUE(Supports<IFileGroup>(Ref<IHierarchicalObject>(lGroup)));
  lFirst->Dispose();
  lSecond->Dispose();
}

TEST(SearchResults, ThePathListWritesAGroupAsItsNameAndItsMembersIndented)
{
  // The search services have to be registered before the export runs.
  SearchRunTest::RegisterSearchServices();
  const QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TSearchResults> lList = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  const Ref<TDuplicatesGroup> lGroup = Make<TDuplicatesGroup>(QStringLiteral("same.bin"));
  // Only the group and the other file are put into the list. The two members are not, so their
  // lines in the output can only come from the group's children.
  lList->Add(lGroup);
  // Members that wrap tree elements (which have no parent of their own) and plain items.
  const Ref<RootsTest::TNode> lFile = Make<RootsTest::TNode>(htFile, QStringLiteral("same.bin"), nullptr);
  lFile->SetFullPath(QStringLiteral("/a/same.bin"));
  const Ref<TSearchResultData> lElementMember = Make<TSearchResultData>(lFile, lGroup, nullptr);
  const Ref<IHierarchicalObject> lItemMember = SearchRowsTest::RowOf(QStringLiteral("/b/same.bin"));
  // The plain item is no TSearchResultData and takes no parent when it is made; it joins the group
  // through the interface for objects with a parent.
  Supports<IHasParent<Ref<IHierarchicalObject>>>(lItemMember)->SetParent(lGroup);
  lList->Add(SearchRowsTest::RowOf(QStringLiteral("/c/other.bin")));
  const QString lPaths = lFolder.path() + QStringLiteral("/paths.txt");
  EXPECT_EQ(SearchRowsTest::ExportPathList(lList, lPaths), 0);
  QFile lRead(lPaths);
  ASSERT_TRUE(lRead.open(QIODevice::ReadOnly));
  QString lText = QString::fromUtf8(lRead.readAll());
  // U+FEFF is the byte order mark. Left in, it would stick to the first line, which would then not
  // equal same.bin.
  lText.remove(QChar(0xFEFF));
  // Lines end in CR LF; skipping empty parts drops the piece after the last line break. A member
  // is indented by three blanks, whichever kind of object it is.
  EXPECT_EQ(lText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("same.bin"), QStringLiteral("   /a/same.bin"), QStringLiteral("   /b/same.bin"),
                         QStringLiteral("/c/other.bin")}));
  lElementMember->Dispose();
  DetachChildRows(lGroup);
  // The instance is shared across the process, so it is dropped here and not carried over into the
  // next test.
  TSearchContainer::DisposeInstance();
}
