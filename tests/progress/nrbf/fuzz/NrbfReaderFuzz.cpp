// libFuzzer target for the save-file reader. Besides crashes and sanitizer
// reports it checks one property: a stream the reader accepts is a save our
// writer can write and the reader reads back with the same values.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "progress/nrbf/NrbfReader.h"
#include "progress/nrbf/NrbfWriter.h"
#include "progress/nrbf/PlayerDataJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bt::nrbf::ReadResult result = bt::nrbf::NrbfReader::ReadPlayerData(std::span<const uint8_t>(data, size));
    if (!result.Data) {
        if (result.Error.empty()) {
            std::abort();  // every rejection must carry a reason
        }
        return 0;
    }
    bt::nrbf::ReadResult again =
        bt::nrbf::NrbfReader::ReadPlayerData(bt::nrbf::NrbfWriter::Write(*result.Data));
    if (!again.Data || !again.Data->SameValues(*result.Data)) {
        std::abort();
    }
    // The JSON dump must take whatever the reader accepted.
    bt::nrbf::ReadResult json =
        bt::nrbf::PlayerDataJson::FromJson(bt::nrbf::PlayerDataJson::ToJson(*result.Data));
    if (!json.Data || !json.Data->SameValues(*result.Data)) {
        std::abort();
    }
    return 0;
}
