// The menu of a folder list's empty area (TQivBackgroundContextMenu): the view modes,
// sorting by each visible column, Refresh, Paste, Paste shortcut (symbolic links to the
// clipboard's files), New (New folder and one TQivNewFileMenuItem per file of the user's
// templates folder, Qiv.Shell.NewMenu), and New folder at the top level for a folder that
// can hold folders but no new files. The list creates it on first use and drops it when
// its folder changes, so that the entries match the folder they are shown for.
//
// Main thread only.
#pragma once

#include "shellitems/Qiv.Shell.NewMenu.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QString>
#include <array>

class TQivShellList;

// One entry of the New sub-menu: a document type of the templates folder.
class TQivNewFileMenuItem : public QAction
{
  Q_OBJECT

public:
  TQivNewFileMenuItem(QObject* pOwner, const QString& pName, const QString& pExtension, const QString& pTemplate);

  QString getName() const { return fName; }
  QString getExtension() const { return fExtension; }
  QString getTemplate() const { return fTemplate; }
  TQivNewFileTemplate AsTemplate() const { return {fName, fExtension, fTemplate}; }

private:
  QString fExtension;
  QString fTemplate;
  QString fName;
};

class TQivBackgroundContextMenu : public QMenu
{
  Q_OBJECT

public:
  // The view items, in menu order.
  enum TViewItem { viThumbnails, viExtraLarge, viList, viDetails };

  explicit TQivBackgroundContextMenu(TQivShellList* pListView);

  // Adjusts the entries to the list's folder and state, then shows the menu at the screen
  // point pPos (modal).
  void Popup(const QPoint& pPos);
  // The adjustment alone (Popup runs it first).
  void Prepare();

  QAction* ViewItem(TViewItem pItem) const { return fMenuItemsView[size_t(pItem)]; }
  QMenu* SortMenu() const { return fMenuItemSort; }
  QMenu* NewMenu() const { return fMenuItemNew; }
  QAction* NewFolderItem() const { return fMenuItemNewFolder; }
  QAction* PasteItem() const { return fMenuItemFilePaste; }
  QAction* PasteShortcutItem() const { return fMenuItemFilePasteShortcut; }
  QAction* RefreshItem() const { return fMenuItemRefresh; }
  QAction* PropertiesItem() const { return fMenuItemProperties; }

private:
  void RebuildSortMenu();
  void NewFile(const TQivNewFileMenuItem* pItem);

  TQivShellList* fListView;
  QMenu* fMenuItemNew = nullptr;
  QAction* fMenuItemNewFolder = nullptr;
  QAction* fMenuItemFilePaste = nullptr;
  QAction* fMenuItemFilePasteShortcut = nullptr;
  QMenu* fMenuItemSort = nullptr;
  QAction* fMenuItemRefresh = nullptr;
  QAction* fMenuItemProperties = nullptr;
  std::array<QAction*, 4> fMenuItemsView{};
};
