// The preview presenter over a recording pane: the rows by the item's kind (the lists'
// substring test, "*.doc?"), the choice of preview for PDF and video files, the content-search
// phrases of the active expression highlighted in the preview (scrolled to the earliest), the
// summary or a snippet where the preview shows none, and the highlighting mode's reloads.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "presenters/preview/Qiv.Presenter.Preview.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// Feeds the preview presenter invented elements and an expression tree, and checks what it asks of
// a pane that writes down each request. An element's extension decides the rows, while the
// expression yields the phrases that the presenter selects in the preview. The pane answers those
// selections from a table of positions filled by the test, which steers the presenter towards
// scrolling or towards a snippet. The loading of a preview is played by calling the hooks that the
// presenter installed in the pane.
TShellColumnId Column(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

// An element with texts of its own for some columns.
class TPreviewElement : public TTestElement
{
public:
  // The element belongs to the root but has no parent folder; pTexts holds the columns whose text
  // the test dictates.
  TPreviewElement(TTestRoot* pRoot, QString pName, QHash<TShellColumnId, QString> pTexts)
      : TTestElement(pRoot, nullptr, std::move(pName), htFile)
      , fTexts(std::move(pTexts))
  {
  }
  // A column that is present with an empty text counts as dictated, so an element can have an
  // empty extension whatever its name says. Other columns fall back to the base class.
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    return fTexts.contains(pColumn) ? fTexts.value(pColumn) : TTestElement::GetFormattedString(pColumn);
  }

private:
  QHash<TShellColumnId, QString> fTexts;
};

// Records what the presenter asks of the pane; the preview's hits are the test's.
class TRecordingPane : public TInterfacedObject, public virtual IPreviewPaneView
{
public:
  void SetHeaderMetaData(const TShellColumnId& pColumn) override { Header = pColumn; }
  void SetMetaData(const TShellColumnIdArray& pColumns) override { MetaData = pColumns; }
  // Only the pointer is kept, not a reference, so it serves for comparison and must not be
  // followed once the element is gone.
  void SetCurrentObject(const Ref<IInterface>& pObject) override { Shown.append(pObject.get()); }
  QString Path() const override { return PanePath; }
  int Width() const override { return PaneWidth; }
  void SetWidth(int pWidth) override { PaneWidth = pWidth; }
  bool IsDarkStyle() const override { return Dark; }
  void UnselectAll() override { Calls.append(QStringLiteral("unselect")); }
  // Writes the request as one line of text, with the flags as 0 or 1 and the colour as six
  // hexadecimal digits, so that tests can compare whole call lists. The result is the position
  // from Hits, or -1 for a phrase without an entry, which stands for not found.
  int SelectString(const QString& pPhrase, const TPreviewSearchOptions& pOptions) override
  {
    Calls.append(QStringLiteral("select %1 ic=%2 ww=%3 re=%4 bg=%5")
                     .arg(pPhrase)
                     .arg(int(pOptions.IgnoreCase))
                     .arg(int(pOptions.WholeWord))
                     .arg(int(pOptions.RegEx))
                     .arg(pOptions.BackColor, 6, 16, QLatin1Char('0')));
    return Hits.value(pPhrase, -1);
  }
  void ScrollTo(int pPosition) override { Calls.append(QStringLiteral("scroll %1").arg(pPosition)); }
  void AddSnippet(const QString& pSnippet, const QString& pPhrase, bool pCaseSensitive) override
  {
    Calls.append(QStringLiteral("snippet %1 [%2] cs=%3").arg(pSnippet, pPhrase).arg(int(pCaseSensitive)));
  }
  // The hooks are stored so that a test can fire them itself; empty functions passed here remove
  // them again.
  void SetPreviewHooks(std::function<void(TPreviewLoadChoice&)> pOnLoad, std::function<void()> pOnLoaded) override
  {
    OnLoad = std::move(pOnLoad);
    OnLoaded = std::move(pOnLoaded);
  }

  TShellColumnId Header;
  TShellColumnIdArray MetaData;
  QList<IInterface*> Shown;
  QString PanePath;
  // Starts narrow, so that widening by the presenter shows.
  int PaneWidth = 10;
  bool Dark = false;
  QStringList Calls;
  QHash<QString, int> Hits;
  std::function<void(TPreviewLoadChoice&)> OnLoad;
  std::function<void()> OnLoaded;
};

using TPresenterUnderTest = TQivPreviewPresenter<IHierarchicalElement>;

// Builds one condition on a file's content. Case sensitivity is given twice, as the target column
// and as a flag, and both come from pCaseSensitive so that they cannot disagree.
Ref<IExpression> ContentCondition(const QString& pValue, TStringOperator pOperator, bool pCaseSensitive,
                                  bool pWholeWord, bool pActive = true)
{
  auto lCondition = Make<TFileContentExpression>(TStringExpressionParameters::Create(
      pValue, pOperator,
      TPatternTargetHelper::ToMetaData(pCaseSensitive ? ptaFileContent : ptaFileContentCaseInsensitive), false,
      pWholeWord, pCaseSensitive));
  lCondition->SetActive(pActive);
  return Ref<IExpression>(lCondition.get());
}

class PreviewPresenterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
    fPane = Make<TRecordingPane>();
    // Four conditions go into the tree, and the first two are the ones expected as search phrases:
    // a case-sensitive substring, and a regular expression for whole words that ignores case.
    auto lAnd = Make<TExpressionAnd>();
    lAnd->Add(ContentCondition(QStringLiteral("Alpha"), TStringOperator::Contains, true, false));
    lAnd->Add(ContentCondition(QStringLiteral("be.a"), TStringOperator::MatchesRegEx, false, true));
    // Not a content condition, and an inactive one: neither is highlighted.
    lAnd->Add(Make<TStringExpression>(TStringExpressionParameters::Create(
        QStringLiteral("x"), TStringOperator::Contains, Column(vt_Name), false, false, false)));
    lAnd->Add(ContentCondition(QStringLiteral("off"), TStringOperator::Contains, false, false, false));
    fExpression = Ref<IExpression>(lAnd.get());
    // The presenter gets the expression through a function that reads the fixture's field, not as
    // a fixed value.
    fPresenter = Make<TPresenterUnderTest>(Ref<IPreviewPaneView>(fPane.get()), nullptr, cPreviewPresenterID,
                                           [this] { return fExpression; });
    // With the manual queue, delayed work does not run by itself in the middle of a test.
    fPresenter->SetDelayQueue(Make<TManualDelayQueue>());
  }
  void TearDown() override { fPresenter->Dispose(); }

  // The name is "file" plus the extension, and both columns are dictated. Without pSummary the
  // summary is empty, so no phrase can be found in it.
  Ref<IHierarchicalElement> Element(const QString& pExtension, const QString& pSummary = QString())
  {
    return Make<TPreviewElement>(
        fRoot.get(), QStringLiteral("file") + pExtension,
        QHash<TShellColumnId, QString>{{Column(vt_Extension), pExtension}, {TShellColumns::SearchSummary(), pSummary}});
  }

  Ref<TTestRoot> fRoot;
  Ref<TRecordingPane> fPane;
  Ref<IExpression> fExpression;
  Ref<TPresenterUnderTest> fPresenter;
};

} // namespace

TEST(PreviewPresenterKinds, AnExtensionTakesTheKindOfTheFirstListThatContainsIt)
{
  struct TCase
  {
    const char* Extension;
    TPreviewItemKind Kind;
  };
  // The order of the lists matters where an extension fits several of them. Upper case makes no
  // difference, as ".MKV" shows, and an empty extension belongs to no list although an empty text
  // is a substring of anything.
  const TCase lCases[] = {
      {".mp3", TPreviewItemKind::Audio},
      {".MKV", TPreviewItemKind::Video},
      {".png", TPreviewItemKind::Image},
      {".pdf", TPreviewItemKind::Document},
      // Through "*.doc?": the last character replaced by "?".
      {".docx", TPreviewItemKind::Document},
      {".xlsm", TPreviewItemKind::Document},
      // A substring of an entry counts: ".ac" is in "*.aac", ".mp" in "*.mp1" (audio first),
      // ".jp" in "*.jp2".
      {".ac", TPreviewItemKind::Audio},
      {".mp", TPreviewItemKind::Audio},
      {".jp", TPreviewItemKind::Image},
      {".xyz", TPreviewItemKind::Other},
      {"", TPreviewItemKind::Other},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Extension);
    EXPECT_EQ(TPreviewPresenterKinds::KindOfExtension(QString::fromLatin1(lCase.Extension)), lCase.Kind);
  }
  const TShellColumnIdArray lCommon{Column(vt_DisplayPathWithoutName),
                                    Column(vt_Size),
                                    Column(vt_Allocated),
                                    Column(vt_FileType),
                                    Column(vt_LastChange),
                                    Column(vt_LastAccess)};
  const TShellColumnIdArray lOther = TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Other);
  // The kind Other has eight rows: the six common ones, then keywords and description.
  EXPECT_EQ(lOther, lCommon + (TShellColumnIdArray{TShellColumns::Keywords(), Column(vt_Description)}));
  const TShellColumnIdArray lImage = TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Image);
  // The first six rows are the common ones, so index 6 is the first row that belongs to images.
  EXPECT_EQ(lImage.mid(0, 6), lCommon);
  EXPECT_EQ(lImage.at(6), TShellColumns::Image_Dimensions());
  EXPECT_EQ(TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Audio).size(), 13);
  EXPECT_EQ(TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Document).at(7), Column(vt_OfficeAuthor));
}

TEST_F(PreviewPresenterTest, ShowingAnItemSetsTheRowsOfItsKindAndWidensANarrowPane)
{
  // The header is already set before any item has been shown.
  EXPECT_EQ(fPane->Header, Column(vt_DisplayPath));
  const Ref<IHierarchicalElement> lDocument = Element(QStringLiteral(".docx"));
  fPresenter->Update(lDocument, ualFull);
  EXPECT_EQ(fPane->MetaData, TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Document));
  EXPECT_EQ(fPane->Shown, QList<IInterface*>{lDocument.get()});
  // The pane began with a width of 10 and was widened to 240 by showing the item.
  EXPECT_EQ(fPane->PaneWidth, 240);
  fPresenter->Update(Element(QString()), ualFull);
  EXPECT_EQ(fPane->MetaData.last(), Column(vt_Description));
  // Nil is passed on to the pane as well, and the rows fall back to those of the kind Other.
  fPresenter->Update(nullptr, ualFull);
  EXPECT_EQ(fPane->MetaData, TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind::Other));
  EXPECT_EQ(fPane->Shown.last(), nullptr);
}

TEST_F(PreviewPresenterTest, PdfFilesGetThePdfPreviewAndVideoContainersOnlyTheirThumbnail)
{
  struct TCase
  {
    const char* Path;
    bool Placeholder;
    bool Pdf;
    bool NoPreview;
  };
  const TCase lCases[] = {
      {"/data/report.PDF", false, true, false},
      {"/data/report.pdf", false, true, false},
      // A cloud placeholder keeps the usual choice.
      {"/data/remote.pdf", true, false, false},
      {"/data/film.mkv", false, false, true},
      {"/data/notes.txt", false, false, false},
  };
  // The hook is there without any update: the presenter installs it while it is being set up.
  ASSERT_TRUE(fPane->OnLoad);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Path);
    // Each case starts from a fresh choice, so a flag set for one path cannot leak into the next.
    TPreviewLoadChoice lChoice;
    lChoice.Path = QString::fromLatin1(lCase.Path);
    lChoice.IsPlaceholder = lCase.Placeholder;
    fPane->OnLoad(lChoice);
    EXPECT_EQ(lChoice.UsePdfPreview, lCase.Pdf);
    EXPECT_EQ(lChoice.NoPreview, lCase.NoPreview);
    // The thumbnail stays on in each case, also for the video whose preview is switched off.
    EXPECT_TRUE(lChoice.LoadThumbnail);
  }
}

TEST_F(PreviewPresenterTest, ContentPhrasesAreHighlightedAndTheViewScrollsToTheEarliest)
{
  const QList<TContentSearch> lSearches = fPresenter->GetFileContentFilterValue();
  // The condition on the name and the inactive one are left out, so two of the four remain, in the
  // order of the expression.
  ASSERT_EQ(lSearches.size(), 2);
  EXPECT_EQ(lSearches.at(0), (TContentSearch{QStringLiteral("Alpha"), false, true, false}));
  EXPECT_EQ(lSearches.at(1), (TContentSearch{QStringLiteral("be.a"), true, false, true}));

  // Highlighting is off: nothing is asked of the preview.
  fPresenter->Update(Element(QStringLiteral(".txt")), ualFull);
  EXPECT_TRUE(fPane->Calls.isEmpty());

  fPresenter->SetHighLightingMode(TPreviewHighlighting::Default);
  // Switching the mode on reloads the shown item, which can leave calls of its own; they are
  // dropped here.
  fPane->Calls.clear();
  // The later phrase has the earlier hit: both are selected in the order of the expression, but
  // the single scroll goes to 12, the smaller of 40 and 12.
  fPane->Hits = {{QStringLiteral("Alpha"), 40}, {QStringLiteral("be.a"), 12}};
  fPresenter->Update(Element(QStringLiteral(".log")), ualFull);
  EXPECT_EQ(fPane->Calls,
            (QStringList{QStringLiteral("unselect"), QStringLiteral("select Alpha ic=0 ww=0 re=0 bg=00ffff"),
                         QStringLiteral("select be.a ic=1 ww=1 re=1 bg=00ffff"), QStringLiteral("scroll 12")}));
  // A dark style marks in a darker yellow; the same object again highlights nothing anew.
  fPane->Dark = true;
  // The style is read anew at each highlighting, so the change takes effect without a reload.
  // Index 0 is the unselect call, which puts the first phrase at index 1.
  fPane->Calls.clear();
  fPresenter->HighlightSearchTerms();
  EXPECT_EQ(fPane->Calls.at(1), QStringLiteral("select Alpha ic=0 ww=0 re=0 bg=008080"));
  fPane->Calls.clear();
  fPresenter->Update(fPresenter->GetCurrentHierarchicalObject(), ualFull);
  EXPECT_TRUE(fPane->Calls.isEmpty());
}

TEST_F(PreviewPresenterTest, WithoutHitsTheSummaryOrASnippetOfTheFileIsShown)
{
  fPresenter->SetHighLightingMode(TPreviewHighlighting::Default);
  QStringList lSnippetCalls;
  // Stands in for reading the file: it notes the path and the phrase it was asked for and returns
  // a fixed text. Hits stays empty in this test, so each selection reports -1 and the presenter
  // has to look elsewhere.
  fPresenter->OnGetSnippet = [&lSnippetCalls](const QString& pPath, const TContentSearch& pSearch,
                                              const Ref<ICancellationIndicator>&) {
    lSnippetCalls.append(pPath + QLatin1Char(' ') + pSearch.SearchPhrase);
    return QStringLiteral("...an Alpha here...");
  };
  // The summary holds the first phrase (its case ignored): shown as it is.
  fPane->Calls.clear();
  fPresenter->Update(Element(QStringLiteral(".txt"), QStringLiteral("says alpha twice")), ualFull);
  // The summary matches although its "alpha" is in lower case, while cs=1 still passes on the case
  // sensitivity of the condition.
  EXPECT_EQ(fPane->Calls.last(), QStringLiteral("snippet says alpha twice [Alpha] cs=1"));
  EXPECT_TRUE(lSnippetCalls.isEmpty());
  // It does not: a snippet of the pane's file.
  fPane->PanePath = QStringLiteral("/data/file.txt");
  fPane->Calls.clear();
  fPresenter->Update(Element(QStringLiteral(".txt"), QStringLiteral("nothing")), ualFull);
  // The path is the pane's, not the element's. Only "Alpha" was asked for: once it gave a snippet,
  // the second phrase was not tried.
  EXPECT_EQ(lSnippetCalls, QStringList{QStringLiteral("/data/file.txt Alpha")});
  EXPECT_EQ(fPane->Calls.last(), QStringLiteral("snippet ...an Alpha here... [Alpha] cs=1"));
}

TEST_F(PreviewPresenterTest, TheModeReloadsOnlyWhenItChangesAndSettingsHighlightOnTheNextLoad)
{
  const Ref<IHierarchicalElement> lItem = Element(QStringLiteral(".txt"));
  fPresenter->Update(lItem, ualFull);
  fPane->Shown.clear();
  // None is already the mode, so setting it again must not reload the item.
  fPresenter->SetHighLightingMode(TPreviewHighlighting::None);
  EXPECT_TRUE(fPane->Shown.isEmpty());
  fPresenter->SetHighLightingMode(TPreviewHighlighting::Default);
  // The reload passes nil first and then the item, so the pane sees a change of object although
  // the item is the same.
  EXPECT_EQ(fPane->Shown, (QList<IInterface*>{nullptr, lItem.get()}));

  // The settings switch it off; the next loaded preview is highlighted once (here: not at
  // all, the mode is off), then it switches on again and the next load highlights.
  TPreviewHighlighting lSetting = TPreviewHighlighting::None;
  // The setting is captured by reference, so assigning lSetting is enough to change what the
  // presenter reads at the next ualConfigChanged update.
  fPresenter->OnGetHighlightingSetting = [&lSetting] { return lSetting; };
  fPresenter->Update(nullptr, ualConfigChanged);
  EXPECT_EQ(fPresenter->HighLightingMode(), TPreviewHighlighting::None);
  lSetting = TPreviewHighlighting::Default;
  fPresenter->Update(nullptr, ualConfigChanged);
  fPane->Calls.clear();
  ASSERT_TRUE(fPane->OnLoaded);
  // The settings change arms one highlighting, which the first load uses up; the second load finds
  // nothing to do and leaves Calls empty.
  fPane->OnLoaded();
  EXPECT_FALSE(fPane->Calls.isEmpty());
  fPane->Calls.clear();
  fPane->OnLoaded();
  EXPECT_TRUE(fPane->Calls.isEmpty());
}

TEST(PreviewPresenterWithoutExpression, TheMainWindowsPresenterNeverHighlights)
{
  auto lPane = Make<TRecordingPane>();
  // No function for the expression is given, so there is nothing to take phrases from.
  auto lPresenter = Make<TPresenterUnderTest>(Ref<IPreviewPaneView>(lPane.get()), nullptr, cPreviewPresenterID);
  lPresenter->SetDelayQueue(Make<TManualDelayQueue>());
  lPresenter->SetHighLightingMode(TPreviewHighlighting::Default);
  auto lRoot = Make<TTestRoot>(QStringLiteral("/data"));
  lPresenter->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
  EXPECT_TRUE(lPresenter->GetFileContentFilterValue().isEmpty());
  // With highlighting on, the old selection is still removed, but without phrases no selection,
  // scroll or snippet follows.
  EXPECT_EQ(lPane->Calls, QStringList{QStringLiteral("unselect")});
  lPresenter->Dispose();
  // Disposing takes the hook out of the pane, so a pane that outlives its presenter cannot call
  // into it.
  EXPECT_FALSE(lPane->OnLoad);
}
