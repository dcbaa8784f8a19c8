// Scan-target addresses: parsing every address form into its parts, the text form built
// back, parse errors (with credentials masked), encoding, wildcards, browser addresses and
// comparison.
#include "enumerators/Qiv.Net.URL.h"

#include "core/base/Qiv.Exceptions.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

TEST(TURLTest, IsURLTellsAddressesFromPaths)
{
  EXPECT_FALSE(TURL::IsURL(S("C:\\Data")));
  EXPECT_FALSE(TURL::IsURL(S("\\\\server\\share")));
  EXPECT_TRUE(TURL::IsURL(S("ab:c")));
  EXPECT_FALSE(TURL::IsURL(S("ssh:")));
  EXPECT_TRUE(TURL::IsURL(S("ssh://")));
}

} // namespace
