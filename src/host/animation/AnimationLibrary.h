#pragma once
// Clips and controllers by name, read from the JSON files of a folder
// (data/animation/ and its subfolders). A file holds "clips" (an array), a "controller" (named
// by its "name" or else by the file's stem), or both. Controllers may use
// clips of any file of the folder.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/FileSystem.h"
#include "host/animation/AnimationClip.h"
#include "host/animation/AnimatorController.h"

namespace bt {

class Resources;

class AnimationLibrary {
public:
    // Loads every *.json of dir and its subfolders; "" or one line naming the file and the fault.
    std::string LoadDirectory(const std::filesystem::path& dir, FileSystem& fs = FileSystem::Disk());
    // Loads documents already parsed, clips first, then controllers.
    // Each entry: (file name for messages, default controller name, document).
    struct Document {
        std::string file;
        std::string stem;
        nlohmann::json json;
    };
    std::string Load(const std::vector<Document>& documents);

    void AddClip(std::shared_ptr<const AnimationClip> clip);
    void AddController(std::shared_ptr<const AnimatorController> controller);

    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;
    std::shared_ptr<const AnimatorController> FindController(std::string_view name) const;
    std::vector<std::string> ControllerNames() const;

private:
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> m_clips;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> m_controllers;
};

// Lets data name controllers: the field type
// std::shared_ptr<const AnimatorController> of Animator resolves through
// this library. The library must outlive the resources.
void RegisterControllerResources(Resources& resources, std::shared_ptr<const AnimationLibrary> library);

}  // namespace bt
