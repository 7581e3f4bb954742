#include "ide/shell/progress_logic.h"

#include <algorithm>

namespace nwb {

void ProgressLogic::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_pos = Clamp(m_pos);
}

int ProgressLogic::Clamp(int pos) const {
    return m_upper >= m_lower ? std::clamp(pos, m_lower, m_upper) : m_lower;
}

int ProgressLogic::Percent(int pos, int lower, int upper) {
    if (upper == lower) return 0;
    long long percent = (static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower);
    if (percent != 100) percent %= 100;
    return static_cast<int>(percent);
}

void ProgressLogic::ShowPercent(int pos) {
    std::string text = std::to_string(Percent(pos, m_lower, m_upper)) + "%";
    m_changed = text != m_text;
    if (m_changed) m_text = std::move(text);
}

int ProgressLogic::SetPos(int pos) {
    int previous = m_pos;
    m_pos = Clamp(pos);
    ShowPercent(pos);
    return previous;
}

int ProgressLogic::OffsetPos(int delta) {
    int previous = m_pos;
    m_pos = Clamp(previous + delta);
    ShowPercent(previous + delta);
    return previous;
}

int ProgressLogic::StepIt() {
    int previous = m_pos;
    int next = previous + m_step;
    // The bar starts over from its lower bound when a step passes the end.
    if (next > m_upper && m_upper > m_lower) next = m_lower + (next - m_upper) % (m_upper - m_lower);
    m_pos = Clamp(next);
    ShowPercent(previous + m_step);
    return previous;
}

std::string ProgressLogic::ShortenStatus(const std::string& text) {
    if (text.size() <= kMaxStatusLength) return text;
    size_t first = text.find('/');
    if (first == std::string::npos) return text;
    size_t last = text.rfind('/');
    return text.substr(0, first + 1) + "..." + text.substr(last);
}

}  // namespace nwb
