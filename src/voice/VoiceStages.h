#pragma once

// The voice's stages that hold no state from sample to sample, over a chunk at a time: the
// drive before the filter and the amplitude, shaper and pan after it. Each is built twice,
// for plain SSE2 and for AVX2, and the loader picks the one the processor runs. Neither
// contracts into fused multiply-adds, so both give the same samples, bit for bit.
namespace voicestages
{
constexpr float shaperInputLimit = 1.5f;
constexpr float shaperOutputScale = 0.5f;
constexpr float voiceOutputLimit = 0.6f;

// Each side through its own drive: x = 2 tanh (drive x / 2).
void driveStereo (float* left, float* right, float driveGain, int numSamples) noexcept;
// The two sides' mean through the drive, into left.
void driveMono (float* left, const float* right, float driveGain, int numSamples) noexcept;

// Amplitude, then the shaper (a cubic soft clip, then a gentle tanh), then the pan gains.
void shapeStereo (float* left, float* right, const float* amplitude, const float* shaperGain,
                  const float* panLeft, const float* panRight, int numSamples) noexcept;
// The mono signal in left, shaped and panned onto both sides.
void shapeMono (float* left, float* right, const float* amplitude, const float* shaperGain,
                const float* panLeft, const float* panRight, int numSamples) noexcept;

// The chunk added onto the output channel.
void addTo (float* out, const float* in, int numSamples) noexcept;

// The two sides' mean, into left (the input of a voice whose image is not spread).
void mixToMono (float* left, const float* right, int numSamples) noexcept;

// Already shaped (at twice the rate, with the filter): the chunk in left (and right when
// stereo) panned and added onto the outputs that are there (null: none).
void panAndAdd (float* left, float* right, const float* panLeft, const float* panRight, int numSamples, bool stereo,
                float* outLeft, float* outRight) noexcept;

// The filtered chunk in left (and right when stereo) shaped, panned and added onto the outputs
// that are there (null: none).
void shapeAndAdd (float* left, float* right, const float* amplitude, const float* shaperGain, const float* panLeft,
                  const float* panRight, int numSamples, bool stereo, float* outLeft, float* outRight) noexcept;
} // namespace voicestages
