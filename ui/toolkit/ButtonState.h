#pragma once

// The states a wxGradientButton is drawn in; the value is also the index of
// its five state styles.
enum class ButtonState : int {
    Normal = 0,
    Hover = 1,
    Pressed = 2,
    Disabled = 3,
    FocusedHover = 4,
};
