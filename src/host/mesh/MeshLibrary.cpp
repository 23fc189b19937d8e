/*
 * Turns a JSON document of mesh recipes into render meshes with collision soups, looked up by
 * name. FromJson indexes the recipes, flattens each variantOf chain into one set of fields and one
 * palette, and hands these through Fields to the generator chosen by "kind". Generators draw into
 * Output with a MeshBuilder and report trouble through Fields, which keeps the first error;
 * FromJson asks for it with Finish once the generator returns. One bad recipe fails the whole
 * load, so a library comes back complete or not at all.
 */
#include "host/mesh/MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"
#include "host/mesh/HiddenFaces.h"
#include "host/mesh/MeshBuilder.h"

namespace bt::mesh {

namespace {

using Json = nlohmann::json;
using Palette = std::map<std::string, glm::vec4, std::less<>>;

// Accepts "#rrggbb" and "#rrggbbaa" in either letter case; any other length, first character or
// digit gives nullopt. "#ff8000" becomes (1.0, 0.502, 0.0) with alpha 1.
std::optional<glm::vec4> ParseHex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) {
        return std::nullopt;
    }
    if (text[0] != '#') {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Runs once per digit pair: three times for 7 characters, four for 9. Without a fourth pair,
    // channels[3] keeps its initial 1.0, so the colour is opaque.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = nibble(text[1 + i * 2]);
        const int lo = nibble(text[2 + i * 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return glm::vec4(channels[0], channels[1], channels[2], channels[3]);
}

// Reads the fields of one recipe (or one part), remembering the first error
// and which keys were used so that unknown keys can be reported.
class Fields {
public:
    // Keeps references to the object and the palette, so both must outlive the reader; only
    // `where`, the prefix of error messages, is stored by value.
    Fields(const Json& obj, const Palette& palette, std::string where)
        : m_obj(obj), m_palette(palette), m_where(std::move(where)) {}

    // A missing key gives the fallback, which is not itself checked against the range. A bad value
    // records an error and also gives the fallback, so a generator can run on with usable numbers
    // and the error surfaces later in Finish.
    float Num(const char* key, float fallback, float lo, float hi) {
        const Json* v = Take(key);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_number() || !(v->get<double>() >= lo && v->get<double>() <= hi)) {
            Fail(std::string(key) + " must be a number in [" + Short(lo) + ", " + Short(hi) + "]");
            return fallback;
        }
        return v->get<float>();
    }

    int Int(const char* key, int fallback, int lo, int hi) {
        const Json* v = Take(key);
        if (v == nullptr) {
            return fallback;
        }
        // Only JSON integers pass: 4.0 is refused. The range is tested as long long, before the
        // value is narrowed to int.
        if (!v->is_number_integer() || v->get<long long>() < lo || v->get<long long>() > hi) {
            Fail(std::string(key) + " must be an integer in [" + std::to_string(lo) + ", " +
                 std::to_string(hi) + "]");
            return fallback;
        }
        return v->get<int>();
    }

    bool Bool(const char* key, bool fallback) {
        const Json* v = Take(key);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_boolean()) {
            Fail(std::string(key) + " must be true or false");
            return fallback;
        }
        return v->get<bool>();
    }

    // The first option doubles as the default, so the order of the list matters, and the list must
    // not be empty. A wrong value records an error naming the options and still returns the
    // default, so callers only ever compare against listed strings.
    std::string Choice(const char* key, std::initializer_list<const char*> options) {
        const Json* v = Take(key);
        const std::string fallback = *options.begin();
        if (v == nullptr) {
            return fallback;
        }
        if (v->is_string()) {
            for (const char* o : options) {
                if (v->get_ref<const std::string&>() == o) {
                    return o;
                }
            }
        }
        std::string list;
        for (const char* o : options) {
            list += list.empty() ? "" : ", ";
            list += o;
        }
        Fail(std::string(key) + " must be one of: " + list);
        return fallback;
    }

    // The fallback goes through the same lookup as a given value. A default such as "$asphalt"
    // therefore needs that name in the palette: without it the recipe fails, even though it never
    // mentioned the colour. After an error the result is opaque white.
    glm::vec4 Color(const char* key, std::string_view fallback) {
        const Json* v = Take(key);
        if (v != nullptr && !v->is_string()) {
            Fail(std::string(key) + " must be a colour string");
            return glm::vec4(1.0f);
        }
        const std::string_view text =
            v != nullptr ? std::string_view(v->get_ref<const std::string&>()) : fallback;
        if (auto c = Resolve(text)) {
            return *c;
        }
        Fail(std::string(key) + " has an unknown colour \"" + std::string(text) + "\"");
        return glm::vec4(1.0f);
    }

    // All or nothing: one bad component discards those already read and returns the whole
    // fallback.
    glm::vec3 Vec3(const char* key, glm::vec3 fallback, float lo, float hi) {
        const Json* v = Take(key);
        if (v == nullptr) {
            return fallback;
        }
        if (!v->is_array() || v->size() != 3) {
            Fail(std::string(key) + " must be an array of three numbers");
            return fallback;
        }
        glm::vec3 out;
        for (int i = 0; i < 3; ++i) {
            const Json& e = (*v)[static_cast<std::size_t>(i)];
            if (!e.is_number() || !(e.get<double>() >= lo && e.get<double>() <= hi)) {
                Fail(std::string(key) + " components must lie in [" + Short(lo) + ", " + Short(hi) + "]");
                return fallback;
            }
            out[i] = e.get<float>();
        }
        return out;
    }

    // Hands out the value unchecked but marks the key as used, so Finish accepts it. The result is
    // null when the key is absent, and otherwise points into the JSON object.
    const Json* Raw(const char* key) { return Take(key); }

    // Reports keys that no reader asked for.
    bool Finish() {
        // An earlier error takes precedence over unknown fields. Call this after the last read: a
        // key that is read only on some path counts as unknown on the others, which is why the
        // generators read their fields before they return early.
        if (!m_error.empty()) {
            return false;
        }
        for (auto it = m_obj.begin(); it != m_obj.end(); ++it) {
            if (m_used.count(it.key()) == 0) {
                Fail("unknown field \"" + it.key() + "\"");
                return false;
            }
        }
        return true;
    }

    // Takes over a message that already carries its own prefix, such as that of a part inside the
    // recipe; Fail would put this reader's prefix in front as well.
    void Adopt(const std::string& fullError) {
        if (m_error.empty()) {
            m_error = fullError;
        }
    }

    // Keeps the first error only, because later ones may just follow from the fallback values used
    // after it.
    void Fail(const std::string& reason) {
        if (m_error.empty()) {
            m_error = m_where + ": " + reason;
        }
    }
    [[nodiscard]] const std::string& Error() const { return m_error; }
    [[nodiscard]] const Palette& Colors() const { return m_palette; }
    [[nodiscard]] const std::string& Where() const { return m_where; }

private:
    // The key is recorded even when the object lacks it, which does no harm: Finish only looks up
    // keys that the object has.
    const Json* Take(const char* key) {
        m_used.insert(key);
        const auto it = m_obj.find(key);
        return it == m_obj.end() ? nullptr : &*it;
    }

    // "$name" is looked up in the palette without the dollar sign; other text must be a hex
    // colour.
    std::optional<glm::vec4> Resolve(std::string_view text) const {
        if (!text.empty() && text[0] == '$') {
            const auto it = m_palette.find(text.substr(1));
            return it == m_palette.end() ? std::nullopt : std::optional<glm::vec4>(it->second);
        }
        return ParseHex(text);
    }

    // Shortens the six decimals of std::to_string for messages: "20.000000" becomes "20" and
    // "0.150000" becomes "0.15". The decimal point stops the trimming, so the zeros of 200
    // survive.
    static std::string Short(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
        return s;
    }

    const Json& m_obj;
    const Palette& m_palette;
    std::string m_where;
    std::set<std::string, std::less<>> m_used;
    std::string m_error;
};

// Small deterministic hash used to vary repeated details (tree sizes, window
// lights) from a recipe's "variation" number, so a recipe always looks the same.
float Hash01(int a, int b) {
    // Unsigned arithmetic wraps, so overflow is well defined and the result is the same on each
    // run. The low 16 bits are scaled to 0..1 with both ends included; Hash01(0, 0) is exactly 0.
    std::uint32_t h = static_cast<std::uint32_t>(a) * 73856093u ^ static_cast<std::uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// Scales the colour but not its alpha. The clamp lets callers brighten with a factor above 1, as
// in 0.95 * 1.12, without leaving the valid range.
glm::vec4 Shade(glm::vec4 c, float f) {
    return glm::vec4(glm::clamp(glm::vec3(c) * f, 0.0f, 1.0f), c.a);
}

// Positive angles turn +Z towards +X, so at 90 degrees something built facing +Z faces +X. The
// generators rely on this to draw one side and repeat it around the centre.
glm::mat4 Yaw(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 1, 0));
}

// Passed by value, but it only holds references, so what a generator adds lands in the caller's
// entry.
struct Output {
    Mesh& Render;
    TriangleSoup& Collision;
};

// ---- ground pieces -------------------------------------------------------

void Crossing(Fields& f, Output out) {
    // Draws a flat road cross at y = 0. With the defaults, half is 10, hr is 4 and each arm is 6
    // long, so the two arm strips are centred at z = 7 and z = -7 and meet the full strip without
    // overlapping it.
    const float size = f.Num("size", 20.0f, 4.0f, 200.0f);
    const float road = f.Num("roadWidth", 8.0f, 2.0f, size);
    const auto markings = f.Choice("markings", {"zebra", "dashed", "none"});
    const glm::vec4 asphalt = f.Color("asphalt", "$asphalt");
    const glm::vec4 line = f.Color("lineColor", "$roadLine");
    const glm::vec4 centre = f.Color("centerLineColor", "$roadCenterLine");
    const bool manhole = f.Bool("manhole", true);
    MeshBuilder b(out.Render);
    const float half = size * 0.5f;
    const float hr = road * 0.5f;
    const float armLength = half - hr;
    // Plus-shaped road: a full strip along X and two arms along Z.
    b.QuadXZ({0, 0, 0}, half, hr, asphalt);
    // The collision soup gets only the road surface; the manhole and the painted markings are
    // visual.
    out.Collision.AddQuadXZ({0, 0, 0}, half, hr);
    for (const float side : {1.0f, -1.0f}) {
        const glm::vec3 c(0, 0, side * (hr + armLength * 0.5f));
        b.QuadXZ(c, hr, armLength * 0.5f, asphalt);
        out.Collision.AddQuadXZ(c, hr, armLength * 0.5f);
    }
    if (manhole) {
        b.Prism({road * 0.2f, 0.0f, -road * 0.15f}, Axis::Y, 0.45f, 0.015f, 8, Shade(asphalt, 0.6f));
    }
    // Every field has been read by now, so a recipe without markings may still name the line
    // colours without Finish calling them unknown.
    if (markings == "none") {
        return;
    }
    constexpr float LIFT = 0.012f;  // above the asphalt, no depth fighting from high up
    for (int arm = 0; arm < 4; ++arm) {
        // Each arm is laid out along +Z and turned into place. z moves outwards as markings are
        // added, so their order in the code is their order on the road.
        b.SetTransform(Yaw(90.0f * static_cast<float>(arm)));
        // Arm runs along +Z from z = hr to z = half.
        float z = hr + 0.4f;
        if (markings == "zebra") {
            const float stripeLength = std::min(2.6f, armLength * 0.4f);
            // For a road 8 wide, 7.4 is left between the margins, which gives 7 stripes at a pitch
            // of about 1.06. At least two are drawn, so a narrow road still has a crossing and the
            // division below never meets zero.
            const int stripes = std::max(2, static_cast<int>((road - 0.6f) / 1.0f));
            const float pitch = (road - 0.6f) / static_cast<float>(stripes);
            for (int i = 0; i < stripes; ++i) {
                const float x = -hr + 0.3f + pitch * (static_cast<float>(i) + 0.5f);
                b.QuadXZ({x, LIFT, z + stripeLength * 0.5f}, pitch * 0.28f, stripeLength * 0.5f, line);
            }
            z += stripeLength + 0.5f;
        }
        // Stop line on the incoming half (right-hand traffic: +x side heads in).
        b.QuadXZ({hr * 0.5f, LIFT, z + 0.15f}, hr * 0.5f - 0.2f, 0.15f, line);
        z += 0.6f;
        // Double centre line up to the stop line, then dashes to the edge.
        for (const float dx : {-0.12f, 0.12f}) {
            const float len = 1.2f;
            b.QuadXZ({dx, LIFT, z - 0.3f - len * 0.5f + 0.9f}, 0.06f, len * 0.5f, centre);
        }
        // A dash is drawn only if all 1.5 of it fits before the edge. With "dashed" and the
        // default sizes z is 5.0 here, so one dash runs from 5.6 to 7.1, and the next would end at
        // 10.1, past half = 10.
        for (float d = z + 0.6f; d + 1.5f <= half; d += 3.0f) {
            b.QuadXZ({0.0f, LIFT, d + 0.75f}, 0.08f, 0.75f, centre);
        }
        // Solid edge lines along both sides of the arm.
        const float edgeStart = hr + 0.2f;
        // The edge lines start 0.2 outside the crossing square, so those of neighbouring arms do
        // not run into the junction.
        for (const float x : {-hr + 0.25f, hr - 0.25f}) {
            b.QuadXZ({x, LIFT, (edgeStart + half) * 0.5f}, 0.07f, (half - edgeStart) * 0.5f, line);
        }
    }
    b.SetTransform(glm::mat4(1.0f));
}

// Base of every block centre: a full-size slab under the roads with a raised
// kerb and sidewalk ring around the lot. Returns the lot's half size.
float BlockBase(Fields& f, MeshBuilder& b, Output out, glm::vec4 lot) {
    // With the defaults, half is 10, block is 6 and the returned lot half size is 6 - 1.6 = 4.4.
    // The callers use that result to place their contents and to skip them when the lot is too
    // small.
    const float size = f.Num("size", 20.0f, 4.0f, 200.0f);
    const float road = f.Num("roadWidth", 8.0f, 0.0f, size);
    const float curb = f.Num("curbHeight", 0.15f, 0.0f, 0.4f);
    const float walk = f.Num("sidewalkWidth", 1.6f, 0.0f, size * 0.25f);
    const glm::vec4 slab = f.Color("asphalt", "$asphalt");
    const glm::vec4 sidewalk = f.Color("sidewalkColor", "$sidewalk");
    const glm::vec4 kerb = f.Color("curbColor", "$curb");
    const float half = size * 0.5f;
    const float block = half - road * 0.5f;
    // The slab's top lies at y = 0, level with the road surface that Crossing draws, so
    // neighbouring pieces join without a step.
    b.Box({0, -0.1f, 0}, {half, 0.1f, half}, slab);
    out.Collision.AddQuadXZ({0, 0, 0}, half, half);
    // The road takes up the whole piece, so no kerb is built. A size of 6 with the default road of
    // 8 gives 3 - 4 = -1 and ends here.
    if (block <= 0.0f) {
        return 0.0f;
    }
    b.Box({0, curb * 0.5f, 0}, {block, curb * 0.5f, block}, kerb);
    // Flat layers are stacked 2 mm apart: sidewalk at curb + 0.002, joints at + 0.004 and the lot
    // at + 0.006. Equal heights would make them flicker against each other. The collision box ends
    // at the plain kerb height.
    b.QuadXZ({0, curb + 0.002f, 0}, block - 0.15f, block - 0.15f, sidewalk);
    out.Collision.AddBox({0, curb * 0.5f, 0}, {block, curb * 0.5f, block});
    const float lotHalf = std::max(block - walk, 0.0f);
    if (lotHalf > 0.0f) {
        b.QuadXZ({0, curb + 0.006f, 0}, lotHalf, lotHalf, lot);
        // Paving joints on the sidewalk read well from above.
        const glm::vec4 joint = Shade(sidewalk, 0.85f);
        // With block = 6 the joints stand at -4.5, -3 and so on to 4.5: seven per side, 28 in all.
        // Each reaches from 0.1 outside the lot to 0.1 short of the kerb's edge.
        for (float d = -block + 1.5f; d < block - 0.5f; d += 1.5f) {
            for (int side = 0; side < 4; ++side) {
                b.SetTransform(Yaw(90.0f * static_cast<float>(side)));
                b.QuadXZ({d, curb + 0.004f, (block + lotHalf) * 0.5f}, 0.03f, (block - lotHalf) * 0.5f - 0.1f,
                         joint);
            }
        }
        b.SetTransform(glm::mat4(1.0f));
    }
    return lotHalf;
}

// `at` is on the road level and the kerb height is added here. The arm points along local +X, so
// the caller's transform decides which way the lamp faces; its light overlaps the underside of the
// arm by 1 cm. Nothing goes into the collision soup.
void StreetLamp(MeshBuilder& b, glm::vec3 at, float curb, glm::vec4 pole, glm::vec4 light) {
    b.Prism(at + glm::vec3(0, curb, 0), Axis::Y, 0.08f, 4.2f, 6, pole);
    b.Box(at + glm::vec3(0.35f, curb + 4.2f, 0), {0.45f, 0.06f, 0.1f}, pole);
    b.Box(at + glm::vec3(0.7f, curb + 4.1f, 0), {0.18f, 0.05f, 0.12f}, light);
}

void Block(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const glm::vec4 lot = f.Color("lotColor", "$pavement");
    const bool lamps = f.Bool("streetLamps", true);
    const glm::vec4 pole = f.Color("poleColor", "$metal");
    const glm::vec4 light = f.Color("lampColor", "$lamp");
    // BlockBase reads the same field again. Keep the default and the range equal in both places,
    // or the lamps will stand above or below the sidewalk.
    const float curb = f.Num("curbHeight", 0.15f, 0.0f, 0.4f);
    const float lotHalf = BlockBase(f, b, out, lot);
    if (lamps && lotHalf > 1.0f) {
        // Puts the lamps 0.6 outside the lot's corners, on the sidewalk: 5.0 for the default lot
        // of 4.4 inside a block of 6. One corner is built and turned four times.
        const float r = lotHalf + 0.6f;
        for (int i = 0; i < 4; ++i) {
            b.SetTransform(Yaw(90.0f * static_cast<float>(i)));
            StreetLamp(b, {r, 0, r}, curb, pole, light);
        }
        b.SetTransform(glm::mat4(1.0f));
    }
}

// Only the trunk becomes a collider, as a square box around the prism; the crown can be passed
// through. `at` is the foot of the trunk.
void Tree(MeshBuilder& b, Output out, glm::vec3 at, float scale, bool pine, glm::vec4 trunk,
          glm::vec4 leaves) {
    const float trunkHeight = (pine ? 0.9f : 1.4f) * scale;
    b.Prism(at, Axis::Y, 0.16f * scale, trunkHeight, 5, trunk);
    out.Collision.AddBox(at + glm::vec3(0, trunkHeight * 0.5f, 0),
                         glm::vec3(0.16f * scale, trunkHeight * 0.5f, 0.16f * scale));
    if (pine) {
        // The lowest cone starts at 60 % of the trunk's height. Each further tier starts 0.75
        // higher but a cone is 1.3 tall, so at scale 1 neighbours overlap by 0.55 and no gap
        // shows. Tiers shrink to 72 % and get lighter towards the top.
        float y = trunkHeight * 0.6f;
        float r = 1.1f * scale;
        for (int tier = 0; tier < 3; ++tier) {
            b.Cone(at + glm::vec3(0, y, 0), Axis::Y, r, 1.3f * scale, 7, Shade(leaves, 0.8f + 0.1f * tier));
            y += 0.75f * scale;
            r *= 0.72f;
        }
    } else {
        b.Sphere(at + glm::vec3(0, trunkHeight + 0.7f * scale, 0), 1.05f * scale, 1, leaves);
        b.Sphere(at + glm::vec3(0.45f * scale, trunkHeight + 1.15f * scale, 0.2f * scale), 0.65f * scale, 0,
                 Shade(leaves, 1.12f));
    }
}

void Park(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const glm::vec4 grass = f.Color("grassColor", "$grass");
    const glm::vec4 path = f.Color("pathColor", "$path");
    const glm::vec4 trunk = f.Color("trunkColor", "$trunk");
    const glm::vec4 leaves = f.Color("leafColor", "$leaves");
    const glm::vec4 bench = f.Color("benchColor", "$bench");
    const int trees = f.Int("trees", 6, 0, 64);
    const float pineShare = f.Num("pineShare", 0.3f, 0.0f, 1.0f);
    const int variation = f.Int("variation", 0, 0, 1000000);
    const auto layout = f.Choice("paths", {"cross", "diagonal", "none"});
    // The default and range must match those in BlockBase, since trees, paths and benches are
    // placed on this height.
    const float curb = f.Num("curbHeight", 0.15f, 0.0f, 0.4f);
    const float lotHalf = BlockBase(f, b, out, grass);
    // Too small to furnish: the recipe keeps the bare base. BlockBase has already read its own
    // fields, so returning here leaves none of them unasked.
    if (lotHalf <= 1.0f) {
        return;
    }
    const float y = curb + 0.01f;
    if (layout == "cross") {
        b.QuadXZ({0, y, 0}, lotHalf, 0.7f, path);
        b.QuadXZ({0, y, 0}, 0.7f, lotHalf, path);
    } else if (layout == "diagonal") {
        b.QuadXZ({0, y, 0}, lotHalf * 1.3f, 0.6f, path, 45.0f);
        // Raised by 1 mm because the two strips cross in the middle; on the same plane they would
        // flicker.
        b.QuadXZ({0, y + 0.001f, 0}, lotHalf * 1.3f, 0.6f, path, -45.0f);
    }
    // Trees on a ring between the paths, varied but fixed per recipe.
    for (int i = 0; i < trees; ++i) {
        // Trees share the circle evenly and are then pushed on by up to 0.4 radians. With zero
        // trees the loop does not run, so the division is never reached.
        const float angle =
            glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) / static_cast<float>(trees) +
            Hash01(variation, i) * 0.4f;
        // Stays between 45 % and 80 % of the lot's half size: 1.98 to 3.52 for a lot of 4.4. The
        // offsets 7, 13 and 29 on the variation give a tree separate draws for radius, size and
        // kind, so these do not move in step.
        const float radius = lotHalf * (0.45f + 0.35f * Hash01(variation + 7, i));
        const glm::vec3 at(std::cos(angle) * radius, curb, std::sin(angle) * radius);
        const float scale = 0.8f + 0.45f * Hash01(variation + 13, i);
        // A draw below pineShare makes a pine; as draws are never negative, a share of 0 gives
        // none.
        Tree(b, out, at, scale, Hash01(variation + 29, i) < pineShare, trunk,
             Shade(leaves, 0.9f + 0.2f * Hash01(i, variation)));
    }
    // Bushes along the lot's edge and two benches by the centre.
    for (int i = 0; i < 8; ++i) {
        // Runs from -0.875 to 0.875 in eight steps. Even bushes go along the +Z edge and odd ones
        // along the -X edge, so each edge gets four.
        const float t = (static_cast<float>(i) + 0.5f) / 8.0f * 2.0f - 1.0f;
        const glm::vec3 at = (i % 2 == 0) ? glm::vec3(t * lotHalf * 0.9f, y, lotHalf - 0.5f)
                                          : glm::vec3(-lotHalf + 0.5f, y, t * lotHalf * 0.9f);
        b.Sphere(at, 0.45f, 0, Shade(leaves, 0.8f));
    }
    // The sign mirrors position and backrest together, so the second bench is the first one turned
    // half round the centre. The back sits on the side nearer the middle.
    for (const float side : {-1.0f, 1.0f}) {
        const glm::vec3 at(side * 1.6f, y, 1.4f * side);
        b.Box(at + glm::vec3(0, 0.45f, 0), {0.8f, 0.05f, 0.22f}, bench);
        b.Box(at + glm::vec3(0, 0.7f, -0.2f * side), {0.8f, 0.2f, 0.03f}, bench);
        b.Box(at + glm::vec3(-0.7f, 0.22f, 0), {0.05f, 0.22f, 0.2f}, Shade(bench, 0.6f));
        b.Box(at + glm::vec3(0.7f, 0.22f, 0), {0.05f, 0.22f, 0.2f}, Shade(bench, 0.6f));
    }
}

void Ground(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const float size = f.Num("size", 20.0f, 1.0f, 500.0f);
    const float thickness = f.Num("thickness", 0.2f, 0.01f, 10.0f);
    const glm::vec4 color = f.Color("color", "$grass");
    const int tiles = f.Int("tiles", 1, 1, 64);
    const float half = size * 0.5f;
    // The box hangs below y = 0 so that its top is the walking surface. Collision is that top
    // alone, whatever the thickness.
    b.Box({0, -thickness * 0.5f, 0}, {half, thickness * 0.5f, half}, color);
    out.Collision.AddQuadXZ({0, 0, 0}, half, half);
    // Seams between tiles, drawn just above the top.
    const glm::vec4 seam = Shade(color, 0.88f);
    // n tiles need n - 1 seams in each direction: size 20 with 4 tiles puts them at -5, 0 and 5.
    // The two directions differ by 1 mm in height because they cross.
    for (int i = 1; i < tiles; ++i) {
        const float d = -half + size * static_cast<float>(i) / static_cast<float>(tiles);
        b.QuadXZ({d, 0.004f, 0}, 0.04f, half, seam);
        b.QuadXZ({0, 0.005f, d}, half, 0.04f, seam);
    }
}

// ---- buildings -----------------------------------------------------------

void Building(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const float width = f.Num("width", 8.0f, 1.0f, 100.0f);
    const float depth = f.Num("depth", 8.0f, 1.0f, 100.0f);
    const int floors = f.Int("floors", 4, 1, 60);
    const float floorHeight = f.Num("floorHeight", 3.2f, 2.0f, 8.0f);
    const auto windows = f.Choice("windows", {"strips", "grid", "none"});
    const auto roof = f.Choice("roof", {"parapet", "flat", "garden"});
    const int ledgeEvery = f.Int("ledgeEvery", 0, 0, 60);
    const int details = f.Int("roofDetails", 2, 0, 8);
    const int variation = f.Int("variation", 0, 0, 1000000);
    const glm::vec4 wall = f.Color("wallColor", "$wall");
    const glm::vec4 window = f.Color("windowColor", "$window");
    const glm::vec4 lit = f.Color("litWindowColor", "$windowLit");
    const glm::vec4 trim = f.Color("trimColor", "$trim");
    const glm::vec4 roofColor = f.Color("roofColor", "$roof");
    const glm::vec4 door = f.Color("doorColor", "$door");
    // The default equals the default kerb height, so a building placed on a block's lot stands on
    // it rather than in it.
    const float base = f.Num("baseHeight", 0.15f, 0.0f, 2.0f);

    const float hw = width * 0.5f;
    const float hd = depth * 0.5f;
    // With the defaults the walls are 3.2 * 4 = 12.8 tall and the roof lies at 12.95. `top` is the
    // level that everything on the roof builds on.
    const float height = floorHeight * static_cast<float>(floors);
    const float top = base + height;
    b.Box({0, base + height * 0.5f, 0}, {hw, height * 0.5f, hd}, wall);
    b.Box({0, base + 0.35f, 0}, {hw + 0.05f, 0.4f, hd + 0.05f}, Shade(wall, 0.7f));  // plinth
    // Characters of the facade and the roof are left out of collision: the building collides as
    // the plain box of its walls.
    out.Collision.AddBox({0, base + height * 0.5f, 0}, {hw, height * 0.5f, hd});

    // Facades: +Z, -Z (width wide) and +X, -X (depth wide).
    struct Facade {
        float Yaw;
        float HalfSpan;
        float Offset;
    };
    const Facade facades[4] = {{0.0f, hw, hd}, {180.0f, hw, hd}, {90.0f, hd, hw}, {270.0f, hd, hw}};
    for (int side = 0; side < 4; ++side) {
        const Facade& fc = facades[side];
        b.SetTransform(Yaw(fc.Yaw));
        if (side == 0) {
            b.Box({0, base + 1.1f, fc.Offset + 0.03f}, {std::min(0.9f, fc.HalfSpan * 0.3f), 1.1f, 0.04f},
                  door);
            b.Box({0, base + 2.35f, fc.Offset + 0.35f}, {std::min(1.4f, fc.HalfSpan * 0.45f), 0.07f, 0.35f},
                  trim);
        }
        // The front's ground floor is left to the door, so a one-storey building has no windows on
        // that side. With "none" the condition fails at once and the loop adds nothing.
        for (int floor = (side == 0 ? 1 : 0); floor < floors && windows != "none"; ++floor) {
            const float y0 = base + floorHeight * static_cast<float>(floor);
            // wh is half the window's height. A floor of 3.2 gives a centre at 1.856 and a half
            // height of 0.704, so the glass runs from about 1.15 to 2.56 above the floor.
            const float wy = y0 + floorHeight * 0.58f;
            const float wh = floorHeight * 0.22f;
            if (windows == "strips") {
                // One draw per side and floor, so a strip is lit or dark as a whole; about a fifth
                // come out lit.
                const glm::vec4 c = Hash01(variation + side, floor) < 0.2f ? lit : window;
                // The pane reaches from 1 cm inside the wall to 7 cm in front of it. Sinking it in
                // avoids a face lying on the wall's own plane.
                b.Box({0, wy, fc.Offset + 0.03f}, {fc.HalfSpan - 0.45f, wh, 0.04f}, c);
                b.Box({0, wy - wh - 0.06f, fc.Offset + 0.06f}, {fc.HalfSpan - 0.4f, 0.05f, 0.07f}, trim);
            } else {
                // A facade 8 wide has 7.4 to share out, which gives four windows at a pitch of
                // 1.85. The minimum of one keeps the division valid on a facade only 1 wide.
                const int count = std::max(1, static_cast<int>((fc.HalfSpan * 2.0f - 0.6f) / 1.8f));
                const float pitch = (fc.HalfSpan * 2.0f - 0.6f) / static_cast<float>(count);
                for (int i = 0; i < count; ++i) {
                    const float x = -fc.HalfSpan + 0.3f + pitch * (static_cast<float>(i) + 0.5f);
                    // A side is 131 apart from the next and there are at most 60 floors, so no two
                    // side and floor pairs share a seed within a building.
                    const glm::vec4 c = Hash01(variation + side * 131 + floor, i) < 0.18f ? lit : window;
                    b.Box({x, wy, fc.Offset + 0.03f}, {pitch * 0.3f, wh, 0.04f}, c);
                    b.Box({x, wy - wh - 0.05f, fc.Offset + 0.06f}, {pitch * 0.34f, 0.04f, 0.07f}, trim);
                }
            }
        }
    }
    b.SetTransform(glm::mat4(1.0f));
    // Ledges wrap the building every few floors.
    if (ledgeEvery > 0) {
        for (int floor = ledgeEvery; floor < floors; floor += ledgeEvery) {
            const float y = base + floorHeight * static_cast<float>(floor);
            b.Box({0, y, 0}, {hw + 0.15f, 0.09f, hd + 0.15f}, trim);
        }
    }
    // Roof: what the camera sees most.
    b.QuadXZ({0, top + 0.003f, 0}, hw - 0.05f, hd - 0.05f, roofColor);
    if (roof == "parapet" || roof == "garden") {
        const float t = 0.22f;
        const float h = 0.45f;
        // The two Z walls take the full width and the X walls are shortened by the thickness at
        // both ends, so the corners meet without overlapping boxes.
        b.Box({0, top + h * 0.5f, hd - t * 0.5f}, {hw, h * 0.5f, t * 0.5f}, trim);
        b.Box({0, top + h * 0.5f, -hd + t * 0.5f}, {hw, h * 0.5f, t * 0.5f}, trim);
        b.Box({hw - t * 0.5f, top + h * 0.5f, 0}, {t * 0.5f, h * 0.5f, hd - t}, trim);
        b.Box({-hw + t * 0.5f, top + h * 0.5f, 0}, {t * 0.5f, h * 0.5f, hd - t}, trim);
    }
    if (roof == "garden") {
        // Read straight from the palette rather than through Color, so a palette without "grass"
        // falls back to a fixed green instead of failing the recipe.
        const glm::vec4 grass =
            f.Colors().count("grass") != 0 ? f.Colors().at("grass") : glm::vec4(0.3f, 0.6f, 0.3f, 1.0f);
        b.QuadXZ({0, top + 0.01f, 0}, hw * 0.6f, hd * 0.6f, grass);
        b.Sphere({hw * 0.3f, top + 0.4f, hd * 0.3f}, 0.5f, 0, Shade(grass, 0.8f));
        b.Sphere({-hw * 0.3f, top + 0.4f, -hd * 0.25f}, 0.6f, 0, Shade(grass, 0.75f));
    }
    // Roof details: air-conditioning units, a water tank, a stair hut.
    for (int i = 0; i < details; ++i) {
        // Centres stay 1 m inside the walls of a building wider than 2: for width 8 they lie
        // within ±3. Separate offsets on the variation keep x and z independent. Nothing stops two
        // details from overlapping.
        const float px = (Hash01(variation + 3, i) - 0.5f) * (width - 2.0f);
        const float pz = (Hash01(variation + 5, i) - 0.5f) * (depth - 2.0f);
        // The kinds take turns, so the default of two details gives one air-conditioning unit and
        // one tank, and a third adds the stair hut.
        const int type = i % 3;
        if (type == 0) {
            b.Box({px, top + 0.35f, pz}, {0.55f, 0.35f, 0.45f}, Shade(trim, 0.95f));
            b.Prism({px, top + 0.7f, pz}, Axis::Y, 0.3f, 0.03f, 8, Shade(trim, 0.5f));
        } else if (type == 1) {
            b.Prism({px, top, pz}, Axis::Y, 0.7f, 1.3f, 8, Shade(roofColor, 0.75f));
            b.Cone({px, top + 1.3f, pz}, Axis::Y, 0.75f, 0.35f, 8, Shade(roofColor, 0.6f));
        } else {
            b.Box({px, top + 1.1f, pz}, {1.1f, 1.1f, 0.9f}, Shade(wall, 0.9f));
            b.Box({px, top + 2.25f, pz}, {1.2f, 0.06f, 1.0f}, trim);
        }
    }
}

// ---- walls ---------------------------------------------------------------

void Barrier(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const float length = f.Num("length", 10.0f, 0.5f, 100.0f);
    const float height = f.Num("height", 1.1f, 0.2f, 10.0f);
    const glm::vec4 concrete = f.Color("color", "$concrete");
    const glm::vec4 stripe = f.Color("stripeColor", "$warning");
    const bool stripes = f.Bool("stripes", true);
    const float hl = length * 0.5f;
    // The piece starts at the origin and runs along -X to -length. Shapes over the full length are
    // therefore centred at -hl.
    const glm::vec3 mid(-hl, 0, 0);
    // Wide foot, narrow top, like a road barrier seen in section.
    b.Box(mid + glm::vec3(0, height * 0.15f, 0), {hl, height * 0.15f, 0.38f}, Shade(concrete, 0.9f));
    b.Box(mid + glm::vec3(0, height * 0.65f, 0), {hl, height * 0.35f, 0.2f}, concrete);
    b.Box(mid + glm::vec3(0, height * 0.32f, 0), {hl, 0.04f, 0.3f}, Shade(concrete, 0.8f));
    // One box with the foot's width over the full height, so the collider is wider than the
    // visible upper part.
    out.Collision.AddBox(mid + glm::vec3(0, height * 0.5f, 0), {hl, height * 0.5f, 0.38f});
    // Segment joints every 2 m and warning stripes on top.
    for (float x = -2.0f; x > -length + 0.1f; x -= 2.0f) {
        // Slightly larger than the barrier, by 1 cm at the foot and 5 mm at the top, so the joint
        // shows as a dark band around it. A length of 10 gets joints at -2, -4, -6 and -8; the one
        // at the far end is skipped.
        b.Box({x, height * 0.5f, 0}, {0.03f, height * 0.5f + 0.005f, 0.39f}, Shade(concrete, 0.6f));
    }
    if (stripes) {
        // Stripes are 0.5 long with gaps of 0.5: ten of them on a length of 10, the last centred
        // at -9.5.
        for (float x = -0.5f; x > -length + 0.4f; x -= 1.0f) {
            b.Box({x, height + 0.005f, 0}, {0.25f, 0.006f, 0.2f}, stripe);
        }
    }
}

void Fence(Fields& f, Output out) {
    MeshBuilder b(out.Render);
    const float length = f.Num("length", 10.0f, 0.5f, 100.0f);
    const float height = f.Num("height", 2.0f, 0.3f, 10.0f);
    const float postSpacing = f.Num("postSpacing", 2.5f, 0.5f, 20.0f);
    const glm::vec4 post = f.Color("postColor", "$metal");
    const glm::vec4 bar = f.Color("barColor", "$metalLight");
    const bool wire = f.Bool("wireTop", true);
    const float hl = length * 0.5f;
    // Like the barrier, the fence runs from the origin along -X. The extra 0.01 keeps the end post
    // when repeated subtraction has drifted slightly past -length.
    for (float x = 0.0f; x >= -length - 0.01f; x -= postSpacing) {
        // The clamp pulls the end post in by its own half width. A length of 10 with the default
        // spacing gives posts at 0, -2.5, -5, -7.5 and -9.94.
        b.Box({std::max(x, -length + 0.06f) - 0.0f, height * 0.5f, 0}, {0.06f, height * 0.5f, 0.06f}, post);
    }
    for (const float y : {0.25f, height * 0.55f, height - 0.1f}) {
        b.Box({-hl, y, 0}, {hl, 0.04f, 0.04f}, bar);
    }
    for (float x = -0.25f; x > -length; x -= 0.25f) {
        b.Box({x, height * 0.5f, 0}, {0.012f, height * 0.45f, 0.012f}, Shade(bar, 0.85f));
    }
    if (wire) {
        for (const float z : {-0.08f, 0.08f}) {
            b.Box({-hl, height + 0.15f, z}, {hl, 0.02f, 0.02f}, Shade(post, 0.7f));
        }
    }
    // A single solid box closes the gaps between the bars. It ends at the fence's height, below
    // the wires.
    out.Collision.AddBox({-hl, height * 0.5f, 0}, {hl, height * 0.5f, 0.1f});
}

// ---- free-form parts -----------------------------------------------------

bool Parts(Fields& f, Output out) {
    // A missing list and one of the wrong type, empty or too long end in the same message. The
    // return value merely stops early; the caller learns of a failure from the error kept in f.
    const Json* parts = f.Raw("parts");
    if (parts == nullptr || !parts->is_array() || parts->empty() || parts->size() > MeshLibrary::MAX_PARTS) {
        f.Fail("parts must be an array of 1 to 512 shapes");
        return false;
    }
    MeshBuilder b(out.Render);
    // Holds triangle ranges in the index list as it is while parts are being added. Removing
    // hidden triangles compacts that list and makes the ranges stale, so it has to wait until the
    // last part is in.
    std::vector<ConvexPiece> solids;  // the closed convex shapes, which may hide others' faces
    std::size_t index = 0;
    for (const Json& part : *parts) {
        // Noted before the shape is built; the difference to the count afterwards is the part's
        // range. A box with three non-zero sizes spans 12 triangles.
        const auto firstTriangle = static_cast<std::uint32_t>(out.Render.Indices.size() / 3);
        if (!part.is_object()) {
            f.Fail("part " + std::to_string(index) + " must be an object");
            return false;
        }
        // Every part has its own reader, so a field that does not belong to its shape, such as
        // "radius" on a box, is reported as unknown with the part's index.
        Fields p(part, f.Colors(), f.Where() + " part " + std::to_string(index));
        const auto shape = p.Choice("shape", {"box", "prism", "cone", "sphere", "quad", "decal"});
        const glm::vec4 color = p.Color("color", "#ffffff");
        const float yaw = p.Num("yaw", 0.0f, -360.0f, 360.0f);
        const bool collide = p.Bool("collide", false);
        if (shape == "box") {
            const glm::vec3 c = p.Vec3("center", glm::vec3(0.0f), -100.0f, 100.0f);
            const glm::vec3 size = p.Vec3("size", glm::vec3(1.0f), 0.0f, 200.0f);
            b.Box(c, size * 0.5f, color, yaw);
            if (collide) {
                // The collider gets the same yaw as the drawn box. One such box is enough to keep
                // FromJson from adding the bounding box as collider.
                out.Collision.AddBox(c, size * 0.5f, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
            }
        } else if (shape == "decal") {
            // A thin mark on a surface: of the box with this centre and size,
            // only the face turned along "facing" (the five others would be
            // slivers or hidden in what it lies on).
            const glm::vec3 c = p.Vec3("center", glm::vec3(0.0f), -100.0f, 100.0f);
            const glm::vec3 size = p.Vec3("size", glm::vec3(1.0f), 0.0f, 200.0f);
            const std::string facing = p.Choice("facing", {"+z", "-z", "+x", "-x", "+y", "-y"});
            // Turns "facing" into an axis number whose double, plus one for the positive side, is
            // the face: "-y" gives 1 * 2 + 0 = 2, and the default "+z" gives 5.
            const int axis = facing[1] == 'x' ? 0 : facing[1] == 'y' ? 1 : 2;
            b.BoxFace(c, size * 0.5f, axis * 2 + (facing[0] == '+' ? 1 : 0), color, yaw);  // BoxFace's order
        } else if (shape == "quad") {
            const glm::vec3 c = p.Vec3("center", glm::vec3(0.0f), -100.0f, 100.0f);
            const glm::vec3 size = p.Vec3("size", glm::vec3(1.0f, 0.0f, 1.0f), 0.0f, 200.0f);
            // Only x and z of the size matter here, as the rectangle has no height.
            b.QuadXZ(c, size.x * 0.5f, size.z * 0.5f, color, yaw);
        } else if (shape == "sphere") {
            const glm::vec3 c = p.Vec3("center", glm::vec3(0.0f), -100.0f, 100.0f);
            b.Sphere(c, p.Num("radius", 0.5f, 0.001f, 100.0f), p.Int("detail", 1, 0, 2), color);
        } else {
            const glm::vec3 base = p.Vec3("base", glm::vec3(0.0f), -100.0f, 100.0f);
            const auto axisName = p.Choice("axis", {"y", "x", "z"});
            const Axis axis = axisName == "x" ? Axis::X : axisName == "z" ? Axis::Z : Axis::Y;
            const float radius = p.Num("radius", 0.5f, 0.001f, 100.0f);
            const float length = p.Num("length", 1.0f, -100.0f, 100.0f);
            const int sides = p.Int("sides", 8, 3, 32);
            if (shape == "prism") {
                b.Prism(base, axis, radius, length, sides, color);
            } else {
                b.Cone(base, axis, radius, length, sides, color);
            }
        }
        // Checked after the shape is built, so a faulty part may leave geometry behind; FromJson
        // drops the whole entry in that case.
        if (!p.Finish()) {
            f.Adopt(p.Error());
            return false;
        }
        // Quads and decals are open surfaces and cannot hide anything, so they are not listed.
        // Their own triangles can still be removed when they lie inside a listed solid.
        if (shape != "quad" && shape != "decal") {
            solids.push_back(ConvexPiece{firstTriangle,
                                         static_cast<std::uint32_t>(out.Render.Indices.size() / 3) - firstTriangle});
        }
        ++index;
    }
    // The shapes of a part move together: faces buried in another shape are
    // never seen, and every frame would set them up for nothing.
    RemoveHiddenTriangles(out.Render, solids);
    return true;
}

// Lays the colours of `obj` over a copy of `base`; entries of the same name are replaced and the
// rest stay. Failure shows only as a non-empty `error`, with the palette partly filled, so callers
// must test the string. Values must be hex: a colour cannot refer to another by "$name".
Palette ReadPalette(const Json* obj, Palette base, std::string& error, const std::string& where) {
    if (obj == nullptr) {
        return base;
    }
    if (!obj->is_object() || obj->size() > 256) {
        error = where + ": palette must be an object of at most 256 colours";
        return base;
    }
    for (auto it = obj->begin(); it != obj->end(); ++it) {
        const auto c = it->is_string() ? ParseHex(it->get_ref<const std::string&>()) : std::nullopt;
        if (!c) {
            error = where + ": palette colour \"" + it.key() + "\" must be \"#rrggbb\" or \"#rrggbbaa\"";
            return base;
        }
        base[it.key()] = *c;
    }
    return base;
}

}  // namespace

std::optional<MeshLibrary> MeshLibrary::FromJson(std::string_view text, std::string* error) {
    std::string reason;
    auto fail = [&]() -> std::optional<MeshLibrary> {
        if (error != nullptr) {
            *error = reason;
        }
        return std::nullopt;
    };
    // Checked before parsing, so an oversized text costs no parsing work.
    if (text.size() > MAX_FILE_BYTES) {
        reason = "mesh recipes are larger than 1 MiB";
        return fail();
    }
    // The last two arguments turn exceptions off and allow comments in the JSON. A syntax error
    // then gives a discarded value, which the next test catches.
    const Json doc = Json::parse(text.begin(), text.end(), nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        reason = "mesh recipes are not a JSON object";
        return fail();
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "palette" && it.key() != "recipes") {
            reason = "unknown field \"" + it.key() + "\" in mesh recipes";
            return fail();
        }
    }
    const auto paletteIt = doc.find("palette");
    const Palette filePalette =
        ReadPalette(paletteIt != doc.end() ? &*paletteIt : nullptr, {}, reason, "palette");
    // An empty reason is the sign of success here and after each later palette, so nothing may
    // write to it without failing.
    if (!reason.empty()) {
        return fail();
    }
    const auto recipes = doc.find("recipes");
    if (recipes == doc.end() || !recipes->is_array() || recipes->empty() || recipes->size() > MAX_RECIPES) {
        reason = "\"recipes\" must be an array of 1 to 512 recipes";
        return fail();
    }
    // First pass: names and raw fields, so variants can name later recipes too.
    std::map<std::string, const Json*, std::less<>> byName;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < recipes->size(); ++i) {
        const Json& r = (*recipes)[i];
        const auto name = r.is_object() ? r.find("name") : r.end();
        if (!r.is_object() || name == r.end() || !name->is_string() ||
            name->get_ref<const std::string&>().empty() || name->get_ref<const std::string&>().size() > 64) {
            reason = "recipe " + std::to_string(i) + " needs a \"name\" of 1 to 64 characters";
            return fail();
        }
        const auto& n = name->get_ref<const std::string&>();
        // Stores a pointer into doc, which stays alive and unchanged until the function returns.
        // emplace refuses a second recipe of the same name instead of replacing the first.
        if (!byName.emplace(n, &r).second) {
            reason = "recipe \"" + n + "\" is listed twice";
            return fail();
        }
        // Kept beside the map because the map sorts by name, while this list preserves the order
        // of the file.
        names.push_back(n);
    }
    MeshLibrary library;
    for (const auto& name : names) {
        // Resolve the variant chain: the base's fields, then each variant's on top.
        Json merged = Json::object();
        std::vector<const Json*> chain;
        const Json* current = byName.at(name);
        while (current != nullptr) {
            // A chain may hold eight recipes, the named one included. The limit also ends circles:
            // two recipes that name each other fill the chain with eight entries and fail on the
            // ninth.
            if (chain.size() >= 8) {
                reason = "recipe \"" + name + "\": variantOf chain is longer than 8 or circular";
                return fail();
            }
            chain.push_back(current);
            const auto base = current->find("variantOf");
            if (base == current->end()) {
                break;
            }
            const auto found =
                base->is_string() ? byName.find(base->get_ref<const std::string&>()) : byName.end();
            if (found == byName.end()) {
                reason = "recipe \"" + name + "\": variantOf names no recipe";
                return fail();
            }
            current = found->second;
        }
        Palette palette = filePalette;
        // Goes from the root of the chain to the recipe itself, so later fields overwrite earlier
        // ones. Fields are replaced whole: a variant with its own "parts" drops the base's list
        // rather than adding to it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            for (auto field = (*it)->begin(); field != (*it)->end(); ++field) {
                // "palette" is merged colour by colour below instead of being replaced, and
                // "variantOf" has done its work. Left in, both would be reported as unknown
                // fields.
                if (field.key() != "palette" && field.key() != "variantOf") {
                    merged[field.key()] = field.value();
                }
            }
            const auto p = (*it)->find("palette");
            palette =
                ReadPalette(p != (*it)->end() ? &*p : nullptr, palette, reason, "recipe \"" + name + "\"");
            if (!reason.empty()) {
                return fail();
            }
        }
        Fields f(merged, palette, "recipe \"" + name + "\"");
        // The name has been dealt with already; asking for it only marks it as used for Finish.
        f.Raw("name");
        // A recipe without "kind", in itself or its bases, is built from "parts".
        const auto kind = f.Choice(
            "kind", {"parts", "crossing", "block", "park", "building", "barrier", "fence", "ground"});
        Entry entry;
        entry.Render.Name = name;
        Output out{entry.Render, entry.Collision};
        if (kind == "crossing") {
            Crossing(f, out);
        } else if (kind == "block") {
            Block(f, out);
        } else if (kind == "park") {
            Park(f, out);
        } else if (kind == "building") {
            Building(f, out);
        } else if (kind == "barrier") {
            Barrier(f, out);
        } else if (kind == "fence") {
            Fence(f, out);
        } else if (kind == "ground") {
            Ground(f, out);
        } else {
            // The result can be ignored because each failure in Parts is also recorded in f, which
            // Finish reports next.
            Parts(f, out);
        }
        if (!f.Finish()) {
            reason = f.Error();
            return fail();
        }
        // Possible with valid fields: a lone box of size zero has only degenerate triangles, and
        // the builder leaves those out.
        if (entry.Render.Indices.empty()) {
            reason = "recipe \"" + name + "\" produced no triangles";
            return fail();
        }
        // Must come before the collider below, which reads these bounds. They cover all vertices,
        // including those whose triangles were removed as hidden.
        entry.Render.ComputeBounds();
        if (entry.Collision.Indices.empty()) {
            // Free-form parts without marked colliders collide as their bounding box.
            const MeshBounds& bb = entry.Render.Bounds;
            // The half size is at least 0.005 on each axis, so a flat mesh such as a single quad
            // still gets a collider 1 cm thick.
            entry.Collision.AddBox((bb.Min + bb.Max) * 0.5f,
                                   glm::max((bb.Max - bb.Min) * 0.5f, glm::vec3(0.005f)));
        }
        library.m_entries.emplace(name, std::move(entry));
    }
    // Moved only now, since the loop above walks over this list by reference.
    library.m_names = std::move(names);
    return library;
}

// Adds the path to errors from reading and from parsing alike, so that callers can show the
// message as it is.
std::optional<MeshLibrary> MeshLibrary::LoadFile(const std::filesystem::path& path, std::string* error) {
    // Read through the file layer's one bounded reader, like every data file.
    std::vector<uint8_t> bytes;
    std::string readError;
    if (!FileSystem::Disk().ReadAll(path, MAX_FILE_BYTES, bytes, readError)) {
        if (error != nullptr) {
            *error = path.string() + ": " + readError;
        }
        return std::nullopt;
    }
    const std::string text(bytes.begin(), bytes.end());
    auto result = FromJson(text, error);
    if (!result && error != nullptr) {
        *error = path.string() + ": " + *error;
    }
    return result;
}

// Null means there is no recipe of that name. The mesh still belongs to the library, so the
// pointer must not be used after the library is gone.
const Mesh* MeshLibrary::Find(std::string_view name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second.Render;
}

const TriangleSoup* MeshLibrary::FindCollision(std::string_view name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second.Collision;
}

}  // namespace bt::mesh
