// TQivPreviewPresenter<T>: binds a details pane (through IPreviewPaneView) to the object a
// window shows. Per shown item it chooses the rows the pane lists (by the item's kind, from
// its extension: audio, video, image, document, else the default), decides how special
// files are previewed (PDF files by the built-in PDF preview, video containers by their
// thumbnail only), and highlights the search phrases of the content conditions of the
// window's active filter expression in the preview, or, where the preview shows none of
// them, a snippet of the file around the first phrase.
//
// Instantiated for IHierarchicalElement (the main window: no expression getter, so it
// never highlights) and IHierarchicalObject (the search window).
//
// Threads: pane work on the main thread; UpdateStatus (a worker) marshals itself there. The
// snippet search runs on the main thread and observes the presenter's cancellation token.
#pragma once

#include "classification/content/Qiv.SearchUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "presenters/preview/Qiv.Presenter.Preview.Interfaces.h"

#include <QList>
#include <QString>
#include <functional>

// The presenter id both windows register their preview presenter under.
// {6B88032C-325B-4212-8888-D554088CC407}
inline constexpr TPresenterID cPreviewPresenterID{0x6B88032C, 0x325B, 0x4212, 0x88, 0x88, 0xD5,
                                                  0x54,       0x08,   0x8C,   0xC4, 0x07};

// Whether the presenter highlights content-search phrases (the settings' mode, pushed down).
enum class TPreviewHighlighting : uint8_t { None, Default };

// The kinds of items whose rows differ.
enum class TPreviewItemKind : uint8_t { Audio, Video, Image, Document, Other };

using TGetExpressionMethod = std::function<Ref<IExpression>()>;

class TPreviewPresenterKinds
{
public:
  TPreviewPresenterKinds() = delete;
  // The kind of an extension (with its dot, as the formatted extension column gives it):
  // the first list that contains it, ignoring case (a substring test, not a wildcard
  // match), in the order audio, video, image, document; the document list also with the
  // extension's last character replaced by "?".
  static TPreviewItemKind KindOfExtension(const QString& pExtension);
  // The rows of a kind: the six common columns, then the kind's.
  static TShellColumnIdArray MetaDataOf(TPreviewItemKind pKind);
  // The content-search phrases of pExpression's active nodes, in visiting order.
  static QList<TContentSearch> ContentSearchesOf(const Ref<IExpression>& pExpression);
};

template <class T>
class TQivPreviewPresenter : public TVizoZorerEvorizizuzPresenter<T>
{
public:
  // pPreviewPanel: the pane (counted); pOnGetActiveExpression may be empty. The pane's
  // header shows vt_DisplayPath, its rows start empty, and its preview hooks are set.
  TQivPreviewPresenter(const Ref<IPreviewPaneView>& pPreviewPanel, const Ref<IPresenterManager<T>>& pPresenterManager,
                       const TPresenterID& pPresenterID, TGetExpressionMethod pOnGetActiveExpression = {});
  void Dispose() override;

  void Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  using TVizoZorerEvorizizuzPresenter<T>::Update;

  TPreviewHighlighting HighLightingMode() const { return fHighLightingMode; }
  // Another mode reloads the shown object.
  void SetHighLightingMode(TPreviewHighlighting pValue);
  // The settings' mode, read when the settings changed (ualConfigChanged).
  std::function<TPreviewHighlighting()> OnGetHighlightingSetting;
  // The snippet of a file around a phrase (the content search's; replaceable for tests).
  std::function<QString(const QString& pPath, const TContentSearch& pSearch, const Ref<ICancellationIndicator>&)>
      OnGetSnippet;

  // The object shown, or the search result that wraps pObject.
  bool IsShownObject(const Ref<T>& pObject) const;
  QList<TContentSearch> GetFileContentFilterValue() const;
  // Clears the preview's hits and highlights the phrases anew.
  void HighlightSearchTerms();

protected:
  void UpdateStatus(TUpdateLevel pLevel) override;
  bool AcceptsElement(const Ref<T>& pElement, TElementOperation pOperation) override;

private:
  void SetMetaDataColumns(const Ref<T>& pItem);
  void PreviewLoadPreview(TPreviewLoadChoice& pChoice);
  void PreviewLoaded();

  Ref<IPreviewPaneView> fPreviewPanel;
  TPreviewHighlighting fHighLightingMode = TPreviewHighlighting::None;
  const TGetExpressionMethod fOnGetActiveExpression;
  CancellationToken fCancellationToken;
  bool fHighlightOnLoad = false;
};

extern template class TQivPreviewPresenter<IHierarchicalElement>;
extern template class TQivPreviewPresenter<IHierarchicalObject>;
