// Items, file writing and archive reading for the tests of a zip operation's container:
// sources at paths of a test's own folder, and the archive read back with the project's
// reader and with Python's zipfile.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.ZipUtils.h"
#include "fileops/Qiv.FileOperations.Zip.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace ZipOutputTest {

// An item at pPath (no root); a folder when pFolder.
inline Ref<IHierarchicalObject> ZipItemAt(const QString& pPath, bool pFolder = false)
{
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(Ref<IHierarchicalRoot>());
  lItem->SetFullPath(pPath);
  lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0x20));
  return lItem;
}

// Writes pData to pPath (its name as the codec encodes it), making the folders above it.
inline bool WriteZipSource(const QString& pPath, const QByteArray& pData)
{
  QDir().mkpath(QFileInfo(pPath).path());
  const QByteArray lName = EncodeFileName(pPath);
  const int lFd = ::open(lName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lFd < 0)
    return false;
  const bool lWritten = ::write(lFd, pData.constData(), size_t(pData.size())) == ssize_t(pData.size());
  return ::close(lFd) == 0 && lWritten;
}

inline QByteArray ReadZipSource(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<unreadable>");
}

// The file entries of an archive, read with the project's reader: name to content.
inline std::map<QString, QByteArray> ReadArchive(const QString& pZipPath)
{
  std::map<QString, QByteArray> lEntries;
  for (const QString& lName : ZipEntryNames(pZipPath)) {
    std::unique_ptr<QIODevice> lEntry = OpenZipEntry(pZipPath, lName);
    lEntries[lName] = lEntry ? lEntry->readAll() : QByteArray("<no stream>");
  }
  return lEntries;
}

// The file entries as Python's zipfile reads them: the bytes of each name (as stored) in
// hexadecimal to the content's hexadecimal; nullopt (with pWhy) when there is no Python.
inline std::optional<std::map<QByteArray, QByteArray>> ReadArchiveWithPython(const QString& pZipPath, std::string& pWhy)
{
  const QString lPython = QStringLiteral("/usr/bin/python3");
  if (!QFileInfo(lPython).isExecutable()) {
    pWhy = "no /usr/bin/python3: the check with Python's zipfile is skipped";
    return std::nullopt;
  }
  const QString lScript =
      QStringLiteral("import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                     "    for i in z.infolist():\n"
                     "        if i.is_dir():\n"
                     "            continue\n"
                     "        raw = i.filename.encode('utf-8') if i.flag_bits & 0x800 else i.filename.encode('cp437')\n"
                     "        print(raw.hex(), z.read(i).hex())\n");
  const TProgramRun lRun = RunProgram(lPython, {QStringLiteral("-c"), lScript, pZipPath});
  if (!lRun.Succeeded()) {
    pWhy = "python3 failed: " + lRun.Errors.toStdString();
    return std::map<QByteArray, QByteArray>{{QByteArray("<python failed>"), lRun.Errors}};
  }
  std::map<QByteArray, QByteArray> lEntries;
  for (const QByteArray& lLine : lRun.Output.split('\n')) {
    const QList<QByteArray> lFields = lLine.split(' ');
    if (lFields.size() == 2)
      lEntries[lFields[0]] = lFields[1];
  }
  return lEntries;
}

// The expected entries in Python's form.
inline std::map<QByteArray, QByteArray> InPythonForm(const std::map<QString, QByteArray>& pEntries)
{
  std::map<QByteArray, QByteArray> lForm;
  for (const auto& [lName, lData] : pEntries)
    lForm[EncodeFileName(lName).toHex()] = lData.toHex();
  return lForm;
}

// The results a container reported, per source path.
struct TZipResults
{
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Affected = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();

  // Each source reported: succeeded, and the error text of a failure.
  std::map<QString, std::vector<std::pair<bool, QString>>> BySource() const
  {
    std::map<QString, std::vector<std::pair<bool, QString>>> lResult;
    for (int lIndex = 0; lIndex < Affected->GetCount(); ++lIndex)
      lResult[Affected->GetItem(lIndex)->GetFullPath()].emplace_back(true, QString());
    for (int lIndex = 0; lIndex < Errors->GetCount(); ++lIndex) {
      const Ref<IHierarchicalObject> lItem = Errors->GetItem(lIndex);
      lResult[lItem->GetFullPath()].emplace_back(false, lItem->GetFormattedString(Own(vt_Error)));
    }
    return lResult;
  }
  // How many sources were reported, each exactly once with pSucceeded; -1 otherwise.
  int CountOnceEach(bool pSucceeded) const
  {
    const auto lBySource = BySource();
    for (const auto& [lPath, lResults] : lBySource)
      if (lResults.size() != 1 || lResults.front().first != pSucceeded)
        return -1;
    return int(lBySource.size());
  }
};

inline TOperationWorkItemSettings ZipSettings(const QString& pDestination, TZipResults& pResults, int pPreserveDirLevel,
                                              TFileCollisionBehavior pCollision = KeepExisting,
                                              bool pKeepAfterZip = false)
{
  TOperationWorkItemSettings lSettings;
  lSettings.FileOperationOptions =
      TFileOperationOptions::Create(pDestination, ZipOperation, TFileOperationFlags(), pCollision, pPreserveDirLevel);
  if (pKeepAfterZip)
    lSettings.FileOperationOptions.Flags.Include(KeepAfterZip);
  lSettings.Logging.AffectedElements = pResults.Affected;
  lSettings.Logging.Errors = pResults.Errors;
  return lSettings;
}

} // namespace ZipOutputTest
