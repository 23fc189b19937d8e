/*
 * Turns a text such as "Downtown 1-3,Harbor 3" into scene names, here "Downtown 1", "Downtown 2",
 * "Downtown 3" and "Harbor 3". ParseLevelRange takes one comma-separated entry at a time, splits
 * it into world and numbers, checks both against the known worlds, and adds the names it has not
 * yet listed. The first fault ends the parse with an error line.
 */
#include "app/LevelRange.h"

#include <algorithm>
#include <cstdint>

#include "app/NumberArgument.h"

namespace bt {

namespace {

// Strips spaces and tabs only. The result is a view into the same text, so it is valid no longer
// than that text.
std::string_view Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Empty text is refused as well, which is how a missing number such as "Harbor 3-" is caught.
bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ParseLevelRange(std::string_view what, std::string_view text,
                            const std::vector<WorldLevels>& worlds, std::vector<std::string>& out) {
    // Names are gathered here and moved to out at the very end, so a failed parse leaves out as it
    // was.
    std::vector<std::string> names;
    const std::string prefix = std::string(what) + ": ";
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view entry = Trim(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        const std::string quoted = "'" + std::string(entry) + "'";
        // The world's name may hold spaces: the levels are the last word.
        const size_t space = entry.rfind(' ');
        // An entry without a space has no numbers and fails the digit check below.
        const std::string_view numbers =
            space == std::string_view::npos ? std::string_view() : entry.substr(space + 1);
        const std::string_view worldName =
            space == std::string_view::npos ? entry : Trim(entry.substr(0, space));
        const size_t dash = numbers.find('-');
        // Without a dash, substr takes the whole word, so "3" gives first and last both 3, while
        // "1-10" gives 1 and 10. "1-2-3" leaves "2-3" as the last number, which is refused.
        const std::string_view first = numbers.substr(0, dash);
        const std::string_view last = dash == std::string_view::npos ? first : numbers.substr(dash + 1);
        // Nine digits always fit an int, so std::stoi below cannot throw. An empty entry, as left
        // by a trailing comma, also ends here.
        if (worldName.empty() || !IsDigits(first) || !IsDigits(last) || first.size() > 9 || last.size() > 9) {
            return prefix + "expected '<World> <n>' or '<World> <a>-<b>' separated by commas, got " + quoted;
        }
        const auto world = std::find_if(worlds.begin(), worlds.end(),
                                        [&](const WorldLevels& w) { return w.world == worldName; });
        if (world == worlds.end()) {
            std::string known;
            for (const WorldLevels& w : worlds) known += (known.empty() ? "" : ", ") + w.world;
            return prefix + "unknown world '" + std::string(worldName) + "' in " + quoted +
                   "; known: " + known;
        }
        const int a = std::stoi(std::string(first));
        const int b = std::stoi(std::string(last));
        if (a > b) return prefix + "the range " + quoted + " runs backwards";
        if (a < 1 || b > world->levels) {
            return prefix + world->world + " has levels 1 to " + std::to_string(world->levels) + ", got " +
                   quoted;
        }
        for (int n = a; n <= b; ++n) {
            std::string name = world->world + " " + std::to_string(n);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    out = std::move(names);
    return {};
}

}  // namespace bt
