#include "core/base/Qiv.Localization.Catalogue.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace {

constexpr quint32 cMagic = 0x950412de;
constexpr quint32 cMagicSwapped = 0xde120495;
// A rule of more nodes is no rule a language needs (the longest in use have about 40).
constexpr size_t cMaxPluralNodes = 512;
constexpr int cMaxPluralDepth = 64;

// The plural rule's grammar, as gettext reads it (C operators on unsigned numbers):
//   choice := or ["?" choice ":" choice]
//   or := and {"||" and}; and := equal {"&&" equal}; equal := compare {("==" | "!=") compare}
//   compare := sum {("<" | ">" | "<=" | ">=") sum}; sum := product {("+" | "-") product}
//   product := unary {("*" | "/" | "%") unary}; unary := "!" unary | "n" | number | "(" choice ")"
class TPluralParser
{
public:
  TPluralParser(QByteArray pText, std::vector<TGettextCatalogue::TNode>& pNodes)
      : fText(std::move(pText))
      , fNodes(pNodes)
  {
  }

  // The root node, or -1 with fError.
  int Parse()
  {
    const int lRoot = Choice(0);
    SkipBlanks();
    if (lRoot >= 0 && fPos < fText.size() && fText[fPos] != ';')
      return Fail(QStringLiteral("unexpected \"%1\"").arg(QChar::fromLatin1(fText[fPos])));
    return lRoot;
  }

  QString fError;

private:
  int Fail(const QString& pError)
  {
    if (fError.isEmpty())
      fError = pError;
    return -1;
  }

  void SkipBlanks()
  {
    while (fPos < fText.size() && (fText[fPos] == ' ' || fText[fPos] == '\t' || fText[fPos] == '\n'))
      ++fPos;
  }

  // Takes pToken when it comes next.
  bool Take(const char* pToken)
  {
    SkipBlanks();
    const qsizetype lLength = qsizetype(strlen(pToken));
    if (fText.mid(fPos, lLength) != pToken)
      return false;
    // "<" is not the start of "<=", "=" never stands alone, "!" not the start of "!=".
    if (lLength == 1 && fPos + 1 < fText.size() && fText[fPos + 1] == '=' && strchr("<>!", pToken[0]))
      return false;
    fPos += lLength;
    return true;
  }

  int Add(TGettextCatalogue::TNode pNode)
  {
    if (fNodes.size() >= cMaxPluralNodes)
      return Fail(QStringLiteral("the rule is too long"));
    fNodes.push_back(pNode);
    return int(fNodes.size() - 1);
  }

  int Binary(unsigned char pOperator, int pLeft, int pRight)
  {
    if (pLeft < 0 || pRight < 0)
      return -1;
    TGettextCatalogue::TNode lNode{TGettextCatalogue::TNode::Binary, pOperator};
    lNode.Left = pLeft;
    lNode.Right = pRight;
    return Add(lNode);
  }

  int Choice(int pDepth)
  {
    if (pDepth > cMaxPluralDepth)
      return Fail(QStringLiteral("the rule is nested too deeply"));
    const int lCondition = Or(pDepth);
    if (lCondition < 0 || !Take("?"))
      return lCondition;
    const int lThen = Choice(pDepth + 1);
    if (lThen < 0)
      return -1;
    if (!Take(":"))
      return Fail(QStringLiteral("\"?\" without \":\""));
    const int lElse = Choice(pDepth + 1);
    if (lElse < 0)
      return -1;
    TGettextCatalogue::TNode lNode{TGettextCatalogue::TNode::Choice, 0};
    lNode.Left = lCondition;
    lNode.Right = lThen;
    lNode.Third = lElse;
    return Add(lNode);
  }

  template <class TNext>
  int Chain(int pDepth, TNext pNext, std::initializer_list<std::pair<const char*, unsigned char>> pOperators)
  {
    int lLeft = (this->*pNext)(pDepth);
    while (lLeft >= 0) {
      bool lFound = false;
      for (const auto& [lToken, lOperator] : pOperators)
        if (Take(lToken)) {
          lLeft = Binary(lOperator, lLeft, (this->*pNext)(pDepth));
          lFound = true;
          break;
        }
      if (!lFound)
        break;
    }
    return lLeft;
  }

  int Or(int pDepth) { return Chain(pDepth, &TPluralParser::And, {{"||", '|'}}); }
  int And(int pDepth) { return Chain(pDepth, &TPluralParser::Equal, {{"&&", '&'}}); }
  int Equal(int pDepth) { return Chain(pDepth, &TPluralParser::Compare, {{"==", '='}, {"!=", '!'}}); }
  int Compare(int pDepth)
  {
    return Chain(pDepth, &TPluralParser::Sum, {{"<=", 'l'}, {">=", 'g'}, {"<", '<'}, {">", '>'}});
  }
  int Sum(int pDepth) { return Chain(pDepth, &TPluralParser::Product, {{"+", '+'}, {"-", '-'}}); }
  int Product(int pDepth) { return Chain(pDepth, &TPluralParser::Unary, {{"*", '*'}, {"/", '/'}, {"%", '%'}}); }

  int Unary(int pDepth)
  {
    if (pDepth > cMaxPluralDepth)
      return Fail(QStringLiteral("the rule is nested too deeply"));
    if (Take("!")) {
      const int lOperand = Unary(pDepth + 1);
      if (lOperand < 0)
        return -1;
      TGettextCatalogue::TNode lNode{TGettextCatalogue::TNode::Not, 0};
      lNode.Left = lOperand;
      return Add(lNode);
    }
    if (Take("(")) {
      const int lInner = Choice(pDepth + 1);
      if (lInner < 0)
        return -1;
      if (!Take(")"))
        return Fail(QStringLiteral("\"(\" without \")\""));
      return lInner;
    }
    if (Take("n"))
      return Add({TGettextCatalogue::TNode::Count, 0});
    SkipBlanks();
    if (fPos < fText.size() && fText[fPos] >= '0' && fText[fPos] <= '9') {
      quint64 lValue = 0;
      while (fPos < fText.size() && fText[fPos] >= '0' && fText[fPos] <= '9') {
        const unsigned lDigit = unsigned(fText[fPos++] - '0');
        if (lValue > (std::numeric_limits<quint32>::max() - lDigit) / 10)
          return Fail(QStringLiteral("a number is too large"));
        lValue = lValue * 10 + lDigit;
      }
      TGettextCatalogue::TNode lNode{TGettextCatalogue::TNode::Number, 0};
      lNode.Value = lValue;
      return Add(lNode);
    }
    return fPos < fText.size() ? Fail(QStringLiteral("unexpected \"%1\"").arg(QChar::fromLatin1(fText[fPos])))
                               : Fail(QStringLiteral("the rule ends early"));
  }

  const QByteArray fText;
  std::vector<TGettextCatalogue::TNode>& fNodes;
  qsizetype fPos = 0;
};

bool EvaluateNode(const std::vector<TGettextCatalogue::TNode>& pNodes, int pIndex, quint64 pCount, quint64& pValue)
{
  const TGettextCatalogue::TNode& lNode = pNodes[size_t(pIndex)];
  quint64 lLeft = 0;
  quint64 lRight = 0;
  switch (lNode.Kind) {
  case TGettextCatalogue::TNode::Count: pValue = pCount; return true;
  case TGettextCatalogue::TNode::Number: pValue = lNode.Value; return true;
  case TGettextCatalogue::TNode::Not:
    if (!EvaluateNode(pNodes, lNode.Left, pCount, lLeft))
      return false;
    pValue = lLeft == 0;
    return true;
  case TGettextCatalogue::TNode::Choice:
    if (!EvaluateNode(pNodes, lNode.Left, pCount, lLeft))
      return false;
    return EvaluateNode(pNodes, lLeft != 0 ? lNode.Right : lNode.Third, pCount, pValue);
  case TGettextCatalogue::TNode::Binary: break;
  }
  if (!EvaluateNode(pNodes, lNode.Left, pCount, lLeft))
    return false;
  if (lNode.Operator == '&' || lNode.Operator == '|') {
    if ((lNode.Operator == '&') == (lLeft == 0)) {
      pValue = lNode.Operator == '|';
      return true;
    }
    if (!EvaluateNode(pNodes, lNode.Right, pCount, lRight))
      return false;
    pValue = lRight != 0;
    return true;
  }
  if (!EvaluateNode(pNodes, lNode.Right, pCount, lRight))
    return false;
  switch (lNode.Operator) {
  case '+': pValue = lLeft + lRight; break;
  case '-': pValue = lLeft - lRight; break;
  case '*': pValue = lLeft * lRight; break;
  case '/':
  case '%':
    if (lRight == 0)
      return false;
    pValue = lNode.Operator == '/' ? lLeft / lRight : lLeft % lRight;
    break;
  case '<': pValue = lLeft < lRight; break;
  case '>': pValue = lLeft > lRight; break;
  case 'l': pValue = lLeft <= lRight; break;
  case 'g': pValue = lLeft >= lRight; break;
  case '=': pValue = lLeft == lRight; break;
  case '!': pValue = lLeft != lRight; break;
  default: return false;
  }
  return true;
}

// The counts a rule is tried with before its catalogue is used: all small ones (where the
// rules of real languages differ) and some large ones.
bool RuleFitsCounts(const std::vector<TGettextCatalogue::TNode>& pNodes, int pForms, QString& pError)
{
  std::vector<quint64> lCounts;
  for (quint64 lCount = 0; lCount <= 1000; ++lCount)
    lCounts.push_back(lCount);
  for (quint64 lCount : {10001ull, 100000ull, 1000000ull, 1000000001ull, 4294967295ull})
    lCounts.push_back(lCount);
  for (const quint64 lCount : lCounts) {
    quint64 lValue = 0;
    if (!TGettextCatalogue::Evaluate(pNodes, lCount, lValue)) {
      pError = QStringLiteral("the plural rule divides by zero for n = %1").arg(lCount);
      return false;
    }
    if (lValue >= quint64(pForms)) {
      pError = QStringLiteral("the plural rule gives form %1 of %2 for n = %3").arg(lValue).arg(pForms).arg(lCount);
      return false;
    }
  }
  return true;
}

struct TCatalogueSlot
{
  std::mutex Lock;
  // Every catalogue ever set, so that a text being looked up on another thread while the
  // language changes reads a catalogue that still exists.
  std::vector<std::shared_ptr<const TGettextCatalogue>> Kept;
  std::atomic<const TGettextCatalogue*> Current{nullptr};
};

TCatalogueSlot& CatalogueSlot()
{
  static TCatalogueSlot sSlot;
  return sSlot;
}

} // namespace

int TGettextCatalogue::ParsePluralForms(const QString& pHeaderValue, std::vector<TNode>& pNodes, QString& pError)
{
  pNodes.clear();
  const QByteArray lText = pHeaderValue.toLatin1();
  const qsizetype lCountAt = lText.indexOf("nplurals");
  const qsizetype lRuleAt = lText.indexOf("plural", lCountAt < 0 ? 0 : lCountAt + 8);
  if (lCountAt < 0 || lRuleAt < 0) {
    pError = QStringLiteral("the plural forms name no \"nplurals\" and \"plural\"");
    return -1;
  }
  qsizetype lPos = lCountAt + 8;
  while (lPos < lText.size() && lText[lPos] == ' ')
    ++lPos;
  if (lPos >= lText.size() || lText[lPos] != '=') {
    pError = QStringLiteral("\"nplurals\" has no value");
    return -1;
  }
  ++lPos;
  while (lPos < lText.size() && lText[lPos] == ' ')
    ++lPos;
  int lForms = 0;
  const qsizetype lDigitsAt = lPos;
  while (lPos < lText.size() && lText[lPos] >= '0' && lText[lPos] <= '9' && lForms <= cMaxPluralForms)
    lForms = lForms * 10 + (lText[lPos++] - '0');
  if (lPos == lDigitsAt || lForms < 1 || lForms > cMaxPluralForms) {
    pError = QStringLiteral("\"nplurals\" is no number from 1 to %1").arg(cMaxPluralForms);
    return -1;
  }
  qsizetype lRulePos = lRuleAt + 6;
  while (lRulePos < lText.size() && lText[lRulePos] == ' ')
    ++lRulePos;
  if (lRulePos >= lText.size() || lText[lRulePos] != '=') {
    pError = QStringLiteral("\"plural\" has no rule");
    return -1;
  }
  TPluralParser lParser(lText.mid(lRulePos + 1), pNodes);
  const int lRoot = lParser.Parse();
  if (lRoot < 0) {
    pError = QStringLiteral("the plural rule does not parse: ") + lParser.fError;
    pNodes.clear();
    return -1;
  }
  // The root goes first, so that Evaluate starts there.
  if (lRoot != int(pNodes.size()) - 1) {
    pError = QStringLiteral("the plural rule does not parse");
    return -1;
  }
  return lForms;
}

bool TGettextCatalogue::Evaluate(const std::vector<TNode>& pNodes, quint64 pCount, quint64& pValue)
{
  if (pNodes.empty())
    return false;
  // The parser adds a node after its operands: the last node is the root.
  return EvaluateNode(pNodes, int(pNodes.size()) - 1, pCount, pValue);
}

std::unique_ptr<const TGettextCatalogue> TGettextCatalogue::Parse(QByteArray pData, QString& pError)
{
  const auto lSize = quint64(pData.size());
  if (lSize < 28 || lSize > quint64(cMaxFileSize)) {
    pError = QStringLiteral("the file is no catalogue (%1 bytes)").arg(lSize);
    return nullptr;
  }
  const char* const lBytes = pData.constData();
  const quint32 lMagic = qFromLittleEndian<quint32>(lBytes);
  if (lMagic != cMagic && lMagic != cMagicSwapped) {
    pError = QStringLiteral("the file is no catalogue (no catalogue mark)");
    return nullptr;
  }
  const bool lSwapped = lMagic == cMagicSwapped;
  const auto lWord = [&](quint64 pOffset) {
    const quint32 lValue = qFromLittleEndian<quint32>(lBytes + pOffset);
    return lSwapped ? qbswap(lValue) : lValue;
  };
  if ((lWord(4) >> 16) > 1) {
    pError = QStringLiteral("the catalogue's revision %1 is not known").arg(lWord(4) >> 16);
    return nullptr;
  }
  const quint64 lCount = lWord(8);
  const quint64 lOriginals = lWord(12);
  const quint64 lTranslations = lWord(16);
  if (lOriginals + lCount * 8 > lSize || lTranslations + lCount * 8 > lSize) {
    pError = QStringLiteral("the catalogue's tables lie outside the file");
    return nullptr;
  }
  // One string of a table: its bytes, NUL-terminated inside the file.
  const auto lString = [&](quint64 pTable, quint64 pIndex, std::string_view& pText) {
    const quint64 lLength = lWord(pTable + pIndex * 8);
    const quint64 lOffset = lWord(pTable + pIndex * 8 + 4);
    if (lOffset + lLength >= lSize || lBytes[lOffset + lLength] != '\0')
      return false;
    pText = std::string_view(lBytes + lOffset, size_t(lLength));
    return true;
  };

  std::unique_ptr<TGettextCatalogue> lCatalogue(new TGettextCatalogue());
  struct TPlural
  {
    std::string_view Key;
    size_t Forms;
  };
  std::vector<TPlural> lPlurals;
  for (quint64 lIndex = 0; lIndex < lCount; ++lIndex) {
    std::string_view lId;
    std::string_view lText;
    if (!lString(lOriginals, lIndex, lId) || !lString(lTranslations, lIndex, lText)) {
      pError = QStringLiteral("entry %1 lies outside the file").arg(lIndex);
      return nullptr;
    }
    if (lId.empty()) {
      lCatalogue->fHeader = QString::fromUtf8(lText.data(), qsizetype(lText.size()));
      continue;
    }
    // A plural entry: "singular\0plural" and its forms, each ended by a NUL.
    const size_t lEnd = lId.find('\0');
    std::vector<QString> lForms;
    size_t lStart = 0;
    for (;;) {
      const size_t lNul = lText.find('\0', lStart);
      const std::string_view lForm = lText.substr(lStart, lNul == std::string_view::npos ? lNul : lNul - lStart);
      lForms.push_back(QString::fromUtf8(lForm.data(), qsizetype(lForm.size())));
      if (lNul == std::string_view::npos)
        break;
      lStart = lNul + 1;
    }
    const std::string_view lKey = lId.substr(0, lEnd);
    if (lEnd != std::string_view::npos)
      lPlurals.push_back({lKey, lForms.size()});
    lCatalogue->fEntries.insert_or_assign(lKey, std::move(lForms));
  }

  const QString lRule = lCatalogue->HeaderField(QStringLiteral("Plural-Forms"));
  if (lRule.isEmpty()) {
    // gettext's rule for a catalogue that names none: one and many.
    QString lUnused;
    lCatalogue->fPluralCount =
        ParsePluralForms(QStringLiteral("nplurals=2; plural=n != 1;"), lCatalogue->fPlural, lUnused);
  } else {
    lCatalogue->fPluralCount = ParsePluralForms(lRule, lCatalogue->fPlural, pError);
    if (lCatalogue->fPluralCount < 0)
      return nullptr;
    if (!RuleFitsCounts(lCatalogue->fPlural, lCatalogue->fPluralCount, pError))
      return nullptr;
  }
  for (const TPlural& lPlural : lPlurals)
    if (lPlural.Forms != size_t(lCatalogue->fPluralCount)) {
      pError = QStringLiteral("the entry \"%1\" has %2 plural forms, the header names %3")
                   .arg(QString::fromUtf8(lPlural.Key.data(), qsizetype(lPlural.Key.size())))
                   .arg(lPlural.Forms)
                   .arg(lCatalogue->fPluralCount);
      return nullptr;
    }
  // The keys point into the bytes, which the catalogue keeps (a moved QByteArray keeps its
  // buffer).
  lCatalogue->fData = std::move(pData);
  return lCatalogue;
}

QString TGettextCatalogue::HeaderField(const QString& pName) const
{
  const QString lPrefix = pName + QLatin1Char(':');
  for (const QString& lLine : fHeader.split(QLatin1Char('\n')))
    if (lLine.startsWith(lPrefix, Qt::CaseInsensitive))
      return lLine.mid(lPrefix.size()).trimmed();
  return QString();
}

QString TGettextCatalogue::Find(std::string_view pId) const
{
  const auto lEntry = fEntries.find(pId);
  if (lEntry == fEntries.end() || lEntry->second.empty() || lEntry->second.front().isEmpty())
    return QString();
  return lEntry->second.front();
}

QString TGettextCatalogue::Find(std::string_view pContext, std::string_view pId) const
{
  if (pContext.empty())
    return Find(pId);
  std::string lKey;
  lKey.reserve(pContext.size() + 1 + pId.size());
  lKey.append(pContext).append(1, '\x04').append(pId);
  return Find(std::string_view(lKey));
}

QString TGettextCatalogue::FindPlural(std::string_view pSingular, quint64 pCount) const
{
  const auto lEntry = fEntries.find(pSingular);
  if (lEntry == fEntries.end())
    return QString();
  const size_t lIndex = size_t(PluralIndex(pCount));
  if (lIndex >= lEntry->second.size() || lEntry->second[lIndex].isEmpty())
    return QString();
  return lEntry->second[lIndex];
}

int TGettextCatalogue::PluralIndex(quint64 pCount) const
{
  quint64 lValue = 0;
  // A rule was tried on the small counts only; a large one that fails takes the first form.
  if (!Evaluate(fPlural, pCount, lValue) || lValue >= quint64(fPluralCount))
    return 0;
  return int(lValue);
}

void SetResourceCatalogue(std::shared_ptr<const TGettextCatalogue> pCatalogue)
{
  TCatalogueSlot& lSlot = CatalogueSlot();
  const std::lock_guard lGuard(lSlot.Lock);
  const TGettextCatalogue* const lRaw = pCatalogue.get();
  if (lRaw && std::find(lSlot.Kept.begin(), lSlot.Kept.end(), pCatalogue) == lSlot.Kept.end())
    lSlot.Kept.push_back(std::move(pCatalogue));
  lSlot.Current.store(lRaw, std::memory_order_release);
}

const TGettextCatalogue* ResourceCatalogue() noexcept
{
  return CatalogueSlot().Current.load(std::memory_order_acquire);
}

QString ResStr(const char* pText)
{
  if (const TGettextCatalogue* lCatalogue = ResourceCatalogue()) {
    QString lText = lCatalogue->Find(std::string_view(pText));
    if (!lText.isNull())
      return lText;
  }
  return QString::fromUtf8(pText);
}
