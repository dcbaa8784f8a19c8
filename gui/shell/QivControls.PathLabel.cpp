/*
 * Keeps four linked values: fPath, fItemIdList, the full text fDisplayPath and the fitted text
 * fShownText that painting uses. Setting a path or an item ends in FullRefresh, which shows a
 * quick icon guessed from the name and then has a worker resolve the item and look up the real
 * icon. The worker's answer comes back through a lambda that checks the label and the token before
 * it changes anything. Changes of text, font or size end in UpdateCaption, which refits the text.
 * Double-click and the context menu use the resolved item and call the factory directly while
 * there is none.
 */
#include "gui/shell/QivControls.PathLabel.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <cmath>
#include <tuple>

namespace {

bool IsDelimiter(QChar pChar)
{
  return pChar == QLatin1Char('/') || pChar == QLatin1Char('\\');
}

// The theme icon name of a path by its name alone (no file access): the quick placeholder.
QString IconNameByName(const QString& pPath)
{
  // Only a trailing "/" marks a folder here: "/home/docs/" gets the folder icon at once,
  // "/home/docs" is typed by its extension until the worker answers.
  if (pPath.endsWith(QLatin1Char('/')))
    return QStringLiteral("folder");
  return QMimeDatabase().mimeTypeForFile(pPath, QMimeDatabase::MatchExtension).iconName();
}

// The icon name of an existing item: folders by what they are, files by their type.
QString IconNameOfItem(const QString& pPath)
{
  // This test reads the file system, so FullRefresh calls the function on the worker and not on
  // the main thread.
  if (PathExists(pPath, TItemKind::Folder))
    return QStringLiteral("folder");
  return QMimeDatabase().mimeTypeForFile(pPath, QMimeDatabase::MatchExtension).iconName();
}

// The verbs of the label's own entries: the shell menu's Copy as Path, and its folder in the
// file manager, which the label runs itself.
constexpr char cCopyPathVerb[] = "copypath";
constexpr char cOpenFolderVerb[] = "openfolder";

// The shell menu of one item, its folder the item's parent.
Ref<TQivShellContextMenu> MenuOf(const Ref<IItemIdList>& pItem)
{
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  lItems->Add(pItem);
  return Make<TQivShellContextMenu>(Ref<IItemIdListCollection>(lItems), pItem->GetParent());
}

// A verb of the item's menu; what it could not do is shown.
void RunVerb(const Ref<TQivShellContextMenu>& pMenu, const QString& pVerb)
{
  // A failure without an error text stays silent.
  if (!pMenu->InvokeCommand(pVerb) && !pMenu->LastError().isEmpty())
    TDialog::ShowError(QString(), pMenu->LastError());
}

} // namespace

TQivPathLabel::TQivPathLabel(TQivItemIdListFactory pFactory, QWidget* pParent)
    : QWidget(pParent)
    , fFactory(std::move(pFactory))
{
  // The size comes first because SetShowIcon ends in UpdateSize, which makes the icon a square of
  // the label's height.
  resize(100, 18);
  SetShowIcon(true);
}

TQivPathLabel::~TQivPathLabel()
{
  // A worker may still be running. It holds only copies, and its answer is dropped because the
  // token is cancelled.
  fCancellationToken.Cancel();
  SetShellLink(nullptr);
}

void TQivPathLabel::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, fShellLink, pShellLink);
}

void TQivPathLabel::ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL)
{
  if (FolderPIDL && FilePIDL)
    SetItemIdList(FolderPIDL->Concat(FilePIDL));
  else
    SetItemIdList(FilePIDL);
}

void TQivPathLabel::Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>&)
{
  if (pRefreshLevel != rfCheckboxes)
    FullRefresh();
}

QString TQivPathLabel::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + cVersion;
}

void TQivPathLabel::SetPath(const QString& pValue)
{
  // "/docs/" after "/docs" returns here and leaves fPath as it was. The second test compares
  // emptiness on its own, so a path that is nothing but a delimiter can't pass for the empty path.
  if (WithoutTrailingDelimiter(pValue) == WithoutTrailingDelimiter(fPath) && !pValue.isEmpty() == !fPath.isEmpty())
    return;
  fPath = pValue;
  fDisplayPath = pValue;
  setAccessibleName(pValue);
  // FullRefresh prefers an item over fPath, so the old item has to go or its path would be looked
  // up instead of the new one.
  fItemIdList = nullptr;
  FullRefresh();
}

void TQivPathLabel::SetItemIdList(const Ref<IItemIdList>& pValue)
{
  // There is no test for an equal value, so setting the same item again forces a refresh. Null
  // clears the path in UpdateDisplayPath, and FullRefresh then empties the label.
  fItemIdList = pValue;
  UpdateDisplayPath();
  FullRefresh();
}

void TQivPathLabel::SetShowIcon(bool pValue)
{
  if (pValue == ShowIcon())
    return;
  if (pValue) {
    fImage = new TQivImageFromImageList(this);
    fImage->SetStretch(true);
    // A double-click on the icon goes to the child widget and not to the label, so it is connected
    // to the same action.
    connect(fImage, &TCustomQivImageFromImageList::DoubleClicked, this, &TQivPathLabel::ExecuteItem);
    // Qt doesn't show a child that is added to an already visible parent, hence the explicit call
    // here and for the check box.
    fImage->show();
    FullRefresh();
  } else {
    delete fImage;
    fImage = nullptr;
  }
  UpdateSize();
}

void TQivPathLabel::SetShowCheckbox(bool pValue)
{
  if (pValue == ShowCheckbox())
    return;
  if (pValue) {
    fCheckbox = new QCheckBox(this);
    // The keyboard focus stays with the label, which handles the space key itself in
    // keyReleaseEvent.
    fCheckbox->setFocusPolicy(Qt::NoFocus);
    fCheckbox->setAccessibleName(QStringLiteral("Select"));
    // The clicked signal reports the user's clicks only, so SetChecked changes the box without
    // emitting CheckStateChanged.
    connect(fCheckbox, &QCheckBox::clicked, this, &TQivPathLabel::CheckStateChanged);
    fCheckbox->show();
  } else {
    delete fCheckbox;
    fCheckbox = nullptr;
  }
  UpdateSize();
}

bool TQivPathLabel::Checked() const
{
  return fCheckbox && fCheckbox->isChecked();
}

void TQivPathLabel::SetChecked(bool pValue)
{
  if (fCheckbox)
    fCheckbox->setChecked(pValue);
}

void TQivPathLabel::SetAutoSize(bool pValue)
{
  if (pValue == fAutoSize)
    return;
  fAutoSize = pValue;
  UpdateSize();
}

void TQivPathLabel::SetDisplayType(TDisplayType pValue)
{
  fDisplayType = pValue;
  UpdateDisplayPath();
}

void TQivPathLabel::UpdateDisplayPath()
{
  QString lText;
  // Without an item the path is cleared too, which leads FullRefresh into its branch for an empty
  // label.
  if (!fItemIdList) {
    fPath.clear();
    fDisplayPath.clear();
    setToolTip({});
  } else if (fItemIdList->IsInvalid()) {
    // An invalid item doesn't touch fPath, so the label goes on showing the path it was given.
    // With dtDisplayName, "/home/a/b.txt" becomes "b.txt".
    if (fUsePathAsHint)
      setToolTip(fPath);
    lText = fDisplayType == dtAuto ? fPath : fPath.section(QLatin1Char('/'), -1);
  } else {
    // The display path is the path form of the item's name (a local path here).
    fPath = fItemIdList->DisplayPath();
    setToolTip(fPath);
    lText = fDisplayType == dtAuto ? fPath : fItemIdList->DisplayName(dnfInFolder);
  }
  SetDisplayPath(lText);
}

void TQivPathLabel::SetDisplayPath(const QString& pDisplayPath)
{
  // A caption from the custom-icon handler wins over the given text. This matters when the
  // worker's answer runs UpdateDisplayPath after ApplyCustomIcon has already set that caption.
  if (!fCustomCaption) {
    fDisplayPath = pDisplayPath;
    setAccessibleName(pDisplayPath);
  }
  UpdateCaption();
}

void TQivPathLabel::ApplyCustomIcon()
{
  // Reset before asking, so that nothing from the previous path's customization survives when the
  // handler has none for this one.
  fCustomImageList = nullptr;
  fCustomImageIndex = -1;
  fCustomCaption = false;
  const QString lPath = fItemIdList ? fItemIdList->Path() : fPath;
  if (!TGlobalCustomIconHandler::HasCustomization(this, lPath))
    return;
  // GetCustomization takes no path, so it belongs directly after the HasCustomization call that
  // named one.
  const TCustomizeIconEventArgs lCustomization = TGlobalCustomIconHandler::GetCustomization();
  if (!lCustomization.fCaption.isEmpty()) {
    fDisplayPath = lCustomization.fCaption;
    setAccessibleName(fDisplayPath);
    fCustomCaption = true;
  }
  // A picture list of another type gives null here, and FullRefresh then uses the ordinary icon.
  fCustomImageList = qobject_cast<TQivVirtualImageList*>(lCustomization.fImageList);
  fCustomImageIndex = lCustomization.fImageIndex;
}

void TQivPathLabel::SetIconImage(const QString& pIconName)
{
  if (!fImage)
    return;
  // At least 16 pixels, so that an icon widget with no height yet still gets a usable picture.
  const int lSize = std::max(16, fImage->height());
  const QIcon lIcon = QIcon::fromTheme(
      pIconName, QIcon::fromTheme(QStringLiteral("text-x-generic"),
                                  style()->standardIcon(pIconName == QLatin1String("folder") ? QStyle::SP_DirIcon
                                                                                             : QStyle::SP_FileIcon)));
  auto* lCollection = new TQivImageCollection(this);
  lCollection->AddEntry(pIconName, {lIcon.pixmap(lSize, lSize).toImage()});
  auto* lList = new TQivVirtualImageList(lCollection, lSize, lSize, this);
  // The new list is attached before the old one is deleted, so fImage doesn't point at a destroyed
  // list. The old list goes before the collection it was built on.
  fImage->SetImageList(lList);
  fImage->SetImageIndex(0);
  delete fIconList;
  delete fIconCollection;
  fIconCollection = lCollection;
  fIconList = lList;
}

void TQivPathLabel::FullRefresh()
{
  // The token is reset even before the test for an empty path: otherwise a late answer for the
  // previous path could fill a label that was just cleared.
  fCancellationToken.Reset();
  // UpdateCaption returns early on an empty text, so this branch clears the shown text and asks
  // for the repaint itself.
  if (!fItemIdList && fPath.isEmpty()) {
    if (fImage)
      fImage->SetImageIndex(-1);
    fDisplayPath.clear();
    fShownText.clear();
    update();
    return;
  }
  // Must run before UpdateCaption, because a custom caption replaces the text that is measured
  // there.
  ApplyCustomIcon();
  if (fImage && fCustomImageList) {
    fImage->SetImageList(fCustomImageList);
    fImage->SetImageIndex(fCustomImageIndex);
  } else if (fImage)
    SetIconImage(IconNameByName(fPath));
  UpdateCaption();
  // The item and its icon on a worker; only this request's answer is taken.
  const Ref<ICancellationToken> lToken = fCancellationToken.Token();
  // Everything the worker needs is copied into locals, so it reads no member of the label. When an
  // item is already set, only its icon is looked up.
  const QString lPath = fItemIdList ? fItemIdList->Path() : fPath;
  const bool lResolveItem = !fItemIdList;
  const TQivItemIdListFactory lFactory = fFactory;
  struct TResult
  {
    Ref<IItemIdList> Item;
    QString IconName;
  };
  // Shared by both lambdas: the worker fills it, the answer reads it, and it lives until the last
  // of them is gone.
  auto lResult = std::make_shared<TResult>();
  QPointer<TQivPathLabel> lSelf(this);
  TAsyncProcedure::CreateAndQueue(
      [lPath, lResolveItem, lFactory, lResult] {
        if (lResolveItem && lFactory)
          lResult->Item = lFactory(lPath);
        lResult->IconName = IconNameOfItem(lPath);
      },
      lToken,
      [lSelf, lToken, lResult] {
        // The label may have been deleted, or a newer refresh may have started, since the request
        // was queued.
        if (!lSelf || lToken->IsCancellationRequested())
          return;
        // Without a factory or an item, the path and its text stay as they were set.
        if (lResult->Item) {
          lSelf->fItemIdList = lResult->Item;
          lSelf->UpdateDisplayPath();
        }
        // A custom picture takes precedence over the item's own icon. If its list has been deleted
        // meanwhile, the pointer is null and the item's icon is used.
        if (!lSelf->fPath.isEmpty() && lSelf->fImage && !lSelf->fCustomImageList)
          lSelf->SetIconImage(lResult->IconName);
        // Emitted last, so receivers see the new item, text and icon. It also comes when no item
        // could be made, but not for an empty label, for which nothing is queued.
        Q_EMIT lSelf->Resolved();
      });
}

// Each child takes its width plus five percent as a gap: an 18 pixel icon gives 18.9, rounded to
// 19, and an equally wide check box before it makes 38.
int TQivPathLabel::Indent() const
{
  int lIndent = 0;
  if (fImage)
    lIndent += int(std::nearbyint(1.05 * fImage->width()));
  if (fCheckbox)
    lIndent += int(std::nearbyint(1.05 * fCheckbox->width()));
  return lIndent;
}

void TQivPathLabel::UpdateSize()
{
  // With auto size the children follow the font and not the current height. A font height of 16
  // gives 16 pixel squares and a label of 17.6, rounded to 18. The resize below leads back here
  // through resizeEvent, and that pass finds the height already right.
  const int lHeight = fAutoSize ? fontMetrics().height() : height();
  if (fCheckbox)
    fCheckbox->setGeometry(0, 0, lHeight, lHeight);
  // Placed after the check box, whose new width is the icon's left edge.
  if (fImage)
    fImage->setGeometry(fCheckbox ? fCheckbox->width() : 0, 0, lHeight, lHeight);
  if (fAutoSize) {
    const int lWanted = int(std::nearbyint(1.1 * lHeight));
    if (height() != lWanted)
      resize(width(), lWanted);
  }
  UpdateCaption();
}

// With characters one pixel wide and pWidth 16, "/home/user/docs/a.txt" has "a.txt" and "../"
// reserved, 8 pixels. The loop stops after "/home/u", the last whole segment is "/home/", and the
// result is "/home/../a.txt". With pWidth 8 no prefix fits, so the full text is cut to "/home...".
QString TQivPathLabel::AbbreviatePath(const QString& pDisplayPath, int pWidth, const QFontMetrics& pMetrics)
{
  // The last segment and the ellipsis segment before it.
  qsizetype lStart = pDisplayPath.size();
  while (lStart > 0 && !IsDelimiter(pDisplayPath.at(lStart - 1)))
    --lStart;
  const QString lLastSegment = pDisplayPath.mid(lStart);
  // The ellipsis repeats the delimiter found in the text, so a path with backslashes keeps them. A
  // text without a delimiter has no ellipsis segment and can only be cut at its end.
  const QString lEllipsis = lStart > 0 ? QStringLiteral("..") + pDisplayPath.at(lStart - 1) : QString();
  // The longest prefix of whole segments that fits before them.
  QString lPrefix;
  QString lCommitted;
  for (qsizetype i = 0; i < pDisplayPath.size(); ++i) {
    if (pMetrics.horizontalAdvance(lPrefix + pDisplayPath.at(i) + lLastSegment + lEllipsis) >= pWidth)
      break;
    lPrefix += pDisplayPath.at(i);
    if (IsDelimiter(pDisplayPath.at(i)))
      lCommitted = lPrefix;
  }
  QString lResult = lCommitted.isEmpty() ? pDisplayPath : lCommitted + lEllipsis + lLastSegment;
  if (pMetrics.horizontalAdvance(lResult) > pWidth) {
    lResult.chop(3);
    // Stops at one character, so for a tiny or negative pWidth the result can still be wider than
    // asked.
    while (lResult.size() > 1 && pMetrics.horizontalAdvance(lResult + QStringLiteral("...")) > pWidth)
      lResult.chop(1);
    lResult += QStringLiteral("...");
  }
  return lResult;
}

void TQivPathLabel::UpdateCaption()
{
  if (fUpdateCount > 0 || fDisplayPath.isEmpty())
    return;
  // The resize below can come back here through resizeEvent and UpdateSize. The counter makes that
  // inner call return, and the outer one finishes with the new width.
  ++fUpdateCount;
  const int lIndent = Indent();
  const QFontMetrics lMetrics = fontMetrics();
  // A text of 120 pixels beside an 18 pixel icon needs 120 + 2 + 19 = 141.
  const int lNeeded = lMetrics.horizontalAdvance(fDisplayPath) + 2 + lIndent;
  if (fAutoSize && width() != lNeeded)
    resize(lNeeded, height());
  // Tested after the auto size too, because a maximum width can keep the label narrower than it
  // asked to be.
  if (width() < lNeeded) {
    if (fUsePathAsHint)
      setToolTip(fPath);
    fShownText = AbbreviatePath(fDisplayPath, width() - lIndent, lMetrics);
  } else
    fShownText = fDisplayPath;
  --fUpdateCount;
  update();
}

QSize TQivPathLabel::sizeHint() const
{
  // Measures the full text and not the shortened one, so a label that was squeezed still asks for
  // the room it needs.
  return {fontMetrics().horizontalAdvance(fDisplayPath) + 2 + Indent(), std::max(18, fontMetrics().height() + 2)};
}

void TQivPathLabel::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  lPainter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  // Drawn as it is: "&" is a character here, never an accelerator.
  lPainter.drawText(rect().adjusted(Indent(), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    fShownText);
  // Code can give focus to a widget whatever its policy is, so the policy is tested as well before
  // the frame is drawn.
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    QStyleOptionFocusRect lOption;
    lOption.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &lOption, &lPainter, this);
  }
}

void TQivPathLabel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  UpdateSize();
}

void TQivPathLabel::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  if (pEvent->type() == QEvent::FontChange)
    UpdateSize();
}

void TQivPathLabel::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  QWidget::mouseDoubleClickEvent(pEvent);
  ExecuteItem();
}

void TQivPathLabel::ExecuteItem()
{
  // Emitted even when running the item is switched off or the path is empty. The settings are read
  // afterwards, so a directly connected slot can still change them.
  Q_EMIT DoubleClicked();
  if (!fExecuteOnDblClick || fPath.isEmpty())
    return;
  // Before the worker has answered there is no item yet, so the factory is called here on the main
  // thread.
  const Ref<IItemIdList> lItem = fItemIdList ? fItemIdList : (fFactory ? fFactory(fPath) : nullptr);
  if (!lItem)
    return;
  try {
    lItem->InvokeCommand(TShellCommand(saDefault));
  } catch (const ENotSupportedException&) {
    // Items of the file system have no command of their own: a folder opens in the file
    // manager, a file in the application of its menu's Open.
    if (lItem->IsFolder())
      OpenFolder();
    else
      RunVerb(MenuOf(lItem), ShellActionToVerb(saOpen));
  } catch (const Exception& lError) {
    TDialog::ShowError(QString(), lError.Message());
  }
}

bool TQivPathLabel::OpenFolder()
{
  const Ref<IItemIdList> lItem = fItemIdList ? fItemIdList : (fFactory ? fFactory(fPath) : nullptr);
  // A missing or invalid item returns false without a message; only a failed start of the file
  // manager is shown.
  if (!lItem || lItem->IsInvalid())
    return false;
  const Ref<IItemIdList> lParent = lItem->IsFolder() ? nullptr : lItem->GetParent();
  // For the file "/home/a/b.txt" this is "/home/a". A file without a parent leaves it empty.
  const QString lFolder = lItem->IsFolder() ? lItem->Path() : (lParent ? lParent->Path() : QString());
  QString lError;
  if (TDesktopApplications::OpenFolder(lFolder, &lError))
    return true;
  TDialog::ShowError(QString(), lError);
  return false;
}

std::unique_ptr<QMenu> TQivPathLabel::CreateContextMenu()
{
  QList<TShellMenuEntry> lEntries;
  Ref<TQivShellContextMenu> lShellMenu;
  const Ref<IItemIdList> lItem = fItemIdList ? fItemIdList : (fFactory && !fPath.isEmpty() ? fFactory(fPath) : nullptr);
  // Without a valid item the entries stay empty, and the menu consists of the owner's entries
  // alone.
  if (lItem && !lItem->IsInvalid()) {
    lShellMenu = MenuOf(lItem);
    lEntries = lShellMenu->QueryContextMenu(false);
    lEntries.append(ContextMenuSeparator());
    for (const auto& [lVerb, lCaption, lIcon] : {std::tuple{cCopyPathVerb, "Copy as &Path", "edit-copy"},
                                                 std::tuple{cOpenFolderVerb, "Open &Folder", "folder-open"}}) {
      TShellMenuEntry lEntry;
      lEntry.Verb = QLatin1String(lVerb);
      lEntry.Caption = ResStr(lCaption);
      lEntry.IconName = QLatin1String(lIcon);
      lEntries.append(lEntry);
    }
  }
  // Open Folder the label runs itself.
  QPointer<TQivPathLabel> lSelf(this);
  std::unique_ptr<QMenu> lMenu =
      ::CreateContextMenu(this, ResStr("Path menu"), lEntries, [lSelf, lShellMenu](const QString& pVerb) {
        if (pVerb == QLatin1String(cOpenFolderVerb)) {
          if (lSelf)
            lSelf->OpenFolder();
        } else if (lShellMenu)
          RunVerb(lShellMenu, pVerb);
      });
  if (fPopupMenu && !fPopupMenu->actions().isEmpty()) {
    if (!lMenu->isEmpty())
      lMenu->addSeparator();
    // addActions doesn't take ownership: the actions stay with the owner's menu and survive the
    // deletion of this one.
    lMenu->addActions(fPopupMenu->actions());
  }
  return lMenu;
}

void TQivPathLabel::contextMenuEvent(QContextMenuEvent* pEvent)
{
  // Accepted even when the menu is off, so the event doesn't travel on to the parent and open a
  // menu there.
  pEvent->accept();
  if (!fShellContextMenu)
    return;
  // From the keyboard the menu opens at the bottom-left corner of the label.
  const QPoint lAt =
      pEvent->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().bottomLeft()) : pEvent->globalPos();
  const std::unique_ptr<QMenu> lMenu = CreateContextMenu();
  if (!lMenu->isEmpty())
    lMenu->exec(lAt);
  update();
}

void TQivPathLabel::keyReleaseEvent(QKeyEvent* pEvent)
{
  QWidget::keyReleaseEvent(pEvent);
  if (pEvent->key() == Qt::Key_Space && fCheckbox) {
    // toggle doesn't emit clicked, so the signal is sent by hand to make the space key report like
    // the mouse.
    fCheckbox->toggle();
    Q_EMIT CheckStateChanged();
  }
}
