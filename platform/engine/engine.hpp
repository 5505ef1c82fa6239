#pragma once
// The engine: one scene at a time, the frame loop, time, the stored
// preferences and their file, input, random numbers, tweens, timed
// sequences, physics queries and scene loading.
//
// A frame: the input source fills the input state; scaled time moves on by
// the frame time times the time scale; every component that was live and
// enabled when the frame began gets its start step (the first time) and its
// per-frame step; timed sequences and tweens advance; bodies fall and
// trigger volumes report entries; destroyed objects go; then a requested
// scene load is carried out.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/debug_lines.hpp"
#include "platform/engine/input.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/object.hpp"
#include "platform/services/preference_store.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/tween.hpp"

namespace fk {

class BoxCollider;
class Camera;
class Collider;
class Rigidbody;
struct Ray;
class Advertising;
class AddressOpener;
class Localization;
class Settings;

struct RaycastHit {
    GameObject* object = nullptr;  // the rigidbody's object when the collider belongs to one
    Collider* collider = nullptr;
    Vec3 point{};
    float distance = 0;
};

class Engine {
public:
    struct Options {
        std::filesystem::path contentDir;
        // Folder of the preferences file; none keeps the preferences in memory only.
        std::optional<std::filesystem::path> dataDir;
        float frameTime = 1.0f / 60.0f;
        uint32_t seed = 1;
        // How much of the log reaches standard error.
        LogEcho echoLog = LogEcho::none;
        // Every log line also goes to the data folder's log file (a player's
        // run), while this game is the one that writes that folder.
        bool logFile = false;
        // Whether the frame's debug lines are shown (by the renderer, or the console).
        bool showDebugLines = false;
        // Hands a checked address to the system (AddressOpener::systemLauncher());
        // none refuses every address, as tests want.
        std::function<bool(const std::string&)> addressLauncher;
        // Called after each write of the preferences file (the page copies
        // its files into the browser's storage then).
        std::function<void()> preferencesSaved;
        // Whether this game may write the data folder now, for a front end
        // whose folder is shared its own way (the page's tabs share the
        // browser's storage). Asked at the start and, while it says no, once
        // a second. Without it, a lock on the folder decides.
        std::function<bool()> holdsFolder;
        // Checks what a scene file names beyond what the engine reads (the
        // front ends: the meshes, materials and pictures the renderer
        // draws). Each message is a fault of the content: the load is
        // refused and the current scene stays.
        std::function<std::vector<std::string>(const nlohmann::json& scene, std::string_view file)> contentCheck;
    };

    explicit Engine(Options options);
    ~Engine();  // writes unsaved preferences
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The content folder this build was made with.
    static std::filesystem::path defaultContentDir();
    // Where the preferences live unless told otherwise: $FIVE_KEYS_DATA_DIR,
    // else the player's data folder.
    static std::filesystem::path defaultDataDir();

    Log& log() { return log_; }
    static constexpr const char* logFileName = "log.txt";
    PreferenceStore& prefs() { return prefs_; }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Tweens& tweens() { return tweens_; }
    SequenceScheduler& sequences() { return sequences_; }
    DebugLines& debugLines() { return debugLines_; }
    const Options& options() const { return options_; }

    // State of a kit or layer that lasts for the application run: one T per
    // engine, made (default-constructed) on first use, kept across scene loads.
    template <class T>
    T& runState() {
        // A slot per type, numbered on first use: kits ask for their state many times a frame.
        static const std::size_t index = nextRunStateSlot();
        if (index >= runStates_.size()) runStates_.resize(index + 1);
        auto& slot = runStates_[index];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // The services the game reaches outside its scenes. The languages and the
    // settings are content files (languages.json, settings.json) read on first use.
    Localization& localization() { return *localization_; }
    // Why the player's progress is not being kept (for the screen to say so),
    // or empty while it is.
    // That includes another window of the game holding the data folder: this
    // one then plays on without saving, and takes over (reading the progress
    // the other one left) once it lets go.
    const std::string& saveProblem() const;
    // What the player should be told once about the saved progress as it was
    // read (the newest copy was damaged and the one before it was taken), or empty.
    const std::string& saveNotice() const;
    // The scene's texts, shown in the language of `fromCode`, shown again in
    // the current language (a load shows the content's English in it).
    void showTexts(std::string_view fromCode);
    Advertising& advertising() { return *advertising_; }
    AddressOpener& addresses() { return *addresses_; }
    Settings& settings() { return *settings_; }

    // ---- scenes ------------------------------------------------------------
    // The build list (content/build.json): scene names in build order.
    const std::vector<std::string>& build() const { return buildNames_; }
    int buildIndexOf(std::string_view name) const;

    // Loads a scene at once (boot and tests). False, with the reason logged
    // and counted as an error, when it could not be loaded; the current
    // scene then stays.
    bool loadNow(std::string_view name);
    bool loadNow(int buildIndex);
    // Builds a scene from JSON text at once, as if it were a file named
    // `label` (tests and tools).
    bool loadFromText(std::string_view text, std::string_view label, std::string name = "test", int buildIndex = -1);

    // Requests a load after the current frame. A name or index the build does
    // not hold is logged and refused.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    bool loadPending() const { return pending_.has_value(); }

    Scene& scene() { return *scene_; }
    bool hasScene() const { return scene_ != nullptr; }
    int activeBuildIndex() const { return scene_ ? scene_->buildIndex() : -1; }
    const std::string& activeSceneName() const;

    // Lookups in the active scene (live objects only).
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;

    // Keeps an object (a root, with its children) through scene loads.
    void dontDestroyOnLoad(GameObject& object);
    // Destroys an object and its children at the end of the frame.
    void destroy(GameObject& object);

    // ---- frames and time ---------------------------------------------------
    // Called at the start of every frame to fill the input state.
    void setInputSource(std::function<void(Input&)> source) { inputSource_ = std::move(source); }
    void step();
    // One frame of `frameTime` unscaled seconds: the window's real frame time.
    void step(float frameTime);
    // Both run `afterEachFrame`, when given, after every frame they play (a
    // front end following the game frame by frame: the console's sound).
    void stepFrames(int frames, const std::function<void()>& afterEachFrame = {});
    // Steps whole frames until at least `seconds` of unscaled time have passed.
    void stepSeconds(double seconds, const std::function<void()>& afterEachFrame = {});

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    float fixedFrameTime() const { return options_.frameTime; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    uint64_t frameCount() const { return frameCount_; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height);

    // The first live, enabled camera on an object tagged "MainCamera".
    Camera* mainCamera() const;

    // ---- physics -----------------------------------------------------------
    // The nearest solid collider hit within maxDistance. Trigger volumes are
    // never hit by rays: they are zones to walk into, not surfaces.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance) const;
    // The same, passing through the colliders of the `ignore` objects and of
    // everything below them (a character looking out of its own body).
    // Allocates nothing, so it can run every frame.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance,
                                      std::span<const GameObject* const> ignore) const;
    static constexpr float gravity = 9.81f;

    // ---- errors and quitting -----------------------------------------------
    // Content errors and refused loads: logged with an "error: " prefix and counted.
    void reportError(std::string_view message);
    int errorCount() const { return errorCount_; }
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // Runs a component's wake step (once). The object layer calls it when an
    // object becomes live in a running scene.
    static void wake(Component& component);

    // Writes the preferences now when they hold unsaved changes.
    void savePreferences();
    const std::optional<PreferenceFile>& preferenceFile() const { return preferenceFile_; }

private:
    friend class GameObject;
    struct PendingLoad {
        std::string name;
        int buildIndex;
    };

    bool readBuild();
    bool passesContentCheck(std::string_view text, std::string_view file);
    bool install(std::unique_ptr<Scene> scene);
    void wakeAndStart(Scene& scene);
    void stepPhysics();
    void reportTriggers();
    void finishDestroys();
    void saveWhenDue();
    bool folderIsOurs();
    void shareFolder();
    void takeOverFolder();

    Options options_;
    Log log_;
    PreferenceStore prefs_;
    std::optional<PreferenceFile> preferenceFile_;
    std::optional<FolderLock> folderLock_;
    std::string sharedProblem_;  // set while another game holds the data folder
    double nextFolderTry_ = 0;
    Random random_;
    Input input_;
    Tweens tweens_;
    SequenceScheduler sequences_;
    DebugLines debugLines_;
    std::function<void(Input&)> inputSource_;
    std::vector<std::shared_ptr<void>> runStates_;  // by run state slot
    static std::size_t nextRunStateSlot();
    std::unique_ptr<Localization> localization_;
    std::unique_ptr<Advertising> advertising_;
    std::unique_ptr<AddressOpener> addresses_;
    std::unique_ptr<Settings> settings_;

    std::vector<std::string> buildNames_;
    std::vector<std::string> buildFiles_;
    std::unique_ptr<Scene> scene_;
    std::optional<PendingLoad> pending_;
    std::vector<std::weak_ptr<GameObject>> toDestroy_;
    std::vector<std::shared_ptr<Component>> walk_;

    // Colliders by component id: an id is never reused, an address may be.
    struct TriggerPair {
        uint64_t trigger;
        uint64_t other;
        bool operator==(const TriggerPair&) const = default;
    };
    std::vector<TriggerPair> touching_;
    // Scratch lists of the physics step and the trigger report, kept to save allocations.
    std::vector<Rigidbody*> bodyScratch_;
    std::vector<uint32_t> nearScratch_;
    std::vector<TriggerPair> touchingScratch_;
    std::vector<std::pair<BoxCollider*, BoxCollider*>> enteredScratch_;

    float timeScale_ = 1;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    uint64_t frameCount_ = 0;
    std::optional<double> unsavedSince_;
    int screenWidth_ = 1920;
    int screenHeight_ = 1080;
    int errorCount_ = 0;
    bool quitRequested_ = false;
};

}  // namespace fk
