// DemoBivista: principal and discriminant axes of two synthetic point clouds.
#include "Scaling.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    // Ties the window to its desktop entry where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.demobivista.DemoBivista"));
    int exitCode = 0;
    {
        TForm1 Form1;
        Form1.show();
        exitCode = application->exec();
    }
    return exitCode;
}
