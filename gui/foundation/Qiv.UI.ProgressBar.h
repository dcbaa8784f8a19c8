// A progress bar embedded in a window (status bar, preview and detail panes) that serves as
// the progress control of work on the main thread, and mirrors its state on the program's
// launcher entry (TTaskbarProgress) while ShowInTaskbar is on. The widget is owned by its
// parent as any widget: its references are not counted and never free it. Main thread.
#pragma once

#include "core/threading/Qiv.Progress.h"

#include <QProgressBar>

class TQivProgressBar : public QProgressBar, public virtual IQivProgressControl
{
public:
  explicit TQivProgressBar(QWidget* pParent = nullptr);

  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  int32_t GetMax() override { return fMarquee ? fMax : maximum(); }
  void SetMax(int32_t pValue) override;
  // The hint text.
  QString GetCaption() override { return toolTip(); }
  void SetCaption(const QString& pValue) override { setToolTip(pValue); }
  void SetPosition(int32_t pPosition) override;
  // A busy bar while on; off gives the normal bar back.
  void SetMarquee(bool pValue) override;
  bool GetMarquee() override { return fMarquee; }
  // StepBy(pDelta); the lines are not shown.
  void StepIt(int32_t pDelta, const QString& pNewTextLine1, const QString& pNewTextLine2) override;
  // Not cancelled, visible.
  void Show() override;
  // Position 0, hidden.
  void Close() override;
  void Cancel() override { fCancelled = true; }
  bool IsCancellationRequested() override { return fCancelled; }

  // Switches marquee off and steps by Step.
  void StepIt();
  // Steps by pDelta (marquee switched off when on), and lets the bar repaint during long work.
  void StepBy(int32_t pDelta);
  int32_t Step() const { return fStep; }
  void SetStep(int32_t pValue) { fStep = pValue; }
  bool ShowInTaskbar() const { return fShowInTaskbar; }
  // Off takes the bar away from the launcher entry at once.
  void SetShowInTaskbar(bool pValue);
  // Hides the bar, takes its frame away and shows it again.
  void RemoveBorder();

private:
  void UpdateTaskbar();

  int32_t fStep = 1;
  int32_t fMax = 0; // the maximum while the busy bar shows
  bool fMarquee = false;
  bool fCancelled = false;
  bool fShowInTaskbar = true;
};
