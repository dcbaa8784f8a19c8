// Small value types that the scan, presenters, exporters and file operations pass to each
// other: output media (TMediaType), which items a tree walk takes (TRecursionLevel),
// summary texts, item counters, list styles, arrays of items with their helpers, the two
// observables of roots and mark states, and atomic changes of state words.
//
// The records are values copied between threads. AtomicIncludeStates/AtomicExcludeStates
// are the only concurrent writers of a state word; readers read it plainly. TItemCount
// belongs to one thread.
#pragma once

#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.ModelSettings.h"

#include <QMetaType>
#include <QVariant>
#include <atomic>
#include <cstdint>

// ---- File kinds ---------------------------------------------------------------------------

// The file kinds that open and save dialogs and exports offer; their captions and masks are
// in classification/Qiv.FileFilters.h (TFileFilterHelper).
enum TFileFilter : uint8_t {
  ffAllFiles,
  ffSupported,
  ffText,
  ffHtml,
  ffSQL,
  ffCSS,
  ffEml,
  ffMsg,
  ffCsv,
  ffxmlZippedSave,
  ffXmlZippedOpen,
  ffXml,
  ffXslt,
  ffRtf,
  ffPng,
  ffJpeg,
  ffBmp,
  ffGif,
  ffZip,
  ffPdf,
  ffBatch,
  ffExec,
  ffExcelOpen,
  ffExcelSave,
  ffWord,
  ffPowerPoint,
  ffPublisher,
  ffAccess,
  ffMdb,
  ffFireBird,
  ffConfig,
  ffSQLite,
  ffUndefined
};
QIV_ENUM_NAMES(TFileFilter, "ffAllFiles", "ffSupported", "ffText", "ffHtml", "ffSQL", "ffCSS", "ffEml", "ffMsg",
               "ffCsv", "ffxmlZippedSave", "ffXmlZippedOpen", "ffXml", "ffXslt", "ffRtf", "ffPng", "ffJpeg", "ffBmp",
               "ffGif", "ffZip", "ffPdf", "ffBatch", "ffExec", "ffExcelOpen", "ffExcelSave", "ffWord", "ffPowerPoint",
               "ffPublisher", "ffAccess", "ffMdb", "ffFireBird", "ffConfig", "ffSQLite", "ffUndefined");
using TFileFilters = TEnumSet<TFileFilter, 33>;

// ---- Output media -------------------------------------------------------------------------

enum TMediaType : uint8_t {
  cmScreen,
  cmExcel,
  cmText,
  cmPrinter,
  cmHTML,
  cmCSV,
  cmXML,
  cmMail,
  cmTouchUI,
  cmPDF,
  cmSQLite
};
QIV_ENUM_NAMES(TMediaType, "cmScreen", "cmExcel", "cmText", "cmPrinter", "cmHTML", "cmCSV", "cmXML", "cmMail",
               "cmTouchUI", "cmPDF", "cmSQLite");
using TMediaTypes = TSmallSet<TMediaType, uint16_t>;

struct TMediaTypeHelper
{
  // "Excel", "Text", ... (empty for cmScreen). cmTouchUI raises EUnknownEnumException.
  static QString GetCaption(TMediaType pMediaType);
  // The name on the command line and in scheduled tasks ("EXCEL"). cmTouchUI raises.
  static QString ToCommandLineName(TMediaType pMediaType);
  // The default file kind of the medium (ffExcelSave for cmExcel, ...; ffUndefined for the
  // media without files).
  static TFileFilter ToFileFilter(TMediaType pMediaType);
  // The set holding just that kind.
  static TFileFilters ToFileFilterSet(TMediaType pMediaType);
};

struct TMediaTypesHelper
{
  // pFilters: the union of the members' filter sets, plus ffAllFiles when that is not
  // empty. Answers the filter of the member with the highest ordinal (ffUndefined for an
  // empty set).
  static TFileFilter ToFileFilters(TMediaTypes pMediaTypes, TFileFilters& pFilters);
  // That filter alone.
  static TFileFilter ToFileFilter(TMediaTypes pMediaTypes);
};

// ---- Which items a walk takes -------------------------------------------------------------

using IFormatterViewStateProvider = IViewStateProvider<Ref<IMetaDataFormatter>>;

// Persisted as a record: one value per field below, named after it, except the presenter.
struct TRecursionLevel
{
  Q_GADGET
  Q_PROPERTY(TShellColumnId MetaData MEMBER MetaData)
  Q_PROPERTY(double Value MEMBER Value)
  Q_PROPERTY(bool IncludeExpandedOnly MEMBER IncludeExpandedOnly)
  Q_PROPERTY(bool IncludeInitializedOnly MEMBER IncludeInitializedOnly)
  Q_PROPERTY(TMarkState MarkState MEMBER MarkState)
  Q_PROPERTY(THierarchicalObjectTypes HierarchicalObjectTypes MEMBER HierarchicalObjectTypes)
  Q_PROPERTY(qint64 FilterSmallerThan READ GetFilterSmallerThan WRITE SetFilterSmallerThan)
  Q_PROPERTY(TShellColumnId FilterSmallerThanMetaData MEMBER FilterSmallerThanMetaData)
  Q_PROPERTY(bool FlatListOnly MEMBER FlatListOnly)

public:
  // The column of the threshold; vt_DirLevel means a depth limit.
  TShellColumnId MetaData;
  // The deepest relative level for vt_DirLevel, else the least value.
  double Value = 0;
  bool IncludeExpandedOnly = false;
  bool IncludeInitializedOnly = false;
  TMarkState MarkState = ms_All;
  Ref<IFormatterViewStateProvider> QueryablePresenter;
  THierarchicalObjectTypes HierarchicalObjectTypes;
  // Above 0: items whose value of FilterSmallerThanMetaData is smaller are left out.
  int64_t FilterSmallerThan = 0;
  TShellColumnId FilterSmallerThanMetaData;
  bool FlatListOnly = false;

  static TRecursionLevel Create(const TShellColumnId& pMetaData, double pValue, bool pIncludeExpandedOnly,
                                THierarchicalObjectTypes pHierarchicalObjectTypes,
                                const Ref<IFormatterViewStateProvider>& pQueryablePresenter);
  static TRecursionLevel Unrestricted();
  static TRecursionLevel Full();
  static TRecursionLevel AllFiles();
  // The neutral element of Maximize.
  static TRecursionLevel Minimal();

  // Same MetaData, Value, IncludeExpandedOnly and kinds; other fields are not compared.
  bool Equals(const TRecursionLevel& pCompareTo) const noexcept;
  bool IsFull() const noexcept;
  // The level that includes everything either level includes.
  TRecursionLevel Maximize(const TRecursionLevel& pMergeWith) const;
  bool ShouldInclude(const Ref<IMetaDataFormatter>& pData, bool pForEnumeration) const;
  // ShouldInclude for an element the caller already holds as one: the same answer, without
  // asking the element for its interfaces again (a walk asks it of every row).
  bool ShouldIncludeElement(const Ref<IHierarchicalElement>& pElement, bool pForEnumeration) const;
  // Whether a child of pData may pass ShouldInclude: false when this is a depth limit that
  // pData's children lie below (a folder's children are one level deeper than the folder,
  // the files of a "[Files]" node on its own level). A walk need not ask for them then.
  bool MayIncludeChildrenOf(const Ref<IMetaDataFormatter>& pData) const;
  // The size format applied to Round(Value); without a format (suAuto, 0, iuAlways).
  QString ToString(const TSizeFormat& pSizeFormat) const;
  QString ToString() const;

  // The stored form of FilterSmallerThan (a 64-bit integer).
  qint64 GetFilterSmallerThan() const noexcept { return FilterSmallerThan; }
  void SetFilterSmallerThan(qint64 pValue) noexcept { FilterSmallerThan = pValue; }

private:
  // pObject and pElement are pData as those interfaces, or null; borrowed from the caller.
  bool Includes(IMetaDataFormatter& pData, IHierarchicalObject* pObject, IHierarchicalElement* pElement,
                bool pForEnumeration) const;
};
Q_DECLARE_METATYPE(TRecursionLevel)

// THierarchicalObjectTypes is stored as a set (mask, bit n for ordinal n); registered
// wherever this header is included, so every settings object that publishes it stores it.
inline const bool gHierarchicalObjectTypesRegistered = [] {
  TRTTI::RegisterSetType(
      QMetaType::fromType<THierarchicalObjectTypes>(),
      [](const QVariant& pValue) { return static_cast<uint32_t>(pValue.value<THierarchicalObjectTypes>().Bits()); },
      [](uint32_t pMask) {
        return QVariant::fromValue(THierarchicalObjectTypes::FromBits(static_cast<uint8_t>(pMask & 0x7u)));
      });
  return true;
}();

// ---- What an export gets -----------------------------------------------------------------

class IQivProgressControl;

// The views an export writes, in order (presenters; each is asked for the interfaces it
// implements).
using TExportPresenters = QList<Ref<IInterface>>;

// What one export run gets. RootFolder is the item (or enumerable of items) to export when
// no presenter is given, and the source of the export's hierarchical object.
struct TExportSettings
{
  TRecursionLevel RecursionLevel;
  TExportPresenters Presenter;
  Ref<IInterface> RootFolder;
  Ref<IQivProgressControl> Progress;
  bool UseBoldTextAndColors = false;
  QString SheetName;
  bool WYSIWYG = false;

  // A new progress control captioned "Folders" when the level's kinds are not empty and do
  // not include files; with the asynchronous option bit off only on the main thread without
  // pExplicitAsync.
  static TExportSettings Create(const Ref<IHierarchicalObject>& pRootFolder, const TRecursionLevel& pRecursionLevel,
                                const TExportPresenters& pPresenters, bool pExplicitAsync, const QString& pSheetName);
  // RootFolder as a hierarchical object; nil when it is none.
  Ref<IHierarchicalObject> HierarchicalObject() const;
};

// An export job.
struct TExportOptions
{
  TExportSettings Settings;
  QString Title;
  QString FilePath;
  TMediaType MediaType = cmText;
  TMarkStates RequiredStates;
  int ImageWidth = -1;
  int ImageHeight = -1;
  int MinImageWidth = -1;
  int MinImageHeight = -1;

  // Folders and "[Files]" nodes at any depth, no presenters, medium cmText, image sizes -1.
  static TExportOptions Create(const Ref<IHierarchicalObject>& pRootFolder, const QString& pFilePath);
  static TExportOptions ChartExportOptions(const Ref<IHierarchicalObject>& pRootFolder, const QString& pFilePath,
                                           int pImageWidth, int pImageHeight);
  static TExportOptions UnattendedExportOptions(const Ref<IHierarchicalObject>& pRootFolder, const QString& pFilePath,
                                                TMediaType pMediaType);
  // No root, no kinds, a fresh progress control; ms_Selected / ms_Checked as asked.
  static TExportOptions ListExportOptions(const QString& pFilePath, TMediaType pMediaType, const QString& pTitle,
                                          bool pSelectedElementsOnly, bool pCheckedElementsOnly);
};

// A view that writes itself as a picture file (charts, treemaps): the picture export of a
// view through the export helper, and the pictures a paged report places on its page.
class IImageFileExportable : public virtual IInterface
{
public:
  // Writes the picture to pOptions.FilePath (its format from the file extension) at the
  // size asked for; false when nothing was written.
  virtual bool ExportToImageFile(const TExportOptions& pOptions) = 0;
};

// ---- Summaries, counters and styles -------------------------------------------------------

// TFilesFolders (ffFilesOnly, ffFoldersOnly, ffFilesAndFolders) comes with the shell types.
struct TSummaryFormatOptions
{
  TMarkState MarkState = ms_All;
  bool IncludeSize = false;
  TSizeFormat SizeFormat;
  TFilesFolders Context = ffFilesAndFolders;
  QString Title;

  static TSummaryFormatOptions Create(TMarkState pMarkState, TFilesFolders pContext, bool pIncludeSize,
                                      const TSizeFormat& pSizeFormat, const QString& pTitle);
};

struct TItemCount
{
  int64_t Files = 0;
  int64_t Folders = 0;

  static constexpr TItemCount CreateNew() noexcept { return {}; }
  void IncreaseFilesCount(int64_t pAmount) noexcept { Files += pAmount; }
  void IncreaseFolderCount(int64_t pAmount) noexcept { Folders += pAmount; }
};

// The files and folders the last complete scan of a path found, kept by the settings
// (EstimatedItemCount) as the estimate of the next scan of that path; the settings
// register it. Any thread.
class IItemCountEstimates : public virtual IInterface
{
public:
  virtual bool TryGetItemCount(const QString& pPath, TItemCount& pCount) = 0;
  virtual void SetItemCount(const QString& pPath, const TItemCount& pCount) = 0;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
QIV_ENUM_NAMES(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut");
using TFontStyles = TSmallSet<TFontStyle, uint8_t>;

// System colours stay symbolic here; the user interface resolves them.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clInactiveCaption = 0xFF000003;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowFrame = 0xFF000006;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clActiveBorder = 0xFF00000A;
inline constexpr TColor clInactiveBorder = 0xFF00000B;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clHotLight = 0xFF00001A;

// A text style of list rows. (The form taken from a canvas lives with the user interface.)
struct TCustomStyleSettings
{
  TColor FontColor = clBlack;
  TFontStyles FontStyle;
  TColor BackGroundColor = clWhite;
  TColor FontColorSelected = clWindow;
  TFontStyles FontStyleSelected;
  TColor BackGroundColorSelected = clHighlight;
  TColor FontColorTextHint = clGray;

  // Without a canvas: black text without style on white.
  static TCustomStyleSettings Create() noexcept { return {}; }
};

// ---- Mark states, object kinds and operations ---------------------------------------------

struct TMarkStateHelper
{
  static QString GetCaption(TMarkState pMarkState);
  // ms_All vsVisible, ms_Checked vsChecked, ms_Selected vsSelected; others raise
  // EInvalidArgumentValue.
  static TViewState ToViewState(TMarkState pMarkState);
};

enum TFileOperationType : uint8_t {
  MoveOperation,
  CopyOperation,
  DeleteOperation,
  DeleteNoUndoOperation,
  ZipOperation,
  ExecOperation,
  CompressOperation,
  DeCompressOperation,
  NoOperation,
  PasteOperation
};
QIV_ENUM_NAMES(TFileOperationType, "MoveOperation", "CopyOperation", "DeleteOperation", "DeleteNoUndoOperation",
               "ZipOperation", "ExecOperation", "CompressOperation", "DeCompressOperation", "NoOperation",
               "PasteOperation");

struct TFileOperationTypeHelper
{
  static QString GetCaption(TFileOperationType pOperation);
};

struct THierarchicalObjectTypesHelper
{
  // Adds the kinds whose bits 0..2 are set (1 folders, 2 files, 4 "[Files]" nodes).
  static THierarchicalObjectTypes FromInteger(THierarchicalObjectTypes pTypes, int Value) noexcept;
  static int ToInteger(THierarchicalObjectTypes pTypes) noexcept { return pTypes.Bits(); }
  static int Count(THierarchicalObjectTypes pTypes) noexcept;
  // Raises EInvalidOperation unless exactly one kind is in the set.
  static THierarchicalObjectType ToHierarchicalObjectType(THierarchicalObjectTypes pTypes);
};

// ---- State words --------------------------------------------------------------------------

// ORs Flags in with a compare-and-swap loop; true when the word changed.
bool AtomicIncludeStates(std::atomic<uint32_t>& States, uint32_t Flags) noexcept;
// Clears Flags with a compare-and-swap loop; answers the word as it was before.
uint32_t AtomicExcludeStates(std::atomic<uint32_t>& States, uint32_t Flags) noexcept;
// Bit 0..31 is set; false for a bit above 31.
constexpr bool HasState(uint32_t States, uint32_t Bit) noexcept
{
  return Bit <= 31 && ((States >> Bit) & 1u) != 0;
}

// ---- Item arrays and ancestry -------------------------------------------------------------

struct THierarchicalObjectsHelper
{
  static void AddRange(THierarchicalObjects& pItems, const THierarchicalObjects& Other);
  static void AssignFromList(THierarchicalObjects& pItems, const Ref<IEnumerable<Ref<IHierarchicalObject>>>& List);
  static int Count(const THierarchicalObjects& pItems) noexcept { return static_cast<int>(pItems.size()); }
  // The files at any depth below Source whose full path matches Pattern: shell masks
  // separated by ";" (letter case ignored, "*" also takes path delimiters, so "*.iso"
  // selects by extension); "*" takes every file. Empty for a nil Source.
  static void AssignMatching(THierarchicalObjects& pItems, const Ref<IHierarchicalElement>& Source,
                             const QString& Pattern);
  // Every "[Files]" entry is replaced by the files it holds, appended at the end.
  static void ExpandFileCollections(THierarchicalObjects& pItems);
  // Clears every entry that lies inside another entry (the same item twice is no
  // nesting); with Compact the cleared entries are removed.
  static void RemoveNestedItems(THierarchicalObjects& pItems, bool Compact);
  // Removes the nil entries, keeping the order.
  static void Compact(THierarchicalObjects& pItems);
  // Removes the first occurrence (by identity).
  static void Remove(THierarchicalObjects& pItems, const Ref<IHierarchicalObject>& Item);
};

// Parent is Child's ancestor within MaxLevels levels ("[Files]" nodes do not count);
// 2147483647 means any depth.
bool IsParentOf(const Ref<IHierarchicalObject>& Parent, const Ref<IHierarchicalObject>& Child, int MaxLevels);
bool IsParentElementOf(const Ref<IHierarchicalElement>& Parent, const Ref<IHierarchicalElement>& Child, int MaxLevels);
// The item's name; URL-encoded as a path segment when its root is addressed by URL.
// pRoot: the item's root, when the caller holds the item and knows it (read without a
// count, as a root outlives the reads of its nodes); nil asks the item for it.
QString GetEncodedObjectName(const Ref<IHierarchicalObject>& Item, IHierarchicalRoot* pRoot = nullptr);
// The element's full path text built from its parent's; empty without a parent. The
// parents are walked in a loop, not a call per level: any depth fits on a thread's stack.
// pRoot: the element's root as in GetEncodedObjectName (for the element's own name; each
// parent is asked for its own).
QString BuildEncodedFullPath(const Ref<IHierarchicalElement>& Element, IHierarchicalRoot* pRoot = nullptr);
// The same below pParentPath, the full path its parent has (a reader that knows it).
QString BuildEncodedFullPath(const Ref<IHierarchicalElement>& Element, QString pParentPath,
                             IHierarchicalRoot* pRoot = nullptr);

// ---- Observables --------------------------------------------------------------------------

class TRootObservable : public TObservable<Ref<IHierarchicalRoot>>, public virtual IRootObservable
{
};

class TMarkStateObservable : public TObservable<TMarkState>, public virtual IMarkStateObservable
{
};
