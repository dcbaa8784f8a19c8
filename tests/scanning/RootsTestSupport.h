// Test doubles for the scan roots: a small tree of folder, file and "[Files]" nodes, an
// enumerator class the factory asks first (it records every path it is asked for), and a
// root class registered under "IHierarchicalRoot" + "fake:" whose scan does nothing but
// count (a root of a path containing "broken" gets a root folder that carries an error).
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "scanning/Qiv.Roots.Base.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "scanning/Qiv.Roots.Virtual.h"
#include "tests/support/NullStorageService.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <functional>

namespace RootsTest {

// A node of a test tree. The parent is not counted (the tree is held from its top).
// Its metadata cache answers the texts set for a column.
class TNode : public TInterfacedObject, public virtual IHierarchicalElement, public virtual IMetaDataCache
{
public:
  TNode(THierarchicalObjectType pType, QString pName, TNode* pParent, QChar pDelimiter = QLatin1Char('/'))
      : fType(pType)
      , fName(std::move(pName))
      , fParent(pParent)
      , fDelimiter(pDelimiter)
  {
  }

  // A child folder or file (a node of class TChild, made as a node is).
  template <class TChild = TNode>
  TChild* Add(THierarchicalObjectType pType, const QString& pName, TAttributes pAttributes = 0)
  {
    Ref<TChild> lChild = Make<TChild>(pType, pName, this, fDelimiter);
    lChild->fAttributes = pAttributes;
    fChildren.append(lChild);
    if (pType == htFolder)
      ++fFolders;
    return lChild.get();
  }
  void SetFullPath(const QString& pPath) { fFullPath = pPath; }
  void SetStates(TFolderStates pStates) { fStates = pStates; }
  void SetValue(const TShellColumnId& pColumn, int64_t pValue) { fValues.insert(pColumn, pValue); }
  void SetText(const TShellColumnId& pColumn, const QString& pText) { fTexts.insert(pColumn, pText); }
  // The "[Files]" node, made on first use.
  TNode* Files()
  {
    if (!fFiles)
      fFiles = Make<TNode>(htFileCollection, QStringLiteral("[Files]"), this, fDelimiter);
    return fFiles.get();
  }

  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (auto lText = fTexts.constFind(pColumn); lText != fTexts.cend())
      return *lText;
    if (pColumn == Own(vt_Name))
      return fName;
    if (pColumn == Own(vt_FullPath))
      return GetFullPath();
    const int64_t lValue = GetPlainValue(pColumn);
    return lValue == NoPlainValue ? QString() : QString::number(lValue);
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    if (pColumn == Own(vt_Folders))
      return fFolders;
    return fValues.value(pColumn, NoPlainValue);
  }
  QString GetObjectName() override { return fName; }
  QString GetFullPath() override
  {
    if (!fFullPath.isEmpty() || !fParent)
      return fFullPath;
    if (fType == htFileCollection)
      return fParent->GetFullPath();
    QString lParent = fParent->GetFullPath();
    if (!lParent.endsWith(fDelimiter))
      lParent += fDelimiter;
    return lParent + fName;
  }
  TAttributes GetAttributes() override { return fAttributes | (fType == htFolder ? 0x10 : 0); }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return GetPlainValue(Own(vt_Size)); }
  int64_t GetAllocated() override { return GetPlainValue(Own(vt_Allocated)); }
  bool IsFolder() override { return fType == htFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override { return nullptr; }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return Ref<IHierarchicalElement>(fParent); }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    return nullptr;
  }
  // An empty name answers the "[Files]" node; otherwise the child of that exact name whose
  // kind is asked for.
  Ref<IHierarchicalElement> GetSubFolder(const QString& pName, bool, THierarchicalObjectTypes pTypes) override
  {
    if (pName.isEmpty())
      return pTypes.Contains(htFileCollection) ? Ref<IHierarchicalElement>(Files()) : nullptr;
    for (const Ref<TNode>& lChild : fChildren)
      if (lChild->fName == pName && pTypes.Contains(lChild->fType))
        return Ref<IHierarchicalElement>(lChild.get());
    return nullptr;
  }
  TFolderStates GetFolderState() override { return fStates; }
  bool ChangeFolderStatesInterlocked(TFolderStates pInclude, TFolderStates pExclude) override
  {
    const TFolderStates lOld = fStates;
    fStates = (fStates + pInclude) - pExclude;
    return !(fStates == lOld);
  }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

  void SetValue(const TShellColumnId&, const QVariant&, uint64_t) override {}
  void Clear() override {}
  void Remove(const TShellColumnId&) override {}
  void GetValue(QVariant& pValue, const TShellColumnId& pColumn, const Ref<IMetaDataFormatter>&, bool) override
  {
    if (auto lText = fTexts.constFind(pColumn); lText != fTexts.cend())
      pValue = *lText;
    else if (auto lValue = fValues.constFind(pColumn); lValue != fValues.cend())
      pValue = QVariant::fromValue<qint64>(*lValue);
  }
  void SetOnMetaDataUpdated(const TMetaDataUpdated&) override {}
  void Dispose() override {}

private:
  THierarchicalObjectType fType;
  QString fName;
  TNode* fParent;
  QChar fDelimiter;
  QString fFullPath;
  TAttributes fAttributes = 0;
  TFolderStates fStates;
  int64_t fFolders = 0;
  QList<Ref<TNode>> fChildren;
  Ref<TNode> fFiles;
  QHash<TShellColumnId, int64_t> fValues;
  QHash<TShellColumnId, QString> fTexts;
};

// A storage service object; every request makes a new one.
class TStorageService : public TNullStorageService
{
};

// The paths the factory asked the test enumerator class for, in order.
class TAskedPaths
{
public:
  static TAskedPaths& Instance()
  {
    static TAskedPaths lInstance;
    return lInstance;
  }
  void Add(const QString& pPath)
  {
    QMutexLocker lLock(&fLock);
    fPaths.append(pPath);
  }
  QStringList Take()
  {
    QMutexLocker lLock(&fLock);
    return std::exchange(fPaths, {});
  }

private:
  QMutex fLock;
  QStringList fPaths;
};

// The enumerator of the test class: no items; the protocol "fake:" (or "none:" for paths
// below "/noroot", for which no root class is registered); capabilities as asked.
class TEnumerator : public TInterfacedObject,
                    public virtual IHierarchicalEnumerator,
                    public virtual IRemoteStorageServiceProvider
{
public:
  TEnumerator(QString pPath, TEnumeratorCapabilities pCapabilities = {})
      : fPath(std::move(pPath))
      , fCapabilities(pCapabilities)
  {
  }

  // Accepts every path except those below "/unsupported"; records it.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions&)
  {
    if (pPath.startsWith(QStringLiteral("/unsupported")))
      return nullptr;
    TAskedPaths::Instance().Add(pPath);
    return Make<TEnumerator>(pPath);
  }
  static QString ProtocolPrefix() { return QStringLiteral("fake:"); }
  // The whole-service addresses of the program's targets: the network (two backslashes,
  // which the file-system enumerators declare too) and the buckets of a store ("s3://").
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols()
  {
    return {{QStringLiteral("\\\\"), true}, {QStringLiteral("s3://"), true}};
  }

  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == Own(vt_ProtocolPrefix))
      return fPath.startsWith(QStringLiteral("/noroot")) ? QStringLiteral("none:") : ProtocolPrefix();
    if (pColumn == Own(vt_PathDelimiter))
      return QStringLiteral("/");
    if (pColumn == Own(vt_PathWithoutName))
      return fPath;
    return QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    return pColumn == EnumeratorCapabilitiesColumn ? fCapabilities.Bits() : NoPlainValue;
  }
  QString GetObjectName() override { return QString(); }
  QString GetFullPath() override { return fPath; }
  TAttributes GetAttributes() override { return 0; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  bool Next() override { return false; }
  void Reset(THierarchicalEnumeratorFlags) override {}
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  Ref<IRemoteStorageService> GetRemoteStorageService() override { return Make<TStorageService>(); }

private:
  QString fPath;
  TEnumeratorCapabilities fCapabilities;
};

// A root over a test tree whose top is the root's path.
class TRoot : public TBaseRoot, public virtual IRefreshable
{
public:
  explicit TRoot(const QString& pPath, bool pUnixPaths = true)
      : TBaseRoot(pPath)
  {
    fRootFolder = Make<TNode>(htFolder, GetPath(), nullptr);
    fRootFolder->SetFullPath(GetPath());
    fRootFolder->SetStates({fsIsRoot});
    if (pUnixPaths) {
      IncludeStates(rsUnixPaths);
      SetPathDelimiter(QLatin1Char('/'));
    }
  }
  // As the list creates it: owner, enumerator and path from the arguments.
  explicit TRoot(const QVariantList& pArguments)
      : TRoot(TRootArguments::From(pArguments).Path)
  {
    const TRootArguments lArguments = TRootArguments::From(pArguments);
    SetOwner(lArguments.Owner);
    SetRootEnumerator(lArguments.Enumerator);
  }

  Ref<IHierarchicalElement> GetRootFolder() override { return Ref<IHierarchicalElement>(fRootFolder.get()); }
  void Scan() override
  {
    ++Scans;
    if (GetPath().contains(QStringLiteral("broken")))
      fRootFolder->SetText(Own(vt_Error), QStringLiteral("The system cannot find the path specified."));
  }
  TNode* Folder() const { return fRootFolder.get(); }
  // The progress a scan would report.
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    return pColumn == RootProgressColumn ? Progress.load() : TBaseRoot::GetPlainValue(pColumn);
  }
  std::atomic<int64_t> Progress{-1};
  using TBaseRoot::SetRootEnumerator;
  using TBaseRoot::SetScanTimeStamp;

  std::atomic<int> Scans{0};
  // Refreshes asked of the root (full ones count twice).
  void Refresh(bool pRecursive) override { Refreshes += pRecursive ? 2 : 1; }
  std::atomic<int> Refreshes{0};

private:
  Ref<TNode> fRootFolder;
};

// A file-system root over a test tree; the paths below "/net" are on a network share
// "//server/share".
class TFsRoot : public TFileSystemRoot
{
public:
  explicit TFsRoot(const QString& pPath, const Ref<IHierarchicalEnumerator>& pEnumerator = nullptr)
      : TFileSystemRoot(TRootArguments{nullptr, pEnumerator, pPath})
  {
    fRootFolder = Make<TNode>(htFolder, GetPath(), nullptr);
    fRootFolder->SetFullPath(GetPath());
    fRootFolder->SetStates({fsIsRoot});
  }
  Ref<IHierarchicalElement> GetRootFolder() override { return Ref<IHierarchicalElement>(fRootFolder.get()); }
  void Scan() override {}
  TNode* Folder() const { return fRootFolder.get(); }

protected:
  bool IsNetworkPath(const QString& pPath) override { return pPath.startsWith(QStringLiteral("/net")); }
  QString NetworkPathToUNC(const QString& pPath) override { return QStringLiteral("//server/share") + pPath.mid(4); }

private:
  Ref<TNode> fRootFolder;
};

// The file operations of "fake:" roots.
class TRootOperations : public TInterfacedObject, public virtual IRootOperations
{
public:
  explicit TRootOperations(const QVariantList&) {}
  bool CheckIfValid(const Ref<IHierarchicalObject>&) override { return true; }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }
};

// Registers the enumerator class (once per process) and the root class and operations of
// "fake:" in the container; Finalize in the destructor. pRegister adds a test's own
// registrations after these and before the container is built (an enumerator class it
// registers in front is asked before the "fake:" class).
class TRegistrations
{
public:
  explicit TRegistrations(const std::function<void()>& pRegister = {})
  {
    static const bool lRegistered = [] {
      THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TEnumerator>(), true);
      return true;
    }();
    (void)lRegistered;
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TRoot>(TEnumerator::ProtocolPrefix());
    TQivGlobalContainer::RegisterType<IRootOperations, TRootOperations>(TEnumerator::ProtocolPrefix());
    RegisterScanRoots();
    if (pRegister)
      pRegister();
    TQivGlobalContainer::Build();
    TAskedPaths::Instance().Take();
  }
  ~TRegistrations() { TQivGlobalContainer::Finalize(); }
  TRegistrations(const TRegistrations&) = delete;
  TRegistrations& operator=(const TRegistrations&) = delete;
};

} // namespace RootsTest
