// Plain size totals: TBasicSizeData (size, space on disk, file count) and TSizeData
// (also folder count and compression states). Folder summaries, comparisons, charts,
// exports and the scan-file reader use them to hold or move a set of totals; both answer
// their values as columns, so lists and exporters show them like tree nodes.
//
// Threads: Add, Subtract, Reset and the setters are plain read-modify-write; one thread
// changes an object at a time. (The counters are kept in relaxed atomics so that the
// statistics entries derived from TBasicSizeData can add to them atomically, and a reader
// on another thread never sees a torn value.) Text values read the size format from
// TModelSettings::Current() on every call.
#pragma once

#include "core/xml/Qiv.XML.Parser.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QXmlStreamAttributes>
#include <atomic>
#include <cstdint>

// One line of a long hint (a tooltip): the caption and " :" padded to 30 characters (the
// stand-in for the hint font's layout), the value, CR LF; a value holding " | " becomes
// several lines, the later ones indented like the first value.
QString FormatHintLine(const QString& pCaption, const QString& pValue);

class TBasicSizeData : public TInterfacedObject, public virtual IBasicSizeData
{
public:
  // All three values pInitialValue.
  explicit TBasicSizeData(int64_t pInitialValue = 0);
  // Zero, then Assign from pSizeData.
  explicit TBasicSizeData(const Ref<IBasicSizeData>& pSizeData);
  // Zero, then Assign from the formatter's plain values, leaving out pExcludeTypes.
  TBasicSizeData(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pExcludeTypes);

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // Raises EUnknownEnumException for a column size data does not answer.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;

  void SetSize(int64_t Value) override { fSize.store(Value, std::memory_order_relaxed); }
  int64_t GetSize() override { return fSize.load(std::memory_order_relaxed); }
  void SetAllocated(int64_t Value) override { fAllocated.store(Value, std::memory_order_relaxed); }
  int64_t GetAllocated() override { return fAllocated.load(std::memory_order_relaxed); }
  void SetFiles(int64_t Value) override { fFiles.store(Value, std::memory_order_relaxed); }
  int64_t GetFiles() override { return fFiles.load(std::memory_order_relaxed); }
  void Add(const Ref<IBasicSizeData>& Other) override;
  void Subtract(const Ref<IBasicSizeData>& Other) override;
  void Reset(int64_t Value) override;

  // pSource nil resets pDestination to 0; otherwise size, allocated space and file count
  // are copied unless their column is in pExcludeTypes.
  static void Assign(const Ref<IBasicSizeData>& pSource, const Ref<IBasicSizeData>& pDestination,
                     const TMetaDataArray& pExcludeTypes);
  // The same from the plain values of vt_Size, vt_Allocated and vt_Files.
  static void Assign(const Ref<IMetaDataFormatter>& pSource, const Ref<IBasicSizeData>& pDestination,
                     const TMetaDataArray& pExcludeTypes);
  // Size, allocated space and file count are all 0.
  static bool IsZero(const Ref<IBasicSizeData>& pBasicSizeData);
  // The plain value of a column that size data with these totals answers (what
  // GetPlainValue answers). Raises EUnknownEnumException for a column it does not answer.
  static int64_t PlainValueOf(int64_t pSize, int64_t pAllocated, int64_t pFiles, const TShellColumnId& pViewType);

  // "Size: ...    Allocated: ...    Files: n", sizes in kilobytes.
  QString ToString();

protected:
  // Plain value of the columns both classes answer alike.
  int64_t GetBasicPlainValue(const TShellColumnId& pViewType);
  // r of the compression rate: 1 − allocated / size when allocated < size, else 0.
  double CompressionRatio();
  static double CompressionRatio(int64_t pSize, int64_t pAllocated) noexcept;

  std::atomic<int64_t> fSize{0};
  std::atomic<int64_t> fAllocated{0};
  std::atomic<int64_t> fFiles{0};
};

class TSizeData : public TBasicSizeData, public virtual ISizeData
{
public:
  explicit TSizeData(int64_t pInitialValue = 0);
  explicit TSizeData(const Ref<ISizeData>& pSizeData);
  TSizeData(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pExcludeTypes);

  int64_t GetPlainValue(const TShellColumnId& pViewType) override;

  void SetFolders(int64_t Value) override { fFolders = Value; }
  int64_t GetFolders() override { return fFolders; }
  void SetCompression(TCompressionStates Value) override { fCompression = Value; }
  TCompressionStates GetCompression() override { return fCompression; }
  // Also the folder count and the compression states when Other is an ISizeData.
  void Add(const Ref<IBasicSizeData>& Other) override;
  // Subtracts the folder count too; the compression states are merged, never removed.
  void Subtract(const Ref<IBasicSizeData>& Other) override;
  void Reset(int64_t Value) override;

  // The base assignment, then folder count and compression states unless vt_Folders or
  // CompressionStateColumn is excluded (and both sides are ISizeData).
  static void Assign(const Ref<IBasicSizeData>& pSource, const Ref<IBasicSizeData>& pDestination,
                     const TMetaDataArray& pExcludeTypes);
  static void Assign(const Ref<IMetaDataFormatter>& pSource, const Ref<IBasicSizeData>& pDestination,
                     const TMetaDataArray& pExcludeTypes);
  // The unit text of a column: size suffix, " %", " Files", or empty.
  static QString GetUnitString(TSizeUnit pUnit, TViewType pShowType);

  // Reads Size, Allocated, Files and Compression (names in any case) from the attributes
  // of one element. Raises EConvertError for a value that is no integer.
  void ReadFromXML(const QXmlStreamAttributes& pAttributes);
  // The same from the bytes of a start tag.
  void ReadFromXML(const TXMLRawAttributes& pAttributes);
  // Always raises ENotImplemented: the scan-file writer writes size data itself.
  void WriteToXML();

private:
  int64_t fFolders = 0;
  TCompressionStates fCompression;
};
