// The link that keeps the shell controls of a window in step (folder tree, file list, address
// bar, path label, preview, details pane): every control registers with the link; when one
// navigates, selects a file, filters, asks for a refresh or goes up, it tells the link, and
// the link tells every other registered control, never the sender. The link also keeps the
// back/forward history of the visited folders, the check-mark selection the controls share
// and an optional veto on navigation.
//
// Ownership: the link holds counted references to its controls (widgets answer them without
// counting) and they hold an uncounted pointer back, which the link clears when it goes. The
// history is handed in by the creator and held counted; the selection list is owned.
// Threads: the link and its controls live on the main thread; there are no locks.
#pragma once

#include "core/persistence/Qiv.Classes.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/shell/Qiv.Shell.Types.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TQivSelectionList;
class TQivShellLink;

// What a refresh covers; the controls decide what each level refreshes.
enum TRefreshLevel : std::uint8_t { rfFull, rfSmart, rfCheckboxes };

using TItemIdListEvent = std::function<void(QObject* Sender, const Ref<IItemIdList>& pItemIdList)>;
using TNavigationPendingEvent = std::function<void(IInterface* Sender, const Ref<IItemIdList>& pFolder, bool& pCancel)>;

// What a hook is told before a shell command runs: the command, the items it runs on
// (absolute items), where it came from; a hook sets fCancel to stop it.
struct TBeforeCommandEventArgs
{
  TShellCommand fCommand;
  Ref<IItemIdListCollection> fItems;
  TCommandSource fCommandSource = TCommandSource::Call;
  bool fCancel = false;
};

// Answers whether the command may run.
using TBeforeCommandFunc = std::function<bool(TBeforeCommandEventArgs& pEventArgs)>;
// The two hooks of the shell browser object and the views: the verb alone, or the whole
// arguments.
using TOnBeforeShellCommand = std::function<void(QObject* Sender, const QString& Command,
                                                 const Ref<IItemIdListCollection>& Items, bool& AllowExecute)>;
using TOnBeforeCommand = std::function<void(QObject* Sender, TBeforeCommandEventArgs& pCommandArgs)>;

// Implemented by every control that takes part.
class IQivShellControl : public virtual IInterface
{
public:
  // The link sets nullptr when it is destroyed.
  virtual void SetShellLink(TQivShellLink* pShellLink) = 0;
  virtual TQivShellLink* GetShellLink() const = 0;
  // Another control or the history moved to a folder.
  virtual void ChangePath(const Ref<IItemIdList>& pItemIdList) = 0;
  // Another control selected a file.
  virtual void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) = 0;
  virtual void SelectAll() = 0;
  virtual void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) = 0;
  // True when the control went up a level.
  virtual bool GoUp() = 0;
};

// A control that can filter its items by a text.
class IQivSupportsFilter : public virtual IInterface
{
public:
  virtual void SetFilter(const QString& Filter) = 0;
};

// A control that allows several selected items (the link itself does not ask it).
class IQivMultiSelectShellControl : public virtual IQivShellControl
{
public:
  virtual Ref<IItemIdListCollection> GetSelectedElements() = 0;
};

// The back/forward history of visited folders.
class IQivShellHistory : public virtual IInterface
{
public:
  // nullptr when the history is empty.
  virtual Ref<IItemIdList> CurrentFolderItemIdList() const = 0;
  virtual int Count() const = 0;
  // -1 when the history is empty.
  virtual int Position() const = 0;
  virtual void SetPosition(int pPosition) = 0;
  virtual void Add(const Ref<IItemIdList>& pItemIdList) = 0;
  virtual void Clear() = 0;
  virtual bool IsMovePossible(int pDelta) const = 0;
  virtual void MoveBack(std::uint8_t pSteps) = 0;
  virtual void MoveForward(std::uint8_t pSteps) = 0;
};

// A new, empty back/forward history (TPidlHistory of Qiv.Shell.ControlHelper), for a
// control that keeps one of its own while it has no link.
Ref<IQivShellHistory> CreateShellHistory();

// What a control's ShellLink setter does: unregisters pControl from the link in pLink,
// keeps pNewLink there and registers pControl with it (either may be nil). False when
// pNewLink is the link already.
bool SwitchShellLink(IQivShellControl* pControl, TQivShellLink*& pLink, TQivShellLink* pNewLink);

// The base of the link and of other non-visual shell components.
class TQivBaseComponent : public TComponent
{
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
  Q_PROPERTY(QString Version READ Version STORED false)

public:
  TQivBaseComponent() = default;

  virtual bool GetEnabled() const { return fEnabled; }
  virtual void SetEnabled(bool pValue) { fEnabled = pValue; }
  // The class name followed by " V12.3.0.931".
  QString Version() const;

private:
  bool fEnabled = true;
};

class TQivShellLink : public TQivBaseComponent, public virtual IQivShellHistory
{
  Q_OBJECT

public:
  // pHistory: the back/forward history the link forwards to (required). pSelectionList: the
  // shared check-mark selection, which the link keeps from here on (may be empty; callers
  // hand it over and keep no copy, so the link frees it). Its changes refresh the check
  // boxes of every control (Refresh with rfCheckboxes and no sender).
  explicit TQivShellLink(Ref<IQivShellHistory> pHistory, std::shared_ptr<TQivSelectionList> pSelectionList = {});
  ~TQivShellLink() override;

  void RegisterShellControl(const Ref<IQivShellControl>& ShellControl);
  void UnregisterShellControl(const Ref<IQivShellControl>& ShellControl);
  bool IsRegistered(const IQivShellControl* ShellControl) const;

  // The navigation veto; true without an OnNavigating handler.
  bool CanNavigate(IInterface* Sender, const Ref<IItemIdList>& pItemIdList);
  void PathChanged(IQivShellControl* Sender, const Ref<IItemIdList>& PIDL);
  void FileChanged(IQivShellControl* Sender, const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL);
  void FilterChanged(IQivShellControl* Sender, const QString& Filter);
  void SelectAll(IQivShellControl* Sender = nullptr);
  void Refresh(IQivShellControl* Sender, TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList);
  void Refresh(TRefreshLevel pRefreshLevel);
  void GoUp(IQivShellControl* Sender = nullptr);

  // IQivShellHistory, forwarded to the history.
  Ref<IItemIdList> CurrentFolderItemIdList() const override;
  int Count() const override;
  int Position() const override;
  // Only values of 0 or more are passed on.
  void SetPosition(int pPosition) override;
  // Ignored while a back or forward move is in progress.
  void Add(const Ref<IItemIdList>& pItemIdList) override;
  // Leaves the current folder as the only entry.
  void Clear() override;
  bool IsMovePossible(int pDelta) const override;
  void MoveBack(std::uint8_t pSteps) override;
  void MoveForward(std::uint8_t pSteps) override;

  TQivSelectionList* SelectionList() const { return fSelectionList.get(); }
  // Frees the previous selection list and keeps the new one (whose changes it forwards).
  void SetSelectionList(std::shared_ptr<TQivSelectionList> pSelectionList);
  bool ShowParentFolderItem() const { return fShowParentFolderItem; }
  void SetShowParentFolderItem(bool pValue) { fShowParentFolderItem = pValue; }
  Ref<IItemIdList> CurrentFileItemIdList() const { return fCurrentFileItemIdList; }

  TItemIdListEvent OnChange;
  TItemIdListEvent OnSelectionChanged;
  TNavigationPendingEvent OnNavigating;

private:
  // Calls pCall for every registered control except pSender, in registration order, over a
  // copy of the list; a control unregistered by an earlier call is skipped.
  void Broadcast(const IQivShellControl* pSender, const std::function<void(IQivShellControl*)>& pCall);
  void MoveBy(int pDelta, std::uint8_t pSteps);
  // The selection list's changes go to the controls as check-box refreshes.
  void ForwardSelectionChanges();

  QList<Ref<IQivShellControl>> fQivShellControlList;
  // Kept by the link alone; a shared_ptr because the type is only declared here (the deleter
  // comes from the creator, who has the whole type).
  std::shared_ptr<TQivSelectionList> fSelectionList;
  bool fShowParentFolderItem = true;
  Ref<IItemIdList> fCurrentFileItemIdList;
  Ref<IItemIdList> fCurrentFolderItemIdList;
  Ref<IItemIdList> fLastCheckedFolder;
  bool fLastAccessCheckResult = false;
  Ref<IQivShellHistory> fHistory;
  bool fIsMoving = false;
};
