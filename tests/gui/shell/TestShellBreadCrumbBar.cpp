// The shell breadcrumb bar offscreen over a folder tree of the test's own: its crumbs from
// Computer down, navigation and the root, typed paths trimmed and checked (an unknown one
// keeps the folder and the edit open), the edit box's keys, its typed-paths list from the
// registry stand-in and its lifetime, the drop-downs of sub-folders listed on a worker, the
// chevron's list of hidden crumbs, changes on the path, accessible names.
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.Registry.h"
#include "gui/shell/QivShellBreadCrumbBar.Editor.h"
#include "gui/shell/QivShellBreadCrumbBar.PopupMenu.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/QivItemIdList.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper bound in milliseconds for the waits on workers, watchers and delayed ends of an edit. A
// wait ends with its signal, so the bound is reached only when something fails.
constexpr int cGuardMs = 30000;

// Reads the captions from the root crumb to the last one, in the form CrumbsOf builds, so that the
// two can be compared as whole lists.
QStringList Captions(const TCustomBreadCrumbControl& pBar)
{
  QStringList lCaptions;
  for (int32_t i = 0; i < pBar.Items()->Count(); ++i)
    lCaptions.append(pBar.Items()->GetButton(i)->Caption());
  return lCaptions;
}

// The expected crumbs of a local path below Computer.
QStringList CrumbsOf(const QString& pPath)
{
  // For "/tmp/x/alpha" this gives Computer's name, "/", "tmp", "x" and "alpha"; for "/" just the
  // first two. Computer's name is asked of the shell and not written out, so the tests do not
  // depend on its wording.
  QStringList lCaptions{TQivItemIdList::CreateForSpecialFolder(SF_DRIVES)->DisplayName(dnfInFolder),
                        QStringLiteral("/")};
  for (const QString& lPart : pPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    lCaptions.append(lPart);
  return lCaptions;
}

// Used for folders, for files and for paths that do not exist; it checks nothing itself, so those
// tests see what the bar makes of the item.
Ref<IItemIdList> Item(const QString& pPath)
{
  return TQivItemIdList::Parse(pPath);
}

// Gives each test a fresh bar over a fresh tree: alpha with beta/gamma, delta, .hidden and the
// file notes.txt, and beside it the folder empty. The helpers below hide the waiting for work that
// ends later, so a test can go on from a settled bar.
class ShellBreadCrumbBarTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A failed assertion in SetUp keeps the test body from running, so no test works on half a
    // tree or without a bar.
    ASSERT_TRUE(fTemp.isValid());
    fRoot = fTemp.path();
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/alpha/beta/gamma")));
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/alpha/delta")));
    // There for the drop-down test, which expects alpha to list two folders and not three.
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/alpha/.hidden")));
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/empty")));
    QFile lFile(fRoot + QStringLiteral("/alpha/notes.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("notes");
    lFile.close();
    fBar = std::make_unique<TQivShellBreadCrumbBar>();
    // Addresses the bar hands out are collected in fOpened, where the tests compare them.
    fBar->OnOpenAddress = [this](const QString& pAddress) { fOpened.append(pAddress); };
    // The chevron test narrows the bar to 300 to get hidden crumbs.
    fBar->resize(900, fBar->GetIdealHeight());
    fBar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fBar.get()));
  }
  // The bar goes before the members do. Its address handler writes to fOpened, which is declared
  // after fBar and so destroyed before it, and the folders it watches are removed with fTemp.
  void TearDown() override { fBar.reset(); }

  // Goes to pPath and waits until the last crumb knows whether it keeps its arrow, so the
  // layout stays as it is from here on.
  void GoTo(const QString& pPath)
  {
    // The spy is made before the bar moves, so that the end of the probe cannot slip by between
    // the two.
    QSignalSpy lProbed(fBar.get(), &TQivShellBreadCrumbBar::SubFoldersProbed);
    fBar->SetAbsoluteItemIdList(Item(pPath));
    // A failed assertion leaves this helper and not the test that called it; the test's own checks
    // then fail as well.
    ASSERT_EQ(fBar->Path(), pPath);
    // When no probe is running there is no signal to come, and waiting would last until the guard
    // time is over.
    if (fBar->IsProbingSubFolders()) {
      ASSERT_TRUE(lProbed.wait(cGuardMs));
    }
  }
  // Waits until the folders on the path are watched.
  void WaitForWatches()
  {
    // Call this before changing a folder on the path: a rename or removal made before the watches
    // are in place could go unnoticed, and the test would wait in vain.
    QSignalSpy lWatched(fBar.get(), &TQivShellBreadCrumbBar::PathWatched);
    if (!fBar->IsPathWatched()) {
      ASSERT_TRUE(lWatched.wait(cGuardMs));
    }
  }

  // Starts edit mode with pText typed into the box.
  TBreadCrumbComboBox* EditWith(const QString& pText)
  {
    fBar->SetEditMode(true);
    TBreadCrumbComboBox* lBox = fBar->Editor();
    EXPECT_TRUE(fBar->EditMode());
    // The text is set after edit mode has started, because the start fills the box with the path
    // of the folder shown.
    lBox->lineEdit()->setText(pText);
    return lBox;
  }

  // Opens the drop-down of the crumb at pIndex and waits until it is shown or found empty.
  TQivShellBreadCrumbPopupMenu* DropDown(int32_t pIndex)
  {
    fBar->EnsureLayout();
    TBreadCrumbItem* lCrumb = fBar->Items()->GetButton(pIndex);
    // Setting the crumb's state to pressed is what opens its drop-down, so no mouse position is
    // needed.
    lCrumb->SetButtonState(TBreadCrumbZoneState::zsDown);
    TQivShellBreadCrumbPopupMenu* lMenu = fBar->DropDownMenu();
    EXPECT_NE(lMenu, nullptr);
    // The sub-folders are listed on a worker. A listing that is already over sends no further
    // signal, hence the question before the wait.
    if (lMenu && lMenu->IsListing()) {
      QSignalSpy lListed(lMenu, &TQivShellBreadCrumbPopupMenu::Listed);
      EXPECT_TRUE(lListed.wait(cGuardMs));
    }
    // Can be null, since the expectation above does not stop the test; callers assert on it before
    // use. A menu that found nothing is returned too, but is not visible.
    return lMenu;
  }

  // Declared first and so destroyed last: the tree on disk outlasts the other members.
  QTemporaryDir fTemp;
  QString fRoot;
  std::unique_ptr<TQivShellBreadCrumbBar> fBar;
  QStringList fOpened;
};

// ---- crumbs and navigation -----------------------------------------------------------------

TEST_F(ShellBreadCrumbBarTest, CrumbsLeadFromComputerToTheFolderEachWithItsFolder)
{
  // Before any navigation the bar stands at Computer, with that one crumb.
  EXPECT_EQ(Captions(*fBar), QStringList{TQivItemIdList::CreateForSpecialFolder(SF_DRIVES)->DisplayName(dnfInFolder)});
  const QString lPath = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lPath);
  EXPECT_EQ(Captions(*fBar), CrumbsOf(lPath));
  // Each crumb stands for the folder of the path up to it; a caption click goes there.
  const int32_t lAlpha = fBar->Items()->Count() - 2;
  // With beta last, alpha is at Count() - 2. Counted from the front, crumb 0 is Computer and crumb
  // 1 is "/", however deep the temporary folder lies.
  EXPECT_EQ(fBar->Crumb(lAlpha)->AbsoluteItemIdList()->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(fBar->Crumb(1)->AbsoluteItemIdList()->Path(), QStringLiteral("/"));
  // Triggers the click on the caption directly. Going up to alpha also has to drop the crumb for
  // beta.
  fBar->Crumb(lAlpha)->DoClickCaption(true);
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(Captions(*fBar), CrumbsOf(fRoot + QStringLiteral("/alpha")));
}

TEST_F(ShellBreadCrumbBarTest, AFileShowsItsFolderAndTheLinkIsToldTheFile)
{
  auto lLink = std::make_unique<TQivShellLink>(CreateShellHistory());
  fBar->SetShellLink(lLink.get());
  fBar->SetAbsoluteItemIdList(Item(fRoot + QStringLiteral("/alpha/notes.txt")));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha"));
  ASSERT_TRUE(lLink->CurrentFolderItemIdList());
  EXPECT_EQ(lLink->CurrentFolderItemIdList()->Path(), fRoot + QStringLiteral("/alpha"));
  ASSERT_TRUE(lLink->CurrentFileItemIdList());
  EXPECT_EQ(lLink->CurrentFileItemIdList()->Name(), QStringLiteral("notes.txt"));
  // The link is a local of this test, while the bar lives until TearDown, so the bar must let go
  // of it before it is destroyed.
  fBar->SetShellLink(nullptr);
}

TEST_F(ShellBreadCrumbBarTest, TheRootBoundsNavigationAndLeadsTheCrumbs)
{
  // The bar stands at Computer, which is not under alpha, so setting the root also moves the bar
  // there. The crumbs start with the root's own name; Computer and "/" are gone.
  fBar->SetRootedAtFileSystemFolder(fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(Captions(*fBar), QStringList{QStringLiteral("alpha")});
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  EXPECT_EQ(Captions(*fBar), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
  // Outside the root, or not there: ignored without a word.
  fBar->SetAbsoluteItemIdList(Item(fRoot + QStringLiteral("/empty")));
  // The path is checked once after both calls; either of them moving the bar would show.
  fBar->SetAbsoluteItemIdList(Item(fRoot + QStringLiteral("/alpha/missing")));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/beta/gamma"));
  // A root that is no folder is refused.
  EXPECT_THROW(fBar->SetRootedAtFileSystemFolder(fRoot + QStringLiteral("/alpha/notes.txt")), ENavloraError);
  EXPECT_THROW(fBar->SetRootedAtFileSystemFolder(fRoot + QStringLiteral("/nowhere")), ENavloraError);
  // The refused roots leave the bar as it was: the throw must come before the root or the folder
  // changes.
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/beta/gamma"));

  // A root above the folder shown keeps the folder; the crumbs start at the new root, by
  // path or as a special folder alike.
  fBar->SetRootedAtFileSystemFolder(fRoot);
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/beta/gamma"));
  // The root's crumb carries the last part of the temporary folder's path; for "/tmp/abc" that is
  // "abc".
  EXPECT_EQ(Captions(*fBar), (QStringList{QFileInfo(fRoot).fileName(), QStringLiteral("alpha"), QStringLiteral("beta"),
                                          QStringLiteral("gamma")}));
  // With Computer as root, its crumb and the one for "/" come back in front of the same folder.
  fBar->SetRootedAt(SF_DRIVES);
  EXPECT_EQ(fBar->RootedAt(), SF_DRIVES);
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/beta/gamma"));
  EXPECT_EQ(Captions(*fBar), CrumbsOf(fRoot + QStringLiteral("/alpha/beta/gamma")));
  // A root the folder is not under moves the bar to the root.
  fBar->SetRootedAtFileSystemFolder(fRoot + QStringLiteral("/empty"));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/empty"));
  EXPECT_EQ(Captions(*fBar), QStringList{QStringLiteral("empty")});
}

// ---- typed paths ---------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarTest, TypedPathsAreTrimmedOfBlanksAndInvisibleSpacesBeforeNavigating)
{
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  struct TCase
  {
    QString Typed;
    QString Expected;
  };
  // Covers ordinary blanks, tabs and line ends, no-break spaces, zero-width characters, and quotes
  // with blanks outside them. The delta row also ends in a slash, which must not show up in the
  // resulting path.
  const TCase cCases[] = {
      {QStringLiteral("  ") + lBeta + QStringLiteral("  "), lBeta},
      {QStringLiteral("\t") + lBeta + QStringLiteral("\t\n"), lBeta},
      {QChar(0x00A0) + lBeta + QChar(0x00A0), lBeta},
      {QChar(0x200B) + lBeta + QChar(0xFEFF), lBeta},
      {QStringLiteral(" \"") + lBeta + QStringLiteral("\" "), lBeta},
      {QChar(0x2060) + fRoot + QStringLiteral("/alpha/delta/") + QChar(0x200D), fRoot + QStringLiteral("/alpha/delta")},
      {QStringLiteral("gamma "), lBeta + QStringLiteral("/gamma")}, // relative to the folder shown
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Typed.toStdString());
    // Starts again from beta for each row, because the last row is relative: "gamma" resolves to
    // beta/gamma only while beta is shown. The first five rows lead back to beta itself, so the
    // test counts on FolderChanged being sent even when the path stays the same.
    GoTo(lBeta);
    TBreadCrumbComboBox* lBox = EditWith(lCase.Typed);
    QSignalSpy lChanged(fBar.get(), &TQivShellBreadCrumbBar::FolderChanged);
    QTest::keyClick(lBox, Qt::Key_Return);
    // Enter ends the edit after its own event.
    EXPECT_TRUE(lChanged.wait(cGuardMs));
    EXPECT_EQ(fBar->Path(), lCase.Expected);
    EXPECT_FALSE(fBar->EditMode());
  }
}

TEST_F(ShellBreadCrumbBarTest, AnUnknownPathShowsTheErrorKeepsTheFolderAndTheEdit)
{
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lBeta);
  const QStringList lCrumbs = Captions(*fBar);
  // Four ways to fail: a missing folder, text that is nothing but blanks, a search address the bar
  // does not take, and a missing folder in quotes. None of them may reach the address handler
  // either, which the last check of the test confirms.
  const QString cTyped[] = {fRoot + QStringLiteral("/alpha/nowhere"), QStringLiteral(" \t") + QChar(0x00A0),
                            QStringLiteral("search-ms:query=x"),
                            QStringLiteral("\"") + fRoot + QStringLiteral("/no\"")};
  for (const QString& lTyped : cTyped) {
    SCOPED_TRACE(lTyped.toStdString());
    EditWith(lTyped);
    // The base reports it (logged: error messages are off) and keeps editing.
    fBar->EndEdit(true);
    EXPECT_TRUE(fBar->EditMode());
    // The box keeps the text exactly as typed, blanks and quotes included, so that it can be
    // corrected; the trimming is for the lookup only.
    EXPECT_EQ(fBar->Editor()->GetText(), lTyped);
    EXPECT_EQ(fBar->Path(), lBeta);
    EXPECT_EQ(Captions(*fBar), lCrumbs);
    // Leaves the edit without applying, so the next text starts from a bar in its normal state.
    fBar->EndEdit(false);
    EXPECT_FALSE(fBar->EditMode());
  }
  EXPECT_TRUE(fOpened.isEmpty());
}

// Records the error dialogs shown.
class TRecordingErrorHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  // Notes the title and message and returns at once, so no dialog holds up the test.
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override { Shown.append({pTitle, pMessage}); }
  QList<QPair<QString, QString>> Shown;
};

TEST_F(ShellBreadCrumbBarTest, WithErrorMessagesOnAnUnknownPathIsShownInAnErrorDialog)
{
  // The dialog host is shared by the whole program. The old one is kept here and put back right
  // after the edit, before the first assertion that could leave the test and let the recording
  // host stay for later tests.
  const Ref<IQivDialogHost> lOldHost = TDialog::Host();
  const Ref<TRecordingErrorHost> lHost = Make<TRecordingErrorHost>();
  TDialog::SetHost(Ref<IQivDialogHost>(lHost));
  fBar->SetShowErrorMessages(true);
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lBeta);
  // The leading blank is part of the check: the message has to quote the text as typed, not the
  // trimmed path that was looked up.
  const QString lTyped = QStringLiteral(" ") + fRoot + QStringLiteral("/alpha/nowhere");
  EditWith(lTyped);
  fBar->EndEdit(true);
  TDialog::SetHost(lOldHost);
  ASSERT_EQ(lHost->Shown.size(), 1);
  // The system's text of a path it cannot find, then the path as typed.
  EXPECT_EQ(lHost->Shown.first().second, SysErrorMessage(ERROR_PATH_NOT_FOUND) + QStringLiteral(": ") + lTyped);
  EXPECT_TRUE(fBar->EditMode());
  EXPECT_EQ(fBar->Path(), lBeta);
}

TEST_F(ShellBreadCrumbBarTest, AddressesOfOtherKindsGoToTheDesktopAndTheBarStays)
{
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lBeta);
  EditWith(QStringLiteral("  https://example.invalid/page "));
  fBar->EndEdit(true);
  // The address arrives without the blanks typed around it, and edit mode ends because it was
  // accepted.
  EXPECT_EQ(fOpened, QStringList{QStringLiteral("https://example.invalid/page")});
  EXPECT_EQ(fBar->Path(), lBeta);
  EXPECT_FALSE(fBar->EditMode());
  // A file typed opens with the desktop's program; the bar stays.
  EditWith(fRoot + QStringLiteral("/alpha/notes.txt"));
  fBar->EndEdit(true);
  EXPECT_EQ(fOpened.last(), fRoot + QStringLiteral("/alpha/notes.txt"));
  EXPECT_EQ(fBar->Path(), lBeta);
  // Without opening files elsewhere it shows the file's folder.
  fBar->SetOpenFilesExternally(false);
  // The same file as before, now handled like a file passed to SetAbsoluteItemIdList: the bar
  // moves to the folder that holds it.
  EditWith(fRoot + QStringLiteral("/alpha/notes.txt"));
  fBar->EndEdit(true);
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha"));
}

TEST(ShellBreadCrumbBarCleanTypedPath, TakesOffBlanksInvisibleSpacesAndQuotesOnly)
{
  struct TCase
  {
    QString Typed;
    QString Clean;
  };
  // The first and fourth rows have blanks inside the path, an ordinary one and a no-break space,
  // which must stay, since a folder name may contain them. Text made of blanks alone becomes
  // empty.
  const TCase cCases[] = {
      {QStringLiteral(" /a b/c "), QStringLiteral("/a b/c")},
      {QChar(0x200B) + QStringLiteral("/x") + QChar(0x200C), QStringLiteral("/x")},
      {QChar(0x202F) + QStringLiteral("\"/quoted path\"") + QChar(0x00A0), QStringLiteral("/quoted path")},
      {QStringLiteral("/inner") + QChar(0x00A0) + QStringLiteral("space"),
       QStringLiteral("/inner") + QChar(0x00A0) + QStringLiteral("space")},
      {QStringLiteral("\t\r\n"), QString()},
  };
  for (const TCase& lCase : cCases) {
    EXPECT_EQ(TQivShellBreadCrumbBar::CleanTypedPath(lCase.Typed), lCase.Clean) << lCase.Typed.toStdString();
  }
}

// ---- the edit box --------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarTest, EnterAppliesEscapeCancelsAndTheEditStartsWithTheFolder)
{
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lBeta);
  fBar->SetEditMode(true);
  TBreadCrumbComboBox* lBox = fBar->Editor();
  ASSERT_TRUE(fBar->EditMode());
  EXPECT_EQ(lBox->GetText(), lBeta);
  EXPECT_EQ(lBox->Host(), fBar.get());
  // Another folder is put into the box so that Escape has something to discard; with beta left in
  // it, a wrongly applied edit would look the same.
  lBox->lineEdit()->setText(fRoot + QStringLiteral("/alpha"));
  QTest::keyClick(lBox, Qt::Key_Escape);
  // Escape ends the edit after its event; nothing moves.
  EXPECT_TRUE(fBar->EditMode());
  // Runs the end of the edit that Escape put off. The box is still handling its key when the end
  // is asked for, so it is not closed in the middle of that.
  QApplication::processEvents();
  EXPECT_FALSE(fBar->EditMode());
  EXPECT_EQ(fBar->Path(), lBeta);

  EditWith(fRoot + QStringLiteral("/alpha"));
  QSignalSpy lChanged(fBar.get(), &TQivShellBreadCrumbBar::FolderChanged);
  QTest::keyClick(fBar->Editor(), Qt::Key_Return);
  ASSERT_TRUE(lChanged.wait(cGuardMs));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_FALSE(fBar->EditMode());
  // The box is made once and used again.
  fBar->SetEditMode(true);
  // The same object comes back with its text renewed: the folder reached in between, not the one
  // from the first edit.
  EXPECT_EQ(fBar->Editor(), lBox);
  EXPECT_EQ(lBox->GetText(), fRoot + QStringLiteral("/alpha"));
}

TEST_F(ShellBreadCrumbBarTest, TheFocusLeavingTheBoxEndsTheEditOnceWithoutApplying)
{
  // A second window, so that the focus leaves the bar's window altogether.
  QWidget lOther;
  auto* lEdit = new QLineEdit(&lOther);
  lOther.show();
  const QString lBeta = fRoot + QStringLiteral("/alpha/beta");
  GoTo(lBeta);
  int lEnds = 0;
  QEventLoop lLoop;
  // Counts the ends and stops the loop the test waits in.
  fBar->OnEndEdit = [&lEnds, &lLoop](QString&, bool&) {
    ++lEnds;
    lLoop.quit();
  };
  TBreadCrumbComboBox* lBox = EditWith(fRoot + QStringLiteral("/alpha"));
  // A widget gets the focus only in the active window, so the window is made active before
  // setFocus(), here and again for the other one.
  QApplication::setActiveWindow(fBar.get());
  lBox->setFocus();
  ASSERT_TRUE(lBox->hasFocus());
  QApplication::setActiveWindow(&lOther);
  lEdit->setFocus();
  ASSERT_TRUE(lEdit->hasFocus());
  // The end comes after the focus event; a guard keeps a broken build from waiting forever.
  QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
  // The loop is entered only while the edit is still open. If it had ended already, the quit would
  // have come before exec() and been lost, and the loop would run until the guard time.
  if (fBar->EditMode())
    lLoop.exec();
  EXPECT_FALSE(fBar->EditMode());
  // Nothing else ends it a second time.
  QApplication::processEvents();
  EXPECT_EQ(lEnds, 1);
  EXPECT_EQ(fBar->Path(), lBeta);
}

TEST_F(ShellBreadCrumbBarTest, TheListOffersTheNonEmptyTypedPathsInRegistryOrderAndAppliesAChoice)
{
  // Made before the keys are written, so the typed paths below belong to this test.
  TRegistryTestFolder lRegistry;
  {
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    // The second argument creates the key, which does not exist yet in the test's registry. The
    // inner block closes it before the bar reads the list.
    ASSERT_TRUE(lKey.OpenKey(TBreadCrumbComboBox::cTypedPathsKey, true));
    lKey.WriteString(QStringLiteral("url1"), fRoot + QStringLiteral("/alpha/delta"));
    lKey.WriteString(QStringLiteral("url2"), QString());
    // A number where a path belongs. Together with the empty url2 it must be skipped, so the four
    // values give two entries: url1 at index 0 and url4 at index 1.
    lKey.WriteInteger(QStringLiteral("url3"), 7);
    lKey.WriteString(QStringLiteral("url4"), fRoot + QStringLiteral("/empty"));
  }
  auto lBar = std::make_unique<TQivShellBreadCrumbBar>();
  lBar->show();
  lBar->SetAbsoluteItemIdList(Item(fRoot));
  lBar->SetEditMode(true);
  TBreadCrumbComboBox* lBox = lBar->Editor();
  QAbstractItemModelTester lTester(lBox->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(lBox->count(), 2);
  EXPECT_EQ(lBox->GetQivComboItem(0)->Path(), fRoot + QStringLiteral("/alpha/delta"));
  EXPECT_EQ(lBox->GetQivComboItem(1)->Path(), fRoot + QStringLiteral("/empty"));
  // Listing them leaves the edit with the folder's path.
  EXPECT_EQ(lBox->GetText(), fRoot);
  // Showing the edit again lists nothing twice.
  lBar->EndEdit(false);
  lBar->SetEditMode(true);
  // Still two: starting the edit a second time must not append the typed paths again.
  EXPECT_EQ(lBox->count(), 2);
  // Choosing an entry applies it at once.
  Q_EMIT lBox->activated(1);
  // The signal was sent by hand, as when the user picks an entry. The bar has moved by the time it
  // returns, so there is nothing to wait for.
  EXPECT_EQ(lBar->Path(), fRoot + QStringLiteral("/empty"));
  EXPECT_FALSE(lBar->EditMode());
}

TEST_F(ShellBreadCrumbBarTest, TheComboButtonOpensTheEditWithItsListDroppedDown)
{
  TRegistryTestFolder lRegistry;
  {
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(lKey.OpenKey(TBreadCrumbComboBox::cTypedPathsKey, true));
    lKey.WriteString(QStringLiteral("url1"), fRoot + QStringLiteral("/alpha"));
  }
  GoTo(fRoot + QStringLiteral("/empty"));
  fBar->EnsureLayout();
  // The middle of the combo button in the bar's own coordinates; it is known only once the layout
  // is made.
  const QPoint lCombo = fBar->ComboRect().center();
  QMouseEvent lPress(QEvent::MouseButtonPress, QPointF(lCombo), QPointF(fBar->mapToGlobal(lCombo)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  // sendEvent() returns without running the event loop, which makes the moment between the press
  // and the drop-down visible: the edit is open, its list not yet.
  QApplication::sendEvent(fBar.get(), &lPress);
  ASSERT_TRUE(fBar->EditMode());
  TBreadCrumbComboBox* lBox = fBar->Editor();
  // The list drops down after the press's event.
  EXPECT_FALSE(lBox->view()->isVisible());
  // Delivers the postponed drop-down.
  QApplication::processEvents();
  EXPECT_TRUE(lBox->view()->isVisible());
  ASSERT_EQ(lBox->count(), 1);
  EXPECT_EQ(lBox->GetQivComboItem(0)->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(lBox->GetText(), fRoot + QStringLiteral("/empty"));
  lBox->hidePopup();
}

TEST_F(ShellBreadCrumbBarTest, ACustomListReplacesTheEntriesWithTheFoldersItNames)
{
  // True replaces what the list holds, false puts the new paths in front of it. So alpha and beta,
  // added second, come before empty, and the last call with true leaves one entry of three.
  fBar->SetCustomDropDownList({fRoot + QStringLiteral("/empty")}, true);
  // Quotes, blanks and tabs around the names come off, as they do for typed paths.
  fBar->SetCustomDropDownList({QStringLiteral("\"") + fRoot + QStringLiteral("/alpha\"\t"),
                               QStringLiteral(" ") + fRoot + QStringLiteral("/alpha/beta")},
                              false);
  // The box can be had without starting an edit, so a list can be filled beforehand.
  TBreadCrumbComboBox* lBox = fBar->Editor();
  ASSERT_EQ(lBox->count(), 3);
  EXPECT_EQ(lBox->GetQivComboItem(0)->Path(), fRoot + QStringLiteral("/alpha"));
  EXPECT_EQ(lBox->GetQivComboItem(1)->Path(), fRoot + QStringLiteral("/alpha/beta"));
  EXPECT_EQ(lBox->GetQivComboItem(2)->Path(), fRoot + QStringLiteral("/empty"));
  fBar->SetCustomDropDownList({fRoot}, true);
  ASSERT_EQ(lBox->count(), 1);
  EXPECT_EQ(lBox->GetQivComboItem(0)->Path(), fRoot);
}

TEST(ShellBreadCrumbComboBox, IsFreedWithItsLastReferenceNotWithItsOwner)
{
  QWidget lOwner;
  std::shared_ptr<TBreadCrumbComboBox> lBox = TBreadCrumbComboBox::Create(&lOwner);
  // Turns null when the box is destroyed, which shows the deletion without touching the freed
  // object.
  QPointer<TBreadCrumbComboBox> lGuard(lBox.get());
  EXPECT_EQ(lBox->parentWidget(), &lOwner);
  // The owner is still alive here: dropping the last reference alone deletes the box, which also
  // leaves its parent.
  lBox.reset();
  EXPECT_TRUE(lGuard.isNull());
  // An owner that goes first takes the box along; the last reference then deletes nothing.
  auto lOwner2 = std::make_unique<QWidget>();
  lBox = TBreadCrumbComboBox::Create(lOwner2.get());
  lGuard = lBox.get();
  // Now the other way round: the owner deletes the box as its child while lBox still refers to it.
  // The reset that follows must notice this and not delete a second time.
  lOwner2.reset();
  EXPECT_TRUE(lGuard.isNull());
  lBox.reset();
}

TEST_F(ShellBreadCrumbBarTest, TheEditAndTheDropDownHaveAccessibleNames)
{
  fBar->SetEditMode(true);
  TBreadCrumbComboBox* lBox = fBar->Editor();
  EXPECT_FALSE(lBox->accessibleName().isEmpty());
  EXPECT_FALSE(lBox->lineEdit()->accessibleName().isEmpty());
  fBar->EndEdit(false);
  // Alpha is then the last crumb and has sub-folders, so its drop-down has an entry whose
  // accessible text can be checked.
  GoTo(fRoot + QStringLiteral("/alpha"));
  TQivShellBreadCrumbPopupMenu* lMenu = DropDown(fBar->Items()->Count() - 1);
  ASSERT_NE(lMenu, nullptr);
  EXPECT_FALSE(lMenu->Window()->accessibleName().isEmpty());
  EXPECT_FALSE(lMenu->ShellList()->accessibleName().isEmpty());
  EXPECT_FALSE(lMenu->OverflowList()->accessibleName().isEmpty());
  ASSERT_GT(lMenu->ShellList()->count(), 0);
  EXPECT_FALSE(lMenu->ShellList()->item(0)->data(Qt::AccessibleTextRole).toString().isEmpty());
}

// ---- drop-downs ----------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarTest, ADropDownListsTheSubFoldersAndChoosingOneNavigates)
{
  GoTo(fRoot + QStringLiteral("/alpha/beta"));
  // Beta is the last crumb, so alpha, whose sub-folders are wanted, is the one before it.
  const int32_t lAlpha = fBar->Items()->Count() - 2;
  TQivShellBreadCrumbPopupMenu* lMenu = DropDown(lAlpha);
  ASSERT_NE(lMenu, nullptr);
  QAbstractItemModelTester lTester(lMenu->ShellList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_TRUE(lMenu->Visible());
  EXPECT_FALSE(lMenu->OverflowList()->isVisible());
  ASSERT_EQ(lMenu->ItemCount(), 2); // folders only, hidden ones left out
  EXPECT_EQ(lMenu->ShellList()->item(0)->text(), QStringLiteral("beta"));
  EXPECT_EQ(lMenu->ShellList()->item(1)->text(), QStringLiteral("delta"));
  // The entry on the current path is bold.
  EXPECT_TRUE(lMenu->ShellList()->item(0)->font().bold());
  EXPECT_FALSE(lMenu->ShellList()->item(1)->font().bold());
  TBreadCrumbItem* lChosenFor = nullptr;
  fBar->OnMenuItemClick = [&lChosenFor](TBreadCrumbItem* pItem) { lChosenFor = pItem; };
  // The start row is fixed so that Down is certain to land on row 1, delta.
  lMenu->ShellList()->setCurrentRow(0);
  QTest::keyClick(lMenu->ShellList(), Qt::Key_Down);
  EXPECT_EQ(lMenu->ShellList()->currentRow(), 1);
  QTest::keyClick(lMenu->ShellList(), Qt::Key_Return);
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/delta"));
  EXPECT_FALSE(lMenu->Visible());
  EXPECT_NE(lChosenFor, nullptr);
  // After the choice no crumb may count as pressed, or the bar would still behave as if a
  // drop-down were open.
  EXPECT_FALSE(fBar->ButtonDown());
}

TEST_F(ShellBreadCrumbBarTest, TheMouseOnAnotherArrowMovesTheOpenDropDownThere)
{
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  const int32_t lBeta = fBar->Items()->Count() - 2;
  // Opens the drop-down of alpha, the crumb left of beta, so that the mouse has a neighbour to
  // move to.
  TQivShellBreadCrumbPopupMenu* lMenu = DropDown(lBeta - 1);
  ASSERT_NE(lMenu, nullptr);
  ASSERT_TRUE(lMenu->Visible());
  EXPECT_EQ(lMenu->SelectedFolderIdList()->Path(), fRoot + QStringLiteral("/alpha"));
  // The open drop-down has the mouse: a move over beta's arrow reaches it outside its area.
  const QRect lBounds = fBar->Items()->GetButton(lBeta)->GetBoundsRect();
  // Three pixels inside the crumb's right edge, where its arrow is. The point is taken to screen
  // coordinates and then into those of the popup, the window the event is sent to.
  const QPoint lArrow = fBar->mapToGlobal(QPoint(lBounds.right() - 3, lBounds.center().y()));
  QWidget* lWindow = lMenu->Window();
  // Made before the move, since the move starts the new listing.
  QSignalSpy lListed(lMenu, &TQivShellBreadCrumbPopupMenu::Listed);
  QMouseEvent lMove(QEvent::MouseMove, QPointF(lWindow->mapFromGlobal(lArrow)), QPointF(lArrow), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(lWindow, &lMove);
  ASSERT_EQ(lMenu->SelectedFolderIdList()->Path(), fRoot + QStringLiteral("/alpha/beta"));
  // The drop-down taking the mouse and the keys leaves beta's arrow pressed.
  QEvent lLeave(QEvent::Leave);
  // The leave and focus events are sent by hand, as the bar gets them when a popup takes over.
  // Normally they would release a pressed crumb; here beta must stay pressed.
  QApplication::sendEvent(fBar.get(), &lLeave);
  QFocusEvent lFocusOut(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(fBar.get(), &lFocusOut);
  EXPECT_EQ(fBar->Items()->GetButton(lBeta)->ButtonState(), TBreadCrumbZoneState::zsDown);
  if (lMenu->IsListing()) {
    ASSERT_TRUE(lListed.wait(cGuardMs));
  }
  ASSERT_EQ(lMenu->ItemCount(), 1);
  EXPECT_EQ(lMenu->ShellList()->item(0)->text(), QStringLiteral("gamma"));
  EXPECT_TRUE(lMenu->Visible());
  // The same menu has moved over: the bar now names beta as the crumb it belongs to.
  EXPECT_EQ(fBar->DropDownItem(), fBar->Items()->GetButton(lBeta));
}

TEST_F(ShellBreadCrumbBarTest, ACrumbWithoutSubFoldersLosesItsArrow)
{
  // Asked on a worker for the last crumb.
  QSignalSpy lProbed(fBar.get(), &TQivShellBreadCrumbBar::SubFoldersProbed);
  // Set directly and not through GoTo, because the probe's signal is itself what this part checks.
  fBar->SetAbsoluteItemIdList(Item(fRoot + QStringLiteral("/empty")));
  ASSERT_TRUE(lProbed.wait(cGuardMs));
  EXPECT_FALSE(fBar->Items()->GetButton(fBar->Items()->Count() - 1)->HasButton());
  // A drop-down that finds nothing takes the arrow off too and leaves no drop-down active.
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  const int32_t lLast = fBar->Items()->Count() - 1;
  // Gamma has no sub-folders, so the probe in GoTo has taken its arrow away. It is put back to
  // reach the case where the drop-down itself finds nothing.
  fBar->Items()->GetButton(lLast)->SetHasButton(true);
  QSignalSpy lEmpty(fBar.get(), &TQivShellBreadCrumbBar::DropDownEmpty);
  DropDown(lLast);
  // The signal may already have come while DropDown waited for the listing, so the wait is for the
  // other case only.
  if (lEmpty.isEmpty()) {
    ASSERT_TRUE(lEmpty.wait(cGuardMs));
  }
  EXPECT_FALSE(fBar->Items()->GetButton(lLast)->HasButton());
  EXPECT_FALSE(fBar->DropDownMenu()->Visible());
  EXPECT_FALSE(fBar->ButtonDown());
}

TEST_F(ShellBreadCrumbBarTest, TheChevronListsTheHiddenCrumbsNearestFirstThenTheRoot)
{
  QString lDeep = fRoot;
  // Makes level-01 to level-12, one inside the other: enough crumbs that a bar 300 pixels wide has
  // to hide several.
  for (int i = 1; i <= 12; ++i)
    lDeep += QStringLiteral("/level-%1").arg(i, 2, 10, QLatin1Char('0'));
  ASSERT_TRUE(QDir().mkpath(lDeep));
  fBar->resize(300, fBar->height());
  GoTo(lDeep);
  fBar->EnsureLayout();
  ASSERT_GT(fBar->OverflowCount(), 1);
  // The chevron sits on the last hidden crumb. With five hidden, that is crumb 4.
  const int32_t lChevron = fBar->OverflowCount() - 1;
  TQivShellBreadCrumbPopupMenu* lMenu = DropDown(lChevron);
  ASSERT_NE(lMenu, nullptr);
  ASSERT_TRUE(lMenu->Visible());
  QListWidget* lOverflow = lMenu->OverflowList();
  ASSERT_TRUE(lOverflow->isVisible());
  // The hidden crumbs from the chevron back to the second, then the root itself.
  ASSERT_EQ(lOverflow->count(), lChevron + 1);
  for (int lRow = 0; lRow < lChevron; ++lRow) {
    // Counts backwards: with the chevron on crumb 4, rows 0 to 3 show crumbs 4, 3, 2 and 1, and
    // row 4 shows the root, crumb 0, which makes five rows.
    EXPECT_EQ(lOverflow->item(lRow)->text(), fBar->Items()->GetButton(lChevron - lRow)->Caption());
  }
  EXPECT_EQ(lOverflow->item(lChevron)->text(), fBar->Items()->GetButton(0)->Caption());
  // The root's own sub-folders below (Computer: the mounted file systems).
  EXPECT_EQ(lMenu->SelectedFolderIdList()->SpecialFolder(), SF_DRIVES);
  EXPECT_GT(lMenu->ItemCount(), 0);
  // Down on the last sub-folder goes to the first hidden crumb; choosing it navigates.
  lMenu->ShellList()->setFocus();
  // The two lists act as one for the keys: Down on the last row of the upper list goes on in the
  // first row of the lower one.
  lMenu->ShellList()->setCurrentRow(lMenu->ItemCount() - 1);
  QTest::keyClick(lMenu->ShellList(), Qt::Key_Down);
  EXPECT_EQ(lOverflow->currentRow(), 0);
  // Read before the choice, since navigating changes the crumbs and the index may then stand for
  // another folder.
  const QString lFirstHidden = fBar->Crumb(lChevron)->Path();
  QTest::keyClick(lOverflow, Qt::Key_Return);
  EXPECT_EQ(fBar->Path(), lFirstHidden);
  EXPECT_FALSE(lMenu->Visible());
}

TEST(ShellBreadCrumbPopupMenu, DropDownCountKeepsAtLeastTwoRows)
{
  TQivShellBreadCrumbBar lBar;
  // The bar has just its Computer crumb; pressing it provides the menu to test, without the bar
  // being shown.
  lBar.Items()->GetButton(0)->SetButtonState(TBreadCrumbZoneState::zsDown);
  TQivShellBreadCrumbPopupMenu* lMenu = lBar.DropDownMenu();
  ASSERT_NE(lMenu, nullptr);
  // Pairs of the value set and the value kept: 0 and 1 are raised to 2, 2 is the limit itself, and
  // larger values stay as they are.
  const int cValues[][2] = {{0, 2}, {1, 2}, {2, 2}, {18, 18}, {40, 40}};
  for (const auto& lValue : cValues) {
    lMenu->SetDropDownCount(lValue[0]);
    EXPECT_EQ(lMenu->DropDownCount(), lValue[1]);
  }
}

// ---- changes on the path -------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarTest, TheCurrentFolderDeletedMovesTheBarToItsParent)
{
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  WaitForWatches();
  QSignalSpy lChanged(fBar.get(), &TQivShellBreadCrumbBar::FolderChanged);
  // rmdir() removes empty folders only, which gamma is. The watches must be in place by now, and
  // the bar learns of the removal through the event loop while the test waits.
  ASSERT_TRUE(QDir().rmdir(fRoot + QStringLiteral("/alpha/beta/gamma")));
  ASSERT_TRUE(lChanged.wait(cGuardMs));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/beta"));
}

TEST_F(ShellBreadCrumbBarTest, AFolderOnThePathRenamedKeepsThePathBelowIt)
{
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  WaitForWatches();
  QSignalSpy lChanged(fBar.get(), &TQivShellBreadCrumbBar::FolderChanged);
  // Beta is in the middle of the path, with gamma below it. A bar that took the rename for a
  // removal would fall back to alpha; it has to swap the one name and keep gamma.
  ASSERT_TRUE(QDir().rename(fRoot + QStringLiteral("/alpha/beta"), fRoot + QStringLiteral("/alpha/bravo")));
  ASSERT_TRUE(lChanged.wait(cGuardMs));
  EXPECT_EQ(fBar->Path(), fRoot + QStringLiteral("/alpha/bravo/gamma"));
}

} // namespace
