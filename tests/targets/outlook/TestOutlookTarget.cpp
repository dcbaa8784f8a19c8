// The "outlook:" target over mailbox files. The fixtures are written at test time by the
// test-only writer tests/fixtures/outlook/make-pst into the test's temporary folder, and
// each is read by both outside readers of the format: the listing's item counts and sizes
// per folder must equal what pffexport (pff-tools) exports and what readpst (pst-utils)
// processes (readpst does not know the 4 KiB-page OST form: pffexport alone there). Then the read-only operations,
// damaged files (a B-tree that leads back into itself, a block past the end, a cut file) and a mutation test: mutated
// copies of a fixture each open with a listing or a clear error naming the file, none hangs. The number of copies is
// KORVALIN_PST_MUTATIONS (200 unless set), half of it for each of the three forms of the file.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/Qiv.Net.URL.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/outlook/Qiv.Outlook.MessageFile.h"
#include "targets/outlook/Qiv.Outlook.Service.h"
#include "targets/outlook/Qiv.PffFile.h"
#include "targets/outlook/Qiv.RootOperations.Outlook.h"
#include "tests/support/ByteMutations.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/outlook/OutlookTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// One folder's items as a reader counts them.
struct TFolderTotals
{
  int Items = 0;
  int64_t Size = 0;
  bool operator==(const TFolderTotals&) const = default;
};
using TTotals = QMap<QString, TFolderTotals>; // folder path below the store ("Top of Personal Folders/Inbox")

void PrintTo(const TFolderTotals& pTotals, std::ostream* pOut)
{
  *pOut << pTotals.Items << " items, " << pTotals.Size << " bytes";
}

bool HaveTool(const char* pName)
{
  return !QStandardPaths::findExecutable(QString::fromLatin1(pName)).isEmpty();
}

class OutlookTarget : public TOutlookFixtureTest
{
protected:
  // The tree below the store, walked through the target's enumerators as a scan walks it.
  static void Walk(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPath, TTotals& pTotals)
  {
    while (pLevel->Next()) {
      const Ref<IHierarchicalBase> lItem = pLevel;
      if (lItem->IsFolder()) {
        const QString lPath = pPath.isEmpty() ? lItem->GetObjectName() : pPath + u'/' + lItem->GetObjectName();
        pTotals[lPath];
        Walk(pLevel->GetChildHierarchicalEnumerator(), lPath, pTotals);
      } else {
        TFolderTotals& lTotals = pTotals[pPath];
        ++lTotals.Items;
        lTotals.Size += lItem->GetSize();
      }
    }
  }

  // The listing of the whole file: the store's one folder, then its tree.
  static TTotals Listing(const QString& pFile, QString* pStoreName = nullptr)
  {
    QString lAddress = TRDOEnumerator::ProtocolPrefix() + pFile;
    const Ref<IHierarchicalEnumerator> lStores = TRDOStoreEnumerator::CreateForPath(lAddress, {});
    EXPECT_TRUE(lStores);
    TTotals lTotals;
    int lStoreCount = 0;
    while (lStores->Next()) {
      ++lStoreCount;
      if (pStoreName)
        *pStoreName = Ref<IHierarchicalBase>(lStores)->GetObjectName();
      Walk(lStores->GetChildHierarchicalEnumerator(), QString(), lTotals);
    }
    EXPECT_EQ(lStoreCount, 1);
    lTotals.remove(QString()); // the root folder itself holds no items in these files
    return lTotals;
  }

  // pffexport's recipients and attachments per folder: "To|Ann|ann@example.org" for each
  // recipient and "report.txt|720" for each attachment (its exported file, whose name
  // pffexport prefixes with the attachment's number and "_"), sorted.
  QMap<QString, QStringList> PffExportParts(const QString& pFile)
  {
    const QString lTarget = PathOf(QStringLiteral("pffexport-parts-") + QFileInfo(pFile).fileName());
    const TProgramRun lRun =
        RunProgram(QStringLiteral("pffexport"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("items"),
                                                 QStringLiteral("-t"), lTarget, pFile});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    const QString lTop = lTarget + QStringLiteral(".export");
    static const QRegularExpression cItemFolder(QStringLiteral("^[A-Z][a-z]+\\d{5}$"));
    static const QRegularExpression cRecipient(
        QStringLiteral("Display name:\\s*(.*)\\nEmail address:\\s*(.*)\\n(?:.*\\n)*?Recipient type:\\s*(\\S+)"));
    QMap<QString, QStringList> lParts;
    QDirIterator lWalk(lTop, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (lWalk.hasNext()) {
      const QString lDir = lWalk.next();
      if (!cItemFolder.match(lWalk.fileName()).hasMatch())
        continue;
      QStringList& lFolder = lParts[QFileInfo(lDir).path().mid(lTop.size() + 1)];
      QFile lRecipients(lDir + QStringLiteral("/Recipients.txt"));
      if (lRecipients.open(QIODevice::ReadOnly)) {
        auto lMatches = cRecipient.globalMatch(QString::fromUtf8(lRecipients.readAll()));
        while (lMatches.hasNext()) {
          const QRegularExpressionMatch lMatch = lMatches.next();
          lFolder.append(lMatch.captured(3) + u'|' + lMatch.captured(1).trimmed() + u'|' +
                         lMatch.captured(2).trimmed());
        }
      }
      for (const QFileInfo& lFile : QDir(lDir + QStringLiteral("/Attachments")).entryInfoList(QDir::Files))
        lFolder.append(lFile.fileName().section(u'_', 1) + u'|' + QString::number(lFile.size()));
    }
    for (QStringList& lFolder : lParts)
      lFolder.sort();
    return lParts;
  }

  // The same from our listing.
  static QMap<QString, QStringList> OurParts(const TMailboxListing& pListing)
  {
    static const char* const cTypes[] = {"", "To", "CC", "BCC"};
    QMap<QString, QStringList> lParts;
    for (const TMailboxFolder& lFolder : pListing.Folders) {
      QString lPath;
      for (const TMailboxFolder* lAt = &lFolder; lAt->Parent >= 0; lAt = &pListing.Folders[size_t(lAt->Parent)])
        lPath = lPath.isEmpty() ? lAt->Name : lAt->Name + u'/' + lPath;
      if (lFolder.Items.empty())
        continue;
      QStringList& lInto = lParts[lPath];
      for (const TMailboxItem& lItem : lFolder.Items) {
        for (const TMailboxRecipient& lRecipient : lItem.Recipients)
          lInto.append(
              QString::fromLatin1(lRecipient.Type >= 1 && lRecipient.Type <= 3 ? cTypes[lRecipient.Type] : "?") + u'|' +
              lRecipient.Name + u'|' + lRecipient.Address);
        for (const TMailboxAttachment& lAttachment : lItem.Attachments)
          lInto.append(lAttachment.Name + u'|' + QString::number(lAttachment.Size));
      }
      lInto.sort();
    }
    return lParts;
  }

  // pffexport's items: each folder a folder, each item a folder "Message00001" (or
  // "Appointment", "Contact", ...) whose text file gives "Size:".
  TTotals PffExportTotals(const QString& pFile)
  {
    const QString lTarget = PathOf(QStringLiteral("pffexport-") + QFileInfo(pFile).fileName());
    const TProgramRun lRun =
        RunProgram(QStringLiteral("pffexport"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("items"),
                                                 QStringLiteral("-t"), lTarget, pFile});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    const QString lTop = lTarget + QStringLiteral(".export");
    static const QRegularExpression cItemFolder(QStringLiteral("^[A-Z][a-z]+\\d{5}$"));
    static const QRegularExpression cSize(QStringLiteral("^Size:\\s+(\\d+)\\s*$"), QRegularExpression::MultilineOption);
    TTotals lTotals;
    QDirIterator lWalk(lTop, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (lWalk.hasNext()) {
      const QString lDir = lWalk.next();
      const QString lName = lWalk.fileName();
      const QString lParent = QFileInfo(lDir).path().mid(lTop.size() + 1);
      if (!cItemFolder.match(lName).hasMatch()) {
        const QStringList lAbove = QFileInfo(lDir).path().mid(lTop.size() + 1).split(u'/');
        if (std::none_of(lAbove.cbegin(), lAbove.cend(), [](const QString& pPart) {
              return cItemFolder.match(pPart).hasMatch();
            })) // not inside an item (its attachments)
          lTotals[lDir.mid(lTop.size() + 1)];
        continue;
      }
      int64_t lSize = -1;
      for (const QFileInfo& lText : QDir(lDir).entryInfoList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile lFile(lText.filePath());
        if (!lFile.open(QIODevice::ReadOnly))
          continue;
        const QRegularExpressionMatch lMatch = cSize.match(QString::fromUtf8(lFile.readAll()));
        if (lMatch.hasMatch()) {
          lSize = lMatch.captured(1).toLongLong();
          break;
        }
      }
      EXPECT_GE(lSize, 0) << "no size exported for " << lDir.toStdString();
      TFolderTotals& lFolder = lTotals[lParent];
      ++lFolder.Items;
      lFolder.Size += lSize;
    }
    return lTotals;
  }

  // readpst's view: per folder name, the entries it processed ("done" and "skipped": items
  // and subfolders), and the message sizes its debug log read, in any order.
  struct TReadPstView
  {
    QMap<QString, int> Entries;
    QList<int64_t> Sizes;
  };
  TReadPstView ReadPstView(const QString& pFile)
  {
    const QString lOut = PathOf(QStringLiteral("readpst-") + QFileInfo(pFile).fileName());
    const QString lDebug = lOut + QStringLiteral(".log");
    EXPECT_TRUE(QDir().mkpath(lOut));
    const TProgramRun lRun =
        RunProgram(QStringLiteral("readpst"),
                   {QStringLiteral("-S"), QStringLiteral("-cv"), QStringLiteral("-j"), QStringLiteral("0"),
                    QStringLiteral("-d"), lDebug, QStringLiteral("-o"), lOut, pFile});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    TReadPstView lView;
    static const QRegularExpression cDone(QStringLiteral("^\\s*\"(.*)\" - (\\d+) items done, (\\d+) items skipped\\.$"),
                                          QRegularExpression::MultilineOption);
    auto lLines = cDone.globalMatch(QString::fromUtf8(lRun.Output));
    while (lLines.hasNext()) {
      const QRegularExpressionMatch lMatch = lLines.next();
      lView.Entries[lMatch.captured(1)] += lMatch.captured(2).toInt() + lMatch.captured(3).toInt();
    }
    QFile lLog(lDebug);
    EXPECT_TRUE(lLog.open(QIODevice::ReadOnly));
    static const QRegularExpression cSize(QStringLiteral("Message Size - (\\d+) "));
    auto lSizes = cSize.globalMatch(QString::fromLatin1(lLog.readAll()));
    while (lSizes.hasNext())
      lView.Sizes.append(lSizes.next().captured(1).toLongLong());
    std::sort(lView.Sizes.begin(), lView.Sizes.end());
    return lView;
  }

  // A message file as the test-only second reader reads it (tests/fixtures/outlook/read-msg):
  // storages as objects, streams as hexadecimal text.
  QJsonObject ReadMessageFile(const QString& pFile)
  {
    const TProgramRun lRun = RunProgram(QStringLiteral("/usr/bin/python3"),
                                        {ProjectPath(QStringLiteral("tests/fixtures/outlook/read-msg")), pFile});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    return QJsonDocument::fromJson(lRun.Output).object();
  }

  // A tree object of the item or folder at pInside below the mailbox file pFile.
  static Ref<IHierarchicalObject> ObjectAt(const QString& pFile, const QString& pInside, bool pFolder = false)
  {
    const Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(Ref<IHierarchicalRoot>());
    lObject->SetFullPath(TRDOEnumerator::ProtocolPrefix() + pFile + u'/' + pInside);
    lObject->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0));
    return lObject;
  }
};

// A stream of a read message file: its bytes; as text in the string type of pAnsi's form.
QByteArray StreamBytes(const QJsonObject& pStorage, const QString& pName)
{
  return QByteArray::fromHex(pStorage.value(pName).toString().toLatin1());
}
QString StreamText(const QJsonObject& pStorage, const QString& pId, bool pAnsi)
{
  const QByteArray lBytes =
      StreamBytes(pStorage, QStringLiteral("__substg1.0_") + pId + QLatin1String(pAnsi ? "001E" : "001F"));
  return pAnsi ? QString::fromLatin1(lBytes)
               : QString::fromUtf16(reinterpret_cast<const char16_t*>(lBytes.constData()), lBytes.size() / 2);
}

struct TFixtureCase
{
  const char* Name;
  QStringList Arguments;
  int ExpectedItems;
  bool ReadPst = true; // readpst knows the form (not the 4 KiB-page OST form)
};

void PrintTo(const TFixtureCase& pCase, std::ostream* pOut)
{
  *pOut << pCase.Name;
}

class OutlookTargetFixtures : public OutlookTarget, public ::testing::WithParamInterface<TFixtureCase>
{
};

// The listing of each fixture equals what the writer wrote and what both readers see.
TEST_P(OutlookTargetFixtures, CountsAndSizesPerFolderEqualBothReaders)
{
  const TFixtureCase& lCase = GetParam();
  if (!HaveTool("pffexport") || (lCase.ReadPst && !HaveTool("readpst")))
    GTEST_SKIP() << "pffexport (pff-tools) or readpst (pst-utils) is not installed";
  const QString lFile = MakeFixture(QString::fromLatin1(lCase.Name), lCase.Arguments);
  QString lStore;
  const TTotals lOurs = Listing(lFile, &lStore);
  EXPECT_EQ(lStore, QStringLiteral("Test mailbox"));

  int lItems = 0;
  for (const TFolderTotals& lFolder : lOurs)
    lItems += lFolder.Items;
  EXPECT_EQ(lItems, lCase.ExpectedItems);

  EXPECT_EQ(lOurs, PffExportTotals(lFile));
  const QMap<QString, QStringList> lParts = OurParts(*ReadMailboxFile(lFile));
  EXPECT_EQ(lParts, PffExportParts(lFile));
  if (lCase.ExpectedItems == 7) { // the small layout: its first mail has both
    EXPECT_TRUE(
        lParts.value(QStringLiteral("Top of Personal Folders/Inbox")).contains(QStringLiteral("report.txt|720")));
  }
  if (!lCase.ReadPst)
    return;

  // readpst names the top folder by the store and counts a folder's subfolders with its
  // items; folder names are unique in the fixtures.
  const TReadPstView lReadPst = ReadPstView(lFile);
  QList<int64_t> lSizes;
  QString lAddress = TRDOEnumerator::ProtocolPrefix() + lFile;
  for (auto lFolder = lOurs.cbegin(); lFolder != lOurs.cend(); ++lFolder) {
    int lSubFolders = 0;
    for (const QString& lOther : lOurs.keys())
      if (lOther.startsWith(lFolder.key() + u'/') && !lOther.mid(lFolder.key().size() + 1).contains(u'/'))
        ++lSubFolders;
    QString lName = lFolder.key().section(u'/', -1);
    if (!lFolder.key().contains(u'/'))
      lName = lStore;
    EXPECT_EQ(lReadPst.Entries.value(lName), lFolder->Items + lSubFolders) << lFolder.key().toStdString();
  }
  const std::shared_ptr<const TMailboxListing> lListing = ReadMailboxFile(lFile);
  for (const TMailboxFolder& lFolder : lListing->Folders)
    for (const TMailboxItem& lItem : lFolder.Items)
      lSizes.append(lItem.Size);
  std::sort(lSizes.begin(), lSizes.end());
  EXPECT_EQ(lSizes, lReadPst.Sizes);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, OutlookTargetFixtures,
    ::testing::Values(TFixtureCase{"ansi.pst", {QStringLiteral("--ansi"), QStringLiteral("--small")}, 7},
                      TFixtureCase{"unicode.pst", {QStringLiteral("--small")}, 7},
                      TFixtureCase{"many.pst", {QStringLiteral("--many"), QStringLiteral("10000")}, 10000},
                      TFixtureCase{"largepages.ost", {QStringLiteral("--4k"), QStringLiteral("--small")}, 7, false},
                      TFixtureCase{"largepagesmany.ost",
                                   {QStringLiteral("--4k"), QStringLiteral("--many"), QStringLiteral("10000")},
                                   10000,
                                   false}),
    [](const ::testing::TestParamInfo<TFixtureCase>& pInfo) {
      return QString::fromLatin1(pInfo.param.Name).section(u'.', 0, 0).toStdString();
    });

// The three forms of the file the writer knows; the 4 KiB-page form is an OST.
struct TForm
{
  const char* Name;
  QString Flag; // empty for the 64-bit form with 512-byte pages
  QString Suffix;
  QStringList With(QStringList pArguments) const
  {
    if (!Flag.isEmpty())
      pArguments.prepend(Flag);
    return pArguments;
  }
};
const TForm cForms[] = {{"Unicode", QString(), QStringLiteral(".pst")},
                        {"ANSI", QStringLiteral("--ansi"), QStringLiteral("-ansi.pst")},
                        {"4 KiB pages", QStringLiteral("--4k"), QStringLiteral("-4k.ost")}};

// What the tree shows of the items and folders: names by subject, class and contact name,
// the hidden attribute, the message class, sizes; a folder address lists that folder.
TEST_F(OutlookTarget, NamesAttributesAndFolderAddresses)
{
  for (const TForm& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const QString lFile = MakeFixture(QStringLiteral("names") + lForm.Suffix, lForm.With({QStringLiteral("--small")}));
    QString lAddress =
        TRDOEnumerator::ProtocolPrefix() + lFile + QStringLiteral("/Test mailbox/Top of Personal Folders");
    const Ref<IHierarchicalEnumerator> lTop = TRDOStoreEnumerator::CreateForPath(lAddress, {});
    ASSERT_TRUE(lTop);
    QMap<QString, TAttributes> lFolders;
    Ref<IHierarchicalEnumerator> lInbox;
    while (lTop->Next()) {
      const Ref<IHierarchicalBase> lItem = lTop;
      lFolders[lItem->GetObjectName()] = lItem->GetAttributes();
      EXPECT_EQ(lItem->GetFullPath(), lAddress + u'/' + lItem->GetObjectName());
      if (lItem->GetObjectName() == QStringLiteral("Inbox"))
        lInbox = lTop->GetChildHierarchicalEnumerator();
    }
    EXPECT_EQ(lFolders, (QMap<QString, TAttributes>{
                            {QStringLiteral("Inbox"), FILE_ATTRIBUTE_DIRECTORY},
                            {QStringLiteral("Contacts"), FILE_ATTRIBUTE_DIRECTORY},
                            {QStringLiteral("Sent Items"), FILE_ATTRIBUTE_DIRECTORY},
                            {QStringLiteral("Hidden things"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN}}));
    ASSERT_TRUE(lInbox);
    QStringList lNames;
    QStringList lClasses;
    while (lInbox->Next()) {
      const Ref<IHierarchicalBase> lItem = lInbox;
      lNames.append(lItem->GetObjectName());
      if (!lItem->IsFolder()) {
        EXPECT_EQ(lItem->GetAttributes(), 0u);
        EXPECT_GT(uint64_t(lItem->GetLastChangeDate()), 0u);
        lClasses.append(lItem->GetFormattedString(Own(vt_Description)));
        // The mail columns, as the writer filled them.
        const struct
        {
          TShellColumnId Column;
          QString Text;
        } cColumns[] = {
            {TShellColumns::FromName(), QStringLiteral("Tester")},
            {TShellColumns::FromAddress(), QStringLiteral("tester@example.org")},
            {TShellColumns::ToName(), QStringLiteral("Ann; Bob")},
            {TShellColumns::CcName(), QStringLiteral("Cy")},
            {TShellColumns::BccName(), QString()},
            {TShellColumns::Store(), QStringLiteral("Test mailbox")},
        };
        for (const auto& lColumn : cColumns)
          EXPECT_EQ(lItem->GetFormattedString(lColumn.Column), lColumn.Text);
        EXPECT_FALSE(lItem->GetFormattedString(TShellColumns::DateSend()).isEmpty());
        EXPECT_FALSE(lItem->GetFormattedString(TShellColumns::DateReceived()).isEmpty());
        EXPECT_TRUE(lItem->GetAdditionalMetaData().contains(TShellColumns::Subject()));
        if (lItem->GetObjectName() == QStringLiteral("Hello.msg")) {
          EXPECT_EQ(lItem->GetFormattedString(TShellColumns::Subject()), QStringLiteral("Hello"));
        }
      }
    }
    // The subfolder first, then the items; the mail without subject by its creation time.
    ASSERT_EQ(lNames.size(), 5);
    EXPECT_EQ(lNames[0], QStringLiteral("Projects"));
    EXPECT_EQ(lNames.mid(1, 2), (QStringList{QStringLiteral("Hello.msg"), QStringLiteral("abc.msg")}));
    EXPECT_TRUE(lNames[3].endsWith(QStringLiteral(".msg")) && lNames[3].size() > 4) << lNames[3].toStdString();
    EXPECT_EQ(lNames[4], QStringLiteral("Caf\u00e9 cr\u00e8me.msg"));
    EXPECT_EQ(lClasses, QStringList(4, QStringLiteral("IPM.Note")));

    TTotals lAll = Listing(lFile);
    EXPECT_EQ(lAll.value(QStringLiteral("Top of Personal Folders/Inbox")),
              (TFolderTotals{4, 1234 + 2048 + 777 + 4100}));
    const std::shared_ptr<const TMailboxListing> lListing = ReadMailboxFile(lFile);
    EXPECT_EQ(lListing->Unicode, lForm.Flag != QStringLiteral("--ansi"));
    EXPECT_EQ(lListing->LargePages, lForm.Flag == QStringLiteral("--4k"));
    QStringList lOthers;
    for (const TMailboxFolder& lFolder : lListing->Folders)
      for (const TMailboxItem& lItem : lFolder.Items)
        if (lItem.MessageClass != QStringLiteral("IPM.Note"))
          lOthers.append(TRDOItemEnumerator::ItemName(lItem));
    lOthers.sort();
    EXPECT_EQ(lOthers, (QStringList{QStringLiteral("Ada Example.vcf"), QStringLiteral("Meeting.ics")}));

    QString lMissing = TRDOEnumerator::ProtocolPrefix() + lFile + QStringLiteral("/Test mailbox/No such folder");
    try {
      TRDOStoreEnumerator::CreateForPath(lMissing, {});
      ADD_FAILURE() << "a missing folder was listed";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_PATH_NOT_FOUND));
    }
  }
}

// A level that reaches its end goes back before its first entry and keeps the scan's flags,
// so the next pass lists the same entries again.
// Recipients' addresses and attachments as columns: the addresses of each recipient type
// joined with ";" (quoted where an address holds a blank or ";", so that they split back),
// whether there are attachments, and their names; in each form of the file.
TEST_F(OutlookTarget, RecipientsAndAttachmentsAsColumns)
{
  const struct
  {
    const char* Item;
    TShellColumnId Column;
    QString Text;
  } cCases[] = {
      {"Hello.msg", TShellColumns::ToAddresses(), QStringLiteral("ann@example.org;\"bob smith@example.org\"")},
      {"Hello.msg", TShellColumns::CcAddress(), QStringLiteral("cy@example.org")},
      {"Hello.msg", TShellColumns::BCcAddress(), QStringLiteral("\"dee;x@example.org\"")},
      {"Hello.msg", TShellColumns::HasAttachments(), QStringLiteral("Yes")},
      {"Hello.msg", TShellColumns::AttachmentNames(), QStringLiteral("report.txt, photo.jpg")},
      {"abc.msg", TShellColumns::ToAddresses(), QString()},
      {"abc.msg", TShellColumns::CcAddress(), QStringLiteral("cy@example.org")},
      {"abc.msg", TShellColumns::BCcAddress(), QString()},
      {"abc.msg", TShellColumns::HasAttachments(), QStringLiteral("No")},
      {"abc.msg", TShellColumns::AttachmentNames(), QString()},
  };
  for (const TForm& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const QString lFile = MakeFixture(QStringLiteral("parts") + lForm.Suffix, lForm.With({QStringLiteral("--small")}));
    QString lAddress =
        TRDOEnumerator::ProtocolPrefix() + lFile + QStringLiteral("/Test mailbox/Top of Personal Folders/Inbox");
    const Ref<IHierarchicalEnumerator> lInbox = TRDOStoreEnumerator::CreateForPath(lAddress, {});
    ASSERT_TRUE(lInbox);
    QMap<QString, QStringList> lSeen; // item name -> the texts of the cases' columns, in order
    while (lInbox->Next()) {
      const Ref<IHierarchicalBase> lItem = lInbox;
      if (lItem->IsFolder())
        continue;
      EXPECT_TRUE(lItem->GetAdditionalMetaData().contains(TShellColumns::AttachmentNames()));
      for (const auto& lCase : cCases)
        lSeen[lItem->GetObjectName()].append(lItem->GetFormattedString(lCase.Column));
    }
    for (size_t i = 0; i < std::size(cCases); ++i) {
      SCOPED_TRACE(cCases[i].Item);
      ASSERT_TRUE(lSeen.contains(QString::fromLatin1(cCases[i].Item)));
      EXPECT_EQ(lSeen[QString::fromLatin1(cCases[i].Item)].value(qsizetype(i)), cCases[i].Text);
    }
    // The quoted list splits back into the addresses.
    EXPECT_EQ(SplitText(lSeen[QStringLiteral("Hello.msg")].value(0), u';', u'"'),
              (QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bob smith@example.org")}));
    // The sizes of the attachments' data, as the writer wrote them.
    const std::shared_ptr<const TMailboxListing> lListing = ReadMailboxFile(lFile);
    QList<std::pair<QString, int64_t>> lAttachments;
    for (const TMailboxFolder& lFolder : lListing->Folders)
      for (const TMailboxItem& lItem : lFolder.Items)
        for (const TMailboxAttachment& lAttachment : lItem.Attachments)
          lAttachments.append({lAttachment.Name, lAttachment.Size});
    EXPECT_EQ(lAttachments, (QList<std::pair<QString, int64_t>>{{QStringLiteral("report.txt"), 18 * 40},
                                                                {QStringLiteral("photo.jpg"), 256 * 6}}));
  }
}

// An item saved out of the file is a message file: the item's properties, its recipients
// and its attachments with their data, as a second reader of the compound file reads them;
// the saved file is its owner's alone. In each form of the mailbox file.
TEST_F(OutlookTarget, ASavedItemIsAMessageFile)
{
  for (const TForm& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const bool lAnsi = lForm.Flag == QStringLiteral("--ansi");
    const QString lFile = MakeFixture(QStringLiteral("save") + lForm.Suffix, lForm.With({QStringLiteral("--small")}));
    const Ref<TOutlookService> lService = Make<TOutlookService>(lFile);
    const QString lTarget = PathOf(QStringLiteral("Hello") + lForm.Suffix + QStringLiteral(".msg"));
    lService->Download(ObjectAt(lFile, QStringLiteral("Test mailbox/Top of Personal Folders/Inbox/Hello.msg")),
                       lTarget);
    EXPECT_EQ(QFileInfo(lTarget).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    const QJsonObject lMessage = ReadMessageFile(lTarget);
    EXPECT_EQ(lMessage.value(QStringLiteral("#class")).toString(), QStringLiteral("0b0d020000000000c000000000000046"));
    EXPECT_EQ(StreamText(lMessage, QStringLiteral("0037"), lAnsi), QStringLiteral("Hello"));
    EXPECT_EQ(StreamText(lMessage, QStringLiteral("001A"), lAnsi), QStringLiteral("IPM.Note"));
    EXPECT_EQ(StreamText(lMessage, QStringLiteral("0C1F"), lAnsi), QStringLiteral("tester@example.org"));
    // The property stream: the counts in its header; the subject's entry counts the
    // terminator; the message size (fixed, 32 bits) is in the entry itself.
    const QByteArray lProperties = StreamBytes(lMessage, QStringLiteral("__properties_version1.0"));
    ASSERT_GE(lProperties.size(), 32);
    const auto lWord = [&](qsizetype pAt) {
      uint32_t lValue = 0;
      std::memcpy(&lValue, lProperties.constData() + pAt, 4);
      return lValue;
    };
    EXPECT_EQ(lWord(16), 4u);                               // recipients
    EXPECT_EQ(lWord(20), 2u);                               // attachments
    QMap<uint32_t, std::pair<uint32_t, uint32_t>> lEntries; // tag -> (first, second value word)
    for (qsizetype lAt = 32; lAt + 16 <= lProperties.size(); lAt += 16)
      lEntries[lWord(lAt)] = {lWord(lAt + 8), lWord(lAt + 12)};
    const uint32_t lString = lAnsi ? 0x001E : 0x001F;
    EXPECT_EQ(lEntries.value((0x0037u << 16) | lString).first, lAnsi ? 5u + 1 : 10u + 2);
    EXPECT_EQ(lEntries.value((0x0E08u << 16) | 0x0003).first, 1234u);

    QStringList lAddresses;
    QStringList lTypes;
    for (int i = 0; i < 4; ++i) {
      const QJsonObject lRecipient =
          lMessage.value(QStringLiteral("__recip_version1.0_#%1").arg(i, 8, 10, QLatin1Char('0'))).toObject();
      lAddresses.append(StreamText(lRecipient, QStringLiteral("39FE"), lAnsi));
    }
    EXPECT_EQ(lAddresses, (QStringList{QStringLiteral("ann@example.org"), QStringLiteral("bob smith@example.org"),
                                       QStringLiteral("cy@example.org"), QStringLiteral("dee;x@example.org")}));
    EXPECT_FALSE(lMessage.contains(QStringLiteral("__recip_version1.0_#00000004")));
    const QJsonObject lReport = lMessage.value(QStringLiteral("__attach_version1.0_#00000000")).toObject();
    const QJsonObject lPhoto = lMessage.value(QStringLiteral("__attach_version1.0_#00000001")).toObject();
    EXPECT_EQ(StreamText(lReport, QStringLiteral("3707"), lAnsi), QStringLiteral("report.txt"));
    EXPECT_EQ(StreamBytes(lReport, QStringLiteral("__substg1.0_37010102")),
              QByteArray("Quarterly figures\n").repeated(40));
    QByteArray lPhotoData;
    for (int i = 0; i < 256 * 6; ++i)
      lPhotoData.append(char(i % 256));
    EXPECT_EQ(StreamBytes(lPhoto, QStringLiteral("__substg1.0_37010102")), lPhotoData);
    EXPECT_TRUE(lMessage.value(QStringLiteral("__nameid_version1.0")).isObject());
    // file(1) knows the kind of file, where it is installed.
    if (HaveTool("file")) {
      const TProgramRun lKind = RunProgram(QStringLiteral("file"), {QStringLiteral("-b"), lTarget});
      EXPECT_TRUE(lKind.Output.contains("Microsoft Outlook Message")) << lKind.Output.toStdString();
    }
  }
}

// Values too large for the mini stream and an allocation table too large for the header
// (more than 109 sectors of it): the second reader gets every byte back.
TEST_F(OutlookTarget, LargeValuesOfASavedItem)
{
  TMailboxMessage lMessage;
  const QString lSubject = QStringLiteral("Large");
  lMessage.Properties.push_back(
      {0x0037, 0x001F, QByteArray(reinterpret_cast<const char*>(lSubject.utf16()), lSubject.size() * 2)});
  QByteArray lHtml(5000, 'h');
  lMessage.Properties.push_back({0x1013, 0x0102, lHtml});
  std::mt19937 lRandom(77u);
  QByteArray lData(9 << 20, '\0');
  for (char& c : lData)
    c = char(lRandom());
  lMessage.Attachments.push_back({{0x3701, 0x0102, lData}, {0x0E20, 0x0003, QByteArray("\x00\x00\x90\x00", 4)}});
  const QString lTarget = PathOf(QStringLiteral("large.msg"));
  {
    QFile lOut(lTarget);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write(MessageFileBytes(lMessage));
  }
  const QJsonObject lRead = ReadMessageFile(lTarget);
  EXPECT_EQ(StreamText(lRead, QStringLiteral("0037"), false), lSubject);
  EXPECT_EQ(StreamBytes(lRead, QStringLiteral("__substg1.0_10130102")), lHtml);
  EXPECT_TRUE(StreamBytes(lRead.value(QStringLiteral("__attach_version1.0_#00000000")).toObject(),
                          QStringLiteral("__substg1.0_37010102")) == lData);
}

// Saving goes through the program's safe writer: a link at the target is replaced, never
// written through; an existing file is replaced whole; a failed save (an item that is not
// there) leaves the former file and nothing beside it.
TEST_F(OutlookTarget, SavingReplacesTheTargetNeverThroughALink)
{
  const QString lFile = MakeFixture(QStringLiteral("safe.pst"), {QStringLiteral("--small")});
  const Ref<TOutlookService> lService = Make<TOutlookService>(lFile);
  const QString lInbox = QStringLiteral("Test mailbox/Top of Personal Folders/Inbox/");
  const auto lWrite = [](const QString& pPath, const QByteArray& pBytes) {
    QFile lOut(pPath);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    lOut.write(pBytes);
  };
  const auto lContent = [](const QString& pPath) {
    QFile lIn(pPath);
    return lIn.open(QIODevice::ReadOnly) ? lIn.readAll() : QByteArray();
  };
  QDir().mkpath(PathOf(QStringLiteral("out")));
  const QString lOther = PathOf(QStringLiteral("other.txt"));
  lWrite(lOther, "keep");
  const QString lLink = PathOf(QStringLiteral("out/link.msg"));
  ASSERT_TRUE(QFile::link(lOther, lLink));
  lService->Download(ObjectAt(lFile, lInbox + QStringLiteral("Hello.msg")), lLink);
  EXPECT_FALSE(QFileInfo(lLink).isSymLink());
  EXPECT_TRUE(lContent(lLink).startsWith("\xD0\xCF\x11\xE0"));
  EXPECT_EQ(lContent(lOther), QByteArray("keep"));

  const QString lExisting = PathOf(QStringLiteral("out/existing.msg"));
  lWrite(lExisting, "old");
  lService->Download(ObjectAt(lFile, lInbox + QStringLiteral("abc.msg")), lExisting);
  EXPECT_TRUE(lContent(lExisting).startsWith("\xD0\xCF\x11\xE0"));

  const QString lKept = PathOf(QStringLiteral("out/kept.msg"));
  lWrite(lKept, "old");
  for (const QString& lMissing : {lInbox + QStringLiteral("No such mail.msg"),
                                  QStringLiteral("Test mailbox/Top of Personal Folders/No such folder/Hello.msg")}) {
    try {
      lService->Download(ObjectAt(lFile, lMissing), lKept);
      ADD_FAILURE() << "saved " << lMissing.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_TRUE(lError.ErrorCode == ERROR_FILE_NOT_FOUND || lError.ErrorCode == ERROR_PATH_NOT_FOUND)
          << lError.ErrorCode;
      EXPECT_TRUE(lError.Message().contains(lMissing.section(u'/', -1))) << lError.Message().toStdString();
    }
  }
  EXPECT_EQ(lContent(lKept), QByteArray("old"));
  QStringList lNames = QDir(PathOf(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
  lNames.sort();
  EXPECT_EQ(lNames,
            (QStringList{QStringLiteral("existing.msg"), QStringLiteral("kept.msg"), QStringLiteral("link.msg")}));
}

// "Open" on an item: a temporary message file in the user's own temporary folder, handed
// to the opener (put in place of the desktop's here); on a folder nothing. The stream of
// an item is its message file; the mailbox file stays as it was.
TEST_F(OutlookTarget, OpeningAnItemHandsATemporaryCopyToTheOpener)
{
  const QString lFile = MakeFixture(QStringLiteral("open.pst"), {QStringLiteral("--small")});
  const QByteArray lBefore = [&] {
    QFile lIn(lFile);
    return lIn.open(QIODevice::ReadOnly) ? lIn.readAll() : QByteArray();
  }();
  QStringList lOpened;
  TOutlookService::SetOpener([&](const QString& pFile) { lOpened.append(pFile); });
  const auto lRestore = qScopeGuard([] { TOutlookService::SetOpener({}); });
  const Ref<TOutlookOperations> lOperations = Make<TOutlookOperations>(Ref<IHierarchicalRoot>());
  const Ref<IHierarchicalObject> lItem =
      ObjectAt(lFile, QStringLiteral("Test mailbox/Top of Personal Folders/Inbox/Hello.msg"));
  const Ref<IHierarchicalObject> lFolder =
      ObjectAt(lFile, QStringLiteral("Test mailbox/Top of Personal Folders/Inbox"), true);
  EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(saDefault), lItem));
  EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(saDefault), nullptr));
  EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(saDefault), lFolder));
  EXPECT_EQ(lOperations->GetActionCaption(saDefault), QStringLiteral("Open"));

  lOperations->InvokeOperation(lFolder, TShellCommand(saDefault));
  EXPECT_TRUE(lOpened.isEmpty());
  lOperations->InvokeOperation(lItem, TShellCommand(saDefault));
  ASSERT_EQ(lOpened.size(), 1);
  EXPECT_TRUE(lOpened[0].startsWith(TTemporaryFiles::GetUserTempPath())) << lOpened[0].toStdString();
  EXPECT_TRUE(lOpened[0].endsWith(QStringLiteral(".msg"))) << lOpened[0].toStdString();
  EXPECT_TRUE(TTemporaryFiles::ExitList().contains(lOpened[0]));
  EXPECT_EQ(StreamText(ReadMessageFile(lOpened[0]), QStringLiteral("0037"), false), QStringLiteral("Hello"));

  EXPECT_FALSE(lOperations->GetStream(lFolder, {}));
  const Ref<IStream> lStream = lOperations->GetStream(lItem, {});
  ASSERT_TRUE(lStream);
  QFile lCopy(lOpened[0]);
  ASSERT_TRUE(lCopy.open(QIODevice::ReadOnly));
  const QByteArray lSaved = lCopy.readAll();
  QByteArray lStreamed(qsizetype(lStream->Size()), '\0');
  EXPECT_EQ(lStream->Read(lStreamed.data(), lStreamed.size()), lSaved.size());
  EXPECT_EQ(lStreamed, lSaved);

  QFile lAfter(lFile);
  ASSERT_TRUE(lAfter.open(QIODevice::ReadOnly));
  EXPECT_EQ(lAfter.readAll(), lBefore);
}

TEST_F(OutlookTarget, ALevelAtItsEndStartsAgainWithItsFlags)
{
  const QString lFile = MakeFixture(QStringLiteral("again.pst"), {QStringLiteral("--small")});
  const THierarchicalEnumeratorFlags lFlags{heoDebugLogging};
  QString lAddress =
      TRDOEnumerator::ProtocolPrefix() + lFile + QStringLiteral("/Test mailbox/Top of Personal Folders/Inbox");
  const Ref<IHierarchicalEnumerator> lInbox =
      TRDOStoreEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions::Create(lFlags));
  ASSERT_TRUE(lInbox);
  const auto lPass = [&] {
    QStringList lNames;
    while (lInbox->Next())
      lNames.append(Ref<IHierarchicalBase>(lInbox)->GetObjectName());
    return lNames;
  };
  const QStringList lFirst = lPass();
  EXPECT_EQ(lFirst.size(), 5);
  EXPECT_EQ(lPass(), lFirst);
  EXPECT_EQ(Supports<TRDOEnumerator>(lInbox)->GetFlags(), lFlags);
}

// Addresses the target does not take: another protocol is left to the other classes; the
// running mail program's stores and a path that is no mailbox file are refused.
TEST_F(OutlookTarget, AddressesOtherThanMailboxFiles)
{
  QString lOther = QStringLiteral("/data/a.pst");
  EXPECT_FALSE(TRDOStoreEnumerator::CreateForPath(lOther, {}));
  for (const char* lAddress : {"outlook://*", "outlook:/data/notes.txt"}) {
    QString lPath = QString::fromLatin1(lAddress);
    try {
      TRDOStoreEnumerator::CreateForPath(lPath, {});
      ADD_FAILURE() << lAddress;
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_NOT_SUPPORTED)) << lAddress;
      EXPECT_TRUE(lError.Message().contains(lPath)) << lError.Message().toStdString();
    }
  }
  // A mailbox file's address is a path with a prefix, not a web-style address.
  EXPECT_FALSE(TURL::IsURL(QStringLiteral("outlook:/m/a.pst/Store")));
  EXPECT_TRUE(TURL::IsURL(QStringLiteral("outlook://*")));
  QString lFile, lInside;
  ASSERT_TRUE(TRDOEnumerator::SplitAddress(QStringLiteral("outlook:/m/a.b.OST/Store/Inbox/"), lFile, lInside));
  EXPECT_EQ(lFile, QStringLiteral("/m/a.b.OST"));
  EXPECT_EQ(lInside, QStringLiteral("Store/Inbox"));
}

// A scan's enumerators share one listing, read once; a later pass reads the file again
// only when it changed.
TEST_F(OutlookTarget, TheListingIsReadAgainOnlyWhenTheFileChanged)
{
  const QString lFile = MakeFixture(QStringLiteral("kept.pst"), {QStringLiteral("--small")});
  const Ref<TOutlookService> lService = Make<TOutlookService>(lFile);
  const std::shared_ptr<const TMailboxListing> lFirst = lService->Listing();
  EXPECT_EQ(lService->Listing(), lFirst);
  // Another mailbox written over it (another inode, size and time).
  const QString lOther = MakeFixture(QStringLiteral("other.pst"), {QStringLiteral("--many"), QStringLiteral("30")});
  ASSERT_TRUE(QFile::remove(lFile));
  ASSERT_TRUE(QFile::rename(lOther, lFile));
  const std::shared_ptr<const TMailboxListing> lSecond = lService->Listing();
  EXPECT_NE(lSecond, lFirst);
  size_t lItems = 0;
  for (const TMailboxFolder& lFolder : lSecond->Folders)
    lItems += lFolder.Items.size();
  EXPECT_EQ(lItems, 30u);
  ASSERT_TRUE(QFile::remove(lFile));
  try {
    lService->Listing();
    ADD_FAILURE() << "a removed file was listed";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(lError.Message().contains(lFile)) << lError.Message().toStdString();
  }
}

// Every change is refused as read-only, naming the file, and the file keeps its bytes.
TEST_F(OutlookTarget, ChangesAreRefusedAsReadOnly)
{
  const QString lFile = MakeFixture(QStringLiteral("readonly.pst"), {QStringLiteral("--small")});
  QFile lBefore(lFile);
  ASSERT_TRUE(lBefore.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lBefore.readAll();
  lBefore.close();

  QString lAddress = TRDOEnumerator::ProtocolPrefix() + lFile;
  const Ref<IHierarchicalEnumerator> lStores = TRDOStoreEnumerator::CreateForPath(lAddress, {});
  ASSERT_TRUE(lStores->Next());
  const Ref<TOutlookService> lService =
      Supports<TOutlookService>(Supports<TRDOEnumerator>(lStores)->GetRemoteStorageService());
  ASSERT_TRUE(lService);
  const Ref<IHierarchicalBase> lStore = lStores;
  const std::vector<std::pair<const char*, std::function<void()>>> lChanges = {
      {"Delete", [&] { lService->Delete(lStore, false); }},
      {"Delete permanently", [&] { lService->Delete(lStore, true); }},
      {"Upload", [&] { lService->Upload(lFile, lStore, true); }},
      {"CopyFile", [&] { lService->CopyFile(lAddress, lAddress + QStringLiteral("/x")); }},
      {"CreateFolder", [&] { lService->CreateFolder(lAddress, QStringLiteral("new"), QString()); }},
  };
  for (const auto& [lName, lChange] : lChanges) {
    try {
      lChange();
      ADD_FAILURE() << lName << " was not refused";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_WRITE_PROTECT)) << lName;
      EXPECT_TRUE(lError.Message().contains(QStringLiteral("read-only"))) << lError.Message().toStdString();
      EXPECT_TRUE(lError.Message().contains(lFile)) << lError.Message().toStdString();
    }
  }

  // The root operations offer delete and refuse it (the default action, which opens an
  // item and changes nothing, has a test of its own).
  const Ref<TOutlookOperations> lOperations = Make<TOutlookOperations>(Ref<IHierarchicalRoot>());
  for (const TShellAction lAction : {saDelete, saDeleteNoUndo})
    EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(lAction), nullptr)) << int(lAction);
  for (const TShellAction lAction : {saOpen, saCopy, saCut, saPaste, saRename, saCreateNewFolder})
    EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(lAction), nullptr)) << int(lAction);
  EXPECT_FALSE(lOperations->GetStream(nullptr, {}));
  try {
    lOperations->InvokeOperation(nullptr, TShellCommand(saDelete));
    ADD_FAILURE() << "the delete was not refused";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_WRITE_PROTECT));
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("read-only")));
  }

  QFile lAfter(lFile);
  ASSERT_TRUE(lAfter.open(QIODevice::ReadOnly));
  EXPECT_EQ(lAfter.readAll(), lBytes);
}

// Damaged files are refused with an error naming the file and the fault, in both forms.
TEST_F(OutlookTarget, DamagedFilesAreRefused)
{
  struct TDamage
  {
    const char* Name;
    const char* Fault;
  };
  for (const TDamage& lDamage :
       {TDamage{"cycle", "leads back"}, TDamage{"kind", "not a B-tree page of the kind expected"},
        TDamage{"level", "has the wrong level"}, TDamage{"past-end", "past the end of the file"},
        TDamage{"truncated", "past the end of the file"}}) {
    for (const TForm& lForm : cForms) {
      SCOPED_TRACE(std::string(lDamage.Name) + ' ' + lForm.Name);
      // The node tree needs a second level for the cycle, kind and level: the 4 KiB pages
      // hold more.
      const QStringList lLayout = lForm.Flag == QStringLiteral("--4k")
                                      ? QStringList{QStringLiteral("--many"), QStringLiteral("300")}
                                      : QStringList{QStringLiteral("--small")};
      const QString lFile =
          MakeFixture(QString::fromLatin1(lDamage.Name) + lForm.Suffix,
                      lForm.With(QStringList{QStringLiteral("--damage"), QString::fromLatin1(lDamage.Name)} + lLayout));
      QString lAddress = TRDOEnumerator::ProtocolPrefix() + lFile;
      const Ref<IHierarchicalEnumerator> lStores = TRDOStoreEnumerator::CreateForPath(lAddress, {});
      try {
        lStores->Next();
        ADD_FAILURE() << "the damaged file was read";
      } catch (const EOSError& lError) {
        EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_DATA));
        EXPECT_TRUE(lError.Message().contains(lFile)) << lError.Message().toStdString();
        EXPECT_TRUE(lError.Message().contains(QString::fromLatin1(lDamage.Fault))) << lError.Message().toStdString();
      }
    }
  }
  // Not a mailbox file at all, and a missing one.
  const QString lText = PathOf(QStringLiteral("text.pst"));
  {
    QFile lFile(lText);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(4096, 'x'));
  }
  for (const auto& [lPath, lCode] :
       {std::pair{lText, uint32_t(ERROR_INVALID_DATA)},
        std::pair{PathOf(QStringLiteral("missing.pst")), uint32_t(ERROR_FILE_NOT_FOUND)}}) {
    try {
      ReadMailboxFile(lPath);
      ADD_FAILURE() << lPath.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCode);
      EXPECT_TRUE(lError.Message().contains(lPath)) << lError.Message().toStdString();
    }
  }
}

// Mutated copies of a fixture: each opens with a listing or with an error naming the
// file; none crashes, none hangs (each read runs on a thread of its own and its end is
// awaited with a generous guard).
TEST_F(OutlookTarget, MutatedCopiesOpenOrFailCleanly)
{
  const int lCount = qEnvironmentVariableIsSet("KORVALIN_PST_MUTATIONS")
                         ? qEnvironmentVariableIntValue("KORVALIN_PST_MUTATIONS")
                         : 200;
  const uint32_t cSeeds[] = {1601u, 2027u, 4096u}; // one per form: the same copies every run
  for (size_t lFormIndex = 0; lFormIndex < std::size(cForms); ++lFormIndex) {
    const TForm& lForm = cForms[lFormIndex];
    SCOPED_TRACE(lForm.Name);
    const QString lFile = MakeFixture(QStringLiteral("seed") + lForm.Suffix, lForm.With({QStringLiteral("--small")}));
    QFile lSeed(lFile);
    ASSERT_TRUE(lSeed.open(QIODevice::ReadOnly));
    const QByteArray lBytes = lSeed.readAll();
    std::mt19937 lRandom(cSeeds[lFormIndex]);
    int lOpened = 0;
    int lRefused = 0;
    for (int i = 0; i < lCount / 2; ++i) {
      const QByteArray lCopy = MutatedCopy(lBytes, lRandom);
      const QString lName = PathOf(QStringLiteral("mutated-%1.pst").arg(i));
      {
        QFile lOut(lName);
        ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
        lOut.write(lCopy);
      }
      auto lDone = std::make_shared<std::promise<QString>>();
      std::future<QString> lResult = lDone->get_future();
      std::thread([lDone, lName] {
        try {
          const std::shared_ptr<const TMailboxListing> lListing = ReadMailboxFile(lName);
          lDone->set_value(lListing->Folders.empty() ? QStringLiteral("empty") : QString());
        } catch (const EOSError& lError) {
          lDone->set_value(lError.Message().contains(lName) ? QStringLiteral("refused")
                                                            : QStringLiteral("unnamed: ") + lError.Message());
        } catch (const std::exception& lError) {
          lDone->set_value(QStringLiteral("other: ") + QString::fromUtf8(lError.what()));
        }
      }).detach();
      if (lResult.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << lName.toStdString() << " did not end";
        return; // the thread is left running; the test program ends
      }
      const QString lOutcome = lResult.get();
      if (lOutcome == QStringLiteral("refused"))
        ++lRefused;
      else if (lOutcome.isEmpty())
        ++lOpened;
      else
        ADD_FAILURE() << lName.toStdString() << ": " << lOutcome.toStdString();
      QFile::remove(lName);
    }
    // Both outcomes occur; which is which depends on where a copy was changed.
    EXPECT_EQ(lOpened + lRefused, lCount / 2);
  }
}

} // namespace
