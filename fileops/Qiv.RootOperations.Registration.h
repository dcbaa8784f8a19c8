// Registers the root operations of this library in the global container, under
// "IRootOperations" followed by the protocol prefix: TFileSystemRootOperations for
// "file:", "vdisk:" and "webdav:", TMetaRootOperations for "virtual". Called once by the
// composition root before the container is built.
#pragma once

void RegisterRootOperations();
