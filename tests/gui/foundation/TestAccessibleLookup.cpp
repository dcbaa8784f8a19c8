// Finding an element of our own window by its caption through the accessible tree: the
// three ways a caption is tried, elements without size passed over, ancestor paths with
// "*", and elements named by their object or their action.
#include "gui/foundation/Qiv.UI.Accessibility.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with a group "Files" holding the buttons, as a tool bar holds its commands.
class AccessibleLookupTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fWindow = std::make_unique<QWidget>();
    fWindow->setAccessibleName(QStringLiteral("Main"));
    auto* lOuter = new QVBoxLayout(fWindow.get());
    auto* lGroup = new QGroupBox(QStringLiteral("Files"), fWindow.get());
    lOuter->addWidget(lGroup);
    auto* lLayout = new QVBoxLayout(lGroup);
    const auto lButton = [lGroup, lLayout](const QString& pText) {
      auto* lResult = new QPushButton(pText, lGroup);
      lLayout->addWidget(lResult);
      return lResult;
    };
    fOpen = lButton(QStringLiteral("&Open"));
    fTranslated = lButton(QStringLiteral("Durchsuchen (&S)"));
    fTranslated->setAccessibleName(QStringLiteral("Durchsuchen"));
    fLiteral = lButton(QStringLiteral("Export"));
    fLiteral->setAccessibleName(QStringLiteral("&Export"));
    fHiddenTwin = lButton(QStringLiteral("Twin"));
    fHiddenTwin->setFixedSize(0, 0);
    fTwin = lButton(QStringLiteral("Twin"));
    auto* lAction = new QAction(QStringLiteral("Scan folder"), fWindow.get());
    lAction->setObjectName(QStringLiteral("actScanFolder"));
    fTool = new QToolButton(lGroup);
    fTool->setDefaultAction(lAction);
    lLayout->addWidget(fTool);
    fWindow->show();
  }

  static QRect ScreenRect(const QWidget* pWidget) { return QRect(pWidget->mapToGlobal(QPoint(0, 0)), pWidget->size()); }

  std::unique_ptr<QWidget> fWindow;
  QPushButton* fOpen = nullptr;
  QPushButton* fTranslated = nullptr;
  QPushButton* fLiteral = nullptr;
  QPushButton* fHiddenTwin = nullptr;
  QPushButton* fTwin = nullptr;
  QToolButton* fTool = nullptr;
};

} // namespace

// Each caption finds its button, with the button's accessible name and screen rectangle.
TEST_F(AccessibleLookupTest, CaptionFindsItsElement)
{
  struct TCase
  {
    const char* Caption;
    const QWidget* Expected;
    const char* ExpectedName;
  };
  const TCase cCases[] = {
      // the mnemonic resolved: the accessible name has no ampersand
      {"&Open", fOpen, "Open"},
      // a translation's bracketed mnemonic left out
      {"Durchsuchen (&S)", fTranslated, "Durchsuchen"},
      // the caption as it is, when the name keeps its ampersand
      {"&Export", fLiteral, "&Export"},
      // the first of two of that name has no size: the next one
      {"Twin", fTwin, "Twin"},
      // a tool button by its action's object name
      {"actScanFolder", fTool, "Scan folder"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Caption);
    const TAccessibilityElement lFound = FindAccessibleElement(fWindow.get(), QString::fromUtf8(lCase.Caption));
    EXPECT_EQ(lFound.Name, QString::fromUtf8(lCase.ExpectedName));
    EXPECT_EQ(lFound.Dimension, ScreenRect(lCase.Expected));
  }
}

// A path names the ancestors from the window down; "*" stands for any of them. A path that
// does not lead there, a caption nothing answers to, and no window find nothing.
TEST_F(AccessibleLookupTest, PathLeadsToTheElement)
{
  struct TCase
  {
    QStringList Path;
    bool ExpectedFound;
  };
  const TCase cCases[] = {
      {{QStringLiteral("Main"), QStringLiteral("Files")}, true},
      {{QStringLiteral("*"), QStringLiteral("*")}, true},
      {{QStringLiteral("*"), QStringLiteral("Folders")}, false},
      {{QStringLiteral("Other")}, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(qPrintable(lCase.Path.join(QLatin1Char('/'))));
    const TAccessibilityElement lFound = FindAccessibleElement(fWindow.get(), QStringLiteral("&Open"), lCase.Path);
    EXPECT_EQ(!lFound.IsEmpty(), lCase.ExpectedFound);
    if (lCase.ExpectedFound) {
      EXPECT_EQ(lFound.Dimension, ScreenRect(fOpen));
    }
  }
  EXPECT_TRUE(FindAccessibleElement(fWindow.get(), QStringLiteral("Nothing")).IsEmpty());
  EXPECT_TRUE(FindAccessibleElement(nullptr, QStringLiteral("&Open")).IsEmpty());
  EXPECT_EQ(GetAccessibleObject(nullptr), nullptr);
}

// A window that is not shown has no size: nothing inside it counts as found.
TEST_F(AccessibleLookupTest, NothingIsFoundInAHiddenWindow)
{
  fWindow->hide();
  fWindow->resize(0, 0);
  EXPECT_TRUE(FindAccessibleElement(fWindow.get(), QStringLiteral("&Open")).IsEmpty());
}
