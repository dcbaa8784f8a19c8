// Light picture controls:
// - TCustomQivImageFromImageList / TQivImageFromImageList: a borderless control that paints
//   one image of an image list, centred, optionally stretched, with separate images for the
//   hot (mouse over), pressed and disabled states and an optional overlay image. The path
//   label uses it for its icon; status and validation icons elsewhere.
// - TQivImageFromChar: a picture of one character of a symbol font in the colour of a
//   button-like state (breadcrumb buttons, search edits and toggles draw glyphs with it).
//
// System colours are taken from the palette when painted, so light and dark styles apply.
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QWidget>

class TCustomQivImageFromImageList : public QWidget
{
  Q_OBJECT
public:
  static inline const QString cVersion = QStringLiteral(" V12.3.0.931");

  explicit TCustomQivImageFromImageList(QWidget* pParent = nullptr);

  QString Version() const;
  // The list images come from; not owned (the list must outlive its use here).
  TQivVirtualImageList* ImageList() const { return fImageList; }
  void SetImageList(TQivVirtualImageList* pValue);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int pValue);
  int HotImageIndex() const { return fHotImageIndex; }
  void SetHotImageIndex(int pValue);
  int PressedImageIndex() const { return fPressedImageIndex; }
  void SetPressedImageIndex(int pValue);
  int DisabledImageIndex() const { return fDisabledImageIndex; }
  void SetDisabledImageIndex(int pValue);
  int OverlayIndex() const { return fOverlayIndex; }
  void SetOverlayIndex(int pValue);
  bool Stretch() const { return fStretch; }
  void SetStretch(bool pValue);
  bool CenterVertically() const { return fCenterVertically; }
  void SetCenterVertically(bool pValue);
  // bsSingle frames the control with a line in the window frame colour; BorderWidth pixels
  // more stay free inside the frame. The image is placed in what remains (contentsRect).
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle pValue);
  int BorderWidth() const { return fBorderWidth; }
  void SetBorderWidth(int pValue);
  // The index painted now (after the state rules).
  int CurrentImageIndex() const { return fCurrentImageIndex; }

  // Where and how large the current image is painted in a client area of pClient: empty
  // when nothing is painted. The stretch factor is kept at 1 for near-natural sizes (0.98 up
  // to below 1.2).
  QRect ImageRect(const QSize& pClient) const;

Q_SIGNALS:
  void Clicked();
  void DoubleClicked();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  void enterEvent(QEnterEvent* pEvent) override;
  void leaveEvent(QEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  // The frame of bsSingle; descendants that paint on their own call it first.
  void PaintBorder(QPainter& pPainter) const;

private:
  void UpdateCurrentImage();
  void ApplyBorder();
  bool Paints() const;

  QPointer<TQivVirtualImageList> fImageList;
  int fCurrentImageIndex = -1;
  int fOverlayIndex = -1;
  int fDisabledImageIndex = -1;
  int fHotImageIndex = -1;
  int fPressedImageIndex = -1;
  bool fIsHot = false;
  bool fPressed = false;
  bool fStretch = false;
  int fImageIndex = -1;
  bool fCenterVertically = true;
  TBorderStyle fBorderStyle = bsNone;
  int fBorderWidth = 0;
};

class TQivImageFromImageList : public TCustomQivImageFromImageList
{
  Q_OBJECT
public:
  using TCustomQivImageFromImageList::TCustomQivImageFromImageList;
};

// The states of a picture drawn from a character are those of the themed buttons.
using TQivImageFromCharState = TThemeButtonState;

class TQivImageFromChar
{
public:
  // pStyledControl: the control whose palette gives the colours (may be nil: the
  // application's).
  explicit TQivImageFromChar(const QWidget* pStyledControl = nullptr);

  void SetSize(const QSize& pSize);
  void SetFont(const QFont& pFont) { fFont = pFont; }
  const QImage& Image() const { return fImage; }
  // Fills the whole picture with ColorBackground in BrushStyle: Qt::NoBrush leaves it
  // transparent, a pattern is laid over a transparent picture.
  void Clear();
  // Draws pSymbol in the state's colour: centred when pTop and pLeft are both 0, else with
  // its top left at (pLeft, pTop).
  void Paint(QChar pSymbol, TQivImageFromCharState pState, int pTop, int pLeft);
  // The state's colour (ColorNormal, ColorHot, ColorPressed, ColorDisabled), resolved.
  QColor ColorOf(TQivImageFromCharState pState) const;

  // $00BBGGRR, or system colours taken from the styled control's palette when painted.
  TColor ColorBackground = clBtnFace;
  TColor ColorDisabled = clInactiveCaption;
  TColor ColorNormal = clGray;
  TColor ColorHot = clHighlight;
  TColor ColorPressed = clHotLight;
  Qt::BrushStyle BrushStyle = Qt::SolidPattern;

private:
  QPalette Palette() const;

  const QWidget* fStyledControl;
  QFont fFont;
  QImage fImage;
};
