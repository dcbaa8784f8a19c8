// The ZIP output of a zip operation: one container (TFileOperationsZip) holds the archive
// for the whole operation. It is made before the operation's work items start, every zip
// work item adds its files to it concurrently, and a TWriteZipFileWorkItem writes it out
// at the end. An archive that is already at the destination is added to.
//
// - Entry names are relative and "/"-delimited: never a leading "/", never a "." or ".."
//   part (ZipEntryName). With PreserveDirLevel n an entry keeps the parts of the source
//   path after its first n (PathInZip; -1: the file name alone).
// - Each source that reaches AddFile or AddStream (and each skipped one) is reported once
//   through the settings (the log and the lists of handled and failed items): a source that cannot be added at
//   once, the others when the archive has been written or could not be. Empty folder
//   entries are no sources of their own and are not reported.
// - The archive is written to a temporary file beside the target and renamed over it when
//   complete (TZipArchiveUpdate): a failed write leaves a former archive as it was and
//   reports every source failed; a link at the target is never followed (refused).
// - Sources are deleted only after the archive is complete on disk, and only without
//   KeepAfterZip; a source that cannot be deleted is reported failed with the reason.
//
// Any thread; every change happens under the container's lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The ZIP container of one operation.
class IQivZIP : public virtual IInterface
{
public:
  // Adds the content of pStream (read whole; nil for a folder item, which becomes an
  // empty folder entry) under pPathInZip. False when it was not added (reported).
  virtual bool AddStream(QIODevice* pStream, const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
                         const QString& pPathInZip) = 0;
  // Adds the local file of pItem (its full path) under pPathInZip; a folder item becomes
  // an empty folder entry. False when it was not added (reported).
  virtual bool AddFile(const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
                       const QString& pPathInZip) = 0;
  // False when pItem must not be added: the collision rule keeps an entry of the former
  // archive (the skip is reported). Otherwise that entry is renamed, or replaced by the
  // add of pItem once its file was found fit (it stays when the add fails).
  virtual bool CanAdd(const Ref<IHierarchicalObject>& pItem, const QString& pPathInZip) = 0;
  // The archive's path.
  virtual QString GetFileName() = 0;
  // The operation's options with the Destination naming the archive.
  virtual TFileOperationOptions GetFileOperationOptions() = 0;
  // Writes the archive, reports the sources and deletes them unless KeepAfterZip. Once;
  // later calls do nothing.
  virtual void WriteZipFile() = 0;
};

class TFileOperationsZip : public TInterfacedObject, public virtual IQivZIP
{
public:
  // Prepares the archive at the options' Destination (".zip" added when it has another
  // extension or none; its folder made when missing). An archive that cannot be opened or
  // made raises nothing: every source added later is reported failed with that error.
  // The sources of pSettings are not used; each result goes to its log and lists.
  explicit TFileOperationsZip(const TOperationWorkItemSettings& pSettings);
  ~TFileOperationsZip() override;

  bool AddStream(QIODevice* pStream, const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
                 const QString& pPathInZip) override;
  bool AddFile(const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
               const QString& pPathInZip) override;
  bool CanAdd(const Ref<IHierarchicalObject>& pItem, const QString& pPathInZip) override;
  QString GetFileName() override;
  TFileOperationOptions GetFileOperationOptions() override;
  void WriteZipFile() override;
  // The undo script (may be nil) that gets, before each source is deleted, the line that
  // takes it out of the archive again. Set before the sources are added.
  void SetUndoScript(Ref<IUndoStreamWriter> pUndoScript);

  // pPathInZip as an entry name: "/"-delimited parts without empty and "." parts, a ".."
  // part taking back the part before it (never more); empty when nothing is left.
  static QString ZipEntryName(const QString& pPathInZip);
  // The part of pSourcePath kept in the archive: the parts after the first
  // pPreserveDirLevel ones (the file name at least); pPreserveDirLevel < 0: the file name.
  static QString PathInZip(const QString& pSourcePath, int pPreserveDirLevel);

private:
  struct TNewItem
  {
    QString Name;
    Ref<IHierarchicalObject> Item;
    Ref<IHierarchicalRoot> Root;
    bool IsFolder = false;
    TZipItemIdentity Archived; // the file or link that became the entry
  };

  // Adds one entry under the lock (pReplace: in place of the former archive's entry of
  // that name); raises EOSError.
  using TAddStep = std::function<TZipItemIdentity(TZipArchiveUpdate& pArchive, const QString& pName, bool pReplace)>;
  bool AddEntry(const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot, const QString& pPathInZip,
                bool pIsFolder, const TAddStep& pStep);
  void Report(const Ref<IHierarchicalObject>& pItem, bool pSucceeded, const QString& pDetail, uint32_t pErrorCode = 0);
  void LogEntry(const QString& pOperation, const QString& pSource, const QString& pDestination,
                const QString& pInformation);
  // Deletes the zipped source files for good (TDeleteOperations); each reported.
  void DeleteZippedSources(const std::vector<TNewItem>& pItems);

  TOperationWorkItemSettings fSettings;
  Ref<IUndoStreamWriter> fUndoScript;
  TSlimReaderWriterLock fLock; // guards the fields below
  std::unique_ptr<TZipArchiveUpdate> fArchive;
  QString fOpenError; // why the archive could not be opened or made
  bool fAppendToFile = false;
  bool fWritten = false;
  std::vector<TNewItem> fNewItems;       // in the order added
  QHash<QString, qsizetype> fNewIndexes; // entry name to its index in fNewItems
  QSet<QString> fReplaced;               // entries of the former archive the next add replaces
};

// Writes the container's archive on a worker, then lets the container go.
class TWriteZipFileWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  explicit TWriteZipFileWorkItem(Ref<IQivZIP> pContainer)
      : fContainer(std::move(pContainer))
  {
  }
  void DoWork() override;

private:
  Ref<IQivZIP> fContainer;
};
