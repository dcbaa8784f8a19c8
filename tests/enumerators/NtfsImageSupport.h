// What the NTFS tests share: the fixture images expanded into the test program's private
// temporary folder, and sleuthkit's reading of an image (fls for the names, istat for the
// values of one record), and small byte helpers for the volume corrupters.
#pragma once

#include "core/time/Qiv.FileTime.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.Volume.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <span>

namespace NtfsTest {

// An ntfs-3g mount of an image, unmounted when the object goes (lazily when the plain
// unmount fails, so that nothing stays mounted).
class TNtfsMount
{
public:
  TNtfsMount(QString pImage, QString pMountPoint)
      : fImage(std::move(pImage))
      , fMountPoint(std::move(pMountPoint))
  {
  }
  ~TNtfsMount() { Unmount(); }
  TNtfsMount(const TNtfsMount&) = delete;
  TNtfsMount& operator=(const TNtfsMount&) = delete;

  // Mounts with the given ntfs-3g options (none when empty); the errors of ntfs-3g when
  // that fails, else empty.
  QByteArray Mount(const QString& pOptions)
  {
    Unmount();
    QStringList lArguments;
    if (!pOptions.isEmpty())
      lArguments << QStringLiteral("-o") << pOptions;
    lArguments << fImage << fMountPoint;
    const TProgramRun lRun = RunProgram(QStringLiteral("ntfs-3g"), lArguments);
    fMounted = lRun.Succeeded();
    return fMounted ? QByteArray() : lRun.Errors + lRun.Output;
  }

  void Unmount()
  {
    if (!fMounted)
      return;
    if (!RunProgram(QStringLiteral("umount"), {fMountPoint}).Succeeded())
      RunProgram(QStringLiteral("umount"), {QStringLiteral("-l"), fMountPoint});
    fMounted = false;
  }

private:
  const QString fImage;
  const QString fMountPoint;
  bool fMounted = false;
};

struct TImageCase
{
  const char* Fixture;
  uint32_t ClusterSize;
};

// An image expanded from its fixture for the life of the object.
class TExpandedImage
{
public:
  explicit TExpandedImage(const QString& pFixture)
  {
    const TProgramRun lRun = RunProgram(QStringLiteral("xz"), {QStringLiteral("-dc"), FixturePath(pFixture)});
    fNoXz = !lRun.Started;
    if (!lRun.Succeeded())
      return;
    fPath = fFolder.filePath(QStringLiteral("volume.img"));
    QFile lFile(fPath);
    if (!lFile.open(QIODevice::WriteOnly) || lFile.write(lRun.Output) != lRun.Output.size())
      fPath.clear();
  }
  const QString& Path() const { return fPath; }
  QString Folder() const { return fFolder.path(); }
  // xz could not be run at all (not installed): the caller skips.
  bool NoXz() const { return fNoXz; }

private:
  QTemporaryDir fFolder{QDir::tempPath() + QStringLiteral("/ntfs-XXXXXX")};
  QString fPath;
  bool fNoXz = false;
};

inline bool HasSleuthkit()
{
  return RunProgram(QStringLiteral("fls"), {QStringLiteral("-V")}).Succeeded() &&
         RunProgram(QStringLiteral("istat"), {QStringLiteral("-V")}).Succeeded();
}

// One name as fls lists it.
using TName = std::pair<int64_t, QString>; // parent record, name

struct TFlsEntry
{
  std::set<TName> Names;
  bool Directory = false;
};

// "fls -r -p": every allocated name with its record number and path; parents come before
// their children. Deleted names, alternate streams and the virtual orphan folder are left out.
inline std::map<int64_t, TFlsEntry> ReadFls(const QString& pImage)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), pImage});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  static const QRegularExpression lLine(QStringLiteral("^(\\S)/(\\S) (\\* )?(\\d+)(-\\d+-\\d+)?:\\t(.*)$"));
  std::map<QString, int64_t> lRecordOfPath{{QString(), 5}};
  std::map<int64_t, TFlsEntry> lEntries;
  for (const QByteArray& lBytes : lRun.Output.split('\n')) {
    const QRegularExpressionMatch lMatch = lLine.match(DecodeFileName(lBytes));
    if (!lMatch.hasMatch() || !lMatch.captured(3).isEmpty() || lMatch.captured(1) == u"V")
      continue;
    const int64_t lRecord = lMatch.captured(4).toLongLong();
    const QString lPath = lMatch.captured(6);
    const qsizetype lSlash = lPath.lastIndexOf(u'/');
    // A stream is listed as "name:stream"; for files listed only by their streams (such as
    // $Secure) that is the only line that names them.
    const QString lName = lPath.mid(lSlash + 1).section(u':', 0, 0);
    const QString lParentPath = lSlash < 0 ? QString() : lPath.left(lSlash);
    const auto lParent = lRecordOfPath.find(lParentPath);
    EXPECT_NE(lParent, lRecordOfPath.end()) << lPath.toStdString();
    if (lParent == lRecordOfPath.end())
      continue;
    TFlsEntry& lEntry = lEntries[lRecord];
    lEntry.Names.insert({lParent->second, lName});
    lEntry.Directory = lMatch.captured(1) == u"d";
    if (lEntry.Directory)
      lRecordOfPath[lPath] = lRecord;
  }
  return lEntries;
}

// What istat tells about one record.
struct TIstat
{
  int32_t Links = 0;
  TQivFileTime Created, Modified, Accessed;
  bool Compressed = false;
  bool Sparse = false;
  int64_t Size = 0;             // unnamed data stream
  int64_t Allocated = 0;        // its clusters in bytes (compressed or sparse: the clusters in use)
  int64_t StreamsAllocated = 0; // non-resident named streams
  bool HasNamedStream = false;
};

inline TQivFileTime ParseTime(const QString& pText)
{
  // "2026-12-18 12:35:51.354199700 (UTC)"
  static const QRegularExpression lTime(QStringLiteral("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\.(\\d{9})"));
  const QRegularExpressionMatch lMatch = lTime.match(pText);
  EXPECT_TRUE(lMatch.hasMatch()) << pText.toStdString();
  // Sleuthkit shows a file time of 0 (no date) as this instant (its conversion to Unix
  // seconds wraps).
  if (lMatch.captured(0) == u"2076-11-29 08:54:34.000000000")
    return TQivFileTime();
  QDateTime lDate = QDateTime::fromString(lMatch.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  lDate.setTimeSpec(Qt::UTC);
  return TQivFileTime::FromUnixTime(lDate.toSecsSinceEpoch(), lMatch.captured(2).toUInt());
}

inline TIstat ReadIstat(const QString& pImage, int64_t pRecord, uint32_t pClusterSize)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("istat"),
                                      {QStringLiteral("-z"), QStringLiteral("UTC"), pImage, QString::number(pRecord)});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  TIstat lResult;
  enum { Header, StandardInformation, Other, Attributes } lSection = Header;
  static const QRegularExpression lData(
      QStringLiteral("^Type: \\$DATA \\(128-\\d+\\)\\s+Name: (\\S+)\\s+(Resident|Non-Resident)([^ ]*(?: [A-Za-z]+)*)?"
                     "\\s+size: (\\d+)"));
  // The clusters of the non-resident data attribute being read: whose, and whether holes
  // (cluster 0) count.
  int64_t* lClusters = nullptr;
  bool lCountHoles = true;
  for (const QString& lLine : QString::fromUtf8(lRun.Output).split(u'\n')) {
    if (lLine.startsWith(u"Links: "))
      lResult.Links = lLine.mid(7).toInt();
    else if (lLine.startsWith(u"$STANDARD_INFORMATION"))
      lSection = StandardInformation;
    else if (lLine.startsWith(u"$FILE_NAME") || lLine.startsWith(u"$OBJECT_ID"))
      lSection = Other;
    else if (lLine.startsWith(u"Attributes:"))
      lSection = Attributes;
    else if (lSection == StandardInformation && lLine.startsWith(u"Flags: ")) {
      lResult.Compressed = lLine.contains(u"Compressed");
      lResult.Sparse = lLine.contains(u"Sparse");
    } else if (lSection == StandardInformation && lLine.startsWith(u"Created:"))
      lResult.Created = ParseTime(lLine);
    else if (lSection == StandardInformation && lLine.startsWith(u"File Modified:"))
      lResult.Modified = ParseTime(lLine);
    else if (lSection == StandardInformation && lLine.startsWith(u"Accessed:"))
      lResult.Accessed = ParseTime(lLine);
    else if (lSection == Attributes && lLine.startsWith(u"Type: ")) {
      lClusters = nullptr;
      const QRegularExpressionMatch lMatch = lData.match(lLine);
      if (!lMatch.hasMatch())
        continue;
      const bool lNamed = lMatch.captured(1) != u"N/A";
      const bool lResident = lMatch.captured(2) == u"Resident";
      lResult.HasNamedStream |= lNamed;
      if (!lNamed)
        lResult.Size += lMatch.captured(4).toLongLong();
      if (!lResident) {
        lClusters = lNamed ? &lResult.StreamsAllocated : &lResult.Allocated;
        lCountHoles = !lMatch.captured(3).contains(u"Compressed") && !lMatch.captured(3).contains(u"Sparse");
      }
    } else if (lSection == Attributes && lClusters) {
      for (const QString& lCluster : lLine.split(u' ', Qt::SkipEmptyParts))
        if (lCountHoles || lCluster != u"0")
          *lClusters += pClusterSize;
    }
  }
  return lResult;
}

// Every record of the table decoded, extension records merged into their base records.

inline QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

inline bool WriteAll(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

template <class T>
void Put(QByteArray& pBytes, qsizetype pOffset, T pValue)
{
  std::memcpy(pBytes.data() + pOffset, &pValue, sizeof(T));
}

inline std::span<const uint8_t> Bytes(const QByteArray& pBytes)
{
  return {reinterpret_cast<const uint8_t*>(pBytes.constData()), size_t(pBytes.size())};
}

// Where a record's bytes lie in an image (a record may straddle two extents: each field is
// looked up where it is).
inline qsizetype LocateInImage(const TNtfsVolume& pVolume, int64_t pRecord, qsizetype pOffsetInRecord)
{
  const TNtfsBootSector& lBoot = pVolume.GetBootSector();
  int64_t lVirtual = pRecord * lBoot.BytesPerFileRecordSegment + pOffsetInRecord;
  for (const TDataRuns::TRun& lRun : pVolume.GetMftDataRuns().GetRuns()) {
    const int64_t lRunBytes = lRun.Length * lBoot.BytesPerCluster;
    if (lVirtual < lRunBytes)
      return qsizetype(lRun.LCN * lBoot.BytesPerCluster + lVirtual);
    lVirtual -= lRunBytes;
  }
  return -1;
}

} // namespace NtfsTest
