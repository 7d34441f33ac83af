// Runs of draws a caller makes the same every frame (a still text's
// glyphs): the device keeps where last frame's record holds the run, the
// states it started from and ended with and the pictures it used, so that
// the next frame repeats the run's bytes instead of resolving and
// recording each of its draws again. The record comes out byte for byte
// as the draws would have made it, so the frame compare and what is
// carried out are as before. On any doubt the caller draws.
#include <cstring>
#include <new>
#include <utility>

#include "D3D9Impl.h"

namespace plat::d3d9 {

namespace {

// Every bindable object has a serial; a texture's is its Texture's.
std::uint64_t SerialOf(const IDirect3DBaseTexture9* t) { return t ? static_cast<const Texture*>(t)->serial : 0; }
template <class T>
std::uint64_t SerialOf(const T* object) {
  return object ? object->serial : 0;
}

}  // namespace

void Device::SnapshotRunStates(RunStates& out) const {
  out.states = states_;
  out.bound = bound_;
  std::size_t i = 0;
  DrawBindings::Each([&](const auto* object) { out.serials[i++] = SerialOf(object); }, bound_);
}

bool Device::RunFindsItsStates(const RunStates& before) const {
  if (!(states_ == before.states)) return false;
  std::size_t i = 0;
  bool same = true;
  DrawBindings::Each([&](const auto* object) { same = same && SerialOf(object) == before.serials[i++]; }, bound_);
  return same;
}

void Device::RunTouch(ContentState& content, bool whole, bool writes) {
  DrawRun& run = runs_[recordingRun_];
  // A picture overwritten whole within the run records no input; such
  // work is not a run's.
  if (whole) runBroken_ = true;
  if (content.runSerial != runSerial_) {
    content.runSerial = runSerial_;
    content.runEntry = static_cast<std::uint32_t>(run.pictures.size());
    try {
      run.pictures.push_back(RunPicture{&content, content.version, content.touchedFrame != frame_, false});
    } catch (const std::bad_alloc&) {
      runBroken_ = true;
      return;
    }
  }
  if (writes && content.runEntry < run.pictures.size()) run.pictures[content.runEntry].writes = true;
}

bool Device::BeginDrawRun(std::uint64_t key, std::uint64_t inputs) {
  if (recordingRun_ != kNoRun) {
    // Runs do not nest: the outer one is no longer a run of draws alone.
    runs_[recordingRun_].usable = false;
    recordingRun_ = kNoRun;
  }
  if (!inScene_ || lostReason_ != S_OK || TracingDraws() || CapturingPresents()) return false;
  DrawRun* run = nullptr;
  for (DrawRun& r : runs_) {
    if (r.key == key) run = &r;
  }
  if (run && run->inputs == inputs && ReplayDrawRun(*run)) return true;
  try {
    if (!run) {
      runs_.emplace_back();
      run = &runs_.back();
      run->key = key;
    }
    if (!run->before) run->before = std::make_unique<RunStates>();
    if (!run->after) run->after = std::make_unique<RunStates>();
    run->pictures.clear();
    run->programBefore = program_;
  } catch (const std::bad_alloc&) {
    if (run) run->usable = false;
    return false;
  }
  run->usable = false;
  run->inPlace = false;
  run->inputs = inputs;
  run->frame = frame_;
  run->epoch = runEpoch_;
  run->start = record_.size();
  SnapshotRunStates(*run->before);
  runSerial_ = NextSerial();
  runBroken_ = false;
  runToBackBuffer_ = false;
  // The run's first draw shares nothing with what came before it, so that
  // its bytes are the same wherever the run lands in the record.
  recordedLast_.valid = false;
  recordingRun_ = static_cast<std::size_t>(run - runs_.data());
  return false;
}

void Device::EndDrawRun() {
  if (recordingRun_ == kNoRun) return;
  DrawRun& run = runs_[recordingRun_];
  recordingRun_ = kNoRun;
  run.usable = false;
  if (runBroken_ || recordIncomplete_ || run.epoch != runEpoch_ || run.frame != frame_ || carriedOut_ > run.start ||
      record_.size() < run.start || lostReason_ != S_OK || TracingDraws())
    return;
  SnapshotRunStates(*run.after);
  const DrawBindings& b = run.before->bound;
  const DrawBindings& a = run.after->bound;
  // The targets and the vertex declaration stay within a run: the rest can
  // be set again without anything else. An address alone could name a new
  // object in a freed one's place; the replay's serial compare of what is
  // bound before the run tells them apart.
  if (a.declaration != b.declaration || a.renderTarget != b.renderTarget || a.depth != b.depth) return;
  try {
    run.programAfter = program_;
  } catch (const std::bad_alloc&) {
    return;
  }
  run.bytes = record_.size() - run.start;
  run.toBackBuffer = runToBackBuffer_;
  run.last = recordedLast_;
  if (run.last.valid) {
    for (unsigned i = 0; i < kDrawPartCount; ++i) {
      if (run.last.at[i] < run.start) return;
      run.last.at[i] -= run.start;
    }
  }
  run.usable = true;
}

// Appends last frame's run to the record and leaves the device as the
// run's draws would have; false, with nothing changed, when any of it
// might come out otherwise.
bool Device::ReplayDrawRun(DrawRun& run) {
  if (!run.usable || run.frame + 1 != frame_ || run.epoch != runEpoch_ || !lastRecordWhole_ || recordIncomplete_ ||
      run.start > lastRecord_.size() || run.bytes > lastRecord_.size() - run.start)
    return false;
  // A caller's state set between runs shows here.
  if (!RunFindsItsStates(*run.before) || program_ != run.programBefore) return false;
  // The pictures the run read hold what they held, and those it found
  // already used this frame were used before it this frame too, so the
  // inputs it recorded are the ones its draws would record.
  for (const RunPicture& p : run.pictures) {
    const bool first = p.content->touchedFrame != frame_;
    if (first != p.input || (p.input && p.content->version != p.version)) return false;
  }
  if (!PrepareTarget()) return false;
  const std::size_t start = record_.size();
  const bool inPlace = start == run.start;
  const bool newProgram = program_ != run.programAfter;
  ProgramBinding program;
  try {
    if (newProgram) program = run.programAfter;
    // A run replayed in place two frames running finds its bytes still in
    // the storage, from the frame before last: copying them is spared.
    if (!(inPlace && run.inPlace && record_.Keep(run.bytes))) {
      record_.Reserve(run.bytes);
      record_.Write(lastRecord_.data() + run.start, run.bytes);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (inPlace && run.bytes) {
    try {
      sameAsLast_.emplace_back(start, run.bytes);
    } catch (const std::bad_alloc&) {
      // The compare looks at these bytes too.
    }
  }

  const RunStates& a = *run.after;
  if (newProgram) {
    program_ = std::move(program);
    // As SetProgram does for a new binding.
    ++programVersion_;
    uploadedProgram_ = 0;
  }
  states_ = a.states;
  // The pictures and shaders set here are alive: releasing one changes the
  // epoch, and the epoch held. The declaration and targets are the ones
  // bound now (the serials matched and the run keeps them), so no slot
  // takes an object that went.
  DrawBindings::Each(
      [](auto*& slot, auto* object) {
        if (slot != object) SetRef(slot, object);
      },
      bound_, a.bound);
  for (const RunPicture& p : run.pictures) {
    p.content->touchedFrame = frame_;
    if (p.writes) p.content->version = NextSerial();
  }
  if (run.toBackBuffer) {
    ++backBufferGeneration_;
    backBufferUniform_ = false;
  }
  recordedLast_ = run.last;
  if (recordedLast_.valid) {
    for (unsigned i = 0; i < kDrawPartCount; ++i) recordedLast_.at[i] += start;
  }
  run.start = start;
  run.frame = frame_;
  run.inPlace = inPlace;
  return true;
}

bool Device::SameAsLastRecord() const {
  if (record_.size() != lastRecord_.size()) return false;
  std::size_t at = 0;
  for (const auto& [start, bytes] : sameAsLast_) {
    if (start < at || start + bytes > record_.size()) return record_ == lastRecord_;
    if (start > at && std::memcmp(record_.data() + at, lastRecord_.data() + at, start - at) != 0) return false;
    at = start + bytes;
  }
  return at == record_.size() || std::memcmp(record_.data() + at, lastRecord_.data() + at, record_.size() - at) == 0;
}

bool BeginDrawRun(IDirect3DDevice9* device, std::uint64_t key, std::uint64_t inputs) {
  return device && static_cast<Device*>(device)->BeginDrawRun(key, inputs);
}

void EndDrawRun(IDirect3DDevice9* device) {
  if (device) static_cast<Device*>(device)->EndDrawRun();
}

}  // namespace plat::d3d9
