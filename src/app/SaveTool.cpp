/*
 * Converts between the game's binary save format and JSON text for the command line. Dumping reads
 * the bytes under the size cap, decodes them and prints them; writing goes the other way and puts
 * its checks before the single write at the end, so refused input leaves the target file as it
 * was.
 */
#include "app/SaveTool.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "host/FileSystem.h"
#include "host/JsonFile.h"
#include "progress/GameControl.h"
#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"

namespace bt {

namespace {

// What the game holds to be impossible in a save it wrote itself: ""
// or the first such value, named by its path in the JSON.
std::string ImpossibleValue(const nrbf::PlayerData& d) {
    if (d.Coins < 0) return "Coins: " + std::to_string(d.Coins) + " is negative";
    // Plain indexes, because the message names the place, as in "worldStatesList[2].scores[0]: -5
    // is negative".
    for (size_t w = 0; w < d.worldStatesList.size(); ++w) {
        const auto& scores = d.worldStatesList[w].scores;
        for (size_t i = 0; i < scores.size(); ++i) {
            if (scores[i] < 0) {
                return "worldStatesList[" + std::to_string(w) + "].scores[" + std::to_string(i) +
                       "]: " + std::to_string(scores[i]) + " is negative";
            }
        }
    }
    return {};
}

}  // namespace

int SaveDump(const std::string& file, std::ostream& out, std::ostream& err) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FileSystem::Disk().ReadAll(file, GameControl::MAX_SAVE_BYTES, bytes, why)) {
        err << "blocktide: " << why << "\n";
        return 1;
    }
    nrbf::ReadResult r = nrbf::NrbfReader::ReadPlayerData(bytes);
    if (!r.Data) {
        err << "blocktide: " << file << " is not a readable save file: " << r.Error << "\n";
        return 1;
    }
    out << nrbf::PlayerDataJson::ToJson(*r.Data).dump(2) << "\n";
    return 0;
}

int SaveWrite(const std::string& file, std::istream& in, std::ostream& err) {
    // Reads to the end of the stream. The extra parentheses around the first iterator keep the
    // line from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::ordered_json json;
    std::string why;
    if (!ParseJsonText(text, false, json, why)) {
        err << "blocktide: standard input: " << why << "\n";
        return 1;
    }
    nrbf::ReadResult r = nrbf::PlayerDataJson::FromJson(json);
    if (!r.Data) {
        err << "blocktide: " << r.Error << "\n";
        return 1;
    }
    if (const std::string bad = ImpossibleValue(*r.Data); !bad.empty()) {
        err << "blocktide: " << bad << "; not written\n";
        return 1;
    }
    // Encoded in memory first, so that the two checks below judge the very bytes that would reach
    // the disk.
    const std::vector<uint8_t> bytes = nrbf::NrbfWriter::Write(*r.Data);
    // The game sets aside a file it cannot read: refuse to write one.
    if (bytes.size() > GameControl::MAX_SAVE_BYTES) {
        err << "blocktide: the save file would be " << bytes.size() << " bytes, more than the "
            << GameControl::MAX_SAVE_BYTES << " the game reads; not written\n";
        return 1;
    }
    // Only whether the bytes decode counts here; the values that come back are not compared with
    // those written.
    if (const nrbf::ReadResult back = nrbf::NrbfReader::ReadPlayerData(bytes); !back.Data) {
        err << "blocktide: the game would not read this save file back (" << back.Error << "); not written\n";
        return 1;
    }
    // An empty string means success, otherwise it is the reason.
    why = WriteFileAtomic(FileSystem::Disk(), file, bytes);
    if (!why.empty()) {
        err << "blocktide: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace bt
