/*
 * Describes three dialogs with fixed content and returns each description by value. The functions
 * share no state and give the same content on every call, so a test can look for the exact texts.
 */
#include "tests/gui/foundation/DialogSamples.h"

TTaskDialogProperties SampleTaskDialog()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("A file named \"report.txt\" already exists.");
  lProperties.Text = QStringLiteral("Would you like to replace this file or append to it?");
  lProperties.IconType = diWarning;
  // Names a button by its id, not its position: 101 is "Append" in the list below, where the ids
  // run 101, 100, 102. Changing an id there means changing it here.
  lProperties.DefaultButton = 101;
  lProperties.CommandButtons = {{QStringLiteral("Append"), QStringLiteral("Append to this file"), 101},
                                {QStringLiteral("Replace"), QStringLiteral("Replace the existing file"), 100},
                                {QStringLiteral("&Cancel"), QStringLiteral("Cancel the current operation"), 102}};
  lProperties.VerificationText = QStringLiteral("&Do not show again");
  return lProperties;
}

TTaskDialogProperties SampleMessageBox()
{
  return TDialog::MessageBoxProperties(QStringLiteral("Replace the report?"),
                                       QStringLiteral("\"report.txt\" was written an hour ago by another scan."),
                                       dtConfirmation, {dbYes, dbNo, dbCancel}, drNo);
}

TInputQueryRequest SampleInputQuery()
{
  TInputQueryRequest lRequest;
  // This kind asks for two values, so both pairs are filled below: Prompt with Text, and
  // PasswordPrompt with Password.
  lRequest.Kind = TInputQueryKind::UserAndPassword;
  lRequest.Caption = QStringLiteral("Connect to server");
  lRequest.Prompt = QStringLiteral("&Username");
  lRequest.PasswordPrompt = QStringLiteral("&Password");
  lRequest.Text = QStringLiteral("alice");
  lRequest.Password = QStringLiteral("sample");
  return lRequest;
}
