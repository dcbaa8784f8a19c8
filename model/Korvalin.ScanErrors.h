// Which items of a scan's error list (IScanErrorProvider) left the scan incomplete: what
// a run without a window names on standard error and the scan history records.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>

// A source found damaged (ERROR_FILE_CORRUPT: a volume's file table, a snapshot) and every
// folder with an error (access denied, a lost or silent connection, entries of its listing
// left out): the scan did not read that part of the tree in full.
bool LeavesTheScanIncomplete(const Ref<IHierarchicalObject>& pItem);

// The items of pErrors that left the scan incomplete, in their order; empty for nil.
QList<Ref<IHierarchicalObject>> ItemsLeftUnread(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pErrors);

// The error a stopped scan leaves on a folder it did not read (code ERROR_CANCELLED):
// pPartly, the walk of the folder ended before the end of its listing; otherwise the
// folder was never listed.
QString NotScannedText(bool pPartly);

// Whether pItem is a folder that a stopped scan never listed: nothing of it was counted,
// and its figures say NotScannedCellText instead of zeros.
bool IsNotScannedFolder(IHierarchicalObject& pItem);

// What the size and count cells of such a folder show: "Not scanned".
QString NotScannedCellText();

// Whether a root of state pState holds a scan that was stopped before its end: its tree is
// incomplete (not while a scan runs again, nor for a closed root).
bool IsStoppedScan(TRootStates pState) noexcept;

// What the title of a stopped scan's tree says of it: "Scan stopped".
QString StoppedScanText();
