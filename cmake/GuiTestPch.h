#pragma once
// Precompiled header of the window tests (korvalin_gui_test): the test header and the Qt
// Widgets, Gui and Test headers that most of their files include. Parsed again in each
// unit they took about two seconds of it, as long as the rest of a small unit.
#include "cmake/TestPch.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
