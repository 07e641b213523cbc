/*
 * Builds Write values and decides from a read-back snapshot whether a write took effect.
 * isReflectedIn chooses by kind: remove needs the document missing, set and create need the stored
 * fields to be exactly the written ones, and merge and update need only the given fields. The
 * holds overloads compare recursively: a server timestamp matches any stored timestamp, a nested
 * map must match its stored map exactly, DeleteField needs the key absent, and other values
 * compare with ==.
 */
#include "platform/firestore/Write.h"

namespace velmor::firestore {

namespace {

// Declared ahead because the value and map overloads call each other.
bool holds(const MapValue& written, const MapValue& stored, bool whole);

bool holds(const Value& written, const Value& stored) {
    if (written.is<ServerTimestamp>())
        return stored.is<Timestamp>();
    // A map value replaces the stored map as a whole.
    if (const auto* map = written.get<MapValue>()) {
        const auto* storedMap = stored.get<MapValue>();
        return storedMap && holds(*map, *storedMap, true);
    }
    return written == stored;
}

// whole: the stored fields are exactly the written ones.
bool holds(const MapValue& written, const MapValue& stored, bool whole) {
    // Counts written non-delete fields found in stored. For example, written {a:1, b:DeleteField}:
    // stored {a:1} gives present 1 equal to its size, so it holds even when whole; stored {a:1,
    // c:2} gives 1 against 2, so it fails when whole but holds otherwise.
    std::size_t present = 0;
    for (const auto& [key, value] : written) {
        const auto found = stored.find(key);
        if (value.is<DeleteField>()) {
            if (found != stored.end())
                return false;
            continue;
        }
        if (found == stored.end() || !holds(value, found->second))
            return false;
        ++present;
    }
    return !whole || present == stored.size();
}

} // namespace

Write Write::set(std::string path, MapValue data) {
    return Write(Kind::set, std::move(path), std::move(data));
}
Write Write::merge(std::string path, MapValue data) {
    return Write(Kind::merge, std::move(path), std::move(data));
}
Write Write::update(std::string path, MapValue data) {
    return Write(Kind::update, std::move(path), std::move(data));
}
Write Write::create(std::string path, MapValue data) {
    return Write(Kind::create, std::move(path), std::move(data));
}
Write Write::remove(std::string path) {
    return Write(Kind::remove, std::move(path), {});
}

bool Write::isReflectedIn(const DocumentSnapshot& stored) const {
    switch (kind_) {
    case Kind::remove:
        // Nothing else is checked; any stored contents are irrelevant once the document is
        // missing.
        return !stored.exists;
    case Kind::set:
    case Kind::create:
        return stored.exists && holds(data_, stored.data, true);
    case Kind::merge:
    case Kind::update:
        return stored.exists && holds(data_, stored.data, false);
    }
    // Reached only for a value outside the declared kinds.
    return false;
}

} // namespace velmor::firestore
