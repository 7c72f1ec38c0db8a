#pragma once

#include <array>
#include <memory>

#include "ui/toolkit/Theme.h"

// Owns the six themes, indexed 0 System, 1 Blue, 2 Green, 3 Lavender,
// 4 Amber, 5 Slate, and says which one is current (Blue until setTheme picks
// another). The application makes one at start-up and shares it by
// shared_ptr with every window that paints in theme colours. Each change of
// the current theme is mirrored into globalActiveTheme. GUI thread only.
class ThemeManager {
public:
    ThemeManager();
    ~ThemeManager();
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    // Makes theme index (0 to 5) current; any other index changes nothing.
    // Neither recomputes colours nor tells any window.
    void setTheme(int index);

    // The current theme; never null.
    Theme* currentTheme() const;

    // Recomputes the colours of every theme, after the system's colours or
    // appearance changed.
    void refreshColours();

private:
    std::array<std::unique_ptr<Theme>, 6> themes;
    Theme* current;
};

// The current theme of the manager that last set it, for code with no
// ThemeManager at hand; null before a manager exists and after it is gone.
extern Theme* globalActiveTheme;

// Returns globalActiveTheme.
Theme* activeTheme();
