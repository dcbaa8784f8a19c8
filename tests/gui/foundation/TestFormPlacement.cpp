// The placement of the program's windows: kept in the six "WindowPlacement." entries of the
// settings (or the registry without a settings object), restored on the next show, and
// always fitted onto a screen that exists.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/system/Qiv.Registry.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString cFormName = QStringLiteral("PlacementTestForm");

class FormPlacementTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    TQivGlobalOptions::SetApplicationShowMainForm(true);
    NewSettings();
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TQivGlobalOptions::SetApplicationShowMainForm(true);
  }

  // Settings kept in pFileName inside the test's folder.
  void NewSettings(const QString& pFileName = QStringLiteral("Placement.config"))
  {
    fSettings = nullptr;
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetXMLFileName(fFolder.filePath(pFileName));
    ASSERT_EQ(TQivGlobalOptions::Instance(), fSettings.get());
  }

  static std::unique_ptr<TQIVForm> NewForm(Qt::WindowFlags pFlags = Qt::Window)
  {
    auto lForm = std::make_unique<TQIVForm>(nullptr, pFlags);
    lForm->setObjectName(cFormName);
    lForm->setGeometry(QRect(10, 20, 200, 150));
    return lForm;
  }

  // The placement entries as a window would have stored them.
  void StorePlacement(const QRect& pNormal, int32_t pShowCmd = TWindowPlacement::cShowNormal)
  {
    fSettings->WriteInteger(cFormName + QStringLiteral("WindowPlacement.length"), TWindowPlacement::cLength);
    fSettings->WriteInteger(cFormName + QStringLiteral("WindowPlacement.showCmd"), pShowCmd);
    fSettings->WriteRect(cFormName + QStringLiteral("WindowPlacement.rcNormalPosition"), pNormal);
  }

  bool PlacementStored() const
  {
    return fSettings->ReadInteger(cFormName + QStringLiteral("WindowPlacement.length"), -1) != -1;
  }

  static bool OnSomeScreen(const QRect& pGeometry)
  {
    for (const QScreen* lScreen : QGuiApplication::screens())
      if (lScreen->availableGeometry().contains(pGeometry))
        return true;
    return false;
  }

  QTemporaryDir fFolder;
  Ref<TGlobalOptions> fSettings;
};

} // namespace

// Shown, moved, closed in each state and the settings written; a new settings object read
// from the file gives the six entries back, and a new window of the same name opens where
// the first one was, maximised again when it was, normal after a close while minimised.
TEST_F(FormPlacementTest, PlacementRoundTripsThroughTheSettingsFile)
{
  struct TCase
  {
    const char* Name;
    Qt::WindowState StateAtClose;
    int32_t ExpectedShowCmd;
    bool ExpectedMaximized;
  };
  const TCase cCases[] = {
      {"normal", Qt::WindowNoState, TWindowPlacement::cShowNormal, false},
      {"maximised", Qt::WindowMaximized, TWindowPlacement::cShowMaximized, true},
      {"minimised", Qt::WindowMinimized, TWindowPlacement::cShowNormal, false},
  };
  const QRect cNormal(40, 50, 300, 200);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    NewSettings();
    {
      auto lForm = NewForm();
      lForm->show();
      lForm->setGeometry(cNormal);
      lForm->setWindowState(lCase.StateAtClose);
      ASSERT_TRUE(lForm->close());
    }
    fSettings->WriteOptions();
    NewSettings();
    ASSERT_TRUE(fSettings->ReadOptions(true));

    const QString lPrefix = cFormName + QStringLiteral("WindowPlacement.");
    EXPECT_EQ(fSettings->ReadInteger(lPrefix + QStringLiteral("length"), -1), 44);
    EXPECT_EQ(fSettings->ReadInteger(lPrefix + QStringLiteral("flags"), -1), 0);
    EXPECT_EQ(fSettings->ReadInteger(lPrefix + QStringLiteral("showCmd"), -1), lCase.ExpectedShowCmd);
    EXPECT_EQ(fSettings->ReadPoint(lPrefix + QStringLiteral("ptMinPosition"), QPoint(7, 7)), QPoint(-1, -1));
    EXPECT_EQ(fSettings->ReadPoint(lPrefix + QStringLiteral("ptMaxPosition"), QPoint(7, 7)), QPoint(-1, -1));
    EXPECT_EQ(fSettings->ReadRect(lPrefix + QStringLiteral("rcNormalPosition"), QRect()), cNormal);

    auto lForm = NewForm();
    lForm->show();
    EXPECT_EQ(lForm->windowState().testFlag(Qt::WindowMaximized), lCase.ExpectedMaximized);
    EXPECT_FALSE(lForm->windowState().testFlag(Qt::WindowMinimized));
    EXPECT_EQ(lForm->normalGeometry(), cNormal);
  }
}

// A placement stored on a screen that is no longer there (beyond every edge, larger than
// any screen, half across an edge) comes back, frame and all, inside the work area of a
// screen that exists; what fits keeps its size, what does not takes the work area's.
TEST_F(FormPlacementTest, GeometryOffEveryScreenComesBackOnOne)
{
  const QRect lArea = QGuiApplication::primaryScreen()->availableGeometry();
  struct TCase
  {
    const char* Name;
    QRect Stored;
    bool ExpectedShrunk;
  };
  const TCase cCases[] = {
      {"beyond the right and bottom", QRect(lArea.right() + 4000, lArea.bottom() + 3000, 400, 300), false},
      {"beyond the left and top", QRect(-5000, -4000, 400, 300), false},
      {"half across the right edge", QRect(lArea.right() - 100, lArea.top() + 10, 400, 300), false},
      {"larger than the screen", QRect(-20, -20, lArea.width() + 500, lArea.height() + 400), true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    StorePlacement(lCase.Stored);
    auto lForm = NewForm();
    lForm->show();
    EXPECT_TRUE(OnSomeScreen(lForm->frameGeometry()));
    if (lCase.ExpectedShrunk)
      EXPECT_EQ(lForm->frameGeometry().size(), lArea.size());
    else
      EXPECT_EQ(lForm->size(), QSize(400, 300));
  }
}

// Dialogs and frameless popups neither save nor restore a placement; tool windows do; a
// centred window saves its placement but is never placed from it.
TEST_F(FormPlacementTest, OnlyFramedWindowsKeepTheirPlacement)
{
  struct TCase
  {
    const char* Name;
    Qt::WindowFlags Flags;
    TFormPosition Position;
    bool ExpectedSaved;
    bool ExpectedRestored;
  };
  const TCase cCases[] = {
      {"framed window", Qt::Window, poDesigned, true, true},
      {"tool window", Qt::Tool, poDesigned, true, true},
      {"dialog", Qt::Dialog, poDesigned, false, false},
      {"frameless popup", Qt::Window | Qt::FramelessWindowHint, poDesigned, false, false},
      {"centred on the screen", Qt::Window, poScreenCenter, true, false},
  };
  const QRect cStored(60, 70, 250, 180);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    NewSettings(QString::fromLatin1(lCase.Name) + QStringLiteral(".config"));
    auto lForm = NewForm(lCase.Flags);
    lForm->SetPosition(lCase.Position);
    EXPECT_EQ(SaveWindowPlacement(lForm.get()), lCase.ExpectedSaved);
    EXPECT_EQ(PlacementStored(), lCase.ExpectedSaved);

    StorePlacement(cStored);
    EXPECT_EQ(RestoreWindowPlacement(lForm.get()), lCase.ExpectedRestored);
    EXPECT_EQ(lForm->geometry() == cStored, lCase.ExpectedRestored);
  }
}

// When the save rule lets no settings be written (a hidden main window), a close stores
// nothing, and the next window is only fitted onto the screen.
TEST_F(FormPlacementTest, NothingIsStoredWhenSettingsMayNotBeWritten)
{
  TQivGlobalOptions::SetApplicationShowMainForm(false);
  auto lForm = NewForm();
  lForm->show();
  lForm->setGeometry(QRect(40, 50, 300, 200));
  EXPECT_TRUE(SaveWindowPlacement(lForm.get()));
  EXPECT_FALSE(PlacementStored());
  EXPECT_FALSE(RestoreWindowPlacement(lForm.get()));
}

// Without a settings object the placement is the 44-byte record in the registry; a value
// of another type there is no placement and changes nothing.
TEST_F(FormPlacementTest, WithoutSettingsThePlacementGoesToTheRegistry)
{
  fSettings = nullptr;
  ASSERT_EQ(TQivGlobalOptions::Instance(), nullptr);
  const QRect cNormal(30, 40, 320, 240);
  {
    auto lForm = NewForm();
    lForm->show();
    lForm->setGeometry(cNormal);
    ASSERT_TRUE(lForm->close());
  }
  const QString lValue = cFormName + QStringLiteral("WindowPlacement");
  {
    TRegistry lRegistry(KEY_READ);
    ASSERT_TRUE(lRegistry.OpenKeyReadOnly(TQivGlobalOptions::DefaultRegPath()));
    QByteArray lBytes;
    ASSERT_EQ(lRegistry.ReadBinaryData(lValue, lBytes), 44);
    TWindowPlacement lExpected;
    lExpected.NormalPosition = cNormal;
    EXPECT_EQ(lBytes, lExpected.ToBytes());
  }
  auto lForm = NewForm();
  lForm->show();
  EXPECT_EQ(lForm->geometry(), cNormal);
  lForm->close();

  {
    TRegistry lRegistry;
    ASSERT_TRUE(lRegistry.OpenKey(TQivGlobalOptions::DefaultRegPath(), false));
    lRegistry.WriteString(lValue, QStringLiteral("not a placement"));
  }
  auto lOther = NewForm();
  EXPECT_FALSE(RestoreWindowPlacement(lOther.get()));
  EXPECT_EQ(lOther->geometry(), QRect(10, 20, 200, 150));
}

// The record's bytes: the fields in their order, little-endian; a shorter value read back
// changes only the fields it holds.
TEST_F(FormPlacementTest, PlacementRecordBytes)
{
  TWindowPlacement lPlacement;
  lPlacement.Flags = 2;
  lPlacement.ShowCmd = TWindowPlacement::cShowMaximized;
  lPlacement.MinPosition = QPoint(-32000, -32000);
  lPlacement.MaxPosition = QPoint(-8, -8);
  lPlacement.NormalPosition = QRect(QPoint(100, 200), QPoint(899, 799));
  const QByteArray lBytes = lPlacement.ToBytes();
  ASSERT_EQ(lBytes.size(), 44);
  const QByteArray cExpected = QByteArray::fromHex("2c000000"
                                                   "02000000"
                                                   "03000000"
                                                   "0083ffff0083ffff"
                                                   "f8fffffff8ffffff"
                                                   "64000000c800000084030000"
                                                   "20030000");
  EXPECT_EQ(lBytes, cExpected);
  EXPECT_EQ(TWindowPlacement::FromBytes(lBytes, TWindowPlacement()), lPlacement);

  TWindowPlacement lDefault;
  lDefault.NormalPosition = QRect(1, 2, 3, 4);
  const TWindowPlacement lShort = TWindowPlacement::FromBytes(lBytes.left(12), lDefault);
  EXPECT_EQ(lShort.ShowCmd, TWindowPlacement::cShowMaximized);
  EXPECT_EQ(lShort.Flags, 2);
  EXPECT_EQ(lShort.NormalPosition, lDefault.NormalPosition);
}

// Where the window system places windows itself, a stored placement gives the size and the
// maximised state only.
TEST_F(FormPlacementTest, WithoutWindowPositionsOnlySizeAndStateAreApplied)
{
  auto lForm = NewForm();
  TWindowPlacement lPlacement;
  lPlacement.NormalPosition = QRect(300, 250, 420, 310);
  ApplyWindowPlacement(lForm.get(), lPlacement, false);
  EXPECT_EQ(lForm->geometry(), QRect(10, 20, 420, 310));

  lPlacement.ShowCmd = TWindowPlacement::cShowMaximized;
  ApplyWindowPlacement(lForm.get(), lPlacement, false);
  EXPECT_TRUE(lForm->windowState().testFlag(Qt::WindowMaximized));
}
