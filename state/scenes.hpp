#pragma once
// The scenes the game names, and the build positions its code relies on.
#include <string_view>

namespace fk::scenes {

inline constexpr std::string_view mainMenu = "main";
inline constexpr std::string_view chapterSelection = "Chapter Selection";
inline constexpr std::string_view levelSelectionOne = "levelselection";
inline constexpr std::string_view levelSelectionTwo = "levelselection 1";
inline constexpr std::string_view stage = "stage";
inline constexpr std::string_view chapterTwoStage = "Chapter2 Scene";

// The scene the application opens with.
inline constexpr int startIndex = 0;
// The main menu's position: its particle loop runs here, and the control-scheme
// chooser opens it.
inline constexpr int menuIndex = 1;
// The two haunted-house level scenes.
inline constexpr int chapterOneIndex = 5;
inline constexpr int chapterTwoIndex = 6;

}  // namespace fk::scenes
