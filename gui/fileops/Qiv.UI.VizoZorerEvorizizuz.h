// The shared list dialog of failed items (TDSMDialog): the items a scan recorded an error
// on, or those a file operation could not handle, each with its path as shown and its
// error, in a list view over a result-list presenter (windows/fileops/Qiv.UI.ScanErrorList.Core),
// under a message, with "&Close" and the caller's actions as buttons. Called on another
// thread it queues itself to the main thread and returns at once, holding the list and the
// roots of its items until the dialog is built.
//
// The window's feedback of file operations (IFileOperationFeedback: the notification and
// this list) is registered by RegisterFileOperationFeedback.
//
// Threads: any (see above); the widgets on the main thread.
#pragma once

#include "model/Korvalin.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QList>
#include <QWidget>

class QAction;
class TListPresenterView;

// The list of the dialog: the presenter's rows in a list view named "ErrorList"; the
// presenter goes with the panel.
class TErrorListPanel : public QWidget
{
  Q_OBJECT

public:
  TErrorListPanel(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pList, const Ref<IViewTypeColumns>& pColumns,
                  QWidget* pParent = nullptr);
  ~TErrorListPanel() override;

  TListPresenterView* View() const { return fView; }
  const Ref<TQivResultListPresenter<IHierarchicalObject>>& Presenter() const { return fPresenter; }

private:
  Ref<TQivResultListPresenter<IHierarchicalObject>> fPresenter;
  TListPresenterView* fView = nullptr;
};

class TDSMDialog
{
public:
  TDSMDialog() = delete;

  // The error items of pRoot's last scan, under "Errors detected within the last scan.".
  static void ShowErrors(const Ref<IScanErrorProvider>& pRoot);
  // pPathErrors with the path and error columns.
  static void ShowErrors(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pPathErrors, const QString& pMessageText,
                         const QString& pTitle, const QList<QAction*>& pActions = {});
  static void ShowHierarchicalObjects(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pHierarchicalObjects,
                                      const Ref<IViewTypeColumns>& pColumns, const QString& pMessageText,
                                      const QString& pTitle, const QList<QAction*>& pActions = {});
};

// Registers the window's IFileOperationFeedback in the container.
void RegisterFileOperationFeedback();
