// What the window tests share: answering the next modal window with keys, as a user would.
#pragma once

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/diagnostics/Qiv.Messages.MessageHandler.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// One key press of an answer: a key and its modifiers, sent to the widget that has the focus
// or, when Target names one, to the window's widget of that object name (a click into it
// by keyboard, such as Space on a check box).
struct TKeyPress
{
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
  QString Target = {};
};

// Waits for the next modal window to be shown (an application-wide event filter); once its
// event loop runs, pInspect sees it and the keys arrive in order. Each goes through the
// shortcut map first, so mnemonics (Alt+letter) work; the window is made the active one, as
// a window manager would. Any window shown later, and any shown after the answerer has gone,
// is left alone. Main thread.
class TModalWindowAnswerer : public QObject
{
public:
  TModalWindowAnswerer(QList<TKeyPress> pKeys, std::function<void(QWidget*)> pInspect)
      : fKeys(std::move(pKeys))
      , fInspect(std::move(pInspect))
  {
    qApp->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    // The receiver first: the events of non-widgets include the main-thread queue's, made on
    // other threads (QueueOnMainThread), which only their receiver may read.
    if (!pWatched->isWidgetType() || pEvent->type() != QEvent::Show)
      return false;
    auto* lWidget = static_cast<QWidget*>(pWatched);
    if (!lWidget->isWindow() || !lWidget->isModal())
      return false;
    qApp->removeEventFilter(this);
    fWindow = lWidget;
    QTimer::singleShot(0, this, [this] { Answer(); });
    return false;
  }

private:
  void Answer()
  {
    if (fWindow) {
      QApplication::setActiveWindow(fWindow);
      if (fInspect)
        fInspect(fWindow);
      for (const TKeyPress& lPress : fKeys) {
        if (!fWindow || !fWindow->isVisible())
          break;
        QWidget* lTarget =
            lPress.Target.isEmpty() ? fWindow->focusWidget() : fWindow->findChild<QWidget*>(lPress.Target);
        QTest::keyClick(lTarget ? lTarget : fWindow.data(), lPress.Key, lPress.Modifiers);
      }
    }
  }

  QList<TKeyPress> fKeys;
  std::function<void(QWidget*)> fInspect;
  QPointer<QWidget> fWindow;
};

[[nodiscard]] inline std::unique_ptr<TModalWindowAnswerer>
AnswerNextModalWindow(QList<TKeyPress> pKeys, std::function<void(QWidget*)> pInspect = {})
{
  return std::make_unique<TModalWindowAnswerer>(std::move(pKeys), std::move(pInspect));
}

// The key presses that type pText (lower-case letters, digits, blanks) into the widget with the focus.
inline QList<TKeyPress> TypedKeys(const QString& pText)
{
  QList<TKeyPress> lKeys;
  for (const QChar lChar : pText) {
    const char16_t c = lChar.unicode();
    if (c >= u'a' && c <= u'z')
      lKeys.append(TKeyPress{Qt::Key(Qt::Key_A + (c - u'a'))});
    else if (c >= u'0' && c <= u'9')
      lKeys.append(TKeyPress{Qt::Key(Qt::Key_0 + (c - u'0'))});
    else if (c == u' ')
      lKeys.append(TKeyPress{Qt::Key_Space});
  }
  return lKeys;
}

// Every line written to the message manager, at every level (install it as a handler).
class TMessageLineRecorder : public TAbstractStringMessageHandler
{
public:
  TMessageLineRecorder() { SetMessageLevel(mlDebug); }
  QStringList Lines;

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel, const QString&) override
  {
    Lines << pMessage + u' ' + pExceptionText;
  }
};

// A dialog host that records the web pages opened and the error dialogs shown while
// installed.
class TRecordingWebPageHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivWebPageHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  void OpenWebPage(const QString& pUrl) override { Opened.append(pUrl); }

  QStringList Errors;
  QStringList Opened;
};

// A widget of kind T in a shown, active window with the focus, as a user types into it.
template <class T>
class TShownEdit
{
public:
  TShownEdit()
  {
    Edit = new T(&Window);
    Edit->resize(240, Edit->sizeHint().height());
    Window.show();
    QApplication::setActiveWindow(&Window);
    Edit->setFocus();
  }
  bool Active() { return QTest::qWaitForWindowActive(&Window); }

  QWidget Window;
  T* Edit = nullptr;
};

// Space on the verification box of a task dialog: ticks or clears it.
inline const TKeyPress cToggleVerification{Qt::Key_Space, Qt::NoModifier, QStringLiteral("TaskDialogVerification")};

// A test of windows that a user answers: the windowed dialog host over the headless one, in
// a run with a user; both as they were afterwards.
class TWindowedDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    TDialog::SetHost(nullptr);
    TDialog::SetHost(Make<TWindowedDialogHost>(TDialog::Host()));
  }
  void TearDown() override
  {
    TDialog::SetHost(nullptr);
    TRunMode::SetUnattended(false);
  }
};

// The application in the look of pScheme while it lives, in the light look afterwards (the
// tests' own). Main thread.
class TAppliedColorScheme
{
public:
  explicit TAppliedColorScheme(TColorScheme pScheme)
  {
    TUIAppearance::Apply(*qobject_cast<QApplication*>(QCoreApplication::instance()), pScheme);
  }
  ~TAppliedColorScheme()
  {
    TUIAppearance::Apply(*qobject_cast<QApplication*>(QCoreApplication::instance()), TColorScheme::Light);
  }
  TAppliedColorScheme(const TAppliedColorScheme&) = delete;
  TAppliedColorScheme& operator=(const TAppliedColorScheme&) = delete;
};

// The largest contrast ratio of a pixel of pPicture inside pArea against pBackground: what
// the text drawn there reaches in its strokes (their smoothed edges reach less).
inline double StrongestContrastIn(const QImage& pPicture, const QRect& pArea, const QColor& pBackground)
{
  double lBest = 1;
  const QRect lArea = pArea & pPicture.rect();
  for (int y = lArea.top(); y <= lArea.bottom(); ++y)
    for (int x = lArea.left(); x <= lArea.right(); ++x)
      lBest =
          std::max(lBest, TColorHelper::ContrastRatio(FromQColor(pPicture.pixelColor(x, y)), FromQColor(pBackground)));
  return lBest;
}
