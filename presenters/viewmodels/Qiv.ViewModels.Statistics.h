// The view models of the statistics lists: how much space each extension's files or each
// owner's files take in the branch of the current folder.
// - TAssocSizeArrayViewModelProvider: rows = the entries of one of the folder's statistics
//   arrays (a key such as ".txt", "." for files without extension, or an owner, mapped to
//   its totals), plus the row of the key the window is filtered by (the limit element) and,
//   while a compared scan shows size changes, every key of either scan. Texts of the
//   share, owner, size-change and size columns; the limit element's row is bold, the
//   change columns green for a decrease and red for an increase.
// - TExtensionsViewModelProvider: the extension array; with the setting
//   GroupExtensionsByFileType the rows are one group row per file type group, holding its
//   extensions as children (an extension in two groups is a separate child in each);
//   while no file type group is in force (none defined, or no provider of them), the
//   extensions are rows of their own as without the setting. The type column names the
//   file type of an extension (Platform.FileTypes).
// - TUsersViewModelProvider: the owner array.
//
// The rows are the live entries of the folder's array (values change while a scan runs);
// group rows are made afresh by each ComputeViewModel. The difference array of a compared
// scan (current minus previous, for every key of either scan) is made anew for each call
// that needs it; the folder's own array is never changed by it.
//
// Like every view model: no locks, called on the main thread by a list presenter and on an
// export's thread through a clone; settings come from one TModelSettings snapshot per call.
// A folder without the statistic gives no rows; an element that offers no statistics, a
// compared root without comparison data, or a compared folder without its own array
// raises EInvalidOpException.
#pragma once

#include "model/Qiv.AssocSizeArray.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include <QString>

class TAssocSizeArrayViewModelProvider : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  using TBaseViewModelProvider::TBaseViewModelProvider;

  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>& pObject) override;
  QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                  const Ref<IHierarchicalElement>& pCurrentObject, const TSizeFormat& pSizeFormat) override;
  int64_t GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                   const Ref<IHierarchicalElement>& pCurrentObject) override;
  // Rows that provide their own image keep it; every other row has none (-1).
  void GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                     Ref<IInterface>& pImages) override;
  // By the sort column, without a tie-break and without the direction (the caller applies
  // it): sizes, counts and shares by value, size changes by the number their texts show,
  // every other column by the natural order of the texts.
  int Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
              const Ref<IHierarchicalElement>& pCurrentObject) override;
  // No key: this Compare is not the base's.
  bool HasSortKey() override { return false; }
  // The number of non-zero entries of the array; pIncludesSubItems is left alone.
  int64_t GetExportItemCount(const Ref<IHierarchicalElement>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  // The scan tree's styling does not apply: bold for the limit element and group rows,
  // colours of size changes in the change columns.
  void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                        const Ref<IHierarchicalElement>& pCurrentObject, TCustomStyleSettings& pStyles) override;

  // The statistic's array of pObject (nil when it has none); with pCompared the
  // difference array against the compared scan.
  virtual Ref<ICustomAssocSizeArray> GetSizeArray(const Ref<IHierarchicalElement>& pObject, bool pCompared) = 0;
  // The key the window is filtered by (the name the columns mapper gives the filter
  // column's property id); empty without a filter.
  virtual QString GetLimitElement();

  // The current object's root carries comparison data.
  static bool IsCompared(const Ref<IHierarchicalElement>& pCurrentObject);
  // Compared, and the settings show size changes.
  static bool IsChangeView(const TModelSettings& pSettings, const Ref<IHierarchicalElement>& pCurrentObject);
  // A row that stands for a group of entries.
  static bool IsGroupRow(const Ref<IMetaDataFormatter>& pRow);

protected:
  // The limit element read with pSettings.
  static QString LimitElementOf(const TModelSettings& pSettings);
  // The common part of GetSizeArray: the array that pArrayOf gives of pObject's
  // statistics, or the difference against the compared scan (a copy of the current array
  // when the folder did not exist there; pCreateEmpty makes an empty one when it has no
  // array either).
  template <class TArrayOf, class TCreateEmpty>
  static Ref<ICustomAssocSizeArray> SizeArrayOf(const Ref<IHierarchicalElement>& pObject, bool pCompared,
                                                TArrayOf pArrayOf, TCreateEmpty pCreateEmpty);
  // The rows of the ungrouped view.
  Ref<IViewModelRows> ComputeEntryRows(const TModelSettings& pSettings, const Ref<IHierarchicalElement>& pObject);
  // The text of pObject in pColumn as this class writes it (descendants call it for the
  // columns they do not handle themselves).
  QString GetEntryText(const TModelSettings& pSettings, const Ref<IMetaDataFormatter>& pObject,
                       const TShellColumnId& pColumn, const Ref<IHierarchicalElement>& pCurrentObject,
                       const TSizeFormat& pSizeFormat);
  int64_t GetEntryValue(const TModelSettings& pSettings, const Ref<IMetaDataFormatter>& pObject,
                        const TShellColumnId& pColumn, const Ref<IHierarchicalElement>& pCurrentObject);
};

class TExtensionsViewModelProvider : public TAssocSizeArrayViewModelProvider
{
public:
  using TAssocSizeArrayViewModelProvider::TAssocSizeArrayViewModelProvider;

  // Grouped by file type while the setting GroupExtensionsByFileType is on and file type
  // groups are in force: the group rows only (their members are reached through the
  // groups), in the order the groups were first met. Otherwise one row per extension.
  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>& pObject) override;
  QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                  const Ref<IHierarchicalElement>& pCurrentObject, const TSizeFormat& pSizeFormat) override;
  int64_t GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                   const Ref<IHierarchicalElement>& pCurrentObject) override;
  // A new extensions view model with this one's plain title, sort column and direction.
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override;
  Ref<ICustomAssocSizeArray> GetSizeArray(const Ref<IHierarchicalElement>& pObject, bool pCompared) override;
  // The inherited answer for an extension or file type group filter; empty otherwise.
  QString GetLimitElement() override;

private:
  Ref<IViewModelRows> ComputeGroupRows(const TModelSettings& pSettings, const Ref<IHierarchicalElement>& pObject);
  // The sum of the DVTFP differences of the group's extensions (0 when the row's caption
  // names no group any more, or the scan is not compared).
  int64_t GroupChange(const TModelSettings& pSettings, const Ref<IMetaDataFormatter>& pGroup,
                      const Ref<IHierarchicalElement>& pCurrentObject);
};

class TUsersViewModelProvider : public TAssocSizeArrayViewModelProvider
{
public:
  using TAssocSizeArrayViewModelProvider::TAssocSizeArrayViewModelProvider;

  // A new users view model with this one's plain title, sort column and direction.
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override;
  Ref<ICustomAssocSizeArray> GetSizeArray(const Ref<IHierarchicalElement>& pObject, bool pCompared) override;
  // The inherited answer for a user filter; empty otherwise.
  QString GetLimitElement() override;
};
