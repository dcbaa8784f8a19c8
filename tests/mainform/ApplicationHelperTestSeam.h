// The tests' way to take back the end of the run that a test asked for, so that the next
// test runs on (TApplicationHelper lets this class alone reach it).
#pragma once

#include "core/system/Qiv.ApplicationHelper.h"

class TApplicationHelperTestSeam
{
public:
  static void ClearTermination() { TApplicationHelper::ClearTermination(); }
};
