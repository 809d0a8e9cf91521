#pragma once

#include <cstddef>
#include <functional>

namespace Platform {

// The cores this process may run on, which a pinned or confined process has fewer of than the machine
// (1 in a browser page, which has no worker threads).
std::size_t UsableCores();

// Runs body(0) .. body(count - 1) on the calling thread and at most `threads - 1` helpers (0: one per
// core this process may use), each taking the next index as it becomes free; returns when all have run. The
// first failure thrown is rethrown here once every index has been taken. Without worker threads (a browser
// page) everything runs on the caller.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t threads = 0);

}  // namespace Platform
