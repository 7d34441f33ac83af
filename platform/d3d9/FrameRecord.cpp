// The device's frame record: work is recorded between presents and carried
// out at the present, unless the frame is the one presented last and the
// pictures it reads are unchanged. Then the targets already hold what it
// would draw, and the rasteriser is spared a whole frame.
#include "D3D9Impl.h"

namespace plat::d3d9 {

void Device::Touch(ContentState& content, std::uint64_t serial, bool whole, bool writes) {
  if (recordingRun_ != kNoRun) RunTouch(content, whole, writes);
  if (content.touchedFrame != frame_) {
    content.touchedFrame = frame_;
    // A picture the frame starts from is part of what it draws, unless the
    // frame overwrites all of it first.
    if (!whole) {
      RecordedInput input;
      Zero(input);
      input.serial = serial;
      input.version = content.version;
      RecordWriter w(record_);
      w.Begin(CommandKind::Input, sizeof input);
      w.Put(input);
    }
  }
  if (writes) content.version = NextSerial();
}

void Device::BeforeUpload(ContentState& content) {
  if (content.touchedFrame != frame_) return;
  // Work recorded before the new texels must see the old ones; later work
  // records the new version when it first uses the picture.
  FlushRecord();
  content.touchedFrame = 0;
}

void Device::BeforeRelease(ContentState& content) {
  if (content.touchedFrame == frame_) FlushRecord();
}

void Device::BeforeOutsideGl() {
  NoteRelease();
  FlushRecord();
  unflushed_ = true;
  framebufferBound_ = false;
  // Programs may be deleted or linked again under the same names, or given
  // other constants.
  mustDraw_ = true;
  uploadedProgram_ = 0;
}

void Device::RecordIncomplete(std::size_t size) {
  record_.Truncate(size);
  FlushRecord();
  recordIncomplete_ = true;
}

void Device::FlushRecord() {
  if (discardRecord_ || carriedOut_ >= record_.size()) return;
  RunRecord();
}

void Device::RunRecord() {
  if (carriedOut_ >= record_.size()) return;
  if (ctx_->MakeCurrent()) {
    unflushed_ = true;
    RecordReader in(record_.data() + carriedOut_, record_.size() - carriedOut_);
    while (!in.AtEnd()) {
      const auto command = in.Get<RecordedCommand>();
      switch (command.kind) {
        case CommandKind::Clear: RunClear(in); break;
        case CommandKind::Draw: RunDraw(in, record_.data()); break;
        default: in.Take(command.bytes); break;
      }
    }
  }
  carriedOut_ = record_.size();
}

void Device::FinishFrame() {
  const bool same = !mustDraw_ && !recordIncomplete_ && carriedOut_ == 0 && SameAsLastRecord();
  if (same) {
    // The back buffer still holds the picture it held. The first repeat of
    // a frame that drew is still shown once, as a present after drawing
    // always was; a picture that stays longer is not copied again.
    if (!lastFrameDrew_) {
      backBufferGeneration_ = startGeneration_;
      backBufferUniform_ = startUniform_;
      backBufferColour_ = startColour_;
    }
    lastFrameDrew_ = false;
    if (!record_.empty()) CountFrame(false);
  } else {
    RunRecord();
    // The rasteriser starts on the frame while the present waits for its
    // turn.
    if (ctx_->MakeCurrent()) {
      ctx_->f.Flush();
      unflushed_ = false;
    }
    lastFrameDrew_ = true;
    if (!record_.empty()) CountFrame(true);
  }
  if (recordingRun_ != kNoRun) {
    runs_[recordingRun_].usable = false;
    recordingRun_ = kNoRun;
  }
  // Only a run of this frame can be repeated in the next.
  std::erase_if(runs_, [&](const DrawRun& run) { return run.frame != frame_; });
  lastRecordWhole_ = !recordIncomplete_;
  lastRecord_.swap(record_);
  record_.clear();
  sameAsLast_.clear();
  carriedOut_ = 0;
  recordedLast_.valid = false;
  // A record that misses work describes no frame to compare with.
  mustDraw_ = recordIncomplete_;
  recordIncomplete_ = false;
  ++frame_;
  startGeneration_ = backBufferGeneration_;
  startUniform_ = backBufferUniform_;
  startColour_ = backBufferColour_;
}

}  // namespace plat::d3d9
