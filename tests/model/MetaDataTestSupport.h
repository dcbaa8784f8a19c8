// Test doubles for metadata caches: a supplier driven by a closure that counts its calls,
// a gate that a test opens, and a recorder of update callbacks.
#pragma once

#include "model/Qiv.MetaData.Cache.h"

#include <QVariant>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Guard for waits on events that must come; never a timing assertion.
inline constexpr std::chrono::seconds cMetaDataGuard{20};

inline QVariant NullVariant()
{
  return QVariant::fromValue(nullptr);
}

inline bool IsNullVariant(const QVariant& pValue)
{
  return pValue.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// Blocks callers of Wait until Open; false when the guard ran out.
class TGate
{
public:
  void Open()
  {
    {
      std::lock_guard lGuard(fMutex);
      fOpen = true;
    }
    fChanged.notify_all();
  }
  bool Wait()
  {
    std::unique_lock lGuard(fMutex);
    return fChanged.wait_for(lGuard, cMetaDataGuard, [this] { return fOpen; });
  }
  bool IsOpen()
  {
    std::lock_guard lGuard(fMutex);
    return fOpen;
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fOpen = false;
};

// Runs its body for every column asked and counts the calls.
class TScriptedSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  using TBody = std::function<void(QVariant& Value, const TShellColumnId& Column, bool& Cacheable)>;

  explicit TScriptedSupplier(TBody pBody)
      : fBody(std::move(pBody))
  {
  }
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId& Column,
                   bool& Cacheable) override
  {
    fCalls.fetch_add(1);
    {
      std::lock_guard lGuard(fMutex);
      fThreads.push_back(std::this_thread::get_id());
    }
    fBody(Value, Column, Cacheable);
  }
  int Calls() const { return fCalls.load(); }
  std::vector<std::thread::id> Threads()
  {
    std::lock_guard lGuard(fMutex);
    return fThreads;
  }

private:
  TBody fBody;
  std::atomic<int> fCalls{0};
  std::mutex fMutex;
  std::vector<std::thread::id> fThreads;
};

// Answers the column's property id as a number.
inline Ref<TScriptedSupplier> MakeEchoSupplier()
{
  return Make<TScriptedSupplier>(
      [](QVariant& Value, const TShellColumnId& Column, bool&) { Value = QVariant(qint64(Column.Column.pid)); });
}

// Records the columns the update callback was called with and the threads it ran on.
class TUpdateRecorder
{
public:
  TMetaDataUpdated Callback()
  {
    return [this](const TShellColumnId& pColumn) {
      {
        std::lock_guard lGuard(fMutex);
        fColumns.push_back(pColumn);
        fThreads.push_back(std::this_thread::get_id());
      }
      fChanged.notify_all();
    };
  }
  // Waits until at least pCount calls arrived; false when the guard ran out.
  bool WaitFor(size_t pCount)
  {
    std::unique_lock lGuard(fMutex);
    return fChanged.wait_for(lGuard, cMetaDataGuard, [&] { return fColumns.size() >= pCount; });
  }
  std::vector<TShellColumnId> Columns()
  {
    std::lock_guard lGuard(fMutex);
    return fColumns;
  }
  std::vector<std::thread::id> Threads()
  {
    std::lock_guard lGuard(fMutex);
    return fThreads;
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<TShellColumnId> fColumns;
  std::vector<std::thread::id> fThreads;
};

// Registers an intermediate value supplier for a test and removes it afterwards.
class TIntermediateSupplierScope
{
public:
  explicit TIntermediateSupplierScope(const Ref<IMetaDataSupplier>& pSupplier)
  {
    TMetaDataCache::ResetIntermediateValueSupplier();
    TMetaDataCache::SetIntermediateValueSupplier(pSupplier);
  }
  ~TIntermediateSupplierScope() { TMetaDataCache::ResetIntermediateValueSupplier(); }
  TIntermediateSupplierScope(const TIntermediateSupplierScope&) = delete;
  TIntermediateSupplierScope& operator=(const TIntermediateSupplierScope&) = delete;
};

// Answers "calculating..." for the hash columns and Null otherwise, as the program's
// intermediate supplier does.
class TCalculatingSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>&, const TShellColumnId& Column, bool&) override
  {
    if (TMetaDataHelper::IsViewType(Column, vt_MD5) || TMetaDataHelper::IsViewType(Column, vt_SHA256))
      Value = QStringLiteral("calculating...");
    else
      Value = NullVariant();
  }
};
