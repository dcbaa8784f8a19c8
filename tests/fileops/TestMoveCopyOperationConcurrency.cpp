// Move and copy work items of one operation at once: sources of the same name flattened
// into one destination folder each get a name of their own, nothing is overwritten, and
// each source reaches the shared lists and log exactly once, whatever the rule.
#include "core/containers/Qiv.Generics.Lists.h"
#include "fileops/Qiv.FileOperations.MoveCopy.h"
#include "tests/fileops/RootOperationsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace RootOperationsTest;

TEST(MoveCopyOperationConcurrency, FlattenedSourcesOfOneNameEachKeepTheirContent)
{
  constexpr int cSources = 8;
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir().mkpath(lDir.path() + QStringLiteral("/dst")));
  for (int i = 0; i < cSources; ++i) {
    ASSERT_TRUE(QDir().mkpath(lDir.path() + QStringLiteral("/src/s%1").arg(i)));
    QFile lFile(lDir.path() + QStringLiteral("/src/s%1/a.txt").arg(i));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray::number(i));
  }
  const Ref<IHierarchicalRoot> lRoot = LocalRoot(lDir.path() + QStringLiteral("/src"));
  TOperationWorkItemSettings lShared;
  lShared.Logging.AffectedElements = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lShared.Logging.Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  lShared.Logging.Logfile = TTextLog::Open(lDir.path() + QStringLiteral("/log.csv"));
  // A rule that replaces runs its work items unserialised: they still never replace each
  // other's targets.
  for (TFileCollisionBehavior lRule : {RenameNewIfExisting, ReplaceExisting})
    for (TFileOperationType lType : {MoveOperation, CopyOperation}) {
      SCOPED_TRACE(testing::Message() << EnumValueName(lType).toStdString() << " "
                                      << EnumValueName(lRule).toStdString());
      // Each round is an operation of its own, with its own settings.
      TOperationWorkItemSettings lOperation;
      lOperation.Logging = lShared.Logging;
      lOperation.FileOperationOptions =
          TFileOperationOptions::Create(lDir.path() + QStringLiteral("/dst"), lType, {}, lRule, -1);
      std::vector<std::thread> lWorkers;
      for (int i = 0; i < cSources; ++i)
        lWorkers.emplace_back([&, i] {
          TOperationWorkItemSettings lSettings = lOperation;
          lSettings.SetSource(ItemAt(lRoot, lDir.path() + QStringLiteral("/src/s%1/a.txt").arg(i)));
          TMoveCopyOperation(lSettings, nullptr).InvokeMoveCopyAll();
        });
      for (std::thread& lWorker : lWorkers)
        lWorker.join();
      QSet<QByteArray> lContents;
      const QStringList lNames = QDir(lDir.path() + QStringLiteral("/dst")).entryList(QDir::Files);
      for (const QString& lName : lNames) {
        QFile lFile(lDir.path() + QStringLiteral("/dst/") + lName);
        ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
        lContents.insert(lFile.readAll());
      }
      EXPECT_EQ(lNames.size(), cSources);
      EXPECT_EQ(lContents.size(), cSources);
      EXPECT_EQ(lShared.Logging.AffectedElements->GetCount(), cSources);
      EXPECT_EQ(lShared.Logging.Errors->GetCount(), 0);
      // The copies go back into the sources' folders' place for the next round.
      for (const QString& lName : lNames)
        QFile::remove(lDir.path() + QStringLiteral("/dst/") + lName);
      if (lType == MoveOperation)
        for (int i = 0; i < cSources; ++i) {
          QFile lFile(lDir.path() + QStringLiteral("/src/s%1/a.txt").arg(i));
          ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
          lFile.write(QByteArray::number(i));
        }
      lShared.Logging.AffectedElements = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
      lShared.Logging.Errors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    }
  lShared.Logging.Logfile->Finish(false, QString(), 0, 0);
}
