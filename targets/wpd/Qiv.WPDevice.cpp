/*
 * Finds attached portable devices, matches display paths to them, and turns an object transfer
 * that pushes bytes into a stream that is read on demand. A stream's own thread runs ReadObject,
 * which fills a bounded queue that Read empties. Both sides share one TTransfer and wait on its
 * single condition variable, one for room and the other for data. The first Read starts the
 * thread, and Stop joins it before the shared state is released. Seek is built from these steps,
 * because a transfer only moves forward.
 */
#include "targets/wpd/Qiv.WPDevice.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::mutex gSourceLock;
TWPDeviceSource gSource;

} // namespace

// ---- TBaseWPDevice ----------------------------------------------------------------------------

TBaseWPDevice::TBaseWPDevice(const QString& pIdentifier, const QString& pName)
    : fIdentifier(pIdentifier.trimmed())
    , fName(pName.trimmed())
{
}

QString TBaseWPDevice::GetName()
{
  return fName;
}

void TBaseWPDevice::SetName(const QString& pValue)
{
  fName = pValue.trimmed();
}

void TBaseWPDevice::Cancel()
{
  // Set before the signal, so that a wait woken by it already finds the request.
  fCancelled.store(true);
  SignalTermination(); // a busy retry's wait looks again
}

bool TBaseWPDevice::IsCancellationRequested()
{
  if (fCancelled.load())
    return true;
  // The query runs with the lock held, so once SetStopQuery returns, the previous query is neither
  // running nor called again. The query must not call IsCancellationRequested or SetStopQuery on
  // this device, since the mutex is not recursive.
  std::lock_guard lGuard(fStopLock);
  return fStopped && fStopped();
}

void TBaseWPDevice::SetStopQuery(std::function<bool()> pStopped)
{
  std::lock_guard lGuard(fStopLock);
  fStopped = std::move(pStopped);
}

void TBaseWPDevice::CheckCancelled()
{
  if (IsCancellationRequested())
    throw EOSError::CreateFromCodeWithInfo(ERROR_OPERATION_ABORTED, GetName());
}

Ref<IStream> TBaseWPDevice::GetStream(const QString& pObjectID, uint64_t pSize)
{
  return Make<TWPDStreamAdapter>(Ref<IQivWPDevice>(this), pObjectID, pSize);
}

// ---- the devices ------------------------------------------------------------------------------

QList<Ref<IQivWPDevice>> GetAvailableWPDevices()
{
  TWPDeviceSource lSource;
  {
    std::lock_guard lGuard(gSourceLock);
    // Copied under the lock and called outside it, so a slow search of the bus does not block
    // SetWPDeviceSource, and a source may itself replace the source.
    lSource = gSource;
  }
  return lSource ? lSource() : DetectMtpDevices();
}

void SetWPDeviceSource(TWPDeviceSource pSource)
{
  std::lock_guard lGuard(gSourceLock);
  gSource = std::move(pSource);
}

QString WPDComputerFolderName()
{
  return ResStr("Computer");
}

Ref<IQivWPDevice> CheckPathForWPDevice(const QString& pPath)
{
  if (pPath.contains(u':') || pPath.startsWith(QStringLiteral("\\\\")))
    return nullptr;
  QString lPath = pPath;
  while (lPath.endsWith(u'\\'))
    lPath.chop(1);
  QString lDeviceName = lPath;
  // With "Computer\Phone\Card" the device is part 1, with "Phone\Card" it is part 0. A lone
  // "Computer" has no delimiter and is looked up as a device name, while "\Phone" has an empty
  // part 0 and so matches nothing.
  if (lPath.contains(u'\\')) {
    const QStringList lParts = lPath.split(u'\\');
    if (lParts[0].compare(WPDComputerFolderName(), Qt::CaseInsensitive) == 0)
      lDeviceName = lParts.size() > 1 ? lParts[1] : QString();
    else
      lDeviceName = lParts[0];
  }
  if (lDeviceName.isEmpty())
    return nullptr;
  // When two devices share a name, the first in the source's order wins. Devices without a name
  // can't be addressed by path.
  for (const Ref<IQivWPDevice>& lDevice : GetAvailableWPDevices())
    if (!lDevice->GetName().isEmpty() && lDevice->GetName().compare(lDeviceName, Qt::CaseInsensitive) == 0)
      return lDevice;
  return nullptr;
}

bool IsBusyError(const std::exception& pError)
{
  const auto* lError = dynamic_cast<const EOSError*>(&pError);
  // Only the low 16 bits are compared, so an HRESULT that wraps the code matches too: 0x800700AA &
  // 0xFFFF is 0xAA, which is 170.
  return lError && (lError->ErrorCode & 0xFFFFu) == ERROR_BUSY;
}

std::chrono::milliseconds BusyRetryDelay(int pRetry)
{
  return std::chrono::milliseconds(pRetry * 10);
}

void WaitBeforeBusyRetry(int pRetry, ICancellationIndicator* pCancel)
{
  // The device asked to be given time and sends no event when it is ready; the wait ends
  // on a cancel of the device (Cancel announces it) or the thread's termination.
  const int32_t lMs = static_cast<int32_t>(BusyRetryDelay(pRetry).count());
  if (pCancel)
    SleepUnlessTerminated(lMs, [pCancel] { return pCancel->IsCancellationRequested(); });
  else
    SleepUnlessTerminated(lMs);
}

// ---- TWPDStreamAdapter ------------------------------------------------------------------------

// One run of the transfer: the thread reads the object into Chunks; the reader takes them.
struct TWPDStreamAdapter::TTransfer
{
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<QByteArray> Chunks;
  // The bytes in Chunks not yet taken by the reader; changed together with Chunks under Lock.
  qint64 Buffered = 0;
  bool Finished = false; // the thread is done (Error tells how)
  bool Stopped = false;  // the reader wants no more
  std::exception_ptr Error;
  // Must be joined before the last reference to this struct goes, because destroying a joinable
  // std::thread terminates the program.
  std::thread Thread;
};

TWPDStreamAdapter::TWPDStreamAdapter(Ref<IQivWPDevice> pDevice, const QString& pObjectID, uint64_t pSize)
    : fDevice(std::move(pDevice))
    , fObjectID(pObjectID)
    , fSize(pSize)
{
}

TWPDStreamAdapter::~TWPDStreamAdapter()
{
  Stop();
}

void TWPDStreamAdapter::Start()
{
  auto lTransfer = std::make_shared<TTransfer>();
  const Ref<IQivWPDevice> lDevice = fDevice;
  const QString lObjectID = fObjectID;
  // The thread captures its own references and never the adapter itself, so it touches nothing but
  // the shared state and the device.
  lTransfer->Thread = std::thread([lTransfer, lDevice, lObjectID] {
    TTransfer& lRun = *lTransfer;
    std::exception_ptr lError;
    // A busy answer before the first byte is retried; once bytes were handed on, the
    // transfer cannot be started again without repeating them, so it fails.
    bool lAnyData = false;
    std::exception_ptr lBusy; // the last busy answer
    for (int k = 0;; ++k) {
      try {
        lDevice->ReadObject(lObjectID, [&](const char* pData, qint64 pCount) {
          std::unique_lock lGuard(lRun.Lock);
          // The limit is tested before a chunk is added, so the queue can exceed it by one chunk:
          // with 1048575 bytes buffered, a chunk of 65536 still goes in and makes 1114111.
          lRun.Changed.wait(lGuard, [&] { return lRun.Stopped || lRun.Buffered < cBufferLimit; });
          if (lRun.Stopped)
            return false;
          lAnyData = true;
          // QByteArray copies the bytes, so pData need only stay valid during this call.
          lRun.Chunks.emplace_back(pData, qsizetype(pCount));
          lRun.Buffered += pCount;
          lRun.Changed.notify_all();
          return true;
        });
        break;
      } catch (const std::exception& lCaught) {
        bool lStopped;
        {
          std::lock_guard lGuard(lRun.Lock);
          lStopped = lRun.Stopped;
        }
        // With cRetryCount at 100, k runs from 0 to 101, which is one first call and up to 101
        // retries. The waits between them add up to 50.5 seconds at most.
        if (!IsBusyError(lCaught) || lAnyData || lStopped || k > cRetryCount) {
          lError = std::current_exception();
          break;
        }
        lBusy = std::current_exception();
      } catch (...) {
        lError = std::current_exception();
        break;
      }
      // The device's pace before it is asked again; a reader that stops ends the wait.
      std::unique_lock lGuard(lRun.Lock);
      if (lRun.Changed.wait_for(lGuard, BusyRetryDelay(k), [&] { return lRun.Stopped; })) {
        lError = lBusy;
        break;
      }
    }
    std::lock_guard lGuard(lRun.Lock);
    // Error and Finished are set under one lock, so a reader that sees the end also sees how it
    // came about.
    lRun.Error = lError;
    lRun.Finished = true;
    lRun.Changed.notify_all();
  });
  fTransfer = std::move(lTransfer);
}

void TWPDStreamAdapter::Stop()
{
  if (!fTransfer)
    return;
  {
    std::lock_guard lGuard(fTransfer->Lock);
    // Wakes a sink waiting for room or a pause between retries. A read in progress notices only at
    // its next chunk, so the join below can take that long.
    fTransfer->Stopped = true;
    fTransfer->Changed.notify_all();
  }
  if (fTransfer->Thread.joinable())
    fTransfer->Thread.join();
  fTransfer.reset();
}

qint64 TWPDStreamAdapter::Read(char* pBuffer, qint64 pCount)
{
  if (pCount <= 0)
    return 0;
  if (!fTransfer)
    Start();
  TTransfer& lRun = *fTransfer;
  std::unique_lock lGuard(lRun.Lock);
  // Any buffered data is enough: asked for 10 bytes with 4 in the queue, Read returns 4 and does
  // not wait for the rest.
  lRun.Changed.wait(lGuard, [&] { return !lRun.Chunks.empty() || lRun.Finished; });
  qint64 lDone = 0;
  while (lDone < pCount && !lRun.Chunks.empty()) {
    QByteArray& lChunk = lRun.Chunks.front();
    const qint64 lTake = std::min<qint64>(pCount - lDone, lChunk.size());
    std::memcpy(pBuffer + lDone, lChunk.constData(), size_t(lTake));
    lDone += lTake;
    lRun.Buffered -= lTake;
    if (lTake == lChunk.size())
      lRun.Chunks.pop_front();
    else
      lChunk.remove(0, qsizetype(lTake));
  }
  lRun.Changed.notify_all();
  // Bytes that arrived before a failure are handed out first; the error is raised once nothing is
  // left, and again on every later Read of this transfer.
  if (lDone == 0 && lRun.Error) {
    const std::exception_ptr lError = lRun.Error;
    lGuard.unlock();
    std::rethrow_exception(lError);
  }
  fPosition += lDone;
  return lDone;
}

qint64 TWPDStreamAdapter::Write(const char*, qint64)
{
  throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, fObjectID);
}

void TWPDStreamAdapter::SetSize(qint64)
{
  throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, fObjectID);
}

qint64 TWPDStreamAdapter::Seek(qint64 pOffset, int pOrigin)
{
  qint64 lTarget = pOffset;
  if (pOrigin == 1)
    lTarget = fPosition + pOffset;
  else if (pOrigin == 2)
    lTarget = qint64(fSize) + pOffset;
  if (lTarget < 0)
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_PARAMETER, fObjectID);
  // Dropping the transfer makes the next Read begin at byte 0. For a size of 1000 and a position
  // of 950, offset -100 from the end gives 900: the stream restarts and skips 900 bytes.
  if (lTarget < fPosition) {
    Stop();
    fPosition = 0;
  }
  char lSkip[65536];
  // Read advances fPosition itself. A target past the end stops where the data ends, so the
  // returned position can be smaller than the one asked for.
  while (fPosition < lTarget) {
    const qint64 lRead = Read(lSkip, std::min<qint64>(sizeof lSkip, lTarget - fPosition));
    if (lRead == 0)
      break;
  }
  return fPosition;
}
