// A scan-target browser for the window's tests: it opens nothing and records the start
// address of every browse it was asked for (in Opened, cleared by the tests).
#pragma once

#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"

#include <QStringList>
#include <gtest/gtest.h>

class TRecordingScanTargetBrowser : public TInterfacedObject, public virtual IScanTargetBrowser
{
public:
  static QStringList& Opened()
  {
    static QStringList sOpened;
    return sOpened;
  }
  TURL Browse(const TScanTargetBrowserProperties&) override { return {}; }
  void BrowseAndScan(const Ref<IScanRoots>&, const QString& pInitialURL) override { Opened().append(pInitialURL); }
  void BrowseAndScan(const Ref<IScanRoots>& pRoots, const TScanTargetBrowserProperties& pProperties) override
  {
    EXPECT_TRUE(pRoots);
    Opened().append(pProperties.InitialURL);
  }
};
