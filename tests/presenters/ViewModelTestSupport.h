// Test doubles for the view models: a scan root with a switchable state word, tree
// elements that answer their columns from tables and enumerate their children, plain rows
// that are no items (optionally with an image), and groups that enumerate their members.
// The elements hold their root and parent without a count; the fixture keeps them alive.
#pragma once

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <atomic>
#include <memory>

// Publishes a settings snapshot (and an English locale) for one test.
class TViewModelSettingsScope
{
public:
  explicit TViewModelSettingsScope(TModelSettings pSettings = {})
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(std::move(pSettings)));
  }
  ~TViewModelSettingsScope()
  {
    TModelSettings::SetCurrent(nullptr);
    QLocale::setDefault(fSavedLocale);
  }
  TViewModelSettingsScope(const TViewModelSettingsScope&) = delete;
  TViewModelSettingsScope& operator=(const TViewModelSettingsScope&) = delete;

private:
  QLocale fSavedLocale;
};

class TVmElement;

class TVmRoot : public TInterfacedObject, public virtual IHierarchicalRoot
{
public:
  explicit TVmRoot(TRootStates pState = RootStateValid)
      : State(pState)
  {
  }
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/data"); }
  Ref<IHierarchicalElement> GetRootFolder() override;
  TRootStates GetState() override { return State.load(); }
  void SetState(TRootStates Value) override { State.store(Value); }
  QString GetRootTypeName() override { return QStringLiteral("TVmRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  void Dispose() override { RootFolder = nullptr; }

  std::atomic<TRootStates> State;
  Ref<TVmElement> RootFolder;
};

// A node whose columns come from its tables: vt_Name (and vt_Title) is the name, other
// texts from Texts, plain values from Values (NoPlainValue when missing).
class TVmElement : public TInterfacedObject,
                   public virtual IHierarchicalElement,
                   public virtual IEnumerable<Ref<IHierarchicalElement>>
{
public:
  TVmElement(TVmRoot* pRoot, TVmElement* pParent, QString pName, THierarchicalObjectType pType)
      : Root(pRoot)
      , Parent(pParent)
      , Name(std::move(pName))
      , Type(pType)
  {
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_Name) || pViewType == Own(vt_Title))
      return Name;
    return Texts.value(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return Values.value(pViewType, NoPlainValue); }
  QString GetObjectName() override { return Name; }
  QString GetFullPath() override
  {
    return Parent ? Parent->GetFullPath() + QLatin1Char('/') + Name : QStringLiteral("/") + Name;
  }
  TAttributes GetAttributes() override { return IsFolder() ? TAttributes(0x10) : 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(uint64_t(0)); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(uint64_t(0)); }
  int64_t GetSize() override { return GetPlainValue(Own(vt_Size)); }
  int64_t GetAllocated() override { return GetPlainValue(Own(vt_Allocated)); }
  bool IsFolder() override { return Type == htFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return Type; }
  Ref<IHierarchicalRoot> GetRoot() override { return Ref<IHierarchicalRoot>(Root); }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return Ref<IHierarchicalElement>(Parent); }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    return nullptr;
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return States; }
  bool ChangeFolderStatesInterlocked(TFolderStates pInclude, TFolderStates pExclude) override
  {
    const TFolderStates lOld = States;
    States = (States + pInclude) - pExclude;
    return !(lOld == States);
  }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

  Ref<IEnumerator<Ref<IHierarchicalElement>>> GetEnumerator() override
  {
    QList<Ref<IHierarchicalElement>> lChildren;
    for (const Ref<TVmElement>& lChild : Children)
      lChildren.append(Ref<IHierarchicalElement>(lChild));
    return Make<TDeletionSafeEnumerator<Ref<IHierarchicalElement>>>(std::move(lChildren));
  }

  // A child with its values; sizes, allocated space and counts in one go.
  Ref<TVmElement> Add(const QString& pName, THierarchicalObjectType pType, int64_t pSize, int64_t pAllocated,
                      int64_t pFiles, int64_t pFolders)
  {
    Ref<TVmElement> lChild = Make<TVmElement>(Root, this, pName, pType);
    lChild->SetSizes(pSize, pAllocated, pFiles, pFolders);
    Children.append(lChild);
    return lChild;
  }
  void SetSizes(int64_t pSize, int64_t pAllocated, int64_t pFiles, int64_t pFolders)
  {
    Values[Own(vt_Size)] = pSize;
    Values[Own(vt_Allocated)] = pAllocated;
    Values[Own(vt_Files)] = pFiles;
    Values[Own(vt_Folders)] = pFolders;
  }

  TVmRoot* Root;
  TVmElement* Parent;
  QString Name;
  THierarchicalObjectType Type;
  TFolderStates States;
  QHash<TShellColumnId, int64_t> Values;
  QHash<TShellColumnId, QString> Texts;
  QList<Ref<TVmElement>> Children;
};

inline Ref<IHierarchicalElement> TVmRoot::GetRootFolder()
{
  return Ref<IHierarchicalElement>(RootFolder);
}

// A row that is no item: a name and values; optionally an image of its own.
class TVmRow : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TVmRow(QString pName)
      : Name(std::move(pName))
  {
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_Name) || pViewType == Own(vt_Title) ? Name : QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return Values.value(pViewType, NoPlainValue); }

  QString Name;
  QHash<TShellColumnId, int64_t> Values;
};

// Stands for an image list of the user interface.
class TVmImageList : public TInterfacedObject
{
};

class TVmImageRow : public TVmRow, public virtual IImageProvider
{
public:
  using TVmRow::TVmRow;
  void GetImage(TImageKind pImageKind, int pLongestEdge, TImageIndex& pImageIndex, Ref<IInterface>& pImageList) override
  {
    LastKind = pImageKind;
    LastEdge = pLongestEdge;
    pImageIndex = ImageIndex;
    pImageList = ImageList;
  }
  TImageIndex ImageIndex = 7;
  Ref<IInterface> ImageList = Make<TVmImageList>();
  TImageKind LastKind = ikNormal;
  int LastEdge = 0;
};

// A group row: enumerates its members.
class TVmGroup : public TVmRow, public virtual IEnumerable<Ref<IHierarchicalObject>>
{
public:
  TVmGroup(QString pName, QList<Ref<IHierarchicalObject>> pMembers)
      : TVmRow(std::move(pName))
      , Members(std::move(pMembers))
  {
  }
  Ref<IEnumerator<Ref<IHierarchicalObject>>> GetEnumerator() override
  {
    return Make<TDeletionSafeEnumerator<Ref<IHierarchicalObject>>>(Members);
  }
  QList<Ref<IHierarchicalObject>> Members;
};

// The names of rows in order.
inline QStringList VmNames(const QList<Ref<IMetaDataFormatter>>& pRows)
{
  QStringList lNames;
  for (const Ref<IMetaDataFormatter>& lRow : pRows)
    lNames.append(lRow->GetFormattedString(Own(vt_Name)));
  return lNames;
}

// The rows an enumerable yields, in order; empty for nil.
inline QList<Ref<IMetaDataFormatter>> VmRows(const Ref<IEnumerable<Ref<IMetaDataFormatter>>>& pRows)
{
  QList<Ref<IMetaDataFormatter>> lResult;
  if (!pRows)
    return lResult;
  Ref<IEnumerator<Ref<IMetaDataFormatter>>> lEnumerator = pRows->GetEnumerator();
  while (lEnumerator->MoveNext())
    lResult.append(lEnumerator->GetCurrent());
  return lResult;
}
