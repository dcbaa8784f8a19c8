// The list of the user interface's languages of both options dialogs ("Use language:"): one
// entry per translation there is (TLocalization), by the language's own name with a capital
// first letter, in the order they are given; the language in use is selected.
#pragma once

#include <QComboBox>

class TLanguageComboBox : public QComboBox
{
public:
  explicit TLanguageComboBox(QWidget* pParent = nullptr);

  // Filled only while it is empty (at the first showing): the translations do not change
  // while the program runs, and a choice not yet stored stays.
  void Fill();
  // The language chosen, when it is not the one in use; empty otherwise (nothing to store).
  QString ChangedLanguage() const;
  // Switches the user interface to the chosen language, stored with the main settings, when
  // it is not the one in use; nothing otherwise.
  void Store() const;
};
