/*
 * Keeps recorded scans as entries in date order and turns certain database errors into user
 * notices. A list starts out invalid. Refresh fills it, either from the database under the owner's
 * write lock or, for a virtual root, by summing the lists of its member roots. After that it
 * lowers the invalid flag, and Invalidate raises it again. Merging and finding the last entry both
 * rely on the date order, so loading and merging end with a sort.
 */
#include "history/Korvalin.History.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/time/Qiv.DateUtils.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "history/Korvalin.DB.SQLiteDatabase.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"

#include <QLocale>

namespace {

// Entries closer than this (about 1.97 s) are taken for the same scan.
constexpr double cSameScanResolution = 2.2768670309653916e-05;
// The number of objects a root's filter excluded.
constexpr TShellColumnId cExcludedObjectsColumn{RootColumnsFormatId, 102};

} // namespace

// Tells the kinds apart by the engine's message text, after the error code has ruled out
// constraint and mismatch errors. "attempt to write a readonly database", for instance, gives the
// access rights notice. When the result is false, pNotice is left as it was.
bool GetHistoryNotice(const std::exception& pError, THistoryNotice& pNotice)
{
  // The pointer form of the cast gives null for an exception of another class instead of throwing,
  // so callers may pass whatever they caught.
  const auto* lError = dynamic_cast<const ESQLiteError*>(&pError);
  // Constraint and data errors are no matter of the location.
  if (!lError || lError->PrimaryCode() == 19 /* SQLITE_CONSTRAINT */ || lError->PrimaryCode() == 20 /* MISMATCH */)
    return false;
  const QString& lMessage = lError->Message();
  if (lMessage.contains(QStringLiteral("readonly")) || lMessage.contains(QStringLiteral("unable to open"))) {
    pNotice.Key = QStringLiteral("UserHasNoWriteAccessForHistoryFileID");
    pNotice.Text = QStringLiteral(
        "Please note, that the history can not be saved, because of missing access rights on the history file "
        "location. You can change the location under \"History\" > \"Manage history data\" > \"Change storage "
        "location\".");
    return true;
  }
  if (lMessage.contains(QStringLiteral("disk is full"))) {
    pNotice.Key = QStringLiteral("MissingDiskSpaceForHistoryFileID");
    pNotice.Text = QStringLiteral(
        "Please note, that the history can not be saved, because of insufficient disk space on the history file "
        "location. You can change the location under \"History\" > \"Manage history data\" > \"Change storage "
        "location\".");
    return true;
  }
  return false;
}

// --- THistoryData -------------------------------------------------------------------------

QString IncompleteScanText(const THistoryUnreadFolders& pUnreadFolders)
{
  // The count is written with the digit grouping of the default locale: 1234 folders read "1,234"
  // under US English.
  return ResStr("incomplete") + QStringLiteral(" (") + QLocale().toString(qlonglong(pUnreadFolders.size())) +
         QLatin1Char(' ') + ResStr("Errors") + QLatin1Char(')');
}

THistoryData::THistoryData(int pTagIndex, TDateTime pDate, int64_t pFreeSpace, const QString& pPatterns,
                           const Ref<IMetaDataFormatter>& pSizeData, THistoryUnreadFolders pUnreadFolders)
    : fTagIndex(pTagIndex)
    , fFreeSpace(pFreeSpace)
    , fPatterns(pPatterns)
    , fDate(pDate)
    , fUnreadFolders(std::move(pUnreadFolders))
{
  if (pSizeData)
    fSize = Make<TSizeData>(pSizeData, TMetaDataArray{CompressionStateColumn});
  else
    fSize = Make<TSizeData>();
}

// The size data is a new object, so a later Merge into the copy leaves pData's totals alone. The
// pattern section is not taken over; the copy starts in the include section.
THistoryData::THistoryData(const Ref<IHistoryData>& pData)
    : fTagIndex(pData->GetTagIndex())
    , fSize(Make<TSizeData>(pData->GetSizeData()))
    , fFreeSpace(pData->GetFreeSpace())
    , fPatterns(pData->GetPatterns())
    , fDate(pData->GetDate())
    , fUnreadFolders(pData->GetUnreadFolders())
{
}

// Adds up sizes and unread folders and keeps the later date. Tag index, free space and patterns
// stay those of this entry.
void THistoryData::Merge(const Ref<IHistoryData>& pData)
{
  GetSizeData()->Add(pData->GetSizeData());
  // A date of 0 counts as not set and gives way to whatever date pData has.
  if (fDate == 0 || fDate < pData->GetDate())
    fDate = pData->GetDate();
  fUnreadFolders += pData->GetUnreadFolders();
}

// Takes one named value in text form. Names match without regard to case, and an unknown name is
// ignored.
void THistoryData::SetValue(const QString& pName, const QString& pValue)
{
  if (pName.compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0) {
    bool lOk = false;
    const double lDate = pValue.trimmed().toDouble(&lOk); // "." is the decimal separator
    // An unreadable date resets the entry to 0, the unset date, while an unreadable free space
    // below keeps the former value.
    fDate = lOk ? lDate : 0;
  } else if (pName.compare(QStringLiteral("Freespace"), Qt::CaseInsensitive) == 0) {
    bool lOk = false;
    const qlonglong lFree = pValue.trimmed().toLongLong(&lOk);
    if (lOk)
      fFreeSpace = lFree;
  } else if (pName.compare(QStringLiteral("pattern"), Qt::CaseInsensitive) == 0) {
    // Patterns pile up in one string, each marked with its section: including *.txt and then
    // excluding *.tmp gives "(+)*.txt; (-)*.tmp".
    if (!fPatterns.isEmpty())
      fPatterns += QStringLiteral("; ");
    fPatterns += (fReadingExclude ? QStringLiteral("(-)") : QStringLiteral("(+)")) + pValue;
  }
}

// The section holds for the pattern values that follow until another one is named, so it has to be
// set before them. Other names change nothing.
void THistoryData::SetPatternSection(const QString& pName)
{
  if (pName.compare(QStringLiteral("ExcludePatterns"), Qt::CaseInsensitive) == 0)
    fReadingExclude = true;
  else if (pName.compare(QStringLiteral("IncludePatterns"), Qt::CaseInsensitive) == 0)
    fReadingExclude = false;
}

QString THistoryData::GetDisplayText()
{
  const Ref<ISizeData> lSize = GetSizeData();
  QString lText = QStringLiteral("Date: %1, Size: %2, Files: %3")
                      .arg(TDateUtils::DateTimeToString(fDate, true, true),
                           TSizeFormat::Plain().Format(lSize->GetSize()), QLocale().toString(lSize->GetFiles()));
  if (!fUnreadFolders.isEmpty())
    lText += QStringLiteral(", ") + IncompleteScanText(fUnreadFolders);
  return lText;
}

// Hands out the held object itself, not a copy; Merge depends on this when it adds to the result.
Ref<ISizeData> THistoryData::GetSizeData()
{
  if (!fSize)
    fSize = Make<TSizeData>();
  return fSize;
}

// --- THistoryComparer ----------------------------------------------------------------------

int THistoryComparer::Compare(const Ref<IHistoryData>& pLeft, const Ref<IHistoryData>& pRight)
{
  const TDateTime lLeft = pLeft->GetDate();
  const TDateTime lRight = pRight->GetDate();
  // Compares exactly, without the tolerance ContainsDate uses. With a tolerance, a could equal b
  // and b equal c while a and c differ, which is no valid sort order.
  return lLeft < lRight ? -1 : (lRight < lLeft ? 1 : 0);
}

// --- THistoryDataList ----------------------------------------------------------------------

THistoryDataList::THistoryDataList(TCreateListKey pKey, const Ref<IComparer<Ref<IHistoryData>>>& pComparer,
                                   int pCapacity)
    : TConcurrentList<Ref<IHistoryData>>(pKey, pComparer, pCapacity)
{
}

Ref<THistoryDataList> THistoryDataList::Create(const Ref<IHierarchicalRoot>& pRoot,
                                               const Ref<IHistoryListOwner>& pOwner)
{
  Ref<THistoryDataList> lList = CreateListOf<THistoryDataList>(Make<THistoryComparer>(), 0);
  lList->fRoot = pRoot;
  lList->fOwner = pOwner;
  return lList;
}

// The entries are copied one by one, so the two lists share none. The new list is still invalid,
// so a Refresh that finds a database loads it in place of the copies.
Ref<THistoryDataList> THistoryDataList::Create(const Ref<THistoryDataList>& pList)
{
  Ref<THistoryDataList> lList = Create(pList->fRoot, pList->fOwner);
  for (const Ref<IHistoryData>& lData : pList->ToArray())
    lList->Add(Make<THistoryData>(lData));
  return lList;
}

void THistoryDataList::Dispose()
{
  // The owner keeps its lists and each list refers back to the owner; letting go here breaks that
  // circle. Without a root, a later Refresh returns at once.
  fOwner = nullptr;
  fRoot = nullptr;
  TConcurrentList<Ref<IHistoryData>>::Dispose();
}

// pList must be another list, because this one is emptied before pList is read. The invalid flag,
// root and owner stay as they are.
void THistoryDataList::Assign(const Ref<IHistoryDataList>& pList)
{
  Clear();
  for (const Ref<IHistoryData>& lData : pList->ToArray())
    Add(Make<THistoryData>(lData));
}

// Sums two histories pairwise; both must be in date order. Each step adds the current entries of
// both lists, then moves on in the list whose entry is earlier. With sizes 10 and 11 at dates 1
// and 3 here, and 5 and 6 at dates 2 and 4 in pList, the result is 15 at date 2, 16 at date 3 and
// 17 at date 4.
void THistoryDataList::Merge(const Ref<IHistoryDataList>& pList)
{
  const QList<Ref<IHistoryData>> lOther = pList->ToArray();
  if (GetCount() == 0) {
    Assign(pList);
    return;
  }
  // Has to come before Clear, so that an empty pList leaves the entries in place, and before the
  // calls of first(), which need an entry.
  if (lOther.isEmpty())
    return;
  const QList<Ref<IHistoryData>> lCopy = ToArray();
  Clear();
  qsizetype j = 0;
  qsizetype i = 0;
  // Skips entries that are out of date by the time the other list begins: with dates 1, 2 and 5
  // here and 4 there, the sums start from the entry of date 2.
  if (lCopy.first()->GetDate() < lOther.first()->GetDate()) {
    // The last entry of this list before the other's first one.
    while (j + 1 < lCopy.size() && lCopy[j + 1]->GetDate() < lOther.first()->GetDate())
      ++j;
  } else {
    while (i + 1 < lOther.size() && lOther[i + 1]->GetDate() < lCopy.first()->GetDate())
      ++i;
  }
  while (j < lCopy.size() && i < lOther.size()) {
    // The neutral start value: its date 0 gives way to the first merged date. Sums keep tag index
    // -1, free space 0 and no patterns.
    auto lSum = Make<THistoryData>(-1, 0, 0, QString(), nullptr);
    lSum->Merge(lCopy[j]);
    lSum->Merge(lOther[i]);
    Add(lSum);
    if (lCopy[j]->GetDate() < lOther[i]->GetDate()) {
      // The last entry of a list stays in the sums while the other list runs on; the loop ends
      // once that one is used up too.
      if (j == lCopy.size() - 1)
        ++i;
      else
        ++j;
    } else {
      if (i == lOther.size() - 1)
        ++j;
      else
        ++i;
    }
  }
  Sort(nullptr);
}

// Does nothing while the list is valid, has no root or its root is disposed. The flag is lowered
// after the load, so a load that throws leaves the list invalid and the next call tries again.
void THistoryDataList::Refresh()
{
  if (!IsInvalid() || !fRoot || (fRoot->GetState() & rsDisposed) != 0)
    return;
  const Ref<IRootEnumerable> lMembers = Supports<IRootEnumerable>(fRoot);
  if ((fRoot->GetState() & rsVirtual) != 0 && lMembers) {
    Clear();
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = lMembers->GetEnumerator();
    while (lEnumerator->MoveNext()) {
      bool lCreated = false;
      const Ref<IHistoryDataList> lList = fOwner->GetRootHistoryList(lEnumerator->GetCurrent(), lCreated);
      // A list that the lookup had to create is passed over; the sum covers those the owner
      // already had.
      if (lList && !lCreated)
        Merge(lList);
    }
    // The release store pairs with the acquire load in IsInvalid: a thread that sees the list as
    // valid also sees the entries written before.
    fInvalid.store(false, std::memory_order_release);
    return;
  }
  QString lPatternText;
  if (const Ref<IExpression> lExpression = Supports<IExpression>(fRoot)) {
    const int64_t lExcluded = fRoot->GetPlainValue(cExcludedObjectsColumn);
    // A filter that excluded nothing, or whose count is unknown, is treated like no filter: the
    // pattern text stays empty.
    if (lExcluded != 0 && lExcluded != NoPlainValue)
      lPatternText = lExpression->GetStringRepresentation();
  }
  const QString lFileName = fOwner->HistoryDatabase();
  // Without a database the list still becomes valid, so the file is not looked for again until
  // Invalidate.
  if (!lFileName.isEmpty() && TFile::Exists(lFileName))
    LoadFromDatabase(lFileName, lPatternText);
  fInvalid.store(false, std::memory_order_release);
}

void THistoryDataList::LoadFromDatabase(const QString& pFileName, const QString& pPatternText)
{
  if (!TFile::Exists(pFileName) || !THistoryDatabaseReaderWriter::CheckTableStructure(pFileName))
    return;
  // Prevents doubled entries on a reload. It follows the checks above, so a missing file or table
  // leaves the present entries alone.
  if (GetCount() > 0)
    Clear();
  // The lock has no guard object: each way out below, normal or by exception, must call EndWrite
  // itself, and so must a return added later.
  fOwner->BeginWrite();
  try {
    THistoryDatabaseReaderWriter::ReadRootHistoryData(
        pFileName, fRoot->GetPath(), pPatternText, TModelSettings::Current()->ChartHistoryIgnoreExcludePattern, *this);
  } catch (const Exception& lError) {
    // Entries read before the error are not removed here, so they are sorted too before the lock
    // is released.
    Sort(nullptr);
    fOwner->EndWrite();
    EHistoryException lHistoryError(lError.Message(), pFileName);
    lHistoryError.SetInnerException(std::current_exception());
    throw lHistoryError;
  } catch (...) {
    Sort(nullptr);
    fOwner->EndWrite();
    throw;
  }
  Sort(nullptr);
  fOwner->EndWrite();
}

QString THistoryDataList::GetDisplayText()
{
  QStringList lTexts;
  for (const Ref<IHistoryData>& lData : ToArray())
    lTexts << lData->GetDisplayText();
  return lTexts.join(QStringLiteral("; "));
}

// Loads the list first if it is invalid. One second is about 1.16e-05 days and counts as the same
// scan; two seconds, about 2.31e-05, do not.
bool THistoryDataList::ContainsDate(TDateTime pDate)
{
  Refresh();
  for (const Ref<IHistoryData>& lData : ToArray())
    if (TDateUtils::Compare(lData->GetDate(), pDate, cSameScanResolution) == 0)
      return true;
  return false;
}

Ref<IHistoryData> THistoryDataList::GetLast()
{
  // Loads only an empty list; one with entries answers from them even when it is invalid.
  if (GetCount() == 0)
    Refresh();
  // Testing and reading the same snapshot keeps last() off an empty list when another thread
  // clears this one in between.
  const QList<Ref<IHistoryData>> lItems = ToArray();
  return lItems.isEmpty() ? nullptr : lItems.last();
}
