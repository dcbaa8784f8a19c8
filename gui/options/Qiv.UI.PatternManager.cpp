/*
 * Wires a list view, an edit field and two buttons to a TQivPatternListModel, which holds the
 * patterns. Clicks, keys and menu entries end in model calls; the model's Changed signal comes
 * back, refreshes the buttons and is passed on to the owner. UpdateButtons decides the button
 * states and whether the edit field takes over the current row's text, steered by its pSender
 * argument. Where the code itself fills the edit field it blocks the field's signals, so that this
 * is not taken for typing. Exceptions from the Add button and from pattern files are caught here
 * and shown.
 */
#include "gui/options/Qiv.UI.PatternManager.h"

#include "classification/Qiv.SaveDialogProperties.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int cAddImage = 248;
constexpr int cRemoveImage = 254;
// Equals the left and right margins of the panel layout, 5 + 8. A pane of 145 therefore leaves 132
// for the edit field and the buttons; change the margins and this value together.
constexpr int cPaneInset = 13;

// Works on its own copy, so the caller's caption keeps its shortcut mark. Used for accessible
// names and for measuring text, where the ampersand must not count.
QString Plain(QString pCaption)
{
  return pCaption.remove(QLatin1Char('&'));
}

} // namespace

TQivPatternManager::TQivPatternManager(QWidget* pParent)
    : QWidget(pParent)
    , fModel(new TQivPatternListModel(this))
    , fListBox(new QListView(this))
    , fPanel(new QWidget(this))
    , fEdit(new QLineEdit(fPanel))
    , fAddButton(new TButtonEx(ResStr("Add &Pattern"), fPanel))
    , fRemoveButton(new TButtonEx(ResStr("Re&move"), fPanel))
{
  resize(250, 150);
  fListBox->setObjectName(QStringLiteral("ListBox"));
  fListBox->setModel(fModel);
  fListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fListBox->setUniformItemSizes(true);
  fListBox->setEditTriggers(QAbstractItemView::EditKeyPressed);
  fListBox->setContextMenuPolicy(Qt::DefaultContextMenu);
  fListBox->setAccessibleName(ResStr("Patterns"));
  // Two filters are needed: key presses arrive at the list view itself, context menu events at its
  // viewport.
  fListBox->installEventFilter(this);
  fListBox->viewport()->installEventFilter(this);

  fEdit->setObjectName(QStringLiteral("Edit"));
  fEdit->setToolTip(ResStr("Enter a pattern"));
  fEdit->setAccessibleName(ResStr("Enter a pattern"));
  // A pattern too long is refused with a message when it is added, not cut off here.
  fEdit->setMaxLength(std::numeric_limits<int>::max());
  fEdit->installEventFilter(this);

  const auto lSetUpButton = [](TButtonEx* pButton, const QString& pHint, int pImage) {
    pButton->setToolTip(pHint);
    pButton->setAccessibleName(Plain(pButton->text()));
    pButton->setAccessibleDescription(pHint);
    pButton->SetImageMargins(QMargins(8, 0, 8, 0));
    pButton->SetImageAlignment(iaLeft);
    pButton->setFixedHeight(25);
    // An auto-default button in a dialog would answer Enter whenever it has the focus.
    // UpdateButtons makes the Add button the default explicitly instead.
    pButton->setAutoDefault(false);
    if (TQivVirtualImageList* lImages = TQivResources::GetVirtualImageList(pButton))
      pButton->SetImage(lImages->Icon(TQivResources::Instance().GetIndexForCurrentTheme(pImage)));
  };
  lSetUpButton(fAddButton, ResStr("Add the entered pattern"), cAddImage);
  lSetUpButton(fRemoveButton, ResStr("Removes the selected pattern(s) from the list."), cRemoveImage);
  fRemoveButton->setEnabled(false);

  auto* lPanelLayout = new QVBoxLayout(fPanel);
  lPanelLayout->setContentsMargins(5, 0, 8, 0);
  lPanelLayout->setSpacing(0);
  lPanelLayout->addWidget(fEdit);
  lPanelLayout->addSpacing(10);
  lPanelLayout->addWidget(fAddButton);
  lPanelLayout->addSpacing(5);
  lPanelLayout->addWidget(fRemoveButton);
  lPanelLayout->addStretch(1);
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  lLayout->addWidget(fListBox, 1);
  lLayout->addWidget(fPanel);
  SetRightPaneWidth(fRightPaneWidth);
  setTabOrder(fListBox, fEdit);
  setTabOrder(fEdit, fAddButton);
  setTabOrder(fAddButton, fRemoveButton);

  connect(fEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(fEdit); });
  connect(fAddButton, &QPushButton::clicked, this, &TQivPatternManager::AddButtonClick);
  connect(fRemoveButton, &QPushButton::clicked, this, &TQivPatternManager::RemoveSelected);
  // Both signals are needed. A click on the row that is already current changes no current index
  // but must still bring its text back into the edit field, and moving with the arrow keys gives
  // no click.
  connect(fListBox, &QListView::clicked, this, [this] { UpdateButtons(fListBox); });
  // setModel gives the view a new selection model, so this connection has to come after it.
  connect(fListBox->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(fListBox); });
  connect(fModel, &TQivPatternListModel::Changed, this, [this] {
    UpdateButtons();
    Q_EMIT Changed();
  });
  UpdateButtons();
}

void TQivPatternManager::SetRightPaneWidth(int pValue)
{
  fRightPaneWidth = pValue;
  fPanel->setFixedWidth(pValue);
  fEdit->setFixedWidth(pValue - cPaneInset);
  fAddButton->setFixedWidth(pValue - cPaneInset);
  fRemoveButton->setFixedWidth(pValue - cPaneInset);
}

void TQivPatternManager::SetShowCheckBoxes(bool pValue)
{
  fModel->SetShowCheckBoxes(pValue);
  // The menu's entries depend on this setting. Deleting the menu and clearing the pointer makes
  // ListPopupMenu build a fitting one at the next request.
  delete fListPopupMenu;
  fListPopupMenu = nullptr;
}

void TQivPatternManager::SetAllowEdit(bool pValue)
{
  fModel->SetAllowEdit(pValue);
  delete fListPopupMenu;
  fListPopupMenu = nullptr;
}

// If the model throws, the edit field is not reached and keeps the refused text. Otherwise the
// field takes the text of the current item, or is emptied when there is none. The model's row is
// returned; AddButtonClick takes a negative one to mean that there is no row to go to.
int TQivPatternManager::AddString(const QString& pString, bool pAutoCheck, int pImageIndex)
{
  const int lRow = fModel->AddString(pString, pAutoCheck, pImageIndex);
  // Unblocked, textChanged would run UpdateButtons as if the user were typing.
  fEdit->blockSignals(true);
  fEdit->setText(SelectedText());
  fEdit->blockSignals(false);
  UpdateButtons();
  return lRow;
}

bool TQivPatternManager::Selected(int pRow) const
{
  return fListBox->selectionModel()->isSelected(fModel->index(pRow));
}

void TQivPatternManager::SetSelected(int pRow, bool pValue)
{
  fListBox->selectionModel()->select(fModel->index(pRow),
                                     pValue ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QList<int> TQivPatternManager::SelectedRows() const
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fListBox->selectionModel()->selectedIndexes())
    lRows.append(lIndex.row());
  // The selection model gives its indexes in no promised order; callers get the rows ascending.
  std::sort(lRows.begin(), lRows.end());
  return lRows;
}

// Goes by the current item, not the selection: with three rows selected it still gives the one
// text that has the list's cursor.
QString TQivPatternManager::SelectedText() const
{
  const QModelIndex lCurrent = fListBox->currentIndex();
  return lCurrent.isValid() ? fModel->Item(lCurrent.row()) : QString();
}

void TQivPatternManager::SetAddButtonCaption(const QString& pCaption)
{
  // The growth is measured before SetCaption replaces the old text. A caption 20 pixels wider
  // takes a pane of 145 to 165; a shorter one leaves the pane as it is.
  const QFontMetrics lMetrics(fAddButton->font());
  const int lGrowth =
      lMetrics.horizontalAdvance(Plain(pCaption)) - lMetrics.horizontalAdvance(Plain(fAddButton->text()));
  fAddButton->SetCaption(pCaption);
  fAddButton->setAccessibleName(Plain(pCaption));
  if (lGrowth > 0)
    SetRightPaneWidth(fRightPaneWidth + lGrowth);
}

void TQivPatternManager::AddButtonClick()
{
  if (!fEdit->text().isEmpty()) {
    try {
      // Adding "b" first puts the text of the old current item into the edit field; making the new
      // row current then brings "b" back through UpdateButtons. selectAll below lets the next
      // typed pattern replace it.
      const int lRow = AddString(fEdit->text(), true, 0);
      if (lRow >= 0)
        fListBox->setCurrentIndex(fModel->index(lRow));
    } catch (const std::exception& e) {
      ShowError(e);
    }
    fEdit->selectAll();
  }
  // The focus moves before UpdateButtons runs, because the default state of the Add button depends
  // on the edit field having it.
  fEdit->setFocus();
  UpdateButtons(fAddButton);
}

void TQivPatternManager::RemoveSelected()
{
  const QModelIndex lCurrent = fListBox->currentIndex();
  if (!lCurrent.isValid())
    return;
  // The model is given the current row as well as the selected ones and answers with the row to
  // make current, negative for none. Without a current item nothing is removed, even if rows are
  // selected.
  const int lIndex = fModel->RemoveRows(SelectedRows(), lCurrent.row());
  if (lIndex >= 0)
    fListBox->setCurrentIndex(fModel->index(lIndex));
  UpdateButtons(fRemoveButton);
}

void TQivPatternManager::UpdateButtons(QObject* pSender)
{
  const bool lHasText = !fEdit->text().isEmpty();
  fAddButton->setEnabled(lHasText);
  fAddButton->setDefault(lHasText && fEdit->hasFocus());
  const QModelIndex lCurrent = fListBox->currentIndex();
  fRemoveButton->setEnabled(lCurrent.isValid());
  // Text being typed is left alone, even when it has just been emptied. A call from the list or
  // the Remove button replaces it with the current row's text; other callers fill only an empty
  // field. With "abc" entered, clicking the row "*.txt" shows "*.txt", while a call from the Add
  // button keeps "abc".
  if (lCurrent.isValid() && ((!lHasText && pSender != fEdit) || pSender == fListBox || pSender == fRemoveButton)) {
    fEdit->blockSignals(true);
    fEdit->setText(fModel->Item(lCurrent.row()));
    fEdit->blockSignals(false);
    // Set by hand because the blocked signal does not bring the button up to date.
    fAddButton->setEnabled(!fEdit->text().isEmpty());
  }
}

void TQivPatternManager::RenameSelected()
{
  const QModelIndex lCurrent = fListBox->currentIndex();
  if (lCurrent.isValid() && fModel->AllowEdit())
    fListBox->edit(lCurrent);
}

// Export and import both take the separator from here, so a file is read back with the one it was
// written with as long as the regional setting stays the same.
QString TQivPatternManager::ListSeparator()
{
  return TListSeparatorTypeHelper::RegionalListSeparator();
}

void TQivPatternManager::ShowError(const std::exception& pError)
{
  TDialog::ShowError(pError, QString(), false);
}

void TQivPatternManager::ExportPatternsTo(const QString& pPath, bool pCheckedOnly)
{
  try {
    fModel->ExportPatterns(pPath, pCheckedOnly, ListSeparator());
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TQivPatternManager::ImportPatternsFrom(const QString& pPath)
{
  try {
    fModel->ImportPatterns(pPath, ListSeparator());
  } catch (const std::exception& e) {
    ShowError(e);
  }
}

void TQivPatternManager::ExportPatterns()
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Save patterns as XML file"), {ffText, ffCsv, ffXml, ffAllFiles}, ffXml);
  lProperties.DefaultExtension = QStringLiteral("xml");
  lProperties.Options = TFileDialogOptions{fdoOverWritePrompt};
  lProperties.CheckBoxCaption1 = ResStr("&Export checked patterns only");
  lProperties.CheckState1 = false;
  if (TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(this, lProperties))
    ExportPatternsTo(lProperties.FileName, lProperties.CheckState1);
}

void TQivPatternManager::ImportPatterns()
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Load patterns from XML file"), {ffText, ffCsv, ffXml, ffAllFiles}, ffXml);
  lProperties.FileName.clear();
  lProperties.DefaultExtension = QStringLiteral("xml");
  lProperties.Options = TFileDialogOptions{fdoFileMustExist};
  if (TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(this, lProperties))
    ImportPatternsFrom(lProperties.FileName);
}

QMenu* TQivPatternManager::ListPopupMenu()
{
  if (fListPopupMenu)
    return fListPopupMenu;
  fListPopupMenu = new QMenu(this);
  fListPopupMenu->setObjectName(QStringLiteral("ListPopupMenu"));
  fListPopupMenu->setToolTipsVisible(true);
  const auto lItem = [this](const char* pCaption, const char* pHint, auto pAction) {
    QAction* lAction = fListPopupMenu->addAction(ResStr(pCaption));
    lAction->setToolTip(ResStr(pHint));
    lAction->setStatusTip(ResStr(pHint));
    connect(lAction, &QAction::triggered, this, pAction);
    return lAction;
  };
  // Collects the entries that act on selected rows, so that the handler below can switch them
  // together.
  QList<QAction*> lNeedSelection;
  if (fModel->AllowEdit())
    lNeedSelection.append(lItem("Edit Pattern", "Edit the selected pattern", [this] { RenameSelected(); }));
  lNeedSelection.append(
      lItem("Re&move", "Removes the selected pattern(s) from the list.", [this] { RemoveSelected(); }));
  fListPopupMenu->addSeparator();
  if (fModel->ShowCheckBoxes()) {
    lNeedSelection.append(lItem("Check", "Check the selected pattern", [this] { CheckSelected(true); }));
    lNeedSelection.append(lItem("Uncheck", "Uncheck the selected pattern", [this] { CheckSelected(false); }));
    fListPopupMenu->addSeparator();
  }
  lItem("&Import...", "Import patterns from an XML file that was exported before", [this] { ImportPatterns(); });
  QAction* lExport =
      lItem("&Export...", "Export the patterns as XML file to restore it later", [this] { ExportPatterns(); });
  // The menu is kept between uses, so the enabled states are worked out at each opening and not
  // when it is built. The captured actions belong to the menu, and the connection ends with it.
  connect(fListPopupMenu, &QMenu::aboutToShow, this, [this, lNeedSelection, lExport] {
    const bool lSelected = fListBox->selectionModel()->hasSelection();
    for (QAction* lAction : lNeedSelection)
      lAction->setEnabled(lSelected);
    lExport->setEnabled(fModel->Count() > 0);
  });
  return fListPopupMenu;
}

bool TQivPatternManager::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fEdit) {
    if (pEvent->type() == QEvent::KeyPress) {
      const auto* lKey = static_cast<QKeyEvent*>(pEvent);
      // Refreshing first matters for Enter: with an empty field the Add button is disabled and
      // click does nothing. The key is consumed either way and does not reach a dialog's default
      // button.
      UpdateButtons(fEdit);
      if (lKey->key() == Qt::Key_Return || lKey->key() == Qt::Key_Enter) {
        fAddButton->click();
        return true;
      }
    } else if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::FocusOut) {
      // Gaining or losing the focus changes whether the Add button is the default.
      UpdateButtons(fEdit);
    }
  } else if (pWatched == fListBox && pEvent->type() == QEvent::KeyPress) {
    const auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (lKey->key() == Qt::Key_F2 && lKey->modifiers() == Qt::NoModifier) {
      if (fListBox->selectionModel()->hasSelection())
        RenameSelected();
      // F2 is consumed even without a selection, so the view's own edit trigger does not start an
      // editor.
      return true;
    }
    if (lKey->key() == Qt::Key_Delete && lKey->modifiers() == Qt::NoModifier) {
      RemoveSelected();
      return true;
    }
  } else if (pWatched == fListBox->viewport() && pEvent->type() == QEvent::ContextMenu) {
    const auto* lMenuEvent = static_cast<QContextMenuEvent*>(pEvent);
    ListPopupMenu()->popup(lMenuEvent->globalPos());
    return true;
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

void TQivPatternManager::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  // Only the change to enabled needs the refresh, as the buttons' states follow the text and the
  // current row.
  if (pEvent->type() == QEvent::EnabledChange && isEnabled())
    UpdateButtons();
}

bool TQivPatternManager::ShowPatternDialog(QStringList& pPatterns, const QString& pMessageText,
                                           bool pReturnUncheckedPatternsOnly)
{
  auto* lControl = new TQivPatternManager();
  lControl->Assign(pPatterns, true);
  TSingleControlDialog lDialog(lControl);
  lDialog.SetMessageText(pMessageText);
  if (lDialog.Show() != QDialog::Accepted)
    return false;
  // One flag sets both arguments, in opposite senses: the prefix is asked for only when unchecked
  // patterns are part of the result.
  pPatterns = lControl->GetStrings(pReturnUncheckedPatternsOnly, !pReturnUncheckedPatternsOnly);
  return true;
}
