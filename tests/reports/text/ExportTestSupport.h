// Shared support of the report exporter tests: a small scanned tree of known files, the
// settings snapshot an export copies (media settings, column set, sort column), running one
// exporter to a file, and a reader of CSV text as RFC 4180 defines it.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace ExportTest {

inline QByteArray ReadBytes(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

inline const QByteArray& Bom()
{
  static const QByteArray lBom("\xEF\xBB\xBF", 3);
  return lBom;
}

// The rows of CSV text (RFC 4180: quoted fields may hold separators, doubled quotes and line
// breaks; records end with CR LF). pOk is false for malformed text.
inline QList<QStringList> ReadCsv(const QString& pText, QChar pSeparator, bool& pOk)
{
  QList<QStringList> lRows;
  QStringList lRow;
  QString lField;
  bool lQuoted = false;
  bool lWasQuoted = false;
  pOk = true;
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar c = pText.at(i);
    if (lQuoted) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < pText.size() && pText.at(i + 1) == QLatin1Char('"')) {
          lField += c;
          ++i;
        } else
          lQuoted = false;
      } else
        lField += c;
    } else if (c == QLatin1Char('"')) {
      if (!lField.isEmpty() || lWasQuoted)
        pOk = false;
      lQuoted = lWasQuoted = true;
    } else if (c == pSeparator) {
      lRow.append(lField);
      lField.clear();
      lWasQuoted = false;
    } else if (c == QLatin1Char('\r') && i + 1 < pText.size() && pText.at(i + 1) == QLatin1Char('\n')) {
      lRow.append(lField);
      lRows.append(lRow);
      lRow.clear();
      lField.clear();
      lWasQuoted = false;
      ++i;
    } else {
      if (lWasQuoted || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        pOk = false;
      lField += c;
    }
  }
  if (lQuoted || !lField.isEmpty() || !lRow.isEmpty())
    pOk = false;
  return lRows;
}

// The snapshot an export copies, published for the life of the object; the former one comes
// back afterwards.
class TPublishedExportSettings
{
public:
  TPublishedExportSettings()
      : fFormer(TModelSettings::Current())
      , fMedia(Make<TMediaOptions>())
  {
  }
  ~TPublishedExportSettings() { TModelSettings::SetCurrent(fFormer); }
  TPublishedExportSettings(const TPublishedExportSettings&) = delete;
  TPublishedExportSettings& operator=(const TPublishedExportSettings&) = delete;

  TMediaSettings& Medium(TMediaType pMedia) { return *fMedia->GetItem(pMedia); }
  // Publishes the media, pColumns (may be nil) and the rest as pChange leaves them.
  void Publish(const Ref<IViewTypeColumns>& pColumns, const std::function<void(TModelSettings&)>& pChange = {})
  {
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->MediaOptions = Ref<IMediaOptions>(fMedia);
    lSettings->Columns = pColumns;
    lSettings->SortBy = Own(vt_Name);
    lSettings->ExportTitle = QStringLiteral("Report title");
    if (pChange)
      pChange(*lSettings);
    TModelSettings::SetCurrent(lSettings);
  }

private:
  std::shared_ptr<const TModelSettings> fFormer;
  Ref<TMediaOptions> fMedia;
};

// Name, Size and Files, visible in text and CSV reports; text widths 12, 9 and 5.
inline Ref<IViewTypeColumns> CustomColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmText, cmCSV});
  const std::pair<TViewType, int> cColumns[] = {{vt_Name, 12}, {vt_Size, 9}, {vt_Files, 5}};
  for (const auto& [lType, lWidth] : cColumns) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    const Ref<IColumn> lColumn = lSet->GetColumn(Own(lType));
    for (TMediaType lMedia : {cmText, cmCSV})
      lColumn->GetMedia()->GetItem(lMedia)->SetVisible(true);
    lColumn->GetMedia()->GetItem(cmText)->SetWidth(lWidth);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

// A scanned tree of known files:
//   a.txt (10 bytes), "b c.log" (200), q"uote,x.txt (3), sub/c.dat (1), sub/deeper/d (30)
class TScannedTree
{
public:
  TScannedTree()
  {
    fPath = fFolder.path() + QStringLiteral("/tree");
    const std::pair<const char*, int> cFiles[] = {
        {"a.txt", 10}, {"b c.log", 200}, {"q\"uote,x.txt", 3}, {"sub/c.dat", 1}, {"sub/deeper/d", 30}};
    QDir().mkpath(fPath + QStringLiteral("/sub/deeper"));
    for (const auto& [lName, lSize] : cFiles)
      WriteBytes(fPath + QLatin1Char('/') + QString::fromUtf8(lName), QByteArray(lSize, 'x'));
    Scan(fPath);
  }
  // A tree somebody else built.
  explicit TScannedTree(const QString& pPath) { Scan(pPath); }

  bool Valid() const { return fRoot && fFolder.isValid(); }
  QString Path() const { return fPath; }
  Ref<IHierarchicalElement> RootFolder() const { return fRoot->GetRootFolder(); }
  // A folder beside the tree for the reports.
  QString Report(const QString& pName) const { return fFolder.path() + QLatin1Char('/') + pName; }

private:
  void Scan(const QString& pPath)
  {
    fPath = pPath;
    const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(pPath);
    if (lRoot->ScanAndWait())
      fRoot = lRoot;
  }

  QTemporaryDir fFolder;
  QString fPath;
  Ref<ScanTest::TScanRoot> fRoot;
};

// The level of the tree tests: folders and files at any depth.
inline TRecursionLevel FoldersAndFiles()
{
  return TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder, htFile},
                                 nullptr);
}

// Settings that export pRoot's rows through the scan tree's view model (sorted by name).
inline TExportSettings TreeSettings(const Ref<IHierarchicalElement>& pRoot)
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = FoldersAndFiles();
  lSettings.RootFolder = pRoot;
  lSettings.Presenter = {Ref<IInterface>(Make<TDefaultHierarchicalViewModelProvider>(QString()))};
  lSettings.Progress = Make<TDummyProgressControl>();
  return lSettings;
}

// Runs pExporter once (PerformExport, Dispose).
inline void RunExport(const Ref<TBaseExport>& pExporter, const TExportSettings& pSettings)
{
  try {
    pExporter->PerformExport(pSettings);
  } catch (...) {
    pExporter->Dispose();
    throw;
  }
  pExporter->Dispose();
}

// The file nodes a folder holds now (without filling any), its "[Files]" node's included.
inline int LoadedFiles(const Ref<IHierarchicalElement>& pFolder)
{
  int lCount = 0;
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pFolder);
  for (const Ref<IFolderData>& lHolder : {lFolder, lFolder ? lFolder->GetFilesNode() : nullptr})
    if (const Ref<IFolderDataList> lChildren = lHolder ? lHolder->GetSubFolders() : nullptr)
      for (int i = 0; i < lChildren->GetCount(); ++i)
        lCount += lChildren->GetItem(i)->GetHierarchicalObjectType() == htFile ? 1 : 0;
  return lCount;
}

} // namespace ExportTest
