// A snapshot of the tests' own providers: its time and the folder it is read at.
#pragma once

#include "core/system/Qiv.ShadowCopy.Interfaces.h"

#include <utility>

class TTestShadowCopy : public TInterfacedObject, public virtual IShadowCopy
{
public:
  TTestShadowCopy(TDateTime pDateTime, QString pPath, QString pDriveLetter = {})
      : fDriveLetter(std::move(pDriveLetter))
      , fDateTime(pDateTime)
      , fPath(std::move(pPath))
  {
  }
  QString GetDriveLetter() override { return fDriveLetter; }
  TDateTime GetDateTime() override { return fDateTime; }
  QString GetPath() override { return fPath; }

private:
  QString fDriveLetter;
  TDateTime fDateTime;
  QString fPath;
};
