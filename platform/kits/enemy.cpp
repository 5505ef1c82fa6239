#include "platform/kits/enemy.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/reflection.hpp"
#include "platform/kits/kit_objects.hpp"

namespace fk {

namespace {
constexpr Vec3 up{0, 1, 0};
// The end of a way is looked for again once the point it leads to has moved this far.
constexpr float repathDistance = 0.5f;
// After finding no way (every door shut), the enemy tries again this much later.
constexpr float retryDelay = 0.5f;
// A player moving slower than this (metres a second) makes no footsteps.
constexpr float silentSpeed = 0.3f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Climbs the parents, so a ray that hits a child part of the player still counts as hitting the
// player. A null object gives false.
bool isWithin(const GameObject* object, const GameObject& root) {
    for (; object; object = object->parent())
        if (object == &root) return true;
    return false;
}
}  // namespace

void Enemy::describe(TypeBuilder<Enemy>& t) {
    t.field("graph", &Enemy::graph);
    t.field("patrol", &Enemy::patrol);
    t.field("walkSpeed", &Enemy::walkSpeed);
    t.field("chaseSpeed", &Enemy::chaseSpeed);
    t.field("strafeSpeed", &Enemy::strafeSpeed);
    t.field("turnSpeed", &Enemy::turnSpeed);
    t.field("sightDistance", &Enemy::sightDistance);
    t.field("darkSightDistance", &Enemy::darkSightDistance);
    t.field("fieldOfView", &Enemy::fieldOfView);
    t.field("flashlight", &Enemy::flashlight);
    t.field("hearingDistance", &Enemy::hearingDistance);
    t.field("stillHearingDistance", &Enemy::stillHearingDistance);
    t.field("noiseHearing", &Enemy::noiseHearing);
    t.field("strafeDistance", &Enemy::strafeDistance);
    t.field("sidewaysStrafe", &Enemy::sidewaysStrafe);
    t.field("minStrafeSwapTime", &Enemy::minStrafeSwapTime);
    t.field("maxStrafeSwapTime", &Enemy::maxStrafeSwapTime);
    t.field("idleTime", &Enemy::idleTime);
    t.field("roarTime", &Enemy::roarTime);
    t.field("giveUpTime", &Enemy::giveUpTime);
    t.field("eyeHeight", &Enemy::eyeHeight);
    t.field("radius", &Enemy::radius);
    t.field("arriveDistance", &Enemy::arriveDistance);
    t.field("searchRadius", &Enemy::searchRadius);
    t.field("searchChance", &Enemy::searchChance);
    t.field("openTime", &Enemy::openTime);
    t.field("searchTime", &Enemy::searchTime);
}

// ---- the strafe-swap countdown --------------------------------------------------

bool Enemy::countDownStrafeSwap(float dt) {
    // The step that crosses zero still returns true, so the swap comes one call later: with 0.01
    // left and a 0.02 step it drops to -0.01 and returns true, and the next call returns false.
    if (strafeSwapCountdown <= 0) return false;
    strafeSwapCountdown -= dt;
    return true;
}

void Enemy::swapStrafeSide() {
    Random& random = engine().random();
    // The draw may give the side it already has, so a swap does not always turn the enemy round.
    strafeSide = random.range(-1, 1) == 0 ? 1 : -1;
    strafeSwapCountdown = random.range(minStrafeSwapTime, maxStrafeSwapTime);
}

// ---- start and per-frame step -------------------------------------------------------

void Enemy::start() {
    if (!graph) {
        auto graphs = gameObject().scene().findAll<WaypointGraph>();
        if (!graphs.empty()) graph = graphs.front()->ref<WaypointGraph>();
    }
    // Drawn here so that the first strafe does not begin with a swap.
    strafeSwapCountdown = engine().random().range(minStrafeSwapTime, maxStrafeSwapTime);
    path_.reserve(graph ? static_cast<std::size_t>(graph->nodeCount()) : 0);
    startPatrol();
}

void Enemy::update() {
    // A frozen game freezes the monster: no step, no sound, no catch.
    const float dt = engine().deltaTime();
    if (dt <= 0) return;
    GameObject* target = engine().findWithTag("Player");
    ignore_[0] = &gameObject();
    ignore_[1] = target;
    sense(target, dt);
    if (knows_ && routine_ != Routine::Chase) startChase();
    if (noiseHeard_ && !knows_) {
        // Goes to look where the noise came from.
        lastKnown_ = noiseAt_;
        searching_ = {};
        if (routine_ != Routine::Chase) startChase();
        lostTimer_ = 0;
    }
    noiseHeard_ = false;
    if (knows_) searching_ = {};
    if (routine_ == Routine::Chase && searching_.get()) {
        stepSearch(dt);
        return;
    }
    switch (routine_) {
        case Routine::Patrol: stepPatrol(dt); break;
        case Routine::Idle: stepIdle(dt); break;
        case Routine::Chase: stepChase(target, dt); break;
    }
    // It looks at the player while it knows where they are: a head that
    // turns to them is the first sign it has noticed.
    if (Animator* animator = gameObject().getComponentInChildren<Animator>()) {
        if (knows_ && target) animator->lookAt(target->position() + Vec3{0, eyeHeight, 0});
        else animator->lookAhead();
    }
}

void Enemy::noise(Engine& engine, Vec3 at, float reach) {
    engine.scene().forEachEnabled<Enemy>([&](Enemy& enemy) {
        const GameObject* const self[1] = {&enemy.gameObject()};
        const Vec3 here = enemy.gameObject().position();
        const float heard = reach * enemy.noiseHearing;
        if (groundDistance(at, here) > heard) return;
        WaypointGraph* g = enemy.graph.get();
        if (g && g->soundDistance(at, here, self) > heard) return;
        enemy.noiseHeard_ = true;
        enemy.noiseAt_ = at;
    });
}

bool Enemy::canSee(const GameObject& target) {
    const GameObject& self = gameObject();
    const Vec3 to = flat(target.position() - self.position());
    const float d = length(to);
    if (d < 1e-4f) return true;
    const bool lit = !flashlight || flashlight->activeInHierarchy();
    const float sight = lit || darkSightDistance < 0 ? sightDistance : darkSightDistance;
    if (d > sight) return false;
    if (fieldOfView < 360) {
        const Vec3 facing = flat(self.forward());
        const float f = length(facing);
        const float cosine = f > 1e-6f ? dot(facing / f, to / d) : 1.0f;
        if (cosine < std::cos(fieldOfView * 0.5f * 3.14159265f / 180.0f)) return false;
    }
    // Level at eye height: the house has one floor.
    const Ray ray{self.position() + up * eyeHeight, to / d};
    const GameObject* const self_[1] = {&self};
    const auto hit = engine().raycast(ray, d, self_);
    return !hit || isWithin(hit->object, target);
}

bool Enemy::hears(const GameObject& target, float reach) {
    if (reach <= 0) return false;
    const Vec3 here = gameObject().position(), there = target.position();
    if (groundDistance(here, there) > reach) return false;
    WaypointGraph* g = graph.get();
    return !g || g->nodeCount() == 0 || g->soundDistance(here, there, ignore_) <= reach;
}

void Enemy::sense(GameObject* target, float dt) {
    const bool saw = sees_;
    knows_ = sees_ = false;
    if (!target) {
        targetSeenBefore_ = false;
        return;
    }
    const bool moving = targetSeenBefore_ && groundDistance(target->position(), targetWas_) > silentSpeed * dt;
    targetWas_ = target->position();
    targetSeenBefore_ = true;
    // A player in a hiding place is out of sight and quiet. Seen going in,
    // they are looked for there; found, they are in plain sight again.
    GameObject* place = kit::hidingPlace(engine());
    const bool hidden = place != nullptr;
    if (hidden != targetWasHidden_) {
        seenGoingIn_ = hidden && saw;
        found_ = false;
        if (seenGoingIn_) startSearch(*place);
        else searching_ = {};
    }
    targetWasHidden_ = hidden;
    if (hidden) {
        knows_ = sees_ = found_;
        return;
    }
    sees_ = canSee(*target);
    const float still = stillHearingDistance < 0 ? hearingDistance : stillHearingDistance;
    knows_ = sees_ || hears(*target, moving ? std::max(hearingDistance, still) : still);
}

// ---- the routines ---------------------------------------------------------------------

void Enemy::startPatrol() {
    routine_ = Routine::Patrol;
    hasPath_ = false;
    play("Walk");
    eachHook([&](EnemyHooks& h) { h.patrolStarted(*this); });
}

void Enemy::startIdle() {
    routine_ = Routine::Idle;
    idleTimer_ = 0;
    hasPath_ = false;
    play("Look Around");
}

void Enemy::startChase() {
    routine_ = Routine::Chase;
    searchedThisHunt_ = false;
    roarTimer_ = roarTime;
    lostTimer_ = 0;
    hasPath_ = false;
    eachHook([&](EnemyHooks& h) { h.chaseStarted(*this); });
    play("Roar");
}

void Enemy::stepPatrol(float dt) {
    if (patrol.empty()) return;
    patrolIndex_ %= patrol.size();
    GameObject* waypoint = patrol[patrolIndex_].get();
    if (!waypoint) {
        reportMissing("patrol waypoint " + std::to_string(patrolIndex_));
        patrolIndex_ = (patrolIndex_ + 1) % patrol.size();
        return;
    }
    if (groundDistance(gameObject().position(), waypoint->position()) <= arriveDistance) {
        patrolIndex_ = (patrolIndex_ + 1) % patrol.size();
        startIdle();
        return;
    }
    play("Walk");
    if (!travel(waypoint->position(), waypoint, walkSpeed, dt)) {
        // Every way there shut: it waits where it stands, then makes for the
        // next one, rather than standing guard before a shut door for good.
        patrolIndex_ = (patrolIndex_ + 1) % patrol.size();
        startIdle();
    }
}

void Enemy::stepIdle(float dt) {
    eachHook([&](EnemyHooks& h) { h.idlePass(*this); });
    idleTimer_ += dt;
    if (idleTimer_ >= idleTime) startPatrol();
}

void Enemy::stepChase(GameObject* target, float dt) {
    GameObject& self = gameObject();
    if (knows_) {
        lastKnown_ = target->position();
        lostTimer_ = 0;
    } else {
        lostTimer_ += dt;
        if (lostTimer_ >= giveUpTime) {
            startPatrol();
            return;
        }
    }
    if (roarTimer_ > 0) {
        roarTimer_ -= dt;
        turnTowards(self, lastKnown_ - self.position(), turnSpeed, dt);
        return;
    }
    const float d = groundDistance(self.position(), lastKnown_);
    if (sees_ && d <= strafeDistance) {
        strafe(*target, dt);
        return;
    }
    if (sees_) {
        // In a clear line: straight at them.
        hasPath_ = false;
        play("Walk");
        walkTowards(self, lastKnown_, Walk{chaseSpeed, turnSpeed, radius, eyeHeight}, dt, ignore_);
        return;
    }
    if (!knows_ && d <= arriveDistance) {
        // Where they were last seen, and no sign of them: perhaps in the
        // wardrobe or under the bed there; else look about until giving up.
        if (!searchedThisHunt_) {
            searchedThisHunt_ = true;
            GameObject* place = hidingPlaceNear(lastKnown_);
            if (place && engine().random().value() < searchChance) {
                startSearch(*place);
                return;
            }
        }
        play("Look Around");
        return;
    }
    play(travel(lastKnown_, nullptr, chaseSpeed, dt) ? "Walk" : "Look Around");
}

void Enemy::strafe(GameObject& target, float dt) {
    GameObject& self = gameObject();
    const Vec3 to = flat(target.position() - self.position());
    turnTowards(self, to, turnSpeed, dt);
    if (!sidewaysStrafe) {
        // Stands its ground, facing the player.
        play("Roar");
        return;
    }
    bool counted = false;
    // The call stands before the "or", so each hook runs even after an earlier one has returned
    // true.
    eachHook([&](EnemyHooks& h) { counted = h.strafeStep(*this) || counted; });
    if (!counted && !countDownStrafeSwap(dt)) swapStrafeSide();

    // Round the player on its side, drawn back in when it drifts out.
    const float d = length(to);
    if (d > 1e-4f) {
        const Vec3 towards = to / d;
        const Vec3 side = cross(up, towards) * static_cast<float>(strafeSide);
        // The circle kept is three quarters of the strafe distance. With 2 that is 1.5: at
        // distance 2 the pull is 0.33 inwards, at 0.75 it is 0.5 outwards.
        const float keep = strafeDistance * 0.75f;
        const float pull = keep > 0 ? std::clamp((d - keep) / keep, -1.0f, 1.0f) : 0.0f;
        // Normalised, so the pull bends the direction without changing the speed.
        moveClear(self, normalized(side + towards * pull) * (strafeSpeed * dt),
                  Walk{strafeSpeed, turnSpeed, radius, eyeHeight}, ignore_);
    }
    play("Walk");
}

// ---- opening a hiding place ----------------------------------------------------------

void Enemy::startSearch(GameObject& place) {
    if (routine_ != Routine::Chase) startChase();
    searchedThisHunt_ = true;
    searching_ = place.ref();
    opened_ = false;
    searchTimer_ = 0;
    hasPath_ = false;
}

// Walks up to the place, opens it and looks in: the player found there is
// in plain sight (and the chase, and so the catch, goes on as ever); an
// empty place, or one out of reach, and it leaves.
void Enemy::stepSearch(float dt) {
    GameObject& self = gameObject();
    GameObject* place = searching_.get();
    const HidingPlace* how = place ? place->getComponent<HidingPlace>() : nullptr;
    if (!place) {
        startPatrol();
        return;
    }
    searchTimer_ += dt;
    lostTimer_ = 0;
    const Vec3 front = how ? how->front(self.position()) : place->position() + flat(place->forward()) * 0.9f;
    const Vec3 inside = place->position() - self.position();
    if (!opened_) {
        const bool there = groundDistance(self.position(), front) <= std::max(arriveDistance, 0.35f);
        if (!there && searchTimer_ < searchTime) {
            play(travel(front, nullptr, walkSpeed, dt) ? "Walk" : "Look Around");
            return;
        }
        if (!there && groundDistance(self.position(), place->position()) > 2.0f) {
            searching_ = {};
            startPatrol();
            return;
        }
        opened_ = true;
        searchTimer_ = 0;
        if (how && !how->openState.empty())
            if (Animator* animator = place->getComponent<Animator>()) animator->play(how->openState);
        play("Look Around");
        if (kit::hidingPlace(engine()) == place) {
            found_ = knows_ = sees_ = true;
            searching_ = {};
            return;
        }
    }
    turnTowards(self, inside, turnSpeed, dt);
    if (searchTimer_ >= openTime) {
        // Nobody there: it goes back to its rounds.
        searching_ = {};
        startPatrol();
    }
}

GameObject* Enemy::hidingPlaceNear(Vec3 point) {
    GameObject* nearest = nullptr;
    float best = searchRadius;
    WaypointGraph* g = graph.get();
    engine().scene().forEachEnabled<HidingPlace>([&](HidingPlace& place) {
        GameObject& object = place.gameObject();
        const float d = groundDistance(object.position(), point);
        if (d > best) return;
        // In the same room: a clear line from where the player was to its front.
        if (g && !g->clearLine(point, place.front(point), ignore_)) return;
        best = d;
        nearest = &object;
    });
    return nearest;
}

// ---- walking by the waypoints -------------------------------------------------------

bool Enemy::travel(Vec3 point, const GameObject* goal, float speed, float dt) {
    // pathStep_ is the index in path_ of the waypoint being walked to; once it reaches the path's
    // size, the enemy heads for the point itself. An empty path_ with hasPath_ set means the last
    // search found no way.
    GameObject& self = gameObject();
    const Walk walk{speed, turnSpeed, radius, eyeHeight};
    WaypointGraph* g = graph.get();
    if (!g || g->nodeCount() == 0) {
        walkTowards(self, point, walk, dt, ignore_);
        return true;
    }

    // Where the way ends: the goal's own waypoint, or the one nearest the
    // point. Looked for again only once the point has moved a little.
    bool search = !hasPath_;
    if (!hasPath_ || groundDistance(point, pathPoint_) > repathDistance) {
        const int own = goal ? g->indexOf(*goal) : -1;
        const int end = own >= 0 ? own : g->nearestReachable(point, ignore_);
        // A point that moves but keeps the same end waypoint costs no new search.
        search = search || end != pathEnd_;
        pathEnd_ = end;
        pathPoint_ = point;
    }
    const bool direct = g->clearLine(self.position(), point, ignore_);
    bool fromHere = !hasPath_;
    if (hasPath_ && !search) {
        if (!path_.empty() && pathStep_ >= path_.size() && !direct) {
            // Lost the straight line to the point: back onto the waypoints.
            search = fromHere = true;
        } else {
            // A door shut across the way ahead, or the link being walked.
            for (std::size_t i = pathStep_ > 0 ? pathStep_ - 1 : 0; i + 1 < path_.size(); ++i) {
                // Starts one link back, to include the one underfoot: with pathStep_ 2 it tests
                // links 1-2, 2-3 and so on.
                if (!g->linkOpen(path_[i], path_[i + 1])) {
                    search = fromHere = true;
                    break;
                }
            }
        }
        if (path_.empty() && !direct) {
            retryTimer_ -= dt;
            if (retryTimer_ <= 0) search = fromHere = true;
        }
    }
    if (search) {
        // When only the end has changed, the search starts at the waypoint already being walked
        // to, so the enemy does not turn back. In the other cases it starts from the nearest
        // reachable one.
        const int from = !fromHere && pathStep_ < path_.size() ? path_[pathStep_] : g->nearestReachable(self.position(), ignore_);
        ++pathSearches_;
        hasPath_ = true;
        pathStep_ = 0;
        if (from < 0 || pathEnd_ < 0 || !g->findPath(from, pathEnd_, path_)) {
            path_.clear();
            retryTimer_ = retryDelay;
        } else if (fromHere && path_.size() >= 2 && g->clearLine(self.position(), g->position(path_[1]), ignore_)) {
            // Already in a clear line to the second waypoint: no going back to the first.
            pathStep_ = 1;
        }
    }

    // A clear line skips the remaining waypoints. If the line is lost later, the check above sends
    // the enemy back onto them.
    if (direct) pathStep_ = path_.size();
    if (pathStep_ >= path_.size() && !direct) return false;  // no way there
    const Vec3 next = pathStep_ < path_.size() ? g->position(path_[pathStep_]) : point;
    const float left = walkTowards(self, next, walk, dt, ignore_);
    if (pathStep_ < path_.size() && left <= arriveDistance) ++pathStep_;
    return true;
}

void Enemy::play(const char* state) {
    Animator* animator = gameObject().getComponentInChildren<Animator>();
    // Callers ask for a state at each step; the comparison keeps a running animation from starting
    // over.
    if (animator && animator->currentState() != state) animator->play(state);
}

// Reaches the enabled components of this object, not those of its children. The cast finds hooks
// on components of any type that also derive from EnemyHooks.
template <class F>
void Enemy::eachHook(F&& f) {
    for (const auto& component : gameObject().components())
        if (component->enabled)
            if (auto* hooks = dynamic_cast<EnemyHooks*>(component.get())) f(*hooks);
}

FK_REGISTER_COMPONENT(Enemy);

}  // namespace fk
