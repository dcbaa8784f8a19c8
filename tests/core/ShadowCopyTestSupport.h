// A snapshot of the tests' own providers: its time and the folder it is read at.
#pragma once

#include "core/system/Qiv.ShadowCopy.Interfaces.h"

#include <utility>

class TTestShadowCopy : public TInterfacedObject, public virtual IShadowCopy
{
public:
  TTestShadowCopy(TDateTime pDateTime, QString pPath)
      : fDateTime(pDateTime)
      , fPath(std::move(pPath))
  {
  }
  TDateTime GetDateTime() override { return fDateTime; }
  QString GetPath() override { return fPath; }

private:
  TDateTime fDateTime;
  QString fPath;
};
