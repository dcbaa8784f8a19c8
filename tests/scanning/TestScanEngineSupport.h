// Test doubles and helpers for the scan engine: a scan root with switchable statistics and
// include rules, a run of one scan to its end, a generated tree, and an independent count
// of a tree made with find.
#pragma once

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Korvalin.ScanEngine.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "tests/sizetree/FolderTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// A root whose include rules and statistics a test sets. With CheckEveryFile the engine
// asks IsIncludedWithSize about each file; otherwise the root says it takes every file.
// Its store keeps the files of a scan once a test restarts it keeping.
class TEngineTestRoot : public TFolderTestRoot,
                        public virtual IScanConfiguration,
                        public virtual IScanFileCounter,
                        public virtual IFileAgeProvider,
                        public virtual IKeptFilesHolder
{
public:
  // ---- IKeptFilesHolder
  TKeptFileLists& KeptFiles() override { return Kept; }
  TKeptFileLists Kept;
  // ---- IScanConfiguration
  bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount) override
  {
    if (!ExcludedNames.contains(pItem->GetObjectName()))
      return true;
    if (pCount)
      Excluded++;
    return false;
  }
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool pCount) override
  {
    FilesAsked++;
    if (ThrowOnFile == pItem->GetObjectName())
      throw EInvalidOperation(QStringLiteral("the include test failed"));
    if (!IsIncluded(pItem, pCount))
      return false;
    TSizeData::Assign(Ref<IMetaDataFormatter>(pItem), Ref<IBasicSizeData>(pSize), {});
    return true;
  }
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>& pItem, const Ref<IViewTypeSetter>&, bool pCount) override
  {
    return IsIncluded(pItem, pCount);
  }
  Ref<ITopSizeList> GetTopSizeList() override { return TopSizeList; }
  void ReportError(const Ref<IHierarchicalObject>& pItem) override
  {
    std::lock_guard lGuard(fErrorsLock);
    if (!ErrorItems.contains(pItem))
      ErrorItems.append(pItem);
  }
  // ---- IScanFileCounter
  bool GetIncludesEveryFile() override { return !CheckEveryFile && ExcludedNames.isEmpty() && ThrowOnFile.isEmpty(); }
  void AddFilesSeen(int64_t pCount) override { FilesSeen += pCount; }
  // ---- IFileAgeProvider
  Ref<IFileAges> GetFileAges() override { return Ages; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { Ages = pFileAges; }

  QList<Ref<IHierarchicalObject>> Errors()
  {
    std::lock_guard lGuard(fErrorsLock);
    return ErrorItems;
  }

  bool CheckEveryFile = false;
  QStringList ExcludedNames;
  QString ThrowOnFile;
  Ref<IFileAges> Ages;
  Ref<ITopSizeList> TopSizeList;
  std::atomic<int64_t> FilesSeen{0};
  std::atomic<int64_t> FilesAsked{0};
  std::atomic<int64_t> Excluded{0};

private:
  std::mutex fErrorsLock;
  QList<Ref<IHierarchicalObject>> ErrorItems;
};

// Waits for the end-of-scan hand-off of an engine.
class TScanEnd
{
public:
  TAllWorkItemsFinished Handler()
  {
    // Notified under the lock: once a waiter sees the end it may let this object go, so the
    // hand-off must not touch it after the lock is released.
    return [this](bool) {
      std::lock_guard lGuard(fLock);
      fFinished = true;
      fChanged.notify_all();
    };
  }
  bool Wait(std::chrono::seconds pTimeOut = std::chrono::seconds(300))
  {
    std::unique_lock lGuard(fLock);
    return fChanged.wait_for(lGuard, pTimeOut, [this] { return fFinished; });
  }
  bool Finished()
  {
    std::lock_guard lGuard(fLock);
    return fFinished;
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fFinished = false;
};

// The root folder of a scan of pPath, marked as the tree's root and as scanning.
inline Ref<TFolderData> MakeScanRootFolder(TFolderTestRoot* pRoot, const QString& pPath)
{
  Ref<TFolderData> lFolder = MakeRootFolder(pRoot, pPath);
  lFolder->ChangeFolderStatesInterlocked({fsIsRoot, fsScanning}, {});
  return lFolder;
}

// Scans pPath into a new root folder of pRoot with pThreads threads and waits for the end.
inline Ref<TFolderData> ScanTree(TEngineTestRoot* pRoot, const QString& pPath, int pThreads,
                                 const TScanEngineTuning& pTuning = {})
{
  pRoot->State = RootStateValid | RootStateScanning | RootStateScanRunning;
  Ref<TFolderData> lFolder = MakeScanRootFolder(pRoot, pPath);
  const Ref<IHierarchicalEnumerator> lEnumerator =
      Make<TNTApiEnumerator>(pPath, TCustomNTApiEnumerator::DefaultOptions());
  TScanEnd lEnd;
  {
    const Ref<TScanEngine> lEngine = Make<TScanEngine>(pThreads, lEnumerator, tpNormal, lEnd.Handler(), pTuning);
    lEngine->QueueJob(lFolder, lEnumerator, Ref<IScanConfiguration>(pRoot), false);
    if (!lEnd.Wait())
      ADD_FAILURE() << "the scan of " << pPath.toStdString() << " did not end";
    lEngine->Dispose();
  }
  pRoot->State = RootStateValid;
  return lFolder;
}

// One non-folder of a tree as find lists it (links to folders apart).
struct TFoundFile
{
  QByteArray Path; // relative to the tree, as bytes
  int64_t Size = 0;
  int64_t Allocated = 0;
  uid_t Owner = 0;
  double Changed = 0; // seconds since 1970
};

// The totals of one folder (its whole subtree).
struct TFoundTotals
{
  int64_t Files = 0;
  int64_t Folders = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
};

// A tree counted the way the scan counts it, with find: files are the non-directories
// (symbolic links with their own sizes), allocated space is blocks x 512, folders are the
// directories below a folder. A symbolic link to a folder is a folder that is not entered:
// it counts as a folder (empty) and not as a file.
struct TFoundTree
{
  std::vector<TFoundFile> Files;
  std::map<QByteArray, TFoundTotals> Folders; // "" is the tree itself

  static QList<QByteArray> Ancestors(const QByteArray& pPath)
  {
    QList<QByteArray> lResult{QByteArray()};
    for (qsizetype lSlash = pPath.indexOf('/'); lSlash >= 0; lSlash = pPath.indexOf('/', lSlash + 1))
      lResult.append(pPath.left(lSlash));
    return lResult;
  }

  // False when find could not be run.
  bool Read(const QString& pRoot)
  {
    TProgramOptions lOptions;
    lOptions.Timeout = std::chrono::seconds(600);
    const TProgramRun lFind = RunProgram(QStringLiteral("find"),
                                         {pRoot, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                          QStringLiteral("-printf"), QStringLiteral("%y %Y %s %b %U %T@ %P\\0")},
                                         lOptions);
    if (!lFind.Succeeded())
      return false;
    const QList<QByteArray> lRecords = lFind.Output.split('\0');
    Folders[QByteArray()];
    for (const QByteArray& lRecord : lRecords) {
      if (lRecord.isEmpty())
        continue;
      // Six fields separated by blanks, then the path (which may hold blanks).
      qsizetype lStart = 0;
      QList<QByteArray> lFields;
      for (int i = 0; i < 6; ++i) {
        const qsizetype lBlank = lRecord.indexOf(' ', lStart);
        lFields.append(lRecord.mid(lStart, lBlank - lStart));
        lStart = lBlank + 1;
      }
      const QByteArray lPath = lRecord.mid(lStart);
      const bool lFolder = lFields[0] == "d" || (lFields[0] == "l" && lFields[1] == "d");
      if (lFolder) {
        Folders[lPath];
        for (const QByteArray& lAncestor : Ancestors(lPath))
          Folders[lAncestor].Folders++;
        continue;
      }
      TFoundFile lFound{lPath, lFields[2].toLongLong(), lFields[3].toLongLong() * 512, uid_t(lFields[4].toUInt()),
                        lFields[5].toDouble()};
      for (const QByteArray& lAncestor : Ancestors(lPath)) {
        TFoundTotals& lTotals = Folders[lAncestor];
        lTotals.Files++;
        lTotals.Size += lFound.Size;
        lTotals.Allocated += lFound.Allocated;
      }
      Files.push_back(lFound);
    }
    return true;
  }
};

// The folder nodes of a scanned tree by their path relative to pRoot (as file-name bytes;
// "" is pRoot itself).
inline void CollectFolders(const Ref<IFolderData>& pFolder, const QByteArray& pPath,
                           std::map<QByteArray, Ref<IFolderData>>& pResult)
{
  pResult[pPath] = pFolder;
  auto* lNode = dynamic_cast<TCustomFolderData*>(pFolder.get());
  if (!lNode)
    return;
  Ref<IHierarchicalElementEnumerator> lChildren = lNode->GetEnumerator();
  while (lChildren->MoveNext()) {
    const Ref<IFolderData> lChild = Supports<IFolderData>(lChildren->GetCurrent());
    if (!lChild || lChild->GetHierarchicalObjectType() != htFolder)
      continue;
    const QByteArray lName = EncodeFileName(lChild->GetObjectName());
    CollectFolders(lChild, pPath.isEmpty() ? lName : pPath + '/' + lName, pResult);
  }
}

// ---- a tree made up in memory ----------------------------------------------------------------

struct TFakeGate;

// One folder of a made-up tree: files (name and size), sub-folders, and what goes wrong
// when it is read.
struct TFakeFolder
{
  // OtherErrorAtJobStart: asked what it is like, the enumerator raises (before any walk).
  // LeftOutAfterFiles: the listing ends with names it left out.
  enum TFailure {
    None,
    OSErrorAtStart,
    OSErrorAfterFiles,
    LeftOutAfterFiles,
    OtherErrorAfterFiles,
    OtherErrorAtJobStart
  };

  QString Name;
  QList<QPair<QString, int64_t>> Files;
  QList<std::shared_ptr<TFakeFolder>> Folders;
  TFailure Failure = None;
  uint32_t ErrorCode = 0;
  // Whether its enumerator tells the raw names of its files (which lets a scan keep them).
  bool RawNames = false;
  // Held at the first Next until Gate opens (when set).
  std::shared_ptr<TFakeGate> Gate;
  std::atomic<int> Enumerations{0};

  std::shared_ptr<TFakeFolder> Add(const QString& pName)
  {
    auto lFolder = std::make_shared<TFakeFolder>();
    lFolder->Name = pName;
    Folders.append(lFolder);
    return lFolder;
  }
};

// A gate a made-up folder waits at; Entered tells that a reader arrived.
struct TFakeGate
{
  std::mutex Lock;
  std::condition_variable Changed;
  bool Open = false;
  bool Entered = false;

  void Pass()
  {
    std::unique_lock lGuard(Lock);
    Entered = true;
    Changed.notify_all();
    Changed.wait(lGuard, [this] { return Open; });
  }
  bool WaitEntered()
  {
    std::unique_lock lGuard(Lock);
    return Changed.wait_for(lGuard, std::chrono::seconds(60), [this] { return Entered; });
  }
  void OpenGate()
  {
    std::lock_guard lGuard(Lock);
    Open = true;
    Changed.notify_all();
  }
};

// The cursor over one made-up folder: its sub-folders first, then its files.
class TFakeEnumerator : public TInterfacedObject, public virtual IHierarchicalEnumerator, public virtual IRawEntrySource
{
public:
  TFakeEnumerator(std::shared_ptr<TFakeFolder> pFolder, QString pPath)
      : fFolder(std::move(pFolder))
      , fPath(std::move(pPath))
  {
  }
  bool Next() override
  {
    if (fIndex < 0) {
      fFolder->Enumerations++;
      if (fFolder->Gate)
        fFolder->Gate->Pass();
      if (fFolder->Failure == TFakeFolder::OSErrorAtStart)
        throw EOSError(QStringLiteral("Access is denied: ") + fPath, fFolder->ErrorCode);
    }
    ++fIndex;
    if (fIndex < Count())
      return true;
    if (fFolder->Failure == TFakeFolder::OSErrorAfterFiles)
      throw EOSError(QStringLiteral("Reading failed: ") + fPath, fFolder->ErrorCode);
    if (fFolder->Failure == TFakeFolder::LeftOutAfterFiles)
      throw ELeftOutEntries(QStringLiteral("Left out: ") + fPath + QStringLiteral("../up.txt"), fFolder->ErrorCode);
    if (fFolder->Failure == TFakeFolder::OtherErrorAfterFiles)
      throw std::runtime_error("the listing broke off");
    return false;
  }
  void Reset(THierarchicalEnumeratorFlags) override { fIndex = -1; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override
  {
    if (!IsFolder())
      return nullptr;
    const std::shared_ptr<TFakeFolder>& lChild = fFolder->Folders.at(fIndex);
    return Make<TFakeEnumerator>(lChild, fPath + lChild->Name + QLatin1Char('/'));
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_Name) ? GetObjectName() : QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == EnumeratorCapabilitiesColumn && fFolder->Failure == TFakeFolder::OtherErrorAtJobStart)
      throw std::runtime_error("the target could not be described");
    if (pViewType == Own(vt_Size))
      return GetSize();
    if (pViewType == Own(vt_Allocated))
      return GetAllocated();
    if (pViewType == Own(vt_Files))
      return IsFolder() ? 0 : 1;
    if (pViewType == Own(vt_Folders))
      return 0;
    return NoPlainValue;
  }
  QString GetObjectName() override
  {
    return IsFolder() ? fFolder->Folders.at(fIndex)->Name : fFolder->Files.at(fIndex - fFolder->Folders.size()).first;
  }
  QString GetFullPath() override { return fPath + GetObjectName(); }
  TAttributes GetAttributes() override { return IsFolder() ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(); }
  int64_t GetSize() override { return IsFolder() ? 0 : fFolder->Files.at(fIndex - fFolder->Folders.size()).second; }
  int64_t GetAllocated() override { return GetSize(); }
  bool IsFolder() override { return fIndex < fFolder->Folders.size(); }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

  // ---- IRawEntrySource: names only, where the folder tells them.
  bool GetRawName(std::string_view& pNameBytes) noexcept override
  {
    if (!fFolder->RawNames || IsFolder())
      return false;
    fRawName = EncodeFileName(GetObjectName()).toStdString();
    pNameBytes = fRawName;
    return true;
  }
  bool GetRawOwnerId(uint32_t&) noexcept override { return false; }
  const struct statx* GetRawStatus() noexcept override { return nullptr; }
  qsizetype GetRawFolderPathLength() override { return fPath.size(); }

private:
  int Count() const { return int(fFolder->Folders.size() + fFolder->Files.size()); }

  std::shared_ptr<TFakeFolder> fFolder;
  QString fPath;
  int fIndex = -1;
  std::string fRawName;
};

// Starts a scan of a made-up tree; the caller waits with pEnd.
inline Ref<TScanEngine> StartFakeScan(TEngineTestRoot* pRoot, const Ref<TFolderData>& pFolder,
                                      const std::shared_ptr<TFakeFolder>& pTree, int pThreads, TScanEnd& pEnd,
                                      const TScanEngineTuning& pTuning = {})
{
  pRoot->State = RootStateValid | RootStateScanning | RootStateScanRunning;
  const Ref<IHierarchicalEnumerator> lEnumerator = Make<TFakeEnumerator>(pTree, QStringLiteral("/fake/"));
  const Ref<TScanEngine> lEngine = Make<TScanEngine>(pThreads, lEnumerator, tpNormal, pEnd.Handler(), pTuning);
  lEngine->QueueJob(pFolder, lEnumerator, Ref<IScanConfiguration>(pRoot), false);
  return lEngine;
}

// The child folder node named pName of pFolder, or nil.
inline Ref<IFolderData> ChildNamed(const Ref<IFolderData>& pFolder, const QString& pName)
{
  auto* lNode = dynamic_cast<TCustomFolderData*>(pFolder.get());
  if (!lNode)
    return nullptr;
  Ref<IHierarchicalElementEnumerator> lChildren = lNode->GetEnumerator();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == pName)
      return Supports<IFolderData>(lChildren->GetCurrent());
  return nullptr;
}
