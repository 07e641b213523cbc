/*
 * Saves the image as a PNG in the work folder, runs zbarimg on it and returns what it prints; any
 * failure gives an empty array.
 */
#include "tests/support/ZbarDecode.h"

#include <QDir>
#include <QProcess>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace velmor::test {

QByteArray decodeWithZbar(const QImage& image, const QString& workDir) {
    // A fresh UUID name keeps calls sharing one folder from overwriting each other's image.
    const QString path = QDir(workDir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) % u".png");
    if (!image.save(path, "PNG")) {
        return {};
    }
    QProcess zbar;
    // Binary output: the symbol's bytes as stored, with no character-set guessing.
    zbar.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sbinary"_s, u"-Sqrcode.enable"_s, path});
    // A run over 30 seconds or any nonzero exit also yields empty.
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0) {
        return {};
    }
    return zbar.readAllStandardOutput();
}

} // namespace velmor::test
