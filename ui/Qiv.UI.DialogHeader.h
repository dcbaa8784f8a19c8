// The dark banner at the top of wizard-like dialogs (TDialogHeaderFrame): the product icon
// on the left, a bold white title and below it a description, both wrapped to the width.
// Without a description the title is centred in the banner's height. 720 x 90 pixels, never
// higher; its colours are its own palette's (Window #252E30, WindowText white), in either
// look. The owning dialog sets the two texts. Main thread.
#pragma once

#include <QFrame>

class QLabel;

class TDialogHeaderFrame : public QFrame
{
  Q_OBJECT

public:
  static constexpr int cHeaderHeight = 90;
  static constexpr unsigned cHeaderRgb = 0x252E30;
  // The title's character height in pixels.
  static constexpr int cTitlePixelSize = 16;

  explicit TDialogHeaderFrame(QWidget* pParent = nullptr);

  void SetTitle(const QString& pTitle);
  void SetDescription(const QString& pDescription);

protected:
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The fonts of the two texts from the frame's own.
  void ApplyFonts();
  // Lays the texts out again for the panel's width (HeaderPanelResize).
  void ArrangeTexts();

  QFrame* fHeaderPanel = nullptr;
  QLabel* fHeaderTitleLabel = nullptr;
  QLabel* fHeaderDescriptionLabel = nullptr;
  QLabel* fHeaderImage = nullptr;
};
