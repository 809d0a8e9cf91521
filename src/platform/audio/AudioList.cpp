#include "platform/audio/AudioList.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigReader.h"
#include "platform/threads/ParallelFor.h"

namespace Platform::Audio {

namespace {

using Json::Value;

// Serves both the lookup of a wave's name and the list of choices in the error message. A new wave
// needs a row here and a case in Tone, whose default branch renders noise.
constexpr std::array<std::pair<Wave, std::string_view>, 5> kWaves{{{Wave::Sine, "sine"},
                                                                   {Wave::Triangle, "triangle"},
                                                                   {Wave::Square, "square"},
                                                                   {Wave::Saw, "saw"},
                                                                   {Wave::Noise, "noise"}}};
constexpr std::array<std::pair<AudioType, std::string_view>, 2> kAudioTypes{
    {{AudioType::Single, "Single"}, {AudioType::Random, "Random"}}};

// The messages name a file by its name alone.
struct Reader : Json::ConfigReader {
  using ConfigReader::ConfigReader;
  using ConfigReader::Text;

  // A frequency given as Hz or as a note name.
  float Pitch(const Value& v, const std::string& where) const {
    // Both bounds are exclusive: 0 would mean "none" to the synthesizer, so it can not be given as
    // a pitch.
    if (v.is_number() && v.get<double>() > 0 && v.get<double>() < 22000) return v.get<float>();
    if (v.is_string()) {
      try {
        // "C#5" is midi note 73 and gives about 554.4 Hz. A text that is no note leaves through
        // the empty catch and ends in the same Fail as a number out of range, so the message names
        // the field.
        return NoteFrequency(v.get<std::string>());
      } catch (const std::invalid_argument&) {
      }
    }
    Fail(where, "a frequency in Hz or a note such as \"C#5\"");
  }

  // A text that may be left out.
  std::string Text(const Value& o, const std::string& path, const char* key,
                   const std::string& fallback) const {
    const Value* v = Find(o, path, key);
    if (!v) return fallback;
    if (!v->is_string()) Fail(Json::FieldPath(path, key), "a text");
    return v->get<std::string>();
  }

  // One of the names, or the fallback's when the key is left out.
  template <typename Names>
  auto Named(const Value& o, const std::string& path, const char* key, const Names& names,
             std::string_view fallback) const {
    // The fallback goes through the same lookup as a given text, so it has to be one of the names
    // itself; otherwise leaving the key out would fail.
    const auto value = Json::ValueOf(Text(o, path, key, std::string(fallback)), names);
    if (!value) Fail(Json::FieldPath(path, key), Json::Choices(names));
    return *value;
  }

  // Starts from the defaults of ToneLayer and passes each one as its own fallback, so a key left
  // out keeps the default.
  ToneLayer Layer(const Value& o, const std::string& path) const {
    if (!o.is_object()) Fail(path, "an object");
    ToneLayer l;
    l.wave = Named(o, path, "wave", kWaves, "sine");
    if (auto it = o.find("freq"); it != o.end()) l.freq = Pitch(*it, path + ".freq");
    if (auto it = o.find("freqEnd"); it != o.end()) l.freqEnd = Pitch(*it, path + ".freqEnd");
    if (auto it = o.find("notes"); it != o.end()) {
      // An empty list is refused here because the glide rule below reads the first note.
      if (!it->is_array() || it->empty()) Fail(path + ".notes", "a non-empty list of notes");
      for (std::size_t i = 0; i < it->size(); ++i)
        l.notes.push_back(Pitch((*it)[i], Json::ElementPath(path + ".notes", i)));
      // A glide on a note list is relative to the first note.
      if (l.freqEnd > 0 && o.find("freq") == o.end()) l.freq = l.notes[0];
    }
    l.step = Number(o, path, "step", l.step, 0, 10);
    l.start = Number(o, path, "start", l.start, 0, 30);
    l.length = Number(o, path, "length", l.length, 0.001f, 30);
    l.attack = Number(o, path, "attack", l.attack, 0, 10);
    l.decay = Number(o, path, "decay", l.decay, 0, 10);
    l.sustain = Number(o, path, "sustain", l.sustain, 0, 1);
    l.release = Number(o, path, "release", l.release, 0, 10);
    l.gain = Number(o, path, "gain", l.gain, 0, 4);
    l.lowpass = Number(o, path, "lowpass", l.lowpass, 0, 22000);
    l.lowpassEnd = Number(o, path, "lowpassEnd", l.lowpassEnd, 0, 22000);
    l.highpass = Number(o, path, "highpass", l.highpass, 0, 22000);
    l.vibratoRate = Number(o, path, "vibratoRate", l.vibratoRate, 0, 50);
    l.vibratoDepth = Number(o, path, "vibratoDepth", l.vibratoDepth, 0, 12);
    // Kept away from 0 and 1, where a square wave would never change sign and become a constant.
    l.duty = Number(o, path, "duty", l.duty, 0.05f, 0.95f);
    // The seed travels as a float. Whole numbers up to 1e6 fit a float exactly, so no two of them
    // collapse into one.
    l.seed = static_cast<unsigned>(Number(o, path, "seed", static_cast<float>(l.seed), 0, 1e6f));
    return l;
  }

  TuneRecipe Tune(const Value& o, const std::string& path) const {
    if (!o.is_object()) Fail(path, "an object");
    TuneRecipe t;
    t.bpm = Number(o, path, "bpm", t.bpm, 30, 300);
    // Read as a number and cut to a whole one: 4.5 beats count as 4.
    t.beatsPerBar =
        static_cast<int>(Number(o, path, "beatsPerBar", static_cast<float>(t.beatsPerBar), 1, 16));
    t.stepsPerBeat =
        static_cast<int>(Number(o, path, "stepsPerBeat", static_cast<float>(t.stepsPerBeat), 1, 8));
    t.melody = Text(o, path, "melody", "");
    auto chords = o.find("chords");
    // Chords are the one part of a tune that must be present here, since their count sets how many
    // bars it has.
    if (chords == o.end() || !chords->is_array() || chords->empty())
      Fail(path + ".chords", "a list of chords, one per bar");
    for (const auto& c : *chords) {
      if (!c.is_string()) Fail(path + ".chords", "chord names such as \"Am\"");
      t.chords.push_back(c.get<std::string>());
    }
    // These patterns are taken as plain text. RenderTune checks their length against beatsPerBar *
    // stepsPerBeat, so changing either of those means rewriting the bass and drum patterns too.
    t.arpeggio = Text(o, path, "arpeggio", t.arpeggio);
    t.bass = Text(o, path, "bass", t.bass);
    t.kick = Text(o, path, "kick", t.kick);
    t.snare = Text(o, path, "snare", t.snare);
    t.hat = Text(o, path, "hat", t.hat);
    t.melodyGain = Number(o, path, "melodyGain", t.melodyGain, 0, 2);
    t.chordGain = Number(o, path, "chordGain", t.chordGain, 0, 2);
    t.bassGain = Number(o, path, "bassGain", t.bassGain, 0, 2);
    t.kickGain = Number(o, path, "kickGain", t.kickGain, 0, 2);
    t.snareGain = Number(o, path, "snareGain", t.snareGain, 0, 2);
    t.hatGain = Number(o, path, "hatGain", t.hatGain, 0, 2);
    return t;
  }

  ClipRecipe Clip(const Value& o, const std::string& path) const {
    if (!o.is_object()) Fail(path, "an object");
    ClipRecipe r;
    r.peak = Number(o, path, "peak", r.peak, 0.05f, 0.99f);
    if (auto it = o.find("tune"); it != o.end()) r.tune = Tune(*it, path + ".tune");
    if (auto it = o.find("layers"); it != o.end()) {
      if (!it->is_array()) Fail(path + ".layers", "a list of layers");
      for (std::size_t i = 0; i < it->size(); ++i)
        r.layers.push_back(Layer((*it)[i], Json::ElementPath(path + ".layers", i)));
    }
    // Either one is enough, and both together are allowed: Render then mixes the layers over the
    // tune.
    if (r.layers.empty() && !r.tune) Fail(path, "\"layers\" or a \"tune\"");
    return r;
  }
};

}  // namespace

// The empty check comes first because both branches below need at least one clip. A Single entry
// never touches the random source, so playing it does not shift the draws of others.
ClipRef AudioInfo::GetAudioClip(IRandom& random) const {
  if (clips.empty()) return nullptr;
  if (audioType == AudioType::Random) return clips[random.Range(0, static_cast<int>(clips.size()))];
  return clips.front();
}

// A null result can mean an unknown id or an entry without clips; the search does not go on to a
// later entry with the same id.
ClipRef AudioList::GetAudioClip(std::string_view id, IRandom& random) const {
  for (const auto& info : audioInfos)
    if (info.id == id) return info.GetAudioClip(random);
  return nullptr;
}

// Any bad entry throws, so the caller gets the whole list or nothing. Paths are built with the
// index, which lets a message point at one clip of one entry.
std::vector<AudioInfoParams> ParseAudioListParams(const std::string& text, const std::string& fileName) {
  const Reader r(fileName);
  const Value root = r.ParseObject(text);
  auto infos = root.find("audioInfos");
  if (infos == root.end() || !infos->is_array()) r.Fail("audioInfos", "a list of entries");
  std::vector<AudioInfoParams> out;
  for (std::size_t i = 0; i < infos->size(); ++i) {
    const Value& o = (*infos)[i];
    const std::string path = Json::ElementPath("audioInfos", i);
    if (!o.is_object()) r.Fail(path, "an object");
    AudioInfoParams params;
    params.id = r.Text(o, path, "id");
    params.audioType = r.Named(o, path, "audioType", kAudioTypes, "Single");
    auto clips = o.find("clips");
    if (clips == o.end() || !clips->is_array() || clips->empty())
      r.Fail(path + ".clips", "a non-empty list of clip recipes");
    for (std::size_t c = 0; c < clips->size(); ++c)
      params.clips.push_back(r.Clip((*clips)[c], Json::ElementPath(path + ".clips", c)));
    out.push_back(std::move(params));
  }
  return out;
}

std::vector<AudioInfoParams> LoadAudioListParams(const std::filesystem::path& file) {
  auto text = ReadFileBounded(file, kDefaultReadLimit, true);
  // Reported with the same exception type as a bad field, so callers handle both in one place.
  if (!text) throw AudioConfigError(file.filename().string() + ": missing or unreadable at " + file.string());
  return ParseAudioListParams(*text, file.filename().string());
}

AudioList BuildAudioList(const std::vector<AudioInfoParams>& entries, int sampleRate, StopFlag stop) {
  struct Job {
    std::string name;
    const ClipRecipe* recipe;
  };
  std::vector<Job> jobs;
  for (const auto& params : entries)
    for (std::size_t c = 0; c < params.clips.size(); ++c)
      jobs.push_back(
          {params.clips.size() == 1 ? params.id : params.id + "_" + std::to_string(c), &params.clips[c]});
  std::vector<std::shared_ptr<const AudioClip>> clips(jobs.size());
  std::vector<std::string> errors(jobs.size());
  // One core is left to the frames drawn meanwhile.
  ParallelFor(
      jobs.size(),
      [&](std::size_t i) {
        try {
          clips[i] =
              std::make_shared<const AudioClip>(Render(*jobs[i].recipe, jobs[i].name, sampleRate, stop));
        } catch (const std::invalid_argument& e) {
          errors[i] = e.what();
        }
      },
      std::max<std::size_t>(1, UsableCores() - 1));
  AudioList list;
  std::size_t i = 0;
  for (const auto& params : entries) {
    AudioInfo info{params.id, params.audioType, {}};
    for (std::size_t c = 0; c < params.clips.size(); ++c, ++i) {
      if (!errors[i].empty()) throw AudioConfigError("audio_list.json: " + params.id + ": " + errors[i]);
      info.clips.push_back(std::move(clips[i]));
    }
    list.audioInfos.push_back(std::move(info));
  }
  if (Stopped(stop)) return {};
  return list;
}

}  // namespace Platform::Audio
