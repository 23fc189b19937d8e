#include "app/SaveTool.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "host/FileSystem.h"
#include "progress/GameControl.h"
#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"

namespace bt {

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
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nrbf::ReadResult r = nrbf::PlayerDataJson::FromJsonText(text);
    if (!r.Data) {
        err << "blocktide: " << r.Error << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes = nrbf::NrbfWriter::Write(*r.Data);
    const std::string why = WriteFileAtomic(FileSystem::Disk(), file, bytes);
    if (!why.empty()) {
        err << "blocktide: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace bt
