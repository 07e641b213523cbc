#pragma once

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <optional>
#include <utility>

namespace velmor::test {

// A home of the test process's own: HOME and the XDG folders (configuration, data, cache,
// state, runtime) point into a temporary folder while it lives, so no suite reads or
// writes the user's files (settings, keyrings, the file dialogs' history). Made by the
// suites' main before anything else runs.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> previous_;
};

} // namespace velmor::test
