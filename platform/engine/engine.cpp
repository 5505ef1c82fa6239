/*
 * Runs the game frame by frame over one current scene, and owns what outlives a scene: clocks,
 * preferences, services and the build list. A load builds the new scene aside and install() swaps
 * it in, so a refused load leaves the running scene in place. step() reads input, updates
 * components, then runs sequences, tweens, physics and triggers; only after that does it remove
 * destroyed objects, save and carry out a pending load. Game code therefore asks through destroy()
 * and loadScene(), and the work waits until the frame is done. Preferences are not written while
 * another game holds the data folder.
 */
#include "platform/engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/collider_index.hpp"
#include "platform/services/address_opener.hpp"
#include "platform/services/advertising.hpp"
#include "platform/engine/components.hpp"
#include "platform/services/localization.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/engine/scene_loader.hpp"
#include "platform/engine/settings.hpp"

#ifndef FIVEKEYS_CONTENT_DIR
// Used when the build names no folder: a relative path, so it depends on the working directory.
#define FIVEKEYS_CONTENT_DIR "content"
#endif

namespace fk {

namespace {

// A whole frame's worth of rounding when comparing sums of frame times.
constexpr double timeTolerance = 1e-9;
// Unsaved preferences reach the file at most this long after they changed.
constexpr double saveDelay = 1.0;

bool readFile(const std::filesystem::path& path, std::string& out) {
    // Binary mode keeps the bytes as they are on platforms that would translate line ends. An
    // empty file succeeds with an empty text; a file that cannot be opened leaves `out` alone.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

// The object that owns a collider's body: its own or its nearest ancestor's rigidbody.
Rigidbody* bodyOf(const GameObject& object) {
    // A disabled rigidbody is passed over and the search goes on upwards, so its colliders then
    // belong to an enabled body further up, or to none.
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* body = o->getComponent<Rigidbody>(); body && body->enabled) return body;
    return nullptr;
}

bool overlaps(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax) {
    // Boxes that merely share a face count as overlapping, since the comparisons include equality.
    return aMin.x <= bMax.x && bMin.x <= aMax.x && aMin.y <= bMax.y && bMin.y <= aMax.y && aMin.z <= bMax.z &&
           bMin.z <= aMax.z;
}

// What the scene's walk of enabled colliders would visit.
bool usable(const ColliderIndex::Entry& e) {
    return e.collider->enabled && !e.object->destroyed() && e.object->activeInHierarchy();
}

// The last solid, usable collider of `object`'s subtree that belongs to `body`, by scene order.
const ColliderIndex::Entry* ownCollider(const ColliderIndex& index, const GameObject& object, const Rigidbody* body,
                                        const ColliderIndex::Entry* found) {
    // The entries of one object are a run of indexes, `end` not included.
    const auto [first, end] = index.entriesOf(object);
    for (uint32_t i = first; i < end; ++i) {
        const ColliderIndex::Entry& e = index.entries()[i];
        // The bodyOf() test leaves out a child that carries an enabled rigidbody of its own: its
        // boxes belong to that body. `found` is handed through the recursion so that the highest
        // order in the whole subtree wins, whatever the order of the visit.
        if (usable(e) && !e.collider->isTrigger && (!found || e.order > found->order) && bodyOf(object) == body)
            found = &e;
    }
    for (const GameObject* child : object.children()) found = ownCollider(index, *child, body, found);
    return found;
}

}  // namespace

// The order matters. The folder lock has to exist before folderIsOurs() asks it, and whether this
// game is the writer decides on the log file, the clean-up of leftovers and how the preferences
// are loaded. The preferences are loaded before the localization that is handed them. Without a
// data folder nothing is kept on disk by this code.
Engine::Engine(Options options) : options_(std::move(options)), random_(options_.seed) {
    log_.setEcho(options_.echoLog);
    if (options_.dataDir) {
        preferenceFile_.emplace(*options_.dataDir / PreferenceFile::fileName);
        if (!options_.holdsFolder) folderLock_.emplace(*options_.dataDir);
        const bool writer = folderIsOurs();
        // A second game leaves the first one's log alone.
        if (writer && options_.logFile) log_.setFile(*options_.dataDir / logFileName);
        if (writer) preferenceFile_->removeLeftovers();
        preferenceFile_->load(prefs_, log_, writer);
        if (!writer) shareFolder();
    }
    const auto report = [this](std::string_view message) { reportError(message); };
    localization_ = std::make_unique<Localization>(options_.contentDir / "languages.json", prefs_, log_, report);

    advertising_ = std::make_unique<Advertising>(log_);
    addresses_ = std::make_unique<AddressOpener>(log_, options_.addressLauncher);
    settings_ = std::make_unique<Settings>(options_.contentDir / "settings.json", report);
    readBuild();
}

Engine::~Engine() {
    // Saved first, while the preferences and their file are still there.
    savePreferences();
    // Components first, while the engine they may reach is still whole.
    walk_.clear();
    sequences_.clear();
    tweens_.clear();
    scene_.reset();
}

std::size_t Engine::nextRunStateSlot() {
    // One counter for the whole process, shared by all engines, so no number is handed out twice.
    static std::size_t next = 0;
    return next++;
}

std::filesystem::path Engine::defaultContentDir() { return FIVEKEYS_CONTENT_DIR; }

std::filesystem::path Engine::defaultDataDir() {
    // A variable that is set but empty counts as not set.
    if (const char* dir = std::getenv("FIVE_KEYS_DATA_DIR"); dir && *dir) return dir;
    return PreferenceFile::defaultFolder();
}

// ---- the build list ------------------------------------------------------------

bool Engine::readBuild() {
    const auto path = options_.contentDir / "build.json";
    std::string text;
    if (!readFile(path, text)) {
        reportError(path.string() + ": cannot be read; the build holds no scenes");
        return false;
    }
    // With exceptions switched off, broken JSON comes back as a discarded value, which is not an
    // object and so ends in the error below.
    const auto root = nlohmann::json::parse(text, nullptr, false);
    const auto* scenes = root.is_object() && root.contains("scenes") ? &root["scenes"] : nullptr;
    if (!scenes || !scenes->is_array()) {
        reportError(path.string() + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}");
        return false;
    }
    for (const auto& entry : *scenes) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("file") ||
            !entry["file"].is_string()) {
            reportError(path.string() + ": scene " + std::to_string(buildNames_.size()) +
                        ": expected {\"name\": text, \"file\": text}");
            // All or nothing: dropping only the bad entry would shift the build index of the
            // scenes after it. The size of the list so far is the number of the failing entry.
            buildNames_.clear();
            buildFiles_.clear();
            return false;
        }
        buildNames_.push_back(entry["name"].get<std::string>());
        buildFiles_.push_back(entry["file"].get<std::string>());
    }
    return true;
}

// Names are matched exactly; if a name occurs twice, the first entry is taken. -1 means there is
// none.
int Engine::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < buildNames_.size(); ++i)
        if (buildNames_[i] == name) return static_cast<int>(i);
    return -1;
}

// ---- loading -------------------------------------------------------------------

bool Engine::loadNow(std::string_view name) {
    const int index = buildIndexOf(name);
    if (index < 0) {
        reportError("no scene \"" + std::string(name) + "\" in the build; load refused");
        return false;
    }
    return loadNow(index);
}

// Loads at once, replacing the scene in the middle of whatever is running; loadScene() is the one
// that waits for the frame's end. Reading, checking and building can each refuse, and scene_ is
// replaced only in install().
bool Engine::loadNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildNames_.size())) {
        reportError("no scene at build index " + std::to_string(buildIndex) + " (the build holds " +
                    std::to_string(buildNames_.size()) + "); load refused");
        return false;
    }
    const std::string& file = buildFiles_[static_cast<std::size_t>(buildIndex)];
    std::string text;
    if (!readFile(options_.contentDir / file, text)) {
        reportError((options_.contentDir / file).string() + ": cannot be read; load refused");
        return false;
    }
    if (!passesContentCheck(text, file)) return false;
    std::string error;
    auto scene = buildScene(*this, text, file, buildNames_[static_cast<std::size_t>(buildIndex)], buildIndex, error);
    if (!scene) {
        reportError(error);
        return false;
    }
    return install(std::move(scene));
}

bool Engine::loadFromText(std::string_view text, std::string_view label, std::string name, int buildIndex) {
    if (!passesContentCheck(text, label)) return false;
    std::string error;
    auto scene = buildScene(*this, text, label, std::move(name), buildIndex, error);
    if (!scene) {
        reportError(error);
        return false;
    }
    return install(std::move(scene));
}

bool Engine::passesContentCheck(std::string_view text, std::string_view file) {
    // Without a check configured, any content passes.
    if (!options_.contentCheck) return true;
    // A file that is not JSON is the loader's to report, in its own words.
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return true;
    const auto faults = options_.contentCheck(root, file);
    if (faults.empty()) return true;
    std::string message = faults.front();
    // Only the first fault is spelled out: three faults read as the first one "(and 2 more)".
    if (faults.size() > 1) message += " (and " + std::to_string(faults.size() - 1) + " more)";
    reportError(message + "; load refused");
    return false;
}

void Engine::loadScene(std::string_view name) {
    const int index = buildIndexOf(name);
    if (index < 0) {
        reportError("no scene \"" + std::string(name) + "\" in the build; load refused");
        return;
    }
    // Only one load can be pending, so a later request in the same frame replaces an earlier one.
    // An unknown name is refused before this line and leaves an earlier request standing.
    pending_ = PendingLoad{std::string(name), index};
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildNames_.size())) {
        reportError("no scene at build index " + std::to_string(buildIndex) + " (the build holds " +
                    std::to_string(buildNames_.size()) + "); load refused");
        return;
    }
    pending_ = PendingLoad{buildNames_[static_cast<std::size_t>(buildIndex)], buildIndex};
}

// Takes over a finished scene and always succeeds. Survivors have to move across before scene_ is
// replaced, and the sequences and tweens drop their orphans only after it, when the old objects
// have gone.
bool Engine::install(std::unique_ptr<Scene> scene) {
    savePreferences();
    if (scene_) {
        std::vector<std::shared_ptr<GameObject>> survivors;
        // Only parentless objects are looked at, which is why dontDestroyOnLoad() marks the root.
        // They are gathered first so that adopt() does not run while the old scene's list is being
        // walked.
        for (const auto& object : scene_->objects())
            if (object->survivesLoads_ && !object->destroyed() && !object->parent()) survivors.push_back(object);
        for (const auto& object : survivors) scene->adopt(object);
    }
    walk_.clear();
    scene_ = std::move(scene);  // the old scene's objects are gone from here on
    sequences_.dropOrphans();
    tweens_.dropOrphans();
    // Forgetting the old contacts means that anything overlapping a trigger in the new scene, a
    // survivor included, is reported as entering it.
    touching_.clear();
    // Texts are translated before the wake steps run, so awake() and start() already see the
    // player's language.
    showTexts(Localization::fallbackCode);  // the content is written in English
    wakeAndStart(*scene_);
    return true;
}

void Engine::showTexts(std::string_view fromCode) {
    if (!scene_) return;
    // Content without languages shows its texts as written.
    std::error_code ignored;
    if (!localization_->initialized() && !std::filesystem::exists(options_.contentDir / "languages.json", ignored)) return;
    // An element holds only the wording it shows, so that wording is traced back to English from
    // the language it was in and then put into the current one. Passing the wrong fromCode would
    // make the lookup miss.
    for (const auto& object : scene_->objects())
        if (Text* text = object->getComponent<Text>())
            text->text = localization_->text(localization_->englishOf(text->text, fromCode));
}

void Engine::wake(Component& component) {
    // Set before the call, so a component wakes once in its life, even if awake() leads back here.
    // Survivors of a load are not woken again.
    if (component.woke_) return;
    component.woke_ = true;
    component.awake();
}

// Two passes: the components wake first and start afterwards, so a start step can rely on the
// others of the scene having woken.
void Engine::wakeAndStart(Scene& scene) {
    scene.running_ = true;
    // Copies: wake and start steps may make objects.
    auto objects = scene.objects();
    for (const auto& object : objects) {
        if (object->destroyed() || !object->activeInHierarchy()) continue;
        auto components = object->components();
        for (const auto& component : components) {
            // A wake step may switch its own object off: the rest of it stays asleep.
            if (object->destroyed() || !object->activeInHierarchy()) break;
            wake(*component);
        }
    }
    // Taken again to include objects made by the wake steps. A component that has not woken is
    // skipped here; step() wakes and starts it when it comes to walk it.
    objects = scene.objects();
    for (const auto& object : objects) {
        auto components = object->components();
        for (const auto& component : components) {
            if (component->started_ || !component->woke_ || !component->isActiveAndEnabled()) continue;
            component->started_ = true;
            component->start();
        }
    }
}

const std::string& Engine::activeSceneName() const {
    static const std::string none;
    return scene_ ? scene_->name() : none;
}

GameObject* Engine::find(std::string_view name) const { return scene_ ? scene_->find(name) : nullptr; }

GameObject* Engine::findWithTag(std::string_view tag) const { return scene_ ? scene_->findWithTag(tag) : nullptr; }

void Engine::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    root->survivesLoads_ = true;
}

// Only queued, and by weak reference: the object stays usable until finishDestroys() runs, and one
// that has gone by then is skipped. Asking twice does no harm.
void Engine::destroy(GameObject& object) { toDestroy_.push_back(object.weak_from_this()); }

void Engine::finishDestroys() {
    if (toDestroy_.empty()) return;
    // The list is moved out first, so a request made while this runs goes into a fresh list for
    // the next call.
    auto list = std::move(toDestroy_);
    toDestroy_.clear();
    for (const auto& weak : list) {
        auto object = weak.lock();
        if (!object || object->destroyed()) continue;
        // The whole subtree is marked, with a stack in place of recursion. A child that was queued
        // as well is then found destroyed and skipped above.
        std::vector<GameObject*> stack{object.get()};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->destroyed_ = true;
            for (GameObject* child : o->children()) stack.push_back(child);
        }
        // Cut from its parent so that a living parent does not keep a destroyed child.
        object->setParent(nullptr, false);
    }
    if (scene_) scene_->purge();
}

// ---- frames ----------------------------------------------------------------------

void Engine::step() { step(options_.frameTime); }

void Engine::step(float frameTime) {
    if (inputSource_) inputSource_(input_);
    unscaledDeltaTime_ = frameTime;
    // Scaled and real time run side by side: with a timeScale_ of 0.5 a frame of 0.02 adds 0.01 to
    // time_ and 0.02 to unscaledTime_. At 0 the scaled clock stands still, yet frames still run
    // and are counted.
    deltaTime_ = frameTime * timeScale_;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime_;
    ++frameCount_;
    // Set before the components run, so what they begin during the frame is measured from this
    // frame's time; advance() follows after them.
    sequences_.setNow(time_);
    tweens_.setNow(time_);
    debugLines_.clear();

    if (scene_) {
        // The walk is fixed when the frame begins: objects switched on or off,
        // made, moved or reparented during it count from the next frame.
        walk_.clear();
        for (Component* component : scene_->stepped()) {
            const GameObject& object = component->gameObject();
            // walk_ holds shared references, so a component stays alive until its turn even if its
            // object lets go of it during the frame.
            if (component->enabled && !object.destroyed() && object.activeInHierarchy())
                walk_.push_back(component->shared_from_this());
        }
        for (const auto& component : walk_) {
            if (component->gameObject().destroyed()) continue;
            // Something that was asleep until now wakes, starts and updates in the same frame, in
            // that order.
            wake(*component);
            if (!component->started_) {
                component->started_ = true;
                component->start();
            }
            component->update();
        }
        walk_.clear();
    }
    sequences_.advance();
    tweens_.advance();
    if (scene_) {
        stepPhysics();
        reportTriggers();
    }
    // After components and trigger handlers have run, so they all see the same input of the frame.
    input_.endFrame();
    finishDestroys();
    saveWhenDue();

    if (pending_) {
        PendingLoad load = std::move(*pending_);
        // Emptied before the load: a wake or start step of the new scene may ask for another one,
        // which must not be wiped and is carried out at the end of the next frame.
        pending_.reset();
        loadNow(load.buildIndex);
    }
}

void Engine::stepFrames(int frames, const std::function<void()>& afterEachFrame) {
    // A quit stops the run between frames; the frame in which it was asked for is completed, and
    // so is its callback.
    for (int i = 0; i < frames && !quitRequested_; ++i) {
        step();
        if (afterEachFrame) afterEachFrame();
    }
}

void Engine::stepSeconds(double seconds, const std::function<void()>& afterEachFrame) {
    const double end = unscaledTime_ + seconds;
    // A clock that falls short of the end by less than the tolerance counts as there; otherwise
    // rounding could cost one frame too many. Real time is used, so a paused game still gets
    // through its seconds.
    while (unscaledTime_ + timeTolerance < end && !quitRequested_) {
        step();
        if (afterEachFrame) afterEachFrame();
    }
}

void Engine::setScreenSize(int width, int height) {
    // Never below 1, so that divisions by the screen size stay defined.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

Camera* Engine::mainCamera() const {
    if (!scene_) return nullptr;
    // Asked every frame by the gaze: walk the scene without building a list.
    Camera* found = nullptr;
    scene_->forEachEnabled<Camera>([&](Camera& camera) {
        // The first enabled camera with the tag wins. The walk cannot be stopped early, so the
        // later ones are simply passed over.
        if (!found && camera.gameObject().compareTag("MainCamera")) found = &camera;
    });
    return found;
}

// ---- physics ------------------------------------------------------------------------

void Engine::stepPhysics() {
    const float dt = deltaTime_;
    // Nothing moves while the game is paused.
    if (dt <= 0) return;
    // Reused from frame to frame: the physics step runs every frame and must not allocate.
    bodyScratch_.clear();
    scene_->forEachEnabled<Rigidbody>([&](Rigidbody& b) { bodyScratch_.push_back(&b); });
    for (Rigidbody* body : bodyScratch_) {
        if (body->isKinematic) continue;
        GameObject& object = body->gameObject();
        // The speed changes before the move is worked out, so gravity already counts in this
        // frame. A kinematic body gets neither gravity nor its own velocity.
        if (body->useGravity) body->velocity.y -= gravity * dt;
        Vec3 move = body->velocity * dt;
        body->resting = false;

        // Up to date with the bodies moved before this one.
        const ColliderIndex& index = scene_->colliders();
        // The body's own solid box, if it has one, is what lands.
        const ColliderIndex::Entry* own = ownCollider(index, object, body, nullptr);
        // A body without a solid box of its own lands as a single point, its position.
        Vec3 min = object.position(), max = min;
        if (own) {
            min = own->min;
            max = own->max;
        }

        // Only falling is stopped by colliders; upward and sideways moves are made in full.
        if (move.y < 0) {
            // Land on the highest solid top that the fall passes.
            float floor = -std::numeric_limits<float>::infinity();
            // The space the bottom of the box sweeps through, with a hair of slack above it, so
            // that a body already standing on a floor still finds it after rounding.
            const Vec3 low{min.x, min.y + move.y, min.z}, high{max.x, min.y + 1e-4f, max.z};
            index.overlapping(low, high, [&](const ColliderIndex::Entry& e) {
                const Vec3 &cMin = e.min, &cMax = e.max;
                if (!usable(e) || e.collider->isTrigger || bodyOf(*e.object) == body) return;
                if (cMax.x < min.x || cMin.x > max.x || cMax.z < min.z || cMin.z > max.z) return;
                // The top has to lie between the end of the fall and the bottom of the body. With
                // the bottom at 0.10 and a move of -0.25, a top at 0 lies above -0.15 and is
                // taken; a top at 0.5 is something the body is beside or inside, not a floor.
                if (cMax.y <= min.y + 1e-4f && cMax.y >= min.y + move.y) floor = std::max(floor, cMax.y);
            });
            if (floor > -std::numeric_limits<float>::infinity()) {
                // Shortens the fall to end on the floor: 0 - 0.10 moves the body down by 0.10
                // instead of 0.25.
                move.y = floor - min.y;
                body->velocity.y = 0;
                body->resting = true;
            }
        }
        object.setPosition(object.position() + move);
    }
}

void Engine::reportTriggers() {
    // Finds the pairs touching now, compares them with those of the last frame and tells only the
    // new ones. Handlers run after the search, because they may change the scene that the index
    // describes.
    const ColliderIndex& index = scene_->colliders();
    const auto& entries = index.entries();
    std::vector<TriggerPair>& now = touchingScratch_;
    now.clear();
    std::vector<std::pair<BoxCollider*, BoxCollider*>>& entered = enteredScratch_;
    entered.clear();
    // Reused from frame to frame, as in the physics step: what touches one trigger, in scene order.
    std::vector<uint32_t>& near = nearScratch_;
    for (uint32_t ti : index.triggers()) {
        const ColliderIndex::Entry& t = entries[ti];
        if (!usable(t) || !t.collider->isTrigger) continue;
        const bool triggerHasBody = bodyOf(*t.object) != nullptr;
        near.clear();
        // An entry's order doubles as its index in entries(), so sorting these numbers gives scene
        // order and they can be looked up directly.
        index.overlapping(t.min, t.max, [&](const ColliderIndex::Entry& o) { near.push_back(o.order); });
        std::sort(near.begin(), near.end());
        for (uint32_t oi : near) {
            const ColliderIndex::Entry& o = entries[oi];
            if (!usable(o) || o.collider == t.collider || o.object == t.object) continue;
            // Something has to move: a pair needs a body on one side.
            if (!triggerHasBody && !bodyOf(*o.object)) continue;
            // Two triggers meet once, not twice.
            if (o.collider->isTrigger && o.collider->id() < t.collider->id()) continue;
            if (!overlaps(t.min, t.max, o.min, o.max)) continue;
            TriggerPair pair{t.collider->id(), o.collider->id()};
            now.push_back(pair);
            if (std::find(touching_.begin(), touching_.end(), pair) == touching_.end())
                entered.emplace_back(t.collider, o.collider);
        }
    }
    // Swapped, not copied: the new contacts become the ones to compare with next time, and the old
    // list's memory serves as scratch.
    std::swap(touching_, now);

    auto tell = [](GameObject& object, Collider& other) {
        if (object.destroyed() || !object.activeInHierarchy()) return;
        // A copy, because a handler may add or remove components of its own object.
        auto components = object.components();
        for (const auto& component : components)
            if (component->enabled) component->onTriggerEnter(other);
    };
    for (auto [trigger, other] : entered) {
        GameObject& triggerObject = trigger->gameObject();
        GameObject& otherObject = other->gameObject();
        tell(triggerObject, *other);
        tell(otherObject, *trigger);
        // A body further up, such as a walker whose box sits on a child object, hears of the
        // trigger too. The comparison keeps an object that carries both box and body from being
        // told twice.
        if (Rigidbody* body = bodyOf(otherObject); body && &body->gameObject() != &otherObject)
            tell(body->gameObject(), *trigger);
    }
}

std::optional<RaycastHit> Engine::raycast(const Ray& ray, float maxDistance) const {
    return raycast(ray, maxDistance, {});
}

std::optional<RaycastHit> Engine::raycast(const Ray& ray, float maxDistance,
                                          std::span<const GameObject* const> ignore) const {
    if (!scene_) return std::nullopt;
    auto ignored = [&](const GameObject& object) {
        // Ignoring an object also ignores everything beneath it.
        for (const GameObject* o = &object; o; o = o->parent())
            if (std::find(ignore.begin(), ignore.end(), o) != ignore.end()) return true;
        return false;
    };
    std::optional<RaycastHit> best;
    uint32_t bestOrder = 0;
    // The nearest hit; at equal distances the first collider in scene order.
    auto consider = [&](const ColliderIndex::Entry& e) -> float {
        BoxCollider& box = *e.collider;
        if (!box.isTrigger && usable(e)) {
            const float t = box.raycast(ray, maxDistance);
            const bool nearer = !best || t < best->distance || (t == best->distance && e.order < bestOrder);
            // The search of the ignore list comes last because it climbs the parents; boxes that
            // miss or lie further away never get that far.
            if (t >= 0 && nearer && (ignore.empty() || !ignored(*e.object))) {
                Rigidbody* body = bodyOf(*e.object);
                // The hit names the object with the body where there is one, so a box on a child
                // reports the thing it is part of; the collider tells which box it was.
                best = RaycastHit{body ? &body->gameObject() : e.object, &box, ray.origin + ray.direction * t, t};
                bestOrder = e.order;
            }
        }
        // Tells the index how far it still has to look: no further than the best hit so far. That
        // is why a tie must still be compared by order above.
        return best ? best->distance : maxDistance;
    };
    const ColliderIndex& index = scene_->colliders();
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (finite(ray.origin) && finite(ray.direction) && !std::isnan(maxDistance)) {
        index.alongRay(ray, maxDistance, consider);
    } else {
        // A ray the tree cannot follow: every collider, as a plain walk would.
        for (const auto& e : index.entries()) consider(e);
    }
    return best;
}

// ---- errors, quitting and saving ------------------------------------------------------

void Engine::reportError(std::string_view message) {
    log_.write("error: " + std::string(message));
    ++errorCount_;
}

void Engine::quit() {
    // Only a flag: whoever steps the engine has to stop. Progress is saved now in case no further
    // frame runs.
    quitRequested_ = true;
    savePreferences();
}

const std::string& Engine::saveProblem() const {
    static const std::string none;
    // Not holding the folder outranks trouble with the file, since nothing is being written at all
    // then.
    if (!sharedProblem_.empty()) return sharedProblem_;
    return preferenceFile_ ? preferenceFile_->problem() : none;
}

const std::string& Engine::saveNotice() const {
    static const std::string none;
    return preferenceFile_ ? preferenceFile_->notice() : none;
}

bool Engine::folderIsOurs() {
    if (options_.holdsFolder) return options_.holdsFolder();
    // Any state but `taken` counts as ours, so a folder that could not be locked for another
    // reason does not stop the game from saving.
    return folderLock_->tryTake() != FolderLock::State::taken;
}

// Another game holds the data folder: this one plays on over what it read and
// writes nothing, said once, and asks again for the folder every second.
void Engine::shareFolder() {
    const std::filesystem::path folder = *options_.dataDir;
    sharedProblem_ = "another window of the game is keeping the progress in " +
                     (folder.empty() ? std::string(".") : folder.string()) + "; this one plays on without saving";
    log_.warn("preferences: progress is not being kept: " + sharedProblem_);
    // Counted in real time, so the question is asked again even while the game is paused.
    nextFolderTry_ = unscaledTime_ + saveDelay;
}

// The other game let go: read what it left, which is the latest progress,
// and keep the folder from now on.
void Engine::takeOverFolder() {
    if (unscaledTime_ + timeTolerance < nextFolderTry_) return;
    nextFolderTry_ = unscaledTime_ + saveDelay;
    if (!folderIsOurs()) return;
    sharedProblem_.clear();
    preferenceFile_->removeLeftovers();
    // Replaces the preferences held in memory with those on disk. What this game changed while it
    // was sharing is not merged, so no unsaved change remains to be timed.
    preferenceFile_->load(prefs_, log_, true);
    unsavedSince_.reset();
    log_.write("preferences: the other window let go of the progress; this one keeps it now, in " +
               preferenceFile_->path().string());
}

void Engine::savePreferences() {
    // While the folder belongs to another game, changes stay in memory only.
    if (!preferenceFile_ || !prefs_.dirty() || !sharedProblem_.empty()) return;
    // A folder that could not be locked at the start (it was not there to
    // be made) is asked again: another game may have taken it since.
    if ((options_.holdsFolder || !folderLock_->held()) && !folderIsOurs()) {
        shareFolder();
        return;
    }
    if (preferenceFile_->save(prefs_, log_)) {
        unsavedSince_.reset();
        if (options_.preferencesSaved) options_.preferencesSaved();
    } else {
        unsavedSince_ = unscaledTime_;  // try again a second from now
    }
}

// Called once a frame, and also the place where a game without the folder tries to get it back.
void Engine::saveWhenDue() {
    if (!preferenceFile_) return;
    if (!sharedProblem_.empty()) {
        takeOverFolder();
        return;
    }
    if (!prefs_.dirty()) {
        unsavedSince_.reset();
        return;
    }
    // The change happened at the latest during this frame, so count from its start.
    if (!unsavedSince_) unsavedSince_ = unscaledTime_ - unscaledDeltaTime_;
    if (unscaledTime_ - *unsavedSince_ + timeTolerance >= saveDelay) savePreferences();
}

}  // namespace fk
