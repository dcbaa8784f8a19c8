// TShadowCopyForm: the modal window in which the user picks one snapshot of the volume of the
// current scan to compare the scan with. It shows the scan's root folder at once and lists
// the snapshots the given provider reports for it once the window is on screen (the list
// asks on the pool); "Compare" is enabled while a row is selected, and it or a double click
// on a row closes the window with that snapshot. Esc or "Cancel" closes it with none.
//
// Threads: main thread only.
#pragma once

#include "core/system/Qiv.ShadowCopy.Interfaces.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TDialogHeaderFrame;
class TShadowCopyListView;

class TShadowCopyForm : public QDialog
{
  Q_OBJECT

public:
  TShadowCopyForm(QWidget* pOwner, const Ref<IShadowCopyProvider>& pProvider);

  void SetRootPath(const QString& pValue);
  const QString& RootPath() const { return fRootPath; }
  // The snapshot chosen with "Compare"; nil before, and after Cancel.
  const Ref<IShadowCopy>& SelectedSnapshot() const { return fSelectedSnapshot; }

  TShadowCopyListView* ShadowCopyListView() const { return fList; }
  QPushButton* CompareButton() const { return fCompareButton; }

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  void SelectionChanged();
  void Compare();

  QString fRootPath;
  Ref<IShadowCopy> fSelectedSnapshot;
  TDialogHeaderFrame* fHeader = nullptr;
  QLabel* fPathLabel = nullptr;
  TShadowCopyListView* fList = nullptr;
  QPushButton* fCompareButton = nullptr;
  QPushButton* fCancelButton = nullptr;
  bool fQueryStarted = false;
};
