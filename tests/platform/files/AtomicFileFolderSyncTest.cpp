#include "platform/files/AtomicFile.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t thisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t thisArch = AUDIT_ARCH_AARCH64;
#endif

// A system call the kernel refuses: `call` fails with `error` when the lower half of its third
// argument (an opening's flags), masked with `flagsMask`, equals `flags`.
struct Refusal {
    long call;
    int error;
    std::uint32_t flagsMask = 0;
    std::uint32_t flags = 0;
};

// From here on, in this process. Root cannot be kept from a folder by its permissions, but
// the kernel refuses the call all the same.
void refuseFromNowOn(const Refusal& refusal) {
    const auto jump = [](std::uint32_t value, std::uint8_t ifEqual, std::uint8_t otherwise) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, ifEqual, otherwise);
    };
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump(thisArch, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        jump(static_cast<std::uint32_t>(refusal.call), 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, refusal.flagsMask),
        jump(refusal.flags, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
        std::fprintf(stderr, "no system-call filter\n");
        std::_Exit(2);
    }
}

} // namespace

// A write that must reach the disk fails, with the reason, when its folder cannot be opened or
// written to the disk after the new name was placed in it: a power cut could still bring the
// old version back.
TEST(AtomicFileFolderSync, AFolderThatCannotBeSyncedFailsTheWrite) {
    // A folder's own opening has O_DIRECTORY without the unnamed temporary file's bit.
    constexpr std::uint32_t openingMask = O_DIRECTORY | (O_TMPFILE & ~O_DIRECTORY);
    const struct {
        const char* name;
        Refusal refusal;
        const char* reason;
    } cases[] = {
        {"the folder cannot be opened",
         {SYS_openat, EMFILE, openingMask, O_DIRECTORY},
         "Cannot open the folder: Too many open files"},
        {"the folder cannot be synced",
         {SYS_fsync, EIO},
         "Cannot write the folder to the disk: Input/output error"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"choices.json"_s);
        ASSERT_TRUE(files::writeFileAtomically(target, QByteArray("old")));
        // In a process of its own: the refusal cannot be taken back.
        EXPECT_EXIT(
            {
                refuseFromNowOn(c.refusal);
                const files::WriteResult written = files::writeFileAtomically(target, QByteArray("new"));
                std::fprintf(stderr, "%s: %s\n", written ? "written" : "failed", qPrintable(written.error));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("failed: ") + c.reason)
            << c.name;
    }
}
