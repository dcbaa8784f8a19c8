// The content search over a folder of text files, for comparison with grep (the script
// bench/search-vs-grep runs both under /usr/bin/time).
//
//   bench_content_search [--threads N] [--ignore-case] WORD DIR
//       searches every file below DIR for WORD with N threads (default 8) and prints the
//       number of files that contain it (errors go to standard error; symbolic links are
//       not searched);
//   bench_content_search --generate DIR [--files N] [--mib M] [--word WORD] [--seed S]
//       writes N UTF-8 text files (default 2000) of M MiB in total (default 1024) into
//       DIR, in 20 subfolders: words of a small vocabulary in lines of about 80
//       characters; every tenth file holds WORD (default "zanzibar") once and every
//       twentieth, offset by five, holds it capitalised, each at a random place. The same
//       arguments always give the same bytes.
#include "classification/content/Qiv.SearchUtils.h"
#include "core/base/Qiv.Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every machine.
class TRandom
{
public:
  explicit TRandom(uint64_t pSeed)
      : fState(pSeed)
  {
  }
  uint64_t Next()
  {
    uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t pLimit) { return Next() % pLimit; }

private:
  uint64_t fState;
};

const char* const cWords[] = {
    "the",     "of",      "and",    "storage", "volume", "folder",      "size",       "tree",    "scan",    "report",
    "disk",    "space",   "file",   "owner",   "group",  "quota",       "backup",     "archive", "media",   "project",
    "build",   "output",  "cache",  "index",   "table",  "column",      "value",      "record",  "history", "summary",
    "partial", "total",   "free",   "used",    "limit",  "growth",      "weekly",     "monthly", "yearly",  "server",
    "client",  "network", "share",  "mount",   "device", "block",       "sector",     "copy",    "move",    "delete",
    "filter",  "pattern", "search", "content", "result", "document",    "picture",    "music",   "video",   "temporary",
    "Lorem",   "ipsum",   "dolor",  "sit",     "amet",   "Consectetur", "adipiscing", "elit"};

int Generate(const QString& pDir, int pFiles, int64_t pMiB, const QByteArray& pWord, uint64_t pSeed)
{
  if (pFiles <= 0 || pMiB <= 0) {
    std::fprintf(stderr, "nothing to generate\n");
    return 2;
  }
  const int64_t lAverage = pMiB * 1024 * 1024 / pFiles;
  QByteArray lCapitalised = pWord;
  if (!lCapitalised.isEmpty())
    lCapitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(lCapitalised[0])));
  TRandom lRandom(pSeed);
  std::string lBuffer;
  for (int i = 0; i < pFiles; ++i) {
    const QString lFolder = QStringLiteral("%1/d%2").arg(pDir).arg(i % 20, 2, 10, QLatin1Char('0'));
    if (!QDir().mkpath(lFolder)) {
      std::fprintf(stderr, "cannot create %s\n", qPrintable(lFolder));
      return 1;
    }
    // Sizes from half to one and a half times the average.
    const int64_t lSize = lAverage / 2 + static_cast<int64_t>(lRandom.Below(static_cast<uint64_t>(lAverage) + 1));
    const QByteArray* lInsert = i % 10 == 0 ? &pWord : (i % 20 == 5 ? &lCapitalised : nullptr);
    const int64_t lInsertAt = lInsert ? static_cast<int64_t>(lRandom.Below(static_cast<uint64_t>(lSize))) : -1;
    lBuffer.clear();
    lBuffer.reserve(static_cast<size_t>(lSize + 128));
    int lLine = 0;
    while (static_cast<int64_t>(lBuffer.size()) < lSize) {
      if (lInsert && static_cast<int64_t>(lBuffer.size()) >= lInsertAt) {
        lBuffer.append(lInsert->constData(), static_cast<size_t>(lInsert->size()));
        lBuffer.push_back(' ');
        lLine += static_cast<int>(lInsert->size()) + 1;
        lInsert = nullptr;
      }
      const char* lWord = cWords[lRandom.Below(std::size(cWords))];
      lBuffer.append(lWord);
      lLine += static_cast<int>(std::strlen(lWord));
      if (lLine >= 80) {
        lBuffer.push_back('\n');
        lLine = 0;
      } else {
        lBuffer.push_back(' ');
        ++lLine;
      }
    }
    const QString lPath = QStringLiteral("%1/f%2.txt").arg(lFolder).arg(i, 5, 10, QLatin1Char('0'));
    std::FILE* lFile = std::fopen(QFile::encodeName(lPath).constData(), "wb");
    if (!lFile || std::fwrite(lBuffer.data(), 1, lBuffer.size(), lFile) != lBuffer.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(lPath));
      if (lFile)
        std::fclose(lFile);
      return 1;
    }
    std::fclose(lFile);
  }
  return 0;
}

int Search(const QString& pWord, const QString& pDir, int pThreads, bool pIgnoreCase)
{
  std::vector<QString> lFiles;
  // Symbolic links are left out, as grep -r and rg leave them.
  QDirIterator lIterator(pDir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (lIterator.hasNext())
    lFiles.push_back(lIterator.next());
  std::atomic<size_t> lNext{0};
  std::atomic<int64_t> lMatches{0};
  std::atomic<int64_t> lErrors{0};
  std::vector<std::thread> lWorkers;
  for (int t = 0; t < pThreads; ++t)
    lWorkers.emplace_back([&] {
      for (size_t i = lNext++; i < lFiles.size(); i = lNext++) {
        try {
          if (TFileContentSearch::FileContains(lFiles[i], pWord, pIgnoreCase, false))
            ++lMatches;
        } catch (const Exception& e) {
          ++lErrors;
          std::fprintf(stderr, "%s: %s\n", qPrintable(lFiles[i]), qPrintable(e.Message()));
        }
      }
    });
  for (std::thread& lWorker : lWorkers)
    lWorker.join();
  std::printf("%lld\n", static_cast<long long>(lMatches.load()));
  return lErrors.load() == 0 ? 0 : 1;
}

int Usage()
{
  std::fprintf(stderr, "usage: bench_content_search [--threads N] [--ignore-case] WORD DIR\n"
                       "       bench_content_search --generate DIR [--files N] [--mib M] [--word WORD] [--seed S]\n");
  return 2;
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication lApplication(argc, argv);
  const QStringList lArguments = QCoreApplication::arguments().mid(1);
  int lThreads = 8;
  bool lIgnoreCase = false;
  QString lGenerate;
  int lFiles = 2000;
  int64_t lMiB = 1024;
  QString lWord = QStringLiteral("zanzibar");
  uint64_t lSeed = 20241;
  QStringList lPositional;
  for (qsizetype i = 0; i < lArguments.size(); ++i) {
    const QString& a = lArguments[i];
    const bool lHasValue = i + 1 < lArguments.size();
    bool lOk = true;
    if (a == u"--threads" && lHasValue)
      lThreads = lArguments[++i].toInt(&lOk);
    else if (a == u"--ignore-case")
      lIgnoreCase = true;
    else if (a == u"--generate" && lHasValue)
      lGenerate = lArguments[++i];
    else if (a == u"--files" && lHasValue)
      lFiles = lArguments[++i].toInt(&lOk);
    else if (a == u"--mib" && lHasValue)
      lMiB = lArguments[++i].toLongLong(&lOk);
    else if (a == u"--word" && lHasValue)
      lWord = lArguments[++i];
    else if (a == u"--seed" && lHasValue)
      lSeed = lArguments[++i].toULongLong(&lOk);
    else if (a.startsWith(u"--"))
      return Usage();
    else
      lPositional << a;
    if (!lOk)
      return Usage();
  }
  if (!lGenerate.isEmpty())
    return lPositional.isEmpty() ? Generate(lGenerate, lFiles, lMiB, lWord.toUtf8(), lSeed) : Usage();
  if (lPositional.size() != 2 || lThreads < 1 || lThreads > 256)
    return Usage();
  return Search(lPositional[0], lPositional[1], lThreads, lIgnoreCase);
}
