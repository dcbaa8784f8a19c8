// TRuleConfigurationWrapper: holds a rule array as one published property, so that the
// settings serialiser can write the array as an element "RenamingConfigurations" (a rule
// set) and read it back. Made with Make<TRuleConfigurationWrapper>(...) like every
// published object; one thread uses an instance.
#pragma once

#include "core/persistence/Qiv.RTTIUtils.h"
#include "fileops/Qiv.RenamingRules.h"

class TRuleConfigurationWrapper : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(TRenamingConfigurations RenamingConfigurations READ RenamingConfigurations WRITE SetRenamingConfigurations)

public:
  Q_INVOKABLE TRuleConfigurationWrapper() = default;
  explicit TRuleConfigurationWrapper(const TRenamingConfigurations& pRenamingConfigurations);

  TRenamingConfigurations RenamingConfigurations() const { return fRenamingConfigurations; }
  void SetRenamingConfigurations(const TRenamingConfigurations& pValue) { fRenamingConfigurations = pValue; }

private:
  TRenamingConfigurations fRenamingConfigurations;
};
