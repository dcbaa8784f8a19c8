// The column model's interfaces: the settings of one column on one output medium
// (IColumnSettings), a column's settings for every medium it supports
// (IColumnInfoCollection), one column (IColumn), the column set of a view
// (IViewTypeColumns) and the per-medium sort state (TColumnSortOptions).
//
// Widths are stored as 96-dpi values. An empty TMediaTypes set means all eleven media.
// Column objects belong to the main thread (settings, presenters, exporters); nothing
// here is locked.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Validate.h" // ISanitize, IValidate, IValueValidator
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int MediaTypeCount = 11; // cmScreen .. cmSQLite

// Format GUIDs of the dynamic column families. The pid of a group, extension or user
// column is the index of its name in the columns mapper; of a file-age column the
// interval value; of a scan-root column a fixed id (2 free space, 3 capacity, 53 volume).
inline constexpr TFormatId FileTypeGroupColumnsFormatId =
    TFormatId::Make(0xF189D14F, 0x88A2, 0x4325, 0xAD33FBA873C2795Eull);
inline constexpr TFormatId ExtensionColumnsFormatId =
    TFormatId::Make(0x80DF0A3B, 0x763F, 0x49EA, 0xA5579345F47F8BE5ull);
inline constexpr TFormatId UserColumnsFormatId = TFormatId::Make(0x7BB09F64, 0xC4ED, 0x4C9E, 0xAADA060502B15DB0ull);
inline constexpr TFormatId FileAgeColumnsFormatId = TFormatId::Make(0x8605E506, 0x42F7, 0x43B4, 0x9756B847997BD48Cull);
// RootColumnsFormatId: model/Qiv.Enumerators.Interfaces.h.

// How a view is sorted: a tree header stores sdAscending/sdDescending; a set bound to a
// shell list view stores that view's own direction value (1, or 255 for -1).
enum TSortDirection : uint8_t { sdAscending, sdDescending };

// The sort state of one medium.
struct TColumnSortOptions
{
  // The null id (all-zero format GUID, pid 0) means none.
  TShellColumnId SortColumn;
  uint8_t SortDirection = sdAscending;
  bool NoSorting = false;

  // Sorted by pSortColumn in its default direction.
  static TColumnSortOptions Create(const TShellColumnId& pSortColumn);
  // No column, ascending, sorting on.
  static TColumnSortOptions Default();
  // Default with NoSorting set.
  static TColumnSortOptions NoSort();
  // sdDescending for the size-like and count columns, else sdAscending.
  static TSortDirection GetDefaultDirection(const TShellColumnId& pColumn);
  bool HasSortColumn() const;

  // The values "SortDirection", "SortColumnGUID", "SortColumnID", "SortNoSorting" in the
  // current section. ReadFrom changes the record only when all four were read; a GUID
  // text that is no GUID raises EConvertError.
  bool ReadFrom(IOptionsReaderWriter* pReader);
  void WriteTo(IOptionsReaderWriter* pWriter) const;

  friend bool operator==(const TColumnSortOptions&, const TColumnSortOptions&) = default;
};

// How one column looks on one medium.
class IColumnSettings : public virtual IInterface
{
public:
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool pValue) = 0;
  // Display position among the set's columns on this medium, from 0.
  virtual int32_t GetOrder() = 0;
  virtual void SetOrder(int32_t pValue) = 0;
  // Stays at the left edge of a tree view (only the screen's flag is applied).
  virtual bool GetFixed() = 0;
  virtual void SetFixed(bool pValue) = 0;
  // The 96-dpi width.
  virtual int32_t GetWidth() = 0;
  virtual void SetWidth(int32_t pValue) = 0;
  // The width on a display of pPPI pixels per inch (rounded half to even), and back.
  virtual int32_t GetScaledWidth(int32_t pPPI) = 0;
  virtual void SetScaledWidth(int32_t pWidth, int32_t pPPI) = 0;
};

// A column's settings per supported medium. GetItem/TryGetValue hand out the live
// settings objects.
class IColumnInfoCollection : public virtual IReadOnlyDictionary<TMediaType, Ref<IColumnSettings>>
{
public:
  // Replaces all entries by clones of pSource's settings.
  virtual void Assign(const Ref<IColumnInfoCollection>& pSource) = 0;
  virtual bool IsAnyVisible() = 0;
  // Adds default settings (hidden, width 100) for pMedia; a present medium raises EListError.
  virtual void AddMediaType(TMediaType pMedia) = 0;
};

// One column: its id, alignment, per-medium settings.
class IColumn : public virtual IInterface
{
public:
  virtual TAlignment GetAlignment() = 0;
  virtual void SetAlignment(TAlignment pValue) = 0;
  // The live collection (shared, not a copy).
  virtual Ref<IColumnInfoCollection> GetMedia() = 0;
  virtual void SetMedia(const Ref<IColumnInfoCollection>& pValue) = 0;
  virtual TShellColumnId GetMetaData() = 0;
  virtual void SetMetaData(const TShellColumnId& pValue) = 0;
  // The set drops this column in Sanitize once it is hidden on every medium.
  virtual bool GetSanitizeWhenHidden() = 0;
  virtual void SetSanitizeWhenHidden(bool pValue) = 0;
  virtual void AddMediaType(TMediaType pMedia) = 0;
  // Copies everything from pSource; the media collection object stays.
  virtual void Assign(const Ref<IColumn>& pSource) = 0;
  // The display caption; relative columns add " (<percent reference column>)".
  virtual QString GetCaption() = 0;
};

// The column set's face towards the controls that show it. Column index i is the set's
// i-th column in index order (header column i of a bound tree). The operations that
// write into and read back from a tree header or a shell list view come with the views.
class IUIListViewTypeColumnsMapper : public virtual IInterface
{
public:
  // The id at pIndex of the index order; the Name column's id for pIndex below 0.
  // pIndex must be below the column count.
  virtual TShellColumnId GetColumnIdByIndex(int pIndex) = 0;
  // The first position of pColumn among the columns visible on the screen medium in
  // display order (pVisibleOnly), or in the index order; -1 when absent.
  virtual int IndexOfColumn(const TShellColumnId& pColumn, bool pVisibleOnly) = 0;
  // Gives pMedia the screen's visibility, order and width (text, CSV and plain-text mail
  // widths become characters: x 0.155 rounded up); adds pMedia to a set that lacks it.
  virtual void CopyScreenSettingsTo(TMediaType pMedia) = 0;
};

// The column set of one view. Enumerates all columns in index order.
class IViewTypeColumns : public virtual IEnumerable<Ref<IColumn>>
{
public:
  virtual int GetVisibleCount(TMediaType pMedia) = 0;
  // The pMedia settings of the pIndex-th visible column in display order.
  virtual Ref<IColumnSettings> GetVisibleColumnSettings(TMediaType pMedia, int pIndex) = 0;
  // Makes both size-change columns visible on each medium of pMediaTypes (all when
  // empty) where neither is visible.
  virtual void ShowSizeChangeColumns(TMediaTypes pMediaTypes) = 0;
  // Builds the default columns; on a filled set only with pForce (which clears first).
  virtual void Initialize(bool pForce) = 0;
  // Empties the visible-order cache; call after changing visibility or order directly.
  virtual void InvalidateVisibleOrder() = 0;
  // Replaces the columns by clones of pSource's (media set and sort options stay).
  virtual void Assign(const Ref<IViewTypeColumns>& pSource) = 0;
  // Appends a column hidden on pHiddenInMedia, dropped by Sanitize once hidden everywhere.
  // An id already present raises EListError.
  virtual void AddColumn(const TShellColumnId& pColumn, TMediaTypes pHiddenInMedia) = 0;
  // Takes over pSource's columns (present ones assigned in place) and sort options.
  virtual void Merge(const Ref<IViewTypeColumns>& pSource) = 0;
  // The columns visible on pMedia in display order.
  virtual Ref<IEnumerator<Ref<IColumn>>> GetVisibleEnumerator(TMediaType pMedia) = 0;
  virtual TMediaTypes GetMediaTypes() = 0;
  virtual int GetCount() = 0;
  virtual bool TryGetValue(const TShellColumnId& pColumn, Ref<IColumn>& pValue) = 0;
  // A missing id raises EInvalidArgumentValue ("pViewType", the column's caption).
  virtual Ref<IColumn> GetColumn(const TShellColumnId& pViewType) = 0;
  // All ids in index order.
  virtual TMetaDataArray GetColumnIds() = 0;
  virtual TColumnSortOptions GetSortOptions(TMediaType pMedia) = 0;
  virtual void SetSortOptions(TMediaType pMedia, const TColumnSortOptions& pValue) = 0;
  // The same set as the mapper towards its controls.
  virtual Ref<IUIListViewTypeColumnsMapper> GetUIListMapper() = 0;
};
