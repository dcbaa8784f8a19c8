/*
 * Looks for a stored answer first and returns it without opening a dialog; otherwise shows the
 * question with the extra box and decides afterwards whether the answer is stored. Both steps use
 * the settings' dictionary under the same id, so an answer stored by one call ends the next call
 * early.
 */
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "settings/Qiv.GlobalOptions.Common.h"

#include <algorithm>

int TDoNotAskAgainDialog::Show(TTaskDialogProperties pProperties, const QString& pUniqueId,
                               const QList<int>& pResultsNotToPersist)
{
  TQIVCommonGlobalOptions* lSettings = TQIVCommonGlobalOptions::Instance();
  TSerializableStringIntDictionary* lAnswers = lSettings ? lSettings->DoNotAskAgainList() : nullptr;
  int32_t lRemembered = 0;
  if (lAnswers && lAnswers->TryGetValue(pUniqueId, lRemembered))
    return lRemembered;

  bool lChecked = false;
  pProperties.VerificationText = ResStr("&Do not show again");
  pProperties.VerificationChecked = &lChecked;
  const int lAnswer = TDialog::ShowTaskDialog(pProperties);
  constexpr int cCancel = 2;
  // Esc gives 2 just as a button with that id does. Without such a button, 2 means the question
  // was dismissed, and storing it would silently dismiss every later one.
  const bool lCancelIsAButton =
      std::any_of(pProperties.CommandButtons.cbegin(), pProperties.CommandButtons.cend(),
                  [](const TQivDialogCustomButton& pButton) { return pButton.Id == cCancel; });
  if (!lChecked || pResultsNotToPersist.contains(lAnswer) || (lAnswer == cCancel && !lCancelIsAButton))
    return lAnswer;
  // The settings object of the question's start may have gone while it was shown.
  lSettings = TQIVCommonGlobalOptions::Instance();
  if (TSerializableStringIntDictionary* lList = lSettings ? lSettings->DoNotAskAgainList() : nullptr)
    lList->AddOrSetValue(pUniqueId, lAnswer);
  return lAnswer;
}
