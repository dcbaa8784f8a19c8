// The editing frame of the permissions picker: an account, which of its entries count
// (advanced mode) and the access rights as check boxes, in a basic set (Full control, Read,
// Write, Execute) or an advanced set (one box per right). Rights that no POSIX entry can
// hold are shown disabled with a hint; a value that names them still checks them, so a
// stored condition reads back unchanged. Main thread.
#pragma once

#include "model/Qiv.Permissions.Types.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;
class TQivComboBox;
class TQivLinkLabel;
class TQivRoundablePanel;

class TPermissionsFrame : public QWidget
{
  Q_OBJECT

public:
  explicit TPermissionsFrame(QWidget* pParent = nullptr);

  // The chosen account, inheritance and rights; raises ENotImplemented for a checked box
  // without a right of its own.
  TPermissionSetting Value() const;
  void SetValue(const TPermissionSetting& pValue);
  bool AdvancedMode() const { return fAdvancedMode; }
  void SetAdvancedMode(bool pAdvanced);

  // The access-mask bit of a check box of the frame; raises ENotImplemented for any other.
  int AccessRightOfCheckBox(const QCheckBox* pBox) const;
  // Where the user list of the drop-down comes from: the names of users, then groups.
  // Tests replace it; by default the user and group databases of this machine.
  using TAccountLister = std::function<QStringList()>;
  void SetAccountLister(TAccountLister pLister) { fAccountLister = std::move(pLister); }

  QCheckBox* CheckBoxFull() const { return fCheckBoxFull; }
  const std::vector<QCheckBox*>& BasicCheckBoxes() const { return fBasicBoxes; }
  const std::vector<QCheckBox*>& AdvancedCheckBoxes() const { return fAdvancedBoxes; }
  TQivComboBox* UsernameComboBox() const { return fUsernameComboBox; }
  TQivLinkLabel* AdvancedLabel() const { return fAdvancedLabel; }
  QRadioButton* RadioButtonBoth() const { return fRadioButtonBoth; }
  QRadioButton* RadioButtonOwn() const { return fRadioButtonOwn; }
  QRadioButton* RadioButtonInherited() const { return fRadioButtonInherited; }

Q_SIGNALS:
  void Changed();

protected:
  void changeEvent(QEvent* pEvent) override;

private:
  QCheckBox* AddCheckBox(QVBoxLayout* pStack, const char* pName, int pBit, std::vector<QCheckBox*>& pBoxes);
  void CheckBoxClicked(QCheckBox* pSender);
  void UsernameComboBoxDropDown();
  void AdvancedLabelLinkClick();
  void ApplyLayout();
  void ApplyLinkColours();

  bool fAdvancedMode = false;
  TAccountLister fAccountLister;
  std::vector<std::pair<const QCheckBox*, int>> fRights;
  std::vector<QCheckBox*> fBasicBoxes;
  std::vector<QCheckBox*> fAdvancedBoxes;
  TQivRoundablePanel* fBasicPermissionsPanel;
  QWidget* fPermissionTypePanel;
  QWidget* fUsernamePanel;
  QWidget* fAdvancedPermissionsPanel;
  QCheckBox* fCheckBoxFull = nullptr;
  QRadioButton* fRadioButtonBoth;
  QRadioButton* fRadioButtonOwn;
  QRadioButton* fRadioButtonInherited;
  TQivComboBox* fUsernameComboBox;
  TQivLinkLabel* fAdvancedLabel;
};
