// The treemap presenters: they connect one treemap control to the size tree. They see the
// control through its contract (ITreemapControl), made by their views (ITreemapViews, the
// window side, which also hands them its mouse and drop events), and link no widget library.
// The control never reads the tree; the presenter answers its data callbacks from the shown
// element down, and adds below the folders without sub-folders the cells that are no nodes
// of the tree: extensions, owners (users) and single files, each an ITreeMapElement.
//
// Element ids: the id of a cell is the identity of the interface the presenter hands out for
// it; every layout keeps the elements it handed out (id to element), so an id is only ever
// turned back into an element that the layout still holds. -2 is no element; the root is
// asked for with the parent id 0 and the index -1.
//
// When the map is drawn again: an element notification is taken only for the shown element
// and the elements below it, merged for 200 ms, and then marks the control's picture stale (the base
// class decides when an update is due); showing another element also cancels the layouts of
// the old one.
//
// Threads: the data callbacks run on the pool threads of the control's work items. Each
// layout works on its own snapshot (TTreemapLayoutData: the shown element, the options, the
// settings and the dictionary of additional elements it builds), set up on the main thread
// before the item is queued; when the item's picture is taken over, its dictionary becomes
// the presenter's. Everything else runs on the main thread.
#pragma once

#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/charts/Qiv.Presenter.Charts.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"
#include "treemap/Qiv.Treemap.Control.Interfaces.h"

#include <QHash>
#include <QPair>
#include <memory>

// ---- additional elements ------------------------------------------------------------------------

// A cell that is no node of the size tree; it stands under the node HierarchicalElement.
class ITreeMapElement : public virtual IInterface
{
public:
  virtual Ref<IHierarchicalElement> HierarchicalElement() = 0;
  virtual int64_t GetValue() = 0;
  virtual QString GetCaption() = 0;
  virtual TColor GetColor() = 0;
  virtual int GetChildCount() = 0;
  // Wildcard patterns of the files the cell stands for, ";"-separated.
  virtual QString GetFilterString() = 0;
  virtual void SetValue(int64_t pValue) = 0;
  virtual void SetCaption(const QString& pValue) = 0;
  virtual void SetColor(TColor pValue) = 0;
  virtual void SetChildCount(int pValue) = 0;
  virtual void SetFilterString(const QString& pValue) = 0;
};
// The kinds of cells, told apart by these markers.
class ITreeMapElementExtension : public virtual ITreeMapElement
{
};
class ITreeMapElementExtensionGroup : public virtual ITreeMapElement
{
};
class ITreeMapElementFreeSpace : public virtual ITreeMapElement
{
};
class ITreeMapElementUser : public virtual ITreeMapElement
{
};

class TTreeMapElement : public TInterfacedObject, public virtual ITreeMapElement
{
public:
  explicit TTreeMapElement(Ref<IHierarchicalElement> pHierarchicalElement)
      : fHierarchicalElement(std::move(pHierarchicalElement))
  {
  }

  Ref<IHierarchicalElement> HierarchicalElement() override { return fHierarchicalElement; }
  int64_t GetValue() override { return fValue; }
  QString GetCaption() override { return fCaption; }
  TColor GetColor() override { return fColor; }
  int GetChildCount() override { return fChildCount; }
  QString GetFilterString() override { return fFilterString; }
  void SetValue(int64_t pValue) override { fValue = pValue; }
  void SetCaption(const QString& pValue) override { fCaption = pValue; }
  void SetColor(TColor pValue) override { fColor = pValue; }
  void SetChildCount(int pValue) override { fChildCount = pValue; }
  void SetFilterString(const QString& pValue) override { fFilterString = pValue; }

private:
  Ref<IHierarchicalElement> fHierarchicalElement;
  int fChildCount = 0;
  int64_t fValue = 0;
  QString fCaption;
  TColor fColor = 0;
  QString fFilterString;
};

// The cell of one extension; its caption starts as "*".
class TTreemapElementExtension : public TTreeMapElement, public virtual ITreeMapElementExtension
{
public:
  explicit TTreemapElementExtension(Ref<IHierarchicalElement> pHierarchicalElement)
      : TTreeMapElement(std::move(pHierarchicalElement))
  {
    SetCaption(QStringLiteral("*"));
  }
};
class TTreemapElementExtensionGroup : public TTreeMapElement, public virtual ITreeMapElementExtensionGroup
{
public:
  using TTreeMapElement::TTreeMapElement;
};
class TTreemapElementFreeSpace : public TTreeMapElement, public virtual ITreeMapElementFreeSpace
{
public:
  using TTreeMapElement::TTreeMapElement;
};
class TTreemapElementUser : public TTreeMapElement, public virtual ITreeMapElementUser
{
public:
  using TTreeMapElement::TTreeMapElement;
};

// The highlight of the cells that contain one element (the element the directory tree has
// selected). Main thread.
class IHighlight : public virtual IInterface
{
public:
  virtual void SetHighlighted(const Ref<IHierarchicalElement>& pElement) = 0;
};

// ---- one layout's data ----------------------------------------------------------------------

// Key of the additional-elements dictionary: (parent id, child index).
using TTreemapChildKey = QPair<int64_t, int64_t>;

// What one layout reads and builds; used by one thread at a time (the item's, or the main
// thread for the presenter's own).
class TTreemapLayoutData : public TInterfacedObject
{
public:
  // The cells built below nodes: additional elements, and file nodes placed under them.
  QHash<TTreemapChildKey, Ref<IInterface>> AdditionalElements;
  TTreeMapAdditionalOptions Options;
  Ref<IHierarchicalElement> Shown;
  // The settings in force when the layout began.
  std::shared_ptr<const TModelSettings> Settings;
  // Only the elements the directory tree shows expanded get sub-folders (an export's rule).
  bool ExpandedOnly = false;
  std::function<bool(const Ref<IHierarchicalElement>&)> IsExpanded;

  // The id of pElement, which is remembered as handed out; -2 for nil.
  TTreemapElementID Hand(const Ref<IInterface>& pElement);
  // The element of an id handed out before; nil for -2 and unknown ids.
  Ref<IInterface> ElementFromID(TTreemapElementID pID) const;
  // The children of pFolder as listed once for this layout (pList makes the list).
  const QList<Ref<IHierarchicalElement>>&
  ChildrenOf(const Ref<IHierarchicalElement>& pFolder,
             const std::function<QList<Ref<IHierarchicalElement>>(const Ref<IHierarchicalElement>&)>& pList);

private:
  QHash<TTreemapElementID, Ref<IInterface>> fHanded;
  QHash<Ref<IHierarchicalElement>, QList<Ref<IHierarchicalElement>>> fChildren;
};

// ---- the presenter base -----------------------------------------------------------------------

class TTreeMapChartBasePresenter : public TChartBasePresenter,
                                   public virtual ITreemapSchemeable,
                                   public virtual IHighlight,
                                   public virtual ISearchExpressionExtractable,
                                   public virtual IToClipboardCopyable,
                                   public virtual IZoomable,
                                   public ITreemapViewEvents
{
public:
  using TChartEvent = std::function<void(ITreemapControl* pChart)>;

  // The main window's constructor: pViews make the control at first use; pOnInitChart is
  // called with it once made, pOnAdditionalElementDblClick after a double click on an
  // additional element. A nil pViews raises EArgumentException.
  TTreeMapChartBasePresenter(const Ref<ITreemapViews>& pViews, TChartEvent pOnInitChart,
                             TChartEvent pOnAdditionalElementDblClick,
                             const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                             const TPresenterID& pPresenterID);
  // Over the control pViews hold already (made by the caller); without one (or without
  // views) EArgumentException.
  TTreeMapChartBasePresenter(const Ref<ITreemapViews>& pViews,
                             const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                             const TPresenterID& pPresenterID);
  ~TTreeMapChartBasePresenter() override;

  // Detaches the presenter from the control, which stays with its parent, and from its views.
  void Dispose() override;
  using TChartBasePresenter::Update;
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;

  // The control, made on first use (main thread).
  ITreemapControl* GetChart();
  bool HasChart() const { return fViews->GetChart() != nullptr; }
  const Ref<ITreemapViews>& GetViews() const { return fViews; }

  // ---- drag and drop through the presenter manager's drag manager
  // The drag data (file URIs) of the element of pElementID; nil for none, in a restricted or
  // read-only run and for an element without a path.
  std::unique_ptr<QMimeData> CreateDataObject(TTreemapElementID pElementID);
  // What a drop over the element of pElementID goes to: the element, an additional
  // element's folder, else the shown element; a file's folder for a file.
  Ref<IInterface> DropTargetOf(TTreemapElementID pElementID);

  // ---- IZoomable: the control's zoom, set within GetMinZoom..GetMaxZoom.
  int GetZoom() override;
  void SetZoom(int pValue) override;
  int32_t GetMaxZoom() override { return 400; }
  int32_t GetMinZoom() override { return 100; }
  void ResetColors() override;
  // Writes the picture of the export's root folder, at the export size, through the
  // control's SaveToFile, then shows the manager's element again with the options (and for
  // a printer or PDF export the font) it had. A JPEG file gets the view's title. Any thread:
  // the steps around the save run on the main thread. False when the export size is below
  // one pixel (the save is still attempted); errors of the save pass on.
  bool ExportToFile(const TExportOptions& pOptions) override;
  // Asked at an export: true makes the picture show only the elements the directory tree
  // shows expanded.
  virtual bool ExportExpandedOnly(const TExportOptions& pOptions)
  {
    Q_UNUSED(pOptions);
    return false;
  }

  TTreeMapAdditionalOptions GetAdditionalOptions() const { return fAdditionalOptions; }
  // Replaces the options and redraws when they differ.
  virtual void SetAdditionalOptions(TTreeMapAdditionalOptions pOptions);

  // ---- ITreemapSchemeable: the control's
  void SetColorScheme(TTreemapColorScheme pScheme) override;
  bool IsSchemeActive(TTreemapColorScheme pScheme) override;
  // ---- IHighlight
  void SetHighlighted(const Ref<IHierarchicalElement>& pElement) override;
  Ref<IHierarchicalElement> GetHighlighted() const { return fHighlightedElement; }
  // Whether the cell of pCell (its InterfaceReference) is drawn highlighted: it is the
  // highlighted element or one of its ancestors. Any thread.
  bool CheckHighlight(const Ref<IInterface>& pCell, const Ref<IHierarchicalElement>& pHighlighted) const;
  // ---- ISearchExpressionExtractable: the files of the additional element last
  // right-clicked, by its filter string.
  Ref<IExpression> ExtractSearchExpression() override;
  bool CanExtractSearchExpression() override;
  // ---- IToClipboardCopyable: the picture shown, whatever mode is asked; false without one.
  bool CopyToClipboard(TCopyToClipBoardMode pMode) override;

  // ---- the user's work on the map (ITreemapViewEvents; main thread; points in the
  // control's coordinates)
  // A node under pPoint becomes the manager's current element; an additional element's node
  // too, and then the additional-element handler runs.
  void ChartDblClick(QPoint pPoint) override;
  // Notes the additional element under pPoint (GetFocusElement) and the path of its node
  // (GetTreeMapShowFilesPath); true when there was a cell.
  bool ChartContextPopup(QPoint pPoint) override;
  // Drags over the map and drops on it, through the presenter manager's drag manager: over
  // a cell to DropTargetOf it, a drop to the target of the last drag over. Without a drag
  // manager nothing is accepted.
  bool ChartDragOver(const QMimeData& pData, TTreemapElementID pTarget, int pKeyState, QPoint pGlobal,
                     int& pEffect) override;
  int ChartDrop(const QMimeData& pData, int pKeyState, QPoint pGlobal) override;
  void ChartDragLeave() override;
  Ref<ITreeMapElement> GetFocusElement() const { return fFocusElement; }
  QString GetTreeMapShowFilesPath() const { return fTreeMapShowFilesPath; }

  // ---- the control's data callbacks; pLayout nil takes the presenter's own data (main
  // thread).
  void TreeMapGetChildCount(TTreemapElementID pParentID, TTreemapLayoutData* pLayout, int& pChildCount);
  void TreeMapGetChildData(TTreemapElementID pParentID, int pIndex, TTreemapElementID pPreviousElementID,
                           TTreemapLayoutData* pLayout, TTreemapItem& pData);
  // The presenter's own layout data: the dictionary of the last picture taken over.
  TTreemapLayoutData& OwnLayoutData();
  // The hint of the cell pElementID (the shown element for an unknown id), plain text: for a
  // node a few of its columns (its long hint with ChartShowLongTooltips), for an extension,
  // owner or file type group cell that key's values in its folder's distribution, one line
  // per column the Columns setting holds. Empty for the drive and free-space cells and where
  // the folder has no distribution; pHintText stays untouched while nothing available is
  // shown. Main thread.
  void TreeMapGetHint(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex, QString& pHintText);

  // The number of sub-folder children of a folder, and the one at pIndex (nil past the end).
  virtual int GetFolderChildCount(const Ref<IHierarchicalElement>& pElement, TTreemapLayoutData& pLayout) = 0;
  virtual Ref<IHierarchicalElement> GetFolderChild(const Ref<IHierarchicalElement>& pParent,
                                                   TTreemapElementID pPreviousElementID, int pIndex,
                                                   TTreemapLayoutData& pLayout) = 0;
  // Whether the directory tree (the first visible presenter that keeps view states) shows
  // pElement expanded; true when there is none. Main thread.
  virtual bool IsElementExpanded(const Ref<IHierarchicalElement>& pElement);

  // The element shown with the free space of its drive: the option is on, the element is its
  // drive's root folder, the root knows the drive's capacity and the view is not the file
  // count.
  static bool FreeSpaceApplies(const Ref<IHierarchicalElement>& pElement, TTreeMapAdditionalOptions pOptions,
                               const TModelSettings& pSettings);

protected:
  int32_t GetUpdateDelay(TElementOperation pOperation) override;
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;
  void _UpdateChartInternal() override;
  void RefreshChartOptions() override;
  // Has the views make the control and sets it up.
  virtual void CreateChart();
  // Wires the control's callbacks to the presenter.
  virtual void AssignChartEvents();
  // For descendants whose RefreshChartOptions fixes the options and the minimum cell size
  // of the work items instead of taking them from the settings.
  void ReplaceAdditionalOptions(TTreeMapAdditionalOptions pOptions) { fAdditionalOptions = pOptions; }
  void SetMinimumSize(int64_t pValue) { fMinimumSize = pValue; }

private:
  void SetUpChart(ITreemapControl& pChart);
  void NewWorkItem(TTreemapWorkItem& pWorkItem);
  void WorkItemDone(ITreeMapWorkItem& pWorkItem);
  static TTreemapLayoutData* LayoutOf(ITreeMapWorkItem& pWorkItem);
  static bool IsUnavailable(const Ref<IHierarchicalElement>& pElement);
  void FillNodeItem(const Ref<IHierarchicalElement>& pNode, TTreemapLayoutData& pLayout, TTreemapItem& pData);
  void FillAdditionalItem(const Ref<ITreeMapElement>& pElement, TTreemapLayoutData& pLayout, TTreemapItem& pData);
  int BuildAdditionalElements(const Ref<IHierarchicalElement>& pNode, TTreemapLayoutData& pLayout, int pChildCount);
  void FillLegend(const Ref<ICustomAssocSizeArray>& pSizeArray);
  // The icons a layout of pShown may ask for, made where missing (main thread): the
  // folder's, the plain file's and those of the extensions below pShown.
  void PrepareImages(const Ref<IHierarchicalElement>& pShown);
  // Adds the icons of pKeys (extensions with their dot) that are missing; whether any was.
  bool AddExtensionImages(const QStringList& pKeys);
  // The icon in pImages of the cell pItem of pLayout; -1 for the owner and free-space cells.
  // Any thread.
  static int ImageIndexOf(const TTreemapItem& pItem, TTreemapLayoutData& pLayout, const TTreemapImageList* pImages);
  // The cell of a drive root's drive: the root folder beside the drive's free space,
  // registered as the answer of the root request.
  Ref<ITreeMapElement> BuildDriveElement(const Ref<IHierarchicalElement>& pNode, TTreemapLayoutData& pLayout);

  Ref<ITreemapViews> fViews;
  TChartEvent fOnInitChart;
  QString fTreeMapShowFilesPath;
  TChartEvent fOnAdditionalElementDoubleClick;
  Ref<TTreemapLayoutData> fLayout;
  QList<QPair<TColor, QString>> fLegendContent;
  Ref<IHierarchicalElement> fHighlightedElement;
  TTreeMapAdditionalOptions fAdditionalOptions{tmoShowExtensions};
  Ref<ITreeMapElement> fFocusElement;
  // The icons of the cells, shared with the control and its work items.
  Ref<TTreemapImageList> fImages;
  // A sum of the extensions for their icons is under way on the pool.
  bool fExtensionSumPending = false;
  // What RefreshChartOptions took from the settings for the work items.
  int64_t fMinimumSize = 0;
  int fBorder = 1;
};

// The folder treemap: below each folder its sub-folders and the node that holds its files
// (the files themselves where it has no sub-folders), as the folder charts select them.
class TKorvalinTreeMapChartPresenter : public TTreeMapChartBasePresenter
{
public:
  using TTreeMapChartBasePresenter::TTreeMapChartBasePresenter;

  int GetFolderChildCount(const Ref<IHierarchicalElement>& pElement, TTreemapLayoutData& pLayout) override;
  Ref<IHierarchicalElement> GetFolderChild(const Ref<IHierarchicalElement>& pParent,
                                           TTreemapElementID pPreviousElementID, int pIndex,
                                           TTreemapLayoutData& pLayout) override;
};
