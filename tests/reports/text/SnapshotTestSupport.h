// Shared support of the SQLite snapshot tests: the items of a tree by relative path, the
// column set of a snapshot, a writer whose statements fail or cancel on request, the files
// left in a folder, and a fixture with a scanned tree and the settings an export copies.
#pragma once

#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace SnapshotTest {

using namespace ExportTest;

struct TItem
{
  bool Folder = false;
  int64_t Size = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  QString Owner;
  bool operator==(const TItem&) const = default;
};
using TItems = std::map<QString, TItem>;

// Every item below pFolder by its path of names relative to pFolder; the files of a
// "[Files]" node count as the files of its folder.
inline void Collect(const Ref<IHierarchicalElement>& pFolder, const QString& pPrefix, TItems& pItems)
{
  const TRecursionLevel lLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(lLevel)->GetValue();
  while (lChildren && lChildren->MoveNext()) {
    const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
    if (lChild->GetHierarchicalObjectType() == htFileCollection) {
      Collect(lChild, pPrefix, pItems);
      continue;
    }
    const QString lPath = pPrefix + QLatin1Char('/') + lChild->GetObjectName();
    const bool lFolder = lChild->GetHierarchicalObjectType() == htFolder;
    pItems[lPath] = {lFolder, lChild->GetPlainValue(Own(vt_Size)), lChild->GetPlainValue(Own(vt_Files)),
                     lFolder ? lChild->GetPlainValue(Own(vt_Folders)) : 0, lChild->GetFormattedString(Own(vt_Owner))};
    if (lFolder)
      Collect(lChild, lPath, pItems);
  }
}

inline TItems ItemsOf(const Ref<IHierarchicalElement>& pRoot)
{
  TItems lItems;
  Collect(pRoot, QString(), lItems);
  return lItems;
}

// The items one per line, for messages.
inline std::string Text(const TItems& pItems)
{
  QStringList lLines;
  for (const auto& [lPath, lItem] : pItems)
    lLines << QStringLiteral("%1 %2 size %3 files %4 folders %5 owner %6")
                  .arg(lPath, lItem.Folder ? QStringLiteral("folder") : QStringLiteral("file"))
                  .arg(lItem.Size)
                  .arg(lItem.Files)
                  .arg(lItem.Folders)
                  .arg(lItem.Owner);
  return lLines.join(QLatin1Char('\n')).toStdString();
}

// Name, Size, Owner, Files and two columns of the value tables (a text and a number),
// visible in snapshots.
inline Ref<IViewTypeColumns> SnapshotColumns(bool pWithOwner = true)
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmSQLite});
  QList<TViewType> lTypes{vt_Name, vt_Size, vt_Files, vt_FileType, vt_Percent};
  if (pWithOwner)
    lTypes.insert(2, vt_Owner);
  for (TViewType lType : lTypes) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmSQLite)->SetVisible(true);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

inline void RegisterSnapshotReader()
{
  static const bool lRegistered = [] {
    TSQLiteEnumerator::Register();
    return true;
  }();
  (void)lRegistered;
}

// A snapshot writer whose statement number pFailAt (counted from 1) fails as a full disk,
// or, with a progress control, cancels the export there.
class TFailingSQLiteExport : public TCustomSQLiteExport
{
public:
  TFailingSQLiteExport(const QString& pFile, int pFailAt, Ref<TDummyProgressControl> pCancel = nullptr)
      : TCustomSQLiteExport(pFile)
      , fFailAt(pFailAt)
      , fCancel(std::move(pCancel))
  {
  }
  QString SeenTemporary;
  int Runs = 0;

protected:
  void RunStatement(TSQLiteQuery& pQuery) override
  {
    SeenTemporary = TemporaryPath();
    if (++Runs == fFailAt) {
      if (fCancel)
        fCancel->Cancel();
      else
        throw ESQLiteError(QStringLiteral("database or disk is full"), 13);
    }
    TCustomSQLiteExport::RunStatement(pQuery);
  }

private:
  int fFailAt;
  Ref<TDummyProgressControl> fCancel;
};

// The names in pFolder other than pKeep (temporary files left behind show here).
inline QStringList OtherFiles(const QString& pFolder, const QStringList& pKeep)
{
  QStringList lResult;
  QDirIterator lFiles(pFolder, QDir::Files | QDir::Hidden | QDir::System);
  while (lFiles.hasNext()) {
    const QString lName = QFileInfo(lFiles.next()).fileName();
    if (!pKeep.contains(lName))
      lResult << lName;
  }
  return lResult;
}

class TSnapshot : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    for (TMediaType lMedia : {cmSQLite, cmScreen})
      fSettings.Medium(lMedia).SetUseDetailsViewColumns(false);
    fSettings.Publish(SnapshotColumns());
    RegisterSnapshotReader();
  }
  void Write(const Ref<IHierarchicalElement>& pRoot, const QString& pFile)
  {
    RunExport(Make<TCustomSQLiteExport>(pFile), TreeSettings(pRoot));
  }
  // The snapshot scanned as a scan target.
  Ref<ScanTest::TScanRoot> Read(const QString& pAddress)
  {
    const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(pAddress);
    if (!lRoot->ScanAndWait())
      return nullptr;
    return lRoot;
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
};

inline TSQLiteConnectionPtr Connect(const QString& pFile)
{
  return TQIVSQLiteDatabase::ConnectReadOnly(pFile, true);
}

inline int64_t Scalar(TSQLiteConnection& pConnection, const QString& pSQL, const TSQLiteValues& pValues = {})
{
  TSQLiteQueryPtr lQuery = TQIVSQLiteDatabase::OpenQuery(pSQL, pConnection, pValues);
  return lQuery->Eof() ? -1 : lQuery->FieldAsInteger(0);
}

} // namespace SnapshotTest
