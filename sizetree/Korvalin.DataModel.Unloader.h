// Unattended scans that only feed exports do not need the whole tree in memory. The data
// model unloader decides, once per process, whether file children may be dropped from the
// tree after their folders are scanned and down to which folder depth the tree must stay
// complete, and it drops the children of a folder on request.
//
// The policy is computed by the first query and kept for the process: later changes of the
// settings or of the post-scan actions do not affect it. Computing it twice at the start
// is harmless (all threads compute the same values); the first complete policy is
// published with a compare-and-swap and the others are dropped. Any thread may ask.
#pragma once

#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

struct TDataModelUnloadPolicy
{
  // Unloading is allowed at all.
  bool CanUnload = false;
  // Some post-scan export restricts the depth it needs.
  bool HasUnloadLevel = false;
  // The deepest level any such export needs (the maximum of their levels).
  TRecursionLevel UnloadRecursionLevel;

  // The policy of a run with pSettings (UnloadFiles, NOGUI, CloseAfterExport), the
  // unattended flag pUnattended and the post-scan action handler pHandler (nil: none is
  // registered, and nothing may be unloaded).
  static TDataModelUnloadPolicy Compute(const TModelSettings& pSettings, bool pUnattended,
                                        const Ref<IParentAction>& pHandler);
  // The policy of this process: computed on first use from the current settings, the run
  // mode and the IParentAction of the service container.
  static const TDataModelUnloadPolicy& Current();
  // Forgets the policy, so that the next query computes it again (halt, and tests; no
  // reader may hold the policy then).
  static void Reset();
};

// The unit's queries of the policy of this process.
bool CanUnload();
bool HasUnloadLevel();
TRecursionLevel GetUnloadRecursionLevel();

class TDataModelUnloader : public TInterfacedObject, public virtual IDataModelUnloader
{
public:
  // When the policy allows unloading and pFolder is an IFolderData, every child of the
  // folder, in list order, is told to unload (with pUpdateParent their sizes also leave the
  // ancestors). Anything else does nothing.
  void Unload(const Ref<IInterface>& pFolder, bool pUpdateParent) override;
  // With the UnloadFiles setting (in any run: what it drops is made again on demand), the
  // file nodes an on-demand fill made for pFolder or its "[Files]" node go; the folder
  // keeps its totals. Anything else does nothing.
  void ReleaseFiles(const Ref<IInterface>& pFolder) override;
};

// Registers TDataModelUnloader as the IDataModelUnloader of the service container.
void RegisterDataModelUnloader();
