// The host keys the SSH target trusts: one per-user file in the OpenSSH known_hosts form,
// $XDG_CONFIG_HOME/korvalin/ssh/known_hosts ($HOME/.config when XDG_CONFIG_HOME is unset).
// Entries are keyed by host and port ("host" for port 22, "[host]:port" otherwise, as
// OpenSSH writes them), so one file serves every user of this account and a key is never
// taken for another port. The folder is made 0700 and the file 0600; an entry is appended
// without following a final link (TReportFile) and under its lock. Lines this file does
// not understand (hashed names, markers, comments) are kept and never match.
//
// Fingerprints are OpenSSH's: "SHA256:" and the unpadded base64 of the key blob's SHA-256.
// Reads and writes go to the file each time; any thread may call.
#pragma once

#include <QByteArray>
#include <QString>

class TSshKnownHosts
{
public:
  // The store at pPath (a file; its folder is made when an entry is added).
  explicit TSshKnownHosts(QString pPath);

  // The per-user file.
  static QString DefaultPath();
  // The name a key is stored under.
  static QString HostKeyName(const QString& pHost, int pPort);
  static QString Fingerprint(const QByteArray& pKeyBlob);

  enum class TMatch { Known, Unknown, Changed };
  struct TLookup
  {
    TMatch Match = TMatch::Unknown;
    // Changed: the key stored for the host (its type and blob).
    QString StoredType;
    QByteArray StoredBlob;
  };
  // Whether the key pKeyType/pKeyBlob is the one stored for pHostKeyName. A file that
  // cannot be read raises EOSError naming it.
  TLookup Find(const QString& pHostKeyName, const QString& pKeyType, const QByteArray& pKeyBlob) const;
  // Appends the key for pHostKeyName; raises EOSError.
  void Add(const QString& pHostKeyName, const QString& pKeyType, const QByteArray& pKeyBlob) const;

  const QString& Path() const { return fPath; }

private:
  QString fPath;
};
