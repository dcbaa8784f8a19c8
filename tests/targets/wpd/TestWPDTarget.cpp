// The "mtp" target through a fake device at the IQivWPDevice seam: the listing (storages,
// folders, objects, names, sizes, dates, attributes), the walk of root addresses, busy
// answers, read streams, cancellation while listing and while reading, and the read-only
// operations, the storages' space columns and opening a file. Names with "/" stay one name.
// Last, a real device on the USB bus, when the machine has one.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "targets/wpd/Korvalin.WPD.h"
#include "targets/wpd/Qiv.Enumerators.WPD.h"
#include "targets/wpd/Qiv.WPDevice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A device whose objects and contents the test sets. A listing or read can be made busy
// for a number of answers, and hooks run inside a listing or between the chunks of a read.
class TFakeDevice : public TBaseWPDevice
{
public:
  using TBaseWPDevice::TBaseWPDevice;

  QMap<QString, QList<TWPDObject>> Children;
  QMap<QString, QByteArray> Contents;
  int BusyAnswers = 0;
  int ListCalls = 0;
  std::function<void()> DuringListing;
  std::function<void(qint64 pDelivered)> BetweenChunks;
  qint64 ChunkSize = 4096;
  std::atomic<bool> ReadStoppedEarly{false};
  std::atomic<bool> ReadEnded{false};
  bool Detached = false;

  QList<TWPDObject> GetChildren(const QString& pParentID) override
  {
    ++ListCalls;
    CheckCancelled();
    if (Detached)
      throw EOSError(QStringLiteral("The device is not connected."), WPD_ERROR_DEVICE_NOT_CONNECTED);
    if (BusyAnswers > 0) {
      --BusyAnswers;
      throw EOSError::CreateFromCodeWithInfo(ERROR_BUSY, pParentID);
    }
    if (DuringListing)
      DuringListing();
    CheckCancelled();
    if (!Children.contains(pParentID))
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pParentID);
    return Children.value(pParentID);
  }

  void ReadObject(const QString& pObjectID, const TWPDDataSink& pSink) override
  {
    struct TEnd
    {
      std::atomic<bool>& Flag;
      ~TEnd() { Flag.store(true); }
    } lEnd{ReadEnded};
    CheckCancelled();
    if (Detached)
      throw EOSError(QStringLiteral("The device is not connected."), WPD_ERROR_DEVICE_NOT_CONNECTED);
    if (!Contents.contains(pObjectID))
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pObjectID);
    const QByteArray lContent = Contents.value(pObjectID);
    for (qint64 lAt = 0; lAt < lContent.size(); lAt += ChunkSize) {
      if (BetweenChunks)
        BetweenChunks(lAt);
      CheckCancelled();
      if (!pSink(lContent.constData() + lAt, std::min<qint64>(ChunkSize, lContent.size() - lAt))) {
        ReadStoppedEarly.store(true);
        throw EOSError::CreateFromCodeWithInfo(ERROR_OPERATION_ABORTED, pObjectID);
      }
    }
  }
};

TWPDObject Object(const QString& pID, TWPDObjectKind pKind, const QString& pFileName, uint64_t pSize = 0)
{
  TWPDObject lObject;
  lObject.ObjectID = pID;
  lObject.Kind = pKind;
  if (!pFileName.isNull())
    lObject.OriginalFileName = pFileName;
  if (pKind == TWPDObjectKind::File)
    lObject.Size = pSize;
  return lObject;
}

QByteArray Pattern(qint64 pSize)
{
  QByteArray lBytes(qsizetype(pSize), Qt::Uninitialized);
  for (qint64 i = 0; i < pSize; ++i)
    lBytes[qsizetype(i)] = char((i * 131 + i / 977) & 0xFF);
  return lBytes;
}

// The names at one level, in the order the enumerator gives them.
QStringList Names(const Ref<IHierarchicalEnumerator>& pLevel)
{
  QStringList lNames;
  while (pLevel->Next())
    lNames << pLevel->GetObjectName();
  return lNames;
}

// The target in the factory and the container, as the program registers it.
void RegisterTargetOnce()
{
  static const bool sRegistered = [] {
    RegisterWPDTarget();
    return true;
  }();
  (void)sRegistered;
}

uint32_t ErrorOf(const std::function<void()>& pCall)
{
  try {
    pCall();
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
  return 0;
}

class WPDTarget : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fPhone = MakePhone(QStringLiteral("Phone"));
    fCamera = Make<TFakeDevice>(QStringLiteral("usb:1,7"), QStringLiteral("Camera"));
    fCamera->Children[cWPDRootObjectID] = {
        Object(QStringLiteral("s1"), TWPDObjectKind::Storage, QStringLiteral("Card"))};
    fCamera->Children[QStringLiteral("s1")] = {};
    SetWPDeviceSource([this] { return QList<Ref<IQivWPDevice>>{fCamera, fPhone}; });
  }
  void TearDown() override { SetWPDeviceSource({}); }

  static Ref<TFakeDevice> MakePhone(const QString& pName)
  {
    auto lPhone = Make<TFakeDevice>(QStringLiteral("usb:1,5"), pName);
    TWPDObject lStorage = Object(QStringLiteral("s10001"), TWPDObjectKind::Storage, QString());
    lStorage.Name = QStringLiteral("Internal storage");
    TWPDObject lFunctional = Object(QStringLiteral("f1"), TWPDObjectKind::Functional, QStringLiteral("SMS"));
    TWPDObject lCard = Object(QStringLiteral("s20001"), TWPDObjectKind::Storage, QStringLiteral("Card"));
    lPhone->Children[cWPDRootObjectID] = {lStorage, lFunctional, lCard};
    TWPDObject lHidden = Object(QStringLiteral("o7"), TWPDObjectKind::Folder, QStringLiteral(".thumbnails"));
    lHidden.Hidden = true;
    lPhone->Children[QStringLiteral("s10001")] = {
        Object(QStringLiteral("o1"), TWPDObjectKind::Folder, QStringLiteral("DCIM")), lHidden};
    TWPDObject lPhoto = Object(QStringLiteral("o2"), TWPDObjectKind::File, QStringLiteral("IMG_0001.jpg"), 3000);
    lPhoto.Modified = TQivFileTime::FromUnixTime(1700000000, 0);
    lPhoto.Created = TQivFileTime::FromUnixTime(1690000000, 0);
    TWPDObject lVideo = Object(QStringLiteral("o3"), TWPDObjectKind::File, QStringLiteral("  VID.mp4 "), 5000000000ull);
    TWPDObject lNamed = Object(QStringLiteral("o4"), TWPDObjectKind::File, QString(), 10);
    lNamed.Name = QStringLiteral("Object name");
    TWPDObject lBare = Object(QStringLiteral(" o5 "), TWPDObjectKind::File, QString(), 11);
    TWPDObject lSlash = Object(QStringLiteral("o6"), TWPDObjectKind::File, QStringLiteral("a/b.txt"), 4);
    lSlash.System = true;
    lPhone->Children[QStringLiteral("o1")] = {lPhoto, lVideo, lNamed, lBare, lSlash};
    lPhone->Children[QStringLiteral("o7")] = {};
    lPhone->Children[QStringLiteral("s20001")] = {};
    lPhone->Contents[QStringLiteral("o2")] = Pattern(3000);
    lPhone->Contents[QStringLiteral("o6")] = QByteArrayLiteral("text");
    return lPhone;
  }

  static Ref<IHierarchicalEnumerator> Open(QString pPath)
  {
    return TWPDEnumerator::CreateForPath(pPath, THierarchicalEnumeratorOptions::Empty());
  }

  // The enumerator moved to the item named pName.
  static Ref<IHierarchicalEnumerator> At(const QString& pPath, const QString& pName)
  {
    const Ref<IHierarchicalEnumerator> lLevel = Open(pPath);
    EXPECT_TRUE(lLevel);
    while (lLevel && lLevel->Next())
      if (lLevel->GetObjectName() == pName)
        return lLevel;
    ADD_FAILURE() << "no item " << pName.toStdString() << " in " << pPath.toStdString();
    return nullptr;
  }

  QTemporaryDir fFolder;
  Ref<TFakeDevice> fPhone;
  Ref<TFakeDevice> fCamera;
};

} // namespace

// The device level shows the storages and hides the other functional objects; folders
// and files carry names, sizes, dates and attributes as the device gives them.
TEST_F(WPDTarget, StoragesFoldersAndObjects)
{
  const Ref<IHierarchicalEnumerator> lDevice = Open(QStringLiteral("mtp:Computer\\Phone"));
  ASSERT_TRUE(lDevice);
  const Ref<TWPDEnumerator> lTyped = Supports<TWPDEnumerator>(lDevice);
  EXPECT_EQ(lTyped->GetEnumeratedPath(), QStringLiteral("mtp:Computer\\Phone"));
  EXPECT_TRUE(Supports<ISingleThreaded>(lDevice));
  EXPECT_EQ(Supports<IQivWPDevice>(lDevice).get(), static_cast<IQivWPDevice*>(fPhone.get()));

  ASSERT_TRUE(lDevice->Next());
  EXPECT_EQ(lDevice->GetObjectName(), QStringLiteral("Internal storage")); // no file name: the object name
  EXPECT_TRUE(lDevice->IsFolder());
  EXPECT_EQ(lDevice->GetFullPath(), QStringLiteral("mtp:Computer\\Phone\\Internal storage"));
  ASSERT_TRUE(lDevice->Next());
  EXPECT_EQ(lDevice->GetObjectName(), QStringLiteral("Card"));
  EXPECT_FALSE(lDevice->Next());

  // Below the root each level is listed by its identifier.
  ASSERT_TRUE(lDevice->Next());
  const Ref<IHierarchicalEnumerator> lStorage = lDevice->GetChildHierarchicalEnumerator();
  EXPECT_EQ(Names(lStorage), (QStringList{QStringLiteral("DCIM"), QStringLiteral(".thumbnails")}));
  ASSERT_TRUE(lStorage->Next());
  EXPECT_EQ(lStorage->GetAttributes(), TAttributes(FILE_ATTRIBUTE_DIRECTORY));
  ASSERT_TRUE(lStorage->Next());
  EXPECT_EQ(lStorage->GetAttributes(), TAttributes(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(lStorage->Next());

  ASSERT_TRUE(lStorage->Next());
  const Ref<IHierarchicalEnumerator> lDcim = lStorage->GetChildHierarchicalEnumerator();
  struct TExpected
  {
    QString Name;
    int64_t Size;
    TAttributes Attributes;
    QString ObjectID;
  };
  const std::vector<TExpected> lExpected = {
      {QStringLiteral("IMG_0001.jpg"), 3000, 0, QStringLiteral("o2")},
      {QStringLiteral("VID.mp4"), 5000000000ll, 0, QStringLiteral("o3")}, // trimmed; past 4 GiB
      {QStringLiteral("Object name"), 10, 0, QStringLiteral("o4")},
      {QStringLiteral("o5"), 11, 0, QStringLiteral(" o5 ")}, // named by its identifier, trimmed
      {QStringLiteral("a/b.txt"), 4, FILE_ATTRIBUTE_SYSTEM, QStringLiteral("o6")},
  };
  for (const TExpected& lItem : lExpected) {
    ASSERT_TRUE(lDcim->Next()) << lItem.Name.toStdString();
    EXPECT_EQ(lDcim->GetObjectName(), lItem.Name);
    EXPECT_EQ(lDcim->GetSize(), lItem.Size) << lItem.Name.toStdString();
    EXPECT_EQ(lDcim->GetAttributes(), lItem.Attributes) << lItem.Name.toStdString();
    EXPECT_FALSE(lDcim->IsFolder());
    EXPECT_FALSE(lDcim->GetChildHierarchicalEnumerator());
    EXPECT_EQ(lDcim->GetFormattedString(Own(vt_ObjectID)), lItem.ObjectID);
    if (lItem.ObjectID == QStringLiteral("o2")) {
      EXPECT_EQ(lDcim->GetLastChangeDate(), TQivFileTime::FromUnixTime(1700000000, 0));
      EXPECT_EQ(Supports<TWPDEnumerator>(lDcim)->GetCreationDate(), TQivFileTime::FromUnixTime(1690000000, 0));
    } else {
      EXPECT_EQ(lDcim->GetLastChangeDate(), TQivFileTime());
    }
  }
  // A "/" in a name is a character of the name: one item, one path part after "\".
  EXPECT_EQ(lDcim->GetFullPath(), QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM\\a/b.txt"));
  EXPECT_FALSE(lDcim->Next());
  EXPECT_TRUE(Supports<TWPDEnumerator>(lDcim)->GetAdditionalMetaData().contains(Own(vt_ObjectID)));
}

// Root addresses: the forms taken, the walk down, and the paths of no device.
TEST_F(WPDTarget, AddressesAndTheWalkDown)
{
  const QStringList lDcim = {QStringLiteral("IMG_0001.jpg"), QStringLiteral("VID.mp4"), QStringLiteral("Object name"),
                             QStringLiteral("o5"), QStringLiteral("a/b.txt")};
  for (const QString& lPath : {QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM"),
                               QStringLiteral("mtp:Phone\\Internal storage\\DCIM\\"),
                               QStringLiteral("mtp:computer\\PHONE\\internal STORAGE\\dcim"),
                               QStringLiteral("Computer\\Phone\\Internal storage\\DCIM")}) {
    const Ref<IHierarchicalEnumerator> lLevel = Open(lPath);
    ASSERT_TRUE(lLevel) << lPath.toStdString();
    EXPECT_EQ(Names(lLevel), lDcim) << lPath.toStdString();
  }
  // Paths of no device: the factory asks the next class.
  for (const QString& lPath :
       {QStringLiteral("MTP:Computer\\Phone"), QStringLiteral("/home/ann/Phone"), QStringLiteral("C:\\Photos"),
        QStringLiteral("\\\\server\\share"), QStringLiteral("Computer\\Tablet"), QStringLiteral("Phone\\Card"),
        QStringLiteral("shell:Trash")})
    EXPECT_FALSE(Open(lPath)) << lPath.toStdString();
  // An "mtp:" address of no attached device is told as such.
  for (const QString& lPath :
       {QStringLiteral("mtp:Computer\\Tablet"), QStringLiteral("mtp:Tablet\\Card"), QStringLiteral("mtp:")}) {
    try {
      Open(lPath);
      ADD_FAILURE() << "no error for " << lPath.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(WPD_ERROR_DEVICE_NOT_CONNECTED));
      EXPECT_TRUE(lError.Message().contains(lPath)) << lError.Message().toStdString();
    }
  }

  // The device of a display path, with or without the computer folder, in any case.
  EXPECT_EQ(CheckPathForWPDevice(QStringLiteral("Computer\\Phone\\Card")).get(),
            static_cast<IQivWPDevice*>(fPhone.get()));
  EXPECT_EQ(CheckPathForWPDevice(QStringLiteral("phone\\Card")).get(), static_cast<IQivWPDevice*>(fPhone.get()));
  EXPECT_EQ(CheckPathForWPDevice(QStringLiteral("CAMERA")).get(), static_cast<IQivWPDevice*>(fCamera.get()));
  for (const QString& lPath : {QStringLiteral("C:\\Photos"), QStringLiteral("\\\\server\\share"),
                               QStringLiteral("Computer\\"), QStringLiteral(""), QStringLiteral("Tablet")})
    EXPECT_FALSE(CheckPathForWPDevice(lPath)) << lPath.toStdString();
  // A device without a name is never found.
  auto lNameless = Make<TFakeDevice>(QStringLiteral("usb:2,2"), QString());
  SetWPDeviceSource([&] { return QList<Ref<IQivWPDevice>>{lNameless}; });
  EXPECT_FALSE(CheckPathForWPDevice(QStringLiteral("Computer\\")));
  SetWPDeviceSource([this] { return QList<Ref<IQivWPDevice>>{fCamera, fPhone}; });

  // Through the factory, which hands the address on in its URL form.
  RegisterTargetOnce();
  for (const QString& lPath : {QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM"),
                               QStringLiteral("mtp:Phone\\internal storage\\DCIM")}) {
    const Ref<IHierarchicalEnumerator> lLevel =
        THierarchicalEnumeratorFactory::CreateForPath(lPath, THierarchicalEnumeratorOptions::Empty());
    ASSERT_TRUE(Supports<TWPDEnumerator>(lLevel)) << lPath.toStdString();
    EXPECT_EQ(Names(lLevel), lDcim) << lPath.toStdString();
    EXPECT_EQ(Supports<TWPDEnumerator>(lLevel)->GetEnumeratedPath().section(u'\\', 0, 1),
              QStringLiteral("mtp:Computer\\Phone"));
  }

  // A part that is not there, or a file on the way: 3, naming the path.
  for (const QString& lPath : {QStringLiteral("mtp:Computer\\Phone\\Internal storage\\Missing"),
                               QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM\\IMG_0001.jpg")}) {
    const Ref<IHierarchicalEnumerator> lLevel = Open(lPath);
    ASSERT_TRUE(lLevel);
    try {
      lLevel->Next();
      ADD_FAILURE() << "no error for " << lPath.toStdString();
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_PATH_NOT_FOUND));
      EXPECT_TRUE(lError.Message().contains(lPath)) << lError.Message().toStdString();
    }
  }

  // An enumerator below a scan's root reuses the root's device (no new bus scan).
  const Ref<IHierarchicalEnumerator> lRoot = Open(QStringLiteral("mtp:Computer\\Phone"));
  int lScans = 0;
  SetWPDeviceSource([&] {
    ++lScans;
    return QList<Ref<IQivWPDevice>>{MakePhone(QStringLiteral("Phone"))};
  });
  QString lBelow = QStringLiteral("mtp:Computer\\Phone\\Internal storage");
  const Ref<IHierarchicalEnumerator> lChild =
      TWPDEnumerator::CreateForPath(lBelow, THierarchicalEnumeratorOptions::Create({}, lRoot));
  ASSERT_TRUE(lChild);
  EXPECT_EQ(Supports<IQivWPDevice>(lChild).get(), static_cast<IQivWPDevice*>(fPhone.get()));
  EXPECT_EQ(lScans, 0);
}

// A cancel of a device that keeps answering busy ends its retries with 995 (the retry's
// wait wakes on the cancel rather than running out the device's pace).
TEST_F(WPDTarget, ACancelDuringBusyRetriesEndsThem)
{
  fCamera->BusyAnswers = 1000;
  std::mutex lLock;
  std::condition_variable lAsked;
  int lCalls = 0;
  uint32_t lError = 0;
  std::thread lRetries([&] {
    lError = ErrorOf([&] {
      RetryWhileBusy(
          TWPDEnumerator::cRetryCount,
          [&] {
            {
              std::lock_guard lGuard(lLock);
              ++lCalls;
            }
            lAsked.notify_all();
            return fCamera->GetChildren(cWPDRootObjectID);
          },
          fCamera.get());
    });
  });
  {
    std::unique_lock lGuard(lLock);
    lAsked.wait(lGuard, [&] { return lCalls >= 3; });
  }
  fCamera->Cancel();
  lRetries.join();
  EXPECT_EQ(lError, uint32_t(ERROR_OPERATION_ABORTED));
}

// A device that answers busy is asked again; one that stays busy past the retries fails
// with its busy error (shown with 2 retries: the target's 100 would pause for 50 s); other
// errors are not retried; a device that is gone fails with 1167.
TEST_F(WPDTarget, BusyAndDetachedDevices)
{
  fPhone->BusyAnswers = 3;
  const Ref<IHierarchicalEnumerator> lLevel = Open(QStringLiteral("mtp:Computer\\Phone"));
  EXPECT_EQ(Names(lLevel), (QStringList{QStringLiteral("Internal storage"), QStringLiteral("Card")}));
  EXPECT_EQ(fPhone->ListCalls, 4);

  fCamera->BusyAnswers = 10;
  EXPECT_EQ(ErrorOf([&] { RetryWhileBusy(2, [&] { return fCamera->GetChildren(cWPDRootObjectID); }); }),
            uint32_t(ERROR_BUSY));
  EXPECT_EQ(fCamera->ListCalls, 4); // the first answer and 3 retries
  EXPECT_EQ(ErrorOf([&] { RetryWhileBusy(2, [&] { return fCamera->GetChildren(QStringLiteral("nothing")); }); }),
            uint32_t(ERROR_BUSY));
  fCamera->BusyAnswers = 0;
  const int lCalls = fCamera->ListCalls;
  EXPECT_EQ(ErrorOf([&] { RetryWhileBusy(2, [&] { return fCamera->GetChildren(QStringLiteral("nothing")); }); }),
            uint32_t(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(fCamera->ListCalls, lCalls + 1);
  fCamera->BusyAnswers = 1;
  EXPECT_EQ(ErrorOf([&] { RetryWhileBusy(-1, [&] { return fCamera->GetChildren(cWPDRootObjectID); }); }),
            uint32_t(ERROR_BUSY));

  fPhone->Detached = true;
  EXPECT_EQ(ErrorOf([&] { Open(QStringLiteral("mtp:Computer\\Phone"))->Next(); }),
            uint32_t(WPD_ERROR_DEVICE_NOT_CONNECTED));
}

// Read streams: the whole content in pieces of any size, seeks both ways, larger than the
// stream's buffer, refused writes, and the error of a device that is gone.
TEST_F(WPDTarget, ReadStreams)
{
  const QByteArray lBig = Pattern(3 * TWPDStreamAdapter::cBufferLimit + 12345);
  fPhone->Contents[QStringLiteral("o3")] = lBig;
  fPhone->Children[QStringLiteral("o1")][1].Size = uint64_t(lBig.size());
  fPhone->ChunkSize = 65536;

  const Ref<IHierarchicalEnumerator> lVideo =
      At(QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM"), QStringLiteral("VID.mp4"));
  ASSERT_TRUE(lVideo);
  const Ref<IStream> lStream = StreamOfItem(lVideo);
  ASSERT_TRUE(lStream);
  QByteArray lRead;
  char lBuffer[7777];
  for (qint64 lGot; (lGot = lStream->Read(lBuffer, sizeof lBuffer)) > 0;)
    lRead.append(lBuffer, qsizetype(lGot));
  EXPECT_EQ(lRead.size(), lBig.size());
  EXPECT_TRUE(lRead == lBig);
  EXPECT_EQ(lStream->Read(lBuffer, sizeof lBuffer), 0);

  // Seeking forward skips, seeking back reads again from the start.
  EXPECT_EQ(lStream->Seek(100, 0), 100);
  ASSERT_EQ(lStream->Read(lBuffer, 10), 10);
  EXPECT_EQ(QByteArray(lBuffer, 10), lBig.mid(100, 10));
  EXPECT_EQ(lStream->Seek(-5, 1), 105);
  ASSERT_EQ(lStream->Read(lBuffer, 5), 5);
  EXPECT_EQ(QByteArray(lBuffer, 5), lBig.mid(105, 5));
  EXPECT_EQ(lStream->Seek(-3, 2), lBig.size() - 3);
  ASSERT_EQ(lStream->Read(lBuffer, 10), 3);
  EXPECT_EQ(QByteArray(lBuffer, 3), lBig.right(3));

  EXPECT_EQ(ErrorOf([&] { lStream->Write("x", 1); }), uint32_t(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ErrorOf([&] { lStream->SetSize(0); }), uint32_t(ERROR_ACCESS_DENIED));

  // A stream of a device that is no longer attached fails on its read.
  const Ref<IStream> lPhoto = fPhone->GetStream(QStringLiteral("o2"), 3000);
  fPhone->Detached = true;
  EXPECT_EQ(ErrorOf([&] { lPhoto->Read(lBuffer, 10); }), uint32_t(WPD_ERROR_DEVICE_NOT_CONNECTED));
  // A folder has no stream.
  EXPECT_FALSE(StreamOfItem(Open(QStringLiteral("mtp:Computer\\Camera"))));
}

// Cancelling the device stops a listing that runs (995) and every later one at once; a
// read stops at its next chunk; a stream released half-way stops its transfer.
TEST_F(WPDTarget, CancelWhileListingAndReading)
{
  const Ref<IHierarchicalEnumerator> lLevel = Open(QStringLiteral("mtp:Computer\\Phone\\Internal storage"));
  fPhone->DuringListing = [this] { fPhone->Cancel(); }; // the user stops the scan while the device answers
  EXPECT_EQ(ErrorOf([&] { lLevel->Next(); }), uint32_t(ERROR_OPERATION_ABORTED));
  fPhone->DuringListing = nullptr;
  const int lCalls = fPhone->ListCalls;
  EXPECT_EQ(ErrorOf([&] { Open(QStringLiteral("mtp:Computer\\Phone"))->Next(); }), uint32_t(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(fPhone->ListCalls, lCalls + 1); // refused at once, not retried

  // Cancelled half-way through a read: what was delivered can be read, then 995.
  auto lPhone = MakePhone(QStringLiteral("Phone"));
  const QByteArray lBig = Pattern(4 * TWPDStreamAdapter::cBufferLimit);
  lPhone->Contents[QStringLiteral("o3")] = lBig;
  lPhone->ChunkSize = 65536;
  std::mutex lLock;
  std::condition_variable lChanged;
  bool lCancelNow = false;
  lPhone->BetweenChunks = [&](qint64 pDelivered) {
    if (pDelivered == 2 * lPhone->ChunkSize) {
      std::unique_lock lGuard(lLock);
      lChanged.wait(lGuard, [&] { return lCancelNow; });
      lPhone->Cancel();
    }
  };
  const Ref<IStream> lStream = lPhone->GetStream(QStringLiteral("o3"), uint64_t(lBig.size()));
  char lBuffer[1000];
  ASSERT_EQ(lStream->Read(lBuffer, sizeof lBuffer), qint64(sizeof lBuffer));
  {
    std::lock_guard lGuard(lLock);
    lCancelNow = true;
  }
  lChanged.notify_all();
  qint64 lTotal = sizeof lBuffer;
  uint32_t lError = 0;
  try {
    for (qint64 lGot; (lGot = lStream->Read(lBuffer, sizeof lBuffer)) > 0;)
      lTotal += lGot;
  } catch (const EOSError& lCaught) {
    lError = lCaught.ErrorCode;
  }
  EXPECT_EQ(lError, uint32_t(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(lTotal, 2 * lPhone->ChunkSize);

  // Released before its end: the transfer stops (the sink refuses the next chunk).
  auto lOther = MakePhone(QStringLiteral("Phone"));
  lOther->Contents[QStringLiteral("o3")] = lBig;
  {
    const Ref<IStream> lHalf = lOther->GetStream(QStringLiteral("o3"), uint64_t(lBig.size()));
    ASSERT_EQ(lHalf->Read(lBuffer, sizeof lBuffer), qint64(sizeof lBuffer));
  }
  EXPECT_TRUE(lOther->ReadEnded.load()); // the transfer's thread was joined
  EXPECT_TRUE(lOther->ReadStoppedEarly.load());
}

// Nothing on the device changes: the service and the operations refuse changes as
// read-only (19); a copy out goes into one new local file, also for a name with "/".
TEST_F(WPDTarget, ReadOnlyAndCopiesOut)
{
  const Ref<IHierarchicalEnumerator> lSlash =
      At(QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM"), QStringLiteral("a/b.txt"));
  ASSERT_TRUE(lSlash);
  const Ref<TWPDRemoteStorageService> lService =
      Supports<TWPDRemoteStorageService>(Supports<TWPDEnumerator>(lSlash)->GetRemoteStorageService());
  ASSERT_TRUE(lService);
  const Ref<IHierarchicalBase> lItem = lSlash;
  const QString lPath = lItem->GetFullPath();
  const std::vector<std::pair<const char*, std::function<void()>>> lChanges = {
      {"Delete", [&] { lService->Delete(lItem, false); }},
      {"Delete permanently", [&] { lService->Delete(lItem, true); }},
      {"Upload", [&] { lService->Upload(fFolder.filePath(QStringLiteral("x")), lItem, true); }},
      {"CopyFile", [&] { lService->CopyFile(lPath, lPath + QStringLiteral("2")); }},
      {"CreateFolder", [&] { lService->CreateFolder(lPath, QStringLiteral("new"), QString()); }},
  };
  for (const auto& [lName, lChange] : lChanges) {
    try {
      lChange();
      ADD_FAILURE() << lName << " was not refused";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_WRITE_PROTECT)) << lName;
      EXPECT_TRUE(lError.Message().contains(QStringLiteral("read-only"))) << lError.Message().toStdString();
    }
  }

  const Ref<TWPDRootOperations> lOperations = Make<TWPDRootOperations>(Ref<IHierarchicalRoot>());
  for (const TShellAction lAction : {saDefault, saOpen, saCopy, saDelete, saDeleteNoUndo})
    EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(lAction), nullptr)) << int(lAction);
  for (const TShellAction lAction : {saCut, saPaste, saRename, saCreateNewFolder})
    EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(lAction), nullptr)) << int(lAction);
  for (const TShellAction lAction : {saDelete, saDeleteNoUndo, saRename, saCut, saCreateNewFolder})
    EXPECT_EQ(ErrorOf([&] { lOperations->InvokeOperation(nullptr, TShellCommand(lAction)); }),
              uint32_t(ERROR_WRITE_PROTECT))
        << int(lAction);

  // Local names of device names: one file, never a path.
  const std::vector<std::pair<QString, QString>> lNames = {
      {QStringLiteral("a/b.txt"), QStringLiteral("a_b.txt")},
      {QStringLiteral("../up"), QStringLiteral(".._up")},
      {QStringLiteral(".."), QStringLiteral("_..")},
      {QStringLiteral("."), QStringLiteral("_.")},
      {QString(), QStringLiteral("_")},
      {QStringLiteral("x\\y"), QStringLiteral("x\\y")},
  };
  for (const auto& [lName, lLocal] : lNames)
    EXPECT_EQ(WPDLocalFileName(lName), lLocal) << lName.toStdString();

  // The download writes the content into a new file and never replaces one.
  const QString lTarget = fFolder.filePath(WPDLocalFileName(lItem->GetObjectName()));
  lService->Download(lItem, lTarget);
  QFile lCopy(lTarget);
  ASSERT_TRUE(lCopy.open(QIODevice::ReadOnly));
  EXPECT_EQ(lCopy.readAll(), QByteArrayLiteral("text"));
  EXPECT_EQ(QDir(fFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{QStringLiteral("a_b.txt")});
  EXPECT_EQ(ErrorOf([&] { lService->Download(lItem, lTarget); }), uint32_t(ERROR_FILE_EXISTS));
  // A failed read leaves no partial file.
  fPhone->Detached = true;
  const QString lFailed = fFolder.filePath(QStringLiteral("failed.txt"));
  EXPECT_EQ(ErrorOf([&] { lService->Download(lItem, lFailed); }), uint32_t(WPD_ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_FALSE(QFile::exists(lFailed));
}

namespace {

// A device root whose end of scan can be waited for.
class TDeviceScanRoot : public TWPDRoot
{
public:
  explicit TDeviceScanRoot(const TRootArguments& pArguments)
      : TWPDRoot(pArguments)
  {
  }
  void ScanFinished() override
  {
    TWPDRoot::ScanFinished();
    QMetaObject::invokeMethod(
        &fLoop, [this] { fLoop.exit(0); }, Qt::QueuedConnection);
  }
  // Runs the main thread's events (the scan hands work back to it) until the scan has
  // finished; the timer is a guard against a hung scan, not a timing.
  bool ScanAndWait()
  {
    QTimer::singleShot(std::chrono::minutes(2), &fLoop, [this] { fLoop.exit(1); });
    Scan();
    return fLoop.exec() == 0;
  }

private:
  QEventLoop fLoop;
};

} // namespace

// A whole scan of the device through its root: the totals of every level, the root's
// device, and stopping the root cancels the device.
TEST_F(WPDTarget, AScanOfTheDeviceThroughItsRoot)
{
  RegisterTargetOnce();
  const QString lPath = QStringLiteral("mtp:Computer\\Phone");
  const Ref<IHierarchicalEnumerator> lEnumerator = Open(lPath);
  ASSERT_TRUE(lEnumerator);
  const Ref<TDeviceScanRoot> lRoot = Make<TDeviceScanRoot>(TRootArguments{nullptr, lEnumerator, lPath});
  ASSERT_TRUE(lRoot->ScanAndWait());
  const Ref<IHierarchicalElement> lFolder = lRoot->GetRootFolder();
  ASSERT_TRUE(lFolder);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Files)), 5);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Size)), 3000 + 5000000000ll + 10 + 11 + 4);
  EXPECT_EQ(lFolder->GetPlainValue(Own(vt_Folders)), 4); // two storages, DCIM, .thumbnails
  EXPECT_EQ(Supports<IQivWPDevice>(lRoot).get(), static_cast<IQivWPDevice*>(fPhone.get()));
  EXPECT_FALSE(fPhone->IsCancellationRequested());
  lRoot->Terminate();
  EXPECT_TRUE(fPhone->IsCancellationRequested());
  EXPECT_EQ(ErrorOf([&] { fPhone->GetChildren(cWPDRootObjectID); }), uint32_t(ERROR_OPERATION_ABORTED));
  // The next scan of the root uses the device again.
  ASSERT_TRUE(lRoot->ScanAndWait());
  EXPECT_FALSE(fPhone->IsCancellationRequested());
  EXPECT_EQ(lRoot->GetRootFolder()->GetPlainValue(Own(vt_Files)), 5);
  lRoot->Dispose();
}

namespace {

// A window's dialog host that records the files the desktop was asked to open.
class TOpenHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivWebPageHost
{
public:
  void ShowErrorDialog(const QString&, const QString&) override {}
  void OpenWebPage(const QString& pUrl) override { Opened.append(QUrl(pUrl).toLocalFile()); }
  QStringList Opened;
};

// The figure a column supplier gives an item, and whether it may be kept.
QVariant SuppliedValue(const Ref<IMetaDataSupplier>& pSupplier, const Ref<IMetaDataFormatter>& pItem,
                       const TShellColumnId& pColumn, bool& pCacheable)
{
  QVariant lValue;
  pCacheable = true;
  pSupplier->GetMetaData(lValue, pItem, pColumn, pCacheable);
  return lValue;
}

} // namespace

// The volume columns of an item are the free space and capacity of the storage it is on,
// as the device lists them now: the storage itself, a folder and a file below it; none for
// the device level, a storage without figures, or a device that cannot be asked.
TEST_F(WPDTarget, TheStorageSpaceColumns)
{
  TWPDObject& lInternal = fPhone->Children[cWPDRootObjectID][0];
  lInternal.Capacity = 64000000000ull;
  lInternal.FreeSpace = 5000000000ull;
  const Ref<IMetaDataSupplier> lService = Make<TWPDRemoteStorageService>(QString());
  const TShellColumnId lFree = TShellColumns::Volume_FreeSpace(), lTotal = TShellColumns::Volume_TotalSpace();
  struct TCase
  {
    const char* Folder;
    const char* Item;
    QVariant Free;
    QVariant Total;
  };
  const QVariant lNone;
  for (const TCase& lCase :
       {TCase{"mtp:Computer\\Phone", "Internal storage", qint64(5000000000), qint64(64000000000)},
        TCase{"mtp:Computer\\Phone\\Internal storage", "DCIM", qint64(5000000000), qint64(64000000000)},
        TCase{"mtp:Phone\\internal STORAGE\\DCIM", "VID.mp4", qint64(5000000000), qint64(64000000000)},
        TCase{"mtp:Computer\\Phone", "Card", lNone, lNone}}) {
    SCOPED_TRACE(std::string(lCase.Folder) + " " + lCase.Item);
    const Ref<IHierarchicalEnumerator> lItem = At(QString::fromUtf8(lCase.Folder), QString::fromUtf8(lCase.Item));
    ASSERT_TRUE(lItem);
    bool lCacheable = false;
    EXPECT_EQ(SuppliedValue(lService, lItem, lFree, lCacheable), lCase.Free);
    EXPECT_TRUE(lCacheable);
    EXPECT_EQ(SuppliedValue(lService, lItem, lTotal, lCacheable), lCase.Total);
    EXPECT_TRUE(lCacheable);
  }
  // The device level is on no storage; a path of another device names none of this one.
  EXPECT_FALSE(TWPDRemoteStorageService::StorageOf(fPhone, QStringLiteral("mtp:Computer\\Phone")));
  EXPECT_FALSE(TWPDRemoteStorageService::StorageOf(fPhone, QStringLiteral("Computer\\Camera\\Card")));
  EXPECT_EQ(TWPDRemoteStorageService::StorageOf(fPhone, QStringLiteral("Phone\\Card\\x"))->ObjectID,
            QStringLiteral("s20001"));
  // A detached device: nothing now, asked again later.
  const Ref<IHierarchicalEnumerator> lVideo =
      At(QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM"), QStringLiteral("VID.mp4"));
  ASSERT_TRUE(lVideo);
  fPhone->Detached = true;
  bool lCacheable = true;
  EXPECT_EQ(SuppliedValue(lService, lVideo, lFree, lCacheable), lNone);
  EXPECT_FALSE(lCacheable);
  // Other columns are the base's.
  fPhone->Detached = false;
  EXPECT_EQ(SuppliedValue(lService, lVideo, Own(vt_FullPath), lCacheable).toString(),
            QStringLiteral("mtp:Computer\\Phone\\Internal storage\\DCIM\\VID.mp4"));

  // A scan's items take them from their root.
  RegisterTargetOnce();
  const QString lPath = QStringLiteral("mtp:Computer\\Phone");
  const Ref<TDeviceScanRoot> lRoot = Make<TDeviceScanRoot>(TRootArguments{nullptr, Open(lPath), lPath});
  ASSERT_TRUE(lRoot->ScanAndWait());
  const Ref<IHierarchicalElement> lDCIM = lRoot->GetRootFolder()
                                              ->GetSubFolder(QStringLiteral("Internal storage"), false, {htFolder})
                                              ->GetSubFolder(QStringLiteral("DCIM"), false, {htFolder});
  ASSERT_TRUE(lDCIM);
  const Ref<IMetaDataSupplier> lSupplier = lRoot->GetMetaDataSupplier();
  ASSERT_TRUE(Supports<TWPDRemoteStorageService>(lSupplier));
  EXPECT_EQ(SuppliedValue(lSupplier, lDCIM, lTotal, lCacheable), QVariant(qint64(64000000000)));
  lRoot->Dispose();
}

// Opening a file of the device: a copy under its safe local name in a new folder of the
// user's own temporary folder, handed to the desktop's opener; a folder is not opened, and
// a run without a window opens (and copies) nothing.
TEST_F(WPDTarget, OpeningAFileOpensALocalCopy)
{
  RegisterTargetOnce();
  const QString lPath = QStringLiteral("mtp:Computer\\Phone");
  const Ref<TDeviceScanRoot> lRoot = Make<TDeviceScanRoot>(TRootArguments{nullptr, Open(lPath), lPath});
  ASSERT_TRUE(lRoot->ScanAndWait());
  const auto lDispose = qScopeGuard([&] { lRoot->Dispose(); });
  // Items of the root as the file lists make them, from a listing of their folder.
  const auto lItemAt = [&](const char* pFolder, const QString& pName) {
    const Ref<IHierarchicalEnumerator> lLevel = At(lPath + QString::fromUtf8(pFolder), pName);
    return lLevel ? Ref<IHierarchicalObject>(
                        Make<THierarchicalObject>(Ref<IHierarchicalBase>(lLevel), Ref<IHierarchicalRoot>(lRoot)))
                  : nullptr;
  };
  const Ref<IHierarchicalObject> lItem = lItemAt("\\Internal storage\\DCIM", QStringLiteral("a/b.txt"));
  ASSERT_TRUE(lItem);
  ASSERT_EQ(lItem->GetObjectName(), QStringLiteral("a/b.txt"));
  const Ref<TWPDRootOperations> lOperations = Make<TWPDRootOperations>(Ref<IHierarchicalRoot>(lRoot));
  EXPECT_TRUE(lOperations->SupportsCommand(TShellCommand(saOpen), lItem));

  TDialog::SetHost(nullptr);
  lOperations->InvokeOperation(lItem, TShellCommand(saOpen)); // no window: nothing
  const auto lHost = Make<TOpenHost>();
  TDialog::SetHost(lHost);
  const auto lRestore = qScopeGuard([] { TDialog::SetHost(nullptr); });
  for (const TShellAction lAction : {saOpen, saDefault}) {
    SCOPED_TRACE(int(lAction));
    lHost->Opened.clear();
    lOperations->InvokeOperation(lItem, TShellCommand(lAction));
    ASSERT_EQ(lHost->Opened.size(), 1);
    const QString lCopy = lHost->Opened.constFirst();
    EXPECT_EQ(QFileInfo(lCopy).fileName(), QStringLiteral("a_b.txt"));
    QFile lFile(lCopy);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(lFile.readAll(), QByteArrayLiteral("text"));
    // In a folder of its own inside the user's own temporary folder (0700).
    const QString lUserTemp = TTemporaryFiles::GetUserTempPath();
    EXPECT_TRUE(lCopy.startsWith(lUserTemp)) << lCopy.toStdString();
    EXPECT_EQ(lCopy.count(u'/'), lUserTemp.count(u'/') + 1) << lCopy.toStdString();
    struct stat lFolder
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(lUserTemp).constData(), &lFolder), 0);
    EXPECT_EQ(lFolder.st_mode & 07777, 0700u);
    EXPECT_EQ(lFolder.st_uid, ::getuid());
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(lCopy).path()).constData(), &lFolder), 0);
    EXPECT_EQ(lFolder.st_mode & 077, 0u);
  }
  // A folder is browsed, not opened.
  const Ref<IHierarchicalObject> lFolderItem = lItemAt("\\Internal storage", QStringLiteral("DCIM"));
  ASSERT_TRUE(lFolderItem);
  EXPECT_FALSE(lOperations->SupportsCommand(TShellCommand(saOpen), lFolderItem));
  lHost->Opened.clear();
  lOperations->InvokeOperation(lFolderItem, TShellCommand(saOpen));
  EXPECT_TRUE(lHost->Opened.isEmpty());
  // A read that fails opens nothing.
  fPhone->Detached = true;
  EXPECT_EQ(ErrorOf([&] { lOperations->InvokeOperation(lItem, TShellCommand(saOpen)); }),
            uint32_t(WPD_ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_TRUE(lHost->Opened.isEmpty());
}

// A real device: the MTP devices on the USB bus, listed down to their storages.
TEST(WPDRealDevice, ListsTheStoragesOfAnAttachedDevice)
{
  SetWPDeviceSource({});
  const QList<Ref<IQivWPDevice>> lDevices = GetAvailableWPDevices();
  if (lDevices.isEmpty())
    GTEST_SKIP() << "No MTP device was found on the USB bus (libmtp " << MtpLibraryVersion().toStdString()
                 << "): this kind of machine has no USB bus and no configfs, so no device or gadget can exist "
                    "here. Attach a phone in file-transfer mode to run this test.";
  for (const Ref<IQivWPDevice>& lDevice : lDevices) {
    ASSERT_FALSE(lDevice->GetIdentifier().isEmpty());
    QString lAddress = QStringLiteral("mtp:") + lDevice->GetName();
    const Ref<IHierarchicalEnumerator> lLevel =
        TWPDEnumerator::CreateForPath(lAddress, THierarchicalEnumeratorOptions::Empty());
    ASSERT_TRUE(lLevel) << lDevice->GetName().toStdString();
    EXPECT_FALSE(Names(lLevel).isEmpty()) << "no storage on " << lDevice->GetName().toStdString();
  }
}
