/*
 * Pins down the in-memory preference table, the byte format it is encoded to, and how that file is
 * loaded, saved and set aside. Expected bytes come from sealed(), which computes its own checksum,
 * so encoder and decoder are held against a second source and not just against each other.
 * Rejected input is decoded into sentinelStore(), and expectSentinel() then shows that neither
 * entries nor dirty flag moved. awkwardEntries() feeds the round trips in memory and on disk
 * through put(), and contents() turns stores into comparable maps. The disk tests share a fixture
 * that gives each test a fresh folder and log.
 */
#include "platform/services/preference_store.hpp"

#include "platform/engine/log.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fk {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Helpers

std::string readFile(const fs::path& path) {
    // Binary mode keeps newline and NUL bytes as they are. A file that cannot be opened reads as
    // an empty string, so a comparison with non-empty bytes also proves that the file exists.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves this helper but not the
// calling test. The stream closes on return, so the bytes are in the file before the caller loads
// it.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file format, written out independently of the store's encoder so that a
// change to what lands on players' disks shows up here.
constexpr std::string_view fileHeader = "five-keys-preferences 1\n";

// FNV-1a over 64 bits: xor the byte in, then multiply, with unsigned overflow wrapping modulo 2^64
// as the hash requires. The bytes must be read as unsigned char; a signed 0xff would extend to 64
// one bits and disturb the upper part of the hash. Empty input returns the starting value.
uint64_t fnv1a64(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// A whole file around `records`, with an end record claiming `count` entries
// and carrying the right checksum for whatever precedes it.
std::string sealed(std::string_view records, std::size_t count, std::string_view header = fileHeader) {
    // The checksum covers the header and the records but not the end record, so tests can alter
    // the count afterwards and the sum still fits. For example, one Score record gives the header
    // line, "i 5:Score 1200" and "end 1 " followed by 16 hex digits.
    std::string body = std::string(header) + std::string(records);
    // Sixteen digits and the terminating NUL. The %016llx format pads with zeros, so the sum has
    // the same width even when its top digits are 0.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(body)));
    return body + "end " + std::to_string(count) + " " + hex + "\n";
}

// Compares file images without dumping a few hundred kilobytes on failure.
testing::AssertionResult sameBytes(std::string_view got, std::string_view want) {
    if (got == want) return testing::AssertionSuccess();
    // When one image is a prefix of the other, the scan stops at the shorter length: "abc" against
    // "abcd" reports sizes 3 and 4 and a first difference at byte 3.
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at byte "
                                       << at;
}

// What a store holds, as a plain comparable value.
std::map<std::string, PreferenceStore::Value> contents(const PreferenceStore& store) {
    // The map sorts by key, so the order in which forEach visits entries does not matter. Values
    // compare with their type, which keeps the integer 7 apart from the text "7". The dirty flag
    // is not part of the result and needs its own check.
    std::map<std::string, PreferenceStore::Value> out;
    store.forEach([&](const std::string& key, const PreferenceStore::Value& value) { out.emplace(key, value); });
    return out;
}

// A store that decode must leave untouched when it rejects its input.
PreferenceStore sentinelStore() {
    PreferenceStore store;
    store.setInt("sentinel", 7);
    store.setString("note", "keep me");
    return store;  // left dirty on purpose: a rejected decode must not clear that either
}

void expectSentinel(const PreferenceStore& store) {
    // The size rules out records that were added before the decoder met the damage, and the two
    // reads rule out entries that were replaced. Callers set SCOPED_TRACE first, because a failure
    // here is reported at these lines, not at the case that caused it.
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.getInt("sentinel"), 7);
    EXPECT_EQ(store.getString("note"), "keep me");
    EXPECT_TRUE(store.dirty());
}

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class EnvVar {
public:
    // The name pointer is kept, not copied, so it must outlive the object; the callers pass
    // literals. The environment belongs to the whole process, so a change is seen by all code that
    // runs within the scope.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned. An empty old_ means the variable was unset, which the destructor restores as
        // unset and not as an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after later code had changed it.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ---------------------------------------------------------------------------
// The in-memory table

TEST(PreferenceStore, AbsentKeysReadAsZeroAndEmptyText) {
    PreferenceStore store;
    // One real entry gives the near misses below something to match by mistake: "Score " is one
    // byte longer and "Scor" one byte shorter.
    store.setInt("Score", 12);
    EXPECT_EQ(store.getInt("Sound"), 0);
    EXPECT_EQ(store.getString("Sound"), "");
    EXPECT_FALSE(store.hasKey("Sound"));
    // Keys are case-sensitive and compared as whole byte strings.
    EXPECT_EQ(store.getInt("score"), 0);
    EXPECT_EQ(store.getInt("Score "), 0);
    EXPECT_EQ(store.getInt("Scor"), 0);
    EXPECT_FALSE(store.hasKey("score"));
}

TEST(PreferenceStore, KeyHoldingTheOtherTypeReadsTheDefault) {
    PreferenceStore store;
    store.setInt("Score", 1200);
    store.setString("Language", "fr");
    EXPECT_EQ(store.getString("Score"), "");
    EXPECT_EQ(store.getInt("Language"), 0);
    // ...without disturbing the value actually held.
    EXPECT_EQ(store.getInt("Score"), 1200);
    EXPECT_EQ(store.getString("Language"), "fr");
}

TEST(PreferenceStore, NumericLookingTextIsNotAnInteger) {
    PreferenceStore store;
    // The type is fixed by the setter that was called, so digits in a text are not parsed when it
    // is read as an integer.
    store.setString("level3", "42");
    EXPECT_EQ(store.getInt("level3"), 0);
}

TEST(PreferenceStore, OverwritingChangesValueAndType) {
    PreferenceStore store;
    store.setString("key", "a text long enough to live outside any small-string buffer");
    store.setInt("key", -5);
    EXPECT_EQ(store.getInt("key"), -5);
    EXPECT_EQ(store.getString("key"), "");

    store.setString("key", "back to text");
    EXPECT_EQ(store.getString("key"), "back to text");
    EXPECT_EQ(store.getInt("key"), 0);

    store.setString("key", "x");
    EXPECT_EQ(store.getString("key"), "x");
    store.setInt("key", 3);
    store.setInt("key", 4);
    EXPECT_EQ(store.getInt("key"), 4);
    // Seven sets on the same key, with changes of type in both directions, must leave one entry
    // and not one per type.
    EXPECT_EQ(store.size(), 1u);
}

TEST(PreferenceStore, SettingTextFromItsOwnValueWorks) {
    PreferenceStore store;
    const std::string original = "0123456789abcdefghijklmnopqrstuvwxyz";
    store.setString("k", original);
    // A view into the stored text itself, shorter and offset.
    store.setString("k", std::string_view(store.getString("k")).substr(10, 20));
    EXPECT_EQ(store.getString("k"), original.substr(10, 20));
    // The argument may refer to the very text that is being replaced, so setString has to take the
    // new bytes before it lets the old ones go. The step above keeps "abcdefghijklmnopqrst", 20
    // characters from offset 10, and this one must leave them unchanged.
    store.setString("k", store.getString("k"));
    EXPECT_EQ(store.getString("k"), original.substr(10, 20));
}

TEST(PreferenceStore, HasKeyCountsZeroAndEmptyValues) {
    PreferenceStore store;
    store.setInt("zero", 0);
    store.setString("empty", "");
    // The empty string is a key like any other. Since a stored 0 and an absent key both read as 0,
    // hasKey is what tells them apart.
    store.setInt(""sv, 1);
    EXPECT_TRUE(store.hasKey("zero"));
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_TRUE(store.hasKey(""));
    EXPECT_EQ(store.size(), 3u);
}

TEST(PreferenceStore, KeysWithNulBytesAreDistinct) {
    PreferenceStore store;
    // The sv suffix carries the full length, here 3 bytes. Passed as a plain C string, each of
    // these keys would end at the NUL and all three would collapse into "a".
    store.setInt("a\0b"sv, 1);
    store.setInt("a"sv, 2);
    store.setInt("a\0c"sv, 3);
    EXPECT_EQ(store.getInt("a\0b"sv), 1);
    EXPECT_EQ(store.getInt("a"sv), 2);
    EXPECT_EQ(store.getInt("a\0c"sv), 3);
    // Two bytes long, this is a prefix of two stored keys, so a comparison that stops at the
    // shorter length would find it.
    EXPECT_FALSE(store.hasKey("a\0"sv));
    EXPECT_EQ(store.size(), 3u);
}

TEST(PreferenceStore, DeleteAllRemovesEverything) {
    PreferenceStore store;
    for (int i = 1; i <= 10; ++i) store.setInt("level" + std::to_string(i), i);
    store.setString("Language", "de");
    // Clears the flag raised by the sets above, so that the dirty state checked below can come
    // from deleteAll alone.
    store.markSaved();

    store.deleteAll();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_FALSE(store.hasKey("level1"));
    EXPECT_FALSE(store.hasKey("Language"));
    EXPECT_EQ(store.getInt("level10"), 0);
    EXPECT_EQ(store.getString("Language"), "");
    EXPECT_TRUE(store.dirty());

    // The store is usable afterwards.
    store.setInt("level1", 9);
    EXPECT_EQ(store.getInt("level1"), 9);
}

TEST(PreferenceStore, EveryChangeMarksItDirty) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> change;
    };
    // Setting a value that is already there counts as a change too: the store does not compare
    // before it raises the flag. Code that relies on dirty() therefore learns that something was
    // set, not that the contents differ.
    const Case cases[] = {
        {"new int", [](PreferenceStore& s) { s.setInt("fresh", 1); }},
        {"new text", [](PreferenceStore& s) { s.setString("fresh", "x"); }},
        {"changed int", [](PreferenceStore& s) { s.setInt("Score", 99); }},
        {"same int again", [](PreferenceStore& s) { s.setInt("Score", 10); }},
        {"changed text", [](PreferenceStore& s) { s.setString("Language", "it"); }},
        {"same text again", [](PreferenceStore& s) { s.setString("Language", "en"); }},
        {"int over text", [](PreferenceStore& s) { s.setInt("Language", 1); }},
        {"text over int", [](PreferenceStore& s) { s.setString("Score", "ten"); }},
        {"delete all", [](PreferenceStore& s) { s.deleteAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps the order of the table from mattering; "delete all", for
        // instance, leaves nothing behind for a later case.
        PreferenceStore store;
        EXPECT_FALSE(store.dirty());
        store.setInt("Score", 10);
        store.setString("Language", "en");
        EXPECT_TRUE(store.dirty());
        // Without this the setup would already have left the store dirty, and the last expectation
        // would pass whatever c.change did.
        store.markSaved();
        EXPECT_FALSE(store.dirty());
        c.change(store);
        EXPECT_TRUE(store.dirty());
    }
}

TEST(PreferenceStore, ReadsDoNotMarkItDirty) {
    PreferenceStore store;
    store.setInt("Score", 10);
    store.markSaved();
    (void)store.getInt("Score");
    (void)store.getString("Score");
    (void)store.getInt("missing");
    (void)store.hasKey("missing");
    // Walking and encoding the store count as reads. Encoding must leave the flag alone because
    // the bytes are not on disk yet; save() clears it after it succeeds.
    store.forEach([](const std::string&, const PreferenceStore::Value&) {});
    (void)PreferenceFile::encode(store);
    EXPECT_FALSE(store.dirty());
}

// ---------------------------------------------------------------------------
// Encoding and decoding

struct Entry {
    const char* name;
    // A std::string and not a C string, because some keys hold NUL bytes that would cut them
    // short.
    std::string key;
    PreferenceStore::Value value;
};

// The keys must be distinct, because the round trip compares the store's size with the number of
// entries. Several values imitate the format itself, such as a text holding a whole record and an
// end line; they survive because texts are read by their stated length and not up to a newline.
std::vector<Entry> awkwardEntries() {
    std::string allBytes;
    // Each of the 256 byte values once, so that NUL, newline, colon and bytes that are not valid
    // UTF-8 all pass through one text.
    for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
    std::string longText;
    // Each chunk is 7 bytes plus the digits of i, which makes 140000 + 88890 = 228890 bytes, so
    // the length prefix needs six digits.
    for (int i = 0; i < 20000; ++i) longText += "chunk " + std::to_string(i) + "\n";

    return {
        {"empty key", "", int32_t{5}},
        {"int min", "min", std::numeric_limits<int32_t>::min()},
        {"int max", "max", std::numeric_limits<int32_t>::max()},
        {"zero", "zero", int32_t{0}},
        {"minus one", "minus one", int32_t{-1}},
        {"negative", "Vehicle3", int32_t{-40000}},
        {"empty text", "empty", ""s},
        {"newlines", "newlines", "first\nsecond\n\nthird\n"s},
        {"spaces", "spaces", "  leading and trailing  "s},
        {"colons", "colons", "12:34:56:"s},
        {"looks like a record", "impostor", "\ni 5:Score 1\nend 0 0000000000000000\n"s},
        {"looks like a number", "digits", "2147483648"s},
        {"nul bytes", "nul", "\0a\0\0b\0"s},
        {"every byte value", "bytes", allBytes},
        {"utf-8", "utf8", "Ключ, 鍵, clé — 🔑"s},
        {"long text", "long", longText},
        {"key with spaces", "high score table", int32_t{3}},
        {"key with newline", "two\nlines", "v"s},
        {"key with colon", "a:b", int32_t{7}},
        {"key with nul", "k\0ey"s, "nul key"s},
        {"utf-8 key", "ключ", int32_t{11}},
        {"key looks like a record", "end 0 ", int32_t{12}},
    };
}

void put(PreferenceStore& store, const Entry& e) {
    // get_if gives null when the entry holds text, so the std::get in the other branch matches the
    // held type. Going through the setters also marks the store dirty, and an entry already under
    // that key is replaced whatever its type.
    if (const int32_t* n = std::get_if<int32_t>(&e.value)) store.setInt(e.key, *n);
    else store.setString(e.key, std::get<std::string>(e.value));
}

TEST(PreferenceEncoding, AwkwardValuesRoundTripExactly) {
    const std::vector<Entry> entries = awkwardEntries();

    // One at a time, so a failure names the value...
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        PreferenceStore store;
        put(store, e);
        PreferenceStore back;
        std::string_view why;
        ASSERT_TRUE(PreferenceFile::decode(PreferenceFile::encode(store), back, &why)) << why;
        EXPECT_EQ(contents(back), contents(store));
    }

    // ...and all together, so neighbours cannot bleed into each other.
    PreferenceStore store;
    for (const Entry& e : entries) put(store, e);
    // Fails if two entries share a key, in which case one would have overwritten the other and
    // gone untested.
    ASSERT_EQ(store.size(), entries.size());
    PreferenceStore back = sentinelStore();
    std::string_view why;
    ASSERT_TRUE(PreferenceFile::decode(PreferenceFile::encode(store), back, &why)) << why;
    EXPECT_EQ(contents(back), contents(store));  // the sentinel's keys are gone: decode replaces
    EXPECT_FALSE(back.dirty());
    // contents() sees what forEach reports; these reads check that lookup by key finds the same
    // values after decoding.
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        if (const int32_t* n = std::get_if<int32_t>(&e.value)) {
            EXPECT_EQ(back.getInt(e.key), *n);
        } else {
            EXPECT_EQ(back.getString(e.key), std::get<std::string>(e.value));
        }
    }
}

TEST(PreferenceEncoding, EmptyStoreRoundTrips) {
    PreferenceStore empty;
    const std::string bytes = PreferenceFile::encode(empty);
    // With no records the end line follows the header directly, with a count of 0. An empty store
    // is a valid file, unlike an empty file, which the damage cases reject.
    EXPECT_EQ(bytes, sealed("", 0));
    PreferenceStore back = sentinelStore();
    ASSERT_TRUE(PreferenceFile::decode(bytes, back));
    EXPECT_EQ(back.size(), 0u);
    EXPECT_FALSE(back.dirty());
}

TEST(PreferenceEncoding, FileLayoutIsStable) {
    PreferenceStore store;
    store.setInt("Score", 1200);
    store.setString("Language", "en");
    store.setInt("Vehicle0", -3);
    store.setString("", "");
    // Records are sorted by key, not by insertion or type: "" comes first, then Language, Score
    // and Vehicle0, although Score was set first. Keys and texts carry their length in bytes, as
    // in "8:Language 2:en", while integers are written in plain decimal and end at the newline.
    const std::string expected = sealed(
        "t 0: 0:\n"
        "t 8:Language 2:en\n"
        "i 5:Score 1200\n"
        "i 8:Vehicle0 -3\n",
        4);
    EXPECT_EQ(PreferenceFile::encode(store), expected);
}

TEST(PreferenceEncoding, SameContentsGiveSameBytes) {
    std::vector<Entry> entries = awkwardEntries();
    // These keys, level0 to level59, do not clash with the awkward ones. They add enough entries
    // for an ordering that depends on the table's layout to show itself.
    for (int i = 0; i < 60; ++i) entries.push_back({"filler", "level" + std::to_string(i), int32_t{i * 7}});

    PreferenceStore forward;
    for (const Entry& e : entries) put(forward, e);

    // Same contents reached another way: reverse order, a detour through the
    // other type, and a full wipe on the way.
    PreferenceStore backward;
    // Filling the table with 500 entries and wiping it gives this store another history than the
    // first. If leftover capacity or order leaked into the encoding, the bytes would differ.
    for (int i = 0; i < 500; ++i) backward.setInt("temporary" + std::to_string(i), i);
    backward.deleteAll();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        backward.setString(it->key, "detour");
        backward.setInt(it->key, 1);
        put(backward, *it);
    }

    const std::string bytes = PreferenceFile::encode(forward);
    EXPECT_TRUE(sameBytes(PreferenceFile::encode(backward), bytes));
    // Encoding the same store again must repeat the bytes, so the first call cannot have left
    // anything behind that alters the second.
    EXPECT_TRUE(sameBytes(PreferenceFile::encode(forward), bytes));

    PreferenceStore decoded;
    ASSERT_TRUE(PreferenceFile::decode(bytes, decoded));
    EXPECT_TRUE(sameBytes(PreferenceFile::encode(decoded), bytes));
}

TEST(PreferenceDecoding, HandBuiltFileIsAccepted) {
    // Guards the damaged-file tables below: files made by sealed() are good
    // unless a case breaks them on purpose.
    PreferenceStore store = sentinelStore();
    std::string_view why;
    // Score stands before Music here, against the order the encoder writes. The decoder accepts
    // records in either order; sorting is a property of the output and not a condition on the
    // input.
    ASSERT_TRUE(PreferenceFile::decode(sealed("i 5:Score 1200\nt 5:Music 2:on\n", 2), store, &why)) << why;
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.getInt("Score"), 1200);
    EXPECT_EQ(store.getString("Music"), "on");
    EXPECT_FALSE(store.dirty());
}

TEST(PreferenceDecoding, TruncatedFileIsRejectedAtEveryLength) {
    PreferenceStore store;
    store.setInt("Score", -1200);
    store.setString("Language", "en");
    // The newline, space and colon inside this text put cuts at places where the remaining bytes
    // could be mistaken for the end of a field or record.
    store.setString("", "a\nb c:d");
    store.setInt("level10", 0);
    const std::string bytes = PreferenceFile::encode(store);

    // Runs from nothing at all up to one byte short of the whole, where just the final newline is
    // missing. The full length is left out because it is valid.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        PreferenceStore out = sentinelStore();
        std::string_view why;
        EXPECT_FALSE(PreferenceFile::decode(std::string_view(bytes).substr(0, length), out, &why));
        EXPECT_FALSE(why.empty());
        expectSentinel(out);
    }
}

TEST(PreferenceDecoding, DamagedFilesAreRejected) {
    const std::string good = sealed("i 5:Score 1200\nt 5:Music 2:on\n", 2);
    std::string flippedText = good;
    // Two bytes past the match is the "o" of "on". The length stays 2 and the record stays well
    // formed, so the checksum is what must catch this.
    flippedText[flippedText.find("2:on") + 2] = 'O';
    std::string flippedSum = good;
    // The last byte is the newline, so the one before it is the last hex digit. Choosing 1 for a 0
    // and 0 for anything else guarantees that the digit changes.
    flippedSum[flippedSum.size() - 2] = flippedSum[flippedSum.size() - 2] == '0' ? '1' : '0';
    std::string upperSum = good;
    // The 16 digits sit just before the final newline, from size - 17 to size - 2. Capitals spell
    // the same number, but the format accepts one spelling.
    for (std::size_t i = upperSum.size() - 17; i < upperSum.size() - 1; ++i)
        upperSum[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upperSum[i])));

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Most cases go through sealed(), so their checksum fits the malformed bytes and the decoder
    // has to find the named fault itself. Example: "t 5:Music 1:on" takes "o" as the text and then
    // meets "n" where the record's newline should be.
    const Case cases[] = {
        {"empty file", ""},
        {"other version", sealed("i 5:Score 1200\n", 1, "five-keys-preferences 2\n")},
        {"other name", sealed("i 5:Score 1200\n", 1, "four-keys-preferences 1\n")},
        {"header without newline", sealed("i 5:Score 1200\n", 1, "five-keys-preferences 1")},
        {"header with crlf", sealed("i 5:Score 1200\n", 1, "five-keys-preferences 1\r\n")},
        {"garbage", "\x7f" "ELF\x02\x01\x01\0\0\0\0"s},
        {"count too high", sealed("i 5:Score 1200\n", 2)},
        {"count too low", sealed("i 5:Score 1200\nt 5:Music 2:on\n", 1)},
        {"count with leading zero", [] {
             // The end record lies outside the checksum, so the sum stays right after this edit
             // and the spelling of the count is the one thing wrong.
             std::string s = sealed("i 5:Score 1200\n", 1);
             return s.replace(s.find("end 1"), 5, "end 01");
         }()},
        {"count missing", [] {
             std::string s = sealed("i 5:Score 1200\n", 1);
             return s.replace(s.find("end 1 "), 6, "end ");
         }()},
        {"text changed under the checksum", flippedText},
        {"checksum changed", flippedSum},
        {"checksum in capitals", upperSum},
        {"checksum too short", good.substr(0, good.size() - 2) + "\n"},
        {"no end record", std::string(fileHeader) + "i 5:Score 1200\n"},
        {"end record without newline", good.substr(0, good.size() - 1)},
        {"trailing garbage", good + "x"},
        {"trailing newline", good + "\n"},
        {"a second file after the first", good + good},
        {"text length past the end", sealed("t 5:Music 999:on\n", 1)},
        {"text length just past the end", sealed("t 5:Music 3:on\n", 1)},
        {"text length short", sealed("t 5:Music 1:on\n", 1)},
        {"key length past the end", sealed("i 99:Score 1200\n", 1)},
        {"key length short", sealed("i 4:Score 1200\n", 1)},
        {"length with leading zero", sealed("i 05:Score 1200\n", 1)},
        {"length with sign", sealed("i +5:Score 1200\n", 1)},
        {"length without colon", sealed("i 5 Score 1200\n", 1)},
        {"huge length", sealed("t 5:Music 99999999999999999999999999:on\n", 1)},
        {"unknown record type", sealed("x 5:Score 1200\n", 1)},
        {"record type without space", sealed("i5:Score 1200\n", 1)},
        {"missing space before value", sealed("i 5:Score1200\n", 1)},
        {"two spaces before value", sealed("i 5:Score  1200\n", 1)},
        {"missing record newline", sealed("i 5:Score 1200t 5:Music 2:on\n", 2)},
        {"crlf record end", sealed("i 5:Score 1200\r\n", 1)},
        {"blank line", sealed("i 5:Score 1200\n\n", 1)},
        {"duplicate key", sealed("i 5:Score 1200\ni 5:Score 1300\n", 2)},
        {"duplicate key across types", sealed("i 5:Score 1200\nt 5:Score 2:hi\n", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferenceStore out = sentinelStore();
        std::string_view why;
        EXPECT_FALSE(PreferenceFile::decode(c.bytes, out, &why));
        EXPECT_FALSE(why.empty());
        expectSentinel(out);
        // The reason pointer is optional.
        PreferenceStore quiet = sentinelStore();
        // Runs the same bytes with no reason argument, which the decoder must allow on each of its
        // ways out. A new sentinel keeps this result apart from the first.
        EXPECT_FALSE(PreferenceFile::decode(c.bytes, quiet));
        expectSentinel(quiet);
    }
}

TEST(PreferenceDecoding, IntegersHaveExactlyOneSpelling) {
    struct Case {
        std::string text;
        std::optional<int32_t> value;  // nullopt: the file must be rejected
    };
    // The two limits of int32_t are accepted and the next number beyond each is not. 4294967296 is
    // 2^32 and 18446744073709551616 is 2^64: arithmetic that wraps would read both as 0, so the
    // range has to be checked before digits are lost. Allowing "007" or "-0" would give one value
    // several file images.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967295", std::nullopt},
        {"4294967296", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999999999", std::nullopt},
        {"-0", std::nullopt},
        {"00", std::nullopt},
        {"007", std::nullopt},
        {"-007", std::nullopt},
        {"+5", std::nullopt},
        {"--5", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        PreferenceStore out = sentinelStore();
        // sealed() computes the checksum for this very text, so acceptance depends on the spelling
        // of the integer alone.
        const bool ok = PreferenceFile::decode(sealed("i 5:Score " + c.text + "\n", 1), out);
        if (c.value) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(out.size(), 1u);
            EXPECT_EQ(out.getInt("Score"), *c.value);
        } else {
            EXPECT_FALSE(ok);
            expectSentinel(out);
        }
    }
}

// ---------------------------------------------------------------------------
// The file on disk

class PreferenceFileTest : public ::testing::Test {
protected:
    // Just a path: nothing exists there until a test writes or saves it.
    fs::path file() const { return dir.path() / PreferenceFile::fileName; }

    // Files in the folder named like a damaged preferences file set aside.
    std::vector<fs::path> asideFiles() const {
        // regex_match needs the whole name to fit: eight digits, T, six digits and Z, then a
        // counter such as -1 if the plain name was taken. Static, so the pattern is compiled once
        // for all calls.
        static const std::regex pattern(R"(preferences\.store\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (std::regex_match(entry.path().filename().string(), pattern)) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // GoogleTest builds a new fixture object for each test, so the folder starts empty and the log
    // without lines.
    test::TempDir dir;
    Log log;
};

TEST_F(PreferenceFileTest, MissingFileGivesEmptyStore) {
    // The first place lacks the file, the second its folders as well. Loading must treat both as a
    // first run: it succeeds, logs nothing and creates nothing, while the entries already in the
    // store are dropped.
    const fs::path places[] = {file(), dir.path() / "not" / "there" / PreferenceFile::fileName};
    for (const fs::path& place : places) {
        SCOPED_TRACE(place);
        PreferenceStore store = sentinelStore();
        EXPECT_TRUE(PreferenceFile(place).load(store, log));
        EXPECT_EQ(store.size(), 0u);
        EXPECT_FALSE(store.dirty());
        EXPECT_FALSE(fs::exists(place));
    }
    EXPECT_EQ(log.size(), 0u);
    EXPECT_TRUE(folderNames(dir.path()).empty());
}

TEST_F(PreferenceFileTest, DamagedFileIsMovedAside) {
    PreferenceStore valid;
    valid.setInt("Score", 1200);
    valid.setString("Language", "en");
    const std::string good = PreferenceFile::encode(valid);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"bit flipped", [&] {
             // Turns 1200 into 1300. Lengths and layout still fit, so without the checksum this
             // would load as a believable but wrong score.
             std::string s = good;
             s[s.find("1200") + 1] = '3';
             return s;
         }()},
        {"not a store at all", "\0\x01\x02\xff garbage\n"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case set aside, so that finding exactly one file below speaks
        // for this case.
        for (const fs::path& old : asideFiles()) fs::remove(old);
        log.clear();
        writeFile(file(), c.bytes);

        PreferenceStore store = sentinelStore();
        EXPECT_FALSE(PreferenceFile(file()).load(store, log));
        // There is no earlier copy in this folder to fall back on, so a damaged file ends in an
        // empty, clean store and not in the old contents or in half a file.
        EXPECT_EQ(store.size(), 0u);
        EXPECT_FALSE(store.dirty());

        EXPECT_FALSE(fs::exists(file()));
        const std::vector<fs::path> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << "folder holds: " << testing::PrintToString(folderNames(dir.path()));
        // The damaged bytes are kept exactly as they were, even for an empty file, so they can
        // still be examined later.
        EXPECT_EQ(readFile(aside[0]), c.bytes);

        ASSERT_EQ(log.size(), 1u);
        // rfind with position 0 can match at the start alone, which makes it a test for a prefix.
        EXPECT_EQ(log.last().rfind("warning: ", 0), 0u) << log.last();
        EXPECT_NE(log.last().find(aside[0].string()), std::string::npos) << log.last();
    }
}

TEST_F(PreferenceFileTest, RepeatedDamageKeepsEveryDamagedFile) {
    const PreferenceFile prefs(file());
    const std::string damaged[] = {"first damaged file", "second damaged file", "third damaged file"};
    // The rounds usually fall within the same second, so their time stamps agree and the counter
    // in the name must keep a later file from replacing an earlier one.
    for (const std::string& bytes : damaged) {
        writeFile(file(), bytes);
        PreferenceStore store;
        EXPECT_FALSE(prefs.load(store, log));
    }
    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> kept;
    for (const fs::path& p : aside) kept.push_back(readFile(p));
    std::sort(kept.begin(), kept.end());
    // The three texts are already in alphabetical order in the array, so it can be compared
    // directly with the sorted contents, whatever names the files received.
    EXPECT_EQ(kept, std::vector<std::string>(std::begin(damaged), std::end(damaged)));
}

TEST_F(PreferenceFileTest, StartsAfreshAfterDamage) {
    const PreferenceFile prefs(file());
    writeFile(file(), "damaged");
    PreferenceStore store;
    EXPECT_FALSE(prefs.load(store, log));

    store.setInt("Score", 5);
    // Moving the damaged file away leaves its name free, so the same object can save straight
    // after the failed load. The file set aside stays, as the count of 1 at the end shows.
    ASSERT_TRUE(prefs.save(store, log));
    PreferenceStore again;
    EXPECT_TRUE(prefs.load(again, log));
    EXPECT_EQ(again.getInt("Score"), 5);
    EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(PreferenceFileTest, SaveThenLoadRoundTrips) {
    const PreferenceFile prefs(file());
    PreferenceStore store;
    for (const Entry& e : awkwardEntries()) put(store, e);
    // Makes the check after the save meaningful: the flag was up before, so save() must have
    // lowered it.
    ASSERT_TRUE(store.dirty());

    ASSERT_TRUE(prefs.save(store, log)) << log.last();
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(sameBytes(readFile(file()), PreferenceFile::encode(store)));

    PreferenceStore loaded = sentinelStore();
    ASSERT_TRUE(prefs.load(loaded, log)) << log.last();
    EXPECT_EQ(contents(loaded), contents(store));
    EXPECT_FALSE(loaded.dirty());
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(PreferenceFileTest, SaveReplacesTheOldFile) {
    const PreferenceFile prefs(file());
    PreferenceStore big;
    // 200 texts of 100 bytes make over 20000 bytes, while the next store is one short record.
    // Writing over the old file without cutting it would leave a tail that decode rejects.
    for (int i = 0; i < 200; ++i) big.setString("Vehicle" + std::to_string(i), std::string(100, 'v'));
    ASSERT_TRUE(prefs.save(big, log));

    PreferenceStore small;
    small.setInt("Score", 1);
    ASSERT_TRUE(prefs.save(small, log));
    EXPECT_EQ(readFile(file()), PreferenceFile::encode(small));  // nothing of the longer file remains

    PreferenceStore loaded;
    ASSERT_TRUE(prefs.load(loaded, log));
    EXPECT_EQ(contents(loaded), contents(small));
}

TEST_F(PreferenceFileTest, SaveCreatesMissingFoldersAndLeavesNoTemporaryFile) {
    // None of these folders exists, and one has a space in its name, so the first save must create
    // the whole chain.
    const fs::path deep = dir.path() / "a" / "b c" / "five-keys" / PreferenceFile::fileName;
    const PreferenceFile prefs(deep);
    PreferenceStore store;
    store.setString("Language", "pt");
    ASSERT_TRUE(prefs.save(store, log)) << log.last();
    // A second save is needed to see the copy: now there is an earlier file, with "pt", to keep
    // under the name ending in .1.
    store.setString("Language", "es");
    ASSERT_TRUE(prefs.save(store, log)) << log.last();

    // The store and the copy before it, and no temporary file.
    EXPECT_EQ(folderNames(deep.parent_path()),
              (std::vector<std::string>{PreferenceFile::fileName, PreferenceFile::fileName + ".1"s}));
    EXPECT_EQ(readFile(deep), PreferenceFile::encode(store));
    EXPECT_EQ(log.size(), 0u);
}

TEST_F(PreferenceFileTest, FailedSaveWarnsAndKeepsTheStoreDirty) {
    // A regular file in the path stops the folder from being created for any user. Permission bits
    // would not do, since they do not hold back root.
    writeFile(dir.path() / "blocker", "a file where a folder should be");
    const PreferenceFile prefs(dir.path() / "blocker" / PreferenceFile::fileName);
    PreferenceStore store;
    store.setInt("Score", 3);

    EXPECT_FALSE(prefs.save(store, log));
    // The flag has to stay up, because it is what tells later code that these entries still need
    // writing.
    EXPECT_TRUE(store.dirty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.last().rfind("warning: ", 0), 0u) << log.last();
    EXPECT_EQ(readFile(dir.path() / "blocker"), "a file where a folder should be");
}

// A file the folder will not let us read is not damaged: it is left where it
// is, never saved over, and said to be unreadable, once.
TEST_F(PreferenceFileTest, AnUnreadableFileIsLeftAsItIsAndNeverSavedOver) {
    fs::create_directory(file());  // reading it fails (EISDIR) as a refused read would
    writeFile(file() / "inside", "the player's progress");
    const PreferenceFile prefs(file());
    PreferenceStore store;
    // A failed read returns false like damage does, but takes another path: the file is not
    // renamed, since its contents may be intact.
    EXPECT_FALSE(prefs.load(store, log));
    EXPECT_TRUE(asideFiles().empty()) << "not moved aside";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.last(), "warning: preferences: progress is not being kept: cannot read " + file().string() +
                              " (Is a directory); it is left as it is");
    store.setInt("Score", 3);
    // The load has logged one reason and the saves bring a second one, so the total is 2 after
    // three attempts. Refusing here matters because the store holds none of the entries that could
    // not be read.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(prefs.save(store, log));
    EXPECT_EQ(log.size(), 2u) << "one more message, for the saves, not one per save";
    EXPECT_NE(log.last().find("cannot save in " + dir.path().string()), std::string::npos) << log.last();
    EXPECT_EQ(readFile(file() / "inside"), "the player's progress");
    EXPECT_FALSE(prefs.problem().empty());
}

// A folder that refuses saves is named with the reason once, again only when
// the reason changes, and a save that succeeds again says so.
TEST_F(PreferenceFileTest, AFolderThatRefusesSavesIsReportedOncePerReason) {
    const fs::path folder = dir.path() / "five-keys";
    writeFile(folder, "a file where the folder should be");
    // One object serves the whole test because the current reason is kept with it, even though it
    // is const; problem() returns that reason while it lasts.
    const PreferenceFile prefs(folder / PreferenceFile::fileName);
    PreferenceStore store;
    store.setInt("Score", 3);
    for (int attempt = 0; attempt < 5; ++attempt) EXPECT_FALSE(prefs.save(store, log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.last().rfind("warning: preferences: progress is not being kept: cannot save in " + folder.string() + ": ", 0),
              0u)
        << log.last();
    // The log line is this fixed prefix followed by the reason, so a caller can rebuild the line
    // from problem() and count it.
    EXPECT_EQ(prefs.problem(), log.last().substr(std::string("warning: preferences: progress is not being kept: ").size()));

    // Another reason: the folder is there, but the file's name is taken by a folder.
    fs::remove(folder);
    // The entry inside keeps the folder from being empty. Saving now gets further than before, up
    // to the rename, so the reason changes and one more line is logged for the three attempts.
    fs::create_directories(folder / PreferenceFile::fileName / "in the way");
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(prefs.save(store, log));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_NE(log.last().find("cannot rename"), std::string::npos) << log.last();

    fs::remove_all(folder / PreferenceFile::fileName);
    // Success clears the problem and logs a third line, this time without the "warning: " prefix.
    EXPECT_TRUE(prefs.save(store, log));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.last(), "preferences: progress is kept again in " + (folder / PreferenceFile::fileName).string());
    EXPECT_TRUE(prefs.problem().empty());
}

// ---------------------------------------------------------------------------
// Names and places

TEST(PreferenceAsideName, IsStampedWithUtcTime) {
    struct Case {
        std::time_t when;
        const char* stamp;
    };
    // The cases are the epoch, the last second of 29 February in 2000, an ordinary date, and one
    // second past the largest signed 32-bit time, which would wrap to 1901 if it were narrowed.
    const Case cases[] = {
        {0, "19700101T000000Z"},
        {951868799, "20000229T235959Z"},
        {1798050180, "20261223T182300Z"},
        {static_cast<std::time_t>(2147483648LL), "20380119T031408Z"},
    };
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.store";
    {
        // The stamp must not follow the local time zone.
        EnvVar tz("TZ", "XST+5:30");  // a zone written out in full, needing no zone database
        ::tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.stamp);
            EXPECT_EQ(PreferenceFile::asideName(file, c.when),
                      dir.path() / ("preferences.store.corrupt-"s + c.stamp));
        }
    }
    ::tzset();
}

TEST(PreferenceAsideName, CountsUpWhileNamesAreTaken) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.store";
    // The same moment for each call, so the names differ by their counter alone.
    const std::time_t when = 1798050180;
    const std::string base = file.string() + ".corrupt-20261223T182300Z";

    // Occupy each name in turn, with a different kind of thing each time.
    const std::function<void(const fs::path&)> occupy[] = {
        [](const fs::path& p) { writeFile(p, "older damaged file"); },
        [](const fs::path& p) { fs::create_directory(p); },
        [](const fs::path& p) { fs::create_symlink(p.string() + "-nowhere", p); },  // dangling
        [](const fs::path& p) { writeFile(p, ""); },
    };
    const std::string expected[] = {base, base + "-1", base + "-2", base + "-3", base + "-4"};
    // asideName picks a name but creates nothing, so each one has to be occupied before the next
    // call moves on. The dangling link is the hard case: a check that follows links finds no
    // target and would report the name as free.
    for (std::size_t i = 0; i < std::size(occupy); ++i) {
        SCOPED_TRACE(i);
        const fs::path name = PreferenceFile::asideName(file, when);
        // Asserted so that a wrong name ends the test before something is created there.
        ASSERT_EQ(name, fs::path(expected[i]));
        occupy[i](name);
    }
    // There is one more expected name than there are occupants: with four names taken, the result
    // must be the one ending in -4.
    EXPECT_EQ(PreferenceFile::asideName(file, when), fs::path(expected[std::size(occupy)]));
}

TEST(PreferenceDefaultFolder, FollowsTheDataHomeVariables) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    // Copied into a path at once, because getpwuid returns storage that a later call may
    // overwrite.
    const fs::path accountHome = pw->pw_dir;

    struct Case {
        const char* name;
        // nullopt leaves the variable unset, while "" sets it to nothing. The cases below expect
        // both to fall through to the next source: data home, then home, then the account's own
        // folder.
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        fs::path expected;
    };
    const Case cases[] = {
        {"data home set", "/srv/data", "/home/player", "/srv/data/five-keys"},
        {"data home with trailing slash", "/srv/data/", "/home/player", "/srv/data/five-keys"},
        {"data home unset", std::nullopt, "/home/player", "/home/player/.local/share/five-keys"},
        {"data home empty", "", "/home/player", "/home/player/.local/share/five-keys"},
        {"data home set, home unset", "/srv/data", std::nullopt, "/srv/data/five-keys"},
        {"neither set", std::nullopt, std::nullopt, accountHome / ".local/share/five-keys"},
        {"both empty", "", "", accountHome / ".local/share/five-keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are replaced for one pass and restored at its end, so neither the
        // player's real settings nor the previous case can influence the result.
        EnvVar dataHome("XDG_DATA_HOME", c.dataHome);
        EnvVar home("HOME", c.home);
        // Normalising works on the text alone, so the folders need not exist, and a doubled slash
        // from "/srv/data/" does not count as a difference.
        EXPECT_EQ(PreferenceFile::defaultFolder().lexically_normal(), c.expected.lexically_normal());
    }
}

}  // namespace
}  // namespace fk
