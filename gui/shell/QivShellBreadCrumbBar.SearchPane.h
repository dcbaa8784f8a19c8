// The two panes at the right end of the shell breadcrumb bar, each usable on its own in a
// group of linked shell controls:
// - TQivShellSearchEdit: a search box that searches the group's current folder by name.
//   A query becomes a search folder (TQivSearchFolder) that the whole group is moved to, and
//   the program's own search by name (TFolderNameSearch) walks the folder for it on the
//   search's pool; there is no search index. A newer query stops the older run, and only
//   the newest run's end is reported (SearchFinished). Clearing the box leaves the search:
//   the group goes back one step in its history.
// - TQivShellBreadCrumbBarRefreshButton: a square button that refreshes the other controls
//   of the group (or runs its OnClick handler instead).
//
// The links are not owned; each pane leaves its link when it goes. Main thread only.
#pragma once

#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"
#include "gui/shell/QivControls.ImageControls.h"
#include "search/engine/Search.FolderSearch.h"
#include "shellitems/ShellLink.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class TQivShellSearchEdit : public TQivSearchEdit, public virtual IQivShellControl
{
  Q_OBJECT

public:
  // (Sender, the query, the path of the folder searched).
  using TOnSearchEvent = std::function<void(QObject* Sender, const QString& Query, const QString& FolderPath)>;

  explicit TQivShellSearchEdit(QWidget* pParent = nullptr);
  ~TQivShellSearchEdit() override;

  // The folder the box last showed, and the one a new search runs in.
  const Ref<IItemIdList>& CurrentFolder() const { return fCurrentFolder; }
  const Ref<IItemIdList>& SearchScope() const { return fSearchScope; }
  // The last search folder made or shown; nil outside a search.
  const Ref<IItemIdList>& SearchFolder() const { return fSearchFolder; }
  // The results of the newest search (growing while it runs); nil before the first.
  Ref<TSearchResults> Results() const { return fSearch.Results(); }
  // The folders the newest search could not read; nil before the first.
  Ref<TSearchResults> SearchErrors() const { return fSearch.Errors(); }
  bool IsSearching() const { return fSearch.IsRunning(); }
  // The hint template: one "%s" for the folder's name.
  QString TextHintTemplate() const { return fTextHint; }

  // Nothing for a blank query or without a scope. Otherwise a search folder for the query
  // in the scope; when the link (if any) lets the group go there, it becomes the search
  // folder, the search starts, OnSearchFolderCreate fires and the group is moved to it.
  void Search(const QString& pQuery);
  // Empties the box, then leaves the search.
  void Clear();

  TOnSearchEvent OnSearchFolderCreate;
  std::function<void(QObject* Sender)> OnSearchFolderDestroy;

  // ---- IQivShellControl
  // Leaves the old link; joins the new one and takes over its current folder.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // Another control moved the group: to a search folder, the box shows its query; to any
  // other folder, the box empties and its hint names the folder.
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel, const Ref<IItemIdList>&) override {}
  // Empties the box and forgets the search folder; false (the box went nowhere).
  bool GoUp() override;
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // The newest search ended (pStopped: it was stopped before its end).
  void SearchFinished(bool pStopped);

protected:
  // A query searches, an empty one leaves the search; then the signal as the base sends it.
  void DoInvokeSearch(const QString& pQuery) override;
  // Escape and the clear button: Clear with searches suppressed.
  void DoReset() override;

private:
  // Only while a search folder is shown: OnSearchFolderDestroy, and the group one step
  // back (so clearing twice never goes back twice).
  void LeaveSearch();
  void SetHintFor(const Ref<IItemIdList>& pFolder);

  QString fTextHint;
  Ref<IItemIdList> fCurrentFolder;
  Ref<IItemIdList> fSearchScope;
  Ref<IItemIdList> fSearchFolder;
  TQivShellLink* fShellLink = nullptr;
  TFolderNameSearch fSearch;
};

class TQivShellBreadCrumbBarRefreshButton : public QWidget, public virtual IQivShellControl
{
  Q_OBJECT

public:
  explicit TQivShellBreadCrumbBarRefreshButton(QWidget* pParent = nullptr);
  ~TQivShellBreadCrumbBarRefreshButton() override;

  // The glyph: a symbol font's refresh arrow when that font is installed, else a refresh
  // arrow of the plain font.
  QChar Caption() const { return fCaption; }
  void SetCaption(QChar pValue);
  TColor ColorNormal() const { return fColorNormal; }
  void SetColorNormal(TColor pValue);
  TColor ColorDisabled() const { return fColorDisabled; }
  void SetColorDisabled(TColor pValue);
  TColor ColorHot() const { return fColorHot; }
  void SetColorHot(TColor pValue);
  TColor ColorPressed() const { return fColorPressed; }
  void SetColorPressed(TColor pValue);
  // A caller's pictures (not owned); nil: the button's own.
  TQivVirtualImageList* Images() const { return fCustomImages; }
  void SetImages(TQivVirtualImageList* pImages);
  // The inner button's indexes while Images is set; -1 (and writes ignored) otherwise.
  int ImageIndex() const;
  void SetImageIndex(int pValue);
  int HotImageIndex() const;
  void SetHotImageIndex(int pValue);
  int PressedImageIndex() const;
  void SetPressedImageIndex(int pValue);
  int DisabledImageIndex() const;
  void SetDisabledImageIndex(int pValue);
  TQivImageFromImageList* RefreshButton() const { return fRefresh; }
  // Drops the own pictures, which are drawn again at the next paint.
  void Invalidate();
  // Whether the own pictures are drawn for the current size and colours.
  bool ImagesMade() const { return fImageList != nullptr; }

  // What a click does: the link's smart refresh of every other control, unless OnClick is
  // set, which then runs instead.
  void Click();
  std::function<void(QObject* Sender)> OnClick;

  QSize sizeHint() const override { return {16, 16}; }

  // ---- IQivShellControl
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // The hint names the folder.
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel, const Ref<IItemIdList>&) override {}
  bool GoUp() override { return false; }
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  // The width always follows the height.
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void MakeImages();
  void SetColor(TColor& pField, TColor pValue);

  TQivImageCollection* fImages = nullptr;
  TQivVirtualImageList* fImageList = nullptr;
  QPointer<TQivVirtualImageList> fCustomImages;
  QChar fCaption;
  bool fSymbolFont;
  TQivImageFromImageList* fRefresh;
  TQivShellLink* fShellLink = nullptr;
  QString fRefreshHint;
  TColor fColorDisabled;
  TColor fColorHot;
  TColor fColorPressed;
  TColor fColorNormal;
};
