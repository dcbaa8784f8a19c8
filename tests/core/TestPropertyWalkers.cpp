// The settings walkers over the XML store: a settings object with one published property of
// every kind against a hand-written settings file, collections, string lists, deletion of
// properties that are not stored, assignment between objects and XML texts of objects.
#include "core/persistence/Qiv.Classes.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

enum TAllKindsColour : int { akRed, akGreen, akBlue };
// The values run from 0 without gaps, and the set type below is declared for three of them; a new
// flag needs that number raised too.
enum TAllKindsFlag : int { akfFirst, akfSecond, akfThird };
using TAllKindsFlags = TEnumSet<TAllKindsFlag, 3>;
QIV_REGISTER_SET_TYPE(TAllKindsFlags);

// A value type without QObject: the gadget's meta-object exposes both members as properties, so
// the record can be stored field by field.
struct TAllKindsRecord
{
  Q_GADGET
  Q_PROPERTY(int Width MEMBER Width)
  Q_PROPERTY(QString Caption MEMBER Caption)

public:
  int Width = 0;
  QString Caption;
  // ExpectSameSettings compares whole records with this operator.
  bool operator==(const TAllKindsRecord&) const = default;
};
// Lets the record travel inside a QVariant, as property values do when they are read by way of the
// meta-object.
Q_DECLARE_METATYPE(TAllKindsRecord)

class TAllKindsNested : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Level READ Level WRITE SetLevel)
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)

public:
  // Qt can only create an object from its meta-object through a constructor marked invokable.
  Q_INVOKABLE TAllKindsNested() = default;
  int Level() const { return fLevel; }
  void SetLevel(int pValue) { fLevel = pValue; }
  QString Title() const { return fTitle; }
  void SetTitle(const QString& pValue) { fTitle = pValue; }

private:
  int fLevel = 0;
  QString fTitle;
};
QIV_REGISTER_CLASS(TAllKindsNested, "Tests.Walkers");

// A dictionary that persists itself: one "Item" per entry with "Key" and "Value".
class TAllKindsDictionary : public TQIVSerializableObject
{
  Q_OBJECT

public:
  Q_INVOKABLE TAllKindsDictionary() = default;
  // The map is ordered by key, so the entries are written in the same order whatever the order of
  // insertion. It is no Qt property, so only the two methods below carry it into a store.
  QMap<QString, int> Entries;

  // With a prefix the entries go into a child section of that name, made when missing; with an
  // empty prefix they go into the current section. Either way the writer ends up where it started.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override
  {
    if (!pPrefix.isEmpty())
      pWriter->MoveToChildSection(pPrefix, coIfNotExists);
    // The items below are always appended as new sections, so without this a second write would
    // leave the old entries beside the new ones.
    pWriter->EraseCurrentSection();
    pWriter->WriteObjectType(QString::fromLatin1(metaObject()->className()));
    for (auto lEntry = Entries.cbegin(); lEntry != Entries.cend(); ++lEntry) {
      // All entries share the name "Item", so each needs a new section; reusing an existing one
      // would overwrite the entry before.
      pWriter->MoveToChildSection(QStringLiteral("Item"), coAlways);
      WriteRttiValue(pWriter, {}, {}, QVariant(lEntry.key()), nullptr, QStringLiteral("Key"));
      WriteRttiValue(pWriter, {}, {}, QVariant(lEntry.value()), nullptr, QStringLiteral("Value"));
      pWriter->MoveToParentSection();
    }
    // Undoes the move made for the prefix. Without it, whatever the caller writes next would land
    // inside this section.
    if (!pPrefix.isEmpty())
      pWriter->MoveToParentSection();
  }
  // Returns true when at least one entry was read. The entries are added to those already held,
  // and a key that exists gets the stored value.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override
  {
    // The reader must not create the section while looking for it; when it is missing, nothing is
    // read.
    if (!pPrefix.isEmpty() && !pReader->MoveToChildSection(pPrefix, coNever))
      return false;
    bool lFound = false;
    // An empty section has no first child, so the move back to the parent belongs inside this
    // branch.
    if (pReader->MoveToFirstChild()) {
      do {
        // Both variants are given a value of the wanted type first, because their metaType() tells
        // ReadRttiValue what to read: a string for the key, an int for the value.
        QVariant lKey = QVariant(QString());
        QVariant lValue = QVariant(0);
        // An item without a readable key or value is skipped, and the loop goes on with the next
        // one.
        if (ReadRttiValue(pReader, lKey.metaType(), {}, lKey, nullptr, QStringLiteral("Key")) &&
            ReadRttiValue(pReader, lValue.metaType(), {}, lValue, nullptr, QStringLiteral("Value"))) {
          Entries.insert(lKey.toString(), lValue.toInt());
          lFound = true;
        }
      } while (pReader->MoveToNextSibling());
      // Goes from the items back to the dictionary's own section; leaving the prefix section is a
      // separate move.
      pReader->MoveToParentSection();
    }
    if (!pPrefix.isEmpty())
      pReader->MoveToParentSection();
    return lFound;
  }
};
QIV_REGISTER_CLASS(TAllKindsDictionary, "Tests.Walkers");

// Has a published property of each kind under test. The golden file all-kinds.xml holds the
// complete output for a filled object, so adding, renaming or removing a stored property here
// means changing that file as well. Answers has no setter and is filled through the object it
// returns. Name and Tag come from the base class.
class TAllKindsSettings : public TComponent
{
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Count READ Count WRITE SetCount)
  Q_PROPERTY(qint64 BigNumber READ BigNumber WRITE SetBigNumber)
  Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
  Q_PROPERTY(TAllKindsColour Colour READ Colour WRITE SetColour)
  Q_PROPERTY(TAllKindsFlags Flags READ Flags WRITE SetFlags)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QUuid Id READ Id WRITE SetId)
  Q_PROPERTY(TDateTime Created READ Created WRITE SetCreated)
  Q_PROPERTY(TAllKindsNested* Nested READ Nested WRITE SetNested)
  Q_PROPERTY(QList<int> Numbers READ Numbers WRITE SetNumbers)
  Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
  Q_PROPERTY(TAllKindsDictionary* Answers READ Answers)
  Q_PROPERTY(TAllKindsRecord Bounds READ Bounds WRITE SetBounds)
  Q_PROPERTY(int Retired READ Retired WRITE SetRetired)

public:
  Q_INVOKABLE TAllKindsSettings() = default;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool pValue) { fEnabled = pValue; }
  int Count() const { return fCount; }
  void SetCount(int pValue) { fCount = pValue; }
  qint64 BigNumber() const { return fBigNumber; }
  void SetBigNumber(qint64 pValue) { fBigNumber = pValue; }
  double Ratio() const { return fRatio; }
  void SetRatio(double pValue) { fRatio = pValue; }
  TAllKindsColour Colour() const { return fColour; }
  void SetColour(TAllKindsColour pValue) { fColour = pValue; }
  TAllKindsFlags Flags() const { return fFlags; }
  void SetFlags(TAllKindsFlags pValue) { fFlags = pValue; }
  QString Caption() const { return fCaption; }
  void SetCaption(const QString& pValue) { fCaption = pValue; }
  QUuid Id() const { return fId; }
  void SetId(const QUuid& pValue) { fId = pValue; }
  TDateTime Created() const { return fCreated; }
  void SetCreated(TDateTime pValue) { fCreated = pValue; }
  // Null until a nested object is set; the settings object keeps its reference and hands out a
  // bare pointer.
  TAllKindsNested* Nested() const { return fNested.get(); }
  void SetNested(TAllKindsNested* pValue) { fNested = pValue; }
  QList<int> Numbers() const { return fNumbers; }
  void SetNumbers(const QList<int>& pValue) { fNumbers = pValue; }
  QStringList Lines() const { return fLines; }
  void SetLines(const QStringList& pValue) { fLines = pValue; }
  // The dictionary is made together with the settings and is not replaced later, so readers fill
  // it in place.
  TAllKindsDictionary* Answers() const { return fAnswers.get(); }
  TAllKindsRecord Bounds() const { return fBounds; }
  void SetBounds(const TAllKindsRecord& pValue) { fBounds = pValue; }
  int Retired() const { return fRetired; }
  void SetRetired(int pValue) { fRetired = pValue; }

  // Every kind set away from its default.
  void Fill()
  {
    // The round-trip test uses this name for the root section of its store, so it has to match the
    // root of the golden file.
    SetName(QStringLiteral("AllKinds"));
    fEnabled = true;
    fCount = 42;
    // Above the largest 32-bit number, 4294967295, so a value cut to 32 bits would be noticed.
    fBigNumber = 5000000000LL;
    // 0.25, like 45000.5 further down, has an exact binary form, so the tests can compare for
    // equality.
    fRatio = 0.25;
    fColour = akBlue;
    // Leaves a gap at the second flag, so the set cannot be mistaken for a simple range.
    fFlags = {akfFirst, akfThird};
    // The ampersand and the angle brackets have to be escaped in XML.
    fCaption = QStringLiteral("Hello & <welcome>");
    fId = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    fCreated = 45000.5;
    fNested = Make<TAllKindsNested>();
    fNested->SetLevel(3);
    fNested->SetTitle(QStringLiteral("Inner"));
    fNumbers = {1, 2, 3};
    fLines = {QStringLiteral("a"), QStringLiteral("b")};
    fAnswers->Entries = {{QStringLiteral("DeleteFiles"), 6}, {QStringLiteral("Overwrite"), 7}};
    fBounds = {640, QStringLiteral("Main")};
    // Not zero, so a 0 in an object read back shows that the value did not get into the file.
    fRetired = 99;
  }

private:
  bool fEnabled = false;
  // A default other than 0 makes a property left alone (10) differ from one reset to zero.
  int fCount = 10;
  qint64 fBigNumber = 0;
  double fRatio = 0;
  TAllKindsColour fColour = akRed;
  TAllKindsFlags fFlags;
  QString fCaption;
  QUuid fId;
  TDateTime fCreated = 0;
  // Starts out null, unlike the dictionary, which gives the tests an empty object property to
  // write.
  Ref<TAllKindsNested> fNested;
  QList<int> fNumbers;
  QStringList fLines;
  Ref<TAllKindsDictionary> fAnswers = Make<TAllKindsDictionary>();
  TAllKindsRecord fBounds;
  int fRetired = 0;
};
QIV_REGISTER_CLASS(TAllKindsSettings, "Tests.Walkers");
// The tests below pin what this mark does: the value is still read from a file, removed on writing
// and left out when one object is assigned to another.
QIV_PROPERTY_ATTRIBUTES(TAllKindsSettings, "Retired", TQIVDeprecatedAttribute());

class TAllKindsItem : public TCollectionItem
{
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
  Q_INVOKABLE TAllKindsItem() = default;
  QString Caption() const { return fCaption; }
  void SetCaption(const QString& pValue) { fCaption = pValue; }

private:
  QString fCaption;
};
QIV_REGISTER_CLASS(TAllKindsItem, "Tests.Walkers");

// Adds a property of its own, so the collection test can tell whether an item was created as this
// class or just as its base.
class TAllKindsSpecialItem : public TAllKindsItem
{
  Q_OBJECT
  Q_PROPERTY(int Weight READ Weight WRITE SetWeight)

public:
  Q_INVOKABLE TAllKindsSpecialItem() = default;
  int Weight() const { return fWeight; }
  void SetWeight(int pValue) { fWeight = pValue; }

private:
  int fWeight = 0;
};
QIV_REGISTER_CLASS(TAllKindsSpecialItem, "Tests.Walkers");

// Makes items of the class a file names.
class TAllKindsCollection : public TCollection
{
  Q_OBJECT

public:
  // Items are of the base item class unless another class is asked for.
  Q_INVOKABLE TAllKindsCollection()
      : TCollection(&TAllKindsItem::staticMetaObject)
  {
  }
  // Overridden to be invokable, so it can also be called through the meta-object with the item
  // class as argument.
  Q_INVOKABLE TCollectionItem* Add(const QMetaObject* pItemClass) override { return TCollection::Add(pItemClass); }
  // Gives null when the item is of some other class.
  TAllKindsItem* Item(int32_t pIndex) const { return qobject_cast<TAllKindsItem*>(Items(pIndex)); }
  // The call is qualified because the Add declared above hides the base class's version without
  // arguments. That version makes a TAllKindsItem, the class passed to the constructor.
  TAllKindsItem* AddCaption(const QString& pCaption)
  {
    auto lItem = qobject_cast<TAllKindsItem*>(TCollection::Add());
    lItem->SetCaption(pCaption);
    return lItem;
  }
};
QIV_REGISTER_CLASS(TAllKindsCollection, "Tests.Walkers");

namespace {

QString SettingsFixturePath(const QString& pName)
{
  return FixturePath(QStringLiteral("settings/") + pName);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers check for
// content first where it matters.
QByteArray FileBytes(const QString& pFileName)
{
  QFile lFile(pFileName);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

// Builds a store without a file name and with the root "AllKinds". With a text the store takes its
// content from that; without one it starts empty.
Ref<TXMLOptionsReaderWriter> MemoryStore(const QString& pXML = {})
{
  auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("AllKinds"), false, false, 0, true);
  if (!pXML.isEmpty())
    lStore->Assign(pXML);
  return lStore;
}

// Compares all kinds except Name and Retired, which are meant to differ after a round trip. The
// written object must have a nested object, since its pointer is used without a check.
void ExpectSameSettings(TAllKindsSettings& pRead, TAllKindsSettings& pWritten, bool pWithAnswers = true)
{
  EXPECT_EQ(pRead.Enabled(), pWritten.Enabled());
  EXPECT_EQ(pRead.Count(), pWritten.Count());
  EXPECT_EQ(pRead.BigNumber(), pWritten.BigNumber());
  EXPECT_EQ(pRead.Ratio(), pWritten.Ratio());
  EXPECT_EQ(pRead.Colour(), pWritten.Colour());
  EXPECT_EQ(pRead.Flags(), pWritten.Flags());
  EXPECT_EQ(pRead.Caption(), pWritten.Caption());
  EXPECT_EQ(pRead.Id(), pWritten.Id());
  EXPECT_EQ(pRead.Created(), pWritten.Created());
  // Ends only this helper when the nested object is missing: the comparisons after it are skipped,
  // and the calling test goes on.
  ASSERT_NE(pRead.Nested(), nullptr);
  EXPECT_EQ(pRead.Nested()->Level(), pWritten.Nested()->Level());
  EXPECT_EQ(pRead.Nested()->Title(), pWritten.Nested()->Title());
  EXPECT_EQ(pRead.Numbers(), pWritten.Numbers());
  EXPECT_EQ(pRead.Lines(), pWritten.Lines());
  if (pWithAnswers) { // the dictionary's entries are no published properties
    EXPECT_EQ(pRead.Answers()->Entries, pWritten.Answers()->Entries);
  }
  EXPECT_EQ(pRead.Bounds(), pWritten.Bounds());
  EXPECT_EQ(pRead.Tag(), pWritten.Tag());
}

TEST(PropertyWalkers, EveryKindRoundTripsThroughTheSettingsFileAsInTheGoldenFile)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFileName = lFolder.filePath(QStringLiteral("AllKinds.xml"));
  const QByteArray lGolden = FileBytes(SettingsFixturePath(QStringLiteral("all-kinds.xml")));
  // Keeps a missing golden file from looking like a difference in the output.
  ASSERT_FALSE(lGolden.isEmpty());

  const Ref<TAllKindsSettings> lWritten = Make<TAllKindsSettings>();
  lWritten->Fill();
  {
    // The block ends the life of the writing store before the file is read again.
    const auto lStore = Make<TXMLOptionsReaderWriter>(lFileName, lWritten->Name(), false, true, 0, true);
    WriteObjectOptions(lWritten.get(), lStore.get(), QString());
    // The file has to be on disk before its bytes are compared below.
    lStore->EnsureWriteSettings(false);
  }
  // Compared as text rather than as bytes, so a failure prints something readable.
  EXPECT_EQ(QString::fromUtf8(FileBytes(lFileName)), QString::fromUtf8(lGolden));

  const Ref<TAllKindsSettings> lRead = Make<TAllKindsSettings>();
  // A new store on the same file, so the values come from disk and not from the memory of the
  // first store.
  const auto lStore = Make<TXMLOptionsReaderWriter>(lFileName, lWritten->Name(), false, true, 0, true);
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QString()));
  ExpectSameSettings(*lRead, *lWritten);
  EXPECT_EQ(lRead->Name(), QString()); // not stored
  EXPECT_EQ(lRead->Retired(), 0);      // deprecated: deleted on writing

  // Written again, the object read gives the same file.
  lRead->SetName(lWritten->Name());
  // The second output goes to memory: same text means that nothing was lost or changed by reading.
  const auto lAgain = MemoryStore();
  WriteObjectOptions(lRead.get(), lAgain.get(), QString());
  EXPECT_EQ(QString::fromUtf8(lAgain->GetXMLBytes()), QString::fromUtf8(lGolden));
}

TEST(PropertyWalkers, UnknownElementIsIgnoredAndMissingOneKeepsTheDefault)
{
  QString lXML = QString::fromUtf8(FileBytes(SettingsFixturePath(QStringLiteral("all-kinds.xml"))));
  // Replacing text that is not found does nothing, so the exact line, indentation and line end
  // included, is checked first.
  ASSERT_TRUE(lXML.contains(QStringLiteral("  <Count>42</Count>\n")));
  lXML.replace(QStringLiteral("  <Count>42</Count>\n"), QStringLiteral("  <Unknown>5</Unknown>\n"));
  const Ref<TAllKindsSettings> lWritten = Make<TAllKindsSettings>();
  lWritten->Fill();
  const Ref<TAllKindsSettings> lRead = Make<TAllKindsSettings>();
  // The temporary store lives until the whole call has ended, so the bare pointer taken from it
  // stays valid during the read.
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), MemoryStore(lXML).get(), QString()));
  EXPECT_EQ(lRead->Count(), 10);
  // Count has been checked and is now set by hand, so that the shared comparison can cover all the
  // other properties.
  lRead->SetCount(lWritten->Count());
  ExpectSameSettings(*lRead, *lWritten);
}

TEST(PropertyWalkers, NotStoredAndDeprecatedPropertiesDisappearFromAnExistingFile)
{
  // The four elements stand for four cases: a property that is not stored, a deprecated one, a
  // normal one and an element no property matches.
  const auto lStore = MemoryStore(
      QStringLiteral("<AllKinds><Name>Old</Name><Retired>5</Retired><Count>1</Count><Extra>x</Extra></AllKinds>"));
  const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
  // Deprecated values are still read.
  EXPECT_TRUE(ReadObjectOptions(lSettings.get(), lStore.get(), QString()));
  EXPECT_EQ(lSettings->Retired(), 5);
  EXPECT_EQ(lSettings->Count(), 1);

  lSettings->SetCount(2);
  WriteObjectOptions(lSettings.get(), lStore.get(), QString());
  EXPECT_FALSE(lStore->SectionExists(QStringLiteral("Name")));
  EXPECT_FALSE(lStore->SectionExists(QStringLiteral("Retired")));
  EXPECT_TRUE(lStore->SectionExists(QStringLiteral("Extra"))); // foreign elements stay
  // Existing elements are updated in place, new ones appended after them.
  ASSERT_TRUE(lStore->MoveToFirstChild());
  // Name and Retired stood in front of Count and have been deleted, which makes Count the first
  // child.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Count"));
  int32_t lCount = 0;
  // With an empty name the value of the current element itself is read.
  EXPECT_TRUE(lStore->ReadInteger(QString(), lCount));
  EXPECT_EQ(lCount, 2);
  ASSERT_TRUE(lStore->MoveToNextSibling());
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Extra"));
  ASSERT_TRUE(lStore->MoveToNextSibling());
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Bounds")); // made when the record was read
  ASSERT_TRUE(lStore->MoveToNextSibling());
  // The first property that had no element yet; it comes after everything the store already held.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Enabled"));
}

// The left-to-right mark U+200E and the noncharacter U+FFFF are each replaced by one question
// mark, and the letters around them stay.
TEST(PropertyWalkers, UnsafeCharacterIsWrittenAsQuestionMark)
{
  const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
  lSettings->SetCaption(QStringLiteral("left\u200Eright\uFFFF"));
  const auto lStore = MemoryStore();
  WriteObjectOptions(lSettings.get(), lStore.get(), QString());
  const Ref<TAllKindsSettings> lRead = Make<TAllKindsSettings>();
  ReadObjectOptions(lRead.get(), lStore.get(), QString());
  EXPECT_EQ(lRead->Caption(), QStringLiteral("left?right?"));
}

// Holds for simple values, for lists and for the fields inside a record. The value "True" is also
// accepted with a capital letter.
TEST(PropertyWalkers, ElementNamesMatchPropertyNamesWhateverTheirCase)
{
  const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
  EXPECT_TRUE(ReadObjectOptions(
      lSettings.get(),
      MemoryStore(QStringLiteral("<AllKinds><count>7</count><ENABLED>True</ENABLED><lines><Item>z</Item></lines>"
                                 "<bounds><WIDTH>3</WIDTH></bounds></AllKinds>"))
          .get(),
      QString()));
  EXPECT_EQ(lSettings->Count(), 7);
  EXPECT_TRUE(lSettings->Enabled());
  EXPECT_EQ(lSettings->Lines(), QStringList{QStringLiteral("z")});
  EXPECT_EQ(lSettings->Bounds().Width, 3);
}

struct TStringListCase
{
  const char* Content; // inside the "Lines" section
  QStringList Expected;
};

// Three forms are understood: "Item" elements, "String" elements, and one delimited text with
// semicolons, where quotes protect a semicolon: "x;y";z gives the two lines x;y and z.
TEST(PropertyWalkers, StringListReadsItsCurrentAndOlderForms)
{
  const TStringListCase lCases[] = {
      {"<Item>a</Item><Item>b</Item>", {QStringLiteral("a"), QStringLiteral("b")}},
      {"<DelimitedText>a;b</DelimitedText>", {QStringLiteral("a"), QStringLiteral("b")}},
      {"<DelimitedText>\"x;y\";z</DelimitedText>", {QStringLiteral("x;y"), QStringLiteral("z")}},
      {"<String>c</String><String>d</String>", {QStringLiteral("c"), QStringLiteral("d")}},
      {"", {}},
  };
  for (const TStringListCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Content);
    const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
    // Starts with a line of its own to show that reading replaces the list; an empty section
    // leaves it empty.
    lSettings->SetLines({QStringLiteral("old")});
    ReadObjectOptions(lSettings.get(),
                      MemoryStore(QStringLiteral("<AllKinds><Lines Type=\"TStringList\">") +
                                  QString::fromUtf8(lCase.Content) + QStringLiteral("</Lines></AllKinds>"))
                          .get(),
                      QString());
    EXPECT_EQ(lSettings->Lines(), lCase.Expected);
  }
}

// A null object property still gets its element, but without content. Reading that element reports
// false and leaves the property null instead of creating an object.
TEST(PropertyWalkers, EmptyObjectIsWrittenAsEmptyElementAndReadingCreatesNothing)
{
  const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
  const auto lStore = MemoryStore();
  WriteObjectOptions(lSettings.get(), lStore.get(), QString());
  EXPECT_TRUE(QString::fromUtf8(lStore->GetXMLBytes()).contains(QStringLiteral("\n  <Nested/>\n")));

  // The property is looked up through the meta-object because ReadRttiValue is called directly
  // here, without the walk over the whole object.
  const QMetaProperty lProperty = lSettings->metaObject()->property(lSettings->metaObject()->indexOfProperty("Nested"));
  QVariant lValue = lProperty.read(lSettings.get());
  EXPECT_FALSE(
      ReadRttiValue(lStore.get(), lProperty.metaType(), lProperty, lValue, lSettings.get(), QStringLiteral("Nested")));
  EXPECT_EQ(lSettings->Nested(), nullptr);
}

TEST(PropertyWalkers, DateTimeIsWrittenWithPointUnderACommaLocale)
{
  // Holds a copy of the current default, to be put back once the work under the German locale is
  // done.
  const QLocale lPrevious;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const Ref<TAllKindsSettings> lSettings = Make<TAllKindsSettings>();
  lSettings->SetCreated(45000.5);
  const auto lStore = MemoryStore();
  WriteObjectOptions(lSettings.get(), lStore.get(), QString());
  QString lText;
  // Fetches the stored text itself, since a wrong decimal sign could go unnoticed if writing and
  // reading both used the comma.
  lStore->ReadString(QStringLiteral("Created"), lText);
  const Ref<TAllKindsSettings> lRead = Make<TAllKindsSettings>();
  ReadObjectOptions(lRead.get(), lStore.get(), QString());
  // Restored before the checks, so the other tests see the usual locale whatever the results are.
  QLocale::setDefault(lPrevious);
  EXPECT_EQ(lText, QStringLiteral("45000.5"));
  EXPECT_EQ(lRead->Created(), 45000.5);
}

TEST(PropertyWalkers, CollectionWritesOneItemPerItemAndMakesItemsOfTheStoredClass)
{
  const Ref<TAllKindsCollection> lWritten = Make<TAllKindsCollection>();
  lWritten->AddCaption(QStringLiteral("first"));
  // The item class is given explicitly, so the collection holds two different classes, and the
  // stored type must tell them apart.
  auto lSpecial = qobject_cast<TAllKindsSpecialItem*>(lWritten->Add(&TAllKindsSpecialItem::staticMetaObject));
  lSpecial->SetCaption(QStringLiteral("second"));
  lSpecial->SetWeight(8);
  const auto lStore = MemoryStore();
  WriteObjectOptions(lWritten.get(), lStore.get(), QStringLiteral("Items"));

  // The section has to be there already; creating it here would hide a failed write.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Items"), coNever));
  EXPECT_EQ(lStore->ReadObjectType(), QStringLiteral("TAllKindsCollection"));
  QStringList lItemClasses;
  ASSERT_TRUE(lStore->MoveToFirstChild());
  do {
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Item"));
    lItemClasses.append(lStore->ReadObjectType());
  } while (lStore->MoveToNextSibling());
  EXPECT_EQ(lItemClasses, (QStringList{QStringLiteral("TAllKindsItem"), QStringLiteral("TAllKindsSpecialItem")}));
  // The loop leaves the store on the last item. It has to return to the top, or the read below
  // would look for "Items" in the wrong place.
  lStore->MoveToFirstLevelSection();

  const Ref<TAllKindsCollection> lRead = Make<TAllKindsCollection>();
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QStringLiteral("Items")));
  ASSERT_EQ(lRead->Count(), 2);
  EXPECT_EQ(lRead->Item(0)->Caption(), QStringLiteral("first"));
  // The cast gives null if the item was created as the base class and not as the stored one.
  auto lReadSpecial = qobject_cast<TAllKindsSpecialItem*>(lRead->Item(1));
  ASSERT_NE(lReadSpecial, nullptr);
  EXPECT_EQ(lReadSpecial->Caption(), QStringLiteral("second"));
  EXPECT_EQ(lReadSpecial->Weight(), 8);
}

// The file has two items and the collection three. Without clearing, the first two are updated in
// place and the third stays: x, y, c. With clearing, only x and y remain.
TEST(PropertyWalkers, CollectionKeepsSurplusItemsUnlessClearedOnReading)
{
  const auto lStore = MemoryStore(QStringLiteral(
      "<AllKinds><Items Type=\"TAllKindsCollection\"><Item Type=\"TAllKindsItem\"><Caption>x</Caption></Item>"
      "<Item Type=\"TAllKindsItem\"><Caption>y</Caption></Item></Items></AllKinds>"));
  for (const bool lClear : {false, true}) {
    SCOPED_TRACE(lClear);
    lStore->SetClearCollectionsOnReading(lClear);
    // Each pass starts with a new collection but reads from the same store, so the first read must
    // leave the store's position unchanged.
    const Ref<TAllKindsCollection> lCollection = Make<TAllKindsCollection>();
    for (const char* lCaption : {"a", "b", "c"})
      lCollection->AddCaption(QString::fromLatin1(lCaption));
    EXPECT_TRUE(ReadObjectOptions(lCollection.get(), lStore.get(), QStringLiteral("Items")));
    QStringList lCaptions;
    for (int32_t i = 0; i < lCollection->Count(); ++i)
      lCaptions.append(lCollection->Item(i)->Caption());
    EXPECT_EQ(lCaptions, lClear ? (QStringList{QStringLiteral("x"), QStringLiteral("y")})
                                : (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("c")}));
  }
}

TEST(PropertyWalkers, SerializableObjectWritesIntoItsPrefixSection)
{
  const Ref<TAllKindsDictionary> lDictionary = Make<TAllKindsDictionary>();
  lDictionary->Entries.insert(QStringLiteral("k"), 1);
  const auto lStore = MemoryStore();
  WriteObjectOptions(lDictionary.get(), lStore.get(), QStringLiteral("Answers"));
  const Ref<TAllKindsDictionary> lRead = Make<TAllKindsDictionary>();
  // A failed read must not move the store, since the next line looks for its section from the same
  // place.
  EXPECT_FALSE(ReadObjectOptions(lRead.get(), lStore.get(), QStringLiteral("Missing")));
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QStringLiteral("Answers")));
  EXPECT_EQ(lRead->Entries, lDictionary->Entries);
  // After writing and reading with a prefix, the store is back at its root section.
  EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("AllKinds"));
}

TEST(PropertyWalkers, AssignCopiesValuesAndNestedObjectsButNotDeprecatedOnes)
{
  const Ref<TAllKindsSettings> lSource = Make<TAllKindsSettings>();
  lSource->Fill();
  const Ref<TAllKindsSettings> lTarget = Make<TAllKindsSettings>();
  const Ref<TAllKindsNested> lOwnNested = Make<TAllKindsNested>();
  // The target has a nested object of its own, so copying into it can be told from taking over the
  // source's pointer.
  lTarget->SetNested(lOwnNested.get());
  AssignPublishedProperties(lTarget.get(), lSource.get(), true);
  EXPECT_EQ(lTarget->Nested(), lOwnNested.get()); // not replaced, its properties copied
  // The source holds 99 here, so 0 means that the deprecated property was skipped.
  EXPECT_EQ(lTarget->Retired(), 0);
  // The name is copied between objects although it is not stored in files.
  EXPECT_EQ(lTarget->Name(), lSource->Name());
  ExpectSameSettings(*lTarget, *lSource, false);
}

TEST(PropertyWalkers, AssignWithoutMatchingPropertyRaisesOnlyWhenAsked)
{
  const Ref<TAllKindsSettings> lTarget = Make<TAllKindsSettings>();
  const Ref<TAllKindsCollection> lSource = Make<TAllKindsCollection>();
  // A collection and the settings object have no matching property. With false that passes
  // silently; with true the same call must raise.
  EXPECT_NO_THROW(AssignPublishedProperties(lTarget.get(), lSource.get(), false));
  try {
    AssignPublishedProperties(lTarget.get(), lSource.get(), true);
    // Reached only if nothing was thrown; without it a missing exception would let the test pass.
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("pSource")));
    EXPECT_TRUE(
        lError.Message().contains(QStringLiteral("Passed source did not match any properties of this object.")));
  }
}

struct TXMLTextCase
{
  bool LineBreak;
  bool UseCDATA;
  const char* CaptionForm; // how the caption appears in the text
};

// The caption is escaped or wrapped in CDATA depending on the two switches, and each form must
// give the same object when read back.
TEST(PropertyWalkers, ObjectRoundTripsThroughXMLText)
{
  const TXMLTextCase lCases[] = {
      {true, false, "<Caption>Hello &amp; &lt;welcome&gt;</Caption>"},
      {false, true, "<Caption><![CDATA[Hello & <welcome>]]></Caption>"},
      {true, true, "<Caption>Hello &amp; &lt;welcome&gt;</Caption>"}, // line breaks win over CDATA
  };
  const Ref<TAllKindsSettings> lWritten = Make<TAllKindsSettings>();
  lWritten->Fill();
  for (const TXMLTextCase& lCase : lCases) {
    SCOPED_TRACE(lCase.CaptionForm);
    const QString lText = TQIVXMLDomElement::GetXMLStringByObject(lWritten.get(), QStringLiteral("Settings"),
                                                                  lCase.LineBreak, lCase.UseCDATA);
    // The root element takes the name passed in, while the class name goes into its Type
    // attribute.
    EXPECT_TRUE(lText.startsWith(QStringLiteral("<Settings Type=\"TAllKindsSettings\">"))) << lText.toStdString();
    EXPECT_TRUE(lText.contains(QString::fromUtf8(lCase.CaptionForm))) << lText.toStdString();
    // No value in the filled object contains a line break, so one in the text can only come from
    // the layout.
    EXPECT_EQ(lText.contains(QLatin1Char('\n')), lCase.LineBreak);
    const Ref<TAllKindsSettings> lRead = Make<TAllKindsSettings>();
    TQIVXMLDomElement::GetObjectByXMLString(lRead.get(), lText);
    ExpectSameSettings(*lRead, *lWritten);
  }
}

} // namespace

#include "TestPropertyWalkers.moc"
