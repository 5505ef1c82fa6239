// Feeds arbitrary bytes to the preferences file reader, as a damaged or
// hostile file on a player's disk would. Besides the sanitizers it checks
// what the reader promises: bytes it refuses leave the store as it was, and
// a store it accepts writes out to bytes that read back as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/services/preference_store.hpp"

namespace {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "preference file fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    fk::PreferenceStore store;
    store.setInt("level3", 1);
    store.setString("Chapter", "Two");
    const std::string before = fk::PreferenceFile::encode(store);

    std::string_view why;
    if (!fk::PreferenceFile::decode(bytes, store, &why)) {
        require(!why.empty(), "a refusal names no reason");
        require(fk::PreferenceFile::encode(store) == before, "refused bytes changed the store");
        require(store.getInt("level3") == 1 && store.getString("Chapter") == "Two", "refused bytes changed the store");
        return 0;
    }
    require(!store.dirty(), "a store just read is dirty");

    const std::string written = fk::PreferenceFile::encode(store);
    fk::PreferenceStore again;
    require(fk::PreferenceFile::decode(written, again), "what the store writes does not read back");
    require(again.size() == store.size(), "the store read back has another number of entries");
    require(fk::PreferenceFile::encode(again) == written, "the store read back writes other bytes");
    return 0;
}
