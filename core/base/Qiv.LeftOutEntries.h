#pragma once

#include "core/base/Qiv.Exceptions.h"

// A listing that read its folder to the end but left out entries whose names cannot be
// children of the folder (a name leading outside, "..", an absolute name). It is raised
// after the last entry: what the listing gave is the whole folder but for the names its
// message lists, unlike another EOSError of a listing, which may have broken off midway.
class ELeftOutEntries : public EOSError
{
public:
  using EOSError::EOSError;
};
