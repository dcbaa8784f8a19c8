// Topmost roots of paths, container paths and the shortened display form, for local POSIX
// paths, Windows forms and addresses.
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(PathRoots, TopmostRootpath)
{
  struct TCase
  {
    const char* In;
    bool ServerOnly;
    const char* Expected;
  };
  // ServerOnly shortens a UNC path or the "srv/share" form to the server and changes nothing for
  // "/". Port 443 is dropped as the default of https, 8443 stays. "a\b\c" has no "/" and comes
  // back whole.
  for (const TCase& c : std::initializer_list<TCase>{{"C:\\dir\\file", false, "C:\\"},
                                                     {"\\\\srv\\share\\dir", false, "\\\\srv\\share"},
                                                     {"\\\\srv\\share\\dir", true, "\\\\srv"},
                                                     {"/home/me/file", false, "/"},
                                                     {"/home/me/file", true, "/"},
                                                     {"https://host:443/a/b", false, "https://host"},
                                                     {"https://host:8443/a/b", false, "https://host:8443"},
                                                     {"s3://bucket/key", false, "s3://bucket"},
                                                     {"srv/share/dir/x", false, "srv/share"},
                                                     {"srv/share/dir/x", true, "srv"},
                                                     {"a\\b\\c", false, "a\\b\\c"}})
    EXPECT_EQ(TPath::GetTopmostRootpath(S(c.In), c.ServerOnly), S(c.Expected)) << c.In << " " << c.ServerOnly;
}

TEST(PathRoots, ShortenPathExample)
{
  // The result has exactly 25 characters: "C:\" 3, "…" 1, "\Documents\" 11 and "report.txt" 10.
  // The folders next to the drive are given up first.
  EXPECT_EQ(TPath::ShortenPath(S("C:\\Users\\someone\\Documents\\report.txt"), 25, S("...")),
            S("C:\\…\\Documents\\report.txt"));
}

TEST(PathRoots, ShortenPathRules)
{
  struct TCase
  {
    const char* In;
    int Length;
    const char* Expected;
  };
  // "…" marks cut text, and the third argument stands for the folder part when even that does not
  // fit: at 12, "#/" takes 2, "averyvery" 9 and "…" 1. At 2 just the marker is left, repeated. A
  // cut folder keeps its end, a cut file name its start.
  for (const TCase& c :
       std::initializer_list<TCase>{{"/a/b", 10, "/a/b"},
                                    {"abcdefghij", 5, "abcd…"},
                                    {"abcdefghij", 0, ""},
                                    {"/abc/def", 2, "##"},
                                    {"/home/someone/Documents/report.txt", 25, "/…ne/Documents/report.txt"},
                                    {"/home/me/averyveryverylongname.txt", 12, "#/averyvery…"},
                                    {"/verylongname/x", 8, "/…name/x"},
                                    {"/home/someone/Documents/", 16, "/…one/Documents/"},
                                    {"/a//b/cc.txt", 11, "/…/b/cc.txt"},
                                    {"https://host/a/bb/ccc/file.txt", 24, "https://host/…c/file.txt"}}) {
    const QString lResult = TPath::ShortenPath(S(c.In), c.Length, S("#"));
    EXPECT_EQ(lResult, S(c.Expected)) << c.In << " " << c.Length;
    EXPECT_LE(lResult.size(), std::max(c.Length, 0)) << c.In << " " << c.Length;
  }
}

// Whatever the length, drive, UNC and local paths never come out longer than asked.
TEST(PathRoots, ShortenPathNeverExceedsLength)
{
  // The longest of these has 52 characters, so the lengths 0 to 59 run from nothing left to
  // nothing cut.
  for (const char* lPath :
       {"C:\\Users\\someone\\Documents\\a very long file name.txt", "\\\\server\\share\\folder\\sub folder\\file.txt",
        "/home/someone/Documents/a very long file name.txt", "/a\\b/c\\d/e\\f/ghijklmnop/"})
    for (int lLength = 0; lLength < 60; ++lLength)
      EXPECT_LE(TPath::ShortenPath(S(lPath), lLength, S("#")).size(), lLength) << lPath << " " << lLength;
}

TEST(PathRoots, ContainerBasePath)
{
  // The result ends with the container itself. The extension may be given with or without its ".",
  // and letter case is ignored, but it must match as a whole: ".zipper" is not ".zip".
  EXPECT_EQ(TPath::GetContainerBasePath(S("C:\\a\\b.zip\\c\\d.txt"), S("zip")), S("C:\\a\\b.zip"));
  EXPECT_EQ(TPath::GetContainerBasePath(S("/x/b.ZIP/c/d.txt"), S(".zip")), S("/x/b.ZIP"));
  EXPECT_EQ(TPath::GetContainerBasePath(S("/x/b.zipper/c"), S("zip")), QString());
  EXPECT_EQ(TPath::GetContainerBasePath(S("/x/a.zip"), S("zip")), S("/x/a.zip"));
  // "\" is part of a local name, so "b.zip\c" is no container path.
  EXPECT_EQ(TPath::GetContainerBasePath(S("/x/b.zip\\c"), S("zip")), QString());

  // A folder named like a container is skipped and the search goes on.
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // This folder has to exist, because the name alone does not tell it from an archive. "inner.zip"
  // is not created and is still accepted by its name.
  const QString lFolder = lDir.path() + S("/b.zip");
  ASSERT_EQ(::mkdir(EncodeFileName(lFolder).constData(), 0755), 0);
  EXPECT_EQ(TPath::GetContainerBasePath(lFolder + S("/inner.zip/d.txt"), S("zip")), lFolder + S("/inner.zip"));
  // Inside a container the topmost root is the container and not "/", and the folder "b.zip" is
  // skipped here in the same way.
  EXPECT_EQ(TPath::GetTopmostRootpath(lFolder + S("/inner.zip/d.txt"), false), lFolder + S("/inner.zip"));
}
