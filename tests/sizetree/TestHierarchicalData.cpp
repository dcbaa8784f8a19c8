// The node base classes, free-standing items, placeholders and their helpers.
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Qiv.CompactName.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"

#include <QDateTime>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Background queries only start on the main thread; the tests read synchronously.
class HierarchicalData : public ::testing::Test
{
protected:
  // Paired with the call in TearDown around each test of this fixture. The CompactName cases are
  // plain tests and run without it.
  void SetUp() override { TMetaDataCache::BeginNoAsync(); }
  void TearDown() override { TMetaDataCache::EndNoAsync(); }
  // Declared before the root, so it is constructed first and destroyed last. Both exist before
  // SetUp runs and until TearDown is over.
  TModelSettingsScope fSettings;
  // The root outlives its items (they do not count it).
  Ref<TTestRoot> fRoot = Make<TTestRoot>();
};

// The argument has no length, so the bytes end at the first zero. A name that contains a zero byte
// needs a QByteArray with an explicit size, as in the short-name cases below.
QString DecodedBytes(const char* pBytes)
{
  return DecodeFileName(pBytes);
}

// 2024-01-02 03:04:05 UTC as a file time.
constexpr int64_t cSomeFileTime = 133486526450000000;

// ---- Names ------------------------------------------------------------------------------------

TEST(CompactName, EveryNameReadsBackAsItWasSet)
{
  // The list mixes names that UTF-8 can carry with ones it cannot carry as they are, such as a
  // lone surrogate. Characters from the block the codec uses for undecodable bytes must also come
  // back unchanged when they were not produced by the codec.
  const QString lNames[] = {
      QStringLiteral("a"),
      QStringLiteral("report 2024.pdf"),
      QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"),
      DecodedBytes("bad\xFF\xFE"),                  // bytes that are no UTF-8
      QString(QChar(0xEF80)) + QChar(0xEFFF),       // the codec's own block, from elsewhere
      QString(QChar(0xD800)) + QStringLiteral("x"), // a lone surrogate
      QString(300, QLatin1Char('n')),
  };
  for (const QString& lName : lNames) {
    TCompactName lCompact(lName);
    EXPECT_EQ(lCompact.ToString(), lName);
    TCompactName lCopy(lCompact);
    EXPECT_EQ(lCopy.ToString(), lName);
    TCompactName lMoved(std::move(lCopy));
    EXPECT_EQ(lMoved.ToString(), lName);
    // The test reads the moved-from name on purpose: a move has to leave an empty name behind,
    // which is more than the valid but unspecified state the standard library promises for its own
    // types.
    EXPECT_TRUE(lCopy.IsEmpty());
  }
  TCompactName lEmpty{QString()};
  EXPECT_TRUE(lEmpty.IsEmpty());
  EXPECT_EQ(lEmpty.HeapBytes(), 0u);
}

TEST(CompactName, KeepsFileNameBytesExactly)
{
  // The bytes hold a stray continuation byte (80), a lead byte without its continuation (C3 before
  // the bracket) and a complete three-byte sequence. The length of 9 takes in the literal's
  // terminating zero after the eight written bytes, so the heap figure expected below is 9 + 4 =
  // 13.
  const QByteArray lBytes("x\x80y\xC3(\xEF\xBE\x80", 9);
  TCompactName lName;
  lName.SetBytes(std::string_view(lBytes.constData(), size_t(lBytes.size())));
  EXPECT_EQ(lName.ToBytes(), lBytes);
  // The second way back goes through the decoded string, so decoding and encoding together must
  // lose nothing even for bytes that are not valid UTF-8.
  EXPECT_EQ(EncodeFileName(lName.ToString()), lBytes);
  // One pointer in the node, the bytes plus a 4-byte header on the heap.
  EXPECT_EQ(lName.HeapBytes(), size_t(lBytes.size()) + 4);
  lName.Set(QStringLiteral("other"));
  EXPECT_EQ(lName.ToString(), QStringLiteral("other"));
}

// A rename keeps the replaced block for readers that may still hold it; the same name
// again keeps everything as it is; an empty name over a set one reads as empty.
TEST(CompactName, RenamesKeepReplacedBlocksAndTheSameNameChangesNothing)
{
  TCompactName lName(QStringLiteral("first name"));
  const size_t lFirst = lName.HeapBytes();
  // The same name is given once as a string and once as bytes. Both setters have to notice that
  // nothing changes; otherwise repeated assignments would pile up kept blocks, and the heap figure
  // would grow.
  lName.Set(QStringLiteral("first name"));
  lName.SetBytes("first name");
  EXPECT_EQ(lName.HeapBytes(), lFirst);

  lName.Set(QStringLiteral("second name"));
  EXPECT_EQ(lName.ToString(), QStringLiteral("second name"));
  // A ten-byte name takes 10 + 4 = 14 bytes, so the bound is 25. The new name alone would need
  // just 11 + 4 = 15, which means the figure passes only if the replaced block is still counted.
  EXPECT_GT(lName.HeapBytes(), lFirst + 11); // "second name" and the kept "first name"
  const size_t lSecond = lName.HeapBytes();
  lName.SetBytes("second name");
  EXPECT_EQ(lName.HeapBytes(), lSecond);

  // A lone surrogate has no valid UTF-8 form, so this name tests the path for text that cannot be
  // kept as plain file name bytes. Setting it twice must be recognised as no change there too, and
  // a comparison with the earlier name's bytes must fail.
  const QString lUtf16 = QString(QChar(0xD800)) + QStringLiteral("x");
  lName.Set(lUtf16);
  const size_t lThird = lName.HeapBytes();
  lName.Set(lUtf16);
  EXPECT_EQ(lName.HeapBytes(), lThird);
  EXPECT_EQ(lName.ToString(), lUtf16);
  EXPECT_FALSE(lName.EqualsBytes("second name"));

  lName.Set(QString());
  EXPECT_TRUE(lName.IsEmpty());
  EXPECT_EQ(lName.ToString(), QString());
  EXPECT_TRUE(lName.ToBytes().isEmpty());
  EXPECT_TRUE(lName.EqualsBytes({}));
  // Emptying a name that had blocks need not bring the heap figure to zero, since replaced blocks
  // stay for their readers. Only the second, identical emptying is required to change nothing.
  const size_t lEmptied = lName.HeapBytes();
  lName.SetBytes({});
  EXPECT_EQ(lName.HeapBytes(), lEmptied);

  // Copy assignment renames the same way.
  TCompactName lOther(QStringLiteral("other name"));
  lName = lOther;
  EXPECT_EQ(lName.ToString(), QStringLiteral("other name"));
  EXPECT_FALSE(lName.IsEmpty());
  const size_t lCopied = lName.HeapBytes();
  lName = lOther;
  EXPECT_EQ(lName.HeapBytes(), lCopied);
  // A copy holds the current name only.
  TCompactName lCopy(lName);
  EXPECT_EQ(lCopy.ToString(), QStringLiteral("other name"));
  // The source has gone through several renames and still carries its replaced blocks; the copy
  // takes 10 + 4 = 14 bytes for the ten letters of the current name and none of that past.
  EXPECT_EQ(lCopy.HeapBytes(), size_t(10) + 4);
}

// Names of up to seven bytes sit in the pointer: no block, and every read as with one. A
// short name over a block still goes through a block, so the replaced one stays kept.
TEST(CompactName, ShortNamesNeedNoBlockAndNeverDropAKeptOne)
{
  // Seven bytes is the last length that fits into the pointer and eight the first that needs a
  // block, so the two digit strings stand on either side of the limit. The rows with invalid UTF-8
  // and a zero byte show that only the length decides, not the content.
  const struct
  {
    QByteArray Bytes;
    bool InPointer;
  } cCases[] = {
      {QByteArray("a"), true},         {QByteArray("src"), true},
      {QByteArray("1234567"), true},   {QByteArray("\xFF\xFEz", 3), true}, // bytes that are no UTF-8
      {QByteArray("\0x", 2), true},                                        // a zero byte is a byte like any other
      {QByteArray("12345678"), false},
  };
  for (const auto& lCase : cCases) {
    // The trace prints the bytes as hex, because some of the names contain a zero byte or bytes
    // that cannot be shown as text.
    SCOPED_TRACE(lCase.Bytes.toHex().toStdString());
    const std::string_view lView(lCase.Bytes.constData(), size_t(lCase.Bytes.size()));
    TCompactName lName;
    lName.SetBytes(lView);
    // The two sides are compared as truth values: the heap figure must be zero exactly for the
    // rows marked as sitting in the pointer, so a short name that takes a block fails as well as a
    // long one that takes none.
    EXPECT_EQ(lName.HeapBytes() == 0, lCase.InPointer);
    EXPECT_EQ(lName.ToBytes(), lCase.Bytes);
    EXPECT_EQ(lName.ToString(), DecodeFileName(lCase.Bytes));
    EXPECT_TRUE(lName.EqualsBytes(lView));
    EXPECT_FALSE(lName.EqualsBytes("other"));
    EXPECT_FALSE(lName.IsEmpty());
    TCompactName lCopy(lName);
    EXPECT_EQ(lCopy.ToBytes(), lCase.Bytes);
    EXPECT_EQ(lCopy.HeapBytes(), lName.HeapBytes());
  }

  // Short to short: still no block; then long, short and empty keep every block read.
  TCompactName lName(QStringLiteral("lib"));
  lName.Set(QStringLiteral("bin"));
  EXPECT_EQ(lName.HeapBytes(), 0u);
  EXPECT_EQ(lName.ToString(), QStringLiteral("bin"));
  lName.Set(QStringLiteral("a longer name"));
  const size_t lLong = lName.HeapBytes();
  EXPECT_GT(lLong, 0u);
  lName.Set(QStringLiteral("doc"));
  EXPECT_EQ(lName.ToString(), QStringLiteral("doc"));
  // The name "doc" would fit into the pointer, but storing it there would overwrite the only link
  // to the block of the longer name. The heap figure therefore has to grow although the name got
  // shorter.
  EXPECT_GT(lName.HeapBytes(), lLong); // "a longer name" is kept for its readers
  lName.Set(QString());
  EXPECT_TRUE(lName.IsEmpty());
  EXPECT_TRUE(lName.EqualsBytes({}));
  TCompactName lShort(QStringLiteral("tmp"));
  // Here no block was ever made, so emptying leaves nothing to keep and the heap figure stays
  // zero, unlike the emptied name above that had used blocks.
  lShort.Set(QString());
  EXPECT_TRUE(lShort.IsEmpty());
  EXPECT_EQ(lShort.HeapBytes(), 0u);
}

// ---- Variant provider -------------------------------------------------------------------------

TEST_F(HierarchicalData, VariantValuesFollowTheColumnKind)
{
  Ref<TTestItem> lItem = Make<TTestItem>();
  // Sizes and dates are given as plain numbers and the owner as text, so the provider has to
  // choose the kind of variant by the column: a 64-bit integer for the size, a date for the last
  // change and a string for the owner.
  lItem->PlainValues = {{Own(vt_Size), 4096}, {Own(vt_LastChange), cSomeFileTime}};
  lItem->Texts = {{Own(vt_Owner), QStringLiteral("bob")}};
  const Ref<IMetaDataFormatter> lData(lItem.get());

  const QVariant lSize = TBaseVariantMetaDataProvider::GetMetaData(lData, Own(vt_Size));
  EXPECT_EQ(lSize.typeId(), QMetaType::LongLong);
  EXPECT_EQ(lSize.toLongLong(), 4096);
  const QVariant lDate = TBaseVariantMetaDataProvider::GetMetaData(lData, Own(vt_LastChange));
  ASSERT_TRUE(VarIsDate(lDate));
  // The file time goes into a date variant and back. The value is a whole number of seconds, so
  // the exact comparison does not depend on how finely the date type resolves fractions.
  EXPECT_EQ(VarToInt64Def(lDate, 0), cSomeFileTime);
  // The item was given no creation date. That has to come out as Null, since a date made from a
  // missing value would look like a real one.
  EXPECT_TRUE(TBaseVariantMetaDataProvider::GetMetaData(lData, Own(vt_CreationDate)).isNull());
  EXPECT_EQ(TBaseVariantMetaDataProvider::GetMetaData(lData, Own(vt_Owner)).toString(), QStringLiteral("bob"));
  // An own column with empty text and a foreign column are Null.
  EXPECT_TRUE(TBaseVariantMetaDataProvider::GetMetaData(lData, Own(vt_Title)).isNull());
  EXPECT_TRUE(TBaseVariantMetaDataProvider::GetMetaData(lData, TShellColumns::Volume_FreeSpace()).isNull());
}

// Declared only in this file and implemented by nothing in it, so a column registered for it leads
// to the case where the format is known but the item cannot answer the interface.
class IProbeInterface : public virtual IInterface
{
};

TEST_F(HierarchicalData, InterfaceColumnsAnswerTheRegisteredInterface)
{
  // The two formats differ only in the last digit of their first field, 78 against 79, and share
  // the property id. The lookup must therefore compare the whole format to keep the answered
  // column and the unanswered one apart.
  constexpr TFormatId cProbeFormat = TFormatId::Make(0x12345678, 0x1234, 0x5678, 0x1122334455667788ull);
  TBaseVariantMetaDataProvider::RegisterInterfaceColumn<IVariantMetaDataProvider>(cProbeFormat);
  constexpr TFormatId cUnanswered = TFormatId::Make(0x12345679, 0x1234, 0x5678, 0x1122334455667788ull);
  TBaseVariantMetaDataProvider::RegisterInterfaceColumn<IProbeInterface>(cUnanswered);
  Ref<TTestItem> lItem = Make<TTestItem>();
  const QVariant lValue = TBaseVariantMetaDataProvider::GetMetaData(Ref<IMetaDataFormatter>(lItem.get()),
                                                                    {cProbeFormat, InterfaceColumnPid});
  // The variant carries the base interface reference whatever interface was registered. A caller
  // has to unwrap exactly that type and then ask it for the interface it wants.
  const Ref<IInterface> lInterface = lValue.value<Ref<IInterface>>();
  ASSERT_TRUE(lInterface);
  EXPECT_TRUE(Supports<IVariantMetaDataProvider>(lInterface));
  EXPECT_TRUE(
      TBaseVariantMetaDataProvider::GetMetaData(Ref<IMetaDataFormatter>(lItem.get()), {cUnanswered, InterfaceColumnPid})
          .isNull());
}

// The text of a column follows the column, not the presence of a number: counts are written as
// plain digits, attributes as letters and sizes with the default size format. Title and the
// empty-text column have plain values here and must still give empty text. The count 1234 has no
// thousands separator, unlike the counts of THierarchicalObject further down.
TEST_F(HierarchicalData, CommonFormattingOfOwnColumns)
{
  Ref<TTestItem> lItem = Make<TTestItem>();
  lItem->PlainValues = {{Own(vt_Files), 1234},     {Own(vt_Attributes), 0x21}, {Own(vt_Size), 2048},
                        {Own(vt_VersionCount), 3}, {Own(vt_Title), 5},         {EmptyTextColumn, 7}};
  EXPECT_EQ(lItem->GetFormattedString(Own(vt_Files)), QStringLiteral("1234"));
  EXPECT_EQ(lItem->GetFormattedString(Own(vt_VersionCount)), QStringLiteral("3"));
  EXPECT_EQ(lItem->GetFormattedString(Own(vt_Attributes)), TAttributesHelper::ToLetters(0x21));
  EXPECT_EQ(lItem->GetFormattedString(Own(vt_Size)), TSizeFormat::Default().Format(2048));
  EXPECT_TRUE(lItem->GetFormattedString(Own(vt_Title)).isEmpty());
  EXPECT_TRUE(lItem->GetFormattedString(EmptyTextColumn).isEmpty());
}

// The item does not carry the variant interface all the time; asking for it makes a small view
// object that refers to the item. The reference counts taken before, during and after the inner
// block show that the view holds the item exactly once and lets go of it.
TEST_F(HierarchicalData, VariantViewIsMadeOnQueryAndFreedWithItsLastReference)
{
  Ref<TTestItem> lItem = Make<TTestItem>();
  lItem->PlainValues = {{Own(vt_Size), 77}};
  const int32_t lBefore = lItem->RefCount();
  {
    Ref<IVariantMetaDataProvider> lView = Supports<IVariantMetaDataProvider>(Ref<IMetaDataFormatter>(lItem.get()));
    ASSERT_TRUE(lView);
    EXPECT_EQ(lView->GetVariantValue(Own(vt_Size)).toLongLong(), 77);
    // Identity and every other interface stay with the item.
    EXPECT_EQ(ObjectIdentity(lView.get()), ObjectIdentity(static_cast<IMetaDataFormatter*>(lItem.get())));
    EXPECT_EQ(Supports<IHierarchicalBase>(lView).get(), static_cast<IHierarchicalBase*>(lItem.get()));
    EXPECT_EQ(lItem->RefCount(), lBefore + 1); // the view holds the item
  }
  EXPECT_EQ(lItem->RefCount(), lBefore);
}

// ---- Node base --------------------------------------------------------------------------------

TEST_F(HierarchicalData, NodeIsCompact)
{
  // Printed for the memory figures; the bound catches a second vtable chain or a QString.
  std::printf("sizeof TBaseHierarchicalElement = %zu, TContainerHierarchicalElement = %zu, "
              "THierarchicalObject = %zu\n",
              sizeof(TBaseHierarchicalElement), sizeof(TContainerHierarchicalElement), sizeof(THierarchicalObject));
  // The bounds are upper limits, so a smaller layout passes. A tree holds one such object per
  // node, which makes each added field cost memory many times over.
  EXPECT_LE(sizeof(TBaseHierarchicalElement), 104u);
  EXPECT_LE(sizeof(TContainerHierarchicalElement), 120u);
}

TEST_F(HierarchicalData, CompressionAndObjectTypeFollowTheAttributes)
{
  // The same attributes are read in two ways: by an element that has them itself, and by a
  // container that is assigned from a source with them. The answers part for a sparse file: the
  // element reports itself as compressed, while the container does not take that over unless the
  // compressed attribute is set as well.
  struct TCase
  {
    TAttributes Attributes;
    TCompressionStates Node;      // the element's own answer
    TCompressionStates Container; // a folder assigned from such a source
    THierarchicalObjectType Type;
  };
  const TCase lCases[] = {
      {0, {compr_no}, {compr_no}, htFile},
      {FILE_ATTRIBUTE_COMPRESSED, {compr_yes}, {compr_yes}, htFile},
      {FILE_ATTRIBUTE_SPARSE_FILE, {compr_yes}, {compr_no}, htFile},
      {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE, {compr_yes}, {compr_yes}, htFile},
      {FILE_ATTRIBUTE_DIRECTORY, {compr_no}, {compr_no}, htFolder},
  };
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  for (const TCase& lCase : lCases) {
    Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
    lNode->SetTestAttributes(lCase.Attributes);
    EXPECT_EQ(lNode->GetCompression(), lCase.Node) << lCase.Attributes;
    EXPECT_EQ(lNode->GetHierarchicalObjectType(), lCase.Type) << lCase.Attributes;
    EXPECT_EQ(lNode->IsFolder(), lCase.Type == htFolder);

    Ref<TTestItem> lSource = Make<TTestItem>();
    // The attributes are set on the source before Assign, because the container takes its
    // compression state from the source in that call and is asked only afterwards.
    lSource->Attributes = lCase.Attributes;
    Ref<TTestContainer> lFolder = Make<TTestContainer>(lRoot, nullptr);
    lFolder->Assign(Ref<IHierarchicalBase>(lSource.get()));
    EXPECT_EQ(lFolder->GetCompression(), lCase.Container) << lCase.Attributes;
  }
}

TEST_F(HierarchicalData, AssignCopiesFieldsAndAdditionalColumns)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestItem> lSource = Make<TTestItem>();
  lSource->Attributes = FILE_ATTRIBUTE_DIRECTORY;
  lSource->Size = 10;
  lSource->Allocated = 4096;
  lSource->PlainValues = {{Own(vt_CreationDate), cSomeFileTime}, {Own(vt_Files), 3}, {Own(vt_Folders), 2}};
  lSource->Texts = {{Own(vt_Owner), QStringLiteral("carol")}};
  // Names the column that Assign is to copy in addition to the fixed fields. Its text must end up
  // in the folder's cache, which is why the supplier count below has to stay at zero.
  lSource->Additional = {Own(vt_Owner)};
  Ref<TTestContainer> lFolder = Make<TTestContainer>(lRoot, nullptr);
  lFolder->Assign(Ref<IHierarchicalBase>(lSource.get()));

  EXPECT_EQ(lFolder->GetObjectName(), QStringLiteral("item.txt"));
  EXPECT_EQ(lFolder->GetSize(), 10);
  EXPECT_EQ(lFolder->GetAllocated(), 4096);
  EXPECT_EQ(lFolder->GetCreationDate(), TQivFileTime(cSomeFileTime));
  EXPECT_EQ(lFolder->GetFilesCount(), 3);
  EXPECT_EQ(lFolder->GetFoldersCount(), 2);
  // The additional column went to the cache, so the supplier is not asked for it.
  EXPECT_EQ(VarToDisplayText(lFolder->CachedValue(Own(vt_Owner), true)), QStringLiteral("carol"));
  EXPECT_EQ(lRoot->SupplierCalls.load(), 0);
}

TEST_F(HierarchicalData, LongSourcePathsMarkTheElement)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  // A path of 259 characters is still normal and one of 260 is long. The slash and lLength - 1
  // letters make up exactly lLength characters, so the loop tests both sides of the limit.
  for (int lLength : {259, 260}) {
    Ref<TTestItem> lSource = Make<TTestItem>();
    lSource->FullPath = QStringLiteral("/") + QString(lLength - 1, QLatin1Char('p'));
    Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
    lNode->Assign(Ref<IHierarchicalBase>(lSource.get()));
    EXPECT_EQ(lNode->GetFolderState().Contains(fsContainsLongPaths), lLength > 259) << lLength;
  }
}

// An item that tells its entry as the system gave it, as the folder enumerators do.
class TRawTestItem : public TTestItem, public virtual IRawEntrySource
{
public:
  QByteArray NameBytes;
  // The view points into NameBytes without copying, so it holds only while this item lives and its
  // bytes are not changed. Returning true tells the caller that a raw name exists.
  bool GetRawName(std::string_view& pNameBytes) noexcept override
  {
    pNameBytes = std::string_view(NameBytes.constData(), size_t(NameBytes.size()));
    return true;
  }
  // The item offers no raw owner and no raw status, so only the name and the path length take the
  // raw way in this test.
  bool GetRawOwnerId(uint32_t&) noexcept override { return false; }
  const struct statx* GetRawStatus() noexcept override { return nullptr; }
  // Counts the characters before the name, with the separator. For a path of 259 characters and
  // the name "name.txt" that is 259 - 8 = 251.
  qsizetype GetRawFolderPathLength() override { return FullPath.size() - Name.size(); }
};

// A raw entry's name is kept from its bytes (also bytes that are no UTF-8), and its path
// marks the element by its characters, not by its bytes.
TEST_F(HierarchicalData, RawEntriesKeepTheirNameAndMarkLongPathsByCharacters)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  // Each of the 20 characters takes two bytes in UTF-8. A path of 259 characters with this name
  // has 279 bytes, so counting bytes would mark it as long by mistake, and that row would fail.
  const QString lTwoByteName = QString(20, QChar(char16_t(0xE9))); // 40 bytes
  // The character 0xEFFF is what the byte FF in the matching row decodes to. The element gets that
  // byte as its raw name and must still show this string.
  const QString lOddName = QStringLiteral("a") + QChar(char16_t(0xEFFF)) + QStringLiteral(".txt");
  struct
  {
    const char* Case;
    QString Name;
    QByteArray Bytes;
    int PathLength;
  } const lCases[] = {
      {"ASCII at the limit", QStringLiteral("name.txt"), "name.txt", 259},
      {"ASCII past the limit", QStringLiteral("name.txt"), "name.txt", 260},
      {"more bytes than the limit, characters at it", lTwoByteName, lTwoByteName.toUtf8(), 259},
      {"characters past the limit", lTwoByteName, lTwoByteName.toUtf8(), 260},
      {"a byte that is no UTF-8", lOddName, QByteArray("a\xff.txt"), 100},
      {"a short path", QStringLiteral("x"), "x", 3},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Case);
    Ref<TRawTestItem> lSource = Make<TRawTestItem>();
    lSource->Name = lCase.Name;
    lSource->NameBytes = lCase.Bytes;
    // The 2 stands for the slashes before and after the filler. For 259 characters and an
    // eight-letter name, 249 letters are filled in: 1 + 249 + 1 + 8 = 259. With a length of 3 and
    // a one-letter name the filler is empty and the path becomes "//x".
    lSource->FullPath = QStringLiteral("/") + QString(lCase.PathLength - 2 - lCase.Name.size(), QLatin1Char('p')) +
                        QLatin1Char('/') + lCase.Name;
    // Checks the arithmetic above before the element is tested, so a wrong filler length stops the
    // test here and is not taken for a wrong long-path mark.
    ASSERT_EQ(lSource->FullPath.size(), lCase.PathLength);
    Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
    lNode->Assign(Ref<IHierarchicalBase>(lSource.get()));
    EXPECT_EQ(lNode->GetObjectName(), lCase.Name);
    EXPECT_EQ(lNode->GetFolderState().Contains(fsContainsLongPaths), lCase.PathLength > 259);
  }
}

// Sizes are added to an empty folder and taken off again for several sets of excluded columns. An
// excluded column has to stay untouched in both directions, so the same set goes to both calls;
// with different sets the totals would not return to zero.
TEST_F(HierarchicalData, SizeHooksHonourTheExcludedColumns)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  const Ref<IMetaDataFormatter> lFile =
      Make<TFixedFormatter>(std::initializer_list<std::pair<TShellColumnId, int64_t>>{{Own(vt_Size), 100},
                                                                                      {Own(vt_Allocated), 4096},
                                                                                      {Own(vt_Files), 1},
                                                                                      {Own(vt_Folders), 1},
                                                                                      {CompressionStateColumn, 2}});
  struct TCase
  {
    TMetaDataArray Excluded;
    int64_t Size, Allocated, Files, Folders;
    TCompressionStates Compression;
  };
  // Each row leaves out different columns of the same source. Without the allocated size and the
  // compression column, for example, size 100 and both counts of 1 still arrive, but the allocated
  // size stays 0 and the set of compression states stays empty.
  const TCase lCases[] = {
      {{}, 100, 4096, 1, 1, {compr_yes}},
      {{Own(vt_Size)}, 0, 4096, 1, 1, {compr_yes}},
      {{Own(vt_Files)}, 100, 4096, 0, 1, {compr_yes}},
      {{Own(vt_Allocated), CompressionStateColumn}, 100, 0, 1, 1, {}},
  };
  for (const TCase& lCase : lCases) {
    Ref<TTestContainer> lFolder = Make<TTestContainer>(lRoot, nullptr);
    lFolder->AddSizes(lFile, lCase.Excluded);
    EXPECT_EQ(lFolder->GetSize(), lCase.Size);
    EXPECT_EQ(lFolder->GetAllocated(), lCase.Allocated);
    EXPECT_EQ(lFolder->GetFilesCount(), lCase.Files);
    EXPECT_EQ(lFolder->GetFoldersCount(), lCase.Folders);
    EXPECT_EQ(lFolder->GetCompression(), lCase.Compression);
    // Subtracting restores the totals; compression states stay.
    lFolder->SubSizes(lFile, lCase.Excluded);
    EXPECT_EQ(lFolder->GetSize(), 0);
    EXPECT_EQ(lFolder->GetAllocated(), 0);
    EXPECT_EQ(lFolder->GetFilesCount(), 0);
    EXPECT_EQ(lFolder->GetFoldersCount(), 0);
    EXPECT_EQ(lFolder->GetCompression(), lCase.Compression);
  }
  // A source without a size value adds nothing.
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  lNode->AddSizes(Make<TFixedFormatter>(std::initializer_list<std::pair<TShellColumnId, int64_t>>{}), {});
  EXPECT_EQ(lNode->GetSize(), 0);
}

TEST_F(HierarchicalData, FullPathOfTreePositions)
{
  struct TCase
  {
    QString RootPath;
    QString Expected;
  };
  const TCase lCases[] = {
      {QStringLiteral("/"), QStringLiteral("/")},
      {QStringLiteral("/data"), QStringLiteral("/data/")},
      {QStringLiteral("/data/*"), QStringLiteral("/data/*")},
  };
  for (const TCase& lCase : lCases) {
    Ref<TTestRoot> lRoot = Make<TTestRoot>(lCase.RootPath);
    Ref<TTestContainer> lTop = Make<TTestContainer>(lRoot, nullptr);
    // The top folder has no name of its own in this test. The root flag is what makes it answer
    // with the path of the tree's root.
    lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
    EXPECT_EQ(lTop->GetFullPath(), lCase.Expected);
  }
  Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  Ref<TTestContainer> lTop = Make<TTestContainer>(lRoot, nullptr);
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  Ref<TTestElement> lFile = Make<TTestElement>(lRoot, Ref<IHierarchicalElement>(lTop.get()));
  lFile->SetTestName(QStringLiteral("a.txt"));
  EXPECT_EQ(lFile->GetFullPath(), QStringLiteral("/data/a.txt"));
  // A cached full path wins; renaming drops it.
  lFile->SetValue(Own(vt_FullPath), QStringLiteral("/elsewhere/a.txt"));
  // The path is normally put together from the parent's path and the name, here "/data/" and
  // "a.txt". A value in the cache takes precedence over that, so a rename has to drop it or the
  // element would go on answering with the old path.
  EXPECT_EQ(lFile->GetFullPath(), QStringLiteral("/elsewhere/a.txt"));
  lFile->SetTestName(QStringLiteral("b.txt"));
  EXPECT_EQ(lFile->GetFullPath(), QStringLiteral("/data/b.txt"));
  EXPECT_EQ(lFile->GetParent().get(), static_cast<IHierarchicalElement*>(lTop.get()));
}

TEST_F(HierarchicalData, AppendPathDelimiter)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  // An empty path must stay empty. With a delimiter added it would become "/", which is a real
  // folder and not a missing path.
  EXPECT_EQ(lNode->AppendPathDelimiter(QString()), QString());
  EXPECT_EQ(lNode->AppendPathDelimiter(QStringLiteral("/a/")), QStringLiteral("/a/"));
  EXPECT_EQ(lNode->AppendPathDelimiter(QStringLiteral("/a")), QStringLiteral("/a/"));
}

TEST_F(HierarchicalData, LastAccessIsFetchedOnceAndNeverBeforeTheChange)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  // The supplier reports an access 100 file time units, or 10 microseconds, before the change. As
  // a change is also an access, the element answers with the later of the two, the change date.
  lRoot->LastAccess = cSomeFileTime - 100;
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  lNode->SetTestDates(TQivFileTime(), TQivFileTime(cSomeFileTime));
  EXPECT_EQ(lNode->GetLastAccessDate(), TQivFileTime(cSomeFileTime));
  // Taken after the first query, which may ask the supplier. The second query has to give the same
  // date without raising the count, so the fetched value must have been kept.
  const int lCalls = lRoot->SupplierCalls.load();
  EXPECT_EQ(lNode->GetLastAccessDate(), TQivFileTime(cSomeFileTime));
  EXPECT_EQ(lRoot->SupplierCalls.load(), lCalls);

  Ref<TTestElement> lRootless = Make<TTestElement>(nullptr, nullptr);
  // Without a root there is no supplier to ask, and the answer is the empty file time instead of a
  // failure.
  EXPECT_EQ(lRootless->GetLastAccessDate(), TQivFileTime());
}

// The root counts the reports it receives. A new value is reported once; the same value again, a
// value set while the root scans and a value set after the root was disposed must not raise the
// count. The three owner names differ, so the missing reports cannot be put down to an unchanged
// value.
TEST_F(HierarchicalData, ChangesAreReportedOnlyOutsideConstructionAndScans)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  lNode->SetValue(Own(vt_Owner), QStringLiteral("dave"));
  EXPECT_EQ(lRoot->ChangeReports.load(), 1);
  lNode->SetValue(Own(vt_Owner), QStringLiteral("dave")); // unchanged: no report
  EXPECT_EQ(lRoot->ChangeReports.load(), 1);
  lRoot->SetState(RootStateValid | RootStateScanning);
  lNode->SetValue(Own(vt_Owner), QStringLiteral("erin"));
  EXPECT_EQ(lRoot->ChangeReports.load(), 1);
  lRoot->SetState(RootStateValid);
  lRoot->Dispose(); // the token says the root is going
  lNode->SetValue(Own(vt_Owner), QStringLiteral("frank"));
  EXPECT_EQ(lRoot->ChangeReports.load(), 1);
  // A placeholder sets its values while it is constructed: no report then.
  Ref<TTestRoot> lOther = Make<TTestRoot>();
  // The result is not kept, so the placeholder is freed at the end of the statement. The count
  // checked next thus covers its destruction as well as its construction.
  Make<THierarchicalBaseDummy>(QStringLiteral("/x/y"), QStringLiteral("gone"), lOther);
  EXPECT_EQ(lOther->ChangeReports.load(), 0);
}

TEST_F(HierarchicalData, DisposeDropsTheRootAndTheCacheAnswers)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  lNode->SetValue(Own(vt_Owner), QStringLiteral("gina"));
  // Disposal is asked for through the element interface, the way a holder that knows only that
  // interface would do it. Afterwards the node has no root, and the owner set before is gone from
  // its answers, while the node object itself can still be called.
  Ref<IDisposable> lDisposable = Supports<IDisposable>(Ref<IHierarchicalElement>(lNode.get()));
  ASSERT_TRUE(lDisposable);
  lDisposable->Dispose();
  EXPECT_FALSE(lNode->GetRoot());
  EXPECT_TRUE(VarIsNullOrEmpty(lNode->CachedValue(Own(vt_Owner), true)));
  // The cache is answered by the cache object itself.
  EXPECT_TRUE(Supports<IMetaDataCache>(Ref<IHierarchicalElement>(lNode.get())));
}

// A node can answer the interfaces of a shell item only while its cache holds one in the item id
// list column. The test follows that item from the column into two views, drops it from the cache
// and checks through the reference count that each holder releases it.
TEST_F(HierarchicalData, ShellItemIsHandedOutFromTheItemIdListColumn)
{
  // The pseudo-column lies outside the own columns and the custom columns.
  EXPECT_FALSE(TMetaDataHelper::IsViewType(TMetaDataCache::ItemIdListColumn()));
  EXPECT_FALSE(TShellColumns::IsCustomColumnId(TMetaDataCache::ItemIdListColumn()));

  Ref<TTestElement> lNode = Make<TTestElement>(fRoot, nullptr);
  const Ref<IHierarchicalElement> lAsElement(lNode.get());
  EXPECT_FALSE(lNode->GetItemIdList());
  EXPECT_FALSE(Supports<IItemIdList>(lAsElement));
  EXPECT_FALSE(Supports<ICommandInvokable>(lAsElement));

  Ref<TTestItemIdList> lShellItem = Make<TTestItemIdList>(QStringLiteral("/data/report.pdf"));
  // The item is stored as a reference to the base interface, because that is the type the variant
  // is read back as. Stored as another reference type, the variant would hold a different type and
  // the item would not be found.
  lNode->SetValue(TMetaDataCache::ItemIdListColumn(), QVariant::fromValue(Ref<IInterface>(lShellItem.get())));
  EXPECT_EQ(lNode->GetItemIdList().get(), static_cast<IItemIdList*>(lShellItem.get()));
  Ref<IItemIdList> lHandedOut = Supports<IItemIdList>(lAsElement);
  ASSERT_TRUE(lHandedOut);
  EXPECT_EQ(lHandedOut->Path(), QStringLiteral("/data/report.pdf"));
  EXPECT_EQ(lHandedOut->Name(), QStringLiteral("report.pdf"));
  // Identity stays with the node; the view answers the item's parent interface too.
  EXPECT_EQ(ObjectIdentity(lHandedOut.get()), ObjectIdentity(lAsElement.get()));
  Ref<ICommandInvokable> lInvokable = Supports<ICommandInvokable>(lAsElement);
  ASSERT_TRUE(lInvokable);
  lInvokable->InvokeCommand(TShellCommand());
  // The command was invoked on the view the node handed out, and the count shows that it arrived
  // at the stored shell item.
  EXPECT_EQ(lShellItem->Commands.load(), 1);

  // A rename drops the cached shell item: the node answers none, while the one handed out
  // before keeps working.
  const int32_t lUnheld = lShellItem->RefCount() - 3; // the cache's and the two views'
  lNode->GetMetaDataCache()->Remove(TMetaDataCache::ItemIdListColumn());
  EXPECT_FALSE(Supports<IItemIdList>(lAsElement));
  EXPECT_EQ(lShellItem->RefCount(), lUnheld + 2);
  EXPECT_EQ(lHandedOut->Path(), QStringLiteral("/data/report.pdf"));
  lHandedOut.Reset();
  lInvokable.Reset();
  EXPECT_EQ(lShellItem->RefCount(), lUnheld);
}

TEST_F(HierarchicalData, SupplierAndStoredValueQueries)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  QVariant lValue;
  // Asking for a stored value neither turns to the supplier nor creates a cache, which keeps nodes
  // small when they are only looked at. Asking the supplier directly gives "alice" but does not
  // store it either; the first value that is set brings the cache into being.
  EXPECT_FALSE(lNode->TryGetMetaData(Own(vt_Owner), lValue));
  EXPECT_FALSE(lNode->ExistingMetaDataCache()); // nothing was made
  EXPECT_EQ(lNode->GetMetaDataFromSupplier(Own(vt_Owner)).toString(), QStringLiteral("alice"));
  EXPECT_FALSE(lNode->ExistingMetaDataCache());
  lNode->SetValue(Own(vt_Owner), QStringLiteral("hank"));
  EXPECT_TRUE(lNode->TryGetMetaData(Own(vt_Owner), lValue));
  EXPECT_EQ(lValue.toString(), QStringLiteral("hank"));
  Ref<TTestElement> lRootless = Make<TTestElement>(nullptr, nullptr);
  EXPECT_TRUE(VarIsNullOrEmpty(lRootless->GetMetaDataFromSupplier(Own(vt_Owner))));
  // Without a supplier, values set on the item are still kept.
  lRootless->SetValue(Own(vt_Owner), QStringLiteral("ivy"));
  EXPECT_TRUE(lRootless->TryGetMetaData(Own(vt_Owner), lValue));
  // This column was never set on the item, and there is no supplier to fall back on, so the answer
  // is empty although the item has a cache by now.
  EXPECT_TRUE(VarIsNullOrEmpty(lRootless->CachedValue(Own(vt_Permissions), true)));
}

TEST_F(HierarchicalData, SizeChangeText)
{
  struct TCase
  {
    TRootStates State;
    int64_t Change;
    bool Plus;
  };
  // The plus sign needs three things together: the root compares, the comparison is not reversed,
  // and the change is positive. Each of the last three rows breaks one of them.
  const TCase lCases[] = {
      {RootStateCompared, 2048, true},
      {RootStateCompared | RootStateCompareReversed, 2048, false},
      {0, 2048, false},
      {RootStateCompared, -2048, false},
  };
  for (const TCase& lCase : lCases) {
    Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/data"), lCase.State);
    Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
    lNode->PlainValues.insert(Own(vt_SizeChange), lCase.Change);
    const TSizeFormat lFormat = TSizeFormat::Create(suKilo, 0, iuAlways);
    // The expected text is made with the same format object, so the test does not depend on how
    // sizes are written and fails only for a wrong sign.
    EXPECT_EQ(lNode->FormatSizeChange(lFormat),
              (lCase.Plus ? QStringLiteral("+") : QString()) + lFormat.Format(lCase.Change));
  }
}

TEST_F(HierarchicalData, LongHintOfAComparisonPlaceholderAndFreeSpace)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  lRoot->PlainValues.insert(TShellColumns::Volume_FreeSpace(), 500);
  Ref<TTestContainer> lTop = Make<TTestContainer>(lRoot, nullptr);
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  // 500 free of 1000 in total gives the 50 % the hint must contain. The root has the same free
  // space, which matters for the subfolder below: it gets a copy of these values and still must
  // not show them.
  lTop->PlainValues = {{TShellColumns::Volume_FreeSpace(), 500}, {TShellColumns::Volume_TotalSpace(), 1000}};
  EXPECT_TRUE(lTop->GetLongHintText().contains(QStringLiteral("(50 %)"))) << lTop->GetLongHintText().toStdString();

  Ref<TTestContainer> lSub = Make<TTestContainer>(lRoot, Ref<IHierarchicalElement>(lTop.get()));
  lSub->PlainValues = lTop->PlainValues;
  lSub->ChangeFolderStatesInterlocked({fsIsDummyForComparison}, {});
  lSub->SetValue(Own(vt_Error), QStringLiteral("gone"));
  const QStringList lLines = lSub->GetLongHintText().split(QStringLiteral("\r\n"));
  // The three parts are the notice that the folder no longer exists, an empty line and the error
  // text. A fourth line would mean that the free space was added after all, and stopping here
  // keeps the index accesses below within the list.
  ASSERT_EQ(lLines.size(), 3) << lSub->GetLongHintText().toStdString();
  EXPECT_TRUE(lLines[0].startsWith(QStringLiteral("This folder no longer exists")));
  EXPECT_TRUE(lLines[1].isEmpty()); // the extra line break
  EXPECT_TRUE(lLines[2].startsWith(QStringLiteral("ERROR: ")));
  EXPECT_TRUE(lLines[2].endsWith(QStringLiteral("gone")));
  // No free-space line: the folder is on the root's volume.

  Ref<TTestContainer> lRootless = Make<TTestContainer>(nullptr, nullptr);
  // The hint text can be asked of a folder without a root; it then is empty.
  EXPECT_TRUE(lRootless->GetLongHintText().isEmpty());
}

TEST_F(HierarchicalData, EmptyEnumerationOfElementsAndChildrenView)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestContainer> lFolder = Make<TTestContainer>(lRoot, nullptr);
  // An element without children still delivers a future, and the future an enumerator, so a caller
  // can loop at once without testing for null. The enumerator just ends at the first step.
  auto lFuture = lFolder->GetEnumeratorFiltered(TRecursionLevel());
  ASSERT_TRUE(lFuture);
  EXPECT_FALSE(lFuture->GetValue()->MoveNext());
  auto lEnumerable = Supports<IEnumerable<Ref<IHierarchicalElement>>>(Ref<IHierarchicalElement>(lFolder.get()));
  ASSERT_TRUE(lEnumerable);
  EXPECT_FALSE(lEnumerable->GetEnumerator()->MoveNext());
  EXPECT_TRUE(Supports<IUntypedEnumerable>(Ref<IHierarchicalElement>(lFolder.get())));
  // A file-level element is no enumerable.
  Ref<TTestElement> lFile = Make<TTestElement>(lRoot, nullptr);
  // Being enumerable is what separates containers from file-level elements here; the test relies
  // on the query failing for the file instead of giving an empty enumeration.
  EXPECT_FALSE(Supports<IUntypedEnumerable>(Ref<IHierarchicalElement>(lFile.get())));
}

TEST_F(HierarchicalData, RootFolderWithoutNameShowsTheRootDisplayPath)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  lRoot->Texts.insert(Own(vt_DisplayPath), QStringLiteral("Data volume"));
  Ref<TTestContainer> lTop = Make<TTestContainer>(lRoot, nullptr);
  // The display path is already set on the root at this point, but a folder without the root flag
  // must not borrow it. Only the flag set in the next step makes the missing name fall back to
  // that text.
  EXPECT_TRUE(lTop->GetObjectName().isEmpty());
  lTop->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  EXPECT_EQ(lTop->GetObjectName(), QStringLiteral("Data volume"));
}

// ---- Free-standing items ----------------------------------------------------------------------

TEST_F(HierarchicalData, NewObjectHasNoSize)
{
  Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
  EXPECT_TRUE(lObject->GetFormattedString(Own(vt_Size)).isEmpty());
  // No size is not the same as size zero. A fresh object answers NoPlainValue, also for the CD
  // size derived from the size, while an object whose size was set to 0 answers 0, as the first
  // row of the next test shows.
  EXPECT_EQ(lObject->GetPlainValue(Own(vt_Size)), NoPlainValue);
  EXPECT_EQ(lObject->GetPlainValue(Own(vt_CDSize)), NoPlainValue);
}

TEST_F(HierarchicalData, DerivedPlainValues)
{
  struct TCase
  {
    int64_t Size, Allocated, CDSize, CompressionRate, Files, AverageFileSize;
  };
  // The CD size rounds up to blocks of 2048, so 2049 gives 4096. The compression rate is the saved
  // share in millionths: 1000 stored in 250 gives 750000, and an allocation larger than the size
  // gives 0 and not a negative rate. The average is size by files, 1000 / 3 = 333, and with no
  // files it is 0 instead of a division by zero.
  const TCase lCases[] = {
      {0, 0, 0, 0, 0, 0},
      {1, 0, 2048, 1000000, 1, 1},
      {2048, 4096, 2048, 0, 2, 1024},
      {2049, 0, 4096, 1000000, 2, 1024}, // 1024.5 rounds to the even neighbour
      {1000, 250, 2048, 750000, 3, 333},
      {1000, 1000, 2048, 0, 0, 0},
  };
  for (const TCase& lCase : lCases) {
    Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
    // Has to be set for the counts to work: without the directory attribute the object counts as
    // one file whatever SetFiles was given, and the averages for 0, 2 and 3 files would be wrong.
    lObject->SetValue(Own(vt_Attributes), QVariant(int(FILE_ATTRIBUTE_DIRECTORY))); // files as set
    lObject->SetSize(lCase.Size);
    lObject->SetAllocated(lCase.Allocated);
    lObject->SetFiles(lCase.Files);
    EXPECT_EQ(lObject->GetPlainValue(Own(vt_CDSize)), lCase.CDSize) << lCase.Size;
    EXPECT_EQ(lObject->GetPlainValue(Own(vt_CompressionRate)), lCase.CompressionRate) << lCase.Size;
    EXPECT_EQ(lObject->GetPlainValue(Own(vt_AverageFileSize)), lCase.AverageFileSize) << lCase.Size;
  }
}

TEST_F(HierarchicalData, FileCountOfFilesAndFolders)
{
  Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
  lObject->SetFiles(7);
  EXPECT_EQ(lObject->GetFiles(), 1); // a file stands for one file
  lObject->SetValue(Own(vt_Attributes), QVariant(int(FILE_ATTRIBUTE_DIRECTORY)));
  // The 7 was kept while the object still passed for a file, so the order of setting the count and
  // the attributes does not matter.
  EXPECT_EQ(lObject->GetFiles(), 7);
  EXPECT_EQ(lObject->GetPlainValue(Own(vt_Folders)), 0);
  // Counts are written as numbers, never as sizes.
  lObject->SetFiles(2000);
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_Files)), QStringLiteral("2,000"));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_Folders)), QStringLiteral("0"));
}

TEST_F(HierarchicalData, ColumnTextsOfNames)
{
  Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
  // Setting the full path alone has to fill the name and the folder columns. The extension starts
  // at the last dot, so "report.final.pdf" gives ".pdf" and "report.final", and the folder column
  // comes without its closing slash. The folders data and sub make directory level 2.
  lObject->SetValue(Own(vt_FullPath), QStringLiteral("/data/sub/report.final.pdf"));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_Name)), QStringLiteral("report.final.pdf"));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_Extension)), QStringLiteral(".pdf"));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_NameWithoutExtension)), QStringLiteral("report.final"));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_PathWithoutName)), QStringLiteral("/data/sub"));
  EXPECT_EQ(lObject->GetFullPath(), QStringLiteral("/data/sub/report.final.pdf"));
  EXPECT_EQ(lObject->GetPlainValue(Own(vt_DirLevel)), 2);
  // An extension counts only up to 33 characters with its dot. Here the dot and 33 letters make
  // 34, so the column is empty; with 32 letters in the next step it is just short enough.
  lObject->SetValue(Own(vt_Name), QStringLiteral("a.") + QString(33, QLatin1Char('x')));
  EXPECT_TRUE(lObject->GetFormattedString(Own(vt_Extension)).isEmpty());
  lObject->SetValue(Own(vt_Name), QStringLiteral("a.") + QString(32, QLatin1Char('x')));
  EXPECT_EQ(lObject->GetFormattedString(Own(vt_Extension)).size(), 33);
}

TEST_F(HierarchicalData, SettingAttributesAndPaths)
{
  Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
  // The value -1 marks unknown attributes and must not be stored as a set with each bit on. A
  // number given as text is converted, while text that is no number raises an error.
  lObject->SetValue(Own(vt_Attributes), QVariant(-1));
  EXPECT_EQ(lObject->GetAttributes(), AttributesUnknown);
  lObject->SetValue(Own(vt_Attributes), QStringLiteral("32"));
  EXPECT_EQ(lObject->GetAttributes(), 32u);
  EXPECT_THROW(lObject->SetValue(Own(vt_Attributes), QStringLiteral("rhs")), EConvertError);

  lObject->SetValue(Own(vt_PathWithoutName), QStringLiteral("/data/x"));
  EXPECT_EQ(lObject->GetPath(), QStringLiteral("/data/x/"));
  // An empty folder path is ignored and the earlier one stays. The stored path ends with a slash
  // that the setter adds, unlike the text the column shows.
  lObject->SetValue(Own(vt_PathWithoutName), QString());
  EXPECT_EQ(lObject->GetPath(), QStringLiteral("/data/x/"));
}

TEST_F(HierarchicalData, UrlNamesAreDecoded)
{
  Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(fRoot);
  // Only the last part of the address becomes the name, with its percent codes decoded:
  // "my%20file.txt" reads "my file.txt".
  lObject->SetFullPath(QStringLiteral("https://host/share/my%20file.txt"));
  EXPECT_EQ(lObject->GetObjectName(), QStringLiteral("my file.txt"));
}

TEST_F(HierarchicalData, ObjectAssignedFromAnEnumeratorItem)
{
  Ref<TTestItem> lSource = Make<TTestItem>();
  lSource->Size = 123;
  lSource->PlainValues = {{Own(vt_Files), 5}};
  // The source tells its folder without a closing slash. The new object has to add it, just as it
  // does when the column is set directly.
  lSource->Texts = {{Own(vt_PathWithoutName), QStringLiteral("/data")}};
  Ref<THierarchicalObject> lObject =
      Make<THierarchicalObject>(Ref<IHierarchicalBase>(lSource.get()), Ref<IHierarchicalRoot>(fRoot));
  EXPECT_EQ(lObject->GetPath(), QStringLiteral("/data/"));
  EXPECT_EQ(lObject->GetSize(), 123);
  EXPECT_EQ(lObject->GetObjectName(), QStringLiteral("item.txt"));
  // An object made from an enumerator's item must offer the interfaces for setting columns and
  // reading sizes to callers that hold it only as IHierarchicalObject.
  EXPECT_TRUE(Supports<IViewTypeSetter>(Ref<IHierarchicalObject>(lObject.get())));
  EXPECT_TRUE(Supports<IBasicSizeData>(Ref<IHierarchicalObject>(lObject.get())));
}

// ---- Placeholders -----------------------------------------------------------------------------

TEST_F(HierarchicalData, PlaceholderAnswersOnlyWhatWasSet)
{
  Ref<THierarchicalBaseDummy> lDummy =
      Make<THierarchicalBaseDummy>(QStringLiteral("/data/lost/file.bin"), QStringLiteral("Access denied"), nullptr);
  EXPECT_EQ(lDummy->GetFormattedString(Own(vt_Name)), QStringLiteral("file.bin"));
  EXPECT_EQ(lDummy->GetObjectName(), QStringLiteral("file.bin"));
  EXPECT_EQ(lDummy->GetFormattedString(Own(vt_Error)), QStringLiteral("Access denied"));
  EXPECT_EQ(lDummy->GetFormattedString(Own(vt_PathWithoutName)), QStringLiteral("/data/lost"));
  EXPECT_EQ(lDummy->GetFullPath(), QStringLiteral("/data/lost/file.bin"));
  // Caught by hand because the message is checked too: it has to start with the fixed text and end
  // with the caption of the column that was asked for. If nothing is thrown, the failure inside
  // the block ends the test.
  try {
    lDummy->GetFormattedString(Own(vt_Title));
    FAIL() << "a column never set must raise";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(lError.Message().endsWith(TMetaDataHelper::GetCaption(Own(vt_Title))));
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("Querying meta data for a dummy object")));
  }
  lDummy->SetValue(Own(vt_Title), QStringLiteral("set"));
  EXPECT_EQ(lDummy->GetFormattedString(Own(vt_Title)), QStringLiteral("set"));
  lDummy->SetValue(Own(vt_Size), QVariant(qint64(99)));
  EXPECT_EQ(lDummy->GetSize(), 99);
  Ref<THierarchicalBaseDummy> lWithoutError =
      Make<THierarchicalBaseDummy>(QStringLiteral("/data/x"), QString(), nullptr);
  // An empty error text still counts as set. The column answers with empty text, whereas a column
  // that was never set would raise as shown above.
  EXPECT_TRUE(lWithoutError->GetFormattedString(Own(vt_Error)).isEmpty());
}

TEST_F(HierarchicalData, PlaceholderSupplierDecodesUrlNames)
{
  Ref<THierarchicalBaseDummy> lDummy =
      Make<THierarchicalBaseDummy>(QStringLiteral("https://host/a%20b/c%20d.txt"), QString(), nullptr);
  // Both the folder part and the name are decoded for display, "a%20b" as well as "c%20d.txt",
  // while the start of the address stays as it is.
  EXPECT_EQ(lDummy->GetFormattedString(Own(vt_DisplayPath)), QStringLiteral("https://host/a b/c d.txt"));
  // Two calls must give the same supplier, which shows that placeholders can share one instance
  // and need not hold their own.
  EXPECT_EQ(THierarchicalDummyMetaDataSupplier::Instance(), THierarchicalDummyMetaDataSupplier::Instance());
}

// ---- Decorator --------------------------------------------------------------------------------

TEST_F(HierarchicalData, DecoratorForwardsAndCarriesItsValue)
{
  Ref<TTestRoot> lRoot = Make<TTestRoot>();
  Ref<TTestElement> lNode = Make<TTestElement>(lRoot, nullptr);
  lNode->SetTestName(QStringLiteral("n.txt"));
  lNode->SetTestSizes(10, 20);
  using TDecorator = THierarchicalObjectDecorator<int>;
  // The decorator wraps the node and carries a value of its own beside it. Name, sizes and root
  // are answered by the node, so the sizes and the name set above must show through unchanged.
  Ref<TDecorator> lDecorator = Make<TDecorator>(Ref<IHierarchicalObject>(lNode.get()), 42);
  EXPECT_EQ(lDecorator->Data(), 42);
  EXPECT_EQ(lDecorator->GetObjectName(), QStringLiteral("n.txt"));
  EXPECT_EQ(lDecorator->GetAllocated(), 20);
  EXPECT_EQ(lDecorator->GetRoot().get(), static_cast<IHierarchicalRoot*>(lRoot.get()));
  // Disposing the decorator must reach the wrapped node, which is seen from the node's lost root.
  // Code that holds only the decorator can thus release the node's ties to the tree.
  static_cast<IDisposable*>(lDecorator.get())->Dispose();
  EXPECT_FALSE(lNode->GetRoot());
}

} // namespace
