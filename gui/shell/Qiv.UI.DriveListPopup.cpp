/*
 * Builds the popup around a checkable drive list and carries out the commands that change it. Each
 * command is a QAction, so the button bar and the context menu run the same code. Paths reach the
 * list from a folder browser, a typed entry, a text file or the clipboard, and removed ones go on
 * the list's exclude list, so a path added again has to be taken off it. The popup also filters
 * the list's key events to handle paste itself, and the remove command is enabled from the list's
 * selection.
 */
#include "gui/shell/Qiv.UI.DriveListPopup.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/foundation/Qiv.UI.ResizerPanel.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.Shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The text of a caption without its accelerator marks and the dots of a dialog command.
QString PlainCaption(QString pCaption)
{
  // Every "&" goes, a doubled one too, and only a trailing run of three full stops is cut: "Import
  // paths from file..." becomes "Import paths from file", while "&Add (UNC-)path" becomes "Add
  // (UNC-)path".
  pCaption.remove(u'&');
  if (pCaption.endsWith(QStringLiteral("...")))
    pCaption.chop(3);
  return pCaption;
}

} // namespace

// The order matters here: the actions are made first, since the menu takes them in and the buttons
// copy their text, icon and tool tip. The parts are children of the popup or of its button bar, so
// Qt deletes them with it.
TQivDriveListPopup::TQivDriveListPopup(QWidget* pOwner)
    : TQivAutoHideForm(pOwner)
    , fDriveList(new TQivDriveList(this))
    , fPopupButtonPanel(new QFrame(this))
    , fBrowseButton(new QPushButton(fPopupButtonPanel))
    , fAddUNCPathButton(new QPushButton(fPopupButtonPanel))
    , fContextMenu(new QMenu(this))
{
  setObjectName(QStringLiteral("DriveListPopup"));
  setAccessibleName(ResStr("Search locations"));
  SetBorderWidth(1);
  resize(566, 263);
  // This minimum height is also the lower bound that SetPopupHeight clamps to.
  setMinimumSize(400, 200);

  fDriveList->SetCheckboxes(true);
  fDriveList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fDriveList->setFrameShape(QFrame::NoFrame);
  fDriveList->SetStatusBarColor(59392);
  // The filter is what lets eventFilter take the paste key before the list handles it.
  fDriveList->installEventFilter(this);
  fDriveList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fDriveList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pAt) {
    UpdateActions();
    // For a scroll area the requested position is in viewport coordinates, so it is mapped through
    // the viewport; mapping it through the list itself would shift the menu by the height of the
    // header.
    fContextMenu->popup(fDriveList->viewport()->mapToGlobal(pAt));
  });

  fRemoveFromDriveListAction = NewAction(QStringLiteral("RemoveFromDriveListAction"), ResStr("&Remove path from list"),
                                         ResStr("Remove the selected path or drive permanently from the list."));
  fBrowseAndAddPathAction = NewAction(QStringLiteral("BrowseAndAddPathAction"), ResStr("Browse and add &path"),
                                      ResStr("Browse for an additional drive or path using a dialog box."));
  fBrowseAndAddPathAction->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  fAddUNCPathAction = NewAction(QStringLiteral("AddUNCPathAction"), ResStr("&Add (UNC-)path"),
                                ResStr("Enter a local or network path manually."));
  fAddUNCPathAction->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  fImportPathsFromClipboardAction =
      NewAction(QStringLiteral("ImportPathsFromClipboardAction"), ResStr("Import paths from clipboard"),
                ResStr("Import all paths currently contained in the clipboard into the list."));
  fImportPathstoDriveListAction =
      NewAction(QStringLiteral("ImportPathstoDriveListAction"), ResStr("Import paths from file..."),
                ResStr("Opens a text file with paths and adds them to the list."));
  fDriveViewCopyAction = NewAction(QStringLiteral("DriveViewCopyAction"), ResStr("&Copy list to clipboard"),
                                   ResStr("Copy the contents of the list to the clipboard."));
  fResetToDefaultAction =
      NewAction(QStringLiteral("ResetToDefaultAction"), ResStr("Reset to default"),
                ResStr("Resets the drive list to its default state, where all drives are listed. Paths that were added "
                       "manually will be removed again. "));

  fContextMenu->setObjectName(QStringLiteral("ContextMenu"));
  fContextMenu->addAction(fBrowseAndAddPathAction);
  fContextMenu->addAction(fAddUNCPathAction);
  fContextMenu->addAction(fRemoveFromDriveListAction);
  fContextMenu->addSeparator();
  fContextMenu->addAction(fImportPathsFromClipboardAction);
  fContextMenu->addAction(fImportPathstoDriveListAction);
  fContextMenu->addAction(fDriveViewCopyAction);
  fContextMenu->addSeparator();
  fContextMenu->addAction(fResetToDefaultAction);
  connect(fContextMenu, &QMenu::aboutToShow, this, &TQivDriveListPopup::UpdateActions);

  connect(fRemoveFromDriveListAction, &QAction::triggered, this, &TQivDriveListPopup::RemoveSelected);
  connect(fBrowseAndAddPathAction, &QAction::triggered, this, &TQivDriveListPopup::BrowseForFolder);
  connect(fAddUNCPathAction, &QAction::triggered, this, &TQivDriveListPopup::AddUNCPath);
  connect(fImportPathsFromClipboardAction, &QAction::triggered, this,
          [this] { ImportPathsFromClipboard(fDriveList, true); });
  connect(fImportPathstoDriveListAction, &QAction::triggered, this, &TQivDriveListPopup::ImportFromFile);
  connect(fDriveViewCopyAction, &QAction::triggered, this, [this] {
    // the list as it is shown: one line a row, the shown columns separated by tabs
    QApplication::clipboard()->setText(ListText());
  });
  connect(fResetToDefaultAction, &QAction::triggered, this, &TQivDriveListPopup::ResetToDefault);
  // The connection belongs to the selection model the list has at this moment. If the list were
  // given another one later, the remove action would no longer follow the selection until this is
  // connected again.
  connect(fDriveList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TQivDriveListPopup::UpdateActions);

  // the button bar: browse and type a path at the left, the grip that sizes the popup at
  // the right
  fPopupButtonPanel->setObjectName(QStringLiteral("PopupButtonPanel"));
  fPopupButtonPanel->setAccessibleName(ResStr("Add locations"));
  fPopupButtonPanel->setFrameShape(QFrame::NoFrame);
  fPopupButtonPanel->setFixedHeight(41);
  auto* lButtons = new QHBoxLayout(fPopupButtonPanel);
  lButtons->setContentsMargins(6, 7, 0, 6);
  // Text, icon and tool tip are copied once, so a later change to an action does not show on its
  // button. A click only triggers the action, and a disabled action ignores that.
  for (const auto& [lButton, lAction, lName] :
       {std::tuple{fBrowseButton, fBrowseAndAddPathAction, QStringLiteral("BrowseAndAddPathPopupButton")},
        std::tuple{fAddUNCPathButton, fAddUNCPathAction, QStringLiteral("AddUNCPathPopupButton")}}) {
    lButton->setObjectName(lName);
    lButton->setFixedHeight(26);
    lButton->setText(lAction->text());
    lButton->setIcon(lAction->icon());
    lButton->setToolTip(lAction->toolTip());
    lButton->setAccessibleName(PlainCaption(lAction->text()));
    connect(lButton, &QPushButton::clicked, lAction, &QAction::trigger);
    lButtons->addWidget(lButton);
  }
  lButtons->addStretch();

  auto* lLayout = new QVBoxLayout(this);
  // The margin of 1 on each side leaves room for the border width set above; without it the
  // children would cover the border.
  lLayout->setContentsMargins(1, 1, 1, 1);
  lLayout->setSpacing(0);
  // The stretch of 1 gives the list all the extra height when the popup grows, while the button
  // bar keeps its fixed 41 pixels.
  lLayout->addWidget(fDriveList, 1);
  auto* lBevel = new QFrame(this);
  lBevel->setFrameShape(QFrame::HLine);
  lBevel->setFrameShadow(QFrame::Sunken);
  lLayout->addWidget(lBevel);
  lLayout->addWidget(fPopupButtonPanel);
  setFocusProxy(fDriveList);
  setFocusPolicy(Qt::NoFocus);
  // The grip is not put in the layout. Being created last, it is stacked above the button bar and
  // the list, so they cannot cover it.
  auto* lGrip = new TResizerGrip(this);
  lGrip->setObjectName(QStringLiteral("ResizerGrip"));
  lGrip->setAccessibleName(ResStr("Resize"));
  lGrip->SetResizeComponent(this);
  UpdateActions();
}

void TQivDriveListPopup::SetPopupHeight(int pValue)
{
  constexpr int cMaxHeight = 4096;
  // The width stays as it is. With the minimum height of 200 from the constructor, 100 becomes
  // 200, 300 stays 300 and 5000 becomes 4096. The minimum height must not exceed cMaxHeight, since
  // std::clamp needs its bounds in order.
  resize(width(), std::clamp(pValue, minimumHeight(), cMaxHeight));
}

QAction* TQivDriveListPopup::NewAction(const QString& pName, const QString& pCaption, const QString& pHint)
{
  auto* lAction = new QAction(pCaption, this);
  lAction->setObjectName(pName);
  lAction->setToolTip(pHint);
  lAction->setStatusTip(pHint);
  // Adding the action to the popup as well makes it one of the widget's own actions, besides its
  // places in the menu and on a button.
  addAction(lAction);
  return lAction;
}

void TQivDriveListPopup::showEvent(QShowEvent* pEvent)
{
  TQivAutoHideForm::showEvent(pEvent);
  UpdateActions();
}

// Rows follow the model's order. There is no header line and no line break after the last row, so
// an empty list gives an empty text.
QString TQivDriveListPopup::ListText() const
{
  const TQivDriveListModel* lModel = fDriveList->Model();
  QStringList lLines;
  for (int lRow = 0; lRow < lModel->Count(); ++lRow) {
    QStringList lCells;
    for (int lVisual = 0; lVisual < lModel->columnCount(); ++lVisual) {
      // Walking the visual positions keeps columns the user moved in the order they are seen. With
      // columns 0, 1, 2 shown as 2, 0, 1 and column 0 hidden, a row gives the cells of 2 and 1.
      const int lColumn = fDriveList->header()->logicalIndex(lVisual);
      if (!fDriveList->header()->isSectionHidden(lColumn))
        lCells.append(lModel->CellText(lRow, lColumn));
    }
    lLines.append(lCells.join(u'\t'));
  }
  return lLines.join(u'\n');
}

void TQivDriveListPopup::UpdateActions()
{
  fRemoveFromDriveListAction->setEnabled(fDriveList->SelectedCount() > 0);
}

// Hides the button bar and turns off the list's context menu together; false brings both back.
// With NoContextMenu the list no longer emits the request that opens the menu.
void TQivDriveListPopup::SetRestricted(bool pValue)
{
  fRestricted = pValue;
  fPopupButtonPanel->setVisible(!pValue);
  fDriveList->setContextMenuPolicy(pValue ? Qt::NoContextMenu : Qt::CustomContextMenu);
}

void TQivDriveListPopup::BrowseForFolder()
{
  TScanTargetBrowserProperties lProperties;
  lProperties.DialogTitle = ResStr("Search location selection");
  lProperties.HeaderTitle = ResStr("Select a search location");
  lProperties.HeaderDescription = ResStr("Select a new path and add it to the list of available locations");
  lProperties.OkButtonCaption = ResStr("&OK");
  lProperties.TargetGroupTitle = ResStr("Path / URL");
  lProperties.TypeGroupTitle = ResStr("Select type");
  lProperties.LocationGroupTitle = ResStr("Select location");
  lProperties.InitialURL = fLastSelectedPath;
  lProperties.VisibleProtocols = SupportedProtocols;
  TURL lResult;
  Ref<IScanTargetBrowser> lService;
  // The sources are tried in order: a browser function set on the popup, then the registered
  // service, then the plain folder dialog. Only one of them is asked, even if it returns nothing.
  if (fBrowser)
    lResult = fBrowser(TURL::Empty(), lProperties);
  else if (TQivGlobalContainer::TryResolve<IScanTargetBrowser>(lService) && lService)
    lResult = lService->Browse(lProperties);
  else {
    // no scan-target browser registered: a folder of this computer
    const QString lFolder = QFileDialog::getExistingDirectory(this, lProperties.DialogTitle, fLastSelectedPath);
    if (!lFolder.isEmpty())
      lResult = TURL::Create(lFolder);
  }
  // An empty result, as after a cancelled folder dialog, leaves the list and the remembered path
  // unchanged.
  if (lResult.IsEmpty())
    return;
  // a password typed into the browser never reaches the list
  const QString lLocation = lResult.Protocol.compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0
                                ? lResult.Path
                                : lResult.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials});
  if (lLocation.isEmpty())
    return;
  // The next browse starts from this location.
  fLastSelectedPath = lLocation;
  fDriveList->RemoveFromExcludeList(lLocation);
  fDriveList->Add(lLocation, true);
  // Emitted after the add, so a receiver that looks at the list does so once the add has been
  // carried out.
  Q_EMIT LocationAdded(lLocation);
}

void TQivDriveListPopup::AddUNCPath()
{
  // The row starts out with the new-item caption as its text. What the user types is not known
  // yet, so it is the caption that is taken off the exclude list here.
  fDriveList->AddEditable(fNewItemCaption, true);
  fDriveList->RemoveFromExcludeList(fNewItemCaption);
}

void TQivDriveListPopup::RemoveSelected()
{
  if (fDriveList->IsEditing())
    return;
  // every selected path, also another computer's, stays out of the list from now on
  QStringList lExcluded = fDriveList->ExcludeList();
  for (const QString& lPath : fDriveList->SelectedRowPaths())
    if (!lExcluded.contains(lPath))
      lExcluded.append(lPath);
  // The selected paths must be collected before DeleteSelected, which takes those rows away. The
  // extended copy is set in one call and holds no path twice: with "/a" excluded and "/a" and "/b"
  // selected, only "/b" is appended.
  fDriveList->SetExcludeList(lExcluded);
  fDriveList->DeleteSelected();
}

void TQivDriveListPopup::ResetToDefault()
{
  fDriveList->Model()->Clear();
  // Emptied before the refresh, so that drives removed earlier can be listed again.
  fDriveList->SetExcludeList({});
  fDriveList->FullRefresh();
  // the root of this computer is always there: "/" stands where the first drive would
  fDriveList->Add(QStringLiteral("/"), true);
}

// Returns false only when reading fails with an exception, and then the list is untouched. A file
// without any path still gives true.
bool TQivDriveListPopup::ImportPathsFromFile(const QString& pFileName)
{
  QByteArray lBytes;
  try {
    lBytes = TFile::ReadAllBytes(pFileName, cMaxImportBytes);
  } catch (const std::exception&) {
    return false;
  }
  QStringList lPaths;
  for (const QString& lLine : QString::fromUtf8(lBytes).split(u'\n')) {
    // Trimming also drops the "\r" of Windows line ends and makes blank lines empty: "/a\r\n\n /b"
    // gives "/a" and "/b".
    const QString lPath = lLine.trimmed();
    if (!lPath.isEmpty())
      lPaths.append(lPath);
  }
  for (const QString& lPath : std::as_const(lPaths))
    fDriveList->RemoveFromExcludeList(lPath);
  // added as they stand in the file, sorted afterwards
  const bool lSorting = fDriveList->isSortingEnabled();
  // With sorting left on, rows could move while the others are still being added. The earlier
  // setting is put back afterwards, and a list that was not sorted keeps the order of the file.
  fDriveList->setSortingEnabled(false);
  fDriveList->AddStrings(lPaths);
  fDriveList->setSortingEnabled(lSorting);
  if (lSorting)
    fDriveList->DoSort();
  return true;
}

void TQivDriveListPopup::ImportFromFile()
{
  const QString lTitle = PlainCaption(fImportPathstoDriveListAction->text());
  const QString lFile =
      fFileQuery ? fFileQuery(lTitle)
                 : QFileDialog::getOpenFileName(this, lTitle, QString(),
                                                ResStr("Text files (*.txt);;CSV files (*.csv);;All files (*)"));
  // An empty name means that no file was chosen.
  if (!lFile.isEmpty())
    ImportPathsFromFile(lFile);
}

bool TQivDriveListPopup::AddPastedText(const QString& pText)
{
  // Trimming comes before the line check, so "/home\n" is taken as "/home", while "/a\n/b" is
  // refused as more than one line.
  const QString lText = pText.trimmed();
  if (lText.isEmpty() || lText.contains(u'\n') || !(TPath::IsPath(lText) || TURL::IsURL(lText)))
    return false;
  fDriveList->RemoveFromExcludeList(lText);
  // A negative result of Add counts as not added.
  return fDriveList->Add(lText, true) >= 0;
}

void TQivDriveListPopup::PasteFromClipboard()
{
  QStringList lEntries;
  try {
    lEntries = ReadClipboardFileNames();
  } catch (const std::exception&) {
    return; // content beyond the limits, or files of another computer: nothing is taken
  }
  // Exactly one entry is taken; with none or several the list stays as it is. The entry still has
  // to pass the path or URL check of AddPastedText.
  if (lEntries.size() == 1)
    AddPastedText(lEntries.first());
}

bool TQivDriveListPopup::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // the popup sees Ctrl+V before the list, unless a caption is being edited
  if (pWatched == fDriveList && pEvent->type() == QEvent::KeyPress) {
    auto* lKey = static_cast<QKeyEvent*>(pEvent);
    if (lKey->matches(QKeySequence::Paste) && !fDriveList->IsEditing()) {
      PasteFromClipboard();
      // The key is consumed even when nothing was added, so the list does not act on it as well.
      return true;
    }
  }
  return TQivAutoHideForm::eventFilter(pWatched, pEvent);
}
