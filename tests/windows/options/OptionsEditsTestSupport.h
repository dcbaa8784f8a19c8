// Shared by the tests of the options dialog's file group and file-age editors: the edits a
// user makes on the two pages, made through the dialog's core.
#pragma once

#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QString>
#include <gtest/gtest.h>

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
