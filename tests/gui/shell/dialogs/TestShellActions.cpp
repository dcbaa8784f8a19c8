// The shell actions: the connection action's caption and category, enabled whatever has
// the focus (also nothing), its dialog made without owner, run and freed every time, also
// when it is cancelled or running it raises.
#include "gui/shell/dialogs/QIVDialogs.NetConnection.h"
#include "gui/shell/dialogs/Qiv.Shell.Actions.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A dialog whose run raises.
class TRaisingDialog : public TQivNetConnectionDialog
{
public:
  using TQivBaseDialog::Execute;
  bool Execute(QWidget*) override { throw std::runtime_error("no dialog"); }
};

// The connection action with the dialogs it makes in view: each is cancelled as soon as it
// is shown, or raises when Raise is set.
class TWatchedAction : public TQivConnectNetworkDrive
{
public:
  using TQivConnectNetworkDrive::TQivConnectNetworkDrive;

  bool Raise = false;
  mutable QPointer<TQivNetConnectionDialog> LastDialog;
  mutable bool HadOwner = false;
  mutable bool Shown = false;

protected:
  std::unique_ptr<TQivNetConnectionDialog> CreateDialog() const override
  {
    std::unique_ptr<TQivNetConnectionDialog> lDialog =
        Raise ? std::make_unique<TRaisingDialog>() : TQivConnectNetworkDrive::CreateDialog();
    LastDialog = lDialog.get();
    HadOwner = lDialog->parent() != nullptr;
    QObject::connect(lDialog.get(), &TQivBaseDialog::Shown, lDialog.get(), [this](QWidget* pWindow) {
      Shown = true;
      qobject_cast<QDialog*>(pWindow)->reject();
    });
    return lDialog;
  }
};

} // namespace

TEST(ShellActionsTest, TheConnectionActionIsATool)
{
  TQivConnectNetworkDrive lAction;
  EXPECT_EQ(lAction.text(), QStringLiteral("&Map network drive"));
  EXPECT_EQ(lAction.Category(), QStringLiteral("Tools"));
  EXPECT_EQ(lAction.objectName(), QStringLiteral("ConnectNetworkDriveAction"));
  EXPECT_FALSE(lAction.toolTip().isEmpty());
}

TEST(ShellActionsTest, EnabledAndRunWhateverHasTheFocus)
{
  QWidget lWindow;
  auto* lEdit = new QLineEdit(&lWindow);
  auto* lTree = new QTreeView(&lWindow);
  lTree->move(0, 40);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  TWatchedAction lAction(&lWindow);

  // nothing focused (the window is not active), then each control
  for (QWidget* lFocus : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(lEdit), static_cast<QWidget*>(lTree)}) {
    if (lFocus)
      lFocus->setFocus();
    lAction.setEnabled(false);
    lAction.Update();
    EXPECT_TRUE(lAction.isEnabled());
    EXPECT_TRUE(lAction.HandlesTarget(lFocus));
    lAction.Shown = false;
    lAction.trigger();
    EXPECT_TRUE(lAction.Shown);
    EXPECT_FALSE(lAction.HadOwner);
    // cancelled and gone again
    EXPECT_TRUE(lAction.LastDialog.isNull());
  }
}

TEST(ShellActionsTest, TheDialogIsFreedAlsoWhenItsRunRaises)
{
  TWatchedAction lAction;
  lAction.Raise = true;
  EXPECT_THROW(lAction.Execute(), std::runtime_error);
  EXPECT_TRUE(lAction.LastDialog.isNull());
  // and runs again afterwards
  lAction.Raise = false;
  EXPECT_TRUE(lAction.Execute());
  EXPECT_TRUE(lAction.Shown);
  EXPECT_TRUE(lAction.LastDialog.isNull());
}
