#include "gui/foundation/Qiv.UI.BulkRenamer.h"

namespace {

TBulkRenamer& CurrentBulkRenamer()
{
  static TBulkRenamer sRenamer;
  return sRenamer;
}

} // namespace

void SetBulkRenamer(TBulkRenamer pRenamer)
{
  CurrentBulkRenamer() = std::move(pRenamer);
}

bool HasBulkRenamer()
{
  return static_cast<bool>(CurrentBulkRenamer());
}

bool ShowBulkRenamer(const THierarchicalObjects& pObjects)
{
  // A copy: the renamer may replace itself while it runs.
  const TBulkRenamer lRenamer = CurrentBulkRenamer();
  if (!lRenamer || pObjects.isEmpty())
    return false;
  lRenamer(pObjects);
  return true;
}
