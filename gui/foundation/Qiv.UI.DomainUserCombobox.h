// TDomainUserCombobox: the image combo box over the user names of the default domain (the
// domain of the user running the program), read with a time-out of 10 s. It takes no
// hand-added entries: a typed name stays the box's text but never becomes an entry, so the
// list always holds the domain's users only. Main thread.
#pragma once

#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"
#include "gui/foundation/Qiv.UI.HierarchicalEnumCombobox.h"

class TDomainUserCombobox : public THierarchicalEnumeratorCombobox
{
  Q_OBJECT

public:
  static constexpr uint64_t cTimeOut = 10000; // ms

  // pSource: where the names come from; nullptr: the system's user database.
  explicit TDomainUserCombobox(QWidget* pParent = nullptr, Ref<IDomainAccountSource> pSource = nullptr);

protected:
  bool IsItemToAdd(const QString&) override { return false; }
  void ItemAdded(const TQivComboExItems::TItem&) override {}
  void AddCustomItems() override {}
  Ref<IHierarchicalEnumerator> CreateEnumerator() override;
  // Enter, once the edit part has taken the text, is left to the window (its default
  // button), as in a box that cannot be edited.
  void keyPressEvent(QKeyEvent* pEvent) override;

private:
  Ref<IDomainAccountSource> fSource;
};
