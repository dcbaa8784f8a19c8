// Hive file layout (UTF-8 JSON, indented so that a person can read and mend it; each key
// gives its name, then its values one a line, then its subkeys):
//
//   {
//     "Format": "Korvalin registry hive",
//     "Version": 1,
//     "Root": {
//       "Values": [],
//       "Keys": [
//         {
//           "Name": "Software",
//           "Values": [
//             {"Name": "Title", "Type": "REG_SZ", "Data": "Korvalin"}
//           ],
//           "Keys": []
//         }
//       ]
//     }
//   }
//
// A value is { "Name": ..., "Type": ..., "Data": ... } in the form of its type:
//   REG_SZ, REG_EXPAND_SZ  "Data": "text"
//   REG_MULTI_SZ           "Data": ["text", ...]
//   REG_DWORD              "Data": 42
//   REG_QWORD              "Data": "12345678901234567890" (decimal text: JSON numbers lose bits)
//   REG_BINARY             "Data": "01ff" (hexadecimal)
// Data that the form of its type cannot carry exactly (a string without its closing U+0000,
// a DWORD of 3 bytes, a type without a form) is written as "Hex": "..." instead of "Data",
// with "Type" a number when the type has no name. Reading accepts exactly this; anything
// else (bad JSON, unknown format or version, a member of the wrong kind, two keys or two
// values whose names differ only in letter case) makes the whole hive damaged.
#include "platform/Platform.Registry.h"

#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// --- The tree --------------------------------------------------------------------------

struct TValueNode
{
  // May be empty: unlike key names, an empty value name is accepted by both the parser and
  // RegSetValueEx.
  QString Name;
  uint32_t Type = REG_NONE;
  // The raw bytes as the caller gave them, for strings UTF-16 with the low byte first. The
  // readable forms exist only in the hive file.
  QByteArray Data;
};

// Names are unique among siblings, letter case ignored. Children are held by value, so inserting
// into or erasing from a Keys vector can invalidate pointers and iterators to its elements; a node
// pointer is good only until the next such change.
struct TKeyNode
{
  QString Name;
  std::vector<TValueNode> Values; // in order of first writing
  std::vector<TKeyNode> Keys;     // sorted by name, letter case ignored
};

// Lengths count UTF-16 units, as QString::size does, so a character outside the basic plane counts
// as two.
constexpr qsizetype cMaxKeyNameLength = 255;
constexpr qsizetype cMaxValueNameLength = 16383;
// The most a hive file may hold; a larger one (or one that is no regular file) reads as
// damaged, and writes to it are refused like those to any damaged hive.
constexpr qint64 cMaxHiveFileSize = 16 * 1024 * 1024;
const QString cWowNode = QStringLiteral("Wow6432Node");

// Has to compare the same way as KeyPosition. If the two differed, the binary search could stop at
// a place this test rejects, and a second key of the same name would be inserted.
bool SameName(const QString& pA, const QString& pB)
{
  return pA.compare(pB, Qt::CaseInsensitive) == 0;
}

// Refuses U+0000 and unpaired surrogates, which UTF-8 cannot carry back unchanged. The pair D83D
// DE00 passes and is skipped as a whole; D83D alone fails. An empty string passes, so callers that
// need a name test for that themselves.
bool NameIsValid(const QString& pName)
{
  for (qsizetype i = 0; i < pName.size(); ++i) {
    const QChar lChar = pName.at(i);
    if (lChar.isNull())
      return false;
    if (lChar.isHighSurrogate()) {
      if (i + 1 >= pName.size() || !pName.at(i + 1).isLowSurrogate())
        return false;
      ++i;
    } else if (lChar.isLowSurrogate()) {
      return false;
    }
  }
  return true;
}

// Gives the key itself or, when it is missing, the place where it has to be inserted to keep the
// order. Callers must test for end() and with SameName before they take the result as a match.
std::vector<TKeyNode>::iterator KeyPosition(std::vector<TKeyNode>& pKeys, const QString& pName)
{
  return std::lower_bound(pKeys.begin(), pKeys.end(), pName, [](const TKeyNode& pKey, const QString& pWanted) {
    return pKey.Name.compare(pWanted, Qt::CaseInsensitive) < 0;
  });
}

TKeyNode* FindChild(TKeyNode& pKey, const QString& pName)
{
  auto lPos = KeyPosition(pKey.Keys, pName);
  return lPos != pKey.Keys.end() && SameName(lPos->Name, pName) ? &*lPos : nullptr;
}

// An empty path gives pRoot itself, which is how the root of a hive is addressed.
const TKeyNode* FindKey(const TKeyNode& pRoot, const QStringList& pPath)
{
  const TKeyNode* lKey = &pRoot;
  for (const QString& lPart : pPath) {
    // The cast only serves the signature of FindChild; nothing is written. That matters because
    // the tree may belong to a cached snapshot that other threads are reading.
    lKey = FindChild(const_cast<TKeyNode&>(*lKey), lPart);
    if (!lKey)
      return nullptr;
  }
  return lKey;
}

TKeyNode* FindKey(TKeyNode& pRoot, const QStringList& pPath)
{
  return const_cast<TKeyNode*>(FindKey(static_cast<const TKeyNode&>(pRoot), pPath));
}

// pCreated is set to true when a part is added but never cleared, so the caller has to initialise
// it. Parts that exist keep their spelling; missing ones take that of pPath.
TKeyNode& EnsureKey(TKeyNode& pRoot, const QStringList& pPath, bool& pCreated)
{
  TKeyNode* lKey = &pRoot;
  for (const QString& lPart : pPath) {
    auto lPos = KeyPosition(lKey->Keys, lPart);
    if (lPos == lKey->Keys.end() || !SameName(lPos->Name, lPart)) {
      TKeyNode lNew;
      lNew.Name = lPart;
      lPos = lKey->Keys.insert(lPos, std::move(lNew));
      pCreated = true;
    }
    // Taken from the iterator that insert returned, because the insertion may have moved the
    // vector's elements.
    lKey = &*lPos;
  }
  return *lKey;
}

// A linear search, since values stay in the order of writing; end() means there is none.
std::vector<TValueNode>::iterator FindValue(TKeyNode& pKey, const QString& pName)
{
  return std::find_if(pKey.Values.begin(), pKey.Values.end(),
                      [&](const TValueNode& pValue) { return SameName(pValue.Name, pName); });
}

// --- Hive files: JSON form -------------------------------------------------------------

const QString cFormatName = QStringLiteral("Korvalin registry hive");
// Parse accepts this number only, so raising it makes files with the present number read as
// damaged unless Parse is taught both.
constexpr int cFormatVersion = 1;

struct TTypeName
{
  uint32_t Type;
  const char* Name;
};
// Used in both directions and stored in the files: renaming an entry makes hives that hold the old
// name unreadable. A type not listed is written as a number, with its data as Hex.
constexpr TTypeName cTypeNames[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

QJsonValue TypeToJson(uint32_t pType)
{
  for (const TTypeName& lEntry : cTypeNames)
    if (lEntry.Type == pType)
      return QString::fromLatin1(lEntry.Name);
  return double(pType);
}

bool TypeFromJson(const QJsonValue& pValue, uint32_t& pType)
{
  if (pValue.isString()) {
    for (const TTypeName& lEntry : cTypeNames)
      if (pValue.toString() == QLatin1String(lEntry.Name)) {
        pType = lEntry.Type;
        return true;
      }
    return false;
  }
  // A value that is no number becomes -1. The range tests come before the cast because converting
  // a double outside the range to uint32_t is undefined. 4.5 fails the last test, since the cast
  // gives 4; 4294967296 fails the range.
  const double lNumber = pValue.toDouble(-1);
  if (!pValue.isDouble() || lNumber < 0 || lNumber > 4294967295.0 || lNumber != double(uint32_t(lNumber)))
    return false;
  pType = uint32_t(lNumber);
  return true;
}

// The data in the readable form of its type, or an undefined value when that form would not
// give back the same bytes.
QJsonValue DataToJson(uint32_t pType, const QByteArray& pData)
{
  switch (pType) {
  case REG_SZ:
  case REG_EXPAND_SZ: {
    const QString lText = RegStringFromData(pData);
    // The text is turned back into bytes to prove that nothing is lost. The bytes 41 00 00 00 give
    // "A" and the same four bytes again; 41 00 alone also gives "A" but comes back with a
    // terminator, so it is written as Hex.
    if (NameIsValid(lText) && RegStringData(lText) == pData)
      return lText;
    break;
  }
  case REG_MULTI_SZ: {
    const QStringList lTexts = RegMultiStringFromData(pData);
    // The same round trip for lists: 41 00 00 00 00 00 gives one text "A" and passes, and 00 00
    // gives an empty list and passes. Data after the closing empty text is lost in decoding and so
    // fails.
    bool lValid = RegMultiStringData(lTexts) == pData;
    for (const QString& lText : lTexts)
      lValid = lValid && !lText.isEmpty() && NameIsValid(lText);
    if (lValid)
      return QJsonArray::fromStringList(lTexts);
    break;
  }
  case REG_DWORD:
    if (pData.size() == 4)
      return double(RegDwordFromData(pData));
    break;
  case REG_QWORD:
    if (pData.size() == 8)
      return QString::number(RegQwordFromData(pData));
    break;
  case REG_BINARY: return QString::fromLatin1(pData.toHex());
  }
  return QJsonValue(QJsonValue::Undefined);
}

// fromHex skips characters that are no hex digits, so only the comparison finds bad input. An odd
// count such as abc decodes to 0a bc and comes back as 0abc, which differs. Capital digits are
// accepted. pData is overwritten even when the answer is false.
bool HexFromJson(const QJsonValue& pJson, QByteArray& pData)
{
  if (!pJson.isString())
    return false;
  const QByteArray lHex = pJson.toString().toLatin1();
  pData = QByteArray::fromHex(lHex);
  return pData.toHex() == lHex.toLower();
}

// The inverse of DataToJson. A type without a readable form ends in the default branch, so its
// data has to come as Hex.
bool DataFromJson(uint32_t pType, const QJsonValue& pJson, QByteArray& pData)
{
  switch (pType) {
  case REG_SZ:
  case REG_EXPAND_SZ:
    if (!pJson.isString())
      return false;
    pData = RegStringData(pJson.toString());
    return true;
  case REG_MULTI_SZ: {
    if (!pJson.isArray())
      return false;
    QStringList lTexts;
    for (const QJsonValue& lItem : pJson.toArray()) {
      // An empty text would be stored as a bare terminator, which RegMultiStringFromData takes as
      // the end of the list, so the texts after it would be lost.
      if (!lItem.isString() || lItem.toString().isEmpty())
        return false;
      lTexts.append(lItem.toString());
    }
    pData = RegMultiStringData(lTexts);
    return true;
  }
  case REG_DWORD: {
    const double lNumber = pJson.toDouble(-1);
    if (!pJson.isDouble() || lNumber < 0 || lNumber > 4294967295.0 || lNumber != double(uint32_t(lNumber)))
      return false;
    pData = RegDwordData(uint32_t(lNumber));
    return true;
  }
  case REG_QWORD: {
    bool lOk = false;
    // toString gives an empty string for a JSON number, so an unquoted QWORD fails the conversion.
    const uint64_t lNumber = pJson.toString().toULongLong(&lOk, 10);
    if (!pJson.isString() || !lOk)
      return false;
    pData = RegQwordData(lNumber);
    return true;
  }
  case REG_BINARY: return HexFromJson(pJson, pData);
  default: return false;
  }
}

// Writing: keys as indented blocks (name first, then values, then subkeys), one value a line.
// Names and texts written are valid UTF-16 (checked on the way in); runs of plain
// characters are encoded whole, so that surrogate pairs stay together.
void AppendJsonText(QByteArray& pText, const QString& pString)
{
  pText.append('"');
  // Characters from lRunStart up to the current one are waiting to be copied. For a"b the quote at
  // index 1 flushes a, writes the escaped quote and sets the start to 2; the flush after the loop
  // then adds b.
  qsizetype lRunStart = 0;
  auto lFlush = [&](qsizetype pEnd) { pText.append(QStringView(pString).mid(lRunStart, pEnd - lRunStart).toUtf8()); };
  for (qsizetype i = 0; i < pString.size(); ++i) {
    const char16_t lCode = pString.at(i).unicode();
    if (lCode >= 0x20 && lCode != u'"' && lCode != u'\\')
      continue;
    lFlush(i);
    lRunStart = i + 1;
    switch (lCode) {
    case u'"': pText.append("\\\""); break;
    case u'\\': pText.append("\\\\"); break;
    case u'\n': pText.append("\\n"); break;
    case u'\r': pText.append("\\r"); break;
    case u'\t': pText.append("\\t"); break;
    // Only codes below 0x20 get here, so two hex digits behind the 00 are enough: code 1 becomes
    // 0001.
    default: pText.append("\\u00").append(QByteArray::number(lCode, 16).rightJustified(2, '0'));
    }
  }
  lFlush(pString.size());
  pText.append('"');
}

// Handles what TypeToJson and DataToJson return: text, whole numbers and lists of texts. An
// undefined value would come out as an empty list, so AppendValue sorts it out beforehand.
void AppendJsonScalar(QByteArray& pText, const QJsonValue& pValue)
{
  if (pValue.isString()) {
    AppendJsonText(pText, pValue.toString());
  } else if (pValue.isDouble()) {
    // Goes through an integer because the default text of a double has six digits: 4294967295
    // would be written as 4.29497e+09 and lose its value.
    pText.append(QByteArray::number(qint64(pValue.toDouble())));
  } else {
    pText.append('[');
    const QJsonArray lItems = pValue.toArray();
    for (qsizetype i = 0; i < lItems.size(); ++i) {
      if (i > 0)
        pText.append(", ");
      AppendJsonText(pText, lItems.at(i).toString());
    }
    pText.append(']');
  }
}

void AppendValue(QByteArray& pText, const TValueNode& pValue)
{
  pText.append("{\"Name\": ");
  AppendJsonText(pText, pValue.Name);
  pText.append(", \"Type\": ");
  const QJsonValue lType = TypeToJson(pValue.Type);
  AppendJsonScalar(pText, lType);
  // Exactly one of Data and Hex gets written, as ParseValue demands. A type written as a number
  // always takes Hex.
  const QJsonValue lData = lType.isString() ? DataToJson(pValue.Type, pValue.Data) : QJsonValue(QJsonValue::Undefined);
  if (lData.isUndefined()) {
    pText.append(", \"Hex\": \"").append(pValue.Data.toHex()).append('"');
  } else {
    pText.append(", \"Data\": ");
    AppendJsonScalar(pText, lData);
  }
  pText.append('}');
}

// pDepth is the indent level of the closing brace; members stand one level deeper and list items
// two, hence pDepth + 2 for subkeys. The root has depth 1: its members are indented by 4 spaces,
// its subkeys by 6 and its closing brace by 2. The root is written without a name.
void AppendKey(QByteArray& pText, const TKeyNode& pKey, int pDepth, bool pRoot)
{
  const QByteArray lIndent(2 * (pDepth + 1), ' ');
  pText.append("{\n");
  if (!pRoot) {
    pText.append(lIndent).append("\"Name\": ");
    AppendJsonText(pText, pKey.Name);
    pText.append(",\n");
  }
  pText.append(lIndent).append("\"Values\": [");
  for (size_t i = 0; i < pKey.Values.size(); ++i) {
    pText.append(i > 0 ? ",\n" : "\n").append(lIndent).append("  ");
    AppendValue(pText, pKey.Values[i]);
  }
  // An empty list is closed on the line that opened it; otherwise the bracket gets a line of its
  // own.
  pText.append(pKey.Values.empty() ? "],\n" : QByteArray("\n") + lIndent + "],\n");
  pText.append(lIndent).append("\"Keys\": [");
  for (size_t i = 0; i < pKey.Keys.size(); ++i) {
    pText.append(i > 0 ? ",\n" : "\n").append(lIndent).append("  ");
    AppendKey(pText, pKey.Keys[i], pDepth + 2, false);
  }
  pText.append(pKey.Keys.empty() ? "]\n" : QByteArray("\n") + lIndent + "]\n");
  pText.append(QByteArray(2 * pDepth, ' ')).append('}');
}

// QJsonObject keeps its members sorted by name, so the order with the name first needs text put
// together by hand. The same tree always gives the same bytes.
QByteArray HiveToJson(const TKeyNode& pRoot)
{
  QByteArray lText = "{\n  \"Format\": ";
  AppendJsonText(lText, cFormatName);
  lText.append(",\n  \"Version\": ").append(QByteArray::number(cFormatVersion)).append(",\n  \"Root\": ");
  AppendKey(lText, pRoot, 1, true);
  lText.append("\n}\n");
  return lText;
}

// Reading: each failure names where in the tree it was found.
class THiveParser
{
public:
  // After false, pRoot may hold the part read so far; ParseSnapshot discards it.
  bool Parse(const QByteArray& pText, TKeyNode& pRoot);
  QString Problem;

private:
  // The constant false lets callers record the problem and leave in one statement.
  bool Fail(const QString& pWhere, const QString& pWhat)
  {
    Problem = pWhere.isEmpty() ? pWhat : pWhat + QStringLiteral(" (key \"") + pWhere + QStringLiteral("\")");
    return false;
  }
  bool ParseKey(const QJsonObject& pObject, const QString& pWhere, TKeyNode& pKey);
  bool ParseValue(const QJsonValue& pJson, const QString& pWhere, TKeyNode& pKey);
};

bool THiveParser::Parse(const QByteArray& pText, TKeyNode& pRoot)
{
  QJsonParseError lError;
  const QJsonDocument lDocument = QJsonDocument::fromJson(pText, &lError);
  if (lError.error != QJsonParseError::NoError)
    return Fail({}, lError.errorString() + QStringLiteral(" at byte ") + QString::number(lError.offset));
  const QJsonObject lObject = lDocument.object();
  if (!lDocument.isObject() || lObject.value(QStringLiteral("Format")).toString() != cFormatName)
    return Fail({}, QStringLiteral("not a registry hive"));
  if (lObject.value(QStringLiteral("Version")).toInt(-1) != cFormatVersion)
    return Fail({}, QStringLiteral("unknown format version"));
  if (!lObject.value(QStringLiteral("Root")).isObject())
    return Fail({}, QStringLiteral("no root key"));
  return ParseKey(lObject.value(QStringLiteral("Root")).toObject(), {}, pRoot);
}

// A missing "Values" or "Keys" counts as an empty list. The first failure ends the whole parse,
// also out of nested keys.
bool THiveParser::ParseKey(const QJsonObject& pObject, const QString& pWhere, TKeyNode& pKey)
{
  const QJsonValue lValues = pObject.value(QStringLiteral("Values"));
  const QJsonValue lKeys = pObject.value(QStringLiteral("Keys"));
  if (!(lValues.isArray() || lValues.isUndefined()) || !(lKeys.isArray() || lKeys.isUndefined()))
    return Fail(pWhere, QStringLiteral("\"Values\" and \"Keys\" must be lists"));
  for (const QJsonValue& lValue : lValues.toArray())
    if (!ParseValue(lValue, pWhere, pKey))
      return false;
  for (const QJsonValue& lChildJson : lKeys.toArray()) {
    const QString lName = lChildJson.toObject().value(QStringLiteral("Name")).toString();
    // A backslash is refused because it separates the parts of a path: SplitKeyPath would cut such
    // a name in two and the key could not be reached.
    if (!lChildJson.isObject() || lName.isEmpty() || lName.size() > cMaxKeyNameLength ||
        lName.contains(QLatin1Char('\\')) || !NameIsValid(lName))
      return Fail(pWhere, QStringLiteral("a key without a valid name"));
    const QString lWhere = pWhere.isEmpty() ? lName : pWhere + QLatin1Char('\\') + lName;
    auto lPos = KeyPosition(pKey.Keys, lName);
    if (lPos != pKey.Keys.end() && SameName(lPos->Name, lName))
      return Fail(lWhere, QStringLiteral("the key is there twice"));
    TKeyNode lChild;
    lChild.Name = lName;
    if (!ParseKey(lChildJson.toObject(), lWhere, lChild))
      return false;
    // The file may list its keys in any order, for instance after an edit by hand. Inserting at
    // the lower bound restores the order that the binary search of FindChild relies on.
    pKey.Keys.insert(KeyPosition(pKey.Keys, lName), std::move(lChild));
  }
  return true;
}

bool THiveParser::ParseValue(const QJsonValue& pJson, const QString& pWhere, TKeyNode& pKey)
{
  const QJsonObject lObject = pJson.toObject();
  const QJsonValue lName = lObject.value(QStringLiteral("Name"));
  if (!pJson.isObject() || !lName.isString() || lName.toString().size() > cMaxValueNameLength ||
      !NameIsValid(lName.toString()))
    return Fail(pWhere, QStringLiteral("a value without a valid name"));
  TValueNode lValue;
  lValue.Name = lName.toString();
  const QString lWhat = QStringLiteral("value \"") + lValue.Name + QStringLiteral("\": ");
  if (!TypeFromJson(lObject.value(QStringLiteral("Type")), lValue.Type))
    return Fail(pWhere, lWhat + QStringLiteral("unknown type"));
  const bool lHex = lObject.contains(QStringLiteral("Hex"));
  // Equal answers mean that both members are there or neither is.
  if (lHex == lObject.contains(QStringLiteral("Data")))
    return Fail(pWhere, lWhat + QStringLiteral("needs either \"Data\" or \"Hex\""));
  const bool lDataOk = lHex ? HexFromJson(lObject.value(QStringLiteral("Hex")), lValue.Data)
                            : DataFromJson(lValue.Type, lObject.value(QStringLiteral("Data")), lValue.Data);
  if (!lDataOk)
    return Fail(pWhere, lWhat + QStringLiteral("data that does not fit its type"));
  if (FindValue(pKey, lValue.Name) != pKey.Values.end())
    return Fail(pWhere, lWhat + QStringLiteral("the value is there twice"));
  pKey.Values.push_back(std::move(lValue));
  return true;
}

// --- Where the hives live --------------------------------------------------------------

enum class THive { CurrentUser, LocalMachine };

// HOME comes first, then the account entry of the effective user; the root folder is the last
// resort, so the result is not left empty for want of a home.
QString HomeFolder()
{
  QString lHome = EnvironmentPath("HOME");
  if (!lHome.isEmpty())
    return lHome;
  QString lName;
  if (FindUser(geteuid(), &lName, &lHome))
    return lHome;
  return QStringLiteral("/");
}

bool Redirected()
{
  return !EnvironmentPath("KORVALIN_REGISTRY_ROOT").isEmpty();
}

// When redirected, both hives share one folder, and HiveFile keeps them apart by file name. The
// environment is read at each call, so a change takes effect with the next access.
QString HiveFolder(THive pHive)
{
  const QString lRedirect = EnvironmentPath("KORVALIN_REGISTRY_ROOT");
  if (!lRedirect.isEmpty())
    return lRedirect;
  if (pHive == THive::LocalMachine)
    return QStringLiteral("/etc/xdg/korvalin/registry");
  QString lConfig = EnvironmentPath("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as an unset one is, so the place of the hive does not
  // depend on the working directory.
  if (!lConfig.startsWith(QLatin1Char('/')))
    lConfig = HomeFolder() + QStringLiteral("/.config");
  return lConfig + QStringLiteral("/korvalin/registry");
}

QString HiveFile(THive pHive)
{
  const QString lFolder = HiveFolder(pHive);
  const QString lSeparator = lFolder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
  return lFolder + lSeparator +
         (pHive == THive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER.json")
                                      : QStringLiteral("HKEY_LOCAL_MACHINE.json"));
}

// The machine hive takes writes only when redirected and with the variable exactly "1", so the one
// in /etc/xdg is read-only even for root. OpenTarget asks when a handle with write access is
// opened, ModifyHive again at each write.
bool HiveWritable(THive pHive)
{
  if (pHive == THive::CurrentUser)
    return true;
  return Redirected() && qgetenv("KORVALIN_REGISTRY_MACHINE_WRITABLE") == "1";
}

// --- Reading hives, with a cache checked against the file's identity -------------------

struct THiveSnapshot
{
  // Root is to be used only while this is ERROR_SUCCESS. Snapshots are shared as const, so a
  // reader can go on with its own while another thread puts a newer one into the cache.
  uint32_t Error = ERROR_SUCCESS;
  QString Problem;
  TKeyNode Root;
};
using TSnapshotRef = std::shared_ptr<const THiveSnapshot>;

// A parsed hive is reused while the file holds the same bytes. (File identity and times
// are not enough: a replaced file's inode number comes back, and times are coarse.)
struct TCacheEntry
{
  QByteArray Text;
  TSnapshotRef Snapshot;
};

// Guards gCache only. Files are read and parsed outside it, so a slow hive does not hold up
// readers of another one.
std::mutex gCacheMutex;
// Has one entry per file name ever loaded; entries are replaced but not removed.
std::map<QString, TCacheEntry> gCache; // by hive file name

TSnapshotRef ErrorSnapshot(uint32_t pError, const QString& pFile = {})
{
  auto lSnapshot = std::make_shared<THiveSnapshot>();
  lSnapshot->Error = pError;
  if (!pFile.isEmpty())
    lSnapshot->Problem = pFile + QStringLiteral(": ") + SystemErrorText(pError);
  return lSnapshot;
}

TSnapshotRef ParseSnapshot(const QString& pFile, const QByteArray& pText)
{
  auto lSnapshot = std::make_shared<THiveSnapshot>();
  THiveParser lParser;
  // A damaged hive gives a snapshot too, which LoadHive caches like a good one, so the same bad
  // bytes are not parsed again at each access.
  if (!lParser.Parse(pText, lSnapshot->Root)) {
    lSnapshot->Root = {};
    lSnapshot->Error = ERROR_BADDB;
    lSnapshot->Problem = pFile + QStringLiteral(": ") + lParser.Problem;
  }
  return lSnapshot;
}

// The hive as the file holds it now.
TSnapshotRef LoadHive(const QString& pFile)
{
  const int lFile = OpenRegularFileAt(AT_FDCWD, EncodeFileName(pFile).constData());
  if (lFile < 0) {
    // A hive nobody has written yet reads as an empty one without error, so first use needs no
    // setup.
    if (errno == ENOENT || errno == ENOTDIR)
      return std::make_shared<THiveSnapshot>();
    return ErrorSnapshot(WindowsErrorFromErrno(errno), pFile);
  }
  QByteArray lText;
  const bool lRead = ReadRegularFile(lFile, cMaxHiveFileSize, lText);
  // Saved before close, which may change errno.
  const int lErrno = errno;
  close(lFile);
  if (!lRead)
    return ErrorSnapshot(WindowsErrorFromErrno(lErrno), pFile);
  {
    std::lock_guard lLock(gCacheMutex);
    auto lFound = gCache.find(pFile);
    // The file is read in full every time; the cache saves only the parsing.
    if (lFound != gCache.end() && lFound->second.Text == lText)
      return lFound->second.Snapshot;
  }
  // Parsed without the lock, so two threads may parse the same text at once. Their results are
  // equal and the later one stays in the cache.
  TSnapshotRef lSnapshot = ParseSnapshot(pFile, lText);
  std::lock_guard lLock(gCacheMutex);
  gCache[pFile] = {lText, lSnapshot};
  return lSnapshot;
}

TSnapshotRef LoadHive(THive pHive)
{
  return LoadHive(HiveFile(pHive));
}

// --- Writing hives ---------------------------------------------------------------------

std::mutex gWriteMutex; // one writer per process at a time; flock orders the processes

uint32_t MakeFolders(const QString& pFolder)
{
  const int lError = MakeFolderPath(pFolder, 0700);
  return lError == 0 ? ERROR_SUCCESS : WindowsErrorFromErrno(lError, TErrnoContext::Directory);
}

// Continues after partial writes and interrupted calls. The flush at the end is part of success,
// because ReplaceFile renames only after this has returned without error.
uint32_t WriteWhole(int pFile, const QByteArray& pText)
{
  qsizetype lDone = 0;
  while (lDone < pText.size()) {
    const ssize_t lWritten = write(pFile, pText.constData() + lDone, size_t(pText.size() - lDone));
    if (lWritten < 0 && errno == EINTR)
      continue;
    if (lWritten < 0)
      return WindowsErrorFromErrno(errno);
    lDone += lWritten;
  }
  return fsync(pFile) == 0 ? ERROR_SUCCESS : WindowsErrorFromErrno(errno);
}

// Writes pText to pFile + ".tmp", flushes it and renames it over pFile.
uint32_t ReplaceFile(const QString& pFile, const QString& pFolder, const QByteArray& pText, mode_t pMode)
{
  const QByteArray lTarget = EncodeFileName(pFile);
  // The name can be fixed because ModifyHive holds both the mutex and the lock file while it calls
  // this. A file left by an interrupted run is emptied by O_TRUNC.
  const QByteArray lTemporary = lTarget + ".tmp";
  const int lFile = open(lTemporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, pMode);
  if (lFile < 0)
    return WindowsErrorFromErrno(errno);
  uint32_t lError = WriteWhole(lFile, pText);
  // close runs in either case, but its error counts only when the writing itself succeeded, so the
  // first cause is the one reported.
  if (close(lFile) != 0 && lError == ERROR_SUCCESS)
    lError = WindowsErrorFromErrno(errno);
  if (lError == ERROR_SUCCESS && rename(lTemporary.constData(), lTarget.constData()) != 0)
    lError = WindowsErrorFromErrno(errno);
  if (lError != ERROR_SUCCESS) {
    unlink(lTemporary.constData());
    return lError;
  }
  // The rename is a change of the folder, which has to be flushed as well to outlast a power
  // failure. Errors are ignored here, since the new content is already in place.
  const int lFolder = open(EncodeFileName(pFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lFolder >= 0) {
    fsync(lFolder);
    close(lFolder);
  }
  return ERROR_SUCCESS;
}

// Locks a file of its own instead of the hive: each rename gives the hive a new inode, so a writer
// waiting on the old one would not exclude a writer that opens the new one. The lock file stays on
// disk.
class TFileLock
{
public:
  explicit TFileLock(const QString& pFile)
  {
    fFile = open(EncodeFileName(pFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fFile < 0) {
      fError = WindowsErrorFromErrno(errno);
      return;
    }
    // Waits without a time limit until the other holder lets go; a signal only restarts the wait.
    while (flock(fFile, LOCK_EX) != 0) {
      if (errno != EINTR) {
        fError = WindowsErrorFromErrno(errno);
        return;
      }
    }
  }
  ~TFileLock()
  {
    if (fFile >= 0)
      close(fFile); // releases the lock
  }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;
  // Has to be checked after construction, since the object exists even when the lock was not
  // obtained.
  uint32_t Error() const { return fError; }

private:
  int fFile = -1;
  uint32_t fError = ERROR_SUCCESS;
};

// pChange edits the tree and returns an error code; it sets pChanged when there is
// something to write. The file is read again under the lock, so nothing written by another
// process in between is lost.
using TChange = std::function<uint32_t(TKeyNode& pRoot, bool& pChanged)>;

uint32_t ModifyHive(THive pHive, const TChange& pChange)
{
  if (!HiveWritable(pHive))
    return ERROR_ACCESS_DENIED;
  const QString lFile = HiveFile(pHive);
  const QString lFolder = HiveFolder(pHive);
  // Held until the function returns, so pChange runs under it. The mutex is not recursive: a
  // change that called a writing function of the registry would deadlock.
  std::lock_guard lWriteLock(gWriteMutex);
  // Comes before the lock, whose file lies in this folder.
  if (uint32_t lError = MakeFolders(lFolder))
    return lError;
  TFileLock lLock(lFile + QStringLiteral(".lock"));
  if (lLock.Error() != ERROR_SUCCESS)
    return lLock.Error();
  TSnapshotRef lCurrent = LoadHive(lFile);
  // A hive that is damaged or cannot be read is refused here, so it is not overwritten by a tree
  // that lacks its content.
  if (lCurrent->Error != ERROR_SUCCESS)
    return lCurrent->Error;
  // A copy, because the snapshot is shared with the cache and with readers. When pChange fails,
  // the copy is dropped and the file stays as it was.
  TKeyNode lRoot = lCurrent->Root;
  bool lChanged = false;
  if (uint32_t lError = pChange(lRoot, lChanged))
    return lError;
  if (!lChanged)
    return ERROR_SUCCESS;
  return ReplaceFile(lFile, lFolder, HiveToJson(lRoot), pHive == THive::CurrentUser ? 0600 : 0644);
}

// --- Handles ---------------------------------------------------------------------------

// What a handle stands for: a key of one hive, by path, in a view.
struct TKeyRef
{
  THive Hive = THive::CurrentUser;
  // The path is kept after redirection, so it may contain Wow6432Node. Storing a path instead of a
  // node lets the handle outlast changes of the hive; the key is looked up again at each call.
  QStringList Path;
  REGSAM Access = KEY_ALL_ACCESS;
  // Passed on to keys opened through this handle.
  bool View32 = false;
  bool Predefined = false;
  bool ClassesRoot = false; // HKEY_CLASSES_ROOT: merged over both hives
};

std::mutex gHandleMutex;
std::unordered_map<quintptr, TKeyRef> gHandles;
// Counts up and reuses no number, so a closed handle stays invalid instead of naming another key.
// Guarded by gHandleMutex.
quintptr gNextHandle = 0x1000;

// Predefined keys are answered from the switch and are not in gHandles. The caller gets a copy, so
// the mutex is not held while a hive is read and another thread may close the handle meanwhile.
bool LookupHandle(HKEY pKey, TKeyRef& pRef)
{
  const QStringList lClasses{QStringLiteral("Software"), QStringLiteral("Classes")};
  pRef = {};
  pRef.Predefined = true;
  switch (pKey) {
  case HKEY_CURRENT_USER: return true;
  case HKEY_LOCAL_MACHINE: pRef.Hive = THive::LocalMachine; return true;
  case HKEY_CLASSES_ROOT:
    pRef.Path = lClasses;
    pRef.ClassesRoot = true;
    return true;
  default: break;
  }
  std::lock_guard lLock(gHandleMutex);
  auto lFound = gHandles.find(quintptr(pKey));
  if (lFound == gHandles.end())
    return false;
  pRef = lFound->second;
  return true;
}

HKEY NewHandle(const TKeyRef& pRef)
{
  std::lock_guard lLock(gHandleMutex);
  const quintptr lHandle = gNextHandle++;
  gHandles.emplace(lHandle, pRef);
  return HKEY(lHandle);
}

// --- Paths and views -------------------------------------------------------------------

uint32_t SplitKeyPath(const QString& pSubKey, QStringList& pParts)
{
  pParts = pSubKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  for (const QString& lPart : std::as_const(pParts))
    if (lPart.size() > cMaxKeyNameLength || !NameIsValid(lPart))
      return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// Inserts Wow6432Node after pPrefix when pPath lies at or below it and does not name that
// node already.
bool RedirectBelow(QStringList& pPath, const QStringList& pPrefix)
{
  if (pPath.size() < pPrefix.size())
    return false;
  for (qsizetype i = 0; i < pPrefix.size(); ++i)
    if (!SameName(pPath.at(i), pPrefix.at(i)))
      return false;
  // With the prefix Software\Classes, the path Software\Classes\X becomes
  // Software\Classes\Wow6432Node\X. Leaving a path that has the node alone matters because the
  // base of a relative open may be redirected already; it would otherwise get the node twice.
  if (pPath.size() == pPrefix.size() || !SameName(pPath.at(pPrefix.size()), cWowNode))
    pPath.insert(pPrefix.size(), cWowNode);
  return true;
}

QStringList InView(THive pHive, QStringList pPath, bool pView32)
{
  if (!pView32)
    return pPath;
  // Tested before plain Software, since the longer prefix has to win: otherwise Software\Classes\X
  // in the machine hive would become Software\Wow6432Node\Classes\X. Outside Classes the user's
  // hive has no separate view.
  if (RedirectBelow(pPath, {QStringLiteral("Software"), QStringLiteral("Classes")}))
    return pPath;
  if (pHive == THive::LocalMachine)
    RedirectBelow(pPath, {QStringLiteral("Software")});
  return pPath;
}

// A 32-bit base keeps its view whatever the flags say. From another base, the 32-bit flag counts
// only without the 64-bit one.
bool IsView32(const TKeyRef& pBase, REGSAM pAccess)
{
  return pBase.View32 || ((pAccess & KEY_WOW64_32KEY) && !(pAccess & KEY_WOW64_64KEY));
}

// False has two meanings: with pError at ERROR_SUCCESS the key is absent, otherwise the hive could
// not be used. Callers have to look at pError before they treat the key as missing.
bool KeyExists(THive pHive, const QStringList& pPath, uint32_t& pError)
{
  TSnapshotRef lSnapshot = LoadHive(pHive);
  pError = lSnapshot->Error;
  return pError == ERROR_SUCCESS && FindKey(lSnapshot->Root, pPath);
}

// The key pSubKey names relative to pBase: hive and full path in the view. Below
// HKEY_CLASSES_ROOT the user's hive wins when it has the key (or when pCreate and neither
// has it).
uint32_t ResolveTarget(const TKeyRef& pBase, const QString& pSubKey, REGSAM pAccess, bool pCreate, TKeyRef& pTarget)
{
  QStringList lParts;
  if (uint32_t lError = SplitKeyPath(pSubKey, lParts))
    return lError;
  pTarget = pBase;
  pTarget.Predefined = false;
  pTarget.ClassesRoot = false;
  pTarget.View32 = IsView32(pBase, pAccess);
  // The view bits are taken out because View32 carries that choice from here on.
  pTarget.Access = pAccess & ~KEY_WOW64_RES;
  pTarget.Path = InView(pBase.Hive, pBase.Path + lParts, pTarget.View32);
  if (!pBase.ClassesRoot)
    return ERROR_SUCCESS;
  uint32_t lError = ERROR_SUCCESS;
  // An unusable user hive ends the search with its error; falling through to the machine hive
  // would hide the damage.
  if (KeyExists(THive::CurrentUser, pTarget.Path, lError) || lError != ERROR_SUCCESS)
    return lError;
  QStringList lMachinePath = InView(THive::LocalMachine, pBase.Path + lParts, pTarget.View32);
  // When neither hive has the key, opening moves on to the machine hive, where the caller then
  // finds nothing, while creating stays with the user's hive.
  if (KeyExists(THive::LocalMachine, lMachinePath, lError) || (!pCreate && lError == ERROR_SUCCESS)) {
    pTarget.Hive = THive::LocalMachine;
    pTarget.Path = lMachinePath;
  }
  return lError;
}

// One of these bits is enough to make an open count as writing. KEY_ALL_ACCESS contains several,
// so opening a key of a read-only machine hive with it is refused; such callers have to ask for
// read access.
constexpr REGSAM cWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

uint32_t OpenTarget(const TKeyRef& pTarget, HKEY* pResult)
{
  if ((pTarget.Access & cWriteAccess) && !HiveWritable(pTarget.Hive))
    return ERROR_ACCESS_DENIED;
  *pResult = NewHandle(pTarget);
  return ERROR_SUCCESS;
}

// The snapshot and key a handle names, for reading; checks the access right wanted.
uint32_t ReadKey(HKEY pKey, REGSAM pNeeded, TSnapshotRef& pSnapshot, const TKeyNode*& pNode)
{
  TKeyRef lRef;
  if (!LookupHandle(pKey, lRef))
    return ERROR_INVALID_HANDLE;
  if ((lRef.Access & pNeeded) != pNeeded)
    return ERROR_ACCESS_DENIED;
  // pNode points into this snapshot, so the caller has to hold pSnapshot for as long as it uses
  // the node.
  pSnapshot = LoadHive(lRef.Hive);
  if (pSnapshot->Error != ERROR_SUCCESS)
    return pSnapshot->Error;
  pNode = FindKey(pSnapshot->Root, lRef.Path);
  if (pNode)
    return ERROR_SUCCESS;
  // An opened key existed when its handle was made, so its absence means it was deleted. Among the
  // predefined keys only HKEY_CLASSES_ROOT can get here, because the empty path of the other two
  // always finds the root.
  return lRef.Predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

// Runs pChange on the key a handle names, in a write of its hive.
uint32_t ChangeKey(HKEY pKey, REGSAM pNeeded, const std::function<uint32_t(TKeyNode&, bool&)>& pChange)
{
  TKeyRef lRef;
  if (!LookupHandle(pKey, lRef))
    return ERROR_INVALID_HANDLE;
  if ((lRef.Access & pNeeded) != pNeeded)
    return ERROR_ACCESS_DENIED;
  return ModifyHive(lRef.Hive, [&](TKeyNode& pRoot, bool& pChanged) -> uint32_t {
    bool lCreated = false;
    // A write to a predefined key creates its path when missing, as for HKEY_CLASSES_ROOT in a new
    // hive. The key of an opened handle is not brought back once it has been deleted.
    TKeyNode* lNode = lRef.Predefined ? &EnsureKey(pRoot, lRef.Path, lCreated) : FindKey(pRoot, lRef.Path);
    if (!lNode)
      return ERROR_KEY_DELETED;
    // A path created just now is worth writing on its own. An error from pChange still drops
    // everything, the new path included.
    pChanged = lCreated;
    return pChange(*lNode, pChanged);
  });
}

uint32_t DeleteKeyAt(HKEY pKey, const QString& pSubKey, REGSAM pView, bool pWithSubKeys)
{
  TKeyRef lBase;
  if (!LookupHandle(pKey, lBase))
    return ERROR_INVALID_HANDLE;
  TKeyRef lTarget;
  if (uint32_t lError = ResolveTarget(lBase, pSubKey, pView & KEY_WOW64_RES, false, lTarget))
    return lError;
  // The first test catches the root of a hive. The second is for HKEY_CLASSES_ROOT with an empty
  // subkey, whose path Software\Classes is not empty.
  if (lTarget.Path.isEmpty() || (lTarget.Path.size() == lBase.Path.size() && lBase.Predefined))
    return ERROR_ACCESS_DENIED; // a root key cannot go
  return ModifyHive(lTarget.Hive, [&](TKeyNode& pRoot, bool& pChanged) -> uint32_t {
    // Looked up under the write lock, since another process may have removed the key after
    // ResolveTarget ran.
    TKeyNode* lParent = FindKey(pRoot, lTarget.Path.mid(0, lTarget.Path.size() - 1));
    TKeyNode* lNode = lParent ? FindChild(*lParent, lTarget.Path.last()) : nullptr;
    // With an empty subkey an opened handle names its own key, so a missing key means the handle's
    // key was deleted; otherwise the named subkey was not found.
    if (!lNode)
      return pSubKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts).isEmpty() && !lBase.Predefined ? ERROR_KEY_DELETED
                                                                                                 : ERROR_FILE_NOT_FOUND;
    if (!pWithSubKeys && !lNode->Keys.empty())
      return ERROR_ACCESS_DENIED;
    // lNode points to an element of this vector, so the difference of the pointers is its index.
    // Erasing drops the whole subtree and leaves lNode invalid.
    lParent->Keys.erase(lParent->Keys.begin() + (lNode - lParent->Keys.data()));
    pChanged = true;
    return ERROR_SUCCESS;
  });
}

// Leading backslashes are dropped, so the forms \\HOST and HOST are equal. An empty name and a
// single dot mean this machine too.
bool IsLocalMachineName(QString pName)
{
  while (pName.startsWith(QLatin1Char('\\')))
    pName.remove(0, 1);
  return pName.isEmpty() || pName == QLatin1String(".") || SameName(pName, QStringLiteral("localhost")) ||
         SameName(pName, QSysInfo::machineHostName());
}

} // namespace

// --- Public functions ----------------------------------------------------------------------

uint32_t RegOpenKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pAccess, HKEY* pResult)
{
  *pResult = HKEY{};
  TKeyRef lBase;
  if (!LookupHandle(pKey, lBase))
    return ERROR_INVALID_HANDLE;
  TKeyRef lTarget;
  if (uint32_t lError = ResolveTarget(lBase, pSubKey, pAccess, false, lTarget))
    return lError;
  uint32_t lError = ERROR_SUCCESS;
  if (KeyExists(lTarget.Hive, lTarget.Path, lError))
    return OpenTarget(lTarget, pResult);
  if (lError != ERROR_SUCCESS)
    return lError;
  // Asked only once the subkey was not found, to tell a base key that is gone from a subkey that
  // is not there; a successful open does without this extra load of the hive.
  if (!lBase.Predefined && !KeyExists(lBase.Hive, lBase.Path, lError))
    return lError != ERROR_SUCCESS ? lError : ERROR_KEY_DELETED;
  return ERROR_FILE_NOT_FOUND;
}

uint32_t RegCreateKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pAccess, HKEY* pResult, bool* pCreated)
{
  *pResult = HKEY{};
  if (pCreated)
    *pCreated = false;
  TKeyRef lBase;
  if (!LookupHandle(pKey, lBase))
    return ERROR_INVALID_HANDLE;
  TKeyRef lTarget;
  if (uint32_t lError = ResolveTarget(lBase, pSubKey, pAccess, true, lTarget))
    return lError;
  uint32_t lError = ERROR_SUCCESS;
  if (KeyExists(lTarget.Hive, lTarget.Path, lError))
    return OpenTarget(lTarget, pResult);
  if (lError != ERROR_SUCCESS)
    return lError;
  // The right to create is needed only when something has to be created; a key that exists was
  // opened above without it.
  if (!lBase.Predefined && !(lBase.Access & KEY_CREATE_SUB_KEY))
    return ERROR_ACCESS_DENIED;
  lError = ModifyHive(lTarget.Hive, [&](TKeyNode& pRoot, bool& pChanged) -> uint32_t {
    // Tested again under the write lock: EnsureKey creates all missing parts and would otherwise
    // bring back a base key deleted in the meantime.
    if (!lBase.Predefined && !FindKey(pRoot, lBase.Path))
      return ERROR_KEY_DELETED;
    // If another process made the key since the test above, pChanged stays false and the file is
    // not written.
    EnsureKey(pRoot, lTarget.Path, pChanged);
    return ERROR_SUCCESS;
  });
  if (lError != ERROR_SUCCESS)
    return lError;
  if (pCreated)
    *pCreated = true;
  return OpenTarget(lTarget, pResult);
}

// Closing a predefined key succeeds and does nothing. Closing the same opened handle twice gives
// ERROR_INVALID_HANDLE the second time, as its number is not given out again.
uint32_t RegCloseKey(HKEY pKey)
{
  if (pKey == HKEY_CLASSES_ROOT || pKey == HKEY_CURRENT_USER || pKey == HKEY_LOCAL_MACHINE)
    return ERROR_SUCCESS;
  std::lock_guard lLock(gHandleMutex);
  return gHandles.erase(quintptr(pKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

uint32_t RegConnectRegistry(const QString& pMachineName, HKEY pKey, HKEY* pResult)
{
  *pResult = HKEY{};
  TKeyRef lRef;
  // Takes predefined keys only and hands the same key back, so no handle is made that would have
  // to be closed.
  if (!LookupHandle(pKey, lRef) || !lRef.Predefined)
    return ERROR_INVALID_HANDLE;
  if (!IsLocalMachineName(pMachineName))
    return ERROR_BAD_NETPATH;
  *pResult = pKey;
  return ERROR_SUCCESS;
}

uint32_t RegQueryValueEx(HKEY pKey, const QString& pValueName, TRegValue* pValue)
{
  TSnapshotRef lSnapshot;
  const TKeyNode* lNode = nullptr;
  if (uint32_t lError = ReadKey(pKey, KEY_QUERY_VALUE, lSnapshot, lNode))
    return lError;
  for (const TValueNode& lValue : lNode->Values)
    if (SameName(lValue.Name, pValueName)) {
      // A null pValue turns the call into a test of whether the value exists.
      if (pValue)
        *pValue = {lValue.Type, lValue.Data};
      return ERROR_SUCCESS;
    }
  return ERROR_FILE_NOT_FOUND;
}

uint32_t RegSetValueEx(HKEY pKey, const QString& pValueName, uint32_t pType, const QByteArray& pData)
{
  // ParseValue refuses such names, so storing one would make the whole hive read as damaged.
  if (pValueName.size() > cMaxValueNameLength || !NameIsValid(pValueName))
    return ERROR_INVALID_PARAMETER;
  return ChangeKey(pKey, KEY_SET_VALUE, [&](TKeyNode& pNode, bool& pChanged) -> uint32_t {
    auto lFound = FindValue(pNode, pValueName);
    // A new value goes to the end. Overwriting keeps the place and the spelling of the first
    // write, even when pValueName differs in letter case.
    if (lFound == pNode.Values.end())
      lFound = pNode.Values.insert(lFound, TValueNode{pValueName, pType, {}});
    lFound->Type = pType;
    lFound->Data = pData;
    // Set even when type and data are the same as before, so each successful call rewrites the
    // file.
    pChanged = true;
    return ERROR_SUCCESS;
  });
}

uint32_t RegDeleteValue(HKEY pKey, const QString& pValueName)
{
  return ChangeKey(pKey, KEY_SET_VALUE, [&](TKeyNode& pNode, bool& pChanged) -> uint32_t {
    auto lFound = FindValue(pNode, pValueName);
    if (lFound == pNode.Values.end())
      return ERROR_FILE_NOT_FOUND;
    pNode.Values.erase(lFound);
    pChanged = true;
    return ERROR_SUCCESS;
  });
}

uint32_t RegDeleteKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pView)
{
  return DeleteKeyAt(pKey, pSubKey, pView, false);
}

uint32_t RegDeleteTree(HKEY pKey, const QString& pSubKey, REGSAM pView)
{
  return DeleteKeyAt(pKey, pSubKey, pView, true);
}

// All names come from one snapshot, sorted with letter case ignored, so a write during the call
// cannot mix two states of the key.
uint32_t RegEnumKeyNames(HKEY pKey, QStringList* pNames)
{
  TSnapshotRef lSnapshot;
  const TKeyNode* lNode = nullptr;
  pNames->clear();
  if (uint32_t lError = ReadKey(pKey, KEY_ENUMERATE_SUB_KEYS, lSnapshot, lNode))
    return lError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : lError; // an unwritten root is empty
  for (const TKeyNode& lChild : lNode->Keys)
    pNames->append(lChild.Name);
  return ERROR_SUCCESS;
}

// Names come in the order the values were first written, unlike the sorted names of subkeys.
uint32_t RegEnumValueNames(HKEY pKey, QStringList* pNames)
{
  TSnapshotRef lSnapshot;
  const TKeyNode* lNode = nullptr;
  pNames->clear();
  if (uint32_t lError = ReadKey(pKey, KEY_QUERY_VALUE, lSnapshot, lNode))
    return lError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : lError;
  for (const TValueNode& lValue : lNode->Values)
    pNames->append(lValue.Name);
  return ERROR_SUCCESS;
}

// Name lengths count UTF-16 units without a terminator; MaxValueLen counts bytes, which for a
// string includes its terminator when stored. KEY_QUERY_VALUE is enough, also for the count of
// subkeys.
uint32_t RegQueryInfoKey(HKEY pKey, TRegKeyInfo* pInfo)
{
  TSnapshotRef lSnapshot;
  const TKeyNode* lNode = nullptr;
  *pInfo = {};
  if (uint32_t lError = ReadKey(pKey, KEY_QUERY_VALUE, lSnapshot, lNode))
    return lError == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : lError;
  pInfo->SubKeys = uint32_t(lNode->Keys.size());
  pInfo->Values = uint32_t(lNode->Values.size());
  for (const TKeyNode& lChild : lNode->Keys)
    pInfo->MaxSubKeyLen = std::max(pInfo->MaxSubKeyLen, uint32_t(lChild.Name.size()));
  for (const TValueNode& lValue : lNode->Values) {
    pInfo->MaxValueNameLen = std::max(pInfo->MaxValueNameLen, uint32_t(lValue.Name.size()));
    pInfo->MaxValueLen = std::max(pInfo->MaxValueLen, uint32_t(lValue.Data.size()));
  }
  return ERROR_SUCCESS;
}

// --- Data forms --------------------------------------------------------------------------

QByteArray RegStringData(const QString& pText)
{
  // Writes the low byte of each unit first whatever the host's byte order: "A" becomes 41 00,
  // followed by the terminator 00 00.
  QByteArray lData;
  lData.reserve((pText.size() + 1) * 2);
  for (QChar lChar : pText) {
    lData.append(char(lChar.unicode() & 0xFF));
    lData.append(char(lChar.unicode() >> 8));
  }
  lData.append('\0');
  lData.append('\0');
  return lData;
}

namespace {

QString Utf16FromData(const QByteArray& pData)
{
  QString lText;
  lText.reserve(pData.size() / 2);
  // Stops before a single last byte, which is dropped. The casts to uchar prevent sign extension:
  // AC 20 gives U+20AC, while a negative char would set all the upper bits.
  for (qsizetype i = 0; i + 1 < pData.size(); i += 2)
    lText.append(QChar(char16_t(uchar(pData.at(i)) | (uchar(pData.at(i + 1)) << 8))));
  return lText;
}

} // namespace

// Text without a terminator is taken whole; whatever follows the first U+0000 is ignored.
QString RegStringFromData(const QByteArray& pData)
{
  QString lText = Utf16FromData(pData);
  const qsizetype lEnd = lText.indexOf(QChar(u'\0'));
  if (lEnd >= 0)
    lText.truncate(lEnd);
  return lText;
}

// Each text brings its own terminator and one more closes the list: "A" and "B" give 41 00 00 00
// 42 00 00 00 00 00, an empty list gives 00 00.
QByteArray RegMultiStringData(const QStringList& pTexts)
{
  QByteArray lData;
  for (const QString& lText : pTexts)
    lData.append(RegStringData(lText));
  lData.append('\0');
  lData.append('\0');
  return lData;
}

QStringList RegMultiStringFromData(const QByteArray& pData)
{
  const QString lText = Utf16FromData(pData);
  QStringList lTexts;
  qsizetype lStart = 0;
  while (lStart < lText.size()) {
    qsizetype lEnd = lText.indexOf(QChar(u'\0'), lStart);
    // A last text that lacks its terminator still counts.
    if (lEnd < 0)
      lEnd = lText.size();
    // An empty text is the end mark of the list, so anything behind it is ignored.
    if (lEnd == lStart)
      break;
    lTexts.append(lText.mid(lStart, lEnd - lStart));
    lStart = lEnd + 1;
  }
  return lTexts;
}

// The low four bytes of the 8-byte form, lowest first: 0x12345678 gives 78 56 34 12.
QByteArray RegDwordData(uint32_t pValue)
{
  return RegQwordData(pValue).left(4);
}

uint32_t RegDwordFromData(const QByteArray& pData)
{
  return uint32_t(RegQwordFromData(pData.left(4)));
}

QByteArray RegQwordData(uint64_t pValue)
{
  QByteArray lData(8, '\0');
  for (int i = 0; i < 8; ++i)
    lData[i] = char((pValue >> (8 * i)) & 0xFF);
  return lData;
}

// Bytes that are missing count as zero and those after the eighth are ignored: 01 02 gives 0x0201,
// and empty data gives 0. Callers that need an exact size have to check it, as DataToJson does.
uint64_t RegQwordFromData(const QByteArray& pData)
{
  uint64_t lValue = 0;
  for (qsizetype i = 0; i < std::min<qsizetype>(pData.size(), 8); ++i)
    lValue |= uint64_t(uchar(pData.at(i))) << (8 * i);
  return lValue;
}

// --- Storage ---------------------------------------------------------------------------------

QString RegHiveFileName(HKEY pRootKey)
{
  // Every key but HKEY_LOCAL_MACHINE gives the user's file, HKEY_CLASSES_ROOT included.
  return HiveFile(pRootKey == HKEY_LOCAL_MACHINE ? THive::LocalMachine : THive::CurrentUser);
}

// Goes through LoadHive, so it judges the file as it is now. A missing file is a good, empty hive,
// and on success *pProblem becomes empty.
uint32_t RegVerifyHive(HKEY pRootKey, QString* pProblem)
{
  TSnapshotRef lSnapshot = LoadHive(pRootKey == HKEY_LOCAL_MACHINE ? THive::LocalMachine : THive::CurrentUser);
  if (pProblem)
    *pProblem = lSnapshot->Problem;
  return lSnapshot->Error;
}
