// The ready-made searches of the file search and the conditions of its older fixed kinds.
// Local paths use "/" where the patterns of other systems' paths would use "\".
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "model/Qiv.Permissions.Types.h"
#include "search/settings/Search.Options.h"

namespace {

// This is 10 * 1024 * 1024. It is compared with LargerOrEqual, so a size of exactly 10485760
// matches.
constexpr int64_t cLargeFilesTemplateSize = 10485760;
// This is 50 * 1024 * 1024. It is compared with Larger, so 52428800 does not match and 52428801
// does.
constexpr int64_t cLargeOldFilesTemplateSize = 52428800;
// Compared with LargerOrEqual: a path length of 255 matches, 254 does not.
constexpr int64_t cLongPathsTemplateLength = 255;

// Sets title, kind and tree; the rest keeps what TKRVFileMatchOptions::Reset gives, such as the
// root folder as search path and no topmost restriction. pTree is taken over without cloning, so
// hand over a tree that nothing else goes on editing.
Ref<TKRVFileMatchOptions> NewTemplate(const QString& pTitle, TFilesFolders pFilesAndFolders,
                                      const Ref<IExpression>& pTree)
{
  Ref<TKRVFileMatchOptions> lTemplate = Make<TKRVFileMatchOptions>();
  lTemplate->Title = pTitle;
  lTemplate->FilesAndFolders = pFilesAndFolders;
  lTemplate->ExpressionTree = pTree;
  return lTemplate;
}

// Joins the members in the given order under a new group of type TGroup. Unlike the functions that
// build the conditions of the older kinds, it does not call Optimize, so the tree keeps the shape
// written at the call, nested groups included.
template <class TGroup>
Ref<IExpression> TemplateGroupOf(std::initializer_list<Ref<IExpression>> pMembers)
{
  Ref<TGroup> lGroup = Make<TGroup>();
  for (const Ref<IExpression>& lMember : pMembers)
    lGroup->Add(lMember);
  return lGroup;
}

Ref<IExpression> TemplateTextCondition(const TViewType pColumn, TStringOperator pOperator, const QString& pValue)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      pValue, pOperator, TViewTypeHelper::ToMetaData(pColumn), false, false, false));
}

// The single permission condition is put into an And-group, so the root of the tree is a group
// that can take further conditions, each narrowing the search.
Ref<IExpression> TemplatePermissionCondition(const QString& pUser, TAclInheritance pInheritance, TAccessRights pRights,
                                             TAccessElementTypes pTypes)
{
  return TemplateGroupOf<TExpressionAnd>(
      {Make<TPermissionExpression>(TPermissionSetting::Create(pUser, pInheritance, pRights), pTypes, true)});
}

} // namespace

QStringList TFileSearchOptions::DefaultTempPatterns()
{
  // The list serves both the temporary files template and the starting pattern list of the older
  // temporary search, so a change here reaches both.
  return {QStringLiteral("*/AppData/Local/Temp/*"),
          QStringLiteral("*/Windows/Temp/*"),
          QStringLiteral("CrashDumps/*.dmp"),
          QStringLiteral("LiveKernelReports/*.dmp"),
          QStringLiteral("*/ManifestCache/*_blobs.bin"),
          QStringLiteral("*/Microsoft/Windows/WER/*"),
          QStringLiteral("*/AppData/Local/Microsoft/Windows/Explorer/thumbcache*.db"),
          QStringLiteral("*/AppData/Local/Microsoft/*.log")};
}

// ---- Conditions of the older kinds ---------------------------------------------------------

Ref<IExpression> TFileSearchOptions::GetBiggestSearchExpressionTree(const TShellColumnId& pSizeColumn, int64_t pMinSize)
{
  // pSizeColumn decides which size counts: the large files template passes vt_Size, while the
  // older kind passes BiggestSearchSizeColumn, which can be vt_Allocated. An item whose size
  // equals pMinSize matches.
  Ref<TExpressionAnd> lGroup = Make<TExpressionAnd>();
  lGroup->Add(Make<TSizeExpression>(pSizeColumn, TOperator::LargerOrEqual, pMinSize, false));
  lGroup->Optimize(true);
  return lGroup;
}

Ref<IExpression> TFileSearchOptions::GetOldestSearchExpressionTree(const TTimespan& pTimespan,
                                                                   const TShellColumnId& pDateColumn)
{
  Ref<TExpressionAnd> lGroup = Make<TExpressionAnd>();
  // The final true is the opposite of what CreateTemplateRecentlyCreated passes. Both templates
  // give a span that starts at 0, so this flag is what tells an old item from a recent one.
  lGroup->Add(Make<TTimespanExpression>(pTimespan, pDateColumn, true));
  lGroup->Optimize(true);
  return lGroup;
}

Ref<IExpression> TFileSearchOptions::GetTempSearchExpressionTree(IPatterns* pPatterns)
{
  // An Or-group, since fitting one pattern is enough. Nil and inactive patterns are passed over:
  // three patterns with one switched off add two members. A null pPatterns, or a list without
  // active patterns, adds no member at all.
  Ref<TExpressionOr> lGroup = Make<TExpressionOr>();
  if (pPatterns) {
    Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pPatterns->GetEnumerator();
    while (lEnumerator->MoveNext())
      if (const Ref<IPattern> lPattern = lEnumerator->GetCurrent(); lPattern && lPattern->GetActive())
        lGroup->Add(PatternToExpression(lPattern));
  }
  lGroup->Optimize(true);
  return lGroup;
}

Ref<IExpression> TFileSearchOptions::GetInternetSearchExpressionTree()
{
  Ref<TExpressionOr> lGroup = Make<TExpressionOr>();
  // A path has to fit just one of these. For example, /x/Google/Chrome/User Data/Cache/f fits the
  // first pattern, because a folder with "Cache" in its name must follow the data folder and
  // something must follow that folder.
  for (const QString& lPath :
       {QStringLiteral("*/Google/Chrome/User Data/*Cache*/*"), QStringLiteral("*/Mozilla/Firefox/Profiles/*Cache*/*"),
        QStringLiteral("*/Packages/Microsoft.MicrosoftEdge_*/*Cache*/*")})
    lGroup->Add(TemplateTextCondition(vt_DisplayPath, TStringOperator::Matches, lPath));
  lGroup->Optimize(true);
  return lGroup;
}

// ---- Templates -----------------------------------------------------------------------------

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateLargeFiles()
{
  return NewTemplate(ResStr("Large files"), ffFilesOnly,
                     GetBiggestSearchExpressionTree(Own(vt_Size), cLargeFilesTemplateSize));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateRecentlyCreated()
{
  // The span runs from 0 to 1 week and is laid on the creation date, so a file changed yesterday
  // but created a month ago is not meant.
  return NewTemplate(ResStr("Recently created"), ffFilesOnly,
                     TemplateGroupOf<TExpressionAnd>({Make<TTimespanExpression>(TTimespan::Create(0, 1, dvWeeks, false),
                                                                                Own(vt_CreationDate), false)}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateModifiedLongTimeAgo()
{
  return NewTemplate(ResStr("Modified long time ago"), ffFilesOnly,
                     GetOldestSearchExpressionTree(TTimespan::Create(0, 5, dvYears, false), Own(vt_LastChange)));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateLargeFilesModifiedLongTimeAgo()
{
  // Both conditions must hold. The size limit is higher than that of the plain large files
  // template and excludes the limit itself, so a file of 10485760 is found by that template but
  // not by this one.
  return NewTemplate(ResStr("Large files modified long time ago"), ffFilesOnly,
                     TemplateGroupOf<TExpressionAnd>(
                         {Make<TTimespanExpression>(TTimespan::Create(0, 5, dvYears, false), Own(vt_LastChange), true),
                          Make<TSizeExpression>(Own(vt_Size), TOperator::Larger, cLargeOldFilesTemplateSize, false)}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateFiletypes()
{
  // With an Or-group at the root, adding a second file group widens the search instead of
  // narrowing it.
  return NewTemplate(ResStr("Specific file group (e.g. Audio Files)"), ffFilesOnly,
                     TemplateGroupOf<TExpressionOr>(
                         {Make<TFileTypeGroupExpression>(ResStr("Audio"), TStringOperator::Equals, false)}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateTempSearch()
{
  // An include list that matches nothing while empty, not sorted.
  const Ref<TPatternList> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  for (const QString& lPattern : DefaultTempPatterns())
    lPatterns->Add(lPattern, ptyInclude);
  // The cast relies on GetInternetSearchExpressionTree returning an Or-group; lTree is used below
  // without a nil check.
  Ref<IMultiExpression> lTree = Supports<IMultiExpression>(GetInternetSearchExpressionTree());
  // The pattern list is passed as a raw pointer and stays alive through lPatterns. OrWith's result
  // replaces lTree, giving one condition that is met by a browser cache path or by a temporary
  // pattern.
  lTree = lTree->OrWith(GetTempSearchExpressionTree(lPatterns.get()));
  lTree->Optimize(true);
  return NewTemplate(ResStr("Temporary Files"), ffFilesOnly, lTree);
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateExcludeSystemFiles()
{
  // The first two conditions leave out system files, and the inner Or-group asks for one of two
  // texts in the name. Those texts are placeholders: until they are replaced, the template finds
  // only names that contain them.
  return NewTemplate(
      ResStr("Exclude system files"), ffFilesOnly,
      TemplateGroupOf<TExpressionAnd>(
          {Make<TFileTypeGroupExpression>(ResStr("System"), TStringOperator::NotEquals, false),
           TemplateTextCondition(vt_DisplayPath, TStringOperator::NotStartsWith, QStringLiteral("C:\\Windows")),
           TemplateGroupOf<TExpressionOr>(
               {TemplateTextCondition(vt_Name, TStringOperator::Contains, ResStr("Enter file name")),
                TemplateTextCondition(vt_Name, TStringOperator::Contains, ResStr("Enter another file name"))})}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateLongPaths()
{
  return NewTemplate(ResStr("Files with long paths"), ffFilesOnly,
                     TemplateGroupOf<TExpressionAnd>({Make<TNumericExpression>(
                         Own(vt_PathLength), TOperator::LargerOrEqual, cLongPathsTemplateLength, false)}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateEmptyFolders()
{
  // The tree is a bare comparison without a group around it, so code that expects a group at the
  // root of every template would fail on this one.
  Ref<TKRVFileMatchOptions> lTemplate = NewTemplate(
      ResStr("Empty folders"), ffFoldersOnly, Make<TNumericExpression>(Own(vt_Files), TOperator::Equal, 0, false));
  // Where /a and its subfolder /a/b both match, only /a counts.
  lTemplate->TopmostMatchesOnly = true;
  return lTemplate;
}

Ref<TKRVFileMatchOptions>
TFileSearchOptions::CreateTemplateFileContent(const Ref<IExpression>& pContentIncludeExpression)
{
  Ref<TExpressionAnd> lTree = Make<TExpressionAnd>();
  lTree->Add(Make<TFileContentExpression>(TStringExpressionParameters::CreateForFileContent(
      ResStr("Text to search for"), TStringOperator::Contains, TStringOperatorOptions(), false)));
  // CreateDefaultTemplates passes no expression, which leaves the text condition alone in the
  // group. A given expression narrows the search, as both must hold, and is added without being
  // cloned.
  if (pContentIncludeExpression)
    lTree->Add(pContentIncludeExpression);
  lTree->Optimize(true);
  return NewTemplate(ResStr("File Content"), ffFilesOnly, lTree);
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateSharePointNames()
{
  // One hit is enough to report a name. The first regular expression describes names that begin or
  // end with white space, such as " plan.txt"; the second lists single characters, among them the
  // colon, the question mark and both slashes, so "a:b" holds one of them.
  return NewTemplate(
      ResStr("Invalid sharepoint names"), ffFilesAndFolders,
      TemplateGroupOf<TExpressionOr>(
          {TemplateTextCondition(vt_Name, TStringOperator::Equals, QStringLiteral("desktop.ini")),
           TemplateTextCondition(vt_Name, TStringOperator::Equals, QStringLiteral(".lock")),
           TemplateTextCondition(vt_Name, TStringOperator::Contains, QStringLiteral("_vti_")),
           TemplateTextCondition(vt_Name, TStringOperator::MatchesRegEx, QStringLiteral(R"(^\s+.*|.*\s+$)")),
           TemplateTextCondition(vt_Name, TStringOperator::MatchesRegEx, QStringLiteral(R"([\"\*\:<>\?\/\\])"))}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateAcceptPermissions()
{
  // Asks for allow entries that carry write access, whether inherited or not.
  return NewTemplate(
      ResStr("Files and folders that a user is allowed to modify"), ffFilesAndFolders,
      TemplatePermissionCondition(ResStr("Smith"), aiAll, cGenericWrite, TAccessElementTypes{aetAccessAllowed}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateDenyPermissions()
{
  // The counterpart of CreateTemplateAcceptPermissions: it looks for deny entries and names read
  // access instead of write access.
  return NewTemplate(
      ResStr("Files and folders with \"Deny\" permission"), ffFilesAndFolders,
      TemplatePermissionCondition(ResStr("Anyone"), aiAll, cGenericRead, TAccessElementTypes{aetAccessDenied}));
}

Ref<TKRVFileMatchOptions> TFileSearchOptions::CreateTemplateOwnPermissions()
{
  // Here the inheritance is what counts: only entries set on the folder itself are asked for,
  // allow and deny alike, and the rights argument is 0, naming no particular right.
  return NewTemplate(ResStr("Folders with own permissions"), ffFoldersOnly,
                     TemplatePermissionCondition(ResStr("Anyone"), aiNonInheritedOnly, 0,
                                                 TAccessElementTypes{aetAccessAllowed, aetAccessDenied}));
}

// ---- The templates of the settings ---------------------------------------------------------

void TFileSearchOptions::CreateDefaultTemplates()
{
  // Appends in this order without clearing the list first, so a second call on the same object
  // would give every template twice. The constructor calls it while the list is still empty.
  for (const Ref<TKRVFileMatchOptions>& lTemplate :
       {CreateTemplateLargeFiles(), CreateTemplateRecentlyCreated(), CreateTemplateModifiedLongTimeAgo(),
        CreateTemplateLargeFilesModifiedLongTimeAgo(), CreateTemplateFiletypes(), CreateTemplateTempSearch(),
        CreateTemplateExcludeSystemFiles(), CreateTemplateLongPaths(), CreateTemplateEmptyFolders(),
        CreateTemplateFileContent(), CreateTemplateSharePointNames(), CreateTemplateAcceptPermissions(),
        CreateTemplateDenyPermissions(), CreateTemplateOwnPermissions()})
    fTemplates->Add(lTemplate);
}

bool TFileSearchOptions::TemplateExists(const QString& pName) const
{
  // Titles are compared without regard to case, so "large files" finds "Large files". The default
  // titles come from ResStr, so a name to look up must be in the language the templates were made
  // in.
  for (const Ref<TKRVFileMatchOptions>& lTemplate : fTemplates->ToArray())
    if (lTemplate->Title.compare(pName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void TFileSearchOptions::DeleteTemplate(const QString& pName)
{
  // The loop runs over an array taken before the deletion, and its index is used as the position
  // in the list.
  const QList<Ref<TKRVFileMatchOptions>> lTemplates = fTemplates->ToArray();
  for (qsizetype i = 0; i < lTemplates.size(); ++i)
    if (lTemplates[i]->Title.compare(pName, Qt::CaseInsensitive) == 0) {
      // Only the first template of that title goes. Returning at once matters, because after the
      // deletion the positions in lTemplates no longer fit the list. A name without a match
      // changes nothing.
      fTemplates->Delete(static_cast<int>(i));
      return;
    }
}
