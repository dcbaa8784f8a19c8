// bench_shell_panes --picker ADDRESS: the address typed into the picker, as a user types it.
#include "bench/ShellPanes.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "tests/gui/pickers/ScanTargetTestSupport.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Generous: the picker's own events end the waits.
constexpr int cGuardMs = 30000;

} // namespace

int RunPickerMode(const QString& pAddress)
{
  TScanTargetPopup lPicker;
  lPicker.ClipboardText = [] { return QString(); };
  lPicker.show();
  if (!QTest::qWaitForWindowExposed(&lPicker))
    return 1;
  auto* lEdit = lPicker.findChild<QLineEdit*>(QStringLiteral("ScanTargetURLEdit"));
  if (!lEdit)
    return 1;
  QSignalSpy lApplied(&lPicker, &TScanTargetPopup::TreeSelectionApplied);
  lEdit->setFocus();
  lEdit->clear();
  QTest::keyClicks(lEdit, pAddress);
  // A folder is selected in the tree after the picker's delay; the typing may have asked
  // for the folders on the way first.
  const TURL lTyped = TScanTargetPopup::ParseTypedAddress(pAddress);
  if (lPicker.ActiveCard()->objectName() == QLatin1String("CardDirectory")) {
    auto lSelected = [&] {
      for (const QList<QVariant>& lSignal : std::as_const(lApplied))
        if (lSignal.value(0).toString() == lTyped.Path)
          return true;
      return false;
    };
    while (!lSelected())
      if (!lApplied.wait(cGuardMs)) {
        std::fprintf(stderr, "the folder was not selected in the tree\n");
        return 1;
      }
  }
  lPicker.UserInputChanged();
  lPicker.Confirm();
  const TURL lResult = lPicker.ScanTarget();
  std::printf("card=%s\naddress=%s\n", qPrintable(lPicker.ActiveCard()->objectName()),
              TScanTargetPopup::ShownAddress(lResult).toUtf8().constData());
  std::fflush(stdout);
  // The drive list reads its rows on threads of its own: the program does not end under them.
  scantargettest::WaitUntilDrivesRead(lPicker.findChild<TQivDriveList*>(QStringLiteral("DriveList")));
  return lResult.IsEmpty() ? 1 : 0;
}
