/*
 * Finds thumbnailer descriptions, picks one for a MIME type and runs its program to get a picture.
 * FindThumbnailers reads the folders in order of precedence, and ThumbnailerFor walks the
 * resulting list from the front, so the order built there decides which program wins.
 * RunThumbnailer expands the Exec line with ExpandThumbnailerExec, starts the program and decodes
 * what it wrote to a temporary file. The functions share no state: the caller hands the list from
 * one to the next.
 */
#include "shellitems/Qiv.Shell.Thumbnailers.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>
#include <fcntl.h>

namespace {

constexpr qint64 cMaxDescriptionSize = 64 * 1024;
constexpr int cMaxDescriptionsPerFolder = 256;

// Folders in order of precedence: the user's data folder, then the data directories as listed.
// Relative entries in XDG_DATA_DIRS are skipped, so they are never resolved against the current
// folder.
QStringList ThumbnailerFolders()
{
  QStringList lFolders{DataHomeFolder() + QStringLiteral("/thumbnailers")};
  QString lDataDirs = EnvironmentPath("XDG_DATA_DIRS");
  if (lDataDirs.isEmpty())
    lDataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& lDir : lDataDirs.split(u':', Qt::SkipEmptyParts))
    if (lDir.startsWith(u'/'))
      lFolders.append(WithoutTrailingDelimiter(lDir) + QStringLiteral("/thumbnailers"));
  return lFolders;
}

// On false, pThumbnailer may be partly filled and must not be used. Only keys inside the
// [Thumbnailer Entry] group count, and a repeated key replaces the earlier value.
bool ReadDescription(const QString& pPath, TThumbnailer& pThumbnailer)
{
  const TDescriptor lFile(OpenRegularFileAt(AT_FDCWD, EncodeFileName(pPath).constData()));
  QByteArray lContent;
  if (lFile.Get() < 0 || !ReadRegularFile(lFile.Get(), cMaxDescriptionSize, lContent))
    return false;
  bool lInEntry = false;
  pThumbnailer = TThumbnailer{pPath, {}, {}, {}};
  for (const QByteArray& lRawLine : lContent.split('\n')) {
    const QString lLine = QString::fromUtf8(lRawLine).trimmed();
    if (lLine.isEmpty() || lLine.startsWith(u'#'))
      continue;
    if (lLine.startsWith(u'[')) {
      lInEntry = lLine == QStringLiteral("[Thumbnailer Entry]");
      continue;
    }
    // The first equals sign splits the line, so a value may contain more of them: "Exec=conv
    // --size=%s %i" gives the key Exec and the value "conv --size=%s %i". A line that starts with
    // "=" has no key and is skipped.
    const qsizetype lEquals = lLine.indexOf(u'=');
    if (!lInEntry || lEquals <= 0)
      continue;
    const QString lKey = lLine.left(lEquals).trimmed();
    const QString lValue = lLine.mid(lEquals + 1).trimmed();
    if (lKey == QStringLiteral("TryExec"))
      pThumbnailer.TryExec = lValue;
    else if (lKey == QStringLiteral("Exec"))
      pThumbnailer.Exec = lValue;
    else if (lKey == QStringLiteral("MimeType"))
      pThumbnailer.MimeTypes = lValue.split(u';', Qt::SkipEmptyParts);
  }
  return !pThumbnailer.Exec.isEmpty() && !pThumbnailer.MimeTypes.isEmpty();
}

} // namespace

QList<TThumbnailer> FindThumbnailers()
{
  QList<TThumbnailer> lThumbnailers;
  for (const QString& lFolder : ThumbnailerFolders()) {
    QStringList lNames;
    ListFolder(lFolder, TFollowLinks::Yes, [&lNames](int, const char* pName, unsigned char) {
      const QString lName = DecodeFileName(pName);
      if (lName.endsWith(QStringLiteral(".thumbnailer")))
        lNames.append(lName);
      // Returning false stops the listing once the 256th matching name is in. Files with other
      // endings do not count towards the limit.
      return lNames.size() < cMaxDescriptionsPerFolder;
    });
    // A folder is listed in no fixed order; sorting makes the choice between two thumbnailers for
    // the same type repeatable.
    std::sort(lNames.begin(), lNames.end());
    for (const QString& lName : lNames) {
      TThumbnailer lThumbnailer;
      if (ReadDescription(lFolder + u'/' + lName, lThumbnailer) &&
          (lThumbnailer.TryExec.isEmpty() || !FindProgram(lThumbnailer.TryExec).isEmpty()))
        lThumbnailers.append(lThumbnailer);
    }
  }
  return lThumbnailers;
}

// Matches by thumbnailer first and by name second: an earlier thumbnailer that lists only an alias
// beats a later one that lists the type's own name. The result points into pThumbnailers, so the
// caller must keep that list alive and unchanged while using it.
const TThumbnailer* ThumbnailerFor(const QList<TThumbnailer>& pThumbnailers, const QString& pMimeType)
{
  QStringList lNames{pMimeType};
  const QMimeType lType = QMimeDatabase().mimeTypeForName(pMimeType);
  // A name the MIME database does not know is still compared as it stands.
  if (lType.isValid())
    lNames << lType.name() << lType.aliases();
  for (const TThumbnailer& lThumbnailer : pThumbnailers)
    for (const QString& lName : lNames)
      if (lThumbnailer.MimeTypes.contains(lName))
        return &lThumbnailer;
  return nullptr;
}

// Splits first and substitutes afterwards, so a path with spaces or quotes stays a single
// argument. pArguments stays empty unless the whole line is accepted.
bool ExpandThumbnailerExec(const QString& pExec, const QString& pInputPath, const QString& pInputUri,
                           const QString& pOutputPath, int pEdge, QStringList& pArguments)
{
  pArguments.clear();
  // The quoting rules of desktop files, as for the applications' Exec lines.
  const QStringList lWords = TDesktopApplications::SplitExec(pExec);
  if (lWords.isEmpty())
    return false;
  QStringList lArguments;
  for (const QString& lWord : lWords) {
    QString lArgument;
    for (qsizetype i = 0; i < lWord.size(); ++i) {
      // With pEdge 128 the word "--size=%s" becomes "--size=128", and "100%%" becomes "100%". A
      // percent sign at the end of a word or before another character rejects the whole line.
      if (lWord.at(i) != u'%') {
        lArgument += lWord.at(i);
        continue;
      }
      if (++i >= lWord.size())
        return false;
      switch (lWord.at(i).unicode()) {
      case u's': lArgument += QString::number(pEdge); break;
      case u'u': lArgument += pInputUri; break;
      case u'i': lArgument += pInputPath; break;
      case u'o': lArgument += pOutputPath; break;
      case u'%': lArgument += u'%'; break;
      default: return false;
      }
    }
    lArguments.append(lArgument);
  }
  // The program itself comes from the description, never from a code.
  if (lWords.first().contains(u'%'))
    return false;
  pArguments = lArguments;
  return true;
}

TThumbnailerResult RunThumbnailer(const TThumbnailer& pThumbnailer, const QString& pPath, int pEdge, QImage& pImage,
                                  uint32_t pTimeout, int64_t pOutputLimit)
{
  // Cleared first, so that a picture left in pImage by the caller cannot pass for the result of a
  // failed run.
  pImage = QImage();
  // removed right after the run, so not kept on the exit list
  const QString lOutput =
      TTemporaryFiles::Get(QStringLiteral(".png"), TTemporaryFilesOptions(TTemporaryFilesOption::DeleteOnRestart));
  QStringList lArguments;
  if (!ExpandThumbnailerExec(pThumbnailer.Exec, pPath, LocalFileUri(pPath), lOutput, pEdge, lArguments))
    return TThumbnailerResult::NotStarted;
  const QString lProgram = FindProgram(lArguments.takeFirst());
  if (lProgram.isEmpty())
    return TThumbnailerResult::NotStarted;

  // Stays Failed for a non-zero exit code or a wait that ended in some other way.
  TThumbnailerResult lResult = TThumbnailerResult::Failed;
  {
    TProcess lProcess(lProgram, QString());
    lProcess.SetUseShellExecute(false);
    lProcess.SetArgumentList(lArguments);
    // Whatever the program starts goes with it: a script's converter must not outlive
    // the run, least of all one that hangs past the limit.
    lProcess.SetOwnProcessGroup(true);
    try {
      if (!lProcess.Start())
        return TThumbnailerResult::NotStarted;
    } catch (const Exception&) {
      return TThumbnailerResult::NotStarted;
    }
    // The wait wakes when the program ends; the time limit only bounds it.
    const TWaitResult lWait = WaitForTermination(lProcess.Handle(), pTimeout, pTimeout);
    // Done whatever the wait returned: a program that ended normally may have left children in its
    // group.
    lProcess.KillProcessGroup();
    if (lWait == wrTimeout) {
      lProcess.Terminate();
      lResult = TThumbnailerResult::TimedOut;
    } else if (lWait == wrSignaled && lProcess.ExitCode() == 0)
      lResult = TThumbnailerResult::Made;
  }
  if (lResult == TThumbnailerResult::Made) {
    // At most pOutputLimit bytes are read before decoding starts. errno tells a file over the
    // limit (EFBIG) from other read errors, so no call may come between the read and that test.
    const TDescriptor lFile(OpenRegularFileAt(AT_FDCWD, EncodeFileName(lOutput).constData()));
    QByteArray lContent;
    if (lFile.Get() < 0)
      lResult = TThumbnailerResult::Failed;
    else if (!ReadRegularFile(lFile.Get(), pOutputLimit, lContent))
      lResult = errno == EFBIG ? TThumbnailerResult::TooLarge : TThumbnailerResult::Failed;
    else {
      QBuffer lBuffer(&lContent);
      lBuffer.open(QIODevice::ReadOnly);
      QImageReader lReader(&lBuffer);
      pImage = lReader.read();
      if (pImage.isNull())
        lResult = TThumbnailerResult::Failed;
    }
  }
  TFile::TryDelete(lOutput, true);
  return lResult;
}
