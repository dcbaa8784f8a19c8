// HTML helpers of the HTML report and of rows copied as HTML: a path as a "file://"
// hyperlink, a file as a data URI, and the store that makes a report self-contained by
// replacing every image reference of the report template with an embedded picture (a
// transparent 1 x 1 GIF in the tag and the real picture as the background of a class).
//
// What reaches the markup is escaped: the link target is a percent-encoded file URL, the
// caption and the values of the additional attributes are HTML-escaped, and attribute
// names other than plain names are left out, so a file name cannot end the anchor or add
// markup.
//
// Threads: THTMLUtils may be called from any thread; a store is used by one thread at a
// time.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

class THTMLUtils
{
public:
  THTMLUtils() = delete;

  // "<a href="file://TARGET" ATTRIBUTES>CAPTION</a>". A network path in Windows form
  // ("\\server\share") gets one "\" in front, so that its target is file:// followed by three
  // backslashes and the server.
  static QString FormatAsHyperLink(const QString& pPath, const QString& pCaption, const QString& pAdditionalAttributes);
  // The same link around a caption that is markup already (escaped by the caller).
  static QString FormatAsHyperLinkMarkup(const QString& pPath, const QString& pCaptionMarkup,
                                         const QString& pAdditionalAttributes);
  // The href value of pPath's link, escaped (for callers that link one path more than once).
  static QString HyperLinkTarget(const QString& pPath);
  // The link to a target HyperLinkTarget made.
  static QString HyperLinkTo(const QString& pTarget, const QString& pCaptionMarkup,
                             const QString& pAdditionalAttributes);
  // The text with & < > " and ' as character references, for element text and attribute
  // values alike.
  static QString Encode(const QString& pText);
  // Encode's text appended to pOut in UTF-8 as QString::toUtf8 writes it (a lone surrogate
  // as "?"), without a QString made on the way. With pNonBreaking, blanks and hyphens also
  // become "&nbsp;" and "&#8209;", so that the text does not break at them.
  static void AppendEncoded(QByteArray& pOut, QStringView pText, bool pNonBreaking = false);
  // The length of Encode(pText), without making it.
  static qsizetype EncodedLength(QStringView pText);
  // HyperLinkTarget(pPath) appended to pOut (ASCII).
  static void AppendHyperLinkTarget(QByteArray& pOut, const QString& pPath);
  // "data:" + the MIME type of the file's extension (empty when unknown) + ";base64," + the
  // file's bytes in Base64. Raises EOSError when the file cannot be read (regular files only,
  // at most TFile's whole-file limit).
  static QString GetDataURIBase64(const QString& pFilePath);
  // The link target of a path: "file://" + the path's bytes percent-encoded ("/" and the
  // backslashes of a network path kept).
  static QString FileUrl(const QString& pPath);
  // name="value" pairs of pAttributes with the values HTML-escaped; anything that is no
  // attribute is left out.
  static QString SafeAttributes(const QString& pAttributes);
};

class IEmbeddedImageStore : public virtual IInterface
{
public:
  // The line with every image source replaced (when enabled; otherwise unchanged).
  virtual QString ProcessLine(const QString& pLine) = 0;
  // A style block for every image met so far (when enabled; otherwise empty).
  virtual QString GetCSSDeclaration() = 0;
};

class TEmbeddedImageStore : public TInterfacedObject, public IEmbeddedImageStore
{
public:
  // pPath: the report file; relative image paths are resolved against its folder.
  TEmbeddedImageStore(const QString& pPath, bool pEnabled);

  QString ProcessLine(const QString& pLine) override;
  // Raises EStreamError naming the picture when an image cannot be read.
  QString GetCSSDeclaration() override;

  // The class name of the n-th image ("embedded" + n + "_" + the tick suffix).
  QString ClassName(int pNumber) const;

private:
  bool fEnabled;
  int fCounter = 0;
  QString fTicks;
  QString fDocumentPath;
  QHash<QString, int> fImagePaths;
  // The paths in the order of their numbers.
  QStringList fOrder;
};
