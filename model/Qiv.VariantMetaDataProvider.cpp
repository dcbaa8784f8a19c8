/*
 * Turns an item's columns into QVariant values and gives the plain text shared by the items' own
 * columns. GetMetaData picks the form from the column: number, local date, text, or an interface
 * looked up in a process-wide registry. GetVariantValue feeds the object itself through
 * GetMetaData, which calls back into its virtual GetPlainValue and GetFormattedString. The
 * registry is the one state shared between threads; it is filled by RegisterInterfaceColumnQuery
 * and read under the same mutex.
 */
#include "model/Qiv.VariantMetaDataProvider.h"

#include "core/time/Qiv.DateUtils.h"

#include <QDateTime>
#include <mutex>
#include <vector>

namespace {

// Own columns whose variant is the plain value as a number.
constexpr TViewTypes cNumberColumns{vt_Size,     vt_Allocated, vt_Files,      vt_Folders,          vt_Attributes,
                                    vt_DirLevel, vt_Hardlinks, vt_PathLength, vt_DirLevelAbsolute, vt_VersionCount};
constexpr TViewTypes cDateColumns{vt_LastChange, vt_LastAccess, vt_CreationDate};
// Own columns the common formatting writes as decimal integers.
constexpr TViewTypes cIntegerTextColumns{vt_Files,      vt_Folders,          vt_Hardlinks,
                                         vt_PathLength, vt_DirLevelAbsolute, vt_VersionCount};

struct TInterfaceColumn
{
  TFormatId FormatId;
  // Kept as an address, not copied: the query object must outlive the registry.
  const TInterfaceQuery* Query;
  // Casts the untyped answer of Query back to its interface, so it must belong to that same query.
  TBaseVariantMetaDataProvider::TAnswerToInterface ToInterface;
};

struct TInterfaceColumns
{
  std::mutex Lock;
  std::vector<TInterfaceColumn> Columns; // guarded by Lock; a handful of entries
};

// The function-local static is built on first use, so registering from another file's static
// initialiser works too.
TInterfaceColumns& InterfaceColumns()
{
  static TInterfaceColumns sColumns;
  return sColumns;
}

bool FindInterfaceColumn(const TFormatId& pFormatId, TInterfaceColumn& pColumn)
{
  TInterfaceColumns& lColumns = InterfaceColumns();
  std::lock_guard lGuard(lColumns.Lock);
  for (const TInterfaceColumn& lEntry : lColumns.Columns)
    if (lEntry.FormatId == pFormatId) {
      // Copied out so that the caller can run the query without the lock, and a later push_back
      // that moves the vector cannot invalidate the result.
      pColumn = lEntry;
      return true;
    }
  return false;
}

// A file time as a local date-time variant; Null for no date.
QVariant DateVariant(int64_t pFileTime)
{
  const TQivFileTime lTime(pFileTime);
  if (!lTime.IsValid() || pFileTime == NoPlainValue)
    return {};
  // A time 1500 * TicksPerMilliSecond after UnixEpoch gives 1500, one and a half seconds after the
  // epoch.
  const int64_t lMilliSeconds =
      static_cast<int64_t>((lTime.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond);
  return QDateTime::fromMSecsSinceEpoch(lMilliSeconds); // local time
}

// The variant view of an object.
class TVariantView : public TOwnerView<TBaseVariantMetaDataProvider, IVariantMetaDataProvider>
{
public:
  using TOwnerView::TOwnerView;
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override { return Owner().GetVariantValue(pMetaData); }
};

} // namespace

QVariant TBaseVariantMetaDataProvider::GetMetaData(const Ref<IMetaDataFormatter>& pData,
                                                   const TShellColumnId& pMetaData)
{
  // The number and date lists must be tested before the general view-type branch, which would
  // return those columns as text.
  if (TMetaDataHelper::IsInViewTypes(pMetaData, cNumberColumns))
    return QVariant::fromValue<qint64>(pData->GetPlainValue(pMetaData));
  if (TMetaDataHelper::IsInViewTypes(pMetaData, cDateColumns))
    return DateVariant(pData->GetPlainValue(pMetaData));
  if (TMetaDataHelper::IsViewType(pMetaData)) {
    const QString lText = pData->GetFormattedString(pMetaData);
    return lText.isEmpty() ? QVariant() : QVariant(lText);
  }
  TInterfaceColumn lColumn;
  // The property id is compared first, so other columns do not take the registry lock.
  if (pMetaData.Column.pid == InterfaceColumnPid && FindInterfaceColumn(pMetaData.Column.fmtid, lColumn)) {
    void* lAnswer = pData->QueryInterface(*lColumn.Query);
    if (!lAnswer)
      return {};
    // lAnswer points at one particular interface of the object; casting the void pointer straight
    // to IInterface could give a wrong address, hence the registered cast.
    return QVariant::fromValue(Ref<IInterface>(lColumn.ToInterface(lAnswer)));
  }
  return {};
}

void TBaseVariantMetaDataProvider::RegisterInterfaceColumnQuery(const TFormatId& pFormatId,
                                                                const TInterfaceQuery& pQuery,
                                                                TAnswerToInterface pToInterface)
{
  TInterfaceColumns& lColumns = InterfaceColumns();
  std::lock_guard lGuard(lColumns.Lock);
  // Search and insertion share one lock hold, so two threads registering the same format id leave
  // a single entry, the first.
  for (const TInterfaceColumn& lEntry : lColumns.Columns)
    if (lEntry.FormatId == pFormatId)
      return;
  lColumns.Columns.push_back({pFormatId, &pQuery, pToInterface});
}

QVariant TBaseVariantMetaDataProvider::GetVariantValue(const TShellColumnId& pMetaData)
{
  return GetMetaData(Ref<IMetaDataFormatter>(this), pMetaData);
}

QString TBaseVariantMetaDataProvider::GetFormattedString(const TShellColumnId& pViewType)
{
  if (!TMetaDataHelper::IsViewType(pViewType))
    return {};
  // A view type without a case here and absent from cIntegerTextColumns gets empty text:
  // vt_DirLevel, for example, has a number in GetMetaData but no text here.
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Size:
  case vt_Allocated: return TSizeFormat::Default().Format(GetPlainValue(pViewType));
  case vt_LastChange:
  case vt_LastAccess:
  case vt_CreationDate: return TQivFileTime(GetPlainValue(pViewType)).ToString(dfDate);
  case vt_Attributes: return TAttributesHelper::ToLetters(static_cast<TAttributes>(GetPlainValue(pViewType)));
  default: break;
  }
  if (TMetaDataHelper::IsInViewTypes(pViewType, cIntegerTextColumns))
    return QString::number(GetPlainValue(pViewType));
  return {};
}

void* TBaseVariantMetaDataProvider::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // Each query makes a new view, so two answers for the same object are different pointers.
  if (pQuery.Is<IVariantMetaDataProvider>())
    return QueryView<TVariantView>(this, pQuery);
  return TInterfacedObjectWithConstructorFlag::QueryInterface(pQuery);
}
