#include "gui/foundation/Qiv.UI.SplashScreen.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.CommandLineParser.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The one splash window. A window left at the program's end goes with the event loop.
QPointer<TSplashAboutForm>& SplashFormSlot()
{
  static QPointer<TSplashAboutForm> sForm;
  return sForm;
}

TSplashAboutForm* NewSplashForm()
{
  auto* lForm = new TSplashAboutForm;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, lForm, [] { TSplashScreen::Hide(0); });
  return lForm;
}

bool SplashWantedInThisRun()
{
  return TSplashScreen::IsWanted(TQivCommandLineParser::ProcessArguments());
}

} // namespace

TSplashAboutForm::TSplashAboutForm(QWidget* pParent)
    : TQivAboutForm(pParent)
{
  setObjectName(QStringLiteral("SplashAboutForm"));
  // No taskbar button of its own, and never in front of the windows that follow it.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setFixedHeight(cSplashHeight);
  ArrangeControls();
}

void TSplashAboutForm::CloseSplash(int pDelay)
{
  if (pDelay < 1) {
    TSplashScreen::Hide(0);
    return;
  }
  // The delayed close belongs to this window: once it has gone, nothing is left to run.
  QTimer::singleShot(pDelay, this, [] { TSplashScreen::Hide(0); });
}

void TSplashAboutForm::ArrangeControls()
{
  for (QWidget* lHidden :
       std::initializer_list<QWidget*>{fAboutLabel, fCloseImage, fProductHomeLink, fSupport, fContact, fClosePanel})
    lHidden->hide();
  TQivAboutForm::ArrangeControls();
  fBitnessLabel->setText(ResStr("Loading..."));
  fBitnessLabel->adjustSize();
  fBitnessLabel->move(fBitnessLabel->x(), fVersionLabel->y() + fVersionLabel->height() + 10);
  fBitnessLabel->show();
}

bool TSplashScreen::IsWanted(const QStringList& pCommandLine)
{
  for (const char* lSwitch : {"NOGUI", "NOSPLASH", "INSTALLCERTIFICATE"})
    if (TQivCommandLineParser::FindSwitch(QString::fromLatin1(lSwitch), pCommandLine))
      return false;
  return true;
}

void TSplashScreen::InitSplashScreen()
{
  if (SplashWantedInThisRun() && !SplashFormSlot())
    SplashFormSlot() = NewSplashForm();
}

void TSplashScreen::Show()
{
  if (!SplashWantedInThisRun())
    return;
  if (!SplashFormSlot())
    SplashFormSlot() = NewSplashForm();
  TSplashAboutForm* lForm = SplashFormSlot().data();
  lForm->show();
  lForm->raise();
  lForm->activateWindow();
  lForm->repaint();
}

void TSplashScreen::Hide(int pDelay)
{
  TSplashAboutForm* lForm = SplashFormSlot().data();
  if (!lForm)
    return;
  if (pDelay != 0) {
    lForm->CloseSplash(pDelay);
    return;
  }
  // Hidden and forgotten at once; freed once the event that asked is over (the window's
  // own delayed close runs inside it).
  SplashFormSlot() = nullptr;
  lForm->hide();
  lForm->deleteLater();
}

TSplashAboutForm* TSplashScreen::Form()
{
  return SplashFormSlot().data();
}
