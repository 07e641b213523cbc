#include "platform/firestore/Write.h"

namespace velmor::firestore {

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

} // namespace velmor::firestore
