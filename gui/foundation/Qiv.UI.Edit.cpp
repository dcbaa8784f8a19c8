/*
 * Passes typed keys, pasted text and SetText through the same two steps: IsValidChar drops a
 * character, then Replacement may exchange it for a string. The inherited setText does not go
 * through them. Focus and mouse events share one flag that turns the first click into a
 * select-all. The suggestions of TAutoComplete are read through a TEnumString into a completer
 * that belongs to the line edit.
 */
#include "gui/foundation/Qiv.UI.Edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStringListModel>

TQIVEdit::TQIVEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
  ApplyDisabledBackground();
}

QStringList& TQIVEdit::CharacterReplacementMap()
{
  // Until a caller asks for the map it does not exist, and Replacement returns at once.
  if (!fCharacterReplacementMap)
    fCharacterReplacementMap.emplace();
  return *fCharacterReplacementMap;
}

bool TQIVEdit::IsValidChar(QChar pChar) const
{
  // Codes up to 26 cover Backspace, Tab, Return and the Ctrl+letter codes, so a restricted set
  // does not block those keys.
  return fValidChars.isEmpty() || pChar.unicode() <= 26 || fValidChars.contains(pChar);
}

std::optional<QString> TQIVEdit::Replacement(QChar pChar) const
{
  if (!fCharacterReplacementMap)
    return std::nullopt;
  const QString lName(pChar);
  // The first matching line wins, and the value is all that follows the first "=": "a=b=c" turns
  // "a" into "b=c". A line that begins with "=" has no name and is skipped, so "=" itself cannot
  // be replaced.
  for (const QString& lLine : *fCharacterReplacementMap) {
    const qsizetype lEquals = lLine.indexOf(u'=');
    if (lEquals > 0 && QStringView(lLine).left(lEquals).compare(lName, Qt::CaseInsensitive) == 0)
      return lLine.mid(lEquals + 1);
  }
  return std::nullopt;
}

QString TQIVEdit::TransformString(const QString& pStringToTransform) const
{
  QString lResult;
  lResult.reserve(pStringToTransform.size());
  for (const QChar lChar : pStringToTransform) {
    // Validity is tested on the original character only; the replacement is not filtered. With the
    // valid characters "abc" and the line "a=xy", "abd" becomes "xyb".
    if (!IsValidChar(lChar))
      continue;
    if (const std::optional<QString> lReplacement = Replacement(lChar))
      lResult += *lReplacement;
    else
      lResult += lChar;
  }
  return lResult;
}

void TQIVEdit::SetText(const QString& pText)
{
  setText(TransformString(pText));
}

void TQIVEdit::Paste()
{
  // insert is a program call that changes a read-only edit too, so the check has to be made here.
  if (isReadOnly())
    return;
  insert(TransformString(QGuiApplication::clipboard()->text()));
}

void TQIVEdit::keyPressEvent(QKeyEvent* pEvent)
{
  // Handled before anything else, because the base class would insert the clipboard's text
  // unfiltered.
  if (pEvent->matches(QKeySequence::Paste)) {
    Paste();
    pEvent->accept();
    return;
  }
  const QString lText = pEvent->text();
  if (lText.size() == 1 && !(pEvent->modifiers() & Qt::ControlModifier)) {
    const QChar lChar = lText.front();
    if (!IsValidChar(lChar)) {
      QApplication::beep();
      pEvent->accept();
      return;
    }
    if (const std::optional<QString> lReplacement = Replacement(lChar)) {
      insert(*lReplacement);
      pEvent->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(pEvent);
}

void TQIVEdit::focusInEvent(QFocusEvent* pEvent)
{
  // Set on every focus gain, also by keyboard; the flag then waits for the first mouse release,
  // however late it comes.
  fEnterSelectAll = fAutoSelect;
  QLineEdit::focusInEvent(pEvent);
}

void TQIVEdit::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // The base class finishes its own handling of the click first, so that the selection made below
  // is the one that stays.
  QLineEdit::mouseReleaseEvent(pEvent);
  if (fEnterSelectAll) {
    fEnterSelectAll = false;
    selectAll();
  }
}

void TQIVEdit::contextMenuEvent(QContextMenuEvent* pEvent)
{
  QMenu* lMenu = createStandardContextMenu();
  // popup returns while the menu is still open, so the menu has to delete itself when it closes.
  lMenu->setAttribute(Qt::WA_DeleteOnClose);
  if (QAction* lPaste = lMenu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
    // Cuts the standard paste, which would otherwise insert the raw text in addition to the
    // filtered one.
    lPaste->disconnect();
    connect(lPaste, &QAction::triggered, this, &TQIVEdit::Paste);
  }
  lMenu->popup(pEvent->globalPos());
}

void TQIVEdit::changeEvent(QEvent* pEvent)
{
  QLineEdit::changeEvent(pEvent);
  if (pEvent->type() == QEvent::EnabledChange || pEvent->type() == QEvent::ApplicationPaletteChange)
    ApplyDisabledBackground();
}

void TQIVEdit::ApplyDisabledBackground()
{
  // The base of a disabled edit is the button face of the application's palette.
  QPalette lPalette = palette();
  // The colour is read from the application's palette, not the edit's own, so a later change of
  // the application's colours is followed. Only the disabled group is altered.
  const QPalette lApplication = QApplication::palette(this);
  lPalette.setBrush(QPalette::Disabled, QPalette::Base, lApplication.brush(QPalette::Disabled, QPalette::Button));
  setPalette(lPalette);
}

void TQIVEdit::SelectAllExceptExtension(QLineEdit* pEdit)
{
  const QString lText = pEdit->text();
  // "photo.jpg" gives 6 and selects the 5 characters of "photo"; "archive.tar.gz" keeps
  // "archive.tar"; ".profile" gives 1 and is selected whole.
  const qsizetype lDot = lText.lastIndexOf(u'.') + 1; // 1-based, 0: none
  if (lDot < 2)
    pEdit->selectAll();
  else
    pEdit->setSelection(0, int(lDot - 1));
}

void TQIVEdit::SelectAllWithoutExtension()
{
  if (auto* lEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
    SelectAllExceptExtension(lEdit);
}

TEnumString::TEnumString(std::shared_ptr<const QStringList> pStrings)
    : fStrings(std::move(pStrings))
{
}

int TEnumString::Next(int pCount, QStringList& pFetched)
{
  int lHanded = 0;
  while (lHanded < pCount && fIndex < fStrings->size()) {
    pFetched.append(fStrings->at(fIndex++));
    ++lHanded;
  }
  return lHanded == pCount ? cEnumStringOk : cEnumStringFalse;
}

int TEnumString::Skip(int pCount)
{
  // With 5 strings and the position at 3, skipping 2 lands on the end and is still Ok; skipping 4
  // is cut back to 5 and gives False.
  fIndex += pCount;
  if (fIndex > fStrings->size()) {
    fIndex = fStrings->size();
    return cEnumStringFalse;
  }
  return cEnumStringOk;
}

int TEnumString::Reset()
{
  fIndex = 0;
  return cEnumStringOk;
}

std::unique_ptr<TEnumString> TEnumString::Clone() const
{
  // The list is shared, not copied; the two positions then move independently.
  auto lClone = std::make_unique<TEnumString>(fStrings);
  lClone->fIndex = fIndex;
  return lClone;
}

TAutoComplete::TAutoComplete(QLineEdit* pEdit)
    : fEdit(pEdit)
{
}

void TAutoComplete::SetSuggestions(const QStringList& pSuggestions)
{
  TEnumString lEnumerator(std::make_shared<const QStringList>(pSuggestions));
  QStringList lRead;
  constexpr int cBatch = 64;
  // The batch that ends the loop has still appended its strings: 130 suggestions arrive as 64, 64
  // and 2, while 128 need a third, empty read.
  while (lEnumerator.Next(cBatch, lRead) == TEnumString::cEnumStringOk) {
  }
  delete fAutoComplete;
  fAutoComplete = new QCompleter(new QStringListModel(lRead), fEdit);
  // A completer does not take ownership of a model passed to it; as its child the model is deleted
  // along with it.
  fAutoComplete->model()->setParent(fAutoComplete);
  fAutoComplete->setObjectName(QStringLiteral("AutoComplete"));
  fAutoComplete->setCaseSensitivity(Qt::CaseInsensitive);
  fAutoComplete->setCompletionMode(QCompleter::PopupCompletion);
  Enable();
}

void TAutoComplete::Enable()
{
  if (fAutoComplete)
    fEdit->setCompleter(fAutoComplete);
}

void TAutoComplete::Disable()
{
  if (fAutoComplete)
    fEdit->setCompleter(nullptr);
}
