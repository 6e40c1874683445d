#pragma once

// Master section performance: the chain after the FX web (tone and width, volume, de-click,
// safe, limiter, health monitor) at 48 kHz stereo, 256-sample blocks; prints ns per sample
// frame and % of one core, with each limiter mode, the global FX chain, and the limiter's
// window maximum against a full scan of the window.
void runMasterBench();
