/*
 * Holds the names and numbered choices that otherwise separate parts of the game must spell alike,
 * plus two small lookups over them. It has no state: everything is a compile-time constant or a
 * constexpr function, so any file can include it without caring about initialization order.
 * IsEnemyTag sorts scene tags by their first word, and FireSoundName leads from a weapon type to
 * one of the sound names.
 */
#pragma once
// The game's shared vocabulary: weapon, upgrade, character and sound names,
// preference keys, and the enumerations every part of the game agrees on.
// Comparisons on these strings are exact and case-sensitive.

#include <cstdint>
#include <string_view>

namespace bt {

// The views point at string literals, which live as long as the program, so they may be stored
// freely. Code that needs a std::string has to build one explicitly, as ScoreManager::AddCoin
// does.
class Statics {
public:
    // Weapon keys.
    static constexpr std::string_view PISTOL = "pistol";
    static constexpr std::string_view REVOLVER = "revolver";
    static constexpr std::string_view DESERT_EAGLE = "desert eagle";
    static constexpr std::string_view DOUBLEBARREL = "double barrel";
    static constexpr std::string_view SHOTGUN = "shotgun";
    // M16, AK47 and RPG are written in capitals while the other weapon keys are lower case; "m16"
    // would match nothing.
    static constexpr std::string_view M16 = "M16";
    static constexpr std::string_view AK47 = "AK47";
    static constexpr std::string_view MINIGUN = "minigun";
    static constexpr std::string_view FLAMETHROWER = "flamethrower";
    static constexpr std::string_view SNIPER_RIFLE = "sniper rifle";
    static constexpr std::string_view RPG = "RPG";
    static constexpr std::string_view ELECTRIC_GUN = "electric gun";
    static constexpr std::string_view BOW = "bow";

    // Upgrades.
    static constexpr int32_t HEALTH_UPGRADE_AMOUNT = 20;
    static constexpr int32_t ARMOR_UPGRADE_AMOUNT = 20;
    static constexpr std::string_view AMMO_PRIMARY_UPGRADE = "Primary ammo boost";
    static constexpr std::string_view AMMO_SECONDARY_UPGRADE = "Secondary ammo boost";
    static constexpr std::string_view AMMO_SPECIAL_UPGRADE = "Special ammo boost";
    static constexpr std::string_view HEALTH_UPGRADE = "Health";
    static constexpr std::string_view ARMOR_UPGRADE = "Armor";
    static constexpr std::string_view SPEED_UPGRADE = "Speed";

    // The character every new player owns.
    static constexpr std::string_view BASIC_CHARACTER = "Tavik";

    // Sound names. The two panel sounds hold each other's names.
    static constexpr std::string_view PISTOL_FX = "pistolFX";
    static constexpr std::string_view DESERT_EAGLE_FX = "desterEagleFX";
    static constexpr std::string_view REVOLVER_FX = "revolverFX";
    static constexpr std::string_view DOUBLE_BARREL_FX = "doubleBarrelFX";
    static constexpr std::string_view SHOTGUN_FX = "shotGunFX";
    static constexpr std::string_view AK47_FX = "AK47FX";
    static constexpr std::string_view M16_FX = "M16FX";
    static constexpr std::string_view MINIGUN_FX = "minigunFX";
    static constexpr std::string_view RPG_FX = "RPGFX";
    static constexpr std::string_view SNIPER_RIFLE_FX = "sniperRifleFX";
    static constexpr std::string_view BOW_FX = "bowFX";
    static constexpr std::string_view FLAMETHROWE_FX = "flamethrowerFX";
    static constexpr std::string_view OPEN_PANEL_FX = "closePanelFX";
    static constexpr std::string_view CLOSE_PANEL_FX = "openPanelX";
    static constexpr std::string_view BUY_FX = "buyFX";
    static constexpr std::string_view SELECT_FX = "selectFX";
    static constexpr std::string_view AMMO_COLLECT_FX = "ammoCollectFX";
    static constexpr std::string_view HEALTH_COLLECT_FX = "healthCollectFX";
    static constexpr std::string_view COIN_COLLECT_FX = "coinCollectFX";
    static constexpr std::string_view EMPTY_CLIP_FX = "emptyClipFX";
    static constexpr std::string_view TAKE_DAMAGE_FX = "takeDamageFX";
    static constexpr std::string_view ENEMY_BIRTH_FX = "enemyBirthFX";

    // Preference keys and the music name.
    static constexpr std::string_view PP_VOLUME = "volume";
    static constexpr std::string_view PP_FX = "fx";
    static constexpr std::string_view PP_MUSIC = "music";
    static constexpr std::string_view BACKGROUND_MUSIC = "backgroundMusic";
};

// The numbers are written out, so a type added at the end leaves the existing values alone. A new
// type also needs its case in FireSoundName, or it fires without a sound name.
enum class WEAPON_TYPE : int32_t {
    MINIGUN = 0,
    PISTOL = 1,
    ASSAULT_RIFLE = 2,
    RPG = 3,
    FLAME_THROWER = 4,
    SHOOTGUN = 5,
    SNIPER_RIFLE = 6,
    GRANATE = 7,
    ELECTRIC_GUN = 8,
    BOW_EXPLODING = 9,
};

enum class WEAPON_CATEGORY : int32_t { PRIMARY = 0, SECONDARY = 1, SPECIAL = 2 };

enum class REWARD_TYPE : int32_t { COINS = 0, DOUBLESCORE = 1 };

// The speed and damage entries follow the order of WEAPON_CATEGORY: PRIMARY_SPEED (3) plus
// SECONDARY (1) is SECONDARY_SPEED (4), and PRIMARY_DAMAGE (6) plus SPECIAL (2) is SPECIAL_DAMAGE
// (8). Keep both orders in step.
enum class UPGRADE : int32_t {
    HEALTH = 0,
    ARMOR = 1,
    AMMO_CAPACITY = 2,
    PRIMARY_SPEED = 3,
    SECONDARY_SPEED = 4,
    SPECIAL_SPEED = 5,
    PRIMARY_DAMAGE = 6,
    SECONDARY_DAMAGE = 7,
    SPECIAL_DAMAGE = 8,
};

enum class AMMO_SIZE : int32_t { SMALL = 0, BIG = 1 };

// Tags and names the scene data carries.
namespace Tags {
inline constexpr std::string_view PLAYER = "Player";
inline constexpr std::string_view UNTAGGED = "Untagged";
inline constexpr std::string_view CONTROL_CANVAS = "Control Canvas";
// Only the first word of an enemy's tag, so compare through IsEnemyTag rather than with ==.
inline constexpr std::string_view ENEMY_WORD = "Enemy";
}  // namespace Tags

// A tag names an enemy when the part before its first space is "Enemy"
// ("Enemy" alone counts; "Enemyish x" does not).
constexpr bool IsEnemyTag(std::string_view tag) {
    // For "Enemy Big" the space is at 5, and the first five characters match. With no space, find
    // gives npos and substr takes the whole tag. An empty tag, or one that starts with a space,
    // yields an empty word and is no enemy.
    return tag.substr(0, tag.find(' ')) == Tags::ENEMY_WORD;
}

// The sound a weapon type fires with; GRANATE and ELECTRIC_GUN have none.
constexpr std::string_view FireSoundName(WEAPON_TYPE t) {
    // There is no default case, so a compiler can warn when an enumerator is left out.
    switch (t) {
        case WEAPON_TYPE::MINIGUN: return Statics::MINIGUN_FX;
        case WEAPON_TYPE::PISTOL: return Statics::PISTOL_FX;
        // The type alone decides the sound: every ASSAULT_RIFLE gets the M16 name here, and
        // AK47_FX is not returned.
        case WEAPON_TYPE::ASSAULT_RIFLE: return Statics::M16_FX;
        case WEAPON_TYPE::RPG: return Statics::RPG_FX;
        case WEAPON_TYPE::FLAME_THROWER: return Statics::FLAMETHROWE_FX;
        case WEAPON_TYPE::SHOOTGUN: return Statics::SHOTGUN_FX;
        case WEAPON_TYPE::SNIPER_RIFLE: return Statics::SNIPER_RIFLE_FX;
        case WEAPON_TYPE::BOW_EXPLODING: return Statics::BOW_FX;
        case WEAPON_TYPE::GRANATE:
        case WEAPON_TYPE::ELECTRIC_GUN: return {};
    }
    // Reached only by a number outside the enumerators, for instance one cast from an integer; it
    // gives the same empty name as the silent types.
    return {};
}

}  // namespace bt
