/*
 * Keeps a program's settings as published properties and loads or saves them through a store: an
 * XML file or, when that file does not exist yet, presets from the registry. Reads and writes
 * share one open store, fOptionsReaderWriter, made on first need and dropped when a setting it was
 * built with changes, so that the next access opens a fresh one. Objects and single properties
 * registered by other code travel through the same store as the settings' own. Changes are counted
 * between BeginUpdate and EndUpdate, and the outermost EndUpdate sends one notification with the
 * highest level seen. The constructor sets only the configuration; AfterConstruction sets name and
 * defaults and does the first reading, and BeforeDestruction saves before the destructor clears
 * the lists.
 */
#include "settings/Qiv.GlobalOptions.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QFile>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

QIV_REGISTER_CLASS(TCheckForUpdateOptions, "Qiv.GlobalOptions");

namespace {

// The first settings object constructed claims this pointer and gives it up in its destructor,
// both by compare-exchange, so a second object neither replaces nor clears it. SetInstance
// overwrites it without such a test.
std::atomic<TQivGlobalOptions*> gInstance{nullptr};
// SetNOGUI(true) clears this, and CheckIfOptionsShouldBySaved then answers false unless the
// SaveSettings switch is given.
std::atomic<bool> gShowMainForm{true};

// State shared by the settings objects of the process, not held per object: a language set through
// one of them is what GetLanguage answers on another.
struct TProcessState
{
  std::mutex Lock;
  QString Language;                                                // guarded by Lock
  TQivGlobalOptions::TInstallerVerification InstallerVerification; // guarded by Lock
  bool IgnoreListRegistered = false;                               // guarded by Lock
};

TProcessState& ProcessState()
{
  // Built on the first call, which C++ makes thread-safe, so it is ready even when static
  // initialisation in another source file asks for it early.
  static TProcessState sState;
  return sState;
}

const QString cRegisteredObjects = QStringLiteral("RegisteredObjects");
const QString cCheckForUpdateOptions = QStringLiteral("CheckForUpdateOptions");

// Reading, writing and deleting a registered object go through this one mapping; a caller that
// used the bare identifier would miss the section of an object registered without one.
QString SectionOf(const QString& pIdentifier)
{
  return pIdentifier.isEmpty() ? cRegisteredObjects : pIdentifier;
}

// The section of a point or rectangle value, entered through the store whatever the name:
// an empty identifier names the current section, which is then left one level like any
// other.
TSectionScope EnterValueSection(IOptionsReaderWriter* pStore, const QString& pIdentifier, TCreationOption pCreation)
{
  return TSectionScope::Adopt(pStore, pStore->MoveToChildSection(pIdentifier, pCreation));
}

// Runs EndUpdate when it goes, also when the update body raised.
class TUpdateGuard
{
public:
  explicit TUpdateGuard(TQivGlobalOptions* pOptions)
      : fOptions(pOptions)
      , fUncaught(std::uncaught_exceptions())
  {
    // Counted only after the members are set; if this raised, the destructor would not run and no
    // EndUpdate would follow.
    fOptions->BeginUpdate();
  }
  // A handler's exception reaches the caller, unless another one is already on its way.
  ~TUpdateGuard() noexcept(false)
  {
    // The count is compared with the one taken at construction, not with zero. A guard made inside
    // a destructor during unwinding starts at 1 and normally ends at 1, so it still passes a
    // handler's exception on; a guard left by a new exception sees 2 against 1 and takes the
    // logging path.
    if (std::uncaught_exceptions() == fUncaught) {
      fOptions->EndUpdate();
      return;
    }
    // A second exception leaving a destructor during unwinding would end the process through
    // std::terminate, so this one is logged. EndUpdate is still called, otherwise the update count
    // would stay raised and later changes would not be announced.
    try {
      fOptions->EndUpdate();
    } catch (const std::exception& lError) {
      TDebug::LogException(QStringLiteral("TQivGlobalOptions.EndUpdate"), &lError);
    }
  }
  // A copy would run EndUpdate a second time for a single BeginUpdate and take the count below its
  // true depth.
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
  TQivGlobalOptions* fOptions;
  int fUncaught;
};

bool IsDecimalDigits(const QString& pText)
{
  // std::all_of answers true for an empty range, so empty text has to be refused first. A sign, a
  // space or a digit of another script also gives false: "-5" stays text and is converted later by
  // the property's type.
  if (pText.isEmpty())
    return false;
  return std::all_of(pText.cbegin(), pText.cend(), [](QChar pChar) { return pChar >= u'0' && pChar <= u'9'; });
}

// The published property of pObject named pName (letter case ignored).
QMetaProperty PublishedProperty(const QObject* pObject, const QString& pName)
{
  // Without an object there is no class to search; callers test isValid() on the result instead of
  // the pointer.
  if (!pObject)
    return QMetaProperty();
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(pObject->metaObject()))
    if (QString::fromLatin1(lProperty.name()).compare(pName, Qt::CaseInsensitive) == 0)
      return lProperty;
  return QMetaProperty();
}

// pValue converted to the property's type; raises EPropertyConvertError when it does not
// convert.
QVariant ConvertForProperty(const QMetaProperty& pProperty, const QVariant& pValue)
{
  // The text is taken before any conversion because QVariant::convert works in place, and the
  // error message must show what the caller passed.
  const QString lText = pValue.toString();
  const auto lFail = [&]() {
    return EPropertyConvertError(
        QStringLiteral("Invalid property value \"%1\" for \"%2\"").arg(lText, QString::fromLatin1(pProperty.name())));
  };
  // Only text is looked up by enumerator name, with exact letter case. A number for an enum
  // property skips this branch and takes the general conversion at the end.
  if (pProperty.isEnumType() && pValue.typeId() == QMetaType::QString) {
    bool lOk = false;
    const int lOrdinal = pProperty.enumerator().keyToValue(lText.toUtf8().constData(), &lOk);
    if (!lOk)
      throw lFail();
    QVariant lResult(pProperty.metaType(), nullptr);
    // setValue turns the variant into an int, whatever type it was created with, so the convert
    // that follows is what gives it the property's enum type.
    lResult.setValue(lOrdinal);
    if (!lResult.convert(pProperty.metaType()))
      throw lFail();
    return lResult;
  }
  // QVariant's own conversion takes nearly any text as true, including "abc". Here "True" and
  // "False" count in any letter case, otherwise the text must be a whole number: "0" gives false,
  // "2" gives true and "abc" raises.
  if (pProperty.metaType().id() == QMetaType::Bool && pValue.typeId() == QMetaType::QString) {
    if (lText.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
      return true;
    if (lText.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
      return false;
    bool lOk = false;
    const qlonglong lNumber = lText.toLongLong(&lOk);
    if (!lOk)
      throw lFail();
    return lNumber != 0;
  }
  QVariant lResult = pValue;
  if (!lResult.convert(pProperty.metaType()))
    throw lFail();
  return lResult;
}

// Saves pText (UTF-8) to a new file of this user; raises EOSError with the code of the
// failure when it cannot.
void SaveTextToNewFile(const QString& pFileName, const QString& pText)
{
  // Takes the errno as an argument because calls made between the failure and the raise can change
  // the global one. The message and the exception carry the same code.
  auto lRaise = [&](const char* pWhat, int pErrno) {
    const uint32_t lCode = SetLastErrorFromErrno(pErrno);
    throw EOSError(QStringLiteral("%1 \"%2\": %3").arg(QLatin1StringView(pWhat), pFileName, SysErrorMessage(lCode)),
                   lCode);
  };
  // O_EXCL makes the call fail when the name exists already, a symbolic link included, so no other
  // file is overwritten. Mode 0600 keeps the text from other users from the first moment, and
  // O_CLOEXEC keeps the handle out of programs started meanwhile.
  const int lHandle = ::open(EncodeFileName(pFileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lHandle < 0)
    lRaise("Cannot create", errno);
  const QByteArray lBytes = pText.toUtf8();
  // write may take fewer bytes than offered: if 4096 of 10000 go first, the next round offers the
  // remaining 5904 from offset 4096. Empty text skips the loop and leaves an empty file.
  for (qsizetype lDone = 0; lDone < lBytes.size();) {
    const ssize_t lWritten = ::write(lHandle, lBytes.constData() + lDone, size_t(lBytes.size() - lDone));
    // A signal arrived before anything was written; the same bytes are offered again.
    if (lWritten < 0 && errno == EINTR)
      continue;
    // A result of 0 sets no errno, so EIO stands in for it; treating it as progress would repeat
    // the loop forever. The errno is saved before close, which may replace it.
    if (lWritten <= 0) {
      const int lErrno = lWritten < 0 ? errno : EIO;
      ::close(lHandle);
      lRaise("Cannot write", lErrno);
    }
    lDone += lWritten;
  }
  // Some file systems report a failed write only at close, so its result decides whether the text
  // counts as saved.
  if (::close(lHandle) != 0)
    lRaise("Cannot write", errno);
}

} // namespace

// --- TGlobalOptionsConfig ------------------------------------------------------------------------

TGlobalOptionsConfig TGlobalOptionsConfig::Create(const QString& pFileName,
                                                  TSaveBeforeDestroy pSaveOptionsBeforeDestroy,
                                                  uint32_t pNumberOfBackupFiles, bool pReadOptionsAfterCreation)
{
  TGlobalOptionsConfig lResult;
  lResult.XMLFileName = pFileName;
  lResult.SaveOptionsBeforeDestroy = pSaveOptionsBeforeDestroy;
  lResult.NumberOfBackupFiles = pNumberOfBackupFiles;
  lResult.ReadOptionsAfterCreation = pReadOptionsAfterCreation;
  return lResult;
}

TGlobalOptionsConfig TGlobalOptionsConfig::Default()
{
  // The name has no directory, so SetXMLFileName resolves it: beside the program if such a file
  // exists there, otherwise in the application data directory.
  return Create(QStringLiteral("GlobalOptions.config"), sbdIntelligent, 0, false);
}

// --- TUpdateLevelMulticastEvent -------------------------------------------------------------

int TUpdateLevelMulticastEvent::Add(TUpdateLevelEvent pHandler)
{
  QMutexLocker lGuard(&fLock);
  // Numbers are drawn from a counter under the lock, so two threads adding at once get different
  // cookies, and removing a handler does not hand its number to the next one.
  const int lCookie = fNextCookie++;
  fHandlers.append({lCookie, std::move(pHandler)});
  return lCookie;
}

void TUpdateLevelMulticastEvent::Remove(int pCookie)
{
  QMutexLocker lGuard(&fLock);
  // An unknown cookie matches nothing and is ignored, so removing twice does no harm.
  fHandlers.removeIf([pCookie](const auto& pEntry) { return pEntry.first == pCookie; });
}

void TUpdateLevelMulticastEvent::Clear()
{
  QMutexLocker lGuard(&fLock);
  fHandlers.clear();
}

int TUpdateLevelMulticastEvent::Count() const
{
  QMutexLocker lGuard(&fLock);
  return static_cast<int>(fHandlers.size());
}

void TUpdateLevelMulticastEvent::Invoke(TObject* pSender, TUpdateLevel pUpdateLevel) const
{
  // A copy of each handler made under the lock: a list sharing the guarded one's buffer
  // would be read outside the lock while Add or Remove changes that buffer in place.
  std::vector<TUpdateLevelEvent> lHandlers;
  {
    QMutexLocker lGuard(&fLock);
    lHandlers.reserve(size_t(fHandlers.size()));
    for (const auto& lEntry : fHandlers)
      lHandlers.push_back(lEntry.second);
  }
  // The lock is released by now, so a handler may itself call Add, Remove or Count. A handler
  // removed while this round is running is still called if it was in the copy.
  for (const TUpdateLevelEvent& lHandler : lHandlers)
    if (lHandler)
      lHandler(pSender, pUpdateLevel);
}

// --- TCheckForUpdateOptions -----------------------------------------------------------------

TCheckForUpdateOptions::TCheckForUpdateOptions()
{
  Reset();
}

// IsEmpty compares against exactly these four values, so a changed default has to be changed in
// both methods.
void TCheckForUpdateOptions::Reset()
{
  fLatestOnlineVersion = -1.0;
  fLastAutomaticCheckForUpdate = 0;
  fCheckForUpdatesAutomatically = true;
  fUpdateServiceURL.clear();
}

// WriteOptions leaves the section out when this is true. The exact comparison with -1.0 works
// because Reset assigns that very value and it is not the result of a calculation.
bool TCheckForUpdateOptions::IsEmpty() const
{
  return fLatestOnlineVersion == -1.0 && fLastAutomaticCheckForUpdate == 0 && fCheckForUpdatesAutomatically &&
         fUpdateServiceURL.isEmpty();
}

void TCheckForUpdateOptions::Assign(TPersistent* Source)
{
  // A null source or one of another class fails the cast and is left to the base class.
  if (auto* lSource = dynamic_cast<TCheckForUpdateOptions*>(Source)) {
    fLatestOnlineVersion = lSource->fLatestOnlineVersion;
    fLastAutomaticCheckForUpdate = lSource->fLastAutomaticCheckForUpdate;
    fCheckForUpdatesAutomatically = lSource->fCheckForUpdatesAutomatically;
    fUpdateServiceURL = lSource->fUpdateServiceURL;
    return;
  }
  TPublishedObject::Assign(Source);
}

// --- Construction and destruction ---------------------------------------------------------------

TQivGlobalOptions::TQivGlobalOptions(TComponent* pOwner, const TGlobalOptionsConfig& pConfig)
    : fRegisteredObjects(std::make_unique<TRegisteredObjectList>())
    , fRegisteredProperties(std::make_unique<TRegisteredPropertyList>())
    , fOwner(pOwner)
{
  // The configuration comes first because this object may become the process-wide instance right
  // after, and other threads can then reach it through Instance().
  ApplyConfig(pConfig);
  TQivGlobalOptions* lNone = nullptr;
  // Succeeds only while no instance is set. Temporary settings objects, such as those made for
  // reading or writing one file, thus leave the program's main one in place.
  if (gInstance.compare_exchange_strong(lNone, this, std::memory_order_acq_rel))
    TDebug::Log(
        QStringLiteral("Creating TQivGlobalOptions, setting fInstance to self because it was not assigned before"));
}

TQivGlobalOptions::TQivGlobalOptions(TComponent* pOwner)
    : TQivGlobalOptions(pOwner, TGlobalOptionsConfig::Default())
{
}

void TQivGlobalOptions::ApplyConfig(const TGlobalOptionsConfig& pConfig)
{
  // Stays false until AfterConstruction has run to its end, and BeforeDestruction saves nothing
  // while it is false. A half-built object therefore cannot overwrite the file with defaults.
  fInitialized = false;
  SetXMLFileName(pConfig.XMLFileName);
  fRequiresValidation = true;
  fNumberOfBackupFiles = static_cast<int32_t>(pConfig.NumberOfBackupFiles);
  fReadOptionsAfterCreate = pConfig.ReadOptionsAfterCreation;
  fSaveOptionsBeforeDestroy = pConfig.SaveOptionsBeforeDestroy;
  fXMLIsDirty = false;
  fUpdateCount.store(0);
  fLastReadTime = 0;
  // The level at which collecting starts. EndUpdate puts the same value back after each round.
  fHighestUpdateLevel.store(ualRepaint);
  fInitializeAfterCreate = true;
  fSettingsReseted = false;
  fInstallerFullPath.clear();
  fInstallerParameters.clear();
}

void TQivGlobalOptions::AfterConstruction()
{
  TComponent::AfterConstruction();
  fRegRootKey = HKEY_CURRENT_USER;
  fRegPath = DefaultRegPath();
  // The name has to be set before the first reading: it is the section ReadOptions looks for and
  // the name given to each store.
  SetName(QStringLiteral("GlobalOptions"));
  fXMLIndent = true;
  fNumberOfBackupFiles = 0;
  fClearCollectionsOnReading = false;
  // Any store opened earlier was built with other values of the fields set here; the next access
  // makes a new one.
  DropOptionsReaderWriter();
  fLastReadVersion = TVersion::Invalid();
  fLastReadAppVersion = TVersion::Invalid();
  fCurrentAppVersion = TVersion::Invalid();
  fCurrentVersion = TVersion(2, 0, 0, 0);
  fOnConvertException = nullptr;
  fExclusiveUsage = false;
  fRaiseFileWriteError = false;

  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  {
    std::lock_guard lGuard(ProcessState().Lock);
    // Tested and set under the lock, so the parser is told of these parameters once per process,
    // however many settings objects are made and on whichever threads.
    if (!ProcessState().IgnoreListRegistered) {
      ProcessState().IgnoreListRegistered = true;
      lParser->RegisterParametersToIgnore({QStringLiteral("SaveSettings"), QStringLiteral("ForgetSettings")}, false);
      lParser->RegisterParametersToIgnore({QStringLiteral("Language")}, true);
    }
  }
  // Defaults go in before the reading, so a value missing from the file keeps its default.
  if (fInitializeAfterCreate)
    InitializeDefaults();
  // Registered objects are left out; each one is read at the moment it is registered.
  if (fReadOptionsAfterCreate)
    ReadOptions(false);
  fInitialized = true;
  lParser->FireMoment(tmInitialize);
}

void TQivGlobalOptions::BeforeDestruction()
{
  if (fInitialized) {
    // In the other modes the full settings are not written, but values already placed in the store
    // are still flushed when fXMLIsDirty is set. WriteObjectToXML depends on this: it uses
    // sbdNever and leaves the saving to this branch.
    if (fSaveOptionsBeforeDestroy == sbdIntelligent)
      WriteOptionsIfIntended();
    else if (fXMLIsDirty && fOptionsReaderWriter)
      fOptionsReaderWriter->EnsureWriteSettings(true);
    // Comes after the saving, since WriteOptions still needs the update options and the list freed
    // here.
    FreeOwnedObjects();
  }
  TComponent::BeforeDestruction();
}

TQivGlobalOptions::~TQivGlobalOptions()
{
  TDebug::Log(QStringLiteral("Entering TQivGlobalOptions destructor"));
  fRegisteredObjects->Clear();
  fRegisteredProperties->Clear();
  fOnChange.Clear();
  TQivGlobalOptions* lSelf = this;
  // Clears the pointer only if it still names this object; one put there by SetInstance stays.
  if (gInstance.compare_exchange_strong(lSelf, nullptr, std::memory_order_acq_rel))
    TDebug::Log(QStringLiteral("Destroying TQivGlobalOptions, setting fInstance to nil"));
  if (!fInstallerFullPath.isEmpty()) {
    TInstallerVerification lVerification;
    {
      // Copied under the lock and called after its release, so a slow check, or one that asks for
      // the language, does not block the other users of this state.
      std::lock_guard lGuard(ProcessState().Lock);
      lVerification = ProcessState().InstallerVerification;
    }
    try {
      // Without a registered verification the installer is not started; both conditions must hold.
      if (lVerification && lVerification(fInstallerFullPath))
        TProcess::Start(fInstallerFullPath, fInstallerParameters);
      else
        TDebug::Log(QStringLiteral("Installer not started, its verification failed: ") + fInstallerFullPath);
    } catch (const std::exception& lError) {
      // A destructor is noexcept by default, so an exception leaving it would end the process.
      TDebug::LogException(QStringLiteral("Installer could not be started"), &lError);
    }
  }
}

TQivGlobalOptions* TQivGlobalOptions::Instance() noexcept
{
  return gInstance.load(std::memory_order_acquire);
}

void TQivGlobalOptions::SetInstance(TQivGlobalOptions* pValue) noexcept
{
  gInstance.store(pValue, std::memory_order_release);
}

QString TQivGlobalOptions::DefaultRegPath()
{
  return TSimpleRegistryOptionsReader::DefaultRegPath(); // the one key text, built on the application title
}

void TQivGlobalOptions::InitializeDefaults()
{
  // An existing object is reset rather than replaced, so pointers to it stay valid. The list below
  // is not emptied when it exists already; Reload and ResetToFactorySettings call FreeOwnedObjects
  // first to get an empty one.
  if (!fCheckForUpdateOptions)
    fCheckForUpdateOptions = Make<TCheckForUpdateOptions>();
  fCheckForUpdateOptions->Reset();
  fShowCheckForUpdate = true;
  if (!fDoNotAskAgainList)
    fDoNotAskAgainList = Make<TSerializableStringIntDictionary>(false);
  fLastReadVersion = TVersion::Invalid();
  fLastReadAppVersion = TVersion::Invalid();
  SetMessageLevel(mlSilent);
  SetNOGUI(TQivCommandLineParser::FindSwitch(QStringLiteral("NOGUI")));
  fEnableNotifications = true;
}

void TQivGlobalOptions::FreeOwnedObjects()
{
  // Both references are null afterwards. Code that uses them tests for that, and
  // InitializeDefaults makes them again.
  fCheckForUpdateOptions.Reset();
  fDoNotAskAgainList.Reset();
}

// --- Stores ---------------------------------------------------------------------------------------

Ref<IOptionsReaderWriter> TQivGlobalOptions::CreateOptionsReaderWriter()
{
  // An invalid version tells the hook that there is no file yet. ReadOptions calls the same hook
  // with the version found in the file when it differs from the running one.
  if (!TFile::Exists(fXMLFileName))
    BeforeCreateSettingsFile(TVersion::Invalid());
  const qsizetype lSlash = fXMLFileName.lastIndexOf(QLatin1Char('/'));
  // The position must be above 0: a file directly in the root, with its slash at 0, has no
  // directory to make. Creating the directory here, ahead of the store, is what gives it mode 0700
  // when the settings hold secrets.
  if (KeepsSecrets() && lSlash > 0 && !TFile::DirectoryExists(fXMLFileName.left(lSlash))) {
    try {
      TPath::ForceDirectories(fXMLFileName.left(lSlash), 0700);
    } catch (const EOSError&) {
      // the store tries again and reports the failure as a save error
    }
  }
  // The store receives these values when it is made. This is why the setters for the file name,
  // indentation, exclusive use and write errors drop the current store.
  const Ref<TXMLOptionsReaderWriter> lStore = Make<TXMLOptionsReaderWriter>(
      fXMLFileName, Name(), fExclusiveUsage, fRaiseFileWriteError, fNumberOfBackupFiles, fXMLIndent);
  lStore->SetPrivateFile(KeepsSecrets());
  if (fOnConvertException)
    lStore->SetOnConvertException(fOnConvertException);
  lStore->SetClearCollectionsOnReading(fClearCollectionsOnReading);
  return lStore;
}

Ref<IOptionsReaderWriter> TQivGlobalOptions::CreateRegistryPresetReader()
{
  return Make<TSimpleRegistryOptionsReader>(Name(), HKEY_LOCAL_MACHINE, DefaultRegPath(), QString());
}

Ref<IOptionsReaderWriter> TQivGlobalOptions::GetOptionsReader()
{
  if (fOptionsReaderWriter)
    return fOptionsReaderWriter;
  if (!fXMLFileName.isEmpty() && TFile::Exists(fXMLFileName)) {
    fOptionsReaderWriter = CreateOptionsReaderWriter();
    return fOptionsReaderWriter;
  }
  // Not kept in fOptionsReaderWriter, so once a writer has been asked for, or the file has
  // appeared, the next reading uses the file instead of the presets.
  return CreateRegistryPresetReader();
}

Ref<IOptionsReaderWriter> TQivGlobalOptions::GetOptionsWriter()
{
  // Made even when the file does not exist. From then on GetOptionsReader answers this store too
  // and no longer falls back to the registry.
  if (!fOptionsReaderWriter)
    fOptionsReaderWriter = CreateOptionsReaderWriter();
  return fOptionsReaderWriter;
}

// --- Reading and writing --------------------------------------------------------------------------

bool TQivGlobalOptions::ReadOptions(bool pReadRegisteredObjects)
{
  const Ref<IOptionsReaderWriter> lReader = GetOptionsReader();
  lReader->MoveToFirstLevelSection();
  // The store may stand on the settings' section already or on an element around it. With coNever
  // the move does not create a missing section; the answer is then false and no property has been
  // touched.
  if (lReader->ReadCurrentName().compare(Name(), Qt::CaseInsensitive) != 0 &&
      !lReader->MoveToChildSection(Name(), coNever))
    return false;
  // Left one level also when the store stood on the settings' own section already (the
  // document element, which the move leaves for the top).
  TSectionScope lSection = TSectionScope::Adopt(lReader.get(), true);
  // Properties set during the reading are announced together when this goes. The guard inside
  // ReadProperties only nests within it.
  TUpdateGuard lUpdate(this);
  double lNumber = 0;
  // A file without a version number is treated as being of the current version, while a missing
  // application version stays invalid.
  fLastReadVersion =
      lReader->ReadFloat(QStringLiteral("Version"), lNumber, true) ? TVersion::FromFloat(lNumber) : fCurrentVersion;
  fLastReadAppVersion = lReader->ReadFloat(QStringLiteral("AppVersion"), lNumber, true) ? TVersion::FromFloat(lNumber)
                                                                                        : TVersion::Invalid();
  if (fLastReadAppVersion.CompareTo(GetAppVersion(), true) != 0)
    BeforeCreateSettingsFile(fLastReadAppVersion);
  if (fCheckForUpdateOptions)
    ReadObjectOptions(fCheckForUpdateOptions.get(), lReader.get(), cCheckForUpdateOptions);
  const bool lResult = ReadProperties(lReader.get(), QString(), pReadRegisteredObjects);
  // A value other than 0 also ends the precedence of the Language switch in SetLanguage, so it may
  // be set only after the properties have been read.
  fLastReadTime = Now();
  return lResult;
}

bool TQivGlobalOptions::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  return ReadProperties(pReader, pPrefix, true);
}

bool TQivGlobalOptions::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix,
                                       bool pReadRegisteredObjects)
{
  TUpdateGuard lUpdate(this);
  const bool lResult = ReadPublishedProperties(this, pReader, pPrefix);
  if (pReadRegisteredObjects) {
    // Copies: reading an object may register or unregister others.
    const QList<TRegisteredObjectValue> lObjects(fRegisteredObjects->begin(), fRegisteredObjects->end());
    // The identifier goes in as the prefix and the name stays empty, so ReadObject looks for the
    // object under its own name within that section. An object "Grid" registered as "Layout" is
    // read from Grid inside Layout.
    for (const TRegisteredObjectValue& lEntry : lObjects)
      ReadObject(lEntry.ObjectRef, SectionOf(lEntry.Identifier), QString(), pReader);
    const QList<TRegisteredPropertyValue> lProperties(fRegisteredProperties->begin(), fRegisteredProperties->end());
    for (const TRegisteredPropertyValue& lEntry : lProperties)
      lEntry.Read(pReader);
  }
  // The values in memory come from a store again, so WriteProperties may write registered entries
  // once more. ResetToFactorySettings has to set the flag after its own call of this method.
  fSettingsReseted = false;
  return lResult;
}

void TQivGlobalOptions::WriteOptions()
{
  const Ref<IOptionsReaderWriter> lWriter = GetOptionsWriter();
  lWriter->MoveToFirstLevelSection();
  lWriter->WriteFloat(QStringLiteral("Version"), fCurrentVersion.ToFloat(), true);
  lWriter->WriteFloat(QStringLiteral("AppVersion"), AppVersionNumber(GetAppVersion()), true);
  if (fCheckForUpdateOptions && !fCheckForUpdateOptions->IsEmpty())
    WriteObjectOptions(fCheckForUpdateOptions.get(), lWriter.get(), cCheckForUpdateOptions);
  WriteProperties(lWriter.get(), QString());
  lWriter->EnsureWriteSettings(true);
  // Reached only when the store has been written. If that raised, the flag keeps its value, and a
  // store already marked dirty still counts as unsaved.
  fXMLIsDirty = false;
}

void TQivGlobalOptions::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  WritePublishedProperties(this, pWriter, pPrefix);
  // ResetToFactorySettings has removed the registered values from the store; writing them now
  // would bring them back. The next ReadProperties lifts the block.
  if (fSettingsReseted)
    return;
  const QList<TRegisteredObjectValue> lObjects(fRegisteredObjects->begin(), fRegisteredObjects->end());
  for (const TRegisteredObjectValue& lEntry : lObjects)
    WriteObject(lEntry.ObjectRef, SectionOf(lEntry.Identifier), QString(), pWriter);
  for (const TRegisteredPropertyValue& lEntry : *fRegisteredProperties) {
    // A value kept for a property now marked deprecated is removed from the file instead of being
    // written again.
    if (TRTTI::HasAttribute<TQIVDeprecatedAttribute>(lEntry.Property()))
      pWriter->DeleteOption(lEntry.Identifier);
    else
      lEntry.Write(pWriter);
  }
}

bool TQivGlobalOptions::CheckIfOptionsShouldBySaved()
{
  return CheckIfOptionsShouldBySaved(TQivCommandLineParser::ProcessArguments());
}

bool TQivGlobalOptions::CheckIfOptionsShouldBySaved(const QStringList& pCommandLine)
{
  // The order of the tests is the precedence: with both NOGUI and SaveSettings on the command line
  // the answer is true, because SaveSettings is looked at first.
  if (TQivCommandLineParser::FindSwitch(QStringLiteral("SaveSettings"), pCommandLine))
    return true;
  for (const char* lSwitch : {"NOGUI", "INSTALL", "UNINSTALL", "ForgetSettings"})
    if (TQivCommandLineParser::FindSwitch(QString::fromLatin1(lSwitch), pCommandLine))
      return false;
  if (!ApplicationShowMainForm())
    return false;
  return !TRunMode::Unattended();
}

bool TQivGlobalOptions::WriteOptionsIfIntended()
{
  if (!CheckIfOptionsShouldBySaved())
    return false;
  WriteOptions();
  return true;
}

void TQivGlobalOptions::ExportToXML(const QString& pFullPath)
{
  // Changing the file name drops the store, so WriteOptions opens a new one on the target. The old
  // name is put back on success and on failure alike; otherwise later saves would go to the
  // exported file.
  const QString lRemembered = fXMLFileName;
  if (!pFullPath.isEmpty())
    SetXMLFileName(pFullPath);
  try {
    WriteOptions();
  } catch (...) {
    SetXMLFileName(lRemembered);
    throw;
  }
  SetXMLFileName(lRemembered);
}

bool TQivGlobalOptions::ImportFromXML(const QString& pFullPath)
{
  // Checked up front because GetOptionsReader answers the registry presets for a missing file, and
  // the import would then load those.
  if (!TFile::Exists(pFullPath)) {
    TDialog::ShowError(QString(), ResStr("File not found: %1").arg(pFullPath));
    return false;
  }
  const QString lRemembered = fXMLFileName;
  SetXMLFileName(pFullPath);
  bool lResult = false;
  try {
    // Registered objects are read as well, unlike in Reload. The imported values stay in memory
    // after the name is restored, so the next WriteOptions puts them into the program's own file.
    lResult = ReadOptions(true);
  } catch (...) {
    SetXMLFileName(lRemembered);
    throw;
  }
  SetXMLFileName(lRemembered);
  return lResult;
}

void TQivGlobalOptions::ResetToFactorySettings()
{
  {
    // The inner block ends the update, so handlers are notified before the store is dropped at the
    // end of the method.
    TUpdateGuard lUpdate(this);
    const bool lAnyRegistered = !fRegisteredObjects->IsEmpty() || !fRegisteredProperties->IsEmpty();
    if (lAnyRegistered) {
      // Asked for only when something is registered, since it opens a store on the settings file
      // even if that file does not exist.
      const Ref<IOptionsReaderWriter> lStore = GetOptionsWriter();
      lStore->MoveToFirstLevelSection();
      for (const TRegisteredObjectValue& lEntry : *fRegisteredObjects) {
        // The object returns to its state at registration, and its section goes from the file too;
        // otherwise the next registration would read the old state back.
        lEntry.ResetToDefaultValue();
        lStore->DeleteOption(SectionOf(lEntry.Identifier));
      }
      for (const TRegisteredPropertyValue& lEntry : *fRegisteredProperties) {
        lEntry.ResetToDefaultValue();
        lStore->DeleteOption(lEntry.Identifier);
      }
      lStore->EnsureWriteSettings(true);
    }
    // Freed and made anew, because InitializeDefaults alone would keep the entries of the list of
    // answers not to ask again.
    FreeOwnedObjects();
    InitializeDefaults();
    const Ref<IOptionsReaderWriter> lPresets = CreateRegistryPresetReader();
    // Machine-wide presets are laid over the built-in defaults. Registered entries are excluded
    // because they have just received their own defaults.
    ReadProperties(lPresets.get(), QString(), false);
    // Has to follow ReadProperties, which sets the flag to false.
    fSettingsReseted = true;
    // The guard is still open, so this only records the level; the handlers hear of it when the
    // block ends.
    Changed(ualConfigChanged);
  }
  if (!fXMLFileName.isEmpty())
    DropOptionsReaderWriter();
}

void TQivGlobalOptions::Reload()
{
  // Without this, GetOptionsReader would return the store already open instead of opening the file
  // again. Registered objects keep their present state.
  DropOptionsReaderWriter();
  FreeOwnedObjects();
  InitializeDefaults();
  ReadOptions(false);
}

void TQivGlobalOptions::Assign(TPersistent* Source)
{
  // Assigning to itself would walk the dictionary while changing it.
  if (Source == this)
    return;
  auto* lSource = dynamic_cast<TQivGlobalOptions*>(Source);
  if (!lSource) {
    TComponent::Assign(Source);
    return;
  }
  TUpdateGuard lUpdate(this);
  AssignPublishedProperties(this, lSource, true);
  if (lSource->fDoNotAskAgainList) {
    if (!fDoNotAskAgainList)
      fDoNotAskAgainList = Make<TSerializableStringIntDictionary>(false);
    const Ref<IEnumerator<TPair<QString, int32_t>>> lPairs = lSource->fDoNotAskAgainList->GetEnumerator();
    // This loop adds keys or overwrites their values and removes none: {A=1, B=2} combined with
    // {B=3} gives {A=1, B=3}.
    while (lPairs->MoveNext()) {
      const TPair<QString, int32_t> lPair = lPairs->GetCurrent();
      fDoNotAskAgainList->AddOrSetValue(lPair.Key, lPair.Value);
    }
  }
  fRegisteredProperties->Assign(*lSource->fRegisteredProperties);
  fRegisteredObjects->Assign(*lSource->fRegisteredObjects);
}

// --- Change notification --------------------------------------------------------------------------

void TQivGlobalOptions::BeginUpdate()
{
  fUpdateCount.fetch_add(1, std::memory_order_acq_rel);
}

void TQivGlobalOptions::EndUpdate()
{
  // fetch_sub answers the count before the subtraction, so 1 marks the outermost call. With two
  // nested updates the first EndUpdate goes from 2 to 1 silently and the second from 1 to 0 and
  // notifies. The exchange takes the collected level and resets it in one step. Handlers are
  // called with ualRepaint even when nothing was reported meanwhile.
  if (fUpdateCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    Changed(fHighestUpdateLevel.exchange(ualRepaint, std::memory_order_acq_rel));
}

void TQivGlobalOptions::Changed(TUpdateLevel pUpdateLevel)
{
  // EndUpdate has already lowered the count to 0 when it calls here, so its notification takes
  // this path as well.
  if (fUpdateCount.load(std::memory_order_acquire) <= 0) {
    fOnChange.Invoke(static_cast<TObject*>(this), pUpdateLevel);
    // The process-wide settings also speak to the libraries below (presenters).
    if (Instance() == this)
      TModelSettingsChange::Notify(pUpdateLevel);
    return;
  }
  // Raises the stored level to the larger of the two. A failed exchange reloads lPending with the
  // level another thread has set, and the loop stops as soon as that is not lower than
  // pUpdateLevel.
  TUpdateLevel lPending = fHighestUpdateLevel.load(std::memory_order_acquire);
  while (lPending < pUpdateLevel &&
         !fHighestUpdateLevel.compare_exchange_weak(lPending, pUpdateLevel, std::memory_order_acq_rel)) {
  }
}

// --- Registered objects and properties ----------------------------------------------------------

void TQivGlobalOptions::RegisterObject(QObject* pObject, const QString& pIdentifier)
{
  if (!pObject)
    return;
  // The order matters: adding the entry records the object's present state as its default, and
  // only then is the stored state read into it. The other way round, a reset would restore the
  // stored state. Registering the same pair again adds nothing but reads the object again.
  fRegisteredObjects->Add(pIdentifier, pObject);
  ReadObject(pObject, SectionOf(pIdentifier), QString(), nullptr);
}

void TQivGlobalOptions::UnregisterObject(const QString& pIdentifier, bool pDeleteFromXML, QObject* pObject)
{
  fRegisteredObjects->Remove(pIdentifier, pObject);
  if (pDeleteFromXML) {
    const Ref<IOptionsReaderWriter> lStore = GetOptionsWriter();
    // A deletion works from the section the store stands in, so the store is brought back to the
    // top first.
    lStore->MoveToFirstLevelSection();
    lStore->DeleteOption(SectionOf(pIdentifier));
    // Saves all the settings, not just the deletion, and only if CheckIfOptionsShouldBySaved
    // allows it.
    WriteOptionsIfIntended();
  }
}

QObject* TQivGlobalOptions::GetRegisteredObject(const QString& pIdentifier) const
{
  // Letter case counts here, and of several objects with the same identifier the one registered
  // first is answered.
  for (const TRegisteredObjectValue& lEntry : *fRegisteredObjects)
    if (lEntry.Identifier == pIdentifier)
      return lEntry.ObjectRef;
  return nullptr;
}

void TQivGlobalOptions::RegisterProperty(QObject* pObject, const QString& pPropertyName, const QString& pIdentifier)
{
  if (!pObject)
    return;
  // An object named "Grid" with the property "Width" gets the identifier "Grid.Width".
  // UnregisterProperty takes identifiers only, so a caller who left it out here has to pass that
  // text there.
  const QString lIdentifier =
      pIdentifier.isEmpty() ? ObjectOwnName(pObject) + QLatin1Char('.') + pPropertyName : pIdentifier;
  // Records the property's present value as its default before the stored one is read below. An
  // unknown property raises here, with nothing added or read.
  const TRegisteredPropertyValue lEntry = fRegisteredProperties->Add(lIdentifier, pObject, pPropertyName);
  const Ref<IOptionsReaderWriter> lReader = GetOptionsReader();
  lEntry.Read(lReader.get());
}

void TQivGlobalOptions::UnregisterProperty(const QString& pIdentifier, bool pDeleteFromXML)
{
  // A null object stands for any, so every property registered under a matching identifier goes.
  UnregisterProperty(nullptr, pIdentifier, pDeleteFromXML);
}

void TQivGlobalOptions::UnregisterProperty(QObject* pObject, const QString& pIdentifier, bool pDeleteFromXML)
{
  fRegisteredProperties->Remove(pIdentifier, pObject);
  if (pDeleteFromXML) {
    const Ref<IOptionsReaderWriter> lStore = GetOptionsWriter();
    lStore->MoveToFirstLevelSection();
    lStore->DeleteOption(pIdentifier);
    WriteOptionsIfIntended();
  }
}

void TQivGlobalOptions::DiscardRegisteredObjects()
{
  // Only the entries are forgotten; the objects and the values stored in the file are left as they
  // are.
  fRegisteredObjects->Clear();
  fRegisteredProperties->Clear();
}

// --- Single values and objects -------------------------------------------------------------------

bool TQivGlobalOptions::ReadBool(const QString& pIdentifier, bool pDefaultValue)
{
  bool lValue = false;
  // The default is used only when the store does not find the value, so a stored false is not
  // mistaken for a missing one.
  return GetOptionsReader()->ReadBool(pIdentifier, lValue) ? lValue : pDefaultValue;
}

int32_t TQivGlobalOptions::ReadInteger(const QString& pIdentifier, int32_t pDefaultValue)
{
  int32_t lValue = 0;
  return GetOptionsReader()->ReadInteger(pIdentifier, lValue) ? lValue : pDefaultValue;
}

QString TQivGlobalOptions::ReadString(const QString& pIdentifier, const QString& pDefaultValue)
{
  QString lValue;
  return GetOptionsReader()->ReadString(pIdentifier, lValue) ? lValue : pDefaultValue;
}

void TQivGlobalOptions::WriteBool(const QString& pIdentifier, bool pValue)
{
  GetOptionsWriter()->WriteBool(pIdentifier, pValue);
  // Marks the store as holding unsaved values. Nothing here writes the file; WriteOptions does, or
  // BeforeDestruction in the modes that do not save everything.
  fXMLIsDirty = true;
}

void TQivGlobalOptions::WriteInteger(const QString& pIdentifier, int32_t pValue)
{
  GetOptionsWriter()->WriteInteger(pIdentifier, pValue);
  fXMLIsDirty = true;
}

void TQivGlobalOptions::WriteString(const QString& pIdentifier, const QString& pValue)
{
  GetOptionsWriter()->WriteString(pIdentifier, pValue);
  fXMLIsDirty = true;
}

QPoint TQivGlobalOptions::ReadPoint(const QString& pIdentifier, const QPoint& pDefaultValue)
{
  const Ref<IOptionsReaderWriter> lReader = GetOptionsReader();
  const TSectionScope lSection = EnterValueSection(lReader.get(), pIdentifier, coNever);
  if (!lSection.Entered())
    return pDefaultValue;
  // Each coordinate falls back on its own: with a default of (10, 20) and only X=5 stored, the
  // result is (5, 20).
  QPoint lResult = pDefaultValue;
  int32_t lValue = 0;
  if (lReader->ReadInteger(QStringLiteral("X"), lValue))
    lResult.setX(lValue);
  if (lReader->ReadInteger(QStringLiteral("Y"), lValue))
    lResult.setY(lValue);
  return lResult;
}

void TQivGlobalOptions::WritePoint(const QString& pIdentifier, const QPoint& pValue)
{
  const Ref<IOptionsReaderWriter> lWriter = GetOptionsWriter();
  {
    TSectionScope lSection(lWriter.get(), pIdentifier, coIfNotExists);
    lWriter->WriteInteger(QStringLiteral("X"), pValue.x());
    lWriter->WriteInteger(QStringLiteral("Y"), pValue.y());
  }
  fXMLIsDirty = true;
}

QRect TQivGlobalOptions::ReadRect(const QString& pIdentifier, const QRect& pDefaultValue)
{
  const Ref<IOptionsReaderWriter> lReader = GetOptionsReader();
  const TSectionScope lSection = EnterValueSection(lReader.get(), pIdentifier, coNever);
  if (!lSection.Entered())
    return pDefaultValue;
  int32_t lLeft = pDefaultValue.left();
  int32_t lTop = pDefaultValue.top();
  // The file holds the edges just past the rectangle, while QRect::right() and bottom() name the
  // last pixel inside. A QRect at 10, 20 with width 100 and height 50 has right 109 and bottom 69
  // and is stored as 110 and 70. The 1 is added to the defaults too, since the return line
  // subtracts it from either source.
  int32_t lRight = pDefaultValue.right() + 1;
  int32_t lBottom = pDefaultValue.bottom() + 1;
  int32_t lValue = 0;
  if (lReader->ReadInteger(QStringLiteral("Left"), lValue))
    lLeft = lValue;
  if (lReader->ReadInteger(QStringLiteral("Top"), lValue))
    lTop = lValue;
  if (lReader->ReadInteger(QStringLiteral("Right"), lValue))
    lRight = lValue;
  if (lReader->ReadInteger(QStringLiteral("Bottom"), lValue))
    lBottom = lValue;
  return QRect(QPoint(lLeft, lTop), QPoint(lRight - 1, lBottom - 1));
}

void TQivGlobalOptions::WriteRect(const QString& pIdentifier, const QRect& pValue)
{
  const Ref<IOptionsReaderWriter> lWriter = GetOptionsWriter();
  {
    const TSectionScope lSection = EnterValueSection(lWriter.get(), pIdentifier, coIfNotExists);
    lWriter->WriteInteger(QStringLiteral("Left"), pValue.left());
    lWriter->WriteInteger(QStringLiteral("Top"), pValue.top());
    // Stored one past QRect's own edges, which ReadRect takes back; both methods must change
    // together or a rectangle would grow or shrink with each save.
    lWriter->WriteInteger(QStringLiteral("Right"), pValue.right() + 1);
    lWriter->WriteInteger(QStringLiteral("Bottom"), pValue.bottom() + 1);
  }
  fXMLIsDirty = true;
}

namespace {
// Without a name the object goes under its own name; a prefix equal to that name is the
// object's own section rather than a section around it.
void ResolveObjectSection(QObject* pObject, QString& pPrefix, QString& pName)
{
  if (!pName.isEmpty())
    return;
  pName = ObjectOwnName(pObject);
  // With the prefix "mainform" and an object named "MainForm" the name becomes "mainform" and the
  // prefix empty, which gives one section rather than MainForm inside mainform. The prefix's
  // spelling is kept.
  if (pPrefix.compare(pName, Qt::CaseInsensitive) == 0) {
    pName = pPrefix;
    pPrefix.clear();
  }
}
} // namespace

void TQivGlobalOptions::WriteObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName,
                                    IOptionsReaderWriter* pWriter)
{
  if (!pObject)
    return;
  QString lPrefix = pPrefix;
  QString lName = pObjectName;
  ResolveObjectSection(pObject, lPrefix, lName);
  Ref<IOptionsReaderWriter> lOwnStore;
  // lOwnStore holds a reference until the method ends, so the plain pointer stays valid even if
  // the settings object drops its store meanwhile.
  if (!pWriter) {
    lOwnStore = GetOptionsWriter();
    pWriter = lOwnStore.get();
  }
  // An object that goes by the settings' own name is addressed from the top level, wherever the
  // store stands, and the store is returned there afterwards.
  const bool lIsSelf = lName.compare(Name(), Qt::CaseInsensitive) == 0;
  if (lIsSelf)
    pWriter->MoveToFirstLevelSection();
  {
    // A prefix that cannot be made leaves the object in the current section.
    TSectionScope lPrefixSection = TSectionScope::Path(pWriter, lPrefix, coIfNotExists);
    WriteObjectOptions(pObject, pWriter, lName);
  }
  if (lIsSelf)
    pWriter->MoveToFirstLevelSection();
  fXMLIsDirty = true;
}

bool TQivGlobalOptions::ReadObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName,
                                   IOptionsReaderWriter* pReader)
{
  if (!pObject)
    return false;
  QString lPrefix = pPrefix;
  QString lName = pObjectName;
  ResolveObjectSection(pObject, lPrefix, lName);
  Ref<IOptionsReaderWriter> lOwnStore;
  if (!pReader) {
    lOwnStore = GetOptionsReader();
    pReader = lOwnStore.get();
  }
  const bool lIsSelf = lName.compare(Name(), Qt::CaseInsensitive) == 0;
  if (lIsSelf)
    pReader->MoveToFirstLevelSection();
  bool lResult = false;
  {
    TSectionScope lPrefixSection = TSectionScope::Path(pReader, lPrefix, coNever);
    // Unlike writing, reading does not fall back to the current section: a missing prefix leaves
    // the object unchanged and answers false.
    if (!lPrefixSection.Entered())
      return false;
    lResult = ReadObjectOptions(pObject, pReader, lName);
  }
  if (lIsSelf)
    pReader->MoveToFirstLevelSection();
  return lResult;
}

bool TQivGlobalOptions::ReadObjectProperty(QObject* pObject, const QString& pPropertyName)
{
  const QMetaProperty lProperty = TRegisteredPropertyValue::FindProperty(pObject, pPropertyName);
  if (!lProperty.isValid())
    return false;
  const Ref<IOptionsReaderWriter> lStore = GetOptionsWriter();
  // The present value goes in by reference along with the object, and the property's own spelling
  // of its name is used for the lookup, not the caller's.
  QVariant lValue = lProperty.read(pObject);
  return ReadRttiValue(lStore.get(), lProperty.metaType(), lProperty, lValue, pObject,
                       QString::fromLatin1(lProperty.name()));
}

// --- Files and texts holding one object --------------------------------------------------------

void TQivGlobalOptions::WriteObjectToXML(QObject* pObject, const QString& pFullPath)
{
  // There is no explicit save. WriteObject sets fXMLIsDirty, and when this temporary object goes,
  // its BeforeDestruction flushes the store despite sbdNever.
  const Ref<TQivGlobalOptions> lOptions =
      Make<TQivGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(pFullPath, sbdNever, 0, false));
  lOptions->WriteObject(pObject, QString(), QString(), nullptr);
}

void TQivGlobalOptions::ReadObjectFromXML(QObject* pObject, const QString& pFullPath)
{
  ReadObjectPropertyFromXML(pObject, QString(), pFullPath);
}

void TQivGlobalOptions::ReadObjectPropertyFromXML(QObject* pObject, const QString& pPropertyName,
                                                  const QString& pFullPath)
{
  // Tested here because a settings object whose file is missing reads the registry presets, which
  // would silently fill the object from the wrong source.
  if (!TFile::Exists(pFullPath))
    throw EFOpenError(ResStr("File not found: %1").arg(pFullPath), 2);
  const Ref<TQivGlobalOptions> lOptions =
      Make<TQivGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(pFullPath, sbdNever, 0, false));
  if (pPropertyName.isEmpty())
    lOptions->ReadObject(pObject, QString(), QString(), nullptr);
  else
    lOptions->ReadObjectProperty(pObject, pPropertyName);
}

QString TQivGlobalOptions::WriteObjectToXMLString(QObject* pObject)
{
  return WriteObjectPropertyToXMLString(pObject, QString());
}

QString TQivGlobalOptions::WriteObjectPropertyToXMLString(QObject* pObject, const QString& pPropertyName)
{
  if (!pObject)
    return QString();
  const QString lName = ObjectOwnName(pObject);
  const Ref<TXMLOptionsReaderWriter> lStore = Make<TXMLOptionsReaderWriter>(QString(), lName, true, true, 0, true);
  // The text is the object's own element: a child of the document element, which the
  // text reader takes as its root again.
  lStore->MoveToFirstLevelSection();
  lStore->MoveToChildSection(lName, coAlways);
  // The store already stands in the object's element after the move above, so no further name is
  // given. The store then goes back to the top before the text is taken.
  WriteObjectOptions(pObject, lStore.get(), QString());
  lStore->MoveToFirstLevelSection();
  return lStore->GetXMLString(true, pPropertyName);
}

bool TQivGlobalOptions::ReadObjectFromXMLString(QObject* pObject, const QString& pXMLString)
{
  return ReadObjectPropertyFromXMLString(pObject, QString(), pXMLString);
}

bool TQivGlobalOptions::ReadObjectPropertyFromXMLString(QObject* pObject, const QString& pPropertyName,
                                                        const QString& pXMLString)
{
  QString lFileName;
  try {
    // SaveTextToNewFile insists on creating the file, so the name obtained here must not be in use
    // yet. Any standard exception in this block is logged and answered with false.
    lFileName = TTemporaryFiles::Get(QStringLiteral("ObjectFromXML"));
    SaveTextToNewFile(lFileName, pXMLString);
  } catch (const std::exception& lError) {
    TDebug::LogException(QStringLiteral("TQivGlobalOptions.ReadObjectPropertyFromXMLString"), &lError);
    return false;
  }
  try {
    // Only stream errors become false here; other exceptions reach the caller. A true answer means
    // the reading ran through, not that a value was found, since ReadObjectPropertyFromXML returns
    // nothing.
    ReadObjectPropertyFromXML(pObject, pPropertyName, lFileName);
  } catch (const EStreamError& lError) {
    TDebug::LogException(QStringLiteral("TQivGlobalOptions.ReadObjectPropertyFromXMLString"), &lError);
    return false;
  }
  return true;
}

const QMetaObject* TQivGlobalOptions::FindPersitentClass(const QString& pCallName)
{
  const QMetaObject* lClass = TRTTI::FindClass(pCallName);
  // An unknown name is logged and answered with nullptr, which the caller has to test.
  if (!lClass)
    TDebug::Log(QStringLiteral("TQivGlobalOptions.FindPersitentClass: ") + ResStr("Class %1 not found").arg(pCallName));
  return lClass;
}

// --- Properties by name ----------------------------------------------------------------------

QVariant TQivGlobalOptions::GetProperty(const QString& pPropertyName, bool pPreferStrings)
{
  const QMetaProperty lProperty = PublishedProperty(this, pPropertyName);
  if (!lProperty.isValid())
    throw EPropertyError(QStringLiteral("Unknown property: %1").arg(pPropertyName));
  const QVariant lValue = lProperty.read(this);
  if (pPreferStrings && lProperty.isEnumType()) {
    const QMetaEnum lEnum = lProperty.enumerator();
    const int lOrdinal = lValue.toInt();
    // A flag value can combine several keys, which valueToKeys joins with "|". For a plain enum
    // valueToKey gives null when no key has the number, and the result is then an empty text.
    const QByteArray lKeys = lEnum.isFlag() ? lEnum.valueToKeys(lOrdinal) : QByteArray(lEnum.valueToKey(lOrdinal));
    return QString::fromLatin1(lKeys);
  }
  return lValue;
}

void TQivGlobalOptions::SetPropertyValue(const QString& pPath, const QVariant& pValue)
{
  QVariant lValue = pValue;
  QString lText = lValue.toString();
  const std::shared_ptr<const TFormatSettings> lFormat = TFormatSettings::Current();
  // A date needs its separator twice, so with "." as separator "1.2.2024" is tried as a date and
  // "3.5" is not. One time separator is enough. Text that then fails to parse keeps its original
  // value.
  const bool lIsDate = lText.count(lFormat->DateSeparator) >= 2;
  const bool lIsTime = lText.contains(lFormat->TimeSeparator);
  if (lIsDate || lIsTime) {
    TDateTime lDateTime = 0;
    if (TryStrToDateTime(lText, lDateTime, *lFormat)) {
      lValue = lDateTime;
      // The digit test below must see the converted number: a date without a time is a whole
      // number and continues there as an integer.
      lText = lValue.toString();
    }
  }
  // The smallest type that fits is chosen: "2147483647" becomes a 32-bit value and "2147483648" a
  // 64-bit one. Digits beyond 64 bits fail toLongLong and stay as they were.
  if (IsDecimalDigits(lText)) {
    bool lOk = false;
    const qlonglong lNumber = lText.toLongLong(&lOk);
    if (lOk)
      lValue = (lNumber <= std::numeric_limits<int32_t>::max()) ? QVariant(static_cast<int32_t>(lNumber))
                                                                : QVariant(lNumber);
  }
  QObject* lTarget = nullptr;
  const QMetaProperty lProperty = PropertyOfPath(pPath, lTarget);
  // A read-only property is reported with the same error as an unknown one.
  if (!lProperty.isWritable())
    throw EPropertyError(QStringLiteral("Unknown property: %1").arg(pPath));
  if (!lProperty.write(lTarget, ConvertForProperty(lProperty, lValue)))
    throw EPropertyConvertError(QStringLiteral("Invalid property value \"%1\" for \"%2\"").arg(lText, pPath));
}

QMetaProperty TQivGlobalOptions::PropertyOfPath(const QString& pPath, QObject*& pTarget)
{
  QObject* lTarget = this;
  const QStringList lNames = pPath.split(QLatin1Char('\\'));
  // Only the names before the last are followed as objects: for "A\B" the loop reads A and B is
  // then looked up on the object found. A single name skips the loop and is looked up on the
  // settings themselves. Splitting gives at least one part, so constLast is valid even for an
  // empty path.
  for (qsizetype i = 0; i + 1 < lNames.size(); ++i) {
    const QMetaProperty lObjectProperty = PublishedProperty(lTarget, lNames.at(i));
    if (!lObjectProperty.isValid())
      throw EPropertyError(QStringLiteral("Unknown property: %1").arg(pPath));
    const QVariant lValue = lObjectProperty.read(lTarget);
    // An object property, or an interface property whose object is a published one.
    lTarget = TRTTI::ObjectOf(lValue);
    if (!lTarget)
      lTarget = dynamic_cast<QObject*>(TRTTI::InterfaceOf(lValue));
    if (!lTarget)
      throw EPropertyError(QStringLiteral("Unknown property: %1").arg(pPath));
  }
  const QMetaProperty lProperty = PublishedProperty(lTarget, lNames.constLast());
  if (!lProperty.isValid())
    throw EPropertyError(QStringLiteral("Unknown property: %1").arg(pPath));
  // Set only on success; when an error is raised the caller's pointer keeps its value.
  pTarget = lTarget;
  return lProperty;
}

bool TQivGlobalOptions::TrySetPropertyValue(const QString& pPath, const QVariant& pValue, bool pShowErrorDialogs)
{
  // Only the two property errors turn into false; any other exception passes through. The dialogs
  // are optional, the answer is the same without them.
  try {
    SetPropertyValue(pPath, pValue);
    return true;
  } catch (const EPropertyError&) {
    if (pShowErrorDialogs)
      TDialog::ShowError(QString(), ResStr("The given property \"%1\" does not exist").arg(pPath));
  } catch (const EPropertyConvertError&) {
    if (pShowErrorDialogs)
      TDialog::ShowError(
          QString(), ResStr("Unable to convert \"%1\" to a valid value of for \"%2\".").arg(pValue.toString(), pPath));
  }
  return false;
}

// --- Validation -----------------------------------------------------------------------------------

bool TQivGlobalOptions::ValidateValue(const QVariant& pValue)
{
  IInterface* lCandidate = nullptr;
  if (TPublishedObject* lObject = TRTTI::ObjectOf(pValue))
    lCandidate = lObject;
  else
    lCandidate = TRTTI::InterfaceOf(pValue);
  const Ref<IValidate> lValidate = Supports<IValidate>(lCandidate);
  // A value that does not offer IValidate, a plain number for instance, counts as valid.
  if (!lValidate || lValidate->IsValid())
    return true;
  fLastValidationMessage = lValidate->ErrorMessage();
  return false;
}

bool TQivGlobalOptions::IsValid()
{
  // Cleared at the start, so ErrorMessage does not validate again after a direct call of this
  // method, whatever the result.
  fRequiresValidation = false;
  for (const QMetaProperty& lProperty : TRTTI::GetPublishedProperties(metaObject())) {
    // Deprecated properties are skipped, so an old value in one of them cannot make the settings
    // invalid.
    if (!lProperty.isReadable() || TRTTI::HasAttribute<TQIVDeprecatedAttribute>(lProperty))
      continue;
    if (!ValidateValue(lProperty.read(this)))
      return false;
  }
  for (const TRegisteredObjectValue& lEntry : *fRegisteredObjects) {
    // Registered objects are plain QObjects; the cast gives null for one without interfaces, and
    // it is passed over.
    const Ref<IValidate> lValidate = Supports<IValidate>(dynamic_cast<IInterface*>(lEntry.ObjectRef));
    if (lValidate && !lValidate->IsValid()) {
      fLastValidationMessage = lValidate->ErrorMessage();
      return false;
    }
  }
  for (const TRegisteredPropertyValue& lEntry : *fRegisteredProperties) {
    const QMetaProperty lProperty = lEntry.Property();
    if (lProperty.isValid() && !ValidateValue(lProperty.read(lEntry.ObjectRef)))
      return false;
  }
  // Reached only when every check has passed, so the message of an earlier failure does not
  // outlive it. The checks above stop at the first failure and keep its message.
  fLastValidationMessage.clear();
  return true;
}

QString TQivGlobalOptions::ErrorMessage()
{
  // Validates only if that has not been done since the configuration was applied; otherwise the
  // message of the last validation is returned as it stands.
  if (fRequiresValidation)
    IsValid();
  return fLastValidationMessage;
}

// --- Other -------------------------------------------------------------------------------------------

TVersion TQivGlobalOptions::GetAppVersion()
{
  // Asked for once and then kept. While the product version is invalid, each call asks again.
  if (!fCurrentAppVersion.IsValid())
    fCurrentAppVersion = TVersion::ProductVersion();
  return fCurrentAppVersion;
}

double TQivGlobalOptions::AppVersionNumber(const TVersion& pVersion)
{
  const QString lText = QString::number(pVersion.fMajor) + QLatin1Char('.') + QString::number(pVersion.fMinor) +
                        QString::number(pVersion.fRevision);
  return lText.toDouble();
}

bool TQivGlobalOptions::SoftwareIsOutDated()
{
  if (!fCheckForUpdateOptions)
    return false;
  const TVersion lLatest = TVersion::FromFloat(fCheckForUpdateOptions->LatestOnlineVersion());
  const TVersion lRunning = GetAppVersion();
  // std::tie compares part by part from the left, as numbers: 2.10.0 is newer than 2.9.5 because
  // 10 is greater than 9. Equal versions give false.
  return std::tie(lLatest.fMajor, lLatest.fMinor, lLatest.fRevision) >
         std::tie(lRunning.fMajor, lRunning.fMinor, lRunning.fRevision);
}

QString TQivGlobalOptions::GetLanguage() const
{
  std::lock_guard lGuard(ProcessState().Lock);
  return ProcessState().Language;
}

void TQivGlobalOptions::SetLanguage(const QString& pValue)
{
  // Until the first reading has finished, a Language given on the command line wins and the value
  // from the file is dropped. Afterwards fLastReadTime is not 0 and a new choice is accepted.
  if (fLastReadTime == 0 && !TQivCommandLineParser::FindParameterAfterSwitch(
                                 QStringLiteral("Language"), TQivCommandLineParser::ProcessArguments(), 0, false)
                                 .isEmpty())
    return;
  std::lock_guard lGuard(ProcessState().Lock);
  ProcessState().Language = pValue;
}

void TQivGlobalOptions::SetClearCollectionsOnReading(bool pValue)
{
  // Passed on to the open store as well as kept for the next one, so the store need not be
  // dropped.
  fClearCollectionsOnReading = pValue;
  if (fOptionsReaderWriter)
    fOptionsReaderWriter->SetClearCollectionsOnReading(pValue);
}

void TQivGlobalOptions::SetRegRootKey(HKEY pValue)
{
  if (pValue == fRegRootKey)
    return;
  fRegRootKey = pValue;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetRegPath(const QString& pValue)
{
  // Registry paths ignore letter case, so a different spelling of the same path does not cost the
  // open store.
  if (pValue.compare(fRegPath, Qt::CaseInsensitive) == 0)
    return;
  fRegPath = pValue;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetRemoteHost(const QString& pValue)
{
  if (pValue.compare(fRemoteHost, Qt::CaseInsensitive) == 0)
    return;
  fRemoteHost = pValue;
  DropOptionsReaderWriter();
}

bool TQivGlobalOptions::RemoteConnected()
{
  // Answers false while no store is open; asking does not open one.
  return fOptionsReaderWriter && fOptionsReaderWriter->IsRemote();
}

void TQivGlobalOptions::SetNOGUI(bool pValue)
{
  fNOGUI = pValue;
  // Passing false leaves the main form's flag alone, so InitializeDefaults does not undo a form
  // hidden by other code.
  if (pValue)
    SetApplicationShowMainForm(false);
}

// Local file names are compared exactly: two names that differ in case are two files.
void TQivGlobalOptions::SetXMLFileName(const QString& pValue)
{
  if (pValue == fXMLFileName)
    return;
  QString lFileName = pValue;
  // A name with a slash is taken as given. A bare name goes to the program's directory only if the
  // file exists there already, otherwise to the application data directory.
  if (!lFileName.isEmpty() && !lFileName.contains(QLatin1Char('/'))) {
    const QString lBesideProgram = TSystem::GetExecutingDir() + lFileName;
    if (TFile::Exists(lBesideProgram))
      lFileName = lBesideProgram;
    else
      lFileName = TPath::GetAppDataPath(TPath::ApplicationTitle(), false, false) + lFileName;
  }
  // Compared again after the name is resolved: setting the same bare name a second time leads to
  // the same full path, and the open store is kept.
  if (lFileName == fXMLFileName)
    return;
  fXMLFileName = lFileName;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetXMLIndent(bool pValue)
{
  if (pValue == fXMLIndent)
    return;
  fXMLIndent = pValue;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetNumberOfBackupFiles(int32_t pValue)
{
  if (pValue == fNumberOfBackupFiles)
    return;
  fNumberOfBackupFiles = pValue;
  // An open store takes the new number directly; there is no need to drop it.
  if (fOptionsReaderWriter)
    fOptionsReaderWriter->SetNumberOfBackups(pValue);
}

void TQivGlobalOptions::SetRaiseFileWriteError(bool pValue)
{
  if (pValue == fRaiseFileWriteError)
    return;
  fRaiseFileWriteError = pValue;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetExclusiveUsage(bool pValue)
{
  if (pValue == fExclusiveUsage)
    return;
  fExclusiveUsage = pValue;
  DropOptionsReaderWriter();
}

void TQivGlobalOptions::SetOnConvertException(TConvertExceptionEvent pValue)
{
  fOnConvertException = std::move(pValue);
  // The new handler is not compared with the old one, so each call drops the store, even with the
  // same handler. CreateOptionsReaderWriter hands it to the next store.
  DropOptionsReaderWriter();
}

TSerializableStringIntDictionary* TQivGlobalOptions::DoNotAskAgainList() const
{
  return fDoNotAskAgainList.get();
}

void TQivGlobalOptions::SetDoNotAskAgainList(TSerializableStringIntDictionary* pValue)
{
  fDoNotAskAgainList = pValue;
}

bool TQivGlobalOptions::ApplicationShowMainForm() noexcept
{
  return gShowMainForm.load(std::memory_order_acquire);
}

void TQivGlobalOptions::SetApplicationShowMainForm(bool pValue) noexcept
{
  gShowMainForm.store(pValue, std::memory_order_release);
}

void TQivGlobalOptions::SetInstallerVerification(TInstallerVerification pVerification)
{
  // The destructor reads this at the moment it is about to start an installer, so the verification
  // has to be set before the settings object goes.
  std::lock_guard lGuard(ProcessState().Lock);
  ProcessState().InstallerVerification = std::move(pVerification);
}
