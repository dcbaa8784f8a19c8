// The root of a Blob service scan ("azureblob:"): a root of "/"-separated addresses that
// marks its kind by the state rsLastChangeDatesOnly (the service keeps modification dates
// only). Stopping its scan also cancels the service's requests, so that a wait for a
// throttling server ends at once.
#pragma once

#include "scanning/Korvalin.Root.h"

#include <QVariantList>

class TAzureBlobRoot : public TCustomUnixRoot
{
public:
  using TCustomUnixRoot::TCustomUnixRoot;

  void AfterConstruction() override
  {
    TCustomUnixRoot::AfterConstruction();
    IncludeStates(rsLastChangeDatesOnly);
  }
  void Terminate() override;
};
