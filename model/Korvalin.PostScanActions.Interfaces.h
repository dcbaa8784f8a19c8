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

// One configured post-scan action. Any thread may ask.
class IPostScanAction : public virtual IInterface
{
public:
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
};
