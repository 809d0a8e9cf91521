#pragma once

// A small synthesizer: oscillators, envelopes, noise and one-pole filters, layered into clips, plus a
// tune renderer (melody, chords, bass, drums) whose notes wrap round, so the loop has no seam.

#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace Platform::Audio {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct ToneLayer {
  Wave wave = Wave::Sine;
  float freq = 440;          // Hz at the start of the layer (or of each note)
  float freqEnd = 0;         // Hz at the end of the layer's length, exponential glide; 0 keeps freq
  std::vector<float> notes;  // Hz of successive notes, each `step` apart; empty plays one tone
  float step = 0.1f;
  float start = 0;      // seconds into the clip
  float length = 0.1f;  // seconds held (per note when there are notes)
  float attack = 0.005f, decay = 0.05f, sustain = 0.6f, release = 0.05f;
  float gain = 0.5f;
  float lowpass = 0, lowpassEnd = 0;  // Hz; 0 is off
  float highpass = 0;
  float vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
  float duty = 0.5f;
  unsigned seed = 1;  // noise
};

struct TuneRecipe {
  float bpm = 112;
  int beatsPerBar = 4;
  int stepsPerBeat = 4;                      // drum and bass pattern resolution
  std::string melody;                        // "E5:0.5 G5:0.5 r:1 ..." note:beats
  std::vector<std::string> chords;           // one per bar: "C", "Am", "G7", "F#m"
  std::string arpeggio = "1 5 3 5 8 5 3 5";  // chord degrees (1, 3, 5, 7, 8) per eighth
  std::string bass = "R...R.R.F...R.O.";     // per step: R root, F fifth, O octave, . rest
  std::string kick = "x.......x.x.....";
  std::string snare = "....x.......x...";
  std::string hat = "..x...x...x...x.";
  float melodyGain = 0.32f, chordGain = 0.12f, bassGain = 0.3f, kickGain = 0.4f, snareGain = 0.14f,
        hatGain = 0.05f;
};

struct ClipRecipe {
  std::vector<ToneLayer> layers;
  std::optional<TuneRecipe> tune;
  float peak = 0.8f;  // the rendered clip is scaled to this peak
};

// Renders the recipe; throws std::invalid_argument on a tune that does not add up. Once `stop` is
// requested the rest is left silent.
AudioClip Render(const ClipRecipe& recipe, std::string name, int sampleRate = kSampleRate,
                 StopFlag stop = {});

// "A4" -> 440; "C#5", "Bb3". Throws std::invalid_argument on anything else.
float NoteFrequency(const std::string& note);

}  // namespace Platform::Audio
