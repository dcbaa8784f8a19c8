// TCompactName: the name of a tree node in one pointer. Names of local items are the
// file system's bytes (the file-name codec of platform/ turns them into text and back
// exactly), so a name is kept as those bytes in one heap block sized to fit, and the
// QString is made when somebody asks for it. A name whose text the codec cannot carry
// back exactly (a text made up elsewhere, e.g. with a lone surrogate) is kept as UTF-16
// instead, so every name reads back as it was set.
//
// Threads: a name may be read on any number of threads while one thread replaces it
// (Set, SetBytes, copy assignment: a rename while a scan or a view reads the node). A block
// never changes once published; a replaced block is kept, linked from the block that
// replaced it, and freed with the name, so a reader that loaded the old block reads it to
// the end. Setting the name it already has keeps the block (nothing is kept aside then).
// Constructing, moving and destroying a name are its owner's business, while no reader
// runs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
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
      : fBlock(pOther.fBlock.exchange(nullptr, std::memory_order_relaxed))
  {
  }
  TCompactName& operator=(const TCompactName& pOther);
  TCompactName& operator=(TCompactName&& pOther) noexcept;
  ~TCompactName() { Free(); }

  // Replaces the name; the same name again changes nothing.
  void Set(QStringView pName);
  // Replaces the name with raw file-name bytes (as an enumerator reads them).
  void SetBytes(std::string_view pBytes);

  QString ToString() const;
  bool IsEmpty() const noexcept;
  // The name as the file system's bytes (UTF-16 names are encoded through the codec).
  QByteArray ToBytes() const;
  // Whether the name is the one whose codec bytes are pBytes, without making a text: a
  // name kept as UTF-16 is never equal (its text has no exact bytes). An empty name
  // equals empty bytes.
  bool EqualsBytes(std::string_view pBytes) const noexcept;
  // Bytes of the heap blocks the name holds (0 for a name never set to a non-empty one):
  // the current block and the replaced ones kept for readers; for memory accounting.
  size_t HeapBytes() const noexcept;

private:
  struct TBlock;
  void Free() noexcept;
  // A new block with room for pLength code units and, when pReplaced is set, the link to
  // the block it replaces.
  static TBlock* Allocate(uint32_t pLength, bool pUtf16, TBlock* pReplaced);
  // Publishes a block made by Allocate with the current block as pReplaced, unless the
  // current one differs from pReplaced by then (another setter won): then links again.
  // pBlock is freed when this raises.
  void Publish(TBlock* pBlock, TBlock* pReplaced);
  const TBlock* Current() const noexcept { return fBlock.load(std::memory_order_acquire); }

  std::atomic<TBlock*> fBlock{nullptr};
};
static_assert(sizeof(TCompactName) == sizeof(void*));
