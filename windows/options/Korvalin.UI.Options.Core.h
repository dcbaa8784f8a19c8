// The main options dialog without widgets: its nineteen navigation items in four groups,
// the settings each page edits as a list of bound settings, and the working copy the
// controls show.
//
// A bound setting names a published property of TGlobalOptions and the control that edits
// it; its value is read from and written to the working copy through the property's
// meta-object (enumerations as their ordinals, as the settings file stores them), so no page
// holds a copy of a default. The widgets show the values and hand changes to SetValue.
//
// The File Groups page edits the file type groups through a file group editor, the Age of
// Files page the file-age intervals through a file-age editor; both are made afresh from
// the working copy at each Load and written into it by Save.
//
// Lifecycle: Load makes a new working copy of the main settings (a copy that never writes
// itself) and fills the values and the editors from it; Save writes the values into the copy, the copy into
// the main settings, and the main settings into their file once (the store's atomic write);
// Cancel drops the copy and writes nothing.
//
// The Email page's frame edits the mail, its SMTP settings and the transport as objects:
// Load hands it copies of the working copy's, Save lets the working copy take the frame's
// over (the invalid ones too: the page reports them, it does not keep them from being
// saved). The General scan page's sign-in frame and the Top Files page's column list (the
// screen columns of the top-files list) are loaded and saved the same way.
//
// Threads: main thread only, as the settings. The core borrows the main settings object,
// which must outlive it.
#pragma once

#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "settings/Korvalin.Options.h"
#include "windows/options/Korvalin.UI.AzureConfigurationFrame.Core.h"
#include "windows/options/Korvalin.UI.ColumnsListView.Core.h"
#include "windows/options/Korvalin.UI.FileAgeEditor.Core.h"
#include "windows/options/Korvalin.UI.FileGroupEdit.Core.h"
#include "windows/options/Korvalin.UI.MailFrame.Core.h"
#include "windows/options/Qiv.UI.MediaOptions.Frame.Core.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The navigation items; the ordinal is the item's index.
enum TOptDlgMenuPage : uint8_t {
  odmpView,
  odmpDirectoryTree,
  odmpFileGroups,
  odmpAgeOfFiles,
  odmpCharts,
  odmpTopFiles,
  odmpScan,
  odmpFilter,
  odmpPrinter,
  odmpPdf,
  odmpExcel,
  odmpHtml,
  odmpCsv,
  odmpXml,
  odmpSQlite,
  odmpText,
  odmpEmail,
  odmpStart,
  odmpContextMenu
};
QIV_ENUM_NAMES(TOptDlgMenuPage, "odmpView", "odmpDirectoryTree", "odmpFileGroups", "odmpAgeOfFiles", "odmpCharts",
               "odmpTopFiles", "odmpScan", "odmpFilter", "odmpPrinter", "odmpPdf", "odmpExcel", "odmpHtml", "odmpCsv",
               "odmpXml", "odmpSQlite", "odmpText", "odmpEmail", "odmpStart", "odmpContextMenu");
inline constexpr int cOptDlgMenuPageCount = 19;

// How a control edits its setting.
enum class TOptionControlKind : uint8_t {
  Check,  // a check box over a Boolean
  Number, // a spin box over an integer in [Minimum, Maximum]
  Choice, // a combo box over an enumeration: item i is the ordinal Ordinals[i]
  Radio,  // radio buttons over an enumeration: button i is the ordinal Ordinals[i]
  Text,   // an edit over a string
  Members // check boxes over a set: box i is the member Ordinals[i]; the value is the mask
          // of the checked members, stored with the members of BaseMask added
};

struct TOptionBinding
{
  QString Control;     // the control's name (and its accessible identity)
  QString Caption;     // its caption or label, with the mnemonic
  QString Group;       // the group box it sits in
  QByteArray Property; // the published property of TGlobalOptions
  TOptionControlKind Kind = TOptionControlKind::Check;
  int Minimum = 0;
  int Maximum = 0;
  QStringList Items;    // Choice and Radio: the texts of the items or buttons
  QList<int> Ordinals;  // Choice and Radio: the ordinal each item stands for
  QStringList Controls; // Radio and Members: the name of each button or box
  int BaseMask = 0;     // Members: the members every stored set holds
  // Text over a file's path: a path edit offering these kinds of files (empty: a plain
  // edit), with its browse button unless BrowseButton is off; its hint is the path, or
  // EmptyPathHint while there is none.
  TFileFilters PathFilters;
  bool BrowseButton = true;
  QString EmptyPathHint;
};

// The kinds of files of a path binding as a path edit takes them ("caption (masks)|masks",
// "|" between kinds), all files last; empty for a plain edit.
QString OptionPathFileFilter(const TOptionBinding& pBinding);
// The hint of a path binding's edit showing pPath: the path itself, or the binding's
// EmptyPathHint while it is empty.
QString OptionPathHint(const TOptionBinding& pBinding, const QString& pPath);

// A date format box: one entry per offered format, in the order of TDateFormat, whose text
// is pMoment in that format (an example made once, not a clock). No format offered: dfDate,
// dfDateTimeShort and dfDateTimeLong.
struct TDateFormatEntry
{
  TDateFormat Format;
  QString Text;
};
QList<TDateFormatEntry> DateFormatEntries(TDateFormats pFormats, TDateTime pMoment);
// The formats the options dialogs offer for the DateTimeFormat setting.
inline TDateFormats OptionsDialogDateFormats()
{
  return TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO};
}

// The page set-up of the Printer and PDF pages: the four print margins of the medium in
// 0.1 mm, and the page orientation (the PDF's setting; the current printer's, when one is
// there that has an orientation: OrientationAvailable).
struct TPageSetupValues
{
  double MarginLeft = 0;
  double MarginTop = 0;
  double MarginRight = 0;
  double MarginBottom = 0;
  bool Landscape = false;
  bool OrientationAvailable = true;
};

// How the Printer page reaches the current printer's orientation: Read answers false when
// no printer is there or it has no orientation (printer errors count as that). Without
// functions the page has no printer.
struct TPrinterOrientationAccess
{
  std::function<bool(bool& pLandscape)> Read;
  std::function<void(bool pLandscape)> Write;
};

struct TOptionsNavigationGroup
{
  QString Caption;
  QString Description;
};

struct TOptionsNavigationItem
{
  TOptDlgMenuPage Page;
  QString Caption; // begins with one blank
  int Group;       // index into Groups()
  int HelpContext; // 0: none
  QString Sheet;   // the name of the page's sheet
};

class TOptionsDialogCore
{
public:
  // pMainSettings: the settings in force (borrowed).
  explicit TOptionsDialogCore(TGlobalOptions* pMainSettings);
  ~TOptionsDialogCore();
  TOptionsDialogCore(const TOptionsDialogCore&) = delete;
  TOptionsDialogCore& operator=(const TOptionsDialogCore&) = delete;

  // "Options".
  static QString Caption();
  static const QList<TOptionsNavigationGroup>& Groups();
  static const QList<TOptionsNavigationItem>& Items();
  // The bound settings of a page, in the order the page shows them.
  static const QList<TOptionBinding>& Bindings(TOptDlgMenuPage pPage);
  // Every bound setting of every page.
  static QList<TOptionBinding> AllBindings();
  // The medium of an export page's frame; false for the other pages.
  static bool PageMediaType(TOptDlgMenuPage pPage, TMediaType& pMediaType);
  // Whether the navigation item is shown: a page with something to edit (bound settings, an
  // export medium frame, or the file group editor).
  static bool IsItemVisible(int pIndex);
  // The index of the item shown for pIndex: pIndex itself when it names a visible item,
  // else the first visible item of its group, else the first visible item.
  static int UsablePageIndex(int pIndex);
  // The header title for the item: "{0} - {1}" of the dialog caption and the item's group.
  static QString HeaderTitle(int pIndex);

  // A new working copy, and the values from it.
  void Load();
  bool IsLoaded() const { return fWorkingCopy != nullptr; }
  // The value of a bound setting: bool for Check, the number for Number, the ordinal for
  // Choice and Radio, the text for Text. Raises EInvalidArgumentValue for a property the
  // pages do not bind.
  QVariant Value(const QByteArray& pProperty) const;
  // Sets a value as a control would; a number outside its range is clamped, an ordinal
  // that no item stands for is refused (EInvalidArgumentValue).
  void SetValue(const QByteArray& pProperty, const QVariant& pValue);
  // OK and Apply: the values into the working copy, the copy into the main settings, the
  // main settings into their file. True when the file was written.
  bool Save();
  // Cancel: drops the working copy; nothing is written.
  void Cancel();

  TGlobalOptions* WorkingCopy() const { return fWorkingCopy.get(); }
  // The editors of the File Groups and Age of Files pages; nil before Load and after Cancel.
  TFileGroupsEditCore* FileGroupsEditor() const { return fFileGroupsEditor.get(); }
  TFileAgesEditorCore* FileAgesEditor() const { return fFileAgesEditor.get(); }
  // The scan filter the Filter page edits: a copy of the working copy's, made at each Load
  // (the working copy shares the main settings' filter); Save writes it when it differs.
  Ref<IExpression> FilterExpression() const { return fFilterExpression; }
  void SetFilterExpression(const Ref<IExpression>& pValue) { fFilterExpression = pValue; }

  // The e-mail settings frame of the Email page, loaded with the working copy.
  TEmailFrameCore& EmailFrame() { return fEmailFrame; }
  // The e-mail frame changed (its OnPropertyChanged): when its mail format differs from the
  // working copy's, the Email page's medium frame follows it (the formatting group only for
  // HTML, column widths in pixels for HTML and in characters for text), the working copy
  // takes the format and OnMailFormatChanged tells the page.
  void EmailFramePropertyChanged();
  std::function<void()> OnMailFormatChanged;
  // The directory sign-in frame of the General scan page, loaded with the working copy.
  TAzureConfigFrameCore& SignInFrame() { return fSignInFrame; }
  // The visible columns of the top-files list (screen), loaded with the working copy.
  TColumnsListCore& TopFilesColumns() { return fTopFilesColumns; }
  // The export medium frame of an export page; nil for the other pages. Each Load hands it
  // the working copy, which it reads when its page is first shown (LoadPending).
  TMediaOptionsFrameCore* MediaFrame(TOptDlgMenuPage pPage) const;
  // The page set-up of odmpPrinter or odmpPdf, loaded with the working copy and saved with
  // OK (the margins rounded); another page raises EInvalidArgumentValue.
  TPageSetupValues& PageSetup(TOptDlgMenuPage pPage);
  void SetPrinterOrientationAccess(TPrinterOrientationAccess pAccess) { fPrinter = std::move(pAccess); }

  // ---- the application mode (the Display page's "Application mode" buttons) ----
  // The button the working copy's user-interface level checks (the main settings' before
  // Load): Simple for Restricted and Simple, Normal, Expert for Expert and Custom.
  TUILevel ApplicationMode() const;
  // A click on a mode's button (Simple, Normal or Expert; another value raises
  // EInvalidArgumentValue): the working copy's user-interface options become that level's
  // standard set at once, and the export pages' frames follow expert mode. Load does the
  // same for a level the Normal button does not show.
  void SetApplicationMode(TUILevel pLevel);
  bool ExpertMode() const { return ApplicationMode() == TUILevel::Expert; }
  // The groups of the pages shown in expert mode only; the directory sign-in frame of the
  // General scan page too.
  static const QStringList& ExpertOnlyGroups();

private:
  const TOptionBinding& BindingOf(const QByteArray& pProperty) const;
  QVariant ReadFrom(TGlobalOptions* pSettings, const TOptionBinding& pBinding) const;
  void WriteTo(TGlobalOptions* pSettings, const TOptionBinding& pBinding, const QVariant& pValue) const;

  TGlobalOptions* fMainSettings;
  Ref<TGlobalOptions> fWorkingCopy;
  QList<TOptionBinding> fBindings;
  QList<QVariant> fValues; // parallel to fBindings
  std::unique_ptr<TFileGroupsEditCore> fFileGroupsEditor;
  std::unique_ptr<TFileAgesEditorCore> fFileAgesEditor;
  Ref<IExpression> fFilterExpression;
  TEmailFrameCore fEmailFrame;
  bool fLoadingEmailFrame = false;
  TAzureConfigFrameCore fSignInFrame;
  TColumnsListCore fTopFilesColumns;
  // The nine export pages' frames, in the order they are loaded and stored.
  std::vector<std::unique_ptr<TMediaOptionsFrameCore>> fMediaFrames;
  TPageSetupValues fPrinterPageSetup;
  TPageSetupValues fPdfPageSetup;
  TPrinterOrientationAccess fPrinter;
};
