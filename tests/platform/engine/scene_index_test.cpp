// The scene's indexes (colliders by place, objects by name and tag, liveness
// and world rotations kept as state) against plain walks of the scene: a
// seeded run of random moves, turns, reparentings, activations, renamings,
// new and destroyed objects and frames, with rays, look-ups, falls and
// trigger entries checked after each change. The walks below are the
// engine's queries as they were before the indexes, kept here as the
// reference: same answers, in the same order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "support/game_fixture.hpp"

namespace fk::test {

// Writes down every trigger entry it hears of, in the order heard.
class EntryLog : public Component {
public:
    // Holds addresses only, which are compared and never read through. This way an entry can be
    // checked even when its object was destroyed at the end of the frame.
    struct Heard {
        const GameObject* hearer;
        const Collider* other;
        bool operator==(const Heard&) const = default;
    };
    // One list for every EntryLog, so that the order between different objects can be checked too.
    // Whoever compares it must empty it before the frame in question.
    static std::vector<Heard>& heard() {
        static std::vector<Heard> all;
        return all;
    }
    void onTriggerEnter(Collider& other) override { heard().push_back({&gameObject(), &other}); }
};
FK_REGISTER_COMPONENT(EntryLog);

namespace {

// ---- the plain walks -------------------------------------------------------------

bool liveByWalk(const GameObject& object) {
    // One inactive ancestor is enough to switch off everything below it. Nothing is remembered
    // here, so the answer cannot go stale.
    for (const GameObject* o = &object; o; o = o->parent())
        if (!o->activeSelf()) return false;
    return true;
}

// The product is built from the root down, (root * child) * grandchild. The check compares
// exactly, and floating-point products grouped in another way could differ in the last digits.
Quat rotationByWalk(const GameObject& object) {
    return object.parent() ? rotationByWalk(*object.parent()) * object.localRotation() : object.localRotation();
}

// Scales are multiplied axis by axis, without regard to the rotations between them, and from the
// root down for the same exact comparison.
Vec3 scaleByWalk(const GameObject& object) {
    return object.parent() ? scaled(scaleByWalk(*object.parent()), object.localScale()) : object.localScale();
}

// The nearest enabled body counts, beginning with the object itself. A disabled body is passed
// over, and the climb goes on to the parents.
Rigidbody* bodyByWalk(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* body = dynamic_cast<Rigidbody*>(c.get()); body && body->enabled) return body;
    return nullptr;
}

// The result is in scene order, and within an object in the order of its components. The callers
// rely on this: it settles equal ray distances and the order in which bodies fall and entries are
// told.
template <class T>
std::vector<T*> enabledByWalk(const Scene& scene) {
    std::vector<T*> out;
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !liveByWalk(*object)) continue;
        for (const auto& c : object->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled) out.push_back(t);
    }
    return out;
}

// The first live match in scene order wins, which decides between the many objects that share a
// name or tag.
GameObject* findByWalk(const Scene& scene, const std::string& text, bool byTag) {
    for (const auto& object : scene.objects())
        if (!object->destroyed() && (byTag ? object->tag() : object->name()) == text && liveByWalk(*object))
            return object.get();
    return nullptr;
}

std::vector<GameObject*> findAllWithTagByWalk(const Scene& scene, const std::string& tag) {
    std::vector<GameObject*> out;
    for (const auto& object : scene.objects())
        if (!object->destroyed() && object->tag() == tag && liveByWalk(*object)) out.push_back(object.get());
    return out;
}

// names runs from the outermost parent to the object itself, so it is read backwards while
// climbing. The path need not begin at a root: {"Door", "Key"} finds every Key directly under a
// Door, however deep that Door hangs. Inactive objects match as well.
std::vector<GameObject*> matchPathByWalk(const Scene& scene, const std::vector<std::string>& names) {
    std::vector<GameObject*> out;
    for (const auto& object : scene.objects()) {
        if (object->destroyed()) continue;
        const GameObject* o = object.get();
        bool match = true;
        // The climb may run out of parents before the names are used up; the null check turns that
        // into no match.
        for (auto it = names.rbegin(); it != names.rend(); ++it, o = o->parent())
            if (!o || o->name() != *it) {
                match = false;
                break;
            }
        if (match) out.push_back(object.get());
    }
    return out;
}

std::optional<RaycastHit> raycastByWalk(const Scene& scene, const Ray& ray, float maxDistance,
                                        std::span<const GameObject* const> ignore) {
    // Ignoring an object also ignores everything below it.
    auto ignored = [&](const GameObject& object) {
        for (const GameObject* o = &object; o; o = o->parent())
            if (std::find(ignore.begin(), ignore.end(), o) != ignore.end()) return true;
        return false;
    };
    std::optional<RaycastHit> best;
    for (BoxCollider* box : enabledByWalk<BoxCollider>(scene)) {
        if (box->isTrigger) continue;
        const float t = box->raycast(ray, maxDistance);
        // A negative t means no hit. On equal distances the box found first is kept, so the order
        // of the scene decides. With > in place of >= the last one would win.
        if (t < 0 || (best && t >= best->distance)) continue;
        if (ignored(box->gameObject())) continue;
        Rigidbody* body = bodyByWalk(box->gameObject());
        // With a body above the collider, the hit names the body's object, while the collider
        // stays the box that was struck.
        best = RaycastHit{body ? &body->gameObject() : &box->gameObject(), box, ray.origin + ray.direction * t, t};
    }
    return best;
}

// The physics step as a walk: falls of the bodies onto the solid tops below.
void fallByWalk(Scene& scene, float dt) {
    // The list is made once, but the bounds are read afresh for each body. A body therefore sees
    // those before it where they have already fallen to, which makes the order of the bodies part
    // of the result.
    const auto colliders = enabledByWalk<BoxCollider>(scene);
    for (Rigidbody* body : enabledByWalk<Rigidbody>(scene)) {
        if (body->isKinematic) continue;
        GameObject& object = body->gameObject();
        // The speed changes before the move is taken from it, so gravity already counts in the
        // frame in which a body begins to fall.
        if (body->useGravity) body->velocity.y -= Engine::gravity * dt;
        Vec3 move = body->velocity * dt;
        body->resting = false;
        BoxCollider* own = nullptr;
        // There is no break, so of several solid boxes that belong to the body the last one in
        // scene order stands for it. The box may sit on a child.
        for (BoxCollider* c : colliders)
            if (!c->isTrigger && bodyByWalk(c->gameObject()) == body) own = c;
        // A body without a solid box falls as a single point at its position.
        Vec3 min = object.position(), max = min;
        if (own) own->worldBounds(min, max);
        if (move.y < 0) {
            // Minus infinity stands for no floor found.
            float floor = -std::numeric_limits<float>::infinity();
            for (BoxCollider* c : colliders) {
                // Without the second test a body could land on one of its own boxes.
                if (c->isTrigger || bodyByWalk(c->gameObject()) == body) continue;
                Vec3 cMin, cMax;
                c->worldBounds(cMin, cMax);
                // Only boxes above or below the body's footprint count; edges that just touch are
                // included.
                if (cMax.x < min.x || cMin.x > max.x || cMax.z < min.z || cMin.z > max.z) continue;
                // The top must lie between where the body's bottom is and where this move would
                // take it. With the bottom at 0.3 and a move of -0.5, tops from -0.2 to 0.3 catch
                // it, and the highest wins. The margin of 1e-4 keeps a resting body from sinking
                // through when rounding has left it a hair below the top.
                if (cMax.y <= min.y + 1e-4f && cMax.y >= min.y + move.y) floor = std::max(floor, cMax.y);
            }
            if (floor > -std::numeric_limits<float>::infinity()) {
                // The move is cut so that the bottom ends on the floor: from 0.3 down to a top at
                // 0 it becomes -0.3.
                move.y = floor - min.y;
                body->velocity.y = 0;
                body->resting = true;
            }
        }
        // Only the fall is stopped by boxes; sideways motion goes through unchecked.
        object.setPosition(object.position() + move);
    }
}

// The trigger pairs touching now, in report order.
std::vector<std::pair<BoxCollider*, BoxCollider*>> touchingByWalk(const Scene& scene) {
    // Bounds and body are worked out once for each collider, since the loops below compare each
    // trigger with every collider.
    struct Item {
        BoxCollider* c;
        Vec3 min, max;
        bool hasBody;
    };
    std::vector<Item> all;
    for (BoxCollider* c : enabledByWalk<BoxCollider>(scene)) {
        Item item{c, {}, {}, bodyByWalk(c->gameObject()) != nullptr};
        c->worldBounds(item.min, item.max);
        all.push_back(item);
    }
    std::vector<std::pair<BoxCollider*, BoxCollider*>> out;
    for (const Item& t : all) {
        if (!t.c->isTrigger) continue;
        for (const Item& o : all) {
            // Two colliders on the same object never report each other.
            if (o.c == t.c || &o.c->gameObject() == &t.c->gameObject()) continue;
            // At least one of the two must belong to a body.
            if (!t.hasBody && !o.hasBody) continue;
            // Two triggers would meet twice, once in each role. Only the round led by the lower id
            // counts: of 4 and 7, the pair (4, 7) stays and (7, 4) is dropped.
            if (o.c->isTrigger && o.c->id() < t.c->id()) continue;
            // Boxes overlap when they do so on all three axes, and faces that only touch count.
            const bool overlap = t.min.x <= o.max.x && o.min.x <= t.max.x && t.min.y <= o.max.y &&
                                 o.min.y <= t.max.y && t.min.z <= o.max.z && o.min.z <= t.max.z;
            if (overlap) out.emplace_back(t.c, o.c);
        }
    }
    return out;
}

// ---- the random run ---------------------------------------------------------------

const char* const names[] = {"Wall", "Door", "Key", "Lamp", "Box", "Chair"};
// "Door" and "Key" are names as well as tags, so an index that mixed the two up would give wrong
// answers.
const char* const tags[] = {"Untagged", "Player", "Door", "Key"};

// Holds the generator, the game and what the last frame left touching. All choices are drawn from
// the one generator, so a seed fixes the whole run, and an added or removed draw changes
// everything after it.
struct RandomRun {
    explicit RandomRun(uint32_t seed) : random(seed), game({{"s", emptyScene()}}) {
        game.load(0);
        for (int i = 0; i < 60; ++i) make();
    }

    std::mt19937 random;
    TestGame game;
    // Carried from one frame to the next: a pair listed here has already been announced. Ids can
    // still be compared after a collider is gone.
    std::vector<std::pair<uint64_t, uint64_t>> touching;  // by collider id, as the engine keeps them
    int hits = 0, ties = 0, entries = 0, landings = 0;

    Scene& scene() { return game->scene(); }
    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    // From 0 to n - 1, so n must be at least 1; any checks for an empty scene before it asks.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(float p) { return uniform(0, 1) < p; }
    // Half-unit steps, so that faces line up and rays meet boxes at equal distances.
    float grid(float extent) { return std::round(uniform(-extent, extent) * 2) / 2; }
    Vec3 gridPoint(float extent) { return {grid(extent), grid(extent), grid(extent)}; }

    // Destroyed objects stay in the scene until the end of a frame, so they are left out here.
    std::vector<GameObject*> objects() {
        std::vector<GameObject*> out;
        for (const auto& o : scene().objects())
            if (!o->destroyed()) out.push_back(o.get());
        return out;
    }
    GameObject* any() {
        auto all = objects();
        return all.empty() ? nullptr : all[static_cast<std::size_t>(below(static_cast<int>(all.size())))];
    }

    void make() {
        // any may return null, and then the new object becomes a root.
        GameObject* parent = chance(0.4f) ? any() : nullptr;
        GameObject& o = scene().createObject(names[below(6)], parent);
        o.setTag(tags[below(4)]);
        o.setLocalPosition(gridPoint(parent ? 2 : 5));
        // Quarter turns keep the faces in line with the axes, so that equal distances stay common;
        // the free turns cover the slanted boxes.
        if (chance(0.3f)) o.setLocalEulerAngles({0, 90.0f * static_cast<float>(below(4)), 0});
        else if (chance(0.3f)) o.setLocalEulerAngles({uniform(-40, 40), uniform(0, 360), uniform(-40, 40)});
        if (chance(0.2f)) o.setLocalScale({uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)});
        // None, one or now and then two boxes, so that colliders sharing an object also occur.
        const int colliders = chance(0.75f) ? 1 + (chance(0.15f) ? 1 : 0) : 0;
        for (int i = 0; i < colliders; ++i) {
            auto& box = o.addComponent<BoxCollider>();
            box.isTrigger = chance(0.25f);
            box.size = {0.5f * static_cast<float>(1 + below(4)), 0.5f * static_cast<float>(1 + below(4)),
                        0.5f * static_cast<float>(1 + below(4))};
            if (chance(0.3f)) box.center = gridPoint(0.5f);
        }
        if (chance(0.2f)) {
            auto& body = o.addComponent<Rigidbody>();
            body.isKinematic = chance(0.3f);
            body.useGravity = chance(0.6f);
        }
        if (chance(0.5f)) o.addComponent<EntryLog>();
    }

    // One random change of the scene.
    void change() {
        GameObject* o = any();
        if (!o) return make();
        switch (below(12)) {
            case 0: o->setLocalPosition(gridPoint(o->parent() ? 2 : 5)); break;
            case 1: o->setPosition(gridPoint(5)); break;
            case 2: o->setLocalEulerAngles({0, 90.0f * static_cast<float>(below(4)), chance(0.3f) ? uniform(0, 90) : 0}); break;
            case 3: o->setLocalScale({uniform(0.5f, 2), 1, uniform(0.5f, 2)}); break;
            case 4: o->setActive(!o->activeSelf()); break;
            // any can pick o itself or an object below it, so requests that would close a loop are
            // part of the run. The walks climb until a parent is null and would not end if such a
            // loop ever stood.
            case 5: o->setParent(chance(0.2f) ? nullptr : any(), chance(0.5f)); break;
            case 6:
                if (auto* box = o->getComponent<BoxCollider>()) box->enabled = !box->enabled;
                break;
            case 7:
                if (auto* body = o->getComponent<Rigidbody>()) body->enabled = !body->enabled;
                else o->addComponent<Rigidbody>().useGravity = chance(0.5f);
                break;
            case 8: o->setName(names[below(6)]); break;
            case 9: o->setTag(tags[below(4)]); break;
            case 10: make(); break;
            case 11:
                // The object is only marked here and leaves at the end of the next frame, so the
                // look-ups and rays in between also meet destroyed objects.
                if (chance(0.3f)) game->destroy(*o);
                break;
        }
    }

    void checkLookups() {
        for (GameObject* o : objects()) {
            ASSERT_EQ(o->activeInHierarchy(), liveByWalk(*o)) << o->path();
            const Quat r = o->rotation(), rWalk = rotationByWalk(*o);
            // Compared exactly and not within a margin: the kept rotation must be the same
            // product, in the same order, as the one worked out afresh.
            ASSERT_TRUE(r.x == rWalk.x && r.y == rWalk.y && r.z == rWalk.z && r.w == rWalk.w) << o->path();
            const Vec3 s = o->lossyScale(), sWalk = scaleByWalk(*o);
            ASSERT_TRUE(s.x == sWalk.x && s.y == sWalk.y && s.z == sWalk.z) << o->path();
        }
        for (const char* name : names) {
            // The same object is demanded, not just one of the same name, so the index has to keep
            // the order of the scene when objects are renamed or moved.
            ASSERT_EQ(scene().find(name), findByWalk(scene(), name, false)) << name;
            const std::vector<std::string> path{names[below(6)], name};
            ASSERT_EQ(scene().matchPath(path[0] + "/" + path[1]), matchPathByWalk(scene(), path));
            ASSERT_EQ(scene().matchPath(name), matchPathByWalk(scene(), {name}));
        }
        for (const char* tag : tags) {
            ASSERT_EQ(scene().findWithTag(tag), findByWalk(scene(), tag, true)) << tag;
            ASSERT_EQ(scene().findAllWithTag(tag), findAllWithTagByWalk(scene(), tag)) << tag;
        }
    }

    void checkRays() {
        for (int i = 0; i < 6; ++i) {
            Ray ray{gridPoint(6), {}};
            if (chance(0.5f)) {
                // Along an axis from a half-unit point, rays often meet several faces at one
                // distance, which is where the order has to decide.
                const int axis = below(3);
                ray.direction[axis] = chance(0.5f) ? 1.0f : -1.0f;
            } else {
                ray.direction = normalized(Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
            }
            // A long reach crosses the whole scene; a short one may end before, at or inside a
            // box.
            const float reach = chance(0.2f) ? 1000.0f : uniform(0, 12);
            std::vector<const GameObject*> ignore;
            // In an empty scene this adds a null, which the walk never matches, because its climb
            // stops before null.
            if (chance(0.3f)) ignore.push_back(any());
            const auto hit = game->raycast(ray, reach, ignore);
            const auto walked = raycastByWalk(scene(), ray, reach, ignore);
            ASSERT_EQ(hit.has_value(), walked.has_value());
            if (!hit) continue;
            ++hits;
            ASSERT_EQ(hit->collider, walked->collider);
            ASSERT_EQ(hit->object, walked->object);
            // Exact again: an index may pass over boxes that cannot be hit, but it must not alter
            // the distance.
            ASSERT_EQ(hit->distance, walked->distance);
            ASSERT_TRUE(hit->point.x == walked->point.x && hit->point.y == walked->point.y &&
                        hit->point.z == walked->point.z);
            // Was another collider hit at the same distance? Then the scene's order chose.
            for (BoxCollider* box : enabledByWalk<BoxCollider>(scene()))
                if (box != hit->collider && !box->isTrigger && box->raycast(ray, reach) == hit->distance) {
                    ++ties;
                    break;
                }
        }
    }

    // A frame, with the falls and the trigger entries the walks expect.
    void checkFrame() {
        struct Kept {
            GameObject* object;
            // The local position is saved because it can be put back exactly, where a world
            // position would go through the parents' transforms and be rounded.
            Vec3 localPosition;
            Rigidbody* body;
            Vec3 velocity;
            bool resting;
        };
        std::vector<Kept> kept;
        // Held through the frame, so that objects destroyed at its end can still be asked.
        std::vector<std::shared_ptr<GameObject>> held;
        for (GameObject* o : objects()) {
            held.push_back(o->shared_from_this());
            // One body for each object is enough: make adds at most one, and change adds one only
            // where there is none.
            auto* body = o->getComponent<Rigidbody>();
            kept.push_back({o, o->localPosition(), body, body ? body->velocity : Vec3{}, body && body->resting});
        }
        // The walks' frame first, then the scene as it was for the engine's.
        fallByWalk(scene(), game->fixedFrameTime());
        std::vector<Kept> fallen;
        for (const Kept& k : kept)
            fallen.push_back({k.object, k.object->localPosition(), k.body, k.body ? k.body->velocity : Vec3{},
                              k.body && k.body->resting});
        std::vector<EntryLog::Heard> expected;
        std::vector<std::pair<uint64_t, uint64_t>> now;
        // An object that is destroyed or not live hears nothing. Otherwise each enabled EntryLog
        // on it writes one line.
        auto tell = [&](GameObject& hearer, Collider& other) {
            if (hearer.destroyed() || !liveByWalk(hearer)) return;
            for (const auto& c : hearer.components())
                if (dynamic_cast<EntryLog*>(c.get()) && c->enabled) expected.push_back({&hearer, &other});
        };
        for (auto [trigger, other] : touchingByWalk(scene())) {
            // Noted before the test for old pairs, so that a pair still touching stays known for
            // the next frame.
            now.emplace_back(trigger->id(), other->id());
            if (std::find(touching.begin(), touching.end(), now.back()) != touching.end()) continue;
            tell(trigger->gameObject(), *other);
            tell(other->gameObject(), *trigger);
            // The body's object is told last, and only if it is not the one that holds the
            // collider, which would otherwise hear the same entry twice.
            if (Rigidbody* body = bodyByWalk(other->gameObject()); body && &body->gameObject() != &other->gameObject())
                tell(body->gameObject(), *trigger);
        }
        // Replaced as a whole, so that a pair that has parted is forgotten and counts as new when
        // it meets again.
        touching = now;
        for (const Kept& k : kept) {
            k.object->setLocalPosition(k.localPosition);
            if (k.body) {
                k.body->velocity = k.velocity;
                k.body->resting = k.resting;
            }
        }

        // Emptied right before the step, so that the list holds the entries of this one frame.
        EntryLog::heard().clear();
        game->step();
        ASSERT_EQ(EntryLog::heard(), expected);
        entries += static_cast<int>(expected.size());
        for (const Kept& f : fallen) {
            if (f.object->destroyed()) continue;
            const Vec3 p = f.object->localPosition();
            ASSERT_TRUE(p.x == f.localPosition.x && p.y == f.localPosition.y && p.z == f.localPosition.z)
                << f.object->path();
            if (!f.body) continue;
            ASSERT_EQ(f.body->resting, f.resting) << f.object->path();
            // The fall changes only the vertical speed, so the other two axes need no check.
            ASSERT_EQ(f.body->velocity.y, f.velocity.y) << f.object->path();
            // Adds one for each body at rest, so a body that stays down is counted again in each
            // frame.
            landings += f.resting;
        }
    }
};

TEST(SceneIndexes, AnswerAsThePlainWalksDoThroughARandomRun) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomRun run(seed);
        for (int i = 0; i < 600; ++i) {
            run.change();
            // About 180 frames in 600 changes, so several changes usually pile up between two
            // frames. The look-ups and rays run after every change, and so also before a frame has
            // had the chance to bring anything up to date.
            if (run.chance(0.3f)) {
                // An ASSERT inside checkFrame leaves only that function. The wrapper ends the test
                // at the first mismatch, before later rounds report its consequences.
                ASSERT_NO_FATAL_FAILURE(run.checkFrame());
            }
            ASSERT_NO_FATAL_FAILURE(run.checkLookups());
            ASSERT_NO_FATAL_FAILURE(run.checkRays());
        }
        // The run met the cases that matter: hits, ties settled by order, entries and landings.
        EXPECT_GT(run.hits, 100);
        // Without some ties, a wrong order among equal distances could go unnoticed.
        EXPECT_GT(run.ties, 3);
        EXPECT_GT(run.entries, 5);
        EXPECT_GT(run.landings, 3);
    }
}

}  // namespace
}  // namespace fk::test
