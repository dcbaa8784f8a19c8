// The directory sign-in frame without widgets: the application id and redirect address of
// the program's registration in the directory service, which SharePoint Online targets
// with multi-factor sign-in use. They are no settings-file values: the settings read them
// from the command line or the registry and store them in the registry.
//
// Threads: main thread only.
#pragma once

#include <QString>

class TQIVDiskSpaceGlobalOptions;

class TAzureConfigFrameCore
{
public:
  // The edits show the settings' values; the redirect edit's grey hint is made now.
  void ApplyOptionsToFrame(const TQIVDiskSpaceGlobalOptions* pOptions);
  // The edits' texts as they stand (neither trimmed nor checked); a value is written only
  // when it differs from the settings' one, so an unchanged frame leaves the registry alone.
  void ApplyFrameToOptions(TQIVDiskSpaceGlobalOptions* pOptions) const;

  QString ApplicationID;
  QString RedirectURI;
  // "{0}://auth" with the product name.
  QString RedirectURIHint;

  // "xxxxxxxx-yyyy-xxxx-yyyy-xxxxxxxxxxxx".
  static QString ApplicationIDHint();
  // The help topic behind the frame's link.
  static constexpr int cHelpContext = 650;
};
