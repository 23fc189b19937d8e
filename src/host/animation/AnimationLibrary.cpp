/*
 * Gathers animation clips and controllers from JSON into two maps keyed by name and hands them out
 * as shared pointers. LoadDirectory finds and parses the files, then passes them to Load, which
 * stores the clips of all documents before it builds a controller, because controllers look up
 * their clips through FindClip. Errors come back as text, and an empty string means success.
 */
#include "host/animation/AnimationLibrary.h"

#include <algorithm>

#include "host/Resources.h"

namespace bt {

namespace {
// Limits per file in bytes, per folder in files, and per file in clips.
constexpr size_t MAX_FILE_BYTES = 4u << 20;
constexpr size_t MAX_FILES = 512;
constexpr size_t MAX_CLIPS_PER_FILE = 512;
}  // namespace

// The folder walk uses the real disk; only the file contents go through fs. Nothing is added to
// the library until every file has been read and parsed.
std::string AnimationLibrary::LoadDirectory(const std::filesystem::path& dir, FileSystem& fs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return dir.string() + ": not a folder";
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Entries directly in dir have depth 0, so files up to four subfolders down are found and
        // deeper ones are skipped silently.
        if (it.depth() > 4) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
        if (files.size() > MAX_FILES) return dir.string() + ": too many files";
    }
    if (ec) return dir.string() + ": " + ec.message();
    // Directory order is unspecified; sorting makes the load order, and thus which fault is
    // reported first, repeatable.
    std::sort(files.begin(), files.end());
    std::vector<Document> docs;
    for (const auto& f : files) {
        std::vector<uint8_t> bytes;
        std::string err;
        if (!fs.ReadAll(f, MAX_FILE_BYTES, bytes, err)) return f.string() + ": " + err;
        Document d;
        d.file = f.string();
        d.stem = f.stem().string();
        // Cuts at the first dot, so "enemy.anim.json" gives the default controller name "enemy".
        if (const auto dot = d.stem.find('.'); dot != std::string::npos) d.stem.resize(dot);
        // The flags turn off exceptions, so bad input yields a discarded value, and allow comments
        // in the JSON.
        d.json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false, true);
        if (d.json.is_discarded() || !d.json.is_object()) return d.file + ": not valid JSON";
        docs.push_back(std::move(d));
    }
    return Load(docs);
}

// Can be called repeatedly, and names must be unique across calls. An error does not undo what was
// added before it.
std::string AnimationLibrary::Load(const std::vector<Document>& documents) {
    for (const Document& d : documents) {
        for (const auto& [key, v] : d.json.items()) {
            (void)v;
            if (key != "clips" && key != "controller") return d.file + ": unknown key '" + key + "'";
        }
        if (!d.json.contains("clips")) continue;
        const auto& clips = d.json["clips"];
        if (!clips.is_array() || clips.size() > MAX_CLIPS_PER_FILE)
            return d.file + ": 'clips' must be an array";
        for (const auto& cj : clips) {
            auto clip = std::make_shared<AnimationClip>();
            std::string err = AnimationClip::FromJson(cj, *clip);
            if (!err.empty()) return d.file + ": " + err;
            if (m_clips.count(clip->name)) return d.file + ": clip '" + clip->name + "' defined twice";
            m_clips[clip->name] = std::move(clip);
        }
    }
    for (const Document& d : documents) {
        if (!d.json.contains("controller")) continue;
        auto ctl = std::make_shared<AnimatorController>();
        // Set before reading as the default; the duplicate check uses the name the controller
        // holds afterwards.
        ctl->name = d.stem;
        std::string err = AnimatorController::FromJson(
            d.json["controller"], [this](std::string_view n) { return FindClip(n); }, *ctl);
        if (!err.empty()) return d.file + ": " + err;
        if (m_controllers.count(ctl->name)) return d.file + ": controller '" + ctl->name + "' defined twice";
        m_controllers[ctl->name] = std::move(ctl);
    }
    return {};
}

// Replaces a clip of the same name, where Load would report an error. The pointer must not be
// null.
void AnimationLibrary::AddClip(std::shared_ptr<const AnimationClip> clip) {
    m_clips[clip->name] = std::move(clip);
}

void AnimationLibrary::AddController(std::shared_ptr<const AnimatorController> controller) {
    m_controllers[controller->name] = std::move(controller);
}

std::shared_ptr<const AnimationClip> AnimationLibrary::FindClip(std::string_view name) const {
    auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::FindController(std::string_view name) const {
    auto it = m_controllers.find(name);
    return it == m_controllers.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::ControllerNames() const {
    std::vector<std::string> out;
    for (const auto& [n, c] : m_controllers) out.push_back(n);
    return out;
}

// The callback holds its own reference to the library, and looks names up when asked, so
// controllers added later are found too. The cast only fits the resource type; the controllers are
// shared and must not be modified.
void RegisterControllerResources(Resources& resources, std::shared_ptr<const AnimationLibrary> library) {
    resources.RegisterPrefix<AnimatorController>("", [library](std::string_view name) {
        return std::const_pointer_cast<AnimatorController>(library->FindController(name));
    });
}

}  // namespace bt
