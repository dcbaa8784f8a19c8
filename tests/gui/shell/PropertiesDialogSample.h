// The Properties window with sample content, for the screenshots (korvalin_show_window):
// "properties" shows the window of a sample project folder made in the temporary folder
// (documents, pictures, a link, a nested folder), once its contents are counted.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

// The window of a folder made in pFolder; pReady runs once its count has ended.
std::unique_ptr<QDialog> SamplePropertiesWindow(const QString& pFolder, std::function<void(QWidget*)> pReady);
