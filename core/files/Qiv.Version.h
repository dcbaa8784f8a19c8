// TVersion: the value type with which the program compares, stores and shows version
// numbers (its own, those of scanned files, those of settings files it reads), and the
// reading of version information of executable files.
//
// - The program's own version is built in (ProductVersion): it is the project version
//   CMake passes to every unit, at least 9.2. The running executable is an ELF file
//   without version resource, so its version information is the built-in one.
// - Other files are read as Windows PE files (their version resource); any other file
//   has no version information and gives empty texts.
// - GetFileInfo keeps every formatted result it made with the cache in one process-wide
//   cache that is never cleared. Paths are compared exactly (local paths on Linux are
//   case-sensitive). Every member may be called from any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"

#include <QString>
#include <cstdint>

// Which text of a file's version information GetFileInfo answers.
enum TFileInfoKey : uint8_t { fiAll, fiVersionAll, fiFileVersion, fiProductVersion, fiInternalName, fiProductName };
QIV_ENUM_NAMES(TFileInfoKey, "fiAll", "fiVersionAll", "fiFileVersion", "fiProductVersion", "fiInternalName",
               "fiProductName");

struct TVersion
{
  int32_t fMajor = 0;
  int32_t fMinor = 0;
  int32_t fRevision = 0;
  int32_t fBugfix = 0;
  // Free text after the numbers (a build word), without the separating blank.
  QString fExtraInfo;

  // The content of a version resource.
  struct TFileVersionInfo
  {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyRight;
    QString LegalTradeMarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString SpecialBuildStr;
    QString PrivateBuildStr;
    QString FileFunction;
    bool DebugBuild = false;
    bool PreRelease = false;
    bool SpecialBuild = false;
    bool PrivateBuild = false;
    bool Patched = false;
    bool InfoInferred = false;
  };

  // A key of the version cache: the kind of text and the path it was read from.
  struct TVersionCacheKey
  {
    TFileInfoKey FileInfoKey = fiAll;
    QString Path;
  };

  // Equality of cache keys: the same kind and exactly the same path.
  class TVersionCacheKeyComparer : public TInterfacedObject, public virtual IEqualityComparer<TVersionCacheKey>
  {
  public:
    bool Equals(const TVersionCacheKey& Left, const TVersionCacheKey& Right) override;
    size_t GetHashCode(const TVersionCacheKey& Value) override;
  };

  // 0.0.0.0 without extra text (valid).
  TVersion() = default;
  // Sets the four numbers; the extra text stays empty.
  TVersion(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix);
  // Parse(pVersionStr).
  explicit TVersion(const QString& pVersionStr);
  // The number form (see FromFloat).
  explicit TVersion(double pVersionNumber);

  static TVersion Create(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix);
  // Sets the four numbers; the extra text is not touched.
  void Assign(int32_t pMajor, int32_t pMinor, int32_t pRevision, int32_t pBugfix);
  // Copies the four numbers and the extra text.
  void Assign(const TVersion& pVersion);

  // Reads "major.minor.revision.bugfix extra text": blanks around the text are removed,
  // missing or non-numeric parts are 0, parts after the fourth are ignored, and the text
  // after the first blank is the extra text. An empty text gives 0.0.0.0.
  static TVersion Parse(const QString& pVersionStr);
  // major.minor, then .revision.bugfix when the bugfix is not 0, or else .revision when
  // the revision is not 0; then a blank and the extra text when there is one.
  QString ToString() const;
  explicit operator QString() const { return ToString(); }

  // major + minor / 10 + revision / 100; bugfix and extra text are ignored.
  double ToFloat() const;
  explicit operator double() const { return ToFloat(); }
  // Integer part = major, first decimal = minor, second decimal rounded = revision, a
  // revision of 10 carried into the minor: 4.31 gives 4.3.1, 4.999 gives 4.10.0.
  static TVersion FromFloat(double pVersionNumber);

  // Major, minor, revision; then the bugfix numbers (unless ignored): different numbers
  // of which one is 0 count as equal and end the comparison; then the extra texts,
  // letter case ignored (any negative or positive value).
  int CompareTo(const TVersion& pVersion, bool pIgnoreBugfix = false) const;
  bool Equal(const TVersion& pVersion, bool pIgnoreBugfix = false) const;
  bool Greater(const TVersion& pVersion) const { return CompareTo(pVersion) > 0; }
  bool GreaterEqual(const TVersion& pVersion) const { return CompareTo(pVersion) >= 0; }
  bool Lesser(const TVersion& pVersion) const { return CompareTo(pVersion) < 0; }
  bool LesserEqual(const TVersion& pVersion) const { return CompareTo(pVersion) <= 0; }

  friend bool operator==(const TVersion& pLeft, const TVersion& pRight) { return pLeft.Equal(pRight); }
  friend bool operator!=(const TVersion& pLeft, const TVersion& pRight) { return !pLeft.Equal(pRight); }
  friend bool operator>(const TVersion& pLeft, const TVersion& pRight) { return pLeft.Greater(pRight); }
  friend bool operator>=(const TVersion& pLeft, const TVersion& pRight) { return pLeft.GreaterEqual(pRight); }
  friend bool operator<(const TVersion& pLeft, const TVersion& pRight) { return pLeft.Lesser(pRight); }
  friend bool operator<=(const TVersion& pLeft, const TVersion& pRight) { return pLeft.LesserEqual(pRight); }

  // Major 0 or more.
  bool IsValid() const { return fMajor >= 0; }
  // Major -1, all other numbers 0.
  static TVersion Invalid();

  // The program's own version (the project version, e.g. 9.2.0.0).
  static TVersion ProductVersion();
  // The version information of the running executable: the product's names (the product
  // name from TProductInfo, core/files/Qiv.Product.h) and version.
  static TFileVersionInfo ProductVersionInfo();

  // The requested text of the version information of the file at pPath (empty: the
  // running executable); see the .cpp for the formats. A file that cannot be read or has
  // no version resource gives empty values. With pKeepLastAccessTime the file's
  // last-access time is put back when reading changed it. With pUseCache a cached text is
  // answered and a new one stored. Raises EUnknownEnumException for an unknown key.
  static QString GetFileInfo(TFileInfoKey pKeyInfo, const QString& pPath, bool pKeepLastAccessTime = false,
                             bool pUseCache = true);
  // Parse of the file version text (cache on); 0.0.0.0 for a file without version.
  static TVersion GetFileVersion(const QString& pPath = QString(), bool pKeepLastAccessTime = false);
  // The file version as a number: "4.3.1.0" gives 4.31, "4.3.12.0" gives 4.312; -1 when
  // there is none.
  static double GetFileVersionFloat(const QString& pFileName = QString(), bool pKeepLastAccessTime = false);
  // Whether the file named like the executable with its extension replaced by "." +
  // pResFileExtension has the executable's version (bugfix counted).
  static bool ResFileEqualsAppFileVersion(const QString& pResFileExtension);
  // Reads the version resource of a file into the record; all empty and false when the
  // file has none or cannot be read. No cache.
  static TFileVersionInfo ReadFileVersionInfo(const QString& pPath);
};
