#include "support/LYTestHelper.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// Every test runs under a QApplication on the offscreen platform, with a
// private runtime folder so that instance channels never meet a real program.
// Started as a helper process, the binary runs that helper instead.
int main(int argc, char **argv) {
    if (const std::optional<int> status = LYRunTestHelper())
        return *status;
    // The programs the tests start get the signals a terminal's foreground job
    // has: a suite started as a background job (SIGINT ignored) or under nohup
    // would hand them on ignored, and the program keeps what it was started
    // with ignored.
    for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        std::signal(signal, SIG_DFL);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime(QDir::tempPath() + "/lanye-tests-runtime-XXXXXX");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
