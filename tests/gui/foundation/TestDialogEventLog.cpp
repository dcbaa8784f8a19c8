// Dialogs that are not shown leave their text in the event log: the plain message box with
// its upper and lower text, the task dialog (and the error dialog) as "title", two line breaks,
// "text", each with the event type of its kind. A dialog that is shown leaves nothing there.
// The installed writer puts the entries into the log "Application".
#include "core/logging/Qiv.Dialogs.EventLog.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "platform/Platform.EventLog.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/platform/EventLogTestFolder.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// One entry as the recorder below receives it. The defaulted comparison covers the text and the
// event type, so a test compares whole lists of entries at once and thereby checks their number,
// order and content.
struct TDialogLogEntry
{
  QString Text;
  int32_t EventType;
  bool operator==(const TDialogLogEntry&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the entry type; without it a failed comparison would print the entry as raw bytes.
void PrintTo(const TDialogLogEntry& pEntry, std::ostream* pStream)
{
  *pStream << pEntry.EventType << " \"" << pEntry.Text.toStdString() << '"';
}

// Takes the place of the event log and keeps what the dialogs write, in order of arrival. The list
// has no lock, so dialogs that write to it have to come from the test's own thread.
class TRecordingDialogEventLog : public TInterfacedObject, public virtual IQivDialogEventLog
{
public:
  void WriteDialogText(const QString& pText, int32_t pEventType) override { Entries.push_back({pText, pEventType}); }
  std::vector<TDialogLogEntry> Entries;
};

class DialogEventLogTest : public TWindowedDialogTest
{
protected:
  void SetUp() override
  {
    // The base fixture is set up first and torn down last, so the recorder is installed only while
    // the base's set-up stands.
    TWindowedDialogTest::SetUp();
    TDialog::SetEventLog(fLog);
  }
  void TearDown() override
  {
    // Takes the recorder out again, so that dialogs of later tests do not end up in this fixture's
    // list.
    TDialog::SetEventLog(nullptr);
    TWindowedDialogTest::TearDown();
  }
  std::vector<TDialogLogEntry>& Entries() { return fLog->Entries; }

private:
  // GoogleTest makes a new fixture for each test, so each one starts with an empty list.
  Ref<TRecordingDialogEventLog> fLog = Make<TRecordingDialogEventLog>();
};

} // namespace

TEST_F(DialogEventLogTest, UnattendedMessageBoxLeavesItsTextWithTheTypeOfItsKind)
{
  TRunMode::SetUnattended(true);
  struct TCase
  {
    QString Upper;
    QString Lower;
    TQivDialogType Type;
    TDialogLogEntry Expected;
  };
  const QString lLower = QStringLiteral("The disk is full.");
  // Upper and lower text are joined by one line break; without an upper text the lower one stands
  // alone, with no break before it. Confirmation and custom dialogs are expected as errors, like
  // dtError itself.
  const TCase cCases[] = {
      {QStringLiteral("Export failed"),
       lLower,
       dtWarning,
       {QStringLiteral("Export failed\r\nThe disk is full."), EVENTLOG_WARNING_TYPE}},
      {QString(), lLower, dtInformation, {lLower, EVENTLOG_INFORMATION_TYPE}},
      {QStringLiteral("Export failed"),
       lLower,
       dtError,
       {QStringLiteral("Export failed\r\nThe disk is full."), EVENTLOG_ERROR_TYPE}},
      {QString(), lLower, dtConfirmation, {lLower, EVENTLOG_ERROR_TYPE}},
      {QString(), lLower, dtCustom, {lLower, EVENTLOG_ERROR_TYPE}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.Type));
    Entries().clear();
    // Nobody answers here: drNo is passed in as the default and has to come back.
    EXPECT_EQ(TDialog::Show(lCase.Upper, lCase.Lower, lCase.Type, {dbYes, dbNo}, drNo), drNo);
    EXPECT_EQ(Entries(), std::vector<TDialogLogEntry>{lCase.Expected});
  }
}

TEST_F(DialogEventLogTest, UnattendedTaskDialogLeavesTitleTwoLineBreaksAndText)
{
  TRunMode::SetUnattended(true);
  struct TCase
  {
    QString Title;
    int IconType;
    TDialogLogEntry Expected;
  };
  // Unlike the message box, the task dialog keeps its separator when the title is empty, so the
  // second case starts with the two line breaks. Question and shield are expected as information.
  const TCase cCases[] = {
      {QStringLiteral("Copy"), diWarning, {QStringLiteral("Copy\r\n\r\n3 files were skipped."), EVENTLOG_WARNING_TYPE}},
      {QString(), diError, {QStringLiteral("\r\n\r\n3 files were skipped."), EVENTLOG_ERROR_TYPE}},
      {QStringLiteral("Copy"),
       diQuestion,
       {QStringLiteral("Copy\r\n\r\n3 files were skipped."), EVENTLOG_INFORMATION_TYPE}},
      {QStringLiteral("Copy"),
       diShield,
       {QStringLiteral("Copy\r\n\r\n3 files were skipped."), EVENTLOG_INFORMATION_TYPE}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.IconType);
    Entries().clear();
    TTaskDialogProperties lProperties;
    lProperties.Title = lCase.Title;
    lProperties.Text = QStringLiteral("3 files were skipped.");
    lProperties.IconType = lCase.IconType;
    // The default is the second command, 7, so the answer 7 shows that the default was taken and
    // not simply the first button.
    lProperties.DefaultButton = 7;
    lProperties.CommandButtons = {{QStringLiteral("&Yes"), QString(), 6}, {QStringLiteral("&No"), QString(), 7}};
    EXPECT_EQ(TDialog::ShowTaskDialog(lProperties), 7);
    EXPECT_EQ(Entries(), std::vector<TDialogLogEntry>{lCase.Expected});
  }
  // The error dialogs reach the log the same way.
  Entries().clear();
  TDialog::ShowError(QStringLiteral("Scan"), QStringLiteral("Access denied."));
  EXPECT_EQ(TDialog::ShowErrorWithHelp(QStringLiteral("Scan"), QStringLiteral("Not found."), QString()),
            TDialog::cCloseAnswer);
  // The list is not cleared between the two error dialogs, so this checks their order as well.
  EXPECT_EQ(Entries(),
            (std::vector<TDialogLogEntry>{{QStringLiteral("Scan\r\n\r\nAccess denied."), EVENTLOG_ERROR_TYPE},
                                          {QStringLiteral("Scan\r\n\r\nNot found."), EVENTLOG_ERROR_TYPE}}));
}

TEST_F(DialogEventLogTest, ShownDialogsLeaveNothing)
{
  {
    // The answerer is made before the dialog, since Show returns only once the window is closed.
    // Its block ends before the next answerer is made, so each one serves one dialog.
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}});
    EXPECT_EQ(
        TDialog::Show(QStringLiteral("Export failed"), QStringLiteral("The disk is full."), dtError, {dbOk}, drOk),
        drOk);
  }
  {
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}});
    TDialog::ShowError(QStringLiteral("Scan"), QStringLiteral("Access denied."));
  }
  EXPECT_TRUE(Entries().empty());
}

// The installed writer: entries in the log "Application" with the dialog's type, event id 0
// and the text followed by the program's version.
TEST(DialogEventLogWriter, WritesIntoTheApplicationLog)
{
  const TEventLogTestFolder lFolder;
  TWindowsEventLog::Finalize();
  TRunMode::SetUnattended(true);
  TDialog::SetHost(nullptr);
  RegisterDialogEventLog();
  TDialog::Show(QStringLiteral("Export failed"), QStringLiteral("The disk is full."), dtWarning, {dbOk}, drOk);
  // With the writer taken out, the next dialog must leave no entry; the count of 1 below would be
  // 2 if it did.
  TDialog::SetEventLog(nullptr);
  TDialog::Show(QStringLiteral("Not written"), dtError, {dbOk}, drOk);
  TRunMode::SetUnattended(false);
  TWindowsEventLog::Finalize();

  TQIVEventLog lLog(QStringLiteral("Application"), QString());
  ASSERT_EQ(lLog.Entries(), 1u);
  const TEventLogEntryList lEntries = lLog.ReadLogEntries(1, 1);
  ASSERT_EQ(lEntries.size(), 1u);
  EXPECT_EQ(lEntries[0]->EventType(), EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(lEntries[0]->EventID(), 0);
  // Only the start of the text is compared, up to the opening of the version note, so the test
  // does not depend on the version's value.
  EXPECT_TRUE(lEntries[0]->MessageText().startsWith(QStringLiteral("Export failed\r\nThe disk is full.\r\n(Version: ")))
      << lEntries[0]->MessageText().toStdString();
}
