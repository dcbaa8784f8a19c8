// The least contract of the post-scan actions that the size tree needs: the handler that
// runs the configured actions after a scan (exports, mails, ...) and, per action, the
// output medium and the folder depth its output needs. The data model unloader reads
// them to decide how much of the tree an unattended run must keep. The handler sits in
// the front end above the size tree and is registered in the service container as
// IParentAction; header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>

// The statistics a scan collects for its post-scan actions (a set of these bits).
enum TPostScanInformationItem : uint8_t {
  psiCloseApplication = 0x1,
  psiUsersStatistic = 0x2,
  psiExtensionsStatistic = 0x4,
  psiFileAgeStatistics = 0x8,
  psiTopFilesStatistics = 0x10,
};
using TPostScanInformation = uint8_t;
inline constexpr TPostScanInformation psiAllStatistics =
    psiUsersStatistic | psiExtensionsStatistic | psiFileAgeStatistics | psiTopFilesStatistics;

// One configured post-scan action. Any thread may ask.
class IPostScanAction : public virtual IInterface
{
public:
  // The statistics the action's output needs (an action that answers nothing needs none).
  virtual TPostScanInformation GetInformation() { return 0; }
  // The medium of the action's output; cmScreen for an action without an export.
  virtual TMediaType GetMediaType() = 0;
  // The folder depth (and kinds of items) the action's output needs.
  virtual TRecursionLevel GetRecursionlevel() = 0;
};

using TPostScanActions = QList<Ref<IPostScanAction>>;

// The post-scan action handler. Any thread may ask.
class IParentAction : public virtual IInterface
{
public:
  // The configured post-scan actions, in the order they run.
  virtual TPostScanActions PostScanActions() = 0;
  // Runs the configured actions on pRoot's finished scan (pRoots: the root's list, may be
  // nil). A handler that runs nothing keeps this answer.
  virtual void PerformPostProcessActions(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots)
  {
    (void)pRoot;
    (void)pRoots;
  }
  // Balances what the actions took before a scan whose end does not run them (a scan
  // grouped under another root passes its end on instead): each action lets go of the
  // shared resources it holds for its output.
  virtual void ResolveRequirements() {}
};
