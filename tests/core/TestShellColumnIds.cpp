// Column ids: GUID text, equality and hashing, the named keys, and the property catalogue
// (canonical names, captions, display types) in both directions.
#include "core/shell/Navlora.h"
#include "core/shell/Qiv.Shell.Types.h"
#include "core/time/Qiv.FileTime.h"

#include <QSet>
#include <unordered_set>

namespace {

// --- GUID text and bytes ----------------------------------------------------------------

TEST(FormatIdText, PrintsUpperCaseWithBracesAndParsesEveryLetterCase)
{
  // The first three fields of this GUID hold no repeated byte inside a field (B7 25 F1 30, 47 EF,
  // 10 1A), so a swap of bytes within one of them changes the printed text and fails the test.
  const TFormatId id = TShellColumns::Fmt_Storage;
  EXPECT_EQ(id.ToString(), QStringLiteral("{B725F130-47EF-101A-A5F1-02608C9EEBAC}"));
  // Braces may be left out as a pair and the hex digits may be of either case; all three forms
  // must give the same id. Printing has one form only, the braced upper-case one checked above.
  const char* const forms[] = {"{B725F130-47EF-101A-A5F1-02608C9EEBAC}", "{b725f130-47ef-101a-a5f1-02608c9eebac}",
                               "B725F130-47EF-101A-A5F1-02608C9EEBAC"};
  for (const char* form : forms) {
    const auto parsed = TFormatId::FromString(QString::fromLatin1(form));
    // ASSERT leaves the test here, because the next line dereferences the result and an empty one
    // has no value to read.
    ASSERT_TRUE(parsed.has_value()) << form;
    EXPECT_EQ(*parsed, id) << form;
  }
}

// Malformed text must give an empty result and not a null GUID. The null GUID is itself legal
// text, as NullGuidRoundTrips shows, so a caller could not tell the two apart otherwise.
TEST(FormatIdText, RefusesMalformedText)
{
  // Each entry breaks one rule: no text, braces with nothing inside, a last group of 11 digits,
  // one of 13, an underscore where a hyphen belongs, a letter that is no hex digit, a missing
  // closing brace and a missing opening brace. The last two show that braces count only as a pair,
  // although the text without either brace is accepted.
  const char* const bad[] = {"",
                             "{}",
                             "{B725F130-47EF-101A-A5F1-02608C9EEBA}",
                             "{B725F130-47EF-101A-A5F1-02608C9EEBACC}",
                             "{B725F130_47EF-101A-A5F1-02608C9EEBAC}",
                             "{G725F130-47EF-101A-A5F1-02608C9EEBAC}",
                             "{B725F130-47EF-101A-A5F1-02608C9EEBAC",
                             "B725F130-47EF-101A-A5F1-02608C9EEBAC}"};
  for (const char* text : bad)
    EXPECT_FALSE(TFormatId::FromString(QString::fromLatin1(text)).has_value()) << text;
}

// A default-constructed id is the all-zero GUID, and it has ordinary text that parses again. Being
// null matters to TShellColumnId::IsValid, not to the text functions.
TEST(FormatIdText, NullGuidRoundTrips)
{
  EXPECT_EQ(TFormatId().ToString(), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
  // This compares the parse result itself with an id. An empty result is unequal to any value, so
  // the line also fails if the text is refused, without a has_value check first.
  EXPECT_EQ(TFormatId::FromString(TFormatId().ToString()), TFormatId());
}

// Writing and reading are each compared with a fixed array instead of with each other. Had the
// test gone through ToBytes and back through FromBytes, the same ordering mistake in both would
// cancel out and stay unseen.
TEST(FormatIdBytes, UsesTheWindowsMemoryLayout)
{
  // Data1..Data3 little-endian, Data4 in order.
  std::uint8_t bytes[16];
  // The array is not initialised, so ToBytes has to fill all 16 bytes for the comparison below to
  // mean anything.
  TShellColumns::Fmt_Storage.ToBytes(bytes);
  // The value B725F130 is stored lowest byte first as 30 F1 25 B7, 47EF as EF 47 and 101A as 1A
  // 10. The last eight bytes, from A5 to AC, stand in the order in which the text shows them.
  const std::uint8_t expected[16] = {0x30, 0xF1, 0x25, 0xB7, 0xEF, 0x47, 0x1A, 0x10,
                                     0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
  EXPECT_EQ(TFormatId::FromBytes(expected), TShellColumns::Fmt_Storage);
}

// --- Equality, validity, hashing ------------------------------------------------------------

TEST(ShellColumnId, NullGuidIsInvalidWhateverThePropertyId)
{
  // A null GUID makes the id invalid even with a property id that looks real, here 5.
  const TShellColumnId nullWithPid(TFormatId(), 5);
  EXPECT_FALSE(nullWithPid.IsValid());
  EXPECT_FALSE(TShellColumns::Invalid().IsValid());
  // Equality still compares the property id, so an invalid id need not equal Invalid(). Code that
  // wants to know whether an id is usable has to call IsValid() and not compare with Invalid().
  EXPECT_NE(nullWithPid, TShellColumns::Invalid());
  EXPECT_TRUE(TShellColumns::Size().IsValid());
  // The reverse case: property id 0 is accepted as long as the GUID is not null. Validity hangs on
  // the GUID alone.
  EXPECT_TRUE(TShellColumnId(TShellColumns::Fmt_Storage, 0).IsValid());
}

// Equality must take in the property id and the whole GUID. Many columns share a GUID and differ
// in the property id, while others have GUIDs that differ in a single digit, so a shortcut in the
// comparison would mix up real columns.
TEST(ShellColumnId, IdsDifferingInThePropertyIdOrInOneGuidByteAreUnequal)
{
  const TShellColumnId size = TShellColumns::Size();
  TShellColumnId otherPid = size;
  // 13 is the property id of Attributes under the same GUID, so the changed id is that of another
  // real column and not just an arbitrary number.
  otherPid.Column.pid = 13;
  EXPECT_NE(size, otherPid);
  // The named function and the operators must give the same answer, here for an unequal pair and
  // at the end of the test for an equal one.
  EXPECT_FALSE(TShellColumns::IsEqualShellColumnId(size, otherPid));

  std::uint8_t bytes[16];
  size.Column.fmtid.ToBytes(bytes);
  // Each pass flips the lowest bit of one byte and leaves the other 15 alone; the first pass turns
  // 30 into 31. A comparison or hash that skips part of the GUID fails for exactly the bytes it
  // skips, and the message names them.
  for (int i = 0; i < 16; ++i) {
    std::uint8_t changed[16];
    // The copy starts from the untouched bytes on each pass, so changes do not add up and each
    // failure points to one byte.
    std::memcpy(changed, bytes, 16);
    changed[i] ^= 0x01;
    const TShellColumnId other(TFormatId::FromBytes(changed), size.Column.pid);
    EXPECT_NE(size, other) << "byte " << i;
    // This asks for more than hashing in general promises, since unequal ids may share a hash. It
    // holds the hash function to using each GUID byte, and a new hash has to keep these 16 near
    // neighbours apart from Size too.
    EXPECT_NE(qHash(size), qHash(other)) << "byte " << i;
  }
  // An id put together from its parts equals the named one, so equality goes by value and not by
  // where the id came from.
  EXPECT_EQ(size, TShellColumnId(TShellColumns::Fmt_Storage, 12));
  EXPECT_TRUE(TShellColumns::IsEqualShellColumnId(size, TShellColumnId(TShellColumns::Fmt_Storage, 12)));
}

TEST(ShellColumnId, ConvertsToAndFromThePropertyKey)
{
  // The assignments here and to back need no cast, so the conversions between column id and
  // property key must stay implicit in both directions. Making either one explicit would stop this
  // test from compiling.
  const TPropertyKey key = TShellColumns::WriteTime();
  EXPECT_EQ(key.fmtid, TShellColumns::Fmt_Storage);
  // 14 is also the property id that the WriteTime row of cNamed expects; the conversion must carry
  // the number over along with the GUID.
  EXPECT_EQ(key.pid, 14u);
  const TShellColumnId back = key;
  EXPECT_EQ(back, TShellColumns::WriteTime());
}

// The two containers find their hash in different ways: QSet calls qHash, std::unordered_set calls
// std::hash. Both hooks must exist for TShellColumnId and agree with its equality, or one
// container would lose ids that the other finds.
TEST(ShellColumnId, SetsFindEqualIdsOnly)
{
  QSet<TShellColumnId> qset{TShellColumns::Size(), TShellColumns::Name(), TShellColumns::CreateCustomId(7)};
  std::unordered_set<TShellColumnId> stdset(qset.begin(), qset.end());
  // The ids are built anew for the lookup, so a hit proves that equal values hash alike and not
  // that the same object was found.
  for (const auto& id : {TShellColumns::Size(), TShellColumns::Name(), TShellColumns::CreateCustomId(7)}) {
    EXPECT_TRUE(qset.contains(id));
    EXPECT_TRUE(stdset.count(id));
  }
  // Two of these are near misses: Attributes differs from Size only in the property id (13 against
  // 12), and custom id 8 differs from custom id 7 in the same way. Invalid() must not be found
  // either, although it can be hashed and looked up like any other id.
  for (const auto& id : {TShellColumns::Attributes(), TShellColumns::CreateCustomId(8), TShellColumns::Invalid()}) {
    EXPECT_FALSE(qset.contains(id));
    EXPECT_FALSE(stdset.count(id));
  }
}

// --- Named keys ------------------------------------------------------------------------------

TEST(ShellColumns, AliasesShareTheirKeys)
{
  // Both names of a pair stand for one key, so code that stores or compares ids cannot tell which
  // name was used. cNamed lists both names of each pair with the same GUID and property id: 2 for
  // the free space, 3 for the capacity.
  EXPECT_EQ(TShellColumns::FreeSize(), TShellColumns::Volume_FreeSpace());
  EXPECT_EQ(TShellColumns::FullCapacity(), TShellColumns::Volume_TotalSpace());
}

// A custom id carries the caller's number as its property id, under a GUID set aside for such
// columns. It has no catalogue entry, so its name and caption are empty and it cannot be found
// again through its text.
TEST(ShellColumns, CustomIdsAreRecognisedAndHaveNoText)
{
  const TShellColumnId custom = TShellColumns::CreateCustomId(7);
  EXPECT_TRUE(TShellColumns::IsCustomColumnId(custom));
  EXPECT_EQ(custom.Column.pid, 7u);
  // The GUID is written out so that a change to it is noticed: ids already made with the old GUID
  // would no longer be recognised as custom.
  EXPECT_EQ(custom.Column.fmtid.ToString(), QStringLiteral("{4D91EDC5-E746-417F-8005-102A96A266C2}"));
  EXPECT_TRUE(custom.ToString().isEmpty());
  EXPECT_TRUE(custom.DisplayName().isEmpty());
  // 255 is the answer for an id that the catalogue does not know. Catalogue rows stay within 0 to
  // 4, which EveryRowRoundTripsByNameAndKeyInAnyLetterCase checks, so the two cannot be confused.
  EXPECT_EQ(custom.GetDisplayType(), 255);
  EXPECT_FALSE(TShellColumns::IsCustomColumnId(TShellColumns::Size()));
  // The invalid id has no text either, but its GUID is null and not the custom one. Empty text
  // alone therefore does not mark a custom column.
  EXPECT_FALSE(TShellColumns::IsCustomColumnId(TShellColumns::Invalid()));
}

// One expected row for a named column id. The GUID, number and name are literals and do not come
// from the catalogue, so a wrong key there shows up as a mismatch instead of being compared with
// itself.
struct TNamedCase
{
  // Used for the trace message only, so that a failure inside the loop names the member it belongs
  // to.
  const char* Member;
  TShellColumnId Id;
  const char* Guid;
  // Property ids are not small running numbers: this table goes from 2 up to 37386 for
  // Photo_FocalLength, so a narrow signed type would not hold them.
  std::uint32_t Pid;
  const char* CanonicalName; // empty: a key the catalogue does not name
  // 0 to 4 for a row with a name and 255 for one without. In this table the date and time columns
  // carry 3 and HasAttachments carries 2.
  int DisplayType;
};

// Every named id: its key as text and the name, caption kind and display type it prints.
const TNamedCase cNamed[] = {
    {"Name", TShellColumns::Name(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 10, "System.ItemNameDisplay", 0},
    {"Path", TShellColumns::Path(), "{28636AA6-953D-11D2-B5D6-00C04FD918D0}", 30, "System.ParsingPath", 0},
    {"Size", TShellColumns::Size(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 12, "System.Size", 1},
    {"StorageProviderState", TShellColumns::StorageProviderState(), "{E77E90DF-6271-4F5B-834F-2DD1F245DDA4}", 3,
     "System.StorageProviderState", 4},
    {"StorageProviderUIStatus", TShellColumns::StorageProviderUIStatus(), "{E77E90DF-6271-4F5B-834F-2DD1F245DDA4}", 2,
     "System.StorageProviderUIStatus", 0},
    {"StorageType", TShellColumns::StorageType(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 4, "System.ItemTypeText",
     0},
    {"Store", TShellColumns::Store(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 15, "System.Message.Store", 0},
    {"Subject", TShellColumns::Subject(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 3, "System.Subject", 0},
    {"ElementType", TShellColumns::ElementType(), "{28636AA6-953D-11D2-B5D6-00C04FD918D0}", 11, "System.ItemType", 0},
    {"WriteTime", TShellColumns::WriteTime(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 14, "System.DateModified", 3},
    {"CreateTime", TShellColumns::CreateTime(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 15, "System.DateCreated", 3},
    {"DateReceived", TShellColumns::DateReceived(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 20,
     "System.Message.DateReceived", 3},
    {"DateSend", TShellColumns::DateSend(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 19, "System.Message.DateSent", 3},
    {"ItemDate", TShellColumns::ItemDate(), "{F7DB74B4-4287-4103-AFBA-F1B13DCD75CF}", 100, "System.ItemDate", 3},
    {"FileDescription", TShellColumns::FileDescription(), "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}", 3,
     "System.FileDescription", 0},
    {"FileExtension", TShellColumns::FileExtension(), "{E4F10A3C-49E6-405D-8288-A23BD4EEAA6C}", 100,
     "System.FileExtension", 0},
    {"AccessTime", TShellColumns::AccessTime(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 16, "System.DateAccessed", 3},
    {"AttachmentNames", TShellColumns::AttachmentNames(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 21,
     "System.Message.AttachmentNames", 0},
    {"Attributes", TShellColumns::Attributes(), "{B725F130-47EF-101A-A5F1-02608C9EEBAC}", 13, "System.FileAttributes",
     0},
    {"Owner", TShellColumns::Owner(), "{9B174B33-40FF-11D2-A27E-00C04FC30871}", 4, "", 255},
    {"Author", TShellColumns::Author(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 4, "System.Author", 0},
    {"Creator", TShellColumns::Creator(), "{D0A04F0A-462A-48A4-BB2F-3706E88DBD7D}", 100, "System.ItemAuthors", 0},
    {"BCcAddress", TShellColumns::BCcAddress(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 2,
     "System.Message.BccAddress", 0},
    {"BccName", TShellColumns::BccName(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 3, "System.Message.BccName", 0},
    {"SaveTime", TShellColumns::SaveTime(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 13, "System.Document.DateSaved",
     3},
    {"ContentCreated", TShellColumns::ContentCreated(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 12,
     "System.Document.DateCreated", 3},
    {"ConversationID", TShellColumns::ConversationID(), "{DC8F80BD-AF1E-4289-85B6-3DFC1B493992}", 100,
     "System.Message.ConversationID", 0},
    {"ShortcutTarget", TShellColumns::ShortcutTarget(), "{B9B4B3FC-2B51-4A42-B5D8-324146AFCF25}", 2,
     "System.Link.TargetParsingPath", 0},
    {"LastSavedBy", TShellColumns::LastSavedBy(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 8,
     "System.Document.LastAuthor", 0},
    {"LastPrinted", TShellColumns::LastPrinted(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 11,
     "System.Document.DatePrinted", 3},
    {"CcAddress", TShellColumns::CcAddress(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 4, "System.Message.CcAddress",
     0},
    {"CcName", TShellColumns::CcName(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 5, "System.Message.CcName", 0},
    {"Comment", TShellColumns::Comment(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 6, "System.Comment", 0},
    {"ThumbnailLargeUri", TShellColumns::ThumbnailLargeUri(), "{64440492-4C8B-11D1-8B70-080036B11A03}", 48,
     "System.Media.ThumbnailLargeUri", 0},
    {"Title", TShellColumns::Title(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 2, "System.Title", 0},
    {"ToAddresses", TShellColumns::ToAddresses(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 16,
     "System.Message.ToAddress", 0},
    {"ToName", TShellColumns::ToName(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 17, "System.Message.ToName", 0},
    {"Keywords", TShellColumns::Keywords(), "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}", 5, "System.Keywords", 0},
    {"Volume_FreeSpace", TShellColumns::Volume_FreeSpace(), "{9B174B35-40FF-11D2-A27E-00C04FC30871}", 2,
     "System.FreeSpace", 1},
    {"Volume_TotalSpace", TShellColumns::Volume_TotalSpace(), "{9B174B35-40FF-11D2-A27E-00C04FC30871}", 3,
     "System.Capacity", 1},
    {"ParentFolder", TShellColumns::ParentFolder(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 6,
     "System.ItemFolderPathDisplay", 0},
    {"FullCapacity", TShellColumns::FullCapacity(), "{9B174B35-40FF-11D2-A27E-00C04FC30871}", 3, "System.Capacity", 1},
    {"HasAttachments", TShellColumns::HasAttachments(), "{9C1FCF74-2D97-41BA-B4AE-CB2E3661A6E4}", 8,
     "System.Message.HasAttachments", 2},
    {"FreeSize", TShellColumns::FreeSize(), "{9B174B35-40FF-11D2-A27E-00C04FC30871}", 2, "System.FreeSpace", 1},
    {"FromAddress", TShellColumns::FromAddress(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 13,
     "System.Message.FromAddress", 0},
    {"FromName", TShellColumns::FromName(), "{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}", 14, "System.Message.FromName", 0},
    {"FileSystem", TShellColumns::FileSystem(), "{9B174B35-40FF-11D2-A27E-00C04FC30871}", 4, "System.Volume.FileSystem",
     0},
    {"NetworkLocation", TShellColumns::NetworkLocation(), "{28636AA6-953D-11D2-B5D6-00C04FD918D0}", 4, "", 255},
    {"FileVersion", TShellColumns::FileVersion(), "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}", 4, "System.FileVersion", 0},
    {"QivDriveListFreePercentage", TShellColumns::QivDriveListFreePercentage(),
     "{F00DFA49-BAE7-47EA-8A4A-722D0E703962}", 2, "", 255},
    {"Media_Copyright", TShellColumns::Media_Copyright(), "{64440492-4C8B-11D1-8B70-080036B11A03}", 11,
     "System.Copyright", 0},
    {"Media_Rating", TShellColumns::Media_Rating(), "{64440492-4C8B-11D1-8B70-080036B11A03}", 9, "System.Rating", 1},
    {"Media_Publisher", TShellColumns::Media_Publisher(), "{64440492-4C8B-11D1-8B70-080036B11A03}", 30,
     "System.Media.Publisher", 0},
    {"Media_Composer", TShellColumns::Media_Composer(), "{64440492-4C8B-11D1-8B70-080036B11A03}", 19,
     "System.Music.Composer", 0},
    {"Image_BitDepth", TShellColumns::Image_BitDepth(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 7,
     "System.Image.BitDepth", 1},
    {"Image_Dimensions", TShellColumns::Image_Dimensions(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 13,
     "System.Image.Dimensions", 0},
    {"Image_HorizontalResolution", TShellColumns::Image_HorizontalResolution(),
     "{6444048F-4C8B-11D1-8B70-080036B11A03}", 5, "System.Image.HorizontalResolution", 1},
    {"Image_HorizontalSize", TShellColumns::Image_HorizontalSize(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 3,
     "System.Image.HorizontalSize", 1},
    {"Image_VerticalResolution", TShellColumns::Image_VerticalResolution(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 6,
     "System.Image.VerticalResolution", 1},
    {"Image_VerticalSize", TShellColumns::Image_VerticalSize(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 4,
     "System.Image.VerticalSize", 1},
    {"Image_Compression", TShellColumns::Image_Compression(), "{6444048F-4C8B-11D1-8B70-080036B11A03}", 259,
     "System.Image.Compression", 4},
    {"Photo_DateTaken", TShellColumns::Photo_DateTaken(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 36867,
     "System.Photo.DateTaken", 3},
    {"Photo_CameraModel", TShellColumns::Photo_CameraModel(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 272,
     "System.Photo.CameraModel", 0},
    {"Photo_CameraManufacturer", TShellColumns::Photo_CameraManufacturer(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}",
     271, "System.Photo.CameraManufacturer", 0},
    {"Photo_Aperture", TShellColumns::Photo_Aperture(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 37378,
     "System.Photo.Aperture", 1},
    {"Photo_Event", TShellColumns::Photo_Event(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 18248, "System.Photo.Event",
     0},
    {"Photo_ExposureTime", TShellColumns::Photo_ExposureTime(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 33434,
     "System.Photo.ExposureTime", 1},
    {"Photo_ExposureProgram", TShellColumns::Photo_ExposureProgram(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 34850,
     "System.Photo.ExposureProgram", 4},
    {"Photo_FNumber", TShellColumns::Photo_FNumber(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 33437,
     "System.Photo.FNumber", 1},
    {"Photo_Flash", TShellColumns::Photo_Flash(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 37385, "System.Photo.Flash",
     4},
    {"Photo_FocalLength", TShellColumns::Photo_FocalLength(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 37386,
     "System.Photo.FocalLength", 1},
    {"Photo_ISOSpeed", TShellColumns::Photo_ISOSpeed(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 34855,
     "System.Photo.ISOSpeed", 1},
    {"Photo_Orientation", TShellColumns::Photo_Orientation(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 274,
     "System.Photo.Orientation", 4},
    {"Photo_OrientationText", TShellColumns::Photo_OrientationText(), "{A9EA193C-C511-498A-A06B-58E2776DCC28}", 100,
     "System.Photo.OrientationText", 0},
    {"Photo_ShutterSpeed", TShellColumns::Photo_ShutterSpeed(), "{14B81DA1-0135-4D31-96D9-6CBFC9671A99}", 37377,
     "System.Photo.ShutterSpeed", 1},
    {"ProductName", TShellColumns::ProductName(), "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}", 7,
     "System.Software.ProductName", 0},
    {"ProductVersion", TShellColumns::ProductVersion(), "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}", 8,
     "System.Software.ProductVersion", 0},
    {"Photo_ExifVersion", TShellColumns::Photo_ExifVersion(), "{D35F743A-EB2E-47F2-A286-844132CB1427}", 100,
     "System.Photo.EXIFVersion", 0},
    {"Audio_EncodingBitrate", TShellColumns::Audio_EncodingBitrate(), "{64440490-4C8B-11D1-8B70-080036B11A03}", 4,
     "System.Audio.EncodingBitrate", 1},
    {"Audio_SampleRate", TShellColumns::Audio_SampleRate(), "{64440490-4C8B-11D1-8B70-080036B11A03}", 5,
     "System.Audio.SampleRate", 1},
    {"Media_Duration", TShellColumns::Media_Duration(), "{64440490-4C8B-11D1-8B70-080036B11A03}", 3,
     "System.Media.Duration", 1},
    {"Music_Media_Year", TShellColumns::Music_Media_Year(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 5,
     "System.Media.Year", 1},
    {"Music_AlbumArtist", TShellColumns::Music_AlbumArtist(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 13,
     "System.Music.AlbumArtist", 0},
    {"Music_AlbumTitle", TShellColumns::Music_AlbumTitle(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 4,
     "System.Music.AlbumTitle", 0},
    {"Music_Artist", TShellColumns::Music_Artist(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 2, "System.Music.Artist",
     0},
    {"Music_BeatsPerMinute", TShellColumns::Music_BeatsPerMinute(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 35,
     "System.Music.BeatsPerMinute", 0},
    {"Music_Genre", TShellColumns::Music_Genre(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 11, "System.Music.Genre",
     0},
    {"Music_Lyrics", TShellColumns::Music_Lyrics(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 12, "System.Music.Lyrics",
     0},
    {"Music_Mood", TShellColumns::Music_Mood(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 39, "System.Music.Mood", 0},
    {"Music_TrackNumber", TShellColumns::Music_TrackNumber(), "{56A3372E-CE9C-11D2-9F0E-006097C686F6}", 7,
     "System.Music.TrackNumber", 1},
    {"InternalName", TShellColumns::InternalName(), "{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}", 5, "System.InternalName",
     0},
    {"SearchSummary", TShellColumns::SearchSummary(), "{560C36C0-503A-11CF-BAA1-00004C752A9A}", 2,
     "System.Search.AutoSummary", 0},
};

// Checks the named ids against the fixed table in both directions: from the id to GUID, number,
// name and display type, and from the name back to the id. The catalogue tests further down
// compare the catalogue with its own rows, so a key that is wrong but consistent would be caught
// here and not there.
TEST(ShellColumns, EveryNamedIdHasItsKeyNameCaptionAndType)
{
  // Keeps rows from being dropped unnoticed. Adding a named id to the table means raising this
  // number as well.
  EXPECT_EQ(std::size(cNamed), 92u);
  for (const auto& c : cNamed) {
    SCOPED_TRACE(c.Member);
    EXPECT_EQ(c.Id.Column.fmtid.ToString(), QString::fromLatin1(c.Guid));
    EXPECT_EQ(c.Id.Column.pid, c.Pid);
    EXPECT_TRUE(c.Id.IsValid());
    const QString name = QString::fromLatin1(c.CanonicalName);
    // For Owner, NetworkLocation and QivDriveListFreePercentage the expected name is empty, so
    // this line also checks that they print no text at all.
    EXPECT_EQ(c.Id.ToString(), name);
    EXPECT_EQ(c.Id.GetDisplayType(), c.DisplayType);
    // Name and caption go together: an id has both or neither. The wording of the caption is left
    // open here.
    EXPECT_EQ(c.Id.DisplayName().isEmpty(), name.isEmpty());
    // Ids without a name are skipped, because looking up empty text gives the invalid id and could
    // not lead back to them.
    if (!name.isEmpty()) {
      EXPECT_EQ(TShellColumnId::FromString(name), c.Id);
      // Lookup ignores letter case, so SYSTEM.SIZE finds the same id as System.Size.
      EXPECT_EQ(TShellColumnId::FromString(name.toUpper()), c.Id);
    }
  }
}

// Spells out one column in full, with its caption as a literal. The other tests ask only whether a
// caption exists or whether it matches its catalogue row, so this is where the canonical name
// System.Size and the caption Size are shown to be two different texts.
TEST(ShellColumns, SizeRoundTripsThroughItsCanonicalName)
{
  EXPECT_EQ(TShellColumnId::FromString(u"System.Size"), TShellColumns::Size());
  EXPECT_EQ(TShellColumns::Size().ToString(), QStringLiteral("System.Size"));
  EXPECT_EQ(TShellColumns::Size().DisplayName(), QStringLiteral("Size"));
}

// Unlike TFormatId::FromString, which returns an empty result, the lookup by name reports failure
// through the value Invalid(). Callers have to test IsValid() before they use the id.
TEST(ShellColumns, UnknownNamesGiveTheInvalidId)
{
  // The lookup wants the whole name and nothing else. System.Siz shows that a prefix does not
  // match, the trailing blank that the text is not trimmed, and Size that a caption is not taken
  // for a name.
  const char16_t* const unknown[] = {u"System.NoSuchProperty",
                                     u"",
                                     u"System.",
                                     u"System.Siz",
                                     u"System.Size ",
                                     u"Size",
                                     u"System.ParentalRatingOrganization"};
  for (const char16_t* text : unknown) {
    const TShellColumnId id = TShellColumnId::FromString(QStringView(text));
    EXPECT_FALSE(id.IsValid()) << QString::fromUtf16(text).toStdString();
    // IsValid() alone would also be false for a null GUID with some other property id. The
    // comparison makes sure that failed lookups all return the one value Invalid().
    EXPECT_EQ(id, TShellColumns::Invalid());
  }
}

// Asking the invalid id for its text is allowed and gives the same empty answers as a custom id.
// This fits the lookup in the other direction, where empty text gives the invalid id.
TEST(ShellColumns, InvalidIdHasNoTextAndNoDisplayType)
{
  EXPECT_TRUE(TShellColumns::Invalid().ToString().isEmpty());
  EXPECT_TRUE(TShellColumns::Invalid().DisplayName().isEmpty());
  EXPECT_EQ(TShellColumns::Invalid().GetDisplayType(), 255);
}

// Property groups are column ids as well, each with a GUID of its own, and they print a name and a
// caption like ordinary columns.
TEST(ShellColumnGroups, GroupKeysNameTheirPropertyGroups)
{
  // The member names and the canonical names are not always the same word: Messages belongs to
  // System.PropGroup.Message, and Filesystem to System.PropGroup.FileSystem with a capital S. The
  // name can therefore not be derived from the member.
  const struct
  {
    TShellColumnId Id;
    const char* Guid;
    const char* Name;
  } groups[] = {
      {TShellColumnGroups::Audio(), "{2804D469-788F-48AA-8570-71B9C187E138}", "System.PropGroup.Audio"},
      {TShellColumnGroups::Calendar(), "{9973D2B5-BFD8-438A-BA94-5349B293181A}", "System.PropGroup.Calendar"},
      {TShellColumnGroups::Camera(), "{DE00DE32-547E-4981-AD4B-542F2E9007D8}", "System.PropGroup.Camera"},
      {TShellColumnGroups::Contact(), "{DF975FD3-250A-4004-858F-34E29A3E37AA}", "System.PropGroup.Contact"},
      {TShellColumnGroups::Content(), "{D0DAB0BA-368A-4050-A882-6C010FD19A4F}", "System.PropGroup.Content"},
      {TShellColumnGroups::Description(), "{8969B275-9475-4E00-A887-FF93B8B41E44}", "System.PropGroup.Description"},
      {TShellColumnGroups::Filesystem(), "{E3A7D2C1-80FC-4B40-8F34-30EA111BDC2E}", "System.PropGroup.FileSystem"},
      {TShellColumnGroups::General(), "{CC301630-B192-4C22-B372-9F4C6D338E07}", "System.PropGroup.General"},
      {TShellColumnGroups::GPS(), "{F3713ADA-90E3-4E11-AAE5-FDC17685B9BE}", "System.PropGroup.GPS"},
      {TShellColumnGroups::Image(), "{E3690A87-0FA8-4A2A-9A9F-FCE8827055AC}", "System.PropGroup.Image"},
      {TShellColumnGroups::Media(), "{61872CF7-6B5E-4B4B-AC2D-59DA84459248}", "System.PropGroup.Media"},
      {TShellColumnGroups::MediaAdvanced(), "{8859A284-DE7E-4642-99BA-D431D044B1EC}", "System.PropGroup.MediaAdvanced"},
      {TShellColumnGroups::Messages(), "{7FD7259D-16B4-4135-9F97-7C96ECD2FA9E}", "System.PropGroup.Message"},
      {TShellColumnGroups::Music(), "{68DD6094-7216-40F1-A029-43FE7127043F}", "System.PropGroup.Music"},
      {TShellColumnGroups::Origin(), "{2598D2FB-5569-4367-95DF-5CD3A177E1A5}", "System.PropGroup.Origin"},
      {TShellColumnGroups::PhotoAdvanced(), "{0CB2BF5A-9EE7-4A86-8222-F01E07FDADAF}", "System.PropGroup.PhotoAdvanced"},
      {TShellColumnGroups::RecordedTV(), "{E7B33238-6584-4170-A5C0-AC25EFD9DA56}", "System.PropGroup.RecordedTV"},
      {TShellColumnGroups::Video(), "{BEBE0920-7671-4C54-A3EB-49FDDFC191EE}", "System.PropGroup.Video"},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.Name);
    EXPECT_EQ(g.Id.Column.fmtid.ToString(), QString::fromLatin1(g.Guid));
    // The groups listed here share property id 100, but the number does not mark a group: ItemDate
    // and FileExtension use 100 too. It is the GUID that tells them apart.
    EXPECT_EQ(g.Id.Column.pid, 100u);
    EXPECT_EQ(g.Id.ToString(), QString::fromLatin1(g.Name));
    EXPECT_FALSE(g.Id.DisplayName().isEmpty());
  }
}

// --- The whole catalogue ---------------------------------------------------------------------

TEST(PropertyCatalog, EveryRowRoundTripsByNameAndKeyInAnyLetterCase)
{
  const auto rows = TShellPropertyCatalog::All();
  // With an empty catalogue the loop would run zero times and the test would pass without having
  // checked anything.
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const QString name = QString::fromLatin1(row.CanonicalName);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(name.startsWith(QStringLiteral("System."))) << "names are canonical property names";
    EXPECT_TRUE(row.Key.IsValid());
    EXPECT_EQ(row.Key.ToString(), name);
    EXPECT_EQ(TShellColumnId::FromString(name), row.Key);
    // The name is tried as stored, in lower case and in upper case, so neither side of the
    // comparison may depend on how the catalogue spells it.
    EXPECT_EQ(TShellColumnId::FromString(name.toLower()), row.Key);
    EXPECT_EQ(TShellColumnId::FromString(name.toUpper()), row.Key);
    // 255 is kept for ids without a row. A row that used it would look like an unknown column to
    // callers of GetDisplayType().
    EXPECT_LE(row.DisplayType, 4);
    EXPECT_EQ(row.Key.GetDisplayType(), row.DisplayType);
    // Captions are read as UTF-8 while the canonical names are read as Latin-1, so a caption may
    // hold characters beyond ASCII.
    EXPECT_EQ(row.Key.DisplayName(), QString::fromUtf8(row.Caption));
    // An empty caption in a row would pass the comparison above, since both sides would be empty.
    // Empty text is how an id without a row answers, so no row may have it.
    EXPECT_FALSE(row.Key.DisplayName().isEmpty());
    const auto parsedGuid = TFormatId::FromString(row.Key.Column.fmtid.ToString());
    // Leaves the whole test and not just this row, because the next line dereferences the result.
    // Rows after the failing one are then not checked.
    ASSERT_TRUE(parsedGuid.has_value());
    EXPECT_EQ(*parsedGuid, row.Key.Column.fmtid);
  }
}

// Keys must be unique so that a key leads to one name, and names must be unique so that a name
// leads to one key. The round trips in the test before this one rest on both.
TEST(PropertyCatalog, NamesAndKeysAreUniqueAndSortedIgnoringCase)
{
  const auto rows = TShellPropertyCatalog::All();
  QSet<TShellColumnId> keys;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The check comes before the insert; the other way round each key would find itself.
    EXPECT_FALSE(keys.contains(rows[i].Key)) << rows[i].CanonicalName;
    keys.insert(rows[i].Key);
    if (i > 0) {
      // Strictly less, not less or equal: sorted neighbours that are never equal mean that no two
      // names in the catalogue are the same apart from case. A new row has to go in its sorted
      // place, where a name that is the start of another comes first, such as System.ItemType
      // before System.ItemTypeText. The order follows character values and not the rules of a
      // locale, so it is the same on each machine.
      EXPECT_LT(QString::compare(QString::fromLatin1(rows[i - 1].CanonicalName),
                                 QString::fromLatin1(rows[i].CanonicalName), Qt::CaseInsensitive),
                0)
          << rows[i].CanonicalName;
    }
  }
}

TEST(PropertyCatalog, NamesTheColumnSelectionOffersResolve)
{
  // Names the column selection and the own columns look up by text.
  const char* const names[] = {"System.FileName",
                               "System.ItemType",
                               "System.ItemTypeText",
                               "System.ItemFolderNameDisplay",
                               "System.ItemFolderPathDisplay",
                               "System.ItemFolderPathDisplayNarrow",
                               "System.ItemNameDisplayWithoutExtension",
                               "System.ItemNamePrefix",
                               "System.ItemPathDisplay",
                               "System.OfflineAvailability",
                               "System.FileOfflineAvailabilityStatus",
                               "System.OfflineStatus",
                               "System.SharedWith",
                               "System.IsShared",
                               "System.StorageProviderState",
                               "System.StorageProviderUIStatus",
                               "System.FileOwner",
                               "System.ComputerName",
                               "System.FilePlaceholderStatus",
                               "System.FolderKind",
                               "System.PercentFull",
                               "System.TotalFileSize",
                               "System.IsDeleted",
                               "System.IsEncrypted",
                               "System.PerceivedType",
                               "System.FileCount",
                               "System.ItemAuthors",
                               "System.Company",
                               "System.ApplicationName",
                               "System.CreatorAppId",
                               "System.DateAcquired",
                               "System.DateArchived",
                               "System.DateImported",
                               "System.Trademarks",
                               "System.SourceItem",
                               "System.Category",
                               "System.ContentStatus",
                               "System.ContentType",
                               "System.DateCompleted",
                               "System.HighKeywords",
                               "System.Importance",
                               "System.ImportanceText",
                               "System.IsFlagged",
                               "System.IsIncomplete",
                               "System.ItemParticipants",
                               "System.ParentalRating",
                               "System.ParentalRatingReason",
                               "System.Project",
                               "System.Sensitivity",
                               "System.SensitivityText",
                               "System.IsRead",
                               "System.FileFRN",
                               "System.Keywords",
                               "System.Kind",
                               "System.Language",
                               "System.MileageInformation",
                               "System.MimeType",
                               "System.Priority",
                               "System.PriorityText",
                               "System.Rating",
                               "System.RatingText",
                               "System.SharingStatus",
                               "System.Status",
                               "System.StorageProviderSharingStatus",
                               "System.Title",
                               "System.FileDescription",
                               "System.FlagColor",
                               "System.FlagStatus",
                               "System.IsAttachment",
                               "System.Subject",
                               "System.Photo.CameraManufacturer",
                               "System.Photo.CameraModel",
                               "System.Photo.CameraSerialNumber",
                               "System.Photo.LensManufacturer",
                               "System.Photo.LensModel",
                               "System.Photo.FNumber",
                               "System.Photo.ExposureTime",
                               "System.Photo.ISOSpeed",
                               "System.Photo.ExposureBias",
                               "System.Photo.FocalLength",
                               "System.Photo.MaxAperture",
                               "System.Photo.MeteringMode",
                               "System.Photo.SubjectDistance",
                               "System.Photo.Flash",
                               "System.Photo.FlashEnergy",
                               "System.Photo.FocalLengthInFilm",
                               "System.TitleSortOverride",
                               "System.IsFlaggedComplete",
                               "System.DueDate",
                               "System.EndDate",
                               "System.StartDate",
                               "System.FileAllocationSize",
                               "System.Document.PageCount",
                               "System.Document.SlideCount",
                               "System.Video.FrameWidth",
                               "System.Video.FrameHeight",
                               "System.Video.FrameRate",
                               "System.Video.Framerate",
                               "System.Video.EncodingBitrate",
                               "System.Video.TotalBitrate",
                               "System.ParsingName",
                               "System.ParsingPath",
                               "System.IsFolder",
                               "System.Capacity",
                               "System.FreeSpace"};
  // Asks only that each name is known, not which key it gives. The checks after the loop pin down
  // the keys of two of them.
  for (const char* name : names)
    EXPECT_TRUE(TShellColumnId::FromString(QString::fromLatin1(name)).IsValid()) << name;
  // The allocated size lies under the same GUID as Size, with property id 18 where Size has 12.
  EXPECT_EQ(TShellColumnId::FromString(u"System.FileAllocationSize"), TShellColumnId(TShellColumns::Fmt_Storage, 18));
  EXPECT_EQ(TShellColumnId::FromString(u"System.FileOwner").Column.fmtid.ToString(),
            QStringLiteral("{9B174B34-40FF-11D2-A27E-00C04FC30871}"));
  // The two owner columns are easy to confuse, as their GUIDs differ in one digit: 9B174B34 for
  // System.FileOwner and 9B174B33 for Owner(). Owner() has no canonical name, so looking up
  // System.FileOwner never yields it.
  EXPECT_NE(TShellColumnId::FromString(u"System.FileOwner"), TShellColumns::Owner());
}

// Default() describes a column that is not tied to anything yet: index -1, the invalid id, no
// title and no flags. Create() fills in the index and the id and leaves the width at its default.
TEST(ColumnInfo, DefaultsAndCreate)
{
  const TColumnInfo d = TColumnInfo::Default();
  EXPECT_EQ(d.fShellIndex, -1);
  EXPECT_EQ(d.fShellColumn, TShellColumns::Invalid());
  EXPECT_EQ(d.fWidth, 100u);
  EXPECT_EQ(d.fAlignment, taLeftJustify);
  EXPECT_FALSE(d.fVisibleByDefault);
  EXPECT_TRUE(d.fTitle.isEmpty());
  EXPECT_EQ(d.fFlags, 0u);
  EXPECT_EQ(d.fDisplayType, 255);
  const TColumnInfo c = TColumnInfo::Create(3, TShellColumns::Size());
  EXPECT_EQ(c.fShellIndex, 3);
  EXPECT_EQ(c.fShellColumn, TShellColumns::Size());
  EXPECT_EQ(c.fWidth, 100u);
  // The display type stays at 255 even though Size().GetDisplayType() gives 1. Create() does not
  // take the type over from the id, so code that needs it has to ask the id or set the field
  // itself.
  EXPECT_EQ(c.fDisplayType, 255);
}

} // namespace

// Time stamps read as the user reads dates elsewhere: the locale's short date and time, in
// local time, whether the value arrives as a UTC date-time or as a file time; a column that
// is no date keeps the value's plain text.
TEST(PropertyDisplay, TimeStampsShowTheLocalesShortDateAndTimeInLocalTime)
{
  // The time is late in the day on purpose of the date check: where local time is two hours or
  // more ahead of UTC, the local date is already 29 December. Converting the time but not the date
  // would then give the wrong day.
  const QDateTime lUtc(QDate(2026, 12, 28), QTime(22, 46, 31, 250), Qt::UTC);
  // The expected text is worked out from the machine's own time zone and default locale and is not
  // a literal, so the test holds wherever it runs.
  const QDateTime lLocal = lUtc.toLocalTime();
  const QLocale lLocale;
  // Date and time are formatted one by one and joined with a single space. The function under test
  // has to build its text in the same way to match.
  const QString lExpected = lLocale.toString(lLocal.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                            lLocale.toString(lLocal.time(), QLocale::ShortFormat);
  // The same instant as a file time: whole seconds since 1970 plus the fraction in nanoseconds,
  // where 250 milliseconds are 250000000. toSecsSinceEpoch() drops the fraction, which is why it
  // is passed separately.
  const QVariant lFileTime = QVariant::fromValue(TQivFileTime::FromUnixTime(lUtc.toSecsSinceEpoch(), 250000000u));
  for (const QVariant& lValue : {QVariant(lUtc), lFileTime})
    EXPECT_EQ(FormatPropertyForDisplay(lValue, TShellColumns::WriteTime()), lExpected) << lValue.typeName();
  // A missing value gives empty text even in a date column, and not a date made from zero.
  EXPECT_EQ(FormatPropertyForDisplay(QVariant(), TShellColumns::WriteTime()), QString());
  // Title has display type 0 in cNamed, so its text passes through unchanged.
  EXPECT_EQ(FormatPropertyForDisplay(QVariant(QStringLiteral("text")), TShellColumns::Title()), QStringLiteral("text"));
}
