/*
 * Checks the registry calls, which keep the user's and the machine's keys in one JSON hive file
 * each, both through the calls and by reading those files. The helpers SetValue, GetValue, SubKeys
 * and KeyExists open a key by its path, do one thing and close it again; tests that need a handle
 * for longer hold a TKey. The fixture's folder object names the hive files and can make the
 * machine hive read-only. The tests of damaged hives put a file in place first, then check that
 * calls refuse it and that it stays as it was.
 */
#include "platform/Platform.Registry.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A handle that closes itself.
class TKey
{
public:
  TKey() = default;
  ~TKey() { Close(); }
  // A copy would close the same handle a second time, which the registry answers with
  // ERROR_INVALID_HANDLE.
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  // Lets &lKey serve as the out parameter of the open and create calls. The handle held so far is
  // not closed here, so a TKey that holds a key needs Close() before it is passed again, or the
  // old handle is lost.
  HKEY* operator&() { return &fKey; }
  operator HKEY() const { return fKey; }
  void Close()
  {
    if (fKey != HKEY{})
      RegCloseKey(fKey);
    // Without this reset the destructor would close the handle again after an explicit Close().
    fKey = HKEY{};
  }

private:
  HKEY fKey{};
};

// The list is empty both for a key without subkeys and for a key that cannot be opened; KeyExists
// tells the two apart. pView takes KEY_WOW64_32KEY or KEY_WOW64_64KEY and is added to the access
// rights.
QStringList SubKeys(HKEY pRoot, const QString& pPath, REGSAM pView = 0)
{
  TKey lKey;
  QStringList lNames;
  if (RegOpenKeyEx(pRoot, pPath, KEY_READ | pView, &lKey) == ERROR_SUCCESS)
    RegEnumKeyNames(lKey, &lNames);
  return lNames;
}

// Creates the key with its missing parents, then writes the value. The result is the error of the
// create call if there is one, else that of the write, so tests of refused access can use it as
// well. ERROR_SUCCESS is 0, hence the plain test for nonzero.
uint32_t SetValue(HKEY pRoot, const QString& pPath, const QString& pName, uint32_t pType, const QByteArray& pData,
                  REGSAM pView = 0)
{
  TKey lKey;
  if (uint32_t lError = RegCreateKeyEx(pRoot, pPath, KEY_ALL_ACCESS | pView, &lKey))
    return lError;
  return RegSetValueEx(lKey, pName, pType, pData);
}

// The value, or type REG_NONE with data "missing" when it cannot be read.
TRegValue GetValue(HKEY pRoot, const QString& pPath, const QString& pName, REGSAM pView = 0)
{
  TKey lKey;
  // The marker keeps a failed read apart from a value that is there with empty data.
  TRegValue lValue{REG_NONE, QByteArrayLiteral("missing")};
  if (RegOpenKeyEx(pRoot, pPath, KEY_READ | pView, &lKey) == ERROR_SUCCESS)
    RegQueryValueEx(lKey, pName, &lValue);
  return lValue;
}

// Any error of the open gives false, so a key that is there but may not be read counts as missing
// too.
bool KeyExists(HKEY pRoot, const QString& pPath, REGSAM pView = 0)
{
  TKey lKey;
  return RegOpenKeyEx(pRoot, pPath, KEY_READ | pView, &lKey) == ERROR_SUCCESS;
}

class RegistryTest : public ::testing::Test
{
protected:
  // GoogleTest builds a new fixture for each test, and the tests rely on starting with empty
  // hives: several compare complete lists of subkeys or the whole text of the file.
  TRegistryTestFolder fFolder;
};

// --- Names ---------------------------------------------------------------------------------

TEST_F(RegistryTest, KeyPathsAreStoredAsFirstWrittenAndFoundInAnyLetterCase)
{
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\MyApp\\Sub"), QStringLiteral("v"), REG_DWORD,
                     RegDwordData(1)),
            ERROR_SUCCESS);
  // Software and MyApp are found under their first spelling, so this adds just the subkey Other. A
  // lookup that minded letter case would make a second SOFTWARE key, and the lists below would
  // show it.
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\myapp\\Other"), QStringLiteral("V"), REG_DWORD,
                     RegDwordData(2)),
            ERROR_SUCCESS);

  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, QString()), QStringList{QStringLiteral("Software")});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, QStringLiteral("software")), QStringList{QStringLiteral("MyApp")});
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, QStringLiteral("Software\\MyApp")),
            (QStringList{QStringLiteral("Other"), QStringLiteral("Sub")}));
  // The second write in another letter case replaced the value, keeping its first spelling.
  EXPECT_EQ(
      RegDwordFromData(GetValue(HKEY_CURRENT_USER, QStringLiteral("sOfTwArE\\MYAPP\\sub"), QStringLiteral("V")).Data),
      1u);
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("software\\myapp\\sub"), QStringLiteral("V"), REG_DWORD,
                     RegDwordData(3)),
            ERROR_SUCCESS);
  TKey lKey;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\MyApp\\Sub"), KEY_READ, &lKey), ERROR_SUCCESS);
  QStringList lNames;
  ASSERT_EQ(RegEnumValueNames(lKey, &lNames), ERROR_SUCCESS);
  EXPECT_EQ(lNames, QStringList{QStringLiteral("v")});
  EXPECT_EQ(
      RegDwordFromData(GetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\MyApp\\Sub"), QStringLiteral("v")).Data),
      3u);
}

TEST_F(RegistryTest, SubkeysEnumerateSortedAndValuesInOrderOfWriting)
{
  TKey lKey;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("K"), KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  // Each name becomes both a subkey and a value of K, so the same order of writing shows how the
  // two listings differ.
  for (const char* lName : {"delta", "Alpha", "charlie", "Bravo"}) {
    TKey lChild;
    ASSERT_EQ(RegCreateKeyEx(lKey, QString::fromLatin1(lName), KEY_ALL_ACCESS, &lChild), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(lKey, QString::fromLatin1(lName), REG_SZ, RegStringData(QStringLiteral("x"))),
              ERROR_SUCCESS);
  }
  QStringList lKeys;
  QStringList lValues;
  ASSERT_EQ(RegEnumKeyNames(lKey, &lKeys), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumValueNames(lKey, &lValues), ERROR_SUCCESS);
  EXPECT_EQ(lKeys.join(QLatin1Char(',')), QStringLiteral("Alpha,Bravo,charlie,delta"));
  EXPECT_EQ(lValues.join(QLatin1Char(',')), QStringLiteral("delta,Alpha,charlie,Bravo"));
}

TEST_F(RegistryTest, PathsIgnoreEmptyPartsAndRelativeOpensAppend)
{
  TKey lParent;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("\\A\\\\B\\"), KEY_ALL_ACCESS, &lParent), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, QStringLiteral("A")), QStringList{QStringLiteral("B")});
  TKey lChild;
  bool lCreated = false;
  // The path is relative to lParent, so this makes A\B\C.
  ASSERT_EQ(RegCreateKeyEx(lParent, QStringLiteral("C"), KEY_ALL_ACCESS, &lChild, &lCreated), ERROR_SUCCESS);
  EXPECT_TRUE(lCreated);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("a\\b\\c")));
  TKey lAgain;
  // lCreated is still true from the call before, so the false below shows that opening an existing
  // key sets the flag as well.
  ASSERT_EQ(RegCreateKeyEx(lParent, QStringLiteral("c"), KEY_ALL_ACCESS, &lAgain, &lCreated), ERROR_SUCCESS);
  EXPECT_FALSE(lCreated);
}

// --- Values ----------------------------------------------------------------------------------

struct TValueCase
{
  const char* Name;
  uint32_t Type;
  QByteArray Data;
  const char* FileText; // how the hive file shows it
};

TEST_F(RegistryTest, ValuesOfEveryKindRoundTripThroughTheFile)
{
  const QByteArray lOddString = QByteArray("A\0B", 3); // no closing U+0000: kept as bytes
  // Data that does not fit the form of its type is stored under "Hex" instead of "Data": three
  // bytes are neither whole UTF-16 units nor a DWORD. REG_NONE has no form of its own and is
  // stored that way too. A type without a name is written as its number, 0x42 as 66. A QWORD is
  // quoted text, because JSON readers that use doubles are exact only up to 2^53.
  const TValueCase lCases[] = {
      {"Text", REG_SZ, RegStringData(QStringLiteral("Gr\u00fc\u00dfe \"quoted\" \\ \U0001F600")),
       "\"Data\": \"Gr\u00fc\u00dfe \\\"quoted\\\" \\\\ \U0001F600\""},
      {"Empty", REG_SZ, RegStringData(QString()), "\"Data\": \"\""},
      {"Control", REG_SZ, RegStringData(QStringLiteral("a\nb\u0001\t")), "\"Data\": \"a\\nb\\u0001\\t\""},
      {"Expand", REG_EXPAND_SZ, RegStringData(QStringLiteral("%HOME%\\x")), "\"Type\": \"REG_EXPAND_SZ\""},
      {"Multi", REG_MULTI_SZ, RegMultiStringData({QStringLiteral("one"), QStringLiteral("two")}), "\"one\""},
      {"Dword", REG_DWORD, RegDwordData(0xFFFFFFFFu), "\"Data\": 4294967295"},
      {"Qword", REG_QWORD, RegQwordData(0xFEDCBA9876543210ull), "\"Data\": \"18364758544493064720\""},
      {"Binary", REG_BINARY, QByteArray::fromHex("00ff10"), "\"Data\": \"00ff10\""},
      {"NoData", REG_BINARY, QByteArray(), "\"Type\": \"REG_BINARY\""},
      {"None", REG_NONE, QByteArray::fromHex("0102"), "\"Hex\": \"0102\""},
      {"OddString", REG_SZ, lOddString, "\"Hex\": \"410042\""},
      {"ShortDword", REG_DWORD, QByteArray::fromHex("010203"), "\"Hex\": \"010203\""},
      {"Custom", 0x42, QByteArray::fromHex("aa"), "\"Type\": 66"},
      {"", REG_SZ, RegStringData(QStringLiteral("default")), "\"Name\": \"\""},
  };
  // All values are written before the file is read, so each write must also keep the values that
  // are already there.
  for (const TValueCase& lCase : lCases)
    ASSERT_EQ(
        SetValue(HKEY_CURRENT_USER, QStringLiteral("Kinds"), QString::fromUtf8(lCase.Name), lCase.Type, lCase.Data),
        ERROR_SUCCESS)
        << lCase.Name;

  // The expected text is looked for anywhere in the file, so it shows the stored form; that it
  // belongs to the right value is shown by reading the value back.
  const QByteArray lFile = TRegistryTestFolder::ReadFile(fFolder.UserHive());
  for (const TValueCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    EXPECT_TRUE(lFile.contains(lCase.FileText)) << lFile.constData();
    const TRegValue lValue = GetValue(HKEY_CURRENT_USER, QStringLiteral("kinds"), QString::fromUtf8(lCase.Name));
    EXPECT_EQ(lValue.Type, lCase.Type);
    // Comparing hex text makes a failure print readable bytes, including zeros and control
    // characters.
    EXPECT_EQ(lValue.Data.toHex(), lCase.Data.toHex());
  }
  EXPECT_EQ(RegMultiStringFromData(GetValue(HKEY_CURRENT_USER, QStringLiteral("Kinds"), QStringLiteral("Multi")).Data),
            (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(RegistryTest, TheHiveFileIsIndentedJsonWithNamesFirst)
{
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tool"), QStringLiteral("Title"), REG_SZ,
                     RegStringData(QStringLiteral("Korvalin"))),
            ERROR_SUCCESS);
  ASSERT_EQ(
      SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tool"), QStringLiteral("On"), REG_DWORD, RegDwordData(1)),
      ERROR_SUCCESS);
  // The whole file is compared, so indentation, the order of the members, the one-line form of a
  // value, [] for an empty list and the final line break are all fixed here. A change to the
  // writer's layout needs a change here. Title stands before On because values keep the order of
  // writing.
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.UserHive()).toStdString(),
            std::string("{\n"
                        "  \"Format\": \"Korvalin registry hive\",\n"
                        "  \"Version\": 1,\n"
                        "  \"Root\": {\n"
                        "    \"Values\": [],\n"
                        "    \"Keys\": [\n"
                        "      {\n"
                        "        \"Name\": \"Software\",\n"
                        "        \"Values\": [],\n"
                        "        \"Keys\": [\n"
                        "          {\n"
                        "            \"Name\": \"Tool\",\n"
                        "            \"Values\": [\n"
                        "              {\"Name\": \"Title\", \"Type\": \"REG_SZ\", \"Data\": \"Korvalin\"},\n"
                        "              {\"Name\": \"On\", \"Type\": \"REG_DWORD\", \"Data\": 1}\n"
                        "            ],\n"
                        "            \"Keys\": []\n"
                        "          }\n"
                        "        ]\n"
                        "      }\n"
                        "    ]\n"
                        "  }\n"
                        "}\n"));
}

TEST_F(RegistryTest, ValueAndKeyInfo)
{
  TKey lKey;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Info\\Child"), KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  // The create call made Info and Child in one go but gave the handle of Child. It is closed
  // before lKey is filled again with the handle of Info, whose contents are counted below.
  lKey.Close();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Info"), KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(lKey, QStringLiteral("a"), REG_BINARY, QByteArray(10, 'x')), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(lKey, QStringLiteral("a longer name"), REG_DWORD, RegDwordData(5)), ERROR_SUCCESS);
  TRegKeyInfo lInfo;
  ASSERT_EQ(RegQueryInfoKey(lKey, &lInfo), ERROR_SUCCESS);
  // The lengths leave out any closing zero: 5 for "Child" and 13 for "a longer name". The longest
  // data is the 10 bytes of the binary value, against 4 for the DWORD.
  EXPECT_EQ(lInfo.SubKeys, 1u);
  EXPECT_EQ(lInfo.MaxSubKeyLen, 5u);
  EXPECT_EQ(lInfo.Values, 2u);
  EXPECT_EQ(lInfo.MaxValueNameLen, 13u);
  EXPECT_EQ(lInfo.MaxValueLen, 10u);
  // "A" removes the value written as "a", so the next delete finds nothing.
  EXPECT_EQ(RegDeleteValue(lKey, QStringLiteral("A")), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(lKey, QStringLiteral("a")), ERROR_FILE_NOT_FOUND);
}

// --- Views -----------------------------------------------------------------------------------

TEST_F(RegistryTest, The32BitViewOfMachineSoftwareIsTheWow6432NodeSubtree)
{
  ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Vendor"), QStringLiteral("Bits"), REG_DWORD,
                     RegDwordData(32), KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  // Without a view flag a path means the 64-bit view, the same as with KEY_WOW64_64KEY, so neither
  // lookup may find the key written through the 32-bit view.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), KEY_WOW64_64KEY));
  EXPECT_EQ(
      RegDwordFromData(
          GetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node\\Vendor"), QStringLiteral("Bits")).Data),
      32u);
  // Naming the node explicitly in the 32-bit view does not redirect twice.
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node\\Vendor"), KEY_WOW64_32KEY));
  // Opening Software itself in the 32-bit view already leads to the node, so the list holds the
  // node's child Vendor and not Wow6432Node.
  EXPECT_EQ(SubKeys(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), KEY_WOW64_32KEY),
            QStringList{QStringLiteral("Vendor")});

  // The 64-bit view keeps its own value under the same path.
  ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Bits"), REG_DWORD,
                     RegDwordData(64)),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegDwordFromData(GetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Bits")).Data),
      64u);
  // Still 32: the write of 64 went to another key, although both calls name the same path.
  EXPECT_EQ(RegDwordFromData(GetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Bits"),
                                      KEY_WOW64_32KEY)
                                 .Data),
            32u);
}

TEST_F(RegistryTest, OtherPathsAreSharedByBothViews)
{
  // The view flag is given when writing and left out when reading. Both must reach the same key,
  // since neither SYSTEM nor the user's Software key is split by view.
  ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("SYSTEM\\Setup"), QStringLiteral("v"), REG_DWORD,
                     RegDwordData(1), KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor"), QStringLiteral("v"), REG_DWORD,
                     RegDwordData(2), KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SYSTEM\\Setup")));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor")));
  // The single name also shows that no Wow6432Node key was made beside Vendor.
  EXPECT_EQ(SubKeys(HKEY_CURRENT_USER, QStringLiteral("Software")), QStringList{QStringLiteral("Vendor")});
}

TEST_F(RegistryTest, AHandleOpenedInThe32BitViewKeepsIt)
{
  TKey lSoftware;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software"), KEY_ALL_ACCESS | KEY_WOW64_32KEY, &lSoftware),
      ERROR_SUCCESS);
  TKey lChild;
  // No view flag is given here. The child lands in the 32-bit subtree because the path is resolved
  // from the handle, which was opened in that view.
  ASSERT_EQ(RegCreateKeyEx(lSoftware, QStringLiteral("Tool"), KEY_ALL_ACCESS, &lChild), ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node\\Tool")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tool")));
  // Deleting through the view removes the redirected key.
  EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tool"), KEY_WOW64_32KEY), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Wow6432Node\\Tool")));
}

TEST_F(RegistryTest, ClassesRootMergesUserAndMachineClasses)
{
  ASSERT_EQ(SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\.abc"), QString(), REG_SZ,
                     RegStringData(QStringLiteral("machine"))),
            ERROR_SUCCESS);
  // The user has no .abc yet, so the merged root shows the machine's key.
  EXPECT_EQ(RegStringFromData(GetValue(HKEY_CLASSES_ROOT, QStringLiteral(".abc"), QString()).Data),
            QStringLiteral("machine"));
  // Neither side has .xyz, and a new key made through the merged root goes to the user's classes,
  // as the two checks below show.
  ASSERT_EQ(
      SetValue(HKEY_CLASSES_ROOT, QStringLiteral(".xyz"), QString(), REG_SZ, RegStringData(QStringLiteral("user"))),
      ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\.xyz")));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\.xyz")));
  // A key of the user's classes hides the machine's key of the same name.
  ASSERT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\.ABC"), QString(), REG_SZ,
                     RegStringData(QStringLiteral("user"))),
            ERROR_SUCCESS);
  EXPECT_EQ(RegStringFromData(GetValue(HKEY_CLASSES_ROOT, QStringLiteral(".abc"), QString()).Data),
            QStringLiteral("user"));
  // The 32-bit view of the classes is their Wow6432Node subtree.
  ASSERT_EQ(SetValue(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\x"), QString(), REG_SZ,
                     RegStringData(QStringLiteral("32")), KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\Wow6432Node\\CLSID\\x")));
}

// --- Access, locations, errors ---------------------------------------------------------------

TEST_F(RegistryTest, LocalMachineIsReadOnly)
{
  // The value must be written while the machine hive is still writable, before the fixture
  // switches it to read-only.
  ASSERT_EQ(
      SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Seeded"), QStringLiteral("v"), REG_DWORD, RegDwordData(7)),
      ERROR_SUCCESS);
  fFolder.SetMachineWritable(false);
  // Kept to show at the end that none of the refused calls changed the file.
  const QByteArray lBefore = TRegistryTestFolder::ReadFile(fFolder.MachineHive());

  TKey lKey;
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Seeded"), KEY_ALL_ACCESS, &lKey),
            ERROR_ACCESS_DENIED);
  // KEY_READ would be enough for opening a key, but creating one changes the hive, so the call is
  // refused whatever access it asks for.
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\New"), KEY_READ, &lKey), ERROR_ACCESS_DENIED);
  // A root handle is used without being opened first, so here the write itself has to check the
  // access.
  EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, QStringLiteral("v"), REG_DWORD, RegDwordData(1)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Seeded")), ERROR_ACCESS_DENIED);
  // Reading stays allowed. The two changes below fail because of the handle's read access as well
  // as the read-only hive.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Seeded"), KEY_READ, &lKey), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(lKey, QStringLiteral("v"), REG_DWORD, RegDwordData(1)), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(lKey, QStringLiteral("v")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(
      RegDwordFromData(GetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Seeded"), QStringLiteral("v")).Data), 7u);
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.MachineHive()), lBefore);
}

// Runs without the fixture because it sets the environment variables that decide where the hives
// live, and it puts XDG_CONFIG_HOME back at the end. The checks in between must not return early,
// or later tests would inherit the changed variables; so they are EXPECT and not ASSERT.
TEST(RegistryLocationTest, HivesLiveUnderXdgConfigHomeAndEtcXdgWithoutTheRedirect)
{
  QTemporaryDir lConfig;
  const QByteArray lOldConfig = qgetenv("XDG_CONFIG_HOME");
  qunsetenv("KORVALIN_REGISTRY_ROOT");
  qputenv("XDG_CONFIG_HOME", EncodeFileName(lConfig.path()));
  qputenv("KORVALIN_REGISTRY_MACHINE_WRITABLE", "1"); // has no effect without the redirect

  EXPECT_EQ(RegHiveFileName(HKEY_CURRENT_USER),
            lConfig.path() + QStringLiteral("/korvalin/registry/HKEY_CURRENT_USER.json"));
  EXPECT_EQ(RegHiveFileName(HKEY_LOCAL_MACHINE), QStringLiteral("/etc/xdg/korvalin/registry/HKEY_LOCAL_MACHINE.json"));
  // The configuration folder starts empty, so the first write also has to make the folders for the
  // hive file.
  EXPECT_EQ(SetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), QStringLiteral("v"), REG_DWORD, RegDwordData(1)),
            ERROR_SUCCESS);
  EXPECT_FALSE(TRegistryTestFolder::ReadFile(RegHiveFileName(HKEY_CURRENT_USER)).isEmpty());
  // Even as root, the machine hive is never written.
  EXPECT_EQ(
      SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\T"), QStringLiteral("v"), REG_DWORD, RegDwordData(1)),
      ERROR_ACCESS_DENIED);

  // The redirect moves both hives.
  QTemporaryDir lRedirect;
  // The variable is changed in the running process and counts from the next call on, so the
  // location is not fixed at first use.
  qputenv("KORVALIN_REGISTRY_ROOT", EncodeFileName(lRedirect.path()));
  EXPECT_EQ(RegHiveFileName(HKEY_CURRENT_USER), lRedirect.path() + QStringLiteral("/HKEY_CURRENT_USER.json"));
  EXPECT_EQ(RegHiveFileName(HKEY_LOCAL_MACHINE), lRedirect.path() + QStringLiteral("/HKEY_LOCAL_MACHINE.json"));
  // The key written before the redirect is in the file at the old place, so it must not be found
  // now.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\T")));

  qunsetenv("KORVALIN_REGISTRY_ROOT");
  qunsetenv("KORVALIN_REGISTRY_MACHINE_WRITABLE");
  // A null array means that the variable was not set before. Putting back an empty text instead
  // would leave it defined.
  if (lOldConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", lOldConfig);
}

TEST_F(RegistryTest, ErrorCodesAreThoseOfWindows)
{
  TKey lKey;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("Missing"), KEY_READ, &lKey), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("P\\C"), KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  TRegValue lValue;
  EXPECT_EQ(RegQueryValueEx(lKey, QStringLiteral("none"), &lValue), ERROR_FILE_NOT_FOUND);
  // RegDeleteKeyEx removes just a key without subkeys; RegDeleteTree below takes P together with
  // C.
  EXPECT_EQ(RegDeleteKeyEx(HKEY_CURRENT_USER, QStringLiteral("P"), 0), ERROR_ACCESS_DENIED); // has a subkey
  EXPECT_EQ(RegDeleteKeyEx(HKEY_CURRENT_USER, QStringLiteral("P\\Missing"), 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, QStringLiteral("P")), ERROR_SUCCESS);
  // lKey still stands for P\C, which went with the tree. The handle itself stays valid until it is
  // closed, so the error is ERROR_KEY_DELETED and not ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegSetValueEx(lKey, QStringLiteral("v"), REG_DWORD, RegDwordData(1)), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueEx(lKey, QStringLiteral("v"), &lValue), ERROR_KEY_DELETED);
  // Close() resets lKey, so the old handle is copied first to show what a closed handle answers.
  const HKEY lStale = lKey;
  lKey.Close();
  EXPECT_EQ(RegQueryValueEx(lStale, QStringLiteral("v"), &lValue), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(lStale), ERROR_INVALID_HANDLE);
  // HKEY_USERS is refused as a root, even for reading and with an empty path.
  EXPECT_EQ(RegOpenKeyEx(HKEY_USERS, QString(), KEY_READ, &lKey), ERROR_INVALID_HANDLE);
  // One character more than the 255 that Windows allows in the name of a key.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QString(256, QLatin1Char('k')), KEY_ALL_ACCESS, &lKey),
            ERROR_INVALID_PARAMETER);
  // One character more than the 16383 that Windows allows in the name of a value.
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, QString(16384, QLatin1Char('v')), REG_DWORD, RegDwordData(1)),
            ERROR_INVALID_PARAMETER);
  // Half of a surrogate pair is no character and has no valid UTF-8 form, so a JSON file could not
  // hold the name.
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, QString(QChar(0xD800)), REG_DWORD, RegDwordData(1)),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, QString()), ERROR_ACCESS_DENIED); // a root key stays
  // A key opened read-only refuses writes.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("R"), KEY_READ, &lKey), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(lKey, QStringLiteral("v"), REG_DWORD, RegDwordData(1)), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, OnlyTheLocalComputerConnects)
{
  for (const QString& lName : {QString(), QStringLiteral("."), QStringLiteral("\\\\LOCALHOST")}) {
    // A plain HKEY is enough, as the local computer answers with the predefined root itself and
    // there is no opened handle to close.
    HKEY lKey{};
    EXPECT_EQ(RegConnectRegistry(lName, HKEY_LOCAL_MACHINE, &lKey), ERROR_SUCCESS) << lName.toStdString();
    EXPECT_EQ(lKey, HKEY_LOCAL_MACHINE);
  }
  HKEY lKey{};
  EXPECT_EQ(RegConnectRegistry(QStringLiteral("\\\\fileserver"), HKEY_LOCAL_MACHINE, &lKey), ERROR_BAD_NETPATH);
  // A refused connection leaves the handle empty.
  EXPECT_EQ(lKey, HKEY{});
}

TEST_F(RegistryTest, DeletingAKeyThroughItsOwnHandle)
{
  TKey lKey;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("D\\E"), KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  // An empty path means the key of the handle itself. Just E goes and its parent D stays; a root
  // key, in contrast, refuses to be deleted in this way.
  EXPECT_EQ(RegDeleteKeyEx(lKey, QString(), 0), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("D\\E")));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, QStringLiteral("D")));
}

// --- Damaged files ---------------------------------------------------------------------------

struct TDamageCase
{
  // The complete content of the hive file.
  const char* Text;
  // A part of the message that must follow the file name; the rest of its wording is left open.
  const char* Problem;
};

class RegistryDamageTest : public ::testing::TestWithParam<TDamageCase>
{
protected:
  TRegistryTestFolder fFolder;
};

TEST_P(RegistryDamageTest, ADamagedHiveIsReportedAndLeftAlone)
{
  const QByteArray lText = GetParam().Text;
  TRegistryTestFolder::WriteFile(fFolder.UserHive(), lText);

  QString lProblem;
  // The check of the hive itself names the problem, while the ordinary calls below give just the
  // same error code.
  EXPECT_EQ(RegVerifyHive(HKEY_CURRENT_USER, &lProblem), ERROR_BADDB);
  EXPECT_TRUE(lProblem.startsWith(fFolder.UserHive() + QStringLiteral(": "))) << lProblem.toStdString();
  EXPECT_TRUE(lProblem.contains(QString::fromUtf8(GetParam().Problem))) << lProblem.toStdString();
  TKey lKey;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("A"), KEY_READ, &lKey), ERROR_BADDB);
  // Creating and writing must fail as well: a hive that cannot be read must not be replaced by a
  // new one holding just the new key, as that would lose whatever is still in the file.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("B"), KEY_ALL_ACCESS, &lKey), ERROR_BADDB);
  EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, QStringLiteral("v"), REG_DWORD, RegDwordData(1)), ERROR_BADDB);
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.UserHive()), lText);
  // The other hive is not affected.
  EXPECT_EQ(SetValue(HKEY_LOCAL_MACHINE, QStringLiteral("A"), QStringLiteral("v"), REG_DWORD, RegDwordData(1)),
            ERROR_SUCCESS);
}

// Puts a valid head around ROOT, so that the damage lies in the root object alone. ROOT has to be
// a string literal, since the parts are joined by the compiler.
#define HIVE(ROOT) "{\"Format\": \"Korvalin registry hive\", \"Version\": 1, \"Root\": " ROOT "}"

// The cases go from text that is not complete JSON, through JSON that is no known hive, to a root
// with wrong contents. "A" and "a" clash because names are compared without letter case. A\B is no
// name because the backslash separates the parts of a path. 4294967296 is 2^32, one more than a
// DWORD can hold, and "0g" is not hex. An empty file counts as damaged, not as a new hive.
const TDamageCase cDamageCases[] = {
    {"{\"Format\": \"Korvalin registry hive\", \"Version\": 1, \"Ro", "at byte"},
    {"", "at byte"},
    {"[1, 2]", "not a registry hive"},
    {"{\"Format\": \"Korvalin registry hive\", \"Version\": 2, \"Root\": {}}", "unknown format version"},
    {HIVE("{\"Keys\": [{\"Name\": \"A\"}, {\"Name\": \"a\"}]}"), "the key is there twice (key \"a\")"},
    {HIVE("{\"Keys\": [{\"Name\": \"A\\\\B\"}]}"), "a key without a valid name"},
    {HIVE("{\"Keys\": [{\"Name\": \"A\", \"Values\": [{\"Name\": \"v\", \"Type\": \"REG_DWORD\", \"Data\": "
          "4294967296}]}]}"),
     "value \"v\": data that does not fit its type (key \"A\")"},
    {HIVE("{\"Values\": [{\"Name\": \"v\", \"Type\": \"REG_BINARY\", \"Data\": \"0g\"}]}"), "data that does not fit"},
    {HIVE("{\"Values\": [{\"Name\": \"v\", \"Type\": \"REG_TEXT\", \"Data\": \"x\"}]}"), "unknown type"},
    {HIVE("{\"Values\": [{\"Name\": \"v\", \"Type\": \"REG_SZ\"}]}"), "needs either \"Data\" or \"Hex\""},
    {HIVE("{\"Values\": [{\"Name\": \"v\", \"Type\": \"REG_SZ\", \"Data\": \"x\"}, {\"Name\": \"V\", \"Type\": "
          "\"REG_SZ\", "
          "\"Data\": \"y\"}]}"),
     "the value is there twice"},
    {HIVE("{\"Keys\": {}}"), "must be lists"},
};

// The tests are numbered by position in the array: the one ending in /0 has the cut-off text, /1
// the empty file.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryDamageTest, ::testing::ValuesIn(cDamageCases));

// A hive file that is no regular file is refused without being opened for reading (a FIFO
// would hold the open forever), one beyond any real hive's size without being read; both
// read as damaged and are left as they are.
TEST(RegistryHiveFileTest, AHiveThatIsNoRegularFileOrTooLargeIsRefusedWithoutBeingRead)
{
  struct TCase
  {
    // True puts a FIFO in the place of the hive, false a regular file of cLarge bytes.
    bool Fifo;
    uint32_t Error;
  };
  // 17825792 bytes. The case holds as long as the size limit for hives is below this.
  constexpr off_t cLarge = 17 * 1024 * 1024;
  for (const TCase& lCase : {TCase{true, ERROR_NOT_SUPPORTED}, TCase{false, ERROR_FILE_TOO_LARGE}}) {
    // A new folder for each case, since both put their file under the same name.
    TRegistryTestFolder lFolder;
    const QByteArray lHive = EncodeFileName(lFolder.UserHive());
    if (lCase.Fifo) {
      ASSERT_EQ(::mkfifo(lHive.constData(), 0600), 0);
    } else {
      const int lHandle = ::open(lHive.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      ASSERT_GE(lHandle, 0);
      ASSERT_EQ(::ftruncate(lHandle, cLarge), 0); // sparse: no disk space taken
      ::close(lHandle);
    }
    // The body answers 0 when all is well, and 1 to 4 name the step that went wrong: the message's
    // code, its start, the open or the write.
    const int lResult = RunGuarded([&] {
      QString lProblem;
      if (RegVerifyHive(HKEY_CURRENT_USER, &lProblem) != lCase.Error)
        return 1;
      if (!lProblem.startsWith(lFolder.UserHive() + QStringLiteral(": ")))
        return 2;
      TKey lKey;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, QStringLiteral("A"), KEY_READ, &lKey) != lCase.Error)
        return 3;
      if (RegSetValueEx(HKEY_CURRENT_USER, QStringLiteral("v"), REG_DWORD, RegDwordData(1)) != lCase.Error)
        return 4;
      return 0;
    });
    EXPECT_EQ(lResult, 0) << lCase.Fifo;
    struct stat lAfter;
    // lstat looks at the entry without opening it, so it cannot wait on the FIFO, and it does not
    // follow a link. An unchanged kind or size shows that the refused write did not put a new file
    // there.
    ASSERT_EQ(::lstat(lHive.constData(), &lAfter), 0);
    if (lCase.Fifo)
      EXPECT_TRUE(S_ISFIFO(lAfter.st_mode));
    else
      EXPECT_EQ(lAfter.st_size, cLarge);
  }
}

TEST_F(RegistryTest, AHandWrittenHiveIsRead)
{
  // Looser than what the writer produces: the text has no indentation, the root and Software have
  // no "Values", Tool has no "Keys", and the hex digits mix upper and lower case. Missing lists
  // must read as empty ones.
  TRegistryTestFolder::WriteFile(
      fFolder.UserHive(), HIVE("{\"Keys\": [{\"Name\": \"Software\", \"Keys\": [{\"Name\": \"Tool\", \"Values\": ["
                               "{\"Name\": \"Path\", \"Type\": \"REG_EXPAND_SZ\", \"Data\": \"%HOME%/x\"},"
                               "{\"Name\": \"Size\", \"Type\": \"REG_QWORD\", \"Data\": \"5000000000\"},"
                               "{\"Name\": \"Blob\", \"Type\": \"REG_BINARY\", \"Data\": \"DEADbeef\"}]}]}]}"));
  EXPECT_EQ(RegVerifyHive(HKEY_CURRENT_USER), ERROR_SUCCESS);
  const TRegValue lPath = GetValue(HKEY_CURRENT_USER, QStringLiteral("software\\tool"), QStringLiteral("path"));
  EXPECT_EQ(lPath.Type, REG_EXPAND_SZ);
  EXPECT_EQ(RegStringFromData(lPath.Data), QStringLiteral("%HOME%/x"));
  // 5000000000 is more than 32 bits can hold, so a value cut to a DWORD would show here.
  EXPECT_EQ(
      RegQwordFromData(GetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tool"), QStringLiteral("Size")).Data),
      5000000000ull);
  EXPECT_EQ(GetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Tool"), QStringLiteral("Blob")).Data.toHex(),
            QByteArray("deadbeef"));
}

TEST(RegistryDataTest, DataFormsConvertBothWays)
{
  // Strings are UTF-16 with the low byte first and a closing U+0000: two letters and the end mark
  // make 6 bytes.
  EXPECT_EQ(RegStringData(QStringLiteral("ab")), QByteArray("a\0b\0\0\0", 6));
  // Reading stops at the first U+0000, so the "c" after it is ignored.
  EXPECT_EQ(RegStringFromData(QByteArray("a\0b\0\0\0c\0", 8)), QStringLiteral("ab"));
  EXPECT_EQ(RegStringFromData(QByteArray("a\0b\0", 4)), QStringLiteral("ab")); // no closing U+0000
  // Each text has its own U+0000 and one more closes the list: five units, 10 bytes.
  EXPECT_EQ(RegMultiStringData({QStringLiteral("a"), QStringLiteral("b")}), QByteArray("a\0\0\0b\0\0\0\0\0", 10));
  EXPECT_EQ(RegMultiStringFromData(QByteArray("a\0\0\0b\0\0\0\0\0", 10)),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Two bytes are fewer than a DWORD has. They are read with the low byte first, and the missing
  // upper ones count as 0.
  EXPECT_EQ(RegDwordFromData(QByteArray::fromHex("3412")), 0x1234u);
  EXPECT_EQ(RegDwordFromData(RegDwordData(0x89ABCDEFu)), 0x89ABCDEFu);
  EXPECT_EQ(RegQwordFromData(RegQwordData(0x0123456789ABCDEFull)), 0x0123456789ABCDEFull);
}

} // namespace

#undef HIVE
