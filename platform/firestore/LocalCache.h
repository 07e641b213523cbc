#pragma once

#include "platform/firestore/Document.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace leveldb {
class DB;
}

namespace velmor::firestore::detail {

// What the cache keeps of one listened query: its last consistent result and the
// resume token that goes with it.
struct CachedQuery {
    std::vector<DocumentSnapshot> documents;
    std::string resumeToken;
    std::optional<Timestamp> readTime;
};

// The persistent local cache (leveldb), keyed by database and query. Without a folder,
// or when the folder cannot be opened (another process holds it), it keeps nothing.
class LocalCache {
public:
    explicit LocalCache(const std::string& directory);
    ~LocalCache();

    bool enabled() const { return db_ != nullptr; }
    std::optional<CachedQuery> load(const std::string& key) const;
    void store(const std::string& key, const CachedQuery& entry);
    void storeResumeToken(const std::string& key, const std::string& resumeToken);

private:
    std::unique_ptr<leveldb::DB> db_;
};

} // namespace velmor::firestore::detail
