// The compact statistics storage on one thread: interned keys and key rules, the store's
// arithmetic, publishing an accumulator, age counters, and arrays as views of a store.
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.FileAgeCounters.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.FileNames.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the statistics storage from interned texts up to array views, each layer resting on the one
// before. TStatisticKeys turns a text into a key id, stores add up values under such ids, and
// accumulators gather the files of a level before they are published into stores. KeyOf and
// ValuesOf let the store tests speak in texts where the store wants ids. The intern table is
// reached through static calls and shared between the tests, so the key tests use texts of their
// own and compare its count only with one read just before.
TStatisticKey KeyOf(const char* pText)
{
  return TStatisticKeys::KeyOf(QString::fromUtf8(pText), {});
}

// A missing key gives {-1, -1, -1}, which tells it apart from an entry whose totals have gone down
// to zero. The lookup interns pKey, so it may add to the key table but not to pStore.
TStatisticValues ValuesOf(const TStatisticStore& pStore, const char* pKey)
{
  TStatisticEntry lEntry;
  return pStore.Find(KeyOf(pKey).Key, lEntry) ? lEntry.Values() : TStatisticValues{-1, -1, -1};
}

TEST(StatisticKeys, SameTextSameIdAndBack)
{
  const TStatisticKeyId lTxt = TStatisticKeys::Intern(QStringLiteral(".keys-txt"));
  EXPECT_EQ(TStatisticKeys::Intern(QStringLiteral(".keys-txt")), lTxt);
  EXPECT_NE(TStatisticKeys::Intern(QStringLiteral(".KEYS-TXT")), lTxt); // exact, case-sensitive
  EXPECT_EQ(TStatisticKeys::Text(lTxt), QStringLiteral(".keys-txt"));
  TStatisticKeyId lFound = 0;
  EXPECT_TRUE(TStatisticKeys::TryFind(QStringLiteral(".keys-txt"), lFound));
  EXPECT_EQ(lFound, lTxt);
  const uint32_t lCount = TStatisticKeys::Count();
  EXPECT_FALSE(TStatisticKeys::TryFind(QStringLiteral(".never-interned"), lFound));
  EXPECT_EQ(TStatisticKeys::Count(), lCount); // a lookup adds nothing
  // An id well past the number of interned texts must throw instead of giving back an empty text.
  EXPECT_THROW(TStatisticKeys::Text(lCount + 10), EArgumentOutOfRangeException);
}

TEST(StatisticKeys, ManyKeysSurviveTableGrowth)
{
  // The ids of the first pass are kept because growth must not renumber anything: .grow0 is asked
  // for again only after 4999 further texts went in.
  std::vector<TStatisticKeyId> lIds;
  for (int i = 0; i < 5000; ++i)
    lIds.push_back(TStatisticKeys::Intern(QStringLiteral(".grow%1").arg(i)));
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(TStatisticKeys::Intern(QStringLiteral(".grow%1").arg(i)), lIds[size_t(i)]);
    ASSERT_EQ(TStatisticKeys::Text(lIds[size_t(i)]), QStringLiteral(".grow%1").arg(i));
  }
}

TEST(StatisticKeys, KeyRules)
{
  TModelSettingsScope lScope;
  struct TCase
  {
    const char* Given;
    bool ToLower;
    const char* Key;
    const char* Name;
  };
  // Key is what entries are grouped by and Name is what is shown. With aoToLower ".TXT" has the
  // key .txt but keeps the name .TXT; without it "Anna" stays unchanged in both. An empty text
  // becomes (none) in both, whatever the option.
  for (const TCase& lCase :
       {TCase{".TXT", true, ".txt", ".TXT"}, TCase{".txt", true, ".txt", ".txt"}, TCase{"Anna", false, "Anna", "Anna"},
        TCase{"", false, "(none)", "(none)"}, TCase{"", true, "(none)", "(none)"}}) {
    const TAssocSizeArrayOptions lOptions =
        lCase.ToLower ? TAssocSizeArrayOptions{aoToLower} : TAssocSizeArrayOptions{};
    const TStatisticKey lKey = TStatisticKeys::KeyOf(QString::fromUtf8(lCase.Given), lOptions);
    EXPECT_EQ(TStatisticKeys::Text(lKey.Key), QString::fromUtf8(lCase.Key)) << lCase.Given;
    EXPECT_EQ(TStatisticKeys::Text(lKey.Name), QString::fromUtf8(lCase.Name)) << lCase.Given;
  }
  // An empty extension counts as a lone dot here and not as (none). It is the key that a name
  // ending in a dot, such as "trailing.", gets in the next test.
  EXPECT_EQ(TExtensionSizeArray::KeyOfExtension(QString()), TStatisticKeys::KeyOf(QStringLiteral("."), {aoToLower}));
}

// The extension key of a file, from its name as text and as the codec's bytes: the same
// key either way, also for a name met again (the per-thread cache) and one not UTF-8.
TEST(StatisticKeys, ExtensionKeyOfAwkwardNames)
{
  TModelSettingsScope lScope;
  // The limit counts the characters after the dot: exactly cMaxExtensionLength of them still make
  // an extension, one more turns the file into (none). The upper-case letters check lower-casing
  // at full length too.
  const QByteArray lKept = "k." + QByteArray(TPath::cMaxExtensionLength, 'E');
  const QByteArray lTooLong = "n." + QByteArray(TPath::cMaxExtensionLength + 1, 'e');
  // 20 two-byte characters: more bytes than the limit, fewer characters.
  QByteArray lWide = "w.";
  for (int i = 0; i < 20; ++i)
    lWide += "\xc3\xa9";
  // Name holds the raw bytes of a file name, Key the lower-cased text it is grouped under, and
  // Shown the extension in the name's own case.
  struct TCase
  {
    QByteArray Name;
    QString Key;
    QString Shown;
  };
  // Only the part from the last dot counts, and a leading dot is enough, so .profile is its own
  // extension. Lower-casing goes beyond ASCII: 0xDC becomes 0xFC. The lone byte 0xFF is no valid
  // UTF-8 and stands as the one character 0xEFFF. The literal with \x9f is split because the hex
  // escape would otherwise take in the following "e" as another digit.
  const TCase lCases[] = {
      {"notes", QStringLiteral("(none)"), QStringLiteral("(none)")},
      {".profile", QStringLiteral(".profile"), QStringLiteral(".profile")},
      {"Report.PDF", QStringLiteral(".pdf"), QStringLiteral(".PDF")},
      {"archive.tar.GZ", QStringLiteral(".gz"), QStringLiteral(".GZ")},
      {"trailing.", QStringLiteral("."), QStringLiteral(".")},
      {lKept, QStringLiteral(".") + QString(TPath::cMaxExtensionLength, QLatin1Char('e')),
       QStringLiteral(".") + QString(TPath::cMaxExtensionLength, QLatin1Char('E'))},
      {lTooLong, QStringLiteral("(none)"), QStringLiteral("(none)")},
      {lWide, QStringLiteral(".") + QString(20, QChar(0xE9)), QStringLiteral(".") + QString(20, QChar(0xE9))},
      {"Stra\xc3\x9f"
       "e.\xc3\x9c",
       QStringLiteral(".") + QChar(0xFC), QStringLiteral(".") + QChar(0xDC)},
      {"bytes.\xff", QStringLiteral(".") + QChar(0xEFFF), QStringLiteral(".") + QChar(0xEFFF)},
      // A drive-letter form ends the extension at ":" too.
      {"C:a.b:c", QStringLiteral("(none)"), QStringLiteral("(none)")},
      {"C:a.b", QStringLiteral(".b"), QStringLiteral(".b")},
  };
  // The second round asks for a name after the others have passed through the cache, while the
  // doubled call below asks again at once. Both must give the key made from the decoded text.
  for (int lRound = 0; lRound < 2; ++lRound)
    for (const TCase& lCase : lCases) {
      SCOPED_TRACE(lCase.Name.toStdString());
      const TStatisticKey lFromText = TStatisticKeys::ExtensionKeyOf(DecodeFileName(lCase.Name));
      EXPECT_EQ(TStatisticKeys::Text(lFromText.Key), lCase.Key);
      EXPECT_EQ(TStatisticKeys::Text(lFromText.Name), lCase.Shown);
      const std::string_view lBytes(lCase.Name.constData(), size_t(lCase.Name.size()));
      EXPECT_EQ(TStatisticKeys::ExtensionKeyOfName(lBytes), lFromText);
      EXPECT_EQ(TStatisticKeys::ExtensionKeyOfName(lBytes), lFromText);
    }
}

// The expected name is looked up at run time, so the test holds for whichever account runs it. The
// last check relies on no account having the id 3999999.
TEST(StatisticKeys, OwnerKeyIsTheUserName)
{
  const uid_t lUser = ::geteuid();
  const TStatisticKey lKey = TStatisticKeys::OwnerKeyOf(lUser);
  EXPECT_EQ(TStatisticKeys::Text(lKey.Key), UserNameOf(lUser));
  EXPECT_EQ(lKey.Name, lKey.Key);
  EXPECT_EQ(TStatisticKeys::OwnerKeyOf(lUser), lKey);
  // An id without an account stands as its number.
  EXPECT_EQ(TStatisticKeys::Text(TStatisticKeys::OwnerKeyOf(uid_t(3999999)).Key), QStringLiteral("3999999"));
}

TEST(StatisticStore, AddSubtractAssignRemove)
{
  TStatisticStore lStore;
  EXPECT_EQ(lStore.Count(), 0);
  EXPECT_EQ(lStore.HeapBytes(), 0u);
  lStore.Add(KeyOf(".b"), {1, 100, 4096});
  lStore.Add(KeyOf(".a"), {2, 10, 8192});
  lStore.Add(KeyOf(".b"), {1, 5, 0});
  EXPECT_EQ(lStore.Count(), 2);
  // The two adds to .b are summed field by field: 1 + 1 files, 100 + 5 bytes, 4096 + 0 allocated.
  EXPECT_EQ(ValuesOf(lStore, ".b"), (TStatisticValues{2, 105, 4096}));
  const std::vector<TStatisticEntry> lSnapshot = lStore.Snapshot();
  ASSERT_EQ(lSnapshot.size(), 2u);
  EXPECT_LT(lSnapshot[0].Key, lSnapshot[1].Key); // sorted by key id

  TStatisticStore lOther;
  lOther.Add(KeyOf(".c"), {1, 1, 1});
  lOther.Add(KeyOf(".a"), {1, 1, 1});
  lStore.Add(lOther);
  EXPECT_EQ(ValuesOf(lStore, ".a"), (TStatisticValues{3, 11, 8193}));
  EXPECT_EQ(ValuesOf(lStore, ".c"), (TStatisticValues{1, 1, 1}));
  lStore.Subtract(lOther);
  EXPECT_EQ(ValuesOf(lStore, ".a"), (TStatisticValues{2, 10, 8192}));
  // Subtracting down to zero leaves the entry in place, so .c reads as zeros and not as the -1
  // values of a missing key. Count therefore stays 3, while NonZeroCount sees only .a and .b.
  EXPECT_EQ(ValuesOf(lStore, ".c"), (TStatisticValues{}));
  EXPECT_EQ(lStore.Count(), 3);
  EXPECT_EQ(lStore.NonZeroCount(), 2);

  lStore.Add(lStore); // itself: doubles
  EXPECT_EQ(ValuesOf(lStore, ".b"), (TStatisticValues{4, 210, 8192}));

  TStatisticStore lCopy;
  // This entry must disappear: Assign replaces the content instead of adding to it, and the
  // snapshots would differ if .gone stayed.
  lCopy.Add(KeyOf(".gone"), {1, 1, 1});
  lCopy.Assign(lStore);
  EXPECT_EQ(lCopy.Snapshot(), lStore.Snapshot());
  lStore.Add(KeyOf(".b"), {1, 1, 1}); // the copy is independent
  EXPECT_EQ(ValuesOf(lCopy, ".b"), (TStatisticValues{4, 210, 8192}));
  // Assigning a store to itself must not empty it before copying; .a, .b and .c are still there.
  lCopy.Assign(lCopy);
  EXPECT_EQ(lCopy.Count(), 3);

  EXPECT_TRUE(lCopy.Remove(KeyOf(".a").Key));
  EXPECT_FALSE(lCopy.Remove(KeyOf(".a").Key));
  EXPECT_FALSE(lCopy.Contains(KeyOf(".a").Key));
  EXPECT_EQ(lCopy.Count(), 2);
  lCopy.Clear();
  EXPECT_EQ(lCopy.Count(), 0);
  EXPECT_EQ(lCopy.HeapBytes(), 0u);
}

// Keys in ranges: a store can hold several groups of keys apart (ids with a group in their
// top bits); dropping and removing act on one range and leave the others alone.
TEST(StatisticStore, SignedSortedAddAndRangeOperations)
{
  // The fields are key, name, files, size and allocated, with the entries in rising key order. The
  // last key has the bit 0x40000000 set, which puts it in a group apart from 5 and 7.
  const TStatisticEntry lEntries[] = {{5, 50, 1, 10, 100}, {7, 70, 2, 20, 200}, {0x40000005, 5, 3, 30, 300}};
  TStatisticStore lStore;
  lStore.AddSorted(lEntries, 3);
  lStore.AddSorted(lEntries, 2, -1);    // subtracts: 5 and 7 reach zero
  lStore.AddSorted(lEntries + 2, 1, 0); // a sign of 0 adds
  TStatisticEntry lEntry;
  ASSERT_TRUE(lStore.Find(5, lEntry));
  EXPECT_EQ(lEntry.Values(), (TStatisticValues{}));
  EXPECT_EQ(lEntry.Name, 50u);
  ASSERT_TRUE(lStore.Find(0x40000005, lEntry));
  // The second call covered two entries only and left this key alone. The first and third each
  // added {3, 30, 300}.
  EXPECT_EQ(lEntry.Values(), (TStatisticValues{6, 60, 600}));

  // A missing key that is subtracted is created with its name and negative totals.
  const TStatisticEntry lMissing{9, 90, 1, 1, 1};
  lStore.AddSorted(&lMissing, 1, -1);
  ASSERT_TRUE(lStore.Find(9, lEntry));
  EXPECT_EQ(lEntry, (TStatisticEntry{9, 90, -1, -1, -1}));

  // Zero entries outside the range stay; the range's go.
  TStatisticStore lOther;
  // Adding zero values still creates an entry, which gives DropZeroEntries something to drop
  // inside its range and, with key 6, something to leave alone outside it.
  lOther.Add({0x40000001, 1}, {});
  lOther.Add({0x40000002, 2}, {1, 1, 1});
  lOther.Add({6, 6}, {});
  lOther.DropZeroEntries(0x40000000, 0x7fffffff);
  EXPECT_TRUE(lOther.Contains(6));
  EXPECT_FALSE(lOther.Contains(0x40000001));
  EXPECT_TRUE(lOther.Contains(0x40000002));

  // Removing a range keeps the keys outside it, both bounds included.
  lStore.RemoveRange(5, 7);
  EXPECT_FALSE(lStore.Contains(5));
  EXPECT_FALSE(lStore.Contains(7));
  EXPECT_TRUE(lStore.Contains(9));
  EXPECT_TRUE(lStore.Contains(0x40000005));
  lStore.RemoveRange(0, UINT32_MAX);
  EXPECT_EQ(lStore.Count(), 0);
  EXPECT_EQ(lStore.HeapBytes(), 0u); // the block is freed
  // Key 6 is zero and now lies within the range, so it goes. 0x40000002 is outside it and remains
  // as the one entry.
  lOther.DropZeroEntries(0, 0x3fffffff);
  EXPECT_EQ(lOther.Count(), 1);
}

TEST(StatisticStore, EntriesKeepTheirFirstNameAndStaySmall)
{
  TStatisticStore lStore;
  // Both spellings share the key .jpg, so the second add raises the files to 2 but must not
  // replace the shown name .JPG.
  lStore.Add(TStatisticKeys::KeyOf(QStringLiteral(".JPG"), {aoToLower}), {1, 1, 1});
  lStore.Add(TStatisticKeys::KeyOf(QStringLiteral(".jpg"), {aoToLower}), {1, 1, 1});
  const std::vector<TStatisticEntry> lEntries = lStore.Snapshot();
  ASSERT_EQ(lEntries.size(), 1u);
  EXPECT_EQ(TStatisticKeys::Text(lEntries[0].Name), QStringLiteral(".JPG"));
  EXPECT_EQ(lEntries[0].Files, 2);
  EXPECT_LE(sizeof(TStatisticStore), 16u);
  EXPECT_LE(sizeof(TFileAgeCounters), 8u);
  for (int i = 0; i < 6; ++i)
    lStore.Add(KeyOf(QStringLiteral(".small%1").arg(i).toUtf8().constData()), {1, 1, 1});
  // The store holds seven entries now, .jpg and six small ones. The bound allows 8 bytes besides
  // room for eight entries, so growth may leave one slot spare but not double the block to
  // sixteen.
  EXPECT_LE(lStore.HeapBytes(), 8 + 8 * sizeof(TStatisticEntry));
}

TEST(StatisticStore, PublishedAccumulatorEqualsPerFileAdds)
{
  // A level with repeated and interleaved keys, published into two ancestors, one of
  // which already holds some of the keys.
  const char* const cFiles[] = {".c", ".a", ".a", ".b", ".c", ".c", ".z", ".a", ".b", ".new"};
  TStatisticAccumulator lLevel;
  TStatisticStore lPerFile;
  TStatisticStore lParent;
  TStatisticStore lRoot;
  // The root starts with .a, which the level also has, and .q, which it lacks. Publishing must
  // therefore add to a present key, insert missing ones and leave .q as it was.
  lRoot.Add(KeyOf(".a"), {7, 7, 7});
  lRoot.Add(KeyOf(".q"), {1, 1, 1});
  TStatisticStore lRootPerFile;
  lRootPerFile.Assign(lRoot);
  int64_t lSize = 1;
  // The size triples with each file, so a file booked under a wrong key changes the sums. For .a
  // these are the second, third and eighth files: 3 + 9 + 2187 = 2199 bytes and 4398 allocated.
  for (const char* lFile : cFiles) {
    lLevel.AddFile(KeyOf(lFile), lSize, lSize * 2);
    lPerFile.Add(KeyOf(lFile), {1, lSize, lSize * 2});
    lRootPerFile.Add(KeyOf(lFile), {1, lSize, lSize * 2});
    lSize *= 3;
  }
  lParent.Add(lLevel);
  lRoot.Add(lLevel);
  EXPECT_EQ(lParent.Snapshot(), lPerFile.Snapshot());
  EXPECT_EQ(lRoot.Snapshot(), lRootPerFile.Snapshot());
  lRoot.Add(lLevel); // all keys present now: the shared path
  lRootPerFile.Add(lPerFile);
  EXPECT_EQ(lRoot.Snapshot(), lRootPerFile.Snapshot());

  lLevel.Clear();
  EXPECT_TRUE(lLevel.IsEmpty());
  // Publishing a cleared accumulator must change nothing, neither totals nor the set of keys.
  lParent.Add(lLevel);
  EXPECT_EQ(lParent.Snapshot(), lPerFile.Snapshot());
}

TEST(FileAgeCounters, AccumulateAndPublish)
{
  const std::vector<int64_t> lBounds{1, 7, 30};
  struct TCase
  {
    double Age;
    int Interval;
  };
  // A bound belongs to the interval it closes: 1.0 is still in interval 0 and 1.01 in interval 1.
  // Negative ages fall into the first interval and ages beyond the last bound into the last, so
  // 1e9 gives 2. Without bounds the answer is -1.
  for (const TCase& lCase :
       {TCase{-2.0, 0}, TCase{0.5, 0}, TCase{1.0, 0}, TCase{1.01, 1}, TCase{30.0, 2}, TCase{1e9, 2}})
    EXPECT_EQ(TFileAgeAccumulator::IntervalOf(lBounds, lCase.Age), lCase.Interval) << lCase.Age;
  EXPECT_EQ(TFileAgeAccumulator::IntervalOf({}, 3.0), -1);

  TFileAgeAccumulator lLevel(3);
  lLevel.AddFile(0, 10, 4096);
  lLevel.AddFile(2, 5, 0);
  lLevel.AddFile(2, 5, 4096);
  // Three intervals have the indexes 0 to 2. The refused file must leave no trace in the sums
  // checked below.
  EXPECT_THROW(lLevel.AddFile(3, 1, 1), EArgumentOutOfRangeException);

  TFileAgeCounters lFolder;
  // The number of intervals has to be set before publishing; counters without intervals take
  // nothing in, as lNone shows at the end.
  lFolder.SetIntervalCount(3);
  EXPECT_TRUE(lFolder.IsEmpty());
  lFolder.Add(lLevel);
  lFolder.Add(lLevel);
  EXPECT_EQ(lFolder.Item(0), (TStatisticValues{2, 20, 8192}));
  EXPECT_EQ(lFolder.Item(1), (TStatisticValues{}));
  // The level holds two files here, 5 + 5 bytes and 0 + 4096 allocated, and was published twice: 4
  // files, 20 bytes, 8192 allocated.
  EXPECT_EQ(lFolder.Item(2), (TStatisticValues{4, 20, 8192}));

  TFileAgeCounters lCopy;
  lCopy.SetIntervalCount(3);
  lCopy.Assign(lFolder);
  EXPECT_EQ(lCopy.Items(), lFolder.Items());
  lCopy.Subtract(lFolder);
  EXPECT_TRUE(lCopy.IsEmpty());
  lCopy.Add(lFolder);
  // Reset clears the totals but keeps the three intervals, and lCopy must keep its own numbers.
  lFolder.Reset();
  EXPECT_TRUE(lFolder.IsEmpty());
  EXPECT_EQ(lFolder.IntervalCount(), 3);
  EXPECT_EQ(lCopy.Item(2).Files, 4);
  EXPECT_THROW(lCopy.Item(3), EArgumentOutOfRangeException);

  TFileAgeCounters lNone;
  EXPECT_TRUE(lNone.IsEmpty());
  lNone.Add(lLevel); // no intervals: nothing to count into
  EXPECT_EQ(lNone.IntervalCount(), 0);
}

// An owner of a store that arrays over it keep alive.
class TStoreOwner : public TInterfacedObject
{
public:
  TStatisticStore fStore;
};

TEST(StatisticStore, ArraysAndEntriesAreViewsOfTheStore)
{
  TModelSettingsScope lScope;
  Ref<TStoreOwner> lOwner = Make<TStoreOwner>();
  // This reference is used after lOwner is let go, so it is valid only as long as lArray lives.
  TStatisticStore& lStore = lOwner->fStore;
  lStore.Add(TExtensionSizeArray::KeyOfExtension(QStringLiteral(".Doc")), {1, 100, 4096});

  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>(lStore, lOwner);
  lOwner = nullptr; // the array keeps the store's owner alive
  Ref<IBasicSizeData> lEntry = lArray->GetOrCreate(QStringLiteral(".DOC"));
  EXPECT_EQ(lEntry->GetSize(), 100);
  EXPECT_EQ(lEntry->GetFormattedString(Own(vt_Name)), QStringLiteral(".Doc"));

  // Changes of the store show through the entry, changes through the entry in the store.
  lStore.Add(TExtensionSizeArray::KeyOfExtension(QStringLiteral(".doc")), {1, 50, 0});
  EXPECT_EQ(lEntry->GetSize(), 150);
  EXPECT_EQ(lEntry->GetFiles(), 2);
  lEntry->Add(Make<TBasicSizeData>(int64_t(1)));
  lEntry->SetAllocated(7);
  // The added object counts as one file of size 1, so 2 files become 3 and 150 bytes become 151.
  // SetAllocated replaces the 4096 instead of adding to it.
  EXPECT_EQ(ValuesOf(lStore, ".doc"), (TStatisticValues{3, 151, 7}));
  lArray->AddSizes(QStringLiteral(".DOC"), FileOf(9, 0));
  EXPECT_EQ(lEntry->GetSize(), 160);

  // A second view sees the same entry; Assign between views of one store changes nothing.
  Ref<ICustomAssocSizeArray> lSecond = Make<TExtensionSizeArray>(lStore, nullptr);
  // Source and target are the same store, so an Assign that cleared its target first would lose
  // the entries it was about to copy.
  lSecond->Assign(lArray);
  EXPECT_EQ(lSecond->GetValue(QStringLiteral(".doc"), Own(vt_Size), nullptr), 160);

  // Once the entry is gone the view reads zero and changes nothing.
  lArray->Clear();
  EXPECT_EQ(lEntry->GetSize(), 0);
  lEntry->SetSize(5);
  EXPECT_EQ(lStore.Count(), 0);
}

TEST(StatisticStore, DictionaryOperationsCopyEntriesIn)
{
  TModelSettingsScope lScope;
  Ref<TUserSizeArray> lArray = Make<TUserSizeArray>();
  Ref<TNamedSizeData> lGiven = Make<TNamedSizeData>(QStringLiteral("Anna Shown"));
  lGiven->SetSize(10);
  lArray->Add(QStringLiteral("anna"), lGiven);
  // Add refuses a key that is present, whereas AddOrSetValue below overwrites it.
  EXPECT_THROW(lArray->Add(QStringLiteral("anna"), lGiven), EListError);
  EXPECT_TRUE(lArray->ContainsKey(QStringLiteral("anna")));
  EXPECT_FALSE(lArray->ContainsKey(QStringLiteral("Anna")));
  Ref<IBasicSizeData> lEntry;
  ASSERT_TRUE(lArray->TryGetValue(QStringLiteral("anna"), lEntry));
  EXPECT_EQ(lEntry->GetFormattedString(Own(vt_Name)), QStringLiteral("Anna Shown"));
  lGiven->SetSize(99); // copied in, not shared
  EXPECT_EQ(lEntry->GetSize(), 10);
  lArray->AddOrSetValue(QStringLiteral("anna"), Make<TBasicSizeData>(int64_t(3)));
  // The entry fetched before the overwrite shows the new values, as it is a view and not a copy.
  // The new data brings no name, so the key text is shown instead of "Anna Shown".
  EXPECT_EQ(lEntry->GetSize(), 3);
  EXPECT_EQ(lEntry->GetFormattedString(Own(vt_Name)), QStringLiteral("anna"));

  QStringList lKeys;
  Ref<IEnumerator<QString>> lKeyWalk = lArray->GetKeys();
  while (lKeyWalk->MoveNext())
    lKeys.append(lKeyWalk->GetCurrent());
  EXPECT_EQ(lKeys, QStringList{QStringLiteral("anna")});
  lArray->Remove(QStringLiteral("anna"));
  // Removing an absent key passes without an exception.
  lArray->Remove(QStringLiteral("nobody"));
  EXPECT_EQ(lArray->GetCount(), 0);
}

} // namespace
