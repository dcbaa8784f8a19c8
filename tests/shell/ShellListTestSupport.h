// What the tests of the folder list and the file list share: files made for them, changes
// made by another process, the time within which such a change must be in the rows, and a
// shown folder list that waits until its rows are filled, its model under the model tester
// (fatal).
#pragma once

#include "shell/Qiv.Shell.Controls.ShellList.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// Upper bound for the list's background work; never a measure of speed.
inline constexpr int cListGuardMs = 30000;
// The time within which a change by another process must be in the rows.
inline constexpr int cChangeMs = 1000;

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
};

// Runs pAction in a child process of its own.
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
