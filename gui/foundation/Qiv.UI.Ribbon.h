// The windows' command bars over command tables: a window's markup (tabs of groups of
// commands, by command number) and its table (TRibbonMarkupElementList: numbers to action
// names) become a menu bar, one menu per tab with a separator between groups, and a tool
// bar; optionally a tabbed tool bar, one bar per tab under a row of tabs. The actions keep
// their own captions, hints and shortcuts; each rendered action carries its command number
// in the property "RibbonCommandId". Groups show in the application modes they name, and
// contextual tabs only while the window makes them available (TRibbonCommandBarSet).
// Around them: the size editor of a tool bar, a popup opened under its tool button, a
// gallery menu that knows whether it is shown, and the recent-items menu. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"
#include "platform/Platform.RibbonMarkup.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidgetAction>
#include <cstdint>

class QMainWindow;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;
class TSizeValueEdit;

// The structure of a compiled markup: groups of command numbers, grouped in tabs.
struct TRibbonMarkupGroup
{
  int32_t ID = 0;
  QList<int32_t> Commands;
  // The application modes the group shows in (bit n: mode n); 0: every mode.
  uint32_t ApplicationModes = 0;
  // A group that leads its tab's tool bar: its commands stand in front of the bar (before
  // those of earlier tabs sharing it) and not in the tab's menu, for one-button forms of
  // commands the menu lists already.
  bool LeadsToolBar = false;
};

struct TRibbonMarkupTab
{
  int32_t ID = 0;
  QList<TRibbonMarkupGroup> Groups;
  // The contextual tab group (its command number) the tab belongs to; 0: an ordinary tab,
  // always shown.
  int32_t ContextGroupID = 0;
  // The title of a tab without an action of its own (the application menu); without one
  // the element's name is the title.
  QString Caption;
};

using TRibbonMarkup = QList<TRibbonMarkupTab>;

// What rendering made; the window owns all of it.
struct TRibbonCommandBars
{
  // One per tab, in markup order.
  QList<QMenu*> Menus;
  // Without tabs: the window's bar, then one per contextual tab. With tabs: one per tab,
  // in markup order (only the current tab's is shown).
  QList<QToolBar*> ToolBars;
  QTabBar* Tabs = nullptr;
};

// Whether a contextual tab group shows: not at all, shown, or shown and selected.
enum class TRibbonContextAvailability { NotAvailable, Available, Active };

class TRibbonCommandBarBuilder
{
public:
  TRibbonCommandBarBuilder() = delete;

  static constexpr const char* cCommandIdProperty = "RibbonCommandId";

  // The first action of pWindow (its child actions in order) whose object name equals
  // pName, ignoring case; nullptr when there is none.
  static QAction* FindAction(const QWidget* pWindow, const QString& pName);
  // The action of a command number: through the table's element, by its name. A command
  // that only the markup has (no action of its name) may still be carried by a control of
  // the window: a child action that already has the number in cCommandIdProperty (see
  // CarryCommand). Otherwise none.
  static QAction* CommandAction(const QWidget* pWindow, const TRibbonMarkupElementList& pTable, int32_t pID);
  // pAction, a child of the window, stands for the markup-only command pID in its bars.
  static void CarryCommand(QAction* pAction, int32_t pID);
  // The menu bar and tool bar of pMarkup (a TRibbonCommandBarSet in application mode 0,
  // every contextual tab hidden); a tab's menu is titled by its tab action (its Caption, or
  // the element's name, without one). Commands without an action are left out.
  static TRibbonCommandBars Render(QMainWindow* pWindow, const TRibbonMarkupElementList& pTable,
                                   const TRibbonMarkup& pMarkup, bool pTabbedToolBar = false);
};

// The command bars of one window, kept in step with the ribbon's state: the application
// modes choose the groups shown (a change fills the menus and bars anew), and each contextual
// tab group is shown only while it is available. A child of the window; the table must
// outlive it (registered tables live until the program ends).
class TRibbonCommandBarSet : public QObject
{
  Q_OBJECT

public:
  TRibbonCommandBarSet(QMainWindow* pWindow, const TRibbonMarkupElementList& pTable, TRibbonMarkup pMarkup,
                       bool pTabbedToolBar);

  // The set rendered into pWindow; nullptr when there is none.
  static TRibbonCommandBarSet* Of(const QMainWindow* pWindow);

  const TRibbonCommandBars& Bars() const { return fBars; }
  const TRibbonMarkup& Markup() const { return fMarkup; }
  bool IsTabbed() const { return fBars.Tabs != nullptr; }

  // The mode word; at first 1 (mode 0 alone).
  uint32_t ApplicationModes() const { return fApplicationModes; }
  void SetApplicationModes(uint32_t pModes);
  // Whether pGroup shows in the current modes.
  bool IsGroupShown(const TRibbonMarkupGroup& pGroup) const;

  // Not available for a number that names no contextual tab group.
  TRibbonContextAvailability ContextAvailability(int32_t pContextGroupID) const;
  // Shows or hides the tabs of a contextual tab group; Active also selects its first tab
  // in the tabbed tool bar. A number that names no group changes nothing.
  void SetContextAvailability(int32_t pContextGroupID, TRibbonContextAvailability pAvailability);
  // Every contextual tab group but pExceptID becomes not available.
  void HideAllContextTabs(int32_t pExceptID = -1);
  // Whether the tab (its index in the markup) shows now: an ordinary tab always, a
  // contextual one while its group is available.
  bool IsTabShown(qsizetype pTab) const;

private:
  void Fill();
  void ShowTab(qsizetype pTab);

  QMainWindow* fWindow;
  const TRibbonMarkupElementList& fTable;
  TRibbonMarkup fMarkup;
  TRibbonCommandBars fBars;
  // Per markup tab: its bar in fBars.ToolBars (the shared one for ordinary tabs without tabs).
  QList<QToolBar*> fTabBars;
  QHash<int32_t, TRibbonContextAvailability> fContextAvailability;
  uint32_t fApplicationModes = 1;
};

// A size in bytes edited as a number and a unit (Bytes, KB, MB, GB, TB) in every tool bar
// or menu the action is added to. The value is the action's: set before any editor exists
// it is shown by each editor made later, and it outlives the editors.
class TRibbonSizeValueEdit : public QWidgetAction
{
  Q_OBJECT

public:
  explicit TRibbonSizeValueEdit(QObject* pParent = nullptr);

  int64_t Value() const { return fValue; }
  // Shown in the largest unit that holds it exactly (2048: 2 KB, 1536: 1536 Bytes).
  void SetValue(int64_t pValue);
  // The editors' texts ("2 KB"), one per editor made.
  QStringList DisplayTexts() const;
  QString Caption() const { return text(); }
  void SetCaption(const QString& pCaption) { setText(pCaption); }
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& pHint);
  bool IsInitialized() const { return !createdWidgets().isEmpty(); }

Q_SIGNALS:
  // The user changed the number or the unit of an editor.
  void OnUserInput();

protected:
  QWidget* createWidget(QWidget* pParent) override;

private:
  int64_t fValue = 0;
};

// Opens a popup window of the program under the tool button of a command: centred on it,
// or starting at its left or right edge, and kept on the screen (above the button when
// there is no room below). A button in its bar's overflow is stood for by the bar's overflow
// button ("»"; the bar itself while that is not shown). Without a shown bar, the button is
// taken to be the 1 × 32 px strip at the mouse pointer, and the popup is kept on the screen
// of the window it belongs to.
class TQivRibbonPopupTrigger : public QObject
{
  Q_OBJECT

public:
  // pTarget is not owned.
  explicit TQivRibbonPopupTrigger(QWidget* pTarget);

  QAction* RibbonCommand() const { return fRibbonCommand; }
  void SetRibbonCommand(QAction* pCommand);
  Qt::Alignment Alignment() const { return fAlignment; }
  void SetAlignment(Qt::Alignment pAlignment);
  // Places and shows the target once the current event is handled.
  void ShowPopup();
  bool PopupShowing() const;
  // Places the target for the command's button now.
  void UpdatePosition();
  // The screen rectangle of what shows the command: its button, the overflow button of its
  // bar, the bar, else the pointer's strip.
  QRect ButtonRect() const;

  // The target's top left for a button rectangle pButton, fitted into pWorkArea.
  static QPoint PopupPosition(const QRect& pButton, const QSize& pTarget, Qt::Alignment pAlignment,
                              const QRect& pWorkArea);

private:
  // What shows the command (see ButtonRect); nullptr without a shown bar.
  QWidget* Anchor() const;

  QPointer<QWidget> fTarget;
  QPointer<QAction> fRibbonCommand;
  Qt::Alignment fAlignment = Qt::AlignHCenter;
};

// A command with a gallery (its menu): displayed while the gallery's first entry is shown,
// that is while its menu is open over the active window.
class TQivRibbonCollectionAction : public TQivCustomAction
{
  Q_OBJECT

public:
  using TQivCustomAction::TQivCustomAction;

  bool IsCurrentlyDisplayed() const;
};

// Fills pMenu with one entry per path, in order; choosing one triggers pAction with the
// path as its data.
void SetRibbonRecentItems(QMenu* pMenu, QAction* pAction, const QStringList& pPaths);
