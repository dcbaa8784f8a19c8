// Finding an element of one of our own windows by its caption, through the window's
// accessible tree (QAccessible): for placing a popup or a highlight next to a button that
// the caller cannot reach as a control of its own (a tool bar's button made from an
// action). Only the widgets of this process are searched.
//
// The caption is tried three ways, the first hit wins: with its mnemonics resolved ("&x"
// becomes "x", "&&" becomes "&"), without a bracketed mnemonic ("Scan (&S)" becomes
// "Scan"), and as it is. An element matches by its accessible name (case-sensitive), by its
// object name, or by the object name of the action a tool button shows; and only with a
// positive size (a hidden button is passed over). A path names the ancestors from the
// window's top element down, "*" standing for any element at its level. Main thread.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

struct TAccessibilityElement
{
  QString Name;
  QString Value;
  QString Description;
  // On the screen.
  QRect Dimension;

  static TAccessibilityElement Empty() { return {}; }
  bool IsEmpty() const { return Name.isEmpty() && Value.isEmpty() && Description.isEmpty() && Dimension.isNull(); }
};

// The element, or an empty one when none was found (also for no window).
TAccessibilityElement FindAccessibleElement(QWidget* pWindow, const QString& pCaption,
                                            const QStringList& pPath = QStringList());
// The window's accessible object; nullptr for no window. Not owned (Qt keeps it).
QAccessibleInterface* GetAccessibleObject(QWidget* pWindow);
// Name, value, description and screen rectangle of the element itself.
TAccessibilityElement ElementFromAccessible(QAccessibleInterface* pAccessible);
