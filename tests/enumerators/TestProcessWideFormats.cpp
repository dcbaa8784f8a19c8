// The process-wide formats of owner and permission texts and the user-name captions.
#include "enumerators/Qiv.Security.AccessControl.h"
#include "enumerators/Qiv.Security.User.h"

#include <gtest/gtest.h>

namespace {

// Checks that the two process-wide formats start at their defaults and return what was last set,
// and that the user-name formats have their captions. The first test has to run while the defaults
// are in force, and it ends by setting both back, because tests in the same process share these
// values.
TEST(ProcessWideFormats, StartAsTheDefaultsAndKeepWhatWasSet)
{
  EXPECT_EQ(CurrentAclStringFormat(), UnixEnhanced);
  EXPECT_EQ(CurrentUsernameFormat(), unfUsernameOnly);
  SetCurrentAclStringFormat(BitVector);
  SetCurrentUsernameFormat(unfUserAndFullName);
  EXPECT_EQ(CurrentAclStringFormat(), BitVector);
  EXPECT_EQ(CurrentUsernameFormat(), unfUserAndFullName);
  SetCurrentAclStringFormat(UnixEnhanced);
  SetCurrentUsernameFormat(unfUsernameOnly);
  EXPECT_EQ(CurrentAclStringFormat(), UnixEnhanced);
  EXPECT_EQ(CurrentUsernameFormat(), unfUsernameOnly);
}

TEST(ProcessWideFormats, UsernameFormatCaptions)
{
  struct TCase
  {
    TUsernameFormat Format;
    const char* Caption;
  };
  const TCase lCases[] = {{unfUsernameOnly, "USERNAME"},
                          {unfUserAndDomainName, "DOMAIN\\USERNAME"},
                          {unfFullName, "FIRSTNAME LASTNAME"},
                          {unfUserAndFullName, "USERNAME (FIRSTNAME LASTNAME)"}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TUsernameFormatHelper::GetCaption(lCase.Format), QString::fromUtf8(lCase.Caption));

  try {
    // 7 lies outside the named formats; the helper raises ENotImplemented for it, with the number
    // in the message.
    TUsernameFormatHelper::GetCaption(static_cast<TUsernameFormat>(7));
    ADD_FAILURE() << "no exception";
  } catch (const ENotImplemented& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Could not find representation for enum element 7"));
  }
}

} // namespace
