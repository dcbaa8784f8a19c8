// TCompactName: the name of a tree node in one pointer. Names of local items are the
// file system's bytes (the file-name codec of platform/ turns them into text and back
// exactly), so a name is kept as those bytes in one heap block sized to fit, and the
// QString is made when somebody asks for it. A name of at most seven bytes ("src", "lib",
// "2024", the two-letter folders of object stores) sits in the pointer itself, tagged
// by its lowest bit, with no block. A name whose text the codec cannot carry
// back exactly (a text made up elsewhere, e.g. with a lone surrogate) is kept as UTF-16
// instead, so every name reads back as it was set.
//
// Threads: a name may be read on any number of threads while one thread replaces it
// (Set, SetBytes, copy assignment: a rename while a scan or a view reads the node). A block
// never changes once published; a replaced block is kept, linked from the block that
// replaced it, and freed with the name, so a reader that loaded the old block reads it to
// the end. Setting the name it already has keeps the block (nothing is kept aside then). A
// name held in the pointer is read from one load of it; a short name replaces a block only
// through a block, so that the replaced one stays linked.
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
      : fWord(pOther.fWord.exchange(0, std::memory_order_relaxed))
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
  // The name read at one moment: its code units, in the heap block or copied out of the
  // pointer. Not copyable (Data may point into Inline).
  struct TView
  {
    TView() = default;
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;
    const char* Data = nullptr;
    uint32_t Length = 0;
    bool Utf16 = false;
    char Inline[8];
    size_t Bytes() const noexcept { return size_t(Length) * (Utf16 ? sizeof(char16_t) : 1); }
    bool Holds(const void* pData, uint32_t pLength, bool pUtf16) const noexcept;
  };
  static constexpr uintptr_t cInlineTag = 1;
  static constexpr size_t cMaxInlineBytes = 7;
  static bool IsInline(uintptr_t pWord) noexcept { return (pWord & cInlineTag) != 0; }
  // The heap block of a word; nil for none or a name in the pointer.
  static TBlock* BlockOf(uintptr_t pWord) noexcept
  {
    return IsInline(pWord) ? nullptr : reinterpret_cast<TBlock*>(pWord);
  }
  static uintptr_t InlineWord(std::string_view pBytes) noexcept;
  static void Read(uintptr_t pWord, TView& pView) noexcept;
  void Free() noexcept;
  // A new block with room for pLength code units and, when pReplaced is set, the link to
  // the block it replaces.
  static TBlock* Allocate(uint32_t pLength, bool pUtf16, TBlock* pReplaced);
  // Publishes a block made by Allocate (linked to the heap block of pExpected), unless the
  // current word differs from pExpected by then (another setter won): then links to the
  // current block instead. pBlock is freed when this raises.
  void Publish(TBlock* pBlock, uintptr_t pExpected);
  // Replaces the name with pLength code units at pData: in the pointer when short bytes
  // and no block has to be kept, else in a new block.
  void Assign(const void* pData, uint32_t pLength, bool pUtf16);
  uintptr_t Word() const noexcept { return fWord.load(std::memory_order_acquire); }

  std::atomic<uintptr_t> fWord{0};
};
static_assert(sizeof(TCompactName) == sizeof(void*));
