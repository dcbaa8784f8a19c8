// Questions with a "&Do not show again" box: the answer given with the box ticked is stored
// in the settings' DoNotAskAgainList under the question's unique id (a GUID in braces or a
// readable id ending in "ID"), and the next question with that id answers it without being
// shown. Without a settings object (TQIVCommonGlobalOptions::Instance) nothing is looked up
// or stored. The lookup and the store run on the calling thread; the dialog runs through
// TDialog::ShowTaskDialog. Main thread, where the settings live.
#pragma once

#include "core/logging/Qiv.Dialogs.h"

#include <QList>
#include <QString>

class TDoNotAskAgainDialog
{
public:
  TDoNotAskAgainDialog() = delete;

  // The remembered answer of pUniqueId, or the answer of pProperties shown with the box
  // (its verification text and state are set here). The answer is stored when the box was
  // ticked, it is not one of pResultsNotToPersist, and it is no Cancel (2) unless the dialog
  // has a button that answers 2: closing with Esc or the close box also answers 2.
  static int Show(TTaskDialogProperties pProperties, const QString& pUniqueId,
                  const QList<int>& pResultsNotToPersist = {});
};
