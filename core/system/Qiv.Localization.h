// TLocalization: the user-interface language. It is chosen once at start-up (the switch
// Language, otherwise the user's languages from LANGUAGE and the locale of messages),
// can be switched later, and tells its subscribers when it changed. English is built in;
// every other language is a GNU gettext catalogue "korvalin.mo" in
// "<folder>/<code>/LC_MESSAGES/" of a catalogue folder (CatalogueFolders), whose texts
// ResStr then returns (core/base/Qiv.Localization.Catalogue.h). A catalogue that cannot be
// read or whose plural forms are broken is refused, and the language stays as it was.
//
// Language codes are a language, optionally "-" and a region or script ("pt-BR",
// "zh-Hans"); they are compared with letter case ignored.
//
// The language is switched on the main thread; the subscribers run inside
// SetCurrentLanguage, in the order they subscribed.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TLocalization
{
public:
  TLocalization() = delete;

  // The file name of every catalogue.
  static constexpr const char* cTextDomain = "korvalin";

  // Start-up, called once by the composition root with the program's arguments: sets the
  // language of StartupLanguage. Further calls do nothing.
  static void Initialize(const QStringList& pArguments);
  // The value of the switch Language; without one, the best of the user's languages among
  // the available ones (BestPreferredLanguage), "en" when none is.
  static QString StartupLanguage(const QStringList& pArguments);

  static QString GetCurrentLanguage();
  // Switches to pLang ("_" read as "-"): nothing happens when it is the current language,
  // not available, or its catalogue is refused; otherwise ResStr returns its texts from now
  // on and the subscribers are told.
  static void SetCurrentLanguage(const QString& pLang);
  // The current language does not begin with "en".
  static bool IsTranslated();

  // "en" and the codes that have a catalogue in a catalogue folder, sorted.
  static QStringList GetAvailableLanguages();
  // KORVALIN_LOCALE_DIR when set (a list separated by ":"), otherwise "share/locale" beside
  // the executable's folder and "locale" in it.
  static QStringList CatalogueFolders();
  // The catalogue file of pLang in the first folder that has one; empty when none has.
  static QString CataloguePath(const QString& pLang);

  // The user's languages in their order: LANGUAGE (codes separated by ":"), then the locale
  // of messages (LC_ALL, else LC_MESSAGES, else LANG), each as a code ("de_AT.UTF-8@euro"
  // gives "de-AT"); the locales C and POSIX name no language.
  static QStringList UserPreferredLanguages();
  // The first of pPreferred that pCodes hold, exactly or by its first two letters; the
  // Chinese locales count for "zh-Hans" (zh-CN, zh-SG) and "zh-Hant" (zh-TW, zh-HK, zh-MO).
  // The code answered is pCodes' spelling; empty when none fits.
  static QString BestPreferredLanguage(const QStringList& pCodes, const QStringList& pPreferred);

  // The language's name in that language ("Deutsch", "português (Brasil)"); the code itself
  // when the system knows no name for it.
  static QString GetNativeName(const QString& pLangID);
  // The available code whose native name is pNativeName (letter case ignored, also after
  // upper-casing the name's first letter); raises EInvalidArgumentValue "No available
  // language found!" otherwise.
  static QString GetLangID(const QString& pNativeName);

  // Called with the new code after each change of the language.
  using TChangeHandler = std::function<void(const QString& pLang)>;
  // Returns the subscription's number, for Unsubscribe.
  static int Subscribe(TChangeHandler pHandler);
  static void Unsubscribe(int pSubscription);
};
