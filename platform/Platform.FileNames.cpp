#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <cstring>
#include <mutex>

namespace {

inline bool IsContinuation(unsigned char pByte) noexcept
{
  return (pByte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at pBytes (at most pAvailable bytes), with its
// code point in pCodePoint; 0 when the bytes there are not well-formed UTF-8. Follows the
// table of well-formed byte sequences: no overlong forms, no surrogates, nothing above
// U+10FFFF.
int WellFormedLength(const unsigned char* pBytes, qsizetype pAvailable, char32_t& pCodePoint) noexcept
{
  const unsigned char lLead = pBytes[0];
  int lLength;
  unsigned char lLow = 0x80, lHigh = 0xBF; // allowed range of the second byte
  if (lLead >= 0xC2 && lLead <= 0xDF) {
    lLength = 2;
    pCodePoint = lLead & 0x1F;
  } else if (lLead >= 0xE0 && lLead <= 0xEF) {
    lLength = 3;
    pCodePoint = lLead & 0x0F;
    if (lLead == 0xE0)
      lLow = 0xA0; // overlong below U+0800
    else if (lLead == 0xED)
      lHigh = 0x9F; // surrogates U+D800..U+DFFF
  } else if (lLead >= 0xF0 && lLead <= 0xF4) {
    lLength = 4;
    pCodePoint = lLead & 0x07;
    if (lLead == 0xF0)
      lLow = 0x90; // overlong below U+10000
    else if (lLead == 0xF4)
      lHigh = 0x8F; // above U+10FFFF
  } else {
    return 0;
  }
  if (pAvailable < lLength || pBytes[1] < lLow || pBytes[1] > lHigh)
    return 0;
  for (int i = 1; i < lLength; ++i) {
    if (!IsContinuation(pBytes[i]))
      return 0;
    pCodePoint = (pCodePoint << 6) | (pBytes[i] & 0x3F);
  }
  return lLength;
}

inline char16_t ByteChar(unsigned char pByte) noexcept
{
  return char16_t(0xEF00 + pByte);
}

void AppendUtf8(QByteArray& pOut, char32_t pCodePoint)
{
  char lBytes[4];
  pOut.append(lBytes, EncodeUtf8(pCodePoint, lBytes));
}

bool IsAscii(const char* pBytes, qsizetype pLength) noexcept
{
  for (qsizetype i = 0; i < pLength; ++i)
    if (static_cast<unsigned char>(pBytes[i]) >= 0x80)
      return false;
  return true;
}

} // namespace

QString DecodeFileName(const char* pBytes, qsizetype pLength)
{
  if (IsAscii(pBytes, pLength))
    return QString::fromLatin1(pBytes, pLength);
  const auto* lBytes = reinterpret_cast<const unsigned char*>(pBytes);
  QString lResult;
  lResult.reserve(pLength);
  qsizetype i = 0;
  while (i < pLength) {
    const unsigned char lByte = lBytes[i];
    if (lByte < 0x80) {
      lResult.append(QChar(char16_t(lByte)));
      ++i;
      continue;
    }
    char32_t lCodePoint = 0;
    const int lLength = WellFormedLength(lBytes + i, pLength - i, lCodePoint);
    if (lLength == 0) {
      lResult.append(QChar(ByteChar(lByte)));
      ++i;
    } else if (lCodePoint >= cFileNameByteFirst && lCodePoint <= cFileNameByteLast) {
      // A real character of the byte block: keep its bytes, so that it cannot be taken for
      // the byte it would otherwise stand for.
      for (int k = 0; k < lLength; ++k)
        lResult.append(QChar(ByteChar(lBytes[i + k])));
      i += lLength;
    } else {
      if (lCodePoint >= 0x10000) {
        const char16_t lPair[2] = {QChar::highSurrogate(lCodePoint), QChar::lowSurrogate(lCodePoint)};
        lResult.append(reinterpret_cast<const QChar*>(lPair), 2);
      } else {
        lResult.append(QChar(char16_t(lCodePoint)));
      }
      i += lLength;
    }
  }
  return lResult;
}

QString DecodeFileName(const QByteArray& pBytes)
{
  return DecodeFileName(pBytes.constData(), pBytes.size());
}

QString DecodeFileName(std::string_view pBytes)
{
  return DecodeFileName(pBytes.data(), qsizetype(pBytes.size()));
}

QString DecodeFileName(const char* pNulTerminated)
{
  return DecodeFileName(pNulTerminated, qsizetype(std::strlen(pNulTerminated)));
}

QByteArray EncodeFileName(QStringView pName)
{
  // Paths are mostly ASCII: the leading run of ASCII characters is written as it is, in one
  // step, before the rest is encoded character by character.
  const qsizetype lSize = pName.size();
  qsizetype lAscii = 0;
  while (lAscii < lSize && pName[lAscii].unicode() < 0x80)
    ++lAscii;
  QByteArray lResult(lAscii, Qt::Uninitialized);
  char* lOut = lResult.data();
  for (qsizetype i = 0; i < lAscii; ++i)
    lOut[i] = static_cast<char>(pName[i].unicode());
  if (lAscii == lSize)
    return lResult;
  lResult.reserve(lAscii + (lSize - lAscii) * 3);
  for (qsizetype i = lAscii; i < lSize; ++i) {
    const char16_t lChar = pName[i].unicode();
    if (lChar >= cFileNameByteFirst && lChar <= cFileNameByteLast) {
      lResult.append(char(lChar - 0xEF00));
    } else if (QChar::isHighSurrogate(lChar) && i + 1 < lSize && QChar::isLowSurrogate(pName[i + 1].unicode())) {
      AppendUtf8(lResult, QChar::surrogateToUcs4(lChar, pName[i + 1].unicode()));
      ++i;
    } else if (QChar::isSurrogate(lChar)) {
      AppendUtf8(lResult, 0xFFFD);
    } else {
      AppendUtf8(lResult, lChar);
    }
  }
  return lResult;
}

QByteArray EncodeFileName(const QString& pName)
{
  return EncodeFileName(QStringView(pName));
}

QString FileNameFromUtf16(QStringView pName)
{
  QByteArray lBytes;
  lBytes.reserve(pName.size() * 3);
  const qsizetype lSize = pName.size();
  for (qsizetype i = 0; i < lSize; ++i) {
    const char16_t lChar = pName[i].unicode();
    if (QChar::isHighSurrogate(lChar) && i + 1 < lSize && QChar::isLowSurrogate(pName[i + 1].unicode())) {
      AppendUtf8(lBytes, QChar::surrogateToUcs4(lChar, pName[i + 1].unicode()));
      ++i;
    } else {
      AppendUtf8(lBytes, QChar::isSurrogate(lChar) ? 0xFFFD : lChar);
    }
  }
  return DecodeFileName(lBytes);
}

bool FileNameHasNul(QStringView pName) noexcept
{
  return pName.contains(QChar(u'\0'));
}

QString EnvironmentPath(const char* pName)
{
  return DecodeFileName(qgetenv(pName));
}

namespace {

struct TProgramArgumentsState
{
  std::mutex Lock;
  bool Recorded = false;
  QStringList Arguments;
};

TProgramArgumentsState& ProgramArgumentsState()
{
  static TProgramArgumentsState sState;
  return sState;
}

} // namespace

void SetProgramArguments(int pArgc, const char* const* pArgv)
{
  QStringList lArguments;
  lArguments.reserve(pArgc);
  for (int i = 0; i < pArgc; ++i)
    lArguments.append(DecodeFileName(pArgv[i]));
  TProgramArgumentsState& lState = ProgramArgumentsState();
  std::lock_guard lGuard(lState.Lock);
  lState.Arguments = std::move(lArguments);
  lState.Recorded = true;
}

QStringList ProgramArguments()
{
  {
    TProgramArgumentsState& lState = ProgramArgumentsState();
    std::lock_guard lGuard(lState.Lock);
    if (lState.Recorded)
      return lState.Arguments;
  }
  return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
}

QString WithoutTrailingDelimiter(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  return lPath;
}

QString LocalFileUri(const QString& pPath)
{
  static constexpr char cPathCharsKept[] = "/!$&'()*+,;=:@";
  return QStringLiteral("file://") + QString::fromLatin1(EncodeFileName(pPath).toPercentEncoding(cPathCharsKept));
}

QByteArray EncodedFileUri(const QString& pPath)
{
  return QByteArrayLiteral("file://") + EncodeFileName(pPath).toPercentEncoding("/");
}

QString DataHomeFolder()
{
  const QString lDataHome = EnvironmentPath("XDG_DATA_HOME");
  if (lDataHome.startsWith(QLatin1Char('/')))
    return lDataHome;
  return EnvironmentPath("HOME") + QStringLiteral("/.local/share");
}

QString ConfigHomeFolder()
{
  const QString lConfigHome = EnvironmentPath("XDG_CONFIG_HOME");
  if (lConfigHome.startsWith(QLatin1Char('/')))
    return lConfigHome;
  return EnvironmentPath("HOME") + QStringLiteral("/.config");
}
