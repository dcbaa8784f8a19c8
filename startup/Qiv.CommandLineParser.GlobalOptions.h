// Published settings as command-line switches: "-NAME value" (and "/NAME value" when NAME
// is a published setting and nothing exists at the absolute path "/NAME") sets the
// setting NAME of the settings object for this run.
//
// The parser (core/logging) knows nothing of the settings: Install() hands it the bridge
// through its hooks, so that TQivCommandLineParser::TryApplyCommandLineOptionToGlobalOptions
// (also the form that takes an argument's number) reaches the settings and "/NAME" of a
// published setting reads as a switch.
//
// Threads: main thread (start-up and the command-line run).
#pragma once

#include "core/logging/Qiv.CommandLineParser.h"

#include <QString>

class TQivGlobalOptions;

class TCommandLineGlobalOptions
{
public:
  TCommandLineGlobalOptions() = delete;

  // pParam is the argument, pParamValue the one after it (empty when there is none).
  // 0: not applied (no switch, a path, or a failure, which sets the process exit code to 1
  // after the error dialog); 1: applied without a value (a Boolean switched on); 2: applied
  // with pParamValue (the caller skips it). Internal switches ("QIV_" after the indicator)
  // are passed over with 1 or 2. pGlobalOptions nullptr: the program-wide settings; none
  // there gives 0.
  static int TryApplyCommandLineOptionToGlobalOptions(const QString& pParam, const QString& pParamValue,
                                                      TQivGlobalOptions* pGlobalOptions = nullptr);

  // The switches the start-up itself tests for (NOGUI, the front-end switches, INSTALL,
  // ...), names without indicator: no settings.
  static QStringList StartUpSwitches();
  // Offers the bridge every switch argument of pParser that it neither knows nor ignores
  // and that is not named in pHandledElsewhere (names without indicator, ASCII case
  // ignored), with the argument after it, as the start-up does until the command-line run
  // takes the switch loop over. False when a "-NAME" could not be applied (the process
  // exit code is then 1).
  static bool ApplyUnknownSwitches(const TQivCommandLineParser& pParser, const QStringList& pHandledElsewhere,
                                   TQivGlobalOptions* pGlobalOptions = nullptr);

  // Registers every published, writable property of pGlobalOptions with pParser as a
  // low-priority parent switch for tmCreate taking a value, unless a switch of that name
  // is registered already; its command sets the property from the value and raises
  // EUnknownValueException when it cannot.
  static void RegisterGlobalOptionsProperties(TQivGlobalOptions* pGlobalOptions, TQivCommandLineParser& pParser);

  // Whether pName (without indicator) is a published, writable setting of the program-wide
  // settings object.
  static bool IsPublishedSetting(const QString& pName);

  // Connects the parser's hooks to this bridge (start-up, once); Uninstall disconnects
  // them.
  static void Install();
  static void Uninstall();
};
