/*
 * Builds one settings page from group boxes holding form rows. Form finds or makes the box of a
 * group, and the Add methods put a control into the form they are given. Every control they make
 * passes through Enter, which names it and records it in the caller's hash, so callers can later
 * look it up by name. The hash is held by reference and must outlive the layout object.
 */
#include "gui/options/Korvalin.UI.OptionsPage.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

QString OptionsAccessibleText(QString pCaption)
{
  // Doubled ampersands are parked as \x01 while the single ones go: "R&&D &files" becomes "R\x01D
  // files" and ends as "R&D files".
  pCaption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  pCaption.remove(u'&');
  pCaption.replace(u'\x01', u'&');
  return pCaption.replace(u'\n', u' ').trimmed();
}

TOptionsPageLayout::TOptionsPageLayout(QHash<QString, QWidget*>& pControls)
    : fControls(pControls)
    , fContent(new QWidget)
    , fLayout(new QVBoxLayout(fContent))
{
}

QFormLayout* TOptionsPageLayout::Form(const QString& pGroup, const QString& pFirstControl)
{
  // operator[] inserts a null entry for a new group, and the reference lets the assignment below
  // fill that entry. Later calls for the same group return its form and ignore pFirstControl.
  QFormLayout*& lForm = fGroups[pGroup];
  if (!lForm) {
    auto* lBox = new QGroupBox(pGroup.trimmed(), fContent);
    lBox->setObjectName(pFirstControl + QStringLiteral("GroupBox"));
    lForm = new QFormLayout(lBox);
    lForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fLayout->addWidget(lBox);
  }
  return lForm;
}

void TOptionsPageLayout::Enter(QWidget* pControl, const QString& pName, const QString& pCaption)
{
  pControl->setObjectName(pName);
  pControl->setAccessibleName(OptionsAccessibleText(pCaption));
  // Names must be unique across all pages sharing the hash, since insert replaces an earlier entry
  // of the same name.
  fControls.insert(pName, pControl);
}

void TOptionsPageLayout::AddLabelled(QFormLayout* pForm, const QString& pName, const QString& pCaption,
                                     QWidget* pControl, QWidget* pRow)
{
  Enter(pControl, pName, pCaption);
  auto* lLabel = new QLabel(pCaption, fContent);
  lLabel->setWordWrap(true);
  // The buddy is the control itself even when pRow is a panel around it, so the label's mnemonic
  // puts the focus on the control.
  lLabel->setBuddy(pControl);
  pForm->addRow(lLabel, pRow ? pRow : pControl);
}

QCheckBox* TOptionsPageLayout::AddCheck(QFormLayout* pForm, const QString& pName, const QString& pCaption)
{
  auto* lBox = new QCheckBox(pCaption, fContent);
  Enter(lBox, pName, pCaption);
  pForm->addRow(lBox);
  return lBox;
}

QSpinBox* TOptionsPageLayout::AddNumber(QFormLayout* pForm, const QString& pName, const QString& pCaption, int pMinimum,
                                        int pMaximum)
{
  auto* lSpin = new QSpinBox(fContent);
  lSpin->setRange(pMinimum, pMaximum);
  AddLabelled(pForm, pName, pCaption, lSpin);
  return lSpin;
}

QComboBox* TOptionsPageLayout::AddChoice(QFormLayout* pForm, const QString& pName, const QString& pCaption,
                                         const QStringList& pItems, QComboBox* pBox)
{
  QComboBox* lCombo = pBox;
  // A box passed in keeps its own entries; pItems is used only for a box made here.
  if (!lCombo) {
    lCombo = new QComboBox(fContent);
    lCombo->addItems(pItems);
  }
  // The list it drops down carries the label's name too (the box itself is read by its
  // current item, and labelled by its buddy).
  lCombo->view()->setAccessibleName(OptionsAccessibleText(pCaption));
  AddLabelled(pForm, pName, pCaption, lCombo);
  return lCombo;
}

QButtonGroup* TOptionsPageLayout::AddRadio(QFormLayout* pForm, const QStringList& pNames, const QStringList& pItems,
                                           const QList<int>& pIds, const QString& pCaption, const QString& pDescription)
{
  auto* lButtons = new QWidget(fContent);
  auto* lColumn = new QVBoxLayout(lButtons);
  lColumn->setContentsMargins(0, 0, 0, 0);
  auto* lGroup = new QButtonGroup(lButtons);
  // pItems and pIds run parallel to pNames and need at least as many entries.
  for (int lIndex = 0; lIndex < pNames.size(); ++lIndex) {
    auto* lButton = new QRadioButton(pItems.at(lIndex), lButtons);
    Enter(lButton, pNames.at(lIndex), pItems.at(lIndex));
    lButton->setAccessibleDescription(pDescription);
    lGroup->addButton(lButton, pIds.at(lIndex));
    lColumn->addWidget(lButton);
  }
  if (pCaption.isEmpty()) {
    pForm->addRow(lButtons);
  } else {
    auto* lLabel = new QLabel(pCaption, fContent);
    lLabel->setWordWrap(true);
    // A radio column cannot be a buddy target itself, so the first button stands for it; a
    // captioned group therefore needs at least one name.
    lLabel->setBuddy(lGroup->buttons().constFirst());
    pForm->addRow(lLabel, lButtons);
  }
  return lGroup;
}
