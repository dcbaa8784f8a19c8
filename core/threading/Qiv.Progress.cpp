/*
 * Decides for each factory call between a real progress dialog and a silent control. The
 * registration functions store the creator, the main window function and the no-GUI switch in
 * process-wide atomics. The shorter CreateProgressControl forms fill in defaults and end in the
 * one that takes TProgressDialogStrings, which reads those atomics, calls the creator and has
 * SetTexts fill the new dialog.
 */
#include "core/threading/Qiv.Progress.h"

namespace {

// Process-wide wiring, set at start-up and read by every factory call.
std::atomic<TProgressDialogCreator> gDialogCreator{nullptr};
std::atomic<TProgressDialogMainForm> gMainForm{nullptr};
std::atomic<bool> gNoGui{false};

// The unit string is left out because the creator has already received it. A dialog without
// IProgressDialogTextLines still gets its caption; the other texts are then dropped.
void SetTexts(const Ref<IQivProgressControl>& pDialog, const TProgressDialogStrings& pStrings)
{
  if (!pStrings.Caption.isEmpty())
    pDialog->SetCaption(pStrings.Caption);
  Ref<IProgressDialogTextLines> lLines = Supports<IProgressDialogTextLines>(pDialog);
  if (!lLines)
    return;
  if (!pStrings.UpperLine.isEmpty())
    lLines->SetTextLine1(pStrings.UpperLine);
  if (!pStrings.LowerLine.isEmpty())
    lLines->SetTextLine2(pStrings.LowerLine);
  if (!pStrings.Footer.isEmpty())
    lLines->SetTextFooter(pStrings.Footer);
}

} // namespace

void TDummyProgressControl::Show()
{
  // Maximum and caption are kept, so a second run on the same control starts with those of the
  // first.
  fPosition = 0;
  fCancelled.store(false, std::memory_order_release);
}

void RegisterProgressDialogCreator(TProgressDialogCreator pCreator, TProgressDialogMainForm pMainForm) noexcept
{
  // Stored before the creator: a factory call that sees the new creator then also sees its main
  // window function.
  gMainForm.store(pMainForm, std::memory_order_release);
  gDialogCreator.store(pCreator, std::memory_order_release);
}

void SetProgressNoGui(bool pNoGui) noexcept
{
  gNoGui.store(pNoGui, std::memory_order_release);
}

bool IsProgressNoGui() noexcept
{
  return gNoGui.load(std::memory_order_acquire);
}

Ref<IQivProgressControl> CreateProgressControl()
{
  return CreateProgressControl(cDefaultProgressDialogOptions, QString(), nullptr);
}

Ref<IQivProgressControl> CreateProgressControl(TProgressDialogOptions pOptions, const QString& pUnitString,
                                               QObject* pOwner)
{
  // The unit string is the fourth argument; all five are QStrings, so the compiler would not
  // notice a swap.
  return CreateProgressControl(
      pOptions, TProgressDialogStrings::Create(QString(), QString(), QString(), pUnitString, QString()), pOwner);
}

Ref<IQivProgressControl> CreateProgressControl(TProgressDialogOptions pOptions, const TProgressDialogStrings& pStrings,
                                               QObject* pOwner)
{
  // Loaded once into a local, so a creator removed by another thread after the test cannot turn
  // the call below into a call through nullptr.
  const TProgressDialogCreator lCreator = gDialogCreator.load(std::memory_order_acquire);
  if (IsProgressNoGui() || !lCreator)
    return Make<TDummyProgressControl>();

  QObject* lOwner = pOwner;
  if (!lOwner) {
    const TProgressDialogMainForm lMainForm = gMainForm.load(std::memory_order_acquire);
    lOwner = lMainForm ? lMainForm() : nullptr;
  }
  Ref<IQivProgressControl> lDialog = lCreator(lOwner, pOptions, cProgressDialogStartDelay, pStrings.UnitString);
  // A creator may answer nothing; the caller still gets a control it can use without a test.
  if (!lDialog)
    return Make<TDummyProgressControl>();
  SetTexts(lDialog, pStrings);
  return lDialog;
}
