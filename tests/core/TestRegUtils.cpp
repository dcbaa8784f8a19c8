#include "core/system/Qiv.RegUtils.h"
#include "tests/platform/RegistryTestFolder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class RegUtilsTest : public ::testing::Test
{
protected:
  // Writes a value directly, in the given view.
  static void Seed(HKEY pRoot, const QString& pKey, const QString& pName, uint32_t pType, const QByteArray& pData,
                   REGSAM pView = 0)
  {
    HKEY lKey{};
    ASSERT_EQ(RegCreateKeyEx(pRoot, pKey, KEY_ALL_ACCESS | pView, &lKey), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(lKey, pName, pType, pData), ERROR_SUCCESS);
    RegCloseKey(lKey);
  }
  static void SeedKey(HKEY pRoot, const QString& pKey, REGSAM pView = 0)
  {
    HKEY lKey{};
    ASSERT_EQ(RegCreateKeyEx(pRoot, pKey, KEY_ALL_ACCESS | pView, &lKey), ERROR_SUCCESS);
    RegCloseKey(lKey);
  }
  static bool Exists(HKEY pRoot, const QString& pKey, REGSAM pView = 0)
  {
    HKEY lKey{};
    if (RegOpenKeyEx(pRoot, pKey, KEY_READ | pView, &lKey) != ERROR_SUCCESS)
      return false;
    RegCloseKey(lKey);
    return true;
  }
  static TRegValue Value(HKEY pRoot, const QString& pKey, const QString& pName)
  {
    HKEY lKey{};
    TRegValue lValue;
    if (RegOpenKeyEx(pRoot, pKey, KEY_READ, &lKey) == ERROR_SUCCESS) {
      RegQueryValueEx(lKey, pName, &lValue);
      RegCloseKey(lKey);
    }
    return lValue;
  }
  static QByteArray FloatData(double pValue)
  {
    uint64_t lBits;
    std::memcpy(&lBits, &pValue, sizeof lBits);
    return RegQwordData(lBits);
  }

  TRegistryTestFolder fFolder;
};

// --- Reading integers ------------------------------------------------------------------------

struct TIntegerCase
{
  const char* Name;
  uint32_t Type;
  QByteArray Data;
  int Expected;
};

TEST_F(RegUtilsTest, GetKeyValueReadsEveryKindOfData)
{
  const TIntegerCase lCases[] = {
      {"Dword", REG_DWORD, RegDwordData(uint32_t(-5)), -5},
      {"Text17", REG_SZ, RegStringData(QStringLiteral("17")), 17},
      {"Expand17", REG_EXPAND_SZ, RegStringData(QStringLiteral("17")), 17},
      {"HexText", REG_SZ, RegStringData(QStringLiteral("$1F")), 31},
      {"Word", REG_SZ, RegStringData(QStringLiteral("abc")), 99},
      {"EmptyText", REG_SZ, RegStringData(QString()), 99},
      {"TwoBytes", REG_BINARY, QByteArray::fromHex("3412"), 0x1234},
      {"SixBytes", REG_BINARY, QByteArray::fromHex("78563412ffff"), 0x12345678},
      {"Qword", REG_QWORD, RegQwordData(0x100000002ull), 2},
      {"NoBytes", REG_BINARY, QByteArray(), 0},
  };
  for (const TIntegerCase& lCase : lCases)
    Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Ints"), QString::fromLatin1(lCase.Name), lCase.Type, lCase.Data);
  for (const TIntegerCase& lCase : lCases)
    EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\Ints\\") + QString::fromLatin1(lCase.Name), 99),
              lCase.Expected)
        << lCase.Name;
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\Ints\\Missing"), 99), 99);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\NoKey\\Missing"), 99), 99);
}

TEST_F(RegUtilsTest, MachineSoftwareFallsBackToThe32BitView)
{
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Vendor"), QStringLiteral("Only32"), REG_DWORD, RegDwordData(32),
       KEY_WOW64_32KEY);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("SOFTWARE\\Vendor\\Only32"), -1, HKEY_LOCAL_MACHINE), 32);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("\\software\\Vendor\\Only32"), -1, HKEY_LOCAL_MACHINE), 32);
  EXPECT_TRUE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Vendor\\Only32"), HKEY_LOCAL_MACHINE));

  // A value equal to the default in the own view asks the 32-bit view, whose value wins.
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Both"), REG_DWORD, RegDwordData(0));
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Both"), REG_DWORD, RegDwordData(8),
       KEY_WOW64_32KEY);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\Vendor\\Both"), 0, HKEY_LOCAL_MACHINE), 8);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\Vendor\\Both"), 5, HKEY_LOCAL_MACHINE), 0);

  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor"), QStringLiteral("Name"), REG_SZ,
       RegStringData(QStringLiteral("32-bit")), KEY_WOW64_32KEY);
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\Vendor\\Name"), HKEY_LOCAL_MACHINE),
            QStringLiteral("32-bit"));
}

TEST_F(RegUtilsTest, OtherRootsAreReadInTheOwnViewOnly)
{
  // Software\Classes of the user has a 32-bit view of its own; only HKEY_CLASSES_ROOT uses it.
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\Tool"), QStringLiteral("v"), REG_DWORD, RegDwordData(32),
       KEY_WOW64_32KEY);
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Software\\Classes\\Tool\\v"), -1, HKEY_CURRENT_USER), -1);
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Classes\\Tool\\v"), HKEY_CURRENT_USER));
  EXPECT_EQ(TRegUtils::GetKeyValue(QStringLiteral("Tool\\v"), -1, HKEY_CLASSES_ROOT), 32);
}

// --- Keys and strings --------------------------------------------------------------------------

TEST_F(RegUtilsTest, GetKeyExistsAsksForAValueASubkeyOrTheKeyItself)
{
  SeedKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Empty"));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Full\\Sub"), QStringLiteral("Value"), REG_SZ, RegStringData({}));
  EXPECT_TRUE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Empty\\")));
  EXPECT_TRUE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Empty")));
  EXPECT_TRUE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Full\\Sub\\Value")));
  EXPECT_TRUE(TRegUtils::GetKeyExists(QStringLiteral("software\\full\\sub")));
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Full\\Sub\\Other")));
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Missing\\")));
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("Software\\Missing\\Value")));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing")));
}

TEST_F(RegUtilsTest, GetKeyStringReadsStringsAndRefusesOtherTypes)
{
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("Plain"), REG_SZ,
       RegStringData(QStringLiteral("text")));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("Expand"), REG_EXPAND_SZ,
       RegStringData(QStringLiteral("%HOME%")));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QString(), REG_SZ, RegStringData(QStringLiteral("default")));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\S"), QStringLiteral("Number"), REG_DWORD, RegDwordData(1));

  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S\\Plain")), QStringLiteral("text"));
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S"), QStringLiteral("Expand"), QStringLiteral("d")),
            QStringLiteral("%HOME%"));
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S\\")), QStringLiteral("default"));
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S"), QStringLiteral("Missing"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_THROW(TRegUtils::GetKeyString(QStringLiteral("Software\\S\\Number")), ERegistryException);
  // Another computer's registry cannot be reached: the default, not this computer's value.
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S"), QStringLiteral("Plain"), QStringLiteral("d"),
                                    HKEY_CURRENT_USER, QStringLiteral("\\\\fileserver")),
            QStringLiteral("d"));
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\S"), QStringLiteral("Plain"), QStringLiteral("d"),
                                    HKEY_CURRENT_USER, QStringLiteral("localhost")),
            QStringLiteral("text"));
}

// --- Writing ---------------------------------------------------------------------------------

TEST_F(RegUtilsTest, WritesCreateTheKeyChainInTheOwnView)
{
  TRegUtils::SetKeyValue(QStringLiteral("Software\\New\\Deep\\Count"), -3, HKEY_LOCAL_MACHINE);
  TRegUtils::SetKeyBool(QStringLiteral("Software\\New\\Deep\\Flag"), true, HKEY_LOCAL_MACHINE);
  TRegUtils::SetKeyString(QStringLiteral("Software\\New\\Deep\\Text"), QStringLiteral("abc"), HKEY_LOCAL_MACHINE);
  TRegUtils::SetKeyString(QStringLiteral("Software\\New"), QStringLiteral("Ident"), QStringLiteral("x"),
                          HKEY_LOCAL_MACHINE);

  const TRegValue lCount = Value(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\New\\Deep"), QStringLiteral("Count"));
  EXPECT_EQ(lCount.Type, REG_DWORD);
  EXPECT_EQ(int(RegDwordFromData(lCount.Data)), -3);
  EXPECT_TRUE(TRegUtils::GetKeyBool(QStringLiteral("Software\\New\\Deep\\Flag"), HKEY_LOCAL_MACHINE));
  EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\New\\Deep"), QStringLiteral("Text")).Type, REG_SZ);
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\New\\Deep\\Text"), HKEY_LOCAL_MACHINE),
            QStringLiteral("abc"));
  EXPECT_EQ(TRegUtils::GetKeyString(QStringLiteral("Software\\New\\Ident"), HKEY_LOCAL_MACHINE), QStringLiteral("x"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\New"), KEY_WOW64_32KEY));

  TRegUtils::SetKeyBool(QStringLiteral("Software\\New\\Deep\\Flag"), false, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(TRegUtils::GetKeyBool(QStringLiteral("Software\\New\\Deep\\Flag"), HKEY_LOCAL_MACHINE));
  TRegUtils::SetKeyValue(QStringLiteral("Software\\New\\Deep\\Flag"), 2, HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(TRegUtils::GetKeyBool(QStringLiteral("Software\\New\\Deep\\Flag"), HKEY_LOCAL_MACHINE));
}

TEST_F(RegUtilsTest, AReadOnlyMachineKeyIsLeftAloneWithoutError)
{
  SeedKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Locked"));
  fFolder.SetMachineWritable(false);
  const QByteArray lBefore = TRegistryTestFolder::ReadFile(fFolder.MachineHive());
  EXPECT_NO_THROW(
      TRegUtils::SetKeyString(QStringLiteral("Software\\Locked\\Name"), QStringLiteral("v"), HKEY_LOCAL_MACHINE));
  EXPECT_NO_THROW(TRegUtils::SetKeyValue(QStringLiteral("Software\\Other\\Name"), 1, HKEY_LOCAL_MACHINE));
  EXPECT_NO_THROW(TRegUtils::DeleteHive(QStringLiteral("Software\\Locked"), HKEY_LOCAL_MACHINE));
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.MachineHive()), lBefore);
  EXPECT_TRUE(TRegUtils::HasAccess(QStringLiteral("Software\\Locked"), KEY_READ, HKEY_LOCAL_MACHINE));
  EXPECT_FALSE(TRegUtils::HasAccess(QStringLiteral("Software\\Locked"), KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE));
  EXPECT_TRUE(
      TRegUtils::HasAccess(QStringLiteral("\\Software\\Locked"), KEY_READ, HKEY_LOCAL_MACHINE, QStringLiteral(".")));
  EXPECT_FALSE(TRegUtils::HasAccess(QStringLiteral("Software\\Locked"), KEY_READ, HKEY_LOCAL_MACHINE,
                                    QStringLiteral("fileserver")));
}

TEST_F(RegUtilsTest, ARefusedWriteRaisesWithPathAndValue)
{
  // The key opens, but a value name this long is refused by the registry.
  const QString lPath = QStringLiteral("Software\\Refused\\") + QString(16384, QLatin1Char('n'));
  try {
    TRegUtils::SetKeyString(lPath, QStringLiteral("the value"));
    FAIL() << "no exception";
  } catch (const ERegistryException& lError) {
    EXPECT_TRUE(
        lError.Message().endsWith(QStringLiteral(" (Path: \"") + lPath + QStringLiteral("\", Value: the value)")));
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("Failed to set data for '")));
    EXPECT_TRUE(lError.InnerException());
  }
  try {
    TRegUtils::SetKeyValue(lPath, 42);
    FAIL() << "no exception";
  } catch (const ERegistryException& lError) {
    EXPECT_TRUE(lError.Message().endsWith(QStringLiteral("\", Value: 42)")));
  }
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\Refused")));
}

// --- Deleting ----------------------------------------------------------------------------------

TEST_F(RegUtilsTest, DeleteKeyRemovesTheValueElseTheSubkey)
{
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\D"), QStringLiteral("Twin"), REG_DWORD, RegDwordData(1));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\D\\Twin\\Below"), QStringLiteral("v"), REG_DWORD, RegDwordData(1));
  TRegUtils::DeleteKey(QStringLiteral("Software\\D\\Twin"));
  EXPECT_EQ(Value(HKEY_CURRENT_USER, QStringLiteral("Software\\D"), QStringLiteral("Twin")).Type, uint32_t(REG_NONE));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\D\\Twin\\Below")));
  TRegUtils::DeleteKey(QStringLiteral("Software\\D\\Twin"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\D\\Twin")));
  EXPECT_NO_THROW(TRegUtils::DeleteKey(QStringLiteral("Software\\Missing\\Twin")));
}

TEST_F(RegUtilsTest, DeleteHiveOfAnExplorerVerbRemovesItFromBothViews)
{
  const QString lVerb = QStringLiteral("*\\shell\\Korvalin");
  Seed(HKEY_CLASSES_ROOT, lVerb + QStringLiteral("\\command"), QString(), REG_SZ,
       RegStringData(QStringLiteral("k %1")));
  Seed(HKEY_CLASSES_ROOT, lVerb + QStringLiteral("\\command"), QString(), REG_SZ, RegStringData(QStringLiteral("k %1")),
       KEY_WOW64_32KEY);
  Seed(HKEY_CLASSES_ROOT, QStringLiteral("*\\shell\\Other"), QString(), REG_SZ, RegStringData(QStringLiteral("o")));
  ASSERT_TRUE(Exists(HKEY_CLASSES_ROOT, lVerb, KEY_WOW64_32KEY));

  TRegUtils::DeleteHive(lVerb, HKEY_CLASSES_ROOT);
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, lVerb));
  EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, lVerb, KEY_WOW64_32KEY));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, QStringLiteral("*\\shell\\Other")));
}

TEST_F(RegUtilsTest, DeleteKeyOfMachineSoftwareActsInBothViews)
{
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\V"), QStringLiteral("x"), REG_DWORD, RegDwordData(1));
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\V"), QStringLiteral("x"), REG_DWORD, RegDwordData(1),
       KEY_WOW64_32KEY);
  Seed(HKEY_LOCAL_MACHINE, QStringLiteral("SYSTEM\\V"), QStringLiteral("x"), REG_DWORD, RegDwordData(1));
  TRegUtils::DeleteKey(QStringLiteral("Software\\V\\x"), HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("Software\\V\\x"), HKEY_LOCAL_MACHINE));
  TRegUtils::DeleteKey(QStringLiteral("SYSTEM\\V\\x"), HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(TRegUtils::GetKeyExists(QStringLiteral("SYSTEM\\V\\x"), HKEY_LOCAL_MACHINE));
}

TEST_F(RegUtilsTest, DeleteHiveIfEmptyDeletesOnlyAnEmptySubkey)
{
  SeedKey(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\Empty"));
  SeedKey(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\WithKey\\Child"));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\WithValue"), QStringLiteral("v"), REG_DWORD, RegDwordData(1));
  SeedKey(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\Trailing"));

  TRegUtils::DeleteHiveIfEmpty(QStringLiteral("Software\\E\\Empty"));
  TRegUtils::DeleteHiveIfEmpty(QStringLiteral("Software\\E\\WithKey"));
  TRegUtils::DeleteHiveIfEmpty(QStringLiteral("Software\\E\\WithValue"));
  TRegUtils::DeleteHiveIfEmpty(QStringLiteral("Software\\E\\Trailing\\"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\Empty")));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\WithKey\\Child")));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\WithValue")));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\E\\Trailing")));
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\E")));
}

// --- TQivRegIniFile ----------------------------------------------------------------------------

TEST_F(RegUtilsTest, ReadSectionReturnsEveryValueNameWhole)
{
  const QStringList lNames{QStringLiteral("a"), QStringLiteral("a much longer value name"), QStringLiteral("mid name"),
                           QString()};
  for (const QString& lName : lNames)
    Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Ini\\Section"), lName, REG_SZ,
         RegStringData(QStringLiteral("x")));
  TQivRegIniFile lIni(QStringLiteral("Software\\Ini"), KEY_READ);
  QStringList lRead{QStringLiteral("old")};
  ASSERT_TRUE(lIni.ReadSection(QStringLiteral("Section"), lRead));
  EXPECT_EQ(lRead, lNames);
  QStringList lUnchanged{QStringLiteral("old")};
  EXPECT_FALSE(lIni.ReadSection(QStringLiteral("Missing"), lUnchanged));
  EXPECT_EQ(lUnchanged, QStringList{QStringLiteral("old")});
  EXPECT_EQ(lIni.CurrentPath(), QStringLiteral("Software\\Ini"));
}

TEST_F(RegUtilsTest, ReadFloatAndWriteFloatUseAnEightByteBinary)
{
  TQivRegIniFile lIni(QStringLiteral("Software\\Floats"));
  EXPECT_EQ(lIni.ReadFloat(QStringLiteral("Missing"), QStringLiteral("f"), 1.5), 1.5);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\Floats\\Missing")));

  lIni.WriteFloat(QStringLiteral("Made"), QStringLiteral("f"), 4.31);
  EXPECT_EQ(lIni.CurrentPath(), QStringLiteral("Software\\Floats"));
  const TRegValue lStored = Value(HKEY_CURRENT_USER, QStringLiteral("Software\\Floats\\Made"), QStringLiteral("f"));
  EXPECT_EQ(lStored.Type, REG_BINARY);
  EXPECT_EQ(lStored.Data, FloatData(4.31));
  EXPECT_EQ(lIni.ReadFloat(QStringLiteral("Made"), QStringLiteral("f"), 0), 4.31);
  EXPECT_EQ(lIni.ReadFloat(QStringLiteral("Made"), QStringLiteral("other"), 2.5), 2.5);

  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Floats\\Made"), QStringLiteral("short"), REG_BINARY,
       QByteArray(4, '\0'));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\Floats\\Made"), QStringLiteral("text"), REG_SZ,
       RegStringData(QStringLiteral("4.31")));
  EXPECT_THROW(lIni.ReadFloat(QStringLiteral("Made"), QStringLiteral("short"), 0), ERegistryException);
  EXPECT_THROW(lIni.ReadFloat(QStringLiteral("Made"), QStringLiteral("text"), 0), ERegistryException);
  EXPECT_EQ(lIni.CurrentPath(), QStringLiteral("Software\\Floats"));
}

// --- The registry classes beneath ------------------------------------------------------------

TEST_F(RegUtilsTest, RegistryReadsRaiseOnTheWrongType)
{
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), QStringLiteral("Text"), REG_SZ,
       RegStringData(QStringLiteral("7")));
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), QStringLiteral("Number"), REG_DWORD, RegDwordData(7));
  TRegistry lRegistry(KEY_READ);
  ASSERT_TRUE(lRegistry.OpenKey(QStringLiteral("Software"), false));
  ASSERT_TRUE(lRegistry.OpenKey(QStringLiteral("T"), false));
  EXPECT_EQ(lRegistry.CurrentPath(), QStringLiteral("Software\\T"));
  EXPECT_EQ(lRegistry.ReadInteger(QStringLiteral("Number")), 7);
  EXPECT_EQ(lRegistry.GetDataType(QStringLiteral("Text")), rdString);
  EXPECT_EQ(lRegistry.GetDataSize(QStringLiteral("Missing")), -1);
  EXPECT_EQ(lRegistry.ReadString(QStringLiteral("Missing")), QString());
  try {
    lRegistry.ReadInteger(QStringLiteral("Text"));
    FAIL() << "no exception";
  } catch (const ERegistryException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Invalid data type for 'Text'"));
  }
  EXPECT_THROW(lRegistry.ReadString(QStringLiteral("Number")), ERegistryException);
  EXPECT_THROW(lRegistry.ReadInteger(QStringLiteral("Missing")), ERegistryException);
  EXPECT_THROW(lRegistry.WriteInteger(QStringLiteral("Number"), 1), ERegistryException); // opened read-only
  // An absolute path starts again at the root key.
  ASSERT_TRUE(lRegistry.OpenKey(QStringLiteral("\\Software"), false));
  EXPECT_EQ(lRegistry.CurrentPath(), QStringLiteral("Software"));
  EXPECT_TRUE(lRegistry.KeyExists(QStringLiteral("T")));
  EXPECT_FALSE(lRegistry.OpenKey(QStringLiteral("Missing"), false));
  EXPECT_EQ(lRegistry.CurrentPath(), QStringLiteral("Software"));
}

TEST_F(RegUtilsTest, IniFileIntegersAreStringsReadFromEitherForm)
{
  TRegIniFile lIni(QStringLiteral("Software\\IniInts"));
  lIni.WriteInteger(QStringLiteral("S"), QStringLiteral("AsText"), 12);
  EXPECT_EQ(Value(HKEY_CURRENT_USER, QStringLiteral("Software\\IniInts\\S"), QStringLiteral("AsText")).Type, REG_SZ);
  Seed(HKEY_CURRENT_USER, QStringLiteral("Software\\IniInts\\S"), QStringLiteral("AsDword"), REG_DWORD,
       RegDwordData(13));
  EXPECT_EQ(lIni.ReadInteger(QStringLiteral("S"), QStringLiteral("AsText"), 0), 12);
  EXPECT_EQ(lIni.ReadInteger(QStringLiteral("S"), QStringLiteral("AsDword"), 0), 13);
  EXPECT_EQ(lIni.ReadInteger(QStringLiteral("S"), QStringLiteral("Missing"), 9), 9);
  EXPECT_TRUE(lIni.ReadBool(QStringLiteral("S"), QStringLiteral("AsText"), false));
  EXPECT_EQ(lIni.ReadString(QStringLiteral("S"), QStringLiteral("AsText"), QString()), QStringLiteral("12"));
  QStringList lSections;
  lIni.ReadSections(lSections);
  EXPECT_EQ(lSections, QStringList{QStringLiteral("S")});
  lIni.EraseSection(QStringLiteral("S"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, QStringLiteral("Software\\IniInts\\S")));
}

struct TNumberTextCase
{
  const char* Text;
  int Expected;
};

TEST(RegStrToIntDefTest, ReadsNumbersAsThePlatformDoes)
{
  const int cNo = 12345;
  const TNumberTextCase lCases[] = {
      {"17", 17},
      {"  -42", -42},
      {"+8", 8},
      {"$ff", 255},
      {"0x10", 16},
      {"x1A", 26},
      {"2147483647", 2147483647},
      {"-2147483648", int(0x80000000u)},
      {"$FFFFFFFF", -1},
      {"2147483648", cNo},
      {"", cNo},
      {"4x2", cNo},
      {"17 ", cNo},
      {"abc", cNo},
      {"-", cNo},
      {"$", cNo},
      {"1.5", cNo},
      {"\xd9\xa1", cNo},
  };
  for (const TNumberTextCase& lCase : lCases)
    EXPECT_EQ(TRegIniFile::StrToIntDef(QString::fromUtf8(lCase.Text), cNo), lCase.Expected) << lCase.Text;
}

} // namespace
