#pragma once

#include <QString>

namespace velmor::bench {

// Where benchmarks keep what they make for their runs and find it again:
// $VELMOR_BENCH_DIR, by default velmor-bench in the temporary folder.
QString benchFolder();

} // namespace velmor::bench
