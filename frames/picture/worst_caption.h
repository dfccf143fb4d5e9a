#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The captions a run paints, as the characters each position takes over all of them: a few
// thousand texts a day, but only a few choices at each of their seventeen places.
class CaptionChoices {
public:
    void Add(std::string_view caption);
    std::size_t Size() const { return m_at.size(); }
    const std::string& At(std::size_t position) const { return m_at[position]; }

private:
    std::vector<std::string> m_at;  // the characters seen at each position, each once
};

// The largest of `bytesOf` over captions made of `choices`, climbing from `start`: each position
// in turn takes the choice that gives the largest file, the others as they stand, until a whole
// pass finds no larger one. A compressed frame grows with the ink and the variety of its figures,
// so this finds the captions that compress worst, and those of no real stamp too: the bound
// holds over every caption of the run, not only over a few samples.
std::size_t LargestOverChoices(const CaptionChoices& choices, std::string start,
                               const std::function<std::size_t(std::string_view)>& bytesOf);
