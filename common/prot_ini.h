#pragma once
// TProtIniFile: an ini file whose every line is enciphered under its own
// fresh key.
//
//   file  := line*            lines end in CR LF
//   line  := key(2) cipher    cipher = the plain line enciphered under key,
//                             same length
//   plain := "[" section "]" | name "=" value
//
// Lines are written sorted case-insensitively, a section header before the
// first value of each section.  A plain ini file (first line "[...]") is
// accepted on reading and stored enciphered on the next write.  No key ever
// begins with "[", so an enciphered file can never be taken for a plain one.
//
// Entries are held as "[section]name=value".  Texts are Windows-1252 bytes.
#include <optional>
#include <string>
#include <vector>

namespace cv {

// The mode of an ini file that holds a secret: "Config/CVClient.ini" of a
// "Client" installation holds the site's template password, so every
// program that writes it writes it for its owner alone (a wider file
// already there is replaced by one of this mode).
inline constexpr unsigned kPrivateIniMode = 0600;

class TProtIniFile {
public:
    // Loads the file when the name is not empty (a missing file reads empty).
    // Written with fileMode (before the umask; kPrivateIniMode exactly).
    explicit TProtIniFile(std::string fileName, unsigned fileMode = 0664);
    // Writes the file when something was written and it has a name.
    ~TProtIniFile();
    TProtIniFile(const TProtIniFile &) = delete;
    TProtIniFile &operator=(const TProtIniFile &) = delete;

    bool ReadBool(const std::string &section, const std::string &name, bool def) const;
    int ReadInteger(const std::string &section, const std::string &name, int def) const;
    std::string ReadString(const std::string &section, const std::string &name, const std::string &def) const;
    void WriteBool(const std::string &section, const std::string &name, bool value);
    void WriteInteger(const std::string &section, const std::string &name, int value);
    void WriteString(const std::string &section, const std::string &name, const std::string &value);
    // Removes the key; the file is written without it, even when it was
    // the last one.
    void DeleteKey(const std::string &section, const std::string &name);

    // Writes the file now (atomically: the old file stays whole on failure).
    // An empty list writes nothing, unless a key was deleted: the file is
    // then emptied.  False when the file cannot be written.
    bool UpdateFile();
    bool Changed() const { return changed_; }
    const std::vector<std::string> &Entries() const { return list_; }

    // The enciphered file text of a list of entries (sorted as written).
    static std::string Encipher(std::vector<std::string> entries);
    // The entries of a file text, enciphered or plain.
    static std::vector<std::string> Decipher(const std::string &fileText);

private:
    // Index of the first entry that begins with text, or -1.
    int PartMatch(const std::string &text) const;
    // The value of a key; nullopt when missing or empty.
    std::optional<std::string> Value(const std::string &section, const std::string &name) const;

    std::string fileName_;
    unsigned fileMode_;
    std::vector<std::string> list_;
    bool changed_ = false;
};

}  // namespace cv
