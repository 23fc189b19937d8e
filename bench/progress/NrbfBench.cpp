// Saving and loading a typical save file: 3 worlds, 13 weapons, 6 upgrades.
#include <benchmark/benchmark.h>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"

namespace {

// Builds the same save on each call, so the save, load and JSON timings below all describe equal
// input.
bt::nrbf::PlayerData TypicalSave() {
    bt::nrbf::PlayerData data;
    data.Coins = 48210;
    data.activeWorldsCount = 3;
    data.activeCharacter = "Mira";
    // Only the first of the ten numbers depends on n (120, 240, 360), and n is also passed as the
    // state's last value, so the three worlds stay distinct.
    for (int32_t n = 1; n <= 3; ++n) {
        data.AddWorldState(bt::nrbf::WorldState{{120 * n, 85, 240, 310, 95, 400, 515, 60, 720, 1}, n});
    }
    for (const char* weapon : {"pistol", "shotgun", "uzi", "rifle", "sniper", "rocket", "flamer", "laser",
                               "minigun", "crossbow", "grenade", "taser", "railgun"}) {
        data.AddWeapon(weapon);
    }
    for (const char* character : {"Tavik", "Mira", "Oskar"}) {
        data.AddCharacter(character);
    }
    for (const char* upgrade : {"health", "armor", "speed", "ammo", "shotgun_damage", "uzi_rate"}) {
        data.SetUpgrade(upgrade, 2);
    }
    return data;
}

// The save is built once outside the loop, so only Write is timed, including the allocation of a
// fresh vector per iteration.
void BM_SaveTypical(benchmark::State& state) {
    const bt::nrbf::PlayerData data = TypicalSave();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> stream = bt::nrbf::NrbfWriter::Write(data);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveTypical)->Unit(benchmark::kMicrosecond);

// The stream is written before timing starts and reused, so the loop measures reading alone.
void BM_LoadTypical(benchmark::State& state) {
    const std::vector<uint8_t> stream = bt::nrbf::NrbfWriter::Write(TypicalSave());
    for (auto _ : state) {
        bt::nrbf::ReadResult result = bt::nrbf::NrbfReader::ReadPlayerData(stream);
        // SkipWithError does not leave the loop by itself, so the break is needed to keep an empty
        // Data from being dereferenced below.
        if (!result.Data) {
            state.SkipWithError(result.Error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.Data->Coins);
    }
}
BENCHMARK(BM_LoadTypical)->Unit(benchmark::kMicrosecond);

// Times both halves together: building the JSON tree and turning it into text.
void BM_DumpTypicalToJson(benchmark::State& state) {
    const bt::nrbf::PlayerData data = TypicalSave();
    for (auto _ : state) {
        std::string text = bt::nrbf::PlayerDataJson::ToJson(data).dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_DumpTypicalToJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
