// The progress dialog's arithmetic without a window: the bar's range, step
// and position, the percentage text beside it and the shortened status text.
#pragma once
#include <string>

namespace nwb {

class ProgressLogic {
public:
    static constexpr int kDefaultLower = 0;
    static constexpr int kDefaultUpper = 100;
    static constexpr int kDefaultStep = 10;
    // Status texts longer than this are shortened around their folders.
    static constexpr size_t kMaxStatusLength = 40;
    static constexpr const char* kInitialPercentText = " 0 %";

    void SetRange(int lower, int upper);
    void SetStep(int step) { step_ = step; }
    // Each answers the previous position. The bar keeps its position within
    // the range (a step past the end starts over from the lower bound); the
    // percentage follows the position asked for.
    int SetPos(int pos);
    int OffsetPos(int delta);
    int StepIt();

    int GetLower() const { return lower_; }
    int GetUpper() const { return upper_; }
    int GetStep() const { return step_; }
    int GetPos() const { return pos_; }
    // The percentage text now shown; Changed() tells whether the last call
    // changed it (the window is written only then).
    const std::string& PercentText() const { return text_; }
    bool Changed() const { return changed_; }

    // (position - lower) x 100 / width, modulo 100 unless exactly 100; a
    // range of width 0 gives 0.
    static int Percent(int pos, int lower, int upper);
    // A text longer than kMaxStatusLength: its part up to and including the
    // first "/", "...", and its part from the last "/" on.
    static std::string ShortenStatus(const std::string& text);

private:
    int Clamp(int pos) const;
    void ShowPercent(int pos);

    int lower_ = kDefaultLower;
    int upper_ = kDefaultUpper;
    int step_ = kDefaultStep;
    int pos_ = kDefaultLower;
    std::string text_ = kInitialPercentText;
    bool changed_ = false;
};

}  // namespace nwb
