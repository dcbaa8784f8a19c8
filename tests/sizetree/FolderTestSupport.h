// Test doubles for the folder nodes: a scan root with switchable statistics that records
// its notifications, an enumerated item, a one-level enumerator over a list of items, and
// helpers that read a node's value and add a folder.
#pragma once

#include "model/Korvalin.Interfaces.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>

// One enumerated item with fixed values.
class TFolderTestItem : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  TFolderTestItem(QString pName, bool pFolder, int64_t pSize = 0, int64_t pAllocated = 0, uint64_t pChanged = 0)
      : Name(std::move(pName))
      , Folder(pFolder)
      , Size(pSize)
      , Allocated(pAllocated)
      , Changed(pChanged)
  {
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_Name) ? Name : QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_Size))
      return Size;
    if (pViewType == Own(vt_Allocated))
      return Allocated;
    if (pViewType == Own(vt_Files))
      return Folder ? 0 : 1;
    if (pViewType == Own(vt_Folders))
      return 0;
    if (pViewType == Own(vt_CreationDate))
      return 0;
    return NoPlainValue;
  }
  QString GetObjectName() override { return Name; }
  QString GetFullPath() override { return Path.isEmpty() ? Name : Path; }
  TAttributes GetAttributes() override { return Folder ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(Changed); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(Changed); }
  int64_t GetSize() override { return Size; }
  int64_t GetAllocated() override { return Allocated; }
  bool IsFolder() override { return Folder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

  QString Name;
  QString Path;
  bool Folder;
  int64_t Size;
  int64_t Allocated;
  uint64_t Changed;
};

// The plain value of pNode in the own column pViewType.
inline int64_t Value(const Ref<IFolderData>& pNode, TViewType pViewType)
{
  return pNode->GetPlainValue(Own(pViewType));
}

// Adds the folder pName below pParent.
inline Ref<IFolderData> AddFolder(const Ref<IFolderData>& pParent, const QString& pName)
{
  return pParent->CreateSubItem(Make<TFolderTestItem>(pName, true));
}

// A cursor over a fixed list of items; raises pError at the end when given.
class TFolderTestEnumerator : public TInterfacedObject, public virtual IHierarchicalEnumerator
{
public:
  explicit TFolderTestEnumerator(QList<Ref<TFolderTestItem>> pItems, int pErrorCode = 0)
      : fItems(std::move(pItems))
      , fErrorCode(pErrorCode)
  {
  }
  bool Next() override
  {
    if (++fIndex < fItems.size())
      return true;
    if (fErrorCode != 0)
      throw EOSError(QStringLiteral("gone"), fErrorCode);
    return false;
  }
  void Reset(THierarchicalEnumeratorFlags) override { fIndex = -1; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return Current()->GetFormattedString(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return Current()->GetPlainValue(pViewType); }
  QString GetObjectName() override { return Current()->GetObjectName(); }
  QString GetFullPath() override { return Current()->GetFullPath(); }
  TAttributes GetAttributes() override { return Current()->GetAttributes(); }
  TQivFileTime GetLastAccessDate() override { return Current()->GetLastAccessDate(); }
  TQivFileTime GetLastChangeDate() override { return Current()->GetLastChangeDate(); }
  int64_t GetSize() override { return Current()->GetSize(); }
  int64_t GetAllocated() override { return Current()->GetAllocated(); }
  bool IsFolder() override { return Current()->IsFolder(); }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

private:
  const Ref<TFolderTestItem>& Current() const { return fItems.at(fIndex); }

  QList<Ref<TFolderTestItem>> fItems;
  int fErrorCode;
  int fIndex = -1;
};

// A scan root: statistics as switched, a state word, the items one folder level holds
// (for fills), and counts of the notifications it received.
class TFolderTestRoot : public TInterfacedObject,
                        public virtual IKorvalinRoot,
                        public virtual IObservable<Ref<IHierarchicalObject>>
{
public:
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_PathDelimiter) ? QStringLiteral("/") : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/data"); }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return State.load(); }
  void SetState(TRootStates pValue) override { State = pValue; }
  QString GetRootTypeName() override { return QStringLiteral("TFolderTestRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override {}
  void RefreshElement(const Ref<IHierarchicalElement>&, bool) override {}
  bool GetDoUsersStatistics() override { return Users; }
  bool GetDoExtensionsStatistics() override { return Extensions; }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags, const Ref<IHierarchicalBase>&) override
  {
    Enumerations++;
    return Make<TFolderTestEnumerator>(LevelItems, LevelErrorCode);
  }
  TQivFileTime GetLatestPlausibleItemDate() override { return LatestDate; }

  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Notify(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation == tvoAdd)
      Added++;
    else if (pOperation == tvoRemove)
      Removed++;
  }

  std::atomic<TRootStates> State{RootStateValid};
  bool Users = false;
  bool Extensions = false;
  TQivFileTime LatestDate;
  QList<Ref<TFolderTestItem>> LevelItems;
  int LevelErrorCode = 0;
  std::atomic<int> Enumerations{0};
  std::atomic<int> Added{0};
  std::atomic<int> Removed{0};
};

// A root folder of pRoot.
inline Ref<TFolderData> MakeRootFolder(TFolderTestRoot* pRoot, const QString& pName = QStringLiteral("data"))
{
  Ref<TFolderData> lFolder = Make<TFolderData>(pRoot);
  lFolder->SetValue(Own(vt_Name), pName);
  return lFolder;
}

// Publishes a level the way a scan job does: the sums go up, and the accumulator becomes
// the "[Files]" node when the folder has sub-folders.
inline void Publish(const Ref<IFolderData>& pNode, const Ref<IFolderData>& pLevel, bool pHasFiles)
{
  pNode->AddSizesRecursive(pLevel);
  if (pNode->GetPlainValue(Own(vt_Folders)) > 0 && pHasFiles)
    pLevel->SetParentFolder(pNode, true);
}

// A free-standing accumulator holding pFiles files of pSize bytes each (allocated twice
// the size), counted under pExtension when the root collects extensions.
inline Ref<IFolderData> MakeLevel(TFolderTestRoot* pRoot, int64_t pFiles, int64_t pSize,
                                  const QString& pExtension = QStringLiteral(".txt"), uint64_t pChanged = 0)
{
  Ref<TFileGroupData> lLevel = Make<TFileGroupData>(nullptr, pRoot, nullptr);
  for (int64_t lIndex = 0; lIndex < pFiles; ++lIndex) {
    Ref<TFolderTestItem> lFile =
        Make<TFolderTestItem>(QStringLiteral("f") + pExtension, false, pSize, 2 * pSize, pChanged);
    lLevel->AddSizes(lFile, {});
    if (Ref<ICustomAssocSizeArray> lExtensions = lLevel->GetExtensionSizeArray())
      lExtensions->AddSizes(pExtension, lFile);
  }
  if (pChanged != 0 && pFiles > 0)
    lLevel->UpdateLastChangeDate(TQivFileTime(pChanged));
  return lLevel;
}
