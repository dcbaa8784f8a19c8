// The treemap control as the treemap presenters see it (ITreemapControl: TTreemapChart on Qt
// Widgets implements it), what the window side reports to a presenter from the control's
// mouse and drops (ITreemapViewEvents), and the window side itself (ITreemapViews), which
// makes the presenter's control where the map is shown, opens its menu and draws the icons
// of file types in the window's style. The presenters see only this contract, so they link no
// widget library.
//
// Threads: main thread, except the data callbacks, which the work items call on the pool.
// Header only.
#pragma once

#include "treemap/Qiv.Treemap.Worker.h"

#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QSize>
#include <functional>
#include <memory>

class ITreemapControl
{
public:
  virtual void SetColorScheme(TTreemapColorScheme pScheme) = 0;
  virtual bool IsSchemeActive(TTreemapColorScheme pScheme) const = 0;

  // ---- the owner's callbacks (nil clears one)
  virtual void SetOnGetChildCount(TTreemapGetChildCountEvent pHandler) = 0;
  virtual void SetOnGetChildData(TTreemapGetChildDataEvent pHandler) = 0;
  virtual void SetOnGetImageIndex(TTreemapGetImageIndexEvent pHandler) = 0;
  virtual void SetOnNewWorkItem(std::function<void(TTreemapWorkItem& pWorkItem)> pHandler) = 0;
  virtual void SetOnWorkItemDone(std::function<void(ITreeMapWorkItem& pWorkItem)> pHandler) = 0;
  virtual void SetOnGetHintExt(
      std::function<void(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex, QString& pHintText)>
          pHandler) = 0;
  virtual void SetOnCreateDataObject(
      std::function<std::unique_ptr<QMimeData>(TTreemapElementID pElementID, TTreemapElementID pParentID, int pIndex)>
          pHandler) = 0;
  virtual void SetOnDragStarting(std::function<void(const THintData& pDragged)> pHandler) = 0;

  // ---- what and how it draws
  virtual void SetImages(Ref<TTreemapImageList> pValue) = 0;
  virtual TPaintAlgorithm PaintAlgorithm() const = 0;
  virtual void SetPaintAlgorithm(TPaintAlgorithm pValue) = 0;
  virtual void SetPadding(int pValue) = 0;
  virtual TTreemapFlags Flags() const = 0;
  virtual void SetFlag(TTreemapFlag pFlag, bool pValue) = 0;
  // The picture is stale: the next paint starts a new request.
  virtual void MarkStale() = 0;
  // The owner's data changed: running items stop, the laid-out tree is dropped.
  virtual void RequestNewToken() = 0;
  // Zoom in percent (100 shows the whole map); false when refused or unchanged.
  virtual int ZoomFactor() const = 0;
  virtual bool SetZoomFactor(int pValue) = 0;
  // The font of the captions, the vertical resolution in dots per inch, the size.
  virtual QFont GetFont() const = 0;
  virtual void SetFont(const QFont& pFont) = 0;
  virtual int GetLogicalDpiY() const = 0;
  virtual QSize GetSize() const = 0;

  // ---- the picture shown
  // The hit test at a point of the control on the shown picture's laid-out tree.
  virtual THintData HitTest(QPoint pPoint) const = 0;
  virtual QImage MapImage() const = 0;
  // Writes the picture, rendered again at that size (a negative side: the shown one); raises
  // ETreemapPictureError or EOSError. Any thread.
  virtual void SaveToFile(const QString& pPath, int pExportWidth = -1, int pExportHeight = -1,
                          const QString& pTitle = QString()) = 0;
  // Puts the shown picture on the clipboard.
  virtual void CopyToClipboardBitmap() const = 0;

protected:
  ~ITreemapControl() = default;
};

// What the window side reports to the presenter of a control; points in the control's
// coordinates, pGlobal on the screen, key states and effects as the drag manager takes them.
class ITreemapViewEvents
{
public:
  virtual void ChartDblClick(QPoint pPoint) = 0;
  // True when the presenter took the context menu (the control opens none of its own then).
  virtual bool ChartContextPopup(QPoint pPoint) = 0;
  // A drag over the cell pTarget: whether it is accepted; pEffect comes in as the effects
  // the source allows and goes out as the one to take.
  virtual bool ChartDragOver(const QMimeData& pData, TTreemapElementID pTarget, int pKeyState, QPoint pGlobal,
                             int& pEffect) = 0;
  // A drop: the effect performed, 0 for none.
  virtual int ChartDrop(const QMimeData& pData, int pKeyState, QPoint pGlobal) = 0;
  virtual void ChartDragLeave() = 0;

protected:
  ~ITreemapViewEvents() = default;
};

class ITreemapViews : public virtual IInterface
{
public:
  // The presenter's control, made where the map is shown and reporting to pEvents (not
  // owned) until Detach; the one before it (if any) is kept.
  virtual ITreemapControl* CreateChart(ITreemapViewEvents* pEvents) = 0;
  // The control; nil before CreateChart and once its parent destroyed it.
  virtual ITreemapControl* GetChart() = 0;
  // Opens the map's menu at the pointer, its commands set to the presenter's state; false
  // without a menu.
  virtual bool ShowPopupMenu() = 0;
  // The icon of a file type (a file name) or of a folder at pSize pixels, as the window draws
  // it.
  virtual QImage FileTypeIcon(const QString& pFileName, bool pFolder, int pSize) = 0;
  // The presenter goes: no event and no command reaches it any more.
  virtual void Detach() = 0;
};
