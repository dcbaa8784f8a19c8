// The order of items wherever they are sorted (directory tree, lists, charts, treemap,
// search results, duplicates, file operations): by one column with the rules the views
// share for names, numbers, dates, owners and texts, folders before files, and a fixed
// tie-break by name. Also the filtered value of a column: the size or count of a folder
// restricted to one extension, file type group or owner (the filter column of the view).
//
// Stateless: any thread may call. The settings (sort column, filter, percentage base,
// columns mapper) are read from one TModelSettings snapshot per comparison; the file type
// groups from the IFileTypeGroupsProvider of the service container. Numeric columns are
// compared through plain values only; texts are formatted only for text columns and ties.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

struct TModelSettings;

class THierarchicalComparer : public TInterfacedObject, public virtual IComparer<Ref<IHierarchicalObject>>
{
public:
  // The filter kinds: the format GUID of a filter column.
  static constexpr TFormatId ExtensionsFilterFormatId =
      TFormatId::Make(0x80DF0A3B, 0x763F, 0x49EA, 0xA5579345F47F8BE5ull);
  static constexpr TFormatId GroupsFilterFormatId = TFormatId::Make(0xF189D14F, 0x88A2, 0x4325, 0xAD33FBA873C2795Eull);
  static constexpr TFormatId UsersFilterFormatId = TFormatId::Make(0x7BB09F64, 0xC4ED, 0x4C9E, 0xAADA060502B15DB0ull);
  static constexpr TFormatId FileAgesFilterFormatId =
      TFormatId::Make(0x8605E506, 0x42F7, 0x43B4, 0x9756B847997BD48Cull);
  // The state bit of a root that shows a comparison with older data.
  static constexpr TRootStates RootShowsComparison = rsCompared;

  // The process-wide comparer (the default order).
  static Ref<IComparer<Ref<IHierarchicalObject>>> GetInstance();
  // A comparer by pViewType, with the tie-break by name.
  static Ref<IComparer<Ref<IHierarchicalObject>>> Construct(const TShellColumnId& pViewType);

  // The default order: by size change, largest first, while a root shows a comparison
  // (and the settings ask for it); otherwise by the settings' SortBy, largest first for
  // size-like columns.
  int Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right) override;
  static int Compare(const Ref<IHierarchicalElement>& pItem1, const Ref<IHierarchicalElement>& pItem2);
  // The tree order: by name, folders come before the files node and files, and local
  // roots before network roots; otherwise the column comparison with the name tie-break.
  static int Compare(const Ref<IHierarchicalElement>& pItem1, const Ref<IHierarchicalElement>& pItem2,
                     const TShellColumnId& pCompareType);
  // The column comparison: negative, 0 or positive.
  static int Compare(const Ref<IHierarchicalBase>& pItem1, const Ref<IHierarchicalBase>& pItem2,
                     const TShellColumnId& pCompareType, bool pFallBackToNameIfEqual);

  // The same reference (also both nil), or both assigned with the same full path (exact:
  // local paths are case-sensitive).
  static bool Equals(const Ref<IHierarchicalBase>& pItem1, const Ref<IHierarchicalBase>& pItem2);

  // The value of pViewType restricted to the filter pFilterViewType (an extension, group or
  // owner) for folders and files nodes; the plain value without a filter, for other items
  // and for columns that cannot be filtered. NoPlainValue without the statistics needed.
  // Raises EInvalidArgumentValue for a filter of another kind.
  static int64_t GetFilteredValue(const Ref<IHierarchicalBase>& pObject, const TShellColumnId& pViewType,
                                  const TShellColumnId& pFilterViewType);
  // The share of the element in its parent (a file in the files node: in the folder) by the
  // settings' percentage base and filter, in millionths.
  static int64_t GetPercentOfParent(const Ref<IHierarchicalObject>& pElement);
  // The text of a size-like column, filtered like GetFilteredValue; other columns as the
  // object writes them. Empty for no value.
  static QString GetFilteredFormattedString(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pViewType,
                                            const TShellColumnId& pFilterViewType, const TSizeFormat& pSizeFormat);
  // What GetFilteredFormattedString writes in a column, decided by the column and the
  // settings alone (so that a writer of many rows decides it once per column): the
  // object's own text, or the filtered value as a count, a percentage or a size.
  enum TFormattedKind : uint8_t { fkObjectText, fkCount, fkPercent, fkSize };
  static TFormattedKind FormattedKindOf(const TModelSettings& pSettings, const TShellColumnId& pViewType);
  // GetFilteredFormattedString's text by its kind; pObject is pRow's hierarchical object
  // (nil when it is none).
  static QString FilteredFormattedString(const TModelSettings& pSettings, TFormattedKind pKind,
                                         IMetaDataFormatter* pRow, IHierarchicalObject* pObject,
                                         const TShellColumnId& pViewType, const TShellColumnId& pFilterViewType,
                                         const TSizeFormat& pSizeFormat);
  // The value those texts are made of: GetFilteredValue for a hierarchical object, else
  // the row's plain value.
  static int64_t FilteredValueOf(const TModelSettings& pSettings, IMetaDataFormatter* pRow,
                                 IHierarchicalObject* pObject, const TShellColumnId& pViewType,
                                 const TShellColumnId& pFilterViewType);

  // The column comparison with the given settings (the implementation of the others).
  static int CompareBy(const TModelSettings& pSettings, IHierarchicalBase* pItem1, IHierarchicalBase* pItem2,
                       const TShellColumnId& pCompareType, bool pFallBackToNameIfEqual);
  static int64_t GetFilteredValue(const TModelSettings& pSettings, IHierarchicalBase* pObject,
                                  const TShellColumnId& pViewType, const TShellColumnId& pFilterViewType);
  static int64_t GetPercentOfParent(const TModelSettings& pSettings, IHierarchicalObject* pElement);
};
