// Builds the haunted-house level scenes from their floor plans.
//
//   house_gen CONTENT_DIR           writes the scene of every CONTENT_DIR/plans/*.plan
//   house_gen --check CONTENT_DIR   checks that every scene file is what its plan gives
//
// Each plan names its scene file (relative to CONTENT_DIR). The check fails,
// naming the first line that differs, when a scene file was edited by hand
// or a plan changed without the scene being built again.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "house.hpp"
#include "plan.hpp"

namespace {

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

// The first line (counted from 1) at which two texts differ, or 0 when they are the same.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t line = 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return line;
        if (a[i] == '\n') ++line;
    }
    return line;
}

int usage() {
    std::fprintf(stderr, "usage: house_gen [--check] CONTENT_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::string contentDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") check = true;
        else if (contentDir.empty() && arg[0] != '-') contentDir = arg;
        else return usage();
    }
    if (contentDir.empty()) return usage();

    const std::filesystem::path root(contentDir);
    std::vector<std::filesystem::path> plans;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / "plans", ec))
        if (entry.path().extension() == ".plan") plans.push_back(entry.path());
    if (ec || plans.empty()) {
        std::fprintf(stderr, "house_gen: no plans in %s\n", (root / "plans").string().c_str());
        return 1;
    }
    std::sort(plans.begin(), plans.end());

    int faults = 0;
    for (const auto& path : plans) {
        std::string text, error;
        if (!readFile(path, text)) {
            std::fprintf(stderr, "house_gen: cannot read %s\n", path.string().c_str());
            ++faults;
            continue;
        }
        const auto plan = housegen::readPlan(path.string(), text, error);
        const auto scene = plan ? housegen::buildHouse(*plan, error) : std::nullopt;
        if (!scene) {
            std::fprintf(stderr, "house_gen: %s\n", error.c_str());
            ++faults;
            continue;
        }
        const std::filesystem::path out = root / plan->output;
        if (check) {
            std::string committed;
            if (!readFile(out, committed)) {
                std::fprintf(stderr, "house_gen: %s is missing; build it with: house_gen %s\n", out.string().c_str(), contentDir.c_str());
                ++faults;
            } else if (const std::size_t line = firstDifference(*scene, committed)) {
                std::fprintf(stderr, "house_gen: %s differs from what %s gives, from line %zu on; build it again with: house_gen %s\n",
                             out.string().c_str(), path.string().c_str(), line, contentDir.c_str());
                ++faults;
            } else {
                std::printf("%s matches %s\n", out.string().c_str(), path.filename().string().c_str());
            }
            continue;
        }
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << *scene;
        if (!file) {
            std::fprintf(stderr, "house_gen: cannot write %s\n", out.string().c_str());
            ++faults;
            continue;
        }
        std::printf("wrote %s (%zu bytes) from %s\n", out.string().c_str(), scene->size(), path.filename().string().c_str());
    }
    return faults == 0 ? 0 : 1;
}
