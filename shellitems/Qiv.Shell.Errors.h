// ENavloraError: the exception of the shell namespace (items, item collections, special
// folders). ErrorCode carries the Windows code where the caller reads one (2: not found,
// 123: an invalid name, 183: the name is taken); the message is the text shown to users.
#pragma once

#include "core/base/Qiv.Exceptions.h"

class ENavloraError : public EOSError
{
public:
  explicit ENavloraError(const QString& pMessage = {}, uint32_t pErrorCode = 0)
      : EOSError(pMessage, pErrorCode)
  {
  }
};
