// The progress dialog of windowed runs: the dialog the progress factory makes
// (CreateProgressControl, core/threading/Qiv.Progress.h) once InstallWindowedUserInterface
// has registered it. A window with a title, two text lines, a footer, a bar and a Cancel
// button, mirrored on the launcher entry (TTaskbarProgress).
//
// TWinProgressDialog may be fed from any thread; its window lives on the main thread. It
// comes up only after Delay ms since the first Show (at once with pdoShowImmediately) and
// not when the work is already more than 80 % done; nested Show/Close pairs are counted.
// Lines 1 and 2 are computed from templates ("%pos%", "%max%", "%unit%") unless
// pdoNoAutomaticTexts is set; the window's content is pushed at most every 200 ms. A modal
// dialog pauses while another modal dialog opens (unless pdoKeepRunningWhileModal) and
// comes back at the same position with the next Show.
#pragma once

#include "core/threading/Qiv.Progress.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>

class QProgressBar;
class QPushButton;
class TWinProgressDialog;

// A modal dialog keeps running while another modal dialog is open (no pause).
inline constexpr TProgressDialogOptions pdoKeepRunningWhileModal = 0x4000;

// A label that shows its text shortened in the middle to its width (paths keep their start
// and their file name). Text answers the whole text.
class TCompactPathLabel : public QLabel
{
public:
  explicit TCompactPathLabel(QWidget* pParent = nullptr);
  void SetFullText(const QString& pText);
  QString FullText() const { return fFullText; }
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  void Compact();
  QString fFullText;
};

// The window: title, line 1, line 2, footer, bar, Cancel. Esc, the close box and Cancel
// all ask for cancellation (CancelRequested, once); the window stays until the operation
// closes it and shows the cancel message meanwhile. Main thread.
class TProgressDialogWindow : public QDialog
{
  Q_OBJECT

public:
  explicit TProgressDialogWindow(QWidget* pParent = nullptr);

  // pMax 0 with pMarquee: a busy bar.
  void SetContent(const QString& pTitle, const QString& pLine1, const QString& pLine2, const QString& pFooter,
                  int pPosition, int pMax, bool pMarquee);
  void SetCancelMessage(const QString& pValue) { fCancelMessage = pValue; }
  QString Line1() const;
  QString Line2() const;
  QString Footer() const;
  bool CancelWasRequested() const { return fCancelRequested; }

  void reject() override;

Q_SIGNALS:
  void CancelRequested();
  // After every SetContent.
  void ContentShown();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void RequestCancel();

  TCompactPathLabel* fLine1;
  TCompactPathLabel* fLine2;
  TCompactPathLabel* fFooter;
  QProgressBar* fBar;
  QPushButton* fCancel;
  QString fCancelMessage;
  bool fCancelRequested = false;
};

// The main-thread side of one TWinProgressDialog: its window and its two timers (the start
// delay and the 200 ms content push). Owned by the dialog, which links and unlinks itself
// (a dialog may die on any thread: the link is read under its lock). Deleted with
// deleteLater after the dialog has gone.
class TProgressDialogDriver : public QObject
{
public:
  TProgressDialogDriver();

  // Runs pCall with the linked dialog on the main thread (directly there, else queued);
  // nothing when the dialog has gone by then.
  void OnMainThread(std::function<void(TWinProgressDialog&)> pCall);
  void Unlink();

  QPointer<TProgressDialogWindow> Window;
  // Children of the driver, so that they move to the main thread with it.
  QTimer* DelayTimer;
  QTimer* ContentTimer;

private:
  friend class TWinProgressDialog;
  void WithDialog(const std::function<void(TWinProgressDialog&)>& pCall);

  // Recursive: a call of the dialog may come back through the driver (a Close from the
  // cancel handler, a display from a timer).
  std::recursive_mutex fLinkLock;
  TWinProgressDialog* fDialog = nullptr;
};

class TWinProgressDialog : public TInterfacedObject,
                           public virtual ICancellationToken,
                           public virtual IStatusProgress,
                           public virtual IProgressDialogTextLines
{
public:
  // pParent owns the window (a widget; else the window active when the dialog comes up owns
  // it; may be nullptr).
  TWinProgressDialog(QObject* pParent, TProgressDialogOptions pFlags = cDefaultProgressDialogOptions,
                     uint32_t pDelay = cProgressDialogStartDelay, const QString& pItemUnit = QString());
  ~TWinProgressDialog() override;

  // IQivProgressControl
  int32_t GetMax() override;
  QString GetCaption() override;
  void SetMax(int32_t pValue) override;
  // Appends " - " and the product name unless the caption holds it.
  void SetCaption(const QString& pValue) override;
  void SetPosition(int32_t pPosition) override;
  void SetMarquee(bool pValue) override;
  bool GetMarquee() override;
  // A step with new lines (empty: computed); the footer is reset unless AutoCalcFooter.
  void StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2) override;
  void Show() override;
  void Close() override;
  void Cancel() override;
  bool IsCancellationRequested() override { return IsCancelled(); }
  // IStatusProgress: the template of line 1; empty answers "Processing %max% %unit%".
  QString GetStatusCaption() override;
  void SetStatusCaption(const QString& pValue) override;
  // IProgressDialogTextLines
  void SetTextLine1(const QString& pValue) override;
  void SetTextLine2(const QString& pValue) override;
  void SetTextFooter(const QString& pValue) override;

  void StepIt() { StepBy(1); }
  void StepBy(int32_t pDelta) { StepIt(pDelta, QString(), QString(), false); }
  void StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2, bool pResetFooter);
  void UpdateTextLines(const QString& pNewTextLine1, const QString& pNewTextLine2, bool pResetFooter);
  bool IsCancelled() const noexcept { return fCancelled.load(std::memory_order_acquire); }
  int32_t Position() const noexcept { return fPosition.load(std::memory_order_acquire); }

  // Empty answers "Items".
  QString ItemUnit();
  void SetItemUnit(const QString& pValue);
  QString CancelMessage();
  void SetCancelMessage(const QString& pValue);
  QString TextLine1();
  QString TextLine2();
  QString TextFooter();
  uint32_t Delay() const noexcept { return fDelay.load(std::memory_order_relaxed); }
  void SetDelay(uint32_t pValue) noexcept { fDelay.store(pValue, std::memory_order_relaxed); }
  bool Modal() const noexcept { return (Flags() & PROGDLG_MODAL) != 0; }
  void SetModal(bool pValue) { SetFlag(PROGDLG_MODAL, pValue); }
  bool AutoCalcFooter() const noexcept { return (Flags() & PROGDLG_AUTOTIME) != 0; }
  void SetAutoCalcFooter(bool pValue) { SetFlag(PROGDLG_AUTOTIME, pValue); }
  // Fired once, on the main thread, when the user cancels.
  void SetOnCancel(std::function<void()> pHandler);

  // The window while it is displayed (main thread), else nullptr.
  TProgressDialogWindow* Window() const;
  // The window has been started and not closed since.
  bool IsDisplayed() const noexcept { return fExecuted.load(std::memory_order_acquire); }

private:
  friend class TProgressDialogDriver;

  TProgressDialogOptions Flags() const noexcept { return fFlags.load(std::memory_order_acquire); }
  void SetFlag(TProgressDialogOptions pFlag, bool pValue);
  void MarkChanged();
  // Fills the empty lines from the templates while the window is displayed.
  void CalcDefaultTextLines(QString& pLine1, QString& pLine2);
  void TryExecute();
  void ExecuteDialog(); // main thread
  void CloseInternal();
  void CloseOnMainThread();   // main thread
  void UpdateDialogContent(); // main thread
  void UserCancelled();       // main thread
  void Pause();               // main thread
  uint64_t Now() const;

  TProgressDialogDriver* fDriver;
  QPointer<QObject> fParent;
  std::atomic<int32_t> fShowCount{0};
  std::atomic<bool> fExecuted{false};
  std::atomic<int32_t> fPosition{0};
  std::atomic<int32_t> fMax{0};
  std::atomic<int32_t> fPausedAtPosition{0};
  std::atomic<TProgressDialogOptions> fFlags;
  std::atomic<uint32_t> fDelay;
  std::atomic<bool> fCancelled{false};
  std::atomic<bool> fCancelNotified{false};
  std::atomic<uint64_t> fStartTickCount{0};
  uint64_t fProcessMessagesTickCount = 0;        // main thread
  std::function<void()> fOriginalModalStartHook; // main thread
  bool fHookInstalled = false;                   // main thread

  mutable std::mutex fMemberLock; // the strings, the content mark and the cancel handler
  QString fCaption;
  QString fLine1;
  QString fLine2;
  QString fFooter = QStringLiteral(" ");
  QString fItemUnit;
  QString fCancelMessage;
  QString fStatusCaption;
  bool fUpdateDialogContent = false;
  std::function<void()> fOnCancel;
};

// The factory's creator of windowed runs (RegisterProgressDialogCreator).
Ref<IQivProgressControl> CreateWinProgressDialog(QObject* pOwner, TProgressDialogOptions pOptions, uint32_t pDelay,
                                                 const QString& pItemUnit);
