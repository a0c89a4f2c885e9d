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
// Files are read and rewritten through common/settings_file.h: in place,
// under a lock, with a journal.
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace cv {

// "Config/CVClient.ini" is shared by the print server's account and the
// workstation's operators through the data folder's group: on a "Client"
// installation it holds the site's template password, so it is readable and
// writable by that group and never by every account.  Every program that
// writes it makes a new one with this mode and that group; one already
// there keeps its owner, group and mode, never wider than this.  So is
// "Config/CVPrintServer.ini" on a "Client" installation, which the
// operator's synchronisation rewrites.
inline constexpr unsigned kSharedIniMode = 0660;
FileSharing sharedWithDataFolder(const std::string &dataPath);

class TProtIniFile {
public:
    // Loads the file when the name is not empty, under its shared lock (a
    // missing file reads empty; one that cannot be read, or is no regular
    // file, reads empty and is never written: see LoadError).  Written as sharing says (platform/paths.h).
    explicit TProtIniFile(std::string fileName, FileSharing sharing = {});
    // The entries of a file text read before (Decipher); no file is
    // written.
    struct OfText {};
    TProtIniFile(OfText, const std::string &fileText);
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
    // Writes the key only where the file holds none when it is written:
    // a value another writer put there meanwhile stays.
    void WriteStringWhereMissing(const std::string &section, const std::string &name, const std::string &value);
    // Removes the key; the file is written without it, even when it was
    // the last one.
    void DeleteKey(const std::string &section, const std::string &name);

    // Writes the file now, in place under its lock (common/settings_file.h:
    // the old text stays whole on failure): the keys written and deleted
    // through this object are applied to what the file holds at that
    // moment, so another writer's keys since it was read are kept.  An
    // empty list writes nothing, unless a key was deleted: the file is then
    // emptied.  False when the file cannot be written, or was there
    // and could not be read: a file whose entries were never seen is never
    // replaced.  Error() then names the file and why.
    bool UpdateFile();
    // The text UpdateFile writes: this object's writes and deletions made
    // on current, the file's text at that moment (exists: there is a
    // file); nullopt when the file is to stay as it is.  Entries() are then
    // the new text's.  For a program that writes the file its own way.
    std::optional<std::string> ApplyTo(const std::string &current, bool exists);
    // Empty when the file was read or is missing; else why it could not be
    // read, naming it ("/d/Config/CVClient.ini cannot be read: Permission
    // denied").
    const std::string &LoadError() const { return loadError_; }
    // Why the last UpdateFile failed, naming the file.
    const std::string &Error() const { return error_; }
    bool Changed() const { return changed_; }
    const std::vector<std::string> &Entries() const { return list_; }

    // The enciphered file text of a list of entries (sorted as written).
    static std::string Encipher(std::vector<std::string> entries);
    // The entries of a file text, enciphered or plain.
    static std::vector<std::string> Decipher(const std::string &fileText);

private:
    // One write or deletion of a key, made again on the file's text of the
    // moment it is written.
    struct Change {
        std::string probe;                 // "[section]name="
        std::optional<std::string> value;  // nullopt: deleted
        bool whereMissing = false;         // a value there stays
    };
    static void apply(std::vector<std::string> *entries, const Change &change);
    // Index of the first entry that begins with text, or -1.
    int PartMatch(const std::string &text) const;
    // The value of a key; nullopt when missing or empty.
    std::optional<std::string> Value(const std::string &section, const std::string &name) const;

    std::string fileName_;
    FileSharing sharing_;
    std::string loadError_, error_;
    std::vector<std::string> list_;
    std::vector<Change> changes_;
    bool changed_ = false;
};

}  // namespace cv
