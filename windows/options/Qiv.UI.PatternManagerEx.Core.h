// The include and exclude pattern editor without widgets: one row per pattern (its text,
// active flag, type, target and class, with the guesses made while the user types and the
// marks of invalid patterns), the list of rows with its selection by click, Ctrl+click and
// Shift+click, deletion and empty rows, the loading of a pattern list into rows and the
// writing of rows back into one, and the colouring rule of the pattern preview.
//
// A row holds just its pattern until it is initialised (the widgets initialise the rows
// they show); afterwards its fields are the truth. The targets a row offers are the
// editor's shared list (TPatternTargetList): a target added there is offered by every row.
//
// Threads: main thread only.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IFileTypeGroups;
class TPatternList;

enum TOptionalColumn : uint8_t { hcActive, hcAction, hcPatternType, hcButtons };
QIV_ENUM_NAMES(TOptionalColumn, "hcActive", "hcAction", "hcPatternType", "hcButtons");
using TOptionalColumns = TEnumSet<TOptionalColumn, 4>;

// Scoped: the icon kinds of the shell items have an itSelected of their own.
enum class TIncludeType : uint8_t { itAll, itActive, itSelected };
QIV_ENUM_NAMES(TIncludeType, "itAll", "itActive", "itSelected");

// The targets the rows of one editor offer, in list order.
class TPatternTargetList
{
public:
  const QList<TShellColumnId>& Items() const { return fItems; }
  bool Contains(const TShellColumnId& pTarget) const { return fItems.contains(pTarget); }
  // Appends a target that is not held yet.
  void Add(const TShellColumnId& pTarget);
  void Assign(const QList<TShellColumnId>& pTargets);
  // The caption a row shows for a target: a pattern target's caption, else the column's.
  static QString Caption(const TShellColumnId& pTarget);

  // "Other...": the entry after the targets with which the user picks any column.
  static QString OtherCaption();
  // The column chooser of "Other...": "Select pattern target" and its prompt.
  static QString CustomTargetTitle();
  static QString CustomTargetPrompt();
  // The columns the chooser lists beyond the folder's, each with its caption.
  static QList<QPair<TShellColumnId, QString>> CustomTargetExtraColumns();
  // A column the chooser leaves out: a target held already, or one of the program's name,
  // path, size, allocated and owner columns.
  bool SkipsCustomTarget(const TShellColumnId& pColumn) const;
  // The chooser's answer: each chosen column becomes a target (of every row) and the last of
  // them is the one to select; nothing chosen (cancelled): the first target, none when the
  // list is empty.
  std::optional<TShellColumnId> AddChosenTargets(const QList<TShellColumnId>& pChosen);

  // The file type groups the rows list in their text field (none: no list). The text field
  // lists them only while the File Group target is held.
  std::function<IFileTypeGroups*()> FileGroups;
  bool OffersFileGroups() const;
  // The captions of the groups in their order.
  QStringList FileGroupCaptions() const;
  // The patterns of the group of that caption joined by ";", empty when there is none.
  QString FileGroupPatterns(const QString& pCaption) const;

private:
  QList<TShellColumnId> fItems;
};

class TPatternRowCore
{
public:
  TPatternRowCore(TPatternTargetList* pTargets, const TShellColumnId& pDefaultTarget, TPatternType pDefaultType);

  // The texts of the row.
  static QString PatternHint();        // "Use this text field to enter the desired pattern"
  static QString ContentPatternHint(); // the hint of a content target
  static QString BackslashWarning();   // the balloon of a lone backslash in an expression
  static QString BackslashWarningTitle();

  bool IsInitialized() const { return fInitialized; }
  // Fills the fields from the pattern held (once).
  void Initialize();
  // Stores the pattern; an initialised row refills its fields from it.
  void AssignPattern(const Ref<IPattern>& pPattern);
  // The pattern the row stands for, or none: empty text, no target, or a text the class
  // rejects.
  Ref<IPattern> Pattern() const;
  // Text ignoring case, type, target and class; the active flag is not compared.
  bool EqualsPattern(const Ref<IPattern>& pPattern) const;
  void Reset();

  QString Text() const { return fText; }
  // The user typed: the guesses of class and target, the backslash warning, and the
  // invalid mark cleared. A text longer than cMaxPatternLength is refused (false) and
  // ErrorText says why.
  bool SetText(const QString& pText);
  bool Active() const;
  void SetActive(bool pValue);
  TPatternType Type() const { return fType; }
  void SetType(TPatternType pValue);
  TPatternClass Class() const { return fClass; }
  void SetClass(TPatternClass pValue);
  bool ClassEnabled() const { return fClassEnabled; }
  // The selected target reads file contents (slow to match).
  bool IsContentTarget() const;
  std::optional<TShellColumnId> Target() const { return fTarget; }
  // Selecting a target (none: no selection), then the target-dependent rules. A row that
  // got a file group from its list and is moved to a name target takes that group's
  // patterns as its text.
  void SetTarget(std::optional<TShellColumnId> pTarget);
  // A file group picked from the text field's list: its caption as the text and the File
  // Group target.
  void PickFileGroup(const QString& pCaption);

  QString Hint() const { return fHint; }
  bool BackslashWarningShown() const { return fBackslashWarning; }
  // Leaving the text field: an invalid pattern that reports itself marks the field.
  void Validate();
  bool Invalid() const { return fInvalid; }
  QString ErrorText() const { return fErrorText; }

  bool Selected() const { return fSelected; }
  void SetSelected(bool pValue) { fSelected = pValue; }

  std::function<void()> OnChange;

private:
  void ApplyTargetRules();
  void Changed();
  bool IsTarget(TPatternTarget pTarget) const;

  TPatternTargetList* fTargets;
  TShellColumnId fDefaultTarget;
  TPatternType fDefaultType;
  Ref<IPattern> fPattern;
  bool fInitialized = false;
  QString fText;
  bool fActive = true;
  TPatternType fType;
  TPatternClass fClass = pcWildcard;
  std::optional<TShellColumnId> fTarget;
  bool fClassEnabled = true;
  QString fHint;
  bool fBackslashWarning = false;
  bool fInvalid = false;
  QString fErrorText;
  bool fSelected = false;
  bool fPickedFileGroup = false; // the text is a group picked from the list
};

// The rows of one editor, in display order, with their selection.
class TPatternRowList
{
public:
  TPatternRowList();

  TPatternTargetList& Targets() { return fTargets; }
  TShellColumnId DefaultPatternTarget() const { return fDefaultTarget; }
  void SetDefaultPatternTarget(const TShellColumnId& pValue) { fDefaultTarget = pValue; }
  TPatternType DefaultPatternType() const { return fDefaultType; }
  void SetDefaultPatternType(TPatternType pValue) { fDefaultType = pValue; }
  TOptionalColumns OptionalColumns() const { return fOptionalColumns; }
  void SetOptionalColumns(TOptionalColumns pValue) { fOptionalColumns = pValue; }
  // The target lists end with "Other...", which picks any column as a target.
  bool AllowCustomTargets() const { return fAllowCustomTargets; }
  void SetAllowCustomTargets(bool pValue) { fAllowCustomTargets = pValue; }

  int Count() const { return int(fRows.size()); }
  TPatternRowCore* Row(int pIndex) const;
  int IndexOf(const TPatternRowCore* pRow) const;

  // A new row with the pattern (none: an empty row) at pPosition (-1: at the end).
  TPatternRowCore* AddRow(const Ref<IPattern>& pPattern, int pPosition = -1);
  void Clear();
  // The patterns into rows; with pCheckExisting a pattern equal to a row (text ignoring
  // case, active flag aside) only gives that row its active flag. Raises
  // EInvalidArgumentValue for a pattern longer than cMaxPatternLength before any row is
  // added.
  void AddPatterns(const Ref<IPatternEnumerable>& pPatterns, bool pCheckExisting);
  // Clear, then AddPatterns without the check; a too long pattern changes nothing.
  void Assign(const Ref<IPatternEnumerable>& pPatterns);
  // The rows' patterns; rows that stand for no pattern are skipped. Without the Active
  // column every pattern is active.
  Ref<IPatterns> GetPatterns(TIncludeType pIncludeType) const;

  // A click on a row: Ctrl toggles it, Shift extends the selection, another button than
  // the left selects nothing.
  void Click(int pIndex, bool pLeftButton, bool pCtrl, bool pShift);
  // Entering a row selects it alone.
  void Enter(int pIndex);
  void SelectAll(bool pSelect);
  void InvertSelection();
  QList<int> SelectedRows() const;
  // The selected rows go; the row then at the highest deleted index (or the last) is
  // selected. Returns the index selected, -1 when none.
  int DeleteSelected();
  // Deletes the rows that stand for no pattern.
  void DeleteEmptyRows();
  void SetAllActive(bool pActive);

  std::function<void()> OnChange;

private:
  static QList<Ref<IPattern>> CheckedPatterns(const Ref<IPatternEnumerable>& pPatterns);
  void AddChecked(const QList<Ref<IPattern>>& pPatterns, bool pCheckExisting);
  void DeleteRows(const QList<int>& pRows);

  TPatternTargetList fTargets;
  TShellColumnId fDefaultTarget;
  TPatternType fDefaultType = ptyExclude;
  TOptionalColumns fOptionalColumns;
  bool fAllowCustomTargets = false;
  std::vector<std::unique_ptr<TPatternRowCore>> fRows; // display order
};

// The commands of the editor's popup menu.
enum class TPatternEditorCommand : uint8_t {
  pecAdd,
  pecRemove,
  pecPreview,
  pecActivateAll,
  pecActivateSelected,
  pecDeactivateAll,
  pecImport,
  pecExport,
  pecPaste,
  pecCopyAsXML,
  pecCopyAsText,
  pecClear,
  pecSeparator
};

// One item of the popup menu: its caption, hint, image of the shared image collection (-1:
// none) and whether it can be chosen now.
struct TPatternEditorMenuItem
{
  TPatternEditorCommand Command = TPatternEditorCommand::pecSeparator;
  QString Caption;
  QString Hint;
  int ImageIndex = -1;
  bool Enabled = true;
  bool Default = false;
};

// What the popup menu offers and does, without widgets. The patterns go through lists of
// their own (include by default, an empty list matches nothing, no sorting), as the files and
// the clipboard take them.
class TPatternEditorCommands
{
public:
  TPatternEditorCommands() = delete;

  // The menu for the rows as they are: "&Remove" only while a row is selected, "&Preview..."
  // (the default item) only while a selected row stands for a pattern.
  static QList<TPatternEditorMenuItem> MenuItems(const TPatternRowList& pRows);
  // The first selected row that stands for a pattern, -1 when none does.
  static int PreviewRow(const TPatternRowList& pRows);
  // "Activate &Selected": the selected rows become active, the others stay as they are.
  static void ActivateSelected(TPatternRowList& pRows);
  // "&Export Patterns...": every row into the file, in the form its extension names
  // (TPatternList::SaveToFile). Errors writing raise (EOSError, or the settings store's
  // error for the folder); the rows stay as they are.
  static void ExportToFile(const TPatternRowList& pRows, const QString& pFileName);
  // "&Paste from Clipboard": the clipboard's text as patterns, from XML when it starts (case
  // ignored) with "<?xml", "<TPatternList" or "<GlobalOptions", else one pattern a line.
  static Ref<IPatterns> PatternsOfClipboardText(const QString& pText);
  // "Copy to Clipboard as &XML" and "&Copy to Clipboard as Text": the selected rows, or every
  // row when none is selected; the text form puts a line break (CR LF) between patterns.
  static QString ClipboardXML(const TPatternRowList& pRows);
  static QString ClipboardText(const TPatternRowList& pRows);

private:
  static Ref<TPatternList> NewList();
  static Ref<TPatternList> CopiedPatterns(const TPatternRowList& pRows);
};

// The colouring of the pattern preview: an item is green when the pattern matches its
// path (an exclude pattern matching what it does not exclude), red otherwise or without a
// pattern.
struct TPatternPreviewCore
{
  enum TColour : uint8_t { pcRed, pcGreen };
  // "The given pattern is not valid:" and the pattern's message.
  static QString InvalidPatternText(const QString& pMessage);
  // The error text for a pattern that reports itself invalid, else empty.
  static QString ValidationError(const Ref<IPattern>& pPattern);
  static TColour ColourOf(const Ref<IPattern>& pPattern, const QString& pPath);
};

// The rows as a table for a view: the columns of the header ("Active", "Action",
// "Pattern", "Match Against", "Type", "Delete", "Add"); a row is initialised when the view first asks for
// its cells, so loading a long list creates no more than the rows. Edits go through the
// row's rules (SetText, SetTarget, ...), so the guesses of the typing handler apply.
class TPatternEditorModel : public QAbstractTableModel
{
  Q_OBJECT
public:
  // colDelete and colAdd: the buttons of a row, shown with hcButtons only.
  enum TColumn : uint8_t { colActive, colAction, colPattern, colTarget, colType, colDelete, colAdd };
  static constexpr int cColumnCount = 7;
  // The column ids a target cell's edit role takes and gives (QVariant of TShellColumnId).
  static constexpr int cTargetRole = Qt::UserRole + 1;

  explicit TPatternEditorModel(TPatternRowList* pList, QObject* pParent = nullptr);

  static QString ColumnCaption(int pColumn);
  TPatternRowList* List() const { return fList; }
  // After the list was changed outside the model (loaded, rows deleted).
  void Reload();
  // The list's Assign; a too long pattern raises as there and changes nothing.
  void Assign(const Ref<IPatternEnumerable>& pPatterns);
  // A new empty row below pAfter (-1: at the end); its index.
  int InsertEmptyRow(int pAfter);
  // A file group picked from the text field's list of row pRow.
  void PickFileGroup(int pRow, const QString& pCaption);
  // Deletes the rows; the row then at the highest deleted index (or the last) is selected.
  void RemoveRowsAt(const QList<int>& pRows);

  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;

private:
  TPatternRowCore* InitializedRow(int pRow) const;

  TPatternRowList* fList;
};

// How the pattern dialog sets up its editor.
struct TPatternDialogConfig
{
  TMetaDataArray AvailablePatternTargets; // empty: the editor's default targets
  TPatternTypes AvailablePatternTypes;    // both: the Action column is shown
  TOptionalColumns OptionalColumns;
  TPatternType DefaultPatternType = ptyInclude;
  QString MessageText; // the title; empty: DefaultMessageText()
  int HelpContext = 0;

  // Both types, the Active, Action and Type columns, the editor's targets.
  static TPatternDialogConfig Default();
  // Include patterns only, the Type column, the path and file-or-folder-name targets.
  static TPatternDialogConfig Simple();
  // "Please configure the patterns here:".
  static QString DefaultMessageText();
  QString Title() const { return MessageText.isEmpty() ? DefaultMessageText() : MessageText; }
  // The targets (in the order of the pattern targets), the default target when it is not
  // among them, the columns and the default type.
  void ApplyTo(TPatternRowList& pRows) const;
};

// The text a pattern edit box shows for a list: its active include patterns, ";" between.
QString PatternsBoxText(const Ref<IPatterns>& pPatterns);
