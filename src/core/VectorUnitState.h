#pragma once

// Another plug-in on the host's audio thread may leave the upper halves of the AVX registers
// in use. Every switch between our SSE code and the AVX code inside the maths library (expf,
// sinf, ...) then costs a state save and restore, which doubled the voices' cost when a host
// had loaded another synth. Clearing that state once per block puts the switches back to free.
namespace vectorunit
{
// Audio thread: clears the upper register state if this processor has AVX (no-op otherwise).
void clearUpperState() noexcept;

// Tests: true when the upper register state is reported in use (false where it cannot be read).
bool upperStateInUse() noexcept;
// Tests: leaves the upper register state in use, as foreign AVX code can (false if no AVX).
bool dirtyUpperState() noexcept;
} // namespace vectorunit
