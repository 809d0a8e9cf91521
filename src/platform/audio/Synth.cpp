#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/threads/ThreadPool.h"

namespace Platform::Audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Buffer {
  std::vector<float>& samples;
  bool wrap;  // loops: what runs past the end continues at the start
  StopFlag stop;
};

// Level of a tone at t seconds. With attack 0.1, decay 0.2 and sustain 0.5, t = 0.2 is halfway
// down the decay and gives 0.75. The divisions rely on Tone having raised attack, decay and
// release above zero.
float Envelope(const ToneLayer& l, float t, float length) {
  auto held = [&](float u) {
    if (u < l.attack) return u / l.attack;
    if (u < l.attack + l.decay) return 1 - (1 - l.sustain) * (u - l.attack) / l.decay;
    return l.sustain;
  };
  if (t < length) return held(t);
  float r = 1 - (t - length) / l.release;
  // The release starts from the level reached at the end of the note, even in mid-attack, so there
  // is no jump. The square makes it fall fast: halfway through, a quarter is left.
  return r <= 0 ? 0 : held(length) * r * r;
}

// One tone from f0 gliding to f1 (0: none), starting at `start` seconds.
void Tone(Buffer& out, int sr, const ToneLayer& in, float start, float f0, float f1, float length) {
  ToneLayer l = in;
  // The config allows 0 for all three, and Envelope divides by them. LayerEnd repeats the floor on
  // the release and has to change with it.
  l.attack = std::max(l.attack, 0.001f);
  l.decay = std::max(l.decay, 0.001f);
  l.release = std::max(l.release, 0.002f);
  const float total = length + l.release;
  const long long n = static_cast<long long>(total * sr);
  const long long first = std::llround(static_cast<double>(start) * sr);
  double phase = 0;
  float lp = 0, hpState = 0;
  // Noise depends on the seed alone, so the same recipe renders to the same samples each time.
  unsigned noise = l.seed * 2654435761u + 1013904223u;
  // Share of the distance to the input that the filter state covers per sample: about 0.133 for
  // 1000 Hz at 44100.
  const float lpCoef = 1 - std::exp(static_cast<float>(-kTwoPi) * l.lowpass / sr);
  const float hpCoef = 1 - std::exp(static_cast<float>(-kTwoPi) * l.highpass / sr);
  // Gliding in the logarithm gives even steps in pitch: from 150 to 45 Hz the halfway point is
  // about 82 Hz.
  const double glide = f1 > 0 ? std::log(f1 / f0) : 0;
  double f = f0;
  const long long size = static_cast<long long>(out.samples.size());
  if (size == 0) return;
  // The added size keeps the index positive for a start before zero: with 100 samples, 130 becomes
  // 30 and -10 becomes 90.
  long long at = out.wrap ? ((first % size) + size) % size : first;
  for (long long i = 0; i < n; ++i, ++at) {
    // One look per 4096 samples, about 93 ms of sound at 44100. The first sample is included, so
    // after a stop the remaining tones end at once.
    if ((i & 4095) == 0 && Stopped(out.stop)) return;
    if (at >= size) {
      if (!out.wrap) break;
      at -= size;
    }
    float t = static_cast<float>(i) / sr;
    // Stays at 1 during the release, which holds the pitch and the filter at their end values.
    float progress = std::min(t / std::max(length, 1e-4f), 1.f);
    // Glide and vibrato move slowly: a control rate of one update per 16 samples is plenty.
    if ((i & 15) == 0) {
      f = f1 > 0 ? f0 * std::exp(glide * progress) : f0;
      // The depth is in semitones: 12 would swing the pitch an octave up and down.
      if (l.vibratoDepth > 0)
        f *= std::exp2(l.vibratoDepth * std::sin(static_cast<float>(kTwoPi) * l.vibratoRate * t) / 12.f);
    }
    // Phase is summed up rather than computed from t, so a change of f bends the wave without a
    // jump. Dropping the whole part keeps it in 0..1, as the wave formulas expect.
    phase += f / sr;
    phase -= std::floor(phase);
    float p = static_cast<float>(phase), x;
    switch (l.wave) {
      case Wave::Sine:
        x = std::sin(static_cast<float>(kTwoPi) * p);
        break;
      case Wave::Triangle:
        // Runs from -1 at p = 0 through 0 at 0.25 to 1 at 0.5, and back.
        x = 1 - 4 * std::abs(p - 0.5f);
        break;
      case Wave::Square:
        x = p < l.duty ? 1.f : -1.f;
        break;
      case Wave::Saw:
        x = 2 * p - 1;
        break;
      default:
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits, scaled to 0..2 and shifted to -1..1.
        x = static_cast<float>(noise >> 8) / 8388608.f - 1;
        break;
    }
    if (l.lowpass > 0) {
      float a = lpCoef;
      // Sweeps the cutoff evenly in pitch: from 4000 to 1000 Hz it passes 2000 halfway. It has an
      // effect only together with a lowpass.
      if (l.lowpassEnd > 0)
        a = 1 - std::exp(static_cast<float>(-kTwoPi) * l.lowpass *
                         std::pow(l.lowpassEnd / l.lowpass, progress) / sr);
      lp += a * (x - lp);
      x = lp;
    }
    if (l.highpass > 0) {
      // Tracks the slow part of the signal with a lowpass and subtracts it, which leaves the
      // highs.
      hpState += hpCoef * (x - hpState);
      x -= hpState;
    }
    if (at >= 0) out.samples[static_cast<std::size_t>(at)] += x * l.gain * Envelope(l, t, length);
  }
}

float LayerEnd(const ToneLayer& l) {
  float notes = l.notes.empty() ? 0 : (l.notes.size() - 1) * l.step;
  return l.start + notes + l.length + std::max(l.release, 0.002f);
}

void Layer(Buffer& out, int sr, const ToneLayer& l, float offset = 0) {
  if (l.notes.empty()) {
    Tone(out, sr, l, offset + l.start, l.freq, l.freqEnd, l.length);
    return;
  }
  for (std::size_t i = 0; i < l.notes.size(); ++i) {
    // Applies the ratio freqEnd / freq to every note: with 440 to 220, a note at 880 glides to
    // 440.
    float glide = l.freqEnd > 0 && l.freq > 0 ? l.notes[i] * l.freqEnd / l.freq : 0;
    Tone(out, sr, l, offset + l.start + i * l.step, l.notes[i], glide, l.length);
  }
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// "A4" gives 5 * 12 + 9 = 69 and "Bb3" gives 4 * 12 + 10 = 58. Octaves start at C, which is why A
// and B have the highest offsets in the table.
int Midi(const std::string& note) {
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') throw std::invalid_argument("Not a note: " + note);
  int semis = kBase[note[0] - 'A'];
  std::size_t i = 1;
  if (note[i] == '#')
    ++semis, ++i;
  else if (note[i] == 'b')
    --semis, ++i;
  if (i >= note.size()) throw std::invalid_argument("Not a note: " + note);
  int octave;
  try {
    std::size_t used = 0;
    octave = std::stoi(note.substr(i), &used);
    // stoi stops at the first character that is no digit, so "C4x" would otherwise pass as C4.
    if (used != note.size() - i) throw std::invalid_argument(note);
  } catch (const std::exception&) {
    throw std::invalid_argument("Not a note: " + note);
  }
  return (octave + 1) * 12 + semis;
}

float MidiHz(float midi) { return 440.f * std::pow(2.f, (midi - 69) / 12.f); }

struct Chord {
  int root;  // midi in octave 4
  // Semitones above the root; a seventh of 0 means the chord has none.
  int third, fifth, seventh;
};

// "Am7" gives root 69 with 3, 7 and 10; "F#maj7" gives root 66 with 4, 7 and 11.
Chord ParseChord(const std::string& name) {
  if (name.empty()) throw std::invalid_argument("Empty chord");
  std::size_t i = 1;
  std::string root(1, name[0]);
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) root += name[i++];
  std::string rest = name.substr(i);
  // "maj" starts with an m too and must not count as minor.
  bool minor = rest.rfind("m", 0) == 0 && rest.rfind("maj", 0) != 0;
  Chord c{Midi(root + "4"), minor ? 3 : 4, 7, 0};
  // Tested before the plain 7, which "maj7" also contains.
  if (rest.find("maj7") != std::string::npos)
    c.seventh = 11;
  else if (rest.find('7') != std::string::npos)
    c.seventh = 10;
  else if (!rest.empty() && rest != "m")
    throw std::invalid_argument("Not a chord: " + name);
  return c;
}

ToneLayer Voice(Wave wave, float attack, float decay, float sustain, float release, float gain) {
  ToneLayer l;
  l.wave = wave, l.attack = attack, l.decay = decay, l.sustain = sustain, l.release = release, l.gain = gain;
  return l;
}

void RenderTune(std::vector<float>& samples, int sr, const TuneRecipe& tune, StopFlag stop) {
  if (tune.chords.empty()) throw std::invalid_argument("A tune needs chords, one per bar");
  const double beat = 60.0 / tune.bpm;
  const int bars = static_cast<int>(tune.chords.size());
  const double loop = bars * tune.beatsPerBar * beat;
  samples.assign(static_cast<std::size_t>(std::llround(loop * sr)), 0.f);
  Buffer out{samples, true, stop};

  // The melody renders on a worker into its own buffer, mixed in at the end.
  std::vector<float> melodySamples(samples.size(), 0.f);
  auto melody = Async([&tune, &melodySamples, sr, beat, loop, stop] {
    Buffer out{melodySamples, true, stop};
    // A soft lead: triangle, with a little square for edge.
    ToneLayer lead = Voice(Wave::Triangle, 0.012f, 0.18f, 0.55f, 0.12f, tune.melodyGain);
    lead.lowpass = 4200, lead.vibratoRate = 5.2f, lead.vibratoDepth = 0.06f;
    ToneLayer edge = lead;
    edge.wave = Wave::Square, edge.duty = 0.25f, edge.gain = tune.melodyGain * 0.22f, edge.lowpass = 2200;
    double t = 0;
    for (const auto& token : Split(tune.melody)) {
      auto colon = token.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("Melody token without beats: " + token);
      double beats;
      try {
        beats = std::stod(token.substr(colon + 1));
      } catch (const std::exception&) {
        throw std::invalid_argument("Melody token without beats: " + token);
      }
      std::string note = token.substr(0, colon);
      if (note != "r") {
        float f = MidiHz(static_cast<float>(Midi(note)));
        float len = static_cast<float>(beats * beat * 0.85);
        Tone(out, sr, lead, static_cast<float>(t), f, 0, len);
        Tone(out, sr, edge, static_cast<float>(t), f, 0, len);
      }
      t += beats * beat;
    }
    if (std::abs(t - loop) > 1e-6) throw std::invalid_argument("The melody's beats do not fill the bars");
  });
  const auto arp = Split(tune.arpeggio);
  const int steps = tune.beatsPerBar * tune.stepsPerBeat;
  for (const auto* pattern : {&tune.bass, &tune.kick, &tune.snare, &tune.hat})
    if (static_cast<int>(pattern->size()) != steps)
      throw std::invalid_argument("A drum or bass pattern needs one character per step of a bar");
  const double step = beat / tune.stepsPerBeat;

  ToneLayer pluck = Voice(Wave::Sine, 0.004f, 0.3f, 0, 0.1f, tune.chordGain);
  ToneLayer pluckTop = pluck;
  pluckTop.wave = Wave::Triangle, pluckTop.gain = tune.chordGain * 0.35f, pluckTop.lowpass = 3000;
  ToneLayer bass = Voice(Wave::Triangle, 0.006f, 0.12f, 0.6f, 0.06f, tune.bassGain);
  bass.lowpass = 1200;
  ToneLayer sub = bass;
  sub.wave = Wave::Sine, sub.gain = tune.bassGain * 0.6f, sub.lowpass = 0;
  ToneLayer kick = Voice(Wave::Sine, 0.001f, 0.12f, 0, 0.05f, tune.kickGain);
  ToneLayer snare = Voice(Wave::Noise, 0.001f, 0.09f, 0, 0.04f, tune.snareGain);
  snare.lowpass = 6000, snare.highpass = 1200;
  ToneLayer snareBody = Voice(Wave::Sine, 0.001f, 0.06f, 0, 0.03f, tune.snareGain * 0.6f);
  ToneLayer hat = Voice(Wave::Noise, 0.001f, 0.03f, 0, 0.02f, tune.hatGain);
  hat.highpass = 7000;

  // Chords on a worker, bass and drums on this thread.
  auto bar = [&](Buffer& out, bool chordsPart) {
    for (int b = 0; b < bars; ++b) {
      const Chord chord = ParseChord(tune.chords[b]);
      const double barStart = b * tune.beatsPerBar * beat;
      auto degree = [&](const std::string& d) {
        if (d == "1") return chord.root;
        if (d == "3") return chord.root + chord.third;
        if (d == "5") return chord.root + chord.fifth;
        if (d == "7") return chord.root + (chord.seventh ? chord.seventh : 12);
        if (d == "8") return chord.root + 12;
        throw std::invalid_argument("Arpeggio degree must be 1, 3, 5, 7 or 8: " + d);
      };
      const double arpStep = tune.beatsPerBar * beat / std::max<std::size_t>(arp.size(), 1);
      for (std::size_t i = 0; chordsPart && i < arp.size(); ++i) {
        float f = MidiHz(static_cast<float>(degree(arp[i])));
        float at = static_cast<float>(barStart + i * arpStep);
        Tone(out, sr, pluck, at, f, 0, static_cast<float>(arpStep * 0.8));
        Tone(out, sr, pluckTop, at, f * 2, 0, static_cast<float>(arpStep * 0.5));
      }
      for (int s = 0; !chordsPart && s < steps; ++s) {
        float at = static_cast<float>(barStart + s * step);
        char c = tune.bass[s];
        if (c != '.') {
          int midi = chord.root - 24 + (c == 'F' ? chord.fifth : (c == 'O' ? 12 : 0));
          int len = 1;
          while (s + len < steps && tune.bass[s + len] == '.' && len < 3) ++len;
          Tone(out, sr, bass, at, MidiHz(static_cast<float>(midi + 12)), 0,
               static_cast<float>(len * step * 0.9));
          Tone(out, sr, sub, at, MidiHz(static_cast<float>(midi)), 0, static_cast<float>(len * step * 0.9));
        }
        if (tune.kick[s] != '.') Tone(out, sr, kick, at, 150, 45, 0.14f);
        if (tune.snare[s] != '.') {
          Tone(out, sr, snare, at, 1, 0, 0.02f);
          Tone(out, sr, snareBody, at, 190, 160, 0.04f);
        }
        if (tune.hat[s] != '.') {
          ToneLayer h = hat;
          h.seed = static_cast<unsigned>(b * steps + s + 7);
          Tone(out, sr, h, at, 1, 0, 0.01f);
        }
      }
    }
  };
  std::vector<float> chordSamples(samples.size(), 0.f);
  auto chords = Async([&] {
    Buffer chordOut{chordSamples, true, stop};
    bar(chordOut, true);
  });
  bar(out, false);
  chords.Get();
  melody.Get();
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] += melodySamples[i] + chordSamples[i];
}

}  // namespace

float NoteFrequency(const std::string& note) { return MidiHz(static_cast<float>(Midi(note))); }

Levels Measure(const AudioClip& clip) {
  Levels l;
  double sum = 0;
  for (float s : clip.samples) {
    l.peak = std::max(l.peak, std::abs(s));
    sum += static_cast<double>(s) * s;
  }
  if (!clip.samples.empty()) l.rms = static_cast<float>(std::sqrt(sum / clip.samples.size()));
  return l;
}

AudioClip Render(const ClipRecipe& recipe, std::string name, int sampleRate, StopFlag stop) {
  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = sampleRate;
  if (recipe.tune) {
    RenderTune(clip.samples, sampleRate, *recipe.tune, stop);
  } else {
    float end = 0;
    for (const auto& l : recipe.layers) end = std::max(end, LayerEnd(l));
    clip.samples.assign(static_cast<std::size_t>((end + 0.01f) * sampleRate), 0.f);
  }
  Buffer out{clip.samples, recipe.tune.has_value(), stop};
  for (const auto& l : recipe.layers) Layer(out, sampleRate, l);
  // A stopped clip is thrown away: measuring a long tune would hold up the quit that stopped it.
  if (Stopped(stop)) return clip;
  float peak = Measure(clip).peak;
  if (peak > 0) {
    float k = recipe.peak / peak;
    for (float& s : clip.samples) s *= k;
  }
  return clip;
}

}  // namespace Platform::Audio
