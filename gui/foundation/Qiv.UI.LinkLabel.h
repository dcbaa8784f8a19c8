// The hyperlink label: rich text whose links the user follows by mouse or keyboard
// (linkActivated). Main thread.
#pragma once

#include <QLabel>

class TQivLinkLabel : public QLabel
{
  Q_OBJECT

public:
  // Shows the placeholder link "QivLinkLabel" until the real caption is set.
  explicit TQivLinkLabel(QWidget* pParent = nullptr);
};
