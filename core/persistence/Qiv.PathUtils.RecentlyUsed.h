// Bounded most-recently-used lists with a time stamp per entry: the recent searches and
// texts (TRecentlyUsedStrings) and the recent paths (TRecentlyUsedPaths) that the settings,
// the main window and the search window keep. Readable newest first, stored in the
// settings files as a section with the class name in "Type" and one "Item" child per
// entry holding "Path" (string) and "TimeStamp" (TDateTime, local time).
//
// Identity of entries:
// - TRecentlyUsedStrings compares case-insensitively (ordinal, simple case folding); an
//   entry keeps the letter case it was first added with.
// - TRecentlyUsedPaths compares local paths exactly (case-sensitive: "/a/B" and "/a/b" are
//   two entries); Windows forms ("\\server\share\..", "X:\..") still ignore case, as every
//   path comparison of the program does.
//
// Order: newer means a greater time stamp; entries with equal time stamps (the clock
// counts milliseconds) are ordered by when they were last added or touched, so the entry
// added last is always the newest and never the one trimmed away. A time stamp that is
// not a number counts as older than every other.
//
// After every public change the list holds at most MaxEntries entries (a negative bound
// acts as 0); trimming removes the oldest entries.
//
// Not thread-safe: an object is used by one thread at a time (the main thread in every
// use). The enumerator is a snapshot and stays valid while the list changes.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

class IRecentlyUsedStrings : public virtual IInterface
{
public:
  // Stores the bound and trims at once.
  virtual void SetMaxEntries(int32_t pValue) = 0;
  virtual int32_t GetMaxEntries() = 0;
  // Present (by the list's identity): only its time stamp becomes now. Otherwise added
  // with time stamp now, then the oldest entries are trimmed.
  virtual void Add(const QString& pString) = 0;
  // Absent strings are ignored.
  virtual void Delete(const QString& pString) = 0;
  virtual void Clear() = 0;
  // A snapshot of the strings, newest first.
  virtual Ref<IEnumerator<QString>> GetEnumerator() = 0;
  // The oldest entry with a time stamp below MaxDateTime; "" when there is none.
  virtual QString GetOldest() = 0;
  // The newest entry with a time stamp above 0; "" when there is none.
  virtual QString GetNewest() = 0;
  virtual int32_t Count() = 0;
};

class TRecentlyUsedStrings : public TInterfacedObject,
                             public virtual IRecentlyUsedStrings,
                             public virtual IEnumerable<QString>,
                             public virtual IQIVSerializable,
                             public virtual ICloneable<IRecentlyUsedStrings>
{
public:
  // An empty list with the bound pMaxEntries.
  explicit TRecentlyUsedStrings(int32_t pMaxEntries);
  // The bound of pSource, then Assign(pSource). pSource must not be null.
  explicit TRecentlyUsedStrings(TRecentlyUsedStrings* pSource);

  // Clears the list and copies every entry of pSource with its time stamp (and its order
  // among equal time stamps), then trims to this list's bound. No existence checks run.
  void Assign(TRecentlyUsedStrings* pSource);

  void SetMaxEntries(int32_t pValue) override;
  int32_t GetMaxEntries() override;
  void Add(const QString& pString) override;
  void Delete(const QString& pString) override;
  void Clear() override;
  Ref<IEnumerator<QString>> GetEnumerator() override;
  QString GetOldest() override;
  QString GetNewest() override;
  int32_t Count() override;

  // A new list of this object's class holding a copy.
  Ref<IRecentlyUsedStrings> Clone() override;

  // With pPrefix: into the child section pPrefix (created when missing; nothing is
  // written when the store cannot enter it). Erases the section, writes the class name as
  // its type and one "Item" per entry, oldest first.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;
  // Without pPrefix, or when its section exists: clears the list and adds every child
  // section that holds both "Path" and "TimeStamp" through AddEntry, then trims. True when
  // at least one such child was found. A missing pPrefix section changes nothing (false).
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;

protected:
  // pPathIdentity: entries are compared as paths (see the header comment).
  TRecentlyUsedStrings(int32_t pMaxEntries, bool pPathIdentity);

  // Inserts pString with pTimeStamp, or gives a present entry that time stamp (keeping
  // its first form). An empty string is ignored. Does not trim.
  virtual void AddEntry(const QString& pString, TDateTime pTimeStamp);

private:
  struct TEntry
  {
    QString Value;           // the form first added
    TDateTime TimeStamp = 0; // local time
    uint64_t Touch = 0;      // when added or last touched, breaks ties of TimeStamp
  };

  QString KeyOf(const QString& pString) const;
  static bool IsOlder(const TEntry& pLeft, const TEntry& pRight);
  QList<TEntry> SortedEntries() const;
  void StoreEntry(const QString& pString, TDateTime pTimeStamp);
  void Trim();
  void ReadItems(IOptionsReaderWriter* pReader, bool& pResult);

  int32_t fMaxEntries;
  const bool fPathIdentity;
  uint64_t fTouchCount = 0;
  // Keyed by KeyOf(string); owned.
  QHash<QString, TEntry> fPathList;
};

// Recent file-system paths. Paths are kept in canonical form (TPath::MakeCanonic); an
// added path that names an existing file is also reported to the desktop's list of
// recently used files ($XDG_DATA_HOME/recently-used.xbel). A newly added local path is
// only kept when it exists; entries read back from the settings (time stamps older than
// one minute) are taken without touching the file system.
class TRecentlyUsedPaths : public TRecentlyUsedStrings
{
public:
  explicit TRecentlyUsedPaths(int32_t pMaxEntries);
  explicit TRecentlyUsedPaths(TRecentlyUsedPaths* pSource);

  Ref<IRecentlyUsedStrings> Clone() override;
  // Canonical form first; see the class comment.
  void Add(const QString& pPath) override;
  // Deletes the canonical form of pString.
  void Delete(const QString& pString) override;

  // True for a UNC path or server ("\\server\share", "\\server") and for a path on a
  // network file system (NFS, SMB/CIFS, AFS, Ceph, Coda, 9P), judged by its nearest
  // existing folder.
  static bool IsNetworkPath(const QString& pPath);

protected:
  // A time stamp less than one minute before now (a new entry) is refused when the path
  // is local, holds no wildcard ("*", "?") and names neither an existing folder nor an
  // existing file.
  void AddEntry(const QString& pPath, TDateTime pTimeStamp) override;
};
