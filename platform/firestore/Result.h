#pragma once

#include "platform/firestore/Error.h"

#include <utility>
#include <variant>

namespace velmor::firestore {

// The outcome of one client operation: a value or the database's error. Callbacks get
// one of these instead of an exception, since nothing may be thrown across the
// executor boundary.
template <typename T> class Result {
public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : storage_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return storage_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T& value() & { return std::get<0>(storage_); }
    const T& value() const& { return std::get<0>(storage_); }
    T&& value() && { return std::get<0>(std::move(storage_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only when !ok().
    const Error& error() const { return std::get<1>(storage_); }

private:
    std::variant<T, Error> storage_;
};

// An operation that yields nothing but may fail (writes).
template <> class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // Only when !ok().
    const Error& error() const { return error_; }

private:
    Error error_;
    bool ok_ = true;
};

} // namespace velmor::firestore
