// The push button of every dialog, which sizes itself to its caption and picture
// (TButtonEx), and the drop-down button of the popup fields, drawn entirely by the style
// (TThemeButton). Main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QMargins>
#include <QPushButton>
#include <QWidget>
#include <cstdint>

// Where a button's picture sits.
enum TImageAlignment : uint8_t { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

// A push button whose width follows its caption: with AutoSize, the caption's width plus 8,
// at least the minimum width, plus room for a picture on the left, right or in the middle
// (its margins and width, and 10 more beside a caption). The caption sits left, right or
// in the middle (TextAlign).
class TButtonEx : public QPushButton
{
  Q_OBJECT

public:
  explicit TButtonEx(QWidget* pParent = nullptr);
  explicit TButtonEx(const QString& pCaption, QWidget* pParent = nullptr);

  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pAutoSize);
  TAlignment TextAlign() const { return fTextAlign; }
  // Takes effect when the button is next shown; a value outside the three alignments
  // raises EUnknownEnumException then.
  void SetTextAlign(TAlignment pTextAlign);
  TImageAlignment ImageAlignment() const { return fImageAlignment; }
  void SetImageAlignment(TImageAlignment pImageAlignment);
  QMargins ImageMargins() const { return fImageMargins; }
  void SetImageMargins(const QMargins& pImageMargins);
  // The caption; with AutoSize the width follows it.
  void SetCaption(const QString& pCaption);
  void SetImage(const QIcon& pIcon);

  // The width AutoSize gives: picture allowance + max(caption width + 8, minimum width).
  int AutoWidth() const;
  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  void UpdateAutoWidth();

  TAlignment fTextAlign = taCenter;
  bool fAutoSize = true;
  TImageAlignment fImageAlignment = iaLeft;
  QMargins fImageMargins;
  Qt::Alignment fAppliedTextAlign = Qt::AlignHCenter;
};

// A button's look by the pointer and the mouse; the picture buttons of the shell controls
// also draw a disabled one (a themed button draws its disabled state from the palette).
enum TThemeButtonState : uint8_t { bsNormal, bsHot, bsPressed, bsDisabled };

// The style part a TThemeButton draws: the drop-down button of a combo box, or the drop-down
// half of a split tool button.
enum class TThemedElement : uint8_t { ComboDropDown, ToolSplitDropDown };

// A button drawn by the style in one of three states. A normal button clicks when released;
// a toggle button clicks at once when pressed and stays pressed until it is pressed again
// (the popup fields also set its state from outside as their popup opens and closes).
class TThemeButton : public QWidget
{
  Q_OBJECT

public:
  explicit TThemeButton(QWidget* pParent = nullptr);

  TThemeButtonState State() const { return fState; }
  // Stores the state only; the owner repaints.
  void SetState(TThemeButtonState pState) { fState = pState; }
  bool IsToggleButton() const { return fIsToggleButton; }
  void SetIsToggleButton(bool pIsToggleButton) { fIsToggleButton = pIsToggleButton; }
  TThemedElement ThemedElement() const { return fThemedElement; }
  void SetThemedElement(TThemedElement pElement);

Q_SIGNALS:
  void Clicked();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
  TThemeButtonState fState = bsNormal;
  bool fIsToggleButton = false;
  TThemedElement fThemedElement = TThemedElement::ComboDropDown;
};
