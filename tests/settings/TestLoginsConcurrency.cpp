#include "SettingsTestSupport.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"

#include <thread>
#include <vector>

namespace {

class LoginsConcurrencyTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    RegisterCryptProvider();
    TQivGlobalContainer::Build();
  }
};

// Each writer saves the shared dictionary into a store of its own and reads it back; one
// thread changes the dictionary meanwhile. The first writer resolves the crypt provider
// while others wait for the lock.
TEST_F(LoginsConcurrencyTest, WritersAndChangesShareOneLoginDictionary)
{
  auto lLogins = Make<TUserLoginDictionary>(false);
  lLogins->AddOrSetValue(QStringLiteral("base"), QStringLiteral("pw"));
  constexpr int cWriters = 3;
  std::vector<QStringList> lReadBack(cWriters);
  {
    std::vector<std::jthread> lThreads;
    for (int lIndex = 0; lIndex < cWriters; ++lIndex)
      lThreads.emplace_back([lLogins, &lReadBack, lIndex] {
        const Ref<TXMLOptionsReaderWriter> lStore =
            Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, true, 0, false);
        lLogins->WriteProperties(lStore.get(), QStringLiteral("UserLogins"));
        auto lRead = Make<TUserLoginDictionary>(true);
        lRead->ReadProperties(lStore.get(), QStringLiteral("UserLogins"));
        for (const QString& lKey : {QStringLiteral("base"), QStringLiteral("added")}) {
          QString lPassword;
          if (lRead->TryGetValue(lKey, lPassword))
            lReadBack[lIndex].append(lKey + u'=' + lPassword);
        }
      });
    lThreads.emplace_back([lLogins] {
      lLogins->AddOrSetValue(QStringLiteral("added"), QStringLiteral(""));
      QString lPassword;
      EXPECT_TRUE(lLogins->TryGetValue(QStringLiteral("base"), lPassword));
      EXPECT_EQ(lPassword, QStringLiteral("pw"));
    });
  }
  // Every writer saw the dictionary as it was before or after the change.
  for (const QStringList& lPairs : lReadBack)
    EXPECT_TRUE(lPairs == QStringList{QStringLiteral("base=pw")} ||
                lPairs == (QStringList{QStringLiteral("base=pw"), QStringLiteral("added=")}))
        << lPairs.join(u',').toStdString();
}

} // namespace
