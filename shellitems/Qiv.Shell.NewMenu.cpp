/*
 * Lists the files of a templates folder as entries for new files and creates a file from such an
 * entry. Templates only splits names and notes paths, so a template can change or vanish before
 * CreateNewFile opens it. CreateNewFile first claims a free name, then copies the template into
 * it, and removes the file again when the copy fails. Failures to create or fill the file leave as
 * EOSError with Windows error codes.
 */
#include "shellitems/Qiv.Shell.NewMenu.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void RaiseErrno(int pErrno, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(pErrno), pPath);
}

// Copies the open template into the new file; false with errno set.
bool CopyContent(int pSource, int pTarget)
{
  char lBuffer[65536];
  int64_t lTotal = 0;
  for (;;) {
    const ssize_t lRead = ::read(pSource, lBuffer, sizeof lBuffer);
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead < 0)
      return false;
    if (lRead == 0)
      return true;
    lTotal += lRead;
    // Checked before the block is written: a template of exactly 67108864 bytes passes, one byte
    // more ends with EFBIG.
    if (lTotal > cMaxTemplateBytes) {
      errno = EFBIG;
      return false;
    }
    // write may take fewer bytes than offered, so the rest goes out in further calls.
    for (ssize_t lDone = 0; lDone < lRead;) {
      const ssize_t lWritten = ::write(pTarget, lBuffer + lDone, size_t(lRead - lDone));
      if (lWritten < 0 && errno == EINTR)
        continue;
      if (lWritten < 0)
        return false;
      lDone += lWritten;
    }
  }
}

} // namespace

QList<TQivNewFileTemplate> TQivNewMenu::Templates(const QString& pTemplatesFolder)
{
  QString lFolder = pTemplatesFolder;
  if (lFolder.isEmpty()) {
    const Ref<IItemIdList> lTemplates = TQivItemIdList::CreateForSpecialFolder(SF_TEMPLATES);
    if (lTemplates->IsInvalid())
      return {};
    lFolder = lTemplates->Path();
  }
  QList<TQivNewFileTemplate> lResult;
  const QFileInfoList lFiles = QDir(lFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& lFile : lFiles) {
    if (lResult.size() >= cMaxTemplates)
      break;
    const QString lName = lFile.fileName();
    const qsizetype lDot = lName.lastIndexOf(u'.');
    TQivNewFileTemplate lTemplate;
    // The last dot divides: "a.tar.gz" gives "a.tar" and ".gz"; a name without a dot stays whole.
    lTemplate.Name = lDot > 0 ? lName.left(lDot) : lName;
    lTemplate.Extension = lDot > 0 ? lName.mid(lDot) : QString();
    lTemplate.Template = lFile.filePath();
    lResult.append(lTemplate);
  }
  return lResult;
}

QString TQivNewMenu::CreateNewFile(const QString& pFolder, const TQivNewFileTemplate& pTemplate)
{
  const QString lFolder = pFolder.endsWith(u'/') ? pFolder : pFolder + u'/';
  int lTarget = -1;
  QString lPath;
  for (int lNumber = 0; lNumber <= 4 && lTarget < 0; ++lNumber) {
    lPath = lFolder + pTemplate.Name + (lNumber == 0 ? QString() : QStringLiteral(" (%1)").arg(lNumber)) +
            pTemplate.Extension;
    // O_EXCL makes the test for a taken name and the creation one step, so a file that appears
    // meanwhile is not overwritten. EEXIST alone leads to the next number.
    lTarget = ::open(EncodeFileName(lPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (lTarget < 0 && errno != EEXIST)
      RaiseErrno(errno, lPath);
  }
  if (lTarget < 0)
    throw EOSError(ResStr("File already exists"), ERROR_FILE_EXISTS);
  const int lSource = pTemplate.Template.isEmpty()
                          ? -1
                          : ::open(EncodeFileName(pTemplate.Template).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat lStat
  {
  };
  const bool lReadable =
      pTemplate.Template.isEmpty() || (lSource >= 0 && ::fstat(lSource, &lStat) == 0 && S_ISREG(lStat.st_mode));
  // errno is read here, before the close calls below can change it.
  const int lError = !lReadable ? (lSource < 0 ? errno : EINVAL) : 0;
  const bool lCopied = lReadable && (lSource < 0 || CopyContent(lSource, lTarget));
  const int lCopyError = lCopied ? 0 : (lError != 0 ? lError : errno);
  if (lSource >= 0)
    ::close(lSource);
  // close can report a write error that came late, so it counts for success too; the file is then
  // removed and EIO raised.
  const bool lClosed = ::close(lTarget) == 0;
  if (!lCopied || !lClosed) {
    ::unlink(EncodeFileName(lPath).constData());
    RaiseErrno(lCopied ? EIO : lCopyError, lCopied ? lPath : pTemplate.Template);
  }
  return lPath;
}
