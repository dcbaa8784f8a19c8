// Small types shared by the shell controls: the check states of the shared selection, where
// a shell command came from, what the lists tell of a row, and the process-wide hook through
// which the controls ask the application for a custom icon and caption of a particular path.
//
// The hook is meant for the main thread: the controls call HasCustomization and then
// GetCustomization when they paint an item; the stored answer is process-wide and unguarded.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The check state of a path in the shared selection.
enum TQivSelectionState : std::uint8_t { ssUnused, ssDisabled, ssChecked, ssUnChecked, ssGrayed };
QIV_ENUM_NAMES(TQivSelectionState, "ssUnused", "ssDisabled", "ssChecked", "ssUnChecked", "ssGrayed");

// When a view's OnSort fires: before and after it orders its items.
enum TSortStage : std::uint8_t { ssBeforeSort, ssAfterSort };

// Where a shell command came from.
enum class TCommandSource : std::uint8_t { Call, Keyboard, ContextMenu };

// What a list's OnListItemAction tells of a row: its path was checked (found, or not
// there), or its values (the drive list: the texts of its space columns) were made.
enum TQivListItemAction : std::uint8_t { shiPathCheckSucceeded, shiPathCheckFailed, shiDataLoaded };

// What a custom-icon handler answers for a path. fImageList is an image list of the window
// layer and is not owned.
struct TCustomizeIconEventArgs
{
  bool fCustomized = false;
  QObject* fImageList = nullptr;
  int fImageIndex = -1;
  QString fCaption;

  // Each stores its value and marks the answer as customised.
  void SetImageList(QObject* pImageList)
  {
    fImageList = pImageList;
    fCustomized = true;
  }
  void SetImageIndex(int pImageIndex)
  {
    fImageIndex = pImageIndex;
    fCustomized = true;
  }
  void SetCaption(const QString& pCaption)
  {
    fCaption = pCaption;
    fCustomized = true;
  }
};

using TCustomizeIconEvent =
    std::function<void(QObject* Sender, const QString& pPath, TCustomizeIconEventArgs& pEventArgs)>;

// Class of class functions; no instances.
class TGlobalCustomIconHandler
{
public:
  TGlobalCustomIconHandler() = delete;

  // Installs the handler (an empty one removes it).
  static void SetOnGetCustomIconForPath(const TCustomizeIconEvent& pEventHandler);
  // Clears the stored answer; without a handler false, otherwise asks the handler and answers
  // whether it customised the path.
  static bool HasCustomization(QObject* Sender, const QString& pPath);
  // A copy of the answer the last HasCustomization left.
  static TCustomizeIconEventArgs GetCustomization();
};
