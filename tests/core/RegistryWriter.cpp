// A program the registry tests start, as a process of its own beside another: it waits
// until the write end of the pipe whose read end it was given is closed (a gate that
// releases every writer at once), then sets the values PREFIX0 ... PREFIX<COUNT-1> of
// HKEY_CURRENT_USER to "0" ... "<COUNT-1>" in the registry the environment names
// (KORVALIN_REGISTRY_ROOT). Its exit code is the number of values it could not set; 2
// when the arguments are wrong.
//   registry_writer GATE_DESCRIPTOR PREFIX COUNT
#include "core/system/Qiv.RegUtils.h"

#include <QString>
#include <cerrno>
#include <unistd.h>

int main(int argc, char** argv)
{
  if (argc != 4)
    return 2;
  bool lOk = false;
  const int lGate = QByteArray(argv[1]).toInt(&lOk);
  if (!lOk || lGate < 0)
    return 2;
  const QString lPrefix = QString::fromUtf8(argv[2]);
  const int lCount = QByteArray(argv[3]).toInt(&lOk);
  if (!lOk || lCount < 0)
    return 2;
  char lByte;
  while (::read(lGate, &lByte, 1) < 0 && errno == EINTR) {
  }
  ::close(lGate);
  int lFailures = 0;
  for (int i = 0; i < lCount; ++i) {
    try {
      TRegUtils::SetKeyString(lPrefix + QString::number(i), QString::number(i));
    } catch (...) {
      ++lFailures;
    }
  }
  return lFailures;
}
