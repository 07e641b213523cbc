/*
 * Makes a folder unwritable by renaming it to "<path>.away" and putting a non-empty file at its
 * path. accept() removes that file and renames the folder back.
 */
#include "tests/support/RefusingFolder.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

QString awayPath(const QString& path) {
    return path + u".away"_s;
}

} // namespace

RefusingFolder::RefusingFolder(QString path) : path_(QDir::cleanPath(path)) {}

RefusingFolder::~RefusingFolder() {
    accept();
}

bool RefusingFolder::refuse() {
    if (refusing_)
        return true;
    // The folder is created first so that the rename always has something to move.
    QDir().mkpath(path_);
    if (!QDir().rename(path_, awayPath(path_)))
        return false;
    QFile standIn(path_);
    refusing_ = standIn.open(QIODevice::WriteOnly) && standIn.write("not a folder") > 0;
    return refusing_;
}

bool RefusingFolder::accept() {
    if (!refusing_)
        return true;
    // The folder stays refusing when either step fails.
    refusing_ = !(QFile::remove(path_) && QDir().rename(awayPath(path_), path_));
    return !refusing_;
}

} // namespace velmor::test
