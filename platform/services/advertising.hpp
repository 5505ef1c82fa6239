#pragma once
// The advertising service: a large banner that can be shown and hidden, and
// full-screen advertisements. Every request goes to the log and is counted;
// what is actually shown is up to a backend, and without one nothing is.
#include <array>
#include <memory>

namespace fk {

class Log;

class Advertising {
public:
    enum class Request { ShowLargeBanner, HideLargeBanner, ShowFullScreen };
    static constexpr std::size_t requestKinds = 3;

    // Where a real advertising network plugs in.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void showLargeBanner() = 0;
        virtual void hideLargeBanner() = 0;
        virtual void showFullScreen() = 0;
    };

    explicit Advertising(Log& log);
    ~Advertising();
    Advertising(const Advertising&) = delete;
    Advertising& operator=(const Advertising&) = delete;

    void showLargeBanner();
    void hideLargeBanner();
    void showFullScreen();

    // How many requests of a kind were made since the engine started.
    int requests(Request kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    // Whether the last banner request was to show it.
    bool largeBannerRequested() const { return bannerShown_; }

    void setBackend(std::unique_ptr<Backend> backend);

private:
    void record(Request kind, const char* line);

    Log& log_;
    std::unique_ptr<Backend> backend_;
    std::array<int, requestKinds> counts_{};
    bool bannerShown_ = false;
};

}  // namespace fk
