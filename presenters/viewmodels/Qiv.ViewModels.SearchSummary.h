// The running totals of one search: count and size of the found, checked and selected
// results, changed one event at a time by the search result list, and the summary text
// built from them for the status bar, the search view model's title, exports and e-mails.
// The search window also makes one of its own to total several searches.
//
// Threads: the totals change with atomic adds (on the main thread, from tree events and
// update passes) and are read without a lock by other presenters, exports and the status
// bar; every operation may be called from any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>

class ISearchResultSummary : public virtual IInterface
{
public:
  // The size in bytes of the items of ms_All (found), ms_Checked or ms_Selected; any other
  // mark state raises ENotImplemented.
  virtual int64_t SizeOfItems(TMarkState pMarkState) = 0;
  // Their number, likewise.
  virtual int32_t NumberOfItems(TMarkState pMarkState) = 0;
  // Adds pDelta to the count of ms_All, ms_Checked or ms_Selected; other states are ignored.
  virtual void ChangeNumberOfItems(TMarkState pMarkState, int32_t pDelta) = 0;
  // The same for the size.
  virtual void ChangeSizeOfItems(TMarkState pMarkState, int64_t pDelta) = 0;
  // "Title: 1,234 objects checked (12.5 MB)": the title and ": " when there is a title,
  // the count of pOptions.MarkState in the wording of its context, and the size in
  // parentheses when asked for. An unsupported mark state raises as SizeOfItems does.
  virtual QString GetSummaryText(const TSummaryFormatOptions& pOptions) = 0;
  // The id of the search (the id of its presenter).
  virtual QUuid GetSearchID() = 0;
};

class TSearchResultSummary : public TInterfacedObject, public virtual ISearchResultSummary
{
public:
  // All totals 0.
  explicit TSearchResultSummary(const QUuid& pPresenterID);

  int64_t SizeOfItems(TMarkState pMarkState) override;
  int32_t NumberOfItems(TMarkState pMarkState) override;
  void ChangeNumberOfItems(TMarkState pMarkState, int32_t pDelta) override;
  void ChangeSizeOfItems(TMarkState pMarkState, int64_t pDelta) override;
  QString GetSummaryText(const TSummaryFormatOptions& pOptions) override;
  QUuid GetSearchID() override { return fSearchID; }

private:
  // The pair of totals of a mark state; nil for the states without one.
  struct TTotals
  {
    std::atomic<int32_t> Number{0};
    std::atomic<int64_t> Size{0};
  };
  TTotals* TotalsOf(TMarkState pMarkState) noexcept;

  TTotals fItems;         // ms_All: the found items
  TTotals fSelectedItems; // ms_Selected
  TTotals fCheckedItems;  // ms_Checked
  const QUuid fSearchID;
};
