// Test doubles for the node base classes: a scan root that supplies a few columns, counts
// change reports and hands out a dispose token; a tree element and a container element
// that answer their columns from their fields.
#pragma once

#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.Generics.DisposeToken.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "model/Qiv.MetaData.Cache.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/model/ModelTestSupport.h"

#include <QHash>
#include <atomic>

// A shell item that knows only its path; counts the commands run on it.
class TTestItemIdList : public TInterfacedObject, public virtual IItemIdList
{
public:
  // The path is taken as it stands, with "/" as separator. The methods below cut or compare this
  // one string, so no file has to exist behind it.
  explicit TTestItemIdList(QString pPath)
      : fPath(std::move(pPath))
  {
  }
  // An atomic count, so commands run from several threads at once are not lost.
  std::atomic<int> Commands{0};

  void InvokeCommand(const TShellCommand&) override { ++Commands; }
  // Joins the two paths with one slash and makes a new item: "/data" and "a.txt" give
  // "/data/a.txt". An argument that starts with a slash keeps it, so the result then has two.
  // pOther must not be null.
  Ref<IItemIdList> Concat(const Ref<IItemIdList>& pOther) override
  {
    return Make<TTestItemIdList>(fPath + QLatin1Char('/') + pOther->Path());
  }
  // No start item and no parent: code that climbs from this item ends at once.
  Ref<IItemIdList> GetStartItemIdList(int) override { return nullptr; }
  Ref<IItemIdList> GetParent() override { return nullptr; }
  // The last part is a new item whose whole path is the name, so "/data/a.txt" gives "a.txt",
  // which is no longer absolute and has depth 0.
  Ref<IItemIdList> GetLastPart() override { return Make<TTestItemIdList>(Name()); }
  bool Equals(const Ref<IItemIdList>& pOther, TItemIdListComparison) override { return pOther->Path() == fPath; }
  // Compares the path text with regard to case and ignores the kind of comparison, like Equals.
  // Both therefore agree: the result is 0 exactly when Equals answers true.
  int CompareTo(const Ref<IItemIdList>& pOther, TItemIdListComparison) override
  {
    return fPath.compare(pOther->Path());
  }
  QString Path() override { return fPath; }
  // Depth is the number of slashes: "/data/a" gives 2 and a bare name gives 0.
  int Depth() override { return int(fPath.count(QLatin1Char('/'))); }
  bool IsInvalid() override { return fPath.isEmpty(); }
  TQivShellFolder SpecialFolder() override { return SF_FILESYSTEMFOLDER; }
  bool IsSpecialFolder(TQivShellFolder pFolder) override { return pFolder == SF_FILESYSTEMFOLDER; }
  QString DisplayName(TItemIdListDisplayNameFormat) override { return Name(); }
  // Takes what follows the last slash; a path without a slash is its own name, and one that ends
  // in a slash has an empty name.
  QString Name() override { return fPath.section(QLatin1Char('/'), -1); }
  QString DisplayPath() override { return fPath; }
  Ref<IItemIdList> LinkTarget() override { return Ref<IItemIdList>(this); }
  // The slash added to the own path keeps "/data" from counting as parent of "/database", and an
  // item from being its own parent. Items at any depth below match, as the flag is ignored.
  bool IsParentOf(const Ref<IItemIdList>& pChild, bool, TItemIdListComparison) override
  {
    return pChild->Path().startsWith(fPath + QLatin1Char('/'));
  }
  bool IsFolder() override { return false; }
  bool IsAbsolute() override { return fPath.startsWith(QLatin1Char('/')); }
  bool IsSlow() override { return false; }
  bool IsResolved() override { return true; }
  bool HasAttributes(uint32_t) override { return false; }
  bool Reload() override { return true; }
  TShellPropertyValue GetPropertyValue(const TShellColumnId&) override { return TShellPropertyValue(); }
  QString GetShellInformation(const QList<TShellColumnId>&, bool) override { return QString(); }
  void SetPropertyValue(const TShellColumnId&, const TShellPropertyValue&) override {}
  Ref<IItemIdList> CreateNewFolder(const QString&) override { return nullptr; }
  void Rename(const QString&, uint64_t, bool) override {}

private:
  const QString fPath;
};

// A root at pPath with "/" as delimiter. As supplier it answers vt_Owner and vt_LastAccess
// (and counts its calls); as observable it counts tvoChanged reports.
class TTestRoot : public TInterfacedObject,
                  public virtual IHierarchicalRoot,
                  public virtual IMetaDataSupplier,
                  public virtual IObservable<Ref<IHierarchicalObject>>
{
public:
  explicit TTestRoot(QString pPath = QStringLiteral("/data"), TRootStates pState = RootStateValid)
      : fPath(std::move(pPath))
      , fState(pState)
  {
  }

  // Root columns and values by column.
  QHash<TShellColumnId, int64_t> PlainValues;
  // GetFormattedString answers from here; a column without an entry gives an empty text.
  QHash<TShellColumnId, QString> Texts;
  // What the supplier answers for vt_LastAccess (a file time; 0: Null).
  int64_t LastAccess = 0;
  // Both counters are atomic because nodes may be asked and may report from several threads.
  std::atomic<int> SupplierCalls{0};
  std::atomic<int> ChangeReports{0};
  Ref<TDisposeToken> Token = Make<TDisposeToken>();

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    // Answered before Texts is looked at, so an entry for the delimiter there has no effect.
    if (pViewType == Own(vt_PathDelimiter))
      return QStringLiteral("/");
    return Texts.value(pViewType);
  }
  // A column without an entry answers NoPlainValue, which keeps "no value" apart from a stored 0.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return PlainValues.value(pViewType, NoPlainValue); }
  QString GetPath() override { return fPath; }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return fState.load(); }
  void SetState(TRootStates Value) override { fState.store(Value); }
  QString GetRootTypeName() override { return QStringLiteral("TTestRoot"); }
  void Scan() override {}
  QString ToString() override { return fPath; }
  void Dispose() override { Token->Dispose(); }

  // Cacheable is left as the caller set it, so the caller's default decides whether an answer may
  // be kept.
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    // Counted before the column is looked at, so a call that ends with an empty value counts too.
    // Tests can tell a cached answer from a new one by this number.
    ++SupplierCalls;
    if (Column == Own(vt_Owner))
      Value = QStringLiteral("alice");
    else if (Column == Own(vt_LastAccess) && LastAccess != 0)
      Value = QVariant::fromValue<qint64>(LastAccess);
    else
      Value = QVariant();
  }

  // Observers are not kept. A report ends in Notify, where it is counted and goes no further.
  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Notify(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation == tvoChanged)
      ++ChangeReports;
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    // The token answers for its own interface, so the pointer handed out belongs to the token
    // object and not to the root. Other queries take the usual way.
    if (pQuery.Is<IDisposeToken>())
      return Token->QueryInterface(pQuery);
    return TInterfacedObject::QueryInterface(pQuery);
  }

private:
  QString fPath;
  std::atomic<TRootStates> fState;
};

// A tree element answering its own columns from its fields.
template <class TBase>
class TTestElementOf : public TBase
{
public:
  using TBase::TBase;
  // The tests hold their roots counted; the node keeps the plain pointer.
  template <class TRoot>
  TTestElementOf(const Ref<TRoot>& pRoot, const Ref<IHierarchicalElement>& pParent)
      : TBase(pRoot.get(), pParent)
  {
  }

  // Handles the columns that the node can answer from its own state and leaves the rest to the
  // base class. The calls need "this->" because the base is a template parameter, and its members
  // are not found by plain name.
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_PathDelimiter))
      return QStringLiteral("/");
    if (pViewType == Own(vt_FullPath))
      return this->GetFullPath();
    if (pViewType == Own(vt_Name))
      return this->GetObjectName();
    // These two have no field getter here: the value comes from CachedValue as a variant and is
    // then turned into text.
    if (pViewType == Own(vt_Error) || pViewType == Own(vt_Owner))
      return VarToDisplayText(this->CachedValue(pViewType, false));
    return TBase::GetFormattedString(pViewType);
  }
  // Size and allocated space come from the fields, so entries for them in PlainValues are not
  // seen; set them with SetTestSizes. Other columns come from PlainValues or answer NoPlainValue.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_Size))
      return this->GetSize();
    if (pViewType == Own(vt_Allocated))
      return this->GetAllocated();
    return PlainValues.value(pViewType, NoPlainValue);
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }

  // This and the setters below open protected members of the node to the tests, so a test can
  // bring a node into a given state without a scan.
  void SetTestName(const QString& pName) { this->SetName(pName); }
  // Replaces or drops the parent reference (the old parent is released here).
  void SetTestParent(const Ref<IHierarchicalElement>& pParent) { this->ExchangeParent(pParent); }
  void ReleaseTestParent() { this->ReleaseParent(); }
  void SetTestAttributes(TAttributes pAttributes) { this->SetAttributesField(pAttributes); }
  void SetTestSizes(int64_t pSize, int64_t pAllocated)
  {
    this->SetSizeField(pSize);
    this->SetAllocatedField(pAllocated);
  }
  void SetTestDates(TQivFileTime pLastAccess, TQivFileTime pLastChange)
  {
    this->SetLastAccessDateField(pLastAccess);
    this->SetLastChangeDateField(pLastChange);
  }
  using TBase::CachedValue;

  QHash<TShellColumnId, int64_t> PlainValues;
};

// Supplies the enumerator that a container needs before TTestElementOf can wrap it. The enumerator
// is empty whatever the container holds, so walks over it find no children.
class TTestContainerBase : public TContainerHierarchicalElement
{
public:
  using TContainerHierarchicalElement::TContainerHierarchicalElement;
  Ref<IHierarchicalElementEnumerator> GetEnumerator() override
  {
    return Make<TEmptyEnumerator<Ref<IHierarchicalElement>>>();
  }
};

using TTestElement = TTestElementOf<TBaseHierarchicalElement>;
using TTestContainer = TTestElementOf<TTestContainerBase>;

// A plain item (an enumerator's current item) with fixed values, for Assign.
class TTestItem : public TBaseVariantMetaDataProvider, public virtual IHierarchicalBase
{
public:
  QString Name = QStringLiteral("item.txt");
  QString FullPath = QStringLiteral("/data/item.txt");
  TAttributes Attributes = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
  // Separate from the fields above: GetPlainValue looks only here, so a column such as vt_Size
  // needs its own entry even when Size is set.
  QHash<TShellColumnId, int64_t> PlainValues;
  QHash<TShellColumnId, QString> Texts;
  TMetaDataArray Additional;

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    // Asks for the key and not for a non-empty text, so a test can store an empty text that hides
    // the base class's answer.
    if (Texts.contains(pViewType))
      return Texts.value(pViewType);
    return TBaseVariantMetaDataProvider::GetFormattedString(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return PlainValues.value(pViewType, NoPlainValue); }
  QString GetObjectName() override { return Name; }
  QString GetFullPath() override { return FullPath; }
  TAttributes GetAttributes() override { return Attributes; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(uint64_t(0)); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(uint64_t(0)); }
  int64_t GetSize() override { return Size; }
  int64_t GetAllocated() override { return Allocated; }
  // Follows from Attributes: with the default 0 the item is a file, and setting
  // FILE_ATTRIBUTE_DIRECTORY turns it into a folder.
  bool IsFolder() override { return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  TMetaDataArray GetAdditionalMetaData() override { return Additional; }
};
