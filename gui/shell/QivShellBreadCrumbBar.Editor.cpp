/*
 * Runs the text box that replaces the crumbs while a path is edited. The host calls SetHost(),
 * SetText() and ShowEditor(); the edit then ends through the host's EndEdit(), reached from a key,
 * a picked entry or a change of focus. Keys and focus changes go through PostEndEdit(), which
 * waits for the event to finish, while Select() ends the edit directly. Filling the list and
 * selecting entries can alter the edit's text, so several methods here set the text last.
 */
#include "gui/shell/QivShellBreadCrumbBar.Editor.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.Registry.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/QivItemIdList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

std::shared_ptr<TBreadCrumbComboBox> TBreadCrumbComboBox::Create(QWidget* pOwner)
{
  auto* lBox = new TBreadCrumbComboBox(pOwner);
  // The last reference deletes the widget, unless its parent went first and took it along.
  const QPointer<TBreadCrumbComboBox> lGuard(lBox);
  return std::shared_ptr<TBreadCrumbComboBox>(lBox, [lGuard](TBreadCrumbComboBox*) { delete lGuard.data(); });
}

TBreadCrumbComboBox::TBreadCrumbComboBox(QWidget* pOwner)
    : TQivCustomFolderCombo(pOwner)
{
  hide();
  SetSorted(false);
  SetEditable(true);
  setMaxVisibleItems(13);
  setAccessibleName(ResStr("Address"));
  lineEdit()->setAccessibleName(ResStr("Address"));
  EnableAutoComplete(lineEdit(), {acoFileSystem});
  // The application's signal is used because the focus may move among the box, its line edit and
  // the popup list, which FocusChanged() has to see as one.
  connect(qApp, &QApplication::focusChanged, this, &TBreadCrumbComboBox::FocusChanged);
}

void TBreadCrumbComboBox::SetHost(TCustomBreadCrumbControl* pHost)
{
  FHost = pHost;
  ShowHostIcon();
}

void TBreadCrumbComboBox::ShowHostIcon()
{
  QImage lIcon;
  // A negative glyph index means the host has no icon. Any missing link in this chain leaves lIcon
  // null, and the action is then removed so that the edit keeps no empty gap.
  if (FHost && FHost->Images() && FHost->GlyphIndex() >= 0)
    lIcon = FHost->Images()->Image(FHost->GlyphIndex());
  if (lIcon.isNull()) {
    if (FIconAction) {
      lineEdit()->removeAction(FIconAction);
      delete FIconAction;
      FIconAction = nullptr;
    }
    return;
  }
  if (!FIconAction)
    FIconAction = lineEdit()->addAction(QIcon(), QLineEdit::LeadingPosition);
  FIconAction->setIcon(QIcon(QPixmap::fromImage(lIcon)));
}

void TBreadCrumbComboBox::ShowEditor()
{
  // The host's text is saved first because filling the list ends with setCurrentIndex(-1), which
  // can empty the edit.
  const QString lText = GetText();
  LoadTypedPaths();
  if (GetText() != lText)
    setEditText(lText);
  ShowHostIcon();
  if (FHost)
    setGeometry(FHost->CrumbsRect());
  show();
  raise();
  if (focusPolicy() != Qt::NoFocus && isEnabled()) {
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
  }
}

QString TBreadCrumbComboBox::GetText() const
{
  return lineEdit() ? lineEdit()->text() : QString();
}

void TBreadCrumbComboBox::SetText(const QString& pText)
{
  // Deselecting comes first: in the other order it could wipe the text just set.
  setCurrentIndex(-1);
  setEditText(pText);
}

void TBreadCrumbComboBox::HideEditor()
{
  hidePopup();
  hide();
}

void TBreadCrumbComboBox::DropDown()
{
  if (isVisible())
    showPopup();
}

void TBreadCrumbComboBox::EndHostEdit(bool pApply)
{
  if (FHost)
    FHost->EndEdit(pApply);
}

void TBreadCrumbComboBox::PostEndEdit(bool pApply)
{
  // Passing this as the context drops the queued call if the box is destroyed before it runs.
  QMetaObject::invokeMethod(
      this, [this, pApply] { EndHostEdit(pApply); }, Qt::QueuedConnection);
}

void TBreadCrumbComboBox::LoadTypedPaths()
{
  // A list that already has entries is not read again, so repeated edits add no duplicates.
  if (Model()->Count() > 0)
    return;
  TRegistry lRegistry(KEY_READ);
  lRegistry.SetRootKey(HKEY_CURRENT_USER);
  if (!lRegistry.OpenKeyReadOnly(cTypedPathsKey))
    return;
  QStringList lNames;
  lRegistry.GetValueNames(lNames);
  int lCount = 0;
  for (const QString& lName : std::as_const(lNames)) {
    // Just the accepted paths count towards the limit; a skipped value takes up no place.
    if (lCount >= cMaxTypedPaths)
      break;
    QString lPath;
    try {
      lPath = lRegistry.ReadString(lName);
    } catch (const ERegistryException&) {
      continue; // a value of another type is no typed path
    }
    if (lPath.isEmpty() || lPath.size() > cMaxTypedPathLength)
      continue;
    ++lCount;
    InsertItem(lCount, 0, Ref<IItemIdList>(Make<TQivItemIdList>(lPath)), {}, {});
  }
  // Listing entries selects none: the edit keeps the host's text.
  setCurrentIndex(-1);
}

void TBreadCrumbComboBox::keyPressEvent(QKeyEvent* pEvent)
{
  switch (pEvent->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (view()->isVisible())
      break; // the list's own Enter picks its entry
    pEvent->accept();
    PostEndEdit(true);
    return;
  case Qt::Key_Escape:
    if (view()->isVisible())
      break;
    pEvent->accept();
    PostEndEdit(false);
    return;
  default: break;
  }
  TQivCustomFolderCombo::keyPressEvent(pEvent);
}

void TBreadCrumbComboBox::Select(int pIndex)
{
  TQivCustomFolderCombo::Select(pIndex);
  // The entry's path replaces its display text before the edit ends, because the host is given the
  // box's text through GetText().
  if (TQivComboItem* lItem = GetQivComboItem(pIndex))
    setEditText(lItem->Path());
  EndHostEdit(true);
}

bool TBreadCrumbComboBox::OwnsWidget(const QWidget* pWidget) const
{
  // The popup list lives in a window of its own, which isAncestorOf() does not reach, hence the
  // comparison of windows. Without it, opening the list would look like leaving the box and cancel
  // the edit.
  return pWidget && (pWidget == this || isAncestorOf(pWidget) || pWidget->window() == view()->window());
}

void TBreadCrumbComboBox::FocusChanged(QWidget* pOld, QWidget* pNew)
{
  // The focus going to another widget of the program ends the edit without applying; the
  // window losing the focus altogether (pNew nullptr) does not.
  if (!isVisible() || !pNew || !OwnsWidget(pOld) || OwnsWidget(pNew))
    return;
  PostEndEdit(false);
}
