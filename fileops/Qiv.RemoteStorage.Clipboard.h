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
// (text/uri-list), as text, and its plain text.
struct TRemoteClipboardContent
{
  QStringList Uris;
  QString Text;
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

  bool IsEmpty() const { return Files.isEmpty() && Addresses.isEmpty(); }
};

// Raises EOSError 87 for content beyond the limits or a URI that is no local file.
TRemoteClipboard ReadRemoteClipboard(const QString& pProtocolPrefix);
