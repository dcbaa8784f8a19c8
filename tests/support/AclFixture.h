// A test over real POSIX access control lists: its fixtures are files in a temporary folder
// of its own, given their lists with setfacl and read back with getfacl (package acl). The
// test is skipped where those tools are missing or the folder's file system keeps no lists.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TAclFixtureTest : public ::testing::Test
{
protected:
  // A derived SetUp calls this first and returns when the test IsSkipped().
  void SetUp() override;
  void TearDown() override;

  // An empty file pName in the temporary folder.
  QString MakeFile(const QString& pName);
  // setfacl pOption pEntries pPath (-m: modify, -d: the default list, ...).
  static void SetFacl(const QString& pPath, const QString& pEntries, const char* pOption = "-m");
  // The lists as getfacl shows them: numeric, without header and effective comments.
  static QString GetFacl(const QString& pPath);

  QTemporaryDir fRoot;
};
