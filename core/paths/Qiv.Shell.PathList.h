// TQivPathList: a sorted list of paths in unified form that ignores duplicates, can refuse
// paths that do not exist, reports additions and removals, remembers whether a network path
// was ever added and hands its content out as one NUL-separated block. Its static functions
// are the shared path predicates.
//
// Identity: local paths are compared exactly (case-sensitive); Windows forms ("\\server\..",
// "X:\..") ignoring case. The sort key is the path itself for local paths and its case-folded
// text for Windows forms, so the order is total and a Windows-form path present in any letter
// case is found.
//
// Not thread-safe: the owner serialises access. The static predicates may run on any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A growing UTF-16 buffer of NUL-terminated strings.
class TWideStringBuilder
{
public:
  static constexpr int cAllocBy = 1048576;

  void Append(const QString& s);
  // Every string in order, then one empty string.
  void Append(const QStringList& pStrings);
  const char16_t* StringPointer() const { return fString.data(); }
  // Bytes of content: 2 x the characters written.
  int Size() const { return 2 * fLength; }
  int Allocated() const { return fAllocated; }
  bool IncludeTrailingZeroCharacter = false;

private:
  int fLength = 0;
  int fAllocated = 0;
  std::vector<char16_t> fString;
};

class TQivPathList
{
public:
  using TQivPathListOperation = std::function<void(const QString& aPath, int Index)>;

  TQivPathList() = default;
  explicit TQivPathList(const QStringList& CopyFrom);
  // ';'-separated paths.
  explicit TQivPathList(const QString& InitialValue);
  virtual ~TQivPathList() = default;
  TQivPathList(const TQivPathList&) = delete;
  TQivPathList& operator=(const TQivPathList&) = delete;

  // The index of the path, or -1 when refused.
  int Add(const QString& S);
  int AddObject(const QString& S, void* AObject);
  void AddStrings(const QStringList& pStrings);
  void SetDelimitedText(const QString& pText);
  QString DelimitedText() const;
  void AddRange(const QStringList& pSource, int pFromIndex, int pToIndex = -1);
  int IndexOfPath(const QString& aPath) const;
  bool ContainsPath(const QString& aPath) const;
  bool Remove(const QString& pPath);
  bool Remove(const QStringList& pPaths);
  void Delete(int Index);
  // Replaces the entry unchanged (not normalised), firing OnRemove and OnAdd.
  void Put(int Index, const QString& S);
  // Fires no events.
  void Clear();
  bool AllItemsSubpathOf(const QString& aPath) const;

  int Count() const { return int(fItems.size()); }
  const QString& operator[](int Index) const { return fItems[Index].Path; }
  void* Objects(int Index) const { return fItems[Index].Object; }
  QStringList ToStringList() const;

  // path 1, NUL, ..., path n, NUL, NUL, NUL; valid until the list changes.
  const char16_t* StringPointer();
  int StringPointerSize();

  bool CheckIfExists = false;
  bool ContainsNetworkPath() const { return fContainsNetworkPath; }
  TQivPathListOperation OnAdd;
  TQivPathListOperation OnRemove;

  // --- Shared predicates ---------------------------------------------------------
  static bool IsUNCPath(const QString& pFullPath);
  static bool IsUncServer(const QString& pPath);
  static bool StartsWithDriveLetter(const QString& pPath);
  static bool IsFolderClassId(const QString& pName);
  static bool IsUSBDevicePath(const QString& pName);
  static bool IsSubPathOf(const QString& p_SuperiorPath, const QString& p_PossibleSubPath);
  static bool ShareSameRoot(const QStringList& pPaths);
  static QString SplitPath(const QString& pFullPath, QString& pFilePath);
  static QStringList SplitPathByDelimiter(const QString& pFullPath, const QString& pDelimiter);
  // Shell links do not exist on Linux: always "".
  static QString GetShortcutTarget(const QString& filepath);
  // No WOW64 on Linux: leaves the path unchanged.
  static void AdaptPathOnWow64Systems(QString& pFullPath);

protected:
  virtual QString NormalizePath(const QString& pPath) const;
  virtual bool AcceptPath(const QString& pPath) const;
  virtual void DoAdd(const QString& pPath, int Index);
  virtual void DoRemove(const QString& pPath, int Index);

private:
  struct TItem
  {
    QString Path;
    QString Key;
    void* Object = nullptr;
  };
  static QString KeyOf(const QString& pPath);
  // Index of the first item whose key is not less than pKey.
  int LowerBound(const QString& pKey) const;
  void Changed() { fWideStringBuilder.reset(); }

  std::vector<TItem> fItems;
  std::unique_ptr<TWideStringBuilder> fWideStringBuilder;
  bool fContainsNetworkPath = false;
};
