// The scan roots' services of the container: the list of roots of the main window (the
// single IScanRoots), the aggregate root (unnamed IVirtualRoot, and IHierarchicalRoot +
// "virtual"). Called once by the composition root before the container is built.
#pragma once

void RegisterScanRoots();
// The root classes of the targets this folder scans, by the protocol prefix of their
// enumerator: "file:" local folders and mounted shares (TFileSystemRoot), "sqlite:" snapshot
// files (TCustomUnixRoot: exact "/"-delimited paths). The composition root calls it; tests
// register stand-ins of their own instead.
void RegisterRootClasses();
