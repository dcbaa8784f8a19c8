/*
 * Maps the scan root interfaces to classes in the global container; IHierarchicalRoot is
 * registered three times, so the name alone, colon included for the two prefixes, decides which
 * class a caller gets.
 */
#include "scanning/Qiv.Roots.Registration.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Virtual.h"

void RegisterScanRoots()
{
  TQivGlobalContainer::RegisterType<IScanRoots, TDSMCustomRoots>().AsSingleton();
  TQivGlobalContainer::RegisterType<IVirtualRoot, TVirtualRoot>();
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TVirtualRoot>(QStringLiteral("virtual"));
}

void RegisterRootClasses()
{
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TFileSystemRoot>(QStringLiteral("file:"));
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TCustomUnixRoot>(QStringLiteral("sqlite:"));
}
