// The file-operation options record: its settings form, its switch and display forms,
// the flag texts and the switches it claims on the command line.
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "tests/support/OptionsStoreSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks a file-operation request in its several forms: stored settings, command-line switches,
// display text, flag texts and captions. Most tests run a table of cases through one conversion
// and compare the result with a literal, so these literals fix the text and numbers that the
// record reads and writes. The holder exposes one record as a Qt property, so that the settings
// reader and writer can reach it by way of the meta-object. FilledOptions supplies a record with
// each field set, used for the settings round trip and as the last used options of the
// command-line test. Because the Q_OBJECT class is defined in a .cpp, the .moc include has to come
// after it.
class TLastUsedHolder : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(TFileOperationOptions LastUsedFileOperationOptions READ LastUsedFileOperationOptions WRITE
                 SetLastUsedFileOperationOptions)

public:
  // Q_INVOKABLE registers the constructor with the meta-object, which lets
  // QMetaObject::newInstance create a holder without knowing its C++ type.
  Q_INVOKABLE TLastUsedHolder() = default;
  TFileOperationOptions LastUsedFileOperationOptions() const { return fOptions; }
  void SetLastUsedFileOperationOptions(const TFileOperationOptions& pValue) { fOptions = pValue; }

private:
  // A read that finds no record leaves this starting value in place;
  // MissingRecordKeepsTheEmptyRequest depends on it being the result of Create().
  TFileOperationOptions fOptions = TFileOperationOptions::Create();
};

namespace {

// Gives the fields values that differ from those of an argumentless Create(), so a field lost in a
// round trip shows up as an inequality. A field added to the record should get such a value here
// too.
TFileOperationOptions FilledOptions()
{
  TFileOperationOptions lOptions =
      TFileOperationOptions::Create(QStringLiteral("/data/archive.zip"), ZipOperation,
                                    {DeleteEmptyFolders, PreserveTimestamps}, ReplaceOlderExisting, -1);
  lOptions.ExtendedProtocols = true;
  lOptions.CreateLogFile = true;
  lOptions.LogFileName = QStringLiteral("/tmp/op.log");
  lOptions.CreateUndoScript = true;
  lOptions.UndoScriptName = QStringLiteral("/tmp/undo.sh");
  lOptions.OriginalDestination = QStringLiteral("/data");
  return lOptions;
}

TEST(FileOperationOptions, SettingsStoreTheRecordFieldByFieldAndReadItBack)
{
  // Settings hold enums as their numbers and the flags as a bit mask. DeleteEmptyFolders is bit 1
  // and PreserveTimestamps bit 5, so the set is written as 2 + 32 = 34; ZipOperation is written as
  // 4 and ReplaceOlderExisting as 3. Reordering either enum or the flags would therefore change
  // the meaning of settings already stored.
  const Ref<TLastUsedHolder> lWritten = Make<TLastUsedHolder>();
  lWritten->SetLastUsedFileOperationOptions(FilledOptions());
  const auto lStore = MemoryStore();
  WriteObjectOptions(lWritten.get(), lStore.get(), QString());
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  // Looks for the record as one unbroken run, which fixes the order of the elements and the
  // spelling True as well as the values. Whatever the store writes around it is left open.
  EXPECT_TRUE(lXML.contains(QStringLiteral(
      "<LastUsedFileOperationOptions><Destination>/data/archive.zip</Destination><OperationType>4</OperationType>"
      "<Flags>34</Flags><ExtendedProtocols>True</ExtendedProtocols><CollisionBehavior>3</CollisionBehavior>"
      "<PreserveDirLevel>-1</PreserveDirLevel><CreateLogFile>True</CreateLogFile>"
      "<CreateUndoScript>True</CreateUndoScript><LogFileName>/tmp/op.log</LogFileName>"
      "<UndoScriptName>/tmp/undo.sh</UndoScriptName><OriginalDestination>/data</OriginalDestination>"
      "</LastUsedFileOperationOptions>")))
      << qPrintable(lXML);

  // A second holder, still at its defaults, makes sure that the values compared come from the XML
  // and not from the object that was written.
  const Ref<TLastUsedHolder> lRead = Make<TLastUsedHolder>();
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), MemoryStore(lXML).get(), QString()));
  EXPECT_EQ(lRead->LastUsedFileOperationOptions(), FilledOptions());
}

TEST(FileOperationOptions, MissingRecordKeepsTheEmptyRequest)
{
  const Ref<TLastUsedHolder> lRead = Make<TLastUsedHolder>();
  // The store holds valid settings with an unrelated entry, so this is the case of a missing
  // record, not of an empty or unreadable store.
  ReadPublishedProperties(lRead.get(), MemoryStore(QStringLiteral("<Settings><Other>1</Other></Settings>")).get(),
                          QString());
  const TFileOperationOptions lOptions = lRead->LastUsedFileOperationOptions();
  // The argumentless Create() is a move with no destination and level 0. It is not the same as
  // NoOperation(), and its level differs from the -1 that a command line without PRESERVEDIRLEVEL
  // gives.
  EXPECT_EQ(lOptions, TFileOperationOptions::Create());
  EXPECT_EQ(lOptions.OperationType, MoveOperation);
  EXPECT_TRUE(lOptions.Destination.isEmpty());
  EXPECT_TRUE(lOptions.Flags.IsEmpty());
  EXPECT_EQ(lOptions.PreserveDirLevel, 0);
}

TEST(FileOperationOptions, CommandLineForm)
{
  struct TCase
  {
    TFileOperationOptions Options;
    const char* Text;
  };
  // The flags are given with CreateLinks first but expected with DeleteEmptyFolders first: the
  // text follows the bit order of the flags, not the order in which they were listed.
  TFileOperationOptions lMove = TFileOperationOptions::Create(QStringLiteral("/data/Archive"), MoveOperation,
                                                              {CreateLinks, DeleteEmptyFolders}, ReplaceExisting, 2);
  lMove.CreateLogFile = true;
  lMove.LogFileName = QStringLiteral("/tmp/op.log");
  lMove.CreateUndoScript = true; // without a name: the switch has no value
  // CompressOperation yields no switch, and neither do ExtendedProtocols and OriginalDestination.
  // The expected text is thus empty in spite of the destination "x", and a record like this can't
  // be recovered from its switch form.
  TFileOperationOptions lExtras = TFileOperationOptions::Create(QStringLiteral("x"), CompressOperation);
  lExtras.ExtendedProtocols = true;
  lExtras.OriginalDestination = QStringLiteral("y");
  // Which switches appear depends on the operation. Copy, move and zip write the destination and
  // IFEXISTS; execute writes its destination but drops the collision behaviour and level 3; the
  // two deletes drop all of these, even the text "Recycle Bin". A level of -1 and an empty flag
  // set are left out, and quotes already around a destination are not doubled. Each switch is
  // preceded by a space, so a non-empty result starts with one.
  const TCase lCases[] = {
      {TFileOperationOptions::Create(QStringLiteral("/backup"), CopyOperation, {}, KeepExisting, -1),
       R"( /COPY "/backup" /IFEXISTS "KeepExisting")"},
      {TFileOperationOptions::Create(QStringLiteral("Recycle Bin"), DeleteOperation, {DeleteEmptyFolders}),
       R"( /RECYCLE /OPERATIONFLAGS "[DeleteEmptyFolders]")"},
      {lMove, R"( /MOVE "/data/Archive" /IFEXISTS "ReplaceExisting" /PRESERVEDIRLEVEL "2")"
              R"( /OPERATIONFLAGS "[DeleteEmptyFolders,CreateLinks]" /OPERATIONLOG "/tmp/op.log" /UNDOSCRIPT)"},
      {TFileOperationOptions::Create(QStringLiteral("/usr/bin/viewer"), ExecOperation, {}, ReplaceExisting, 3),
       R"( /EXECUTE "/usr/bin/viewer")"},
      {TFileOperationOptions::Create(QString(), DeleteNoUndoOperation, {}, RenameExisting, 1), R"( /DELETE)"},
      {TFileOperationOptions::Create(QStringLiteral("\"/quoted dir\""), ZipOperation, {}, KeepExisting, -1),
       R"( /ZIP "/quoted dir" /IFEXISTS "KeepExisting")"},
      {lExtras, ""},
      {TFileOperationOptions::NoOperation(), ""},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Options.ToCommandLineString(), QString::fromUtf8(lCase.Text));
}

TEST(FileOperationOptions, DisplayForm)
{
  struct TCase
  {
    TFileOperationOptions Options;
    const char* Text;
  };
  TFileOperationOptions lMove = TFileOperationOptions::Create(QStringLiteral("/data/Archive"), MoveOperation,
                                                              {DeleteEmptyFolders}, ReplaceExisting, 2);
  lMove.CreateLogFile = true;
  TFileOperationOptions lRecycle = TFileOperationOptions::Create(QStringLiteral("Recycle Bin"), DeleteOperation,
                                                                 {CreateShortCuts, PreservePermissions});
  lRecycle.CreateUndoScript = true;
  // The display form also leaves out what the operation has no use for: execute shows neither
  // collision behaviour nor level 1, and recycle shows no collision behaviour. A level of -1 is
  // not mentioned, and an empty destination leaves "Copy to:" without quotes. Flags come in bit
  // order, and the log file is announced even though it has no name.
  const TCase lCases[] = {
      {lMove,
       R"(Move to: "/data/Archive", [Replace existing files, Directory level: "2", Delete empty folders, Create Log file])"},
      {lRecycle, R"(Move to Recycle Bin, [Preserve Permissions, Create shortcuts, Create Undo script])"},
      {TFileOperationOptions::Create(QString(), CopyOperation, {}, RenameNewIfExisting, -1),
       R"(Copy to:, [Rename existing new files])"},
      {TFileOperationOptions::Create(QStringLiteral("/usr/bin/viewer"), ExecOperation, {KeepAfterZip}, KeepExisting, 1),
       R"(Execute with: "/usr/bin/viewer", [Keep original files after zip])"},
      {TFileOperationOptions::NoOperation(), ""},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Options.ToHumanReadableString(), QString::fromUtf8(lCase.Text));
}

TEST(FileOperationOptions, FlagTextsRoundTripForEverySet)
{
  // Six flags give 2^6 = 64 sets, so masks 0 to 63 cover each combination. Mask 10, for example,
  // is 2 + 8 and has the text "[DeleteEmptyFolders,CreateLinks]". A seventh flag would need the
  // bound raised to 128.
  for (uint64_t lMask = 0; lMask < 64; ++lMask) {
    const TFileOperationFlags lFlags = TFileOperationFlags::FromMask(lMask);
    // Has to be a new, empty set on each pass: FromString adds to the set it is given, so flags
    // from an earlier mask would otherwise remain.
    TFileOperationFlags lRead;
    TFileOperationFlagsHelper::FromString(TFileOperationFlagsHelper::ToString(lFlags), lRead);
    EXPECT_EQ(lRead, lFlags) << lMask;
  }
  EXPECT_EQ(TFileOperationFlagsHelper::ToString({CreateLinks, DeleteEmptyFolders}),
            QStringLiteral("[DeleteEmptyFolders,CreateLinks]"));
  EXPECT_EQ(TFileOperationFlagsHelper::ToString({}), QStringLiteral("[]"));
}

TEST(FileOperationOptions, FlagTextsAreReadLeniently)
{
  struct TCase
  {
    const char* Text;
    TFileOperationFlags Start;
    TFileOperationFlags Expected;
  };
  // Brackets, blanks, empty items and letter case don't matter, and an unknown name is skipped
  // without an error. The fourth case starts with PreserveTimestamps and keeps it, as reading adds
  // flags and clears none. In the last case the quotes bind "CreateLinks,KeepAfterZip" into a
  // single item, which matches no flag, so only PreservePermissions is set.
  const TCase lCases[] = {
      {"[DeleteEmptyFolders, CreateLinks]", {}, {DeleteEmptyFolders, CreateLinks}},
      {"deleteemptyfolders,CREATELINKS", {}, {DeleteEmptyFolders, CreateLinks}},
      {"NoSuchFlag", {}, {}},
      {"[ , KeepAfterZip,,]", {PreserveTimestamps}, {PreserveTimestamps, KeepAfterZip}},
      {"\"CreateLinks,KeepAfterZip\",PreservePermissions", {}, {PreservePermissions}},
  };
  for (const TCase& lCase : lCases) {
    TFileOperationFlags lFlags = lCase.Start;
    TFileOperationFlagsHelper::FromString(QString::fromUtf8(lCase.Text), lFlags);
    EXPECT_EQ(lFlags, lCase.Expected) << lCase.Text;
  }
}

TEST(FileOperationOptions, CaptionsOfFlagsAndCollisionBehaviours)
{
  // 0x3F sets all six low bits, so this one text fixes both the captions and their order, from bit
  // 0 to bit 5.
  EXPECT_EQ(TFileOperationFlagsHelper::GetCaption(TFileOperationFlags::FromMask(0x3F)),
            QStringLiteral("Preserve Permissions, Delete empty folders, Create shortcuts, Create links, "
                           "Keep original files after zip, Preserve timestamps"));
  EXPECT_EQ(TFileOperationFlagsHelper::GetCaption(TFileOperationFlags{}), QString());
  const char* const lCollisionCaptions[] = {"Keep existing files", "Rename existing files", "Replace existing files",
                                            "Replace older existing files", "Rename existing new files"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(TFileCollisionBehaviorHelper::GetCaption(static_cast<TFileCollisionBehavior>(i)),
              QString::fromUtf8(lCollisionCaptions[i]));
  // The behaviours are numbered 0 to 4, so 5 is the first value without a caption; it raises an
  // exception where an empty flag set just gives an empty caption.
  EXPECT_THROW(TFileCollisionBehaviorHelper::GetCaption(static_cast<TFileCollisionBehavior>(5)), EUnknownEnumException);
}

// The values IFEXISTS takes are the value names, found again whatever their letter case;
// any other text names no behaviour and leaves the one given untouched.
TEST(FileOperationOptions, CollisionBehavioursAreFoundByTheirValueNames)
{
  const QStringList lNames = TFileCollisionBehaviorHelper::Names();
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("KeepExisting"), QStringLiteral("RenameExisting"),
                                 QStringLiteral("ReplaceExisting"), QStringLiteral("ReplaceOlderExisting"),
                                 QStringLiteral("RenameNewIfExisting")}));
  for (qsizetype i = 0; i < lNames.size(); ++i)
    for (const QString& lName : {lNames.at(i), lNames.at(i).toLower(), lNames.at(i).toUpper()}) {
      // Starts from a behaviour other than the one expected, so that a FromName that returned true
      // without setting the result would be noticed. Index 0 is KeepExisting itself and needs a
      // different start.
      TFileCollisionBehavior lFound = i == 0 ? RenameNewIfExisting : KeepExisting;
      EXPECT_TRUE(TFileCollisionBehaviorHelper::FromName(lName, lFound)) << lName.toStdString();
      // Holds only while Names() lists the names in the order of the enum values, starting at 0.
      EXPECT_EQ(int(lFound), int(i)) << lName.toStdString();
    }
  // The whole name has to match: a beginning such as "Replace", a longer word, a trailing blank
  // and the number "2" are all refused.
  for (const char* lOther : {"", "overwrite", "Replace", "ReplaceExisting ", "2", "ReplaceExistingFiles"}) {
    TFileCollisionBehavior lFound = RenameExisting;
    EXPECT_FALSE(TFileCollisionBehaviorHelper::FromName(QString::fromUtf8(lOther), lFound)) << lOther;
    EXPECT_EQ(lFound, RenameExisting) << lOther;
  }
}

TEST(FileOperationOptions, SwitchesTheRecordHandles)
{
  struct TCase
  {
    const char* Parameter;
    bool Handled;
    TValueExpected Expected;
  };
  // A switch needs the leading slash and its full name in any letter case, so "-ZIP", "ZIP" and
  // "/ZIPPED" are not claimed. The expected value kind tells whether the next argument belongs to
  // the switch: veNo for the two deletes, veYes for those that take a destination, level or script
  // name.
  const TCase lCases[] = {
      {"/recycle", true, veNo},
      {"/DELETE", true, veNo},
      {"/ZIP", true, veYes},
      {"/MoveTo", true, veYes},
      {"/preservedirlevel", true, veYes},
      {"/UNDOSCRIPT", true, veYes},
      {"-ZIP", false, veOptional},
      {"/DATE", false, veOptional},
      {"ZIP", false, veOptional},
      {"/ZIPPED", false, veOptional},
  };
  for (const TCase& lCase : lCases) {
    TValueExpected lExpected = veOptional; // left alone when the switch is not the record's
    EXPECT_EQ(TFileOperationOptions::HandlesCmdParameter(QString::fromUtf8(lCase.Parameter), lExpected), lCase.Handled)
        << lCase.Parameter;
    EXPECT_EQ(lExpected, lCase.Expected) << lCase.Parameter;
  }
}

TEST(FileOperationOptions, LinkTypeFollowsTheFlags)
{
  struct TCase
  {
    TFileOperationFlags Flags;
    TLinkType Expected;
  };
  // CreateShortCuts is decisive when both link flags are set, so the last case gives ltShortCut
  // and not ltAuto. Flags that have nothing to do with links leave ltNone.
  const TCase lCases[] = {{{}, TLinkType::ltNone},
                          {{PreservePermissions, DeleteEmptyFolders}, TLinkType::ltNone},
                          {{CreateLinks}, TLinkType::ltAuto},
                          {{CreateShortCuts}, TLinkType::ltShortCut},
                          {{CreateShortCuts, CreateLinks}, TLinkType::ltShortCut}};
  for (const TCase& lCase : lCases) {
    const TFileOperationOptions lOptions = TFileOperationOptions::Create(QString(), MoveOperation, lCase.Flags);
    EXPECT_EQ(lOptions.GetLinkType(), lCase.Expected) << lCase.Flags.ToMask();
  }
}

} // namespace

#include "TestFileOperationOptions.moc"

// What a command line asks for: the record's type, destination, collision behaviour, level,
// flags, log and undo script; MOVETO and COPYTO take the last used options instead.
TEST(FileOperationOptions, TheCommandLineGivesTheRequest)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lProgram = lFolder.path() + QStringLiteral("/viewer");
  {
    // MOVETO tells a program from a folder by looking at the disk, so the file must exist before
    // the cases run. Being empty and not marked executable doesn't matter. The inner block closes
    // it again.
    QFile lFile(lProgram);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  TFileOperationOptions lLastUsed = FilledOptions();
  // None of the MOVETO cases expects a copy, so the type in each result must come from the new
  // destination and can't be left over from the last used options.
  lLastUsed.OperationType = CopyOperation;
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    TFileOperationOptions Expected;
  };
  // Copies the last used options and replaces just the type and destination, which is what MOVETO
  // is expected to do. Flags, log, undo script, ExtendedProtocols and OriginalDestination all
  // carry over.
  const auto Last = [&lLastUsed](TFileOperationType pType, const QString& pDestination) {
    TFileOperationOptions lOptions = lLastUsed;
    lOptions.OperationType = pType;
    lOptions.Destination = pDestination;
    return lOptions;
  };
  // The defaults are what a command line yields when it lacks the matching switches: no flags,
  // KeepExisting and level -1. The level is passed explicitly because an argumentless Create() has
  // 0.
  const auto Request = [](const QString& pDestination, TFileOperationType pType, TFileOperationFlags pFlags = {},
                          TFileCollisionBehavior pCollision = KeepExisting, int pLevel = -1) {
    return TFileOperationOptions::Create(pDestination, pType, pFlags, pCollision, pLevel);
  };
  TFileOperationOptions lWithExtras =
      Request(QStringLiteral("/data/out"), MoveOperation, {DeleteEmptyFolders, CreateLinks}, RenameNewIfExisting, 2);
  lWithExtras.CreateLogFile = true;
  lWithExtras.LogFileName = QStringLiteral("l.csv");
  lWithExtras.CreateUndoScript = true;
  lWithExtras.UndoScriptName = QStringLiteral("u.sh");
  TFileOperationOptions lLogOnly = Request(QString(), TFileOperationType::NoOperation);
  lLogOnly.CreateLogFile = true;
  lLogOnly.LogFileName = QStringLiteral("/tmp/op.log");
  const QString lCurrent = QDir::currentPath();
  // Plain switches build a new request, and a bad value falls back without an error: level "two"
  // becomes -1 and "Overwrite" becomes KeepExisting, while "-2" is a number and is kept. After a
  // bare /MOVE, /RECYCLE is read as a switch and not as the destination. MOVETO chooses the type
  // from its value: the recycle bin's word, then a .zip ending in any letter case, an existing
  // file, or else a folder. It also overrides other switches: IFEXISTS ReplaceExisting and /DELETE
  // have no effect beside it.
  const QList<TCase> lCases{
      {"no switch of the record",
       {QStringLiteral("/SCAN"), QStringLiteral("/data")},
       Request(QString(), TFileOperationType::NoOperation)},
      {"a log alone", {QStringLiteral("/OPERATIONLOG"), QStringLiteral("/tmp/op.log")}, lLogOnly},
      {"move with every extra",
       {QStringLiteral("/MOVE"), QStringLiteral("/data/out"), QStringLiteral("/IFEXISTS"),
        QStringLiteral("renamenewifexisting"), QStringLiteral("/PRESERVEDIRLEVEL"), QStringLiteral("2"),
        QStringLiteral("/OPERATIONFLAGS"), QStringLiteral("\"[DeleteEmptyFolders, CreateLinks]\""),
        QStringLiteral("/OPERATIONLOG"), QStringLiteral("l.csv"), QStringLiteral("/UNDOSCRIPT"),
        QStringLiteral("u.sh")},
       lWithExtras},
      {"a relative folder is taken from the working folder",
       {QStringLiteral("/COPY"), QStringLiteral("sub/../D")},
       Request(lCurrent + QStringLiteral("/D"), CopyOperation)},
      {"the last destination switch wins",
       {QStringLiteral("/MOVE"), QStringLiteral("/a"), QStringLiteral("/COPY"), QStringLiteral("/b")},
       Request(QStringLiteral("/b"), CopyOperation)},
      {"delete keeps the destination",
       {QStringLiteral("/MOVE"), QStringLiteral("/a"), QStringLiteral("/DELETE")},
       Request(QStringLiteral("/a"), DeleteNoUndoOperation)},
      {"delete wins over recycle",
       {QStringLiteral("/RECYCLE"), QStringLiteral("/DELETE")},
       Request(QString(), DeleteNoUndoOperation)},
      {"a level that is no number",
       {QStringLiteral("/ZIP"), QStringLiteral("/z.zip"), QStringLiteral("/PRESERVEDIRLEVEL"), QStringLiteral("two")},
       Request(QStringLiteral("/z.zip"), ZipOperation)},
      {"a negative level",
       {QStringLiteral("/ZIP"), QStringLiteral("/z.zip"), QStringLiteral("/PRESERVEDIRLEVEL"), QStringLiteral("-2")},
       Request(QStringLiteral("/z.zip"), ZipOperation, {}, KeepExisting, -2)},
      {"an unknown collision name keeps the existing files",
       {QStringLiteral("/COPY"), QStringLiteral("/b"), QStringLiteral("/IFEXISTS"), QStringLiteral("Overwrite")},
       Request(QStringLiteral("/b"), CopyOperation)},
      {"a destination switch without its value",
       {QStringLiteral("/MOVE"), QStringLiteral("/RECYCLE")},
       Request(QString(), DeleteOperation)},
      {"move to the recycle bin's word",
       {QStringLiteral("/MOVETO"), QStringLiteral("recycle bin"), QStringLiteral("/IFEXISTS"),
        QStringLiteral("ReplaceExisting")},
       Last(DeleteOperation, QStringLiteral("recycle bin"))},
      {"move to a ZIP file",
       {QStringLiteral("/MOVETO"), QStringLiteral("/data/a.ZIP")},
       Last(ZipOperation, QStringLiteral("/data/a.ZIP"))},
      {"move to an existing file", {QStringLiteral("/MOVETO"), lProgram}, Last(ExecOperation, lProgram)},
      {"move to a folder",
       {QStringLiteral("/MOVETO"), QStringLiteral("/data/x"), QStringLiteral("/DELETE")},
       Last(MoveOperation, QStringLiteral("/data/x"))},
      {"move-to wins over copy-to",
       {QStringLiteral("/COPYTO"), QStringLiteral("/a"), QStringLiteral("/MOVETO"), QStringLiteral("/b")},
       Last(MoveOperation, QStringLiteral("/b"))},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Starts from a used record, with a destination, a flag and a log, to show that assigning
    // replaces the whole request. With "/SCAN /data" nothing sets these fields, yet "/old",
    // KeepAfterZip and the log must be gone.
    TFileOperationOptions lRead = TFileOperationOptions::Create(QStringLiteral("/old"), CopyOperation, {KeepAfterZip});
    lRead.CreateLogFile = true;
    lRead.AssignFromCommandLineString(QStringList{QStringLiteral("korvalin")} + lCase.Arguments, lLastUsed);
    // The switch texts make a failure easy to read but leave out fields such as ExtendedProtocols,
    // so the comparison of the records below is still needed.
    EXPECT_EQ(lRead.ToCommandLineString(), lCase.Expected.ToCommandLineString());
    EXPECT_EQ(lRead, lCase.Expected);
  }
}

// What the record writes as switches, read back, is the request again.
TEST(FileOperationOptions, TheSwitchFormReadsBackAsTheRequest)
{
  TFileOperationOptions lMove =
      TFileOperationOptions::Create(QStringLiteral("/data/Archive"), MoveOperation, {CreateLinks}, ReplaceExisting, 2);
  lMove.CreateLogFile = true;
  lMove.LogFileName = QStringLiteral("/tmp/op.csv");
  lMove.CreateUndoScript = true;
  lMove.UndoScriptName = QStringLiteral("/tmp/undo.sh");
  // Fields that the switch form omits must hold the values the reader falls back to, or the
  // records would differ. That is why the delete and execute cases use KeepExisting and -1. Level
  // 0 in the zip case is distinct from -1 and has to survive as a written switch.
  const TFileOperationOptions lCases[] = {
      lMove,
      TFileOperationOptions::Create(QStringLiteral("/data/z.zip"), ZipOperation, {KeepAfterZip}, RenameExisting, 0),
      TFileOperationOptions::Create(QString(), DeleteOperation, {DeleteEmptyFolders}, KeepExisting, -1),
      TFileOperationOptions::Create(QStringLiteral("/usr/bin/viewer"), ExecOperation, {}, KeepExisting, -1),
  };
  for (const TFileOperationOptions& lWritten : lCases) {
    TFileOperationOptions lRead;
    // The list starts with a program name, as an argument list does, and the trimmed text drops
    // the space in front of the first switch. No case writes MOVETO or COPYTO, so the last used
    // options passed here don't enter the result.
    lRead.AssignFromCommandLineString(
        QStringList{QStringLiteral("korvalin")} +
            TQivCommandLineParser::SplitCommandLine(lWritten.ToCommandLineString().trimmed()),
        TFileOperationOptions::NoOperation());
    EXPECT_EQ(lRead, lWritten) << lWritten.ToCommandLineString().toStdString();
  }
}
