#include "model/Qiv.MetaData.Cache.h"
