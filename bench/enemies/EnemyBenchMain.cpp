// bench_enemies [--counts 100,500,1000,2000] [--frames N]: runs the enemy
// benchmark on the source tree's data folder.

#include <iostream>

#include <CLI/CLI.hpp>

#include "app/EnemyBench.h"

int main(int argc, char** argv) {
    CLI::App app{"Enemy benchmark"};
    bt::EnemyBenchOptions o;
    o.assetDir = std::filesystem::path(BT_SOURCE_DIR) / "data";
    app.add_option("--counts", o.counts, "Enemy counts")->delimiter(',');
    app.add_option("--frames", o.frames, "Measured frames per count")->check(CLI::PositiveNumber);
    app.add_option("--warmup", o.warmupFrames, "Frames before measuring")->check(CLI::NonNegativeNumber);
    CLI11_PARSE(app, argc, argv);
    return bt::RunEnemyBench(o, std::cout, std::cerr);
}
