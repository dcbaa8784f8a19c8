// The program's event log: the text LogError writes, the shared log and its source,
// entries read back by position, the write operations and their types, source
// registration with and without a writable machine registry, log keys.
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "tests/platform/EventLogTestFolder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Keeps the debug lines written while it is registered.
class TDebugLines : public TAbstractMessageHandler
{
public:
  // Grows through the whole test and is not cleared in between, so a check late in a test also
  // sees lines from its first steps.
  QStringList Lines;

protected:
  // Keeps the message text alone; the other arguments stay unnamed because no test looks at them.
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel, const QString&) override
  {
    Lines.append(pMessage);
  }
};

// Gives each test its own store folder and closes the shared log on both sides of the test, so
// that a log opened by one test is not carried into the next one's store. GoogleTest builds a new
// fixture object per test, so the members are ready before SetUp and still alive in TearDown.
class WindowsEventLog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TWindowsEventLog::Finalize();
    fDebugLines = Make<TDebugLines>();
    // Set before the handler is registered, so that it takes debug lines from its first moment on;
    // the registration tests depend on those lines.
    fDebugLines->SetMessageLevel(mlDebug);
    TMessageManager::Enregister(fDebugLines);
  }
  void TearDown() override
  {
    // The handler goes first, so whatever Finalize may write no longer reaches it.
    TMessageManager::Deregister(fDebugLines);
    TWindowsEventLog::Finalize();
  }

  // Opens the log under a source of its own, "Reader", and still gets the entries written by other
  // sources: reading is by log, not by source.
  static TEventLogEntryList ReadAll(const QString& pLogName = QStringLiteral("Application"))
  {
    TQIVEventLog lLog(pLogName, QStringLiteral("Reader"));
    // An empty log has to be answered here, because ReadLogEntries raises an error for a count of
    // 0. With three entries the call becomes ReadLogEntries(1, 3).
    return lLog.Entries() == 0 ? TEventLogEntryList() : lLog.ReadLogEntries(1, lLog.Entries());
  }

  // Builds the expected ending from the same version lookup on each call, so the tests hold for
  // any version number.
  static QString VersionSuffix()
  {
    return QStringLiteral("\r\n(Version: ") + TVersion::GetFileInfo(fiFileVersion, QString()) + u')';
  }

  // Compares beginnings only, so callers can name the fixed part of a line and ignore the details
  // after it.
  bool DebugLineStartsWith(const QString& pStart) const
  {
    for (const QString& lLine : fDebugLines->Lines)
      if (lLine.startsWith(pStart))
        return true;
    return false;
  }

  // Declared before the handler and therefore built before it and destroyed after it.
  TEventLogTestFolder fStore;
  Ref<TDebugLines> fDebugLines;
};

TEST_F(WindowsEventLog, LogErrorWritesTrimmedTextWithTheVersion)
{
  // Blanks and line ends are cut on both sides before the version is added: the text becomes "Disk
  // full", then a line break and the version in brackets.
  ASSERT_TRUE(TWindowsEventLog::LogError(QStringLiteral("  Disk full \r\n"), EVENTLOG_WARNING_TYPE));
  const TEventLogEntryList lEntries = ReadAll();
  // Has to be an ASSERT: front() on an empty list is undefined, so the test must stop here if
  // nothing was written.
  ASSERT_EQ(lEntries.size(), 1u);
  const TEventLogEntry& lEntry = *lEntries.front();
  EXPECT_EQ(lEntry.MessageText(), QStringLiteral("Disk full") + VersionSuffix());
  // If the version were empty, the expected text and the written text would agree on "(Version: )"
  // and the comparison above would prove little.
  EXPECT_FALSE(TVersion::GetFileInfo(fiFileVersion, QString()).isEmpty());
  EXPECT_EQ(lEntry.EventType(), EVENTLOG_WARNING_TYPE);
  // LogError was called without a source, so the entry carries the application's name.
  EXPECT_EQ(lEntry.EventSource(), TExceptionLogUtils::GetApplicationName());
  EXPECT_EQ(lEntry.Computer(), TSystem::GetComputerName(ComputerNameDnsHostname));
  EXPECT_EQ(lEntry.RecordNumber(), 1u);
  // getpwuid returns null for a user id without an account entry, hence the check before pw_name
  // is read. The effective id is used, not the real one.
  passwd* lUser = getpwuid(geteuid());
  ASSERT_NE(lUser, nullptr);
  EXPECT_EQ(lEntry.UserName(), QString::fromUtf8(lUser->pw_name));
  // Times are counted in days, so 5.0 / 86400 allows a difference of five seconds.
  EXPECT_NEAR(lEntry.DateTime(), Now(), 5.0 / 86400);
}

TEST_F(WindowsEventLog, LogErrorWithCallStack)
{
  // The last argument asks for the call stack; the one before it is the source.
  ASSERT_TRUE(TWindowsEventLog::LogError(QStringLiteral("Crash"), EVENTLOG_ERROR_TYPE, 0, QStringLiteral("S"), true));
  const QString lText = ReadAll().front()->MessageText();
  EXPECT_TRUE(lText.startsWith(QStringLiteral("Crash\r\n\r\nCall Stack: "))) << lText.toStdString();
  EXPECT_TRUE(lText.endsWith(VersionSuffix()));
  // The frames differ from build to build, so only their presence is checked: the text must be
  // longer than its heading and its version ending together.
  EXPECT_GT(lText.size(), QStringLiteral("Crash\r\n\r\nCall Stack: ").size() + VersionSuffix().size());
}

TEST_F(WindowsEventLog, SharedLogFollowsTheSourceIgnoringCase)
{
  TWindowsEventLog::LogError(QStringLiteral("one"), EVENTLOG_ERROR_TYPE, 0, QStringLiteral("A"));
  TWindowsEventLog::LogError(QStringLiteral("two"), EVENTLOG_ERROR_TYPE, 0, QStringLiteral("a"));
  TWindowsEventLog::LogError(QStringLiteral("three"), EVENTLOG_ERROR_TYPE, 0, QStringLiteral("B"));
  QStringList lSources;
  for (const auto& lEntry : ReadAll())
    lSources.append(lEntry->EventSource());
  // The second entry was logged under "a" but reads "A": the log opened for the first call was
  // kept, with its spelling. Only "B" brought in a new one.
  EXPECT_EQ(lSources, (QStringList{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(WindowsEventLog, WriteOperationsGiveTheirTypes)
{
  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Writer"));
  EXPECT_EQ(lLog.EventSourceName(), QStringLiteral("Writer"));
  // The two escaped bytes are the UTF-8 form of "ä", which BinData must decode again below. The
  // escape ends at the "t" because that is no hex digit; a following "a" to "f" would be read as
  // part of it.
  ASSERT_TRUE(lLog.WriteError(QStringLiteral("e"), QByteArray("d\xc3\xa4ta"), 3, 0x1234));
  ASSERT_TRUE(lLog.WriteWarning(QStringLiteral("w")));
  ASSERT_TRUE(lLog.WriteInformation(QStringLiteral("i")));
  ASSERT_TRUE(lLog.WriteSuccessAudit(QStringLiteral("s")));
  ASSERT_TRUE(lLog.WriteFailureAudit(QStringLiteral("f")));
  // Asks for ten entries where five exist; the surplus is dropped without an error.
  const TEventLogEntryList lEntries = lLog.ReadLogEntries(1, 10);
  ASSERT_EQ(lEntries.size(), 5u);
  // Listed in the order of the five writes above, because the loop pairs entry and type by index.
  // The size check before it keeps that index within the array.
  const int32_t lTypes[] = {1, 2, 4, 8, 16};
  for (size_t i = 0; i < lEntries.size(); ++i)
    EXPECT_EQ(lEntries[i]->EventType(), lTypes[i]);
  EXPECT_EQ(lEntries[0]->Category(), 3u);
  EXPECT_EQ(lEntries[0]->EventID(), 0x1234);
  EXPECT_EQ(lEntries[0]->BinData(), QStringLiteral("däta"));
  // The text comes back without a version ending: that is added by LogError, not by the write
  // operations of the log itself.
  EXPECT_EQ(lEntries[0]->MessageText(), QStringLiteral("e"));
}

TEST_F(WindowsEventLog, EmptyMessageIsRefusedAndNothingReported)
{
  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Writer"));
  // Written as try and catch, not EXPECT_THROW, because the wording of the error is checked as
  // well.
  try {
    lLog.WriteEntry(QString(), EVENTLOG_ERROR_TYPE);
    ADD_FAILURE() << "no exception";
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The event log message must not be empty"));
  }
  // Still reached when the exception is missing, since ADD_FAILURE does not end the test. It shows
  // that the refusal comes before anything is stored.
  EXPECT_EQ(lLog.Entries(), 0u);
}

TEST_F(WindowsEventLog, ReadLogEntriesCountsPositionsFromTheOldestRecord)
{
  // The records are put into the store directly so that numbering starts at 1000; a record written
  // to an empty log gets number 1, which would hide any mix-up of position and record number. One
  // arg call fills both "%1" marks, the number and the text.
  for (int lNumber = 1000; lNumber < 1010; ++lNumber)
    TEventLogTestFolder::AppendToStore(
        QStringLiteral("Application"),
        QStringLiteral(R"({"n":%1,"t":0,"type":4,"cat":0,"id":70000,"src":"Old","strings":["r%1"]})")
                .arg(lNumber)
                .toUtf8() +
            '\n');
  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Reader"));
  EXPECT_EQ(lLog.Entries(), 10u);
  EXPECT_EQ(lLog.OldestEntry(), 1000u);
  struct TCase
  {
    uint32_t Position, Count;
    std::vector<uint32_t> Numbers;
  };
  // Position p stands for record 1000 + p - 1, so position 9 is record 1008. Asking for five from
  // there gives just 1008 and 1009, since the log ends after ten records.
  const TCase lCases[] = {{1, 5, {1000, 1001, 1002, 1003, 1004}},
                          {9, 5, {1008, 1009}},
                          {10, 1, {1009}},
                          {1, 50, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}}};
  for (const TCase& lCase : lCases) {
    std::vector<uint32_t> lNumbers;
    for (const auto& lEntry : lLog.ReadLogEntries(lCase.Position, lCase.Count))
      lNumbers.push_back(lEntry->RecordNumber());
    EXPECT_EQ(lNumbers, lCase.Numbers) << lCase.Position << " " << lCase.Count;
  }
  const TEventLogEntryList lFirst = lLog.ReadLogEntries(1, 1);
  // The event id keeps only its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(lFirst.front()->EventID(), uint16_t(70000 & 0xFFFF));
  EXPECT_EQ(lFirst.front()->MessageText(), QStringLiteral("r1000"));

  // A count of 0 is a wrong argument and has its own exception type. Positions 0 and 11 lie just
  // outside the valid range of 1 to 10 and raise the log's own error.
  EXPECT_THROW(lLog.ReadLogEntries(1, 0), EInvalidArgumentValue);
  EXPECT_THROW(lLog.ReadLogEntries(0, 1), EQivEventLogException);
  EXPECT_THROW(lLog.ReadLogEntries(11, 1), EQivEventLogException);
}

TEST_F(WindowsEventLog, WithoutAWritableMachineRegistryEventsAreStillWritten)
{
  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Unregistered"));
  // Checked before the first write: the constructor itself tries to register the source, notes the
  // failure as a debug line and does not throw.
  EXPECT_TRUE(DebugLineStartsWith(QStringLiteral("TEventLog.SetEventSourceMessageFile: ")));
  EXPECT_TRUE(lLog.WriteInformation(QStringLiteral("still here")));
  EXPECT_EQ(lLog.Entries(), 1u);
}

TEST_F(WindowsEventLog, SourceIsRegisteredOnceWhereTheRegistryAllows)
{
  // The fixture's machine registry refuses writes until this call, so it has to come before the
  // registration.
  fStore.Registry().SetMachineWritable(true);
  const QString lValuePath = TQIVEventLog::SourceKeyPath(QStringLiteral("Application"), QStringLiteral("Mine"));
  TQIVEventLog::RegisterSource(QStringLiteral("Mine"));
  // The registered message file is the running program itself.
  EXPECT_EQ(TRegUtils::GetKeyString(lValuePath, QStringLiteral("EventMessageFile"), QString(), HKEY_LOCAL_MACHINE),
            TSystem::GetExecutingFile());
  EXPECT_FALSE(DebugLineStartsWith(QStringLiteral("TEventLog.SetEventSourceMessageFile: ")));

  // An existing registration is left as it is.
  TRegUtils::SetKeyString(lValuePath, QStringLiteral("EventMessageFile"), QStringLiteral("/kept"), HKEY_LOCAL_MACHINE);
  // "/kept" is a value that registration would not write itself, so finding it afterwards proves
  // that the second registration did not overwrite it.
  TWindowsEventLog::InstallRegisterEventLog(QStringLiteral("Mine"));
  EXPECT_EQ(TRegUtils::GetKeyString(lValuePath, QStringLiteral("EventMessageFile"), QString(), HKEY_LOCAL_MACHINE),
            QStringLiteral("/kept"));
  EXPECT_TRUE(DebugLineStartsWith(QStringLiteral("Event source for ")));
}

TEST_F(WindowsEventLog, LogKeysAreCreatedAndDeleted)
{
  EXPECT_TRUE(TQIVEventLog::Exists(QStringLiteral("Application")));
  EXPECT_FALSE(TQIVEventLog::Exists(QStringLiteral("Custom")));
  // The arguments are valid here; it is the registry, still closed to writing, that causes the
  // error.
  EXPECT_THROW(TQIVEventLog::CreateEventLog(QStringLiteral("Custom"), QStringLiteral("S")), EOSError);
  // With the registry still closed, the missing source is reported instead of the write error, so
  // the arguments are checked before anything is written.
  try {
    TQIVEventLog::CreateEventLog(QStringLiteral("Custom"), QString());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Qiv.WindowsEventLog: TEventLog.CreateEventLog: Source has to be set"));
  }

  fStore.Registry().SetMachineWritable(true);
  TQIVEventLog::CreateEventLog(QStringLiteral("Custom"), QStringLiteral("S"));
  EXPECT_TRUE(TQIVEventLog::Exists(QStringLiteral("Custom")));
  EXPECT_EQ(TRegUtils::GetKeyString(TQIVEventLog::LogKeyPath(QStringLiteral("Custom")), QStringLiteral("Sources"),
                                    QString(), HKEY_LOCAL_MACHINE),
            QStringLiteral("S"));
  // CreateEventLog has entered "S" in the log's Sources value but made no key for it, so there is
  // no source to delete yet and the answer is false.
  EXPECT_FALSE(TQIVEventLog::Delete(QStringLiteral("Custom"), QStringLiteral("S"), false));
  {
    TQIVEventLog lLog(QStringLiteral("Custom"), QStringLiteral("S")); // registers the source key
    ASSERT_TRUE(lLog.WriteError(QStringLiteral("into custom")));
  }
  // The entry went to the log named "Custom", so it has to be read from there and not from the
  // default log of ReadAll.
  EXPECT_EQ(ReadAll(QStringLiteral("Custom")).size(), 1u);
  EXPECT_TRUE(TQIVEventLog::Delete(QStringLiteral("Custom"), QStringLiteral("S"), false));
  // The last argument chooses what goes: false removes the source, true the whole log. A source
  // name is not needed for the log, and deleting it a second time answers false instead of raising
  // an error.
  EXPECT_TRUE(TQIVEventLog::Delete(QStringLiteral("Custom"), QString(), true));
  EXPECT_FALSE(TQIVEventLog::Delete(QStringLiteral("Custom"), QString(), true));
  EXPECT_FALSE(TQIVEventLog::Exists(QStringLiteral("Custom")));
  // The log name is required in both modes, the source name only when a source is to be deleted.
  EXPECT_THROW(TQIVEventLog::Delete(QString(), QStringLiteral("S"), true), EQivEventLogException);
  EXPECT_THROW(TQIVEventLog::Delete(QStringLiteral("Custom"), QString(), false), EQivEventLogException);
}

} // namespace
