/*
 * Checks a text encryption provider in both directions: it must read back what it wrote, and also
 * read texts built independently with OpenSSL. An encrypted text is a four-character prefix and
 * the Base64 form of salt, nonce, ciphertext and tag; helpers take that body out and wrap it
 * again, so that single bytes can be changed. Refused input goes through one shared check that
 * wants the exception, an untouched result and a message without the given texts. The fixture
 * makes a provider for each test and finalizes the global container afterwards.
 */
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// The wrong pass phrase used further down differs from this one in its last digit before the
// brace, so a near miss is tested.
const QString cPassPhrase = QStringLiteral("{3A0F6C1E-7D42-4B9A-9E15-2C8D5F60B7A1}");

QString Encrypted(ICryptProvider& pProvider, const QString& pText, const QString& pPassPhrase = cPassPhrase)
{
  QString lResult;
  pProvider.Encrypt(pText, pPassPhrase, lResult);
  return lResult;
}

QString Decrypted(ICryptProvider& pProvider, const QString& pText, const QString& pPassPhrase = cPassPhrase)
{
  QString lResult;
  pProvider.Decrypt(pText, pPassPhrase, lResult);
  return lResult;
}

QByteArray Body(const QString& pEncrypted)
{
  // Skips the four characters of the prefix. The rest is Base64 and thus ASCII, so Latin-1 loses
  // nothing.
  return QByteArray::fromBase64(pEncrypted.mid(4).toLatin1());
}

QString WithBody(const QByteArray& pBody)
{
  // The inverse of Body: standard alphabet with padding, the one spelling that decryption is
  // expected to accept.
  return QStringLiteral("KV1:") + QString::fromLatin1(pBody.toBase64());
}

// Builds an encrypted text by hand from the published format: salt(16) | nonce(12) |
// AES-256-GCM ciphertext | tag(16), key by PBKDF2-HMAC-SHA256 with 100,000 iterations,
// "KV1:" as additional data. Texts written by earlier builds look like this.
QString HandMade(const QByteArray& pPlain, const QString& pPassPhrase)
{
  // The offsets follow from these sizes: salt at 0, nonce at 16, ciphertext at 28, tag right
  // behind the ciphertext. An empty text gives 44 bytes.
  QByteArray lBody(16 + 12 + pPlain.size() + 16, '\0');
  auto* lBytes = reinterpret_cast<unsigned char*>(lBody.data());
  // Fills salt and nonce with one call, 16 + 12 bytes.
  EXPECT_EQ(RAND_bytes(lBytes, 28), 1);
  const QByteArray lPassPhrase = pPassPhrase.toUtf8();
  unsigned char lKey[32];
  // The pass phrase goes in as UTF-8 with its length in bytes, and the salt is the first 16 bytes
  // of the body.
  EXPECT_EQ(
      PKCS5_PBKDF2_HMAC(lPassPhrase.constData(), int(lPassPhrase.size()), lBytes, 16, 100000, EVP_sha256(), 32, lKey),
      1);
  EVP_CIPHER_CTX* lContext = EVP_CIPHER_CTX_new();
  int lLength = 0;
  // The nonce starts behind the salt. Its 12 bytes are the default length for GCM, so no length
  // has to be set.
  EXPECT_EQ(EVP_EncryptInit_ex(lContext, EVP_aes_256_gcm(), nullptr, lKey, lBytes + 16), 1);
  // A null output buffer marks the input as additional data: covered by the tag, not encrypted. It
  // has to be passed before the plain text.
  EXPECT_EQ(EVP_EncryptUpdate(lContext, nullptr, &lLength, reinterpret_cast<const unsigned char*>("KV1:"), 4), 1);
  EXPECT_EQ(EVP_EncryptUpdate(lContext, lBytes + 28, &lLength,
                              reinterpret_cast<const unsigned char*>(pPlain.constData()), int(pPlain.size())),
            1);
  // Adds no bytes in GCM mode but completes the tag, so it has to run before the tag is fetched.
  EXPECT_EQ(EVP_EncryptFinal_ex(lContext, lBytes + 28 + lLength, &lLength), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(lContext, EVP_CTRL_GCM_GET_TAG, 16, lBytes + 28 + pPlain.size()), 1);
  EVP_CIPHER_CTX_free(lContext);
  return WithBody(lBody);
}

class CryptProvider : public ::testing::Test
{
protected:
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  // Raises ECryptProviderException without touching the out text or naming a secret.
  void ExpectRefused(const std::function<void(QString&)>& pCall, const QStringList& pSecrets, const char* pCase)
  {
    SCOPED_TRACE(pCase);
    // A marker text: if it is still there at the end, the refused call did not write to its
    // result.
    QString lResult = QStringLiteral("untouched");
    try {
      pCall(lResult);
      // Records the failure without leaving the function, so the marker is still checked below.
      ADD_FAILURE() << "no exception";
    } catch (const ECryptProviderException& lError) {
      EXPECT_FALSE(lError.Message().isEmpty());
      for (const QString& lSecret : pSecrets) {
        // Every string contains the empty one, so an empty entry would fail the check for no
        // reason.
        if (!lSecret.isEmpty()) {
          EXPECT_FALSE(lError.Message().contains(lSecret)) << lError.Message().toStdString();
        }
      }
    }
    EXPECT_EQ(lResult, QStringLiteral("untouched"));
  }

  Ref<ICryptProvider> fProvider = Make<TCryptProvider>();
};

TEST_F(CryptProvider, RoundTripsEveryText)
{
  QString lLong;
  // Adds an ASCII letter and a Cyrillic-range character per step: 100,000 characters, or 150,000
  // bytes in UTF-8.
  for (int lIndex = 0; lIndex < 50000; ++lIndex)
    lLong.append(QChar(u'a' + lIndex % 26)).append(QChar(0x0400 + lIndex % 200));
  struct TCase
  {
    const char* Name;
    QString Text;
    QString PassPhrase;
  };
  const TCase cCases[] = {
      {"empty", QString(), cPassPhrase},
      {"the empty marker, one tab", QStringLiteral("\t"), cPassPhrase},
      {"non-ASCII", QStringLiteral("Grüße Δ 日本語 \u00A0\r\n"), cPassPhrase},
      {"private use and undecodable file-name bytes", QStringLiteral("\uE000\uEF80\uEFFF\uF8FF"), cPassPhrase},
      {"surrogate pair", QStringLiteral("x\U0001F600y\U0010FFFD"), cPassPhrase},
      {"leading byte-order mark", QStringLiteral("\uFEFFsecret"), cPassPhrase},
      {"embedded NUL", QString(QStringLiteral("a")).append(QChar(0)).append(QStringLiteral("b")), cPassPhrase},
      {"long", lLong, cPassPhrase},
      {"non-ASCII pass phrase", QStringLiteral("s3cret"), QStringLiteral("Paßwort \U0001F511")},
      {"one-character pass phrase", QStringLiteral("s3cret"), QStringLiteral("x")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lEncrypted = Encrypted(*fProvider, lCase.Text, lCase.PassPhrase);
    EXPECT_TRUE(lEncrypted.startsWith(QStringLiteral("KV1:")));
    // GCM does not pad, so the body is the UTF-8 length plus 44: six ASCII characters give 50
    // bytes.
    EXPECT_EQ(Body(lEncrypted).size(), 16 + 12 + lCase.Text.toUtf8().size() + 16);
    EXPECT_EQ(Decrypted(*fProvider, lEncrypted, lCase.PassPhrase), lCase.Text);
  }
}

TEST_F(CryptProvider, EncryptingOneTextTwiceGivesDifferentTexts)
{
  const QString lFirst = Encrypted(*fProvider, QStringLiteral("s3cret"));
  const QString lSecond = Encrypted(*fProvider, QStringLiteral("s3cret"));
  EXPECT_NE(lFirst, lSecond);
  // Salt and nonce both change, not only one of them.
  EXPECT_NE(Body(lFirst).left(16), Body(lSecond).left(16));
  // Looks at the nonce alone, bytes 16 to 27, since a fresh salt by itself would already make the
  // whole texts differ.
  EXPECT_NE(Body(lFirst).mid(16, 12), Body(lSecond).mid(16, 12));
  EXPECT_EQ(Decrypted(*fProvider, lFirst), QStringLiteral("s3cret"));
  EXPECT_EQ(Decrypted(*fProvider, lSecond), QStringLiteral("s3cret"));
}

TEST_F(CryptProvider, DecryptsTextsMadeToThePublishedFormat)
{
  EXPECT_EQ(Decrypted(*fProvider, HandMade(QByteArray("p\xC3\xA4ss\tw\xE2\x82\xAC"
                                                      "rd"),
                                           cPassPhrase)),
            QStringLiteral("päss\tw€rd"));
  // A body without ciphertext is valid and gives an empty text, not a refusal.
  EXPECT_EQ(Decrypted(*fProvider, HandMade(QByteArray(), cPassPhrase)), QString());

  // Authentic, but no UTF-8: refused instead of handed out with replacement characters.
  const QByteArray cNotUtf8[] = {QByteArray("\xFF"), QByteArray("ab\xE2\x82"), QByteArray("\xED\xA0\x80")};
  // The byte FF never occurs in UTF-8, E2 82 is a three-byte sequence cut short, and ED A0 80
  // spells a surrogate. The tag is right in all three, so the refusal has to come from the UTF-8
  // check.
  for (const QByteArray& lPlain : cNotUtf8)
    ExpectRefused([&](QString& pResult) { fProvider->Decrypt(HandMade(lPlain, cPassPhrase), cPassPhrase, pResult); },
                  {cPassPhrase}, lPlain.toHex().constData());
}

TEST_F(CryptProvider, RefusesChangedForeignAndMisreadTexts)
{
  const QString lPlain = QStringLiteral("s3cret");
  // Six bytes make a body of 50, which leaves two bytes over after the last full group of three,
  // hence one "=" at the end. A text of another length could end without padding.
  const QString lGood = Encrypted(*fProvider, lPlain);
  const QByteArray lBody = Body(lGood);
  // The Base64 ends in padding, so that taking it away is a real case.
  ASSERT_TRUE(lGood.endsWith(QLatin1Char('=')));
  // Flips the lowest bit of one byte in a copy. The offsets used below, 0, 16, 28 and the last
  // byte, hit salt, nonce, ciphertext and tag in turn.
  const auto lFlipped = [&lBody](qsizetype pOffset) {
    QByteArray lChanged = lBody;
    lChanged[pOffset] = char(lChanged[pOffset] ^ 0x01);
    return WithBody(lChanged);
  };

  struct TCase
  {
    const char* Name;
    QString Text;
    QString PassPhrase;
  };
  // The two cuts sit on either side of the minimum: 44 bytes still hold salt, nonce and tag but
  // fail authentication, while 43 are too short to be split at all. The later cases spoil the
  // Base64 or the prefix and leave the pass phrase right.
  const TCase cCases[] = {
      {"wrong pass phrase", lGood, QStringLiteral("{3A0F6C1E-7D42-4B9A-9E15-2C8D5F60B7A2}")},
      {"pass phrase differs in case", lGood, cPassPhrase.toLower()},
      {"flipped salt byte", lFlipped(0), cPassPhrase},
      {"flipped nonce byte", lFlipped(16), cPassPhrase},
      {"flipped ciphertext byte", lFlipped(28), cPassPhrase},
      {"flipped tag byte", lFlipped(lBody.size() - 1), cPassPhrase},
      {"last byte cut off", WithBody(lBody.chopped(1)), cPassPhrase},
      {"ciphertext cut off", WithBody(lBody.left(44)), cPassPhrase},
      {"shorter than salt, nonce and tag", WithBody(lBody.left(43)), cPassPhrase},
      {"prefix alone", QStringLiteral("KV1:"), cPassPhrase},
      {"empty text", QString(), cPassPhrase},
      {"other version", QStringLiteral("KV2:") + lGood.mid(4), cPassPhrase},
      {"prefix in lower case", QStringLiteral("kv1:") + lGood.mid(4), cPassPhrase},
      {"no prefix", lGood.mid(4), cPassPhrase},
      {"plain text", lPlain, cPassPhrase},
      {"character outside Base64", lGood.left(10) + QLatin1Char('*') + lGood.mid(11), cPassPhrase},
      {"padding missing", lGood.chopped(1), cPassPhrase},
      {"line break inside", lGood.left(20) + QLatin1Char('\n') + lGood.mid(20), cPassPhrase},
      {"trailing blank", lGood + QLatin1Char(' '), cPassPhrase},
      {"URL alphabet", lGood.left(10) + QStringLiteral("-_") + lGood.mid(12), cPassPhrase},
      {"character beyond Latin-1", lGood.left(10) + QChar(0x0141) + lGood.mid(11), cPassPhrase},
  };
  // The encrypted text counts as something the message must not repeat, along with the plain text
  // and the pass phrase.
  for (const TCase& lCase : cCases)
    ExpectRefused([&](QString& pResult) { fProvider->Decrypt(lCase.Text, lCase.PassPhrase, pResult); },
                  {lPlain, lCase.PassPhrase, lCase.Text.mid(4)}, lCase.Name);
}

TEST_F(CryptProvider, RefusesEmptyPassPhrasesAndTextsWithoutUtf8Form)
{
  const QString lGood = Encrypted(*fProvider, QStringLiteral("s3cret"));
  ExpectRefused([&](QString& pResult) { fProvider->Encrypt(QStringLiteral("s3cret"), QString(), pResult); },
                {QStringLiteral("s3cret")}, "encrypt, empty pass phrase");
  ExpectRefused([&](QString& pResult) { fProvider->Decrypt(lGood, QString(), pResult); }, {lGood.mid(4)},
                "decrypt, empty pass phrase");

  // A high surrogate at the end, a low one at the start, and a high one followed by an ordinary
  // letter: none has a UTF-8 form.
  const QString cUnpaired[] = {QStringLiteral("pw") + QChar(0xD800), QChar(0xDC00) + QStringLiteral("pw"),
                               QStringLiteral("p") + QChar(0xDBFF) + QStringLiteral("w")};
  for (const QString& lText : cUnpaired)
    ExpectRefused([&](QString& pResult) { fProvider->Encrypt(lText, cPassPhrase, pResult); }, {cPassPhrase},
                  "unpaired surrogate");
}

TEST_F(CryptProvider, IsTheDefaultProviderOncePerProcess)
{
  // Empties the container first, so that the test does not depend on earlier registrations. After
  // that the order is register, build, resolve.
  TQivGlobalContainer::Finalize();
  RegisterCryptProvider();
  TQivGlobalContainer::Build();
  const Ref<ICryptProvider> lFirst = TQivGlobalContainer::Resolve<ICryptProvider>();
  const Ref<ICryptProvider> lSecond = TQivGlobalContainer::Resolve<ICryptProvider>();
  ASSERT_TRUE(lFirst);
  // The same address twice: the container hands out one shared provider.
  EXPECT_EQ(lFirst.get(), lSecond.get());
  EXPECT_EQ(Decrypted(*lSecond, Encrypted(*lFirst, QStringLiteral("\t"))), QStringLiteral("\t"));
}

} // namespace
