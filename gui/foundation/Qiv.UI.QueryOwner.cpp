#include "gui/foundation/Qiv.UI.QueryOwner.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.DomainUserCombobox.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace {

// The width of an image combo box as designed, in pixels at 96 dpi.
constexpr int cComboWidth = 145;

} // namespace

QString TQueryOwner::PromptText()
{
  return ResStr("Choose a new file owner for the selected files:");
}

QString TQueryOwner::PromptForOwner(Ref<IDomainAccountSource> pSource)
{
  // The same test as the input queries: a host that shows them, and someone to answer.
  if (!Supports<IQivInputQueryHost>(TDialog::Host()) || TRunMode::Unattended()) {
    TCommonMessageManager::WriteInformation(PromptText());
    return QString();
  }
  QPointer<TDomainUserCombobox> lCombo = new TDomainUserCombobox(nullptr, std::move(pSource));
  lCombo->setObjectName(QStringLiteral("OwnerComboBox"));
  lCombo->setAccessibleName(PromptText());
  lCombo->lineEdit()->setAccessibleName(PromptText());
  // The dialog takes its width from the box: wide enough for the prompt on one line, with
  // room to spare.
  lCombo->resize(std::max(ScaleValue(lCombo.data(), cComboWidth),
                          QFontMetrics(lCombo->font()).horizontalAdvance(PromptText()) + ScaleValue(lCombo.data(), 24)),
                 lCombo->sizeHint().height());
  auto lDialog = std::make_unique<TSingleControlDialog>(lCombo.data());
  lDialog->SetMessageText(PromptText());
  QString lResult;
  if (lDialog->Show() == QDialog::Accepted && lCombo)
    lResult = lCombo->currentText();
  // The combo box first, then the dialog with its window.
  delete lCombo.data();
  lDialog.reset();
  return lResult;
}
