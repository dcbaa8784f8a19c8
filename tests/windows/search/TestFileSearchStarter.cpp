// The start of the search window's process: the program gets its switches and the scanned
// paths as an argument list, each path one argument exactly as it is named, whatever
// blanks, quotes or "$" it holds; the settings file it opens with holds the prepared search
// as its one active search and keeps every other value.
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.FileNames.h"
#include "search/settings/Search.Options.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.FileSearchStarter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program that writes its arguments, each followed by a NUL, into a FIFO; the test reads
// them from there, so the read ends when the program has written them.
class TArgumentRecorder
{
public:
  explicit TArgumentRecorder(const QString& pFolder)
      : fProgram(pFolder + S("/record-arguments"))
  {
    QFile lScript(fProgram);
    EXPECT_TRUE(lScript.open(QIODevice::WriteOnly));
    lScript.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.fifo\"\n");
    lScript.close();
    EXPECT_EQ(::chmod(EncodeFileName(fProgram).constData(), 0700), 0);
    EXPECT_EQ(::mkfifo(EncodeFileName(fProgram + S(".fifo")).constData(), 0600), 0);
    TFileSearchStarter::SetExecutable(fProgram);
  }
  ~TArgumentRecorder() { TFileSearchStarter::SetExecutable(QString()); }

  // The arguments of the one start (blocks until the program has written them).
  QStringList Arguments() const
  {
    const int lFifo = ::open(EncodeFileName(fProgram + S(".fifo")).constData(), O_RDONLY);
    EXPECT_GE(lFifo, 0);
    QByteArray lText;
    char lBuffer[4096];
    for (ssize_t lRead; lFifo >= 0 && (lRead = ::read(lFifo, lBuffer, sizeof lBuffer)) > 0;)
      lText.append(lBuffer, lRead);
    if (lFifo >= 0)
      ::close(lFifo);
    QStringList lArguments;
    for (const QByteArray& lArgument : lText.split('\0'))
      lArguments.append(DecodeFileName(lArgument));
    lArguments.removeLast(); // after the last NUL
    return lArguments;
  }

private:
  QString fProgram;
};

} // namespace

TEST(FileSearchStarter, TheProcessGetsEachPathAsOneArgumentAsItIsNamed)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  struct TCase
  {
    const char* Name;
    const char* Folder;
    bool RunSearch;
    QStringList Switches;
  };
  const QList<TCase> lCases{
      {"blanks and quotes, searched at once",
       "with space \"double\" 'single'",
       true,
       {S("/SEARCH:Start"), S("/NOSPLASH")}},
      {"a command substitution, opened only", "$(touch pwned) `touch pwned` ; touch pwned", false, {S("/SEARCH")}},
      {"a leading dash and a switch's name", "-NOGUI /CSV x", false, {S("/SEARCH")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFolder = lHome.path() + u'/' + S(lCase.Folder);
    ASSERT_TRUE(QDir().mkpath(lFolder));
    QFile(lFolder + S("/file.txt")).open(QIODevice::WriteOnly);
    const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lFolder);
    ASSERT_TRUE(lRoot->ScanAndWait());
    const QString lRecorded = lHome.path() + S("/recorder");
    QDir(lRecorded).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(lRecorded));
    const TArgumentRecorder lRecorder(lRecorded);
    ASSERT_TRUE(
        Make<TFileSearchStarter>()->StartFileSearch(lRoot->GetRootFolder(), nullptr, TPresenterID(), lCase.RunSearch));
    // A folder's path ends with the delimiter.
    const QStringList lExpected = lCase.Switches + QStringList{S("/SCAN"), lFolder + u'/'};
    EXPECT_EQ(lRecorder.Arguments(), lExpected);
    EXPECT_FALSE(QFile::exists(lRecorded + S("/pwned")));
    EXPECT_FALSE(QFile::exists(lHome.path() + S("/pwned")));
  }
}

TEST(FileSearchStarter, ThePreparedSearchBecomesTheOneActiveSearchAndTheRestStays)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lFile = lHome.path() + u'/' + TFileSearchOptions::SettingsFileName();
  const Ref<TFileSearchOptions> lBefore = Make<TFileSearchOptions>();
  lBefore->ActiveSearchIDs = {PresenterIDBasicSearch, PresenterIDDuplicatesSearch};
  lBefore->DuplicatesSmallCheckSumSize = 4096;
  lBefore->ScanPaths = {S("/srv/one"), S("-/srv/one/skip")};
  lBefore->WriteOptions(lFile);

  const TPresenterID lPrepared{S("{5A0C3E1B-7D22-4F5C-9B8E-1C2D3E4F5A6B}")};
  TFileSearchStarter::PrepareSettingsFile(lFile, nullptr, Make<TKRVFileMatchOptions>(), lPrepared);

  const Ref<TFileSearchOptions> lAfter = Make<TFileSearchOptions>();
  ASSERT_TRUE(lAfter->ReadOptions(lFile));
  EXPECT_EQ(lAfter->ActiveSearchIDs, TPresenterIDs{lPrepared});
  EXPECT_EQ(lAfter->DuplicatesSmallCheckSumSize, 4096);
  EXPECT_EQ(lAfter->ScanPaths, lBefore->ScanPaths);
}
