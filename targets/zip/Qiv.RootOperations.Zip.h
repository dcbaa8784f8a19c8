// The root operations of the ZIP target ("IRootOperations" + "zip:"): opening, copying out,
// deleting, renaming and making folders inside an archive, all through the root's
// TZipStorageService (the service of the root's enumerator). Each change is written to the
// archive at once (TQivZipFile writes beside it and renames over it), then the size tree is
// told.
//
// Opening an entry extracts it into a new temporary folder and hands it to the desktop's
// handler, the dialog host's IQivWebPageHost (a run without a window has none and opens
// nothing); an ".exe" entry first asks through the task dialog whether to extract the whole
// archive, run it anyway or cancel (the default, which a run without a window answers).
// Pasting into a folder of the archive uploads the clipboard's files; paste and delete are
// those of TBaseRemoteStorageRootOperations.
//
// The file-operation engine plans copies from this target on one thread (ISingleThreaded).
#pragma once

#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/zip/Qiv.ZipStorageService.h"

class TZipOperations : public TBaseRemoteStorageRootOperations, public virtual ISingleThreaded
{
public:
  // The ids the ".exe" question answers besides Cancel.
  static constexpr int cExtractFilesAnswer = 100;
  static constexpr int cRunAnywayAnswer = 101;

  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // The root's service; EInvalidOperation when it offers none for ZIP archives.
  Ref<IZipStorageService> GetZipStorageService();

  // Open, copy, delete (always final), rename and new folder; paste into a folder when the
  // clipboard holds files; anything else false.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // The inherited checks, then: the archive itself, or an entry its list of names holds.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // The content of a file entry; nil for anything else.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

protected:
  QString ProtocolPrefix() const override;

private:
  void OpenEntry(const Ref<IZipStorageService>& pService, const Ref<IHierarchicalObject>& pObject);
  // The entry's path inside the archive, with "/" for a folder; empty for the archive.
  static QString EntryPath(const Ref<IZipStorageService>& pService, const Ref<IHierarchicalObject>& pObject);
};

// Registers TZipOperations as "IRootOperations" + "zip:".
void RegisterZipOperations();
