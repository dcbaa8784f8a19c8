// The enumerator base: flags on Reset, the root enumerator, the column tables (capabilities,
// compression rate, access date, directory level, interface columns), the size data of one
// file, the strings view, and the enumerator for a missing path.
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.SizeData.h"
#include "tests/core/TimeTestSupport.h"
#include "tests/enumerators/EnumeratorTestSupport.h"
#include "tests/support/NullStorageService.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// The folder is "/data" for every enumerator made here, which is where expected paths such as
// "/data/f.txt" come from. Without pFlags the enumerator starts with an empty set of flags.
Ref<TFakeEnumerator> FakeOn(QList<TFakeItem> pItems, THierarchicalEnumeratorFlags pFlags = {})
{
  return Make<TFakeEnumerator>(QStringLiteral("/data"), std::move(pItems),
                               THierarchicalEnumeratorOptions::Create(pFlags));
}

TEST(EnumeratorBase, ResetKeepsTheFlagsOnlyForHeoDefaultAlone)
{
  const THierarchicalEnumeratorFlags cGiven{heoFollowLinks, heoNoCaching};
  struct TCase
  {
    THierarchicalEnumeratorFlags ResetWith;
    THierarchicalEnumeratorFlags Expected;
  };
  // heoDefault means "keep the flags" only when it is the whole set. An empty set clears them, and
  // heoDefault together with heoLegacy is stored as given, with heoDefault still in it.
  const TCase cCases[] = {
      {{heoDefault}, cGiven},
      {{}, {}},
      {{heoNoRecursive}, {heoNoRecursive}},
      {{heoDefault, heoLegacy}, {heoDefault, heoLegacy}},
  };
  for (const TCase& lCase : cCases) {
    Ref<TFakeEnumerator> lEnumerator = FakeOn({FakeFile(QStringLiteral("a")), FakeFile(QStringLiteral("b"))}, cGiven);
    // Two steps put the enumerator on "b", so finding "a" after the Reset and one Next proves that
    // it went back to the start.
    ASSERT_TRUE(lEnumerator->Next());
    ASSERT_TRUE(lEnumerator->Next());
    lEnumerator->Reset(lCase.ResetWith);
    EXPECT_EQ(lEnumerator->GetFlags(), lCase.Expected) << lCase.ResetWith.ToMask();
    // Back before the first item.
    ASSERT_TRUE(lEnumerator->Next());
    EXPECT_EQ(lEnumerator->GetObjectName(), QStringLiteral("a"));
  }
}

// The root refers to itself without a counted reference: it dies with its last outside
// reference, and children keep it alive.
TEST(EnumeratorBase, TheRootEnumeratorHoldsNoReferenceToItself)
{
  // Declared before lRoot so that it outlives the enumerator, which reports its destruction
  // through the pointer passed below.
  bool lRootDestroyed = false;
  Ref<TFakeEnumerator> lRoot =
      Make<TFakeEnumerator>(QStringLiteral("/data"), QList<TFakeItem>{FakeFolder(QStringLiteral("sub"))},
                            THierarchicalEnumeratorOptions::Empty(), QChar(u'/'), &lRootDestroyed);
  EXPECT_TRUE(lRoot->IsRootEnumeratorSelf());
  // Both sides are compared as the same interface type, because a pointer to the interface part of
  // an object can differ from the pointer to the object.
  EXPECT_EQ(lRoot->GetRootEnumerator(), static_cast<IHierarchicalEnumerator*>(lRoot.get()));
  // Only lRoot counts. A counted reference to itself would make this 2, and the count could then
  // never fall to zero.
  EXPECT_EQ(lRoot->RefCount(), 1);

  ASSERT_TRUE(lRoot->Next());
  Ref<IHierarchicalEnumerator> lChild = lRoot->GetChildHierarchicalEnumerator();
  auto* lChildObject = dynamic_cast<TFakeEnumerator*>(lChild.get());
  ASSERT_NE(lChildObject, nullptr);
  EXPECT_FALSE(lChildObject->IsRootEnumeratorSelf());
  EXPECT_EQ(lChildObject->GetRootEnumerator(), static_cast<IHierarchicalEnumerator*>(lRoot.get()));
  // A grandchild shares the same root.
  ASSERT_TRUE(lChild->Next());
  // Made from lChild, yet its root must be lRoot: the root is handed down the chain and is not
  // simply the parent.
  Ref<IHierarchicalEnumerator> lGrandChild = lChild->GetChildHierarchicalEnumerator();
  EXPECT_EQ(dynamic_cast<TFakeEnumerator*>(lGrandChild.get())->GetRootEnumerator(),
            static_cast<IHierarchicalEnumerator*>(lRoot.get()));

  // This is the Reset of the Ref, which drops the reference, and not the enumerator's own Reset,
  // which would be called with "->".
  lRoot.Reset();
  EXPECT_FALSE(lRootDestroyed); // the children hold it
  // Once the grandchild and the child are both released, nothing holds the root any more, so its
  // count reaches zero and the flag is set.
  lGrandChild.Reset();
  lChild.Reset();
  EXPECT_TRUE(lRootDestroyed);
}

TEST(EnumeratorBase, DirectoryLevelCountsFromTheScannedFolder)
{
  Ref<TFakeEnumerator> lRoot = Make<TFakeEnumerator>(
      QStringLiteral("/srv/data"), QList<TFakeItem>{FakeFolder(QStringLiteral("sub")), FakeFile(QStringLiteral("f"))});
  ASSERT_TRUE(lRoot->Next());
  // Items directly in the scanned folder are on level 1, however deep that folder lies. The
  // absolute level below counts from the top of the path instead.
  EXPECT_EQ(lRoot->GetPlainValue(Own(vt_DirLevel)), 1);
  EXPECT_EQ(lRoot->GetFormattedString(Own(vt_DirLevel)), QStringLiteral("1"));
  const int64_t lRootAbsolute = lRoot->GetPlainValue(Own(vt_DirLevelAbsolute));
  // The depth of the folder is the base and the item adds one. The value is taken from
  // TPath::GetDepth, so the test does not fix how that function counts.
  EXPECT_EQ(lRootAbsolute, TPath::GetDepth(QStringLiteral("/srv/data"), QLatin1Char('/')) + 1);

  Ref<IHierarchicalEnumerator> lChild = lRoot->GetChildHierarchicalEnumerator();
  ASSERT_TRUE(lChild->Next());
  EXPECT_EQ(lChild->GetFullPath(), QStringLiteral("/srv/data/sub/inner"));
  // Going down one folder raises both levels by one: the relative level goes from 1 to 2, and the
  // absolute one from lRootAbsolute to lRootAbsolute + 1.
  EXPECT_EQ(lChild->GetPlainValue(Own(vt_DirLevelAbsolute)), lRootAbsolute + 1);
  EXPECT_EQ(lChild->GetPlainValue(Own(vt_DirLevel)), 2);

  // The depth is the enumerated folder's: it stays across Reset and items.
  lRoot->Reset({heoDefault});
  ASSERT_TRUE(lRoot->Next());
  ASSERT_TRUE(lRoot->Next());
  EXPECT_EQ(lRoot->GetPlainValue(Own(vt_DirLevel)), 1);
}

class TCapableEnumerator : public TFakeEnumerator
{
public:
  using TFakeEnumerator::TFakeEnumerator;
  // Three capabilities in one set, so the test below can check that they are combined into one
  // number.
  TEnumeratorCapabilities GetCapabilities() const override { return {ecStoredScan, ecCompleteFolderData, ecItemIds}; }
};

TEST(EnumeratorBase, CapabilitiesColumnAndTargetColumnsAnswerBeforeTheFirstItem)
{
  const Ref<IHierarchicalEnumerator> lLocal = FakeOn({});
  const Ref<IHierarchicalEnumerator> lRemote = Make<TListEnumerator<TBaseHierarchicalEnumeratorUnix>>(
      QStringLiteral("/bucket"), QList<TFakeItem>{}, THierarchicalEnumeratorOptions::Empty(), std::nullopt);
  const Ref<IHierarchicalEnumerator> lStored =
      Make<TCapableEnumerator>(QStringLiteral("/snapshot"), QList<TFakeItem>{});
  // Without a given delimiter the enumerator settles it itself: "\" for this path, and "/" for
  // "/bucket" above.
  const Ref<IHierarchicalEnumerator> lWindowsForm = Make<TFakeEnumerator>(
      QStringLiteral("C:\\Data"), QList<TFakeItem>{}, THierarchicalEnumeratorOptions::Empty(), std::nullopt);
  struct TCase
  {
    Ref<IHierarchicalEnumerator> Enumerator;
    int64_t Capabilities;
    const char* Delimiter;
  };
  // Capabilities are expected as a bit mask: 19 is 16 + 2 + 1, one bit for each of the three in
  // TCapableEnumerator, and 8 is a single bit that the Unix base reports by itself. No case calls
  // Next, and the item lists are empty, so the answers cannot come from an item.
  const TCase cCases[] = {{lLocal, 0, "/"}, {lRemote, 8, "/"}, {lStored, 19, "/"}, {lWindowsForm, 0, "\\"}};
  for (const TCase& lCase : cCases) {
    EXPECT_EQ(lCase.Enumerator->GetPlainValue(EnumeratorCapabilitiesColumn), lCase.Capabilities);
    EXPECT_EQ(lCase.Enumerator->GetFormattedString(Own(vt_PathDelimiter)), QString::fromUtf8(lCase.Delimiter));
    EXPECT_EQ(lCase.Enumerator->GetFormattedString(Own(vt_ProtocolPrefix)), QStringLiteral("file:"));
  }
}

// Adds nothing but the interface, so any difference from TFakeEnumerator in the test below comes
// from ISingleThreaded alone.
class TSingleThreadedEnumerator : public TFakeEnumerator, public virtual ISingleThreaded
{
public:
  using TFakeEnumerator::TFakeEnumerator;
};

TEST(EnumeratorBase, AnInterfaceColumnIsNullForAnItemWithoutTheInterface)
{
  constexpr TFormatId cSingleThreadedId = TFormatId::Make(0x15AB6DFE, 0x4CF2, 0x4FBC, 0xB872576C21856B0Bull);
  // The column must be registered before it is asked for. The call is static and names no
  // enumerator, so the plain and the marked one below are both asked through the same
  // registration.
  TBaseVariantMetaDataProvider::RegisterInterfaceColumn<ISingleThreaded>(cSingleThreadedId);
  const TShellColumnId lColumn{cSingleThreadedId, InterfaceColumnPid};

  Ref<TFakeEnumerator> lPlain = FakeOn({FakeFile(QStringLiteral("a"))});
  ASSERT_TRUE(lPlain->Next());
  QVariant lValue;
  // Asking for an interface that the item lacks must give a null value and not raise. lValue is
  // declared outside so that it can be checked after the macro.
  ASSERT_NO_THROW(lValue = lPlain->GetVariantValue(lColumn));
  EXPECT_TRUE(VarIsNullOrEmpty(lValue));
  EXPECT_EQ(lPlain->GetPlainValue(lColumn), NoPlainValue);

  Ref<TSingleThreadedEnumerator> lMarked =
      Make<TSingleThreadedEnumerator>(QStringLiteral("/data"), QList<TFakeItem>{FakeFile(QStringLiteral("a"))});
  ASSERT_TRUE(lMarked->Next());
  const Ref<IInterface> lAnswer = lMarked->GetVariantValue(lColumn).value<Ref<IInterface>>();
  // Two interface pointers to one object can hold different addresses, so the identities are
  // compared and not the pointers.
  EXPECT_EQ(ObjectIdentity(lAnswer.get()), ObjectIdentity(lMarked.get()));
}

TEST(EnumeratorBase, CompressionRateIsTheSavedShareRoundedHalfToEven)
{
  // The expected texts use a decimal point, which depends on the locale, so the locale is fixed
  // for this test.
  const TPinnedLocale lLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  struct TCase
  {
    int64_t Size;
    int64_t Allocated;
    // The saved share in millionths of the size: 1000 bytes with 250 allocated save 750, which is
    // 750000, shown as "75.0 %". The text has one decimal, so 999998 already shows as "100.0 %".
    int64_t Rate;
    const char* Text;
  };
  // The allocated share is rounded before it is subtracted. For 5 of 2000000 it is 2.5 millionths,
  // which becomes 2 and leaves 999998; rounding halves up would give 3 and 999997. Where nothing
  // is saved, or a size is zero, the answer is no value and an empty text, not a rate of 0.
  const TCase cCases[] = {
      {1000, 250, 750000, "75.0 %"},    {1000, 1000, NoPlainValue, ""}, // nothing saved
      {1000, 1500, NoPlainValue, ""},                                   // more allocated than the size
      {1000, 0, NoPlainValue, ""},                                      // nothing allocated
      {0, 10, NoPlainValue, ""},                                        // an empty file
      {2000000, 1, 1000000, "100.0 %"},                                 // 0.5 millionths allocated rounds to 0
      {2000000, 5, 999998, "100.0 %"},                                  // 2.5 rounds to 2
      {2000000, 3, 999998, "100.0 %"},                                  // 1.5 rounds to 2
  };
  for (const TCase& lCase : cCases) {
    Ref<TFakeEnumerator> lEnumerator = FakeOn({FakeFile(QStringLiteral("f"), lCase.Size, lCase.Allocated)});
    ASSERT_TRUE(lEnumerator->Next());
    EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_CompressionRate)), lCase.Rate) << lCase.Size << '/' << lCase.Allocated;
    EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_CompressionRate)), QString::fromUtf8(lCase.Text))
        << lCase.Size << '/' << lCase.Allocated;
  }
}

TEST(EnumeratorBase, AnAccessOlderThanTheLastChangeAnswersTheChangeButShowsAsStored)
{
  const TPinnedLocale lLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  // File times count steps of 100 nanoseconds: 86400 seconds times 10,000,000 steps.
  constexpr uint64_t cDay = 864000000000ull;
  // The change lies ten days back, so the access date five days after it is still in the past.
  const uint64_t lChange = TQivFileTime::Now().Date - 10 * cDay;
  struct TCase
  {
    uint64_t Access;
    uint64_t Plain;
  };
  const TCase cCases[] = {
      {lChange - 5 * cDay, lChange}, // older: the change stands for it
      {lChange + 5 * cDay, lChange + 5 * cDay},
      {0, 0}, // no access date at all
  };
  for (const TCase& lCase : cCases) {
    TFakeItem lItem = FakeFile(QStringLiteral("f"));
    lItem.LastAccess = lCase.Access;
    lItem.LastChange = lChange;
    Ref<TFakeEnumerator> lEnumerator = FakeOn({lItem});
    ASSERT_TRUE(lEnumerator->Next());
    // The plain value is raised to the change date when the access is older, but a date of 0 stays
    // 0 and is not replaced by the change.
    EXPECT_EQ(static_cast<uint64_t>(lEnumerator->GetPlainValue(Own(vt_LastAccess))), lCase.Plain);
    // The text is built from the stored access date, so for the first case it differs from the
    // plain value on purpose.
    EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_LastAccess)), TQivFileTime(lCase.Access).ToString(dfDate));
    EXPECT_EQ(static_cast<uint64_t>(lEnumerator->GetPlainValue(Own(vt_LastChange))), lChange);
  }
  // The stored access date really differs from the change date in the text.
  EXPECT_NE(TQivFileTime(lChange - 5 * cDay).ToString(dfDate), TQivFileTime(lChange).ToString(dfDate));
}

TEST(EnumeratorBase, FilesCountOneAndFoldersHaveNoCounts)
{
  Ref<TFakeEnumerator> lEnumerator = FakeOn({FakeFolder(QStringLiteral("sub")), FakeFile(QStringLiteral("f.txt"), 10)});
  ASSERT_TRUE(lEnumerator->Next());
  // A folder answers "no value" and not 0, because 0 would claim that it contains no files. A file
  // does answer 0 for its folders.
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_Files)), NoPlainValue);
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_Folders)), NoPlainValue);
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_FileType)), QStringLiteral("Folder"));
  ASSERT_TRUE(lEnumerator->Next());
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_Files)), 1);
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_Folders)), 0);
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_FullPath)), QStringLiteral("/data/f.txt"));
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_PathWithoutName)), QStringLiteral("/data"));
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_Extension)), QStringLiteral(".txt"));
  // "/data/f.txt" has 11 characters including both delimiters, and "f.txt" has 5 including the
  // dot.
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_PathLength)), 11);
  EXPECT_EQ(lEnumerator->GetPlainValue(Own(vt_NameLength)), 5);
}

class TOwnedEnumerator : public TFakeEnumerator
{
public:
  using TFakeEnumerator::TFakeEnumerator;
  QString GetOwner() const override { return Owner; }
  // Public, so the test can change the owner while the enumerator stays on one item.
  QString Owner;
};

TEST(EnumeratorBase, TheOwnerSidNamesTheOwnersAccount)
{
  Ref<TOwnedEnumerator> lEnumerator =
      Make<TOwnedEnumerator>(QStringLiteral("/data"), QList<TFakeItem>{FakeFile(QStringLiteral("f"))});
  ASSERT_TRUE(lEnumerator->Next());
  // On Unix systems S-1-22-1 followed by the user id is a common form of SID for a local user, and
  // root has id 0. An empty or unknown account has no id, so its SID is empty, although the
  // owner's name is still shown.
  const QList<QPair<const char*, const char*>> cCases = {
      {"root", "S-1-22-1-0"}, {"", ""}, {"no-such-account-here", ""}};
  for (const auto& [lOwner, lSid] : cCases) {
    // The owner changes without a Next or Reset in between, so the SID has to follow the present
    // owner and not one remembered for the item.
    lEnumerator->Owner = QString::fromUtf8(lOwner);
    EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_Owner)), QString::fromUtf8(lOwner));
    EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_OwnerSID)), QString::fromUtf8(lSid)) << lOwner;
  }
}

TEST(EnumeratorBase, TheFullPathJoinsWithTheEnumeratorsOwnDelimiter)
{
  struct TCase
  {
    const char* Folder;
    // Without a value the enumerator settles the delimiter itself, as the "C:\Data" cases show.
    std::optional<QChar> Delimiter;
    const char* Expected;
  };
  // A delimiter is added only when the folder does not end with one, so "/" gives "/f" and not
  // "//f". With "/" as the delimiter a final backslash does not count as an end, but for a path
  // such as "C:\Data/" either slash does.
  const TCase cCases[] = {
      {"/data", QChar(u'/'), "/data/f"},         {"/", QChar(u'/'), "/f"},
      {"/data/a\\", QChar(u'/'), "/data/a\\/f"}, // "\" is part of a local name
      {"C:\\Data", std::nullopt, "C:\\Data\\f"}, {"C:\\Data\\", std::nullopt, "C:\\Data\\f"},
      {"C:\\Data/", std::nullopt, "C:\\Data/f"},
  };
  for (const TCase& lCase : cCases) {
    Ref<TFakeEnumerator> lEnumerator =
        Make<TFakeEnumerator>(QString::fromUtf8(lCase.Folder), QList<TFakeItem>{FakeFile(QStringLiteral("f"))},
                              THierarchicalEnumeratorOptions::Empty(), lCase.Delimiter);
    ASSERT_TRUE(lEnumerator->Next());
    EXPECT_EQ(lEnumerator->GetFullPath(), QString::fromUtf8(lCase.Expected)) << lCase.Folder;
  }
}

TEST(EnumeratorBase, TheUnixBaseShowsThePercentDecodedPath)
{
  Ref<TListEnumerator<TBaseHierarchicalEnumeratorUnix>> lEnumerator =
      Make<TListEnumerator<TBaseHierarchicalEnumeratorUnix>>(QStringLiteral("/bucket/a%20b"),
                                                             QList<TFakeItem>{FakeFile(QStringLiteral("c%C3%A4"))},
                                                             THierarchicalEnumeratorOptions::Empty(), std::nullopt);
  ASSERT_TRUE(lEnumerator->Next());
  // The full path keeps its percent codes, and only the display path is decoded. "%C3%A4" is one
  // character in two UTF-8 bytes, so both codes must be decoded together to give "ä".
  EXPECT_EQ(lEnumerator->GetFullPath(), QStringLiteral("/bucket/a%20b/c%C3%A4"));
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_DisplayPath)), QStringLiteral("/bucket/a b/c\u00e4"));
  EXPECT_EQ(lEnumerator->GetFormattedString(Own(vt_FullPath)), QStringLiteral("/bucket/a%20b/c%C3%A4"));
}

// ---- size data of one file -----------------------------------------------------------------

class TMapSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  explicit TMapSupplier(QHash<int, QVariant> pValues)
      : fValues(std::move(pValues))
  {
  }
  // A column that is not a view type, or has no entry in the map, gives null. A test case can
  // therefore leave a value out simply by not listing it.
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId& Column, bool&) override
  {
    Value =
        TMetaDataHelper::IsViewType(Column) ? fValues.value(TMetaDataHelper::AsViewType(Column), VarNull()) : VarNull();
  }

private:
  QHash<int, QVariant> fValues;
};

TEST(EnumeratorBase, SuppliedFileSizeSharesTheAllocationAmongHardLinks)
{
  struct TCase
  {
    const char* Name;
    QHash<int, QVariant> Values;
    bool IncludeHardlinksAndADS;
    int64_t Size;
    int64_t Allocated;
    TCompressionStates Compression;
  };
  const QVariant lNull = VarNull();
  // With hard links counted, the allocation is divided by their number: 3000 / 3 = 1000. Streams
  // are added first, (3000 + 600) / 3 = 1200, while the size stays 10. Without the option the
  // whole 3000 stays. The last case has no link count, so its 5 is not divided.
  const TCase cCases[] = {
      {"three links",
       {{vt_Size, 2900}, {vt_Allocated, 3000}, {vt_Hardlinks, 3}, {vt_Attributes, 0}},
       true,
       2900,
       1000,
       {compr_no}},
      {"links not counted", {{vt_Size, 2900}, {vt_Allocated, 3000}, {vt_Hardlinks, 3}}, false, 2900, 3000, {compr_yes}},
      {"streams added before dividing",
       {{vt_Size, 10}, {vt_Allocated, 3000}, {vt_ADS, 600}, {vt_Hardlinks, 3}, {vt_Attributes, 0x800}},
       true,
       10,
       1200,
       {compr_yes}},
      {"missing values keep the current ones", {{vt_Hardlinks, lNull}}, true, 77, 88, {compr_yes}},
      {"not a number keeps the current size",
       {{vt_Size, QStringLiteral("many")}, {vt_Allocated, 5}},
       true,
       77,
       5,
       {compr_yes}},
  };
  for (const TCase& lCase : cCases) {
    Ref<TSizeData> lSize = Make<TSizeData>();
    // The size and the allocation start with different values, so a result of 77 or 88 shows that
    // the old one was kept. The folder count starts at 5 because it must be overwritten with 0 in
    // every case.
    lSize->SetSize(77);
    lSize->SetAllocated(88);
    lSize->SetFolders(5);
    lSize->SetCompression({compr_yes}); // stays unless the attributes say otherwise
    Ref<IHierarchicalEnumerator> lItem = FakeOn({FakeFile(QStringLiteral("f"))});
    // The Ref types are written out because CalculateFileSize has several overloads, and the types
    // of the arguments select the one that reads from a supplier.
    TBaseHierarchicalEnumerator::CalculateFileSize(Ref<IMetaDataSupplier>(Make<TMapSupplier>(lCase.Values)),
                                                   Ref<IMetaDataFormatter>(lItem), Ref<ISizeData>(lSize),
                                                   lCase.IncludeHardlinksAndADS);
    EXPECT_EQ(lSize->GetSize(), lCase.Size) << lCase.Name;
    EXPECT_EQ(lSize->GetAllocated(), lCase.Allocated) << lCase.Name;
    EXPECT_EQ(lSize->GetFiles(), 1) << lCase.Name;
    EXPECT_EQ(lSize->GetFolders(), 0) << lCase.Name;
    EXPECT_EQ(lSize->GetCompression(), lCase.Compression) << lCase.Name;
  }
}

class TValueRecorder : public TInterfacedObject, public virtual IViewTypeSetter
{
public:
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override
  {
    // Values are appended in the order of the calls, so a comparison with a list also checks that
    // order, and a value set twice would show up as an extra entry.
    Values.append({pViewType, pValue.toLongLong()});
  }
  QList<QPair<TShellColumnId, int64_t>> Values;
};

TEST(EnumeratorBase, FileSizeFromAnItemCarriesItsCompressedBit)
{
  // The same file is measured without and with the compressed attribute. Size and allocation are
  // equal in both rounds, so only the attribute can change the compression state.
  for (TAttributes lAttributes : {TAttributes(0), TAttributes(FILE_ATTRIBUTE_COMPRESSED)}) {
    TFakeItem lItem = FakeFile(QStringLiteral("f"), 4000, 1000);
    lItem.Attributes = lAttributes;
    Ref<TFakeEnumerator> lEnumerator = FakeOn({lItem});
    ASSERT_TRUE(lEnumerator->Next());
    const bool lCompressed = lAttributes != 0;

    Ref<TSizeData> lSize = Make<TSizeData>();
    // A wrong starting value, so the 0 expected below shows that the folder count was really
    // written.
    lSize->SetFolders(3);
    TBaseHierarchicalEnumerator::CalculateFileSize(Ref<IHierarchicalBase>(lEnumerator), Ref<ISizeData>(lSize));
    EXPECT_EQ(lSize->GetSize(), 4000);
    EXPECT_EQ(lSize->GetAllocated(), 1000);
    EXPECT_EQ(lSize->GetFiles(), 1);
    EXPECT_EQ(lSize->GetFolders(), 0);
    EXPECT_EQ(lSize->GetCompression(), lCompressed ? TCompressionStates{compr_yes} : TCompressionStates{compr_no});
    // The column gives the set of states as a bit mask: {compr_no} is 1 and {compr_yes} is 2.
    EXPECT_EQ(lEnumerator->GetPlainValue(CompressionStatesColumn), lCompressed ? 2 : 1);

    Ref<TValueRecorder> lRecorder = Make<TValueRecorder>();
    // The second argument selects the overload that hands each value to a setter instead of
    // filling a size object. Both must report the same numbers.
    TBaseHierarchicalEnumerator::CalculateFileSize(Ref<IHierarchicalBase>(lEnumerator),
                                                   Ref<IViewTypeSetter>(lRecorder));
    // The order belongs to the expectation: size, allocation, files, folders and then the
    // compression mask.
    const QList<QPair<TShellColumnId, int64_t>> lExpected = {{Own(vt_Size), 4000},
                                                             {Own(vt_Allocated), 1000},
                                                             {Own(vt_Files), 1},
                                                             {Own(vt_Folders), 0},
                                                             {CompressionStatesColumn, lCompressed ? 2 : 1}};
    EXPECT_EQ(lRecorder->Values, lExpected);
  }
}

// ---- strings, protocols, services, missing paths -------------------------------------------

TEST(EnumeratorBase, TheStringsViewMovesTheEnumeratorItself)
{
  Ref<TFakeEnumerator> lEnumerator = FakeOn({FakeFile(QStringLiteral("a")), FakeFile(QStringLiteral("b"))});
  // Asks the enumerator for another of its interfaces, so lEnumerable refers to the same object
  // and not to a copy.
  Ref<IEnumerable<QString>> lEnumerable = Supports<IEnumerable<QString>>(Ref<IHierarchicalEnumerator>(lEnumerator));
  ASSERT_TRUE(lEnumerable);
  Ref<IEnumerator<QString>> lStrings = lEnumerable->GetEnumerator();
  ASSERT_TRUE(lStrings->MoveNext());
  EXPECT_EQ(lStrings->GetCurrent(), QStringLiteral("/data/a"));
  // The same cursor: the enumerator stands on the first item too.
  EXPECT_EQ(lEnumerator->GetObjectName(), QStringLiteral("a"));
  // This step moves the shared cursor to "b", the last item, so the strings view finds nothing
  // left although it has returned only one string itself.
  ASSERT_TRUE(lEnumerator->Next());
  EXPECT_FALSE(lStrings->MoveNext());

  // Reset with flags is called on the concrete class, so the view is cast from the IEnumerator
  // interface first.
  auto* lView = dynamic_cast<TStringsHierarchicalObjectEnumerator*>(lStrings.get());
  ASSERT_NE(lView, nullptr);
  // Passed on to the enumerator: its cursor goes back to the start, and the next string is the
  // first path again.
  lView->Reset({});
  EXPECT_TRUE(lEnumerator->GetFlags().IsEmpty());
  ASSERT_TRUE(lStrings->MoveNext());
  EXPECT_EQ(lStrings->GetCurrent(), QStringLiteral("/data/a"));
}

class TPrefixedFormatter : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TPrefixedFormatter(QString pPrefix)
      : fPrefix(std::move(pPrefix))
  {
  }
  // Answers only the protocol prefix column and gives an empty text for the rest, so the result of
  // the test below can depend on the prefix alone.
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return TMetaDataHelper::IsViewType(pViewType, vt_ProtocolPrefix) ? fPrefix : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }

private:
  QString fPrefix;
};

TEST(EnumeratorBase, FileSystemProtocolsAreFileWebDavAndVirtualDisks)
{
  // The colon is part of the prefix: "file:" is accepted, but "file" is not. An empty prefix is no
  // file system either.
  const QList<QPair<const char*, bool>> cCases = {{"file:", true}, {"WebDav:", true}, {"VDISK:", true},
                                                  {"ssh:", false}, {"shell", false},  {"", false},
                                                  {"file", false}};
  for (const auto& [lPrefix, lExpected] : cCases)
    EXPECT_EQ(TBaseHierarchicalEnumerator::IsFileSystemProtocol(Make<TPrefixedFormatter>(QString::fromUtf8(lPrefix))),
              lExpected)
        << lPrefix;
  // A missing formatter is answered with false and does not raise.
  EXPECT_FALSE(TBaseHierarchicalEnumerator::IsFileSystemProtocol(nullptr));
}

class TFakeStorageService : public TNullStorageService
{
public:
  // The container passes its arguments as a list, and the first one is taken as the path. For an
  // empty list value(0) gives an invalid variant, so the path becomes empty.
  explicit TFakeStorageService(const QVariantList& pArguments)
      : Path(pArguments.value(0).toString())
  {
  }
  QString Path;
};

TEST(EnumeratorBase, TheRemoteStorageServiceIsResolvedByPrefixOrNil)
{
  Ref<TFakeEnumerator> lEnumerator = FakeOn({});
  // Built once before a service is registered for "file:", so the first query shows that an
  // unknown prefix gives null and not an exception.
  TQivGlobalContainer::Build();
  EXPECT_EQ(lEnumerator->GetRemoteStorageService(), nullptr);

  TQivGlobalContainer::RegisterType<IRemoteStorageService, TFakeStorageService>(QStringLiteral("file:"));
  // The container is built again after the registration, before the service is asked for.
  TQivGlobalContainer::Build();
  const Ref<IRemoteStorageService> lService = lEnumerator->GetRemoteStorageService();
  // The container is global, so it is finalized before the assertions: a failing ASSERT leaves the
  // test at once and would skip it. lService holds its own reference, so the object can still be
  // read afterwards.
  TQivGlobalContainer::Finalize();
  auto* lFake = dynamic_cast<TFakeStorageService*>(lService.get());
  ASSERT_NE(lFake, nullptr);
  EXPECT_EQ(lFake->Path, QStringLiteral("/data"));
}

TEST(EnumeratorBase, TheMissingPathEnumeratorRaisesItsErrorOnNext)
{
  // Creating the enumerator for a missing path succeeds. The error code 3 is only stored, and the
  // questions below can be answered without raising.
  Ref<TPathNotFoundEnumerator> lMissing = Make<TPathNotFoundEnumerator>(QStringLiteral("/no/such"), 3);
  EXPECT_EQ(lMissing->GetEnumeratedPath(), QStringLiteral("/no/such"));
  // There is no item to name, so the object name is the whole missing path.
  EXPECT_EQ(lMissing->GetObjectName(), QStringLiteral("/no/such"));
  EXPECT_EQ(lMissing->GetAttributes(), 0u);
  EXPECT_EQ(lMissing->GetChildHierarchicalEnumerator(), nullptr);
  EXPECT_EQ(lMissing->GetFormattedString(Own(vt_ProtocolPrefix)), QStringLiteral("invalid:"));
  // The failure is recorded only if Next returns. An exception of another type is not caught here
  // and makes the test fail as well.
  try {
    lMissing->Next();
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, 3u);
    // Only the path is looked for, because the rest of the message is not fixed by this test.
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("/no/such"))) << qPrintable(lError.Message());
  }
}

// Has just enough overrides to be created and leaves out the protocol prefix, which is the case
// the test below needs.
class TNoPrefixEnumerator : public TBaseHierarchicalEnumerator
{
public:
  QString GetEnumeratedPath() const override { return {}; }
  bool Next() override { return false; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  QString GetObjectName() override { return {}; }
  TAttributes GetAttributes() override { return 0; }
};

TEST(EnumeratorBase, AClassWithoutItsPrefixRaisesNamingTheClass)
{
  Ref<TNoPrefixEnumerator> lEnumerator = Make<TNoPrefixEnumerator>();
  try {
    lEnumerator->GetFormattedString(Own(vt_ProtocolPrefix));
    ADD_FAILURE() << "no exception";
  } catch (const ENotImplemented& lError) {
    // The message ends with the name of the object's own class, not of the base that raises, so it
    // tells which class lacks the override.
    EXPECT_EQ(lError.Message(), QStringLiteral("Base Enumerator implementation has no protocol specific prefix. "
                                               "Please override class function ProtocolPrefix in class ") +
                                    lEnumerator->ClassName());
  }
}

} // namespace
