// Test doubles for code that sorts, filters and lists tree items: an item that answers
// fixed values (and statistics arrays), a root with a state word and compared
// counterparts, and a columns mapper over a fixed list of keys.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.ColumnsMapper.Interfaces.h"
#include "tests/model/ModelTestSupport.h"

#include <QHash>
#include <QStringList>

// An item of a test tree. Texts: vt_Name is the name and vt_FullPath the full path unless
// set otherwise; other columns answer the text set for them, else their plain value.
class TTestItem : public TInterfacedObject, public virtual IHierarchicalElement, public virtual IDistributionProvider
{
public:
  TTestItem(THierarchicalObjectType pType, QString pName, Ref<IHierarchicalElement> pParent = nullptr,
            Ref<IHierarchicalRoot> pRoot = nullptr)
      : fType(pType)
      , fName(std::move(pName))
      , fParent(std::move(pParent))
      , fRoot(std::move(pRoot))
  {
    // Uses fName because pName has been moved from by now. The path is fixed at construction: a
    // child "b" of "a" gets "a/b" and keeps it when the parent's path is set anew later.
    fFullPath = fParent ? fParent->GetFullPath() + QLatin1Char('/') + fName : fName;
  }

  // Returns the item itself so that calls can be chained. The pointer does not keep the item
  // alive; the caller needs a Ref for that. Setting a column again replaces its value.
  TTestItem* Set(TViewType pColumn, int64_t pValue)
  {
    fValues.insert(Own(pColumn), pValue);
    return this;
  }
  // Writes to the same table as the overload above, whose TViewType is turned into a column id by
  // Own, so both reach the same entry for the same column.
  TTestItem* Set(const TShellColumnId& pColumn, int64_t pValue)
  {
    fValues.insert(pColumn, pValue);
    return this;
  }
  TTestItem* SetText(TViewType pColumn, const QString& pText)
  {
    fTexts.insert(Own(pColumn), pText);
    return this;
  }
  void SetFullPath(const QString& pFullPath) { fFullPath = pFullPath; }
  void SetStates(TFolderStates pStates) { fStates = pStates; }
  void SetExtensions(Ref<ICustomAssocSizeArray> pArray) { fExtensions = std::move(pArray); }
  void SetUsers(Ref<ICustomAssocSizeArray> pArray) { fUsers = std::move(pArray); }
  // Breaks the cycle of a test tree whose nodes hold their parents.
  void Unlink() { fParent = nullptr; }

  // A text that was set wins for every column, name and path included, even when it is empty.
  // Without one, a column set to 5 answers "5" and a column never set answers an empty string, not
  // the number behind NoPlainValue.
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (auto lText = fTexts.constFind(pViewType); lText != fTexts.cend())
      return *lText;
    if (pViewType == Own(vt_Name))
      return fName;
    if (pViewType == Own(vt_FullPath))
      return fFullPath;
    const int64_t lValue = GetPlainValue(pViewType);
    return lValue == NoPlainValue ? QString() : QString::number(lValue);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return fValues.value(pViewType, NoPlainValue); }
  QString GetObjectName() override { return fName; }
  QString GetFullPath() override { return fFullPath; }
  TAttributes GetAttributes() override { return AttributesUnknown; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  // A size that was not set comes back as NoPlainValue, not as 0, so a test that adds up sizes has
  // to set them on each item.
  int64_t GetSize() override { return GetPlainValue(Own(vt_Size)); }
  int64_t GetAllocated() override { return GetPlainValue(Own(vt_Allocated)); }
  bool IsFolder() override { return fType == htFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override { return fRoot; }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return fParent; }
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel&) override
  {
    // An item knows its parent but not its children: there is no future to wait for here and no
    // subfolder to find, so code under test can walk the tree only upwards.
    return nullptr;
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return fStates; }
  // Reports that nothing was changed and leaves the states alone; only SetStates alters them.
  bool ChangeFolderStatesInterlocked(TFolderStates, TFolderStates) override { return false; }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

  // Age statistics are not part of these tests.
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>&, TDateType) override
  {
    // Throws instead of answering null, so a test that gets here by mistake fails at this call and
    // not somewhere later.
    throw ENotImplemented();
  }
  // Null until SetExtensions was called; the same holds for the users and SetUsers.
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override { return fExtensions; }
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override { return fUsers; }

private:
  THierarchicalObjectType fType;
  QString fName;
  QString fFullPath;
  Ref<IHierarchicalElement> fParent;
  Ref<IHierarchicalRoot> fRoot;
  TFolderStates fStates;
  QHash<TShellColumnId, int64_t> fValues;
  QHash<TShellColumnId, QString> fTexts;
  Ref<ICustomAssocSizeArray> fExtensions;
  Ref<ICustomAssocSizeArray> fUsers;
};

// A scan root with a state word; as a comparison root it answers the counterparts it was
// given (by full path).
class TTestRoot : public TInterfacedObject, public virtual IHierarchicalRoot, public virtual ICompareDataProvider
{
public:
  explicit TTestRoot(QString pPath = QStringLiteral("/"), TRootStates pState = 0)
      : fPath(std::move(pPath))
      , fState(pState)
  {
  }
  // Counterparts are filed under the full path, and a second one for the same path replaces the
  // first.
  void SetCounterpart(const QString& pFullPath, Ref<IHierarchicalElement> pCounterpart)
  {
    fCounterparts.insert(pFullPath, std::move(pCounterpart));
  }

  QString GetFormattedString(const TShellColumnId&) override { return {}; }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return fPath; }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return fState; }
  // Replaces the whole state word; bits set before are not kept unless the caller passes them
  // again.
  void SetState(TRootStates Value) override { fState = Value; }
  QString GetRootTypeName() override { return QStringLiteral("TTestRoot"); }
  void Scan() override {}
  QString ToString() override { return fPath; }
  // Counterparts may hold this root as their own root, so letting go of them breaks that cycle.
  // The state word is not touched.
  void Dispose() override { fCounterparts.clear(); }
  Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>& pElement) override
  {
    // The lookup goes by path and not by object, so an item given another path with SetFullPath
    // finds another counterpart. An unknown path answers null; pElement itself must not be null.
    return fCounterparts.value(pElement->GetFullPath());
  }

private:
  QString fPath;
  TRootStates fState;
  QHash<QString, Ref<IHierarchicalElement>> fCounterparts;
};

// Keys 0, 1, 2 ... for the names given.
class TTestColumnsMapper : public TInterfacedObject, public virtual IColumnsMapper
{
public:
  explicit TTestColumnsMapper(QStringList pNames)
      : fNames(std::move(pNames))
  {
  }
  // An index outside the list answers an empty string.
  QString GetName(int32_t pIndex) override { return fNames.value(pIndex); }
  int32_t GetIndex(const QString& pName) override
  {
    const auto lIndex = int32_t(fNames.indexOf(pName));
    if (lIndex >= 0)
      return lIndex;
    // Asking for an unknown name adds it: with "a" and "b" given, "c" gets 2 and keeps it on later
    // calls. Names are only ever appended, so an index once handed out stays valid.
    fNames.append(pName);
    return int32_t(fNames.size()) - 1;
  }

private:
  QStringList fNames;
};

inline Ref<TTestItem> TestItem(THierarchicalObjectType pType, const QString& pName,
                               const Ref<IHierarchicalElement>& pParent = nullptr,
                               const Ref<IHierarchicalRoot>& pRoot = nullptr)
{
  return Make<TTestItem>(pType, pName, pParent, pRoot);
}
