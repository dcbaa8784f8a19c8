// Lowers the size limit of the files this process writes while it lives, so that a write
// past it fails with EFBIG, as on a full disk, instead of raising SIGXFSZ; the former limit
// and signal handling come back when it goes.
#pragma once

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit
{
public:
  explicit TFileSizeLimit(rlim_t pBytes)
  {
    if (::getrlimit(RLIMIT_FSIZE, &fFormer) != 0)
      return;
    fFormerHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lLimit = fFormer;
    lLimit.rlim_cur = pBytes;
    fApplied = ::setrlimit(RLIMIT_FSIZE, &lLimit) == 0;
  }
  ~TFileSizeLimit()
  {
    if (fFormerHandler == SIG_ERR)
      return;
    ::setrlimit(RLIMIT_FSIZE, &fFormer);
    std::signal(SIGXFSZ, fFormerHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // Whether the lower limit is in force (a fixture that failed fails its test).
  bool Applied() const { return fApplied; }

private:
  rlimit fFormer{};
  void (*fFormerHandler)(int) = SIG_ERR;
  bool fApplied = false;
};
