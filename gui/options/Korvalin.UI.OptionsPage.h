// The layout both options dialogs give a page of settings: one group box per group, in the
// order the groups first come, each control named for assistive technology and, but for
// check boxes and rows of their own, under a label that is its buddy. The dialogs connect
// the controls to their settings themselves.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// A caption as assistive technology reads it: without mnemonics ("&&" stays one "&") and
// line breaks.
QString OptionsAccessibleText(QString pCaption);

class TOptionsPageLayout
{
public:
  // The controls made are entered in pControls by name.
  explicit TOptionsPageLayout(QHash<QString, QWidget*>& pControls);

  // The page; the caller owns it (the dialog's page control takes it).
  QWidget* Content() const { return fContent; }
  QVBoxLayout* Layout() const { return fLayout; }
  // The form of pGroup; its box is made on first use, named after pFirstControl.
  QFormLayout* Form(const QString& pGroup, const QString& pFirstControl);

  QCheckBox* AddCheck(QFormLayout* pForm, const QString& pName, const QString& pCaption);
  QSpinBox* AddNumber(QFormLayout* pForm, const QString& pName, const QString& pCaption, int pMinimum, int pMaximum);
  // pBox: a box of the dialog's own (nil: a plain box of pItems). The list it drops down is
  // named after the label too.
  QComboBox* AddChoice(QFormLayout* pForm, const QString& pName, const QString& pCaption, const QStringList& pItems,
                       QComboBox* pBox = nullptr);
  // One button per name, with the id pIds[i], in a column; under the label pCaption (empty:
  // the column is a row of its own). Each button is described by pDescription.
  QButtonGroup* AddRadio(QFormLayout* pForm, const QStringList& pNames, const QStringList& pItems,
                         const QList<int>& pIds, const QString& pCaption, const QString& pDescription);
  // A control the dialog made (pRow: what the form shows, pControl or a panel around it),
  // named and under its label.
  void AddLabelled(QFormLayout* pForm, const QString& pName, const QString& pCaption, QWidget* pControl,
                   QWidget* pRow = nullptr);
  // Names pControl and enters it without placing it.
  void Enter(QWidget* pControl, const QString& pName, const QString& pCaption);

private:
  QHash<QString, QWidget*>& fControls;
  QWidget* fContent;
  QVBoxLayout* fLayout;
  QHash<QString, QFormLayout*> fGroups;
};
