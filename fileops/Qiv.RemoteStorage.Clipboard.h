// What the root operations read from the clipboard for a paste: the files of a file list (the
// local file systems copy them, the remote targets upload them) and the addresses of a target
// in its text (to copy on the target). The window layer sets the source
// (SetRemoteClipboardSource), which hands over the clipboard's raw content; without a window
// there is none and the clipboard is empty.
//
// The content comes from other programs: at most cMaxClipboardEntries URIs and lines and
// cMaxClipboardBytes of text in all are read, and the file list takes "file:" URIs of this
// machine only (an empty host or "localhost", an absolute path). Anything else refuses the
// whole content with EOSError 87 naming the fault, so that nothing is pasted in part.
//
// The source may be called from any thread; it must bring the content over itself.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The clipboard's content as the window layer hands it over: the URIs of its file list
// (text/uri-list), as text, its plain text, and whether the files, or the addresses of the
// text, were cut (to be moved) rather than copied.
struct TRemoteClipboardContent
{
  QStringList Uris;
  QString Text;
  bool Cut = false;
};

using TRemoteClipboardSource = std::function<TRemoteClipboardContent()>;

// Sets the source of the clipboard's content; nil: an empty clipboard. Set once at start.
void SetRemoteClipboardSource(TRemoteClipboardSource pSource);

// The most URIs and text lines, and the most characters of all of them together.
constexpr int64_t cMaxClipboardEntries = 10000;
constexpr int64_t cMaxClipboardBytes = int64_t(1) << 20;

// The clipboard read for a paste into a target of pProtocolPrefix ("ssh:", "zip:"):
// Files the local paths of the file list (decoded through the file-name codec), Addresses
// the lines of the text that begin with the prefix (compared without case).
struct TRemoteClipboard
{
  QStringList Files;
  QStringList Addresses;
  // The files or addresses were cut: a paste moves them where the target can.
  bool Cut = false;

  bool IsEmpty() const { return Files.isEmpty() && Addresses.isEmpty(); }
};

// Raises EOSError 87 for content beyond the limits or a URI that is no local file.
TRemoteClipboard ReadRemoteClipboard(const QString& pProtocolPrefix);

// The paths the clipboard names, as a list of paths takes them in: the local paths of its
// file list when it has one, else the lines of its text with each line that holds tabs split
// into its fields, blanks around each dropped, empty ones left out. Raises as
// ReadRemoteClipboard.
QStringList ReadClipboardFileNames();

// The most bytes of a file list dropped on a control (text/uri-list), read as a whole.
constexpr int64_t cMaxDropBytes = int64_t(16) << 20;

// The URIs of a text/uri-list (one a line, blanks around each dropped; empty lines and
// comment lines, which begin with "#", left out). No limits: callers bound the data before.
QList<QByteArray> UriListLines(const QByteArray& pUriList);

// The local paths of a file list as the window system hands it over (text/uri-list: one URI
// a line, lines beginning with "#" are comments), for drops and the file names of the
// clipboard. The same rules as the clipboard read: at most pMaxBytes bytes and
// cMaxClipboardEntries URIs, "file:" URIs of this machine only; anything else raises
// EOSError 87 and nothing of the list is taken.
QStringList ReadLocalFileUriList(const QByteArray& pUriList, int64_t pMaxBytes);
