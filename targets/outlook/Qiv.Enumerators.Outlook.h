// The enumerators of the "outlook:" target: a mailbox file (PST, OST) scanned as a folder
// tree, read-only. An address is "outlook:" followed by the file's path
// ("outlook:/home/ann/mail.pst"), optionally followed by "/", the store's name and the path
// of a folder inside it ("outlook:/home/ann/mail.pst/Mailbox/Top of Personal Folders/Inbox").
//
// - TRDOStoreEnumerator: the file's one store, a folder named like the store (the file's
//   name when the store has none). Its first Next reads the file (through
//   TOutlookService); an unreadable or damaged file raises EOSError naming it.
// - TRDOLevelEnumerator: one folder level: the folder's subfolders (TRDOFolderEnumerator),
//   then its items (TRDOItemEnumerator).
// - Folders are folders (hidden ones carry the hidden attribute, size 0); items are files
//   whose size is the item's message size. An item is named by its subject (by its creation
//   time when it has none) without slashes and backslashes, followed by ".ics" for an
//   appointment, ".msg" for anything else; a contact by its name followed by ".vcf". A
//   search folder shows no items.
//
// Every enumerator of a scan shares the root's service and its listing (read once, then
// read only). ISingleThreaded: an Outlook root is scanned by one thread.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.Enumerators.ContentText.h"
#include "targets/outlook/Qiv.Outlook.Service.h"

#include <memory>

class EMAPIEnumeratorError : public EOSError
{
public:
  EMAPIEnumeratorError(uint32_t pErrorCode, const QString& pErrorMessage)
      : EOSError(pErrorMessage, pErrorCode)
  {
  }
};

class TRDOEnumerator : public TBaseVisualHierarchicalEnumerator,
                       public virtual ISingleThreaded,
                       public virtual IItemContentText
{
public:
  TRDOEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                 const QString& pParentPath, const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("outlook:"); }
  // Splits an address into the mailbox file and the path inside it (without leading "/");
  // false when pAddress is no "outlook:" address of a ".pst" or ".ost" file.
  static bool SplitAddress(const QString& pAddress, QString& pFileName, QString& pInside);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override { return u'/'; }
  QString IncludeTrailingPathDelimiter(const QString& pText) const override;
  QString GetEnumeratedPath() const override { return fParentPath; }
  // No owners or permissions inside a mailbox file.
  TEnumeratorCapabilities GetCapabilities() const override;
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  Ref<TOutlookService> GetOutlookService() const { return fService; }
  // IItemContentText: an item's body text (TRDOItemEnumerator); folders and stores have none.
  bool GetContentText(QString&) override { return false; }

protected:
  // The listing, read through the service when there is none yet.
  const TMailboxListing& Listing();
  // The name a folder has in paths.
  static QString FolderName(const TMailboxFolder& pFolder);

  Ref<TOutlookService> fService;
  std::shared_ptr<const TMailboxListing> fListing;
  QString fParentPath;
};

class TRDOStoreEnumerator : public TRDOEnumerator
{
public:
  using TRDOEnumerator::TRDOEnumerator;

  // The factory's entry: an enumerator for an "outlook:" address of a mailbox file (the
  // store level, or the level of the folder the address names); nil for any other path.
  // An address of the running mail program's stores ("outlook://...") raises EOSError 50:
  // this system has none; only mailbox files are scanned.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QString GetOwner() const override;

private:
  int fCurrentStoreIndex = 0; // 1 on the store, 0 before and after
};

class TRDOFolderEnumerator : public TRDOEnumerator
{
public:
  TRDOFolderEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                       const QString& pParentPath, int pParentFolder, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  int64_t GetSize() override { return 0; }
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QString GetOwner() const override;

private:
  const TMailboxFolder* Current() const;

  int fParentFolder;
  int fCurrentFolderIndex = 0; // 1-based; 0 before the first Next
};

class TRDOItemEnumerator : public TRDOEnumerator
{
public:
  TRDOItemEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                     const QString& pParentPath, int pParentFolder, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  QString GetObjectName() override;
  TAttributes GetAttributes() override { return 0; }
  bool IsFolder() override { return false; }
  int64_t GetSize() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  // The mail columns (subject, sender's name and address, the To, CC and BCC texts, sent
  // and received time, store, the conversation's identifier), the file-content pattern
  // columns (the body text, read from the file when asked), vt_Description (the message
  // class), vt_ObjectID and vt_Owner; the rest as the base answers.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QString GetOwner() const override;
  // The base's columns and the mail columns above.
  TMetaDataArray GetAdditionalMetaData() override;
  // The current item's body text.
  bool GetContentText(QString& pText) override;

  // The name of an item as the tree shows it (see the file comment).
  static QString ItemName(const TMailboxItem& pItem);

private:
  const TMailboxItem* Current() const;

  int fParentFolder;
  bool fParentIsSearchFolder = false;
  int fCurrentMailIndex = 0; // 1-based; 0 before the first Next
};

class TRDOLevelEnumerator : public TRDOEnumerator
{
public:
  TRDOLevelEnumerator(Ref<TOutlookService> pService, std::shared_ptr<const TMailboxListing> pListing,
                      const QString& pParentPath, int pParentFolder, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QString GetOwner() const override;
  TMetaDataArray GetAdditionalMetaData() override;
  bool GetContentText(QString& pText) override;

private:
  TRDOEnumerator& CurrentLevel() const;

  Ref<TRDOFolderEnumerator> fFolders;
  Ref<TRDOItemEnumerator> fItems;
  int fCurrentIndex = 0; // 0 the folders, 1 the items
};

// Registers the target: the store enumerator with the factory (asked first), TOutlookRoot
// as "IHierarchicalRoot" + "outlook:" and TOutlookOperations as "IRootOperations" +
// "outlook:".
void RegisterOutlookTarget();
