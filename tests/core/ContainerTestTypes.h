// Small counted objects shared by the container tests.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Interfaces.h"

#include <atomic>
#include <stdexcept>

class IProbe : public virtual IInterface
{
public:
  virtual int Id() = 0;
};

class IOtherProbe : public virtual IInterface
{
public:
  virtual int Other() = 0;
};

// A counted object that counts its destructions in a counter the test owns.
class TProbe : public TInterfacedObject, public virtual IProbe
{
public:
  TProbe(int pId, std::atomic<int>* pDestroyed = nullptr)
      : fId(pId)
      , fDestroyed(pDestroyed)
  {
  }
  ~TProbe() override
  {
    if (fDestroyed)
      fDestroyed->fetch_add(1);
  }
  int Id() override { return fId; }

private:
  int fId;
  std::atomic<int>* fDestroyed;
};

// Yields 1..pCount once, then stays finished; optionally raises on the step after
// pThrowAfter elements. Counts its destructions.
class TCountingEnumerator : public TEnumeratorIntf<int>
{
public:
  explicit TCountingEnumerator(int pCount, int pThrowAfter = -1, std::atomic<int>* pDestroyed = nullptr)
      : fCount(pCount)
      , fThrowAfter(pThrowAfter)
      , fDestroyed(pDestroyed)
  {
  }
  ~TCountingEnumerator() override
  {
    if (fDestroyed)
      fDestroyed->fetch_add(1);
  }

protected:
  int DoGetCurrent() override { return fCurrent; }
  bool DoMoveNext() override
  {
    if (fCurrent == fThrowAfter)
      throw std::runtime_error("source failed");
    if (fCurrent >= fCount)
      return false;
    ++fCurrent;
    return true;
  }

private:
  int fCount;
  int fThrowAfter;
  std::atomic<int>* fDestroyed;
  int fCurrent = 0;
};

template <class T>
QList<T> WalkAll(const Ref<IEnumerator<T>>& pEnumerator)
{
  QList<T> lResult;
  while (pEnumerator->MoveNext())
    lResult.append(pEnumerator->GetCurrent());
  return lResult;
}
