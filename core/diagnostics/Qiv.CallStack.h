// Call stacks as return addresses, captured cheaply where an exception is created and
// turned into text only when somebody shows or logs them.
#pragma once

#include <QList>
#include <QString>

// The return addresses of the calling thread's stack, innermost first, without the
// frames of this function and its pSkip callers.
QList<quintptr> CaptureStackAddresses(int pSkip = 0);

// One line per address: "0x00007f... module+0x1234 function".
QString StackAddressesToText(const QList<quintptr>& pAddresses);
