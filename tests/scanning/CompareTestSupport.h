// Test doubles for comparisons: a folder node whose states, name and disposal can be
// watched, and a scan root with a settable path, delimiter, state word and root folder
// that observes and can be observed.
#pragma once

#include "model/Korvalin.CompareData.h"
#include "model/Korvalin.Interfaces.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <QList>
#include <QString>

class TCompareTestFolder : public TTestItem, public virtual IViewTypeSetter, public virtual IDisposable
{
public:
  // pRoot is held: a root that holds the folder as well makes a cycle the test breaks.
  TCompareTestFolder(const QString& pName, const Ref<IHierarchicalRoot>& pRoot)
      : TTestItem(htFolder, pName, nullptr, pRoot)
  {
  }
  bool ChangeFolderStatesInterlocked(TFolderStates pInclude, TFolderStates pExclude) override
  {
    const TFolderStates lOld = GetFolderState();
    SetStates((lOld + pInclude) - pExclude);
    return GetFolderState() != lOld;
  }
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override
  {
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Name))
      SetText(vt_Name, pValue.toString());
  }
  void Dispose() override { ++Disposals; }

  int Disposals = 0;
};

class TCompareTestRoot : public TInterfacedObject,
                         public virtual IHierarchicalRoot,
                         public virtual IObservable<Ref<IHierarchicalObject>>,
                         public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  TCompareTestRoot(QString pPath, TRootStates pState = 0, QString pDelimiter = QStringLiteral("/"))
      : Path(std::move(pPath))
      , Delimiter(std::move(pDelimiter))
      , State(pState)
  {
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == TViewTypeHelper::ToMetaData(vt_FullPath))
      return Path;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_PathDelimiter))
      return Delimiter;
    return {};
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return Path; }
  Ref<IHierarchicalElement> GetRootFolder() override { return RootFolder; }
  TRootStates GetState() override { return State; }
  void SetState(TRootStates pValue) override { State = pValue; }
  QString GetRootTypeName() override { return QStringLiteral("TCompareTestRoot"); }
  void Scan() override {}
  QString ToString() override { return Path; }
  void Dispose() override { ++Disposals; }

  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override
  {
    if (!Observers.contains(pObserver))
      Observers.append(pObserver);
  }
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override
  {
    Observers.removeAll(pObserver);
  }
  void Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    for (const auto& lObserver : QList(Observers))
      lObserver->Update(pValue, pOperation);
  }
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override { Updates.append(pOperation); }

  QString Path;
  QString Delimiter;
  TRootStates State;
  Ref<IHierarchicalElement> RootFolder;
  QList<Ref<IObserver<Ref<IHierarchicalObject>>>> Observers;
  QList<TElementOperation> Updates;
  int Disposals = 0;
};

// A root that can be compared but neither observes nor can be observed.
class TPlainCompareTestRoot : public TTestRoot
{
public:
  using TTestRoot::TTestRoot;
  Ref<IHierarchicalElement> GetRootFolder() override { return RootFolder; }
  Ref<IHierarchicalElement> RootFolder;
};
