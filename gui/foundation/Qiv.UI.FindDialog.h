// The find window of the directory tree's search: "Find what:" with the text, "Match whole
// word only" and "Match case", and "Find Next" and Cancel below (no search direction: the
// search runs down the tree). The window is a TSingleControlDialog over TFindPanel; Enter
// answers "Find Next", Esc and the close box Cancel. Main thread.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;

// What to look for.
struct TFindRequest
{
  QString Text;
  bool WholeWord = false;
  bool MatchCase = false;
};

// The fields of the find window, filled from a request.
class TFindPanel : public QWidget
{
  Q_OBJECT

public:
  explicit TFindPanel(const TFindRequest& pRequest, QWidget* pParent = nullptr);
  TFindRequest Request() const;
  QLineEdit* TextEdit() const { return fText; }

private:
  QLineEdit* fText = nullptr;
  QCheckBox* fWholeWord = nullptr;
  QCheckBox* fMatchCase = nullptr;
};

// The window's title and its commit button's caption.
QString FindDialogTitle();
QString FindNextCaption();

// Shows the find window modally over pRequest; true when "Find Next" was chosen with a text,
// which is then in pRequest.
bool ExecuteFindDialog(TFindRequest& pRequest);
