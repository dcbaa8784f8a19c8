#include "targets/outlook/Qiv.PffFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Libraries.h"
#include "targets/outlook/Qiv.Outlook.FileCheck.h"

#include <QByteArray>
#include <QSet>
#include <algorithm>
// Debian's libpff.h declares two calls over libbfio handles, whose headers it does not
// bring; this unit uses neither, so the library's switch for them is turned off first.
#include <libpff/features.h>
#undef LIBPFF_HAVE_BFIO
#include <libpff.h>
#include <unistd.h>

namespace {

// The entry points of libpff this program uses, with the library's own signatures. The
// program does not link the library: only a scan of a mailbox file needs it, so it is
// loaded when a run first opens one.
struct TPffLibrary
{
  decltype(&::libpff_error_free) ErrorFree = nullptr;
  decltype(&::libpff_error_sprint) ErrorSprint = nullptr;
  decltype(&::libpff_item_free) ItemFree = nullptr;
  decltype(&::libpff_file_close) FileClose = nullptr;
  decltype(&::libpff_file_free) FileFree = nullptr;
  decltype(&::libpff_file_get_root_folder) FileGetRootFolder = nullptr;
  decltype(&::libpff_file_get_item_by_identifier) FileGetItemByIdentifier = nullptr;
  decltype(&::libpff_message_get_recipients) MessageGetRecipients = nullptr;
  decltype(&::libpff_item_get_number_of_record_sets) ItemGetNumberOfRecordSets = nullptr;
  decltype(&::libpff_message_get_number_of_attachments) MessageGetNumberOfAttachments = nullptr;
  decltype(&::libpff_message_get_attachment) MessageGetAttachment = nullptr;
  decltype(&::libpff_file_initialize) FileInitialize = nullptr;
  decltype(&::libpff_file_open) FileOpen = nullptr;
  decltype(&::libpff_item_get_record_set_by_index) ItemGetRecordSetByIndex = nullptr;
  decltype(&::libpff_record_set_get_number_of_entries) RecordSetGetNumberOfEntries = nullptr;
  decltype(&::libpff_record_set_get_entry_by_index) RecordSetGetEntryByIndex = nullptr;
  decltype(&::libpff_record_entry_get_entry_type) RecordEntryGetEntryType = nullptr;
  decltype(&::libpff_record_entry_get_value_type) RecordEntryGetValueType = nullptr;
  decltype(&::libpff_record_entry_get_data_size) RecordEntryGetDataSize = nullptr;
  decltype(&::libpff_record_entry_get_data) RecordEntryGetData = nullptr;
  decltype(&::libpff_record_entry_free) RecordEntryFree = nullptr;
  decltype(&::libpff_record_set_free) RecordSetFree = nullptr;
  decltype(&::libpff_file_get_message_store) FileGetMessageStore = nullptr;
  decltype(&::libpff_item_get_identifier) ItemGetIdentifier = nullptr;
  decltype(&::libpff_folder_get_number_of_sub_messages) FolderGetNumberOfSubMessages = nullptr;
  decltype(&::libpff_folder_get_sub_message) FolderGetSubMessage = nullptr;
  decltype(&::libpff_folder_get_number_of_sub_folders) FolderGetNumberOfSubFolders = nullptr;
  decltype(&::libpff_folder_get_sub_folder) FolderGetSubFolder = nullptr;
  decltype(&::libpff_attachment_get_type) AttachmentGetType = nullptr;
  decltype(&::libpff_attachment_get_data_size) AttachmentGetDataSize = nullptr;
  decltype(&::libpff_record_set_get_entry_by_type) RecordSetGetEntryByType = nullptr;
  decltype(&::libpff_record_entry_get_data_as_utf8_string_size) RecordEntryGetDataAsUtf8StringSize = nullptr;
  decltype(&::libpff_record_entry_get_data_as_utf8_string) RecordEntryGetDataAsUtf8String = nullptr;
  decltype(&::libpff_record_entry_get_data_as_32bit_integer) RecordEntryGetDataAs32bitInteger = nullptr;
  decltype(&::libpff_record_entry_get_data_as_boolean) RecordEntryGetDataAsBoolean = nullptr;
  decltype(&::libpff_record_entry_get_data_as_filetime) RecordEntryGetDataAsFiletime = nullptr;
  decltype(&::libpff_get_version) GetVersion = nullptr;
  decltype(&::libpff_message_get_plain_text_body_size) MessageGetPlainTextBodySize = nullptr;
  decltype(&::libpff_message_get_plain_text_body) MessageGetPlainTextBody = nullptr;
};

// The process's copy of the library, loaded on the first call from any thread; raises an
// EOSError with the loader's reason when it cannot be (every later call answers the same).
const TPffLibrary& Pff()
{
  static const TLoadedLibrary<TPffLibrary>* const sLoaded =
      LoadLibraryTable<TPffLibrary>(KORVALIN_LIBPFF_SONAME, [](void* pHandle, TPffLibrary& pTable, QString& pError) {
        return ResolveLibraryEntry(pHandle, "libpff_error_free", pTable.ErrorFree, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_error_sprint", pTable.ErrorSprint, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_item_free", pTable.ItemFree, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_close", pTable.FileClose, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_free", pTable.FileFree, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_get_root_folder", pTable.FileGetRootFolder, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_get_item_by_identifier", pTable.FileGetItemByIdentifier,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_message_get_recipients", pTable.MessageGetRecipients, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_item_get_number_of_record_sets", pTable.ItemGetNumberOfRecordSets,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_message_get_number_of_attachments",
                                   pTable.MessageGetNumberOfAttachments, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_message_get_attachment", pTable.MessageGetAttachment, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_initialize", pTable.FileInitialize, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_open", pTable.FileOpen, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_item_get_record_set_by_index", pTable.ItemGetRecordSetByIndex,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_set_get_number_of_entries",
                                   pTable.RecordSetGetNumberOfEntries, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_set_get_entry_by_index", pTable.RecordSetGetEntryByIndex,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_entry_type", pTable.RecordEntryGetEntryType,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_value_type", pTable.RecordEntryGetValueType,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_size", pTable.RecordEntryGetDataSize,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data", pTable.RecordEntryGetData, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_free", pTable.RecordEntryFree, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_set_free", pTable.RecordSetFree, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_file_get_message_store", pTable.FileGetMessageStore, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_item_get_identifier", pTable.ItemGetIdentifier, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_folder_get_number_of_sub_messages",
                                   pTable.FolderGetNumberOfSubMessages, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_folder_get_sub_message", pTable.FolderGetSubMessage, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_folder_get_number_of_sub_folders",
                                   pTable.FolderGetNumberOfSubFolders, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_folder_get_sub_folder", pTable.FolderGetSubFolder, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_attachment_get_type", pTable.AttachmentGetType, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_attachment_get_data_size", pTable.AttachmentGetDataSize, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_set_get_entry_by_type", pTable.RecordSetGetEntryByType,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_as_utf8_string_size",
                                   pTable.RecordEntryGetDataAsUtf8StringSize, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_as_utf8_string",
                                   pTable.RecordEntryGetDataAsUtf8String, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_as_32bit_integer",
                                   pTable.RecordEntryGetDataAs32bitInteger, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_as_boolean",
                                   pTable.RecordEntryGetDataAsBoolean, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_record_entry_get_data_as_filetime",
                                   pTable.RecordEntryGetDataAsFiletime, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_get_version", pTable.GetVersion, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_message_get_plain_text_body_size",
                                   pTable.MessageGetPlainTextBodySize, pError) &&
               ResolveLibraryEntry(pHandle, "libpff_message_get_plain_text_body", pTable.MessageGetPlainTextBody,
                                   pError);
      });
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The mailbox library cannot be loaded: %1").arg(sLoaded->Error), ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

// Property tags the target reads (entry types of the library).
constexpr uint32_t cDisplayName = 0x3001;
constexpr uint32_t cSubject = 0x0037;
constexpr uint32_t cMessageClass = 0x001A;
constexpr uint32_t cMessageSize = 0x0E08;
constexpr uint32_t cCreationTime = 0x3007;
constexpr uint32_t cLastModificationTime = 0x3008;
constexpr uint32_t cSenderName = 0x0C1A;
constexpr uint32_t cSenderEmailAddress = 0x0C1F;
constexpr uint32_t cDisplayTo = 0x0E04;
constexpr uint32_t cDisplayCc = 0x0E03;
constexpr uint32_t cDisplayBcc = 0x0E02;
constexpr uint32_t cClientSubmitTime = 0x0039;
constexpr uint32_t cMessageDeliveryTime = 0x0E06;
constexpr uint32_t cAttrHidden = 0x10F4;
constexpr uint32_t cRecipientType = 0x0C15;
constexpr uint32_t cEmailAddress = 0x3003;
constexpr uint32_t cSmtpAddress = 0x39FE;
constexpr uint32_t cAttachSize = 0x0E20;
constexpr uint32_t cAttachFileName = 0x3704;
constexpr uint32_t cAttachLongFileName = 0x3707;
constexpr uint32_t cFolderType = 0x3601;
constexpr uint32_t cFolderSearch = 2;
constexpr uint32_t cConversationIndex = 0x0071;
constexpr uint32_t cConversationId = 0x3013;
// A conversation index: a header of 22 bytes (a reserved byte, five bytes of time, the
// conversation's GUID), then five bytes for each reply.
constexpr size_t cConversationIndexHeader = 22;
constexpr size_t cConversationGuidOffset = 6;
constexpr size_t cGuidSize = 16;
// A body text longer than this is read as far as this (64 MiB of UTF-8).
constexpr size_t cMaxBodySize = size_t(64) << 20;
// A tree deeper than this is refused rather than walked (the file check has refused
// cycles already; this bounds what is left).
constexpr int cMaxFolderDepth = 512;
// A property value larger than this is not copied into a saved item (an attachment's data
// of more than 256 MiB).
constexpr size_t cMaxPropertySize = size_t(256) << 20;

// Owns one error of the library.
struct TPffError
{
  libpff_error_t* Error = nullptr;
  ~TPffError()
  {
    if (Error)
      Pff().ErrorFree(&Error);
  }
  QString Text() const
  {
    if (!Error)
      return QString();
    char lBuffer[1024] = {};
    Pff().ErrorSprint(Error, lBuffer, sizeof(lBuffer));
    // The first line names the failing step; the rest repeats the call chain.
    return QString::fromUtf8(lBuffer).section(u'\n', 0, 0).trimmed();
  }
};

struct TPffItemHandle
{
  libpff_item_t* Item = nullptr;
  TPffItemHandle() = default;
  TPffItemHandle(const TPffItemHandle&) = delete;
  TPffItemHandle& operator=(const TPffItemHandle&) = delete;
  ~TPffItemHandle()
  {
    if (Item)
      Pff().ItemFree(&Item, nullptr);
  }
};

class TPffReader
{
public:
  explicit TPffReader(const QString& pFileName)
      : fName(pFileName)
  {
  }
  ~TPffReader()
  {
    if (fFile) {
      if (fOpened)
        Pff().FileClose(fFile, nullptr);
      Pff().FileFree(&fFile, nullptr);
    }
    if (fFd >= 0)
      ::close(fFd);
  }

  std::shared_ptr<const TMailboxListing> Read()
  {
    auto lListing = std::make_shared<TMailboxListing>();
    lListing->FileName = fName;
    const TMailboxFileFacts lFacts = Open();
    lListing->Unicode = lFacts.Unicode;
    lListing->LargePages = lFacts.LargePages;
    ReadStoreName(*lListing);
    TPffError lError;
    TPffItemHandle lRoot;
    const int lFound = Pff().FileGetRootFolder(fFile, &lRoot.Item, &lError.Error);
    if (lFound != 1)
      Fail(QStringLiteral("it has no root folder"), lError);
    ReadFolder(*lListing, lRoot.Item, -1, 0);
    return lListing;
  }

  TMailboxMessage ReadMessage(uint32_t pIdentifier)
  {
    Open();
    TPffError lError;
    TPffItemHandle lItem;
    if (Pff().FileGetItemByIdentifier(fFile, pIdentifier, &lItem.Item, &lError.Error) != 1 || !lItem.Item)
      throw EOSError(QStringLiteral("The mailbox file \"%1\" holds no item %2 any more.").arg(fName).arg(pIdentifier),
                     ERROR_FILE_NOT_FOUND);
    TMailboxMessage lMessage;
    lMessage.Properties = Properties(lItem.Item, 0);
    TPffItemHandle lTable;
    int lCount = 0;
    if (Pff().MessageGetRecipients(lItem.Item, &lTable.Item, nullptr) == 1 && lTable.Item &&
        Pff().ItemGetNumberOfRecordSets(lTable.Item, &lCount, nullptr) == 1)
      for (int i = 0; i < lCount; ++i)
        lMessage.Recipients.push_back(Properties(lTable.Item, i));
    if (Pff().MessageGetNumberOfAttachments(lItem.Item, &lCount, &lError.Error) != 1)
      Fail(QStringLiteral("the attachments of item %1 cannot be read").arg(pIdentifier), lError);
    for (int i = 0; i < lCount; ++i) {
      TPffItemHandle lAttachment;
      if (Pff().MessageGetAttachment(lItem.Item, i, &lAttachment.Item, &lError.Error) != 1)
        Fail(QStringLiteral("an attachment of item %1 cannot be read").arg(pIdentifier), lError);
      lMessage.Attachments.push_back(Properties(lAttachment.Item, 0));
    }
    return lMessage;
  }

  // Opens the file for the lookups below (once).
  void OpenForLookups()
  {
    if (!fOpened)
      Open();
  }

  QString BodyText(uint32_t pIdentifier)
  {
    TPffItemHandle lItem;
    Lookup(pIdentifier, lItem);
    TPffError lError;
    size_t lSize = 0;
    const int lFound = Pff().MessageGetPlainTextBodySize(lItem.Item, &lSize, &lError.Error);
    if (lFound == 0 || lSize <= 1)
      return QString();
    if (lFound != 1)
      Fail(QStringLiteral("the body of item %1 cannot be read").arg(pIdentifier), lError);
    lSize = std::min(lSize, cMaxBodySize);
    QByteArray lBytes(qsizetype(lSize), '\0');
    if (Pff().MessageGetPlainTextBody(lItem.Item, reinterpret_cast<uint8_t*>(lBytes.data()), lSize, &lError.Error) != 1)
      Fail(QStringLiteral("the body of item %1 cannot be read").arg(pIdentifier), lError);
    return QString::fromUtf8(lBytes.constData(), qsizetype(qstrnlen(lBytes.constData(), size_t(lBytes.size()))));
  }

private:
  void Lookup(uint32_t pIdentifier, TPffItemHandle& pItem)
  {
    OpenForLookups();
    TPffError lError;
    if (Pff().FileGetItemByIdentifier(fFile, pIdentifier, &pItem.Item, &lError.Error) != 1 || !pItem.Item)
      throw EOSError(QStringLiteral("The mailbox file \"%1\" holds no item %2 any more.").arg(fName).arg(pIdentifier),
                     ERROR_FILE_NOT_FOUND);
  }

  // Opens the file without following a final link, checks it and hands the library the
  // opened file.
  TMailboxFileFacts Open()
  {
    fFd = TFile::OpenReadHandle(fName, false);
    if (fFd < 0)
      throw EOSError::CreateFromCodeWithInfo(GetLastError(), fName);
    const TMailboxFileFacts lFacts = CheckMailboxFile(fFd, fName);
    TPffError lError;
    if (Pff().FileInitialize(&fFile, &lError.Error) != 1)
      Fail(QStringLiteral("the mailbox library cannot start"), lError);
    // The library opens the descriptor's file, not the name again: the checked file is the
    // one it reads.
    const QByteArray lPath = "/proc/self/fd/" + QByteArray::number(fFd);
    if (Pff().FileOpen(fFile, lPath.constData(), LIBPFF_OPEN_READ, &lError.Error) != 1)
      Fail(QStringLiteral("it cannot be read as a mailbox"), lError);
    fOpened = true;
    return lFacts;
  }

  // Every property of record set pSet of the item, as it is stored: named properties
  // (identifiers from 0x8000 on, which the file maps through its own table) and
  // multi-valued ones are left out, as are values larger than cMaxPropertySize.
  static TMailboxProperties Properties(libpff_item_t* pItem, int pSet)
  {
    TMailboxProperties lProperties;
    libpff_record_set_t* lSet = nullptr;
    if (Pff().ItemGetRecordSetByIndex(pItem, pSet, &lSet, nullptr) != 1)
      return lProperties;
    int lCount = 0;
    if (Pff().RecordSetGetNumberOfEntries(lSet, &lCount, nullptr) == 1) {
      for (int i = 0; i < lCount; ++i) {
        libpff_record_entry_t* lEntry = nullptr;
        if (Pff().RecordSetGetEntryByIndex(lSet, i, &lEntry, nullptr) != 1)
          continue;
        uint32_t lId = 0;
        uint32_t lType = 0;
        size_t lSize = 0;
        if (Pff().RecordEntryGetEntryType(lEntry, &lId, nullptr) == 1 &&
            Pff().RecordEntryGetValueType(lEntry, &lType, nullptr) == 1 && lId < 0x8000 && (lType & 0x1000) == 0 &&
            Pff().RecordEntryGetDataSize(lEntry, &lSize, nullptr) == 1 && lSize <= cMaxPropertySize) {
          TMailboxProperty lProperty{uint16_t(lId), uint16_t(lType), QByteArray(qsizetype(lSize), '\0')};
          if (lSize == 0 ||
              Pff().RecordEntryGetData(lEntry, reinterpret_cast<uint8_t*>(lProperty.Data.data()), lSize, nullptr) == 1)
            lProperties.push_back(std::move(lProperty));
        }
        Pff().RecordEntryFree(&lEntry, nullptr);
      }
    }
    Pff().RecordSetFree(&lSet, nullptr);
    return lProperties;
  }

  [[noreturn]] void Fail(const QString& pWhat, const TPffError& pError) const
  {
    const QString lDetail = pError.Text();
    throw EOSError(QStringLiteral("The mailbox file \"%1\" is damaged: %2%3.")
                       .arg(fName, pWhat, lDetail.isEmpty() ? QString() : QStringLiteral(" (") + lDetail + u')'),
                   ERROR_INVALID_DATA);
  }

  void ReadStoreName(TMailboxListing& pListing)
  {
    TPffItemHandle lStore;
    TPffError lError;
    if (Pff().FileGetMessageStore(fFile, &lStore.Item, &lError.Error) == 1)
      pListing.StoreName = Text(lStore.Item, cDisplayName);
  }

  // Adds the folder pItem below pParent, then its items and folders.
  void ReadFolder(TMailboxListing& pListing, libpff_item_t* pItem, int pParent, int pDepth)
  {
    if (pDepth > cMaxFolderDepth)
      Fail(QStringLiteral("its folders are nested more than %1 deep").arg(cMaxFolderDepth), TPffError());
    TPffError lError;
    TMailboxFolder lFolder;
    lFolder.Parent = pParent;
    if (Pff().ItemGetIdentifier(pItem, &lFolder.Identifier, &lError.Error) != 1)
      Fail(QStringLiteral("a folder has no identifier"), lError);
    if (fSeen.contains(lFolder.Identifier))
      Fail(QStringLiteral("folder %1 is listed twice").arg(lFolder.Identifier), TPffError());
    fSeen.insert(lFolder.Identifier);
    lFolder.Name = Text(pItem, cDisplayName);
    lFolder.Hidden = Integer(pItem, cAttrHidden) != 0;
    lFolder.SearchFolder = Integer(pItem, cFolderType) == cFolderSearch;
    const int lIndex = int(pListing.Folders.size());
    pListing.Folders.push_back(std::move(lFolder));
    if (pParent >= 0)
      pListing.Folders[size_t(pParent)].SubFolders.append(lIndex);

    int lMessages = 0;
    if (Pff().FolderGetNumberOfSubMessages(pItem, &lMessages, &lError.Error) != 1)
      Fail(QStringLiteral("the items of folder \"%1\" cannot be listed").arg(pListing.Folders[size_t(lIndex)].Name),
           lError);
    std::vector<TMailboxItem> lItems;
    lItems.reserve(size_t(lMessages));
    for (int i = 0; i < lMessages; ++i) {
      TPffItemHandle lMessage;
      if (Pff().FolderGetSubMessage(pItem, i, &lMessage.Item, &lError.Error) != 1)
        Fail(QStringLiteral("an item of folder \"%1\" cannot be read").arg(pListing.Folders[size_t(lIndex)].Name),
             lError);
      lItems.push_back(ReadItem(lMessage.Item));
    }
    pListing.Folders[size_t(lIndex)].Items = std::move(lItems);

    int lFolders = 0;
    if (Pff().FolderGetNumberOfSubFolders(pItem, &lFolders, &lError.Error) != 1)
      Fail(QStringLiteral("the folders of folder \"%1\" cannot be listed").arg(pListing.Folders[size_t(lIndex)].Name),
           lError);
    for (int i = 0; i < lFolders; ++i) {
      TPffItemHandle lSub;
      if (Pff().FolderGetSubFolder(pItem, i, &lSub.Item, &lError.Error) != 1)
        Fail(QStringLiteral("a folder of folder \"%1\" cannot be read").arg(pListing.Folders[size_t(lIndex)].Name),
             lError);
      ReadFolder(pListing, lSub.Item, lIndex, pDepth + 1);
    }
  }

  TMailboxItem ReadItem(libpff_item_t* pItem)
  {
    TMailboxItem lItem;
    TPffError lError;
    Pff().ItemGetIdentifier(pItem, &lItem.Identifier, &lError.Error);
    lItem.Subject = Text(pItem, cSubject);
    lItem.MessageClass = Text(pItem, cMessageClass);
    if (lItem.MessageClass == QStringLiteral("IPM.Contact"))
      lItem.DisplayName = Text(pItem, cDisplayName);
    lItem.Size = int64_t(Integer(pItem, cMessageSize));
    lItem.CreationTime = FileTime(pItem, cCreationTime);
    lItem.LastChangeTime = FileTime(pItem, cLastModificationTime);
    lItem.SenderName = Text(pItem, cSenderName);
    lItem.SenderAddress = Text(pItem, cSenderEmailAddress);
    lItem.DisplayTo = Text(pItem, cDisplayTo);
    lItem.DisplayCc = Text(pItem, cDisplayCc);
    lItem.DisplayBcc = Text(pItem, cDisplayBcc);
    lItem.SubmitTime = FileTime(pItem, cClientSubmitTime);
    lItem.DeliveryTime = FileTime(pItem, cMessageDeliveryTime);
    lItem.ConversationID = ConversationID(pItem);
    ReadRecipients(pItem, lItem);
    ReadAttachments(pItem, lItem);
    return lItem;
  }

  // The recipient table: one record set a recipient.
  static void ReadRecipients(libpff_item_t* pItem, TMailboxItem& pInto)
  {
    TPffItemHandle lTable;
    if (Pff().MessageGetRecipients(pItem, &lTable.Item, nullptr) != 1 || !lTable.Item)
      return;
    int lCount = 0;
    if (Pff().ItemGetNumberOfRecordSets(lTable.Item, &lCount, nullptr) != 1)
      return;
    for (int i = 0; i < lCount; ++i) {
      TMailboxRecipient lRecipient;
      lRecipient.Type = int(Integer(lTable.Item, cRecipientType, i));
      lRecipient.Name = Text(lTable.Item, cDisplayName, i);
      lRecipient.Address = Text(lTable.Item, cSmtpAddress, i);
      if (lRecipient.Address.isEmpty())
        lRecipient.Address = Text(lTable.Item, cEmailAddress, i);
      pInto.Recipients.push_back(std::move(lRecipient));
    }
  }

  static void ReadAttachments(libpff_item_t* pItem, TMailboxItem& pInto)
  {
    int lCount = 0;
    if (Pff().MessageGetNumberOfAttachments(pItem, &lCount, nullptr) != 1)
      return;
    for (int i = 0; i < lCount; ++i) {
      TPffItemHandle lAttachment;
      if (Pff().MessageGetAttachment(pItem, i, &lAttachment.Item, nullptr) != 1)
        continue;
      TMailboxAttachment lEntry;
      lEntry.Name = Text(lAttachment.Item, cAttachLongFileName);
      if (lEntry.Name.isEmpty())
        lEntry.Name = Text(lAttachment.Item, cAttachFileName);
      if (lEntry.Name.isEmpty())
        lEntry.Name = Text(lAttachment.Item, cDisplayName);
      int lType = 0;
      size64_t lSize = 0;
      if (Pff().AttachmentGetType(lAttachment.Item, &lType, nullptr) == 1 && lType == LIBPFF_ATTACHMENT_TYPE_DATA &&
          Pff().AttachmentGetDataSize(lAttachment.Item, &lSize, nullptr) == 1)
        lEntry.Size = int64_t(lSize);
      else
        lEntry.Size = int64_t(Integer(lAttachment.Item, cAttachSize));
      pInto.Attachments.push_back(std::move(lEntry));
    }
  }

  // The entry of record set pSet (the first holds the item's own properties; a table has one
  // a row); nullptr when the item has none of that type. Read errors of single properties
  // leave the property empty: the item stays listed.
  static libpff_record_entry_t* Entry(libpff_item_t* pItem, uint32_t pType, int pSet = 0)
  {
    libpff_record_set_t* lSet = nullptr;
    if (Pff().ItemGetRecordSetByIndex(pItem, pSet, &lSet, nullptr) != 1)
      return nullptr;
    libpff_record_entry_t* lEntry = nullptr;
    const int lFound =
        Pff().RecordSetGetEntryByType(lSet, pType, 0, &lEntry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, nullptr);
    Pff().RecordSetFree(&lSet, nullptr);
    return lFound == 1 ? lEntry : nullptr;
  }

  static QString Text(libpff_item_t* pItem, uint32_t pType, int pSet = 0)
  {
    libpff_record_entry_t* lEntry = Entry(pItem, pType, pSet);
    if (!lEntry)
      return QString();
    QString lText;
    size_t lSize = 0;
    if (Pff().RecordEntryGetDataAsUtf8StringSize(lEntry, &lSize, nullptr) == 1 && lSize > 0 &&
        lSize < (size_t(1) << 24)) {
      QByteArray lBytes(qsizetype(lSize), '\0');
      if (Pff().RecordEntryGetDataAsUtf8String(lEntry, reinterpret_cast<uint8_t*>(lBytes.data()), lSize, nullptr) == 1)
        lText = QString::fromUtf8(lBytes.constData(), qsizetype(qstrnlen(lBytes.constData(), size_t(lBytes.size()))));
    }
    Pff().RecordEntryFree(&lEntry, nullptr);
    return lText;
  }

  static uint32_t Integer(libpff_item_t* pItem, uint32_t pType, int pSet = 0)
  {
    libpff_record_entry_t* lEntry = Entry(pItem, pType, pSet);
    if (!lEntry)
      return 0;
    uint32_t lValue = 0;
    if (Pff().RecordEntryGetDataAs32bitInteger(lEntry, &lValue, nullptr) != 1) {
      uint8_t lBoolean = 0;
      lValue = Pff().RecordEntryGetDataAsBoolean(lEntry, &lBoolean, nullptr) == 1 ? lBoolean : 0;
    }
    Pff().RecordEntryFree(&lEntry, nullptr);
    return lValue;
  }

  // The stored bytes of a property (empty when missing or larger than pMax).
  static QByteArray Bytes(libpff_item_t* pItem, uint32_t pType, size_t pMax)
  {
    libpff_record_entry_t* lEntry = Entry(pItem, pType);
    if (!lEntry)
      return QByteArray();
    QByteArray lBytes;
    size_t lSize = 0;
    if (Pff().RecordEntryGetDataSize(lEntry, &lSize, nullptr) == 1 && lSize > 0 && lSize <= pMax) {
      lBytes.resize(qsizetype(lSize));
      if (Pff().RecordEntryGetData(lEntry, reinterpret_cast<uint8_t*>(lBytes.data()), lSize, nullptr) != 1)
        lBytes.clear();
    }
    Pff().RecordEntryFree(&lEntry, nullptr);
    return lBytes;
  }

  // The conversation's identifier as 32 hexadecimal digits: the stored conversation id
  // when the item has one, else the GUID in its conversation index's header; empty when it
  // has neither.
  static QString ConversationID(libpff_item_t* pItem)
  {
    QByteArray lId = Bytes(pItem, cConversationId, cGuidSize);
    if (lId.size() != qsizetype(cGuidSize)) {
      const QByteArray lIndex = Bytes(pItem, cConversationIndex, 1 << 16);
      if (lIndex.size() < qsizetype(cConversationIndexHeader))
        return QString();
      lId = lIndex.mid(cConversationGuidOffset, cGuidSize);
    }
    return QString::fromLatin1(lId.toHex().toUpper());
  }

  static uint64_t FileTime(libpff_item_t* pItem, uint32_t pType)
  {
    libpff_record_entry_t* lEntry = Entry(pItem, pType);
    if (!lEntry)
      return 0;
    uint64_t lValue = 0;
    if (Pff().RecordEntryGetDataAsFiletime(lEntry, &lValue, nullptr) != 1)
      lValue = 0;
    Pff().RecordEntryFree(&lEntry, nullptr);
    return lValue;
  }

  QString fName;
  int fFd = -1;
  libpff_file_t* fFile = nullptr;
  bool fOpened = false;
  QSet<uint32_t> fSeen;
};

} // namespace

std::shared_ptr<const TMailboxListing> ReadMailboxFile(const QString& pFileName)
{
  return TPffReader(pFileName).Read();
}

TMailboxMessage ReadMailboxMessage(const QString& pFileName, uint32_t pIdentifier)
{
  return TPffReader(pFileName).ReadMessage(pIdentifier);
}

struct TMailboxFile::TReader
{
  explicit TReader(const QString& pFileName)
      : Reader(pFileName)
  {
  }
  TPffReader Reader;
};

TMailboxFile::TMailboxFile(const QString& pFileName)
    : fReader(std::make_unique<TReader>(pFileName))
{
  fReader->Reader.OpenForLookups();
}

TMailboxFile::~TMailboxFile() = default;

QString TMailboxFile::BodyText(uint32_t pIdentifier)
{
  return fReader->Reader.BodyText(pIdentifier);
}

QString MailboxLibraryVersion()
{
  return QString::fromLatin1(Pff().GetVersion());
}
