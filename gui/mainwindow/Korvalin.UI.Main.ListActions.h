// The main window's commands on its lists and a few tools: a terminal in the folder shown,
// file lists and the right pane's list copied to the clipboard, the views mailed, the number
// of decimals, the details' check boxes, the properties of the details' items or of the
// folder shown, the settings reset to factory values, the scans repeated with administrator
// rights. The print preview and the first-run wizard have no window in this program yet:
// their actions stay disabled.
//
// The terminal is a program started with an argument list and the folder as its working
// folder; the folder's name never becomes text of a command line. The scans "as
// administrator" go to the window's elevated child (TElevatedScan): the window itself never
// gains rights.
//
// Threads: main thread.
#pragma once

#include "core/system/Qiv.System.Process.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QList>
#include <QString>
#include <functional>

class IHierarchicalElement;
class IHierarchicalObject;
using THierarchicalObjects = QList<Ref<IHierarchicalObject>>;
class IMainWindowContext;
class QAbstractItemView;
class TQivCustomAction;

// Adds the actions of this family to pForm (while it makes its actions).
void CreateListActions(IMainWindowContext& pForm);

class TMainListActions
{
public:
  TMainListActions() = delete;

  // The tag (data) of CustomizeExportAction while the failure of a mail is shown: the
  // e-mail settings page.
  static constexpr int cMailSettingsTag = 16;

  // The presenter id of the list on the active page (details, extensions, users, top files);
  // false on the other pages.
  static bool ActiveListId(const IMainWindowContext& pForm, TPresenterID& pId);
  // The number of top-level rows of that list (0 without one).
  static int ActiveListRowCount(const IMainWindowContext& pForm);
  // The view of that list, or nil on the other pages.
  static QAbstractItemView* ActiveListView(const IMainWindowContext& pForm);
  // Enabled while the active page's list has rows; the caption of SaveListDefaultAction is
  // "Export " and the list's caption (ListGeneralActionUpdate).
  static void ListGeneralActionUpdate(const IMainWindowContext& pForm, TQivCustomAction* pSender);

  // The folder of the terminal: the one folder selected in the details list, else the
  // current node (nil when there is none).
  static Ref<IHierarchicalElement> CommandPromptFolder(const IMainWindowContext& pForm);
  // The items whose properties the details background shows: the details list's selection
  // (its "[Files]" nodes as their files), else the folder shown.
  static THierarchicalObjects PropertiesTargets(const IMainWindowContext& pForm);

  // What a terminal in pFolder runs: the desktop's terminal (x-terminal-emulator, else the
  // first of a few known ones found along PATH) without arguments, pFolder its working folder.
  static TStartCommand CommandPromptStart(const QString& pFolder);
  // Test seam: what starts a program (a direct start without a shell by default); true when
  // it started. Empty restores the default.
  static void SetStartProcedure(std::function<bool(const TStartCommand&)> pProcedure);

  // Whether a file of the users list's files is pUser's: its owner text equals pUser
  // without regard to case; every file for an empty name.
  static bool IsFileOfUser(const QString& pOwner, const QString& pUser);
};
