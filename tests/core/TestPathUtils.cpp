// Path texts under the Linux path model: local POSIX paths ("/" only, exact comparison,
// "\" and letter case are part of a name), Windows forms kept for UNC and drive paths, and
// addresses. Table tests of TPath and TPathUtils.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One row for a function with one argument. CheckUnary compares the result exactly, so letter case
// and trailing delimiters count.
struct TUnary
{
  const char* In;
  const char* Expected;
};

struct TBinary
{
  const char* A;
  const char* B;
  const char* Expected;
};

// One row for a yes/no function. B stays "" and is not passed where the function under test gets a
// single path.
struct TPredicate
{
  const char* A;
  const char* B;
  bool Expected;
};

// Runs one function over its table; a failed row is reported with its input and the others still
// run. The pointer fixes the signature, so a function with further parameters does not match, even
// if they have defaults, and needs a direct call.
void CheckUnary(const char* pName, QString (*pFunction)(const QString&), std::initializer_list<TUnary> pCases)
{
  for (const TUnary& lCase : pCases)
    EXPECT_EQ(pFunction(S(lCase.In)), S(lCase.Expected)) << pName << "(" << lCase.In << ")";
}

} // namespace

TEST(PathUtils, ExtractFileName)
{
  // One trailing delimiter is ignored, so a folder yields its own name. A mere root such as "/",
  // "C:\" or "\\server" has no name and gives an empty text, but a share does count as a name.
  CheckUnary("ExtractFileName", &TPath::ExtractFileName,
             {{"/", ""},
              {"/home/me/file.txt", "file.txt"},
              {"/home/me/dir/", "dir"},
              {"/home/me/a\\b", "a\\b"},
              {"name", "name"},
              {"C:\\", ""},
              {"C:\\dir\\", "dir"},
              {"\\\\server", ""},
              {"\\\\srv\\share", "share"},
              {"s3://bucket/key/obj", "obj"}});
}

TEST(PathUtils, ExtractFilePath)
{
  // The delimiter before the name goes as well, which leaves "C:" without its "\" for a file at
  // the root of a drive. "/" is kept, since nothing would be left of it otherwise.
  CheckUnary("ExtractFilePath", &TPath::ExtractFilePath,
             {{"/home/me/file.txt", "/home/me"},
              {"/file.txt", "/"},
              {"/home/a\\b\\c.txt", "/home"},
              {"C:\\file.txt", "C:"},
              {"C:\\dir\\file.txt", "C:\\dir"},
              {"\\\\srv\\share\\x.txt", "\\\\srv\\share"}});
  // A path that ends with a delimiter, or is nothing but a drive, server or share, names no file
  // and throws.
  for (const char* lBad : {"/", "/home/dir/", "C:\\", "C:", "C:\\dir\\", "\\\\server", "\\\\srv\\share"})
    EXPECT_THROW(TPath::ExtractFilePath(S(lBad)), EInvalidArgumentValue) << lBad;
  // EXPECT_THROW does not look at the text, so the message is checked by hand. FAIL covers the
  // case that nothing is thrown, which would otherwise pass unnoticed.
  try {
    TPath::ExtractFilePath(S("/x/"));
    FAIL();
  } catch (const EInvalidArgumentValue& e) {
    EXPECT_TRUE(
        e.Message().contains(S("The path \"/x/\" is not a path to a file. Consider using GetParentFolder() instead.")))
        << e.Message().toStdString();
  }
}

TEST(PathUtils, GetParentFolder)
{
  // A trailing delimiter is no level of its own, so "/a/" and "/a" both lead to "/". The parent of
  // "C:\dir" keeps its "\", unlike in ExtractFilePath. Climbing from "\\srv\share\dir" gives the
  // share, the server and then an empty text.
  CheckUnary("GetParentFolder", &TPath::GetParentFolder,
             {{"/", ""},
              {"/a", "/"},
              {"/a/", "/"},
              {"/a/b", "/a"},
              {"/home/me/dir/", "/home/me"},
              {"/home/a\\b", "/home"},
              {"a/b", "a"},
              {"name", ""},
              {"C:\\", ""},
              {"C:\\dir", "C:\\"},
              {"C:\\dir\\sub", "C:\\dir"},
              {"\\\\srv\\share\\dir", "\\\\srv\\share"},
              {"\\\\srv\\share", "\\\\srv"},
              {"\\\\srv", ""},
              {"s3://bucket", "s3://"}});
  // A root answers with an empty text, but an empty input throws, so a loop that climbs up must
  // stop at the empty result before it calls again.
  EXPECT_THROW(TPath::GetParentFolder(QString()), EInvalidArgumentValue);
}

TEST(PathUtils, ParentFolderNamesAndLastPart)
{
  QStringList lParents;
  TPath::GetAllParentFolderNames(S("/home/me/a\\b/file"), lParents);
  EXPECT_EQ(lParents, (QStringList{S("home"), S("me"), S("a\\b")}));
  EXPECT_EQ(TPath::GetParentFolderName(S("/home/me/file")), S("me"));
  EXPECT_EQ(TPath::ReplaceLastPart(S("/home/me/old/"), S("new")), S("/home/me/new"));
  EXPECT_EQ(TPath::ReplaceLastPart(S("C:\\a\\old"), S("new")), S("C:\\a\\new"));
  // "\" is no delimiter of a local path.
  EXPECT_THROW(TPath::ReplaceLastPart(S("a\\b"), S("x")), EInvalidArgumentValue);
}

TEST(PathUtils, Extensions)
{
  // Max is the longest extension still accepted, not counting the ".". The rows with 0 show that 0
  // does not forbid extensions.
  struct TCase
  {
    const char* In;
    int Max;
    const char* Expected;
  };
  for (const TCase& c :
       std::initializer_list<TCase>{{"archive.tar.gz", 32, ".gz"},
                                    {"/home/a.b/file", 0, ""},         // a "." in a folder name is no extension
                                    {"/home/a/file.x\\y", 0, ".x\\y"}, // "\" is a name character here
                                    {"C:\\a.b\\file", 0, ""},
                                    {"C:\\dir/file.txt", 0, ".txt"},
                                    {".bashrc", 0, ".bashrc"},
                                    {"noext", 0, ""}})
    EXPECT_EQ(TPath::ExtractFileExtension(S(c.In), c.Max), S(c.Expected)) << c.In;
  // 33 characters after the "." are one over the limit of 32, so there is no extension, and
  // RemoveFileExtension, called without a limit, leaves the name whole too.
  const QString lLong = S("f.") + QString(33, QLatin1Char('x'));
  EXPECT_EQ(TPath::ExtractFileExtension(lLong, 32), QString());
  EXPECT_EQ(TPath::RemoveFileExtension(lLong), lLong);
  EXPECT_EQ(TPath::ExtractFileExtension(S("f.") + QString(32, QLatin1Char('x')), 32).size(), 33);

  // A "." already at the end is completed, not doubled. An extension that differs in case is taken
  // as present, and an empty name stays empty instead of turning into ".txt".
  EXPECT_EQ(TPath::EnsureFileExtension(S("report."), S("txt")), S("report.txt"));
  EXPECT_EQ(TPath::EnsureFileExtension(S("report.TXT"), S(".txt")), S("report.TXT"));
  EXPECT_EQ(TPath::EnsureFileExtension(S("report"), S("")), S("report"));
  EXPECT_EQ(TPath::EnsureFileExtension(QString(), S("txt")), QString());
  EXPECT_EQ(TPath::ReplaceFileExtension(S("/a/b.csv"), S("xml")), S("/a/b.xml"));
  EXPECT_EQ(TPath::RemoveFileExtension(S("/a/b.TXT"), S("txt")), S("/a/b"));
  EXPECT_EQ(TPath::RemoveFileExtension(S("/a/b.txt"), S(".csv")), S("/a/b.txt"));
  EXPECT_EQ(TPath::AddFileNameInFix(S("a/b.txt"), S("_1")), S("a/b_1.txt"));
  EXPECT_EQ(TPath::AddFileNameInFix(S("a/b.txt"), QString()), S("a/b.txt"));
  EXPECT_EQ(TPath::ExtractFullPathWithoutExtension(S("/x/y.tar.gz")), S("/x/y.tar"));
}

TEST(PathUtils, DrivesAndDelimiters)
{
  EXPECT_EQ(TPath::GetDrive(S("/home/me"), false), S("/"));
  EXPECT_EQ(TPath::GetDrive(S("/home/me"), true), S("/"));
  EXPECT_EQ(TPath::GetDrive(S("relative/x"), false), QString());
  EXPECT_EQ(TPath::GetDrive(S("C:\\x"), false), S("C:\\"));
  EXPECT_EQ(TPath::GetDrive(S("C:\\x"), true), S("C:"));
  EXPECT_EQ(TPath::GetDrive(S("\\\\srv\\share\\x"), true), S("\\\\srv\\share"));
  // A part with a wildcard is taken for neither share nor server, so the answer falls back to
  // "\\srv", and to nothing for "\\*".
  EXPECT_EQ(TPath::GetDrive(S("\\\\srv\\sh*"), true), S("\\\\srv"));
  EXPECT_EQ(TPath::GetDrive(S("\\\\*"), true), QString());
  EXPECT_EQ(TPath::GetDrive(S("\\\\?\\C:\\x"), true), QString());

  CheckUnary("ExtractFullPathWithoutDrive", &TPath::ExtractFullPathWithoutDrive,
             {{"/a/b", "a/b"},
              {"/", ""},
              {"C:\\a\\b", "a\\b"},
              {"\\\\srv\\sh\\a", "a"},
              {"\\\\", ""},
              {"\\a\\b", "\\a\\b"},
              {"rel/x", "rel/x"}});

  // "a\b" has no drive or server, so it counts as a local name and its delimiter is "/". "C:/a"
  // shows that with a drive the delimiter found in the text decides.
  EXPECT_EQ(TPath::GetPathDelimiter(S("/a/b")), S("/"));
  EXPECT_EQ(TPath::GetPathDelimiter(S("a\\b")), S("/"));
  EXPECT_EQ(TPath::GetPathDelimiter(S("C:\\a")), S("\\"));
  EXPECT_EQ(TPath::GetPathDelimiter(S("C:/a")), S("/"));
  // Positions start at 1: in "/a" the "/" is at 1, while 0 and 3 lie outside the text and give
  // false.
  EXPECT_TRUE(TPath::IsPathDelimiter(S("/a"), 1));
  EXPECT_FALSE(TPath::IsPathDelimiter(S("/a"), 0));
  EXPECT_FALSE(TPath::IsPathDelimiter(S("/a"), 3));
  EXPECT_FALSE(TPath::IsPathDelimiter(S("a\\b"), 2));
  EXPECT_TRUE(TPath::IsPathDelimiter(S("C:\\b"), 3));
  EXPECT_FALSE(TPath::ContainsPathDelimiter(S("a\\b")));
  EXPECT_TRUE(TPath::EndsWithPathDelimiter(S("/a/")));

  // One delimiter is removed per call, so "/a//" becomes "/a/". "/" stays, but "C:\" turns into
  // "C:", whereas UnifyPath keeps the "\" of a drive.
  CheckUnary("ExcludeTrailingPathDelimiter", &TPath::ExcludeTrailingPathDelimiter,
             {{"/", "/"}, {"a/", "a"}, {"a\\", "a\\"}, {"C:\\", "C:"}, {"/a//", "/a/"}, {"", ""}});
}

TEST(PathUtils, RemoveRelativeParts)
{
  // ".." stops at the root instead of climbing above it: in "C:\a\..\..\b" the first ".." takes
  // "a", the second finds nothing more, and "C:\b" is left.
  for (const TBinary& c : std::initializer_list<TBinary>{{"C:\\..\\x", "\\", "C:\\x"},
                                                         {"C:\\a\\..\\..\\b", "\\", "C:\\b"},
                                                         {"a\\.\\b", "\\", "\\a\\b"},
                                                         {"/a/../b", "/", "/b"},
                                                         {"/../../x", "/", "/x"},
                                                         {"/..", "/", "/"},
                                                         {"/a/./b/.", "/", "/a/b"},
                                                         {"\\\\srv\\share\\x\\..", "\\", "\\\\srv\\share"}})
    EXPECT_EQ(TPath::RemoveRelativeParts(S(c.A), S(c.B)[0]), S(c.Expected)) << c.A;
  // Local paths: "\" is a name character, ".." only counts between "/".
  EXPECT_EQ(TPath::RemoveRelativeParts(S("/a/b\\..\\c")), S("/a/b\\..\\c"));
}

TEST(PathUtils, Combine)
{
  // A rooted second path replaces the first. "\Sub" is not rooted: behind "C:\Data" its "\" is a
  // spare delimiter and goes, behind "/data" it is part of the name and stays. Relative parts are
  // resolved across the joint, so "/data" and "../x" give "/x".
  for (const TBinary& c : std::initializer_list<TBinary>{{"/data", "sub", "/data/sub"},
                                                         {"/data/", "sub", "/data/sub"},
                                                         {"/data", "../x", "/x"},
                                                         {"/data", "/etc/x", "/etc/x"},
                                                         {"/data", "\\Sub", "/data/\\Sub"},
                                                         {"/", "x", "/x"},
                                                         {"", "rel", "rel"},
                                                         {"/data", "", "/data"},
                                                         {"rel", "./x", "rel/x"},
                                                         {"C:\\Data", "\\Sub", "C:\\Data\\Sub"},
                                                         {"C:\\Data", "..\\X", "C:\\X"},
                                                         {"C:\\Data", "D:\\Y", "D:\\Y"},
                                                         {"\\\\?\\C:\\Data", "x", "\\\\?\\C:\\Data\\x"},
                                                         {"s3://bucket", "key", "s3://bucket/key"}})
    EXPECT_EQ(TPath::Combine(S(c.A), S(c.B)), S(c.Expected)) << c.A << " + " << c.B;
  // One empty side is allowed and yields the other. Two empty sides or an empty list leave nothing
  // to combine and throw.
  EXPECT_THROW(TPath::Combine(QString(), QString()), EArgumentException);
  EXPECT_THROW(TPath::Combine(QStringList()), EArgumentException);
  EXPECT_EQ(TPath::Combine(QStringList{S("/a"), S("b"), S("c.txt")}), S("/a/b/c.txt"));
}

TEST(PathUtils, MakeCanonic)
{
  // A trailing delimiter stays, and a last part "*" is dropped up to its delimiter, except in
  // "\\*". A ":" cannot stand in a UNC server name, so the IPv6 address takes the ipv6-literal.net
  // form with "-" for each ":". "//a/b" is a local path, not a UNC one.
  CheckUnary("MakeCanonic", &TPath::MakeCanonic,
             {{"/a//b/../c/", "/a/c/"},
              {"//a/b", "/a/b"},
              {"/dir/*", "/dir/"},
              {"/a/B\\..\\c", "/a/B\\..\\c"},
              {"C:temp", "C:\\temp"},
              {"C:\\Dir\\*", "C:\\Dir\\"},
              {"C:\\a\\\\b", "C:\\a\\b"},
              {"\\\\srv\\\\share\\x", "\\\\srv\\share\\x"},
              {"\\\\*", "\\\\*"},
              {"\\\\fe80::1\\share", "\\\\fe80--1.ipv6-literal.net\\share"},
              {"https://host/a/../b", "https://host/b"}});
  // Relative paths are taken from the current directory.
  EXPECT_EQ(TPath::MakeCanonic(S("x/../y")), TPathUtils::GetCurrentDir() + S("/y"));
}

TEST(PathUtils, LongPathFormsAreInert)
{
  // 300 characters exceed the 260 of the Windows MAX_PATH, beyond which Windows wants a "\\?\"
  // prefix. Here the text must come back unchanged, with the flags or without.
  const QString lLong = S("/") + QString(300, QLatin1Char('a')) + S("/b");
  EXPECT_EQ(TPath::GetUnicodeAPICallPath(lLong), lLong);
  EXPECT_EQ(TPath::GetUnicodeAPICallPath(lLong, false, true), lLong);
  const QString lUnc = S("\\\\srv\\sh\\") + QString(300, QLatin1Char('x'));
  EXPECT_EQ(TPath::GetUnicodeAPICallPath(lUnc, false, true), lUnc);
  EXPECT_EQ(TPath::RevertUnicodeAPICallPath(S("\\\\?\\UNC\\server\\share")), S("\\\\server\\share"));
  EXPECT_EQ(TPath::RevertUnicodeAPICallPath(S("\\\\?\\C:\\x")), S("C:\\x"));
  EXPECT_EQ(TPath::RevertUnicodeAPICallPath(S("/a/b")), S("/a/b"));
  EXPECT_TRUE(TPath::IsUnicodeAPICallPath(S("\\\\?\\C:")));
  EXPECT_TRUE(TPath::IsUnicodeAPICallPath(S("\\\\?\\")));
  EXPECT_FALSE(TPath::IsUnicodeAPICallPath(S("\\\\?")));
}

TEST(PathUtils, RootedAndAddresses)
{
  for (const TPredicate& c : std::initializer_list<TPredicate>{{"/", "", true},
                                                               {"/a", "", true},
                                                               {"a/b", "", false},
                                                               {"\\a", "", false},
                                                               {"C:", "", true},
                                                               {"\\\\server", "", true},
                                                               {"ftp://host/x", "", true},
                                                               {"Data\\x", "", false}})
    EXPECT_EQ(TPath::IsRooted(S(c.A)), c.Expected) << c.A;
  const QString lVolume = S("Volume{12345678-1234-1234-1234-123456789abc}\\");
  EXPECT_TRUE(TPath::IsRooted(lVolume));

  // The scheme needs at least two characters, since one letter is a drive, and neither "-" nor "ä"
  // may be in it. Something must follow the ":", and "\", "{" and "#" are refused there, except
  // that "file:\" passes in any letter case.
  for (const TPredicate& c : std::initializer_list<TPredicate>{{"C:\\x", "", false},
                                                               {"\\\\server", "", false},
                                                               {"ftp:/x", "", true},
                                                               {"ssh:host/dir", "", true},
                                                               {"s3://bucket", "", true},
                                                               {"f:/x/y", "", false},
                                                               {"/usr/x", "", false},
                                                               {"file:\\x", "", true},
                                                               {"FILE:\\x", "", true},
                                                               {"HTTPS://host", "", true},
                                                               {"ab:\u00e9x", "", true},
                                                               {"abc:", "", false},
                                                               {"abc:\\x", "", false},
                                                               {"ab:{x}", "", false},
                                                               {"ab:#x", "", false},
                                                               {"a-b:x/y", "", false},
                                                               {"\u00e4b:x/y", "", false},
                                                               {"ab/c:x", "", false}})
    EXPECT_EQ(TPathUtils::IsURL(S(c.A)), c.Expected) << c.A;
}

TEST(PathUtils, IPAddresses)
{
  // "::" stands for one or more zero groups and may occur once; without it there must be eight
  // groups of at most four hex digits. An embedded IPv4 part refuses the leading zero of "01", and
  // a "%" needs a zone behind it.
  for (const TPredicate& c : std::initializer_list<TPredicate>{{"::1", "", true},
                                                               {"::ffff:192.168.0.1", "", true},
                                                               {"fe80::1%12", "", true},
                                                               {"1::2::3", "", false},
                                                               {"::", "", true},
                                                               {"1:2:3:4:5:6:7:8", "", true},
                                                               {"1:2:3:4:5:6:7::", "", true},
                                                               {"1:2:3:4:5:6:7:8:9", "", false},
                                                               {"::ffff:192.168.0.01", "", false},
                                                               {"12345::", "", false},
                                                               {"fe80::1%", "", false}})
    EXPECT_EQ(TPathUtils::IsValidIPv6(S(c.A)), c.Expected) << c.A;
  EXPECT_TRUE(TPathUtils::IsValidIPv4(S("192.168.0.1")));
  // Unlike the IPv4 part inside an IPv6 address, a plain one may have leading zeros.
  EXPECT_TRUE(TPathUtils::IsValidIPv4(S("010.0.0.1")));
  EXPECT_FALSE(TPathUtils::IsValidIPv4(S("256.0.0.1")));
  EXPECT_FALSE(TPathUtils::IsValidIPv4(S("1.2.3")));
  EXPECT_TRUE(TPathUtils::IsValidIP(S("::1")));
}

TEST(PathUtils, EqualsIsExactForLocalPaths)
{
  for (const TPredicate& c : std::initializer_list<TPredicate>{{"/home/Dir/", "/home/Dir", true},
                                                               {"/home/dir", "/home/DIR", false},
                                                               {"/home/a\\b", "/home/a/b", false},
                                                               {"C:\\dir\\", "c:\\DIR", true},
                                                               {"\\\\SRV\\share", "\\\\srv\\SHARE\\", true},
                                                               {"/", "/", true}})
    EXPECT_EQ(TPath::Equals(S(c.A), S(c.B)), c.Expected) << c.A << " = " << c.B;
  // True as the third argument resolves both sides first: each becomes "/a/b".
  EXPECT_TRUE(TPath::Equals(S("/a/./b"), S("/a/x/../b/"), true));
  EXPECT_FALSE(TPath::AreEqual(QStringList(), QStringList{S("/a")}));
  EXPECT_TRUE(TPath::AreEqual(QStringList{S("a"), S("a")}, QStringList{S("a"), S("b")}));
  EXPECT_TRUE(TPath::IsContainedIn(QStringList{S("/x"), S("/a/")}, S("/a")));
  EXPECT_FALSE(TPath::IsContainedIn(QStringList{S("/A")}, S("/a")));
}

TEST(PathUtils, IsSubPathOf)
{
  // The relation is strict: a path is not below itself, with or without a trailing delimiter. The
  // match must end at a delimiter, so "/dir2/x" is not below "/dir". An empty text on either side
  // gives false.
  for (const TPredicate& c : std::initializer_list<TPredicate>{{"/dir", "/dir2/x", false},
                                                               {"/dir", "/dir/x", true},
                                                               {"/dir/", "/dir/x", true},
                                                               {"/dir", "/DIR/x", false},
                                                               {"/dir", "/dir", false},
                                                               {"/dir", "/dir/", false},
                                                               {"/", "/x", true},
                                                               {"/", "/", false},
                                                               {"/a", "/a\\b", false},
                                                               {"C:\\dir", "C:\\dir2\\x", false},
                                                               {"C:\\dir", "C:\\DIR\\x", true},
                                                               {"C:\\", "C:\\x", true},
                                                               {"", "/x", false},
                                                               {"/x", "", false}})
    EXPECT_EQ(TPath::IsSubPathOf(S(c.A), S(c.B)), c.Expected) << c.A << " > " << c.B;
  // Resolved first, "/a/b/.." is "/a", and "/a/c" lies below that.
  EXPECT_TRUE(TPath::IsSubPathOf(S("/a/b/.."), S("/a/c"), true));
  EXPECT_TRUE(TPath::IsSubPathOf(QStringList{S("/x"), S("/a")}, S("/a/b")));
  EXPECT_FALSE(TPath::IsSubPathOf(QStringList(), S("/a/b")));
  EXPECT_TRUE(TPath::ArePathsRelated(S("/a/b"), S("/a")));
  EXPECT_FALSE(TPath::ArePathsRelated(S("/a/b"), S("/A")));
}

TEST(PathUtils, RelatedSuperiorAndRoots)
{
  const QStringList lList{S("/data"), S("C:\\Win")};
  // A path is related if it equals an entry or lies below one. The reverse does not count: "/" is
  // above "/data" and still gives false.
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, S("/data/")));
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, S("/data/x")));
  EXPECT_FALSE(TPath::ContainsRelatedPath(&lList, S("/")));
  EXPECT_FALSE(TPath::ContainsRelatedPath(&lList, S("/Data")));
  EXPECT_TRUE(TPath::ContainsRelatedPath(&lList, S("c:\\win\\x")));
  EXPECT_THROW(TPath::ContainsRelatedPath(nullptr, S("/x")), EArgumentException);
  EXPECT_THROW(TPath::ContainsRelatedPath(&lList, QString()), EArgumentException);

  QString lSuperior;
  EXPECT_TRUE(TPath::GetSuperiorPath(S("/a/b"), S("/a"), false, lSuperior));
  EXPECT_EQ(lSuperior, S("/a"));
  // True says that both texts name files, so their folders "/a/b" and "/a" are compared.
  EXPECT_TRUE(TPath::GetSuperiorPath(S("/a/b/f.txt"), S("/a/g.txt"), true, lSuperior));
  EXPECT_EQ(lSuperior, S("/a"));
  EXPECT_FALSE(TPath::GetSuperiorPath(S("/a/b"), S("/A/b"), false, lSuperior));
  // On failure the out parameter is emptied; the "/a" of the call before must not remain.
  EXPECT_EQ(lSuperior, QString());
  // The answer is an entry that holds the others, here the second one, so it need not come first.
  // "/a/b" and "/c" below have just "/" in common, which is no entry, and get false.
  const QStringList lPaths{S("/a/b/c"), S("/a/b"), S("/a/b/d")};
  EXPECT_TRUE(TPath::GetSuperiorPath(&lPaths, false, lSuperior));
  EXPECT_EQ(lSuperior, S("/a/b"));
  const QStringList lUnrelated{S("/a/b"), S("/c")};
  EXPECT_FALSE(TPath::GetSuperiorPath(&lUnrelated, false, lSuperior));

  EXPECT_TRUE(TPath::InSameFolder(S("/a/x"), S("/a/y")));
  EXPECT_FALSE(TPath::InSameFolder(S("/a/x"), S("/A/y")));
  EXPECT_TRUE(TPath::ShareSameRoot(S("C:\\x"), S("c:\\y")));
  EXPECT_FALSE(TPath::ShareSameRoot(S("C:\\x"), S("D:\\y")));
  EXPECT_TRUE(TPath::ShareSameRoot(S("/x"), S("/y/z")));
  EXPECT_FALSE(TPath::ShareSameRoot(S("/x"), S("C:\\y")));
  EXPECT_TRUE(TPath::ShareSameRoot(QStringList{S("rel"), S("/a"), S("/b")}));
  EXPECT_FALSE(TPath::ShareSameRoot(QStringList{S("/a"), S("\\\\srv\\sh\\x")}));
}

TEST(PathUtils, RelativeAndSubPaths)
{
  EXPECT_EQ(TPath::MakeRelative(S("/a/b/c"), S("/a")), S("b/c"));
  EXPECT_EQ(TPath::MakeRelative(S("/a/b/c"), S("/a/")), S("b/c"));
  EXPECT_EQ(TPath::MakeRelative(S("C:\\A\\b"), S("c:\\a")), S("b"));
  EXPECT_THROW(TPath::MakeRelative(S("/A/b"), S("/a")), EInvalidArgumentValue);
  // The result starts at the folder with that name. If none matches exactly, the whole path comes
  // back.
  EXPECT_EQ(TPath::GetSubPath(S("/x/Data/y"), S("Data")), S("Data/y"));
  EXPECT_EQ(TPath::GetSubPath(S("/x/data/y"), S("Data")), S("/x/data/y"));
  // A delimiter at the end of a root is neither doubled nor missed: "/" replaced by "/mnt" gives
  // "/mnt/home/x". Where the old root does not match, the path comes back unchanged, whereas
  // MakeRelative throws.
  EXPECT_EQ(TPath::ReplaceRootDirectory(S("/old/x"), S("/old/"), S("/new/")), S("/new/x"));
  EXPECT_EQ(TPath::ReplaceRootDirectory(S("/home/x"), S("/"), S("/mnt")), S("/mnt/home/x"));
  EXPECT_EQ(TPath::ReplaceRootDirectory(S("/Old/x"), S("/old"), S("/new")), S("/Old/x"));
  EXPECT_EQ(TPath::ReplaceRootDirectory(S("C:\\Old\\x"), S("c:\\old\\"), S("D:\\")), S("D:\\x"));
}

TEST(PathUtils, Wildcards)
{
  struct TCase
  {
    const char* In;
    const char* Base;
    const char* Wildcard;
  };
  // The cut is made at the delimiter before the first part with a wildcard, so "d*\sub\*.txt"
  // stays together though "sub" has none. The "::{ABC}" form is not split, not even at its final
  // "*".
  for (const TCase& c : std::initializer_list<TCase>{{"C:\\dir\\file.txt", "C:\\dir\\file.txt", ""},
                                                     {"C:\\dir\\*.txt", "C:\\dir\\", "*.txt"},
                                                     {"C:\\d*\\sub\\*.txt", "C:\\", "d*\\sub\\*.txt"},
                                                     {"/data/*.log", "/data/", "*.log"},
                                                     {"/d*/x", "/", "d*/x"},
                                                     {"\\\\*", "\\\\", "*"},
                                                     {"\\\\serv*", "\\\\", "serv*"},
                                                     {"::{ABC}\\*", "::{ABC}\\*", ""}}) {
    QString lWildcard;
    EXPECT_EQ(TPath::SplitPathWithWildcards(S(c.In), lWildcard), S(c.Base)) << c.In;
    EXPECT_EQ(lWildcard, S(c.Wildcard)) << c.In;
  }
}

TEST(PathUtils, SplitAndDepth)
{
  // ":" and "\" split Windows forms, so the drive comes out as "C"; in a local path both belong to
  // the names. Of an address the scheme is left out and the bucket is the first part.
  EXPECT_EQ(TPath::SplitPathToFolders(S("C:\\a\\b")), (QStringList{S("C"), S("a"), S("b")}));
  EXPECT_EQ(TPath::SplitPathToFolders(S("\\\\srv\\sh\\x")), (QStringList{S("srv"), S("sh"), S("x")}));
  EXPECT_EQ(TPath::SplitPathToFolders(S("/a:b/c\\d")), (QStringList{S("a:b"), S("c\\d")}));
  EXPECT_EQ(TPath::SplitPathToFolders(S("s3://bucket/k/o")), (QStringList{S("bucket"), S("k"), S("o")}));

  struct TCase
  {
    const char* In;
    char Delimiter;
    int Expected;
  };
  // Depth counts the parts below the root once relative parts are resolved: "/a/./b/../c" is
  // "/a/c", so 2. A drive and a bucket belong to the root, while server and share are counted:
  // "\\srv\sh\a" gives 3.
  for (const TCase& c : std::initializer_list<TCase>{{"\\\\", '\\', 0},
                                                     {"C:\\", '\\', 0},
                                                     {"C:\\a\\b\\", '\\', 2},
                                                     {"\\\\srv\\sh\\a", '\\', 3},
                                                     {"/", '/', 0},
                                                     {"/a/b/", '/', 2},
                                                     {"/a/./b/../c", '/', 2},
                                                     {"/a/b\\c", '/', 2},
                                                     {"s3://bucket/a/b", '/', 2}})
    EXPECT_EQ(TPath::GetDepth(S(c.In), QLatin1Char(c.Delimiter)), c.Expected) << c.In;
}

// A local name holds every character but "/" and NUL; only wildcards make a pattern of it,
// and not in the address of an item already found (literal), whose names may hold them.
// Windows forms still refuse what Windows refuses in names.
TEST(PathUtils, ALocalPathMayHoldQuotesAndOtherCharactersWindowsRefuses)
{
  // Expected is the answer of the plain call, Literal that of the call with true. They differ in
  // the rooted local rows with "*" or "?". "rel/b?" fails both ways, since it is not rooted.
  const struct
  {
    const char* Path;
    bool Expected;
    bool Literal; // as the address of an item already found
  } cCases[] = {
      {"/tmp/x/q\"", true, true}, {"/tmp/x/\"q", true, true}, {"/tmp/x/\"q\"", true, true}, {"/tmp/x/a\"b", true, true},
      {"/tmp/x/\"", true, true},  {"/\"q\"/sub", true, true}, {"/a<b>|c", true, true},      {"/a\tb\x7f", true, true},
      {"/a/b?", false, true},     {"/a/*", false, true},      {"/t/star*q?/", false, true}, {"C:\\x\"", false, false},
      {"C:\\a<b", false, false},  {"C:\\a*", false, false},   {"rel/b?", false, false},
  };
  for (const auto& lCase : cCases) {
    EXPECT_EQ(TPath::IsPath(S(lCase.Path)), lCase.Expected) << lCase.Path;
    EXPECT_EQ(TPath::IsPath(S(lCase.Path), true), lCase.Literal) << lCase.Path;
  }
  // The const char* of a table row would end at the NUL, so this text is put together by hand. It
  // is refused in both modes.
  for (bool lLiteral : {false, true})
    EXPECT_FALSE(TPath::IsPath(S("/a") + QChar(u'\0') + S("b"), lLiteral));
}

TEST(PathUtils, Tests)
{
  EXPECT_TRUE(TPath::IsPath(S("/home/me")));
  EXPECT_TRUE(TPath::IsPath(S("C:\\x")));
  // IsPath wants a rooted path with the delimiter of its kind: "C:/x" fails, and so do a relative
  // path and a server without a share.
  EXPECT_FALSE(TPath::IsPath(S("C:/x")));
  EXPECT_FALSE(TPath::IsPath(S("/a/*.txt")));
  EXPECT_FALSE(TPath::IsPath(S("rel")));
  EXPECT_FALSE(TPath::IsPath(S("\\\\server")));
  EXPECT_TRUE(TPath::IsNetworkRoot(S("\\\\*")));
  EXPECT_FALSE(TPath::IsNetworkRoot(S("/")));
  EXPECT_TRUE(TPath::IsShadowCopy(S("\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy3\\x")));
  EXPECT_TRUE(TPath::IsShadowCopy(S("/snap/@GMT-2024.01.01-00.00.00")));
  EXPECT_TRUE(TPath::IsVolumeGUID(S("\\\\?\\Volume{x}")));
  EXPECT_TRUE(TPath::IsSystemVolumeInformationFolder(S("/mnt/win/System Volume Information")));
  EXPECT_TRUE(TPath::IsRecycleBinFolder(S("D:\\$Recycle.Bin")));
  EXPECT_FALSE(TPath::IsSystemCriticalFolder(S("/home/me")));
  // The folder makes what lies below it critical, wherever it stands in the path, but a name
  // ending in ".tmp" is exempt.
  EXPECT_TRUE(TPath::IsSystemCriticalFolder(S("/mnt/c/System Volume Information/x")));
  EXPECT_FALSE(TPath::IsSystemCriticalFolder(S("/mnt/c/System Volume Information/x.tmp")));
  EXPECT_EQ(TPath::ResolveShortCut(S("/a/*.lnk")), S("/a/*.lnk"));
}

TEST(PathUtils, ValidNames)
{
  EXPECT_EQ(TPath::GetValidFileName(S("a:b*c"), QLatin1Char('_')), S("a_b_c"));
  EXPECT_EQ(TPath::GetValidFileName(S("a/b\\c"), QLatin1Char('_')), S("a_b_c"));
  // True replaces each "." as well, which gives "name_with_dots_txt", and cuts the result to 8
  // characters.
  EXPECT_EQ(TPath::GetValidFileName(S("name.with.dots.txt"), QLatin1Char('_'), true), S("name_wit"));
  EXPECT_EQ(TPath::GetValidFileName(S("a#b"), QLatin1Char('_'), false, S("#")), S("a_b"));
  EXPECT_EQ(TPath::GetValidFileName(S(" a\tb "), QLatin1Char('_')), S("a_b"));
  // Each part is cleaned by itself, so the blanks around "c" go, while the delimiters and the ":"
  // of the drive stay.
  EXPECT_EQ(TPath::GetValidDirectoryPath(S("C:\\a <b>\\ c "), QLatin1Char('_')), S("C:\\a _b_\\c"));
  EXPECT_EQ(TPath::GetValidDirectoryPath(S("\\\\srv\\\\sh"), QLatin1Char('_')), S("\\\\srv\\sh"));
  // A null QChar means that refused characters are left out instead of replaced.
  EXPECT_EQ(TPath::GetValidDirectoryPath(S("/a//b?"), QChar()), S("/a/b"));
  EXPECT_EQ(TPath::GetValidFilePath(S("/a?/b*.txt"), QLatin1Char('_')), S("/a_/b_.txt"));
  // In a UNC path "_UNC_" takes the place of the first "\", a local path gets it in front of its
  // "/", and a drive loses its ":". A relative path has nothing to mark and stays.
  EXPECT_EQ(TPath::RemoveDriveIndicatorChar(S("\\\\srv\\sh")), S("_UNC_\\srv\\sh"));
  EXPECT_EQ(TPath::RemoveDriveIndicatorChar(S("C:\\dir")), S("C\\dir"));
  EXPECT_EQ(TPath::RemoveDriveIndicatorChar(S("/home/x")), S("_UNC_/home/x"));
  EXPECT_EQ(TPath::RemoveDriveIndicatorChar(S("rel")), S("rel"));
}

TEST(PathUtils, UnifyPath)
{
  CheckUnary("UnifyPath", &TPathUtils::UnifyPath,
             {{"C:", "C:\\"},
              {"C:\\", "C:\\"},
              {"C:\\Data\\", "C:\\Data"},
              {"/", "/"},
              {"/data/", "/data"},
              {"\\\\*", "\\\\*"},
              {"s3://", "s3://"},
              {"a\\", "a\\"}});
}

// Deep trees: texts beyond PATH_MAX stay texts; attribute questions on a real item work
// with names holding "\", letter case differences and bytes that are not UTF-8.
TEST(PathUtils, FileSystemQuestions)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lRoot = lDir.path();
  // The byte 0xff occurs in no valid UTF-8 text, so the name reaches the disk intact only if
  // EncodeFileName exactly undoes what DecodeFileName did.
  const QString lOdd = lRoot + S("/a\\b") + DecodeFileName(QByteArray("\xff", 1));
  ASSERT_EQ(::mkdir(EncodeFileName(lOdd).constData(), 0755), 0);
  // The target does not exist, so IsReparsePoint must look at the link itself and not follow it.
  ASSERT_EQ(::symlink("target", EncodeFileName(lRoot + S("/Link")).constData()), 0);
  EXPECT_TRUE(TPathUtils::HasFileAttribute(lOdd, 0x10));
  EXPECT_FALSE(TPathUtils::HasFileAttribute(lOdd + S("/missing"), 0xFFFFFFFF));
  EXPECT_FALSE(TPathUtils::HasFileAttribute(lRoot + S("/A\\b") + DecodeFileName(QByteArray("\xff", 1)), 0x10));
  EXPECT_TRUE(TPathUtils::IsReparsePoint(lRoot + S("/Link")));
  EXPECT_FALSE(TPathUtils::IsReparsePoint(lRoot + S("/link")));
  EXPECT_FALSE(TPathUtils::IsReparsePoint(lOdd));

  QString lDeep = lRoot;
  for (int i = 0; i < 30; ++i)
    lDeep += S("/") + QString(200, QLatin1Char('d'));
  // 30 levels of 201 bytes make 6030, well above 4096. None of them is created, so the functions
  // below have to answer from the text alone.
  ASSERT_GT(EncodeFileName(lDeep).size(), 4096);
  EXPECT_EQ(TPath::MakeCanonic(lDeep + S("/x/..")), lDeep);
  EXPECT_EQ(TPath::GetDepth(lDeep + S("/f"), QLatin1Char('/')), TPath::GetDepth(lRoot, QLatin1Char('/')) + 31);
  EXPECT_EQ(TPath::GetParentFolder(lDeep + S("/f")), lDeep);
  EXPECT_TRUE(TPath::IsSubPathOf(lRoot, lDeep));
  // The name is not valid UTF-8, so the temporary folder cannot remove it itself.
  EXPECT_EQ(::rmdir(EncodeFileName(lOdd).constData()), 0);
}

// Names that are not UTF-8 come from the file-name codec as private-use characters: the
// textual functions keep them byte for byte and take none of them for a delimiter or a
// "." part, not even the overlong forms of "/" and "."; the current folder keeps its
// bytes; and an address loses "." and ".." in its path only, in the layer below too.
TEST(PathUtils, UndecodableNamesTheCurrentFolderAndAddressesInTheTextualFunctions)
{
  const QString lRaw = DecodeFileName(QByteArray("n\xff\xfe", 3));
  // Decoded leniently, these two bytes would give "/" and the four below "..". The names must not
  // come out that way, or one name would split in two or climb to the parent.
  const QString lSlashLike = DecodeFileName(QByteArray("\xc0\xaf", 2));
  const QString lDotDotLike = DecodeFileName(QByteArray("\xc0\xae\xc0\xae", 4));
  struct TCase
  {
    QString In;
    QString Canonic;
  };
  const TCase lCases[] = {
      {S("/d/") + lRaw + S("/../x"), S("/d/x")},
      {S("/d/./") + lRaw + S("//"), S("/d/") + lRaw + S("/")},
      {S("/d/") + lDotDotLike + S("/x"), S("/d/") + lDotDotLike + S("/x")},
      {S("/d/a") + lSlashLike + S("b/"), S("/d/a") + lSlashLike + S("b/")},
      {S("C:\\d\\") + lRaw + S("\\..\\") + lDotDotLike, S("C:\\d\\") + lDotDotLike},
  };
  // Both sides are encoded, so that the bytes of the file names are compared. The message shows
  // them in hex, as they are not valid text.
  for (const TCase& c : lCases)
    EXPECT_EQ(EncodeFileName(TPath::MakeCanonic(c.In)), EncodeFileName(c.Canonic))
        << EncodeFileName(c.In).toHex().toStdString();
  EXPECT_EQ(TPath::Combine(S("/d/") + lRaw, S("../") + lDotDotLike), S("/d/") + lDotDotLike);
  EXPECT_EQ(TPath::Combine(S("/d/") + lRaw + S("/"), lSlashLike), S("/d/") + lRaw + S("/") + lSlashLike);
  EXPECT_EQ(TPath::ExcludeTrailingPathDelimiter(S("/d/") + lSlashLike), S("/d/") + lSlashLike);
  EXPECT_EQ(TPath::ExtractFileName(S("/d/a") + lSlashLike + S("b")), S("a") + lSlashLike + S("b"));
  EXPECT_FALSE(TPath::IsRooted(lSlashLike + S("d")));

  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // The system reports the current folder without symbolic links, so the expected path is resolved
  // too; a temporary folder reached through a link would differ otherwise.
  const QString lFolder = QDir(lDir.path()).canonicalPath() + S("/") + lRaw;
  ASSERT_EQ(::mkdir(EncodeFileName(lFolder).constData(), 0755), 0);
  // The current folder belongs to the whole process. An open descriptor of it is taken before the
  // change, so that fchdir can return there without a path text.
  const int lBefore = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lBefore, 0);
  ASSERT_EQ(::chdir(EncodeFileName(lFolder).constData()), 0);
  // Both results are only stored here and compared after the return. An ASSERT that fails before
  // fchdir would leave the test at once, with the later tests still running in this folder.
  const QString lCurrent = TPath::GetCurrentDir();
  const QString lRelative = TPath::MakeCanonic(S("x/./../") + lRaw);
  EXPECT_EQ(::fchdir(lBefore), 0);
  ::close(lBefore);
  EXPECT_EQ(EncodeFileName(lCurrent), EncodeFileName(lFolder));
  EXPECT_EQ(EncodeFileName(lRelative), EncodeFileName(lFolder + S("/") + lRaw));
  // The name is not valid UTF-8, so the temporary folder cannot remove it itself.
  EXPECT_EQ(::rmdir(EncodeFileName(lFolder).constData()), 0);

  for (const TUnary& c : std::initializer_list<TUnary>{{"https://host/a/./b/../c", "https://host/a/c"},
                                                       {"s3://bucket:9000/x/../y/", "s3://bucket:9000/y/"},
                                                       {"https://user@host/..", "https://user@host/"},
                                                       {"https://host", "https://host"},
                                                       {"ssh:host/a/../b", "ssh:host/a/../b"}}) {
    EXPECT_EQ(TPath::MakeCanonic(S(c.In)), S(c.Expected)) << c.In;
    EXPECT_EQ(TPathUtils::MakeCanonic(S(c.In)), S(c.Expected)) << c.In;
  }
}
