/*
 * Points HOME and the XDG folders at subfolders of one temporary folder, remembering each
 * variable's earlier value or its absence. The destructor restores each remembered value, or
 * unsets the variable again.
 */
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace velmor::test {

namespace {

// Each variable and its folder below the home.
constexpr std::pair<const char*, const char*> folders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_STATE_HOME", "home/.local/state"},
    {"XDG_RUNTIME_DIR", "runtime"},
};

} // namespace

TestHome::TestHome() {
    for (const auto& [name, folder] : folders) {
        const QString path = dir_.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        // The runtime folder must be the user's alone.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Recording whether the variable was set lets an unset one be unset again, rather than
        // left set to an empty value.
        previous_.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, QFile::encodeName(path));
    }
}

TestHome::~TestHome() {
    for (const auto& [name, value] : previous_) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

} // namespace velmor::test
