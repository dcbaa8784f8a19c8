// The application of test programs that draw: a QGuiApplication (on the offscreen platform
// that main() chooses unless QT_QPA_PLATFORM says otherwise), so fonts, pictures and PDF
// writers work as in the program.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

std::unique_ptr<QCoreApplication> CreateTestApplication(int& argc, char** argv)
{
  return std::make_unique<QGuiApplication>(argc, argv);
}
