#include "targets/ssh/Qiv.Enumerators.SSH.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "scanning/Korvalin.Root.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/ssh/Qiv.VizoZorerEvorizizuz.SSH.h"

namespace {

// The time-out of one command when there are no settings (SSHTimeOut's default).
constexpr uint64_t cSshDefaultTimeWait = 60000;

// The setting SSHTimeOut of the process's settings object; the default without one.
uint64_t SshCommandTimeWait()
{
  if (const auto* lSettings = dynamic_cast<const TQIVDiskSpaceGlobalOptions*>(TQivGlobalOptions::Instance()))
    return lSettings->SSHTimeOut();
  return cSshDefaultTimeWait;
}

// pPath relative to the folder pFolder ("" for pFolder itself, "a/b" below it); nothing when
// pPath is not in pFolder. Trailing slashes do not count.
std::optional<QString> PathBelow(QString pFolder, QString pPath)
{
  while (pFolder.size() > 1 && pFolder.endsWith(QLatin1Char('/')))
    pFolder.chop(1);
  while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')))
    pPath.chop(1);
  if (pPath == pFolder)
    return QString();
  const QString lPrefix = pFolder.endsWith(QLatin1Char('/')) ? pFolder : pFolder + QLatin1Char('/');
  if (!pPath.startsWith(lPrefix) || pPath.size() == lPrefix.size())
    return std::nullopt;
  return pPath.mid(lPrefix.size());
}

// The values of an ssh: root's nodes: the scanned folder is no entry of a listing, so its
// owner is the one its root enumerator was told.
class TSshMetaDataSupplier : public TBaseMetaDataSupplier
{
public:
  explicit TSshMetaDataSupplier(const TCustomRoot* pRoot)
      : fRoot(pRoot)
  {
  }

  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    const Ref<IFolderData> lFolder =
        TMetaDataHelper::IsViewType(Column, vt_Owner) ? Supports<IFolderData>(Formatter) : nullptr;
    if (!lFolder || !lFolder->GetFolderState().Contains(fsIsRoot)) {
      TBaseMetaDataSupplier::GetMetaData(Value, Formatter, Column, Cacheable);
      return;
    }
    const auto* lEnumerator = dynamic_cast<const TFileSystemEnumeratorUnix*>(fRoot->GetRootEnumerator().get());
    const QString lOwner = lEnumerator ? lEnumerator->GetFolderOwner() : QString();
    if (!lOwner.isEmpty()) {
      Value = lOwner;
      return;
    }
    // Not known before the scan's listing: asked again later.
    TBaseMetaDataSupplier::GetMetaData(Value, Formatter, Column, Cacheable);
    Cacheable = false;
  }

private:
  // The root that owns this supplier, and so outlives it.
  const TCustomRoot* fRoot;
};

// The root of ssh: scans.
class TSshRoot : public TCustomUnixRoot
{
public:
  using TCustomUnixRoot::TCustomUnixRoot;
  void AfterConstruction() override
  {
    TCustomUnixRoot::AfterConstruction();
    SetMetaDataSupplier(Make<TSshMetaDataSupplier>(this));
  }
};

} // namespace

TFileSystemEnumeratorUnix::TFileSystemEnumeratorUnix(const TURL& pUrl, const THierarchicalEnumeratorOptions& pOptions,
                                                     Ref<TUnixCommunicator> pCommunicator)
    : TBaseHierarchicalEnumeratorUnix(pOptions)
    , fUrl(pUrl)
    , fCommunicator(std::move(pCommunicator))
{
  // An enumerator made from a path below the root's (the root's path no longer carries the
  // login) shares the connection of the scan's root enumerator, and its subtree listings
  // when the path lies in the root's subtree.
  if (!fCommunicator && !IsRootEnumeratorSelf()) {
    if (const auto* lRoot = dynamic_cast<const TFileSystemEnumeratorUnix*>(GetRootEnumerator())) {
      fCommunicator = lRoot->Communicator();
      if (lRoot->fSubtree && lRoot->fCommunicator == fCommunicator) {
        const std::optional<QString> lPath = PathBelow(lRoot->fUrl.Path, fUrl.Path);
        if (lPath) {
          fSubtree = lRoot->fSubtree;
          fSubtreePath = *lPath;
        }
      }
    }
  }
  if (!fCommunicator)
    fCommunicator = Make<TUnixCommunicator>(ConnectionSettingsFor(fUrl));
  fEnumeratedPath = TBaseRemoteStorageService::ShownAddress(fUrl);
  if (IsRootEnumeratorSelf())
    fSubtree = std::make_shared<TSubtreeListings>();
}

std::optional<std::vector<TUnixFileAttributes>> TFileSystemEnumeratorUnix::TSubtreeListings::Take(const QString& pPath)
{
  std::lock_guard lLock(Lock);
  const auto lIt = Folders.find(pPath);
  if (lIt == Folders.end())
    return std::nullopt;
  std::vector<TUnixFileAttributes> lEntries = std::move(*lIt);
  Folders.erase(lIt);
  return lEntries;
}

std::vector<TUnixFileAttributes> TFileSystemEnumeratorUnix::ReadEntries()
{
  if (fSubtree) {
    // The enumerator of the root's own folder asks for the subtree, once.
    if (fSubtreePath.isEmpty()) {
      std::lock_guard lLock(fSubtree->Lock);
      // One level only (a refresh of a folder) gains nothing from the whole subtree.
      if (!fSubtree->Tried && !GetFlags().Contains(heoNoRecursive)) {
        fSubtree->Tried = true;
        TUnixFileAttributes lFolder;
        if (std::optional<TUnixSubtreeListing> lListed = fCommunicator->ListSubtree(fUrl.Path, &lFolder)) {
          fSubtree->Folders = std::move(*lListed);
          fSubtree->Folder = std::move(lFolder);
        }
      }
    }
    if (std::optional<std::vector<TUnixFileAttributes>> lEntries = fSubtree->Take(fSubtreePath))
      return std::move(*lEntries);
  }
  return fCommunicator->ListFolder(fUrl.Path);
}

TSshConnectionSettings TFileSystemEnumeratorUnix::ConnectionSettingsFor(const TURL& pUrl)
{
  TSshConnectionSettings lSettings;
  lSettings.Host = pUrl.Host;
  lSettings.Port = pUrl.Port == 0 ? 22 : int(pUrl.Port);
  lSettings.User = pUrl.Username;
  lSettings.Password = pUrl.Password;
  lSettings.TimeWait = SshCommandTimeWait();
  return lSettings;
}

Ref<IHierarchicalEnumerator> TFileSystemEnumeratorUnix::CreateForPath(QString& pPath,
                                                                      const THierarchicalEnumeratorOptions& pOptions)
{
  TURL lUrl;
  if (!pPath.startsWith(QStringLiteral("ssh:"), Qt::CaseInsensitive) || !TURL::TryParse(pPath, lUrl) ||
      lUrl.Protocol.compare(QStringLiteral("ssh"), Qt::CaseInsensitive) != 0)
    return nullptr;
  if (lUrl.Path.isEmpty())
    lUrl.Path = QStringLiteral("/");
  return Make<TFileSystemEnumeratorUnix>(lUrl, pOptions, nullptr);
}

void TFileSystemEnumeratorUnix::Register()
{
  // At the front: the local-folder enumerators take any text for a path, and this class
  // answers only "ssh:" addresses, so nothing else changes hands.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TFileSystemEnumeratorUnix>(),
                                                     true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TSshRoot>(ProtocolPrefix());
  TSSHRootOperations::Register();
}

QString TFileSystemEnumeratorUnix::GetEnumeratedPath() const
{
  return fEnumeratedPath;
}

QString TFileSystemEnumeratorUnix::GetFullPath()
{
  return IncludeTrailingPathDelimiter(fEnumeratedPath) + TURL::EncodeFileNamePath(GetObjectName()).mid(1);
}

Ref<IRemoteStorageService> TFileSystemEnumeratorUnix::GetRemoteStorageService()
{
  return fCommunicator;
}

bool TFileSystemEnumeratorUnix::Next()
{
  if (!fLevel.IsFilled())
    fLevel.Fill(ReadEntries());
  return fLevel.Step();
}

void TFileSystemEnumeratorUnix::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumeratorUnix::Reset(pFlags);
  fLevel.Clear();
}

const TUnixFileAttributes& TFileSystemEnumeratorUnix::Current() const
{
  static const TUnixFileAttributes cNoEntry;
  const TUnixFileAttributes* lEntry = fLevel.Current<0>();
  return lEntry ? *lEntry : cNoEntry;
}

Ref<IHierarchicalEnumerator> TFileSystemEnumeratorUnix::GetChildHierarchicalEnumerator()
{
  const TUnixFileAttributes& lEntry = Current();
  if (!lEntry.IsDirectory())
    return nullptr;
  TURL lChild = fUrl;
  lChild.Path = IncludeTrailingPathDelimiter(fUrl.Path) + lEntry.ObjectName;
  Ref<TFileSystemEnumeratorUnix> lEnumerator = Make<TFileSystemEnumeratorUnix>(lChild, GetOptions(), fCommunicator);
  if (fSubtree) {
    lEnumerator->fSubtree = fSubtree;
    lEnumerator->fSubtreePath =
        fSubtreePath.isEmpty() ? lEntry.ObjectName : fSubtreePath + QLatin1Char('/') + lEntry.ObjectName;
  }
  return lEnumerator;
}

QString TFileSystemEnumeratorUnix::GetObjectName()
{
  return Current().ObjectName;
}

TAttributes TFileSystemEnumeratorUnix::GetAttributes()
{
  return TAttributes(Current().GetAttributes());
}

bool TFileSystemEnumeratorUnix::IsFolder()
{
  return Current().IsDirectory();
}

int64_t TFileSystemEnumeratorUnix::GetSize()
{
  return Current().FileSize;
}

int64_t TFileSystemEnumeratorUnix::GetAllocated()
{
  return Current().Allocated;
}

TQivFileTime TFileSystemEnumeratorUnix::GetLastAccessDate()
{
  return Current().LastAccess;
}

TQivFileTime TFileSystemEnumeratorUnix::GetLastChangeDate()
{
  return Current().LastModification;
}

TQivFileTime TFileSystemEnumeratorUnix::GetCreationDate() const
{
  return Current().CreationDate;
}

QString TFileSystemEnumeratorUnix::GetOwner() const
{
  return Current().Owner;
}

QString TFileSystemEnumeratorUnix::GetFolderOwner() const
{
  if (!fSubtree || !fSubtreePath.isEmpty())
    return {};
  std::lock_guard lLock(fSubtree->Lock);
  return fSubtree->Folder ? fSubtree->Folder->Owner : QString();
}

TMetaDataArray TFileSystemEnumeratorUnix::GetAdditionalMetaData()
{
  if (Current().Owner.isEmpty())
    return {};
  return {Own(vt_Owner)};
}

QVariant TFileSystemEnumeratorUnix::GetVariantValue(const TShellColumnId& pMetaData)
{
  if (pMetaData == Own(vt_Owner))
    return QVariant(GetOwner());
  return TBaseHierarchicalEnumeratorUnix::GetVariantValue(pMetaData);
}

int64_t TFileSystemEnumeratorUnix::GetPlainValue(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType) && TMetaDataHelper::AsViewType(pViewType) == vt_Hardlinks)
    return Current().LinkCount;
  return TBaseHierarchicalEnumeratorUnix::GetPlainValue(pViewType);
}

QString TFileSystemEnumeratorUnix::GetFormattedString(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType) && TMetaDataHelper::AsViewType(pViewType) == vt_Permissions)
    return Current().Permissions;
  return TBaseHierarchicalEnumeratorUnix::GetFormattedString(pViewType);
}
