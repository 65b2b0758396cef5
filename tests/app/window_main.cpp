#include "Scaling.h"
#include "Unit1.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    // Headless unless the caller asks for a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a private runtime folder; CI runs as root without one.
    std::string runtimeFolder;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        char folder[] = "/tmp/demobivista-tests-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            runtimeFolder = folder;
            setenv("XDG_RUNTIME_DIR", folder, 0);
        }
    }
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!runtimeFolder.empty())
        std::filesystem::remove_all(runtimeFolder);
    return result;
}
