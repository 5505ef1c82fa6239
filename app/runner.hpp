#pragma once
// The scripted runner: plays the game headless from a script of commands,
// one per line, and checks what the game did.
//
//   boot
//   press "Play"
//   wait 2.5
//   expect scene "Chapter Selection"
//   expect pref Chapter = ""
//   echo "chose a chapter"
//
// Words:
//   boot                     load build index 0 at once
//   load NAME | load #N      load a scene after the next frame
//   frames N, wait S         play N frames, or S seconds of frames
//   seed N                   seed the random generator
//   press NAME               click the button on that object
//   tap NAME                 a finger at the middle of that object on the screen: the
//                            button or touch control drawn on top there takes it
//   call TYPE HANDLER [INT]  call a handler of the first live component of that type
//   hold CONTROL             put a finger on a touch control and keep it there
//   release CONTROL          lift the finger from a held control; on one not
//                            held, a tap (down and up in the same frame)
//   axis NAME VALUE          set an input axis until it is set again
//   approach NAME, look NAME stand the player before an object, or turn it towards one
//   enter NAME TRIGGER       move an object into a trigger volume
//   set KEY int V | set KEY text "T"
//   expect pref KEY = V | = "T" | absent     a stored preference
//   expect active NAME true|false            whether an object is live
//   expect enabled NAME KIND true|false      a component of an object (canvas, image, ...,
//                                            touch: a button of the touch controls)
//   expect interactable NAME true|false      a button
//   expect tag NAME TAG, expect scene NAME, expect timescale V
//   expect text NAME "TEXT"                  what a text element shows
//   expect state NAME "STATE"                the state an object's animator plays
//   expect log "LINE"                        a log line after the last one matched
//   expect clean                             no error or warning logged so far
//   screenshot NAME          the window draws the frame as it stands and keeps it
//                            as NAME.png (letters, digits, '-', '_', '.'); headless,
//                            without a window, the word does nothing
//
// NAME may be a path of names ("Lair 2/vEnemyAI_Mobile") where names repeat.
// "#" starts a comment, except in a build index such as "load #5". A failed
// expectation is printed with its line and the run goes on; an
// unknown command or a bad argument stops the run.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace fk {

class Engine;
class GameObject;

class ScriptRunner {
public:
    ScriptRunner(Engine& engine, std::ostream& out);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs every line of a script; false when a line stopped the run.
    bool run(std::string_view script);
    // Runs one line (`number` is given in messages). False when it stopped the run.
    bool runLine(std::string_view line, int number);
    // Reads a whole script the way run() would, checking every command and
    // its arguments, but plays nothing and touches nothing in the game: false
    // at the first line that would stop a run (error() tells which).
    bool check(std::string_view script);

    // Takes the picture of `screenshot NAME`; false, with the reason in
    // `error`, when it could not. The window fills it in; headless runs have none.
    using ScreenshotHook = std::function<bool(const std::string& name, std::string& error)>;
    void setScreenshotHook(ScreenshotHook hook) { screenshot_ = std::move(hook); }

    // Runs after every frame that `frames` and `wait` play (the console's
    // sound follows the game frame by frame through it).
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

    int passed() const { return passed_; }
    int failed() const { return failed_; }
    // The error that stopped the run, if one did.
    const std::string& error() const { return error_; }
    // Every log line of the run, however long it was.
    const std::vector<std::string>& logLines() const { return logLines_; }

    // The object a script means by NAME: the first live object of that name
    // in the active scene (objects that survive loads are part of it), else
    // the first object of that name, live or not.
    GameObject* resolve(std::string_view name) const;

private:
    struct Line;
    bool execute(Line& line);
    bool expect(Line& line);
    void pass();
    void fail(int number, const std::string& what);
    bool stop(int number, const std::string& why);

    Engine& engine_;
    std::ostream& out_;
    std::vector<std::string> logLines_;
    // Where the next "expect log" starts looking: just after the last match.
    std::size_t logCursor_ = 0;
    int passed_ = 0;
    int failed_ = 0;
    std::string error_;
    bool checking_ = false;
    ScreenshotHook screenshot_;
    std::function<void()> frameHook_;
};

}  // namespace fk
