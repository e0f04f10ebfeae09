/*
 * Turns the words of a command line into a SimOptions, and back-end checks then decide whether
 * those options make a run. parseSimOptions goes through the words once, checks each value by
 * itself and stops at the first bad one; checkSimOptions judges the combinations afterwards, once
 * all options are in. The same parser can be applied to the words scriptOptionLine takes from a
 * script's first line, since it changes only what its arguments name. Errors travel as text, with
 * an empty string for success. settingWord and parseSettingWord are a pair and must agree on the
 * escaping.
 */
#include "frontend/SimOptions.h"

#include "platform/math/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace frontend {

// The values in parentheses repeat the initializers of SimOptions, and the limits repeat those
// checked in parseSimOptions. They are plain text, so a change there must be made here too.
const char* simUsage() {
    return "usage: farmhop sim [OPTIONS] [SCRIPT]   (SCRIPT is a file, or - for standard input)\n"
           "  --seed N                          seed of the run's random source (1)\n"
           "  --host script|desktop|standalone|jvm  who answers the game's host calls (desktop);\n"
           "                                    jvm: the Java reference host (takes the desktop options)\n"
           "  --settings PATH                   settings file (none: a fresh store, not written)\n"
           "  --clock YYYY-MM-DDTHH:MM:SS       local wall clock at the first frame (real time)\n"
           "  --dt S                            frame time, 0.0001 to 3600 (1/60; with --bot at most 0.1)\n"
           "  --screen WxH                      screen size in pixels (1080x1920)\n"
           "  --safe-area L,T,R,B               pixels at the left, top, right, bottom edge that a notch or\n"
           "                                    a system bar covers (0,0,0,0)\n"
           "  --bot                             the autopilot plays instead of a script\n"
           "  --runs N                          with --bot: runs to play, at most 10000 (1)\n"
           "  --quiet                           print only dump, layout, result and error lines\n"
           "  --record FILE                     write the run as a script that replays it\n"
           "  --wav FILE                        render the run's sound offline into a wave file\n"
           "                                    (48 kHz stereo float; same script and seed, same file)\n"
           "  --setting KEY=N                   the settings store holds KEY at N from the start "
           "(recordings)\n"
           "  --scene PATH                      scene data file (assets/scenes/game.json)\n"
           "  --country CODE                    desktop host: country to announce, either case (the "
           "locale's)\n"
           "  --double-reward [SECONDS]         desktop host: a double-reward period from the start\n"
           "  --rewarded-video                  desktop host: announce a rewarded video as ready\n"
           "  --max-lives N                     desktop host: the lives maximum, 0 to 1000000 (5)\n"
           "  --refill-period S                 desktop host: whole seconds per refilled life (180)\n"
           "  --help                            print this text\n";
}

namespace {

// The whole text must be the number. from_chars takes no leading blank or plus sign and reports
// overflow, and "12x" fails because p stops before end. In that last case out has already been set
// to 12, so callers must not use it after a false.
template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// The finite test refuses infinities and NaN, which would slip through or confuse the range checks
// made later.
bool parseFloat(const std::string& text, float& out) {
    return platform::parseDecimal(text, out) && std::isfinite(out);
}

}  // namespace

// Options are stored as they are read, so after an error text `o` holds the values set before the
// bad word and should not be run with.
std::string parseSimOptions(const std::vector<std::string>& args, SimOptions& o) {
    bool haveScript = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word whatever it looks like, so "--scene --bot" names a scene file called
        // --bot. Moving i on keeps the loop from reading the value again as an option.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--seed") {
            // The seed is unsigned, and from_chars accepts no minus sign for such a type, so "-1"
            // is refused instead of wrapping round to a huge seed.
            if (!value(v) || !parseNumber(v, o.seed)) return "--seed needs a whole number";
        } else if (a == "--host") {
            if (!value(v)) return "--host needs script, desktop, standalone or jvm";
            if (v == "script")
                o.host = HostMode::Script;
            else if (v == "desktop")
                o.host = HostMode::Desktop;
            else if (v == "standalone")
                o.host = HostMode::Standalone;
            else if (v == "jvm")
                o.host = HostMode::Jvm;
            else
                return "--host needs script, desktop, standalone or jvm, not '" + v + "'";
        } else if (a == "--settings") {
            if (!value(o.settingsPath) || o.settingsPath.empty()) return "--settings needs a file path";
        } else if (a == "--clock") {
            if (!value(v)) return "--clock needs a local time like 2026-01-31T23:59:30";
            o.clock = platform::LocalDateTime::parseIso(v);
            if (!o.clock) return "--clock needs a local time like 2026-01-31T23:59:30, not '" + v + "'";
        } else if (a == "--dt") {
            if (!value(v) || !parseFloat(v, o.dt) || !frameTimeInRange(o.dt))
                return "--dt needs a frame time in seconds from 0.0001 to 3600";
        } else if (a == "--screen") {
            if (!value(v)) return "--screen needs WIDTHxHEIGHT";
            // "1080x1920" splits at index 4 into "1080" and "1920". A second x, as in "1x2x3",
            // fails because "2x3" is not wholly a number.
            auto x = v.find('x');
            if (x == std::string::npos || !parseNumber(v.substr(0, x), o.screenWidth) ||
                !parseNumber(v.substr(x + 1), o.screenHeight) || o.screenWidth <= 0 || o.screenHeight <= 0)
                return "--screen needs WIDTHxHEIGHT in pixels, not '" + v + "'";
        } else if (a == "--safe-area") {
            if (!value(v)) return "--safe-area needs LEFT,TOP,RIGHT,BOTTOM";
            size_t at = 0;
            // For "0,80,0,40" the pieces start at 0, 2, 5 and 7. The first three must end at a
            // comma, so too few numbers give npos and fail; the fourth runs to the end of the
            // text, and a comma found there means a fifth number.
            for (int k = 0; k < 4; ++k) {
                const size_t end = k < 3 ? v.find(',', at) : v.size();
                if (end == std::string::npos || !parseFloat(v.substr(at, end - at), o.safeArea[k]) ||
                    !(o.safeArea[k] >= 0.f && o.safeArea[k] <= 100000.f) ||
                    (k == 3 && v.find(',', at) != std::string::npos))
                    return "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels, each from 0 to 100000, not '" +
                           v + "'";
                at = end + 1;
            }
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--runs") {
            if (!value(v) || !parseNumber(v, o.runs) || o.runs < 1 || o.runs > kMaxRuns)
                return "--runs needs a whole number from 1 to 10000";
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--scene") {
            if (!value(o.scene) || o.scene.empty()) return "--scene needs a file path";
        } else if (a == "--country") {
            if (!value(o.country) || o.country.empty()) return "--country needs a country code";
            // Codes are upper case as the host announces them; "jp" is meant as Japan.
            for (char& c : o.country)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        } else if (a == "--double-reward") {
            o.doubleReward = true;
            // The length is optional, so the next word is used up only if it reads as a number. In
            // "--double-reward run.txt" the file name stays for the script branch, but a script
            // named just "30" would be taken as seconds.
            if (i + 1 < args.size() && parseFloat(args[i + 1], o.doubleRewardSeconds)) {
                ++i;
                if (o.doubleRewardSeconds < 0.f)
                    return "--double-reward needs a length of at least 0 seconds";
            }
        } else if (a == "--max-lives") {
            // Zero is accepted here, as a script may want a game without lives. checkSimOptions
            // refuses it for the autopilot on the desktop host.
            if (!value(v) || !parseNumber(v, o.maxLives) || o.maxLives < 0 || o.maxLives > 1000000)
                return "--max-lives needs a whole number from 0 to 1000000";
        } else if (a == "--refill-period") {
            // The upper bound is 31,536,000 seconds, which is 365 days and fits an int.
            if (!value(v) || !parseNumber(v, o.refillPeriod) || o.refillPeriod < 1 ||
                o.refillPeriod > 86400 * 365)
                return "--refill-period needs a whole number of seconds, at least 1";
        } else if (a == "--rewarded-video") {
            o.rewardedVideo = true;
        } else if (a == "--record") {
            if (!value(o.record) || o.record.empty()) return "--record needs a file path";
        } else if (a == "--wav") {
            if (!value(o.wav) || o.wav.empty()) return "--wav needs a file path";
        } else if (a == "--setting") {
            std::string key;
            int32_t n = 0;
            // The offending word is quoted only if there is one; v is empty when --setting was the
            // last word.
            if (!value(v) || !parseSettingWord(v, key, n))
                return "--setting needs KEY=N with N a whole number that fits 32 bits" +
                       (v.empty() ? std::string() : ", not '" + v + "'");
            // Repeated settings are all kept, in the order given, even for the same key.
            o.startSettings.emplace_back(std::move(key), n);
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after --help, so a wrong option later on the line is still reported
            // as an error.
            o.help = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" is not an option but the name for standard input, so it falls through to
            // the script branch.
            return "unknown option '" + a + "'";
        } else {
            // The test uses the local flag and not o.scriptGiven, so only two scripts within one
            // list of words clash. A script already set in `o` by an earlier call is replaced.
            if (haveScript) return "more than one script given ('" + o.script + "' and '" + a + "')";
            o.script = a;
            o.scriptGiven = true;
            haveScript = true;
        }
    }
    return {};
}

// The comparison is case-sensitive and relies on parseSimOptions having turned the code into upper
// case.
std::string countryWarning(const SimOptions& o) {
    if (o.country.empty()) return {};
    // The two-letter codes of ISO 3166-1, in order.
    static constexpr std::string_view kCodes =
        "ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBSBTBVBWBYBZCACCCDCFCGCHCICKCLCMCN"
        "COCRCUCVCWCXCYCZDEDJDKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQGRGSGTGUGWGYHKHM"
        "HNHRHTHUIDIEILIMINIOIQIRISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLCLILKLRLSLTLULVLYMAMCMDMEMFMGMHMK"
        "MLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNANCNENFNGNINLNONPNRNUNZOMPAPEPFPGPHPKPLPMPNPRPSPTPWPYQARERORSRURW"
        "SASBSCSDSESGSHSISJSKSLSMSNSOSRSSSTSVSXSYSZTCTDTFTGTHTJTKTLTMTNTOTRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVI"
        "VNVUWFWSYEYTZAZMZW";
    // The step of two keeps the search on whole codes. The table begins "ADAE", and a plain
    // substring search would also accept "DA", which only straddles two entries.
    if (o.country.size() == 2)
        for (size_t i = 0; i < kCodes.size(); i += 2)
            if (kCodes.substr(i, 2) == o.country) return {};
    return "--country '" + o.country +
           "' is not a country code (two letters of ISO 3166, such as JP or US); the host announces it "
           "as given and the game shows English";
}

std::string checkSimOptions(const SimOptions& o) {
    if (!o.bot) return {};
    // scriptGiven is asked and not the script's name, because that name is "-" by default even if
    // nobody gave one.
    if (o.scriptGiven)
        return "the autopilot plays instead of a script: give --bot or '" + o.script + "', not both";
    if (o.host == HostMode::Script)
        return "the autopilot needs a host that answers (--host desktop or standalone), not --host script";
    if (o.host == HostMode::Desktop && o.maxLives < 1)
        return "the autopilot cannot start a run with --max-lives 0 (it needs at least 1)";
    char buf[32];
    // %g drops trailing zeros, so the message shows 0.25 where std::to_string would show 0.250000.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(o.dt));
    if (o.dt > kMaxBotFrameTime)
        return "the autopilot plays frames of at most 0.1 s: at --dt " + std::string(buf) +
               " runners would cross cells between its looks";
    return {};
}

// The key "a b" with 5 becomes "a%20b=5". Bytes from 0x80 up are left as they are, so UTF-8 keys
// stay readable.
std::string settingWord(const std::string& key, int32_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : key) {
        // char may be signed. Without the cast, bytes from 0x80 up would be negative, pass the `<=
        // 0x20` test and index kHex out of range.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f || c == '%' || c == '=' || c == '#') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "=" + std::to_string(value);
}

// Splits at the first '=', which is right because settingWord escapes any '=' in the key. The
// number is checked before the key is touched, but a bad escape found later leaves the key half
// filled. An empty key, as in "=5", is accepted.
bool parseSettingWord(const std::string& word, std::string& key, int32_t& value) {
    auto eq = word.find('=');
    if (eq == std::string::npos || !parseNumber(word.substr(eq + 1), value)) return false;
    // Lower-case digits are accepted too, though settingWord writes upper case, so hand-written
    // words also work.
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    key.clear();
    for (size_t i = 0; i < eq; ++i) {
        if (word[i] != '%') {
            key += word[i];
            continue;
        }
        if (i + 2 >= eq) return false;  // a % needs two hex digits before the '='
        int hi = hex(word[i + 1]), lo = hex(word[i + 2]);
        if (hi < 0 || lo < 0) return false;
        key += static_cast<char>(hi * 16 + lo);
        // In "a%20b=5" the % is at 1 and the digits 2 and 0 give 32, a blank. Skipping 2 here and
        // 1 in the loop header leads on to the b at 4.
        i += 2;
    }
    return true;
}

std::optional<std::vector<std::string>> scriptOptionLine(const std::string& firstLine) {
    std::string_view l = firstLine;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // The character after the marker must be a blank, so "#!simulate" is an ordinary comment. A
    // bare "#!sim" does count and gives an empty list, which is not the same as nullopt.
    if (l.substr(0, 5) != "#!sim" || (l.size() > 5 && !std::isspace(static_cast<unsigned char>(l[5]))))
        return std::nullopt;
    std::vector<std::string> words;
    size_t i = 5;
    while (i < l.size()) {
        while (i < l.size() && std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        size_t start = i;
        while (i < l.size() && !std::isspace(static_cast<unsigned char>(l[i]))) ++i;
        // Blanks at the end of the line leave i equal to start, and no empty word is added. There
        // is no quoting, so a word cannot hold a blank; that is why settingWord writes it as %20.
        if (i > start) words.emplace_back(l.substr(start, i - start));
    }
    return words;
}

}  // namespace frontend
