// Progress and cancellation of long operations (exports, imports, file operations, list
// walks, downloads): the progress-control interface, the factory every such operation
// calls, the texts and options of the progress dialog, and the silent control used when
// the program runs without a user interface.
//
// The dialog itself lives in the user interface. Core code never sees it: the user
// interface registers a dialog creator at start-up (RegisterProgressDialogCreator), and
// the settings switch the factory to silent controls when the program runs without a
// user interface (SetProgressNoGui). Until a creator is registered the factory always
// answers silent controls.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"

#include <QString>
#include <atomic>
#include <cstdint>

class QObject;

// A progress display of a long operation. The operation polls IsCancellationRequested
// (pass the control as the operation's ICancellationIndicator); Cancel may come from the
// operation or from whoever holds the control.
class IQivProgressControl : public virtual ICancellationIndicator
{
public:
  virtual int32_t GetMax() = 0;
  virtual QString GetCaption() = 0;
  virtual void SetMax(int32_t pValue) = 0;
  virtual void SetCaption(const QString& pValue) = 0;
  virtual void SetPosition(int32_t pPosition) = 0;
  // Switches the indeterminate (marquee) display.
  virtual void SetMarquee(bool pValue) = 0;
  virtual bool GetMarquee() = 0;
  // Advances the position by pDelta; a control that shows text lines takes the two texts
  // as its new lines.
  virtual void StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2) = 0;
  // Starts a progress run.
  virtual void Show() = 0;
  // Ends the run.
  virtual void Close() = 0;
  // Requests cancellation; afterwards IsCancellationRequested is true.
  virtual void Cancel() = 0;
};

// A progress control with a status caption (the progress dialog's template of its first
// line).
class IStatusProgress : public virtual IQivProgressControl
{
public:
  virtual QString GetStatusCaption() = 0;
  virtual void SetStatusCaption(const QString& pValue) = 0;
};

// The text lines and footer of a progress dialog, which the factory sets when they are
// given. The user interface's dialog implements it; core code has no other use for it.
class IProgressDialogTextLines : public virtual IInterface
{
public:
  virtual void SetTextLine1(const QString& pValue) = 0;
  virtual void SetTextLine2(const QString& pValue) = 0;
  virtual void SetTextFooter(const QString& pValue) = 0;
};

// A 16-bit set of option bits. Bits 0..10 are the Windows progress-dialog flags; bits 11,
// 12 and 13 belong to the program's dialog and are removed before the set reaches the
// dialog's flags (ProgressDialogOptionsToFlags).
using TProgressDialogOptions = uint16_t;

inline constexpr TProgressDialogOptions PROGDLG_MODAL = 0x0001;
inline constexpr TProgressDialogOptions PROGDLG_AUTOTIME = 0x0002;
inline constexpr TProgressDialogOptions PROGDLG_NOTIME = 0x0004;
inline constexpr TProgressDialogOptions PROGDLG_NOMINIMIZE = 0x0008;
inline constexpr TProgressDialogOptions PROGDLG_NOPROGRESSBAR = 0x0010;
inline constexpr TProgressDialogOptions PROGDLG_MARQUEEPROGRESS = 0x0020;
inline constexpr TProgressDialogOptions PROGDLG_NOCANCEL = 0x0040;
// The program's own options: show without the start delay; no automatic text lines; the
// dialog closes when the user cancels, and every Close tries to close it.
inline constexpr TProgressDialogOptions pdoShowImmediately = 0x0800;
inline constexpr TProgressDialogOptions pdoNoAutomaticTexts = 0x1000;
inline constexpr TProgressDialogOptions pdoCloseOnCancel = 0x2000;
// PROGDLG_AUTOTIME and PROGDLG_NOMINIMIZE: what the factory uses without arguments.
inline constexpr TProgressDialogOptions cDefaultProgressDialogOptions = 10;
// How long after Show the factory's dialog waits before its window comes up.
inline constexpr uint32_t cProgressDialogStartDelay = 1000;

// The set without the program's own bits 11, 12 and 13 (mask $C7FF).
constexpr TProgressDialogOptions ProgressDialogOptionsToFlags(TProgressDialogOptions pOptions) noexcept
{
  return static_cast<TProgressDialogOptions>(pOptions & 0xC7FF);
}

// The texts the factory gives a new dialog. An empty string means "not given".
struct TProgressDialogStrings
{
  QString Caption;    // the dialog's title
  QString UnitString; // the name of the counted items ("KB", "Folders")
  QString UpperLine;  // first text line
  QString LowerLine;  // second text line
  QString Footer;

  // Note the order: unit string and footer last.
  static TProgressDialogStrings Create(const QString& pCaption, const QString& pUpperLine, const QString& pLowerLine,
                                       const QString& pUnitString, const QString& pFooter)
  {
    return TProgressDialogStrings{pCaption, pUnitString, pUpperLine, pLowerLine, pFooter};
  }
};

// The silent control: remembers position, maximum and caption, shows nothing. Its plain
// fields belong to the thread that runs the operation; the cancel flag may be set and
// read from any thread.
class TDummyProgressControl : public TInterfacedObject,
                              public virtual ICancellationToken,
                              public virtual IQivProgressControl
{
public:
  // The low 32 bits of the maximum.
  int32_t GetMax() override { return static_cast<int32_t>(fMax); }
  void SetMax(int32_t pValue) override { fMax = pValue; }
  QString GetCaption() override { return fCaption; }
  void SetCaption(const QString& pValue) override { fCaption = pValue; }
  void SetPosition(int32_t pPosition) override { fPosition = pPosition; }
  // The silent control has no marquee: setting does nothing, the answer is false.
  void SetMarquee(bool) override {}
  bool GetMarquee() override { return false; }
  // Moves by pDelta; the texts are dropped.
  void StepIt(int32_t pDelta, const QString&, const QString&) override { StepBy(pDelta); }
  void StepIt() { StepBy(1); }
  void StepBy(int64_t pDelta) { fPosition += pDelta; }
  // A new run: position 0, an earlier cancellation forgotten.
  void Show() override;
  void Close() override {}
  void Cancel() override { fCancelled.store(true, std::memory_order_release); }
  bool IsCancelled() const noexcept { return fCancelled.load(std::memory_order_acquire); }
  bool IsCancellationRequested() override { return IsCancelled(); }

  int64_t Position() const noexcept { return fPosition; }

private:
  int64_t fPosition = 0;
  int64_t fMax = 0;
  std::atomic<bool> fCancelled{false};
  QString fCaption;
};

// What the user interface registers to make progress dialogs.
// - Creates a dialog for the owner (a window, may be nullptr), the options, the start
//   delay in milliseconds and the name of the counted items. The dialog must not show
//   anything before its Show and the delay. It answers IProgressDialogTextLines when
//   it shows text lines.
// - MainForm answers the application's main window, or nullptr; it is the owner when the
//   caller gives none. May be nullptr itself.
// Both are called on the thread that calls the factory.
using TProgressDialogCreator = Ref<IQivProgressControl> (*)(QObject* pOwner, TProgressDialogOptions pOptions,
                                                            uint32_t pDelay, const QString& pItemUnit);
using TProgressDialogMainForm = QObject* (*)();

// Installs the dialog creator for the whole process (nullptr removes it). Done once by the
// user interface at start-up; safe from any thread.
void RegisterProgressDialogCreator(TProgressDialogCreator pCreator,
                                   TProgressDialogMainForm pMainForm = nullptr) noexcept;
// The program runs without a user interface (the NOGUI setting): every factory call
// answers a silent control. Set by the settings; false until then. Any thread.
void SetProgressNoGui(bool pNoGui) noexcept;
bool IsProgressNoGui() noexcept;

// The progress control of a long operation, owned by the caller through its reference.
// A silent control without a user interface (or while no dialog creator is registered),
// else a dialog that comes up only after Show and cProgressDialogStartDelay ms.
// - No arguments: options 10, no texts, no owner.
// - pUnitString: only the name of the counted items is given.
// - pStrings: the caption, lines and footer are set when not empty.
// pOwner is the owner window (may be nullptr: then the main window). Raises nothing of
// its own; keeps no state.
Ref<IQivProgressControl> CreateProgressControl();
Ref<IQivProgressControl> CreateProgressControl(TProgressDialogOptions pOptions, const QString& pUnitString,
                                               QObject* pOwner);
Ref<IQivProgressControl> CreateProgressControl(TProgressDialogOptions pOptions, const TProgressDialogStrings& pStrings,
                                               QObject* pOwner);
