// The change-owner action of the windows' lists: asks for the new owner (TQueryOwner) and
// gives it to the items of the action's list presenter that have its mark state, through
// their roots' operations (TChangeOwnerRun). A failed item asks whether to abort, ignore it
// or ignore all further failures; when no item's operations took the command, an error says
// that the operation is not supported. Main thread.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "core/logging/Qiv.Dialogs.h"
#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"

#include <functional>

class IListPresenterItems;

class TChangeOwnerAction : public TQivCustomPresenterAction
{
  Q_OBJECT

public:
  explicit TChangeOwnerAction(QObject* pOwner = nullptr);

  // The rows walked, by mark state; ms_UnSpecified (the default) walks every row, so the
  // windows set ms_Selected or ms_Checked.
  TMarkState MarkState() const { return fMarkState; }
  void SetMarkState(TMarkState pValue) { fMarkState = pValue; }
  // Where the owner prompt takes its names from (nil: the system's user database).
  void SetAccountSource(Ref<IDomainAccountSource> pSource) { fAccountSource = std::move(pSource); }

  // The window's handler first (its answer is the action's), then the prompt and the walk;
  // a cancelled prompt changes nothing.
  bool Execute() override;

  // The prompt and the walk over the rows of pList with pMarkState (nil: the prompt
  // alone); false when the prompt was cancelled.
  static bool ChangeOwnerOf(const Ref<IListPresenterItems>& pList, TMarkState pMarkState,
                            const Ref<IDomainAccountSource>& pAccountSource = nullptr);

  // The question after a failed change: pPath's error with Abort (the default), Ignore and
  // Ignore all.
  static TTaskDialogProperties ErrorQuestion(const QString& pPath, const QString& pOwner, const QString& pMessage);
  // The ids of the error question's buttons.
  static constexpr int cAbortAnswer = 3;
  static constexpr int cIgnoreAnswer = 5;
  static constexpr int cIgnoreAllAnswer = 100;

protected:
  // Enabled with a list presenter to act on, unless the settings forbid changes on disk.
  void UpdateTarget() override;

private:
  TMarkState fMarkState = ms_UnSpecified;
  Ref<IDomainAccountSource> fAccountSource;
};
