// User-visible texts ("resource strings") pass through ResStr, the one place where the
// translation catalogue will plug in. Log and debug texts are plain literals.
#pragma once

#include <QString>

inline QString ResStr(const char* pText)
{
  return QString::fromUtf8(pText);
}
