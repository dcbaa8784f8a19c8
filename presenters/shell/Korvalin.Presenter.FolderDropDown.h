// TShellComboPresenter: the main window's folder combo box, in which the user picks or types
// the folder to scan, bound to the scan: the box lists the drives, mobile devices and the
// Documents folder, gains the recently scanned folders, preselects the root file system
// when nothing is selected, and follows the root of the object the other views show.
//
// The combo box is a widget of a higher layer; the presenter reaches it through
// IQivFolderComboView, and the recently scanned paths through the function it is given
// (the settings sit above this layer).
//
// Threads: main thread only.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.h"

#include <QStringList>
#include <functional>

// What the folder drop-down presenter uses of its folder combo box.
class IQivFolderComboView
{
public:
  virtual ~IQivFolderComboView() = default;

  virtual void SetIncludeDrives(bool pValue) = 0;
  virtual void SetIncludeMobileDevices(bool pValue) = 0;
  virtual void SetIncludeMyDocuments(bool pValue) = 0;
  // Called each time the list drops down, and after every repopulation.
  virtual void SetOnDropDown(std::function<void()> pHandler) = 0;
  virtual void SetOnPopulated(std::function<void()> pHandler) = 0;
  // The selected entry, -1 when none; setting -1 selects none.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int pIndex) = 0;
  // The first entry whose caption is exactly pCaption, -1 when none.
  virtual int IndexOfCaption(const QString& pCaption) const = 0;
  // Adds pPath (resolved in the background) unless listed; with pSelect it is selected then.
  virtual void AddFolder(const QString& pPath, int pIndent, bool pSelect) = 0;
  virtual bool SelectFolder(const QString& pFolder) = 0;
  // The box's window exists (it was shown once and not destroyed).
  virtual bool HandleAllocated() const = 0;
};

// The recently scanned paths, in their stored order.
using TRecentlyScannedPaths = std::function<QStringList()>;

class TShellComboPresenter : public TPresenter<IHierarchicalElement>
{
public:
  // The caption of the entry preselected when nothing is: the root file system (where
  // Windows preselects drive C:).
  static inline const QString cDefaultRootCaption = QStringLiteral("/");

  // pView: not owned; it must outlive the presenter or be unbound by Dispose first.
  TShellComboPresenter(IQivFolderComboView* pView, TRecentlyScannedPaths pRecentlyScannedPaths);

  void Dispose() override;
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override { return nullptr; }
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  using TPresenter<IHierarchicalElement>::Update;

  IQivFolderComboView* View() const { return fView; }

  // The list drops down: the recent folders are offered again.
  void FolderComboDropDown();
  // The box was filled again.
  void FolderComboPopulated();

private:
  void AddRecentFolders();

  IQivFolderComboView* fView; // not owned; nil after Dispose
  const TRecentlyScannedPaths fRecentlyScannedPaths;
};
