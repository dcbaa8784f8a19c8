// The export medium frame without widgets: what one output medium's export contains and how
// it is formatted (the medium's TMediaSettings in the settings' Media, and that medium's
// columns in the settings' column set), as the options dialog's export pages edit it.
//
// Which groups the frame shows depends on its medium (IsGroupVisible); the units and
// formatting groups only in expert mode.
//
// Loading is deferred: ApplyOptionsToFrame remembers the settings, and the frame reads them
// when it is first shown (LoadPending), so pages the user never opens cost nothing and write
// nothing back. Once loaded, a frame stays loaded: later ApplyOptionsToFrame calls read at
// once. ApplyFrameToOptions writes the values into a settings object; before the first load
// it writes nothing. Reset drops settings that were never read and lets go of the ones read.
//
// Column widths are edited at once in the column set the frame was loaded from (the
// dialog's working copy), in pixels, or in characters for the text medium and for e-mail in
// text format (SetColumnSizeInPixels converts the widths by a factor of 8).
//
// Threads: main thread only, as the settings. The settings handed in are borrowed and must
// outlive the frame's use of them (the dialog's working copy of one showing).
#pragma once

#include "model/Qiv.PresenterIDs.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Mail.h"
#include "windows/options/Korvalin.UI.ColumnsListView.Core.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TGlobalOptions;

// The parts of the frame that are shown or hidden by medium and expert mode.
enum class TMediaFramePart : uint8_t {
  ColumnSize,       // SizeOfColumnPanel: the width of the selected column
  BoldText,         // UseBoldTextAndColorsCheckbox
  Charts,           // IncludedChartsGroupBox (the charts panel)
  Lists,            // ListsCheckboxesPanel
  Hyperlinks,       // HyperlinkPanel
  Collapsible,      // CollapsableExcelReportCheckBox
  StyleSheet,       // StyleSheetGroupBox
  ListSeparator,    // ListSeparatorTxtGroupBox
  ExportDepth,      // ExportDepthGroupBox
  ExportedElements, // ExportedElementsFrame
  Header,           // ExportHeaderCheckBox
  ColumnChoice,     // RadioButtonCustomColumnSettings, RadioButtonUseDetailsViewColumns
  Units,            // UnitsGroupBox (expert mode)
  Formatting        // FormattingGroupBox (expert mode)
};

// The export depth: the four radio buttons of "Export Depth".
enum TExportDepth : uint8_t { edExpandedFoldersOnly, edFullExpand, edRecursionLevel, edSizeRecursionLevel };

// A chart or list check box and the presenter it stands for.
struct TMediaPresenterBox
{
  QString Control;
  QString Caption;
  TPresenterID Id;
  bool Chart; // in the charts panel, else in the lists panel
};

class TMediaOptionsFrameCore
{
public:
  // A medium outside TMediaType raises EUnknownEnumException.
  explicit TMediaOptionsFrameCore(TMediaType pMediaType);

  TMediaType MediaType() const { return fMediaType; }
  bool ExpertMode() const { return fExpertMode; }
  void SetExpertMode(bool pValue) { fExpertMode = pValue; }
  bool IsGroupVisible(TMediaFramePart pPart) const;
  // The media whose exports have a column width (text, printer, e-mail, PDF).
  bool HasColumnWidth() const;
  // "Exported Columns" ("Visible Columns" for the screen).
  QString ColumnsGroupCaption() const;

  // The fourteen chart and list boxes, charts first.
  static const QList<TMediaPresenterBox>& PresenterBoxes();
  // "Bytes" … "TB", "Automatic Units", "Last used in user interface": index = TSizeUnit.
  static QStringList SizeUnitCaptions();
  // "Plain text", "Hyperlinks", "Colorized & underlined hyperlinks": index = the ordinal.
  static QStringList HyperlinkCaptions();
  // The separators offered (without lsDefault for the text medium) and their captions.
  QList<TListSeparatorType> Separators() const;
  QStringList SeparatorCaptions() const;

  // Loading and writing back.
  void ApplyOptionsToFrame(TGlobalOptions* pOptions);
  // What the first showing does: reads the remembered settings when the frame has not
  // loaded yet. True when it read them.
  bool LoadPending();
  bool IsLoaded() const { return fLoaded; }
  bool HasPendingOptions() const { return fCachedOptions != nullptr; }
  // Drops remembered settings that were never read, and the settings the frame was loaded
  // from (the owner's working copy is about to go); a loaded frame stays loaded.
  void Reset()
  {
    fCachedOptions = nullptr;
    fLoadedOptions = nullptr;
  }
  void ApplyFrameToOptions(TGlobalOptions* pOptions);

  // "Included information".
  bool IncludeUnits() const { return fIncludeUnits; }
  void SetIncludeUnits(bool pValue);
  TSizeUnit SizeUnit() const { return fSizeUnit; }
  // "Automatic Units" checks the units box and makes it unchangeable.
  void SetSizeUnit(TSizeUnit pValue);
  bool IsIncludeUnitsEnabled() const { return fSizeUnit != suAuto; }
  bool IncludeHeader() const { return fIncludeHeader; }
  void SetIncludeHeader(bool pValue) { fIncludeHeader = pValue; }

  // "Formatting".
  bool UseBoldTextAndColors() const { return fUseBoldTextAndColors; }
  void SetUseBoldTextAndColors(bool pValue) { fUseBoldTextAndColors = pValue; }
  THyperLinkExportType UseHyperLinks() const { return fUseHyperLinks; }
  void SetUseHyperLinks(THyperLinkExportType pValue);
  bool ExpandableReport() const { return fExpandableReport; }
  void SetExpandableReport(bool pValue) { fExpandableReport = pValue; }

  // "List separator": a separator the medium does not offer is refused.
  TListSeparatorType ListSeparator() const { return fListSeparator; }
  void SetListSeparator(TListSeparatorType pValue);

  // "Charts and lists to include": unchecking the last checked box checks "Directory Tree".
  bool IsPresenterChecked(int pIndex) const { return fPresenterChecked.at(pIndex); }
  void SetPresenterChecked(int pIndex, bool pValue);

  // "Export Depth" and "Exported elements" ("[Files] node", "Single Files").
  TExportDepth ExportDepth() const { return fExportDepth; }
  void SetExportDepth(TExportDepth pValue) { fExportDepth = pValue; }
  int RecursionLevel() const { return fRecursionLevel; }
  void SetRecursionLevel(int pValue);
  int64_t RecursionSize() const { return fRecursionSize; }
  void SetRecursionSize(int64_t pValue);
  bool FilesNode() const { return fFilesNode; }
  void SetFilesNode(bool pValue) { fFilesNode = pValue; }
  bool SingleFiles() const { return fSingleFiles; }
  void SetSingleFiles(bool pValue) { fSingleFiles = pValue; }
  // The export depth as the settings store it.
  TRecursionLevel SelectedRecursionLevel() const;
  // A single file checked while only visible elements are exported: the user is told that
  // only files shown in the directory tree will be included.
  static QString SingleFilesVisibleOnlyText();

  // The columns: the medium's own, or those of the Details view.
  bool UseDetailsViewColumns() const { return fUseDetailsViewColumns; }
  // Refills the column list from the settings the frame was loaded from.
  void SetUseDetailsViewColumns(bool pValue);
  TColumnsListCore& Columns() { return fColumns; }
  const TColumnsListCore& Columns() const { return fColumns; }
  // The column list is edited (custom column settings).
  bool IsColumnListShown() const { return !fUseDetailsViewColumns; }
  bool IsColumnSizeShown() const { return HasColumnWidth() && !fUseDetailsViewColumns; }

  // The width of the selected column on this medium; -1 without a selection.
  int SelectedColumnWidth() const;
  // Sets it at once in the column set the frame was loaded from (0 to 4000).
  void SetSelectedColumnWidth(int pValue);
  bool ColumnSizeInPixels() const { return fColumnSizeInPixels; }
  // Switches the unit of this medium's widths; with pColumns, every width of this medium
  // there is converted (x8 to pixels, /8 rounded up to characters).
  void SetColumnSizeInPixels(bool pValue, IViewTypeColumns* pColumns);
  // The e-mail page's mail format became pFormat: the widths of this medium in pColumns
  // switch to pixels for HTML and to characters for text, and the formatting group shows
  // (in expert mode) only for HTML, until the next ApplyOptionsToFrame.
  void SetMailFormat(TMailFormat pFormat, IViewTypeColumns* pColumns);
  // "&Size of selected column (in pixels):" or "(in characters)".
  QString ColumnSizeLabel() const;

private:
  void Load(TGlobalOptions* pOptions);
  void ApplyRecursionLevel(const TRecursionLevel& pLevel);
  void FillColumns();
  bool UnitsInPixels(TGlobalOptions* pOptions) const;

  TMediaType fMediaType;
  bool fExpertMode = false;
  bool fLoaded = false;
  bool fUpdating = false;
  TGlobalOptions* fCachedOptions = nullptr;
  TGlobalOptions* fLoadedOptions = nullptr; // the column set the widths are edited in

  bool fIncludeUnits = true;
  TSizeUnit fSizeUnit = suDefault;
  bool fIncludeHeader = true;
  bool fUseBoldTextAndColors = false;
  THyperLinkExportType fUseHyperLinks = hetClickable;
  bool fExpandableReport = false;
  TListSeparatorType fListSeparator = lsDefault;
  QList<bool> fPresenterChecked;
  TExportDepth fExportDepth = edFullExpand;
  int fRecursionLevel = 0;
  int64_t fRecursionSize = 0;
  bool fFilesNode = true;
  bool fSingleFiles = false;
  bool fUseDetailsViewColumns = true;
  bool fColumnSizeInPixels = true;
  bool fFormattingHiddenByMailFormat = false; // a text mail has no formatting
  TColumnsListCore fColumns;
};
