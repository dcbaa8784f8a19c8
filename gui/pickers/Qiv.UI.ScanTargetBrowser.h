// The scan-target browser (TScanTargetPopupBrowser, the container's IScanTargetBrowser): a
// new picker window for every Browse, filled from the caller's record, shown modally and
// read back; the credentials typed for the chosen address are stored through the login
// helper (permanently when the card's "save" box is ticked). BrowseAndScan scans the choice
// on the caller's roots.
//
// Main thread only.
#pragma once

#include "scanning/Qiv.ScanTargetBrowser.Interfaces.h"

#include <QStringList>

class TScanTargetPopup;

class TScanTargetPopupBrowser : public TInterfacedObject, public virtual IScanTargetBrowser
{
public:
  TURL Browse(const TScanTargetBrowserProperties& pProperties) override;
  void BrowseAndScan(const Ref<IScanRoots>& pRoots, const QString& pInitialURL) override;
  void BrowseAndScan(const Ref<IScanRoots>& pRoots, const TScanTargetBrowserProperties& pProperties) override;

  // Fills pPopup from the record, as Browse does before showing it.
  static void Prepare(TScanTargetPopup& pPopup, const TScanTargetBrowserProperties& pProperties);
  // The address an initial text names: parsed, else parsed as "file://" + text, with the
  // stored credentials of the address; an empty protocol when neither parses.
  static TURL InitialAddress(const QString& pInitialURL);
  // Whether the result's credentials are stored: a user name with a password, or a
  // certificate.
  static bool HasCredentialsToStore(const TURL& pAddress);
  // What BrowseAndScan scans for a result: the address text for another target, all drives
  // ("*") for the desktop, a place's address ("shell:...", "\\\\computer") as it stands, the
  // item's path otherwise.
  static QString ScanPathOf(const TURL& pAddress);
  // What BrowseAndScan scans for pResult of the last Browse: ScanPathOf (without the password
  // of a login the browse stored), or for a card whose paths take a prefix (SharePoint) that
  // prefix and the address without credentials.
  QString ChosenScanPath(const TURL& pResult) const;

protected:
  // Shows the picker modally; its modal result. Tests answer it without a window.
  virtual int ExecutePicker(TScanTargetPopup& pPopup);

private:
  // The scan-path prefix of the last Browse's card ("sharepoint:" or empty).
  QString fChosenPrefix;
};

// Registers the browser in the service container as the IScanTargetBrowser singleton.
void RegisterScanTargetBrowser();
