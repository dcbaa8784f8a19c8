#include "platform/Platform.Volumes.h"
