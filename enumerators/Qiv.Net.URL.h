// TURL: the address of a scan target that is not a plain path ("ssh://user@host:2222/dir",
// "s3://bucket/key", "https://host/site", "file:///home/x"): its parts, the text form built
// back from them, comparison, the UNC form of a WebDAV address, the split of a trailing
// wildcard pattern, and the folder behind a SharePoint/OneDrive browser address.
//
// The splitter is our own, RFC 3986-style (scheme ":" ["//" [user [":" password] "@"] host
// [":" port]] path ["?query"] ["#fragment"]), and reports what the address code relies on:
// the scheme's default port where the address gives none (http 80, https 443, ftp 21,
// otherwise 0), a bracketed IPv6 host as written, the query/fragment text with its leading
// "?" or "#" in Params. Percent-encoding works on UTF-8 bytes; decoding is strict (a
// malformed escape or bytes that are not UTF-8 raise EConvertError). The paths of "ssh"
// addresses are file names of a Unix host, which are bytes: they are encoded and decoded
// through the file-name codec (Platform.FileNames.h), so "%FF" is the byte 0xFF.
//
// Parse errors are EConvertError; the address they quote has its credentials masked
// (TLogRedaction), also when the text cannot be split at all.
//
// A value type without shared state; every function may run on any thread.
#pragma once

#include "core/time/Qiv.DateUtils.h" // TEnumSet

#include <QString>
#include <cstdint>

// Options of AsUrl and Equals; the set's mask is the option's bit ($1 ... $40).
enum class TURLCompareOption : int {
  IgnoreCredentials,       // $1: AsUrl leaves out user and password; Equals ignores them
  IgnoreProtocol,          // $2: AsUrl leaves out scheme and "//"; Equals ignores Protocol
  IgnoreSSL,               // $4: Equals ignores UseSSL
  IgnoreParams,            // $8: AsUrl leaves out Params; Equals ignores them
  IgnorePort,              // $10: AsUrl leaves out the port; Equals ignores it
  DontEncodePath,          // $20: AsUrl writes the path without percent-encoding
  ComparePathCaseSensitive // $40: Equals compares paths with case
};
using TURLCompareOptions = TEnumSet<TURLCompareOption, 7>;

struct TURL
{
  QString Host;      // host, IP address ("[...]" for IPv6) or account; "*" for s3/s3c/outlook without host
  QString Path;      // percent-decoded path after the host; for "file" the file-system path
  uint32_t Port = 0; // as given, else the scheme's default port (0 for schemes without one)
  QString Protocol;  // the scheme without ":"
  QString Password;  // percent-decoded
  QString Username;  // percent-decoded
  QString Params;    // "?query" / "#fragment" as written
  bool UseSSL = false;

  // Parses pUrl; raises EConvertError when it is no address or cannot be split.
  static TURL Create(const QString& pUrl);
  // Like Create, but a "?" in the path stays part of the path (a wildcard), unless it starts
  // the query of a web page (".aspx", ".html", ".php" followed by "name=value").
  static TURL CreateWithWildcards(const QString& pUrl);
  // The fields as given; UseSSL for https/ftps; "s3"/"s3c": no host means "*", a path of
  // "//" means none.
  static TURL Construct(const QString& pHost, const QString& pPath, uint32_t pPort, const QString& pProtocol,
                        const QString& pUserName, const QString& pPassword, const QString& pParams);
  // Protocol "file" with pFileSystemPath as Path; Host and Params empty, Port 0, no SSL.
  // Username and Password are left as they are.
  void Assign(const QString& pFileSystemPath);
  // The record after Assign of an empty path.
  static TURL Empty();

  // The address as text. A "sharepoint" address without host whose path is a web address
  // ("sharepoint:https://host/site/") is written with that address right after the colon.
  QString AsUrl(TURLCompareOptions pOptions = {}) const;
  // "\\host[@SSL][@port]\path" with "\" delimiters; "\DavWWWRoot\" for an empty path.
  QString AsUnc() const;
  // The address of the folder (AsUrl); the trailing wildcard pattern of the path goes to
  // pWildcardPart (empty when there is none).
  QString SplitWithWildcards(QString& pWildcardPart) const;
  // The host's first label; empty for no host and for IP addresses.
  QString GetComputerName() const;
  bool Equals(const TURL& pUrl, TURLCompareOptions pOptions = {}) const;
  // Parses both with Create (raising for a non-address) and compares them.
  static bool Equals(const QString& pLeft, const QString& pRight, TURLCompareOptions pOptions = {});
  bool IsEmpty() const;
  // A copy addressing the parent folder of Path; Empty() for an address without path.
  TURL GetParentFolderURL() const;
  // The value of the query parameter pName ("&name=" first, then "?name="); empty when absent.
  QString GetParameterValueByName(const QString& pName) const;

  // A scheme of two or more letters or digits, ":" and a character that is no backslash,
  // brace, bar, caret, tilde, bracket, back-quote, angle bracket, "#", "%", double quote
  // or blank; or "file:\". Drive paths ("C:...") and UNC paths are no addresses.
  static bool IsURL(const QString& pUrl);
  // Create into pUrl; false (pUrl unchanged) when it raises EConvertError.
  static bool TryParse(const QString& pString, TURL& pUrl);
  // The text without its scheme ("scheme:" and an optional "//"; for "file://" and
  // "file:\\" forms the path that follows).
  static QString StripProtocol(const QString& pURL);
  // AsUrl without user and password when the text parses; the text unchanged otherwise.
  static QString StripCredentials(const QString& pURLOrPath);
  // Whether pPort is the default port of pProtocol (ssh 22, http 80, https 443, ftp 21).
  // Raises EConvertError for a protocol too short to form an address (and pPort not 0).
  static bool IsDefaultPort(const QString& pProtocol, uint32_t pPort);
  // An http/https address, or a UNC path of a WebDAV share ("\\host@SSL\...",
  // "\\host@8080\...", "...\DavWWWRoot\..."). Local paths ("/...") and drive paths answer
  // false (there are no mapped drives here).
  static bool LooksLikeWebDavOrHTTP(const QString& pUrl);
  // CreateWithWildcards followed by SplitWithWildcards. Raises EConvertError.
  static QString SplitPathWithWildCards(const QString& pUrl, QString& pWildCardPath);
  // Percent-encodes a path segment by segment ("/" stays); the result starts with "/".
  static QString EncodePath(const QString& pPath, const QString& pAdditionalUnsafe = QString());
  // The same for a path of file names (an "ssh" address): each name's own bytes
  // (EncodeFileName) are encoded, so a byte that is not UTF-8 stands as itself ("%FF").
  static QString EncodeFileNamePath(const QString& pPath);
  // Percent-encodes a user name or password.
  static QString EncodeAuth(const QString& pUser, const QString& pAdditionalUnsafe = QString());
  // Percent-decodes pText over UTF-8 ("+" stays "+"). Raises EConvertError for a "%" not
  // followed by two hexadecimal digits and for bytes that are not UTF-8.
  static QString Decode(const QString& pText);
  // Whether pAddress is one whose path is made of file names ("ssh:"), which the two
  // functions around this one encode and decode.
  static bool IsFileNameAddress(const QString& pAddress);
  // Percent-decodes a path of file names: the bytes become the names through DecodeFileName,
  // so any byte string is taken. Raises EConvertError for a malformed escape.
  static QString DecodeFileNamePath(const QString& pText);
  // The folder address behind a SharePoint or OneDrive browser address.
  static TURL TrimBrowserURL(const TURL& pURL);
};
