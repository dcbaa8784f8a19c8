// The view-state bags over the registry: one bag per folder path (exact), the bags for all
// folders of the user and the read-only ones of all users, typed values and their bounds.
#include "platform/Platform.Errors.h"
#include "platform/Platform.ViewStateBags.h"
#include "tests/platform/RegistryTestFolder.h"

#include <gtest/gtest.h>

namespace {

// Opens a bag under the fixed subkey Shell\Sub, so two calls differ only in path and flags. It
// checks the error code and also that the bag pointer is set exactly when no error was expected.
// With a non-zero pExpected the result is therefore null and must not be dereferenced.
std::unique_ptr<TViewStatePropertyBag> OpenBag(const QString& pPath, uint32_t pFlags, uint32_t pExpected = 0)
{
  std::unique_ptr<TViewStatePropertyBag> lBag;
  EXPECT_EQ(TViewStatePropertyBag::Open(pPath, QStringLiteral("Shell\\Sub"), pFlags, &lBag), pExpected);
  EXPECT_EQ(static_cast<bool>(lBag), pExpected == 0);
  return lBag;
}

TEST(ViewStateBags, EachFolderPathHasItsOwnBag)
{
  TRegistryTestFolder lRegistry(false);
  // Paths that differ only in letter case, or are longer than a key name may be, are apart.
  const QString lLong = QStringLiteral("/data/") + QString(300, QLatin1Char('x'));
  const QString lPaths[] = {QStringLiteral("/data/Music"), QStringLiteral("/data/music"), lLong,
                            QStringLiteral("/data/a\\b")};
  // All four values are written before the first one is read back. If two paths shared a bag, the
  // later write would show: "/data/music" would put 1 over the 0 of "/data/Music", and the read
  // for i = 0 would fail.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(OpenBag(lPaths[i], SHGVSPB_FOLDER)->WriteInteger(QStringLiteral("IconSize"), i), 0u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(OpenBag(lPaths[i], SHGVSPB_FOLDER)->ReadInteger(QStringLiteral("IconSize")), i);
  // The bag for all folders received no write, so a value of a single folder must not appear in
  // it.
  EXPECT_FALSE(OpenBag(QString(), SHGVSPB_USERDEFAULTS)->ReadInteger(QStringLiteral("IconSize")));
}

TEST(ViewStateBags, ValuesKeepTheirTypeAndStreamsTheirBound)
{
  TRegistryTestFolder lRegistry(false);
  const auto lBag = OpenBag(QString(), SHGVSPB_USERDEFAULTS);
  ASSERT_EQ(lBag->WriteBool(QStringLiteral("GroupView"), true), 0u);
  ASSERT_EQ(lBag->WriteString(QStringLiteral("Vid"), QStringLiteral("{X}")), 0u);
  // The length 2 is given explicitly because the second byte is zero; without it QByteArray would
  // stop there and hold one byte.
  ASSERT_EQ(lBag->WriteStream(QStringLiteral("Sort"), QByteArray("\x01\x00", 2)), 0u);
  EXPECT_EQ(lBag->ReadBool(QStringLiteral("GroupView")), true);
  EXPECT_EQ(lBag->ReadString(QStringLiteral("Vid")), QStringLiteral("{X}"));
  EXPECT_EQ(lBag->ReadStream(QStringLiteral("Sort")), QByteArray("\x01\x00", 2));
  // Read as another type, a value is missing.
  EXPECT_FALSE(lBag->ReadInteger(QStringLiteral("Vid")));
  EXPECT_FALSE(lBag->ReadStream(QStringLiteral("GroupView")));
  // One byte over the bound is refused as a whole: the read below finds no shortened stream
  // either.
  EXPECT_EQ(lBag->WriteStream(QStringLiteral("Big"), QByteArray(cMaxViewStateStream + 1, 'x')),
            uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(lBag->ReadStream(QStringLiteral("Big")));
}

TEST(ViewStateBags, TheBagsOfAllUsersAreReadOnlyAndFlagsMustNameOneBag)
{
  TRegistryTestFolder lRegistry(true);
  {
    HKEY lKey{};
    // The value is planted through the registry functions, since the bag itself refuses writes.
    // The key ends in Shell\Sub, the subkey OpenBag asks for.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                             QStringLiteral("Software\\Korvalin\\Shell\\Bags\\AllFolders\\Shell\\Sub"), KEY_WRITE,
                             &lKey),
              0u);
    RegSetValueEx(lKey, QStringLiteral("Mode"), REG_DWORD, RegDwordData(3));
    RegCloseKey(lKey);
  }
  // Locked only now, because the key above had to be created first.
  lRegistry.SetMachineWritable(false);
  const auto lBag = OpenBag(QString(), SHGVSPB_GLOBALDEFAULTS);
  EXPECT_EQ(lBag->ReadInteger(QStringLiteral("Mode")), 3);
  EXPECT_EQ(lBag->WriteInteger(QStringLiteral("Mode"), 4), uint32_t(ERROR_ACCESS_DENIED));

  // Three requests that do not name one bag: a folder bag without a path, the per-folder flag
  // without the user flag, and one folder together with all folders.
  OpenBag(QString(), SHGVSPB_FOLDER, ERROR_INVALID_PARAMETER);
  OpenBag(QStringLiteral("/data"), SHGVSPB_PERFOLDER, ERROR_INVALID_PARAMETER);
  OpenBag(QStringLiteral("/data"), SHGVSPB_PERUSER | SHGVSPB_PERFOLDER | SHGVSPB_ALLFOLDERS, ERROR_INVALID_PARAMETER);
}

} // namespace
