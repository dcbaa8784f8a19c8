#include "FileTestSupport.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/logging/Qiv.Messages.FileMessageHandler.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <sys/wait.h>

namespace {

const QByteArray cBom("\xEF\xBB\xBF");

class FileMessageHandler : public TFileTestFolder
{
protected:
  Ref<TFileMessageHandler> MakeHandler(const QString& pPath, TFileMessageHandlerModes pAppend, bool pPrintHeader,
                                       int32_t pMaxBakFileCount = 0, int32_t pMaxFileSize = 50)
  {
    Ref<TFileMessageHandler> lHandler = Make<TFileMessageHandler>();
    lHandler->SetMessageLevel(mlDebug);
    lHandler->SetFilePath(pPath);
    lHandler->SetAppend(pAppend);
    lHandler->SetPrintHeader(pPrintHeader);
    lHandler->SetMaxBakFileCount(pMaxBakFileCount);
    lHandler->SetMaxFileSize(pMaxFileSize);
    return lHandler;
  }

  static void WriteLine(const Ref<TFileMessageHandler>& pHandler, const QString& pMessage)
  {
    pHandler->Write(pMessage, QString(), mlInformation, QString());
  }

  // A file of pSize bytes that takes no room (a hole), starting with pStart.
  static void MakeSparseFile(const QString& pPath, int64_t pSize, const QByteArray& pStart = "old\r\n")
  {
    const int lHandle = ::open(EncodeFileName(pPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(lHandle, 0);
    ASSERT_EQ(::write(lHandle, pStart.constData(), pStart.size()), pStart.size());
    ASSERT_EQ(::ftruncate(lHandle, pSize), 0);
    ::close(lHandle);
  }
  static int64_t SizeOf(const QString& pPath)
  {
    struct stat lStat;
    return LStat(pPath, lStat) ? int64_t(lStat.st_size) : -1;
  }
  // The last pCount bytes of a (possibly huge) file.
  static QByteArray TailOf(const QString& pPath, int64_t pCount)
  {
    const int lHandle = ::open(EncodeFileName(pPath).constData(), O_RDONLY);
    if (lHandle < 0)
      return {};
    QByteArray lTail(pCount, '\0');
    const ssize_t lRead = ::pread(lHandle, lTail.data(), pCount, SizeOf(pPath) - pCount);
    ::close(lHandle);
    lTail.resize(std::max<ssize_t>(lRead, 0));
    return lTail;
  }
  static QStringList LinesOf(const QByteArray& pContent)
  {
    QString lText = QString::fromUtf8(pContent.startsWith(cBom) ? pContent.mid(3) : pContent);
    EXPECT_TRUE(lText.isEmpty() || lText.endsWith(QStringLiteral("\r\n")));
    QStringList lLines = lText.split(QStringLiteral("\r\n"));
    lLines.removeLast();
    return lLines;
  }
  static bool IsLogLine(const QString& pLine, const QString& pTag, const QString& pMessage)
  {
    static const QRegularExpression cLine(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}.\d{2}.\d{2} -- (\w{4}) \[\] (.*)$)"));
    const QRegularExpressionMatch lMatch = cLine.match(pLine);
    return lMatch.hasMatch() && lMatch.captured(1) == pTag && lMatch.captured(2) == pMessage;
  }
};

TEST_F(FileMessageHandler, StartsWithTheDocumentedDefaultsAndClampsItsLimits)
{
  Ref<TFileMessageHandler> lHandler = Make<TFileMessageHandler>();
  EXPECT_EQ(lHandler->GetFilePath(), GetSpecialFolderPath(SF_PERSONAL) + QStringLiteral("/QIVSoftware.log"));
  EXPECT_EQ(lHandler->GetAppend(), fmhmOverwrite);
  EXPECT_TRUE(lHandler->GetPrintHeader());
  EXPECT_EQ(lHandler->GetMaxFileSize(), 50);
  EXPECT_EQ(lHandler->GetMaxBakFileCount(), 0);
  EXPECT_EQ(lHandler->GetMessageLevel(), mlSilent);
  EXPECT_EQ(lHandler->GetMessageFormat(), TAbstractStringMessageHandler::DefaultMessageFormat());

  struct TCase
  {
    int32_t Given;
    int32_t MaxFileSize;
    int32_t MaxBakFileCount;
  };
  const TCase cCases[] = {{0, 1, 0}, {-3, 1, 0}, {1, 1, 1}, {4096, 4096, 4096}};
  for (const TCase& lCase : cCases) {
    lHandler->SetMaxFileSize(lCase.Given);
    lHandler->SetMaxBakFileCount(lCase.Given);
    EXPECT_EQ(lHandler->GetMaxFileSize(), lCase.MaxFileSize) << lCase.Given;
    EXPECT_EQ(lHandler->GetMaxBakFileCount(), lCase.MaxBakFileCount) << lCase.Given;
  }
}

TEST_F(FileMessageHandler, OverwriteReplacesAnExistingFileAndStartsWithTheFormatLine)
{
  const QString lPath = PathOf(QStringLiteral("app.log"));
  WriteFile(lPath, "earlier run\r\n");
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmOverwrite, true);
  WriteLine(lHandler, QStringLiteral("first"));
  WriteLine(lHandler, QStringLiteral("second"));

  const QByteArray lContent = ReadFile(lPath);
  EXPECT_TRUE(lContent.startsWith(cBom));
  EXPECT_EQ(lContent.count(cBom), 1);
  const QStringList lLines = LinesOf(lContent);
  ASSERT_EQ(lLines.size(), 3);
  EXPECT_EQ(lLines[0], TAbstractStringMessageHandler::DefaultMessageFormat());
  EXPECT_TRUE(IsLogLine(lLines[1], QStringLiteral("INFO"), QStringLiteral("first"))) << qPrintable(lLines[1]);
  EXPECT_TRUE(IsLogLine(lLines[2], QStringLiteral("INFO"), QStringLiteral("second"))) << qPrintable(lLines[2]);
}

TEST_F(FileMessageHandler, AppendContinuesAFileWithoutHeaderOrSecondByteOrderMark)
{
  const QString lPath = PathOf(QStringLiteral("app.log"));
  WriteFile(lPath, cBom + "earlier run\r\n");
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, true);
  WriteLine(lHandler, QStringLiteral("more"));

  const QByteArray lContent = ReadFile(lPath);
  EXPECT_EQ(lContent.count(cBom), 1);
  const QStringList lLines = LinesOf(lContent);
  ASSERT_EQ(lLines.size(), 2);
  EXPECT_EQ(lLines[0], QStringLiteral("earlier run"));
  EXPECT_TRUE(IsLogLine(lLines[1], QStringLiteral("INFO"), QStringLiteral("more")));
}

TEST_F(FileMessageHandler, TheSamePathGivenAgainDoesNotReopenTheFile)
{
  const QString lPath = PathOf(QStringLiteral("app.log"));
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmOverwrite, true);
  WriteLine(lHandler, QStringLiteral("one"));

  const QString lPrevious = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(fFolder.path()));
  lHandler->SetFilePath(QStringLiteral("sub/../app.log")); // the same file, relative
  QDir::setCurrent(lPrevious);
  EXPECT_EQ(lHandler->GetFilePath(), lPath);
  WriteLine(lHandler, QStringLiteral("two"));
  EXPECT_EQ(LinesOf(ReadFile(lPath)).size(), 3) << "overwrite mode must not have replaced the file";

  // Another path and back: the opening steps run again, and overwrite replaces the file.
  lHandler->SetFilePath(PathOf(QStringLiteral("other.log")));
  lHandler->SetFilePath(lPath);
  WriteLine(lHandler, QStringLiteral("three"));
  const QStringList lLines = LinesOf(ReadFile(lPath));
  ASSERT_EQ(lLines.size(), 2);
  EXPECT_TRUE(IsLogLine(lLines[1], QStringLiteral("INFO"), QStringLiteral("three")));
}

TEST_F(FileMessageHandler, RotatesOnlyFilesThatReachTheLimitWhenOpened)
{
  struct TCase
  {
    const char* Name;
    int32_t MaxFileSize; // MiB
    int64_t ExistingSize;
    bool Rotated;
  };
  const int64_t cMiB = 1048576;
  const TCase cCases[] = {
      {"60 MiB against 50", 50, 60 * cMiB, true},
      {"49 MiB against 50", 50, 49 * cMiB, false},
      {"exactly the limit", 50, 50 * cMiB, true},
      {"one byte below the limit", 50, 50 * cMiB - 1, false},
      // Limits of 2 GiB and more: 2048 MiB and 3000 MiB do not fit in 32 bits as bytes.
      {"2.5 GiB against 3000 MiB", 3000, 2560 * cMiB, false},
      {"just below 2048 MiB", 2048, 2048 * cMiB - 1, false},
      {"3.5 GiB against 3000 MiB", 3000, 3584 * cMiB, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = PathOf(QStringLiteral("big.log"));
    MakeSparseFile(lPath, lCase.ExistingSize);
    Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, false, 0, lCase.MaxFileSize);
    WriteLine(lHandler, QStringLiteral("next"));
    if (lCase.Rotated) {
      const QByteArray lContent = ReadFile(lPath);
      EXPECT_TRUE(lContent.startsWith(cBom));
      const QStringList lLines = LinesOf(lContent);
      ASSERT_EQ(lLines.size(), 1) << "a rotated file in append mode starts without header";
      EXPECT_TRUE(IsLogLine(lLines[0], QStringLiteral("INFO"), QStringLiteral("next")));
    } else {
      const QByteArray lLine = TailOf(lPath, 6);
      EXPECT_EQ(lLine, QByteArray("next\r\n"));
      EXPECT_GT(SizeOf(lPath), lCase.ExistingSize);
      // It stays open: growing past the limit rotates nothing.
      WriteLine(lHandler, QString(2 * cMiB, QLatin1Char('x')));
      WriteLine(lHandler, QStringLiteral("last"));
      EXPECT_EQ(TailOf(lPath, 6), QByteArray("last\r\n"));
    }
    ASSERT_EQ(::unlink(EncodeFileName(lPath).constData()), 0);
  }
  EXPECT_EQ(TFileMessageHandler::RotationSize(2048), int64_t(2147483648));
  EXPECT_EQ(TFileMessageHandler::RotationSize(4096), int64_t(4294967296));
}

TEST_F(FileMessageHandler, RotationKeepsNumberedBackupsAndDropsTheOldest)
{
  const QString lPath = PathOf(QStringLiteral("trace.log"));
  WriteFile(PathOf(QStringLiteral("trace.bak0.log")), "backup 0");
  WriteFile(PathOf(QStringLiteral("trace.bak1.log")), "backup 1");
  WriteFile(PathOf(QStringLiteral("trace.bak2.log")), "backup 2");
  MakeSparseFile(lPath, 2 * 1048576, "current");
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, true, 3, 1);
  WriteLine(lHandler, QStringLiteral("fresh"));

  EXPECT_TRUE(ReadFile(PathOf(QStringLiteral("trace.bak0.log"))).startsWith("current"));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("trace.bak1.log"))), QByteArray("backup 0"));
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("trace.bak2.log"))), QByteArray("backup 1"));
  EXPECT_FALSE(ExistsRaw(PathOf(QStringLiteral("trace.bak3.log"))));
  const QStringList lLines = LinesOf(ReadFile(lPath));
  ASSERT_EQ(lLines.size(), 1);
  EXPECT_TRUE(IsLogLine(lLines[0], QStringLiteral("INFO"), QStringLiteral("fresh")));
}

TEST_F(FileMessageHandler, CreatesAMissingFolderAndReportsWriteErrorsWithoutStopping)
{
  const QString lPath = PathOf(QStringLiteral("new/deeper/app.log"));
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, false);
  WriteLine(lHandler, QStringLiteral("created"));
  EXPECT_EQ(LinesOf(ReadFile(lPath)).size(), 1);

  // A file where the folder should be: the line is lost and reported, the next one works.
  const QString lBlocked = PathOf(QStringLiteral("blocker/app.log"));
  WriteFile(PathOf(QStringLiteral("blocker")), "not a folder");
  lHandler->SetFilePath(lBlocked);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(WriteLine(lHandler, QStringLiteral("lost")));
  const QString lReport = QString::fromStdString(testing::internal::GetCapturedStderr());
  EXPECT_TRUE(lReport.contains(QStringLiteral("Path: \"") + lBlocked + QStringLiteral("\" ("))) << qPrintable(lReport);

  ASSERT_EQ(::unlink(EncodeFileName(PathOf(QStringLiteral("blocker"))).constData()), 0);
  WriteLine(lHandler, QStringLiteral("kept"));
  const QStringList lLines = LinesOf(ReadFile(lBlocked));
  ASSERT_EQ(lLines.size(), 1);
  EXPECT_TRUE(IsLogLine(lLines[0], QStringLiteral("INFO"), QStringLiteral("kept")));
}

TEST_F(FileMessageHandler, TwoProcessesAppendingToOneLogLoseNoLine)
{
  const QString lPath = PathOf(QStringLiteral("shared.log"));
  constexpr int cLines = 2000;
  int lGate[2];
  ASSERT_EQ(::pipe(lGate), 0);
  pid_t lChildren[2] = {-1, -1};
  for (int lChild = 0; lChild < 2; ++lChild) {
    lChildren[lChild] = ::fork();
    ASSERT_GE(lChildren[lChild], 0);
    if (lChildren[lChild] == 0) {
      ::close(lGate[1]);
      char lByte;
      const bool lStarted = ::read(lGate[0], &lByte, 1) == 0; // both start when the gate closes
      Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, false);
      for (int i = 0; i < cLines; ++i)
        WriteLine(lHandler, QStringLiteral("writer %1 line %2").arg(lChild).arg(i));
      ::_exit(lStarted ? 0 : 1);
    }
  }
  ::close(lGate[0]);
  ::close(lGate[1]);
  for (const pid_t lChild : lChildren) {
    int lStatus = -1;
    ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
    EXPECT_TRUE(WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0);
  }

  const QByteArray lContent = ReadFile(lPath);
  EXPECT_EQ(lContent.count(cBom), 1);
  const QStringList lLines = LinesOf(lContent);
  EXPECT_EQ(lLines.size(), 2 * cLines);
  QSet<QString> lSeen;
  for (const QString& lLine : lLines) {
    const qsizetype lStart = lLine.indexOf(QStringLiteral("writer "));
    ASSERT_GE(lStart, 0) << qPrintable(lLine);
    EXPECT_TRUE(IsLogLine(lLine, QStringLiteral("INFO"), lLine.mid(lStart))) << qPrintable(lLine);
    lSeen.insert(lLine.mid(lStart));
  }
  for (int lChild = 0; lChild < 2; ++lChild)
    for (int i = 0; i < cLines; ++i)
      ASSERT_TRUE(lSeen.contains(QStringLiteral("writer %1 line %2").arg(lChild).arg(i))) << lChild << ' ' << i;
}

TEST_F(FileMessageHandler, MasksThePasswordsOfAddressesBeforeTheyReachTheFile)
{
  const QString lPath = PathOf(QStringLiteral("app.log"));
  Ref<TFileMessageHandler> lHandler = MakeHandler(lPath, fmhmAppend, false);
  lHandler->Write(QStringLiteral("log-on to ftp://carol:Tr0ub4dor&3@nas/x failed"),
                  QStringLiteral("EOSError: cannot reach sftp://bob:s3cret@host/data"), mlError, QString());

  const QString lContent = QString::fromUtf8(ReadFile(lPath));
  EXPECT_FALSE(lContent.contains(QStringLiteral("Tr0ub4dor&3")));
  EXPECT_FALSE(lContent.contains(QStringLiteral("s3cret")));
  EXPECT_TRUE(lContent.contains(QStringLiteral("log-on to ftp://carol:*****@nas/x failed")));
  EXPECT_TRUE(lContent.contains(QStringLiteral("sftp://bob:*****@host/data")));
}

} // namespace
