// The temporary folder of the ZIP tests: archives written there byte by byte (WriteZip) and
// folders made there, with the container emptied before and after each test (the archive
// services it may hold refer to files of the folder).
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipTestSupport.h"

class TZipTestFolder : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    TQivGlobalContainer::Finalize();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  QString MakeFolderPath(const QString& pName)
  {
    MakeFolder(PathOf(pName));
    return PathOf(pName);
  }
  QString WriteZip(const QString& pName, const QList<TRawZipEntry>& pEntries)
  {
    WriteFile(PathOf(pName), BuildRawZip(pEntries));
    return PathOf(pName);
  }
};
