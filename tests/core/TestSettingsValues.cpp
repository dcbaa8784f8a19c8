// One settings value through the XML store: how each kind is stored and read back, string
// attributes, objects created from stored class names, arrays and records.
#include "core/base/Qiv.StringUtils.Cipher.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

// The ordinals count from 0, so vcBlue is 2. The tests compare these numbers as stored text, so
// reordering the enumerators breaks their literals.
enum TValColour : int { vcRed, vcGreen, vcBlue };
// An ordinal is a bit position in the stored set: vfFirst is 1, vfSecond 2, vfThird 4 and vfFourth
// 8. The set of vfFirst and vfThird is therefore stored as 5.
enum TValFlag : int { vfFirst, vfSecond, vfThird, vfFourth };
using TValFlags = TEnumSet<TValFlag, 4>;
QIV_REGISTER_SET_TYPE(TValFlags);

// A value type whose fields are reachable through its meta-object. The property declarations run
// in the same order as the members: the record test expects the stored fields in this order, and
// the tests initialise records by position.
struct TValRecord
{
  Q_GADGET
  Q_PROPERTY(int Width MEMBER Width)
  Q_PROPERTY(QString Caption MEMBER Caption)
  Q_PROPERTY(QUuid Key MEMBER Key)

public:
  int Width = 0;
  QString Caption;
  QUuid Key;
  // Compares field by field, which lets a test check a whole record, or a list of records, in one
  // expectation.
  bool operator==(const TValRecord&) const = default;
};
Q_DECLARE_METATYPE(TValRecord)

class TValNested : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Level READ Level WRITE SetLevel)

public:
  // Q_INVOKABLE exposes the constructor to the meta-object, so an instance can be made from the
  // class description alone.
  Q_INVOKABLE TValNested() = default;
  int Level() const { return fLevel; }
  void SetLevel(int pValue) { fLevel = pValue; }

private:
  int fLevel = 0;
};
// Registration is what makes a stored class name usable: the creation test expects an object for
// "TValNested" and none for a name that was not registered.
QIV_REGISTER_CLASS(TValNested, "Tests.Values");

// Adds no property of its own. Only its meta-object tells it from the base, and that is what the
// creation tests compare to see which class was built.
class TValNestedDerived : public TValNested
{
  Q_OBJECT

public:
  Q_INVOKABLE TValNestedDerived() = default;
};
QIV_REGISTER_CLASS(TValNestedDerived, "Tests.Values");

// Registered, but not a TValNested.
class TValUnrelated : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(int Level READ Level WRITE SetLevel)

public:
  // The class has the same Level property and the same kind of constructor as TValNested. When the
  // creation test sees it refused, the missing inheritance is the only difference left to explain
  // it.
  Q_INVOKABLE TValUnrelated() = default;
  int Level() const { return fLevel; }
  void SetLevel(int pValue) { fLevel = pValue; }

private:
  int fLevel = 0;
};
QIV_REGISTER_CLASS(TValUnrelated, "Tests.Values");

// A counted, self-persisting object that is no TPublishedObject.
class TValCounter : public TInterfacedObject, public virtual IQIVSerializable
{
public:
  int32_t Value = 0;
  // The prefix goes straight in front of the value name. The test finds the value under plain
  // "Count" inside the section "Counter", so the prefix arrives empty there.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override
  {
    pWriter->WriteInteger(pPrefix + QStringLiteral("Count"), Value);
  }
  // Hands on the result of ReadInteger, so the caller learns whether a count was read.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override
  {
    return pReader->ReadInteger(pPrefix + QStringLiteral("Count"), Value);
  }
};
QIV_REGISTER_INTERFACE_TYPE(TValCounter);

// The object whose properties the fixture writes and reads by name. Each property stands for one
// kind of value or one attribute. Counter has no WRITE accessor, so reading it can only fill the
// object that is already there.
class TValHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(TValColour Colour READ Colour WRITE SetColour)
  Q_PROPERTY(TValFlags Flags READ Flags WRITE SetFlags)
  Q_PROPERTY(QString Password READ Password WRITE SetPassword)
  Q_PROPERTY(QString DataPath READ DataPath WRITE SetDataPath)
  Q_PROPERTY(QString ImportPath READ ImportPath WRITE SetImportPath)
  Q_PROPERTY(TValNested* Child READ Child WRITE SetChild)
  Q_PROPERTY(TValCounter* Counter READ Counter)
  Q_PROPERTY(QVariant Anything READ Anything WRITE SetAnything)
  Q_PROPERTY(QList<int> Numbers READ Numbers WRITE SetNumbers)

public:
  Q_INVOKABLE TValHolder() = default;
  TValColour Colour() const { return fColour; }
  void SetColour(TValColour pValue) { fColour = pValue; }
  TValFlags Flags() const { return fFlags; }
  void SetFlags(TValFlags pValue) { fFlags = pValue; }
  QString Password() const { return fPassword; }
  void SetPassword(const QString& pValue) { fPassword = pValue; }
  QString DataPath() const { return fDataPath; }
  void SetDataPath(const QString& pValue) { fDataPath = pValue; }
  QString ImportPath() const { return fImportPath; }
  void SetImportPath(const QString& pValue) { fImportPath = pValue; }
  TValNested* Child() const { return fChild.get(); }
  // fChild is a counted reference, so the holder shares ownership with whoever passed the object.
  // Passing nullptr empties the property and drops the holder's reference.
  void SetChild(TValNested* pValue) { fChild = pValue; }
  TValCounter* Counter() const { return fCounter.get(); }
  QVariant Anything() const { return fAnything; }
  void SetAnything(const QVariant& pValue) { fAnything = pValue; }
  QList<int> Numbers() const { return fNumbers; }
  void SetNumbers(const QList<int>& pValue) { fNumbers = pValue; }

private:
  TValColour fColour = vcRed;
  TValFlags fFlags;
  QString fPassword;
  QString fDataPath;
  QString fImportPath;
  Ref<TValNested> fChild;
  // Made together with the holder and never reassigned, so Counter() does not return null.
  Ref<TValCounter> fCounter = Make<TValCounter>();
  QVariant fAnything;
  QList<int> fNumbers;
};
QIV_REGISTER_CLASS(TValHolder, "Tests.Values");
// The key is wider than 16 bits. The encryption test expects the text that the low 16 bits alone
// give, so a new key here needs the matching constant there.
QIV_PROPERTY_ATTRIBUTES(TValHolder, "Password", TQIVEncryptAttribute(0x14B1D));
// DataPath is converted both ways: the placeholder form goes into the store and the full path
// comes back.
QIV_PROPERTY_ATTRIBUTES(TValHolder, "DataPath", TQIVPathAttribute());
// ImportPath is converted on reading only; writing stores the path as it stands.
QIV_PROPERTY_ATTRIBUTES(TValHolder, "ImportPath", TQIVPathReadOnlyAttribute());

namespace {

const QString cName = QStringLiteral("V");

// Google Test builds a new fixture object for each test, so every test starts with a fresh store
// and holder. Tests that loop over cases share one store and have to erase the section between
// cases themselves.
class SettingsValues : public ::testing::Test
{
protected:
  Ref<TXMLOptionsReaderWriter> fStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  Ref<TValHolder> fHolder = Make<TValHolder>();

  // Drops the result of ReadString, so it does not report whether the name was there. An empty
  // name asks for the text of the current section itself, which the test of the array that ends
  // early relies on.
  QString StoredText(const QString& pName = cName)
  {
    QString lText;
    fStore->ReadString(pName, lText);
    return lText;
  }
  // Lists the sections directly below pSection and puts the cursor back where it was. A section
  // that does not exist gives "<missing>", so it cannot be mistaken for an existing section
  // without children, which gives an empty list.
  QStringList ChildNames(const QString& pSection)
  {
    QStringList lNames;
    if (!fStore->MoveToChildSection(pSection, coNever))
      return {QStringLiteral("<missing>")};
    // Moving to the first child goes one level down and the siblings lie on that same level, so
    // one step to the parent undoes the whole walk. Without a child the cursor has not moved, and
    // that step must not be taken.
    if (fStore->MoveToFirstChild()) {
      do
        lNames.append(fStore->ReadCurrentName());
      while (fStore->MoveToNextSibling());
      fStore->MoveToParentSection();
    }
    fStore->MoveToParentSection();
    return lNames;
  }
  // A name that is no property has the index -1, for which Qt returns an invalid QMetaProperty. A
  // misspelled name therefore shows up only in what the calls below do with it.
  QMetaProperty HolderProperty(const char* pName)
  {
    return fHolder->metaObject()->property(fHolder->metaObject()->indexOfProperty(pName));
  }
  // Passes the property and the instance along with the value, so attributes such as encryption
  // can take effect. The plain value tests leave both out.
  void WriteHolderProperty(const char* pName)
  {
    const QMetaProperty lProperty = HolderProperty(pName);
    WriteRttiValue(fStore.get(), lProperty, lProperty.metaType(), lProperty.read(fHolder.get()), fHolder.get(),
                   QString::fromLatin1(pName));
  }
  // lValue is a local copy that is dropped on return. What was read reaches a test only through
  // the holder, by its setter or inside the object a property points to, so the tests check the
  // holder's getters afterwards.
  bool ReadHolderProperty(const char* pName)
  {
    const QMetaProperty lProperty = HolderProperty(pName);
    QVariant lValue = lProperty.read(fHolder.get());
    return ReadRttiValue(fStore.get(), lProperty.metaType(), lProperty, lValue, fHolder.get(),
                         QString::fromLatin1(pName));
  }
};

struct TSimpleCase
{
  QVariant Value;
  QString Stored; // the value's text in the store
};

// Every simple kind is stored in its text form and reads back, without property or
// instance, into a value of its type.
TEST_F(SettingsValues, SimpleKindsRoundTripInTheirTextForm)
{
  const QUuid lGuid = QUuid::fromString(QStringLiteral("{3af432a2-a396-11de-8aba-a2f555d89593}"));
  // Unsigned 32-bit values are stored as signed ones: 4000000000 - 4294967296 = -294967296 is the
  // stored text, yet 4000000000 must come back. A QChar is stored as its code, 0x20AC = 8364, a
  // GUID in upper case with braces, and the set as 1 + 4 = 5.
  const TSimpleCase lCases[] = {
      {QVariant(true), QStringLiteral("True")},
      {QVariant(false), QStringLiteral("False")},
      {QVariant(-7), QStringLiteral("-7")},
      {QVariant(4000000000u), QString::number(int32_t(4000000000u))},
      {QVariant::fromValue<short>(-3), QStringLiteral("-3")},
      {QVariant::fromValue<quint8>(200), QStringLiteral("200")},
      {QVariant::fromValue(QChar(0x20AC)), QStringLiteral("8364")},
      {QVariant::fromValue<qint64>(5000000000LL), QStringLiteral("5000000000")},
      {QVariant::fromValue<qint64>(-5000000000LL), QStringLiteral("-5000000000")},
      {QVariant::fromValue<quint64>(6000000000ULL), QStringLiteral("6000000000")},
      {QVariant(0.1), QStringLiteral("0.1")},
      {QVariant(45000.5), QStringLiteral("45000.5")},
      {QVariant(0.5f), QStringLiteral("0.5")},
      {QVariant(QStringLiteral("Gr\u00FC\u00DFe <&> \"x\"")), QStringLiteral("Gr\u00FC\u00DFe <&> \"x\"")},
      {QVariant::fromValue(lGuid), QStringLiteral("{3AF432A2-A396-11DE-8ABA-A2F555D89593}")},
      {QVariant::fromValue(vcBlue), QStringLiteral("2")},
      {QVariant::fromValue(TValFlags{vfFirst, vfThird}), QStringLiteral("5")},
  };
  for (const TSimpleCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Value.metaType().name());
    SCOPED_TRACE(lCase.Stored.toStdString());
    // All cases use the same name, so the text of the previous case must be gone before the next
    // one is written.
    fStore->EraseCurrentSection();
    WriteRttiValue(fStore.get(), {}, lCase.Value.metaType(), lCase.Value, nullptr, cName);
    EXPECT_EQ(StoredText(), lCase.Stored);
    // Holds the default value of the type, so any other value can only have come from the store.
    QVariant lRead(lCase.Value.metaType());
    EXPECT_TRUE(ReadRttiValue(fStore.get(), lCase.Value.metaType(), {}, lRead, nullptr, cName));
    EXPECT_EQ(lRead, lCase.Value);
  }
}

// Nothing is written beforehand. The array cases show that a missing section is not an empty
// array: here the old elements stay and the result is false, while a stored empty array reads as
// true and clears the value.
TEST_F(SettingsValues, MissingValueReadsFalseAndKeepsTheValue)
{
  const QVariant lCases[] = {QVariant(true),
                             QVariant(5),
                             QVariant::fromValue<qint64>(9),
                             QVariant(2.5),
                             QVariant(QStringLiteral("x")),
                             QVariant::fromValue(vcGreen),
                             QVariant::fromValue(QUuid::createUuid()),
                             QVariant(QStringList{QStringLiteral("a")}),
                             QVariant::fromValue(QList<int>{1, 2})};
  for (const QVariant& lCase : lCases) {
    SCOPED_TRACE(lCase.metaType().name());
    QVariant lValue = lCase;
    EXPECT_FALSE(ReadRttiValue(fStore.get(), lCase.metaType(), {}, lValue, nullptr, cName));
    EXPECT_EQ(lValue, lCase);
  }
}

// Text that is present but malformed raises an exception, unlike a missing value, which just reads
// as false.
TEST_F(SettingsValues, GuidTextThatIsNoGuidRaisesConversionError)
{
  fStore->WriteString(cName, QStringLiteral("{not-a-guid}"));
  QVariant lValue = QVariant::fromValue(QUuid());
  EXPECT_THROW(ReadRttiValue(fStore.get(), lValue.metaType(), {}, lValue, nullptr, cName), EConvertError);
}

TEST_F(SettingsValues, EnumerationAndSetAreAssignedToTheWritablePropertyAsOrdinals)
{
  // The numbers are written directly, not by WriteRttiValue, so this checks the reading side on
  // its own: 2 is vcBlue, 5 is 1 + 4.
  fStore->WriteInteger(QStringLiteral("Colour"), 2);
  fStore->WriteInteger(QStringLiteral("Flags"), 5);
  EXPECT_TRUE(ReadHolderProperty("Colour"));
  EXPECT_TRUE(ReadHolderProperty("Flags"));
  EXPECT_EQ(fHolder->Colour(), vcBlue);
  EXPECT_EQ(fHolder->Flags(), (TValFlags{vfFirst, vfThird}));

  // A registered property name ("Owner.Flags") names the instance's property by its last part.
  fHolder->SetFlags({});
  // The store is searched for the full name "Owner.Flags", while the setter called is that of
  // "Flags". 8 is the bit of vfFourth; the set was emptied before, so the value must come from
  // this read.
  fStore->WriteInteger(QStringLiteral("Owner.Flags"), 8);
  const QMetaProperty lProperty = HolderProperty("Flags");
  QVariant lValue = lProperty.read(fHolder.get());
  EXPECT_TRUE(ReadRttiValue(fStore.get(), lProperty.metaType(), lProperty, lValue, fHolder.get(),
                            QStringLiteral("Owner.Flags")));
  EXPECT_EQ(fHolder->Flags(), TValFlags{vfFourth});
}

// vfSecond and vfFourth give 2 + 8 = 10. If the empty set passed as the value were used, the text
// would not be "10".
TEST_F(SettingsValues, SetIsWrittenFromTheInstanceProperty)
{
  fHolder->SetFlags({vfSecond, vfFourth});
  const QMetaProperty lProperty = HolderProperty("Flags");
  // The value passed is stale; the instance's property is what counts.
  WriteRttiValue(fStore.get(), lProperty, lProperty.metaType(), QVariant::fromValue(TValFlags{}), fHolder.get(),
                 QStringLiteral("Flags"));
  EXPECT_EQ(StoredText(QStringLiteral("Flags")), QStringLiteral("10"));
}

struct TSecretCase
{
  QString Plain;
  QString Back; // what reading gives
};

TEST_F(SettingsValues, EncryptedStringIsStoredAsUpperCaseHexAndReadsBack)
{
  // The omega has no place in Windows-1252 and comes back as a question mark. It still takes one
  // byte, so the length check below holds for it too.
  const TSecretCase lCases[] = {
      {QStringLiteral("s3cret pass"), QStringLiteral("s3cret pass")},
      {QStringLiteral("\u20ACuro \u00E4"), QStringLiteral("\u20ACuro \u00E4")}, // inside Windows-1252
      {QStringLiteral("\u03A9mega"), QStringLiteral("?mega")},                  // outside: does not survive
      {QString(), QString()},
  };
  // The star also accepts empty text, which the last case needs.
  const QRegularExpression lHex(QStringLiteral("^([0-9A-F]{2})*$"));
  for (const TSecretCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Plain.toStdString());
    fHolder->SetPassword(lCase.Plain);
    WriteHolderProperty("Password");
    const QString lStored = StoredText(QStringLiteral("Password"));
    EXPECT_TRUE(lHex.match(lStored).hasMatch()) << lStored.toStdString();
    // Each character here becomes one byte and so two hex digits: "s3cret pass" has 11 characters
    // and is stored as 22 digits.
    EXPECT_EQ(lStored.size(), 2 * lCase.Plain.size());
    EXPECT_EQ(lStored, EncryptString(lCase.Plain, 0x4B1D)); // the low 16 bits of the key
    // Overwrites the plain text, so the comparison below passes only if reading really sets the
    // property, also for the empty password.
    fHolder->SetPassword(QStringLiteral("changed"));
    EXPECT_TRUE(ReadHolderProperty("Password"));
    EXPECT_EQ(fHolder->Password(), lCase.Back);
  }
}

TEST_F(SettingsValues, PathAttributesPlaceholderOnWritingExpandOnReading)
{
  const QString lPath = QDir::homePath() + QStringLiteral("/settings-test/file.db");
  const QString lNormalized = TPath::NormalizeSpecialFolder(lPath);
  // If the path has no placeholder form, stored and expanded text are the same and the test could
  // not tell the two attributes apart.
  if (lNormalized == lPath)
    GTEST_SKIP() << "the home folder is no special folder here";
  fHolder->SetDataPath(lPath);
  fHolder->SetImportPath(lPath);
  WriteHolderProperty("DataPath");
  WriteHolderProperty("ImportPath");
  EXPECT_EQ(StoredText(QStringLiteral("DataPath")), lNormalized);
  EXPECT_EQ(StoredText(QStringLiteral("ImportPath")), lPath);

  // Writing left the full path in ImportPath, so the placeholder form is put there by hand.
  // Otherwise reading would have nothing to expand.
  fStore->WriteString(QStringLiteral("ImportPath"), lNormalized);
  fHolder->SetDataPath({});
  fHolder->SetImportPath({});
  EXPECT_TRUE(ReadHolderProperty("DataPath"));
  EXPECT_TRUE(ReadHolderProperty("ImportPath"));
  EXPECT_EQ(fHolder->DataPath(), lPath);
  EXPECT_EQ(fHolder->ImportPath(), TPath::ExpandSpecialFolder(lNormalized));
  EXPECT_EQ(fHolder->ImportPath(), lPath);
}

TEST_F(SettingsValues, RecordIsASectionWithOneValuePerFieldInFieldOrder)
{
  const TValRecord lRecord{640, QStringLiteral("Main"), QUuid::createUuid()};
  // Neither a property nor a type is passed; the type has to come from the value itself.
  WriteRttiValue(fStore.get(), {}, {}, QVariant::fromValue(lRecord), nullptr, cName);
  EXPECT_EQ(ChildNames(cName),
            (QStringList{QStringLiteral("Width"), QStringLiteral("Caption"), QStringLiteral("Key")}));

  // Starts from a default record, so the width, caption and key compared below must all come from
  // the store.
  QVariant lRead = QVariant::fromValue(TValRecord{});
  EXPECT_TRUE(ReadRttiValue(fStore.get(), lRead.metaType(), {}, lRead, nullptr, cName));
  EXPECT_EQ(lRead.value<TValRecord>(), lRecord);
}

struct TArrayCase
{
  QList<int> Written;
  // Filled in advance to show that reading replaces the elements instead of adding to them.
  QList<int> Before; // the value read into
};

TEST_F(SettingsValues, ArrayIsOneItemPerElementAndReadsBackWithItsLength)
{
  // 25 elements exceed both 10 and the doubled 20, so the room has to grow twice, to 40.
  QList<int> lLong;
  for (int i = 0; i < 25; ++i) // beyond the first room of 10 elements and its doubling
    lLong.append(i * 3);
  // Three elements read into a list of five must leave three. The empty array must clear the two
  // elements already there.
  const TArrayCase lCases[] = {
      {{1, 2, 3}, {9, 9, 9, 9, 9}},
      {{}, {4, 5}},
      {lLong, {}},
  };
  for (const TArrayCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Written.size());
    fStore->EraseCurrentSection();
    WriteRttiValue(fStore.get(), {}, {}, QVariant::fromValue(lCase.Written), nullptr, cName);
    // One "Item" is expected per element, so three elements give three equal names. For the empty
    // array the expected list is empty, which also proves that the section was made, since a
    // missing one would give "<missing>".
    EXPECT_EQ(ChildNames(cName), QStringList(lCase.Written.size(), QStringLiteral("Item")));
    QVariant lRead = QVariant::fromValue(lCase.Before);
    EXPECT_TRUE(ReadRttiValue(fStore.get(), lRead.metaType(), {}, lRead, nullptr, cName));
    EXPECT_EQ(lRead.value<QList<int>>(), lCase.Written);
  }
}

TEST_F(SettingsValues, ArrayOfRecordsRoundTrips)
{
  // The second record has a null GUID, which must survive the round trip as well.
  const QList<TValRecord> lRecords{{1, QStringLiteral("a"), QUuid::createUuid()}, {2, QStringLiteral("b"), {}}};
  WriteRttiValue(fStore.get(), {}, {}, QVariant::fromValue(lRecords), nullptr, cName);
  QVariant lRead = QVariant::fromValue(QList<TValRecord>{});
  EXPECT_TRUE(ReadRttiValue(fStore.get(), lRead.metaType(), {}, lRead, nullptr, cName));
  EXPECT_EQ(lRead.value<QList<TValRecord>>(), lRecords);
}

TEST_F(SettingsValues, ArrayEndsAtTheFirstElementThatIsAnObject)
{
  const Ref<TValNested> lObject = Make<TValNested>();
  // The variant holds a bare pointer; lObject keeps the object alive. The 3 after it shows that
  // writing stops at the object and does not merely skip it.
  const QVariantList lElements{QVariant(1), QVariant::fromValue(lObject.get()), QVariant(3)};
  WriteRttiValue(fStore.get(), {}, {}, QVariant(lElements), nullptr, cName);
  EXPECT_EQ(ChildNames(cName), QStringList{QStringLiteral("Item")});
  // The cursor goes into the section and on into its first item, whose own text is then read with
  // an empty name. It is not moved back, as nothing uses the store after this.
  fStore->MoveToChildSection(cName, coNever);
  fStore->MoveToFirstChild();
  EXPECT_EQ(StoredText(QString()), QStringLiteral("1"));
}

// Writing leaves no section behind. Reading reports true even though it ignores the stored 4 and
// keeps 17, so for this kind the result does not mean that a value was taken over.
TEST_F(SettingsValues, UntypedValueIsNeitherWrittenNorRead)
{
  fHolder->SetAnything(QVariant(17));
  WriteHolderProperty("Anything");
  EXPECT_FALSE(fStore->SectionExists(QStringLiteral("Anything")));
  fStore->WriteInteger(QStringLiteral("Anything"), 4);
  EXPECT_TRUE(ReadHolderProperty("Anything"));
  EXPECT_EQ(fHolder->Anything(), QVariant(17));
}

struct TCreationCase
{
  const char* StoredClass;    // nullptr: no class tag
  // Also gives the expected result of the read: false exactly when this is nullptr.
  const QMetaObject* Created; // nullptr: nothing is created
};

TEST_F(SettingsValues, EmptyObjectPropertyGetsAnObjectOfTheStoredClass)
{
  const TCreationCase lCases[] = {
      {"TValNested", &TValNested::staticMetaObject},
      {"TValNestedDerived", &TValNestedDerived::staticMetaObject},
      {nullptr, nullptr},
      {"TValUnrelated", nullptr}, // registered, but not of the property's class
      {"TValNotRegistered", nullptr},
  };
  for (const TCreationCase& lCase : lCases) {
    SCOPED_TRACE(lCase.StoredClass ? lCase.StoredClass : "no class tag");
    fStore->EraseCurrentSection();
    // An object left from the previous case would be read in place, and nothing would be created.
    fHolder->SetChild(nullptr);
    // The class tag belongs to the object's own section, so the cursor must be inside "Child" when
    // it is written.
    fStore->MoveToChildSection(QStringLiteral("Child"), coIfNotExists);
    if (lCase.StoredClass)
      fStore->WriteObjectType(QString::fromLatin1(lCase.StoredClass));
    fStore->WriteInteger(QStringLiteral("Level"), 4);
    fStore->MoveToParentSection();

    EXPECT_EQ(ReadHolderProperty("Child"), lCase.Created != nullptr);
    if (!lCase.Created) {
      EXPECT_EQ(fHolder->Child(), nullptr);
      continue;
    }
    ASSERT_NE(fHolder->Child(), nullptr);
    // Compares the exact class. A derived class is accepted for the TValNested property and must
    // not be replaced by its base.
    EXPECT_EQ(fHolder->Child()->metaObject(), lCase.Created);
    EXPECT_EQ(fHolder->Child()->Level(), 4);
    // The code that created the object must have given up its own reference; a count of 2 would
    // keep the object alive after the holder is gone.
    EXPECT_EQ(fHolder->Child()->RefCount(), 1); // owned by the property alone
  }
}

TEST_F(SettingsValues, ObjectCreatedWithoutPropertyIsHandedToTheCaller)
{
  fStore->MoveToChildSection(QStringLiteral("Child"), coIfNotExists);
  fStore->WriteObjectType(QStringLiteral("TValNestedDerived"));
  fStore->WriteInteger(QStringLiteral("Level"), 9);
  fStore->MoveToParentSection();
  // A typed null pointer: there is no property here, so the variant's type alone says which class
  // is wanted.
  QVariant lValue = QVariant::fromValue<TValNested*>(nullptr);
  EXPECT_TRUE(ReadRttiValue(fStore.get(), lValue.metaType(), {}, lValue, nullptr, QStringLiteral("Child")));
  // Adopt takes over the reference that comes with the pointer without adding one, hence the count
  // of 1 below. Without this the caller would have to release the object itself.
  const Ref<TValNested> lObject = Ref<TValNested>::Adopt(lValue.value<TValNested*>());
  ASSERT_NE(lObject, nullptr);
  EXPECT_EQ(lObject->metaObject(), &TValNestedDerived::staticMetaObject);
  EXPECT_EQ(lObject->Level(), 9);
  EXPECT_EQ(lObject->RefCount(), 1);
}

TEST_F(SettingsValues, ExistingObjectIsReadInPlace)
{
  // The test keeps a reference of its own, so the object can still be compared and read even if
  // the holder were to drop it.
  const Ref<TValNested> lChild = Make<TValNested>();
  fHolder->SetChild(lChild.get());
  fStore->MoveToChildSection(QStringLiteral("Child"), coIfNotExists);
  // The stored class differs from that of the existing object. The object must stay all the same,
  // and only its Level is read.
  fStore->WriteObjectType(QStringLiteral("TValNestedDerived"));
  fStore->WriteInteger(QStringLiteral("Level"), 6);
  fStore->MoveToParentSection();
  EXPECT_TRUE(ReadHolderProperty("Child"));
  EXPECT_EQ(fHolder->Child(), lChild.get());
  EXPECT_EQ(lChild->Level(), 6);
}

TEST_F(SettingsValues, SerializableInterfaceWritesAndReadsItselfInItsSection)
{
  fHolder->Counter()->Value = 12;
  WriteHolderProperty("Counter");
  fStore->MoveToChildSection(QStringLiteral("Counter"), coNever);
  EXPECT_EQ(StoredText(QStringLiteral("Count")), QStringLiteral("12"));
  // Replaces the 12 just written, so the 30 expected below can only come from reading the store.
  fStore->WriteInteger(QStringLiteral("Count"), 30);
  fStore->MoveToParentSection();
  EXPECT_TRUE(ReadHolderProperty("Counter"));
  EXPECT_EQ(fHolder->Counter()->Value, 30);
}

// The cursor is back where it was after every kind of section value, also when reading
// fails inside.
TEST_F(SettingsValues, SectionsAreLeftAfterEveryValue)
{
  // A named section below the root makes mistakes visible in both directions: a section left open
  // and one step too many to the parent both change the current name.
  fStore->MoveToChildSection(QStringLiteral("Outer"), coIfNotExists);
  fHolder->SetNumbers({1, 2});
  // Child has not been set, so a null object is among the values written.
  for (const char* lName : {"Numbers", "Child", "Counter"})
    WriteHolderProperty(lName);
  WriteRttiValue(fStore.get(), {}, {}, QVariant::fromValue(TValRecord{}), nullptr, QStringLiteral("Rec"));
  EXPECT_EQ(fStore->ReadCurrentName(), QStringLiteral("Outer"));
  for (const char* lName : {"Numbers", "Child", "Counter"})
    ReadHolderProperty(lName);
  QVariant lRecord = QVariant::fromValue(TValRecord{});
  ReadRttiValue(fStore.get(), lRecord.metaType(), {}, lRecord, nullptr, QStringLiteral("Rec"));
  EXPECT_EQ(fStore->ReadCurrentName(), QStringLiteral("Outer"));

  // Builds an array of one record by hand whose Key is no GUID. The exception then arises two
  // sections deep, in "Item" within "Bad", and both must be left on the way out.
  fStore->MoveToChildSection(QStringLiteral("Bad"), coIfNotExists);
  fStore->MoveToChildSection(QStringLiteral("Item"), coAlways);
  fStore->WriteString(QStringLiteral("Key"), QStringLiteral("no guid"));
  // One step leaves "Item" and the next leaves "Bad", so the read starts from "Outer".
  fStore->MoveToParentSection();
  fStore->MoveToParentSection();
  QVariant lRecords = QVariant::fromValue(QList<TValRecord>{});
  EXPECT_THROW(ReadRttiValue(fStore.get(), lRecords.metaType(), {}, lRecords, nullptr, QStringLiteral("Bad")),
               EConvertError);
  EXPECT_EQ(fStore->ReadCurrentName(), QStringLiteral("Outer"));
}

// A store that cannot create sections (the registry reader) reads no field of a record whose
// section is missing, and the cursor stays where it was.
TEST(SettingsValuesRegistry, RecordWithoutSectionReadsNoFieldAndKeepsThePosition)
{
  TRegistryTestFolder lRegistry;
  const QString lPath = QStringLiteral("Software\\QIV Software\\ValueRules");
  HKEY lKey{};
  // Only "Outer" is created. "Bounds", the section the record is looked for in, stays absent.
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, lPath + QStringLiteral("\\Outer"), KEY_ALL_ACCESS, &lKey),
            ERROR_SUCCESS);
  // "Width" is also a field name of the record. If the missing section were ignored and the fields
  // read from the current one, the record would get 7 instead of keeping its 5.
  ASSERT_EQ(RegSetValueEx(lKey, QStringLiteral("Width"), REG_SZ, RegStringData(QStringLiteral("7"))), ERROR_SUCCESS);
  RegCloseKey(lKey);

  const auto lReader = Make<TSimpleRegistryOptionsReader>(QStringLiteral("Options"), HKEY_LOCAL_MACHINE, lPath);
  ASSERT_TRUE(lReader->MoveToChildSection(QStringLiteral("Outer"), coNever));
  const TValRecord lBefore{5, QStringLiteral("keep"), {}};
  QVariant lRecord = QVariant::fromValue(lBefore);
  EXPECT_FALSE(ReadRttiValue(lReader.get(), lRecord.metaType(), {}, lRecord, nullptr, QStringLiteral("Bounds")));
  EXPECT_EQ(lRecord.value<TValRecord>(), lBefore);
  // Starts at a value other than the stored 7, so the check below shows that the number was really
  // read from "Outer".
  int32_t lWidth = 0;
  EXPECT_TRUE(lReader->ReadInteger(QStringLiteral("Width"), lWidth)); // still inside "Outer"
  EXPECT_EQ(lWidth, 7);
}

} // namespace

#include "TestSettingsValues.moc"
