// The search window's locks of result rows, its removal of rows by a filter the user
// writes, the folder lists of its check, uncheck and lock commands, and its emptying of the
// trash; without the window's control, on the presenter of the list shown.
//
// A locked row is unchecked and its mark is disabled (csUncheckedDisabled): no check
// command, no click and no file command on the checked rows reaches it; the list draws it
// faded. Lifting the lock leaves the row unchecked. A new search gives new rows, without
// locks.
//
// The filter that the lock commands and the removal by a filter remember is the search
// settings' LockAllMatchingExpression (the lock and the removal dialogs open on it).
//
// Threads: main thread (the list tree's); the trash is emptied on the global pool.
#pragma once

#include "platform/Platform.Trash.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"

#include <QString>
#include <QStringList>
#include <functional>

class IExpression;
class TGlobalSearchOptions;
class TFileSearchPresenter;

struct TSearchRowLocks
{
  static bool IsLocked(PVirtualNode pNode);
  // Every row of pList with pMarkState that pFilter matches (rows without rows below them;
  // a group row of the duplicates list follows its files): with pLock it loses its check
  // mark and is locked; without, a locked row is unlocked (other rows keep their marks).
  // Answers the number of rows whose mark changed; nothing without a filter.
  static int LockAllMatching(TFileSearchPresenter& pList, const Ref<IExpression>& pFilter, TMarkState pMarkState,
                             bool pLock);
  // The same, with pFilter remembered first as the settings' lock filter (pSettings may be
  // nil).
  static int LockMatching(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings, const Ref<IExpression>& pFilter,
                          TMarkState pMarkState, bool pLock);
  // "Selected element(s)", "Unlock selected element(s)", "Unlock all element(s)": the
  // match-all condition of the removal on the selection, or on every row.
  static int LockSelected(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings, bool pLock);
  static int UnlockAll(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings);
  // The lock dialog: its title, and "{0} elements have been locked".
  static QString LockFilterTitle();
  static QString LockFilterSummary(int pCount);

  // The removal by a filter ("Files and folders that match a custom filter..."): the title
  // of its dialog, and one Apply of it: nothing without pFilter (answers 0); otherwise
  // pFilter becomes the settings' lock filter and the rows with pMarkState it matches leave
  // the list (and the search's results). Answers the number of rows taken out.
  static QString RemoveFilterTitle();
  static int ApplyRemoveFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                               const Ref<IExpression>& pFilter, TMarkState pMarkState);
  // The same with the filter written as a query of the search box (its language): a text
  // that does not parse removes nothing and answers -1 with pError (the parser's message,
  // which names the position); an empty text removes nothing (0).
  static int RemoveByWrittenFilter(TFileSearchPresenter& pList, TGlobalSearchOptions* pSettings,
                                   const QString& pFilterText, TMarkState pMarkState, QString& pError);
  // "{0} elements have been removed".
  static QString RemoveFilterSummary(int pCount);

  // The rows inside the folder pFolder: vt_DisplayPath starts with it and a trailing path
  // delimiter (added when missing), so that "/data" does not take "/data2".
  static Ref<IExpression> InsideFolderCondition(const QString& pFolder);
  // The entries of a folder list: the checked search paths in panel order (each once); the
  // window adds the entry of the focused row's folder last.
  static QStringList FolderListEntries(const QStringList& pCheckedPaths);

  // "Empty trash": the question asked first, and the emptying of the user's trash folders
  // (the home trash and those of the volumes of pMounts, as EmptyTrash takes them) on the
  // global pool, pDone with its result on the main thread. pMounts is read on the worker.
  static QString EmptyTrashQuestion();
  static QString EmptyTrashDetails();
  static void EmptyTrashAsync(std::function<QList<TMountEntry>()> pMounts,
                              std::function<void(const TEmptyTrashResult&)> pDone);
  // The failure of an emptying in words (empty when it went).
  static QString EmptyTrashErrorText(const TEmptyTrashResult& pResult);
};
