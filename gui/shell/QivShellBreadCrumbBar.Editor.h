// TBreadCrumbComboBox: the edit box that covers a breadcrumb bar in edit mode. The bar hands
// it the current path as text; the user types a path (completed from the folder it ends in,
// listed on a worker) or picks one of the paths typed into the desktop's address bars before
// (the TypedPaths key of the registry stand-in), and the box ends the edit through its
// host's EndEdit, applying or cancelling.
//
// Enter applies, Escape cancels (both after the key's event, so the box is never taken down
// inside its own handler); picking an entry of the list applies at once; the focus leaving
// the box for another widget cancels (the typed text is kept by nobody: the bar shows its
// folder again).
//
// Lifetime: the box is held through std::shared_ptr (by the bar while editing, by the
// deferred release of the bar and by a shell bar's cache); the last reference deletes the
// widget, unless its parent deleted it first. Main thread only.
#pragma once

#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/QivShellBreadCrumbBar.h"

#include <QPointer>
#include <memory>

class QAction;

class TBreadCrumbComboBox : public TQivCustomFolderCombo, public IBreadCrumbEditor
{
  Q_OBJECT

public:
  // The most TypedPaths entries listed, and the longest path text taken from one.
  static constexpr int cMaxTypedPaths = 100;
  static constexpr int cMaxTypedPathLength = 4096;
  // Where the desktop's address bars keep the paths typed into them (below HKEY_CURRENT_USER).
  static inline const QString cTypedPathsKey =
      QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths");

  // A new box on pOwner (its parent widget), hidden.
  static std::shared_ptr<TBreadCrumbComboBox> Create(QWidget* pOwner);

  // IBreadCrumbEditor
  void SetHost(TCustomBreadCrumbControl* pHost) override;
  // Lists the typed paths (once per box), shows the host's icon in the edit, shows the box
  // over the host's crumbs and takes the focus.
  void ShowEditor() override;
  QString GetText() const override;
  void SetText(const QString& pText) override;
  void HideEditor() override;
  QWidget* GetControl() const override { return const_cast<TBreadCrumbComboBox*>(this); }
  void DropDown() override;

  // The folder combo's value is the plain text here.
  QString ReadSelectedFolder() const override { return GetText(); }
  void SetSelectedFolder(const QString& pValue) override { SetText(pValue); }

  TCustomBreadCrumbControl* Host() const { return FHost.data(); }
  // Ends the host's edit now (nothing without a host).
  void EndHostEdit(bool pApply);
  // Ends it after the current event.
  void PostEndEdit(bool pApply);
  // Fills the list from the TypedPaths key while it is empty: the non-empty values in the
  // order the key lists them, at most cMaxTypedPaths. A missing key leaves it empty.
  void LoadTypedPaths();

protected:
  explicit TBreadCrumbComboBox(QWidget* pOwner);
  void keyPressEvent(QKeyEvent* pEvent) override;
  void Select(int pIndex) override;

private:
  void FocusChanged(QWidget* pOld, QWidget* pNew);
  bool OwnsWidget(const QWidget* pWidget) const;
  void ShowHostIcon();

  QPointer<TCustomBreadCrumbControl> FHost;
  QAction* FIconAction = nullptr;
  bool FTypedPathsLoaded = false;
};
