// TQueryOwner: asks for the new owner of files before their owner is changed, with the
// users of the default domain in a combo box (TDomainUserCombobox) shown as a single-control
// dialog. In a run without a window, and while the run is unattended, nobody can answer:
// like the input queries it writes its prompt to the message manager at level mlInfo,
// shows nothing and answers as Cancel. Main thread.
#pragma once

#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"

#include <QString>

class TQueryOwner
{
public:
  TQueryOwner() = delete;

  // The name chosen or typed; empty when the user cancelled. pSource: where the names come
  // from (nullptr: the system's user database).
  static QString PromptForOwner(Ref<IDomainAccountSource> pSource = nullptr);
  static QString PromptText();
};
