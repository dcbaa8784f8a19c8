// Scan and search workers ask for the computed columns of the same files at once: every
// thread gets the answer one thread alone gets (owners, their names and SIDs, digests,
// permission texts, drive keys), with the process-wide caches filled concurrently.
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/Qiv.IO.FileInfo.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int cRounds = 5;

TEST(FileInfoConcurrency, WorkersAskForTheSameColumnsAtOnce)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QStringList lPaths;
  for (int i = 0; i < 4; ++i) {
    const QString lPath = lDir.filePath(QStringLiteral("file%1.bin").arg(i));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(1000 * (i + 1), char('a' + i)));
  }
  for (int i = 0; i < 4; ++i)
    lPaths.append(lDir.filePath(QStringLiteral("file%1.bin").arg(i)));
  const QList<TShellColumnId> lColumns{
      TViewTypeHelper::ToMetaData(vt_Owner),        TViewTypeHelper::ToMetaData(vt_OwnerSID),
      TViewTypeHelper::ToMetaData(vt_UserFullName), TViewTypeHelper::ToMetaData(vt_MD5),
      TViewTypeHelper::ToMetaData(vt_SHA256),       TViewTypeHelper::ToMetaData(vt_Permissions),
      TViewTypeHelper::ToMetaData(vt_Size),         TShellColumns::Volume_TotalSpace(),
      TShellColumnId(RootColumnsFormatId, 4)};

  std::latch lGate(cThreads);
  std::vector<QStringList> lAnswers(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&, t] {
      lGate.arrive_and_wait();
      for (int r = 0; r < cRounds; ++r) {
        QStringList lRound;
        for (const QString& lPath : lPaths)
          for (const TShellColumnId& lColumn : lColumns)
            lRound.append(GetFileMetaDataAsString(lPath, lColumn));
        if (r == 0)
          lAnswers[t] = lRound;
        else if (lRound != lAnswers[t])
          lAnswers[t] = QStringList{QStringLiteral("changed between rounds")};
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  QStringList lAlone;
  for (const QString& lPath : lPaths)
    for (const TShellColumnId& lColumn : lColumns)
      lAlone.append(GetFileMetaDataAsString(lPath, lColumn));
  for (int t = 0; t < cThreads; ++t)
    EXPECT_EQ(lAnswers[t], lAlone) << t;
  EXPECT_FALSE(lAlone[3].isEmpty()); // the digest of the first file
  EXPECT_FALSE(lAlone[5].isEmpty()); // its permissions
}

} // namespace
