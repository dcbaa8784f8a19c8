// The column model's classes:
// - TColumnSettings: one column on one medium (visible, 96-dpi width, order, fixed).
// - TColumnInfoCollection: a column's settings per supported medium.
// - TColumn: one column (id, alignment, per-medium settings, SanitizeWhenHidden), with the
//   element names under which the scan file stores the values of own columns.
// - TViewTypeColumns: the column set of a view: columns in index order, per-medium
//   visibility/width/order, per-medium sort options, a cached visible order, and the
//   merge of stored settings into the defaults it already holds.
// - TViewTypeListColumns: the screen-only set of a result list, built from column ids and
//   the ids visible by default.
//
// All of them store themselves through a settings store (IQIVSerializable); the stored
// layout is the column-settings format of every settings file. Main thread only; no locks.
// GetMedia/GetItem/TryGetValue hand out live objects; Clone and Assign copy deeply.
#pragma once

#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QHash>
#include <QMap>

class TColumnSettings : public TInterfacedObject,
                        public virtual IColumnSettings,
                        public virtual ICloneable<IColumnSettings>,
                        public virtual IQIVSerializable
{
public:
  // Hidden, width 100, order 0, not fixed.
  TColumnSettings();
  // From a description: visible as its default, its width (doubled on printer and PDF).
  TColumnSettings(const TColumnInfo& pColumnInfo, TMediaType pMedia);
  // Copies the four values.
  explicit TColumnSettings(const Ref<IColumnSettings>& pSource);

  bool GetVisible() override { return fVisible; }
  void SetVisible(bool pValue) override { fVisible = pValue; }
  int32_t GetOrder() override { return fOrder; }
  void SetOrder(int32_t pValue) override { fOrder = pValue; }
  bool GetFixed() override { return fFixed; }
  void SetFixed(bool pValue) override { fFixed = pValue; }
  int32_t GetWidth() override { return fWidth; }
  void SetWidth(int32_t pValue) override { fWidth = pValue; }
  int32_t GetScaledWidth(int32_t pPPI) override;
  void SetScaledWidth(int32_t pWidth, int32_t pPPI) override;

  Ref<IColumnSettings> Clone() override;

  // "Visible", "Width", "Order", "Fixed" in the section. Values missing from the section
  // read as false/0. True when at least one was read.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

private:
  bool fVisible = false;
  int32_t fWidth = 100;
  int32_t fOrder = 0;
  bool fFixed = false;
};

class TColumnInfoCollection : public TInterfacedObject,
                              public virtual IColumnInfoCollection,
                              public virtual IQIVSerializable
{
public:
  TColumnInfoCollection() = default;
  // Settings from pColumnInfo for each medium of pMediaTypes (all when empty).
  TColumnInfoCollection(const TColumnInfo& pColumnInfo, TMediaTypes pMediaTypes);
  // A deep copy.
  explicit TColumnInfoCollection(const Ref<IColumnInfoCollection>& pSource);

  // Snapshot of the pairs in ascending medium order.
  Ref<IEnumerator<TPair<TMediaType, Ref<IColumnSettings>>>> GetEnumerator() override;
  bool TryGetValue(const TMediaType& pMedia, Ref<IColumnSettings>& pValue) override;
  bool ContainsKey(const TMediaType& pMedia) override;
  Ref<IEnumerator<TMediaType>> GetKeys() override;
  int GetCount() override;
  // An unsupported medium raises EInvalidArgumentValue ("pMedia", the medium's caption).
  Ref<IColumnSettings> GetItem(const TMediaType& pMedia) override;

  void Assign(const Ref<IColumnInfoCollection>& pSource) override;
  bool IsAnyVisible() override;
  void AddMediaType(TMediaType pMedia) override;

  // Section "Media" style: class tag "TColumnInfoCollection", one "Item" per supported
  // medium in ascending order (the medium itself is not written). Reading matches items
  // to the supported media by position.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

protected:
  // A present medium raises EListError.
  void AddSettings(TMediaType pMedia, const TColumnInfo& pColumnInfo);

private:
  void AddEntry(TMediaType pMedia, const Ref<IColumnSettings>& pSettings);

  QMap<TMediaType, Ref<IColumnSettings>> fDictionary;
};

class TColumn : public TInterfacedObject,
                public virtual ICloneable<IColumn>,
                public virtual IQIVSerializable,
                public virtual IColumn
{
public:
  // The column pMetaData, described by the column catalogue; the Name column is fixed on
  // screen.
  TColumn(const TShellColumnId& pMetaData, TMediaTypes pMediaTypes);
  // A placeholder to read stored settings into: the Name column's id, default settings,
  // not fixed.
  explicit TColumn(TMediaTypes pMediaTypes);
  // A deep copy.
  explicit TColumn(const Ref<IColumn>& pSource);

  TAlignment GetAlignment() override { return fAlignment; }
  void SetAlignment(TAlignment pValue) override { fAlignment = pValue; }
  Ref<IColumnInfoCollection> GetMedia() override { return fMedia; }
  void SetMedia(const Ref<IColumnInfoCollection>& pValue) override { fMedia = pValue; }
  TShellColumnId GetMetaData() override { return fMetaData; }
  void SetMetaData(const TShellColumnId& pValue) override { fMetaData = pValue; }
  bool GetSanitizeWhenHidden() override { return fSanitizeWhenHidden; }
  void SetSanitizeWhenHidden(bool pValue) override { fSanitizeWhenHidden = pValue; }
  void AddMediaType(TMediaType pMedia) override;
  void Assign(const Ref<IColumn>& pSource) override;
  QString GetCaption() override;

  Ref<IColumn> Clone() override;

  // "Alignment", "Media", "MetaData" (section "Column" with "fmtid" and "pid"),
  // "SanitizeWhenHidden".
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

  static void WriteMetaData(const TShellColumnId& pMetaData, IOptionsReaderWriter* pWriter, const QString& pSection);
  // False when the section, its "Column" or one of the two values is missing.
  static bool ReadMetaData(TShellColumnId& pMetaData, IOptionsReaderWriter* pReader, const QString& pSection);

  // The scan file's element name of an own column; others raise EInvalidArgumentValue.
  static QString MetaDataToXMLTagName(const TShellColumnId& pMetaData);
  // The own column of an element name (any case); false (and vt_Name) for others.
  static bool GetViewTypeByXMLTagName(const QString& pTagName, TShellColumnId& pViewType);

  // TBaseColumInfoProvider::ShouldIncludeRelativeViewType: the percent and size-change
  // columns and the statistic families' columns, whose captions name the reference column
  // of percentages.
  static bool ShouldIncludeRelativeViewType(const TShellColumnId& pColumn);

private:
  TAlignment fAlignment = taLeftJustify;
  Ref<IColumnInfoCollection> fMedia;
  TShellColumnId fMetaData;
  bool fSanitizeWhenHidden = false;
};

class TViewTypeColumns : public TInterfacedObject,
                         public virtual ISanitize,
                         public virtual IQIVSerializable,
                         public virtual IUIListViewTypeColumnsMapper,
                         public virtual IViewTypeColumns
{
public:
  // An empty set for all media (descendants build their defaults in Initialize).
  TViewTypeColumns();
  explicit TViewTypeColumns(TMediaTypes pMediaTypes);
  // A copy of pSource's columns, with pSource's media and default sort options.
  explicit TViewTypeColumns(const Ref<IViewTypeColumns>& pSource);

  // ---- IViewTypeColumns
  // Snapshot of the columns in index order.
  Ref<IEnumerator<Ref<IColumn>>> GetEnumerator() override;
  int GetVisibleCount(TMediaType pMedia) override;
  Ref<IColumnSettings> GetVisibleColumnSettings(TMediaType pMedia, int pIndex) override;
  void ShowSizeChangeColumns(TMediaTypes pMediaTypes) override;
  void Initialize(bool pForce) override;
  void InvalidateVisibleOrder() override;
  // pSource must be a TViewTypeColumns for its hidden-at-startup list; otherwise the
  // columns are copied and EInvalidCast is raised.
  void Assign(const Ref<IViewTypeColumns>& pSource) override;
  void AddColumn(const TShellColumnId& pColumn, TMediaTypes pHiddenInMedia) override;
  void Merge(const Ref<IViewTypeColumns>& pSource) override;
  Ref<IEnumerator<Ref<IColumn>>> GetVisibleEnumerator(TMediaType pMedia) override;
  TMediaTypes GetMediaTypes() override { return fMediaTypes; }
  int GetCount() override;
  bool TryGetValue(const TShellColumnId& pColumn, Ref<IColumn>& pValue) override;
  Ref<IColumn> GetColumn(const TShellColumnId& pViewType) override;
  TMetaDataArray GetColumnIds() override { return fColumnIndexAll; }
  TColumnSortOptions GetSortOptions(TMediaType pMedia) override;
  void SetSortOptions(TMediaType pMedia, const TColumnSortOptions& pValue) override;
  Ref<IUIListViewTypeColumnsMapper> GetUIListMapper() override;

  // ---- IUIListViewTypeColumnsMapper (the operations that need no control)
  TShellColumnId GetColumnIdByIndex(int pIndex) override;
  int IndexOfColumn(const TShellColumnId& pColumn, bool pVisibleOnly) override;
  void CopyScreenSettingsTo(TMediaType pMedia) override;

  // ---- ISanitize: drops columns hidden everywhere that may be dropped, and columns
  // their family's validator rejects; then repairs the orders.
  void Sanitize() override;

  // ---- IQIVSerializable
  // Erases the section, then the class tag, one "Item" per column, "SortOptions".
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // Merges stored settings into the columns the set holds (see the .cpp); ignored for a
  // file written by a program two or more major versions older.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

  // ---- Further operations
  // Empties the set (columns and cached order).
  void Clear();
  // Every medium's sort options become the default.
  virtual void ResetSortOptions();
  // The description of a column (default: the column catalogue).
  virtual TColumnInfo GetColumnInfo(const Ref<IColumn>& pColumn);
  // The width of pColumn on pMedia at pPPI pixels per inch, and its setter.
  int32_t GetColumnWidth(const TShellColumnId& pColumn, TMediaType pMedia, int32_t pPPI);
  void SetColumnWidth(const TShellColumnId& pColumn, TMediaType pMedia, int32_t pWidth, int32_t pPPI);
  // Ids whose screen visibility is switched off after every read.
  TMetaDataArray GetHiddenAtStartup() const { return fHiddenAtStartup; }
  void SetHiddenAtStartup(const TMetaDataArray& pValue) { fHiddenAtStartup = pValue; }
  // Gives each medium's orders the values 0..n-1 when they collide or run past the end.
  void NormalizeOrders();

protected:
  // Appends pColumn: visible except on pHiddenInMedia, order pIndex (then incremented),
  // default widths per medium. An id already present raises EListError.
  void AddColumn(const TShellColumnId& pColumn, int& pIndex, TMediaTypes pHiddenInMedia, TMediaTypes pMediaTypes,
                 bool pSanitizeWhenHidden);
  void AddColumnObject(const Ref<IColumn>& pColumn);
  void RemoveColumns(const TMetaDataArray& pIds);
  void UpdateVisibleOrder(TMediaType pMedia);
  TShellColumnId GetVisibleColumnId(TMediaType pMedia, int pIndex);
  // The catalogue width; touch x1.6, text and CSV /8.
  void ApplyDefaultWidth(const Ref<IColumn>& pColumn, TMediaType pMedia);
  // The k-th of pIds (k from 1) gets order pLastIndex + k on every medium of the set.
  void PlaceMissingColumns(const TMetaDataArray& pIds, int pLastIndex);
  void WriteSortOptions(IOptionsReaderWriter* pWriter);
  void ReadSortOptions(IOptionsReaderWriter* pReader);
  // The medium of on-screen lists (the settings' DefaultScreenMediaType).
  static TMediaType GetScreenMediaType();
  // The media the set keeps settings for (all eleven when fMediaTypes is empty).
  QList<TMediaType> SetMedia() const;

  TMetaDataArray fHiddenAtStartup;
  TMediaTypes fMediaTypes;

private:
  bool ReadColumns(IOptionsReaderWriter* pReader);

  QHash<TShellColumnId, Ref<IColumn>> fColumns;
  TMetaDataArray fColumnIndexAll;
  TMediaType fCurrentColumnOrderMediaType = cmScreen;
  TMetaDataArray fColumnOrderVisible;
  std::array<TColumnSortOptions, MediaTypeCount> fSortOptions;
};

class TViewTypeListColumns : public TViewTypeColumns
{
public:
  // More than 3 ids: the default visible list; otherwise all of pColumns are visible.
  explicit TViewTypeListColumns(const TMetaDataArray& pColumns);
  TViewTypeListColumns(const TMetaDataArray& pColumns, const TMetaDataArray& pVisibleColumns);

  // Name, path, size, allocated, last change, last access, type, owner, attributes,
  // creation date, match reason.
  static TMetaDataArray GetDefaultVisibleColumns();
  // That list without Allocated (except for the biggest-files and top-files lists) and
  // without MatchReason (except for the temporary-files list).
  static TMetaDataArray GetDefaultVisibleColumns(const TPresenterID& pPresenterID);

  void Initialize(bool pForce) override;

private:
  TMetaDataArray fInitialColumns; // the columns Initialize builds, in order
  TMetaDataArray fVisibleColumns;
};
