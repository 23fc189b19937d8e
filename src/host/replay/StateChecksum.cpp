/*
 * Folds the state play depends on into one 64-bit number, by feeding values in a set order through
 * a running hash. Compute takes the random stream and the clock first, then the components in the
 * order the scene lists them, skipping cosmetic ones. Entry supplies what is fixed per class,
 * worked out when a class is first met and kept for later calls. Order counts as much as content,
 * so two runs agree only if they list equal components in the same order.
 */
#include "host/replay/StateChecksum.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "host/Engine.h"
#include "host/Reflection.h"
#include "host/Scene.h"

namespace bt {
namespace {

// Sorted, for a binary search.
constexpr std::array<std::string_view, 45> COSMETIC = {"AudioManager",
                                                       "AudioSource",
                                                       "Camera",
                                                       "CameraFly",
                                                       "CameraFollow",
                                                       "CameraShake",
                                                       "Canvas",
                                                       "CharacterPlacer",
                                                       "CharacterTurnButton",
                                                       "EffectController",
                                                       "EffectManager",
                                                       "FadeManager",
                                                       "FadeObjectOptions",
                                                       "FadeObstructionsManager",
                                                       "FadeToMe",
                                                       "FloatingLabel",
                                                       "GraphicRaycaster",
                                                       "HitFlash",
                                                       "Image",
                                                       "Light",
                                                       "LineEffect",
                                                       "MeshRenderer",
                                                       "MusicManager",
                                                       "MusicMoodBinder",
                                                       "NotifyFadeSystem",
                                                       "PanelAnimator",
                                                       "ParticleRewind",
                                                       "ParticleSystem",
                                                       "PingPongMotion",
                                                       "PingPongSimple",
                                                       "PlayRandomAudio",
                                                       "RectTransform",
                                                       "RenderEffect",
                                                       "Rotate",
                                                       "ScrollContent",
                                                       "ShopCharacter",
                                                       "Slider",
                                                       "StartSceneZombie",
                                                       "Text",
                                                       "Toggle",
                                                       "ToggleGroup",
                                                       "TrailFix",
                                                       "TrailRenderer",
                                                       "TranslateRotate",
                                                       "WinScreenCharacter"};

// Field tables that can hash a component's reflected values.
template <typename F = FieldInfo>
concept FieldsHash = requires(const F& f, const void* target, uint64_t& h) {
    f.hash(target, h);
};

// The reflected values of a component, when the field table can hash them.
template <typename F>
void HashFields(const std::vector<F>& fields, const void* target, uint64_t& h) {
    // Decided at compile time: a field table without a hash function still builds, and its fields
    // then add nothing to the checksum.
    if constexpr (FieldsHash<F>) {
        for (const F& f : fields) f.hash(target, h);
    } else {
        (void)fields, (void)target, (void)h;
    }
}

class Hasher {
public:
    void Word(uint64_t v) {
        // For a given v each of these steps can be undone, so two hashes that differ stay
        // different while the same words follow. A departure is not cancelled by equal state after
        // it.
        m_h ^= v;
        m_h *= 0x9E3779B97F4A7C15ull;
        m_h ^= m_h >> 29;
    }
    template <typename T>
    void Pod(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        // Rounded up to whole words and zero filled: 12 bytes become (12 + 7) / 8 * 8 = 16, two
        // words with the last four bytes zero. Bytes are compared, not values, so 0.0f and -0.0f
        // hash differently.
        std::array<unsigned char, (sizeof(T) + 7) / 8 * 8> bytes{};
        std::memcpy(bytes.data(), &v, sizeof(T));
        for (size_t i = 0; i < bytes.size(); i += 8) {
            uint64_t w = 0;
            std::memcpy(&w, bytes.data() + i, 8);
            Word(w);
        }
    }
    void Text(std::string_view s) {
        // The length goes first, since a short last word alone would not tell leading zero
        // characters from none. "AudioManager" gives three words: 12, "AudioMan" and "ager".
        Word(s.size());
        uint64_t w = 0;
        size_t n = 0;
        for (char c : s) {
            w = (w << 8) | static_cast<unsigned char>(c);
            if (++n == 8) {
                Word(w);
                w = 0;
                n = 0;
            }
        }
        Word(w);
    }
    // Lets the field hashers carry on the same running hash in place.
    uint64_t& Raw() { return m_h; }
    uint64_t Value() const { return m_h; }

private:
    uint64_t m_h = 0xCBF29CE484222325ull;
};

}  // namespace

// The reference holds only until a call meets a new class, as push_back may move the entries;
// Compute is done with it before asking for the next.
const StateChecksum::ClassEntry& StateChecksum::Entry(const Component& c) {
    const std::type_info& type = typeid(c);
    for (const ClassEntry& e : m_classes) {
        if (e.type == &type) return e;
    }
    ClassEntry e;
    e.type = &type;
    e.info = ComponentRegistry::Global().Find(std::type_index(type));
    // A class that is not registered goes by the compiler's own name for it, which can vary
    // between compilers, and the checksum with it.
    const std::string_view name =
        e.info != nullptr ? std::string_view(e.info->name) : std::string_view(type.name());
    e.cosmetic = IsCosmetic(name);
    Hasher h;
    h.Text(name);
    e.nameHash = h.Value();
    m_classes.push_back(e);
    return m_classes.back();
}

bool StateChecksum::IsCosmetic(std::string_view typeName) {
    // Needs COSMETIC in byte order and its declared size equal to the number of names; otherwise a
    // listed class may be missed and hashed. The whole name must match, so a derived class is not
    // left out because of its base.
    return std::binary_search(COSMETIC.begin(), COSMETIC.end(), typeName);
}

uint64_t StateChecksum::Compute(Engine& engine) {
    Hasher h;
    static_assert(std::is_trivially_copyable_v<Random>);
    h.Pod(engine.Rng());
    GameTime& time = engine.Time();
    h.Pod(time.Time());
    h.Pod(time.TimeScale());
    h.Pod(time.FixedDeltaTime());

    // Clearing keeps the capacity, so later frames reuse the storage.
    m_components.clear();
    engine.GetScene().FindObjectsOfType<Component>(m_components, true);
    for (Component* c : m_components) {
        const ClassEntry& entry = Entry(*c);
        // This skips the component, not its object: another component there that is not cosmetic
        // still brings the object's transform in.
        if (entry.cosmetic) continue;
        h.Word(entry.nameHash);
        const SceneObject& obj = *c->Owner();
        const Transform& t = obj.GetTransform();
        // Both flags share a word: 3 is enabled on an active object, 2 disabled on an active one.
        h.Word((c->Enabled() ? 1u : 0u) | (obj.ActiveSelf() ? 2u : 0u));
        h.Pod(t.LocalPosition());
        h.Pod(t.LocalRotation());
        h.Pod(t.LocalScale());
        // An unregistered class counts by name, flags and transform alone.
        if (entry.info != nullptr) HashFields(entry.info->fields, c, h.Raw());
    }
    return h.Value();
}

}  // namespace bt
