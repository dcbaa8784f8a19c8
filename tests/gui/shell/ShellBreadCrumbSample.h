// The shell breadcrumb bar with sample content, for the screenshots (korvalin_show_window):
// "shell-breadcrumb-edit" shows the bar over a sample project folder in edit mode with a path
// typed, "shell-breadcrumb-dropdown" the same bar with a crumb's drop-down of sub-folders
// open, "shell-breadcrumb-panes" the bar with its history, refresh and search panes. The
// sample folders are made in pFolder; pReady gets the widget to report once what
// is to be seen is painted (the window, or the drop-down over it) and the window.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

std::unique_ptr<QDialog> SampleShellBreadCrumbEdit(const QString& pFolder,
                                                   std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady);
std::unique_ptr<QDialog> SampleShellBreadCrumbDropDown(const QString& pFolder,
                                                       std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady);
std::unique_ptr<QDialog> SampleShellBreadCrumbPanes(const QString& pFolder,
                                                    std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady);
