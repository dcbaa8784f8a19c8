// The strip above the main window's pages while the current scan runs: how far it has come
// (folders, files, size, the time since it started), read from the scan's own counters once a
// second, and the button that stops it (or resumes it when paused). It hides when the scan
// ends or another scan that does not run becomes current. Main thread.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QFrame>
#include <QTimer>

class IHierarchicalRoot;
class QAction;
class QLabel;
class QToolButton;

class TMainScanProgressPanel : public QFrame
{
  Q_OBJECT

public:
  // pStop: the window's stop-or-resume command, shown as the strip's button (not owned).
  TMainScanProgressPanel(QAction* pStop, QWidget* pParent);

  // The scan the window shows (nil: none); the strip shows while it scans or compares.
  void ShowRoot(const Ref<IHierarchicalRoot>& pRoot);
  // Reads the counters again (the strip's clock does so once a second).
  void Refresh();

  // The texts shown, for the window's tests: folders, files, size, elapsed time.
  QStringList Texts() const;
  QToolButton* StopButton() const { return fStop; }

private:
  Ref<IHierarchicalRoot> fRoot;
  QLabel* fTitle;
  QLabel* fFolders;
  QLabel* fFiles;
  QLabel* fSize;
  QLabel* fElapsed;
  QToolButton* fStop;
  QTimer fClock;
};
