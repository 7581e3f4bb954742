/*
 * Turns requested positions into a clamped bar position and a percentage text. Moves clamp the bar
 * but pass the unclamped request to ShowPercent, so the two can differ. SetRange leaves the text
 * as it was until the next move.
 */
#include "ide/shell/progress_logic.h"

#include <algorithm>

namespace nwb {

void ProgressLogic::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    pos_ = Clamp(pos_);
}

int ProgressLogic::Clamp(int pos) const {
    // std::clamp is undefined for inverted bounds, so such a range yields lower_.
    return upper_ >= lower_ ? std::clamp(pos, lower_, upper_) : lower_;
}

int ProgressLogic::Percent(int pos, int lower, int upper) {
    if (upper == lower) return 0;
    long long percent = (static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower);
    // Exactly 100 is kept so a full bar does not read 0%; 105 becomes 5.
    if (percent != 100) percent %= 100;
    return static_cast<int>(percent);
}

void ProgressLogic::ShowPercent(int pos) {
    std::string text = std::to_string(Percent(pos, lower_, upper_)) + "%";
    changed_ = text != text_;
    if (changed_) text_ = std::move(text);
}

int ProgressLogic::SetPos(int pos) {
    int previous = pos_;
    pos_ = Clamp(pos);
    ShowPercent(pos);
    return previous;
}

int ProgressLogic::OffsetPos(int delta) {
    int previous = pos_;
    pos_ = Clamp(previous + delta);
    ShowPercent(previous + delta);
    return previous;
}

int ProgressLogic::StepIt() {
    int previous = pos_;
    int next = previous + step_;
    // The bar starts over from its lower bound when a step passes the end.
    if (next > upper_ && upper_ > lower_) next = lower_ + (next - upper_) % (upper_ - lower_);
    // From 95 with step 10 in 0..100, next is 5 and the text reads "5%".
    pos_ = Clamp(next);
    ShowPercent(previous + step_);
    return previous;
}

std::string ProgressLogic::ShortenStatus(const std::string& text) {
    if (text.size() <= kMaxStatusLength) return text;
    size_t first = text.find('/');
    if (first == std::string::npos) return text;
    size_t last = text.rfind('/');
    // The kept ends are not cut, so the result can still exceed kMaxStatusLength.
    return text.substr(0, first + 1) + "..." + text.substr(last);
}

}  // namespace nwb
