// The read-only registry settings store: typed values as an administrator stores them,
// the three places the key is looked for, section moves, string lists and class tags,
// the application version, writes that change nothing, the conversion handler, remote
// hosts and the default key.
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "tests/platform/EventLogTestFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString cPath = QStringLiteral("Software\\QIV Software\\Reader");

QByteArray DoubleData(double pValue)
{
  uint64_t lBits;
  std::memcpy(&lBits, &pValue, sizeof lBits);
  return RegQwordData(lBits);
}

QByteArray Text(const char* pText)
{
  return RegStringData(QString::fromUtf8(pText));
}

class RegistryOptionsReader : public ::testing::Test
{
protected:
  static void Seed(HKEY pRoot, const QString& pKey, const QString& pName, uint32_t pType, const QByteArray& pData,
                   REGSAM pView = 0)
  {
    HKEY lKey{};
    ASSERT_EQ(RegCreateKeyEx(pRoot, pKey, KEY_ALL_ACCESS | pView, &lKey), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(lKey, pName, pType, pData), ERROR_SUCCESS);
    RegCloseKey(lKey);
  }
  static void SeedText(const QString& pKey, const QString& pName, const char* pText)
  {
    Seed(HKEY_LOCAL_MACHINE, pKey, pName, REG_SZ, Text(pText));
  }
  static void SeedKey(HKEY pRoot, const QString& pKey)
  {
    HKEY lKey{};
    ASSERT_EQ(RegCreateKeyEx(pRoot, pKey, KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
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
  static Ref<TSimpleRegistryOptionsReader> Reader(HKEY pRoot = HKEY_LOCAL_MACHINE, const QString& pPath = cPath,
                                                  const QString& pRemoteHost = QString())
  {
    return Make<TSimpleRegistryOptionsReader>(QStringLiteral("Options"), pRoot, pPath, pRemoteHost);
  }
  static QString StringOf(IOptionsReaderWriter* pReader, const QString& pName)
  {
    QString lValue;
    return pReader->ReadString(pName, lValue) ? lValue : QStringLiteral("<none>");
  }

  TRegistryTestFolder fFolder;
};

// --- Typed values ------------------------------------------------------------------------------

struct TValueCase
{
  const char* Name;
  uint32_t Type;
  QByteArray Data;
  std::optional<int32_t> Integer;
  std::optional<int64_t> Int64;
  std::optional<bool> Boolean;
  std::optional<double> Float;
  std::optional<QString> String;
};

TEST_F(RegistryOptionsReader, ReadsEachTypeOnlyFromItsStoredForm)
{
  const std::nullopt_t n = std::nullopt;
  const TValueCase lCases[] = {
      {"Text42", REG_SZ, Text("42"), 42, 42, true, n, QStringLiteral("42")},
      {"Text0", REG_SZ, Text("0"), 0, 0, false, n, QStringLiteral("0")},
      {"Text7", REG_SZ, Text("7"), 7, 7, true, n, QStringLiteral("7")},
      {"Text4x2", REG_SZ, Text("4x2"), n, n, false, n, QStringLiteral("4x2")},
      {"Yes", REG_SZ, Text("yes"), n, n, false, n, QStringLiteral("yes")},
      {"Empty", REG_SZ, Text(""), n, n, false, n, QString()},
      {"Blanks", REG_SZ, Text("  -7"), -7, -7, true, n, QStringLiteral("  -7")},
      {"Trailing", REG_SZ, Text("7 "), n, n, false, n, QStringLiteral("7 ")},
      {"Hex", REG_SZ, Text("$1F"), 31, 31, true, n, QStringLiteral("$1F")},
      {"HexAll", REG_SZ, Text("0xFFFFFFFF"), -1, 0xFFFFFFFFll, true, n, QStringLiteral("0xFFFFFFFF")},
      {"Min32", REG_SZ, Text("-2147483648"), INT32_MIN, INT32_MIN, true, n, QStringLiteral("-2147483648")},
      {"Above32", REG_SZ, Text("2147483648"), n, 2147483648ll, false, n, QStringLiteral("2147483648")},
      {"Max64", REG_SZ, Text("9223372036854775807"), n, INT64_MAX, false, n, QStringLiteral("9223372036854775807")},
      {"Min64", REG_SZ, Text("-9223372036854775808"), n, INT64_MIN, false, n, QStringLiteral("-9223372036854775808")},
      {"Above64", REG_SZ, Text("9223372036854775808"), n, n, false, n, QStringLiteral("9223372036854775808")},
      {"Expand", REG_EXPAND_SZ, Text("%HOME%"), n, n, false, n, QStringLiteral("%HOME%")},
      {"ExpandNumber", REG_EXPAND_SZ, Text("12"), 12, 12, true, n, QStringLiteral("12")},
      {"Dword", REG_DWORD, RegDwordData(42), n, n, n, n, n},
      {"Qword", REG_QWORD, RegQwordData(42), n, n, n, n, n},
      {"Double", REG_BINARY, DoubleData(2.5), n, n, n, 2.5, n},
      {"FourBytes", REG_BINARY, QByteArray::fromHex("0000a040"), n, n, n, n, n},
      {"NineBytes", REG_BINARY, DoubleData(2.5) + QByteArray(1, '\0'), n, n, n, n, n},
      {"DoubleText", REG_SZ, Text("2.5"), n, n, false, n, QStringLiteral("2.5")},
  };
  for (const TValueCase& lCase : lCases)
    Seed(HKEY_LOCAL_MACHINE, cPath, QString::fromLatin1(lCase.Name), lCase.Type, lCase.Data);

  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  const QString lMissing = QStringLiteral("Missing");
  for (const TValueCase& lCase : lCases) {
    const QString lName = QString::fromLatin1(lCase.Name);
    SCOPED_TRACE(lCase.Name);
    // Out values keep a marker when nothing was read.
    int32_t lInteger = 99;
    EXPECT_EQ(lReader->ReadInteger(lName, lInteger), lCase.Integer.has_value());
    EXPECT_EQ(lInteger, lCase.Integer.value_or(99));
    int64_t lInt64 = 99;
    EXPECT_EQ(lReader->ReadInt64(lName, lInt64), lCase.Int64.has_value());
    EXPECT_EQ(lInt64, lCase.Int64.value_or(99));
    bool lBoolean = true;
    EXPECT_EQ(lReader->ReadBool(lName, lBoolean), lCase.Boolean.has_value());
    EXPECT_EQ(lBoolean, lCase.Boolean.value_or(true));
    double lFloat = 99;
    EXPECT_EQ(lReader->ReadFloat(lName, lFloat, false), lCase.Float.has_value());
    EXPECT_EQ(lFloat, lCase.Float.value_or(99));
    QString lString = QStringLiteral("marker");
    EXPECT_EQ(lReader->ReadString(lName, lString), lCase.String.has_value());
    EXPECT_EQ(lString, lCase.String.value_or(QString()));
  }

  int32_t lInteger = 99;
  bool lBoolean = true;
  double lFloat = 99;
  QString lString = QStringLiteral("marker");
  EXPECT_FALSE(lReader->ReadInteger(lMissing, lInteger));
  EXPECT_FALSE(lReader->ReadBool(lMissing, lBoolean));
  EXPECT_FALSE(lReader->ReadFloat(lMissing, lFloat, true));
  EXPECT_FALSE(lReader->ReadString(lMissing, lString));
  EXPECT_EQ(lInteger, 99);
  EXPECT_TRUE(lBoolean);
  EXPECT_EQ(lFloat, 99);
  EXPECT_TRUE(lString.isEmpty());
  // Value names ignore letter case, as the registry does.
  EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("TEXT42")), QStringLiteral("42"));
}

// --- Finding the key ---------------------------------------------------------------------------

TEST_F(RegistryOptionsReader, WithoutAKeyNothingIsPresentAndNothingIsCreated)
{
  for (const HKEY lRoot : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    SCOPED_TRACE(lRoot == HKEY_CURRENT_USER ? "user" : "machine");
    const Ref<TSimpleRegistryOptionsReader> lReader = Reader(lRoot);
    int32_t lInteger = 5;
    int64_t lInt64 = 5;
    bool lBoolean = true;
    double lFloat = 5;
    QString lString = QStringLiteral("x");
    QStringList lStrings{QStringLiteral("kept")};
    EXPECT_FALSE(lReader->ReadInteger(QStringLiteral("A"), lInteger));
    EXPECT_FALSE(lReader->ReadInt64(QStringLiteral("A"), lInt64));
    EXPECT_FALSE(lReader->ReadBool(QStringLiteral("A"), lBoolean));
    EXPECT_FALSE(lReader->ReadFloat(QStringLiteral("AppVersion"), lFloat, false));
    EXPECT_FALSE(lReader->ReadString(QStringLiteral("A"), lString));
    EXPECT_FALSE(lReader->ReadStrings(lStrings));
    EXPECT_FALSE(lReader->SectionExists(QStringLiteral("Software")));
    EXPECT_FALSE(lReader->MoveToChildSection(QStringLiteral("A"), coIfNotExists));
    EXPECT_EQ(lReader->ReadObjectType(), cNoClassName);
    EXPECT_EQ(lReader->ReadCurrentName(), QStringLiteral("Options"));
    EXPECT_EQ(lReader->GetLastReadAppVersion(), -1.0);
    EXPECT_EQ(lStrings, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(Exists(lRoot, cPath));
    EXPECT_FALSE(Exists(lRoot, cPath, KEY_WOW64_32KEY));
  }
}

struct TViewCase
{
  const char* Name;
  HKEY Root;
  QString SeedPath; // where the key really is
  REGSAM SeedView;
  QString ReaderPath;
};

TEST_F(RegistryOptionsReader, FindsTheKeyInTheOwnViewThe32BitViewOrItsWow6432NodeForm)
{
  const TViewCase lCases[] = {
      {"own view", HKEY_CURRENT_USER, QStringLiteral("Software\\Vendor\\Own"), 0,
       QStringLiteral("Software\\Vendor\\Own")},
      // The user's Software\Classes has a 32-bit view of its own: only the second try finds it.
      {"32-bit view", HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\Tool"), KEY_WOW64_32KEY,
       QStringLiteral("Software\\Classes\\Tool")},
      // Outside Software\Classes the user's keys are not redirected: only the Wow6432Node form finds it.
      {"Wow6432Node form", HKEY_CURRENT_USER, QStringLiteral("Software\\Wow6432Node\\Vendor\\App"), 0,
       QStringLiteral("software\\Vendor\\App")},
      {"machine 32-bit", HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Vendor\\App"), KEY_WOW64_32KEY,
       QStringLiteral("Software\\Vendor\\App")},
  };
  for (const TViewCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Seed(lCase.Root, lCase.SeedPath, QStringLiteral("Where"), REG_SZ, Text(lCase.Name), lCase.SeedView);
    Seed(lCase.Root, lCase.SeedPath + QStringLiteral("\\Inner"), QStringLiteral("Where"), REG_SZ, Text("inner"),
         lCase.SeedView);
    const Ref<TSimpleRegistryOptionsReader> lReader = Reader(lCase.Root, lCase.ReaderPath);
    EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("Where")), QString::fromLatin1(lCase.Name));
    EXPECT_EQ(lReader->ReadCurrentName(), QStringLiteral("Options"));
    ASSERT_TRUE(lReader->MoveToChildSection(QStringLiteral("Inner"), coNever));
    EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("Where")), QStringLiteral("inner"));
  }
}

TEST_F(RegistryOptionsReader, TheOwnViewWinsOverThe32BitView)
{
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("Where"), REG_SZ, Text("32-bit"), KEY_WOW64_32KEY);
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("Other"), REG_SZ, Text("32-bit"), KEY_WOW64_32KEY);
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("Where"), REG_SZ, Text("own"));
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("Where")), QStringLiteral("own"));
  // One key is read: values of the other view are not mixed in.
  EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("Other")), QStringLiteral("<none>"));
}

TEST_F(RegistryOptionsReader, AnEmptyPathMeansTheDefaultKey)
{
  EXPECT_EQ(TSimpleRegistryOptionsReader::DefaultRegPath(),
            QStringLiteral("Software\\QIV Software\\") + TPath::ApplicationTitle());
  SeedText(TSimpleRegistryOptionsReader::DefaultRegPath(), QStringLiteral("Preset"), "machine");
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader(HKEY_LOCAL_MACHINE, QString());
  EXPECT_EQ(StringOf(lReader.get(), QStringLiteral("Preset")), QStringLiteral("machine"));
}

TEST_F(RegistryOptionsReader, AnUnreachableRemoteHostReadsTheLocalRegistry)
{
  SeedText(cPath, QStringLiteral("Where"), "local");
  const Ref<TSimpleRegistryOptionsReader> lUnreachable =
      Reader(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("\\\\no-such-host.invalid"));
  EXPECT_EQ(StringOf(lUnreachable.get(), QStringLiteral("Where")), QStringLiteral("local"));
  EXPECT_FALSE(lUnreachable->IsRemote());

  const Ref<TSimpleRegistryOptionsReader> lThisComputer =
      Reader(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("localhost"));
  EXPECT_FALSE(lThisComputer->IsRemote()); // nothing connected before the first use
  EXPECT_EQ(StringOf(lThisComputer.get(), QStringLiteral("Where")), QStringLiteral("local"));
  EXPECT_TRUE(lThisComputer->IsRemote());
}

// --- Sections ----------------------------------------------------------------------------------

class RegistryOptionsReaderSections : public RegistryOptionsReader
{
protected:
  void SetUp() override
  {
    SeedText(cPath, QStringLiteral("Level"), "top");
    SeedText(cPath + QStringLiteral("\\A"), QStringLiteral("Level"), "a");
    SeedText(cPath + QStringLiteral("\\A\\B"), QStringLiteral("Level"), "b");
    SeedText(cPath + QStringLiteral("\\A\\B\\C"), QStringLiteral("Level"), "c");
    SeedText(cPath + QStringLiteral("\\B"), QStringLiteral("Level"), "top b");
    fReader = Reader();
  }
  QString Level() { return StringOf(fReader.get(), QStringLiteral("Level")); }

  Ref<TSimpleRegistryOptionsReader> fReader;
};

TEST_F(RegistryOptionsReaderSections, NestedSectionsAreReadFromTheirOwnSubkey)
{
  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("a"), coNever));
  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("B"), coNever));
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("a\\B"));
  EXPECT_EQ(Level(), QStringLiteral("b"));
  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("C"), coNever));
  EXPECT_EQ(Level(), QStringLiteral("c"));

  fReader->MoveToParentSection();
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("a\\B\\"));
  EXPECT_EQ(Level(), QStringLiteral("b"));
  fReader->MoveToParentSection();
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("a\\"));
  EXPECT_EQ(Level(), QStringLiteral("a"));
  // From "a\" the child B is A\B, not the first-level B.
  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("B"), coNever));
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("a\\B"));
  EXPECT_EQ(Level(), QStringLiteral("b"));

  fReader->MoveToFirstLevelSection();
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("Options"));
  EXPECT_EQ(Level(), QStringLiteral("top"));
  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("A"), coNever));
  fReader->MoveToParentSection();
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("Options"));
  fReader->MoveToParentSection(); // at the top already
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("Options"));
  EXPECT_EQ(Level(), QStringLiteral("top"));
}

TEST_F(RegistryOptionsReaderSections, OnlyExistingSectionsAreEnteredAndNothingIsCreated)
{
  EXPECT_TRUE(fReader->SectionExists(QString()));
  EXPECT_TRUE(fReader->SectionExists(QStringLiteral("A")));
  EXPECT_FALSE(fReader->SectionExists(QStringLiteral("C")));
  for (const TCreationOption lOption : {coNever, coIfNotExists, coAlways})
    EXPECT_FALSE(fReader->MoveToChildSection(QStringLiteral("New"), lOption));
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("Options"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\New")));

  ASSERT_TRUE(fReader->MoveToChildSection(QStringLiteral("A"), coNever));
  EXPECT_TRUE(fReader->SectionExists(QStringLiteral("B")));
  EXPECT_TRUE(fReader->SectionExists(QString()));
  EXPECT_FALSE(fReader->SectionExists(QStringLiteral("A")));
  EXPECT_FALSE(fReader->MoveToChildSection(QStringLiteral("New"), coIfNotExists));
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("A"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\A\\New")));

  // No child enumeration: arrays and collections read empty, the position stays.
  EXPECT_FALSE(fReader->MoveToFirstChild());
  EXPECT_FALSE(fReader->MoveToNextSibling());
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("A"));
}

TEST_F(RegistryOptionsReaderSections, ASectionNameWithABackslashIsRefused)
{
  try {
    fReader->MoveToChildSection(QStringLiteral("A\\B"), coNever);
    FAIL() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("The parameter pSectionName was invalid: \"A\\B\"     "
                                               "(The vlaue may not include a back slash \"\\\".)"));
  }
  EXPECT_EQ(fReader->ReadCurrentName(), QStringLiteral("Options"));
  EXPECT_THROW(fReader->MoveToChildSection(QStringLiteral("\\"), coIfNotExists), EInvalidArgumentValue);
}

// --- String lists and class tags ---------------------------------------------------------------

TEST_F(RegistryOptionsReader, AStringListIsTheValueNamesOfItsSection)
{
  const QString lList = cPath + QStringLiteral("\\List");
  Seed(HKEY_LOCAL_MACHINE, lList, QStringLiteral("zeta"), REG_SZ, Text("ignored"));
  Seed(HKEY_LOCAL_MACHINE, lList, QStringLiteral("a much longer line than the first"), REG_DWORD, RegDwordData(1));
  Seed(HKEY_LOCAL_MACHINE, lList, QStringLiteral("b"), REG_BINARY, QByteArray());
  SeedKey(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\EmptyList"));
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();

  QStringList lStrings{QStringLiteral("old")};
  ASSERT_TRUE(lReader->MoveToChildSection(QStringLiteral("List"), coNever));
  ASSERT_TRUE(lReader->ReadStrings(lStrings));
  EXPECT_EQ(lStrings, QStringList({QStringLiteral("zeta"), QStringLiteral("a much longer line than the first"),
                                   QStringLiteral("b")}));

  lReader->MoveToParentSection();
  ASSERT_TRUE(lReader->MoveToChildSection(QStringLiteral("EmptyList"), coNever));
  ASSERT_TRUE(lReader->ReadStrings(lStrings));
  EXPECT_TRUE(lStrings.isEmpty());
}

TEST_F(RegistryOptionsReader, TheClassTagIsTheStringValueClassName)
{
  Seed(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\Tagged"), QStringLiteral("classname"), REG_SZ,
       Text("TCheckForUpdateOptions"));
  Seed(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\Number"), QStringLiteral("ClassName"), REG_DWORD, RegDwordData(3));
  SeedKey(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\Untagged"));
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  const struct
  {
    const char* Section;
    QString Expected;
  } lCases[] = {
      {"Tagged", QStringLiteral("TCheckForUpdateOptions")},
      {"Number", cNoClassName},
      {"Untagged", cNoClassName},
  };
  for (const auto& lCase : lCases) {
    ASSERT_TRUE(lReader->MoveToChildSection(QString::fromLatin1(lCase.Section), coNever));
    EXPECT_EQ(lReader->ReadObjectType(), lCase.Expected) << lCase.Section;
    lReader->MoveToFirstLevelSection();
  }
  EXPECT_EQ(lReader->ReadObjectType(), cNoClassName);
}

// --- Application version -----------------------------------------------------------------------

TEST_F(RegistryOptionsReader, ReadingAppVersionKeepsItAsTheLastReadVersion)
{
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("AppVersion"), REG_BINARY, DoubleData(4.31));
  Seed(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\Old"), QStringLiteral("APPVERSION"), REG_BINARY,
       DoubleData(4.999));
  Seed(HKEY_LOCAL_MACHINE, cPath + QStringLiteral("\\Old"), QStringLiteral("Short"), REG_BINARY,
       QByteArray::fromHex("0000a040"));
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("Other"), REG_BINARY, DoubleData(7.5));
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  EXPECT_EQ(lReader->GetLastReadAppVersion(), TVersion::Invalid().ToFloat());

  double lValue = 0;
  ASSERT_TRUE(lReader->ReadFloat(QStringLiteral("Other"), lValue, false));
  EXPECT_EQ(lReader->GetLastReadAppVersion(), -1.0);
  ASSERT_TRUE(lReader->ReadFloat(QStringLiteral("appversion"), lValue, false));
  EXPECT_EQ(lValue, 4.31);
  EXPECT_DOUBLE_EQ(lReader->GetLastReadAppVersion(), 4.31);
  EXPECT_DOUBLE_EQ(lReader->GetLastReadAppVersion(), TVersion(4, 3, 1, 0).ToFloat());

  ASSERT_TRUE(lReader->MoveToChildSection(QStringLiteral("Old"), coNever));
  ASSERT_TRUE(lReader->ReadFloat(QStringLiteral("AppVersion"), lValue, true));
  EXPECT_DOUBLE_EQ(lReader->GetLastReadAppVersion(), TVersion::FromFloat(4.999).ToFloat());
  // A value that is not present leaves the last version as it was.
  EXPECT_FALSE(lReader->ReadFloat(QStringLiteral("Short"), lValue, false));
  EXPECT_DOUBLE_EQ(lReader->GetLastReadAppVersion(), TVersion::FromFloat(4.999).ToFloat());
}

// --- Writing -----------------------------------------------------------------------------------

TEST_F(RegistryOptionsReader, WritesChangeNeitherTheRegistryNorWhatIsRead)
{
  SeedText(cPath, QStringLiteral("Name"), "stored");
  SeedText(cPath, QStringLiteral("Count"), "3");
  SeedText(cPath + QStringLiteral("\\Sub"), QStringLiteral("Line"), "");
  const QByteArray lHiveBefore = TRegistryTestFolder::ReadFile(fFolder.MachineHive());
  const QByteArray lUserHiveBefore = TRegistryTestFolder::ReadFile(fFolder.UserHive());
  ASSERT_FALSE(lHiveBefore.isEmpty());

  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  IOptionsReaderWriter* lStore = lReader.get();
  lStore->WriteString(QStringLiteral("Name"), QStringLiteral("written"));
  lStore->WriteInteger(QStringLiteral("Count"), 9);
  lStore->WriteInt64(QStringLiteral("Big"), 1);
  lStore->WriteBool(QStringLiteral("Flag"), true);
  lStore->WriteFloat(QStringLiteral("AppVersion"), 9.2, true);
  lStore->WriteObjectType(QStringLiteral("TFoo"));
  lStore->SetNumberOfBackups(3);
  lStore->EnsureWriteSettings(true);
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Sub"), coNever));
  lStore->WriteStrings({QStringLiteral("new")});
  lStore->EraseCurrentSection();
  lStore->MoveToParentSection();
  lStore->DeleteOption(QStringLiteral("Sub"));
  lStore->DeleteOption(QStringLiteral("Name"));
  lStore->EnsureWriteSettings(false);

  EXPECT_EQ(StringOf(lStore, QStringLiteral("Name")), QStringLiteral("stored"));
  int32_t lCount = 0;
  EXPECT_TRUE(lStore->ReadInteger(QStringLiteral("Count"), lCount));
  EXPECT_EQ(lCount, 3);
  bool lFlag = false;
  EXPECT_FALSE(lStore->ReadBool(QStringLiteral("Flag"), lFlag));
  EXPECT_EQ(lStore->ReadObjectType(), cNoClassName);
  EXPECT_EQ(lStore->GetLastReadAppVersion(), -1.0);
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Sub"), coNever));
  QStringList lLines;
  ASSERT_TRUE(lStore->ReadStrings(lLines));
  EXPECT_EQ(lLines, QStringList{QStringLiteral("Line")});
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.MachineHive()), lHiveBefore);
  EXPECT_EQ(TRegistryTestFolder::ReadFile(fFolder.UserHive()), lUserHiveBefore);
}

// --- Settings of the store itself and the conversion handler ------------------------------------

TEST_F(RegistryOptionsReader, TheReaderNeverCallsItsConversionHandler)
{
  SeedText(cPath, QStringLiteral("Count"), "4x2");
  SeedText(cPath, QStringLiteral("Big"), "99999999999999999999");
  Seed(HKEY_LOCAL_MACHINE, cPath, QStringLiteral("Ratio"), REG_SZ, Text("0.5"));
  const Ref<TSimpleRegistryOptionsReader> lReader = Reader();
  EXPECT_FALSE(lReader->GetClearCollectionsOnReading());
  lReader->SetClearCollectionsOnReading(true);
  EXPECT_TRUE(lReader->GetClearCollectionsOnReading());
  ASSERT_TRUE(lReader->GetOnConvertException());

  QStringList lCalls;
  lReader->SetOnConvertException(
      [&lCalls](TObject*, const QString& pName, const EConvertError&) { lCalls.append(pName); });
  int32_t lCount = 1;
  int64_t lBig = 1;
  double lRatio = 1;
  EXPECT_FALSE(lReader->ReadInteger(QStringLiteral("Count"), lCount));
  EXPECT_FALSE(lReader->ReadInt64(QStringLiteral("Big"), lBig));
  EXPECT_FALSE(lReader->ReadFloat(QStringLiteral("Ratio"), lRatio, false));
  EXPECT_TRUE(lCalls.isEmpty());
  // The handler set is the one handed out.
  lReader->GetOnConvertException()(nullptr, QStringLiteral("Probe"), EConvertError(QStringLiteral("x")));
  EXPECT_EQ(lCalls, QStringList{QStringLiteral("Probe")});
}

class RegistryOptionsReaderEventLog : public ::testing::Test
{
protected:
  void SetUp() override { TWindowsEventLog::Finalize(); }
  void TearDown() override { TWindowsEventLog::Finalize(); }

  TEventLogTestFolder fStore;
};

TEST_F(RegistryOptionsReaderEventLog, TheDefaultConversionHandlerLogsAnError)
{
  const Ref<TSimpleRegistryOptionsReader> lReader =
      Make<TSimpleRegistryOptionsReader>(QStringLiteral("Options"), HKEY_LOCAL_MACHINE, cPath, QString());
  const TConvertExceptionEvent lHandler = lReader->GetOnConvertException();
  ASSERT_TRUE(lHandler);
  lHandler(lReader.get(), QStringLiteral("ScanDepth"),
           EConvertError(QStringLiteral("'4x2' is not a valid integer value")));

  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Reader"));
  ASSERT_EQ(lLog.Entries(), 1u);
  const TEventLogEntryList lEntries = lLog.ReadLogEntries(1, 1);
  ASSERT_EQ(lEntries.size(), 1u);
  EXPECT_EQ(lEntries.front()->EventType(), EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(lEntries.front()->EventID(), 0);
  EXPECT_EQ(lEntries.front()->MessageText(),
            QStringLiteral("Error while reading settings from registry.\r\n'4x2' is not a valid integer value\r\n"
                           "Property name: ScanDepth\r\n(Version: ") +
                TVersion::GetFileInfo(fiFileVersion, QString()) + u')');
}

} // namespace
