# Shared by the scripts: the repository root and installing what they need.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# ensure_packages PACKAGE...: installs the Debian packages that are missing,
# through apt-get when running as root; otherwise prints the command and stops.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "missing Debian packages; install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

BUILD_PACKAGES=(cmake make ninja-build g++ nlohmann-json3-dev libstb-dev fonts-dejavu-core libopenal-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev glslang-tools)
WEB_PACKAGES=(emscripten node-acorn libstb-dev python3-fonttools)
# The browser the page's tests drive, headless.
BROWSER_PACKAGES=(chromium)
BENCH_PACKAGES=(libbenchmark-dev)
# The window and the renderer, built with everything else: GLFW, OpenGL ES
# and EGL through Mesa (its software renderer where there is no GPU).
BUILD_PACKAGES+=(libglfw3-dev libgles-dev libegl-dev libgl1-mesa-dri)
# The picture tests' virtual display.
TEST_PACKAGES+=(xvfb xauth)
# clang, and the package that ships its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# JOBS=2 ./scripts/... keeps a shared machine's other cores free.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# configure_and_build DIR [CMAKE ARGS...]: every target of the build in DIR,
# with CMake's default generator.
configure_and_build() {
    local dir="$1"
    shift
    forget_other_generator "$dir" "$(default_generator)"
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

# build_window [DIR]: only what the window needs (the game, the renderer,
# the sound), built by Ninja into a folder of its own, build/play unless
# DIR is given, so a first start takes a minute or two and never meets the
# test builds' folders.
build_window() {
    local dir="${1:-build/play}"
    forget_other_generator "$dir" Ninja
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIVEKEYS_TESTS=OFF >/dev/null
    cmake --build "$dir" -j "$JOBS" --target fivekeys_window
}

# The generator CMake picks when none is named.
default_generator() { echo "${CMAKE_GENERATOR:-Unix Makefiles}"; }

# forget_other_generator DIR GENERATOR: a build folder made by another
# generator (an older checkout's build/play, made by Make) cannot be
# configured by this one: its cache goes, and the build starts afresh there.
forget_other_generator() {
    local dir="$1" wanted="$2" cached
    [ -f "$dir/CMakeCache.txt" ] || return 0
    cached="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")"
    if [ -n "$cached" ] && [ "$cached" != "$wanted" ]; then
        echo "$dir was built with $cached; building it again with $wanted"
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
}

# build_web: the web build in build/web: the headless game for node
# (build/web/fivekeys_web.js) and the page (build/web/page/).
build_web() {
    # Debian's emscripten finds its JavaScript tools through NODE_PATH, and the
    # JSON and image-writing headers through a folder of their own (the system
    # include folder would bring in the host's C library headers).
    export NODE_PATH=/usr/share/nodejs
    mkdir -p build/web-include
    ln -sfn /usr/include/nlohmann build/web-include/nlohmann
    ln -sfn /usr/include/stb build/web-include/stb
    emcmake cmake -S "$ROOT" -B build/web -DCMAKE_BUILD_TYPE=Release \
        -DFIVEKEYS_WEB_INCLUDE="$ROOT/build/web-include" \
        -DFIVEKEYS_STB_INCLUDE="$ROOT/build/web-include" >/dev/null
    cmake --build build/web -j "$JOBS"
}

# install_page_test_packages: the page's test driver from npm, exactly as
# web/tests/package-lock.json pins it.
install_page_test_packages() {
    if ! command -v npm >/dev/null; then
        ensure_packages npm
    fi
    (cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
}
