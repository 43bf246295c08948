#pragma once

#include <atomic>

// The implementation of a platform facility that the application's wiring (or a test) installed.
// One slot per facility type; reading it is safe from any thread.
template <typename Facility> class InstalledFacility {
public:
    static Facility* get() { return slot().load(); }
    static void install(Facility* facility) { slot().store(facility); }
    // The installed implementation, or else one `StandIn` made on first use and kept for the process.
    template <typename StandIn> static Facility& getOr() {
        if (Facility* facility = get())
            return *facility;
        static StandIn standIn;
        return standIn;
    }

private:
    static std::atomic<Facility*>& slot() {
        static std::atomic<Facility*> installed{nullptr};
        return installed;
    }
};

// Defines a facility's accessor and installer over its slot, answering one `StandIn` until
// something is installed: ZR_INSTALLED_FACILITY(SoundPlayer, NoSoundPlayer, shared, setShared).
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name a class and its members, not values.
#define ZR_INSTALLED_FACILITY(Facility, StandIn, accessor, installer)                                        \
    Facility& Facility::accessor() {                                                                         \
        return InstalledFacility<Facility>::getOr<StandIn>();                                                \
    }                                                                                                        \
    void Facility::installer(Facility* facility) {                                                           \
        InstalledFacility<Facility>::install(facility);                                                      \
    }
// NOLINTEND(bugprone-macro-parentheses)
