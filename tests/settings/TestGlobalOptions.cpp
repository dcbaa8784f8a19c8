/*
 * Checks a settings base class through a small subclass: where its XML file lies, how values are
 * written, read, preset from the registry and saved on destruction, how change notices are
 * grouped, and how outside objects are registered with it. A typical test builds a settings object
 * over a temporary file, changes it through setters or direct writes, lets WriteOptions or the
 * destructor produce the file, and then parses that file or reads it into a second object. The
 * unattended flag and the main-form flag are process-wide, so the tests that change them put them
 * back.
 */
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "platform/Platform.Registry.h"
#include "settings/Qiv.GlobalOptions.h"
#include "tests/platform/RegistryTestFolder.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// --- Test classes ---------------------------------------------------------------------------------

class TTestNested : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Count READ Count WRITE SetCount)

public:
  // Q_INVOKABLE enters the constructor in the meta-object, so that Qt can create an instance from
  // the meta-object alone, without the C++ type at hand.
  Q_INVOKABLE TTestNested() = default;
  int Count() const { return fCount; }
  void SetCount(int pValue) { fCount = pValue; }

private:
  int fCount = 0;
};

// Offers one property of each kind that the tests store: number, text, flag, enumeration and
// nested object. It also records the calls of the hook that the base class makes before a settings
// file is created.
class TTestSettings : public TQivGlobalOptions
{
  Q_OBJECT
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(TTestMode Mode READ Mode WRITE SetMode)
  Q_PROPERTY(TTestNested* Nested READ Nested WRITE SetNested)

public:
  enum TTestMode { tmOff, tmOn, tmAuto };
  // Q_ENUM makes the enumerator names known to Qt, which is what allows the mode to be set from
  // the text tmAuto and returned as that text.
  Q_ENUM(TTestMode)

  explicit TTestSettings(const TGlobalOptionsConfig& pConfig)
      : TQivGlobalOptions(nullptr, pConfig)
  {
  }

  int Width() const { return fWidth; }
  void SetWidth(int pValue) { fWidth = pValue; }
  QString Caption() const { return fCaption; }
  void SetCaption(const QString& pValue) { fCaption = pValue; }
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool pValue) { fEnabled = pValue; }
  TTestMode Mode() const { return fMode; }
  void SetMode(TTestMode pValue) { fMode = pValue; }
  TTestNested* Nested() const { return fNested.get(); }
  void SetNested(TTestNested* pValue) { fNested = pValue; }

  // Kept in call order, so that a test can check how often the hook ran as well as the version
  // passed to it.
  QList<TVersion> BeforeCreateCalls;

protected:
  // The values set here differ from the member initializers (100 against 0, true against false,
  // tmOn against tmOff), so a test that finds 100 knows that the defaults were applied and nothing
  // was read over them.
  void InitializeDefaults() override
  {
    TQivGlobalOptions::InitializeDefaults();
    fWidth = 100;
    fCaption = QStringLiteral("Default");
    fEnabled = true;
    fMode = tmOn;
    // The nested object is created once and then kept, so a pointer obtained from Nested() stays
    // valid when the defaults are applied again; only its count returns to 0.
    if (!fNested)
      fNested = Make<TTestNested>();
    fNested->SetCount(0);
  }
  void BeforeCreateSettingsFile(const TVersion& pVersion) override { BeforeCreateCalls.append(pVersion); }

private:
  int fWidth = 0;
  QString fCaption;
  bool fEnabled = false;
  TTestMode fMode = tmOff;
  Ref<TTestNested> fNested;
};

// A panel whose layout a window registers.
class TTestPanel : public TComponent
{
  Q_OBJECT
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
  Q_INVOKABLE TTestPanel() = default;
  int Height() const { return fHeight; }
  void SetHeight(int pValue) { fHeight = pValue; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool pValue) { fVisible = pValue; }

private:
  int fHeight = 10;
  bool fVisible = true;
};

// A registered object that can report itself invalid.
class TTestValidated : public TComponent, public virtual IValidate
{
  Q_OBJECT

public:
  Q_INVOKABLE TTestValidated() = default;
  bool IsValid() override { return Valid; }
  QString ErrorMessage() override { return Valid ? QString() : QStringLiteral("Panel is broken"); }
  // Public, so that a test can switch the answer between two validity checks of the settings
  // object that holds it.
  bool Valid = true;
};

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file. Callers
// that parse the bytes notice the difference from real content in ParseRoot.
QByteArray ReadAll(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// Creates missing parent folders and replaces earlier content. The file is closed when lFile goes
// out of scope, so the bytes can be read once this returns. A failing ASSERT_TRUE leaves only this
// helper; the calling test goes on.
void WriteAll(const QString& pPath, const QByteArray& pBytes)
{
  QDir().mkpath(QFileInfo(pPath).absolutePath());
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  lFile.write(pBytes);
}

// A file that does not parse is recorded as a failure and the test continues. EXPECT is needed
// here, since the fatal ASSERT form returns without a value and cannot be used in a function that
// returns one.
QDomElement ParseRoot(const QString& pPath)
{
  QDomDocument lDocument;
  EXPECT_TRUE(lDocument.setContent(ReadAll(pPath))) << pPath.toStdString();
  return lDocument.documentElement();
}

// Lists child elements in document order and skips text and comments. Repeated names stay in the
// list, and the order matters to the test that looks at the first child.
QStringList ChildNames(const QDomElement& pElement)
{
  QStringList lNames;
  for (QDomElement lChild = pElement.firstChildElement(); !lChild.isNull(); lChild = lChild.nextSiblingElement())
    lNames.append(lChild.tagName());
  return lNames;
}

// Supplies paths and a factory to the tests. The paths are put together here instead of being
// asked from the settings class, so that they can serve as expected values.
class GlobalOptionsTest : public TSettingsTestBase
{
protected:
  QString TempFile(const QString& pName) const { return fTemp.path() + QLatin1Char('/') + pName; }
  // Reads the environment variable on each call and ends with a slash, so that a file name can be
  // appended directly.
  static QString AppDataFolder()
  {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/QIV Software/") +
           TExceptionLogUtils::GetApplicationName() + QLatin1Char('/');
  }
  // With the default arguments the object neither reads its file nor saves its properties on
  // destruction, so the file shows just what the test itself asked for. Direct writes such as
  // WriteInteger are the exception: they are flushed on destruction even under sbdNever.
  static Ref<TTestSettings> Create(const QString& pFile, TSaveBeforeDestroy pSave = sbdNever, bool pRead = false)
  {
    return Make<TTestSettings>(TGlobalOptionsConfig::Create(pFile, pSave, 0, pRead));
  }
};

} // namespace

// --- File location ---------------------------------------------------------------------------------

TEST_F(GlobalOptionsTest, BareNameResolvesBesideTheProgramOnlyWhenTheFileIsThere)
{
  // The program folder may be shared by test processes running side by side; the process id keeps
  // their files apart.
  const QString lPortableName = QStringLiteral("PortableOptions-%1.xml").arg(QCoreApplication::applicationPid());
  const QString lBesideProgram = TSystem::GetExecutingDir() + lPortableName;
  WriteAll(lBesideProgram, QByteArray("<GlobalOptions/>"));
  const Ref<TTestSettings> lPortable = Create(lPortableName);
  // Removed before the check, so that a failing expectation leaves nothing beside the program. The
  // name was settled while the file existed and must not change now that it is gone.
  QFile::remove(lBesideProgram);
  EXPECT_EQ(lPortable->XMLFileName(), lBesideProgram);

  // No file of this name lies beside the program, so the bare name must fall back to the
  // application data folder.
  const QString lOtherName = QStringLiteral("Missing-%1.xml").arg(QCoreApplication::applicationPid());
  const Ref<TTestSettings> lInstalled = Create(lOtherName);
  EXPECT_EQ(lInstalled->XMLFileName(), AppDataFolder() + lOtherName);
  EXPECT_FALSE(QFileInfo::exists(AppDataFolder())) << "placing the name must not create the folder";

  // A full path is taken as given, even though the folder sub does not exist yet.
  const QString lFullPath = TempFile(QStringLiteral("sub/Options.xml"));
  const Ref<TTestSettings> lExplicit = Create(lFullPath);
  EXPECT_EQ(lExplicit->XMLFileName(), lFullPath);
}

TEST_F(GlobalOptionsTest, FirstSaveCreatesTheApplicationDataFolder)
{
  // The bare name resolves to the application data folder, which placing the name does not create.
  // Parsing the file there afterwards shows that WriteOptions made both the folder and the file.
  const Ref<TTestSettings> lSettings = Create(QStringLiteral("GlobalOptions.xml"));
  lSettings->SetWidth(321);
  lSettings->WriteOptions();
  const QDomElement lRoot = ParseRoot(AppDataFolder() + QStringLiteral("GlobalOptions.xml"));
  EXPECT_EQ(lRoot.tagName(), QStringLiteral("GlobalOptions"));
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Width")).text(), QStringLiteral("321"));
}

// File names are compared exactly (two names differing in case are two files on Linux):
// setting the same name again keeps the store and what was written into it, another case
// names another file and starts a new store.
TEST_F(GlobalOptionsTest, SameFileNameKeepsTheStoreAndAnotherCaseIsAnotherFile)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const QString lUpper = TempFile(QStringLiteral("OPTIONS.XML"));
  struct TCase
  {
    QString NewName;
    QString Saved;
    bool DirectWriteKept;
  };
  // With the same name, the 7 written below is still in the store when WriteOptions runs and
  // reaches the file. With the other case, a new store has taken its place, so the saved
  // OPTIONS.XML has no Direct element.
  const TCase lCases[] = {{lPath, lPath, true}, {lUpper, lUpper, false}};
  for (const TCase& lCase : lCases) {
    // Both files are deleted in each round; a file left by the first case could otherwise supply
    // or hide the element that the second one looks for.
    QFile::remove(lPath);
    QFile::remove(lUpper);
    const Ref<TTestSettings> lSettings = Create(lPath);
    lSettings->WriteInteger(QStringLiteral("Direct"), 7); // only in the store until it is saved
    lSettings->SetXMLFileName(lCase.NewName);
    EXPECT_EQ(lSettings->XMLFileName(), lCase.Saved);
    lSettings->WriteOptions();
    EXPECT_EQ(ParseRoot(lCase.Saved).firstChildElement(QStringLiteral("Direct")).isNull(), !lCase.DirectWriteKept)
        << lCase.NewName.toStdString();
  }
}

// --- Reading, writing and the registry presets -------------------------------------------------

TEST_F(GlobalOptionsTest, WriteAndReadRoundTripWithVersionAttributes)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  {
    const Ref<TTestSettings> lSettings = Create(lPath);
    lSettings->SetWidth(640);
    // The characters <, > and & have a meaning in XML, so this caption comes back unchanged only
    // if they are escaped on writing and restored on reading.
    lSettings->SetCaption(QStringLiteral("Main <window> & more"));
    lSettings->SetEnabled(false);
    lSettings->SetMode(TTestSettings::tmAuto);
    lSettings->Nested()->SetCount(9);
    lSettings->SetTag(5);
    // Setting the time is also what makes the CheckForUpdateOptions section appear in the file at
    // all, since an untouched one is left out.
    lSettings->CheckForUpdateOptions()->SetLastAutomaticCheckForUpdate(45000.5);
    lSettings->WriteOptions();
  }
  const QDomElement lRoot = ParseRoot(lPath);
  EXPECT_EQ(lRoot.attribute(QStringLiteral("Version")), QStringLiteral("2"));
  // Compared as numbers, so that the way the attribute spells its digits does not matter.
  EXPECT_EQ(lRoot.attribute(QStringLiteral("AppVersion")).toDouble(),
            TQivGlobalOptions::AppVersionNumber(TVersion::ProductVersion()));
  EXPECT_EQ(lRoot.attribute(QStringLiteral("Type")), QStringLiteral("TTestSettings"));
  // The section that comes from the base class stands ahead of Width and the other values of the
  // subclass.
  EXPECT_EQ(ChildNames(lRoot).first(), QStringLiteral("CheckForUpdateOptions"));
  EXPECT_FALSE(ChildNames(lRoot).contains(QStringLiteral("Name"))) << "Name is not stored";
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Tag")).text(), QStringLiteral("5"));

  // The last argument makes the object read its file while it is created, so the values are
  // present without a call of ReadOptions.
  const Ref<TTestSettings> lRead = Create(lPath, sbdNever, true);
  EXPECT_EQ(lRead->Width(), 640);
  EXPECT_EQ(lRead->Caption(), QStringLiteral("Main <window> & more"));
  EXPECT_FALSE(lRead->Enabled());
  EXPECT_EQ(lRead->Mode(), TTestSettings::tmAuto);
  EXPECT_EQ(lRead->Nested()->Count(), 9);
  EXPECT_EQ(lRead->CheckForUpdateOptions()->LastAutomaticCheckForUpdate(), 45000.5);
  // The file holds only the text 2 as its version; the missing parts count as zero, which gives
  // 2.0.0.0.
  EXPECT_EQ(lRead->LastReadVersion(), TVersion(2, 0, 0, 0));
  EXPECT_NE(lRead->LastReadTime(), 0);
}

TEST_F(GlobalOptionsTest, EmptyUpdateCheckOptionsAreNotWritten)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  // Nothing has touched the update check here, so its section must be missing altogether, not
  // present as an empty element.
  const Ref<TTestSettings> lSettings = Create(lPath);
  lSettings->WriteOptions();
  EXPECT_FALSE(ChildNames(ParseRoot(lPath)).contains(QStringLiteral("CheckForUpdateOptions")));
}

TEST_F(GlobalOptionsTest, WithoutFileTheMachinePresetsAreReadAndTheFirstSaveMakesTheFile)
{
  // The key is spelled out here and first compared with DefaultRegPath, because the presets
  // created below are found only if the settings class looks under the same key.
  const QString lKey = QStringLiteral("Software\\QIV Software\\") + TExceptionLogUtils::GetApplicationName();
  EXPECT_EQ(TQivGlobalOptions::DefaultRegPath(), lKey);
  HKEY lHandle{};
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, lKey, KEY_ALL_ACCESS, &lHandle), ERROR_SUCCESS);
  // Both presets are stored as strings, so the text 42 has to be converted before it can reach the
  // integer property.
  ASSERT_EQ(RegSetValueEx(lHandle, QStringLiteral("Width"), REG_SZ, RegStringData(QStringLiteral("42"))),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(lHandle, QStringLiteral("Caption"), REG_SZ, RegStringData(QStringLiteral("Preset"))),
            ERROR_SUCCESS);
  RegCloseKey(lHandle);

  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const Ref<TTestSettings> lSettings = Create(lPath);
  // The result is true although there is no file: finding presets in the registry counts as having
  // read something. Reading them must not create the file either; that is left to the first save.
  EXPECT_TRUE(lSettings->ReadOptions(false));
  EXPECT_EQ(lSettings->Width(), 42);
  EXPECT_EQ(lSettings->Caption(), QStringLiteral("Preset"));
  EXPECT_TRUE(lSettings->Enabled()) << "values without a preset keep their defaults";
  EXPECT_FALSE(QFileInfo::exists(lPath));

  lSettings->WriteOptions();
  EXPECT_EQ(ParseRoot(lPath).firstChildElement(QStringLiteral("Width")).text(), QStringLiteral("42"));
  EXPECT_EQ(lSettings->BeforeCreateCalls.size(), 2) << "a preset without AppVersion, then the new file";
  // The call for the new file comes last and carries an invalid version instead of that of the
  // running program.
  EXPECT_FALSE(lSettings->BeforeCreateCalls.last().IsValid());
}

TEST_F(GlobalOptionsTest, WithoutFileAndPresetsReadingFindsNothing)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  // False tells the caller that neither a file nor a preset was found. The object stays usable,
  // with the width of 100 and the caption from InitializeDefaults.
  EXPECT_FALSE(lSettings->ReadOptions(false));
  EXPECT_EQ(lSettings->Width(), 100);
  EXPECT_EQ(lSettings->Caption(), QStringLiteral("Default"));
}

TEST_F(GlobalOptionsTest, FileWithOtherRootAndNoChildOfOurNameIsNotRead)
{
  struct TCase
  {
    const char* Text;
    bool Read;
  };
  // The settings element may be the root or a child of a foreign root, and its name as root is
  // matched without regard to case. In the first text Width stands directly under Other, so its 5
  // is ignored and the default 100 remains.
  const TCase lCases[] = {
      {"<Other><Width>5</Width></Other>", false},
      {"<Other><GlobalOptions><Width>5</Width></GlobalOptions></Other>", true},
      {"<globaloptions><Width>5</Width></globaloptions>", true},
  };
  for (const TCase& lCase : lCases) {
    const QString lPath = TempFile(QStringLiteral("Root.xml"));
    WriteAll(lPath, QByteArray(lCase.Text));
    const Ref<TTestSettings> lSettings = Create(lPath);
    EXPECT_EQ(lSettings->ReadOptions(false), lCase.Read) << lCase.Text;
    EXPECT_EQ(lSettings->Width(), lCase.Read ? 5 : 100) << lCase.Text;
  }
}

TEST_F(GlobalOptionsTest, AnotherProgramVersionInTheFileIsReportedBeforeReading)
{
  // The running version in the numeric form that the AppVersion attribute uses, so the first case
  // can place exactly this version in its file.
  const double lRunning = TQivGlobalOptions::AppVersionNumber(TVersion::ProductVersion());
  struct TCase
  {
    double AppVersion;
    bool Reported;
  };
  // A higher version in the file is reported as well: lRunning + 1 leads to a call just as 1.5
  // does, while lRunning itself leads to none.
  const TCase lCases[] = {{lRunning, false}, {1.5, true}, {lRunning + 1, true}};
  for (const TCase& lCase : lCases) {
    const QString lPath = TempFile(QStringLiteral("Version.xml"));
    WriteAll(lPath, QStringLiteral("<GlobalOptions Version=\"2\" AppVersion=\"%1\"><Width>1</Width></GlobalOptions>")
                        .arg(lCase.AppVersion)
                        .toUtf8());
    const Ref<TTestSettings> lSettings = Create(lPath);
    ASSERT_TRUE(lSettings->ReadOptions(false));
    EXPECT_EQ(lSettings->LastReadAppVersion(), TVersion::FromFloat(lCase.AppVersion));
    // A fatal check, because the next step takes the first entry, and first() must not be called
    // on an empty list.
    ASSERT_EQ(lSettings->BeforeCreateCalls.size(), lCase.Reported ? 1 : 0) << lCase.AppVersion;
    if (lCase.Reported) {
      EXPECT_EQ(lSettings->BeforeCreateCalls.first(), TVersion::FromFloat(lCase.AppVersion));
    }
  }
}

// --- The damaged-file mend ------------------------------------------------------------------------------

TEST_F(GlobalOptionsTest, UnparsableSettingsFileIsKeptAsideBeforeTheNextSave)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  // The text breaks off inside a closing tag, so it is not well-formed XML and cannot be parsed,
  // even though the value 5 is complete.
  const QByteArray lDamaged("<GlobalOptions><Width>5</Wid");
  WriteAll(lPath, lDamaged);
  {
    const Ref<TTestSettings> lSettings = Create(lPath, sbdIntelligent, true);
    // The width is the default 100, not the 5 that precedes the break: nothing is taken from a
    // file that does not parse, and creating the object does not fail because of it.
    EXPECT_EQ(lSettings->Width(), 100);
    lSettings->SetWidth(200);
  } // saved by the save rule on destruction
  EXPECT_EQ(ParseRoot(lPath).firstChildElement(QStringLiteral("Width")).text(), QStringLiteral("200"));
  // The end of the name is not fixed, so the copy is found by its mask. There must be exactly one,
  // and it must hold the damaged bytes unchanged although Options.xml has been replaced by then.
  const QStringList lKept =
      QDir(fTemp.path()).entryList({QStringLiteral("Options.xml.damaged-*")}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(lKept.size(), 1);
  EXPECT_EQ(ReadAll(TempFile(lKept.first())), lDamaged);
}

// --- Save rules and the dirty flag ----------------------------------------------------------------

TEST_F(GlobalOptionsTest, SaveRuleFollowsTheCommandLineAndTheSilentFlag)
{
  struct TCase
  {
    QStringList Arguments;
    bool Unattended;
    bool ShowMainForm;
    bool Expected;
  };
  const QString lProgram = QStringLiteral("korvalin");
  // SaveSettings outranks everything that would prevent saving: NOGUI in the second row, the
  // unattended flag and the hidden main form in the third. Without it, each of the other switches,
  // the flag or the hidden form is enough to say no. Switches are matched without regard to case,
  // as savesettings and UNINSTALL show.
  const TCase lCases[] = {
      {{lProgram}, false, true, true},
      {{lProgram, QStringLiteral("-SaveSettings"), QStringLiteral("-NOGUI")}, false, true, true},
      {{lProgram, QStringLiteral("-savesettings")}, true, false, true},
      {{lProgram, QStringLiteral("-NOGUI")}, false, true, false},
      {{lProgram, QStringLiteral("-install")}, false, true, false},
      {{lProgram, QStringLiteral("-UNINSTALL")}, false, true, false},
      {{lProgram, QStringLiteral("-ForgetSettings")}, false, true, false},
      {{lProgram}, true, true, false},
      {{lProgram}, false, false, false},
  };
  for (const TCase& lCase : lCases) {
    // Both flags are process-wide, so they are set for every row; otherwise a row would run with
    // the values of the row before it.
    TRunMode::SetUnattended(lCase.Unattended);
    TQivGlobalOptions::SetApplicationShowMainForm(lCase.ShowMainForm);
    EXPECT_EQ(TQivGlobalOptions::CheckIfOptionsShouldBySaved(lCase.Arguments), lCase.Expected)
        << lCase.Arguments.join(QLatin1Char(' ')).toStdString() << " unattended " << lCase.Unattended;
  }
  // Puts back the state in which saving is allowed. Tests that rely on a save during destruction
  // or unregistering would otherwise depend on the last row.
  TRunMode::SetUnattended(false);
  TQivGlobalOptions::SetApplicationShowMainForm(true);
}

TEST_F(GlobalOptionsTest, DestructionSavesByTheConfiguredRule)
{
  struct TCase
  {
    TSaveBeforeDestroy Save;
    bool DirectWrite;
    bool Unattended;
    bool FileExpected;
    bool WidthExpected;
  };
  // A setter changes only the object, while WriteInteger goes straight into the store. Under
  // sbdNever the width 777 is therefore lost, yet a pending direct write still produces a file.
  // Under sbdIntelligent the properties are written too, unless the unattended flag forbids it as
  // in the last row.
  const TCase lCases[] = {
      {sbdNever, false, false, false, false},
      {sbdNever, true, false, true, false}, // only the direct write is flushed
      {sbdIntelligent, false, false, true, true},
      {sbdIntelligent, false, true, false, false},
  };
  int lIndex = 0;
  for (const TCase& lCase : lCases) {
    const QString lPath = TempFile(QStringLiteral("Destroy%1.xml").arg(lIndex++));
    // The flag has to stay set until the inner block has ended, because the decision to save is
    // made when lSettings is destroyed there.
    TRunMode::SetUnattended(lCase.Unattended);
    {
      const Ref<TTestSettings> lSettings = Create(lPath, lCase.Save);
      lSettings->SetWidth(777);
      if (lCase.DirectWrite) {
        lSettings->WriteInteger(QStringLiteral("Direct"), 3);
        EXPECT_TRUE(lSettings->IsDirty());
      }
    }
    TRunMode::SetUnattended(false);
    // lIndex has already moved on when it is printed: the first case uses Destroy0.xml and reports
    // 1.
    ASSERT_EQ(QFileInfo::exists(lPath), lCase.FileExpected) << lIndex;
    // Without a file there is nothing to parse, and ParseRoot would record a failure.
    if (!lCase.FileExpected)
      continue;
    const QDomElement lRoot = ParseRoot(lPath);
    EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Width")).isNull(), !lCase.WidthExpected) << lIndex;
    EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Direct")).isNull(), !lCase.DirectWrite) << lIndex;
  }
}

TEST_F(GlobalOptionsTest, WriteOptionsClearsTheDirtyFlag)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  EXPECT_FALSE(lSettings->IsDirty());
  // A direct write marks the store as dirty at once, without waiting for WriteOptions; the flag
  // means that the store holds something the file does not.
  lSettings->WritePoint(QStringLiteral("Position"), QPoint(3, 4));
  EXPECT_TRUE(lSettings->IsDirty());
  lSettings->WriteOptions();
  EXPECT_FALSE(lSettings->IsDirty());
  // Saving does not empty the store, so the point can be read back without reading the file again.
  // An identifier that was never written returns the default passed in, here (8, 9).
  EXPECT_EQ(lSettings->ReadPoint(QStringLiteral("Position"), QPoint()), QPoint(3, 4));
  EXPECT_EQ(lSettings->ReadPoint(QStringLiteral("Missing"), QPoint(8, 9)), QPoint(8, 9));
}

TEST_F(GlobalOptionsTest, WritePointWithoutIdentifierWritesIntoTheCurrentSection)
{
  const QString lPath = TempFile(QStringLiteral("Point.xml"));
  const Ref<TTestSettings> lSettings = Create(lPath);
  // Without an identifier no element is opened for the point, so X and Y end up directly under the
  // root. The rectangle below has a name and gets an element of its own.
  lSettings->WritePoint(QString(), QPoint(5, 6));
  lSettings->WriteRect(QStringLiteral("Bounds"), QRect(QPoint(1, 2), QPoint(10, 20)));
  lSettings->WriteOptions();
  const QDomElement lRoot = ParseRoot(lPath);
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("X")).text(), QStringLiteral("5"));
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Y")).text(), QStringLiteral("6"));
  const QDomElement lBounds = lRoot.firstChildElement(QStringLiteral("Bounds"));
  // QRect counts both corners as inside, so this one has the right edge 10 and the width 10. The
  // file stores the edge just outside, 1 + 10 = 11, and reading has to undo this for the rectangle
  // to come back unchanged.
  EXPECT_EQ(lBounds.firstChildElement(QStringLiteral("Right")).text(), QStringLiteral("11"));
  EXPECT_EQ(lSettings->ReadRect(QStringLiteral("Bounds"), QRect()), QRect(QPoint(1, 2), QPoint(10, 20)));
}

// --- Update levels and OnChange ---------------------------------------------------------------------

TEST_F(GlobalOptionsTest, UpdatesDeliverTheHighestLevelOnceAtTheOutermostEnd)
{
  struct TCase
  {
    const char* Name;
    QList<TUpdateLevel> Levels;
    int Nesting;
    TUpdateLevel Expected;
  };
  // The level delivered is the highest one reported, not the last: in the first row ualFull wins
  // although ualRepaint follows it. An update without any Changed call still delivers one notice,
  // at the level ualRepaint.
  const TCase lCases[] = {
      {"quick full repaint", {ualQuick, ualFull, ualRepaint}, 1, ualFull},
      {"nested", {ualQuick, ualConfigChanged, ualQuick}, 3, ualConfigChanged},
      {"no change", {}, 1, ualRepaint},
      {"repaint only", {ualRepaint}, 2, ualRepaint},
  };
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  QList<TUpdateLevel> lDelivered;
  QList<TObject*> lSenders;
  // The cookie is the only handle for removing this handler again, which the end of the test does.
  const int lCookie = lSettings->OnChange().Add([&](TObject* pSender, TUpdateLevel pLevel) {
    lSenders.append(pSender);
    lDelivered.append(pLevel);
  });
  for (const TCase& lCase : lCases) {
    lDelivered.clear();
    for (int lLevel = 0; lLevel < lCase.Nesting; ++lLevel)
      lSettings->BeginUpdate();
    for (TUpdateLevel lLevel : lCase.Levels)
      lSettings->Changed(lLevel);
    for (int lLevel = 0; lLevel < lCase.Nesting; ++lLevel) {
      // Checked before each EndUpdate, so with a nesting of 3 the list must still be empty after
      // two of them. Only the third, which closes the outermost update, may deliver.
      EXPECT_TRUE(lDelivered.isEmpty()) << lCase.Name;
      lSettings->EndUpdate();
    }
    EXPECT_EQ(lDelivered, QList<TUpdateLevel>{lCase.Expected}) << lCase.Name;
  }
  EXPECT_EQ(lSenders.first(), static_cast<TObject*>(lSettings.get()));

  lDelivered.clear();
  // With no update open, the notice arrives during the call itself. The handler is then removed,
  // so ualFull must not join ualQuick in the list.
  lSettings->Changed(ualQuick);
  lSettings->OnChange().Remove(lCookie);
  lSettings->Changed(ualFull);
  EXPECT_EQ(lDelivered, QList<TUpdateLevel>{ualQuick}) << "outside an update at once; removed handlers hear nothing";
}

TEST_F(GlobalOptionsTest, ReadingAndAssigningNotifyOnce)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const Ref<TTestSettings> lSource = Create(lPath);
  lSource->SetWidth(55);
  lSource->DoNotAskAgainList()->AddOrSetValue(QStringLiteral("AskDelete"), 6);
  const Ref<TTestSettings> lTarget = Create(QString());
  lTarget->DoNotAskAgainList()->AddOrSetValue(QStringLiteral("AskDelete"), 1);
  lTarget->DoNotAskAgainList()->AddOrSetValue(QStringLiteral("OnlyHere"), 2);
  int lNotifications = 0;
  // Added after the target's own list has been filled, so that the counter sees nothing but the
  // notices caused by Assign.
  lTarget->OnChange().Add([&](TObject*, TUpdateLevel) { ++lNotifications; });
  lTarget->Assign(lSource.get());
  EXPECT_EQ(lNotifications, 1);
  EXPECT_EQ(lTarget->Width(), 55);
  // The answers are merged, not replaced: AskDelete exists on both sides and takes the source's
  // value, going from 1 to 6, while OnlyHere is unknown to the source and keeps its 2.
  EXPECT_EQ(lTarget->DoNotAskAgainList()->GetItem(QStringLiteral("AskDelete")), 6);
  EXPECT_EQ(lTarget->DoNotAskAgainList()->GetItem(QStringLiteral("OnlyHere")), 2);
}

// --- Registered objects and properties -------------------------------------------------------------

class RegisteredTest : public GlobalOptionsTest
{
protected:
  // The name is given before the panel is registered, because it takes part in choosing the XML
  // element under which the object is stored.
  static Ref<TTestPanel> Panel(const QString& pName, int pHeight, bool pVisible)
  {
    const Ref<TTestPanel> lPanel = Make<TTestPanel>();
    lPanel->SetName(pName);
    lPanel->SetHeight(pHeight);
    lPanel->SetVisible(pVisible);
    return lPanel;
  }
};

TEST_F(RegisteredTest, RegisteredObjectsAndPropertiesRoundTrip)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  {
    const Ref<TTestSettings> lSettings = Create(lPath);
    const Ref<TTestPanel> lOwnName = Panel(QStringLiteral("DrivePanel"), 10, true);
    const Ref<TTestPanel> lNested = Panel(QStringLiteral("ChartPanel"), 10, true);
    const Ref<TTestPanel> lUnnamed = Panel(QString(), 10, true);
    const Ref<TTestPanel> lStatusBar = Panel(QStringLiteral("StatusBar"), 10, true);
    // The identifier and the name decide the element. If they are equal there is a single element,
    // if they differ the name is nested inside the identifier, and without either the object goes
    // under RegisteredObjects with its class name.
    lSettings->RegisterObject(lOwnName.get(), QStringLiteral("DrivePanel"));
    lSettings->RegisterObject(lNested.get(), QStringLiteral("Layout"));
    lSettings->RegisterObject(lUnnamed.get(), QString());
    // Registered without an identifier, the property is stored under the object's name and its
    // own, joined by a dot: StatusBar.Visible.
    lSettings->RegisterProperty(lStatusBar.get(), QStringLiteral("Visible"));
    lSettings->RegisterProperty(lStatusBar.get(), QStringLiteral("Height"), QStringLiteral("DriveListPanelHeight"));
    // The values change after registration, so finding 111 and 222 in the file shows that
    // WriteOptions asks the live objects and does not store the state they were registered with.
    lOwnName->SetHeight(111);
    lNested->SetHeight(222);
    lUnnamed->SetHeight(333);
    lStatusBar->SetVisible(false);
    lStatusBar->SetHeight(44);
    lSettings->WriteOptions();
  }
  const QDomElement lRoot = ParseRoot(lPath);
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("DrivePanel")).firstChildElement(QStringLiteral("Height")).text(),
            QStringLiteral("111"))
      << "an identifier equal to the object's name is one element";
  const QDomElement lLayout =
      lRoot.firstChildElement(QStringLiteral("Layout")).firstChildElement(QStringLiteral("ChartPanel"));
  EXPECT_EQ(lLayout.attribute(QStringLiteral("Type")), QStringLiteral("TTestPanel"));
  EXPECT_EQ(lLayout.firstChildElement(QStringLiteral("Height")).text(), QStringLiteral("222"));
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("RegisteredObjects"))
                .firstChildElement(QStringLiteral("TTestPanel"))
                .firstChildElement(QStringLiteral("Height"))
                .text(),
            QStringLiteral("333"));
  // Booleans are stored as the words True and False, not as digits.
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("StatusBar.Visible")).text(), QStringLiteral("False"));
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("DriveListPanelHeight")).text(), QStringLiteral("44"));

  // Registering reads the stored state at once.
  const Ref<TTestSettings> lReader = Create(lPath, sbdNever, true);
  // The panels start with height 1 and visible, unlike the stored values, so 111, 222 and 44 can
  // only have come from the file.
  const Ref<TTestPanel> lOwnName = Panel(QStringLiteral("DrivePanel"), 1, true);
  const Ref<TTestPanel> lNested = Panel(QStringLiteral("ChartPanel"), 1, true);
  const Ref<TTestPanel> lStatusBar = Panel(QStringLiteral("StatusBar"), 1, true);
  // The spelling differs from the stored DrivePanel in case only, and the state is still found.
  // GetRegisteredObject, checked further down, is stricter and wants the identifier exactly as
  // registered.
  lReader->RegisterObject(lOwnName.get(), QStringLiteral("drivepanel"));
  lReader->RegisterObject(lNested.get(), QStringLiteral("Layout"));
  lReader->RegisterProperty(lStatusBar.get(), QStringLiteral("Visible"));
  lReader->RegisterProperty(lStatusBar.get(), QStringLiteral("Height"), QStringLiteral("DriveListPanelHeight"));
  EXPECT_EQ(lOwnName->Height(), 111);
  EXPECT_EQ(lNested->Height(), 222);
  EXPECT_FALSE(lStatusBar->Visible());
  EXPECT_EQ(lStatusBar->Height(), 44);

  // ...and every read of the settings reads them again.
  lNested->SetHeight(5);
  lStatusBar->SetHeight(6);
  // Replaces the 5 and the 6 set just before: an object that stays registered loses unsaved
  // changes whenever the settings are read.
  lReader->ReadOptions(true);
  EXPECT_EQ(lNested->Height(), 222);
  EXPECT_EQ(lStatusBar->Height(), 44);
  EXPECT_EQ(lReader->GetRegisteredObject(QStringLiteral("Layout")), lNested.get());
  EXPECT_EQ(lReader->GetRegisteredObject(QStringLiteral("layout")), nullptr) << "exact identifier";
}

TEST_F(RegisteredTest, ListsAddEachPairOnceAndRemoveByMask)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  const Ref<TTestPanel> lFirst = Panel(QStringLiteral("First"), 1, true);
  const Ref<TTestPanel> lSecond = Panel(QStringLiteral("Second"), 1, true);
  lSettings->RegisterObject(lFirst.get(), QStringLiteral("Chart"));
  // The same object with an identifier that differs only in case is the same entry, so the list
  // does not grow. The same object under a really different identifier, like lSecond below, makes
  // a second entry.
  lSettings->RegisterObject(lFirst.get(), QStringLiteral("CHART"));
  EXPECT_EQ(lSettings->RegisteredObjects().Count(), 1);
  lSettings->RegisterObject(lSecond.get(), QStringLiteral("ChartLegend"));
  lSettings->RegisterObject(lSecond.get(), QStringLiteral("Tree"));
  lSettings->RegisterProperty(lFirst.get(), QStringLiteral("Height"), QStringLiteral("ChartHeight"));
  // Here the property name and the identifier both differ in case only, and the pair still counts
  // as known. The two entries left are ChartHeight and TreeHeight.
  lSettings->RegisterProperty(lFirst.get(), QStringLiteral("height"), QStringLiteral("chartheight"));
  lSettings->RegisterProperty(lSecond.get(), QStringLiteral("Height"), QStringLiteral("TreeHeight"));
  EXPECT_EQ(lSettings->RegisteredProperties().Count(), 2);

  // The mask ignores case and covers Chart as well as ChartLegend, so two of the three entries go.
  // lSecond stays registered through Tree, because the mask is compared with identifiers, not with
  // objects.
  lSettings->UnregisterObject(QStringLiteral("chart*"), false);
  ASSERT_EQ(lSettings->RegisteredObjects().Count(), 1);
  EXPECT_EQ(lSettings->RegisteredObjects().begin()->Identifier, QStringLiteral("Tree"));
  // Passing the object limits the mask to its own entries: even with * only TreeHeight goes, and
  // ChartHeight, which belongs to lFirst, remains.
  lSettings->UnregisterProperty(lSecond.get(), QStringLiteral("*"), false);
  ASSERT_EQ(lSettings->RegisteredProperties().Count(), 1);
  EXPECT_EQ(lSettings->RegisteredProperties().begin()->Identifier, QStringLiteral("ChartHeight"));
}

TEST_F(RegisteredTest, UnregisteringWithDeletionRemovesTheStoredSection)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const Ref<TTestSettings> lSettings = Create(lPath);
  const Ref<TTestPanel> lPanel = Panel(QStringLiteral("Panel"), 3, true);
  // One panel under two identifiers, so that the test can show that deletion goes by identifier:
  // dropping one section leaves the other section of the same object in place.
  lSettings->RegisterObject(lPanel.get(), QStringLiteral("Kept"));
  lSettings->RegisterObject(lPanel.get(), QStringLiteral("Dropped"));
  lSettings->RegisterProperty(lPanel.get(), QStringLiteral("Height"), QStringLiteral("DroppedHeight"));
  lSettings->WriteOptions();
  ASSERT_TRUE(ChildNames(ParseRoot(lPath)).contains(QStringLiteral("Dropped")));
  lSettings->UnregisterObject(QStringLiteral("Dropped"), true);
  lSettings->UnregisterProperty(QStringLiteral("DroppedHeight"), true); // saves under the save rule
  // WriteOptions is not called after unregistering, so the file on disk must already have lost
  // both entries. That works only while the save rule permits saving, which makes this test depend
  // on the flags being in their normal state.
  const QStringList lNames = ChildNames(ParseRoot(lPath));
  EXPECT_TRUE(lNames.contains(QStringLiteral("Kept")));
  EXPECT_FALSE(lNames.contains(QStringLiteral("Dropped")));
  EXPECT_FALSE(lNames.contains(QStringLiteral("DroppedHeight")));
}

TEST_F(RegisteredTest, UnknownPropertyIsRefusedWithItsMessage)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  const Ref<TTestPanel> lPanel = Panel(QStringLiteral("Panel"), 1, true);
  // Caught by hand instead of with EXPECT_THROW, because the message is compared too. It names the
  // identifier PanelColour, not the property Colour that was looked up.
  try {
    lSettings->RegisterProperty(lPanel.get(), QStringLiteral("Colour"), QStringLiteral("PanelColour"));
    FAIL() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Property PanelColour not found. Please make sure that the property is "
                                               "published or inlcuded in RTTI information."));
  }
  // The refusal must come before anything is added, so that later reads and writes do not meet an
  // entry without a property.
  EXPECT_EQ(lSettings->RegisteredProperties().Count(), 0);
}

TEST_F(RegisteredTest, FactoryResetRestoresRegistrationStateAndLeavesEntriesOutUntilTheNextRead)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const Ref<TTestSettings> lSettings = Create(lPath);
  const Ref<TTestPanel> lPanel = Panel(QStringLiteral("Panel"), 12, true);
  // There is no file yet, so registering reads nothing, and the height of 12 and the visible state
  // at this moment become what a factory reset returns to.
  lSettings->RegisterObject(lPanel.get(), QStringLiteral("Panel"));
  lSettings->RegisterProperty(lPanel.get(), QStringLiteral("Visible"), QStringLiteral("PanelVisible"));
  lPanel->SetHeight(99);
  lPanel->SetVisible(false);
  lSettings->SetWidth(5);
  lSettings->WriteOptions();
  ASSERT_FALSE(ParseRoot(lPath).firstChildElement(QStringLiteral("Panel")).isNull());

  QList<TUpdateLevel> lDelivered;
  lSettings->OnChange().Add([&](TObject*, TUpdateLevel pLevel) { lDelivered.append(pLevel); });
  lSettings->ResetToFactorySettings();
  // The reset changes the settings, the panel's height and its visibility, but listeners hear of
  // it once.
  EXPECT_EQ(lDelivered, QList<TUpdateLevel>{ualConfigChanged});
  EXPECT_EQ(lPanel->Height(), 12);
  EXPECT_TRUE(lPanel->Visible());
  EXPECT_EQ(lSettings->Width(), 100);
  EXPECT_TRUE(lSettings->SettingsReseted());

  // The file still held the panel's 99 from the earlier save. Saving after the reset drops both
  // registered entries from it, so that a later start finds no old layout.
  lSettings->WriteOptions();
  QStringList lNames = ChildNames(ParseRoot(lPath));
  EXPECT_FALSE(lNames.contains(QStringLiteral("Panel")));
  EXPECT_FALSE(lNames.contains(QStringLiteral("PanelVisible")));

  // Reading ends the reset state. The file has no panel entries at this point, but the next
  // WriteOptions stores them again from the live object.
  lSettings->ReadOptions(true);
  EXPECT_FALSE(lSettings->SettingsReseted());
  lSettings->WriteOptions();
  lNames = ChildNames(ParseRoot(lPath));
  EXPECT_TRUE(lNames.contains(QStringLiteral("Panel")));
  EXPECT_TRUE(lNames.contains(QStringLiteral("PanelVisible")));
}

TEST_F(RegisteredTest, ValidationReportsTheFirstInvalidRegisteredObject)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  const Ref<TTestValidated> lObject = Make<TTestValidated>();
  lObject->SetName(QStringLiteral("Checked"));
  lSettings->RegisterObject(lObject.get(), QStringLiteral("Checked"));
  EXPECT_TRUE(lSettings->IsValid());
  // The object is still registered and only its answer changes, so the settings object has to ask
  // it again each time and must not remember an earlier result.
  lObject->Valid = false;
  EXPECT_FALSE(lSettings->IsValid());
  // The text comes from the registered object itself, so the user is told which part is wrong.
  EXPECT_EQ(lSettings->ErrorMessage(), QStringLiteral("Panel is broken"));
  lObject->Valid = true;
  EXPECT_TRUE(lSettings->IsValid());
  EXPECT_TRUE(lSettings->ErrorMessage().isEmpty());
}

// --- Import, export and single objects ----------------------------------------------------------------

TEST_F(GlobalOptionsTest, ExportAndImportUseTheOtherFileAndKeepTheSettingsFile)
{
  const QString lPath = TempFile(QStringLiteral("Options.xml"));
  const QString lExport = TempFile(QStringLiteral("export/Exported.xml"));
  const Ref<TTestSettings> lSettings = Create(lPath);
  lSettings->SetWidth(808);
  // The export writes the current values to the other file and creates its folder. Afterwards the
  // object must point to its own file again, and that file must not have been created on the way.
  lSettings->ExportToXML(lExport);
  EXPECT_EQ(lSettings->XMLFileName(), lPath);
  EXPECT_FALSE(QFileInfo::exists(lPath));
  EXPECT_EQ(ParseRoot(lExport).firstChildElement(QStringLiteral("Width")).text(), QStringLiteral("808"));

  const Ref<TTestSettings> lOther = Create(TempFile(QStringLiteral("Other.xml")));
  const Ref<TTestPanel> lPanel = Make<TTestPanel>();
  lPanel->SetName(QStringLiteral("Panel"));
  lOther->RegisterObject(lPanel.get(), QStringLiteral("Panel"));
  // Overwrites the exported file with other values. 909 and 77 differ from the 808 exported and
  // from the panel's initial 10, so they can only come from this text.
  WriteAll(lExport, QByteArray("<GlobalOptions><Width>909</Width><Panel><Height>77</Height></Panel></GlobalOptions>"));
  EXPECT_TRUE(lOther->ImportFromXML(lExport));
  EXPECT_EQ(lOther->Width(), 909);
  EXPECT_EQ(lPanel->Height(), 77) << "import reads registered objects too";
  EXPECT_EQ(lOther->XMLFileName(), TempFile(QStringLiteral("Other.xml")));

  const QString lMissing = TempFile(QStringLiteral("missing.xml"));
  // A missing import file is reported to the user through the host and answered with false; no
  // exception is thrown. ReadObjectFromXML, tested below, throws for a missing file.
  EXPECT_FALSE(lOther->ImportFromXML(lMissing));
  EXPECT_EQ(fHost->Messages, QStringList{QStringLiteral("File not found: ") + lMissing});
}

TEST_F(GlobalOptionsTest, SingleObjectsRoundTripThroughFilesAndTexts)
{
  const Ref<TTestPanel> lPanel = Make<TTestPanel>();
  lPanel->SetName(QStringLiteral("Legend"));
  lPanel->SetHeight(31);
  lPanel->SetVisible(false);

  const QString lFile = TempFile(QStringLiteral("Legend.xml"));
  TQivGlobalOptions::WriteObjectToXML(lPanel.get(), lFile);
  const QDomElement lRoot = ParseRoot(lFile);
  EXPECT_EQ(lRoot.tagName(), QStringLiteral("GlobalOptions"));
  EXPECT_EQ(lRoot.firstChildElement(QStringLiteral("Legend")).firstChildElement(QStringLiteral("Height")).text(),
            QStringLiteral("31"));

  const QString lText = TQivGlobalOptions::WriteObjectToXMLString(lPanel.get());
  EXPECT_TRUE(lText.contains(QStringLiteral("<Legend"))) << lText.toStdString();

  // Pairs a name with a way to read, so that the file and the text go through the same checks.
  struct TCase
  {
    const char* Name;
    std::function<void(TTestPanel*)> Read;
  };
  const TCase lCases[] = {
      {"file", [&](TTestPanel* pTarget) { TQivGlobalOptions::ReadObjectFromXML(pTarget, lFile); }},
      {"text", [&](TTestPanel* pTarget) { EXPECT_TRUE(TQivGlobalOptions::ReadObjectFromXMLString(pTarget, lText)); }},
  };
  for (const TCase& lCase : lCases) {
    const Ref<TTestPanel> lTarget = Make<TTestPanel>();
    // The target needs the name Legend, because that is the element under which the object was
    // written. It starts with height 10 and visible, so 31 and hidden prove that the read took
    // place.
    lTarget->SetName(QStringLiteral("Legend"));
    lCase.Read(lTarget.get());
    EXPECT_EQ(lTarget->Height(), 31) << lCase.Name;
    EXPECT_FALSE(lTarget->Visible()) << lCase.Name;
  }
  // Starts with height 10 and visible, while the written panel has 31 and is hidden. Only Height
  // is asked for, so the two objects must agree in one value and differ in the other.
  const Ref<TTestPanel> lOne = Make<TTestPanel>();
  lOne->SetName(QStringLiteral("Legend"));
  EXPECT_TRUE(TQivGlobalOptions::ReadObjectPropertyFromXMLString(
      lOne.get(), QStringLiteral("Height"),
      TQivGlobalOptions::WriteObjectPropertyToXMLString(lPanel.get(), QString())));
  EXPECT_EQ(lOne->Height(), 31);
  EXPECT_TRUE(lOne->Visible()) << "only the one property is read";

  EXPECT_THROW(TQivGlobalOptions::ReadObjectFromXML(lOne.get(), TempFile(QStringLiteral("none.xml"))), EFOpenError);
}

TEST_F(GlobalOptionsTest, FindPersitentClassAnswersRegisteredClassesOnly)
{
  // The meta-object itself is compared by address, as there is one per class. An unknown name
  // gives a null pointer, which callers have to check before they create anything from it.
  EXPECT_EQ(TQivGlobalOptions::FindPersitentClass(QStringLiteral("TCheckForUpdateOptions")),
            &TCheckForUpdateOptions::staticMetaObject);
  EXPECT_EQ(TQivGlobalOptions::FindPersitentClass(QStringLiteral("TNoSuchClass")), nullptr);
}

// --- Properties by name -------------------------------------------------------------------------------

TEST_F(GlobalOptionsTest, SetPropertyValueConvertsTextsAndFollowsObjectPaths)
{
  const Ref<TTestSettings> lSettings = Create(TempFile(QStringLiteral("Options.xml")));
  // Texts are converted to the type of the property: leading zeros are accepted, and so is the
  // minus sign further down.
  lSettings->SetPropertyValue(QStringLiteral("Width"), QStringLiteral("007"));
  EXPECT_EQ(lSettings->Width(), 7);
  lSettings->SetPropertyValue(QStringLiteral("Width"), QStringLiteral("-12"));
  EXPECT_EQ(lSettings->Width(), -12);
  // The backslash separates the steps of a path: Nested is looked up first, then Count on the
  // object it returns.
  lSettings->SetPropertyValue(QStringLiteral("Nested\\Count"), QStringLiteral("15"));
  EXPECT_EQ(lSettings->Nested()->Count(), 15);
  // The property name is found although its case differs, and the text is turned into the
  // enumeration value through its name.
  lSettings->SetPropertyValue(QStringLiteral("mode"), QStringLiteral("tmAuto"));
  EXPECT_EQ(lSettings->Mode(), TTestSettings::tmAuto);
  lSettings->SetPropertyValue(QStringLiteral("Enabled"), QStringLiteral("False"));
  EXPECT_FALSE(lSettings->Enabled());
  EXPECT_EQ(lSettings->GetProperty(QStringLiteral("Mode"), true), QVariant(QStringLiteral("tmAuto")));

  // Height belongs to the panel, not to the settings, so there is no such property to set. This
  // call and the next, whose text is not a number, return false and leave one message each with
  // the host.
  EXPECT_FALSE(lSettings->TrySetPropertyValue(QStringLiteral("Height"), QStringLiteral("1"), true));
  EXPECT_FALSE(lSettings->TrySetPropertyValue(QStringLiteral("Width"), QStringLiteral("wide"), true));
  EXPECT_EQ(fHost->Messages,
            (QStringList{QStringLiteral("The given property \"Height\" does not exist"),
                         QStringLiteral("Unable to convert \"wide\" to a valid value of for \"Width\".")}));
  // The failed conversion must leave the earlier value alone and not replace it by 0.
  EXPECT_EQ(lSettings->Width(), -12);
}

// --- The process-wide instance -------------------------------------------------------------------------

TEST_F(GlobalOptionsTest, FirstSettingsObjectIsTheInstanceUntilItGoes)
{
  // A fatal check, because a settings object left alive by an earlier test would already be the
  // instance, and nothing below would then mean anything.
  ASSERT_EQ(TQivGlobalOptions::Instance(), nullptr);
  // Not const, unlike the second one, so that it can be released before the end of the test.
  Ref<TTestSettings> lFirst = Create(TempFile(QStringLiteral("A.xml")));
  const Ref<TTestSettings> lSecond = Create(TempFile(QStringLiteral("B.xml")));
  EXPECT_EQ(TQivGlobalOptions::Instance(), lFirst.get());
  // lSecond is still alive here, but it does not move up: once the first object is gone, there is
  // no instance.
  lFirst.Reset();
  EXPECT_EQ(TQivGlobalOptions::Instance(), nullptr);
}

#include "TestGlobalOptions.moc"
