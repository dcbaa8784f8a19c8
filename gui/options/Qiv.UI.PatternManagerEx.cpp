/*
 * Edits a list of patterns as a table with one row per pattern, and offers a one-line field that
 * opens the same table in a dialog. The rows live in fRows; fModel presents them to the view, and
 * the cell delegate supplies drop-down lists, text editors and drawn buttons. Some commands change
 * fRows directly and must then have the model reload or signal, or the view shows old values.
 * Selection runs from the view to the rows through SyncSelection before commands read it.
 * fQuietChange keeps repaint signals from being reported as Changed.
 */
#include "gui/options/Qiv.UI.PatternManagerEx.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.InputQuery.Files.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "gui/options/Qiv.UI.PatternPreview.h"
#include "gui/shell/dialogs/QIVDialogs.ColumnSelection.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using C = TPatternEditorModel;

// The images of the shared collection on a row's Delete and Add buttons.
constexpr int cRowDeleteImage = 254;
constexpr int cRowAddImage = 248;

// The drop-down lists of the Action, Match Against and Type cells; the text cell is the
// view's own line edit.
class TPatternCellDelegate : public QStyledItemDelegate
{
public:
  // Both pointers are borrowed from the editor. The delegate is a child of the view, which the
  // editor's destructor deletes while its rows still exist.
  TPatternCellDelegate(TPatternRowList* pRows, TPatternManagerEx* pEditor, QObject* pParent)
      : QStyledItemDelegate(pParent)
      , fRows(pRows)
      , fEditor(pEditor)
  {
  }

  // The Delete and Add cells are buttons drawn in the cell.
  void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    if (pIndex.column() != C::colDelete && pIndex.column() != C::colAdd) {
      QStyledItemDelegate::paint(pPainter, pOption, pIndex);
      return;
    }
    QStyleOptionButton lButton;
    lButton.rect = ButtonRect(pOption.rect);
    // Only the enabled and focus states are taken over from the cell, so a selected row does not
    // alter the look of its buttons. Raised draws them as not pressed.
    lButton.state = pOption.state & (QStyle::State_Enabled | QStyle::State_HasFocus);
    lButton.state |= QStyle::State_Raised;
    lButton.palette = pOption.palette;
    lButton.icon = ButtonIcon(pIndex.column(), pOption.widget);
    lButton.iconSize = QSize(16, 16);
    QStyle* lStyle = pOption.widget ? pOption.widget->style() : QApplication::style();
    lStyle->drawControl(QStyle::CE_PushButton, &lButton, pPainter, pOption.widget);
  }

  bool editorEvent(QEvent* pEvent, QAbstractItemModel* pModel, const QStyleOptionViewItem& pOption,
                   const QModelIndex& pIndex) override
  {
    if ((pIndex.column() == C::colDelete || pIndex.column() == C::colAdd) &&
        pEvent->type() == QEvent::MouseButtonRelease) {
      const auto* lMouse = static_cast<QMouseEvent*>(pEvent);
      // Tests against the same ButtonRect that paint draws in, so a release in the cell beside the
      // button does not trigger it.
      if (lMouse->button() == Qt::LeftButton && ButtonRect(pOption.rect).contains(lMouse->position().toPoint())) {
        // Not inside the view's own mouse handling: the row may go.
        QPointer<TPatternManagerEx> lEditor = fEditor;
        // Row and column are copied because pIndex is good only during this call, while the lambda
        // runs later from the event loop. The click methods check the row again, since it may be
        // gone by then.
        const int lRow = pIndex.row();
        const bool lDelete = pIndex.column() == C::colDelete;
        QMetaObject::invokeMethod(
            fEditor,
            [lEditor, lRow, lDelete] {
              if (lEditor)
                lDelete ? lEditor->RowDeleteButtonClick(lRow) : lEditor->RowAddButtonClick(lRow);
            },
            Qt::QueuedConnection);
        return true;
      }
    }
    return QStyledItemDelegate::editorEvent(pEvent, pModel, pOption, pIndex);
  }

  // The drop-down lists carry the value to store as item data. Choosing Exclude, for example,
  // leaves int(ptyExclude) as the current data, which setModelData hands to the model;
  // setEditorData finds the entry to show by the same data.
  QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    switch (pIndex.column()) {
    case C::colAction: {
      auto* lCombo = NewCombo(pParent, ResStr("Allows you to choose if matches should be included or excluded"));
      for (TPatternType lType : {ptyInclude, ptyExclude})
        lCombo->addItem(TCustomPattern::PatternTypeToString(lType), int(lType));
      return lCombo;
    }
    case C::colTarget: {
      auto* lCombo = NewCombo(pParent, ResStr("Choose the attribute that the pattern is matched against."));
      lCombo->setAccessibleName(C::ColumnCaption(C::colTarget));
      for (const TShellColumnId& lTarget : fRows->Targets().Items())
        lCombo->addItem(TPatternTargetList::Caption(lTarget), QVariant::fromValue(lTarget));
      if (fRows->AllowCustomTargets()) {
        // "Other..." carries no column: choosing it opens the column chooser instead.
        lCombo->addItem(TPatternTargetList::OtherCaption());
        const int lRow = pIndex.row();
        QPointer<TPatternManagerEx> lEditor = fEditor;
        // activated comes only from the user's choice, so setEditorData selecting an entry does
        // not open the chooser. Entries with data return here and are stored in the ordinary way.
        connect(lCombo, &QComboBox::activated, this, [this, lCombo, lRow, lEditor](int pItem) {
          if (lCombo->itemData(pItem).isValid())
            return;
          // The editor is closed without a commit, so "Other..." itself is not written to the row.
          // The chooser is queued so that the combo box has finished with its signal before a
          // dialog opens.
          Q_EMIT const_cast<TPatternCellDelegate*>(this)->closeEditor(lCombo, QAbstractItemDelegate::NoHint);
          QMetaObject::invokeMethod(
              fEditor,
              [lEditor, lRow] {
                if (lEditor)
                  lEditor->ChooseCustomTarget(lRow);
              },
              Qt::QueuedConnection);
        });
      }
      // Shows the whole list without scrolling; the lower bound of 1 covers an empty target list.
      lCombo->setMaxVisibleItems(std::max(lCombo->count(), 1));
      return lCombo;
    }
    case C::colType: {
      auto* lCombo = NewCombo(pParent, ResStr("Choose the type of pattern here"));
      for (TPatternClass lClass : {pcWildcard, pcRegEx, pcExact})
        lCombo->addItem(TCustomPattern::PatternClassToString(lClass), int(lClass));
      return lCombo;
    }
    case C::colPattern:
      if (fRows->Targets().OffersFileGroups()) {
        // The text field lists the file type groups; picking one matches against it.
        auto* lCombo = NewCombo(pParent, ResStr("Use this text field to enter the desired pattern"));
        lCombo->setObjectName(QStringLiteral("PatternEdit"));
        lCombo->setAccessibleName(C::ColumnCaption(C::colPattern));
        lCombo->setEditable(true);
        // Typed patterns must not become entries of the group list, and without a completer a
        // half-typed pattern is not extended to a group's caption.
        lCombo->setInsertPolicy(QComboBox::NoInsert);
        lCombo->setCompleter(nullptr);
        lCombo->addItems(fRows->Targets().FileGroupCaptions());
        const int lRow = pIndex.row();
        // The index gives only a const model. The cast holds because this delegate is installed on
        // the editor's own view, whose model is a TPatternEditorModel.
        auto* lModel = const_cast<C*>(static_cast<const C*>(pIndex.model()));
        connect(lCombo, &QComboBox::activated, this,
                [lCombo, lRow, lModel](int pItem) { lModel->PickFileGroup(lRow, lCombo->itemText(pItem)); });
        return lCombo;
      }
      // Without file groups the pattern cell gets the plain line editor.
      [[fallthrough]];
    default: {
      QWidget* lEditor = QStyledItemDelegate::createEditor(pParent, pOption, pIndex);
      lEditor->setAccessibleName(C::ColumnCaption(pIndex.column()));
      lEditor->setToolTip(ResStr("Use this text field to enter the desired pattern"));
      return lEditor;
    }
    }
  }

  void setEditorData(QWidget* pEditor, const QModelIndex& pIndex) const override
  {
    auto* lCombo = qobject_cast<QComboBox*>(pEditor);
    // The editable combo box is checked first: it holds free text that need not be among its
    // entries, so looking the value up as item data would not do.
    if (lCombo && lCombo->isEditable()) {
      lCombo->setEditText(pIndex.data(Qt::EditRole).toString());
      return;
    }
    if (!lCombo) {
      QStyledItemDelegate::setEditorData(pEditor, pIndex);
      return;
    }
    const QVariant lValue = pIndex.data(Qt::EditRole);
    // findData gives -1 for a value that is not listed. The box then shows no choice, and
    // setModelData writes nothing unless the user picks one.
    lCombo->setCurrentIndex(lCombo->findData(lValue));
  }

  void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& pIndex) const override
  {
    auto* lCombo = qobject_cast<QComboBox*>(pEditor);
    if (lCombo && lCombo->isEditable()) {
      // A group picked from the list is the text already.
      if (lCombo->currentText() != pIndex.data(Qt::EditRole).toString())
        pModel->setData(pIndex, lCombo->currentText(), Qt::EditRole);
      return;
    }
    if (!lCombo) {
      // The old text tells whether the model refused the new one: an error text on the row
      // together with an unchanged cell brings up the message.
      const QString lBefore = pIndex.data(Qt::EditRole).toString();
      QStyledItemDelegate::setModelData(pEditor, pModel, pIndex);
      const TPatternRowCore* lRow = fRows->Row(pIndex.row());
      if (lRow && !lRow->ErrorText().isEmpty() && pIndex.data(Qt::EditRole).toString() == lBefore)
        TDialog::ShowError(ResStr("Pattern"), lRow->ErrorText());
      return;
    }
    if (lCombo->currentIndex() >= 0)
      pModel->setData(pIndex, lCombo->currentData(), Qt::EditRole);
  }

private:
  static QComboBox* NewCombo(QWidget* pParent, const QString& pHint)
  {
    auto* lCombo = new QComboBox(pParent);
    lCombo->setToolTip(pHint);
    lCombo->setAccessibleDescription(pHint);
    return lCombo;
  }

  static QRect ButtonRect(const QRect& pCell)
  {
    // 25 by 22, centred in the cell.
    const QSize lSize(std::min(25, pCell.width()), std::min(22, pCell.height()));
    // For a 40 by 30 cell at the origin the centre is (19, 14); less (12, 11), the button starts
    // at (7, 3) and measures 25 by 22. In a smaller cell it shrinks to the cell's size.
    return QRect(pCell.center() - QPoint(lSize.width() / 2, lSize.height() / 2), lSize);
  }

  static QIcon ButtonIcon(int pColumn, const QWidget* pWidget)
  {
    TQivVirtualImageList* lImages = TQivResources::GetVirtualImageList(const_cast<QWidget*>(pWidget));
    if (!lImages)
      return {};
    return lImages->Icon(
        TQivResources::Instance().GetIndexForCurrentTheme(pColumn == C::colDelete ? cRowDeleteImage : cRowAddImage));
  }

  TPatternRowList* fRows;
  TPatternManagerEx* fEditor;
};

} // namespace

TPatternManagerEx::TPatternManagerEx(QWidget* pParent)
    : QWidget(pParent)
    , fModel(new TPatternEditorModel(&fRows, this))
    , fView(new QTableView(this))
    , fButtonStrip(new QWidget(this))
    , fAddButton(new QPushButton(ResStr("&Add"), fButtonStrip))
    , fRemoveButton(new QPushButton(ResStr("&Remove"), fButtonStrip))
{
  fView->setObjectName(QStringLiteral("PatternList"));
  fView->setAccessibleName(ResStr("Patterns"));
  fView->setModel(fModel);
  fView->setItemDelegate(new TPatternCellDelegate(&fRows, this, fView));
  // Passed as a function, so the file types are fetched when they are asked for and not fixed at
  // construction.
  fRows.Targets().FileGroups = [] { return TQIVDiskSpaceGlobalOptions::Instance()->FileTypes(); };
  // ChooseCustomTarget calls this with the editor as parent. A cancelled dialog gives an empty
  // list.
  ChooseCustomTargets = [this](QWidget* pParent) {
    TQivShellColumnSelectionDialog lDialog(this);
    lDialog.SetTitle(TPatternTargetList::CustomTargetTitle());
    lDialog.SetPrompt(TPatternTargetList::CustomTargetPrompt());
    lDialog.SetMultiSelect(false);
    for (const auto& [lColumn, lCaption] : TPatternTargetList::CustomTargetExtraColumns())
      lDialog.AddCustomColumn(lColumn, lCaption);
    // Hides columns that the target list says it skips, so they cannot be chosen.
    lDialog.OnBeforeColumnsAdd = [this](QObject*, const TShellColumnId& pColumn, QString&, bool& pHide) {
      pHide = fRows.Targets().SkipsCustomTarget(pColumn);
    };
    return lDialog.Execute(pParent) ? lDialog.SelectedColumns() : QList<TShellColumnId>();
  };
  fView->setSelectionBehavior(QAbstractItemView::SelectRows);
  fView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // Tab leaves the table for the buttons below instead of walking through the cells.
  fView->setTabKeyNavigation(false);
  fView->setWordWrap(false);
  fView->verticalHeader()->hide();
  // Fixed row heights: the view lays out a long list without asking every row.
  fView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A font height of 16 gives rows of 28, enough for the 22 high buttons drawn in them.
  fView->verticalHeader()->setDefaultSectionSize(fView->fontMetrics().height() + 12);
  QHeaderView* lHeader = fView->horizontalHeader();
  lHeader->setSectionResizeMode(QHeaderView::Interactive);
  // The pattern column takes whatever width the others leave; theirs are measured in the view's
  // font.
  lHeader->setSectionResizeMode(C::colPattern, QHeaderView::Stretch);
  lHeader->resizeSection(C::colActive, fView->fontMetrics().horizontalAdvance(C::ColumnCaption(C::colActive)) + 18);
  lHeader->resizeSection(C::colAction, fView->fontMetrics().horizontalAdvance(ResStr("Exclude")) + 48);
  lHeader->resizeSection(C::colTarget, fView->fontMetrics().horizontalAdvance(ResStr("Any Parent Folder Name")) + 48);
  lHeader->resizeSection(C::colType, fView->fontMetrics().horizontalAdvance(ResStr("Regular Expr.")) + 48);
  // A caption 10 pixels wide would give 28; the minimum of 33 keeps room for the 25 wide button.
  for (int lButton : {int(C::colDelete), int(C::colAdd)})
    lHeader->resizeSection(lButton,
                           std::max(fView->fontMetrics().horizontalAdvance(C::ColumnCaption(lButton)) + 18, 33));
  // Key presses are caught at the view, double clicks at its viewport.
  fView->installEventFilter(this);
  fView->viewport()->installEventFilter(this);

  fAddButton->setObjectName(QStringLiteral("AddButton"));
  fAddButton->setAccessibleName(ResStr("Add"));
  fAddButton->setToolTip(ResStr("Adds a new pattern"));
  fRemoveButton->setObjectName(QStringLiteral("RemoveButton"));
  fRemoveButton->setAccessibleName(ResStr("Remove"));
  fRemoveButton->setToolTip(ResStr("Removes the selected patterns"));
  auto* lStrip = new QHBoxLayout(fButtonStrip);
  lStrip->setContentsMargins(0, 4, 0, 0);
  lStrip->addWidget(fAddButton);
  lStrip->addWidget(fRemoveButton);
  lStrip->addStretch(1);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->addWidget(fView, 1);
  lLayout->addWidget(fButtonStrip);
  setTabOrder(fView, fAddButton);
  setTabOrder(fAddButton, fRemoveButton);

  connect(fAddButton, &QPushButton::clicked, this, &TPatternManagerEx::AddPattern);
  connect(fRemoveButton, &QPushButton::clicked, this, &TPatternManagerEx::RemoveSelected);
  connect(fView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    SyncSelection();
    UpdateButtons();
  });
  // Edits made through the model are reported from here. Inserted and removed rows do not raise
  // dataChanged, so the methods that add or remove rows emit Changed themselves.
  connect(fModel, &QAbstractItemModel::dataChanged, this, [this] {
    if (!fQuietChange)
      Q_EMIT Changed();
  });
  fView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pPosition) {
    // A new menu for each request reflects the rows at that moment. Delete on close is needed
    // because the menus would otherwise pile up as children of the editor.
    QMenu* lMenu = CreatePopupMenu();
    lMenu->setAttribute(Qt::WA_DeleteOnClose);
    lMenu->popup(fView->viewport()->mapToGlobal(pPosition));
  });
  // A model reset clears the selection without a selectionChanged signal, so the Remove button
  // would stay enabled without this.
  connect(fModel, &QAbstractItemModel::modelReset, this, &TPatternManagerEx::UpdateButtons);
  connect(fModel, &QAbstractItemModel::rowsInserted, this, &TPatternManagerEx::UpdateButtons);
  SetOptionalColumns(fRows.OptionalColumns());
  UpdateButtons();
}

TPatternManagerEx::~TPatternManagerEx()
{
  // The view goes before the rows its open cell editor writes into; it hears nothing of
  // this filter on its way (its last focus event would reach a half-destroyed view).
  fView->viewport()->removeEventFilter(this);
  fView->removeEventFilter(this);
  // Left to the base class, the view would be deleted only after the member fRows had been
  // destroyed.
  delete fView;
}

// The target and pattern columns have no switch here, and hcButtons governs both button columns
// together. The call can also change the editor's width, so a caller that wants its own size sets
// it afterwards.
void TPatternManagerEx::SetOptionalColumns(TOptionalColumns pValue)
{
  fRows.SetOptionalColumns(pValue);
  fView->setColumnHidden(C::colActive, !pValue.Contains(hcActive));
  fView->setColumnHidden(C::colAction, !pValue.Contains(hcAction));
  fView->setColumnHidden(C::colType, !pValue.Contains(hcPatternType));
  fView->setColumnHidden(C::colDelete, !pValue.Contains(hcButtons));
  fView->setColumnHidden(C::colAdd, !pValue.Contains(hcButtons));
  // The button columns need the room: 660 wide with them, 560 without.
  const int lWidth = pValue.Contains(hcButtons) ? cWidthWithButtons : cWidthWithoutButtons;
  if (width() != lWidth)
    resize(lWidth, height());
}

void TPatternManagerEx::ChooseCustomTarget(int pRow)
{
  if (!fRows.Row(pRow) || !ChooseCustomTargets)
    return;
  const QList<TShellColumnId> lChosen = ChooseCustomTargets(this);
  const std::optional<TShellColumnId> lTarget = fRows.Targets().AddChosenTargets(lChosen);
  // Checked again because the rows may have changed while the chooser was open.
  if (!fRows.Row(pRow))
    return;
  const QModelIndex lIndex = fModel->index(pRow, C::colTarget);
  // When nothing was chosen the model receives an invalid value, not a made-up target.
  fModel->setData(lIndex, lTarget ? QVariant::fromValue(*lTarget) : QVariant(), Qt::EditRole);
}

void TPatternManagerEx::RowDeleteButtonClick(int pRow)
{
  TPatternRowCore* lRow = fRows.Row(pRow);
  if (!lRow)
    return;
  if (fRows.Count() < 2) {
    // The last row stays, emptied; that is no change of the patterns to report.
    lRow->Reset();
    // The signal is delivered during the emit, so setting the flag just around it is enough to
    // repaint the row without emitting Changed.
    fQuietChange = true;
    Q_EMIT fModel->dataChanged(fModel->index(pRow, 0), fModel->index(pRow, C::cColumnCount - 1));
    fQuietChange = false;
    return;
  }
  fModel->RemoveRowsAt({pRow});
  UpdateButtons();
  Q_EMIT Changed();
}

void TPatternManagerEx::RowAddButtonClick(int pRow)
{
  if (!fRows.Row(pRow))
    return;
  // AddPattern inserts relative to the current row, so the clicked row has to become current
  // first.
  fView->setCurrentIndex(fModel->index(pRow, C::colPattern));
  AddPattern();
}

void TPatternManagerEx::SetShowBottomButtons(bool pValue)
{
  fShowBottomButtons = pValue;
  fButtonStrip->setVisible(pValue);
}

void TPatternManagerEx::SetInsertEmptyPanel(bool pValue)
{
  fInsertEmptyPanel = pValue;
  ApplyInsertEmptyPanel();
}

// Either makes sure that there is at least one row to type into, or strips the empty ones. It runs
// after steps that can leave the list empty, such as assigning and removing.
void TPatternManagerEx::ApplyInsertEmptyPanel()
{
  if (fInsertEmptyPanel) {
    if (fRows.Count() == 0)
      fModel->InsertEmptyRow(-1);
  } else {
    fRows.DeleteEmptyRows();
    // DeleteEmptyRows works on the rows behind the model's back, so the view needs the reload.
    fModel->Reload();
  }
}

void TPatternManagerEx::Assign(const Ref<IPatternEnumerable>& pPatterns)
{
  try {
    fModel->Assign(pPatterns);
  } catch (const EInvalidArgumentValue& e) {
    TDialog::ShowError(e, QString(), false);
    // A refused list ends here, without a Changed signal.
    return;
  }
  ApplyInsertEmptyPanel();
  Q_EMIT Changed();
}

Ref<IPatterns> TPatternManagerEx::GetPatterns(TIncludeType pIncludeType)
{
  SyncSelection();
  return fRows.GetPatterns(pIncludeType);
}

void TPatternManagerEx::AddPattern()
{
  const QModelIndex lCurrent = fView->currentIndex();
  // -1 stands for no current row. The model returns where the new row ended up, and that row's
  // text cell is opened for typing straight away.
  const int lRow = fModel->InsertEmptyRow(lCurrent.isValid() ? lCurrent.row() : -1);
  const QModelIndex lText = fModel->index(lRow, C::colPattern);
  fView->setFocus();
  fView->setCurrentIndex(lText);
  fView->edit(lText);
  Q_EMIT Changed();
}

void TPatternManagerEx::RemoveSelected()
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fView->selectionModel()->selectedRows())
    lRows.append(lIndex.row());
  if (lRows.isEmpty())
    return;
  std::sort(lRows.begin(), lRows.end());
  fModel->RemoveRowsAt(lRows);
  // Which rows are selected after the removal is read from fRows; the first of them becomes
  // current in the view, and its whole row is selected.
  const QList<int> lSelected = fRows.SelectedRows();
  if (!lSelected.isEmpty()) {
    const QModelIndex lIndex = fModel->index(lSelected.constFirst(), C::colPattern);
    fView->setCurrentIndex(lIndex);
    fView->selectionModel()->select(lIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Comes after the selection has been restored. If all rows went, this puts an empty one back
  // when the option asks for it.
  ApplyInsertEmptyPanel();
  UpdateButtons();
  Q_EMIT Changed();
}

// Copies one way, from the view into the rows: old flags are cleared first, so rows no longer
// selected do not linger. Indexes without a row are passed over.
void TPatternManagerEx::SyncSelection()
{
  fRows.SelectAll(false);
  for (const QModelIndex& lIndex : fView->selectionModel()->selectedRows())
    if (TPatternRowCore* lRow = fRows.Row(lIndex.row()))
      lRow->SetSelected(true);
}

void TPatternManagerEx::UpdateButtons()
{
  fRemoveButton->setEnabled(fView->selectionModel()->hasSelection());
}

bool TPatternManagerEx::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // A double click on a row with text previews it; while a preview is shown (or on an empty
  // row) it edits the cell as in any table.
  if (pWatched == fView->viewport() && pEvent->type() == QEvent::MouseButtonDblClick &&
      TPatternPreviewFormCore::PreviewsAllowed()) {
    const auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    const QModelIndex lIndex = fView->indexAt(lMouse->position().toPoint());
    if (lMouse->button() == Qt::LeftButton && lIndex.isValid() &&
        !fModel->index(lIndex.row(), C::colPattern).data(Qt::EditRole).toString().isEmpty()) {
      // Consuming the event keeps the same double click from also opening a cell editor.
      ShowPreview(lIndex.row());
      return true;
    }
  }
  // Keys typed into a cell editor go to the editor, not here.
  if (pWatched == fView && pEvent->type() == QEvent::KeyPress) {
    const auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (lKey->key() == Qt::Key_Delete && lKey->modifiers() == Qt::NoModifier) {
      RemoveSelected();
      return true;
    }
    if (lKey->key() == Qt::Key_Insert && lKey->modifiers() == Qt::NoModifier) {
      AddPattern();
      return true;
    }
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

void TPatternManagerEx::ShowPreview(int pRow)
{
  TPatternRowCore* lRow = fRows.Row(pRow);
  if (!lRow)
    return;
  if (!lRow->IsInitialized())
    lRow->Initialize();
  // Any answer but Yes ends the preview before its form is created.
  if (lRow->IsContentTarget() &&
      TDialog::Show(ResStr("Searching in file content is slow."),
                    ResStr("It is not recommended to use the preview function when matching against file contents.") +
                        QStringLiteral("\r\n") + ResStr("Do you want to continue anyway?"),
                    dtWarning, TQivDialogButtons{dbYes, dbNo}, drNo) != drYes)
    return;
  TPatternPreviewForm lForm;
  lForm.setProperty("HelpContext", property("HelpContext"));
  // The preview's own editor gets the same targets, including custom ones added here.
  lForm.PatternManager()->Rows().Targets().Assign(fRows.Targets().Items());
  if (lRow->Text().isEmpty())
    return;
  lForm.AddPattern(lRow->Pattern());
  if (lForm.exec() != QDialog::Accepted)
    return;
  const Ref<IPattern> lPattern = lForm.GetPattern();
  // The row is looked up again after the dialog, as it may have been removed meanwhile.
  if (!lPattern || !fRows.Row(pRow))
    return;
  fRows.Row(pRow)->AssignPattern(lPattern);
  const QModelIndex lFirst = fModel->index(pRow, 0);
  // Not marked quiet, so accepting the preview is also reported through Changed.
  Q_EMIT fModel->dataChanged(lFirst, fModel->index(pRow, C::cColumnCount - 1));
}

QMenu* TPatternManagerEx::CreatePopupMenu()
{
  // MenuItems works from the rows, so their selection flags must match the view before the entries
  // are built.
  SyncSelection();
  auto* lMenu = new QMenu(this);
  lMenu->setObjectName(QStringLiteral("PatternListMenu"));
  lMenu->setAccessibleName(ResStr("Patterns"));
  for (const TPatternEditorMenuItem& lItem : TPatternEditorCommands::MenuItems(fRows)) {
    if (lItem.Command == TPatternEditorCommand::pecSeparator) {
      lMenu->addSeparator();
      continue;
    }
    QAction* lAction = lMenu->addAction(lItem.Caption);
    lAction->setStatusTip(lItem.Hint);
    lAction->setToolTip(lItem.Hint);
    lAction->setEnabled(lItem.Enabled);
    if (lItem.Default)
      lMenu->setDefaultAction(lAction);
    // Copied because lItem refers to an entry of a list that ends with the loop, while the action
    // may be triggered much later.
    const TPatternEditorCommand lCommand = lItem.Command;
    connect(lAction, &QAction::triggered, this, [this, lCommand] { RunCommand(lCommand); });
  }
  return lMenu;
}

// Pass true when rows were added or replaced, which needs a full reload, and false when only
// values inside existing rows changed. The second way keeps the rows in place and does not emit
// Changed.
void TPatternManagerEx::ShowRowsChanged(bool pRowsReplaced)
{
  if (pRowsReplaced) {
    fModel->Reload();
    ApplyInsertEmptyPanel();
    return;
  }
  // Without rows the last index would be -1 and the range invalid.
  if (fRows.Count() == 0)
    return;
  fQuietChange = true;
  Q_EMIT fModel->dataChanged(fModel->index(0, 0), fModel->index(fRows.Count() - 1, C::cColumnCount - 1));
  fQuietChange = false;
}

void TPatternManagerEx::RunCommand(TPatternEditorCommand pCommand)
{
  using P = TPatternEditorCommand;
  const TFileFilters cKinds{ffAllFiles, ffText, ffCsv, ffXml};
  // Commands such as activating the selected patterns or copying work on fRows, not on the view.
  SyncSelection();
  switch (pCommand) {
  case P::pecAdd: AddPattern(); break;
  case P::pecRemove: RemoveSelected(); break;
  case P::pecPreview:
    // A negative row means there is nothing to preview.
    if (const int lRow = TPatternEditorCommands::PreviewRow(fRows); lRow >= 0)
      ShowPreview(lRow);
    break;
  case P::pecActivateAll:
  case P::pecDeactivateAll:
    fRows.SetAllActive(pCommand == P::pecActivateAll);
    ShowRowsChanged(false);
    break;
  case P::pecActivateSelected:
    TPatternEditorCommands::ActivateSelected(fRows);
    ShowRowsChanged(false);
    break;
  case P::pecImport: {
    const QString lFileName =
        TInputQueryFiles::PromptForFileNames(cKinds, ffXml, ResStr("Import"), {}, false, QString());
    // An empty name means that no file was chosen.
    if (lFileName.isEmpty())
      return;
    try {
      // A file that gives no list, or a pattern the editor cannot take, changes nothing.
      if (const Ref<IPatterns> lPatterns = TPatternList::CreateFromFile(lFileName, ptyInclude))
        fModel->Assign(lPatterns);
    } catch (const Exception& e) {
      TDialog::ShowError(e, QString(), false);
      return;
    }
    ApplyInsertEmptyPanel();
    break;
  }
  case P::pecExport: {
    const QString lFileName =
        TInputQueryFiles::PromptForFileNames(cKinds, ffXml, ResStr("Export"), {}, true, QString());
    if (lFileName.isEmpty())
      return;
    try {
      TPatternEditorCommands::ExportToFile(fRows, lFileName);
    } catch (const Exception& e) {
      TDialog::ShowError(e, QString(), false);
    }
    break;
  }
  case P::pecPaste:
    try {
      // The patterns go straight into the rows, so the full reload below is needed. Refused text
      // shows the error and skips that reload.
      fRows.AddPatterns(TPatternEditorCommands::PatternsOfClipboardText(QGuiApplication::clipboard()->text()), true);
    } catch (const EInvalidArgumentValue& e) {
      TDialog::ShowError(e, QString(), false);
      return;
    }
    ShowRowsChanged(true);
    break;
  case P::pecCopyAsXML: QGuiApplication::clipboard()->setText(TPatternEditorCommands::ClipboardXML(fRows)); break;
  case P::pecCopyAsText: QGuiApplication::clipboard()->setText(TPatternEditorCommands::ClipboardText(fRows)); break;
  case P::pecClear:
    fRows.Clear();
    fModel->Reload();
    break;
  case P::pecSeparator: break;
  }
}

int TPatternManagerEx::ShowPatternDialog(const Ref<IPatterns>& pPatterns, const TPatternDialogConfig& pConfig)
{
  auto* lEditor = new TPatternManagerEx();
  pConfig.ApplyTo(lEditor->Rows());
  lEditor->SetOptionalColumns(lEditor->Rows().OptionalColumns());
  lEditor->setProperty("HelpContext", pConfig.HelpContext);
  // Has to follow SetOptionalColumns, which sets a width of 660 or 560 and would undo this one.
  lEditor->resize(400, 150);
  lEditor->setMinimumHeight(150);
  lEditor->Assign(pPatterns);
  // Guarantees a row at index 0 for the current index set below, even for an empty pattern list.
  lEditor->SetInsertEmptyPanel(true);
  TSingleControlDialog lDialog(lEditor);
  lDialog.SetTitle(pConfig.Title());
  lEditor->View()->setCurrentIndex(lEditor->Model()->index(0, TPatternEditorModel::colPattern));
  lEditor->View()->setFocus();
  if (lDialog.Show() != QDialog::Accepted)
    return QDialog::Rejected;
  const Ref<IPatterns> lResult = lEditor->GetPatterns(TIncludeType::itAll);
  // The caller's list is touched only after OK; Cancel has returned above. The result is gathered
  // first and then replaces the old content.
  pPatterns->Clear();
  pPatterns->AddRange(lResult, false);
  return QDialog::Accepted;
}

// ---- TQivPatternManagerEditEx ---------------------------------------------------------------

TQivPatternManagerEditEx::TQivPatternManagerEditEx(QWidget* pParent)
    : QWidget(pParent)
    , fEdit(new QLineEdit(this))
    , fButton(new QPushButton(QStringLiteral("..."), this))
    , fPatterns(Make<TPatternList>(false, ptyInclude, false))
{
  fEdit->setObjectName(QStringLiteral("Edit"));
  fEdit->setAccessibleName(ResStr("Patterns"));
  fButton->setObjectName(QStringLiteral("Button"));
  fButton->setAccessibleName(ResStr("Edit the patterns"));
  fButton->setToolTip(ResStr("Edit the patterns"));
  fButton->setFixedSize(fEdit->sizeHint().height(), fEdit->sizeHint().height());
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(2);
  lLayout->addWidget(fEdit, 1);
  lLayout->addWidget(fButton);
  setFocusProxy(fEdit);
  // Typing only marks the text as changed. It is parsed when the text or the patterns are asked
  // for or the dialog is opened, not at each key.
  connect(fEdit, &QLineEdit::textChanged, this, [this] { fEditChanged = true; });
  connect(fButton, &QPushButton::clicked, this, &TQivPatternManagerEditEx::ButtonClick);
}

void TQivPatternManagerEditEx::SetText(const QString& pValue)
{
  fPatterns->Clear();
  if (!pValue.isEmpty())
    fPatterns->AddStrings(pValue, ptyInclude);
  fEdit->setText(pValue);
  // Cleared last, because setText above raises the flag through textChanged.
  fEditChanged = false;
}

QString TQivPatternManagerEditEx::Text()
{
  // Typed text is parsed first. The answer is then built from the patterns and may be written
  // differently from what was typed.
  if (fEditChanged)
    SetText(fEdit->text());
  return PatternsBoxText(fPatterns);
}

void TQivPatternManagerEditEx::SetPatterns(const Ref<IPatterns>& pValue)
{
  fPatterns->Clear();
  if (pValue)
    fPatterns->AddRange(pValue, false);
  RefreshEdit();
}

Ref<IPatterns> TQivPatternManagerEditEx::Patterns()
{
  if (fEditChanged)
    SetText(fEdit->text());
  return fPatterns;
}

void TQivPatternManagerEditEx::SetPatternManagerButtonEnabled(bool pValue)
{
  fButton->setEnabled(pValue);
}

void TQivPatternManagerEditEx::RefreshEdit()
{
  const QString lText = PatternsBoxText(fPatterns);
  fEdit->setText(lText);
  // A text of 300 pixels in a field of 200 gets a tooltip with the full text; one that fits clears
  // it. The width is compared at this moment, not again on resizing.
  fEdit->setToolTip(fEdit->fontMetrics().horizontalAdvance(lText) > fEdit->width() ? lText : QString());
}

void TQivPatternManagerEditEx::ButtonClick()
{
  // Without this the dialog would open with the patterns from before the user's last typing.
  if (fEditChanged)
    SetText(fEdit->text());
  // The dialog works on a copy, so fPatterns changes only once it has been accepted.
  const Ref<IPatterns> lCopy = Make<TPatternList>(false, ptyInclude, false);
  lCopy->AddRange(fPatterns, false);
  if (TPatternManagerEx::ShowPatternDialog(lCopy, PatternDialogConfig) != QDialog::Accepted)
    return;
  fPatterns->Assign(lCopy, true);
  RefreshEdit();
}
