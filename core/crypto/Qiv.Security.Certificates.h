// Certificates over OpenSSL's libcrypto: the stores of this machine, installing into them,
// lookups, PFX import and self-signed certificates.
//
// A store is a folder below the CA folder of TCertificateSettings (by default the system's
// /usr/local/share/ca-certificates): "Root" and "CA" hold their certificates as PEM files
// named "<fingerprint>.crt", which update-ca-certificates (the update command of the
// settings, run after each change of these two stores) adds to the system's trust;
// "TrustedPublisher" and "MY" hold theirs as "<fingerprint>.pem", which it leaves alone.
// A private key that comes with a certificate (PFX import, self-signed certificate) is
// kept beside it as "<fingerprint>.key", mode 0600; keys are never logged. Files are made
// with O_EXCL and O_NOFOLLOW, stores and certificate files are opened without following
// links. Changing the system's stores needs root.
//
// No shared state apart from the settings (under a lock): any thread may call.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TCertStore {
  csTrustedRootCertificationAuthorities,
  csIntermediateCertificationAuthorities,
  csTrustedPublisher,
  csOwnCertification
};

// The folder name of a store ("Root", "CA", "TrustedPublisher", "MY").
QString CertStoreName(TCertStore pStore);

struct TBasicCertInfo
{
  // SHA-1 of the DER form, 40 uppercase hexadecimal digits; empty: no certificate.
  QString FingerPrint;
  TQivFileTime ExpirationDate;
  // "CN=Name, O=Organisation, C=DE", at most 255 characters.
  QString Issuer;
  QString Subject;
  QString CommonName;
  // The subject-alternative names joined by "; " (only filled when the subject has no CN).
  QString AltNames;

  static TBasicCertInfo Empty() { return TBasicCertInfo(); }
};

// Where the stores are and what is run after "Root" or "CA" changed. The update command is
// an argument vector (the program first); empty: nothing is run. Tests give a folder of
// their own and a script that records its call.
struct TCertificateSettings
{
  QString CAFolder = QStringLiteral("/usr/local/share/ca-certificates");
  QStringList UpdateCommand{QStringLiteral("update-ca-certificates")};

  static TCertificateSettings Current();
  static void SetCurrent(const TCertificateSettings& pSettings);
};

enum class TCertValidationErrorDetail { None, NotBefore, NotAfter, ChainBroken, WrongHost, WrongFingerPrint, Unknown };

struct TCertValidationExceptionInfo;

// Why a server's certificate was not accepted, with the certificate's fingerprint.
class ECertValidationException : public Exception
{
public:
  ECertValidationException(const QString& pMessage, TCertValidationErrorDetail pDetail, const QString& pFingerPrint);
  TCertValidationErrorDetail Detail() const { return fDetail; }
  const QString& FingerPrint() const { return fFingerPrint; }
  TCertValidationExceptionInfo ToExceptionInfo() const;

private:
  TCertValidationErrorDetail fDetail;
  QString fFingerPrint;
};

// A validation failure carried to another thread and raised there.
struct TCertValidationExceptionInfo
{
  QString ErrorMessage;
  TCertValidationErrorDetail ErrorDetail = TCertValidationErrorDetail::None;
  QString FingerPrint;

  // Raises the ECertValidationException unless ErrorDetail is None.
  void RaiseException() const;
};

class TCertificate
{
public:
  // The largest certificate or PFX file read; larger ones are refused.
  static constexpr int64_t cMaxCertificateFileSize = int64_t(10) << 20;

  // The chain the program carries (resources ":/certificates/CERT_CA_ROOT",
  // "CERT_CA_INTERMEDIATE", "CERT_PUBLISHER") into Root, CA and TrustedPublisher. The
  // three results are ignored; a missing resource raises EInvalidOperation.
  static void InstallDefaultCertificates();

  // Adds every certificate of the PFX file to the store, always as a new entry; the info
  // of the first one. A store that cannot be opened or a failed add raise EInvalidOperation.
  static TBasicCertInfo InstallPFXCertificate(const QString& pFilePath, TCertStore pCertStoreLocation,
                                              const QString& pPassword);

  // What a PFX file holds: its certificates (the one of the key first) and its key (DER of
  // the PKCS#8 form; empty when it has none).
  struct TPFXContents
  {
    QList<QByteArray> Certificates; // DER
    QByteArray PrivateKey;
  };
  // A file that is no PFX: EInvalidArgumentValue naming "pFilePath"; the wrong password:
  // EOSError (code 86) with the translated text and "File: " + the path; other failures
  // EInvalidOperation. Empty files and files over cMaxCertificateFileSize are refused
  // with an EInvalidArgumentValue naming the file.
  static TPFXContents OpenPFXStoreFromFile(const QString& pFilePath, const QString& pPassword);

  // Lookups in a store; none found raises EInvalidOperation.
  static TBasicCertInfo GetCertInfoByFingerprint(const QString& pFingerPrint, TCertStore pCertStoreLocation);
  static TBasicCertInfo GetCertInfoBySubject(const QString& pSubject, TCertStore pCertStoreLocation);

  // Installs a DER or PEM certificate file (relative names below the current folder) into
  // the store, deleting the file afterwards when asked. A missing file gives an empty
  // info; an empty file, a ".pem" file that holds no PEM text and a file over
  // cMaxCertificateFileSize raise EInvalidArgumentValue naming the file. Bad certificate
  // data, a store that cannot be opened or a certificate already installed give an empty
  // info (the last two are logged).
  static TBasicCertInfo InstallCertFromFile(const QString& pCertificateFileName, TCertStore pCertStoreName,
                                            bool pDeleteFileAfterInstallation);
  // The resource ":/certificates/" + pResourceId; true when it was installed. A missing
  // resource raises EInvalidOperation.
  static bool InstallCertFromRessource(const QString& pResourceId, TCertStore pCertStoreName);
  // The same for certificate bytes (DER, or Base64 with or without the begin and end lines).
  static TBasicCertInfo InstallCertFromBytes(const QByteArray& pBytes, TCertStore pCertStoreName);

  // A new RSA key (2048 bits) and a certificate signed with it by SHA-256, valid from now
  // for pExpiresAfterDays days, into the store with its key.
  static TBasicCertInfo InstallSelfSignedCertificate(const QString& pSubject, TCertStore pCertStoreName,
                                                     int pExpiresAfterDays);

  // The info of a certificate given as DER; an empty info when the bytes are none.
  static TBasicCertInfo CertInfoFromDER(const QByteArray& pDER);
  // The DER bytes of the store's certificate with that fingerprint (case ignored) and its
  // info; empty bytes when none matches. A store that cannot be opened raises.
  static QByteArray CertFromFingerPrint(const QString& pFingerPrint, TCertStore pCertStore,
                                        TBasicCertInfo& pBasicCertInfo);

  // Grants pUserName (empty: the user running the program) read access to the private key
  // kept beside the store's certificate with that fingerprint, by an entry of the key
  // file's access list. No such certificate or no key raise EInvalidOperation, an unknown
  // user EOSError "User name not found.", a list that cannot be written EOSError.
  static void SetPrivateKeyPermissions(const QString& pFingerprint, const QString& pUserName, TCertStore pCertStore);

  // Whether pHost matches pCertSubject as shell masks (";"-separated) or one of the
  // alternative names of the certificate (DER; may be empty).
  static bool MatchesHost(const QString& pHost, const QString& pCertSubject, const QByteArray& pCertificate);
  // The alternative names: DNS names, IPv4 as dotted decimal, IPv6 as 32 hexadecimal digits.
  static QStringList GetAltNamesFromCert(const QByteArray& pCertificate);

  // Checks a server's certificate (DER) and the chain given with it (DER, leaf excluded,
  // may be empty): its validity period, then its chain up to a root the system trusts or
  // one of the Root store, for a TLS server. Failures raise ECertValidationException
  // (NotBefore, NotAfter, ChainBroken) with the certificate's fingerprint. Revocation is
  // not checked: there are no revocation lists to check against.
  static void Validate(const QByteArray& pCertificate, const QList<QByteArray>& pChain = {});

  // The infos of every certificate of the store, in the order of their file names.
  static QList<TBasicCertInfo> ListAllCertificatesInStore(TCertStore pCertStoreLocation);
};
