// Support of the scan-file writer's tests: a scanned tree of known files with set times,
// the default columns of the settings, and one export of a tree to a scan file through the
// exporter the container names.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "settings/Korvalin.Options.Columns.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>

namespace ScanFileWriterTest {

using ExportTest::WriteBytes;

// A whole tree with its files' nodes ("[Files]" nodes): what a scan file holds.
inline TRecursionLevel FullTree()
{
  return TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                 THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr);
}

inline TExportSettings ScanFileSettings(const Ref<IHierarchicalElement>& pRootFolder,
                                        const Ref<IQivProgressControl>& pProgress)
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = FullTree();
  lSettings.RootFolder = pRootFolder;
  lSettings.Progress = pProgress ? pProgress : Ref<IQivProgressControl>(Make<TDummyProgressControl>());
  return lSettings;
}

// Writes pRoot's tree to pTarget through the exporter the container names by pKey.
inline void WriteScanFile(const Ref<IHierarchicalElement>& pRootFolder, const QString& pTarget,
                          const Ref<IQivProgressControl>& pProgress = nullptr,
                          const QString& pKey = QStringLiteral("xml"))
{
  const Ref<IExportMaster> lExporter = TQivGlobalContainer::Resolve<IExportMaster>(pKey, {pTarget});
  try {
    lExporter->PerformExport(ScanFileSettings(pRootFolder, pProgress));
  } catch (...) {
    lExporter->Dispose();
    throw;
  }
  lExporter->Dispose();
}

// The default columns of the settings (the XML medium's choice among them).
class TDefaultColumns
{
public:
  // Owner statistics are collected too.
  TDefaultColumns()
  {
    fPublished.Publish(Ref<IViewTypeColumns>(Make<TColumns>()),
                       [](TModelSettings& pSettings) { pSettings.GroupUsers = true; });
  }

private:
  ExportTest::TPublishedExportSettings fPublished;
};

// The child of pFolder named pName; nil when it has none.
inline Ref<IHierarchicalElement> Child(const Ref<IHierarchicalElement>& pFolder, const QString& pName)
{
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pFolder);
  if (!lFolder || !lFolder->GetSubFolders())
    return nullptr;
  const Ref<IEnumerator<Ref<IFolderData>>> lChildren = lFolder->GetSubFolders()->GetEnumerator();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetObjectName() == pName)
      return lChildren->GetCurrent();
  return nullptr;
}

// The names of a folder's entries.
inline QStringList FolderEntries(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- the tree of known files -------------------------------------------------------------------

struct TFixtureFile
{
  const char* Path;
  int Size;
};

// Sizes in whole blocks, so that the space on disk equals the size on common file systems.
inline constexpr TFixtureFile cFixtureFiles[] = {{"a&b <\"x\">.txt", 4096},
                                                 {"readme", 8192},
                                                 {"sub/c.dat", 4096},
                                                 {"sub/deeper/d.log", 12288},
                                                 {"sub/deeper/e.LOG", 4096}};
inline constexpr const char* cFixtureFolders[] = {"sub/deeper", "sub", "empty <\"q\">", ""};

// 2021-03-04 05:06:07 UTC and, for the folders' access times, 2035 (so that reading a folder
// does not move its access time).
inline constexpr int64_t cChangeSeconds = 1614834367;
inline constexpr int64_t cAccessSeconds = 1617000000;
inline constexpr int64_t cFolderAccessSeconds = 2051222400;

inline void SetTimes(const QString& pPath, int64_t pAccess, int64_t pChange)
{
  const timespec lTimes[2] = {{pAccess, 0}, {pChange, 0}};
  ::utimensat(AT_FDCWD, QFile::encodeName(pPath).constData(), lTimes, 0);
}

class TFixtureTree
{
public:
  // The tree's name holds an ampersand, a folder's name the other characters XML escapes.
  TFixtureTree()
  {
    fPath = fFolder.path() + QStringLiteral("/tree & more");
    QDir().mkpath(fPath + QStringLiteral("/sub/deeper"));
    QDir().mkpath(fPath + QStringLiteral("/empty <\"q\">"));
    int lIndex = 0;
    for (const TFixtureFile& lFile : cFixtureFiles) {
      const QString lPath = fPath + QLatin1Char('/') + QString::fromUtf8(lFile.Path);
      WriteBytes(lPath, QByteArray(lFile.Size, 'k'));
      SetTimes(lPath, cAccessSeconds + lIndex, cChangeSeconds + 86400 * lIndex);
      struct stat lStat
      {
      };
      if (::stat(QFile::encodeName(lPath).constData(), &lStat) != 0 || lStat.st_blocks * 512 != lFile.Size)
        fBlocksAsSizes = false;
      ++lIndex;
    }
    for (const char* lFolder : cFixtureFolders)
      SetTimes(fPath + (*lFolder ? QLatin1Char('/') + QString::fromLatin1(lFolder) : QString()), cFolderAccessSeconds,
               cChangeSeconds - 86400);
    fRoot = ScanTest::TScanRoot::Create(fPath);
    if (!fRoot->ScanAndWait())
      fRoot = nullptr;
  }

  bool Valid() const { return fRoot != nullptr; }
  // Every file takes exactly its size on disk (the golden file's space values).
  bool BlocksAsSizes() const { return fBlocksAsSizes; }
  QString Path() const { return fPath; }
  QString Scratch() const { return fFolder.path(); }
  Ref<IHierarchicalRoot> Root() const { return Ref<IHierarchicalRoot>(fRoot.get()); }
  Ref<IHierarchicalElement> RootFolder() const { return fRoot->GetRootFolder(); }

private:
  QTemporaryDir fFolder;
  QString fPath;
  Ref<ScanTest::TScanRoot> fRoot;
  bool fBlocksAsSizes = true;
};

} // namespace ScanFileWriterTest
