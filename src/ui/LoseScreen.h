#pragma once
// The lose screen: the end screen as it is, a type of its own so the level
// controller holds a lose screen and a win screen of distinct kinds.

#include "ui/GameOverScreen.h"

namespace bt {

class LoseScreen : public GameOverScreen {
public:
    static void Reflect(Fields<LoseScreen>& f) { ReflectScreen(f, true); }
};

}  // namespace bt
