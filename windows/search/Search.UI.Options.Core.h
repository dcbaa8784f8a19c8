// The search window's options dialog without widgets: its eight navigation items in three
// groups, the settings each page edits as a list of bound settings, the working copies the
// controls show, the check boxes of the searches the global exclude filter applies to, and
// the list of templates the Templates page edits.
//
// The dialog edits three settings objects at once: the main settings (TGlobalOptions, shared
// with the disk-space window), the search window's own (TGlobalSearchOptions) and the search
// settings (TFileSearchOptions, with the templates). Load makes a working copy of each (none
// of them writes itself when it goes); a bound setting reads and writes its copy through its
// accessors, so no page holds a copy of a default. Save (OK and Apply) writes the copies into
// the live objects and the live objects into their files: the main settings' file, and the
// search settings' file with the window's own settings in its section "GlobalOptions".
// Cancel drops the copies and writes nothing.
//
// Threads: main thread only, as the settings. The live objects are borrowed and outlive the
// core.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.PresenterIDs.h"
#include "settings/Korvalin.Options.UITypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

class IExpression;
class TFileSearchOptions;
class TGlobalOptions;
class TGlobalSearchOptions;
class TKRVFileMatchOptions;

// The navigation items; the ordinal is the item's index.
enum TSearchOptionsPage : uint8_t {
  sopSearchEngine,
  sopExcludeFilter,
  sopExport,
  sopEmail,
  sopView,
  sopFileGroups,
  sopTemplates,
  sopApplication
};
inline constexpr int cSearchOptionsPageCount = 8;

// How a control edits its setting.
enum class TSearchOptionKind : uint8_t {
  Check,  // a check box over a Boolean
  Number, // a spin box over an integer in [Minimum, Maximum]
  Choice, // a combo box: item i is the value i
  Radio,  // radio buttons: button i is the value i
  Text    // an edit over a string (a path)
};

// The three working copies a bound setting reads and writes.
struct TSearchOptionsCopies
{
  TGlobalOptions* Main = nullptr;
  TGlobalSearchOptions* Window = nullptr;
  TFileSearchOptions* Files = nullptr;
};

struct TSearchOptionBinding
{
  QString Control; // the control's name (and its accessible identity); Radio: the first button's
  QString Caption; // its caption or label, with the mnemonic
  QString Group;   // the group box it sits in
  TSearchOptionKind Kind = TSearchOptionKind::Check;
  int Minimum = 0;
  int Maximum = 0;
  QStringList Items;    // Choice and Radio: the texts of the items or buttons
  QStringList Controls; // Radio: the name of each button
  // The value as the control shows it (bool, int or QString), and the value written back.
  std::function<QVariant(const TSearchOptionsCopies&)> Read;
  std::function<void(const TSearchOptionsCopies&, const QVariant&)> Write;
};

// What the application mode shows: groups shown in expert mode only, and groups, controls
// and pages shown above the simple mode only.
struct TSearchOptionsLevelRules
{
  QStringList ExpertGroups;
  QStringList AboveSimpleGroups;
  QStringList AboveSimpleControls;
  QList<TSearchOptionsPage> AboveSimplePages;
};

struct TSearchOptionsNavigationItem
{
  TSearchOptionsPage Page;
  QString Caption; // begins with one blank
  int Group;       // index into Groups()
  int HelpContext; // 0: none
  QString Sheet;   // the name of the page's sheet
  QString SheetCaption;
};

struct TSearchOptionsNavigationGroup
{
  QString Caption;
  QString Description;
};

// One check box of the Exclude Filter page: the search type it stands for and its caption.
struct TExcludeFilterTarget
{
  TPresenterID ID;
  QString Control;
  QString Caption;
};

class TSearchOptionsDialogCore
{
public:
  // Writes the live search settings (with the window's own in their section) to their file;
  // without one the core writes them to the search settings' XMLFileName when it has one.
  using TSearchSettingsWriter = std::function<void()>;

  // The live objects (borrowed; they outlive the core).
  TSearchOptionsDialogCore(TGlobalOptions* pMain, TGlobalSearchOptions* pWindow, TFileSearchOptions* pFiles,
                           TSearchSettingsWriter pWriteSearchSettings = {});
  ~TSearchOptionsDialogCore();
  TSearchOptionsDialogCore(const TSearchOptionsDialogCore&) = delete;
  TSearchOptionsDialogCore& operator=(const TSearchOptionsDialogCore&) = delete;

  // "File Search Options".
  static QString Caption();
  static const QList<TSearchOptionsNavigationGroup>& Groups();
  static const QList<TSearchOptionsNavigationItem>& Items();
  // The bound settings of a page, in the order the page shows them.
  static const QList<TSearchOptionBinding>& Bindings(TSearchOptionsPage pPage);
  // The index of the item shown for pIndex: pIndex when it names an item, else 0.
  static int UsablePageIndex(int pIndex);
  // "{0} - {1}" of the dialog caption and the item's group.
  static QString HeaderTitle(int pIndex);

  // ---- the View page's application mode (the main settings' user-interface level)
  static constexpr const char* cApplicationModeControl = "RadioButtonNormalMode";
  // The level a mode button stands for: 0 Normal, 1 Simple, 2 Expert.
  static TUILevel ApplicationModeLevel(int pButton);
  // The level the buttons show now (the working copy's once loaded).
  TUILevel ApplicationMode() const;
  static const TSearchOptionsLevelRules& LevelRules();

  // New working copies, and the values, the exclude filter and the templates from them.
  void Load();
  bool IsLoaded() const { return fCopies.Files != nullptr; }
  const TSearchOptionsCopies& Copies() const { return fCopies; }

  // The value of the bound control pControl (its name; a Radio by its first button):
  // bool for Check, the number for Number, the index for Choice and Radio, the text for
  // Text. Raises EInvalidArgumentValue for a control no page binds.
  QVariant Value(const QString& pControl) const;
  // Sets a value as the control would, and writes it into its working copy at once (as a
  // control's handler does). A number outside its range is clamped; an index that no item
  // stands for is refused (EInvalidArgumentValue).
  void SetValue(const QString& pControl, const QVariant& pValue);

  // ---- Exclude Filter page
  // The check boxes: the basic search, the duplicate search, then each advanced search of
  // the working copy in its order (captioned with its title).
  QList<TExcludeFilterTarget> ExcludeFilterTargets() const;
  // Whether the global exclude filter applies to pID; switching it adds the id once or
  // removes every occurrence.
  bool ExcludeFilterApplies(const TPresenterID& pID) const;
  void SetExcludeFilterApplies(const TPresenterID& pID, bool pValue);
  // The filter the page edits: a copy of the search settings' own, taken back by Save.
  Ref<IExpression> ExcludeExpression() const { return fExcludeExpression; }
  void SetExcludeExpression(const Ref<IExpression>& pValue) { fExcludeExpression = pValue; }

  // ---- Templates page: the rows, each a template of the working copy, in list order.
  const QList<Ref<TKRVFileMatchOptions>>& TemplateRows() const { return fTemplateRows; }
  // The row hint: the template's condition as text; with more than two conditions, each
  // " AND " and " OR " begins a new line.
  static QString TemplateHint(const TKRVFileMatchOptions& pTemplate);
  // The rows pRows (any order, unknown ones ignored) go at once, without a question.
  void DeleteTemplates(const QList<int>& pRows);
  // Renames the template of pRow.
  void RenameTemplate(int pRow, const QString& pTitle);
  // Each selected row one position up (down); a row at the edge stays, and so do the rows
  // that would pass it. Answers the rows' new indexes.
  QList<int> MoveTemplatesUp(const QList<int>& pRows);
  QList<int> MoveTemplatesDown(const QList<int>& pRows);
  // The default templates in place of every row.
  void ResetTemplates();
  // "Rename \"%s\"", "Please enter a new Name for \"%s\"" with the title.
  static QString RenameCaption(const QString& pTitle);
  static QString RenamePrompt(const QString& pTitle);

  // The run-again question of Save: asked only when pSearchWasExecuted answers true (a
  // search ran in the window) and a changed setting changes what a search finds; pAsk
  // answers whether to run the search again (the window's RunSearchAgain then set).
  void SetRunAgainQuestion(std::function<bool()> pSearchWasExecuted, std::function<bool()> pAsk)
  {
    fSearchWasExecuted = std::move(pSearchWasExecuted);
    fAskRunAgain = std::move(pAsk);
  }
  // The texts of that question, and its two buttons (caption, note): run again, apply only.
  static QString RunAgainTitle();
  static QString RunAgainText();
  static QList<std::pair<QString, QString>> RunAgainButtons();

  // OK and Apply: the controls' edits are in the copies already; the exclude filter and the
  // template rows go into the search settings' copy (a copy of each template, in row
  // order), in individual mode only the first active search stays active (the basic search
  // when none was); the run-again question; then the copies into the live objects and these
  // into their files.
  void Save();
  // Cancel: drops the copies; nothing is written.
  void Cancel();

private:
  const TSearchOptionBinding& BindingOf(const QString& pControl) const;

  TGlobalOptions* fMain;
  TGlobalSearchOptions* fWindow;
  TFileSearchOptions* fFiles;
  TSearchSettingsWriter fWriteSearchSettings;
  Ref<TGlobalOptions> fMainCopy;
  Ref<TGlobalSearchOptions> fWindowCopy;
  Ref<TFileSearchOptions> fFilesCopy;
  TSearchOptionsCopies fCopies;
  Ref<IExpression> fExcludeExpression;
  QList<Ref<TKRVFileMatchOptions>> fTemplateRows;
  std::function<bool()> fSearchWasExecuted;
  std::function<bool()> fAskRunAgain;
};
