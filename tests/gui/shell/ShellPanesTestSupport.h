// Shared support of the shell pane tests: a control of the group that records what the
// shell link tells it and navigates as a folder view would.
#pragma once

#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/QivItemIdList.h"
#include "shellitems/ShellLink.h"

#include <QList>
#include <QStringList>

// A control of the group that records the folders it is told and goes up when asked.
class TNavigatingControl : public TInterfacedObject, public virtual IQivShellControl
{
public:
  void SetShellLink(TQivShellLink* pShellLink) override { fLink = pShellLink; }
  TQivShellLink* GetShellLink() const override { return fLink; }
  void ChangePath(const Ref<IItemIdList>& pItem) override
  {
    fCurrent = pItem;
    Items.append(pItem);
    Paths.append(pItem ? pItem->Path() : QString());
  }
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel pLevel, const Ref<IItemIdList>&) override { Refreshes.append(pLevel); }
  bool GoUp() override
  {
    if (!fCurrent || !fLink)
      return false;
    fCurrent = fCurrent->GetParent();
    fLink->PathChanged(this, fCurrent);
    return true;
  }
  void NavigateTo(const QString& pPath)
  {
    fCurrent = TQivItemIdList::Parse(pPath);
    fLink->PathChanged(this, fCurrent);
  }

  QStringList Paths;
  // The items told, as they came (search folders among them).
  QList<Ref<IItemIdList>> Items;
  QList<TRefreshLevel> Refreshes;

private:
  TQivShellLink* fLink = nullptr;
  Ref<IItemIdList> fCurrent;
};
