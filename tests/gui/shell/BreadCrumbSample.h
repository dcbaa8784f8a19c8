// The breadcrumb bar with sample content, for the screenshots (korvalin_show_window):
// "breadcrumb-200", "breadcrumb-600", "breadcrumb-2000" show a path of twelve folders in a
// bar of that width in each look (raised, flat, native), the last crumb under the keyboard.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleBreadCrumbBars(int pWidth);
