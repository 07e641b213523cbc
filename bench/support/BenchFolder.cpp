/*
 * Returns $VELMOR_BENCH_DIR in the local encoding when set and non-empty, else velmor-bench under
 * the temporary folder.
 */
#include "bench/support/BenchFolder.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace velmor::bench {

QString benchFolder() {
    const QByteArray set = qgetenv("VELMOR_BENCH_DIR");
    return set.isEmpty() ? QDir::tempPath() + u"/velmor-bench"_s : QString::fromLocal8Bit(set);
}

} // namespace velmor::bench
