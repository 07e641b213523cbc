#pragma once

#include "platform/firestore/Document.h"
#include "platform/firestore/Value.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace velmor::firestore::detail {

// A lossless JSON form of values and documents, for the local cache and for the
// canonical ids of queries. Every value is a one-key object naming its kind, so integers
// and doubles stay apart.
nlohmann::json toJson(const Value& value);
std::optional<Value> valueFromJson(const nlohmann::json& json);

nlohmann::json toJson(const MapValue& map);
std::optional<MapValue> mapFromJson(const nlohmann::json& json);

nlohmann::json toJson(const DocumentSnapshot& document);
std::optional<DocumentSnapshot> documentFromJson(const nlohmann::json& json);

} // namespace velmor::firestore::detail
