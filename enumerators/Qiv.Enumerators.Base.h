// The common code of every enumerator and the factory that picks one for an address:
// - TBaseHierarchicalEnumerator: the default answers of every column, the root
//   enumerator of a scan, the size data of one file (CalculateFileSize), the target's
//   remote storage service, and the full paths of the items as an enumerable of strings;
//   TBaseHierarchicalEnumeratorUnix ("/"-delimited remote targets) and
//   TBaseVisualHierarchicalEnumerator (icons) derive from it;
// - TPathNotFoundEnumerator: stands for a folder that cannot be opened;
// - class references to enumerator classes (the two class-level operations every
//   enumerator class offers without an instance) and the registry the factory asks, in
//   its fixed order, for an enumerator of an address.
//
// An enumerator is driven by one thread at a time (its cached depth needs no lock).
// Registration happens at start-up, from the composition root, before any enumerator is
// made; afterwards scan roots, scan jobs, the search and the file operations read the
// registry from many threads. The registry takes a lock for each call and hands out
// copies, so readers never see a list being changed.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "model/Qiv.VariantMetaDataProvider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>
#include <typeinfo>

// A kind of address an enumerator class answers, as its registration declares it: the
// text such addresses begin with (compared without letter case, e.g. "s3://") and whether
// that text alone addresses the whole service (every server of the network, every bucket
// of a store). A root of the whole service is kept under the prefix and "*".
struct THierarchicalEnumeratorProtocol
{
  QString Prefix;
  bool BarePrefixIsServiceRoot = false;

  friend bool operator==(const THierarchicalEnumeratorProtocol&, const THierarchicalEnumeratorProtocol&) = default;
};

// An address with the registered protocol it begins with, parsed once
// (THierarchicalEnumeratorRegistry::ParseAddress).
struct THierarchicalEnumeratorAddress
{
  QString Address;
  // Empty when no registration declares a protocol the address begins with (local paths).
  std::optional<THierarchicalEnumeratorProtocol> Protocol;

  // The address is the bare prefix of a protocol that addresses a whole service.
  bool IsServiceRoot() const;
  // The text a root of the address is created and found by: the address, with "*" after
  // the bare prefix of a whole service.
  QString RootKey() const;
};

// The host suffixes by which web addresses of the SharePoint online service and of Azure
// Blob storage are told from other web addresses (the targets of their own): the settings
// SharePointOnlineHostSuffix and AzureBlobHostSuffix, as the HTTP layer's snapshot holds them.
QString AzureBlobHostSuffix();
QString SharepointOnlineHostSuffix();

// A reference to an enumerator class. A class that lacks one of the two operations raises
// ENotImplemented with the texts the base enumerator gives when they are called.
class THierarchicalEnumeratorClass
{
public:
  // An enumerator for the folder addressed by pPath, or nil when the class does not handle
  // such addresses; it may rewrite pPath (the factory passes its working copy on).
  using TCreateForPath = Ref<IHierarchicalEnumerator> (*)(QString& pPath,
                                                          const THierarchicalEnumeratorOptions& pOptions);
  // The scan-target prefix of the class ("file:", "webdav:", "shell", ...).
  using TProtocolPrefix = QString (*)();

  THierarchicalEnumeratorClass(const QString& pClassName, TProtocolPrefix pProtocolPrefix,
                               TCreateForPath pCreateForPath,
                               QList<THierarchicalEnumeratorProtocol> pAddressProtocols = {});

  // The class reference of T: its static ProtocolPrefix(), CreateForPath(pPath, pOptions)
  // and AddressProtocols() where T declares them, its declared type name as the class name.
  template <class T>
  static THierarchicalEnumeratorClass Of();

  const QString& ClassName() const noexcept { return fClassName; }
  QString ProtocolPrefix() const;
  Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions) const;
  // The kinds of address the class answers by their prefix; empty for a class that tells
  // its addresses apart otherwise (local paths).
  const QList<THierarchicalEnumeratorProtocol>& AddressProtocols() const noexcept { return fAddressProtocols; }

  friend bool operator==(const THierarchicalEnumeratorClass&, const THierarchicalEnumeratorClass&) = default;

private:
  QString fClassName;
  TProtocolPrefix fProtocolPrefix = nullptr;
  TCreateForPath fCreateForPath = nullptr;
  QList<THierarchicalEnumeratorProtocol> fAddressProtocols;
};

template <class T>
THierarchicalEnumeratorClass THierarchicalEnumeratorClass::Of()
{
  TProtocolPrefix lPrefix = nullptr;
  TCreateForPath lCreate = nullptr;
  QList<THierarchicalEnumeratorProtocol> lAddressProtocols;
  if constexpr (requires {
                  {
                    T::AddressProtocols()
                    } -> std::convertible_to<QList<THierarchicalEnumeratorProtocol>>;
                })
    lAddressProtocols = T::AddressProtocols();
  if constexpr (requires {
                  {
                    T::ProtocolPrefix()
                    } -> std::convertible_to<QString>;
                })
    lPrefix = [] { return QString(T::ProtocolPrefix()); };
  if constexpr (requires(QString & pPath, const THierarchicalEnumeratorOptions& pOptions) {
                  {
                    T::CreateForPath(pPath, pOptions)
                    } -> std::convertible_to<Ref<IHierarchicalEnumerator>>;
                })
    lCreate = [](QString& pPath, const THierarchicalEnumeratorOptions& pOptions) {
      return Ref<IHierarchicalEnumerator>(T::CreateForPath(pPath, pOptions));
    };
  return THierarchicalEnumeratorClass(DeclaredTypeName(typeid(T)), lPrefix, lCreate, std::move(lAddressProtocols));
}

// An ordered list of enumerator classes; the first entry is asked first.
class THierarchicalEnumeratorRegistry
{
public:
  // Puts the class in front when pPriorityHigh, otherwise at the end.
  void RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass, bool pPriorityHigh);
  // A copy of the list (sharing nothing with it), in the order the factory asks the classes.
  QList<THierarchicalEnumeratorClass> Classes() const;
  // Clears pProtocols and fills it with each class's protocol prefix once, in list order,
  // leaving out prefixes already listed (exact comparison).
  void GetKnownEnumeratorsProtocols(QStringList& pProtocols) const;
  QStringList GetKnownEnumeratorsProtocols() const;
  // pAddress with the protocol it begins with among the address protocols the classes
  // declare (compared without letter case); the classes are asked in list order.
  THierarchicalEnumeratorAddress ParseAddress(const QString& pAddress) const;

  // The enumerator for an address, asking the classes of this list in order (see
  // THierarchicalEnumeratorFactory::CreateForPath).
  Ref<IHierarchicalEnumerator> CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                             bool pHandleWildcards = true) const;
  // The enumerator for the address of an item (see
  // THierarchicalEnumeratorFactory::CreateForLiteralPath).
  Ref<IHierarchicalEnumerator> CreateForLiteralPath(const QString& pPath,
                                                    const THierarchicalEnumeratorOptions& pOptions) const;

private:
  // Filter: the wildcard part filters the enumerator; Split: it is cut off and left to the
  // caller; Literal: there is none.
  enum class TWildcards { Filter, Split, Literal };
  Ref<IHierarchicalEnumerator> Create(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions,
                                      TWildcards pWildcards) const;

  mutable std::mutex fLock;
  QList<THierarchicalEnumeratorClass> fClasses;
};

// The program's one registry (made on first use, lives until the program ends).
class THierarchicalEnumeratorFactory
{
public:
  static THierarchicalEnumeratorRegistry& Registry();
  static void RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass, bool pPriorityHigh);
  static void GetKnownEnumeratorsProtocols(QStringList& pProtocols);
  static QStringList GetKnownEnumeratorsProtocols();
  static THierarchicalEnumeratorAddress ParseAddress(const QString& pAddress);

  // The enumerator for an address:
  // - an empty pPath raises EInvalidArgumentValue ("pPath", "Path may not be empty");
  // - an IPv4 address whose last number may hold "?" and "*" is passed on unchanged;
  //   a web address is split by TURL::SplitPathWithWildCards (its parse error raised again
  //   as ENotSupportedException), any other path by TPath::SplitPathWithWildcards;
  // - the registered classes are asked in order with the working path (a class may
  //   rewrite it for those after it); the first answer wins;
  // - when none answers: ENotSupportedException "This path type is not supported: {0}";
  // - with pHandleWildcards a wildcard part other than "*" alone wraps the enumerator in
  //   a file filter for that part.
  // Addresses enter messages and log lines with their credentials masked.
  static Ref<IHierarchicalEnumerator>
  CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions, bool pHandleWildcards = true);
  // The enumerator for the address of an item already found (a folder of a scan, never a
  // pattern a user typed): as CreateForPath, but "*" and "?" are characters of its names,
  // so no part of it is split off or read as a mask.
  static Ref<IHierarchicalEnumerator> CreateForLiteralPath(const QString& pPath,
                                                           const THierarchicalEnumeratorOptions& pOptions);
};

// ---- Enumerator base classes ------------------------------------------------------------

// The base of every enumerator class. A subclass supplies GetEnumeratedPath, Next,
// GetChildHierarchicalEnumerator, GetObjectName and GetAttributes and overrides what its
// target knows; every column it does not answer itself falls back to the tables here.
// A class offers the factory its static ProtocolPrefix() and CreateForPath(pPath,
// pOptions) (see THierarchicalEnumeratorClass) and answers GetProtocolPrefix with the
// same prefix.
//
// The root enumerator: options without a RootEnumerator make this enumerator the root of
// its scan. It then refers to itself by a plain pointer, never by a counted reference
// (which would keep it alive forever); GetOptions hands children a counted reference to
// the root instead, so every enumerator of a scan shares one root.
class TBaseHierarchicalEnumerator : public TBaseVariantMetaDataProvider,
                                    public virtual IHierarchicalEnumerator,
                                    public virtual IRemoteStorageServiceProvider,
                                    public virtual IEnumerable<QString>
{
public:
  // Empty options: no flags, this enumerator is the root.
  TBaseHierarchicalEnumerator();
  explicit TBaseHierarchicalEnumerator(const THierarchicalEnumeratorOptions& pOptions);

  // ---- columns
  // The own columns' texts (vt_Name, the paths, dates, owner, attributes, extension, ...)
  // and the common formatting for the others.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // The own columns' plain values, the capabilities and compression-states columns and
  // the scan-time column; any other column through GetVariantValue converted to a
  // number (NoPlainValue when that fails).
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;

  // ---- the target
  // "\" here (Windows forms of remote targets); local paths on this system and
  // "/"-delimited remote targets answer "/".
  virtual QChar GetPathDelimiter() const;
  // The path of the folder being enumerated.
  virtual QString GetEnumeratedPath() const = 0;
  // No capability here.
  virtual TEnumeratorCapabilities GetCapabilities() const;
  // The class's protocol prefix (the static ProtocolPrefix of the class). The base
  // raises ENotImplemented naming the class.
  virtual QString GetProtocolPrefix() const;

  // ---- the cursor and the current item
  bool Next() override = 0;
  // Stores pFlags as the flags, unless pFlags is exactly {heoDefault}. A subclass that
  // overrides it calls this and then goes back before its first item.
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override = 0;
  QString GetObjectName() override = 0;
  // IncludeTrailingPathDelimiter(GetEnumeratedPath()) followed by the name.
  QString GetFullPath() override;
  TAttributes GetAttributes() override = 0;
  // The attributes hold the directory bit.
  bool IsFolder() override;
  // 0.
  int64_t GetSize() override;
  // GetSize.
  int64_t GetAllocated() override;
  // 0 (no date).
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  virtual TQivFileTime GetCreationDate() const;
  // Empty.
  virtual QString GetOwner() const;
  // A single-object find-first enumerator standing for this enumerator's folder; nil here.
  virtual Ref<IHierarchicalEnumerator> CreateFindFirstEnumerator();
  // Empty.
  TMetaDataArray GetAdditionalMetaData() override;
  // pText when it ends with the path delimiter, otherwise pText and the delimiter. With
  // "\" as delimiter a trailing "/" counts too; with "/" a trailing "\" is part of a name.
  virtual QString IncludeTrailingPathDelimiter(const QString& pText) const;

  // ---- options and root
  THierarchicalEnumeratorFlags GetFlags() const noexcept { return fOptions.Flags; }
  // The options to create children with: the flags and a counted reference to the root.
  THierarchicalEnumeratorOptions GetOptions() const;
  // True when this enumerator is the root of its scan.
  bool IsRootEnumeratorSelf() const noexcept { return fRootIsSelf; }
  // The root enumerator of the scan (this when IsRootEnumeratorSelf); not counted.
  IHierarchicalEnumerator* GetRootEnumerator() const noexcept;

  // ---- derived values
  // The saved share in millionths: 1,000,000 - Round(allocated / size * 1,000,000), half to
  // even; NoPlainValue when allocated <= 0 or allocated / size >= 1 (size 0 included).
  int64_t GetCompressionRatio();
  // TPath::GetDepth of vt_DisplayPathWithoutName with the path delimiter; computed on
  // first use and kept for the life of the enumerator (also across Reset). Any thread
  // may ask (the root is asked by its children).
  int64_t GetAbsoluteDepth();

  // ---- optional interfaces
  // The IRemoteStorageService registered as "IRemoteStorageService" + the protocol prefix,
  // made with the enumerated path; nil when there is no such registration.
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  // A cursor over the full paths of the items that moves this enumerator.
  Ref<IEnumerator<QString>> GetEnumerator() override;

  // ---- class functions
  // The scan-target prefix of a web address (scan-target picker, sign-in): the Protocol
  // itself unless it begins with "http"; then "azureblob:", "sharepoint:" or "gdrive:" by
  // the host (any case), "webdav:" for an address that looks like WebDAV, else
  // "sharepoint:".
  static QString GetPrefixFromUrl(const TURL& pUrl);
  // The size data of one file from an item: size, allocated, 1 file, 0 folders, and the
  // compression states from the compressed bit.
  static void CalculateFileSize(const Ref<IHierarchicalBase>& pEnumerator, const Ref<ISizeData>& pFileSize);
  // The same five values written as column values.
  static void CalculateFileSize(const Ref<IHierarchicalBase>& pEnumerator, const Ref<IViewTypeSetter>& pAssignTo);
  // The values from a supplier: size and allocated (kept when missing or not a number);
  // with pIncludeHardlinksAndADS the alternate streams' allocated size is added and the
  // result divided by the hard-link count when above 1; the compression states follow
  // vt_Attributes when the supplier has it.
  static void CalculateFileSize(const Ref<IMetaDataSupplier>& pMetaDataSupplier, const Ref<IMetaDataFormatter>& pObject,
                                const Ref<ISizeData>& pFileSize, bool pIncludeHardlinksAndADS);
  // True when the object's vt_ProtocolPrefix is "file:", "webdav:" or "vdisk:" (any
  // case); false for nil.
  static bool IsFileSystemProtocol(const Ref<IMetaDataFormatter>& pObject);

protected:
  // For subclasses that rebuild their options (the root stays as it is).
  void SetFlags(THierarchicalEnumeratorFlags pFlags) noexcept { fOptions.Flags = pFlags; }

private:
  // Flags, and the root enumerator when it is another one (counted); empty when the
  // root is this object.
  THierarchicalEnumeratorOptions fOptions;
  bool fRootIsSelf = false;
  // The depth of the enumerated folder, cached on first demand; -1 before. Atomic: the
  // children of a root, driven by other threads, ask the root for its depth.
  std::atomic<int64_t> fParentPathDepth{-1};
};

// The base of "/"-delimited remote targets: "/" as delimiter, ecUnixStyle, and the
// display path percent-decoded.
class TBaseHierarchicalEnumeratorUnix : public TBaseHierarchicalEnumerator
{
public:
  using TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator;

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QChar GetPathDelimiter() const override;
  TEnumeratorCapabilities GetCapabilities() const override;
  // pText when it ends with "/", otherwise pText and "/".
  QString IncludeTrailingPathDelimiter(const QString& pText) const override;
};

// The base of enumerators that hand out icons of their items.
class TBaseVisualHierarchicalEnumerator : public TBaseHierarchicalEnumerator, public virtual IImageProvider
{
public:
  using TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator;

  // The icon of the current item in the small list; -1 while no icons are available.
  virtual TImageIndex GetImageIndex();
  // The small image list; nil while no icons are available.
  virtual Ref<IInterface> GetImageList();
  // pImageList from GetImageList; pImageIndex from GetImageIndex for ikNormal and
  // ikSelected, -1 for ikState and ikOverlay.
  void GetImage(TImageKind pImageKind, int pLongestEdge, TImageIndex& pImageIndex,
                Ref<IInterface>& pImageList) override;
};

// Stands for a folder that cannot be opened: an enumerator class returns it from
// CreateForPath so that the missing path becomes an error of the folder instead of a
// failure of the factory. Next raises EOSError with the code and the path.
class TPathNotFoundEnumerator : public TBaseHierarchicalEnumerator
{
public:
  TPathNotFoundEnumerator(const QString& pPath, uint32_t pErrorCode);

  static QString ProtocolPrefix() { return QStringLiteral("invalid:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }

  QString GetEnumeratedPath() const override { return fEnumeratedPath; }
  bool Next() override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  QString GetObjectName() override { return fEnumeratedPath; }
  TAttributes GetAttributes() override { return 0; }

private:
  QString fEnumeratedPath;
  uint32_t fErrorCode;
};

// The full paths of an enumerator's items as strings. It holds the enumerator and moves
// it: MoveNext is Next, the current string GetFullPath.
class TStringsHierarchicalObjectEnumerator : public TEnumeratorIntf<QString>
{
public:
  explicit TStringsHierarchicalObjectEnumerator(Ref<IHierarchicalEnumerator> pHierarchicalEnumerator);
  // The enumerator's Reset.
  void Reset(THierarchicalEnumeratorFlags pFlags);

protected:
  QString DoGetCurrent() override;
  bool DoMoveNext() override;

private:
  Ref<IHierarchicalEnumerator> fHierarchicalEnumerator;
};
