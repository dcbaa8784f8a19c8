#include "targets/ssh/Qiv.SSH.Shell.h"

#include "platform/Platform.FileNames.h"

#include <QRandomGenerator>

QByteArray TShellText::Quote(const QString& pName)
{
  return QuoteBytes(EncodeFileName(pName));
}

QByteArray TShellText::QuoteBytes(const QByteArray& pBytes)
{
  QByteArray lQuoted;
  lQuoted.reserve(pBytes.size() + 2);
  lQuoted.append('\'');
  for (char lByte : pBytes) {
    if (lByte == '\'')
      lQuoted.append("'\\''");
    else
      lQuoted.append(lByte);
  }
  lQuoted.append('\'');
  return lQuoted;
}

QByteArray TShellText::JoinAll(std::initializer_list<QByteArray> pCommands)
{
  QByteArray lJoined;
  for (const QByteArray& lCommand : pCommands) {
    if (!lJoined.isEmpty())
      lJoined.append(" && ");
    lJoined.append(lCommand);
  }
  return lJoined;
}

QByteArray TShellText::NewSentinel()
{
  quint32 lWords[4];
  QRandomGenerator::system()->fillRange(lWords);
  QByteArray lSentinel("KRV");
  lSentinel.append(QByteArray(reinterpret_cast<const char*>(lWords), sizeof(lWords)).toHex());
  return lSentinel;
}

QByteArray TShellText::Framed(const QByteArray& pCommand, const QByteArray& pSentinel)
{
  QByteArray lFramed = pCommand;
  lFramed.append("; printf '%s %d\\0' ");
  lFramed.append(pSentinel);
  lFramed.append(" $?; printf '%s\\0' ");
  lFramed.append(pSentinel);
  lFramed.append(" >&2\n");
  return lFramed;
}

TShellReply::TShellReply(QByteArray pSentinel)
    : fSentinel(std::move(pSentinel))
{
}

void TShellReply::AddOutput(const char* pData, qsizetype pSize)
{
  if (fExitStatus)
    return;
  fOutput.append(pData, pSize);
  CheckOutputEnd();
}

void TShellReply::CheckOutputEnd()
{
  // The status print is the last thing the command's shell writes: the sentinel, a blank,
  // the digits and a NUL at the very end of what arrived.
  if (fOutput.isEmpty() || fOutput.back() != '\0')
    return;
  const qsizetype lDigitsEnd = fOutput.size() - 1;
  qsizetype lDigitsBegin = lDigitsEnd;
  while (lDigitsBegin > 0 && fOutput[lDigitsBegin - 1] >= '0' && fOutput[lDigitsBegin - 1] <= '9')
    --lDigitsBegin;
  if (lDigitsBegin == lDigitsEnd || lDigitsBegin < fSentinel.size() + 1 || fOutput[lDigitsBegin - 1] != ' ')
    return;
  const qsizetype lSentinelBegin = lDigitsBegin - 1 - fSentinel.size();
  if (QByteArrayView(fOutput).sliced(lSentinelBegin, fSentinel.size()) != fSentinel)
    return;
  fExitStatus = fOutput.mid(lDigitsBegin, lDigitsEnd - lDigitsBegin).toInt();
  fOutput.truncate(lSentinelBegin);
}

void TShellReply::AddErrors(const char* pData, qsizetype pSize)
{
  if (fErrorsComplete)
    return;
  fErrors.append(pData, pSize);
  const qsizetype lEndSize = fSentinel.size() + 1;
  if (fErrors.size() >= lEndSize && fErrors.back() == '\0' &&
      QByteArrayView(fErrors).sliced(fErrors.size() - lEndSize, fSentinel.size()) == fSentinel) {
    fErrors.truncate(fErrors.size() - lEndSize);
    fErrorsComplete = true;
  }
}

QString TShellReply::FirstErrorLine() const
{
  const qsizetype lEnd = fErrors.indexOf('\n');
  return DecodeFileName(lEnd < 0 ? fErrors : fErrors.left(lEnd)).trimmed();
}
