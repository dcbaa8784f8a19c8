/*
 * Decides from an item's error code, error text and counts whether a scan read it in full, and
 * supplies the texts shown for what was left unread. ItemsLeftUnread filters an error list through
 * LeavesTheScanIncomplete; the other tests stand alone, and nothing here keeps state.
 */
#include "model/Korvalin.ScanErrors.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "platform/Platform.Errors.h"

bool LeavesTheScanIncomplete(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem)
    return false;
  const int64_t lCode = pItem->GetPlainValue(Own(vt_ErrorCode));
  // Tested before the type, so a damaged source counts even when it is not a folder.
  if (lCode == ERROR_FILE_CORRUPT)
    return true;
  // An error text alone is enough: a folder with code 0 and a text counts, an item of another type
  // does not.
  return pItem->GetHierarchicalObjectType() == htFolder &&
         (lCode > 0 || !pItem->GetFormattedString(Own(vt_Error)).isEmpty());
}

QList<Ref<IHierarchicalObject>> ItemsLeftUnread(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pErrors)
{
  QList<Ref<IHierarchicalObject>> lItems;
  if (!pErrors)
    return lItems;
  for (const Ref<IEnumerator<Ref<IHierarchicalObject>>> lErrors = pErrors->GetEnumerator(); lErrors->MoveNext();)
    if (const Ref<IHierarchicalObject> lItem = lErrors->GetCurrent(); LeavesTheScanIncomplete(lItem))
      lItems.append(lItem);
  return lItems;
}

QString NotScannedCellText()
{
  return ResStr("Not scanned");
}

QString NotScannedText(bool pPartly)
{
  return pPartly ? ResStr("Not scanned in full: the scan was stopped while this folder was read.")
                 : ResStr("Not scanned: the scan was stopped before this folder was read.");
}

bool IsNotScannedFolder(IHierarchicalObject& pItem)
{
  // The counts first: they are fields, the error code a look-up.
  return pItem.GetHierarchicalObjectType() == htFolder && pItem.GetPlainValue(Own(vt_Files)) == 0 &&
         pItem.GetPlainValue(Own(vt_Folders)) == 0 && pItem.GetPlainValue(Own(vt_ErrorCode)) == ERROR_CANCELLED;
}

bool IsStoppedScan(TRootStates pState) noexcept
{
  // The stopped bit alone does not decide: together with rsScanning the answer is false.
  return (pState & rsTerminated) != 0 && (pState & (rsInitializing | rsScanning | rsDisposed)) == 0;
}

QString StoppedScanText()
{
  return ResStr("Scan stopped");
}
