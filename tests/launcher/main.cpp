// Runs the launcher tests inside one QApplication on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The offscreen platform warns about window hints it has no use for.
void quiet_platform_notes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains("does not support propagateSizeHints")) return;
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The launcher remembers choices and keeps the certificate authority in
    // the user's configuration folder: the tests use a folder of their own.
    std::string config_home = (std::filesystem::temp_directory_path() / "razorezi-launcher-test-XXXXXX").string();
    if (mkdtemp(config_home.data()) == nullptr) return 1;
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    qInstallMessageHandler(quiet_platform_notes);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config_home, ignored);
    return result;
}
