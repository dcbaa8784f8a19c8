// The errors of the SSH target. Both carry the Windows code of the failure table: 1 any
// other failure, 5 a folder that cannot be entered, 995 cancelled, 1244 sign-in refused,
// 1460 time-out, 2250 not connected. EQIVSSHConnectionError marks failures of the
// connection itself (network, host key, sign-in); their texts never hold a password.
#pragma once

#include "core/base/Qiv.Exceptions.h"

class EQIVCommunicatorError : public EOSError
{
public:
  EQIVCommunicatorError(const QString& pErrorMessage, uint32_t pErrorCode)
      : EOSError(pErrorMessage, pErrorCode)
  {
  }
};

class EQIVSSHConnectionError : public EQIVCommunicatorError
{
public:
  using EQIVCommunicatorError::EQIVCommunicatorError;
};
