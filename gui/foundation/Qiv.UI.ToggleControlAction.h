// An action that shows and hides one control of a window (the preview pane, the bar charts
// of a page) and keeps that choice and the control's size and position in the settings. Its
// checked state mirrors the control's visibility, so a check-box menu item or a tool button
// bound to it shows whether the control is visible. An optional splitter widget follows the
// control's visibility; an optional close button in the control's top right corner hides it.
//
// Settings (registered with the settings object once the control is set; the action's
// object name must be set before): C.N.Visible, C.N.Left, C.N.Top, C.N.Width, C.N.Height,
// C the class name, N the object name. Bounds are kept in 96-dpi units. A control placed by
// a layout or a splitter keeps the place its container gives it: a stored left and top do
// not apply; inside a splitter the stored width (horizontal) or height (vertical) becomes
// its share of the splitter. Main thread; settings changes reported from other threads are
// handled on the main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"

#include <QIcon>
#include <QPointer>

class QToolButton;

class TToggleControlAction : public TQivCustomAction
{
  Q_OBJECT
  Q_PROPERTY(bool ControlVisible READ ControlVisible WRITE SetControlVisible)
  Q_PROPERTY(int ControlLeft READ ControlLeft WRITE SetControlLeft)
  Q_PROPERTY(int ControlTop READ ControlTop WRITE SetControlTop)
  Q_PROPERTY(int ControlWidth READ ControlWidth WRITE SetControlWidth)
  Q_PROPERTY(int ControlHeight READ ControlHeight WRITE SetControlHeight)

public:
  explicit TToggleControlAction(QObject* pOwner = nullptr);
  ~TToggleControlAction() override;

  QWidget* Control() const { return fControl; }
  // A different control: registers the settings (restoring the stored state) and fires
  // OnAfterToggle.
  void SetControl(QWidget* pControl);
  // The explicit splitter, else the handle of the splitter that holds the control.
  QWidget* Splitter() const;
  // The splitter takes the control's visibility when they differ.
  void SetSplitter(QWidget* pSplitter);
  bool ShowCloseButton() const { return fShowCloseButton; }
  void SetShowCloseButton(bool pShow);
  QToolButton* CloseButton() const;
  // The close button's icon; empty: the style's close icon.
  void SetCloseButtonIcon(const QIcon& pIcon);

  // Checks or unchecks; a state that differs from the control's visibility toggles it once.
  void SetChecked(bool pChecked);

  // The control's visibility (not the window's).
  bool ControlVisible() const;
  void SetControlVisible(bool pVisible);
  // While the control is visible, its current bounds; while hidden, the last known ones.
  int ControlLeft() const;
  int ControlTop() const;
  int ControlWidth() const;
  int ControlHeight() const;
  void SetControlLeft(int pLeft);
  void SetControlTop(int pTop);
  void SetControlWidth(int pWidth);
  void SetControlHeight(int pHeight);

  // The settings identifier of a property: class name, ".", object name, ".", pSuffix.
  QString SettingsIdentifier(const QString& pSuffix) const;

  static constexpr int cCloseButtonSize = 12;
  static constexpr int cCloseButtonMargin = 6;

Q_SIGNALS:
  void OnAfterToggle(TToggleControlAction* pSender);

protected:
  void ExecuteTarget() override;
  void UpdateTarget() override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void RegisterProperties();
  void UnregisterProperties();
  void UpdateSplitter();
  void UpdateCloseButton();
  void PlaceCloseButton();
  void RememberBounds();
  void ApplyBounds();
  bool PlacedByContainer() const;
  void ApplySplitterShare();
  int Unscaled(int pPixels) const;
  int Scaled(int pUnits) const;

  QPointer<QWidget> fControl;
  QPointer<QWidget> fSplitter;
  QPointer<QToolButton> fCloseButton;
  QIcon fCloseButtonIcon;
  bool fShowCloseButton = false;
  bool fRegistered = false;
  int fOptionsChangedCookie = 0;
  int fControlLeft = 0;
  int fControlTop = 0;
  int fControlWidth = 0;
  int fControlHeight = 0;
};
