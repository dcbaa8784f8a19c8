// Shared by the tests of the options dialog's core: main settings written to their file and
// read back from it, and the edits a user makes on the file group and file-age pages, made
// through the dialog's core.
#pragma once

#include "settings/Korvalin.Options.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QString>
#include <gtest/gtest.h>

// Main settings that were written once, so the file exists.
inline Ref<TGlobalOptions> WrittenSettings()
{
  const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
  lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
  lOptions->WriteOptions();
  return lOptions;
}

// The settings as a new main settings object reads them from the file.
inline Ref<TGlobalOptions> ReadBack()
{
  const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
  lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
  return lOptions;
}

// On a loaded core: a new group "Sketches" of "*.skt", and the intervals cut to two,
// 3 days and 5 months (the borders 3;152;2147483647 once saved).
inline void EditSketchesGroupAndTwoIntervals(TOptionsDialogCore& pCore)
{
  ASSERT_TRUE(pCore.FileGroupsEditor());
  ASSERT_TRUE(pCore.FileAgesEditor());
  QString lMessage;
  ASSERT_TRUE(pCore.FileGroupsEditor()->AddGroup(QStringLiteral("Sketches"), lMessage));
  pCore.FileGroupsEditor()->StorePatterns(QStringLiteral("Sketches"), {QStringLiteral("*.skt")});
  TFileAgesEditorCore* lAges = pCore.FileAgesEditor();
  while (lAges->RowCount() > 2)
    ASSERT_TRUE(lAges->RemoveInterval(lAges->RowCount() - 1));
  lAges->SetUnit(0, dvDays);
  lAges->SetCount(0, 3);
  lAges->SetUnit(1, dvMonths);
  lAges->SetCount(1, 5);
}
