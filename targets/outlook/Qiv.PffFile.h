// The one door to libpff (libpff.h is included by Qiv.PffFile.cpp alone): the library is
// marked experimental by its makers, so nothing else of the program sees its types, and a
// change of library touches this pair only.
//
// ReadMailboxFile reads one mailbox file (PST, OST) read-only, whole, into a plain listing:
// its folders from the root folder down, and each folder's items with the few properties
// the target shows. The file is opened without following a final link, checked to be a
// regular file and then checked by CheckMailboxFile (Qiv.Outlook.FileCheck.h) before the
// library reads a byte of it; the library is handed the opened file, not the name.
//
// Limits (the library's and ours): the 32-bit and 64-bit forms with 512-byte pages are read,
// unencoded or with either of the two encodings, and the 4 KiB-page form of newer OST files
// (format version 36) with its deflated data blocks, which the check walks with the same
// rules; the library inflates those blocks itself. Items are the folder's messages as the
// library lists them (associated contents are not items); an item's recipients and
// attachments are read with it (names, addresses, sizes; not the attachments' data nor the
// body text, which TMailboxFile reads when asked). Properties kept in sub-nodes the library reads
// itself. A recipient table or attachment the library cannot read leaves the item listed
// without it, as a single unreadable property does.
//
// Threads: any thread; a listing is read only once made.
#pragma once

#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One recipient of an item, as its recipient table gives it.
struct TMailboxRecipient
{
  int Type = 0; // 1 To, 2 CC, 3 BCC
  QString Name;
  QString Address; // the SMTP address (PR_SMTP_ADDRESS), else the e-mail address
};

// One attachment of an item: its long file name (else its short one, else its display
// name) and the size of its data (for an attached item or a reference, the attachment's
// size property).
struct TMailboxAttachment
{
  QString Name;
  int64_t Size = 0;
};

struct TMailboxItem
{
  QString Subject;
  QString MessageClass;
  QString DisplayName; // a contact's name (empty for other items)
  QString SenderName;
  QString SenderAddress;
  QString DisplayTo; // the recipients' display texts as the item keeps them
  QString DisplayCc;
  QString DisplayBcc;
  int64_t Size = 0;          // the message size property (a 32-bit byte count)
  uint64_t CreationTime = 0; // FILETIME, 0 when missing
  uint64_t LastChangeTime = 0;
  uint64_t SubmitTime = 0;   // sent
  uint64_t DeliveryTime = 0; // received
  uint32_t Identifier = 0;   // the item's node identifier: its entry identifier here
  QString ConversationID;    // 32 hexadecimal digits; empty when the item has none
  std::vector<TMailboxRecipient> Recipients;
  std::vector<TMailboxAttachment> Attachments;
};

struct TMailboxFolder
{
  QString Name;
  uint32_t Identifier = 0;
  bool Hidden = false;       // PR_ATTR_HIDDEN
  bool SearchFolder = false; // PR_FOLDER_TYPE 2
  int Parent = -1;           // index into TMailboxListing::Folders; -1 for the root folder
  QList<int> SubFolders;
  std::vector<TMailboxItem> Items;
};

struct TMailboxListing
{
  QString FileName;
  QString StoreName; // the message store's display name (may be empty)
  bool Unicode = false;
  bool LargePages = false;             // the newer OST form with 4 KiB pages
  std::vector<TMailboxFolder> Folders; // [0] is the root folder
};

// One stored property: its identifier, its type and its value as the file keeps it (strings
// in UTF-16 or, in the 32-bit form, in the file's code page; times as FILETIME).
struct TMailboxProperty
{
  uint16_t Id = 0;
  uint16_t Type = 0;
  QByteArray Data;
};
using TMailboxProperties = std::vector<TMailboxProperty>;

// One item whole, for saving it: its properties, one list for each recipient and one for
// each attachment (the data of an attachment by value is its property 0x3701).
struct TMailboxMessage
{
  TMailboxProperties Properties;
  std::vector<TMailboxProperties> Recipients;
  std::vector<TMailboxProperties> Attachments;
};

// Raises EOSError naming the file: 2/3 when it is missing, 5 when it cannot be read, 13
// when it is no mailbox file or a damaged one (with the library's first error line).
std::shared_ptr<const TMailboxListing> ReadMailboxFile(const QString& pFileName);
// The item with the node identifier pIdentifier (TMailboxItem::Identifier), read now from
// the file (checked again first): the errors of ReadMailboxFile, and 2 when the file holds
// no such item (any more).
TMailboxMessage ReadMailboxMessage(const QString& pFileName, uint32_t pIdentifier);
// One mailbox file kept open (and checked, as ReadMailboxFile checks it) for lookups of
// single items. Errors: those of ReadMailboxFile, and 2 when the file holds no such item.
// Threads: one at a time.
class TMailboxFile
{
public:
  explicit TMailboxFile(const QString& pFileName);
  ~TMailboxFile();
  TMailboxFile(const TMailboxFile&) = delete;
  TMailboxFile& operator=(const TMailboxFile&) = delete;

  // The plain-text body of item pIdentifier (at most 64 MiB of it); empty when it has none.
  QString BodyText(uint32_t pIdentifier);

private:
  struct TReader;
  std::unique_ptr<TReader> fReader;
};

// The library's version text.
QString MailboxLibraryVersion();
