/*
 * Stores the host rate, falling back to 44.1 kHz when given zero or less.
 */
#include "WebEffect.h"

void WebEffect::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
}
