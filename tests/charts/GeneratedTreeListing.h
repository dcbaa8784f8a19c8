// What make-tree says it writes, read from its own listing (--list) of a tree built with
// the same options: the ground truth that the charts and maps of a scan of that tree are
// compared with.
#pragma once

#include "tests/scanning/ScanEngineTestSupport.h"

#include <QMap>
#include <QProcess>
#include <QStringList>

namespace GeneratedTreeListing {

// Bytes per extension key (".txt"; "." for names without one) of the tree that make-tree
// builds with pOptions; empty when the listing cannot be had. The last part of a double
// extension ("tar.gz") is the file's extension.
inline QMap<QString, double> BytesByExtension(const QStringList& pOptions)
{
  QProcess lList;
  lList.start(QStringLiteral("/usr/bin/python3"),
              QStringList{MakeTreeScriptPath(), QStringLiteral("--list")} + pOptions);
  QMap<QString, double> lBytes;
  if (!lList.waitForFinished(120000) || lList.exitCode() != 0)
    return lBytes;
  for (const QString& lLine : QString::fromUtf8(lList.readAllStandardOutput()).split(u'\n')) {
    const QStringList lFields = lLine.split(u' ');
    if (lFields.size() != 4 || lFields.at(0) != QLatin1String("F"))
      continue;
    const QString lExtension =
        lFields.at(2) == QLatin1String("-") ? QStringLiteral(".") : QLatin1Char('.') + lFields.at(2).section(u'.', -1);
    lBytes[lExtension] += lFields.at(3).toDouble();
  }
  return lBytes;
}

} // namespace GeneratedTreeListing
