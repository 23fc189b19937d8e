/*
 * Turns the services settings into checked values and back, all driven by one table that gives
 * each key its kind, its range and the member that holds it. Values from the JSON file and from
 * the command line pass through the same SetKey, so both obey the same rules. Writing walks the
 * same table in reverse, which keeps the written file readable by the loader. Errors travel as
 * strings: an empty one means success, and the first fault ends the call. Load belongs before
 * Override, because the keys found in the file replace whatever the members held.
 */
#include "ads/ServicesConfig.h"

#include <charconv>
#include <cmath>
#include <span>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace bt {

namespace {

constexpr size_t MAX_FILE_BYTES = 64 * 1024;

// Signs, blanks and letters fail, and leading zeros count as digits, which is why these ids are
// kept as text.
bool NineDigits(std::string_view s) {
    if (s.size() != 9) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// One configurable value: its name, how it is checked, and where it lives in
// the struct (read from JSON and text, written back by ToJson).
struct Key {
    using Slot = std::variant<std::monostate, std::string ServicesConfig::*, int32_t ServicesConfig::*,
                              double HttpOptions::*, float adsdk::LocalAdNetworkOptions::*>;
    // A dot marks a key inside a nested object; the part before it is the object's name in the
    // file.
    const char* name;  // "PackageType", "adNetwork.videoSeconds"
    // The kind must fit the slot: DIGITS9 needs a string member, INT an int32_t, DECIMAL a double
    // or float. SetKey and ToJson dereference the text slot of a DIGITS9 key without a test.
    enum Kind { INT, DECIMAL, DIGITS9, HOST_PORT } kind;
    // Both bounds are inclusive and are read for INT and DECIMAL only.
    double min = 0.0, max = 0.0;
    Slot slot;  // none for the report server, which has a setter of its own
};

using Net = adsdk::LocalAdNetworkOptions;
// The order here is the order of the keys in the written file and in the list of known keys that
// error lines show.
const Key KEYS[] = {
    {"reportServer", Key::HOST_PORT},
    {"PackageType", Key::INT, 0, 2, &ServicesConfig::PackageType},
    {"videoId", Key::DIGITS9, 0, 0, &ServicesConfig::videoId},
    {"chaPingId", Key::DIGITS9, 0, 0, &ServicesConfig::chaPingId},
    {"bannerId", Key::DIGITS9, 0, 0, &ServicesConfig::bannerId},
    {"userIdPrefix", Key::DIGITS9, 0, 0, &ServicesConfig::userIdPrefix},
    {"http.connectTimeoutSeconds", Key::DECIMAL, 0.1, 60, &HttpOptions::connectTimeoutSeconds},
    {"http.totalTimeoutSeconds", Key::DECIMAL, 0.1, 60, &HttpOptions::totalTimeoutSeconds},
    {"adNetwork.rewardedLoadSeconds", Key::DECIMAL, 0, 60, &Net::rewardedLoadSeconds},
    {"adNetwork.interstitialLoadSeconds", Key::DECIMAL, 0, 60, &Net::interstitialLoadSeconds},
    {"adNetwork.bannerLoadSeconds", Key::DECIMAL, 0, 60, &Net::bannerLoadSeconds},
    {"adNetwork.loadFailureRate", Key::DECIMAL, 0, 1, &Net::loadFailureRate},
    {"adNetwork.noFillRate", Key::DECIMAL, 0, 1, &Net::noFillRate},
    {"adNetwork.renderFailureRate", Key::DECIMAL, 0, 1, &Net::renderFailureRate},
    {"adNetwork.videoSeconds", Key::DECIMAL, 1, 120, &Net::videoSeconds},
    {"adNetwork.closeAfterSeconds", Key::DECIMAL, 0, 60, &Net::closeAfterSeconds},
};

// The value of a text key, or null.
std::string* Text(ServicesConfig& c, const Key& k) {
    const auto* p = std::get_if<std::string ServicesConfig::*>(&k.slot);
    return p != nullptr ? &(c.**p) : nullptr;
}
const std::string* Text(const ServicesConfig& c, const Key& k) {
    // The cast only lets the lookup be shared; the result is const again, so nothing is written
    // through it.
    return Text(const_cast<ServicesConfig&>(c), k);
}

// The member pointer's type also picks the object it applies to: the config itself, its http or
// its adNetwork. A slot of another type is silently left alone, so a new member type needs a
// branch here and in Number. The range has to be checked before the call, since the casts narrow.
void SetNumber(ServicesConfig& c, const Key& k, double d) {
    if (const auto* p = std::get_if<int32_t ServicesConfig::*>(&k.slot)) c.** p = static_cast<int32_t>(d);
    if (const auto* p = std::get_if<double HttpOptions::*>(&k.slot)) c.http.** p = d;
    if (const auto* p = std::get_if<float Net::*>(&k.slot)) c.adNetwork.** p = static_cast<float>(d);
}

double Number(const ServicesConfig& c, const Key& k) {
    if (const auto* p = std::get_if<int32_t ServicesConfig::*>(&k.slot)) return c.**p;
    if (const auto* p = std::get_if<double HttpOptions::*>(&k.slot)) return c.http.**p;
    if (const auto* p = std::get_if<float Net::*>(&k.slot)) return c.adNetwork.**p;
    return 0.0;
}

// The match is exact and case-sensitive; callers turn null into their "unknown key" error.
const Key* FindKey(std::string_view name) {
    for (const Key& k : KEYS) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

std::string KnownKeys() {
    std::string out;
    for (const Key& k : KEYS) {
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

// Gives the shortest text that reads back as the same double, so 0.1 shows as "0.1" and 60 as
// "60"; 32 characters are enough for any double in this form.
std::string FormatNumber(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string Range(const Key& k) {
    return k.kind == Key::INT
               ? std::to_string(static_cast<int>(k.min)) + " to " + std::to_string(static_cast<int>(k.max))
               : FormatNumber(k.min) + " to " + FormatNumber(k.max);
}

}  // namespace

std::string ServicesConfig::ReportUrl(std::string_view path) const {
    if (!HasReportServer()) return {};
    return "http://" + reportHost + ":" + std::to_string(reportPort) + std::string(path);
}

// A host name or an IPv4 address and a port: nothing else may reach the URL
// (no scheme, path, user or query can be smuggled in through the setting).
std::string ServicesConfig::SetReportServer(std::string_view text, std::string_view what) {
    if (text.empty()) {
        reportHost.clear();
        reportPort = 0;
        return {};
    }
    const std::string bad =
        std::string(what) +
        ": expected HOST:PORT (a host name or IPv4 address, port 1 to 65535) or \"\", got '" +
        std::string(text) + "'";
    // Splitting at the last colon leaves any earlier one in the host, where the character check
    // refuses it: "a:b:80" becomes host "a:b" and fails. Neither part can be empty past this test,
    // so the front() calls below are valid.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return bad;
    const std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
    // 253 characters is the longest a DNS name can be in text form.
    if (host.size() > 253 || host.front() == '-' || host.front() == '.') return bad;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.';
        if (!ok) return bad;
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The end pointer must reach the end of the text, or "80x" would pass as 80. A number too
    // large for unsigned is reported through ec.
    if (ec != std::errc{} || end != port.data() + port.size() || value < 1 || value > 65535 ||
        port.front() == '+')
        return bad;
    // Both members change only after every check has passed, so a refused text leaves the previous
    // server in place.
    reportHost = std::string(host);
    reportPort = static_cast<uint16_t>(value);
    return {};
}

namespace {

// Sets one key from a JSON value; "" or what is wrong with it (the caller
// puts the file or option in front).
std::string SetKey(ServicesConfig& c, const Key& k, const nlohmann::json& v) {
    switch (k.kind) {
        case Key::HOST_PORT:
            if (!v.is_string()) return "expected a string \"HOST:PORT\" or \"\"";
            return c.SetReportServer(v.get<std::string>(), k.name);
        case Key::DIGITS9: {
            if (!v.is_string() || !NineDigits(v.get<std::string>()))
                return "expected a string of nine digits";
            *Text(c, k) = v.get<std::string>();
            return {};
        }
        case Key::INT: {
            // The JSON type decides, not the value: 1 is accepted, 1.0 is a floating-point number
            // and is refused.
            if (!v.is_number_integer()) return "expected a whole number from " + Range(k);
            const int64_t n = v.get<int64_t>();
            // Compared in 64 bits before SetNumber narrows to 32; otherwise 4294967297 would wrap
            // to 1 and look like a valid PackageType.
            if (n < static_cast<int64_t>(k.min) || n > static_cast<int64_t>(k.max))
                return "expected a whole number from " + Range(k) + ", got " + std::to_string(n);
            SetNumber(c, k, static_cast<double>(n));
            return {};
        }
        case Key::DECIMAL: {
            if (!v.is_number()) return "expected a number from " + Range(k);
            const double d = v.get<double>();
            // NaN compares false against both bounds, so it needs the isfinite test to be refused.
            if (!std::isfinite(d) || d < k.min || d > k.max)
                return "expected a number from " + Range(k) + ", got " + FormatNumber(d);
            SetNumber(c, k, d);
            return {};
        }
    }
    return "unknown key";
}

std::string WithKey(const std::string& where, const Key& k, const std::string& why) {
    // A host:port error already names its key.
    if (why.rfind(k.name, 0) == 0) return where + ": " + why;
    return where + ": " + k.name + ": " + why;
}

}  // namespace

std::string ServicesConfig::Load(FileSystem& fs, const Path& configDir) {
    const Path file = configDir / FILE_NAME;
    const std::string where = file.string();
    if (!fs.Exists(file)) {
        std::string err;
        if (!fs.CreateDirectories(configDir, err)) return where + ": cannot create the folder: " + err;
        // Writes the values held at this moment, which are the defaults only while nothing has
        // changed them yet.
        const std::string text = ToJson();
        if (std::string why = WriteFileAtomic(
                fs, file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            !why.empty()) {
            return where + ": cannot write the defaults: " + why;
        }
        return {};
    }
    std::vector<uint8_t> bytes;
    std::string err;
    if (!fs.ReadAll(file, MAX_FILE_BYTES, bytes, err)) return where + ": " + err;
    // With exceptions switched off, a syntax error comes back as a discarded value. Comments are
    // not accepted either, so a file containing them counts as invalid JSON.
    const nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded()) return where + ": not valid JSON";
    if (!j.is_object()) return where + ": expected a JSON object";
    // Only keys present in the file are set; the others keep their value. Each is applied as it is
    // met, so after an error the ones before it have already taken effect.
    for (const auto& [name, value] : j.items()) {
        if (name == "http" || name == "adNetwork") {
            if (!value.is_object()) return where + ": " + name + ": expected an object";
            for (const auto& [inner, v] : value.items()) {
                // The table holds nested keys in dotted form, so "videoSeconds" inside "adNetwork"
                // is looked up as "adNetwork.videoSeconds".
                const std::string full = name + "." + inner;
                const Key* k = FindKey(full);
                if (k == nullptr) return where + ": unknown key '" + full + "' (known: " + KnownKeys() + ")";
                if (std::string why = SetKey(*this, *k, v); !why.empty()) return WithKey(where, *k, why);
            }
            continue;
        }
        const Key* k = FindKey(name);
        // FindKey would also match a dotted name written flat at the top level; in the file such a
        // key is valid only inside its object.
        if (k == nullptr || std::string_view(k->name).find('.') != std::string_view::npos)
            return where + ": unknown key '" + name + "' (known: " + KnownKeys() + ")";
        if (std::string why = SetKey(*this, *k, value); !why.empty()) return WithKey(where, *k, why);
    }
    // Tested after the loop because the two limits depend on each other and the file may give just
    // one: a total of 2 against a connect limit of 3 fails here.
    if (http.totalTimeoutSeconds < http.connectTimeoutSeconds)
        return where + ": http.totalTimeoutSeconds: must not be shorter than http.connectTimeoutSeconds";
    return {};
}

std::string ServicesConfig::Override(std::string_view assignment) {
    const std::string where = "--service '" + std::string(assignment) + "'";
    // Only the first '=' splits, so the value may contain more of them.
    const size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) return where + ": expected KEY=VALUE";
    const std::string_view name = assignment.substr(0, eq), text = assignment.substr(eq + 1);
    const Key* k = FindKey(name);
    if (k == nullptr) return where + ": unknown key '" + std::string(name) + "' (known: " + KnownKeys() + ")";
    nlohmann::json v;
    // Text kinds take the value as typed, without JSON quotes; parsed as JSON, nine digits would
    // become a number and SetKey would refuse them.
    if (k->kind == Key::HOST_PORT || k->kind == Key::DIGITS9) {
        v = std::string(text);
    } else {
        v = nlohmann::json::parse(text, nullptr, false);
        // Only a plain number: no JSON structure comes in through here.
        if (v.is_discarded() || !v.is_number()) v = std::string(text);
    }
    if (std::string why = SetKey(*this, *k, v); !why.empty()) {
        return WithKey(where, *k,
                       v.is_string() && k->kind != Key::HOST_PORT && k->kind != Key::DIGITS9
                           ? why + ", got '" + std::string(text) + "'"
                           : why);
    }
    // The pair is tested after each single assignment, so the order of overrides matters: from 3
    // and 5, raising connect to 10 is refused unless total was raised first.
    if (http.totalTimeoutSeconds < http.connectTimeoutSeconds)
        return where + ": http.totalTimeoutSeconds: must not be shorter than http.connectTimeoutSeconds";
    return {};
}

std::string ServicesConfig::ToJson() const {
    nlohmann::ordered_json j;
    for (const Key& k : KEYS) {
        // "http.totalTimeoutSeconds" goes into the object "http".
        const std::string_view name = k.name;
        const size_t dot = name.find('.');
        // The first use of a name creates its entry, and later keys with the same prefix join the
        // same object. The reference is used only within this pass, because adding entries to an
        // ordered_json can move the existing ones.
        nlohmann::ordered_json& at =
            dot == std::string_view::npos
                ? j[k.name]
                : j[std::string(name.substr(0, dot))][std::string(name.substr(dot + 1))];
        switch (k.kind) {
            case Key::HOST_PORT:
                // Without a server this writes "", which SetReportServer reads back as none.
                at = HasReportServer() ? reportHost + ":" + std::to_string(reportPort) : std::string();
                break;
            case Key::DIGITS9:
                at = *Text(*this, k);
                break;
            case Key::INT:
                at = static_cast<int32_t>(Number(*this, k));
                break;
            case Key::DECIMAL:
                at = Number(*this, k);
                break;
        }
    }
    return j.dump(2) + "\n";
}

}  // namespace bt
