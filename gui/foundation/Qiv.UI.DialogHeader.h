// The banner at the top of wizard-like dialogs (TDialogHeaderFrame): the product icon on
// the left, a bold title and below it a description, both wrapped to the width. Without a
// description the title is centred in the banner's height. 720 x 90 pixels, never higher.
// Its colours are the brand's for the current look (BrandPalette: the dark band #252E30
// with white text on dark, a light band with dark text on light), again whenever the
// application's scheme is applied. The owning dialog sets the two texts. Main thread.
#pragma once

#include <QFrame>

class QLabel;

class TDialogHeaderFrame : public QFrame
{
  Q_OBJECT

public:
  static constexpr int cHeaderHeight = 90;
  // The title's character height in pixels.
  static constexpr int cTitlePixelSize = 16;

  explicit TDialogHeaderFrame(QWidget* pParent = nullptr);

  void SetTitle(const QString& pTitle);
  void SetDescription(const QString& pDescription);

protected:
  void changeEvent(QEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The band's colours from the application's current palette.
  void ApplyColors();
  // The fonts of the two texts from the frame's own.
  void ApplyFonts();
  // Lays the texts out again for the panel's width (HeaderPanelResize).
  void ArrangeTexts();

  QFrame* fHeaderPanel = nullptr;
  QLabel* fHeaderTitleLabel = nullptr;
  QLabel* fHeaderDescriptionLabel = nullptr;
  QLabel* fHeaderImage = nullptr;
};
