// The cost of one analytics event on the frame thread: formatting the line
// into a queue slot and waking the writer. The baseline formats only the
// event's timestamp, the part every event pays for whatever the queue does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "host/AnalyticsService.h"

namespace {

std::filesystem::path BenchFolder() {
    return std::filesystem::temp_directory_path() / ("bt-bench-analytics-" + std::to_string(::getpid()));
}

void BM_TimestampOnly(benchmark::State& state) {
    std::string line;
    line.reserve(bt::AnalyticsService::SLOT_BYTES);
    for (auto _ : state) {
        line.clear();
        bt::AnalyticsService::AppendTimestamp(line);
        benchmark::DoNotOptimize(line.data());
    }
}

// Sends one kind of event per iteration. The queue is drained outside the
// timing every 512 events, so no event is dropped and the slots are reused
// as in a long run.
template <typename Send>
void SendEvents(benchmark::State& state, Send send) {
    const std::filesystem::path folder = BenchFolder();
    {
        bt::AnalyticsService s({.folder = folder, .capacity = 1024});
        int32_t i = 0;
        for (auto _ : state) {
            send(s, i);
            if (++i % 512 == 0) {
                state.PauseTiming();
                s.Flush();
                state.ResumeTiming();
            }
        }
        s.Flush();
        state.counters["dropped"] = static_cast<double>(s.Dropped());
        state.counters["written"] = static_cast<double>(s.Written());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A level's end: three integers.
void BM_CustomLevelCompleted(benchmark::State& state) {
    SendEvents(state, [](bt::AnalyticsService& s, int32_t i) {
        s.Custom("LevelCompleted", {{"levelNumber", 7}, {"timeMoves", i}, {"waveNumber", 12}});
    });
}

// A shop purchase: one string parameter with Chinese text and a quote to escape.
void BM_CustomBoughtShopItem(benchmark::State& state) {
    SendEvents(state, [](bt::AnalyticsService& s, int32_t) {
        s.Custom("BoughtShopItem", {{"shopItemName", std::string_view("霰弹枪 \"M4\"")}});
    });
}

}  // namespace

BENCHMARK(BM_TimestampOnly);
BENCHMARK(BM_CustomLevelCompleted);
BENCHMARK(BM_CustomBoughtShopItem);
BENCHMARK_MAIN();
