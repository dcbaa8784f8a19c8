/*
 * Pairs translated sentences with options pages in a fixed table, finds an entry by substring, and
 * resolves the dialog from the service container on each request, so nothing here keeps the dialog
 * between calls.
 */
#include "presenters/framework/Korvalin.OptionsHints.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.OptionsUI.Interfaces.h"

// The table is built on the first call with the texts ResStr returns then. It is never changed, so
// pointers from OptionsHintIn into it stay valid.
const std::vector<TOptionsHint>& OptionsHints()
{
  // The statistics that a scan does not collect (users, extensions) and the links a scan
  // does not follow are both switched on the General scan page.
  static const std::vector<TOptionsHint> cHints{
      {ResStr("You can activate this option in the options dialog at "), IOptionsUI::cScanGeneralPage,
       ResStr("Scan > General")},
      {ResStr("This folder is a symbolic link. For links to external targets, you can enable the option to follow "
              "these links in the Options dialog."),
       IOptionsUI::cScanGeneralPage, ResStr("Scan > General")},
  };
  return cHints;
}

const TOptionsHint* OptionsHintIn(const QString& pMessage)
{
  if (pMessage.isEmpty())
    return nullptr;
  // When a message holds several sentences, the earliest table entry wins.
  for (const TOptionsHint& lHint : OptionsHints())
    if (pMessage.contains(lHint.Text))
      return &lHint;
  return nullptr;
}

QString OptionsHintCommandCaption(const TOptionsHint& pHint)
{
  return ResStr("Open Options > ") + pHint.PagePath;
}

void ShowOptionsPage(int pPage)
{
  Ref<IOptionsUIProvider> lProvider;
  // A provider that is registered but resolves to nil is treated like a missing one.
  if (!TQivGlobalContainer::TryResolve(lProvider) || !lProvider)
    return;
  if (const Ref<IOptionsUI> lOptions = lProvider->GetOptionsUI()) {
    if (pPage < 0)
      lOptions->ShowModal();
    else
      lOptions->ShowModal(pPage);
  }
}

bool HasOptionsUI()
{
  return TQivGlobalContainer::IsRegistered<IOptionsUIProvider>();
}
