// The character shop and its showcase: the description panel's button
// (buy, select, selected), the 40 % opacity of characters not owned and the
// fade of a bought one, the active character's look restored on entering the
// menu, the turntable's index wrap, placement and timed turn, and the menu
// zombies' idle poses.

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "host/animation/AnimationLibrary.h"
#include "host/animation/Animator.h"
#include "shop/CharacterPlacer.h"
#include "shop/CharacterShopItem.h"
#include "shop/ShopCharacter.h"
#include "shop/ShopFixture.h"
#include "shop/StartSceneZombie.h"

namespace bt {
namespace {

// Four distinct colours, so each state of the panel's button can be told apart by colour as well
// as by word.
const glm::vec4 AVAILABLE{0.1f, 0.9f, 0.1f, 1.0f}, UNAVAILABLE{0.5f, 0.5f, 0.5f, 1.0f};
const glm::vec4 SELECT{0.9f, 0.8f, 0.1f, 1.0f}, SELECTED{0.1f, 0.4f, 0.9f, 1.0f};

struct Character {
    const char* key;
    int32_t cost;
};

class ShowcaseTest : public test::ShopFixture {
protected:
    // Creates the description panel with all its labels, its button image and its colours, and
    // activates it once they are linked.
    void MakePanel() {
        Scene& s = e.GetScene();
        SceneObject* o = s.CreateObject("Description");
        o->SetActive(false);
        panel = o->AddComponent<ShopCharacter>();
        auto label = [&](const char* n) {
            return s.CreateObject(n, &o->GetTransform())->AddComponent<Text>();
        };
        panel->m_descrLabel = label("Descr");
        panel->m_costLabel = label("Cost");
        panel->m_buttonText = label("ButtonText");
        panel->m_nameText = label("Name");
        panel->m_buttonImage = s.CreateObject("Button", &o->GetTransform())->AddComponent<Image>();
        panel->m_avaliableColor = AVAILABLE;
        panel->m_unavaliableColor = UNAVAILABLE;
        panel->m_selectColor = SELECT;
        panel->m_selectedColor = SELECTED;
        o->SetActive(true);
    }
    // A turntable with one player-like model per character: the item's first
    // child is the model, whose second child is the body.
    void MakeTurntable(const std::vector<Character>& chars, float distance = 0.5f, float content = 0.0f) {
        // The panel has to exist first, because the placer is linked to it below.
        MakePanel();
        Scene& s = e.GetScene();
        SceneObject* t = s.CreateObject("Turntable");
        // The children are added while the turntable is inactive, so it starts up with the
        // complete set of characters and can work out the angle between them.
        t->SetActive(false);
        t->AddComponent<AudioSource>();
        placer = t->AddComponent<CharacterPlacer>();
        placer->m_shopCharacter = panel;
        // In degrees per second. The step is 360 divided by the number of characters, so a turn
        // among four takes 1 second and among three 1.33 seconds; the frame counts in the tests
        // depend on this.
        placer->m_turnSpeed = 90.0f;
        placer->m_moveDistanceCharacter = distance;
        placer->m_moveDistanceContent = content;
        for (const Character& c : chars) {
            SceneObject* co = s.CreateObject(c.key, &t->GetTransform());
            auto* item = co->AddComponent<CharacterShopItem>();
            item->myName = c.key;
            item->myChineseName = c.key;
            item->Description = std::string("about ") + c.key;
            item->Cost = c.cost;
            // The mesh and material names are derived from the key, as in "Mira_torso" and "Mira",
            // so a test can tell whose look was applied.
            item->m_characterStats = {std::string(c.key) + "_torso", c.key};
            SceneObject* model = s.CreateObject("Model", &co->GetTransform());
            // The order matters: the item picks out the second child as its body.
            for (const char* part : {"Head", "Body", "Legs"}) {
                s.CreateObject(part, &model->GetTransform())->AddComponent<MeshRenderer>();
            }
            // Kept in table order, which is also the turntable's index order.
            items.push_back(item);
        }
        t->SetActive(true);
        e.Frames(1);
    }
    // One alpha per mesh in the item's model, so a fade that misses a part shows up.
    std::vector<float> Alphas(const CharacterShopItem* item) const {
        std::vector<MeshRenderer*> rs;
        item->Owner()->GetComponentsInChildren<MeshRenderer>(rs, true);
        std::vector<float> out;
        for (auto* r : rs) out.push_back(r->Color().a);
        return out;
    }
    float Yaw() const { return glm::degrees(glm::yaw(placer->GetTransform().Rotation())); }
    // The angle between two rotations, from 0 to 180 and without direction. The scalar part of the
    // relative quaternion is the cosine of half the angle: a quarter turn has 0.707, and twice its
    // arc cosine is 90 degrees. The absolute value is needed because a quaternion and its negative
    // are the same rotation, and the minimum keeps rounding from pushing acos out of its domain.
    float TurnedDegrees(const glm::quat& from) const {
        const glm::quat rel = placer->GetTransform().Rotation() * glm::inverse(from);
        return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(rel.w))));
    }

    ShopCharacter* panel = nullptr;
    CharacterPlacer* placer = nullptr;
    std::vector<CharacterShopItem*> items;
};

TEST_F(ShowcaseTest, ThePanelButtonSelectsOwnedCharactersAndBuysTheOthers) {
    // Exactly Bo's price and well below Rex's, so one balance covers both the affordable and the
    // too dear case.
    gc->Coins = 300;
    gc->characters = {"Tavik", "Mira"};
    gc->activeCharacter = "Tavik";
    gc->Save();
    MakeTurntable({{"Tavik", 0}, {"Mira", 200}, {"Bo", 300}, {"Rex", 900}});

    struct Shown {
        const char* word;
        glm::vec4 color;
        bool bought;
    };
    // Checks the word, the colour and the bought flag together, since all three have to change in
    // step.
    auto expectShown = [&](const Shown& s, const char* where) {
        EXPECT_EQ(panel->m_buttonText->text, s.word) << where;
        EXPECT_EQ(panel->m_buttonImage->color, s.color) << where;
        EXPECT_EQ(panel->m_CurrentItemBought, s.bought) << where;
    };
    expectShown({"已选择", SELECTED, true}, "Tavik, active");
    EXPECT_EQ(panel->m_costLabel->text, "0");
    EXPECT_EQ(panel->m_nameText->text, "Tavik");
    EXPECT_EQ(panel->m_descrLabel->text, "about Tavik");

    // Owned but not active: select it with its sound; it is saved.
    placer->MoveRight();
    expectShown({"选择", SELECT, true}, "Mira, owned");
    ForgetMenuSound();
    panel->BuyCharacter();
    EXPECT_EQ(MenuSound(), "selectFX");
    expectShown({"已选择", SELECTED, true}, "Mira, selected");
    // Selecting also copies the character's look into the store, not just its name.
    EXPECT_EQ(gc->characterStats.activeCharacterMesh, "Mira_torso");
    EXPECT_EQ(gc->characterStats.activeCharacterMaterial, "Mira");
    Reload();
    EXPECT_EQ(gc->activeCharacter, "Mira");
    EXPECT_EQ(Count("BoughtShopItem"), 0);

    // Not owned and too dear: the coins shop opens, nothing is sent or taken.
    e.Frames(70);
    // From Mira at index 1 this goes to Tavik at 0, and the next press wraps to 3. Each quarter
    // turn needs 60 frames, so the 70 frames between presses keep the second one from being
    // ignored.
    placer->MoveLeft();
    e.Frames(70);
    placer->MoveLeft();  // wraps to the last, Rex
    ASSERT_EQ(panel->m_CurrentCharacterShopItem.Get(), items[3]);
    expectShown({"购买", UNAVAILABLE, false}, "Rex, too dear");
    panel->BuyCharacter();
    EXPECT_TRUE(coinsShop->GetBool("Open_b"));
    EXPECT_EQ(Count("BoughtShopItem"), 0);
    // The balance matters for the next step: Bo costs all of these 300 coins.
    EXPECT_EQ(gc->Coins, 300);
    expectShown({"购买", UNAVAILABLE, false}, "Rex, still");

    // Affordable at exactly its price: bought, then selectable.
    e.Frames(70);
    placer->MoveLeft();
    ASSERT_EQ(panel->m_CurrentCharacterShopItem.Get(), items[2]);
    expectShown({"购买", AVAILABLE, false}, "Bo, affordable");
    ForgetMenuSound();
    panel->BuyCharacter();
    EXPECT_EQ(MenuSound(), "buyFX");
    EXPECT_EQ(gc->Coins, 0);
    EXPECT_EQ(Count("BoughtShopItem"), 1);
    expectShown({"选择", SELECT, true}, "Bo, bought");
    // Buying does not select: Mira stays active until the button is pressed again.
    EXPECT_EQ(gc->activeCharacter, "Mira");
    Reload();
    // Bo has to be in the list read back from the file, not only in memory.
    EXPECT_NE(std::find(gc->characters.begin(), gc->characters.end(), "Bo"), gc->characters.end());
}

TEST_F(ShowcaseTest, CharactersNotOwnedAreFaintAndABoughtOneFadesIn) {
    gc->Coins = 1000;
    gc->activeCharacter = "Tavik";
    gc->characters = {"Tavik"};
    MakeTurntable({{"Tavik", 0}, {"Mira", 200}});
    for (float a : Alphas(items[0])) EXPECT_FLOAT_EQ(a, 1.0f);
    for (float a : Alphas(items[1])) EXPECT_FLOAT_EQ(a, 0.4f);
    // The test never sets m_renderer, so the item has found the body by its place in the model.
    EXPECT_EQ(items[1]->m_renderer->Owner()->Name(), "Body");

    // Goes straight to the item, without the panel, to start the fade.
    items[1]->BuyCharacter();
    // 0.4 per second of game time: half-way through the 1.5 s the model is at 0.7.
    e.Frames(44);
    // 44 frames are about 0.73 seconds, which adds 0.29 to 0.4; the tolerance covers the missing
    // frame.
    for (float a : Alphas(items[1])) EXPECT_NEAR(a, 0.7f, 0.02f);
    // At half speed 45 frames are 0.375 seconds of game time and add 0.15, giving 0.85. A fade on
    // real time would already be at 1.
    e->Time().SetTimeScale(0.5f);  // game time, not real time
    e.Frames(45);
    for (float a : Alphas(items[1])) EXPECT_NEAR(a, 0.85f, 0.02f);
    e->Time().SetTimeScale(1.0f);
    // Enough time for 0.27 more when only 0.15 is left, so the fade must stop at 1 and not run
    // past it.
    e.Frames(40);
    // Compared exactly, so the fade has to end on full white and not merely come close.
    for (MeshRenderer* r : {items[1]->m_renderer.Get()}) EXPECT_EQ(r->Color(), glm::vec4(1.0f));
    for (float a : Alphas(items[1])) EXPECT_FLOAT_EQ(a, 1.0f);
    // The routine has to finish by itself once the model is opaque.
    EXPECT_EQ(e->Routines().RunningCount(items[1]), 0);
}

TEST_F(ShowcaseTest, EnteringTheMenuRestoresTheActiveCharactersLookQuietly) {
    gc->characters = {"Tavik", "Bo"};
    gc->activeCharacter = "Bo";
    gc->characterStats = {};  // a new run: not persisted
    gc->Save();
    // Clears the voice, so any sound found below was made while entering the menu.
    ForgetMenuSound();
    MakeTurntable({{"Tavik", 0}, {"Bo", 300}, {"Rex", 900}});
    EXPECT_EQ(gc->characterStats.activeCharacterMesh, "Bo_torso");
    EXPECT_EQ(gc->characterStats.activeCharacterMaterial, "Bo");
    // Selecting through the panel plays selectFX, but restoring the saved choice must not.
    EXPECT_EQ(MenuSound(), "");
    EXPECT_EQ(gc->activeCharacter, "Bo");
}

TEST_F(ShowcaseTest, TheIndexWrapsBothWaysAndPressesDuringATurnAreIgnored) {
    gc->characters = {"Tavik"};
    gc->activeCharacter = "Tavik";
    MakeTurntable({{"Tavik", 0}, {"Mira", 100}, {"Bo", 200}});
    // 360 degrees shared by three characters.
    ASSERT_EQ(placer->angle, 120.0f);
    struct Step {
        bool right;
        int32_t index;
    };
    // From 0: left wraps to 2; back right to 0; right to 1, 2 and round to 0.
    const Step steps[] = {{false, 2}, {true, 0}, {true, 1}, {true, 2}, {true, 0}};
    for (const Step& s : steps) {
        if (s.right)
            placer->MoveRight();
        else
            placer->MoveLeft();
        // The index and the panel change at the press itself, not when the turn ends.
        EXPECT_EQ(placer->m_currentShopItemIndex, s.index);
        EXPECT_EQ(panel->m_CurrentCharacterShopItem.Get(), items[static_cast<size_t>(s.index)]);
        EXPECT_EQ(panel->m_nameText->text, items[static_cast<size_t>(s.index)]->myName);
        // Mid-turn presses change nothing.
        e.Frames(10);
        // Ten frames cover about 15 of the 120 degrees, so the turn is well under way.
        ASSERT_TRUE(placer->m_isMoving);
        placer->MoveRight();
        placer->MoveLeft();
        EXPECT_EQ(placer->m_currentShopItemIndex, s.index);
        EXPECT_EQ(panel->m_CurrentCharacterShopItem.Get(), items[static_cast<size_t>(s.index)]);
        // A turn of 120 degrees takes 80 frames; with the ten above this leaves a margin before
        // the next step.
        e.Frames(90);
        ASSERT_FALSE(placer->m_isMoving);
    }
    // The page's buttons reach the same turntable.
    auto* buttons = e.GetScene().CreateObject("Arrows")->AddComponent<CharacterTurnButton>();
    buttons->MoveLeft();
    EXPECT_EQ(placer->m_currentShopItemIndex, 2);
}

TEST_F(ShowcaseTest, FourCharactersStandOnACircleAndATurnTakesOneSecond) {
    gc->characters = {"Tavik"};
    gc->activeCharacter = "Tavik";
    MakeTurntable({{"Tavik", 0}, {"Mira", 100}, {"Bo", 200}, {"Rex", 300}}, 0.5f, 0.25f);
    ASSERT_EQ(placer->angle, 90.0f);
    // Radius 4 x 0.5; the turntable pushed 4 x 4 x 0.25 along its forward axis.
    const glm::vec3 centre = placer->GetTransform().Position();
    EXPECT_NEAR(centre.z, 4.0f, 1e-4f);
    std::set<std::pair<int, int>> spots;
    for (CharacterShopItem* item : items) {
        // Measures the model, the item's first child, relative to the turntable's centre, because
        // the turntable itself has been moved.
        const glm::vec3 p = item->GetTransform().GetChild(0)->Position() - centre;
        EXPECT_NEAR(std::hypot(p.x, p.z), 2.0f, 1e-4f) << item->myName;
        // Rounding to whole units makes the positions usable as set keys. Neighbours on a circle
        // of radius 2 are about 2.8 apart, so different spokes cannot round to the same point.
        spots.insert({static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))});
    }
    EXPECT_EQ(spots.size(), 4u);  // four different spokes

    const glm::quat start = placer->GetTransform().Rotation();
    placer->MoveRight();
    e.Frames(30);  // half a second of game time
    EXPECT_TRUE(placer->m_isMoving);
    // Half of the 90 degrees; one frame turns 1.5 degrees, so the tolerance allows for a frame
    // either way.
    EXPECT_NEAR(TurnedDegrees(start), 45.0f, 2.0f);
    e.Frames(32);
    EXPECT_FALSE(placer->m_isMoving);
    // The 62 frames would carry a free turn to 93 degrees, so this tight tolerance shows that it
    // ends exactly on the next character.
    EXPECT_NEAR(TurnedDegrees(start), 90.0f, 1e-2f);
    // TurnedDegrees has no sign, so the yaw confirms the direction: MoveRight turns by a negative
    // angle.
    EXPECT_NEAR(Yaw(), -90.0f, 1e-2f);
}

TEST_F(ShowcaseTest, MenuZombiesTakeAnIdlePoseFromOneToFour) {
    AnimationLibrary lib;
    ASSERT_EQ(lib.LoadDirectory(std::string(BT_SOURCE_DIR) + "/data/animation"), "");
    const auto controller = lib.FindController("MenuZombie");
    ASSERT_NE(controller, nullptr);
    // Sets the pose and the randomize flag before activation. The callers read the result without
    // running a frame, so the pose has to be chosen and passed to the animator during activation.
    auto zombie = [&](bool randomize, int32_t pose) {
        SceneObject* o = e.GetScene().CreateObject("Zombie");
        o->SetActive(false);
        auto* anim = o->AddComponent<Animator>();
        anim->SetController(controller);
        auto* z = o->AddComponent<StartSceneZombie>();
        z->randomize = randomize;
        z->m_animInt = pose;
        o->SetActive(true);
        return z;
    };
    std::set<int32_t> seen;
    // With even, independent draws, the chance that 64 of them miss one of the four poses is about
    // one in 25 million.
    for (int i = 0; i < 64; ++i) {
        StartSceneZombie* z = zombie(true, 0);
        seen.insert(z->m_animInt);
        EXPECT_EQ(z->m_anim->GetInteger("Idle_Int"), z->m_animInt);
    }
    // An exact match also rejects values outside the range, such as the 0 each random zombie
    // starts with.
    EXPECT_EQ(seen, (std::set<int32_t>{1, 2, 3, 4}));
    // With randomize off, the pose that was set has to be kept and still reach the animator.
    StartSceneZombie* fixed = zombie(false, 3);
    EXPECT_EQ(fixed->m_animInt, 3);
    EXPECT_EQ(fixed->m_anim->GetInteger("Idle_Int"), 3);
}

}  // namespace
}  // namespace bt
