/*
 * Prompts for an owner and applies it row by row to a list, asking the user what to do when a row
 * fails. Execute runs the inherited handler and passes the action's presenter, mark state and
 * account source to the static ChangeOwnerOf, which can also be called without an action. One
 * TChangeOwnerRun lives through the walk and gets AskAboutFailure as its callback.
 */
#include "gui/foundation/Qiv.UI.ChangeOwnerAction.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.FileOperations.ChangeOwner.h"
#include "gui/foundation/Qiv.UI.QueryOwner.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"

namespace {

TOwnerErrorAnswer AskAboutFailure(const QString& pPath, const QString& pOwner, const QString& pMessage)
{
  switch (TDialog::ShowTaskDialog(TChangeOwnerAction::ErrorQuestion(pPath, pOwner, pMessage))) {
  case TChangeOwnerAction::cIgnoreAnswer: return TOwnerErrorAnswer::Ignore;
  case TChangeOwnerAction::cIgnoreAllAnswer: return TOwnerErrorAnswer::IgnoreAll;
  // The abort button and any id not listed above end in Abort, so an unexpected answer cannot let
  // the run go on.
  default: return TOwnerErrorAnswer::Abort;
  }
}

} // namespace

TChangeOwnerAction::TChangeOwnerAction(QObject* pOwner)
    : TQivCustomPresenterAction(pOwner)
{
  setText(ResStr("Change &owner..."));
  SetActionHint(this, ResStr("Give the selected files and folders another owner."));
}

TTaskDialogProperties TChangeOwnerAction::ErrorQuestion(const QString& pPath, const QString& pOwner,
                                                        const QString& pMessage)
{
  TTaskDialogProperties lQuestion;
  lQuestion.Title = TChangeOwnerRun::ErrorTitle(pPath, pOwner);
  lQuestion.Text = pMessage;
  lQuestion.IconType = diError;
  lQuestion.CommandButtons = {{ResStr("&Abort"), QString(), cAbortAnswer},
                              {ResStr("&Ignore"), QString(), cIgnoreAnswer},
                              {ResStr("Ignore &all"), QString(), cIgnoreAllAnswer}};
  lQuestion.DefaultButton = cAbortAnswer;
  lQuestion.EscapeAnswer = cAbortAnswer;
  return lQuestion;
}

bool TChangeOwnerAction::Execute()
{
  const bool lResult = TQivCustomPresenterAction::Execute();
  // A cancelled prompt turns the result to false whatever the inherited handler answered;
  // otherwise that handler's answer stands.
  if (!ChangeOwnerOf(FindPresenter<IListPresenterItems>(), fMarkState, fAccountSource))
    return false;
  return lResult;
}

bool TChangeOwnerAction::ChangeOwnerOf(const Ref<IListPresenterItems>& pList, TMarkState pMarkState,
                                       const Ref<IDomainAccountSource>& pAccountSource)
{
  // The prompt comes before the check for a list, so it appears even when there is nothing to
  // change.
  const QString lOwner = TQueryOwner::PromptForOwner(pAccountSource);
  if (lOwner.isEmpty())
    return false;
  if (!pList)
    return true;
  TChangeOwnerRun lRun(lOwner, AskAboutFailure);
  pList->IterateItems(
      [&lRun](const Ref<IMetaDataFormatter>& pElement, bool& pStop) {
        // A false answer ends the walk: later rows are not visited, and nothing here undoes the
        // rows already changed.
        if (!lRun.ChangeItem(Supports<IHierarchicalObject>(pElement)))
          pStop = true;
      },
      pMarkState, inAllNodes, nullptr);
  // Asked after the walk, because one supported row is enough to suppress the message. The result
  // stays true after this error, as false is kept for a cancelled prompt.
  if (!lRun.AnySupported())
    TDialog::Show(TChangeOwnerRun::UnsupportedTitle(), TChangeOwnerRun::UnsupportedText(), dtError,
                  TQivDialogButtons{dbClose}, drClose);
  return true;
}

void TChangeOwnerAction::UpdateTarget()
{
  setEnabled(!ReadOnlyMode() && FindPresenter<IListPresenterItems>());
}
