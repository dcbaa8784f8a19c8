#include "gui/foundation/Qiv.UI.DomainUserCombobox.h"

#include <QKeyEvent>

TDomainUserCombobox::TDomainUserCombobox(QWidget* pParent, Ref<IDomainAccountSource> pSource)
    : THierarchicalEnumeratorCombobox(pParent)
    , fSource(std::move(pSource))
{
  // An account the list does not hold (another domain's "DOMAIN\user") may be typed.
  setEditable(true);
}

Ref<IHierarchicalEnumerator> TDomainUserCombobox::CreateEnumerator()
{
  return Make<TDomainUserEnumerator>(QString(), cTimeOut, fSource);
}

void TDomainUserCombobox::keyPressEvent(QKeyEvent* pEvent)
{
  if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
    pEvent->ignore();
    return;
  }
  THierarchicalEnumeratorCombobox::keyPressEvent(pEvent);
}
