// Context help of any window: the topic of the thing help is asked for (an action, a
// control, or the focused control), shown through the program's help (IQivHelp in the
// container; a help keyword opens the online manual at that page, as the help action does).
//
// Objects carry their topic in the properties "HelpContext" (an integer; 0 or below: none)
// and "HelpKeyword" (a text), declared or dynamic. Main thread.
#pragma once

#include <QString>

class QObject;
class QWidget;

// The help of pSender in pForm: an action's topic, else (without one) the current page of a
// focused page control or the focused control's; a control's topic, else its parent's;
// without a sender, or when nothing has a topic, the focused control's. Raises
// EInvalidOperation "There is no help file set for this project" when the program has no
// help.
void ShowContextHelp(QWidget* pForm, QObject* pSender);

// One topic: pContext when it is 1 or more, else (or when that failed) the page of
// pKeyword when it is not empty, else the help's contents.
void ShowHelpTopic(QWidget* pForm, int pContext, const QString& pKeyword);
