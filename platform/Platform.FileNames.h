// File names are bytes on Linux; the program's strings are UTF-16. This codec carries every
// byte string into a valid QString and back, exactly:
//   - valid UTF-8 becomes text;
//   - each byte that is not part of valid UTF-8 (stray continuation bytes, overlong forms,
//     encoded surrogates, code points above U+10FFFF, truncated sequences), and each byte of a
//     real character in the block U+EF80..U+EFFF, becomes the private-use character
//     U+EF00 + byte (always >= U+EF80, since such bytes are >= 0x80);
//   - encoding maps every U+EF80..U+EFFF back to its byte and everything else to UTF-8.
// So EncodeFileName(DecodeFileName(b)) == b for every byte string b. The reverse holds for
// every string that decoding produces; a string made up elsewhere may encode to bytes that
// decode differently (e.g. U+EFC3 U+EFA9 encodes to C3 A9, which decodes to U+00E9), and a
// lone surrogate, which decoding never produces, encodes as U+FFFD.
//
// Every system call on a local path encodes through here (never QFile::encodeName).
// Pure functions; any thread may call.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>

// First and last character of the block that stands for single bytes.
constexpr char16_t cFileNameByteFirst = 0xEF80;
constexpr char16_t cFileNameByteLast = 0xEFFF;

// Writes the UTF-8 bytes of code point pCode (at most 0x10FFFF) at pOut (room for four);
// answers how many.
inline int EncodeUtf8(char32_t pCode, char* pOut) noexcept
{
  if (pCode < 0x80) {
    pOut[0] = char(pCode);
    return 1;
  }
  if (pCode < 0x800) {
    pOut[0] = char(0xC0 | (pCode >> 6));
    pOut[1] = char(0x80 | (pCode & 0x3F));
    return 2;
  }
  if (pCode < 0x10000) {
    pOut[0] = char(0xE0 | (pCode >> 12));
    pOut[1] = char(0x80 | ((pCode >> 6) & 0x3F));
    pOut[2] = char(0x80 | (pCode & 0x3F));
    return 3;
  }
  pOut[0] = char(0xF0 | (pCode >> 18));
  pOut[1] = char(0x80 | ((pCode >> 12) & 0x3F));
  pOut[2] = char(0x80 | ((pCode >> 6) & 0x3F));
  pOut[3] = char(0x80 | (pCode & 0x3F));
  return 4;
}

QString DecodeFileName(const char* pBytes, qsizetype pLength);
QString DecodeFileName(const QByteArray& pBytes);
QString DecodeFileName(std::string_view pBytes);
QString DecodeFileName(const char* pNulTerminated);

QByteArray EncodeFileName(const QString& pName);
QByteArray EncodeFileName(QStringView pName);

// A name another system stores as UTF-16 (an NTFS volume read directly), as a mount of
// that volume shows it: its UTF-8 bytes (a lone surrogate as U+FFFD), decoded as above. A
// character of the byte block U+EF80..U+EFFF therefore becomes the three characters of its
// UTF-8 bytes, as it does when the mount is listed.
QString FileNameFromUtf16(QStringView pName);

// The value of the environment variable pName read as a path (or a ':'-separated list of
// paths, which the caller splits), decoded through this codec, so that a folder such as
// TMPDIR=caf\xE9 is reached at exactly its bytes. An unset variable gives an empty string.
// Every environment variable that holds a path is read here; variables that hold anything
// else (flags, names, numbers) are read as they are. Any thread may call.
QString EnvironmentPath(const char* pName);
// The program's arguments, the program itself first, each decoded through this codec, so
// that a path argument holding bytes that are not UTF-8 reaches every system call at exactly
// its bytes (QCoreApplication::arguments() decodes them as the locale's text, which loses
// such bytes). Every reader of the command line asks here. SetProgramArguments records
// them once at start-up, from argv as it stands after the application object took out the
// options it handles itself; until then (tests) ProgramArguments answers
// QCoreApplication::arguments(), and without an application object an empty list. Any
// thread may call.
void SetProgramArguments(int pArgc, const char* const* pArgv);
QStringList ProgramArguments();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// "$HOME/.local/share".
QString DataHomeFolder();
// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// "$HOME/.config".
QString ConfigHomeFolder();
// "file://" and the bytes of the local path pPath, percent-encoded except for the
// characters a path keeps in a URI ("/!$&'()*+,;=:@" and the unreserved ones): the form
// the desktop writes in its recently used list and thumbnail cache.
QString LocalFileUri(const QString& pPath);
// "file://" and the bytes of the local path pPath, percent-encoded except for "/" and the
// unreserved characters: the form of the file lists the program hands to other programs
// (drags, the clipboard, the arguments of desktop applications).
QByteArray EncodedFileUri(const QString& pPath);
// pPath without its trailing "/" ("/" itself stays "/").
QString WithoutTrailingDelimiter(const QString& pPath);

// True when the name cannot reach the system as it is: it holds U+0000 (which would cut the
// C string short).
bool FileNameHasNul(QStringView pName) noexcept;
