#include "core/crypto/Qiv.CryptProvider.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.Registry.h"

#include <QByteArray>
#include <QStringDecoder>
#include <array>
#include <limits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr char cPrefixText[] = "KV1:";
constexpr int cPrefixLength = sizeof(cPrefixText) - 1;
constexpr int cHeaderLength = TCryptProvider::cSaltLength + TCryptProvider::cNonceLength;
constexpr int cOverhead = cHeaderLength + TCryptProvider::cTagLength;
// The cipher library counts bytes in int.
constexpr qsizetype cMaxCipherLength = std::numeric_limits<int>::max() - cOverhead;

[[noreturn]] void Fail(const char* pMessage)
{
  // Nothing of a failed call is left behind in the thread's error queue.
  ERR_clear_error();
  throw ECryptProviderException(ResStr(pMessage));
}

[[noreturn]] void FailLibrary()
{
  Fail("The cipher library failed.");
}

// Bytes that are wiped when they go out of scope (pass phrases, plain texts). Takes an
// array that nothing else shares, as toUtf8 and the sized constructor make them.
class TSecretBytes
{
public:
  explicit TSecretBytes(QByteArray pData)
      : fData(std::move(pData))
  {
  }
  ~TSecretBytes()
  {
    if (!fData.isEmpty())
      OPENSSL_cleanse(fData.data(), static_cast<size_t>(fData.size()));
  }
  TSecretBytes(const TSecretBytes&) = delete;
  TSecretBytes& operator=(const TSecretBytes&) = delete;

  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(fData.data()); }
  const QByteArray& Data() const { return fData; }
  int Size() const { return static_cast<int>(fData.size()); }

private:
  QByteArray fData;
};

// The derived key, wiped when it goes out of scope.
struct TKeyMaterial
{
  std::array<unsigned char, TCryptProvider::cKeyLength> Bytes{};
  TKeyMaterial() = default;
  TKeyMaterial(const TKeyMaterial&) = delete;
  TKeyMaterial& operator=(const TKeyMaterial&) = delete;
  ~TKeyMaterial() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

struct TCipherContextDeleter
{
  void operator()(EVP_CIPHER_CTX* pContext) const { EVP_CIPHER_CTX_free(pContext); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextDeleter>;

void RequirePassPhrase(const QString& pPassPhrase)
{
  if (pPassPhrase.isEmpty())
    Fail("The pass phrase must not be empty.");
}

// True when a surrogate stands without its partner: such a text has no UTF-8 form.
bool HasUnpairedSurrogate(const QString& pText)
{
  for (qsizetype lIndex = 0; lIndex < pText.size(); ++lIndex) {
    const QChar lChar = pText.at(lIndex);
    if (lChar.isHighSurrogate() && lIndex + 1 < pText.size() && pText.at(lIndex + 1).isLowSurrogate())
      ++lIndex;
    else if (lChar.isSurrogate())
      return true;
  }
  return false;
}

void DeriveKey(const QString& pPassPhrase, const unsigned char* pSalt, TKeyMaterial& pKey)
{
  TSecretBytes lPassPhrase(pPassPhrase.toUtf8());
  if (PKCS5_PBKDF2_HMAC(lPassPhrase.Data().constData(), lPassPhrase.Size(), pSalt, TCryptProvider::cSaltLength,
                        TCryptProvider::cIterationCount, EVP_sha256(), TCryptProvider::cKeyLength,
                        pKey.Bytes.data()) != 1)
    FailLibrary();
}

// AES-256-GCM set up with key and nonce, the prefix already fed as additional data.
TCipherContext NewCipher(bool pEncrypt, const TKeyMaterial& pKey, const unsigned char* pNonce)
{
  TCipherContext lContext(EVP_CIPHER_CTX_new());
  int lLength = 0;
  if (!lContext ||
      EVP_CipherInit_ex(lContext.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, pEncrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(lContext.get(), EVP_CTRL_GCM_SET_IVLEN, TCryptProvider::cNonceLength, nullptr) != 1 ||
      EVP_CipherInit_ex(lContext.get(), nullptr, nullptr, pKey.Bytes.data(), pNonce, -1) != 1 ||
      EVP_CipherUpdate(lContext.get(), nullptr, &lLength, reinterpret_cast<const unsigned char*>(cPrefixText),
                       cPrefixLength) != 1)
    FailLibrary();
  return lContext;
}

// salt | nonce | ciphertext | tag from the text; raises unless the text is the prefix
// followed by canonical Base64 of at least the fixed parts.
QByteArray DecodeEncryptedText(const QString& pText)
{
  const QString lPrefix = TCryptProvider::Prefix();
  if (!pText.startsWith(lPrefix))
    Fail("The encrypted text has an unknown format.");
  const QStringView lBody = QStringView(pText).mid(lPrefix.size());
  const auto lDecoded = QByteArray::fromBase64Encoding(lBody.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
  // Only the form Encrypt writes is taken: no white space, no missing padding, no stray bits.
  if (!lDecoded || QString::fromLatin1(lDecoded.decoded.toBase64()) != lBody)
    Fail("The encrypted text is not valid Base64.");
  if (lDecoded.decoded.size() < cOverhead || lDecoded.decoded.size() - cOverhead > cMaxCipherLength)
    Fail("The encrypted text has a wrong length.");
  return lDecoded.decoded;
}

QString DecodeUtf8(const QByteArray& pBytes)
{
  // A leading U+FEFF belongs to the text.
  QStringDecoder lDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString lText = lDecoder.decode(pBytes);
  if (lDecoder.hasError())
    Fail("The decrypted text is not valid UTF-8.");
  return lText;
}

} // namespace

QString TCryptProvider::Prefix()
{
  return QString::fromLatin1(cPrefixText, cPrefixLength);
}

void TCryptProvider::Encrypt(const QString& pText, const QString& pPassPhrase, QString& pResult)
{
  RequirePassPhrase(pPassPhrase);
  if (HasUnpairedSurrogate(pText))
    Fail("The text cannot be encrypted: it contains an unpaired surrogate.");
  TSecretBytes lPlain(pText.toUtf8());
  if (lPlain.Data().size() > cMaxCipherLength)
    Fail("The text is too long to be encrypted.");

  QByteArray lBlob(cOverhead + lPlain.Data().size(), Qt::Uninitialized);
  auto* lBytes = reinterpret_cast<unsigned char*>(lBlob.data());
  if (RAND_bytes(lBytes, cHeaderLength) != 1)
    FailLibrary();
  TKeyMaterial lKey;
  DeriveKey(pPassPhrase, lBytes, lKey);
  const TCipherContext lCipher = NewCipher(true, lKey, lBytes + cSaltLength);

  unsigned char* lOut = lBytes + cHeaderLength;
  int lLength = 0;
  int lFinalLength = 0;
  if (EVP_CipherUpdate(lCipher.get(), lOut, &lLength, lPlain.Bytes(), lPlain.Size()) != 1 ||
      EVP_CipherFinal_ex(lCipher.get(), lOut + lLength, &lFinalLength) != 1 ||
      lLength + lFinalLength != lPlain.Size() ||
      EVP_CIPHER_CTX_ctrl(lCipher.get(), EVP_CTRL_GCM_GET_TAG, cTagLength, lOut + lPlain.Size()) != 1)
    FailLibrary();
  pResult = Prefix() + QString::fromLatin1(lBlob.toBase64());
}

void TCryptProvider::Decrypt(const QString& pText, const QString& pPassPhrase, QString& pResult)
{
  RequirePassPhrase(pPassPhrase);
  QByteArray lBlob = DecodeEncryptedText(pText);
  auto* lBytes = reinterpret_cast<unsigned char*>(lBlob.data());
  const int lCipherLength = static_cast<int>(lBlob.size()) - cOverhead;

  TKeyMaterial lKey;
  DeriveKey(pPassPhrase, lBytes, lKey);
  const TCipherContext lCipher = NewCipher(false, lKey, lBytes + cSaltLength);

  // The plain text exists before the tag is checked: it is wiped on every way out.
  TSecretBytes lPlain(QByteArray(lCipherLength, Qt::Uninitialized));
  int lLength = 0;
  int lFinalLength = 0;
  if (EVP_CipherUpdate(lCipher.get(), lPlain.Bytes(), &lLength, lBytes + cHeaderLength, lCipherLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(lCipher.get(), EVP_CTRL_GCM_SET_TAG, cTagLength, lBytes + cHeaderLength + lCipherLength) != 1)
    FailLibrary();
  if (EVP_CipherFinal_ex(lCipher.get(), lPlain.Bytes() + lLength, &lFinalLength) != 1 ||
      lLength + lFinalLength != lCipherLength)
    Fail("The encrypted text cannot be decrypted: the pass phrase is wrong or the text was changed.");
  pResult = DecodeUtf8(lPlain.Data());
}

// ---- The settings' pass phrase ----------------------------------------------------------

namespace {

QString PassPhraseValueName()
{
  return QString::fromLatin1(cSettingsPassPhraseValueName);
}

// The pass phrase stored as pValueName under pRootKey; empty when there is none or it
// cannot be read. pUnreadableHive is set when the hive itself cannot be read.
QString ReadPassPhraseUnder(HKEY pRootKey, const QString& pValueName, bool& pUnreadableHive)
{
  pUnreadableHive = RegVerifyHive(pRootKey) != ERROR_SUCCESS;
  if (pUnreadableHive)
    return QString();
  try {
    TRegistry lRegistry(KEY_READ);
    lRegistry.SetRootKey(pRootKey);
    if (!lRegistry.OpenKeyReadOnly(TSimpleRegistryOptionsReader::DefaultRegPath()) ||
        !lRegistry.ValueExists(pValueName))
      return QString();
    return lRegistry.ReadString(pValueName);
  } catch (const ERegistryException&) {
    return QString();
  }
}

// The user's value of pValueName, else the machine's, else pDefault.
TSettingsPassPhrase ReadPassPhrase(const QString& pValueName, const char* pDefault)
{
  TSettingsPassPhrase lResult;
  for (HKEY lRootKey : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    bool lUnreadableHive = false;
    lResult.Value = ReadPassPhraseUnder(lRootKey, pValueName, lUnreadableHive);
    if (lUnreadableHive && lResult.UnreadableHive.isEmpty())
      lResult.UnreadableHive = RegHiveFileName(lRootKey);
    if (!lResult.Value.isEmpty())
      return lResult;
  }
  lResult.Value = QString::fromLatin1(pDefault);
  return lResult;
}

} // namespace

TSettingsPassPhrase ReadSettingsPassPhrase()
{
  return ReadPassPhrase(PassPhraseValueName(), cDefaultSettingsPassPhrase);
}

QString CommandLinePassPhrase()
{
  return ReadPassPhrase(QString::fromLatin1(cCommandLinePassPhraseValueName), cDefaultCommandLinePassPhrase).Value;
}

QString SettingsPassPhrase()
{
  return ReadSettingsPassPhrase().Value;
}

void SetSettingsPassPhrase(const QString& pValue)
{
  TRegistry lRegistry;
  lRegistry.SetRootKey(HKEY_CURRENT_USER);
  const QString lKey = TSimpleRegistryOptionsReader::DefaultRegPath();
  if (pValue.isEmpty()) {
    if (lRegistry.OpenKey(lKey, false))
      lRegistry.DeleteValue(PassPhraseValueName());
    return;
  }
  lRegistry.CreateKey(lKey); // raises when the key cannot be made
  if (!lRegistry.OpenKey(lKey, false))
    throw ERegistryException(ResStr("Failed to create key %1").arg(lKey));
  lRegistry.WriteString(PassPhraseValueName(), pValue);
}

// ---- Registration ------------------------------------------------------------------------

void RegisterCryptProvider()
{
  TQivGlobalContainer::RegisterType<ICryptProvider, TCryptProvider>().AsSingleton();
}
