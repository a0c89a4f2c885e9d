/*
 * Keeps settings as a list of entries "[section]name=value", read from an enciphered file or from
 * a plain one whose first line is a section header. Reads answer from list_ by prefix match, and
 * each write edits list_ and also records a Change. UpdateFile, which the destructor also runs
 * while changes are pending, replays the recorded changes onto the file's current text inside
 * updateSettingsFile. This keeps keys another writer stored meanwhile. A failed load blocks every
 * write-back.
 */
#include "common/prot_ini.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "common/cipher.h"
#include "common/settings_file.h"
#include "platform/paths.h"

namespace cv {
namespace {

std::string trimBlanks(const std::string &s) {
    // Only spaces are trimmed.
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

bool isHeader(const std::string &line) {
    // A line of just "[]" is a header with an empty section name.
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// A fresh key that does not begin with "[".
std::string lineKey() {
    std::string k;
    do {
        // Decipher reads a file as plain when its first line starts with "[" and ends with "]", so
        // an enciphered line must not start with "[".
        k = newCipherKey();
    } while (k[0] == '[');
    return k;
}

std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            // A CR before each LF is dropped. A last line without LF still counts, but a final LF
            // adds no empty line.
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) {
        if (cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
    }
    return lines;
}

// CR and LF become blanks.
std::string oneLine(std::string s) {
    for (auto &c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

FileSharing sharedWithDataFolder(const std::string &dataPath) { return {kSharedIniMode, dataPath}; }

TProtIniFile::TProtIniFile(std::string fileName, FileSharing sharing)
    : fileName_(std::move(fileName)), sharing_(std::move(sharing)) {
    // An unnamed object neither reads nor writes a file.
    if (fileName_.empty()) return;
    std::string text, why;
    switch (readSettingsFile(fileName_, &text, &why)) {
    // A missing file starts empty. A failed read is kept in loadError_, which later stops
    // UpdateFile from replacing the file with a partial list.
    case SettingsRead::kRead: list_ = Decipher(text); break;
    case SettingsRead::kMissing: break;
    case SettingsRead::kFailed: loadError_ = fileName_ + " " + why; break;
    }
}

TProtIniFile::TProtIniFile(OfText, const std::string &fileText) : list_(Decipher(fileText)) {}

TProtIniFile::~TProtIniFile() {
    // UpdateFile's result is not looked at here; a failure only sets error_.
    if (!fileName_.empty() && changed_) UpdateFile();
}

std::vector<std::string> TProtIniFile::Decipher(const std::string &fileText) {
    std::vector<std::string> entries;
    auto lines = splitLines(fileText);
    // Plain mode is chosen once, from the first line alone.
    bool plain = !lines.empty() && isHeader(lines.front());
    // The key starts as two blanks and carries over: a line of three characters or fewer is
    // deciphered with the key of the last longer line.
    std::string key = "  ", section;
    for (const auto &raw : lines) {
        if (raw.empty()) continue;  // an empty line is no entry
        std::string line;
        if (plain) {
            line = raw;
        } else if (raw.size() > 3) {
            key = raw.substr(0, 2);
            line = decrypt(key, raw.substr(2));
        } else {
            line = decrypt(key, raw);
        }
        // An entry before any header gets the section "", as "[]name=value".
        if (line.empty()) continue;
        if (isHeader(line)) {
            section = line.substr(1, line.size() - 2);
        } else {
            entries.push_back("[" + section + "]" + line);
        }
    }
    return entries;
}

std::string TProtIniFile::Encipher(std::vector<std::string> entries) {
    // The case-insensitive sort groups each section's entries so that its header is written once.
    // The sort runs over whole entries, so names end up sorted within a section too.
    std::stable_sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::string out, prevSection;
    for (const auto &e : entries) {
        size_t close = e.find(']');
        std::string section, rest = e;
        if (!e.empty() && e[0] == '[' && close != std::string::npos) {
            section = trimBlanks(e.substr(1, close - 1));
            rest = e.substr(close + 1);
        }
        // Entries of section "" sort first and get no header line, which matches how Decipher
        // reads lines before the first header.
        if (section != prevSection) {
            std::string k = lineKey();
            out += k + encrypt(k, "[" + section + "]") + "\r\n";
            prevSection = section;
        }
        std::string k = lineKey();
        out += k + encrypt(k, rest) + "\r\n";
    }
    return out;
}

bool TProtIniFile::UpdateFile() {
    error_.clear();
    // After a failed load the file is never written.
    if (!loadError_.empty()) {
        error_ = loadError_ + "; it was left as it is";
        return false;
    }
    std::string why;
    const bool ok = updateSettingsFile(
        fileName_, sharing_, [&](const std::string &current, bool exists) { return ApplyTo(current, exists); },
        &why);
    if (!ok) {
        error_ = fileName_ + " " + why + "; it was left as it is";
        return false;
    }
    // Pending changes are dropped only on success; after a failure changed_ stays set, so the
    // destructor tries again.
    changes_.clear();
    changed_ = false;
    return true;
}

std::optional<std::string> TProtIniFile::ApplyTo(const std::string &current, bool exists) {
    // The file is read again under its lock and only this object's own
    // changes are made to what it holds then: another writer's keys since
    // this object read it stay.
    bool deleted = false;
    // Records whether any pending change deletes a key.
    for (const Change &c : changes_) deleted = deleted || !c.value;
    std::vector<std::string> entries = Decipher(current);
    for (const Change &c : changes_) apply(&entries, c);
    // With no entries left, nullopt is returned, unless a deletion emptied a file that exists;
    // then the empty enciphered text is returned, so the deleted keys do not remain.
    if (entries.empty() && !(deleted && exists)) return std::nullopt;
    // list_ takes the merged entries, so reads after a write-back also see keys other writers
    // stored.
    list_ = entries;
    return Encipher(std::move(entries));
}

void TProtIniFile::apply(std::vector<std::string> *entries, const Change &change) {
    // Each probe ends in "=", so the probe "[s]a=" never matches an entry "[s]ab=1". The
    // comparison is case-sensitive.
    auto match = [&](const std::string &e) { return e.compare(0, change.probe.size(), change.probe) == 0; };
    if (change.whereMissing) {
        // The entry is added only when the key is absent, so replaying this change after another
        // writer set the key keeps their value.
        if (std::none_of(entries->begin(), entries->end(), match)) entries->push_back(change.probe + *change.value);
    } else if (change.value) {
        // Only the first match is replaced, and the new entry goes to the end; Encipher's sort
        // restores the order.
        auto at = std::find_if(entries->begin(), entries->end(), match);
        if (at != entries->end()) entries->erase(at);
        entries->push_back(change.probe + *change.value);
    } else {
        // A deletion removes every entry with the key.
        entries->erase(std::remove_if(entries->begin(), entries->end(), match), entries->end());
    }
}

int TProtIniFile::PartMatch(const std::string &text) const {
    for (size_t i = 0; i < list_.size(); ++i)
        if (list_[i].compare(0, text.size(), text) == 0) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> TProtIniFile::Value(const std::string &section, const std::string &name) const {
    std::string probe = "[" + section + "]" + name + "=";
    int i = PartMatch(probe);
    // An empty value reads as absent, so the caller's default is returned.
    if (i < 0 || list_[i].size() == probe.size()) return std::nullopt;
    return list_[i].substr(probe.size());
}

bool TProtIniFile::ReadBool(const std::string &section, const std::string &name, bool def) const {
    auto v = Value(section, name);
    if (!v) return def;
    // Any text other than TRUE, in any case, reads as false.
    return strcasecmp(v->c_str(), "TRUE") == 0;
}

int TProtIniFile::ReadInteger(const std::string &section, const std::string &name, int def) const {
    auto v = Value(section, name);
    if (!v) return def;
    int out = 0;
    const char *b = v->data(), *e = v->data() + v->size();
    // A leading "+" is skipped because from_chars rejects it; trailing text or overflow gives the
    // default. Example: "+12" gives 12, "12x" gives def.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e ? out : def;
}

std::string TProtIniFile::ReadString(const std::string &section, const std::string &name,
                                     const std::string &def) const {
    auto v = Value(section, name);
    return v ? *v : def;
}

void TProtIniFile::WriteString(const std::string &section, const std::string &name, const std::string &value) {
    // Every entry is one line of the file: a line break inside a text would
    // split it into lines that read back as other entries.
    Change c{"[" + oneLine(section) + "]" + oneLine(name) + "=", oneLine(value)};
    // The change applies to list_ at once so reads see it before write-back, and it is kept to be
    // replayed on the file's text at that time.
    apply(&list_, c);
    changes_.push_back(std::move(c));
    changed_ = true;
}

void TProtIniFile::WriteStringWhereMissing(const std::string &section, const std::string &name,
                                           const std::string &value) {
    Change c{"[" + oneLine(section) + "]" + oneLine(name) + "=", oneLine(value), true};
    apply(&list_, c);
    changes_.push_back(std::move(c));
    changed_ = true;
}

void TProtIniFile::DeleteKey(const std::string &section, const std::string &name) {
    Change c{"[" + oneLine(section) + "]" + oneLine(name) + "=", std::nullopt};
    // Deleting a key that is not present records nothing and leaves changed_ as it was.
    if (PartMatch(c.probe) < 0) return;
    apply(&list_, c);
    changes_.push_back(std::move(c));
    changed_ = true;
}

void TProtIniFile::WriteBool(const std::string &section, const std::string &name, bool value) {
    // ReadBool reads "True" back because it compares with TRUE in any case.
    WriteString(section, name, value ? "True" : "False");
}

void TProtIniFile::WriteInteger(const std::string &section, const std::string &name, int value) {
    WriteString(section, name, std::to_string(value));
}

}  // namespace cv
