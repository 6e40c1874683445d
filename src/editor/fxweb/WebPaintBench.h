#pragma once

// One full paint of the FX web at its default size (476 x 486) with all twelve nodes lit and
// fifty ripples on their way, into an ARGB image. Returns the median milliseconds per paint
// over `repetitions` paints (at least one). Needs no window or message loop.
double measureWebPaintMs (int repetitions);
