/*
 * Converts values, maps and document snapshots to and from a tagged JSON form in which each value
 * is a one-key object whose key names its kind. Each toJson has a matching reader, and both
 * recurse through maps and arrays. The readers return nullopt for any shape they do not expect, so
 * one bad nested value makes the whole map, array or document unreadable. Doubles that JSON cannot
 * hold are written as named strings.
 */
#include "platform/firestore/ValueJson.h"

#include <cmath>
#include <string>

namespace velmor::firestore::detail {

using nlohmann::json;

namespace {

// The three strings written here are the only ones doubleFromJson accepts, so the two functions
// must change together.
json doubleJson(double d) {
    // JSON has no NaN or infinities.
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    return d;
}

// Any JSON number is accepted, integer-shaped ones included, so {"d": 2} reads as 2.0; any other
// string or type gives nullopt.
std::optional<double> doubleFromJson(const json& j) {
    if (j.is_number())
        return j.get<double>();
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN")
            return std::nan("");
        if (s == "Infinity")
            return INFINITY;
        if (s == "-Infinity")
            return -INFINITY;
    }
    return std::nullopt;
}

// Merges the lambdas into one visitor with every operator() in scope, for the std::visit in
// toJson.
template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

} // namespace

json toJson(const Value& value) {
    // Every alternative of Value::Storage needs a lambda here; std::visit does not compile if a
    // kind is left out.
    return std::visit(Overload{
                          [](const Null&) {
                              return json{{"n", nullptr}};
                          },
                          [](bool b) {
                              return json{{"b", b}};
                          },
                          // As text: JSON readers may round large integers through double.
                          [](std::int64_t i) {
                              return json{{"i", std::to_string(i)}};
                          },
                          [](double d) {
                              return json{{"d", doubleJson(d)}};
                          },
                          [](const Timestamp& t) {
                              // A [seconds, nanos] pair, which valueFromJson and documentFromJson
                              // read back by position.
                              return json{{"t", json::array({t.seconds, t.nanos})}};
                          },
                          [](const std::string& s) {
                              return json{{"s", s}};
                          },
                          [](const MapValue& m) {
                              return json{{"m", toJson(m)}};
                          },
                          [](const ArrayValue& a) {
                              json items = json::array();
                              for (const auto& item : a)
                                  items.push_back(toJson(item));
                              return json{{"a", std::move(items)}};
                          },
                          [](const ServerTimestamp&) {
                              return json{{"st", nullptr}};
                          },
                          [](const DeleteField&) {
                              return json{{"del", nullptr}};
                          },
                      },
                      value.storage());
}

std::optional<Value> valueFromJson(const json& j) {
    // Exactly one key: an empty object, or one with a second key, is not a value.
    if (!j.is_object() || j.size() != 1)
        return std::nullopt;
    const auto it = j.begin();
    const std::string& kind = it.key();
    const json& body = it.value();
    try {
        // For "n", "st" and "del" the body is not checked; any body reads as that kind.
        if (kind == "n")
            return Value(Null{});
        if (kind == "b" && body.is_boolean())
            return Value(body.get<bool>());
        // std::stoll throws on text with no leading number or one that overflows 64 bits, and the
        // catch below turns that into nullopt. Text after the digits is ignored, so "12x" reads as
        // 12.
        if (kind == "i" && body.is_string())
            return Value(static_cast<std::int64_t>(std::stoll(body.get<std::string>())));
        if (kind == "d") {
            if (auto d = doubleFromJson(body))
                return Value(*d);
            return std::nullopt;
        }
        // get throws when an element is not a number, and the catch below turns that into nullopt.
        if (kind == "t" && body.is_array() && body.size() == 2)
            return Value(Timestamp{body[0].get<std::int64_t>(), body[1].get<std::int32_t>()});
        if (kind == "s" && body.is_string())
            return Value(body.get<std::string>());
        // The object check for the body is left to mapFromJson.
        if (kind == "m") {
            if (auto m = mapFromJson(body))
                return Value(std::move(*m));
            return std::nullopt;
        }
        if (kind == "a" && body.is_array()) {
            ArrayValue items;
            for (const auto& item : body) {
                auto v = valueFromJson(item);
                if (!v)
                    return std::nullopt;
                items.push_back(std::move(*v));
            }
            return Value(std::move(items));
        }
        if (kind == "st")
            return Value(ServerTimestamp{});
        if (kind == "del")
            return Value(DeleteField{});
    } catch (const std::exception&) {
        // A damaged cache entry reads as nothing.
    }
    // Also reached for a known kind whose body has the wrong type, such as {"b": 1}, and for an
    // unknown kind.
    return std::nullopt;
}

json toJson(const MapValue& map) {
    json object = json::object();
    for (const auto& [key, value] : map)
        object[key] = toJson(value);
    return object;
}

// Reads both document fields and "m" bodies; an empty object gives an empty map.
std::optional<MapValue> mapFromJson(const json& j) {
    if (!j.is_object())
        return std::nullopt;
    MapValue map;
    for (const auto& [key, body] : j.items()) {
        auto v = valueFromJson(body);
        if (!v)
            return std::nullopt;
        map.emplace(key, std::move(*v));
    }
    return map;
}

json toJson(const DocumentSnapshot& document) {
    json j{{"path", document.path}, {"fields", toJson(document.data)}};
    // A snapshot without an updateTime writes no key, and documentFromJson then leaves it empty.
    if (document.updateTime)
        j["updateTime"] = json::array({document.updateTime->seconds, document.updateTime->nanos});
    return j;
}

std::optional<DocumentSnapshot> documentFromJson(const json& j) {
    try {
        if (!j.is_object() || !j.contains("path") || !j.contains("fields"))
            return std::nullopt;
        DocumentSnapshot document;
        document.path = j.at("path").get<std::string>();
        // The id is the text after the last slash, so "events/ABC" gives "ABC"; a path with no
        // slash is its own id.
        const auto slash = document.path.rfind('/');
        document.id = slash == std::string::npos ? document.path : document.path.substr(slash + 1);
        document.exists = true;
        auto fields = mapFromJson(j.at("fields"));
        if (!fields)
            return std::nullopt;
        document.data = std::move(*fields);
        if (j.contains("updateTime")) {
            const auto& t = j.at("updateTime");
            // at throws when there are fewer than two elements, and the catch below makes the
            // whole document unreadable.
            document.updateTime = Timestamp{t.at(0).get<std::int64_t>(), t.at(1).get<std::int32_t>()};
        }
        return document;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace velmor::firestore::detail
