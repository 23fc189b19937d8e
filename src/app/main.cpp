// The blocktide program: the game, the headless runner and the tools.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/ArenaTool.h"
#include "app/EnemyBench.h"
#include "app/GameSetup.h"
#include "app/GameWindow.h"
#include "app/SaveTool.h"
#include "host/Log.h"
#include "host/sdlaudio/SdlAudioDevice.h"
#include "host/world/WorldSetup.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct RunOptions {
    bool headless = false;
    std::optional<uint64_t> frames;
    uint64_t seed = 0;
    std::string scene = "Start";
    bool listScenes = false;
    std::string dataDir;
    std::string configDir;
    bool summary = false;
    bool profile = false;
    std::string window;
    bool fullscreen = false;
    std::string screenshot;
};

int RunGame(const RunOptions& o) {
    bt::EngineOptions eo;
    eo.headless = o.headless;
    eo.seed = o.seed;
    eo.profile = o.profile;
    eo.assetDir = bt::DefaultAssetDir();
    eo.dataDir = o.dataDir.empty() ? bt::Folders::DefaultDataDir() : bt::Path(o.dataDir);
    eo.configDir = o.configDir.empty() ? bt::Folders::DefaultConfigDir() : bt::Path(o.configDir);
    bt::Engine engine(eo);
    if (std::string err = bt::LoadGameData(engine); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    if (o.listScenes) {
        for (const auto& n : engine.Scenes().Names()) std::cout << n << "\n";
        return 0;
    }
    bt::WorldSystems world;
    if (std::string err = bt::CreateWorldSystems(engine, world); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    if (!o.headless) {
        std::string why;
        if (auto speaker = bt::SdlAudioDevice::Open(why)) {
            engine.Audio().SetDevice(std::move(speaker));
        } else {
            bt::Log::Warning("no sound: " + why);
        }
    }
    if (!engine.Scenes().Has(o.scene)) {
        std::cerr << "blocktide: unknown scene '" << o.scene << "'; known scenes:\n";
        for (const auto& n : engine.Scenes().Names()) std::cerr << "  " << n << "\n";
        return 2;
    }
    if (std::string err = engine.LoadScene(o.scene); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    uint64_t frames = 0;
    if (!o.headless) {
        bt::WindowedOptions wo;
        if (!o.window.empty()) wo.size = bt::ParseWindowSize(o.window);
        wo.fullscreen = o.fullscreen;
        wo.screenshotPath = o.screenshot;
        wo.frames = o.frames;
        wo.stop = &g_stop;
        const bt::WindowedResult r = bt::RunGameWindowed(engine, wo);
        if (!r.error.empty()) {
            std::cerr << "blocktide: " << r.error << "\n";
            return 1;
        }
        if (o.summary) std::cout << bt::MakeSummary(engine, r.frames).dump() << std::endl;
        return 0;
    }
    auto next = std::chrono::steady_clock::now();
    while (!engine.QuitRequested() && g_stop == 0 && (!o.frames || frames < *o.frames)) {
        engine.RunFrame();
        ++frames;
        if (!engine.FatalError().empty()) {
            std::cerr << "blocktide: " << engine.FatalError() << "\n";
            return 1;
        }
        if (!o.headless) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    if (o.summary) std::cout << bt::MakeSummary(engine, frames).dump() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Blocktide: a top-down zombie survival shooter."};
    app.set_help_flag("-h,--help", "Print this help and exit");
    RunOptions o;
    app.add_flag("--headless", o.headless, "Run without a window or an audio device");
    app.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::PositiveNumber);
    app.add_option("--seed", o.seed, "Seed of the run's random generator (default 0)");
    app.add_option("--scene", o.scene, "Start in this scene instead of \"Start\"");
    app.add_flag("--list-scenes", o.listScenes, "Print the registered scene names, one a line");
    app.add_option("--data-dir", o.dataDir, "Folder for the save file (default: the XDG data folder)");
    app.add_option("--config-dir", o.configDir, "Folder for the preferences (default: the XDG config folder)");
    app.add_flag("--summary", o.summary, "Print one JSON object describing the run on exit");
    app.add_flag("--profile", o.profile, "Add per-phase frame timings to the summary");
    app.add_option("--window", o.window, "Window size in pixels, e.g. 1280x720 (default: the last size)");
    app.add_flag("--fullscreen", o.fullscreen, "Start fullscreen (F11 switches)");
    app.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file on exit");
    // Tools.
    app.require_subcommand(0, 1);
    CLI::App* save = app.add_subcommand("save", "Read or write a save file");
    save->require_subcommand(1);
    std::string saveFile;
    CLI::App* dump = save->add_subcommand("dump", "Print the save file FILE as JSON");
    dump->add_option("FILE", saveFile, "The save file")->required();
    CLI::App* write = save->add_subcommand("write", "Write the save file FILE from JSON on standard input");
    write->add_option("FILE", saveFile, "The save file")->required();
    bt::ArenaToolOptions arenaOptions;
    CLI::App* arena = app.add_subcommand(
        "arena",
        "Lay out a city block with the shipped templates and print it as JSON. Positions and turns are "
        "world placements before the generator's final 45-degree turn, so they compare with the block "
        "layout rules directly.");
    arena->add_option("--radius", arenaOptions.radius, "R: the grid has 2R + 1 crossings per side (default 2)");
    arena->add_option("--crossing", arenaOptions.crossing, "L: distance between crossings (default 20)");
    arena->add_option("--wall-piece", arenaOptions.wallPiece, "P: length of one wall piece (default 10)");
    arena->add_option("--seed", arenaOptions.seed, "Seed of the random choices (default 0)");
    bt::EnemyBenchOptions benchOptions;
    CLI::App* bench = app.add_subcommand("bench", "Headless benchmarks");
    bench->require_subcommand(1);
    CLI::App* benchEnemies = bench->add_subcommand(
        "enemies", "Frame cost with N enemies chasing the player (no rendering); prints JSON");
    benchEnemies->add_option("--counts", benchOptions.counts, "Enemy counts, e.g. 100,500,1000,2000")->delimiter(',');
    benchEnemies->add_option("--frames", benchOptions.frames, "Measured frames per count")->check(CLI::PositiveNumber);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "blocktide: " << e.what() << "\n" << app.help();
        return 2;
    }
    if (benchEnemies->parsed()) {
        benchOptions.assetDir = bt::DefaultAssetDir();
        return bt::RunEnemyBench(benchOptions, std::cout, std::cerr);
    }
    if (arena->parsed()) return bt::RunArenaTool(arenaOptions, std::cout, std::cerr);
    if (dump->parsed()) return bt::SaveDump(saveFile, std::cout, std::cerr);
    if (write->parsed()) return bt::SaveWrite(saveFile, std::cin, std::cerr);
    if (!o.frames && !o.listScenes) {
        // The headless build has no way to end the game but a frame limit.
        if (o.headless) {
            std::cerr << "blocktide: --headless needs --frames N\n" << app.help();
            return 2;
        }
    }
    if (!o.window.empty() && !bt::ParseWindowSize(o.window)) {
        std::cerr << "blocktide: --window expects WIDTHxHEIGHT (64..16384), got '" << o.window << "'\n";
        return 2;
    }
    if (o.headless && (!o.screenshot.empty() || !o.window.empty() || o.fullscreen)) {
        std::cerr << "blocktide: --window, --fullscreen and --screenshot need a window (drop --headless)\n";
        return 2;
    }
    return RunGame(o);
}
