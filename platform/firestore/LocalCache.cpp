/*
 * Keeps, per query key, the last result and its resume token as JSON in leveldb, under a fixed key
 * prefix. store serialises documents through toJson and writes the token as lowercase hex. load
 * reverses this and treats any malformed entry as absent. storeResumeToken is a load followed by a
 * store. With no database open, every method does nothing or returns nothing.
 */
#include "platform/firestore/LocalCache.h"

#include "platform/firestore/ValueJson.h"

#include <filesystem>
#include <leveldb/db.h>

namespace velmor::firestore::detail {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Writes two lowercase hex digits per byte, high nibble first: byte 0x3c gives "3c".
std::string toHex(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(hexDigits[c >> 4]);
        out.push_back(hexDigits[c & 15]);
    }
    return out;
}

// Accepts only even-length, lowercase text, the form toHex writes. Anything else makes load treat
// the entry as damaged.
std::optional<std::string> fromHex(const std::string& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Every stored key is this prefix followed by the caller's key.
const std::string keyPrefix = "query\x1f";

} // namespace

LocalCache::LocalCache(const std::string& directory) {
    if (directory.empty())
        return;
    // Folder creation reports into error instead of throwing. If Open then fails, db_ stays null
    // and the cache is disabled.
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* db = nullptr;
    if (leveldb::DB::Open(options, directory, &db).ok())
        db_.reset(db);
}

LocalCache::~LocalCache() = default;

std::optional<CachedQuery> LocalCache::load(const std::string& key) const {
    if (!db_)
        return std::nullopt;
    std::string text;
    if (!db_->Get(leveldb::ReadOptions(), keyPrefix + key, &text).ok())
        return std::nullopt;
    // Parses without exceptions, so bad JSON comes back as a discarded value.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    try {
        CachedQuery entry;
        auto token = fromHex(json.value("resumeToken", std::string()));
        if (!token)
            return std::nullopt;
        entry.resumeToken = std::move(*token);
        if (json.contains("readTime"))
            entry.readTime = Timestamp{json["readTime"].at(0).get<std::int64_t>(),
                                       json["readTime"].at(1).get<std::int32_t>()};
        // at() throws when "documents" is missing, and the catch below turns that into no entry.
        for (const auto& item : json.at("documents")) {
            auto document = documentFromJson(item);
            if (!document)
                return std::nullopt;
            entry.documents.push_back(std::move(*document));
        }
        return entry;
    } catch (const std::exception&) {
        // A damaged entry is as good as none.
        return std::nullopt;
    }
}

void LocalCache::store(const std::string& key, const CachedQuery& entry) {
    if (!db_)
        return;
    nlohmann::json documents = nlohmann::json::array();
    for (const auto& document : entry.documents)
        documents.push_back(toJson(document));
    nlohmann::json json{{"resumeToken", toHex(entry.resumeToken)}, {"documents", std::move(documents)}};
    if (entry.readTime)
        json["readTime"] = nlohmann::json::array({entry.readTime->seconds, entry.readTime->nanos});
    db_->Put(leveldb::WriteOptions(), keyPrefix + key, json.dump());
}

// Only updates an entry that already exists; a token with no stored result is not kept. The whole
// entry is rewritten.
void LocalCache::storeResumeToken(const std::string& key, const std::string& resumeToken) {
    auto entry = load(key);
    if (!entry)
        return;
    entry->resumeToken = resumeToken;
    store(key, *entry);
}

} // namespace velmor::firestore::detail
