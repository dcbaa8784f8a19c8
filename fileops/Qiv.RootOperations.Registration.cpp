/*
 * Binds each protocol prefix to the class that carries out its commands, so the prefix a caller
 * resolves IRootOperations with decides between file system and meta handling.
 */
#include "fileops/Qiv.RootOperations.Registration.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"

void RegisterRootOperations()
{
  for (const char* lPrefix : {"file:", "vdisk:", "webdav:"})
    TQivGlobalContainer::RegisterType<IRootOperations, TFileSystemRootOperations>(QString::fromLatin1(lPrefix));
  TQivGlobalContainer::RegisterType<IRootOperations, TMetaRootOperations>(QStringLiteral("virtual"));
}
