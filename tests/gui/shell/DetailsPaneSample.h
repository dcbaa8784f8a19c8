// The details pane with sample content, for the screenshots (korvalin_show_window):
// "details-pane" shows the pane beside nothing else, over a sample picture made in the
// temporary folder, with a content-search snippet, once its picture and rows are there;
// "details-pane-text" over a text file with the hits of a search marked, "details-pane-pdf"
// over a PDF document of two pages.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

// The pane over a picture made in pFolder; pReady runs once its picture and rows are shown.
std::unique_ptr<QDialog> SampleDetailsPane(const QString& pFolder, std::function<void(QWidget*)> pReady);
// The pane over a text ("text") or a PDF document ("pdf") made in pFolder; pReady runs once
// the preview and the rows are shown (and the text's hits marked).
std::unique_ptr<QDialog> SampleDetailsPaneFile(const QString& pKind, const QString& pFolder,
                                               std::function<void(QWidget*)> pReady);
