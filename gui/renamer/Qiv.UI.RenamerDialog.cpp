/*
 * Builds the Bulk Rename window and carries out its commands: a list of rules, a form that edits
 * one rule, and a preview of the items to rename. Rules, items, renaming and undo live in fCore;
 * the widgets show its two models and pass user actions on. A change in the form goes through
 * EditorChanged to fCore, while picking a rule goes the other way, through EditRule and
 * WriteEditor. The flag fFilling marks changes made by code, so that they are not taken for the
 * user's. Rules are loaded from the main settings before the paths and stored when the window is
 * hidden.
 */
#include "gui/renamer/Qiv.UI.RenamerDialog.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "fileops/Qiv.RenamingRules.Rules.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "platform/Platform.Errors.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "settings/Korvalin.Options.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int cMinimumWidth = 700;
constexpr int cMinimumHeight = 580;

// Holds the one window that ShowRenameDialog reuses. The QPointer turns null by itself when the
// window is destroyed, for instance together with its parent, so the next call makes a new window
// instead of touching a dead one.
QPointer<TRenamerDialog>& TheRenamer()
{
  static QPointer<TRenamerDialog> sRenamer;
  return sRenamer;
}

// The rules list with the rule being edited in bold.
class TEditedRuleBold : public QIdentityProxyModel
{
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The rules model flags the edited rule through cEditedRole, and the proxy turns that flag into
  // a font; other requests pass through. An identity proxy keeps the row numbers, so a row taken
  // from the view can be handed to fCore as a rule index without mapping.
  QVariant data(const QModelIndex& pIndex, int pRole) const override
  {
    if (pRole == Qt::FontRole && pIndex.data(TRenamerRulesModel::cEditedRole).toBool()) {
      QFont lFont = QApplication::font();
      lFont.setBold(true);
      return lFont;
    }
    return QIdentityProxyModel::data(pIndex, pRole);
  }
};

// Besides linking the label, this derives the buddy's accessible name from the caption by dropping
// the mnemonic and the colon: "Rule type:" becomes "Rule type". It overwrites a name set earlier,
// so a caller that wants another name must set it after this call.
QLabel* BuddyLabel(const QString& pText, QWidget* pBuddy, QWidget* pParent)
{
  auto* lLabel = new QLabel(pText, pParent);
  lLabel->setBuddy(pBuddy);
  pBuddy->setAccessibleName(QString(pText).remove(u'&').remove(u':').trimmed());
  return lLabel;
}

} // namespace

TRenamerDialog::TRenamerDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint)
    , fCore(std::make_unique<TRenamerWindowCore>())
{
  setObjectName(QStringLiteral("RenamerDialog"));
  setWindowTitle(ResStr("Bulk Rename"));
  setAccessibleName(ResStr("Bulk Rename"));
  setMinimumSize(cMinimumWidth, cMinimumHeight);
  setAcceptDrops(true);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);

  auto* lHeader = new TDialogHeaderFrame(this);
  lHeader->setObjectName(QStringLiteral("HeaderPanel"));
  lHeader->SetTitle(ResStr("Rename multiple elements at once"));
  lHeader->SetDescription(
      ResStr("Create new renaming rules, modify existing ones, or reorder the list of available rules. You can combine "
             "multiple rules to create a custom ruleset for renaming target file or folder names."));
  lLayout->addWidget(lHeader);

  auto* lSplitter = new QSplitter(Qt::Vertical, this);
  lSplitter->setObjectName(QStringLiteral("Splitter"));
  lSplitter->setChildrenCollapsible(false);
  auto* lTop = new QWidget(lSplitter);
  auto* lTopLayout = new QHBoxLayout(lTop);
  // The areas take their models from fCore, which is why fCore is created in the initializer list,
  // before any widget is built.
  lTopLayout->addWidget(MakeRulesArea(), 1);
  lTopLayout->addWidget(MakeEditor(), 1);
  lSplitter->addWidget(lTop);
  lSplitter->addWidget(MakePreviewArea());
  // The preview, index 1, takes the extra height when the window grows; the rules and the editor
  // keep theirs.
  lSplitter->setStretchFactor(1, 1);
  lLayout->addWidget(lSplitter, 1);

  auto* lOptions = new QHBoxLayout();
  lOptions->setContentsMargins(11, 0, 11, 0);
  fUndoScript = new QCheckBox(ResStr("Create Undo script (if possible):"), this);
  fUndoScript->setObjectName(QStringLiteral("UndoScriptCheckBox"));
  fUndoScriptFile = new QLineEdit(this);
  fUndoScriptFile->setObjectName(QStringLiteral("UndoScriptEdit"));
  fUndoScriptFile->setAccessibleName(ResStr("Undo script file"));
  fUndoScriptFile->setText(QDir::home().filePath(QStringLiteral("korvalin-rename-undo.sh")));
  fUndoScriptFile->setEnabled(false);
  lOptions->addWidget(fUndoScript);
  lOptions->addWidget(fUndoScriptFile, 1);
  lLayout->addLayout(lOptions);
  connect(fUndoScript, &QCheckBox::toggled, fUndoScriptFile, &QWidget::setEnabled);

  auto* lButtons = new QHBoxLayout();
  lButtons->setContentsMargins(11, 6, 11, 11);
  fExecute = new QPushButton(ResStr("E&xecute"), this);
  fExecute->setObjectName(QStringLiteral("ExecuteButton"));
  fExecute->setAccessibleName(ResStr("Execute"));
  // In a dialog, Enter presses an auto-default button. With this off on the buttons here, Enter
  // typed in a rule's text field cannot start the renaming or close the window.
  fExecute->setAutoDefault(false);
  auto* lClose = new QPushButton(ResStr("&Close"), this);
  lClose->setObjectName(QStringLiteral("CloseButton"));
  lClose->setAccessibleName(ResStr("Close"));
  lClose->setAutoDefault(false);
  fUndo = new QPushButton(ResStr("&Undo"), this);
  fUndo->setObjectName(QStringLiteral("UndoButton"));
  fUndo->setAccessibleName(ResStr("Undo"));
  fUndo->setAutoDefault(false);
  lButtons->addWidget(fUndo);
  lButtons->addStretch(1);
  lButtons->addWidget(fExecute);
  lButtons->addWidget(lClose);
  lLayout->addLayout(lButtons);
  connect(fExecute, &QPushButton::clicked, this, &TRenamerDialog::ExecuteClicked);
  connect(fUndo, &QPushButton::clicked, this, &TRenamerDialog::UndoClicked);
  connect(lClose, &QPushButton::clicked, this, &QWidget::close);

  // The callback goes in once fExecute and fUndo exist, because RefreshButtons uses both without a
  // null check. ClearEditor likewise needs the finished form, as it writes to the fields of all
  // the cards.
  fCore->SetOnStateChanged([this] { RefreshButtons(); });
  RefreshButtons();
  ClearEditor();
  resize(900, 720);
}

TRenamerDialog::~TRenamerDialog()
{
  // fCore is a member and is destroyed before the QObject base deletes the child widgets. The
  // callback and the views are therefore detached first; otherwise the views would outlive the
  // models they show, and a late state change could call into a half-destroyed window.
  fCore->SetOnStateChanged(nullptr);
  if (fRulesView)
    fRulesView->setModel(nullptr);
  if (fPreview)
    fPreview->setModel(nullptr);
}

QWidget* TRenamerDialog::MakeRulesArea()
{
  auto* lGroup = new QGroupBox(this);
  lGroup->setObjectName(QStringLiteral("RulesGroup"));
  auto* lLayout = new QVBoxLayout(lGroup);
  auto* lCaption = new QLabel(ResStr("A&vailable Rules"), lGroup);
  QFont lBold = lCaption->font();
  lBold.setBold(true);
  lCaption->setFont(lBold);
  lLayout->addWidget(lCaption);
  fRulesView = new QListView(lGroup);
  fRulesView->setObjectName(QStringLiteral("RulesList"));
  fRulesView->setAccessibleName(ResStr("Available Rules"));
  fRulesView->setAccessibleDescription(
      ResStr("Click \"+\" to create a new renaming rule.\r\n\r\nYou can also simply start typing in the "
             "\"Configuration\" section. A new rule will be added automatically."));
  fRulesView->setToolTip(fRulesView->accessibleDescription());
  fRulesView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fRulesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* lProxy = new TEditedRuleBold(fRulesView);
  lProxy->setSourceModel(&fCore->RulesModel());
  // setModel gives the view a new selection model, so the connection to currentChanged further
  // down has to come after this line or it would listen to a discarded one.
  fRulesView->setModel(lProxy);
  // Rules are dragged to another place in the list; the model moves them.
  fRulesView->setDragEnabled(true);
  fRulesView->setDragDropMode(QAbstractItemView::InternalMove);
  fRulesView->setDefaultDropAction(Qt::MoveAction);
  fRulesView->setDropIndicatorShown(true);
  fRulesView->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse presses in an item view arrive at its viewport, not at the view itself, so eventFilter
  // has to watch the viewport to see clicks on the empty area.
  fRulesView->viewport()->installEventFilter(this);
  lCaption->setBuddy(fRulesView);
  lLayout->addWidget(fRulesView, 1);

  fAddMenu = new QMenu(ResStr("&Add Rule"), this);
  fAddMenu->setObjectName(QStringLiteral("AddRuleMenu"));
  const char* const cAddCaptions[] = {"New \"&Replace\" rule", "New \"&Insert\" rule", "New \"&Serialize\" rule",
                                      "New \"&Delete\" rule", "New \"&Uppercase/Lowercase\" rule"};
  // The captions stand in the order of the TRenamingType values, since the loop index is cast to
  // the type: index 2, "Serialize", adds TRenamingType(2). A new type needs its caption at the
  // matching place and a higher loop bound.
  for (int lType = 0; lType < 5; ++lType) {
    QAction* lAction = fAddMenu->addAction(ResStr(cAddCaptions[lType]));
    connect(lAction, &QAction::triggered, this, [this, lType] { AddRuleOfType(TRenamingType(lType)); });
  }
  auto* lButtons = new QHBoxLayout();
  auto* lAdd = new QToolButton(lGroup);
  lAdd->setObjectName(QStringLiteral("AddRuleButton"));
  lAdd->setText(QStringLiteral("+"));
  lAdd->setAccessibleName(ResStr("Add Rule"));
  lAdd->setToolTip(ResStr("Add Rule"));
  lAdd->setMenu(fAddMenu);
  lAdd->setPopupMode(QToolButton::InstantPopup);
  auto* lDelete = new QToolButton(lGroup);
  lDelete->setObjectName(QStringLiteral("DeleteRuleButton"));
  lDelete->setText(QStringLiteral("-"));
  lDelete->setAccessibleName(ResStr("Delete Rule"));
  lDelete->setToolTip(ResStr("Delete Rule"));
  connect(lDelete, &QToolButton::clicked, this, &TRenamerDialog::DeleteSelectedRules);
  lButtons->addWidget(lAdd);
  lButtons->addWidget(lDelete);
  lButtons->addStretch(1);
  lLayout->addLayout(lButtons);

  auto* lMenu = new QMenu(this);
  lMenu->setObjectName(QStringLiteral("RulesMenu"));
  lMenu->addMenu(fAddMenu);
  QAction* lUp = lMenu->addAction(ResStr("Move &Up"), this, [this] { MoveSelectedRule(-1); });
  lUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  QAction* lDown = lMenu->addAction(ResStr("Move &Down"), this, [this] { MoveSelectedRule(1); });
  lDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  QAction* lDeleteRule = lMenu->addAction(ResStr("&Delete Rule"), this, &TRenamerDialog::DeleteSelectedRules);
  lDeleteRule->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
  lMenu->addSeparator();
  lMenu->addAction(ResStr("&Save ruleset..."), this, &TRenamerDialog::AskSaveRuleSet);
  lMenu->addAction(ResStr("&Load ruleset..."), this, &TRenamerDialog::AskLoadRuleSet);
  // The actions are added to the list as well as to the menu, because a shortcut with this context
  // works while the list or a child of it has the focus. Elsewhere in the window, such as in the
  // editor's fields, the same keys keep their usual meaning.
  for (QAction* lAction : {lUp, lDown, lDeleteRule}) {
    lAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    fRulesView->addAction(lAction);
  }
  auto* lAddShortcut = new QAction(fRulesView);
  lAddShortcut->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
  lAddShortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(lAddShortcut, &QAction::triggered, this,
          [this, lAdd] { fAddMenu->popup(lAdd->mapToGlobal(QPoint(0, lAdd->height()))); });
  fRulesView->addAction(lAddShortcut);
  connect(fRulesView, &QWidget::customContextMenuRequested, this,
          [this, lMenu](const QPoint& pAt) { lMenu->popup(fRulesView->viewport()->mapToGlobal(pAt)); });
  // Both signals are needed. Moving with the keyboard changes the current row without a click,
  // while clicking the row that is already current emits no currentChanged. A click on another row
  // runs EditRule twice with the same index, which loads the same values again.
  connect(fRulesView, &QAbstractItemView::clicked, this, [this](const QModelIndex& pIndex) { EditRule(pIndex.row()); });
  connect(fRulesView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& pIndex) {
    if (pIndex.isValid())
      EditRule(pIndex.row());
  });
  return lGroup;
}

// Makes a number field whose changes go to EditorChanged. The range is set explicitly because a
// QSpinBox stops at 99 by default, and the start value is set before the connection so that
// building the form reports no change. Callers that add a handler of their own to the same signal
// get it run after this one.
QSpinBox* TRenamerDialog::SpinBox(QWidget* pParent, const char* pName, int pMinimum)
{
  auto* lSpin = new QSpinBox(pParent);
  lSpin->setObjectName(QString::fromLatin1(pName));
  lSpin->setRange(pMinimum, std::numeric_limits<int>::max());
  lSpin->setValue(1);
  connect(lSpin, &QSpinBox::valueChanged, this, [this] { EditorChanged(); });
  return lSpin;
}

QWidget* TRenamerDialog::MakeEditor()
{
  auto* lGroup = new QGroupBox(this);
  lGroup->setObjectName(QStringLiteral("EditorGroup"));
  auto* lLayout = new QVBoxLayout(lGroup);
  auto* lCaption = new QLabel(ResStr("Con&figuration"), lGroup);
  QFont lBold = lCaption->font();
  lBold.setBold(true);
  lCaption->setFont(lBold);
  lLayout->addWidget(lCaption);
  auto* lTypeRow = new QHBoxLayout();
  fRuleType = new QComboBox(lGroup);
  fRuleType->setObjectName(QStringLiteral("RuleTypeComboBox"));
  fRuleType->addItems(
      {ResStr("Replace"), ResStr("Insert"), ResStr("Serialize"), ResStr("Delete"), ResStr("Uppercase/Lowercase")});
  lTypeRow->addWidget(BuddyLabel(ResStr("Rule type:"), fRuleType, lGroup));
  lTypeRow->addWidget(fRuleType, 1);
  lCaption->setBuddy(fRuleType);
  lLayout->addLayout(lTypeRow);
  fCards = new QStackedWidget(lGroup);
  fCards->setObjectName(QStringLiteral("RuleCards"));
  // The cards are stacked in the order of the combo box entries and of the TRenamingType values;
  // one number serves as type, combo index and card index in WriteEditor and RuleTypeChanged.
  // Moving a card without the others would show the wrong form for a rule.
  fCards->addWidget(MakeReplaceCard());
  fCards->addWidget(MakeInsertCard());
  fCards->addWidget(MakeSerializeCard());
  fCards->addWidget(MakeDeleteCard());
  fCards->addWidget(MakeCaseCard());
  lLayout->addWidget(fCards, 1);
  // Connected after the entries and the cards are in place: filling an empty combo box selects its
  // first entry and emits this signal, and RuleTypeChanged uses fCards.
  connect(fRuleType, &QComboBox::currentIndexChanged, this, &TRenamerDialog::RuleTypeChanged);

  auto* lScopes = new QHBoxLayout();
  const char* const cNames[] = {"ScopeFileNameOnly", "ScopeFullName", "ScopeExtensionOnly"};
  const char* const cHints[] = {"Apply renaming rule to the file name only. The file extension will be ignored.",
                                "Apply renaming rule to the full name, including file name and extension.",
                                "Apply renaming rule to the file extension only. The file name will be ignored."};
  auto* lScopeGroup = new QButtonGroup(lGroup);
  for (int i = 0; i < 3; ++i) {
    fScopes[i] = new QRadioButton(TBaseRenamingRule::ScopeToString(TRenamingScope(i)), lGroup);
    fScopes[i]->setObjectName(QString::fromLatin1(cNames[i]));
    fScopes[i]->setToolTip(ResStr(cHints[i]));
    lScopeGroup->addButton(fScopes[i], i);
    lScopes->addWidget(fScopes[i]);
    // Switching a radio button emits toggled twice, once for the button going off and once for the
    // one going on. Reacting to the second alone rebuilds the rule once per switch, and the same
    // test is used for the other radio groups of the editor.
    connect(fScopes[i], &QRadioButton::toggled, this, [this](bool pOn) {
      if (pOn)
        EditorChanged();
    });
  }
  lLayout->addLayout(lScopes);
  return lGroup;
}

QWidget* TRenamerDialog::MakeReplaceCard()
{
  auto* lCard = new QWidget(this);
  lCard->setObjectName(QStringLiteral("ReplaceCard"));
  auto* lForm = new QFormLayout(lCard);
  fSearchFor = new QLineEdit(lCard);
  fSearchFor->setObjectName(QStringLiteral("SearchForEdit"));
  fSearchLabel = BuddyLabel(ResStr("Search for:"), fSearchFor, lCard);
  lForm->addRow(fSearchLabel, fSearchFor);
  fReplaceWith = new QLineEdit(lCard);
  fReplaceWith->setObjectName(QStringLiteral("ReplaceWithEdit"));
  lForm->addRow(BuddyLabel(ResStr("Replace with:"), fReplaceWith, lCard), fReplaceWith);
  fReplaceRegex = new QCheckBox(ResStr("Use Regular Expression"), lCard);
  fReplaceRegex->setObjectName(QStringLiteral("ReplaceRegexCheckBox"));
  lForm->addRow(fReplaceRegex);
  // textEdited is emitted for typing but not for setText, so filling these fields from a rule
  // causes no rebuild. Check boxes, radio buttons and spin boxes have no such distinction, and for
  // them fFilling does the job.
  for (QLineEdit* lEdit : {fSearchFor, fReplaceWith})
    connect(lEdit, &QLineEdit::textEdited, this, [this] { EditorChanged(); });
  connect(fReplaceRegex, &QCheckBox::toggled, this, &TRenamerDialog::RegexToggled);
  return lCard;
}

namespace {

// Prefix, suffix and at-position radio buttons with the position and "from the right".
void PlaceRow(QWidget* pCard, QFormLayout* pForm, QRadioButton* (&pPlaces)[3], QSpinBox* pPosition,
              QCheckBox*& pFromRight, const QString& pPrefix)
{
  // Fills the caller's fields through the reference parameters; the spin box must already exist,
  // since it is only placed here. The array index is the TInsertPlace value, so index 2 is "At
  // position:". The prefix keeps object names apart between cards, for example
  // "InsertSuffixRadioButton" and "SerializeSuffixRadioButton".
  auto* lGroup = new QButtonGroup(pCard);
  const QString cCaptions[] = {ResStr("Prefix"), ResStr("Suffix"), ResStr("At position:")};
  const char* const cNames[] = {"PrefixRadioButton", "SuffixRadioButton", "AtPositionRadioButton"};
  for (int i = 0; i < 3; ++i) {
    pPlaces[i] = new QRadioButton(cCaptions[i], pCard);
    pPlaces[i]->setObjectName(pPrefix + QString::fromLatin1(cNames[i]));
    lGroup->addButton(pPlaces[i], i);
  }
  pForm->addRow(pPlaces[0]);
  pForm->addRow(pPlaces[1]);
  auto* lAt = new QHBoxLayout();
  lAt->addWidget(pPlaces[2]);
  pPosition->setAccessibleName(ResStr("Position"));
  lAt->addWidget(pPosition);
  pFromRight = new QCheckBox(ResStr("from the right"), pCard);
  pFromRight->setObjectName(pPrefix + QStringLiteral("FromRightCheckBox"));
  lAt->addWidget(pFromRight);
  lAt->addStretch(1);
  pForm->addRow(lAt);
}

} // namespace

QWidget* TRenamerDialog::MakeInsertCard()
{
  auto* lCard = new QWidget(this);
  lCard->setObjectName(QStringLiteral("InsertCard"));
  auto* lForm = new QFormLayout(lCard);
  fInsertText = new QLineEdit(lCard);
  fInsertText->setObjectName(QStringLiteral("InsertTextEdit"));
  lForm->addRow(BuddyLabel(ResStr("Insert text:"), fInsertText, lCard), fInsertText);
  fInsertPosition = SpinBox(lCard, "InsertPositionSpinEdit", 1);
  // Has to run before the connections below, which read the buttons and the check box that
  // PlaceRow creates.
  PlaceRow(lCard, lForm, fInsertPlaces, fInsertPosition, fInsertFromRight, QStringLiteral("Insert"));
  connect(fInsertText, &QLineEdit::textEdited, this, [this] { EditorChanged(); });
  // Changing the position implies "At position". With "Prefix" chosen and the number changed from
  // 1 to 4, the handler from SpinBox first rebuilds the rule still as a prefix; this one then
  // checks the third button, whose toggled signal rebuilds it with position 4. Without the
  // fFilling test, loading a prefix rule could switch its place.
  connect(fInsertPosition, &QSpinBox::valueChanged, this, [this] {
    if (!fFilling && !fInsertPlaces[2]->isChecked())
      fInsertPlaces[2]->setChecked(true);
  });
  for (QRadioButton* lPlace : fInsertPlaces)
    connect(lPlace, &QRadioButton::toggled, this, [this](bool pOn) {
      if (pOn)
        EditorChanged();
    });
  connect(fInsertFromRight, &QCheckBox::toggled, this, [this] { EditorChanged(); });
  return lCard;
}

QWidget* TRenamerDialog::MakeSerializeCard()
{
  auto* lCard = new QWidget(this);
  lCard->setObjectName(QStringLiteral("SerializeCard"));
  auto* lForm = new QFormLayout(lCard);
  // The start value may be 0, unlike positions and lengths, which begin at 1.
  fStartValue = SpinBox(lCard, "StartValueSpinEdit", 0);
  lForm->addRow(BuddyLabel(ResStr("Start value:"), fStartValue, lCard), fStartValue);
  fSequencePosition = SpinBox(lCard, "SerializePositionSpinEdit", 1);
  PlaceRow(lCard, lForm, fSequencePlaces, fSequencePosition, fSequenceFromRight, QStringLiteral("Serialize"));
  auto* lPad = new QHBoxLayout();
  fPadToLength = new QCheckBox(ResStr("Pad to length:"), lCard);
  fPadToLength->setObjectName(QStringLiteral("PadToLengthCheckBox"));
  fPadLength = SpinBox(lCard, "PadLengthSpinEdit", 1);
  fPadLength->setAccessibleName(ResStr("Pad length"));
  lPad->addWidget(fPadToLength);
  lPad->addWidget(fPadLength);
  lPad->addStretch(1);
  lForm->addRow(lPad);
  connect(fSequencePosition, &QSpinBox::valueChanged, this, [this] {
    if (!fFilling && !fSequencePlaces[2]->isChecked())
      fSequencePlaces[2]->setChecked(true);
  });
  // Changing the length turns padding on, in the same way as the position above picks its radio
  // button; the check box's toggled signal then rebuilds the rule with padding included.
  connect(fPadLength, &QSpinBox::valueChanged, this, [this] {
    if (!fFilling && !fPadToLength->isChecked())
      fPadToLength->setChecked(true);
  });
  for (QRadioButton* lPlace : fSequencePlaces)
    connect(lPlace, &QRadioButton::toggled, this, [this](bool pOn) {
      if (pOn)
        EditorChanged();
    });
  for (QCheckBox* lBox : {fSequenceFromRight, fPadToLength})
    connect(lBox, &QCheckBox::toggled, this, [this] { EditorChanged(); });
  return lCard;
}

QWidget* TRenamerDialog::MakeDeleteCard()
{
  auto* lCard = new QWidget(this);
  lCard->setObjectName(QStringLiteral("DeleteCard"));
  auto* lForm = new QFormLayout(lCard);
  auto* lGroup = new QButtonGroup(lCard);
  fDeleteByText = new QRadioButton(ResStr("Text:"), lCard);
  fDeleteByText->setObjectName(QStringLiteral("DeleteTextRadioButton"));
  fDeleteText = new QLineEdit(lCard);
  fDeleteText->setObjectName(QStringLiteral("DeleteTextEdit"));
  fDeleteText->setAccessibleName(ResStr("Text to delete"));
  lForm->addRow(fDeleteByText, fDeleteText);
  fDeleteRegex = new QCheckBox(ResStr("Use Regular Expression"), lCard);
  fDeleteRegex->setObjectName(QStringLiteral("DeleteRegexCheckBox"));
  lForm->addRow(fDeleteRegex);
  fDeleteByPosition = new QRadioButton(ResStr("From position: "), lCard);
  fDeleteByPosition->setObjectName(QStringLiteral("DeletePositionRadioButton"));
  lGroup->addButton(fDeleteByText);
  lGroup->addButton(fDeleteByPosition);
  auto* lAt = new QHBoxLayout();
  fDeletePosition = SpinBox(lCard, "DeletePositionSpinEdit", 1);
  fDeletePosition->setAccessibleName(ResStr("Start position"));
  fDeleteLength = SpinBox(lCard, "DeleteLengthSpinEdit", 1);
  auto* lTo = BuddyLabel(ResStr("to"), fDeleteLength, lCard);
  // BuddyLabel has just named the field "to" after its caption, so this more telling name must be
  // set after it.
  fDeleteLength->setAccessibleName(ResStr("Number of characters"));
  fDeleteFromRight = new QCheckBox(ResStr("from the right"), lCard);
  fDeleteFromRight->setObjectName(QStringLiteral("DeleteFromRightCheckBox"));
  lAt->addWidget(fDeletePosition);
  lAt->addWidget(lTo);
  lAt->addWidget(fDeleteLength);
  lAt->addWidget(fDeleteFromRight);
  lAt->addStretch(1);
  lForm->addRow(fDeleteByPosition, lAt);
  // Typing here selects deletion by text. If the radio button has to be switched, its toggled
  // signal already rebuilds the rule, so EditorChanged is called directly just in the other case;
  // either way one keystroke gives one rebuild.
  connect(fDeleteText, &QLineEdit::textEdited, this, [this] {
    if (!fDeleteByText->isChecked())
      fDeleteByText->setChecked(true);
    else
      EditorChanged();
  });
  for (QSpinBox* lSpin : {fDeletePosition, fDeleteLength})
    connect(lSpin, &QSpinBox::valueChanged, this, [this] {
      if (!fFilling && !fDeleteByPosition->isChecked())
        fDeleteByPosition->setChecked(true);
    });
  for (QRadioButton* lBy : {fDeleteByText, fDeleteByPosition})
    connect(lBy, &QRadioButton::toggled, this, [this](bool pOn) {
      if (pOn)
        EditorChanged();
    });
  connect(fDeleteRegex, &QCheckBox::toggled, this, &TRenamerDialog::RegexToggled);
  connect(fDeleteFromRight, &QCheckBox::toggled, this, [this] { EditorChanged(); });
  return lCard;
}

QWidget* TRenamerDialog::MakeCaseCard()
{
  auto* lCard = new QWidget(this);
  lCard->setObjectName(QStringLiteral("CaseCard"));
  auto* lLayout = new QVBoxLayout(lCard);
  auto* lGroup = new QButtonGroup(lCard);
  const QString cCaptions[] = {ResStr("To Uppercase"), ResStr("To Lowercase"), ResStr("First letter Uppercase")};
  const char* const cNames[] = {"ToUpperRadioButton", "ToLowerRadioButton", "FirstLetterUpperRadioButton"};
  // The index is used as the TCaseMode value by ReadEditor and WriteEditor, so captions, names and
  // enum must keep the same order.
  for (int i = 0; i < 3; ++i) {
    fCaseModes[i] = new QRadioButton(cCaptions[i], lCard);
    fCaseModes[i]->setObjectName(QString::fromLatin1(cNames[i]));
    lGroup->addButton(fCaseModes[i], i);
    lLayout->addWidget(fCaseModes[i]);
    connect(fCaseModes[i], &QRadioButton::toggled, this, [this](bool pOn) {
      if (pOn)
        EditorChanged();
    });
  }
  lLayout->addStretch(1);
  return lCard;
}

QWidget* TRenamerDialog::MakePreviewArea()
{
  auto* lGroup = new QGroupBox(this);
  lGroup->setObjectName(QStringLiteral("PreviewGroup"));
  auto* lLayout = new QVBoxLayout(lGroup);
  auto* lCaption = new QLabel(ResStr("&Preview"), lGroup);
  QFont lBold = lCaption->font();
  lBold.setBold(true);
  lCaption->setFont(lBold);
  lLayout->addWidget(lCaption);
  fPreview = new QTreeView(lGroup);
  fPreview->setObjectName(QStringLiteral("PreviewList"));
  fPreview->setAccessibleName(ResStr("Preview"));
  fPreview->setAccessibleDescription(
      ResStr("This list contains all files and folders that will be renamed, using the current ruleset. Right click "
             "for more options."));
  fPreview->setRootIsDecorated(false);
  fPreview->setUniformRowHeights(true);
  fPreview->setAllColumnsShowFocus(true);
  fPreview->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The model comes before the header settings below, because the header has no sections to size
  // until a model provides columns.
  fPreview->setModel(&fCore->PreviewModel());
  fPreview->header()->setAccessibleName(ResStr("Preview columns"));
  fPreview->header()->setStretchLastSection(false);
  fPreview->header()->setSectionResizeMode(TRenamerPreviewModel::NewNameColumn, QHeaderView::Stretch);
  fPreview->setColumnWidth(TRenamerPreviewModel::NameColumn, 160);
  fPreview->setColumnWidth(TRenamerPreviewModel::ChangeColumn, 80);
  fPreview->setColumnWidth(TRenamerPreviewModel::StatusColumn, 400);
  // A header click puts the items, and so their numbering, in that column's order.
  fPreview->header()->setSectionsClickable(true);
  fPreview->header()->setSortIndicatorShown(true);
  // Column -1 means no column is marked as sorted. It is set before the connection, so this first
  // change does not reach the model's sort and the items keep the order in which they were loaded
  // until a header is clicked.
  fPreview->header()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(fPreview->header(), &QHeaderView::sortIndicatorChanged, this,
          [this](int pColumn, Qt::SortOrder pOrder) { fCore->PreviewModel().sort(pColumn, pOrder); });
  fPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  lCaption->setBuddy(fPreview);
  lLayout->addWidget(fPreview, 1);
  auto* lMenu = new QMenu(this);
  lMenu->setObjectName(QStringLiteral("PreviewMenu"));
  QAction* lRemove =
      lMenu->addAction(ResStr("&Remove selected item(s) from list"), this, &TRenamerDialog::RemoveSelectedItems);
  lRemove->setShortcut(QKeySequence::Delete);
  // Limits the Delete key to the preview list. With a window-wide shortcut, Delete pressed in a
  // text field of the editor could remove items from the list instead of a character.
  lRemove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  fPreview->addAction(lRemove);
  // "&Copy to clipboard": the full report always, the names and paths of a selection.
  QMenu* lCopy = lMenu->addMenu(ResStr("&Copy to clipboard"));
  lCopy->setObjectName(QStringLiteral("CopyMenu"));
  lCopy->addAction(ResStr("&Full report"), this, [this] { CopyToClipboard(-1); });
  // Collects the entries that work on chosen rows, so the menu handler can grey them when nothing
  // is selected. The lambda copies this list when it is connected, so an entry appended after that
  // point would never be greyed.
  QList<QAction*> lNeedSelection;
  // The position in this list is the TNameText value that CopyToClipboard and ExportToFile cast
  // to, so index 2, "New Name", asks for TNameText(2). The full report has no such value and is
  // passed as -1.
  const char* const cNameEntries[] = {"&Original Name", "Original &full path", "&New Name", "New full &path"};
  for (int i = 0; i < 4; ++i)
    lNeedSelection << lCopy->addAction(ResStr(cNameEntries[i]), this, [this, i] { CopyToClipboard(i); });
  // "&Export to file": the same entries into a file the save dialog asks for.
  QMenu* lExport = lMenu->addMenu(ResStr("&Export to file"));
  lExport->setObjectName(QStringLiteral("ExportMenu"));
  lExport->addAction(ResStr("&Full report"), this, [this] { ExportToFile(-1); });
  for (int i = 0; i < 4; ++i)
    lNeedSelection << lExport->addAction(ResStr(cNameEntries[i]), this, [this, i] { ExportToFile(i); });
  connect(fPreview, &QWidget::customContextMenuRequested, this,
          [this, lMenu, lRemove, lNeedSelection](const QPoint& pAt) {
            const bool lSelected = fPreview->selectionModel()->hasSelection();
            lRemove->setEnabled(lSelected);
            for (QAction* lEntry : lNeedSelection)
              lEntry->setEnabled(lSelected);
            lMenu->popup(fPreview->viewport()->mapToGlobal(pAt));
          });
  auto* lButtons = new QHBoxLayout();
  auto* lFiles = new QPushButton(ResStr("Add files"), lGroup);
  lFiles->setObjectName(QStringLiteral("AddFilesButton"));
  lFiles->setAutoDefault(false);
  auto* lFolders = new QPushButton(ResStr("Add folders"), lGroup);
  lFolders->setObjectName(QStringLiteral("AddFoldersButton"));
  lFolders->setAutoDefault(false);
  lButtons->addWidget(lFiles);
  lButtons->addWidget(lFolders);
  lButtons->addStretch(1);
  lLayout->addLayout(lButtons);
  connect(lFiles, &QPushButton::clicked, this, [this] { AddFiles(false); });
  connect(lFolders, &QPushButton::clicked, this, [this] { AddFiles(true); });
  return lGroup;
}

// Reads the fields of all the cards, not just the visible one, so values typed on another card are
// passed along too. Where no radio button of a group is checked, the default of TRuleEditorValues
// stays. An index of -1 from an empty combo box is raised to 0 to give a valid type.
TRuleEditorValues TRenamerDialog::ReadEditor() const
{
  TRuleEditorValues v;
  v.Type = TRenamingType(std::max(fRuleType->currentIndex(), 0));
  for (int i = 0; i < 3; ++i)
    if (fScopes[i]->isChecked())
      v.Scope = TRenamingScope(i);
  v.SearchFor = fSearchFor->text();
  v.ReplaceWith = fReplaceWith->text();
  v.ReplaceRegex = fReplaceRegex->isChecked();
  v.InsertText = fInsertText->text();
  for (int i = 0; i < 3; ++i) {
    if (fInsertPlaces[i]->isChecked())
      v.InsertPlace = TInsertPlace(i);
    if (fSequencePlaces[i]->isChecked())
      v.SequencePlace = TInsertPlace(i);
    if (fCaseModes[i]->isChecked())
      v.CaseMode = TCaseMode(i);
  }
  v.InsertPosition = fInsertPosition->value();
  v.InsertFromRight = fInsertFromRight->isChecked();
  v.StartValue = fStartValue->value();
  v.SequencePosition = fSequencePosition->value();
  v.SequenceFromRight = fSequenceFromRight->isChecked();
  v.PadToLength = fPadToLength->isChecked();
  v.PadLength = fPadLength->value();
  v.DeleteByText = fDeleteByText->isChecked();
  v.DeleteText = fDeleteText->text();
  v.DeleteRegex = fDeleteRegex->isChecked();
  v.DeletePosition = fDeletePosition->value();
  v.DeleteLength = fDeleteLength->value();
  v.DeleteFromRight = fDeleteFromRight->isChecked();
  return v;
}

// The reverse of ReadEditor. The setters below emit change signals, and without fFilling the first
// of them would rebuild the edited rule from a form that is half old and half new. The enum values
// of v are used as array indexes and must lie within 0 to 2.
void TRenamerDialog::WriteEditor(const TRuleEditorValues& v)
{
  // The former value is restored rather than false, so a call made while the flag is already
  // raised does not lower it for its caller.
  const bool lWasFilling = fFilling;
  fFilling = true;
  fRuleType->setCurrentIndex(int(v.Type));
  fCards->setCurrentIndex(int(v.Type));
  fScopes[int(v.Scope)]->setChecked(true);
  fSearchFor->setText(v.SearchFor);
  fReplaceWith->setText(v.ReplaceWith);
  fReplaceRegex->setChecked(v.ReplaceRegex);
  fInsertText->setText(v.InsertText);
  fInsertPosition->setValue(v.InsertPosition);
  fInsertPlaces[int(v.InsertPlace)]->setChecked(true);
  fInsertFromRight->setChecked(v.InsertFromRight);
  fStartValue->setValue(v.StartValue);
  fSequencePosition->setValue(v.SequencePosition);
  fSequencePlaces[int(v.SequencePlace)]->setChecked(true);
  fSequenceFromRight->setChecked(v.SequenceFromRight);
  fPadLength->setValue(v.PadLength);
  fPadToLength->setChecked(v.PadToLength);
  fDeleteText->setText(v.DeleteText);
  fDeleteRegex->setChecked(v.DeleteRegex);
  fDeletePosition->setValue(v.DeletePosition);
  fDeleteLength->setValue(v.DeleteLength);
  (v.DeleteByText ? fDeleteByText : fDeleteByPosition)->setChecked(true);
  fDeleteFromRight->setChecked(v.DeleteFromRight);
  fCaseModes[int(v.CaseMode)]->setChecked(true);
  // The captions are set here as well as in RegexToggled, so they match the values even when the
  // check boxes did not change and emitted nothing.
  fSearchLabel->setText(v.ReplaceRegex ? ResStr("Expression:") : ResStr("Search for:"));
  fDeleteByText->setText(v.DeleteRegex ? ResStr("Expression:") : ResStr("Text:"));
  fFilling = lWasFilling;
}

// Ends the edit and puts default values in the form, but keeps the rule type the user has chosen.
// As no rule is being edited afterwards, the next change in the form starts a new one.
void TRenamerDialog::ClearEditor()
{
  fCore->StopEditing();
  TRuleEditorValues lDefaults;
  lDefaults.Type = TRenamingType(std::max(fRuleType->currentIndex(), 0));
  WriteEditor(lDefaults);
}

// The meeting point of the form's change signals: the whole form is read again and handed to
// fCore, which updates the edited rule or starts a new one.
void TRenamerDialog::EditorChanged()
{
  if (fFilling)
    return;
  fCore->EditorChanged(ReadEditor());
  // The rule may have just been created, so the list is moved to it. Its index is invalid when
  // nothing is edited, and the list is then left alone.
  const QModelIndex lEdited = fRulesView->model()->index(fCore->EditedRule(), 0);
  if (lEdited.isValid() && fRulesView->currentIndex() != lEdited) {
    // Moving the current row would call EditRule, which would write the values back into the
    // fields while the user is typing in them. A plain false is enough afterwards, because this
    // method returned at the top if the flag was already set.
    fFilling = true;
    fRulesView->setCurrentIndex(lEdited);
    fFilling = false;
  }
}

// The visible card follows the combo box in every case, but the rule changes only if one is being
// edited. Choosing a type alone therefore adds no rule; that waits for the first change in the
// card.
void TRenamerDialog::RuleTypeChanged(int pIndex)
{
  fCards->setCurrentIndex(pIndex);
  if (fFilling || fCore->EditedRule() < 0)
    return;
  fCore->EditorTypeChanged(ReadEditor());
}

// Serves both regex check boxes. The captions are refreshed before the fFilling test, so they also
// follow changes made by code.
void TRenamerDialog::RegexToggled()
{
  fSearchLabel->setText(fReplaceRegex->isChecked() ? ResStr("Expression:") : ResStr("Search for:"));
  fDeleteByText->setText(fDeleteRegex->isChecked() ? ResStr("Expression:") : ResStr("Text:"));
  if (fFilling)
    return;
  // sender() tells the two check boxes apart and works only when this runs as a slot. Ticking the
  // box on the delete card means deletion by text, so that mode is selected first; returning here
  // avoids a second rebuild.
  if (sender() == fDeleteRegex && !fDeleteByText->isChecked()) {
    fDeleteByText->setChecked(true); // which also rebuilds the rule
    return;
  }
  EditorChanged();
}

// Makes the rule at this row the edited one and loads it into the form. Rows outside the list are
// ignored, among them the -1 of an invalid index, and so are selections made by code under
// fFilling.
void TRenamerDialog::EditRule(int pIndex)
{
  if (fFilling || pIndex < 0 || pIndex >= fCore->Rules().size())
    return;
  fCore->SetEditedRule(pIndex);
  WriteEditor(EditorFromConfiguration(fCore->Rules()[pIndex]));
}

// Ends the current edit first, so the default values go to a new rule and not over the one edited
// so far. The form and the new rule are both made from lDefaults and agree from the start, which
// is why EditRule can be held off while the list moves to the new row.
void TRenamerDialog::AddRuleOfType(TRenamingType pType)
{
  fCore->StopEditing();
  TRuleEditorValues lDefaults;
  lDefaults.Type = pType;
  WriteEditor(lDefaults);
  const int lIndex = fCore->AddRule(ConfigurationFromEditor(lDefaults));
  fFilling = true;
  fRulesView->setCurrentIndex(fRulesView->model()->index(lIndex, 0));
  fFilling = false;
}

void TRenamerDialog::DeleteSelectedRules()
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fRulesView->selectionModel()->selectedIndexes())
    lRows << lIndex.row();
  // With nothing selected, the row that has the keyboard focus is deleted instead.
  if (lRows.isEmpty() && fRulesView->currentIndex().isValid())
    lRows << fRulesView->currentIndex().row();
  // Must be asked before the removal, since the indexes shift. If rule 2 is edited and rows 0 and
  // 2 go, comparing afterwards would look at a different rule. If the edited rule stays, the form
  // is left as it is.
  const bool lEditedGoes = lRows.contains(fCore->EditedRule());
  fCore->RemoveRules(lRows);
  if (lEditedGoes)
    ClearEditor();
}

// Moves the current rule by pBy places, -1 for up and 1 for down. Without a current rule the row
// is -1 and nothing happens, nor does it when MoveRule refuses the target. The current row follows
// the rule, from 3 to 2 on a move up, so the shortcut can be pressed repeatedly.
void TRenamerDialog::MoveSelectedRule(int pBy)
{
  const int lFrom = fRulesView->currentIndex().row();
  if (lFrom < 0 || !fCore->MoveRule(lFrom, lFrom + pBy))
    return;
  fFilling = true;
  fRulesView->setCurrentIndex(fRulesView->model()->index(lFrom + pBy, 0));
  fFilling = false;
}

// Runs from fCore's state callback and again after Execute and Undo, so the buttons are brought up
// to date even when one of those ended in an error.
void TRenamerDialog::RefreshButtons()
{
  fExecute->setEnabled(fCore->CanExecute());
  fUndo->setEnabled(fCore->CanUndo());
}

// Adds nothing of its own and does not clear the list; a caller that wants to replace the items,
// such as ShowRenameDialog, calls ClearItems first.
void TRenamerDialog::LoadPaths(const QStringList& pPaths)
{
  fCore->LoadPaths(pPaths);
}

void TRenamerDialog::RemoveSelectedItems()
{
  fCore->RemoveRows(SelectedItemRows());
}

// Gives row numbers in the preview model, in the order of the selection, which Qt does not sort.
// The list is empty when nothing is selected.
QList<int> TRenamerDialog::SelectedItemRows() const
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fPreview->selectionModel()->selectedRows())
    lRows << lIndex.row();
  return lRows;
}

// A negative kind asks for the full report; 0 to 3 are TNameText values. The selected rows go to
// both calls, and the report can be asked for with no selection, in which case it gets an empty
// list.
void TRenamerDialog::CopyToClipboard(int pKind)
{
  const QList<int> lRows = SelectedItemRows();
  QGuiApplication::clipboard()->setText(pKind < 0 ? fCore->FullReport(lRows)
                                                  : fCore->NamesText(lRows, TRenamerWindowCore::TNameText(pKind)));
}

void TRenamerDialog::ExportToFile(int pKind)
{
  TGlobalOptions* lSettings = MainSettings();
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Save to file"), {ffText, ffCsv}, ffText);
  lProperties.CheckBoxCaption1 = ResStr("O&pen file after saving");
  lProperties.CheckState1 = lSettings && lSettings->OpenSavedFiles();
  lProperties.ShowFileTypeExtensions = true;
  if (!TQIVCheckBoxSaveDialog::ShowCheckBoxDialog(this, lProperties) || lProperties.FileName.isEmpty())
    return;
  // The choice is remembered once the dialog has been accepted; cancelling returns above and
  // leaves the setting as it was.
  if (lSettings)
    lSettings->SetOpenSavedFiles(lProperties.CheckState1);
  const QString lFileName = lProperties.FileName;
  TFileFilter lType = lProperties.FileFilterSelected;
  // If the dialog reports neither of the two offered types, the type is taken from the file name.
  if (lType != ffText && lType != ffCsv)
    lType = TFileFilterHelper::GetFileType(lFileName);
  // An existing file (or a link there) is appended to or replaced as the user says.
  bool lAppend = false;
  // exists() follows a link and is false when its target is gone, so isSymLink() is asked too; the
  // user is then also consulted about a broken link.
  if (const QFileInfo lTarget(lFileName); lTarget.exists() || lTarget.isSymLink()) {
    const TFileExistsUserSelection lAnswer = TQivExportHelper::ShowAppendOverrideDialog(lFileName);
    if (lAnswer == TFileExistsUserSelection::Abort)
      return;
    lAppend = lAnswer == TFileExistsUserSelection::Append;
  }
  // The full report puts the CSV list separator around its arrows in a CSV file.
  QString lSeparator = QStringLiteral("  ");
  // The settings may be null, and the list may have no CSV entry; in both cases the two spaces
  // stay as the separator.
  if (lType == ffCsv && lSettings)
    if (const Ref<TMediaSettings> lCsv = lSettings->Media()->GetItem(cmCSV))
      lSeparator = lCsv->ListSeparator();
  try {
    fCore->ExportToFile(lFileName, SelectedItemRows(),
                        pKind < 0 ? std::nullopt : std::optional(TRenamerWindowCore::TNameText(pKind)), lSeparator,
                        lAppend);
    // Opening the file stays inside the try block, so an EOSError from it is shown in the same way
    // as one from writing.
    if (lProperties.CheckState1)
      TProcess::OpenDocument(lFileName);
  } catch (const EOSError& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}

// The outcome has three forms: a refusal is shown as an error, a summary with a title as
// information, and one with an empty title brings no dialog. An EOSError is shown too, and the
// buttons are refreshed after any of these. The undo script name is passed on only when its box is
// ticked.
void TRenamerDialog::ExecuteClicked()
{
  if (!fCore->CanExecute())
    return;
  TRenameOptions lOptions;
  if (fUndoScript->isChecked())
    lOptions.UndoScript = fUndoScriptFile->text();
  try {
    const TRenamerWindowCore::TExecuteSummary lSummary = fCore->Execute(lOptions);
    if (lSummary.Refused)
      TDialog::ShowError(lSummary.Title, lSummary.Text);
    else if (!lSummary.Title.isEmpty())
      TDialog::Show(lSummary.Title, lSummary.Text, dtInformation, {dbOk}, drOk);
  } catch (const EOSError& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
  RefreshButtons();
}

void TRenamerDialog::UndoClicked()
{
  // Undo reports failure through its return value: an empty text means success.
  if (const QString lError = fCore->Undo(); !lError.isEmpty())
    TDialog::ShowError(QString(), lError);
  RefreshButtons();
}

void TRenamerDialog::SaveRuleSetTo(const QString& pFileName)
{
  try {
    fCore->SaveRuleSet(pFileName);
  } catch (const EOSError& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}

void TRenamerDialog::LoadRuleSetFrom(const QString& pFileName)
{
  try {
    const QString lMessage = fCore->LoadRuleSet(pFileName);
    // The form still shows a rule of the former set, so the edit has to end before the user can
    // change anything. If loading throws, this line is skipped and the form stays as it was.
    ClearEditor();
    TDialog::Show(lMessage, dtInformation, {dbOk}, drOk);
  } catch (const EOSError& lError) {
    TDialog::ShowError(lError, QString(), false);
  }
}

void TRenamerDialog::AskSaveRuleSet()
{
  const QString lFile =
      QFileDialog::getSaveFileName(this, ResStr("Save ruleset to file"), QString(),
                                   ResStr("XML files (*.xml)") + QStringLiteral(";;") + ResStr("All files (*)"));
  // The dialog returns an empty name when it is cancelled.
  if (!lFile.isEmpty())
    SaveRuleSetTo(lFile);
}

void TRenamerDialog::AskLoadRuleSet()
{
  const QString lFile =
      QFileDialog::getOpenFileName(this, ResStr("Load ruleset from file"), QString(),
                                   ResStr("XML files (*.xml)") + QStringLiteral(";;") + ResStr("All files (*)"));
  if (!lFile.isEmpty())
    LoadRuleSetFrom(lFile);
}

// The folder dialog returns a single folder per call, while the file dialog allows several files
// at once. Cancelling either leaves the list of paths empty and nothing is loaded.
void TRenamerDialog::AddFiles(bool pFolders)
{
  QStringList lPaths;
  if (pFolders) {
    const QString lFolder = QFileDialog::getExistingDirectory(this, ResStr("Add folders"));
    if (!lFolder.isEmpty())
      lPaths << lFolder;
  } else
    lPaths = QFileDialog::getOpenFileNames(this, ResStr("Add files"));
  if (!lPaths.isEmpty())
    LoadPaths(lPaths);
}

// Replaces the rules in the window with the stored ones, so unsaved changes must be stored before
// the call. Without settings the present rules are kept.
void TRenamerDialog::LoadRulesFromSettings()
{
  const TQIVDiskSpaceGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  fCore->SetRules(lSettings->RenamingRules());
  ClearEditor();
}

void TRenamerDialog::StoreRulesInSettings() const
{
  if (TQIVDiskSpaceGlobalOptions* lSettings = MainSettings())
    lSettings->SetRenamingRules(fCore->Rules());
}

// A spontaneous hide comes from the window system, for instance when the window is minimised, and
// stores nothing.
void TRenamerDialog::hideEvent(QHideEvent* pEvent)
{
  // Closed, or left with Esc: the rules stay for the next time.
  if (!pEvent->spontaneous())
    StoreRulesInSettings();
  QDialog::hideEvent(pEvent);
}

void TRenamerDialog::dragEnterEvent(QDragEnterEvent* pEvent)
{
  if (pEvent->mimeData()->hasUrls()) {
    // The action is forced to copy because a file manager may offer a move, and on an accepted
    // move the source may delete its files. Here the paths are merely listed, so dropEvent sets
    // the same action.
    pEvent->setDropAction(Qt::CopyAction);
    pEvent->accept();
  }
}

void TRenamerDialog::dropEvent(QDropEvent* pEvent)
{
  QStringList lPaths;
  // URLs that do not name a local file are skipped, since there is no path to rename behind them.
  for (const QUrl& lUrl : pEvent->mimeData()->urls())
    if (lUrl.isLocalFile())
      lPaths << lUrl.toLocalFile();
  LoadPaths(lPaths);
  pEvent->setDropAction(Qt::CopyAction);
  pEvent->accept();
}

bool TRenamerDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // A click on the empty list area ends the edit: further typing starts a new rule.
  if (pWatched == fRulesView->viewport() && pEvent->type() == QEvent::MouseButtonPress) {
    const auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    if (!fRulesView->indexAt(lMouse->position().toPoint()).isValid()) {
      fRulesView->clearSelection();
      // Clearing the current row emits currentChanged with an invalid index, which the connected
      // handler ignores, so no rule is loaded again before ClearEditor runs. The event is then
      // passed on, and the list handles the click as usual.
      fRulesView->setCurrentIndex(QModelIndex());
      ClearEditor();
    }
  }
  return QDialog::eventFilter(pWatched, pEvent);
}

// Null before the first ShowRenameDialog and after the window was destroyed. A window that was
// merely closed is still returned, and one made by TRenamerFrontEnd is not known here.
TRenamerDialog* TRenamerDialog::Existing()
{
  return TheRenamer().data();
}

// Shows the shared window with these objects. The parent matters only when the window is created;
// later calls keep the first one.
TRenamerDialog* TRenamerDialog::ShowRenameDialog(const THierarchicalObjects& pObjects, QWidget* pParent)
{
  QPointer<TRenamerDialog>& lRenamer = TheRenamer();
  if (!lRenamer) {
    lRenamer = new TRenamerDialog(pParent);
    // Closing hides the window, so the next call finds the same one. A visible window has its
    // rules stored first, because LoadRulesFromSettings below would otherwise replace the changes
    // made in it; a closed one stored them in hideEvent.
    lRenamer->setAttribute(Qt::WA_DeleteOnClose, false);
  } else if (lRenamer->isVisible())
    lRenamer->StoreRulesInSettings();
  // The window's items are replaced by these.
  lRenamer->fCore->ClearItems();
  QStringList lPaths;
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    if (lObject)
      lPaths << lObject->GetFullPath();
  // The rules come before the paths, so the new items meet the stored rules from the start.
  lRenamer->LoadRulesFromSettings();
  lRenamer->LoadPaths(lPaths);
  lRenamer->show();
  lRenamer->raise();
  lRenamer->activateWindow();
  return lRenamer.data();
}

// ---- TRenamerFrontEnd ------------------------------------------------------------------------

TRenamerFrontEnd::TRenamerFrontEnd() = default;

TRenamerFrontEnd::~TRenamerFrontEnd() = default;

// Starts the renamer as the program's main window from the command line. Problems go to the
// console with an exit code rather than to a dialog, and fDialog then stays null. Bad arguments
// are reported first, even where no display is available.
void TRenamerFrontEnd::CreateAsMainForm()
{
  const TRenamerCommandLine lLine = TRenamerCommandLine::Parse(TQivCommandLineParser::ProcessArguments());
  if (!lLine.Error.isEmpty()) {
    TConsole::WriteError(ResStr("Bulk Rename") + QStringLiteral(": ") + lLine.Error);
    TRunMode::SetExitCode(ERROR_INVALID_PARAMETER);
    return;
  }
  const TGlobalOptions* lSettings = MainSettings();
  // Widgets need a QApplication, so its absence rules a window out; the cast is tested first, and
  // the platform name is read only if it succeeds. The "offscreen" platform shows nothing to the
  // user, and the NOGUI option forbids windows. Missing settings count as no objection.
  const bool lWindowed = qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                         QGuiApplication::platformName() != QLatin1String("offscreen") &&
                         !(lSettings && lSettings->NOGUI());
  if (!lWindowed) {
    TConsole::WriteError(ResStr("Bulk Rename") + QStringLiteral(": ") +
                         ResStr("The bulk renamer is a window and needs a display (X11 or Wayland); nothing was "
                                "renamed."));
    TRunMode::SetExitCode(ERROR_NOT_SUPPORTED);
    return;
  }
  fDialog = std::make_unique<TRenamerDialog>();
  fDialog->LoadRulesFromSettings();
  fDialog->LoadPaths(lLine.Paths);
  fDialog->show();
}

// False also when CreateAsMainForm gave up or Dispose has run, as there is no window then.
bool TRenamerFrontEnd::IsVisible() const
{
  return fDialog && fDialog->isVisible();
}

void TRenamerFrontEnd::Dispose()
{
  if (fDialog) {
    // The window is closed before it is destroyed so that hideEvent stores the rules. During
    // destruction the override is no longer reached, because virtual calls then go to the base
    // class, and the rules would be lost.
    if (fDialog->isVisible())
      fDialog->close();
    fDialog.reset();
  }
}
