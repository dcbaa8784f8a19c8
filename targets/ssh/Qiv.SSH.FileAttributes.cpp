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
       "find . -mindepth 1 -maxdepth 1 -exec stat --printf "
       "'item:%A,%h,%U,%G,%s,%b,%B,%W,%X,%Y,%Z,%n\\0' -- {} +"});
}

std::vector<TUnixFileAttributes> TUnixListing::Parse(const QByteArray& pOutput)
{
  std::vector<TUnixFileAttributes> lEntries;
  qsizetype lBegin = 0;
  while (lBegin < pOutput.size()) {
    qsizetype lEnd = pOutput.indexOf('\0', lBegin);
    if (lEnd < 0)
      lEnd = pOutput.size();
    const QByteArrayView lRecord = QByteArrayView(pOutput).sliced(lBegin, lEnd - lBegin);
    lBegin = lEnd + 1;
    if (!lRecord.startsWith(cListingRecordPrefix))
      continue;
    TUnixFileAttributes lEntry = ParseRecord(lRecord.sliced(cListingRecordPrefix.size()).toByteArray());
    if (lEntry.TypeLetter != 'd' && lEntry.TypeLetter != 'l' && lEntry.TypeLetter != '-')
      continue;
    lEntries.push_back(std::move(lEntry));
  }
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
