#pragma once

#include <QRandomGenerator>
#include <QString>

namespace velmor::bench {

// `count` words of a fixed list, the first capitalised: a made-up title or artist name.
QString phrase(QRandomGenerator& random, int count);

} // namespace velmor::bench
