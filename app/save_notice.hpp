#pragma once
// What the player is told about their saved progress, in the chosen language:
// while it is not being kept (the data folder refuses, another window of the
// game holds it, the browser keeps nothing for the page), and for a while
// after the start when the saved progress was found damaged. Empty when
// there is nothing to tell. The window and the page show it on the screen.
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/services/localization.hpp"

namespace fk {

// How long the word about a damaged save stays up, in seconds of the run.
inline constexpr double damagedSaveNoticeSeconds = 12;

// Why the browser keeps nothing, as the page words it ("its storage for pages
// is full"): a sentence of its own after the notice, in the chosen language.
inline std::string pageRefusalSentence(std::string why) {
    if (why.empty()) return why;
    if (why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
    if (why.back() != '.') why += '.';
    return why;
}

// `pageKeepsNothing`: the page's storage refuses; `pageWhy` says why.
inline std::string saveNoticeLine(Engine& engine, bool pageKeepsNothing = false, const std::string& pageWhy = {}) {
    std::string english;
    const std::string& problem = engine.saveProblem();
    if (pageKeepsNothing) {
        const std::string line = engine.localization().text(
            "This browser keeps no progress for this page: what you reach is gone when the page closes.");
        const std::string why = pageRefusalSentence(pageWhy);
        return why.empty() ? line : line + " " + engine.localization().text(why);
    } else if (problem.rfind("another window of the game", 0) == 0) {
        english = "Another window of the game is keeping your progress: what you do here is not saved.";
    } else if (!problem.empty()) {
        english = "Your progress is not being saved: the game cannot write to its data folder.";
    } else if (const std::string& notice = engine.saveNotice();
               !notice.empty() && engine.unscaledTime() < damagedSaveNoticeSeconds) {
        english = notice.find("before it") != std::string::npos
                      ? "Your saved progress was damaged: the game went back to the save before it."
                      : "Your saved progress was damaged and set aside: the game starts afresh.";
    }
    if (english.empty()) return english;
    return engine.localization().text(english);
}

}  // namespace fk
