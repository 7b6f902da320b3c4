#pragma once
// Colours fixed by the look of a view, kept readable on the user's palette: a fixed text
// colour is kept while it stands out from what it is drawn on, else the palette's own text
// colour for that background is used (a dark theme turns the panel's blue text, drawn on a
// dark base, into the theme's light text).
#include <QColor>
#include <QPalette>

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// `wanted` when its contrast against `background` is at least 3:1, else `fallback`.
QColor ReadableOn(const QColor& wanted, const QColor& background, const QColor& fallback);
// A view's own ground colour while the palette's window text reads on it (4.5:1), else the
// palette's window colour: a dark theme's light text would vanish on a light ground.
QColor GroundFor(const QColor& fixed, const QPalette& palette);
// The palette's windows are dark (a dark theme).
bool IsDarkPalette(const QPalette& palette);
