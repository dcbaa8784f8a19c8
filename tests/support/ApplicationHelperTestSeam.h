// The tests' way to take back the end of the run that a test asked for, so that the next
// test runs on (TApplicationHelper lets this class alone reach it).
#pragma once

#include "core/system/Qiv.ApplicationHelper.h"

#include <QCoreApplication>
#include <QTimer>

class TApplicationHelperTestSeam
{
public:
  static void ClearTermination() { TApplicationHelper::ClearTermination(); }
  // A test before may have ended the application (its exit): until the application's loop
  // runs again every nested loop, a modal dialog's too, returns at once. One turn of that
  // loop takes it back.
  static void ResumeEventLoops()
  {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
};
