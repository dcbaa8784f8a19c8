// The check mark of a tree or list node, as the list presenters keep it and as the
// windows' tree controls draw it. One definition for both, so that a source may use the
// list tree and the tree control together.
#pragma once

#include <QtCore/qnamespace.h>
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

// A disabled mark (a locked row's) is not changed by the user's click nor by the commands
// that check or uncheck rows; only the lock commands set and lift it.
inline bool IsDisabledCheckState(TCheckState pState)
{
  return pState >= csUncheckedDisabled;
}

// The check mark as Qt's item views show it: pressed and disabled marks show as their
// plain state.
inline Qt::CheckState QtCheckStateOf(TCheckState pState)
{
  switch (pState) {
  case csCheckedNormal:
  case csCheckedPressed:
  case csCheckedDisabled: return Qt::Checked;
  case csMixedNormal:
  case csMixedPressed:
  case csMixedDisabled: return Qt::PartiallyChecked;
  default: return Qt::Unchecked;
  }
}
