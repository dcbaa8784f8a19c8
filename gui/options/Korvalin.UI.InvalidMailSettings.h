// The question both windows ask when a mailed report refuses its mail settings: the
// refusal's text, "Review settings" (the e-mail page of the window's options dialog) or
// Cancel. Main thread.
#pragma once

#include <QString>

// The buttons' results.
inline constexpr int cReviewMailSettings = 100;
inline constexpr int cCancelMailSettingsReview = 101;

// Shows pMessage with the two buttons; true when the settings are to be reviewed.
bool AskToReviewMailSettings(const QString& pMessage);
