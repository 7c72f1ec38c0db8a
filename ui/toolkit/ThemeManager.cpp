/*
 * Builds the six themes once and switches between them by moving a raw pointer into the owning
 * array, so a theme pointer stays valid across setTheme for as long as the manager lives.
 */
#include "ui/toolkit/ThemeManager.h"

#include "ui/toolkit/AmberTheme.h"
#include "ui/toolkit/BlueTheme.h"
#include "ui/toolkit/GreenTheme.h"
#include "ui/toolkit/LavenderTheme.h"
#include "ui/toolkit/SlateTheme.h"
#include "ui/toolkit/SystemTheme.h"

Theme* globalActiveTheme = nullptr;

ThemeManager::ThemeManager() : current(nullptr) {
    themes[0] = std::make_unique<SystemTheme>();
    themes[1] = std::make_unique<BlueTheme>();
    themes[2] = std::make_unique<GreenTheme>();
    themes[3] = std::make_unique<LavenderTheme>();
    themes[4] = std::make_unique<AmberTheme>();
    themes[5] = std::make_unique<SlateTheme>();
    current = themes[1].get();
    globalActiveTheme = current;
}

// Clears the global pointer when it points at one of this manager's own themes. If another manager
// has set it since, the pointer is left alone.
ThemeManager::~ThemeManager() {
    for (const auto& theme : themes) {
        if (theme.get() == globalActiveTheme) {
            globalActiveTheme = nullptr;
            break;
        }
    }
}

void ThemeManager::setTheme(int index) {
    if (index < 0 || index >= static_cast<int>(themes.size())) return;
    current = themes[static_cast<size_t>(index)].get();
    globalActiveTheme = current;
}

Theme* ThemeManager::currentTheme() const { return current; }

void ThemeManager::refreshColours() {
    for (const auto& theme : themes) theme->initColours();
}

Theme* activeTheme() { return globalActiveTheme; }
