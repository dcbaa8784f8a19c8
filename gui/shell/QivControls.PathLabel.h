// TQivPathLabel: a one-line label that shows a path or a shell item with its icon and an
// optional check box in front, shortens a long path to the width it has (whole leading
// segments, "..", the last segment), runs the item on double-click and shows the path as
// hint. The icon and the shell item are resolved on the global worker pool through the
// factory the owner gives; each refresh cancels the request before it, so only the newest
// result reaches the label. Registered with a shell link, it follows the file chosen in the
// linked views; it never navigates them itself.
//
// Threads: main thread only.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"
#include "gui/shell/QivControls.ImageControls.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/ShellLink.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QFontMetrics;

enum TDisplayType : uint8_t { dtAuto, dtDisplayName };

class TQivPathLabel : public QWidget, public virtual IQivShellControl
{
  Q_OBJECT
public:
  static inline const QString cVersion = QStringLiteral(" V12.3.0.931");

  explicit TQivPathLabel(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TQivPathLabel() override;

  QString Version() const;
  QString Path() const { return fPath; }
  // Nothing when pValue is the same path (exact, a trailing "/" ignored).
  void SetPath(const QString& pValue);
  const Ref<IItemIdList>& ItemIdList() const { return fItemIdList; }
  void SetItemIdList(const Ref<IItemIdList>& pValue);
  bool ShowIcon() const { return fImage != nullptr; }
  void SetShowIcon(bool pValue);
  bool ShowCheckbox() const { return fCheckbox != nullptr; }
  void SetShowCheckbox(bool pValue);
  bool Checked() const;
  void SetChecked(bool pValue);
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool pValue);
  TDisplayType DisplayType() const { return fDisplayType; }
  void SetDisplayType(TDisplayType pValue);
  bool UsePathAsHint() const { return fUsePathAsHint; }
  void SetUsePathAsHint(bool pValue) { fUsePathAsHint = pValue; }
  bool ExecuteOnDblClick() const { return fExecuteOnDblClick; }
  void SetExecuteOnDblClick(bool pValue) { fExecuteOnDblClick = pValue; }
  // The text before shortening, and the text shown now.
  QString DisplayPath() const { return fDisplayPath; }
  QString ShownText() const { return fShownText; }
  TQivImageFromImageList* Icon() const { return fImage; }
  QCheckBox* Checkbox() const { return fCheckbox; }

  void SetDisplayPath(const QString& pDisplayPath);
  // Cancels the request before; asks the custom-icon handler (TGlobalCustomIconHandler)
  // for the path: its caption replaces the text, its picture list and number the icon.
  void FullRefresh();

  // Right-click shows the item's shell menu; off, no menu at all.
  bool ShellContextMenu() const { return fShellContextMenu; }
  void SetShellContextMenu(bool pValue) { fShellContextMenu = pValue; }
  // The owner's own entries, added below the shell menu's (shown alone when the item has
  // none); not owned.
  QMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(QMenu* pMenu) { fPopupMenu = pMenu; }
  // The menu of the item (built fresh each time; the caller shows it): the shell menu's
  // entries without Properties, which the label has no window for, then Copy as Path and
  // Open Folder (the item's folder in the desktop's file manager), then PopupMenu's.
  std::unique_ptr<QMenu> CreateContextMenu();
  // The item's folder (the item itself when it is one) in the desktop's file manager;
  // false when there is none or no application for folders.
  bool OpenFolder();

  // ---- IQivShellControl: the label shows the file chosen in the linked views.
  // Unregisters from the old link and registers with the new one.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // A folder alone changes nothing: the label names files.
  void ChangePath(const Ref<IItemIdList>&) override {}
  // The folder's item joined with the file, the file alone, or nothing.
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override;
  void SelectAll() override {}
  // FullRefresh, except for a refresh of check boxes.
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) override;
  bool GoUp() override { return false; }
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

  // pDisplayPath shortened to pWidth in pMetrics: a whole-segment prefix, ".." and the
  // delimiter, the last segment; without a prefix that fits the whole text, cut at the end
  // with "..." when it is still too wide.
  static QString AbbreviatePath(const QString& pDisplayPath, int pWidth, const QFontMetrics& pMetrics);

  QSize sizeHint() const override;

Q_SIGNALS:
  void CheckStateChanged();
  void DoubleClicked();
  // The background request of a refresh arrived (the item and its icon are set).
  void Resolved();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  void keyReleaseEvent(QKeyEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
  void UpdateDisplayPath();
  void ApplyCustomIcon();
  void UpdateSize();
  void UpdateCaption();
  void ExecuteItem();
  int Indent() const;
  // The label's own picture collection (the item's icon as its one entry).
  void SetIconImage(const QString& pIconName);

  const TQivItemIdListFactory fFactory;
  QString fPath;
  Ref<IItemIdList> fItemIdList;
  int fUpdateCount = 0;
  TQivImageFromImageList* fImage = nullptr;
  bool fAutoSize = false;
  bool fUsePathAsHint = true;
  bool fExecuteOnDblClick = true;
  QCheckBox* fCheckbox = nullptr;
  CancellationToken fCancellationToken;
  TDisplayType fDisplayType = dtAuto;
  // The item's icon as the one entry of a collection of the label's own; both replaced with
  // each icon (children of the label).
  TQivImageCollection* fIconCollection = nullptr;
  TQivVirtualImageList* fIconList = nullptr;
  QString fDisplayPath;
  QString fShownText;
  TQivShellLink* fShellLink = nullptr;
  bool fShellContextMenu = true;
  // What the custom-icon handler gave at the last refresh (the list is the handler's).
  QPointer<TQivVirtualImageList> fCustomImageList;
  int fCustomImageIndex = -1;
  bool fCustomCaption = false;
  QPointer<QMenu> fPopupMenu;
};
