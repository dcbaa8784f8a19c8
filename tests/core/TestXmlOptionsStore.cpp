// The XML settings store: the section cursor, typed values and their conversion errors,
// string lists and class tags, the saved text (indented or not, CDATA), round trips of
// awkward texts through the file, the exclusive lock (in this process and against a
// child), damaged files kept aside before the next save, a failed save that leaves the
// old file intact, backups, the file-name setter and IsRemote.
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"
#include "tests/platform/EventLogTestFolder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QScopeGuard>
#include <sys/file.h>
#include <sys/wait.h>

namespace {

// Exercises the XML settings store from its section cursor up to the files it saves, with each
// test in its own folder. The fixture routes warnings and error dialogs into recorders and reads
// the event log back, so a test can check what was reported as well as what was written. Most file
// tests follow one path: prepare a file, open a store on it, change a value, call
// EnsureWriteSettings, then compare the bytes and the folder's entries. Loading problems leave an
// empty document and the refused file is renamed at the next save, while failed saves must leave
// the old file as it was. Other processes, a file-size limit and injected faults produce the
// failures that ordinary input cannot.
class TRecordedMessages : public TAbstractMessageHandler
{
public:
  QStringList Warnings;

protected:
  // Keeps warnings and drops other levels, so a test can compare the exact number of warnings.
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel pLevel, const QString&) override
  {
    if (pLevel == mlWarning)
      Warnings.append(pMessage);
  }
};

// Stands in for the dialog host: error messages are collected and no window is opened. The title
// is dropped, since the tests look at the message alone.
class TRecordedDialogs : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString&, const QString& pMessage) override { Shown.append(pMessage); }
  QStringList Shown;
};

// Gives each test a folder, an event log folder and the two recorders, and takes the recorders out
// again afterwards, because the message manager and the dialog host are process-wide.
class XmlOptionsStore : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    // The base set-up comes first, since the tests build their paths in its folder.
    TFileTestFolder::SetUp();
    TWindowsEventLog::Finalize();
    fMessages = Make<TRecordedMessages>();
    fMessages->SetMessageLevel(mlWarning);
    TMessageManager::Enregister(fMessages);
    fDialogs = Make<TRecordedDialogs>();
    TDialog::SetHost(fDialogs);
  }
  void TearDown() override
  {
    // A fault that was armed but never reached would otherwise strike in a later test.
    TFaultInjection::Clear();
    TDialog::SetHost(nullptr);
    TMessageManager::Deregister(fMessages);
    TWindowsEventLog::Finalize();
  }

  // Note the order: the constructor takes exclusive, raise, backups, indent, while this helper
  // puts indent first as the argument most tests vary. With pRaise false a failed save is written
  // to the event log instead of being thrown.
  static Ref<TXMLOptionsReaderWriter> Store(const QString& pFile, bool pIndent = true, bool pExclusive = false,
                                            bool pRaise = true, int pBackups = 0)
  {
    return Make<TXMLOptionsReaderWriter>(pFile, S("Settings"), pExclusive, pRaise, pBackups, pIndent);
  }

  // Messages of the event log entries of one type.
  static QStringList EventLogTexts(int32_t pType)
  {
    TQIVEventLog lLog(S("Application"), S("Reader"));
    QStringList lTexts;
    // An empty log returns early, because the range read below starts at entry 1 and would have no
    // valid end.
    if (lLog.Entries() == 0)
      return lTexts;
    for (const auto& lEntry : lLog.ReadLogEntries(1, lLog.Entries()))
      if (lEntry->EventType() == pType)
        lTexts.append(lEntry->MessageText());
    return lTexts;
  }

  // Files only, sorted by name. Hidden names are included so a leftover temporary file is noticed,
  // and QDir::System so that a FIFO is listed.
  QStringList FolderEntries() const
  {
    return QDir(fFolder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  TEventLogTestFolder fEventLog;
  Ref<TRecordedMessages> fMessages;
  Ref<TRecordedDialogs> fDialogs;
};

// --- The cursor --------------------------------------------------------------------------------

TEST_F(XmlOptionsStore, SectionPathsCreateNestedSectionsAndTheRootNameMovesOntoTheRoot)
{
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString(), false);
  // Both parts are created on the way and the cursor ends on the last one, B.
  EXPECT_TRUE(lStore->MoveToChildSection(S("A\\B"), coIfNotExists));
  EXPECT_EQ(lStore->ReadCurrentName(), S("B"));
  lStore->MoveToParentSection();
  EXPECT_EQ(lStore->ReadCurrentName(), S("A"));
  lStore->MoveToParentSection();
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
  lStore->MoveToParentSection(); // stays on the document element
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));

  // The root's own name (letter case ignored) names the root, not a new child.
  EXPECT_TRUE(lStore->MoveToChildSection(S("SETTINGS\\a"), coNever));
  // Asked for as "a" but reported as "A": the lookup ignores letter case and the element keeps its
  // own spelling.
  EXPECT_EQ(lStore->ReadCurrentName(), S("A"));
  // A missing part stops where the last step put the cursor.
  lStore->MoveToFirstLevelSection();
  // A is entered, Missing is not found, and C is never tried. The caller gets false with the
  // cursor on A, so it has to move back itself.
  EXPECT_FALSE(lStore->MoveToChildSection(S("A\\Missing\\C"), coNever));
  EXPECT_EQ(lStore->ReadCurrentName(), S("A"));

  lStore->MoveToFirstLevelSection();
  EXPECT_TRUE(lStore->MoveToChildSection(S("Item"), coAlways));
  lStore->MoveToParentSection();
  // coAlways adds a second Item although one exists, which the two <Item/> elements in the text
  // below confirm. coIfNotExists would have entered the first.
  EXPECT_TRUE(lStore->MoveToChildSection(S("Item"), coAlways));
  // An empty path means the current section, which exists by definition.
  EXPECT_TRUE(lStore->SectionExists(QString()));
  // The cursor is inside the second Item here, so A is not among its children. After moving to the
  // parent the same question gives true.
  EXPECT_FALSE(lStore->SectionExists(S("A")));
  lStore->MoveToParentSection();
  EXPECT_TRUE(lStore->SectionExists(S("a")));
  EXPECT_EQ(lStore->GetXMLBytes(),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><A><B/></A><Item/><Item/></Settings>\n"));

  // Walking the children: first child, then siblings.
  ASSERT_TRUE(lStore->MoveToFirstChild());
  // Starts with the first child already entered, because MoveToNextSibling moves on before the
  // name is read. When it returns false the cursor is still on a child, so one step up reaches the
  // root.
  QStringList lNames{lStore->ReadCurrentName()};
  while (lStore->MoveToNextSibling())
    lNames.append(lStore->ReadCurrentName());
  EXPECT_EQ(lNames, (QStringList{S("A"), S("Item"), S("Item")}));
  lStore->MoveToParentSection();
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
}

TEST_F(XmlOptionsStore, EraseAndDeleteKeepTheSectionsAttributes)
{
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString(), true);
  lStore->MoveToChildSection(S("Sec"), coIfNotExists);
  lStore->WriteObjectType(S("TFoo"));
  // The last argument true stores the number as an attribute of the section, not as a child
  // element.
  lStore->WriteFloat(S("AppVersion"), 9.25, true);
  lStore->WriteInteger(S("X"), 1);
  // Adds a second, empty X beside the one holding 1, so the deletion below has two candidates.
  // What remains must be <X>1</X>.
  lStore->MoveToChildSection(S("X"), coAlways);
  lStore->MoveToParentSection();
  lStore->DeleteOption(S("x")); // the last one of that name
  EXPECT_EQ(lStore->GetXMLString(false, QString()), S("<Sec Type=\"TFoo\" AppVersion=\"9.25\"><X>1</X></Sec>"));
  // Removes the section's children while Type and AppVersion stay readable, as the following reads
  // show.
  lStore->EraseCurrentSection();
  EXPECT_EQ(lStore->ReadObjectType(), S("TFoo"));
  double lVersion = 0;
  EXPECT_TRUE(lStore->ReadFloat(S("AppVersion"), lVersion, true));
  EXPECT_EQ(lVersion, 9.25);
  EXPECT_EQ(lStore->GetXMLString(true, S("sec")), S("<Sec Type=\"TFoo\" AppVersion=\"9.25\"/>"));
}

// --- Values --------------------------------------------------------------------------------------

TEST_F(XmlOptionsStore, ConversionErrorsGoToTheHandlerAndReadAsZero)
{
  Ref<TXMLOptionsReaderWriter> lStore = Store(PathOf(S("s.xml")));
  // Five elements with a text that is neither a boolean nor a number.
  for (const char* lName : {"B", "I", "L", "F", "AppVersion"})
    lStore->WriteString(S(lName), S("abc"));
  QStringList lCalls;
  lStore->SetOnConvertException([&](TObject* pSender, const QString& pName, const EConvertError&) {
    EXPECT_EQ(pSender, static_cast<TObject*>(lStore.get()));
    lCalls.append(pName);
  });
  // The start values are not zero, so the zeros checked below must have been set by the failed
  // reads.
  bool lBool = true;
  int32_t lInt = 5;
  int64_t lInt64 = 5;
  double lFloat = 5;
  EXPECT_FALSE(lStore->ReadBool(S("B"), lBool));
  EXPECT_FALSE(lStore->ReadInteger(S("I"), lInt));
  EXPECT_FALSE(lStore->ReadInt64(S("L"), lInt64));
  EXPECT_FALSE(lStore->ReadFloat(S("F"), lFloat, false));
  // One call per failed read, each with the name of the value and in the order of reading.
  EXPECT_EQ(lCalls, (QStringList{S("B"), S("I"), S("L"), S("F")}));
  EXPECT_EQ(std::make_tuple(lBool, lInt, lInt64, lFloat), std::make_tuple(false, 0, int64_t(0), 0.0));

  // A failed AppVersion read leaves the last version alone; a missing one sets it to 0.
  lStore->WriteFloat(S("AppVersion"), 9.5, true);
  // An attribute and an element may share the name AppVersion. The flag picks the attribute with
  // 9.5 here, and the element with "abc" two lines down.
  EXPECT_TRUE(lStore->ReadFloat(S("AppVersion"), lFloat, true));
  EXPECT_EQ(lStore->GetLastReadAppVersion(), 9.5);
  EXPECT_FALSE(lStore->ReadFloat(S("AppVersion"), lFloat, false)); // the element says "abc"
  EXPECT_EQ(lStore->GetLastReadAppVersion(), 9.5);
  lStore->MoveToChildSection(S("Sub"), coIfNotExists);
  lStore->WriteFloat(S("AppVersion"), 9.75, false);
  // The name is matched without regard to letter case, and an element updates the last version
  // just as an attribute does.
  EXPECT_TRUE(lStore->ReadFloat(S("APPVERSION"), lFloat, false));
  EXPECT_EQ(lStore->GetLastReadAppVersion(), 9.75);
  lStore->MoveToChildSection(S("Empty"), coIfNotExists);
  EXPECT_FALSE(lStore->ReadFloat(S("AppVersion"), lFloat, false));
  EXPECT_EQ(lStore->GetLastReadAppVersion(), 0.0);
  lStore->MoveToFirstLevelSection();

  // The default handler writes an error to the event log.
  lStore->SetOnConvertException(&TXMLOptionsReaderWriter::DefaultConvertExceptionHandler);
  EXPECT_FALSE(lStore->ReadInteger(S("I"), lInt));
  const QStringList lErrors = EventLogTexts(EVENTLOG_ERROR_TYPE);
  // Exactly one entry: the failures above went to the test's own handler and not to the log.
  ASSERT_EQ(lErrors.size(), 1);
  EXPECT_TRUE(lErrors[0].startsWith(
      S("Error while reading settings from configuration file \"%1\".\r\n").arg(PathOf(S("s.xml")))))
      << lErrors[0].toStdString();
  EXPECT_TRUE(lErrors[0].contains(S("\r\nProperty name: I"))) << lErrors[0].toStdString();
}

// Writes values that are awkward for XML, loads them in a second store and expects the same
// values, once with indented text and once with CDATA.
TEST_F(XmlOptionsStore, TypedValuesAndTextsSurviveTheFileInBothForms)
{
  // Among them are "]]>", which would end a CDATA section early, a carriage return, which an XML
  // parser turns into a line feed unless it is escaped, and texts of white space alone, which
  // indentation must not disturb.
  const QString lTexts[] = {
      S("plain"),
      S("<&>\"' and ]]> inside"),
      S(" leading and trailing "),
      S(" "),
      S("\t \t"),
      S("line\r\nbreaks\rand\nmore"),
      S("tab\there"),
      QString(QChar(cFileNameByteFirst)) + S("file-name byte") + QChar(u'\xEFA9'),
      QString(QChar(TXMLFileStream::cEscapeChar)) + S("E000"),
      S("emoji \xF0\x9F\x98\x80 and \xC3\xA9"),
      QString(),
  };
  const QString lFile = PathOf(S("name") + QChar(u'\xEFA9') + S(".xml")); // byte A9: not UTF-8
  // QTemporaryDir cannot remove a name that is not UTF-8.
  const auto lCleanup = qScopeGuard([&] { ::unlink(EncodeFileName(lFile).constData()); });
  for (const bool lIndent : {true, false}) {
    SCOPED_TRACE(lIndent ? "indented" : "CDATA");
    {
      // In its own block, so this store is gone before the next one loads the file. In the second
      // pass the file of the first pass is loaded and its values are replaced.
      Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, lIndent);
      lStore->MoveToChildSection(S("Values"), coIfNotExists);
      lStore->WriteBool(S("B"), true);
      // The smallest 32-bit number, written as a difference because 2147483648 by itself is no
      // int.
      lStore->WriteInteger(S("I"), -2147483647 - 1);
      lStore->WriteInt64(S("L"), 9000000000000000000LL);
      // 0.1 has no exact binary form, so it compares equal only if enough digits are written.
      lStore->WriteFloat(S("F"), 0.1, false);
      lStore->WriteFloat(S("M"), -1.5e300, true);
      for (size_t i = 0; i < std::size(lTexts); ++i)
        lStore->WriteString(S("S") + QString::number(i), lTexts[i]);
      lStore->EnsureWriteSettings(false);
    }
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, lIndent);
    EXPECT_TRUE(lStore->LastXMLParseError().isEmpty()) << lStore->LastXMLParseError().toStdString();
    ASSERT_TRUE(lStore->MoveToChildSection(S("values"), coNever));
    bool lBool = false;
    int32_t lInt = 0;
    int64_t lInt64 = 0;
    double lFloat = 0;
    double lMeta = 0;
    EXPECT_TRUE(lStore->ReadBool(S("B"), lBool) && lBool);
    EXPECT_TRUE(lStore->ReadInteger(S("I"), lInt));
    EXPECT_EQ(lInt, -2147483647 - 1);
    EXPECT_TRUE(lStore->ReadInt64(S("L"), lInt64));
    EXPECT_EQ(lInt64, 9000000000000000000LL);
    EXPECT_TRUE(lStore->ReadFloat(S("F"), lFloat, false));
    EXPECT_EQ(lFloat, 0.1);
    EXPECT_TRUE(lStore->ReadFloat(S("M"), lMeta, true));
    EXPECT_EQ(lMeta, -1.5e300);
    for (size_t i = 0; i < std::size(lTexts); ++i) {
      QString lValue;
      EXPECT_TRUE(lStore->ReadString(S("S") + QString::number(i), lValue));
      EXPECT_EQ(lValue, lTexts[i]) << i;
    }
    QString lMissing = S("x");
    // A missing string gives false and also empties the output, so the "x" put there before does
    // not survive.
    EXPECT_FALSE(lStore->ReadString(S("Missing"), lMissing));
    EXPECT_TRUE(lMissing.isEmpty());
  }
}

// A character that cannot be stored is replaced when written, so that the file still parses. The
// loss is visible in the value read back.
TEST_F(XmlOptionsStore, CharactersTheFileCannotCarryBecomeQuestionMarks)
{
  const QString lFile = PathOf(S("s.xml"));
  struct TCase
  {
    QString Value;
    QString Stored;
  };
  const TCase lCases[] = {
      {S("a") + QChar(0xFFFF) + S("b"), S("a?b")},
      {QChar(0x200E) + S("x") + QChar(0xFDD0), S("?x?")},
      {S("nul") + QChar(0x0001) + QChar(0x001F), S("nul??")},
      {S("lone") + QChar(0xD800), S("lone?")},
      {QChar(0x0005), S("?")},
  };
  {
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, false);
    for (size_t i = 0; i < std::size(lCases); ++i)
      lStore->WriteString(S("V") + QString::number(i), lCases[i].Value);
    lStore->EnsureWriteSettings(false);
  }
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, false);
  // The point of the replacement: the saved file loads without a parse error.
  ASSERT_TRUE(lStore->LastXMLParseError().isEmpty()) << lStore->LastXMLParseError().toStdString();
  for (size_t i = 0; i < std::size(lCases); ++i) {
    QString lValue;
    EXPECT_TRUE(lStore->ReadString(S("V") + QString::number(i), lValue));
    EXPECT_EQ(lValue, lCases[i].Stored) << i;
  }
}

TEST_F(XmlOptionsStore, StringListsAndClassTags)
{
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString(), true);
  lStore->MoveToChildSection(S("Empty"), coIfNotExists);
  EXPECT_EQ(lStore->ReadObjectType(), cNoClassName);
  // Put there so that WriteStrings has something to remove: it replaces the section's content, and
  // an empty list leaves just the Type tag.
  lStore->WriteInteger(S("Old"), 1);
  lStore->WriteStrings({});
  EXPECT_EQ(lStore->GetXMLString(false, S("Empty")), S("<Empty Type=\"TStringList\"/>"));
  EXPECT_EQ(lStore->ReadObjectType(), S("TStringList"));
  lStore->MoveToParentSection();

  lStore->MoveToChildSection(S("Lines"), coIfNotExists);
  const QStringList lLines{S("one"), QString(), S("three")};
  lStore->WriteStrings(lLines);
  // Writing the items must not leave the cursor on one of them.
  EXPECT_EQ(lStore->ReadCurrentName(), S("Lines"));
  QStringList lRead{S("stale")};
  EXPECT_TRUE(lStore->ReadStrings(lRead));
  // The old line is gone and the empty second line is kept, stored as <Item/>.
  EXPECT_EQ(lRead, lLines);
  EXPECT_EQ(lStore->GetXMLString(true, S("Lines")),
            S("<Lines Type=\"TStringList\">\n  <Item>one</Item>\n  <Item/>\n  <Item>three</Item>\n</Lines>"));
}

// --- The saved text ------------------------------------------------------------------------------

TEST_F(XmlOptionsStore, IndentedSaveIsDeterministicAndRereadsIdentically)
{
  // Two stores writing the same content, attributes in different orders.
  const QString lFiles[] = {PathOf(S("a.xml")), PathOf(S("b.xml"))};
  for (int i = 0; i < 2; ++i) {
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFiles[i], true);
    lStore->MoveToChildSection(S("Options\\Inner"), coIfNotExists);
    // Store 0 writes Zeta before Type and store 1 the other way round. Alpha follows in both, so
    // neither order of writing matches the order in the file.
    const char* lOrder[][2] = {{"Zeta", "Type"}, {"Type", "Zeta"}};
    for (const char* lName : lOrder[i]) {
      if (QLatin1String(lName) == QLatin1String("Type"))
        lStore->WriteObjectType(S("TInner"));
      else
        lStore->WriteFloat(S(lName), 2, true);
    }
    lStore->WriteFloat(S("Alpha"), 1, true);
    lStore->WriteString(S("Name"), S("a b"));
    lStore->MoveToParentSection();
    lStore->WriteBool(S("Flag"), false);
    lStore->EnsureWriteSettings(false);
  }
  // Type comes first and the other attributes follow by name, whatever order they were written in.
  // Without a fixed order, equal settings could give different bytes.
  const QByteArray lExpected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Settings>\n"
                               "  <Options>\n"
                               "    <Inner Type=\"TInner\" Alpha=\"1\" Zeta=\"2\">\n"
                               "      <Name>a b</Name>\n"
                               "    </Inner>\n"
                               "    <Flag>False</Flag>\n"
                               "  </Options>\n"
                               "</Settings>\n";
  EXPECT_EQ(ReadFile(lFiles[0]), lExpected);
  EXPECT_EQ(ReadFile(lFiles[1]), lExpected);

  // Loaded again, the document gives the same bytes; a second save changes nothing.
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFiles[0], true);
  EXPECT_EQ(lStore->GetXMLBytes(), lExpected);
  // Loading and saving must add no white space of its own, otherwise the indentation would grow
  // with each save.
  lStore->EnsureWriteSettings(false);
  EXPECT_EQ(ReadFile(lFiles[0]), lExpected);
}

TEST_F(XmlOptionsStore, IndentAndCDATAExcludeEachOther)
{
  // Without indentation the store starts with CDATA switched on.
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString(), false);
  EXPECT_TRUE(lStore->UseCDATA());
  EXPECT_FALSE(lStore->XMLIndent());
  lStore->WriteString(S("A"), S("first"));
  lStore->WriteString(S("A"), S("second")); // replaces, also as CDATA
  // Switching modes affects later writes only: A stays a CDATA section in the text below while B
  // is plain.
  lStore->SetXMLIndent(true);
  EXPECT_FALSE(lStore->UseCDATA());
  lStore->WriteString(S("B"), S("text"));
  EXPECT_EQ(lStore->GetXMLBytes(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n"
                                              "  <A><![CDATA[second]]></A>\n  <B>text</B>\n</Settings>\n"));
  lStore->SetUseCDATA(true);
  EXPECT_FALSE(lStore->XMLIndent());
  // Replacing works across the modes as well: plain text written before gives way to a CDATA
  // section.
  lStore->WriteString(S("B"), S("again"));
  QString lValue;
  EXPECT_TRUE(lStore->ReadString(S("A"), lValue));
  EXPECT_EQ(lValue, S("second"));
  EXPECT_EQ(lStore->GetXMLString(false, S("B")), S("<B><![CDATA[again]]></B>"));
  // Setting either to false leaves the other alone.
  lStore->SetXMLIndent(false);
  EXPECT_TRUE(lStore->UseCDATA());
}

// Sets a handler and a flag that differ from the defaults first, so that the reset made by Assign
// can be observed.
TEST_F(XmlOptionsStore, AssignReplacesTheContentAndRestoresTheDefaultHandler)
{
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString(), true);
  lStore->SetOnConvertException([](TObject*, const QString&, const EConvertError&) {});
  lStore->SetClearCollectionsOnReading(true);
  lStore->Assign(S("<Root><A x=\"1\"><B>2</B></A><C/></Root>"));
  EXPECT_FALSE(lStore->GetClearCollectionsOnReading());
  using THandler = void (*)(TObject*, const QString&, const EConvertError&);
  const TConvertExceptionEvent lEvent = lStore->GetOnConvertException();
  // target returns null unless the stored callable has exactly this function pointer type, so the
  // lambda set above would fail the next assertion.
  const THandler* lHandler = lEvent.target<THandler>();
  ASSERT_NE(lHandler, nullptr);
  EXPECT_EQ(*lHandler, &TXMLOptionsReaderWriter::DefaultConvertExceptionHandler);
  EXPECT_EQ(lStore->ReadCurrentName(), S("Root"));
  // An empty name means the first child of the document element, so C is not part of the result.
  EXPECT_EQ(lStore->GetXMLString(false, QString()), S("<A x=\"1\"><B>2</B></A>"));
  EXPECT_EQ(lStore->GetXMLString(true, QString()), S("<A x=\"1\">\n  <B>2</B>\n</A>"));
  EXPECT_EQ(lStore->GetXMLString(true, S("Missing")), QString());

  lStore->Assign(S("<broken"));
  EXPECT_FALSE(lStore->LastXMLParseError().isEmpty());
  // After text that does not parse, the document is empty and its root takes the name given to the
  // constructor, not the Root of the content before.
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
}

// --- Files ---------------------------------------------------------------------------------------

TEST_F(XmlOptionsStore, ExclusiveUsageLocksTheFileUntilTheFirstSave)
{
  const QString lFile = PathOf(S("locked.xml"));
  WriteFile(lFile, "<Settings><A>1</A></Settings>");
  Ref<TXMLOptionsReaderWriter> lFirst = Store(lFile, true, true);
  try {
    // The constructor itself must throw, so the temporary never comes to exist.
    Store(lFile, true, true);
    ADD_FAILURE() << "the second exclusive store opened the file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.ErrorCode, uint32_t(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(e.Message().contains(lFile)) << e.Message().toStdString();
  }
  // Another process cannot take the lock either.
  const QByteArray lEncoded = EncodeFileName(lFile);
  const pid_t lChild = ::fork();
  // The child opens the file anew, since a lock taken by flock belongs to the open file
  // description and the inherited one would share it with the parent. It leaves through _exit, so
  // none of the test's destructors run a second time.
  if (lChild == 0) {
    const int lHandle = ::open(lEncoded.constData(), O_RDONLY);
    // EWOULDBLOCK separates a lock held elsewhere from other failures, such as a file that did not
    // open.
    const bool lRefused = ::flock(lHandle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::_exit(lRefused ? 0 : 1);
  }
  int lStatus = -1;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_TRUE(WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0);
  // Stores without exclusive usage read the file all the same.
  Ref<TXMLOptionsReaderWriter> lReader = Store(lFile, true);
  int32_t lValue = 0;
  EXPECT_TRUE(lReader->ReadInteger(S("A"), lValue));
  EXPECT_EQ(lValue, 1);

  lFirst->WriteInteger(S("A"), 2);
  lFirst->EnsureWriteSettings(false);
  // lFirst is still alive, so the lock must have been given up by the save and not by its
  // destruction.
  Ref<TXMLOptionsReaderWriter> lSecond = Store(lFile, true, true);
  EXPECT_TRUE(lSecond->ReadInteger(S("A"), lValue));
  EXPECT_EQ(lValue, 2);
  lSecond.Reset(); // release unlocks as well
  EXPECT_NO_THROW(Store(lFile, true, true));
}

TEST_F(XmlOptionsStore, ExclusiveUsageFailsWhileAnotherProcessHoldsTheLock)
{
  const QString lFile = PathOf(S("held.xml"));
  WriteFile(lFile, "<Settings/>");
  const QByteArray lEncoded = EncodeFileName(lFile);
  // Two pipes keep the processes in step: one tells the parent that the lock is held, the other
  // tells the child that it may end.
  int lToParent[2];
  int lToChild[2];
  ASSERT_EQ(::pipe(lToParent), 0);
  ASSERT_EQ(::pipe(lToChild), 0);
  const pid_t lChild = ::fork();
  if (lChild == 0) {
    const int lHandle = ::open(lEncoded.constData(), O_RDONLY);
    const bool lLocked = ::flock(lHandle, LOCK_EX | LOCK_NB) == 0;
    char lByte = lLocked ? 'L' : 'F';
    (void)!::write(lToParent[1], &lByte, 1);
    (void)!::read(lToChild[0], &lByte, 1); // wait until the parent has tried
    ::_exit(0);
  }
  char lByte = 0;
  // Blocks until the child has tried to lock. Without this the parent might open the file first
  // and the test would depend on timing.
  ASSERT_EQ(::read(lToParent[0], &lByte, 1), 1);
  EXPECT_EQ(lByte, 'L');
  EXPECT_THROW(Store(lFile, true, true), EFOpenError);
  (void)!::write(lToChild[1], &lByte, 1);
  int lStatus = -1;
  // Once the child has ended, its handle is closed and the lock with it, so the last open below
  // must succeed.
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  for (const int lHandle : {lToParent[0], lToParent[1], lToChild[0], lToChild[1]})
    ::close(lHandle);
  EXPECT_NO_THROW(Store(lFile, true, true));
}

// Opens a file that does not parse and follows it through two saves: the first renames it and
// reports that, the second does neither.
TEST_F(XmlOptionsStore, ADamagedFileIsKeptAsideBeforeTheNextSave)
{
  const QString lFile = PathOf(S("damaged.xml"));
  const QByteArray lDamaged = "<Settings><A>1</A>";
  // Names for the coming seconds are taken already: the store must count on.
  const QDateTime lNow = QDateTime::currentDateTime();
  // Ten names are occupied, from the current second to nine seconds on. A save within that time
  // finds its name taken and has to append a counter.
  for (int i = 0; i < 10; ++i)
    WriteFile(lFile + S(".damaged-") + lNow.addSecs(i).toString(S("yyyyMMdd-hhmmss")), "taken");
  WriteFile(lFile, lDamaged);

  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true, true);
  EXPECT_FALSE(lStore->LastXMLParseError().isEmpty());
  EXPECT_EQ(lStore->ReadCurrentName(), S("Settings"));
  // The readable part of a damaged file is not used: A is missing although its element was
  // complete.
  EXPECT_FALSE(lStore->SectionExists(S("A")));
  EXPECT_EQ(ReadFile(lFile), lDamaged); // nothing written before the save
  lStore->WriteInteger(S("B"), 2);
  lStore->EnsureWriteSettings(true);

  QStringList lAside;
  // The ten occupied names share the prefix, so the content tells which file is the damaged one.
  for (const QString& lName : FolderEntries())
    if (lName.startsWith(S("damaged.xml.damaged-")) && ReadFile(PathOf(lName)) == lDamaged)
      lAside.append(PathOf(lName));
  ASSERT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
  // The first counter value, appended after the time stamp.
  EXPECT_TRUE(lAside[0].endsWith(S("-1"))) << lAside[0].toStdString();
  EXPECT_EQ(ReadFile(lFile),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <B>2</B>\n</Settings>\n"));
  // The error of the load stays readable after the save.
  EXPECT_FALSE(lStore->LastXMLParseError().isEmpty());

  // The move is reported twice, as a message and in the event log, each naming both the settings
  // file and its new name.
  ASSERT_EQ(fMessages->Warnings.size(), 1);
  const QString lWarning = fMessages->Warnings[0];
  EXPECT_TRUE(lWarning.contains(lFile) && lWarning.contains(lAside[0])) << lWarning.toStdString();
  const QStringList lLogged = EventLogTexts(EVENTLOG_WARNING_TYPE);
  ASSERT_EQ(lLogged.size(), 1);
  EXPECT_TRUE(lLogged[0].contains(lFile) && lLogged[0].contains(lAside[0])) << lLogged[0].toStdString();

  // Only the first save after the failed load keeps a file aside.
  const QStringList lBefore = FolderEntries();
  lStore->EnsureWriteSettings(false);
  EXPECT_EQ(FolderEntries(), lBefore);
  EXPECT_EQ(fMessages->Warnings.size(), 1);
}

TEST_F(XmlOptionsStore, ADamagedFileThatCannotBeKeptAsideIsNotOverwritten)
{
  // The name leaves no room for the suffix: the rename fails.
  const QString lFile = PathOf(QString(240, QLatin1Char('n')) + S(".xml"));
  const QByteArray lDamaged = "<Settings>";
  WriteFile(lFile, lDamaged);
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true, false, true);
  try {
    lStore->EnsureWriteSettings(false);
    ADD_FAILURE() << "no error raised";
  } catch (const EOleException& e) {
    EXPECT_EQ(uint32_t(e.ErrorCode), WindowsErrorFromErrno(ENAMETOOLONG));
    EXPECT_TRUE(e.Message().startsWith(S("The damaged settings file \"%1\" could not be kept aside").arg(lFile)))
        << e.Message().toStdString();
  }
  // The save stops before writing, since otherwise the one copy of the damaged content would be
  // lost.
  EXPECT_EQ(ReadFile(lFile), lDamaged);
  EXPECT_TRUE(fMessages->Warnings.isEmpty());
}

// A file of zero bytes does not parse either, but it holds nothing worth keeping, so no second
// file and no warning may appear.
TEST_F(XmlOptionsStore, AnEmptyFileIsReplacedWithoutKeepingIt)
{
  const QString lFile = PathOf(S("empty.xml"));
  WriteFile(lFile, QByteArray());
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, false);
  lStore->EnsureWriteSettings(false);
  EXPECT_EQ(FolderEntries(), QStringList{S("empty.xml")});
  EXPECT_TRUE(fMessages->Warnings.isEmpty());
  EXPECT_EQ(ReadFile(lFile), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings/>\n"));
}

TEST_F(XmlOptionsStore, AFailedSaveLeavesTheOldFileIntact)
{
  const QString lFile = PathOf(S("s.xml"));
  {
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
    lStore->WriteString(S("Old"), S("value"));
    lStore->EnsureWriteSettings(false);
  }
  const QByteArray lOld = ReadFile(lFile);
  ASSERT_FALSE(lOld.isEmpty());
  // A mode that new files do not usually get, so the check at the end can tell a kept mode from a
  // default one.
  ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), 0640), 0);

  // Prepare everything that writes files before the limit is set.
  TQIVEventLog lWarm(S("Application"), S("Reader"));
  // The same failure is reported in two ways, as an exception or as an event log entry, and both
  // texts go through the same checks below.
  for (const bool lRaise : {true, false}) {
    SCOPED_TRACE(lRaise ? "raising" : "logging");
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true, false, lRaise);
    lStore->WriteString(S("Big"), QString(100000, QLatin1Char('x')));
    // A file-size limit makes writes fail the way a full disk does.
    QString lMessage;
    {
      // The limit holds for this block only, so the log and the folder are read without it. The
      // 100000 characters written above are far beyond its 4096 bytes.
      const TFileSizeLimit lLimit(4096);
      ASSERT_TRUE(lLimit.Applied());
      try {
        lStore->EnsureWriteSettings(false);
      } catch (const EOleException& e) {
        // If a raising store did not throw, lMessage would stay empty and the check of its
        // beginning would fail.
        lMessage = e.Message();
        EXPECT_EQ(uint32_t(e.ErrorCode), WindowsErrorFromErrno(EFBIG));
      }
    }
    if (!lRaise) {
      const QStringList lLogged = EventLogTexts(EVENTLOG_WARNING_TYPE);
      // One entry, although this is the second pass: the raising store logged no warning.
      ASSERT_EQ(lLogged.size(), 1);
      lMessage = lLogged[0];
    }
    EXPECT_TRUE(lMessage.startsWith(S("An error occurred while saving file \"%1\".").arg(lFile)))
        << lMessage.toStdString();
    EXPECT_EQ(ReadFile(lFile), lOld);
    EXPECT_EQ(FolderEntries(), QStringList{S("s.xml")}); // no temporary file left
  }
  // A save that succeeds keeps the file's mode.
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
  lStore->WriteString(S("New"), S("value"));
  lStore->EnsureWriteSettings(false);
  struct stat lStat;
  ASSERT_TRUE(LStat(lFile, lStat));
  // The mask 07777 removes the file type from st_mode and leaves the permission bits.
  EXPECT_EQ(lStat.st_mode & 07777, 0640u);
  EXPECT_NE(ReadFile(lFile), lOld);
}

TEST_F(XmlOptionsStore, APrivateFileIsKeptToItsOwnerWhateverTheUmask)
{
  struct TCase
  {
    bool Private;
    int OldMode; // -1: no file yet
    mode_t Umask;
    unsigned Expected;
  };
  // A private file keeps at most the owner's read and write bits: 0644 becomes 0600, but 0400
  // stays 0400. A new private file gets 0600 even under umask 0277. Without the flag a new file
  // gets 0666 less the umask, so 022 gives 0644, and an existing file keeps its mode.
  const TCase cCases[] = {
      {true, -1, 0, 0600},     {true, -1, 022, 0600},  {true, -1, 0277, 0600}, {true, 0644, 0, 0600},
      {true, 0666, 022, 0600}, {true, 0400, 0, 0400},  {true, 0600, 0, 0600},  {false, -1, 0, 0666},
      {false, -1, 022, 0644},  {false, 0644, 0, 0644},
  };
  const mode_t lOldUmask = ::umask(022);
  // The umask belongs to the whole process, so it has to be put back even when an assertion leaves
  // the test early.
  const auto lRestore = qScopeGuard([&] { ::umask(lOldUmask); });
  int lIndex = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lIndex);
    const QString lFile = PathOf(S("mode%1.xml").arg(lIndex++));
    if (lCase.OldMode >= 0) {
      WriteFile(lFile, "<Settings/>\n");
      // Set explicitly, because the mode a file is created with depends on the umask.
      ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), mode_t(lCase.OldMode)), 0);
    }
    ::umask(lCase.Umask);
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
    lStore->SetPrivateFile(lCase.Private);
    lStore->WriteString(S("Secret"), S("value"));
    lStore->EnsureWriteSettings(false);
    ::umask(022);
    // Looked at after the umask is back at 022, so the helpers are not affected by the case's own
    // value.
    struct stat lStat;
    ASSERT_TRUE(LStat(lFile, lStat));
    EXPECT_EQ(lStat.st_mode & 07777, lCase.Expected);
    EXPECT_TRUE(ReadFile(lFile).contains("value"));
  }
}

// Runs through permission bits and checks whether the content is used. A write bit for group or
// others, as in 0620 and 0606, makes a private store refuse the file, while a read bit, as in
// 0644, does not.
TEST_F(XmlOptionsStore, APrivateStoreDoesNotReadAFileOthersCanWrite)
{
  struct TCase
  {
    const char* Name;
    bool Private;
    bool PrivateAfterLoading; // switched on once the store has loaded
    mode_t Mode;
    bool Read;
  };
  const TCase cCases[] = {
      {"private, the owner's alone", true, false, 0600, true},
      {"private, read-only for the owner", true, false, 0400, true},
      {"private, others may read", true, false, 0644, true},
      {"private, the group may write", true, false, 0620, false},
      {"private, everybody may write", true, false, 0606, false},
      {"switched private after loading a group-writable file", false, true, 0660, false},
      {"not private: the mode is not judged", false, false, 0666, true},
  };
  const QByteArray lContent = "<Settings><Planted>1</Planted></Settings>";
  int lIndex = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fDialogs->Shown.clear();
    const QString lName = S("foreign%1.xml").arg(lIndex++);
    const QString lFile = PathOf(lName);
    WriteFile(lFile, lContent);
    ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), lCase.Mode), 0);
    // The store names the file again: a changed file name reloads it as privately kept.
    Ref<TXMLOptionsReaderWriter> lStore = Store(lCase.Private ? PathOf(S("other.xml")) : lFile);
    // The constructor loads at once and so before the flag can be set. That is why the store
    // starts on another name and gets the real one afterwards.
    if (lCase.Private) {
      lStore->SetPrivateFile(true);
      lStore->SetXMLFileName(lFile);
    }
    // Here the content is already loaded when the flag is set, and it must be dropped again.
    if (lCase.PrivateAfterLoading)
      lStore->SetPrivateFile(true);
    EXPECT_EQ(lStore->SectionExists(S("Planted")), lCase.Read);
    if (lCase.Read) {
      EXPECT_TRUE(fDialogs->Shown.isEmpty());
      continue;
    }
    // One dialog per refused file, and the list was emptied at the start of the case.
    ASSERT_EQ(fDialogs->Shown.size(), 1);
    EXPECT_TRUE(fDialogs->Shown[0].contains(lFile)) << fDialogs->Shown[0].toStdString();
    EXPECT_TRUE(fDialogs->Shown[0].contains(S("another user"))) << fDialogs->Shown[0].toStdString();
    // The next save keeps the refused file aside and writes a file of the owner's alone.
    lStore->WriteString(S("Secret"), S("value"));
    lStore->EnsureWriteSettings(false);
    QStringList lAside;
    for (const QString& lEntry : FolderEntries())
      if (lEntry.startsWith(lName + S(".damaged-")))
        lAside.append(lEntry);
    ASSERT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
    EXPECT_EQ(ReadFile(PathOf(lAside[0])), lContent);
    struct stat lStat;
    ASSERT_TRUE(LStat(lFile, lStat));
    // The new file does not take over the refused file's mode, which would leave it writable for
    // others.
    EXPECT_EQ(lStat.st_mode & 07777, 0600u);
    // Nothing from the refused file may find its way into the new one.
    EXPECT_FALSE(ReadFile(lFile).contains("Planted"));
  }
}

TEST_F(XmlOptionsStore, SavingFollowsALinkAndRotatesBackupsWhenAsked)
{
  MakeFolder(PathOf(S("real")));
  const QString lTarget = PathOf(S("real/s.xml"));
  const QString lLink = PathOf(S("s.xml"));
  // The link points to a file that does not exist yet, so the first save has to create the target
  // through it.
  ASSERT_EQ(::symlink(EncodeFileName(lTarget).constData(), EncodeFileName(lLink).constData()), 0);
  QByteArray lPrevious;
  for (int i = 1; i <= 3; ++i) {
    Ref<TXMLOptionsReaderWriter> lStore = Store(lLink, true, false, true, 2);
    lStore->WriteInteger(S("Run"), i);
    // Saves 1 and 3 ask for a backup. The first finds no file to copy, so the third makes the only
    // one, and it holds the content of run 2.
    lStore->EnsureWriteSettings(i != 2); // the second save asks for no backup
    struct stat lStat;
    ASSERT_TRUE(LStat(lLink, lStat));
    // Replacing the path itself with a new file would turn the link into an ordinary file and
    // leave the target outdated.
    EXPECT_TRUE(S_ISLNK(lStat.st_mode));
    const QByteArray lNow = ReadFile(lTarget);
    EXPECT_TRUE(lNow.contains(QByteArray("<Run>") + QByteArray::number(i) + "</Run>"));
    if (i == 3) {
      // The backup lies beside the link and not in the folder of the target.
      EXPECT_EQ(ReadFile(PathOf(S("s.bak0.xml"))), lPrevious);
    }
    lPrevious = lNow;
  }
  EXPECT_FALSE(ExistsRaw(PathOf(S("s.bak1.xml")))); // the first save had nothing to back up
}

TEST_F(XmlOptionsStore, AFolderThatCannotBeMadeIsReported)
{
  // An ordinary file takes the place of a parent folder, so creating file/sub must fail whatever
  // rights the test runs with.
  WriteFile(PathOf(S("file")), "x");
  const QString lFile = PathOf(S("file/sub/s.xml"));
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true, false, true);
  try {
    lStore->EnsureWriteSettings(false);
    ADD_FAILURE() << "no error raised";
  } catch (const EOleException& e) {
    EXPECT_TRUE(e.Message().startsWith(S("Error during directory creation: \"%1\". ").arg(PathOf(S("file/sub")))))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().endsWith(S(" XML file path: \"%1\"").arg(lFile))) << e.Message().toStdString();
  }
  // The same failure with raising switched off: the call returns normally and the text goes to the
  // event log, there with line breaks between its parts.
  Ref<TXMLOptionsReaderWriter> lQuiet = Store(lFile, true, false, false);
  lQuiet->EnsureWriteSettings(false);
  const QStringList lLogged = EventLogTexts(EVENTLOG_WARNING_TYPE);
  ASSERT_EQ(lLogged.size(), 1);
  EXPECT_TRUE(lLogged[0].contains(S("\".\r\n")) && lLogged[0].contains(S("\r\nXML file path: ")))
      << lLogged[0].toStdString();
}

TEST_F(XmlOptionsStore, AnUnreadableFileIsReportedOnceStartsEmptyAndIsKeptAside)
{
  const QString lFile = PathOf(S("s.xml"));
  const QByteArray lContent = "<Settings><A>1</A></Settings>";
  WriteFile(lFile, lContent);
  // Makes reading this file fail with an access error without changing its rights, which would
  // have no effect for a user who may read everything.
  TFaultInjection::Arm(TFaultPoint::Read, lFile, ERROR_ACCESS_DENIED);
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
  // Nothing pending means that the fault was really used by the load.
  EXPECT_EQ(TFaultInjection::Pending(), 0);
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  EXPECT_TRUE(fDialogs->Shown[0].startsWith(S("An error occurred while opening file \"%1\".").arg(lFile)))
      << fDialogs->Shown[0].toStdString();
  EXPECT_FALSE(lStore->SectionExists(S("A")));
  // The content was never seen, so the store cannot know whether it matters. It is renamed like a
  // damaged file instead of being overwritten.
  lStore->EnsureWriteSettings(false);
  EXPECT_EQ(fDialogs->Shown.size(), 1);
  QStringList lAside;
  for (const QString& lName : FolderEntries())
    if (lName.startsWith(S("s.xml.damaged-")))
      lAside.append(lName);
  ASSERT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
  EXPECT_EQ(ReadFile(PathOf(lAside[0])), lContent);
}

// --- Limits on what is read and written ----------------------------------------------------------

TEST_F(XmlOptionsStore, AnOversizedFileIsReportedStartsEmptyAndIsKeptAsideWhole)
{
  const QString lFile = PathOf(S("big.xml"));
  // Well-formed, and one byte more than a settings file may hold.
  const QByteArray lHead = "<Settings><A>1</A><!--";
  const QByteArray lTail = "--></Settings>";
  // The filler inside the comment is the limit plus one, less head and tail, so the total is
  // exactly one byte too many. Size is the only thing wrong with this text.
  const QByteArray lContent =
      lHead + QByteArray(qsizetype(TXMLUtils::cMaxSettingsFileSize) + 1 - lHead.size() - lTail.size(), 'x') + lTail;
  WriteFile(lFile, lContent);
  // Neither pass saves, so the same file serves both and the store after the loop. Exclusive use
  // reads through the handle it has locked, and the limit must hold there too.
  for (const bool lExclusive : {false, true}) {
    SCOPED_TRACE(lExclusive ? "exclusive" : "shared");
    fDialogs->Shown.clear();
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true, lExclusive);
    ASSERT_EQ(fDialogs->Shown.size(), 1);
    EXPECT_TRUE(fDialogs->Shown[0].startsWith(S("An error occurred while opening file \"%1\".").arg(lFile)))
        << fDialogs->Shown[0].toStdString();
    EXPECT_TRUE(fDialogs->Shown[0].contains(SysErrorMessage(ERROR_FILE_TOO_LARGE))) << fDialogs->Shown[0].toStdString();
    EXPECT_FALSE(lStore->SectionExists(S("A")));
  }
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
  lStore->WriteInteger(S("B"), 2);
  lStore->EnsureWriteSettings(false);
  QStringList lAside;
  for (const QString& lName : FolderEntries())
    if (lName.startsWith(S("big.xml.damaged-")))
      lAside.append(lName);
  ASSERT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
  // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of this size.
  EXPECT_TRUE(ReadFile(PathOf(lAside[0])) == lContent);
  EXPECT_EQ(ReadFile(lFile),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <B>2</B>\n</Settings>\n"));
}

TEST_F(XmlOptionsStore, AFifoInPlaceOfTheFileIsNotWaitedForAndIsKeptAside)
{
  const QString lFile = PathOf(S("s.xml"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFile).constData(), 0600), 0);
  // In a guarded child: a store that waited for a writer would never come back.
  const int lResult = RunGuarded([&] {
    try {
      Store(lFile, true, true);
      return 1; // exclusive usage must refuse it
    } catch (const EFOpenError& e) {
      if (uint32_t(e.ErrorCode) != ERROR_NOT_SUPPORTED || !e.Message().contains(lFile))
        return 2;
    }
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile);
    // Exactly one dialog also shows that the refused exclusive open before it raised its error
    // without opening one.
    if (fDialogs->Shown.size() != 1 || !fDialogs->Shown[0].contains(lFile) ||
        !fDialogs->Shown[0].contains(SysErrorMessage(ERROR_NOT_SUPPORTED)))
      return 3;
    lStore->WriteInteger(S("B"), 2);
    lStore->EnsureWriteSettings(false);
    return 0;
  });
  ASSERT_EQ(lResult, 0);
  struct stat lStat;
  QStringList lAside;
  // The type is checked as well as the name: the FIFO itself must have been renamed, not read into
  // an ordinary file.
  for (const QString& lName : FolderEntries())
    if (lName.startsWith(S("s.xml.damaged-")) && LStat(PathOf(lName), lStat) && S_ISFIFO(lStat.st_mode))
      lAside.append(lName);
  EXPECT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
  EXPECT_EQ(ReadFile(lFile),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <B>2</B>\n</Settings>\n"));
}

namespace {

// The text of a document whose elements nest pDepth levels (the document element is one).
QByteArray NestedDocument(int pDepth)
{
  // Header and final line break match what the store writes, so an accepted document can be
  // compared byte by byte. Depth 3 gives <Settings><a><a>1</a></a></Settings>.
  QByteArray lText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>";
  // Starts at 1 because Settings is the first level.
  for (int i = 1; i < pDepth; ++i)
    lText += "<a>";
  lText += "1";
  for (int i = 1; i < pDepth; ++i)
    lText += "</a>";
  return lText + "</Settings>\n";
}

} // namespace

// Tries the exact limit, one level more and a depth far beyond it. The first must load unchanged,
// the others count as damaged and are kept aside by the next save.
TEST_F(XmlOptionsStore, DocumentsNestedDeeperThanTheLimitAreRefusedAsDamaged)
{
  const int cLimit = TXMLUtils::cMaxElementDepth;
  for (const int lDepth : {cLimit, cLimit + 1, 20000}) {
    SCOPED_TRACE(lDepth);
    const QString lFile = PathOf(S("deep%1.xml").arg(lDepth));
    const QByteArray lContent = NestedDocument(lDepth);
    WriteFile(lFile, lContent);
    // Not indented, otherwise the bytes would differ from the source even for an accepted
    // document.
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, false);
    if (lDepth <= cLimit) {
      EXPECT_TRUE(lStore->LastXMLParseError().isEmpty()) << lStore->LastXMLParseError().toStdString();
      EXPECT_TRUE(lStore->GetXMLBytes() == lContent);
      continue;
    }
    EXPECT_TRUE(lStore->LastXMLParseError().contains(S("deeper than %1 levels").arg(cLimit)))
        << lStore->LastXMLParseError().toStdString();
    EXPECT_FALSE(lStore->SectionExists(S("a")));
    lStore->EnsureWriteSettings(false);
    QStringList lAside;
    for (const QString& lName : FolderEntries())
      if (lName.startsWith(S("deep%1.xml.damaged-").arg(lDepth)))
        lAside.append(lName);
    ASSERT_EQ(lAside.size(), 1) << FolderEntries().join(u' ').toStdString();
    EXPECT_TRUE(ReadFile(PathOf(lAside[0])) == lContent);
  }
  // Text handed over directly meets the same limit.
  Ref<TXMLOptionsReaderWriter> lStore = Store(QString());
  // Assign has no file behind it, so the parse error and the empty document are the whole effect.
  lStore->Assign(QString::fromUtf8(NestedDocument(cLimit + 1)));
  EXPECT_TRUE(lStore->LastXMLParseError().contains(S("deeper than")));
  EXPECT_FALSE(lStore->SectionExists(S("a")));
}

// A document can be built deeper than the limit in memory, and the refusal comes when its text is
// made. Otherwise a store could save a file that it would refuse to load.
TEST_F(XmlOptionsStore, ADocumentNestedDeeperThanTheLimitIsNotWrittenAndTheFileStays)
{
  const QString lFile = PathOf(S("s.xml"));
  WriteFile(lFile, "<Settings><Old>1</Old></Settings>");
  const int cLimit = TXMLUtils::cMaxElementDepth;
  struct TCase
  {
    int Depth;
    bool Indent;
  };
  for (const TCase lCase : {TCase{cLimit + 1, true}, TCase{20000, false}, TCase{20000, true}}) {
    SCOPED_TRACE(lCase.Depth);
    Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, lCase.Indent);
    // Each step enters a new child, so Depth - 1 steps below the root give Depth levels.
    for (int i = 1; i < lCase.Depth; ++i)
      ASSERT_TRUE(lStore->MoveToChildSection(S("a"), coAlways));
    // Asking for the bytes raises its own error type. A save wraps the same cause in the error for
    // a failed save, with the file name in front.
    EXPECT_THROW(lStore->GetXMLBytes(), EInvalidOperation);
    try {
      lStore->EnsureWriteSettings(false);
      ADD_FAILURE() << "no error raised";
    } catch (const EOleException& e) {
      EXPECT_EQ(uint32_t(e.ErrorCode), ERROR_INVALID_DATA);
      EXPECT_TRUE(e.Message().startsWith(S("An error occurred while saving file \"%1\".").arg(lFile)));
      EXPECT_TRUE(e.Message().contains(S("deeper than %1 levels").arg(cLimit))) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(lFile), QByteArray("<Settings><Old>1</Old></Settings>"));
    // The text is refused before a temporary file could be left behind.
    EXPECT_EQ(FolderEntries(), QStringList{S("s.xml")});
  }
  // At the limit the document is written, indented, and reads back the same.
  Ref<TXMLOptionsReaderWriter> lStore = Store(lFile, true);
  for (int i = 1; i < cLimit; ++i)
    lStore->MoveToChildSection(S("a"), coAlways);
  // An empty name writes the text of the current section itself, here the deepest a.
  lStore->WriteString(QString(), S("deepest"));
  lStore->EnsureWriteSettings(false);
  const QByteArray lSaved = ReadFile(lFile);
  // Two blanks per level: the element at level cLimit has cLimit - 1 levels above it.
  EXPECT_TRUE(lSaved.contains(QByteArray(2 * (cLimit - 1), ' ') + "<a>deepest</a>\n"));
  EXPECT_TRUE(Store(lFile, true)->GetXMLBytes() == lSaved);
}

TEST_F(XmlOptionsStore, TheFileNameSetterReloadsAnotherFileOnly)
{
  const QString lA = PathOf(S("a.xml"));
  const QString lUpper = PathOf(S("A.xml"));
  WriteFile(lA, "<Settings><V>a</V></Settings>");
  WriteFile(lUpper, "<Settings><V>upper</V></Settings>");
  Ref<TXMLOptionsReaderWriter> lStore = Store(lA);
  // Changed in memory and not saved, so reading V later tells whether the file was loaded again.
  lStore->WriteString(S("V"), S("edited"));
  QString lValue;
  struct TStep
  {
    QString Name;
    QString Expected; // the value of V after the change
  };
  // Each step ends by setting V to "edited" again. A step that reads "edited" therefore did not
  // reload, and one that reads the file's text did. The fourth step gives "a", so changing the
  // name does not save the unsaved edit.
  const TStep lSteps[] = {
      {lA, S("edited")},    // the same name: nothing reloaded
      {lUpper, S("upper")}, // differs only in letter case: another file
      {lUpper, S("edited")},
      {lA, S("a")},
      {PathOf(S("new/dir/n.xml")), QString()}, // missing: an empty document, folders made
  };
  for (const TStep& lStep : lSteps) {
    lStore->SetXMLFileName(lStep.Name);
    // For the new file V is missing, and the read empties lValue, so the value of the step before
    // is not compared by mistake.
    lStore->ReadString(S("V"), lValue);
    EXPECT_EQ(lValue, lStep.Expected) << lStep.Name.toStdString();
    lStore->WriteString(S("V"), S("edited"));
  }
  struct stat lStat;
  // The folders exist although nothing was saved to the new name: the setter made them.
  EXPECT_TRUE(LStat(PathOf(S("new/dir")), lStat) && S_ISDIR(lStat.st_mode));
}

TEST_F(XmlOptionsStore, OnlyAnotherServerIsRemote)
{
  const QString lHost = TSystem::GetComputerName(ComputerNameDnsHostname);
  ASSERT_FALSE(lHost.isEmpty());
  struct TCase
  {
    QString File;
    bool Remote;
  };
  // A path is remote when it starts with a server name that is not this computer's. Either kind of
  // slash works and letter case does not count, so the upper-case form of the own name is still
  // local. Empty, relative and ordinary paths name no server.
  const TCase lCases[] = {
      {QString(), false},
      {PathOf(S("s.xml")), false},
      {S("relative/s.xml"), false},
      {S("//") + lHost.toUpper() + S("/share/s.xml"), false},
      {S("\\\\") + lHost + S("\\share\\s.xml"), false},
      {S("//other-") + lHost + S("/share/s.xml"), true},
      {S("\\\\OTHER-") + lHost + S("\\share\\s.xml"), true},
  };
  for (const TCase& lCase : lCases) {
    // The store is built and asked, never saved, so the server shares in the table need not exist.
    Ref<TXMLOptionsReaderWriter> lStore = Store(lCase.File);
    EXPECT_EQ(lStore->IsRemote(), lCase.Remote) << lCase.File.toStdString();
  }
}

} // namespace
