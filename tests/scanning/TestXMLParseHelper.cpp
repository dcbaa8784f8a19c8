// The scan-file root prefix and the step that finishes a comparison, on real folder nodes.
#include "scanning/Qiv.XML.DiskSpaceParser.h"
#include "tests/sizetree/FolderTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(XMLParseHelperTest, ThePrefixIsAddedAndRemovedOnce)
{
  // The prefix matches in any letter case, but only at the very start and only with its colon, so
  // "xdsmxml:/data" and "dsmxml/data" come back whole. One call strips one prefix:
  // "dsmxml:dsmxml:/data" gives "dsmxml:/data", not "/data".
  const struct
  {
    const char* Address;
    const char* Path;
  } cCases[] = {
      {"dsmxml:/data/scan", "/data/scan"},
      {"DSMXML:/data/scan", "/data/scan"},
      {"DsmXml:/data", "/data"},
      {"dsmxml:dsmxml:/data", "dsmxml:/data"},
      {"dsmxml:", ""},
      {"/data/scan", "/data/scan"},
      {"xdsmxml:/data", "xdsmxml:/data"},
      {"dsmxml/data", "dsmxml/data"},
      {"", ""},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Address);
    EXPECT_EQ(TXMLParseHelper::ParseXMLProtocol(QString::fromUtf8(lCase.Address)), QString::fromUtf8(lCase.Path));
  }
  // Building adds the prefix even to a path that already begins with it: "dsmxml:/x" becomes
  // "dsmxml:dsmxml:/x", and the single removal gives "dsmxml:/x" back. An empty path becomes the
  // bare prefix, which still counts as an XML address.
  for (const char* lPath : {"/data/scan", "dsmxml:/x", "", "C:\\old scan"}) {
    SCOPED_TRACE(lPath);
    const QString lAddress = TXMLParseHelper::BuildProtocolString(QString::fromUtf8(lPath));
    EXPECT_EQ(lAddress, QStringLiteral("dsmxml:") + QString::fromUtf8(lPath));
    EXPECT_TRUE(TXMLParseHelper::HasXMLProtocol(lAddress));
    EXPECT_EQ(TXMLParseHelper::ParseXMLProtocol(lAddress), QString::fromUtf8(lPath));
  }
}

// A root with a real root folder that supplies comparison data and counts the finished
// notifications it sends; GetCompareData raises when asked to.
class TComparingRoot : public TFolderTestRoot, public virtual ICompareDataProvider
{
public:
  Ref<IHierarchicalElement> GetRootFolder() override { return Folder; }
  // Counts before passing the call on to the base, so the tests see each finished notification
  // whatever the base does with it.
  void Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    if (pOperation == tvoFinished) {
      Finished++;
      FinishedWith = pValue.get();
    }
    TFolderTestRoot::Notify(pValue, pOperation);
  }
  TCompareData GetCompareData() override
  {
    if (FailCompareData)
      throw EInvalidOperation(QStringLiteral("no data"));
    return CompareData;
  }
  Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>&) override { return nullptr; }

  Ref<TFolderData> Folder;
  TCompareData CompareData;
  bool FailCompareData = false;
  int Finished = 0;
  // Kept only to compare identity; it holds no reference, so it must not be used to reach the
  // folder.
  IHierarchicalObject* FinishedWith = nullptr;
};

// Names come in the order of the enumerator, so a comparison with a fixed list also checks the
// order.
QStringList Placeholders(const Ref<TFolderData>& pFolder)
{
  QStringList lNames;
  Ref<IEnumerator<Ref<IFolderData>>> lChildren = pFolder->GetSubFolders()->GetEnumerator();
  while (lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetFolderState().Contains(fsIsDummyForComparison))
      lNames.append(lChildren->GetCurrent()->GetObjectName());
  return lNames;
}

class AfterCompareRoot : public ::testing::Test
{
protected:
  // "kept" exists on both sides, while "gone" and "lost" exist only below the older start node;
  // these two are the placeholders a comparison has to add.
  AfterCompareRoot()
  {
    fRoot->Folder = MakeRootFolder(fRoot.get());
    AddFolder(fRoot->Folder, QStringLiteral("kept"));
    // The comparison starts below the older root's root folder: its own root folder
    // holds other names, which must not be used.
    Ref<TFolderData> lOldRootFolder = MakeRootFolder(fOldRoot.get(), QStringLiteral("older"));
    AddFolder(lOldRootFolder, QStringLiteral("not-the-start"));
    fOldStart = MakeRootFolder(fOldRoot.get(), QStringLiteral("DUMMY"));
    for (const char* lName : {"gone", "kept", "lost"})
      AddFolder(fOldStart, QString::fromLatin1(lName));
    fRoot->CompareData.CompareRoot = fOldRoot;
    fRoot->CompareData.fCompareStartNode = fOldStart;
    fRoot->CompareData.CompareType = sctXML;
    // Held so that the destructor can still remove this folder; the local reference ends with the
    // constructor.
    fOldFolders.append(lOldRootFolder);
  }
  ~AfterCompareRoot() override
  {
    // Drops the comparison's references to the older root and its start node before the nodes
    // themselves are removed.
    fRoot->CompareData = TCompareData();
    fRoot->Folder->Remove(false);
    fOldStart->Remove(false);
    for (const Ref<TFolderData>& lFolder : fOldFolders)
      lFolder->Remove(false);
  }

  Ref<TComparingRoot> fRoot = Make<TComparingRoot>();
  Ref<TFolderTestRoot> fOldRoot = Make<TFolderTestRoot>();
  Ref<TFolderData> fOldStart;
  QList<Ref<TFolderData>> fOldFolders;
};

TEST_F(AfterCompareRoot, FinishesByTheStateWord)
{
  // Disposed wins over a pending comparison and leaves everything as it was. Terminated loses
  // rsComparing without gaining rsCompared: it still notifies, but adds no placeholders.
  // rsCompared without rsComparing means the work is already done, so nothing happens a second
  // time.
  const struct
  {
    const char* Name;
    TRootStates Before;
    TRootStates After;
    bool Notified;
    bool Placeholders;
  } cCases[] = {
      {"pending comparison", rsModifiable | rsComparing, rsModifiable | rsCompared, true, true},
      {"nothing set", 0, rsCompared, true, true},
      {"compared again while pending", rsCompared | rsComparing, rsCompared, true, true},
      {"terminated: only the pending bit goes", rsTerminated | rsComparing, rsTerminated, true, false},
      {"disposed: untouched", rsDisposed | rsComparing, rsDisposed | rsComparing, false, false},
      {"already compared, nothing pending: untouched", rsCompared | rsScanFinished, rsCompared | rsScanFinished, false,
       false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fRoot->State = lCase.Before;
    fRoot->Finished = 0;
    fRoot->FinishedWith = nullptr;
    // All rows share one folder. The first three set this flag, so without clearing it here the
    // terminated row would find it still set and fail.
    fRoot->Folder->ChangeFolderStatesInterlocked({}, {fsDummySubFoldersAdded});

    TXMLParseHelper::AfterCompareRoot(fRoot);
    EXPECT_EQ(fRoot->State.load(), lCase.After);
    EXPECT_EQ(fRoot->Finished, lCase.Notified ? 1 : 0);
    if (lCase.Notified) {
      EXPECT_EQ(fRoot->FinishedWith, static_cast<IHierarchicalObject*>(fRoot->Folder.get()));
    }
    EXPECT_EQ(fRoot->Folder->GetFolderState().Contains(fsDummySubFoldersAdded), lCase.Placeholders);
  }
  // Placeholders come from the start node: what only the older tree has below it.
  EXPECT_EQ(Placeholders(fRoot->Folder), (QStringList{QStringLiteral("gone"), QStringLiteral("lost")}));
}

// The exception reaches the caller, yet rsComparing has given way to rsCompared, rsModifiable is
// kept and one finished notification was sent. Otherwise a failed comparison would stay pending
// for good.
TEST_F(AfterCompareRoot, AFailureStillClearsThePendingComparisonAndNotifies)
{
  fRoot->State = rsModifiable | rsComparing;
  fRoot->FailCompareData = true;
  EXPECT_THROW(TXMLParseHelper::AfterCompareRoot(fRoot), EInvalidOperation);
  EXPECT_EQ(fRoot->State.load(), rsModifiable | rsCompared);
  EXPECT_EQ(fRoot->Finished, 1);
  EXPECT_TRUE(Placeholders(fRoot->Folder).isEmpty());
}

TEST_F(AfterCompareRoot, ARootWithoutComparisonDataOnlyChangesState)
{
  auto lRoot = Make<TFolderTestRoot>();
  lRoot->State = rsComparing;
  TXMLParseHelper::AfterCompareRoot(lRoot);
  EXPECT_EQ(lRoot->State.load(), rsCompared);
  // A null root is accepted and must not raise.
  TXMLParseHelper::AfterCompareRoot(nullptr);
}

} // namespace
