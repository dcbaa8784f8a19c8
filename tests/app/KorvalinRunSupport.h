// Running the built korvalin from outside in tests: the environment of a run with a home
// of its own and no display, the run itself, and what find counts below a root, the
// independent figure the runs' reports are checked against. KorvalinExecutable() is
// the built program.
#pragma once

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace KorvalinRun {

struct TCount
{
  qint64 Size = 0;
  qint64 Files = 0;
  qint64 Folders = 0;
};

// What find counts below a root the way a scan does: a link to a folder is a folder (not
// followed), any other link a file of its own size.
inline TCount CountWithFind(const QString& pRoot)
{
  TCount lCount;
  const TProgramRun lFind =
      RunProgram(QStringLiteral("find"), {pRoot, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                          QStringLiteral("-printf"), QStringLiteral("%y %Y %s\\0")});
  EXPECT_TRUE(lFind.Succeeded());
  for (const QByteArray& lEntry : lFind.Output.split('\0')) {
    const QList<QByteArray> lParts = lEntry.split(' ');
    if (lParts.size() != 3)
      continue;
    if (lParts[0] == "d" || (lParts[0] == "l" && lParts[1] == "d")) {
      ++lCount.Folders;
    } else {
      ++lCount.Files;
      lCount.Size += lParts[2].toLongLong();
    }
  }
  return lCount;
}

// The options of a run whose home, settings, data, state, cache and temporary folders all
// lie in pHome, with no display and no registry root of the caller's.
inline TProgramOptions Options(const QString& pHome)
{
  TProgramOptions lOptions;
  for (const char* lName : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KORVALIN_REGISTRY_ROOT"})
    lOptions.Environment.emplace_back(QByteArray(lName), std::nullopt);
  const auto lSet = [&lOptions](const char* pName, const QString& pValue) {
    lOptions.Environment.emplace_back(QByteArray(pName), EncodeFileName(pValue));
  };
  lSet("HOME", pHome);
  lSet("XDG_CONFIG_HOME", pHome + QStringLiteral("/config"));
  lSet("XDG_DATA_HOME", pHome + QStringLiteral("/data"));
  lSet("XDG_STATE_HOME", pHome + QStringLiteral("/state"));
  lSet("XDG_CACHE_HOME", pHome + QStringLiteral("/cache"));
  lSet("TMPDIR", pHome);
  lOptions.WorkingDirectory = pHome;
  return lOptions;
}

// What a run of korvalin left.
struct TRun
{
  int ExitCode = -1; // -1: it did not start or did not end; -2: it ended by a signal
  QByteArray Output;
  QByteArray Error;
  // Standard error without the byte-order mark the console writes first into a redirected
  // stream.
  QByteArray ErrorText() const { return Error.startsWith("\xEF\xBB\xBF") ? Error.mid(3) : Error; }
};

// korvalin with pArguments in the environment pOptions; a run that does not start or end
// is a failure of the calling test.
inline TRun Run(const QStringList& pArguments, const TProgramOptions& pOptions)
{
  const TProgramRun lProgram = RunProgram(KorvalinExecutable(), pArguments, pOptions);
  TRun lRun;
  if (!lProgram.Started || lProgram.TimedOut) {
    ADD_FAILURE() << "korvalin did not start or did not end: " << pArguments.join(u' ').toStdString();
    return lRun;
  }
  lRun.ExitCode = lProgram.ExitCode >= 0 ? lProgram.ExitCode : -2;
  lRun.Output = lProgram.Output;
  lRun.Error = lProgram.Errors;
  return lRun;
}

// pSecret is in neither of pRun's output streams nor in any file the run wrote below its
// home pHome (the report and the debug log at least).
inline void ExpectSecretNowhere(const TRun& pRun, const QString& pHome, const QByteArray& pSecret)
{
  EXPECT_FALSE(pRun.Output.contains(pSecret));
  EXPECT_FALSE(pRun.Error.contains(pSecret));
  int lFiles = 0;
  QDirIterator lWritten(pHome, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (lWritten.hasNext()) {
    const QString lPath = lWritten.next();
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << lPath.toStdString();
    EXPECT_FALSE(lFile.readAll().contains(pSecret)) << lPath.toStdString();
    ++lFiles;
  }
  EXPECT_GE(lFiles, 2) << "the report and the debug log at least";
}

// A folder row of a CSV report: the folder's size and file count.
struct TReportFolderRow
{
  qint64 Size = 0;
  qint64 Files = 0;
  bool operator==(const TReportFolderRow&) const = default;
};
// By the folder's path after a prefix, without the closing "/" ("" the folder of the prefix).
using TReportFolderRows = QMap<QString, TReportFolderRow>;

inline void PrintTo(const TReportFolderRow& pRow, std::ostream* pOut)
{
  *pOut << pRow.Files << " files, " << pRow.Size << " bytes";
}

// The folder rows (paths ending in "/") of the CSV report pCsv whose paths begin with
// pPrefix, read with Python's csv module, an independent reader of the report.
inline TReportFolderRows ReportFolderRows(const QString& pCsv, const QString& pPrefix)
{
  const QString lScript =
      QStringLiteral("import csv,sys\n"
                     "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                     "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                     "h=rows[head]\n"
                     "for r in rows[head+1:]:\n"
                     "  if r and r[0].endswith('/'):\n"
                     "    sys.stdout.write(r[0]+'\\t'+r[h.index('Size')]+'\\t'+r[h.index('Files')]+'\\n')\n");
  const TProgramRun lPython = RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lScript, pCsv});
  EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
  TReportFolderRows lRows;
  for (const QString& lLine : QString::fromUtf8(lPython.Output).split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList lParts = lLine.split(u'\t');
    if (lParts.size() != 3 || !lParts[0].startsWith(pPrefix))
      continue;
    QString lPath = lParts[0].mid(pPrefix.size());
    if (lPath.endsWith(u'/'))
      lPath.chop(1);
    lRows.insert(lPath, TReportFolderRow{lParts[1].toLongLong(), lParts[2].toLongLong()});
  }
  return lRows;
}

} // namespace KorvalinRun
