// Takes the README's pictures of the program's screens over the local test stack. Run by
// scripts/screenshots.sh on a virtual display of its own:
//   velmor_screenshots <output folder>
#include "platform/style/Look.h"
#include "tests/app/screenshots/Pictures.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

using namespace velmor;
using namespace velmor::test;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmor_screenshots <output folder>\n");
        return 2;
    }
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    QDir().mkpath(out.path());
    // The fixtures' settings and caches stay out of the user's home.
    const TestHome home;
    QApplication app(argc, argv);
    style::applyDarkAppearance(app);
    shellPictures(out);
    sessionPictures(out);
    workspacePictures(out);
    chartPictures(out);
    addTracksPictures(out);
    preferencesPictures(out);
    return 0;
}
