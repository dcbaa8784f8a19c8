/*
 * Configures a QLabel for rich text and mouse or keyboard links, then sets anchor markup.
 */
#include "gui/foundation/Qiv.UI.LinkLabel.h"

TQivLinkLabel::TQivLinkLabel(QWidget* pParent)
    : QLabel(pParent)
{
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setText(QStringLiteral("<a>%1</a>").arg(QStringLiteral("QivLinkLabel")));
}
