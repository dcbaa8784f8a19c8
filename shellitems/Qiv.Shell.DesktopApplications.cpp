#include "shellitems/Qiv.Shell.DesktopApplications.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

namespace {

QString EnvironmentFolder(const char* pName, const QString& pDefault)
{
  const QString lValue = qEnvironmentVariable(pName);
  return lValue.startsWith(u'/') ? lValue : pDefault;
}

QStringList EnvironmentFolders(const char* pName, const QString& pDefault)
{
  QString lValue = qEnvironmentVariable(pName);
  if (lValue.isEmpty())
    lValue = pDefault;
  QStringList lResult;
  for (const QString& lFolder : lValue.split(u':', Qt::SkipEmptyParts))
    if (lFolder.startsWith(u'/'))
      lResult.append(lFolder);
  return lResult;
}

// The text of a small file; empty when it is missing, no regular file or too large.
QByteArray ReadSmallFile(const QString& pFileName)
{
  QFile lFile(pFileName);
  const QFileInfo lInfo(pFileName);
  if (!lInfo.isFile() || lInfo.size() > cMaxDesktopFileBytes || !lFile.open(QIODevice::ReadOnly))
    return QByteArray();
  return lFile.read(cMaxDesktopFileBytes);
}

// The escapes of a desktop file's string values.
QString UnescapeValue(QStringView pValue)
{
  QString lResult;
  lResult.reserve(pValue.size());
  for (qsizetype lIndex = 0; lIndex < pValue.size(); ++lIndex) {
    const QChar lChar = pValue[lIndex];
    if (lChar != u'\\' || lIndex + 1 == pValue.size()) {
      lResult += lChar;
      continue;
    }
    switch (pValue[++lIndex].unicode()) {
    case 's': lResult += u' '; break;
    case 'n': lResult += u'\n'; break;
    case 't': lResult += u'\t'; break;
    case 'r': lResult += u'\r'; break;
    case '\\': lResult += u'\\'; break;
    default: lResult += u'\\'; lResult += pValue[lIndex];
    }
  }
  return lResult;
}

// A ";"-separated list value ("\;" is a ";" inside an entry).
QStringList ListValue(QStringView pValue)
{
  QStringList lResult;
  QString lCurrent;
  for (qsizetype lIndex = 0; lIndex < pValue.size(); ++lIndex) {
    if (pValue[lIndex] == u'\\' && lIndex + 1 < pValue.size() && pValue[lIndex + 1] == u';') {
      lCurrent += u';';
      ++lIndex;
    } else if (pValue[lIndex] == u';') {
      if (!lCurrent.isEmpty())
        lResult.append(UnescapeValue(lCurrent));
      lCurrent.clear();
    } else {
      lCurrent += pValue[lIndex];
    }
  }
  if (!lCurrent.isEmpty())
    lResult.append(UnescapeValue(lCurrent));
  return lResult;
}

// The key/value lines of one group of an ini-style file.
QList<std::pair<QString, QString>> GroupLines(const QByteArray& pText, QStringView pGroup)
{
  QList<std::pair<QString, QString>> lResult;
  bool lInGroup = false;
  for (const QByteArray& lRawLine : pText.split('\n')) {
    const QString lLine = QString::fromUtf8(lRawLine).trimmed();
    if (lLine.isEmpty() || lLine.startsWith(u'#'))
      continue;
    if (lLine.startsWith(u'[')) {
      lInGroup = lLine == QStringLiteral("[%1]").arg(pGroup);
      continue;
    }
    const qsizetype lEquals = lLine.indexOf(u'=');
    if (lInGroup && lEquals > 0)
      lResult.append({lLine.left(lEquals).trimmed(), lLine.mid(lEquals + 1).trimmed()});
  }
  return lResult;
}

} // namespace

QStringList TDesktopApplications::ApplicationFolders()
{
  QStringList lResult{EnvironmentFolder("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) +
                      QStringLiteral("/applications")};
  for (const QString& lFolder : EnvironmentFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
    lResult.append(lFolder + QStringLiteral("/applications"));
  return lResult;
}

QStringList TDesktopApplications::MimeAppsFiles()
{
  QStringList lResult{EnvironmentFolder("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) +
                      QStringLiteral("/mimeapps.list")};
  for (const QString& lFolder : EnvironmentFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
    lResult.append(lFolder + QStringLiteral("/mimeapps.list"));
  for (const QString& lFolder : ApplicationFolders())
    lResult.append(lFolder + QStringLiteral("/mimeapps.list"));
  return lResult;
}

TDesktopEntry TDesktopApplications::ReadEntry(const QString& pFileName, const QString& pId)
{
  TDesktopEntry lEntry;
  const QByteArray lText = ReadSmallFile(pFileName);
  if (lText.isEmpty())
    return lEntry;
  QString lType;
  for (const auto& [lKey, lValue] : GroupLines(lText, u"Desktop Entry")) {
    if (lKey == QStringLiteral("Type"))
      lType = lValue;
    else if (lKey == QStringLiteral("Name"))
      lEntry.Name = UnescapeValue(lValue);
    else if (lKey == QStringLiteral("Icon"))
      lEntry.Icon = UnescapeValue(lValue);
    else if (lKey == QStringLiteral("Exec"))
      lEntry.Exec = UnescapeValue(lValue);
    else if (lKey == QStringLiteral("TryExec"))
      lEntry.TryExec = UnescapeValue(lValue);
    else if (lKey == QStringLiteral("Path"))
      lEntry.Path = UnescapeValue(lValue);
    else if (lKey == QStringLiteral("MimeType"))
      lEntry.MimeTypes = ListValue(lValue);
    else if (lKey == QStringLiteral("Terminal"))
      lEntry.Terminal = lValue == QStringLiteral("true");
    else if (lKey == QStringLiteral("NoDisplay"))
      lEntry.NoDisplay = lValue == QStringLiteral("true");
    else if (lKey == QStringLiteral("Hidden"))
      lEntry.Hidden = lValue == QStringLiteral("true");
  }
  if (lType != QStringLiteral("Application"))
    return TDesktopEntry();
  if (!lEntry.TryExec.isEmpty() && QStandardPaths::findExecutable(lEntry.TryExec).isEmpty() &&
      !QFileInfo(lEntry.TryExec).isExecutable())
    return TDesktopEntry();
  lEntry.Id = pId;
  lEntry.FileName = pFileName;
  return lEntry;
}

TDesktopEntry TDesktopApplications::FindEntry(const QString& pId)
{
  if (pId.isEmpty() || pId.contains(QStringLiteral("..")) || pId.startsWith(u'/') ||
      !pId.endsWith(QStringLiteral(".desktop")))
    return TDesktopEntry();
  for (const QString& lFolder : ApplicationFolders()) {
    QString lRelative = pId;
    for (;;) {
      const QString lFileName = lFolder + u'/' + lRelative;
      if (QFileInfo(lFileName).isFile())
        return ReadEntry(lFileName, pId);
      const qsizetype lDash = lRelative.indexOf(u'-');
      if (lDash < 0)
        break;
      lRelative[lDash] = u'/';
    }
  }
  return TDesktopEntry();
}

QList<TDesktopEntry> TDesktopApplications::ApplicationsForMimeType(const QString& pMimeType)
{
  static const QMimeDatabase sDatabase;
  QStringList lTypes{pMimeType};
  const QMimeType lMimeType = sDatabase.mimeTypeForName(pMimeType);
  if (lMimeType.isValid())
    lTypes.append(lMimeType.allAncestors());

  QStringList lWanted;
  QSet<QString> lRemoved;
  for (const QString& lFile : MimeAppsFiles()) {
    const QByteArray lText = ReadSmallFile(lFile);
    if (lText.isEmpty())
      continue;
    for (const char* lGroup : {"Default Applications", "Added Associations", "Removed Associations"})
      for (const auto& [lKey, lValue] : GroupLines(lText, QString::fromLatin1(lGroup)))
        if (lKey == pMimeType)
          for (const QString& lId : ListValue(lValue)) {
            if (qstrcmp(lGroup, "Removed Associations") == 0)
              lRemoved.insert(lId);
            else if (!lRemoved.contains(lId))
              lWanted.append(lId);
          }
  }

  QList<TDesktopEntry> lResult;
  QSet<QString> lSeen;
  auto lAdd = [&](const TDesktopEntry& pEntry) {
    if (pEntry.IsValid() && !lSeen.contains(pEntry.Id) && !lRemoved.contains(pEntry.Id)) {
      lSeen.insert(pEntry.Id);
      lResult.append(pEntry);
    }
  };
  for (const QString& lId : lWanted)
    lAdd(FindEntry(lId));
  for (const QString& lFolder : ApplicationFolders()) {
    const QStringList lFiles = QDir(lFolder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (qsizetype lIndex = 0; lIndex < lFiles.size() && lIndex < cMaxDesktopFiles; ++lIndex) {
      if (lSeen.contains(lFiles[lIndex]))
        continue;
      const TDesktopEntry lEntry = ReadEntry(lFolder + u'/' + lFiles[lIndex], lFiles[lIndex]);
      for (const QString& lType : lTypes)
        if (lEntry.MimeTypes.contains(lType)) {
          lAdd(lEntry);
          break;
        }
      lSeen.insert(lFiles[lIndex]); // a file of a later folder with the same id is hidden by this one
    }
  }
  return lResult;
}

QList<TDesktopEntry> TDesktopApplications::ApplicationsForFile(const QString& pPath)
{
  static const QMimeDatabase sDatabase;
  return ApplicationsForMimeType(sDatabase.mimeTypeForFile(pPath).name());
}

QStringList TDesktopApplications::SplitExec(const QString& pExec, QString* pError)
{
  QStringList lResult;
  QString lCurrent;
  bool lHasCurrent = false;
  bool lQuoted = false;
  for (qsizetype lIndex = 0; lIndex < pExec.size(); ++lIndex) {
    const QChar lChar = pExec[lIndex];
    if (lQuoted) {
      if (lChar == u'"') {
        lQuoted = false;
      } else if (lChar == u'\\' && lIndex + 1 < pExec.size() && QStringView(u"\"`$\\").contains(pExec[lIndex + 1])) {
        lCurrent += pExec[++lIndex];
      } else {
        lCurrent += lChar;
      }
    } else if (lChar == u' ' || lChar == u'\t' || lChar == u'\n') {
      if (lHasCurrent)
        lResult.append(lCurrent);
      lCurrent.clear();
      lHasCurrent = false;
    } else if (lChar == u'"') {
      lQuoted = true;
      lHasCurrent = true;
    } else {
      lCurrent += lChar;
      lHasCurrent = true;
    }
  }
  if (lQuoted) {
    if (pError)
      *pError = ResStr("The Exec line has an unterminated quote: %1").arg(pExec);
    return QStringList();
  }
  if (lHasCurrent)
    lResult.append(lCurrent);
  return lResult;
}

QList<QStringList> TDesktopApplications::ExpandExec(const TDesktopEntry& pEntry, const QStringList& pFiles,
                                                    QString* pError)
{
  const QStringList lArguments = SplitExec(pEntry.Exec, pError);
  if (lArguments.isEmpty()) {
    if (pError && pError->isEmpty())
      *pError = ResStr("The application \"%1\" has no program to start.").arg(pEntry.Name);
    return {};
  }
  bool lPerFile = false;
  for (const QString& lArgument : lArguments)
    if (lArgument.contains(QStringLiteral("%f")) || lArgument.contains(QStringLiteral("%u")))
      lPerFile = true;
  QStringList lUris;
  for (const QString& lFile : pFiles)
    lUris.append(QString::fromLatin1(EncodedFileUri(lFile)));

  // One expansion for the file at pIndex (-1: none); lists take every file.
  auto lExpand = [&](qsizetype pIndex) {
    QStringList lResult;
    for (qsizetype lArgIndex = 0; lArgIndex < lArguments.size(); ++lArgIndex) {
      const QString& lArgument = lArguments[lArgIndex];
      if (lArgument == QStringLiteral("%F")) {
        lResult.append(pFiles);
        continue;
      }
      if (lArgument == QStringLiteral("%U")) {
        lResult.append(lUris);
        continue;
      }
      if (lArgument == QStringLiteral("%i")) {
        if (!pEntry.Icon.isEmpty())
          lResult.append({QStringLiteral("--icon"), pEntry.Icon});
        continue;
      }
      if ((lArgument == QStringLiteral("%f") || lArgument == QStringLiteral("%u")) && pIndex < 0)
        continue;
      QString lText;
      for (qsizetype lIndex = 0; lIndex < lArgument.size(); ++lIndex) {
        if (lArgument[lIndex] != u'%' || lIndex + 1 == lArgument.size()) {
          lText += lArgument[lIndex];
          continue;
        }
        switch (lArgument[++lIndex].unicode()) {
        case '%': lText += u'%'; break;
        case 'f':
          if (pIndex >= 0)
            lText += pFiles[pIndex];
          break;
        case 'u':
          if (pIndex >= 0)
            lText += lUris[pIndex];
          break;
        case 'c': lText += pEntry.Name; break;
        case 'k': lText += pEntry.FileName; break;
        default: break; // %F and %U inside an argument, deprecated and unknown codes: dropped
        }
      }
      lResult.append(lText);
    }
    return lResult;
  };

  QList<QStringList> lResult;
  if (lPerFile && !pFiles.isEmpty())
    for (qsizetype lIndex = 0; lIndex < pFiles.size(); ++lIndex)
      lResult.append(lExpand(lIndex));
  else
    lResult.append(lExpand(-1));
  return lResult;
}

bool TDesktopApplications::Launch(const TDesktopEntry& pEntry, const QStringList& pFiles, QString* pError)
{
  const QList<QStringList> lCommands = ExpandExec(pEntry, pFiles, pError);
  QString lFolder = pEntry.Path;
  if (lFolder.isEmpty() && !pFiles.isEmpty())
    lFolder = QFileInfo(pFiles.first()).absolutePath();
  bool lStarted = false;
  for (const QStringList& lCommand : lCommands) {
    if (lCommand.isEmpty())
      continue;
    TProcess lProcess(lCommand.first(), QString());
    lProcess.SetUseShellExecute(false);
    lProcess.SetArgumentList(lCommand.mid(1));
    lProcess.SetWorkingDirectory(lFolder);
    try {
      if (lProcess.Start())
        lStarted = true;
      else if (pError)
        *pError = ResStr("\"%1\" could not be started.").arg(lCommand.first());
    } catch (const Exception& lError) {
      if (pError)
        *pError = lError.Message();
    }
  }
  return lStarted;
}

bool TDesktopApplications::OpenFolder(const QString& pFolder, QString* pError)
{
  const QList<TDesktopEntry> lApplications = pFolder.isEmpty() ? QList<TDesktopEntry>() : ApplicationsForFile(pFolder);
  if (lApplications.isEmpty()) {
    if (pError)
      *pError = ResStr("No application is known for \"%1\".").arg(pFolder);
    return false;
  }
  return Launch(lApplications.first(), {pFolder}, pError);
}
