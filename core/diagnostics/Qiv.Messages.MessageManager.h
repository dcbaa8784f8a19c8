// The program's one channel for diagnostic messages. Code anywhere writes a message with
// a level and an optional category through the class methods; the process-wide manager
// hands it, under its write lock, to every registered handler in registration order.
// With no handler registered a write costs one atomic load.
//
// Threads: any thread writes, registers and removes; the write lock (recursive, so a
// handler may itself write) serialises the handlers' Write calls, and registration waits
// for a running write. Level and category changes run on the main thread (queued there
// when asked for on another thread) and call the handlers without holding the lock.
#pragma once

#include "core/diagnostics/Qiv.Messages.MessageHandler.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

class IMessageManager : public virtual IInterface
{
public:
  virtual void ClearHandlers() = 0;
  // Removes the first registration of pLogger.
  virtual void DeregisterHandler(const Ref<IMessageHandler>& pLogger) = 0;
  // Appends pLogger; a handler registered twice is called twice.
  virtual void EnregisterHandler(const Ref<IMessageHandler>& pLogger) = 0;
  virtual void OverwriteHandlersCategories(const QStringList& pCategories) = 0;
  virtual void OverwriteHandlersMessageLevel(TMessageLevel pMessageLevel) = 0;
  virtual void WriteToHandlers(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                               const QString& pCategory) = 0;
};

class TMessageManager : public TInterfacedObject, public virtual IMessageManager
{
public:
  // The process-wide manager, made on first use (lock-free; a thread that loses the race
  // for its creation drops its own instance).
  static Ref<IMessageManager> GetInstance();

  static void Clear();
  static void Enregister(const Ref<IMessageHandler>& pLogger);
  static void Deregister(const Ref<IMessageHandler>& pLogger);
  static void OverwriteCategories(const QStringList& pCategories);
  static void OverwriteMessageLevel(TMessageLevel pMessageLevel);

  // The text that describes an exception: "Class: message", for an EOleSysError followed
  // by " Error Code: " and the signed code; empty without an exception.
  static QString FormatException(const std::exception* pException);

  static void Write(const QString& pMessage, TMessageLevel pMessageLevel, const QString& pCategory = {});
  // pMessage formatted with Format (%s, %d, ...) and pParameters.
  static void Write(const QString& pMessage, const QStringList& pParameters, TMessageLevel pMessageLevel,
                    const QString& pCategory = {});
  // Level mlDebug; the exception's message when pMessage is empty; the exception text
  // from FormatException.
  static void Write(const QString& pMessage, const std::exception* pException, const QString& pCategory = {});
  static void Write(const QString& pMessage, const QStringList& pParameters, const std::exception* pException,
                    const QString& pCategory = {});

  // True while at least one handler is registered (a hint: writes may skip building
  // texts nobody would receive).
  static bool HasHandlers() noexcept;

  // IMessageManager
  void ClearHandlers() override;
  void DeregisterHandler(const Ref<IMessageHandler>& pLogger) override;
  void EnregisterHandler(const Ref<IMessageHandler>& pLogger) override;
  void OverwriteHandlersCategories(const QStringList& pCategories) override;
  void OverwriteHandlersMessageLevel(TMessageLevel pMessageLevel) override;
  void WriteToHandlers(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                       const QString& pCategory) override;

protected:
  using TExceptionFormatter = QString (*)(const std::exception* pException);
  // The exception forms of Write, with the exception text of pFormatter.
  static void WriteException(const QString& pMessage, const std::exception* pException, TMessageLevel pMessageLevel,
                             const QString& pCategory, TExceptionFormatter pFormatter);

private:
  QList<Ref<IMessageHandler>> HandlersSnapshot();
  // Calls pChange on every registered handler in list order, without holding the lock.
  void ApplyToHandlers(const std::function<void(IMessageHandler&)>& pChange);

  std::recursive_mutex fWriteLock;
  QList<Ref<IMessageHandler>> fHandlers; // guarded by fWriteLock
  std::atomic<int> fHandlerCount{0};     // fHandlers.size(), readable without the lock
};
