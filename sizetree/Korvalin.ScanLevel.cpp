#include "sizetree/Korvalin.ScanLevel.h"

#include "core/files/Qiv.PathUtils.h"
#include "model/Qiv.ModelSettings.h"
#include "sizetree/Korvalin.Custom.Folder.h"

void TScanLevel::ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                             const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                             bool pTopCheckForDuplicates)
{
  if (!pFolderData || !pFileSizeData || !pFindData)
    return;
  if (auto* lFolder = dynamic_cast<TCustomFolderData*>(pFolderData.get()))
    lFolder->AddFileSizes(pFileSizeData, pFindData);
  else
    pFolderData->AddSizes(pFileSizeData, {});
  if (Ref<ICustomAssocSizeArray> lUsers = pFolderData->GetUserSizeArray()) {
    const QString lOwner = pFindData->GetFormattedString(Own(vt_Owner));
    if (!lOwner.isEmpty())
      lUsers->AddSizes(lOwner, pFileSizeData);
  }
  if (Ref<ICustomAssocSizeArray> lExtensions = pFolderData->GetExtensionSizeArray())
    lExtensions->AddSizes(TPath::ExtractFileExtension(pFindData->GetObjectName(), TPath::cMaxExtensionLength),
                          pFileSizeData);
  if (pFindData->GetFullPath().size() >= TModelSettings::Current()->LongPathLength)
    pFolderData->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
  pFolderData->UpdateLastAccessDate(pFindData->GetLastAccessDate());
  pFolderData->UpdateLastChangeDate(pFindData->GetLastChangeDate());
  if (pTopSizeList)
    pTopSizeList->AddItem(pFindData, pTopCheckForDuplicates);
}
