/*
 * Compares and hashes strings by one folded form, GetKey's result with its capitals lowered, so
 * strings that compare equal also hash equal. The shared instance is created on first use without
 * a lock.
 */
#include "core/containers/Qiv.StringUtils.Comparer.h"

#include <QHash>
#include <atomic>

// ---- The shared case-insensitive string comparer --------------------------------------------

namespace {
// Lower case of characters below U+0100 as Windows-1252 maps them; others unchanged.
QString FoldLatin1(const QString& pText)
{
  QString lResult = pText;
  for (QChar& lChar : lResult) {
    const char16_t c = lChar.unicode();
    // Adding 0x20 turns A (0x41) into a (0x61); 0xD7, the multiplication sign, has no lower case
    // and is skipped.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
      lChar = QChar(static_cast<char16_t>(c + 0x20));
  }
  return lResult;
}

std::atomic<IStringEqualityComparer*> gComparer{nullptr};
} // namespace

Ref<IStringEqualityComparer> TConcurrentIStringComparer::Instance()
{
  IStringEqualityComparer* lCurrent = gComparer.load(std::memory_order_acquire);
  if (!lCurrent) {
    // The stored reference is held until the process ends.
    IStringEqualityComparer* lNew = CreateInstance().Detach();
    // When two threads race, the failed exchange loads the winner's pointer into lCurrent, and the
    // loser releases its own instance.
    if (gComparer.compare_exchange_strong(lCurrent, lNew, std::memory_order_acq_rel))
      lCurrent = lNew;
    else
      lNew->Release();
  }
  return Ref<IStringEqualityComparer>(lCurrent);
}

Ref<IStringEqualityComparer> TConcurrentIStringComparer::CreateInstance()
{
  return Make<TConcurrentIStringComparer>();
}

bool TConcurrentIStringComparer::Equals(const QString& Left, const QString& Right)
{
  return FoldLatin1(GetKey(Left)) == FoldLatin1(GetKey(Right));
}

size_t TConcurrentIStringComparer::GetHashCode(const QString& Value)
{
  return qHash(FoldLatin1(GetKey(Value)), size_t(0));
}
