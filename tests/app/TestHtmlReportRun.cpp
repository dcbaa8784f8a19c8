// The built korvalin run from outside without a display, writing the HTML report of a
// scan: the document parses, carries no markup of the scanned names, names every item as
// text and links each to a path that exists; a report that cannot be written fails the run.
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Names a careless report turns into markup or broken links, added beside the generated
// hostile names.
const char* const cHtmlHostileNames[] = {
    "<img src=x onerror=alert(1)>.txt",
    "<script>alert(2)<b>",
    "a&amp;b.txt",
    "hash#part.txt",
    "query?x=1.txt",
    "percent%41%2F.txt",
    "apostrophe' onmouseover='x",
    "\"><b>bold<i>",
};

// Checks a report as a browser's parser reads it; prints one line per fault found. argv:
// report, file of expected names (UTF-8, NUL-separated).
const char* const cHtmlCheckScript = R"PY(
import html.parser, os, sys, urllib.parse
class Check(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts, self.links, self.scripts, self.faults, self.in_script = [], [], [], [], False
    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name.startswith('on') and not (name == 'onclick' and value == 'toggleFolding(this)'):
                self.faults.append('event attribute %s=%r on <%s>' % (name, value, tag))
            if name in ('href', 'src') and value and value.lower().startswith('javascript:'):
                self.faults.append('script link %r' % value)
            if tag == 'a' and name == 'href' and value.startswith('file://'):
                self.links.append(value)
        if tag == 'script':
            self.in_script = True
            self.scripts.append('')
    def handle_endtag(self, tag):
        if tag == 'script':
            self.in_script = False
    def handle_data(self, data):
        if self.in_script:
            self.scripts[-1] += data
        else:
            self.texts.append(data.replace('\xa0', ' ').replace('\u2011', '-'))
text = open(sys.argv[1], encoding='utf-8-sig').read()
check = Check()
check.feed(text)
check.close()
faults = check.faults
if len(check.scripts) != 1 or not check.scripts[0].startswith('function toggleFolding(e)'):
    faults.append('scripts: %r' % [s[:40] for s in check.scripts])
for link in check.links:
    path = urllib.parse.unquote_to_bytes(link[len('file://'):])
    if not os.path.lexists(path):
        faults.append('link to a missing path %r' % path)
if not check.links:
    faults.append('no file links')
names = [n for n in open(sys.argv[2], 'rb').read().decode('utf-8').split('\0') if n]
for name in names:
    if not any(name in t for t in check.texts):
        faults.append('name not in the text %r' % name)
print('\n'.join(faults))
)PY";

class HtmlReportRun : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }
  void TearDown() override { RemoveTreeAt(QFile::encodeName(fHome.path())); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  // The names in pFolder as the program decodes them.
  static QStringList DecodedNames(const QString& pFolder)
  {
    QStringList lNames;
    DIR* lDir = opendir(EncodeFileName(pFolder).constData());
    if (!lDir)
      return lNames;
    while (const dirent* lEntry = readdir(lDir)) {
      const QByteArray lName(lEntry->d_name);
      if (lName != "." && lName != "..")
        lNames.append(DecodeFileName(lName));
    }
    closedir(lDir);
    return lNames;
  }

  QTemporaryDir fHome;
};

// A scan of a hostile tree reported as HTML: xmllint's HTML parser finds nothing to say,
// Python's parser finds no script but the report's own, no event attribute but its
// folding, every name of the tree's top folder as text, and every file link naming a path
// that exists.
TEST_F(HtmlReportRun, AHostileTreeGivesAWellFormedReportWithoutForeignMarkup)
{
  const QString lTree = InHome(S("tree"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("40"), S("--dirs"), S("4"), S("--seed"), S("5"), S("--hostile")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  for (const char* lName : cHtmlHostileNames) {
    const QByteArray lPath = QFile::encodeName(lTree) + '/' + lName;
    const int lFile = ::open(lPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(lFile, 0) << lName;
    ::close(lFile);
  }
  // Raw bytes a name may hold that are neither UTF-8 nor safe in a URL.
  ASSERT_TRUE(QDir().mkpath(InHome(S("tree/sub"))));
  const QByteArray lRaw = QFile::encodeName(lTree) + "/sub/raw-\xC3\x28-\x80%25#?.bin";
  const int lRawFile = ::open(lRaw.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(lRawFile, 0);
  ::close(lRawFile);

  const QString lReport = InHome(S("r.html"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/ExportFiles"), S("/HTML"), lReport});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  ASSERT_TRUE(QFileInfo::exists(lReport));

  const TProgramRun lLint = RunProgram(S("xmllint"), {S("--html"), S("--noout"), lReport});
  if (!lLint.Started)
    GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  EXPECT_EQ(lLint.ExitCode, 0);
  EXPECT_EQ((lLint.Output + lLint.Errors).toStdString(), std::string());

  QStringList lExpected = DecodedNames(lTree);
  lExpected.append(DecodedNames(lTree + S("/sub")));
  ASSERT_GT(lExpected.size(), 20);
  const QString lNamesFile = InHome(S("names"));
  {
    QFile lFile(lNamesFile);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lExpected.join(QChar(0)).toUtf8());
  }
  const TProgramRun lCheck = RunProgram(S("python3"), {S("-c"), S(cHtmlCheckScript), lReport, lNamesFile});
  ASSERT_TRUE(lCheck.Succeeded()) << lCheck.Errors.toStdString();
  EXPECT_EQ(lCheck.Output.trimmed().toStdString(), std::string());
}

// A report that cannot be written (its folder is a file) fails the unattended run with
// the reason on the console, and nothing is left at the target.
TEST_F(HtmlReportRun, AReportThatCannotBeWrittenFailsTheRunWithTheReason)
{
  const QString lTree = InHome(S("small"));
  ASSERT_TRUE(QDir().mkpath(lTree + S("/a")));
  const QString lBlocker = InHome(S("blocker"));
  {
    QFile lFile(lBlocker);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  const QString lReport = lBlocker + S("/r.html");
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/HTML"), lReport});
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.Error.contains(QFile::encodeName(lReport))) << lRun.Error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(lReport));
}

} // namespace
