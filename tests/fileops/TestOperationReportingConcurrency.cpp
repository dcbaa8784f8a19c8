// Invoke work items of one operation report to one log and one undo script at the same
// time: every source arrives exactly once, in whole lines.
#include "core/files/Qiv.IO.Files.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int cReportingThreads = 4;
constexpr int cReportsPerThread = 150;

QString ReportedSource(int pThread, int pIndex)
{
  return QStringLiteral("/src/t%1,\"n\"\n%2").arg(pThread).arg(pIndex);
}

TEST(OperationReportingConcurrency, LogLinesNeverInterleave)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("ops.csv"));
  const Ref<IFileOperationLogFile> lLog = TTextLog::Open(lName);
  RunOnThreads(cReportingThreads, [&](int pThread) {
    for (int lIndex = 0; lIndex < cReportsPerThread; ++lIndex)
      lLog->WriteResult(CopyOperation, ReportedSource(pThread, lIndex), QStringLiteral("/dest"), lIndex % 3 != 0,
                        QStringLiteral("x"));
  });
  lLog->Finish(false, QStringLiteral("0 Bytes"), 0, 0);

  // Each entry is one record of six fields whose source is quoted; the records are told
  // apart by the CR LF that ends them outside quotes.
  const QByteArray lBytes = TFile::ReadAllBytes(lName);
  QSet<QString> lSeen;
  int lRecords = 0;
  qsizetype lStart = 0;
  bool lQuoted = false;
  for (qsizetype lPos = 0; lPos < lBytes.size(); ++lPos) {
    if (lBytes.at(lPos) == '"')
      lQuoted = !lQuoted;
    else if (!lQuoted && lBytes.at(lPos) == '\r') {
      const QByteArray lRecord = lBytes.mid(lStart, lPos - lStart);
      ++lRecords;
      const qsizetype lOpen = lRecord.indexOf(",\"/src/");
      if (lOpen >= 0) {
        const qsizetype lClose = lRecord.indexOf("\",/dest,", lOpen);
        ASSERT_GT(lClose, lOpen) << lRecord.constData();
        lSeen.insert(QString::fromUtf8(lRecord.mid(lOpen + 2, lClose - lOpen - 2))
                         .replace(QStringLiteral("\"\""), QStringLiteral("\"")));
      }
      ASSERT_EQ(lBytes.mid(lPos, 2), "\r\n");
      lStart = ++lPos + 1;
    }
  }
  EXPECT_FALSE(lQuoted);
  EXPECT_EQ(lRecords, cReportingThreads * cReportsPerThread + 2);
  EXPECT_EQ(lSeen.size(), cReportingThreads * cReportsPerThread);
  for (int lThread = 0; lThread < cReportingThreads; ++lThread)
    for (int lIndex = 0; lIndex < cReportsPerThread; ++lIndex)
      EXPECT_TRUE(lSeen.contains(ReportedSource(lThread, lIndex)));
}

TEST(OperationReportingConcurrency, UndoLinesNeverInterleave)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lName = lFolder.filePath(QStringLiteral("undo.sh"));
  const Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lName, false);
  RunOnThreads(cReportingThreads, [&](int pThread) {
    for (int lIndex = 0; lIndex < cReportsPerThread; ++lIndex) {
      const QString lSource = QStringLiteral("/src/t%1/f%2").arg(pThread).arg(lIndex);
      lWriter->WriteResult(MoveOperation, lSource, QStringLiteral("/dest") + lSource, true, TLinkType::ltNone, false);
      lWriter->WriteCreatedFolder(QStringLiteral("/dest/src/t%1").arg(pThread));
    }
  });
  lWriter->Finish();

  const QList<QByteArray> lLines = TFile::ReadAllBytes(lName).split('\n');
  int lMoves = 0;
  int lFolders = 0;
  QSet<QByteArray> lSeen;
  for (const QByteArray& lLine : lLines) {
    if (lLine.startsWith("if [ -e '/src/")) {
      ++lMoves;
      EXPECT_TRUE(lLine.endsWith("|| korvalin_undo_status=1; fi")) << lLine.constData();
      lSeen.insert(lLine.mid(9, lLine.indexOf('\'', 9) - 9));
    } else if (lLine.startsWith("if [ -d '/dest/src/t"))
      ++lFolders;
  }
  EXPECT_EQ(lMoves, cReportingThreads * cReportsPerThread);
  EXPECT_EQ(lSeen.size(), cReportingThreads * cReportsPerThread);
  EXPECT_EQ(lFolders, cReportingThreads);
  EXPECT_EQ(lLines.at(lLines.size() - 2), "[ \"${korvalin_undo_status:-0}\" = 0 ]");
}

} // namespace
