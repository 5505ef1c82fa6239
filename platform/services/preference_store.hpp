#pragma once
// The stored preferences: a process-wide table of 32-bit integers and texts
// under case-sensitive keys. Reads and writes are in-memory hash-table
// operations; persistence to one crash-safe file is the job of
// PreferenceFile below, which the engine drives (at scene loads, at quit and
// at most a second after the first unsaved change).
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace fk {

class Log;

class PreferenceStore {
public:
    // Absent keys, and keys holding the other type, read as 0 and "".
    int32_t getInt(std::string_view key) const;
    const std::string& getString(std::string_view key) const;
    void setInt(std::string_view key, int32_t value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteAll();

    // True when something changed since the last markSaved().
    bool dirty() const { return dirty_; }
    void markSaved() { dirty_ = false; }
    void markUnsaved() { dirty_ = true; }

    std::size_t size() const { return entries_.size(); }

    using Value = std::variant<int32_t, std::string>;
    // Every entry, in no particular order (for the file writer and tools).
    void forEach(const std::function<void(const std::string&, const Value&)>& visit) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> entries_;
    bool dirty_ = false;
};

// The store's file in the player's data folder. Writes go to a temporary file
// of a name of its own, created afresh (never through a link), flushed and
// renamed over the old one, so a crash leaves either the old file or the new
// one. The store before the last save stays beside it as "<file>.1", and a
// damaged newest store falls back to it.
class PreferenceFile {
public:
    explicit PreferenceFile(std::filesystem::path path);

    // The default folder: $XDG_DATA_HOME/five-keys, else ~/.local/share/five-keys.
    static std::filesystem::path defaultFolder();
    static constexpr const char* fileName = "preferences.store";
    // A store is a few kilobytes; anything past this is not one, and is not read.
    static constexpr std::size_t maxBytes = 4u << 20;

    const std::filesystem::path& path() const { return path_; }
    // "<file>.1": the store as it was before the last save.
    std::filesystem::path previousPath() const { return path_.string() + ".1"; }

    // Fills `store` from the file. A missing file gives an empty store. A file
    // that cannot be read as a store is moved aside under a time-stamped name
    // (when `repair` is true: only the folder's one writer repairs it), a
    // warning goes to the log, and the store is the previous copy when that
    // one reads back (with a notice, see notice()), else empty. Anything but a
    // regular file of at most maxBytes is not read: it is left where it is,
    // with a warning, never saved over, and the store starts empty; so is a
    // file the folder does not let us read. Returns false in those cases.
    bool load(PreferenceStore& store, Log& log, bool repair = true) const;

    // Writes the whole store and marks it saved. Returns false when the file
    // could not be written, or could not be read at load (it is then never
    // written over). A store that is a link is written through to the file it
    // leads to, with that file's permissions; a link that leads nowhere, or
    // to anything but a regular file, is refused. The log gets one warning
    // naming the folder and the reason, again only when the reason changes,
    // and a line when a save succeeds again.
    bool save(PreferenceStore& store, Log& log) const;

    // Why progress is not being kept, or empty while the last save succeeded.
    const std::string& problem() const { return problem_; }
    // What the player should hear once about the last load (the newest
    // store was damaged and the copy before it was taken), or empty.
    const std::string& notice() const { return notice_; }

    // The file's bytes for `store`: what save() writes. Keys come out sorted,
    // so the same store always gives the same bytes.
    static std::string encode(const PreferenceStore& store);

    // Reads file bytes into `out`, replacing what it held, and leaves it not
    // dirty. On bytes that are not a whole, intact store it returns false,
    // leaves `out` as it was and, when `why` is given, points it at the fault.
    static bool decode(std::string_view bytes, PreferenceStore& out, std::string_view* why = nullptr);

    // Where a damaged `file` is moved: "<file>.corrupt-20261223T182300Z" for
    // the UTC time `now`, with "-1", "-2"... added while that name is taken.
    static std::filesystem::path asideName(const std::filesystem::path& file, std::time_t now);

    // Temporary files of saves that a kill cut short ("<file>.tmp-..."):
    // removed by the folder's one writer when it starts.
    void removeLeftovers() const;

private:
    void report(const std::string& problem, Log& log) const;

    std::filesystem::path path_;
    mutable std::string problem_;     // the last reason reported
    mutable std::string unreadable_;  // why the file could not be read at load
    mutable std::string notice_;
};

// One game writes a data folder at a time: it holds an advisory lock on
// "preferences.lock" in the folder for as long as it runs. Another game that
// finds the folder taken plays on without writing, and takes over when the
// first one lets go.
class FolderLock {
public:
    explicit FolderLock(std::filesystem::path folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static constexpr const char* fileName = "preferences.lock";

    enum class State {
        held,     // this game is the folder's writer
        taken,    // another game holds the folder
        unusable  // no lock can be had here (a folder we cannot write): saves report why
    };
    // Takes the lock when it is free; never waits.
    State tryTake();
    bool held() const { return fd_ >= 0; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};

}  // namespace fk
