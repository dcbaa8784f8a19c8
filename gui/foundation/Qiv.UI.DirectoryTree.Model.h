// TDirectoryTreeModel: the one item model of the directory tree, and the tree view contract
// of the directory tree presenter (IDirectoryTreeView, ITreeSelection, ITreeCanvas of
// presenters/directorytree/Qiv.DirectoryTree.View.Interfaces.h) in place of the headless
// view. A row holds its element and its view states and nothing else, in its folder's row
// list (no object per row; a folder's table from element to row is made only when one of
// its rows is first looked up); the element's values are read from the size tree when a
// row is drawn, never copied.
//
// - Children are lazy: a folder's rows enter the model when the view expands it
//   (canFetchMore/fetchMore asks the fetch handler, normally the presenter's expansion).
//   Nodes the presenter adds under a folder the view has not fetched wait there; nodes added
//   under a fetched folder enter the model together, as one insert range per folder, at
//   the next turn of the event loop (or before the next change that needs them).
// - The selection is the QItemSelectionModel's (SelectionModel(); a view uses it), the
//   expansion the attached view's (AttachView); without a view the node keeps the bit.
// - Roles: display (column 0: the text handler's text, the element's name without one;
//   other columns: the formatted value of their column), edit (the name), decoration (a
//   folder or file picture; see the scan's images below), font and foreground from the scan
//   tree's styling rules, RawValueRole (the plain value of the column's id; column 0:
//   vt_Size) and ScanImageRole.
// - The scan's images, from the named image collection (TQivResources): a root's top folder
//   shows its state image in place of its picture while the root scans or loads a
//   comparison (the scan's progress, or the paused picture); a folder being scanned or
//   waiting for its scan carries the pending overlay in its picture's corner. A view redraws
//   them when the presenter tells a node changed (NodeChanged: one change range per row).
//
// Reference counted (Make<TDirectoryTreeModel>()): the presenter holds it as its view, a
// view only points at it. Never give it a QObject parent. Threads: main thread only.
#pragma once

#include "presenters/directorytree/Qiv.DirectoryTree.View.Interfaces.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QItemSelectionModel;

class TDirectoryTreeModel : public QAbstractItemModel,
                            public TInterfacedObject,
                            public virtual IDirectoryTreeView,
                            public virtual ITreeSelection,
                            public virtual ITreeCanvas
{
  Q_OBJECT

public:
  // The plain value (qint64) of a column's id for the row; NoPlainValue when it has none.
  static constexpr int RawValueRole = Qt::UserRole + 1;
  // The element of a row as a raw IHierarchicalElement* (quintptr), for the widgets of the
  // tree; nothing outside the main thread may keep it.
  static constexpr int ElementRole = Qt::UserRole + 2;
  // Column 0: the collection index of the scan's image the row shows (StateImageIndex, else
  // OverlayImageIndex); none when it shows none.
  static constexpr int ScanImageRole = Qt::UserRole + 3;

  using TElementHandler = std::function<void(const Ref<IHierarchicalElement>&)>;
  using TTextHandler = std::function<QString(const Ref<IHierarchicalElement>&)>;
  using TElementLess = std::function<bool(const Ref<IHierarchicalElement>&, const Ref<IHierarchicalElement>&)>;

  TDirectoryTreeModel();
  ~TDirectoryTreeModel() override;

  // The view whose expansion and font the model follows; nil detaches. The view is not
  // owned; it is given this model and its selection model.
  void AttachView(QTreeView* pView);
  QTreeView* View() const { return fView; }
  QItemSelectionModel* SelectionModel() const { return fSelection; }
  // Called by fetchMore for the element whose rows the view wants; it adds the children
  // (AddNode) and marks the element expanded (SetState vsExpanded).
  void SetFetchHandler(TElementHandler pHandler) { fFetchHandler = std::move(pHandler); }
  // The text of column 0; nil: the element's name.
  void SetTextHandler(TTextHandler pHandler) { fTextHandler = std::move(pHandler); }
  // The column ids after the tree column (their headers are the column ids' captions).
  void SetDetailColumns(const QList<TShellColumnId>& pColumns);
  TShellColumnId ColumnId(int pColumn) const;

  QModelIndex IndexOf(const Ref<IHierarchicalElement>& pElement, int pColumn = 0);
  Ref<IHierarchicalElement> ElementOf(const QModelIndex& pIndex) const;
  // Orders pParent's rows (nil: the top-level rows) by pLess, a strict weak order; with
  // pRecursive the rows of every folder below as well. One layout change.
  void SortChildren(const Ref<IHierarchicalElement>& pParent, const TElementLess& pLess, bool pRecursive);
  // Moves the waiting rows of fetched folders into the model now.
  void FlushPending();
  // The state image of pElement's row: for a root's top folder while its root scans or loads
  // a comparison, TQivResources::cPausedIndex when the scan is paused, else the progress
  // frame (cFirstProgressIndex + progress in millionths x 15 / 1000000, within the 17
  // frames); -1 otherwise and for an element being removed.
  static int StateImageIndex(const Ref<IHierarchicalElement>& pElement);
  // The overlay of pElement's row: for a root's top folder the filter overlay
  // (TQivResources::GetFilterOverlayIndex) while its root left at least one item out
  // (RootExcludedObjectsColumn), else none; for other elements
  // TQivResources::cPendingOverlayIndex while being scanned (fsScanning) or waiting for a
  // scan below (IPending), cComparisonPlaceholderIndex for a placeholder of the comparison
  // data (fsIsDummyForComparison), cErrorOverlayIndex when its vt_Error text is not empty;
  // -1 otherwise and for an element being removed.
  static int OverlayImageIndex(const Ref<IHierarchicalElement>& pElement);
  // While fetchMore inserts the rows the view asked for: true when pParent is the folder
  // being fetched or lies below it (the view lays those rows out as it lays out the fetched
  // folder).
  bool InsertsFetchedRowsBelow(const QModelIndex& pParent) const;
  // Bytes the rows, their levels and the levels' lookups take (not the elements).
  qint64 MemoryUsage() const;
  // The model agrees with itself: every row is found where it is, every level hangs at its
  // folder's row, and the counts add up. For tests.
  bool IsConsistent() const;

  // ---- QAbstractItemModel
  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& pParent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& pParent) const override;
  void fetchMore(const QModelIndex& pParent) override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

  // ---- IDirectoryTreeView
  bool HasNode(const Ref<IHierarchicalElement>& pElement) override;
  void AddNode(const Ref<IHierarchicalElement>& pElement, uint8_t pStates) override;
  // The nodes of a folder's fill: the parent's rows are found once per run of siblings, no
  // row is looked up (and no element touched) unless a top-level row may stand for one of
  // them, and each folder's new rows are one insert range.
  void AddNodes(std::vector<TNewTreeNode>& pNodes) override;
  // As AddNodes for one run of siblings, straight from the fill's list: no node is made
  // in between. A folder's first rows below the top take the list itself when it holds no
  // nil element.
  void AddChildNodes(IHierarchicalElement* pParent, QList<Ref<IHierarchicalElement>>& pChildren,
                     const std::vector<uint8_t>& pStates) override;
  QList<Ref<IHierarchicalElement>> RemoveNode(const Ref<IHierarchicalElement>& pElement) override;
  void Clear() override;
  void NodeChanged(const Ref<IHierarchicalElement>& pElement) override;
  bool GetState(const Ref<IHierarchicalElement>& pElement, TViewState pState) override;
  void SetState(const Ref<IHierarchicalElement>& pElement, TViewState pState, bool pEnable) override;
  int ChildCount(const Ref<IHierarchicalElement>& pElement) override;
  QList<Ref<IHierarchicalElement>> Elements() override;
  Ref<ITreeSelection> Selection() override { return Ref<ITreeSelection>(this); }
  // No menu of its own: the window's presenter shows the context menu.
  bool ShowContextMenu(const QPoint&) override { return false; }
  Ref<ITreeCanvas> Canvas() override { return Ref<ITreeCanvas>(this); }

  // ---- ITreeSelection
  bool IsSelected(const Ref<IHierarchicalElement>& pElement) override;
  void SetSelected(const Ref<IHierarchicalElement>& pElement, bool pSelected) override;
  int SelectedCount() override;
  QList<Ref<IHierarchicalElement>> SelectedElements() override;

  // ---- ITreeCanvas: the attached view's font, else the application's.
  int TextWidth(const QString& pText) override;
  bool IsFontBold() override;
  // Moves whenever the font the texts are measured in changes (a width measured before
  // may differ now).
  uint64_t MetricsGeneration() const;

private:
  // A row's view states, beside its element.
  struct TRowState
  {
    uint8_t States = 0;    // bit n = TViewState n; vsSelected is the selection model's
    bool Fetched = false;  // the view asked for the rows
    bool HasLevel = false; // rows were added below it (fLevels)
    bool Orphan = false;   // a top-level row of an element that has a parent
  };
  // The rows of one level, column by column: their elements (counted references) in one
  // list, their states beside them, and their numbers in the order of adding, kept only
  // once they stop running on from the first row's. 12 bytes a row, 16 with the numbers; a
  // folder's listing becomes its rows whole, without a copy.
  class TRows
  {
  public:
    size_t size() const { return size_t(fElements.size()); }
    bool empty() const { return fElements.isEmpty(); }
    const Ref<IHierarchicalElement>& Element(size_t pRow) const { return fElements.at(qsizetype(pRow)); }
    TRowState& State(size_t pRow) { return fStates[pRow]; }
    const TRowState& State(size_t pRow) const { return fStates[pRow]; }
    uint32_t Sequence(size_t pRow) const
    {
      return fSequences.empty() ? fFirstSequence + uint32_t(pRow) : fSequences[pRow];
    }
    // Room for pRows rows in all: once for a run, geometrically over several.
    void Reserve(size_t pRows);
    void Push(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, uint32_t pSequence);
    // Into an empty list: the rows of pElements, numbered from pFirstSequence on, with the
    // states of pStates (one a row); pElements is left empty. False, with nothing taken,
    // when one of the elements is nil.
    bool Adopt(QList<Ref<IHierarchicalElement>>& pElements, const uint8_t* pStates, uint32_t pFirstSequence);
    // Takes the row out; the rows after it move up.
    std::pair<Ref<IHierarchicalElement>, TRowState> Take(size_t pRow);
    // The first pCount rows in a stable order by pLess of their elements.
    void OrderFirst(size_t pCount, const TElementLess& pLess);
    void Clear();
    size_t Bytes() const;

  private:
    void KeepSequences();

    QList<Ref<IHierarchicalElement>> fElements;
    std::vector<TRowState> fStates;
    uint32_t fFirstSequence = 0;
    std::vector<uint32_t> fSequences; // empty: the rows' numbers run on from fFirstSequence
  };
  // The rows of one level by their elements' object identity: an open-addressed table of
  // identities and rows side by side (12 bytes a slot, at most four of five slots used:
  // about 15 bytes a row where a QHash takes about 25). Finding a row touches no element.
  class TRowIndex
  {
  public:
    explicit TRowIndex(size_t pRows) { Resize(pRows); }
    void Insert(IInterface* pIdentity, int pRow);
    // -1 when pIdentity has no row.
    int Find(IInterface* pIdentity) const;
    // The row pRow of pIdentity left the level: the rows after it moved up by one.
    void RowRemoved(IInterface* pIdentity, int pRow);
    size_t Bytes() const { return fKeys.capacity() * sizeof(IInterface*) + fRows.capacity() * sizeof(int32_t); }

  private:
    void Resize(size_t pRows);
    // Where a probe for pIdentity starts, the slot after pSlot, and the slot that holds
    // pIdentity (the table's size when none does).
    size_t Slot(IInterface* pIdentity) const;
    size_t Next(size_t pSlot) const { return pSlot + 1 == fKeys.size() ? 0 : pSlot + 1; }
    size_t SlotOf(IInterface* pIdentity) const;

    std::vector<IInterface*> fKeys; // nil: a free slot
    std::vector<int32_t> fRows;
    size_t fCount = 0;
  };
  // The rows below one folder row, or the top-level rows: those in the model first (Shown of
  // them), then the rows waiting for the folder's fetch. An index's internal pointer is the
  // level its row is in; a level exists only for a folder that got rows.
  struct TLevel
  {
    TLevel* Parent = nullptr; // the level of the folder's own row; nil: the top level
    int Row = 0;              // the folder's row in Parent
    int Shown = 0;
    TRows Rows;
    // Element to row, made when a row of the level is looked up; a removed row is taken out
    // of it, a sort drops it.
    std::unique_ptr<TRowIndex> Lookup;
  };
  struct TPlace
  {
    TLevel* Level = nullptr;
    int Row = -1;
    explicit operator bool() const { return Level != nullptr; }
    TRowState& State() const { return Level->Rows.State(size_t(Row)); }
    const Ref<IHierarchicalElement>& Element() const { return Level->Rows.Element(size_t(Row)); }
  };

  TPlace Find(const Ref<IHierarchicalElement>& pElement) const;
  // The row of the element of object identity pIdentity in pLevel; -1 when it has none.
  int RowIn(TLevel& pLevel, IInterface* pIdentity) const;
  // The level of the rows below pPlace's row; nil when it has none.
  TLevel* LevelBelow(const TPlace& pPlace) const;
  TLevel* LevelBelow(const QModelIndex& pIndex) const;
  TLevel* MakeLevelBelow(const TPlace& pPlace);
  // The rows of pLevel from pFrom on moved: the levels below them learn their new rows (the
  // level's lookup is the caller's to mend or drop).
  void RowsMoved(TLevel& pLevel, int pFrom);
  // Adds the row of pElement, which has none, to pLevel; the view learns of it as AddNode
  // tells. True when it is the first row of a folder the view has not fetched: the
  // folder's button changed (told to the view with pNotify).
  bool AppendRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel, bool pNotify);
  // The states a row keeps of pStates: the view's own (selected, expanded) are left out.
  static constexpr uint8_t RowStates(uint8_t pStates)
  {
    return uint8_t(pStates & ~StateBit(vsSelected) & ~StateBit(vsExpanded));
  }
  // The row of pElement at the end of pLevel, found by the level's lookup if it has one; the
  // view is not told (RowsAppended).
  void PushRow(Ref<IHierarchicalElement>&& pElement, uint8_t pStates, TLevel& pLevel);
  // The rows of pCount siblings below pParent (nil: top-level rows) into its level pLevel,
  // the element of the i-th taken from pElementAt(i) and its states pStatesAt(i); nil
  // elements and elements with a row are left out. Returns the level when it is a folder that got its first row.
  template <class TElementAt, class TStatesAt>
  TLevel* AppendSiblings(IHierarchicalElement* pParent, TLevel& pLevel, size_t pCount, TElementAt pElementAt,
                         TStatesAt pStatesAt);
  // The level the rows below pParent go into (nil: the top level); made when it has none.
  TLevel& LevelFor(IHierarchicalElement* pParent);
  // The rows of pLevel from pBefore on were pushed: what AppendRow tells and answers, once
  // for all of them.
  bool RowsAppended(TLevel& pLevel, size_t pBefore, bool pNotify);
  TLevel* LevelOf(const QModelIndex& pIndex) const { return static_cast<TLevel*>(pIndex.internalPointer()); }
  const TRowState& StateOf(const QModelIndex& pIndex) const
  {
    return LevelOf(pIndex)->Rows.State(size_t(pIndex.row()));
  }
  const Ref<IHierarchicalElement>& ElementAt(const QModelIndex& pIndex) const
  {
    return LevelOf(pIndex)->Rows.Element(size_t(pIndex.row()));
  }
  QModelIndex IndexAt(const TPlace& pPlace, int pColumn = 0) const;
  // The index of the folder row pLevel is below; invalid for the top level.
  QModelIndex IndexAbove(const TLevel& pLevel) const;
  // The folder row above pLevel is fetched (the top level always is).
  bool IsFetched(const TLevel& pLevel) const
  {
    return !pLevel.Parent || pLevel.Parent->Rows.State(size_t(pLevel.Row)).Fetched;
  }
  void Flush(TLevel& pLevel);
  // The rows below pPlace's row into the model, and with them the row itself when it waits.
  void FlushBelow(const TPlace& pPlace);
  void ScheduleFlush();
  void ForgetLevel(TLevel* pLevel, QList<Ref<IHierarchicalElement>>& pRemoved);
  void SortLevel(TLevel& pLevel, const TElementLess& pLess, bool pRecursive);
  bool ExpandedInView(const TPlace& pPlace) const;
  QFont CanvasFont() const;
  // The metrics of the canvas font, made again only when the font changed.
  const QFontMetrics& CanvasMetrics() const;
  // The decoration of column 0 (see the header).
  QIcon Decoration(const Ref<IHierarchicalElement>& pElement) const;
  static constexpr uint8_t StateBit(TViewState pState) { return uint8_t(1u << unsigned(pState)); }

  TLevel fTop;
  QHash<IInterface*, TLevel*> fLevels; // by the folder row's element's identity; owns the levels
  qsizetype fRowCount = 0;
  qsizetype fOrphans = 0;              // top-level rows of elements that have a parent
  std::vector<TLevel*> fPendingLevels; // levels of fetched folders with waiting rows
  bool fFlushQueued = false;
  // Above 0 while a change of the rows is announced: the views and testers connected to
  // the model are being told of it, so a fetch one of them asks for then waits for the
  // event loop (a change begun inside the announcement of another reaches the later
  // listeners in the wrong order).
  int fAnnouncing = 0;
  uint32_t fNextSequence = 0;
  const IHierarchicalElement* fFetching = nullptr; // the folder fetchMore is filling
  QModelIndex fFetchingIndex;                      // its index, while fetchMore runs
  // The last answer of LevelBelow for an index: the view asks for the rows of one folder
  // many times in a row.
  // The last place Find found, of that element under that parent; forgotten by every change
  // of rows or levels (ForgetFound). The presenter asks for one element several times in a
  // row, and each full look-up reads the element, its parent and two tables.
  mutable const IHierarchicalElement* fFoundElement = nullptr;
  mutable const IHierarchicalElement* fFoundParent = nullptr;
  mutable TPlace fFound;
  void ForgetFound() const { fFound = TPlace{}; }
  mutable const TLevel* fLevelCacheOf = nullptr;
  mutable int fLevelCacheRow = -1;
  mutable TLevel* fLevelCache = nullptr;
  QList<TShellColumnId> fDetailColumns;
  QItemSelectionModel* fSelection = nullptr; // owned (child QObject)
  QPointer<QTreeView> fView;
  TElementHandler fFetchHandler;
  TTextHandler fTextHandler;
  QIcon fFolderIcon;
  QIcon fFileIcon;
  // The pictures with the pending overlay, by icon size and picture (folder, file).
  mutable QHash<int, QIcon> fOverlaidIcons;
  // The font CanvasMetrics measured in last, its metrics (nil before the first) and the
  // count of the fonts measured in so far.
  mutable QFont fMetricsFont;
  mutable std::unique_ptr<QFontMetrics> fMetrics;
  mutable uint64_t fMetricsGeneration = 0;
};
