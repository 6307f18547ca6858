#pragma once
// Memory readings taken every 10 ms on a thread of their own, each tagged with the stretch
// of the run it fell in (set by the run as it goes), so that reading the process's page
// tables is not billed to the GUI thread. A collected heap rises and falls by megabytes
// between collections, so what a run keeps is told by the lowest readings of two
// stretches, not by two single readings.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

template <typename Reading> class MemorySampler {
public:
    explicit MemorySampler(std::function<Reading()> read) : m_read(std::move(read)) {}

    void start() {
        m_samples.clear();
        m_stretch = 0;
        m_thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                m_samples.emplace_back(m_stretch.load(), m_read());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    void set_stretch(int stretch) { m_stretch = stretch; }
    void next_stretch() { ++m_stretch; }
    // Ends the sampling; the readings may be looked at from then on.
    void stop() {
        m_thread.request_stop();
        m_thread.join();
    }

    size_t count() const { return m_samples.size(); }
    // The readings of the stretches [first, last).
    std::vector<Reading> readings(int first, int last) const {
        std::vector<Reading> out;
        for (const auto& [stretch, reading] : m_samples)
            if (stretch >= first && stretch < last) out.push_back(reading);
        return out;
    }

private:
    std::function<Reading()> m_read;
    std::vector<std::pair<int, Reading>> m_samples;
    std::atomic<int> m_stretch{0};
    std::jthread m_thread;
};
