// The base metadata supplier (columns derived from an item's other columns, its stream and
// the settings) and the intermediate value supplier.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/files/Qiv.Streams.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "tests/model/MetaDataTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <QByteArray>
#include <QHash>
#include <gtest/gtest.h>

namespace {

// An item that answers the texts and plain values it was given.
class TTextItem : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  // Stores the text under the id that Own gives for the column, the same mapping the tests use
  // when they ask. Returning the item lets calls be chained, and a second text for a column
  // replaces the first.
  TTextItem& Text(TViewType pColumn, const QString& pText)
  {
    fTexts.insert(Own(pColumn), pText);
    return *this;
  }
  // Works like Text but fills the separate number table, so a column can have a text without
  // having a plain value, and the other way round.
  TTextItem& Plain(TViewType pColumn, int64_t pValue)
  {
    fPlain.insert(Own(pColumn), pValue);
    return *this;
  }
  // A column that was given no text answers an empty string. The tests use this to present an item
  // with no path, title or delimiter.
  QString GetFormattedString(const TShellColumnId& pViewType) override { return fTexts.value(pViewType); }
  // NoPlainValue as the default keeps "never set" apart from a real 0.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return fPlain.value(pViewType, NoPlainValue); }

private:
  QHash<TShellColumnId, QString> fTexts;
  QHash<TShellColumnId, int64_t> fPlain;
};

// A root that holds nothing but the texts it is given. It lets a test put the path delimiter on
// the root rather than on each node.
class TSupplierRoot : public TTextItem, public virtual IHierarchicalRoot
{
public:
  QString GetPath() override { return {}; }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return {}; }
  void SetState(TRootStates) override {}
  QString GetRootTypeName() override { return QStringLiteral("TFakeRoot"); }
  void Scan() override {}
  QString ToString() override { return {}; }
  void Dispose() override {}
};

// A tree node of a given kind, attributes, folder state and root.
class TSupplierNode : public TTextItem, public virtual IHierarchicalElement
{
public:
  // The kind and the attributes are stored as given and not checked against each other, so a test
  // can pair a file with attributes 0. Without the last two arguments the node has a null root and
  // no folder states.
  TSupplierNode(THierarchicalObjectType pType, TAttributes pAttributes, Ref<IHierarchicalRoot> pRoot = nullptr,
                TFolderStates pStates = {})
      : fType(pType)
      , fAttributes(pAttributes)
      , fRoot(std::move(pRoot))
      , fStates(pStates)
  {
  }
  QString GetObjectName() override { return {}; }
  QString GetFullPath() override { return {}; }
  TAttributes GetAttributes() override { return fAttributes; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return {}; }
  int64_t GetAllocated() override { return {}; }
  // Anything but htFile counts as a folder, so an htFileCollection node does too.
  bool IsFolder() override { return fType != htFile; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override { return fRoot; }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return nullptr; }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    return nullptr;
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return fStates; }
  // Refuses each state change, so the states passed to the constructor stay in force for the life
  // of the node.
  bool ChangeFolderStatesInterlocked(TFolderStates, TFolderStates) override { return false; }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

private:
  THierarchicalObjectType fType;
  TAttributes fAttributes;
  Ref<IHierarchicalRoot> fRoot;
  TFolderStates fStates;
};

// An item that is its own content stream; a failing one raises EOSError when read.
class TStreamItem : public TTextItem, public virtual IStream
{
public:
  TStreamItem(QByteArray pContent, bool pFails)
      : fContent(std::move(pContent))
      , fFails(pFails)
  {
  }
  // Hands out at most what is left after the current position and moves on by that amount. With
  // "abc" and a larger buffer the first call returns 3 and the next 0, which tells a reading loop
  // to stop.
  qint64 Read(char* pBuffer, qint64 pCount) override
  {
    // The failure comes with the first read. Until then the item looks like an ordinary stream and
    // still reports its size.
    if (fFails)
      throw EOSError(QStringLiteral("The process cannot access the file."));
    const qint64 lCount = std::min<qint64>(pCount, fContent.size() - fPosition);
    std::copy_n(fContent.constData() + fPosition, lCount, pBuffer);
    fPosition += lCount;
    return lCount;
  }
  qint64 Write(const char*, qint64) override { throw EOSError(QStringLiteral("read-only")); }
  // Origin 0 counts from the start, 1 from the current position, and other values from the end.
  // With "abc", an offset of -1 from the end gives position 2.
  qint64 Seek(qint64 pOffset, int pOrigin) override
  {
    fPosition = (pOrigin == 0 ? 0 : pOrigin == 1 ? fPosition : fContent.size()) + pOffset;
    return fPosition;
  }
  qint64 Size() override { return fContent.size(); }
  void SetSize(qint64) override {}

private:
  QByteArray fContent;
  bool fFails;
  // Kept between calls, so whoever reads the same item a second time starts where the last reader
  // stopped unless it seeks first.
  qint64 fPosition = 0;
};

// What one request gave back: the value and the state in which the supplier left the cacheable
// flag.
struct TAnswer
{
  QVariant Value;
  bool Cacheable;
};

// Asks a new supplier each time, so no answer can depend on an earlier request. The flag goes in
// as pCacheableIn and may be changed by the supplier: starting from true shows that it was
// cleared, starting from false that it was set.
TAnswer Ask(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn, bool pCacheableIn = true)
{
  TAnswer lAnswer{QVariant(), pCacheableIn};
  Make<TBaseMetaDataSupplier>()->GetMetaData(lAnswer.Value, pItem, pColumn, lAnswer.Cacheable);
  return lAnswer;
}

TEST(MetaDataSupplierBase, FullPathOfFoldersEndsWithTheDelimiter)
{
  // The parent path "/a" lacks its closing delimiter, so one has to be put in before the name and
  // another after it: "/a" and "b" become "/a/b/".
  Ref<TSupplierNode> lFolder = Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY);
  lFolder->Text(vt_PathWithoutName, QStringLiteral("/a")).Text(vt_Name, QStringLiteral("b"));
  lFolder->Text(vt_PathDelimiter, QStringLiteral("/"));
  Ref<TSupplierNode> lFile = Make<TSupplierNode>(htFile, FILE_ATTRIBUTE_ARCHIVE);
  // This parent path already ends with the delimiter, which must not be doubled, and a file gets
  // none at its end.
  lFile->Text(vt_PathWithoutName, QStringLiteral("/a/")).Text(vt_Name, QStringLiteral("c.txt"));
  lFile->Text(vt_PathDelimiter, QStringLiteral("/"));
  const TAnswer lFolderPath = Ask(lFolder, Own(vt_FullPath), false);
  EXPECT_EQ(lFolderPath.Value.toString(), QStringLiteral("/a/b/"));
  EXPECT_TRUE(lFolderPath.Cacheable); // set true
  EXPECT_EQ(Ask(lFile, Own(vt_FullPath)).Value.toString(), QStringLiteral("/a/c.txt"));
  // Without a parent path the delimiter stands alone before the name.
  Ref<TTextItem> lLoose = Make<TTextItem>();
  // The item has no vt_PathDelimiter text either, so the slash expected below cannot have come
  // from the item.
  lLoose->Text(vt_Name, QStringLiteral("x"));
  EXPECT_EQ(Ask(lLoose, Own(vt_FullPath)).Value.toString(), QStringLiteral("/x"));
}

TEST(MetaDataSupplierBase, PathsWithoutNameAndTheFilesNode)
{
  Ref<TSupplierRoot> lRoot = Make<TSupplierRoot>();
  // The delimiter is given to the root alone; the three nodes below have no such text of their
  // own.
  lRoot->Text(vt_PathDelimiter, QStringLiteral("/"));
  Ref<TSupplierNode> lFolder = Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY, lRoot);
  lFolder->Text(vt_FullPath, QStringLiteral("/data/music/")).Text(vt_DisplayPath, QStringLiteral("/data/music/"));
  // Has the same paths as lFolder and differs in kind, so the different results below come from
  // the kind.
  Ref<TSupplierNode> lFiles = Make<TSupplierNode>(htFileCollection, AttributesUnknown, lRoot);
  lFiles->Text(vt_FullPath, QStringLiteral("/data/music/")).Text(vt_DisplayPath, QStringLiteral("/data/music/"));
  Ref<TSupplierNode> lFile = Make<TSupplierNode>(htFile, 0, lRoot);
  lFile->Text(vt_FullPath, QStringLiteral("/data/music/a.mp3"));

  // The closing delimiter belongs to the folder's own name and is no place to cut: "/data/music/"
  // loses "music/" and leaves "/data/". The flag went in as true, so the supplier itself marks
  // this answer as not cacheable.
  const TAnswer lParent = Ask(lFolder, Own(vt_PathWithoutName));
  EXPECT_EQ(lParent.Value.toString(), QStringLiteral("/data/"));
  EXPECT_FALSE(lParent.Cacheable);
  EXPECT_EQ(Ask(lFolder, Own(vt_DisplayPathWithoutName)).Value.toString(), QStringLiteral("/data/"));
  EXPECT_EQ(Ask(lFile, Own(vt_PathWithoutName)).Value.toString(), QStringLiteral("/data/music/"));
  // The "[Files]" node stands for its folder's own files: its own path.
  EXPECT_EQ(Ask(lFiles, Own(vt_PathWithoutName)).Value.toString(), QStringLiteral("/data/music/"));
  EXPECT_EQ(Ask(lFiles, Own(vt_DisplayPathWithoutName)).Value.toString(), QStringLiteral("/data/music/"));
  // Empty paths and the root folder give empty texts.
  EXPECT_EQ(Ask(Make<TTextItem>(), Own(vt_PathWithoutName)).Value.toString(), QString());
  Ref<TTextItem> lTop = Make<TTextItem>();
  lTop->Text(vt_FullPath, QStringLiteral("/"));
  EXPECT_EQ(Ask(lTop, Own(vt_PathWithoutName)).Value.toString(), QString());

  // The exact level is left open. What counts is that the files node lies one level below its
  // folder although both have the same path.
  const int lFolderLevel = Ask(lFolder, Own(vt_DirLevelAbsolute)).Value.toInt();
  EXPECT_GT(lFolderLevel, 0);
  EXPECT_EQ(Ask(lFiles, Own(vt_DirLevelAbsolute)).Value.toInt(), lFolderLevel + 1);
}

TEST(MetaDataSupplierBase, DisplayPathFallsBackToTheTitleOfARoot)
{
  // The root object is null here; the fsIsRoot state is what makes this folder a root whose title
  // may stand in for the missing path.
  Ref<TSupplierNode> lRootFolder =
      Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY, nullptr, TFolderStates{fsIsRoot});
  lRootFolder->Text(vt_Title, QStringLiteral("This PC"));
  const TAnswer lAnswer = Ask(lRootFolder, Own(vt_DisplayPath));
  EXPECT_EQ(lAnswer.Value.toString(), QStringLiteral("This PC"));
  EXPECT_FALSE(lAnswer.Cacheable);
  // The same situation without fsIsRoot: the title is ignored and the display path stays empty
  // until the node gets a full path.
  Ref<TSupplierNode> lOther = Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY);
  lOther->Text(vt_Title, QStringLiteral("not a root"));
  EXPECT_EQ(Ask(lOther, Own(vt_DisplayPath)).Value.toString(), QString());
  lOther->Text(vt_FullPath, QStringLiteral("/srv/"));
  EXPECT_EQ(Ask(lOther, Own(vt_DisplayPath)).Value.toString(), QStringLiteral("/srv/"));
}

TEST(MetaDataSupplierBase, HardLinksStreamsAndTypesByAttributes)
{
  Ref<TSupplierNode> lFolder = Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY);
  Ref<TSupplierNode> lFile = Make<TSupplierNode>(htFile, FILE_ATTRIBUTE_ARCHIVE);
  // A folder has no link count, which is reported as NoPlainValue and not as 0, and the answer is
  // not to be cached. A plain file counts as one link.
  const TAnswer lFolderLinks = Ask(lFolder, Own(vt_Hardlinks));
  EXPECT_EQ(lFolderLinks.Value.toLongLong(), NoPlainValue);
  EXPECT_FALSE(lFolderLinks.Cacheable);
  EXPECT_EQ(Ask(lFile, Own(vt_Hardlinks)).Value.toLongLong(), 1);
  const TAnswer lStreams = Ask(lFile, Own(vt_ADS));
  EXPECT_EQ(lStreams.Value.toLongLong(), 0);
  EXPECT_TRUE(lStreams.Cacheable);

  struct TCase
  {
    int64_t Attributes; // the plain vt_Attributes value; NoPlainValue: none
    const char* FileType;
    THierarchicalObjectType Type;
  };
  // The first two rows show that the text and the type follow different bits. A reparse point
  // decides the text even when the directory bit is set, while the directory bit alone decides
  // between htFolder and htFile.
  const TCase cCases[] = {
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, "Mount Point / Symbolic Link", htFolder},
      {FILE_ATTRIBUTE_REPARSE_POINT, "Mount Point / Symbolic Link", htFile},
      {FILE_ATTRIBUTE_DIRECTORY, "Folder", htFolder},
      {FILE_ATTRIBUTE_ARCHIVE, "", htFile},
      {0xFFFFFFFF, "", htFile}, // invalid attributes count as unknown: a file
      {NoPlainValue, "", htFile},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Attributes);
    Ref<TTextItem> lItem = Make<TTextItem>();
    // Leaving the column unset gives the same answer as storing NoPlainValue, because that is the
    // default of the lookup.
    if (lCase.Attributes != NoPlainValue)
      lItem->Plain(vt_Attributes, lCase.Attributes);
    EXPECT_EQ(Ask(lItem, Own(vt_FileType)).Value.toString(), QString::fromUtf8(lCase.FileType));
    EXPECT_EQ(TDSMIntermediateValueSupplier::GetObjectType(lItem), lCase.Type);
  }
  // The last rows above give htFile for unknown attributes, so htFileCollection must come from the
  // node's own kind.
  EXPECT_EQ(TDSMIntermediateValueSupplier::GetObjectType(Make<TSupplierNode>(htFileCollection, AttributesUnknown)),
            htFileCollection);
}

TEST(MetaDataSupplierBase, CostOfTheSettingsColumn)
{
  TModelSettings lSettings;
  lSettings.CostViewType = Own(vt_Size);
  lSettings.DefaultCostPerGB = 0.5;
  // The settings must be in place before the request, since the supplier takes the size column and
  // the price from them.
  TModelSettingsScope lScope(lSettings);
  Ref<TTextItem> lItem = Make<TTextItem>();
  // The size is exactly 2^30 bytes, one GB at 0.5, and the expected 500000 is that cost in
  // millionths. The tiny allocated value would give a cost near 0 if the wrong column were used.
  lItem->Plain(vt_Size, 1073741824).Plain(vt_Allocated, 4);
  EXPECT_EQ(Ask(lItem, Own(vt_Cost)).Value.toLongLong(), 500000);
}

TEST(MetaDataSupplierBase, HashesOfTheContentStream)
{
  Ref<TStreamItem> lReadable = Make<TStreamItem>(QByteArrayLiteral("abc"), false);
  EXPECT_EQ(Ask(lReadable, Own(vt_MD5)).Value.toString(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  // The same item is hashed again after the MD5 request has read it to its end, so this digest
  // comes out right only if reading begins at the start once more.
  EXPECT_EQ(Ask(lReadable, Own(vt_SHA256)).Value.toString(),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // A read error must not escape from the supplier; it ends as a null value.
  EXPECT_TRUE(IsNullVariant(Ask(Make<TStreamItem>(QByteArray("x"), true), Own(vt_MD5)).Value));
  // No stream: the value stays empty.
  EXPECT_FALSE(Ask(Make<TSupplierNode>(htFolder, FILE_ATTRIBUTE_DIRECTORY), Own(vt_MD5)).Value.isValid());
}

TEST(MetaDataSupplierBase, NameLengthAndColumnsItDoesNotKnow)
{
  Ref<TTextItem> lItem = Make<TTextItem>();
  lItem->Text(vt_Name, QStringLiteral("Übersicht.txt"));
  // Nine letters and the four characters of ".txt". The umlaut counts once, whereas counting UTF-8
  // bytes would give 14.
  EXPECT_EQ(Ask(lItem, Own(vt_NameLength)).Value.toInt(), 13);
  // For columns it does not derive, the supplier leaves the value null and the flag as it was
  // passed in.
  for (TShellColumnId lColumn : {TShellColumns::Size(), TShellColumns::Name(), Own(vt_Owner), Own(vt_Size)}) {
    const TAnswer lAnswer = Ask(lItem, lColumn);
    EXPECT_TRUE(IsNullVariant(lAnswer.Value));
    EXPECT_TRUE(lAnswer.Cacheable);
  }
}

TEST(MetaDataSupplierBase, IntermediateValues)
{
  Ref<TDSMIntermediateValueSupplier> lSupplier = Make<TDSMIntermediateValueSupplier>();
  Ref<TTextItem> lItem = Make<TTextItem>();
  struct TCase
  {
    TShellColumnId Column;
    QVariant Expected;
  };
  // The image index is taken from the same function for the same item, so the test does not depend
  // on a particular number. Columns without a placeholder expect a null variant.
  const TCase cCases[] = {
      {Own(vt_MD5), QVariant(QStringLiteral("calculating..."))},
      {Own(vt_SHA256), QVariant(QStringLiteral("calculating..."))},
      {Own(vt_ImageIndex), QVariant(TDSMIntermediateValueSupplier::GetSystemImageIndex(lItem))},
      {Own(vt_Owner), NullVariant()},
      {TShellColumns::Size(), NullVariant()},
  };
  for (const TCase& lCase : cCases) {
    QVariant lValue;
    bool lCacheable = true;
    lSupplier->GetMetaData(lValue, lItem, lCase.Column, lCacheable);
    EXPECT_EQ(lValue, lCase.Expected);
    EXPECT_TRUE(lCacheable);
  }
}

TEST(MetaDataSupplierBase, RegistrationMakesItTheCachesIntermediateSupplier)
{
  // The registered supplier is static state shared by all caches, so the test clears what earlier
  // tests may have left before it registers.
  TMetaDataCache::ResetIntermediateValueSupplier();
  RegisterMetaDataSuppliers();
  Ref<IMetaDataSupplier> lRegistered = TMetaDataCache::GetIntermediateValueSupplier();
  EXPECT_TRUE(Supports<TDSMIntermediateValueSupplier>(lRegistered));
  RegisterMetaDataSuppliers(); // again: nothing changes, nothing raises
  // Compares the objects, not just their type: a second registration must keep the supplier that
  // is already there.
  EXPECT_EQ(TMetaDataCache::GetIntermediateValueSupplier(), lRegistered);
  // A main-thread read of a hash column now shows "calculating..." while it is computed.
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(MakeEchoSupplier(), TMetaDataUpdated(), true);
  QVariant lValue;
  // The value is not known at this first read, so the call returns the placeholder instead of
  // waiting for the hash.
  lCache->GetValue(lValue, Own(vt_MD5), Make<TTextItem>(), true);
  EXPECT_EQ(lValue, QVariant(QStringLiteral("calculating...")));
  lCache->Dispose();
  // Leaving the supplier registered would let later tests in this process see placeholders where
  // they expect null values.
  TMetaDataCache::ResetIntermediateValueSupplier();
}

} // namespace
