// The blocktide program: the game, the headless runner and the tools.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/ArenaTool.h"
#include "app/Balance.h"
#include "app/DataRoot.h"
#include "app/DisplayCheck.h"
#include "app/EnemyBench.h"
#include "app/GameSetup.h"
#include "app/GameWindow.h"
#include "app/InputScript.h"
#include "app/LevelRange.h"
#include "app/LevelScenes.h"
#include "app/Loadout.h"
#include "app/NumberArgument.h"
#include "app/Replay.h"
#include "app/SaveTool.h"
#include "app/ScriptRunner.h"
#include "app/Services.h"
#include "app/TempFolder.h"
#include "autoplay/Autoplay.h"
#include "host/Log.h"
#include "host/http/ReportServer.h"
#include "host/input/Screen.h"
#include "host/render/RenderSettings.h"
#include "host/sdlaudio/SdlAudioDevice.h"
#include "progress/GameControl.h"

namespace {

#ifndef BT_VERSION
// Must be a string literal, because the version output joins it to its neighbours at compile time.
// It is also the version that goes into a recording's setup.
#define BT_VERSION "0"
#endif

// Bounds --frames of the game and of each balance run; the help texts spell the number out and
// have to change with it.
constexpr uint64_t MAX_FRAMES = 10'000'000;
// Shared by the benchmark's --frames and --warmup, whose help texts quote it.
constexpr uint64_t MAX_BENCH_FRAMES = 100'000;
// Applied to each entry of --counts and --fire-counts, not to their sum.
constexpr uint64_t MAX_BENCH_ENEMIES = bt::EnemyBenchOptions::MAX_ENEMIES;
constexpr const char* HELP_HINT = "Run with --help for more information.";

// The one thing shared with the signal handler: it sets the flag and the loops poll it between
// frames. volatile sig_atomic_t is the type the language lets a handler write, so keep it and do
// any real work in the loops. Nothing sets it back to 0.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// The command line of a game run. main fills and checks it; RunGame takes a copy, in which a
// replay overwrites the seed, scene and loadout, and the window size if none was given.
struct RunOptions {
    bool headless = false;
    // Unset means no limit. main refuses that for a headless run unless it lists scenes or plays a
    // recording.
    std::optional<uint64_t> frames;
    uint64_t seed = 0;
    std::string scene = "Start";
    bool listScenes = false;
    std::string dataDir;
    std::string configDir;
    bt::Path assetDir;
    bool summary = false;
    bool autoplay = false;
    bool profile = false;
    std::string window;
    std::string quality;  // "low" or "high", remembered in the preferences
    bool fullscreen = false;
    std::string screenshot;
    // Windowed frames advance 1/60 s each, as headless ones do.
    bool fixedStep = false;
    std::string input;
    std::string script;
    // The weapons of a level started directly; "pistol" alone when not given.
    std::optional<bt::Loadout> loadout;
    // Overrides of services.json, in the order given, then the report server.
    std::vector<std::string> services;
    // Unset keeps the server that services.json and the overrides name; an empty text is a value
    // of its own and is passed on.
    std::optional<std::string> reportServer;
    // The code tests for "skip" alone, so "" and "watch" behave alike.
    std::string ads;  // "", "watch" or "skip"
    // The run's input is written here as it enters the game.
    std::string record;
    // The run plays this recording instead of the devices; --replay-force
    // plays one made by another version or with other data.
    std::string replay;
    bool replayForce = false;
};

// Exit code 2 with one line and the hint to --help.
int UsageError(const std::string& line) {
    std::cerr << "blocktide: " << line << "\n" << HELP_HINT << "\n";
    return 2;
}

// Returns the exit code: 0 for a good run, 1 for a failure, 2 for wrong use such as an unknown
// scene. The steps build on each other: the replay settles the data folder the engine is made
// with, the engine's templates check the loadout, and the composed systems supply the input that
// autoplay, scripts, recorder and player work through. Objects declared later are destroyed first,
// so moving a declaration also changes the teardown.
int RunGame(RunOptions o) {
    // A replay starts as its recording did: seed, scene and loadout.
    std::optional<bt::ReplayData> replayData;
    // Describes this run, both for comparing with a recording and for the header of a new one. It
    // is filled in two steps: version and hashes first, then seed, scene and loadout once a replay
    // may have replaced them.
    bt::ReplaySetup here;
    here.version = BT_VERSION;
    const bt::Path dataDir = o.dataDir.empty() ? bt::Folders::DefaultDataDir() : bt::Path(o.dataDir);
    const bt::Path saveFile = dataDir / bt::GameControl::SAVE_FILE_NAME;
    // The hashes serve a comparison or a recording, and a windowed run that is not a replay always
    // records. A headless run that does neither skips reading the files.
    if (!o.replay.empty() || !o.record.empty() || !o.headless) {
        std::string err;
        here.dataHash = bt::DataContentHash(o.assetDir, err);
        // Taken before the engine exists, so it describes the save as the run finds it.
        if (err.empty()) here.saveHash = bt::SaveFileHash(saveFile, err);
        if (!err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    if (!o.replay.empty()) {
        replayData.emplace();
        bt::ReplaySetup recorded;
        std::string err = bt::ReadReplayFile(o.replay, *replayData);
        if (err.empty()) err = bt::ReadReplaySetup(replayData->header, recorded);
        if (!err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
        // At this point here holds just the version and the two hashes. Its seed, scene and
        // loadout are still unset, so they can play no part in the comparison.
        if (std::string differs = bt::ReplayMismatch(recorded, here); !differs.empty()) {
            if (!o.replayForce) {
                std::cerr << "blocktide: " << o.replay << ": " << differs << " (--replay-force plays it anyway)\n";
                return 1;
            }
            bt::Log::Warning(o.replay + ": " + differs + "; playing it anyway");
        }
        // A recording that was cut short is still played, with a warning that gives the reason.
        if (!replayData->cutShort.empty()) bt::Log::Warning(o.replay + ": " + replayData->cutShort);
        o.seed = recorded.seed;
        o.scene = recorded.scene;
        o.loadout = recorded.loadout;
        // A size given with --window wins. Otherwise a recorded screen of [1280, 720] becomes
        // "1280x720", in the form the option would have had. A header without a pair of whole
        // numbers is passed over, and a size that ParseWindowSize refuses is cleared, which leaves
        // the remembered size in charge.
        if (o.window.empty() && replayData->header.contains("screen")) {
            const nlohmann::json& screen = replayData->header["screen"];
            if (screen.is_array() && screen.size() == 2 && screen[0].is_number_integer() &&
                screen[1].is_number_integer()) {
                o.window = std::to_string(screen[0].get<int>()) + "x" + std::to_string(screen[1].get<int>());
                if (!bt::ParseWindowSize(o.window)) o.window.clear();
            }
        }
    }
    // A replay plays on a copy of the save it started from, so the user's
    // save stays as it was (leaving a level writes it).
    std::optional<bt::TempFolder> replayDataDir;
    if (replayData) {
        // Declared outside this block and before the engine, so the folder is removed after the
        // engine that uses it is gone.
        replayDataDir.emplace("blocktide-replay");
        std::error_code ec;
        for (const bt::Path& f : bt::SaveFiles(saveFile)) {
            // After the first error the remaining files are skipped, so ec still holds that error
            // for the message. A file that does not exist is no error: without any save the replay
            // starts on an empty folder.
            if (replayDataDir->Ok() && !ec && std::filesystem::exists(f, ec)) {
                std::filesystem::copy_file(f, replayDataDir->Get() / f.filename(), ec);
            }
        }
        if (!replayDataDir->Ok() || ec) {
            std::cerr << "blocktide: cannot copy the save for the replay: "
                      << (replayDataDir->Ok() ? ec.message() : replayDataDir->Error()) << "\n";
            return 1;
        }
    }
    here.seed = o.seed;
    here.scene = o.scene;
    here.loadout = o.loadout.value_or(bt::Loadout{});
    bt::EngineOptions eo;
    eo.headless = o.headless;
    eo.seed = o.seed;
    eo.profile = o.profile;
    eo.assetDir = o.assetDir;
    // In a replay the copy's folder takes the place of the data folder. The config folder below
    // stays the same, so preferences changed during a replay are still the user's own.
    eo.dataDir = replayDataDir ? replayDataDir->Get() : dataDir;
    eo.configDir = o.configDir.empty() ? bt::Folders::DefaultConfigDir() : bt::Path(o.configDir);
    bt::Engine engine(eo);
    if (std::string err = bt::LoadGameData(engine); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    // Needs the engine with its game data but no services, sound or window, so it leaves before
    // those are opened.
    if (o.listScenes) {
        for (const auto& n : engine.Scenes().Names()) std::cout << n << "\n";
        return 0;
    }
    // The loadout is checked before anything is opened for the run.
    std::vector<bt::WorldLevels> worlds;
    if (std::string err = bt::ReadWorldLevels(o.assetDir, worlds); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    const bool isLevel = bt::IsLevelSceneName(worlds, o.scene);
    const bt::Loadout loadout = o.loadout.value_or(bt::Loadout{});
    if (isLevel) {
        // The weapon names are checked against the loaded templates, which is why this cannot
        // happen while the command line is parsed. The default loadout passes through the same
        // check.
        if (std::string bad = bt::CheckLoadoutWeapons("--loadout", loadout, bt::KnownWeapons(engine.Templates()));
            !bad.empty()) {
            return UsageError(bad);
        }
    } else if (o.loadout && engine.Scenes().Has(o.scene)) {
        return UsageError("--loadout needs --scene of a level (\"<World> <n>\"), got '" + o.scene + "'");
    }
    // The outside services: services.json in the config folder, then the
    // command line's overrides.
    bt::ServicesConfig services;
    if (std::string err = services.Load(engine.Files(), eo.configDir); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    // Applied in the order given, so of two assignments to the same key the later one is applied
    // last.
    for (const std::string& assignment : o.services) {
        if (std::string err = services.Override(assignment); !err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    // Comes after the file and the --service values, so this option has the last word on the
    // server.
    if (o.reportServer) {
        if (std::string err = services.SetReportServer(*o.reportServer, "--report-server"); !err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    // Assigned on every run, so --ads alone decides it, whatever the steps above have set.
    services.adNetwork.skipVideos = o.ads == "skip";
    // The script is read and checked before anything is opened for the run.
    std::vector<bt::ScriptAction> scriptActions;
    if (!o.script.empty()) {
        if (std::string err = bt::LoadScript(engine.Files(), o.script, scriptActions); !err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    // Every system of the run but the window's: world, input, UI.
    std::string setupError;
    // The input and UI objects in here are handed to autoplay, script runner, recorder and player
    // below. Keep this declared before them, so that it is destroyed after them.
    const std::unique_ptr<bt::GameSystems> systems = bt::ComposeGameSystems(engine, setupError);
    if (!systems) {
        std::cerr << "blocktide: " << setupError << "\n";
        return 1;
    }
    if (!o.headless) {
        // Said before anything else is opened for the window.
        if (std::string why = bt::NoDisplayReason(); !why.empty()) {
            std::cerr << "blocktide: " << why << "\n";
            return 1;
        }
        std::string why;
        // Always a speaker: without a device it plays silently and keeps looking for one.
        std::unique_ptr<bt::SdlAudioDevice> speaker = bt::SdlAudioDevice::Open(why);
        if (!speaker->Connected()) bt::Log::Warning("no sound device, playing silently until one is found: " + why);
        engine.Audio().SetDevice(std::move(speaker));
    }
    // Nothing below uses the variable; its lifetime is what keeps the services running. Declared
    // after the engine, it goes first on every return from here on.
    const bt::GameServices gameServices(engine, services);
    // Exits with 2 as UsageError does, but prints the scene names in place of the hint to --help.
    if (!engine.Scenes().Has(o.scene)) {
        std::cerr << "blocktide: unknown scene '" << o.scene << "'; known scenes:\n";
        for (const auto& n : engine.Scenes().Names()) std::cerr << "  " << n << "\n";
        return 2;
    }
    if (isLevel) {
        // A level started directly plays with the loadout of the command
        // line, which the menu's loadout panel would otherwise have chosen.
        if (std::string err = bt::PutLoadoutIntoProgress(engine, loadout); !err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    if (std::string err = engine.LoadScene(o.scene); !err.empty()) {
        std::cerr << "blocktide: " << err << "\n";
        return 1;
    }
    // The built-in player drives the run through the synthetic input until it ends.
    std::unique_ptr<bt::Autoplay> autoplay;
    if (o.autoplay) autoplay = bt::StartAutoplay(engine, systems->synthetic, o.seed);
    if (!o.input.empty()) {
        if (std::string err = bt::LoadInputScript(o.input, systems->synthetic); !err.empty()) {
            std::cerr << "blocktide: " << err << "\n";
            return 1;
        }
    }
    // The script's actions run on the frames after the UI's, through the same
    // synthetic input; it plays a level itself when it says "autoplay on".
    std::unique_ptr<bt::ScriptRunner> script;
    if (!o.script.empty()) {
        bt::ScriptRunner::Setup setup;
        setup.where = o.script;
        // The runner owns the actions from here on; scriptActions must not be read again.
        setup.actions = std::move(scriptActions);
        // Holds worlds by reference, which works because worlds is declared earlier and outlives
        // the runner.
        setup.isLevel = [&worlds](const std::string& name) { return bt::IsLevelSceneName(worlds, name); };
        setup.seed = o.seed;
        script = std::make_unique<bt::ScriptRunner>(engine, systems->synthetic, systems->ui, std::move(setup));
    }
    // Every windowed run is recorded in memory, so F9 can write it from its
    // start; --record writes it to the file from the first frame.
    std::unique_ptr<bt::ReplayRecorder> recorder;
    std::unique_ptr<bt::ReplayPlayer> player;
    // A run has a player or a recorder, not both, and a headless run without --record or --replay
    // has neither. Code below tests the pointers for null instead of asking the options again.
    if (replayData) {
        player = std::make_unique<bt::ReplayPlayer>(engine, systems->input, std::move(*replayData));
    } else if (!o.record.empty() || !o.headless) {
        // The header is made here because here and the screen size are settled by now.
        recorder = std::make_unique<bt::ReplayRecorder>(
            engine, systems->input, bt::MakeReplayHeader(here, bt::Screen::Width(), bt::Screen::Height()));
        if (!o.record.empty()) {
            if (std::string err = recorder->Attach(o.record); !err.empty()) {
                std::cerr << "blocktide: " << err << "\n";
                return 1;
            }
        }
    }
    // Completes the --record file. It does nothing for a run recorded in memory alone, or when the
    // recorder is no longer attached to a file.
    const auto finishRecording = [&] {
        if (recorder && !o.record.empty() && recorder->Attached()) recorder->Finish();
    };
    // From here on an interrupt just sets g_stop: the loop ends after the frame under way, and the
    // recording and the summary are still written.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Made before the first frame so that it is there for the whole run, and read when the summary
    // is written.
    const bt::LevelWinClock winClock(engine);
    // Builds the summary as one line of JSON: the engine's figures, then the level wins, then the
    // parts of a script or a replay when there is one. Call it after finishScript, which can still
    // make the script fail and so change "scriptLine".
    auto summary = [&](uint64_t frames) {
        nlohmann::json j = bt::MakeSummary(engine, frames);
        winClock.WriteSummary(j);
        if (script) {
            // The line of the action that failed, null when the script ran through.
            const std::optional<int> line = script->FailedLine();
            j["scriptLine"] = line ? nlohmann::json(*line) : nlohmann::json(nullptr);
        }
        if (player) player->WriteSummary(j);
        return j.dump();
    };
    // A script that did not reach its end fails on the action under way.
    auto finishScript = [&](uint64_t frames) {
        // Gives the exit code for the script: 0 without one or when it ran through, else 1 with
        // its error printed. The reasons are tried in order, so with --frames 600 and 600 frames
        // run the limit is named even if the game quit on that last frame. RunEnded is told in
        // every case, and Failed() decides afterwards.
        if (!script) return 0;
        if (g_stop != 0) {
            script->RunEnded("the run was interrupted");
        } else if (o.frames && frames >= *o.frames) {
            script->RunEnded("the frame limit (--frames " + std::to_string(*o.frames) +
                             ") came before the script's end");
        } else {
            script->RunEnded("the game quit before the script's end");
        }
        if (!script->Failed()) return 0;
        std::cerr << "blocktide: " << script->Error() << "\n";
        return 1;
    };
    uint64_t frames = 0;
    if (!o.headless) {
        bt::WindowedOptions wo;
        // Stored before the window opens, because the windowed run takes its quality from the
        // preferences when it sets up the renderer.
        if (const auto q = bt::render::ParseQuality(o.quality)) bt::render::RememberQuality(engine.Prefs(), *q);
        if (!o.window.empty()) wo.size = bt::ParseWindowSize(o.window);
        wo.fullscreen = o.fullscreen;
        wo.screenshotPath = o.screenshot;
        wo.frames = o.frames;
        // The same step the headless loop uses, which is what lets a seed play alike in both.
        if (o.fixedStep) wo.fixedStep = eo.fixedRealDeltaTime;
        wo.stop = &g_stop;
        if (script) {
            wo.onReady = [&script](bt::render::GlRenderer& r) { script->SetRenderer(&r); };
            wo.afterFrame = [&script] { script->AfterFrame(); };
        }
        // This afterFrame would replace the script's, but the two cannot meet: main refuses
        // --script together with --replay.
        if (player) {
            wo.beforeFrame = [&player](float& dt) { return player->BeforeFrame(dt); };
            wo.afterFrame = [&player] { player->AfterFrame(); };
        }
        bt::GameWindowReplay replay;
        // Null during a replay, when playback is set instead.
        replay.recorder = recorder.get();
        replay.playback = player != nullptr;
        const bt::WindowedResult r = bt::RunGameWindowed(*systems, wo, replay);
        // Done before the error check, so a windowed run that failed still gets its recording
        // completed.
        finishRecording();
        // The renderer is gone once the windowed run returns, so the script must drop its pointer
        // to it.
        if (script) script->SetRenderer(nullptr);
        if (!r.error.empty()) {
            std::cerr << "blocktide: " << r.error << "\n";
            return 1;
        }
        // Runs before the summary, which reports the line of the failed action.
        const int code = finishScript(r.frames);
        if (o.summary) std::cout << summary(r.frames) << std::endl;
        return code;
    }
    // Headless: as fast as it goes, each frame 1/60 s of real time (a
    // replay's frames take their recorded times).
    while (!engine.QuitRequested() && g_stop == 0 && (!o.frames || frames < *o.frames)) {
        // Set afresh for each frame, because the player may overwrite it with a recorded time.
        // Everything after that, the recorder included, uses the value the frame really ran with.
        float dt = eo.fixedRealDeltaTime;
        // False ends the run before the frame, so the frame is not counted.
        if (player && !player->BeforeFrame(dt)) break;
        // The recorder's two calls must enclose RunFrame directly; the script acts after them,
        // when the frame is already recorded.
        if (recorder) recorder->BeforeFrame();
        engine.RunFrame(dt);
        if (recorder) recorder->AfterFrame(dt);
        if (player) player->AfterFrame();
        ++frames;
        if (script) script->AfterFrame();
        // A fatal error ends the run with 1 right away, without a summary.
        if (!engine.FatalError().empty()) {
            std::cerr << "blocktide: " << engine.FatalError() << "\n";
            return 1;
        }
    }
    finishRecording();
    const int code = finishScript(frames);
    if (o.summary) std::cout << summary(frames) << std::endl;
    return code;
}

// The reference report server until SIGINT or SIGTERM; one line per request.
int RunReportServer(const bt::ReportServerOptions& options) {
    // The server's callback may print from another thread while this one prints the address, so
    // both take the lock to keep lines whole. Declared before the server, the mutex outlives the
    // callback that refers to it.
    std::mutex out;
    bt::ReportServer server(options, [&out](const std::string& line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    });
    if (std::string err = server.Start(); !err.empty()) {
        std::cerr << "blocktide: report-server: " << err << "\n";
        return 1;
    }
    {
        std::lock_guard lock(out);
        // endl flushes, so a program reading this through a pipe learns the address at once. With
        // --port 0 this line is how it finds out the port.
        std::cout << "report server listening on " << server.BaseUrl() << std::endl;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (g_stop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reached about 50 ms after a signal at the latest, as the loop above sleeps that long between
    // looks at the flag.
    server.Stop();
    return 0;
}

// This program's own file, for the balance tool's runs.
bt::Path ThisProgram(const char* argv0) {
    std::error_code ec;
    // On Linux this link names the running file however it was started, even through PATH. Without
    // it, argv[0] is resolved against the current folder.
    bt::Path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self;
}

// "unknown <what> '<name>'; known: a, b" for a tool that was given a
// subcommand it does not have, or "<what> needs one of: a, b" for none.
int UnknownSubcommand(CLI::App& parent, const std::string& what) {
    std::string known;
    // An empty filter makes CLI11 return all the registered subcommands, not just the parsed ones.
    // For "save" this builds "dump, write".
    for (const CLI::App* sub : parent.get_subcommands({}))
        known += (known.empty() ? "" : ", ") + sub->get_name();
    // The first leftover word is taken as the mistyped command: "save dmp" gives "unknown save
    // command 'dmp'; known: dump, write", and a bare "save" gives "save needs a command: dump,
    // write".
    const std::vector<std::string> rest = parent.remaining();
    if (rest.empty()) return UsageError(parent.get_name() + " needs a command: " + known);
    return UsageError("unknown " + what + " '" + rest.front() + "'; known: " + known);
}

}  // namespace

// Declares all options, parses them once, then checks values and picks the job. The report server
// and the save tools run before the data folder is looked for, since they do not need it; the
// benchmark, balance and arena tools follow, and what remains is the game. Wrong use ends with 2
// through UsageError.
int main(int argc, char** argv) {
    CLI::App app{"Blocktide: a top-down zombie survival shooter."};
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", "blocktide " BT_VERSION, "Print the version and exit");
    // Unknown words and options are reported here, in one line each.
    app.allow_extras();
    RunOptions o;
    // Numbers are read as text, so that the checks further down can name the option and its range
    // in one line. Empty text means the option was not given.
    std::string framesText, seedText, dataRoot;
    app.add_flag("--headless", o.headless, "Run without a window or an audio device (needs --frames)");
    app.add_option("--frames", framesText, "Stop after N frames, 1 to 10000000 (default: run until quit)")
        ->type_name("N");
    app.add_option("--seed", seedText, "Seed of the run's random generator, 0 to 2^64-1 (default 0)")
        ->type_name("N");
    app.add_option("--scene", o.scene, "Start in this scene (default \"Start\")");
    std::string loadoutText;
    // The option itself is kept because its count tells an empty text that was given from an
    // option left out, which the text alone cannot. The same holds for the other kept options that
    // are asked for their count.
    CLI::Option* loadoutOption = app.add_option("--loadout", loadoutText,
                   "Weapons of a level started with --scene, PRIMARY,SECONDARY,SPECIAL; an empty entry leaves "
                   "that slot empty (default \"pistol\")")
        ->type_name("LIST");
    app.add_flag("--list-scenes", o.listScenes, "Print the registered scene names, one a line");
    app.add_option(
           "--data-root", dataRoot,
           "Folder of the game's data (default: $BT_DATA, else ../share/blocktide beside the program)")
        ->type_name("DIR");
    app.add_option("--data-dir", o.dataDir, "Folder for the save file (default: the XDG data folder)");
    app.add_option("--config-dir", o.configDir,
                   "Folder for the preferences (default: the XDG config folder)");
    app.add_flag("--summary", o.summary, "Print one JSON object describing the run on exit");
    app.add_flag("--autoplay", o.autoplay,
                  "Let the built-in player play (through the same controls as a person, seeded by --seed)");
    app.add_flag("--profile", o.profile, "Add per-phase frame timings to the summary (needs --summary)");
    app.add_option("--window", o.window,
                   "Window size in pixels, e.g. 1280x720 (default: the last size, else 1280x720)");
    app.add_flag("--fullscreen", o.fullscreen, "Start fullscreen (F11 switches)");
    app.add_option("--quality", o.quality,
                   "Rendering quality, remembered for later runs: high (shadows) or low (for weak machines)")
        ->check(CLI::IsMember({"low", "high"}));
    app.add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file on exit");
    app.add_flag("--fixed-step", o.fixedStep,
                 "Advance every windowed frame by 1/60 s, so a seed plays as it does headless");
    app.add_option("--input", o.input,
                   "Drive the run from a JSON file of steps: [{\"frame\": N, \"press\": \"ObjectName\"} or "
                   "{\"frame\": N, \"key\": \"Escape\"}, ...]")
        ->type_name("FILE");
    CLI::Option* scriptOption =
        app.add_option("--script", o.script,
                       "Run the actions of a text file, one a line: press NAME, wait N [frames], until NAME, "
                       "expect NAME TEXT, autoplay on|off, screenshot PATH, quit (README: Scripts)")
            ->type_name("FILE");
    app.add_option("--record", o.record, "Write the run's input to FILE as it plays, for --replay")
        ->type_name("FILE");
    app.add_option("--replay", o.replay,
                   "Play the recording FILE instead of the devices, with its seed, scene, loadout and frame "
                   "times, to its end (headless or in a window), on a copy of the save it started from")
        ->type_name("FILE");
    app.add_flag("--replay-force", o.replayForce,
                 "Play a recording made by another version, with other data or from another save anyway");
    std::string reportServerText;
    CLI::Option* reportServerOption =
        app.add_option("--report-server", reportServerText,
                       "Ask this report server (HOST:PORT, \"\" for none) about the ad window and banners "
                       "(default: services.json)")
            ->type_name("HOST:PORT");
    app.add_option(
           "--service", o.services,
           "Override a value of services.json, e.g. adNetwork.videoSeconds=2 or PackageType=0 (repeatable)")
        ->type_name("KEY=VALUE");
    app.add_option("--ads", o.ads,
                   "watch: rewarded videos play to their reward (default); skip: every video is skipped")
        ->type_name("watch|skip")
        ->check(CLI::IsMember({"watch", "skip"}));
    // Tools.
    app.require_subcommand(0, 1);
    CLI::App* save = app.add_subcommand("save", "Read or write a save file");
    // Zero subcommands are allowed, and extra words too, so that a bare or mistyped command gets
    // past the parser and is answered by UnknownSubcommand with the known names.
    save->require_subcommand(0, 1);
    save->allow_extras();
    // dump and write can share this text, as at most one of them is parsed.
    std::string saveFile;
    CLI::App* dump = save->add_subcommand("dump", "Print the save file FILE as JSON");
    dump->add_option("FILE", saveFile, "The save file")->required();
    CLI::App* write = save->add_subcommand("write", "Write the save file FILE from JSON on standard input");
    write->add_option("FILE", saveFile, "The save file")->required();
    bt::ArenaToolOptions arenaOptions;
    std::string radiusText, crossingText, wallText, arenaSeedText;
    CLI::App* arena = app.add_subcommand(
        "arena",
        "Lay out a city block with the shipped templates and print it as JSON. Positions and turns are "
        "world placements before the generator's final 45-degree turn, so they compare with the block "
        "layout rules directly.");
    arena
        ->add_option("--radius", radiusText, "R: the grid has 2R + 1 crossings per side, 0 to 50 (default 2)")
        ->type_name("R");
    arena
        ->add_option("--crossing", crossingText,
                     "L: distance between crossings, above 0 and up to 1000 (default 20)")
        ->type_name("L");
    arena->add_option("--wall-piece", wallText, "P: length of one wall piece, 1 to 1000 (default 10)")
        ->type_name("P");
    arena->add_option("--seed", arenaSeedText, "Seed of the random choices, 0 to 2^64-1 (default 0)")
        ->type_name("N");
    arena->add_flag("--profile", arenaOptions.profile,
                    "Add the navigation mesh's build time (wall clock) to the output");
    bt::EnemyBenchOptions benchOptions;
    std::string countsText, benchFramesText;
    CLI::App* bench = app.add_subcommand("bench", "Headless benchmarks");
    bench->require_subcommand(0, 1);
    bench->allow_extras();
    CLI::App* benchEnemies = bench->add_subcommand(
        "enemies", "Frame cost with N enemies chasing the player (no rendering); prints JSON");
    benchEnemies
        ->add_option("--counts", countsText, "Enemy counts, each 1 to 8000 (default 100,500,1000,2000)")
        ->type_name("N,N,...");
    benchEnemies
        ->add_option("--frames", benchFramesText, "Measured frames per count, 1 to 100000 (default 300)")
        ->type_name("N");
    std::string fireCountsText, pelletPoolText, warmupText;
    bool noFiring = false;
    benchEnemies
        ->add_option("--fire-counts", fireCountsText,
                     "Enemy counts of the rows with the player firing a shotgun, each 1 to 8000 (default 500)")
        ->type_name("N,N,...");
    benchEnemies->add_flag("--no-firing", noFiring, "Leave out the rows with the player firing");
    benchEnemies
        ->add_option("--pellet-pool", pelletPoolText,
                     "Pellets pooled at level start for the firing rows, 1 to 100000 (default 300)")
        ->type_name("N");
    benchEnemies
        ->add_option("--warmup", warmupText,
                     "Frames before measuring, 1 to 100000 (default: until the horde has closed in, its mean "
                     "distance to the player under 8 m or no longer falling)")
        ->type_name("N");
    bt::BalanceOptions balanceOptions;
    std::string levelsText, seedsText, balanceLoadoutText, balanceFramesText, jobsText;
    CLI::App* balance = app.add_subcommand(
        "balance",
        "Play levels with the built-in player over seeds 1 to N, each run a headless process of its own with "
        "an empty data folder, and print per level the wins, the mean wave reached, the mean game seconds to "
        "win and the mean coins");
    balance
        ->add_option("--levels", levelsText,
                     "Levels, e.g. \"Downtown 1-10,Harbor 3\" (default: every level of every world)")
        ->type_name("LIST");
    balance->add_option("--seeds", seedsText, "Seeds per level, 1 to 10000 (default 10)")->type_name("N");
    CLI::Option* balanceLoadout =
        balance
            ->add_option("--loadout", balanceLoadoutText,
                         "Weapons for every level, PRIMARY,SECONDARY,SPECIAL (default \"pistol\")")
            ->type_name("LIST");
    // The parser itself refuses this together with --loadout: one picks the weapons per level, the
    // other sets them for every level.
    balance
        ->add_flag("--progression", balanceOptions.progression,
                   "Play each level with its loadout from the data's balance/progression.json")
        ->excludes(balanceLoadout);
    balance->add_option("--frames", balanceFramesText, "Frames per run, 1 to 10000000 (default 18000)")
        ->type_name("N");
    balance->add_option("--jobs", jobsText, "Runs at a time, 1 to 256 (default: one per processor)")
        ->type_name("N");
    balance->add_flag("--json", balanceOptions.json, "Print one JSON array instead of the table");
    // The timer and switch texts start out with their defaults because they are used whether or
    // not the options were given. The banner text has none; its option's count decides instead.
    std::string reportPortText, reportTimerText = "20", reportSwitchText = "0", reportBannerText;
    CLI::App* reportServer = app.add_subcommand(
        "report-server",
        "Serve the report server's timer and switch addresses on 127.0.0.1 for local play and tests, "
        "printing one line per request, until interrupted");
    reportServer->add_option("--port", reportPortText, "Port to listen on, 1 to 65535 (0: any free port)")
        ->type_name("P")
        ->required();
    reportServer->add_option("--timer", reportTimerText, "Seconds the timer address answers (default 20)")
        ->type_name("SECONDS");
    reportServer->add_option("--switch", reportSwitchText, "What the switch address answers (default \"0\")")
        ->type_name("TEXT");
    CLI::Option* reportBannerOption =
        reportServer
            ->add_option("--banner", reportBannerText,
                         "What the switch address answers to the banner question (default: as --switch)")
            ->type_name("TEXT");
    try {
        // CLI11 reports help and version by throwing, and both types derive from ParseError. Their
        // handlers must stay ahead of the general one, or --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << "blocktide " BT_VERSION "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    // Has to come before the search for leftovers below, which would call the wrong word an
    // unexpected argument without naming the commands.
    if (save->parsed() && !dump->parsed() && !write->parsed())
        return UnknownSubcommand(*save, "save command");
    if (bench->parsed() && !benchEnemies->parsed()) return UnknownSubcommand(*bench, "bench command");
    // Each command keeps the words it could not place, so every one has to be asked. The first
    // leftover found ends the program.
    for (CLI::App* a : {&app, save, dump, write, arena, bench, benchEnemies, balance, reportServer}) {
        const std::vector<std::string> rest = a->remaining();
        if (rest.empty()) continue;
        const std::string& word = rest.front();
        // A plain word at the top level is taken as a mistyped tool, so "blocktide arena" gets the
        // list of commands.
        if (a == &app && !word.empty() && word[0] != '-') {
            return UnknownSubcommand(app, "command");
        }
        // "--foo" is called an unknown option; a single "-", an empty word or a stray word after a
        // tool is an unexpected argument.
        return UsageError((word.size() > 1 && word[0] == '-' ? "unknown option '" : "unexpected argument '") +
                          word + "'");
    }

    // Scratch for the checks below: the parser puts the value in n and returns its complaint, kept
    // in bad, where empty means the value passed. n is copied out right after its own check,
    // before the next one reuses it.
    uint64_t n = 0;
    std::string bad;
    if (benchEnemies->parsed()) {
        if (!countsText.empty()) {
            std::vector<uint64_t> counts;
            if (!(bad = bt::ParseWholeNumberList("--counts", countsText, 1, MAX_BENCH_ENEMIES, counts))
                     .empty()) {
                return UsageError(bad);
            }
            // Replaces the default list as a whole: --counts 50,200 measures those two and none of
            // the defaults.
            benchOptions.counts.assign(counts.begin(), counts.end());
        }
        if (!benchFramesText.empty()) {
            if (!(bad = bt::ParseWholeNumber("--frames", benchFramesText, 1, MAX_BENCH_FRAMES, n)).empty()) {
                return UsageError(bad);
            }
            // The range check just above keeps the value at 100000 or less, so the cast to int
            // loses nothing. The other casts here rely on their checks in the same way.
            benchOptions.frames = static_cast<int>(n);
        }
        if (!fireCountsText.empty()) {
            std::vector<uint64_t> counts;
            if (!(bad = bt::ParseWholeNumberList("--fire-counts", fireCountsText, 1, MAX_BENCH_ENEMIES, counts))
                     .empty()) {
                return UsageError(bad);
            }
            benchOptions.fireCounts.assign(counts.begin(), counts.end());
        }
        // Emptying the list is what leaves the firing rows out, so a list given as well would
        // contradict it.
        if (noFiring) {
            if (!fireCountsText.empty()) return UsageError("--no-firing and --fire-counts exclude each other");
            benchOptions.fireCounts.clear();
        }
        if (!pelletPoolText.empty()) {
            if (!(bad = bt::ParseWholeNumber("--pellet-pool", pelletPoolText, 1, 100000, n)).empty()) {
                return UsageError(bad);
            }
            benchOptions.projectilePool = static_cast<int>(n);
        }
        if (!warmupText.empty()) {
            if (!(bad = bt::ParseWholeNumber("--warmup", warmupText, 1, MAX_BENCH_FRAMES, n)).empty()) {
                return UsageError(bad);
            }
            benchOptions.warmupFrames = static_cast<int>(n);
        }
    }
    if (arena->parsed()) {
        if (!radiusText.empty()) {
            if (!(bad = bt::ParseWholeNumber("--radius", radiusText, 0, bt::ArenaToolOptions::MAX_RADIUS, n))
                     .empty()) {
                return UsageError(bad);
            }
            arenaOptions.radius = static_cast<int32_t>(n);
        }
        if (!crossingText.empty()) {
            double v = 0.0;
            if (!(bad = bt::ParseDecimal("--crossing", crossingText, 0.0, bt::ArenaToolOptions::MAX_CROSSING,
                                         v))
                     .empty()) {
                return UsageError(bad);
            }
            arenaOptions.crossing = static_cast<float>(v);
        }
        if (!wallText.empty()) {
            if (!(bad = bt::ParseWholeNumber("--wall-piece", wallText, 1,
                                             bt::ArenaToolOptions::MAX_WALL_PIECE, n))
                     .empty()) {
                return UsageError(bad);
            }
            arenaOptions.wallPiece = static_cast<int32_t>(n);
        }
        if (!arenaSeedText.empty()) {
            // Seeds may use all 64 bits, so the value goes straight into the 64-bit field without
            // a cast.
            if (!(bad = bt::ParseWholeNumber("--seed", arenaSeedText, 0, UINT64_MAX, arenaOptions.seed))
                     .empty()) {
                return UsageError(bad);
            }
        }
    }
    if (balance->parsed()) {
        // The && skips the parser when the option was not given, which leaves the default in
        // balanceOptions.
        if (!seedsText.empty() &&
            !(bad = bt::ParseWholeNumber("--seeds", seedsText, 1, bt::BalanceOptions::MAX_SEEDS, balanceOptions.seeds))
                 .empty()) {
            return UsageError(bad);
        }
        if (!balanceFramesText.empty() &&
            !(bad = bt::ParseWholeNumber("--frames", balanceFramesText, 1, MAX_FRAMES, balanceOptions.frames)).empty()) {
            return UsageError(bad);
        }
        if (!jobsText.empty() &&
            !(bad = bt::ParseWholeNumber("--jobs", jobsText, 1, bt::BalanceOptions::MAX_JOBS, balanceOptions.jobs))
                 .empty()) {
            return UsageError(bad);
        }
        if (balanceLoadout->count() > 0) {
            bt::Loadout l;
            if (!(bad = bt::ParseLoadout("--loadout", balanceLoadoutText, l)).empty()) return UsageError(bad);
            balanceOptions.loadout = l;
        }
    }
    // The game's own --frames and --seed; the tools' options of the same names fill texts of their
    // own.
    if (!framesText.empty()) {
        if (!(bad = bt::ParseWholeNumber("--frames", framesText, 1, MAX_FRAMES, n)).empty())
            return UsageError(bad);
        o.frames = n;
    }
    if (!seedText.empty()) {
        if (!(bad = bt::ParseWholeNumber("--seed", seedText, 0, UINT64_MAX, o.seed)).empty())
            return UsageError(bad);
    }
    // Asked by count, since --report-server "" is meant to reach the services as an empty address.
    if (reportServerOption->count() > 0) o.reportServer = reportServerText;
    if (loadoutOption->count() > 0) {
        bt::Loadout l;
        if (!(bad = bt::ParseLoadout("--loadout", loadoutText, l)).empty()) return UsageError(bad);
        o.loadout = l;
    }

    if (reportServer->parsed()) {
        bt::ReportServerOptions ro;
        uint64_t port = 0;
        if (!(bad = bt::ParseWholeNumber("--port", reportPortText, 0, 65535, port)).empty()) return UsageError(bad);
        double seconds = 0.0;
        // Parsed just to check that it is a number from 0 to 86400. The reply is the text as
        // typed, so --timer 5.50 answers "5.50".
        if (!(bad = bt::ParseDecimal("--timer", reportTimerText, 0.0, 86400.0, seconds)).empty()) return UsageError(bad);
        ro.port = static_cast<int>(port);
        ro.timerReply = reportTimerText;
        ro.switchReply = reportSwitchText;
        if (reportBannerOption->count() > 0) ro.bannerReply = reportBannerText;
        return RunReportServer(ro);
    }
    if (dump->parsed()) return bt::SaveDump(saveFile, std::cout, std::cerr);
    if (write->parsed()) return bt::SaveWrite(saveFile, std::cin, std::cerr);

    const bt::DataRoot data = bt::FindDataRoot(dataRoot);
    if (data.dir.empty()) {
        std::cerr << "blocktide: " << data.error << "\n";
        // A folder the user named that does not serve is wrong use, hence 2; not finding the data
        // by the default search is a failure, hence 1.
        return dataRoot.empty() ? 1 : 2;
    }
    if (benchEnemies->parsed()) {
        benchOptions.assetDir = data.dir;
        return bt::RunEnemyBench(benchOptions, std::cout, std::cerr);
    }
    if (balance->parsed()) {
        balanceOptions.assetDir = data.dir;
        // Balance starts this same program again for each run, so it needs a path that works from
        // wherever it was called.
        balanceOptions.program = ThisProgram(argv[0]);
        if (!levelsText.empty()) {
            std::vector<bt::WorldLevels> worlds;
            // Read just for --levels, whose names and numbers are checked against the real worlds.
            // Without the option the list is left as it was.
            if (std::string err = bt::ReadWorldLevels(data.dir, worlds); !err.empty()) {
                std::cerr << "blocktide: " << err << "\n";
                return 1;
            }
            if (!(bad = bt::ParseLevelRange("--levels", levelsText, worlds, balanceOptions.levels)).empty())
                return UsageError(bad);
        }
        return bt::RunBalance(balanceOptions, std::cout, std::cerr);
    }
    if (arena->parsed()) {
        arenaOptions.assetDir = data.dir;
        return bt::RunArenaTool(arenaOptions, std::cout, std::cerr);
    }
    o.assetDir = data.dir;
    if (o.replayForce && o.replay.empty()) return UsageError("--replay-force needs --replay FILE");
    // The seed is judged by its text, so --seed 0 counts as given although it equals the default.
    // A scene is judged by its value, so --scene Start passes.
    if (!o.replay.empty()) {
        // The recording says how the run starts and what drives it.
        if (o.autoplay || !o.script.empty() || !o.input.empty() || !o.record.empty() || !seedText.empty() ||
            loadoutOption->count() > 0 || o.scene != "Start") {
            return UsageError("--replay takes its seed, scene, loadout and input from the recording: drop "
                              "--seed, --scene, --loadout, --autoplay, --script, --input and --record");
        }
    }
    // Listing scenes plays no frames and a replay ends with its recording, so neither needs a
    // limit.
    if (!o.frames && !o.listScenes && o.replay.empty()) {
        // The headless build has no way to end the game but a frame limit.
        if (o.headless) return UsageError("--headless needs --frames N");
    }
    // An empty path means "no script" everywhere else, so --script "" would otherwise start a
    // plain run.
    if (scriptOption->count() > 0 && o.script.empty()) return UsageError("--script needs a FILE");
    if (!o.script.empty() && o.autoplay) {
        return UsageError("--script and --autoplay exclude each other (the script says 'autoplay on' instead)");
    }
    if (o.profile && !o.summary)
        return UsageError("--profile needs --summary (the timings are part of the summary)");
    // Checked with the parser RunGame uses later, so there a non-empty text is known to give a
    // size.
    if (!o.window.empty() && !bt::ParseWindowSize(o.window)) {
        return UsageError("--window: expected WIDTHxHEIGHT, each from 64 to 16384, got '" + o.window + "'");
    }
    if (o.headless && (!o.screenshot.empty() || !o.window.empty() || o.fullscreen)) {
        return UsageError("--window, --fullscreen and --screenshot need a window (drop --headless)");
    }
    if (o.headless && o.fixedStep) {
        return UsageError("--fixed-step is for windowed runs (headless frames are fixed already)");
    }
    return RunGame(o);
}
