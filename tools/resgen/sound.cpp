// The click of a tile settling into its cell: a short bright noise burst for the contact and
// a few damped, slightly inharmonic modes for the wooden body of the tile.
#include <cmath>

#include "resgen.h"

namespace resgen {

std::vector<int16_t> MakeClick(int frames, int sampleRate) {
  const double kPi = 3.14159265358979323846;
  struct Mode {
    double hz, decayMs, amplitude, phase;
  };
  const Mode modes[] = {
      {1240, 9.0, 0.55, 0.0}, {2310, 6.5, 0.38, 1.1}, {3720, 3.8, 0.22, 2.3},
      {690, 16.0, 0.30, 0.4}, {5150, 2.2, 0.10, 0.9}, {430, 7.0, 0.35, 0.2},
  };
  Rng rng(0x7E55C11Cull);
  std::vector<double> s(static_cast<size_t>(frames), 0.0);
  double lowpass = 0, previousNoise = 0;
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sampleRate;
    double tMs = t * 1000.0;
    // A 0.25 ms rise keeps the onset sharp without a hard step.
    double attack = std::min(1.0, tMs / 0.25);
    double v = 0;
    for (const Mode& m : modes) {
      // Each mode sags a little in pitch as it dies, as struck wood does.
      double hz = m.hz * (1.0 - 0.015 * std::exp(-tMs / 4.0));
      v += m.amplitude * std::exp(-tMs / m.decayMs) * std::sin(2 * kPi * hz * t + m.phase);
    }
    // The contact noise, differentiated (brighter) and then softened a little.
    double white = rng.Range(-1.0f, 1.0f);
    double bright = white - previousNoise;
    previousNoise = white;
    lowpass += 0.55 * (bright - lowpass);
    v += 0.45 * lowpass * std::exp(-tMs / 1.3);
    s[static_cast<size_t>(i)] = v * attack;
  }
  // A gentle high-pass removes any DC the burst leaves behind.
  double prevIn = 0, prevOut = 0;
  const double r = std::exp(-2 * kPi * 60.0 / sampleRate);
  for (double& v : s) {
    double out = v - prevIn + r * prevOut;
    prevIn = v;
    prevOut = out;
    v = out;
  }
  // The last 12 ms fade to exact silence.
  int fade = std::min(frames, sampleRate * 12 / 1000);
  for (int i = 0; i < fade; ++i) {
    double w = 0.5 - 0.5 * std::cos(kPi * i / fade);
    s[static_cast<size_t>(frames - 1 - i)] *= w;
  }
  double peak = 1e-9;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  const double gain = 0.7 * 32767.0 / peak;
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(s[static_cast<size_t>(i)] * gain));
  return out;
}

}  // namespace resgen
