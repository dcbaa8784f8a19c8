// A group box that sizes its height to its content, draws a modern header (the caption in a
// larger font followed by a line, no frame), can show an information button beside its
// caption, enables or disables all its inner widgets at once, and lets Shift+Tab leave the
// group. Main thread.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <functional>

class QToolButton;

enum class TShowButtonMode { Never, OnMouseOver, Always };

class TQivGroupBox : public QGroupBox
{
  Q_OBJECT

public:
  explicit TQivGroupBox(QWidget* pParent = nullptr);
  explicit TQivGroupBox(const QString& pTitle, QWidget* pParent = nullptr);

  // The height follows the content: the bottom of the lowest visible child plus the bottom
  // padding (1 plus the padding without visible children).
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pAutoSize);
  // Recomputes the automatic height now.
  void AdjustAutoHeight();

  // The header font's character height at 96 dpi, as a negative number (-16).
  int HeaderFontHeight() const { return fHeaderFontHeight; }
  void SetHeaderFontHeight(int pHeight);
  QFont HeaderFont() const;
  bool UseModernStyle() const { return fUseModernStyle; }
  void SetUseModernStyle(bool pUse);
  // The caption's rectangle in the header font; empty without a caption.
  QRect CaptionRect() const;

  TShowButtonMode ShowInfoButtonMode() const { return fShowInfoButtonMode; }
  void SetShowInfoButtonMode(TShowButtonMode pMode);
  bool ShowHelpButton() const { return fShowInfoButtonMode != TShowButtonMode::Never; }
  void SetShowHelpButton(bool pShow);
  // May veto showing the button when the mouse enters (clear the flag).
  std::function<void(bool& pCanShow)> OnCanShowHelpButton;
  // The information button; null while the mode is Never.
  QToolButton* InfoButton() const { return fHelpButton; }

  // Enables or disables every widget inside the box at any depth; the box keeps its state.
  void SetChildControlsEnabled(bool pEnabled);

Q_SIGNALS:
  // The information button was clicked; without a receiver the box's help topic (its
  // "HelpContext" property) is shown instead.
  void InfoButtonClicked();

protected:
  bool event(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;

private:
  void PassFocusOn(Qt::FocusReason pReason);
  void UpdateHeaderMargin();
  void UpdateInfoButton();

  bool fAutoSize = true;
  bool fAutoResizeInProgress = false;
  bool fUseModernStyle = true;
  int fHeaderFontHeight = -16;
  QToolButton* fHelpButton = nullptr;
  TShowButtonMode fShowInfoButtonMode = TShowButtonMode::Never;
  QPointer<QWidget> fFocusBefore; // the widget that had the focus before the box took it
};
