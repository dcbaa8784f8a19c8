// The event-log stand-in: records written and read back with every field, the log a source
// belongs to, record numbers across damage and across the move of a full file, handles.
#include "platform/Platform.Errors.h"
#include "platform/Platform.EventLog.h"
#include "platform/Platform.Registry.h"
#include "tests/platform/EventLogTestFolder.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets an fStore of its own and counts on starting with an empty store: the first record
// reported to a log is expected to carry number 1.
class EventLogStore : public ::testing::Test
{
protected:
  // Reports pCount information events with the texts "<pPrefix><n>" under pSource.
  static void Report(const QString& pSource, const QString& pPrefix, int pCount)
  {
    // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its own
    // comparison as well.
    const HEVENTLOG lSource = RegisterEventSource(QString(), pSource);
    ASSERT_NE(lSource, cNoEventLog);
    for (int i = 1; i <= pCount; ++i)
      ASSERT_TRUE(ReportEvent(lSource, EVENTLOG_INFORMATION_TYPE, 0, 0, QString(), {pPrefix + QString::number(i)}, {}));
    EXPECT_TRUE(DeregisterEventSource(lSource));
  }

  // Every readable record of a log.
  static QList<TEventLogRecord> ReadAll(const QString& pLogName)
  {
    // ASSERT needs a function that returns void, so the checks here are EXPECT and the list is
    // returned even after a failure.
    QList<TEventLogRecord> lRecords;
    const HEVENTLOG lLog = OpenEventLog(QString(), pLogName);
    EXPECT_NE(lLog, cNoEventLog);
    EXPECT_TRUE(ReadEventLogRecords(lLog, 0, 0xFFFFFFFFu, &lRecords));
    EXPECT_TRUE(CloseEventLog(lLog));
    return lRecords;
  }

  // Puts number and strings into one text, so a single list comparison covers numbers, order and
  // content: record 2 with the strings a and b becomes "2:a|b".
  static QStringList TextsOf(const QList<TEventLogRecord>& pRecords)
  {
    QStringList lTexts;
    for (const TEventLogRecord& lRecord : pRecords)
      lTexts.append(QString::number(lRecord.RecordNumber) + u':' + lRecord.Strings.join(u'|'));
    return lTexts;
  }

  TEventLogTestFolder fStore;
};

TEST_F(EventLogStore, RecordsAreReadBackWithEveryField)
{
  // Taken before the report; together with the second reading of the clock below it encloses the
  // time stamp, which counts whole seconds.
  const int64_t lBefore = QDateTime::currentSecsSinceEpoch();
  const HEVENTLOG lSource = RegisterEventSource(QString(), QStringLiteral("Korvalin Test"));
  ASSERT_NE(lSource, cNoEventLog);
  // The store keeps one record per line, so the line break must not split this one; the quotes,
  // the backslash and the letters outside ASCII must come back unchanged too.
  const QString lText = QStringLiteral("Line one\r\nLine \"two\" ünï \\ {}");
  // The length 6 is given because the data begins with a zero byte, where a plain C string would
  // end.
  ASSERT_TRUE(ReportEvent(lSource, EVENTLOG_ERROR_TYPE, 7, 0x12345678u, QStringLiteral("S-1-22-1-1000"), {lText},
                          QByteArray("\x00\xff raw", 6)));
  ASSERT_TRUE(
      ReportEvent(lSource, EVENTLOG_AUDIT_FAILURE, 0, 1, QString(), {QStringLiteral("a"), QStringLiteral("b")}, {}));
  DeregisterEventSource(lSource);

  const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Application"));
  uint32_t lCount = 0, lOldest = 0;
  ASSERT_TRUE(GetNumberOfEventLogRecords(lLog, &lCount));
  ASSERT_TRUE(GetOldestEventLogRecord(lLog, &lOldest));
  EXPECT_EQ(lCount, 2u);
  EXPECT_EQ(lOldest, 1u);
  QList<TEventLogRecord> lRecords;
  // Two records are stored, but only the first is asked for; the size check below shows that the
  // second stays out.
  ASSERT_TRUE(ReadEventLogRecords(lLog, 1, 1, &lRecords));
  CloseEventLog(lLog);
  ASSERT_EQ(lRecords.size(), 1);
  const TEventLogRecord& lRecord = lRecords.first();
  EXPECT_EQ(lRecord.RecordNumber, 1u);
  EXPECT_GE(lRecord.TimeGenerated, lBefore);
  EXPECT_LE(lRecord.TimeGenerated, QDateTime::currentSecsSinceEpoch());
  EXPECT_EQ(lRecord.EventType, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(lRecord.EventCategory, 7);
  EXPECT_EQ(lRecord.EventID, 0x12345678u);
  EXPECT_EQ(lRecord.SourceName, QStringLiteral("Korvalin Test"));
  EXPECT_EQ(lRecord.ComputerName, QSysInfo::machineHostName());
  EXPECT_EQ(lRecord.UserSid, QStringLiteral("S-1-22-1-1000"));
  EXPECT_EQ(lRecord.Strings, QStringList{lText});
  EXPECT_EQ(lRecord.Data, QByteArray("\x00\xff raw", 6));
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Application"))).last(), QStringLiteral("2:a|b"));
}

TEST_F(EventLogStore, SourceWritesIntoTheLogItsRegistryKeyNames)
{
  // The machine part of the registry is writable only while the key is made. The key's last two
  // parts say that the source Mine belongs to the log Custom.
  fStore.Registry().SetMachineWritable(true);
  HKEY lKey{};
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                           QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Custom\\Mine"), KEY_WRITE,
                           &lKey),
            ERROR_SUCCESS);
  RegCloseKey(lKey);
  fStore.Registry().SetMachineWritable(false);

  // Mine has a key and goes to Custom; Other has none and falls back to Application. Each log
  // numbers its own records, so both start at 1.
  Report(QStringLiteral("Mine"), QStringLiteral("custom "), 1);
  Report(QStringLiteral("Other"), QStringLiteral("app "), 1);
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Custom"))), QStringList{QStringLiteral("1:custom 1")});
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Application"))), QStringList{QStringLiteral("1:app 1")});
}

TEST_F(EventLogStore, DamagedLinesAreSkippedAndNumbersGoOn)
{
  Report(QStringLiteral("S"), QStringLiteral("x"), 2);
  // Four kinds of damage: a line that is not JSON, a record whose number is a string, an empty
  // line, and a record cut off in the middle with no line end.
  TEventLogTestFolder::AppendToStore(
      QStringLiteral("Application"),
      "not json\n{\"n\":\"3\"}\n\n{\"n\":99,\"t\":0,\"type\":1,\"cat\":0,\"id\":0,\"stri");
  // This record must not be glued to the cut-off line before it. It gets number 3, one after the
  // last good record: neither the string "3" nor the 99 of the broken line counts.
  Report(QStringLiteral("S"), QStringLiteral("y"), 1);
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Application"))),
            (QStringList{QStringLiteral("1:x1"), QStringLiteral("2:x2"), QStringLiteral("3:y1")}));
}

TEST_F(EventLogStore, FullFileIsMovedAsideAndStillRead)
{
  Report(QStringLiteral("S"), QStringLiteral("old"), 1);
  // Pad the file past its limit with one line that is no record.
  TEventLogTestFolder::AppendToStore(QStringLiteral("Application"), QByteArray(16 * 1024 * 1024, 'z') + '\n');
  // This report finds the file over its limit, so the full file moves to the same name with ".1"
  // and the record starts a new one. Its number is still 2, so numbering has to take the moved
  // file into account.
  Report(QStringLiteral("S"), QStringLiteral("new"), 1);
  EXPECT_TRUE(QFileInfo::exists(EventLogStoreFile(QStringLiteral("Application")) + QStringLiteral(".1")));
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Application"))),
            (QStringList{QStringLiteral("1:old1"), QStringLiteral("2:new1")}));
  // The oldest record now lives in the moved file, and its number must still be found there.
  const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Application"));
  uint32_t lOldest = 0;
  ASSERT_TRUE(GetOldestEventLogRecord(lLog, &lOldest));
  EXPECT_EQ(lOldest, 1u);
  CloseEventLog(lLog);
}

TEST_F(EventLogStore, ReadingTakesOnlyTheNewestPartOfAnOversizedFile)
{
  Report(QStringLiteral("S"), QStringLiteral("old"), 1);
  // Made larger outside the store: zeros, then one record at the end.
  const QString lFile = EventLogStoreFile(QStringLiteral("Application"));
  // Growing a file with truncate fills it with zero bytes. The record "old1" stays at the very
  // start, 40 MiB before the end, which is too far back to be read.
  ASSERT_EQ(::truncate(EncodeFileName(lFile).constData(), 40 * 1024 * 1024), 0);
  // The leading line break ends the long line of zeros; without it the record would be part of
  // that line and be skipped as damage.
  TEventLogTestFolder::AppendToStore(QStringLiteral("Application"),
                                     "\n{\"n\":2,\"t\":0,\"type\":4,\"cat\":0,\"id\":0,\"strings\":[\"new\"]}\n");
  EXPECT_EQ(TextsOf(ReadAll(QStringLiteral("Application"))), QStringList{QStringLiteral("2:new")});
}

TEST_F(EventLogStore, AFifoInPlaceOfTheStoreFileReadsAsEmpty)
{
  const QString lFile = EventLogStoreFile(QStringLiteral("Application"));
  // Reading looks at the store file and at the moved one, so both names are made FIFOs. A plain
  // open of a FIFO for reading waits until somebody opens it for writing.
  ASSERT_EQ(::mkfifo(EncodeFileName(lFile).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(EncodeFileName(lFile + QStringLiteral(".1")).constData(), 0600), 0);
  // In a guarded child: a reader that waited for a writer would never come back.
  EXPECT_EQ(RunGuarded([] {
              // Starts at 9, so a call that reports success without setting the count does not
              // pass. The child answers 0 when everything held.
              uint32_t lCount = 9;
              const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Application"));
              const bool lCounted = GetNumberOfEventLogRecords(lLog, &lCount);
              CloseEventLog(lLog);
              return lCounted && lCount == 0 && ReadAll(QStringLiteral("Application")).isEmpty() ? 0 : 1;
            }),
            0);
}

TEST_F(EventLogStore, EmptyLog)
{
  // A log that nothing was written to can still be opened, and both queries succeed with 0. The
  // start values of 9 show that the results were really set.
  const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Nothing"));
  uint32_t lCount = 9, lOldest = 9;
  ASSERT_TRUE(GetNumberOfEventLogRecords(lLog, &lCount));
  ASSERT_TRUE(GetOldestEventLogRecord(lLog, &lOldest));
  EXPECT_EQ(lCount, 0u);
  EXPECT_EQ(lOldest, 0u);
  CloseEventLog(lLog);
}

TEST_F(EventLogStore, HandlesAreCheckedByKind)
{
  uint32_t lCount = 0;
  // The error code is read directly after the failing call, before another call can replace it.
  EXPECT_FALSE(ReportEvent(cNoEventLog, EVENTLOG_ERROR_TYPE, 0, 0, QString(), {QStringLiteral("x")}, {}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Application"));
  // Both handles are valid, but each is passed to the calls of the other kind. Those calls must
  // fail and leave the handle open, which the two successful closes afterwards prove.
  const HEVENTLOG lSource = RegisterEventSource(QString(), QStringLiteral("S"));
  EXPECT_FALSE(ReportEvent(lLog, EVENTLOG_ERROR_TYPE, 0, 0, QString(), {QStringLiteral("x")}, {}));
  EXPECT_FALSE(GetNumberOfEventLogRecords(lSource, &lCount));
  EXPECT_FALSE(CloseEventLog(lSource));
  EXPECT_FALSE(DeregisterEventSource(lLog));
  EXPECT_TRUE(CloseEventLog(lLog));
  EXPECT_TRUE(DeregisterEventSource(lSource));
  // The handle ended with the line before, so a second end must be refused.
  EXPECT_FALSE(DeregisterEventSource(lSource));

  // The first argument names another computer, which is answered with a bad network path; an empty
  // source or log name gives no handle either.
  EXPECT_EQ(RegisterEventSource(QStringLiteral("\\\\elsewhere"), QStringLiteral("S")), cNoEventLog);
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
  EXPECT_EQ(RegisterEventSource(QString(), QString()), cNoEventLog);
  EXPECT_EQ(OpenEventLog(QString(), QString()), cNoEventLog);
}

} // namespace
