// The common controls together on one page with sample content: the edits (text, size,
// age, number, validated mail address, pattern), a group box, a page control, a splitter
// with a split view and a status bar. scripts/screenshot shows it as "controls"; the tests
// walk its accessibility tree.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> CreateControlsSample();
