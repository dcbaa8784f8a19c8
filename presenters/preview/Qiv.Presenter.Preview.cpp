/*
 * Turns the item a window shows into what its details pane lists, previews and highlights. Update
 * is the main path: it hands the item to the base presenter, picks the metadata rows from the
 * extension, gives the object to the pane and, for a newly shown item, highlights the phrases of
 * the active filter. The pane calls back through two hooks, one when a load starts and one when it
 * ends. A change of settings sets a flag that the next finished load consumes. The constructor
 * sets the hooks and Dispose drops them, so the pane must not be driven by a disposed presenter.
 */
#include "presenters/preview/Qiv.Presenter.Preview.h"

#include "classification/content/Qiv.SearchUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

namespace {

const QString& AudioList()
{
  // Built on the first call and then shared, hence the returned reference. KindOfExtension
  // searches the text as a plain string; the "*" and ";" between entries keep an extension such as
  // ".mp3" from matching across two of them.
  static const QString sList = QStringLiteral(
      "*.aac;*.ac3;*.aif;*.aiff;*.au;*.aup;*.a52;*.dts;*.flac;*.itdb;*.itl;*.mka;*.mp1;*.mp2;*.mp3;*.mpa;*.m3u;*.m4a;"
      "*.m4b;*.m4r;*.mid;*.midi;*.nra;*.ogg;*.rm;*.sfap*;*.spx;*.wav;*.wma;*.wpk;*.wpl;*.wmdb;");
  return sList;
}

const QString& VideoList()
{
  static const QString sList = QStringLiteral(
      "*.3gp;*.ape;*.avi;*.asf;*.wmv;*.divx;*.dv;*.fla;*.flv;*.idx;*.ifo;*.m1v;*.m2ts;*.m2v;*.m4v;*.mkv;*.mov;*.mp4;"
      "*.mpeg;*.mpg;*.mpeg1;*.mpeg2;*.mpeg4;*.mpv;*.mts;*.ogm;*.ra;*.snd;*.srt;*.sub;*.swc;*.swf;*.ts;*.vob;*.webm;");
  return sList;
}

const QString& ImageList()
{
  static const QString sList = QStringLiteral(
      "*.ai;*.ani;*.arw;*.avif;*.b3d;*.bmp;*.dib;*.cam;*.cdr;*.clp;*.crw;*.cr2;*.cr3;*.cur;*.dcm;*.dcx;*.dds;*.djvu;"
      "*.dng;*.dwg;*.iw44;*.ecw;*.emd;*.emf;*.eps;*.fh6;*.fh7;*.fh8;*.fh9;*.fh10;*.fh11;*.fpx;*.fsh;*.g3;*.gif;"
      "*.heic;*.heif;*.icl;*.ico;*.iff;*.indd;*.jp2;*.jpc;*.j2k;*.jpg;*.jpeg;*.jpe;*.jpm;*.jxl;*.kdc;*.k25;*.lwf;"
      "*.mef;*.mng;*.mos;*.mrw;*.nef;*.nlm;*.nol;*.ngg;*.orf;*.pbm;*.pcd;*.pcx;*.pef;*.pdn;*.pgm;*.png;*.pnx;*.ppm;"
      "*.ps;*.psd;*.psp;*.pspimage;*.qtif;*.raf;*.ras;*.raw;*.sff;*.skm;*.sgi;*.srf;*.sr2;*.svg;*.tga;*.tif;*.tiff;"
      "*.ufo;*.webp;*.wbmp;*.wmf;*.xbm;*.xpm;");
  return sList;
}

const QString& DocumentList()
{
  // The "?" in entries such as "*.doc?" is an ordinary character to the search. KindOfExtension
  // reaches these entries by putting a "?" in place of the extension's last character.
  static const QString sList = QStringLiteral(
      "*.123;*.book;*.dic;*.doc;*.doc?;*.dot;*.dot?;*.fm;*.frx;*.lex;*.lwp;*.mde;*.mdt;*.mpp;*.mwp;*.nk2;*.odp;*.odt;"
      "*.odm;*.one*;*.pdf;*.pip;*.pot;*.potx;*.pps;*.ppt;*.ppt?;*.pwi;*.pub;*.rtf;*.sam;*.thmx;*.vdx;*.vsd;*.vsdx;"
      "*.vss;*.vst;*.vsx;*.wk?;*.xla;*.xlam;*.xlk;*.xls;*.xls?;*.xlt;*.xlt?;");
  return sList;
}

TShellColumnId PreviewColumn(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

// The name is read as Latin-1, which suffices for the ASCII property names passed here.
TShellColumnId PreviewProperty(const char* pCanonicalName)
{
  return TShellColumnId::FromString(QString::fromLatin1(pCanonicalName));
}

// The object a search result wraps; the object itself otherwise.
Ref<IInterface> ShownInner(const Ref<IInterface>& pObject)
{
  // One layer is unwrapped, and just for decorators that carry match reasons. A null object fails
  // the cast and comes back as null.
  if (auto* lResult = dynamic_cast<THierarchicalObjectDecorator<Ref<IMatchReason>>*>(pObject.get()))
    return Ref<IInterface>(lResult->DecoratedObject());
  return pObject;
}

} // namespace

TPreviewItemKind TPreviewPresenterKinds::KindOfExtension(const QString& pExtension)
{
  // An empty string is contained in any list, so without this test an item that has no extension
  // would count as audio.
  if (pExtension.isEmpty())
    return TPreviewItemKind::Other;
  if (AudioList().contains(pExtension, Qt::CaseInsensitive))
    return TPreviewItemKind::Audio;
  if (VideoList().contains(pExtension, Qt::CaseInsensitive))
    return TPreviewItemKind::Video;
  if (ImageList().contains(pExtension, Qt::CaseInsensitive))
    return TPreviewItemKind::Image;
  // Covers the families of Office extensions: ".docx" is in none of the lists as such, but becomes
  // ".doc?", which the document list holds, so the kind is Document. The subtraction relies on the
  // extension not being empty, which is checked above.
  const QString lWildLast = pExtension.left(pExtension.size() - 1) + QLatin1Char('?');
  if (DocumentList().contains(pExtension, Qt::CaseInsensitive) ||
      DocumentList().contains(lWildLast, Qt::CaseInsensitive))
    return TPreviewItemKind::Document;
  return TPreviewItemKind::Other;
}

TShellColumnIdArray TPreviewPresenterKinds::MetaDataOf(TPreviewItemKind pKind)
{
  TShellColumnIdArray lColumns{PreviewColumn(vt_DisplayPathWithoutName),
                               PreviewColumn(vt_Size),
                               PreviewColumn(vt_Allocated),
                               PreviewColumn(vt_FileType),
                               PreviewColumn(vt_LastChange),
                               PreviewColumn(vt_LastAccess)};
  // There is no default branch: a kind added to the enumeration without a case here gets just the
  // common columns.
  switch (pKind) {
  case TPreviewItemKind::Audio:
    lColumns << TShellColumns::Media_Duration() << TShellColumns::Audio_EncodingBitrate()
             << PreviewProperty("System.Title") << TShellColumns::Music_Artist() << TShellColumns::Music_AlbumTitle()
             << TShellColumns::Music_Genre() << TShellColumns::Music_Media_Year();
    break;
  case TPreviewItemKind::Video:
    lColumns << TShellColumns::Media_Duration() << PreviewProperty("System.Video.FrameWidth")
             << PreviewProperty("System.Video.FrameHeight") << PreviewProperty("System.Video.FrameRate")
             << PreviewProperty("System.Video.TotalBitrate");
    break;
  case TPreviewItemKind::Image:
    lColumns << TShellColumns::Image_Dimensions() << TShellColumns::Photo_DateTaken() << TShellColumns::Image_BitDepth()
             << TShellColumns::Keywords() << PreviewProperty("System.Rating");
    break;
  case TPreviewItemKind::Document:
    lColumns << PreviewProperty("System.Title") << PreviewColumn(vt_OfficeAuthor) << TShellColumns::LastSavedBy()
             << TShellColumns::Keywords() << TShellColumns::Comment() << PreviewProperty("System.Document.PageCount")
             << PreviewProperty("System.Document.SlideCount");
    break;
  case TPreviewItemKind::Other: lColumns << TShellColumns::Keywords() << PreviewColumn(vt_Description); break;
  }
  return lColumns;
}

QList<TContentSearch> TPreviewPresenterKinds::ContentSearchesOf(const Ref<IExpression>& pExpression)
{
  QList<TContentSearch> lSearches;
  if (!pExpression)
    return lSearches;
  // A content condition can sit under either of two columns, one of them for searches that ignore
  // case; both count.
  const TShellColumnId lContent = TPatternTargetHelper::ToMetaData(ptaFileContent);
  const TShellColumnId lContentIgnoringCase = TPatternTargetHelper::ToMetaData(ptaFileContentCaseInsensitive);
  TExpressionHelper::ForEachExpression(pExpression, [&](const Ref<IExpression>& pNode) {
    // The callback returns nothing, so leaving it early skips this node but cannot end the walk.
    if (!pNode || !pNode->GetActive())
      return;
    const auto* lMetaData = dynamic_cast<const IMetaDataExpression*>(pNode.get());
    const auto* lString = dynamic_cast<const IStringExpression*>(pNode.get());
    // A node needs both a column and a string value to yield a phrase; nodes that lack either are
    // passed over.
    if (!lMetaData || !lString)
      return;
    const TShellColumnId lColumn = lMetaData->GetMetaData();
    if (lColumn != lContent && lColumn != lContentIgnoringCase)
      return;
    TContentSearch lSearch;
    lSearch.SearchPhrase = lString->GetValue();
    // Case sensitivity comes from the node's own setting, not from which of the two columns it
    // matched.
    lSearch.CaseSensitive = lString->GetCaseSensitive();
    lSearch.WholeWord = lString->GetWholeWordOnly();
    lSearch.RegEx = lString->GetOperator() == TStringOperator::MatchesRegEx;
    lSearches.append(lSearch);
  });
  return lSearches;
}

// ---- TQivPreviewPresenter ---------------------------------------------------------------

template <class T>
TQivPreviewPresenter<T>::TQivPreviewPresenter(const Ref<IPreviewPaneView>& pPreviewPanel,
                                              const Ref<IPresenterManager<T>>& pPresenterManager,
                                              const TPresenterID& pPresenterID,
                                              TGetExpressionMethod pOnGetActiveExpression)
    : TVizoZorerEvorizizuzPresenter<T>(pPresenterManager, pPresenterID)
    , fPreviewPanel(pPreviewPanel)
    , fOnGetActiveExpression(std::move(pOnGetActiveExpression))
{
  this->SetUpdateOnElements(TReactOnElementsConfiguration::CurrentElementOnly);
  OnGetSnippet = [](const QString& pPath, const TContentSearch& pSearch, const Ref<ICancellationIndicator>& pToken) {
    // The third argument has the opposite sense of the search's field, hence the negation: a
    // case-sensitive search passes false.
    return TFileContentSearch::GetMatchingTextSnippet(pPath, pSearch.SearchPhrase, !pSearch.CaseSensitive,
                                                      pSearch.WholeWord, pSearch.RegEx, pToken);
  };
  if (fPreviewPanel) {
    fPreviewPanel->SetHeaderMetaData(PreviewColumn(vt_DisplayPath));
    fPreviewPanel->SetMetaData({});
    // The pane lives as long as the window's presenter; the hooks are dropped in Dispose.
    fPreviewPanel->SetPreviewHooks([this](TPreviewLoadChoice& pChoice) { PreviewLoadPreview(pChoice); },
                                   [this] { PreviewLoaded(); });
  }
}

template <class T>
void TQivPreviewPresenter<T>::Dispose()
{
  // Cancelled before anything is torn down, since a snippet search holds this token.
  fCancellationToken.Cancel();
  // The hooks capture a bare this pointer that keeps nothing alive; a load that starts or ends
  // later must not find them.
  if (fPreviewPanel)
    fPreviewPanel->SetPreviewHooks({}, {});
  TVizoZorerEvorizizuzPresenter<T>::Dispose();
}

template <class T>
void TQivPreviewPresenter<T>::Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // A change of settings carries no new item, so pToDisplay is ignored and the base presenter is
  // not called. The flag is set even when the mode stays the same, so the next finished load
  // highlights again in either case.
  if (pUpdateLevel == ualConfigChanged) {
    if (OnGetHighlightingSetting)
      SetHighLightingMode(OnGetHighlightingSetting());
    fHighlightOnLoad = true;
    return;
  }
  // Must be compared before the base presenter receives the new item; afterwards the difference
  // could be lost and a new item would go without highlighting.
  const bool lSame = pToDisplay.get() == this->GetCurrentHierarchicalObject().get();
  TVizoZorerEvorizizuzPresenter<T>::Update(pToDisplay, pUpdateLevel);
  if (!fPreviewPanel)
    return;
  // Opens a pane that is practically closed when it gets its first item: a width of 5 becomes 240,
  // while 20 or more is kept.
  if (pToDisplay && fPreviewPanel->Path().isEmpty() && fPreviewPanel->Width() < 20)
    fPreviewPanel->SetWidth(240);
  SetMetaDataColumns(pToDisplay);
  fPreviewPanel->SetCurrentObject(Ref<IInterface>(pToDisplay.get()));
  if (!lSame && pToDisplay)
    HighlightSearchTerms();
}

template <class T>
void TQivPreviewPresenter<T>::UpdateStatus(TUpdateLevel)
{
  // The counted reference keeps the presenter alive until the main thread has run the call.
  // Cancellation is tested there, not here, because it may come in between.
  Ref<TQivPreviewPresenter<T>> lSelf(this);
  this->ExecuteInMainThread([lSelf] {
    if (!lSelf->IsCancellationRequested())
      lSelf->Update(lSelf->GetCurrentHierarchicalObject(), ualFull);
  });
}

template <class T>
bool TQivPreviewPresenter<T>::AcceptsElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  return IsShownObject(pElement) && TVizoZorerEvorizizuzPresenter<T>::AcceptsElement(pElement, pOperation);
}

template <class T>
void TQivPreviewPresenter<T>::SetHighLightingMode(TPreviewHighlighting pValue)
{
  if (pValue == fHighLightingMode)
    return;
  fHighLightingMode = pValue;
  // Fetched before the pane is emptied, and held so that the object survives it. Going through
  // nullptr makes the second Update see a changed item; with the same item throughout it would
  // skip the highlighting.
  const Ref<T> lShown = this->GetCurrentHierarchicalObject();
  Update(nullptr, ualFull);
  Update(lShown, ualFull);
}

// Compares by identity and unwraps the shown side alone: with a result around file F shown, F
// itself matches, but a second wrapper around F does not.
template <class T>
bool TQivPreviewPresenter<T>::IsShownObject(const Ref<T>& pObject) const
{
  const Ref<T> lShown = this->GetCurrentHierarchicalObject();
  if (!lShown || !pObject)
    return false;
  if (lShown.get() == pObject.get())
    return true;
  const Ref<IInterface> lInner = ShownInner(Ref<IInterface>(lShown.get()));
  return lInner.get() != static_cast<IInterface*>(lShown.get()) &&
         lInner.get() == static_cast<IInterface*>(pObject.get());
}

template <class T>
QList<TContentSearch> TQivPreviewPresenter<T>::GetFileContentFilterValue() const
{
  // The expression is asked for on each call, so the phrases follow the filter as it is now.
  return fOnGetActiveExpression ? TPreviewPresenterKinds::ContentSearchesOf(fOnGetActiveExpression())
                                : QList<TContentSearch>();
}

template <class T>
void TQivPreviewPresenter<T>::SetMetaDataColumns(const Ref<T>& pItem)
{
  const auto* lObject = dynamic_cast<IHierarchicalObject*>(pItem.get());
  // A null item, or one that is no IHierarchicalObject, keeps this kind and still gets its rows.
  TPreviewItemKind lKind = TPreviewItemKind::Other;
  if (lObject)
    lKind = TPreviewPresenterKinds::KindOfExtension(
        const_cast<IHierarchicalObject*>(lObject)->GetFormattedString(PreviewColumn(vt_Extension)));
  fPreviewPanel->SetMetaData(TPreviewPresenterKinds::MetaDataOf(lKind));
}

template <class T>
void TQivPreviewPresenter<T>::PreviewLoadPreview(TPreviewLoadChoice& pChoice)
{
  const QString lPath = pChoice.Path;
  // A local PDF goes to the built-in PDF preview; a cloud placeholder keeps the usual
  // choice, which would fetch nothing.
  if (lPath.endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive) && !pChoice.IsPlaceholder) {
    pChoice.UsePdfPreview = true;
    return;
  }
  // Video containers: only their thumbnail (a preview would decode the stream).
  if (lPath.endsWith(QLatin1String(".MKV"), Qt::CaseInsensitive)) {
    pChoice.NoPreview = true;
    pChoice.LoadThumbnail = true;
  }
}

template <class T>
void TQivPreviewPresenter<T>::PreviewLoaded()
{
  if (fHighlightOnLoad) {
    HighlightSearchTerms();
    // Cleared so that one change of settings causes one extra highlighting, not one per load.
    fHighlightOnLoad = false;
  }
}

template <class T>
void TQivPreviewPresenter<T>::HighlightSearchTerms()
{
  if (!fPreviewPanel || fHighLightingMode == TPreviewHighlighting::None)
    return;
  // Done before the phrases are looked at, so that old hits also vanish when the filter no longer
  // has any.
  fPreviewPanel->UnselectAll();
  const QList<TContentSearch> lSearches = GetFileContentFilterValue();
  if (lSearches.isEmpty())
    return;
  TPreviewSearchOptions lOptions;
  // In BGR order 0x00FFFF is full red and green, a bright yellow; 0x008080 is the same hue at half
  // strength, for dark styles.
  lOptions.BackColor = fPreviewPanel->IsDarkStyle() ? 0x008080 : 0x00FFFF;
  fCancellationToken.Reset();
  int lFirst = -1;
  for (const TContentSearch& lSearch : lSearches) {
    lOptions.IgnoreCase = !lSearch.CaseSensitive;
    lOptions.WholeWord = lSearch.WholeWord;
    lOptions.RegEx = lSearch.RegEx;
    const int lAt = fPreviewPanel->SelectString(lSearch.SearchPhrase, lOptions);
    // The loop runs on after a hit because each phrase is to be marked. The smallest position
    // wins: results 340, -1 and 120 scroll to 120.
    if (lAt >= 0 && (lFirst < 0 || lAt < lFirst))
      lFirst = lAt;
  }
  if (lFirst >= 0) {
    fPreviewPanel->ScrollTo(lFirst);
    return;
  }
  // The preview shows none of the phrases: the search's summary, or a snippet of the file.
  const Ref<T> lShown = this->GetCurrentHierarchicalObject();
  auto* lObject = dynamic_cast<IHierarchicalObject*>(lShown.get());
  if (!lObject)
    return;
  const TContentSearch& lFirstSearch = lSearches.first();
  QString lSnippet = lObject->GetFormattedString(TShellColumns::SearchSummary());
  // The summary is tested for the literal phrase, ignoring case, even for a regular expression. A
  // pattern such as "ab+c" is thus not found in a summary with "abbc", and the file itself is
  // searched.
  if (!lSnippet.contains(lFirstSearch.SearchPhrase, Qt::CaseInsensitive) && OnGetSnippet) {
    const QString lPath = fPreviewPanel->Path().isEmpty() ? lObject->GetFullPath() : fPreviewPanel->Path();
    lSnippet = OnGetSnippet(lPath, lFirstSearch, fCancellationToken.Token());
  }
  if (!lSnippet.isEmpty())
    fPreviewPanel->AddSnippet(lSnippet, lFirstSearch.SearchPhrase, lFirstSearch.CaseSensitive);
}

// The member templates are defined in this file, so a further element type needs a line here and
// its extern counterpart in the header.
template class TQivPreviewPresenter<IHierarchicalElement>;
template class TQivPreviewPresenter<IHierarchicalObject>;
