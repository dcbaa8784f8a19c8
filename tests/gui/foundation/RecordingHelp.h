// A program help for window tests: it records the topics it is asked to show. While a
// TRecordingHelpScope lives, the container answers IQivHelp with it.
#pragma once

#include "core/composition/Qiv.Help.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"

#include <QList>

class TRecordingWidgetHelp : public TInterfacedObject, public virtual IQivHelp
{
public:
  bool ShowHelpContext(int pHelpContext) override
  {
    Topics().append(pHelpContext);
    return true;
  }
  bool ShowHelpContents() override
  {
    ++ContentsShown();
    return true;
  }
  static QList<int>& Topics()
  {
    static QList<int> sTopics;
    return sTopics;
  }
  // How often the help's contents were shown.
  static int& ContentsShown()
  {
    static int sCount = 0;
    return sCount;
  }
};

class TRecordingHelpScope
{
public:
  TRecordingHelpScope()
  {
    TRecordingWidgetHelp::Topics().clear();
    TRecordingWidgetHelp::ContentsShown() = 0;
    TQivGlobalContainer::RegisterType<IQivHelp, TRecordingWidgetHelp>();
    TQivGlobalContainer::Build();
  }
  ~TRecordingHelpScope() { TQivGlobalContainer::Finalize(); }
  TRecordingHelpScope(const TRecordingHelpScope&) = delete;
  TRecordingHelpScope& operator=(const TRecordingHelpScope&) = delete;
};
