#include "support/LYTestHelper.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test runs under a QApplication on the offscreen platform, with a
// private runtime folder so that instance channels never meet a real program.
// Started as a helper process, the binary runs that helper instead.
int main(int argc, char **argv) {
    if (const std::optional<int> status = LYRunTestHelper())
        return *status;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime(QDir::tempPath() + "/lanye-tests-runtime-XXXXXX");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
