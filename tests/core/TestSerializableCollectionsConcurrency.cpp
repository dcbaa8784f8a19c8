#include "core/persistence/Qiv.Generics.Serializable.h"
#include "tests/core/ContainerTestTypes.h"
#include "tests/core/SerializableTestTypes.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QStringList SortedContent(const Ref<ISimpleDictionary<QString, int32_t>>& pDictionary)
{
  QStringList lResult;
  for (const auto& lPair : WalkAll(pDictionary->GetEnumerator()))
    lResult.append(lPair.Key + u'=' + QString::number(lPair.Value));
  lResult.sort();
  return lResult;
}

// Two contents with different keys; the dictionary switches between them by reading.
const QStringList cFirstContent{QStringLiteral("A=1"), QStringLiteral("B=1")};
const QStringList cSecondContent{QStringLiteral("C=2"), QStringLiteral("D=2"), QStringLiteral("E=2")};

void WriteContent(IOptionsReaderWriter* pStore, const QString& pSection, const QStringList& pPairs)
{
  pStore->MoveToChildSection(pSection, coIfNotExists);
  for (const QString& lPair : pPairs) {
    pStore->MoveToChildSection(QStringLiteral("Item"), coAlways);
    pStore->WriteString(QStringLiteral("Key"), lPair.section(u'=', 0, 0));
    pStore->WriteString(QStringLiteral("Value"), lPair.section(u'=', 1));
    pStore->MoveToParentSection();
  }
  pStore->MoveToParentSection();
}

TEST(ConcurrentSerializableDictionary, OtherThreadsSeeTheContentBeforeOrAfterARead)
{
  // One thread reads the two sections in turn (clearing first); others take snapshots and
  // write the dictionary into stores of their own. Every snapshot and every written
  // section holds one whole content, never a mixture or an emptied dictionary.
  // Each store is made, used and released by one thread.
  Ref<TConcurrentStringIntDictionary> lDictionary = Make<TConcurrentStringIntDictionary>(true);
  {
    Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    WriteContent(lStore.get(), QStringLiteral("First"), cFirstContent);
    ASSERT_TRUE(lDictionary->ReadProperties(lStore.get(), QStringLiteral("First")));
  }

  std::atomic<bool> lDone{false};
  std::atomic<int> lMixedSnapshots{0};
  std::atomic<int> lMixedWrites{0};
  std::thread lReader([&] {
    Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    WriteContent(lStore.get(), QStringLiteral("First"), cFirstContent);
    WriteContent(lStore.get(), QStringLiteral("Second"), cSecondContent);
    for (int i = 0; i < 300; ++i)
      lDictionary->ReadProperties(lStore.get(), i % 2 ? QStringLiteral("First") : QStringLiteral("Second"));
    lDone = true;
  });
  std::thread lLooker([&, lShared = Ref<ISimpleDictionary<QString, int32_t>>(lDictionary.get())] {
    do {
      const QStringList lSeen = SortedContent(lShared);
      if (lSeen != cFirstContent && lSeen != cSecondContent)
        ++lMixedSnapshots;
    } while (!lDone);
  });
  std::thread lWriter([&] {
    Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    Ref<TConcurrentStringIntDictionary> lCopy = Make<TConcurrentStringIntDictionary>(true);
    do {
      lDictionary->WriteProperties(lStore.get(), QStringLiteral("Copy"));
      lCopy->ReadProperties(lStore.get(), QStringLiteral("Copy"));
      const QStringList lWritten = SortedContent(lCopy);
      if (lWritten != cFirstContent && lWritten != cSecondContent)
        ++lMixedWrites;
    } while (!lDone);
  });
  lReader.join();
  lLooker.join();
  lWriter.join();

  EXPECT_EQ(lMixedSnapshots.load(), 0);
  EXPECT_EQ(lMixedWrites.load(), 0);
  EXPECT_EQ(SortedContent(lDictionary), cFirstContent); // the last read was of "First"
}

} // namespace
