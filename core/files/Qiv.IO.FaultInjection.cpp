#include "core/files/Qiv.IO.FaultInjection.h"

#include <QList>

namespace {

struct TArmedFault
{
  TFaultPoint Point;
  QString Path;
  uint32_t Code;
  int Count;
  int Skip;
};

thread_local QList<TArmedFault> tArmed;

} // namespace

void TFaultInjection::Arm(TFaultPoint pPoint, const QString& pPath, uint32_t pCode, int pCount, int pSkip)
{
  if (pCount > 0)
    tArmed.append(TArmedFault{pPoint, pPath, pCode, pCount, pSkip});
}

uint32_t TFaultInjection::Take(TFaultPoint pPoint, const QString& pPath)
{
  if (tArmed.isEmpty())
    return 0;
  for (qsizetype i = 0; i < tArmed.size(); ++i) {
    TArmedFault& lFault = tArmed[i];
    if (lFault.Point != pPoint || (!lFault.Path.isEmpty() && lFault.Path != pPath))
      continue;
    if (lFault.Skip > 0) {
      --lFault.Skip;
      return 0;
    }
    const uint32_t lCode = lFault.Code;
    if (--lFault.Count == 0)
      tArmed.removeAt(i);
    return lCode;
  }
  return 0;
}

int TFaultInjection::Pending()
{
  int lPending = 0;
  for (const TArmedFault& lFault : tArmed)
    lPending += lFault.Count;
  return lPending;
}

void TFaultInjection::Clear()
{
  tArmed.clear();
}
