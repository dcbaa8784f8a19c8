// The interfaces through which the scanned tree, the enumerators that feed it, result
// lists and statistics entries meet:
// - IMetaDataFormatter (column values, declared with the own columns in core),
// - IHierarchicalBase: one file-system item; IHierarchicalObject: an item of the size
//   tree or of a result list; IHierarchicalElement: a node of a scanned tree;
//   IHierarchicalRoot: a scan root,
// - IBasicSizeData / ISizeData: size totals,
// - the column value store (IMetaDataCache) and its computer (IMetaDataSupplier), and
//   column values as variants (IVariantMetaDataProvider),
// - the observers, selections and view-state queries that presenters answer.
//
// Every interface may be called from worker threads and the main thread alike. Contracts
// the implementations keep: a node's folder-state word is read without a lock and changed
// only with a compare-and-swap (ChangeFolderStatesInterlocked); AddSizes/SubSizes of one
// node come from one thread at a time (the owning folder serialises them); the Add and
// Subtract of plain size data are not atomic, those of statistics entries are (per counter).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

// ---- Enumerations and sets ----------------------------------------------------------------

enum THierarchicalObjectType : uint8_t {
  htFolder,
  htFile,
  htFileCollection // the "[Files]" node of a folder, which holds the folder's own files
};
QIV_ENUM_NAMES(THierarchicalObjectType, "htFolder", "htFile", "htFileCollection");

// A small set over an enumeration with at most 32 members: bit n stands for ordinal n.
template <class TEnum, class TBits>
class TSmallSet
{
public:
  constexpr TSmallSet() noexcept = default;
  constexpr TSmallSet(std::initializer_list<TEnum> pValues) noexcept
  {
    for (TEnum lValue : pValues)
      fBits = static_cast<TBits>(fBits | Bit(lValue));
  }
  static constexpr TSmallSet FromBits(TBits pBits) noexcept
  {
    TSmallSet lResult;
    lResult.fBits = pBits;
    return lResult;
  }
  constexpr TBits Bits() const noexcept { return fBits; }
  constexpr bool Contains(TEnum pValue) const noexcept { return (fBits & Bit(pValue)) != 0; }
  constexpr bool IsEmpty() const noexcept { return fBits == 0; }
  constexpr TSmallSet& Include(TEnum pValue) noexcept
  {
    fBits = static_cast<TBits>(fBits | Bit(pValue));
    return *this;
  }
  constexpr TSmallSet& Exclude(TEnum pValue) noexcept
  {
    fBits = static_cast<TBits>(fBits & ~Bit(pValue));
    return *this;
  }
  friend constexpr TSmallSet operator+(TSmallSet pLeft, TSmallSet pRight) noexcept
  {
    return FromBits(static_cast<TBits>(pLeft.fBits | pRight.fBits));
  }
  friend constexpr TSmallSet operator-(TSmallSet pLeft, TSmallSet pRight) noexcept
  {
    return FromBits(static_cast<TBits>(pLeft.fBits & ~pRight.fBits));
  }
  friend constexpr TSmallSet operator*(TSmallSet pLeft, TSmallSet pRight) noexcept
  {
    return FromBits(static_cast<TBits>(pLeft.fBits & pRight.fBits));
  }
  friend constexpr bool operator==(TSmallSet, TSmallSet) noexcept = default;

private:
  static constexpr TBits Bit(TEnum pValue) noexcept { return static_cast<TBits>(TBits(1) << unsigned(pValue)); }
  TBits fBits = 0;
};

using THierarchicalObjectTypes = TSmallSet<THierarchicalObjectType, uint8_t>;

enum TFolderState : uint8_t {
  fsScanning,
  fsRemoving,
  fsSubFolderScanningFinished,
  fsContainsLongPaths,
  fsUpdatePending,
  fsDetectedDuringRefresh,
  fsIsXMLImport,
  fsCreatedForComparison,
  fsIsDummyForComparison,
  fsDummySubFoldersAdded,
  fsIsRoot,
  fsDisposed,
  // A change was reported while the folder's level was scanned or re-read: the work that
  // ends reads the level once more.
  fsRefreshRequested,
  // A view shows or showed the element, or it joined a folder a view shows or showed: its
  // notifications may matter to a view. Views set the first and leave it set; a folder
  // that has it gives the second to the children it takes. Without either (and without
  // fsIsRoot) no view needs to hear of the element.
  fsShownInView,
  fsInShownFolder
};
QIV_ENUM_NAMES(TFolderState, "fsScanning", "fsRemoving", "fsSubFolderScanningFinished", "fsContainsLongPaths",
               "fsUpdatePending", "fsDetectedDuringRefresh", "fsIsXMLImport", "fsCreatedForComparison",
               "fsIsDummyForComparison", "fsDummySubFoldersAdded", "fsIsRoot", "fsDisposed", "fsRefreshRequested",
               "fsShownInView", "fsInShownFolder");
// One per node (16 bits), changed only with ChangeFolderStatesInterlocked.
using TFolderStates = TSmallSet<TFolderState, uint16_t>;

enum TViewState : uint8_t { vsSelected, vsExpanded, vsVisible, vsExpandable, vsChecked, vsInitialized };
QIV_ENUM_NAMES(TViewState, "vsSelected", "vsExpanded", "vsVisible", "vsExpandable", "vsChecked", "vsInitialized");

enum TCompressionState : uint8_t { compr_no, compr_yes };
QIV_ENUM_NAMES(TCompressionState, "compr_no", "compr_yes");
// 1: only uncompressed content seen, 2: only compressed, 3: both.
using TCompressionStates = TSmallSet<TCompressionState, uint8_t>;

using TMarkStates = TSmallSet<TMarkState, uint8_t>;

// The 32-bit state word of a scan root (bit n = 2 to the power n); these are the only bits
// the program sets. Read at any time from any thread; single bits change with
// AtomicIncludeStates/AtomicExcludeStates, SetState and Terminate store the whole word.
using TRootStates = uint32_t;

// A scan was started (or the root was just created) and no file has been counted yet.
inline constexpr TRootStates rsInitializing = 0x1;
// A scan is running.
inline constexpr TRootStates rsScanning = 0x2;
// Comparison data against an earlier scan is being gathered.
inline constexpr TRootStates rsComparing = 0x4;
// The root is closed (disposed or removed from its list): it answers only its basic
// columns and creates no root folder and no root operations.
inline constexpr TRootStates rsDisposed = 0x8;
// The scan was cancelled; the tree is incomplete.
inline constexpr TRootStates rsTerminated = 0x10;
// The tree shows a previous state read from a scan file or snapshot, not the live target.
inline constexpr TRootStates rsPreviousState = 0x20;
// The root's path is a whole drive or the top of a file system.
inline constexpr TRootStates rsDriveRoot = 0x40;
// The tree carries comparison data of an earlier scan.
inline constexpr TRootStates rsCompared = 0x80;
// The aggregate "ALL SCANS" root: lists, lookups, refreshes and report headers skip it.
inline constexpr TRootStates rsVirtual = 0x100;
// Items of the root may be queried live and changed.
inline constexpr TRootStates rsModifiable = 0x200;
// The root follows changes of the file system.
inline constexpr TRootStates rsAutoUpdate = 0x400;
// The target has no owners or permissions; those columns stay empty.
inline constexpr TRootStates rsNoSecurityInfo = 0x800;
// The last scan (or the reading of a scan file) has completed.
inline constexpr TRootStates rsScanFinished = 0x1000;
// The target knows only modification dates; file ages use them whatever the settings say.
inline constexpr TRootStates rsLastChangeDatesOnly = 0x2000;
// Paths are case-sensitive and "/"-delimited.
inline constexpr TRootStates rsUnixPaths = 0x4000;
// Created only as the source of a comparison; not entered into the recently scanned paths.
inline constexpr TRootStates rsComparisonSource = 0x8000;
// The tree is served from a snapshot database; scan jobs do not enumerate it.
inline constexpr TRootStates rsSnapshotDatabase = 0x10000;
// The scan has ended and its end is being handled (the root's post-scan actions): the
// root still counts for the end of a run, not as initializing, scanning or comparing.
inline constexpr TRootStates rsFinishing = 0x20000;

// A new root's word: initializing and modifiable.
inline constexpr TRootStates rsNewRoot = rsInitializing | rsModifiable;
// A root counts as active while it initializes, scans or compares, unless it is disposed.
inline constexpr bool IsActiveRootState(TRootStates pState) noexcept
{
  return (pState & (rsInitializing | rsScanning | rsComparing)) != 0 && (pState & rsDisposed) == 0;
}

// Older names of the bits, kept for the size-tree code that reads them.
inline constexpr TRootStates RootStateScanning = rsInitializing;
inline constexpr TRootStates RootStateScanRunning = rsScanning;
inline constexpr TRootStates RootStateCompareReversed = rsComparing;
inline constexpr TRootStates RootStateStopped = rsDisposed;
inline constexpr TRootStates RootStateSingleItems = rsPreviousState;
inline constexpr TRootStates RootStateCompared = rsCompared;
inline constexpr TRootStates RootStateValid = rsModifiable;
inline constexpr TRootStates RootStateNoSecurity = rsNoSecurityInfo;
inline constexpr TRootStates RootStateScanCompleted = rsScanFinished;
inline constexpr TRootStates RootStateUrlAddressed = rsUnixPaths;
inline constexpr TRootStates RootStateLoadedScan = rsSnapshotDatabase;

// The columns a scan root answers about itself (scan time, file system, filter, free
// space, ...); the property id names the value.
inline constexpr TFormatId RootColumnsFormatId = TFormatId::Make(0xEE078ABB, 0xE874, 0x41A0, 0x8C360A0B1F756184ull);

enum TAssocSizeArrayOption : uint8_t { aoToLower };
QIV_ENUM_NAMES(TAssocSizeArrayOption, "aoToLower");
using TAssocSizeArrayOptions = TSmallSet<TAssocSizeArrayOption, uint8_t>;

// What an enumerator is asked to do; every enumerator of a scan gets the same set (the
// scan roots take it from the settings and add their own). Value of each flag = 1 << ordinal.
enum THierarchicalEnumeratorFlag : uint8_t {
  heoFollowLinks,                         // $1: follow symbolic links and mount points into their targets
  heoTrackHardLinksAndADS,                // $2: report hard-link counts and alternate streams per item
  heoNoCaching,                           // $4: keep no cache of item data
  heoIgnoreItemAttributes,                // $8: do not rely on the item attributes
  heoUseBackupPrivilege,                  // $10: open items with the backup privilege
  heoLegacy,                              // $20: the classic enumeration instead of the native one
  heoNoRecursive,                         // $40: one level only; never prompt for passwords
  heoIncludeADStructure,                  // $80: include the directory-service structure
  heoForceUserImpersonation,              // $100: always impersonate the given user
  heoDebugLogging,                        // $200: write debug log lines
  heoDefault,                             // $400: in Reset only: keep the current flags
  heoTrackSharepointFileVersions,         // $800: count SharePoint file versions
  heoDontFollowLinksIfParentIsLink,       // $1000: no link below a folder reached through a link
  heoDontFollowLinksIfAllSiblingsAreLinks // $2000: no link in a folder whose items are all links
};
QIV_ENUM_NAMES(THierarchicalEnumeratorFlag, "heoFollowLinks", "heoTrackHardLinksAndADS", "heoNoCaching",
               "heoIgnoreItemAttributes", "heoUseBackupPrivilege", "heoLegacy", "heoNoRecursive",
               "heoIncludeADStructure", "heoForceUserImpersonation", "heoDebugLogging", "heoDefault",
               "heoTrackSharepointFileVersions", "heoDontFollowLinksIfParentIsLink",
               "heoDontFollowLinksIfAllSiblingsAreLinks");
// Fourteen flags in a 16-bit mask (ToMask/FromMask); published settings store the mask.
// The type is registered as a set wherever this header is included, so any settings
// object that publishes it stores it, whatever the link order.
using THierarchicalEnumeratorFlags = TEnumSet<THierarchicalEnumeratorFlag, 14>;
static_assert(THierarchicalEnumeratorFlags::FromMask(0xFFFF).ToMask() == 0x3FFF);
inline const bool gHierarchicalEnumeratorFlagsRegistered = QivDetail::RegisterSetType<THierarchicalEnumeratorFlags>();

// The debug-log text of a flag set: "<name>;" for each of heoFollowLinks,
// heoTrackHardLinksAndADS, heoNoCaching, heoIgnoreItemAttributes, heoUseBackupPrivilege,
// heoLegacy, heoNoRecursive and heoForceUserImpersonation present, in that order; the
// other flags add nothing.
inline QString EnumeratorFlagsToText(THierarchicalEnumeratorFlags pFlags)
{
  static constexpr THierarchicalEnumeratorFlag cLogged[] = {
      heoFollowLinks, heoTrackHardLinksAndADS,  heoNoCaching, heoIgnoreItemAttributes, heoUseBackupPrivilege, heoLegacy,
      heoNoRecursive, heoForceUserImpersonation};
  QString lResult;
  for (THierarchicalEnumeratorFlag lFlag : cLogged)
    if (pFlags.Contains(lFlag))
      lResult += EnumValueName(lFlag) + QLatin1Char(';');
  return lResult;
}

class IHierarchicalObject;
class IHierarchicalElement;
class IHierarchicalRoot;
struct statx;
struct TRecursionLevel;

using THierarchicalObjects = QList<Ref<IHierarchicalObject>>;

// ---- Items --------------------------------------------------------------------------------

// One file-system item as the enumerators deliver it and as nodes expose it.
class IHierarchicalBase : public virtual IMetaDataFormatter
{
public:
  virtual QString GetObjectName() = 0;
  virtual QString GetFullPath() = 0;
  // AttributesUnknown when not known.
  virtual TAttributes GetAttributes() = 0;
  // 0 when not known.
  virtual TQivFileTime GetLastAccessDate() = 0;
  virtual TQivFileTime GetLastChangeDate() = 0;
  virtual int64_t GetSize() = 0;
  // The space on disk.
  virtual int64_t GetAllocated() = 0;
  virtual bool IsFolder() = 0;
  // Extra columns this item carries values for beyond the fixed ones; empty when none.
  virtual TMetaDataArray GetAdditionalMetaData() = 0;
};

// A cursor over one folder level that is itself the current item.
class IHierarchicalEnumerator : public virtual IHierarchicalBase
{
public:
  // Moves to the next item; false at the end.
  virtual bool Next() = 0;
  // Back before the first item; pFlags replaces the flags unless it is exactly
  // {heoDefault}, which keeps them.
  virtual void Reset(THierarchicalEnumeratorFlags pFlags) = 0;
  // A cursor over the current item's children.
  virtual Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() = 0;
};

// Handed to every enumerator constructor and to the factory. Children get their parent's
// options, so all enumerators of a scan share the scan's root enumerator; a nil
// RootEnumerator means the enumerator is the root itself.
struct THierarchicalEnumeratorOptions
{
  THierarchicalEnumeratorFlags Flags;
  Ref<IHierarchicalEnumerator> RootEnumerator;
  // The address is that of an item already found (see
  // THierarchicalEnumeratorFactory::CreateForLiteralPath): "*" and "?" in it are characters
  // of its names, and a class must not refuse it for holding them.
  bool LiteralPath = false;

  static THierarchicalEnumeratorOptions Create(THierarchicalEnumeratorFlags pFlags,
                                               Ref<IHierarchicalEnumerator> pRootEnumerator = nullptr)
  {
    return {pFlags, std::move(pRootEnumerator)};
  }
  // No flags, no root enumerator.
  static THierarchicalEnumeratorOptions Empty() { return {}; }
};

// What an enumerator's target is like (EnumeratorCapabilitiesColumn); it describes the
// target, not an item, and is answered at any time, also before the first Next.
// Value of each capability = 1 << ordinal.
enum TEnumeratorCapability : uint8_t {
  ecStoredScan,         // $1: a stored scan; nothing in it can be changed
  ecCompleteFolderData, // $2: every folder arrives complete with its totals
  ecNoSecurityInfo,     // $4: the target has no owners or permissions
  ecUnixStyle,          // $8: "/"-delimited paths; a single item is re-read by listing its folder
  ecItemIds             // $10: items carry a stored numeric id (StoredItemIdColumn)
};
QIV_ENUM_NAMES(TEnumeratorCapability, "ecStoredScan", "ecCompleteFolderData", "ecNoSecurityInfo", "ecUnixStyle",
               "ecItemIds");
using TEnumeratorCapabilities = TSmallSet<TEnumeratorCapability, uint32_t>;

// The enumerator columns of the extra format id: the capabilities of the enumerator as a
// 32-bit set, the item's compression states (2 compressed, 1 not; the same column as
// CompressionStateColumn), and the stored id of an item of a target with ecItemIds.
inline constexpr TShellColumnId EnumeratorCapabilitiesColumn{AdditionalColumnsFormatId, 204};
inline constexpr TShellColumnId CompressionStatesColumn = CompressionStateColumn;
inline constexpr TShellColumnId StoredItemIdColumn{AdditionalColumnsFormatId, 207};

// Marker: the enumerator and its children must be driven from one thread only (a scan of
// it runs one thread).
class ISingleThreaded : public virtual IInterface
{
};

// Marker: each call may take long (network probes); the scan engine sizes its pool for it.
class IHighLatency : public virtual IInterface
{
};

// What an enumerator can tell of its current entry as the system gave it, so that the
// per-file step of scans and refreshes (TScanLevel) makes no text for it. Each question is
// answered only where the enumerator has the datum (false or nil otherwise: the step then
// takes the item's columns); answers stay valid until the next Next, on the enumerator's
// own thread.
class IRawEntrySource : public virtual IInterface
{
public:
  // The current entry's name as the bytes of the local file-name codec.
  virtual bool GetRawName(std::string_view& pNameBytes) noexcept = 0;
  // The numeric user id of the current entry's owner.
  virtual bool GetRawOwnerId(uint32_t& pUser) noexcept = 0;
  // The current entry's status record (links not followed).
  virtual const struct statx* GetRawStatus() noexcept = 0;
  // The characters of the enumerated folder's path with its trailing delimiter: the full
  // path of an entry is this many characters longer than its name.
  virtual qsizetype GetRawFolderPathLength() = 0;
};

// Which icon of an item is asked for.
enum TImageKind : uint8_t { ikNormal, ikSelected, ikState, ikOverlay };
QIV_ENUM_NAMES(TImageKind, "ikNormal", "ikSelected", "ikState", "ikOverlay");
// An index into an image list; -1 for none.
using TImageIndex = int;

// The icon of an enumerator's current item. The image list is handed out as an opaque
// object of the user interface (nil while no list is available); this layer never draws.
class IImageProvider : public virtual IInterface
{
public:
  // pImageIndex -1 when the item has no icon of that kind; pLongestEdge may be ignored.
  virtual void GetImage(TImageKind pImageKind, int pLongestEdge, TImageIndex& pImageIndex,
                        Ref<IInterface>& pImageList) = 0;
};

// ---- Size totals --------------------------------------------------------------------------

class IBasicSizeData : public virtual IMetaDataFormatter
{
public:
  virtual void SetSize(int64_t Value) = 0;
  virtual int64_t GetSize() = 0;
  virtual void SetAllocated(int64_t Value) = 0;
  virtual int64_t GetAllocated() = 0;
  virtual void SetFiles(int64_t Value) = 0;
  virtual int64_t GetFiles() = 0;
  // Adds size, allocated space and file count (between two ISizeData also the folder
  // count and the compression states).
  virtual void Add(const Ref<IBasicSizeData>& Other) = 0;
  virtual void Subtract(const Ref<IBasicSizeData>& Other) = 0;
  // Sets size, allocated space and file count to Value (ISizeData: also the folder count;
  // the compression states become empty).
  virtual void Reset(int64_t Value) = 0;
};

class ISizeData : public virtual IBasicSizeData
{
public:
  virtual void SetFolders(int64_t Value) = 0;
  virtual int64_t GetFolders() = 0;
  virtual void SetCompression(TCompressionStates Value) = 0;
  virtual TCompressionStates GetCompression() = 0;
};

// ---- Column values ------------------------------------------------------------------------

// Stores a value of a column on an item (values that a scan file or an enumerator
// delivers and the item cannot work out itself).
class IViewTypeSetter : public virtual IInterface
{
public:
  virtual void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) = 0;
};

// Works out column values for a metadata cache. Cacheable comes in true; the supplier
// clears it for a value that must not be kept.
class IMetaDataSupplier : public virtual IInterface
{
public:
  virtual void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                           bool& Cacheable) = 0;
};

// Any column value as a variant (numbers, texts, dates, interfaces); Null when the object
// has none.
class IVariantMetaDataProvider : public virtual IInterface
{
public:
  virtual QVariant GetVariantValue(const TShellColumnId& pMetaData) = 0;
};

// Called after a stored value of a metadata cache changed, with the column; may run on a
// worker thread.
using TMetaDataUpdated = std::function<void(const TShellColumnId& pColumn)>;

// The per-item store of computed column values. Lifetimes are milliseconds from now;
// UINT64_MAX (written -1 by callers) never expires, 0 is the store's default (never).
// After Dispose, GetValue answers Null and SetValue does nothing.
class IMetaDataCache : public virtual IDisposable
{
public:
  // Stores a value; the update callback runs when it differs from the stored one.
  virtual void SetValue(const TShellColumnId& Column, const QVariant& Value, uint64_t Lifetime) = 0;
  // Drops every stored value.
  virtual void Clear() = 0;
  // Drops one value, without notification.
  virtual void Remove(const TShellColumnId& Column) = 0;
  // Reads a stored value; with Compute a missing one is computed by the supplier (in the
  // background on the main thread for slow columns, answering an intermediate value).
  virtual void GetValue(QVariant& Value, const TShellColumnId& Column, const Ref<IMetaDataFormatter>& Formatter,
                        bool Compute) = 0;
  virtual void SetOnMetaDataUpdated(const TMetaDataUpdated& Callback) = 0;
};

// ---- Tree items and nodes -----------------------------------------------------------------

// An item of the size tree or of a result list.
class IHierarchicalObject : public virtual IHierarchicalBase
{
public:
  virtual THierarchicalObjectType GetHierarchicalObjectType() = 0;
  // The scan root the item belongs to; nil for an item without one.
  virtual Ref<IHierarchicalRoot> GetRoot() = 0;
  // Copies name, attributes, dates, size, allocated space and the values of the source's
  // additional columns.
  virtual void Assign(const Ref<IHierarchicalBase>& Source) = 0;
};

using IHierarchicalElementEnumerator = IEnumerator<Ref<IHierarchicalElement>>;

// A node of a scanned tree.
class IHierarchicalElement : public virtual IHierarchicalObject
{
public:
  // Nil at the top.
  virtual Ref<IHierarchicalElement> GetParent() = 0;
  // The descendants the level admits, delivered when the future completes.
  virtual Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
  GetEnumeratorFiltered(const TRecursionLevel& pIncludedObjects) = 0;
  // The child of that name and of one of the given kinds; with pCreate a missing child is
  // created, otherwise nil.
  virtual Ref<IHierarchicalElement> GetSubFolder(const QString& pSubFolderName, bool pCreate,
                                                 THierarchicalObjectTypes pHierarchicalObjectType) = 0;
  // Read without a lock.
  virtual TFolderStates GetFolderState() = 0;
  // Adds pInlcude and removes pExclude in one atomic step; true when the word changed.
  virtual bool ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude) = 0;
  // Adds the size values pFormattable answers, leaving out the listed columns; folders carry
  // the change on to their ancestors.
  virtual void AddSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) = 0;
  virtual void SubSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) = 0;
};

// One scan root at the top of a tree. Roots without a tree of their own (test doubles,
// lists of results) may keep the nil answers of CreateEnumerator and GetElementByPath.
class IHierarchicalRoot : public virtual IMetaDataFormatter
{
public:
  // An enumerator of the items below pElement (the root folder when nil), made with the
  // settings' enumerator flags plus pExtraFlags; nil when the target cannot be enumerated
  // there (a link that is not followed, an unsupported path).
  virtual Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                        const Ref<IHierarchicalBase>& pElement)
  {
    (void)pExtraFlags;
    (void)pElement;
    return nullptr;
  }
  // The element of pPath, walked down from pStartElement (the root folder when nil); pFill
  // lets the walk read folders not yet known. Nil when the path is not below the start, on
  // another host, runs through a file, is missing, or names an item of a kind not in
  // pObjectTypes. With exactly {htFileCollection} a folder path answers its "[Files]" node.
  virtual Ref<IHierarchicalElement> GetElementByPath(const QString& pPath, bool pFill,
                                                     THierarchicalObjectTypes pObjectTypes,
                                                     const Ref<IHierarchicalElement>& pStartElement)
  {
    (void)pPath;
    (void)pFill;
    (void)pObjectTypes;
    (void)pStartElement;
    return nullptr;
  }
  virtual QString GetPath() = 0;
  virtual Ref<IHierarchicalElement> GetRootFolder() = 0;
  virtual TRootStates GetState() = 0;
  virtual void SetState(TRootStates Value) = 0;
  // The class name of the root object.
  virtual QString GetRootTypeName() = 0;
  // Starts or restarts scanning.
  virtual void Scan() = 0;
  virtual QString ToString() = 0;
  // Releases the tree and the root's resources.
  virtual void Dispose() = 0;
};

// ---- Observers, selections and view states ------------------------------------------------

class IRootObservable : public virtual IObservable<Ref<IHierarchicalRoot>>
{
};
using IRootObserver = IObserver<Ref<IHierarchicalRoot>>;

class IMarkStateObservable : public virtual IObservable<TMarkState>
{
};
using IMarkStateObserver = IObserver<TMarkState>;

// Answers the view state of an item in a list or tree.
template <class T>
class IViewStateProvider : public virtual IInterface
{
public:
  virtual bool HasViewState(const T& Item, TViewState State) = 0;
};

// The children of a parent as a concurrent list.
template <class T>
class IParent : public virtual IInterface
{
public:
  virtual Ref<IConcurrentList<T>> GetChildList() = 0;
};

class IHierarchicalParent : public virtual IParent<Ref<IHierarchicalObject>>
{
};

// A group of duplicate files.
class IFileGroup : public virtual IHierarchicalParent
{
};
