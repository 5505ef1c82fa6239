#include "platform/services/preference_store.hpp"

#include "platform/engine/log.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fk {

// ---------------------------------------------------------------------------
// The in-memory table. Every read is one hash look-up on the caller's
// string_view; only a brand-new key builds a std::string.

namespace {
const std::string emptyText;
}

int32_t PreferenceStore::getInt(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const int32_t* value = std::get_if<int32_t>(&it->second);
    return value ? *value : 0;
}

const std::string& PreferenceStore::getString(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return emptyText;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : emptyText;
}

void PreferenceStore::setInt(std::string_view key, int32_t value) {
    dirty_ = true;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), value);
        return;
    }
    // Assigning an int over a text just drops the text; nothing is allocated.
    it->second = value;
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    dirty_ = true;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::string(value));
        return;
    }
    if (std::string* text = std::get_if<std::string>(&it->second)) {
        // assign() reuses the buffer when it is big enough, and copes with
        // `value` pointing into that same buffer.
        text->assign(value.data(), value.size());
        return;
    }
    it->second.emplace<std::string>(value);
}

bool PreferenceStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void PreferenceStore::deleteAll() {
    entries_.clear();
    dirty_ = true;
}

void PreferenceStore::forEach(const std::function<void(const std::string&, const Value&)>& visit) const {
    for (const auto& [key, value] : entries_) visit(key, value);
}

// ---------------------------------------------------------------------------
// The file format. Plain enough to read in a hex dump, exact for any bytes:
//
//   five-keys-preferences 1\n
//   i <keylen>:<key> <int32>\n
//   t <keylen>:<key> <textlen>:<text>\n
//   ...
//   end <count> <fnv1a-64 of everything before "end", 16 lowercase hex>\n
//
// Numbers are plain decimal with no sign (except '-' on negative ints) and no
// leading zeros, so each store has exactly one spelling on disk.

namespace {

constexpr std::string_view header = "five-keys-preferences 1\n";
constexpr std::string_view endTag = "end ";

constexpr uint64_t fnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

uint64_t fnv1a(std::string_view bytes) {
    uint64_t h = fnvOffset;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= fnvPrime;
    }
    return h;
}

void appendNumber(std::string& out, long long n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, res.ptr);
}

void appendBytes(std::string& out, std::string_view bytes) {
    appendNumber(out, static_cast<long long>(bytes.size()));
    out += ':';
    out += bytes;
}

// A cursor that never steps past the end of its buffer: every read checks
// what is left first, so a hostile file can only make it fail.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    bool take(std::string_view literal) {
        if (bytes_.substr(pos_, literal.size()) != literal) return false;
        pos_ += literal.size();
        return true;
    }

    // An unsigned decimal no larger than `limit`; stops before overflow can happen.
    bool number(uint64_t limit, uint64_t& out) {
        if (atEnd() || !isDigit(bytes_[pos_])) return false;
        if (bytes_[pos_] == '0') {
            ++pos_;
            out = 0;
            return atEnd() || !isDigit(bytes_[pos_]);
        }
        uint64_t n = 0;
        while (!atEnd() && isDigit(bytes_[pos_])) {
            const auto digit = static_cast<uint64_t>(bytes_[pos_] - '0');
            if (digit > limit || n > (limit - digit) / 10) return false;
            n = n * 10 + digit;
            ++pos_;
        }
        out = n;
        return true;
    }

    bool int32(int32_t& out) {
        bool negative = take("-");
        uint64_t magnitude = 0;
        const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
        if (!number(limit, magnitude)) return false;
        if (negative && magnitude == 0) return false;  // "-0" is not how we write zero
        out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
        return true;
    }

    // "<len>:<bytes>" where the bytes must all be there.
    bool sized(std::string_view& out) {
        uint64_t len = 0;
        if (!number(left(), len) || !take(":") || len > left()) return false;
        out = bytes_.substr(pos_, static_cast<std::size_t>(len));
        pos_ += static_cast<std::size_t>(len);
        return true;
    }

    bool hex64(uint64_t& out) {
        if (left() < 16) return false;
        uint64_t h = 0;
        for (int i = 0; i < 16; ++i) {
            char c = bytes_[pos_ + i];
            uint64_t digit;
            if (c >= '0' && c <= '9') digit = static_cast<uint64_t>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<uint64_t>(c - 'a' + 10);
            else return false;
            h = (h << 4) | digit;
        }
        pos_ += 16;
        out = h;
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool fail(std::string_view* why, std::string_view reason) {
    if (why) *why = reason;
    return false;
}

std::string errnoText(int err) { return std::strerror(err); }

// Best effort: makes the rename itself durable. Some file systems refuse to
// sync a folder, and the file is already safe by then, so errors are ignored.
void syncFolder(int folderFd) {
    if (folderFd >= 0) ::fsync(folderFd);
}

enum class ReadResult { ok, missing, failed };

// What kind of thing stands where a store should be, for a message.
std::string kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Reads the store at `path` (through a link, if it is one) without ever
// waiting on it: a FIFO, a device or anything else that is not a regular
// file is refused before a byte is read, and so is a file larger than a
// store can be. `why` says why it failed.
ReadResult readStoreFile(const std::filesystem::path& path, std::string& out, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        why = errnoText(err);
        // No file, or no folder to hold one: nothing saved yet.
        return err == ENOENT || err == ENOTDIR ? ReadResult::missing : ReadResult::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = errnoText(errno);
        ::close(fd);
        return ReadResult::failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? errnoText(EISDIR) : kindOf(st.st_mode) + ", not a regular file";
        ::close(fd);
        return ReadResult::failed;
    }
    const std::string tooLarge = "larger than the " + std::to_string(PreferenceFile::maxBytes >> 20) + " MB a store can hold";
    if (static_cast<uint64_t>(st.st_size) > PreferenceFile::maxBytes) {
        why = tooLarge;
        ::close(fd);
        return ReadResult::failed;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > PreferenceFile::maxBytes) {  // it grew while we read
                why = tooLarge;
                ::close(fd);
                return ReadResult::failed;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = errnoText(errno);
            ::close(fd);
            return ReadResult::failed;
        }
    }
    ::close(fd);
    return ReadResult::ok;
}

// A temporary name no other save, in this game or another, is using: the
// process and a count, and when that is taken (someone put a file or a link
// there) a random one, so that nothing planted ahead can catch every try.
std::string temporaryName(const std::string& base, const char* what, int attempt) {
    static std::atomic<unsigned> counter{0};
    if (attempt == 0) return base + what + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    static std::mt19937_64 random{std::random_device{}()};
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random()));
    return base + what + std::to_string(::getpid()) + "-" + hex;
}

// A folder opened for *at() calls, closed on leaving.
struct FolderHandle {
    int fd = -1;
    explicit FolderHandle(const std::filesystem::path& folder)
        : fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd >= 0) ::close(fd);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string PreferenceFile::encode(const PreferenceStore& store) {
    std::vector<std::pair<const std::string*, const PreferenceStore::Value*>> entries;
    entries.reserve(store.size());
    store.forEach([&](const std::string& key, const PreferenceStore::Value& value) { entries.emplace_back(&key, &value); });
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });

    std::string out(header);
    for (const auto& [key, value] : entries) {
        if (const int32_t* n = std::get_if<int32_t>(value)) {
            out += "i ";
            appendBytes(out, *key);
            out += ' ';
            appendNumber(out, *n);
        } else {
            out += "t ";
            appendBytes(out, *key);
            out += ' ';
            appendBytes(out, std::get<std::string>(*value));
        }
        out += '\n';
    }
    const uint64_t sum = fnv1a(out);
    out += endTag;
    appendNumber(out, static_cast<long long>(entries.size()));
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    out += ' ';
    out += hex;
    out += '\n';
    return out;
}

bool PreferenceFile::decode(std::string_view bytes, PreferenceStore& out, std::string_view* why) {
    Reader in(bytes);
    if (!in.take(header)) return fail(why, "bad header");

    PreferenceStore store;
    uint64_t records = 0;
    for (;;) {
        if (in.atEnd()) return fail(why, "no end record");
        const std::size_t recordStart = in.pos();
        if (in.take(endTag)) {
            uint64_t count = 0;
            uint64_t sum = 0;
            if (!in.number(bytes.size(), count) || !in.take(" ") || !in.hex64(sum) || !in.take("\n"))
                return fail(why, "bad end record");
            if (!in.atEnd()) return fail(why, "bytes after the end record");
            if (count != records) return fail(why, "entry count does not match");
            if (sum != fnv1a(bytes.substr(0, recordStart))) return fail(why, "checksum mismatch");
            break;
        }
        const bool isInt = in.take("i ");
        if (!isInt && !in.take("t ")) return fail(why, "unknown record");
        std::string_view key;
        if (!in.sized(key) || !in.take(" ")) return fail(why, "bad key");
        if (store.hasKey(key)) return fail(why, "duplicate key");
        if (isInt) {
            int32_t n = 0;
            if (!in.int32(n)) return fail(why, "bad integer");
            store.setInt(key, n);
        } else {
            std::string_view text;
            if (!in.sized(text)) return fail(why, "bad text");
            store.setString(key, text);
        }
        if (!in.take("\n")) return fail(why, "bad record end");
        ++records;
    }
    store.markSaved();
    out = std::move(store);
    return true;
}

std::filesystem::path PreferenceFile::asideName(const std::filesystem::path& file, std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = file.string() + ".corrupt-" + stamp;
    std::filesystem::path candidate = base;
    std::error_code ec;
    // symlink_status so that even a dangling link counts as taken.
    for (unsigned n = 1; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

PreferenceFile::PreferenceFile(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path PreferenceFile::defaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data) return std::filesystem::path(data) / "five-keys";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // No HOME (a bare service environment): ask the user database.
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : ".";
    }
    return std::filesystem::path(home) / ".local" / "share" / "five-keys";
}

bool PreferenceFile::load(PreferenceStore& store, Log& log, bool repair) const {
    notice_.clear();
    auto startEmpty = [&] {
        store.deleteAll();
        store.markSaved();
    };
    // The copy before the last save, when the newest cannot be had.
    auto fallBack = [&]() {
        std::string bytes, why;
        PreferenceStore earlier;
        if (readStoreFile(previousPath(), bytes, why) != ReadResult::ok || !decode(bytes, earlier)) return false;
        store = std::move(earlier);
        store.markUnsaved();  // so that the next save makes it the newest again
        return true;
    };
    try {
        std::string bytes;
        std::string why;
        std::string_view damage;
        switch (readStoreFile(path_, bytes, why)) {
            case ReadResult::missing:
                // A missing store is a fresh start even beside an earlier
                // copy: saves never leave the folder like that, a player
                // clearing the folder does.
                startEmpty();
                return true;
            case ReadResult::ok:
                if (decode(bytes, store, &damage)) return true;
                break;
            case ReadResult::failed: {
                // Not damaged: the folder will not let us read it, or it is
                // no store at all. Leave it as it is, and save nothing over
                // it, or its progress is lost.
                startEmpty();
                unreadable_ = why;
                report("cannot read " + path_.string() + " (" + unreadable_ + "); it is left as it is", log);
                return false;
            }
        }

        // Keep the damaged file for whoever wants to look at it, and start
        // from the copy before it, or afresh, so the next save does not trip
        // over it. Only the folder's writer moves it: another game reading
        // along leaves the folder as it is.
        const std::string reason(damage);
        startEmpty();
        std::string message = "preferences: " + path_.string() + " is damaged (" + reason + ")";
        if (repair) {
            const std::filesystem::path aside = asideName(path_, std::time(nullptr));
            if (std::rename(path_.c_str(), aside.c_str()) == 0)
                message += "; moved it to " + aside.string();
            else
                message += " and could not be moved to " + aside.string() + " (" + errnoText(errno) + ")";
        }
        if (fallBack()) {
            notice_ = "the saved progress was damaged; the progress saved before it was taken instead";
            log.warn(message + "; took the copy before it, " + previousPath().string());
        } else {
            notice_ = "the saved progress was damaged and set aside; the game starts afresh";
            log.warn(message + "; started with empty preferences");
        }
        return false;
    } catch (const std::exception& e) {
        startEmpty();
        log.warn(std::string("preferences: could not load ") + path_.string() + ": " + e.what());
        return false;
    }
}

void PreferenceFile::removeLeftovers() const {
    const std::filesystem::path folder = path_.parent_path().empty() ? "." : path_.parent_path();
    const std::string prefix = path_.filename().string() + ".tmp-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) std::filesystem::remove(it->path(), ec);
    }
}

// One message per reason: a folder that refuses every save would otherwise
// say so again at every attempt.
void PreferenceFile::report(const std::string& problem, Log& log) const {
    if (problem == problem_) return;
    problem_ = problem;
    log.warn("preferences: progress is not being kept: " + problem);
}

bool PreferenceFile::save(PreferenceStore& store, Log& log) const {
    const std::filesystem::path folder = path_.parent_path();
    const std::string where = "cannot save in " + (folder.empty() ? std::string(".") : folder.string());
    if (!unreadable_.empty()) {
        report(where + ": " + path_.filename().string() + " could not be read (" + unreadable_ + ") and is left as it is",
               log);
        return false;
    }
    try {
        if (!folder.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            if (ec) {
                report(where + ": the folder cannot be made (" + ec.message() + ")", log);
                return false;
            }
        }

        // A store that is a link (the player keeps it elsewhere) is written
        // where it leads, so the link stays a link and its target is fresh.
        std::filesystem::path target = path_;
        struct stat st {};
        bool exists = ::lstat(path_.c_str(), &st) == 0;
        if (exists && S_ISLNK(st.st_mode)) {
            std::error_code ec;
            target = std::filesystem::canonical(path_, ec);
            if (ec || ::stat(target.c_str(), &st) != 0) {
                report(where + ": " + path_.filename().string() + " is a link that leads nowhere; it is left as it is", log);
                return false;
            }
        }
        // A folder in the way fails at the rename, and says so there.
        if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            report(where + ": " + target.string() + " is " + kindOf(st.st_mode) + "; it is left as it is", log);
            return false;
        }

        const std::filesystem::path targetFolder = target.parent_path();
        const std::string name = target.filename().string();
        const FolderHandle dir(targetFolder);
        if (dir.fd < 0) {
            report(where + ": cannot open the folder (" + errnoText(errno) + ")", log);
            return false;
        }

        const std::string bytes = encode(store);
        std::string temp;
        int fd = -1;
        // Created afresh under a name of our own: a link or file someone put
        // at that name is never written through, and two games never share one.
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            temp = temporaryName(name, ".tmp-", attempt);
            fd = ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            report(where + ": cannot create " + name + ".tmp-... (" + errnoText(errno) + ")", log);
            return false;
        }
        auto failed = [&](const std::string& what, int err) {
            ::unlinkat(dir.fd, temp.c_str(), 0);
            report(where + ": " + what + " (" + errnoText(err) + ")", log);
            return false;
        };
        // The new bytes must be on the disk before the rename makes them the
        // file, or a power cut could leave a renamed but empty file. The
        // store keeps the permissions the player gave it.
        bool written = writeAll(fd, bytes);
        if (written && exists && S_ISREG(st.st_mode)) written = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (written) written = ::fsync(fd) == 0;
        const int writeErr = errno;
        const bool closed = ::close(fd) == 0;
        // Messages name the temporary files as a kind, so that one reason
        // stays one message from save to save.
        const std::string temps = name + ".tmp-...";
        if (!written) return failed("cannot write " + temps, writeErr);
        if (!closed) return failed("cannot close " + temps, errno);

        // The store being replaced becomes the previous copy: a hard link
        // renamed over "<file>.1", so that at every moment both names hold a
        // whole store. A folder that cannot link just keeps no copy.
        if (exists && S_ISREG(st.st_mode)) {
            const std::string previous = name + ".1";
            const std::string link = temporaryName(name, ".tmp-1-", 1);
            if (::linkat(dir.fd, name.c_str(), dir.fd, link.c_str(), 0) == 0 &&
                ::renameat(dir.fd, link.c_str(), dir.fd, previous.c_str()) != 0)
                ::unlinkat(dir.fd, link.c_str(), 0);
        }
        if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0)
            return failed("cannot rename " + temps + " to " + name, errno);

        syncFolder(dir.fd);
        store.markSaved();
        if (!problem_.empty()) {
            problem_.clear();
            log.write("preferences: progress is kept again in " + path_.string());
        }
        return true;
    } catch (const std::exception& e) {
        report(where + ": " + e.what(), log);
        return false;
    }
}

// ---------------------------------------------------------------------------
// One writer per folder

FolderLock::FolderLock(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

FolderLock::State FolderLock::tryTake() {
    if (fd_ >= 0) return State::held;
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::create_directories(folder_, ec);
    const std::filesystem::path file = folder_ / fileName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return State::unusable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return State::unusable;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? State::taken : State::unusable;
    }
    fd_ = fd;
    return State::held;
}

}  // namespace fk
