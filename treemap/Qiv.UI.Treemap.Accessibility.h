// What a screen reader sees of a treemap control: the control (role Chart), and below it one
// child per laid-out cell of the shown picture, depth first, named by its path with its size
// text as value. The keyboard's cell is the focused child; the control reports the focus as
// the arrow keys move it. Children are made when a reader asks and deleted with the picture.
// Main thread only.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory that QAccessible asks for the interface of a treemap control; installed once
// by the first control.
QAccessibleInterface* TreemapAccessibleFactory(const QString& pClassName, QObject* pObject);
void InstallTreemapAccessibleFactory();
