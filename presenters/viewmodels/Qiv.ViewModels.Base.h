// The common base of every view model, the scan tree's view model with its styling rules,
// and the group numbers of a list of groups:
// - TBaseViewModelProvider<T>: rows = the current object's own children; texts and values
//   through the filtered values of the size model (costs in millionths of the cost unit),
//   order by the sort column with a natural name tie-break, export counts from the folder
//   and file counts, and the scan tree's colours and bold rows for tree elements.
// - TDefaultHierarchicalViewModelProvider: the scan tree's view model; its sort column
//   and direction follow the setting SortBy. Its class functions hold the styling rules
//   the directory tree applies too (bold items, colours of long paths, compression and
//   size changes).
// - TGroupIDGenerator: member -> number of its group, built on the first question.
//
// View models hold no locks: their own state (title, sort column, direction) changes only
// through SetSortColumn and Rename, on the thread that owns the view model (a list
// presenter's main thread, or an export's thread for its clone). Settings are read from
// one TModelSettings snapshot per call. TGroupIDGenerator serialises its lookups and may
// be called from any thread.
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.SortKeys.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <mutex>

struct TModelSettings;

// The colours of the scan tree's styling rules ($00BBGGRR).
inline constexpr TColor ColorLongPaths = 0x002E2ED4;
inline constexpr TColor ColorSizeIncrease = 0x000052BB;
inline constexpr TColor ColorSizeIncreaseDark = 0x007D87FF;
inline constexpr TColor ColorSizeDecrease = 0x00009900;

// The columns whose values are sizes.
inline constexpr TViewTypes cSizeColumns{vt_Size,       vt_Allocated,          vt_Wasted,
                                         vt_CDSize,     vt_AverageFileSize,    vt_ADS,
                                         vt_SizeChange, vt_SizeChangeLastWeek, vt_SizeChangeLastMonth};

// The name of a row; empty for nil.
inline QString NameOf(const Ref<IMetaDataFormatter>& pItem)
{
  return pItem ? pItem->GetFormattedString(Own(vt_Name)) : QString();
}

// The texts of cells as TBaseViewModelProvider::GetText writes them, in two steps: the rule
// of a column, which the column and the settings alone decide, and the text of a row's
// cell by that rule. A writer of many rows decides each column's rule once and reads every
// row's object once. GetText is made of the same two steps, so the two never differ.
// Stateless: any thread.
struct TViewModelCells
{
  enum TKind : uint8_t {
    ckOwn,      // only the view model answers (costs, size changes counted in files)
    ckValue,    // the size format's text of the filtered value of Column
    ckFormatted // THierarchicalComparer::FilteredFormattedString of Column
  };
  struct TRule
  {
    TKind Kind = ckOwn;
    // The column the text is read from (vt_Title for vt_Name).
    TShellColumnId Column;
    THierarchicalComparer::TFormattedKind Formatted = THierarchicalComparer::fkObjectText;
  };
  static TRule RuleOf(const TModelSettings& pSettings, const TShellColumnId& pColumn);
  // The value of a ckValue cell (GetValue's, which no view model of this base changes for
  // such a column); pObject is pRow's hierarchical object (nil when it is none).
  static int64_t ValueOf(const TModelSettings& pSettings, IMetaDataFormatter* pRow, IHierarchicalObject* pObject,
                         const TShellColumnId& pColumn);
  // The text of pRow's cell by pRule (not ckOwn).
  static QString Text(const TModelSettings& pSettings, const TRule& pRule, IMetaDataFormatter* pRow,
                      IHierarchicalObject* pObject, const TSizeFormat& pSizeFormat);
  // Whether pRule's text in pSizeFormat is a whole number written in decimal digits alone
  // (an empty text for NoPlainValue): the value's text in bytes without unit.
  static bool IsPlainNumber(const TRule& pRule, const TSizeFormat& pSizeFormat);
  // The number of such a cell.
  static int64_t PlainNumber(const TModelSettings& pSettings, const TRule& pRule, IMetaDataFormatter* pRow,
                             IHierarchicalObject* pObject);
};

template <class T>
class TBaseViewModelProvider : public TInterfacedObject,
                               public virtual IViewModelProvider<T>,
                               public virtual ICloneable<IViewModelProvider<T>>,
                               public virtual IRenamable,
                               public virtual IViewModelSortKeys
{
public:
  // Sorted by vt_Name, direction not set (0).
  explicit TBaseViewModelProvider(const QString& pTitle);

  // The children pObject enumerates (any element type), as a snapshot; nil when pObject
  // enumerates none.
  Ref<IViewModelRows> ComputeViewModel(const Ref<T>& pObject) override;
  QString GetText(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn, const Ref<T>& pCurrentObject,
                  const TSizeFormat& pSizeFormat) override;
  int64_t GetValue(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                   const Ref<T>& pCurrentObject) override;
  void GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                     Ref<IInterface>& pImages) override;
  void SetSortColumn(const TShellColumnId& pColumn, TSignedSortDirection pDirection) override;
  TShellColumnId GetSortColumn() override;
  TSignedSortDirection GetSortDirection() override;
  int Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
              const Ref<T>& pCurrentObject) override;
  // The sizes and the file count have a key while no filter applies: the plain value that
  // Compare's first step compares. A class that compares otherwise answers for its own
  // Compare.
  bool HasSortKey() override;
  // The plain value of the sort column; false for a row that is no hierarchical object.
  bool TryGetSortKey(const Ref<IMetaDataFormatter>& pItem, int64_t& pKey) override;
  // The name, which Compare's tie-break compares (times the sort direction); false for a row
  // that is no hierarchical object.
  bool TryGetTieText(const Ref<IMetaDataFormatter>& pItem, QString& pText) override;
  int TieDirection() override { return GetSortDirection(); }
  int64_t GetExportItemCount(const Ref<T>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                        const Ref<T>& pCurrentObject, TCustomStyleSettings& pStyles) override;
  // Every concrete view model says what its clone copies.
  Ref<IViewModelProvider<T>> Clone() override = 0;

  // The title, whatever the mark state.
  QString GetTitle(TMarkState pMarkState) override;
  // Empty, whatever the mark state.
  QString GetDescription(TMarkState pMarkState) override;
  // The plain title and description (ms_UnSpecified).
  QString GetTitle() override { return GetTitle(ms_UnSpecified); }
  QString GetSubTitle() override { return GetDescription(ms_UnSpecified); }

  bool CanRename() const override { return true; }
  void Rename(const QString& pNewName) override { fTitle = pNewName; }

protected:
  QString fTitle;
  TShellColumnId fSortColumn;
  TSignedSortDirection fSortDirection = 0;
};

extern template class TBaseViewModelProvider<IHierarchicalElement>;
extern template class TBaseViewModelProvider<IHierarchicalObject>;

// The scan tree's view model.
class TDefaultHierarchicalViewModelProvider : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  explicit TDefaultHierarchicalViewModelProvider(const QString& pTitle)
      : TBaseViewModelProvider(pTitle)
  {
  }

  // Nothing: the scan tree's order is the setting SortBy alone.
  void SetSortColumn(const TShellColumnId& pColumn, TSignedSortDirection pDirection) override;
  // The setting SortBy.
  TShellColumnId GetSortColumn() override;
  // -1 (largest first) for the numeric own columns, 1 for every other column.
  TSignedSortDirection GetSortDirection() override;
  // A new scan-tree view model titled with this one's plain title.
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override;

  // Sorts pRows in the order a stable sort by Compare gives with every result turned by
  // pDirection (-1 or 1), reading each row's sort value and name once (names that differ
  // in a number first are compared without the collator). False, with pRows unchanged, where it cannot sort so: a view
  // model derived from this one, a sort column other than the sizes, the file count and
  // the name, a filtered view, or a row that is no hierarchical object.
  bool SortRowsByKeys(QList<Ref<IMetaDataFormatter>>& pRows, int pDirection);
  // Whether GetText of this view model is TViewModelCells' text wherever a column's rule
  // is not ckOwn: true for this class, false for a derived one (which may write its own).
  bool TextsAreCellRules() const;

  // The style of pElement's cell in pColumn: nothing for an element being removed;
  // otherwise the colour of long paths or of compression, bold for large items, and the
  // colour of a size change in the change columns of a compared scan.
  static void CalculateStyleSettings(const Ref<IHierarchicalElement>& pElement, const TShellColumnId& pColumn,
                                     TCustomStyleSettings& pStyles);
  // Increase: red (a lighter red in dark mode); decrease: green; no change: the window
  // text colour.
  static TColor GetSizeIncreaseColor(int64_t pSize);
  // Whether pFolderData is drawn bold: its value is above the bold factor (a share of the
  // whole scan, or a size in MiB).
  static bool ToShowBold(const Ref<IHierarchicalObject>& pFolderData);

  // The same with a settings snapshot the caller already holds.
  static void CalculateStyleSettings(const TModelSettings& pSettings, const Ref<IHierarchicalElement>& pElement,
                                     const TShellColumnId& pColumn, TCustomStyleSettings& pStyles);
  static TColor GetSizeIncreaseColor(const TModelSettings& pSettings, int64_t pSize);
  static bool ToShowBold(const TModelSettings& pSettings, const Ref<IHierarchicalObject>& pFolderData);
  // The root shows a comparison: compared, and the comparison is not being built.
  static bool ShowsComparison(const Ref<IHierarchicalRoot>& pRoot);
};

// Numbers the groups of a list of groups in list order, from 0. The map is built on the
// first question and kept: groups the list gains or loses later are not seen.
class TGroupIDGenerator : public TInterfacedObject, public virtual IGroupIDGenerator
{
public:
  explicit TGroupIDGenerator(const Ref<ISimpleList<Ref<IMetaDataFormatter>>>& pResultList);

  // Every item of the list must enumerate its members; an item that does not raises
  // EIntfCastError. A member of two groups keeps the later group's number.
  int GetGroupID(const Ref<IMetaDataFormatter>& pElement) override;

private:
  std::mutex fLock;
  bool fBuilt = false;
  // Keyed by object identity (ObjectIdentity).
  QHash<IInterface*, int> fGroupIDs;
  // Keeps the members alive while their addresses are keys.
  QList<Ref<IInterface>> fMembers;
  Ref<ISimpleList<Ref<IMetaDataFormatter>>> fResultList;
};
