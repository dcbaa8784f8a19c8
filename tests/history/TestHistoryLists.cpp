// History entries and lists: merging the lists of several roots into one curve, the
// aggregate root's list, dates within the same-scan tolerance, pattern texts of older
// history files, and reloading after invalidation.
#include "tests/history/HistoryTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The list of pRoot holding entries (date, size).
Ref<THistoryDataList> ListOf(const QList<std::pair<TDateTime, int64_t>>& pEntries, const Ref<IHistoryListOwner>& pOwner)
{
  // Every call makes a fresh root with the path "/" while the owner is passed in, so the lists of
  // one test share the fixture's owner and differ only in their entries.
  const Ref<THistoryDataList> lList = THistoryDataList::Create(Make<THistoryTestRoot>(QStringLiteral("/")), pOwner);
  for (const auto& [lDate, lSize] : pEntries)
    lList->Add(HistoryEntry(lDate, lSize));
  return lList;
}

// Flattens a list to (date, size) pairs, so that one EXPECT_EQ compares the whole curve, its order
// and repeated dates included: two entries of one date stay two pairs.
QList<std::pair<TDateTime, int64_t>> EntriesOf(const Ref<IHistoryDataList>& pList)
{
  QList<std::pair<TDateTime, int64_t>> lEntries;
  for (const Ref<IHistoryData>& lData : pList->ToArray())
    lEntries.append({lData->GetDate(), lData->GetSizeData()->GetSize()});
  return lEntries;
}

class HistoryListsTest : public ::testing::Test
{
protected:
  // Google Test calls this even when a failed ASSERT has left the test body early, so the owner is
  // cleared after a test that never reached its own Dispose calls too.
  void TearDown() override { fOwner->Clear(); }
  Ref<THistoryTestOwner> fOwner = Make<THistoryTestOwner>();
};

TEST_F(HistoryListsTest, MergeSumsTheCurvesByDate)
{
  using TEntries = QList<std::pair<TDateTime, int64_t>>;
  struct TCase
  {
    TEntries Mine;
    TEntries Other;
    TEntries Expected;
  };
  // Each expected entry sums one entry of either list and takes the later date of the two. In the
  // third case these are 3+5 at date 5, 10+5 at date 10 and 10+6 at date 10, so date 10 comes
  // twice and date 6 not at all. An empty list on either side leaves the other curve as it is.
  const TCase lCases[] = {
      {{{1, 1}, {3, 3}, {5, 5}}, {}, {{1, 1}, {3, 3}, {5, 5}}},
      {{}, {{1, 1}, {3, 3}}, {{1, 1}, {3, 3}}},
      {{{3, 3}, {10, 10}}, {{5, 5}, {6, 6}}, {{5, 8}, {10, 15}, {10, 16}}},
      // The other list starts first: of its entries before this list's first one only the
      // last is summed.
      {{{5, 5}, {6, 6}}, {{1, 1}, {2, 2}, {7, 7}}, {{5, 7}, {7, 12}, {7, 13}}},
  };
  for (const TCase& lCase : lCases) {
    const Ref<THistoryDataList> lMine = ListOf(lCase.Mine, fOwner);
    const Ref<THistoryDataList> lOther = ListOf(lCase.Other, fOwner);
    lMine->Merge(lOther);
    EXPECT_EQ(EntriesOf(lMine), lCase.Expected);
    // The other list is unchanged, and the merged entries are copies.
    EXPECT_EQ(EntriesOf(lOther), lCase.Other);
    // The count is read after the merge, so only the first case, whose other list is empty, is
    // skipped. The second matters most: this list was empty and took all its entries from the
    // other one, and must still hold objects of its own.
    if (lMine->GetCount() > 0 && lOther->GetCount() > 0) {
      EXPECT_NE(lMine->GetItem(0).get(), lOther->GetItem(0).get());
    }
    lMine->Dispose();
    lOther->Dispose();
  }
}

TEST_F(HistoryListsTest, ContainsDateWithinTheSameScanTolerance)
{
  // Dates count in days, so a second is 1/86400 of one.
  const double lSecond = 1.0 / 86400;
  const Ref<THistoryDataList> lList = ListOf({{45000.5, 1}}, fOwner);
  lList->Refresh(); // its root "/" has no database: the entries stay
  struct TCase
  {
    TDateTime Date;
    bool Contained;
  };
  // The tolerance works in both directions and ends somewhere between one and two seconds; the
  // cases do not fix the exact limit.
  const TCase lCases[] = {
      {45000.5, true},
      {45000.5 + lSecond, true},
      {45000.5 - lSecond, true},
      {45000.5 + 2 * lSecond, false},
      {45000.5 - 2 * lSecond, false},
  };
  THistorySettingsScope lSettings({});
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lList->ContainsDate(lCase.Date), lCase.Contained) << lCase.Date;
  lList->Dispose();
}

TEST(HistoryData, PatternValuesFollowTheirSection)
{
  const Ref<IHistoryData> lData = HistoryEntry(0, 0);
  // Section and value names are matched in any case. A pattern gets the sign of the section in
  // force when it is set, and a further pattern is added, not put in place of the last: a and b
  // come out as (-), c as (+) because the unknown section left IncludePatterns in force.
  lData->SetPatternSection(QStringLiteral("excludepatterns"));
  lData->SetValue(QStringLiteral("pattern"), QStringLiteral("a"));
  lData->SetValue(QStringLiteral("PATTERN"), QStringLiteral("b"));
  lData->SetPatternSection(QStringLiteral("IncludePatterns"));
  lData->SetPatternSection(QStringLiteral("Other")); // changes nothing
  lData->SetValue(QStringLiteral("pattern"), QStringLiteral("c"));
  EXPECT_EQ(lData->GetPatterns(), QStringLiteral("(-)a; (-)b; (+)c"));

  struct TCase
  {
    QString Name, Value;
    TDateTime Date;
    int64_t Free;
  };
  // The rows run in this order on one object, so each also expects what the rows before it left
  // behind. Blanks around a number are ignored. Unreadable text is treated differently by the two
  // values: the free space keeps its 123, the date falls back to 0.
  const TCase lCases[] = {
      {QStringLiteral("Date"), QStringLiteral(" 45000.25 "), 45000.25, 0},
      {QStringLiteral("Freespace"), QStringLiteral("123"), 45000.25, 123},
      {QStringLiteral("freespace"), QStringLiteral("lots"), 45000.25, 123},
      {QStringLiteral("unknown"), QStringLiteral("1"), 45000.25, 123},
      {QStringLiteral("DATE"), QStringLiteral("yesterday"), 0, 123},
  };
  for (const TCase& lCase : lCases) {
    lData->SetValue(lCase.Name, lCase.Value);
    EXPECT_EQ(lData->GetDate(), lCase.Date) << lCase.Name.toStdString();
    EXPECT_EQ(lData->GetFreeSpace(), lCase.Free) << lCase.Name.toStdString();
  }
}

TEST(HistoryData, MergeAddsSizesAndKeepsTheLaterDate)
{
  // The sum starts without size data (nullptr) and with date 0, so the first Merge has to supply
  // both.
  const Ref<IHistoryData> lSum = Make<THistoryData>(-1, 0, 0, QString(), nullptr);
  lSum->Merge(HistoryEntry(45002, 10, 20, 3));
  // The earlier scan is merged second: the date staying at 45002 shows that the later date wins,
  // not the last one merged.
  lSum->Merge(HistoryEntry(45001, 1, 2, 4));
  EXPECT_EQ(lSum->GetDate(), 45002);
  EXPECT_EQ(lSum->GetSizeData()->GetSize(), 11);
  EXPECT_EQ(lSum->GetSizeData()->GetAllocated(), 22);
  EXPECT_EQ(lSum->GetSizeData()->GetFiles(), 7);
  EXPECT_EQ(lSum->GetTagIndex(), -1);
  EXPECT_FALSE(lSum->IsIncomplete());
}

// A sum of scans (the curve of grouped roots) is incomplete when one of them is, and names
// their unread folders; a copy keeps them.
TEST(HistoryData, ASumWithAnIncompleteScanIsIncomplete)
{
  const THistoryUnreadFolders lUnread{{QStringLiteral("/srv/a/closed"), 13, QStringLiteral("Permission denied")},
                                      {QStringLiteral("/srv/a/gone"), 2250, QStringLiteral("The connection was lost")}};
  const Ref<IHistoryData> lIncomplete =
      Make<THistoryData>(7, 45001, 0, QString(), HistoryEntry(45001, 1)->GetSizeData(), lUnread);
  EXPECT_EQ(Make<THistoryData>(lIncomplete)->GetUnreadFolders(), lUnread);
  const Ref<IHistoryData> lSum = Make<THistoryData>(-1, 0, 0, QString(), nullptr);
  // A complete scan goes in first, so the check after it shows that the sum becomes incomplete
  // through the second merge and not by being a sum.
  lSum->Merge(HistoryEntry(45002, 10));
  EXPECT_FALSE(lSum->IsIncomplete());
  lSum->Merge(lIncomplete);
  EXPECT_EQ(lSum->GetUnreadFolders(), lUnread);
  // Only the ending is compared, as the text before it is not what this test is about; the 2 is
  // the number of unread folders in lUnread.
  EXPECT_TRUE(lSum->GetDisplayText().endsWith(QStringLiteral(", incomplete (2 Errors)")))
      << lSum->GetDisplayText().toStdString();
}

// The aggregate root sums the lists its owner holds for its members; a member without a
// list adds nothing (and gets an empty, invalid one).
TEST_F(HistoryListsTest, AggregateRootMergesItsMembersLists)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lDatabase = lFolder.filePath(QStringLiteral("h.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lDatabase);
  THistorySettingsScope lSettings(lDatabase);
  const Ref<IHierarchicalRoot> lFirst = Make<THistoryTestRoot>(QStringLiteral("//srv/one"));
  const Ref<IHierarchicalRoot> lSecond = Make<THistoryTestRoot>(QStringLiteral("//srv/two"));
  const Ref<IHierarchicalRoot> lThird = Make<THistoryTestRoot>(QStringLiteral("//srv/three"));
  // The first two roots get the curves of the third case of the merge test, so the same sums are
  // expected below. The third root has a scan in the database as well, with a size of 100 that
  // would stand out in any sum.
  for (const auto& [lRoot, lDate, lSize] :
       {std::tuple{lFirst, 3.0, 3}, {lFirst, 10.0, 10}, {lSecond, 5.0, 5}, {lSecond, 6.0, 6}, {lThird, 4.0, 100}})
    THistoryDatabaseReaderWriter::WriteRootHistoryData(lDatabase, lRoot->GetPath(), HistoryEntry(lDate, lSize), {}, 0);

  bool lCreated = false;
  // Only these two lists are loaded. The third root's list is left out on purpose: its stored scan
  // must not reach the sum.
  for (const Ref<IHierarchicalRoot>& lRoot : {lFirst, lSecond})
    fOwner->GetRootHistoryList(lRoot, lCreated)->Refresh();
  const Ref<IHierarchicalRoot> lAll = Make<THistoryTestRoot>(QStringLiteral("ALL SCANS"), rsVirtual,
                                                             QList<Ref<IHierarchicalRoot>>{lFirst, lSecond, lThird});
  const Ref<IHistoryDataList> lAllList = fOwner->GetRootHistoryList(lAll, lCreated);
  lAllList->Refresh();
  EXPECT_FALSE(lAllList->IsInvalid());
  EXPECT_EQ(EntriesOf(lAllList), (QList<std::pair<TDateTime, int64_t>>{{5, 8}, {10, 15}, {10, 16}}));
  // The list already exists here, made while the aggregate list was refreshed, which is why
  // lCreated comes back false; it is still invalid because nothing has loaded it.
  EXPECT_TRUE(fOwner->GetRootHistoryList(lThird, lCreated)->IsInvalid());
  EXPECT_FALSE(lCreated);
}

TEST_F(HistoryListsTest, InvalidatedListsSeeNewScansAndStoppedRootsDoNotLoad)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lDatabase = lFolder.filePath(QStringLiteral("h.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lDatabase);
  THistorySettingsScope lSettings(lDatabase);
  const Ref<IHierarchicalRoot> lRoot = Make<THistoryTestRoot>(QStringLiteral("//srv/share"));
  bool lCreated = false;
  const Ref<IHistoryDataList> lList = fOwner->GetRootHistoryList(lRoot, lCreated);
  // Loading from the empty database makes the list valid with no entries, the state that the next
  // Refresh must leave alone.
  lList->Refresh();
  EXPECT_EQ(lList->GetCount(), 0);

  THistoryDatabaseReaderWriter::WriteRootHistoryData(lDatabase, lRoot->GetPath(), HistoryEntry(45000, 1), {}, 0);
  lList->Refresh();
  EXPECT_EQ(lList->GetCount(), 0); // still valid: not reloaded
  lList->Invalidate();
  lList->Refresh();
  ASSERT_EQ(lList->GetCount(), 1);
  EXPECT_EQ(lList->GetLast()->GetSizeData()->GetSize(), 1);

  THistoryDatabaseReaderWriter::WriteRootHistoryData(lDatabase, lRoot->GetPath(), HistoryEntry(45001, 2), {}, 0);
  // With the root disposed, Refresh loads nothing: the list stays invalid and keeps the one entry
  // it had, although the database now holds two scans.
  lRoot->SetState(rsDisposed);
  lList->Invalidate();
  lList->Refresh();
  EXPECT_TRUE(lList->IsInvalid());
  EXPECT_EQ(lList->GetCount(), 1);
}

} // namespace
