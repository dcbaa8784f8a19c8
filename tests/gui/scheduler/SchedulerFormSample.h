// The scheduler dialog with sample content, for korvalin_show_window (and so for
// scripts/screenshot): a weekly scan of two sample folders with its exports, on the page
// pItem; the list of tasks holds three sample tasks (one disabled) in the run's own unit
// folder ($XDG_CONFIG_HOME/systemd/user), whose states a stand-in service manager keeps.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>

class TSchedulerForm;

Ref<TSchedulerForm> SampleSchedulerForm(const QString& pFolder, int pItem);
