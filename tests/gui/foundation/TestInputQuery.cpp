// Input queries in the windowed host: every kind opens offscreen and is answered with keys;
// OK hands the values back, Esc leaves them; the size edit shows a size in its largest exact
// unit; a password reaches neither a log nor the settings' recent lists; without a window
// nothing is shown and the query answers Cancel.
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <thread>

namespace {

class InputQueryTest : public TWindowedDialogTest
{
};

// What a query window showed.
struct TShownQuery
{
  // Plain copies are kept, not widget pointers, because the tests read them after the query has
  // returned and its window may be gone.
  QString Caption;
  QStringList Prompts;
  QStringList Fields; // object names of the fields, in order
  QString SizeText;
  // Stays false when the window has no password field, just as the texts stay empty when there is
  // nothing to show.
  bool PasswordMasked = false;
  QString FocusedField;
};

// Runs while the query window is still open, called by the answerer of the test. It finds the
// fields by their object names, so renaming one in the dialog changes what the tests see.
void RecordShownQuery(QWidget* pWindow, TShownQuery& pShown)
{
  pShown.Caption = pWindow->windowTitle();
  for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
    pShown.Prompts << lLabel->text();
  // The OK and Cancel buttons share the name prefix of the fields and are left out by their longer
  // prefixes. The search goes through all nested children, and the order in which it finds them is
  // the order the tests expect.
  for (const QWidget* lWidget : pWindow->findChildren<QWidget*>())
    if (lWidget->objectName().startsWith(QLatin1String("InputQuery")) &&
        !lWidget->objectName().startsWith(QLatin1String("InputQueryOk")) &&
        !lWidget->objectName().startsWith(QLatin1String("InputQueryCancel")))
      pShown.Fields << lWidget->objectName();
  if (const auto* lSize = pWindow->findChild<TSizeValueEdit*>())
    pShown.SizeText = lSize->DisplayText();
  // Both conditions are needed: the characters are hidden, and no completer could offer earlier
  // input.
  if (const auto* lPassword = pWindow->findChild<QLineEdit*>(QStringLiteral("InputQueryPassword")))
    pShown.PasswordMasked = lPassword->echoMode() == QLineEdit::Password && !lPassword->completer();
  // For a window, focusWidget names the child that has or would get the focus, so this works even
  // if the offscreen window never becomes active.
  if (const QWidget* lFocus = pWindow->focusWidget())
    pShown.FocusedField = lFocus->objectName();
}

const QString cCaption = QStringLiteral("New Folder");

} // namespace

// Each kind with the keys a user presses: what was entered comes back on OK (Enter), and
// Esc answers Cancel with the caller's values untouched.
TEST_F(InputQueryTest, EveryKindOpensAndIsAnsweredWithKeys)
{
  struct TCase
  {
    const char* Name;
    QList<TKeyPress> Keys;
    std::function<QString()> Ask; // runs the query, describes its answer
    QString ExpectedAnswer;
    QStringList ExpectedFields;
  };
  // The Ask functions below capture this text by reference, so it has to live as long as the table
  // of cases.
  const QString lPrompt = QStringLiteral("Please enter the new name:");
  const TCase cCases[] = {
      {"text, typed",
       TypedKeys(QStringLiteral("reports 2")) << TKeyPress{Qt::Key_Return},
       [&] {
         QString lValue = QStringLiteral("old");
         const bool lOk = TInputQuery::QueryString(cCaption, lPrompt, lValue);
         // The bool is formatted as a number, so an answer starts with 1 for OK and 0 for Cancel.
         // The typed text has replaced "old" and was not appended to it.
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("1 reports 2"),
       {QStringLiteral("InputQueryText")}},
      {"text, Esc",
       TypedKeys(QStringLiteral("x")) << TKeyPress{Qt::Key_Escape},
       [&] {
         QString lValue = QStringLiteral("old");
         const bool lOk = TInputQuery::QueryString(cCaption, lPrompt, lValue);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("0 old"),
       {QStringLiteral("InputQueryText")}},
      {"integer, one step up",
       {{Qt::Key_Up}, {Qt::Key_Return}},
       [&] {
         int64_t lValue = 5;
         // The last three numbers are the minimum, the maximum and the step: one press of Up takes
         // 5 to 10. In the next case 95 goes to 100, and the second press would give 105 but is
         // held at 100.
         const bool lOk = TInputQuery::QueryInteger(cCaption, lPrompt, lValue, 0, 100, 5);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("1 10"),
       {QStringLiteral("InputQueryNumber")}},
      {"integer, held at its maximum",
       {{Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Return}},
       [&] {
         int64_t lValue = 95;
         const bool lOk = TInputQuery::QueryInteger(cCaption, lPrompt, lValue, 0, 100, 5);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("1 100"),
       {QStringLiteral("InputQueryNumber")}},
      {"size, a new number in its unit",
       {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_3}, {Qt::Key_Return}},
       [&] {
         // 2048 is shown as 2 KB. Ctrl+A and 3 replace the number but leave the unit, so the
         // result is 3 * 1024 = 3072 bytes.
         int64_t lValue = 2048;
         const bool lOk = TInputQuery::QuerySizeValue(cCaption, lPrompt, lValue);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("1 3072"),
       {QStringLiteral("InputQuerySize")}},
      {"date, Enter keeps the day",
       {{Qt::Key_Return}},
       [&] {
         // The fraction 0.75 is a time of day, 18:00. OK returns the bare date without it, while
         // Esc in the next case must leave the value with its time.
         TDateTime lValue = EncodeDate(2026, 3, 14) + 0.75;
         const bool lOk = TInputQuery::DatePicker(cCaption, lPrompt, lValue);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue == EncodeDate(2026, 3, 14));
       },
       QStringLiteral("1 1"),
       {QStringLiteral("InputQueryDate")}},
      {"date, Esc",
       {{Qt::Key_Escape}},
       [&] {
         TDateTime lValue = EncodeDate(2026, 3, 14) + 0.75;
         const bool lOk = TInputQuery::DatePicker(cCaption, lPrompt, lValue);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue == EncodeDate(2026, 3, 14) + 0.75);
       },
       QStringLiteral("0 1"),
       {QStringLiteral("InputQueryDate")}},
      {"list, the next entry",
       {{Qt::Key_Down}, {Qt::Key_Return}},
       [&] {
         QString lText = QStringLiteral("none");
         // The given text "none" is not in the list, so the query starts on the first entry, and
         // one press of Down reaches index 1. The answer is the index, and the text of the entry
         // comes back through the parameter.
         const int lIndex = TInputQuery::ComboBox(
             cCaption, lPrompt, {QStringLiteral("CSV"), QStringLiteral("Text"), QStringLiteral("Excel")}, lText, true,
             true);
         return QStringLiteral("%1 %2").arg(lIndex).arg(lText);
       },
       QStringLiteral("1 Text"),
       {QStringLiteral("InputQueryList")}},
      {"list, Esc",
       {{Qt::Key_Down}, {Qt::Key_Escape}},
       [&] {
         QString lText = QStringLiteral("none");
         // Cancel is reported as -2, so it cannot be confused with an index. The text keeps its
         // old value although Down had already moved the selection.
         const int lIndex = TInputQuery::ComboBox(cCaption, lPrompt, {QStringLiteral("CSV"), QStringLiteral("Text")},
                                                  lText, true, true);
         return QStringLiteral("%1 %2").arg(lIndex).arg(lText);
       },
       QStringLiteral("-2 none"),
       {QStringLiteral("InputQueryList")}},
      {"password, typed",
       TypedKeys(QStringLiteral("s3cret")) << TKeyPress{Qt::Key_Return},
       [&] {
         QString lValue;
         const bool lOk = TInputQuery::Password(cCaption, lPrompt, u'*', lValue);
         return QStringLiteral("%1 %2").arg(lOk).arg(lValue);
       },
       QStringLiteral("1 s3cret"),
       {QStringLiteral("InputQueryPassword")}},
      {"user and password: a given user leaves the password to type",
       TypedKeys(QStringLiteral("pw9")) << TKeyPress{Qt::Key_Return},
       [&] {
         // Since the user name is already filled in, the keys must go straight to the password
         // field. If the focus were on the name, the answer would show a changed user.
         QString lUser = QStringLiteral("alice");
         QString lPassword;
         const bool lOk = TInputQuery::UserAndPwd(cCaption, QStringLiteral("&Username"), QStringLiteral("&Password"),
                                                  u'*', lUser, lPassword);
         return QStringLiteral("%1 %2 %3").arg(lOk).arg(lUser, lPassword);
       },
       QStringLiteral("1 alice pw9"),
       {QStringLiteral("InputQueryText"), QStringLiteral("InputQueryPassword")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownQuery lShown;
    // The answerer has to be armed before the query starts, because Ask does not return until the
    // keys have closed the window. It is kept in a variable so that it lives through the whole
    // turn.
    const auto lAnswerer =
        AnswerNextModalWindow(lCase.Keys, [&lShown](QWidget* pWindow) { RecordShownQuery(pWindow, lShown); });
    EXPECT_EQ(lCase.Ask(), lCase.ExpectedAnswer);
    EXPECT_EQ(lShown.Caption, cCaption);
    EXPECT_EQ(lShown.Fields, lCase.ExpectedFields);
    EXPECT_FALSE(lShown.Prompts.isEmpty());
    // A window left open would show up here, before it could take the keys meant for the next
    // case.
    EXPECT_EQ(TDialog::ModalLevel(), 0);
  }
}

// The size edit shows a size in the largest unit that holds it exactly, and gives back the
// same number of bytes.
TEST_F(InputQueryTest, SizeEditShowsTheLargestExactUnit)
{
  struct TCase
  {
    int64_t Value;
    const char* Shown;
  };
  // 1536 is one and a half KB and so stays in bytes. 3 GB plus 1024 bytes is 3 * 1048576 + 1 =
  // 3145729 KB. TB is the largest unit, which makes 2 to the power of 50 bytes 1024 TB. Zero is
  // shown in bytes. The larger values are widened to 64 bits before the shift, as an int would
  // overflow.
  const TCase cCases[] = {{2048, "2 KB"},
                          {1536, "1536 Bytes"},
                          {0, "0 Bytes"},
                          {5 << 20, "5 MB"},
                          {(int64_t(3) << 30) + 1024, "3145729 KB"},
                          {int64_t(7) << 40, "7 TB"},
                          {int64_t(1) << 50, "1024 TB"}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Shown);
    TShownQuery lShown;
    const auto lAnswerer =
        AnswerNextModalWindow({{Qt::Key_Return}}, [&lShown](QWidget* pWindow) { RecordShownQuery(pWindow, lShown); });
    // The query writes into its argument, so it gets a copy, and the value of the case stays there
    // to compare with.
    int64_t lValue = lCase.Value;
    EXPECT_TRUE(TInputQuery::QuerySizeValue(cCaption, QStringLiteral("Size limit:"), lValue));
    EXPECT_EQ(lShown.SizeText, QString::fromLatin1(lCase.Shown));
    EXPECT_EQ(lValue, lCase.Value);
  }
}

// A typed password comes back to the caller and nowhere else: masked while typed, without a
// completer, in no log line and in none of the settings' recent lists, with a window and
// without one.
TEST_F(InputQueryTest, PasswordReachesNoLogAndNoRecentList)
{
  const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  // The settings exist only for this test and must not be written out when they are destroyed.
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  const Ref<TMessageLineRecorder> lLog = Make<TMessageLineRecorder>();
  // The recorder is registered before the first query, so it hears the windowed one as well as the
  // one without a window.
  TMessageManager::Enregister(lLog);
  const QString lSecret = QStringLiteral("tr0ub4dor");

  TShownQuery lShown;
  {
    // The block ends the answerer before the second part, in which no window is expected.
    const auto lAnswerer = AnswerNextModalWindow(TypedKeys(lSecret) << TKeyPress{Qt::Key_Return},
                                                 [&lShown](QWidget* pWindow) { RecordShownQuery(pWindow, lShown); });
    QString lUser = QStringLiteral("bob");
    QString lPassword;
    ASSERT_TRUE(TInputQuery::UserAndPwd(cCaption, QStringLiteral("&Username"), QStringLiteral("&Password"), u'*', lUser,
                                        lPassword));
    EXPECT_EQ(lPassword, lSecret);
  }
  EXPECT_TRUE(lShown.PasswordMasked);
  EXPECT_EQ(lShown.FocusedField, QStringLiteral("InputQueryPassword"));

  // Without a window the query is only named in the log.
  TRunMode::SetUnattended(true);
  // The value is preset with the secret, so a log line that printed the current value of the query
  // would be caught below.
  QString lGiven = lSecret;
  EXPECT_FALSE(TInputQuery::Password(cCaption, QStringLiteral("Password:"), u'*', lGiven));
  EXPECT_EQ(lGiven, lSecret);
  // The run mode is global, so it is put back before the checks that follow.
  TRunMode::SetUnattended(false);

  TMessageManager::Deregister(lLog);
  // Without this check the loop below would pass on an empty log and prove nothing. The test for
  // non-empty XML does the same for the settings.
  EXPECT_FALSE(lLog->Lines.isEmpty()); // the windowless query was logged
  for (const QString& lLine : lLog->Lines)
    EXPECT_FALSE(lLine.contains(lSecret)) << lLine.toStdString();
  const QString lStored = TQivGlobalOptions::WriteObjectToXMLString(lSettings.get());
  EXPECT_FALSE(lStored.isEmpty());
  EXPECT_FALSE(lStored.contains(lSecret));
}

// Without a window a query shows nothing, answers Cancel and leaves the values.
TEST_F(InputQueryTest, WindowlessQueryAnswersCancel)
{
  TDialog::SetHost(nullptr);
  int lWindowsSeen = 0;
  // The answerer is armed although no window should come: one that did appear would be counted and
  // closed with Enter instead of blocking the test.
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}}, [&lWindowsSeen](QWidget*) { ++lWindowsSeen; });
  QString lText = QStringLiteral("old");
  EXPECT_FALSE(TInputQuery::QueryString(cCaption, QStringLiteral("Name:"), lText));
  EXPECT_EQ(lText, QStringLiteral("old"));
  int64_t lSize = 2048;
  EXPECT_FALSE(TInputQuery::QuerySizeValue(cCaption, QStringLiteral("Size:"), lSize));
  EXPECT_EQ(lSize, 2048);
  EXPECT_EQ(TInputQuery::ComboBox(cCaption, QStringLiteral("Kind:"), {QStringLiteral("a")}, lText, true, true), -2);
  EXPECT_EQ(lWindowsSeen, 0);
}

// The main-thread-only queries refuse another thread; the text query from a worker is shown
// on the main thread and its answer reaches the worker.
TEST_F(InputQueryTest, WorkerThreadsTextQueryRunsOnTheMainThread)
{
  const auto lAnswerer = AnswerNextModalWindow(TypedKeys(QStringLiteral("abc")) << TKeyPress{Qt::Key_Return});
  // The main thread has to run an event loop while the worker waits, because the worker's text
  // query is shown there. Joining the thread at once would leave both waiting for each other.
  QEventLoop lLoop;
  QString lText;
  bool lOk = false;
  bool lIntegerRefused = false;
  std::thread lWorker([&] {
    int64_t lNumber = 1;
    // The exception has to be caught inside the worker, since one that leaves a thread's function
    // ends the whole program.
    try {
      TInputQuery::QueryInteger(cCaption, QStringLiteral("Count:"), lNumber, 0, 9, 1);
    } catch (const EInvalidOperation&) {
      lIntegerRefused = true;
    }
    lOk = TInputQuery::QueryString(cCaption, QStringLiteral("Name:"), lText);
    // The quit is queued to run on the main thread, after the text query has been answered, so the
    // loop cannot end while its window is open.
    QueueOnMainThread([&lLoop] { lLoop.quit(); });
  });
  lLoop.exec();
  // Joining comes before the flags and the text are read, so the worker has finished writing them.
  // It also has to happen before the thread object is destroyed.
  lWorker.join();
  EXPECT_TRUE(lIntegerRefused);
  EXPECT_TRUE(lOk);
  EXPECT_EQ(lText, QStringLiteral("abc"));
}
