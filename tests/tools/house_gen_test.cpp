// The house builder's messages for a plan with a fault: each names the plan,
// and the line or the square of the map, and what is wrong there.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/engine.hpp"
#include "house_gen/house.hpp"
#include "house_gen/plan.hpp"

namespace housegen {
namespace {

std::string shippedPlan() {
    std::ifstream in(fk::Engine::defaultContentDir() / "plans" / "stage.plan");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped plan with the map square at (row, column), counted from 0, changed.
std::string withSquare(std::string plan, int row, int column, char to) {
    std::size_t at = plan.find("\nmap\n") + 5;
    for (int r = 0; r < row; ++r) at = plan.find('\n', at) + 1;
    plan[at + static_cast<std::size_t>(column)] = to;
    return plan;
}

// The message for a plan: from reading it, or else from building its house; empty when it builds.
std::string messageFor(const std::string& text) {
    std::string error;
    const auto plan = readPlan("stage.plan", text, error);
    if (!plan) return error;
    const auto scene = buildHouse(*plan, error);
    return scene ? "" : error;
}

TEST(HouseGen, TheShippedPlanBuilds) { EXPECT_EQ(messageFor(shippedPlan()), ""); }

TEST(HouseGen, APlanWithAFaultIsRefusedWithWhereAndWhat) {
    const std::string plan = shippedPlan();
    const std::size_t roomLine = plan.find("\nroom a ");
    const std::string firstRoom = plan.substr(roomLine, plan.find('\n', roomLine + 1) - roomLine);
    const auto lineOf = [&](std::size_t offset) {
        return std::to_string(std::count(plan.begin(), plan.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 2);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    std::string doorBesideADoorway = plan;
    for (int row : {6, 7, 8}) doorBesideADoorway = withSquare(doorBesideADoorway, row, 15, ':');
    const Case cases[] = {
        {"a door with a doorway, not a wall, at its end", doorBesideADoorway,
         "stage.plan: map row 4, column 16: a doorway needs a wall at either end"},
        {"a door in the outer wall", withSquare(withSquare(withSquare(plan, 3, 0, 'D'), 4, 0, 'D'), 5, 0, 'D'),
         "stage.plan: map row 4, column 1: a doorway needs a room on either side"},
        {"a room's letter given twice in the legend",
         plan.substr(0, roomLine) + firstRoom + plan.substr(roomLine),
         "stage.plan:" + lineOf(roomLine + 1) + ": room a given twice"},
        {"a room's letter twice in the map", withSquare(plan, 2, 3, 'f'), "stage.plan: room 'f' is marked twice in the map"},
        {"a mark of an unknown kind",
         plan.substr(0, roomLine) + "\nmark Z dragon" + plan.substr(roomLine),
         "stage.plan:" + lineOf(roomLine) + ": unknown mark kind \"dragon\""},
        {"a mark the legend does not hold", withSquare(plan, 2, 3, '@'), "stage.plan: map row 3, column 4: '@' is not in the legend"},
        {"a table on the square by a wall, its far legs in the wall", withSquare(plan, 30, 10, 'U'),
         "stage.plan: the table at map row 31, column 11 stands 15 cm into a wall of room 'b'"},
    };
    for (const Case& c : cases) EXPECT_EQ(messageFor(c.text), c.message) << c.name;
}

}  // namespace
}  // namespace housegen
