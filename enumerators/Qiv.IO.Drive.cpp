#include "enumerators/Qiv.IO.Drive.h"

#include "platform/Platform.Volumes.h"
