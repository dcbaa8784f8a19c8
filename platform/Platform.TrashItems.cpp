/*
 * Lists the items of one trash folder, or of all of this user's, by joining the entries of "files"
 * with the matching texts in "info". ListTrashFolder opens the trash once and reaches both parts
 * through that descriptor, sorts the names, takes each item's status and then lets
 * ReadTrashItemInfo add path and date. Failures stay on two levels: trouble with the folder or its
 * "files" ends that listing with an errno, while trouble with a single item is noted in the item
 * and the loop goes on. ListTrash joins the folders' lists and keeps the first folder error.
 */
#include "platform/Platform.TrashItems.h"

#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Trash.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char cTrashItemInfoSuffix[] = ".trashinfo";
// An info file is a few lines; anything larger is no info file of a trash.
constexpr qint64 cMaxTrashItemInfoBytes = 64 * 1024;

// SysErrorMessage is given a Windows code, so the errno is converted first; the listing's Error
// field keeps the plain errno.
QString TrashItemErrnoText(int pError)
{
  return SysErrorMessage(WindowsErrorFromErrno(pError));
}

QString TrashItemChild(const QString& pFolder, const QString& pName)
{
  return pFolder.endsWith(QLatin1Char('/')) ? pFolder + pName : pFolder + QLatin1Char('/') + pName;
}

// A path directly below the root ("/a", cut at 0) and one without a "/" (cut at -1) both give "/".
QString TrashItemParentOf(const QString& pPath)
{
  const qsizetype lCut = pPath.lastIndexOf(QLatin1Char('/'));
  return lCut <= 0 ? QStringLiteral("/") : pPath.left(lCut);
}

QString TrashItemLastPart(const QString& pPath)
{
  return pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder a volume trash's relative paths start from; empty for the home trash.
QString TrashTopFolderOf(const QString& pTrashFolder)
{
  // "/mnt/usb/.Trash-1000" gives "/mnt/usb" at the first test; "/mnt/usb/.Trash/1000" fails it,
  // but its parent is named ".Trash", so the parent's parent, again "/mnt/usb", is the answer.
  // "~/.local/share/Trash" matches neither.
  const QString lFolder = WithoutTrailingDelimiter(pTrashFolder);
  if (TrashItemLastPart(lFolder).startsWith(QStringLiteral(".Trash-")))
    return TrashItemParentOf(lFolder);
  const QString lParent = TrashItemParentOf(lFolder);
  if (TrashItemLastPart(lParent) == QStringLiteral(".Trash"))
    return TrashItemParentOf(lParent);
  return QString();
}

// Checks the shape of the text, not the calendar: digits in the right places are enough.
bool IsTrashDeletionDate(const QByteArray& pDate)
{
  static const QRegularExpression sDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
  return sDate.match(QString::fromLatin1(pDate)).hasMatch();
}

// Fills the item's original path, date and error from its info file in pInfo.
void ReadTrashItemInfo(int pInfo, const QString& pTopFolder, TTrashItem& pItem)
{
  const QByteArray lName = pItem.Name + cTrashItemInfoSuffix;
  // A negative descriptor is a normal input: ListTrashFolder passes on a failed open of "info",
  // and each item then reports it.
  if (pInfo < 0) {
    pItem.Error = QStringLiteral("The trash has no information folder (info) for this item");
    return;
  }
  struct stat lStat;
  const TDescriptor lFile(OpenRegularFileAt(pInfo, lName.constData(), &lStat, false));
  if (lFile.Get() < 0) {
    // Kept at once, since the calls that build the message may change errno.
    const int lError = errno;
    pItem.Error = lError == ENOENT
                      ? QStringLiteral("The item has no trash information (info/%1)").arg(DecodeFileName(lName))
                      : QStringLiteral("The trash information info/%1 cannot be read: %2")
                            .arg(DecodeFileName(lName), TrashItemErrnoText(lError));
    return;
  }
  QByteArray lText;
  if (!ReadRegularFile(lFile.Get(), cMaxTrashItemInfoBytes, lText)) {
    pItem.Error = QStringLiteral("The trash information info/%1 cannot be read: %2")
                      .arg(DecodeFileName(lName), TrashItemErrnoText(errno));
    return;
  }
  const QByteArray lPath = TrashInfoValue(lText, "Path");
  const QByteArray lDate = TrashInfoValue(lText, "DeletionDate");
  if (lPath.isEmpty()) {
    pItem.Error = QStringLiteral("The trash information info/%1 names no original path").arg(DecodeFileName(lName));
    return;
  }
  const QByteArray lDecoded = QByteArray::fromPercentEncoding(lPath);
  // Tested after decoding, because a NUL arrives as the harmless looking "%00"; in a C path it
  // would cut the name short.
  if (lDecoded.contains('\0')) {
    pItem.Error = QStringLiteral("The trash information info/%1 holds an original path with a NUL byte")
                      .arg(DecodeFileName(lName));
    return;
  }
  if (lDecoded.startsWith('/'))
    pItem.OriginalPath = DecodeFileName(lDecoded);
  else if (!pTopFolder.isEmpty())
    pItem.OriginalPath = TrashItemChild(pTopFolder, DecodeFileName(lDecoded));
  else {
    pItem.Error =
        QStringLiteral("The trash information info/%1 holds a relative original path").arg(DecodeFileName(lName));
    return;
  }
  // Checked last, so an item with a good path and a bad date still carries its OriginalPath beside
  // the error.
  if (!IsTrashDeletionDate(lDate)) {
    pItem.Error = QStringLiteral("The trash information info/%1 has no valid deletion date").arg(DecodeFileName(lName));
    return;
  }
  pItem.DeletionDate = QString::fromLatin1(lDate);
}

int OpenTrashItemPart(int pTrash, const char* pName)
{
  return ::openat(pTrash, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

TTrashListing ListTrashFolder(const QString& pTrashFolder, bool pFollowLink)
{
  TTrashListing lResult;
  const TDescriptor lTrash(::open(EncodeFileName(pTrashFolder).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pFollowLink ? 0 : O_NOFOLLOW)));
  if (lTrash.Get() < 0) {
    lResult.Error = errno;
    lResult.Message = QStringLiteral("The trash folder \"%1\" cannot be opened: %2")
                          .arg(pTrashFolder, TrashItemErrnoText(lResult.Error));
    return lResult;
  }
  // Opened relative to the trash's descriptor, so "files" and "info" belong to the same folder
  // even if the path is renamed or replaced meanwhile.
  const TDescriptor lFiles(OpenTrashItemPart(lTrash.Get(), "files"));
  if (lFiles.Get() < 0) {
    if (errno == ENOENT)
      return lResult; // an empty trash may lack its folders
    lResult.Error = errno;
    lResult.Message =
        QStringLiteral("The folder \"%1\" of the trash cannot be opened: %2")
            .arg(TrashItemChild(pTrashFolder, QStringLiteral("files")), TrashItemErrnoText(lResult.Error));
    return lResult;
  }
  // A failure here is not tested: the items are still listed, and ReadTrashItemInfo explains the
  // gap in each.
  const TDescriptor lInfo(OpenTrashItemPart(lTrash.Get(), "info"));
  std::vector<QByteArray> lNames;
  if (const int lError = ListFolderAt(lFiles.Get(),
                                      [&lNames](int, const char* pName, unsigned char) {
                                        lNames.emplace_back(pName);
                                        return true;
                                      });
      lError != 0) {
    lResult.Error = lError;
    lResult.Message = QStringLiteral("The folder \"%1\" of the trash cannot be listed: %2")
                          .arg(TrashItemChild(pTrashFolder, QStringLiteral("files")), TrashItemErrnoText(lError));
    return lResult;
  }
  // Folders are read in no particular order. The sort compares bytes, so "Z.txt" comes before
  // "a.txt".
  std::sort(lNames.begin(), lNames.end());
  const QString lTop = TrashTopFolderOf(pTrashFolder);
  const QString lFilesFolder = TrashItemChild(pTrashFolder, QStringLiteral("files"));
  for (const QByteArray& lName : lNames) {
    TTrashItem lItem;
    lItem.TrashFolder = pTrashFolder;
    lItem.Name = lName;
    lItem.ItemPath = TrashItemChild(lFilesFolder, DecodeFileName(lName));
    if (::statx(lFiles.Get(), lName.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_ATIME, &lItem.Status) != 0) {
      if (errno == ENOENT)
        continue; // removed while listed
      // Marks the status as unknown. The error set next also keeps ReadTrashItemInfo from running
      // and replacing it.
      lItem.Status.stx_mask = 0;
      lItem.Error = QStringLiteral("The item cannot be read: %1").arg(TrashItemErrnoText(errno));
    }
    if (lItem.Error.isEmpty())
      ReadTrashItemInfo(lInfo.Get(), lTop, lItem);
    lResult.Items.append(lItem);
  }
  return lResult;
}

TTrashListing ListTrash()
{
  TTrashListing lResult;
  const QString lHome = HomeTrashFolder();
  for (const QString& lFolder : TrashFolders()) {
    // The home trash is recognised by its exact path; in any other trash folder a link makes the
    // open fail.
    TTrashListing lOne = ListTrashFolder(lFolder, lFolder == lHome);
    lResult.Items.append(lOne.Items);
    // A later failure does not replace the first one, so Error and Message always describe the
    // same folder.
    if (lOne.Error != 0 && lResult.Error == 0) {
      lResult.Error = lOne.Error;
      lResult.Message = lOne.Message;
    }
  }
  return lResult;
}
