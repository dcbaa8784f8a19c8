/*
 * Keeps certificates and their private keys as files, one folder per store, and checks server
 * certificates against them. Every install path ends in AddToStore, which names the files after
 * the SHA-1 fingerprint; ReadStore reads a folder back, and the lookups, the listing and Validate
 * work on its result. Folder and update command come from the process-wide TCertificateSettings,
 * read anew on each use. Store files are opened relative to a folder descriptor and without
 * following links. Certificates travel between callers as DER bytes, while OpenSSL objects stay
 * inside, held by owning pointers.
 */
#include "core/crypto/Qiv.Security.Certificates.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Acl.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Carried by the EOSError of OpenPFXStoreFromFile, so that a caller can tell a wrong password from
// other failures and ask again.
constexpr uint32_t cErrorInvalidPassword = 86;

// Guards SettingsSlot. Code that needs the settings calls TCertificateSettings::Current, which
// takes this lock and hands out a copy.
std::mutex gSettingsLock;
TCertificateSettings& SettingsSlot()
{
  // Made on the first call; the reference may be used only while gSettingsLock is held.
  static TCertificateSettings sSettings;
  return sSettings;
}

// Turns a library free function into a deleter type without state. Free must return void, which is
// why TBio names BIO_free_all and not BIO_free, which returns int.
template <class T, void (*Free)(T*)>
struct TFreeWith
{
  void operator()(T* pObject) const { Free(pObject); }
};
using TX509 = std::unique_ptr<X509, TFreeWith<X509, X509_free>>;
using TKey = std::unique_ptr<EVP_PKEY, TFreeWith<EVP_PKEY, EVP_PKEY_free>>;
using TBio = std::unique_ptr<BIO, TFreeWith<BIO, BIO_free_all>>;
using TPKCS12 = std::unique_ptr<PKCS12, TFreeWith<PKCS12, PKCS12_free>>;
using TName = std::unique_ptr<X509_NAME, TFreeWith<X509_NAME, X509_NAME_free>>;

void FreeGeneralNames(GENERAL_NAMES* pNames)
{
  GENERAL_NAMES_free(pNames);
}
// Frees the stack and every certificate in it, so whatever is pushed onto such a stack must be
// owned by it: a duplicate or a released pointer.
void FreeCertificateStack(STACK_OF(X509) * pStack)
{
  sk_X509_pop_free(pStack, X509_free);
}

using TGeneralNames = std::unique_ptr<GENERAL_NAMES, TFreeWith<GENERAL_NAMES, FreeGeneralNames>>;

// The library's last error as text (and its queue emptied).
QString LibraryMessage()
{
  // The text is taken before the queue is cleared. With an empty queue the code is 0 and the
  // answer is "Unknown error".
  const unsigned long lError = ERR_peek_last_error();
  char lText[256] = {};
  if (lError != 0)
    ERR_error_string_n(lError, lText, sizeof lText);
  ERR_clear_error();
  return lError != 0 ? QString::fromLatin1(lText) : QStringLiteral("Unknown error");
}

QString ErrnoMessage(int pErrno)
{
  // SysErrorMessage is given a Windows error code, so the errno is translated first.
  return SysErrorMessage(WindowsErrorFromErrno(pErrno));
}

// Null when the bytes do not start with a DER certificate. The queue is cleared because a failed
// parse is an ordinary outcome here: X509FromBytes uses it to find out the form.
TX509 X509FromDER(const QByteArray& pBytes)
{
  // d2i_X509 moves the pointer it is given, hence a pointer of its own; pBytes stays as it is.
  const auto* lData = reinterpret_cast<const unsigned char*>(pBytes.constData());
  TX509 lResult(d2i_X509(nullptr, &lData, long(pBytes.size())));
  ERR_clear_error();
  return lResult;
}

// Base64 in its usual forms: the begin and end lines are dropped, the rest is decoded.
QByteArray DecodeBase64Text(const QByteArray& pBytes)
{
  QByteArray lBody;
  for (const QByteArray& lLine : pBytes.split('\n')) {
    // Trimming also takes the carriage return of CRLF files, which the strict decoding below would
    // otherwise refuse as a foreign character.
    const QByteArray lTrimmed = lLine.trimmed();
    if (!lTrimmed.startsWith("-----"))
      lBody += lTrimmed;
  }
  const QByteArray::FromBase64Result lDecoded =
      QByteArray::fromBase64Encoding(lBody, QByteArray::AbortOnBase64DecodingErrors);
  // One illegal character makes the whole result empty, and X509FromDER then answers null for it.
  return lDecoded ? *lDecoded : QByteArray();
}

// Takes either form, DER first; the Base64 reading is tried only when the bytes do not parse as
// they are.
TX509 X509FromBytes(const QByteArray& pBytes)
{
  TX509 lResult = X509FromDER(pBytes);
  if (!lResult)
    lResult = X509FromDER(DecodeBase64Text(pBytes));
  return lResult;
}

QByteArray DERof(X509* pCertificate)
{
  // With a null pointer i2d_X509 allocates the buffer itself. It has to be given back with
  // OPENSSL_free once the bytes are copied.
  unsigned char* lData = nullptr;
  const int lLength = i2d_X509(pCertificate, &lData);
  if (lLength <= 0)
    return QByteArray();
  QByteArray lResult(reinterpret_cast<const char*>(lData), lLength);
  OPENSSL_free(lData);
  return lResult;
}

QByteArray PEMof(X509* pCertificate)
{
  TBio lBio(BIO_new(BIO_s_mem()));
  if (!lBio || PEM_write_bio_X509(lBio.get(), pCertificate) != 1)
    throw EInvalidOperation(QStringLiteral("Failed to encode certificate. ") + LibraryMessage());
  // lData points into the BIO's own buffer, so the bytes are copied out before lBio is freed at
  // the end of the function.
  char* lData = nullptr;
  const long lLength = BIO_get_mem_data(lBio.get(), &lData);
  return QByteArray(lData, int(lLength));
}

// The unencrypted PKCS#8 PEM form of a key.
QByteArray PEMofKey(EVP_PKEY* pKey)
{
  // A BIO on OpenSSL's secure heap, where one is set up. The array returned is an ordinary copy,
  // which AddToStore overwrites after writing it.
  TBio lBio(BIO_new(BIO_s_secmem()));
  if (!lBio || PEM_write_bio_PrivateKey(lBio.get(), pKey, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw EInvalidOperation(QStringLiteral("Failed to encode the private key. ") + LibraryMessage());
  char* lData = nullptr;
  const long lLength = BIO_get_mem_data(lBio.get(), &lData);
  return QByteArray(lData, int(lLength));
}

// The SHA-1 digest as 40 upper-case hexadecimal digits without separators. It serves as the base
// of the file names in a store and as the key of the lookups, so its form must not change while
// stores exist.
QString FingerPrintOf(X509* pCertificate)
{
  unsigned char lDigest[EVP_MAX_MD_SIZE];
  unsigned int lLength = 0;
  if (X509_digest(pCertificate, EVP_sha1(), lDigest, &lLength) != 1 || lLength != 20) {
    ERR_clear_error();
    throw EInvalidOperation(QStringLiteral("Failed to obtain certificate fingerprint"));
  }
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(lDigest), int(lLength)).toHex().toUpper());
}

// "CN=Name, O=Organisation, C=DE": the components from the most specific one.
QString NameText(const X509_NAME* pName)
{
  TBio lBio(BIO_new(BIO_s_mem()));
  // XN_FLAG_DN_REV turns the stored order round, so that CN comes first. Taking out
  // ASN1_STRFLGS_ESC_MSB leaves letters beyond ASCII as UTF-8 instead of backslash codes, which is
  // why the result is read with fromUtf8.
  const unsigned long lFlags =
      XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  if (!lBio || X509_NAME_print_ex(lBio.get(), pName, 0, lFlags) < 0) {
    ERR_clear_error();
    return QString();
  }
  char* lData = nullptr;
  const long lLength = BIO_get_mem_data(lBio.get(), &lData);
  // Names are cut to 255 characters, so a comparison with TBasicCertInfo::Subject sees no more
  // than that.
  return QString::fromUtf8(lData, int(lLength)).left(255);
}

// The comma-separated parts of a name outside double quotes, trimmed.
QStringList NameParts(const QString& pName)
{
  // Quotes steer the splitting but stay in the part: CN="Doe, Jane", O=Org gives CN="Doe, Jane"
  // and O=Org. An empty text or a trailing comma gives an empty part, which NameFromText refuses.
  QStringList lParts;
  QString lPart;
  bool lQuoted = false;
  for (const QChar lChar : pName) {
    if (lChar == QLatin1Char('"'))
      lQuoted = !lQuoted;
    if (lChar == QLatin1Char(',') && !lQuoted) {
      lParts.append(lPart.trimmed());
      lPart.clear();
    } else {
      lPart += lChar;
    }
  }
  lParts.append(lPart.trimmed());
  return lParts;
}

QStringList AltNamesOf(X509* pCertificate)
{
  QStringList lResult;
  const std::unique_ptr<ASN1_OBJECT, TFreeWith<ASN1_OBJECT, ASN1_OBJECT_free>> lOld(OBJ_txt2obj("2.5.29.7", 1));
  int lIndex = lOld ? X509_get_ext_by_OBJ(pCertificate, lOld.get(), -1) : -1;
  if (lIndex < 0)
    lIndex = X509_get_ext_by_NID(pCertificate, NID_subject_alt_name, -1);
  if (lIndex < 0) {
    ERR_clear_error();
    return lResult;
  }
  const ASN1_OCTET_STRING* lData = X509_EXTENSION_get_data(X509_get_ext(pCertificate, lIndex));
  // The extension's content is itself DER. d2i_GENERAL_NAMES advances lBytes, and an undecodable
  // content gives null and so an empty list.
  const unsigned char* lBytes = ASN1_STRING_get0_data(lData);
  TGeneralNames lNames(d2i_GENERAL_NAMES(nullptr, &lBytes, ASN1_STRING_length(lData)));
  ERR_clear_error();
  if (!lNames)
    return lResult;
  // Only DNS names and IP addresses are taken; other kinds, such as mail addresses and URIs, are
  // passed over.
  for (int i = 0; i < sk_GENERAL_NAME_num(lNames.get()); ++i) {
    const GENERAL_NAME* lName = sk_GENERAL_NAME_value(lNames.get(), i);
    if (lName->type == GEN_DNS) {
      lResult.append(QString::fromUtf8(reinterpret_cast<const char*>(ASN1_STRING_get0_data(lName->d.dNSName)),
                                       ASN1_STRING_length(lName->d.dNSName)));
    } else if (lName->type == GEN_IPADD) {
      const unsigned char* lAddress = ASN1_STRING_get0_data(lName->d.iPAddress);
      // The length decides the form: 4 bytes are written as a dotted address, 16 bytes as 32
      // hexadecimal digits without colons (the IPv6 loopback address gives 31 zeros and a 1).
      // Other lengths are ignored.
      const int lLength = ASN1_STRING_length(lName->d.iPAddress);
      if (lLength == 4)
        lResult.append(
            QStringLiteral("%1.%2.%3.%4").arg(lAddress[0]).arg(lAddress[1]).arg(lAddress[2]).arg(lAddress[3]));
      else if (lLength == 16)
        lResult.append(
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(lAddress), lLength).toHex().toUpper()));
    }
  }
  return lResult;
}

// Fills the record from a parsed certificate. Raises through FingerPrintOf when no fingerprint can
// be made, so a record returned from here has a non-empty FingerPrint; callers rely on that to
// tell it from TBasicCertInfo::Empty().
TBasicCertInfo InfoOf(X509* pCertificate)
{
  TBasicCertInfo lInfo;
  lInfo.FingerPrint = FingerPrintOf(pCertificate);
  lInfo.Issuer = NameText(X509_get_issuer_name(pCertificate));
  lInfo.Subject = NameText(X509_get_subject_name(pCertificate));
  struct tm lEnd = {};
  // Certificate times are in UTC, hence timegm and not mktime. If the time cannot be converted,
  // ExpirationDate keeps its initial value.
  if (ASN1_TIME_to_tm(X509_get0_notAfter(pCertificate), &lEnd) == 1)
    lInfo.ExpirationDate = TQivFileTime::FromUnixTime(int64_t(timegm(&lEnd)), 0);
  ERR_clear_error();
  for (const QString& lPart : NameParts(lInfo.Subject)) {
    if (lPart.startsWith(QLatin1String("CN="))) {
      // Drops "CN=" and then the quotes at both ends, so that CN="Doe, Jane" becomes Doe, Jane.
      // The first CN part wins.
      QString lName = lPart.mid(3);
      while (lName.startsWith(QLatin1Char('"')))
        lName.remove(0, 1);
      while (lName.endsWith(QLatin1Char('"')))
        lName.chop(1);
      lInfo.CommonName = lName;
      // Leaves before AltNames is filled: the record lists alternative names only for a subject
      // without a CN part. GetAltNamesFromCert gives them for any certificate.
      return lInfo;
    }
  }
  // Without a CN part the whole subject stands in as the common name.
  lInfo.CommonName = lInfo.Subject;
  lInfo.AltNames = AltNamesOf(pCertificate).join(QStringLiteral("; "));
  return lInfo;
}

// --- Store folders -------------------------------------------------------------------

class TDescriptor
{
public:
  // Owns a file descriptor and closes it on every way out, exceptions included. A negative value
  // means none, so the result of a failed open can be passed in directly and tested with Get.
  explicit TDescriptor(int pFd = -1)
      : fFd(pFd)
  {
  }
  ~TDescriptor()
  {
    if (fFd >= 0)
      ::close(fFd);
  }
  // Not copyable: two owners would close the same number twice, and the second close could hit a
  // file opened in the meantime.
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fFd; }

private:
  int fFd;
};

// The one place that says which stores feed the system's trust. Both the file extension and the
// run of the update command follow from it.
bool StoreUpdatesSystemTrust(TCertStore pStore)
{
  return pStore == csTrustedRootCertificationAuthorities || pStore == csIntermediateCertificationAuthorities;
}

// AddToStore writes with this extension and ReadStore lists by it; a certificate file with another
// extension is not seen. Key files end in .key and so stay out of the listing.
QString CertificateExtension(TCertStore pStore)
{
  return StoreUpdatesSystemTrust(pStore) ? QStringLiteral(".crt") : QStringLiteral(".pem");
}

// Reads the settings on each call, so after SetCurrent the next operation works in the new folder.
QString StoreFolder(TCertStore pStore)
{
  return TCertificateSettings::Current().CAFolder + QLatin1Char('/') + CertStoreName(pStore);
}

QByteArray Encoded(const QString& pName)
{
  return EncodeFileName(pName);
}

// The store's folder, opened without following a link; created (0755, "MY" 0700) when
// pCreate and missing. -1 with errno when it cannot be opened or is no folder.
int OpenStoreFolder(TCertStore pStore, bool pCreate)
{
  const QByteArray lPath = Encoded(StoreFolder(pStore));
  // O_NOFOLLOW concerns only the last component of the path; links further up, within CAFolder,
  // are followed.
  int lFd = ::open(lPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lFd < 0 && errno == ENOENT && pCreate) {
    // EEXIST is accepted because another process may have made the folder since the first open.
    // Only the store's own folder is made: if CAFolder is missing, mkdir fails and -1 is returned.
    if (::mkdir(lPath.constData(), pStore == csOwnCertification ? 0700 : 0755) != 0 && errno != EEXIST)
      return -1;
    lFd = ::open(lPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  struct stat lStat;
  if (lFd >= 0 && (::fstat(lFd, &lStat) != 0 || !S_ISDIR(lStat.st_mode))) {
    ::close(lFd);
    // Set after the close, which may change errno itself; the callers read errno right after the
    // return.
    errno = ENOTDIR;
    return -1;
  }
  return lFd;
}

[[noreturn]] void RaiseStoreNotOpened(int pErrno)
{
  throw EInvalidOperation(
      QStringLiteral("Failed to open the local cert store. Operation might require administrator privileges. ") +
      ErrnoMessage(pErrno));
}

// Writes a new file in the store folder (O_EXCL, O_NOFOLLOW) with the mode given; 0 or
// the errno. A file that could not be written whole is removed again.
int WriteNewFile(int pFolder, const QString& pName, const QByteArray& pBytes, mode_t pMode)
{
  // O_EXCL makes a taken name fail with EEXIST instead of overwriting the file. AddToStore counts
  // on this to find a free name.
  const QByteArray lName = Encoded(pName);
  TDescriptor lFile(::openat(pFolder, lName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, pMode));
  if (lFile.Get() < 0)
    return errno;
  int lError = 0;
  // The mode given to openat is reduced by the umask: under 077 a file asked for as 0644 would
  // start as 0600. This sets the exact mode before any content is written.
  if (::fchmod(lFile.Get(), pMode) != 0)
    lError = errno;
  for (qsizetype lDone = 0; lError == 0 && lDone < pBytes.size();) {
    // A write may take only part of the bytes. If 1000 of 3000 are taken, the next round starts at
    // offset 1000 with 2000 left.
    const ssize_t lWritten = ::write(lFile.Get(), pBytes.constData() + lDone, size_t(pBytes.size() - lDone));
    if (lWritten < 0 && errno == EINTR)
      continue;
    // A write of 0 bytes counts as EIO; otherwise the loop would never end.
    if (lWritten <= 0)
      lError = lWritten < 0 ? errno : EIO;
    else
      lDone += lWritten;
  }
  // Errors that show up only when the data reaches the disk are caught here, before the file is
  // reported as stored.
  if (lError == 0 && ::fsync(lFile.Get()) != 0)
    lError = errno;
  // Reached only after O_EXCL has made the file in this call, so a file that was there before is
  // never removed.
  if (lError != 0)
    ::unlinkat(pFolder, lName.constData(), 0);
  return lError;
}

// Runs the update command of the settings after Root or CA changed; a failure is logged.
void RunUpdateCommand(TCertStore pStore)
{
  if (!StoreUpdatesSystemTrust(pStore))
    return;
  // The first element is the program, the others are its arguments. An empty list or an empty
  // program name switches the update off.
  const QStringList lCommand = TCertificateSettings::Current().UpdateCommand;
  if (lCommand.isEmpty() || lCommand.first().isEmpty())
    return;
  // Nothing is raised to the caller: the certificate is already in the store at this point, and a
  // failed update does not undo that.
  try {
    TProcess lProcess(lCommand.first(), QString());
    lProcess.SetArgumentList(lCommand.mid(1));
    lProcess.SetUseShellExecute(false);
    lProcess.SetWait(true);
    if (!lProcess.Start() || lProcess.ExitCode() != 0)
      TMessageManager::Write(QStringLiteral("The update of the system's certificates failed: ") + lCommand.first(),
                             mlError);
  } catch (const std::exception& lError) {
    TMessageManager::Write(QStringLiteral("The update of the system's certificates failed: ") + lCommand.first(),
                           &lError);
  }
}

// Adds the certificate (and its key) to the store. With pAlwaysNew a certificate already
// there is added under a further name, otherwise the add fails with the system's
// ERROR_FILE_EXISTS. 0 or the errno.
int AddToStore(int pFolder, TCertStore pStore, X509* pCertificate, EVP_PKEY* pKey, bool pAlwaysNew)
{
  const QString lBase = FingerPrintOf(pCertificate);
  const QByteArray lPEM = PEMof(pCertificate);
  // Tries AB.crt, AB-1.crt, AB-2.crt and so on for the fingerprint AB. With pAlwaysNew the search
  // gives up after AB-1000 and returns EEXIST; without it the first EEXIST is returned.
  for (int lNumber = 0;; ++lNumber) {
    const QString lName = lNumber == 0 ? lBase : lBase + QLatin1Char('-') + QString::number(lNumber);
    int lError = WriteNewFile(pFolder, lName + CertificateExtension(pStore), lPEM, 0644);
    if (lError == EEXIST && pAlwaysNew && lNumber < 1000)
      continue;
    // The key takes the same base name as its certificate, with mode 0600 instead of 0644. It is
    // written second, and when its file cannot be written the certificate just stored is taken out
    // again.
    if (lError == 0 && pKey) {
      QByteArray lKeyPEM = PEMofKey(pKey);
      lError = WriteNewFile(pFolder, lName + QStringLiteral(".key"), lKeyPEM, 0600);
      // Overwrites the unencrypted key text in memory as soon as it has been written, whether or
      // not that worked.
      lKeyPEM.fill('\0');
      if (lError != 0)
        ::unlinkat(pFolder, Encoded(lName + CertificateExtension(pStore)).constData(), 0);
    }
    return lError;
  }
}

// The store's certificates in the order of their file names.
std::vector<TX509> ReadStore(TCertStore pStore)
{
  // Raises EInvalidOperation when the folder is missing or cannot be opened; unlike the install
  // functions it does not create one. Validate catches this for stores that were never made.
  const int lFolderFd = OpenStoreFolder(pStore, false);
  if (lFolderFd < 0)
    RaiseStoreNotOpened(errno);
  TDescriptor lFolder(lFolderFd);
  QStringList lNames;
  {
    // closedir closes the descriptor that fdopendir was given. The copy is spent on that, while
    // lFolder stays open for the openat calls below.
    const int lListFd = ::dup(lFolder.Get());
    DIR* lDir = lListFd >= 0 ? ::fdopendir(lListFd) : nullptr;
    if (!lDir) {
      // Kept before the close, which may overwrite errno.
      const int lError = errno;
      if (lListFd >= 0)
        ::close(lListFd);
      RaiseStoreNotOpened(lError);
    }
    while (const dirent* lEntry = ::readdir(lDir)) {
      const QString lName = DecodeFileName(QByteArray(lEntry->d_name));
      if (lName.endsWith(CertificateExtension(pStore)))
        lNames.append(lName);
    }
    ::closedir(lDir);
  }
  // readdir gives no fixed order, and the lookups return the first match. In this order "-" comes
  // before ".", so AB-1.crt precedes AB.crt; both hold the same certificate, so a search by
  // fingerprint gives the same answer.
  std::sort(lNames.begin(), lNames.end());
  std::vector<TX509> lResult;
  for (const QString& lName : lNames) {
    TDescriptor lFile(::openat(lFolder.Get(), Encoded(lName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat lStat;
    // Links fail to open, and folders or devices are no regular files; both are skipped without a
    // message.
    if (lFile.Get() < 0 || ::fstat(lFile.Get(), &lStat) != 0 || !S_ISREG(lStat.st_mode))
      continue;
    QByteArray lBytes;
    try {
      lBytes = TFile::ReadAllBytesByHandle(lFile.Get(), lName, TCertificate::cMaxCertificateFileSize);
    } catch (const EOSError&) {
      // A file that cannot be read or is over the limit is left out, so that it does not hide the
      // rest of the store.
      continue;
    }
    // Files may hold PEM or DER. One that parses as neither is dropped.
    if (TX509 lCertificate = X509FromBytes(lBytes))
      lResult.push_back(std::move(lCertificate));
  }
  return lResult;
}

// The bytes of a certificate or PFX file: an empty file and one over the limit are
// refused naming the file.
QByteArray ReadCertificateFile(const QString& pPath, const QString& pParameterName)
{
  QByteArray lBytes;
  try {
    lBytes = TFile::ReadAllBytes(pPath, TCertificate::cMaxCertificateFileSize);
  } catch (const EOSError& lError) {
    // Only the size limit is turned into an argument error; other system errors go on unchanged.
    // The 10 MB in the text is written out, so it has to change together with
    // cMaxCertificateFileSize.
    if (lError.ErrorCode == ERROR_FILE_TOO_LARGE)
      throw EInvalidArgumentValue(pParameterName, pPath, ResStr("The file is larger than 10 MB."));
    throw;
  }
  if (lBytes.isEmpty())
    throw EInvalidArgumentValue(pParameterName, pPath, ResStr("The file is empty."));
  return lBytes;
}

// Adds a single certificate without a key. Failures come back as the empty record instead of an
// exception, and that includes a certificate already in the store: pAlwaysNew is false, so
// AddToStore returns EEXIST, which is logged.
TBasicCertInfo InstallCertificate(X509* pCertificate, TCertStore pStore)
{
  const int lFolderFd = OpenStoreFolder(pStore, true);
  if (lFolderFd < 0)
    return TBasicCertInfo::Empty();
  TDescriptor lFolder(lFolderFd);
  if (const int lError = AddToStore(lFolder.Get(), pStore, pCertificate, nullptr, false)) {
    TMessageManager::Write(QStringLiteral("AddCertificateFile: ") + ErrnoMessage(lError), mlError);
    return TBasicCertInfo::Empty();
  }
  RunUpdateCommand(pStore);
  return InfoOf(pCertificate);
}

// "Name" becomes "CN=Name", while "cn=Name" stays as it is. A subject of several components has to
// start with CN: "O=Org, CN=Name" would get a second "CN=" in front.
QString WithCNPrefix(const QString& pSubject)
{
  return pSubject.startsWith(QLatin1String("CN="), Qt::CaseInsensitive) ? pSubject : QStringLiteral("CN=") + pSubject;
}

// "CN=Name, O=Organisation" as an X.500 name, the components in the order written
// (most specific first, as NameText renders them).
TName NameFromText(const QString& pText)
{
  TName lName(X509_NAME_new());
  QStringList lParts = NameParts(pText);
  // An X509_NAME is built from the least specific component on. For "CN=Name, O=Org" the O entry
  // is added first and CN last; NameText turns the order round again, so the subject reads back as
  // it was written.
  std::reverse(lParts.begin(), lParts.end());
  for (const QString& lPart : lParts) {
    const qsizetype lEquals = lPart.indexOf(QLatin1Char('='));
    // Refuses a part without "=" as well as one that starts with it and so has no field name.
    if (lEquals <= 0)
      throw EInvalidArgumentValue(QStringLiteral("pSubject"), pText,
                                  QStringLiteral("Failed to convert string to X.500 string. ") +
                                      QStringLiteral("A component has no \"=\"."));
    QString lValue = lPart.mid(lEquals + 1).trimmed();
    // One pair of enclosing quotes is removed. The size check keeps a value that is a single quote
    // character from counting as both ends.
    if (lValue.size() >= 2 && lValue.startsWith(QLatin1Char('"')) && lValue.endsWith(QLatin1Char('"')))
      lValue = lValue.mid(1, lValue.size() - 2);
    const QByteArray lField = lPart.left(lEquals).trimmed().toLatin1();
    const QByteArray lBytes = lValue.toUtf8();
    // The -1 appends the entry and the 0 makes it a component of its own. A field name unknown to
    // the library fails here and is reported as a bad subject.
    if (X509_NAME_add_entry_by_txt(lName.get(), lField.constData(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(lBytes.constData()), int(lBytes.size()), -1,
                                   0) != 1)
      throw EInvalidArgumentValue(QStringLiteral("pSubject"), pText,
                                  QStringLiteral("Failed to convert string to X.500 string. ") + LibraryMessage());
  }
  // With a null target only the encoded length is returned. The limit applies to the whole DER
  // form: 256 bytes pass, 257 are refused.
  if (i2d_X509_NAME(lName.get(), nullptr) > 256)
    throw EInvalidArgumentValue(QStringLiteral("pSubject"), pText,
                                QStringLiteral("Failed to convert string to X.500 string. ") +
                                    QStringLiteral("The name is longer than 256 bytes."));
  return lName;
}

} // namespace

QString CertStoreName(TCertStore pStore)
{
  // These are the folder names below CAFolder. After a renaming, certificates stored under the old
  // name would no longer be found.
  switch (pStore) {
  case csTrustedRootCertificationAuthorities: return QStringLiteral("Root");
  case csIntermediateCertificationAuthorities: return QStringLiteral("CA");
  case csTrustedPublisher: return QStringLiteral("TrustedPublisher");
  case csOwnCertification: return QStringLiteral("MY");
  }
  return QString();
}

TCertificateSettings TCertificateSettings::Current()
{
  // The copy is made before the lock is released, so a caller never sees settings half replaced by
  // SetCurrent.
  std::lock_guard lLock(gSettingsLock);
  return SettingsSlot();
}

void TCertificateSettings::SetCurrent(const TCertificateSettings& pSettings)
{
  std::lock_guard lLock(gSettingsLock);
  SettingsSlot() = pSettings;
}

// The three results are not looked at: on a repeated run each certificate is already there, which
// is logged and passed over. A missing resource raises, and the ones after it are then not
// installed.
void TCertificate::InstallDefaultCertificates()
{
  InstallCertFromRessource(QStringLiteral("CERT_CA_ROOT"), csTrustedRootCertificationAuthorities);
  InstallCertFromRessource(QStringLiteral("CERT_CA_INTERMEDIATE"), csIntermediateCertificationAuthorities);
  InstallCertFromRessource(QStringLiteral("CERT_PUBLISHER"), csTrustedPublisher);
}

// Gives the certificates as DER, the one that belongs to the key first, and the key as unencrypted
// PKCS#8 DER. The caller has to wipe PrivateKey after use.
TCertificate::TPFXContents TCertificate::OpenPFXStoreFromFile(const QString& pFilePath, const QString& pPassword)
{
  const QByteArray lBytes = ReadCertificateFile(pFilePath, QStringLiteral("pFilePath"));
  const auto* lData = reinterpret_cast<const unsigned char*>(lBytes.constData());
  TPKCS12 lPFX(d2i_PKCS12(nullptr, &lData, long(lBytes.size())));
  ERR_clear_error();
  if (!lPFX)
    throw EInvalidArgumentValue(QStringLiteral("pFilePath"), pFilePath,
                                QStringLiteral("File could not be validated as a PFX file."));
  const QByteArray lPassword = pPassword.toUtf8();
  // The MAC is checked separately so that a wrong password gets its own message and error code. A
  // file without a MAC skips this, and a failure then shows up in PKCS12_parse.
  if (PKCS12_mac_present(lPFX.get()) &&
      PKCS12_verify_mac(lPFX.get(), lPassword.constData(), int(lPassword.size())) != 1) {
    ERR_clear_error();
    throw EOSError(ResStr("The given password seems to be wrong for this PFX file. Please check your input and try "
                          "again.") +
                       QStringLiteral("\n\n") + QStringLiteral("File: %1").arg(pFilePath),
                   cErrorInvalidPassword);
  }
  EVP_PKEY* lKeyRaw = nullptr;
  X509* lCertificateRaw = nullptr;
  // Has to start as null: PKCS12_parse then allocates the stack, whereas it would add to one that
  // was passed in.
  STACK_OF(X509)* lOthers = nullptr;
  if (PKCS12_parse(lPFX.get(), lPassword.constData(), &lKeyRaw, &lCertificateRaw, &lOthers) != 1)
    throw EInvalidOperation(QStringLiteral("Failed to import PFX certificate store: ") + LibraryMessage());
  const TKey lKey(lKeyRaw);
  const TX509 lCertificate(lCertificateRaw);
  TPFXContents lContents;
  if (lCertificate)
    lContents.Certificates.append(DERof(lCertificate.get()));
  // For a null stack sk_X509_num returns -1, so a file without further certificates skips the
  // loop.
  for (int i = 0; i < sk_X509_num(lOthers); ++i)
    lContents.Certificates.append(DERof(sk_X509_value(lOthers, i)));
  sk_X509_pop_free(lOthers, X509_free);
  if (lKey) {
    unsigned char* lKeyData = nullptr;
    PKCS8_PRIV_KEY_INFO* lInfo = EVP_PKEY2PKCS8(lKey.get());
    const int lLength = lInfo ? i2d_PKCS8_PRIV_KEY_INFO(lInfo, &lKeyData) : -1;
    // Done before the length is tested, so it is freed on the error path too; a null pointer is
    // accepted.
    PKCS8_PRIV_KEY_INFO_free(lInfo);
    if (lLength <= 0)
      throw EInvalidOperation(QStringLiteral("Failed to import PFX certificate store: ") + LibraryMessage());
    lContents.PrivateKey = QByteArray(reinterpret_cast<const char*>(lKeyData), lLength);
    // Wipes the library's buffer before freeing it; a plain OPENSSL_free would leave the key bytes
    // in memory.
    OPENSSL_clear_free(lKeyData, size_t(lLength));
  }
  return lContents;
}

TBasicCertInfo TCertificate::InstallPFXCertificate(const QString& pFilePath, TCertStore pCertStoreLocation,
                                                   const QString& pPassword)
{
  // The file, the password and the key are checked before the store is touched, so a bad PFX file
  // creates no folder.
  TPFXContents lContents = OpenPFXStoreFromFile(pFilePath, pPassword);
  TKey lKey;
  if (!lContents.PrivateKey.isEmpty()) {
    const auto* lData = reinterpret_cast<const unsigned char*>(lContents.PrivateKey.constData());
    lKey.reset(d2i_AutoPrivateKey(nullptr, &lData, long(lContents.PrivateKey.size())));
    // Wiped before lKey is tested, so that the raw key does not outlive a failed parse either.
    lContents.PrivateKey.fill('\0');
    if (!lKey)
      throw EInvalidOperation(QStringLiteral("Failed to import PFX certificate store: ") + LibraryMessage());
  }
  const int lFolderFd = OpenStoreFolder(pCertStoreLocation, true);
  if (lFolderFd < 0)
    RaiseStoreNotOpened(errno);
  TDescriptor lFolder(lFolderFd);
  TBasicCertInfo lFirst;
  // pAlwaysNew is true here, so importing the same file again adds entries such as AB-1 instead of
  // failing. Only the first certificate is given the key.
  for (qsizetype i = 0; i < lContents.Certificates.size(); ++i) {
    const TX509 lCertificate = X509FromDER(lContents.Certificates.at(i));
    if (!lCertificate)
      continue;
    // The key belongs to the first certificate (PKCS12_parse hands that one out first).
    if (const int lError =
            AddToStore(lFolder.Get(), pCertStoreLocation, lCertificate.get(), i == 0 ? lKey.get() : nullptr, true))
      throw EInvalidOperation(QStringLiteral("Failed to add certificate to store. ") + ErrnoMessage(lError));
    // An empty FingerPrint marks that nothing has been stored yet; the record returned describes
    // the first certificate added.
    if (lFirst.FingerPrint.isEmpty())
      lFirst = InfoOf(lCertificate.get());
  }
  // The update command runs once after all certificates, not once for each, and not at all when
  // none was added.
  if (!lFirst.FingerPrint.isEmpty())
    RunUpdateCommand(pCertStoreLocation);
  return lFirst;
}

TBasicCertInfo TCertificate::GetCertInfoByFingerprint(const QString& pFingerPrint, TCertStore pCertStoreLocation)
{
  TBasicCertInfo lInfo;
  // Used for the record alone; the DER bytes it returns are dropped. A fingerprint still empty
  // afterwards means not found.
  CertFromFingerPrint(pFingerPrint, pCertStoreLocation, lInfo);
  if (lInfo.FingerPrint.isEmpty())
    throw EInvalidOperation(QStringLiteral("Certificate with the specified fingerprint not found."));
  return lInfo;
}

TBasicCertInfo TCertificate::GetCertInfoBySubject(const QString& pSubject, TCertStore pCertStoreLocation)
{
  // The whole subject is compared, without regard to case, in the form NameText writes: CN first
  // and ", " between the components. "CN=Name,O=Org" without the space does not match. Of several
  // matches the first by file name is returned.
  const QString lSubject = WithCNPrefix(pSubject);
  for (const TX509& lCertificate : ReadStore(pCertStoreLocation)) {
    const TBasicCertInfo lInfo = InfoOf(lCertificate.get());
    if (lInfo.Subject.compare(lSubject, Qt::CaseInsensitive) == 0)
      return lInfo;
  }
  throw EInvalidOperation(QStringLiteral("Certificate with the specified subject not found."));
}

TBasicCertInfo TCertificate::InstallCertFromFile(const QString& pCertificateFileName, TCertStore pCertStoreName,
                                                 bool pDeleteFileAfterInstallation)
{
  const QString lPath = QDir::current().absoluteFilePath(pCertificateFileName);
  // A missing file gives the empty record, whereas an empty or oversized one raises in
  // ReadCertificateFile.
  if (!QFileInfo::exists(lPath))
    return TBasicCertInfo::Empty();
  const QByteArray lBytes = ReadCertificateFile(lPath, QStringLiteral("pCertificateFileName"));
  // Only the name .pem commits a file to the text form. Files with other extensions may hold DER
  // or Base64, which X509FromBytes sorts out.
  if (lPath.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive) && !lBytes.trimmed().startsWith("-----BEGIN "))
    throw EInvalidArgumentValue(QStringLiteral("pCertificateFileName"), lPath,
                                ResStr("The file holds no certificate in PEM form."));
  const TBasicCertInfo lInfo = InstallCertFromBytes(lBytes, pCertStoreName);
  if (pDeleteFileAfterInstallation)
    TFile::Delete(lPath);
  return lInfo;
}

bool TCertificate::InstallCertFromRessource(const QString& pResourceId, TCertStore pCertStoreName)
{
  QFile lResource(QStringLiteral(":/certificates/") + pResourceId);
  // A missing resource raises, while false means that the certificate was not added, for example
  // because the store already holds it.
  if (!lResource.open(QIODevice::ReadOnly))
    throw EInvalidOperation(QStringLiteral("The certificate resource %1 was not found.").arg(pResourceId));
  return !InstallCertFromBytes(lResource.readAll(), pCertStoreName).FingerPrint.isEmpty();
}

TBasicCertInfo TCertificate::InstallCertFromBytes(const QByteArray& pBytes, TCertStore pCertStoreName)
{
  const TX509 lCertificate = X509FromBytes(pBytes);
  if (!lCertificate)
    return TBasicCertInfo::Empty();
  return InstallCertificate(lCertificate.get(), pCertStoreName);
}

TBasicCertInfo TCertificate::InstallSelfSignedCertificate(const QString& pSubject, TCertStore pCertStoreName,
                                                          int pExpiresAfterDays)
{
  const QString lSubject = WithCNPrefix(pSubject);
  // The folder is opened before the key is generated, so missing rights show up before the costly
  // part.
  const int lFolderFd = OpenStoreFolder(pCertStoreName, true);
  if (lFolderFd < 0)
    RaiseStoreNotOpened(errno);
  TDescriptor lFolder(lFolderFd);
  const TName lName = NameFromText(lSubject);
  // Always throws. The declared return type merely lets it stand in a return statement.
  // LibraryMessage is read at the moment of the failure, before another call can change the queue.
  const auto Fail = [](const char* pText) -> TBasicCertInfo {
    throw EInvalidOperation(QString::fromLatin1(pText) + LibraryMessage());
  };
  const TKey lKey(EVP_RSA_gen(2048));
  TX509 lCertificate(X509_new());
  if (!lKey || !lCertificate)
    return Fail("Certificate creation failed. ");
  std::unique_ptr<BIGNUM, TFreeWith<BIGNUM, BN_free>> lNumber(BN_new());
  // Fills the new certificate in one chain that stops at the first failure. The serial number has
  // 127 random bits, so it fits into 16 bytes with the sign bit clear. Subject and issuer get the
  // same name, which makes the certificate self-issued. It is valid from now on for
  // pExpiresAfterDays days. X509_sign comes last because the signature covers all the fields set
  // before it.
  if (!lNumber || BN_rand(lNumber.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(lNumber.get(), X509_get_serialNumber(lCertificate.get())) ||
      X509_set_version(lCertificate.get(), X509_VERSION_3) != 1 ||
      X509_set_subject_name(lCertificate.get(), lName.get()) != 1 ||
      X509_set_issuer_name(lCertificate.get(), lName.get()) != 1 ||
      !X509_gmtime_adj(X509_getm_notBefore(lCertificate.get()), 0) ||
      !X509_time_adj_ex(X509_getm_notAfter(lCertificate.get()), pExpiresAfterDays, 0, nullptr) ||
      X509_set_pubkey(lCertificate.get(), lKey.get()) != 1 ||
      X509_sign(lCertificate.get(), lKey.get(), EVP_sha256()) <= 0)
    return Fail("Certificate creation failed. ");
  // The key is stored along with the certificate. A fresh key and serial number give a new
  // fingerprint, so repeated calls for one subject add separate entries.
  if (const int lError = AddToStore(lFolder.Get(), pCertStoreName, lCertificate.get(), lKey.get(), true))
    throw EInvalidOperation(QStringLiteral("Certificate could not be added to the given store. ") +
                            ErrnoMessage(lError));
  RunUpdateCommand(pCertStoreName);
  return InfoOf(lCertificate.get());
}

TBasicCertInfo TCertificate::CertInfoFromDER(const QByteArray& pDER)
{
  const TX509 lCertificate = X509FromDER(pDER);
  // Bytes that do not parse give the empty record, not an exception.
  return lCertificate ? InfoOf(lCertificate.get()) : TBasicCertInfo::Empty();
}

QByteArray TCertificate::CertFromFingerPrint(const QString& pFingerPrint, TCertStore pCertStore,
                                             TBasicCertInfo& pBasicCertInfo)
{
  // Cleared first, so that after a search without a match the caller finds an empty FingerPrint
  // and nothing from an earlier call.
  pBasicCertInfo = TBasicCertInfo::Empty();
  for (const TX509& lCertificate : ReadStore(pCertStore)) {
    // Case is ignored, but separators are not: the digits have to be given without colons or
    // spaces.
    if (FingerPrintOf(lCertificate.get()).compare(pFingerPrint, Qt::CaseInsensitive) == 0) {
      pBasicCertInfo = InfoOf(lCertificate.get());
      return DERof(lCertificate.get());
    }
  }
  return QByteArray();
}

// Lets a user read the private key by adding to the ACL of the key file; rights already granted
// are kept. An empty pUserName means the user the process runs as.
void TCertificate::SetPrivateKeyPermissions(const QString& pFingerprint, const QString& pUserName,
                                            TCertStore pCertStore)
{
  TBasicCertInfo lInfo;
  // The key's path is built from the fingerprint found, which is in upper case like the file
  // names, and not from pFingerprint, whose case may differ.
  CertFromFingerPrint(pFingerprint, pCertStore, lInfo);
  if (lInfo.FingerPrint.isEmpty())
    throw EInvalidOperation(
        QStringLiteral("Certificate with the specified fingerprint \"%1\" not found.").arg(pFingerprint));
  // The key of the first entry of the certificate (later entries of a repeated import
  // carry none).
  const QString lKeyFile = StoreFolder(pCertStore) + QLatin1Char('/') + lInfo.FingerPrint + QStringLiteral(".key");
  struct statx lStat;
  // The link itself is looked at, not its target, so a link in place of the key file counts as no
  // key.
  if (StatAt(AT_FDCWD, Encoded(lKeyFile).constData(), TFollowLinks::No, STATX_TYPE, lStat) != 0 ||
      !S_ISREG(lStat.stx_mode))
    throw EInvalidOperation(
        QStringLiteral("No private key exists for certificate with the given fingerprint \"%1\"").arg(pFingerprint));

  uid_t lUser = ::getuid();
  if (!pUserName.isEmpty() && !UserIdOfName(pUserName, lUser))
    throw EOSError(QStringLiteral("User name not found."), ERROR_NONE_MAPPED);

  TPathSecurity lSecurity;
  if (const int lError = ReadPathSecurity(lKeyFile, TFollowLinks::No, lSecurity))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), lKeyFile);
  // A reference into lSecurity: the changes below edit the list just read, and WritePathAcl then
  // writes it back as a whole.
  TAclEntries& lAccess = lSecurity.Access;
  const auto lNamed = std::find_if(lAccess.begin(), lAccess.end(), [lUser](const TAclEntry& pEntry) {
    return pEntry.Tag == TAclTag::User && pEntry.Id == lUser;
  });
  // An ACL may hold only one entry for a user, so an existing one is widened and a new one added
  // only when there is none.
  if (lNamed != lAccess.end())
    lNamed->Permissions |= cAclRead;
  else
    lAccess.push_back(TAclEntry{TAclTag::User, uint32_t(lUser), cAclRead});
  // The mask lets the named entries through; without one it is made from the owning group.
  const auto lMask =
      std::find_if(lAccess.begin(), lAccess.end(), [](const TAclEntry& pEntry) { return pEntry.Tag == TAclTag::Mask; });
  // Rights of named users and groups count only as far as the mask allows them, so it must include
  // read. The mask was searched for after the push_back above, which can move the entries.
  if (lMask != lAccess.end()) {
    lMask->Permissions |= cAclRead;
  } else {
    // The new mask is the union of the entries it limits, so none of them loses a right. For a key
    // file of mode 0600 the owning group adds nothing and the mask is read alone. Owner and others
    // are not subject to the mask and are left out.
    uint8_t lGroupClass = cAclRead;
    for (const TAclEntry& lEntry : lAccess)
      if (lEntry.Tag == TAclTag::GroupObj || lEntry.Tag == TAclTag::Group || lEntry.Tag == TAclTag::User)
        lGroupClass |= lEntry.Permissions;
    lAccess.push_back(TAclEntry{TAclTag::Mask, 0, lGroupClass});
  }
  if (const int lError = WritePathAcl(lKeyFile, TFollowLinks::No, lAccess, nullptr))
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError), lKeyFile);
}

// The subject given by the caller is tried first; the certificate is parsed only when that does
// not match. One that cannot be parsed has no alternative names, so the answer is then false.
bool TCertificate::MatchesHost(const QString& pHost, const QString& pCertSubject, const QByteArray& pCertificate)
{
  if (WildcardMatchesAny(pHost, pCertSubject, cShellMaskRules, true))
    return true;
  const QStringList lNames = GetAltNamesFromCert(pCertificate);
  return std::any_of(lNames.begin(), lNames.end(), [&pHost](const QString& pName) {
    return WildcardMatchesAny(pHost, pName, cShellMaskRules, true);
  });
}

QStringList TCertificate::GetAltNamesFromCert(const QByteArray& pCertificate)
{
  const TX509 lCertificate = X509FromDER(pCertificate);
  return lCertificate ? AltNamesOf(lCertificate.get()) : QStringList();
}

ECertValidationException::ECertValidationException(const QString& pMessage, TCertValidationErrorDetail pDetail,
                                                   const QString& pFingerPrint)
    : Exception(pMessage)
    , fDetail(pDetail)
    , fFingerPrint(pFingerPrint)
{
}

TCertValidationExceptionInfo ECertValidationException::ToExceptionInfo() const
{
  // The counterpart of RaiseException: message, detail and fingerprint are kept as plain values,
  // from which the same exception can be raised again later.
  return TCertValidationExceptionInfo{Message(), fDetail, fFingerPrint};
}

void TCertValidationExceptionInfo::RaiseException() const
{
  // With the detail None the call does nothing, so it may be made without asking first whether
  // there was an error.
  if (ErrorDetail != TCertValidationErrorDetail::None)
    throw ECertValidationException(ErrorMessage, ErrorDetail, FingerPrint);
}

// Returning normally means valid; any other result is an exception, which carries the fingerprint
// so that the certificate can be named or accepted by it. The host name is not part of this check,
// MatchesHost compares that.
void TCertificate::Validate(const QByteArray& pCertificate, const QList<QByteArray>& pChain)
{
  const TX509 lCertificate = X509FromDER(pCertificate);
  if (!lCertificate)
    throw EInvalidArgumentValue(QStringLiteral("pCertificate"), QString(), QStringLiteral("No certificate."));
  const QString lFingerPrint = FingerPrintOf(lCertificate.get());
  const auto Fail = [&lFingerPrint](const char* pText, TCertValidationErrorDetail pDetail) {
    throw ECertValidationException(ResStr(pText), pDetail, lFingerPrint);
  };
  // The dates are tested before the chain so that they get messages of their own.
  // X509_cmp_current_time returns 0 for a time it cannot read; such a certificate passes both
  // tests and is left to X509_verify_cert.
  if (X509_cmp_current_time(X509_get0_notBefore(lCertificate.get())) > 0)
    Fail("The certificate reported from the server is not yet valid. Please wait until the certificate becomes "
         "valid, or change the certificate on the server.",
         TCertValidationErrorDetail::NotBefore);
  if (X509_cmp_current_time(X509_get0_notAfter(lCertificate.get())) < 0)
    Fail("The certificate reported from the server has expired. Please renew the certificate on the server.",
         TCertValidationErrorDetail::NotAfter);

  // The system's trusted roots and the Root and CA stores; the server's chain as given.
  const char* cNoAccess =
      "Could not access certificate chain. Please validate the certificate manually and ensure access is possible.";
  std::unique_ptr<X509_STORE, TFreeWith<X509_STORE, X509_STORE_free>> lTrusted(X509_STORE_new());
  std::unique_ptr<STACK_OF(X509), TFreeWith<STACK_OF(X509), FreeCertificateStack>> lUntrusted(sk_X509_new_null());
  // Declared last and so destroyed first: the context refers to the trusted store and the
  // untrusted stack but does not own them.
  std::unique_ptr<X509_STORE_CTX, TFreeWith<X509_STORE_CTX, X509_STORE_CTX_free>> lContext(X509_STORE_CTX_new());
  if (!lTrusted || !lUntrusted || !lContext || X509_STORE_set_default_paths(lTrusted.get()) != 1)
    Fail(cNoAccess, TCertValidationErrorDetail::ChainBroken);
  // Only the Root store adds trust anchors. Certificates of the CA store join the server's chain
  // as untrusted links: they help to build a path but do not make it trusted.
  for (const TCertStore lStore : {csTrustedRootCertificationAuthorities, csIntermediateCertificationAuthorities}) {
    std::vector<TX509> lStored;
    try {
      lStored = ReadStore(lStore);
    } catch (const EInvalidOperation&) {
      continue; // a store never made holds nothing
    }
    // X509_STORE_add_cert takes a reference of its own. sk_X509_push takes over the bare pointer,
    // hence the duplicate: lStored and the stack each free what they hold.
    for (const TX509& lStoredCertificate : lStored)
      if (lStore == csTrustedRootCertificationAuthorities)
        X509_STORE_add_cert(lTrusted.get(), lStoredCertificate.get());
      else
        sk_X509_push(lUntrusted.get(), X509_dup(lStoredCertificate.get()));
  }
  // Links that do not parse are skipped. release passes the ownership to the stack, which frees
  // them at the end.
  for (const QByteArray& lDER : pChain)
    if (TX509 lLink = X509FromDER(lDER))
      sk_X509_push(lUntrusted.get(), lLink.release());
  // The purpose makes the verification also require that the certificate may be used by a TLS
  // server.
  if (X509_STORE_CTX_init(lContext.get(), lTrusted.get(), lCertificate.get(), lUntrusted.get()) != 1 ||
      X509_STORE_CTX_set_purpose(lContext.get(), X509_PURPOSE_SSL_SERVER) != 1)
    Fail(cNoAccess, TCertValidationErrorDetail::ChainBroken);
  const bool lValid = X509_verify_cert(lContext.get()) == 1;
  ERR_clear_error();
  if (lValid)
    return;
  // Equal issuer and subject names choose the message about self-signed certificates. The detail
  // is ChainBroken in both cases, so callers cannot tell the two apart by it.
  if (X509_NAME_cmp(X509_get_issuer_name(lCertificate.get()), X509_get_subject_name(lCertificate.get())) == 0)
    Fail("The server uses a self-signed certificate, which is not trusted on this system. Please install the "
         "certificate on the local system, exchange the certificate on the server with one using a trusted root "
         "certificate, or change the options to accept this certificate by its fingerprint.",
         TCertValidationErrorDetail::ChainBroken);
  Fail("The chain of trust of the certificate provided by the server could not be validated. Please ensure that all "
       "required certificates of the certificate chain are installed as trusted in the system's certificate stores.",
       TCertValidationErrorDetail::ChainBroken);
}

QList<TBasicCertInfo> TCertificate::ListAllCertificatesInStore(TCertStore pCertStoreLocation)
{
  QList<TBasicCertInfo> lResult;
  // Entries are listed per file, so a certificate imported twice appears twice. A store folder
  // that cannot be opened raises in ReadStore instead of giving an empty list.
  for (const TX509& lCertificate : ReadStore(pCertStoreLocation))
    lResult.append(InfoOf(lCertificate.get()));
  return lResult;
}
