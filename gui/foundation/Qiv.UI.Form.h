// The base of the program's windows (TQIVForm) and the window placement any window may use.
//
// A window keeps its placement in the global settings as six entries named after the
// window's settings name (GetFormSettingsName) followed by "WindowPlacement.length",
// ".flags", ".showCmd", ".ptMinPosition", ".ptMaxPosition" and ".rcNormalPosition", the
// fields of the platform's placement record (TWindowPlacement); without a settings object
// the same record goes, as its 44 bytes, into the registry value settings name +
// "WindowPlacement" under the program's key. Qt's window geometry is in device-independent
// pixels, 96 per inch at scale 1, so the normal position is stored as it is: a window
// placed on a 144-dpi screen comes back with the same physical size at 96 dpi.
//
// Only framed windows are placed from the settings: a window of type Qt::Window or Qt::Tool
// without Qt::FramelessWindowHint. Dialogs (Qt::Dialog) and popups are placed by whoever
// opens them. Where a window system does not let a client place its windows (Wayland),
// only the size and the maximised state are restored, and the position stored before is
// kept.
//
// Every show fits the window into the work area of its target screen (FitIntoMonitor), so
// a placement stored on a screen that has gone since comes back on one that exists.
//
// Beside its placement every window has a companion (TFormAssistant,
// Qiv.UI.Form.Assistant): F1 help, the hidden shortcuts, mnemonic cycling, the mouse wheel
// over controls that are not focused, and the close query at the session's end.
//
// Main thread only (the settings live there).
#pragma once

#include "core/base/Qiv.Core.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>

class QScreen;
class TFormAssistant;

// The platform's placement record as the settings hold it.
struct TWindowPlacement
{
  static constexpr int32_t cLength = 44;
  static constexpr int32_t cShowNormal = 1;
  static constexpr int32_t cShowMinimized = 2;
  static constexpr int32_t cShowMaximized = 3;

  int32_t Length = cLength;
  int32_t Flags = 0;
  int32_t ShowCmd = cShowNormal;
  QPoint MinPosition{-1, -1};
  QPoint MaxPosition{-1, -1};
  // The window's geometry in its normal (not maximised, not minimised) state.
  QRect NormalPosition;

  // The 44 bytes of the record: eleven 32-bit little-endian integers, rcNormalPosition as
  // Left, Top, Right, Bottom with Right and Bottom exclusive.
  QByteArray ToBytes() const;
  // pBytes laid over the bytes of pDefault: a shorter value changes the fields it holds.
  static TWindowPlacement FromBytes(const QByteArray& pBytes, const TWindowPlacement& pDefault);

  friend bool operator==(const TWindowPlacement&, const TWindowPlacement&) = default;
};

// Where a window appears when it is shown, before its stored placement (Position of the
// platform's form): poScreenCenter and poMainFormCenter windows are centred and never
// restored from the settings; their placement is still saved.
enum TFormPosition { poDesigned, poScreenCenter, poMainFormCenter };

// The screen a window is fitted into on show: dmPrimary the primary screen, dmActiveForm
// the main form's screen when the window is not the main form itself, else its own.
enum TDefaultMonitor { dmActiveForm, dmPrimary };

// The answer a window closes with (ModalResult of the platform's form).
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TQIVForm : public QWidget
{
  Q_OBJECT

public:
  // How long after a window's show the splash window closes, in ms.
  static constexpr int cSplashCloseDelay = 150;

  explicit TQIVForm(QWidget* pParent = nullptr, Qt::WindowFlags pFlags = Qt::Window);

  // Store and restore the window placement; true after construction.
  bool PreserveFormSettings() const { return fPreserveFormSettings; }
  void SetPreserveFormSettings(bool pValue) { fPreserveFormSettings = pValue; }
  TFormPosition Position() const { return fPosition; }
  void SetPosition(TFormPosition pValue) { fPosition = pValue; }
  TDefaultMonitor DefaultMonitor() const { return fDefaultMonitor; }
  void SetDefaultMonitor(TDefaultMonitor pValue) { fDefaultMonitor = pValue; }
  // What the window was closed with; mrNone until someone says otherwise.
  int ModalResult() const { return fModalResult; }
  void SetModalResult(int pValue) { fModalResult = pValue; }

  // The prefix of everything the window stores: its object name unless a descendant says
  // otherwise.
  virtual QString GetSettingsName() const;

  // The program's main window, or nullptr; not owned (cleared when it is destroyed).
  static QWidget* MainForm();
  static void SetMainForm(QWidget* pForm);

  // The window's companion: hidden shortcuts, mnemonics, the wheel, the session's end.
  TFormAssistant* FormAssistant() const { return fFormAssistant; }
  // Whether the window may close now: the answer given to the session's end when one is
  // kept, else DoCloseQuery. Every close asks it (closeEvent).
  bool CloseQuery();
  // Opens the window's settings file (Ctrl+Alt+C): the global settings file unless a
  // descendant has its own.
  virtual void OpenConfigFile();
  // The help of pSender (F1: the focused control): ShowContextHelp.
  virtual void ShowHelp(QObject* pSender);

protected:
  // The window's own close query (true: it may close); descendants ask the user here.
  virtual bool DoCloseQuery() { return true; }

  // Runs on every show: the stored placement (with PreserveFormSettings), the centring of
  // Position, then FitIntoMonitor with the target screen.
  virtual void PlaceOnMonitor();

  void showEvent(QShowEvent* pEvent) override;
  // Refused when CloseQuery says no; saves the placement (with PreserveFormSettings) once
  // the close is accepted.
  void closeEvent(QCloseEvent* pEvent) override;

private:
  TFormAssistant* fFormAssistant; // a child of the window
  bool fPreserveFormSettings = true;
  TFormPosition fPosition = poDesigned;
  TDefaultMonitor fDefaultMonitor = dmActiveForm;
  int fModalResult = mrNone;
};

// The settings name of a window: GetSettingsName of a TQIVForm, else its object name.
QString GetFormSettingsName(const QWidget* pForm);
// Whether the window's kind keeps a placement (framed windows and tool windows).
bool FormKeepsPlacement(const QWidget* pForm);
// Whether the window system lets a client place its windows (not on Wayland).
bool WindowSystemKeepsPositions();

// The window's placement as it is now (a minimised window counts as normal).
TWindowPlacement CurrentWindowPlacement(const QWidget* pForm);
// Applies pPlacement: normal geometry and maximised state; without pWithPosition the
// window keeps its position and takes the size only. A normal position without a positive
// width and height leaves the geometry as it is.
void ApplyWindowPlacement(QWidget* pForm, const TWindowPlacement& pPlacement, bool pWithPosition);

// False for a window kind that keeps no placement; true otherwise, also when the save rule
// of the settings (TQivGlobalOptions::CheckIfOptionsShouldBySaved) lets nothing be
// written. Without a settings object the placement goes to the registry: false on a
// registry error.
bool SaveWindowPlacement(QWidget* pForm);
// True when a stored placement was found and applied; false for window kinds that keep
// none, for centred TQIVForms, and when nothing is stored.
bool RestoreWindowPlacement(QWidget* pForm);

// The screen that holds most of pRect; when none overlaps it, the one nearest to it; the
// primary screen when there is no other answer (nullptr only without any screen).
QScreen* ScreenNearestTo(const QRect& pRect);
// Moves and shrinks the window's normal geometry into the work area of pTarget (nullptr:
// the screen nearest to the window). A maximised or full-screen window is left alone.
void FitIntoMonitor(QWidget* pForm, QScreen* pTarget);

// A window that lives under the program's reference counting: made with Make<T>() and
// freed when its last Ref goes, never by a parent (it has none). The options dialogs derive
// from it. Main thread; the count itself moves atomically.
class TQivFormRefCounted : public TQIVForm, public virtual IInterface
{
  Q_OBJECT

public:
  TQivFormRefCounted() = default;

  void AddRef() noexcept override { fRefCount.Increment(); }
  void Release() noexcept override;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override { return pQuery.Cast(this); }
  int32_t RefCount() const noexcept { return fRefCount.Count(); }

  // For Make<T>() and CreateObject<T>().
  void AfterConstruction() { fRefCount.ClearConstructingFlag(); }
  void DropConstructionReference() noexcept { fRefCount.DropConstructionReference(); }

private:
  TRefCount fRefCount;
};
