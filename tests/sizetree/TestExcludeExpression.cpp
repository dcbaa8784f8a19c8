// The condition that excludes a node from later scans: folders and files by display path,
// the "[Files]" node by the files directly in its folder, in the node's own delimiter.
#include "expressions/Qiv.Expressions.h"
#include "sizetree/Korvalin.ExcludeExpression.h"
#include "tests/classification/ClassificationTestItems.h"
#include "tests/sizetree/FolderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A node as the exclusion sees it: its type, display path, full path and delimiter.
class TExcludedNode : public TTestItem, public virtual IHierarchicalObject
{
public:
  TExcludedNode(THierarchicalObjectType pType, const QString& pDisplayPath, const QString& pFullPath,
                const QString& pDelimiter)
      : TTestItem(pFullPath, pType != htFile)
      , fType(pType)
      , fDisplayPath(pDisplayPath)
      , fDelimiter(pDelimiter)
  {
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == TViewTypeHelper::ToMetaData(vt_DisplayPath))
      return fDisplayPath;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_PathDelimiter))
      return fDelimiter;
    return TTestItem::GetFormattedString(pViewType);
  }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override { return nullptr; }
  void Assign(const Ref<IHierarchicalBase>&) override {}

private:
  THierarchicalObjectType fType;
  QString fDisplayPath;
  QString fDelimiter;
};

Ref<IHierarchicalObject> Node(THierarchicalObjectType pType, const QString& pDisplayPath,
                              const QString& pDelimiter = QStringLiteral("/"))
{
  return Make<TExcludedNode>(pType, pDisplayPath, pDisplayPath, pDelimiter);
}

bool Matches(const Ref<IExpression>& pExpression, const QString& pPath, bool pFolder = false)
{
  Ref<IHierarchicalBase> lItem = pFolder ? Ref<IHierarchicalBase>(FolderItem(pPath)) : FileItem(pPath);
  return pExpression->Matches(lItem.get())->Value() == TMatchResultValue::Match;
}

TEST(ExcludeExpression, FoldersAndFilesByTheirDisplayPath)
{
  struct TCase
  {
    THierarchicalObjectType Type;
    const char* DisplayPath;
    const char* Value; // the condition's value
  };
  const TCase lCases[] = {
      {htFolder, "/data/old/", "/data/old"},
      {htFolder, "/data/old", "/data/old"},
      {htFile, "/data/a.txt", "/data/a.txt"},
      // The root keeps its only character.
      {htFolder, "/", "/"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.DisplayPath);
    Ref<IExpression> lExpression = CreateExcludeExpression(Node(lCase.Type, QString::fromUtf8(lCase.DisplayPath)));
    auto* lCondition = dynamic_cast<TStringExpression*>(lExpression.get());
    ASSERT_TRUE(lCondition);
    EXPECT_EQ(lCondition->GetValue(), QString::fromUtf8(lCase.Value));
    EXPECT_EQ(lCondition->GetOperator(), TStringOperator::Equals);
    EXPECT_EQ(lCondition->GetMetaData(), TViewTypeHelper::ToMetaData(vt_DisplayPath));
    EXPECT_FALSE(lCondition->GetNegated());
    EXPECT_FALSE(lCondition->GetWholeWordOnly());
    EXPECT_FALSE(lCondition->GetCaseSensitive());
  }
  Ref<IExpression> lFolder = CreateExcludeExpression(Node(htFolder, QStringLiteral("/data/old/")));
  EXPECT_TRUE(Matches(lFolder, QStringLiteral("/data/old"), true));
  // Paths of local items are equal only when they are the same text.
  EXPECT_FALSE(Matches(lFolder, QStringLiteral("/Data/OLD"), true));
  EXPECT_FALSE(Matches(lFolder, QStringLiteral("/data/older"), true));
  EXPECT_FALSE(Matches(lFolder, QStringLiteral("/data/old/x.txt")));
}

TEST(ExcludeExpression, FilesNodeMatchesTheFilesDirectlyInItsFolder)
{
  struct TCase
  {
    const char* Folder;
    const char* Delimiter;
    const char* Pattern;
    std::vector<const char*> Matched;
    std::vector<const char*> NotMatched;
  };
  const TCase lCases[] = {
      {"/data/docs",
       "/",
       "(?-i)^\\/data\\/docs\\/[^\\/]*\\.[^\\/]*$",
       {"/data/docs/a.txt", "/data/docs/B.PDF", "/data/docs/.hidden"},
       // Local paths that differ in letter case are other folders.
       {"/data/docs/README", "/data/docs/sub/a.txt", "/data/docsx/a.txt", "/other/data/docs/a.txt.bak/x",
        "/other/data/docs/a.txt", "/DATA/Docs/B.PDF"}},
      // Characters with a meaning in regular expressions stand for themselves.
      {"/data/a (1).b+c[2]/",
       "/",
       nullptr,
       {"/data/a (1).b+c[2]/f.txt"},
       {"/data/a 1.bbc2/f.txt", "/data/a (1)xb+c[2]/f.txt", "/data/a (1).b+c[2]/sub/f.txt"}},
      // A local name may hold "\": it is part of the name, not a delimiter.
      {"/data/back\\slash",
       "/",
       nullptr,
       {"/data/back\\slash/a.txt", "/data/back\\slash/a\\b.txt"},
       {"/data/back/slash/a.txt", "/data/back\\slash/s/a.txt"}},
      // Bytes that are no UTF-8, decoded into the private-use block, stand for themselves.
      {"/data/\xee\xbe\x80x\xee\xbf\xbf",
       "/",
       nullptr,
       {"/data/\xee\xbe\x80x\xee\xbf\xbf/a.txt", "/data/\xee\xbe\x80x\xee\xbf\xbf/\xee\xbe\x81.\xee\xbe\x82"},
       {"/data/\xee\xbe\x81x\xee\xbf\xbf/a.txt", "/data/\xee\xbe\x80x\xee\xbf\xbf/sub/a.txt",
        "/data/\xee\xbe\x80X\xee\xbf\xbf/a.txt"}},
      // A target that uses "\" keeps it.
      {"C:\\Temp",
       "\\",
       "^C\\:\\\\Temp\\\\[^\\\\]*\\.[^\\\\]*$",
       {"C:\\Temp\\a.log", "c:\\temp\\b.c"},
       {"C:\\Temp\\sub\\a.log", "C:\\Temp\\noext", "C:\\Tempx\\a.log", "D:\\C:\\Temp\\a.log"}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Folder);
    Ref<IExpression> lExpression = CreateExcludeExpression(
        Node(htFileCollection, QString::fromUtf8(lCase.Folder), QString::fromUtf8(lCase.Delimiter)));
    auto* lCondition = dynamic_cast<TStringExpression*>(lExpression.get());
    ASSERT_TRUE(lCondition);
    EXPECT_EQ(lCondition->GetOperator(), TStringOperator::MatchesRegEx);
    EXPECT_EQ(lCondition->GetMetaData(), TViewTypeHelper::ToMetaData(vt_DisplayPath));
    EXPECT_FALSE(lCondition->GetNegated());
    if (lCase.Pattern) {
      EXPECT_EQ(lCondition->GetValue(), QString::fromUtf8(lCase.Pattern));
    }
    for (const char* lPath : lCase.Matched)
      EXPECT_TRUE(Matches(lExpression, QString::fromUtf8(lPath))) << lPath;
    for (const char* lPath : lCase.NotMatched)
      EXPECT_FALSE(Matches(lExpression, QString::fromUtf8(lPath))) << lPath;
  }
}

TEST(ExcludeExpression, NothingForOtherNodes)
{
  EXPECT_FALSE(CreateExcludeExpression(nullptr));
  EXPECT_FALSE(CreateExcludeExpression(Node(static_cast<THierarchicalObjectType>(3), QStringLiteral("/data"))));
}

} // namespace

namespace {

// The "[Files]" node of a scanned folder whose name holds regular-expression characters:
// the folder path it answers makes the condition.
TEST(ExcludeExpression, FilesNodeOfAScannedFolder)
{
  Ref<TFolderTestRoot> lRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> lTop = MakeRootFolder(lRoot.get());
  Ref<IFolderData> lFolder = lTop->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("a (1)"), true));
  lFolder->CreateSubItem(Make<TFolderTestItem>(QStringLiteral("sub"), true));
  Publish(lFolder, MakeLevel(lRoot.get(), 2, 10), true);
  Ref<IFolderData> lFiles = lFolder->GetFilesNode();
  ASSERT_TRUE(lFiles);
  const QString lFolderPath = lFiles->GetFullPath();
  ASSERT_TRUE(lFolderPath.contains(QStringLiteral("a (1)"))) << lFolderPath.toStdString();

  Ref<IExpression> lFilesCondition = CreateExcludeExpression(lFiles);
  ASSERT_TRUE(lFilesCondition);
  QString lInFolder = lFolderPath;
  if (!lInFolder.endsWith(QLatin1Char('/')))
    lInFolder += QLatin1Char('/');
  EXPECT_TRUE(Matches(lFilesCondition, lInFolder + QStringLiteral("f.txt")));
  EXPECT_FALSE(Matches(lFilesCondition, lInFolder + QStringLiteral("sub/f.txt")));
  EXPECT_FALSE(Matches(lFilesCondition, lInFolder + QStringLiteral("README")));
  EXPECT_FALSE(Matches(lFilesCondition,
                       QString(lInFolder).remove(QLatin1Char('(')).remove(QLatin1Char(')')) + QStringLiteral("f.txt")));
  lTop->Remove(false);
}

} // namespace
