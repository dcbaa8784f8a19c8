// TQivFileOperation: one file operation on shell items (copy, move, delete, rename, new file
// or folder, property changes, zip and unzip), created, filled, executed and freed by its
// caller; the static shortcuts do all four steps and raise every failure.
//
// Copies, moves, deletions and zips run through the program's file-operation engine
// (TFileOperation::Execute, over TQivShellClipboard::Execute): nothing is replaced unless a
// collision rule says so, a link at a target is never followed, a delete with soAllowUndo
// goes into the desktop's trash. A synchronous run waits for the engine's end (on the main
// thread it runs the main thread's queue meanwhile, so the engine's questions are
// answered); with soAsync the request is queued and the object may go at once (nothing of
// the outcome reaches it). A target that was kept because it existed fails the run with
// ERROR_FILE_EXISTS (there is no one to ask), once the other items went. Renames, new items,
// property changes and unzipping (into a private folder first, then moved in only where the
// name is free) act on the items themselves, never replacing anything.
//
// What the last synchronous copy, move or delete did can be undone (Undo): a delete comes
// back out of the trash, a copy's new items go into the trash, moved items go back to where
// they were. Only what the run itself made is touched.
//
// Failures are ENavloraError: a Win32 code (3: no source or an invalid destination, 1223:
// cancelled) or a failed HRESULT. Main thread or any worker; one thread per object.
#pragma once

#include "core/persistence/Qiv.Classes.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TQivOperationType : uint8_t {
  otCopy,
  otDelete,
  otMove,
  otRename,
  otNewFile,
  otNewFolder,
  otSetProperties,
  otZip,
  otUnzip
};
QIV_ENUM_NAMES(TQivOperationType, "otCopy", "otDelete", "otMove", "otRename", "otNewFile", "otNewFolder",
               "otSetProperties", "otZip", "otUnzip");

// Property values to set, in their order.
using TShellPropertyTable = QList<QPair<TShellColumnId, TShellPropertyValue>>;

class TQivFileOperation : public TComponent
{
public:
  // The default options: soAllowUndo and soNoConfirmMkDir.
  static TOperationOptions DefaultOptions() { return TOperationOptions{soAllowUndo, soNoConfirmMkDir}; }
  // The HRESULT of a Win32 code (0 stays 0; a failed HRESULT stays as it is).
  static uint32_t HResultOf(uint32_t pCode);
  static constexpr uint32_t cCancelledResult = 0x800704C7;
  static constexpr uint32_t cInvalidArgumentResult = 0x80070057;

  TQivFileOperation();

  TQivOperationType Operation() const { return fOperation; }
  void SetOperation(TQivOperationType pValue) { fOperation = pValue; }
  TOperationOptions Options() const { return fOptions; }
  void SetOptions(TOperationOptions pValue) { fOptions = pValue; }
  // The destination folder, archive, or new name (rename, new file and folder).
  QString Destination() const { return fDestination; }
  void SetDestination(const QString& pValue) { fDestination = pValue; }
  // The destination as an item; made from Destination at run time when empty.
  Ref<IItemIdList> DestinationIdList() const { return fDestinationIdList; }
  void SetDestinationIdList(const Ref<IItemIdList>& pValue) { fDestinationIdList = pValue; }
  bool RaiseExceptions() const { return fRaiseExceptions; }
  void SetRaiseExceptions(bool pValue) { fRaiseExceptions = pValue; }
  // The object's own collection; writing clears it and adds every item of pValue.
  Ref<IItemIdListCollection> SourceFiles() const { return fSourceFiles; }
  void SetSourceFiles(const Ref<IItemIdListCollection>& pValue);
  TShellPropertyTable Properties() const { return fProperties; }
  void SetProperties(const TShellPropertyTable& pValue) { fProperties = pValue; }
  // 0 after construction; the HRESULT of the last failed synchronous run (kept until
  // another failure replaces it).
  uint32_t LastErrorCode() const { return fLastErrorCode; }
  bool OperationAborted() const { return fOperationAborted; }
  QString Version() const;

  // Runs the operation; true when LastErrorCode is no failure afterwards. Consumes the
  // property table and DestinationIdList; a new file or folder leaves only the name in
  // Destination.
  bool Execute();

  // Whether the last synchronous copy, move or delete left something to undo.
  bool CanUndo() const { return !fUndo.isEmpty(); }
  // Undoes it (see above); true when everything went back. Raises like Execute when
  // RaiseExceptions is set. Nothing to undo afterwards.
  bool Undo();

  // --- Shortcuts: a new object, RaiseExceptions on, Execute, freed.
  static void Copy(const QString& pSource, const QString& pFolder, TOperationOptions pOptions = DefaultOptions());
  static void Copy(const Ref<IItemIdList>& pSource, const Ref<IItemIdList>& pFolder,
                   TOperationOptions pOptions = DefaultOptions());
  static void Copy(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pFolder,
                   TOperationOptions pOptions = DefaultOptions());
  static void Move(const QString& pSource, const QString& pFolder, TOperationOptions pOptions = DefaultOptions());
  static void Move(const Ref<IItemIdList>& pSource, const Ref<IItemIdList>& pFolder,
                   TOperationOptions pOptions = DefaultOptions());
  static void Move(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pFolder,
                   TOperationOptions pOptions = DefaultOptions());
  static void Delete(const QString& pSource, TOperationOptions pOptions = DefaultOptions());
  static void Delete(const Ref<IItemIdList>& pSource, TOperationOptions pOptions = DefaultOptions());
  static void Delete(const Ref<IItemIdListCollection>& pSources, TOperationOptions pOptions = DefaultOptions());
  static void Rename(const QString& pSource, const QString& pNewName, TOperationOptions pOptions = DefaultOptions());
  static void Rename(const Ref<IItemIdList>& pSource, const QString& pNewName,
                     TOperationOptions pOptions = DefaultOptions());
  // Adds soRenameCollision: several items get one name with the collision numbering.
  static void Rename(const Ref<IItemIdListCollection>& pSources, const QString& pNewName,
                     TOperationOptions pOptions = DefaultOptions());
  static void NewFile(const QString& pPath, TOperationOptions pOptions = DefaultOptions());
  static void NewFile(const Ref<IItemIdList>& pFolder, const QString& pNewName,
                      TOperationOptions pOptions = DefaultOptions());
  static void NewFolder(const QString& pPath, TOperationOptions pOptions = DefaultOptions());
  static void NewFolder(const Ref<IItemIdList>& pFolder, const QString& pNewName,
                        TOperationOptions pOptions = DefaultOptions());
  static void SetProperty(const Ref<IItemIdListCollection>& pSources, const TShellColumnId& pProperty,
                          const TShellPropertyValue& pValue, TOperationOptions pOptions = DefaultOptions());
  static void Zip(const QString& pSource, const QString& pArchive);
  static void Zip(const Ref<IItemIdListCollection>& pSources, const Ref<IItemIdList>& pArchive);
  static void Unzip(const QString& pArchive, const QString& pFolder, TOperationOptions pOptions = DefaultOptions());

private:
  // What undoing the last run does.
  enum class TUndoKind : uint8_t { None, FromTrash, CopiesToTrash, MoveBack };
  struct TUndoEntry
  {
    QString Original; // where the item was before the run
    QString Made;     // what the run made (a copy or the moved item); empty for a delete
  };

  static void RunShortcut(TQivOperationType pOperation, const Ref<IItemIdListCollection>& pSources,
                          const QString& pDestination, const Ref<IItemIdList>& pDestinationIdList,
                          TOperationOptions pOptions);
  void RunTask(const QList<Ref<IItemIdList>>& pSources, const Ref<IItemIdList>& pDestination,
               const QString& pDestinationName, const TShellPropertyTable& pProperties);
  void RunThroughEngine(const QStringList& pPaths, const Ref<IItemIdList>& pDestination, bool pAsync);
  void RunRename(const QList<Ref<IItemIdList>>& pSources, const QString& pName);
  void RecordUndo(const QStringList& pPaths, const QString& pDestinationFolder, const QList<bool>& pTakenBefore);
  void HandleFailure(uint32_t pCode, bool pCancelled);

  Ref<IItemIdListCollection> fSourceFiles;
  TQivOperationType fOperation = otCopy;
  TOperationOptions fOptions = DefaultOptions();
  bool fOperationAborted = false;
  QString fDestination;
  Ref<IItemIdList> fDestinationIdList;
  TShellPropertyTable fProperties;
  uint32_t fLastErrorCode = 0;
  bool fRaiseExceptions = false;
  TUndoKind fUndoKind = TUndoKind::None;
  QList<TUndoEntry> fUndo;
};
