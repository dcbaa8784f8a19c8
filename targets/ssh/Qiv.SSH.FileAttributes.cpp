#include "targets/ssh/Qiv.SSH.FileAttributes.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.FileNames.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "targets/ssh/Qiv.SSH.Shell.h"

#include <QList>

namespace {

constexpr int cListingFieldCount = 12;
const QByteArray cListingRecordPrefix = QByteArrayLiteral("item:");
const QByteArray cSubtreeRecordPrefix = QByteArrayLiteral("tree:");
const QByteArray cSubtreeDeniedPrefix = QByteArrayLiteral("deny:");
// stat's fields of one entry, the same for a folder's listing and a subtree's.
#define KORVALIN_SSH_STAT_FIELDS "%A,%h,%U,%G,%s,%b,%B,%W,%X,%Y,%Z,%n"

// A path of a subtree listing without find's leading "./" ("." for the folder itself).
QByteArrayView SubtreePath(QByteArrayView pPath)
{
  if (pPath.startsWith("./"))
    return pPath.sliced(2);
  return pPath == "." ? QByteArrayView() : pPath;
}

// Calls pHandler for each record of pOutput, the NUL-ended records the listing commands print.
template <class TRecordHandler>
void ForEachRecord(const QByteArray& pOutput, TRecordHandler&& pHandler)
{
  qsizetype lBegin = 0;
  while (lBegin < pOutput.size()) {
    qsizetype lEnd = pOutput.indexOf('\0', lBegin);
    if (lEnd < 0)
      lEnd = pOutput.size();
    const QByteArrayView lRecord = QByteArrayView(pOutput).sliced(lBegin, lEnd - lBegin);
    lBegin = lEnd + 1;
    pHandler(lRecord);
  }
}

[[noreturn]] void RaiseListingField(const char* pText, const QString& pCaption, const QByteArray& pField)
{
  throw EQIVCommunicatorError(Format(ResStr(pText), {pCaption, DecodeFileName(pField)}), 1);
}

int64_t ListingInt64(const QByteArray& pField, const char* pCaption)
{
  bool lOk = false;
  const qlonglong lValue = pField.toLongLong(&lOk);
  if (!lOk)
    RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid Int64 value.", ResStr(pCaption),
                      pField);
  return lValue;
}

TQivFileTime ListingTime(const QByteArray& pField, const char* pCaption)
{
  // A host without birth times prints "-" or "0" for %W; older ones "?" or "W".
  if (pField.isEmpty() || pField == "?" || pField == "W" || pField == "-")
    return TQivFileTime::FromUnixTime(0, 0);
  bool lOk = false;
  const qlonglong lSeconds = pField.toLongLong(&lOk);
  if (!lOk)
    RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid date time value.", ResStr(pCaption),
                      pField);
  return TQivFileTime::FromUnixTime(lSeconds, 0);
}

} // namespace

uint32_t TUnixFileAttributes::GetAttributes() const
{
  return ObjectName.startsWith(QLatin1Char('.')) ? (fAttributes | FILE_ATTRIBUTE_HIDDEN) : fAttributes;
}

QByteArray TUnixListing::Command(const QString& pPath)
{
  return TShellText::JoinAll(
      {"{ cd -- " + TShellText::Quote(pPath) + " || (exit " + QByteArray::number(cFolderNotEntered) + "); }",
       "find . -mindepth 1 -maxdepth 1 -exec stat --printf 'item:" KORVALIN_SSH_STAT_FIELDS "\\0' -- {} +"});
}

QByteArray TUnixListing::SubtreeCommand(const QString& pPath)
{
  // find itself prints nothing: the folders it must not walk go through printf, the
  // entries through stat, each a process find waits for, so no record is cut by another.
  // Any failure (a folder that went away, a find without -readable) ends with a status
  // other than 0.
  return TShellText::JoinAll(
      {"{ cd -- " + TShellText::Quote(pPath) + " || (exit " + QByteArray::number(cFolderNotEntered) + "); }",
       "find . -xdev \\( -type d \\! \\( -readable -executable \\) -exec printf 'deny:%s\\0' {} + -prune -o "
       "-true \\) -exec stat --printf 'tree:%d," KORVALIN_SSH_STAT_FIELDS "\\0' -- {} +"});
}

TUnixSubtreeListing TUnixListing::ParseSubtree(const QByteArray& pOutput)
{
  TUnixSubtreeListing lFolders;
  QHash<QString, QByteArray> lFolderDevices;
  QList<QString> lDenied;
  QByteArray lRootDevice;
  bool lHasRoot = false;
  ForEachRecord(pOutput, [&](QByteArrayView pRecord) {
    if (pRecord.startsWith(cSubtreeDeniedPrefix)) {
      lDenied.append(DecodeFileName(SubtreePath(pRecord.sliced(cSubtreeDeniedPrefix.size())).toByteArray()));
      return;
    }
    if (!pRecord.startsWith(cSubtreeRecordPrefix))
      return;
    const QByteArrayView lFields = pRecord.sliced(cSubtreeRecordPrefix.size());
    const qsizetype lComma = lFields.indexOf(',');
    if (lComma <= 0)
      throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
    const QByteArray lDevice = lFields.first(lComma).toByteArray();
    TUnixFileAttributes lEntry = ParseRecord(lFields.sliced(lComma + 1).toByteArray());
    // ParseRecord took "./" off; the folder's own record is ".".
    if (lEntry.ObjectName == QStringLiteral(".")) {
      lRootDevice = lDevice;
      lHasRoot = true;
      lFolders[QString()];
      return;
    }
    const QString lPath = lEntry.ObjectName;
    const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
    const QString lParent = lSlash < 0 ? QString() : lPath.left(lSlash);
    lEntry.ObjectName = lPath.mid(lSlash + 1);
    if (lEntry.TypeLetter != 'd' && lEntry.TypeLetter != 'l' && lEntry.TypeLetter != '-')
      return;
    if (lEntry.IsDirectory()) {
      lFolders[lPath];
      lFolderDevices.insert(lPath, lDevice);
    }
    lFolders[lParent].push_back(std::move(lEntry));
  });
  if (!lHasRoot)
    throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
  // A mount point is an entry of its folder, but its own listing was not walked.
  for (auto lIt = lFolderDevices.cbegin(); lIt != lFolderDevices.cend(); ++lIt) {
    if (lIt.value() != lRootDevice)
      lFolders.remove(lIt.key());
  }
  for (const QString& lPath : lDenied)
    lFolders.remove(lPath);
  return lFolders;
}

std::vector<TUnixFileAttributes> TUnixListing::Parse(const QByteArray& pOutput)
{
  std::vector<TUnixFileAttributes> lEntries;
  ForEachRecord(pOutput, [&](QByteArrayView pRecord) {
    if (!pRecord.startsWith(cListingRecordPrefix))
      return;
    TUnixFileAttributes lEntry = ParseRecord(pRecord.sliced(cListingRecordPrefix.size()).toByteArray());
    if (lEntry.TypeLetter != 'd' && lEntry.TypeLetter != 'l' && lEntry.TypeLetter != '-')
      return;
    lEntries.push_back(std::move(lEntry));
  });
  return lEntries;
}

TUnixFileAttributes TUnixListing::ParseRecord(const QByteArray& pRecord)
{
  if (pRecord.isEmpty())
    throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
  // The name is the last field and may hold commas: split only the eleven before it.
  QList<QByteArray> lFields;
  qsizetype lBegin = 0;
  for (int i = 0; i < cListingFieldCount - 1; ++i) {
    const qsizetype lComma = pRecord.indexOf(',', lBegin);
    if (lComma < 0)
      throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
    lFields.append(pRecord.mid(lBegin, lComma - lBegin));
    lBegin = lComma + 1;
  }
  QByteArray lName = pRecord.mid(lBegin);

  TUnixFileAttributes lEntry;
  const QByteArray& lMode = lFields[0];
  lEntry.TypeLetter = lMode.isEmpty() ? '?' : lMode[0];
  lEntry.fAttributes = lEntry.TypeLetter == 'd'   ? uint32_t(FILE_ATTRIBUTE_DIRECTORY)
                       : lEntry.TypeLetter == 'l' ? uint32_t(FILE_ATTRIBUTE_REPARSE_POINT)
                                                  : 0u;
  lEntry.Permissions = QString::fromLatin1(lMode.mid(1));
  bool lOk = false;
  lEntry.LinkCount = lFields[1].toInt(&lOk);
  if (!lOk)
    RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid integer value.", ResStr("Hardlinks"),
                      lFields[1]);
  lEntry.Owner = DecodeFileName(lFields[2]);
  lEntry.Group = DecodeFileName(lFields[3]);
  const int64_t lSize = ListingInt64(lFields[4], "Size");
  const int64_t lBlocks = ListingInt64(lFields[5], "Allocated");
  const int64_t lBlockSize = ListingInt64(lFields[6], "Block Size");
  if (lEntry.fAttributes == 0) {
    lEntry.FileSize = lSize;
    lEntry.Allocated = lBlocks * lBlockSize;
  }
  lEntry.CreationDate = ListingTime(lFields[7], "Creation Date");
  lEntry.LastAccess = ListingTime(lFields[8], "Last Access");
  lEntry.LastModification = ListingTime(lFields[9], "Last Modification");
  lEntry.LastChange = ListingTime(lFields[10], "Last Change");
  if (lName.startsWith("./"))
    lName.remove(0, 2);
  lEntry.ObjectName = DecodeFileName(lName);
  return lEntry;
}
