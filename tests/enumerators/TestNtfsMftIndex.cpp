// The index of a volume without a volume: its dictionaries, and the path of an item built
// from the folders it holds.
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TMftItemData Item(int64_t pRecord, int64_t pParent, const QString& pName, bool pFolder = false)
{
  TMftItemData lItem;
  lItem.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber = pRecord;
  lItem.MftHardlinkData.MftCommonHardlinkData.Attributes = pFolder ? TAttributes(cMftDirectory) : TAttributes(0x20);
  lItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN = pParent;
  lItem.MftHardlinkData.MftUniqueHardlinkData.Name = pName;
  lItem.NumberOfHardlinks = 1;
  return lItem;
}

QStringList NamesIn(TFileDictionary& pFiles, int64_t pParent)
{
  QStringList lNames;
  for (const TMftItemData& lItem : pFiles.GetFolderFiles(pParent))
    lNames.append(lItem.MftHardlinkData.MftUniqueHardlinkData.Name);
  return lNames;
}

} // namespace

// Names compare exactly, as the volume's mount shows them: a name that differs in letter
// case is another file.
TEST(NtfsMftIndex, FileNamesCompareExactly)
{
  TFileDictionary lFiles;
  lFiles.AddFile(Item(40, 5, QStringLiteral("readme.txt")));
  lFiles.AddFile(Item(41, 5, QStringLiteral("README.TXT")));
  lFiles.AddFile(Item(42, 5, QStringLiteral("\u00e4rger")));
  EXPECT_EQ(lFiles.GetFileCount(), 3u);
  TMftItemData lTaken;
  EXPECT_FALSE(lFiles.RemoveFile(5, QStringLiteral("Readme.txt"), lTaken));
  EXPECT_FALSE(lFiles.RemoveFile(5, QStringLiteral("\u00c4rger"), lTaken));
  ASSERT_TRUE(lFiles.RemoveFile(5, QStringLiteral("README.TXT"), lTaken));
  EXPECT_EQ(lTaken.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber, 41);
  EXPECT_EQ(lFiles.GetFileCount(), 2u);
  EXPECT_EQ(NamesIn(lFiles, 5), (QStringList{QStringLiteral("readme.txt"), QStringLiteral("\u00e4rger")}));
}

TEST(NtfsMftIndex, MovesRenamesAndListsOfFoldersWithoutFiles)
{
  TFileDictionary lFiles;
  lFiles.AddFile(Item(40, 5, QStringLiteral("a.txt")));
  // Nothing moves for a name that is not there.
  EXPECT_FALSE(lFiles.MoveFile(5, 64, QStringLiteral("b.txt"), QString()));
  EXPECT_TRUE(NamesIn(lFiles, 64).isEmpty());
  EXPECT_EQ(lFiles.GetFileCount(), 1u);
  // A folder without files answers an empty list and keeps an empty entry.
  EXPECT_TRUE(lFiles.ContainsKey(64));
  ASSERT_TRUE(lFiles.MoveFile(5, 64, QStringLiteral("a.txt"), QString()));
  EXPECT_EQ(NamesIn(lFiles, 64), QStringList{QStringLiteral("a.txt")});
  ASSERT_TRUE(lFiles.RenameFile(64, QStringLiteral("a.txt"), QStringLiteral("c.txt")));
  EXPECT_EQ(NamesIn(lFiles, 64), QStringList{QStringLiteral("c.txt")});
  EXPECT_TRUE(NamesIn(lFiles, 5).isEmpty());
  EXPECT_EQ(lFiles.GetFileCount(), 1u);
  // After the list was cleared, the next name goes to a new list.
  lFiles.Clear();
  lFiles.AddFile(Item(41, 64, QStringLiteral("d.txt")));
  EXPECT_EQ(NamesIn(lFiles, 64), QStringList{QStringLiteral("d.txt")});

  TFolderDictionary lFolders;
  lFolders.AddFolder(Item(64, 5, QStringLiteral("first"), true));
  lFolders.AddFolder(Item(64, 5, QStringLiteral("second"), true));
  TMftHardlinkData lFolder;
  ASSERT_TRUE(lFolders.TryGetValue(64, lFolder));
  EXPECT_EQ(lFolder.MftUniqueHardlinkData.Name, QStringLiteral("second"));

  TSubFolderDictionary lSubFolders;
  EXPECT_TRUE(lSubFolders.GetSubFolders(64).isEmpty());
  EXPECT_TRUE(lSubFolders.ContainsKey(64));
  lSubFolders.AddSubFolder(5, 64);
  lSubFolders.AddSubFolder(5, 65);
  EXPECT_EQ(lSubFolders.GetSubFolders(5), (QList<int64_t>{64, 65}));
}

// The path walks up the folders of the index; a parent cycle gives a marked path, a folder
// neither in the index nor on a volume "calculating...".
TEST(NtfsMftIndex, ItemPathsFollowTheParentsBoundedly)
{
  const QString lRoot = QDir::tempPath() + QStringLiteral("/no-such-volume/");
  const Ref<THierarchicalMftRoot> lIndex = Make<THierarchicalMftRoot>(lRoot, false);
  lIndex->AddItem(Item(64, 5, QStringLiteral("one"), true));
  lIndex->AddItem(Item(65, 64, QStringLiteral("two"), true));
  lIndex->AddItem(Item(70, 71, QStringLiteral("loop-a"), true));
  lIndex->AddItem(Item(71, 70, QStringLiteral("loop-b"), true));
  lIndex->AddItem(Item(72, 72, QStringLiteral("self"), true));
  EXPECT_EQ(lIndex->GetItemPath(65, QStringLiteral("f.txt")), lRoot + QStringLiteral("one/two/f.txt"));
  EXPECT_EQ(lIndex->GetItemPath(5, QStringLiteral("top.txt")), lRoot + QStringLiteral("top.txt"));
  for (int64_t lFolder : {70, 71, 72}) {
    const QString lPath = lIndex->GetItemPath(lFolder, QStringLiteral("f.txt"));
    EXPECT_TRUE(lPath.startsWith(THierarchicalMftRoot::ParentCycleMarker())) << lPath.toStdString();
    EXPECT_TRUE(lPath.endsWith(QStringLiteral("/f.txt"))) << lPath.toStdString();
  }
  EXPECT_EQ(lIndex->GetItemPath(99, QStringLiteral("f.txt")), QStringLiteral("calculating..."));
  // A long chain is walked to its end.
  for (int64_t i = 0; i < 3000; ++i)
    lIndex->AddItem(Item(1000 + i, i == 0 ? 5 : 999 + i, QStringLiteral("d"), true));
  const QString lDeep = lIndex->GetItemPath(3999, QStringLiteral("f"));
  EXPECT_TRUE(lDeep.startsWith(lRoot));
  EXPECT_EQ(lDeep.count(u'/') - lRoot.count(u'/'), 3000);
}

namespace {

// Records the names of the items it hears of.
class TNameObserver : public TInterfacedObject, public virtual IObserver<const TMftItemData*>
{
public:
  void Update(const TMftItemData* const& pItem, TElementOperation pOperation) override
  {
    if (pOperation == tvoAdd)
      Names.append(pItem->MftHardlinkData.MftUniqueHardlinkData.Name);
  }
  QStringList Names;
};

} // namespace

// Observers hear every item added or moved, after the lock (they may read the dictionary);
// the copies of all lists subscribe first, also when a cancellation ends them at once.
TEST(NtfsMftIndex, ObserversHearAddedItemsAndCopiesOfAllListsSubscribeThem)
{
  TFileDictionary lFiles;
  lFiles.AddFile(Item(40, 5, QStringLiteral("before")));
  const Ref<TNameObserver> lObserver = Make<TNameObserver>();
  CancellationToken lToken;
  const Ref<ICancellationIndicator> lCancelled = lToken;
  lToken.Cancel();
  EXPECT_TRUE(lFiles.GetFolderFileLists(lObserver, lCancelled).isEmpty());
  lFiles.AddFile(Item(41, 5, QStringLiteral("a")));
  lFiles.AddFile(Item(42, 6, QStringLiteral("b")));
  ASSERT_TRUE(lFiles.MoveFile(5, 6, QStringLiteral("a"), QStringLiteral("a2")));
  EXPECT_EQ(lObserver->Names, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a2")}));
  QList<QList<TMftItemData>> lLists = lFiles.GetFolderFileLists(nullptr, nullptr);
  ASSERT_EQ(lLists.size(), 2);
  qsizetype lItems = 0;
  for (const QList<TMftItemData>& lList : lLists)
    lItems += lList.size();
  EXPECT_EQ(lItems, 3);
}

namespace {

// The names of the folders an enumerator of the folder dictionary yields, by record number.
QMap<int64_t, QString> FolderNames(const Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>>& pEnumerator)
{
  QMap<int64_t, QString> lNames;
  while (pEnumerator->MoveNext())
    lNames.insert(pEnumerator->GetCurrent().Key, pEnumerator->GetCurrent().Value.MftUniqueHardlinkData.Name);
  return lNames;
}

} // namespace

// The folder dictionary as the index hands it out: a later name of a folder replaces the
// earlier one, the enumerator subscribes its observer and walks a copy, and the inherited
// dictionary operations keep their rules.
TEST(NtfsMftIndex, TheFolderDictionaryWorksThroughItsInterface)
{
  const Ref<IFolderDictionary> lFolders = Make<TFolderDictionary>();
  lFolders->AddFolder(Item(6, 5, QStringLiteral("sub"), true));
  lFolders->AddFolder(Item(6, 5, QStringLiteral("renamed"), true));
  EXPECT_EQ(lFolders->GetCount(), 1);
  TMftHardlinkData lFolder;
  ASSERT_TRUE(lFolders->TryGetValue(6, lFolder));
  EXPECT_EQ(lFolder.MftUniqueHardlinkData.Name, QStringLiteral("renamed"));
  EXPECT_EQ(lFolder.MftUniqueHardlinkData.ParentFRN, 5);

  const Ref<TNameObserver> lObserver = Make<TNameObserver>();
  const Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>> lBefore = lFolders->GetFolderEnumerator(lObserver);
  lFolders->AddFolder(Item(7, 6, QStringLiteral("deeper"), true));
  EXPECT_EQ(lObserver->Names, QStringList{QStringLiteral("deeper")});
  EXPECT_EQ(FolderNames(lBefore), (QMap<int64_t, QString>{{6, QStringLiteral("renamed")}}));
  EXPECT_EQ(FolderNames(lFolders->GetFolderEnumerator(nullptr)),
            (QMap<int64_t, QString>{{6, QStringLiteral("renamed")}, {7, QStringLiteral("deeper")}}));

  EXPECT_THROW(lFolders->Add(7, lFolder), EListError);
  EXPECT_EQ(lFolders->GetCount(), 2);
  lFolders->Remove(6);
  lFolders->Remove(6);
  EXPECT_FALSE(lFolders->ContainsKey(6));
  EXPECT_TRUE(lFolders->ContainsKey(7));
  lFolders->Clear();
  EXPECT_EQ(lFolders->GetCount(), 0);
  EXPECT_FALSE(lFolders->GetFolderEnumerator(nullptr)->MoveNext());
}

// An item takes the values of a live object of the same name, under its record number.
TEST(NtfsMftIndex, AnItemIsUpdatedFromTheLiveObjectOfItsName)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  QFile lFile(lFolder.filePath(QStringLiteral("live.txt")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(lFile.write(QByteArray(4242, 'l')), 4242);
  lFile.close();
  const Ref<TNTApiEnumerator> lLevel = Make<TNTApiEnumerator>(lFolder.path() + u'/');
  bool lFound = false;
  while (!lFound && lLevel->Next())
    lFound = lLevel->GetObjectName() == u"live.txt";
  ASSERT_TRUE(lFound);

  TFileDictionary lFiles;
  lFiles.AddFile(Item(77, 9, QStringLiteral("other")));
  lFiles.AddFile(Item(78, 9, QStringLiteral("live.txt")));
  EXPECT_FALSE(lFiles.UpdateFromObject(*lLevel, 10)); // another folder
  ASSERT_TRUE(lFiles.UpdateFromObject(*lLevel, 9));
  const QList<TMftItemData> lItems = lFiles.GetFolderFiles(9);
  ASSERT_EQ(lItems.size(), 2);
  const TMftItemData& lUpdated = lItems.at(1);
  EXPECT_EQ(lUpdated.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber, 78);
  EXPECT_EQ(lUpdated.MftHardlinkData.MftUniqueHardlinkData.ParentFRN, 9);
  EXPECT_EQ(lUpdated.MftFileSizeData.Size, 4242);
  EXPECT_EQ(lUpdated.MftFileSizeData.SizeOnDisk, lLevel->GetAllocated());
  EXPECT_EQ(lUpdated.MftHardlinkData.MftCommonHardlinkData.LastChangeDate, lLevel->GetLastChangeDate());
  EXPECT_EQ(lUpdated.NumberOfHardlinks, -1);
  EXPECT_EQ(lItems.at(0).MftFileSizeData.Size, 0); // untouched
}

namespace {

QStringList NamesOf(const QList<TMftItemData>& pItems)
{
  QStringList lNames;
  for (const TMftItemData& lItem : pItems)
    lNames.append(lItem.MftHardlinkData.MftUniqueHardlinkData.Name);
  return lNames;
}

} // namespace

// The file and sub-folder dictionaries as the index hands them out: the fill's additions,
// moves and renames, the counts, the copies of all lists, and the index's own readers over
// what it holds through them.
TEST(NtfsMftIndex, TheFileAndSubFolderDictionariesWorkThroughTheirInterfaces)
{
  const Ref<IFileDictionary> lFiles = Make<TFileDictionary>();
  lFiles->AddFile(Item(40, 5, QStringLiteral("a.txt")));
  lFiles->AddFile(Item(41, 5, QStringLiteral("b.txt")));
  lFiles->AddFile(Item(42, 64, QStringLiteral("c.txt")));
  EXPECT_EQ(lFiles->GetFileCount(), 3u);
  ASSERT_TRUE(lFiles->MoveFile(5, 64, QStringLiteral("a.txt"), QStringLiteral("moved.txt")));
  ASSERT_TRUE(lFiles->RenameFile(5, QStringLiteral("b.txt"), QStringLiteral("renamed.txt")));
  EXPECT_FALSE(lFiles->RenameFile(5, QStringLiteral("b.txt"), QStringLiteral("again.txt")));
  EXPECT_EQ(NamesOf(lFiles->GetFolderFiles(5)), QStringList{QStringLiteral("renamed.txt")});
  EXPECT_EQ(NamesOf(lFiles->GetFolderFiles(64)), (QStringList{QStringLiteral("c.txt"), QStringLiteral("moved.txt")}));
  TMftItemData lTaken;
  ASSERT_TRUE(lFiles->RemoveFile(64, QStringLiteral("c.txt"), lTaken));
  EXPECT_EQ(lTaken.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber, 42);
  EXPECT_EQ(lFiles->GetFileCount(), 2u);
  const Ref<TNameObserver> lObserver = Make<TNameObserver>();
  CancellationToken lToken;
  const QList<QList<TMftItemData>> lLists = lFiles->GetFolderFileLists(lObserver, lToken);
  ASSERT_EQ(lLists.size(), 2);
  lFiles->AddFile(Item(43, 5, QStringLiteral("later.txt")));
  EXPECT_EQ(lObserver->Names, QStringList{QStringLiteral("later.txt")});

  const Ref<ISubFolderDictionary> lSubFolders = Make<TSubFolderDictionary>();
  EXPECT_TRUE(lSubFolders->GetSubFolders(64).isEmpty());
  lSubFolders->AddSubFolder(5, 64);
  lSubFolders->AddSubFolder(5, 65);
  EXPECT_EQ(lSubFolders->GetSubFolders(5), (QList<int64_t>{64, 65}));

  // The index reads its files and sub-folders through the same interfaces.
  const Ref<THierarchicalMftRoot> lIndex =
      Make<THierarchicalMftRoot>(QDir::tempPath() + QStringLiteral("/no-such-volume/"), false);
  lIndex->AddItem(Item(64, 5, QStringLiteral("one"), true));
  lIndex->AddItem(Item(65, 5, QStringLiteral("two"), true));
  lIndex->AddItem(Item(80, 64, QStringLiteral("f.txt")));
  EXPECT_EQ(lIndex->GetFiles()->GetFileCount(), 1u);
  EXPECT_EQ(NamesOf(lIndex->GetFolderFiles(64)), QStringList{QStringLiteral("f.txt")});
  lIndex->GetSubFolderDictionary()->AddSubFolder(5, 65);
  lIndex->GetSubFolderDictionary()->AddSubFolder(5, 64);
  QStringList lSubNames;
  for (const TMftHardlinkData& lFolder : lIndex->GetSubFolders(5))
    lSubNames.append(lFolder.MftUniqueHardlinkData.Name);
  EXPECT_EQ(lSubNames, (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
}
