#pragma once

#include <QString>
#include <optional>

// A test may start this test binary again as a helper process of its own, for
// roads that need a second process (an owner that gets killed): the
// environment variable LANYE_TEST_HELPER names the helper, and the binary runs
// it instead of the tests, before anything else is set up.
class LYTestHelper {
  public:
    using Main = int (*)();
    // Registers main under name; made as a static object in a test file.
    LYTestHelper(const char *name, Main main);
};

inline constexpr char LYTestHelperVariable[] = "LANYE_TEST_HELPER";

// The exit status of the helper the environment names; nullopt when none.
std::optional<int> LYRunTestHelper();

// The program's executable: $LANYE_BINARY, else "lanye" beside this binary.
QString LYProgramPath();

// A copy of the program, its executable and the modules beside it, in folder
// (made when missing), for a process of another user, who may not reach the
// build (a checkout in a home of mode 0700); answers the copy's executable.
QString LYCopyProgram(const QString &folder);
