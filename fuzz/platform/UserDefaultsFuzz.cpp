// The settings file's reader: whatever it accepts writes back readable, and what it wrote
// once reads back and writes again unchanged.
// fuzz-sources: platform/settings/UserDefaultsFile.cpp
// fuzz-sources: platform/json/StrictJson.cpp platform/json/JsonSalvage.cpp
#include "platform/settings/UserDefaultsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using velmor::settings::UserDefaultsFile;

namespace {

QByteArray written(const UserDefaultsFile::Content& content) {
    return UserDefaultsFile::encode(content.values, content.unreadable);
}

[[noreturn]] void fail(const char* what, const QStringList& faults) {
    std::fprintf(stderr, "%s %s\n", what, qPrintable(faults.join(u"; "_s)));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const UserDefaultsFile::Content content = UserDefaultsFile::decode(input);
    const UserDefaultsFile::Content reread = UserDefaultsFile::decode(written(content));
    if (!reread.faults.isEmpty())
        fail("what was kept does not read back:", reread.faults);
    const QByteArray settled = written(reread);
    const UserDefaultsFile::Content again = UserDefaultsFile::decode(settled);
    if (!again.faults.isEmpty() || written(again) != settled)
        fail("a written file does not read back the same:", again.faults);
    return 0;
}
