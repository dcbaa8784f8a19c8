// The directory sign-in frame on Qt Widgets: the group "Sharepoint online - Multi factor
// authentication" with the application id and redirect address over TAzureConfigFrameCore
// (windows/options/), and a link to the help topic that explains the registration.
//
// Main thread only.
#pragma once

#include "windows/options/Korvalin.UI.AzureConfigurationFrame.Core.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;

class TAzureConfigFrame : public QGroupBox
{
  Q_OBJECT

public:
  // pCore: the frame's core (borrowed; outlives the frame).
  TAzureConfigFrame(TAzureConfigFrameCore* pCore, QWidget* pParent);

  // Shows what the core holds (after the owner has loaded it).
  void ShowValues();

  QLineEdit* ApplicationIDEdit() const { return fApplicationID; }
  QLineEdit* RedirectURIEdit() const { return fRedirectURI; }
  QLabel* LinkLabelFurtherInfo() const { return fFurtherInfo; }

private:
  TAzureConfigFrameCore* fCore;
  QLineEdit* fApplicationID = nullptr;
  QLineEdit* fRedirectURI = nullptr;
  QLabel* fFurtherInfo = nullptr;
};
