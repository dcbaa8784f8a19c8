#include "targets/ssh/Qiv.SSH.FileAttributes.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.FileNames.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "targets/ssh/Qiv.SSH.Shell.h"

#include <QList>
#include <QSet>

namespace {

constexpr int cListingFieldCount = 12;
const QByteArray cListingRecordPrefix = QByteArrayLiteral("item:");
const QByteArray cSubtreeRecordPrefix = QByteArrayLiteral("tree:");
const QByteArray cSubtreeDeniedPrefix = QByteArrayLiteral("deny:");
// stat's fields of one entry, the same for a folder's listing and a subtree's but for the
// owner and group: their names in a folder's listing, their ids in a subtree's.
#define KORVALIN_SSH_STAT_FIELDS(OWNER_AND_GROUP) "%A,%h," OWNER_AND_GROUP ",%s,%b,%B,%W,%X,%Y,%Z,%n"
// What stat prints for %U or %G when the id has no name; a subtree listing names such an id
// alike.
const QString cUnnamedAccount = QStringLiteral("UNKNOWN");
// The most ids one getent is given, far below any host's limit of an argument list.
constexpr qsizetype cAccountIdsPerCommand = 1000;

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

// A user or group id as stat prints it: decimal digits.
bool IsAccountId(const QString& pText)
{
  if (pText.isEmpty())
    return false;
  for (const QChar lChar : pText) {
    if (lChar < QLatin1Char('0') || lChar > QLatin1Char('9'))
      return false;
  }
  return true;
}

[[noreturn]] void RaiseListingField(const char* pText, const QString& pCaption, QByteArrayView pField)
{
  throw EQIVCommunicatorError(Format(ResStr(pText), {pCaption, DecodeFileName(pField.data(), pField.size())}), 1);
}

int64_t ListingInt64(QByteArrayView pField, const char* pCaption)
{
  bool lOk = false;
  const qlonglong lValue = pField.toLongLong(&lOk);
  if (!lOk)
    RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid Int64 value.", ResStr(pCaption),
                      pField);
  return lValue;
}

TQivFileTime ListingTime(QByteArrayView pField, const char* pCaption)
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
       "find . -mindepth 1 -maxdepth 1 -exec stat --printf 'item:" KORVALIN_SSH_STAT_FIELDS("%U,%G") "\\0' -- {} +"});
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
       "-true \\) -exec stat --printf 'tree:%d," KORVALIN_SSH_STAT_FIELDS("%u,%g") "\\0' -- {} +"});
}

TUnixSubtreeListing TUnixListing::ParseSubtree(const QByteArray& pOutput, TUnixAccounts& pAccounts,
                                               TUnixFileAttributes* pFolder)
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
    TUnixFileAttributes lEntry = ParseRecord(lFields.sliced(lComma + 1));
    // The ids go into a command that names them: digits only.
    if (!IsAccountId(lEntry.Owner))
      RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid integer value.", ResStr("Owner"),
                        EncodeFileName(lEntry.Owner));
    if (!IsAccountId(lEntry.Group))
      RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid integer value.", ResStr("Group"),
                        EncodeFileName(lEntry.Group));
    // ParseRecord took "./" off; the folder's own record is ".".
    if (lEntry.ObjectName == QStringLiteral(".")) {
      lRootDevice = lDevice;
      lHasRoot = true;
      lFolders[QString()];
      if (pFolder) {
        pAccounts.Users.insert(lEntry.Owner, QString());
        pAccounts.Groups.insert(lEntry.Group, QString());
        *pFolder = std::move(lEntry);
      }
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
    pAccounts.Users.insert(lEntry.Owner, QString());
    pAccounts.Groups.insert(lEntry.Group, QString());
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

QByteArray TUnixListing::AccountNamesCommand(const TUnixAccounts& pAccounts)
{
  // getent ends with 2 when only some ids have no name; without ids it would list every
  // account, so a database without ids is not asked.
  QList<QByteArray> lSteps;
  const auto lAsk = [&](const char* pDatabase, const QHash<QString, QString>& pIds) {
    QByteArray lStep;
    qsizetype lCount = 0;
    for (auto lIt = pIds.cbegin(); lIt != pIds.cend(); ++lIt) {
      if (lCount % cAccountIdsPerCommand == 0) {
        if (!lStep.isEmpty())
          lSteps.append(lStep + " || [ $? -eq 2 ]; }");
        lStep = QByteArray("{ getent ") + pDatabase;
      }
      lStep += ' ' + TShellText::Quote(lIt.key());
      ++lCount;
    }
    if (!lStep.isEmpty())
      lSteps.append(lStep + " || [ $? -eq 2 ]; }");
  };
  lAsk("passwd", pAccounts.Users);
  lSteps.append("printf '\\0'");
  lAsk("group", pAccounts.Groups);
  return lSteps.join(" && ");
}

void TUnixListing::ParseAccountNames(const QByteArray& pOutput, TUnixAccounts& pAccounts)
{
  // passwd lines, a NUL, group lines; each "name:password:id:...". An id asked for that no
  // line names gets stat's text of an id without a name.
  const qsizetype lSeparator = pOutput.indexOf('\0');
  const auto lName = [](const QByteArray& pLines, QHash<QString, QString>& pIds) {
    for (auto lIt = pIds.begin(); lIt != pIds.end(); ++lIt)
      lIt.value() = cUnnamedAccount;
    QSet<QString> lNamed;
    for (const QByteArray& lLine : pLines.split('\n')) {
      const QList<QByteArray> lFields = lLine.split(':');
      if (lFields.size() < 3 || lFields[0].isEmpty())
        continue;
      const QString lId = QString::fromLatin1(lFields[2]);
      const auto lIt = pIds.find(lId);
      if (lIt == pIds.end() || lNamed.contains(lId))
        continue;
      lIt.value() = DecodeFileName(lFields[0]);
      lNamed.insert(lId);
    }
  };
  lName(lSeparator < 0 ? pOutput : pOutput.first(lSeparator), pAccounts.Users);
  lName(lSeparator < 0 ? QByteArray() : pOutput.sliced(lSeparator + 1), pAccounts.Groups);
}

void TUnixListing::NameAccounts(TUnixSubtreeListing& pListing, const TUnixAccounts& pAccounts)
{
  for (auto lFolder = pListing.begin(); lFolder != pListing.end(); ++lFolder) {
    for (TUnixFileAttributes& lEntry : lFolder.value())
      NameAccounts(lEntry, pAccounts);
  }
}

void TUnixListing::NameAccounts(TUnixFileAttributes& pEntry, const TUnixAccounts& pAccounts)
{
  pEntry.Owner = pAccounts.Users.value(pEntry.Owner, cUnnamedAccount);
  pEntry.Group = pAccounts.Groups.value(pEntry.Group, cUnnamedAccount);
}

std::vector<TUnixFileAttributes> TUnixListing::Parse(const QByteArray& pOutput)
{
  std::vector<TUnixFileAttributes> lEntries;
  ForEachRecord(pOutput, [&](QByteArrayView pRecord) {
    if (!pRecord.startsWith(cListingRecordPrefix))
      return;
    TUnixFileAttributes lEntry = ParseRecord(pRecord.sliced(cListingRecordPrefix.size()));
    if (lEntry.TypeLetter != 'd' && lEntry.TypeLetter != 'l' && lEntry.TypeLetter != '-')
      return;
    lEntries.push_back(std::move(lEntry));
  });
  return lEntries;
}

TUnixFileAttributes TUnixListing::ParseRecord(QByteArrayView pRecord)
{
  if (pRecord.isEmpty())
    throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
  // The name is the last field and may hold commas: split only the eleven before it.
  QByteArrayView lFields[cListingFieldCount - 1];
  qsizetype lBegin = 0;
  for (QByteArrayView& lField : lFields) {
    const qsizetype lComma = pRecord.indexOf(',', lBegin);
    if (lComma < 0)
      throw EQIVCommunicatorError(ResStr("Error: String of the attributes is empty."), 1);
    lField = pRecord.sliced(lBegin, lComma - lBegin);
    lBegin = lComma + 1;
  }
  QByteArrayView lName = pRecord.sliced(lBegin);

  TUnixFileAttributes lEntry;
  const QByteArrayView lMode = lFields[0];
  lEntry.TypeLetter = lMode.isEmpty() ? '?' : lMode[0];
  lEntry.fAttributes = lEntry.TypeLetter == 'd'   ? uint32_t(FILE_ATTRIBUTE_DIRECTORY)
                       : lEntry.TypeLetter == 'l' ? uint32_t(FILE_ATTRIBUTE_REPARSE_POINT)
                                                  : 0u;
  lEntry.Permissions = lMode.isEmpty() ? QString() : QString::fromLatin1(lMode.sliced(1));
  bool lOk = false;
  lEntry.LinkCount = lFields[1].toInt(&lOk);
  if (!lOk)
    RaiseListingField("Error reading field %s: Could not parse \"%s\" to a valid integer value.", ResStr("Hardlinks"),
                      lFields[1]);
  lEntry.Owner = DecodeFileName(lFields[2].data(), lFields[2].size());
  lEntry.Group = DecodeFileName(lFields[3].data(), lFields[3].size());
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
    lName = lName.sliced(2);
  lEntry.ObjectName = DecodeFileName(lName.data(), lName.size());
  return lEntry;
}
