// TListPresenterView: the list view of a list presenter, over the one list model
// (TListTreeModel) of the presenter's tree. A flat list is shown as a table
// (TListTableControl), which keeps next to nothing per row; while rows have child rows (the
// groups of a list) they are shown by a tree control (TDirectoryTreeControl, the tree
// form) over the same model, selection model, header binding, keys and cell painting,
// laid over the table until the list is flat again (emptied or reset); while it shows, the
// rows on screen are its own (TreeForm()), and the view hands it its keys:
// - the header shows the presenter's column set (ApplyColumns) and gives what the user
//   changes there back to it (widths, order); a click on a section is the presenter's
//   header click, which sorts through the presenter; the sort indicator shows the tree's
//   sort column and direction; a details list hears of each change the user made there
//   (TQivDetailsListPresenter::HeaderColumnsChanged: a moved column for every view of the
//   window, a resized one for itself); the header's context menu runs the column chooser
//   over the set ("Select visible columns...", Qiv.UI.ColumnSelection.h);
// - the selection is owned by the view's QItemSelectionModel and mirrored to the tree's
//   nodes (one update bracket per change, so the presenter hears one selection change);
//   a selection the presenter makes in the tree (a removed row's neighbour, select all)
//   is taken over by the selection model;
// - the delegate paints the percent columns as size bars (the bar colours are data) and
//   marks matches of a highlighter in the text, with palette roles, or the matches of the
//   view's filter expression with boxes behind the text (Qiv.Highlighting.Utils.h; the view
//   is IHighLightable, on from the start); group rows, row colours, compressed and disabled
//   rows as Qiv.UI.ListRowLook.h draws them;
// - the tree's empty-list message is drawn into an empty list; when it is a hint that names
//   a setting of the options dialog (Korvalin.OptionsHints.h), a button below it opens the
//   dialog on the page that holds the setting (shown while a dialog is registered; it
//   follows the view in the tab order, and assistive programs find it as the list's one
//   child while it shows);
// - the rows are as high as the settings' touch mode has them, following its changes
//   (ApplyViewOptions); the check boxes are the tree's (a details list shows them while the
//   setting ShowCheckBoxesInDetails is on), and while they show, the header's name column
//   starts with the master check box (TVTHeaderEx): checked when every row is, partial when
//   some are; a click on it checks or unchecks every row;
// - the keys are the trees' (TDirectoryTreeControl): F2 renames the one selected row's item
//   in place (the name editor, Qiv.UI.NameEditor.h, in the tree's main column), with several
//   rows selected it hands their items to the window's bulk renamer (Qiv.UI.BulkRenamer.h),
//   typing searches the names, the command keys run on the presenter's selection
//   (IUICommandInvokable);
// - with the window's drag manager (SetDragManager) the selection is dragged as the items'
//   files and the rows take drops (the drag manager takes them on folder rows), and so does
//   the empty area of a list whose presenter takes them there (IBackgroundDroppable);
//   while the desktop is in tablet mode drags start manually, from a press on any row
//   (TViewDragDrop::SetManualDragStart, set with the row height in ApplyViewOptions);
// - with the window's presenter manager (SetFolderPreview) the pointer resting on a folder
//   row opens the folder content preview below it, as in the directory tree
//   (TFolderPreviewHover);
// - the list's picture export is this view drawn as it shows (the tree form while it
//   shows), handed to the presenter (IListPresenterLook::SetPictureView) by the view last
//   made for it, taken back when that view goes (Qiv.UI.ViewPicture.h).
//
// The view holds the presenter through the model (counted). Main thread only.
#pragma once

#include "gui/foundation/Qiv.Highlighting.Utils.h"
#include "gui/foundation/Qiv.UI.ListTableControl.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Cells.h"
#include "presenters/lists/Qiv.Presenter.Lists.CheckState.h"
#include "presenters/lists/Qiv.Presenter.Lists.Look.h"

#include <QItemSelection>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

class QHeaderView;
class QMenu;
class QPushButton;
class TFolderPreviewHover;
class TListTreeModel;
class TNameEditDelegate;
class TViewDragDrop;
class TListThumbnailView;

// The parts of a cell's text that match what the user searches for: (start, length).
using TTextMatches = QList<std::pair<int, int>>;
using TTextHighlighter = std::function<TTextMatches(const QString& pText)>;

class TListCellDelegate : public QStyledItemDelegate
{
  Q_OBJECT

public:
  explicit TListCellDelegate(QObject* pParent = nullptr);

  void SetHighlighter(TTextHighlighter pHighlighter) { fHighlighter = std::move(pHighlighter); }
  // The matches of a filter expression, marked with boxes behind the text of the columns
  // the provider names (nil: none). It goes before the highlighter above.
  void SetHighlightProvider(const Ref<IHighlightProvider>& pProvider) { fHighlightProvider = pProvider; }
  const Ref<IHighlightProvider>& HighlightProvider() const { return fHighlightProvider; }
  // The height of every row (0: the style's own).
  int RowHeight() const { return fRowHeight; }
  void SetRowHeight(int pHeight) { fRowHeight = pHeight; }
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  // The editor of the names (not owned; nil: no cell is edited).
  void SetNameEditor(TNameEditDelegate* pNameEditor) { fNameEditor = pNameEditor; }
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  // Editing is the name editor's.
  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption,
                        const QModelIndex& pIndex) const override;
  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override;
  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const override;

protected:
  // The model's roles, then the list's row rules (Qiv.UI.ListRowLook.h).
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override;

private:
  bool PaintSizeBar(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;
  bool PaintHighlighted(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;

  TTextHighlighter fHighlighter;
  Ref<IHighlightProvider> fHighlightProvider;
  TNameEditDelegate* fNameEditor = nullptr;
  int fRowHeight = 0;
};

class TListPresenterView : public TListTableControl, public virtual IHighLightable
{
  Q_OBJECT

public:
  explicit TListPresenterView(const Ref<IListPresenterCells>& pCells, QWidget* pParent = nullptr);
  ~TListPresenterView() override;

  // Owned by its parent widget: the interface counts no references.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  // hlDefault (the start) marks the matches of the highlight expression in the cells;
  // hlNone marks none.
  void SetHighlighting(THighlight pValue) override;
  THighlight GetHighlighting() const override { return fHighlighting; }
  // The filter expression whose matches the cells mark (nil: none); the view's one provider
  // keeps the runs it found until another expression comes.
  void SetHighlightExpression(const Ref<IExpression>& pExpression);

  TListTreeModel* ListModel() const { return fModel; }
  // The header of the columns shown (the tree form's while it shows).
  QHeaderView* header() const;
  // The tree control while rows have child rows; nil otherwise.
  TDirectoryTreeControl* TreeForm() const { return fTreeShown ? fTreeForm : nullptr; }
  void keyboardSearch(const QString& pSearch) override;
  TListCellDelegate* CellDelegate() const { return fDelegate; }
  TNameEditDelegate* NameEditor() const { return fNameEditor; }
  // Joins the view to the window's drag manager (nil: no drags, no drops).
  void SetDragManager(const Ref<IDragManager>& pDragManager);
  // The drag binding; nil without a drag manager.
  TViewDragDrop* DragDrop() const { return fDragDrop; }
  // Opens the folder content preview over the folder rows, its list joining pManager (nil:
  // no preview). The preview's own list is left without one.
  void SetFolderPreview(const Ref<IPresenterManager<IHierarchicalElement>>& pManager);
  // The preview binding; nil without a presenter manager.
  TFolderPreviewHover* FolderPreviewHover() const { return fFolderPreview; }
  // The element a row shows (the node's data); nil for none.
  static Ref<IInterface> ElementOf(const QModelIndex& pIndex);
  // Shows the presenter's column set in the header (captions, order, widths, visibility,
  // sort indicator).
  void ApplyColumns();
  // The header's widths and order become the column set's (screen medium).
  void TakeOverColumns();
  // Gives the sort indicator the tree's sort column and direction.
  void SyncSortIndicator();
  // The header's context menu: "Select visible columns...".
  QMenu* HeaderMenu() const { return fHeaderMenu; }
  // Runs the column chooser over the presenter's column set; after a change the header
  // shows the chosen columns (and a details list hears of it). True when anything changed.
  bool ChooseColumns();
  // The settings' view options: the rows as high as the touch mode has them (20 pixels
  // normal, 35 touch, scaled), the header at least one pixel higher. Follows every change of
  // the settings.
  void ApplyViewOptions();
  // The rename command, as F2: the one selected row's name is edited in place (in the
  // caption of the thumbnail view while that shows the rows instead); several rows' items
  // (a duplicate group standing for its members) go to the bulk renamer.
  void RenameSelected();
  // The thumbnail view that may show the rows instead of this one (not owned).
  void SetThumbnailView(TListThumbnailView* pView);
  // The button that follows an options hint in the empty list (nil until one was shown).
  QPushButton* OptionsHintButton() const { return fOptionsHintButton; }

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  // While the tree form shows, the keys are its own.
  void keyPressEvent(QKeyEvent* pEvent) override;

private:
  // The header's sections clickable and movable, its clicks, sizes, moves and menu bound.
  void BindHeader(QHeaderView* pHeader);
  TCommandHandler PresenterCommands() const;
  // The tree form shows (made on first use) or the table does.
  void ShowTreeForm(bool pShow);
  void HeaderClicked(int pSection);
  void ViewSelectionChanged(const QItemSelection& pSelected, const QItemSelection& pDeselected);
  void TreeRowsRepainted(const QModelIndex& pTopLeft, const QModelIndex& pBottomRight);
  // The selection model takes the nodes' selection of rows pFirst..pLast of pParent, or of
  // every row.
  void TakeOverTreeSelection(const QModelIndex& pParent, int pFirst, int pLast);
  void TakeOverWholeTreeSelection();
  int SelectedRowCount() const;
  void SectionResized(QHeaderView* pHeader, int pSection, int pNewSize);
  // Widens the shown columns that are narrower than their header text, and those narrower
  // than their widest visible cell needs out of the room the columns leave free in the list;
  // never narrows one. Rows that arrive or change and a new size ask for it once per turn of
  // the event loop, until the user sizes a column.
  void FitColumnsToContent();
  void ScheduleColumnFit();
  // The header's state taken into the column set after the user changed it; pAllViews: a
  // column was moved (or columns were chosen), not only resized.
  void HeaderColumnsTaken(bool pAllViews);
  // The master check box of both headers shown while the tree has check boxes, with the
  // rows' overall state (unchecked for none; the first row's when every row has it; else
  // mixed).
  void SyncMasterCheckbox();
  // Every row whose check box is not disabled gets pState.
  void CheckAllRows(TCheckState pState);
  // The options hint's button shown below the empty-list message that holds a hint (at
  // pMessageRect's bottom), hidden otherwise.
  void SyncOptionsHint(const QString& pMessage, const QRect& pMessageRect);
  // Assistive programs read the list anew (its form or its button changed).
  void RereadAccessible();

  TListTreeModel* fModel;
  TListCellDelegate* fDelegate;
  Ref<IHighlightProvider> fHighlightProvider;
  THighlight fHighlighting = hlDefault;
  TNameEditDelegate* fNameEditor;
  TViewDragDrop* fDragDrop = nullptr;
  QMenu* fHeaderMenu;
  TFolderPreviewHover* fFolderPreview = nullptr;
  QPushButton* fOptionsHintButton = nullptr;
  int fOptionsHintPage = -1;
  // The tree form with its own drag and preview bindings (over the same managers).
  TDirectoryTreeControl* fTreeForm = nullptr;
  TViewDragDrop* fTreeDragDrop = nullptr;
  TFolderPreviewHover* fTreeFolderPreview = nullptr;
  Ref<IDragManager> fDragManager;
  Ref<IPresenterManager<IHierarchicalElement>> fPreviewManager;
  int fSettingsChangeCookie = 0;
  // The presenter's look and the picture export this view hands it.
  Ref<IListPresenterLook> fLook;
  Ref<IImageFileExportable> fPictureSource;
  QPointer<TListThumbnailView> fThumbnailView;
  bool fTreeShown = false;
  bool fForwardingKey = false; // a key is handed to the tree form
  bool fMirroring = false;     // a selection change is passed on in either direction
  bool fApplying = false;      // the column set is being written into the header
  bool fCheckingAll = false;   // every row's check box is being set
  bool fColumnFitPending = false;
  bool fColumnsSizedByUser = false;
};
