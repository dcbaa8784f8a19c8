/*
 * Runs a modal-style dialog that tries one pattern out on a folder tree with its contents and on a
 * hand-made list of paths, colouring each path by how the pattern decides it. An edit in the
 * pattern editor reaches PatternManagerChange, which hands row 0 to fCore; the lists are then
 * recoloured by writing into their models, while the tree asks for its colours through a callback.
 * Both routes ask the same fCore, so SetPattern has to come before the recolouring. An error met
 * while colouring is shown in a label between editor and pages. The first show starts the session
 * and FormClose ends it, whether the window closes through done or is simply destroyed.
 */
#include "gui/options/Qiv.UI.PatternPreview.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/QivControls.FileList.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "shellitems/ShellLink.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The list of paths: the window's own menu instead of the shell's, Delete takes the
// selected rows off (never a file), and a double click does nothing.
class TPreviewPathList : public TQivFileList
{
public:
  TPreviewPathList(TPatternPreviewForm* pForm, QWidget* pParent)
      : TQivFileList(pParent)
      , fForm(pForm)
  {
  }

  QString ShowContextMenu(const QPoint& pGlobalPos) override
  {
    // exec returns after the menu has closed, so a chosen Delete Selected or Clear has already
    // changed the list by then.
    fForm->FileListPopupMenu()->exec(pGlobalPos);
    return {};
  }

protected:
  void keyPressEvent(QKeyEvent* pEvent) override
  {
    // Delete together with a modifier is not taken here and goes on to the base list.
    if (pEvent->key() == Qt::Key_Delete && pEvent->modifiers() == Qt::NoModifier) {
      fForm->DeleteSelectedPaths();
      pEvent->accept();
      return;
    }
    TQivFileList::keyPressEvent(pEvent);
  }
  // Accepting the event also keeps Qt from passing the double click on to the parent widget.
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override { pEvent->accept(); }

private:
  TPatternPreviewForm* fForm;
};

// The editor's targets are column ids, so the pattern targets are translated before they go into
// its rows and lists.
TShellColumnId PreviewTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// The rows of a list view in [pFirst, pLast] coloured by pColour (rows whose colour stayed
// undecided keep theirs).
template <typename TColourOf>
void ColourListRows(TQivBaseShellListModel* pModel, int pFirst, int pLast, TColourOf pColourOf)
{
  // Both ends are clamped to the model. Callers pass Count() - 1 as the last row, which is -1 for
  // an empty list, and the loop then does not run.
  for (int lRow = std::max(pFirst, 0); lRow <= pLast && lRow < pModel->Count(); ++lRow) {
    const TQivShellListItem& lItem = pModel->Item(lRow);
    // The row leading to the parent folder is no item of the folder shown, so it stays uncoloured.
    if (lItem.IsParentFolderItem)
      continue;
    // The item's own text style is passed back in, so only the colour changes.
    if (const std::optional<TPatternPreviewFormCore::TColour> lColour = pColourOf(lItem.Path()))
      pModel->SetItemTextStyle(lRow, FromQColor(TPatternPreviewForm::ItemColour(*lColour)), lItem.TextStyle);
  }
}

} // namespace

TPatternPreviewForm::TPatternPreviewForm(QWidget* pParent)
    : QDialog(pParent)
    , fShellLink(std::make_unique<TQivShellLink>(CreateShellHistory()))
{
  setObjectName(QStringLiteral("PatternPreviewForm"));
  setWindowTitle(TPatternPreviewFormCore::Caption());
  setMinimumSize(500, 400);
  resize(760, 560);

  // The editor: one row, no buttons, the Action and Type columns.
  fPatternManager = new TPatternManagerEx(this);
  fPatternManager->setObjectName(QStringLiteral("PatternManager"));
  fPatternManager->SetShowBottomButtons(false);
  TOptionalColumns lColumns;
  lColumns.Include(hcAction);
  lColumns.Include(hcPatternType);
  // hcButtons is left out, so the row offers no Add or Delete of its own and the editor takes its
  // 560 width.
  fPatternManager->SetOptionalColumns(lColumns);
  fPatternManager->Rows().SetDefaultPatternTarget(PreviewTarget(ptaFileName));
  fPatternManager->Rows().Targets().Assign({PreviewTarget(ptaFileName), PreviewTarget(ptaFullPath),
                                            PreviewTarget(ptaOwner), PreviewTarget(ptaParentFolderName),
                                            PreviewTarget(ptaAnyParentFolderName)});
  // Keeps an empty row in an otherwise empty editor, so there is a row 0 to type into and for
  // GetPattern to read.
  fPatternManager->SetInsertEmptyPanel(true);
  fPatternManager->setMinimumSize(420, 85);
  fPatternManager->setMaximumHeight(110);

  fLimitLabel = new QLabel(this);
  fLimitLabel->setObjectName(QStringLiteral("LimitLabel"));
  fLimitLabel->setAccessibleName(ResStr("Pattern error"));
  fLimitLabel->setWordWrap(true);
  fLimitLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Has to follow setTextInteractionFlags, because QLabel sets a focus policy of its own when text
  // is made selectable.
  fLimitLabel->setFocusPolicy(Qt::NoFocus);
  // NoteLimitError reads this hidden state to tell whether an error is already on display.
  fLimitLabel->hide();

  // The pages.
  fPageControl = new QTabWidget(this);
  fPageControl->setObjectName(QStringLiteral("PageControl"));
  fPageControl->setAccessibleName(ResStr("Preview pages"));
  fPageControl->setFocusPolicy(Qt::NoFocus); // its tab bar takes the focus

  auto* lExplorer = new QWidget;
  lExplorer->setObjectName(QStringLiteral("Explorer"));
  auto* lSplitter = new QSplitter(Qt::Horizontal, lExplorer);
  lSplitter->setObjectName(QStringLiteral("Splitter"));
  fShellTree = new TQivShellTree(lSplitter);
  fShellTree->setObjectName(QStringLiteral("QivShellTree"));
  fShellTree->setAccessibleName(ResStr("Folders"));
  fShellTree->SetShowHidden(true);
  fShellTree->SetFilter(QStringLiteral("*"));
  fShellTree->SetRootedAt(SF_DRIVES);
  // Tree and list get the same link, which ties the folder selected in one to the folder shown in
  // the other. The form owns the link; the views hold a plain pointer to it.
  fShellTree->SetShellLink(fShellLink.get());
  fShellList = new TQivShellList(lSplitter);
  fShellList->setObjectName(QStringLiteral("QivShellList"));
  fShellList->setAccessibleName(ResStr("Folder contents"));
  fShellList->SetShowHidden(true);
  fShellList->SetFilter(QStringLiteral("*"));
  fShellList->setSelectionBehavior(QAbstractItemView::SelectRows);
  fShellList->SetShellLink(fShellLink.get());
  lSplitter->addWidget(fShellTree);
  lSplitter->addWidget(fShellList);
  lSplitter->setStretchFactor(0, 1);
  lSplitter->setStretchFactor(1, 2);
  auto* lExplorerLayout = new QVBoxLayout(lExplorer);
  lExplorerLayout->addWidget(lSplitter);
  fPageControl->addTab(lExplorer, ResStr("&File Manager View"));

  auto* lList = new QWidget;
  lList->setObjectName(QStringLiteral("List"));
  fFileList = new TPreviewPathList(this, lList);
  fFileList->setObjectName(QStringLiteral("QivFileList"));
  fFileList->setAccessibleName(ResStr("List of paths"));
  // selectedRows, which DeleteSelectedPaths relies on, returns only rows selected in full, so the
  // selection must work by rows.
  fFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
  auto* lPanel1 = new QWidget(lList);
  lPanel1->setObjectName(QStringLiteral("Panel1"));
  auto* lPathLabel = new QLabel(ResStr("&Path:"), lPanel1);
  fPathEdit = new TQivPathEdit(lPanel1);
  fPathEdit->setObjectName(QStringLiteral("PathEdit"));
  fPathEdit->setAccessibleName(ResStr("Path"));
  fPathEdit->Edit()->setAccessibleName(ResStr("Path"));
  lPathLabel->setBuddy(fPathEdit->Edit());
  fAddButton = new QPushButton(ResStr("Add to List"), lPanel1);
  fAddButton->setObjectName(QStringLiteral("AddButton"));
  fAddButton->setAccessibleName(ResStr("Add to List"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and would take Enter from OK
  // while focused.
  fAddButton->setAutoDefault(false);
  fAddButton->setEnabled(false); // FormCreate
  auto* lPanelLayout = new QHBoxLayout(lPanel1);
  lPanelLayout->setContentsMargins(0, 0, 0, 0);
  lPanelLayout->addWidget(lPathLabel);
  lPanelLayout->addWidget(fPathEdit, 1);
  lPanelLayout->addWidget(fAddButton);
  auto* lListLayout = new QVBoxLayout(lList);
  lListLayout->addWidget(fFileList, 1);
  lListLayout->addWidget(lPanel1);
  fPageControl->addTab(lList, ResStr("&List of Paths"));
  fPageControl->setCurrentIndex(0);

  fFileListPopupMenu = new QMenu(this);
  fFileListPopupMenu->setObjectName(QStringLiteral("FileListPopupMenu"));
  QAction* lDeleteSelected = fFileListPopupMenu->addAction(ResStr("Delete Selected"));
  lDeleteSelected->setObjectName(QStringLiteral("DeleteSelectedMenuItem"));
  QAction* lClear = fFileListPopupMenu->addAction(ResStr("Clear"));
  lClear->setObjectName(QStringLiteral("ClearMenuItem"));

  // The buttons, and the help by F1.
  auto* lButtonPanel = new QWidget(this);
  lButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  auto* lHelpAction = new QAction(ResStr("&Help"), this);
  lHelpAction->setObjectName(QStringLiteral("HelpContents"));
  lHelpAction->setToolTip(ResStr("Display help file."));
  lHelpAction->setShortcut(QKeySequence::HelpContents);
  // This context needs the action to be added to the form itself; F1 then works wherever the focus
  // is within the window.
  lHelpAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(lHelpAction);
  fHelpButton = new QPushButton(lHelpAction->text(), lButtonPanel);
  fHelpButton->setObjectName(QStringLiteral("HelpButton"));
  fHelpButton->setAccessibleName(ResStr("Help"));
  fHelpButton->setToolTip(lHelpAction->toolTip());
  fHelpButton->setAutoDefault(false);
  fOKButton = new QPushButton(ResStr("&OK"), lButtonPanel);
  fOKButton->setObjectName(QStringLiteral("OKButton"));
  fOKButton->setAccessibleName(ResStr("OK"));
  fOKButton->setDefault(true);
  fCancelButton = new QPushButton(ResStr("&Cancel"), lButtonPanel);
  fCancelButton->setObjectName(QStringLiteral("CancelButton"));
  fCancelButton->setAccessibleName(ResStr("Cancel"));
  fCancelButton->setAutoDefault(false);
  auto* lButtons = new QHBoxLayout(lButtonPanel);
  lButtons->setContentsMargins(0, 0, 0, 0);
  lButtons->addWidget(fHelpButton);
  lButtons->addStretch(1);
  lButtons->addWidget(fOKButton);
  lButtons->addWidget(fCancelButton);

  auto* lLayout = new QVBoxLayout(this);
  lLayout->addWidget(fPatternManager);
  lLayout->addWidget(fLimitLabel);
  lLayout->addWidget(fPageControl, 1);
  lLayout->addWidget(lButtonPanel);

  // Each call places its second widget after its first, so the calls must run in this order to
  // form one chain.
  setTabOrder(fPatternManager->View(), fPageControl);
  setTabOrder(fPageControl, fShellTree);
  setTabOrder(fShellTree, fShellList);
  setTabOrder(fShellList, fFileList);
  setTabOrder(fFileList, fPathEdit);
  setTabOrder(fPathEdit, fAddButton);
  setTabOrder(fAddButton, fHelpButton);
  setTabOrder(fHelpButton, fOKButton);
  setTabOrder(fOKButton, fCancelButton);

  connect(fPatternManager, &TPatternManagerEx::Changed, this, &TPatternPreviewForm::PatternManagerChange);
  // The tree pulls its colours node by node through this callback, so nodes that appear later are
  // coloured without a pass over the tree.
  fShellTree->ShellModel()->OnNodeTextColor = [this](const TQivShellTreeNode& pNode) {
    return NodeColour(pNode.Path());
  };
  // Populated recolours the whole folder; rowsInserted below covers rows that arrive afterwards,
  // such as a single new file.
  connect(fShellList, &TQivShellList::Populated, this,
          [this] { ColourShellList(0, fShellList->Model()->Count() - 1); });
  connect(fShellList->Model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int pFirst, int pLast) { ColourShellList(pFirst, pLast); });
  // A path added by AddButtonClick gets its colour here, from the pattern set at that moment.
  connect(fFileList->Model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int pFirst, int pLast) { ColourFileList(pFirst, pLast); });
  connect(fPathEdit, &TQivPathEdit::Changed, this,
          [this] { fAddButton->setEnabled(TPatternPreviewFormCore::CanAddPath(fPathEdit->Path())); });
  connect(fAddButton, &QPushButton::clicked, this, &TPatternPreviewForm::AddButtonClick);
  connect(lDeleteSelected, &QAction::triggered, this, &TPatternPreviewForm::DeleteSelectedPaths);
  connect(lClear, &QAction::triggered, this, &TPatternPreviewForm::ClearPaths);
  connect(lHelpAction, &QAction::triggered, this,
          [this] { ShowHelpTopic(this, property("HelpContext").toInt(), QString()); });
  // The button triggers the action, so a click and F1 take the same route.
  connect(fHelpButton, &QPushButton::clicked, lHelpAction, &QAction::trigger);
  connect(fOKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Members are destroyed before QWidget deletes the child widgets. Left to that, fShellLink would
// be gone while tree and list still point to it, hence the explicit deletion of the pages in the
// body.
TPatternPreviewForm::~TPatternPreviewForm()
{
  // Reads the selected folder from the tree, so it must run before the pages are deleted. After
  // done has closed the window it does nothing.
  FormClose();
  // The callback captures this form and must not be called while the form is being taken down.
  fShellTree->ShellModel()->OnNodeTextColor = nullptr;
  // The views go before the link they follow.
  delete fPageControl;
}

QColor TPatternPreviewForm::ItemColour(TPatternPreviewFormCore::TColour pColour)
{
  return pColour == TPatternPreviewFormCore::pcGreen ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
}

// Puts pPattern into the editor in place of the rows there. An error is shown and a pattern not
// accepted is dropped silently; both leave the editor as it was. A folder that comes with the
// pattern is selected at once if the window has been shown, otherwise showEvent selects it.
void TPatternPreviewForm::AddPattern(const Ref<IPattern>& pPattern)
{
  const TPatternPreviewFormCore::TAddPattern lAdd = TPatternPreviewFormCore::AddPattern(pPattern);
  if (!lAdd.Error.isEmpty()) {
    TDialog::ShowError(QString(), lAdd.Error);
    return;
  }
  if (!lAdd.Accepted)
    return;
  const Ref<IPatterns> lList = Make<TPatternList>(false, ptyInclude, false);
  lList->Add(pPattern);
  fPatternManager->Assign(lList);
  if (!lAdd.Folder.isEmpty()) {
    fPatternFolder = lAdd.Folder;
    if (fShown)
      fShellTree->SetSelectedFolder(fPatternFolder);
  }
}

// The preview works on the first row alone; without rows the result is null.
Ref<IPattern> TPatternPreviewForm::GetPattern()
{
  TPatternRowCore* lRow = fPatternManager->Rows().Row(0);
  return lRow ? lRow->Pattern() : Ref<IPattern>();
}

// Qt sends show events again, for instance after the window was minimised, so the setup runs on
// the first one only.
void TPatternPreviewForm::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  if (fShown)
    return;
  // Also arms FormClose: a form that was never shown neither stores a folder nor touches the
  // previews switch.
  fShown = true;
  // The root first, then the folder kept from the last time, or the pattern's own.
  fShellTree->SetSelectedFolder(QStringLiteral("/"));
  const QString lFolder =
      fPatternFolder.isEmpty() ? TPatternPreviewFormCore::StoredFolder(fShellTree->SelectedFolder()) : fPatternFolder;
  if (!lFolder.isEmpty())
    fShellTree->SetSelectedFolder(lFolder);
  // Held off until FormClose allows previews again, so the editor in this window opens no second
  // preview on a double click.
  TPatternPreviewFormCore::SetPreviewsAllowed(false);
  // Colours the views for a pattern that was put in before the window was shown.
  PatternManagerChange();
  fPatternManager->View()->setFocus();
}

// OK, Cancel and closing the window all end up here. An accepted close is first checked against
// the pattern; on an error the method returns before QDialog::done, so the window stays open and
// previews stay off. Cancel skips the check.
void TPatternPreviewForm::done(int pResult)
{
  if (pResult == QDialog::Accepted) {
    const QString lError = TPatternPreviewFormCore::CloseWithOkError(GetPattern());
    if (!lError.isEmpty()) {
      TDialog::ShowError(QString(), lError);
      return;
    }
  }
  FormClose();
  QDialog::done(pResult);
}

// Ends the session once: fClosed makes the second call, from the destructor after done, a no-op.
// An empty selected folder leaves the stored one as it is.
void TPatternPreviewForm::FormClose()
{
  if (!fShown || fClosed)
    return;
  fClosed = true;
  TPatternPreviewFormCore::SetPreviewsAllowed(true);
  const QString lFolder = fShellTree->SelectedFolder();
  if (!lFolder.isEmpty())
    TPatternPreviewFormCore::StoreFolder(lFolder);
}

// Brings all views in line with the edited pattern. With no rows it returns early, and the
// previous pattern and colours stay.
void TPatternPreviewForm::PatternManagerChange()
{
  if (fPatternManager->Rows().Count() == 0)
    return;
  fCore.SetPattern(GetPattern());
  ColourFileList(0, fFileList->Model()->Count() - 1);
  // The tree holds no colours set from here; it is told to ask NodeColour again.
  fShellTree->ShellModel()->NodeTextColorsChanged();
  ColourShellList(0, fShellList->Model()->Count() - 1);
  // Called directly, because NoteLimitError only ever brings an error up. This call also hides the
  // label when the new pattern has none.
  ShowLimitError();
}

void TPatternPreviewForm::ColourFileList(int pFirst, int pLast)
{
  ColourListRows(fFileList->Model(), pFirst, pLast, [this](const QString& pPath) { return fCore.ColourOf(pPath); });
  NoteLimitError();
}

void TPatternPreviewForm::ColourShellList(int pFirst, int pLast)
{
  ColourListRows(fShellList->Model(), pFirst, pLast, [this](const QString& pPath) { return fCore.ColourOf(pPath); });
  NoteLimitError();
}

// An undecided path gives an invalid QColor, meaning no colour of its own.
QColor TPatternPreviewForm::NodeColour(const QString& pPath)
{
  const std::optional<TPatternPreviewFormCore::TColour> lColour = fCore.ColourOf(pPath);
  NoteLimitError();
  return lColour ? ItemColour(*lColour) : QColor();
}

// Called after every colouring, so it must be cheap and must not repeat itself: it queues at most
// one notice and none while the label is showing. If 200 nodes meet the error in one drawing, the
// first queues the notice and the other 199 return at once.
void TPatternPreviewForm::NoteLimitError()
{
  // Told after the drawing or colouring that met it, not inside it.
  if (fLimitNoticeQueued || fCore.LimitError().isEmpty() || fLimitLabel->isVisibleTo(this))
    return;
  fLimitNoticeQueued = true;
  QMetaObject::invokeMethod(this, &TPatternPreviewForm::ShowLimitError, Qt::QueuedConnection);
}

// Runs both queued and directly from PatternManagerChange. A notice still waiting after a direct
// call does no harm, as it shows the error current when it runs.
void TPatternPreviewForm::ShowLimitError()
{
  fLimitNoticeQueued = false;
  QString lText = fCore.LimitError();
  lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  fLimitLabel->setText(lText);
  fLimitLabel->setVisible(!lText.isEmpty());
}

void TPatternPreviewForm::AddButtonClick()
{
  const QString lPath = TPatternPreviewFormCore::PathToAdd(fPathEdit->Path());
  if (lPath.isEmpty())
    return;
  try {
    // Inserting the row triggers its colouring through rowsInserted. Only the argument error is
    // caught here; other exceptions pass on.
    fFileList->Add(lPath);
  } catch (const EArgumentException& e) {
    TDialog::ShowError(e, QString(), false); // not an absolute path
  }
}

void TPatternPreviewForm::DeleteSelectedPaths()
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fFileList->selectionModel()->selectedRows())
    lRows.append(lIndex.row());
  // Rows go from the bottom up, since a removal shifts the rows below it. With rows 1 and 3
  // selected, taking 3 first leaves 1 valid; taking 1 first would move the old row 3 to 2, and the
  // wrong path would go.
  std::sort(lRows.begin(), lRows.end(), std::greater<int>());
  for (int lRow : lRows)
    fFileList->RemoveItem(lRow);
}

void TPatternPreviewForm::ClearPaths()
{
  fFileList->Clear();
}
