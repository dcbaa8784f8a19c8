// The drag data and the drag manager without a window: a selection becomes file URIs (and
// the cut marker), names that are no valid UTF-8 come back as the same bytes, data with a
// URI that is no local file is refused as a whole; the drag manager's protocol with the
// drop target of the element under the cursor (entered once per element, nothing dropped
// onto a dragged item itself, the right button offering every effect, the refresh of both
// sides after a drop, the settings that switch dropping off).
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

QList<QByteArray> UriLines(const QMimeData& pData)
{
  QList<QByteArray> lLines = pData.data(QString::fromLatin1(TDragData::cUriListFormat)).split('\n');
  for (QByteArray& lLine : lLines)
    lLine = lLine.trimmed();
  lLines.removeAll(QByteArray());
  return lLines;
}

// Each case is written by CreateMimeData, checked as raw bytes in both formats, then read back
// with ReadMimeData, so writer and reader are tested against fixed text and against each other.
TEST(DragData, ASelectionBecomesFileUrisAndCarriesTheCutMarker)
{
  struct TCase
  {
    QStringList Paths;
    bool Cut;
    QList<QByteArray> Uris; // what text/uri-list holds
    QByteArray Copied;      // x-special/gnome-copied-files
  };
  const TCase lCases[] = {
      {{QStringLiteral("/srv/a.txt"), QStringLiteral("/srv/b c")},
       false,
       {"file:///srv/a.txt", "file:///srv/b%20c"},
       "copy\nfile:///srv/a.txt\nfile:///srv/b%20c"},
      {{QStringLiteral("/srv/a.txt")}, true, {"file:///srv/a.txt"}, "cut\nfile:///srv/a.txt"},
      // names that are no local paths never reach the data
      {{QStringLiteral("ssh:host/etc"), QStringLiteral("relative"), QStringLiteral("/ok")},
       false,
       {"file:///ok"},
       "copy\nfile:///ok"},
      {{QStringLiteral("s3:bucket/key")}, true, {}, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Paths.join(QLatin1Char(',')).toStdString());
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData(lCase.Paths, lCase.Cut);
    EXPECT_EQ(UriLines(*lData), lCase.Uris);
    EXPECT_EQ(lData->data(QString::fromLatin1(TDragData::cCopiedFilesFormat)), lCase.Copied);
    // The file URIs and the cut marker are all a drag carries: no text, no other form.
    const QStringList lFormats = lCase.Uris.isEmpty() ? QStringList{}
                                                      : QStringList{QString::fromLatin1(TDragData::cUriListFormat),
                                                                    QString::fromLatin1(TDragData::cCopiedFilesFormat)};
    // data() returns an empty array for a format that is absent as well as for one that is present
    // but empty. Only the list of formats shows that a selection without local paths adds no
    // format at all.
    EXPECT_EQ(lData->formats(), lFormats);
    if (!lCase.Uris.isEmpty()) {
      // UriLines trims the line ends away, so the CRLF after the last URI has to be checked on the
      // raw data.
      EXPECT_TRUE(lData->data(QString::fromLatin1(TDragData::cUriListFormat)).endsWith("\r\n"));
    }
    const TDragData::TDroppedFiles lRead = TDragData::ReadMimeData(*lData);
    EXPECT_FALSE(lRead.Foreign);
    // The cut marker travels with the URIs. The s3 case asks for a cut but yields no URI, so
    // nothing is written that could carry the marker and it reads back as false.
    EXPECT_EQ(lRead.Cut, lCase.Cut && !lCase.Uris.isEmpty());
    EXPECT_EQ(lRead.Paths.size(), lCase.Uris.size());
  }
}

TEST(DragData, HostileNamesRoundTripThroughTheUrisToTheSameBytes)
{
  const QByteArray lNames[] = {
      QByteArray("plain"),
      QByteArray("blank and %25 percent"),
      QByteArray("\xff\xfe invalid utf-8"),
      QByteArray("caf\xc3\xa9"),
      QByteArray("#hash?query;semi&amp"),
      QByteArray("line\nbreak\rcr"),
      QByteArray("\xee\xbe\x80 private use char"),
      QByteArray("back\\slash \"quote\" 'single'"),
      QByteArray("\x01\x1f controls"),
  };
  for (const QByteArray& lName : lNames) {
    // The names hold control characters and invalid UTF-8, so a failure is labelled with their hex
    // form.
    SCOPED_TRACE(lName.toHex().toStdString());
    // The byte e4 followed by '/' is an incomplete UTF-8 sequence. With it in the folder part even
    // the case "plain" has to carry an undecodable byte through the whole trip.
    const QByteArray lBytes = QByteArray("/tmp/dir \xe4/") + lName;
    const QString lPath = DecodeFileName(lBytes);
    const QByteArray lUri = EncodedFileUri(lPath);
    // Bytes from 80 upwards fail here whether char is signed or not: as negative values they miss
    // the lower bound, as positive ones the upper. The bounds also exclude the blank and DEL.
    for (const char lChar : lUri)
      EXPECT_TRUE(lChar > 0x20 && lChar < 0x7f) << "a URI is printable ASCII";
    const std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lPath}, false);
    const TDragData::TDroppedFiles lRead = TDragData::ReadMimeData(*lData);
    ASSERT_EQ(lRead.Paths.size(), 1);
    EXPECT_FALSE(lRead.Foreign);
    EXPECT_EQ(EncodeFileName(lRead.Paths.first()), lBytes);
  }
}

TEST(DragData, DataWithAnyUriThatIsNoLocalFileIsRefusedWhole)
{
  struct TCase
  {
    QByteArray UriList;
    bool Foreign;
    QStringList Paths;
  };
  // The three spellings of a local file are an empty host, the host localhost and no host part.
  // Mixed lists have the bad URI once first and once last, so neither position may let the good
  // one through. A file name cannot contain the zero byte that %00 stands for.
  const TCase lCases[] = {
      {"file:///a\r\nfile://localhost/b\r\nfile:/c\r\n",
       false,
       {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}},
      {"# a comment\r\nfile:///a\r\n", false, {QStringLiteral("/a")}},
      {"http://example.invalid/a\r\n", true, {}},
      {"file:///a\r\nhttps://example.invalid/b\r\n", true, {}},
      {"file://otherhost/share/a\r\n", true, {}},
      {"smb://server/share/a\r\n", true, {}},
      {"sftp://host/a\r\nfile:///b\r\n", true, {}},
      {"file:relative\r\n", true, {}},
      {"file:///a%00b\r\n", true, {}},
      {"file:///a?query\r\n", true, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.UriList.toStdString());
    QMimeData lData;
    lData.setData(QString::fromLatin1(TDragData::cUriListFormat), lCase.UriList);
    const Ref<TMimeDataObject> lObject = Make<TMimeDataObject>(lData);
    EXPECT_EQ(lObject->Files().Foreign, lCase.Foreign);
    EXPECT_EQ(lObject->GetFileNames(), lCase.Paths);
    // A folder's drop target takes none of it.
    const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/r"));
    const Ref<TElementDropTarget> lTarget = Make<TElementDropTarget>(
        Ref<IHierarchicalObject>(lRoot->Folder()->Add(QStringLiteral("target")).get()), nullptr);
    // The effect goes in as what the source allows and comes back as what the target chose, so a
    // refusal must overwrite it.
    int lEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    const bool lEntered = lTarget->DragEnter(Ref<IDataObject>(lObject.get()), 0, QPoint(), lEffect);
    EXPECT_EQ(lEntered, !lCase.Foreign);
    if (lCase.Foreign) {
      EXPECT_EQ(lEffect, DROPEFFECT_NONE);
      // The refused DragEnter left the effect at none. It is set to copy again so that the none
      // checked after Drop can only come from Drop itself.
      lEffect = DROPEFFECT_COPY;
      EXPECT_FALSE(lTarget->Drop(Ref<IDataObject>(lObject.get()), 0, QPoint(), lEffect));
      EXPECT_EQ(lEffect, DROPEFFECT_NONE);
    }
  }
}

// Without text/uri-list the reader has to fall back to this format, whose first line is the marker
// and not a path.
TEST(DragData, TheCopiedFilesFormatAloneIsReadWithItsMarker)
{
  QMimeData lData;
  lData.setData(QString::fromLatin1(TDragData::cCopiedFilesFormat), "cut\nfile:///x/y\nfile:///x/z");
  const TDragData::TDroppedFiles lRead = TDragData::ReadMimeData(lData);
  EXPECT_TRUE(lRead.Cut);
  EXPECT_FALSE(lRead.Foreign);
  EXPECT_EQ(lRead.Paths, QStringList({QStringLiteral("/x/y"), QStringLiteral("/x/z")}));
}

TEST(DragData, ListsBeyondTheDropLimitsAreRefusedAsAWhole)
{
  // One URI of a local file whose name fills the data up to pSize bytes.
  const auto lLongUri = [](const QByteArray& pPrefix, int64_t pSize) {
    const QByteArray lStart = pPrefix + "file:///x/";
    return lStart + QByteArray(int(pSize - lStart.size()), 'n');
  };
  QByteArray lManyUris;
  // Counting up to and including the limit makes one entry more than is allowed.
  for (int64_t i = 0; i <= cMaxClipboardEntries; ++i)
    lManyUris += "file:///x/" + QByteArray::number(i) + "\r\n";
  struct TCase
  {
    const char* Format;
    QByteArray Content;
    bool Refused;
  };
  // The first two cases stand on both sides of the byte limit: exactly cMaxDropBytes is still
  // read, one byte more is refused.
  const TCase lCases[] = {
      {TDragData::cCopiedFilesFormat, lLongUri("copy\n", cMaxDropBytes), false},
      {TDragData::cCopiedFilesFormat, lLongUri("copy\n", cMaxDropBytes + 1), true},
      {TDragData::cUriListFormat, lLongUri("", cMaxDropBytes + 1), true},
      {TDragData::cUriListFormat, lManyUris, true},
  };
  for (const TCase& lCase : lCases) {
    QMimeData lData;
    lData.setData(QString::fromLatin1(lCase.Format), lCase.Content);
    const TDragData::TDroppedFiles lRead = TDragData::ReadMimeData(lData);
    EXPECT_EQ(lRead.Foreign, lCase.Refused) << lCase.Format << ' ' << lCase.Content.size();
    // A refused list yields no paths at all; a list cut off at the limit would make a drop act on
    // part of the selection.
    EXPECT_EQ(lRead.Paths.size(), lCase.Refused ? 0 : 1) << lCase.Format << ' ' << lCase.Content.size();
  }
}

TEST(ElementDropTarget, TheEffectFollowsTheKeysTheCutMarkerAndWhatIsAllowed)
{
  struct TCase
  {
    int KeyState;
    int Allowed;
    bool Cut;
    int Effect;
  };
  const int lBoth = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // Control beats the cut marker, and without a key the marker decides between move and copy. What
  // is allowed comes last: shift asks for a move, but with only copy allowed the result is copy.
  // Link alone gives none, as it is never chosen here.
  const TCase lCases[] = {
      {0, lBoth, false, DROPEFFECT_COPY},
      {MK_SHIFT, lBoth, false, DROPEFFECT_MOVE},
      {MK_CONTROL, lBoth, true, DROPEFFECT_COPY},
      {0, lBoth, true, DROPEFFECT_MOVE},
      {MK_SHIFT, DROPEFFECT_COPY, false, DROPEFFECT_COPY},
      {0, DROPEFFECT_MOVE, false, DROPEFFECT_MOVE},
      {0, DROPEFFECT_LINK, false, DROPEFFECT_NONE},
      {MK_SHIFT, DROPEFFECT_NONE, true, DROPEFFECT_NONE},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TElementDropTarget::ChooseEffect(lCase.KeyState, lCase.Allowed, lCase.Cut), lCase.Effect)
        << lCase.KeyState << " " << lCase.Allowed << " " << lCase.Cut;
}

TEST(ElementDropTarget, NothingGoesIntoItselfBelowItselfOrWhereItIsAlready)
{
  struct TCase
  {
    const char* Folder;
    QStringList Paths;
    bool Takes;
  };
  // "/t/dst/a" is refused for "/t/dst" because it already lies there. "/t/dstx" merely shares the
  // leading characters and is a sibling, so the comparison has to respect the path separator. An
  // empty list is nothing to take.
  const TCase lCases[] = {
      {"/t/dst", {QStringLiteral("/t/src/a"), QStringLiteral("/t/src/b")}, true},
      {"/t/dst", {QStringLiteral("/t/dst")}, false},
      {"/t/dst/inner", {QStringLiteral("/t/dst")}, false},
      {"/t/dst", {QStringLiteral("/t/dst/a")}, false},
      {"/t/dst", {QStringLiteral("/t/dstx")}, true},
      {"/t/dst", {}, false},
  };
  for (const TCase& lCase : lCases) {
    TDragData::TDroppedFiles lFiles;
    lFiles.Paths = lCase.Paths;
    EXPECT_EQ(TElementDropTarget::CanTake(lFiles, QString::fromLatin1(lCase.Folder)), lCase.Takes)
        << lCase.Folder << " " << lCase.Paths.join(QLatin1Char(',')).toStdString();
  }
}

// ---- The drag manager's protocol ------------------------------------------------------------

// A drop target that records the calls it gets and accepts with the effect it is set to.
class TRecordingDropTarget : public TInterfacedObject, public virtual IDropTarget
{
public:
  bool DragEnter(const Ref<IDataObject>&, int, const QPoint&, int& pEffect) override
  {
    Calls.append(QStringLiteral("enter"));
    // Narrows the offered effects to the accepted ones. The return value stays true even if no
    // effect is left, so acceptance and effect are separate answers.
    pEffect &= Accept;
    return true;
  }
  bool DragOver(int, const QPoint&, int& pEffect) override
  {
    Calls.append(QStringLiteral("over"));
    pEffect &= Accept;
    return true;
  }
  bool DragLeave() override
  {
    Calls.append(QStringLiteral("leave"));
    return true;
  }
  bool Drop(const Ref<IDataObject>&, int, const QPoint&, int& pEffect) override
  {
    Calls.append(QStringLiteral("drop"));
    // Stored before the next line narrows it, so tests see what the manager offered and not what
    // the target answered.
    DropOffered = pEffect;
    // Link passes even when Accept lacks it; copy and move still depend on Accept.
    pEffect &= Accept | DROPEFFECT_LINK;
    return true;
  }
  QStringList Calls;
  int Accept = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  // -1 marks that no drop has arrived yet, as opposed to a drop that offered no effect.
  int DropOffered = -1;
};

// A folder element that records its refreshes.
class TRefreshableElement : public TTestElement, public virtual IRefreshable
{
public:
  using TTestElement::TTestElement;
  // One entry per call, so the length of the list counts the refreshes and each value tells
  // whether it was recursive.
  void Refresh(bool pRecursive) override { Refreshes.append(pRecursive); }
  QList<bool> Refreshes;
};

// A drag manager whose elements get recording targets.
class TManagerUnderTest : public TDragManager
{
public:
  using TDragManager::TDragManager;
  // Every element gets the same target, so the calls for several elements land in one list in
  // their true order. Asked tells for which elements the manager requested a target.
  Ref<IDropTarget> GetDropTarget(const Ref<IHierarchicalObject>& pElement) override
  {
    Asked.append(pElement->GetObjectName());
    return Ref<IDropTarget>(Target.get());
  }
  Ref<TRecordingDropTarget> Target = Make<TRecordingDropTarget>();
  QStringList Asked;
};

class DragManagerProtocol : public ::testing::Test
{
protected:
  Ref<IInterface> Item(const Ref<TRefreshableElement>& pElement) { return Ref<IInterface>(pElement.get()); }
  Ref<TRefreshableElement> AddElement(const QString& pName)
  {
    const Ref<TRefreshableElement> lElement =
        Make<TRefreshableElement>(fRoot.get(), fRoot->Folder().get(), pName, htFolder);
    return lElement;
  }
  // Returns the effect after the hover, or -1 if the manager refused, which keeps a refusal apart
  // from an accepted hover without effect.
  int Over(const Ref<IInterface>& pItem, int pKeyState = MK_LBUTTON, int pAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE)
  {
    QPoint lPoint(1, 1);
    int lEffect = pAllowed;
    return fManager->DragOver(fData, nullptr, pItem, pKeyState, lPoint, lEffect) ? lEffect : -1;
  }
  // No element is passed: the manager drops onto the one from the last DragOver, so a test has to
  // call Over first. The result is the effect carried out, 0 if nothing was dropped.
  int Drop(int pKeyState = MK_LBUTTON)
  {
    QPoint lPoint(1, 1);
    return fManager->DragDrop(fData, nullptr, lPoint, pKeyState);
  }

  // The order of these members matters, since initializers run in declaration order: AddElement
  // uses fRoot. The manager's callback reads fCurrent only when it is called.
  Ref<TTestRoot> fRoot = Make<TTestRoot>(QStringLiteral("/r"));
  Ref<TRefreshableElement> fCurrent = AddElement(QStringLiteral("current"));
  Ref<TManagerUnderTest> fManager =
      Make<TManagerUnderTest>([this]() -> Ref<IInterface> { return Ref<IInterface>(fCurrent.get()); });
  Ref<IDataObject> fData = Make<TMimeDataObject>(TDragData::TDroppedFiles{{QStringLiteral("/x/a")}, false, false});
};

TEST_F(DragManagerProtocol, OneElementIsEnteredOnceAndLeftWhenTheCursorMovesOn)
{
  const Ref<TRefreshableElement> lA = AddElement(QStringLiteral("a"));
  const Ref<TRefreshableElement> lB = AddElement(QStringLiteral("b"));
  EXPECT_EQ(Over(Item(lA)), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  EXPECT_EQ(Over(Item(lA)), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  // The first hover asks for the target, enters it and goes over it; the second only goes over it.
  // That makes one request and the calls enter, over, over.
  EXPECT_EQ(fManager->Asked, QStringList({QStringLiteral("a")}));
  EXPECT_EQ(fManager->Target->Calls,
            QStringList({QStringLiteral("enter"), QStringLiteral("over"), QStringLiteral("over")}));
  fManager->Target->Calls.clear();
  Over(Item(lB));
  EXPECT_EQ(fManager->Asked, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(fManager->Target->Calls.first(), QStringLiteral("leave")) << "the old target is left first";
  fManager->DragLeave();
  EXPECT_FALSE(fManager->HasDropTarget());
}

TEST_F(DragManagerProtocol, NothingIsDroppedOntoADraggedItemOrOntoNothing)
{
  const Ref<TRefreshableElement> lA = AddElement(QStringLiteral("a"));
  fManager->SetDraggedItems({Item(lA)});
  EXPECT_EQ(Over(Item(lA)), -1);
  // The dragged item is recognised before a target is requested for it.
  EXPECT_TRUE(fManager->Asked.isEmpty());
  EXPECT_EQ(Over(nullptr), -1) << "neither element nor background";
  EXPECT_EQ(Drop(), 0);
  EXPECT_TRUE(fManager->GetDraggedItems().isEmpty()) << "a drop always forgets the drag";
}

TEST_F(DragManagerProtocol, ADropRefreshesTheTargetAndTheDraggedItemsOfRootsWithoutAWatcher)
{
  const Ref<TRefreshableElement> lTarget = AddElement(QStringLiteral("target"));
  const Ref<TRefreshableElement> lDragged = AddElement(QStringLiteral("dragged"));
  fManager->SetDraggedItems({Item(lDragged)});
  ASSERT_EQ(Over(Item(lTarget), MK_LBUTTON | MK_CONTROL), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  // Changed between hover and drop: the hover allowed copy and move, but the drop must report the
  // copy the target settles for now.
  fManager->Target->Accept = DROPEFFECT_COPY;
  EXPECT_EQ(Drop(), DROPEFFECT_COPY);
  // The target is refreshed without its subfolders, the dragged item recursively.
  EXPECT_EQ(lTarget->Refreshes, QList<bool>({false}));
  EXPECT_EQ(lDragged->Refreshes, QList<bool>({true}));
  EXPECT_TRUE(fCurrent->Refreshes.isEmpty()) << "the drop item itself is refreshed, not the current object";
  EXPECT_FALSE(fManager->HasDropTarget());

  // A root that follows the file system leaves its dragged items to its watcher.
  fRoot->IncludeStates(rsAutoUpdate);
  // The drop before has cleared the dragged items, so they are set again.
  fManager->SetDraggedItems({Item(lDragged)});
  Over(Item(lTarget));
  Drop();
  // The target is refreshed again even though the root updates itself; only the refresh of the
  // dragged item is left out, so its list keeps the one entry from the first drop.
  EXPECT_EQ(lTarget->Refreshes, QList<bool>({false, false}));
  EXPECT_EQ(lDragged->Refreshes, QList<bool>({true}));
}

TEST_F(DragManagerProtocol, TheRightButtonOffersEveryEffectToTheTarget)
{
  const Ref<TRefreshableElement> lTarget = AddElement(QStringLiteral("target"));
  fManager->Target->Accept = DROPEFFECT_COPY;
  ASSERT_EQ(Over(Item(lTarget), MK_RBUTTON), DROPEFFECT_COPY);
  // The key state of the drop holds no button, so the manager has to remember the right one from
  // the hover. All three effects are offered although the hover had already narrowed them to copy.
  Drop(0);
  EXPECT_EQ(fManager->Target->DropOffered, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

  // A new hover with the left button replaces the remembered one, and the drop offers just the
  // hover's result, copy.
  ASSERT_EQ(Over(Item(lTarget), MK_LBUTTON), DROPEFFECT_COPY);
  Drop(0);
  EXPECT_EQ(fManager->Target->DropOffered, DROPEFFECT_COPY);
}

TEST_F(DragManagerProtocol, SettingsThatSwitchDragAndDropOffRefuseElementDrops)
{
  const Ref<TRefreshableElement> lTarget = AddElement(QStringLiteral("target"));
  {
    TSettingsScope lScope([](TModelSettings& pSettings) { pSettings.AllowDragDrop = false; });
    EXPECT_EQ(Over(Item(lTarget)), -1);
    EXPECT_TRUE(fManager->Asked.isEmpty());
  }
  // The scope has ended and the setting is back, so the same hover is accepted now. It also gives
  // the manager a target for the next step.
  ASSERT_EQ(Over(Item(lTarget)), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  {
    // The setting changes while a target is already entered, so the drop has to check it by itself
    // and cannot rely on the hover's check.
    TSettingsScope lScope([](TModelSettings& pSettings) { pSettings.RestrictedMode = true; });
    EXPECT_EQ(Drop(), 0);
    EXPECT_FALSE(fManager->Target->Calls.contains(QStringLiteral("drop")));
  }
}

TEST_F(DragManagerProtocol, ItemsBeingRemovedAreNoLongerDragged)
{
  const Ref<TRefreshableElement> lTarget = AddElement(QStringLiteral("target"));
  const Ref<TRefreshableElement> lDragged = AddElement(QStringLiteral("dragged"));
  fManager->SetDraggedItems({Item(lDragged)});
  // The state changes after the item joined the drag, so it has to be looked at again later; by
  // the end of the next hover the item is gone from the list.
  lDragged->ChangeFolderStatesInterlocked({fsRemoving}, {});
  Over(Item(lTarget));
  EXPECT_TRUE(fManager->GetDraggedItems().isEmpty());
}

} // namespace
