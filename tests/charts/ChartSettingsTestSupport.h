// The settings the chart and treemap tests over a scanned tree start from. It holds no
// widget, for the programs that link no widget library.
#pragma once

#include "core/diagnostics/Qiv.RunMode.h"
#include "model/Qiv.ModelSettings.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

namespace ChartTest {

// Attended runs and settings that are never saved, with users and extensions grouped (the
// extensions not by file type) and sizes in bytes without decimals. The test sets what else
// its charts read, then publishes the snapshot with SetViewMode.
inline Ref<TGlobalOptions> NewGroupingSettings()
{
  TRunMode::SetUnattended(false);
  Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
  lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
  lSettings->SetGroupUsers(true);
  lSettings->SetGroupExtensions(true);
  lSettings->SetGroupExtensionsByFileType(false);
  lSettings->SetSizeFormat(TSizeFormat::Create(suByte, 0, iuAlways));
  return lSettings;
}

} // namespace ChartTest
