// Statistics arrays by name, on one thread: key rules, non-empty keys, sorting, cells,
// merging and colours.
#include "classification/Qiv.FileTypeGroups.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.Accounts.h"
#include "tests/model/ModelTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <pwd.h>
#include <tuple>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with default settings and the
// English locale. Tests may replace either without cleaning up: the scope's destructor restores
// them even when an assertion ended the test early.
class AssocSizeArray : public ::testing::Test
{
protected:
  TModelSettingsScope fScope;
};

// The entry is a view of the array's live entry: the caller holds it.
Ref<TNamedSizeData> EntryOf(const Ref<ICustomAssocSizeArray>& pArray, const QString& pKey)
{
  Ref<IBasicSizeData> lEntry;
  // TryGetValue does not create an entry, so a null result tells the test that the key is missing.
  if (!pArray->TryGetValue(pKey, lEntry))
    return nullptr;
  // The cast gives null for an entry of another class, which a caller's ASSERT_TRUE then reports
  // just like a missing key.
  return Ref<TNamedSizeData>(dynamic_cast<TNamedSizeData*>(lEntry.get()));
}

TEST_F(AssocSizeArray, ExtensionKeysIgnoreCaseOwnerKeysDoNot)
{
  // Both spellings fold to the key ".txt", so the sizes are summed: 10 + 5 = 15 in 2 files. The
  // entry's name keeps the first spelling, while GetKeys answers the folded key.
  Ref<ICustomAssocSizeArray> lExtensions = Make<TExtensionSizeArray>();
  lExtensions->AddSizes(QStringLiteral(".TXT"), FileOf(10, 4096));
  lExtensions->AddSizes(QStringLiteral(".txt"), FileOf(5, 4096));
  EXPECT_EQ(lExtensions->GetCount(false), 1);
  // A third spelling shows that the lookup folds its argument as well, not just the adding.
  Ref<TNamedSizeData> lEntry = EntryOf(lExtensions, QStringLiteral(".Txt"));
  ASSERT_TRUE(lEntry);
  EXPECT_EQ(lEntry->GetName(), QStringLiteral(".TXT")); // the form added first
  EXPECT_EQ(lEntry->GetSize(), 15);
  EXPECT_EQ(lEntry->GetFiles(), 2);
  EXPECT_EQ(lExtensions->GetKeys(false), QStringList{QStringLiteral(".txt")});

  // Owner names differ by case, so "Anna" and "anna" stay two entries.
  Ref<ICustomAssocSizeArray> lOwners = Make<TUserSizeArray>();
  lOwners->AddSizes(QStringLiteral("Anna"), FileOf(1, 1));
  lOwners->AddSizes(QStringLiteral("anna"), FileOf(1, 1));
  EXPECT_EQ(lOwners->GetCount(false), 2);
}

TEST_F(AssocSizeArray, AListOfSizesEndsAsTheSameSizesAddedOneByOne)
{
  // Keys repeated in other cases, an empty extension, and a key that is already there.
  const std::vector<std::pair<QString, Ref<IMetaDataFormatter>>> cItems = {
      {QStringLiteral(".TXT"), FileOf(10, 4096)}, {QStringLiteral(".jpg"), FileOf(7, 512)}, {QString(), FileOf(3, 0)},
      {QStringLiteral(".txt"), FileOf(5, 4096)},  {QStringLiteral(".old"), FileOf(2, 2)},
  };
  // The same items take different paths: with extensions ".TXT" and ".txt" fall together and leave
  // four keys, with owners they stay apart and leave five.
  for (const bool lExtensions : {true, false}) {
    SCOPED_TRACE(lExtensions ? "extensions" : "owners");
    auto lMake = [lExtensions]() -> Ref<TCustomAssocSizeArray> {
      // The temporary Ref from Make lives until the end of the return statement, so the base class
      // Ref has taken hold of the object before the temporary lets go.
      if (lExtensions)
        return Ref<TCustomAssocSizeArray>(Make<TExtensionSizeArray>().get());
      return Ref<TCustomAssocSizeArray>(Make<TUserSizeArray>().get());
    };
    const Ref<TCustomAssocSizeArray> lOneByOne = lMake();
    const Ref<TCustomAssocSizeArray> lAsList = lMake();
    // Both arrays start with ".old", so the list version must also add to an entry that exists: 1
    // + 2 = 3 in 2 files.
    lOneByOne->AddSizes(QStringLiteral(".old"), FileOf(1, 1));
    lAsList->AddSizes(QStringLiteral(".old"), FileOf(1, 1));
    for (const auto& [lKey, lSizes] : cItems)
      lOneByOne->AddSizes(lKey, lSizes);
    lAsList->AddSizesOf(cItems);
    const QStringList lKeys = lOneByOne->GetKeys(false);
    // Compares the lists element by element, so the two arrays must agree on the order of their
    // keys as well.
    EXPECT_EQ(lAsList->GetKeys(false), lKeys);
    for (const QString& lKey : lKeys) {
      SCOPED_TRACE(qPrintable(lKey));
      const Ref<TNamedSizeData> lExpected = EntryOf(Ref<ICustomAssocSizeArray>(lOneByOne.get()), lKey);
      const Ref<TNamedSizeData> lEntry = EntryOf(Ref<ICustomAssocSizeArray>(lAsList.get()), lKey);
      ASSERT_TRUE(lExpected && lEntry);
      EXPECT_EQ(lEntry->GetName(), lExpected->GetName());
      EXPECT_EQ(lEntry->GetSize(), lExpected->GetSize());
      EXPECT_EQ(lEntry->GetFiles(), lExpected->GetFiles());
      EXPECT_EQ(lEntry->GetAllocated(), lExpected->GetAllocated());
    }
  }
  // The repeated extension was summed under the name it was first added with.
  const Ref<TExtensionSizeArray> lArray = Make<TExtensionSizeArray>();
  // The loop above only compares two arrays with each other; this part checks fixed values. It
  // starts from an empty array, so the entry's name must come from the list's first ".TXT".
  lArray->AddSizesOf(cItems);
  const Ref<TNamedSizeData> lText = EntryOf(Ref<ICustomAssocSizeArray>(lArray.get()), QStringLiteral(".txt"));
  ASSERT_TRUE(lText);
  EXPECT_EQ(lText->GetName(), QStringLiteral(".TXT"));
  EXPECT_EQ(lText->GetSize(), 15);
  EXPECT_EQ(lText->GetFiles(), 2);
}

TEST_F(AssocSizeArray, LocaleLowerCaseMapping)
{
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  Ref<ICustomAssocSizeArray> lExtensions = Make<TExtensionSizeArray>();
  lExtensions->AddSizes(QStringLiteral(".INI"), FileOf(1, 1));
  EXPECT_EQ(lExtensions->GetKeys(false), QStringList{QStringLiteral(".\u0131n\u0131")});
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  lExtensions->AddSizes(QStringLiteral(".\u00C4PFEL"), FileOf(1, 1));
  EXPECT_TRUE(lExtensions->GetKeys(false).contains(QStringLiteral(".\u00E4pfel")));
}

TEST_F(AssocSizeArray, EmptyKeys)
{
  Ref<ICustomAssocSizeArray> lExtensions = Make<TExtensionSizeArray>();
  // A file without an extension is kept under the key ".", so it cannot be confused with a missing
  // key; the text "(none)" appears only when the name is formatted.
  lExtensions->AddSizes(QString(), FileOf(3, 4096));
  EXPECT_EQ(lExtensions->GetKeys(true), QStringList{QStringLiteral(".")});
  const TSizeFormat lFormat = TSizeFormat::Default();
  EXPECT_EQ(lExtensions->GetFormattedString(QStringLiteral("."), Own(vt_Name), lFormat, nullptr),
            QStringLiteral("(none)"));
  // An extension turns into a file mask by putting an asterisk in front, while an owner's pattern,
  // checked below, is the name itself.
  EXPECT_EQ(lExtensions->KeyToPattern(QStringLiteral(".txt")), QStringLiteral("*.txt"));

  Ref<ICustomAssocSizeArray> lOwners = Make<TUserSizeArray>();
  lOwners->AddSizes(QString(), FileOf(3, 4096));
  // Owners differ from extensions here: "(none)" is already the key, not just its displayed form.
  EXPECT_EQ(lOwners->GetKeys(true), QStringList{QStringLiteral("(none)")});
  EXPECT_EQ(lOwners->KeyToPattern(QStringLiteral("root")), QStringLiteral("root"));
}

TEST_F(AssocSizeArray, OwnersAnswerTheAccountsFullNameAndComment)
{
  Ref<ICustomAssocSizeArray> lOwners = Make<TUserSizeArray>();
  const TSizeFormat lFormat = TSizeFormat::Default();
  // The current user, with its details from the database.
  const passwd* lSelf = ::getpwuid(::geteuid());
  // Stops the test when the process runs under an id without an account entry, as lSelf is
  // dereferenced next.
  ASSERT_TRUE(lSelf);
  const QString lName = UserNameOf(lSelf->pw_uid);
  QString lFullName;
  QString lComment;
  ASSERT_TRUE(FindUserDetails(lSelf->pw_uid, lFullName, lComment));
  lOwners->AddSizes(lName, FileOf(1, 10));
  // An account may have no full name; the cell then falls back to the key. The expected value is
  // worked out from the same database, so the test runs under different accounts.
  EXPECT_EQ(lOwners->GetFormattedString(lName, Own(vt_UserFullName), lFormat, nullptr),
            lFullName.isEmpty() ? lName : lFullName);
  EXPECT_EQ(lOwners->GetFormattedString(lName, Own(vt_UserComment), lFormat, nullptr), lComment);
  EXPECT_EQ(lOwners->GetFormattedString(lName, Own(vt_Owner), lFormat, nullptr), lName);
  // An owner the database does not know (shown by its number): its key, no comment.
  EXPECT_EQ(lOwners->GetFormattedString(QStringLiteral("65533"), Own(vt_UserFullName), lFormat, nullptr),
            QStringLiteral("65533"));
  // The key "65533" was never added to the array, so these columns are answered from the account
  // lookup and need no entry.
  EXPECT_TRUE(lOwners->GetFormattedString(QStringLiteral("65533"), Own(vt_UserComment), lFormat, nullptr).isEmpty());
}

TEST_F(AssocSizeArray, NonEmptyKeysAndCount)
{
  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  // An entry without files exists for GetCount(false) but counts as empty for IsEmpty and for the
  // calls that pass true.
  lArray->GetOrCreate(QStringLiteral(".zero"));
  EXPECT_TRUE(lArray->IsEmpty());
  EXPECT_EQ(lArray->GetCount(true), 0);
  EXPECT_EQ(lArray->GetCount(false), 1);
  lArray->AddSizes(QStringLiteral(".a"), FileOf(1, 0));
  EXPECT_FALSE(lArray->IsEmpty());
  EXPECT_EQ(lArray->GetKeys(true), QStringList{QStringLiteral(".a")});
  // A change made through the entry directly does not drop the cache; AddSizes does.
  lArray->GetOrCreate(QStringLiteral(".zero"))->SetFiles(1);
  // Still 1 although ".zero" now has a file: the non-empty keys were cached by the GetKeys call
  // above, and SetFiles on the entry does not reach the array.
  EXPECT_EQ(lArray->GetCount(true), 1);
  // AddSizes drops the cache, so the next count finds ".a", ".b" and the ".zero" changed earlier:
  // 3.
  lArray->AddSizes(QStringLiteral(".b"), FileOf(1, 0));
  EXPECT_EQ(lArray->GetCount(true), 3);
  lArray->Clear();
  EXPECT_EQ(lArray->GetCount(false), 0);
  EXPECT_TRUE(lArray->GetKeys(true).isEmpty());
}

TEST_F(AssocSizeArray, SortingByValueAndByShare)
{
  TModelSettings lSettings;
  // Shares are to be based on the file count in this test, so sorting by vt_Percent must give
  // another order than sorting by size.
  lSettings.DefaultViewTypeForPercent = Own(vt_Files);
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lSettings));

  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  lArray->AddSizes(QStringLiteral(".small"), FileOf(10, 0));
  for (int i = 0; i < 3; ++i)
    lArray->AddSizes(QStringLiteral(".many"), FileOf(20, 0));
  // The sizes are now 10, 60 and 1000 with 1, 3 and 1 files. Sorted by size ".big" leads, sorted
  // by share ".many" does. The entry ".empty" must appear in neither list.
  lArray->AddSizes(QStringLiteral(".big"), FileOf(1000, 0));
  lArray->GetOrCreate(QStringLiteral(".empty"));
  EXPECT_EQ(TCustomAssocSizeArray::GetKeysSorted(lArray, Own(vt_Size)),
            (QStringList{QStringLiteral(".big"), QStringLiteral(".many"), QStringLiteral(".small")}));
  const QStringList lByShare = TCustomAssocSizeArray::GetKeysSorted(lArray, Own(vt_Percent));
  ASSERT_EQ(lByShare.size(), 3);
  // Only the first key is checked, as ".big" and ".small" tie with one file each and their order
  // is left open.
  EXPECT_EQ(lByShare.first(), QStringLiteral(".many")); // 3 files

  // The sign follows the values in ascending sense, 10 against 1000 being negative, although
  // GetKeysSorted lists the largest first.
  EXPECT_LT(lArray->CompareKeys(QStringLiteral(".small"), QStringLiteral(".big"), Own(vt_Size)), 0);
  EXPECT_EQ(lArray->CompareKeys(QStringLiteral(".big"), QStringLiteral(".big"), Own(vt_Size)), 0);
  // A missing key compares as 0 bytes, and the comparison adds it to the array. Code that compares
  // keys while walking the array has to reckon with that.
  EXPECT_GT(lArray->CompareKeys(QStringLiteral(".big"), QStringLiteral(".missing"), Own(vt_Size)), 0);
  EXPECT_TRUE(EntryOf(lArray, QStringLiteral(".missing"))); // created empty
}

TEST_F(AssocSizeArray, CellsAndChartValues)
{
  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  // The two calls sum up to 4 MB of content, 2 MB allocated and 2 files; the cells below are
  // worked out from these totals.
  lArray->AddSizes(QStringLiteral(".iso"), FileOf(3 * 1048576, 1048576));
  lArray->AddSizes(QStringLiteral(".iso"), FileOf(1048576, 1048576));
  Ref<IBasicSizeData> lParent = Make<TBasicSizeData>();
  lParent->SetAllocated(8 * 1048576);
  lParent->SetSize(16 * 1048576);
  const TSizeFormat lFormat = TSizeFormat::Create(suMega, 1, iuSizeValues);
  // Asked in another case than it was added: the values are found all the same, and the name cell
  // answers the key as it was passed in, not the stored ".iso".
  const QString lKey = QStringLiteral(".ISO");
  EXPECT_EQ(lArray->GetFormattedString(lKey, Own(vt_Name), lFormat, lParent), lKey);
  EXPECT_EQ(lArray->GetFormattedString(lKey, Own(vt_Size), lFormat, lParent), QStringLiteral("4.0 MB"));
  EXPECT_EQ(lArray->GetFormattedString(lKey, Own(vt_Files), lFormat, lParent), QStringLiteral("2"));
  // Shares relate to the allocated space by default: 2 MB of 8 MB.
  EXPECT_EQ(lArray->GetValue(lKey, Own(vt_Percent), lParent), 250000);
  // GetValue answers shares in millionths, so 250000 is shown as 25.0 %; GetValueAsDouble below
  // gives the same share as the fraction 0.25.
  EXPECT_EQ(lArray->GetFormattedString(lKey, Own(vt_Percent), lFormat, lParent), QStringLiteral("25.0 %"));
  // Less space is allocated than the content has bytes, 2 MB against 4 MB, so the wasted space is
  // held at 0 rather than going negative.
  EXPECT_EQ(lArray->GetFormattedString(lKey, Own(vt_Wasted), lFormat, lParent), QStringLiteral("0 Bytes"));
  // Sizes come in the unit of the format, 4.0 for 4 MB, whereas the file count below is not
  // scaled.
  EXPECT_DOUBLE_EQ(lArray->GetValueAsDouble(lKey, Own(vt_Size), lFormat, lParent), 4.0);
  EXPECT_NEAR(lArray->GetValueAsDouble(lKey, Own(vt_Percent), lFormat, lParent), 0.25, 1e-12);
  EXPECT_DOUBLE_EQ(lArray->GetValueAsDouble(lKey, Own(vt_Files), lFormat, lParent), 2.0);
  // 2 MB allocated for 4 MB of content gives 0.5.
  EXPECT_DOUBLE_EQ(lArray->GetValueAsDouble(lKey, Own(vt_CompressionRate), lFormat, lParent), 0.5);
  // An owner has no numeric value, so a chart asking for one gets an exception instead of a
  // misleading 0.
  EXPECT_THROW(lArray->GetValueAsDouble(lKey, Own(vt_Owner), lFormat, lParent), EUnknownEnumException);
  EXPECT_EQ(lArray->GetValue(QStringLiteral(".none"), Own(vt_Size), lParent), 0);
  EXPECT_EQ(lArray->GetCount(false), 1); // GetValue creates nothing

  Ref<ICustomAssocSizeArray> lOwners = Make<TUserSizeArray>();
  lOwners->AddSizes(QStringLiteral("anna"), FileOf(1, 1));
  EXPECT_EQ(lOwners->GetFormattedString(QStringLiteral("anna"), Own(vt_Owner), lFormat, nullptr),
            QStringLiteral("anna"));
}

TEST_F(AssocSizeArray, AssignAddSubtractAndClone)
{
  Ref<ICustomAssocSizeArray> lSource = Make<TExtensionSizeArray>();
  lSource->AddSizes(QStringLiteral(".A"), FileOf(10, 20));
  lSource->AddSizes(QStringLiteral(".b"), FileOf(1, 2));

  // The clone must have the class of its source, since the class decides how keys are folded.
  Ref<ICustomAssocSizeArray> lCopy = lSource->Clone();
  EXPECT_TRUE(dynamic_cast<TExtensionSizeArray*>(lCopy.get()));
  // The source grows to 20 while the copy keeps 10, which shows that the entries were copied and
  // not shared. The copy also carries the name ".A" along with the key ".a".
  lSource->AddSizes(QStringLiteral(".a"), FileOf(10, 20)); // the copy is independent
  ASSERT_TRUE(EntryOf(lCopy, QStringLiteral(".a")));
  EXPECT_EQ(EntryOf(lCopy, QStringLiteral(".a"))->GetSize(), 10);
  EXPECT_EQ(EntryOf(lCopy, QStringLiteral(".a"))->GetName(), QStringLiteral(".A"));

  // The target is an owner array, whose keys keep their case. Finding ".a" in it later shows that
  // Add merges by the source's folded key and not by the entry's name ".A".
  Ref<ICustomAssocSizeArray> lTotal = Make<TUserSizeArray>();
  lTotal->AddSizes(QStringLiteral(".b"), FileOf(100, 100));
  // The existing ".b" grows to 100 + 1 = 101, and ".a" is created with its one file.
  lTotal->Add(lCopy);
  EXPECT_EQ(EntryOf(lTotal, QStringLiteral(".b"))->GetSize(), 101);
  EXPECT_EQ(EntryOf(lTotal, QStringLiteral(".a"))->GetFiles(), 1);
  // Takes ".b" back to 100 and ".a" to 0 files, so ".a" drops out of the non-empty keys.
  lTotal->Subtract(lCopy);
  EXPECT_EQ(EntryOf(lTotal, QStringLiteral(".b"))->GetSize(), 100);
  EXPECT_EQ(lTotal->GetKeys(true), QStringList{QStringLiteral(".b")});

  // Subtracting an array from itself leaves no entries at all, not even empty ones. Source and
  // target are the same object here, so the entries change while they are being read.
  lTotal->Subtract(lTotal);
  EXPECT_EQ(lTotal->GetCount(false), 0);

  // Replaces the content instead of adding to it: ".a" has the source's 20.
  lTotal->Assign(lSource);
  EXPECT_EQ(lTotal->GetCount(false), 2);
  EXPECT_EQ(EntryOf(lTotal, QStringLiteral(".a"))->GetSize(), 20);
  // Assigning an array to itself must keep its content; clearing the target before copying would
  // lose both entries. A null source, checked next, does clear it.
  lTotal->Assign(lTotal);
  EXPECT_EQ(lTotal->GetCount(false), 2);
  lTotal->Assign(nullptr);
  EXPECT_EQ(lTotal->GetCount(false), 0);
}

TEST_F(AssocSizeArray, SetEntryRefusesNil)
{
  Ref<TExtensionSizeArray> lArray = Make<TExtensionSizeArray>();
  try {
    lArray->SetEntry(QStringLiteral(".x"), nullptr);
    // Reached only when SetEntry accepts the null entry; the exception otherwise skips this line.
    FAIL();
  } catch (const EInvalidArgumentValue& lError) {
    // The message ends with the key, so whoever reads it knows which entry was refused.
    EXPECT_EQ(lError.Message(), QStringLiteral("The content of a size array must not be nil. Index: .x"));
  }
  // The same key takes a real entry, and the entry's name "X" need not match the key.
  lArray->SetEntry(QStringLiteral(".x"), Make<TNamedSizeData>(QStringLiteral("X")));
  EXPECT_EQ(lArray->GetCount(false), 1);
}

TEST_F(AssocSizeArray, ColoursByKey)
{
  // These fixed hashes pin the function, because a change to it would give the same extension
  // another colour.
  EXPECT_EQ(TCustomAssocSizeArray::HashOfKey(QString()), 0x811C9DC5u);
  EXPECT_EQ(TCustomAssocSizeArray::HashOfKey(QStringLiteral("a")), 0xE40C292Cu);
  const QList<TColor> lColors = TModelSettings::DefaultChartColors();
  ASSERT_EQ(lColors.size(), 13);
  for (const char* lKey : {".txt", ".pdf", ".iso", "", ".a-very-long-extension"}) {
    const QString lText = QString::fromUtf8(lKey);
    const auto lHash = static_cast<int32_t>(TCustomAssocSizeArray::HashOfKey(lText));
    // The hash is taken as a signed number and widened to 64 bits before abs, since the smallest
    // 32-bit value has no positive counterpart. For the empty key the signed hash is -2128831035;
    // its absolute value modulo 13 is 6, so it gets the colour at index 6.
    const int64_t lIndex = std::abs(int64_t(lHash)) % lColors.size();
    EXPECT_EQ(TCustomAssocSizeArray::GetColorForKey(lText), lColors.at(lIndex));
  }
  TModelSettings lSettings;
  // A colour set for a key takes precedence over the one chosen by hash, and it counts as soon as
  // the settings are made current.
  lSettings.CustomSliceColors.insert(QStringLiteral(".txt"), 0x123456);
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lSettings));
  EXPECT_EQ(TCustomAssocSizeArray::GetColorForKey(QStringLiteral(".txt")), 0x123456u);
}

TEST_F(AssocSizeArray, GroupEntryHandsOutItsChildren)
{
  Ref<TSizeDataGroup> lGroup = Make<TSizeDataGroup>(QStringLiteral("Pictures"));
  Ref<IConcurrentList<Ref<IBasicSizeData>>> lChildren = lGroup->GetChildList();
  ASSERT_TRUE(lChildren);
  // Each call must give the same list, otherwise the child added next would be missing from the
  // group's enumeration.
  EXPECT_EQ(lGroup->GetChildList(), lChildren);
  lChildren->Add(Make<TNamedSizeData>(QStringLiteral(".jpg")));
  Ref<IEnumerable<Ref<IBasicSizeData>>> lEnumerable = Supports<IEnumerable<Ref<IBasicSizeData>>>(lGroup);
  ASSERT_TRUE(lEnumerable);
  Ref<IEnumerator<Ref<IBasicSizeData>>> lItems = lEnumerable->GetEnumerator();
  // The enumerator starts before the first child, so MoveNext has to succeed before GetCurrent is
  // read.
  ASSERT_TRUE(lItems->MoveNext());
  EXPECT_EQ(lItems->GetCurrent()->GetFormattedString(Own(vt_Name)), QStringLiteral(".jpg"));
  EXPECT_FALSE(lItems->MoveNext());
}

// ---- Grouping by file type --------------------------------------------------------------

QList<Ref<IFileTypeGroup>> GroupsIn(const Ref<IFileTypeGroups>& pGroups)
{
  // Collects the groups in list order, so that tests can use a range-based loop.
  QList<Ref<IFileTypeGroup>> lGroups;
  for (int i = 0; i < pGroups->GetCount(); ++i)
    lGroups.append(pGroups->GetItem(i));
  return lGroups;
}

// Audio and Media share ".mp3"; "Other" is the catch-all group.
class AssocSizeArrayGroups : public AssocSizeArray
{
protected:
  AssocSizeArrayGroups()
  {
    // The order of adding sets the indexes that Fill reports: Audio 0, Media 1, Documents 2, Other
    // 3. fArray already exists here, as its member initializer runs before this body.
    fGroups = Make<TFileTypeGroups>();
    fGroups->AddGroup(QStringLiteral("Audio"), QStringLiteral("*.mp3;*.wav"), QString(), QString());
    fGroups->AddGroup(QStringLiteral("Media"), QStringLiteral("*.mp3;*.mp4"), QString(), QString());
    fGroups->AddGroup(QStringLiteral("Documents"), QStringLiteral("*.txt"), QString(), QString());
    fGroups->AddGroup(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString());
    // Each size is twice the one before, so a group's sum tells exactly which keys went into it.
    // ".WAV" is kept as ".wav" and the empty extension as ".".
    const std::pair<const char*, int64_t> lFiles[] = {{".mp3", 100}, {".WAV", 200},  {".mp4", 400},
                                                      {".txt", 800}, {".iso", 1600}, {"", 3200}};
    for (const auto& [lExtension, lSize] : lFiles)
      fArray->AddSizes(QString::fromUtf8(lExtension), FileOf(lSize, 0));
    fArray->GetOrCreate(QStringLiteral(".zero")); // an entry without files
  }

  using TCall = std::tuple<QString, int, bool>;
  QList<TCall> Fill(bool pIgnoreEmptyEntries) const
  {
    QList<TCall> lCalls;
    TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(
        fArray,
        [&](const QString& pKey, int pIndex, bool pAlready) {
          lCalls.append({pKey, pIndex, pAlready});
        },
        pIgnoreEmptyEntries, fGroups);
    // Sorted so that the tests compare which calls were made and do not depend on the order in
    // which the keys are visited.
    std::sort(lCalls.begin(), lCalls.end());
    return lCalls;
  }
  int64_t SizeOf(const Ref<IFileTypeGroup>& pGroup, TViewType pColumn = vt_Size) const
  {
    return TExtensionSizeArray::CalculateSizeDataForGroup(fArray, pGroup, Own(pColumn), fGroups);
  }
  Ref<IFileTypeGroup> Group(const char* pCaption) const
  {
    // Looked up afresh on each call, so the tests get the current group after the list was
    // changed.
    return fGroups->GetGroupByCaption(QString::fromUtf8(pCaption));
  }

  Ref<TFileTypeGroups> fGroups;
  Ref<ICustomAssocSizeArray> fArray = Make<TExtensionSizeArray>();
};

TEST_F(AssocSizeArrayGroups, FillReportsEveryOrdinaryGroupAndTheCatchAllOnlyAlone)
{
  // The key ".mp3" is reported twice, for Audio with false and for Media with true, the flag
  // marking a key that an earlier group already had. The catch-all at index 3 gets "." and ".iso",
  // which match no other group.
  const QList<TCall> lExpected{
      {QStringLiteral("."), 3, false},    {QStringLiteral(".iso"), 3, false}, {QStringLiteral(".mp3"), 0, false},
      {QStringLiteral(".mp3"), 1, true},  {QStringLiteral(".mp4"), 1, false}, {QStringLiteral(".txt"), 2, false},
      {QStringLiteral(".wav"), 0, false},
  };
  EXPECT_EQ(Fill(true), lExpected);
  QList<TCall> lWithEmpty = lExpected;
  // The entry without files is reported only when empty entries are not ignored, and it goes to
  // the catch-all like other unmatched keys.
  lWithEmpty.append({QStringLiteral(".zero"), 3, false});
  std::sort(lWithEmpty.begin(), lWithEmpty.end());
  EXPECT_EQ(Fill(false), lWithEmpty);
}

TEST_F(AssocSizeArrayGroups, FillWithSeveralCatchAllGroupsTakesTheLast)
{
  // The mask "*" makes the new group a catch-all too, despite its second mask. Inserted in front,
  // it moves "Other" from index 3 to 4, which is the index expected for ".iso".
  fGroups->Insert(0, Make<TFileTypeGroup>(QStringLiteral("First"), QStringLiteral("*;*.x"), QString(), QString()));
  for (const TCall& lCall : Fill(true))
    if (std::get<0>(lCall) == QStringLiteral(".iso")) {
      EXPECT_EQ(lCall, TCall(QStringLiteral(".iso"), 4, false));
    }
  // The higher index goes first; deleting 0 before it would move "Other" down to 3.
  fGroups->Delete(4);
  fGroups->Delete(0);
  for (const TCall& lCall : Fill(true)) // no catch-all group: unmatched keys are not reported
    EXPECT_NE(std::get<0>(lCall), QStringLiteral(".iso"));
}

TEST_F(AssocSizeArrayGroups, GroupSums)
{
  struct TCase
  {
    const char* Group;
    TViewType Column;
    int64_t Expected;
  };
  // The ".mp3" file counts in both of its groups: Audio is 100 + 200, Media 100 + 400. Other is
  // ".iso" and the empty extension, 1600 + 3200 = 4800.
  const TCase lCases[] = {
      {"Audio", vt_Size, 300}, {"Media", vt_Size, 500}, {"Documents", vt_Size, 800}, {"Other", vt_Size, 4800},
      {"Other", vt_Files, 2},  {"Media", vt_Files, 2},  {"Audio", vt_CDSize, 2348}, // 2 files of 1,024 bytes each on
                                                                                    // top
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(SizeOf(Group(lCase.Group), lCase.Column), lCase.Expected) << lCase.Group;
  // A group outside the list goes by its own masks; nothing without an array or group.
  EXPECT_EQ(SizeOf(Make<TFileTypeGroup>(QStringLiteral("Images"), QStringLiteral("*.iso;*.mp4"), QString(), QString())),
            2000);
  EXPECT_EQ(TExtensionSizeArray::CalculateSizeDataForGroup(nullptr, Group("Audio"), Own(vt_Size), fGroups), 0);
  EXPECT_EQ(TExtensionSizeArray::CalculateSizeDataForGroup(fArray, nullptr, Own(vt_Size), fGroups), 0);
}

TEST_F(AssocSizeArrayGroups, CatchAllSumsExactlyTheKeysNoOrdinaryGroupMatches)
{
  Ref<TStandardFileTypes> lStandard = Make<TStandardFileTypes>();
  Ref<ICustomAssocSizeArray> lArray = Make<TExtensionSizeArray>();
  const QStringList lKeys{QStringLiteral(".mp3"), QStringLiteral(".jpg"), QStringLiteral(".zip"),
                          QStringLiteral(".cpp"), QStringLiteral(".xyz"), QStringLiteral(""),
                          QStringLiteral(".qqq"), QStringLiteral(".doc")};
  // Powers of two give each set of keys its own sum, so one wrong key cannot make up for another.
  // A sum of 112, for example, could only be ".xyz", the empty extension and ".qqq": 16 + 32 + 64.
  for (qsizetype i = 0; i < lKeys.size(); ++i)
    lArray->AddSizes(lKeys.at(i), FileOf(int64_t(1) << i, 0));
  int64_t lUnmatched = 0;
  Ref<IFileTypeGroup> lCatchAll;
  for (const Ref<IFileTypeGroup>& lGroup : GroupsIn(lStandard))
    if (lGroup->IsFallbackGroup())
      lCatchAll = lGroup;
  ASSERT_TRUE(lCatchAll);
  // Works out the expected sum the slow way, testing each key against each ordinary group, to have
  // a result independent of the method under test.
  for (const QString& lKey : lArray->GetKeys(true)) {
    bool lMatched = false;
    for (const Ref<IFileTypeGroup>& lGroup : GroupsIn(lStandard))
      lMatched = lMatched || (!lGroup->IsFallbackGroup() && lGroup->MatchesExtension(lKey));
    if (!lMatched)
      lUnmatched += lArray->GetValue(lKey, Own(vt_Size), nullptr);
  }
  // Makes sure that some key is unmatched; otherwise the comparison below could hold as 0 against
  // 0.
  EXPECT_GT(lUnmatched, 0);
  EXPECT_EQ(TExtensionSizeArray::CalculateSizeDataForGroup(lArray, lCatchAll, Own(vt_Size), lStandard), lUnmatched);
}

TEST_F(AssocSizeArrayGroups, ChangedGroupsRenewTheKeysGroups)
{
  // This read has to come before the change: it gives the array the chance to remember each key's
  // group, which must then be renewed.
  EXPECT_EQ(SizeOf(Group("Other")), 4800);
  // The same list object with a group replaced: ".iso" now belongs to an ordinary group.
  fGroups->Delete(2);
  fGroups->Insert(
      2, Make<TFileTypeGroup>(QStringLiteral("Documents"), QStringLiteral("*.txt;*.iso"), QString(), QString()));
  // Documents takes over ".iso", so Other falls from 4800 to 3200 and Documents rises to 800 +
  // 1600 = 2400.
  EXPECT_EQ(SizeOf(Group("Other")), 3200);
  EXPECT_EQ(SizeOf(Group("Documents")), 2400);
  // Assigned copies are other objects: their masks count.
  Ref<TFileTypeGroups> lOther = Make<TFileTypeGroups>();
  lOther->AddGroup(QStringLiteral("Video"), QStringLiteral("*.mp4;*.iso"), QString(), QString());
  lOther->AddGroup(QStringLiteral("Other"), QStringLiteral("*"), QString(), QString());
  // Video now gets ".mp4" and ".iso", 400 + 1600 = 2000. The remaining 100 + 200 + 800 + 3200 =
  // 4300 go to Other, as Audio, Media and Documents are gone.
  fGroups->Assign(lOther);
  EXPECT_EQ(SizeOf(Group("Video")), 2000);
  EXPECT_EQ(SizeOf(Group("Other")), 4300);
  // The six keys with files are reported once each, ".mp3" no longer being in two groups; ".zero"
  // is ignored as empty.
  EXPECT_EQ(Fill(true).size(), 6); // one group per key
  // Keys added after a read are matched too.
  fArray->AddSizes(QStringLiteral(".MKV"), FileOf(10000, 0));
  // ".MKV" matches no mask of Video, so its 10000 are added to the 4300 of the catch-all.
  EXPECT_EQ(SizeOf(Group("Other")), 14300);
}

} // namespace
