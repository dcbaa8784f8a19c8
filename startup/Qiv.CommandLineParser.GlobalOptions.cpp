#include "startup/Qiv.CommandLineParser.GlobalOptions.h"

#include "settings/Qiv.GlobalOptions.h"

int TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(const QString&, const QString&,
                                                                        TQivGlobalOptions*)
{
  return 0;
}

int TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(int)
{
  return 0;
}

void TCommandLineGlobalOptions::RegisterGlobalOptionsProperties(TQivGlobalOptions*, TQivCommandLineParser&) {}

bool TCommandLineGlobalOptions::IsPublishedSetting(const QString&)
{
  return false;
}

void TCommandLineGlobalOptions::Install() {}
