#pragma once
// The built-in player (--autoplay): it plays a level through the same
// controls a person uses, fed to the game by the synthetic input source.
// It sees only what the main camera shows, reacts after a human delay and
// turns its aim at a limited rate, so its results say something about people.

#include <cstdint>
#include <memory>

namespace bt {

class Engine;
class SyntheticInput;

// Lives for the run; destroying it stops the player (its controls are let go).
class Autoplay {
public:
    virtual ~Autoplay() = default;
};

// Starts the built-in player on the engine's frames; its own random draws
// come from a stream seeded from the run's seed.
std::unique_ptr<Autoplay> StartAutoplay(Engine& engine, SyntheticInput& synthetic, uint64_t seed);

}  // namespace bt
