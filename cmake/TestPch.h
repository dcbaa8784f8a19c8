#pragma once
// Precompiled header of the test programs: Qt Core, GoogleTest, and the Qt and standard
// headers that most test sources include for their fixtures (temporary folders, files,
// threads). Parsed again in each unit they took 0.6 to 1.3 s of a 5 to 15 s unit; a larger
// header costs some load time in the few units that include none of them.
#include "cmake/QtCorePch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>
