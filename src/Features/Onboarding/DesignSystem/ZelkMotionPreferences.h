#pragma once

// Whether the desktop asks for reduced motion, read anew on every call so a change applies at the
// next presentation.
class ZelkMotionPreferences {
public:
    // GNOME's "enable-animations" switched off reads as reduced motion; a desktop without the key
    // reads as not reduced.
    bool reduceMotion() const;
};
