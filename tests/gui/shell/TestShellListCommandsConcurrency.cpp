// The folder list's commands while the engine runs them on its pool: the end of a delete
// reaches the list on the main thread while the list moves between folders and refills,
// and reports what went; the list's rows end equal to the folder shown.
#include "tests/gui/shell/ShellListCommandsTestSupport.h"

TEST_F(ShellListCommands, ADeleteEndsOnTheMainThreadWhileTheListMovesAndRefills)
{
  const QString lMany = fFolder + QStringLiteral("/many");
  ASSERT_TRUE(QDir().mkpath(lMany));
  QStringList lNames;
  for (int i = 0; i < 200; ++i) {
    lNames.append(QStringLiteral("file%1.dat").arg(i));
    WriteListFile(lMany + u'/' + lNames.last());
  }
  Show(lMany);
  Select(lNames);
  ASSERT_EQ(fList->GetSelectedElements().size(), lNames.size());
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lTo;
  ASSERT_TRUE(fList->InvokeCommandOnSelected(saDeleteNoUndo));
  // Meanwhile the list goes elsewhere and back, refilling each time.
  for (int i = 0; i < 5; ++i) {
    fList->SetPath(fFolder + QStringLiteral("/docs"));
    fList->SetPath(lMany);
    fList->FullRefresh();
  }
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lTo));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopDelete, sopRemove}));
  EXPECT_EQ(lFiles.size(), lNames.size());
  EXPECT_TRUE(QDir(lMany).isEmpty());
  // The rows end equal to the (now empty) folder.
  QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
  fList->FullRefresh();
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cCommandGuardMs));
  EXPECT_EQ(fList->Model()->Count(), 0);
}
