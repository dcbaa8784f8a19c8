// The program's single-line edit, TQIVEdit: typed and pasted characters are filtered
// against a set of valid characters and single characters may be replaced by strings; the
// first click after the edit received the focus selects all its text; a disabled edit shows
// the button face behind its text. TAutoComplete attaches a drop-down of fixed suggestions
// to any line edit (prefix matches, letter case ignored), fed by the string enumerator
// TEnumString. Main thread.
#pragma once

#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class TQIVEdit : public QLineEdit
{
  Q_OBJECT

public:
  explicit TQIVEdit(QWidget* pParent = nullptr);

  // The characters the edit accepts; empty accepts every character.
  QString ValidChars() const { return fValidChars; }
  void SetValidChars(const QString& pValidChars) { fValidChars = pValidChars; }
  // "name=value" lines: a typed or pasted character equal to a name (letter case ignored)
  // becomes the value. Created on first use.
  QStringList& CharacterReplacementMap();

  // True when every character is valid, for control characters (code 26 or less) and for
  // the characters of ValidChars (exact comparison).
  bool IsValidChar(QChar pChar) const;
  // pStringToTransform without its invalid characters, with replaced characters replaced.
  QString TransformString(const QString& pStringToTransform) const;
  // Sets the text through TransformString.
  void SetText(const QString& pText);

  // Whether the first click after receiving the focus selects all text (on by default).
  bool AutoSelect() const { return fAutoSelect; }
  void SetAutoSelect(bool pAutoSelect) { fAutoSelect = pAutoSelect; }

  // Inserts the clipboard's text through TransformString; the clipboard keeps its text.
  void Paste();

  // Selects a file name without its extension: everything before the last ".", or all of a
  // text without a dot or whose only dot is its first character.
  static void SelectAllExceptExtension(QLineEdit* pEdit);
  // The same on the line edit that has the focus, if any.
  static void SelectAllWithoutExtension();

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  std::optional<QString> Replacement(QChar pChar) const;
  void ApplyDisabledBackground();

  QString fValidChars;
  bool fEnterSelectAll = false;
  bool fAutoSelect = true;
  std::optional<QStringList> fCharacterReplacementMap;
};

// Hands out the strings of a shared list from a position on, as the auto-complete drop-down
// reads its suggestions. Results: cEnumStringOk when all that was asked for was handed out,
// cEnumStringFalse when the list ended first.
class TEnumString
{
public:
  static constexpr int cEnumStringOk = 0;
  static constexpr int cEnumStringFalse = 1;

  explicit TEnumString(std::shared_ptr<const QStringList> pStrings);

  // Appends up to pCount strings from the position on to pFetched and advances.
  int Next(int pCount, QStringList& pFetched);
  // Advances by pCount; past the end the position stays at the end.
  int Skip(int pCount);
  int Reset();
  // A new enumerator over the same list at the same position.
  std::unique_ptr<TEnumString> Clone() const;

private:
  std::shared_ptr<const QStringList> fStrings;
  qsizetype fIndex = 0;
};

// A drop-down of fixed suggestions on one line edit: the suggestions that begin with the
// typed text, letter case ignored. Enable and Disable do nothing before SetSuggestions.
class TAutoComplete
{
public:
  explicit TAutoComplete(QLineEdit* pEdit);

  void SetSuggestions(const QStringList& pSuggestions);
  void Enable();
  void Disable();
  QCompleter* Completer() const { return fAutoComplete; }

private:
  QLineEdit* fEdit;
  QPointer<QCompleter> fAutoComplete; // owned by the edit
};
