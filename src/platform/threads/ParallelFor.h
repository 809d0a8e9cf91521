#pragma once

#include <cstddef>
#include <functional>

#include "platform/threads/ThreadPool.h"

namespace Platform {

// Runs body(0) .. body(count - 1) on the calling thread and at most `threads - 1` workers of the shared
// pool (0: as many as it has), each taking the next index as it becomes free; returns when all have
// run. The caller works through the indices itself, so a call from a pool worker, or with every worker
// busy, still finishes. The first failure thrown is rethrown here once every index has run. Without
// worker threads (a browser page) everything runs on the caller.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t threads = 0);

}  // namespace Platform
