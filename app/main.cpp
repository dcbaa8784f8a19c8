// Korvalin: the executable. Composition and the front ends are added here as they are
// built; for now it reports its version and what it is.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
  QCoreApplication lApp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Korvalin"));
  QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(KORVALIN_VERSION_MAJOR)
                                            .arg(KORVALIN_VERSION_MINOR)
                                            .arg(KORVALIN_VERSION_PATCH));
  QTextStream lOut(stdout);
  lOut << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n'
       << QStringLiteral("The foundation libraries are built; scanning and the windows are not yet.") << '\n';
  return 0;
}
