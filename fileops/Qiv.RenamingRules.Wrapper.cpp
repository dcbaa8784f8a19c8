/*
 * Starts a wrapper off with the rule list it is given.
 */
#include "fileops/Qiv.RenamingRules.Wrapper.h"

TRuleConfigurationWrapper::TRuleConfigurationWrapper(const TRenamingConfigurations& pRenamingConfigurations)
    : fRenamingConfigurations(pRenamingConfigurations)
{
}
