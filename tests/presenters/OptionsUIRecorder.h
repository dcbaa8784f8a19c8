// An options dialog for tests: registered in the service container, it records each
// showing by its page (-1: the first visible page) instead of opening.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.OptionsUI.Interfaces.h"

#include <QList>

class TRecordingOptionsDialog : public TInterfacedObject, public virtual IOptionsUI, public virtual IOptionsUIProvider
{
public:
  void ShowModal() override { Pages().append(-1); }
  void ShowModal(int pPageIndex) override { Pages().append(pPageIndex); }
  Ref<IOptionsUI> GetOptionsUI() override { return Ref<IOptionsUI>(this); }
  static QList<int>& Pages()
  {
    static QList<int> lPages;
    return lPages;
  }
};

// While it lives, the recording dialog is the registered options dialog; its end drops
// every registration.
struct TRecordingOptionsDialogScope
{
  TRecordingOptionsDialogScope()
  {
    TRecordingOptionsDialog::Pages().clear();
    TQivGlobalContainer::RegisterType<IOptionsUIProvider, TRecordingOptionsDialog>();
    TQivGlobalContainer::Build();
  }
  ~TRecordingOptionsDialogScope() { TQivGlobalContainer::Finalize(); }
  TRecordingOptionsDialogScope(const TRecordingOptionsDialogScope&) = delete;
  TRecordingOptionsDialogScope& operator=(const TRecordingOptionsDialogScope&) = delete;
};
