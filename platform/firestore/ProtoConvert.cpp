/*
 * Converts between the client's value, query and write types and the Firestore v1 protobuf
 * messages. Values convert in both directions. A query becomes a StructuredQuery plus a parent
 * resource name. A write becomes a Write: server-time markers move out into field transforms,
 * merges and updates get an update mask, and creates and updates get existence preconditions.
 * Paths and write markers are checked first, and problems come back as invalidArgument errors.
 */
#include "platform/firestore/ProtoConvert.h"

#include <cctype>
#include <cmath>

namespace velmor::firestore::detail {

namespace v1 = google::firestore::v1;

namespace {

template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

// A simple name starts with a letter or underscore and holds only letters, digits and underscores.
// Any other name is backquoted by escapedFieldPath.
bool isSimpleFieldName(const std::string& field) {
    if (field.empty())
        return false;
    const auto first = static_cast<unsigned char>(field.front());
    if (!(std::isalpha(first) || first == '_'))
        return false;
    for (unsigned char c : field)
        if (!(std::isalnum(c) || c == '_'))
            return false;
    return true;
}

// Keeps empty segments: "a//b" gives "a", "", "b", and a trailing slash adds an empty last
// segment, so validPath can reject them.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            segments.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    segments.push_back(std::move(current));
    return segments;
}

// Document paths have an even number of segments and collection paths an odd one.
// "events/ABC/requests" has three and is a collection path; "events/ABC" is a document path.
bool validPath(const std::string& path, bool document) {
    const auto segments = splitPath(path);
    for (const auto& segment : segments)
        if (segment.empty())
            return false;
    return (segments.size() % 2 == 0) == document;
}

// Moves server-time markers (at any depth of maps) out of the data into transforms.
// DeleteField is allowed only at the top level and only when deletes are.
std::optional<Error>
extractSentinels(const MapValue& data, const std::string& prefix, bool allowDelete,
                 google::protobuf::Map<std::string, v1::Value>& fields,
                 google::protobuf::RepeatedPtrField<v1::DocumentTransform::FieldTransform>& transforms) {
    for (const auto& [key, value] : data) {
        // Builds the dotted path from the top, escaping each segment on its own: key "t" inside
        // map "a" gives "a.t".
        const std::string path =
            prefix.empty() ? escapedFieldPath(key) : prefix + "." + escapedFieldPath(key);
        // A server-time marker leaves no field in the data; the transform at the full dotted path
        // alone sets it.
        if (value.is<ServerTimestamp>()) {
            auto* transform = transforms.Add();
            transform->set_field_path(path);
            transform->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
        } else if (value.is<DeleteField>()) {
            if (!allowDelete || !prefix.empty())
                return Error{ErrorCode::invalidArgument,
                             "DeleteField is allowed only as a top-level field of a merge-set or update (" +
                                 path + ")"};
        } else if (const auto* map = value.get<MapValue>()) {
            // A nested map is rebuilt so that markers inside it become transforms too. A map
            // holding only a marker is sent empty: {a: {t: ServerTimestamp}} gives a = {} plus a
            // transform on "a.t".
            v1::Value nested;
            auto* nestedFields = nested.mutable_map_value()->mutable_fields();
            if (auto error = extractSentinels(*map, path, false, *nestedFields, transforms))
                return error;
            fields[key] = std::move(nested);
        } else {
            toProto(value, fields[key]);
        }
    }
    return std::nullopt;
}

bool containsSentinel(const Value& value) {
    if (value.is<ServerTimestamp>() || value.is<DeleteField>())
        return true;
    if (const auto* array = value.get<ArrayValue>())
        for (const auto& item : *array)
            if (containsSentinel(item))
                return true;
    if (const auto* map = value.get<MapValue>())
        for (const auto& [key, item] : *map)
            if (containsSentinel(item))
                return true;
    return false;
}

// extractSentinels does not look inside arrays, so a marker there would reach toProto and be sent
// as null. This check finds such markers, at any depth of maps, so the write can be refused first.
bool sentinelInArray(const Value& value) {
    if (const auto* array = value.get<ArrayValue>())
        for (const auto& item : *array)
            if (containsSentinel(item))
                return true;
    if (const auto* map = value.get<MapValue>())
        for (const auto& [key, item] : *map)
            if (sentinelInArray(item))
                return true;
    return false;
}

} // namespace

// Strips the documents root and its slash when present. A name outside this database comes back
// unchanged.
std::string DatabaseName::relativePath(const std::string& name) const {
    const std::string root = documentsRoot() + "/";
    if (name.compare(0, root.size(), root) == 0)
        return name.substr(root.size());
    return name;
}

// Reuses the numeric gRPC status code as is, since ErrorCode takes the same values 0 to 16.
Error toError(const grpc::Status& status) {
    return Error{static_cast<ErrorCode>(static_cast<int>(status.error_code())), status.error_message()};
}

// Backquotes any name that is not simple, escaping backquote and backslash: "a.b" becomes "`a.b`"
// and "x`y" becomes "`x\`y`".
std::string escapedFieldPath(const std::string& field) {
    if (isSimpleFieldName(field) || field == "__name__")
        return field;
    std::string escaped = "`";
    for (char c : field) {
        if (c == '`' || c == '\\')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    escaped.push_back('`');
    return escaped;
}

// Nested maps and arrays recurse into entries created inside out.
void toProto(const Value& value, v1::Value& out) {
    std::visit(Overload{
                   [&](const Null&) { out.set_null_value(google::protobuf::NULL_VALUE); },
                   [&](bool b) { out.set_boolean_value(b); },
                   [&](std::int64_t i) { out.set_integer_value(i); },
                   [&](double d) { out.set_double_value(d); },
                   [&](const Timestamp& t) {
                       out.mutable_timestamp_value()->set_seconds(t.seconds);
                       out.mutable_timestamp_value()->set_nanos(t.nanos);
                   },
                   [&](const std::string& s) { out.set_string_value(s); },
                   [&](const MapValue& m) {
                       auto* fields = out.mutable_map_value()->mutable_fields();
                       for (const auto& [key, item] : m)
                           toProto(item, (*fields)[key]);
                   },
                   [&](const ArrayValue& a) {
                       auto* values = out.mutable_array_value()->mutable_values();
                       for (const auto& item : a)
                           toProto(item, *values->Add());
                   },
                   // Callers take markers out before; a stray one is stored as null.
                   [&](const ServerTimestamp&) { out.set_null_value(google::protobuf::NULL_VALUE); },
                   [&](const DeleteField&) { out.set_null_value(google::protobuf::NULL_VALUE); },
               },
               value.storage());
}

Value fromProto(const v1::Value& value) {
    switch (value.value_type_case()) {
    case v1::Value::kBooleanValue:
        return Value(value.boolean_value());
    case v1::Value::kIntegerValue:
        return Value(static_cast<std::int64_t>(value.integer_value()));
    case v1::Value::kDoubleValue:
        return Value(value.double_value());
    case v1::Value::kTimestampValue:
        return Value(Timestamp{value.timestamp_value().seconds(), value.timestamp_value().nanos()});
    case v1::Value::kStringValue:
        return Value(value.string_value());
    case v1::Value::kMapValue:
        return Value(fromProto(value.map_value().fields()));
    case v1::Value::kArrayValue: {
        ArrayValue items;
        items.reserve(static_cast<std::size_t>(value.array_value().values_size()));
        for (const auto& item : value.array_value().values())
            items.push_back(fromProto(item));
        return Value(std::move(items));
    }
    // Any other kind, including an explicit null and protobuf kinds this value model does not
    // hold, becomes Null.
    default:
        return Value(Null{});
    }
}

MapValue fromProto(const google::protobuf::Map<std::string, v1::Value>& fields) {
    MapValue map;
    for (const auto& [key, value] : fields)
        map.emplace(key, fromProto(value));
    return map;
}

// The id is the last path segment, or the whole path when there is no slash. A document converted
// here always exists.
DocumentSnapshot fromProto(const DatabaseName& db, const v1::Document& document) {
    DocumentSnapshot snapshot;
    snapshot.path = db.relativePath(document.name());
    const auto slash = snapshot.path.rfind('/');
    snapshot.id = slash == std::string::npos ? snapshot.path : snapshot.path.substr(slash + 1);
    snapshot.exists = true;
    snapshot.data = fromProto(document.fields());
    if (document.has_update_time())
        snapshot.updateTime = Timestamp{document.update_time().seconds(), document.update_time().nanos()};
    return snapshot;
}

// Sets parent to the resource the collection hangs from. "events" gives the documents root, and
// "events/ABC/requests" gives the document "events/ABC" with collection id "requests".
Result<v1::StructuredQuery> toProto(const DatabaseName& db, const Query& query, std::string& parent) {
    const std::string& path = query.collectionPath();
    if (!validPath(path, false))
        return Error{ErrorCode::invalidArgument, "Invalid collection path \"" + path + "\""};
    const auto slash = path.rfind('/');
    parent = slash == std::string::npos ? db.documentsRoot() : db.documentName(path.substr(0, slash));

    v1::StructuredQuery structured;
    structured.add_from()->set_collection_id(slash == std::string::npos ? path : path.substr(slash + 1));

    auto fillFilter = [](const Query::Filter& filter, v1::StructuredQuery::Filter& out) {
        const double* d = filter.value.get<double>();
        if (filter.value.is<Null>() || (d && std::isnan(*d))) {
            // The service matches null and NaN only through unary filters.
            auto* unary = out.mutable_unary_filter();
            unary->mutable_field()->set_field_path(escapedFieldPath(filter.field));
            unary->set_op(filter.value.is<Null>() ? v1::StructuredQuery::UnaryFilter::IS_NULL
                                                  : v1::StructuredQuery::UnaryFilter::IS_NAN);
            return;
        }
        auto* field = out.mutable_field_filter();
        field->mutable_field()->set_field_path(escapedFieldPath(filter.field));
        field->set_op(v1::StructuredQuery::FieldFilter::EQUAL);
        toProto(filter.value, *field->mutable_value());
    };
    // Write markers are refused here, before any filter is built.
    for (const auto& filter : query.filters())
        if (containsSentinel(filter.value))
            return Error{ErrorCode::invalidArgument, "A query filter cannot hold a write marker"};
    // One filter goes straight into where, and two or more are ANDed in a composite. With none,
    // the query is unfiltered.
    if (query.filters().size() == 1) {
        fillFilter(query.filters().front(), *structured.mutable_where());
    } else if (query.filters().size() > 1) {
        auto* composite = structured.mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (const auto& filter : query.filters())
            fillFilter(filter, *composite->add_filters());
    }
    for (const auto& order : query.orders()) {
        auto* out = structured.add_order_by();
        out->mutable_field()->set_field_path(escapedFieldPath(order.field));
        out->set_direction(order.descending ? v1::StructuredQuery::DESCENDING
                                            : v1::StructuredQuery::ASCENDING);
    }
    if (query.limitCount()) {
        if (*query.limitCount() < 0)
            return Error{ErrorCode::invalidArgument, "A query limit cannot be negative"};
        structured.mutable_limit()->set_value(*query.limitCount());
    }
    return structured;
}

// A remove carries only the document name to delete. Any kind other than merge or update gets no
// mask, so its data replaces the whole document. Update requires the document to exist, and create
// requires it not to.
Result<v1::Write> toProto(const DatabaseName& db, const Write& write) {
    if (!validPath(write.path(), true))
        return Error{ErrorCode::invalidArgument, "Invalid document path \"" + write.path() + "\""};
    v1::Write out;
    const std::string name = db.documentName(write.path());
    if (write.kind() == Write::Kind::remove) {
        out.set_delete_(name);
        return out;
    }
    for (const auto& [key, value] : write.data())
        if (sentinelInArray(value))
            return Error{ErrorCode::invalidArgument,
                         "Write markers cannot stand inside arrays (" + key + ")"};

    // Only masked kinds may carry DeleteField; for the others extractSentinels returns an error.
    const bool masked = write.kind() == Write::Kind::merge || write.kind() == Write::Kind::update;
    auto* document = out.mutable_update();
    document->set_name(name);
    if (auto error = extractSentinels(write.data(), {}, masked, *document->mutable_fields(),
                                      *out.mutable_update_transforms()))
        return *error;
    if (masked) {
        // The mask names every given top-level field; a deleted one is in the mask but
        // not in the data, which removes it.
        auto* mask = out.mutable_update_mask();
        // Keys whose value is a ServerTimestamp stay out of the mask, because their value comes
        // only from the transform.
        for (const auto& [key, value] : write.data())
            if (!value.is<ServerTimestamp>())
                mask->add_field_paths(escapedFieldPath(key));
    }
    if (write.kind() == Write::Kind::update)
        out.mutable_current_document()->set_exists(true);
    if (write.kind() == Write::Kind::create)
        out.mutable_current_document()->set_exists(false);
    return out;
}

} // namespace velmor::firestore::detail
