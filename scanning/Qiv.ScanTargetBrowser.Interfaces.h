// The one service through which a window asks the user for a scan target or a destination
// (IScanTargetBrowser, registered once in the service container), and the record of what the
// caller wants shown. Callers never see the picker window behind it.
//
// Main thread only: the service shows a modal window.
#pragma once

#include "core/base/Qiv.Core.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

struct TScanTargetBrowserProperties
{
  QString DialogTitle;        // the window's caption
  QString HeaderTitle;        // the title line above the cards
  QString HeaderDescription;  // not shown by the picker of this program
  QString OkButtonCaption;    // not shown: the confirm button always reads "&Confirm selection"
  QString TargetGroupTitle;   // not shown
  QString TypeGroupTitle;     // not shown
  QString LocationGroupTitle; // not shown
  // An address or path shown when the picker opens.
  QString InitialURL;
  bool HideScanSharepointSiteCollections = false;
  bool HideOptionalSharepointPathEdit = false;
  QString SharepointDefaultPath;
  // Protocol prefixes ("ssh:") the picker may offer; empty: every registered one.
  QStringList VisibleProtocols;
  // Prefixes shown deactivated, with the reason as their hint.
  QHash<QString, QString> DisabledProtocols;
  // Suggested paths with their check states; the picker changes the caller's map in place
  // (shared, so that it outlives the window). Nil: no Suggested card.
  std::shared_ptr<QMap<QString, bool>> SuggestedPaths;
  bool IsSuggestedCheckboxChecked = false;
  bool IncludeVessainSuggested = false;
  QStringList VessaSuggestedPaths;
  // The picker's folder tree leaves ZIP archives out.
  bool HideZipFiles = false;
};

class IScanTargetBrowser : public virtual IInterface
{
public:
  // Shows the picker; the chosen address, or an empty one when the user cancelled.
  virtual TURL Browse(const TScanTargetBrowserProperties& pProperties) = 0;
  // Browse with only pInitialURL set, then scan what was chosen on pRoots.
  virtual void BrowseAndScan(const Ref<IScanRoots>& pRoots, const QString& pInitialURL) = 0;
  // Browse, then scan what was chosen on pRoots (nothing when cancelled).
  virtual void BrowseAndScan(const Ref<IScanRoots>& pRoots, const TScanTargetBrowserProperties& pProperties) = 0;
};
