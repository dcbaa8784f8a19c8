/*
 * Picks the language of the user interface, loads its gettext catalogue and tells subscribers when
 * it changes. At startup the command line decides, else the user's locale variables matched
 * against the catalogues found on disk, else English. Every change goes through
 * SetCurrentLanguage, which checks the code, reads the catalogue, installs it, and only then
 * records the language and runs the handlers. One process-wide state behind a mutex holds the
 * current code and the subscriptions; the list of available languages is not kept but read from
 * the folders at each call.
 */
#include "core/system/Qiv.Localization.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Localization.Catalogue.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <vector>

namespace {

struct TLocalizationState
{
  // Guards the fields below. It is not recursive, so no method may call GetCurrentLanguage or
  // Subscribe while holding it.
  std::mutex Lock;
  bool Initialized = false;
  QString Current = QStringLiteral("en");
  std::vector<std::pair<int, TLocalization::TChangeHandler>> Handlers;
  // Counts up and is never reused, so an old number cannot remove a later subscriber. The first is
  // 1.
  int NextSubscription = 1;
};

// Built on the first call, so it does not depend on the order in which the static objects of other
// units are made.
TLocalizationState& State()
{
  static TLocalizationState sState;
  return sState;
}

// For comparison only: " PT_br " gives "pt-br". The code that is stored keeps the spelling of the
// catalogue folder.
QString Normalized(const QString& pLang)
{
  return pLang.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The code of a locale name: "de_AT.UTF-8@euro" gives "de-AT"; C and POSIX give "".
QString CodeOfLocale(QString pLocale)
{
  for (const QChar lEnd : {QLatin1Char('@'), QLatin1Char('.')}) {
    const qsizetype lAt = pLocale.indexOf(lEnd);
    if (lAt >= 0)
      pLocale.truncate(lAt);
  }
  pLocale = pLocale.trimmed().replace(QLatin1Char('_'), QLatin1Char('-'));
  if (pLocale.isEmpty() || pLocale == QLatin1String("C") || pLocale == QLatin1String("POSIX"))
    return QString();
  return pLocale;
}

// Regions served by a zh-Hans catalogue. Plain "zh" stands in both lists, and
// BestPreferredLanguage tests this one first, so "zh" prefers zh-Hans when both scripts are
// available.
const QStringList cSimplifiedChinese{QStringLiteral("zh-CN"), QStringLiteral("zh-SG"), QStringLiteral("zh")};
const QStringList cTraditionalChinese{QStringLiteral("zh-TW"), QStringLiteral("zh-HK"), QStringLiteral("zh-MO"),
                                      QStringLiteral("zh")};

// Reads and checks the catalogue at pPath: nullptr with the reason in pError.
std::shared_ptr<const TGettextCatalogue> ReadCatalogue(const QString& pPath, QString& pError)
{
  struct stat lStatus
  {
  };
  const int lFile = OpenRegularFileAt(AT_FDCWD, EncodeFileName(pPath).constData(), &lStatus, false);
  if (lFile < 0) {
    pError = QString::fromLocal8Bit(strerror(errno));
    return nullptr;
  }
  QByteArray lData;
  const bool lRead = ReadRegularFile(lFile, TGettextCatalogue::cMaxFileSize, lData);
  // Saved before close, which may overwrite errno.
  const int lError = errno;
  close(lFile);
  if (!lRead) {
    pError = QString::fromLocal8Bit(strerror(lError));
    return nullptr;
  }
  return TGettextCatalogue::Parse(std::move(lData), pError);
}

} // namespace

void TLocalization::Initialize(const QStringList& pArguments)
{
  {
    // The block releases the lock before SetCurrentLanguage takes it again. The flag is set first,
    // so a second caller returns at once, possibly before the language has been chosen.
    TLocalizationState& lState = State();
    const std::lock_guard lGuard(lState.Lock);
    if (lState.Initialized)
      return;
    lState.Initialized = true;
  }
  SetCurrentLanguage(StartupLanguage(pArguments));
}

QString TLocalization::StartupLanguage(const QStringList& pArguments)
{
  // The switch's text is returned unchecked and the user's preferences are then not consulted;
  // SetCurrentLanguage ignores a code that is not available, which leaves the current language in
  // place.
  const QString lSwitch = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("Language"), pArguments);
  if (!lSwitch.isEmpty())
    return lSwitch;
  const QStringList lAvailable = GetAvailableLanguages();
  TDebug::Log(QStringLiteral("Available languages: ") + lAvailable.join(QLatin1Char(';')) + QLatin1Char(';'));
  const QString lBest = BestPreferredLanguage(lAvailable, UserPreferredLanguages());
  return lBest.isEmpty() ? QStringLiteral("en") : lBest;
}

QString TLocalization::GetCurrentLanguage()
{
  TLocalizationState& lState = State();
  const std::lock_guard lGuard(lState.Lock);
  return lState.Current;
}

void TLocalization::SetCurrentLanguage(const QString& pLang)
{
  const QString lLang = Normalized(pLang);
  TDebug::Log(QStringLiteral("SetCurrentLanguage(): ") + pLang);
  // The state starts with "en", so choosing English at startup ends here without loading anything
  // or calling a handler.
  if (lLang.compare(GetCurrentLanguage(), Qt::CaseInsensitive) == 0)
    return;
  // Takes the spelling found on disk: "pt_br" is normalized to "pt-br" and becomes "pt-BR" if the
  // folder is named pt_BR.
  QString lCode;
  for (const QString& lAvailable : GetAvailableLanguages())
    if (lAvailable.compare(lLang, Qt::CaseInsensitive) == 0)
      lCode = lAvailable;
  if (lCode.isEmpty())
    return;

  // Stays null for "en", whose texts need no catalogue. For another language a failed read returns
  // before anything has changed, so the old language and its catalogue remain in use.
  std::shared_ptr<const TGettextCatalogue> lCatalogue;
  if (lLang != QLatin1String("en")) {
    const QString lPath = CataloguePath(lCode);
    QString lError;
    lCatalogue = ReadCatalogue(lPath, lError);
    if (!lCatalogue) {
      TDebug::Log(QStringLiteral("The catalogue \"%1\" was refused: %2").arg(lPath, lError));
      return;
    }
  }
  SetResourceCatalogue(lCatalogue);

  // Handlers are copied under the lock and called after it. One that is unsubscribed in the
  // meantime can therefore still be called once more, and what it refers to must outlive that
  // call.
  std::vector<TChangeHandler> lHandlers;
  {
    TLocalizationState& lState = State();
    const std::lock_guard lGuard(lState.Lock);
    lState.Current = lCode;
    for (const auto& lEntry : lState.Handlers)
      lHandlers.push_back(lEntry.second);
  }
  // No lock is held while the subscribers run: they may subscribe or read the language.
  for (const TChangeHandler& lHandler : lHandlers)
    lHandler(lCode);
}

bool TLocalization::IsTranslated()
{
  return !GetCurrentLanguage().startsWith(QLatin1String("en"), Qt::CaseInsensitive);
}

QStringList TLocalization::CatalogueFolders()
{
  // A non-empty variable replaces both default folders rather than adding to them. Order matters:
  // CataloguePath takes its match from the earliest folder that has one.
  const QByteArray lFromEnvironment = qgetenv("KORVALIN_LOCALE_DIR");
  if (!lFromEnvironment.isEmpty()) {
    QStringList lFolders;
    for (const QByteArray& lFolder : lFromEnvironment.split(':'))
      if (!lFolder.isEmpty())
        lFolders << DecodeFileName(lFolder);
    return lFolders;
  }
  const QString lExecutableFolder = TPath::GetExecutingModuleDir();
  return {lExecutableFolder + QStringLiteral("/../share/locale"), lExecutableFolder + QStringLiteral("/locale")};
}

QString TLocalization::CataloguePath(const QString& pLang)
{
  const QString lFile = QStringLiteral("/LC_MESSAGES/") + QLatin1String(cTextDomain) + QStringLiteral(".mo");
  for (const QString& lFolder : CatalogueFolders()) {
    // Catalogue folders name regions with "_" (pt_BR) or, as the program does, with "-".
    QStringList lNames{pLang, QString(pLang).replace(QLatin1Char('-'), QLatin1Char('_'))};
    bool lFound = false;
    QString lMatch;
    // Lists the folder instead of testing fixed paths because names are matched without regard to
    // case while the file system may distinguish it. The path is built from the name as found, and
    // returning false ends the listing.
    ListFolder(lFolder, TFollowLinks::Yes, [&](int, const char* pName, unsigned char) {
      const QString lName = DecodeFileName(pName);
      if (lNames.contains(lName, Qt::CaseInsensitive) &&
          PathExists(lFolder + QLatin1Char('/') + lName + lFile, TItemKind::RegularFile, TFollowLinks::No)) {
        lMatch = lFolder + QLatin1Char('/') + lName + lFile;
        lFound = true;
      }
      return !lFound;
    });
    if (lFound)
      return lMatch;
  }
  return QString();
}

QStringList TLocalization::GetAvailableLanguages()
{
  // English needs no catalogue and is always offered. Being in the list first, it also keeps a
  // folder named "en" from adding a second entry.
  QStringList lCodes{QStringLiteral("en")};
  const QString lFile = QStringLiteral("/LC_MESSAGES/") + QLatin1String(cTextDomain) + QStringLiteral(".mo");
  for (const QString& lFolder : CatalogueFolders())
    ListFolder(lFolder, TFollowLinks::Yes, [&](int, const char* pName, unsigned char) {
      const QString lName = DecodeFileName(pName);
      const QString lCode = QString(lName).replace(QLatin1Char('_'), QLatin1Char('-'));
      // Compared after "_" became "-", so pt_BR and pt-BR, in one folder or in two, give one
      // entry.
      if (!lCodes.contains(lCode, Qt::CaseInsensitive) &&
          PathExists(lFolder + QLatin1Char('/') + lName + lFile, TItemKind::RegularFile, TFollowLinks::No))
        lCodes << lCode;
      return true;
    });
  std::sort(lCodes.begin(), lCodes.end(),
            [](const QString& pLeft, const QString& pRight) { return pLeft.compare(pRight, Qt::CaseInsensitive) < 0; });
  return lCodes;
}

QStringList TLocalization::UserPreferredLanguages()
{
  QStringList lLanguages;
  for (const QByteArray& lCode : qgetenv("LANGUAGE").split(':')) {
    const QString lLanguage = CodeOfLocale(QString::fromLocal8Bit(lCode));
    if (!lLanguage.isEmpty() && !lLanguages.contains(lLanguage, Qt::CaseInsensitive))
      lLanguages << lLanguage;
  }
  // Only the first variable that is set counts, even if it names no language: with LC_ALL=C and
  // LANG=de_DE.UTF-8, LANG is not read. The entries of LANGUAGE come before it.
  for (const char* lVariable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QByteArray lValue = qgetenv(lVariable);
    if (lValue.isEmpty())
      continue;
    const QString lLanguage = CodeOfLocale(QString::fromLocal8Bit(lValue));
    if (!lLanguage.isEmpty() && !lLanguages.contains(lLanguage, Qt::CaseInsensitive))
      lLanguages << lLanguage;
    break;
  }
  return lLanguages;
}

// The user's order decides, not that of the available codes. With de and en available, "de-AT" is
// not found itself but its first two letters are, so the result is "de"; "pt-PT" is passed over if
// only pt-BR exists. An empty result means that no preference fits.
QString TLocalization::BestPreferredLanguage(const QStringList& pCodes, const QStringList& pPreferred)
{
  // Adds the regions a script catalogue can serve, so that "zh-TW" passes the test below when only
  // zh-Hant exists. lSpelling searches pCodes alone, so these additions are never mistaken for
  // catalogues.
  QStringList lWidened = pCodes;
  if (pCodes.contains(QStringLiteral("zh-Hans"), Qt::CaseInsensitive))
    lWidened << cSimplifiedChinese;
  if (pCodes.contains(QStringLiteral("zh-Hant"), Qt::CaseInsensitive))
    lWidened << cTraditionalChinese;
  const auto lSpelling = [&](const QString& pCode) {
    for (const QString& lCode : pCodes)
      if (lCode.compare(pCode, Qt::CaseInsensitive) == 0)
        return lCode;
    return QString();
  };
  for (const QString& lPreferred : pPreferred) {
    const bool lExact = lWidened.contains(lPreferred, Qt::CaseInsensitive);
    if (!lExact && !lWidened.contains(lPreferred.left(2), Qt::CaseInsensitive))
      continue;
    if (const QString lOwn = lSpelling(lPreferred); !lOwn.isEmpty())
      return lOwn;
    if (cSimplifiedChinese.contains(lPreferred, Qt::CaseInsensitive) && !lSpelling(QStringLiteral("zh-Hans")).isEmpty())
      return lSpelling(QStringLiteral("zh-Hans"));
    if (cTraditionalChinese.contains(lPreferred, Qt::CaseInsensitive) &&
        !lSpelling(QStringLiteral("zh-Hant")).isEmpty())
      return lSpelling(QStringLiteral("zh-Hant"));
    if (lExact)
      return lPreferred;
    const QString lShort = lSpelling(lPreferred.left(2));
    return lShort.isEmpty() ? lPreferred.left(2) : lShort;
  }
  return QString();
}

QString TLocalization::GetNativeName(const QString& pLangID)
{
  QString lName = pLangID;
  lName.replace(QLatin1Char('-'), QLatin1Char('_'));
  // QLocale falls back to the C locale for a name it does not know; the code itself then serves as
  // the name.
  const QLocale lLocale(lName);
  if (lLocale.language() == QLocale::C || lLocale.language() == QLocale::AnyLanguage)
    return pLangID;
  QString lNative = lLocale.nativeLanguageName();
  if (lNative.isEmpty())
    return pLangID;
  // QLocale fills in a likely territory even when the code names only a script, so without this
  // test zh-Hans would be shown with a country.
  const bool lScript = pLangID.compare(QLatin1String("zh-Hans"), Qt::CaseInsensitive) == 0 ||
                       pLangID.compare(QLatin1String("zh-Hant"), Qt::CaseInsensitive) == 0;
  if (pLangID.contains(QLatin1Char('-')) && !lScript && !lLocale.nativeTerritoryName().isEmpty())
    lNative += QStringLiteral(" (") + lLocale.nativeTerritoryName() + QLatin1Char(')');
  return lNative;
}

QString TLocalization::GetLangID(const QString& pNativeName)
{
  const QStringList lAvailable = GetAvailableLanguages();
  for (const QString& lCode : lAvailable)
    if (GetNativeName(lCode).compare(pNativeName, Qt::CaseInsensitive) == 0)
      return lCode;
  // The second pass accepts names whose first letter was capitalized by the system locale's rules.
  // These can differ from the caseless comparison above: Turkish rules turn "i" into a dotted
  // capital.
  const QLocale lSystem = QLocale::system();
  for (const QString& lCode : lAvailable) {
    QString lNative = GetNativeName(lCode);
    if (!lNative.isEmpty())
      lNative = lSystem.toUpper(lNative.left(1)) + lNative.mid(1);
    if (lNative == pNativeName)
      return lCode;
  }
  throw EInvalidArgumentValue(QStringLiteral("pNativeName"), pNativeName,
                              QStringLiteral("No available language found!"));
}

int TLocalization::Subscribe(TChangeHandler pHandler)
{
  TLocalizationState& lState = State();
  const std::lock_guard lGuard(lState.Lock);
  const int lSubscription = lState.NextSubscription++;
  lState.Handlers.emplace_back(lSubscription, std::move(pHandler));
  return lSubscription;
}

// An unknown or already removed number changes nothing.
void TLocalization::Unsubscribe(int pSubscription)
{
  TLocalizationState& lState = State();
  const std::lock_guard lGuard(lState.Lock);
  std::erase_if(lState.Handlers, [pSubscription](const auto& pEntry) { return pEntry.first == pSubscription; });
}
