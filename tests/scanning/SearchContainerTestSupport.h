// Test doubles for the search base and its container: a search that counts its stops and
// disposal and whose one search expression is itself a cancellation token, recorders of
// state changes and of the result collection's keys, and an item that stands for a failed
// path.
#pragma once

#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Search.Interfaces.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "tests/scanning/RootsTestSupport.h"

#include <QList>
#include <QPair>
#include <atomic>

namespace SearchContainerTest {

inline const TPresenterID cFirstID{QStringLiteral("{0E6C43D2-7A35-4B5E-9B7A-2E0E9B3D1A11}")};
inline const TPresenterID cSecondID{QStringLiteral("{5A1E3F77-2C4B-4D0F-8E63-4F2B6C1D9A22}")};

// A search expression that can be cancelled like a token.
class TTokenExpression : public TExpressionAnd, public virtual ICancellationToken
{
public:
  void Cancel() override { fCancelled.store(true); }
  bool IsCancellationRequested() override { return fCancelled.load(); }

private:
  std::atomic<bool> fCancelled{false};
};

class TTestSearch : public TBaseSearch
{
public:
  void Start(const TPresenterIDs& pSearchIDs) override
  {
    StartedWith = pSearchIDs;
    TBaseSearch::Start(pSearchIDs);
  }
  void Stop() override
  {
    ++Stops;
    TBaseSearch::Stop();
  }
  void Dispose() override
  {
    Disposed = true;
    TBaseSearch::Dispose();
  }
  Ref<TSearchExpressions> GetSearchExpressions() override
  {
    Ref<TConcurrentDictionary<TPresenterID, Ref<IExpression>>> lResult =
        Make<TConcurrentDictionary<TPresenterID, Ref<IExpression>>>();
    lResult->Add(cFirstID, ExpressionToken);
    return lResult;
  }
  int GetProgress() override { return -1; }
  // Public for the tests.
  using TBaseSearch::ThreadsDone;

  Ref<TTokenExpression> ExpressionToken = Make<TTokenExpression>();
  TPresenterIDs StartedWith;
  std::atomic<int> Stops{0};
  std::atomic<bool> Disposed{false};
};

// The states announced by an event, with their senders (not counted).
struct TStateRecorder
{
  explicit TStateRecorder(TSearchStateChangedMulticastEvent& pEvent)
  {
    pEvent.Add([this](const Ref<IInterface>& pSender, TSearchState pState) {
      States.append(pState);
      Senders.append(pSender.get());
    });
  }
  QList<TSearchState> States;
  QList<IInterface*> Senders;
};

class TKeyRecorder : public TInterfacedObject, public virtual IObserver<TPresenterID>
{
public:
  void Update(const TPresenterID& pKey, TElementOperation pOperation) override { Events.append({pKey, pOperation}); }
  QList<QPair<TPresenterID, TElementOperation>> Events;
};

// A result or error row for a path.
inline Ref<IHierarchicalObject> ErrorItem(const QString& pPath)
{
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(htFile, pPath, nullptr);
  lNode->SetFullPath(pPath);
  return lNode;
}

} // namespace SearchContainerTest
