// The permissions picker's drop-down: the field shows the chosen permission as text and
// opens a popup holding the editing frame in basic mode. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.Popup.h"
#include "gui/foundation/Qiv.UI.PermissionsFrame.h"

// The popup window: a thin border around one frame, sized to it.
class TPermissionsPopup : public QWidget
{
  Q_OBJECT

public:
  explicit TPermissionsPopup(QWidget* pParent = nullptr);

  TPermissionsFrame* PermissionsFrame() const { return fFrame; }

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  TPermissionsFrame* fFrame;
};

class TPermissionsPanel : public TQivPopupPanel<TPermissionsPopup>
{
  Q_OBJECT

public:
  explicit TPermissionsPanel(QWidget* pParent = nullptr);

  TPermissionSetting Value() const { return Popup()->PermissionsFrame()->Value(); }
  void SetValue(const TPermissionSetting& pValue);

Q_SIGNALS:
  void Changed();

private:
  void RefreshCaption();
};
