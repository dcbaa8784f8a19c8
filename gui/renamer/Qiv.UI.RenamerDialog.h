// The bulk renamer window on Qt Widgets (TRenamerDialog, caption "Bulk Rename") over the
// window's core (windows/renamer/Korvalin.Renamer.Window.Core): the header, the rules list
// "A&vailable Rules" with its add and delete buttons and its menu (add, move, delete, save
// and load rule sets), the rule editor "Con&figuration" (the rule type, a card per type,
// the scope), the preview list "&Preview" with "Add files" and "Add folders", the undo
// script option, and "E&xecute", "&Close" and "&Undo". The core decides; the widgets show
// it and hand it every change.
//
// ShowRenameDialog is the one entry of the windows: one renamer per process, modeless,
// reused when open (its items replaced). The rules come from the setting RenamingRules
// when the window is filled and go back to it when it closes. TRenamerFrontEnd is the
// program's front end for RENAMER.
//
// Threads: main thread.
#pragma once

#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "windows/renamer/Korvalin.Renamer.Window.Core.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeView;

class TRenamerDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TRenamerDialog(QWidget* pParent = nullptr);
  ~TRenamerDialog() override;

  TRenamerWindowCore& Core() { return *fCore; }
  QListView* RulesView() const { return fRulesView; }
  QTreeView* PreviewView() const { return fPreview; }
  QPushButton* ExecuteButton() const { return fExecute; }
  QPushButton* UndoButton() const { return fUndo; }
  QComboBox* RuleTypeBox() const { return fRuleType; }
  QCheckBox* UndoScriptBox() const { return fUndoScript; }
  QLineEdit* UndoScriptEdit() const { return fUndoScriptFile; }

  // Adds items (the drop, "Add files", "Add folders" and the command line come here).
  void LoadPaths(const QStringList& pPaths);
  // The rules from the setting RenamingRules, and back.
  void LoadRulesFromSettings();
  void StoreRulesInSettings() const;

  // The commands, as the buttons and menus run them.
  void AddRuleOfType(TRenamingType pType);
  void DeleteSelectedRules();
  void MoveSelectedRule(int pBy);
  void ExecuteClicked();
  void UndoClicked();
  void RemoveSelectedItems();
  // "&Copy to clipboard": -1 the full report, else a TRenamerWindowCore::TNameText.
  void CopyToClipboard(int pKind);
  // "&Export to file": the same texts into the file the save dialog "Save to file" asks for
  // (text or CSV, "O&pen file after saving" kept in the setting OpenSavedFiles); an existing
  // file is appended to or replaced as the user answers.
  void ExportToFile(int pKind);
  // Rule sets: the dialogs ask for the file, these do the rest.
  void SaveRuleSetTo(const QString& pFileName);
  void LoadRuleSetFrom(const QString& pFileName);

  // The one entry of the windows: the renamer over pObjects' items, shown without
  // modality; the same window when it exists.
  static TRenamerDialog* ShowRenameDialog(const THierarchicalObjects& pObjects, QWidget* pParent = nullptr);
  // The window ShowRenameDialog made, nil before.
  static TRenamerDialog* Existing();

protected:
  void hideEvent(QHideEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QWidget* MakeRulesArea();
  QWidget* MakeEditor();
  QWidget* MakePreviewArea();
  QWidget* MakeReplaceCard();
  QWidget* MakeInsertCard();
  QWidget* MakeSerializeCard();
  QWidget* MakeDeleteCard();
  QWidget* MakeCaseCard();
  QSpinBox* SpinBox(QWidget* pParent, const char* pName, int pMinimum);
  // Every editor change comes here; ignored while the editor is filled from a rule.
  void EditorChanged();
  void RuleTypeChanged(int pIndex);
  void RegexToggled();
  TRuleEditorValues ReadEditor() const;
  void WriteEditor(const TRuleEditorValues& pValues);
  void ClearEditor();
  void EditRule(int pIndex);
  void RefreshButtons();
  QList<int> SelectedItemRows() const;
  void AddFiles(bool pFolders);
  void AskSaveRuleSet();
  void AskLoadRuleSet();

  std::unique_ptr<TRenamerWindowCore> fCore;
  bool fFilling = false;
  QListView* fRulesView = nullptr;
  QMenu* fAddMenu = nullptr;
  QComboBox* fRuleType = nullptr;
  QStackedWidget* fCards = nullptr;
  QRadioButton* fScopes[3] = {};
  // "Replace"
  QLabel* fSearchLabel = nullptr;
  QLineEdit* fSearchFor = nullptr;
  QLineEdit* fReplaceWith = nullptr;
  QCheckBox* fReplaceRegex = nullptr;
  // "Insert"
  QLineEdit* fInsertText = nullptr;
  QRadioButton* fInsertPlaces[3] = {};
  QSpinBox* fInsertPosition = nullptr;
  QCheckBox* fInsertFromRight = nullptr;
  // "Serialize"
  QSpinBox* fStartValue = nullptr;
  QRadioButton* fSequencePlaces[3] = {};
  QSpinBox* fSequencePosition = nullptr;
  QCheckBox* fSequenceFromRight = nullptr;
  QCheckBox* fPadToLength = nullptr;
  QSpinBox* fPadLength = nullptr;
  // "Delete"
  QRadioButton* fDeleteByText = nullptr;
  QRadioButton* fDeleteByPosition = nullptr;
  QLineEdit* fDeleteText = nullptr;
  QCheckBox* fDeleteRegex = nullptr;
  QSpinBox* fDeletePosition = nullptr;
  QSpinBox* fDeleteLength = nullptr;
  QCheckBox* fDeleteFromRight = nullptr;
  // "Upper and lower case"
  QRadioButton* fCaseModes[3] = {};
  QTreeView* fPreview = nullptr;
  QCheckBox* fUndoScript = nullptr;
  QLineEdit* fUndoScriptFile = nullptr;
  QPushButton* fExecute = nullptr;
  QPushButton* fUndo = nullptr;
};

// The program as the bulk renamer (RENAMER): the window over the items of the command line
// (TRenamerCommandLine). A command line that cannot be run, or a run without a display,
// says why on standard error and ends with a non-zero exit code.
class TRenamerFrontEnd : public TInterfacedObject, public virtual IQivRenamerDialog, public virtual IDisposable
{
public:
  TRenamerFrontEnd();
  ~TRenamerFrontEnd() override;

  void CreateAsMainForm() override;
  bool IsVisible() const override;
  void Dispose() override;

  TRenamerDialog* Dialog() const { return fDialog.get(); }

private:
  std::unique_ptr<TRenamerDialog> fDialog;
};
