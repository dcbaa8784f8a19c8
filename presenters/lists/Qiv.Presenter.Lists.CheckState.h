// The check mark of a tree or list node, as the list presenters keep it and as the
// windows' tree controls draw it. One definition for both, so that a source may use the
// list tree and the tree control together.
#pragma once

#include <cstdint>

enum TCheckState : uint8_t {
  csUncheckedNormal,
  csUncheckedPressed,
  csCheckedNormal,
  csCheckedPressed,
  csMixedNormal,
  csMixedPressed,
  csUncheckedDisabled,
  csCheckedDisabled,
  csMixedDisabled
};
