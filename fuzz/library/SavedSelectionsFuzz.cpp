// The saved file choices' reader: whatever it accepts writes back readable, and what it
// wrote once reads back and writes again unchanged.
// fuzz-sources: library/SavedSelection.cpp platform/json/StrictJson.cpp platform/json/JsonSalvage.cpp
#include "library/SavedSelection.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velmor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecodedSelections decoded = decodeSavedSelections(input);
    const DecodedSelections reread = decodeSavedSelections(encodeSavedSelections(decoded.selections));
    const QByteArray settled = encodeSavedSelections(reread.selections);
    const DecodedSelections again = decodeSavedSelections(settled);
    if (reread.damaged || again.damaged || encodeSavedSelections(again.selections) != settled) {
        std::fprintf(stderr, "saved choices do not read back as written\n");
        std::abort();
    }
    return 0;
}
