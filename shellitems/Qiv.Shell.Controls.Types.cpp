#include "shellitems/Qiv.Shell.Controls.Types.h"

namespace {

TCustomizeIconEvent& Handler()
{
  static TCustomizeIconEvent sHandler;
  return sHandler;
}

TCustomizeIconEventArgs& LastArguments()
{
  static TCustomizeIconEventArgs sArguments;
  return sArguments;
}

} // namespace

void TGlobalCustomIconHandler::SetOnGetCustomIconForPath(const TCustomizeIconEvent& pEventHandler)
{
  Handler() = pEventHandler;
}

bool TGlobalCustomIconHandler::HasCustomization(QObject* Sender, const QString& pPath)
{
  LastArguments() = TCustomizeIconEventArgs();
  if (!Handler())
    return false;
  Handler()(Sender, pPath, LastArguments());
  return LastArguments().fCustomized;
}

TCustomizeIconEventArgs TGlobalCustomIconHandler::GetCustomization()
{
  return LastArguments();
}
