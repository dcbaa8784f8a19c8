// The native folder enumerator against find(1) on one tree, in the same run: the CPU time
// (user + system) of a walk of the whole tree through the enumerator, reading size and
// allocated space of every item, and that of `find TREE -printf '%s %b\n'` with its
// output thrown away. The cache is warmed by one pass of each first.
//
//   bench_enumerators TREE      (a tree of scripts/make-tree TREE --files 1000000)
//
// Prints both times and the ratio enumerator / find.
#include "enumerators/Qiv.Enumerators.NTApi.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TTotals
{
  int64_t Items = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
};

void Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, TTotals& pTotals)
{
  while (pEnumerator->Next()) {
    ++pTotals.Items;
    pTotals.Size += pEnumerator->GetSize();
    pTotals.Allocated += pEnumerator->GetAllocated();
    if (pEnumerator->IsFolder())
      if (const Ref<IHierarchicalEnumerator> lChild = pEnumerator->GetChildHierarchicalEnumerator())
        Walk(lChild, pTotals);
  }
}

double Seconds(const timeval& pTime)
{
  return double(pTime.tv_sec) + double(pTime.tv_usec) / 1e6;
}

double CpuSeconds(int pWho)
{
  rusage lUsage{};
  ::getrusage(pWho, &lUsage);
  return Seconds(lUsage.ru_utime) + Seconds(lUsage.ru_stime);
}

// Runs find on the tree with its output to /dev/null; false when it could not be run.
bool RunFind(const QByteArray& pTree)
{
  const pid_t lChild = ::fork();
  if (lChild < 0)
    return false;
  if (lChild == 0) {
    const int lNull = ::open("/dev/null", O_WRONLY);
    if (lNull >= 0)
      ::dup2(lNull, STDOUT_FILENO);
    ::execlp("find", "find", pTree.constData(), "-printf", "%s %b\n", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int lStatus = 0;
  ::waitpid(lChild, &lStatus, 0);
  return WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0;
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication lApp(argc, argv);
  QTextStream lOut(stdout);
  if (argc < 2) {
    lOut << "usage: bench_enumerators TREE\n";
    return 2;
  }
  const QByteArray lTreeBytes(argv[1]);
  const QString lTree = QString::fromLocal8Bit(lTreeBytes);

  // Warm the cache (and the enumerator's first-use paths).
  TTotals lWarm;
  Walk(Make<TNTApiEnumerator>(lTree), lWarm);
  if (!RunFind(lTreeBytes)) {
    lOut << "find could not be run\n";
    return 1;
  }

  const double lSelfBefore = CpuSeconds(RUSAGE_SELF);
  TTotals lTotals;
  Walk(Make<TNTApiEnumerator>(lTree), lTotals);
  const double lEnumerator = CpuSeconds(RUSAGE_SELF) - lSelfBefore;

  const double lChildrenBefore = CpuSeconds(RUSAGE_CHILDREN);
  RunFind(lTreeBytes);
  const double lFind = CpuSeconds(RUSAGE_CHILDREN) - lChildrenBefore;

  lOut << "items " << lTotals.Items << ", size " << lTotals.Size << ", allocated " << lTotals.Allocated << '\n';
  lOut << "enumerator CPU " << lEnumerator << " s, find CPU " << lFind << " s, ratio "
       << (lFind > 0 ? lEnumerator / lFind : 0.0) << '\n';
  return 0;
}
