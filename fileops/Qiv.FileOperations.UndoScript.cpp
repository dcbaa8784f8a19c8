#include "fileops/Qiv.FileOperations.UndoScript.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// The variable that remembers that something was left as it is.
constexpr const char* cUndoStatusFailed = "korvalin_undo_status=1";

// The pieces of the script's lines are written onto the end of a line: every line of a
// batch of renames names its paths several times, and building it in place saves the copies
// of each part.
void AppendNumber(QByteArray& pTo, auto pValue)
{
  char lDigits[24];
  const auto lEnd = std::to_chars(std::begin(lDigits), std::end(lDigits), pValue).ptr;
  pTo.append(lDigits, lEnd - lDigits);
}

// A time as "stat -c %.9Y" gives it.
void AppendUndoTime(QByteArray& pTo, const struct statx_timestamp& pTime)
{
  AppendNumber(pTo, qint64(pTime.tv_sec));
  pTo += '.';
  char lDigits[16];
  const qsizetype lLength = std::to_chars(std::begin(lDigits), std::end(lDigits), pTime.tv_nsec).ptr - lDigits;
  if (lLength < 9)
    pTo.append(9 - lLength, '0');
  pTo.append(lDigits, lLength);
}

// Size, modification time and inode as "stat -c '%s %.9Y %i'" gives them.
void AppendUndoStat(QByteArray& pTo, const struct statx& pStat)
{
  AppendNumber(pTo, quint64(pStat.stx_size));
  pTo += ' ';
  AppendUndoTime(pTo, pStat.stx_mtime);
  pTo += ' ';
  AppendNumber(pTo, quint64(pStat.stx_ino));
}

void AppendAll(QByteArray& pTo, std::initializer_list<QByteArrayView> pPieces)
{
  for (const QByteArrayView lPiece : pPieces)
    pTo.append(lPiece);
}

// "printf 'pText: %s\n' 'pPath' >&2" and the failed status.
QByteArray UndoNamedOnErrors(const char* pText, const QByteArray& pQuotedPath)
{
  return QByteArray("printf '") + pText + ": %s\\n' " + pQuotedPath + " >&2; " + cUndoStatusFailed;
}

QString UndoParentFolder(const QString& pPath)
{
  const QString lParent = TPath::GetParentFolder(pPath);
  return lParent.isEmpty() ? QStringLiteral("/") : lParent;
}

// Where the folder pFolder is on disk now (encoded): the real path of the nearest of it and
// its parents that exists, with the names below that which do not exist yet. Empty when
// even that cannot be told.
QByteArray FolderOnDisk(const QString& pFolder)
{
  QByteArray lExisting = EncodeFileName(pFolder);
  QByteArray lMissing;
  while (!lExisting.isEmpty()) {
    if (char* const lReal = ::realpath(lExisting.constData(), nullptr)) {
      QByteArray lResult(lReal);
      std::free(lReal);
      if (lResult.endsWith('/'))
        lResult.chop(1);
      return lResult + lMissing;
    }
    if (errno != ENOENT)
      return {};
    const qsizetype lSlash = lExisting.lastIndexOf('/');
    if (lSlash < 0 || lExisting == "/")
      return {};
    lMissing.prepend(lExisting.mid(lSlash));
    lExisting.truncate(lSlash == 0 ? 1 : lSlash);
  }
  return {};
}

// The shell function each part of an undo script has, before anything is moved back into a
// folder: korvalin_undo_folder FOLDER WHERE makes FOLDER where it is missing and succeeds only
// when FOLDER is a real folder whose place on disk is still WHERE (FolderOnDisk when the item
// left it), so that a link put in place of it or of a parent since then never takes the files
// elsewhere. What it would make goes only below a part of the path that is still where it was.
const char* const cUndoFolderFunction =
    "korvalin_undo_folder() {\n"
    "  korvalin_name=$1 korvalin_disk=$2\n"
    "  while [ ! -e \"$korvalin_name\" ] && [ ! -L \"$korvalin_name\" ]; do\n"
    "    case $korvalin_name in */*/*) ;; /*) korvalin_name=/ korvalin_disk=/; break ;; *) return 1 ;; esac\n"
    "    korvalin_name=${korvalin_name%/*} korvalin_disk=${korvalin_disk%/*}\n"
    "  done\n"
    "  [ -d \"$korvalin_name\" ] && [ ! -L \"$korvalin_name\" ] &&\n"
    "    [ \"$(cd -P -- \"$korvalin_name\" && pwd -P)\" = \"${korvalin_disk:-/}\" ] || return 1\n"
    "  mkdir -p -- \"$1\" && [ -d \"$1\" ] && [ ! -L \"$1\" ] && [ \"$(cd -P -- \"$1\" && pwd -P)\" = \"$2\" ]\n"
    "}";

// The shell function that moves back one name of a file with other names:
// korvalin_undo_linked NEW OLD. A move across file systems makes each name a file of its
// own, so where another name of the same file (its device and inode at NEW) went back
// already, OLD becomes one more name of what went back, provided that is still a regular
// file of the same owner, mode and bytes; otherwise NEW is moved as any other. The names
// that went back are kept in a private temporary folder, removed by the footer.
const char* const cUndoLinkedFunction =
    "korvalin_undo_linked() {\n"
    "  korvalin_id=$(stat -c '%d-%i' -- \"$1\") || return 1\n"
    "  if [ -z \"${korvalin_links:-}\" ]; then korvalin_links=$(mktemp -d) || return 1; fi\n"
    "  if [ -f \"$korvalin_links/$korvalin_id\" ]; then\n"
    "    korvalin_first=$(cat -- \"$korvalin_links/$korvalin_id\"; echo .) && korvalin_first=${korvalin_first%.}\n"
    "    if [ -f \"$korvalin_first\" ] && [ ! -L \"$korvalin_first\" ] &&\n"
    "      [ \"$(stat -c '%u:%g:%a' -- \"$korvalin_first\")\" = \"$(stat -c '%u:%g:%a' -- \"$1\")\" ] &&\n"
    "      cmp -s -- \"$korvalin_first\" \"$1\" && ln -- \"$korvalin_first\" \"$2\"; then\n"
    "      rm -f -- \"$1\"; return\n"
    "    fi\n"
    "  fi\n"
    "  mv -n -- \"$1\" \"$2\" && [ ! -e \"$1\" ] && [ ! -L \"$1\" ] && printf '%s' \"$2\" "
    ">\"$korvalin_links/$korvalin_id\"\n"
    "}";

// Removes the names kept by korvalin_undo_linked.
const char* const cUndoLinksCleanup =
    "if [ -n \"${korvalin_links:-}\" ]; then rm -rf -- \"$korvalin_links\"; korvalin_links=; fi";

// What each part of a script says on standard error when it never reached its footer.
const char* const cUndoIncompleteText = "This undo script is incomplete: the operation that wrote it was cut off; "
                                        "what it moved after its last line is not undone.";

// What the script and the run say of a move it cannot undo: the item, the archive (the
// first form only) and where the item is now.
const char* const cUndoFromArchiveText = "%s was taken out of the archive %s; this script cannot put it back (it is "
                                         "now %s)";
const char* const cUndoFromElsewhereText = "%s was moved from a place that is no file system; this script cannot "
                                           "put it back (it is now %s)";
const char* const cRunFromArchiveText = "%s was taken out of the archive %s; the undo script cannot put it back (it "
                                        "is now %s)";
const char* const cRunFromElsewhereText = "%s was moved from a place that is no file system; the undo script cannot "
                                          "put it back (it is now %s)";

// The device and inode of pPath as "stat -c '%d:%i'" gives them; empty when pPath cannot be
// looked at.
QByteArray UndoIdentity(const QString& pPath)
{
  struct statx lStat;
  if (StatPath(pPath, TFollowLinks::No, STATX_INO, lStat) != 0)
    return {};
  return QByteArray::number(quint64(makedev(lStat.stx_dev_major, lStat.stx_dev_minor))) + ':' +
         QByteArray::number(quint64(lStat.stx_ino));
}

} // namespace

TConcurrentStreamWriter::TConcurrentStreamWriter(const QString& pFileName, bool pReplace)
    : fFile(
          std::make_unique<TReportFile>(pFileName, pReplace ? TReportFile::TKind::Replace : TReportFile::TKind::Append))
    , fFormerLength(fFile->FormerLength())
{
}

void TConcurrentStreamWriter::WriteLine()
{
  WriteLines({QByteArray()});
}

void TConcurrentStreamWriter::WriteLine(const QByteArray& pText)
{
  WriteLines({pText});
}

void TConcurrentStreamWriter::WriteLines(const QList<QByteArray>& pLines)
{
  QByteArray lText;
  for (const QByteArray& lLine : pLines) {
    lText += lLine;
    lText += '\n';
  }
  TWriteLockGuard lGuard(fLock);
  if (!fFile)
    return;
  try {
    fFile->Write(lText.constData(), lText.size());
  } catch (const EOSError& lError) {
    if (fWriteError.isEmpty())
      fWriteError = lError.Message();
  }
}

void TConcurrentStreamWriter::SetPermissions(mode_t pMode)
{
  TWriteLockGuard lGuard(fLock);
  if (fFile)
    fFile->SetPermissions(pMode);
}

QString TConcurrentStreamWriter::WriteError()
{
  TReadLockGuard lGuard(fLock);
  return fWriteError;
}

void TConcurrentStreamWriter::Dispose()
{
  TWriteLockGuard lGuard(fLock);
  if (!fFile)
    return;
  try {
    fFile->Commit();
  } catch (const EOSError& lError) {
    if (fWriteError.isEmpty())
      fWriteError = lError.Message();
  }
  fFile.reset();
}

Ref<IUndoStreamWriter> TFileOperationsUndoStreamWriter::Open(const QString& pFileName, bool pReplace)
{
  // A replaced script goes at once and the new one is written at its name from the first
  // line on (not beside it until the end), so that a run cut off leaves the lines it wrote
  // where the user looks for them. The name itself is removed: a link there is not followed.
  if (pReplace && PathExists(pFileName, TItemKind::Any, TFollowLinks::No))
    if (const uint32_t lCode = TFile::TryDelete(pFileName, false);
        lCode != 0 && lCode != ERROR_FILE_NOT_FOUND && lCode != ERROR_PATH_NOT_FOUND)
      throw EOSError::CreateFromCodeWithInfo(lCode, pFileName);
  const Ref<TFileOperationsUndoStreamWriter> lWriter = Make<TFileOperationsUndoStreamWriter>(pFileName, false);
  lWriter->SetPermissions(S_IRWXU);
  if (lWriter->FormerLength() == 0)
    lWriter->AddHeader();
  lWriter->AddTitle();
  return lWriter;
}

TFileOperationsUndoStreamWriter::TFileOperationsUndoStreamWriter(const QString& pFileName, bool pReplace)
    : TConcurrentStreamWriter(pFileName, pReplace)
{
}

QByteArray TFileOperationsUndoStreamWriter::EscapePath(const QString& pPath)
{
  return QuoteForShell(EncodeFileName(pPath));
}

QByteArray TFileOperationsUndoStreamWriter::QuoteForShell(QByteArray pBytes)
{
  // In one buffer: every path of a script goes through here.
  QByteArray lQuoted;
  lQuoted.reserve(pBytes.size() + 2 + 3 * pBytes.count('\''));
  lQuoted += '\'';
  QByteArrayView lRest(pBytes);
  for (qsizetype lQuote = lRest.indexOf('\''); lQuote >= 0; lQuote = lRest.indexOf('\'')) {
    lQuoted.append(lRest.first(lQuote));
    lQuoted.append("'\\''");
    lRest = lRest.sliced(lQuote + 1);
  }
  lQuoted.append(lRest);
  lQuoted += '\'';
  return lQuoted;
}

QByteArray TFileOperationsUndoStreamWriter::UnchangedTest(const QString& pPath, bool pMayHaveFurtherNames)
{
  struct statx lStat;
  if (StatPath(pPath, TFollowLinks::No, cUnchangedMask, lStat) != 0)
    return {};
  return UnchangedTest(pPath, lStat, pMayHaveFurtherNames);
}

QByteArray TFileOperationsUndoStreamWriter::UnchangedTest(const QString& pPath, const struct statx& pStat,
                                                          bool pMayHaveFurtherNames)
{
  // The change time tells a change that put the modification time back, but it moves too
  // whenever a name of the file is added or removed: for a file with further names size,
  // time and inode tell it. So for a copy of a file of several names while it has one name:
  // the operation may link the copy of a further name to it after it is looked at here, and
  // the script may remove that name again before this line runs (the workers write the lines
  // of the two names in the order they reach the script), which leaves one name and a
  // change time of its own.
  QByteArray lTest;
  AppendUnchangedTest(lTest, EscapePath(pPath), pStat, pMayHaveFurtherNames);
  return lTest;
}

void TFileOperationsUndoStreamWriter::AppendUnchangedTest(QByteArray& pTo, QByteArrayView pQuotedPath,
                                                          const struct statx& pStat, bool pMayHaveFurtherNames)
{
  QByteArray lKept;
  lKept.reserve(64);
  AppendUndoStat(lKept, pStat);
  if (pStat.stx_nlink > 1 || pMayHaveFurtherNames) {
    AppendAll(pTo, {"[ \"$(stat -c '%s %.9Y %i' -- ", pQuotedPath, " 2>/dev/null)\" = '", lKept, "' ]"});
    return;
  }
  AppendAll(pTo, {"case \"$(stat -c '%s %.9Y %i %h %.9Z' -- ", pQuotedPath, " 2>/dev/null)\" in '", lKept, " 1 "});
  AppendUndoTime(pTo, pStat.stx_ctime);
  AppendAll(pTo, {"'|'", lKept, " '[2-9]' '*|'", lKept, " '[1-9][0-9]*' '*) true ;; *) false ;; esac"});
}

void TFileOperationsUndoStreamWriter::AddHeader()
{
  WriteLines({"#!/bin/sh", QByteArray("korvalin_undo_status=0"),
              "echo " + QuoteForShell(ResStr("Starting undo operation... please wait!").toUtf8()), QByteArray()});
}

void TFileOperationsUndoStreamWriter::AddTitle()
{
  const QByteArray lProduct = (TProductInfo::ProductName() + QLatin1Char(' ') + TVersion::ProductVersion().ToString())
                                  .toUtf8()
                                  .replace('\n', ' ');
  WriteLines(
      {"# #############################", "# " + lProduct,
       "# " + Format(ResStr("Undo Script for move operation (%s)"), {TDateUtils::GetPrefixByDateTime(Now())}).toUtf8(),
       cUndoFolderFunction, cUndoLinkedFunction,
       // Only the footer sets korvalin_undo_complete to 1: a part whose operation was cut off
       // says so when the next part begins, or at the end of the script.
       "korvalin_undo_incomplete() { printf '%s\\n' " + QuoteForShell(cUndoIncompleteText) +
           " >&2; korvalin_undo_status=1; }",
       "if [ \"${korvalin_undo_complete:-1}\" = 0 ]; then korvalin_undo_incomplete; fi", "korvalin_undo_complete=0",
       "trap '" + QByteArray(cUndoLinksCleanup).replace('\'', "'\\''") +
           "; if [ \"${korvalin_undo_complete:-1}\" = 0 ]; then korvalin_undo_incomplete; exit 1; fi' EXIT"});
}

void TFileOperationsUndoStreamWriter::AddFooter()
{
  QStringList lFolders;
  {
    TWriteLockGuard lGuard(fFoldersLock);
    lFolders.swap(fCreatedFolders);
  }
  lFolders.removeDuplicates();
  // Deepest first, so that a folder is empty of its created sub-folders when its turn comes.
  // Each depth is counted once: counted in each comparison, a deep chain's folders would
  // cost the square of its depth many times over.
  std::vector<std::pair<qsizetype, QString>> lByDepth;
  lByDepth.reserve(std::size_t(lFolders.size()));
  for (const QString& lFolder : lFolders)
    lByDepth.emplace_back(lFolder.count(QLatin1Char('/')), lFolder);
  std::sort(lByDepth.begin(), lByDepth.end(), [](const auto& pLeft, const auto& pRight) {
    return pLeft.first != pRight.first ? pLeft.first > pRight.first : pLeft.second > pRight.second;
  });
  QList<QByteArray> lLines;
  for (const auto& [lDepth, lFolder] : lByDepth) {
    const QByteArray lQuoted = EscapePath(lFolder);
    lLines << "if [ -d " + lQuoted + " ] && [ ! -L " + lQuoted + " ]; then rmdir -- " + lQuoted + " 2>/dev/null; fi";
  }
  lLines << cUndoLinksCleanup << "korvalin_undo_complete=1"
         << "# " + ResStr("Undo Script completed").toUtf8() << "# #############################"
         << "[ \"${korvalin_undo_status:-0}\" = 0 ]";
  WriteLines(lLines);
}

void TFileOperationsUndoStreamWriter::WriteDeleteOperation(const QString& pCopy)
{
  WriteCopyRemoval(pCopy, false);
}

void TFileOperationsUndoStreamWriter::WriteCopyRemoval(const QString& pCopy, bool pMayHaveFurtherNames)
{
  const QByteArray lQuoted = EscapePath(pCopy);
  QByteArray lTest = UnchangedTest(pCopy, pMayHaveFurtherNames);
  if (lTest.isEmpty())
    lTest = "false";
  WriteLine("if [ -e " + lQuoted + " ] || [ -L " + lQuoted + " ]; then if " + lTest + "; then rm -f -- " + lQuoted +
            "; else " + UndoNamedOnErrors("Kept, changed since it was copied", lQuoted) + "; fi; fi");
}

void TFileOperationsUndoStreamWriter::WriteMoveOperation(const QString& pSource, const QString& pDestination,
                                                         TLinkType pLinkType)
{
  const QByteArray lNew = EscapePath(pDestination);
  QList<QByteArray> lLines;
  if (pLinkType != TLinkType::ltNone) {
    const QString lLinkPath = pLinkType == TLinkType::ltShortCut ? TFile::EnsureShortcutExtension(pSource) : pSource;
    const QByteArray lLink = EscapePath(lLinkPath);
    struct statx lLinkStat;
    struct statx lMovedStat;
    if (StatPath(lLinkPath, TFollowLinks::No, STATX_TYPE | STATX_INO, lLinkStat) == 0) {
      if (S_ISLNK(lLinkStat.stx_mode)) {
        // Compared with what the link held when it was made; the added "." keeps a
        // trailing line break of the target from being cut off.
        const QString lTarget = TFile::GetLinkTarget(lLinkPath, false);
        lLines << "if [ -L " + lLink + " ] && [ \"$(readlink -- " + lLink +
                      "; echo .)\" = " + EscapePath(lTarget + QStringLiteral("\n.")) + " ]; then rm -f -- " + lLink +
                      "; fi";
      } else if (StatPath(pDestination, TFollowLinks::No, STATX_TYPE | STATX_INO, lMovedStat) == 0 &&
                 lMovedStat.stx_ino == lLinkStat.stx_ino && lMovedStat.stx_dev_major == lLinkStat.stx_dev_major &&
                 lMovedStat.stx_dev_minor == lLinkStat.stx_dev_minor) {
        lLines << "if [ ! -L " + lLink + " ] && [ -e " + lLink + " ] && [ \"$(stat -c '%d:%i' -- " + lLink +
                      ")\" = \"$(stat -c '%d:%i' -- " + lNew + " 2>/dev/null)\" ]; then rm -f -- " + lLink + "; fi";
      } else if (const QByteArray lTest = UnchangedTest(lLinkPath); !lTest.isEmpty())
        lLines << "if " + lTest + "; then rm -f -- " + lLink + "; fi";
    }
  }
  lLines << MoveBackLine(pSource, pDestination, false);
  WriteLines(lLines);
}

void TFileOperationsUndoStreamWriter::WriteMoveAhead(const QString& pSource, const QString& pDestination)
{
  WriteLine(MoveBackLine(pSource, pDestination, true));
}

void TFileOperationsUndoStreamWriter::WriteMovesAhead(const QList<QPair<QString, QString>>& pMoves)
{
  // The place on disk of each old folder is looked up, and quoted with the folder, once for
  // the batch; the folder is opened once, and each item looked at by its name in it.
  struct TBatchFolder
  {
    QByteArray Arguments;
    int Handle = -1;
  };
  QHash<QString, TBatchFolder> lFolders;
  std::deque<TDescriptor> lOpened;
  QList<QByteArray> lLines;
  lLines.reserve(pMoves.size());
  for (const auto& [lSource, lDestination] : pMoves) {
    const QString lFolder = UndoParentFolder(lSource);
    auto lFound = lFolders.find(lFolder);
    if (lFound == lFolders.end()) {
      lOpened.emplace_back(::open(EncodeFileName(lFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      lFound = lFolders.insert(lFolder, {FolderArguments(lFolder), lOpened.back().Get()});
    }
    lLines << MoveBackLine(lSource, lDestination, true, &lFound->Arguments, lFound->Handle);
  }
  WriteLines(lLines);
}

bool TFileOperationsUndoStreamWriter::HasOtherNames(const QString& pPath)
{
  struct statx lStat;
  if (StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_NLINK | STATX_INO, lStat) != 0)
    return false;
  return HasOtherNames(lStat);
}

bool TFileOperationsUndoStreamWriter::HasOtherNames(const struct statx& pStat)
{
  if (!S_ISREG(pStat.stx_mode))
    return false;
  const QPair<quint64, quint64> lFile{makedev(pStat.stx_dev_major, pStat.stx_dev_minor), pStat.stx_ino};
  TWriteLockGuard lGuard(fLinkedLock);
  if (pStat.stx_nlink > 1)
    fLinked.insert(lFile);
  return fLinked.contains(lFile);
}

QByteArray TFileOperationsUndoStreamWriter::FolderArguments(const QString& pFolder)
{
  return EscapePath(pFolder) + ' ' + QuoteForShell(FolderOnDisk(pFolder));
}

QByteArray TFileOperationsUndoStreamWriter::MoveBackLine(const QString& pSource, const QString& pDestination,
                                                         bool pAhead, const QByteArray* pFolderArguments,
                                                         int pSourceFolder)
{
  // No command of the shell reaches a name longer than PATH_MAX: such an item is named, with
  // the reason, whether or not it was moved.
  const QByteArray lSourceBytes = EncodeFileName(pSource);
  const QByteArray lDestinationBytes = EncodeFileName(pDestination);
  const qsizetype lLongest = std::max(lSourceBytes.size(), lDestinationBytes.size());
  if (lLongest >= PATH_MAX)
    return NotUndoneLine("%s cannot be moved back by this script: its path is longer than the system takes (%s "
                         "bytes)\\n",
                         QuoteForShell(lDestinationBytes) + ' ' + QByteArray::number(lLongest));
  const QByteArray lOld = QuoteForShell(lSourceBytes);
  const QByteArray lNew = QuoteForShell(lDestinationBytes);
  // Written ahead, the item is looked at once, at its old place, for both questions below.
  struct statx lSourceStat;
  const unsigned lMask = STATX_TYPE | cUnchangedMask;
  const bool lSourceSeen =
      pAhead &&
      (pSourceFolder >= 0 ? StatAt(pSourceFolder, lSourceBytes.constData() + lSourceBytes.lastIndexOf('/') + 1,
                                   TFollowLinks::No, lMask, lSourceStat)
                          : StatPath(pSource, TFollowLinks::No, lMask, lSourceStat)) == 0;
  // A file with other names is moved back by the function that keeps them one file.
  const bool lLinked = pAhead ? lSourceSeen && HasOtherNames(lSourceStat) : HasOtherNames(pDestination);
  const QByteArray lFolderArguments = pFolderArguments ? *pFolderArguments : FolderArguments(UndoParentFolder(pSource));
  // The line is built in one buffer: it names each path several times.
  QByteArray lLine;
  lLine.reserve(768 + 6 * (lOld.size() + lNew.size()) + lFolderArguments.size());
  // "printf 'pText: %s\n' NEW >&2" and the failed status.
  const auto NameNew = [&](const char* pText) {
    AppendAll(lLine, {"printf '", pText, ": %s\\n' ", lNew, " >&2; ", cUndoStatusFailed});
  };
  const char* const lTaken = "Not moved back, its old place is taken";
  if (!pAhead) {
    AppendAll(lLine, {"if [ -e ", lOld, " ] || [ -L ", lOld, " ]; then "});
    NameNew(lTaken);
    lLine += "; ";
  } else {
    // Written before the move: the item may still be at its old place (the move failed, or
    // the operation was cut off before it), which leaves nothing to do. That is told by the
    // new name being missing, or by the old name still being the item looked at now: the
    // item unchanged at its old place (size, times and inode, so that a new file given the
    // freed inode number is not taken for it).
    AppendAll(lLine, {"if [ ! -e ", lNew, " ] && [ ! -L ", lNew, " ]; then if [ ! -e ", lOld, " ] && [ ! -L ", lOld,
                      " ]; then "});
    NameNew("Not moved back, it is no longer at its new place");
    AppendAll(lLine, {"; fi; elif [ -e ", lOld, " ] || [ -L ", lOld, " ]; then "});
    if (lSourceSeen) {
      AppendUnchangedTest(lLine, lOld, lSourceStat, false);
      lLine += " || ";
    }
    lLine += "{ ";
    NameNew(lTaken);
    lLine += "; }; ";
  }
  AppendAll(lLine, {"elif ! korvalin_undo_folder ", lFolderArguments, "; then "});
  NameNew("Not moved back, its old folder is no longer where it was");
  AppendAll(lLine, {"; else ", lLinked ? "korvalin_undo_linked " : "mv -n -- ", lNew, " ", lOld, " || ",
                    cUndoStatusFailed, "; fi"});
  return lLine;
}

void TFileOperationsUndoStreamWriter::WriteMoveNotMade(const QString& pSource, const QString& pDestination)
{
  // What stands at pDestination now is another's (the name was taken meanwhile); the line
  // written ahead moves it to pSource when the item went elsewhere after all, and this one
  // puts it back. Its device and inode tell it, so nothing else is ever moved.
  const QByteArray lIdentity = UndoIdentity(pDestination);
  if (lIdentity.isEmpty() || lIdentity == UndoIdentity(pSource))
    return;
  const QByteArray lOld = EscapePath(pSource);
  const QByteArray lNew = EscapePath(pDestination);
  WriteLine("if [ ! -e " + lNew + " ] && [ ! -L " + lNew + " ] && [ \"$(stat -c '%d:%i' -- " + lOld +
            " 2>/dev/null)\" = '" + lIdentity + "' ]; then mv -n -- " + lOld + " " + lNew + " || " + cUndoStatusFailed +
            "; fi");
}

void TFileOperationsUndoStreamWriter::WriteRingRenameAhead(const QString& pSource, const QString& pDestination,
                                                           const QString& pItemNow)
{
  const QByteArray lIdentity = UndoIdentity(pItemNow);
  const QByteArray lSourceBytes = EncodeFileName(pSource);
  const QByteArray lDestinationBytes = EncodeFileName(pDestination);
  const qsizetype lLongest = std::max(lSourceBytes.size(), lDestinationBytes.size());
  if (lLongest >= PATH_MAX) {
    WriteLine(NotUndoneLine("%s cannot be moved back by this script: its path is longer than the system takes (%s "
                            "bytes)\\n",
                            QuoteForShell(lDestinationBytes) + ' ' + QByteArray::number(lLongest)));
    return;
  }
  // An item that cannot be looked at now is not renamed either.
  if (lIdentity.isEmpty())
    return;
  const QByteArray lOld = QuoteForShell(lSourceBytes);
  const QByteArray lNew = QuoteForShell(lDestinationBytes);
  QByteArray lLine;
  AppendAll(lLine,
            {"if [ \"$(stat -c '%d:%i' -- ", lNew, " 2>/dev/null)\" = '", lIdentity, "' ]; then if [ -e ", lOld,
             " ] || [ -L ", lOld, " ]; then printf 'Not moved back, its old place is taken: %s\\n' ", lNew, " >&2; ",
             cUndoStatusFailed, "; else mv -n -- ", lNew, " ", lOld, " || ", cUndoStatusFailed, "; fi; fi"});
  WriteLine(lLine);
}

void TFileOperationsUndoStreamWriter::WriteCreatedFolder(const QString& pFolder)
{
  // The shell reaches no folder whose path is longer than PATH_MAX (the items moved into
  // one are named as not moved back): a line for it would only fail.
  if (EncodeFileName(pFolder).size() >= PATH_MAX)
    return;
  TWriteLockGuard lGuard(fFoldersLock);
  fCreatedFolders << pFolder;
}

void TFileOperationsUndoStreamWriter::WriteMoveNotUndoable(const QString& pSource, const QString& pDestination,
                                                           const QString& pArchive)
{
  const bool lFromArchive = !pArchive.isEmpty();
  QByteArray lArguments = EscapePath(pSource);
  if (lFromArchive)
    lArguments += ' ' + EscapePath(pArchive);
  lArguments += ' ' + EscapePath(pDestination);
  WriteLine(
      NotUndoneLine(QByteArray(lFromArchive ? cUndoFromArchiveText : cUndoFromElsewhereText) + "\\n", lArguments));
}

QString TFileOperationsUndoStreamWriter::NotUndoableText(const QString& pSource, const QString& pDestination,
                                                         const QString& pArchive)
{
  if (pArchive.isEmpty())
    return Format(QString::fromUtf8(cRunFromElsewhereText), {pSource, pDestination});
  return Format(QString::fromUtf8(cRunFromArchiveText), {pSource, pArchive, pDestination});
}

namespace {

// The item "files/pTrashedName" of the trash pTrashFolder and its info file.
QString TrashedItemPath(const QString& pTrashFolder, const QString& pTrashedName)
{
  return TPathUtils::ExcludeTrailingPathDelimiter(pTrashFolder) + QStringLiteral("/files/") + pTrashedName;
}

QString TrashedInfoPath(const QString& pTrashFolder, const QString& pTrashedName)
{
  return TPathUtils::ExcludeTrailingPathDelimiter(pTrashFolder) + QStringLiteral("/info/") + pTrashedName +
         QStringLiteral(".trashinfo");
}

// The test that pQuotedPath (not followed) is the item pIdentity ("device:inode").
QByteArray UndoIsItem(const QByteArray& pQuotedPath, const QByteArray& pIdentity)
{
  return "[ \"$(stat -c '%d:%i' -- " + pQuotedPath + " 2>/dev/null)\" = '" + pIdentity + "' ]";
}

// "printf 'pText: %s (in the trash as %s)\n' 'pPath' 'pTrashed' >&2" and the failed status.
QByteArray UndoNamedInTrash(const char* pText, const QByteArray& pQuotedPath, const QByteArray& pQuotedTrashed)
{
  return QByteArray("printf '") + pText + ": %s (in the trash as %s)\\n' " + pQuotedPath + " " + pQuotedTrashed +
         " >&2; " + cUndoStatusFailed;
}

} // namespace

void TFileOperationsUndoStreamWriter::WriteTrashAhead(const QString& pSource, const QString& pTrashFolder,
                                                      const QString& pTrashedName)
{
  // Only the item itself is ever moved back: another entry that took the name in the trash,
  // or a name tried and not taken, leaves the line without effect.
  const QByteArray lIdentity = UndoIdentity(pSource);
  if (lIdentity.isEmpty())
    return;
  const QByteArray lOld = EscapePath(pSource);
  const QByteArray lTrashed = EscapePath(TrashedItemPath(pTrashFolder, pTrashedName));
  const QByteArray lInfo = EscapePath(TrashedInfoPath(pTrashFolder, pTrashedName));
  const QString lOldFolder = UndoParentFolder(pSource);
  WriteLine("if " + UndoIsItem(lTrashed, lIdentity) + "; then if [ -e " + lOld + " ] || [ -L " + lOld + " ]; then " +
            UndoNamedInTrash("Not restored from the trash, its old place is taken", lOld, lTrashed) +
            "; elif ! korvalin_undo_folder " + EscapePath(lOldFolder) + " " + QuoteForShell(FolderOnDisk(lOldFolder)) +
            "; then " +
            UndoNamedInTrash("Not restored from the trash, its old folder is no longer where it was", lOld, lTrashed) +
            "; elif mv -n -- " + lTrashed + " " + lOld + " && " + UndoIsItem(lOld, lIdentity) + "; then rm -f -- " +
            lInfo + "; else " + cUndoStatusFailed + "; fi; fi");
}

void TFileOperationsUndoStreamWriter::WriteTrashed(const QString& pSource, const QString& pTrashFolder,
                                                   const QString& pTrashedName)
{
  const QString lTrashedPath = TrashedItemPath(pTrashFolder, pTrashedName);
  const QByteArray lIdentity = UndoIdentity(lTrashedPath);
  const QByteArray lOld = EscapePath(pSource);
  const QByteArray lTrashed = EscapePath(lTrashedPath);
  if (lIdentity.isEmpty()) {
    WriteLine(UndoNamedInTrash("Not restored, it was not found in the trash", lOld, lTrashed));
    return;
  }
  WriteLine("if ! " + UndoIsItem(lOld, lIdentity) + " && ! " + UndoIsItem(lTrashed, lIdentity) + "; then " +
            UndoNamedInTrash("Not restored, it is no longer in the trash", lOld, lTrashed) + "; fi");
}

QByteArray TFileOperationsUndoStreamWriter::UnzipPattern(const QString& pEntryName)
{
  QByteArray lPattern;
  for (const char lByte : EncodeFileName(pEntryName)) {
    // unzip takes options after the archive too: a leading "-" is no option in brackets.
    if (lByte == '[' || lByte == '*' || lByte == '?' || (lByte == '-' && lPattern.isEmpty()))
      lPattern += QByteArray("[") + lByte + ']';
    else if (lByte == '\\')
      lPattern += "[\\\\]";
    else
      lPattern += lByte;
  }
  return lPattern;
}

void TFileOperationsUndoStreamWriter::WriteUnzip(const QString& pArchive, const QString& pEntryName,
                                                 const QString& pOriginal)
{
  struct statx lStat;
  const QByteArray lOld = EscapePath(pOriginal);
  if (StatPath(pOriginal, TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO, lStat) !=
          0 ||
      !(S_ISREG(lStat.stx_mode) || S_ISLNK(lStat.stx_mode))) {
    WriteNotUndone(pOriginal, QStringLiteral("Not taken out of the archive, it was no file when it was zipped"));
    return;
  }
  // The file as it was looked at now (size, times and inode: a new file at the name may
  // have been given the freed inode number) was never removed: nothing to do.
  QByteArray lUnchanged = UnchangedTest(pOriginal);
  if (lUnchanged.isEmpty())
    lUnchanged = "false";
  const QByteArray lStillThere =
      lUnchanged + " || { " + UndoNamedOnErrors("Not taken out of the archive, its old place is taken", lOld) + "; }";
  const QString lOldFolder = UndoParentFolder(pOriginal);
  const QByteArray lFolderTest =
      "elif ! korvalin_undo_folder " + EscapePath(lOldFolder) + " " + QuoteForShell(FolderOnDisk(lOldFolder)) +
      "; then " + UndoNamedOnErrors("Not taken out of the archive, its old folder is no longer where it was", lOld);
  const QByteArray lStart = "if [ -e " + lOld + " ] || [ -L " + lOld + " ]; then " + lStillThere;
  if (S_ISLNK(lStat.stx_mode)) {
    // A link holds no more than its target, which is known now.
    const QString lTarget = TFile::GetLinkTarget(pOriginal, false);
    WriteLine(lStart + "; " + lFolderTest + "; else ln -s -- " + EscapePath(lTarget) + " " + lOld + " || " +
              cUndoStatusFailed + "; fi");
    return;
  }
  const QByteArray lMode = QByteArray::number(lStat.stx_mode & 07777, 8);
  const QByteArray lTime = QByteArray::number(qint64(lStat.stx_mtime.tv_sec)) + '.' +
                           QByteArray::number(lStat.stx_mtime.tv_nsec).rightJustified(9, '0');
  // The content goes into a new file of the old folder (mktemp makes it, mode 0600), which
  // takes the old name only when that is still free.
  const QString lArchive = pArchive.startsWith(QLatin1Char('/')) ? pArchive : QStringLiteral("./") + pArchive;
  const QByteArray lTemporary = QuoteForShell(FolderOnDisk(lOldFolder) + "/.korvalin-undo.XXXXXX");
  WriteLine(lStart + "; elif ! command -v unzip >/dev/null 2>&1; then " +
            UndoNamedOnErrors("Not taken out of the archive, unzip is needed for it", lOld) + "; " + lFolderTest +
            "; elif ! korvalin_undo_file=$(mktemp -- " + lTemporary + "); then " + cUndoStatusFailed +
            "; elif unzip -p " + EscapePath(lArchive) + " " + QuoteForShell(UnzipPattern(pEntryName)) +
            " >\"$korvalin_undo_file\" && [ \"$(stat -c %s -- \"$korvalin_undo_file\")\" = " +
            QByteArray::number(quint64(lStat.stx_size)) + " ] && chmod " + lMode +
            " -- \"$korvalin_undo_file\" && touch -m -d @" + lTime +
            " -- \"$korvalin_undo_file\" && mv -n -- \"$korvalin_undo_file\" " + lOld +
            " && [ ! -e \"$korvalin_undo_file\" ]; then :; else rm -f -- \"$korvalin_undo_file\"; " +
            UndoNamedOnErrors("Not taken out of the archive", lOld) + "; fi");
}

void TFileOperationsUndoStreamWriter::WriteNotUndone(const QString& pPath, const QString& pReason)
{
  WriteLine(NotUndoneLine("%s: %s\\n", QuoteForShell(pReason.toUtf8()) + " " + EscapePath(pPath)));
}

QByteArray TFileOperationsUndoStreamWriter::NotUndoneLine(const QByteArray& pFormat, const QByteArray& pArguments)
{
  return "printf " + QuoteForShell(pFormat) + ' ' + pArguments + " >&2; " + cUndoStatusFailed;
}

void TFileOperationsUndoStreamWriter::WriteResult(TFileOperationType pOperation, const QString& pSource,
                                                  const QString& pDestination, bool pSucceeded, TLinkType pLinkLeft,
                                                  bool pIsFolder)
{
  if (!pSucceeded || pDestination.isEmpty())
    return;
  if (pOperation == MoveOperation)
    WriteMoveOperation(pSource, pDestination, pLinkLeft);
  else if (pOperation == CopyOperation) {
    if (pIsFolder) {
      WriteCreatedFolder(pDestination);
    } else {
      // Of a source of several names, the copies of the further names this operation meets
      // become further names of the first copy.
      struct statx lSource;
      WriteCopyRemoval(pDestination, StatPath(pSource, TFollowLinks::No, STATX_TYPE | STATX_NLINK, lSource) == 0 &&
                                         S_ISREG(lSource.stx_mode) && lSource.stx_nlink > 1);
    }
  }
}

void TFileOperationsUndoStreamWriter::Finish()
{
  AddFooter();
  Dispose();
}
