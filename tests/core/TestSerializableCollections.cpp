/*
 * Checks that dictionaries and lists store themselves in a section of an XML store and read back
 * what was stored, both on their own and as properties of a settings object. The published classes
 * serve as list items and settings; the typed suite runs the same steps over a plain and a
 * concurrent dictionary. Sections written by hand give the readers entries that are incomplete or
 * malformed. Dictionary pairs are mostly compared as sorted "key=value" texts, and order has a
 * test of its own. Many tests also check that the cursor is back in the caller's section, since
 * later reads and writes start from there.
 */
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "tests/core/ContainerTestTypes.h"
#include "tests/core/SerializableTestTypes.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>

// ---- Published classes (global: their names are what the files hold) -------------------

// A search template: an interface whose object stores its published properties.
class ISerTemplate : public virtual IInterface
{
public:
  virtual QString GetTitle() = 0;
};
QIV_REGISTER_INTERFACE_TYPE(ISerTemplate);

// Rank and SearchPaths are not part of the interface, so a test that checks them has to cast a
// list item back to this class. SearchPaths puts a serializable list inside an item of another
// one.
class TSerTemplate : public TPublishedObject, public virtual ISerTemplate
{
  Q_OBJECT
  Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)
  Q_PROPERTY(int Rank READ Rank WRITE SetRank)
  Q_PROPERTY(TSerializableList<QString>* SearchPaths READ SearchPaths WRITE SetSearchPaths)

public:
  Q_INVOKABLE TSerTemplate() = default;
  QString GetTitle() override { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }
  int Rank() const { return fRank; }
  void SetRank(int pValue) { fRank = pValue; }
  TSerializableList<QString>* SearchPaths() const { return fSearchPaths.get(); }
  // The raw pointer goes into a Ref, so the template holds its own reference to the new list and
  // gives up the one to the former list.
  void SetSearchPaths(TSerializableList<QString>* pValue) { fSearchPaths = pValue; }

private:
  QString fTitle;
  int fRank = 0;
  // The default entry shows whether reading replaces or appends: after a round trip "/" must be
  // there once, not twice.
  Ref<TSerializableList<QString>> fSearchPaths = Make<TSerializableList<QString>>(QList<QString>{QStringLiteral("/")});
};
QIV_REGISTER_CLASS(TSerTemplate, "Tests.Serializable");

// Reads each entry into a new template.
class TSerTemplatesList : public TSerializableList<Ref<ISerTemplate>>
{
protected:
  // The item type is an interface, which cannot be constructed, so the concrete class is chosen
  // here.
  Ref<ISerTemplate> CreateItem() override { return Make<TSerTemplate>(); }
};

// Items of a list that makes no items itself: created from the class stored on each entry.
class TSerItem : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Level READ Level WRITE SetLevel)

public:
  // Q_INVOKABLE makes the constructor known to Qt's meta-object system, which
  // QMetaObject::newInstance needs to create an object from a class found at run time.
  Q_INVOKABLE TSerItem() = default;
  int Level() const { return fLevel; }
  void SetLevel(int pValue) { fLevel = pValue; }

private:
  int fLevel = 0;
};
QIV_REGISTER_CLASS(TSerItem, "Tests.Serializable");

// Adds no property of its own, so Level is read through the inherited one. Q_OBJECT is still
// needed: without it metaObject()->className() would answer "TSerItem" and the test could not tell
// the two classes apart.
class TSerItemDerived : public TSerItem
{
  Q_OBJECT

public:
  Q_INVOKABLE TSerItemDerived() = default;
};
QIV_REGISTER_CLASS(TSerItemDerived, "Tests.Serializable");

// Registered, but no TSerItem.
class TSerUnrelated : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Level READ Level WRITE SetLevel)

public:
  Q_INVOKABLE TSerUnrelated() = default;
  // The same Level property as in TSerItem, so an entry of this class can be refused only for its
  // class, not because its values do not fit.
  int Level() const { return fLevel; }
  void SetLevel(int pValue) { fLevel = pValue; }

private:
  int fLevel = 0;
};
QIV_REGISTER_CLASS(TSerUnrelated, "Tests.Serializable");

// Settings with collection properties, each holding defaults before reading.
class TSerSettings : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(TSerializableStringIntDictionary* DoNotAskAgainList READ DoNotAskAgainList WRITE SetDoNotAskAgainList)
  Q_PROPERTY(TSerializableGUIDIntegerDictionary* ThumbnailModes READ ThumbnailModes WRITE SetThumbnailModes)

public:
  // The member initializers run before this body, so the dictionary already exists. The pair added
  // here is the one that a merging read has to keep.
  Q_INVOKABLE TSerSettings() { fDoNotAskAgainList->Add(QStringLiteral("default.question"), 1); }
  TSerializableStringIntDictionary* DoNotAskAgainList() const { return fDoNotAskAgainList.get(); }
  void SetDoNotAskAgainList(TSerializableStringIntDictionary* pValue) { fDoNotAskAgainList = pValue; }
  TSerializableGUIDIntegerDictionary* ThumbnailModes() const { return fThumbnailModes.get(); }
  void SetThumbnailModes(TSerializableGUIDIntegerDictionary* pValue) { fThumbnailModes = pValue; }

private:
  // The argument is the clear-before-reading flag. With false, stored pairs are merged into the
  // ones already present.
  Ref<TSerializableStringIntDictionary> fDoNotAskAgainList = Make<TSerializableStringIntDictionary>(false);
  Ref<TSerializableGUIDIntegerDictionary> fThumbnailModes = Make<TSerializableGUIDIntegerDictionary>(false);
};
QIV_REGISTER_CLASS(TSerSettings, "Tests.Serializable");

namespace {

// ---- Test collections -------------------------------------------------------------------

// A string->integer dictionary whose value operations fail on demand: reading the value of
// the key "boom", writing the value -1.
class TFailingStringIntDictionary : public TSerializableStringIntDictionary
{
public:
  using TSerializableStringIntDictionary::TSerializableStringIntDictionary;

protected:
  // Raising ends the whole read, whereas a value that is just not a number costs only its own
  // entry. The error comes before the base class reads anything, so no pair is added for "boom".
  bool ReadValue(const QString& pValueID, const QString& pKey, int32_t& pValue, IOptionsReaderWriter* pReader) override
  {
    if (pKey == QStringLiteral("boom"))
      throw EConvertError(QStringLiteral("cannot read boom"));
    return TSerializableStringIntDictionary::ReadValue(pValueID, pKey, pValue, pReader);
  }
  // The key is already in the store when this is called, so the error leaves an entry with a Key
  // and no Value.
  void WriteValue(const QString& pValueID, const int32_t& pValue, IOptionsReaderWriter* pWriter) override
  {
    if (pValue == -1)
      throw EConvertError(QStringLiteral("cannot write -1"));
    TSerializableStringIntDictionary::WriteValue(pValueID, pValue, pWriter);
  }
};

// ---- Helpers ----------------------------------------------------------------------------

template <class TKey>
QString KeyText(const TKey& pKey)
{
  // GUID keys use the dictionary's own text form, because QUuid's toString gives lower-case digits
  // while the store holds upper-case ones.
  if constexpr (std::is_same_v<TKey, QUuid>)
    return TSerializableGUIDIntegerDictionary::GUIDToString(pKey);
  else
    return QVariant::fromValue(pKey).toString();
}

// The pairs as "key=value", sorted (the concurrent dictionary has no stable order).
template <class TKey, class TValue>
QStringList Content(const Ref<ISimpleReadOnlyDictionary<TKey, TValue>>& pDictionary)
{
  QStringList lResult;
  for (const auto& lPair : WalkAll(pDictionary->GetEnumerator()))
    lResult.append(KeyText(lPair.Key) + u'=' + QVariant::fromValue(lPair.Value).toString());
  // The order is that of the texts, not of the numbers: "10=x" comes before "9=x". Expected lists
  // have to be written in the same order.
  lResult.sort();
  return lResult;
}

// Content deduces its key and value types from a Ref to the interface, and template deduction does
// not look through a conversion. The Ref is therefore built explicitly here.
template <class TKey, class TValue>
QStringList ContentOfDictionary(TSerializableDictionary<TKey, TValue>* pDictionary)
{
  return Content(Ref<ISimpleReadOnlyDictionary<TKey, TValue>>(pDictionary));
}

// The content of a plain dictionary of class TDictionary behind pObject.
template <class TDictionary>
QStringList ContentOfObject(const Ref<IQIVSerializable>& pObject)
{
  // TDictionary has to be the class of the object, since the cast gives null for another one. Each
  // instance of this template has the same signature, so a table can hold pointers to them for
  // dictionaries of different types.
  return ContentOfDictionary(dynamic_cast<TDictionary*>(pObject.get()));
}

QStringList Lines(std::initializer_list<const char*> pLines)
{
  QStringList lResult;
  for (const char* lLine : pLines)
    lResult.append(QString::fromUtf8(lLine));
  return lResult;
}

// One entry section written by hand: its name and its named values ("Name=Text").
struct TEntry
{
  const char* Name;
  QStringList Values;
};

// Writes the child pSection of the current section with the entries; back in the current
// section afterwards.
void WriteSectionByHand(IOptionsReaderWriter* pStore, const QString& pSection, const QList<TEntry>& pEntries)
{
  // An existing section of this name is used again and keeps its entries, so a second call for the
  // same section adds to it. No type is written, so reading such a section cannot depend on one.
  pStore->MoveToChildSection(pSection, coIfNotExists);
  for (const TEntry& lEntry : pEntries) {
    // coAlways makes a new section for each entry. With coIfNotExists all entries named "Item"
    // would end up in one section.
    pStore->MoveToChildSection(QString::fromUtf8(lEntry.Name), coAlways);
    // Splits at the first equals sign only: "Key=B" gives the name "Key" and the text "B", and a
    // text may itself contain further equals signs.
    for (const QString& lValue : lEntry.Values)
      pStore->WriteString(lValue.section(u'=', 0, 0), lValue.section(u'=', 1));
    pStore->MoveToParentSection();
  }
  pStore->MoveToParentSection();
}

// A complete entry: Item("B", "5") gives a section "Item" with the values "Key=B" and "Value=5".
// Incomplete entries are spelled out as a TEntry instead.
TEntry Item(const char* pKey, const char* pValue)
{
  return {"Item",
          {QStringLiteral("Key=") + QString::fromUtf8(pKey), QStringLiteral("Value=") + QString::fromUtf8(pValue)}};
}

// ---- Both string->integer dictionaries --------------------------------------------------

// The steps every serializable dictionary shares, run for the plain and the concurrent one.
template <class TDictionary>
class SerializableDictionaryTest : public testing::Test
{
protected:
  // Each pair is split at its first equals sign, so "Bad=-1" adds the key "Bad" with -1. Text that
  // is no number would become 0, because toInt does not raise.
  static Ref<TDictionary> Create(bool pClearBeforeReading, QStringList pPairs = {})
  {
    Ref<TDictionary> lDictionary = Make<TDictionary>(pClearBeforeReading);
    for (const QString& lPair : pPairs)
      lDictionary->Add(lPair.section(u'=', 0, 0), lPair.section(u'=', 1).toInt());
    return lDictionary;
  }
  static QStringList ContentOf(const Ref<TDictionary>& pDictionary)
  {
    return Content(Ref<ISimpleReadOnlyDictionary<QString, int32_t>>(pDictionary));
  }

  // gtest makes a new fixture object for each test, so no test sees what another one stored. The
  // tests write this-> because the name comes from a base class that depends on the template
  // parameter.
  Ref<TXMLOptionsReaderWriter> fStore = NewStore();
};

using TStringIntDictionaries = testing::Types<TFailingStringIntDictionary, TConcurrentStringIntDictionary>;
// Both types must raise for the key "boom" and for the value -1, because the error test below runs
// on each of them.
TYPED_TEST_SUITE(SerializableDictionaryTest, TStringIntDictionaries);

TYPED_TEST(SerializableDictionaryTest, ReadingMergesOrReplacesByTheClearFlag)
{
  // The dictionary holds A=1, B=2; the section holds B=5, C=3.
  struct TCase
  {
    bool ClearBeforeReading;
    QStringList Expected;
  };
  // B is on both sides, so the merge also shows which value wins: the stored 5 replaces the held
  // 2, and the known key does not raise. A=1 survives only without the flag.
  const TCase lCases[] = {{false, Lines({"A=1", "B=5", "C=3"})}, {true, Lines({"B=5", "C=3"})}};
  // Written once for both cases, since reading leaves the section as it was.
  WriteSectionByHand(this->fStore.get(), QStringLiteral("Prefs"), {Item("B", "5"), Item("C", "3")});
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.ClearBeforeReading);
    auto lDictionary = this->Create(lCase.ClearBeforeReading, Lines({"A=1", "B=2"}));
    EXPECT_TRUE(lDictionary->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")));
    EXPECT_EQ(this->ContentOf(lDictionary), lCase.Expected);
    EXPECT_EQ(this->fStore->ReadCurrentName(), QStringLiteral("Root"));
  }
}

TYPED_TEST(SerializableDictionaryTest, SectionsWithoutReadableEntriesChangeOnlyWhatTheFlagClears)
{
  // What reading answers and leaves for sections that give no entry, or only some.
  struct TCase
  {
    const char* Name;
    QList<TEntry> Entries;
    bool Missing; // the section is never written
    // True when at least one pair was read, not when the section exists. The clear flag works
    // independently of it: a section that is present but gives no pair answers false and still
    // empties the dictionary, while a missing section changes nothing.
    bool ExpectedResult;
    QStringList ExpectedKept;    // without the clear flag
    QStringList ExpectedCleared; // with it
  };
  // In the mixed case B has no value and the value of D is no number, so only C=3 is read. The
  // last case shows that entries count by their Key and Value, not by the name of their section.
  const TCase lCases[] = {
      {"missing section", {}, true, false, Lines({"A=1"}), Lines({"A=1"})},
      {"section without entries", {}, false, false, Lines({"A=1"}), {}},
      {"entries without value or key",
       {{"Item", Lines({"Key=B"})}, {"Item", Lines({"Value=2"})}},
       false,
       false,
       Lines({"A=1"}),
       {}},
      {"value that is not a number", {Item("B", "two")}, false, false, Lines({"A=1"}), {}},
      {"one good entry among bad ones",
       {{"Item", Lines({"Key=B"})}, Item("C", "3"), Item("D", "x")},
       false,
       true,
       Lines({"A=1", "C=3"}),
       Lines({"C=3"})},
      {"entry sections of any name",
       {Item("C", "3"), {"Other", Lines({"Key=D", "Value=4"})}},
       false,
       true,
       Lines({"A=1", "C=3", "D=4"}),
       Lines({"C=3", "D=4"})},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Each case needs a store of its own, because the entries of all cases would otherwise gather
    // in the same Prefs section.
    Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    if (!lCase.Missing)
      WriteSectionByHand(lStore.get(), QStringLiteral("Prefs"), lCase.Entries);
    for (bool lClear : {false, true}) {
      auto lDictionary = this->Create(lClear, Lines({"A=1"}));
      EXPECT_EQ(lDictionary->ReadProperties(lStore.get(), QStringLiteral("Prefs")), lCase.ExpectedResult);
      EXPECT_EQ(this->ContentOf(lDictionary), lClear ? lCase.ExpectedCleared : lCase.ExpectedKept) << lClear;
      EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
    }
  }
}

TYPED_TEST(SerializableDictionaryTest, EmptyDictionaryWritesOnlyTheTypeAndReadsBackAsNothing)
{
  auto lEmpty = this->Create(false);
  lEmpty->WriteProperties(this->fStore.get(), QStringLiteral("Prefs"));
  // The type name differs between the two dictionaries, so it is cut out of the output: the text
  // between the first two quotes. The comparison below therefore checks the form of the document
  // and not the name.
  const QString lType = Print(this->fStore.get()).section(u'"', 1, 1);
  EXPECT_EQ(Print(this->fStore.get()), QStringLiteral("<Root><Prefs Type=\"%1\"/></Root>").arg(lType))
      << PrintedXml(this->fStore.get());

  // The section now exists with a type but no entries. Both reads answer false, and only the
  // dictionary with the clear flag loses its pair.
  auto lKept = this->Create(false, Lines({"A=1"}));
  EXPECT_FALSE(lKept->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")));
  EXPECT_EQ(this->ContentOf(lKept), Lines({"A=1"}));
  auto lCleared = this->Create(true, Lines({"A=1"}));
  EXPECT_FALSE(lCleared->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")));
  EXPECT_TRUE(this->ContentOf(lCleared).isEmpty());
}

TYPED_TEST(SerializableDictionaryTest, WritingReplacesTheSectionsContent)
{
  // The caller's section holds other values; a write with an empty prefix erases them.
  this->fStore->MoveToChildSection(QStringLiteral("Prefs"), coIfNotExists);
  this->fStore->WriteString(QStringLiteral("Unrelated"), QStringLiteral("gone"));
  auto lDictionary = this->Create(false, Lines({"A=1", "B=2"}));
  // An empty prefix stands for the current section itself, so the cursor must still be in Prefs
  // afterwards.
  lDictionary->WriteProperties(this->fStore.get(), QString());
  EXPECT_EQ(this->fStore->ReadCurrentName(), QStringLiteral("Prefs"));
  // Back to Root, so that the later write to "Prefs" reaches this same section and does not make a
  // child of that name inside it.
  this->fStore->MoveToParentSection();
  EXPECT_FALSE(Print(this->fStore.get()).contains(QStringLiteral("Unrelated")));

  // A pair removed between two writes is gone from the store: one set of entries.
  lDictionary->Remove(QStringLiteral("A"));
  lDictionary->WriteProperties(this->fStore.get(), QStringLiteral("Prefs"));
  EXPECT_EQ(this->fStore->ReadCurrentName(), QStringLiteral("Root"));
  auto lRead = this->Create(false);
  EXPECT_TRUE(lRead->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")));
  EXPECT_EQ(this->ContentOf(lRead), Lines({"B=2"}));
  // If the second write added to the first, there would be three entries: A and B from before, and
  // B again.
  EXPECT_EQ(Print(this->fStore.get()).count(QStringLiteral("<Item>")), 1);
}

TYPED_TEST(SerializableDictionaryTest, ErrorsLeaveTheStoreWhereTheCallerHadIt)
{
  // Reading: the pairs read before the error stay; the cursor is back in the caller's
  // section (here a section below the root, with the collection in a child of it).
  this->fStore->MoveToChildSection(QStringLiteral("Options"), coIfNotExists);
  // The failing key is in the middle, so the result shows both sides of the error: A=1 has been
  // read and stays, and C is not reached.
  WriteSectionByHand(this->fStore.get(), QStringLiteral("Prefs"), {Item("A", "1"), Item("boom", "2"), Item("C", "3")});
  auto lDictionary = this->Create(false);
  EXPECT_THROW(lDictionary->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")), EConvertError);
  EXPECT_EQ(this->fStore->ReadCurrentName(), QStringLiteral("Options"));
  EXPECT_EQ(this->ContentOf(lDictionary), Lines({"A=1"}));
  lDictionary->Add(QStringLiteral("Z"), 26); // the concurrent dictionary's lock was released
  EXPECT_TRUE(lDictionary->ContainsKey(QStringLiteral("Z")));

  // Writing: the section holds the entries written before the error.
  auto lFailing = this->Create(false, Lines({"Bad=-1"}));
  // This write goes over the section filled by hand above. Its three entries are erased first,
  // then the key "Bad" is written, and its value raises.
  EXPECT_THROW(lFailing->WriteProperties(this->fStore.get(), QStringLiteral("Prefs")), EConvertError);
  EXPECT_EQ(this->fStore->ReadCurrentName(), QStringLiteral("Options"));
  auto lReadBack = this->Create(false);
  // The entry left behind has a key but no value, so reading it gives no pair and no error.
  EXPECT_FALSE(lReadBack->ReadProperties(this->fStore.get(), QStringLiteral("Prefs")));
  EXPECT_TRUE(Print(this->fStore.get()).contains(QStringLiteral("<Item><Key>Bad</Key></Item>")));
  EXPECT_EQ(Print(this->fStore.get()).count(QStringLiteral("<Item>")), 1);
}

TYPED_TEST(SerializableDictionaryTest, AssignReplacesTheContentAndStopsAtADuplicateKey)
{
  using TPairs = QList<TPair<QString, int32_t>>;
  auto lDictionary = this->Create(false, Lines({"Old=9"}));
  lDictionary->Assign(Make<TDeletionSafeEnumerator<TPair<QString, int32_t>>>(
      TPairs{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}}));
  EXPECT_EQ(this->ContentOf(lDictionary), Lines({"A=1", "B=2"}));

  // The dictionary itself as the source keeps its content.
  lDictionary->Assign(Ref<IEnumerable<TPair<QString, int32_t>>>(lDictionary.get()));
  EXPECT_EQ(this->ContentOf(lDictionary), Lines({"A=1", "B=2"}));

  try {
    // The old pairs are already gone when the error comes: C=3 is added, the second C raises, and
    // D is not reached. A failed Assign therefore leaves the new pairs up to the duplicate and
    // does not restore the old content.
    lDictionary->Assign(Make<TDeletionSafeEnumerator<TPair<QString, int32_t>>>(
        TPairs{{QStringLiteral("C"), 3}, {QStringLiteral("C"), 4}, {QStringLiteral("D"), 5}}));
    FAIL() << "no error";
  } catch (const EListError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Duplicates not allowed"));
  }
  EXPECT_EQ(this->ContentOf(lDictionary), Lines({"C=3"}));
  lDictionary->Add(QStringLiteral("E"), 6); // the lock was released
  EXPECT_EQ(lDictionary->GetCount(), 2);
}

// ---- The ready-made dictionaries --------------------------------------------------------

TEST(SerializableDictionaries, RoundTripsThroughTheStoreWithTheClassNameAsType)
{
  const QUuid lGUID1 = QUuid::fromString(QStringLiteral("{0d152f90-a31e-4091-ad70-7d027a7cbb81}"));
  const QUuid lGUID2 = QUuid::fromString(QStringLiteral("{3AF432A2-A396-11DE-8ABA-A2F555D89593}"));

  auto lStringInt = Make<TSerializableStringIntDictionary>(false);
  lStringInt->Add(QStringLiteral("dialog.confirm"), 6);
  // An empty key is a key like any other and must survive the round trip, unlike an entry without
  // a Key, which is skipped. The smallest and largest 32-bit values check the limits, and the next
  // key checks letters outside ASCII and markup characters.
  lStringInt->Add(QString(), INT32_MIN);
  lStringInt->Add(QStringLiteral("Ünïcode <&>"), INT32_MAX);
  auto lIntString = Make<TSerializableIntStringDictionary>(false);
  lIntString->Add(0, QStringLiteral("Name"));
  // An empty text is still a value, so this pair has to come back, whereas an entry with no Value
  // at all gives no pair.
  lIntString->Add(-7, QString());
  lIntString->Add(3, QStringLiteral("Size on disk"));
  auto lGUIDInt = Make<TSerializableGUIDIntegerDictionary>(false);
  lGUIDInt->Add(lGUID1, 2);
  lGUIDInt->Add(lGUID2, -1);

  struct TCase
  {
    const char* Type;
    Ref<IQIVSerializable> Written;
    Ref<IQIVSerializable> Read;
    // Turns either object into comparable text. It has to be the instance for the class in this
    // row, because the objects are held by their common interface.
    QStringList (*ContentOf)(const Ref<IQIVSerializable>&);
  };
  const TCase lCases[] = {
      {"TSerializableStringIntDictionary", lStringInt, Make<TSerializableStringIntDictionary>(false),
       &ContentOfObject<TSerializableStringIntDictionary>},
      {"TSerializableIntStringDictionary", lIntString, Make<TSerializableIntStringDictionary>(false),
       &ContentOfObject<TSerializableIntStringDictionary>},
      {"TSerializableGUIDIntegerDictionary", lGUIDInt, Make<TSerializableGUIDIntegerDictionary>(false),
       &ContentOfObject<TSerializableGUIDIntegerDictionary>},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Type);
    Ref<TXMLOptionsReaderWriter> lStore = NewStore();
    lCase.Written->WriteProperties(lStore.get(), QStringLiteral("Section"));
    // Only the beginning is compared: the class name as the type, and a first entry that starts
    // with its key. The content is checked after reading.
    EXPECT_TRUE(
        Print(lStore.get())
            .startsWith(QStringLiteral("<Root><Section Type=\"%1\"><Item><Key>").arg(QString::fromUtf8(lCase.Type))))
        << Print(lStore.get()).toStdString();
    EXPECT_TRUE(lCase.Read->ReadProperties(lStore.get(), QStringLiteral("Section")));
    EXPECT_EQ(lCase.ContentOf(lCase.Read), lCase.ContentOf(lCase.Written));
  }
}

TEST(SerializableDictionaries, PlainDictionaryKeepsItsPairsInInsertionOrder)
{
  auto lDictionary = Make<TSerializableIntStringDictionary>(false);
  for (int lKey : {5, 1, 4, 2, 3})
    lDictionary->Add(lKey, QString::number(lKey * 10));
  // Removing from the middle leaves 5, 1, 2, 3. The key 9 added later must go to the end and not
  // into the place that 4 had.
  lDictionary->Remove(4);
  lDictionary->AddOrSetValue(1, QStringLiteral("one")); // a present key keeps its place
  lDictionary->Add(9, QStringLiteral("90"));
  QStringList lPairs;
  for (const auto& lPair : WalkAll(lDictionary->GetEnumerator()))
    lPairs.append(QString::number(lPair.Key) + u'=' + lPair.Value);
  EXPECT_EQ(lPairs, Lines({"5=50", "1=one", "2=20", "3=30", "9=90"}));
  // The pairs behind the removed one have a new position, and a lookup by key must still find
  // them. The removed key raises.
  EXPECT_EQ(lDictionary->GetItem(3), QStringLiteral("30"));
  EXPECT_THROW(lDictionary->GetItem(4), EListError);

  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lDictionary->WriteProperties(lStore.get(), QStringLiteral("Map"));
  QStringList lStoredKeys;
  // Each part after a "<Key>" tag begins with the key text, as in "5</Key>", so cutting at the
  // first "<" gives "5". mid(1) drops what stands before the first key.
  for (const QString& lPart : Print(lStore.get()).split(QStringLiteral("<Key>")).mid(1))
    lStoredKeys.append(lPart.section(u'<', 0, 0));
  EXPECT_EQ(lStoredKeys, Lines({"5", "1", "2", "3", "9"}));
}

TEST(SerializableDictionaries, GUIDKeysAreUpperCaseTextAndReadInEitherCase)
{
  // Built from numbers and not from text, so the expected GUID does not depend on any parser.
  const QUuid lGUID(0x0D152F90u, 0xA31E, 0x4091, 0xAD, 0x70, 0x7D, 0x02, 0x7A, 0x7C, 0xBB, 0x81);
  auto lWritten = Make<TSerializableGUIDIntegerDictionary>(false);
  lWritten->Add(lGUID, 4);
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("ThumbnailModes"));
  EXPECT_EQ(PrintedXml(lStore.get()), "<Root><ThumbnailModes Type=\"TSerializableGUIDIntegerDictionary\"><Item>"
                                      "<Key>{0D152F90-A31E-4091-AD70-7D027A7CBB81}</Key><Value>4</Value>"
                                      "</Item></ThumbnailModes></Root>");

  // The same GUID as above in lower-case digits. It must lead to an equal key, which the lookup
  // with lGUID shows.
  WriteSectionByHand(lStore.get(), QStringLiteral("Lower"), {Item("{0d152f90-a31e-4091-ad70-7d027a7cbb81}", "5")});
  auto lRead = Make<TSerializableGUIDIntegerDictionary>(false);
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Lower")));
  int32_t lValue = 0;
  EXPECT_TRUE(lRead->TryGetValue(lGUID, lValue));
  EXPECT_EQ(lValue, 5);
}

TEST(SerializableDictionaries, GUIDTextsOutsideTheStrictFormRaise)
{
  // The rule is stricter than Qt's: QUuid::fromString treats the braces as optional and answers a
  // null GUID for text it cannot read, where StringToGUID has to raise.
  const char* const lInvalid[] = {
      "0D152F90-A31E-4091-AD70-7D027A7CBB81",    // no braces
      "{0D152F90-A31E-4091-AD70-7D027A7CBB8}",   // one digit short
      "{0D152F90-A31E-4091-AD70-7D027A7CBB811}", // one digit too many
      "{0D152F90A-31E-4091-AD70-7D027A7CBB81}",  // a dash out of place
      "{0D152F90-A31E-4091-AD70-7D027A7CBB8G}",  // not a hexadecimal digit
      "(0D152F90-A31E-4091-AD70-7D027A7CBB81)",  // other brackets
      "{0D152F90 A31E-4091-AD70-7D027A7CBB81}",  // a space for a dash
      "{+D152F90-A31E-4091-AD70-7D027A7CBB81}",  // a sign
      "",
  };
  for (const char* lText : lInvalid) {
    SCOPED_TRACE(lText);
    try {
      TSerializableGUIDIntegerDictionary::StringToGUID(QString::fromUtf8(lText));
      // ADD_FAILURE lets the loop go on to the next text, while FAIL would return from the test at
      // the first one.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& lError) {
      // The message quotes the text as it was given, so the empty text gives "'' is not a valid
      // GUID value".
      EXPECT_EQ(lError.Message(), QStringLiteral("'%1' is not a valid GUID value").arg(QString::fromUtf8(lText)));
    }
  }

  // Inside a section: the pairs before the bad key stay, the cursor is back.
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  // The second key is the form without braces, so exactly one pair is read before the error.
  WriteSectionByHand(lStore.get(), QStringLiteral("Modes"),
                     {Item("{0D152F90-A31E-4091-AD70-7D027A7CBB81}", "1"), Item(lInvalid[0], "2")});
  auto lDictionary = Make<TSerializableGUIDIntegerDictionary>(false);
  EXPECT_THROW(lDictionary->ReadProperties(lStore.get(), QStringLiteral("Modes")), EConvertError);
  EXPECT_EQ(lDictionary->GetCount(), 1);
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
}

// ---- Lists ------------------------------------------------------------------------------

TEST(SerializableList, StringsRoundTripInOrderAsTheEntrySectionsText)
{
  // The empty text in the middle must keep its place as an empty Item; if it were dropped, the
  // order and the count would change.
  auto lWritten =
      Make<TSerializableList<QString>>(QList<QString>{QStringLiteral("C:\\"), QString(), QStringLiteral("/home")});
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("SearchPaths"));
  EXPECT_EQ(PrintedXml(lStore.get()), "<Root><SearchPaths Type=\"TSerializableList&lt;System.string&gt;\">"
                                      "<Item>C:\\</Item><Item/><Item>/home</Item></SearchPaths></Root>");

  // The old item must be gone afterwards: a list replaces its content on reading, where a
  // dictionary without the clear flag merges.
  auto lRead = Make<TSerializableList<QString>>(QList<QString>{QStringLiteral("old")});
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("SearchPaths")));
  EXPECT_EQ(lRead->ToArray(), lWritten->ToArray());
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
}

TEST(SerializableList, MissingSectionKeepsTheItemsAnEmptyOneClearsThem)
{
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lStore->MoveToChildSection(QStringLiteral("Empty"), coIfNotExists);
  lStore->MoveToParentSection();
  // Two entries without text and with different names. Both count as empty strings, so the name of
  // an entry does not matter to a list either.
  WriteSectionByHand(lStore.get(), QStringLiteral("Named"), {{"Path", Lines({})}, {"Item", Lines({})}});
  struct TCase
  {
    const char* Section;
    bool ExpectedResult;
    int ExpectedCount;
  };
  // For a list the result tells whether the section exists: an empty one answers true and clears
  // the items. The dictionaries above answer false for a section without entries.
  const TCase lCases[] = {{"Missing", false, 1}, {"Empty", true, 0}, {"Named", true, 2}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Section);
    auto lList = Make<TSerializableList<QString>>(QList<QString>{QStringLiteral("keep")});
    EXPECT_EQ(lList->ReadProperties(lStore.get(), QString::fromUtf8(lCase.Section)), lCase.ExpectedResult);
    EXPECT_EQ(lList->GetCount(), lCase.ExpectedCount);
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Root"));
  }
}

// ---- Inside settings files --------------------------------------------------------------

TEST(SerializableCollectionsInSettings, DictionaryPropertiesStoreTheirEntriesAndMergeIntoDefaults)
{
  const QUuid lPresenter(0x3AF432A2u, 0xA396, 0x11DE, 0x8A, 0xBA, 0xA2, 0xF5, 0x55, 0xD8, 0x95, 0x93);
  Ref<TSerSettings> lWritten = Make<TSerSettings>();
  // Removes the default pair before writing. If it were stored too, finding it after the read
  // would not show that the defaults had been kept.
  lWritten->DoNotAskAgainList()->Clear();
  lWritten->DoNotAskAgainList()->Add(QStringLiteral("confirm.delete"), 6);
  lWritten->ThumbnailModes()->Add(lPresenter, 2);
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  WritePublishedProperties(lWritten.get(), lStore.get(), QStringLiteral("Options"));
  // The properties are stored in the order of their declaration, each collection in a section with
  // its own type.
  EXPECT_EQ(PrintedXml(lStore.get()), "<Root><Options Type=\"TSerSettings\">"
                                      "<DoNotAskAgainList Type=\"TSerializableStringIntDictionary\">"
                                      "<Item><Key>confirm.delete</Key><Value>6</Value></Item></DoNotAskAgainList>"
                                      "<ThumbnailModes Type=\"TSerializableGUIDIntegerDictionary\">"
                                      "<Item><Key>{3AF432A2-A396-11DE-8ABA-A2F555D89593}</Key><Value>2</Value></Item>"
                                      "</ThumbnailModes></Options></Root>");

  // Read in place into the collections the new settings object made, which keep their
  // defaults (no clearing before reading).
  Ref<TSerSettings> lRead = Make<TSerSettings>();
  // Remembered before the read, so the check below can show that the dictionary was filled in
  // place and not replaced by a new object.
  TSerializableStringIntDictionary* const lList = lRead->DoNotAskAgainList();
  EXPECT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), QStringLiteral("Options")));
  EXPECT_EQ(lRead->DoNotAskAgainList(), lList);
  // "confirm.delete" comes from the store and "default.question" from the constructor, so the read
  // has merged the two.
  EXPECT_EQ(Content(Ref<ISimpleReadOnlyDictionary<QString, int32_t>>(lList)),
            Lines({"confirm.delete=6", "default.question=1"}));
  int32_t lMode = 0;
  EXPECT_TRUE(lRead->ThumbnailModes()->TryGetValue(lPresenter, lMode));
  EXPECT_EQ(lMode, 2);
}

TEST(SerializableList, ObjectItemsStoreTheirPublishedPropertiesInTheirEntries)
{
  auto lWritten = Make<TSerTemplatesList>();
  const char* const lTitles[] = {"Big files", "Old files"};
  for (int i = 0; i < 2; ++i) {
    auto lTemplate = Make<TSerTemplate>();
    lTemplate->SetTitle(QString::fromUtf8(lTitles[i]));
    lTemplate->SetRank(i + 1);
    // Added to the default "/", so the first template holds "/" and "/home/0" and the second "/"
    // and "/home/1". Different paths show that each item gets its own list back.
    lTemplate->SearchPaths()->Add(QStringLiteral("/home/") + QString::number(i));
    lWritten->Add(Ref<ISerTemplate>(lTemplate.get()));
  }
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Templates"));
  const QString lXML = Print(lStore.get());
  // The comparison stops at the type of the nested list; its items are checked after reading.
  EXPECT_TRUE(lXML.startsWith(QStringLiteral("<Root><Templates Type=\"TSerTemplatesList\"><Item Type=\"TSerTemplate\">"
                                             "<Title>Big files</Title><Rank>1</Rank><SearchPaths Type=")))
      << lXML.toStdString();
  EXPECT_EQ(lXML.count(QStringLiteral("<Item Type=\"TSerTemplate\">")), 2);

  auto lRead = Make<TSerTemplatesList>();
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Templates")));
  // ASSERT, because the loop below takes items by index and has no use for a list of another
  // length.
  ASSERT_EQ(lRead->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The plain pointer outlives the temporary Ref it comes from, because the list still holds a
    // reference to the item.
    auto* lTemplate = dynamic_cast<TSerTemplate*>(lRead->GetItem(i).get());
    ASSERT_NE(lTemplate, nullptr);
    EXPECT_EQ(lTemplate->GetTitle(), QString::fromUtf8(lTitles[i]));
    EXPECT_EQ(lTemplate->Rank(), i + 1);
    // "/" appears once although each new template starts with it, so reading has replaced the
    // default content of the nested list.
    EXPECT_EQ(lTemplate->SearchPaths()->ToArray(),
              (QList<QString>{QStringLiteral("/"), QStringLiteral("/home/") + QString::number(i)}));
  }
}

TEST(SerializableList, ItemsMadeFromStoredClassNamesAreLimitedToTheItemClass)
{
  // Entries tagged with the item class, a class derived from it, a registered class of
  // another line, an unknown name and no name: only the first two give items.
  struct TCase
  {
    const char* Type;
    bool Made;
  };
  const TCase lCases[] = {
      {"TSerItem", true}, {"TSerItemDerived", true}, {"TSerUnrelated", false}, {"TSerNoSuchClass", false}, {"", false}};
  Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lStore->MoveToChildSection(QStringLiteral("Items"), coIfNotExists);
  // Counts all entries, refused ones too, so the levels run from 1 to 5 and each tells which entry
  // an item came from.
  int lLevel = 0;
  for (const TCase& lCase : lCases) {
    lStore->MoveToChildSection(QStringLiteral("Item"), coAlways);
    // For the empty name nothing is written, so that entry carries no type at all and not an empty
    // one.
    if (*lCase.Type)
      lStore->WriteObjectType(QString::fromUtf8(lCase.Type));
    lStore->WriteInteger(QStringLiteral("Level"), ++lLevel);
    lStore->MoveToParentSection();
  }
  lStore->MoveToParentSection();

  auto lList = Make<TSerializableList<Ref<TSerItem>>>();
  // The section exists, so the answer is true even though three of its five entries give no item.
  // They are passed over without an error.
  EXPECT_TRUE(lList->ReadProperties(lStore.get(), QStringLiteral("Items")));
  QStringList lMade;
  for (const Ref<TSerItem>& lItem : lList->ToArray()) {
    // metaObject() is virtual, so this gives the class the item was really made as, not the item
    // type of the list.
    lMade.append(QString::fromUtf8(lItem->metaObject()->className()) + u'=' + QString::number(lItem->Level()));
    EXPECT_EQ(lItem->RefCount(), 2); // the list's reference and lItem: nothing leaked
  }
  EXPECT_EQ(lMade, Lines({"TSerItem=1", "TSerItemDerived=2"}));
}

} // namespace

#include "TestSerializableCollections.moc"
