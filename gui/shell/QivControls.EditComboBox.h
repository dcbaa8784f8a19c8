// TQivCustomEditComboBox: the common base of the program's shell combo boxes (the folder
// combo box, the breadcrumb bar's box). Entries are drawn with their indent and icon; the
// edit text may differ from the selected entry; the drop-down list is as wide as its widest
// entry; Escape and a drop-down without choice count as a cancel, after which Undo goes
// back to the last entry the user chose; Ctrl+V with files on the clipboard pastes the
// first file's path.
//
// The entries' indent is the model's cIndentRole (an int, 8 pixels a step).
// Threads: main thread only.
#pragma once

#include "core/threading/Qiv.Threading.h"

#include <QComboBox>
#include <QFocusEvent>

class TQivCustomEditComboBox : public QComboBox
{
  Q_OBJECT
public:
  static constexpr int cIndentRole = Qt::UserRole + 1;
  static inline const QString cVersion = QStringLiteral(" V12.3.0.931");

  explicit TQivCustomEditComboBox(QWidget* pParent = nullptr);
  ~TQivCustomEditComboBox() override;

  QString Version() const;
  // The value of the box: here the control's text.
  virtual QString EditText() const;
  void SetEditText(const QString& pValue);
  virtual bool Editable() const { return isEditable(); }
  virtual void SetEditable(bool pValue);
  bool UseSystemFont() const { return fUseSystemFont; }
  void SetUseSystemFont(bool pValue);
  bool CloseupScrollable() const { return fCloseupScrollable; }
  void SetCloseupScrollable(bool pValue) { fCloseupScrollable = pValue; }
  // Entries ask TGlobalCustomIconHandler for their picture by their caption (off here; the
  // folder combo box turns it on).
  bool CustomIcons() const { return fCustomIcons; }
  void SetCustomIcons(bool pValue);
  bool Cancelled() const { return fCancelled; }
  int LastSelectedIndex() const { return fLastSelectedIndex; }

  void SelectAll();
  // Before any choice: undoes the edit text; afterwards selects the last chosen entry again.
  void Undo();

  // The first file of a file list on the clipboard (text/uri-list, bounded), empty when
  // the clipboard holds none or refuses to be read.
  static QString FirstFileOnClipboard();

  void showPopup() override;

protected:
  // Editing begins (the edit part takes focus); empty here.
  virtual void BeginEditHandler() {}
  // The user chose entry pIndex from the list.
  virtual void Select(int pIndex);
  void keyPressEvent(QKeyEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  // Whether the focus entered or left the box for the user: a popup opening over it or
  // closing again (the completion list, the drop-down list, a menu) is neither.
  static bool EntersOrLeaves(const QFocusEvent* pEvent) { return pEvent->reason() != Qt::PopupFocusReason; }

  // Cancels the background work of the box (icons, path checks); replaced on Reset.
  CancellationToken fCancellationToken;
  bool fCancelled = true;
  int fLastSelectedIndex = -1;

private:
  // The dropped width: never narrower than the box, at least the widest entry's text.
  void FitDropDownWidth();

  bool fUseSystemFont = true;
  bool fCloseupScrollable = true;
  bool fCustomIcons = false;
};
