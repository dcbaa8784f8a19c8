/*
 * Joins an edit box and a square browse button into one control that edits a path. The constructor
 * installs this object as event filter on both, so their keys, focus and mouse events pass through
 * eventFilter first and leave as this control's callbacks and signals. A text change, whether
 * typed or set by SetPath or a dialog, goes through the edit box's textChanged signal to
 * UpdateHint and Changed. ButtonClick asks OnButtonClick and then runs the dialog that fits
 * fFolderMode. A colour other than clWindow is renewed in changeEvent when the palette changes.
 */
#include "gui/shell/QivControls.PathEdit.h"

#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.FileSystem.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace {

bool IsOfType(const QString& pPath, bool pFolder)
{
  return !pPath.isEmpty() && PathExists(pPath, pFolder ? TItemKind::Folder : TItemKind::RegularFile);
}

// The path edit as an assistive program reads it: a group named as its edit box, holding
// the edit box and the browse button (the group itself takes the focus only to hand it on).
class TPathEditAccessible : public QAccessibleWidget
{
public:
  explicit TPathEditAccessible(QWidget* pWidget)
      : QAccessibleWidget(pWidget, QAccessible::Grouping)
  {
  }
  // An accessible name set on the path edit itself wins; only an empty one falls back to that of
  // the edit box. The cast relies on the factory being installed for TQivPathEdit.
  QString text(QAccessible::Text pText) const override
  {
    const QString lOwn = QAccessibleWidget::text(pText);
    if (pText != QAccessible::Name || !lOwn.isEmpty())
      return lOwn;
    return static_cast<const TQivPathEdit*>(widget())->Edit()->accessibleName();
  }
};

QAccessibleInterface* MakePathEditAccessible(QObject* pObject)
{
  return new TPathEditAccessible(static_cast<QWidget*>(pObject));
}

} // namespace

TQivPathEdit::TQivPathEdit(QWidget* pParent)
    : QWidget(pParent)
    , fEdit(new QLineEdit(this))
    , fButton(new QToolButton(this))
    , fColor(clWindow)
{
  InstallAccessibleFactory(TQivPathEdit::staticMetaObject, &MakePathEditAccessible);
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(fEdit);
  setMinimumHeight(std::max(fEdit->sizeHint().height(), 20));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fEdit->setAccessibleName(QStringLiteral("Path"));
  fButton->setAccessibleName(QStringLiteral("Browse"));
  fButton->setToolTip(QStringLiteral("Browse"));
  // The hint is brought up to date first, so slots of Changed already find it matching the text.
  connect(fEdit, &QLineEdit::textChanged, this, [this] {
    UpdateHint();
    Q_EMIT Changed();
  });
  connect(fButton, &QToolButton::clicked, this, &TQivPathEdit::ButtonClick);
  // The owner's menus where it gave them; the edit box keeps its standard menu otherwise.
  fEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fEdit, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& pAt) {
    if (fPopupMenu)
      fPopupMenu->exec(fEdit->mapToGlobal(pAt));
    else if (const std::unique_ptr<QMenu> lStandard{fEdit->createStandardContextMenu()})
      lStandard->exec(fEdit->mapToGlobal(pAt));
  });
  fButton->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fButton, &QToolButton::customContextMenuRequested, this, [this](const QPoint& pAt) {
    if (QMenu* lMenu = fPopupMenuButton ? fPopupMenuButton.data() : fPopupMenu.data())
      lMenu->exec(fButton->mapToGlobal(pAt));
  });
  for (QWidget* lInner : {static_cast<QWidget*>(fEdit), static_cast<QWidget*>(fButton)})
    lInner->installEventFilter(this);
  UpdateButtonImage();
  UpdateAutoComplete();
}

void TQivPathEdit::SetUseSystemFont(bool pValue)
{
  fUseSystemFont = pValue;
  if (pValue)
    setFont(QApplication::font(this));
}

void TQivPathEdit::SetParentFont(bool pValue)
{
  if (pValue) {
    // The parent's font again: the explicit font goes.
    setFont(QFont());
    setAttribute(Qt::WA_SetFont, false);
    fUseSystemFont = false;
    return;
  }
  // The font of the moment, kept from now on whatever the parent's does.
  QFont lFont = font();
  // With all properties marked as set, Qt takes none of them from the parent's font any more.
  lFont.setResolveMask(QFont::AllPropertiesResolved);
  setFont(lFont);
}

void TQivPathEdit::SetColor(TColor pValue)
{
  fColor = pValue;
  ApplyColor();
}

void TQivPathEdit::ApplyColor()
{
  if (fColor == clWindow) {
    // The style's own look: nothing set, so the edit box follows every palette change.
    fEdit->setPalette(QPalette());
    setPalette(QPalette());
    setAutoFillBackground(false);
    return;
  }
  // The edit box's background and the panel's (between the edit box and the button). A
  // system colour is taken from the application's palette of the moment, so that a style
  // change is followed (changeEvent).
  const QColor lColor = ResolvedColor(fColor, QApplication::palette(this));
  QPalette lEditPalette = fEdit->palette();
  lEditPalette.setColor(QPalette::Base, lColor);
  // The edit box comes first: setPalette below raises PaletteChange on this widget, and
  // changeEvent calls ApplyColor again unless the edit box already has the new colour.
  fEdit->setPalette(lEditPalette);
  QPalette lOwn = palette();
  lOwn.setColor(QPalette::Window, lColor);
  setPalette(lOwn);
  setAutoFillBackground(true);
}

void TQivPathEdit::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  const bool lPaletteChange =
      pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::ApplicationPaletteChange;
  if (!lPaletteChange || fColor == clWindow)
    return;
  if (fEdit->palette().color(QPalette::Base) != ResolvedColor(fColor, QApplication::palette(this)))
    ApplyColor();
}

// Runs before the inner control handles the event. Only a key can be held back by returning true;
// mouse and focus events are reported and go on to the control.
bool TQivPathEdit::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched != fEdit && pWatched != fButton)
    return false;
  switch (pEvent->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease: return ForwardKey(pWatched, static_cast<QKeyEvent*>(pEvent));
  case QEvent::FocusIn:
  case QEvent::FocusOut: ForwardFocus(pEvent); return false;
  case QEvent::MouseButtonPress: {
    const auto* lEvent = static_cast<QMouseEvent*>(pEvent);
    Q_EMIT MouseDown(lEvent->button(), lEvent->modifiers(), lEvent->position().toPoint());
    return false;
  }
  case QEvent::MouseMove: {
    const auto* lEvent = static_cast<QMouseEvent*>(pEvent);
    Q_EMIT MouseMove(lEvent->modifiers(), lEvent->position().toPoint());
    return false;
  }
  case QEvent::MouseButtonRelease: {
    const auto* lEvent = static_cast<QMouseEvent*>(pEvent);
    Q_EMIT MouseUp(lEvent->button(), lEvent->modifiers(), lEvent->position().toPoint());
    // A click into the edit box (the button's click is its own, see ButtonClick).
    if (pWatched == fEdit && lEvent->button() == Qt::LeftButton && fEdit->rect().contains(lEvent->position().toPoint()))
      Q_EMIT Clicked();
    return false;
  }
  case QEvent::MouseButtonDblClick:
    if (pWatched == fEdit)
      Q_EMIT DoubleClicked();
    return false;
  default: return false;
  }
}

// Returning true keeps the key from the inner control. The key code counts only when the handler
// sets it to 0: any other value written to lKey is dropped and the original event goes on.
bool TQivPathEdit::ForwardKey(QObject* pWatched, QKeyEvent* pEvent)
{
  const bool lDown = pEvent->type() == QEvent::KeyPress;
  const auto& lKeyHandler = lDown ? OnKeyDown : OnKeyUp;
  int lKey = pEvent->key();
  if (lKeyHandler) {
    lKeyHandler(this, lKey, pEvent->modifiers());
    if (lKey == 0)
      return true;
  }
  // Backspace and Enter carry control characters and arrow keys no text, so they do not reach
  // OnKeyPress.
  if (!lDown || !OnKeyPress || pEvent->text().isEmpty() || !pEvent->text().at(0).isPrint())
    return false;
  QChar lChar = pEvent->text().at(0);
  const QChar lTyped = lChar;
  OnKeyPress(this, lChar);
  if (lChar.isNull())
    return true;
  if (lChar == lTyped)
    return false;
  // Another character than the one typed: the inner control gets that one instead.
  QKeyEvent lReplaced(QEvent::KeyPress, 0, pEvent->modifiers(), QString(lChar));
  // With the filter still on, the replacement would come back here and go through the handlers
  // again. sendEvent returns after delivery, so the filter can go back at once. When 'a' is typed
  // and the handler changes it to '/', the control is sent '/', and returning true drops the 'a'.
  pWatched->removeEventFilter(this);
  QCoreApplication::sendEvent(pWatched, &lReplaced);
  pWatched->installEventFilter(this);
  return true;
}

// fFocusWithin tells an arrival from outside from a move inside. Coming from another control into
// the edit box emits Entered twice, going on to the button once more, and leaving from there
// Exited once. After a switch to another window and back the flag is still set, so Entered comes
// only once.
void TQivPathEdit::ForwardFocus(QEvent* pEvent)
{
  const auto* lEvent = static_cast<QFocusEvent*>(pEvent);
  if (pEvent->type() == QEvent::FocusIn) {
    if (!fFocusWithin) {
      fFocusWithin = true;
      Q_EMIT Entered(); // the path edit's own
    }
    Q_EMIT Entered(); // the inner control's
    return;
  }
  // Leaving the window, or a popup of its own, is no exit.
  if (lEvent->reason() == Qt::ActiveWindowFocusReason || lEvent->reason() == Qt::PopupFocusReason)
    return;
  // Qt has already recorded the new focus widget when it delivers FocusOut, so a move between the
  // edit box and the button is recognised here.
  QWidget* lNext = QApplication::focusWidget();
  if (lNext && (lNext == fEdit || lNext == fButton))
    return;
  fFocusWithin = false;
  Q_EMIT Exited();
}

void TQivPathEdit::SetPopupMenu(QMenu* pMenu)
{
  fPopupMenu = pMenu;
}

QString TQivPathEdit::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + cVersion;
}

QString TQivPathEdit::Path() const
{
  return fEdit->text();
}

// The hint and Changed follow from the textChanged connection made in the constructor; an equal
// value emits nothing.
void TQivPathEdit::SetPath(const QString& pValue)
{
  // Local paths are exact: another case is another file.
  if (pValue == fEdit->text())
    return;
  fEdit->setText(pValue);
}

void TQivPathEdit::UpdateHint()
{
  const int lWidth = QFontMetrics(fEdit->font()).horizontalAdvance(fEdit->text());
  // Four pixels are kept spare: with 200 pixels of contents, a text 196 wide leaves the hint alone
  // and one 197 wide puts the path there.
  if (lWidth > fEdit->contentsRect().width() - 4) {
    // Saved only on the first switch to the path; at the next too-wide text toolTip() already
    // returns a path, which would overwrite the saved hint.
    if (!fHintTaken) {
      fHint = toolTip();
      fHintTaken = true;
    }
    setToolTip(fEdit->text());
  } else if (fHintTaken) {
    setToolTip(fHint);
    fHintTaken = false;
  }
}

void TQivPathEdit::SetFolderMode(bool pValue)
{
  if (pValue == fFolderMode)
    return;
  fFolderMode = pValue;
  UpdateAutoComplete();
}

void TQivPathEdit::SetOpenDialogButtonEnabled(bool pValue)
{
  fOpenDialogButtonEnabled = pValue;
  fButton->setEnabled(pValue);
}

void TQivPathEdit::SetShowImage(bool pValue)
{
  fShowImage = pValue;
  UpdateButtonImage();
}

void TQivPathEdit::UpdateAutoComplete()
{
  EnableAutoComplete(fEdit, fFolderMode ? TQivShellAutoCompleteOptions{acoFileSystem, acoFolderOnly}
                                        : TQivShellAutoCompleteOptions{acoFileSystem});
}

void TQivPathEdit::UpdateButtonImage()
{
  if (fShowImage) {
    fButton->setText({});
    fButton->setIcon(QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon)));
    fButton->setIconSize(QSize(16, 16));
  } else {
    fButton->setIcon({});
    fButton->setText(QStringLiteral("..."));
  }
}

// The edit box's width is read from the button's new position, so the button is placed first. At
// 200 x 24 the button covers x 176 to 199 and the edit box is 175 wide, with one pixel between
// them.
void TQivPathEdit::ArrangeControls()
{
  const int lHeight = height();
  fButton->setGeometry(width() - lHeight, 0, lHeight, lHeight);
  fEdit->setGeometry(0, 0, fButton->x() - 1, lHeight);
}

void TQivPathEdit::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  ArrangeControls();
  UpdateHint();
}

void TQivPathEdit::focusInEvent(QFocusEvent* pEvent)
{
  QWidget::focusInEvent(pEvent);
  fEdit->setFocus(Qt::OtherFocusReason);
}

bool TQivPathEdit::IsValidPath() const
{
  return IsOfType(Path(), fFolderMode);
}

bool TQivPathEdit::CheckFilter() const
{
  const QString lPath = Path();
  if (lPath.isEmpty())
    return false;
  // The part after the last slash. A path that ends in a slash has none and passes only in folder
  // mode, whatever the filter.
  const QString lName = lPath.section(QLatin1Char('/'), -1);
  if (lName.isEmpty())
    return fFolderMode;
  if (fFileFilter.isEmpty())
    return true;
  // "Text|*.txt;*.md|*.log" splits into three entries: entry 0 is a description and is skipped,
  // entry 1 gives two masks, and entry 2 is last without a partner, so it is itself a mask list. A
  // filter of just "*.txt" is such a last entry too.
  const QStringList lParts = fFileFilter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i < lParts.size(); ++i) {
    // The mask lists: every second entry, and a last unpaired one.
    if (i % 2 == 0 && i != lParts.size() - 1)
      continue;
    for (const QString& lMask : lParts.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (MatchesFileMask(lName, lMask.trimmed()))
        return true;
  }
  return false;
}

void TQivPathEdit::ButtonClick()
{
  Q_EMIT Clicked();
  bool lAllowOpen = true;
  if (OnButtonClick)
    OnButtonClick(this, lAllowOpen);
  if (!lAllowOpen)
    return;
  if (fFolderMode)
    BrowseForFolder();
  else
    BrowseForFile();
}

void TQivPathEdit::BrowseForFile()
{
  ArrangeControls();
  QFileDialog lDialog(window(), fDialogTitle);
  lDialog.setFileMode(QFileDialog::ExistingFile);
  lDialog.setOption(QFileDialog::DontUseNativeDialog);
  QStringList lFilters;
  const QStringList lParts = fFileFilter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < lParts.size(); i += 2) {
    // QFileDialog wants the masks in brackets, separated by spaces: "Text|*.txt;*.md" becomes
    // "Text (*.txt *.md)". An entry without a partner serves as both, so "*.log" becomes "*.log
    // (*.log)".
    const QString lMasks = i + 1 < lParts.size() ? lParts.at(i + 1) : lParts.at(i);
    lFilters.append(lParts.at(i) + QStringLiteral(" (") + QString(lMasks).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                    QLatin1Char(')'));
  }
  if (!lFilters.isEmpty())
    lDialog.setNameFilters(lFilters);
  // The dialog starts in the file's folder: "/home/a/b.txt" gives "/home/a".
  const QString lStart = Path().isEmpty() ? fInitialDialogPath : Path().section(QLatin1Char('/'), 0, -2);
  lDialog.setDirectory(lStart);
  lDialog.setDefaultSuffix(fDefaultExt);
  if (!fDialogButtonCaption.isEmpty())
    lDialog.setLabelText(QFileDialog::Accept, fDialogButtonCaption);
  // Cancelling leaves the path as it is; choosing the present path again emits no Changed, because
  // SetPath ignores an equal text.
  if (lDialog.exec() == QDialog::Accepted && !lDialog.selectedFiles().isEmpty())
    SetPath(lDialog.selectedFiles().first());
}

void TQivPathEdit::BrowseForFolder()
{
  QFileDialog lDialog(window(), fDialogTitle);
  lDialog.setFileMode(QFileDialog::Directory);
  lDialog.setOption(QFileDialog::ShowDirsOnly);
  lDialog.setOption(QFileDialog::DontUseNativeDialog);
  // Here the present path is itself the folder to start in, so nothing is cut off.
  lDialog.setDirectory(Path().isEmpty() ? fInitialDialogPath : Path());
  if (!fDialogButtonCaption.isEmpty())
    lDialog.setLabelText(QFileDialog::Accept, fDialogButtonCaption);
  if (lDialog.exec() == QDialog::Accepted && !lDialog.selectedFiles().isEmpty())
    SetPath(lDialog.selectedFiles().first());
}
