// What a scan wrote about a tree, as one sorted line per folder, file and report row, for
// comparing the scan of a tree on one target with a local scan of the same tree: the scan
// file (XML), the report (CSV, written with /NOUNITS) and the snapshot (SQLite), each with
// the names as bytes below the root, the sizes and the counts. And a tree of names that
// are hard to carry: wildcards, a line break, quotes, bytes that are no UTF-8, a name of
// 255 bytes, an empty and a sparse file.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// One file of the hostile tree: its path below the root as bytes, and its size (a sparse
// file holds no byte of it).
struct THostileFile
{
  QByteArray Path;
  qint64 Size = 0;
  bool Sparse = false;
};

inline QList<THostileFile> HostileTreeFiles()
{
  return {
      {"plain.txt", 5},
      {"star*q?/inner.txt", 117},
      {"line\nbreak.txt", 11},
      {"quote\"and'apos.txt", 13},
      {"dirs/\x80\x81\x82/inner.txt", 6},
      {QByteArray(251, 'n') + ".txt", 255},
      {"deep/a/b/c.txt", 3},
      {"empty.txt", 0},
      {"sparse.bin", 1 << 20, true},
  };
}

// The content of pFile as the tree holds it: its size in 'x's, zeros for a sparse one.
inline QByteArray HostileFileContent(const THostileFile& pFile)
{
  return QByteArray(pFile.Size, pFile.Sparse ? '\0' : 'x');
}

// The hostile tree below pRoot (made here, with its folders), but for the files pLeftOut
// names (those a target cannot hold). False when it could not be written.
inline bool MakeHostileTree(const QByteArray& pRoot, const QList<QByteArray>& pLeftOut = {})
{
  if (::mkdir(pRoot.constData(), 0755) != 0)
    return false;
  for (const THostileFile& lFile : HostileTreeFiles()) {
    if (pLeftOut.contains(lFile.Path))
      continue;
    for (qsizetype lCut = lFile.Path.indexOf('/'); lCut > 0; lCut = lFile.Path.indexOf('/', lCut + 1)) {
      const QByteArray lFolder = pRoot + '/' + lFile.Path.left(lCut);
      if (::mkdir(lFolder.constData(), 0755) != 0 && errno != EEXIST)
        return false;
    }
    const QByteArray lPath = pRoot + '/' + lFile.Path;
    const int lHandle = ::open(lPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lHandle < 0)
      return false;
    bool lWritten = true;
    if (lFile.Sparse)
      lWritten = ::ftruncate(lHandle, lFile.Size) == 0;
    else {
      const QByteArray lContent = HostileFileContent(lFile);
      lWritten = ::write(lHandle, lContent.constData(), size_t(lContent.size())) == lContent.size();
    }
    ::close(lHandle);
    if (!lWritten)
      return false;
  }
  return true;
}

// The lines of the scan of pRoot: from the scan file pXml, the report pCsv and the snapshot
// pSqlite (each may be empty: not read). Names, and paths below a plain root (a local
// scan's), are taken through the file-name codec (U+EF80..U+EFFF are single bytes); paths
// below a URL-form root ("ssh://...", "azureblob://...") are percent-decoded to bytes after
// that, as a scan writes them now encoded (a folder's address) and now as characters (the
// folder of a largest file), so the tree must hold no name with "%". Paths and names are
// hex.
//   xml-folder PATH name NAME size S files F folders D   (a folder)
//   xml-files PATH size S files F                        (the files node of a folder)
//   xml-file PATH size S                                 (one of the largest files)
//   csv PATH size S files F folders D                    (a report row; "*.*" rows too)
//   sql-folder PATH name NAME size S files F folders D
//   sql-file PATH size S
inline QStringList ScanManifest(const QString& pXml, const QString& pCsv, const QString& pSqlite, const QString& pRoot)
{
  const QString lScript = QStringLiteral(
      "import csv,sys,urllib.parse,sqlite3\n"
      "import xml.etree.ElementTree as ET\n"
      "def raw(t):\n"
      "  return b''.join(bytes([ord(c)-0xEF00]) if 0xEF80<=ord(c)<=0xEFFF else "
      "c.encode('utf-8','surrogatepass') for c in t)\n"
      "xml,rep,snap,root=sys.argv[1:5]\n"
      "def relb(p):\n"
      "  assert p.startswith(root),(p,root)\n"
      "  r=p[len(root):].strip('/')\n"
      "  return urllib.parse.unquote_to_bytes(raw(r)) if '://' in root else raw(r)\n"
      "def rel(p):\n"
      "  return relb(p).hex()\n"
      "def child(p,n):\n"
      "  return (relb(p)+b'/'+raw(n)).lstrip(b'/').hex()\n"
      "out=[]\n"
      "if xml:\n"
      "  doc=ET.parse(xml).getroot()\n"
      "  for f in doc.iter('Folder'):\n"
      "    s=f.find('SizeData')\n"
      "    if f.get('IsFilesNode')=='0':\n"
      "      name=raw(f.findtext('Name')).hex() if rel(f.get('fullpath')) else '-'\n"
      "      out.append('xml-folder %s name %s size %s files %s folders %s'%(rel(f.get('fullpath')),"
      "name,s.get('Size'),s.get('Files'),s.get('Folders')))\n"
      "    else:\n"
      "      out.append('xml-files %s size %s files %s'%(rel(f.get('fullpath')),s.get('Size'),"
      "s.get('Files')))\n"
      "  for f in doc.iter('TopFile'):\n"
      "    out.append('xml-file %s size %s'%(child(f.get('Path'),f.get('name')),f.get('Size')))\n"
      "if rep:\n"
      "  rows=list(csv.reader(open(rep,encoding='utf-8-sig',newline='')))\n"
      "  head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
      "  col=rows[head]\n"
      "  for r in rows[head+1:]:\n"
      "    if r and r[0].startswith(root):\n"
      "      v=dict(zip(col,r))\n"
      "      out.append('csv %s size %s files %s folders %s'%(rel(r[0]),v['Size'],v['Files'],"
      "v['Folders']))\n"
      "if snap:\n"
      "  db=sqlite3.connect('file:%s?mode=ro'%snap,uri=True)\n"
      "  db.text_factory=lambda b:b.decode('utf-8','surrogatepass')\n"
      "  for p,n,s,f,d,top in db.execute('SELECT FULL_PATH,FOLDER_NAME,REAL_SIZE,FILE_COUNT,"
      "FOLDER_COUNT,PARENT_ID=0 FROM FOLDERS'):\n"
      "    out.append('sql-folder %s name %s size %d files %d folders %d'%(rel(p),'-' if top else "
      "raw(n).hex(),s,f,d))\n"
      "  for p,n,s in db.execute('SELECT d.FULL_PATH,f.FILE_NAME,f.REAL_SIZE FROM FILES f JOIN FOLDERS d "
      "ON d.FO_ID=f.PARENT_ID'):\n"
      "    out.append('sql-file %s size %d'%(child(p,n),s))\n"
      "print('\\n'.join(sorted(out)))\n");
  const TProgramRun lPython =
      RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lScript, pXml, pCsv, pSqlite, pRoot});
  EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
  return QString::fromLatin1(lPython.Output).split(u'\n', Qt::SkipEmptyParts);
}

// A line that one target writes and another does not, for a reason the target has: the
// line's kind ("xml-file", ...), the path below the root, and why.
struct TManifestException
{
  const char* Kind;
  QByteArray Path;
  const char* Reason;
};

// pManifest without the lines that pExceptions name.
inline QStringList ManifestWithout(const QStringList& pManifest, const QList<TManifestException>& pExceptions)
{
  QStringList lKept;
  for (const QString& lLine : pManifest) {
    bool lNamed = false;
    for (const TManifestException& lException : pExceptions)
      lNamed = lNamed || (lLine.section(u' ', 0, 0) == QLatin1String(lException.Kind) &&
                          lLine.section(u' ', 1, 1) == QString::fromLatin1(lException.Path.toHex()));
    if (!lNamed)
      lKept << lLine;
  }
  return lKept;
}
