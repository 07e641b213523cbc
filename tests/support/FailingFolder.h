#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace velmor::test {

// A folder whose storage can stop answering, as a disk with read errors or a network share
// that fails does: the content of a real folder shown read-only at a mount point of its own (a
// file system in this process, through the kernel's FUSE), whose operations go on normally
// until told to fail, each then failing with the error number given, on every call, as the
// program's own system calls see it. It can also hold the opening of one file or folder, so
// that a test can act while a scan waits for it. Unmounted when it ends. Where the system has no FUSE or
// refuses the mount, isMounted() is false.
class FailingFolder {
public:
    enum class Operation {
        listing, // a folder's entries read
        reading, // a piece of a file's content read
    };

    // `source`'s content, at `mountPoint` (made when missing; it must be empty).
    FailingFolder(const QString& source, const QString& mountPoint);
    ~FailingFolder();
    FailingFolder(const FailingFolder&) = delete;
    FailingFolder& operator=(const FailingFolder&) = delete;

    bool isMounted() const;
    const QString& path() const { return mountPoint_; }

    // Once `count` more operations of the kind have gone through, every operation fails with
    // `error`.
    void failAfter(Operation kind, int count, int error);
    // Operations go through again.
    void answer();

    // The next opening of a file, or listing of a folder, of that name (its last path
    // component) waits until resume(); nothing else is answered meanwhile.
    void holdAt(const QString& name);
    // Whether an operation is waiting, once one does or the time is up.
    bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void resume();

    // How many openings asked for writing (and were refused).
    int openingsForWriting() const;

    struct State;

private:
    QString mountPoint_;
    std::unique_ptr<State> state_;
};

} // namespace velmor::test
