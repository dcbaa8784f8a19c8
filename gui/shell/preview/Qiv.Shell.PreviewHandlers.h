// The previews the file preview panel (TQivFilePreview) can hold, each a child widget that
// fills the panel: text with search-term highlighting, a picture or drawing decoded on a
// worker, a PDF document, the shell thumbnail of the file views, and an adapter for a
// preview the panel's owner supplies. The panel owns the preview it shows; a preview owns
// its widget. Decoding happens before a preview is made (QivFilePreview.cpp): a preview only
// shows what a worker handed back.
//
// Threads: main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "gui/shell/preview/Qiv.Shell.PreviewDecoding.h"

#include <QImage>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <memory>

class QPdfDocument;
class TQivFilePreview;

// Search-term highlighting in a preview.
class IPreviewHighlightable
{
public:
  virtual ~IPreviewHighlightable() = default;
  // Colours every hit of pTerm; the character position of the first hit, or -1.
  virtual int SelectString(const QString& pTerm, const TSelectionOptions& pOptions) = 0;
  virtual void UnselectAll() = 0;
  // Brings a character position into view.
  virtual void ScrollTo(int pPos) = 0;
};

// A preview supplied by the panel's owner (OnLoadPreview): it makes its view on the panel.
class ICustomPreviewHandler
{
public:
  virtual ~ICustomPreviewHandler() = default;
  // Makes the view on pOwner (the panel, which parents it) and shows pPath.
  virtual bool Load(QWidget* pOwner, const QString& pPath) = 0;
  virtual void Unload() = 0;
  virtual void Resize() = 0;
};

// The base of every preview: the item it shows and the panel that hosts it (not owned).
class TBasePreviewHandler
{
public:
  explicit TBasePreviewHandler(TQivFilePreview* pHost)
      : fHostControl(pHost)
  {
  }
  virtual ~TBasePreviewHandler() = default;
  TBasePreviewHandler(const TBasePreviewHandler&) = delete;
  TBasePreviewHandler& operator=(const TBasePreviewHandler&) = delete;

  // Stores the item and answers True; previews extend it.
  virtual bool Load(const Ref<IItemIdList>& pItemIdList);
  virtual void Unload() = 0;
  virtual void Resize() = 0;
  virtual TPreviewKind Kind() const = 0;
  // The highlighting of this preview; nil where it has none.
  virtual IPreviewHighlightable* Highlightable() { return nullptr; }
  const Ref<IItemIdList>& ItemIdList() const { return fItemIdList; }
  QString Path() const { return fItemIdList ? fItemIdList->DisplayPath() : QString(); }

protected:
  TQivFilePreview* const fHostControl;
  Ref<IItemIdList> fItemIdList;
};

// A read-only plain-text box that colours search hits.
class THighlightableTextEdit : public QPlainTextEdit
{
  Q_OBJECT
public:
  explicit THighlightableTextEdit(QWidget* pParent = nullptr);
  // Hits after the first MaxHitsToHighlight + 1 are coloured only up to the last visible line.
  int MaxHitsToHighlight = 50;

  int SelectString(const QString& pTerm, const TSelectionOptions& pOptions);
  void UnselectAll();
  void ScrollTo(int pPos);
  // Colours pCount characters from pStart.
  void SelectPos(int pStart, int pCount, QRgb pBackColor, QRgb pFontColor);
  // The hits of the last SelectString, before merging; the coloured stretches.
  int FoundCount() const { return fFoundCount; }
  int ColouredCount() const { return int(extraSelections().size()); }
  // The block (line) shown last in the viewport.
  int LastVisibleLine() const;

private:
  int fFoundCount = 0;
};

class TTextPreviewHandler : public TBasePreviewHandler, public IPreviewHighlightable
{
public:
  using TBasePreviewHandler::TBasePreviewHandler;
  ~TTextPreviewHandler() override;
  // Shows pText, as a worker read it.
  bool LoadText(const Ref<IItemIdList>& pItemIdList, const TPreviewText& pText);
  void Unload() override;
  void Resize() override {}
  TPreviewKind Kind() const override { return TPreviewKind::Text; }
  IPreviewHighlightable* Highlightable() override { return this; }
  THighlightableTextEdit* TextBox() const { return fTextBox; }

  int SelectString(const QString& pTerm, const TSelectionOptions& pOptions) override;
  void UnselectAll() override;
  void ScrollTo(int pPos) override;

private:
  QPointer<THighlightableTextEdit> fTextBox;
};

// Paints one picture at most at its own size, scaled down to fit, centred.
class TPreviewPictureView : public QWidget
{
  Q_OBJECT
public:
  explicit TPreviewPictureView(QWidget* pParent = nullptr);
  void SetPicture(const QImage& pPicture);
  const QImage& Picture() const { return fPicture; }

Q_SIGNALS:
  // A paint with a picture ended.
  void Painted();

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QImage fPicture;
};

// A picture (TPreviewKind::Image) or a drawing (Svg) decoded on a worker; resized, the panel
// asks for it at the new size.
class TPicturePreviewHandler : public TBasePreviewHandler
{
public:
  TPicturePreviewHandler(TQivFilePreview* pHost, TPreviewKind pKind);
  ~TPicturePreviewHandler() override;
  bool LoadPicture(const Ref<IItemIdList>& pItemIdList, const TPreviewPicture& pPicture);
  void Unload() override;
  void Resize() override;
  TPreviewKind Kind() const override { return fKind; }
  TPreviewPictureView* View() const { return fView; }
  QSize OwnSize() const { return fOwnSize; }

private:
  const TPreviewKind fKind;
  QPointer<TPreviewPictureView> fView;
  QSize fOwnSize;
};

// A PDF document in Qt PDF's view, one page fitted to the panel.
class TPdfPreviewHandler : public TBasePreviewHandler
{
public:
  using TBasePreviewHandler::TBasePreviewHandler;
  ~TPdfPreviewHandler() override;
  bool LoadDocument(const Ref<IItemIdList>& pItemIdList, const TPreviewPdf& pPdf);
  void Unload() override;
  void Resize() override {}
  TPreviewKind Kind() const override { return TPreviewKind::Pdf; }
  QPdfView* View() const { return fPdfView; }
  int Pages() const;

private:
  std::shared_ptr<QPdfDocument> fPdfDoc;
  QPointer<QPdfView> fPdfView;
};

// The shell thumbnail of the file views; the picture arrives later (the panel hears of it).
class TImagePreviewHandler : public TBasePreviewHandler
{
public:
  using TBasePreviewHandler::TBasePreviewHandler;
  ~TImagePreviewHandler() override;
  bool Load(const Ref<IItemIdList>& pItemIdList) override;
  void Unload() override;
  void Resize() override {}
  TPreviewKind Kind() const override { return TPreviewKind::Thumbnail; }
  TQivThumbnailImage* Thumbnail() const { return fThumbnail; }

private:
  QPointer<TQivThumbnailImage> fThumbnail;
};

// Hosts a preview the panel's owner supplied.
class TCustomPreviewHandlerAdapter : public TBasePreviewHandler
{
public:
  TCustomPreviewHandlerAdapter(TQivFilePreview* pHost, std::shared_ptr<ICustomPreviewHandler> pCustomPreviewHandler)
      : TBasePreviewHandler(pHost)
      , fCustomPreviewHandler(std::move(pCustomPreviewHandler))
  {
  }
  // Answers the custom preview's Load; the item is not stored.
  bool Load(const Ref<IItemIdList>& pItemIdList) override;
  void Unload() override;
  void Resize() override;
  TPreviewKind Kind() const override { return TPreviewKind::None; }
  IPreviewHighlightable* Highlightable() override
  {
    return dynamic_cast<IPreviewHighlightable*>(fCustomPreviewHandler.get());
  }
  const std::shared_ptr<ICustomPreviewHandler>& CustomPreviewHandler() const { return fCustomPreviewHandler; }

private:
  const std::shared_ptr<ICustomPreviewHandler> fCustomPreviewHandler;
};
