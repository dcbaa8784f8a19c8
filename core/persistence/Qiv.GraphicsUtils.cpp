/*
 * Keeps colours for the settings in two shapes and moves them to and from a settings store. The
 * list holds a plain sequence and handles each colour as the text of one entry section, while the
 * dictionary supplies only the conversion of single keys and values to its base class. Both write
 * a colour as a signed 32-bit number, and reading restores the same bits.
 */
#include "core/persistence/Qiv.GraphicsUtils.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <algorithm>
#include <cstdlib>

// Settings classes publish the colour containers as properties of these pointer types.
QIV_REGISTER_INTERFACE_TYPE(TQivColorList);
QIV_REGISTER_INTERFACE_TYPE(TCustomColorDictionary);

namespace {

[[noreturn]] void RaiseIndexError()
{
  throw EArgumentOutOfRangeException(ResStr("Argument out of range"));
}

// The colour of the current section's own text, as the runtime's text-to-integer
// conversion reads it.
TColor ReadColorEntry(IOptionsReaderWriter* pReader)
{
  // An entry without text leaves lText empty, so it fails the conversion below like any other
  // non-number.
  QString lText;
  pReader->ReadString(QString(), lText);
  int64_t lValue = 0;
  if (!TryTextToInteger(lText, 32, lValue))
    throw EConvertError(ResStr("'%1' is not a valid integer value").arg(lText));
  return static_cast<TColor>(static_cast<int32_t>(lValue));
}

} // namespace

// ---- TQivColorList ----------------------------------------------------------------------

TQivColorList::TQivColorList(const QList<TColor>& pColors)
    : fColors(pColors)
{
}

Ref<IEnumerator<TColor>> TQivColorList::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<TColor>>(fColors);
}

// Uses the absolute value, so negative indexes mirror instead of wrapping: with 5 colours, 7 and
// -7 both give 2. The empty check has to come first, as the remainder would otherwise divide by
// zero. Widening to long long covers the smallest int, whose absolute value does not fit an int.
qsizetype TQivColorList::CyclicIndex(int pIndex) const
{
  if (fColors.isEmpty())
    throw EArgumentOutOfRangeException(ClassName() + QStringLiteral(" is empty"));
  return static_cast<qsizetype>(std::llabs(static_cast<long long>(pIndex)) % fColors.size());
}

TColor TQivColorList::GetItem(int pIndex)
{
  return fColors.at(CyclicIndex(pIndex));
}

void TQivColorList::SetItem(int pIndex, const TColor& pItem)
{
  fColors[CyclicIndex(pIndex)] = pItem;
}

int TQivColorList::Add(const TColor& pItem)
{
  fColors.append(pItem);
  return static_cast<int>(fColors.size() - 1);
}

// Removes only the first equal colour and returns the index it had, or -1 when absent; later
// duplicates stay.
int TQivColorList::Remove(const TColor& pItem)
{
  const qsizetype lIndex = fColors.indexOf(pItem);
  if (lIndex >= 0)
    fColors.removeAt(lIndex);
  return static_cast<int>(lIndex);
}

void TQivColorList::Insert(int pIndex, TColor pColor)
{
  // Positions are exact here, not cyclic; an index equal to the count appends.
  if (pIndex < 0 || pIndex > fColors.size())
    RaiseIndexError();
  fColors.insert(pIndex, pColor);
}

void TQivColorList::Delete(int pIndex)
{
  if (pIndex < 0 || pIndex >= fColors.size())
    RaiseIndexError();
  fColors.removeAt(pIndex);
}

void TQivColorList::Sort()
{
  std::sort(fColors.begin(), fColors.end());
}

bool TQivColorList::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  return QivDetail::ReadCollectionSection(pReader, pPrefix, [&] {
    // Clearing inside the callback, once the section is entered, is what lets a missing section
    // keep the old list.
    fColors.clear();
    return QivDetail::ReadEntrySections(pReader, [&] {
      fColors.append(ReadColorEntry(pReader));
      return true;
    });
  });
}

void TQivColorList::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  QivDetail::WriteCollectionSection(pWriter, pPrefix, QStringLiteral("TQivColorList"), [&] {
    for (const TColor lColor : std::as_const(fColors))
      QivDetail::WriteEntrySection(
          pWriter, [&] { pWriter->WriteString(QString(), QString::number(static_cast<int32_t>(lColor))); });
  });
}

// ---- TCustomColorDictionary -------------------------------------------------------------

bool TCustomColorDictionary::ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader)
{
  pKey.clear();
  return pReader->ReadString(pKeyID, pKey);
}

bool TCustomColorDictionary::ReadValue(const QString& pValueID, const QString&, TColor& pValue,
                                       IOptionsReaderWriter* pReader)
{
  int64_t lValue = 0;
  if (!pReader->ReadInt64(pValueID, lValue))
    return false;
  pValue = static_cast<TColor>(static_cast<uint64_t>(lValue));
  return true;
}

void TCustomColorDictionary::WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(pKeyID, pKey);
}

void TCustomColorDictionary::WriteValue(const QString& pValueID, const TColor& pValue, IOptionsReaderWriter* pWriter)
{
  // The int32_t step sign-extends the number: $FF000005 is stored as -16777211, not as 4278190085.
  pWriter->WriteInt64(pValueID, static_cast<int32_t>(pValue));
}
