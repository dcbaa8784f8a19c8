// The plain message box (TDialog::Show) in the windowed host: each kind with its buttons opens
// offscreen and is answered with keys; Enter takes the default button, Esc Cancel or the only
// button, and nothing when the box has several buttons and no Cancel. An unattended run shows
// nothing and answers the default; texts with format specifiers are refused.
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public TWindowedDialogTest
{
};

// What the box showed: caption, button captions in order, the default button's caption and
// whether an icon was shown.
struct TShownMessageBox
{
  QString Caption;
  QStringList Buttons;
  QString DefaultButton;
  bool HasIcon = false;
};

void RecordShownMessageBox(QWidget* pWindow, TShownMessageBox& pShown)
{
  pShown.Caption = pWindow->windowTitle();
  for (const QPushButton* lButton : pWindow->findChildren<QPushButton*>()) {
    pShown.Buttons << lButton->text();
    if (lButton->isDefault())
      pShown.DefaultButton = lButton->text();
  }
  for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
    pShown.HasIcon |= !lLabel->pixmap().isNull();
}

} // namespace

TEST_F(MessageBoxTest, EachKindWithItsButtonsIsAnsweredWithKeys)
{
  struct TCase
  {
    const char* Name;
    TQivDialogType Type;
    TQivDialogButtons Buttons;
    TQivDialogResult Default;
    QList<TKeyPress> Keys;
    TQivDialogResult Expected;
    QString ExpectedCaption;
    QStringList ExpectedButtons;
    QString ExpectedDefault;
    bool ExpectedIcon;
  };
  const QString lYes = QStringLiteral("&Yes");
  const QString lNo = QStringLiteral("&No");
  const QString lOk = QStringLiteral("&OK");
  const QString lCancel = QStringLiteral("&Cancel");
  const TCase cCases[] = {
      {"confirmation, Enter takes the default",
       dtConfirmation,
       {dbCancel, dbNo, dbYes},
       drNo,
       {{Qt::Key_Return}},
       drNo,
       QStringLiteral("Confirm"),
       {lYes, lNo, lCancel},
       lNo,
       true},
      {"confirmation, Esc answers Cancel",
       dtConfirmation,
       {dbYes, dbNo, dbCancel},
       drYes,
       {{Qt::Key_Escape}},
       drCancel,
       QStringLiteral("Confirm"),
       {lYes, lNo, lCancel},
       lYes,
       true},
      {"confirmation without Cancel: Esc does nothing",
       dtConfirmation,
       {dbYes, dbNo},
       drNo,
       {{Qt::Key_Escape}, {Qt::Key_Y, Qt::AltModifier}},
       drYes,
       QStringLiteral("Confirm"),
       {lYes, lNo},
       lNo,
       true},
      {"warning, drOk picks OK",
       dtWarning,
       {dbCancel, dbOk},
       drOk,
       {{Qt::Key_Return}},
       drOk,
       QStringLiteral("Warning"),
       {lOk, lCancel},
       lOk,
       true},
      {"error with one button: Esc answers it",
       dtError,
       {dbOk},
       drOk,
       {{Qt::Key_Escape}},
       drOk,
       QStringLiteral("Error"),
       {lOk},
       lOk,
       true},
      {"only the buttons a message box has",
       dtError,
       {dbOk, dbHelp, dbTryAgain, dbContinue, dbIgnoreAll},
       drOk,
       {{Qt::Key_Return}},
       drOk,
       QStringLiteral("Error"),
       {lOk},
       lOk,
       true},
      {"information, drOk without OK picks Yes",
       dtInformation,
       {dbNo, dbYes},
       drOk,
       {{Qt::Key_Return}},
       drYes,
       QStringLiteral("Information"),
       {lYes, lNo},
       lYes,
       true},
      {"abort, retry, ignore by mnemonic",
       dtWarning,
       {dbAbort, dbRetry, dbIgnore},
       drRetry,
       {{Qt::Key_I, Qt::AltModifier}},
       drIgnore,
       QStringLiteral("Warning"),
       {QStringLiteral("&Abort"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")},
       QStringLiteral("&Retry"),
       true},
      {"custom: no icon, the application's title, No to All",
       dtCustom,
       {dbClose, dbYesToAll, dbNoToAll},
       drClose,
       {{Qt::Key_O, Qt::AltModifier}},
       drNoToAll,
       TPath::ApplicationTitle(),
       {QStringLiteral("N&o to All"), QStringLiteral("Yes to &All"), QStringLiteral("&Close")},
       QStringLiteral("&Close"),
       false},
      // drNone names no button: the first one has the focus and takes Enter.
      {"custom, drNone, Enter",
       dtCustom,
       {dbYesToAll, dbNoToAll},
       drNone,
       {{Qt::Key_Return}},
       drNoToAll,
       TPath::ApplicationTitle(),
       {QStringLiteral("N&o to All"), QStringLiteral("Yes to &All")},
       QStringLiteral("N&o to All"),
       false},
      {"custom, Yes to All by mnemonic",
       dtCustom,
       {dbYesToAll, dbNoToAll},
       drNone,
       {{Qt::Key_A, Qt::AltModifier}},
       drYesToAll,
       TPath::ApplicationTitle(),
       {QStringLiteral("N&o to All"), QStringLiteral("Yes to &All")},
       QStringLiteral("N&o to All"),
       false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownMessageBox lShown;
    const auto lAnswerer =
        AnswerNextModalWindow(lCase.Keys, [&lShown](QWidget* pWindow) { RecordShownMessageBox(pWindow, lShown); });
    EXPECT_EQ(TDialog::Show(QStringLiteral("Replace the report?"), QStringLiteral("It was written an hour ago."),
                            lCase.Type, lCase.Buttons, lCase.Default),
              lCase.Expected);
    EXPECT_EQ(lShown.Caption, lCase.ExpectedCaption);
    EXPECT_EQ(lShown.Buttons, lCase.ExpectedButtons);
    EXPECT_EQ(lShown.DefaultButton, lCase.ExpectedDefault);
    EXPECT_EQ(lShown.HasIcon, lCase.ExpectedIcon);
  }
}

// The upper text is the main instruction, the lower one the message; without an upper text
// only the message shows.
TEST_F(MessageBoxTest, UpperTextIsTheInstructionAndLowerTextTheMessage)
{
  for (const QString& lUpper : {QStringLiteral("Export failed"), QString()}) {
    QStringList lTexts;
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}}, [&lTexts](QWidget* pWindow) {
      for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
        if (!lLabel->text().isEmpty())
          lTexts << lLabel->text();
    });
    EXPECT_EQ(TDialog::Show(lUpper, QStringLiteral("The disk is full."), dtError, {dbOk}, drOk), drOk);
    QStringList lExpected{QStringLiteral("The disk is full.")};
    if (!lUpper.isEmpty())
      lExpected.prepend(lUpper);
    EXPECT_EQ(lTexts, lExpected);
  }
}

// An unattended run shows nothing and answers the default button, drNone too.
TEST_F(MessageBoxTest, UnattendedRunAnswersTheDefaultWithoutAWindow)
{
  TRunMode::SetUnattended(true);
  int lWindowsSeen = 0;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&lWindowsSeen](QWidget*) { ++lWindowsSeen; });
  EXPECT_EQ(TDialog::Show(QStringLiteral("Delete?"), dtConfirmation, {dbYes, dbNo}, drNo), drNo);
  EXPECT_EQ(TDialog::Show(QStringLiteral("Notice"), dtInformation, {dbOk}, drNone), drNone);
  EXPECT_EQ(lWindowsSeen, 0);
}

// Texts reach a dialog already formatted: "%s" or "%d" before a blank or in double quotes is
// refused before anything shows; at the very end, or another letter after the percent sign,
// passes.
TEST_F(MessageBoxTest, TextsWithFormatSpecifiersAreRefused)
{
  TRunMode::SetUnattended(true);
  struct TCase
  {
    QString Upper;
    QString Lower;
    bool Refused;
  };
  const TCase cCases[] = {
      {QStringLiteral("Copy %s to"), QStringLiteral("the target"), true},
      {QString(), QStringLiteral("The file \"%D\" is missing."), true},
      {QString(), QStringLiteral("%d files copied"), true},
      {QString(), QStringLiteral("Cannot open %s"), false},
      {QStringLiteral("100% done"), QStringLiteral("%x %1 and 50%"), false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE((lCase.Upper + u'|' + lCase.Lower).toStdString());
    if (lCase.Refused) {
      EXPECT_THROW(TDialog::Show(lCase.Upper, lCase.Lower, dtError, {dbOk}, drOk), EInvalidArgumentValue);
    } else {
      EXPECT_EQ(TDialog::Show(lCase.Upper, lCase.Lower, dtError, {dbOk}, drOk), drOk);
    }
  }
}

// Dialog results and modal results correspond one to one; a modal result without a dialog
// result is refused.
TEST(DialogResults, ConvertBothWaysAndRefuseModalResultsWithoutAnalogy)
{
  const std::pair<TQivDialogResult, int> cPairs[] = {{drOk, 1},     {drCancel, 2},   {drAbort, 3},    {drRetry, 4},
                                                     {drIgnore, 5}, {drYes, 6},      {drNo, 7},       {drClose, 8},
                                                     {drHelp, 9},   {drNoToAll, 13}, {drYesToAll, 14}};
  for (const auto& [lResult, lModal] : cPairs) {
    EXPECT_EQ(TDialog::ModalResultOf(lResult), lModal);
    EXPECT_EQ(TDialog::DialogResultOf(lModal), lResult);
  }
  EXPECT_EQ(TDialog::ModalResultOf(drNone), 0);
  for (const int lModal : {0, 10, 11, 12, 100, 1000})
    EXPECT_THROW(TDialog::DialogResultOf(lModal), EUnknownEnumException) << lModal;
}
