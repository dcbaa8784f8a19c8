#include "core/diagnostics/Qiv.CmdLineSwitches.h"

namespace {

bool BeginsWithSwitchChar(const QString& pArgument)
{
  return pArgument.startsWith(QLatin1Char('-')) || pArgument.startsWith(QLatin1Char('/'));
}

bool IsSwitch(const QString& pArgument, const QString& pSwitch)
{
  return BeginsWithSwitchChar(pArgument) && pArgument.size() == pSwitch.size() + 1 &&
         QStringView(pArgument).mid(1).compare(pSwitch, Qt::CaseInsensitive) == 0;
}

bool LooksLikeSwitch(const QString& pArgument)
{
  if (pArgument.startsWith(QLatin1Char('-')))
    return true;
  return pArgument.startsWith(QLatin1Char('/')) && pArgument.indexOf(QLatin1Char('/'), 1) < 0;
}

qsizetype IndexOfSwitch(const QStringList& pArguments, const QString& pSwitch)
{
  for (qsizetype i = 1; i < pArguments.size(); ++i) {
    if (IsSwitch(pArguments.at(i), pSwitch))
      return i;
  }
  return -1;
}

} // namespace

bool FindCmdLineSwitch(const QStringList& pArguments, const QString& pSwitch)
{
  return IndexOfSwitch(pArguments, pSwitch) >= 0;
}

QString FindValueAfterSwitch(const QStringList& pArguments, const QString& pSwitch)
{
  const qsizetype lIndex = IndexOfSwitch(pArguments, pSwitch);
  if (lIndex < 0 || lIndex + 1 >= pArguments.size())
    return {};
  const QString& lValue = pArguments.at(lIndex + 1);
  return LooksLikeSwitch(lValue) ? QString() : lValue;
}
