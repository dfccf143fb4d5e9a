/*
 * Gathers the characters seen at each caption position, then changes one character at a time,
 * keeping a change only when the callback reports a larger size.
 */
#include "worst_caption.h"

void CaptionChoices::Add(std::string_view caption) {
    // Only grows: after captions of 5 and 3 characters there are still 5 positions.
    if (m_at.size() < caption.size()) m_at.resize(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i)
        if (m_at[i].find(caption[i]) == std::string::npos) m_at[i].push_back(caption[i]);
}

std::size_t LargestOverChoices(const CaptionChoices& choices, std::string start,
                               const std::function<std::size_t(std::string_view)>& bytesOf) {
    std::size_t largest = bytesOf(start);
    // Each pass only ever keeps a larger file, so the climb ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t at = 0; at < start.size() && at < choices.Size(); ++at) {
            for (const char choice : choices.At(at)) {
                if (choice == start[at]) continue;
                std::string candidate = start;
                candidate[at] = choice;
                const std::size_t bytes = bytesOf(candidate);
                if (bytes <= largest) continue;
                largest = bytes;
                // Later choices at this position, and later positions, are tried against this new
                // text.
                start = std::move(candidate);
                grew = true;
            }
        }
    }
    return largest;
}
