#include "platform/host/HostTestEnvironment.h"
#include "support/LYTestFiles.h"
#include "support/LYTestHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <elf.h>
#include <functional>
#include <sys/stat.h>

// The executable loads the program's module before anything else runs: a
// copy of the built executable in a folder of its own, with what a person
// may find in the module's place, run as a real process.
namespace {

const QString kModule = "lanye-program.so";

QString builtModule() {
    return QFileInfo(LYProgramPath()).path() + "/" + kModule;
}

// The built module's first bytes: its headers whole, its segments cut off.
QByteArray cutShortModule() {
    QFile module(builtModule());
    EXPECT_TRUE(module.open(QIODevice::ReadOnly));
    return module.read(65536);
}

class ProgramModuleTest : public ::testing::Test {
  protected:
    ProgramModuleTest() {
        EXPECT_TRUE(QDir().mkpath(bin()));
        EXPECT_TRUE(QFile::copy(LYProgramPath(), bin() + "/lanye"));
    }

    QString bin() const { return folder.path() + "/bin"; }
    QString beside() const { return bin() + "/" + kModule; }

    struct Outcome {
        bool finished = false; // else killed after the bound
        bool crashed = false;
        int status = -1;
        QByteArray out, err;
    };
    Outcome run(const QStringList &arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment.processEnvironment());
        process.start(bin() + "/lanye", arguments);
        const bool finished = process.waitForFinished(60'000);
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        return {finished, finished && process.exitStatus() == QProcess::CrashExit, process.exitCode(),
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    HostTestEnvironment environment;
    QTemporaryDir folder;
};

// The start ends at once, naming the file and what is wrong with it, in both
// modes the module runs: it neither waits on a FIFO for good nor dies in the
// loader on a file cut short.
TEST_F(ProgramModuleTest, AModuleTheLoaderCannotMapEndsTheStartNamingTheFileAndWhy) {
    QByteArray otherMachine = cutShortModule();
    Elf64_Half machine = 0;
    std::memcpy(&machine, otherMachine.constData() + offsetof(Elf64_Ehdr, e_machine), sizeof machine);
    machine = machine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    std::memcpy(otherMachine.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    const QString size = QString::number(cutShortModule().size());
    const struct {
        const char *name;
        std::function<void(const QString &path)> place;
        QString cause;
    } rows[] = {
        {"a FIFO", [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         "是命名管道（FIFO），不是普通文件"},
        {"cut short", [](const QString &path) { LYWriteTestFile(path, cutShortModule()); },
         "文件不完整：应至少有 "},
        {"empty", [](const QString &path) { LYWriteTestFile(path, ""); }, "文件是空的"},
        {"not a module", [](const QString &path) { LYWriteTestFile(path, "#!/bin/sh\nexit 0\n"); },
         "不是 ELF 格式的程序模块"},
        {"a folder", [](const QString &path) { QDir().mkpath(path); }, "是文件夹，不是普通文件"},
        {"for another machine", [&](const QString &path) { LYWriteTestFile(path, otherMachine); },
         "是为另一种处理器构建的，不能在本机载入"},
        {"another module",
         [](const QString &path) { QFile::copy(QFileInfo(builtModule()).path() + "/lanye-http.so", path); },
         "其中没有入口 LYRunProgram"},
    };
    for (const auto &row : rows) {
        for (const QStringList &arguments : {QStringList{}, QStringList{"--import-manico"}}) {
            SCOPED_TRACE(std::string(row.name) + " " + arguments.join(' ').toStdString());
            QFile::remove(beside());
            QDir(beside()).removeRecursively();
            row.place(beside());

            const Outcome outcome = run(arguments);
            EXPECT_TRUE(outcome.finished) << "the start did not end by itself";
            EXPECT_FALSE(outcome.crashed) << outcome.err.toStdString();
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            const QString err = QString::fromUtf8(outcome.err);
            EXPECT_TRUE(err.startsWith("无法载入岚页的程序模块“" + beside() + "”：" + row.cause))
                << err.toStdString();
            EXPECT_TRUE(err.endsWith('\n') && err.count('\n') == 1) << err.toStdString();
        }
    }
    // The cut-short file says how much is missing.
    QFile::remove(beside());
    LYWriteTestFile(beside(), cutShortModule());
    EXPECT_TRUE(run({}).err.contains(("字节，只有 " + size + " 字节\n").toUtf8()));
}

// Nothing beside the executable: the module is looked for in the installed
// place, and when neither holds one both are named.
TEST_F(ProgramModuleTest, WithoutAModuleBesideItTheInstalledOneIsUsedOrBothPlacesAreNamed) {
    const QString installed = QDir::cleanPath(bin() + "/" + LY_INSTALLED_MODULE_FOLDER + "/" + kModule);
    const Outcome none = run({});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(QString::fromUtf8(none.err),
              "找不到岚页的程序模块：“" + beside() + "”和“" + installed + "”都不存在\n");

    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    ASSERT_TRUE(QFile::link(builtModule(), installed));
    const Outcome import = run({"--import-manico"});
    EXPECT_EQ(import.err, "");
    EXPECT_EQ(import.out,
              "{\n    \"imported\": false,\n    \"error\": \"没有找到 Manico 当前启用的配置。\"\n}")
        << "the program ran from the installed module";
}

} // namespace
