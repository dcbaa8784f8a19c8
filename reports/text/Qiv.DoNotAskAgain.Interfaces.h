// What the exporters' questions need of the settings: the answers the user asked to be
// remembered ("Do not show again"), stored under the question's key (the settings
// register it; without a registration nothing is remembered). Header only.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <cstdint>

// The remembered answers. Main thread (where the settings live).
class IDoNotAskAgainList : public virtual IInterface
{
public:
  // True and the stored answer when one is stored under pKey.
  virtual bool TryGetAnswer(const QString& pKey, int32_t& pAnswer) = 0;
};
