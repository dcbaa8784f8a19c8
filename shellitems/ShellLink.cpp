/*
 * Passes what one shell control reports on to the other registered controls and keeps the current
 * folder, the current file and the history in step with it. A folder change goes through the
 * navigation veto, then the history, then the broadcast, and ends in OnChange. The Enabled flag
 * doubles as a re-entrancy lock: it is off while folder, file and filter changes are broadcast, so
 * a control that reports its own reaction starts no second round. Back and forward moves shift the
 * history first and then take the same folder path with no sender.
 */
#include "shellitems/ShellLink.h"

#include "core/base/Qiv.Exceptions.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"

QString TQivBaseComponent::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + QStringLiteral(" V12.3.0.931");
}

TQivShellLink::TQivShellLink(Ref<IQivShellHistory> pHistory, std::shared_ptr<TQivSelectionList> pSelectionList)
    : fSelectionList(std::move(pSelectionList))
    , fHistory(std::move(pHistory))
{
  // The history methods use fHistory without a check and rely on this one.
  if (!fHistory)
    throw EArgumentNilException(QStringLiteral("pHistory"));
  SetEnabled(true);
  ForwardSelectionChanges();
}

bool SwitchShellLink(IQivShellControl* pControl, TQivShellLink*& pLink, TQivShellLink* pNewLink)
{
  if (pLink == pNewLink)
    return false;
  if (pLink)
    pLink->UnregisterShellControl(Ref<IQivShellControl>(pControl));
  // The new link is stored before the control registers with it; a null link on either side just
  // skips its half of the switch.
  pLink = pNewLink;
  if (pLink)
    pLink->RegisterShellControl(Ref<IQivShellControl>(pControl));
  return true;
}

TQivShellLink::~TQivShellLink()
{
  if (fSelectionList)
    fSelectionList->OnRefreshCheckBoxes = nullptr;
  // Walked from the end because a control may unregister itself inside SetShellLink, which
  // shortens the list; the lower indexes stay valid.
  for (qsizetype i = fQivShellControlList.size() - 1; i >= 0; --i)
    fQivShellControlList[i]->SetShellLink(nullptr);
  fQivShellControlList.clear();
}

void TQivShellLink::RegisterShellControl(const Ref<IQivShellControl>& ShellControl)
{
  // A control listed twice would get each broadcast twice. With null kept out as well, a null
  // sender matches no entry and so excludes nobody.
  if (ShellControl && !IsRegistered(ShellControl.get()))
    fQivShellControlList.append(ShellControl);
}

void TQivShellLink::UnregisterShellControl(const Ref<IQivShellControl>& ShellControl)
{
  fQivShellControlList.removeIf([&](const Ref<IQivShellControl>& pItem) { return pItem == ShellControl; });
}

bool TQivShellLink::IsRegistered(const IQivShellControl* ShellControl) const
{
  for (const Ref<IQivShellControl>& lControl : fQivShellControlList)
    if (lControl.get() == ShellControl)
      return true;
  return false;
}

void TQivShellLink::Broadcast(const IQivShellControl* pSender, const std::function<void(IQivShellControl*)>& pCall)
{
  // A control may unregister itself or another one while it reacts; the copy keeps the walk
  // valid, the check skips whoever has left.
  const QList<Ref<IQivShellControl>> lControls = fQivShellControlList;
  for (const Ref<IQivShellControl>& lControl : lControls)
    if (lControl.get() != pSender && IsRegistered(lControl.get()))
      pCall(lControl.get());
}

bool TQivShellLink::CanNavigate(IInterface* Sender, const Ref<IItemIdList>& pItemIdList)
{
  if (!OnNavigating)
    return true;
  // The handler's last answer is reused while the same folder is asked for again, so several
  // reports of one folder raise one question. A null folder is put to the handler each time.
  if (fLastCheckedFolder && pItemIdList && fLastCheckedFolder->Equals(pItemIdList, ilcDisplay))
    return fLastAccessCheckResult;
  bool lCancel = false;
  OnNavigating(Sender, pItemIdList, lCancel);
  fLastCheckedFolder = pItemIdList;
  fLastAccessCheckResult = !lCancel;
  return fLastAccessCheckResult;
}

void TQivShellLink::PathChanged(IQivShellControl* Sender, const Ref<IItemIdList>& PIDL)
{
  if (!GetEnabled())
    return;
  if (!CanNavigate(Sender, PIDL))
    return;
  const bool lWasEnabled = GetEnabled();
  // Controls that answer ChangePath by calling PathChanged return at the Enabled check above.
  SetEnabled(false);
  const bool lIsNew =
      fCurrentFolderItemIdList ? !PIDL || !fCurrentFolderItemIdList->Equals(PIDL, ilcExact) : static_cast<bool>(PIDL);
  if (lIsNew) {
    fCurrentFolderItemIdList = PIDL;
    // The file belonged to the folder just left; with it cleared, the next file reported counts as
    // new.
    fCurrentFileItemIdList = nullptr;
    Add(PIDL);
    Broadcast(Sender, [&](IQivShellControl* pControl) { pControl->ChangePath(PIDL); });
  }
  // Restored before OnChange, so the handler can navigate through the link. OnChange also fires
  // when the folder was the current one already.
  SetEnabled(lWasEnabled);
  if (OnChange)
    OnChange(this, fCurrentFolderItemIdList);
}

void TQivShellLink::FileChanged(IQivShellControl* Sender, const Ref<IItemIdList>& FolderPIDL,
                                const Ref<IItemIdList>& FilePIDL)
{
  if (!GetEnabled())
    return;
  // Without both parts there is no file: a null FilePIDL after a selected file counts as a change
  // and clears it, while a second one in a row is not broadcast.
  const Ref<IItemIdList> lFile = FolderPIDL && FilePIDL ? FolderPIDL->Concat(FilePIDL) : nullptr;
  const bool lWasEnabled = GetEnabled();
  SetEnabled(false);
  const bool lIsNew = (!fCurrentFileItemIdList && lFile) ||
                      (fCurrentFileItemIdList && !(lFile && fCurrentFileItemIdList->Equals(lFile, ilcDisplay)));
  if (lIsNew) {
    fCurrentFileItemIdList = lFile;
    Broadcast(Sender, [&](IQivShellControl* pControl) { pControl->ChangeFile(FolderPIDL, FilePIDL); });
    if (OnSelectionChanged)
      OnSelectionChanged(this, fCurrentFileItemIdList);
  }
  SetEnabled(lWasEnabled);
}

void TQivShellLink::FilterChanged(IQivShellControl* Sender, const QString& Filter)
{
  const bool lWasEnabled = GetEnabled();
  SetEnabled(false);
  Broadcast(Sender, [&](IQivShellControl* pControl) {
    if (const Ref<IQivSupportsFilter> lFilter = Supports<IQivSupportsFilter>(pControl))
      lFilter->SetFilter(Filter);
  });
  SetEnabled(lWasEnabled);
}

void TQivShellLink::SelectAll(IQivShellControl* Sender)
{
  if (GetEnabled())
    Broadcast(Sender, [](IQivShellControl* pControl) { pControl->SelectAll(); });
}

void TQivShellLink::Refresh(IQivShellControl* Sender, TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList)
{
  if (GetEnabled())
    Broadcast(Sender, [&](IQivShellControl* pControl) { pControl->Refresh(pRefreshLevel, pItemIdList); });
}

void TQivShellLink::Refresh(TRefreshLevel pRefreshLevel)
{
  Refresh(nullptr, pRefreshLevel, nullptr);
}

void TQivShellLink::GoUp(IQivShellControl* Sender)
{
  if (!GetEnabled())
    return;
  bool lDone = false;
  // The link stays enabled here, so the control that goes up can report its new folder through
  // PathChanged. The first control to return true ends the search; the sender goes up itself only
  // when no other did.
  Broadcast(Sender, [&](IQivShellControl* pControl) {
    if (!lDone)
      lDone = pControl->GoUp();
  });
  if (!lDone && Sender)
    Sender->GoUp();
}

Ref<IItemIdList> TQivShellLink::CurrentFolderItemIdList() const
{
  return fHistory->CurrentFolderItemIdList();
}

int TQivShellLink::Count() const
{
  return fHistory->Count();
}

int TQivShellLink::Position() const
{
  return fHistory->Position();
}

void TQivShellLink::SetPosition(int pPosition)
{
  if (pPosition >= 0)
    fHistory->SetPosition(pPosition);
}

void TQivShellLink::Add(const Ref<IItemIdList>& pItemIdList)
{
  if (!fIsMoving)
    fHistory->Add(pItemIdList);
}

void TQivShellLink::Clear()
{
  // Read before Clear, which empties the history. The entry is put back through fHistory directly,
  // so a move in progress does not block it.
  const Ref<IItemIdList> lCurrent = fHistory->CurrentFolderItemIdList();
  fHistory->Clear();
  fHistory->Add(lCurrent);
}

bool TQivShellLink::IsMovePossible(int pDelta) const
{
  // Position 0 is the oldest entry and -1 means empty, so neither has anything behind it.
  if (pDelta < 0 && fHistory->Position() < 1)
    return false;
  return fHistory->IsMovePossible(pDelta);
}

void TQivShellLink::MoveBy(int pDelta, std::uint8_t pSteps)
{
  if (!IsMovePossible(pDelta))
    return;
  struct TMoving
  {
    bool& fFlag;
    explicit TMoving(bool& pFlag)
        : fFlag(pFlag)
    {
      fFlag = true;
    }
    ~TMoving() { fFlag = false; }
  } lMoving(fIsMoving);
  // pDelta gives only the direction, pSteps the distance: MoveBack(3) arrives as -1 and 3.
  if (pDelta < 0)
    fHistory->MoveBack(pSteps);
  else
    fHistory->MoveForward(pSteps);
  // PathChanged calls Add, which fIsMoving turns away here; otherwise the revisited folder would
  // be recorded as a new visit. The null sender lets all registered controls follow.
  PathChanged(nullptr, fHistory->CurrentFolderItemIdList());
}

void TQivShellLink::MoveBack(std::uint8_t pSteps)
{
  MoveBy(-1, pSteps);
}

void TQivShellLink::MoveForward(std::uint8_t pSteps)
{
  MoveBy(1, pSteps);
}

void TQivShellLink::SetSelectionList(std::shared_ptr<TQivSelectionList> pSelectionList)
{
  // The callback captures this link, so it is taken off the old list before that list is let go.
  if (fSelectionList)
    fSelectionList->OnRefreshCheckBoxes = nullptr;
  fSelectionList = std::move(pSelectionList);
  ForwardSelectionChanges();
}

void TQivShellLink::ForwardSelectionChanges()
{
  if (!fSelectionList)
    return;
  // The list lives no longer than the link (it owns it), so the raw this cannot dangle.
  fSelectionList->OnRefreshCheckBoxes = [this](const QString& pPath) {
    Refresh(nullptr, rfCheckboxes,
            pPath.isEmpty() ? Ref<IItemIdList>() : Ref<IItemIdList>(Make<TQivItemIdList>(pPath)));
  };
}
