#pragma once

#include <cstddef>
#include <functional>

// Runs task(0) .. task(count - 1), each once, on this thread and on as many
// others as there are more cores (four threads at most), and returns when
// all have run. Tasks are taken in order as threads become free. When a
// task throws, no further task starts, and the first exception is thrown
// here once every thread has stopped.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& task);
