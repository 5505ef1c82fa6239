#pragma once
// The page around the game in a browser: the canvas filling the window at
// the device's pixel ratio, every finger by its identifier (the mouse is one
// more), the keyboard standing in for the controls as on the desktop, the
// phone's tilt, and the browser's storage of the
// preferences (see page.js, which mounts it before the game boots).
//
// The page never scrolls, zooms or selects under a finger: every touch on
// the canvas is taken (the page's style does the rest).
#include <functional>
#include <string>

namespace fk {

class Engine;
class Fingers;
class KeyControls;

class WebPage {
public:
    // Listens on the canvas "#canvas" and the window.
    WebPage();
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // The game the events go to (none between a game and the next).
    void setGame(Engine* engine, Fingers* fingers, KeyControls* keys);

    // Lays the canvas out again when the window changed size or turned.
    // Returns whether it did.
    bool followWindow();
    // The canvas's drawing size in device pixels: the device's pixel ratio
    // for sharp text, up to a count of pixels a phone's GPU draws in time.
    int drawWidth() const { return drawWidth_; }
    int drawHeight() const { return drawHeight_; }
    static constexpr double pixelsCap = 2560.0 * 1440.0;

    // Each frame: shows the notice of a tilt scheme without a sensor.
    void afterFrame();

    // Whether the browser keeps the preferences; why not, when it does not.
    static bool storageKept();
    static std::string storageProblem();
    // Copies the preferences folder into the browser's storage.
    static void syncStorage();
    // Whether this tab writes the browser's storage: one tab of the page at
    // a time does, the others play on without saving until it closes.
    static bool holdsStore();
    // Tells the page the picture was lost, and that it came back.
    static void pictureLost();
    static void pictureBack();
    // The folder the browser's storage is mounted at.
    static constexpr const char* dataFolder = "/data";

    // Tells the page the first frame is drawn: the loading screen goes.
    static void firstFrameDrawn();

    // Tells the page what the game's frame cost, in milliseconds.
    static void frameWork(double milliseconds);

    // The page's own messages (the storage and tilt notices), shown over the game.
    static void notice(const std::string& id, const std::string& text);

    // Called by page.js.
    void tilt(float sideways);
    void tiltSensor(bool present);

    static WebPage* current() { return current_; }
    Engine* engine() const { return engine_; }

private:
    static inline WebPage* current_ = nullptr;
    Engine* engine_ = nullptr;
    Fingers* fingers_ = nullptr;
    KeyControls* keys_ = nullptr;
    int cssWidth_ = 0, cssHeight_ = 0;
    double ratio_ = 0;
    int drawWidth_ = 1, drawHeight_ = 1;
    bool sensorPresent_ = true;
    bool toldNoSensor_ = false;
    float tilt_ = 0;

    friend struct WebEvents;
};

}  // namespace fk
