// The dialog "Compare duplicates by": one check box per column of the duplicate finder's
// list (TDuplicatesCompareColumnList: the defaults, and any preselected column they lack),
// checked for the columns preselected; "Add more" adds a checked row whose column is picked
// by its caption from a list. OK answers the checked columns in their order. Closing it
// otherwise gives no columns.
//
// Threads: main thread.
#pragma once

#include "search/settings/Search.Duplicates.CompareColumns.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

class TDuplicatesForm : public QDialog
{
  Q_OBJECT

public:
  explicit TDuplicatesForm(QWidget* pParent = nullptr);

  // Checks the columns of pColumns (a column the list lacks gets a check box of its own).
  void SetSelectedShellColumnIDs(const TMetaDataArray& pColumns);
  // The columns of the checked boxes, in the order of the boxes.
  TMetaDataArray GetSelectedColumnIDs() const;
  const QList<QCheckBox*>& CheckBoxes() const { return fCheckBoxes; }
  // "Add more": a new checked row with a list of the columns to pick from; answers the list.
  QComboBox* AddColumn();

  // The dialog over pParent with pColumns preselected: the columns chosen on OK, else none.
  static TMetaDataArray SelectColumns(QWidget* pParent, const TMetaDataArray& pColumns);

private:
  void AddCheckBoxes();

  TDuplicatesCompareColumnList fColumns;
  QWidget* fContent = nullptr;
  QPushButton* fAddButton = nullptr;
  QList<QCheckBox*> fCheckBoxes;
};
