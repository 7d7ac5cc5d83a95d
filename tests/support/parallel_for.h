#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testsupport {

// Calls body(i) for every i in [0, count) on all cores. The body must be
// safe to run concurrently for different i.
template <typename Body> void parallelFor(std::size_t count, Body body)
{
    std::atomic<std::size_t> next {0};
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                body(i);
        });
    for (std::thread& t : threads)
        t.join();
}

}   // namespace testsupport
