/*
 * Lets a user edit a permission setting: an account name, an inheritance choice and a mask of
 * access rights. The constructor builds two sets of check boxes, and fRights ties each box to its
 * mask bit. Value() reads just the set that the current mode shows, while SetValue() fills both
 * sets and may move the frame to advanced mode. User actions end in the Changed signal; values and
 * modes set by code do not raise it. ApplyLayout() shows the parts of the current mode and refits
 * the frame, and it must run again whenever fAdvancedMode changes.
 */
#include "gui/foundation/Qiv.UI.PermissionsFrame.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"
#include "enumerators/Qiv.Security.PosixPermissions.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.LinkLabel.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "platform/Platform.Accounts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <chrono>

namespace {

// Widths of the frame at 96 dpi; ApplyLayout() scales them to the screen.
constexpr int cBasicWidth = 225;
constexpr int cAdvancedWidth = 512;
// The drop-down reads the accounts while the list holds no more than the one default.
constexpr int cFilledListThreshold = 2;
constexpr uint64_t cAccountListTimeOut = 10000; // ms

// Each use passes through ResStr, so the first list entry, the start text and the fallback in
// Value() are the same text.
const char* const cAnyone = "Anyone";

// Default account lister: user names first, then group names. It runs on the calling thread, so
// the drop-down waits until both reads are done.
QStringList SystemAccountNames()
{
  QStringList lNames;
  TDomainUserEnumerator lUsers(QString(), cAccountListTimeOut);
  while (lUsers.Next())
    lNames.append(lUsers.GetObjectName());
  // The deadline is taken after the users have been read, so the groups get 10 seconds of their
  // own and not just what the users left over.
  const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cAccountListTimeOut);
  lNames.append(ListAccountNames(TAccountDatabase::Groups, TDomainUserEnumerator::cMaxListedAccounts, lDeadline));
  return lNames;
}

// The text names the mode a click leads to, not the current one. It is escaped because the label
// shows it as rich text; the "mode" target is only there to make a link, as the click handler
// takes no argument.
QString LinkText(bool pAdvanced)
{
  return QStringLiteral("<a href=\"mode\">%1</a>")
      .arg((pAdvanced ? ResStr("Show basic permissions") : ResStr("Show advanced permissions")).toHtmlEscaped());
}

// Returns a widget without a parent and hands its layout back through pLayout. The caller must add
// the widget to a layout, which then gives it its parent and owner.
QWidget* MakeStack(QVBoxLayout*& pLayout)
{
  auto* lStack = new QWidget;
  pLayout = new QVBoxLayout(lStack);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->setSpacing(4);
  return lStack;
}

} // namespace

TPermissionsFrame::TPermissionsFrame(QWidget* pParent)
    : QWidget(pParent)
    , fAccountLister(SystemAccountNames)
    , fBasicPermissionsPanel(new TQivRoundablePanel)
    , fPermissionTypePanel(new QWidget)
    , fUsernamePanel(new QWidget)
    , fAdvancedPermissionsPanel(new QWidget)
    , fRadioButtonBoth(new QRadioButton(ResStr("Access permission (no restriction)")))
    , fRadioButtonOwn(new QRadioButton(ResStr("Set explicitly for a file or folder")))
    , fRadioButtonInherited(new QRadioButton(ResStr("Inherited by parent folder")))
    , fUsernameComboBox(new TQivComboBox)
    , fAdvancedLabel(new TQivLinkLabel)
{
  setObjectName(QStringLiteral("PermissionsFrame"));
  setAccessibleName(ResStr("Permissions"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(6, 6, 6, 6);
  lLayout->setSpacing(6);

  // the basic rights
  fBasicPermissionsPanel->setObjectName(QStringLiteral("BasicPermissionsPanel"));
  fBasicPermissionsPanel->SetBorderStyle(bsSingle);
  auto* lBasicLayout = new QVBoxLayout(fBasicPermissionsPanel);
  lBasicLayout->setContentsMargins(8, 6, 8, 6);
  auto* lBasicLabel = new QLabel(ResStr("Select Permissions:"));
  lBasicLabel->setObjectName(QStringLiteral("BasicPermissionsLabel"));
  lBasicLayout->addWidget(lBasicLabel);
  QVBoxLayout* lBasicStack = nullptr;
  QWidget* lBasicStackWidget = MakeStack(lBasicStack);
  lBasicStackWidget->setObjectName(QStringLiteral("BasicPermissionCheckboxesPanel"));
  fCheckBoxFull = AddCheckBox(lBasicStack, "CheckBoxFull", 28, fBasicBoxes);
  // Read starts checked, so a new frame already yields a mask with bit 31 set.
  AddCheckBox(lBasicStack, "CheckBoxRead", 31, fBasicBoxes)->setChecked(true);
  AddCheckBox(lBasicStack, "CheckBoxWrite", 30, fBasicBoxes);
  AddCheckBox(lBasicStack, "CheckBoxReadExecute", 29, fBasicBoxes);
  lBasicLayout->addWidget(lBasicStackWidget);
  lLayout->addWidget(fBasicPermissionsPanel);

  // which entries count
  fPermissionTypePanel->setObjectName(QStringLiteral("PermissionTypePanel"));
  auto* lTypeLayout = new QVBoxLayout(fPermissionTypePanel);
  lTypeLayout->setContentsMargins(0, 0, 0, 0);
  auto* lTypeLabel = new QLabel(ResStr("Permission inheritance:"));
  lTypeLabel->setObjectName(QStringLiteral("PermissionTypeLabel"));
  lTypeLayout->addWidget(lTypeLabel);
  fRadioButtonBoth->setObjectName(QStringLiteral("RadioButtonBoth"));
  fRadioButtonOwn->setObjectName(QStringLiteral("RadioButtonOwn"));
  fRadioButtonInherited->setObjectName(QStringLiteral("RadioButtonInherited"));
  fRadioButtonBoth->setChecked(true);
  // Adding the buttons to one layout gives them the same parent, which makes them exclude each
  // other. SetValue() relies on this: it checks one button and never clears the other two.
  for (QRadioButton* lButton : {fRadioButtonBoth, fRadioButtonOwn, fRadioButtonInherited}) {
    lButton->setAccessibleName(lButton->text());
    lTypeLayout->addWidget(lButton);
    // clicked comes from the user only. toggled would also fire when SetValue() checks a button,
    // and twice for each switch: once for the button going off, once for the one going on.
    connect(lButton, &QRadioButton::clicked, this, &TPermissionsFrame::Changed);
  }
  lLayout->addWidget(fPermissionTypePanel);

  // the account
  fUsernamePanel->setObjectName(QStringLiteral("UsernamePanel"));
  auto* lUserLayout = new QVBoxLayout(fUsernamePanel);
  lUserLayout->setContentsMargins(0, 0, 0, 0);
  auto* lUserLabel = new QLabel(ResStr("User name or group:"));
  lUserLabel->setObjectName(QStringLiteral("UsernameLabel"));
  lUserLabel->setBuddy(fUsernameComboBox);
  fUsernameComboBox->setObjectName(QStringLiteral("UsernameComboBox"));
  fUsernameComboBox->setAccessibleName(ResStr("User name or group"));
  fUsernameComboBox->setEditable(true);
  fUsernameComboBox->addItem(ResStr(cAnyone));
  fUsernameComboBox->setCurrentText(ResStr(cAnyone));
  // Unlike clicked, this signal also fires for text set by code. That is why it is connected after
  // the start text is set, and why SetValue() blocks the combo box's signals.
  connect(fUsernameComboBox, &QComboBox::currentTextChanged, this, &TPermissionsFrame::Changed);
  connect(fUsernameComboBox, &TQivComboBox::DropDown, this, &TPermissionsFrame::UsernameComboBoxDropDown);
  lUserLayout->addWidget(lUserLabel);
  lUserLayout->addWidget(fUsernameComboBox);
  lLayout->addWidget(fUsernamePanel);

  // the advanced rights, in two stacks
  fAdvancedPermissionsPanel->setObjectName(QStringLiteral("AdvancedPermissionsPanel"));
  auto* lAdvancedLayout = new QVBoxLayout(fAdvancedPermissionsPanel);
  lAdvancedLayout->setContentsMargins(0, 0, 0, 0);
  auto* lAdvancedLabel = new QLabel(ResStr("Select Permissions:"));
  lAdvancedLabel->setObjectName(QStringLiteral("AdvancedPermissionsLabel"));
  lAdvancedLayout->addWidget(lAdvancedLabel);
  auto* lStacks = new QHBoxLayout;
  QVBoxLayout* lLeft = nullptr;
  QVBoxLayout* lRight = nullptr;
  QWidget* lLeftWidget = MakeStack(lLeft);
  QWidget* lRightWidget = MakeStack(lRight);
  lLeftWidget->setObjectName(QStringLiteral("AdvancedPermissionsCheckboxePanelLeft"));
  lRightWidget->setObjectName(QStringLiteral("AdvancedPermissionsCheckboxePanelRight"));
  AddCheckBox(lLeft, "CheckBoxFullControlAdvanced", 28, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxListFolder", 0, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxCreateFiles", 1, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxCreateFolders", 2, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxReadExtendedAttributes", 3, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxWriteExtendedAttributes", 4, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxTraverseFolder", 5, fAdvancedBoxes);
  AddCheckBox(lLeft, "CheckBoxDeleteSubfolders", 6, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxReadAttributes", 7, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxWriteAttributes", 8, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxDelete", 16, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxReadPermissions", 17, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxChangePermissions", 18, fAdvancedBoxes);
  AddCheckBox(lRight, "CheckBoxTakeOwnership", 19, fAdvancedBoxes);
  lLeft->addStretch();
  lRight->addStretch();
  lStacks->addWidget(lLeftWidget, 1);
  lStacks->addWidget(lRightWidget, 1);
  lAdvancedLayout->addLayout(lStacks);
  lLayout->addWidget(fAdvancedPermissionsPanel);

  // the switch between the two
  fAdvancedLabel->setObjectName(QStringLiteral("AdvancedLabel"));
  fAdvancedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fAdvancedLabel->setCursor(Qt::PointingHandCursor);
  // The label paints its own background, so ApplyLinkColours() has to keep its Window colour equal
  // to the frame's.
  fAdvancedLabel->setAutoFillBackground(true);
  connect(fAdvancedLabel, &QLabel::linkActivated, this, &TPermissionsFrame::AdvancedLabelLinkClick);
  lLayout->addWidget(fAdvancedLabel);
  lLayout->addStretch();

  ApplyLinkColours();
  // Needs the panels to be in the layout already: setVisible(true) on a widget without a parent
  // would open it as a window of its own. SetAdvancedMode(false) could not stand in for this call,
  // since it returns early when the mode is unchanged.
  ApplyLayout();
}

// Makes a box for bit pBit and enters it in pBoxes, which decides the mode it belongs to, and in
// fRights, which gives its bit back later. The caption comes from the bit, and SetValue() matches
// boxes by that caption, so changing a box's text would break the matching.
QCheckBox* TPermissionsFrame::AddCheckBox(QVBoxLayout* pStack, const char* pName, int pBit,
                                          std::vector<QCheckBox*>& pBoxes)
{
  auto* lBox = new QCheckBox(GetAccessRightCaption(pBit));
  lBox->setObjectName(QString::fromLatin1(pName));
  lBox->setAccessibleName(lBox->text());
  if (!AccessRightHasPosixForm(pBit)) {
    // Disabling stops clicks only; setChecked() still works on the box, and Value() counts it when
    // checked.
    lBox->setEnabled(false);
    lBox->setToolTip(ResStr("POSIX access lists have no such right: an entry holds only read, write and execute."));
    lBox->setAccessibleDescription(lBox->toolTip());
  }
  pStack->addWidget(lBox);
  pBoxes.push_back(lBox);
  fRights.emplace_back(lBox, pBit);
  connect(lBox, &QCheckBox::clicked, this, [this, lBox] { CheckBoxClicked(lBox); });
  return lBox;
}

// A plain search through fRights, which holds the boxes of both sets. A null pointer matches no
// entry and so raises as well.
int TPermissionsFrame::AccessRightOfCheckBox(const QCheckBox* pBox) const
{
  for (const auto& [lBox, lBit] : fRights)
    if (lBox == pBox)
      return lBit;
  throw ENotImplemented(ResStr("No TAccessRight defined for this checkbox"));
}

TPermissionSetting TPermissionsFrame::Value() const
{
  TPermissionSetting lValue;
  lValue.Username = fUsernameComboBox->currentText();
  // An empty field and "*" both mean no particular account and are returned as the default entry's
  // text.
  if (lValue.Username.isEmpty() || lValue.Username == QLatin1String("*"))
    lValue.Username = ResStr(cAnyone);
  lValue.Inheritance = aiAll;
  // The radio buttons keep their state while hidden, so basic mode ignores them and returns aiAll.
  if (fAdvancedMode) {
    if (fRadioButtonInherited->isChecked())
      lValue.Inheritance = aiInheritedOnly;
    else if (fRadioButtonOwn->isChecked())
      lValue.Inheritance = aiNonInheritedOnly;
  }
  // Each checked box of the visible set adds its bit. In basic mode, Read (31) and Write (30)
  // together give 0xC0000000. Ticks in the hidden set do not count, so switching the mode can
  // change the result.
  for (const QCheckBox* lBox : fAdvancedMode ? fAdvancedBoxes : fBasicBoxes)
    if (lBox->isChecked())
      lValue.AccessRights |= TAccessRights(1) << AccessRightOfCheckBox(lBox);
  return lValue;
}

// Raises no Changed: the combo box is blocked, and setChecked() does not emit clicked. A caller
// that shows the value must refresh itself afterwards.
void TPermissionsFrame::SetValue(const TPermissionSetting& pValue)
{
  {
    // a value written is no change of the user's
    const QSignalBlocker lBlocker(fUsernameComboBox);
    fUsernameComboBox->setCurrentText(pValue.Username);
  }
  // Starts from the current mode and can only be raised to advanced below, so a value never takes
  // the frame back to basic mode. aiAll leaves the mode as it is.
  bool lAdvanced = fAdvancedMode;
  switch (pValue.Inheritance) {
  case aiAll: fRadioButtonBoth->setChecked(true); break;
  case aiInheritedOnly:
    fRadioButtonInherited->setChecked(true);
    lAdvanced = true;
    break;
  case aiNonInheritedOnly:
    fRadioButtonOwn->setChecked(true);
    lAdvanced = true;
    break;
  }
  // A mask of 0 touches no box; the earlier ticks stay.
  if (pValue.AccessRights != 0) {
    // a box is checked by the first set right whose caption it carries
    auto lApply = [&pValue](QCheckBox* pBox) {
      bool lChecked = false;
      for (int lBit = 0; lBit < 32; ++lBit) {
        if ((pValue.AccessRights & (TAccessRights(1) << lBit)) == 0)
          continue;
        // Captions are compared, not bits, so a right checks the boxes of both sets that share its
        // caption. A box that no set right matches is cleared.
        if (GetAccessRightCaption(lBit).compare(pBox->text(), Qt::CaseInsensitive) == 0) {
          lChecked = true;
          break;
        }
      }
      pBox->setChecked(lChecked);
      return lChecked;
    };
    // Collected first, because the advanced loop needs all basic captions. With only bit 28 set,
    // both full control boxes are checked and the mode stays; with bit 16, CheckBoxDelete is
    // checked and the frame turns advanced unless a basic box has the same caption.
    QStringList lBasicCaptions;
    for (QCheckBox* lBox : fBasicBoxes) {
      lApply(lBox);
      lBasicCaptions.append(lBox->text());
    }
    // a right the basic boxes show too (full control) keeps the basic mode: the value
    // reads back the same from either set
    for (QCheckBox* lBox : fAdvancedBoxes)
      if (lApply(lBox) && !lBasicCaptions.contains(lBox->text(), Qt::CaseInsensitive))
        lAdvanced = true;
  }
  SetAdvancedMode(lAdvanced);
}

// Emits nothing, even though Value() now reads the other set; the link handler raises Changed
// itself.
void TPermissionsFrame::SetAdvancedMode(bool pAdvanced)
{
  if (pAdvanced == fAdvancedMode)
    return;
  fAdvancedMode = pAdvanced;
  ApplyLayout();
}

void TPermissionsFrame::ApplyLayout()
{
  // Visibility is settled before anything is measured, since hidden widgets take no room in the
  // layout and the height below must fit the visible parts alone.
  fBasicPermissionsPanel->setVisible(!fAdvancedMode);
  fPermissionTypePanel->setVisible(fAdvancedMode);
  fAdvancedPermissionsPanel->setVisible(fAdvancedMode);
  fAdvancedLabel->setText(LinkText(fAdvancedMode));
  fAdvancedLabel->setAccessibleName(fAdvancedMode ? ResStr("Show basic permissions")
                                                  : ResStr("Show advanced permissions"));
  // At 120 dpi the scale is 1.25: the basic width becomes 281 (281.25 rounded) and the advanced
  // width 640. The width is fixed first because the height is then asked for that width.
  const double lScale = logicalDpiX() / 96.0;
  setFixedWidth(int((fAdvancedMode ? cAdvancedWidth : cBasicWidth) * lScale + 0.5));
  // the height of what is shown now
  setFixedHeight(layout()->heightForWidth(width()) > 0 ? layout()->heightForWidth(width())
                                                       : layout()->sizeHint().height());
  updateGeometry();
  // The surrounding window has to follow the new fixed size. A frame that is its own window has
  // just been sized and needs no adjusting.
  if (QWidget* lWindow = window(); lWindow != this)
    lWindow->adjustSize();
}

void TPermissionsFrame::CheckBoxClicked(QCheckBox* pSender)
{
  if (pSender == fCheckBoxFull) {
    // full control takes every right a POSIX entry can hold along with it
    const bool lChecked = pSender->isChecked();
    // The list copies the vectors, but they hold pointers, so the real boxes change. Disabled
    // boxes keep their state. setChecked() emits no clicked, so this does not call itself again
    // and one Changed follows for the whole step.
    for (const auto& lBoxes : {fBasicBoxes, fAdvancedBoxes})
      for (QCheckBox* lBox : lBoxes)
        if (lBox->isEnabled())
          lBox->setChecked(lChecked);
  }
  Q_EMIT Changed();
}

void TPermissionsFrame::UsernameComboBoxDropDown()
{
  // The list starts with one entry, so the first opening reads the accounts; once more than two
  // entries are there, later openings skip the slow read.
  if (fUsernameComboBox->count() > cFilledListThreshold)
    return;
  // The text is saved and put back so that filling the list cannot replace what the user has
  // typed.
  const QString lText = fUsernameComboBox->currentText();
  fUsernameComboBox->addItems(fAccountLister());
  fUsernameComboBox->setCurrentText(lText);
}

void TPermissionsFrame::AdvancedLabelLinkClick()
{
  SetAdvancedMode(!fAdvancedMode);
  Q_EMIT Changed();
}

void TPermissionsFrame::changeEvent(QEvent* pEvent)
{
  QWidget::changeEvent(pEvent);
  // A new parent can bring another inherited palette, so it counts like a change of style or
  // palette. The colours are set on the label and not on the frame, so this does not trigger
  // itself.
  if (pEvent->type() == QEvent::StyleChange || pEvent->type() == QEvent::PaletteChange ||
      pEvent->type() == QEvent::ParentChange)
    ApplyLinkColours();
}

void TPermissionsFrame::ApplyLinkColours()
{
  QPalette lPalette = fAdvancedLabel->palette();
  lPalette.setColor(QPalette::Window, palette().color(backgroundRole()));
  // Visited and unvisited links get the same colour, so the link looks no different after its
  // first click.
  lPalette.setColor(QPalette::Link, palette().color(QPalette::Highlight));
  lPalette.setColor(QPalette::LinkVisited, palette().color(QPalette::Highlight));
  fAdvancedLabel->setPalette(lPalette);
}
