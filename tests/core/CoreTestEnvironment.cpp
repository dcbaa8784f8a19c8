// Ends the process-wide worker pool after the last test, while the QCoreApplication still
// exists, as the program's composition root does before it quits: a worker that is still
// delivering a completion must not post to the main thread while Qt tears it down.
#include "core/threading/Qiv.Threading.h"

#include <gtest/gtest.h>

namespace {

class TCoreTestEnvironment : public ::testing::Environment
{
public:
  void TearDown() override { TWorkerPool::Finalize(); }
};

[[maybe_unused]] ::testing::Environment* const gCoreTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TCoreTestEnvironment);

} // namespace
