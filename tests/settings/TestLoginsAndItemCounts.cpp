/*
 * Checks that stored logins, the pass phrase that encrypts them, estimated item counts and the
 * file-type-groups provider keep their rules when settings are written and read back. A test
 * either lets a dictionary write itself into an XML store and looks at the result through
 * StoredEntries, or builds a section with WriteEntries and lets the dictionary read it. LoginsOf
 * and CountsOf flatten a dictionary into a sorted string list, so one comparison covers its whole
 * content. The fixture puts a crypt provider into the global container and records the messages
 * written during the test, which lets tests check both the warnings and what the log must not
 * reveal.
 */
#include "SettingsTestSupport.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/system/Qiv.Registry.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QDomDocument>
#include <QFile>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// One stored value of a hand-written entry: a string, or a 64-bit integer.
struct TStoredValue
{
  // Converted with fromLatin1 in WriteEntries, so only plain ASCII names come out as written here.
  const char* Name;
  // The type held here picks the write call: only a long long goes to WriteInt64. 7LL is stored as
  // an integer, while a plain 7 would be an int and go through WriteString.
  QVariant Value;
};
using TStoredEntry = QList<TStoredValue>;

// Tests without a file name use the store in memory only. Those with one call EnsureWriteSettings
// before they open the same file through a second store.
Ref<TXMLOptionsReaderWriter> NewGlobalOptionsStore(const QString& pFileName = QString())
{
  Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(pFileName, QStringLiteral("GlobalOptions"), false, true, 0, true);
  lStore->SetOnConvertException(nullptr);
  return lStore;
}

// Writes the entries into the section pSection, one child "Item" each, as a file would hold
// them.
void WriteEntries(IOptionsReaderWriter* pStore, const QString& pSection, const QList<TStoredEntry>& pEntries)
{
  // A failed ASSERT leaves only this helper; the calling test goes on with whatever was written so
  // far.
  ASSERT_TRUE(pStore->MoveToChildSection(pSection, coIfNotExists));
  for (const TStoredEntry& lEntry : pEntries) {
    // coAlways gives every entry an Item of its own; reusing an existing Item would pile all the
    // entries into one element.
    ASSERT_TRUE(pStore->MoveToChildSection(QStringLiteral("Item"), coAlways));
    for (const TStoredValue& lValue : lEntry) {
      const QString lName = QString::fromLatin1(lValue.Name);
      if (lValue.Value.typeId() == QMetaType::LongLong)
        pStore->WriteInt64(lName, lValue.Value.toLongLong());
      else
        pStore->WriteString(lName, lValue.Value.toString());
    }
    // Back up to the section, otherwise the next Item would be nested inside this one.
    pStore->MoveToParentSection();
  }
  // Leaves the store at the level where the caller had it, so a following ReadProperties finds
  // pSection by name.
  pStore->MoveToParentSection();
}

// The entries of the section pSection of the store's document as "Item:name=value|...",
// in stored order, with the section's class tag first.
QStringList StoredEntries(const TXMLOptionsReaderWriter& pStore, const QString& pSection)
{
  QDomDocument lDocument;
  // Parses the store's current content from memory, so nothing has to be saved first. EXPECT is
  // used because ASSERT cannot return from a function that has a result.
  EXPECT_TRUE(lDocument.setContent(pStore.GetXMLBytes()));
  const QDomElement lSection = lDocument.documentElement().firstChildElement(pSection);
  // A missing section gives an empty list, while a section without entries still gives its Type
  // line. The size of the result is therefore one more than the number of entries.
  if (lSection.isNull())
    return {};
  QStringList lResult{QStringLiteral("Type=") + lSection.attribute(QStringLiteral("Type"))};
  for (QDomElement lItem = lSection.firstChildElement(); !lItem.isNull(); lItem = lItem.nextSiblingElement()) {
    QStringList lValues;
    for (QDomElement lValue = lItem.firstChildElement(); !lValue.isNull(); lValue = lValue.nextSiblingElement())
      lValues.append(lValue.tagName() + u'=' + lValue.text());
    // An entry with Key id and Value abc becomes "Item:Key=id|Value=abc".
    lResult.append(lItem.tagName() + u':' + lValues.join(u'|'));
  }
  return lResult;
}

// Enumerates the dictionary and sorts by key, so that no test depends on the enumeration order.
// QString compares by character code, which puts "/srv/Data" before "/srv/data".
template <class TValue>
QList<TPair<QString, TValue>> SortedPairs(TConcurrentSerializableDictionary<QString, TValue>& pDictionary)
{
  QList<TPair<QString, TValue>> lPairs;
  const auto lEnumerator = pDictionary.GetEnumerator();
  while (lEnumerator->MoveNext())
    lPairs.append(lEnumerator->GetCurrent());
  std::sort(lPairs.begin(), lPairs.end(), [](const auto& pLeft, const auto& pRight) { return pLeft.Key < pRight.Key; });
  return lPairs;
}

// Gives "key=password" per login; an empty password leaves the bare "guest=".
QStringList LoginsOf(TUserLoginDictionary& pDictionary)
{
  QStringList lResult;
  for (const auto& lPair : SortedPairs(pDictionary))
    lResult.append(lPair.Key + u'=' + lPair.Value);
  return lResult;
}

// Gives "path=files/folders", so five files and two folders under the root read "/=5/2".
QStringList CountsOf(TEstimatedItemCountDictionary& pDictionary)
{
  QStringList lResult;
  for (const auto& lPair : SortedPairs(pDictionary))
    lResult.append(QStringLiteral("%1=%2/%3").arg(lPair.Key).arg(lPair.Value.Files).arg(lPair.Value.Folders));
  return lResult;
}

// Uses a TCryptProvider of its own instead of the container's, so it works whatever a test has
// registered. The default argument is evaluated at each call and thus follows a pass phrase
// changed in between.
QString Encrypted(const QString& pText, const QString& pPassPhrase = SettingsPassPhrase())
{
  QString lResult;
  TCryptProvider().Encrypt(pText, pPassPhrase, lResult);
  return lResult;
}

// Shows the plain text behind a stored value without going through ReadProperties, which would
// already have turned a single tab into an empty password.
QString Decrypted(const QString& pText, const QString& pPassPhrase = SettingsPassPhrase())
{
  QString lResult;
  TCryptProvider().Decrypt(pText, pPassPhrase, lResult);
  return lResult;
}

// Records every message of the message manager.
class TRecordingHandler : public TAbstractMessageHandler
{
public:
  // Debug messages are to be recorded as well, because the checks for leaked secrets search
  // everything that was logged.
  TRecordingHandler() { SetMessageLevel(mlDebug); }
  QStringList Messages(TMessageLevel pLevel)
  {
    // DoWrite takes the same lock, so a message written by another thread cannot change the list
    // while it is copied.
    std::lock_guard lGuard(fLock);
    QStringList lResult;
    for (const auto& [lLevel, lText] : std::as_const(fMessages))
      if (lLevel == pLevel)
        lResult.append(lText);
    return lResult;
  }
  // Joins the messages of all levels, so a search for a secret is not limited to warnings.
  QString AllText()
  {
    std::lock_guard lGuard(fLock);
    QString lResult;
    for (const auto& [lLevel, lText] : std::as_const(fMessages))
      lResult += lText + u'\n';
    return lResult;
  }

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
               const QString&) override
  {
    std::lock_guard lGuard(fLock);
    // The exception text is kept with the message; a secret that leaked only through an exception
    // would otherwise go unnoticed.
    fMessages.append({pMessageLevel, pMessage + pExceptionText});
  }

private:
  // Guards fMessages in the two readers and in DoWrite.
  std::mutex fLock;
  QList<QPair<TMessageLevel, QString>> fMessages;
};

class LoginsAndItemCountsTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    // Registered before Build. Tests that change the registrations later call Build again.
    RegisterCryptProvider();
    TQivGlobalContainer::Build();
    TMessageManager::Enregister(fMessages);
  }
  void TearDown() override
  {
    // Taken out before the base class cleans up, so the message manager does not keep the handler
    // of a finished test.
    TMessageManager::Deregister(fMessages);
    TSettingsTestBase::TearDown();
  }

  // Splits each pair at its first equals sign: "guest=" gives an empty password, and "a=b=c" would
  // give the login a with the password b=c.
  static Ref<TUserLoginDictionary> Logins(const QStringList& pPairs = {})
  {
    auto lLogins = Make<TUserLoginDictionary>(false);
    for (const QString& lPair : pPairs)
      lLogins->AddOrSetValue(lPair.section(u'=', 0, 0), lPair.section(u'=', 1));
    return lLogins;
  }
  // Sets the preset for the whole machine; SetSettingsPassPhrase sets the user's value, which
  // takes precedence. The root key has to be chosen before OpenKey, as the path is relative to it.
  static void SetMachinePassPhrase(const QString& pValue)
  {
    TRegistry lRegistry;
    lRegistry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(lRegistry.OpenKey(TQivGlobalOptions::DefaultRegPath(), true));
    lRegistry.WriteString(QString::fromLatin1(cSettingsPassPhraseValueName), pValue);
  }

  // GoogleTest creates a new fixture object for each test, so every test starts with an empty
  // recording.
  Ref<TRecordingHandler> fMessages = Make<TRecordingHandler>();
};

// ---- Stored logins ------------------------------------------------------------------------

TEST_F(LoginsAndItemCountsTest, LoginsRoundTripThroughASettingsFileWithoutAnyPasswordInClear)
{
  // Covers an empty password, non-ASCII letters with characters that XML must escape, and two
  // tabs, which must not be mistaken for the single tab that stands for an empty password.
  const QStringList lPairs = {QStringLiteral("admin@nas.local=Zebra-Kite-4711"), QStringLiteral("guest="),
                              QStringLiteral("svc=Pässwörd <&> \"quoted\""), QStringLiteral("tabs=\t\t")};
  const QString lFile = fTemp.path() + QStringLiteral("/GlobalOptions.xml");
  {
    const auto lStore = NewGlobalOptionsStore(lFile);
    Logins(lPairs)->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
    // Puts the content on disk, where the rest of the test reads it.
    lStore->EnsureWriteSettings(false);
  }
  QFile lWritten(lFile);
  ASSERT_TRUE(lWritten.open(QIODevice::ReadOnly));
  const QString lText = QString::fromUtf8(lWritten.readAll());
  EXPECT_TRUE(lText.contains(QStringLiteral("Type=\"TQIVDiskSpaceGlobalOptions.TUserLoginDictionary\"")))
      << lText.toStdString();
  EXPECT_TRUE(lText.contains(QStringLiteral("admin@nas.local"))); // identifiers are not encrypted
  // Searches for fragments, because the whole second password would not be found even if stored in
  // clear: XML writes its < and & as entities.
  for (const char* lSecret : {"Zebra-Kite-4711", "Pässwörd", "quoted"})
    EXPECT_FALSE(lText.contains(QString::fromUtf8(lSecret))) << lSecret;

  auto lRead = Logins({QStringLiteral("other=kept")});
  EXPECT_TRUE(lRead->ReadProperties(NewGlobalOptionsStore(lFile).get(), QStringLiteral("UserLogins")));
  QStringList lExpected = lPairs + QStringList{QStringLiteral("other=kept")}; // reading merges
  // Sorting whole strings gives the key order of LoginsOf here, since the five keys differ in
  // their first letter.
  lExpected.sort();
  EXPECT_EQ(LoginsOf(*lRead), lExpected);
  EXPECT_TRUE(fMessages->Messages(mlWarning).isEmpty());
}

TEST_F(LoginsAndItemCountsTest, EachLoginIsAnItemWithTheKeyAndTheEncryptedPasswordEmptyAsOneTab)
{
  struct TCase
  {
    const char* Password;
    const char* StoredPlainText; // what the stored value decrypts to
  };
  // The first two cases store the same text, so a password of one tab reads back as empty; two
  // tabs stay two tabs.
  const TCase lCases[] = {{"", "\t"}, {"\t", "\t"}, {"\t\t", "\t\t"}, {" ", " "}, {"secret", "secret"}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(QString::fromUtf8(lCase.Password).toStdString());
    const auto lStore = NewGlobalOptionsStore();
    Logins({QStringLiteral("id=") + QString::fromUtf8(lCase.Password)})
        ->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
    const QStringList lEntries = StoredEntries(*lStore, QStringLiteral("UserLogins"));
    // The Type line and the one login.
    ASSERT_EQ(lEntries.size(), 2);
    // Everything after the first colon is kept, since a stored value may contain colons itself.
    const QStringList lValues = lEntries.at(1).section(u':', 1).split(u'|');
    ASSERT_EQ(lValues.size(), 2) << lEntries.at(1).toStdString();
    EXPECT_EQ(lEntries.at(1).section(u':', 0, 0), QStringLiteral("Item"));
    EXPECT_EQ(lValues.at(0), QStringLiteral("Key=id"));
    ASSERT_TRUE(lValues.at(1).startsWith(QStringLiteral("Value=")));
    // Skips the six characters of "Value=". Decrypted text is compared, not the stored text, so
    // the test does not depend on how the encryption encodes it.
    EXPECT_EQ(Decrypted(lValues.at(1).mid(6)), QString::fromUtf8(lCase.StoredPlainText));
  }
}

TEST_F(LoginsAndItemCountsTest, ADecryptedTabReadsAsTheEmptyPasswordAnyOtherTextUnchanged)
{
  struct TCase
  {
    const char* StoredPlainText;
    const char* Password;
  };
  // Only a text of exactly one tab is converted; a tab after a space and a stored empty text come
  // back as they are.
  const TCase lCases[] = {{"\t", ""}, {"\t\t", "\t\t"}, {" \t", " \t"}, {"", ""}, {"pw", "pw"}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(QString::fromUtf8(lCase.StoredPlainText).toStdString());
    const auto lStore = NewGlobalOptionsStore();
    WriteEntries(lStore.get(), QStringLiteral("UserLogins"),
                 {{{"Key", QStringLiteral("id")}, {"Value", Encrypted(QString::fromUtf8(lCase.StoredPlainText))}}});
    auto lLogins = Logins();
    EXPECT_TRUE(lLogins->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));
    // A start value that no case expects, so an empty password must really have been set by
    // TryGetValue.
    QString lPassword = QStringLiteral("unset");
    EXPECT_TRUE(lLogins->TryGetValue(QStringLiteral("id"), lPassword));
    EXPECT_EQ(lPassword, QString::fromUtf8(lCase.Password));
  }
}

TEST_F(LoginsAndItemCountsTest, AnUndecryptablePasswordSkipsOnlyItsLoginWithAWarning)
{
  const QString lOtherPhrase = QStringLiteral("{00000000-1111-2222-3333-444444444444}");
  const QString lGarbage = QStringLiteral("KV1:bm90IHJlYWxseQ==");
  const auto lStore = NewGlobalOptionsStore();
  WriteEntries(lStore.get(), QStringLiteral("UserLogins"),
               {
                   {{"Key", QStringLiteral("first")}, {"Value", Encrypted(QStringLiteral("one"))}},
                   {{"Key", QStringLiteral("foreign")}, {"Value", Encrypted(QStringLiteral("x"), lOtherPhrase)}},
                   {{"Key", QStringLiteral("damaged")}, {"Value", lGarbage}},
                   {{"Key", QStringLiteral("plain")}, {"Value", QStringLiteral("clear-text")}},
                   {{"Key", QStringLiteral("novalue")}},
                   {{"Value", Encrypted(QStringLiteral("nokey"))}},
                   {{"Key", QStringLiteral("last")}, {"Value", Encrypted(QStringLiteral("two"))}},
               });
  // A login already known keeps its password when the stored one cannot be read.
  auto lLogins = Logins({QStringLiteral("foreign=before")});

  // True because two logins could be read. Where the only stored login fails, as in the test of
  // the pass phrase in force, the result is false.
  EXPECT_TRUE(lLogins->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));

  // The entries without a Value or without a Key add no login, and the warnings expected below
  // show that they are passed over silently.
  EXPECT_EQ(LoginsOf(*lLogins),
            (QStringList{QStringLiteral("first=one"), QStringLiteral("foreign=before"), QStringLiteral("last=two")}));
  QStringList lExpected;
  // One warning per login that failed to decrypt, in stored order.
  for (const char* lKey : {"foreign", "damaged", "plain"})
    lExpected.append(QStringLiteral("The stored password of the login \"%1\" could not be decrypted. The login was "
                                    "skipped; its stored text is kept in the settings file.")
                         .arg(QString::fromUtf8(lKey)));
  EXPECT_EQ(fMessages->Messages(mlWarning), lExpected);
  // The log learns nothing of the stored texts or the pass phrase.
  const QString lLog = fMessages->AllText();
  for (const QString& lSecret : {lGarbage, QStringLiteral("clear-text"), SettingsPassPhrase()})
    EXPECT_FALSE(lLog.contains(lSecret)) << lSecret.toStdString();
}

TEST_F(LoginsAndItemCountsTest, UndecryptableLoginsAreWrittenBackAsStoredUntilReplaced)
{
  const QString lForeign = Encrypted(QStringLiteral("x"), QStringLiteral("another phrase"));
  const auto lStore = NewGlobalOptionsStore();
  WriteEntries(lStore.get(), QStringLiteral("UserLogins"),
               {
                   {{"Key", QStringLiteral("readable")}, {"Value", Encrypted(QStringLiteral("one"))}},
                   {{"Key", QStringLiteral("foreign")}, {"Value", lForeign}},
                   {{"Key", QStringLiteral("replaced")}, {"Value", QStringLiteral("KV1:bm90IHJlYWxseQ==")}},
               });
  auto lLogins = Logins();
  EXPECT_TRUE(lLogins->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));
  EXPECT_EQ(LoginsOf(*lLogins), QStringList{QStringLiteral("readable=one")});
  // Setting a new password must also discard the unreadable text kept for this login, or both
  // would be written.
  lLogins->AddOrSetValue(QStringLiteral("replaced"), QStringLiteral("new"));

  // A new store, so the foreign entry can only come from what the dictionary kept, not from
  // leftovers in the first document.
  const auto lSaved = NewGlobalOptionsStore();
  lLogins->WriteProperties(lSaved.get(), QStringLiteral("UserLogins"));
  QStringList lEntries = StoredEntries(*lSaved, QStringLiteral("UserLogins"));
  // The Type line, the two logins the dictionary knows and the one kept text.
  ASSERT_EQ(lEntries.size(), 4);
  // Kept texts follow the known logins, hence the last index. The order of the other two is left
  // open.
  EXPECT_EQ(lEntries.at(3), QStringLiteral("Item:Key=foreign|Value=") + lForeign);

  // Read back: the replaced login has its new password, the foreign one is still kept.
  auto lRead = Logins();
  lRead->ReadProperties(lSaved.get(), QStringLiteral("UserLogins"));
  EXPECT_EQ(LoginsOf(*lRead), (QStringList{QStringLiteral("readable=one"), QStringLiteral("replaced=new")}));
  // Empty again, which proves that the kept text survives a second round of reading and writing.
  const auto lSavedAgain = NewGlobalOptionsStore();
  lRead->WriteProperties(lSavedAgain.get(), QStringLiteral("UserLogins"));
  EXPECT_TRUE(StoredEntries(*lSavedAgain, QStringLiteral("UserLogins"))
                  .contains(QStringLiteral("Item:Key=foreign|Value=") + lForeign));
}

TEST_F(LoginsAndItemCountsTest, ADamagedHiveCostsNoLoginAndNamesItself)
{
  // Must differ from the default phrase: with the default in force, losing the hive would change
  // nothing and the login would still decrypt.
  SetSettingsPassPhrase(QStringLiteral("my own phrase"));
  const QString lFile = fTemp.path() + QStringLiteral("/GlobalOptions.xml");
  {
    const auto lStore = NewGlobalOptionsStore(lFile);
    Logins({QStringLiteral("admin@nas=Zebra-Kite-4711")})->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
    lStore->EnsureWriteSettings(false);
  }
  const QStringList lBefore = StoredEntries(*NewGlobalOptionsStore(lFile), QStringLiteral("UserLogins"));
  ASSERT_EQ(lBefore.size(), 2);
  // Takes all that follows "|Value=", the encrypted text that must not show up in the log.
  const QString lStoredText = lBefore.at(1).section(QStringLiteral("|Value="), 1);
  ASSERT_FALSE(lStoredText.isEmpty());

  const QString lHive = fRegistry.UserHive();
  // The complete content is needed again at the end to repair the hive.
  const QByteArray lHiveText = TRegistryTestFolder::ReadFile(lHive);
  ASSERT_FALSE(lHiveText.isEmpty());
  // Cutting the file in half leaves a hive that exists but cannot be parsed, unlike a missing one,
  // which counts as having no value.
  TRegistryTestFolder::WriteFile(lHive, lHiveText.left(lHiveText.size() / 2));

  {
    // Read and save again, as the program does at start and at exit.
    const auto lStore = NewGlobalOptionsStore(lFile);
    auto lLogins = Logins();
    lLogins->ReadProperties(lStore.get(), QStringLiteral("UserLogins"));
    // The user's phrase is out of reach, so the login cannot be decrypted. Writing must
    // nevertheless put its stored text back.
    EXPECT_EQ(lLogins->GetCount(), 0);
    lLogins->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
    lStore->EnsureWriteSettings(false);
  }
  EXPECT_EQ(StoredEntries(*NewGlobalOptionsStore(lFile), QStringLiteral("UserLogins")), lBefore);
  const QStringList lWarnings = fMessages->Messages(mlWarning);
  // Reading and writing both need the pass phrase, yet the damaged hive is to be named in a single
  // warning. Warnings about the login itself do not contain the path and are not counted.
  EXPECT_EQ(
      std::count_if(lWarnings.begin(), lWarnings.end(), [&](const QString& pText) { return pText.contains(lHive); }), 1)
      << lWarnings.join(u'\n').toStdString();
  const QString lLog = fMessages->AllText();
  for (const QString& lSecret : {lStoredText, QStringLiteral("Zebra-Kite-4711"), QStringLiteral("my own phrase")})
    EXPECT_FALSE(lLog.contains(lSecret)) << lSecret.toStdString();

  // Repaired, the hive gives the pass phrase again and the login decrypts.
  TRegistryTestFolder::WriteFile(lHive, lHiveText);
  // A new dictionary, so the password can only come from the file, which went through a save while
  // the hive was damaged.
  auto lRead = Logins();
  EXPECT_TRUE(lRead->ReadProperties(NewGlobalOptionsStore(lFile).get(), QStringLiteral("UserLogins")));
  EXPECT_EQ(LoginsOf(*lRead), QStringList{QStringLiteral("admin@nas=Zebra-Kite-4711")});
}

TEST_F(LoginsAndItemCountsTest, AnUnreadableHiveIsNamedWithThePassPhraseThatWasUsed)
{
  const QString lDefault = QString::fromLatin1(cDefaultSettingsPassPhrase);
  EXPECT_EQ(ReadSettingsPassPhrase().UnreadableHive, QString()); // no hive file yet
  SetMachinePassPhrase(QStringLiteral("machine"));
  TRegistryTestFolder::WriteFile(fRegistry.UserHive(), "{ damaged");
  // The user's hive is consulted first. As it cannot be read, the machine's value is used and the
  // user's hive is reported along with it.
  TSettingsPassPhrase lRead = ReadSettingsPassPhrase();
  EXPECT_EQ(lRead.Value, QStringLiteral("machine"));
  EXPECT_EQ(lRead.UnreadableHive, fRegistry.UserHive());

  TRegistryTestFolder::WriteFile(fRegistry.MachineHive(), "[");
  // With both hives damaged only the default remains, and the one reported is still the user's,
  // the first that failed.
  lRead = ReadSettingsPassPhrase();
  EXPECT_EQ(lRead.Value, lDefault);
  EXPECT_EQ(lRead.UnreadableHive, fRegistry.UserHive());

  // A user's value read from a whole hive makes the machine's hive irrelevant.
  ::unlink(EncodeFileName(fRegistry.UserHive()).constData());
  // The damaged user hive was deleted just before, so this writes a new, readable one while the
  // machine's hive is still damaged.
  SetSettingsPassPhrase(QStringLiteral("user"));
  lRead = ReadSettingsPassPhrase();
  EXPECT_EQ(lRead.Value, QStringLiteral("user"));
  EXPECT_EQ(lRead.UnreadableHive, QString());
  ::unlink(EncodeFileName(fRegistry.MachineHive()).constData());
  EXPECT_EQ(SettingsPassPhrase(), QStringLiteral("user"));
}

TEST_F(LoginsAndItemCountsTest, TheSettingsPassPhraseIsTheUsersElseTheMachinePresetElseTheDefault)
{
  const QString lDefault = QString::fromLatin1(cDefaultSettingsPassPhrase);
  // A GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(lDefault.size(), 38);
  EXPECT_FALSE(QUuid::fromString(lDefault).isNull());
  EXPECT_EQ(SettingsPassPhrase(), lDefault);

  SetMachinePassPhrase(QStringLiteral("machine"));
  EXPECT_EQ(SettingsPassPhrase(), QStringLiteral("machine"));
  SetSettingsPassPhrase(QStringLiteral("user"));
  EXPECT_EQ(SettingsPassPhrase(), QStringLiteral("user"));
  // An empty value withdraws the user's phrase, so the machine's preset shows through again.
  SetSettingsPassPhrase(QString());
  EXPECT_EQ(SettingsPassPhrase(), QStringLiteral("machine"));
  SetMachinePassPhrase(QString()); // an empty preset counts as none
  EXPECT_EQ(SettingsPassPhrase(), lDefault);
}

TEST_F(LoginsAndItemCountsTest, EachEncryptionAndDecryptionUsesThePassPhraseInForce)
{
  auto lLogins = Logins({QStringLiteral("id=pw")});
  const auto lStore = NewGlobalOptionsStore();
  SetSettingsPassPhrase(QStringLiteral("first phrase"));
  lLogins->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));

  SetSettingsPassPhrase(QStringLiteral("second phrase"));
  auto lRead = Logins();
  // The stored text was made with the first phrase, so nothing can be read under the second. A
  // phrase cached by an earlier call would hide this.
  EXPECT_FALSE(lRead->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));
  EXPECT_EQ(lRead->GetCount(), 0);
  EXPECT_EQ(fMessages->Messages(mlWarning).size(), 1);

  // The same object writes with the new phrase; the new text reads back under it.
  lLogins->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));
  EXPECT_EQ(LoginsOf(*lRead), QStringList{QStringLiteral("id=pw")});
}

TEST_F(LoginsAndItemCountsTest, TheCryptProviderIsResolvedOnceAndAMissingOneRaises)
{
  // Shared with the delegate, which the container holds, so the counter lives as long as either of
  // them needs it.
  auto lCreated = std::make_shared<std::atomic<int>>(0);
  // Takes the place of the provider registered in SetUp; the Build below puts it into effect.
  TQivGlobalContainer::RegisterType<ICryptProvider, TCryptProvider>().DelegateTo([lCreated](const QVariantList&) {
    ++*lCreated;
    return Ref<IInterface>(Ref<ICryptProvider>(Make<TCryptProvider>()));
  });
  TQivGlobalContainer::Build();
  auto lLogins = Logins({QStringLiteral("a=1"), QStringLiteral("b=2")});
  const auto lStore = NewGlobalOptionsStore();
  lLogins->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
  EXPECT_TRUE(lLogins->ReadProperties(lStore.get(), QStringLiteral("UserLogins")));
  // Two logins written and two read make four uses of the provider, but the delegate ran once.
  EXPECT_EQ(lCreated->load(), 1);

  // Without a provider neither writing nor reading a stored password goes on silently.
  TQivGlobalContainer::Finalize();
  // The container is running again but without an ICryptProvider. The checks below use new
  // dictionaries, since lLogins has already resolved its provider.
  TQivGlobalContainer::Build();
  EXPECT_THROW(
      Logins({QStringLiteral("a=1")})->WriteProperties(NewGlobalOptionsStore().get(), QStringLiteral("UserLogins")),
      EResolveException);
  // lStore still holds the two logins written above, so reading gets as far as needing the
  // provider.
  EXPECT_THROW(Logins()->ReadProperties(lStore.get(), QStringLiteral("UserLogins")), EResolveException);
}

// ---- Estimated item counts --------------------------------------------------------------

TEST_F(LoginsAndItemCountsTest, ItemCountsRoundTripAsPathFilesAndFolders)
{
  auto lCounts = Make<TEstimatedItemCountDictionary>(false);
  lCounts->AddOrSetValue(QStringLiteral("/"), TItemCount{5, 2});
  // Both numbers exceed the signed 32-bit maximum of 2147483647, so a count narrowed to int
  // anywhere on the way would show. The path differs from the next one only in case, and the two
  // must stay separate entries.
  lCounts->AddOrSetValue(QStringLiteral("/srv/Data"), TItemCount{5000000000LL, 3000000000LL});
  lCounts->AddOrSetValue(QStringLiteral("/srv/data"), TItemCount{0, 0});
  const auto lStore = NewGlobalOptionsStore();
  lCounts->WriteProperties(lStore.get(), QStringLiteral("EstimatedItemCount"));

  QStringList lStored = StoredEntries(*lStore, QStringLiteral("EstimatedItemCount"));
  ASSERT_FALSE(lStored.isEmpty());
  // Removed before sorting, so that only the entries are put in order.
  EXPECT_EQ(lStored.takeFirst(), QStringLiteral("Type=TEstimatedItemCountDictionary"));
  lStored.sort();
  // The root comes last because whole lines are sorted: after the common "Item:Path=/" the s of
  // srv comes before the bar. CountsOf sorts by path alone and puts the root first.
  EXPECT_EQ(lStored, (QStringList{QStringLiteral("Item:Path=/srv/Data|Files=5000000000|Folders=3000000000"),
                                  QStringLiteral("Item:Path=/srv/data|Files=0|Folders=0"),
                                  QStringLiteral("Item:Path=/|Files=5|Folders=2")}));

  auto lRead = Make<TEstimatedItemCountDictionary>(false);
  // Not in the store, so it shows that reading merges into the existing counts.
  lRead->AddOrSetValue(QStringLiteral("/home"), TItemCount{1, 1});
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("EstimatedItemCount")));
  EXPECT_EQ(CountsOf(*lRead),
            (QStringList{QStringLiteral("/=5/2"), QStringLiteral("/home=1/1"),
                         QStringLiteral("/srv/Data=5000000000/3000000000"), QStringLiteral("/srv/data=0/0")}));
}

TEST_F(LoginsAndItemCountsTest, ItemCountsReadPathAndFoldersAndIgnoreKeyAndValue)
{
  const auto lStore = NewGlobalOptionsStore();
  // The counts are given as LL so that WriteEntries stores them as integers.
  WriteEntries(
      lStore.get(), QStringLiteral("EstimatedItemCount"),
      {
          {{"Path", QStringLiteral("/full")}, {"Files", 7LL}, {"Folders", 3LL}},
          {{"Path", QStringLiteral("/nofiles")}, {"Folders", 4LL}},
          {{"Path", QStringLiteral("/nofolders")}, {"Files", 9LL}},
          {{"Key", QStringLiteral("/keyvalue")}, {"Value", 1LL}, {"Files", 1LL}, {"Folders", 1LL}},
          {{"Path", QStringLiteral("/named")}, {"Key", QStringLiteral("/other")}, {"Value", 5LL}, {"Folders", 6LL}},
      });
  auto lCounts = Make<TEstimatedItemCountDictionary>(false);
  EXPECT_TRUE(lCounts->ReadProperties(lStore.get(), QStringLiteral("EstimatedItemCount")));
  // Path and Folders are required, while missing Files count as 0. "/nofolders" and the entry with
  // only a Key are therefore dropped, and "/named" gets 0 files because its Value of 5 is not
  // taken as a count.
  EXPECT_EQ(CountsOf(*lCounts),
            (QStringList{QStringLiteral("/full=7/3"), QStringLiteral("/named=0/6"), QStringLiteral("/nofiles=0/4")}));
}

// ---- File-type-groups provider ---------------------------------------------------------

TEST_F(LoginsAndItemCountsTest, EveryResolvedProviderAnswersTheLiveGroupsOfTheSettings)
{
  // Added to what SetUp registered, so the container has to be built again before anything is
  // resolved.
  RegisterDiskSpaceOptionsServices();
  TQivGlobalContainer::Build();
  const auto lFirst = TQivGlobalContainer::Resolve<IFileTypeGroupsProvider>();
  // Resolving works without settings; only asking for the groups raises.
  EXPECT_THROW(lFirst->GetFileTypeGroups(), EInvalidOperation); // no settings object yet

  const auto lSettings = Make<TQIVDiskSpaceGlobalOptions>(
      nullptr, TGlobalOptionsConfig::Create(fTemp.path() + QStringLiteral("/Options.xml"), sbdNever, 0, false));
  const auto lSecond = TQivGlobalContainer::Resolve<IFileTypeGroupsProvider>();
  EXPECT_NE(ObjectIdentity(lFirst.get()), ObjectIdentity(lSecond.get())); // a new provider per resolution
  IFileTypeGroups* lLive = lSettings->FileTypes();
  ASSERT_NE(lLive, nullptr);
  // lFirst was resolved before the settings existed and still answers their groups, so a provider
  // must look them up at each call and not when it is created.
  EXPECT_EQ(lFirst->GetFileTypeGroups().get(), lLive);
  EXPECT_EQ(lSecond->GetFileTypeGroups().get(), lLive);
}

} // namespace
