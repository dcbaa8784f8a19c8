// The colour containers the settings keep:
// - TQivColorList: a palette (chart and treemap colours) whose item accessor is cyclic,
//   so n colours serve any number of slices or groups.
// - TCustomColorDictionary: the user's fixed colours by name (chart slice name -> colour).
// Both store themselves through a settings store (IQIVSerializable) and are registered as
// property types (TQivColorList*, TCustomColorDictionary*), so a settings class publishes
// them like any other collection.
//
// Stored forms (the section pPrefix, or the current one when pPrefix is empty):
//   TQivColorList          "Type" = "TQivColorList"; one child "Item" per colour, in order,
//                          whose own text is the colour as a signed 32-bit decimal number
//                          (system colours $FFxxxxxx are negative).
//   TCustomColorDictionary "Type" = "TCustomColorDictionary"; one child "Item" per entry
//                          with "Key" (the name) and "Value" (the colour as a 64-bit
//                          integer, sign-extended from 32 bits).
//
// Threads: no locks; the owner's thread only (the settings: the main thread; scan threads
// read colours through the model settings snapshot).
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/persistence/Qiv.Generics.Serializable.h"

#include <QList>
#include <QString>

class TQivColorList : public TInterfacedObject, public virtual ISimpleList<TColor>, public virtual IQIVSerializable
{
public:
  TQivColorList() = default;
  explicit TQivColorList(const QList<TColor>& pColors);

  // A snapshot of the colours.
  Ref<IEnumerator<TColor>> GetEnumerator() override;
  // Item |pIndex| mod Count. An empty list raises EArgumentOutOfRangeException
  // ("TQivColorList is empty").
  TColor GetItem(int pIndex) override;
  void SetItem(int pIndex, const TColor& pItem) override;
  int GetCount() override { return static_cast<int>(fColors.size()); }
  int Add(const TColor& pItem) override;
  int Remove(const TColor& pItem) override;

  // pIndex from 0 to Count (Insert) or Count - 1 (Delete); others raise
  // EArgumentOutOfRangeException.
  void Insert(int pIndex, TColor pColor);
  void Delete(int pIndex);
  void Clear() { fColors.clear(); }
  void Sort();
  int IndexOf(TColor pColor) const { return static_cast<int>(fColors.indexOf(pColor)); }
  // A copy of the colours, in order.
  QList<TColor> ToList() const { return fColors; }
  // Clears, then appends all colours of pColorList in order.
  void Assign(const QList<TColor>& pColorList) { fColors = pColorList; }

  // Replaces the list by the stored one and answers whether at least one colour was read;
  // a missing pPrefix section answers false and keeps the list. A colour entry without a
  // value, or whose value is not a decimal integer, raises EConvertError; the colours
  // read before it stay.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;

private:
  qsizetype CyclicIndex(int pIndex) const;

  QList<TColor> fColors;
};

class TCustomColorDictionary : public TSerializableDictionary<QString, TColor>
{
public:
  using TSerializableDictionary::TSerializableDictionary;

protected:
  bool ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader) override;
  // Keeps the low 32 bits of the number read; false when the value is missing.
  bool ReadValue(const QString& pValueID, const QString& pKey, TColor& pValue, IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const TColor& pValue, IOptionsReaderWriter* pWriter) override;
};
