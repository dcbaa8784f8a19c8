/*
 * Takes drops of files for a window and turns the dragged data object into a list of paths. Names
 * that are absolute paths are used as they stand; other names become virtual items, whose contents
 * are copied into a temporary folder. ReadFileNames plans the paths, CreateTempDropTargetFolder
 * makes the folder, and WriteVirtualItems fills it when the drop happens. DragEnter keeps the data
 * object for the Drop that follows, and the handlers can change the effect proposed to them. The
 * destructor removes the temporary tree.
 */
#include "presenters/framework/QivControls.DropFiles.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/threading/Qiv.SysUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// The most bytes of a file name (NAME_MAX).
constexpr qsizetype cMaxNameBytes = 255;

// Where pName's extension begins: at its last dot when that ends a short extension (at most
// 32 characters) after a name; else the end.
qsizetype ExtensionStart(const QString& pName)
{
  // "archive.tar.gz" gives 11, the dot of ".gz". A name like ".profile" has its last dot at 0 and
  // so counts as having no extension.
  const qsizetype lDot = pName.lastIndexOf(QLatin1Char('.'));
  return lDot > 0 && pName.size() - lDot <= 32 ? lDot : pName.size();
}

// pText without its last character (a pair of surrogates as one).
void ChopCharacter(QString& pText)
{
  // Cutting one half of a surrogate pair would leave a lone surrogate, which is no valid character
  // to encode.
  pText.chop(pText.size() >= 2 && pText.back().isLowSurrogate() && pText.at(pText.size() - 2).isHighSurrogate() ? 2
                                                                                                                : 1);
}

// pBase + pTail, pBase shortened until the whole is a file name of at most cMaxNameBytes.
QString WithinNameLength(QString pBase, const QString& pTail)
{
  // Measured after encoding, since the limit counts bytes and one character can take several. If
  // pTail alone is over the limit, the loop ends with an empty base and the result is still too
  // long.
  while (!pBase.isEmpty() && EncodeFileName(pBase + pTail).size() > cMaxNameBytes)
    ChopCharacter(pBase);
  return pBase + pTail;
}

// pName (a clean name), or "pName (2)", "pName (3)", ... before its extension: the first
// not in pTaken.
QString FreeName(const QString& pName, const QStringList& pTaken)
{
  if (!pTaken.contains(pName))
    return pName;
  const qsizetype lExtension = ExtensionStart(pName);
  // With "a.txt" and "a (2).txt" taken the result is "a (3).txt". The loop ends because each
  // number gives a different name and pTaken is finite. Names that differ in case count as
  // different.
  for (int lNumber = 2;; ++lNumber) {
    const QString lName =
        WithinNameLength(pName.left(lExtension), QStringLiteral(" (%1)").arg(lNumber) + pName.mid(lExtension));
    if (!pTaken.contains(lName))
      return lName;
  }
}

} // namespace

int DropEffectOf(TQivDropEffect pEffect) noexcept
{
  switch (pEffect) {
  case deDefault: return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  case deCopy: return DROPEFFECT_COPY;
  case deMove: return DROPEFFECT_MOVE;
  case deLink: return DROPEFFECT_LINK;
  case deNone: return DROPEFFECT_NONE;
  }
  // Reached for a value outside the enumeration; such a value allows nothing.
  return DROPEFFECT_NONE;
}

TQivDropEffect CopyModeFromDropEffect(int pEffect) noexcept
{
  switch (pEffect) {
  case DROPEFFECT_NONE: return deNone;
  case DROPEFFECT_COPY: return deCopy;
  case DROPEFFECT_MOVE: return deMove;
  case DROPEFFECT_LINK: return deLink;
  // A combination such as copy and move is no single mode and becomes deDefault. Converting that
  // back with DropEffectOf gives copy, move and link, so the two functions are not exact inverses.
  default: return deDefault;
  }
}

int DropEffectsToOle(TQivDropEffects pEffects) noexcept
{
  // The set holds one bit per enumerator, at the position of its value.
  const auto lHas = [pEffects](TQivDropEffect pEffect) { return (pEffects & (1u << pEffect)) != 0; };
  // deNone overrides whatever else is set, and deDefault overrides the single effects. {deCopy,
  // deLink} gives copy and link, {deNone, deCopy} gives none.
  if (lHas(deNone))
    return DROPEFFECT_NONE;
  if (lHas(deDefault))
    return DropEffectOf(deDefault);
  int lMask = DROPEFFECT_NONE;
  for (TQivDropEffect lEffect : {deCopy, deMove, deLink})
    if (lHas(lEffect))
      lMask |= DropEffectOf(lEffect);
  return lMask;
}

void NormalizeDropEffects(TQivDropEffects& pOld, TQivDropEffects pNew) noexcept
{
  // Keeps deNone and deDefault exclusive. From {deCopy}, adding deNone leaves {deNone}; from
  // {deNone}, adding deMove leaves {deMove}. If both are newly set, deNone wins because it is
  // handled first and removes deDefault.
  for (const TQivDropEffect lEffect : {deNone, deDefault}) {
    const auto lBit = TQivDropEffects(1u << lEffect);
    if ((pNew & lBit) == 0)
      continue;
    if ((pOld & lBit) == 0)
      pNew = lBit; // newly chosen: it stands alone
    else if (pNew != lBit)
      pNew = TQivDropEffects(pNew & ~lBit); // held already and others added: they replace it
  }
  pOld = pNew;
}

int DropEffectFromCopyMode(TQivDropEffect pCopyMode, TQivDropEffects pAllowed) noexcept
{
  // Indexed by the mode; the first entry (deDefault) is never read.
  static constexpr int cModeEffects[] = {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY,
                                         DROPEFFECT_MOVE, DROPEFFECT_LINK, DROPEFFECT_NONE};
  // pAllowed matters for deDefault alone; another mode gives its own effect whatever the set
  // holds.
  if (pCopyMode == deDefault)
    return DropEffectsToOle(pAllowed);
  // The array follows the order of the enumerators, so a change to TQivDropEffect has to be
  // repeated there.
  return cModeEffects[pCopyMode];
}

bool TQivDropFiles::IsFileSystemPath(const QString& pName)
{
  // Judged by the text alone; whether the path exists is not looked at.
  return pName.startsWith(QLatin1Char('/'));
}

QString TQivDropFiles::CleanFileName(const QString& pName)
{
  QString lName;
  lName.reserve(pName.size());
  // Slashes are replaced so that the name stays a single path component. This runs before the
  // trimming, so "a/b" with a line break at its end becomes "a_b_".
  for (const QChar lChar : pName)
    lName.append(lChar == QLatin1Char('/') || lChar.unicode() < 0x20 || lChar.unicode() == 0x7F ? QLatin1Char('_')
                                                                                                : lChar);
  lName = lName.trimmed();
  // "." and ".." denote folders and cannot name a file.
  if (lName.isEmpty() || lName == QLatin1String(".") || lName == QLatin1String(".."))
    return cDefaultFileName;
  // Shortened before a short extension, else at the end.
  const qsizetype lExtension = ExtensionStart(lName);
  lName = WithinNameLength(lName.left(lExtension), lName.mid(lExtension));
  // WithinNameLength keeps the limit only as long as it has base left to cut, so the result is
  // measured again.
  if (EncodeFileName(lName).size() > cMaxNameBytes || lName.trimmed().isEmpty())
    return cDefaultFileName;
  return lName;
}

TQivDropFiles::~TQivDropFiles()
{
  // The root folder gets its name with the first virtual item, so an empty name means that no
  // folder was made.
  if (fTempRootFolder.isEmpty())
    return;
  int lRemovedFolders = 0;
  // ENOENT is no failure here, as ReadFileNames may have named the folder without it being
  // created. Other errors are just logged. Folders of earlier drags lie under the same root and go
  // with it.
  if (const int lError = RemoveTreeAt(AT_FDCWD, EncodeFileName(fTempRootFolder).constData(), {}, lRemovedFolders);
      lError != 0 && lError != ENOENT)
    TDebugLog::LogMessage(QStringLiteral("TQivDropFiles: the temporary folder \"%1\" could not be removed: %2")
                              .arg(fTempRootFolder, SystemErrorText(SetLastErrorFromErrno(lError))));
}

bool TQivDropFiles::ReadFileNames(const Ref<IDataObject>& pDataObject)
{
  fDroppedFiles.clear();
  fVirtualItems.clear();
  const Ref<IFileNamesDataObject> lNames = Supports<IFileNamesDataObject>(pDataObject);
  // An object that offers no names is an empty drop, not a refused one.
  if (!lNames)
    return true;
  // Virtual names count only if copies are enabled and the source can deliver contents; otherwise
  // the loop skips them and keeps the real paths.
  const bool lCopies = fUseTemporaryFiles && Supports<IFileContentsDataObject>(pDataObject);
  const QStringList lAll = lNames->GetFileNames();
  QStringList lTaken;
  for (qsizetype i = 0; i < lAll.size(); ++i) {
    const QString& lName = lAll.at(i);
    if (IsFileSystemPath(lName)) {
      fDroppedFiles.append(lName);
      continue;
    }
    if (!lCopies)
      continue;
    // Tested before adding, so exactly cMaxVirtualItems are still accepted. One more refuses the
    // whole drop, real paths included, instead of delivering a part of it.
    if (int(fVirtualItems.size()) >= cMaxVirtualItems) {
      fDroppedFiles.clear();
      fVirtualItems.clear();
      return false;
    }
    if (fTempDropTargetFolder.isEmpty()) {
      // The object's address keeps instances living at the same time apart, and the tick count
      // below separates the drags of one instance.
      if (fTempRootFolder.isEmpty())
        fTempRootFolder = TTemporaryFiles::GetUserTempPath() + QString::number(quintptr(this));
      fTempDropTargetFolder = fTempRootFolder + QLatin1Char('/') + QString::number(TSystem::TickCount());
    }
    const QString lFree = FreeName(CleanFileName(lName), lTaken);
    lTaken.append(lFree);
    // The index is the position in the source's full list, because GetFileContents is asked with
    // it. For "/a" and "b.txt" the only virtual item has index 1, not 0.
    fVirtualItems.push_back({int(i), fTempDropTargetFolder + QLatin1Char('/') + lFree});
    fDroppedFiles.append(fVirtualItems.back().Path);
  }
  return true;
}

void TQivDropFiles::CreateTempDropTargetFolder()
{
  // Inside the user's private temporary folder, so nobody else can have made it or a link
  // in its place.
  if (const int lError = MakeFolderPath(fTempDropTargetFolder, 0700))
    throw EOSError::CreateWithCode(QStringLiteral("%1: Could not create temp directory \"%2\"")
                                       .arg(QStringLiteral("TQivDropFiles"), fTempDropTargetFolder),
                                   SetLastErrorFromErrno(lError, TErrnoContext::Directory));
}

bool TQivDropFiles::WriteVirtualItems(const Ref<IDataObject>& pDataObject)
{
  const Ref<IFileContentsDataObject> lSource = Supports<IFileContentsDataObject>(pDataObject);
  if (!lSource)
    return false;
  // Everything is fetched before anything is written: a drop beyond the limit leaves nothing.
  std::vector<QByteArray> lContents;
  // One budget for the whole drop: were the limit 100 bytes, items of 60 and 30 would leave 10,
  // and a third of 20 would refuse the drop.
  int64_t lLeft = cMaxDropBytes;
  for (const TVirtualItem& lItem : fVirtualItems) {
    QByteArray lData;
    if (!lSource->GetFileContents(lItem.Index, lLeft, lData) || int64_t(lData.size()) > lLeft) {
      TDebugLog::LogMessage(
          QStringLiteral("TQivDropFiles: the drop was refused: its contents are missing or exceed %1 bytes")
              .arg(cMaxDropBytes));
      return false;
    }
    lLeft -= int64_t(lData.size());
    lContents.push_back(std::move(lData));
  }
  QStringList lWritten;
  for (size_t i = 0; i < fVirtualItems.size(); ++i) {
    const QString& lPath = fVirtualItems[i].Path;
    TDescriptorFile lFile;
    // O_EXCL refuses a file that already exists and O_NOFOLLOW a link as the last component, so
    // nothing present is overwritten.
    int lError = OpenFileDescriptor(lFile, lPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, QIODevice::WriteOnly);
    if (lError == 0) {
      // Noted as soon as the file is open, so a half-written one is also deleted below. A file
      // that could not be created is not noted and stays untouched.
      lWritten.append(lPath);
      // Flushing here brings buffered write errors to light while the drop can still be undone.
      if (lFile.write(lContents[i]) != lContents[i].size() || !lFile.flush())
        lError = EIO;
      lFile.close();
    }
    if (lError != 0) {
      TDebugLog::LogMessage(QStringLiteral("TQivDropFiles: \"%1\" could not be written: %2")
                                .arg(lPath, SystemErrorText(SetLastErrorFromErrno(lError))));
      for (const QString& lDone : lWritten)
        ::unlink(EncodeFileName(lDone).constData());
      return false;
    }
  }
  fTempFiles.append(lWritten);
  return true;
}

bool TQivDropFiles::DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect)
{
  pEffect = DROPEFFECT_NONE;
  if (!fEnabled)
    return false;
  // Kept for Drop, which compares it with the object it receives and then need not read the names
  // again.
  fDataObject = pDataObject;
  fTempDropTargetFolder.clear(); // a new drag gets a new folder for its copies
  if (!ReadFileNames(pDataObject)) {
    fDataObject = nullptr;
    return false;
  }
  // The folder is made when the drag enters, but the files are written at the drop; until then the
  // dropped paths name files that do not exist yet.
  if (!fVirtualItems.empty())
    CreateTempDropTargetFolder();
  // Starts at deNone, so without a handler the drag is accepted with no effect offered.
  TQivDropEffect lProposal = CopyModeFromDropEffect(DROPEFFECT_NONE);
  try {
    if (OnDragEnter)
      OnDragEnter(this, pKeyState, pPoint, lProposal);
  } catch (...) {
    // An exception from the handler stops here and the caller sees a refused drag.
    fDroppedFiles.clear();
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  pEffect = DropEffectOf(lProposal);
  return true;
}

bool TQivDropFiles::DragOver(int pKeyState, const QPoint& pPoint, int& pEffect)
{
  if (!fEnabled) {
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  // Unlike in DragEnter the proposal starts at copy, which is also the result without a handler.
  TQivDropEffect lProposal = CopyModeFromDropEffect(DROPEFFECT_COPY);
  if (OnDragOver)
    OnDragOver(this, pKeyState, pPoint, lProposal);
  pEffect = DropEffectOf(lProposal);
  return true;
}

bool TQivDropFiles::DragLeave()
{
  // Released before the handler runs. The list of dropped files stays until the next
  // ReadFileNames.
  fDataObject = nullptr;
  if (OnDragLeave)
    OnDragLeave(this);
  return true;
}

bool TQivDropFiles::Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect)
{
  pEffect = DROPEFFECT_NONE;
  if (!fEnabled)
    return false;
  // A drop without a preceding DragEnter (or with another object) reads its own names.
  Ref<IDataObject> lData = fDataObject;
  // Cleared at once, so the returns below do not leave the member holding the source's object.
  fDataObject = nullptr;
  // A null pDataObject skips this block and falls back to the object and names from DragEnter.
  if (pDataObject && ObjectIdentity(pDataObject.get()) != ObjectIdentity(lData.get())) {
    if (!lData)
      fTempDropTargetFolder.clear(); // no drag came in first: a folder of its own
    lData = pDataObject;
    if (!ReadFileNames(pDataObject))
      return false;
    if (!fVirtualItems.empty())
      CreateTempDropTargetFolder();
  }
  // The copies of the virtual items are written now; the dropped paths name them.
  if (!fVirtualItems.empty()) {
    // When a copy fails the drop is refused before OnDrop runs, so the handler does not see paths
    // without files.
    if (!WriteVirtualItems(lData)) {
      fDroppedFiles.clear();
      fVirtualItems.clear();
      return false;
    }
    // The virtual items have been copied, so the proposal starts at copy; with real paths alone it
    // starts at none.
    pEffect = DROPEFFECT_COPY;
  }
  TQivDropEffect lProposal = CopyModeFromDropEffect(pEffect);
  if (OnDrop)
    OnDrop(this, pKeyState, pPoint, lProposal);
  // If the handler chooses deDefault, copy, move and link are reported together.
  pEffect = DropEffectOf(lProposal);
  return true;
}
