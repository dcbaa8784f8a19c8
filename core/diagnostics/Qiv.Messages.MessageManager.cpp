/*
 * Forwards messages from static calls to one shared manager, whose reference sits in gInstance
 * until the program exits. A write first looks at the handler count, then builds its texts and
 * passes them to WriteToHandlers, so no formatting is done while nobody listens. Registration
 * changes fHandlers and fHandlerCount together under fWriteLock, while HasHandlers reads the count
 * alone. Category and level changes take another path: they move to the main thread and work on a
 * snapshot of the list.
 */
#include "core/diagnostics/Qiv.Messages.MessageManager.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <QCoreApplication>
#include <functional>

namespace {

std::atomic<TMessageManager*> gInstance{nullptr}; // holds one reference

struct TInstanceRelease
{
  ~TInstanceRelease()
  {
    // The exchange empties the global first, so a later HasHandlers sees null rather than a
    // released manager. Adopt takes over the reference that Detach left to the global, and the
    // temporary drops it at once.
    if (TMessageManager* lInstance = gInstance.exchange(nullptr))
      Ref<TMessageManager>::Adopt(lInstance);
  }
} gInstanceRelease;

// Queues pProcedure to the main thread's event loop; dropped without an application.
void QueueToMainThread(std::function<void()> pProcedure)
{
  if (QCoreApplication* lApp = QCoreApplication::instance())
    QMetaObject::invokeMethod(lApp, std::move(pProcedure), Qt::QueuedConnection);
}

TMessageManager* SingletonOf(const Ref<IMessageManager>& pManager)
{
  // IMessageManager is a virtual base, from which static_cast cannot go down. The result is
  // borrowed: it stays valid only while pManager or another reference holds the manager.
  return dynamic_cast<TMessageManager*>(pManager.get()); // GetInstance makes TMessageManager only
}

} // namespace

Ref<IMessageManager> TMessageManager::GetInstance()
{
  TMessageManager* lInstance = gInstance.load(std::memory_order_acquire);
  if (lInstance)
    return Ref<IMessageManager>(lInstance);
  Ref<TMessageManager> lNew = Make<TMessageManager>();
  TMessageManager* lExpected = nullptr;
  if (gInstance.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel)) {
    // The caller's reference is taken before Detach gives up lNew's, so the global and the result
    // each hold their own.
    Ref<IMessageManager> lResult(lNew.get());
    lNew.Detach(); // the global keeps this reference
    return lResult;
  }
  return Ref<IMessageManager>(lExpected); // another thread won; ours goes with lNew
}

bool TMessageManager::HasHandlers() noexcept
{
  // Reads the global directly, since GetInstance would create a manager only to find it without
  // handlers.
  TMessageManager* lInstance = gInstance.load(std::memory_order_acquire);
  return lInstance && lInstance->fHandlerCount.load(std::memory_order_acquire) > 0;
}

void TMessageManager::Clear()
{
  GetInstance()->ClearHandlers();
}

void TMessageManager::Enregister(const Ref<IMessageHandler>& pLogger)
{
  GetInstance()->EnregisterHandler(pLogger);
}

void TMessageManager::Deregister(const Ref<IMessageHandler>& pLogger)
{
  GetInstance()->DeregisterHandler(pLogger);
}

void TMessageManager::OverwriteCategories(const QStringList& pCategories)
{
  GetInstance()->OverwriteHandlersCategories(pCategories);
}

void TMessageManager::OverwriteMessageLevel(TMessageLevel pMessageLevel)
{
  GetInstance()->OverwriteHandlersMessageLevel(pMessageLevel);
}

QString TMessageManager::FormatException(const std::exception* pException)
{
  if (!pException)
    return {};
  QString lText = ExceptionClassName(*pException) + QStringLiteral(": ") + ExceptionMessage(*pException);
  // The finished text goes in as a parameter, not as part of the format string. With
  // "EOleSysError: Failed" and code -5 the result is "EOleSysError: Failed Error Code: -5".
  if (auto* lOleError = dynamic_cast<const EOleSysError*>(pException))
    lText = Format(QStringLiteral("%s %s: %d"), {lText, ResStr("Error Code"), QString::number(lOleError->ErrorCode)});
  return lText;
}

void TMessageManager::Write(const QString& pMessage, TMessageLevel pMessageLevel, const QString& pCategory)
{
  if (HasHandlers())
    GetInstance()->WriteToHandlers(pMessage, QString(), pMessageLevel, pCategory);
}

void TMessageManager::Write(const QString& pMessage, const QStringList& pParameters, TMessageLevel pMessageLevel,
                            const QString& pCategory)
{
  if (HasHandlers())
    GetInstance()->WriteToHandlers(Format(pMessage, pParameters), QString(), pMessageLevel, pCategory);
}

void TMessageManager::Write(const QString& pMessage, const std::exception* pException, const QString& pCategory)
{
  WriteException(pMessage, pException, mlDebug, pCategory, &TMessageManager::FormatException);
}

void TMessageManager::Write(const QString& pMessage, const QStringList& pParameters, const std::exception* pException,
                            const QString& pCategory)
{
  // Tested here although WriteException tests again, because Format would otherwise run before
  // that second test.
  if (HasHandlers())
    WriteException(Format(pMessage, pParameters), pException, mlDebug, pCategory, &TMessageManager::FormatException);
}

void TMessageManager::WriteException(const QString& pMessage, const std::exception* pException,
                                     TMessageLevel pMessageLevel, const QString& pCategory,
                                     TExceptionFormatter pFormatter)
{
  if (!HasHandlers())
    return;
  // An empty message is replaced by the exception's own; without an exception it stays empty.
  // pFormatter is called for a null pException too, so a formatter must accept null.
  const QString lMessage = pMessage.isEmpty() && pException ? ExceptionMessage(*pException) : pMessage;
  GetInstance()->WriteToHandlers(lMessage, pFormatter(pException), pMessageLevel, pCategory);
}

void TMessageManager::ClearHandlers()
{
  std::lock_guard lGuard(fWriteLock);
  fHandlers.clear();
  fHandlerCount.store(0, std::memory_order_release);
}

void TMessageManager::DeregisterHandler(const Ref<IMessageHandler>& pLogger)
{
  std::lock_guard lGuard(fWriteLock);
  const qsizetype lIndex = fHandlers.indexOf(pLogger);
  // An unknown handler changes nothing. Otherwise one entry goes: removing A from [A, B, A] leaves
  // [B, A].
  if (lIndex < 0)
    return;
  fHandlers.removeAt(lIndex);
  fHandlerCount.store(static_cast<int>(fHandlers.size()), std::memory_order_release);
}

void TMessageManager::EnregisterHandler(const Ref<IMessageHandler>& pLogger)
{
  if (!pLogger)
    return;
  std::lock_guard lGuard(fWriteLock);
  fHandlers.append(pLogger);
  // Stored while the lock is still held, so the count cannot fall behind a later change of the
  // list.
  fHandlerCount.store(static_cast<int>(fHandlers.size()), std::memory_order_release);
}

QList<Ref<IMessageHandler>> TMessageManager::HandlersSnapshot()
{
  std::lock_guard lGuard(fWriteLock);
  return fHandlers;
}

void TMessageManager::ApplyToHandlers(const std::function<void(IMessageHandler&)>& pChange)
{
  for (const Ref<IMessageHandler>& lHandler : HandlersSnapshot())
    pChange(*lHandler);
}

void TMessageManager::OverwriteHandlersCategories(const QStringList& pCategories)
{
  if (IsMainThread()) {
    ApplyToHandlers([&](IMessageHandler& pHandler) { pHandler.SetCategories(pCategories); });
    return;
  }
  // The categories are copied, as the caller's list may be gone when the event loop gets here. The
  // call then runs on the main thread and takes the direct branch, changing the handlers
  // registered at that moment. The asking thread does not wait for it.
  QueueToMainThread([pCategories] { SingletonOf(GetInstance())->OverwriteHandlersCategories(pCategories); });
}

void TMessageManager::OverwriteHandlersMessageLevel(TMessageLevel pMessageLevel)
{
  if (IsMainThread()) {
    ApplyToHandlers([&](IMessageHandler& pHandler) { pHandler.SetMessageLevel(pMessageLevel); });
    return;
  }
  QueueToMainThread([pMessageLevel] { SingletonOf(GetInstance())->OverwriteHandlersMessageLevel(pMessageLevel); });
}

void TMessageManager::WriteToHandlers(const QString& pMessage, const QString& pExceptionText,
                                      TMessageLevel pMessageLevel, const QString& pCategory)
{
  // Held through the whole loop, so a handler must not wait for another thread that writes or
  // registers. A handler removed by an earlier one during this loop still gets the current
  // message, because the copy keeps it listed and alive.
  std::lock_guard lGuard(fWriteLock);
  // A copy: a handler that writes or registers from inside Write must not disturb the loop.
  const QList<Ref<IMessageHandler>> lHandlers = fHandlers;
  for (const Ref<IMessageHandler>& lHandler : lHandlers)
    lHandler->Write(pMessage, pExceptionText, pMessageLevel, pCategory);
}
