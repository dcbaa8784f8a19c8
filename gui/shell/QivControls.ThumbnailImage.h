// TQivThumbnailImage: the thumbnail (or, with IconInstead, the icon) of one shell item,
// made on the thumbnail pool (TQivThumbnailExtractor) and drawn at its own size, centred;
// the preview pane shows pictures with it. Registered with a shell link it shows the file
// chosen in the linked views. Each request terminates the one before, so only the newest
// picture arrives.
//
// Threads: main thread only; the picture is made on TThumbnailThreadPool by a
// TThumbnailWorkItem, which this control terminates before it goes.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"
#include "gui/shell/QivControls.ImageControls.h"
#include "shellitems/QivWorkItems.h"
#include "shellitems/ShellLink.h"

#include <QImage>

class TQivThumbnailImage : public TCustomQivImageFromImageList,
                           public virtual IQivShellControl,
                           public virtual IThumbnailViewer
{
  Q_OBJECT
public:
  // Where a request stands, as Progress tells it.
  enum TStage : uint8_t { psStarting, psRunning, psEnding };
  Q_ENUM(TStage)

  explicit TQivThumbnailImage(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TQivThumbnailImage() override;

  // The item's display path; empty without one. Nothing when pValue is the same path (a
  // trailing "/" ignored); an empty one shows nothing.
  QString Path() const;
  void SetPath(const QString& pValue);
  const Ref<IItemIdList>& AbsoluteItemIdList() const { return fItemIdList; }
  // Nothing for the same item; no item, or one that is not there, clears the picture.
  void SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue);
  bool IconInstead() const { return fIconInstead; }
  void SetIconInstead(bool pValue) { fIconInstead = pValue; }
  // Kept for the owner; the control shows no messages (a failed request shows nothing).
  bool ShowErrorMessages() const { return fShowErrorMessages; }
  void SetShowErrorMessages(bool pValue) { fShowErrorMessages = pValue; }
  // Cancels a pending request and shows nothing.
  void Clear();
  bool IsEmpty() const { return fBitmap.isNull(); }
  // The picture shown; null while empty.
  const QImage& Picture() const { return fBitmap; }
  // Asks for the picture anew (at the client's size) while the control is shown and enabled.
  void RequestThumbnail();

  // ---- IQivShellControl: the picture of the file chosen in the linked views.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // Another folder: the picture of the file before it goes.
  void ChangePath(const Ref<IItemIdList>&) override { Clear(); }
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override;
  void SelectAll() override {}
  void Refresh(TRefreshLevel, const Ref<IItemIdList>&) override;
  bool GoUp() override { return false; }
  // ---- IThumbnailViewer: the answer of the pending request.
  void SetThumbnailBitmap(const QImage& pBitmap, int32_t pIndex, int64_t pTag) override;
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // A request started (0) and ended (100), with or without a picture.
  void Progress(TQivThumbnailImage::TStage pStage, int pPercentDone);

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  // Terminates the pending request, whose answer is then never told.
  void TerminateThumbnailWorkItem();

  const TQivItemIdListFactory fFactory;
  TQivShellLink* fShellLink = nullptr;
  Ref<IItemIdList> fItemIdList;
  QImage fBitmap;
  bool fIconInstead = true;
  bool fShowErrorMessages = false;
  CancellationToken fCancellationToken;
  Ref<IWorkItem> fThumbnailWorkItem;
};
