#include "core/threading/ThreadPool.h"

#include "core/threading/Qiv.SysUtils.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <mutex>

// ---- CPU usage of the whole system, shared by all worker pools --------------------------

namespace {

// The process-wide CPU sampler.
struct TCpuSampler
{
  std::mutex Lock;
  uint64_t LastSample = 0;
  bool Sampled = false;
  QByteArray PreviousLine;
  int Usage = 0;
};

TCpuSampler& CpuSampler()
{
  static auto* sSampler = new TCpuSampler; // never destroyed: workers may ask at exit
  return *sSampler;
}

QByteArray ReadProcStatCpuLine()
{
  QFile lFile(QStringLiteral("/proc/stat"));
  if (!lFile.open(QIODevice::ReadOnly))
    return {};
  return lFile.readLine().trimmed();
}

// Total and idle (idle + iowait) jiffies of a "cpu" line; false when unreadable.
bool ParseCpuLine(const QByteArray& pLine, uint64_t& pTotal, uint64_t& pIdle)
{
  pTotal = 0;
  pIdle = 0;
  if (pLine.isEmpty())
    return true; // the zero sample before the first one
  const QList<QByteArray> lFields = pLine.simplified().split(' ');
  if (lFields.size() < 5 || !lFields[0].startsWith("cpu"))
    return false;
  // user nice system idle iowait irq softirq steal (guest times are included in user).
  for (qsizetype lIndex = 1; lIndex < lFields.size() && lIndex <= 8; ++lIndex) {
    bool lOk = false;
    const uint64_t lValue = lFields[lIndex].toULongLong(&lOk);
    if (!lOk)
      return false;
    pTotal += lValue;
    if (lIndex == 4 || lIndex == 5)
      pIdle += lValue;
  }
  return true;
}

} // namespace

int TWorkerThreadPool::CpuUsageBetween(const QByteArray& pPreviousLine, const QByteArray& pCurrentLine)
{
  uint64_t lPreviousTotal, lPreviousIdle, lTotal, lIdle;
  if (!ParseCpuLine(pPreviousLine, lPreviousTotal, lPreviousIdle) || pCurrentLine.isEmpty() ||
      !ParseCpuLine(pCurrentLine, lTotal, lIdle))
    return -1;
  if (lTotal <= lPreviousTotal)
    return 100;
  const double lIdleShare =
      static_cast<double>(lIdle - std::min(lIdle, lPreviousIdle)) / static_cast<double>(lTotal - lPreviousTotal);
  return static_cast<int>(std::lround((1.0 - lIdleShare) * 100.0));
}

int TWorkerThreadPool::GetCPUUsage()
{
  TCpuSampler& lSampler = CpuSampler();
  std::lock_guard lGuard(lSampler.Lock);
  if (!lSampler.Sampled || TSystem::IsTimeElapsed(lSampler.LastSample, 201)) {
    const QByteArray lLine = ReadProcStatCpuLine();
    lSampler.Usage = CpuUsageBetween(lSampler.PreviousLine, lLine);
    if (!lLine.isEmpty())
      lSampler.PreviousLine = lLine;
    lSampler.LastSample = TSystem::TickCount();
    lSampler.Sampled = true;
  }
  return std::max(0, lSampler.Usage);
}
