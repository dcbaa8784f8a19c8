#include "targets/outlook/Qiv.Enumerators.Outlook.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.Errors.h"
#include "targets/outlook/Korvalin.Outlook.h"
#include "targets/outlook/Qiv.RootOperations.Outlook.h"

#include <algorithm>
#include <utility>

namespace {

// A reset at the end of a level keeps the enumerator's flags.
const THierarchicalEnumeratorFlags cKeepFlags{heoDefault};

QString WithoutSlashes(QString pName)
{
  pName.remove(u'/');
  pName.remove(u'\\');
  return pName;
}

bool IsMailboxFileName(QStringView pName)
{
  return pName.endsWith(QStringLiteral(".pst"), Qt::CaseInsensitive) ||
         pName.endsWith(QStringLiteral(".ost"), Qt::CaseInsensitive);
}

// Date and time with the program's format settings; empty for a missing time.
QString DateText(uint64_t pFileTime)
{
  if (pFileTime == 0)
    return QString();
  return TDateUtils::DateTimeToString(TQivFileTime(pFileTime).ToLocalDateTime(), true, true);
}

// The mail columns an item answers, in the order the lists offer them.
QList<TShellColumnId> MailColumns()
{
  return {TShellColumns::FromAddress(), TShellColumns::ToAddresses(),     TShellColumns::FromName(),
          TShellColumns::ToName(),      TShellColumns::BccName(),         TShellColumns::CcName(),
          TShellColumns::DateSend(),    TShellColumns::DateReceived(),    TShellColumns::HasAttachments(),
          TShellColumns::Store(),       TShellColumns::AttachmentNames(), TShellColumns::ConversationID(),
          TShellColumns::Subject(),     TShellColumns::CcAddress(),       TShellColumns::BCcAddress()};
}

// The addresses of the recipients of one type (1 To, 2 CC, 3 BCC) joined with ";"; an
// address that holds a blank, a quotation mark or ";" is quoted (inner quotation marks
// doubled), so that the text splits back into the same addresses.
QString RecipientAddresses(const TMailboxItem& pItem, int pType)
{
  QStringList lAddresses;
  for (const TMailboxRecipient& lRecipient : pItem.Recipients) {
    if (lRecipient.Type != pType)
      continue;
    QString lAddress = lRecipient.Address;
    const bool lQuote =
        std::any_of(lAddress.cbegin(), lAddress.cend(), [](QChar c) { return c <= u' ' || c == u'"' || c == u';'; });
    if (lQuote)
      lAddress = u'"' + lAddress.replace(u'"', QStringLiteral("\"\"")) + u'"';
    lAddresses.append(lAddress);
  }
  return lAddresses.join(u';');
}

QString AttachmentNames(const TMailboxItem& pItem)
{
  QStringList lNames;
  for (const TMailboxAttachment& lAttachment : pItem.Attachments)
    lNames.append(lAttachment.Name);
  return lNames.join(QStringLiteral(", "));
}

// The file-content pattern columns (either case choice): an item's body text.
bool IsContentColumn(const TShellColumnId& pColumn)
{
  return pColumn == TPatternTargetHelper::ToMetaData(ptaFileContent) ||
         pColumn == TPatternTargetHelper::ToMetaData(ptaFileContentCaseInsensitive);
}

QString StoreOwner(const TMailboxListing* pListing)
{
  return pListing ? pListing->StoreName.section(u'@', 0, 0) : QString();
}

} // namespace

// ---- TRDOEnumerator ---------------------------------------------------------------------------

TRDOEnumerator::TRDOEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                               const QString& pParentPath, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fService(std::move(pService))
    , fListing(std::move(pListing))
    , fParentPath(pParentPath)
{
}

bool TRDOEnumerator::SplitAddress(const QString& pAddress, QString& pFileName, QString& pInside)
{
  if (!pAddress.startsWith(ProtocolPrefix(), Qt::CaseInsensitive))
    return false;
  const QString lRest = pAddress.mid(ProtocolPrefix().size());
  if (lRest.startsWith(QStringLiteral("//")))
    return false;
  // The file ends at the first part that names a mailbox file.
  qsizetype lEnd = 0;
  while (lEnd <= lRest.size()) {
    qsizetype lNext = lRest.indexOf(u'/', lEnd + 1);
    if (lNext < 0)
      lNext = lRest.size();
    if (IsMailboxFileName(QStringView(lRest).left(lNext))) {
      pFileName = lRest.left(lNext);
      pInside = lRest.mid(lNext);
      while (pInside.startsWith(u'/'))
        pInside.remove(0, 1);
      while (pInside.endsWith(u'/'))
        pInside.chop(1);
      return true;
    }
    if (lNext >= lRest.size())
      return false;
    lEnd = lNext;
  }
  return false;
}

QString TRDOEnumerator::IncludeTrailingPathDelimiter(const QString& pText) const
{
  return pText.endsWith(u'/') ? pText : pText + u'/';
}

TEnumeratorCapabilities TRDOEnumerator::GetCapabilities() const
{
  return TEnumeratorCapabilities{ecNoSecurityInfo};
}

Ref<IRemoteStorageService> TRDOEnumerator::GetRemoteStorageService()
{
  return fService;
}

const TMailboxListing& TRDOEnumerator::Listing()
{
  if (!fListing)
    fListing = fService->Listing();
  return *fListing;
}

QString TRDOEnumerator::FolderName(const TMailboxFolder& pFolder)
{
  return pFolder.Name;
}

// ---- TRDOStoreEnumerator ----------------------------------------------------------------------

Ref<IHierarchicalEnumerator> TRDOStoreEnumerator::CreateForPath(QString& pPath,
                                                                const THierarchicalEnumeratorOptions& pOptions)
{
  if (!pPath.startsWith(ProtocolPrefix(), Qt::CaseInsensitive))
    return nullptr;
  QString lFile, lInside;
  if (!SplitAddress(pPath, lFile, lInside))
    throw EOSError(QStringLiteral("\"%1\" names no mailbox file: only mailbox files (.pst, .ost) can be scanned, as "
                                  "\"outlook:\" followed by the file's path.")
                       .arg(pPath),
                   ERROR_NOT_SUPPORTED);
  const QString lStorePath = ProtocolPrefix() + lFile;
  // An enumerator below a scan's root shares its service and listing.
  Ref<TOutlookService> lService;
  std::shared_ptr<const TMailboxListing> lListing;
  if (const Ref<TRDOEnumerator> lRoot = Supports<TRDOEnumerator>(pOptions.RootEnumerator);
      lRoot && lRoot->GetOutlookService()->GetFileName() == lFile) {
    lService = lRoot->GetOutlookService();
  } else {
    lService = Make<TOutlookService>(lFile);
  }
  if (lInside.isEmpty())
    return Make<TRDOStoreEnumerator>(lService, nullptr, lStorePath, pOptions);
  // A folder: the store's name, then folder names from the root folder down.
  lListing = lService->Listing();
  const QStringList lParts = lInside.split(u'/');
  int lFolder = 0;
  for (qsizetype i = 1; i < lParts.size(); ++i) {
    int lFound = -1;
    for (const int lSub : lListing->Folders[size_t(lFolder)].SubFolders)
      if (FolderName(lListing->Folders[size_t(lSub)]) == lParts[i]) {
        lFound = lSub;
        break;
      }
    if (lFound < 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
    lFolder = lFound;
  }
  QString lParentPath = pPath;
  while (lParentPath.endsWith(u'/'))
    lParentPath.chop(1);
  return Make<TRDOLevelEnumerator>(lService, lListing, lParentPath, lFolder, pOptions);
}

bool TRDOStoreEnumerator::Next()
{
  if (fCurrentStoreIndex == 0) {
    Listing();
    fCurrentStoreIndex = 1;
    return true;
  }
  fCurrentStoreIndex = 0;
  return false;
}

void TRDOStoreEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TRDOEnumerator::Reset(pFlags);
  fCurrentStoreIndex = 0;
  // The next pass asks the service again, which reads the file again when it changed.
  if (IsRootEnumeratorSelf())
    fListing.reset();
}

Ref<IHierarchicalEnumerator> TRDOStoreEnumerator::GetChildHierarchicalEnumerator()
{
  if (fCurrentStoreIndex == 0)
    return nullptr;
  return Make<TRDOLevelEnumerator>(fService, fListing, GetFullPath(), 0, GetOptions());
}

QString TRDOStoreEnumerator::GetObjectName()
{
  if (fCurrentStoreIndex == 0 || !fListing)
    return QString();
  const QString lName = WithoutSlashes(fListing->StoreName);
  if (!lName.isEmpty())
    return lName;
  const QString lFile = fService->GetFileName();
  return lFile.mid(lFile.lastIndexOf(u'/') + 1);
}

TAttributes TRDOStoreEnumerator::GetAttributes()
{
  return FILE_ATTRIBUTE_DIRECTORY;
}

QString TRDOStoreEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_FileType))
    return QStringLiteral("Store");
  return TRDOEnumerator::GetFormattedString(pViewType);
}

QString TRDOStoreEnumerator::GetOwner() const
{
  return fListing ? fListing->StoreName : QString();
}

// ---- TRDOFolderEnumerator ---------------------------------------------------------------------

TRDOFolderEnumerator::TRDOFolderEnumerator(Ref<TOutlookService> pService,
                                           std::shared_ptr<const TMailboxListing> pListing, const QString& pParentPath,
                                           int pParentFolder, const THierarchicalEnumeratorOptions& pOptions)
    : TRDOEnumerator(std::move(pService), std::move(pListing), pParentPath, pOptions)
    , fParentFolder(pParentFolder)
{
}

const TMailboxFolder* TRDOFolderEnumerator::Current() const
{
  if (fCurrentFolderIndex == 0 || !fListing)
    return nullptr;
  const TMailboxFolder& lParent = fListing->Folders[size_t(fParentFolder)];
  return &fListing->Folders[size_t(lParent.SubFolders[fCurrentFolderIndex - 1])];
}

bool TRDOFolderEnumerator::Next()
{
  const TMailboxFolder& lParent = Listing().Folders[size_t(fParentFolder)];
  if (fCurrentFolderIndex < lParent.SubFolders.size()) {
    ++fCurrentFolderIndex;
    return true;
  }
  Reset(cKeepFlags);
  return false;
}

void TRDOFolderEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TRDOEnumerator::Reset(pFlags);
  fCurrentFolderIndex = 0;
}

Ref<IHierarchicalEnumerator> TRDOFolderEnumerator::GetChildHierarchicalEnumerator()
{
  if (!Current())
    return nullptr;
  const TMailboxFolder& lParent = fListing->Folders[size_t(fParentFolder)];
  return Make<TRDOLevelEnumerator>(fService, fListing, GetFullPath(), lParent.SubFolders[fCurrentFolderIndex - 1],
                                   GetOptions());
}

QString TRDOFolderEnumerator::GetObjectName()
{
  const TMailboxFolder* lFolder = Current();
  return lFolder ? FolderName(*lFolder) : QString();
}

TAttributes TRDOFolderEnumerator::GetAttributes()
{
  const TMailboxFolder* lFolder = Current();
  if (lFolder && lFolder->Hidden)
    return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
  return FILE_ATTRIBUTE_DIRECTORY;
}

QString TRDOFolderEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  const TMailboxFolder* lFolder = Current();
  if (pViewType == Own(vt_ObjectID))
    return lFolder ? QString::number(lFolder->Identifier) : QString();
  if (pViewType == Own(vt_Owner))
    return GetOwner();
  return TRDOEnumerator::GetFormattedString(pViewType);
}

QString TRDOFolderEnumerator::GetOwner() const
{
  return StoreOwner(fListing.get());
}

// ---- TRDOItemEnumerator -----------------------------------------------------------------------

TRDOItemEnumerator::TRDOItemEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                                       const QString& pParentPath, int pParentFolder,
                                       const THierarchicalEnumeratorOptions& pOptions)
    : TRDOEnumerator(std::move(pService), std::move(pListing), pParentPath, pOptions)
    , fParentFolder(pParentFolder)
{
  if (fListing)
    fParentIsSearchFolder = fListing->Folders[size_t(fParentFolder)].SearchFolder;
}

QString TRDOItemEnumerator::ItemName(const TMailboxItem& pItem)
{
  QString lName = pItem.Subject;
  if (lName.isEmpty())
    lName = DateText(pItem.CreationTime);
  lName = WithoutSlashes(lName);
  if (pItem.MessageClass == QStringLiteral("IPM.Appointment"))
    return lName + QStringLiteral(".ics");
  if (pItem.MessageClass == QStringLiteral("IPM.Contact"))
    return WithoutSlashes(pItem.DisplayName) + QStringLiteral(".vcf");
  return lName + QStringLiteral(".msg");
}

const TMailboxItem* TRDOItemEnumerator::Current() const
{
  if (fCurrentMailIndex == 0 || !fListing)
    return nullptr;
  return &fListing->Folders[size_t(fParentFolder)].Items[size_t(fCurrentMailIndex - 1)];
}

bool TRDOItemEnumerator::Next()
{
  const TMailboxFolder& lFolder = Listing().Folders[size_t(fParentFolder)];
  fParentIsSearchFolder = lFolder.SearchFolder;
  if (!fParentIsSearchFolder && size_t(fCurrentMailIndex) < lFolder.Items.size()) {
    ++fCurrentMailIndex;
    return true;
  }
  Reset(cKeepFlags);
  return false;
}

void TRDOItemEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TRDOEnumerator::Reset(pFlags);
  fCurrentMailIndex = 0;
}

QString TRDOItemEnumerator::GetObjectName()
{
  const TMailboxItem* lItem = Current();
  return lItem ? ItemName(*lItem) : QString();
}

int64_t TRDOItemEnumerator::GetSize()
{
  const TMailboxItem* lItem = Current();
  return lItem ? lItem->Size : 0;
}

TQivFileTime TRDOItemEnumerator::GetLastChangeDate()
{
  const TMailboxItem* lItem = Current();
  return lItem ? TQivFileTime(lItem->LastChangeTime) : TQivFileTime();
}

TQivFileTime TRDOItemEnumerator::GetCreationDate() const
{
  const TMailboxItem* lItem = Current();
  return lItem ? TQivFileTime(lItem->CreationTime) : TQivFileTime();
}

TMetaDataArray TRDOItemEnumerator::GetAdditionalMetaData()
{
  TMetaDataArray lColumns = TRDOEnumerator::GetAdditionalMetaData();
  for (const TShellColumnId& lColumn : MailColumns())
    lColumns.append(lColumn);
  return lColumns;
}

QString TRDOItemEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  const TMailboxItem* lItem = Current();
  if (lItem) {
    if (pViewType == TShellColumns::Subject())
      return lItem->Subject;
    if (pViewType == TShellColumns::FromName())
      return lItem->SenderName;
    if (pViewType == TShellColumns::FromAddress())
      return lItem->SenderAddress;
    if (pViewType == TShellColumns::ToName())
      return lItem->DisplayTo;
    if (pViewType == TShellColumns::CcName())
      return lItem->DisplayCc;
    if (pViewType == TShellColumns::BccName())
      return lItem->DisplayBcc;
    if (pViewType == TShellColumns::ToAddresses())
      return RecipientAddresses(*lItem, 1);
    if (pViewType == TShellColumns::CcAddress())
      return RecipientAddresses(*lItem, 2);
    if (pViewType == TShellColumns::BCcAddress())
      return RecipientAddresses(*lItem, 3);
    if (pViewType == TShellColumns::HasAttachments())
      return lItem->Attachments.empty() ? QStringLiteral("No") : QStringLiteral("Yes");
    if (pViewType == TShellColumns::AttachmentNames() && !lItem->Attachments.empty())
      return AttachmentNames(*lItem);
    if (pViewType == TShellColumns::ConversationID())
      return lItem->ConversationID;
    if (IsContentColumn(pViewType))
      return fService->BodyTextOf(lItem->Identifier);
    if (pViewType == TShellColumns::DateSend())
      return DateText(lItem->SubmitTime);
    if (pViewType == TShellColumns::DateReceived())
      return DateText(lItem->DeliveryTime);
    if (pViewType == TShellColumns::Store())
      return fListing->StoreName;
    if (pViewType == Own(vt_Description))
      return lItem->MessageClass;
    if (pViewType == Own(vt_ObjectID))
      return QString::number(lItem->Identifier);
    if (pViewType == Own(vt_Owner))
      return GetOwner();
  }
  return TRDOEnumerator::GetFormattedString(pViewType);
}

bool TRDOItemEnumerator::GetContentText(QString& pText)
{
  const TMailboxItem* lItem = Current();
  if (!lItem)
    return false;
  pText = fService->BodyTextOf(lItem->Identifier);
  return true;
}

QString TRDOItemEnumerator::GetOwner() const
{
  return StoreOwner(fListing.get());
}

// ---- TRDOLevelEnumerator ----------------------------------------------------------------------

TRDOLevelEnumerator::TRDOLevelEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                                         const QString& pParentPath, int pParentFolder,
                                         const THierarchicalEnumeratorOptions& pOptions)
    : TRDOEnumerator(pService, pListing, pParentPath, pOptions)
    , fFolders(Make<TRDOFolderEnumerator>(pService, pListing, pParentPath, pParentFolder, pOptions))
    , fItems(Make<TRDOItemEnumerator>(pService, pListing, pParentPath, pParentFolder, pOptions))
{
}

TRDOEnumerator& TRDOLevelEnumerator::CurrentLevel() const
{
  return fCurrentIndex == 0 ? static_cast<TRDOEnumerator&>(*fFolders) : static_cast<TRDOEnumerator&>(*fItems);
}

bool TRDOLevelEnumerator::Next()
{
  if (fCurrentIndex == 0) {
    if (fFolders->Next())
      return true;
    fCurrentIndex = 1;
  }
  if (fItems->Next())
    return true;
  Reset(cKeepFlags);
  return false;
}

void TRDOLevelEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TRDOEnumerator::Reset(pFlags);
  fFolders->Reset(pFlags);
  fItems->Reset(pFlags);
  fCurrentIndex = 0;
}

Ref<IHierarchicalEnumerator> TRDOLevelEnumerator::GetChildHierarchicalEnumerator()
{
  return CurrentLevel().GetChildHierarchicalEnumerator();
}

QString TRDOLevelEnumerator::GetObjectName()
{
  return CurrentLevel().GetObjectName();
}

TAttributes TRDOLevelEnumerator::GetAttributes()
{
  return CurrentLevel().GetAttributes();
}

bool TRDOLevelEnumerator::IsFolder()
{
  return CurrentLevel().IsFolder();
}

int64_t TRDOLevelEnumerator::GetSize()
{
  return CurrentLevel().GetSize();
}

int64_t TRDOLevelEnumerator::GetAllocated()
{
  return CurrentLevel().GetAllocated();
}

TQivFileTime TRDOLevelEnumerator::GetLastChangeDate()
{
  return CurrentLevel().GetLastChangeDate();
}

TQivFileTime TRDOLevelEnumerator::GetCreationDate() const
{
  return CurrentLevel().GetCreationDate();
}

QString TRDOLevelEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  return CurrentLevel().GetFormattedString(pViewType);
}

TMetaDataArray TRDOLevelEnumerator::GetAdditionalMetaData()
{
  return CurrentLevel().GetAdditionalMetaData();
}

bool TRDOLevelEnumerator::GetContentText(QString& pText)
{
  return CurrentLevel().GetContentText(pText);
}

QString TRDOLevelEnumerator::GetOwner() const
{
  return CurrentLevel().GetOwner();
}

void RegisterOutlookTarget()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TRDOStoreEnumerator>(), true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TOutlookRoot>(TRDOEnumerator::ProtocolPrefix());
  RegisterOutlookOperations();
}
