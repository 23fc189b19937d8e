#pragma once
// What the progress store asks of the main menu after a won level's
// next-level button: choose the following level and open the loadout.

#include <cstdint>

namespace bt {

class IMainMenu {
public:
    virtual ~IMainMenu() = default;
    virtual void SetLevelNameToLoad(int32_t level) = 0;
    virtual void OpenInventory() = 0;
};

}  // namespace bt
