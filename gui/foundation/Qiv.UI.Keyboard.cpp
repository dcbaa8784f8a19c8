/*
 * Answers modifier-key queries through one helper, which prefers an installed source and otherwise
 * asks Qt.
 */
#include "gui/foundation/Qiv.UI.Keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

std::function<Qt::KeyboardModifiers()>& StateSource()
{
  static std::function<Qt::KeyboardModifiers()> sSource;
  return sSource;
}

Qt::KeyboardModifiers Modifiers()
{
  if (StateSource())
    return StateSource()();
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return Qt::NoModifier;
  return QGuiApplication::keyboardModifiers();
}

} // namespace

bool TKeyboard::ShiftKeyDown()
{
  return Modifiers().testFlag(Qt::ShiftModifier);
}

bool TKeyboard::IsKeyPressed(Qt::KeyboardModifiers pShift)
{
  // Other bits such as Meta are masked out first, so Shift+Meta asks for Shift alone, and Meta
  // alone becomes the empty set, which matches.
  const Qt::KeyboardModifiers lAsked = pShift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  return (Modifiers() & lAsked) == lAsked;
}

void TKeyboard::SetStateSource(std::function<Qt::KeyboardModifiers()> pSource)
{
  StateSource() = std::move(pSource);
}
