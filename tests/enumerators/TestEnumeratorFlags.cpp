// The enumerator flag set: the value of each flag, its debug-log text, and how a published
// property of the set is stored in a settings file.
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <gtest/gtest.h>

// Checks the enumerator flag set against a table of flags, masks and names, then follows a
// published property of that type through the options writer and reader. The holder class gives
// the property an object to live on, and the persistence calls receive that object and a store.
// MemoryStore builds the XML store, so what one object wrote can be taken as text and loaded into
// a second object. The moc include at the end of the file is needed because a Q_OBJECT class is
// declared in a .cpp file.
class TFlagHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(THierarchicalEnumeratorFlags HierarchicalEnumeratorOptions READ HierarchicalEnumeratorOptions WRITE
                 SetHierarchicalEnumeratorOptions)

public:
  Q_INVOKABLE TFlagHolder() = default;
  THierarchicalEnumeratorFlags HierarchicalEnumeratorOptions() const { return fFlags; }
  void SetHierarchicalEnumeratorOptions(THierarchicalEnumeratorFlags pValue) { fFlags = pValue; }

private:
  // Starts as 0x10, not empty, so a test that must see bits arrive from the store has to clear it
  // or expect another mask.
  THierarchicalEnumeratorFlags fFlags{heoUseBackupPrivilege};
};

namespace {

struct TFlagCase
{
  THierarchicalEnumeratorFlag Flag;
  uint32_t Value;
  const char* Name;
};

// Each entry is one bit, in rising order: entry n has the value 1 << n, so the last one, n = 13,
// is 0x2000.
const TFlagCase cFlagCases[] = {
    {heoFollowLinks, 0x1, "heoFollowLinks"},
    {heoTrackHardLinksAndADS, 0x2, "heoTrackHardLinksAndADS"},
    {heoNoCaching, 0x4, "heoNoCaching"},
    {heoIgnoreItemAttributes, 0x8, "heoIgnoreItemAttributes"},
    {heoUseBackupPrivilege, 0x10, "heoUseBackupPrivilege"},
    {heoLegacy, 0x20, "heoLegacy"},
    {heoNoRecursive, 0x40, "heoNoRecursive"},
    {heoIncludeADStructure, 0x80, "heoIncludeADStructure"},
    {heoForceUserImpersonation, 0x100, "heoForceUserImpersonation"},
    {heoDebugLogging, 0x200, "heoDebugLogging"},
    {heoDefault, 0x400, "heoDefault"},
    {heoTrackSharepointFileVersions, 0x800, "heoTrackSharepointFileVersions"},
    {heoDontFollowLinksIfParentIsLink, 0x1000, "heoDontFollowLinksIfParentIsLink"},
    {heoDontFollowLinksIfAllSiblingsAreLinks, 0x2000, "heoDontFollowLinksIfAllSiblingsAreLinks"},
};

// Without text the store stays as constructed, ready for writing; with text it is loaded for
// reading.
Ref<TXMLOptionsReaderWriter> MemoryStore(const QString& pXML = {})
{
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, false);
  if (!pXML.isEmpty())
    lStore->Assign(pXML);
  return lStore;
}

TEST(EnumeratorFlags, EachFlagHasItsValueAndName)
{
  THierarchicalEnumeratorFlags lAll;
  for (const TFlagCase& lCase : cFlagCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(THierarchicalEnumeratorFlags{lCase.Flag}.ToMask(), lCase.Value);
    EXPECT_TRUE(THierarchicalEnumeratorFlags::FromMask(lCase.Value).Contains(lCase.Flag));
    EXPECT_EQ(EnumValueName(lCase.Flag), QString::fromUtf8(lCase.Name));
    lAll.Include(lCase.Flag);
  }
  // Fourteen flags fill the low 14 bits of the 16-bit word; the top two bits are no flags.
  EXPECT_EQ(lAll.ToMask(), 0x3FFFu);
  // Bits 0x4000 and 0x8000 are cut by FromMask, so 0xFFFF compares equal to the union of the
  // table.
  EXPECT_EQ(THierarchicalEnumeratorFlags::FromMask(0xFFFF), lAll);
}

TEST(EnumeratorFlags, DebugTextNamesOnlyTheEightLoggedFlagsInTheirOrder)
{
  struct TCase
  {
    THierarchicalEnumeratorFlags Flags;
    const char* Text;
  };
  // Each name ends with a semicolon, the last one too. The third case lists its flags in reverse,
  // yet the text follows the flag values.
  const TCase lCases[] = {
      {{}, ""},
      {{heoNoRecursive, heoDebugLogging}, "heoNoRecursive;"},
      {{heoForceUserImpersonation, heoFollowLinks}, "heoFollowLinks;heoForceUserImpersonation;"},
      {{heoIncludeADStructure, heoDebugLogging, heoDefault, heoTrackSharepointFileVersions,
        heoDontFollowLinksIfParentIsLink, heoDontFollowLinksIfAllSiblingsAreLinks},
       ""},
      {THierarchicalEnumeratorFlags::FromMask(0x3FFF),
       "heoFollowLinks;heoTrackHardLinksAndADS;heoNoCaching;heoIgnoreItemAttributes;heoUseBackupPrivilege;heoLegacy;"
       "heoNoRecursive;heoForceUserImpersonation;"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Flags.ToMask());
    EXPECT_EQ(EnumeratorFlagsToText(lCase.Flags), QString::fromUtf8(lCase.Text));
  }
}

TEST(EnumeratorFlags, PublishedSetIsStoredAsItsMaskAndReadBack)
{
  const Ref<TFlagHolder> lWritten = Make<TFlagHolder>();
  // 0x10 + 0x2000 is 16 + 8192, the 8208 expected in the XML.
  lWritten->SetHierarchicalEnumeratorOptions({heoUseBackupPrivilege, heoDontFollowLinksIfAllSiblingsAreLinks});
  const auto lStore = MemoryStore();
  WriteObjectOptions(lWritten.get(), lStore.get(), QString());
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXML.contains(QStringLiteral("<HierarchicalEnumeratorOptions>8208</HierarchicalEnumeratorOptions>")))
      << qPrintable(lXML);

  const Ref<TFlagHolder> lRead = Make<TFlagHolder>();
  // Clears the default heoUseBackupPrivilege, so that finding it afterwards proves it came from
  // the store.
  lRead->SetHierarchicalEnumeratorOptions({});
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), MemoryStore(lXML).get(), QString()));
  EXPECT_EQ(lRead->HierarchicalEnumeratorOptions(), lWritten->HierarchicalEnumeratorOptions());
}

TEST(EnumeratorFlags, StoredBitsAboveTheFlagsAreDroppedOnReading)
{
  // 65535 is 0xFFFF, all 16 bits; reading must leave 0x3FFF.
  const auto lStore = MemoryStore(
      QStringLiteral("<Settings><HierarchicalEnumeratorOptions>65535</HierarchicalEnumeratorOptions></Settings>"));
  const Ref<TFlagHolder> lRead = Make<TFlagHolder>();
  EXPECT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), QString()));
  EXPECT_EQ(lRead->HierarchicalEnumeratorOptions().ToMask(), 0x3FFFu);
}

} // namespace

#include "TestEnumeratorFlags.moc"
