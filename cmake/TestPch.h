#pragma once
#include "cmake/QtCorePch.h"

#include <gtest/gtest.h>
