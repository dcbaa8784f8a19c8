// The query work items of the duplicate search: each one works out the 16-byte grouping
// key of one candidate and hands candidate and key to the group generator.
//
// - TDuplicateQueryMD5WorkItem: the MD5 of the contents (or of their first ReadLength
//   bytes); TDuplicateQuerySHA256WorkItem: the SHA-256 of the contents folded into MD5 (the
//   MD5 of its text); TDuplicateQueryMetaDataWorkItem: the MD5 of the texts of the
//   compared columns.
// - A key that covers only the first ReadLength bytes of a longer file is a partial key:
//   the candidate is not handed on and keeps its invalid digest, so no partial value is
//   ever shown or exported as its checksum. The partial key stays readable from the work
//   item (GetHash) for the duplicate search to narrow its second pass. A local file's
//   partial key keeps its digest's state (TakePartialDigest): handed to the second pass's
//   item (Continued), it reads on from where the first pass stopped, unless the file is no
//   longer the one read then (another inode, size or change time), which is read whole.
// - Failures (unreadable, offline, invalid key) are data: the candidate's vt_Error and
//   vt_ErrorCode are set, it goes to the search's scan errors and is never handed on.
//
// Threads: an item runs on the duplicate search's private pool (or synchronously in its
// thread); its completion is delivered on that worker thread.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.Search.Interfaces.h"
#include "search/engine/Search.Duplicates.Grouping.h"

#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <utility>

class TDuplicateQueryHashWorkItem;
struct TDuplicatePartialDigest;

struct TDuplicatesWorkItemParameters
{
  Ref<ISearch> Search;
  Ref<IHierarchicalObject> HierarchicalObject; // the candidate
  Ref<IDuplicatesGroupGenerator> DuplicatesGroupGenerator;
  int64_t ReadLength = 0;  // bytes to hash; 0: all
  TMetaDataArray MetaData; // the compared columns
  // Called on the item's thread at the end of its DoWork, whatever came of it; may be empty.
  std::function<void(TDuplicateQueryHashWorkItem& pItem)> OnQueried;
  // The first pass's digest of the candidate to go on from; may be empty.
  std::shared_ptr<TDuplicatePartialDigest> Continued;
};

// Works out the grouping key of an item.
class IHashCalculator : public virtual IInterface
{
public:
  virtual TMD5Hash CalculateHash(const Ref<IHierarchicalObject>& pItem) = 0;
};

class TDuplicateQueryHashWorkItem : public TBasicWorkItem,
                                    public virtual IScanErrorProvider,
                                    public virtual IHashCalculator
{
public:
  explicit TDuplicateQueryHashWorkItem(TDuplicatesWorkItemParameters pParameters);

  // Waits while paused, QueryHash, then hands a complete key to the generator (Publish)
  // or reports an invalid one (code 30). An EOSError is reported with its code.
  void DoWork() override;
  // The candidate when its vt_Error is set, else nothing.
  Ref<IEnumerable<Ref<IHierarchicalObject>>> GetErrors() override;

  // The key of the last QueryHash; invalid before.
  TMD5Hash GetHash() const { return fMD5Hash; }
  // Whether the last key covers only the first ReadLength bytes of the candidate.
  bool IsPartial();
  const TDuplicatesWorkItemParameters& Parameters() const { return fParameters; }
  // The digest state of a partial key of a local file, which the item no longer holds;
  // empty for any other key.
  std::shared_ptr<TDuplicatePartialDigest> TakePartialDigest() { return std::exchange(fPartialDigest, {}); }

  // The hash type whose digest of the candidate's local file, read from its start, makes
  // the key (HashLocalFile); ht_unknown when the key is made another way (a stored
  // checksum, a stream, the compared columns) or goes on from a continued state.
  virtual THashType LocalFileHashType() { return ht_unknown; }
  // The digest of the candidate's file as ReadSideBySide read it, taken by HashLocalFile in
  // place of reading the file (pDigest as HashLocalFile keeps it, pHash its digest).
  void SetDigestRead(std::shared_ptr<TDuplicatePartialDigest> pDigest, std::span<const uint8_t> pHash);

  // The MD5 of the UTF-8 bytes of pText.
  static TMD5Hash KeyOfText(const QString& pText);
  // Whether pItem lies on a local file system ("file:", "webdav:" or "vdisk:" roots).
  static bool IsLocalFileSystem(const Ref<IHierarchicalObject>& pItem);

protected:
  // fMD5Hash := CalculateHash of the candidate.
  virtual void QueryHash();
  virtual void Publish();
  // Sets the candidate's vt_Error and vt_ErrorCode and adds it to the search's scan errors.
  void ReportError(uint32_t pCode, const QString& pMessage);

  // The digest of a local file through pType: from the state continued, when it is of
  // this file, else from the start; keeps the state when the key is partial.
  void HashLocalFile(const QString& pPath, THashType pType, std::span<uint8_t> pHash);

  TDuplicatesWorkItemParameters fParameters;
  TMD5Hash fMD5Hash;
  // The state continued, then the one kept for the second pass.
  std::shared_ptr<TDuplicatePartialDigest> fPartialDigest;
  // SetDigestRead's, until HashLocalFile takes it.
  std::shared_ptr<TDuplicatePartialDigest> fDigestRead;
  std::array<uint8_t, 32> fHashRead{};
};

class TDuplicateQueryMD5WorkItem : public TDuplicateQueryHashWorkItem
{
public:
  using TDuplicateQueryHashWorkItem::TDuplicateQueryHashWorkItem;
  THashType LocalFileHashType() override;
  // The stored vt_MD5 of the item's metadata cache when it has one; else the contents
  // (offline files refused with 4350 while the settings say so; an empty file gives the
  // digest of empty input).
  TMD5Hash CalculateHash(const Ref<IHierarchicalObject>& pItem) override;

protected:
  // The generator's Add, then the candidate's digest := the key.
  void Publish() override;
};

class TDuplicateQuerySHA256WorkItem : public TDuplicateQueryHashWorkItem
{
public:
  using TDuplicateQueryHashWorkItem::TDuplicateQueryHashWorkItem;
  THashType LocalFileHashType() override;
  TMD5Hash CalculateHash(const Ref<IHierarchicalObject>& pItem) override;

protected:
  // The generator's Add, then the candidate's vt_SHA256 := the digest's text.
  void Publish() override;

private:
  TSHA256Hash fSHA256Hash;
};

class TDuplicateQueryMetaDataWorkItem : public TDuplicateQueryHashWorkItem
{
public:
  using TDuplicateQueryHashWorkItem::TDuplicateQueryHashWorkItem;
  // The MD5 of the concatenated texts of the compared columns: names upper-cased in the
  // user's locale, sizes in decimal, change times in blocks of 2^24 ticks, the similar-name
  // form; size and date columns of a folder give "0"; any other column its formatted text.
  TMD5Hash CalculateHash(const Ref<IHierarchicalObject>& pItem) override;
};

// Query items of candidates of one size run as one: the local files that the items would
// hash from their start are read side by side first (TContinuedDigest::ReadSideBySide, at
// most cSideBySideFiles of one hash type at once), so that bytes the files share are
// hashed once; then every item runs as it would alone, taking the digest read. A file that
// cannot be opened or read there is left to its item, which reports what it meets.
class TDuplicateQueryBatchWorkItem : public TBasicWorkItem, public virtual IScanErrorProvider
{
public:
  TDuplicateQueryBatchWorkItem(const Ref<ISearch>& pSearch, QList<Ref<TDuplicateQueryHashWorkItem>> pItems);
  void DoWork() override;
  // The failed candidates of every item.
  Ref<IEnumerable<Ref<IHierarchicalObject>>> GetErrors() override;
  qsizetype Count() const { return fItems.size(); }

private:
  void ReadSideBySide();
  QList<Ref<TDuplicateQueryHashWorkItem>> fItems;
};

// The query work item for the compared columns pParameters.MetaData: MD5 for [vt_MD5],
// SHA-256 for [vt_SHA256], else the metadata one.
Ref<TDuplicateQueryHashWorkItem> CreateDuplicateQueryWorkItem(const TDuplicatesWorkItemParameters& pParameters);
