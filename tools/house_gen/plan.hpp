#pragma once
// A house's floor plan as the designer writes it: a map of characters, one
// per square of `cell` metres, and a legend that names the rooms and says
// what stands at the marked squares.
//
//   map
//   ##########
//   #..a..#.P#        '#' wall, '.' floor, a lowercase letter: a room, at its
//   #.....D..#        waypoint; 'D' a door the player opens, ':' an open
//   ##########        doorway, '1' to '4' the house's special doors
//   end
//   room a "Hall" floor "worn boards" walls "peeling paper" light "#ffd9a0"
//   mark P player facing N
//
// See content/plans/*.plan for the whole legend.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace housegen {

struct Room {
    char letter = 0;
    std::string name;
    std::string floor = "boards";
    std::string walls = "plaster";
    std::string light = "#ffd9a0";
    double lightIntensity = 0.6;
};

// What a mark in the map stands for.
struct Mark {
    char symbol = 0;
    std::string kind;  // player, objective, note, treasure, boy, endview, monster, scare, battery,
                       // table, bed, drawers, wardrobe
    int number = 0;    // objective, monster and scare number
    std::string charge;  // battery: Add21 ... Spare
    double facing = 0;   // degrees about the vertical: N 0, E 90, S 180, W 270
};

// A page of the letter found in the last level: its picture in the kit's
// text viewer and its words on the level's note panel.
struct NotePage {
    std::string picture;
    std::string words;
};

struct Plan {
    std::string file;    // the plan's own path, for messages
    std::string scene;   // the scene's name
    std::string output;  // the scene file, relative to the content folder
    double cell = 0.5;
    double height = 2.8;
    double doorHeight = 2.1;
    bool marker = true;  // the key marker over the level's key
    std::vector<std::string> map;  // top row first: north is up
    std::map<char, Room> rooms;
    std::map<char, Mark> marks;
    std::map<int, std::vector<char>> patrols;  // monster -> rooms walked in turn
    char padlockSide = 0;    // the room the padlock faces
    char screwLockSide = 0;  // the room the screw lock faces
    NotePage notePages[2];   // the letter's two pages
    std::string ambience;    // the sound the house stands in; empty: silence
    bool ceilingBeams = false;  // beams across the ceilings rather than a cornice round them
    double mistHeight = 0;      // a mist on the floors this high; 0: none
    double mistDensity = 0;
};

// Reads a plan; on a fault, returns nothing and sets `error` to "FILE:LINE: what".
std::optional<Plan> readPlan(const std::string& path, const std::string& text, std::string& error);

}  // namespace housegen
