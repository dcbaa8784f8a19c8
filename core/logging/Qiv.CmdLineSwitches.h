// The switch test of the command line for code that runs before the command-line parser
// is wired up (the debug log, the exception log). It follows the parser's rules exactly
// (see core/logging/Qiv.CommandLineParser.h): a switch is "-NAME" or "/NAME", the name
// compared without regard to case; "/NAME" counts only when nothing exists at that
// absolute path. Argument lists are given as ProgramArguments() gives them: the
// program itself at index 0, never a switch. Any thread.
#pragma once

#include <QString>
#include <QStringList>

// True when one argument is exactly the switch pSwitch ("-NAME" or "/NAME", any case);
// an argument with further characters after the name does not count.
bool FindCmdLineSwitch(const QStringList& pArguments, const QString& pSwitch);

// The argument that follows the first occurrence of the switch (a path or a value, with
// surrounding double quotes removed), or empty when the switch is absent, nothing follows
// it, or another switch follows it. What follows counts as a switch when it begins with
// "-" (unless it reads as a number), or when it is "/NAME" with NAME a registered or
// ignored switch and nothing at that path; so "/tmp" or "/srv/logs" is a value.
QString FindValueAfterSwitch(const QStringList& pArguments, const QString& pSwitch);
