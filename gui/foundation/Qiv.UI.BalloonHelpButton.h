// The balloon help button: a small help button next to a label; a click shows a balloon with
// a longer explanation beside the button, a second click hides it, and a shown balloon hides
// by itself after its duration.
//
// TQivBalloonHint is the balloon: a frameless tool-tip window of its own, placed beside the
// control it points at and kept inside the work area of that control's screen
// (PlaceBalloon). The button owns its balloon. It is not the process's balloon tip
// (ShowBalloonTip): that one is a tool tip, which Qt places itself and closes as soon as the
// mouse leaves the control, while an explanation stays until it is clicked away or times out.
//
// Threads: main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

// Where a balloon stands beside its control.
enum class THintPosition : uint8_t { Above, Below, Left, Right };

class TQivBalloonHint : public QWidget
{
  Q_OBJECT

public:
  // pControl: the control the balloon points at (not owned).
  explicit TQivBalloonHint(QWidget* pControl = nullptr);

  QString Description() const { return fDescription; }
  void SetDescription(const QString& pValue) { fDescription = pValue; }
  // Wrap width in characters; 0: no wrapping.
  int MaxColumnSize() const { return fMaxColumnSize; }
  void SetMaxColumnSize(int pValue) { fMaxColumnSize = pValue; }
  // The gap between control and balloon, in pixels (3 after construction).
  int Margin() const { return fMargin; }
  void SetMargin(int pValue) { fMargin = pValue; }
  THintPosition Position() const { return fPosition; }
  void SetPosition(THintPosition pValue) { fPosition = pValue; }
  // A shown balloon hides this many milliseconds later; 0: it stays.
  int HideAfter() const { return fHideAfter; }
  void SetHideAfter(int pValue) { fHideAfter = pValue; }
  QWidget* Control() const { return fControl; }

  // Points the balloon at pControl, wraps the description and shows it beside the control.
  void ShowHint(QWidget* pControl);
  // The text as shown: the description wrapped at MaxColumnSize.
  QString ShownText() const { return fShownText; }

  // pText wrapped into lines of at most pMaxColumns characters where word breaks (blanks,
  // tabs, after hyphens) allow, lines ended by CR LF; a word longer than a line stays whole.
  // pMaxColumns 0 or less: pText unchanged.
  static QString WrapText(const QString& pText, int pMaxColumns);
  // Where a balloon of pSize stands beside pControl (screen coordinates) at pPosition with
  // pMargin; then kept inside pWorkArea (when valid): one that would cross the right edge
  // goes to the left of the control, then the left, width, bottom, top and height are held
  // inside the area.
  static QRect PlaceBalloon(const QRect& pControl, const QSize& pSize, THintPosition pPosition, int pMargin,
                            const QRect& pWorkArea);

Q_SIGNALS:
  void Hidden();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void hideEvent(QHideEvent* pEvent) override;

private:
  QSize TextSize() const;

  QPointer<QWidget> fControl;
  QString fDescription;
  QString fShownText;
  int fMaxColumnSize = 0;
  int fMargin = 3;
  THintPosition fPosition = THintPosition::Above;
  int fHideAfter = 0;
  QTimer fHideTimer;
};

class TQivBalloonHelpButton : public TQivSpeedButton
{
  Q_OBJECT

public:
  explicit TQivBalloonHelpButton(QWidget* pParent = nullptr);
  ~TQivBalloonHelpButton() override;

  THintPosition BalloonHelpPosition() const { return fHintPosition; }
  void SetBalloonHelpPosition(THintPosition pValue) { fHintPosition = pValue; }
  // The gap to the balloon in pixels at 96 dpi (scaled to the button's screen when shown).
  int BallonHelpMargin() const { return fHelpMargin; }
  void SetBallonHelpMargin(int pValue) { fHelpMargin = pValue; }
  // Milliseconds a shown balloon stays (30000 by default).
  int BalloonHelpDuration() const { return fHintDuration; }
  void SetBalloonHelpDuration(int pValue) { fHintDuration = pValue; }
  QString BalloonHelpText() const { return fHelpText; }
  void SetBalloonHelpText(const QString& pValue) { fHelpText = pValue; }
  // Wrap width of the balloon's text in characters; 0: no wrapping.
  int BalloonHelpMaxWidth() const { return fMaxColumnSize; }
  void SetBalloonHelpMaxWidth(int pValue) { fMaxColumnSize = pValue; }
  // Called at each click before the balloon is shown or hidden.
  std::function<void()> BeforeOnClick;

  TQivBalloonHint* Balloon() const { return fHelpHint.get(); }
  void CloseBalloonHelp();

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void Clicked();

  std::unique_ptr<TQivBalloonHint> fHelpHint;
  THintPosition fHintPosition = THintPosition::Right;
  int fHelpMargin = 0;
  int fHintDuration = 30000;
  QString fHelpText;
  int fMaxColumnSize = 0;
};
