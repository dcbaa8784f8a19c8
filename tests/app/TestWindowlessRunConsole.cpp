// The built korvalin run from outside without a window, as a user at a terminal or a script
// meets it: the dialogs of a silent run on standard error, a /LOOP run that scans until it
// is interrupted, a run that a signal stops in the middle of its scan, and the progress line
// a terminal's standard error shows while a scan runs.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <limits.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

class WindowlessRunConsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
    fTree = InHome(S("tree"));
    const TGeneratedTree lTree =
        BuildGeneratedTree(fTree, {S("--files"), S("300"), S("--dirs"), S("30"), S("--seed"), S("11")});
    ASSERT_FIXTURE(lTree.Outcome());
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  TProgramOptions Options() const { return KorvalinRun::Options(fHome.path()); }

  // The whole run of korvalin (started, ended, not killed by the guard).
  static TProgramRun RunKorvalin(const QStringList& pArguments, const TProgramOptions& pOptions)
  {
    const TProgramRun lRun = RunProgram(KorvalinExecutable(), pArguments, pOptions);
    EXPECT_TRUE(lRun.Started && !lRun.TimedOut) << pArguments.join(u' ').toStdString();
    return lRun;
  }

  static qsizetype Occurrences(const QByteArray& pText, const QByteArray& pPart) { return pText.count(pPart); }

  QTemporaryDir fHome;
  QString fTree;
};

// Every dialog of a silent run is a line on standard error, once, and answered at once:
// standard output holds the reports only.
TEST_F(WindowlessRunConsole, EveryDialogOfASilentRunReachesStandardErrorOnce)
{
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    QList<QByteArray> Texts; // each on standard error once
    bool Fails;
  };
  {
    QFile lBlocker(InHome(S("blocker")));
    ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  }
  const TCase cCases[] = {
      {"a warning: several scans into one snapshot",
       {S("/SCAN"), fTree, fTree + S("/d00000"), S("/NOGUI"), S("/SQLITE"), InHome(S("c.sqlite"))},
       {"Multiple scans can't be exported to a single SQLite file.",
        "Korvalin will create separate files and deduce their names."},
       false},
      {"an error: an unknown column",
       {S("/SCAN"), fTree, S("/NOGUI"), S("/USECOLUMNS"), S("Size,Bogus"), S("/CSV"), InHome(S("a.csv"))},
       {"Unknown Column \"Bogus\"."},
       true},
      {"an error: a report whose folder is a file",
       {S("/SCAN"), fTree, S("/NOGUI"), S("/HTML"), InHome(S("blocker/r.html"))},
       {"The directory name is invalid: " + QFile::encodeName(InHome(S("blocker")))},
       true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const TProgramRun lRun = RunKorvalin(lCase.Arguments, Options());
    if (lCase.Fails)
      EXPECT_GT(lRun.ExitCode, 0);
    else
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    for (const QByteArray& lText : lCase.Texts) {
      EXPECT_EQ(Occurrences(lRun.Errors, lText), 1) << lText.toStdString() << "\n" << lRun.Errors.toStdString();
      EXPECT_EQ(Occurrences(lRun.Output, lText), 0) << lText.toStdString() << "\n" << lRun.Output.toStdString();
    }
  }
  // The warned-about scans were written all the same, each to a file of its own.
  EXPECT_TRUE(QFileInfo(InHome(S("c.sqlite"))).isFile());
  EXPECT_EQ(QDir(fHome.path()).entryList({S("c_*.sqlite")}, QDir::Files).size(), 1);
}

// A /LOOP run scans again and again until SIGINT or SIGTERM ends it: its reports stay
// whole, and the interruption is its normal end (exit code 0). The test wakes on the
// second report (on standard output, or the scan file's rename over its target) and
// interrupts the run then.
TEST_F(WindowlessRunConsole, ALoopScansUntilInterruptedAndEndsCleanly)
{
  struct TCase
  {
    const char* Name;
    QStringList Export; // none: the text report on standard output
    int Signal;
  };
  const QString lScanFile = InHome(S("loop.xml"));
  const TCase cCases[] = {
      {"text report on standard output, SIGINT", {}, SIGINT},
      {"scan file, SIGTERM", {S("/XML"), lScanFile}, SIGTERM},
  };
  const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fTree);
  // The root row's size, as every text report of the tree prints it.
  const QByteArray lReportMark = " " + QByteArray::number(lExpected.Size) + " ";
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const int lWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(lWatch, 0);
    ASSERT_GE(::inotify_add_watch(lWatch, QFile::encodeName(fHome.path()).constData(), IN_MOVED_TO | IN_CLOSE_WRITE),
              0);
    int lScanFilesWritten = 0;
    bool lInterrupted = false;
    TProgramOptions lOptions = Options();
    lOptions.Timeout = std::chrono::seconds(60);
    lOptions.WakeDescriptor = lWatch;
    lOptions.WhileRunning = [&](const TProgramRun& pSoFar, int pProcessId) {
      alignas(inotify_event) char lEvents[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
      ssize_t lRead;
      while ((lRead = ::read(lWatch, lEvents, sizeof(lEvents))) > 0)
        for (ssize_t i = 0; i < lRead;) {
          const auto* lEvent = reinterpret_cast<const inotify_event*>(lEvents + i);
          if ((lEvent->mask & IN_MOVED_TO) && lEvent->len > 0 && QByteArray(lEvent->name) == "loop.xml")
            ++lScanFilesWritten;
          i += ssize_t(sizeof(inotify_event) + lEvent->len);
        }
      const int lReports = lCase.Export.isEmpty() ? int(pSoFar.Output.count(lReportMark)) : lScanFilesWritten;
      if (lReports >= 2 && !lInterrupted) {
        lInterrupted = true;
        ::kill(pProcessId, lCase.Signal);
      }
    };
    const TProgramRun lRun =
        RunKorvalin(QStringList{S("/SCAN"), fTree, S("/NOGUI"), S("/NOUNITS"), S("/LOOP")} + lCase.Export, lOptions);
    ::close(lWatch);
    EXPECT_TRUE(lInterrupted) << "the run ended by itself before its second scan; standard error:\n"
                              << lRun.Errors.toStdString();
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    if (lCase.Export.isEmpty()) {
      EXPECT_GE(lRun.Output.count(lReportMark), 2) << lRun.Output.left(2000).toStdString();
    } else {
      EXPECT_TRUE(RunProgram(S("xmllint"), {S("--noout"), lScanFile}).Succeeded());
      QFile lFile(lScanFile);
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
      EXPECT_TRUE(lFile.readAll().contains("Size=\"" + QByteArray::number(lExpected.Size) + "\""));
      // No temporary file of an export is left beside the report.
      EXPECT_EQ(QDir(fHome.path()).entryList({S("*loop*")}, QDir::Files | QDir::Hidden), QStringList{S("loop.xml")});
    }
  }
}

// A WebDAV peer whose folder "held" is never answered: the one asking for it first makes
// the file named by the peer's data (the test wakes on it), then waits until the peer is
// stopped. Every other folder lists "held" and a file.
const char* const cHeldDavScript = R"py(
import http.server, socketserver, sys, threading
marker = open(sys.argv[1], "rb").read().decode()
never = threading.Event()
def entry(href, folder):
    kind = "<D:resourcetype><D:collection/></D:resourcetype>" if folder else \
        "<D:resourcetype/><D:getcontentlength>7</D:getcontentlength>"
    return ("<D:response><D:href>%s</D:href><D:propstat><D:prop>%s</D:prop>"
            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>" % (href, kind))
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_PROPFIND(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self.path.startswith("/dav/held"):
            open(marker, "w").close()
            never.wait()
            return
        answer = ('<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">' + entry("/dav/", True) +
                  entry("/dav/held/", True) + entry("/dav/a.txt", False) + "</D:multistatus>").encode()
        self.send_response(207)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
)py";

// A run without a window that SIGTERM or SIGINT stops while its scan runs ends with 128 plus
// the signal and says on standard error that the scan was stopped and is incomplete, naming
// it and that the run's reports do not hold it: no report is written from the partial tree,
// and a report file shared with a scan that ended holds that scan alone. The scan is held
// on a folder the peer never answers; the signal is sent once the peer was asked for it
// (and the ended scan's report was renamed into place).
TEST_F(WindowlessRunConsole, ARunStoppedBySignalSaysItsScanIsIncomplete)
{
  if (!TScriptedHttpPeer::Available())
    GTEST_SKIP() << "/usr/bin/python3 is missing";
  struct TCase
  {
    const char* Name;
    int Signal;
    bool WithEndedScan; // the generated tree scanned as well, into the same report
  };
  const TCase cCases[] = {
      {"SIGTERM, the held scan alone", SIGTERM, false},
      {"SIGINT, the held scan alone", SIGINT, false},
      {"SIGTERM, beside a scan that ended", SIGTERM, true},
  };
  int lRunNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lMarker = InHome(S("held"));
    QFile::remove(lMarker);
    const QString lReport = InHome(S("stopped%1.csv").arg(++lRunNumber));
    auto lPeer = std::make_unique<TScriptedHttpPeer>();
    std::string lWhyNot;
    ASSERT_TRUE(lPeer->Start(cHeldDavScript, QFile::encodeName(lMarker), lWhyNot)) << lWhyNot;
    const QString lAddress = S("http://127.0.0.1:%1/dav/").arg(lPeer->Port());
    const QByteArray lSaid = "The scan of \"" + lAddress.toUtf8() +
                             "\" was stopped and is incomplete; the reports of this run do not hold it.";
    const int lWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(lWatch, 0);
    ASSERT_GE(::inotify_add_watch(lWatch, QFile::encodeName(fHome.path()).constData(), IN_CLOSE_WRITE | IN_MOVED_TO),
              0);
    bool lSignalled = false;
    TProgramOptions lOptions = Options();
    lOptions.Timeout = std::chrono::seconds(60);
    lOptions.WakeDescriptor = lWatch;
    lOptions.WhileRunning = [&](const TProgramRun& pSoFar, int pProcessId) {
      alignas(inotify_event) char lEvents[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
      while (::read(lWatch, lEvents, sizeof(lEvents)) > 0) {
      }
      if (!lSignalled && QFileInfo::exists(lMarker) && (!lCase.WithEndedScan || QFileInfo::exists(lReport))) {
        lSignalled = true;
        ::kill(pProcessId, lCase.Signal);
      }
      // Once the run has said so, the held request is let go (the peer stops): the run then
      // ends without waiting for the request to stall.
      if (lSignalled && lPeer && pSoFar.Errors.contains(lSaid))
        lPeer.reset();
    };
    QStringList lArguments{S("/SCAN")};
    if (lCase.WithEndedScan)
      lArguments << fTree;
    lArguments << lAddress << S("/NOGUI") << S("/NOUNITS") << S("/CSV") << lReport;
    const TProgramRun lRun = RunKorvalin(lArguments, lOptions);
    ::close(lWatch);
    ASSERT_TRUE(lSignalled) << "the scan never asked for the held folder; standard error:\n"
                            << lRun.Errors.toStdString();
    EXPECT_EQ(lRun.ExitCode, 128 + lCase.Signal) << lRun.Errors.toStdString();
    // Said once, on a line of its own (CR LF, as every line there): no folder had been
    // marked as not scanned yet (the held one was still being read), so no count follows.
    EXPECT_EQ(Occurrences(lRun.Errors, lSaid + "\r\n"), 1) << lRun.Errors.toStdString();
    EXPECT_FALSE(lRun.Output.contains("was stopped")) << lRun.Output.toStdString();
    // No temporary file of a report is left; the report exists only for the scan that
    // ended, and holds that scan alone.
    const QStringList lLeft = QDir(fHome.path()).entryList({S("*stopped*")}, QDir::Files | QDir::Hidden);
    if (!lCase.WithEndedScan) {
      EXPECT_EQ(lLeft, QStringList{});
      continue;
    }
    EXPECT_EQ(lLeft, QStringList{QFileInfo(lReport).fileName()});
    QFile lFile(lReport);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    const QByteArray lCsv = lFile.readAll();
    const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fTree);
    EXPECT_TRUE(lCsv.contains(QFile::encodeName(fTree) + "/\"," + QByteArray::number(lExpected.Size) + ","))
        << lCsv.left(2000).toStdString();
    EXPECT_FALSE(lCsv.contains("127.0.0.1")) << lCsv.left(2000).toStdString();
  }
}

// While standard error is a terminal, a scan shows one progress line (folders, files, size,
// elapsed time), redrawn in place at most ten times a second and taken away at the end; a
// redirected standard error gets none of it.
TEST_F(WindowlessRunConsole, AScanShowsAProgressLineOnlyOnATerminal)
{
  const KorvalinRun::TCount lExpected = KorvalinRun::CountWithFind(fTree);
  const QRegularExpression lLine(S("^Scanning: ([\\d,]+) folders, ([\\d,]+) files, [\\d.,]+ \\w+, \\d+:\\d\\d$"));
  for (const bool lTerminal : {true, false}) {
    SCOPED_TRACE(lTerminal ? "standard error on a terminal" : "standard error redirected");
    TProgramOptions lOptions = Options();
    lOptions.ErrorsOnTerminal = lTerminal;
    QElapsedTimer lClock;
    lClock.start();
    const TProgramRun lRun =
        RunKorvalin({S("/SCAN"), fTree, S("/NOGUI"), S("/CSV"), InHome(lTerminal ? S("t.csv") : S("r.csv"))}, lOptions);
    const qint64 lElapsedMs = lClock.elapsed();
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    const QByteArray& lErrors = lRun.Errors;
    if (!lTerminal) {
      EXPECT_FALSE(lErrors.contains("\x1b[K")) << lErrors.toStdString();
      EXPECT_FALSE(lErrors.contains("Scanning:")) << lErrors.toStdString();
      EXPECT_FALSE(lRun.Output.contains("Scanning:"));
      continue;
    }
    // Each drawing: a carriage return, the line, erase to its end; the removal: a carriage
    // return and the erase alone. Nothing else is written here.
    const QList<QByteArray> lParts = lErrors.split('\r');
    int lDrawn = 0;
    bool lRemovedAfterLast = false;
    for (const QByteArray& lPart : lParts) {
      if (lPart.isEmpty())
        continue;
      ASSERT_TRUE(lPart.endsWith("\x1b[K")) << lErrors.toStdString();
      const QString lText = QString::fromUtf8(lPart.chopped(3));
      if (lText.isEmpty()) {
        lRemovedAfterLast = true;
        continue;
      }
      const QRegularExpressionMatch lMatch = lLine.match(lText);
      ASSERT_TRUE(lMatch.hasMatch()) << lText.toStdString();
      EXPECT_LE(lMatch.captured(1).remove(u',').toLongLong(), lExpected.Folders);
      EXPECT_LE(lMatch.captured(2).remove(u',').toLongLong(), lExpected.Files);
      ++lDrawn;
      lRemovedAfterLast = false;
    }
    EXPECT_GE(lDrawn, 1) << lErrors.toStdString();
    EXPECT_TRUE(lRemovedAfterLast) << lErrors.toStdString();
    EXPECT_LE(lDrawn, 2 + lElapsedMs / 100) << lErrors.toStdString();
  }
}

} // namespace
