// The program's About window (TQivAboutForm) and the box that shows it (TQivAboutBox).
//
// A borderless window in the brand colours of the current look (BrandPalette: dark, the
// brand's #252E30 with the frame and rule #7A8485; light, the palette's own light ground;
// either way the green Close button #00A64A, #009945 while the pointer is on it): product
// name, version, copyright line, and the links to the web site, the product page, the
// knowledge base and the contact page. The colours follow the application's scheme when it
// is applied again (TUIAppearanceNotifier). A link opens with the desktop's handler;
// its context menu copies or opens its address. The window is dragged by its top 30
// pixels; Enter closes it as Esc does. The child widgets carry the object names of the
// form's design (AboutLabel, ProductNameLabel, VersionLabel, ..., ClosePanel). Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"

#include <QDialog>
#include <QString>

class QLabel;
class QMenu;
class QPixmap;
class QPushButton;
class QToolButton;

class TQivAboutForm : public QDialog
{
  Q_OBJECT

public:
  // The background, frame, Close button and its hover colour.
  static constexpr unsigned cBackgroundRgb = 0x252E30;
  static constexpr unsigned cFrameRgb = 0x7A8485;
  static constexpr unsigned cCloseRgb = 0x00A64A;
  static constexpr unsigned cCloseHoverRgb = 0x009945;
  // The height of the strip at the top that drags the window.
  static constexpr int cDragStripHeight = 30;

  explicit TQivAboutForm(QWidget* pParent = nullptr);

  QString ProductHomeLinkUrl() const { return fProductHomeLinkUrl; }
  // The product-page link is shown exactly when the address is not empty.
  void SetProductHomeLinkUrl(const QString& pUrl);
  bool ShowBitness() const { return fShowBitness; }
  void SetShowBitness(bool pValue);
  // The address of the link whose context menu was opened last.
  QString LastLinkTarget() const { return fLastLinkTarget; }

protected:
  // Places the controls (the layout of the About window); the splash window shows fewer.
  virtual void ArrangeControls();
  // The brand colours of the application's current palette on the window, its links and
  // its Close button.
  void ApplyBrandColors();

  void keyPressEvent(QKeyEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

  QLabel* fCopyright = nullptr;
  QLabel* fProductNameLabel = nullptr;
  QLabel* fAboutLabel = nullptr;
  QLabel* fSupport = nullptr;
  QLabel* fVersionLabel = nullptr;
  QLabel* fWWW = nullptr;
  QLabel* fProductHomeLink = nullptr;
  QLabel* fOutDatedLabel = nullptr;
  QLabel* fContact = nullptr;
  QLabel* fBitnessLabel = nullptr;
  QLabel* fProgramIcon = nullptr;
  QLabel* fLogo = nullptr;
  QToolButton* fCloseImage = nullptr;
  QPushButton* fClosePanel = nullptr;
  QMenu* fLinkPopupMenu = nullptr;

private:
  QLabel* AddLink(const char* pObjectName, const QString& pText);
  // The address behind a link label.
  QString LinkTarget(const QLabel* pLink) const;
  void ShowLinkMenu(QLabel* pLink, const QPoint& pGlobalPos);
  void SetCloseColor(unsigned pRgb);

  QString fProductHomeLinkUrl;
  QString fLastLinkTarget;
  QString fLastLinkOpenCommand;
  bool fShowBitness = false;
};

// The colours of the brand pictures (the About window, the splash window, the dialog
// headers) for the look of pBase (TUIAppearance::IsDark). Dark: Window #252E30, Mid
// #7A8485, white text. Light: pBase's Base as Window, its Mid, and its Text. Button is the
// green accent #00A64A in both. Every text role is made readable on what it stands on
// (ReadableTextColor, at least 4.5:1): WindowText, Text and Link on Window, ButtonText on
// Button.
QPalette BrandPalette(const QPalette& pBase);
// The text colour for the Close button's accent pRgb in pBrand (BrandPalette), readable on it.
QColor BrandButtonTextColor(const QPalette& pBrand, unsigned pRgb);

// The product's icon, pSize pixels square: the application's own, else a tile in pWidget's
// Button colour with the product's initial. For the About window and the dialog headers.
QPixmap ProductIconPixmap(const QWidget* pWidget, int pSize);

// Shows the About window modally: the product page of the product information unless
// ProductHomeUrl names another.
class TQivAboutBox
{
public:
  QString ProductHomeUrl;
  bool ShowBitness = false;

  void Execute(QWidget* pOwner = nullptr) const;
};

// The action that shows the About window ("&About..."): enabled, never disabled for want
// of a handler; its box (AboutBox) lives as long as the action. The window opens over the
// active window.
class TAboutAction : public TQivCustomAction
{
  Q_OBJECT
  // Whether the About window shows the program's bitness; false after construction.
  Q_PROPERTY(bool ShowBitness READ ShowBitness WRITE SetShowBitness)

public:
  explicit TAboutAction(QObject* pOwner = nullptr);

  TQivAboutBox& AboutBox() { return fAboutBox; }
  bool ShowBitness() const { return fAboutBox.ShowBitness; }
  // Passed on to the box.
  void SetShowBitness(bool pValue) { fAboutBox.ShowBitness = pValue; }

protected:
  void ExecuteTarget() override;

private:
  TQivAboutBox fAboutBox;
};
