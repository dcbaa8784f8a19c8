// The operation log: the CSV form read back by a strict RFC 4180 reader (hostile names,
// error texts with line breaks, addresses with credentials), and the text form's layout.
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TCsvRecord = QList<QByteArray>;

// RFC 4180 as written: records end with CR LF; a field is either free of '"', ',', CR and
// LF, or enclosed in double quotes with inner double quotes doubled. Anything else (a bare
// quote, text after a closing quote, a lone CR or LF, an unterminated field, a missing
// line end) makes the whole file unreadable.
std::optional<QList<TCsvRecord>> ReadCsvStrictly(const QByteArray& pBytes)
{
  QList<TCsvRecord> lRecords;
  qsizetype lPos = 0;
  while (lPos < pBytes.size()) {
    TCsvRecord lRecord;
    for (;;) {
      QByteArray lField;
      if (lPos < pBytes.size() && pBytes.at(lPos) == '"') {
        ++lPos;
        for (;;) {
          if (lPos >= pBytes.size())
            return std::nullopt;
          const char lChar = pBytes.at(lPos++);
          if (lChar != '"')
            lField += lChar;
          else if (lPos < pBytes.size() && pBytes.at(lPos) == '"') {
            lField += '"';
            ++lPos;
          } else
            break;
        }
      } else {
        while (lPos < pBytes.size() && pBytes.at(lPos) != ',' && pBytes.at(lPos) != '\r') {
          if (pBytes.at(lPos) == '"' || pBytes.at(lPos) == '\n')
            return std::nullopt;
          lField += pBytes.at(lPos++);
        }
      }
      lRecord << lField;
      if (lPos < pBytes.size() && pBytes.at(lPos) == ',') {
        ++lPos;
        continue;
      }
      if (pBytes.mid(lPos, 2) != "\r\n")
        return std::nullopt;
      lPos += 2;
      break;
    }
    lRecords << lRecord;
  }
  return lRecords;
}

QString OperationLogName(const QTemporaryDir& pFolder, const char* pName)
{
  return pFolder.filePath(QString::fromUtf8(pName));
}

TEST(OperationLog, CsvLogReadsBackFieldForFieldWithHostileNames)
{
  struct TCase
  {
    const char* Label;
    QString Source;
    QString Destination;
    bool Succeeded;
    QString Detail;
    QByteArray Information; // as read back
  };
  const QString lBadBytes = DecodeFileName(QByteArray("/data/\xff\xfe-\xc3(x).txt"));
  const TCase lCases[] = {
      {"plain", S("/data/a.txt"), S("/backup/data/a.txt"), true, QString(), "Success. "},
      {"comma", S("/data/a,b.txt"), S("/backup/a,b.txt"), true, QString(), "Success. "},
      {"quotes", S("/data/say \"hi\".txt"), S("/backup/\"\""), true, S("renamed"), "Success. renamed"},
      {"line feed", S("/data/two\nlines"), S("/backup/two\nlines"), true, QString(), "Success. "},
      {"carriage return", S("/data/cr\r\nlf\r"), S("/backup/cr\r\nlf\r"), true, QString(), "Success. "},
      {"invalid UTF-8", lBadBytes, S("/backup") + lBadBytes, true, QString(), "Success. "},
      {"error with line breaks", S("/data/x, \"y\""), S("/backup/x"), false, S("(5) Access denied,\r\nreally"),
       "Error: (5) Access denied, really"},
      {"address with credentials", S("/data/a.txt"), S("sftp://alice:s3cr,et@host.example/up/a.txt"), false,
       S("cannot reach sftp://alice:s3cr,et@host.example/up"), "Error: cannot reach sftp://host.example/up"},
  };

  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = OperationLogName(lFolder, "sub/ops.CSV");
  const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lName);
  lLog->WriteHeader(TFileOperationOptions::Create(S("/backup"), MoveOperation, {}, KeepExisting, 0));
  lLog->WriteColumnHeader();
  for (const TCase& lCase : lCases)
    lLog->WriteResult(MoveOperation, lCase.Source, lCase.Destination, lCase.Succeeded, lCase.Detail);
  lLog->Finish(false, S("1 KB"), 6, 2);
  EXPECT_TRUE(lLog->WriteError().isEmpty());

  const QByteArray lBytes = TFile::ReadAllBytes(lName);
  EXPECT_FALSE(lBytes.contains("s3cr")) << lBytes.constData();
  EXPECT_FALSE(lBytes.contains("alice")) << lBytes.constData();
  const auto lRecords = ReadCsvStrictly(lBytes);
  ASSERT_TRUE(lRecords.has_value()) << lBytes.constData();
  ASSERT_EQ(lRecords->size(), 3 + qsizetype(std::size(lCases)) + 2) << lBytes.constData();
  for (const TCsvRecord& lRecord : *lRecords) {
    ASSERT_GE(lRecord.size(), 3);
    EXPECT_FALSE(lRecord.at(0).isEmpty());
    EXPECT_FALSE(lRecord.at(1).isEmpty());
    EXPECT_FALSE(lRecord.last().isEmpty()) << "a record ends with an empty field";
  }
  EXPECT_TRUE(lRecords->at(0).at(2).startsWith("Log file "));
  EXPECT_EQ(lRecords->at(1).mid(2), TCsvRecord{"Starting file operation."});
  EXPECT_EQ(lRecords->at(2).mid(2), (TCsvRecord{"Operation", "Source", "Destination", "Information"}));
  for (size_t lIndex = 0; lIndex < std::size(lCases); ++lIndex) {
    const TCase& lCase = lCases[lIndex];
    const TCsvRecord lRecord = lRecords->at(3 + qsizetype(lIndex));
    ASSERT_EQ(lRecord.size(), 6) << lCase.Label;
    EXPECT_EQ(lRecord.at(2), "Move") << lCase.Label;
    // Names as the bytes they have on the disk.
    EXPECT_EQ(lRecord.at(3), EncodeFileName(lCase.Source)) << lCase.Label;
    if (QByteArray(lCase.Label) == "address with credentials")
      EXPECT_EQ(lRecord.at(4), "sftp://host.example/up/a.txt");
    else
      EXPECT_EQ(lRecord.at(4), EncodeFileName(lCase.Destination)) << lCase.Label;
    EXPECT_EQ(lRecord.at(5), lCase.Information) << lCase.Label;
  }
  EXPECT_EQ(lRecords->at(lRecords->size() - 2).mid(2), TCsvRecord{"File operation finished."});
  EXPECT_EQ(lRecords->last().mid(2), (TCsvRecord{"Affected objects (1 KB): 6", "Failed objects: 2"}));
}

// A logged path opens the file it names, also where its name is no UTF-8: the text log and
// the CSV log hold the name's own bytes.
TEST(OperationLog, ALoggedPathOpensTheFileWhoseNameIsNoUtf8)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QByteArray lFile = EncodeFileName(lFolder.path()) + "/moved-\xff\xfe\xc3(x)\xed\xa0\x80.txt";
  const int lCreated = ::open(lFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(lCreated, 0) << std::strerror(errno);
  struct stat lExpected;
  ASSERT_EQ(::fstat(lCreated, &lExpected), 0);
  ::close(lCreated);
  const QString lName = DecodeFileName(lFile);

  for (const char* lLogName : {"ops.txt", "ops.csv"}) {
    SCOPED_TRACE(lLogName);
    const QString lLogPath = OperationLogName(lFolder, lLogName);
    const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lLogPath);
    lLog->WriteResult(MoveOperation, S("/data/elsewhere"), lName, true, QString());
    lLog->Dispose();
    const QByteArray lLine = TFile::ReadAllBytes(lLogPath);
    // The destination field: after "Move" and the source, up to the next separator (the
    // name holds neither a blank nor a comma).
    const bool lCsv = TFile::HasExtension(lLogPath, S(".csv"));
    const QByteArray lBefore = lCsv ? QByteArray("Move,/data/elsewhere,") : QByteArray("Move /data/elsewhere ");
    const qsizetype lStart = lLine.indexOf(lBefore);
    ASSERT_GE(lStart, 0) << lLine.toHex().constData();
    const qsizetype lFrom = lStart + lBefore.size();
    const QByteArray lLogged = lLine.mid(lFrom, lLine.indexOf(lCsv ? ',' : ' ', lFrom) - lFrom);
    EXPECT_EQ(lLogged, lFile);
    const int lOpened = ::open(lLogged.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(lOpened, 0) << lLogged.toHex().constData() << ": " << std::strerror(errno);
    struct stat lSeen;
    EXPECT_EQ(::fstat(lOpened, &lSeen), 0);
    ::close(lOpened);
    EXPECT_EQ(lSeen.st_dev, lExpected.st_dev);
    EXPECT_EQ(lSeen.st_ino, lExpected.st_ino);
  }
  RemoveTreeAt(EncodeFileName(lFolder.path()));
}

TEST(OperationLog, AppendedLogsKeepTheirFormat)
{
  struct TCase
  {
    const char* Name;
    QByteArray SecondRunStart; // what follows the first run's bytes
  };
  const TCase lCases[] = {{"ops.log", "\r\n"}, {"ops.csv", QByteArray()}};
  for (const TCase& lCase : lCases) {
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    const QString lName = OperationLogName(lFolder, lCase.Name);
    const auto lRun = [&] {
      const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lName);
      lLog->WriteHeader(TFileOperationOptions::Create(S("/b"), CopyOperation, {}, KeepExisting, 0));
      lLog->WriteResult(CopyOperation, S("/a/x y"), S("/b/x y"), true, QString());
      lLog->Finish(true, S("0 Bytes"), 1, 0);
    };
    lRun();
    const QByteArray lFirst = TFile::ReadAllBytes(lName);
    lRun();
    const QByteArray lBoth = TFile::ReadAllBytes(lName);
    ASSERT_TRUE(lBoth.startsWith(lFirst)) << lCase.Name;
    const QByteArray lSecond = lBoth.mid(lFirst.size());
    EXPECT_TRUE(lSecond.startsWith(lCase.SecondRunStart)) << lCase.Name;
    ASSERT_GT(lSecond.size(), lCase.SecondRunStart.size()) << lCase.Name;
    EXPECT_NE(lSecond.at(lCase.SecondRunStart.size()), '\r') << lCase.Name;
    EXPECT_EQ(lBoth.count("Operation aborted by user."), 2) << lCase.Name;
  }
}

TEST(OperationLog, TextLogEndsEveryFieldWithABlank)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = OperationLogName(lFolder, "ops");
  const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lName);
  lLog->WriteEntry(false, S("Move"), S("/a/b.txt"), S("ftp://u:p@h/b.txt"), S("Success. "));
  lLog->WriteResult(DeleteNoUndoOperation, S("/a/c.txt"), QString(), false, S("gone\r\naway"));
  lLog->Dispose();
  const QList<QByteArray> lLines = TFile::ReadAllBytes(lName).split('\n');
  ASSERT_EQ(lLines.size(), 3);
  EXPECT_EQ(lLines.at(0), "  Move /a/b.txt ftp://h/b.txt Success.  \r");
  EXPECT_TRUE(lLines.at(1).endsWith(" Delete /a/c.txt  Error: gone away \r")) << lLines.at(1).constData();
  EXPECT_TRUE(lLines.at(2).isEmpty());
}

TEST(OperationLog, AddressesLoseTheirCredentials)
{
  struct TCase
  {
    const char* Address;
    const char* Logged;
  };
  const TCase lCases[] = {
      {"sftp://alice:pw@host/dir", "sftp://host/dir"},
      {"s3://key:se/cr@et@bucket/a@b", "s3://b"},
      {"https://host/path", "https://host/path"},
      {"/local/user@host/file", "/local/user@host/file"},
      {"in a text: url://x@y", "in a text: url://y"},
      {"1a://x@y", "1a://x@y"},
      {"webdav://@host/", "webdav://host/"},
      {"/data/ab://c@d", "/data/ab://c@d"},
      {"failed: \"ftp://u:p@h/a b\" and https://v:q@k/x", "failed: \"ftp://h/a b\" and https://k/x"},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TTextLog::WithoutCredentials(QString::fromUtf8(lCase.Address)), QString::fromUtf8(lCase.Logged))
        << lCase.Address;
}

TEST(OperationLog, APrivateLogIsReadableByItsUserAloneWhetherNewOrAppendedTo)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  for (const char* lName : {"new.txt", "new.csv", "existing.txt"}) {
    SCOPED_TRACE(lName);
    const QString lPath = lFolder.filePath(QString::fromLatin1(lName));
    if (QString::fromLatin1(lName).startsWith(QLatin1String("existing"))) {
      QFile lFile(lPath);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write("earlier\n");
      lFile.close();
      ASSERT_TRUE(lFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const Ref<IFileOperationLogFile> lLog = TTextLog::OpenPrivate(lPath);
    lLog->WriteEntry(true, QStringLiteral("Replace by link"), QStringLiteral("/a"), QStringLiteral("/b"),
                     QStringLiteral("Success."));
    lLog->Dispose();
    struct stat lStat;
    ASSERT_EQ(::stat(QFile::encodeName(lPath).constData(), &lStat), 0);
    EXPECT_EQ(lStat.st_mode & 07777, 0600u);
  }
}

// A private log is made 0600, not made readable and narrowed afterwards: one who opened
// it in between could read every line written later through that descriptor.
TEST(OperationLog, APrivateLogIsCreatedWithoutRightsForOthers)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const mode_t lFormerMask = ::umask(022);
  const QString lPath = lFolder.filePath(QStringLiteral("created.txt"));
  {
    TReportFile lFile(lPath, TReportFile::TKind::Append, 0600);
    struct stat lStat;
    ASSERT_EQ(::stat(QFile::encodeName(lPath).constData(), &lStat), 0);
    EXPECT_EQ(lStat.st_mode & 07777, 0600u);
    lFile.Commit();
  }
  ::umask(lFormerMask);
}

} // namespace

// A run killed on the way (SIGKILL: nothing runs at its end) leaves a log whose last line
// says it was cut, after every line it wrote; a run that finishes, or a log appended to
// after a cut one, ends with the closing lines and holds the cut line no more than before.
TEST(OperationLog, AKilledRunsLogEndsWithTheCutLineAndAFinishedOneDoesNot)
{
  const QByteArray lCut = EncodeFileName(TTextLog::CutShortText());
  for (const char* lName : {"ops.log", "ops.csv"}) {
    SCOPED_TRACE(lName);
    QTemporaryDir lFolder;
    ASSERT_TRUE(lFolder.isValid());
    const QString lPath = OperationLogName(lFolder, lName);
    int lReady[2];
    ASSERT_EQ(::pipe(lReady), 0);
    const pid_t lChild = ::fork();
    ASSERT_GE(lChild, 0);
    if (lChild == 0) {
      ::close(lReady[0]);
      const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lPath);
      lLog->WriteHeader(TFileOperationOptions::Create(S("/b"), MoveOperation, {}, KeepExisting, 0));
      lLog->WriteResult(MoveOperation, S("/a/one"), S("/b/one"), true, QString());
      lLog->WriteResult(MoveOperation, S("/a/two"), S("/b/two"), true, QString());
      const char lByte = 1;
      (void)!::write(lReady[1], &lByte, 1);
      ::pause(); // killed here, in the middle of the run
      ::_exit(0);
    }
    ::close(lReady[1]);
    char lByte = 0;
    ASSERT_EQ(::read(lReady[0], &lByte, 1), 1);
    ::close(lReady[0]);
    ::kill(lChild, SIGKILL);
    int lStatus = 0;
    ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
    ASSERT_TRUE(WIFSIGNALED(lStatus));
    const QByteArray lKilled = TFile::ReadAllBytes(lPath);
    const QList<QByteArray> lLines = lKilled.chopped(2).split('\n');
    ASSERT_GE(lLines.size(), 2);
    EXPECT_TRUE(lKilled.endsWith("\r\n"));
    EXPECT_TRUE(lLines.last().contains(lCut)) << lKilled.toStdString();
    EXPECT_TRUE(lLines.at(lLines.size() - 2).contains("/b/two")) << lKilled.toStdString();
    EXPECT_EQ(lKilled.count(lCut), 1);

    // The next run appends to it and finishes: the killed run's cut line stays, none after.
    const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lPath);
    lLog->WriteHeader(TFileOperationOptions::Create(S("/b"), MoveOperation, {}, KeepExisting, 0));
    lLog->WriteResult(MoveOperation, S("/a/three"), S("/b/three"), true, QString());
    lLog->Finish(false, S("0 Bytes"), 1, 0);
    const QByteArray lBoth = TFile::ReadAllBytes(lPath);
    ASSERT_TRUE(lBoth.startsWith(lKilled));
    EXPECT_EQ(lBoth.count(lCut), 1);
    EXPECT_FALSE(lBoth.mid(lKilled.size()).contains(lCut));
    EXPECT_TRUE(lBoth.mid(lBoth.lastIndexOf('\n', lBoth.size() - 3)).contains("Failed objects"));
  }
}
