// The list of names of a ZIP archive as the ZIP target reads it, for comparison with
// Info-ZIP's "unzip -Z1" (the script bench/zip-list-vs-unzip runs both under /usr/bin/time).
//
//   bench_zip_listing ARCHIVE
//       builds the list of names of ARCHIVE through TQivZipFile (the stored entries and the
//       folders they imply), asks every position for its size, compressed size, time and
//       attributes, as a scan does, and prints the names, one a line, then a last line
//       "entries: STORED+IMPLIED" on standard error.
#include "core/base/Qiv.Exceptions.h"
#include "targets/zip/Qiv.ZipFile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
  QCoreApplication lApplication(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_zip_listing ARCHIVE\n");
    return 2;
  }
  try {
    const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(QString::fromLocal8Bit(argv[1]));
    const QStringList lNames = lArchive->GetFileNames();
    int64_t lTotal = 0;
    int lFolders = 0;
    QByteArray lOutput;
    for (int i = 0; i < lNames.size(); ++i) {
      lTotal += lArchive->GetUncompressedSize(i) + lArchive->GetCompressedSize(i) +
                int64_t(lArchive->GetLastModified(i).Date & 1) + lArchive->GetAttributes(i);
      lFolders += lArchive->IsFolder(i) ? 1 : 0;
      lOutput += lNames[i].toUtf8();
      lOutput += '\n';
    }
    std::fwrite(lOutput.constData(), 1, size_t(lOutput.size()), stdout);
    std::fprintf(stderr, "entries: %lld, folders: %d, checksum: %lld\n", static_cast<long long>(lNames.size()),
                 lFolders, static_cast<long long>(lTotal));
    return 0;
  } catch (const Exception& lError) {
    std::fprintf(stderr, "bench_zip_listing: %s\n", qPrintable(lError.Message()));
    return 1;
  }
}
