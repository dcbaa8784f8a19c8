// The files of a generated tree dated into every file-age interval of the default file ages
// (1 day, 1 week, 1 month, 6 months, 1 year, 2 years, older): the n-th file that the folder
// walk meets goes into interval n mod 7, its modification time well inside the interval.
#pragma once

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <functional>

namespace DatedTree {

// Days back for the files of interval i: each well inside its interval.
inline constexpr int cDaysBack[] = {0, 4, 18, 100, 270, 540, 1500};
inline constexpr int cIntervals = 7;

// Dates every file below pPath and tells pDated of each (its interval, its size); false when
// a file cannot be dated.
inline bool DateFiles(const QString& pPath, const std::function<void(int, qint64)>& pDated = {})
{
  const QDateTime lNow = QDateTime::currentDateTime();
  int lIndex = 0;
  QDirIterator lFiles(pPath, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (lFiles.hasNext()) {
    QFile lFile(lFiles.next());
    const int lInterval = lIndex++ % cIntervals;
    if (!lFile.open(QIODevice::ReadWrite) ||
        !lFile.setFileTime(lNow.addDays(-cDaysBack[lInterval]), QFileDevice::FileModificationTime))
      return false;
    if (pDated)
      pDated(lInterval, lFile.size());
  }
  return true;
}

} // namespace DatedTree
