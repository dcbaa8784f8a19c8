// The scan roots' services of the container: the list of roots of the main window (the
// single IScanRoots), the aggregate root (unnamed IVirtualRoot, and IHierarchicalRoot +
// "virtual"). Called once by the composition root before the container is built.
#pragma once

void RegisterScanRoots();
