// Paths into ZIP files: taking them apart (local POSIX paths, where "\" is part of a name,
// and Windows forms, where it delimits) and recognising them on disk.
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipUtils.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Both functions work on the text alone, so none of these paths has to exist. The first segment
// ending in ".zip" in any case splits the path: "/data/outer.zip/inner.zip/c" gives "inner.zip/c"
// inside, while "a.zipper" does not count as an ending.
TEST(ZipPaths, TakingPathsApart)
{
  struct TCase
  {
    const char* Path;
    // Empty when no segment ends in ".zip"; Inside then holds the whole path without its leading
    // "/".
    const char* ZipFile;
    const char* Inside;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {"C:\\a\\b.zip\\dir\\file.txt", "C:\\a\\b.zip", "dir/file.txt"},
           {"C:/a/B.ZIP/dir/file.txt", "C:\\a\\B.ZIP", "dir/file.txt"},
           {"\\\\srv\\share\\x.zip\\f", "\\\\srv\\share\\x.zip", "f"},
           {"/data/a.zip/dir/file.txt", "/data/a.zip", "dir/file.txt"},
           {"/data/a.zip/dir\\name.txt", "/data/a.zip", "dir\\name.txt"},
           {"/data/a.zip", "/data/a.zip", ""},
           {"/data/a.zip/", "/data/a.zip", ""},
           {"/data/a.zipper/b.zip/c", "/data/a.zipper/b.zip", "c"},
           {"/data/outer.zip/inner.zip/c", "/data/outer.zip", "inner.zip/c"},
           {"/data/plain/file.txt", "", "data/plain/file.txt"},
       }) {
    EXPECT_EQ(TPath::ExtractZipFilePath(S(c.Path)), S(c.ZipFile)) << c.Path;
    EXPECT_EQ(TPath::ExtractPathInsideZip(S(c.Path)), S(c.Inside)) << c.Path;
  }
}

TEST(ZipPaths, EntryAndFolderNames)
{
  struct TCase
  {
    const char* Text;
    // A delimiter is added unless the text already ends in one, so even the empty text becomes
    // "/".
    const char* WithDelimiter;
    // What follows the last delimiter, hence empty for "dir/sub/".
    const char* EntryName;
    // The last segment, closed with "/" whatever delimiter the text used: "C:\a.zip\dir\" gives
    // "dir/", although the row keeps its own "\" in WithDelimiter.
    const char* FolderName;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {"dir/sub/", "dir/sub/", "", "sub/"},
           {"dir/sub", "dir/sub/", "sub", "sub/"},
           {"file.txt", "file.txt/", "file.txt", "file.txt/"},
           {"", "/", "", "/"},
           {"C:\\a.zip\\dir\\f.txt", "C:\\a.zip\\dir\\f.txt/", "f.txt", "f.txt/"},
           {"C:\\a.zip\\dir\\", "C:\\a.zip\\dir\\", "", "dir/"},
           // In local names and entry names "\" is an ordinary character.
           {"dir/a\\b", "dir/a\\b/", "a\\b", "a\\b/"},
           {"a\\", "a\\/", "a\\", "a\\/"},
       }) {
    EXPECT_EQ(TPath::IncludeTrailingZipDelimiter(S(c.Text)), S(c.WithDelimiter)) << c.Text;
    EXPECT_EQ(TPath::ExtractZipEntryName(S(c.Text)), S(c.EntryName)) << c.Text;
    EXPECT_EQ(TPath::ExtractZipFolderName(S(c.Text)), S(c.FolderName)) << c.Text;
  }
}

class ZipPathsOnDisk : public TFileTestFolder
{
};

// Unlike the tests above, this check depends on what lies on disk: both the name of the archive
// segment and the content of that file must fit.
TEST_F(ZipPathsOnDisk, OnlyValidZipFilesMakeZipFilePaths)
{
  WriteFile(PathOf(S("good.zip")), BuildRawZip({{"dir/file.txt", "x"}}));
  WriteFile(PathOf(S("GOOD2.ZIP")), BuildRawZip({{"f", "x"}}));
  // The right ending without the content; "good.zip.txt" below is the reverse, a real archive
  // under a name that does not end in ".zip".
  WriteFile(PathOf(S("bad.zip")), "no archive");
  WriteFile(PathOf(S("good.zip.txt")), BuildRawZip({{"f", "x"}}));
  // The folder must exist before inner.zip can be written into it.
  MakeFolder(PathOf(S("folder.zip")));
  WriteFile(PathOf(S("folder.zip/inner.zip")), BuildRawZip({{"f", "x"}}));
  struct TCase
  {
    const char* Name;
    bool Expected;
  };
  // "good.zip/not/there" is expected true: the archive decides, not whether it holds such an
  // entry.
  for (const TCase& c : std::initializer_list<TCase>{{"good.zip", true},
                                                     {"good.zip/dir/file.txt", true},
                                                     {"good.zip/not/there", true},
                                                     {"GOOD2.ZIP/f", true},
                                                     {"bad.zip", false},
                                                     {"bad.zip/f", false},
                                                     {"missing.zip/f", false},
                                                     {"good.zip.txt", false},
                                                     {"folder.zip", false},
                                                     {"folder.zip/inner.zip/f", true}})
    EXPECT_EQ(TPath::IsZipFilePath(PathOf(S(c.Name))), c.Expected) << c.Name;
  // The ZIP file part of a path through a folder named like a ZIP file lies beyond it.
  EXPECT_EQ(TPath::ExtractZipFilePath(PathOf(S("folder.zip/inner.zip/f"))), PathOf(S("folder.zip/inner.zip")));
}

} // namespace
