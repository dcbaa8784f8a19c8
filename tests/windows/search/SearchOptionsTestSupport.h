// The three settings objects of a search window, their files in the test's settings folder:
// the base of the search options dialog's tests (its core and its window).
#pragma once

#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

class TSearchSettingsTestBase : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fMain = Make<TGlobalOptions>();
    fMain->SetSaveOptionsBeforeDestroy(sbdNever);
    fMain->WriteOptions();
    fWindow = Make<TGlobalSearchOptions>();
    fFiles = Make<TFileSearchOptions>();
    fFiles->XMLFileName = fTemp.path() + QStringLiteral("/FileSearchOptions.xml");
  }
  void TearDown() override
  {
    fMain.Reset();
    TSettingsTestBase::TearDown();
  }

  Ref<TGlobalOptions> fMain;
  Ref<TGlobalSearchOptions> fWindow;
  Ref<TFileSearchOptions> fFiles;
};
