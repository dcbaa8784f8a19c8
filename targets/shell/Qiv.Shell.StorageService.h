// The storage service of the "shell:" target ("IRemoteStorageService" + "shell"). It needs
// no sign-in (every call finds it signed in, nobody is asked). It deletes items of the
// Trash, and only for good: the item in the trash's "files" folder and its information in
// "info" are removed (a folder with everything below it; links are removed, never
// followed; the walk down to an item below a trashed folder never passes a link). Every
// other operation, and a delete of anything but an item of the Trash, raises EOSError 50.
#pragma once

#include "targets/remote/Qiv.RemoteStorage.Service.h"

class TShellRemoteStorageService : public TBaseRemoteStorageService
{
public:
  using TBaseRemoteStorageService::TBaseRemoteStorageService;

  // Always for good, whatever pPermanently says: what is in the Trash has nowhere else to
  // go. EOSError with the code of the failure (2 for an item that is gone).
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

  // Deletes the item the address pAddress names ("shell:Trash/NAME[/...]") for good.
  static void DeleteTrashItem(const QString& pAddress);

protected:
  void PerformAuthAttempt(const TURL& pURL) override;
  bool PerformAnonymousAttempt(const TURL& pURL) override;
};

// Registers TShellRemoteStorageService as "IRemoteStorageService" + "shell".
void RegisterShellStorageService();
