// SPDX-License-Identifier: GPL-3.0-or-later

// Turns a translation text file into the table of a language library.
//
// The text file is UTF-8, one "key=value" a line; blank lines and lines starting with
// "#" are skipped. Besides the caption keys it holds "language", "translator" and
// "version". A text that spans lines writes each line break as "\n" ("\\" for one
// backslash). Every key, the further texts' too, must be there exactly once, and every text must be
// writable in Latin-1, so that a translation cannot ship with a gap or a broken letter.

#include "languagelib/trwlng.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

std::optional<std::string> utf8ToLatin1(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// A C string literal; bytes outside plain ASCII as three-digit octal escapes, which
// never run into the next character.
std::string literal(const std::string& bytes)
{
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A text's line breaks are written "\n", so that every text stays on one line of the file.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: trwlnggen TEXTFILE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::set<std::string> known(std::begin(kTrwlngKeys), std::end(kTrwlngKeys));
    for (const TrwlngText& more : kTrwlngMoreTexts)
        known.insert(more.key);
    known.insert({"language", "translator", "version"});
    std::map<std::string, std::string> values;
    std::string line;
    int number = 0;
    bool ok = true;
    const auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << number << ": " << why << "\n";
        ok = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trimmed(line).empty() || trimmed(line)[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            fail("a line needs key=value");
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        // The text is taken as written but for its line breaks: a caption may begin or
        // end with a blank.
        const std::optional<std::string> value = utf8ToLatin1(unescaped(line.substr(equals + 1)));
        if (!known.count(key))
            fail("unknown key \"" + key + "\"");
        else if (values.count(key))
            fail("key \"" + key + "\" given twice");
        else if (!value)
            fail("the text of \"" + key + "\" is not Latin-1 (or not UTF-8)");
        else
            values[key] = *value;
    }
    number = 0;
    for (const std::string& key : known)
        if (!values.count(key)) fail("key \"" + key + "\" is missing");
    long version = 0;
    if (values.count("version")) {
        char* end = nullptr;
        version = std::strtol(values["version"].c_str(), &end, 10);
        if (values["version"].empty() || *end != '\0' || version < 0 || version > 2147483647L)
            fail("version must be a whole number");
    }
    if (!ok) return 1;

    std::ostringstream out;
    out << "// Made by trwlnggen from " << argv[1] << "; edit the text file instead.\n";
    out << "static const char kLanguage[] = " << literal(values["language"]) << ";\n";
    out << "static const char kTranslator[] = " << literal(values["translator"]) << ";\n";
    out << "static const int kVersion = " << version << ";\n";
    out << "static const TableEntry kTable[] = {\n";
    for (const char* key : kTrwlngKeys)
        out << "    {" << literal(key) << ", " << literal(values[key]) << "},\n";
    for (const TrwlngText& more : kTrwlngMoreTexts)
        out << "    {" << literal(more.key) << ", " << literal(values[more.key]) << "},\n";
    out << "};\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
