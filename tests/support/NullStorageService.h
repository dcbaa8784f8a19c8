// A storage service that answers every operation with nothing done: the base of test
// services that only stand for "a service was handed out".
#pragma once

#include "model/Qiv.RemoteStorage.Interfaces.h"

class TNullStorageService : public TInterfacedObject, public virtual IRemoteStorageService
{
public:
  void Delete(const Ref<IHierarchicalBase>&, bool) override {}
  void Upload(const QString&, const Ref<IHierarchicalBase>&, bool) override {}
  void Download(const Ref<IHierarchicalBase>&, const QString&) override {}
  void CopyFile(const QString&, const QString&) override {}
  void CreateFolder(const QString&, const QString&, const QString&) override {}
  void Authenticate(bool) override {}
  TAuthenticationState GetAuthenticationState() override { return TAuthenticationState::Authenticated; }
  void ResetAuthentication() override {}
};
