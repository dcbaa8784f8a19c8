#include "gui/options/Korvalin.UI.InvalidMailSettings.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"

bool AskToReviewMailSettings(const QString& pMessage)
{
  TTaskDialogProperties lDialog;
  lDialog.Caption = ResStr("Invalid email settings");
  lDialog.Title = ResStr("Invalid email settings");
  lDialog.Text = pMessage;
  lDialog.IconType = diWarning;
  lDialog.CommandButtons = {{ResStr("Review settings"), ResStr("Go to the email settings page."), cReviewMailSettings},
                            {ResStr("&Cancel"), ResStr("Cancel and go back."), cCancelMailSettingsReview}};
  lDialog.DefaultButton = cReviewMailSettings;
  lDialog.EscapeAnswer = cCancelMailSettingsReview;
  return TDialog::ShowTaskDialog(lDialog) == cReviewMailSettings;
}
