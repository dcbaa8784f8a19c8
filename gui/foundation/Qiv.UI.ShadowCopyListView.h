// TShadowCopyListView: the snapshots of the volume that holds a path, one row each with its
// date, the free space of its volume and that space as a percentage with a coloured bar. The
// provider (ShadowCopyProvider, set by the owner; without one, the factory's for the path) is
// asked on the global worker pool; the rows
// are filled when the answer reaches the main thread. A failed query is told in the empty
// list's text and in an error dialog. Destroying the control during a query ends it without
// its completion. Main thread only.
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/system/Qiv.ShadowCopy.Interfaces.h"
#include "gui/foundation/Qiv.UI.VirtualTree.h"

class TShadowCopyListView : public TVirtualStringTreeEx
{
  Q_OBJECT

public:
  enum TShadowCopyColumn { scDate, scFree, scFreePercent, scColumnCount };

  explicit TShadowCopyListView(QWidget* pParent = nullptr);
  ~TShadowCopyListView() override;

  const Ref<IShadowCopyProvider>& ShadowCopyProvider() const { return fShadowCopyProvider; }
  void SetShadowCopyProvider(const Ref<IShadowCopyProvider>& pValue) { fShadowCopyProvider = pValue; }
  // Starts the query for the snapshots of the volume of pPath; returns at once.
  void GetShadowCopies(const QString& pPath);
  // The snapshot of the selected row; nil without a selection.
  Ref<IShadowCopy> SelectedShadowCopy() const;
  bool IsQuerying() const { return fQuerySnapshotWorkItem != nullptr; }

  // The percentage cell's text of a value (fixed, one decimal, " %" after it) and its bar
  // colour: red below 2, yellow below 8, else light blue.
  static QString PercentBarText(double pPercentFree);
  static TColor PercentBarColor(double pPercentFree);

Q_SIGNALS:
  // A query's answer was handled (rows filled, or the failure told).
  void QueryFinished();

private:
  void QueryCompleted(const Ref<IQueryShadowCopyWorkItem>& pWorkItem);
  void FillRows();

  Ref<IQueryShadowCopyWorkItem> fQuerySnapshotWorkItem;
  QList<Ref<IShadowCopy>> fShadowCopies;
  Ref<IShadowCopyProvider> fShadowCopyProvider;
  bool fPathIsLocal = true;
  bool fCursorSet = false;
};
