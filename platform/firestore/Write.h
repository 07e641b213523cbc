#pragma once

#include "platform/firestore/Document.h"
#include "platform/firestore/Value.h"

#include <string>

namespace velmor::firestore {

// One document write of a commit. Paths are relative to the database root
// ("events/ABC123"). ServerTimestamp values (also inside maps) become the server's own
// time; DeleteField removes a top-level field (merge-set and update only).
class Write {
public:
    enum class Kind {
        set,    // replace the whole document (creating it when missing)
        merge,  // change only the given top-level fields (creating the document when missing)
        update, // change the given top-level fields of an existing document; NOT_FOUND otherwise
        create, // write a new document; ALREADY_EXISTS when it exists
        remove, // delete the document (no error when it is missing)
    };

    static Write set(std::string path, MapValue data);
    static Write merge(std::string path, MapValue data);
    static Write update(std::string path, MapValue data);
    static Write create(std::string path, MapValue data);
    static Write remove(std::string path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const MapValue& data() const { return data_; }

    // Whether the stored document (as read back from the write's path) shows this write
    // applied: the fields it gives hold its values (a server timestamp: any timestamp),
    // the fields it deletes are absent, a replaced or created document holds no other
    // field, a removed one is missing. Settles a write whose call failed without saying
    // whether the service had applied it.
    bool isReflectedIn(const DocumentSnapshot& stored) const;

private:
    Write(Kind kind, std::string path, MapValue data)
        : kind_(kind), path_(std::move(path)), data_(std::move(data)) {}

    Kind kind_;
    std::string path_;
    MapValue data_;
};

} // namespace velmor::firestore
