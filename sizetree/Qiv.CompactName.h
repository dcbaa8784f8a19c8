// TCompactName: the name of a tree node in one pointer. Names of local items are the
// file system's bytes (the file-name codec of platform/ turns them into text and back
// exactly), so a name is kept as those bytes in one heap block sized to fit, and the
// QString is made when somebody asks for it. A name whose text the codec cannot carry
// back exactly (a text made up elsewhere, e.g. with a lone surrogate) is kept as UTF-16
// instead, so every name reads back as it was set.
//
// Threads: reading and replacing a name on different threads at once is not safe; the
// node's owner sets the name (construction, Assign, rename) while no reader runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string_view>

class TCompactName
{
public:
  TCompactName() noexcept = default;
  explicit TCompactName(QStringView pName) { Set(pName); }
  TCompactName(const TCompactName& pOther);
  TCompactName(TCompactName&& pOther) noexcept
      : fBlock(pOther.fBlock)
  {
    pOther.fBlock = nullptr;
  }
  TCompactName& operator=(const TCompactName& pOther);
  TCompactName& operator=(TCompactName&& pOther) noexcept;
  ~TCompactName() { Free(); }

  // Replaces the name; an empty name frees the block.
  void Set(QStringView pName);
  // Replaces the name with raw file-name bytes (as an enumerator reads them).
  void SetBytes(std::string_view pBytes);

  QString ToString() const;
  bool IsEmpty() const noexcept { return fBlock == nullptr; }
  // The name as the file system's bytes (UTF-16 names are encoded through the codec).
  QByteArray ToBytes() const;
  // Whether the name is the one whose codec bytes are pBytes, without making a text: a
  // name kept as UTF-16 is never equal (its text has no exact bytes). An empty name
  // equals empty bytes.
  bool EqualsBytes(std::string_view pBytes) const noexcept;
  // Bytes of the heap block (0 for an empty name); for memory accounting.
  size_t HeapBytes() const noexcept;

private:
  struct TBlock;
  void Free() noexcept;
  static TBlock* Allocate(uint32_t pLength, bool pUtf16);

  TBlock* fBlock = nullptr;
};
static_assert(sizeof(TCompactName) == sizeof(void*));
