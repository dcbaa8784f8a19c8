// TGettextCatalogue: one GNU gettext catalogue (a compiled .mo file) held in memory, and the
// catalogue of the user-interface language that ResStr (Qiv.ResourceStrings.h) looks its
// texts up in. Which language is in use, where its catalogue comes from and who is told of
// a change is TLocalization's business (core/system/Qiv.Localization.h).
//
// A catalogue is read whole and checked before it is used: its header's plural forms must
// parse, name 1 to 16 forms and give a form number below that count for every count
// tried, and every plural entry must carry exactly that many forms. A catalogue that
// fails is refused as a whole, so the English texts stay in use.
//
// A catalogue is immutable once read; any thread may look texts up.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TGettextCatalogue
{
public:
  static constexpr int cMaxPluralForms = 16;
  // Larger files are no catalogue of this program.
  static constexpr qint64 cMaxFileSize = 16 * 1024 * 1024;

  // The catalogue in pData (either byte order), or nullptr with the reason in pError.
  static std::unique_ptr<const TGettextCatalogue> Parse(QByteArray pData, QString& pError);

  // The translation of pId (with pContext, when not empty), or a null QString when the
  // catalogue has none (an empty translation counts as none, as in gettext).
  QString Find(std::string_view pId) const;
  QString Find(std::string_view pContext, std::string_view pId) const;
  // The form of the entry pSingular for pCount, or a null QString when there is none.
  QString FindPlural(std::string_view pSingular, quint64 pCount) const;

  // The form number the header's rule gives for pCount (below PluralCount()).
  int PluralIndex(quint64 pCount) const;
  int PluralCount() const { return fPluralCount; }
  // The value of a header field ("Language", "Content-Type"), empty when missing.
  QString HeaderField(const QString& pName) const;

  // The plural rule of a header ("nplurals=2; plural=n != 1;"): its node list, filled into
  // pNodes, and its form count, or -1 with pError when it does not parse.
  struct TNode
  {
    enum TKind : unsigned char { Count, Number, Not, Binary, Choice } Kind;
    unsigned char Operator; // of Binary: one of + - * / % < > l (<=) g (>=) = (==) ! (!=) & |
    int Left = -1, Right = -1, Third = -1;
    quint64 Value = 0;
  };
  static int ParsePluralForms(const QString& pHeaderValue, std::vector<TNode>& pNodes, QString& pError);
  // The value of the rule for pCount; false on a division by zero.
  static bool Evaluate(const std::vector<TNode>& pNodes, quint64 pCount, quint64& pValue);

private:
  TGettextCatalogue() = default;

  QByteArray fData; // the file; the keys point into it
  std::unordered_map<std::string_view, std::vector<QString>> fEntries;
  QString fHeader;
  std::vector<TNode> fPlural;
  int fPluralCount = 2;
};

// The catalogue ResStr reads, nullptr for the English texts. The catalogue stays alive
// until the process ends (texts looked up meanwhile on other threads stay valid).
void SetResourceCatalogue(std::shared_ptr<const TGettextCatalogue> pCatalogue);
const TGettextCatalogue* ResourceCatalogue() noexcept;
