// The commands of the search window on the rows of one result list, without its control:
// taking rows out of the list (for this run, or with the search's filter or the global
// exclude filter changed so that later runs leave them out too), setting check marks by a
// condition, inverting them, and the group commands of the duplicates list. The window
// calls them on the presenter of the selected search; a run without a user can call them
// on the presenters of the core.
//
// The conditions are text conditions on one column (case-insensitive, not negated, not
// whole-word):
// - match-all for removal: "*" contains in vt_Name (every row); for checking: "*" matches
//   vt_Name (every row);
// - one row: vt_DisplayPath equals the row's display path;
// - the focused row's file type: vt_Name ends with its vt_Extension text;
// - the focused row's folder: vt_DisplayPath starts with its vt_DisplayPathWithoutName text
//   and a trailing path delimiter.
//
// Threads: main thread (the list tree's).
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "model/Qiv.Search.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

class IExpression;
class TGlobalSearchOptions;
class TFileSearchPresenter;
class TDuplicateSearchPresenter;

struct TSearchResultCommands
{
  // The rows a command on a whole class of rows (a file type, a folder, a filter) acts on:
  // the selection while the result list's popup menu shows on more than one selected row,
  // else every row.
  static TMarkState ContextMarkState(bool pPopupShowing, int pSelectedCount);

  static Ref<IExpression> CreateMatchAllExpression();
  static Ref<IExpression> MatchAllForRemoval();
  // Nil without a row.
  static Ref<IExpression> OneItemCondition(const Ref<IHierarchicalObject>& pItem);
  static Ref<IExpression> FileTypeCondition(const Ref<IHierarchicalObject>& pItem);
  static Ref<IExpression> BranchCondition(const Ref<IHierarchicalObject>& pItem);
  // The folder of pItem as BranchCondition reads it (with its trailing delimiter); empty
  // without a row.
  static QString BranchFolder(const Ref<IHierarchicalObject>& pItem);

  // The focused row's object; nil without a focused row.
  static Ref<IHierarchicalObject> FocusedItem(TFileSearchPresenter& pList);
  // The row the commands on the focused row's folder take: the focused row's object, for a
  // group of duplicates its first file; nil without a focused row.
  static Ref<IHierarchicalObject> FocusedFolderItem(TFileSearchPresenter& pList);
  // Their caption: the folder as BranchFolder reads it, or "--- No file or folder selected
  // ---" without a row. With pForMenu an ampersand of the folder is doubled (a menu would
  // take it for an accelerator), as in the captions below.
  static QString ThisFolderCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu = false);
  // The removal of the rows in that folder: "Files and folders &in "{0}"" with the folder.
  static QString BranchCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu = false);
  // The commands on the focused row's file type (pItem the row's own object): "All folders"
  // with the all-folders condition when there is no row or it is a folder, else "Files of
  // &type "{0}"" with the extension and FileTypeCondition.
  static QString ThisTypeCaption(const Ref<IHierarchicalObject>& pItem, bool pForMenu = false);
  static Ref<IExpression> ThisTypeCondition(const Ref<IHierarchicalObject>& pItem);
  // An OR of the one-row conditions of the rows of pList with pMarkState (rows without rows
  // below them); nil when no row has it.
  static Ref<IExpression> ItemsCondition(TFileSearchPresenter& pList, TMarkState pMarkState);

  // Takes every row of pList with pMarkState that pExpression matches out of the list (and
  // out of the search's result list); a group row of the duplicates list goes with its
  // files, a group left with one file goes too. Answers the number of rows taken out
  // (group rows not counted). Nothing without an expression.
  static int ExcludeFromSearchResults(TFileSearchPresenter& pList, const Ref<IExpression>& pExpression,
                                      TMarkState pMarkState);
  // Takes the rows of pGoing out of pList as ExcludeFromSearchResults does; answers their
  // number.
  static int RemoveFromSearchResults(TFileSearchPresenter& pList, const THierarchicalObjects& pGoing);
  // The modal progress of a walk through every result list, "Updating result lists", over
  // pMax rows, shown; its cancel stops the walk (the rows not reached stay).
  static Ref<IQivProgressControl> UpdatingResultListsProgress(qint64 pMax);
  // Checks (pCheck) or unchecks every row with pMarkState that pExpression matches; rows that
  // do not match keep their marks, group rows follow their files. Answers the number of rows
  // whose mark changed.
  static int CheckMatching(TFileSearchPresenter& pList, const Ref<IExpression>& pExpression, TMarkState pMarkState,
                           bool pCheck);
  // The check by a filter the user writes ("Files and folders that match a custom
  // filter..."): the title of its filter dialog, and what one Apply of it does: nothing
  // without pExpression (answers 0); otherwise pExpression becomes the filter the settings
  // keep for the next check (pSettings may be nil) and CheckMatching runs with it.
  static QString CheckFilterTitle(bool pCheck);
  static int ApplyCheckFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                              const Ref<IExpression>& pExpression, TMarkState pMarkState, bool pCheck);
  // "{0} elements have been checked" (or unchecked) with pCount.
  static QString CheckFilterSummary(bool pCheck, int pCount);
  // Every row without rows below it gets the opposite check mark (group rows follow their
  // files). Answers the number of rows changed.
  static int InvertCheckstates(TFileSearchPresenter& pList);
  // In each group with at least one selected file: its selected files unchecked, the others
  // checked. Groups without a selected file stay as they are.
  static void CheckAllButSelected(TDuplicateSearchPresenter& pList);
  // The list has rows; some row is selected; some row is checked.
  static bool HasRows(TFileSearchPresenter& pList);
  static bool HasSelection(TFileSearchPresenter& pList);
  static bool HasChecked(TFileSearchPresenter& pList);
  // The byte comparison of groups and their replacement by links act on the selection: a
  // row is selected and the first selected row is no folder (a group row or a file).
  static bool SelectionStartsWithNoFolder(TFileSearchPresenter& pList);
};
