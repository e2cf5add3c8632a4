/*
 * Appends draw calls and sound requests to public vectors that a caller can inspect. Drawings are
 * cleared by beginFrame(), while the sound log keeps growing.
 */
#include "runtime/headless/headless.hpp"

namespace rt {

void HeadlessCanvas::beginFrame() {
    texts.clear();
    sprites.clear();
    rects.clear();
    lines.clear();
}

void HeadlessCanvas::sprite(SpriteId id, int frame, float x, float y, float) {
    // An id outside the bank is recorded with an empty name rather than looked up; the alpha is
    // not recorded.
    sprites.push_back({id, id >= 0 && id < bank_.size() ? bank_.get(id).name : std::string(), frame, x, y});
}

void HeadlessCanvas::text(std::string_view s, float x, float y, int font, Color c, Align align) {
    texts.push_back({std::string(s), x, y, font, c, align});
}

void HeadlessAudio::play(SoundId id) { log.push_back({now(), sounds_.name(id), SoundEvent::Play}); }

void HeadlessAudio::loop(SoundId id) {
    log.push_back({now(), sounds_.name(id), SoundEvent::Loop});
    looping_.insert(id);
}

void HeadlessAudio::stop(SoundId id) {
    log.push_back({now(), sounds_.name(id), SoundEvent::Stop});
    looping_.erase(id);
}

FrameInput ScriptedInput::next() {
    // An empty queue gives a default FrameInput, so frames may go on after the script ends.
    if (queue_.empty()) return {};
    FrameInput in = queue_.front();
    queue_.pop_front();
    return in;
}

}  // namespace rt
