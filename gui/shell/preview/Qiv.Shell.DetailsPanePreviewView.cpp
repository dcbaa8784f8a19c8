/*
 * Passes calls on to a details pane and the file preview inside it, translating search options and
 * load decisions between the types of the two sides. Methods that need the pane test fPane first
 * and do nothing or return an empty result without it. SetPreviewHooks places callbacks on the
 * preview, and fLoadedConnection remembers the signal connection so it can be cut again.
 */
#include "gui/shell/preview/Qiv.Shell.DetailsPanePreviewView.h"

#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "gui/shell/preview/QivFilePreview.h"

TDetailsPanePreviewView::TDetailsPanePreviewView(TDetailsPane* pPane)
    : fPane(pPane)
{
}

TDetailsPanePreviewView::~TDetailsPanePreviewView()
{
  // The connection belongs to the preview and would otherwise outlast this object; cutting one
  // that was never made has no effect.
  QObject::disconnect(fLoadedConnection);
}

void TDetailsPanePreviewView::SetHeaderMetaData(const TShellColumnId& pColumn)
{
  if (fPane)
    fPane->SetHeaderMetaData(pColumn);
}

void TDetailsPanePreviewView::SetMetaData(const TShellColumnIdArray& pColumns)
{
  if (fPane)
    fPane->SetMetaData(pColumns);
}

void TDetailsPanePreviewView::SetCurrentObject(const Ref<IInterface>& pObject)
{
  if (fPane)
    fPane->SetCurrentObject(pObject);
}

QString TDetailsPanePreviewView::Path() const
{
  return fPane ? fPane->Path() : QString();
}

int TDetailsPanePreviewView::Width() const
{
  return fPane ? fPane->width() : 0;
}

void TDetailsPanePreviewView::SetWidth(int pWidth)
{
  if (fPane)
    fPane->resize(pWidth, fPane->height());
}

bool TDetailsPanePreviewView::IsDarkStyle() const
{
  // Lightness runs from 0 to 255, so a window grey of 45 counts as dark and one of 240 as light.
  return fPane && fPane->palette().color(QPalette::Window).lightness() < 128;
}

void TDetailsPanePreviewView::UnselectAll()
{
  if (fPane)
    fPane->FilePreview()->UnselectAll();
}

int TDetailsPanePreviewView::SelectString(const QString& pPhrase, const TPreviewSearchOptions& pOptions)
{
  if (!fPane)
    return -1;
  // The incoming colour has red in its lowest byte, whereas qRgb takes red first: 0x00FF8000
  // becomes red 0, green 128, blue 255.
  TSelectionOptions lOptions;
  // $00BBGGRR
  lOptions.BackColor = qRgb(int(pOptions.BackColor & 0xFF), int((pOptions.BackColor >> 8) & 0xFF),
                            int((pOptions.BackColor >> 16) & 0xFF));
  lOptions.FontColor = fPane->palette().color(QPalette::WindowText).rgba();
  if (fPane->palette().color(QPalette::Window).lightness() < 128)
    lOptions.FontColor = qRgb(255, 255, 255);
  lOptions.IgnoreCase = pOptions.IgnoreCase;
  lOptions.WholeWord = pOptions.WholeWord;
  lOptions.RegEx = pOptions.RegEx;
  return fPane->FilePreview()->SelectString(pPhrase, lOptions);
}

void TDetailsPanePreviewView::ScrollTo(int pPosition)
{
  if (fPane)
    fPane->FilePreview()->ScrollTo(pPosition);
}

void TDetailsPanePreviewView::AddSnippet(const QString& pSnippet, const QString& pPhrase, bool pCaseSensitive)
{
  if (fPane)
    fPane->AddSnippet(pSnippet, pPhrase, pCaseSensitive);
}

void TDetailsPanePreviewView::SetPreviewHooks(std::function<void(TPreviewLoadChoice&)> pOnLoad,
                                              std::function<void()> pOnLoaded)
{
  if (!fPane)
    return;
  TQivFilePreview* lPreview = fPane->FilePreview();
  // Dropped before anything else, so that setting the hooks twice does not report each load twice.
  // Without pOnLoad both hooks end up removed and pOnLoaded is ignored.
  QObject::disconnect(fLoadedConnection);
  if (!pOnLoad) {
    lPreview->OnLoadPreview = nullptr;
    return;
  }
  lPreview->OnLoadPreview = [pOnLoad](TQivFilePreview* pSender, TQivFilePreviewLoadPreviewEventArgs& pArgs) {
    TPreviewLoadChoice lChoice;
    lChoice.Path = pArgs.Path();
    // A sender without an item is reported as no folder.
    lChoice.IsFolder = pSender->AbsoluteItemIdList() && pSender->AbsoluteItemIdList()->IsFolder();
    pOnLoad(lChoice);
    // NoPreview wins when both choices are set; with neither, the arguments stay as they came.
    if (lChoice.NoPreview) {
      pArgs.SetPreviewKind(TPreviewKind::None);
      pArgs.SetLoadThumbnail(lChoice.LoadThumbnail);
    } else if (lChoice.UsePdfPreview) {
      pArgs.SetPreviewKind(TPreviewKind::Pdf);
    }
  };
  if (pOnLoaded)
    fLoadedConnection = QObject::connect(lPreview, &TQivFilePreview::LoadedPreview, lPreview,
                                         [pOnLoaded](const TQivFilePreviewLoadedEventArgs&) { pOnLoaded(); });
}
