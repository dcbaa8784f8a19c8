// The file-operation dialog on Qt Widgets (TMoveToDialog, caption "File Operation"): the
// header, the count and total size of the items, the move options frame, and "&Help",
// "Execute", "Cancel" and "Save && Close", over the dialog's core
// (windows/fileops/QIV.UI.MoveDialog.Core), which holds the items, checks "Execute" and
// closing, and starts the operation. ShowFileOperationDialog is the one entry of the
// windows.
//
// Threads: main thread.
#pragma once

#include "windows/fileops/QIV.UI.MoveDialog.Core.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class TMoveOptionsFrame;

class TMoveToDialog : public QDialog
{
  Q_OBJECT

public:
  // pCore outlives the dialog.
  explicit TMoveToDialog(TMoveToDialogCore& pCore, QWidget* pParent = nullptr);

  TMoveOptionsFrame* Frame() const { return fFrame; }
  QPushButton* ExecuteButton() const { return fExecute; }
  QPushButton* SaveButton() const { return fSave; }
  QPushButton* CancelButton() const { return fCancel; }
  // The item information from the core again.
  void RefreshItems();
  TMoveDialogResult Result() const { return fResult; }

  // "Execute": the checks of the core with their questions; true when the dialog closes.
  bool ExecuteClicked();
  // "Save && Close": remembers and closes.
  void SaveClicked();

  // The one entry: shows the dialog over pParent (nil: the active window) for pObjects.
  static TMoveDialogResult ShowFileOperationDialog(const THierarchicalObjects& pObjects,
                                                   TFileOperationOptions& pOptions, TMarkState pMarkState,
                                                   const TOnOperationFinishedEvent& pFinished,
                                                   QWidget* pParent = nullptr);

protected:
  void showEvent(QShowEvent* pEvent) override;
  void reject() override;

private:
  void Finish(TMoveDialogResult pResult);

  TMoveToDialogCore& fCore;
  TMoveOptionsFrame* fFrame = nullptr;
  QScrollArea* fContent = nullptr;
  QLabel* fNoItems = nullptr;
  QWidget* fCountPanel = nullptr;
  QWidget* fSizePanel = nullptr;
  QLabel* fCountCaption = nullptr;
  QLabel* fCount = nullptr;
  QLabel* fSizeCaption = nullptr;
  QLabel* fSize = nullptr;
  QPushButton* fExecute = nullptr;
  QPushButton* fCancel = nullptr;
  QPushButton* fSave = nullptr;
  TMoveDialogResult fResult = TMoveDialogResult::Cancel;
  bool fShownOnce = false;
};
