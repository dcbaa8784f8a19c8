// What the tests of the folder list and the file list share: files made for them, changes
// made by another process, the time within which such a change must be in the rows, a
// shown folder list that waits until its rows are filled, its model under the model tester
// (fatal), and a mount table with the drives' space for Computer.
#pragma once

#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

// Upper bound for the list's background work; never a measure of speed.
inline constexpr int cListGuardMs = 30000;

inline void MakeFile(const QString& pPath, const QByteArray& pContent = "x")
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

// A shown list over pFolder, filled (values and icons in).
struct TFilledList
{
  TQivShellList List;
  QAbstractItemModelTester Tester{List.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};

  // Shown without a folder; Open gives it one.
  explicit TFilledList(bool pShowParent = false)
  {
    List.SetShowHidden(true);
    List.SetShowParentFolder(pShowParent);
    List.resize(500, 400);
    List.show();
  }
  explicit TFilledList(const QString& pFolder, bool pShowParent = false)
      : TFilledList(pShowParent)
  {
    Open(pFolder);
  }
  // Shows pFolder, read afresh, and waits until its rows are filled.
  bool Open(const QString& pFolder)
  {
    QSignalSpy lFilled(&List, &TQivShellList::ItemsFilled);
    if (List.Path() == pFolder && List.Model()->Count() > 1)
      List.FullRefresh(); // setting the folder shown already keeps its rows
    else
      List.SetPath(pFolder);
    const bool lDone = lFilled.count() > 0 || lFilled.wait(cListGuardMs);
    EXPECT_TRUE(lDone);
    return lDone;
  }
  QStringList Captions() const
  {
    QStringList lResult;
    for (int i = 0; i < List.Model()->Count(); ++i)
      lResult.push_back(List.Model()->Item(i).Caption());
    return lResult;
  }
  int Row(const char* pName) const { return List.Model()->RowOfName(QByteArray(pName)); }
  // Waits until the folder's watch is in place and the reading the list catches up with once
  // it is has ended: a change made after this reaches the list only as a watch event, never
  // through that reading.
  void WaitUntilWatchedAndCaughtUp()
  {
    ASSERT_TRUE(List.Notifier().WaitUntilWatching(std::chrono::milliseconds(cListGuardMs)));
    // The watch's start was handed to this thread before the wait ended: taking it starts
    // the catch-up reading, and the wait below sees that reading run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !List.IsPopulating(); }, cListGuardMs));
  }
};

// Runs pAction in a child process of its own. The child is forked from a process with
// threads, which may hold the allocator's locks at that moment: pAction makes system calls
// on what the test prepared before, and allocates nothing.
inline void InAnotherProcess(const std::function<int()>& pAction)
{
  const pid_t lChild = ::fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0)
    ::_exit(pAction());
  int lStatus = 0;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  ASSERT_TRUE(WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0);
}

// A mount table of the test's own that it changes while a list reads it as its drive source
// (on a worker), with the space each mount answers (on the list's reading threads) and
// mounts whose reading hangs until the test lets them go (a network mount whose server is
// gone). The state is shared with those threads and outlives the list.
class TFakeMounts
{
public:
  explicit TFakeMounts(const QStringList& pPoints)
  {
    for (const QString& lPoint : pPoints)
      Mount(lPoint);
  }
  ~TFakeMounts() { Release(); }
  void Mount(const QString& pPoint, const QString& pFileSystemType = QStringLiteral("ext4"))
  {
    TMountEntry lEntry;
    lEntry.MountPoint = pPoint;
    lEntry.FileSystemType = pFileSystemType;
    lEntry.Source = QStringLiteral("/dev/sdz1");
    const std::lock_guard lLocked(fState->Lock);
    fState->Entries.append(lEntry);
  }
  void Unmount(const QString& pPoint)
  {
    const std::lock_guard lLocked(fState->Lock);
    fState->Entries.removeIf([&](const TMountEntry& pEntry) { return pEntry.MountPoint == pPoint; });
  }
  void SetSpace(const QString& pPoint, int64_t pTotal, int64_t pFree)
  {
    const std::lock_guard lLocked(fState->Lock);
    fState->Space[pPoint] = TVolumeSpace{pTotal, pFree, 4096, false};
  }
  // Readings of pPoint wait until Release.
  void Hang(const QString& pPoint)
  {
    const std::lock_guard lLocked(fState->Lock);
    fState->Hanging.insert(pPoint);
  }
  void Release()
  {
    {
      const std::lock_guard lLocked(fState->Lock);
      fState->Hanging.clear();
    }
    fState->Released.notify_all();
  }
  int Readings(const QString& pPoint) const
  {
    const std::lock_guard lLocked(fState->Lock);
    return fState->Readings.value(pPoint);
  }
  // The most readings of one mount that ran at the same time.
  int MostAtOnce() const
  {
    const std::lock_guard lLocked(fState->Lock);
    return fState->MostAtOnce;
  }
  void ServeTo(TQivShellList& pList) const
  {
    pList.SetDriveSource([lState = fState] {
      const std::lock_guard lLocked(lState->Lock);
      return lState->Entries;
    });
    pList.SetSpaceReader([lState = fState](const QString& pPath, TVolumeSpace& pSpace) {
      std::unique_lock lLocked(lState->Lock);
      ++lState->Readings[pPath];
      lState->MostAtOnce = std::max(lState->MostAtOnce, ++lState->Running[pPath]);
      lState->Released.wait(lLocked, [&] { return !lState->Hanging.contains(pPath); });
      --lState->Running[pPath];
      const auto lSpace = lState->Space.constFind(pPath);
      if (lSpace == lState->Space.constEnd())
        return ENOENT;
      pSpace = *lSpace;
      return 0;
    });
  }

private:
  struct TState
  {
    mutable std::mutex Lock;
    std::condition_variable Released;
    QList<TMountEntry> Entries;
    QHash<QString, TVolumeSpace> Space;
    QSet<QString> Hanging;
    QHash<QString, int> Readings;
    QHash<QString, int> Running;
    int MostAtOnce = 0;
  };
  std::shared_ptr<TState> fState = std::make_shared<TState>();
};

// Waits, at most the guard per step, until pDone holds; each ItemsFilled of the list is a step.
inline bool WaitUntilFilled(TQivShellList& pList, const std::function<bool()>& pDone)
{
  QSignalSpy lFilled(&pList, &TQivShellList::ItemsFilled);
  while (!pDone())
    if (!lFilled.wait(cListGuardMs))
      return pDone();
  return true;
}

// Waits until every row of the list has the values its work items or readings made.
inline bool WaitUntilEveryRowIsFilled(TQivShellList& pList)
{
  return WaitUntilFilled(pList, [&] {
    if (pList.IsPopulating() || pList.IsFilling() || pList.Model()->Count() == 0)
      return false;
    for (int i = 0; i < pList.Model()->Count(); ++i)
      if (!pList.Model()->Item(i).Initialized)
        return false;
    return true;
  });
}

// A row's value and text in the column of pId ("" and no value when it has none).
inline QVariant DriveRowValue(const TQivShellList& pList, const QString& pPath, const TShellColumnId& pId)
{
  const int lRow = pList.Model()->RowOfName(EncodeFileName(pPath));
  const int lColumn = pList.Model()->ColumnOf(pId);
  if (lRow < 0 || lColumn < 0 || lColumn >= pList.Model()->Item(lRow).Values.size())
    return QVariant();
  return pList.Model()->Item(lRow).Values[lColumn];
}
inline QString DriveRowText(const TQivShellList& pList, const QString& pPath, const TShellColumnId& pId)
{
  const int lRow = pList.Model()->RowOfName(EncodeFileName(pPath));
  const int lColumn = pList.Model()->ColumnOf(pId);
  return lRow < 0 || lColumn < 0 ? QString() : pList.Model()->data(pList.Model()->index(lRow, lColumn)).toString();
}

inline constexpr int64_t cDriveMiB = int64_t(1) << 20;
inline constexpr int64_t cDriveGiB = int64_t(1) << 30;
