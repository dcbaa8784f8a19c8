// Thumbnails: the desktop cache's rules (an entry counts only for the file's URI and
// modification time; links, oversized entries and other formats are ignored; new entries
// are private and renamed into place), the fallbacks, and the thumbnailers (argument
// lists, time limit, output limit).
#include "shellitems/Qiv.Shell.ThumbnailCache.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/Qiv.Shell.Thumbnailers.h"
#include "tests/shellitems/ShellNamespaceTestSupport.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A temporary XDG_CACHE_HOME and a folder of files to make thumbnails of.
class ThumbnailTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(QDir().mkpath(Files()));
    fCacheHome = std::make_unique<TScopedEnvironmentVariable>(
        "XDG_CACHE_HOME", QFile::encodeName(fRoot.path() + QStringLiteral("/cache")));
  }
  QString Files() const { return fRoot.path() + QStringLiteral("/files"); }
  QString Root() const { return fRoot.path(); }
  // A picture file of one colour; its modification time in seconds.
  int64_t MakePicture(const QString& pPath, const QColor& pColor, const QSize& pSize = QSize(64, 64))
  {
    EXPECT_TRUE(WriteBytes(pPath, PngBytes(FilledImage(pSize, pColor))));
    return MTime(pPath);
  }
  static int64_t MTime(const QString& pPath)
  {
    struct stat lStat;
    return ::stat(QFile::encodeName(pPath).constData(), &lStat) == 0 ? int64_t(lStat.st_mtime) : -1;
  }
  // Writes pBytes as the cache entry of pPath for the 128-pixel folder.
  static void PutEntry(const QString& pPath, const QByteArray& pBytes, int pEdge = 128)
  {
    const QString lEntry = ThumbnailCachePath(pPath, pEdge);
    ASSERT_TRUE(QDir().mkpath(lEntry.section(u'/', 0, -2)));
    ASSERT_TRUE(WriteBytes(lEntry, pBytes));
  }
  static QByteArray Entry(const QString& pPath, const QImage& pImage, int64_t pMTime, const QString& pUri = {})
  {
    return PngBytes(pImage, {{QStringLiteral("Thumb::URI"), pUri.isEmpty() ? ThumbnailUri(pPath) : pUri},
                             {QStringLiteral("Thumb::MTime"), QString::number(pMTime)}});
  }
  static QImage Get(const QString& pPath, TThumbnailSource& pSource,
                    TThumbnailOptions pOptions = {QSize(128, 128), true})
  {
    return TQivThumbnailExtractor::GetThumbnailBitmap(pPath, QMimeType(), pOptions, nullptr, &pSource);
  }

  QTemporaryDir fRoot;
  std::unique_ptr<TScopedEnvironmentVariable> fCacheHome;
};

TEST_F(ThumbnailTest, AnEntryCountsOnlyForTheFilesUriAndModificationTime)
{
  struct TCase
  {
    const char* Name;
    int64_t MTimeOffset;
    const char* Uri; // "" for the file's own
    TThumbnailSource Expected;
  };
  for (const TCase& lCase :
       {TCase{"current", 0, "", TThumbnailSource::Cache}, TCase{"stale", -100, "", TThumbnailSource::Made},
        TCase{"other", 0, "file:///elsewhere.png", TThumbnailSource::Made}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = Files() + u'/' + QString::fromLatin1(lCase.Name) + QStringLiteral(" picture.png");
    const int64_t lMTime = MakePicture(lPath, Qt::green);
    PutEntry(lPath, Entry(lPath, FilledImage(QSize(128, 128), Qt::blue), lMTime + lCase.MTimeOffset,
                          QString::fromLatin1(lCase.Uri)));
    TThumbnailSource lSource;
    const QImage lImage = Get(lPath, lSource);
    EXPECT_EQ(lSource, lCase.Expected);
    EXPECT_EQ(CentreColor(lImage), lCase.Expected == TThumbnailSource::Cache ? QColor(Qt::blue) : QColor(Qt::green));
    // a remade entry replaces the old one, private, with the file's keys
    const QString lEntry = ThumbnailCachePath(lPath, 128);
    const QImage lStored = QImageReader(lEntry, "png").read();
    EXPECT_EQ(lStored.text(QStringLiteral("Thumb::MTime")),
              QString::number(lCase.Expected == TThumbnailSource::Cache ? lMTime + lCase.MTimeOffset : lMTime));
    if (lCase.Expected == TThumbnailSource::Made) {
      EXPECT_EQ(lStored.text(QStringLiteral("Thumb::URI")), ThumbnailUri(lPath));
      struct stat lStat;
      ASSERT_EQ(::lstat(QFile::encodeName(lEntry).constData(), &lStat), 0);
      EXPECT_EQ(lStat.st_mode & 07777, 0600u);
      TThumbnailSource lAgain;
      Get(lPath, lAgain);
      EXPECT_EQ(lAgain, TThumbnailSource::Cache);
    }
  }
  EXPECT_EQ(ThumbnailUri(QStringLiteral("/a b/c#%.png")), QStringLiteral("file:///a%20b/c%23%25.png"));
}

TEST_F(ThumbnailTest, EntriesThatAreLinksOversizedOrNoPngAreIgnored)
{
  const QString lElsewhere = Root() + QStringLiteral("/elsewhere.png");
  for (const char* lKind : {"link", "oversized", "bmp"}) {
    SCOPED_TRACE(lKind);
    const QString lPath = Files() + u'/' + QString::fromLatin1(lKind) + QStringLiteral(".png");
    const int64_t lMTime = MakePicture(lPath, Qt::green);
    const QByteArray lValid = Entry(lPath, FilledImage(QSize(128, 128), Qt::blue), lMTime);
    const QString lEntry = ThumbnailCachePath(lPath, 128);
    if (qstrcmp(lKind, "link") == 0) {
      // a valid entry, but reached through a link another program planted
      ASSERT_TRUE(WriteBytes(lElsewhere, lValid));
      PutEntry(lPath, "placeholder");
      QFile::remove(lEntry);
      ASSERT_EQ(::symlink(QFile::encodeName(lElsewhere).constData(), QFile::encodeName(lEntry).constData()), 0);
    } else if (qstrcmp(lKind, "oversized") == 0)
      PutEntry(lPath, lValid + QByteArray(cMaxThumbnailEntrySize, '\0'));
    else {
      QImage lImage = FilledImage(QSize(128, 128), Qt::blue);
      QByteArray lBytes;
      QBuffer lBuffer(&lBytes);
      lBuffer.open(QIODevice::WriteOnly);
      lImage.save(&lBuffer, "bmp");
      PutEntry(lPath, lBytes);
    }
    TThumbnailSource lSource;
    EXPECT_EQ(CentreColor(Get(lPath, lSource)), QColor(Qt::green));
    EXPECT_EQ(lSource, TThumbnailSource::Made);
    // the new entry replaced the link instead of writing through it
    struct stat lStat;
    ASSERT_EQ(::lstat(QFile::encodeName(lEntry).constData(), &lStat), 0);
    EXPECT_TRUE(S_ISREG(lStat.st_mode));
    EXPECT_LT(lStat.st_size, cMaxThumbnailEntrySize);
  }
  QFile lLinkTarget(lElsewhere);
  ASSERT_TRUE(lLinkTarget.open(QIODevice::ReadOnly));
  EXPECT_EQ(QImageReader(&lLinkTarget, "png").read().pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(ThumbnailTest, CachedOnlyRefusesAMuchSmallerEntryAndDeliversTheIcon)
{
  const QString lPath = Files() + QStringLiteral("/photo.png");
  const int64_t lMTime = MakePicture(lPath, Qt::green, QSize(300, 300));
  PutEntry(lPath, Entry(lPath, FilledImage(QSize(32, 32), Qt::blue), lMTime), 256);
  TThumbnailSource lSource;
  const QImage lImage = Get(lPath, lSource, TThumbnailOptions{QSize(256, 256), false, true});
  EXPECT_EQ(lSource, TThumbnailSource::Icon);
  EXPECT_EQ(lImage.size(), QSize(256, 256));
  // nothing was made: the small entry is still there
  EXPECT_EQ(QImageReader(ThumbnailCachePath(lPath, 256)).size(), QSize(32, 32));
  // an entry of about the wanted size is taken
  PutEntry(lPath, Entry(lPath, FilledImage(QSize(254, 254), Qt::blue), lMTime), 256);
  EXPECT_EQ(CentreColor(Get(lPath, lSource, TThumbnailOptions{QSize(256, 256), false, true})), QColor(Qt::blue));
  EXPECT_EQ(lSource, TThumbnailSource::Cache);
}

TEST_F(ThumbnailTest, SizesFallbacksAndCancellation)
{
  const QString lWide = Files() + QStringLiteral("/wide.png");
  MakePicture(lWide, Qt::green, QSize(400, 200));
  TThumbnailSource lSource;
  // 0 × 0 asks for 200 × 200; the aspect is kept
  EXPECT_EQ(Get(lWide, lSource, TThumbnailOptions{QSize(0, 0)}).size(), QSize(200, 100));
  EXPECT_EQ(Get(lWide, lSource, TThumbnailOptions{QSize(100, 100)}).size(), QSize(100, 50));

  // no thumbnail for a text: the icon only when asked for, on its background
  const QString lText = Files() + QStringLiteral("/notes.txt");
  ASSERT_TRUE(WriteBytes(lText, "text"));
  EXPECT_TRUE(Get(lText, lSource, TThumbnailOptions{QSize(64, 64)}).isNull());
  EXPECT_EQ(lSource, TThumbnailSource::None);
  const QImage lIcon = Get(lText, lSource, TThumbnailOptions{QSize(96, 64), true, false, 0x000000FF /* red */});
  EXPECT_EQ(lSource, TThumbnailSource::Icon);
  ASSERT_EQ(lIcon.size(), QSize(96, 64));
  EXPECT_EQ(CentreColor(lIcon), QColor(Qt::blue)); // text-x-generic of the test theme
  EXPECT_EQ(lIcon.pixelColor(1, 1), QColor(Qt::red));
  // a file that is gone has neither, whatever is asked (its row goes with it)
  EXPECT_TRUE(Get(Files() + QStringLiteral("/gone.png"), lSource, TThumbnailOptions{QSize(96, 64), true}).isNull());
  EXPECT_EQ(lSource, TThumbnailSource::None);
  // a folder has no thumbnail either
  EXPECT_TRUE(TQivThumbnailExtractor::GetThumbnailBitmap(Make<TTestItemIdList>(Files()), 64, 64, false, clNone, false)
                  .isNull());

  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  lToken->Cancel();
  EXPECT_TRUE(TQivThumbnailExtractor::GetThumbnailBitmap(lWide, QMimeType(), {QSize(64, 64), true}, lToken).isNull());
}

TEST(Thumbnailers, ExecCodesExpandIntoArgumentsNeverIntoAShellLine)
{
  struct TCase
  {
    const char* Exec;
    bool Valid;
    QStringList Arguments;
  };
  const QString lIn = QStringLiteral("/f/a b;$(x)'.pdf");
  const QString lUri = QStringLiteral("file:///f/a%20b;$(x)'.pdf");
  const QString lOut = QStringLiteral("/t/o.png");
  for (const TCase& lCase : {
           TCase{"/usr/bin/thumb -s %s %u %o", true, {S("/usr/bin/thumb"), S("-s"), S("128"), lUri, lOut}},
           TCase{
               "thumb --input=%i \"%o\" 100%%", true, {S("thumb"), QStringLiteral("--input=") + lIn, lOut, S("100%")}},
           TCase{"\"/opt/my thumb\" \"a \\\"q\\\" \\$HOME\" %i", true, {S("/opt/my thumb"), S("a \"q\" $HOME"), lIn}},
           TCase{"thumb %x", false, {}},
           TCase{"thumb \"open", false, {}},
           TCase{"thumb %", false, {}},
           TCase{"%i", false, {}},
           TCase{"   ", false, {}},
       }) {
    QStringList lArguments;
    EXPECT_EQ(ExpandThumbnailerExec(QString::fromLatin1(lCase.Exec), lIn, lUri, lOut, 128, lArguments), lCase.Valid)
        << lCase.Exec;
    EXPECT_EQ(lArguments, lCase.Arguments) << lCase.Exec;
  }
}

// A thumbnailer of its own: a shell script in a temporary data folder's thumbnailers.
class ThumbnailerTest : public ThumbnailTest
{
protected:
  void SetUp() override
  {
    ThumbnailTest::SetUp();
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME",
                                                             QFile::encodeName(Root() + QStringLiteral("/data")));
    ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/data/thumbnailers")));
  }
  // The script pBody as a thumbnailer of PDF documents.
  TThumbnailer Install(const QByteArray& pBody)
  {
    const QString lScript = Root() + QStringLiteral("/thumb.sh");
    EXPECT_TRUE(WriteBytes(lScript, "#!/bin/sh\n" + pBody));
    ::chmod(QFile::encodeName(lScript).constData(), 0755);
    const QString lExec = u'"' + lScript + QStringLiteral("\" %s %i %o");
    EXPECT_TRUE(WriteBytes(Root() + QStringLiteral("/data/thumbnailers/test.thumbnailer"),
                           "[Thumbnailer Entry]\nExec=" + lExec.toUtf8() + "\nMimeType=application/pdf;\n"));
    return TThumbnailer{QString(), QString(), lExec, {QStringLiteral("application/pdf")}};
  }
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
};

TEST_F(ThumbnailerTest, NamesReachTheThumbnailerAsArgumentsAndItsPictureIsCached)
{
  const QString lPicture = Root() + QStringLiteral("/made.png");
  ASSERT_TRUE(WriteBytes(lPicture, PngBytes(FilledImage(QSize(200, 100), Qt::magenta))));
  const QString lLog = Root() + QStringLiteral("/arguments.log");
  Install("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + lLog.toUtf8() + "'\ncp '" + lPicture.toUtf8() +
          "' \"$3\"\n");
  const QString lDocument = Files() + QStringLiteral("/report $(touch pwned) `id`;'x'.pdf");
  ASSERT_TRUE(WriteBytes(lDocument, "%PDF-1.4"));
  TThumbnailSource lSource;
  const QImage lImage = Get(lDocument, lSource);
  EXPECT_EQ(lSource, TThumbnailSource::Made);
  EXPECT_EQ(lImage.size(), QSize(128, 64));
  EXPECT_EQ(CentreColor(lImage), QColor(Qt::magenta));
  QFile lLogFile(lLog);
  ASSERT_TRUE(lLogFile.open(QIODevice::ReadOnly));
  const QStringList lArguments = QString::fromUtf8(lLogFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lArguments.size(), 3);
  EXPECT_EQ(lArguments.at(0), QStringLiteral("128"));
  EXPECT_EQ(lArguments.at(1), lDocument);
  EXPECT_FALSE(QFile::exists(Files() + QStringLiteral("/pwned")));
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  // the output went to a private temporary file, removed after the run
  EXPECT_FALSE(QFile::exists(lArguments.at(2)));
  Get(lDocument, lSource);
  EXPECT_EQ(lSource, TThumbnailSource::Cache);
}

// A document rewritten while its picture is made (here by the thumbnailer itself, as a
// writer may at any time) gives no picture: a torn read is neither shown nor cached, and
// the document as it is afterwards gets its own.
TEST_F(ThumbnailerTest, ADocumentWrittenWhileItsPictureIsMadeGivesNone)
{
  const QString lPicture = Root() + QStringLiteral("/made.png");
  ASSERT_TRUE(WriteBytes(lPicture, PngBytes(FilledImage(QSize(200, 100), Qt::magenta))));
  const QString lDocument = Files() + QStringLiteral("/report.pdf");
  ASSERT_TRUE(WriteBytes(lDocument, "%PDF-1.4"));
  const QString lOnce = Root() + QStringLiteral("/rewritten");
  Install("if [ ! -e '" + lOnce.toUtf8() + "' ]; then : > '" + lOnce.toUtf8() +
          "'; printf '%%PDF-1.5 more' > \"$2\"; fi\ncp '" + lPicture.toUtf8() + "' \"$3\"\n");
  TThumbnailSource lSource;
  EXPECT_TRUE(Get(lDocument, lSource).isNull());
  EXPECT_NE(lSource, TThumbnailSource::Made);
  // Asked again, the document as it is now: made, then from the cache.
  EXPECT_EQ(CentreColor(Get(lDocument, lSource)), QColor(Qt::magenta));
  EXPECT_EQ(lSource, TThumbnailSource::Made);
  Get(lDocument, lSource);
  EXPECT_EQ(lSource, TThumbnailSource::Cache);
}

TEST_F(ThumbnailerTest, AHangingThumbnailerIsStoppedAndOneThatWritesTooMuchIsRefused)
{
  const QString lDocument = Files() + QStringLiteral("/doc.pdf");
  ASSERT_TRUE(WriteBytes(lDocument, "%PDF-1.4"));
  const QString lPidFile = Root() + QStringLiteral("/pid");
  const TThumbnailer lHanging = Install("echo $$ > '" + lPidFile.toUtf8() + "'\nexec sleep 60\n");
  QImage lImage;
  // the limit given here stands in for the 10 s of a real run
  EXPECT_EQ(RunThumbnailer(lHanging, lDocument, 128, lImage, 300), TThumbnailerResult::TimedOut);
  EXPECT_TRUE(lImage.isNull());
  QFile lPid(lPidFile);
  ASSERT_TRUE(lPid.open(QIODevice::ReadOnly));
  const pid_t lProcess = pid_t(lPid.readAll().trimmed().toInt());
  ASSERT_GT(lProcess, 0);
  EXPECT_NE(::kill(lProcess, 0), 0); // killed and reaped

  const TThumbnailer lFlooding =
      Install("head -c " + QByteArray::number(cMaxThumbnailerOutput + 1) + " /dev/zero > \"$3\"\n");
  EXPECT_EQ(RunThumbnailer(lFlooding, lDocument, 128, lImage), TThumbnailerResult::TooLarge);
  EXPECT_TRUE(lImage.isNull());
  TThumbnailSource lSource;
  Get(lDocument, lSource);
  EXPECT_EQ(lSource, TThumbnailSource::Icon);
  EXPECT_FALSE(QFile::exists(ThumbnailCachePath(lDocument, 128)));

  const TThumbnailer lFailing = Install("exit 3\n");
  EXPECT_EQ(RunThumbnailer(lFailing, lDocument, 128, lImage), TThumbnailerResult::Failed);
}

// True once process pProcess (not a child of this one) has ended, waiting up to pMs for it.
bool EndsWithin(pid_t pProcess, int pMs)
{
  const int lHandle = static_cast<int>(::syscall(SYS_pidfd_open, pProcess, 0));
  if (lHandle < 0)
    return errno == ESRCH;
  pollfd lPoll{lHandle, POLLIN, 0};
  const bool lEnded = ::poll(&lPoll, 1, pMs) == 1;
  ::close(lHandle);
  return lEnded;
}

TEST_F(ThumbnailerTest, WhatAThumbnailerStartsEndsWithItsRun)
{
  const QString lDocument = Files() + QStringLiteral("/doc.pdf");
  ASSERT_TRUE(WriteBytes(lDocument, "%PDF-1.4"));
  const QString lPicture = Root() + QStringLiteral("/made.png");
  ASSERT_TRUE(WriteBytes(lPicture, PngBytes(FilledImage(QSize(64, 64), Qt::cyan))));
  const QString lPidFile = Root() + QStringLiteral("/child");
  struct TCase
  {
    const char* Name;
    QByteArray Ending; // what the script does after starting its child
    uint32_t Timeout;
    TThumbnailerResult Expected;
  };
  const TCase lCases[] = {
      {"finishes", "cp '" + lPicture.toUtf8() + "' \"$3\"\n", cThumbnailerTimeout, TThumbnailerResult::Made},
      {"hangs", "exec sleep 60\n", 300, TThumbnailerResult::TimedOut},
  };
  for (const TCase& lCase : lCases) {
    QFile::remove(lPidFile);
    const TThumbnailer lThumbnailer = Install("sleep 60 &\necho $! > '" + lPidFile.toUtf8() + "'\n" + lCase.Ending);
    QImage lImage;
    EXPECT_EQ(RunThumbnailer(lThumbnailer, lDocument, 64, lImage, lCase.Timeout), lCase.Expected) << lCase.Name;
    QFile lPid(lPidFile);
    ASSERT_TRUE(lPid.open(QIODevice::ReadOnly)) << lCase.Name;
    const pid_t lChild = pid_t(lPid.readAll().trimmed().toInt());
    ASSERT_GT(lChild, 0) << lCase.Name;
    EXPECT_TRUE(EndsWithin(lChild, 5000)) << lCase.Name << ": the script's child outlived the run";
    if (!EndsWithin(lChild, 0))
      ::kill(lChild, SIGKILL);
  }
}

} // namespace
