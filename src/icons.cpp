// Writes the program's icon at the hicolor theme's sizes, for the install
// target: <folder>/hicolor/<n>x<n>/apps/lanye.png.
#include "app/QYAppIcon.h"

#include <QDir>
#include <QString>
#include <cstdio>

// Renders the icon once per size and saves it as a PNG, making missing folders first. The first
// size that fails ends the run with status 1 and leaves the smaller ones written; a wrong argument
// count gives 64.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: lanye_icons <folder>\n", stderr);
        return 64;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(pixels);
        if (!QDir().mkpath(folder) || !QYAppIconImage(pixels).save(folder + QStringLiteral("/lanye.png"))) {
            std::fprintf(stderr, "lanye_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
