// The options dialog as the windows reach it: a provider registered in the service
// container hands out the dialog (made on first use, then kept), which opens modally at
// its first visible page or at a page given by its index. Without a registered provider
// the windows offer no options dialog. Header only; main thread.
#pragma once

#include "core/base/Qiv.Core.h"

class IOptionsUI : public virtual IInterface
{
public:
  // Page numbers the main window opens.
  static constexpr int cFileAgePage = 3;
  static constexpr int cScanGeneralPage = 6;
  static constexpr int cScanFilterPage = 7;
  static constexpr int cPrintingPage = 8;
  static constexpr int cEmailPage = 16;

  // At the first visible page.
  virtual void ShowModal() = 0;
  // At page pPageIndex; an index out of range or of a hidden page opens the first visible one.
  virtual void ShowModal(int pPageIndex) = 0;
};

class IOptionsUIProvider : public virtual IInterface
{
public:
  virtual Ref<IOptionsUI> GetOptionsUI() = 0;
};
