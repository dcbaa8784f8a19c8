// The action searcher: the model behind every find-an-option box. It keeps a flat list of
// searchable items (actions, and the controls of a window that stand for settings: check
// boxes, radio buttons, labels with a buddy, tab pages) and answers which of them match the
// typed text. Items stay in registration order and are never removed. Executing an action
// item triggers the action; executing a control item hands the control to a navigation
// callback. Main thread: items read the live state of their actions and controls.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QAction;
class QWidget;

class IActionSearcherItem : public virtual IInterface
{
public:
  // Carries out what the item stands for.
  virtual void Execute() = 0;
  // Refreshes the enabled, visible and checked state before the item is shown.
  virtual void Update() = 0;
  virtual void SetChecked(bool pChecked) = 0;
  virtual bool GetEnabled() const = 0;
  // False: the item stays out of the results.
  virtual bool GetVisible() const = 0;
  // The group heading in the results.
  virtual QString GetCategory() const = 0;
  // The text of the result row; searched.
  virtual QString GetCaption() const = 0;
  // The row's tooltip; searched in the second pass.
  virtual QString GetHint() const = 0;
  // Empty when none.
  virtual QKeySequence GetShortCut() const = 0;
  virtual bool GetChecked() const = 0;
  // The item's group starts expanded in the results.
  virtual bool GetGroupExpanded() const = 0;
};

// An item that brings its own icon; the results show a default one for the others.
class IActionSearcherImageProvider : public virtual IInterface
{
public:
  virtual QIcon GetImage() const = 0;
};

// The checked state kept in the item; the group starts expanded.
class TBaseActionSearcherItem : public TInterfacedObject, public virtual IActionSearcherItem
{
public:
  void SetChecked(bool pChecked) override { fChecked = pChecked; }
  bool GetChecked() const override { return fChecked; }
  bool GetGroupExpanded() const override { return true; }

private:
  bool fChecked = false;
};

// An action (not owned; an item whose action is gone is invisible and does nothing). The
// caption is the cleaned text followed by " (shortcut)" when the action has a shortcut, so
// typing a shortcut's text finds its action. Its category is the action's own, else the
// title of the first titled menu that holds it.
class TActionItem : public TBaseActionSearcherItem, public virtual IActionSearcherImageProvider
{
public:
  explicit TActionItem(QAction* pAction);

  QAction* Action() const { return fAction; }

  void Execute() override;
  void Update() override;
  void SetChecked(bool pChecked) override;
  bool GetChecked() const override;
  bool GetEnabled() const override;
  bool GetVisible() const override;
  QString GetCategory() const override;
  QString GetCaption() const override;
  // The tooltip (unless it is only the caption Qt falls back to) and the status tip,
  // joined by "|" when both are there.
  QString GetHint() const override;
  QKeySequence GetShortCut() const override;
  QIcon GetImage() const override;

private:
  QPointer<QAction> fAction;
};

// Navigates to a found control: brings its page to front, focuses and highlights it.
using TExecuteItemProcedure = std::function<void(QWidget* pControl)>;

// A control of a window that stands for a setting (not owned). Caption and category are
// fixed at construction: the cleaned caption without one trailing ":", and the path of the
// captions of its ancestors up to the window, outermost first, joined by " > ".
class TControlItem : public TBaseActionSearcherItem
{
public:
  // An unsupported control raises ENotImplemented ("Unsupported TControl type given.").
  TControlItem(QWidget* pControl, TExecuteItemProcedure pProc);

  // Check boxes, radio buttons, tab pages and labels with a buddy.
  static bool IsSupported(const QWidget* pControl);
  // The caption of any widget as the searcher reads it: a button's or label's text, a group
  // box's title, a tab page's tab text, a window's title; empty for other widgets.
  static QString ControlCaption(const QWidget* pControl);
  // A page of a QTabWidget.
  static bool IsTabPage(const QWidget* pControl);

  // Calls the navigation callback with the label's buddy, or the control itself.
  void Execute() override;
  void Update() override {}
  bool GetEnabled() const override { return true; }
  // Tab pages always; other controls unless hidden themselves.
  bool GetVisible() const override;
  QString GetCategory() const override { return fCategory; }
  QString GetCaption() const override { return fCaption; }
  QString GetHint() const override;
  QKeySequence GetShortCut() const override { return {}; }

private:
  QPointer<QWidget> fControl;
  QString fCategory;
  QString fCaption;
  TExecuteItemProcedure fProc;
};

// The data of a group row of the results: its category.
class TCategoryItem : public TInterfacedObject
{
public:
  explicit TCategoryItem(const QString& pCategory)
      : fCategory(pCategory)
  {
  }
  QString ToString() const { return fCategory; }

private:
  QString fCategory;
};

using TActionSearcherItems = QList<Ref<IActionSearcherItem>>;

class TActionSearcher : public QObject
{
  Q_OBJECT

public:
  // Fewer caption and category matches than this: the hints are searched too.
  static constexpr qsizetype cHintSearchThreshold = 3;

  explicit TActionSearcher(QObject* pOwner = nullptr);

  // One item per action, in the list's order, an action registered before not again; separators, the actions of
  // submenus and actions of the program that are disabled while they have no handler are left out.
  void RegisterActions(const QList<QAction*>& pActions);
  // The actions owned by pForm (its own child actions and those of its child action groups;
  // only while it is showing), then its supported controls
  // (depth first; tab pages are entered whether shown or not, hidden panels and group
  // boxes hide what is inside them; other windows are not entered), with pProc as their
  // navigation callback.
  void RegisterActions(QWidget* pForm, const TExecuteItemProcedure& pProc);
  // Items of other kinds (columns of a list, for example).
  void RegisterItem(const Ref<IActionSearcherItem>& pItem);

  const TActionSearcherItems& Items() const { return fItems; }
  // Puts the items into the order pLess gives (stable); searches list them in that order.
  void SortItems(const std::function<bool(const Ref<IActionSearcherItem>&, const Ref<IActionSearcherItem>&)>& pLess);

  // The visible items whose caption or category contains pQuery (ignoring case, the query
  // taken as typed); with fewer than cHintSearchThreshold of them, the items whose hint
  // contains it too. Every matching item is updated first. An empty query: every visible
  // item.
  TActionSearcherItems GetMatchingItems(const QString& pQuery) const;

private:
  TActionSearcherItems MatchingItems(const QString& pQuery, bool pIncludeHints) const;
  void RegisterControls(QWidget* pControl, const TExecuteItemProcedure& pProc);

  TActionSearcherItems fItems;
  QSet<const QAction*> fRegisteredActions;
};
