// The folder browser: a window over the folder tree (TQivShellTree) in which the user picks
// a folder (or, with bfBrowseIncludeFiles, a file), answered as a shell item and a path.
// Linux has one such window, so the "classic" and "modern" forms of the options are one:
// the tree, an edit box for a typed path (bfEditBox), the prompt (Title) above the tree.
//
// OK is enabled while the current item is acceptable: an item that is there (or, with
// bfReturnInvalidPath, any typed path), a folder unless files are included, and with
// bfFileSystemOnly one with a path. OK then asks OnOkButtonClicked, which may keep the
// window open. A confirmed choice is remembered for the run: every new browser starts at
// the item any browser chose last, before any choice at the desktop (Computer).
//
// Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/time/Qiv.DateUtils.h"
#include "gui/shell/dialogs/QIVDialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TQivShellTree;

enum TQivBrowseFlag : int {
  bfNewDialogStyle,
  bfFileSystemOnly,
  bfBrowseIncludeFiles,
  bfEditBox,
  bfBrowseForComputer,
  bfReturnInvalidPath,
  bfForceHiddenFolders,
  bfAllowMultiSelect
};
QIV_ENUM_NAMES(TQivBrowseFlag, "bfNewDialogStyle", "bfFileSystemOnly", "bfBrowseIncludeFiles", "bfEditBox",
               "bfBrowseForComputer", "bfReturnInvalidPath", "bfForceHiddenFolders", "bfAllowMultiSelect");
using TQivBrowseFlags = TEnumSet<TQivBrowseFlag, 8>;

class TQivBaseBrowseDialog;

// The browser's window; its owner component decides what OK accepts.
class TQivBrowseForFolderForm : public QDialog
{
  Q_OBJECT

public:
  TQivBrowseForFolderForm(TQivBaseBrowseDialog& pOwner, QWidget* pParent);

  TQivShellTree* Tree() const { return fTree; }
  // nullptr without bfEditBox.
  QLineEdit* EditBox() const { return fEdit; }
  QLabel* Prompt() const { return fPrompt; }
  QPushButton* OkButton() const { return fOk; }
  QPushButton* CancelButton() const { return fCancel; }

  // The item the window stands on: the tree's selection, or what was typed last.
  Ref<IItemIdList> CurrentItem() const { return fCurrent; }
  // Every item selected in the tree (bfAllowMultiSelect), the current one first.
  QList<Ref<IItemIdList>> SelectedItems() const;
  // The text of the edit box when the current item was typed there, else "".
  QString TypedText() const { return fTyped; }

  void SetOkEnabled(bool pEnabled);

public Q_SLOTS:
  void accept() override;

private:
  void TreeSelectionChanged();
  void TextTyped(const QString& pText);

  TQivBaseBrowseDialog& fOwner;
  QLabel* fPrompt;
  TQivShellTree* fTree;
  QLineEdit* fEdit = nullptr;
  QPushButton* fOk;
  QPushButton* fCancel;
  Ref<IItemIdList> fCurrent;
  QString fTyped;
};

class TQivBaseBrowseDialog : public TQivBaseDialog
{
  Q_OBJECT

public:
  // (Sender, CanClose): asked when the user presses OK; CanClose starts true.
  using TCloseQueryEvent = std::function<void(QObject* pSender, bool& pCanClose)>;

  explicit TQivBaseBrowseDialog(QObject* pOwner = nullptr);
  ~TQivBaseBrowseDialog() override;

  // Default {bfNewDialogStyle, bfEditBox}; normalised on every write: bfNewDialogStyle
  // without bfEditBox gets bfEditBox, unless the previous options had bfEditBox (the
  // edit box is being switched off), then bfNewDialogStyle goes instead; then
  // bfBrowseForComputer removes bfNewDialogStyle.
  TQivBrowseFlags Options() const { return fOptions; }
  void SetOptions(TQivBrowseFlags pValue);
  QString Title() const { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }
  QString WindowTitle() const { return fWindowTitle; }
  void SetWindowTitle(const QString& pValue) { fWindowTitle = pValue; }
  QString DialogButtonCaption() const { return fDialogButtonCaption; }
  void SetDialogButtonCaption(const QString& pValue) { fDialogButtonCaption = pValue; }
  // The root of the tree: SF_DESKTOP (the default) shows every root; another folder, or
  // RootedAtFileSystemFolder while that exists, is the only root.
  TQivShellFolder RootedAt() const { return fRootedAt; }
  void SetRootedAt(TQivShellFolder pValue);
  QString RootedAtFileSystemFolder() const { return fRootedAtFileSystemFolder; }
  void SetRootedAtFileSystemFolder(const QString& pValue);
  // The chosen item's path ("" without one); writing makes the item that of the path.
  QString Path() const;
  void SetPath(const QString& pValue);
  // The window's position; -1 (the default) or 0 centres it on the screen. While the window
  // is open reading gives its position and writing moves it.
  int DialogLeft() const;
  void SetDialogLeft(int pValue);
  int DialogTop() const;
  void SetDialogTop(int pValue);
  // The chosen item; writing replaces it.
  Ref<IItemIdList> ItemIdList() const { return fItemIdList; }
  void SetItemIdList(const Ref<IItemIdList>& pValue) { fItemIdList = pValue; }
  // Every chosen item after a multiple selection.
  QList<Ref<IItemIdList>> ItemIdLists() const { return fItemIdLists; }
  // The chosen item's special folder; SF_INVALID without an item.
  TQivShellFolder SpecialFolder() const;
  void SetSpecialFolder(TQivShellFolder pValue);
  // Enables or disables OK, at once while the window is open; the acceptance rule sets it
  // again on the next change of the selection.
  bool OKButtonEnabled() const { return fOkEnabled; }
  void SetOKButtonEnabled(bool pValue);

  TCloseQueryEvent OnOkButtonClicked;

  using TQivBaseDialog::Execute;
  bool Execute(QWidget* pParentWnd) override;

  // Whether pItem may be chosen under the current options (pTyped: the text it was typed
  // as, "" when it was picked in the tree).
  bool IsAcceptable(const Ref<IItemIdList>& pItem, const QString& pTyped) const;

  // The open window; nullptr outside Execute.
  TQivBrowseForFolderForm* Form() const { return fForm; }

  // The item any browser chose last in this run (the desktop before any choice).
  static Ref<IItemIdList> LastChoice();

Q_SIGNALS:
  // The current item of the open window changed.
  void Change();

private:
  friend class TQivBrowseForFolderForm;
  // The current item of the open window changed: OK follows the rule, Change is raised.
  void SelectionChanged(const Ref<IItemIdList>& pItem, const QString& pTyped);
  // OK pressed: true when the window may close.
  bool ConfirmClose();

  TQivBrowseFlags fOptions{bfNewDialogStyle, bfEditBox};
  QString fTitle;
  QString fWindowTitle;
  QString fDialogButtonCaption;
  TQivShellFolder fRootedAt = SF_DESKTOP;
  QString fRootedAtFileSystemFolder;
  int fDialogLeft = -1;
  int fDialogTop = -1;
  Ref<IItemIdList> fItemIdList;
  QList<Ref<IItemIdList>> fItemIdLists;
  bool fOkEnabled = true;
  QPointer<TQivBrowseForFolderForm> fForm;
};

class TQivBrowseForFolder : public TQivBaseBrowseDialog
{
  Q_OBJECT

public:
  using TQivBaseBrowseDialog::TQivBaseBrowseDialog;
};
