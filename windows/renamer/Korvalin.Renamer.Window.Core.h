// The bulk renamer window's core without widgets (TRenamerWindowCore): what the window
// shows and does, over TRenamerCore, so that the widgets only show it.
//
// - The rules list as an item model (TRenamerRulesModel): one checkable row per rule in
//   order of application, its one-line description, the check box its active flag; the row
//   of the rule being edited says so (cEditedRole). Every change of a rule requests a new
//   preview.
// - The editor as plain values (TRuleEditorValues): the controls of the cards; a rule is
//   built from them (ConfigurationFromEditor) and shown in them (EditorFromConfiguration).
//   The first change with no rule being edited adds a rule, later changes change it.
// - The preview list as an item model (TRenamerPreviewModel): "Name", "Change", "New Name"
//   and "Last operation status" per item of the rename set, in its order. The status is the
//   last run's result, else what the check of a run would say: a name no item can carry,
//   or the name two or more items would share, with the other items named.
// - Execute, Undo and their summaries; the rule-set files; the command line of the renamer
//   front end (TRenamerCommandLine).
//
// Threads: main thread; the preview is computed on the caller's thread (a pass over names in
// memory).
#pragma once

#include "windows/renamer/Korvalin.Renamer.Core.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

class TRenamerWindowCore;

// How insert and serialize place their text.
enum class TInsertPlace : uint8_t { Prefix, Suffix, AtPosition };

// The controls of the rule editor, as values.
struct TRuleEditorValues
{
  TRenamingType Type = ReplaceRule;
  TRenamingScope Scope = FileNameOnly;
  // "Replace"
  QString SearchFor;
  QString ReplaceWith;
  bool ReplaceRegex = false;
  // "Insert"
  QString InsertText;
  TInsertPlace InsertPlace = TInsertPlace::Prefix;
  int InsertPosition = 1;
  bool InsertFromRight = false;
  // "Serialize"
  int StartValue = 1;
  TInsertPlace SequencePlace = TInsertPlace::Prefix;
  int SequencePosition = 1;
  bool SequenceFromRight = false;
  bool PadToLength = false;
  int PadLength = 1;
  // "Delete"
  bool DeleteByText = true;
  QString DeleteText;
  bool DeleteRegex = false;
  int DeletePosition = 1;
  int DeleteLength = 1;
  bool DeleteFromRight = false;
  // "Upper and lower case"
  TCaseMode CaseMode = ToUpper;

  bool operator==(const TRuleEditorValues&) const = default;
};

// The rule the editor describes (active).
TRenamingConfiguration ConfigurationFromEditor(const TRuleEditorValues& pValues);
// The editor showing pRule; the controls of other cards keep their defaults.
TRuleEditorValues EditorFromConfiguration(const TRenamingConfiguration& pRule);

class TRenamerRulesModel : public QAbstractListModel
{
  Q_OBJECT

public:
  // True for the row of the rule being edited.
  static constexpr int cEditedRole = Qt::UserRole + 1;

  explicit TRenamerRulesModel(TRenamerWindowCore& pCore, QObject* pParent = nullptr);

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

  // Dragging rules to another place: rows are dragged as cMimeType (this process and this
  // list only) and dropped between rows, where they land in their order (MoveRules); a drop
  // onto a rule, another action than a move or another list's rows are refused.
  static constexpr const char* cMimeType = "application/x-korvalin-renaming-rules";
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& pIndexes) const override;
  bool canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                       const QModelIndex& pParent) const override;
  bool dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                    const QModelIndex& pParent) override;
  // What a list view moving its rows in place calls: pCount rules from pSourceRow to land
  // before pDestinationChild.
  bool moveRows(const QModelIndex& pSourceParent, int pSourceRow, int pCount, const QModelIndex& pDestinationParent,
                int pDestinationChild) override;

private:
  friend class TRenamerWindowCore;
  // The rows of a drag of this list; empty for anything else.
  QList<int> DraggedRows(const QMimeData* pData) const;
  TRenamerWindowCore& fCore;
};

class TRenamerPreviewModel : public QAbstractTableModel
{
  Q_OBJECT

public:
  enum TColumn : uint8_t { NameColumn, ChangeColumn, NewNameColumn, StatusColumn, ColumnCount };
  // The full path of the row's item.
  static constexpr int cPathRole = Qt::UserRole + 1;
  // The row's state: 0 unchanged, 1 changes, 2 refused or failed, 3 renamed.
  static constexpr int cStateRole = Qt::UserRole + 2;
  enum TState : uint8_t { Unchanged, Changes, Refused, Renamed };

  explicit TRenamerPreviewModel(TRenamerWindowCore& pCore, QObject* pParent = nullptr);

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
  // Puts the rename set in the order of pColumn (TRenamerWindowCore::SortBy).
  void sort(int pColumn, Qt::SortOrder pOrder = Qt::AscendingOrder) override;

private:
  friend class TRenamerWindowCore;
  TRenamerWindowCore& fCore;
};

// The front end's command line: the items after RENAMER up to the next switch, or the
// paths of the path-list file after IMPORT.
struct TRenamerCommandLine
{
  QStringList Paths;
  // Why the command line cannot be run; empty when it can.
  QString Error;
  // pArguments without the program's name. Every item must exist (a link counts as
  // itself); a path list that cannot be read is an error.
  static TRenamerCommandLine Parse(const QStringList& pArguments);
};

class TRenamerWindowCore
{
public:
  TRenamerWindowCore();
  TRenamerWindowCore(const TRenamerWindowCore&) = delete;
  TRenamerWindowCore& operator=(const TRenamerWindowCore&) = delete;

  TRenamerRulesModel& RulesModel() { return fRulesModel; }
  TRenamerPreviewModel& PreviewModel() { return fPreviewModel; }
  TRenamerCore& Core() { return fCore; }

  // The rename set.
  void LoadPaths(const QStringList& pPaths);
  // Empties the set (the results of the last run go with it; its undo stays).
  void ClearItems();
  // Takes the items of pRows (preview rows) out of the set.
  void RemoveRows(QList<int> pRows);
  QString PathAt(int pRow) const { return fCore.Paths().value(pRow); }
  int ItemCount() const { return int(fCore.Paths().size()); }

  // The rules.
  const TRenamingConfigurations& Rules() const { return fCore.Rules(); }
  void SetRules(const TRenamingConfigurations& pRules);
  // Inserts pRule at pIndex (-1: the end) and edits it; its index.
  int AddRule(const TRenamingConfiguration& pRule, int pIndex = -1);
  // The editor changed: the rule being edited takes pValues (keeping its active flag and
  // its place), or, with none being edited, a rule built from them is appended and edited.
  void EditorChanged(const TRuleEditorValues& pValues);
  // The editor's rule type changed: the rule being edited is replaced by one of the new
  // kind, at its place.
  void EditorTypeChanged(const TRuleEditorValues& pValues) { EditorChanged(pValues); }
  void SetRuleActive(int pIndex, bool pActive);
  void RemoveRules(QList<int> pIndexes);
  // Moves the rule at pFrom to pTo; false when either is out of range.
  bool MoveRule(int pFrom, int pTo);
  // Moves the rules of pRows (out-of-range rows left out) to stand, in their order, before
  // the rule at pBefore (-1 or the count: at the end); false when nothing moved.
  bool MoveRules(QList<int> pRows, int pBefore);
  // The rule being edited, -1 for none (the next editor change adds a rule).
  int EditedRule() const { return fEdited; }
  void SetEditedRule(int pIndex);
  void StopEditing() { SetEditedRule(-1); }

  // Puts the rename set in the order of a preview column: "Name" and "New Name" in the
  // natural order of their texts, "Change" the changing items first, "Last operation
  // status" the renamed items first (pAscending false reverses); the numbering follows.
  void SortBy(int pColumn, bool pAscending);

  // The preview: every item's new name, the check's result per item.
  void UpdatePreview();
  QString NewNameAt(int pRow) const { return fNewNames.value(pRow); }
  bool HasRules() const { return !fCore.Rules().isEmpty(); }
  // Why the preview could not be made (a rule that cannot be made); empty when it was.
  QString PreviewError() const { return fPreviewError; }
  // The text and state of the status cell of pRow, and its hint.
  QString StatusAt(int pRow) const;
  TRenamerPreviewModel::TState StateAt(int pRow) const;
  QString HintAt(int pRow) const;

  // The texts "&Copy to clipboard" copies, one line per item. Names and paths: of pRows in
  // list order. The full report: "old path -> new path" ("=" for an item that keeps its
  // name) with pSeparator around the arrow, for pRows, or every item when fewer than two
  // rows are given.
  enum class TNameText : uint8_t { OriginalName, OriginalPath, NewName, NewPath };
  QString NamesText(QList<int> pRows, TNameText pKind) const;
  QString FullReport(QList<int> pRows, const QString& pSeparator = QStringLiteral("  ")) const;
  // "&Export to file": the text the copy of pKind would put on the clipboard (the full
  // report, with pSeparator around its arrows, when pKind is none) written to pFileName as
  // UTF-8 with a line break after its last line, appended to the file (made when missing)
  // or replacing it; a link at pFileName is never written through. Raises EOSError.
  void ExportToFile(const QString& pFileName, const QList<int>& pRows, std::optional<TNameText> pKind,
                    const QString& pSeparator, bool pAppend) const;

  // "E&xecute": enabled with an active rule and an item.
  bool CanExecute() const { return fCore.CanExecute(); }
  // Renames; the summary to show afterwards, and whether it is an error (a refused run).
  struct TExecuteSummary
  {
    QString Title;
    QString Text;
    bool Refused = false;
  };
  TExecuteSummary Execute(const TRenameOptions& pOptions = {});
  bool CanUndo() const { return fCore.CanUndo(); }
  // Names the last run's items back; the error to show, empty when all came back.
  QString Undo();

  // Rule sets: writes the rules; reads a file's rules (replacing the list when it holds
  // any) and answers the message to show. Both raise EOSError.
  void SaveRuleSet(const QString& pFileName) const;
  QString LoadRuleSet(const QString& pFileName);

  // Told when Execute's or Undo's availability may have changed.
  void SetOnStateChanged(std::function<void()> pChanged) { fOnStateChanged = std::move(pChanged); }

  static QString ColumnCaption(int pColumn);
  static QString CalculatingText();

private:
  friend class TRenamerRulesModel;
  friend class TRenamerPreviewModel;
  void RulesChanged();
  // MoveRule without the preview that follows it.
  bool MoveRuleAlone(int pFrom, int pTo);
  void StateChanged();
  void ResetPreview(const std::function<void()>& pChange);

  TRenamerCore fCore;
  TRenamerRulesModel fRulesModel;
  TRenamerPreviewModel fPreviewModel;
  int fEdited = -1;
  QStringList fNewNames;
  QString fPreviewError;
  TRenameOutcome fCheck;
  // The last run's results by the item's current path.
  QHash<QString, TRenameResult> fLastResults;
  std::function<void()> fOnStateChanged;
};
