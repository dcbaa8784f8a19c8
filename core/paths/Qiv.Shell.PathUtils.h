// TPathUtils: the textual part of TPath (core/files/Qiv.PathUtils.h), which derives from
// it: joining, canonical form, removal of "." and ".." parts, the (inert) long-path forms,
// tests for drive letters, rooted paths, addresses and IP addresses, and two small
// file-system questions. It sits here so that the path lists and special folders can use
// it; code above core/files calls these functions through TPath.
//
// Path model (see Qiv.PathUtils.h): local paths are POSIX with "/" as the only delimiter;
// Windows forms ("\\server\share", "X:\...", "\\?\...") keep "\" and "/" as delimiters;
// addresses use "/". Everything is textual except IsReparsePoint and HasFileAttribute.
// No state; any thread may call.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The two path delimiters, as characters.
inline constexpr QChar cSlash = QLatin1Char('/');
inline constexpr QChar cBackslash = QLatin1Char('\\');

class TPathUtils
{
public:
  TPathUtils() = delete;

  // Both empty raises EArgumentException.
  static QString Combine(const QString& pBasePath, const QString& pRelativePath);
  // An empty list raises EArgumentException.
  static QString Combine(const QStringList& pPaths);
  // Removes one trailing delimiter; the root "/" stays "/".
  static QString ExcludeTrailingPathDelimiter(const QString& pPath);
  static QString GetCurrentDir();
  // "/" on Linux: the root of the current directory's path.
  static QString GetCurrentDrive();
  // Display roots such as "This PC" do not exist on Linux: always "".
  static QString GetSpecialFolderRoot(const QString& pPath);
  // Returns pPath unchanged: the "\\?\" forms are not used on Linux.
  static QString GetUnicodeAPICallPath(const QString& pPath, bool pPathIsCanonic = false, bool pForce = false);
  static QString RevertUnicodeAPICallPath(const QString& pPath);
  // pIndex is 1-based.
  static bool IsPathDelimiter(const QString& pPath, int pIndex);
  static bool IsRooted(const QString& pPath);
  static QString UnifyPath(const QString& pPath);
  static bool IsUnicodeAPICallPath(const QString& pPath);
  // A scheme and its colon; "outlook:" followed by a mailbox file's path is not an address.
  static bool IsURL(const QString& pUrl);
  static bool IsValidIPv4(const QString& pAddress);
  static bool IsValidIPv6(const QString& pAddress);
  static bool IsValidIP(const QString& pAddress);
  // Textual: runs of delimiters become one, "." and ".." parts go (in an address only in
  // its path), a relative local path is taken from the current folder.
  static QString MakeCanonic(const QString& pPath);
  static QString RemoveRelativeParts(const QString& pPath);
  static QString RemoveRelativeParts(const QString& pPath, QChar pPathDelimiter);
  static bool StartsWithDriveLetter(const QString& pPath);
  // A symbolic link or a mount root (the item is not followed).
  static bool IsReparsePoint(const QString& pPath);
  // The derived Windows attribute word of the item (not following a final symlink).
  static bool HasFileAttribute(const QString& pPath, uint32_t pFileAttribute);

  // --- Path model helpers shared by the path units ---------------------------------
  // True for the Windows forms: "\\..." and "X:...".
  static bool IsWindowsForm(const QString& pPath);
  // True when pChar delimits components of pPath: "/" always, "\" only in Windows forms.
  static bool IsDelimiterIn(const QString& pPath, QChar pChar);
  // The delimiter of pPath's target: "\" for Windows forms, "/" otherwise.
  static QChar DelimiterOf(const QString& pPath);
  // Path identity: ignoring case when both are Windows forms, otherwise exact.
  static bool SamePathText(const QString& pPath1, const QString& pPath2);
  static bool StartsWithPathText(const QString& pPath, const QString& pPrefix);
  static Qt::CaseSensitivity PathCase(const QString& pPath);
  // The parts of an address with "://" (IsURL): protocol, host (without user info), port
  // (0: none given) and the path from the first "/" after the host on.
  struct TAddress
  {
    QString Protocol;
    QString Host;
    int Port = 0;
    QString Path;
  };
  static bool TryParseAddress(const QString& pPath, TAddress& pAddress);
};
