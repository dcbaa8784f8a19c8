// The window side of a treemap presenter without a window, for the presenters' tests that
// link no widget library: TRecordingTreemapViews makes one TRecordingTreemapControl, which
// keeps what the presenter hands it (the data callbacks, icons, flags, paint mode, font) and
// draws nothing; its hit test answers what the test put there. The test plays the window's
// events through the views' event sink and reads what the presenter asked of its views.
#pragma once

#include "treemap/Qiv.Treemap.Control.Interfaces.h"

#include <QGuiApplication>

namespace TreemapTest {

class TRecordingTreemapControl final : public ITreemapControl
{
public:
  void SetColorScheme(TTreemapColorScheme pScheme) override { Scheme = pScheme; }
  bool IsSchemeActive(TTreemapColorScheme pScheme) const override { return Scheme == pScheme; }
  void SetOnGetChildCount(TTreemapGetChildCountEvent pHandler) override { OnGetChildCount = std::move(pHandler); }
  void SetOnGetChildData(TTreemapGetChildDataEvent pHandler) override { OnGetChildData = std::move(pHandler); }
  void SetOnGetImageIndex(TTreemapGetImageIndexEvent pHandler) override { OnGetImageIndex = std::move(pHandler); }
  void SetOnNewWorkItem(std::function<void(TTreemapWorkItem&)> pHandler) override
  {
    OnNewWorkItem = std::move(pHandler);
  }
  void SetOnWorkItemDone(std::function<void(ITreeMapWorkItem&)> pHandler) override
  {
    OnWorkItemDone = std::move(pHandler);
  }
  void SetOnGetHintExt(std::function<void(TTreemapElementID, TTreemapElementID, int, QString&)> pHandler) override
  {
    OnGetHintExt = std::move(pHandler);
  }
  void SetOnCreateDataObject(
      std::function<std::unique_ptr<QMimeData>(TTreemapElementID, TTreemapElementID, int)> pHandler) override
  {
    OnCreateDataObject = std::move(pHandler);
  }
  void SetOnDragStarting(std::function<void(const THintData&)> pHandler) override
  {
    OnDragStarting = std::move(pHandler);
  }
  void SetImages(Ref<TTreemapImageList> pValue) override { Images = std::move(pValue); }
  TPaintAlgorithm PaintAlgorithm() const override { return Algorithm; }
  void SetPaintAlgorithm(TPaintAlgorithm pValue) override { Algorithm = pValue; }
  void SetPadding(int pValue) override { Padding = pValue; }
  TTreemapFlags Flags() const override { return FlagSet; }
  void SetFlag(TTreemapFlag pFlag, bool pValue) override
  {
    if (pValue)
      FlagSet.Include(pFlag);
    else
      FlagSet.Exclude(pFlag);
  }
  void MarkStale() override { ++StaleMarks; }
  void RequestNewToken() override { ++NewTokens; }
  int ZoomFactor() const override { return Zoom; }
  bool SetZoomFactor(int pValue) override
  {
    if (pValue < 100 || pValue == Zoom)
      return false;
    Zoom = pValue;
    return true;
  }
  QFont GetFont() const override { return Font; }
  void SetFont(const QFont& pFont) override { Font = pFont; }
  int GetLogicalDpiY() const override { return 96; }
  QSize GetSize() const override { return Size; }
  THintData HitTest(QPoint pPoint) const override
  {
    THintData lHit;
    lHit.Initialize();
    if (pPoint == HitPoint)
      lHit = Hit;
    return lHit;
  }
  QImage MapImage() const override { return Picture; }
  void SaveToFile(const QString& pPath, int pExportWidth, int pExportHeight, const QString& pTitle) override
  {
    Saved.append({pPath, QSize(pExportWidth, pExportHeight)});
    SavedTitles.append(pTitle);
  }
  void CopyToClipboardBitmap() const override { ++PicturesCopied; }

  // A layout of the whole map at Size, as the control runs one (without painting, on this
  // thread): a work item with the owner's callbacks and the control's values, handed to the
  // owner before and after; its laid-out tree.
  TSortArrayElement LayOut()
  {
    const Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    lItem->SetFlags(FlagSet);
    lItem->SetPaintAlgorithm(Algorithm);
    lItem->SetPadding(Padding);
    lItem->SetZoomRect(QRect(QPoint(), Size));
    lItem->SetClientRect(QRect(QPoint(), Size));
    lItem->SetPaintingEnabled(false);
    lItem->OnGetChildCount = OnGetChildCount;
    lItem->OnGetChildData = OnGetChildData;
    lItem->SetImages(Images);
    lItem->OnGetImageIndex = OnGetImageIndex;
    if (OnNewWorkItem)
      OnNewWorkItem(*lItem);
    lItem->DoWork();
    const TSortArrayElement lRoot = lItem->CachedElementsRoot();
    if (OnWorkItemDone)
      OnWorkItemDone(*lItem);
    return lRoot;
  }

  // True while every data callback of a layout is installed.
  bool HasDataCallbacks() const { return OnGetChildCount && OnGetChildData && OnGetImageIndex && OnGetHintExt; }

  TTreemapColorScheme Scheme = TTreemapColorScheme::Default;
  TTreemapGetChildCountEvent OnGetChildCount;
  TTreemapGetChildDataEvent OnGetChildData;
  TTreemapGetImageIndexEvent OnGetImageIndex;
  std::function<void(TTreemapWorkItem&)> OnNewWorkItem;
  std::function<void(ITreeMapWorkItem&)> OnWorkItemDone;
  std::function<void(TTreemapElementID, TTreemapElementID, int, QString&)> OnGetHintExt;
  std::function<std::unique_ptr<QMimeData>(TTreemapElementID, TTreemapElementID, int)> OnCreateDataObject;
  std::function<void(const THintData&)> OnDragStarting;
  Ref<TTreemapImageList> Images;
  TPaintAlgorithm Algorithm = paBevelStyle;
  int Padding = 3;
  TTreemapFlags FlagSet;
  int StaleMarks = 0;
  int NewTokens = 0;
  int Zoom = 100;
  QFont Font = QGuiApplication::font();
  QSize Size{480, 360};
  // The hit test answers Hit at HitPoint, nothing elsewhere.
  QPoint HitPoint{-1, -1};
  THintData Hit;
  QImage Picture;
  QList<QPair<QString, QSize>> Saved;
  QStringList SavedTitles;
  mutable int PicturesCopied = 0;
};

class TRecordingTreemapViews : public TInterfacedObject, public virtual ITreemapViews
{
public:
  ITreemapControl* CreateChart(ITreemapViewEvents* pEvents) override
  {
    if (!Control)
      Control = std::make_unique<TRecordingTreemapControl>();
    Events = pEvents;
    ++Created;
    return Control.get();
  }
  ITreemapControl* GetChart() override { return Control.get(); }
  bool ShowPopupMenu() override
  {
    ++PopupMenus;
    return HasMenu;
  }
  QImage FileTypeIcon(const QString& pFileName, bool pFolder, int pSize) override
  {
    IconsAskedFor.append(pFolder ? QStringLiteral("/") : pFileName);
    QImage lIcon(pSize, pSize, QImage::Format_ARGB32);
    lIcon.fill(pFolder ? Qt::yellow : Qt::gray);
    return lIcon;
  }
  void Detach() override
  {
    Events = nullptr;
    Detached = true;
  }

  std::unique_ptr<TRecordingTreemapControl> Control;
  ITreemapViewEvents* Events = nullptr;
  int Created = 0;
  int PopupMenus = 0;
  bool HasMenu = true; // whether ShowPopupMenu finds a menu to open
  QStringList IconsAskedFor;
  bool Detached = false;
};

} // namespace TreemapTest
