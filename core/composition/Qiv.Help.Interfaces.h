// The program's help: the windows register the one that shows it (the compiled help,
// the local HTML help or the online manual). A run without a window has none; it says
// where the help is instead.
#pragma once

#include "core/base/Qiv.Core.h"

// Main thread.
class IQivHelp : public virtual IInterface
{
public:
  // Shows the topic of a help context; false when it could not be shown.
  virtual bool ShowHelpContext(int pHelpContext) = 0;
  // Shows the help's contents; false when it could not be shown.
  virtual bool ShowHelpContents() = 0;
};
