// The switch test of the command line, until the program's command-line parser takes it
// over: a switch is an argument that begins with "-" or "/" followed by its name, the name
// compared without regard to case ("/debuglog", "-DebugLog"). Argument lists are given as
// QCoreApplication::arguments() gives them: the program itself at index 0, never a switch.
// Pure functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

// True when one argument is exactly the switch pSwitch ("-NAME" or "/NAME", any case);
// an argument with further characters after the name does not count.
bool FindCmdLineSwitch(const QStringList& pArguments, const QString& pSwitch);

// The argument that follows the first occurrence of the switch (a path or a value), or
// empty when the switch is absent, nothing follows it, or another switch follows it. What
// follows counts as a switch when it begins with "-", or with "/" and holds no further
// "/" (so an absolute path needs at least two segments: "/tmp/logs", "/tmp/").
QString FindValueAfterSwitch(const QStringList& pArguments, const QString& pSwitch);
