// The services the program's start-up registers with the container before the settings
// are made, registered the same way around all settings tests (the test programs have no
// composition root of their own). A test that changes the container's registrations makes
// the ones it needs itself.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"

#include <gtest/gtest.h>

namespace {

class TSettingsTestEnvironment : public ::testing::Environment
{
public:
  void SetUp() override
  {
    RegisterCryptProvider();
    RegisterDiskSpaceOptionsServices();
    RegisterMainOptionsServices();
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }
};

[[maybe_unused]] ::testing::Environment* const gSettingsTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TSettingsTestEnvironment);

} // namespace
