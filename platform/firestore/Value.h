#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace velmor::firestore {

// A point in time as the database stores it: seconds and nanoseconds since the Unix epoch.
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// Write-only markers: the server fills in its own time / the field is removed.
struct ServerTimestamp {
    friend bool operator==(const ServerTimestamp&, const ServerTimestamp&) = default;
};
struct DeleteField {
    friend bool operator==(const DeleteField&, const DeleteField&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

class Value;
using MapValue = std::map<std::string, Value>;
using ArrayValue = std::vector<Value>;

// One field value of a document. Integers and doubles stay distinct kinds, as the
// database keeps them: readers that want a whole number must not accept 2.5.
class Value {
public:
    using Storage = std::variant<Null, bool, std::int64_t, double, Timestamp, std::string, MapValue,
                                 ArrayValue, ServerTimestamp, DeleteField>;

    Value() = default;
    Value(Null) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : storage_(i) {}
    Value(double d) : storage_(d) {}
    Value(Timestamp t) : storage_(t) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(MapValue m) : storage_(std::move(m)) {}
    Value(ArrayValue a) : storage_(std::move(a)) {}
    Value(ServerTimestamp s) : storage_(s) {}
    Value(DeleteField d) : storage_(d) {}

    template <typename T> bool is() const { return std::holds_alternative<T>(storage_); }
    // nullptr when the value is of another kind.
    template <typename T> const T* get() const { return std::get_if<T>(&storage_); }

    const Storage& storage() const { return storage_; }
    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage storage_;
};

} // namespace velmor::firestore
