// Writes the demo game's sounds as xWMA files into the folder given on the
// command line: two music loops, two voice lines and a chime. Everything is
// synthesised here, so the build needs no recorded audio.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "XwmaEncoder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// This is equal-tempered pitch with MIDI note 69 at 440 Hz. Note 60 gives 440 * 2^(-9/12), about
// 261.6 Hz, and every 12 steps double the frequency.
double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// One factor scales both channels so that the loudest sample of either lands at 0.7 of full scale,
// and the result is interleaved left then right. The 1e-9 floor keeps silent input from dividing
// by zero. `right` must be at least as long as `left`.
std::vector<std::int16_t> ToPcm(const std::vector<double>& left, const std::vector<double>& right) {
  double peak = 1e-9;
  for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  const double scale = 0.7 * 32767.0 / peak;
  std::vector<std::int16_t> pcm(left.size() * 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    pcm[2 * i] = static_cast<std::int16_t>(std::lround(left[i] * scale));
    pcm[2 * i + 1] = static_cast<std::int16_t>(std::lround(right[i] * scale));
  }
  return pcm;
}

// A loop of chords: a soft pad, a bass note per chord and an arpeggio that
// wanders between the speakers. Loops seamlessly (whole bars, no tail).
std::vector<std::int16_t> Music(const std::vector<std::vector<int>>& chords, double secondsPerChord, int rate,
                                double brightness) {
  // At 3.0 s and 44100 Hz a chord is 132300 samples, so bgm01's four chords loop in exactly 12 s.
  const std::size_t perChord = static_cast<std::size_t>(secondsPerChord * rate);
  const std::size_t total = perChord * chords.size();
  std::vector<double> left(total, 0.0), right(total, 0.0);
  const int stepsPerChord = 8;
  const std::size_t step = perChord / stepsPerChord;
  for (std::size_t c = 0; c < chords.size(); ++c) {
    const auto& chord = chords[c];
    for (std::size_t i = 0; i < perChord; ++i) {
      const std::size_t at = c * perChord + i;
      const double t = static_cast<double>(i) / rate;
      // The pad ramps in and out over 0.3 s at each chord's ends, so it is silent where chords
      // meet.
      const double fade = std::min({1.0, t / 0.3, (secondsPerChord - t) / 0.3});
      double pad = 0.0;
      for (int note : chord) {
        const double f = NoteHz(note);
        // The phase comes from `at`, the position in the whole loop. The second term is the
        // octave, scaled by `brightness`.
        pad += std::sin(2 * kPi * f * at / rate) + 0.3 * brightness * std::sin(4 * kPi * f * at / rate);
      }
      pad *= 0.12 * fade;
      const double bassHz = NoteHz(chord[0] - 12);
      // The bass sits an octave below the chord's first note and restarts its decay every half
      // chord.
      const double bass = 0.35 * std::sin(2 * kPi * bassHz * at / rate) * std::exp(-1.5 * std::fmod(t, secondsPerChord / 2));
      const std::size_t k = i / step;
      const double tn = static_cast<double>(i % step) / rate;
      // The arpeggio climbs the chord and then repeats it an octave up. For three notes, steps 0-2
      // play the chord and steps 3-7 play it 12 semitones higher.
      const int note = chord[k % chord.size()] + (k >= chord.size() ? 12 : 0);
      const double arp = 0.25 * std::sin(2 * kPi * NoteHz(note) * at / rate) * std::exp(-6.0 * tn) *
                         std::min(1.0, tn / 0.005);
      // The arpeggio's position swings once per loop, between 0.1 and 0.9, and is back at its
      // start at the loop point.
      const double pan = 0.5 + 0.4 * std::sin(2 * kPi * static_cast<double>(at) / total);
      left[at] += pad + bass + arp * (1.0 - pan);
      right[at] += pad + bass + arp * pan;
    }
  }
  return ToPcm(left, right);
}

// A spoken-sounding line: a glottal pulse train with a falling pitch,
// shaped by two formant resonators per vowel, one syllable per vowel.
std::vector<std::int16_t> Voice(const std::vector<std::pair<double, double>>& vowels, double basePitch, int rate) {
  const double syllable = 0.28;
  const std::size_t perSyllable = static_cast<std::size_t>(syllable * rate);
  // Each vowel gets 0.28 s, followed by 0.2 s of unvoiced tail in which the resonators ring out.
  // voice01 at 22050 Hz gives 5 * 6174 + 4410 = 35280 samples.
  const std::size_t total = perSyllable * vowels.size() + rate / 5;
  std::vector<double> out(total, 0.0);
  double phase = 0.0;
  double y1[2] = {0, 0}, y2[2] = {0, 0};
  for (std::size_t at = 0; at < total; ++at) {
    const std::size_t s = std::min(at / perSyllable, vowels.size() - 1);
    const double t = static_cast<double>(at % perSyllable) / rate;
    const bool voiced = at < perSyllable * vowels.size();
    // Pitch falls from 1.15 to 0.85 times basePitch over the line, with a 3 % vibrato at 5 Hz.
    const double pitch = basePitch * (1.15 - 0.3 * static_cast<double>(at) / total) * (1.0 + 0.03 * std::sin(2 * kPi * 5 * t));
    phase += pitch / rate;
    double source = 0.0;
    // The phase accumulator fires one impulse per pitch period, and only while voiced.
    if (phase >= 1.0) {
      phase -= 1.0;
      source = voiced ? 1.0 : 0.0;
    }
    const double envelope = voiced ? std::sin(kPi * std::min(1.0, t / syllable)) : 0.0;
    double sample = 0.0;
    const double formants[2] = {vowels[s].first, vowels[s].second};
    for (int f = 0; f < 2; ++f) {
      // This is a two-pole resonator at the formant with about 90 Hz bandwidth. y1 and y2 keep
      // each resonator's last two outputs across syllables.
      const double r = std::exp(-kPi * 90.0 / rate);
      const double w = 2 * kPi * formants[f] / rate;
      const double y = source * envelope + 2 * r * std::cos(w) * y1[f] - r * r * y2[f];
      y2[f] = y1[f];
      y1[f] = y;
      sample += y * (f == 0 ? 1.0 : 0.6);
    }
    out[at] = sample;
  }
  // The signal is normalised as two identical channels, and the left half is kept as mono.
  std::vector<std::int16_t> pcm = ToPcm(out, out);
  std::vector<std::int16_t> mono(total);
  for (std::size_t i = 0; i < total; ++i) mono[i] = pcm[2 * i];
  return mono;
}

// A bell: inharmonic partials with their own decays.
std::vector<std::int16_t> Chime(int rate) {
  const std::size_t total = static_cast<std::size_t>(1.2 * rate);
  std::vector<double> left(total), right(total);
  // Each partial is {frequency in Hz, amplitude, decay per second}.
  const double partials[][3] = {{880.0, 1.0, 3.0}, {2376.0, 0.5, 5.0}, {4488.0, 0.25, 8.0}, {1320.0, 0.35, 4.0}};
  for (std::size_t at = 0; at < total; ++at) {
    const double t = static_cast<double>(at) / rate;
    double v = 0.0;
    for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * p[0] * t) * std::exp(-p[2] * t);
    v *= std::min(1.0, t / 0.002);
    left[at] = v;
    // The right channel is 0.8 of the left, so normalisation puts the left peak at 0.7 of full
    // scale.
    right[at] = v * 0.8;
  }
  return ToPcm(left, right);
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes dir/name. Either failure is reported on stderr under the file's name; EncodeXwma signals
// failure with an empty result.
bool Make(const std::string& dir, const char* name, const std::vector<std::int16_t>& pcm, int rate, int channels,
          int bitRate) {
  std::string error;
  std::vector<std::uint8_t> file = EncodeXwma(pcm, rate, channels, bitRate, &error);
  if (file.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return false;
  }
  if (!Write(dir + "/" + name, file)) {
    std::fprintf(stderr, "%s: cannot write\n", name);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int music = 44100, speech = 22050;
  bool ok = true;
  // `&=` lets every file be attempted after a failure; the exit status is 1 if any file failed.
  ok &= Make(dir, "bgm01.xwma", Music({{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 3.0, music, 1.0),
             music, 2, 128000);
  ok &= Make(dir, "bgm02.xwma", Music({{57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}}, 2.5, music, 0.4),
             music, 2, 96000);
  ok &= Make(dir, "voice01.xwma", Voice({{700, 1200}, {300, 2300}, {500, 1000}, {650, 1700}, {300, 900}}, 220.0, speech),
             speech, 1, 48000);
  ok &= Make(dir, "voice02.xwma", Voice({{300, 2300}, {650, 1700}, {700, 1200}, {400, 2000}}, 150.0, speech), speech, 1,
             48000);
  ok &= Make(dir, "se01.xwma", Chime(music), music, 2, 96000);
  return ok ? 0 : 1;
}
