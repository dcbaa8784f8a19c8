/*
 * Forwards both switch queries to static functions of TQivCommandLineParser, swapping the argument
 * order; no parser object is made.
 */
#include "core/logging/Qiv.CmdLineSwitches.h"

#include "core/logging/Qiv.CommandLineParser.h"

bool FindCmdLineSwitch(const QStringList& pArguments, const QString& pSwitch)
{
  return TQivCommandLineParser::FindSwitch(pSwitch, pArguments);
}

QString FindValueAfterSwitch(const QStringList& pArguments, const QString& pSwitch)
{
  return TQivCommandLineParser::FindPathAfterSwitch(pSwitch, pArguments);
}
