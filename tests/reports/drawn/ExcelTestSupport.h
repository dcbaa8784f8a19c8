// Shared support of the Excel tests: reading a written workbook back with openpyxl
// (/usr/bin/python3, independently of the program) as JSON, and making workbooks of other
// programs with it.
#pragma once

#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <ostream>

// Lists in failure messages as their texts.
inline void PrintTo(const QStringList& pList, std::ostream* pStream)
{
  *pStream << '[' << pList.join(QStringLiteral("|")).toStdString() << ']';
}

namespace ExcelTest {

inline const QString& Python()
{
  static const QString lPython = QStringLiteral("/usr/bin/python3");
  return lPython;
}

// openpyxl can be run (the tests that need it skip otherwise).
inline bool HaveOpenpyxl()
{
  QProcess lProcess;
  lProcess.start(Python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
  return lProcess.waitForFinished(60000) && lProcess.exitStatus() == QProcess::NormalExit && lProcess.exitCode() == 0;
}

// Runs a Python script; pOutput gets its standard output. False (with the error text in
// pOutput) when it fails.
inline bool RunPython(const QStringList& pArguments, QByteArray& pOutput)
{
  QProcess lProcess;
  lProcess.start(Python(), pArguments);
  if (!lProcess.waitForFinished(120000) || lProcess.exitStatus() != QProcess::NormalExit || lProcess.exitCode() != 0) {
    pOutput = lProcess.readAllStandardError();
    return false;
  }
  pOutput = lProcess.readAllStandardOutput();
  return true;
}

// The workbook as openpyxl reads it: {"sheets": [{"name", "cells", "rows", "widths"}], ...}.
inline QJsonObject ReadWorkbook(const QString& pPath, QString& pError)
{
  QByteArray lOutput;
  if (!RunPython({FixturePath(QStringLiteral("reports/read-xlsx.py")), pPath}, lOutput)) {
    pError = QString::fromUtf8(lOutput);
    return QJsonObject();
  }
  return QJsonDocument::fromJson(lOutput).object();
}

inline QStringList SheetNames(const QJsonObject& pWorkbook)
{
  QStringList lNames;
  for (const QJsonValue& lSheet : pWorkbook.value(QStringLiteral("sheets")).toArray())
    lNames.append(lSheet.toObject().value(QStringLiteral("name")).toString());
  return lNames;
}

inline QJsonObject Sheet(const QJsonObject& pWorkbook, int pIndex)
{
  return pWorkbook.value(QStringLiteral("sheets")).toArray().at(pIndex).toObject();
}

inline QJsonObject CellOf(const QJsonObject& pSheet, const QString& pCoordinate)
{
  return pSheet.value(QStringLiteral("cells")).toObject().value(pCoordinate).toObject();
}

// "A1" for column 0, row 0.
inline QString Coordinate(int pCol, int pRow)
{
  QString lLetters;
  for (int c = pCol + 1; c > 0; c = (c - 1) / 26)
    lLetters.prepend(QChar(u'A' + (c - 1) % 26));
  return lLetters + QString::number(pRow + 1);
}

// Runs a piece of Python with openpyxl imported and the target path as "path".
inline bool MakeWorkbook(const QString& pPath, const QString& pCode, QString& pError)
{
  QByteArray lOutput;
  const QString lScript = QStringLiteral("import sys, openpyxl\npath = sys.argv[1]\n") + pCode;
  if (!RunPython({QStringLiteral("-c"), lScript, pPath}, lOutput)) {
    pError = QString::fromUtf8(lOutput);
    return false;
  }
  return true;
}

} // namespace ExcelTest
