// What the readers of scan files need of the layers above them: the setting that groups
// the scans of a window under the aggregate root (the settings register it). Header only.
#pragma once

#include "core/base/Qiv.Core.h"

// The scan-grouping setting. Any thread.
class IScanGroupingSettings : public virtual IInterface
{
public:
  virtual void SetGroupScans(bool pValue) = 0;
};
