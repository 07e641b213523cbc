#pragma once

#include <QString>

namespace velmor::test {

// A folder that refuses every write while a plain file stands in its place, as a full disk
// refuses them (permission bits do not, for a test run as root); put back, it accepts them
// again with what it held. Put back when it ends, too.
class RefusingFolder {
public:
    explicit RefusingFolder(QString path);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    // False when the folder could not be swapped (or put back).
    bool refuse();
    bool accept();

private:
    QString path_;
    bool refusing_ = false;
};

} // namespace velmor::test
