// What the drag-and-drop tests share: the local roots with their operations and the real
// file-operation engine in the container, the end of the operation a drop started, and
// files written from raw bytes (names that are no valid UTF-8 included).
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "tests/fileops/OperationEndTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace DragDropTest {

// The local roots, their operations and the real file-operation engine; once per process.
inline void RegisterDropServices()
{
  static const bool lRegistered = [] {
    ScanTest::RegisterLocalEnumerators();
    RegisterScanRoots();
    RegisterRootClasses();
    RegisterRootOperations();
    RegisterFileOperationEngine();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

// Disposes the roots list at the end, so that the roots the tests made go.
class TDropRootsTearDown : public ::testing::Environment
{
public:
  void TearDown() override
  {
    Ref<IScanRoots> lRoots;
    if (TQivGlobalContainer::TryResolve<IScanRoots>(lRoots))
      if (const Ref<IDisposable> lList = Supports<IDisposable>(lRoots))
        lList->Dispose();
  }
};
inline ::testing::Environment* const gDropRootsTearDown = ::testing::AddGlobalTestEnvironment(new TDropRootsTearDown);

// The end of the operation a drop started (the engine calls it on its pool).
using TDropEnd = TOperationEnd;

// A new file at the bytes pPath holding them, with its missing folders.
inline void WriteFileAt(const QByteArray& pPath)
{
  QDir().mkpath(DecodeFileName(pPath.left(pPath.lastIndexOf('/'))));
  const int lFd = ::open(pPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(lFd, 0) << pPath.constData();
  ASSERT_EQ(::write(lFd, pPath.constData(), pPath.size()), pPath.size());
  ::close(lFd);
}

inline bool ExistsAt(const QByteArray& pPath)
{
  return ::access(pPath.constData(), F_OK) == 0;
}

} // namespace DragDropTest
