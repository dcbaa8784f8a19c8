/*
 * Keeps one heap-allocated policy behind an atomic pointer and answers the three free queries from
 * it through Current(). Unload asks that cached policy before it passes the request on to a
 * folder's children, while ReleaseFiles looks only at the current UnloadFiles setting.
 */
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "sizetree/Korvalin.Custom.Folder.h"

#include <atomic>

namespace {

// Null until the first query; owns the published policy, which only Reset deletes.
std::atomic<const TDataModelUnloadPolicy*> gPolicy{nullptr};

} // namespace

TDataModelUnloadPolicy TDataModelUnloadPolicy::Compute(const TModelSettings& pSettings, bool pUnattended,
                                                       const Ref<IParentAction>& pHandler)
{
  TDataModelUnloadPolicy lPolicy;
  // UnloadFiles alone is not enough: the run must have NOGUI set, or be unattended with
  // CloseAfterExport.
  if (!pSettings.UnloadFiles || !(pSettings.NOGUI || (pUnattended && pSettings.CloseAfterExport)))
    return lPolicy;
  if (!pHandler)
    return lPolicy;
  const TPostScanActions lActions = pHandler->PostScanActions();

  // Every export must go to one medium: the tree is then needed in one shape only.
  lPolicy.CanUnload = true;
  // lMedium means nothing until this is set, as its initial cmScreen is only a placeholder. Screen
  // actions are skipped, so media screen, A, A keep CanUnload true, while A, B turn it false. With
  // no action besides screen ones it stays true and no level is set.
  bool lHaveMedium = false;
  TMediaType lMedium = cmScreen;
  for (const Ref<IPostScanAction>& lAction : lActions) {
    const TMediaType lActionMedium = lAction->GetMediaType();
    if (lActionMedium == cmScreen)
      continue;
    if (!lHaveMedium) {
      lHaveMedium = true;
      lMedium = lActionMedium;
    } else if (lActionMedium != lMedium) {
      lPolicy.CanUnload = false;
      break;
    }
  }

  // Runs even after differing media were found, so the level can be filled in while CanUnload is
  // false.
  for (const Ref<IPostScanAction>& lAction : lActions) {
    if (lAction->GetMediaType() == cmScreen)
      continue;
    lPolicy.HasUnloadLevel = true;
    lPolicy.UnloadRecursionLevel = lPolicy.UnloadRecursionLevel.Maximize(lAction->GetRecursionlevel());
  }
  return lPolicy;
}

const TDataModelUnloadPolicy& TDataModelUnloadPolicy::Current()
{
  if (const TDataModelUnloadPolicy* lPolicy = gPolicy.load(std::memory_order_acquire))
    return *lPolicy;
  Ref<IParentAction> lHandler;
  TQivGlobalContainer::TryResolve(lHandler);
  auto* lComputed = new TDataModelUnloadPolicy(Compute(*TModelSettings::Current(), TRunMode::Unattended(), lHandler));
  const TDataModelUnloadPolicy* lExpected = nullptr;
  // The strong form matters: a weak exchange may fail spuriously and leave lExpected null. A real
  // failure stores the winner's pointer there, which is returned below.
  if (gPolicy.compare_exchange_strong(lExpected, lComputed, std::memory_order_acq_rel, std::memory_order_acquire))
    return *lComputed;
  delete lComputed; // another thread published first
  return *lExpected;
}

void TDataModelUnloadPolicy::Reset()
{
  // The exchange hands the pointer to one caller, so a policy is deleted once; with none computed,
  // deleting null does nothing.
  delete gPolicy.exchange(nullptr, std::memory_order_acq_rel);
}

bool CanUnload()
{
  return TDataModelUnloadPolicy::Current().CanUnload;
}

bool HasUnloadLevel()
{
  return TDataModelUnloadPolicy::Current().HasUnloadLevel;
}

TRecursionLevel GetUnloadRecursionLevel()
{
  return TDataModelUnloadPolicy::Current().UnloadRecursionLevel;
}

void TDataModelUnloader::Unload(const Ref<IInterface>& pFolder, bool pUpdateParent)
{
  if (!CanUnload())
    return;
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pFolder);
  if (!lFolder)
    return;
  if (!lFolder->GetSubFolders())
    return; // no child yet
  // The children in list order, as a snapshot the folder takes under its lock: they leave
  // the list while they unload.
  const Ref<IEnumerable<Ref<IHierarchicalElement>>> lChildren =
      Supports<IEnumerable<Ref<IHierarchicalElement>>>(lFolder);
  if (!lChildren)
    return;
  const Ref<IEnumerator<Ref<IHierarchicalElement>>> lEnumerator = lChildren->GetEnumerator();
  // A child that does not support IFolderData is passed over.
  while (lEnumerator->MoveNext())
    if (const Ref<IFolderData> lChild = Supports<IFolderData>(lEnumerator->GetCurrent()))
      lChild->Unload(pUpdateParent);
}

void TDataModelUnloader::ReleaseFiles(const Ref<IInterface>& pFolder)
{
  if (!TModelSettings::Current()->UnloadFiles)
    return;
  if (TCustomFolderData* lFolder = DynamicCast<TCustomFolderData>(pFolder.get()))
    lFolder->ReleaseFilledFiles();
}

void RegisterDataModelUnloader()
{
  TQivGlobalContainer::RegisterType<IDataModelUnloader, TDataModelUnloader>();
}
