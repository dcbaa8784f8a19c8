// Basic system routines: the waiting loop and what it runs on which thread, tick counts,
// error tests, executable paths, environment expansion, computer names and TConvert.
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QTime>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Drops whatever a test left queued for the main thread.
void DrainMainThreadQueue()
{
  // The null receiver covers every object of the calling thread, so this has to be called on the
  // main thread. The queued calls are executed, not discarded: whatever they captured must still
  // be alive then, which a shared pointer captured by value ensures.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// A queued connection defers the procedure even when the caller is already on the main thread: it
// runs only once that thread handles its posted events. Workers may call this too.
void QueueToMainThread(std::function<void()> pProcedure)
{
  QMetaObject::invokeMethod(qApp, std::move(pProcedure), Qt::QueuedConnection);
}

// ---- Delay ---------------------------------------------------------------------------

class SysUtilsDelay : public ::testing::Test
{
protected:
  // A call left over from an earlier test would otherwise run inside this test's first Delay.
  void SetUp() override { DrainMainThreadQueue(); }
  void TearDown() override
  {
    // The pump is static state that outlives the fixture. SetMessagePumpReturnsThePreviousPump
    // expects to find none installed, so each test of this fixture has to leave it null.
    TSystem::SetMessagePump(nullptr);
    DrainMainThreadQueue();
  }

  // The pump is a plain function pointer and can carry no state of its own, so the record is
  // static. Entries survive from one test to the next, hence the clear() before a test looks at
  // it. No lock guards it: it is read only after Delay has returned or the worker has been joined.
  static inline std::vector<TSystem::TProcessMessages> sPumped;
  static void RecordingPump(TSystem::TProcessMessages pMode) { sPumped.push_back(pMode); }
};

TEST_F(SysUtilsDelay, ZeroReturnsAtOnceWithoutRunningAnything)
{
  TSystem::SetMessagePump(&RecordingPump);
  sPumped.clear();
  // The procedure is still queued when the test body ends, and TearDown then runs it. The captured
  // copy of the shared pointer keeps the flag alive until that moment; a reference to a local
  // would dangle.
  auto lRan = std::make_shared<bool>(false);
  QueueToMainThread([lRan] { *lRan = true; });
  for (auto lMode : {TSystem::pmNoMessages, TSystem::pmAllMessages, TSystem::pmDefault})
    TSystem::Delay(0, lMode);
  EXPECT_FALSE(*lRan);
  EXPECT_TRUE(sPumped.empty());
}

TEST_F(SysUtilsDelay, MainThreadRunsQueuedProceduresInEveryMode)
{
  for (auto lMode : {TSystem::pmNoMessages, TSystem::pmPaintMessages, TSystem::pmAllMessages, TSystem::pmDialogMessages,
                     TSystem::pmDefault}) {
    SCOPED_TRACE(static_cast<int>(lMode));
    // A new flag for each mode, so that a run under an earlier mode cannot satisfy the check for a
    // later one. pmNoMessages is expected to run the procedure as well: that mode holds back the
    // pump, not the queued calls.
    auto lRan = std::make_shared<bool>(false);
    QueueToMainThread([lRan] { *lRan = true; });
    TSystem::Delay(20, lMode);
    EXPECT_TRUE(*lRan);
  }
}

TEST_F(SysUtilsDelay, ProcedureQueuedByAWorkerRunsWhileTheMainThreadWaits)
{
  auto lRan = std::make_shared<std::atomic<bool>>(false);
  std::thread lWorker([lRan] { QueueToMainThread([lRan] { *lRan = true; }); });
  // Joining before the wait means the call is already posted when Delay starts, so the result
  // depends on which thread queued it and not on timing.
  lWorker.join();
  TSystem::Delay(20, TSystem::pmNoMessages);
  EXPECT_TRUE(lRan->load());
}

TEST_F(SysUtilsDelay, PumpIsCalledWithTheModeExceptForNoMessages)
{
  TSystem::SetMessagePump(&RecordingPump);
  for (auto lMode : {TSystem::pmNoMessages, TSystem::pmPaintMessages, TSystem::pmAllMessages, TSystem::pmDialogMessages,
                     TSystem::pmDefault}) {
    SCOPED_TRACE(static_cast<int>(lMode));
    sPumped.clear();
    TSystem::Delay(20, lMode);
    if (lMode == TSystem::pmNoMessages) {
      EXPECT_TRUE(sPumped.empty());
    } else {
      // At least one call is required, since the loop below would pass without checking anything
      // on an empty record.
      ASSERT_FALSE(sPumped.empty());
      for (auto lPumped : sPumped)
        EXPECT_EQ(lPumped, lMode);
    }
  }
}

// Between the events it pumps for, the main thread's Delay sleeps: a procedure another
// thread hands over runs when it arrives, long before the delay ends, while the quiet rest
// of the delay pumps only a few times (in slices of 5 ms it would pump some 200 times).
TEST_F(SysUtilsDelay, MainThreadPumpsWhenAProcedureArrivesAndOtherwiseSleeps)
{
  TSystem::SetMessagePump(&RecordingPump);
  sPumped.clear();
  const uint64_t lStart = TSystem::TickCount();
  // -1 means "never ran". Nothing but Delay handles posted events before the value is read, so a
  // procedure that Delay missed leaves -1 behind and fails the first check on lRanAt, while one
  // that ran late fails the second.
  auto lRanAt = std::make_shared<std::atomic<int64_t>>(-1);
  std::thread lWorker([lRanAt, lStart] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This is QueueOnMainThread, not the local helper QueueToMainThread: the wake-up of a sleeping
    // Delay is tested through the library's own way of handing over a procedure.
    QueueOnMainThread([lRanAt, lStart] { lRanAt->store(int64_t(TSystem::TickCount() - lStart)); });
  });
  TSystem::Delay(1000, TSystem::pmDefault);
  lWorker.join();
  EXPECT_GE(TSystem::TickCount() - lStart, 1000u);
  ASSERT_GE(lRanAt->load(), 0);
  EXPECT_LT(lRanAt->load(), 1000);
  // The bound leaves room for the first pump, the one for the arriving procedure and a few
  // spurious wake-ups, yet stays far below what fixed short slices would give.
  EXPECT_LE(sPumped.size(), 10u);
}

TEST_F(SysUtilsDelay, SetMessagePumpReturnsThePreviousPump)
{
  // The null result relies on every earlier test of the fixture having removed its pump in
  // TearDown.
  EXPECT_EQ(TSystem::SetMessagePump(&RecordingPump), nullptr);
  EXPECT_EQ(TSystem::SetMessagePump(nullptr), &RecordingPump);
}

TEST_F(SysUtilsDelay, WorkerOnlySleeps)
{
  // A call queued to an object of the worker thread would run if Delay pumped there.
  TSystem::SetMessagePump(&RecordingPump);
  sPumped.clear();
  // Starts as true and is cleared by the worker, so the final EXPECT_FALSE also proves that the
  // worker got as far as its own code.
  bool lRan = true;
  uint64_t lElapsed = 0;
  std::thread lWorker([&] {
    lRan = false;
    // A QObject belongs to the thread that creates it, so its queued calls wait in the worker's
    // queue. The object dies at the end of the lambda, and Qt drops the call still pending for it.
    auto lObject = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        lObject.get(), [&lRan] { lRan = true; }, Qt::QueuedConnection);
    const uint64_t lStart = TSystem::TickCount();
    TSystem::Delay(100, TSystem::pmAllMessages);
    lElapsed = TSystem::TickCount() - lStart;
  });
  lWorker.join();
  EXPECT_FALSE(lRan);
  EXPECT_TRUE(sPumped.empty());
  EXPECT_GE(lElapsed, 100u);
}

// ---- timing --------------------------------------------------------------------------

TEST(SysUtils, TickCountCountsMillisecondsSinceBoot)
{
  timespec lBoot{};
  // The boot clock is read before TickCount, so the tick can only be equal or later. Both are cut
  // to whole milliseconds: 12 s and 345678901 ns give 12 * 1000 + 345 = 12345.
  clock_gettime(CLOCK_BOOTTIME, &lBoot);
  const uint64_t lTick = TSystem::TickCount();
  const uint64_t lBootMs = static_cast<uint64_t>(lBoot.tv_sec) * 1000u + lBoot.tv_nsec / 1000000u;
  EXPECT_GE(lTick, lBootMs);
  // The subtraction is unsigned: a tick below lBootMs would wrap to a huge number and fail here
  // too.
  EXPECT_LT(lTick - lBootMs, 1000u);
}

TEST(SysUtils, IsTimeElapsed)
{
  const uint64_t lNow = TSystem::TickCount();
  // The limit is inclusive: a span of 0 has elapsed at once, and a start exactly 1000 ms back has
  // used up 1000 ms. For the future start below, now - start wraps to 2^64 - 3600000, far more
  // than 1000.
  EXPECT_TRUE(TSystem::IsTimeElapsed(lNow, 0));
  EXPECT_TRUE(TSystem::IsTimeElapsed(lNow - 1000, 1000));
  EXPECT_FALSE(TSystem::IsTimeElapsed(lNow, 3600u * 1000u));
  // Unsigned arithmetic: a start in the future counts as long elapsed.
  EXPECT_TRUE(TSystem::IsTimeElapsed(lNow + 3600u * 1000u, 1000));
}

// ---- error codes and handles ---------------------------------------------------------

TEST(SysUtils, IsAccessDeniedError)
{
  // Neighbouring values show that single codes count and not a range: 1326 is accepted, 1327 is
  // not. The whole value is compared: 0x80070005 is refused although its low 16 bits are 5, which
  // alone is accepted.
  struct TCase
  {
    uint32_t Code;
    bool Expected;
  } const lCases[] = {{5, true},  {53, true}, {64, true}, {65, true},  {1326, true},  {1920, true},
                      {0, false}, {2, false}, {3, false}, {32, false}, {1327, false}, {0x80070005u, false}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TSystem::IsAccessDeniedError(lCase.Code), lCase.Expected) << lCase.Code;
}

TEST(SysUtils, IsValidHandle)
{
  // Just 0 and -1 are refused here. -2 passes, so a check for negative values would be wrong.
  EXPECT_FALSE(TSystem::IsValidHandle(0));
  EXPECT_FALSE(TSystem::IsValidHandle(-1));
  EXPECT_TRUE(TSystem::IsValidHandle(1));
  EXPECT_TRUE(TSystem::IsValidHandle(-2));
}

TEST(SysUtils, GetLastErrorMessage)
{
  SetLastError(ERROR_SUCCESS);
  EXPECT_TRUE(TSystem::GetLastErrorMessage().isEmpty());
  SetLastError(ERROR_ACCESS_DENIED);
  // The last error is state of its own that the call reads, so it is set directly before. Reading
  // the message must leave the code in place, because the next line asks for it again; that line
  // also rules out two empty texts being equal.
  EXPECT_EQ(TSystem::GetLastErrorMessage(), SysErrorMessage(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(TSystem::GetLastErrorMessage().isEmpty());
  SetLastError(ERROR_SUCCESS);
}

// ---- TConvert ------------------------------------------------------------------------

TEST(Convert, HalvesAndWholes)
{
  // The low half comes first in the argument order. In the fifth row High 0x01234567 moves up 32
  // bits and Low 0x89ABCDEF fills the rest, giving 0x0123456789ABCDEF. The third row catches a
  // sign-extended low half, which would give -1 instead of 0xFFFFFFFF; the last one takes the sign
  // from the top bit of High.
  struct TCase
  {
    uint32_t Low;
    uint32_t High;
    int64_t Signed;
    uint64_t Unsigned;
  } const lCases[] = {
      {0, 0, 0, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, -1, 0xFFFFFFFFFFFFFFFFull},
      {0xFFFFFFFFu, 0, 0xFFFFFFFFll, 0xFFFFFFFFull},
      {0, 1, 0x100000000ll, 0x100000000ull},
      {0x89ABCDEFu, 0x01234567u, 0x0123456789ABCDEFll, 0x0123456789ABCDEFull},
      {0, 0x80000000u, INT64_MIN, 0x8000000000000000ull},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Unsigned);
    EXPECT_EQ(TConvert::DoubleDWORDToInt64(lCase.Low, lCase.High), lCase.Signed);
    EXPECT_EQ(TConvert::DoubleDWORDToUInt64(lCase.Low, lCase.High), lCase.Unsigned);
    // Starting at 1 exposes a half that is not written, for example in the row of zeros.
    uint32_t lLow = 1;
    uint32_t lHigh = 1;
    TConvert::Int64ToDoubleDWord(lCase.Signed, lLow, lHigh);
    EXPECT_EQ(lLow, lCase.Low);
    EXPECT_EQ(lHigh, lCase.High);
    // Reset, because the signed conversion has already left the expected halves in both variables.
    lLow = lHigh = 1;
    TConvert::UInt64ToDoubleDWord(lCase.Unsigned, lLow, lHigh);
    EXPECT_EQ(lLow, lCase.Low);
    EXPECT_EQ(lHigh, lCase.High);
  }
}

// ---- executable, memory --------------------------------------------------------------

TEST(SysUtils, ExecutingFileAndDir)
{
  const QString lFile = TSystem::GetExecutingFile();
  const QString lDir = TSystem::GetExecutingDir();
  EXPECT_EQ(lFile, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  // The folder carries its closing slash, so callers append a file name without a separator. Both
  // paths are canonical: symbolic links on the way to the program are resolved.
  ASSERT_TRUE(lDir.endsWith(QLatin1Char('/')));
  EXPECT_EQ(lDir, QFileInfo(lFile).canonicalPath() + QLatin1Char('/'));
  EXPECT_EQ(lDir + QFileInfo(lFile).fileName(), lFile);
}

TEST(SysUtils, MemoryFigures)
{
  EXPECT_GT(TSystem::GetFreeAvailableMemory(), 0u);
  const uint32_t lGranularity = TSystem::GetMemoryAllocationGranularity();
  EXPECT_EQ(lGranularity, static_cast<uint32_t>(getpagesize()));
  // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 4097 & 4096 would
  // be 4096.
  EXPECT_EQ(lGranularity & (lGranularity - 1), 0u);
}

// ---- environment ---------------------------------------------------------------------

class SysUtilsEnvironment : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(TSystem::SetEnvironmentVariable(QStringLiteral("KORVALIN_TEST_VAR"), QStringLiteral("value")));
    // The test process might have inherited this name; the cases below need it to be undefined.
    qunsetenv("KORVALIN_TEST_UNKNOWN");
    // Shells define "_"; it must not eat the text between two placeholders.
    qputenv("_", QByteArray("underscore"));
  }
  void TearDown() override { qunsetenv("KORVALIN_TEST_VAR"); }
};

TEST_F(SysUtilsEnvironment, ExpandEnvironmentStrings)
{
  const QString lDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // If the closing "%" of an unknown name could open the next one, "%_%" between two unknown names
  // would be read as the variable "_" and become "underscore". In "%%KORVALIN_TEST_VAR%" the first
  // two signs enclose an empty name and are passed over together, which leaves a lone "%" at the
  // end. Variable names are case-sensitive, the MYDOCUMENTS placeholder is not.
  struct TCase
  {
    QString Input;
    QString Expected;
  } const lCases[] = {
      {QStringLiteral(""), QStringLiteral("")},
      {QStringLiteral("plain text"), QStringLiteral("plain text")},
      {QStringLiteral("%KORVALIN_TEST_VAR%"), QStringLiteral("value")},
      {QStringLiteral("a%KORVALIN_TEST_VAR%b%KORVALIN_TEST_VAR%c"), QStringLiteral("avaluebvaluec")},
      {QStringLiteral("%KORVALIN_TEST_UNKNOWN%"), QStringLiteral("%KORVALIN_TEST_UNKNOWN%")},
      // An unknown name is skipped whole: its closing "%" opens nothing.
      {QStringLiteral("%KORVALIN_TEST_UNKNOWN%KORVALIN_TEST_VAR%"),
       QStringLiteral("%KORVALIN_TEST_UNKNOWN%KORVALIN_TEST_VAR%")},
      {QStringLiteral("%KORVALIN_TEST_UNKNOWN%_%KORVALIN_TEST_UNKNOWN%"),
       QStringLiteral("%KORVALIN_TEST_UNKNOWN%_%KORVALIN_TEST_UNKNOWN%")},
      {QStringLiteral("%KORVALIN_TEST_UNKNOWN%-%KORVALIN_TEST_VAR%"), QStringLiteral("%KORVALIN_TEST_UNKNOWN%-value")},
      {QStringLiteral("100% sure"), QStringLiteral("100% sure")},
      {QStringLiteral("%%"), QStringLiteral("%%")},
      {QStringLiteral("%%KORVALIN_TEST_VAR%"), QStringLiteral("%%KORVALIN_TEST_VAR%")},
      {QStringLiteral("%korvalin_test_var%"), QStringLiteral("%korvalin_test_var%")},
      {QStringLiteral("%MYDOCUMENTS%/x"), lDocuments + QStringLiteral("/x")},
      {QStringLiteral("%MyDocuments%"), lDocuments},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TSystem::ExpandEnvironmentStrings(lCase.Input), lCase.Expected) << qPrintable(lCase.Input);
}

TEST_F(SysUtilsEnvironment, DateAndTimePlaceholdersIgnoreCase)
{
  // Around midnight the date may change between the call and the check: take both sides.
  const QDate lBefore = QDate::currentDate();
  // The underscore can serve as separator because the date and time texts contain only digits and
  // hyphens, for example 07-08-09 for the time.
  const QString lExpanded = TSystem::ExpandEnvironmentStrings(QStringLiteral("%date%_%Time%_%DATE%"));
  const QDate lAfter = QDate::currentDate();
  const QStringList lParts = lExpanded.split(QLatin1Char('_'));
  ASSERT_EQ(lParts.size(), 3) << qPrintable(lExpanded);
  EXPECT_TRUE(lParts[0] == lBefore.toString(QStringLiteral("yyyy-MM-dd")) ||
              lParts[0] == lAfter.toString(QStringLiteral("yyyy-MM-dd")))
      << qPrintable(lParts[0]);
  EXPECT_EQ(lParts[2], lParts[0]);
  // QTime::fromString gives an invalid time for text that does not fit the format, so isValid()
  // checks the form as well as the range.
  const QTime lTime = QTime::fromString(lParts[1], QStringLiteral("HH-mm-ss"));
  EXPECT_TRUE(lTime.isValid()) << qPrintable(lParts[1]);
}

TEST_F(SysUtilsEnvironment, VariablesExpandBeforePlaceholders)
{
  // The value is itself a placeholder. Expanding the variable first yields "%MYDOCUMENTS%", which
  // the later step turns into the folder; in the opposite order that text would be left in the
  // result.
  ASSERT_TRUE(TSystem::SetEnvironmentVariable(QStringLiteral("KORVALIN_TEST_VAR"), QStringLiteral("%MYDOCUMENTS%")));
  EXPECT_EQ(TSystem::ExpandEnvironmentStrings(QStringLiteral("%KORVALIN_TEST_VAR%")),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

TEST_F(SysUtilsEnvironment, SetEnvironmentVariable)
{
  EXPECT_TRUE(TSystem::SetEnvironmentVariable(QStringLiteral("KORVALIN_TEST_VAR"), QStringLiteral("äöü")));
  EXPECT_EQ(qEnvironmentVariable("KORVALIN_TEST_VAR"), QStringLiteral("äöü"));
  // A null value does not remove the variable: it stays defined and becomes empty.
  EXPECT_TRUE(TSystem::SetEnvironmentVariable(QStringLiteral("KORVALIN_TEST_VAR"), QString()));
  EXPECT_TRUE(qEnvironmentVariableIsSet("KORVALIN_TEST_VAR"));
  EXPECT_TRUE(qEnvironmentVariableIsEmpty("KORVALIN_TEST_VAR"));
  for (const QString& lBadName : {QString(), QStringLiteral("A=B")}) {
    // Cleared in each round, so that the code left by the first bad name cannot pass for the error
    // of the second.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(TSystem::SetEnvironmentVariable(lBadName, QStringLiteral("x"))) << qPrintable(lBadName);
    EXPECT_EQ(GetLastError(), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  }
}

// ---- computer names ------------------------------------------------------------------

QString ShortHostName()
{
  // The zeroed buffer and the size reduced by one keep the text terminated even if the name is
  // cut. If the call fails, the result is empty and the caller's ASSERT stops the test. "box.lan"
  // gives "box"; a name without a dot is returned whole.
  char lBuffer[256] = {};
  gethostname(lBuffer, sizeof(lBuffer) - 1);
  return QString::fromUtf8(lBuffer).section(QLatin1Char('.'), 0, 0);
}

TEST(SysUtils, ComputerNameForms)
{
  const QString lHost = ShortHostName();
  ASSERT_FALSE(lHost.isEmpty());
  EXPECT_EQ(TSystem::GetComputerName(ComputerNameDnsHostname), lHost);
  EXPECT_EQ(TSystem::GetComputerName(ComputerNamePhysicalDnsHostname), lHost);
  EXPECT_EQ(TSystem::GetComputerName(ComputerNameNetBIOS), lHost.toUpper().left(15));
  const QString lDomain = TSystem::GetComputerName(ComputerNameDnsDomain);
  const QString lFullyQualified = TSystem::GetComputerName(ComputerNameDnsFullyQualified);
  // Both come from the resolver; when it does not know this host, both are empty.
  if (!lFullyQualified.isEmpty()) {
    EXPECT_EQ(lFullyQualified, lDomain.isEmpty() ? lHost : lHost + QLatin1Char('.') + lDomain);
  }
  // Values outside the known forms, at the upper end and below zero, give an empty name.
  EXPECT_TRUE(TSystem::GetComputerName(ComputerNameMax).isEmpty());
  EXPECT_TRUE(TSystem::GetComputerName(static_cast<_COMPUTER_NAME_FORMAT>(-1)).isEmpty());
}

TEST(SysUtils, ComputerNameIsAskedOncePerFormAndCached)
{
  // In a child process with its own host name: a form asked before the rename keeps its
  // answer, a form asked first after the rename sees the new name.
  const pid_t lChild = fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) {
    // Makes sure the answer for this form is cached before the rename. Failures are reported by
    // exit code, since an EXPECT in the child would be recorded only in the child's memory: 1 for
    // a changed cached answer, 2 for a wrong name in the new form, 77 for a missing permission.
    const QString lBefore = TSystem::GetComputerName(ComputerNameDnsHostname);
    // The private host name space has to come before sethostname, otherwise the rename would hit
    // the whole machine.
    if (unshare(CLONE_NEWUTS) != 0)
      _exit(77);
    static const char cNewName[] = "korvalin-renamed-host";
    if (sethostname(cNewName, sizeof(cNewName) - 1) != 0)
      _exit(77);
    if (TSystem::GetComputerName(ComputerNameDnsHostname) != lBefore)
      _exit(1);
    // No other test asks for this form, so it is not in the cache inherited from the parent.
    if (TSystem::GetComputerName(ComputerNamePhysicalNetBIOS) != QStringLiteral("KORVALIN-RENAME"))
      _exit(2);
    _exit(0);
  }
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  ASSERT_TRUE(WIFEXITED(lStatus));
  // Checked before the comparison with 0, so that a system which forbids the rename skips the test
  // instead of failing it.
  if (WEXITSTATUS(lStatus) == 77)
    GTEST_SKIP() << "cannot give a child process its own host name here";
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
}

} // namespace
